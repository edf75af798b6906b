// The extension stepper on a running scene, touched through the host's
// input path: labels greyed at the bounds, taps, wrapping, holds stepping
// as a Python model of the repeat timer says, and the faults: a cancelled
// touch ends the repeat, a target dropping the stepper mid-repeat, missing
// sprites.

#include "CtlControlStage.h"

#include "2d/text/Label.h"
#include "2d/Sprite.h"
#include "ui/extension/ControlStepper.h"

#include <cstdio>
#include <sstream>

using cc::Color3B;
using cc::Vec2;
using cc::extension::ControlStepper;
using corvid::test::CtlValueLog;
using CtlPart = cc::extension::ControlStepper::Part;

namespace {

// Reports its destruction.
class CtlProbeStepper : public ControlStepper {
public:
    ~CtlProbeStepper() override
    {
        if (destroyed)
            *destroyed = true;
    }
    bool* destroyed = nullptr;
};

class CtlControlStepperTest : public corvid::test::CtlControlStageTest {
protected:
    // Two white 40 x 30 halves, centred at (256, 128).
    template <class T = ControlStepper>
    T* makeStepper()
    {
        T* s = cc::createWith<T>([](T* t) {
            return t->initWithMinusSpriteAndPlusSprite(cc::Sprite::create(ctlInput("minus.png")),
                                                       cc::Sprite::create(ctlInput("plus.png")));
        });
        if (s) {
            s->setPosition(Vec2(256, 128));
            stage.scene->addChild(s);
            values.watch(s);
        }
        return s;
    }
    // A scene point of the stepper's node space.
    static Vec2 at(ControlStepper* s, float x, float y = 15) { return s->convertToWorldSpace(Vec2(x, y)); }
    void press(ControlStepper* s, float x) { stage.down(at(s, x).x, at(s, x).y); }
    void release(ControlStepper* s, float x) { stage.up(at(s, x).x, at(s, x).y); }

    // The model's values after each frame of the given lengths, and the
    // values reported by its stepping firings.
    static std::pair<std::vector<double>, std::vector<double>> modelled(double step, double start, bool wraps, int sign,
                                                                        const std::vector<float>& dts)
    {
        std::ostringstream cmd;
        cmd.precision(9);
        cmd << corvid::test::ctlControlsScript() << " ticks " << step << ' ' << start << " 0 100 " << (wraps ? 1 : 0)
            << ' ' << sign;
        for (float dt : dts)
            cmd << ' ' << dt;
        std::string text;
        FILE* pipe = popen(cmd.str().c_str(), "r");
        if (!pipe)
            return {};
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0)
            text.append(buf, n);
        EXPECT_EQ(pclose(pipe), 0) << cmd.str();
        std::istringstream in(text);
        std::pair<std::vector<double>, std::vector<double>> out;
        std::string line;
        for (std::vector<double>* list : {&out.first, &out.second}) {
            std::getline(in, line);
            std::istringstream values(line);
            double v;
            while (values >> v)
                list->push_back(v);
        }
        return out;
    }

    CtlValueLog values{[](cc::Ref* s) { return static_cast<ControlStepper*>(s)->getValue(); }};
};

using CtlValues = std::vector<double>;
const Color3B kCtlDark(55, 55, 55), kCtlLight(147, 147, 147), kCtlGrey(166, 166, 166);

// Labels grey at a bound; a tap on plus steps up (the touched half tinted
// while held); a tap on minus at the minimum tints nothing yet still sets
// (and reports) the minimum; wrapping carries values past a bound to the
// other one and keeps both labels dark.
TEST_F(CtlControlStepperTest, TapsLabelsAndWrapping)
{
    ControlStepper* s = makeStepper();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->getMinusLabel()->getColor(), kCtlLight);
    EXPECT_EQ(s->getPlusLabel()->getColor(), kCtlDark);
    EXPECT_EQ(s->getMinusLabel()->getString(), "-");
    EXPECT_EQ(s->getPlusLabel()->getParent(), s->getPlusSprite());

    press(s, 60);
    EXPECT_EQ(s->getPlusSprite()->getColor(), kCtlGrey);
    EXPECT_EQ(s->getMinusSprite()->getColor(), Color3B::WHITE);
    release(s, 60);
    EXPECT_EQ(s->getValue(), 1);
    EXPECT_EQ(s->getPlusSprite()->getColor(), Color3B::WHITE);
    EXPECT_EQ(s->getMinusLabel()->getColor(), kCtlDark);

    s->setValue(0);
    values.values.clear();
    press(s, 20);
    EXPECT_EQ(s->getTouchedPart(), CtlPart::NONE);
    EXPECT_EQ(s->getMinusSprite()->getColor(), Color3B::WHITE);
    release(s, 20);
    EXPECT_EQ(values.values, (CtlValues{0}));

    s->setValue(100);
    EXPECT_EQ(s->getPlusLabel()->getColor(), kCtlLight);
    s->setWraps(true);
    EXPECT_EQ(s->getPlusLabel()->getColor(), kCtlDark);
    s->setValue(101);
    EXPECT_EQ(s->getValue(), 0);
    s->setValue(-1);
    EXPECT_EQ(s->getValue(), 100);
    EXPECT_EQ(s->getMinusLabel()->getColor(), kCtlDark);
    EXPECT_EQ(s->getPlusLabel()->getColor(), kCtlDark);
}

// A held half steps as the model of the repeat timer says (first after
// 0.45 s, every 0.15 s after, on every third firing until the twelfth),
// bounded or wrapping; the release inside adds one more step. Reports come
// with every step when continuous, else only from the release.
TEST_F(CtlControlStepperTest, HoldsStepAsTheTickModelSays)
{
    const struct {
        double start, step;
        bool wraps, continuous;
        int sign;
        int frames;
    } holds[] = {{0, 1, false, true, 1, 150},  {97, 1, false, true, 1, 120}, {3, 1.5, true, true, -1, 150},
                 {95, 2, true, true, 1, 150}, {10, 1, false, false, 1, 100}};
    for (const auto& h : holds) {
        SCOPED_TRACE(::testing::Message() << "from " << h.start << " by " << h.sign * h.step);
        ControlStepper* s = makeStepper();
        s->setStepValue(h.step);
        s->setWraps(h.wraps);
        s->setContinuous(h.continuous);
        s->setValue(h.start);
        values.values.clear();
        const float x = h.sign > 0 ? 60 : 20;
        press(s, x);
        std::vector<float> dts;
        CtlValues got;
        for (int i = 0; i < h.frames; ++i) {
            stage.frame();
            dts.push_back(stage.director->getDeltaTime());
            got.push_back(s->getValue());
        }
        const auto want = modelled(h.step, h.start, h.wraps, h.sign, dts);
        EXPECT_EQ(got, want.first);
        double after = got.back() + h.sign * h.step;
        if (after < 0 || after > 100)
            after = h.wraps ? (after < 0 ? 100 : 0) : (after < 0 ? 0 : 100);
        release(s, x);
        EXPECT_EQ(s->getValue(), after);
        CtlValues reports = h.continuous ? want.second : CtlValues{};
        reports.push_back(s->getValue());
        EXPECT_EQ(values.values, reports);
        EXPECT_FALSE(want.second.empty());
        s->removeFromParent();
    }
}

// A cancelled touch ends the repeat and the held look.
TEST_F(CtlControlStepperTest, CancelEndsTheRepeat)
{
    ControlStepper* s = makeStepper();
    press(s, 60);
    for (int i = 0; i < 40; ++i)
        stage.frame();
    EXPECT_EQ(s->getValue(), 1);
    stage.cancel(at(s, 60).x, at(s, 60).y);
    for (int i = 0; i < 100; ++i)
        stage.frame();
    EXPECT_EQ(s->getValue(), 1);
    EXPECT_EQ(s->getTouchedPart(), CtlPart::NONE);
    EXPECT_EQ(s->getPlusSprite()->getColor(), Color3B::WHITE);
}

// A target that drops the stepper at a repeat's report; missing sprites
// fail creation.
TEST_F(CtlControlStepperTest, TargetDroppingTheStepperMidRepeatAndMissingSprites)
{
    bool destroyed = false;
    CtlProbeStepper* s = makeStepper<CtlProbeStepper>();
    ASSERT_TRUE(s);
    s->destroyed = &destroyed;
    cc::PoolManager::getInstance()->getCurrentPool()->clear(); // the scene holds it alone
    values.hook = [](cc::Ref* sender) { static_cast<cc::Node*>(sender)->removeFromParent(); };
    press(s, 60);
    for (int i = 0; i < 60 && !destroyed; ++i)
        stage.frame();
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(values.values, (CtlValues{1}));
    for (int i = 0; i < 20; ++i)
        stage.frame();
    stage.up(300, 128);

    corvid::test::LogCapture logs;
    EXPECT_EQ(ControlStepper::create(cc::Sprite::create(ctlInput("none.png")), cc::Sprite::create(ctlInput("plus.png"))),
              nullptr);
    EXPECT_TRUE(logs.contains("ControlStepper: a sprite is missing"));
}

} // namespace
