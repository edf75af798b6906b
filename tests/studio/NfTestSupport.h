#pragma once
// Node file tests: a GL context (sprites and tile maps take textures), the
// node file fixtures on the search path, and fresh loader, converter and
// timeline cache per test.

#include "renderer/RendererTestSupport.h"
#include "support/TestSupport.h"

#include "2d/Node.h"
#include "base/AutoreleasePool.h"
#include "base/ObjectFactory.h"
#include "director/Director.h"
#include "platform/FileUtils.h"
#include "studio/GUIReader.h"
#include "studio/reader/CSLoader.h"
#include "studio/reader/FlatBuffersSerialize.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace corvid::test {

// A size as a pair, to compare and print.
inline cc::Vec2 nfSize(const cc::Size& size)
{
    return cc::Vec2(size.width, size.height);
}

class NfTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fx = std::make_unique<RenderFixture>();
        ASSERT_TRUE(fx->ctx.ok());
        savedPaths = cc::FileUtils::getInstance()->getSearchPaths();
        cc::FileUtils::getInstance()->setSearchPaths({fixture("studio/nodefile"), fixture("")});
        ccs::CSLoader::destroyInstance();
        ccs::XmlToFlatBuffersSerializer::destroyInstance();
    }
    void TearDown() override
    {
        for (cc::Ref* r : kept)
            r->release();
        kept.clear();
        cc::PoolManager::getInstance()->getCurrentPool()->clear();
        ccs::CSLoader::destroyInstance();
        ccs::XmlToFlatBuffersSerializer::destroyInstance();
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

    static std::string nodefile(const std::string& name) { return fixture("studio/nodefile/" + name); }

    // The names of a node's children, in order.
    static std::vector<std::string> childNames(cc::Node* node)
    {
        std::vector<std::string> names;
        for (cc::Node* child : node->getChildren())
            names.push_back(child->getName());
        return names;
    }

    std::unique_ptr<RenderFixture> fx;
    std::vector<std::string> savedPaths;
    std::vector<cc::Ref*> kept;
    TempDir dir;
};

} // namespace corvid::test
