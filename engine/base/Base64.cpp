#include "base/Base64.h"

#include <climits>
#include <cstdint>
#include <cstdlib>

#include "base/Log.h"

namespace cc {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kPad = '=';

// Value of every byte in the alphabet, -1 for every other byte. Built at
// compile time so that concurrent decodes only ever read it.
struct DecodeTable {
    signed char value[256];
};

constexpr DecodeTable makeDecodeTable()
{
    DecodeTable t{};
    for (int i = 0; i < 256; ++i)
        t.value[i] = -1;
    for (int i = 0; i < 64; ++i)
        t.value[static_cast<unsigned char>(kAlphabet[i])] = static_cast<signed char>(i);
    return t;
}

constexpr DecodeTable kDecode = makeDecodeTable();

} // namespace

unsigned int base64DecodedMaxLength(unsigned int inLength)
{
    return static_cast<unsigned int>(static_cast<uint64_t>(inLength) * 3 / 4);
}

int base64DecodeRaw(const unsigned char* in, unsigned int inLength, unsigned char* out,
                    unsigned int* outLength)
{
    if (outLength)
        *outLength = 0;
    if (inLength == 0)
        return 0;
    if (!in || !out || !outLength)
        return 1;

    // Every four alphabet characters give three bytes, so at most
    // base64DecodedMaxLength(inLength) bytes are ever written.
    unsigned int written = 0;
    uint32_t acc = 0;
    int pending = 0;
    for (unsigned int i = 0; i < inLength; ++i) {
        const unsigned char c = in[i];
        if (c == kPad)
            break; // nothing after the first pad is looked at
        const int v = kDecode.value[c];
        if (v < 0)
            continue; // line breaks, spaces and other junk
        acc = (acc << 6) | static_cast<uint32_t>(v);
        if (++pending == 4) {
            out[written++] = static_cast<unsigned char>(acc >> 16);
            out[written++] = static_cast<unsigned char>(acc >> 8);
            out[written++] = static_cast<unsigned char>(acc);
            acc = 0;
            pending = 0;
        }
    }

    // The final group, whether it was padded or the text simply ended (dropping an
    // unpadded tail would lose its bytes): 18 bits hold two bytes, 12 one, 6 none.
    switch (pending) {
    case 3:
        out[written++] = static_cast<unsigned char>(acc >> 10);
        out[written++] = static_cast<unsigned char>(acc >> 2);
        break;
    case 2:
        out[written++] = static_cast<unsigned char>(acc >> 4);
        break;
    case 1:
        // Reported through the engine log (with a line end) rather than bare on stderr.
        log("base64Decode: encoding incomplete: at least 2 bits missing");
        *outLength = written;
        return 1;
    default:
        break;
    }
    *outLength = written;
    return 0;
}

int base64Decode(const unsigned char* in, unsigned int inLength, unsigned char** out)
{
    if (!out)
        return 0;
    *out = nullptr;

    // 3/4 of the text length rounded up, plus one: never less than
    // base64DecodedMaxLength, so the raw decoder cannot overrun it.
    const size_t capacity = (static_cast<size_t>(inLength) * 3 + 3) / 4 + 1;
    unsigned char* buffer = static_cast<unsigned char*>(malloc(capacity));
    unsigned int length = 0;
    if (!buffer || base64DecodeRaw(in, inLength, buffer, &length) != 0 || length > INT_MAX) {
        log("Base64Utils: error decoding");
        free(buffer);
        return 0;
    }
    *out = buffer;
    return static_cast<int>(length);
}

void base64EncodeRaw(const unsigned char* in, unsigned int inLength, char* out)
{
    if (!out)
        return;
    size_t o = 0;
    unsigned int i = 0;
    if (in) {
        for (; inLength - i >= 3; i += 3) {
            const uint32_t group = (uint32_t(in[i]) << 16) | (uint32_t(in[i + 1]) << 8) | in[i + 2];
            out[o++] = kAlphabet[(group >> 18) & 0x3F];
            out[o++] = kAlphabet[(group >> 12) & 0x3F];
            out[o++] = kAlphabet[(group >> 6) & 0x3F];
            out[o++] = kAlphabet[group & 0x3F];
        }
        const unsigned int rest = inLength - i;
        if (rest == 1) {
            const uint32_t group = uint32_t(in[i]) << 16;
            out[o++] = kAlphabet[(group >> 18) & 0x3F];
            out[o++] = kAlphabet[(group >> 12) & 0x3F];
            out[o++] = kPad;
            out[o++] = kPad;
        } else if (rest == 2) {
            const uint32_t group = (uint32_t(in[i]) << 16) | (uint32_t(in[i + 1]) << 8);
            out[o++] = kAlphabet[(group >> 18) & 0x3F];
            out[o++] = kAlphabet[(group >> 12) & 0x3F];
            out[o++] = kAlphabet[(group >> 6) & 0x3F];
            out[o++] = kPad;
        }
    }
    out[o] = '\0';
}

int base64Encode(const unsigned char* in, unsigned int inLength, char** out)
{
    if (!out)
        return 0;
    *out = nullptr;
    const uint64_t textLength = 4 * ((static_cast<uint64_t>(inLength) + 2) / 3);
    if (textLength > INT_MAX || (!in && inLength > 0)) {
        log("Base64Utils: error encoding");
        return 0;
    }
    char* buffer = static_cast<char*>(malloc(static_cast<size_t>(textLength) + 1));
    if (buffer) {
        base64EncodeRaw(in, inLength, buffer);
        *out = buffer;
    }
    return static_cast<int>(textLength);
}

} // namespace cc
