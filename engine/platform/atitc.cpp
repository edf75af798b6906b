#include "platform/atitc.h"

#include "platform/BlockDecodeCommon.h"

namespace cc {

using namespace blockdecode;

namespace {

// An ATC colour block: colour 0 is X1R5G5B5 whose top bit selects the
// method, colour 1 is R5G6B5, then 2-bit indices as in S3TC. Fills RGB of
// the 16 pixels and sets alpha to 255.
void decodeColourBlock(const uint8_t* block, uint8_t pixels[16][4])
{
    const uint16_t w0 = readLE16(block);
    const uint16_t w1 = readLE16(block + 2);
    const bool method = (w0 & 0x8000) != 0;

    // Red goes to byte 0 and colour 0's green is its own five bits widened;
    // reading the words as packed BGR with green from bits 4 to 9 would swap
    // red and blue in this RGBA output and mix them into green.
    unsigned c0[3];
    unsigned r5 = (w0 >> 10) & 0x1F;
    unsigned g5 = (w0 >> 5) & 0x1F;
    c0[0] = r5 << 3;
    c0[1] = (g5 << 3) | (g5 >> 2);
    c0[2] = (w0 & 0x1F) << 3;

    unsigned c1[3];
    unsigned g6 = (w1 >> 5) & 0x3F;
    c1[0] = ((w1 >> 11) & 0x1F) << 3;
    c1[1] = (g6 << 2) | (g6 >> 4);
    c1[2] = (w1 & 0x1F) << 3;

    uint8_t palette[4][4];
    for (int ch = 0; ch < 3; ++ch) {
        if (method) {
            // Black, colour 0 less a quarter of colour 1 (floored at 0 per
            // channel, where a subtraction on packed words would borrow from
            // the next channel), colour 0, colour 1.
            unsigned quarter = c1[ch] >> 2;
            palette[0][ch] = 0;
            palette[1][ch] = static_cast<uint8_t>(c0[ch] > quarter ? c0[ch] - quarter : 0);
            palette[2][ch] = static_cast<uint8_t>(c0[ch]);
            palette[3][ch] = static_cast<uint8_t>(c1[ch]);
        } else {
            palette[0][ch] = static_cast<uint8_t>(c0[ch]);
            palette[1][ch] = static_cast<uint8_t>(((2 * c0[ch] + c1[ch]) * 21) >> 6);
            palette[2][ch] = static_cast<uint8_t>(((c0[ch] + 2 * c1[ch]) * 21) >> 6);
            palette[3][ch] = static_cast<uint8_t>(c1[ch]);
        }
    }
    // Usually index 0 of the method-bit palette is transparent even in ATC RGB;
    // that kind has no alpha, so it stays opaque black, as a GPU shows it.
    for (int i = 0; i < 4; ++i) {
        palette[i][3] = 255;
    }
    fillFromPalette(block + 4, palette, pixels);
}

} // namespace

size_t atitc_block_size(ATITCDecodeFlag kind)
{
    switch (kind) {
    case ATITCDecodeFlag::ATC_RGB:
        return 8;
    case ATITCDecodeFlag::ATC_EXPLICIT_ALPHA:
    case ATITCDecodeFlag::ATC_INTERPOLATED_ALPHA:
        return 16;
    }
    return 0;
}

size_t atitc_encoded_size(int width, int height, ATITCDecodeFlag kind)
{
    return encodedBytes(width, height, atitc_block_size(kind));
}

bool atitc_decode(const uint8_t* encodeData, size_t encodeLength, uint8_t* decodeData,
                  size_t decodeLength, int pixelsWidth, int pixelsHeight, ATITCDecodeFlag kind)
{
    return decodeColourAlphaBlocks(encodeData, encodeLength, decodeData, decodeLength, pixelsWidth, pixelsHeight,
                                   atitc_block_size(kind), kind == ATITCDecodeFlag::ATC_INTERPOLATED_ALPHA,
                                   [](const uint8_t* block, bool, uint8_t pixels[16][4]) {
                                       decodeColourBlock(block, pixels);
                                   });
}

} // namespace cc
