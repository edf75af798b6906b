#include "platform/s3tc.h"

#include "platform/BlockDecodeCommon.h"

namespace cc {

using namespace blockdecode;

namespace {

// Expands the two 5-6-5 endpoint words of a colour block and fills the four
// palette entries (RGB; alpha set by the caller except for DXT1's
// transparent entry).
void buildPalette(uint16_t word0, uint16_t word1, bool threeColourAllowed, uint8_t palette[4][4])
{
    const uint16_t words[2] = {word0, word1};
    unsigned c[2][3];
    for (int i = 0; i < 2; ++i) {
        unsigned r5 = (words[i] >> 11) & 0x1F;
        unsigned g6 = (words[i] >> 5) & 0x3F;
        unsigned b5 = words[i] & 0x1F;
        c[i][0] = r5 << 3;
        c[i][1] = (g6 << 2) | (g6 >> 4);
        c[i][2] = b5 << 3;
    }
    for (int ch = 0; ch < 3; ++ch) {
        palette[0][ch] = static_cast<uint8_t>(c[0][ch]);
        palette[1][ch] = static_cast<uint8_t>(c[1][ch]);
    }
    for (int i = 0; i < 4; ++i) {
        palette[i][3] = 255;
    }
    if (!threeColourAllowed || word0 > word1) {
        for (int ch = 0; ch < 3; ++ch) {
            palette[2][ch] = static_cast<uint8_t>(((2 * c[0][ch] + c[1][ch]) * 21) >> 6);
            palette[3][ch] = static_cast<uint8_t>(((c[0][ch] + 2 * c[1][ch]) * 21) >> 6);
        }
    } else {
        for (int ch = 0; ch < 3; ++ch) {
            palette[2][ch] = static_cast<uint8_t>((c[0][ch] + c[1][ch]) / 2);
            palette[3][ch] = 0;
        }
        palette[3][3] = 0;
    }
}

void decodeColourBlock(const uint8_t* block, bool dxt1, uint8_t pixels[16][4])
{
    uint8_t palette[4][4];
    buildPalette(readLE16(block), readLE16(block + 2), dxt1, palette);
    fillFromPalette(block + 4, palette, pixels);
}

} // namespace

size_t s3tc_block_size(S3TCDecodeFlag kind)
{
    switch (kind) {
    case S3TCDecodeFlag::DXT1:
        return 8;
    case S3TCDecodeFlag::DXT3:
    case S3TCDecodeFlag::DXT5:
        return 16;
    }
    return 0;
}

size_t s3tc_encoded_size(int width, int height, S3TCDecodeFlag kind)
{
    return encodedBytes(width, height, s3tc_block_size(kind));
}

bool s3tc_decode(const uint8_t* encodeData, size_t encodeLength, uint8_t* decodeData,
                 size_t decodeLength, int pixelsWidth, int pixelsHeight, S3TCDecodeFlag kind)
{
    // DXT1's colour block alone may hold a transparent entry; the colour
    // block after DXT3's and DXT5's alpha always has four colours.
    return decodeColourAlphaBlocks(encodeData, encodeLength, decodeData, decodeLength, pixelsWidth, pixelsHeight,
                                   s3tc_block_size(kind), kind == S3TCDecodeFlag::DXT5,
                                   [](const uint8_t* block, bool alone, uint8_t pixels[16][4]) {
                                       decodeColourBlock(block, alone, pixels);
                                   });
}

} // namespace cc
