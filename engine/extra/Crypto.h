#pragma once
// The scripts' cryptography: AES-256 in ECB mode with PKCS#7 padding,
// Base64 (RFC 4648 alphabet with padding) and MD5 digests. Stateless.

#include <cstddef>
#include <cstdint>
#include <string>

namespace cc {
namespace extra {

class Crypto {
public:
    // The AES key is always 32 bytes: a shorter key is padded with zero
    // bytes, a longer one cut.
    static int getAES256KeyLength() { return 32; }

    // Enciphers (decrypt false) or deciphers the input into `output`: the
    // number of bytes written, 0 on failure (a decrypt input that is not
    // whole blocks or whose padding does not check out, or an output of
    // fewer than the produced length + 1 bytes). The output is zero-filled
    // beyond the produced bytes.
    static size_t transformAES256(bool decrypt, const void* input, size_t inputLength, void* output, size_t outputCapacity,
                                  const void* key, size_t keyLength);

    // Room the encoder needs for `length` bytes, its zero byte included.
    static size_t encodedBase64Capacity(size_t length) { return (length + 2) / 3 * 4 + 1; }
    // Writes the encoding and a zero byte; returns the encoded length + 1.
    static size_t encodeBase64(const void* input, size_t length, char* output);
    // The count of leading characters of `text` (up to `length`) that are
    // in the alphabet: decoding stops at the first other byte.
    static size_t base64Run(const char* text, size_t length);
    // Room the decoder needs for a run of n characters, a zero byte included.
    static size_t decodedBase64Capacity(size_t run) { return (run + 3) / 4 * 3 + 1; }
    // Decodes the leading alphabet run of `text` into `output` (room:
    // decodedBase64Capacity), followed by a zero byte; the decoded length.
    static size_t decodeBase64(const char* text, size_t length, void* output);

    static void MD5(const void* input, size_t length, unsigned char digest[16]);
    // False, with the digest untouched, when the file cannot be opened or
    // read to its end.
    static bool MD5File(const char* path, unsigned char digest[16]);
    // 32 lowercase hexadecimal digits, high half of each byte first.
    static std::string hexDigits(const unsigned char digest[16]);
};

} // namespace extra
} // namespace cc
