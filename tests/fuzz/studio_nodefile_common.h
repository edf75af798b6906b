#pragma once
// Shared by the node file fuzz targets: one headless GL context for the
// whole run (sprites, particles and tile maps take textures), the fixture
// folders on the search path (so nested files, sheets and images can be
// found), and the clean-up after each input.

#include "FuzzSupport.h"

#include "base/AutoreleasePool.h"
#include "director/Director.h"
#include "platform/FileUtils.h"
#include "linux/ES2Renderer.h"
#include "renderer/Renderer.h"
#include "renderer/TextureCache.h"
#include "studio/timeline/ActionTimelineCache.h"

#include <cstdlib>
#include <memory>
#include <string>

namespace corvid::fuzz {

inline void nodefileFuzzSetUp()
{
    static std::unique_ptr<cc::ES2Renderer> renderer = [] {
        auto r = cc::ES2Renderer::createHeadless(cc::ES2Renderer::FORMAT_DEPTH24_STENCIL8,
                                                 cc::ES2Renderer::FORMAT_RGBA8, nullptr, false, 0);
        if (r && !r->resizeFromLayer(32, 32))
            r.reset();
        if (r) {
            cc::Director* director = cc::Director::getInstance();
            director->setWinSize(cc::Size(32, 32));
            director->getRenderer()->initGLView();
        }
        const char* fixtures = std::getenv("CORVID_FIXTURES");
        std::string base = fixtures && *fixtures ? fixtures : "tests/fixtures";
        cc::FileUtils::getInstance()->setSearchPaths({scratchDir(), base + "/studio/nodefile", base});
        return r;
    }();
    if (!renderer)
        std::abort();
    quietLog();
}

inline void nodefileFuzzTearDown()
{
    cc::PoolManager::getInstance()->getCurrentPool()->clear();
    ccs::timeline::ActionTimelineCache::getInstance()->purge();
    cc::Director::getInstance()->getTextureCache()->removeAllTextures();
    cc::FileUtils::getInstance()->purgeCachedEntries();
}

} // namespace corvid::fuzz
