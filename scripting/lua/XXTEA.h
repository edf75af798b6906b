#pragma once
// XXTEA (corrected block TEA) over byte strings, as the script cipher uses
// it: the plain bytes packed little-endian into 32-bit words with the plain
// length appended as a last word, a 16-byte key (shorter keys zero-padded,
// longer ones cut), ciphertext written back little-endian.

#include <cstddef>
#include <cstdint>

namespace cc {

// A new malloc'd buffer of 4 * (ceil(len / 4) + 1) bytes (the caller frees
// it); *outLen receives its length. Null with *outLen 0 only when memory
// runs out.
unsigned char* xxtea_encrypt(const unsigned char* data, uint32_t len, const unsigned char* key, uint32_t keyLen, uint32_t* outLen);

// A new malloc'd, zero-terminated buffer holding the plain bytes (the zero
// is not counted in *outLen), or null with *outLen 0 when the data is not
// a ciphertext of a plain length that fits its word count (input of 4 bytes
// or fewer never is).
unsigned char* xxtea_decrypt(const unsigned char* data, uint32_t len, const unsigned char* key, uint32_t keyLen, uint32_t* outLen);

// The block cipher itself over n 32-bit words in place (nothing for n < 2),
// with the key as four words.
void xxtea_encrypt_words(uint32_t* v, uint32_t n, const uint32_t* k);
void xxtea_decrypt_words(uint32_t* v, uint32_t n, const uint32_t* k);

} // namespace cc
