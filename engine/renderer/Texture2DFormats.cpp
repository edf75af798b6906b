// The pixel-format table, the default alpha pixel format and the CPU
// conversions between uncompressed pixel formats. Nothing here touches GL:
// the image decoders read the table on the texture loader thread.

#include "renderer/Texture2D.h"

#include <cstdlib>
#include <cstring>

namespace cc {

namespace {

// GL enum values (from the GLES 2 headers and the texture-format extensions).
constexpr uint32_t kGL_UNSIGNED_BYTE = 0x1401;
constexpr uint32_t kGL_ALPHA = 0x1906;
constexpr uint32_t kGL_RGB = 0x1907;
constexpr uint32_t kGL_RGBA = 0x1908;
constexpr uint32_t kGL_LUMINANCE = 0x1909;
constexpr uint32_t kGL_LUMINANCE_ALPHA = 0x190A;
constexpr uint32_t kGL_UNSIGNED_SHORT_4_4_4_4 = 0x8033;
constexpr uint32_t kGL_UNSIGNED_SHORT_5_5_5_1 = 0x8034;
constexpr uint32_t kGL_UNSIGNED_SHORT_5_6_5 = 0x8363;
constexpr uint32_t kGL_BGRA_EXT = 0x80E1;
constexpr uint32_t kGL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG = 0x8C00;
constexpr uint32_t kGL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG = 0x8C01;
constexpr uint32_t kGL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG = 0x8C02;
constexpr uint32_t kGL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG = 0x8C03;
constexpr uint32_t kGL_ETC1_RGB8_OES = 0x8D64;
constexpr uint32_t kGL_COMPRESSED_RGBA_S3TC_DXT1_EXT = 0x83F1;
constexpr uint32_t kGL_COMPRESSED_RGBA_S3TC_DXT3_EXT = 0x83F2;
constexpr uint32_t kGL_COMPRESSED_RGBA_S3TC_DXT5_EXT = 0x83F3;
constexpr uint32_t kGL_ATC_RGB_AMD = 0x8C92;
constexpr uint32_t kGL_ATC_RGBA_EXPLICIT_ALPHA_AMD = 0x8C93;
constexpr uint32_t kGL_ATC_RGBA_INTERPOLATED_ALPHA_AMD = 0x87EE;
constexpr uint32_t kNone = Texture2D::kNoGLEnum;

using PF = Texture2D::PixelFormat;

Texture2D::PixelFormatInfoMap makeTable()
{
    return {
        {PF::BGRA8888, {kGL_BGRA_EXT, kGL_BGRA_EXT, kGL_UNSIGNED_BYTE, 32, false, true}},
        {PF::RGBA8888, {kGL_RGBA, kGL_RGBA, kGL_UNSIGNED_BYTE, 32, false, true}},
        {PF::RGBA4444, {kGL_RGBA, kGL_RGBA, kGL_UNSIGNED_SHORT_4_4_4_4, 16, false, true}},
        {PF::RGB5A1, {kGL_RGBA, kGL_RGBA, kGL_UNSIGNED_SHORT_5_5_5_1, 16, false, true}},
        {PF::RGB565, {kGL_RGB, kGL_RGB, kGL_UNSIGNED_SHORT_5_6_5, 16, false, false}},
        {PF::RGB888, {kGL_RGB, kGL_RGB, kGL_UNSIGNED_BYTE, 24, false, false}},
        {PF::A8, {kGL_ALPHA, kGL_ALPHA, kGL_UNSIGNED_BYTE, 8, false, false}},
        {PF::I8, {kGL_LUMINANCE, kGL_LUMINANCE, kGL_UNSIGNED_BYTE, 8, false, false}},
        {PF::AI88, {kGL_LUMINANCE_ALPHA, kGL_LUMINANCE_ALPHA, kGL_UNSIGNED_BYTE, 16, false, true}},
        {PF::PVRTC2, {kGL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, kNone, kNone, 2, true, false}},
        {PF::PVRTC2A, {kGL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, kNone, kNone, 2, true, true}},
        {PF::PVRTC4, {kGL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, kNone, kNone, 4, true, false}},
        {PF::PVRTC4A, {kGL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, kNone, kNone, 4, true, true}},
        {PF::ETC, {kGL_ETC1_RGB8_OES, kNone, kNone, 4, true, false}},
        {PF::S3TC_DXT1, {kGL_COMPRESSED_RGBA_S3TC_DXT1_EXT, kNone, kNone, 4, true, true}},
        {PF::S3TC_DXT3, {kGL_COMPRESSED_RGBA_S3TC_DXT3_EXT, kNone, kNone, 8, true, true}},
        {PF::S3TC_DXT5, {kGL_COMPRESSED_RGBA_S3TC_DXT5_EXT, kNone, kNone, 8, true, true}},
        {PF::ATC_RGB, {kGL_ATC_RGB_AMD, kNone, kNone, 4, true, false}},
        {PF::ATC_EXPLICIT_ALPHA, {kGL_ATC_RGBA_EXPLICIT_ALPHA_AMD, kNone, kNone, 8, true, true}},
        {PF::ATC_INTERPOLATED_ALPHA, {kGL_ATC_RGBA_INTERPOLATED_ALPHA_AMD, kNone, kNone, 8, true, true}},
    };
}

// Set on the main thread before any loading starts; read by loader threads.
PF g_defaultAlphaPixelFormat = PF::AUTO;

} // namespace

const Texture2D::PixelFormatInfoMap& Texture2D::getPixelFormatInfoMap()
{
    static const PixelFormatInfoMap table = makeTable();
    return table;
}

const Texture2D::PixelFormatInfo* Texture2D::getPixelFormatInfo(PixelFormat format)
{
    const PixelFormatInfoMap& table = getPixelFormatInfoMap();
    auto it = table.find(format);
    return it == table.end() ? nullptr : &it->second;
}

void Texture2D::setDefaultAlphaPixelFormat(PixelFormat format)
{
    g_defaultAlphaPixelFormat = format;
}

Texture2D::PixelFormat Texture2D::getDefaultAlphaPixelFormat()
{
    return g_defaultAlphaPixelFormat;
}

// ---------------------------------------------------------------- conversion

namespace {

// One pixel as 8-bit channels. Grey sources give R = G = B = I; sources
// without alpha give A = 255.
struct RGBA {
    unsigned r, g, b, a;
};

int bytesPerPixel(PF format)
{
    switch (format) {
    case PF::RGBA8888: return 4;
    case PF::RGB888: return 3;
    case PF::AI88:
    case PF::RGB565:
    case PF::RGBA4444:
    case PF::RGB5A1: return 2;
    case PF::A8:
    case PF::I8: return 1;
    default: return 0;
    }
}

// Whether the converter of an origin produces a target.
bool convertible(PF origin, PF target)
{
    switch (origin) {
    case PF::I8:
        return target == PF::RGBA8888 || target == PF::RGB888 || target == PF::RGB565 || target == PF::AI88 ||
               target == PF::RGBA4444 || target == PF::RGB5A1;
    case PF::AI88:
        return target == PF::RGBA8888 || target == PF::RGB888 || target == PF::RGB565 || target == PF::A8 ||
               target == PF::I8 || target == PF::RGBA4444 || target == PF::RGB5A1;
    case PF::RGB888:
        return target == PF::RGBA8888 || target == PF::RGB565 || target == PF::I8 || target == PF::AI88 ||
               target == PF::RGBA4444 || target == PF::RGB5A1;
    case PF::RGBA8888:
        return target == PF::RGB888 || target == PF::RGB565 || target == PF::A8 || target == PF::I8 ||
               target == PF::AI88 || target == PF::RGBA4444 || target == PF::RGB5A1;
    default:
        return false;
    }
}

RGBA readPixel(PF origin, const unsigned char* p)
{
    switch (origin) {
    case PF::I8: return {p[0], p[0], p[0], 255};
    case PF::AI88: return {p[0], p[0], p[0], p[1]};
    case PF::RGB888: return {p[0], p[1], p[2], 255};
    default: return {p[0], p[1], p[2], p[3]}; // RGBA8888
    }
}

// Luminance of a colour, rounded, in integer arithmetic.
unsigned char grey(const RGBA& c)
{
    return static_cast<unsigned char>((299 * c.r + 587 * c.g + 114 * c.b + 500) / 1000);
}

void writeWord(unsigned char* out, unsigned value)
{
    const uint16_t word = static_cast<uint16_t>(value);
    std::memcpy(out, &word, sizeof(word)); // native-endian 16-bit word
}

void writePixel(PF target, const RGBA& c, unsigned char* out)
{
    switch (target) {
    case PF::RGBA8888:
        out[0] = static_cast<unsigned char>(c.r);
        out[1] = static_cast<unsigned char>(c.g);
        out[2] = static_cast<unsigned char>(c.b);
        out[3] = static_cast<unsigned char>(c.a);
        break;
    case PF::RGB888:
        out[0] = static_cast<unsigned char>(c.r);
        out[1] = static_cast<unsigned char>(c.g);
        out[2] = static_cast<unsigned char>(c.b);
        break;
    case PF::RGB565:
        writeWord(out, ((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3));
        break;
    case PF::RGBA4444:
        writeWord(out, ((c.r >> 4) << 12) | ((c.g >> 4) << 8) | ((c.b >> 4) << 4) | (c.a >> 4));
        break;
    case PF::RGB5A1:
        writeWord(out, ((c.r >> 3) << 11) | ((c.g >> 3) << 6) | ((c.b >> 3) << 1) | (c.a >> 7));
        break;
    case PF::A8:
        out[0] = static_cast<unsigned char>(c.a);
        break;
    case PF::I8:
        out[0] = grey(c);
        break;
    case PF::AI88:
        out[0] = grey(c);
        out[1] = static_cast<unsigned char>(c.a);
        break;
    default:
        break;
    }
}

} // namespace

Texture2D::PixelFormat Texture2D::convertDataToFormat(const unsigned char* data, ssize_t dataLen,
                                                      PixelFormat originFormat, PixelFormat format,
                                                      unsigned char** outData, ssize_t* outDataLen)
{
    if (!outData || !outDataLen)
        return originFormat;
    *outData = const_cast<unsigned char*>(data);
    *outDataLen = dataLen;
    if (format == originFormat || format == PF::AUTO || !data || dataLen <= 0 ||
        !convertible(originFormat, format))
        return originFormat;

    const int inBytes = bytesPerPixel(originFormat);
    const int outBytes = bytesPerPixel(format);
    const size_t pixels = static_cast<size_t>(dataLen) / static_cast<size_t>(inBytes);
    if (pixels == 0)
        return originFormat;
    unsigned char* out = static_cast<unsigned char*>(std::malloc(pixels * static_cast<size_t>(outBytes)));
    if (!out)
        return originFormat;
    for (size_t i = 0; i < pixels; ++i)
        writePixel(format, readPixel(originFormat, data + i * inBytes), out + i * outBytes);
    *outData = out;
    *outDataLen = static_cast<ssize_t>(pixels * static_cast<size_t>(outBytes));
    return format;
}

} // namespace cc
