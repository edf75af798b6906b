#pragma once
// UI action list tests: a GL context (widgets take program state), a root
// layout holding the two animated widgets of the fixture file
// tests/fixtures/studio/uiaction/anim.json (action tags 7 and 8) in a
// running state, a fresh animation registry per test, and the readers of
// the fixture's "animation" section in both forms.

#include "renderer/RendererTestSupport.h"
#include "support/TestSupport.h"

#include "base/AutoreleasePool.h"
#include "base/RapidJson.h"
#include "base/Scheduler.h"
#include "director/Director.h"
#include "studio/ActionFrame.h"
#include "studio/ActionManagerEx.h"
#include "studio/ActionNode.h"
#include "studio/ActionObject.h"
#include "studio/CompactLoader.h"
#include "ui/Layout.h"
#include "ui/Widget.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace corvid::test {

// Tells when it is destroyed.
class UaProbeWidget : public cc::ui::Widget {
public:
    static UaProbeWidget* create(int actionTag, bool* destroyed = nullptr)
    {
        auto* w = new UaProbeWidget();
        w->init();
        w->autorelease();
        w->setActionTag(actionTag);
        w->destroyed = destroyed;
        return w;
    }
    ~UaProbeWidget() override
    {
        if (destroyed)
            *destroyed = true;
    }
    bool* destroyed = nullptr;
};

class UaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fx = std::make_unique<RenderFixture>();
        ASSERT_TRUE(fx->ctx.ok());
        ccs::ActionManagerEx::destroyInstance();
        root = cc::ui::Layout::create();
        root->retain();
        mover = UaProbeWidget::create(7);
        spinner = UaProbeWidget::create(8);
        root->addChild(mover);
        root->addChild(spinner);
        root->onEnter();
    }
    void TearDown() override
    {
        ccs::ActionManagerEx::destroyInstance();
        if (root) {
            root->onExit();
            root->release();
        }
        cc::PoolManager::getInstance()->getCurrentPool()->clear();
        cc::Director::destroyInstance();
        fx.reset();
    }

    static ccs::ActionManagerEx* manager() { return ccs::ActionManagerEx::getInstance(); }

    // Frames as the director runs them: the scheduler, then the
    // autorelease pool drained.
    static void step(float dt, int frames = 1)
    {
        for (int i = 0; i < frames; ++i) {
            cc::Director::getInstance()->getScheduler()->update(dt);
            drain();
        }
    }
    static void drain() { cc::PoolManager::getInstance()->getCurrentPool()->clear(); }

    // Files the "animation" section of a UI JSON text under `fileName`.
    static bool loadJson(const std::string& fileName, const std::string& text, cc::Ref* under)
    {
        rapidjson::Document doc;
        if (!cc::parseJsonDocument(doc, text) || !doc.IsObject())
            return false;
        static const rapidjson::Value none;
        auto it = doc.FindMember("animation");
        manager()->initWithDictionary(fileName.c_str(), it == doc.MemberEnd() ? none : it->value, under);
        return true;
    }

    // Files the "animation" member of a compact UI document under `fileName`.
    static bool loadCompact(const std::string& fileName, std::string bytes, cc::Ref* under)
    {
        ccs::CompactLoader loader;
        if (!loader.bindBuffer(bytes.empty() ? nullptr : &bytes[0], bytes.size()))
            return false;
        ccs::stExpCompactNode* top = loader.getRootNode();
        ccs::stExpCompactNode* members = top->getChildren(&loader);
        for (int i = 0; members && i < top->getChildCount(); ++i) {
            if (std::strcmp(members[i].getName(&loader), "animation") == 0) {
                manager()->initWithBinary(fileName.c_str(), under, &loader, &members[i]);
                return true;
            }
        }
        return false;
    }

    static std::string fixtureText(const char* name) { return readFile(fixture(std::string("studio/uiaction/") + name)); }

    std::unique_ptr<RenderFixture> fx;
    cc::ui::Layout* root = nullptr;
    UaProbeWidget* mover = nullptr;
    UaProbeWidget* spinner = nullptr;
};

} // namespace corvid::test
