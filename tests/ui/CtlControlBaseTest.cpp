// The control base: target-action dispatch per event bit (and the one
// script event per bit that a Lua control sends), targets that edit the
// lists or drop the control mid-send, removal rules, state, hit tests in
// the parent's space and without a parent, visible ancestors, and the
// shared maths against Python's colorsys.

#include "ControlStage.h"

#include "2d/Sprite.h"
#include "2d/SpriteFrame.h"
#include "2d/SpriteFrameCache.h"
#include "base/ScriptSupport.h"
#include "base/Touch.h"
#include "ui/extension/Control.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <sstream>

using cc::Rect;
using cc::Size;
using cc::Vec2;
using cc::extension::Control;
using cc::extension::ControlMath;
using cc::extension::HSV;
using cc::extension::RGBA;
using CtlEvent = cc::extension::Control::EventType;

namespace {

// A target that logs "name bit" and may act on each call.
class CtlTarget : public cc::Ref {
public:
    CtlTarget(std::vector<std::string>* log, std::string name)
        : _log(log)
        , _name(std::move(name))
    {
    }
    void onEvent(cc::Ref* sender, CtlEvent bit)
    {
        _log->push_back(_name + " " + std::to_string(int(bit)));
        if (hook)
            hook(sender, bit);
    }
    void onOther(cc::Ref*, CtlEvent bit) { _log->push_back(_name + " other " + std::to_string(int(bit))); }

    std::function<void(cc::Ref*, CtlEvent)> hook;

private:
    std::vector<std::string>* _log;
    std::string _name;
};

const Control::Handler kCtlOnEvent = Control::handler(&CtlTarget::onEvent);
const Control::Handler kCtlOnOther = Control::handler(&CtlTarget::onOther);

// Records the control script events: the control and the mask they carry.
class CtlControlEngine : public cc::ScriptEngineProtocol {
public:
    std::vector<std::pair<void*, int>> events;

    cc::ccScriptType getScriptType() override { return cc::kScriptTypeLua; }
    void removeScriptObjectByObject(cc::Ref*) override {}
    int executeString(const char*) override { return 0; }
    int executeScriptFile(const char*) override { return 0; }
    int executeGlobalFunction(const char*) override { return 0; }
    bool handleAssert(const char*) override { return false; }
    bool parseConfig(ConfigType, const std::string&) override { return false; }
    int sendEvent(cc::ScriptEvent* evt) override
    {
        if (evt->type == cc::kControlEvent) {
            auto* data = static_cast<cc::BasicScriptData*>(evt->data);
            events.emplace_back(data->nativeObject, *static_cast<int*>(data->value));
        }
        return 0;
    }
};

// Counts layouts and reports its destruction.
class CtlProbeControl : public Control {
public:
    static CtlProbeControl* make(bool* destroyed = nullptr)
    {
        auto* control = cc::createWith<CtlProbeControl>([](CtlProbeControl* c) { return c->init(); });
        if (control)
            control->_destroyed = destroyed;
        return control;
    }
    ~CtlProbeControl() override
    {
        if (_destroyed)
            *_destroyed = true;
    }
    void needsLayout() override { ++layouts; }
    int layouts = 0;

private:
    bool* _destroyed = nullptr;
};

class CtlControlBaseTest : public corvid::test::ControlStageTest {
protected:
    void TearDown() override
    {
        for (CtlTarget* target : targets)
            target->release();
        cc::ScriptEngineManager::destroyInstance();
        ControlStageTest::TearDown();
    }
    CtlTarget* target(const std::string& name)
    {
        targets.push_back(new CtlTarget(&log, name));
        return targets.back();
    }
    // A touch at a scene point (y up).
    cc::Touch* touchAt(float x, float y)
    {
        touch.setTouchInfo(0, x, corvid::test::ControlStage::kH - y);
        return &touch;
    }

    std::vector<std::string> log;
    std::vector<CtlTarget*> targets;
    cc::Touch touch;
};

using CtlLog = std::vector<std::string>;

// Each set bit reaches its own targets, in list order, with that bit alone;
// a Lua control then sends one script event per set bit, each with the whole
// mask (so the Lua side calls each of its handlers once per set bit). CtlBits
// above 8 are ignored; a control that is not Lua's sends no script event.
TEST_F(CtlControlBaseTest, EachSetBitCallsItsTargetsThenOneScriptEventWithTheWholeMask)
{
    Control* plain = Control::create();
    auto* engine = new CtlControlEngine();
    cc::ScriptEngineManager::getInstance()->setScriptEngine(engine);
    Control* control = Control::create();
    ASSERT_TRUE(control && plain);
    CtlTarget* down = target("down");
    CtlTarget* upInside = target("up");
    CtlTarget* both = target("both");
    for (Control* c : {control, plain}) {
        c->addTargetAction(down, kCtlOnEvent, CtlEvent::TOUCH_DOWN);
        c->addTargetAction(upInside, kCtlOnEvent, CtlEvent::TOUCH_UP_INSIDE);
        c->addTargetAction(both, kCtlOnEvent, CtlEvent::TOUCH_DOWN | CtlEvent::TOUCH_UP_INSIDE);
    }

    control->sendActionsForControlEvents(CtlEvent(33));
    EXPECT_EQ(log, (CtlLog{"down 1", "both 1", "up 32", "both 32"}));
    EXPECT_EQ(engine->events, (std::vector<std::pair<void*, int>>{{control, 33}, {control, 33}}));

    log.clear();
    engine->events.clear();
    control->sendActionsForControlEvents(CtlEvent(1 << 9 | 1 << 12));
    control->sendActionsForControlEvents(CtlEvent(1 << 9 | 32));
    EXPECT_EQ(log, (CtlLog{"up 32", "both 32"}));
    EXPECT_EQ(engine->events, (std::vector<std::pair<void*, int>>{{control, 1 << 9 | 32}}));

    log.clear();
    engine->events.clear();
    plain->sendActionsForControlEvents(CtlEvent(33));
    EXPECT_EQ(log, (CtlLog{"down 1", "both 1", "up 32", "both 32"}));
    EXPECT_TRUE(engine->events.empty());
}

// A target that adds many invocations to the list being walked (so that it
// is reallocated) and removes another: this send calls exactly the
// invocations it started with, the next one the list as edited.
TEST_F(CtlControlBaseTest, TargetsEditingTheirListMidSendDoNotDisturbTheWalk)
{
    Control* control = Control::create();
    CtlTarget* grower = target("grow");
    CtlTarget* other = target("other");
    bool grown = false;
    grower->hook = [&](cc::Ref*, CtlEvent) {
        if (grown)
            return;
        grown = true;
        for (int i = 0; i < 40; ++i)
            control->addTargetAction(grower, kCtlOnOther, CtlEvent::VALUE_CHANGED);
        control->removeTargetAction(other, nullptr, CtlEvent::VALUE_CHANGED);
    };
    control->addTargetAction(grower, kCtlOnEvent, CtlEvent::VALUE_CHANGED);
    control->addTargetAction(other, kCtlOnEvent, CtlEvent::VALUE_CHANGED);

    control->sendActionsForControlEvents(CtlEvent::VALUE_CHANGED);
    EXPECT_EQ(log, (CtlLog{"grow 256", "other 256"}));

    log.clear();
    control->sendActionsForControlEvents(CtlEvent::VALUE_CHANGED);
    CtlLog want = {"grow 256"};
    want.insert(want.end(), 40, "grow other 256");
    EXPECT_EQ(log, want);
}

// Removal: a target and action added twice go with one removal; a null
// target or action matches any; both null empty the bit's list only; a
// removal that matches nothing changes nothing.
TEST_F(CtlControlBaseTest, RemovalMatchesByTargetAndActionWithNullAsAny)
{
    const struct {
        const char* name;
        int who;       // 0: a, 1: b, -1: null
        int action;    // 0: onEvent, 1: onOther, -1: null
        CtlEvent mask;
        CtlLog left; // after sending 256 | 1 (bit 0 first)
    } cases[] = {
        {"exact pair, added twice", 0, 0, CtlEvent::VALUE_CHANGED, {"a 1", "b 256", "a other 256"}},
        {"any action of a", 0, -1, CtlEvent::VALUE_CHANGED, {"a 1", "b 256"}},
        {"onEvent of anyone", -1, 0, CtlEvent::VALUE_CHANGED, {"a 1", "a other 256"}},
        {"everything of one bit", -1, -1, CtlEvent::VALUE_CHANGED, {"a 1"}},
        {"no match", 1, 1, CtlEvent::VALUE_CHANGED, {"a 1", "a 256", "a 256", "b 256", "a other 256"}},
        {"both bits", 0, 0, CtlEvent::VALUE_CHANGED | CtlEvent::TOUCH_DOWN, {"b 256", "a other 256"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Control* control = Control::create();
        log.clear();
        CtlTarget* a = target("a");
        CtlTarget* b = target("b");
        control->addTargetAction(a, kCtlOnEvent, CtlEvent::VALUE_CHANGED);
        control->addTargetAction(a, kCtlOnEvent, CtlEvent::VALUE_CHANGED);
        control->addTargetAction(b, kCtlOnEvent, CtlEvent::VALUE_CHANGED);
        control->addTargetAction(a, kCtlOnOther, CtlEvent::VALUE_CHANGED);
        control->addTargetAction(a, kCtlOnEvent, CtlEvent::TOUCH_DOWN);
        CtlTarget* who = c.who < 0 ? nullptr : (c.who == 0 ? a : b);
        Control::Handler action = c.action < 0 ? nullptr : (c.action == 0 ? kCtlOnEvent : kCtlOnOther);
        control->removeTargetAction(who, action, c.mask);
        control->sendActionsForControlEvents(CtlEvent::VALUE_CHANGED | CtlEvent::TOUCH_DOWN);
        EXPECT_EQ(log, c.left);
    }
}

// A target of the first bit drops the control's last other reference: the
// control lives on until the last bit has been handled.
TEST_F(CtlControlBaseTest, ControlOutlivesATargetThatDropsIt)
{
    bool destroyed = false;
    CtlProbeControl* control = CtlProbeControl::make(&destroyed);
    stage.scene->addChild(control);
    cc::PoolManager::getInstance()->getCurrentPool()->clear(); // the scene holds it alone
    CtlTarget* dropper = target("drop");
    CtlTarget* later = target("later");
    dropper->hook = [&](cc::Ref*, CtlEvent) { control->removeFromParent(); };
    later->hook = [&](cc::Ref* sender, CtlEvent) { log.push_back(destroyed ? "dead" : std::to_string(int(static_cast<Control*>(sender)->getState()))); };
    control->addTargetAction(dropper, kCtlOnEvent, CtlEvent::TOUCH_DOWN);
    control->addTargetAction(later, kCtlOnEvent, CtlEvent::TOUCH_UP_INSIDE);
    control->sendActionsForControlEvents(CtlEvent(33));
    EXPECT_EQ(log, (CtlLog{"drop 1", "later 32", "1"}));
    EXPECT_TRUE(destroyed);
}

// init runs the three setters through the subclass; the state follows the
// enabled flag alone; the opacity-modify flag reaches direct children.
TEST_F(CtlControlBaseTest, StateFollowsEnabledOnly)
{
    CtlProbeControl* control = CtlProbeControl::make();
    ASSERT_TRUE(control);
    EXPECT_EQ(control->layouts, 3);
    EXPECT_TRUE(control->isEnabled());
    EXPECT_EQ(control->getState(), Control::State::NORMAL);
    control->setEnabled(false);
    EXPECT_EQ(control->getState(), Control::State::DISABLED);
    control->setHighlighted(true);
    control->setSelected(true);
    EXPECT_EQ(control->getState(), Control::State::DISABLED);
    control->setEnabled(true);
    EXPECT_EQ(control->getState(), Control::State::NORMAL);

    cc::Sprite* child = cc::Sprite::create(input("ball_n.png"));
    control->addChild(child);
    control->setOpacityModifyRGB(false);
    EXPECT_FALSE(child->isOpacityModifyRGB());
    control->setOpacityModifyRGB(true);
    EXPECT_TRUE(child->isOpacityModifyRGB());
    EXPECT_TRUE(control->isOpacityModifyRGB());
}

// The hit test takes the bounding box in the parent's space, edges
// included; a control without a parent compares in world space. Visible
// ancestors are looked at, the control's own visibility is not.
TEST_F(CtlControlBaseTest, TouchInsideUsesTheParentsSpaceOrTheWorld)
{
    cc::Node* parent = cc::Node::create();
    parent->setPosition(Vec2(10, 20));
    parent->setScale(2);
    stage.scene->addChild(parent);
    Control* inParent = Control::create();
    inParent->setContentSize(Size(60, 40));
    inParent->setPosition(Vec2(50, 30));
    parent->addChild(inParent);
    Control* alone = Control::create();
    alone->setContentSize(Size(60, 40));
    alone->setPosition(Vec2(300, 100));

    const struct {
        Control* control;
        float x, y;
        bool inside;
    } cases[] = {
        // In the parent: world x 110..230, y 80..160.
        {inParent, 110, 80, true},  {inParent, 230, 160, true}, {inParent, 231, 100, false},
        {inParent, 109, 100, false}, {inParent, 150, 161, false}, {inParent, 50, 30, false},
        // Without a parent: x 300..360, y 100..140.
        {alone, 300, 100, true}, {alone, 360, 140, true}, {alone, 361, 120, false}, {alone, 330, 99, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.control == alone ? "alone " : "in parent ") << c.x << ", " << c.y);
        EXPECT_EQ(c.control->isTouchInside(touchAt(c.x, c.y)), c.inside);
    }
    EXPECT_EQ(inParent->getTouchLocation(touchAt(130, 90)), Vec2(10, 5));
    EXPECT_EQ(alone->getTouchLocation(touchAt(310, 105)), Vec2(10, 5));

    EXPECT_TRUE(inParent->hasVisibleParents());
    EXPECT_TRUE(alone->hasVisibleParents());
    inParent->setVisible(false);
    EXPECT_TRUE(inParent->hasVisibleParents());
    stage.scene->setVisible(false);
    EXPECT_FALSE(inParent->hasVisibleParents());
    stage.scene->setVisible(true);
    parent->setVisible(false);
    EXPECT_FALSE(inParent->hasVisibleParents());
}

// The conversions against Python's colorsys on a 17 x 17 x 17 grid, but
// for their own answers on black (hue -1), greys (hue NaN) and zero
// saturation (black unless the hue is NaN); the named cases; the union.
TEST_F(CtlControlBaseTest, ColourMathsMatchColorsysButForItsOwnGreys)
{
    FILE* pipe = popen(("/usr/bin/python3 " + corvid::test::fixture("ui/extension/controls/ctl_controls.py") +
                        " colorsys").c_str(),
                       "r");
    ASSERT_TRUE(pipe);
    char kind[4] = {};
    double a, b, c, x, y, z;
    int rgbPoints = 0, hsvPoints = 0;
    while (std::fscanf(pipe, "%3s %lf %lf %lf %lf %lf %lf", kind, &a, &b, &c, &x, &y, &z) == 7) {
        SCOPED_TRACE(::testing::Message() << kind << " " << a << " " << b << " " << c);
        if (std::string(kind) == "rgb") {
            ++rgbPoints;
            const HSV got = ControlMath::rgbToHsv(RGBA{a, b, c, 0.25});
            if (std::max({a, b, c}) == 0) {
                x = -1; // black
            } else if (a == b && b == c) {
                EXPECT_TRUE(std::isnan(got.h));
                x = got.h;
            }
            if (!std::isnan(x)) {
                EXPECT_NEAR(got.h, x, 1e-9);
            }
            EXPECT_NEAR(got.s, y, 1e-12);
            EXPECT_NEAR(got.v, z, 1e-12);
        } else {
            ++hsvPoints;
            const RGBA got = ControlMath::hsvToRgb(HSV{a, b, c});
            if (b == 0)
                x = y = z = 0; // zero saturation with a hue is black
            EXPECT_NEAR(got.r, x, 1e-12);
            EXPECT_NEAR(got.g, y, 1e-12);
            EXPECT_NEAR(got.b, z, 1e-12);
            EXPECT_EQ(got.a, 1);
        }
    }
    EXPECT_EQ(pclose(pipe), 0);
    EXPECT_EQ(rgbPoints, 17 * 17 * 17);
    EXPECT_EQ(hsvPoints, 17 * 17 * 17);

    const HSV grey = ControlMath::rgbToHsv(RGBA{0.5, 0.5, 0.5, 1});
    EXPECT_TRUE(std::isnan(grey.h));
    EXPECT_EQ(grey.s, 0);
    EXPECT_EQ(grey.v, 0.5);
    const RGBA back = ControlMath::hsvToRgb(grey);
    EXPECT_EQ(back.r, 0.5);
    EXPECT_EQ(back.g, 0.5);
    EXPECT_EQ(back.b, 0.5);
    const RGBA magenta = ControlMath::hsvToRgb(HSV{300, 1, 1});
    EXPECT_EQ(magenta.r, 1);
    EXPECT_EQ(magenta.g, 0);
    EXPECT_EQ(magenta.b, 1);
    const RGBA negative = ControlMath::hsvToRgb(HSV{-1e300, 1, 1});
    EXPECT_EQ(negative.r, 1); // the last sector: (v, p, q)
    EXPECT_EQ(negative.g, 0);

    const Rect u = ControlMath::boundingUnion(Rect(0, 0, 10, 10), Rect(5, -5, 10, 10));
    EXPECT_EQ(u.origin, Vec2(0, -5));
    EXPECT_EQ(u.size.width, 15);
    EXPECT_EQ(u.size.height, 15);
}

// A sprite of a cached frame placed and added; a missing frame adds nothing.
TEST_F(CtlControlBaseTest, SpritesArePlacedFromCachedFrames)
{
    cc::SpriteFrame* frame = cc::SpriteFrame::create(input("ball_n.png"), Rect(0, 0, 20, 20));
    ASSERT_TRUE(frame);
    cc::SpriteFrameCache::getInstance()->addSpriteFrame(frame, "ctl_ball");
    cc::Node* target = cc::Node::create();
    cc::Sprite* sprite = ControlMath::addSpriteAt("ctl_ball", target, Vec2(7, 9), Vec2(0, 1));
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->getParent(), target);
    EXPECT_EQ(sprite->getPosition(), Vec2(7, 9));
    EXPECT_EQ(sprite->getAnchorPoint(), Vec2(0, 1));
    EXPECT_EQ(ControlMath::addSpriteAt("ctl_missing", target, Vec2(1, 1), Vec2(0, 0)), nullptr);
    EXPECT_EQ(target->getChildrenCount(), 1);
}

} // namespace
