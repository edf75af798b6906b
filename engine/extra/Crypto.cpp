/*
 * Enciphers and deciphers with AES through OpenSSL, converts to and from Base64 with its own
 * tables, and computes MD5 digests of memory or files. The functions keep no state between calls
 * and share only the constant alphabet and the decode table built from it. Base64 callers supply
 * the output buffer and must size it with the matching capacity function first, as the encoder and
 * decoder do not check it.
 */
#include "extra/Crypto.h"

#include <openssl/evp.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace cc {
namespace extra {

namespace {

// A character's position is its 6-bit value; DecodeTable is built by inverting this string.
const char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Each byte's value in the alphabet; 64 for every byte outside it.
struct DecodeTable {
    // Indexed by the byte as unsigned char, since a plain char above 127 may be negative. 64 can
    // mark foreign bytes because real values end at 63.
    unsigned char value[256];
    DecodeTable()
    {
        std::memset(value, 64, sizeof(value));
        for (int i = 0; i < 64; ++i)
            value[static_cast<unsigned char>(kBase64Alphabet[i])] = static_cast<unsigned char>(i);
    }
};
const DecodeTable kDecode;

// Lets unique_ptr free the context on each way out of the function.
struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
struct DigestContextFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

} // namespace

// The work is done in a separate buffer, so input and output may overlap, and the output stays
// unchanged on failure. Padding adds 1 to 16 bytes when enciphering: 5 bytes become 16 and need a
// capacity of 17, while 16 become 32 and need 33.
size_t Crypto::transformAES256(bool decrypt, const void* input, size_t inputLength, void* output, size_t outputCapacity,
                               const void* key, size_t keyLength)
{
    // OpenSSL takes the length as an int, hence the upper limit, which leaves room for the padding
    // block. A null input is accepted only with length 0.
    if (!output || (!input && inputLength > 0) || inputLength > size_t(INT32_MAX) - 32)
        return 0;
    // Starts as zeros, so a 16-byte key leaves bytes 16 to 31 zero and a null key gives 32 zero
    // bytes.
    unsigned char fullKey[32] = {};
    if (key && keyLength > 0)
        std::memcpy(fullKey, key, keyLength < sizeof(fullKey) ? keyLength : sizeof(fullKey));

    std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> ctx(EVP_CIPHER_CTX_new());
    if (!ctx)
        return 0;
    std::vector<unsigned char> work(inputLength + 16);
    int produced = 0;
    int tail = 0;
    bool ok = EVP_CipherInit_ex(ctx.get(), EVP_aes_256_ecb(), nullptr, fullKey, nullptr, decrypt ? 0 : 1) == 1
        && EVP_CIPHER_CTX_set_padding(ctx.get(), 1) == 1
        && EVP_CipherUpdate(ctx.get(), work.data(), &produced, static_cast<const unsigned char*>(input),
                            static_cast<int>(inputLength)) == 1
        && EVP_CipherFinal_ex(ctx.get(), work.data() + produced, &tail) == 1;
    // Done before ok is looked at, so the key copy is wiped after a failed cipher call too.
    OPENSSL_cleanse(fullKey, sizeof(fullKey));
    if (!ok)
        return 0;
    size_t total = size_t(produced) + size_t(tail);
    if (outputCapacity < total + 1)
        return 0;
    std::memset(output, 0, outputCapacity);
    std::memcpy(output, work.data(), total);
    return total;
}

// Three bytes form a 24-bit number that is cut into four 6-bit indexes: "Man" gives 19, 22, 5, 46,
// which is "TWFu".
size_t Crypto::encodeBase64(const void* input, size_t length, char* output)
{
    const unsigned char* in = static_cast<const unsigned char*>(input);
    char* out = output;
    size_t i = 0;
    for (; i + 3 <= length; i += 3) {
        uint32_t v = (uint32_t(in[i]) << 16) | (uint32_t(in[i + 1]) << 8) | in[i + 2];
        *out++ = kBase64Alphabet[(v >> 18) & 63];
        *out++ = kBase64Alphabet[(v >> 12) & 63];
        *out++ = kBase64Alphabet[(v >> 6) & 63];
        *out++ = kBase64Alphabet[v & 63];
    }
    size_t left = length - i;
    // The missing bytes count as zero bits and '=' fills the group: "M" becomes "TQ==" and "Ma"
    // becomes "TWE=". Both return 5, the zero byte included.
    if (left > 0) {
        uint32_t v = uint32_t(in[i]) << 16;
        if (left == 2)
            v |= uint32_t(in[i + 1]) << 8;
        *out++ = kBase64Alphabet[(v >> 18) & 63];
        *out++ = kBase64Alphabet[(v >> 12) & 63];
        *out++ = left == 2 ? kBase64Alphabet[(v >> 6) & 63] : '=';
        *out++ = '=';
    }
    *out = '\0';
    return size_t(out - output) + 1;
}

// Padding, spaces and line breaks end the run as well: "TWE=" has a run of 3.
size_t Crypto::base64Run(const char* text, size_t length)
{
    size_t n = 0;
    while (n < length && kDecode.value[static_cast<unsigned char>(text[n])] < 64)
        ++n;
    return n;
}

// The '=' signs are outside the run, so the number of characters left after the groups of four
// tells how many bytes remain. "TWE=" leaves 3 and gives the two bytes "Ma"; "TQ==" leaves 2 and
// gives "M".
size_t Crypto::decodeBase64(const char* text, size_t length, void* output)
{
    size_t n = base64Run(text, length);
    unsigned char* out = static_cast<unsigned char*>(output);
    size_t o = 0;
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        uint32_t v = (uint32_t(kDecode.value[static_cast<unsigned char>(text[i])]) << 18)
            | (uint32_t(kDecode.value[static_cast<unsigned char>(text[i + 1])]) << 12)
            | (uint32_t(kDecode.value[static_cast<unsigned char>(text[i + 2])]) << 6)
            | kDecode.value[static_cast<unsigned char>(text[i + 3])];
        out[o++] = static_cast<unsigned char>(v >> 16);
        out[o++] = static_cast<unsigned char>(v >> 8);
        out[o++] = static_cast<unsigned char>(v);
    }
    size_t left = n - i;
    // A single leftover character holds only 6 bits, less than a byte, and is dropped.
    if (left >= 2) {
        uint32_t v = (uint32_t(kDecode.value[static_cast<unsigned char>(text[i])]) << 18)
            | (uint32_t(kDecode.value[static_cast<unsigned char>(text[i + 1])]) << 12);
        if (left == 3)
            v |= uint32_t(kDecode.value[static_cast<unsigned char>(text[i + 2])]) << 6;
        out[o++] = static_cast<unsigned char>(v >> 16);
        if (left == 3)
            out[o++] = static_cast<unsigned char>(v >> 8);
    }
    out[o] = 0;
    return o;
}

// A null input is hashed as empty data, whatever length says.
void Crypto::MD5(const void* input, size_t length, unsigned char digest[16])
{
    unsigned int size = 16;
    EVP_Digest(input ? input : "", input ? length : 0, digest, &size, EVP_md5(), nullptr);
}

// Reads in chunks, so memory use does not grow with the file. The digest is written only by the
// final step, after the reads have succeeded.
bool Crypto::MD5File(const char* path, unsigned char digest[16])
{
    if (!path)
        return false;
    FILE* f = std::fopen(path, "rb");
    if (!f)
        return false;
    std::unique_ptr<EVP_MD_CTX, DigestContextFree> ctx(EVP_MD_CTX_new());
    bool ok = ctx && EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) == 1;
    unsigned char chunk[1024];
    while (ok) {
        size_t n = std::fread(chunk, 1, sizeof(chunk), f);
        // Zero means end of file or a read error; ferror tells them apart below.
        if (n == 0)
            break;
        ok = EVP_DigestUpdate(ctx.get(), chunk, n) == 1;
    }
    // A directory opens but cannot be read: no digest for it.
    ok = ok && !std::ferror(f);
    std::fclose(f);
    unsigned int size = 16;
    return ok && EVP_DigestFinal_ex(ctx.get(), digest, &size) == 1;
}

std::string Crypto::hexDigits(const unsigned char digest[16])
{
    static const char kDigits[] = "0123456789abcdef";
    std::string out(32, '0');
    for (int i = 0; i < 16; ++i) {
        // A byte 0xa7 at index 1 puts 'a' at position 2 and '7' at position 3.
        out[size_t(2 * i)] = kDigits[digest[i] >> 4];
        out[size_t(2 * i + 1)] = kDigits[digest[i] & 15];
    }
    return out;
}

} // namespace extra
} // namespace cc
