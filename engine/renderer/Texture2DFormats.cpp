// The default alpha pixel format and the CPU conversions between
// uncompressed pixel formats. Nothing here touches GL. The format table
// itself is in platform/TexturePixelFormat.cpp.

#include "renderer/Texture2D.h"

#include <cstdlib>
#include <cstring>

namespace cc {

namespace {

using PF = Texture2D::PixelFormat;

// Set on the main thread before any loading starts; read by loader threads.
PF g_defaultAlphaPixelFormat = PF::AUTO;

} // namespace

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
    // Each channel is 0..255. Wider unsigned fields let the shifts in writePixel and the weighted
    // sum in grey (at most 255500) run without overflow.
    unsigned r, g, b, a;
};

int bytesPerPixel(PF format)
{
    // Covers the origins and targets that convertible accepts. A format added there needs its size
    // here, or convertDataToFormat would divide by 0 or allocate too little.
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
    // A8 is accepted only from the origins that carry alpha, AI88 and RGBA8888; from the others it
    // would be a constant 255. Each target listed here needs a case in writePixel, otherwise the
    // malloc'd output would stay uninitialised.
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
    // Reached for RGBA8888 alone, because convertible has already turned away origins without a
    // case here.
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
    // memcpy stores the word without assuming that out is aligned for uint16_t.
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
        // Low bits are dropped, not rounded: (255, 128, 0) becomes 31, 32, 0 and packs to 0xFC00.
        writeWord(out, ((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3));
        break;
    case PF::RGBA4444:
        // Red lands in the top four bits and alpha in the lowest: (255, 128, 0, 255) packs to
        // 0xF80F.
        writeWord(out, ((c.r >> 4) << 12) | ((c.g >> 4) << 8) | ((c.b >> 4) << 4) | (c.a >> 4));
        break;
    case PF::RGB5A1:
        // Alpha keeps its top bit only, so 127 becomes 0 and 128 becomes 1.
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
    // Once both pointers are known to be valid, the outputs are set to the unconverted input, so
    // every later early return already hands back a consistent result that the caller must not
    // free as a new buffer.
    if (!outData || !outDataLen)
        return originFormat;
    *outData = const_cast<unsigned char*>(data);
    *outDataLen = dataLen;
    // NONE and compressed formats are stopped by convertible, so the sizes fetched below are never
    // 0.
    if (format == originFormat || format == PF::AUTO || !data || dataLen <= 0 ||
        !convertible(originFormat, format))
        return originFormat;

    const int inBytes = bytesPerPixel(originFormat);
    const int outBytes = bytesPerPixel(format);
    // Trailing bytes that do not fill a pixel are ignored: 10 bytes of RGB888 are 3 pixels, which
    // become 12 bytes of RGBA8888.
    const size_t pixels = static_cast<size_t>(dataLen) / static_cast<size_t>(inBytes);
    if (pixels == 0)
        return originFormat;
    unsigned char* out = static_cast<unsigned char*>(std::malloc(pixels * static_cast<size_t>(outBytes)));
    // Running out of memory looks like "nothing converted": the caller gets the origin format and
    // must treat the data as such.
    if (!out)
        return originFormat;
    for (size_t i = 0; i < pixels; ++i)
        writePixel(format, readPixel(originFormat, data + i * inBytes), out + i * outBytes);
    *outData = out;
    *outDataLen = static_cast<ssize_t>(pixels * static_cast<size_t>(outBytes));
    return format;
}

} // namespace cc
