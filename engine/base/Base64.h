#pragma once
// Base64 (the standard alphabet A-Z a-z 0-9 + /, padding "=") for byte
// buffers: texture data embedded in particle and tile-map files, and the
// debug console's upload command. Buffers handed back are allocated with
// malloc and released by the caller with free. The decoder's tables are
// constant, so decodes on several threads share nothing mutable.

namespace cc {

// Largest number of bytes the raw decoder writes for `inLength` bytes of
// text: three bytes per four characters, rounded down.
unsigned int base64DecodedMaxLength(unsigned int inLength);

// Decodes `inLength` bytes of text into `out`, which must hold at least
// base64DecodedMaxLength(inLength) bytes; stores the number of bytes
// written in `*outLength`. Characters outside the alphabet (spaces, line
// breaks, the zero byte and all others) are skipped; decoding stops at the
// first "=" and nothing after it is examined. A final group of two or
// three characters gives one or two bytes, padded or not. Returns 0 on
// success and 1 when a single character is left over at the end (less
// than a byte of data), which is also logged.
int base64DecodeRaw(const unsigned char* in, unsigned int inLength, unsigned char* out,
                    unsigned int* outLength);

// Decodes into a new buffer of 3/4 of the text length rounded up, plus one
// byte, and returns the decoded length (the buffer may be larger). On error
// logs, sets `*out` to null and returns 0. A successful decode of nothing
// returns 0 with a buffer that still must be freed.
int base64Decode(const unsigned char* in, unsigned int inLength, unsigned char** out);

// Encodes `inLength` bytes into `out`, which must hold at least
// 4 * ceil(inLength / 3) + 1 bytes; the text is NUL-terminated and padded
// with "=" to a multiple of four characters. No line breaks are written.
void base64EncodeRaw(const unsigned char* in, unsigned int inLength, char* out);

// Encodes into a new NUL-terminated buffer and returns the text length,
// 4 * ceil(inLength / 3). When the buffer cannot be allocated `*out` is null
// (the length is still returned); a text too long for an int gives 0 and a
// null `*out`.
int base64Encode(const unsigned char* in, unsigned int inLength, char** out);

} // namespace cc
