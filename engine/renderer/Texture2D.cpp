// The GL side of Texture2D: upload, parameters and immediate drawing.

#include "renderer/Texture2D.h"

#include "base/Configuration.h"
#include "renderer/RenderContext.h"
#include "base/Log.h"
#include "math/NumberRange.h"
#include "platform/Device.h"
#include "platform/Image.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace cc {

namespace {

using PF = Texture2D::PixelFormat;

// Clears errors left by earlier GL calls so that the check after an upload
// reports the upload's own result. Bounded: a lost context repeats errors.
void drainGLErrors()
{
    // The condition does the work: a glGetError call returns one recorded error and clears it, so
    // the loop body stays empty.
    for (int i = 0; i < 32 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

// Whether the GPU takes a compressed format as it is.
bool gpuTakesCompressed(PF format)
{
    const Configuration* conf = Configuration::getInstance();
    switch (format) {
    case PF::PVRTC2:
    case PF::PVRTC2A:
    case PF::PVRTC4:
    case PF::PVRTC4A:
        return conf->supportsPVRTC();
    case PF::ETC:
        return conf->supportsETC();
    case PF::S3TC_DXT1:
    case PF::S3TC_DXT3:
    case PF::S3TC_DXT5:
        return conf->supportsS3TC();
    case PF::ATC_RGB:
    case PF::ATC_EXPLICIT_ALPHA:
    case PF::ATC_INTERPOLATED_ALPHA:
        return conf->supportsATITC();
    // A format not listed above counts as unsupported, so initWithMipmaps refuses it if its format
    // info marks it compressed.
    default:
        return false;
    }
}

} // namespace

Texture2D::Texture2D() = default;

Texture2D::~Texture2D()
{
    if (_shaderProgram)
        _shaderProgram->release();
    // Zero is a name glGenTextures does not hand out, so here it means that no texture is held.
    if (_name)
        GL::deleteTexture(_name);
}

std::string Texture2D::getDescription() const
{
    char buf[160];
    std::snprintf(buf, sizeof(buf), "<Texture2D | Name = %u | Dimensions = %ld x %ld | Coordinates = (%.2f, %.2f)>",
                  _name, static_cast<long>(_pixelsWide), static_cast<long>(_pixelsHigh), _maxS, _maxT);
    return buf;
}

void Texture2D::releaseGLTexture()
{
    if (_name)
        GL::deleteTexture(_name);
    // Zeroing the name makes a second release harmless and keeps the destructor from deleting a
    // name GL may have given to another texture since.
    _name = 0;
}

bool Texture2D::initWithData(const void* data, ssize_t dataLen, PixelFormat pixelFormat, int pixelsWide,
                             int pixelsHigh, const Size& /*contentSize*/)
{
    // The length is narrowed to the int of MipmapInfo below, so a value that would not fit is
    // refused first.
    if (dataLen < 0 || dataLen > INT32_MAX)
        return false;
    MipmapInfo level;
    // The cast only satisfies the field's type; the upload reads the pixels and does not write
    // them. Null data is allowed for uncompressed formats and reserves storage with undefined
    // contents.
    level.address = static_cast<unsigned char*>(const_cast<void*>(data));
    level.len = static_cast<int>(dataLen);
    return initWithMipmaps(&level, 1, pixelFormat, pixelsWide, pixelsHigh);
}

// Both image and text loading end up here. Arguments and level sizes are checked before any GL
// call, so a refusal at that stage leaves the present texture as it was. Once the old texture is
// released, a GL error leaves the object with no texture at all.
bool Texture2D::initWithMipmaps(const MipmapInfo* mipmaps, int mipmapsNum, PixelFormat pixelFormat, int pixelsWide,
                                int pixelsHigh)
{
    if (!mipmaps || mipmapsNum < 1 || pixelsWide <= 0 || pixelsHigh <= 0)
        return false;
    const PixelFormatInfo* info = getPixelFormatInfo(pixelFormat);
    if (!info)
        return false;
    if (info->compressed && !gpuTakesCompressed(pixelFormat)) {
        log("Texture2D: the GPU cannot take compressed pixel format %d", static_cast<int>(pixelFormat));
        return false;
    }

    // Every level must hold its pixels: GL reads width x height x bpp / 8
    // bytes (rows are tightly packed with the alignment chosen below).
    {
        // Level sizes halve, rounding down and stopping at 1, as GL expects of a mipmap chain: 5 x
        // 3 is followed by 2 x 1 and then 1 x 1. The upload loop below steps the same way, and the
        // two must stay in agreement.
        int w = pixelsWide;
        int h = pixelsHigh;
        for (int i = 0; i < mipmapsNum; ++i) {
            const MipmapInfo& level = mipmaps[i];
            if (info->compressed) {
                if (!level.address || level.len <= 0) {
                    log("Texture2D: compressed level %d has no data", i);
                    return false;
                }
            } else if (level.address) {
                // Widened to 64 bits before multiplying so that large sizes do not overflow. At 16
                // bits a pixel, 5 x 3 needs 5 * 3 * 16 / 8 = 30 bytes. A level with a null address
                // skips this test, since GL then reads nothing.
                const int64_t needed = int64_t(w) * h * info->bpp / 8;
                if (level.len < needed) {
                    log("Texture2D: level %d holds %d bytes, %lld needed for %d x %d", i, level.len,
                        static_cast<long long>(needed), w, h);
                    return false;
                }
            }
            w = std::max(w / 2, 1);
            h = std::max(h / 2, 1);
        }
    }

    // Unpack alignment: the largest of 8, 4, 2 that divides a row.
    const int64_t bytesPerRow = int64_t(pixelsWide) * info->bpp / 8;
    GLint alignment = 1;
    // A 5-pixel row at 16 bits is 10 bytes, which gives alignment 2; a 3-pixel row at 24 bits is 9
    // bytes and stays at 1. With several levels the alignment stays at 1, because a value that
    // suits the widest row may not suit the narrower ones. A value that does not divide the row
    // would make GL expect padding the data lacks.
    if (!info->compressed && mipmapsNum == 1) {
        if (bytesPerRow % 8 == 0)
            alignment = 8;
        else if (bytesPerRow % 4 == 0)
            alignment = 4;
        else if (bytesPerRow % 2 == 0)
            alignment = 2;
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);

    releaseGLTexture();
    glGenTextures(1, &_name);
    GL::bindTexture2D(_name);

    // GL's default minifying filter needs mipmaps, and a single-level texture using it is
    // incomplete and cannot be sampled properly. The filter therefore has to follow the number of
    // levels as well as the smoothing flag.
    if (mipmapsNum == 1) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, _antialiasEnabled ? GL_LINEAR : GL_NEAREST);
    } else {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                        _antialiasEnabled ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, _antialiasEnabled ? GL_LINEAR : GL_NEAREST);
    // OpenGL ES 2.0 requires clamping for textures whose sides are not powers of two, unless an
    // extension relaxes that.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    // The upload's answer is GL's: an error releases the new texture.
    drainGLErrors();
    int w = pixelsWide;
    int h = pixelsHigh;
    for (int i = 0; i < mipmapsNum; ++i) {
        const MipmapInfo& level = mipmaps[i];
        if (info->compressed) {
            glCompressedTexImage2D(GL_TEXTURE_2D, i, info->internalFormat, w, h, 0, level.len, level.address);
        } else {
            glTexImage2D(GL_TEXTURE_2D, i, static_cast<GLint>(info->internalFormat), w, h, 0, info->format,
                         info->type, level.address);
        }
        // Asked after each level, so the log names the level that failed and the remaining ones
        // are not sent.
        const GLenum err = glGetError();
        if (err != GL_NO_ERROR) {
            log("Texture2D: OpenGL error 0x%04X uploading level %d (%d x %d) of pixel format %d", err, i, w, h,
                static_cast<int>(pixelFormat));
            releaseGLTexture();
            return false;
        }
        w = std::max(w / 2, 1);
        h = std::max(h / 2, 1);
    }

    // The fields change only after all levels were accepted. The content size is kept in pixels
    // here, and getContentSize() converts it to points.
    _contentSize = Size(static_cast<float>(pixelsWide), static_cast<float>(pixelsHigh));
    _pixelsWide = pixelsWide;
    _pixelsHigh = pixelsHigh;
    _pixelFormat = pixelFormat;
    _maxS = 1.0f;
    _maxT = 1.0f;
    // Straight alpha is the starting assumption. Callers that know better set the flag after this
    // method returns, since setting it earlier would be undone here.
    _hasPremultipliedAlpha = false;
    _hasMipmaps = mipmapsNum > 1;
    // Replaces whatever program was set before, so a program of the caller's own must be set after
    // initialising.
    setGLProgram(GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE));
    return true;
}

// Replaces a rectangle of level 0 in place; smaller mipmap levels keep their contents. The data
// must be in the texture's own pixel format, as nothing is converted, and compressed textures are
// refused.
bool Texture2D::updateWithData(const void* data, int offsetX, int offsetY, int width, int height)
{
    if (!_name || !data)
        return false;
    const PixelFormatInfo* info = getPixelFormatInfo(_pixelFormat);
    if (!info || info->compressed)
        return false;
    // Subtracting the offset, already known not to be negative, avoids the overflow that offset
    // plus width could cause. In a texture 100 wide, offset 90 leaves 10, so a width of 11 is
    // refused.
    if (offsetX < 0 || offsetY < 0 || width <= 0 || height <= 0 || width > _pixelsWide - offsetX ||
        height > _pixelsHigh - offsetY)
        return false;
    GL::bindTexture2D(_name);
    drainGLErrors();
    glTexSubImage2D(GL_TEXTURE_2D, 0, offsetX, offsetY, width, height, info->format, info->type, data);
    return glGetError() == GL_NO_ERROR;
}

bool Texture2D::initWithImage(Image* image)
{
    return initWithImageAndFormat(image, getDefaultAlphaPixelFormat());
}

// Takes one of three paths: mipmapped data and compressed data are uploaded in the image's own
// format, whatever format was asked for, and only plain single-level pixels are converted to the
// requested one.
bool Texture2D::initWithImageAndFormat(Image* image, PixelFormat format)
{
    if (!image || !image->getData())
        return false;
    const int maxTextureSize = Configuration::getInstance()->getMaxTextureSize();
    // 0 means the GPU was not asked yet; GL itself then refuses what is too big.
    if (maxTextureSize > 0 && (image->getWidth() > maxTextureSize || image->getHeight() > maxTextureSize)) {
        log("Texture2D: image (%d x %d) is bigger than the supported %d x %d", image->getWidth(),
            image->getHeight(), maxTextureSize, maxTextureSize);
        return false;
    }

    const PixelFormat renderFormat = image->getRenderFormat();
    const PixelFormatInfo* info = getPixelFormatInfo(renderFormat);
    if (!info)
        return false;
    // Both values mean no particular choice, so the pixels stay in the format the image was
    // decoded to.
    if (format == PixelFormat::AUTO || format == PixelFormat::NONE)
        format = renderFormat;

    bool ok;
    // Tested before compression, so a compressed image with several levels keeps them all.
    if (image->getNumberOfMipmaps() > 1) {
        ok = initWithMipmaps(image->getMipmaps(), image->getNumberOfMipmaps(), renderFormat, image->getWidth(),
                             image->getHeight());
    } else if (info->compressed) {
        if (image->getDataLen() > INT32_MAX)
            return false;
        MipmapInfo level;
        level.address = image->getData();
        level.len = static_cast<int>(image->getDataLen());
        ok = initWithMipmaps(&level, 1, renderFormat, image->getWidth(), image->getHeight());
    } else {
        unsigned char* converted = nullptr;
        ssize_t convertedLen = 0;
        const PixelFormat uploadFormat = convertDataToFormat(image->getData(), image->getDataLen(), renderFormat,
                                                             format, &converted, &convertedLen);
        ok = initWithData(converted, convertedLen, uploadFormat, image->getWidth(), image->getHeight(),
                          Size(static_cast<float>(image->getWidth()), static_cast<float>(image->getHeight())));
        // The converter's result may be the image's own buffer, which the image keeps; only a
        // separate buffer is freed here. GL has copied the pixels by the time the upload returns,
        // so freeing is fine whether or not it succeeded.
        if (converted && converted != image->getData())
            std::free(converted);
        // Only decoded pixels carry the image's flag; compressed and
        // mipmapped data keep the straight alpha initWithMipmaps set.
        if (ok)
            _hasPremultipliedAlpha = image->hasPremultipliedAlpha();
    }
    // The upload's own answer, not true once the size passed: a texture GL
    // refused must not be cached or drawn as made.
    return ok;
}

// Draws at one unit per texel, with the point as the lower left corner when y points up. With
// _maxS and _maxT at 1, a 64 x 32 texture covers 64 x 32 units; the content scale is not applied.
void Texture2D::drawAtPoint(const Vec2& point)
{
    const float width = static_cast<float>(_pixelsWide) * _maxS;
    const float height = static_cast<float>(_pixelsHigh) * _maxT;
    const float vertices[] = {
        point.x, point.y, width + point.x, point.y, point.x, height + point.y, width + point.x, height + point.y,
    };
    drawVertices(vertices);
}

void Texture2D::drawInRect(const Rect& rect)
{
    const float x = rect.origin.x;
    const float y = rect.origin.y;
    const float w = rect.size.width;
    const float h = rect.size.height;
    // Corners go in triangle strip order: left and right at y, then left and right at y + h. The
    // texture coordinates in drawVertices() are listed in the same order, so one cannot be changed
    // without the other.
    const float vertices[] = {x, y, x + w, y, x, y + h, x + w, y + h};
    drawVertices(vertices);
}

// Expects eight floats, an x and y for each of four corners. Without a texture or a program it
// draws nothing.
void Texture2D::drawVertices(const float* vertices)
{
    if (!_name || !_shaderProgram)
        return;
    // Image rows are stored top first, so t = 0 belongs at the top.
    const float coordinates[] = {0.0f, _maxT, _maxS, _maxT, 0.0f, 0.0f, _maxS, 0.0f};

    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION | GL::VERTEX_ATTRIB_FLAG_TEX_COORD);
    // The program must be in use before its uniforms are set, since GL writes uniforms to the
    // current program.
    _shaderProgram->use();
    _shaderProgram->setUniformsForBuiltins();
    GL::bindTexture2D(_name);

    // Positions then coordinates in a buffer object made for the draw, not
    // client arrays on the stack: no attribute is left naming a finished
    // call's frame, and no driver reads or writes our memory late.
    float both[16];
    std::copy(vertices, vertices + 8, both);
    std::copy(coordinates, coordinates + 8, both + 8);
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof(both), both, GL_STREAM_DRAW);
    // With a buffer bound, the last argument is a byte offset into it and not an address.
    // Positions start at 0 and coordinates after eight floats, at byte 32.
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, 0,
                          reinterpret_cast<const void*>(8 * sizeof(float)));
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDeleteBuffers(1, &buffer);
}

// Builds the smaller levels from level 0. The filters are left alone, so the new levels are
// sampled only once a mipmapped minifying filter is set. _hasMipmaps tells the two alias setters
// which kind of filter they may choose.
void Texture2D::generateMipmap()
{
    if (!_name)
        return;
    GL::bindTexture2D(_name);
    drainGLErrors();
    glGenerateMipmap(GL_TEXTURE_2D);
    // A GPU that refuses (non-power-of-two sizes on strict ES 2.0) leaves
    // the texture single-level: mipmapped filters would make it incomplete.
    if (glGetError() == GL_NO_ERROR)
        _hasMipmaps = true;
    else
        log("Texture2D: mipmaps could not be generated for texture %u (%d x %d)", _name, _pixelsWide,
            _pixelsHigh);
}

// These settings belong to the GL texture object, so a later initialisation starts again from its
// own filters and clamping. The smoothing flag is not updated to match.
void Texture2D::setTexParameters(const TexParams& texParams)
{
    if (!_name)
        return;
    GL::bindTexture2D(_name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(texParams.minFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(texParams.magFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(texParams.wrapS));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(texParams.wrapT));
}

void Texture2D::setAntiAliasTexParameters()
{
    if (_antialiasEnabled)
        return;
    // Recorded before the check for a texture, so a choice made ahead of loading is picked up by
    // initWithMipmaps().
    _antialiasEnabled = true;
    if (!_name)
        return;
    GL::bindTexture2D(_name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, _hasMipmaps ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

void Texture2D::setAliasTexParameters()
{
    if (!_antialiasEnabled)
        return;
    _antialiasEnabled = false;
    if (!_name)
        return;
    GL::bindTexture2D(_name);
    // The mipmapped filter is used only when the levels exist; on a single-level texture it would
    // leave it incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, _hasMipmaps ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

const char* Texture2D::getStringForFormat() const
{
    switch (_pixelFormat) {
    case PF::RGBA8888: return "RGBA8888";
    case PF::RGB888: return "RGB888";
    case PF::RGB565: return "RGB565";
    case PF::A8: return "A8";
    case PF::I8: return "I8";
    case PF::AI88: return "AI88";
    case PF::RGBA4444: return "RGBA4444";
    case PF::RGB5A1: return "RGB5A1";
    case PF::PVRTC4: return "PVRTC4";
    case PF::PVRTC2: return "PVRTC2";
    // Formats without a case, PVRTC2A among them, give null, so callers must check before using
    // the result as a string.
    default: return nullptr;
    }
}

unsigned int Texture2D::getBitsPerPixelForFormat() const
{
    return getBitsPerPixelForFormat(_pixelFormat);
}

unsigned int Texture2D::getBitsPerPixelForFormat(PixelFormat format) const
{
    const PixelFormatInfo* info = getPixelFormatInfo(format);
    // A format with no entry counts as 0 bits, so a caller must not divide by the result
    // unchecked.
    return info ? static_cast<unsigned int>(info->bpp) : 0u;
}

Size Texture2D::getContentSize() const
{
    const float scale = RenderContext::getInstance()->getContentScaleFactor();
    // A scale of zero or less cannot be divided by, so the pixel size is returned unchanged.
    // Otherwise 256 pixels at scale 2 give 128 points.
    if (scale <= 0.0f)
        return _contentSize;
    return Size(_contentSize.width / scale, _contentSize.height / scale);
}

void Texture2D::setGLProgram(GLProgram* program)
{
    // Retained before the old one is released: if both are the same program, releasing first could
    // destroy it while it is still needed. Null is accepted and leaves the texture without a
    // program.
    if (program)
        program->retain();
    if (_shaderProgram)
        _shaderProgram->release();
    _shaderProgram = program;
}

} // namespace cc

namespace cc {

// Packs plain arguments into a definition with white text and neither shadow nor stroke, then
// hands it to the overload below, which does the drawing.
bool Texture2D::initWithString(const char* text, const std::string& fontName, float fontSize, const Size& dimensions,
                               TextHAlignment hAlignment, TextVAlignment vAlignment)
{
    FontDefinition definition;
    // Judged as a float: a size no int holds is refused, where the conversion was undefined.
    if (!truncateToInt(double(fontSize), &definition._fontSize)) {
        log("Texture2D: font size %g is out of range", double(fontSize));
        return false;
    }
    definition._fontName = fontName;
    definition._dimensions = dimensions;
    definition._alignment = hAlignment;
    definition._vertAlignment = vAlignment;
    definition._fontFillColor = Color3B::WHITE;
    definition._shadow._shadowEnabled = false;
    definition._stroke._strokeEnabled = false;
    return initWithString(text, definition);
}

// Has the platform draw the text at pixel size, converts the result to the default format if that
// differs, and uploads it like any other data. Null or empty text is refused.
bool Texture2D::initWithString(const char* text, const FontDefinition& textDefinition)
{
    if (!text || !*text)
        return false;

    // The vertical choice fills the high hex digit and the horizontal one the low digit: top left
    // is 0x11, centred both ways 0x33, bottom right 0x22. The sum is cast to Device::TextAlign, so
    // these numbers must match that enum.
    int align = 0;
    switch (textDefinition._vertAlignment) {
    case TextVAlignment::TOP:
        align = 0x10;
        break;
    case TextVAlignment::CENTER:
        align = 0x30;
        break;
    case TextVAlignment::BOTTOM:
        align = 0x20;
        break;
    default:
        return false;
    }
    switch (textDefinition._alignment) {
    case TextHAlignment::LEFT:
        align += 1;
        break;
    case TextHAlignment::CENTER:
        align += 3;
        break;
    // Any other horizontal value is treated as right alignment, while an unknown vertical value is
    // refused above.
    default:
        align += 2;
        break;
    }

    const float scale = RenderContext::getInstance()->getContentScaleFactor();
    // Works on a copy, so the caller's definition keeps its sizes in points and the log below can
    // report the size that was asked for. At scale 2, a size of 20 is drawn at 40.
    FontDefinition definition = textDefinition;
    // The scaled size is judged as a float too (a size near the int limit times 2 no longer fits).
    if (!truncateToInt(double(float(definition._fontSize) * scale), &definition._fontSize)) {
        log("Texture2D: font size %d at content scale %g is out of range", textDefinition._fontSize, double(scale));
        return false;
    }
    definition._dimensions.width *= scale;
    definition._dimensions.height *= scale;
    definition._stroke._strokeSize *= scale;
    // The shadow is switched off here even when the caller's definition asks for one.
    definition._shadow._shadowEnabled = false;

    int width = 0, height = 0;
    bool premultiplied = false;
    Data data = Device::getTextureDataForText(text, definition, Device::TextAlign(align), width, height, premultiplied);
    if (data.isNull())
        return false;

    PixelFormat format = getDefaultAlphaPixelFormat();
    // Until a conversion replaces them, these point at the bytes owned by data, which must
    // therefore stay alive until the upload is done.
    unsigned char* out = data.getBytes();
    ssize_t outLen = data.getSize();
    PixelFormat uploaded = PixelFormat::RGBA8888;
    if (format != PixelFormat::AUTO && format != PixelFormat::RGBA8888)
        uploaded = convertDataToFormat(data.getBytes(), data.getSize(), PixelFormat::RGBA8888, format, &out, &outLen);

    bool ok = initWithData(out, outLen, uploaded, width, height, Size(float(width), float(height)));
    // Only a buffer made by the conversion is freed here; the original bytes belong to data.
    if (out != data.getBytes())
        free(out);
    // Has to follow initWithData(), which resets the flag to false on success.
    _hasPremultipliedAlpha = premultiplied;
    return ok;
}

} // namespace cc
