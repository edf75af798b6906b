// The engine's side of the skeleton runtime: page textures come from the
// texture cache, files from the file lookup.

#include "spine/runtime/RuntimeHooks.h"

#include "spine/runtime/Atlas.h"

#include "base/Data.h"
#include "director/Director.h"
#include "platform/FileUtils.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

#include <GLES2/gl2.h>

#include <climits>
#include <cstdlib>
#include <cstring>

namespace spine {

namespace {

// Picks between the two filters that need no mip levels, by the sampling inside one level:
// MipMapNearestLinear gives GL_NEAREST, while a filter not listed here gives GL_LINEAR.
GLint glFilter(AtlasFilter filter)
{
    // Page images carry no mipmaps: the mipmap filters sample level 0.
    return filter == AtlasFilter::Nearest || filter == AtlasFilter::MipMapNearestNearest ||
                   filter == AtlasFilter::MipMapNearestLinear
               ? GL_NEAREST
               : GL_LINEAR;
}

GLint glWrap(AtlasWrap wrap)
{
    switch (wrap) {
    case AtlasWrap::MirroredRepeat:
        return GL_MIRRORED_REPEAT;
    case AtlasWrap::Repeat:
        return GL_REPEAT;
    case AtlasWrap::ClampToEdge:
        // Shares the return below the switch, so a value outside the enumerators also clamps.
        break;
    }
    return GL_CLAMP_TO_EDGE;
}

} // namespace

void createAtlasPageTexture(AtlasPage& page, const char* path)
{
    cc::TextureCache* cache = cc::Director::getInstance()->getTextureCache();
    cc::Texture2D* texture = cache ? cache->addImage(path) : nullptr;
    if (!texture)
        return;
    // The page keeps a bare pointer, so it takes its own reference here; disposeAtlasPageTexture
    // gives it back.
    texture->retain();
    // A power of two has one bit set: 256 & 255 is 0, but 300 & 299 is 296. OpenGL ES 2 samples
    // other sizes properly only when clamped, so the page's wrap modes are then ignored.
    const bool pot = (texture->getPixelsWide() & (texture->getPixelsWide() - 1)) == 0 &&
                     (texture->getPixelsHigh() & (texture->getPixelsHigh() - 1)) == 0;
    cc::Texture2D::TexParams params{uint32_t(glFilter(page.minFilter)), uint32_t(glFilter(page.magFilter)),
                                    uint32_t(pot ? glWrap(page.uWrap) : GL_CLAMP_TO_EDGE),
                                    uint32_t(pot ? glWrap(page.vWrap) : GL_CLAMP_TO_EDGE)};
    texture->setTexParameters(params);
    page.rendererObject = texture;
    page.width = texture->getPixelsWide();
    page.height = texture->getPixelsHigh();
}

void disposeAtlasPageTexture(AtlasPage& page)
{
    if (auto* texture = static_cast<cc::Texture2D*>(page.rendererObject))
        texture->release();
    // Cleared so that a second call releases nothing.
    page.rendererObject = nullptr;
}

// Returns a malloc'd buffer that the caller must free, or null with length 0.
char* readRuntimeFile(const char* path, int* length)
{
    *length = 0;
    cc::FileUtils* files = cc::FileUtils::getInstance();
    const cc::Data data = files->getDataFromFile(files->fullPathForFilename(path));
    // The length is reported as an int, so larger files are refused.
    if (data.isNull() || data.getSize() > INT_MAX)
        return nullptr;
    // One extra byte holds a terminator that length leaves out: a 10-byte file takes 11 bytes and
    // reports 10.
    char* bytes = static_cast<char*>(std::malloc(size_t(data.getSize()) + 1));
    if (!bytes)
        return nullptr;
    std::memcpy(bytes, data.getBytes(), size_t(data.getSize()));
    bytes[data.getSize()] = '\0';
    *length = int(data.getSize());
    return bytes;
}

} // namespace spine
