// Software decoders of GPU block-compressed textures: S3TC, ATC, ETC1 and
// PVRTC. Hand-made blocks pin the palette and bit-layout rules; ETC1 data
// made by etc1tool must decode to exactly what etc1tool decodes; every
// decoder refuses buffers that are too short and writes only inside the
// image, partial edge blocks included.

#include "platform/atitc.h"
#include "platform/etc1.h"
#include "platform/pvr.h"
#include "platform/s3tc.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

using namespace cc;
using corvid::test::fixture;
using corvid::test::readFile;

namespace {

using Bytes = std::vector<uint8_t>;
using RGBA = std::array<int, 4>;

void putLE16(Bytes& out, unsigned v)
{
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void putLE32(Bytes& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
}

void putLE64(Bytes& out, uint64_t v)
{
    putLE32(out, static_cast<uint32_t>(v));
    putLE32(out, static_cast<uint32_t>(v >> 32));
}

// A colour block (S3TC or ATC layout): two words, then 2-bit indices.
Bytes colourBlock(unsigned word0, unsigned word1, uint32_t indices)
{
    Bytes b;
    putLE16(b, word0);
    putLE16(b, word1);
    putLE32(b, indices);
    return b;
}

// Every pixel of the block uses the same index.
uint32_t allIndices(unsigned index)
{
    uint32_t v = 0;
    for (int i = 0; i < 16; ++i) {
        v |= index << (2 * i);
    }
    return v;
}

RGBA pixelAt(const Bytes& rgba, int width, int x, int y)
{
    const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

Bytes bytesOf(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

Bytes decodeS3TC(const Bytes& in, int w, int h, S3TCDecodeFlag kind)
{
    Bytes out(static_cast<size_t>(w) * h * 4, 0xEE);
    EXPECT_TRUE(s3tc_decode(in.data(), in.size(), out.data(), out.size(), w, h, kind));
    return out;
}

Bytes decodeATC(const Bytes& in, int w, int h, ATITCDecodeFlag kind)
{
    Bytes out(static_cast<size_t>(w) * h * 4, 0xEE);
    EXPECT_TRUE(atitc_decode(in.data(), in.size(), out.data(), out.size(), w, h, kind));
    return out;
}

} // namespace

// ---------------------------------------------------------------------------
// S3TC

TEST(S3TCDecode, Dxt1PaletteModes)
{
    // Words 0x0000 <= 0xFFFF: three colours and transparent black.
    Bytes block = colourBlock(0x0000, 0xFFFF, 0);
    block[4] = 0xFE; // pixel 0 index 2, pixel 1 index 3, pixels 2, 3 index 3
    Bytes out = decodeS3TC(block, 4, 4, S3TCDecodeFlag::DXT1);
    EXPECT_EQ((RGBA{124, 127, 124, 255}), pixelAt(out, 4, 0, 0));
    EXPECT_EQ((RGBA{0, 0, 0, 0}), pixelAt(out, 4, 1, 0));
    EXPECT_EQ((RGBA{0, 0, 0, 255}), pixelAt(out, 4, 0, 1)); // index 0: colour 0

    // Words 0xF800 > 0x0000: four colours.
    block = colourBlock(0xF800, 0x0000, 0);
    block[4] = 0xE4; // indices 0, 1, 2, 3 across the first row
    out = decodeS3TC(block, 4, 4, S3TCDecodeFlag::DXT1);
    EXPECT_EQ((RGBA{248, 0, 0, 255}), pixelAt(out, 4, 0, 0));
    EXPECT_EQ((RGBA{0, 0, 0, 255}), pixelAt(out, 4, 1, 0));
    EXPECT_EQ((RGBA{162, 0, 0, 255}), pixelAt(out, 4, 2, 0));
    EXPECT_EQ((RGBA{81, 0, 0, 255}), pixelAt(out, 4, 3, 0));
}

TEST(S3TCDecode, Dxt3AndDxt5Alpha)
{
    // DXT3: pixel i has 4-bit alpha i, scaled by 17; DXT3 colour blocks are
    // always four-colour, even with word 0 <= word 1.
    uint64_t explicitAlpha = 0;
    for (int i = 0; i < 16; ++i) {
        explicitAlpha |= static_cast<uint64_t>(i) << (4 * i);
    }
    Bytes block;
    putLE64(block, explicitAlpha);
    Bytes colour = colourBlock(0x0000, 0xFFFF, allIndices(3));
    block.insert(block.end(), colour.begin(), colour.end());
    Bytes out = decodeS3TC(block, 4, 4, S3TCDecodeFlag::DXT3);
    for (int i = 0; i < 16; ++i) {
        RGBA p = pixelAt(out, 4, i % 4, i / 4);
        EXPECT_EQ(i * 17, p[3]) << i;
        EXPECT_EQ(162, p[0]); // colour 3 = (c0 + 2 c1) / 3 of red 0 and 248, not black
    }

    struct AlphaCase {
        uint8_t a0, a1;
        unsigned code;
        int expected;
    };
    const AlphaCase cases[] = {
        {200, 200, 0, 200}, {200, 200, 3, 200}, {200, 200, 7, 200}, // equal: eight-value table
        {0, 255, 7, 255},   {0, 255, 6, 0},     {0, 255, 2, 51},     // six-value table
        {255, 0, 2, 218},   {255, 0, 7, 36},    {10, 20, 1, 20},
    };
    for (const AlphaCase& c : cases) {
        uint64_t codes = 0;
        for (int i = 0; i < 16; ++i) {
            codes |= static_cast<uint64_t>(c.code) << (3 * i);
        }
        Bytes b = {c.a0, c.a1};
        for (int i = 0; i < 6; ++i) {
            b.push_back(static_cast<uint8_t>(codes >> (8 * i)));
        }
        Bytes col = colourBlock(0xFFFF, 0x0000, 0);
        b.insert(b.end(), col.begin(), col.end());
        Bytes px = decodeS3TC(b, 4, 4, S3TCDecodeFlag::DXT5);
        for (int i = 0; i < 16; ++i) {
            ASSERT_EQ(c.expected, px[i * 4 + 3]) << int(c.a0) << " " << int(c.a1) << " code " << c.code;
        }
    }
}

TEST(S3TCDecode, PartialEdgeBlocksAndTinyLevels)
{
    // 6x5: 2x2 blocks, each one solid colour; only the 30 pixels are written.
    const unsigned words[4] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
    Bytes in;
    for (unsigned w : words) {
        Bytes b = colourBlock(w, 0x0000, 0); // index 0: colour 0
        in.insert(in.end(), b.begin(), b.end());
    }
    Bytes out(6 * 5 * 4 + 16, 0xEE);
    ASSERT_TRUE(s3tc_decode(in.data(), in.size(), out.data(), 6 * 5 * 4, 6, 5, S3TCDecodeFlag::DXT1));
    const RGBA colours[4] = {{248, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 248, 255}, {248, 255, 248, 255}};
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 6; ++x) {
            EXPECT_EQ(colours[(y / 4) * 2 + x / 4], pixelAt(out, 6, x, y)) << x << "," << y;
        }
    }
    for (size_t i = 6 * 5 * 4; i < out.size(); ++i) {
        EXPECT_EQ(0xEE, out[i]) << "written past the image at " << i;
    }

    // Levels smaller than a block (1x1, 2x1) are decoded from their block.
    for (auto [w, h] : {std::pair{1, 1}, std::pair{2, 1}, std::pair{1, 3}}) {
        Bytes tiny = decodeS3TC(colourBlock(0x07E0, 0, 0), w, h, S3TCDecodeFlag::DXT1);
        for (int i = 0; i < w * h; ++i) {
            EXPECT_EQ((RGBA{0, 255, 0, 255}), pixelAt(tiny, w, i % w, i / w));
        }
    }
}

TEST(S3TCDecode, RefusesShortBuffersAndUnknownKinds)
{
    Bytes in(2 * 2 * 16, 0x55); // 8x8 DXT5
    Bytes out(8 * 8 * 4, 0xEE);
    const Bytes untouched = out;
    EXPECT_EQ(64u, s3tc_encoded_size(8, 8, S3TCDecodeFlag::DXT5));
    EXPECT_EQ(32u, s3tc_encoded_size(5, 5, S3TCDecodeFlag::DXT1));
    EXPECT_FALSE(s3tc_decode(in.data(), in.size() - 1, out.data(), out.size(), 8, 8, S3TCDecodeFlag::DXT5));
    EXPECT_FALSE(s3tc_decode(in.data(), in.size(), out.data(), out.size() - 1, 8, 8, S3TCDecodeFlag::DXT5));
    EXPECT_FALSE(s3tc_decode(in.data(), in.size(), out.data(), out.size(), 8, 8, static_cast<S3TCDecodeFlag>(2)));
    EXPECT_FALSE(s3tc_decode(in.data(), in.size(), out.data(), out.size(), 0, 8, S3TCDecodeFlag::DXT1));
    EXPECT_FALSE(s3tc_decode(in.data(), in.size(), out.data(), out.size(), 8, -4, S3TCDecodeFlag::DXT1));
    EXPECT_EQ(untouched, out);
}

// ---------------------------------------------------------------------------
// ATC

TEST(ATITCDecode, ColourChannelsAndPalettes)
{
    // Colour 0 is X1R5G5B5, colour 1 R5G6B5, red in the high bits of both.
    // Method bit clear: colour 0, two thirds, one third, colour 1.
    Bytes block = colourBlock(0x7C00 /* red */, 0x001F /* blue */, 0xE4);
    Bytes out = decodeATC(block, 4, 4, ATITCDecodeFlag::ATC_RGB);
    EXPECT_EQ((RGBA{248, 0, 0, 255}), pixelAt(out, 4, 0, 0));
    EXPECT_EQ((RGBA{162, 0, 81, 255}), pixelAt(out, 4, 1, 0));
    EXPECT_EQ((RGBA{81, 0, 162, 255}), pixelAt(out, 4, 2, 0));
    EXPECT_EQ((RGBA{0, 0, 248, 255}), pixelAt(out, 4, 3, 0));

    // Green of colour 0 is 5 bits, widened by repeating its top bits.
    out = decodeATC(colourBlock(0x03E0, 0x07E0, 0x0C), 4, 4, ATITCDecodeFlag::ATC_RGB);
    EXPECT_EQ((RGBA{0, 255, 0, 255}), pixelAt(out, 4, 0, 0));
    EXPECT_EQ((RGBA{0, 255, 0, 255}), pixelAt(out, 4, 1, 0));

    // Method bit set: black, colour 0 less a quarter of colour 1 (no
    // borrow between channels), colour 0, colour 1. Black stays opaque in
    // the RGB kind.
    const unsigned c0 = 0x8000 | (20u << 10) | (2u << 5) | 31u; // (160, 16, 248)
    const unsigned c1 = (31u << 11) | (63u << 5) | 0u;          // (248, 255, 0)
    out = decodeATC(colourBlock(c0, c1, 0xE4), 4, 4, ATITCDecodeFlag::ATC_RGB);
    EXPECT_EQ((RGBA{0, 0, 0, 255}), pixelAt(out, 4, 0, 0));
    EXPECT_EQ((RGBA{160 - 62, 0, 248, 255}), pixelAt(out, 4, 1, 0));
    EXPECT_EQ((RGBA{160, 16, 248, 255}), pixelAt(out, 4, 2, 0));
    EXPECT_EQ((RGBA{248, 255, 0, 255}), pixelAt(out, 4, 3, 0));
}

TEST(ATITCDecode, AlphaKindsAndBounds)
{
    Bytes block;
    putLE64(block, 0xF0F0F0F0F0F0F0F0ull); // explicit: alternating 0 and 15
    Bytes colour = colourBlock(0x8000, 0x0000, 0); // method set, index 0: black
    block.insert(block.end(), colour.begin(), colour.end());
    Bytes out = decodeATC(block, 4, 4, ATITCDecodeFlag::ATC_EXPLICIT_ALPHA);
    EXPECT_EQ((RGBA{0, 0, 0, 0}), pixelAt(out, 4, 0, 0));
    EXPECT_EQ((RGBA{0, 0, 0, 255}), pixelAt(out, 4, 1, 0));

    Bytes interp = {0, 255, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}; // code 7 everywhere
    interp.insert(interp.end(), colour.begin(), colour.end());
    out = decodeATC(interp, 4, 4, ATITCDecodeFlag::ATC_INTERPOLATED_ALPHA);
    EXPECT_EQ(255, pixelAt(out, 4, 3, 3)[3]);

    // 5x3 reads 2x1 blocks and writes only its pixels.
    Bytes two = colourBlock(0x7C00, 0x7C00, 0);
    Bytes second = colourBlock(0x001F, 0x001F, 0);
    two.insert(two.end(), second.begin(), second.end());
    Bytes small(5 * 3 * 4 + 8, 0xEE);
    ASSERT_TRUE(atitc_decode(two.data(), two.size(), small.data(), 5 * 3 * 4, 5, 3, ATITCDecodeFlag::ATC_RGB));
    EXPECT_EQ((RGBA{248, 0, 0, 255}), pixelAt(small, 5, 3, 2));
    EXPECT_EQ((RGBA{0, 0, 248, 255}), pixelAt(small, 5, 4, 2));
    EXPECT_EQ(0xEE, small[5 * 3 * 4]);
    EXPECT_FALSE(atitc_decode(two.data(), two.size() - 1, small.data(), small.size(), 5, 3, ATITCDecodeFlag::ATC_RGB));
    EXPECT_FALSE(atitc_decode(two.data(), two.size(), small.data(), small.size(), 5, 3, static_cast<ATITCDecodeFlag>(4)));
}

// ---------------------------------------------------------------------------
// ETC1

TEST(ETC1Decode, MatchesEtc1toolExactly)
{
    // etc1tool --encode of a 13x10 picture and etc1tool --decode of the
    // result: edge blocks are partial in both directions.
    const Bytes pkm = bytesOf(readFile(fixture("ctex/etc_13x10.pkm")));
    const Bytes expected = bytesOf(readFile(fixture("ctex/etc_13x10.rgb")));
    ASSERT_EQ(112u, pkm.size());
    ASSERT_EQ(13u * 10 * 3, expected.size());
    ASSERT_TRUE(etc1_pkm_is_valid(pkm.data(), pkm.size()));
    EXPECT_EQ(13u, etc1_pkm_get_width(pkm.data()));
    EXPECT_EQ(10u, etc1_pkm_get_height(pkm.data()));

    Bytes out(13 * 10 * 3, 0);
    ASSERT_EQ(0, etc1_decode_image(pkm.data() + 16, pkm.size() - 16, out.data(), out.size(), 13, 10, 3, 13 * 3));
    EXPECT_EQ(expected, out);

    // RGB565 output is the packed form of the same pixels.
    Bytes out565(13 * 10 * 2, 0);
    ASSERT_EQ(0, etc1_decode_image(pkm.data() + 16, pkm.size() - 16, out565.data(), out565.size(), 13, 10, 2, 26));
    for (size_t i = 0; i < 13 * 10; ++i) {
        unsigned v = out565[2 * i] | (out565[2 * i + 1] << 8);
        unsigned packed = ((expected[3 * i] >> 3) << 11) | ((expected[3 * i + 1] >> 2) << 5) | (expected[3 * i + 2] >> 3);
        ASSERT_EQ(packed, v) << i;
    }
}

TEST(ETC1Decode, BlockModesAndClamping)
{
    // Individual mode: left half colour 0xFFF with table 0, right half 0x000
    // with table 7; flip 0. Pixel (1, 2) has index 2 (-a), the rest 0 (+a).
    const unsigned bit = 4 * 1 + 2;
    const uint32_t low = 1u << (bit + 16);
    const uint8_t block[8] = {0xF0, 0xF0, 0xF0, (0u << 5) | (7u << 2),
                              uint8_t(low >> 24), uint8_t(low >> 16), uint8_t(low >> 8), uint8_t(low)};
    Bytes out(4 * 4 * 3, 0);
    ASSERT_EQ(0, etc1_decode_image(block, 8, out.data(), out.size(), 4, 4, 3, 12));
    auto px = [&](int x, int y) { return std::array<int, 3>{out[(y * 4 + x) * 3], out[(y * 4 + x) * 3 + 1], out[(y * 4 + x) * 3 + 2]}; };
    EXPECT_EQ((std::array<int, 3>{255, 255, 255}), px(0, 0)); // 255 + 2 clamped
    EXPECT_EQ((std::array<int, 3>{253, 253, 253}), px(1, 2)); // 255 - 2
    EXPECT_EQ((std::array<int, 3>{47, 47, 47}), px(3, 3));    // 0 + 47

    // Differential, flip: top half red 5-bit 16 (132), bottom 16 - 4 = 12
    // (99); table 1 (+5) everywhere.
    const uint8_t diff[8] = {(16u << 3) | 4u, 0, 0, (1u << 5) | (1u << 2) | 2u | 1u, 0, 0, 0, 0};
    ASSERT_EQ(0, etc1_decode_image(diff, 8, out.data(), out.size(), 4, 4, 3, 12));
    EXPECT_EQ((std::array<int, 3>{137, 5, 5}), px(2, 1));
    EXPECT_EQ((std::array<int, 3>{104, 5, 5}), px(2, 2));
}

TEST(ETC1Decode, SizesStrideAndRefusals)
{
    Bytes in(4 * 8, 0x33); // 2x2 blocks
    // A 6x6 image written with stride 20: only 18 bytes of each row change.
    Bytes out(5 * 20 + 18, 0xEE);
    ASSERT_EQ(0, etc1_decode_image(in.data(), in.size(), out.data(), out.size(), 6, 6, 3, 20));
    for (size_t row = 0; row < 5; ++row) {
        EXPECT_EQ(0xEE, out[row * 20 + 18]);
        EXPECT_EQ(0xEE, out[row * 20 + 19]);
    }
    const Bytes before = out;
    EXPECT_EQ(-1, etc1_decode_image(in.data(), in.size(), out.data(), out.size(), 6, 6, 4, 24)); // pixel size 4
    EXPECT_EQ(-1, etc1_decode_image(in.data(), in.size() - 1, out.data(), out.size(), 6, 6, 3, 20));
    EXPECT_EQ(-1, etc1_decode_image(in.data(), in.size(), out.data(), out.size() - 1, 6, 6, 3, 20));
    EXPECT_EQ(-1, etc1_decode_image(in.data(), in.size(), out.data(), out.size(), 6, 6, 3, 17)); // stride < row
    EXPECT_EQ(before, out);

    // PKM header rules: format 0, encoded sizes 0-3 above the real ones.
    struct HeaderCase {
        unsigned format, encW, encH, w, h;
        bool valid;
    };
    const HeaderCase cases[] = {
        {0, 16, 12, 13, 10, true}, {0, 16, 12, 16, 12, true}, {1, 16, 12, 13, 10, false},
        {0, 17, 12, 13, 10, false}, {0, 12, 12, 13, 10, false}, {0, 16, 14, 13, 10, false},
    };
    for (const HeaderCase& c : cases) {
        const uint8_t h[16] = {'P', 'K', 'M', ' ', '1', '0', uint8_t(c.format >> 8), uint8_t(c.format),
                               uint8_t(c.encW >> 8), uint8_t(c.encW), uint8_t(c.encH >> 8), uint8_t(c.encH),
                               uint8_t(c.w >> 8), uint8_t(c.w), uint8_t(c.h >> 8), uint8_t(c.h)};
        EXPECT_EQ(c.valid, etc1_pkm_is_valid(h, 16)) << c.format << " " << c.encW << " " << c.encH;
        EXPECT_FALSE(etc1_pkm_is_valid(h, 15));
    }
}

// ---------------------------------------------------------------------------
// PVRTC

namespace {

// Opaque colour words (5 bits per channel; colour B keeps 4 bits of blue).
uint32_t opaqueA(unsigned r, unsigned g, unsigned b)
{
    return 0x8000 | (r << 10) | (g << 5) | b;
}

uint32_t opaqueB(unsigned r, unsigned g, unsigned b)
{
    return 0x8000 | (r << 10) | (g << 5) | (b & 0x1E);
}

Bytes pvrtcBlock(uint32_t modulation, uint32_t colourA, uint32_t colourB, bool mode)
{
    Bytes b;
    putLE32(b, modulation);
    putLE32(b, (colourA << 16) | colourB | (mode ? 1u : 0u));
    return b;
}

Bytes repeat(const Bytes& block, int times)
{
    Bytes out;
    for (int i = 0; i < times; ++i) {
        out.insert(out.end(), block.begin(), block.end());
    }
    return out;
}

Bytes decodePVRTC(const Bytes& in, int w, int h, bool twoBit)
{
    Bytes out(static_cast<size_t>(w) * h * 4, 0xEE);
    EXPECT_EQ(in.size(), PVRTDecompress(in.data(), in.size(), w, h, out.data(), out.size(), twoBit));
    return out;
}

} // namespace

TEST(PVRTCDecode, ColoursAndModulation4bpp)
{
    // Opaque black (A) and white (B); modulation values 0..3 give weights
    // 0, 3, 5, 8 of B.
    uint32_t modulation = 0;
    for (int i = 0; i < 16; ++i) {
        modulation |= static_cast<uint32_t>(i % 4) << (2 * i);
    }
    Bytes in = repeat(pvrtcBlock(modulation, opaqueA(0, 0, 0), opaqueB(31, 31, 31), false), 4);
    Bytes out = decodePVRTC(in, 8, 8, false);
    EXPECT_EQ((RGBA{0, 0, 0, 255}), pixelAt(out, 8, 0, 0));
    EXPECT_EQ((RGBA{95, 95, 95, 255}), pixelAt(out, 8, 1, 0));
    EXPECT_EQ((RGBA{159, 159, 159, 255}), pixelAt(out, 8, 2, 0));
    EXPECT_EQ((RGBA{255, 255, 255, 255}), pixelAt(out, 8, 3, 0));

    // Punch-through mode: weights 0, 4, 4, 8; value 2 is transparent.
    out = decodePVRTC(repeat(pvrtcBlock(modulation, opaqueA(0, 0, 0), opaqueB(31, 31, 31), true), 4), 8, 8, false);
    EXPECT_EQ((RGBA{127, 127, 127, 255}), pixelAt(out, 8, 1, 0));
    EXPECT_EQ(0, pixelAt(out, 8, 2, 0)[3]);
    EXPECT_EQ((RGBA{255, 255, 255, 255}), pixelAt(out, 8, 3, 0));

    // Translucent colours: A3 R4 G4 B4, alpha 7 -> 14 (4 bits) -> 238.
    const uint32_t translucent = (7u << 12) | (15u << 8) | (0u << 4) | 0u;
    out = decodePVRTC(repeat(pvrtcBlock(0, translucent, 0, false), 4), 4, 4, false);
    EXPECT_EQ((RGBA{255, 0, 0, 238}), pixelAt(out, 4, 2, 2));
}

TEST(PVRTCDecode, TwiddledOrderBilinearBlendAndWrap)
{
    // 16x8 at 4bpp: 4x2 blocks. Each block one colour; the centre pixel
    // (2, 2) of a block shows exactly its own colour, so a wrong block order
    // shows. Block number = y bit 0 | x bit 0 << 1 | (x >> 1) << 2.
    const uint32_t colours[4][2] = {
        {opaqueA(31, 0, 0), opaqueB(31, 0, 0)}, {opaqueA(0, 31, 0), opaqueB(0, 31, 0)},
        {opaqueA(0, 0, 31), opaqueB(0, 0, 31)}, {opaqueA(31, 31, 0), opaqueB(31, 31, 0)},
    };
    const RGBA expected[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}};
    Bytes in(8 * 8);
    auto colourOf = [](int bx, int by) { return (bx + by * 4) % 4; };
    for (int by = 0; by < 2; ++by) {
        for (int bx = 0; bx < 4; ++bx) {
            int index = (by & 1) | ((bx & 1) << 1) | ((bx >> 1) << 2);
            const int c = colourOf(bx, by);
            // Modulation 0 everywhere: every pixel shows colour A.
            Bytes block = pvrtcBlock(0, colours[c][0], colours[c][1], false);
            std::copy(block.begin(), block.end(), in.begin() + index * 8);
        }
    }
    Bytes out = decodePVRTC(in, 16, 8, false);
    for (int by = 0; by < 2; ++by) {
        for (int bx = 0; bx < 4; ++bx) {
            EXPECT_EQ(expected[colourOf(bx, by)], pixelAt(out, 16, bx * 4 + 2, by * 4 + 2)) << bx << "," << by;
        }
    }
    // Pixel (0, 2) sits halfway between block column 3 (wrapped) and column
    // 0 of row 0: yellow and red half and half.
    RGBA edge = pixelAt(out, 16, 0, 2);
    EXPECT_EQ(255, edge[0]);
    EXPECT_EQ(127, edge[1]);
    EXPECT_EQ(0, edge[2]);
}

TEST(PVRTCDecode, TwoBitModulation)
{
    // Mode clear: one bit per pixel, row-major; set bits select B (white).
    uint32_t bits = 0;
    for (int i = 0; i < 32; i += 3) {
        bits |= 1u << i;
    }
    Bytes out = decodePVRTC(repeat(pvrtcBlock(bits, opaqueA(0, 0, 0), opaqueB(31, 31, 31), false), 4), 16, 8, true);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 8; ++x) {
            int expected = ((y * 8 + x) % 3 == 0) ? 255 : 0;
            EXPECT_EQ(expected, pixelAt(out, 16, x, y)[0]) << x << "," << y;
        }
    }

    // Mode set: 2-bit values only for pixels with x + y even; value 3
    // (weight 8) at every stored pixel, so the pixels between average to 8.
    out = decodePVRTC(repeat(pvrtcBlock(0xFFFFFFFFu, opaqueA(0, 0, 0), opaqueB(31, 31, 31), true), 4), 16, 8, true);
    EXPECT_EQ(255, pixelAt(out, 16, 0, 0)[0]);
    EXPECT_EQ(255, pixelAt(out, 16, 1, 0)[0]);
    // Stored values 1 (weight 3): the neighbours' average is (3*4 + 2) / 4 = 3.
    out = decodePVRTC(repeat(pvrtcBlock(0x55555555u, opaqueA(0, 0, 0), opaqueB(31, 31, 31), true), 4), 16, 8, true);
    EXPECT_EQ(95, pixelAt(out, 16, 0, 0)[0]);
    EXPECT_EQ(95, pixelAt(out, 16, 1, 0)[0]);
}

TEST(PVRTCDecode, SizesAndRefusals)
{
    // At least 2x2 blocks, whatever the image size.
    EXPECT_EQ(32u, PVRTEncodedSize(4, 4, false));
    EXPECT_EQ(32u, PVRTEncodedSize(1, 1, true));
    EXPECT_EQ(128u, PVRTEncodedSize(16, 16, false));
    EXPECT_EQ(64u, PVRTEncodedSize(32, 8, true));
    EXPECT_EQ(0u, PVRTEncodedSize(0, 8, false));

    Bytes in(32, 0x5A);
    Bytes out(4 * 4 * 4 + 8, 0xEE);
    const Bytes before = out;
    EXPECT_EQ(0u, PVRTDecompress(in.data(), 31, 4, 4, out.data(), 64, false));
    EXPECT_EQ(0u, PVRTDecompress(in.data(), 32, 4, 4, out.data(), 63, false));
    EXPECT_EQ(0u, PVRTDecompress(in.data(), 32, -4, 4, out.data(), 64, false));
    EXPECT_EQ(before, out);
    // A 1x1 image reads its 2x2 blocks and writes 4 bytes.
    EXPECT_EQ(32u, PVRTDecompress(in.data(), 32, 1, 1, out.data(), 4, false));
    for (size_t i = 4; i < out.size(); ++i) {
        EXPECT_EQ(0xEE, out[i]);
    }
}
