#pragma once
// Helpers shared by the 4x4 block decoders (S3TC, ATC): little-endian reads,
// the two alpha block kinds, checked size arithmetic and the loop that walks
// the blocks of an image, writing only the pixels inside it.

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
// copied to the output, whose rows are width * 4 bytes apart. The caller has
// checked both buffer sizes.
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

} // namespace blockdecode
} // namespace cc
