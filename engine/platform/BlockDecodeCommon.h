#pragma once
// Helpers shared by the 4x4 block decoders (S3TC, ATC, PVRTC): little-endian
// reads, the two alpha block kinds, the 2-bit palette lookup, checked size
// arithmetic, the loop that walks the blocks of an image writing only the
// pixels inside it, and the colour-plus-alpha decode S3TC and ATC share.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace cc {
namespace blockdecode {

inline uint16_t readLE16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline uint32_t readLE32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

inline uint64_t readLE64(const uint8_t* p)
{
    return static_cast<uint64_t>(readLE32(p)) | (static_cast<uint64_t>(readLE32(p + 4)) << 32);
}

// a * b without wrapping; false when the product does not fit.
inline bool mulSize(size_t a, size_t b, size_t* out)
{
    return !__builtin_mul_overflow(a, b, out);
}

// Bytes of 4x4 blocks covering width x height (partial edge blocks count
// whole); false for non-positive sizes or overflow.
inline bool blockBytes(int width, int height, size_t bytesPerBlock, size_t* out)
{
    if (width <= 0 || height <= 0) {
        return false;
    }
    size_t across = (static_cast<size_t>(width) + 3) / 4;
    size_t down = (static_cast<size_t>(height) + 3) / 4;
    size_t blocks = 0;
    return mulSize(across, down, &blocks) && mulSize(blocks, bytesPerBlock, out);
}

// Bytes of width x height RGBA8888 pixels; false for non-positive sizes or
// overflow.
inline bool rgbaBytes(int width, int height, size_t* out)
{
    if (width <= 0 || height <= 0) {
        return false;
    }
    size_t pixels = 0;
    return mulSize(static_cast<size_t>(width), static_cast<size_t>(height), &pixels) &&
           mulSize(pixels, 4, out);
}

// Explicit alpha: 64 bits of 4-bit values, pixel i at bits 4i; scaled by 17.
inline void decodeExplicitAlpha(const uint8_t* block, uint8_t alpha[16])
{
    uint64_t bits = readLE64(block);
    for (int i = 0; i < 16; ++i) {
        alpha[i] = static_cast<uint8_t>(((bits >> (4 * i)) & 0xF) * 17);
    }
}

// Interpolated alpha: two endpoints, then 3-bit codes, pixel i at bits 3i of
// the 48 bits after the endpoints.
inline void decodeInterpolatedAlpha(const uint8_t* block, uint8_t alpha[16])
{
    unsigned a0 = block[0];
    unsigned a1 = block[1];
    unsigned table[8];
    table[0] = a0;
    table[1] = a1;
    if (a0 >= a1) {
        for (unsigned i = 1; i <= 6; ++i) {
            table[i + 1] = ((7 - i) * a0 + i * a1) / 7;
        }
    } else {
        for (unsigned i = 1; i <= 4; ++i) {
            table[i + 1] = ((5 - i) * a0 + i * a1) / 5;
        }
        table[6] = 0;
        table[7] = 255;
    }
    uint64_t codes = readLE64(block) >> 16;
    for (int i = 0; i < 16; ++i) {
        alpha[i] = static_cast<uint8_t>(table[(codes >> (3 * i)) & 7]);
    }
}

// Walks the blocks in row-major order. decodeBlock(block, pixels) fills 16
// RGBA pixels (row-major within the block); only those inside the image are
// copied to the output, whose rows are width * 4 bytes apart. Edge blocks
// are decoded too, where whole blocks only would leave levels below 4
// pixels blank. The caller has checked both buffer sizes.
template <class DecodeBlock>
void forEachBlock(const uint8_t* encoded, uint8_t* decoded, int width, int height,
                  size_t bytesPerBlock, DecodeBlock&& decodeBlock)
{
    const size_t w = static_cast<size_t>(width);
    const size_t h = static_cast<size_t>(height);
    const size_t rowBytes = w * 4;
    uint8_t pixels[16][4];
    for (size_t by = 0; by < h; by += 4) {
        for (size_t bx = 0; bx < w; bx += 4) {
            decodeBlock(encoded, pixels);
            encoded += bytesPerBlock;
            size_t cols = w - bx < 4 ? w - bx : 4;
            size_t rows = h - by < 4 ? h - by : 4;
            for (size_t y = 0; y < rows; ++y) {
                std::memcpy(decoded + (by + y) * rowBytes + bx * 4, pixels[y * 4], cols * 4);
            }
        }
    }
}

// Fills the 16 pixels from a four-entry RGBA palette by the 2-bit indices
// of the 32-bit word at indices (pixel i at bits 2i), as S3TC and ATC
// colour blocks store them.
inline void fillFromPalette(const uint8_t* indices, const uint8_t palette[4][4], uint8_t pixels[16][4])
{
    const uint32_t bits = readLE32(indices);
    for (int i = 0; i < 16; ++i) {
        const uint8_t* entry = palette[(bits >> (2 * i)) & 3];
        pixels[i][0] = entry[0];
        pixels[i][1] = entry[1];
        pixels[i][2] = entry[2];
        pixels[i][3] = entry[3];
    }
}

// Bytes of encoded data of blockSize-byte blocks covering width x height;
// 0 for a zero block size, non-positive sizes or overflow.
inline size_t encodedBytes(int width, int height, size_t blockSize)
{
    size_t bytes = 0;
    return blockSize != 0 && blockBytes(width, height, blockSize, &bytes) ? bytes : 0;
}

// The decode of the S3TC and ATC kinds: checks both buffers, then walks the
// blocks. An 8-byte block is a colour block alone; a 16-byte block is 8
// bytes of alpha (explicit or interpolated) then a colour block whose alpha
// it replaces. decodeColour(block, alone, pixels) fills the 16 pixels of a
// colour block, told whether it stands alone. False, writing nothing, for
// any other block size, non-positive sizes, too little input or too small
// an output buffer.
template <class DecodeColour>
bool decodeColourAlphaBlocks(const uint8_t* encoded, size_t encodedLength, uint8_t* decoded, size_t decodedLength,
                             int width, int height, size_t blockSize, bool interpolatedAlpha,
                             DecodeColour&& decodeColour)
{
    const size_t needIn = blockSize == 8 || blockSize == 16 ? encodedBytes(width, height, blockSize) : 0;
    size_t needOut = 0;
    if (needIn == 0 || !encoded || !decoded || encodedLength < needIn || !rgbaBytes(width, height, &needOut) ||
        decodedLength < needOut) {
        return false;
    }
    forEachBlock(encoded, decoded, width, height, blockSize, [&](const uint8_t* block, uint8_t pixels[16][4]) {
        if (blockSize == 8) {
            decodeColour(block, true, pixels);
            return;
        }
        uint8_t alpha[16];
        if (interpolatedAlpha) {
            decodeInterpolatedAlpha(block, alpha);
        } else {
            decodeExplicitAlpha(block, alpha);
        }
        decodeColour(block + 8, false, pixels);
        for (int i = 0; i < 16; ++i) {
            pixels[i][3] = alpha[i];
        }
    });
    return true;
}

} // namespace blockdecode
} // namespace cc
