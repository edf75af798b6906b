// The table of texture pixel formats: how each is uploaded. Nothing here
// touches GL; the image decoders read it on the texture loader thread.

#include "platform/TexturePixelFormat.h"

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
constexpr uint32_t kNone = kTextureNoGLEnum;

using PF = TexturePixelFormat;

// Besides the plain and PVRTC formats the table holds ETC1, S3TC and ATC:
// without their rows a GPU that takes those blocks could never be handed
// them, and every such upload would fail.
TexturePixelFormatInfoMap makeTable()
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
} // namespace

const TexturePixelFormatInfoMap& texturePixelFormatInfoMap()
{
    static const TexturePixelFormatInfoMap table = makeTable();
    return table;
}

const TexturePixelFormatInfo* texturePixelFormatInfo(TexturePixelFormat format)
{
    const TexturePixelFormatInfoMap& table = texturePixelFormatInfoMap();
    auto it = table.find(format);
    return it == table.end() ? nullptr : &it->second;
}

} // namespace cc
