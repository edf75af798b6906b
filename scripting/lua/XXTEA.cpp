/*
 * Encrypts and decrypts byte strings by packing them into 32-bit words, running a block cipher
 * over the words in place, and unpacking the result into a new buffer. Encryption appends the
 * plain length as a last word before the cipher runs. Decryption reads that word back to drop the
 * padding and to reject input whose length does not fit. No state is kept between calls.
 */
#include "lua/XXTEA.h"

#include <cstdlib>
#include <cstring>

namespace cc {

namespace {

const uint32_t DELTA = 0x9E3779B9u;

inline uint32_t mx(uint32_t sum, uint32_t y, uint32_t z, uint32_t p, uint32_t e, const uint32_t* k)
{
    return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (k[(p & 3) ^ e] ^ z));
}

} // namespace

void xxtea_encrypt_words(uint32_t* v, uint32_t n, const uint32_t* k)
{
    if (n < 2)
        return;
    // Short blocks get more rounds: n = 2 gives 6 + 26 = 32, and from n = 53 on it is 6.
    uint32_t rounds = 6 + 52 / n;
    uint32_t sum = 0;
    uint32_t z = v[n - 1];
    uint32_t y;
    do {
        sum += DELTA;
        uint32_t e = (sum >> 2) & 3;
        uint32_t p;
        for (p = 0; p < n - 1; p++) {
            y = v[p + 1];
            // z carries the word just written into the next step, while y is still the old
            // right-hand neighbour, so decryption must walk the words backwards.
            z = v[p] += mx(sum, y, z, p, e, k);
        }
        // The block is circular: the last word's neighbour is the already changed v[0], and p has
        // ended at n - 1, which picks its key word.
        y = v[0];
        z = v[n - 1] += mx(sum, y, z, p, e, k);
    } while (--rounds);
}

void xxtea_decrypt_words(uint32_t* v, uint32_t n, const uint32_t* k)
{
    if (n < 2)
        return;
    uint32_t rounds = 6 + 52 / n;
    // Starts at the sum encryption ended with, both wrapping modulo 2^32, and counts down to zero.
    uint32_t sum = rounds * DELTA;
    uint32_t y = v[0];
    uint32_t z;
    do {
        uint32_t e = (sum >> 2) & 3;
        uint32_t p;
        for (p = n - 1; p > 0; p--) {
            z = v[p - 1];
            y = v[p] -= mx(sum, y, z, p, e, k);
        }
        z = v[n - 1];
        y = v[0] -= mx(sum, y, z, p, e, k);
        sum -= DELTA;
    } while (--rounds);
}

namespace {

void packKey(const unsigned char* key, uint32_t keyLen, uint32_t k[4])
{
    unsigned char bytes[16] = {0};
    if (key)
        memcpy(bytes, key, keyLen < 16 ? keyLen : 16);
    for (int i = 0; i < 4; ++i)
        k[i] = uint32_t(bytes[4 * i]) | uint32_t(bytes[4 * i + 1]) << 8 | uint32_t(bytes[4 * i + 2]) << 16 | uint32_t(bytes[4 * i + 3]) << 24;
}

// Little-endian words of `len` bytes, zero-padded; `extra` more words.
uint32_t* packWords(const unsigned char* data, uint32_t len, uint32_t extra, uint32_t* count)
{
    uint32_t n = (len + 3) / 4;
    // Zeroed memory is required, since bytes are OR-ed in and the padding must be zero.
    auto* v = static_cast<uint32_t*>(calloc(size_t(n) + extra, sizeof(uint32_t)));
    if (!v)
        return nullptr;
    for (uint32_t i = 0; i < len; ++i)
        v[i >> 2] |= uint32_t(data[i]) << ((i & 3) * 8);
    *count = n + extra;
    return v;
}

void unpackWords(const uint32_t* v, uint32_t len, unsigned char* out)
{
    for (uint32_t i = 0; i < len; ++i)
        out[i] = static_cast<unsigned char>(v[i >> 2] >> ((i & 3) * 8));
}

} // namespace

unsigned char* xxtea_encrypt(const unsigned char* data, uint32_t len, const unsigned char* key, uint32_t keyLen, uint32_t* outLen)
{
    *outLen = 0;
    if (len > 0xFFFFFFFBu)
        return nullptr;
    uint32_t n = 0;
    uint32_t* v = packWords(data, len, 1, &n);
    if (!v)
        return nullptr;
    v[n - 1] = len;
    uint32_t k[4];
    packKey(key, keyLen, k);
    xxtea_encrypt_words(v, n, k);
    auto* out = static_cast<unsigned char*>(malloc(size_t(n) * 4));
    if (out) {
        unpackWords(v, n * 4, out);
        *outLen = n * 4;
    }
    free(v);
    return out;
}

unsigned char* xxtea_decrypt(const unsigned char* data, uint32_t len, const unsigned char* key, uint32_t keyLen, uint32_t* outLen)
{
    *outLen = 0;
    if (!data || len <= 4)
        return nullptr;
    uint32_t n = 0;
    uint32_t* v = packWords(data, len, 0, &n);
    if (!v)
        return nullptr;
    uint32_t k[4];
    packKey(key, keyLen, k);
    xxtea_decrypt_words(v, n, k);
    // The stored length must fit the words before it: 4n - 7 <= m <= 4n - 4.
    uint64_t m = v[n - 1];
    uint64_t words = n;
    unsigned char* out = nullptr;
    // For n = 3 only lengths 5 to 8 pass; m is 64-bit so that m + 7 cannot wrap.
    if (m + 7 >= 4 * words && m <= 4 * words - 4) {
        out = static_cast<unsigned char*>(malloc(size_t(m) + 1));
        if (out) {
            unpackWords(v, uint32_t(m), out);
            out[m] = 0;
            *outLen = uint32_t(m);
        }
    }
    free(v);
    return out;
}

} // namespace cc
