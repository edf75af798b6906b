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
    uint32_t indices = readLE32(block + 4);
    for (int i = 0; i < 16; ++i) {
        const uint8_t* entry = palette[(indices >> (2 * i)) & 3];
        pixels[i][0] = entry[0];
        pixels[i][1] = entry[1];
        pixels[i][2] = entry[2];
        pixels[i][3] = entry[3];
    }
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
    size_t bytes = 0;
    size_t blockSize = s3tc_block_size(kind);
    if (blockSize == 0 || !blockBytes(width, height, blockSize, &bytes)) {
        return 0;
    }
    return bytes;
}

bool s3tc_decode(const uint8_t* encodeData, size_t encodeLength, uint8_t* decodeData,
                 size_t decodeLength, int pixelsWidth, int pixelsHeight, S3TCDecodeFlag kind)
{
    size_t needIn = s3tc_encoded_size(pixelsWidth, pixelsHeight, kind);
    size_t needOut = 0;
    if (needIn == 0 || !encodeData || !decodeData || encodeLength < needIn ||
        !rgbaBytes(pixelsWidth, pixelsHeight, &needOut) || decodeLength < needOut) {
        return false;
    }
    const size_t blockSize = s3tc_block_size(kind);
    forEachBlock(encodeData, decodeData, pixelsWidth, pixelsHeight, blockSize,
                 [kind](const uint8_t* block, uint8_t pixels[16][4]) {
                     if (kind == S3TCDecodeFlag::DXT1) {
                         decodeColourBlock(block, true, pixels);
                         return;
                     }
                     uint8_t alpha[16];
                     if (kind == S3TCDecodeFlag::DXT3) {
                         decodeExplicitAlpha(block, alpha);
                     } else {
                         decodeInterpolatedAlpha(block, alpha);
                     }
                     decodeColourBlock(block + 8, false, pixels);
                     for (int i = 0; i < 16; ++i) {
                         pixels[i][3] = alpha[i];
                     }
                 });
    return true;
}

} // namespace cc
