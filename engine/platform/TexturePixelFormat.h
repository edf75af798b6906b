#pragma once
// The pixel formats a texture can be uploaded in, and how each is uploaded.
//
// Images record the format their pixels render to, and textures upload in
// it, so the enumeration and its table sit below both. Texture2D names them
// Texture2D::PixelFormat, Texture2D::PixelFormatInfo and
// Texture2D::getPixelFormatInfo. The table holds plain numeric GL enum
// values: this header pulls in no GL headers, and the image decoders read
// the table on the texture loader thread.

#include <cstdint>
#include <map>

namespace cc {

enum class TexturePixelFormat : int {
    AUTO = 0,
    BGRA8888 = 1,
    RGBA8888 = 2,
    RGB888 = 3,
    RGB565 = 4,
    A8 = 5,
    I8 = 6,
    AI88 = 7,
    RGBA4444 = 8,
    RGB5A1 = 9,
    PVRTC4 = 10,
    PVRTC4A = 11,
    PVRTC2 = 12,
    PVRTC2A = 13,
    ETC = 14,
    S3TC_DXT1 = 15,
    S3TC_DXT3 = 16,
    S3TC_DXT5 = 17,
    ATC_RGB = 18,
    ATC_EXPLICIT_ALPHA = 19,
    ATC_INTERPOLATED_ALPHA = 20,
    DEFAULT = AUTO,
    NONE = -1
};

// How a format is uploaded: GL internal format, format and type (the value
// kTextureNoGLEnum stands for "none", as for compressed formats), bits per
// pixel, whether the data are block-compressed and whether they carry alpha.
struct TexturePixelFormatInfo {
    uint32_t internalFormat;
    uint32_t format;
    uint32_t type;
    int bpp;
    bool compressed;
    bool alpha;
};
constexpr uint32_t kTextureNoGLEnum = 0xFFFFFFFFu;

using TexturePixelFormatInfoMap = std::map<TexturePixelFormat, TexturePixelFormatInfo>;

// Every format except AUTO and NONE has an entry.
const TexturePixelFormatInfoMap& texturePixelFormatInfoMap();
// The entry of a format, or null for AUTO, NONE and values outside the
// enumeration. Never throws.
const TexturePixelFormatInfo* texturePixelFormatInfo(TexturePixelFormat format);

// One level of a mipmap chain: its bytes and their count.
struct MipmapInfo {
    unsigned char* address = nullptr;
    int len = 0;
};

} // namespace cc
