// Texture2D: the pixel-format table, the CPU conversions between formats
// (checked against values computed here from the format definitions), and
// real uploads on Mesa read back by drawing the texture.

#include "renderer/RendererTestSupport.h"
#include "support/TestSupport.h"

#include "base/AutoreleasePool.h"
#include "base/Configuration.h"
#include "director/Director.h"
#include "platform/Device.h"
#include "platform/Image.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/Texture2D.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace cc;
using corvid::test::rgba;
using PF = Texture2D::PixelFormat;

namespace {

// ------------------------------------------------------------ definitions
//
// The formats as their definitions state them, written independently of the
// engine's converter: 8-bit channels in, packed words out by arithmetic.

struct Colour {
    // Channels are ints in 0..255, so the weighted sums and packing products below work in plain
    // arithmetic without wrapping at a byte.
    int r, g, b, a;
};

// Channels of one source pixel: grey formats repeat I in R, G and B; formats
// without alpha are opaque.
Colour channelsOf(PF format, const std::vector<uint8_t>& px)
{
    // The default branch reads four bytes. The conversion test calls this only for pairs in
    // supportedPairs(), whose origins are these three formats and RGBA8888, so px is long enough.
    switch (format) {
    case PF::I8: return {px[0], px[0], px[0], 255};
    case PF::AI88: return {px[0], px[0], px[0], px[1]};
    case PF::RGB888: return {px[0], px[1], px[2], 255};
    default: return {px[0], px[1], px[2], px[3]};
    }
}

// Luminance 0.299 R + 0.587 G + 0.114 B rounded to the nearest integer.
int luminance(const Colour& c)
{
    // The weights add up to 1000, so a grey pixel keeps its value. For (200, 100, 50) the sum is
    // 59800 + 58700 + 5700 = 124200, which gives 124.2 and rounds to 124.
    return static_cast<int>(std::floor((299.0 * c.r + 587.0 * c.g + 114.0 * c.b) / 1000.0 + 0.5));
}

// The top `bits` bits of an 8-bit channel.
int top(int value, int bits)
{
    // Integer division drops the low bits instead of rounding: with 5 bits, 7 gives 0 and 8 gives
    // 1, and 200 gives 25.
    return value / (1 << (8 - bits));
}

// Two bytes in the host's own byte order, which is how GL reads the packed 16-bit pixel types.
// Writing the bytes out in a fixed order would tie the expected values to one endianness.
std::vector<uint8_t> word(int value)
{
    const uint16_t w = static_cast<uint16_t>(value);
    std::vector<uint8_t> out(2);
    std::memcpy(out.data(), &w, 2);
    return out;
}

// Expected bytes of one pixel in a target format.
std::vector<uint8_t> expectedPixel(PF target, const Colour& c)
{
    // A braced list of uint8_t rejects an int that is not a constant, hence the explicit cast.
    const auto b = [](int v) { return static_cast<uint8_t>(v); };
    switch (target) {
    case PF::RGBA8888: return {b(c.r), b(c.g), b(c.b), b(c.a)};
    case PF::RGB888: return {b(c.r), b(c.g), b(c.b)};
    // Multiplying by 2048 and 32 shifts red by 11 bits and green by 5. (200, 100, 50) becomes 25 *
    // 2048 + 25 * 32 + 6 = 0xCB26.
    case PF::RGB565: return word(top(c.r, 5) * 2048 + top(c.g, 6) * 32 + top(c.b, 5));
    case PF::RGBA4444: return word(top(c.r, 4) * 4096 + top(c.g, 4) * 256 + top(c.b, 4) * 16 + top(c.a, 4));
    // Five bits for each colour and the lowest bit for alpha, which is 1 from 128 upwards. (200,
    // 100, 50, 160) becomes 25 * 2048 + 12 * 64 + 6 * 2 + 1 = 0xCB0D.
    case PF::RGB5A1: return word(top(c.r, 5) * 2048 + top(c.g, 5) * 64 + top(c.b, 5) * 2 + top(c.a, 1));
    case PF::A8: return {b(c.a)};
    case PF::I8: return {b(luminance(c))};
    case PF::AI88: return {b(luminance(c)), b(c.a)};
    // No pair in supportedPairs() leads here. If one were added without a case above, the empty
    // result would fail the size check in the conversion test.
    default: return {};
    }
}

// The pairs the converter supports, as listed for each origin.
const std::set<std::pair<PF, PF>>& supportedPairs()
{
    // 26 pairs: six from I8, seven from AI88, six from RGB888 and seven from RGBA8888. I8 and
    // RGB888 have no A8 target, and no format is paired with itself.
    static const std::set<std::pair<PF, PF>> pairs = {
        {PF::I8, PF::RGBA8888},       {PF::I8, PF::RGB888},       {PF::I8, PF::RGB565},
        {PF::I8, PF::AI88},           {PF::I8, PF::RGBA4444},     {PF::I8, PF::RGB5A1},
        {PF::AI88, PF::RGBA8888},     {PF::AI88, PF::RGB888},     {PF::AI88, PF::RGB565},
        {PF::AI88, PF::A8},           {PF::AI88, PF::I8},         {PF::AI88, PF::RGBA4444},
        {PF::AI88, PF::RGB5A1},       {PF::RGB888, PF::RGBA8888}, {PF::RGB888, PF::RGB565},
        {PF::RGB888, PF::I8},         {PF::RGB888, PF::AI88},     {PF::RGB888, PF::RGBA4444},
        {PF::RGB888, PF::RGB5A1},     {PF::RGBA8888, PF::RGB888}, {PF::RGBA8888, PF::RGB565},
        {PF::RGBA8888, PF::A8},       {PF::RGBA8888, PF::I8},     {PF::RGBA8888, PF::AI88},
        {PF::RGBA8888, PF::RGBA4444}, {PF::RGBA8888, PF::RGB5A1},
    };
    return pairs;
}

// Source pixels per origin: extremes, the bit boundaries of the packed
// formats (7/8, 127/128, 3/4, 15/16) and an arbitrary colour.
std::vector<std::vector<uint8_t>> samplePixels(PF origin)
{
    // Each inner vector is one pixel in the origin's byte layout. Neighbouring values fall on two
    // sides of a truncation step: 7/8 for 5-bit channels, 3/4 for 6-bit, 15/16 for 4-bit and
    // 127/128 for the single alpha bit. A converter that rounds instead of truncating would differ
    // on them.
    switch (origin) {
    case PF::I8: return {{0}, {255}, {7}, {8}, {127}, {128}, {201}};
    case PF::AI88: return {{0, 0}, {255, 255}, {8, 127}, {7, 128}, {200, 15}, {131, 16}};
    case PF::RGB888: return {{0, 0, 0}, {255, 255, 255}, {255, 128, 0}, {7, 3, 8}, {8, 4, 7}, {200, 100, 50}};
    case PF::RGBA8888:
        return {{0, 0, 0, 0},   {255, 255, 255, 255}, {255, 128, 0, 255}, {7, 3, 8, 127},
                {8, 4, 7, 128}, {200, 100, 50, 160},  {15, 16, 17, 18}};
    default: return {};
    }
}

int bytesOf(PF format)
{
    // Formats without a table entry give 0, and so do those below 8 bits per pixel, such as PVRTC4
    // with 4 / 8. The result is therefore meaningful only for formats of whole bytes, which the
    // conversion targets are.
    const Texture2D::PixelFormatInfo* info = Texture2D::getPixelFormatInfo(format);
    return info ? info->bpp / 8 : 0;
}

// The conversion test crosses this list with itself, 18 x 18 = 324 pairs. Each format named in
// supportedPairs() has to be here, or the final count of conversions comes out short.
const PF kAllFormats[] = {PF::AUTO,   PF::BGRA8888, PF::RGBA8888, PF::RGB888,  PF::RGB565,  PF::A8,
                          PF::I8,     PF::AI88,     PF::RGBA4444, PF::RGB5A1,  PF::PVRTC4,  PF::PVRTC4A,
                          PF::PVRTC2, PF::PVRTC2A,  PF::ETC,      PF::S3TC_DXT1, PF::ATC_RGB, PF::NONE};

} // namespace

// ------------------------------------------------------------ table

TEST(Texture2DFormats, TableHoldsTheUploadDescriptionOfEachFormat)
{
    struct Row {
        PF format;
        uint32_t internalFormat, format_, type;
        int bpp;
        bool compressed, alpha;
    };
    // Compressed uploads pass GL an internal format but no client format or component type, so
    // those two columns hold this marker.
    const uint32_t none = Texture2D::kNoGLEnum;
    // In the uncompressed rows the internal format equals the client format, as OpenGL ES 2
    // demands of glTexImage2D. The A8 row expects alpha to be false although the format stores
    // only alpha, so that flag does not answer whether a format has an alpha channel.
    const Row rows[] = {
        {PF::BGRA8888, GL_BGRA_EXT, GL_BGRA_EXT, GL_UNSIGNED_BYTE, 32, false, true},
        {PF::RGBA8888, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 32, false, true},
        {PF::RGBA4444, GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 16, false, true},
        {PF::RGB5A1, GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 16, false, true},
        {PF::RGB565, GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 16, false, false},
        {PF::RGB888, GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, 24, false, false},
        {PF::A8, GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, 8, false, false},
        {PF::I8, GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE, 8, false, false},
        {PF::AI88, GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 16, false, true},
        {PF::PVRTC2, GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, none, none, 2, true, false},
        {PF::PVRTC2A, GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, none, none, 2, true, true},
        {PF::PVRTC4, GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, none, none, 4, true, false},
        {PF::PVRTC4A, GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, none, none, 4, true, true},
        {PF::S3TC_DXT1, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, none, none, 4, true, true},
        {PF::S3TC_DXT5, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, none, none, 8, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.format));
        const Texture2D::PixelFormatInfo* info = Texture2D::getPixelFormatInfo(row.format);
        // Fatal, because the checks below dereference info. It ends the whole test, not just this
        // row.
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->internalFormat, row.internalFormat);
        EXPECT_EQ(info->format, row.format_);
        EXPECT_EQ(info->type, row.type);
        EXPECT_EQ(info->bpp, row.bpp);
        EXPECT_EQ(info->compressed, row.compressed);
        EXPECT_EQ(info->alpha, row.alpha);
    }
}

TEST(Texture2DFormats, LookupsOutsideTheTableAnswerNothingWithoutThrowing)
{
    // This test sets up no GL context, so it may use only what a texture can answer before any
    // upload. The object is reference counted and is freed by the release() at the end.
    Texture2D* texture = new Texture2D();
    for (PF format : {PF::AUTO, PF::NONE, static_cast<PF>(21), static_cast<PF>(-7), static_cast<PF>(1000)}) {
        SCOPED_TRACE(static_cast<int>(format));
        EXPECT_EQ(Texture2D::getPixelFormatInfo(format), nullptr);
        // The nested form checks the value and turns an exception into an ordinary failure, so the
        // loop goes on to the remaining formats.
        EXPECT_NO_THROW(EXPECT_EQ(texture->getBitsPerPixelForFormat(format), 0u));
    }
    // A fresh texture's own format is AUTO.
    EXPECT_NO_THROW(EXPECT_EQ(texture->getBitsPerPixelForFormat(), 0u));
    // A null pointer is the answer for a format without a name, so callers have to test it before
    // using it as a string.
    EXPECT_EQ(texture->getStringForFormat(), nullptr);
    // The argument decides the result, not the texture's own format, which is still AUTO here.
    EXPECT_EQ(texture->getBitsPerPixelForFormat(PF::RGB888), 24u);
    texture->release();
}

// ------------------------------------------------------------ conversions

TEST(Texture2DConvert, EveryPairMatchesTheFormatDefinitions)
{
    // Counts the pairs that really converted, so that the loop cannot pass by taking the
    // unconverted branch each time.
    int converted = 0;
    for (PF origin : kAllFormats) {
        for (PF target : kAllFormats) {
            SCOPED_TRACE(::testing::Message() << "origin " << static_cast<int>(origin) << " target "
                                              << static_cast<int>(target));
            std::vector<std::vector<uint8_t>> pixels = samplePixels(origin);
            if (pixels.empty())
                pixels = {{1, 2, 3, 4}}; // formats that do not convert: any bytes
            // The sample pixels are laid end to end without row padding. The converter gets only a
            // byte length and no width.
            std::vector<uint8_t> input;
            for (const auto& px : pixels)
                input.insert(input.end(), px.begin(), px.end());

            // The starting values are ones no correct call leaves behind: a null buffer and a
            // negative length.
            unsigned char* out = nullptr;
            ssize_t outLen = -1;
            const PF result = Texture2D::convertDataToFormat(input.data(), static_cast<ssize_t>(input.size()),
                                                             origin, target, &out, &outLen);
            const bool converts = origin != target && supportedPairs().count({origin, target}) > 0;
            if (!converts) {
                // When nothing is converted, the caller gets the origin format and its own input
                // pointer back. That buffer still belongs to the caller, so this branch must not
                // free it.
                EXPECT_EQ(result, origin);
                EXPECT_EQ(out, input.data());
                EXPECT_EQ(outLen, static_cast<ssize_t>(input.size()));
                continue;
            }
            ++converted;
            ASSERT_EQ(result, target);
            // Fatal, because the buffer is freed below: freeing the vector's own storage would
            // corrupt the heap.
            ASSERT_NE(out, input.data());
            std::vector<uint8_t> expected;
            for (const auto& px : pixels) {
                const std::vector<uint8_t> e = expectedPixel(target, channelsOf(origin, px));
                expected.insert(expected.end(), e.begin(), e.end());
            }
            // The length is settled before the output is read, so that the comparison cannot run
            // past the buffer. Seven RGBA8888 samples turned into RGB565 must give 7 * 2 = 14
            // bytes.
            ASSERT_EQ(outLen, static_cast<ssize_t>(pixels.size() * bytesOf(target)));
            ASSERT_EQ(expected.size(), static_cast<size_t>(outLen));
            EXPECT_EQ(std::vector<uint8_t>(out, out + outLen), expected);
            // A converted buffer is handed over to the caller and must be released with free(),
            // not delete[].
            std::free(out);
        }
    }
    EXPECT_EQ(converted, static_cast<int>(supportedPairs().size()));
}

TEST(Texture2DConvert, KnownValuesOfOneOrangePixel)
{
    const unsigned char orange[4] = {255, 128, 0, 255};
    struct Case {
        PF target;
        unsigned expected; // a 16-bit word or one byte
    };
    // Worked by hand, apart from the helpers above, so an error shared by helper and converter
    // would show. RGB565 is 31 * 2048 + 32 * 32 + 0 = 0xFC00, RGBA4444 has the digits F, 8, 0, F,
    // and RGB5A1 is 31 * 2048 + 16 * 64 + 0 + 1 = 0xFC01. The grey value is 151.381 rounded down.
    const Case cases[] = {
        {PF::RGB565, 0xFC00}, {PF::RGBA4444, 0xF80F}, {PF::RGB5A1, 0xFC01}, {PF::I8, 151}, {PF::A8, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.target));
        unsigned char* out = nullptr;
        ssize_t outLen = 0;
        ASSERT_EQ(Texture2D::convertDataToFormat(orange, 4, PF::RGBA8888, c.target, &out, &outLen), c.target);
        unsigned value = out[0];
        // Packed targets are read back as one host-order word. memcpy makes no assumption about
        // the buffer's alignment.
        if (outLen == 2) {
            uint16_t w;
            std::memcpy(&w, out, 2);
            value = w;
        }
        EXPECT_EQ(value, c.expected);
        std::free(out);
    }
}

TEST(Texture2DConvert, AutoTargetAndPartialPixelsLeaveNothingBehind)
{
    const unsigned char grey[3] = {10, 20, 30};
    unsigned char* out = nullptr;
    ssize_t outLen = 0;
    // AUTO as the target means keep the origin format, so out is the stack array itself and is not
    // freed.
    EXPECT_EQ(Texture2D::convertDataToFormat(grey, 3, PF::I8, PF::AUTO, &out, &outLen), PF::I8);
    EXPECT_EQ(out, grey);
    // Five bytes of RGBA8888 hold one whole pixel: the stray byte is dropped.
    const unsigned char bytes[5] = {1, 2, 3, 4, 5};
    // The call replaces out, which still pointed at the grey array. From here it is a new buffer
    // that this test has to free.
    ASSERT_EQ(Texture2D::convertDataToFormat(bytes, 5, PF::RGBA8888, PF::A8, &out, &outLen), PF::A8);
    ASSERT_EQ(outLen, 1);
    EXPECT_EQ(out[0], 4);
    std::free(out);
    // Less than one pixel converts nothing.
    EXPECT_EQ(Texture2D::convertDataToFormat(bytes, 2, PF::RGB888, PF::RGBA8888, &out, &outLen), PF::RGB888);
    // The answer is the same as for an unsupported pair: origin format and input pointer, with
    // nothing to free.
    EXPECT_EQ(out, bytes);
}

// ------------------------------------------------------------ GL uploads

namespace {

// GoogleTest builds a new object for each test, so the context in the fixture member exists before
// SetUp() and is destroyed only after TearDown(). Whatever needs GL to be freed must go in
// TearDown() or earlier.
class Texture2DGL : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body but not TearDown(), which would then restore
        // the initial AUTO of savedDefault.
        ASSERT_TRUE(fixture.ctx.ok());
        savedDefault = Texture2D::getDefaultAlphaPixelFormat();
        // This is a static setting that outlives the test. With AUTO an image keeps its own format
        // on upload, which the tests below take as their starting point.
        Texture2D::setDefaultAlphaPixelFormat(PF::AUTO);
        // The source replaces the destination, so a pixel read back is the texture's own colour
        // and alpha, not a mix with the cleared surface.
        GL::blendFunc(GL_ONE, GL_ZERO);
    }

    void TearDown() override
    {
        // Textures go first, while the context is still current, because releasing one deletes its
        // GL name. The pool and the singletons follow.
        for (Ref* r : owned)
            r->release();
        owned.clear();
        Texture2D::setDefaultAlphaPixelFormat(savedDefault);
        PoolManager::getInstance()->getCurrentPool()->clear();
        GLProgramCache::destroyInstance();
        Director::destroyInstance();
        // Clears the pool a second time for objects that destroying the cache and the director may
        // have autoreleased.
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // Takes over the reference that new created, without a retain, unlike RenderFixture::keep().
    // An autoreleased object must not be passed in, as it would be released twice.
    template <class T>
    T* own(T* object)
    {
        owned.push_back(object);
        return object;
    }

    Texture2D* newTexture() { return own(new Texture2D()); }

    // A failed load is reported but the image is returned all the same, so the calling test runs
    // on and its upload checks decide. The helper's name needs its namespace here because the
    // member called fixture hides it.
    Image* loadImage(const std::string& name)
    {
        Image* image = own(new Image());
        EXPECT_TRUE(image->initWithImageFile(corvid::test::fixture("textures/" + name))) << name;
        return image;
    }

    // Draws the texture over the whole 64 x 64 surface.
    void drawFull(Texture2D* texture)
    {
        // Alpha 0 makes untouched pixels differ from opaque black. The clear colour stays set, and
        // later glClear calls in the tests rely on that.
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        texture->drawInRect(Rect(0, 0, 64, 64));
        // GL keeps an error flag until it is read, so this also catches an error left by the
        // upload before the draw.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    // Pixels of the four quadrants' centres: top-left, top-right,
    // bottom-left, bottom-right.
    std::vector<uint32_t> quadrants() const
    {
        // Pixel rows count from the bottom, so y = 48 is the upper half. A 2 x 2 texture spreads
        // each texel over 32 x 32 pixels, and 16 and 48 are their centres.
        return {fixture.ctx.pixel(16, 48), fixture.ctx.pixel(48, 48), fixture.ctx.pixel(16, 16),
                fixture.ctx.pixel(48, 16)};
    }

    corvid::test::RenderFixture fixture;
    std::vector<Ref*> owned;
    PF savedDefault = PF::AUTO;
};

// The value a channel of `bits` bits reads back as in an 8-bit framebuffer.
int expand(int stored, int bits)
{
    // Scales the largest stored value to 255. 25 in 5 bits gives 25 * 255 / 31 = 205.6, so 206,
    // while a single bit gives 0 or 255.
    return static_cast<int>(std::floor(stored * 255.0 / ((1 << bits) - 1) + 0.5));
}

} // namespace

TEST_F(Texture2DGL, ImageUploadDrawsUprightWithItsColours)
{
    Texture2D* texture = newTexture();
    Image* image = loadImage("quadrants.png");
    texture->setAliasTexParameters();
    ASSERT_TRUE(texture->initWithImage(image));
    EXPECT_NE(texture->getName(), 0u);
    EXPECT_EQ(texture->getPixelFormat(), PF::RGBA8888);
    EXPECT_EQ(texture->getPixelsWide(), 2);
    EXPECT_EQ(texture->getPixelsHigh(), 2);
    EXPECT_TRUE(texture->getContentSizeInPixels().equals(Size(2, 2)));
    EXPECT_TRUE(texture->getContentSize().equals(Size(2, 2)));
    EXPECT_FLOAT_EQ(texture->getMaxS(), 1.0f);
    EXPECT_STREQ(texture->getStringForFormat(), "RGBA8888");
    EXPECT_EQ(texture->hasPremultipliedAlpha(), image->hasPremultipliedAlpha());
    EXPECT_FALSE(texture->hasMipmaps());
    // 2 pixels x 4 bytes = 8 bytes per row.
    GLint alignment = 0;
    // Unpack alignment is state of the whole context, so the value still set after the upload is
    // the one the upload chose.
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    EXPECT_EQ(alignment, 8);

    drawFull(texture);
    EXPECT_EQ(quadrants(), (std::vector<uint32_t>{rgba(255, 0, 0), rgba(0, 255, 0), rgba(0, 0, 255),
                                                  rgba(255, 255, 255)}));

    // drawAtPoint puts the 2 x 2 pixels at (10, 10), top row above.
    glClear(GL_COLOR_BUFFER_BIT);
    texture->drawAtPoint(Vec2(10, 10));
    // No attribute is left naming the finished call's stack.
    EXPECT_EQ(corvid::test::attributesIntoTheStack(), std::vector<int>{});
    // Row 11 lies above row 10, so the first image row is expected at y = 11.
    EXPECT_EQ(fixture.ctx.pixel(10, 11), rgba(255, 0, 0));
    EXPECT_EQ(fixture.ctx.pixel(11, 11), rgba(0, 255, 0));
    EXPECT_EQ(fixture.ctx.pixel(10, 10), rgba(0, 0, 255));
    EXPECT_EQ(fixture.ctx.pixel(11, 10), rgba(255, 255, 255));
    // The next two pixels touch the drawn square diagonally at opposite corners, which shows that
    // it is neither larger than 2 x 2 nor shifted.
    EXPECT_EQ(fixture.ctx.pixel(12, 12), rgba(0, 0, 0, 0));
    EXPECT_EQ(fixture.ctx.pixel(9, 9), rgba(0, 0, 0, 0));

    EXPECT_EQ(texture->getDescription(), "<Texture2D | Name = " + std::to_string(texture->getName()) +
                                             " | Dimensions = 2 x 2 | Coordinates = (1.00, 1.00)>");
}

TEST_F(Texture2DGL, OddRowsUploadWithAlignmentOne)
{
    Texture2D* texture = newTexture();
    Image* image = loadImage("rgb_3x1.png");
    // The premise of the test: decoded with four channels, the row would be 12 bytes and no longer
    // odd.
    ASSERT_EQ(image->getRenderFormat(), PF::RGB888);
    texture->setAliasTexParameters();
    ASSERT_TRUE(texture->initWithImage(image));
    EXPECT_EQ(texture->getPixelFormat(), PF::RGB888);
    GLint alignment = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    // 3 pixels x 3 bytes = 9 bytes per row, which neither 8, 4 nor 2 divides.
    EXPECT_EQ(alignment, 1);
    drawFull(texture);
    // Each texel covers about 21.3 pixels of the width, so x = 5, 32 and 58 fall inside the first,
    // second and third.
    EXPECT_EQ(fixture.ctx.pixel(5, 32), rgba(255, 0, 0));
    EXPECT_EQ(fixture.ctx.pixel(32, 32), rgba(0, 255, 0));
    EXPECT_EQ(fixture.ctx.pixel(58, 32), rgba(0, 0, 255));
}

// One RGBA pixel converted to each uncompressed format, uploaded, drawn and
// read back: the conversion and the format's GL description agree with what
// the GPU shows.
TEST_F(Texture2DGL, EveryUncompressedTargetFormatReadsBackAsDefined)
{
    const int r = 200, g = 100, b = 50, a = 160;
    // Four equal pixels, so filtering between texels cannot change the colour and the default
    // filter can stay.
    const unsigned char pixels[16] = {200, 100, 50, 160, 200, 100, 50, 160, 200, 100, 50, 160, 200, 100, 50, 160};
    const int grey = static_cast<int>(std::floor((299.0 * r + 587.0 * g + 114.0 * b) / 1000.0 + 0.5));
    struct Case {
        PF format;
        uint32_t expected;
    };
    auto c8 = [](int v) { return static_cast<uint8_t>(v); };
    // The shifts cut each channel to its stored bits and expand() gives what the GPU shows. For
    // RGB565, 200, 100, 50 are stored as 25, 25, 6 and read back as 206, 101, 49. An alpha-only
    // texture samples as black with its alpha, a luminance texture as opaque grey.
    const Case cases[] = {
        {PF::RGBA8888, rgba(c8(r), c8(g), c8(b), c8(a))},
        {PF::RGB888, rgba(c8(r), c8(g), c8(b), 255)},
        {PF::RGB565, rgba(c8(expand(r >> 3, 5)), c8(expand(g >> 2, 6)), c8(expand(b >> 3, 5)), 255)},
        {PF::RGBA4444,
         rgba(c8(expand(r >> 4, 4)), c8(expand(g >> 4, 4)), c8(expand(b >> 4, 4)), c8(expand(a >> 4, 4)))},
        {PF::RGB5A1,
         rgba(c8(expand(r >> 3, 5)), c8(expand(g >> 3, 5)), c8(expand(b >> 3, 5)), c8(expand(a >> 7, 1)))},
        {PF::A8, rgba(0, 0, 0, c8(a))},
        {PF::I8, rgba(c8(grey), c8(grey), c8(grey), 255)},
        {PF::AI88, rgba(c8(grey), c8(grey), c8(grey), c8(a))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.format));
        Image* image = own(new Image());
        ASSERT_TRUE(image->initWithRawData(pixels, sizeof(pixels), 2, 2, 8, false));
        Texture2D* texture = newTexture();
        // The target is passed explicitly here, so the default alpha format, set to AUTO in
        // SetUp(), does not decide the result.
        ASSERT_TRUE(texture->initWithImageAndFormat(image, c.format));
        EXPECT_EQ(texture->getPixelFormat(), c.format);
        EXPECT_EQ(texture->getBitsPerPixelForFormat(),
                  static_cast<unsigned>(Texture2D::getPixelFormatInfo(c.format)->bpp));
        drawFull(texture);
        // One step of tolerance per channel allows for drivers that round the expansion to 8 bits
        // differently.
        EXPECT_TRUE(corvid::test::near(fixture.ctx.pixel(32, 32), c.expected, 1));
    }
}

TEST_F(Texture2DGL, DefaultAlphaPixelFormatIsTheTargetOfPlainImageUploads)
{
    // Changed for the whole process. TearDown() puts the saved value back even if an assertion
    // below ends the test early.
    Texture2D::setDefaultAlphaPixelFormat(PF::RGBA4444);
    Texture2D* texture = newTexture();
    ASSERT_TRUE(texture->initWithImage(loadImage("quadrants.png")));
    EXPECT_EQ(texture->getPixelFormat(), PF::RGBA4444);
    EXPECT_STREQ(texture->getStringForFormat(), "RGBA4444");
    // A target the image's converter lacks keeps the image's format.
    Texture2D::setDefaultAlphaPixelFormat(PF::BGRA8888);
    Texture2D* other = newTexture();
    ASSERT_TRUE(other->initWithImage(loadImage("quadrants.png")));
    EXPECT_EQ(other->getPixelFormat(), PF::RGBA8888);
}

TEST_F(Texture2DGL, MipmapChainUploadsEveryLevel)
{
    // 8 x 8, 4 x 4, 2 x 2, 1 x 1: each level one colour.
    const uint8_t colours[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}};
    std::vector<std::vector<uint8_t>> levels;
    std::vector<MipmapInfo> infos;
    for (int i = 0, size = 8; i < 4; ++i, size /= 2) {
        std::vector<uint8_t> level;
        for (int p = 0; p < size * size; ++p)
            level.insert(level.end(), colours[i], colours[i] + 4);
        levels.push_back(level);
    }
    // Addresses are taken from the stored vectors, because the local level above dies at the end
    // of each round. The infos only point into levels, which must stay unchanged while they are in
    // use.
    for (auto& level : levels) {
        MipmapInfo info;
        info.address = level.data();
        info.len = static_cast<int>(level.size());
        infos.push_back(info);
    }
    Texture2D* texture = newTexture();
    texture->setAliasTexParameters();
    ASSERT_TRUE(texture->initWithMipmaps(infos.data(), 4, PF::RGBA8888, 8, 8));
    EXPECT_TRUE(texture->hasMipmaps());
    GLint minFilter = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    // The alias setting made before the upload is combined with the presence of mipmaps. This
    // filter picks a single level and a single texel, so the draws below show unmixed level
    // colours.
    EXPECT_EQ(minFilter, GL_NEAREST_MIPMAP_NEAREST);

    // Drawn at 8, 4, 2 and 1 pixels, the sampler picks level 0, 1, 2, 3.
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    texture->drawInRect(Rect(0, 0, 8, 8));
    // Eight texels over 4 pixels are 2 texels per pixel, and log2(2) = 1 selects level 1. In the
    // same way 8 / 2 gives level 2 and 8 / 1 gives level 3.
    texture->drawInRect(Rect(20, 0, 4, 4));
    texture->drawInRect(Rect(30, 0, 2, 2));
    texture->drawInRect(Rect(40, 0, 1, 1));
    EXPECT_EQ(fixture.ctx.pixel(3, 3), rgba(255, 0, 0));
    EXPECT_EQ(fixture.ctx.pixel(21, 1), rgba(0, 255, 0));
    EXPECT_EQ(fixture.ctx.pixel(30, 0), rgba(0, 0, 255));
    EXPECT_EQ(fixture.ctx.pixel(40, 0), rgba(255, 255, 0));

    // A chain whose third level is short is refused before GL reads it.
    infos[2].len -= 1;
    // Level 2 is 2 x 2 x 4 = 16 bytes, and its length now says 15.
    Texture2D* broken = newTexture();
    corvid::test::LogCapture log;
    EXPECT_FALSE(broken->initWithMipmaps(infos.data(), 4, PF::RGBA8888, 8, 8));
    EXPECT_EQ(broken->getName(), 0u);
    // Levels are numbered from zero in the message, so the third one is level 2.
    EXPECT_TRUE(log.contains("level 2"));
}

TEST_F(Texture2DGL, FailedUploadsAnswerFalseAndKeepNoTexture)
{
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    ASSERT_GT(maxSize, 0);
    // 16 bytes are exactly 2 x 2 RGBA8888 pixels, which makes the length of 15 below one byte
    // short.
    const unsigned char pixels[16] = {};

    struct Case {
        const char* what;
        const void* data;
        ssize_t len;
        PF format;
        int w, h;
    };
    // Each case has its own reason to fail. A null pointer with length 0 must get past the length
    // check, or GL would not be asked at all. An ETC block of 4 x 4 takes 8 bytes, so there it is
    // the format that is refused, not the length.
    const Case cases[] = {
        // GL itself refuses a width past its maximum: the upload reports it.
        {"too wide for GL", nullptr, 0, PF::RGBA8888, maxSize + 1, 1},
        {"data shorter than its pixels", pixels, 15, PF::RGBA8888, 2, 2},
        {"no such format", pixels, 16, PF::AUTO, 2, 2},
        {"ETC has no GPU here", pixels, 16, PF::ETC, 4, 4},
        {"PVRTC has no GPU here", pixels, 16, PF::PVRTC4, 4, 4},
        {"zero size", pixels, 16, PF::RGBA8888, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Texture2D* texture = newTexture();
        EXPECT_FALSE(texture->initWithData(c.data, c.len, c.format, c.w, c.h, Size(float(c.w), float(c.h))));
        EXPECT_EQ(texture->getName(), 0u);
        // The upload has to consume the error it provoked in GL. A flag left standing would be
        // blamed on some later, unrelated call.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    // A texture that had a GL name loses it when its re-upload fails.
    Texture2D* texture = newTexture();
    ASSERT_TRUE(texture->initWithData(pixels, 16, PF::RGBA8888, 2, 2, Size(2, 2)));
    // Kept aside because getName() answers 0 after the failure, and the old name is needed to ask
    // GL about it.
    const GLuint first = texture->getName();
    ASSERT_NE(first, 0u);
    EXPECT_FALSE(texture->initWithData(nullptr, 0, PF::RGBA8888, maxSize + 1, 1, Size()));
    EXPECT_EQ(texture->getName(), 0u);
    // The old texture must be deleted in GL, not just forgotten by the object, or it would leak.
    EXPECT_FALSE(glIsTexture(first));
}

TEST_F(Texture2DGL, ImageBeyondTheMaximumSizeIsRefused)
{
    // The configuration says 1 pixel: the 2 x 2 image does not fit.
    Configuration::GLReader reader;
    reader.getString = [](unsigned int name) { return glGetString(name); };
    reader.getIntegerv = [](unsigned int name, int* value) {
        glGetIntegerv(name, value);
        if (name == GL_MAX_TEXTURE_SIZE)
            *value = 1;
    };
    // Only the recorded limit changes. GL itself would still accept 2 x 2, so the refusal has to
    // come from the engine's own check.
    Configuration::getInstance()->gatherGPUInfo(reader);
    Texture2D* texture = newTexture();
    EXPECT_FALSE(texture->initWithImage(loadImage("quadrants.png")));
    EXPECT_EQ(texture->getName(), 0u);
    EXPECT_FALSE(texture->initWithImage(nullptr));
    // Puts the real limits back into the shared configuration. The checks above are non-fatal, so
    // a failing one does not skip this line.
    corvid::test::gatherGPUInfo(false);
}

TEST_F(Texture2DGL, CompressedS3TCUploadsAsIs)
{
    // The extension depends on the driver. Skipping leaves the test body at once, but TearDown()
    // still runs.
    if (!Configuration::getInstance()->supportsS3TC())
        GTEST_SKIP() << "this GPU lists no S3TC extension";
    Image* image = loadImage("quadrants_dxt1.dds");
    ASSERT_EQ(image->getRenderFormat(), PF::S3TC_DXT1);
    ASSERT_TRUE(image->isCompressed());
    Texture2D* texture = newTexture();
    texture->setAliasTexParameters();
    ASSERT_TRUE(texture->initWithImage(image));
    EXPECT_EQ(texture->getPixelFormat(), PF::S3TC_DXT1);
    // DXT1 has a row in the format table and yet no name, so a table entry does not promise a
    // string.
    EXPECT_EQ(texture->getStringForFormat(), nullptr);
    drawFull(texture);
    // DXT1 stores its block colours as RGB565. Pure red, green, blue and white survive that
    // exactly, so no tolerance is needed.
    EXPECT_EQ(quadrants(), (std::vector<uint32_t>{rgba(255, 0, 0), rgba(0, 255, 0), rgba(0, 0, 255),
                                                  rgba(255, 255, 255)}));
}

TEST_F(Texture2DGL, CompressedAndMipmappedUploadsKeepStraightAlpha)
{
    // Nodes pick their blend function from the flag: these files hold
    // straight alpha, whatever the decoded image says, and blended as
    // premultiplied their half-transparent pixels came out too bright.
    if (!Configuration::getInstance()->supportsS3TC())
        GTEST_SKIP() << "this GPU lists no S3TC extension";
    for (const char* name : {"textures/quadrants_dxt1.dds", "ctex/dxt1_32x16_mips.dds", "ctex/dxt3_32x16_mips.dds",
                             "ctex/dxt5_32x16_mips.dds"}) {
        SCOPED_TRACE(name);
        // loadImage() is not used because it puts "textures/" in front, and three of these paths
        // start with "ctex/".
        Image* image = own(new Image());
        ASSERT_TRUE(image->initWithImageFile(corvid::test::fixture(name)));
        Texture2D* texture = newTexture();
        ASSERT_TRUE(texture->initWithImage(image));
        // Grey 128 with alpha 128 over black should blend to about 64. Treated as premultiplied,
        // it would be added at its full 128.
        EXPECT_FALSE(texture->hasPremultipliedAlpha());
    }
}

TEST_F(Texture2DGL, UpdateWithDataReplacesARectangle)
{
    // 4 x 4 pixels of 4 bytes. Setting each fourth byte makes them opaque black, distinct from the
    // alpha 0 that drawFull() clears to.
    std::vector<uint8_t> black(4 * 4 * 4, 0);
    for (size_t i = 3; i < black.size(); i += 4)
        black[i] = 255;
    Texture2D* texture = newTexture();
    texture->setAliasTexParameters();
    ASSERT_TRUE(texture->initWithData(black.data(), ssize_t(black.size()), PF::RGBA8888, 4, 4, Size(4, 4)));
    // Texel rows count from the first row given, which is drawn at the top.
    const uint8_t white[8] = {255, 255, 255, 255, 255, 255, 255, 255};
    // Writes columns 2 and 3 of row 0: two pixels, the 8 bytes of white.
    EXPECT_TRUE(texture->updateWithData(white, 2, 0, 2, 1));
    // 3 + 2 = 5 is past the width of 4. Both refused calls must leave the texels alone, which the
    // black pixels checked below help to show.
    EXPECT_FALSE(texture->updateWithData(white, 3, 0, 2, 1));  // past the right edge
    EXPECT_FALSE(texture->updateWithData(white, 0, -1, 1, 1)); // above the top
    drawFull(texture);
    // Each texel covers 16 x 16 pixels, so the updated pair fills x 32..63, y 48..63. (20, 60)
    // lies left of it in column 1, and (40, 40) below it in row 1.
    EXPECT_EQ(fixture.ctx.pixel(40, 60), rgba(255, 255, 255));
    EXPECT_EQ(fixture.ctx.pixel(60, 60), rgba(255, 255, 255));
    EXPECT_EQ(fixture.ctx.pixel(20, 60), rgba(0, 0, 0));
    EXPECT_EQ(fixture.ctx.pixel(40, 40), rgba(0, 0, 0));

    // A texture that was not uploaded has no storage to update, so even a rectangle of valid shape
    // is refused.
    Texture2D* empty = newTexture();
    EXPECT_FALSE(empty->updateWithData(white, 0, 0, 1, 1));
}

TEST_F(Texture2DGL, FilterParametersFollowAntialiasAndMipmaps)
{
    const unsigned char pixels[16 * 4] = {};
    Texture2D* texture = newTexture();
    ASSERT_TRUE(texture->initWithData(pixels, sizeof(pixels), PF::RGBA8888, 4, 4, Size(4, 4)));
    // glGetTexParameteriv answers for the bound texture, so the lambda binds it first. It does so
    // through the state cache to keep the cache in step with GL.
    auto filters = [&]() {
        GL::bindTexture2D(texture->getName());
        GLint minF = 0, magF = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minF);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magF);
        return std::make_pair(minF, magF);
    };
    EXPECT_EQ(filters(), std::make_pair(GLint(GL_LINEAR), GLint(GL_LINEAR)));
    texture->setAliasTexParameters();
    EXPECT_EQ(filters(), std::make_pair(GLint(GL_NEAREST), GLint(GL_NEAREST)));
    // OpenGL ES 2 builds mipmaps only for power-of-two sizes, which 4 x 4 is. The repeat modes set
    // further down have the same condition.
    texture->generateMipmap();
    EXPECT_TRUE(texture->hasMipmaps());
    texture->setAntiAliasTexParameters();
    // Only the minifying filter has mipmap forms, so the magnifying one remains plain GL_LINEAR.
    EXPECT_EQ(filters(), std::make_pair(GLint(GL_LINEAR_MIPMAP_NEAREST), GLint(GL_LINEAR)));
    texture->setAliasTexParameters();
    EXPECT_EQ(filters(), std::make_pair(GLint(GL_NEAREST_MIPMAP_NEAREST), GLint(GL_NEAREST)));

    // Explicit parameters are applied as given, in the order min, mag, wrap S, wrap T. The plain
    // GL_LINEAR is expected to stay although the texture has mipmaps.
    texture->setTexParameters({GL_LINEAR, GL_NEAREST, GL_REPEAT, GL_MIRRORED_REPEAT});
    GLint wrapS = 0, wrapT = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrapS);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrapT);
    EXPECT_EQ(filters(), std::make_pair(GLint(GL_LINEAR), GLint(GL_NEAREST)));
    EXPECT_EQ(wrapS, GL_REPEAT);
    EXPECT_EQ(wrapT, GL_MIRRORED_REPEAT);
}

TEST_F(Texture2DGL, ReleaseGLTextureAndProgram)
{
    const unsigned char pixels[4] = {1, 2, 3, 4};
    Texture2D* texture = newTexture();
    ASSERT_TRUE(texture->initWithData(pixels, 4, PF::RGBA8888, 1, 1, Size(1, 1)));
    // An upload also gives the texture its default drawing program. The comparison below is by
    // pointer: it must be the shared object from the cache, not a copy.
    ASSERT_NE(texture->getGLProgram(), nullptr);
    EXPECT_EQ(texture->getGLProgram(),
              GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE));
    const GLuint name = texture->getName();
    texture->releaseGLTexture();
    EXPECT_EQ(texture->getName(), 0u);
    EXPECT_FALSE(glIsTexture(name));
    // Drawing without a texture draws nothing and raises no GL error.
    drawFull(texture);
    EXPECT_EQ(fixture.ctx.pixel(32, 32), rgba(0, 0, 0, 0));
}

TEST_F(Texture2DGL, StringTexturesHoldTheRenderedTextInTheDefaultFormat)
{
    // Not passed to own(), so this test releases the object itself at the end. The refused empty
    // string must leave it usable for the next call.
    auto* texture = new Texture2D();
    EXPECT_FALSE(texture->initWithString("", "DejaVu Sans", 20));
    ASSERT_TRUE(texture->initWithString("Hi", "DejaVu Sans", 20));
    EXPECT_NE(0u, texture->getName());
    // SetUp() left the default at AUTO, so the text keeps the format in which it was rendered.
    EXPECT_EQ(Texture2D::PixelFormat::RGBA8888, texture->getPixelFormat());
    EXPECT_TRUE(texture->hasPremultipliedAlpha());
    // The same text rendered by the device: the texture has its size.
    FontDefinition definition;
    // Only font and size are set. The other fields keep their defaults, which have to match what
    // the short initWithString() uses, or the sizes would differ.
    definition._fontName = "DejaVu Sans";
    definition._fontSize = 20;
    int w = 0, h = 0;
    bool premultiplied = false;
    // Width, height and the premultiplied flag are filled in by the call. Only the two sizes are
    // compared, not the pixels.
    Data data = Device::getTextureDataForText("Hi", definition, Device::TextAlign::TOP, w, h, premultiplied);
    EXPECT_EQ(w, texture->getPixelsWide());
    EXPECT_EQ(h, texture->getPixelsHigh());

    // A bottom-right box: a non-default format is converted on upload.
    Texture2D::PixelFormat saved = Texture2D::getDefaultAlphaPixelFormat();
    Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGBA4444);
    auto* small = new Texture2D();
    // With an explicit box the texture takes the size of the box, 80 x 40, rather than that of the
    // text.
    ASSERT_TRUE(small->initWithString("Hi", "DejaVu Sans", 20, Size(80, 40), TextHAlignment::RIGHT, TextVAlignment::BOTTOM));
    EXPECT_EQ(Texture2D::PixelFormat::RGBA4444, small->getPixelFormat());
    EXPECT_EQ(80, small->getPixelsWide());
    EXPECT_EQ(40, small->getPixelsHigh());
    Texture2D::setDefaultAlphaPixelFormat(saved);
    small->release();
    texture->release();
}
