#pragma once
// Builder reader tests: a GL context (sprite frames take textures), the
// builder fixtures and a scratch folder on the search path, documents written
// by the Python writer (tests/fixtures/builder/ccbi.py), and a reader over
// raw bytes.

#include "renderer/RendererTestSupport.h"
#include "support/TestSupport.h"

#include "base/AutoreleasePool.h"
#include "base/Data.h"
#include "builder/CCBReader.h"
#include "2d/actions/ActionManager.h"
#include "director/Director.h"
#include "platform/FileUtils.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace corvid::test {

inline std::shared_ptr<cc::Data> brData(const std::string& bytes)
{
    auto data = std::make_shared<cc::Data>();
    data->copy(reinterpret_cast<const unsigned char*>(bytes.data()), ssize_t(bytes.size()));
    return data;
}

inline std::string brBytes(std::initializer_list<int> bytes)
{
    std::string out;
    for (int b : bytes)
        out.push_back(char(b));
    return out;
}

class BrTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fx = std::make_unique<RenderFixture>();
        ASSERT_TRUE(fx->ctx.ok());
        savedPaths = cc::FileUtils::getInstance()->getSearchPaths();
        cc::FileUtils::getInstance()->setSearchPaths({dir.path(), fixture("builder"), fixture("")});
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
        cc::FileUtils::getInstance()->setSearchPaths(savedPaths);
        cc::FileUtils::getInstance()->purgeCachedEntries();
        ccb::CCBReader::setResolutionScale(1.0f);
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

    // Runs a Python snippet with the writer importable as `ccbi` (and T,
    // Document, ... imported from it), in the scratch folder; fails the
    // test when the script fails.
    void python(const std::string& code)
    {
        const std::string script = dir.file("make.py");
        writeFile(script, "import sys\nsys.path.insert(0, " + quoted(fixture("builder")) +
                              ")\nimport ccbi\nfrom ccbi import *\nimport os\nos.chdir(" + quoted(dir.path()) +
                              ")\n" + code + "\n");
        ASSERT_EQ(run("/usr/bin/python3 " + script), 0) << code;
    }

    static std::string quoted(const std::string& text) { return "'" + text + "'"; }

    std::unique_ptr<RenderFixture> fx;
    std::vector<std::string> savedPaths;
    std::vector<cc::Ref*> kept;
    TempDir dir;
};

} // namespace corvid::test
