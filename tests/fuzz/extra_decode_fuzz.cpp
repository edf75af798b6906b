// The scripts' decoders over any bytes: Base64 text (with its decoded size
// checked against the room the caller gives), AES-256 deciphering with a key
// taken from the input, and XXTEA deciphering. Nothing is read or written
// outside the buffers; deciphered sizes never exceed the input.

#include "extra/Crypto.h"
#include "lua/XXTEA.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using cc::extra::Crypto;
    const char* text = reinterpret_cast<const char*>(data);

    size_t run = Crypto::base64Run(text, size);
    std::vector<unsigned char> decoded(Crypto::decodedBase64Capacity(run));
    size_t n = Crypto::decodeBase64(text, size, decoded.data());
    if (n + 1 > decoded.size() || decoded[n] != 0)
        std::abort();

    size_t keyLength = size ? data[0] % 48 : 0;
    if (keyLength > size)
        keyLength = size;
    const uint8_t* body = data + keyLength;
    size_t bodyLength = size - keyLength;
    std::vector<unsigned char> out(bodyLength + 32);
    size_t plain = Crypto::transformAES256(true, body, bodyLength, out.data(), out.size(), data, keyLength);
    if (plain > bodyLength)
        std::abort();

    uint32_t outLength = 0;
    unsigned char* x = cc::xxtea_decrypt(body, uint32_t(bodyLength), data, uint32_t(keyLength), &outLength);
    if (x && outLength > bodyLength)
        std::abort();
    std::free(x);
    return 0;
}
