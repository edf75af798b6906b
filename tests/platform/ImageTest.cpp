// Image decoding and saving, checked against files made by ImageMagick,
// cjpeg and cwebp (tests/fixtures/images/make.sh) and against what convert
// itself decodes from them.

#include "platform/Image.h"
#include "renderer/Texture2D.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace {

using cc::Image;
using PF = cc::Texture2D::PixelFormat;
using corvid::test::fixture;
using corvid::test::readFile;
using corvid::test::run;
using corvid::test::TempDir;
using corvid::test::writeFile;

using Bytes = std::vector<unsigned char>;

// An Image owned by the test (released at scope end).
class ImageHolder {
public:
    ImageHolder() : _image(new Image()) {}
    ~ImageHolder() { _image->release(); }
    ImageHolder(const ImageHolder&) = delete;
    ImageHolder& operator=(const ImageHolder&) = delete;
    Image* operator->() const { return _image; }
    Image* get() const { return _image; }

private:
    Image* _image;
};

Bytes readBytes(const std::string& path)
{
    std::string s = readFile(path);
    return Bytes(s.begin(), s.end());
}

std::string imagePath(const std::string& name)
{
    return fixture("images/" + name);
}

bool decode(Image* image, const Bytes& bytes)
{
    return image->initWithImageData(bytes.data(), static_cast<ssize_t>(bytes.size()));
}

// How the decoder treats alpha, applied to convert's straight RGBA reference.
enum class Alpha {
    Straight,
    // c = (c * (a + 1)) >> 8, as the PNG decoder does.
    PngPremultiplied,
    // c = (c * a + 127) / 255, as libtiff's RGBA reader does.
    TiffPremultiplied,
};

unsigned char premultiplyPng(unsigned c, unsigned a)
{
    return static_cast<unsigned char>((c * (a + 1)) >> 8);
}

unsigned char premultiplyTiff(unsigned c, unsigned a)
{
    return static_cast<unsigned char>((c * a + 127) / 255);
}

// The bytes the decoder must produce for a straight RGBA reference.
Bytes expectedPixels(const Bytes& rgba, PF format, Alpha alpha)
{
    Bytes out;
    for (size_t i = 0; i + 4 <= rgba.size(); i += 4) {
        unsigned r = rgba[i], g = rgba[i + 1], b = rgba[i + 2], a = rgba[i + 3];
        if (alpha == Alpha::PngPremultiplied) {
            r = premultiplyPng(r, a);
            g = premultiplyPng(g, a);
            b = premultiplyPng(b, a);
        } else if (alpha == Alpha::TiffPremultiplied) {
            r = premultiplyTiff(r, a);
            g = premultiplyTiff(g, a);
            b = premultiplyTiff(b, a);
        }
        switch (format) {
        case PF::RGBA8888:
            out.insert(out.end(), {(unsigned char)r, (unsigned char)g, (unsigned char)b, (unsigned char)a});
            break;
        case PF::RGB888:
            out.insert(out.end(), {(unsigned char)r, (unsigned char)g, (unsigned char)b});
            break;
        case PF::I8:
            out.push_back((unsigned char)r);
            break;
        case PF::AI88:
            out.insert(out.end(), {(unsigned char)r, (unsigned char)a});
            break;
        case PF::RGB5A1: {
            uint16_t v = static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 3) << 6) | ((b >> 3) << 1) | (a >> 7));
            unsigned char word[2];
            memcpy(word, &v, 2);
            out.insert(out.end(), word, word + 2);
            break;
        }
        default:
            ADD_FAILURE() << "no reference conversion for format " << static_cast<int>(format);
        }
    }
    return out;
}

// Largest per-byte difference, and where the first largest one is.
struct Difference {
    int max = 0;
    size_t at = 0;
};

Difference compare(const unsigned char* actual, const Bytes& expected)
{
    Difference d;
    for (size_t i = 0; i < expected.size(); ++i) {
        int diff = std::abs(int(actual[i]) - int(expected[i]));
        if (diff > d.max) {
            d.max = diff;
            d.at = i;
        }
    }
    return d;
}

constexpr int kWidth = 37;
constexpr int kHeight = 23;

struct DecodeCase {
    const char* file;
    const char* reference; // convert's RGBA decode
    Image::Format type;
    PF format;
    Alpha alpha;
    bool premultipliedFlag;
    // Largest per-byte difference allowed from convert's own decode: 0 where
    // both go through the same library the same way.
    int tolerance;
};

const DecodeCase kDecodeCases[] = {
    {"png_rgba.png", "png_rgba.png.rgba", Image::Format::PNG, PF::RGBA8888, Alpha::PngPremultiplied, true, 0},
    {"png_rgb.png", "png_rgb.png.rgba", Image::Format::PNG, PF::RGB888, Alpha::Straight, false, 0},
    {"png_palette_trns.png", "png_palette_trns.png.rgba", Image::Format::PNG, PF::RGBA8888, Alpha::PngPremultiplied, true, 0},
    {"png_grey.png", "png_grey.png.rgba", Image::Format::PNG, PF::I8, Alpha::Straight, false, 0},
    {"png_grey4.png", "png_grey4.png.rgba", Image::Format::PNG, PF::I8, Alpha::Straight, false, 0},
    {"png_grey_alpha.png", "png_grey_alpha.png.rgba", Image::Format::PNG, PF::AI88, Alpha::Straight, false, 0},
    {"png_interlaced.png", "png_interlaced.png.rgba", Image::Format::PNG, PF::RGBA8888, Alpha::PngPremultiplied, true, 0},
    {"png_rgba.png.gz", "png_rgba.png.rgba", Image::Format::PNG, PF::RGBA8888, Alpha::PngPremultiplied, true, 0},
    {"png_rgba.png.ccz", "png_rgba.png.rgba", Image::Format::PNG, PF::RGBA8888, Alpha::PngPremultiplied, true, 0},
    {"jpg_baseline.jpg", "jpg_baseline.jpg.rgba", Image::Format::JPG, PF::RGB888, Alpha::Straight, false, 0},
    {"jpg_progressive.jpg", "jpg_progressive.jpg.rgba", Image::Format::JPG, PF::RGB888, Alpha::Straight, false, 0},
    {"jpg_grey.jpg", "jpg_grey.jpg.rgba", Image::Format::JPG, PF::I8, Alpha::Straight, false, 0},
    {"tiff_rgba_lzw.tif", "tiff_rgba_lzw.tif.rgba", Image::Format::TIFF, PF::RGBA8888, Alpha::TiffPremultiplied, true, 0},
    {"tiff_rgb_zip.tif", "tiff_rgb_zip.tif.rgba", Image::Format::TIFF, PF::RGBA8888, Alpha::TiffPremultiplied, true, 0},
    {"tiff_grey_msb.tif", "tiff_grey_msb.tif.rgba", Image::Format::TIFF, PF::RGBA8888, Alpha::TiffPremultiplied, true, 0},
    {"webp_lossless.webp", "webp_lossless.webp.rgba", Image::Format::WEBP, PF::RGBA8888, Alpha::Straight, false, 0},
    {"webp_lossy_alpha.webp", "webp_lossy_alpha.webp.rgba", Image::Format::WEBP, PF::RGBA8888, Alpha::Straight, false, 0},
    {"tga_raw32.tga", "tga_raw32.tga.rgba", Image::Format::TGA, PF::RGBA8888, Alpha::Straight, false, 0},
    {"tga_rle32.tga", "tga_rle32.tga.rgba", Image::Format::TGA, PF::RGBA8888, Alpha::Straight, false, 0},
    {"tga_raw24_top.tga", "tga_raw24_top.tga.rgba", Image::Format::TGA, PF::RGB888, Alpha::Straight, false, 0},
    {"tga_rle24.tga", "tga_rle24.tga.rgba", Image::Format::TGA, PF::RGB888, Alpha::Straight, false, 0},
    {"tga_grey.tga", "tga_grey.tga.rgba", Image::Format::TGA, PF::I8, Alpha::Straight, false, 0},
    {"tga_16_alpha.tga", "tga_16_alpha.tga.rgba", Image::Format::TGA, PF::RGB5A1, Alpha::Straight, false, 0},
    {"tga_16.tga", "tga_16.tga.rgba", Image::Format::TGA, PF::RGB5A1, Alpha::Straight, false, 0},
};

class ImageDecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(ImageDecodeTest, MatchesConvert)
{
    const DecodeCase& c = GetParam();
    Bytes file = readBytes(imagePath(c.file));
    Bytes reference = readBytes(imagePath(c.reference));
    ASSERT_FALSE(file.empty()) << c.file;
    ASSERT_EQ(reference.size(), size_t(kWidth * kHeight * 4)) << c.reference;

    ImageHolder image;
    ASSERT_TRUE(decode(image.get(), file)) << c.file;
    EXPECT_EQ(image->getFileType(), c.type);
    ASSERT_EQ(image->getRenderFormat(), c.format);
    EXPECT_EQ(image->getWidth(), kWidth);
    EXPECT_EQ(image->getHeight(), kHeight);
    EXPECT_EQ(image->hasPremultipliedAlpha(), c.premultipliedFlag);
    EXPECT_TRUE(image->getFilePath().empty());

    Bytes expected = expectedPixels(reference, c.format, c.alpha);
    ASSERT_EQ(image->getDataLen(), static_cast<ssize_t>(expected.size()));
    ASSERT_EQ(image->getDataLen(), ssize_t(kWidth) * kHeight * image->getBitPerPixel() / 8);
    Difference d = compare(image->getData(), expected);
    EXPECT_LE(d.max, c.tolerance) << c.file << ": byte " << d.at << " is " << int(image->getData()[d.at])
                                  << ", convert gives " << int(expected[d.at]);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ImageDecodeTest, ::testing::ValuesIn(kDecodeCases),
                         [](const ::testing::TestParamInfo<DecodeCase>& info) {
                             std::string name = info.param.file;
                             for (char& ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

// 16-bit samples keep their high byte (then RGBA is premultiplied): checked
// against convert's 16-bit decode of a file with real 16-bit content.
TEST(ImagePng, SixteenBitKeepsHighByte)
{
    Bytes reference16 = readBytes(imagePath("png_rgba16.png.rgba16"));
    ASSERT_EQ(reference16.size(), size_t(kWidth * kHeight * 8));
    Bytes reference;
    bool lowBytesVary = false;
    for (size_t i = 0; i < reference16.size(); i += 2) {
        reference.push_back(reference16[i]);
        lowBytesVary |= reference16[i + 1] != reference16[i];
    }
    ASSERT_TRUE(lowBytesVary) << "the fixture must hold real 16-bit samples";

    ImageHolder image;
    ASSERT_TRUE(decode(image.get(), readBytes(imagePath("png_rgba16.png"))));
    ASSERT_EQ(image->getRenderFormat(), PF::RGBA8888);
    Bytes expected = expectedPixels(reference, PF::RGBA8888, Alpha::PngPremultiplied);
    ASSERT_EQ(image->getDataLen(), static_cast<ssize_t>(expected.size()));
    EXPECT_EQ(compare(image->getData(), expected).max, 0);
}

TEST(ImageFile, ReadsThroughFileUtilsAndKeepsPath)
{
    ImageHolder image;
    std::string path = imagePath("png_rgb.png");
    ASSERT_TRUE(image->initWithImageFile(path));
    EXPECT_EQ(image->getFilePath(), path);
    EXPECT_EQ(image->getRenderFormat(), PF::RGB888);

    ImageHolder threadSafe;
    ASSERT_TRUE(threadSafe->initWithImageFileThreadSafe(path));
    EXPECT_EQ(threadSafe->getFilePath(), path);
    EXPECT_EQ(threadSafe->getDataLen(), image->getDataLen());

    ImageHolder missing;
    EXPECT_FALSE(missing->initWithImageFile(imagePath("no-such-image.png")));
}

TEST(ImageFile, SecondDecodeReplacesTheFirst)
{
    ImageHolder image;
    ASSERT_TRUE(decode(image.get(), readBytes(imagePath("png_rgba.png"))));
    ASSERT_TRUE(decode(image.get(), readBytes(imagePath("jpg_grey.jpg"))));
    EXPECT_EQ(image->getRenderFormat(), PF::I8);
    EXPECT_EQ(image->getDataLen(), kWidth * kHeight);
    EXPECT_FALSE(image->hasPremultipliedAlpha());
}

TEST(ImageDetection, ShortAndUnknownBuffers)
{
    corvid::test::LogCapture log;
    struct Case {
        Bytes bytes;
        Image::Format type;
    };
    const Case cases[] = {
        // Five bytes starting FF D8 are a JPEG candidate (and not a JPEG).
        {{0xFF, 0xD8, 0xFF, 0xE0, 0x00}, Image::Format::JPG},
        // Four are not.
        {{0xFF, 0xD8, 0xFF, 0xE0}, Image::Format::UNKNOWN},
        // A PNG signature alone is no PNG: it ends up as a TGA attempt.
        {{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, Image::Format::UNKNOWN},
        {{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0x00}, Image::Format::PNG},
        {{'I', 'I', 0x2A, 0x00, 0x08}, Image::Format::TIFF},
        {{'M', 'M', 0x00, 0x2A, 0x00}, Image::Format::TIFF},
        {{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P', 0}, Image::Format::WEBP},
        {{'D', 'D', 'S'}, Image::Format::S3TC},
        {{0xAB, 'K', 'T', 'X'}, Image::Format::ATITC},
        {{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}, Image::Format::UNKNOWN},
        {{'D'}, Image::Format::UNKNOWN},
    };
    for (const Case& c : cases) {
        ImageHolder image;
        EXPECT_FALSE(decode(image.get(), c.bytes)) << c.bytes.size() << " bytes";
        EXPECT_EQ(image->getFileType(), c.type) << c.bytes.size() << " bytes";
        EXPECT_EQ(image->getData(), nullptr);
    }
    EXPECT_TRUE(log.contains("Image: "));

    ImageHolder image;
    EXPECT_FALSE(image->initWithImageData(nullptr, 10));
    unsigned char one = 0;
    EXPECT_FALSE(image->initWithImageData(&one, 0));
}

TEST(ImageDetection, EtcHeaderRules)
{
    // PKM 10 headers: the encoded size rounds the real size up to whole
    // 4 x 4 blocks; anything else is not ETC and falls through to TGA.
    auto pkm = [](unsigned format, unsigned ew, unsigned eh, unsigned w, unsigned h) {
        Bytes b = {'P', 'K', 'M', ' ', '1', '0'};
        for (unsigned v : {format, ew, eh, w, h}) {
            b.push_back(static_cast<unsigned char>(v >> 8));
            b.push_back(static_cast<unsigned char>(v));
        }
        b.resize(16 + 8, 0); // one block of payload
        return b;
    };
    struct Case {
        Bytes bytes;
        Image::Format type;
    };
    const Case cases[] = {
        {pkm(0, 4, 4, 3, 1), Image::Format::ETC},
        {pkm(0, 8, 4, 4, 4), Image::Format::UNKNOWN}, // encoded width 4 above
        {pkm(1, 4, 4, 4, 4), Image::Format::UNKNOWN}, // format word not 0
        {pkm(0, 4, 4, 5, 4), Image::Format::UNKNOWN}, // encoded below real
    };
    for (const Case& c : cases) {
        ImageHolder image;
        image->initWithImageData(c.bytes.data(), static_cast<ssize_t>(c.bytes.size()));
        EXPECT_EQ(image->getFileType(), c.type);
    }
}

TEST(ImageWrappers, OneLayerOnlyAndDamagedWrappersFail)
{
    TempDir dir;
    // A gzip'd gzip file is unwrapped once: what is left is gzip, no image.
    ASSERT_EQ(run("gzip -n -c '" + imagePath("png_rgba.png.gz") + "' > '" + dir.file("twice.gz") + "'"), 0);
    ImageHolder twice;
    EXPECT_FALSE(decode(twice.get(), readBytes(dir.file("twice.gz"))));
    EXPECT_EQ(twice->getFileType(), Image::Format::UNKNOWN);

    // A CCZ whose stream is damaged gives false.
    Bytes ccz = readBytes(imagePath("png_rgba.png.ccz"));
    ccz[ccz.size() / 2] ^= 0x55;
    ImageHolder damaged;
    EXPECT_FALSE(decode(damaged.get(), ccz));
}

TEST(ImagePng, PremultipliesOnePixel)
{
    // (200, 100, 50, 128) is stored as (100, 50, 25, 128).
    TempDir dir;
    ASSERT_EQ(run("convert -size 1x1 'xc:rgba(200,100,50,0.50196)' -depth 8 PNG32:'" + dir.file("p.png") + "'"), 0);
    ImageHolder image;
    ASSERT_TRUE(decode(image.get(), readBytes(dir.file("p.png"))));
    ASSERT_EQ(image->getDataLen(), 4);
    const unsigned char* p = image->getData();
    EXPECT_EQ(Bytes(p, p + 4), (Bytes{100, 50, 25, 128}));
}

TEST(ImageTiff, FailedPixelReadIsAFailure)
{
    // Point the strip past the end of the file: the directory opens, the
    // pixels cannot be read.
    Bytes tif = readBytes(imagePath("tiff_rgb_zip.tif"));
    ASSERT_GE(tif.size(), 8u);
    ASSERT_EQ(tif[0], 'I');
    uint32_t ifd = tif[4] | tif[5] << 8 | tif[6] << 16 | uint32_t(tif[7]) << 24;
    unsigned count = tif[ifd] | tif[ifd + 1] << 8;
    bool patched = false;
    for (unsigned i = 0; i < count; ++i) {
        unsigned char* entry = &tif[ifd + 2 + 12 * i];
        unsigned tag = entry[0] | entry[1] << 8;
        unsigned type = entry[2] | entry[3] << 8;
        if (tag == 273 && type == 4) { // StripOffsets, one LONG
            uint32_t offset = static_cast<uint32_t>(tif.size() - 4);
            memcpy(entry + 8, &offset, 4);
            patched = true;
        }
    }
    ASSERT_TRUE(patched);
    corvid::test::LogCapture log;
    ImageHolder image;
    EXPECT_FALSE(decode(image.get(), tif));
    EXPECT_EQ(image->getFileType(), Image::Format::TIFF);
    EXPECT_TRUE(log.contains("Image: TIFF decode failed"));
}

TEST(ImageRawData, CopiesAndChecksLength)
{
    Bytes pixels(3 * 2 * 4);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<unsigned char>(i * 7);
    ImageHolder image;
    ASSERT_TRUE(image->initWithRawData(pixels.data(), ssize_t(pixels.size()), 3, 2, 8, true));
    EXPECT_EQ(image->getRenderFormat(), PF::RGBA8888);
    EXPECT_TRUE(image->hasPremultipliedAlpha());
    EXPECT_EQ(image->getFileType(), Image::Format::UNKNOWN);
    ASSERT_EQ(image->getDataLen(), 24);
    EXPECT_NE(image->getData(), pixels.data());
    EXPECT_EQ(Bytes(image->getData(), image->getData() + 24), pixels);

    ImageHolder straight;
    ASSERT_TRUE(straight->initWithRawData(pixels.data(), ssize_t(pixels.size()), 3, 2, 8, false));
    EXPECT_FALSE(straight->hasPremultipliedAlpha());

    // A buffer shorter than width x height x 4 is refused instead of overread.
    ImageHolder shortData;
    EXPECT_FALSE(shortData->initWithRawData(pixels.data(), ssize_t(pixels.size()) - 1, 3, 2, 8, false));
    ImageHolder empty;
    EXPECT_FALSE(empty->initWithRawData(pixels.data(), ssize_t(pixels.size()), 0, 2, 8, false));
    EXPECT_FALSE(empty->initWithRawData(pixels.data(), ssize_t(pixels.size()), 3, -2, 8, false));
}

TEST(ImageFormatQueries, ReadTheTableAndNeverThrow)
{
    ImageHolder fresh;
    EXPECT_EQ(fresh->getRenderFormat(), PF::NONE);
    EXPECT_TRUE(fresh->hasPremultipliedAlpha());
    EXPECT_EQ(fresh->getNumberOfMipmaps(), 0);
    EXPECT_EQ(fresh->getBitPerPixel(), 0);
    EXPECT_FALSE(fresh->hasAlpha());
    EXPECT_FALSE(fresh->isCompressed());

    ImageHolder rgb;
    ASSERT_TRUE(decode(rgb.get(), readBytes(imagePath("jpg_baseline.jpg"))));
    EXPECT_EQ(rgb->getBitPerPixel(), 24);
    EXPECT_FALSE(rgb->hasAlpha());
    EXPECT_FALSE(rgb->isCompressed());

    ImageHolder ai;
    ASSERT_TRUE(decode(ai.get(), readBytes(imagePath("png_grey_alpha.png"))));
    EXPECT_EQ(ai->getBitPerPixel(), 16);
    EXPECT_TRUE(ai->hasAlpha());

    for (PF f : {PF::PVRTC4A, PF::ETC, PF::S3TC_DXT1, PF::S3TC_DXT5, PF::ATC_RGB, PF::ATC_INTERPOLATED_ALPHA}) {
        const cc::Texture2D::PixelFormatInfo* info = cc::Texture2D::getPixelFormatInfo(f);
        ASSERT_NE(info, nullptr) << static_cast<int>(f);
        EXPECT_TRUE(info->compressed);
    }
    EXPECT_EQ(cc::Texture2D::getPixelFormatInfo(PF::NONE), nullptr);
    EXPECT_EQ(cc::Texture2D::getPixelFormatInfo(PF::AUTO), nullptr);
    EXPECT_EQ(cc::Texture2D::getPixelFormatInfo(static_cast<PF>(99)), nullptr);
}

// ---------------------------------------------------------------------------
// Saving

// PNG colour type (byte 25 of the file) of a saved PNG.
int pngColorType(const Bytes& png)
{
    return png.size() > 25 ? png[25] : -1;
}

bool isPngFile(const Bytes& bytes)
{
    static const unsigned char signature[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    return bytes.size() > 8 && memcmp(bytes.data(), signature, 8) == 0;
}

Bytes convertToRgba(const std::string& path)
{
    TempDir dir;
    std::string out = dir.file("out.rgba");
    if (run("convert '" + path + "' -depth 8 rgba:'" + out + "'") != 0)
        return {};
    return readBytes(out);
}

TEST(ImageSave, PngRoundTripsExactly)
{
    TempDir dir;
    for (const char* name : {"png_rgba.png", "png_rgb.png", "webp_lossless.webp"}) {
        SCOPED_TRACE(name);
        ImageHolder source;
        ASSERT_TRUE(decode(source.get(), readBytes(imagePath(name))));
        std::string saved = dir.file("saved.png");
        ASSERT_TRUE(source->saveToFile(saved, false));

        Bytes file = readBytes(saved);
        ASSERT_TRUE(isPngFile(file));
        EXPECT_EQ(pngColorType(file), source->hasAlpha() ? 6 : 2);
        ImageHolder back;
        ASSERT_TRUE(decode(back.get(), file));
        ASSERT_EQ(back->getRenderFormat(), source->getRenderFormat());
        ASSERT_EQ(back->getDataLen(), source->getDataLen());
        if (source->hasPremultipliedAlpha() == back->hasPremultipliedAlpha()) {
            EXPECT_EQ(memcmp(back->getData(), source->getData(), size_t(source->getDataLen())), 0);
        }

        // The file holds straight alpha: convert reads the source's colours.
        Bytes reference = readBytes(imagePath(std::string(name) + ".rgba"));
        Bytes seen = convertToRgba(saved);
        ASSERT_EQ(seen.size(), reference.size());
        if (!source->hasPremultipliedAlpha()) {
            EXPECT_EQ(seen, reference); // straight data are written as they are
        } else {
            // Premultiplied colours come back as the straight values that
            // premultiply to the stored ones.
            for (size_t i = 0; i < seen.size(); i += 4) {
                ASSERT_EQ(seen[i + 3], reference[i + 3]);
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ(premultiplyPng(seen[i + c], seen[i + 3]), premultiplyPng(reference[i + c], reference[i + 3]))
                        << "byte " << i + c;
            }
        }
        // No temporary file is left beside the result.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
        std::filesystem::remove(saved);
    }
}

TEST(ImageSave, NameDecidesTheFormat)
{
    TempDir dir;
    ImageHolder source;
    ASSERT_TRUE(decode(source.get(), readBytes(imagePath("png_rgba.png"))));

    // Upper-case PNG with isToRGB false: a 32-bit PNG.
    ASSERT_TRUE(source->saveToFile(dir.file("UPPER.PNG"), false));
    Bytes upper = readBytes(dir.file("UPPER.PNG"));
    ASSERT_TRUE(isPngFile(upper));
    EXPECT_EQ(pngColorType(upper), 6);

    // ".png" followed by a further extension still counts as PNG; the
    // default drops alpha: colours stay as stored.
    ASSERT_TRUE(source->saveToFile(dir.file("shot.png.bak")));
    Bytes bak = readBytes(dir.file("shot.png.bak"));
    ASSERT_TRUE(isPngFile(bak));
    EXPECT_EQ(pngColorType(bak), 2);
    Bytes seen = convertToRgba(dir.file("shot.png.bak"));
    ASSERT_EQ(seen.size(), size_t(source->getDataLen()));
    for (size_t i = 0; i < seen.size(); i += 4) {
        ASSERT_EQ(Bytes(seen.begin() + i, seen.begin() + i + 3),
                  Bytes(source->getData() + i, source->getData() + i + 3));
        ASSERT_EQ(seen[i + 3], 255);
    }

    // Anything else is JPEG, always 24-bit.
    ASSERT_TRUE(source->saveToFile(dir.file("shot.jpg"), false));
    Bytes jpg = readBytes(dir.file("shot.jpg"));
    ASSERT_GE(jpg.size(), 2u);
    EXPECT_EQ(jpg[0], 0xFF);
    EXPECT_EQ(jpg[1], 0xD8);
}

TEST(ImageSave, JpegReadsBackCloseToTheSource)
{
    TempDir dir;
    ImageHolder source;
    ASSERT_TRUE(decode(source.get(), readBytes(imagePath("png_rgb.png"))));
    ASSERT_TRUE(source->saveToFile(dir.file("out.jpg")));
    Bytes seen = convertToRgba(dir.file("out.jpg"));
    ASSERT_EQ(seen.size(), size_t(kWidth * kHeight * 4));
    int maxDiff = 0;
    double sum = 0;
    for (size_t i = 0, j = 0; i < seen.size(); i += 4, j += 3) {
        for (int c = 0; c < 3; ++c) {
            int d = std::abs(int(seen[i + c]) - int(source->getData()[j + c]));
            maxDiff = std::max(maxDiff, d);
            sum += d;
        }
    }
    EXPECT_LE(maxDiff, 6);
    EXPECT_LT(sum / (kWidth * kHeight * 3), 1.5);
}

TEST(ImageSave, ReportsFailures)
{
    corvid::test::LogCapture log;
    TempDir dir;
    ImageHolder source;
    ASSERT_TRUE(decode(source.get(), readBytes(imagePath("png_rgb.png"))));
    EXPECT_FALSE(source->saveToFile(dir.file("missing-folder/out.png")));
    EXPECT_FALSE(source->saveToFile(dir.file("missing-folder/out.jpg")));
    EXPECT_TRUE(log.contains("cannot write"));

    // Saving never replaces an existing file with a half-written one: a
    // folder in the way makes the rename fail and nothing is left behind.
    std::filesystem::create_directory(dir.file("taken.png"));
    EXPECT_FALSE(source->saveToFile(dir.file("taken.png")));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);

    // Only RGB888 and RGBA8888 images are saved; an empty image is not.
    ImageHolder grey;
    ASSERT_TRUE(decode(grey.get(), readBytes(imagePath("png_grey.png"))));
    EXPECT_FALSE(grey->saveToFile(dir.file("grey.png")));
    ImageHolder empty;
    EXPECT_FALSE(empty->saveToFile(dir.file("empty.png")));
}

// ---------------------------------------------------------------------------
// Damaged input: cut and bit-flipped copies of every fixture give false or a
// consistent image, never a crash (this runs under ASan + UBSan too).

const char* const kFuzzFiles[] = {
    "png_rgba.png",     "png_rgb.png",         "png_palette_trns.png", "png_grey4.png",
    "png_grey_alpha.png", "png_interlaced.png", "png_rgba16.png",      "png_rgba.png.gz",
    "png_rgba.png.ccz", "jpg_baseline.jpg",    "jpg_progressive.jpg",  "jpg_grey.jpg",
    "tiff_rgba_lzw.tif", "tiff_rgb_zip.tif",   "tiff_grey_msb.tif",    "webp_lossless.webp",
    "webp_lossy_alpha.webp", "tga_raw32.tga",  "tga_rle32.tga",        "tga_raw24_top.tga",
    "tga_rle24.tga",    "tga_grey.tga",        "tga_16_alpha.tga",
};

// A decoded image must be self-consistent: its length matches its size and
// format, and every byte can be read.
void expectConsistent(Image* image, const std::string& what)
{
    ASSERT_NE(image->getData(), nullptr) << what;
    ASSERT_GT(image->getWidth(), 0) << what;
    ASSERT_GT(image->getHeight(), 0) << what;
    ASSERT_EQ(image->getDataLen(),
              ssize_t(image->getWidth()) * image->getHeight() * image->getBitPerPixel() / 8)
        << what;
    unsigned sum = 0;
    for (ssize_t i = 0; i < image->getDataLen(); ++i)
        sum += image->getData()[i];
    (void)sum;
}

TEST(ImageDamaged, TruncatedCopiesFail)
{
    corvid::test::LogCapture log; // keeps the expected failure lines off the output
    for (const char* name : kFuzzFiles) {
        Bytes file = readBytes(imagePath(name));
        ASSERT_FALSE(file.empty()) << name;
        // Losing the last byte loses a required end marker or pixel byte,
        // except in TIFF, where the tail of the file may hold only tag values
        // the decoder never needs (libtiff just warns) and no pixel is lost.
        std::vector<size_t> cuts;
        if (std::string(name).find(".tif") == std::string::npos)
            cuts.push_back(file.size() - 1);
        for (size_t k = 1; k < 16; ++k)
            cuts.push_back(file.size() * k / 16);
        for (size_t cut : cuts) {
            ImageHolder image;
            EXPECT_FALSE(image->initWithImageData(file.data(), ssize_t(cut)))
                << name << " cut to " << cut << " of " << file.size() << " bytes";
        }
    }
}

TEST(ImageDamaged, BitFlippedCopiesNeverCrash)
{
    corvid::test::LogCapture log;
    uint32_t state = 0x2545F491u;
    auto next = [&state]() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    int decoded = 0, refused = 0;
    for (const char* name : kFuzzFiles) {
        const Bytes original = readBytes(imagePath(name));
        ASSERT_FALSE(original.empty()) << name;
        for (int round = 0; round < 150; ++round) {
            Bytes copy = original;
            int flips = 1 + int(next() % 4);
            // Half the rounds aim at the first 64 bytes, where the headers are.
            size_t span = (round % 2 == 0) ? std::min<size_t>(64, copy.size()) : copy.size();
            for (int f = 0; f < flips; ++f)
                copy[next() % span] ^= static_cast<unsigned char>(1u << (next() % 8));
            ImageHolder image;
            if (decode(image.get(), copy)) {
                ++decoded;
                expectConsistent(image.get(), std::string(name) + " round " + std::to_string(round));
            } else {
                ++refused;
                EXPECT_EQ(image->getData(), nullptr) << name << " round " << round;
            }
        }
    }
    // Both outcomes occur: flips in pixel data often go unnoticed (raw TGA),
    // flips in headers and checksummed streams are caught.
    EXPECT_GT(decoded, 0);
    EXPECT_GT(refused, 0);
}

} // namespace
