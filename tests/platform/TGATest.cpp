// The TGA reader: header rules, raw and run-length pixels, row order, and
// damaged files. Whole-file decoding of ImageMagick's TGA output against
// convert's own decode is in ImageTest.

#include "platform/TGAlib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

#include "platform/Image.h"
#include "renderer/Texture2D.h"
#include "support/TestSupport.h"

namespace {

using Bytes = std::vector<unsigned char>;
using cc::tImageTGA;

struct TgaDeleter {
    void operator()(tImageTGA* t) const { cc::tgaDestroy(t); }
};
using TgaPtr = std::unique_ptr<tImageTGA, TgaDeleter>;

// An 18-byte header followed by the given bytes.
Bytes tga(unsigned type, unsigned width, unsigned height, unsigned depth, unsigned descriptor,
          std::initializer_list<unsigned> body, unsigned idLength = 0)
{
    Bytes b(18, 0);
    b[0] = static_cast<unsigned char>(idLength);
    b[2] = static_cast<unsigned char>(type);
    b[12] = static_cast<unsigned char>(width);
    b[13] = static_cast<unsigned char>(width >> 8);
    b[14] = static_cast<unsigned char>(height);
    b[15] = static_cast<unsigned char>(height >> 8);
    b[16] = static_cast<unsigned char>(depth);
    b[17] = static_cast<unsigned char>(descriptor);
    for (unsigned v : body)
        b.push_back(static_cast<unsigned char>(v));
    return b;
}

TgaPtr load(const Bytes& b)
{
    return TgaPtr(cc::tgaLoadBuffer(b.data(), static_cast<ssize_t>(b.size())));
}

Bytes pixels(const tImageTGA* t)
{
    size_t n = size_t(t->width) * t->height * (t->pixelDepth / 8);
    return Bytes(t->imageData, t->imageData + n);
}

TEST(TgaReader, RawTrueColourSwapsRedAndBlue)
{
    // 2 x 2, 32-bit, pixels stored B, G, R, A; bottom row first in the file.
    TgaPtr t = load(tga(2, 2, 2, 32, 0x08,
                        {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
    ASSERT_TRUE(t);
    ASSERT_EQ(t->status, cc::TGA_OK);
    EXPECT_EQ(t->width, 2);
    EXPECT_EQ(t->height, 2);
    EXPECT_EQ(t->flipped, 0);
    EXPECT_EQ(pixels(t.get()), (Bytes{3, 2, 1, 4, 7, 6, 5, 8, 11, 10, 9, 12, 15, 14, 13, 16}));
}

TEST(TgaReader, TopOriginRowsAreTurnedOver)
{
    // 1 x 3 grey, descriptor bit 5: stored top row first; the record keeps
    // the bottom row first.
    TgaPtr top = load(tga(3, 1, 3, 8, 0x20, {10, 20, 30}));
    ASSERT_EQ(top->status, cc::TGA_OK);
    EXPECT_EQ(top->flipped, 0);
    EXPECT_EQ(pixels(top.get()), (Bytes{30, 20, 10}));

    TgaPtr bottom = load(tga(3, 1, 3, 8, 0x00, {10, 20, 30}));
    ASSERT_EQ(bottom->status, cc::TGA_OK);
    EXPECT_EQ(pixels(bottom.get()), (Bytes{10, 20, 30}));
}

TEST(TgaReader, RunLengthPackets)
{
    // 0x83: one pixel repeated four times; 0x02: three raw pixels.
    TgaPtr t = load(tga(10, 7, 1, 24, 0, {0x83, 1, 2, 3, 0x02, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    ASSERT_EQ(t->status, cc::TGA_OK);
    EXPECT_EQ(pixels(t.get()),
              (Bytes{3, 2, 1, 3, 2, 1, 3, 2, 1, 3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10}));

    // A packet may run across rows.
    TgaPtr rows = load(tga(10, 2, 2, 8, 0, {0x82, 9, 0x00, 4}));
    ASSERT_EQ(rows->status, cc::TGA_OK);
    EXPECT_EQ(pixels(rows.get()), (Bytes{9, 9, 9, 4}));
}

TEST(TgaReader, StatusForUnsupportedAndDamagedFiles)
{
    struct Case {
        const char* what;
        Bytes bytes;
        int status;
    };
    Bytes shortRaw = tga(2, 2, 1, 24, 0, {1, 2, 3, 4, 5, 6});
    shortRaw.pop_back();
    const Case cases[] = {
        {"colour-mapped", tga(1, 1, 1, 8, 0, {0}), cc::TGA_ERROR_INDEXED_COLOR},
        {"type 9", tga(9, 1, 1, 8, 0, {0}), cc::TGA_ERROR_COMPRESSED_FILE},
        {"type 11", tga(11, 1, 1, 8, 0, {0}), cc::TGA_ERROR_COMPRESSED_FILE},
        {"depth 15", tga(2, 1, 1, 15, 0, {0, 0}), cc::TGA_ERROR_COMPRESSED_FILE},
        {"depth 0", tga(2, 1, 1, 0, 0, {}), cc::TGA_ERROR_COMPRESSED_FILE},
        {"depth 64", tga(2, 1, 1, 64, 0, {0, 0, 0, 0, 0, 0, 0, 0}), cc::TGA_ERROR_COMPRESSED_FILE},
        {"raw one byte short", shortRaw, cc::TGA_ERROR_READING_FILE},
        {"17-byte header", Bytes(17, 0), cc::TGA_ERROR_MEMORY},
        // Run-length data that end before every pixel is written.
        {"run-length cut in a pixel", tga(10, 4, 1, 24, 0, {0x83, 1, 2}), cc::TGA_ERROR_READING_FILE},
        {"run-length cut before a packet", tga(10, 4, 1, 24, 0, {0x81, 1, 2, 3}), cc::TGA_ERROR_READING_FILE},
        {"run-length no packets", tga(10, 4, 1, 24, 0, {}), cc::TGA_ERROR_READING_FILE},
        // 65535 x 65535 x 4 announced by a 30-byte file: refused before allocating.
        {"huge raw", tga(2, 0xFFFF, 0xFFFF, 32, 0, {1, 2, 3, 4}), cc::TGA_ERROR_READING_FILE},
        {"huge run-length", tga(10, 0xFFFF, 0xFFFF, 32, 0, {0xFF, 1, 2, 3, 4}), cc::TGA_ERROR_READING_FILE},
    };
    for (const Case& c : cases) {
        TgaPtr t = load(c.bytes);
        ASSERT_TRUE(t) << c.what;
        EXPECT_EQ(t->status, c.status) << c.what;
    }
    EXPECT_EQ(cc::tgaLoadBuffer(nullptr, 10), nullptr);
    cc::tgaDestroy(nullptr);
}

TEST(TgaReader, WidthAndHeightAreUnsigned)
{
    // 40000 x 1 grey: the width field's top bit is set.
    Bytes b = tga(3, 40000, 1, 8, 0, {});
    for (unsigned i = 0; i < 40000; ++i)
        b.push_back(static_cast<unsigned char>(i));
    TgaPtr t = load(b);
    ASSERT_EQ(t->status, cc::TGA_OK);
    EXPECT_EQ(t->width, 40000);
    EXPECT_EQ(t->imageData[39999], static_cast<unsigned char>(39999));
}

TEST(TgaReader, ImageIdAndColourMapAreSkipped)
{
    // A 3-byte image id before the pixels.
    TgaPtr id = load(tga(3, 2, 1, 8, 0, {'a', 'b', 'c', 7, 8}, 3));
    ASSERT_EQ(id->status, cc::TGA_OK);
    EXPECT_EQ(pixels(id.get()), (Bytes{7, 8}));

    // A true-colour image that carries a 2-entry, 24-bit colour map anyway.
    Bytes mapped = tga(2, 1, 1, 24, 0, {0, 0, 0, 0, 0, 0, 1, 2, 3});
    mapped[1] = 1;   // colour map present
    mapped[5] = 2;   // two entries
    mapped[7] = 24;  // of 24 bits
    TgaPtr withMap = load(mapped);
    ASSERT_EQ(withMap->status, cc::TGA_OK);
    EXPECT_EQ(pixels(withMap.get()), (Bytes{3, 2, 1}));

    // A map that runs past the end of the file.
    mapped[5] = 200;
    EXPECT_EQ(load(mapped)->status, cc::TGA_ERROR_READING_FILE);
}

TEST(TgaReader, LoadReadsFilesThroughFileUtils)
{
    TgaPtr t(cc::tgaLoad(corvid::test::fixture("images/tga_rle24.tga").c_str()));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->status, cc::TGA_OK);
    EXPECT_EQ(t->width, 37);
    EXPECT_EQ(t->height, 23);
    EXPECT_EQ(t->pixelDepth, 24);
    EXPECT_EQ(cc::tgaLoad(corvid::test::fixture("images/no-such-file.tga").c_str()), nullptr);
}

// Through Image: rows come out top row first and 16-bit pixels in the
// RGB5A1 upload layout.
class TgaImageHolder {
public:
    TgaImageHolder() : _image(new cc::Image()) {}
    ~TgaImageHolder() { _image->release(); }
    TgaImageHolder(const TgaImageHolder&) = delete;
    TgaImageHolder& operator=(const TgaImageHolder&) = delete;
    cc::Image* operator->() const { return _image; }

private:
    cc::Image* _image;
};

TEST(TgaImage, RowsAreTopFirstWhateverTheFileOrder)
{
    using PF = cc::Texture2D::PixelFormat;
    // 1 x 3 grey: bottom-origin file stores 30 (bottom), 20, 10 (top).
    for (unsigned descriptor : {0x00u, 0x20u}) {
        Bytes b = descriptor ? tga(3, 1, 3, 8, descriptor, {10, 20, 30}) : tga(3, 1, 3, 8, descriptor, {30, 20, 10});
        TgaImageHolder image;
        ASSERT_TRUE(image->initWithImageData(b.data(), ssize_t(b.size())));
        EXPECT_EQ(image->getFileType(), cc::Image::Format::TGA);
        EXPECT_EQ(image->getRenderFormat(), PF::I8);
        EXPECT_FALSE(image->hasPremultipliedAlpha());
        ASSERT_EQ(image->getDataLen(), 3);
        EXPECT_EQ(Bytes(image->getData(), image->getData() + 3), (Bytes{10, 20, 30})) << descriptor;
    }
}

TEST(TgaImage, SixteenBitBecomesRgb5a1)
{
    // A1R5G5B5 little-endian: red 31, green 0, blue 1, alpha bit set / clear.
    const uint16_t opaqueRed = 0x8000 | (31 << 10) | 1;
    const uint16_t clearGreen = (17 << 5);
    Bytes b = tga(2, 2, 1, 16, 0x01,
                  {opaqueRed & 0xFFu, opaqueRed >> 8u, clearGreen & 0xFFu, clearGreen >> 8u});
    TgaImageHolder image;
    ASSERT_TRUE(image->initWithImageData(b.data(), ssize_t(b.size())));
    ASSERT_EQ(image->getRenderFormat(), cc::Texture2D::PixelFormat::RGB5A1);
    ASSERT_EQ(image->getDataLen(), 4);
    uint16_t words[2];
    memcpy(words, image->getData(), 4);
    EXPECT_EQ(words[0], (31 << 11) | (1 << 1) | 1);
    EXPECT_EQ(words[1], 17 << 6);

    // Without alpha bits in the descriptor the top bit is ignored: opaque.
    b[17] = 0x00;
    TgaImageHolder opaque;
    ASSERT_TRUE(opaque->initWithImageData(b.data(), ssize_t(b.size())));
    memcpy(words, opaque->getData(), 4);
    EXPECT_EQ(words[1], (17 << 6) | 1);
}

TEST(TgaImage, UnsupportedCombinationsFail)
{
    corvid::test::LogCapture log;
    struct Case {
        const char* what;
        Bytes bytes;
    };
    const Case cases[] = {
        {"grey at 16 bits", tga(3, 1, 1, 16, 0, {1, 2})},
        {"true colour at 8 bits", tga(2, 1, 1, 8, 0, {1})},
        {"zero width", tga(2, 0, 1, 24, 0, {})},
        {"early end of run-length data", tga(10, 4, 1, 24, 0, {0x81, 1, 2, 3})},
    };
    for (const Case& c : cases) {
        TgaImageHolder image;
        EXPECT_FALSE(image->initWithImageData(c.bytes.data(), ssize_t(c.bytes.size()))) << c.what;
        EXPECT_EQ(image->getData(), nullptr) << c.what;
    }
    EXPECT_TRUE(log.contains("Image: unrecognised or damaged image data"));
}

} // namespace
