// cc.Crypto: AES-256, XXTEA, Base64 and MD5 for the scripts. Each function
// gives one result, bytes or nil; byte counts passed with a text must lie
// within it.
#include "lua/bindings/extra/LuaExtraModule.h"
#include "lua/LuaBinderKindsExtra.h"

#include "extra/Crypto.h"
#include "lua/XXTEA.h"

#include <cstdlib>
#include <cstring>
#include <vector>

// Gives scripts encryption, Base64 and hashing over byte strings. The binder turns the Lua
// arguments into text, length and flag kinds, and a free function here passes the raw pointers on
// to Crypto or the xxtea functions. Most results come back as BytesOrNil, where nil stands for
// failure or an empty result. Each encrypt and decrypt pair shares one transform and differs only
// in its first flag.
CORVID_LUA_TYPE(cc::extra::Crypto, "Crypto")

namespace cc::lua {

namespace {

using extra::Crypto;

int cryptoKeyLength() { return Crypto::getAES256KeyLength(); }

BytesOrNil transformAES(bool decrypt, AnyText input, LengthOf length, AnyText key, LengthOf keyLength)
{
    // The output may be longer than the input, so 32 spare bytes are added: 100 bytes of input get
    // a buffer of 132, and an empty input still gets 32.
    std::vector<unsigned char> out(length.value + 32);
    size_t n = Crypto::transformAES256(decrypt, input.text.data, length.value, out.data(), out.size(), key.text.data,
                                       keyLength.value);
    // A count of 0 is the failure answer; otherwise just the first n bytes of the larger buffer go
    // to the script.
    if (n < 1)
        return BytesOrNil::nil();
    return BytesOrNil::of(std::string(reinterpret_cast<const char*>(out.data()), n));
}

BytesOrNil encryptAES(AnyText input, LengthOf length, AnyText key, LengthOf keyLength)
{
    return transformAES(false, input, length, key, keyLength);
}

BytesOrNil decryptAES(AnyText input, LengthOf length, AnyText key, LengthOf keyLength)
{
    return transformAES(true, input, length, key, keyLength);
}

BytesOrNil transformXXTEA(bool decrypt, AnyText input, LengthOf length, AnyText key, LengthOf keyLength)
{
    // The xxtea functions take 32-bit lengths, so a longer text would be cut by the cast below.
    // The largest length let through is 4294967287, which leaves 8 bytes of headroom before the
    // count wraps.
    if (length.value > UINT32_MAX - 8)
        return BytesOrNil::nil();
    uint32_t outLength = 0;
    const auto* in = reinterpret_cast<const unsigned char*>(input.text.data);
    const auto* k = reinterpret_cast<const unsigned char*>(key.text.data);
    unsigned char* out = decrypt ? xxtea_decrypt(in, uint32_t(length.value), k, uint32_t(keyLength.value), &outLength)
                                 : xxtea_encrypt(in, uint32_t(length.value), k, uint32_t(keyLength.value), &outLength);
    BytesOrNil result;
    // A null buffer and a zero length both leave the result at its default, which is nil.
    if (out && outLength > 0)
        result = BytesOrNil::of(std::string(reinterpret_cast<const char*>(out), outLength));
    // The returned buffer is owned here and is freed on every path; its bytes were already copied
    // into the result, and freeing null does nothing.
    std::free(out);
    return result;
}

BytesOrNil encryptXXTEA(AnyText input, LengthOf length, AnyText key, LengthOf keyLength)
{
    return transformXXTEA(false, input, length, key, keyLength);
}

BytesOrNil decryptXXTEA(AnyText input, LengthOf length, AnyText key, LengthOf keyLength)
{
    return transformXXTEA(true, input, length, key, keyLength);
}

BytesOrNil encodeBase64(AnyText input, LengthOf length)
{
    // Empty input stops here, before the n - 1 below. A script that leaves out the length also
    // lands here, since a missing length reads as 0.
    if (length.value == 0)
        return BytesOrNil::nil();
    std::string out(Crypto::encodedBase64Capacity(length.value), '\0');
    size_t n = Crypto::encodeBase64(input.text.data, length.value, &out[0]);
    // The count includes one final byte that is not part of the result, so a count of 5 leaves 4
    // characters.
    out.resize(n - 1);
    return BytesOrNil::of(std::move(out));
}

BytesOrNil decodeBase64(AnyText text)
{
    // The buffer is sized from the measured run rather than from the whole text, although the
    // decoder is handed the whole text.
    size_t run = Crypto::base64Run(text.text.data, text.text.size);
    std::string out(Crypto::decodedBase64Capacity(run), '\0');
    size_t n = Crypto::decodeBase64(text.text.data, text.text.size, &out[0]);
    if (n == 0)
        return BytesOrNil::nil();
    out.resize(n);
    return BytesOrNil::of(std::move(out));
}

// The text's digest up to its first zero byte.
std::string md5(AnyText text, AnyBool raw)
{
    unsigned char digest[16];
    Crypto::MD5(text.text.data, std::strlen(text.text.data), digest);
    // The flag follows Lua truth, so 0 counts as true and gives the 16 raw bytes; nil, false or a
    // missing flag gives the hex digits.
    if (raw)
        return std::string(reinterpret_cast<const char*>(digest), sizeof(digest));
    return Crypto::hexDigits(digest);
}

// Nil for a file that cannot be read.
BytesOrNil md5File(AnyText path)
{
    unsigned char digest[16];
    if (!Crypto::MD5File(path.text.data, digest))
        return BytesOrNil::nil();
    return BytesOrNil::of(Crypto::hexDigits(digest));
}

const MethodRow kCryptoRows[] = {
    row<SINGLE>("getAES256KeyLength", AnyCount<S<cryptoKeyLength>>{}),
    row<SINGLE>("encryptAES256", AnyCount<S<encryptAES>>{}),
    row<SINGLE>("decryptAES256", AnyCount<S<decryptAES>>{}),
    row<SINGLE>("encryptXXTEA", AnyCount<S<encryptXXTEA>>{}),
    row<SINGLE>("decryptXXTEA", AnyCount<S<decryptXXTEA>>{}),
    row<SINGLE>("encodeBase64", AnyCount<S<encodeBase64>>{}),
    row<SINGLE>("decodeBase64", AnyCount<S<decodeBase64>>{}),
    row<SINGLE>("MD5", AnyCount<S<md5>>{}),
    row<SINGLE>("MD5File", AnyCount<S<md5File>>{}),
};

} // namespace

void declareCryptoClasses(std::vector<ClassDecl>& out) { out.push_back(declareClass<extra::Crypto>("", kCryptoRows)); }

} // namespace cc::lua
