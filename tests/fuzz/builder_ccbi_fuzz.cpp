// Builder .ccbi documents on arbitrary bytes. The input is split at its
// second "ibcc": the part before goes to a scratch folder as "fuzz.ccbi", the
// rest (possibly nothing) as "nested.ccbi", and "fuzz.ccbi" is read with the
// default loaders. Records naming "nested.ccb" reach the second part, "fuzz.ccb"
// the input itself, other names the builder fixtures on the search path.
// What is read is walked and its auto-play sequence stepped once.

#include "FuzzSupport.h"

#include "2d/Node.h"
#include "base/AutoreleasePool.h"
#include "builder/CCBReader.h"
#include "builder/NodeLoaderLibrary.h"
#include "director/Director.h"
#include "platform/FileUtils.h"
#include "linux/ES2Renderer.h"
#include "renderer/Renderer.h"
#include "renderer/TextureCache.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

void builderFuzzSetUp()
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
        cc::FileUtils::getInstance()->setSearchPaths({corvid::fuzz::scratchDir(), base + "/builder", base});
        return r;
    }();
    if (!renderer)
        std::abort();
    corvid::fuzz::quietLog();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    builderFuzzSetUp();
    size_t split = size;
    for (size_t i = 1; i + 4 <= size; ++i) {
        if (std::memcmp(data + i, "ibcc", 4) == 0) {
            split = i;
            break;
        }
    }
    corvid::fuzz::writeFile(corvid::fuzz::scratchDir() + "/fuzz.ccbi", data, split);
    corvid::fuzz::writeFile(corvid::fuzz::scratchDir() + "/nested.ccbi", data + split, size - split);

    auto* reader = new ccb::CCBReader(ccb::NodeLoaderLibrary::getInstance());
    if (cc::Node* root = reader->readNodeGraphFromFile("fuzz.ccbi")) {
        if (reader->hasFailed())
            std::abort(); // a failed read must give no node
        size_t count = 0;
        root->enumerateChildren("//.*", [&count](cc::Node*) { return ++count > 100000; });
        cc::Director::getInstance()->getScheduler()->update(1.0f / 30);
    }
    reader->release();

    cc::PoolManager::getInstance()->getCurrentPool()->clear();
    cc::Director::getInstance()->getTextureCache()->removeAllTextures();
    cc::FileUtils::getInstance()->purgeCachedEntries();
    return 0;
}
