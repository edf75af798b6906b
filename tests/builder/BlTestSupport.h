#pragma once
// Node loader tests: documents of tests/fixtures/builder/loaders read by the
// real reader, in a GL context (sprites, labels and particles take
// textures), with tests/fixtures on the search path and the resolution
// scale, the loader library and the caches reset around each test.

#include "renderer/RendererTestSupport.h"
#include "support/TestSupport.h"

#include "2d/AnimationCache.h"
#include "2d/Node.h"
#include "2d/SpriteFrameCache.h"
#include "base/AutoreleasePool.h"
#include "base/Data.h"
#include "builder/CCBReader.h"
#include "builder/NodeLoaderLibrary.h"
#include "2d/actions/ActionManager.h"
#include "director/Director.h"
#include "platform/FileUtils.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace corvid::test {

class BlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fx = std::make_unique<RenderFixture>();
        ASSERT_TRUE(fx->ctx.ok());
        savedPaths = cc::FileUtils::getInstance()->getSearchPaths();
        cc::FileUtils::getInstance()->setSearchPaths({fixture(""), fixture("sprites")});
        ccb::CCBReader::setResolutionScale(1.0f);
    }
    void TearDown() override
    {
        // Documents' timelines still running on nodes that never joined a
        // scene (whose exit would stop them) hold those nodes.
        cc::Director::getInstance()->getActionManager()->removeAllActions();
        for (cc::Ref* r : kept)
            r->release();
        kept.clear();
        cc::PoolManager::getInstance()->getCurrentPool()->clear();
        ccb::NodeLoaderLibrary::destroyInstance();
        ccb::CCBReader::setResolutionScale(1.0f);
        cc::SpriteFrameCache::destroyInstance();
        cc::AnimationCache::destroyInstance();
        cc::FileUtils::getInstance()->setSearchPaths(savedPaths);
        cc::Director::destroyInstance();
        fx.reset();
    }

    template <class T>
    T* keep(T* object)
    {
        if (object) {
            object->retain();
            kept.push_back(object);
        }
        return object;
    }

    // A reader over the given library (the process-wide one by default).
    ccb::CCBReader* newReader(ccb::NodeLoaderLibrary* library = nullptr)
    {
        auto* reader = new ccb::CCBReader(library ? library : ccb::NodeLoaderLibrary::getInstance());
        kept.push_back(reader);
        return reader;
    }

    // Reads a document of the loader fixtures in a 100 x 50 parent.
    cc::Node* read(const std::string& name, cc::Ref* owner = nullptr, ccb::CCBReader* reader = nullptr)
    {
        auto data = std::make_shared<cc::Data>(
            cc::FileUtils::getInstance()->getDataFromFile(fixture("builder/loaders/" + name)));
        EXPECT_FALSE(data->isNull()) << name;
        if (!reader)
            reader = newReader();
        return keep(reader->readNodeGraphFromData(data, owner, cc::Size(100, 50)));
    }

    static cc::Node* childAt(cc::Node* node, size_t index)
    {
        if (!node || index >= static_cast<size_t>(node->getChildren().size()))
            return nullptr;
        return node->getChildren().at(index);
    }

    static cc::Vec2 pair(const cc::Size& size) { return cc::Vec2(size.width, size.height); }

    std::unique_ptr<RenderFixture> fx;
    std::vector<std::string> savedPaths;
    std::vector<cc::Ref*> kept;
};

} // namespace corvid::test
