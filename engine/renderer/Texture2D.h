#pragma once
// One GL 2-D texture and the pixel formats it can be uploaded in.
//
// A Texture2D uploads decoded images, raw pixel data or a precomputed mipmap
// chain, converting uncompressed pixels to a requested format first. It
// carries its size in pixels, its content size, the used part of the texture
// (max S and T), a premultiplied-alpha flag and the program of its immediate
// draw functions.
//
// The format table and the default alpha pixel format are also read by the
// image decoders on the texture loader thread; the table uses plain numeric
// GL enum values, so this header pulls in no GL headers. Everything else is
// main (GL) thread only.

#include "platform/FontDefinition.h"
#include "platform/TexturePixelFormat.h"
#include "base/Ref.h"
#include "math/Geometry.h"
#include "math/Vec2.h"

#include <cstdint>
#include <map>
#include <string>
#include <sys/types.h>

namespace cc {

class GLProgram;
class Image;

class Texture2D : public Ref {
public:
    // The formats and their upload table live in platform/TexturePixelFormat.h,
    // below the image decoders that record them; these are their names here.
    using PixelFormat = TexturePixelFormat;
    using PixelFormatInfo = TexturePixelFormatInfo;
    static constexpr uint32_t kNoGLEnum = kTextureNoGLEnum;
    using PixelFormatInfoMap = TexturePixelFormatInfoMap;

    // GL filters and wraps, in the order setTexParameters applies them.
    struct TexParams {
        uint32_t minFilter;
        uint32_t magFilter;
        uint32_t wrapS;
        uint32_t wrapT;
    };

    // Every format except AUTO and NONE has an entry.
    static const PixelFormatInfoMap& getPixelFormatInfoMap() { return texturePixelFormatInfoMap(); }
    // The entry of a format, or null for AUTO, NONE and values outside the
    // enumeration. Never throws.
    static const PixelFormatInfo* getPixelFormatInfo(PixelFormat format) { return texturePixelFormatInfo(format); }

    // Target format of uploads that name none (AUTO at start).
    static void setDefaultAlphaPixelFormat(PixelFormat format);
    static PixelFormat getDefaultAlphaPixelFormat();

    // Converts width x height pixels (derived from dataLen and the origin's
    // bytes per pixel) from originFormat to format. Returns the format of
    // *outData: the target when a conversion ran (*outData is then a new
    // malloc'd buffer the caller frees), otherwise the origin with *outData =
    // data and *outDataLen = dataLen. Only I8, AI88, RGB888 and RGBA8888
    // origins convert; AUTO or the origin itself as target converts nothing.
    static PixelFormat convertDataToFormat(const unsigned char* data, ssize_t dataLen, PixelFormat originFormat,
                                           PixelFormat format, unsigned char** outData, ssize_t* outDataLen);

    // An empty texture: no GL name, format AUTO, antialiased.
    Texture2D();
    ~Texture2D() override;

    virtual std::string getDescription() const;

    // Deletes the GL texture (when there is one) and forgets its name.
    void releaseGLTexture();

    // Uploads one level. contentSize is not used: the content size becomes
    // the pixel size. dataLen must cover pixelsWide x pixelsHigh pixels of
    // the format (null data reserves uninitialised storage).
    bool initWithData(const void* data, ssize_t dataLen, PixelFormat pixelFormat, int pixelsWide, int pixelsHigh,
                      const Size& contentSize);
    // Uploads a chain of mipmapsNum levels, level 0 of pixelsWide x
    // pixelsHigh. False (and no GL texture kept) when the format cannot be
    // uploaded, a level is shorter than its pixels, or GL reports an error.
    bool initWithMipmaps(const MipmapInfo* mipmaps, int mipmapsNum, PixelFormat pixelFormat, int pixelsWide,
                         int pixelsHigh);
    // Replaces a rectangle of level 0 with width x height pixels in the
    // texture's own format. False without a GL texture or for a rectangle
    // outside the texture.
    bool updateWithData(const void* data, int offsetX, int offsetY, int width, int height);

    // Uploads an image in the default alpha pixel format.
    bool initWithImage(Image* image);
    bool initWithImage(Image* image, PixelFormat format) { return initWithImageAndFormat(image, format); }
    // Uploads an image, converting uncompressed single-level pixels to
    // format (AUTO or NONE: the image's own format). The answer is that of
    // the GL upload.
    bool initWithImageAndFormat(Image* image, PixelFormat format);

    // Renders text with the system fonts (white, no shadow or stroke) and
    // uploads it in the default alpha pixel format.
    bool initWithString(const char* text, const std::string& fontName, float fontSize,
                        const Size& dimensions = Size(0, 0), TextHAlignment hAlignment = TextHAlignment::CENTER,
                        TextVAlignment vAlignment = TextVAlignment::TOP);
    bool initWithString(const char* text, const FontDefinition& textDefinition);
    bool initWithStringAndDefinition(const char* text, const FontDefinition& textDefinition)
    {
        return initWithString(text, textDefinition);
    }

    // Immediate drawing of the whole texture with its program.
    void drawAtPoint(const Vec2& point);
    void drawInRect(const Rect& rect);

    // glGenerateMipmap on the texture; marks it mipmapped.
    void generateMipmap();
    void setTexParameters(const TexParams& texParams);
    // Linear (antialias) or nearest (alias) filtering, keeping mipmapping.
    void setAntiAliasTexParameters();
    void setAliasTexParameters();

    // Name of the texture's format ("RGBA8888" ...), null for BGRA8888, the
    // alpha PVRTC formats and every format past PVRTC2.
    const char* getStringForFormat() const;
    // Bits per pixel of the texture's format, or of a format (0 for AUTO,
    // NONE and anything outside the table).
    unsigned int getBitsPerPixelForFormat() const;
    unsigned int getBitsPerPixelForFormat(PixelFormat format) const;

    PixelFormat getPixelFormat() const { return _pixelFormat; }
    int getPixelsWide() const { return _pixelsWide; }
    int getPixelsHigh() const { return _pixelsHigh; }
    unsigned int getName() const { return _name; }
    const Size& getContentSizeInPixels() const { return _contentSize; }
    // The content size in points (pixels / the director's content scale).
    Size getContentSize() const;
    float getMaxS() const { return _maxS; }
    void setMaxS(float maxS) { _maxS = maxS; }
    float getMaxT() const { return _maxT; }
    void setMaxT(float maxT) { _maxT = maxT; }
    GLProgram* getGLProgram() const { return _shaderProgram; }
    void setGLProgram(GLProgram* program);
    bool hasPremultipliedAlpha() const { return _hasPremultipliedAlpha; }
    bool hasMipmaps() const { return _hasMipmaps; }

private:
    void drawVertices(const float* vertices);

    PixelFormat _pixelFormat = PixelFormat::AUTO;
    int _pixelsWide = 0;
    int _pixelsHigh = 0;
    unsigned int _name = 0;
    float _maxS = 0.0f;
    float _maxT = 0.0f;
    Size _contentSize;
    bool _hasPremultipliedAlpha = false;
    bool _hasMipmaps = false;
    GLProgram* _shaderProgram = nullptr;
    bool _antialiasEnabled = true;
};

} // namespace cc
