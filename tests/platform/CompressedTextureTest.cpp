// The GPU texture containers of Image: PVR v2 and v3, ETC1 "PKM", DDS and
// KTX. Fixtures come from tests/fixtures/ctex/make_fixtures.py: PKM and DDS
// files made by etc1tool and ImageMagick with those tools' own decodes, and
// PVR and KTX files whose headers the script writes from the container
// definitions. Both paths are checked: GPU support (the payload kept as is,
// levels pointing into it) and software decoding. Hostile headers and a
// deterministic fuzz loop of truncated and bit-flipped copies must give
// false without reading or writing out of bounds.

#include "base/Configuration.h"
#include "platform/Image.h"
#include "renderer/Texture2D.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace cc;
using corvid::test::fixture;
using corvid::test::LogCapture;
using corvid::test::readFile;
using PF = Texture2D::PixelFormat;

namespace {

using Bytes = std::vector<uint8_t>;

// Opens the container decoders, which Image calls after detection.
class TestImage : public Image {
public:
    using Image::initWithATITCData;
    using Image::initWithETCData;
    using Image::initWithPVRData;
    using Image::initWithPVRv2Data;
    using Image::initWithPVRv3Data;
    using Image::initWithS3TCData;
    // Exposes the flag that tells the two decoding results apart: false when the payload is kept
    // and the levels point into it, true when the levels were decoded into buffers of their own.
    // expectConsistent relies on it to choose its range check.
    bool unpacked() const { return _unpack; }
};

// An image owned by the test.
struct Holder {
    // The new image starts with one reference, which the destructor gives back, so an ASSERT that
    // leaves a test early still frees it. Keep a Holder as a local and do not copy it: a copy
    // would release the same image a second time.
    TestImage* image = new TestImage();
    ~Holder() { image->release(); }
    TestImage* operator->() const { return image; }
};

// An empty or absent fixture is reported here by name, but as an EXPECT, so the caller goes on
// with the empty buffer and usually fails again at its own ASSERT.
Bytes load(const std::string& name)
{
    std::string s = readFile(fixture("ctex/" + name));
    EXPECT_FALSE(s.empty()) << name;
    return Bytes(s.begin(), s.end());
}

// Overwrites four bytes in place, lowest byte first, so b must already reach offset + 4. Writing
// 173 at offset 20 stores AD 00 00 00 in bytes 20 to 23.
void putLE32(Bytes& b, size_t offset, uint32_t v)
{
    for (int i = 0; i < 4; ++i) {
        b[offset + i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

// The bytes the fixture script writes for a level of an uncompressed file.
Bytes levelBytes(int level, size_t count)
{
    Bytes b(count);
    for (size_t i = 0; i < count; ++i) {
        // The top two bits hold the level and the low six the position modulo 64, so byte 5 of
        // level 1 is 0x45. A level read from the wrong offset therefore shows up, as long as the
        // level is 0 to 3.
        b[i] = static_cast<uint8_t>((level << 6) | (i & 0x3F));
    }
    return b;
}

// Copies the level out, so the result can be compared after the image is gone. The index must be
// below getNumberOfMipmaps(), which is why tests that loop over levels assert the count first.
Bytes levelOf(const Image& image, int i)
{
    const MipmapInfo& m = image.getMipmaps()[i];
    return Bytes(m.address, m.address + m.len);
}

// Names the decoder to call directly. Going past the format detection means that a copy with a
// damaged signature still reaches the decoder under test.
enum class Container { PVR, ETC, S3TC, ATITC };

bool decodeAs(TestImage* image, Container kind, const Bytes& b)
{
    // An empty vector's data() may or may not be null, so null is passed explicitly. The
    // truncation loop begins with a copy of length 0 and comes through here.
    const auto* p = b.empty() ? nullptr : b.data();
    const auto n = static_cast<ssize_t>(b.size());
    switch (kind) {
    case Container::PVR:
        return image->initWithPVRData(p, n);
    case Container::ETC:
        return image->initWithETCData(p, n);
    case Container::S3TC:
        return image->initWithS3TCData(p, n);
    case Container::ATITC:
        return image->initWithATITCData(p, n);
    }
    // Reached only with a value outside the enumerators; the return also keeps compilers from
    // reporting a path without a result.
    return false;
}

// A successful decode must describe memory it owns: every level inside the
// pixel data (or, unpacked, a buffer of its own, level 0 being the data),
// at most 16 levels. Reading every byte lets the sanitizer check the ranges.
void expectConsistent(const TestImage& image)
{
    // A failing ASSERT leaves only this function, not the test that called it. Callers that must
    // stop have to ask HasFatalFailure() afterwards, as the fuzz loop does.
    ASSERT_GT(image.getWidth(), 0);
    ASSERT_GT(image.getHeight(), 0);
    ASSERT_NE(nullptr, image.getData());
    ASSERT_GT(image.getDataLen(), 0);
    ASSERT_GE(image.getNumberOfMipmaps(), 0);
    ASSERT_LE(image.getNumberOfMipmaps(), Image::MIPMAP_MAX);
    // The sum has no meaning of its own; it gives the byte reads below a use.
    unsigned sum = 0;
    for (ssize_t i = 0; i < image.getDataLen(); ++i) {
        sum += image.getData()[i];
    }
    for (int i = 0; i < image.getNumberOfMipmaps(); ++i) {
        const MipmapInfo& m = image.getMipmaps()[i];
        ASSERT_NE(nullptr, m.address);
        ASSERT_GT(m.len, 0);
        if (!image.unpacked()) {
            ASSERT_GE(m.address, image.getData());
            // The end of a level may equal the end of the data, since both are one past the last
            // byte.
            ASSERT_LE(m.address + m.len, image.getData() + image.getDataLen());
        }
        for (int j = 0; j < m.len; ++j) {
            sum += m.address[j];
        }
    }
    (void)sum;
}

} // namespace

// The tests choose the decoding path by feeding a made-up extension list to the Configuration
// singleton before they decode. That singleton and the premultiplied setting of Image are
// process-wide, so both are put back after each test and no test depends on the one that ran
// before.
class CompressedTextureTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        Configuration::destroyInstance();
        Image::setPVRImagesHavePremultipliedAlpha(false);
    }

    // Makes the configuration report the extensions (null: none at all).
    static void gpuWith(const char* extensions)
    {
        // Stands in for a GL context: the reader answers one string query with the given list,
        // every other string query with null, and leaves integer queries unwritten. The lambda
        // captures the pointer and not the text, so the string must outlive the reader; the
        // callers pass literals.
        Configuration::GLReader reader;
        reader.getString = [extensions](unsigned name) -> const unsigned char* {
            return name == 0x1F03 ? reinterpret_cast<const unsigned char*>(extensions) : nullptr;
        };
        reader.getIntegerv = [](unsigned, int*) {};
        // The list goes into the current instance. Tests that change from one set-up to another
        // destroy the instance first, so that the second list is gathered by a new one.
        Configuration::getInstance()->gatherGPUInfo(reader);
    }
    static void softwareOnly() { gpuWith(""); }
    static void gpuWithEverything()
    {
        // The two literals join into one string, and the space that ends the first keeps the ATC
        // and PVRTC names apart. No ETC1 extension is listed; the tests expect ETC1 to be decoded
        // to RGB888 in either set-up.
        gpuWith("GL_EXT_texture_compression_s3tc GL_AMD_compressed_ATC_texture "
                "GL_IMG_texture_compression_pvrtc GL_IMG_texture_format_BGRA888");
    }
};

// ---------------------------------------------------------------------------
// PVR version 2

TEST_F(CompressedTextureTest, PVRv2LevelChainPointsIntoThePayload)
{
    // RGBA8888 needs no extension, so the payload is kept as it is even in this set-up, and
    // unpacked() stays false below.
    softwareOnly();
    const Bytes file = load("pvr2_rgba8888_chain.pvr");
    for (bool premultiplied : {true, false}) {
        // For a version 2 file the flag comes from this static setting and not from the file, so
        // it is set before the decode and both values are tried.
        Image::setPVRImagesHavePremultipliedAlpha(premultiplied);
        Holder img;
        ASSERT_TRUE(img->initWithPVRData(file.data(), static_cast<ssize_t>(file.size())));
        EXPECT_EQ(premultiplied, img->hasPremultipliedAlpha());
        EXPECT_EQ(PF::RGBA8888, img->getRenderFormat());
        EXPECT_EQ(8, img->getWidth());
        EXPECT_EQ(4, img->getHeight());
        EXPECT_FALSE(img->unpacked());
        ASSERT_EQ(4, img->getNumberOfMipmaps());
        // The levels are 8x4, 4x2, 2x1 and 1x1 at 4 bytes per pixel: 128 + 32 + 8 + 4 = 172.
        ASSERT_EQ(172, img->getDataLen());
        const size_t sizes[4] = {128, 32, 8, 4};
        size_t offset = 0;
        for (int i = 0; i < 4; ++i) {
            // Comparing addresses, not just contents, proves that the levels are views into the
            // image's data, packed without gaps.
            EXPECT_EQ(img->getData() + offset, img->getMipmaps()[i].address) << i;
            EXPECT_EQ(levelBytes(i, sizes[i]), levelOf(*img.image, i)) << i;
            offset += sizes[i];
        }
    }

    // 2x2 then 1x1: the second level is its 4 bytes.
    const Bytes small = load("pvr2_rgba8888_2x2_1x1.pvr");
    Holder img;
    ASSERT_TRUE(img->initWithPVRData(small.data(), static_cast<ssize_t>(small.size())));
    ASSERT_EQ(2, img->getNumberOfMipmaps());
    EXPECT_EQ(levelBytes(0, 16), levelOf(*img.image, 0));
    EXPECT_EQ(levelBytes(1, 4), levelOf(*img.image, 1));
}

TEST_F(CompressedTextureTest, PVRv2PVRTCKeptForTheGPUOrDecoded)
{
    const Bytes file = load("pvr2_pvrtc4a_16x16.pvr");
    {
        gpuWithEverything();
        Holder img;
        ASSERT_TRUE(img->initWithPVRData(file.data(), static_cast<ssize_t>(file.size())));
        EXPECT_EQ(PF::PVRTC4A, img->getRenderFormat());
        EXPECT_FALSE(img->unpacked());
        ASSERT_EQ(2, img->getNumberOfMipmaps());
        // At 4 bits per pixel a block covers 4x4 pixels in 8 bytes: 16x16 is 4x4 blocks, or 128
        // bytes, and the 8x8 level is 2x2 blocks, or 32 bytes.
        EXPECT_EQ(128, img->getMipmaps()[0].len);
        EXPECT_EQ(32, img->getMipmaps()[1].len);
        // The payload starts after the 52-byte header, so the second level runs from byte 180 to
        // the end of the file.
        EXPECT_EQ(Bytes(file.begin() + 52 + 128, file.end()), levelOf(*img.image, 1));
    }
    // Drops the extensions gathered above; the same file must now take the decoding path.
    Configuration::destroyInstance();
    softwareOnly();
    Holder img;
    ASSERT_TRUE(img->initWithPVRData(file.data(), static_cast<ssize_t>(file.size())));
    EXPECT_EQ(PF::RGBA8888, img->getRenderFormat());
    EXPECT_TRUE(img->unpacked());
    ASSERT_EQ(2, img->getNumberOfMipmaps());
    EXPECT_EQ(img->getData(), img->getMipmaps()[0].address);
    // After unpacking, the data covers level 0 alone, 1024 bytes. The 256 bytes of level 1 sit in
    // a separate buffer, unlike the DDS decode, where one block of data holds the whole chain.
    EXPECT_EQ(16 * 16 * 4, img->getDataLen());
    // Each level is one solid colour, red then green, so swapped levels or a level decoded from
    // the wrong offset cannot pass. The index i % 4 picks the channel.
    const uint8_t expected[2][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}};
    for (int level = 0; level < 2; ++level) {
        Bytes px = levelOf(*img.image, level);
        ASSERT_EQ(size_t(level == 0 ? 16 * 16 * 4 : 8 * 8 * 4), px.size());
        for (size_t i = 0; i < px.size(); ++i) {
            ASSERT_EQ(expected[level][i % 4], px[i]) << "level " << level << " byte " << i;
        }
    }
}

// ---------------------------------------------------------------------------
// PVR version 3

TEST_F(CompressedTextureTest, PVRv3PremultipliedFlagFollowsTheFile)
{
    softwareOnly();
    const Bytes premul = load("pvr3_rgba8888_premul.pvr");
    const Bytes straight = load("pvr3_rgb565_meta.pvr");
    Image::setPVRImagesHavePremultipliedAlpha(true); // a version 2 setting: no effect here
    {
        Holder img;
        ASSERT_TRUE(img->initWithPVRData(premul.data(), static_cast<ssize_t>(premul.size())));
        EXPECT_TRUE(img->hasPremultipliedAlpha());
        EXPECT_EQ(PF::RGBA8888, img->getRenderFormat());
        ASSERT_EQ(1, img->getNumberOfMipmaps());
        EXPECT_EQ(levelBytes(0, 64), levelOf(*img.image, 0));
    }
    Holder img; // a new image starts premultiplied; flags without 0x02 clear it
    // Pins the starting value, without which the false expected after the decode would not show
    // that the file's flags cleared it.
    ASSERT_TRUE(img->hasPremultipliedAlpha());
    ASSERT_TRUE(img->initWithPVRData(straight.data(), static_cast<ssize_t>(straight.size())));
    EXPECT_FALSE(img->hasPremultipliedAlpha());
    EXPECT_EQ(PF::RGB565, img->getRenderFormat());
    EXPECT_EQ(4, img->getWidth());
    EXPECT_EQ(2, img->getHeight());
    // The 12 bytes of metadata are skipped; levels 4x2, 2x1, 1x1 at 2 bytes
    // per pixel.
    ASSERT_EQ(3, img->getNumberOfMipmaps());
    EXPECT_EQ(levelBytes(0, 16), levelOf(*img.image, 0));
    EXPECT_EQ(levelBytes(1, 4), levelOf(*img.image, 1));
    EXPECT_EQ(levelBytes(2, 2), levelOf(*img.image, 2));
}

TEST_F(CompressedTextureTest, PVRv3ETC1LevelsMatchEtc1tool)
{
    softwareOnly();
    const Bytes file = load("pvr3_etc1_3levels.pvr");
    // The reference holds the three decoded levels back to back, largest first, three bytes per
    // pixel.
    const Bytes expected = load("pvr3_etc1_3levels.rgb");
    Holder img;
    ASSERT_TRUE(img->initWithPVRData(file.data(), static_cast<ssize_t>(file.size())));
    EXPECT_EQ(PF::RGB888, img->getRenderFormat());
    EXPECT_TRUE(img->unpacked());
    ASSERT_EQ(3, img->getNumberOfMipmaps());
    size_t offset = 0;
    // The sides are 16, 8 and 4, giving lengths of 768, 192 and 48 bytes, and offset walks through
    // the reference by the same amounts.
    for (int i = 0, size = 16; i < 3; ++i, size /= 2) {
        const size_t length = size_t(size) * size * 3;
        ASSERT_EQ(length, size_t(img->getMipmaps()[i].len));
        EXPECT_EQ(Bytes(expected.begin() + offset, expected.begin() + offset + length), levelOf(*img.image, i))
            << "level " << i;
        offset += length;
    }
    // No reference bytes may be left over, otherwise a level would have gone unchecked.
    EXPECT_EQ(expected.size(), offset);
}

TEST_F(CompressedTextureTest, PVRv3PVRTC2)
{
    const Bytes file = load("pvr3_pvrtc2_16x8.pvr");
    softwareOnly();
    {
        Holder img;
        ASSERT_TRUE(img->initWithPVRData(file.data(), static_cast<ssize_t>(file.size())));
        EXPECT_EQ(PF::RGBA8888, img->getRenderFormat());
        ASSERT_EQ(1, img->getNumberOfMipmaps());
        Bytes px = levelOf(*img.image, 0);
        ASSERT_EQ(size_t(16 * 8 * 4), px.size());
        for (size_t i = 0; i < px.size(); i += 4) {
            ASSERT_EQ((Bytes{0, 0, 255, 255}), Bytes(px.begin() + i, px.begin() + i + 4)) << i;
        }
    }
    // The payload is expected to stay compressed from here on, so the extensions are gathered
    // afresh before the second decode.
    Configuration::destroyInstance();
    gpuWithEverything();
    Holder img;
    ASSERT_TRUE(img->initWithPVRData(file.data(), static_cast<ssize_t>(file.size())));
    EXPECT_EQ(PF::PVRTC2, img->getRenderFormat());
    ASSERT_EQ(1, img->getNumberOfMipmaps());
    EXPECT_EQ(32, img->getMipmaps()[0].len); // 2x2 blocks of 8x4 pixels
}

namespace {

// Builds the smallest version 2 file the decoder accepts: a 52-byte header with its own length
// first, height before width, the pixel type, the payload length, and the signature at byte 44.
// The other fields stay 0. There is no level count to pass: the decoder makes as many levels as
// the payload length covers.
Bytes pvr2File(uint32_t pixelType, uint32_t w, uint32_t h, size_t payload)
{
    Bytes b(52, 0);
    putLE32(b, 0, 52);
    putLE32(b, 4, h);
    putLE32(b, 8, w);
    putLE32(b, 16, pixelType);
    putLE32(b, 20, static_cast<uint32_t>(payload));
    std::memcpy(b.data() + 44, "PVR!", 4);
    // The fill value applies only to the bytes that resize adds, so the header keeps its zeros.
    b.resize(52 + payload, 0x5A);
    return b;
}

// Packs a channel layout into the 64-bit version 3 format: letters in the low half, bit widths in
// the high half, first channel in the lowest byte. "rgb" with 5, 6, 5 gives 0x0005060500626772.
// Four letters at most, since a fifth would run into the widths.
uint64_t channels(const char* letters, std::initializer_list<unsigned> bits)
{
    uint64_t v = 0;
    for (int i = 0; letters[i]; ++i) {
        v |= static_cast<uint64_t>(static_cast<unsigned char>(letters[i])) << (8 * i);
    }
    int i = 0;
    for (unsigned b : bits) {
        v |= static_cast<uint64_t>(b) << (32 + 8 * i++);
    }
    return v;
}

// Builds a version 3 file with height before width and the format split into its low and high
// words. The metadata length at byte 48 stays 0, so the payload follows the 52-byte header
// directly. With the default flags the file is not premultiplied.
Bytes pvr3File(uint64_t format, uint32_t w, uint32_t h, uint32_t mipmaps, size_t payload, uint32_t flags = 0)
{
    Bytes b(52, 0);
    std::memcpy(b.data(), "PVR\x03", 4);
    putLE32(b, 4, flags);
    putLE32(b, 8, static_cast<uint32_t>(format));
    putLE32(b, 12, static_cast<uint32_t>(format >> 32));
    putLE32(b, 24, h);
    putLE32(b, 28, w);
    putLE32(b, 32, 1);
    putLE32(b, 44, mipmaps);
    b.resize(52 + payload, 0x5A);
    return b;
}

} // namespace

TEST_F(CompressedTextureTest, PVRPixelFormatTables)
{
    struct V2Case {
        uint32_t type;
        PF format;
        size_t bytes8x8;
    };
    // The last column is the exact payload of one 8x8 level: 64 pixels times 1, 2, 3 or 4 bytes.
    // Both PVRTC rates need 32 bytes, because 2 bits per pixel would fill only 1x2 blocks of 8x4
    // pixels and the format has a minimum of 2x2 blocks.
    const V2Case v2[] = {
        {0x10, PF::RGBA4444, 128}, {0x11, PF::RGB5A1, 128}, {0x12, PF::RGBA8888, 256},
        {0x13, PF::RGB565, 128},   {0x15, PF::RGB888, 192}, {0x16, PF::I8, 64},
        {0x17, PF::AI88, 128},     {0x18, PF::PVRTC2A, 32}, {0x19, PF::PVRTC4A, 32},
        {0x1A, PF::BGRA8888, 256}, {0x1B, PF::A8, 64},
    };
    // Needed so that the PVRTC and BGRA8888 rows keep their own formats instead of being decoded
    // or refused.
    gpuWithEverything();
    for (const V2Case& c : v2) {
        Holder img;
        Bytes file = pvr2File(c.type, 8, 8, c.bytes8x8);
        ASSERT_TRUE(img->initWithPVRData(file.data(), static_cast<ssize_t>(file.size()))) << std::hex << c.type;
        EXPECT_EQ(c.format, img->getRenderFormat()) << std::hex << c.type;
        // The payload length matches one level exactly, so a wrong bytes-per-pixel value for a
        // format would change this count or make the decode fail.
        EXPECT_EQ(1, img->getNumberOfMipmaps()) << std::hex << c.type;
    }
    // The values lie before, between and after the known ones. The payload is as large as the
    // biggest 8x8 format needs, so the type itself must be the reason for the refusal.
    for (uint32_t unknown : {0x00u, 0x14u, 0x1Cu, 0xFFu}) {
        Holder img;
        Bytes file = pvr2File(unknown, 8, 8, 256);
        EXPECT_FALSE(img->initWithPVRData(file.data(), static_cast<ssize_t>(file.size()))) << unknown;
    }

    struct V3Case {
        uint64_t format;
        PF gpu;
        // NONE in this column means that the file must be refused when the GPU lacks the format,
        // not that it decodes to something else.
        PF software;
        size_t bytes8x8;
    };
    // The first five formats are plain numbers with an empty high half; the rest are channel
    // layouts from channels(). ETC1 at 8x8 is 2x2 blocks of 8 bytes, hence 32.
    const V3Case v3[] = {
        {0, PF::PVRTC2, PF::RGBA8888, 32},
        {1, PF::PVRTC2A, PF::RGBA8888, 32},
        {2, PF::PVRTC4, PF::RGBA8888, 32},
        {3, PF::PVRTC4A, PF::RGBA8888, 32},
        {6, PF::RGB888, PF::RGB888, 32}, // ETC1 is always decoded
        {channels("bgra", {8, 8, 8, 8}), PF::BGRA8888, PF::NONE, 256},
        {channels("rgba", {8, 8, 8, 8}), PF::RGBA8888, PF::RGBA8888, 256},
        {channels("rgba", {4, 4, 4, 4}), PF::RGBA4444, PF::RGBA4444, 128},
        {channels("rgba", {5, 5, 5, 1}), PF::RGB5A1, PF::RGB5A1, 128},
        {channels("rgb", {5, 6, 5}), PF::RGB565, PF::RGB565, 128},
        {channels("rgb", {8, 8, 8}), PF::RGB888, PF::RGB888, 192},
        {channels("a", {8}), PF::A8, PF::A8, 64},
        {channels("l", {8}), PF::I8, PF::I8, 64},
        {channels("la", {8, 8}), PF::AI88, PF::AI88, 128},
    };
    for (bool gpu : {true, false}) {
        Configuration::destroyInstance();
        gpu ? gpuWithEverything() : softwareOnly();
        for (const V3Case& c : v3) {
            Holder img;
            Bytes file = pvr3File(c.format, 8, 8, 1, c.bytes8x8);
            const PF expected = gpu ? c.gpu : c.software;
            // BGRA8888 needs the GPU's support: refused without it.
            EXPECT_EQ(expected != PF::NONE, img->initWithPVRData(file.data(), static_cast<ssize_t>(file.size())))
                << std::hex << c.format;
            // Also checked after a refusal, when the image must still report NONE.
            EXPECT_EQ(expected, img->getRenderFormat()) << std::hex << c.format << " gpu " << gpu;
        }
    }
    // Two unlisted numbers, then two layouts that are each nearly right: one width off by one, and
    // known widths with the letters in another order. Both halves of the format have to match.
    for (uint64_t unknown : {uint64_t{4}, uint64_t{7}, channels("rgba", {8, 8, 8, 7}), channels("argb", {8, 8, 8, 8})}) {
        Holder img;
        Bytes file = pvr3File(unknown, 8, 8, 1, 256);
        EXPECT_FALSE(img->initWithPVRData(file.data(), static_cast<ssize_t>(file.size()))) << std::hex << unknown;
    }
}

// ---------------------------------------------------------------------------
// ETC1 PKM

TEST_F(CompressedTextureTest, PKMDecodesToExactlyWhatEtc1toolGives)
{
    const Bytes file = load("etc_13x10.pkm");
    const Bytes expected = load("etc_13x10.rgb");
    for (bool gpu : {false, true}) { // ETC1 is decoded either way
        Configuration::destroyInstance();
        gpu ? gpuWithEverything() : softwareOnly();
        Holder img;
        // Goes through the format detection, unlike the direct decoder calls, so the file type can
        // be checked as well.
        ASSERT_TRUE(img->initWithImageData(file.data(), static_cast<ssize_t>(file.size())));
        EXPECT_EQ(Image::Format::ETC, img->getFileType());
        EXPECT_EQ(PF::RGB888, img->getRenderFormat());
        EXPECT_EQ(13, img->getWidth());
        EXPECT_EQ(10, img->getHeight());
        // A PKM file has no level list: the picture is reached through getData() alone and the
        // count stays 0, whereas a PVR or DDS file with a single level reports 1.
        EXPECT_EQ(0, img->getNumberOfMipmaps());
        // The output is 13 * 10 * 3 = 390 bytes: rows are packed tightly and the pixels that pad
        // the picture to whole 4x4 blocks are dropped.
        ASSERT_EQ(static_cast<ssize_t>(expected.size()), img->getDataLen());
        EXPECT_EQ(expected, Bytes(img->getData(), img->getData() + img->getDataLen()));
    }
}

// ---------------------------------------------------------------------------
// DDS

namespace {

// One fixture and what it should give. The format also sets the alpha tolerance in the software
// test, while the block size in bytes serves the test that keeps the payload.
struct DDSCase {
    const char* name;
    int width, height, levels;
    PF gpuFormat;
    size_t blockSize;
};

// Our decode against ImageMagick's: colours within this codec's rounding,
// at most 11 per channel: red and blue are widened from 5 bits without bit
// replication (up to 7 below), and the thirds are formed as (2a + b) x 21
// >> 6 rather than / 3 (up to 4 below). DXT3 alpha exact; DXT5 alpha
// within 1. DXT1's transparent colour reads as opaque black in
// ImageMagick's decode.
void expectNearImageMagick(const char* name, const uint8_t* ours, const uint8_t* theirs, size_t pixels, bool dxt1,
                           int alphaTolerance)
{
    // Colour errors are collected and judged once at the end, so a failure reports the largest
    // difference in the level and not just the first one.
    int worst = 0;
    for (size_t i = 0; i < pixels; ++i) {
        const uint8_t* a = ours + 4 * i;
        const uint8_t* b = theirs + 4 * i;
        // The two decoders agree on black here but not on alpha, so only three channels of the
        // reference are compared and the alpha check below is skipped; it would see 0 against 255.
        if (dxt1 && a[3] == 0) {
            ASSERT_EQ((Bytes{0, 0, 0, 0}), Bytes(a, a + 4)) << name << " pixel " << i;
            ASSERT_EQ((Bytes{0, 0, 0}), Bytes(b, b + 3)) << name << " pixel " << i;
            continue;
        }
        for (int c = 0; c < 3; ++c) {
            worst = std::max(worst, std::abs(a[c] - b[c]));
        }
        ASSERT_LE(std::abs(a[3] - b[3]), alphaTolerance) << name << " pixel " << i;
    }
    // For example, a full 5-bit channel reads 248 here and 255 with bit replication. Two thirds of
    // it are 496 * 21 >> 6 = 162 here against 170, a difference of 8.
    EXPECT_LE(worst, 11) << name;
}

} // namespace

TEST_F(CompressedTextureTest, DDSSoftwareDecodeMatchesImageMagick)
{
    softwareOnly();
    // 32x16 halves through 16x8, 8x4, 4x2 and 2x1 to 1x1, six levels in all, the last ones smaller
    // than a block. 22x14 is no multiple of 4, so its right and bottom blocks are partial.
    const DDSCase cases[] = {
        {"dxt1_32x16_mips", 32, 16, 6, PF::S3TC_DXT1, 8},
        {"dxt3_32x16_mips", 32, 16, 6, PF::S3TC_DXT3, 16},
        {"dxt5_32x16_mips", 32, 16, 6, PF::S3TC_DXT5, 16},
        {"dxt1_22x14", 22, 14, 1, PF::S3TC_DXT1, 8},
    };
    for (const DDSCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file = load(std::string(c.name) + ".dds");
        const Bytes expected = load(std::string(c.name) + ".rgba");
        Holder img;
        ASSERT_TRUE(img->initWithImageData(file.data(), static_cast<ssize_t>(file.size())));
        EXPECT_EQ(Image::Format::S3TC, img->getFileType());
        EXPECT_EQ(PF::RGBA8888, img->getRenderFormat());
        EXPECT_EQ(c.width, img->getWidth());
        EXPECT_EQ(c.height, img->getHeight());
        ASSERT_EQ(c.levels, img->getNumberOfMipmaps());
        // The decoded data spans the whole chain. For 32x16 that is 512 + 128 + 32 + 8 + 2 + 1 =
        // 683 pixels, or 2732 bytes.
        ASSERT_EQ(static_cast<ssize_t>(expected.size()), img->getDataLen());
        size_t offset = 0;
        int w = c.width, h = c.height;
        for (int i = 0; i < c.levels; ++i) {
            const MipmapInfo& m = img->getMipmaps()[i];
            ASSERT_EQ(img->getData() + offset, m.address) << "level " << i;
            ASSERT_EQ(w * h * 4, m.len) << "level " << i;
            const bool dxt1 = c.gpuFormat == PF::S3TC_DXT1;
            // DXT5 interpolates alpha, where the two decoders may round differently by 1. DXT3
            // stores alpha directly and DXT1 has only on and off, so these must match exactly.
            const int alphaTolerance = c.gpuFormat == PF::S3TC_DXT5 ? 1 : 0;
            expectNearImageMagick(c.name, m.address, expected.data() + offset, size_t(w) * h, dxt1, alphaTolerance);
            offset += m.len;
            // Halving stops at 1, otherwise the level after 2x1 would have a height of 0.
            w = std::max(w / 2, 1);
            h = std::max(h / 2, 1);
        }
    }
}

TEST_F(CompressedTextureTest, DDSKeptAsIsWhenTheGPUSamplesS3TC)
{
    // Only this one extension is reported, which shows that S3TC support does not hinge on the
    // others.
    gpuWith("GL_EXT_texture_compression_s3tc");
    const DDSCase cases[] = {
        {"dxt1_32x16_mips", 32, 16, 6, PF::S3TC_DXT1, 8},
        {"dxt3_32x16_mips", 32, 16, 6, PF::S3TC_DXT3, 16},
        {"dxt5_32x16_mips", 32, 16, 6, PF::S3TC_DXT5, 16},
    };
    for (const DDSCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file = load(std::string(c.name) + ".dds");
        Holder img;
        ASSERT_TRUE(img->initWithS3TCData(file.data(), static_cast<ssize_t>(file.size())));
        EXPECT_EQ(c.gpuFormat, img->getRenderFormat());
        EXPECT_FALSE(img->unpacked());
        // The payload begins after 128 bytes of signature and header, and it must be kept byte for
        // byte.
        EXPECT_EQ(Bytes(file.begin() + 128, file.end()), Bytes(img->getData(), img->getData() + img->getDataLen()));
        ASSERT_EQ(c.levels, img->getNumberOfMipmaps());
        size_t offset = 0;
        int w = c.width, h = c.height;
        for (int i = 0; i < c.levels; ++i) {
            // Sides are rounded up to whole blocks. DXT1 at 32x16 takes 8 * 8 * 4 = 256 bytes, and
            // a 2x1 or 1x1 level still takes one full block of 8.
            const size_t size = c.blockSize * ((w + 3) / 4) * ((h + 3) / 4);
            EXPECT_EQ(img->getData() + offset, img->getMipmaps()[i].address) << i;
            EXPECT_EQ(static_cast<int>(size), img->getMipmaps()[i].len) << i;
            offset += size;
            w = std::max(w / 2, 1);
            h = std::max(h / 2, 1);
        }
        EXPECT_EQ(file.size() - 128, offset);
    }
}

TEST_F(CompressedTextureTest, DDSLevelCountFollowsTheChain)
{
    softwareOnly();
    Bytes file = load("dxt5_32x16_mips.dds");
    // Below 2: one level. Above the chain (32x16 ends at 1x1 after 6): the
    // levels that exist, not the number the header claims.
    const std::pair<uint32_t, int> cases[] = {{0, 1}, {1, 1}, {3, 3}, {7, 6}, {16, 6}};
    for (auto [count, levels] : cases) {
        // Each round overwrites the same header field, so the file need not be loaded again. A
        // count of 16 is the highest that passes; the refusal test below covers 17.
        putLE32(file, 28, count);
        Holder img;
        ASSERT_TRUE(img->initWithS3TCData(file.data(), static_cast<ssize_t>(file.size()))) << count;
        EXPECT_EQ(levels, img->getNumberOfMipmaps()) << count;
        for (int i = 0; i < img->getNumberOfMipmaps(); ++i) {
            EXPECT_NE(nullptr, img->getMipmaps()[i].address) << count << " level " << i;
        }
    }
}

// ---------------------------------------------------------------------------
// KTX

TEST_F(CompressedTextureTest, KTXLevelsSkipTheirSizeFields)
{
    const Bytes file = load("ktx_atc_rgb_8x8.ktx");
    {
        softwareOnly();
        Holder img;
        ASSERT_TRUE(img->initWithImageData(file.data(), static_cast<ssize_t>(file.size())));
        EXPECT_EQ(Image::Format::ATITC, img->getFileType());
        EXPECT_EQ(PF::RGBA8888, img->getRenderFormat());
        ASSERT_EQ(4, img->getNumberOfMipmaps());
        // One colour per level: red, green, blue, white (5/6-bit widened).
        const Bytes colours[4] = {{248, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 248, 255}, {248, 255, 248, 255}};
        // The sides are 8, 4, 2 and 1. A decoder that took a size field for pixel data would be 4
        // bytes off from then on and show other colours.
        for (int i = 0, size = 8; i < 4; ++i, size /= 2) {
            Bytes px = levelOf(*img.image, i);
            ASSERT_EQ(size_t(size * size * 4), px.size());
            for (size_t p = 0; p < px.size(); p += 4) {
                ASSERT_EQ(colours[i], Bytes(px.begin() + p, px.begin() + p + 4)) << "level " << i;
            }
        }
    }
    Configuration::destroyInstance();
    gpuWith("GL_AMD_compressed_ATC_texture");
    Holder img;
    ASSERT_TRUE(img->initWithATITCData(file.data(), static_cast<ssize_t>(file.size())));
    EXPECT_EQ(PF::ATC_RGB, img->getRenderFormat());
    ASSERT_EQ(4, img->getNumberOfMipmaps());
    // 8-byte blocks: 32, 8, 8, 8 bytes, each after a 4-byte size field.
    const size_t start = 64 + 16 + 4;
    // Each step is the previous level's length plus the 4-byte size field in front of the next: 32
    // + 4 = 36, 36 + 8 + 4 = 48, 48 + 8 + 4 = 60. The size fields stay inside the kept data, so
    // the levels are not contiguous as they are in PVR and DDS.
    const size_t offsets[4] = {0, 36, 48, 60};
    const int lengths[4] = {32, 8, 8, 8};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(img->getData() + offsets[i], img->getMipmaps()[i].address) << i;
        EXPECT_EQ(lengths[i], img->getMipmaps()[i].len) << i;
        EXPECT_EQ(Bytes(file.begin() + start + offsets[i], file.begin() + start + offsets[i] + lengths[i]),
                  levelOf(*img.image, i));
    }
}

TEST_F(CompressedTextureTest, KTXAlphaKinds)
{
    softwareOnly();
    {
        const Bytes file = load("ktx_atc_explicit_4x4.ktx");
        Holder img;
        ASSERT_TRUE(img->initWithATITCData(file.data(), static_cast<ssize_t>(file.size())));
        Bytes px = levelOf(*img.image, 0);
        for (int i = 0; i < 16; ++i) {
            // Pixel i stores the 4-bit alpha i, widened by 17 so that 15 becomes 255. The colour
            // is the same everywhere, so only alpha tells the pixels apart.
            EXPECT_EQ((Bytes{248, 255, 248, uint8_t(i * 17)}), Bytes(px.begin() + 4 * i, px.begin() + 4 * i + 4)) << i;
        }
    }
    const Bytes file = load("ktx_atc_interp_4x4.ktx");
    Holder img;
    ASSERT_TRUE(img->initWithATITCData(file.data(), static_cast<ssize_t>(file.size())));
    Bytes px = levelOf(*img.image, 0);
    // Codes 0 and 1 are the end points and the others blend them in sevenths, rounded down: code 2
    // is (6 * 255 + 0) / 7 = 218.
    const int table[8] = {255, 0, 218, 182, 145, 109, 72, 36}; // a0 = 255 > a1 = 0
    for (int i = 0; i < 16; ++i) {
        // Pixel i carries code i % 8, so every table entry is seen twice in the block.
        EXPECT_EQ(table[i % 8], px[4 * i + 3]) << i;
        EXPECT_EQ(248, px[4 * i + 2]) << i;
    }
}

TEST_F(CompressedTextureTest, KTXWithoutLevelsHoldsOneLevel)
{
    softwareOnly();
    Bytes file = load("ktx_atc_explicit_4x4.ktx");
    // Clears the level count in the header. The file must still load as one level instead of being
    // refused or coming out empty.
    putLE32(file, 56, 0);
    Holder img;
    ASSERT_TRUE(img->initWithATITCData(file.data(), static_cast<ssize_t>(file.size())));
    EXPECT_EQ(1, img->getNumberOfMipmaps());
}

// ---------------------------------------------------------------------------
// Hostile headers and fuzzing

TEST_F(CompressedTextureTest, HostileHeadersAreRefused)
{
    // One damaged header field: the value replaces the bytes at the offset, and the last member
    // names the case in failure messages.
    struct Patch {
        const char* file;
        Container kind;
        size_t offset;
        uint32_t value;
        const char* what;
    };
    // Several values sit just past a limit. The version 2 chain has 172 bytes, so 173 asks for one
    // too many, and 170 leaves the last 4-byte level only two. In the version 3 file 12 bytes of
    // metadata and 22 of pixels follow the header, so a metadata length of 35 passes the end by
    // one. The huge values would wrap around or overflow in careless 32-bit arithmetic.
    const Patch patches[] = {
        {"pvr2_rgba8888_chain.pvr", Container::PVR, 20, 173, "v2 data length past the end"},
        {"pvr2_rgba8888_chain.pvr", Container::PVR, 20, 0xFFFFFFFF, "v2 data length huge"},
        {"pvr2_rgba8888_chain.pvr", Container::PVR, 8, 0, "v2 width 0"},
        {"pvr2_rgba8888_chain.pvr", Container::PVR, 8, 0x80000000, "v2 width huge"},
        {"pvr2_rgba8888_chain.pvr", Container::PVR, 4, 4096, "v2 level 0 larger than the data"},
        {"pvr2_rgba8888_chain.pvr", Container::PVR, 20, 170, "v2 last level cut short"},
        {"pvr3_rgb565_meta.pvr", Container::PVR, 44, 17, "v3 17 levels"},
        {"pvr3_rgb565_meta.pvr", Container::PVR, 44, 0xFFFFFFFF, "v3 level count huge"},
        {"pvr3_rgb565_meta.pvr", Container::PVR, 44, 0, "v3 no levels"},
        {"pvr3_rgb565_meta.pvr", Container::PVR, 44, 4, "v3 one level more than the data"},
        {"pvr3_rgb565_meta.pvr", Container::PVR, 48, 0xFFFFFFF0, "v3 metadata huge"},
        {"pvr3_rgb565_meta.pvr", Container::PVR, 48, 35, "v3 metadata past the end"},
        {"pvr3_rgb565_meta.pvr", Container::PVR, 28, 60000, "v3 width beyond the data"},
        {"pvr3_rgb565_meta.pvr", Container::PVR, 24, 0x7FFFFFFF, "v3 height huge"},
        {"pvr3_etc1_3levels.pvr", Container::PVR, 44, 4, "v3 ETC1 level past the end"},
        {"pvr3_pvrtc2_16x8.pvr", Container::PVR, 28, 32, "v3 PVRTC wider than the data"},
        {"pvr2_pvrtc4a_16x16.pvr", Container::PVR, 8, 64, "v2 PVRTC wider than the data"},
        {"etc_13x10.pkm", Container::ETC, 12, 0x0D00, "PKM width beyond its encoded width"},
        {"dxt5_32x16_mips.dds", Container::S3TC, 28, 17, "DDS 17 levels"},
        {"dxt5_32x16_mips.dds", Container::S3TC, 28, 0xFFFFFFFF, "DDS level count huge"},
        {"dxt5_32x16_mips.dds", Container::S3TC, 16, 0x40000000, "DDS width huge"},
        {"dxt5_32x16_mips.dds", Container::S3TC, 12, 0, "DDS height 0"},
        {"dxt5_32x16_mips.dds", Container::S3TC, 16, 64, "DDS level 0 past the end"},
        {"dxt5_32x16_mips.dds", Container::S3TC, 84, 0x31545844 + 0x100, "DDS unknown FourCC"},
        {"ktx_atc_rgb_8x8.ktx", Container::ATITC, 56, 17, "KTX 17 levels"},
        {"ktx_atc_rgb_8x8.ktx", Container::ATITC, 36, 16, "KTX level 0 past the end"},
        {"ktx_atc_rgb_8x8.ktx", Container::ATITC, 40, 9, "KTX later level past the end"},
        {"ktx_atc_rgb_8x8.ktx", Container::ATITC, 60, 0xFFFFFFFC, "KTX key/value data huge"},
        {"ktx_atc_rgb_8x8.ktx", Container::ATITC, 60, 152 - 64, "KTX key/value data to the end"},
        {"ktx_atc_rgb_8x8.ktx", Container::ATITC, 36, 0x10000000, "KTX width huge"},
        {"ktx_atc_rgb_8x8.ktx", Container::ATITC, 36, 0, "KTX width 0"},
        {"ktx_atc_rgb_8x8.ktx", Container::ATITC, 28, 0x1908, "KTX internal format not ATC"},
    };
    // Both set-ups are needed because keeping and decoding a payload take different paths, and
    // each has to refuse the same headers.
    for (bool gpu : {false, true}) {
        Configuration::destroyInstance();
        gpu ? gpuWithEverything() : softwareOnly();
        for (const Patch& p : patches) {
            Bytes file = load(p.file);
            {
                Holder img;
                // The untouched file must decode first, so that the refusal below can only come
                // from the patched field.
                ASSERT_TRUE(decodeAs(img.image, p.kind, file)) << p.file;
            }
            // PKM fields are 16 bits wide with the high byte first, so putLE32 would damage the
            // neighbouring fields. Here 0x0D00 makes the width 3328 in a picture encoded 16 pixels
            // wide.
            if (p.kind == Container::ETC) {
                file[p.offset] = static_cast<uint8_t>(p.value >> 8);
                file[p.offset + 1] = static_cast<uint8_t>(p.value);
            } else {
                putLE32(file, p.offset, p.value);
            }
            // Created after the control decode, so the message looked for below comes from the
            // refused one.
            LogCapture log;
            Holder img;
            EXPECT_FALSE(decodeAs(img.image, p.kind, file)) << p.what << " gpu " << gpu;
            // A refusal must leave nothing half built behind: no pixel data and no levels.
            EXPECT_EQ(nullptr, img->getData()) << p.what;
            EXPECT_EQ(0, img->getNumberOfMipmaps()) << p.what;
            if (p.kind != Container::ETC) { // an invalid PKM header is "not ETC", silently
                EXPECT_TRUE(log.contains("Image:")) << p.what;
            }
        }
    }

    // PVR v2 data that would make more than 16 levels (1x1 RGBA8888, 17
    // levels' worth of bytes).
    Bytes many = pvr2File(0x12, 1, 1, 17 * 4);
    Holder img;
    EXPECT_FALSE(img->initWithPVRData(many.data(), static_cast<ssize_t>(many.size())));
    // A 1x1 level is followed by further 1x1 levels of 4 bytes, so 68 bytes would make 17 levels
    // and 64 bytes make exactly 16, the most an image can hold. The same image is used again,
    // which also shows that a refusal does not spoil it for a later decode.
    Bytes sixteen = pvr2File(0x12, 1, 1, 16 * 4);
    EXPECT_TRUE(img->initWithPVRData(sixteen.data(), static_cast<ssize_t>(sixteen.size())));
    EXPECT_EQ(16, img->getNumberOfMipmaps());
}

TEST_F(CompressedTextureTest, TruncatedAndBitFlippedCopiesNeverMisbehave)
{
    struct Input {
        const char* file;
        Container kind;
    };
    const Input inputs[] = {
        {"pvr2_rgba8888_chain.pvr", Container::PVR}, {"pvr2_pvrtc4a_16x16.pvr", Container::PVR},
        {"pvr3_rgb565_meta.pvr", Container::PVR},    {"pvr3_etc1_3levels.pvr", Container::PVR},
        {"pvr3_pvrtc2_16x8.pvr", Container::PVR},    {"etc_13x10.pkm", Container::ETC},
        {"dxt1_32x16_mips.dds", Container::S3TC},    {"dxt5_32x16_mips.dds", Container::S3TC},
        {"dxt1_22x14.dds", Container::S3TC},         {"ktx_atc_rgb_8x8.ktx", Container::ATITC},
        {"ktx_atc_interp_4x4.ktx", Container::ATITC},
    };
    // A fixed seed makes each run flip the same bits, so a reported round can be repeated. The
    // sequence runs on across inputs and set-ups, so adding or moving an input changes the later
    // flips.
    uint32_t seed = 12345;
    auto next = [&seed]() {
        // The product wraps modulo 2^32, as unsigned arithmetic does. The low 8 bits are dropped
        // because they repeat with a short period in a generator of this kind.
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    LogCapture quiet; // the refusals log; keep them out of the test output
    for (bool gpu : {false, true}) {
        Configuration::destroyInstance();
        gpu ? gpuWithEverything() : softwareOnly();
        for (const Input& in : inputs) {
            SCOPED_TRACE(in.file);
            const Bytes file = load(in.file);
            // Every shorter copy lacks bytes the header promises.
            for (size_t n = 0; n < file.size(); ++n) {
                // The copy is exactly n bytes long, so a read past the cut leaves the vector's
                // contents, where a memory checker can notice it.
                Bytes cut(file.begin(), file.begin() + n);
                Holder img;
                ASSERT_FALSE(decodeAs(img.image, in.kind, cut)) << "truncated to " << n;
            }
            // Single bit flips in every header byte and random ones across
            // the file, then a few multi-byte corruptions.
            const size_t header = std::min<size_t>(file.size(), 128);
            // A file of 128 bytes or more gets 1024 single-bit rounds and 400 random ones. Smaller
            // files get 8 rounds per byte and the same 400.
            for (size_t round = 0; round < header * 8 + 400; ++round) {
                Bytes copy = file;
                if (round < header * 8) {
                    // Each header bit is flipped once: round 165 changes bit 5 of byte 20.
                    copy[round / 8] ^= static_cast<uint8_t>(1u << (round % 8));
                } else {
                    const int flips = 1 + static_cast<int>(next() % 4);
                    for (int f = 0; f < flips; ++f) {
                        // The right side is evaluated first in C++17, so the mask is drawn before
                        // the position and the sequence is the same with every compiler. A mask of
                        // 0 or a position drawn twice is possible and harmless.
                        copy[next() % copy.size()] ^= static_cast<uint8_t>(next() & 0xFF);
                    }
                }
                Holder img;
                // Either result is fine, since a flip in the pixels or in an unused field leaves a
                // valid file. Only an accepted copy has anything to check.
                if (decodeAs(img.image, in.kind, copy)) {
                    expectConsistent(*img.image);
                    // The failed ASSERT has left only the helper. FAIL ends the test here and adds
                    // the round, while the trace names the file.
                    if (::testing::Test::HasFatalFailure()) {
                        FAIL() << "round " << round;
                    }
                }
            }
        }
    }
}
