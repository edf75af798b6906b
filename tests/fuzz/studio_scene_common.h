#pragma once
// Scene files under a fuzzer: the scene reader builds a node tree from the
// bytes (as a file; component paths resolve under CORVID_FIXTURES when it is
// set), every node of it is walked and the triggers it built are fired;
// then the same bytes are read again with a script engine installed, whose
// configuration hook must receive text that parses as JSON. Render
// components take textures, so the run has a GL context; sound goes to
// OpenAL's null device.

#include "FuzzSupport.h"

#include "2d/Node.h"
#include "audio/OpenALDevice.h"
#include "base/AutoreleasePool.h"
#include "base/EventDispatcher.h"
#include "base/RapidJson.h"
#include "base/ScriptSupport.h"
#include "director/Director.h"
#include "platform/FileUtils.h"
#include "linux/ES2Renderer.h"
#include "renderer/Renderer.h"
#include "renderer/TextureCache.h"
#include "studio/SceneReader.h"
#include "studio/TriggerMng.h"

#include <cstdlib>
#include <memory>
#include <string>

namespace corvid {
namespace fuzz {

// A script engine whose hook checks that the text parses.
class SceneHookEngine : public cc::ScriptEngineProtocol {
public:
    void removeScriptObjectByObject(cc::Ref*) override {}
    int executeString(const char*) override { return 0; }
    int executeScriptFile(const char*) override { return 0; }
    int executeGlobalFunction(const char*) override { return 0; }
    int sendEvent(cc::ScriptEvent*) override { return 0; }
    bool handleAssert(const char*) override { return false; }
    bool parseConfig(ConfigType type, const std::string& str) override
    {
        rapidjson::Document doc;
        if (type != ConfigType::EDITOR_SCENE || !cc::parseJsonDocument(doc, str) || !doc.IsArray())
            std::abort();
        return true;
    }
};

inline bool studioSceneContext()
{
    static std::unique_ptr<cc::ES2Renderer> renderer = [] {
        cc::OpenALDevice::useNullBackend();
        auto r = cc::ES2Renderer::createHeadless(cc::ES2Renderer::FORMAT_DEPTH24_STENCIL8,
                                                 cc::ES2Renderer::FORMAT_RGBA8, nullptr, false, 0);
        if (r && !r->resizeFromLayer(32, 32))
            r.reset();
        if (r) {
            cc::Director* director = cc::Director::getInstance();
            director->setWinSize(cc::Size(32, 32));
            director->getRenderer()->initGLView();
            if (const char* fixtures = std::getenv("CORVID_FIXTURES"))
                cc::FileUtils::getInstance()->addSearchPath(fixtures);
        }
        return r;
    }();
    return renderer != nullptr;
}

inline double studioSceneWalk(cc::Node* node, int depth)
{
    if (depth > 4096)
        std::abort();
    double sum = node->getPositionX() + node->getScaleY() + node->getRotation() + node->getTag();
    for (cc::Node* child : node->getChildren())
        sum += studioSceneWalk(child, depth + 1);
    return sum;
}

inline void studioSceneRun(bool binary, const uint8_t* data, size_t size)
{
    quietLog();
    if (!studioSceneContext())
        std::abort();
    const std::string path = scratchDir() + (binary ? "/scene.csb" : "/scene.json");
    writeFile(path, data, size);

    ccs::SceneReader* reader = ccs::SceneReader::getInstance();
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1)
            cc::ScriptEngineManager::getInstance()->setScriptEngine(new SceneHookEngine());
        cc::Node* root = reader->createNodeWithSceneFile(path);
        if (root) {
            volatile double sink = studioSceneWalk(root, 0);
            (void)sink;
            cc::Node* tagged = reader->getNodeByTag(root->getTag());
            if (tagged != root)
                std::abort();
        }
        cc::EventDispatcher* events = cc::Director::getInstance()->getEventDispatcher();
        for (const char* name : {"-1", "0", "1", "2", "5", "6", "7", "8"})
            events->dispatchCustomEvent(name);
        ccs::TriggerMng::getInstance()->removeAll();
        cc::PoolManager::getInstance()->getCurrentPool()->clear();
    }
    cc::ScriptEngineManager::destroyInstance();
    // The reader lets its root go; the next input starts afresh.
    ccs::SceneReader::destroyInstance();
    cc::PoolManager::getInstance()->getCurrentPool()->clear();
    cc::Director::getInstance()->getTextureCache()->removeAllTextures();
}

} // namespace fuzz
} // namespace corvid
