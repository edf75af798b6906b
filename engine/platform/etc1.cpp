/*
 * Turns ETC1 blocks into RGB888 or RGB565 pixels and reads the big-endian fields of a PKM header.
 * etc1_decode_image checks the sizes first, then walks the blocks in row-major order; decodeBlock
 * expands a block into a 16-pixel scratch array, from which the part inside the image is copied
 * out. The decoder starts at the first block, so a caller holding a PKM file passes the data after
 * its header. Nothing is kept between calls.
 */
#include "platform/etc1.h"

#include <cstring>

namespace cc {

namespace {

// Columns follow the 2-bit pixel index: its low bit picks the larger step and its high bit
// negates, so row 0 gives +2, +8, -2, -8 for 0 to 3.
const int kModifierTable[8][4] = {
    {2, 8, -2, -8},     {5, 17, -5, -17},   {9, 29, -9, -29},     {13, 42, -13, -42},
    {18, 60, -18, -60}, {24, 80, -24, -80}, {33, 106, -33, -106}, {47, 183, -47, -183},
};

// Signed 3-bit deltas of differential mode.
const int kDelta[8] = {0, 1, 2, 3, -4, -3, -2, -1};

uint32_t readBE32(const uint8_t* p)
{
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

unsigned readBE16(const uint8_t* p)
{
    return (static_cast<unsigned>(p[0]) << 8) | p[1];
}

// Repeats the nibble so that 0xA becomes 0xAA and 0xF reaches 255. The mask lets callers pass a
// shifted word with higher bits still set.
int expand4(unsigned c)
{
    c &= 0xF;
    return static_cast<int>((c << 4) | c);
}

// Refills the low bits from the top ones: 16 gives 132 and 31 gives 255. The mask also wraps a
// differential sum outside 0..31.
int expand5(unsigned c)
{
    c &= 0x1F;
    return static_cast<int>((c << 3) | (c >> 2));
}

uint8_t clampByte(int v)
{
    return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// Decodes one 8-byte block into 16 RGB pixels, stored row-major.
void decodeBlock(const uint8_t* block, uint8_t out[16][3])
{
    const uint32_t high = readBE32(block);
    const uint32_t low = readBE32(block + 4);

    int base[2][3];
    if (high & 2) {
        // Differential: 5-bit base colour plus a 3-bit signed delta.
        for (int ch = 0; ch < 3; ++ch) {
            // The shifts are 27, 19 and 11, with the delta in the three bits just below.
            unsigned shift = 27 - 8 * ch;
            unsigned c = (high >> shift) & 0x1F;
            int delta = kDelta[(high >> (shift - 3)) & 7];
            base[0][ch] = expand5(c);
            base[1][ch] = expand5(static_cast<unsigned>(static_cast<int>(c) + delta));
        }
    } else {
        // Individual: two 4-bit colours per channel.
        for (int ch = 0; ch < 3; ++ch) {
            unsigned shift = 28 - 8 * ch;
            base[0][ch] = expand4(high >> shift);
            base[1][ch] = expand4(high >> (shift - 4));
        }
    }
    const int* table[2] = {kModifierTable[(high >> 5) & 7], kModifierTable[(high >> 2) & 7]};
    const bool flip = (high & 1) != 0;

    for (unsigned x = 0; x < 4; ++x) {
        for (unsigned y = 0; y < 4; ++y) {
            // Indices are stored column by column, low bits in the lower half of the word and high
            // bits in the upper. Pixel x=1, y=2 uses bits 6 and 22 and lands in out[9].
            unsigned bit = 4 * x + y;
            unsigned index = ((low >> bit) & 1) | (((low >> (bit + 16)) & 1) << 1);
            // With flip set the halves are top and bottom, otherwise left and right.
            int sub = flip ? (y >= 2) : (x >= 2);
            int modifier = table[sub][index];
            uint8_t* pixel = out[4 * y + x];
            for (int ch = 0; ch < 3; ++ch) {
                pixel[ch] = clampByte(base[sub][ch] + modifier);
            }
        }
    }
}

} // namespace

size_t etc1_get_encoded_data_size(unsigned width, unsigned height)
{
    return ((static_cast<size_t>(width) + 3) / 4) * ((static_cast<size_t>(height) + 3) / 4) *
           ETC1_ENCODED_BLOCK_SIZE;
}

bool etc1_pkm_is_valid(const uint8_t* pHeader, size_t length)
{
    // The length test must come first, as the compare and the reads below rely on 16 bytes.
    if (!pHeader || length < ETC_PKM_HEADER_SIZE || std::memcmp(pHeader, "PKM 10", 6) != 0) {
        return false;
    }
    unsigned format = readBE16(pHeader + 6);
    unsigned encodedWidth = readBE16(pHeader + 8);
    unsigned encodedHeight = readBE16(pHeader + 10);
    unsigned width = readBE16(pHeader + 12);
    unsigned height = readBE16(pHeader + 14);
    // The >= tests keep the unsigned subtractions from wrapping. Width 5 passes with an encoded
    // width of 8 but not 12.
    return format == 0 && encodedWidth >= width && encodedWidth - width < 4 &&
           encodedHeight >= height && encodedHeight - height < 4;
}

unsigned etc1_pkm_get_width(const uint8_t* pHeader)
{
    return readBE16(pHeader + 12);
}

unsigned etc1_pkm_get_height(const uint8_t* pHeader)
{
    return readBE16(pHeader + 14);
}

int etc1_decode_image(const uint8_t* pIn, size_t inLength, uint8_t* pOut, size_t outLength,
                      unsigned width, unsigned height, unsigned pixelSize, unsigned stride)
{
    if (pixelSize != 2 && pixelSize != 3) {
        return -1;
    }
    // Must precede the checks below, where height - 1 would wrap for 0.
    if (width == 0 || height == 0) {
        return 0;
    }
    const size_t rowBytes = static_cast<size_t>(width) * pixelSize;
    // The last row needs rowBytes, not a whole stride: 4x4 at 3 bytes and stride 16 needs 3 * 16 +
    // 12 = 60.
    if (!pIn || !pOut || stride < rowBytes || inLength < etc1_get_encoded_data_size(width, height) ||
        outLength < static_cast<size_t>(height - 1) * stride + rowBytes) {
        return -1;
    }

    uint8_t block[16][3];
    for (unsigned by = 0; by < height; by += 4) {
        for (unsigned bx = 0; bx < width; bx += 4) {
            decodeBlock(pIn, block);
            pIn += ETC1_ENCODED_BLOCK_SIZE;
            unsigned cols = width - bx < 4 ? width - bx : 4;
            unsigned rows = height - by < 4 ? height - by : 4;
            for (unsigned y = 0; y < rows; ++y) {
                uint8_t* q = pOut + static_cast<size_t>(by + y) * stride + static_cast<size_t>(bx) * pixelSize;
                for (unsigned x = 0; x < cols; ++x, q += pixelSize) {
                    const uint8_t* p = block[4 * y + x];
                    if (pixelSize == 3) {
                        q[0] = p[0];
                        q[1] = p[1];
                        q[2] = p[2];
                    } else {
                        // Truncates to 5-6-5 bits; pure red becomes 0xF800, stored as 00 F8.
                        unsigned v = ((p[0] >> 3) << 11) | ((p[1] >> 2) << 5) | (p[2] >> 3);
                        q[0] = static_cast<uint8_t>(v & 0xFF);
                        q[1] = static_cast<uint8_t>(v >> 8);
                    }
                }
            }
        }
    }
    return 0;
}

} // namespace cc
