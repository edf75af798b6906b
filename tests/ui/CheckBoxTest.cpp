// The check box on a running scene with touches injected through the host's
// input path: a table of touch sequences and the callbacks they give, the
// looks of each state read back from the drawn frame, fitting to a size,
// handlers that remove the box, and cloning.

#include "ControlStage.h"

#include "2d/Sprite.h"
#include "ui/CheckBox.h"
#include "ui/Layout.h"

#include <vector>

using cc::Rect;
using cc::Size;
using cc::Vec2;
using cc::ui::CheckBox;
using cc::ui::Layout;
using cc::ui::Widget;
using corvid::test::ControlStage;
using corvid::test::rgba;

namespace {

using CheckBoxLog = std::vector<std::string>;

// What holds the box: a plain node, or a layout clipping to the whole stage
// by the stencil or the scissor box.
enum class CheckBoxParent { NODE, STENCIL, SCISSOR };

cc::Node* checkBoxParent(CheckBoxParent kind)
{
    if (kind == CheckBoxParent::NODE)
        return cc::Node::create();
    Layout* layout = Layout::create();
    layout->setClippingType(kind == CheckBoxParent::STENCIL ? Layout::ClippingType::STENCIL
                                                            : Layout::ClippingType::SCISSOR);
    layout->setClippingEnabled(true);
    layout->setContentSize(Size(ControlStage::kW, ControlStage::kH));
    return layout;
}

// Records whether it has been destroyed, and lets the test end a touch on
// the highlighted box directly.
class CheckBoxProbe : public CheckBox {
public:
    static CheckBoxProbe* make(bool* destroyed)
    {
        auto* box = new CheckBoxProbe();
        box->init();
        box->_destroyed = destroyed;
        box->autorelease();
        return box;
    }
    ~CheckBoxProbe() override { *_destroyed = true; }
    using CheckBox::reportTouchReleased;

private:
    bool* _destroyed = nullptr;
};

class CheckBoxStageTest : public corvid::test::ControlStageTest {
protected:
    // A 40 x 40 box centred at (160, 128) in a parent of the given kind,
    // logging its touch, click, check-box and editor events.
    CheckBox* loggedBox(CheckBox* box = nullptr, CheckBoxParent kind = CheckBoxParent::NODE)
    {
        if (!box)
            box = CheckBox::create();
        box->loadTextures(input("box.png"), input("box_sel.png"), input("cross.png"), input("box_dis.png"),
                          input("cross_dis.png"));
        box->setPosition(Vec2(160, 128));
        box->addTouchEventListener([this](cc::Ref*, Widget::TouchEventType t) {
            log.push_back("t" + std::to_string(int(t)));
        });
        box->addClickEventListener([this](cc::Ref*) { log.push_back("click"); });
        box->addEventListener([this](cc::Ref*, CheckBox::EventType t) { log.push_back("box" + std::to_string(int(t))); });
        box->addCCSEventListener([this](cc::Ref*, int code) { log.push_back("ccs" + std::to_string(code)); });
        cc::Node* parent = checkBoxParent(kind);
        parent->addChild(box);
        stage.scene->addChild(parent);
        stage.frame(); // drains the autorelease pool: the parent holds the box
        return box;
    }

    CheckBoxLog log;
};

enum class CheckBoxOp { DOWN, MOVE, UP, CANCEL };
struct CheckBoxStep {
    CheckBoxOp op;
    float x, y;
};
struct CheckBoxCase {
    const char* name;
    bool selectedBefore;
    std::vector<CheckBoxStep> steps;
    CheckBoxLog want;
    bool selectedAfter;
};

// The box spans 140..180 x 108..148. It toggles only when a touch ends on
// the highlighted box, after the touch-ended and click callbacks.
TEST_F(CheckBoxStageTest, TouchSequencesToggleAfterTheTouchAndClickCallbacks)
{
    using O = CheckBoxOp;
    const std::vector<CheckBoxCase> cases = {
        {"tap", false, {{O::DOWN, 160, 128}, {O::UP, 161, 127}}, {"t0", "t2", "click", "box0", "ccs0"}, true},
        {"tap selected", true, {{O::DOWN, 140, 108}, {O::UP, 180, 148}}, {"t0", "t2", "click", "box1", "ccs1"}, false},
        {"leave and end outside", false,
         {{O::DOWN, 160, 128}, {O::MOVE, 200, 128}, {O::UP, 200, 128}}, {"t0", "t1", "t3"}, false},
        {"leave and come back", false,
         {{O::DOWN, 160, 128}, {O::MOVE, 200, 128}, {O::MOVE, 170, 138}, {O::UP, 170, 138}},
         {"t0", "t1", "t1", "t2", "click", "box0", "ccs0"}, true},
        {"cancelled", false, {{O::DOWN, 160, 128}, {O::CANCEL, 160, 128}}, {"t0", "t3"}, false},
        {"begins outside", false, {{O::DOWN, 139, 128}, {O::UP, 160, 128}}, {}, false},
    };
    for (CheckBoxParent kind : {CheckBoxParent::NODE, CheckBoxParent::STENCIL, CheckBoxParent::SCISSOR}) {
        for (const CheckBoxCase& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.name << ", parent kind " << int(kind));
            CheckBox* box = loggedBox(nullptr, kind);
            box->setSelected(c.selectedBefore);
            log.clear();
            for (const CheckBoxStep& s : c.steps) {
                switch (s.op) {
                case O::DOWN: stage.down(s.x, s.y); break;
                case O::MOVE: stage.move(s.x, s.y); break;
                case O::UP: stage.up(s.x, s.y); break;
                case O::CANCEL: stage.cancel(s.x, s.y); break;
                }
            }
            EXPECT_EQ(log, c.want);
            EXPECT_EQ(box->isSelected(), c.selectedAfter);
            EXPECT_EQ(box->getVirtualRenderer()->getParent(), box);
            box->getParent()->removeFromParent();
        }
    }
}

// A touch on the box is not claimed where a clipping layout above it hides
// it, nor under a disabled parent widget.
TEST_F(CheckBoxStageTest, NoClaimOutsideAClippingParentOrUnderADisabledOne)
{
    // The layout clips to x 0..170; the box spans 140..180.
    CheckBox* box = loggedBox(nullptr, CheckBoxParent::NODE);
    Layout* clip = Layout::create();
    clip->setClippingEnabled(true);
    clip->setContentSize(Size(170, ControlStage::kH));
    box->getParent()->addChild(clip);
    box->retain();
    box->removeFromParent();
    clip->addChild(box);
    box->release();
    log.clear();
    stage.down(175, 128);
    stage.up(175, 128);
    EXPECT_TRUE(log.empty());
    stage.down(165, 128);
    stage.up(175, 128);
    EXPECT_EQ(log, (CheckBoxLog{"t0", "t2", "click", "box0", "ccs0"}));

    log.clear();
    clip->setClippingEnabled(false);
    clip->setEnabled(false);
    stage.down(160, 128);
    stage.up(160, 128);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(box->isSelected());
}

// The looks read back at a corner of the box (background) and at its
// centre (where the cross lies): grey box, yellow pressed box, dark
// disabled box, red cross, blue disabled cross.
TEST_F(CheckBoxStageTest, LooksFollowSelectionPressAndBrightness)
{
    const uint32_t grey = rgba(128, 128, 128), yellow = rgba(255, 255, 0), dark = rgba(32, 32, 32),
                   red = rgba(255, 0, 0), blue = rgba(0, 0, 255);
    CheckBox* box = loggedBox();
    auto looks = [&](uint32_t corner, uint32_t centre) {
        const std::string p = stage.picture();
        EXPECT_EQ(corvid::test::stagePixel(p, 142, 110), corner);
        EXPECT_EQ(corvid::test::stagePixel(p, 160, 128), centre);
    };
    EXPECT_FALSE(box->isSelected());
    looks(grey, grey);
    box->setSelected(true);
    looks(grey, red);
    EXPECT_TRUE(log.empty());

    // Pressed: the pressed box, the cross keeps its visibility.
    stage.down(160, 128);
    looks(yellow, red);
    stage.cancel(160, 128);
    box->setSelected(false);
    stage.down(160, 128);
    looks(yellow, yellow);
    stage.cancel(160, 128);

    // Disabling changes no look; dimming does.
    box->setSelected(true);
    box->setEnabled(false);
    looks(grey, red);
    box->setBright(false);
    looks(dark, blue);
    box->setBright(true);
    looks(grey, red);
}

// Not ignoring its size, each image is scaled to the box and centred.
TEST_F(CheckBoxStageTest, ImagesScaleToTheBoxSize)
{
    CheckBox* box = loggedBox();
    box->ignoreContentAdaptWithSize(false);
    box->setContentSize(Size(60, 60));
    stage.frame();
    cc::Sprite* background = static_cast<cc::Sprite*>(box->getVirtualRenderer());
    EXPECT_EQ(background->getScaleX(), 1.5f);
    EXPECT_EQ(background->getScaleY(), 1.5f);
    EXPECT_EQ(background->getPosition(), Vec2(30, 30));
    // The cross is the third protected renderer: 30 x 20 to 60 x 60.
    box->setSelected(true);
    const std::string p = stage.picture();
    EXPECT_EQ(corvid::test::stagePixel(p, 131, 99), rgba(255, 0, 0));
    EXPECT_EQ(corvid::test::stagePixel(p, 188, 156), rgba(255, 0, 0));
    EXPECT_EQ(corvid::test::stagePixel(p, 129, 128), rgba(0, 0, 0));
}

// Callbacks that remove the box (its parent holding the only reference)
// leave no step on freed memory: the toggle and the report after them run
// on a live box. Run under AddressSanitizer too.
TEST_F(CheckBoxStageTest, HandlersRemovingTheBoxLeaveItAliveUntilTheToggleEnds)
{
    // Through the host: the click removes the box; the toggle still reports.
    {
        CheckBox* box = loggedBox();
        box->addClickEventListener([](cc::Ref* sender) { static_cast<CheckBox*>(sender)->removeFromParent(); });
        stage.down(160, 128);
        stage.up(160, 128);
        EXPECT_EQ(log, (CheckBoxLog{"t0", "t2", "box0", "ccs0"}));
    }
    // Directly: the ended callback removes the box, the event callback
    // clears itself.
    bool destroyed = false;
    CheckBoxProbe* box = CheckBoxProbe::make(&destroyed);
    loggedBox(box);
    log.clear();
    box->addTouchEventListener([](cc::Ref* sender, Widget::TouchEventType) {
        static_cast<CheckBox*>(sender)->removeFromParent();
    });
    bool aliveAtReport = false;
    box->addEventListener([&](cc::Ref* sender, CheckBox::EventType t) {
        aliveAtReport = !destroyed;
        log.push_back("box" + std::to_string(int(t)));
        static_cast<CheckBox*>(sender)->addEventListener(nullptr);
    });
    box->reportTouchReleased();
    EXPECT_TRUE(aliveAtReport);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(log, (CheckBoxLog{"click", "box0", "ccs0"}));
}

// A clone takes the selection silently and calls the same callbacks.
TEST_F(CheckBoxStageTest, CloneTakesSelectionSilentlyAndTheCallbacks)
{
    CheckBox* model = loggedBox();
    model->setSelected(true);
    log.clear();
    auto* copy = dynamic_cast<CheckBox*>(model->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getDescription(), "CheckBox");
    EXPECT_TRUE(copy->isSelected());
    EXPECT_TRUE(log.empty());
    model->removeFromParent();
    copy->setPosition(Vec2(160, 128));
    stage.scene->addChild(copy);
    EXPECT_EQ(corvid::test::stagePixel(stage.picture(), 160, 128), rgba(255, 0, 0));
    stage.down(160, 128);
    stage.up(160, 128);
    EXPECT_EQ(log, (CheckBoxLog{"t0", "t2", "click", "box1", "ccs1"}));
    EXPECT_FALSE(copy->isSelected());
    EXPECT_NE(dynamic_cast<CheckBox*>(CheckBox::createInstance()), nullptr);
}

} // namespace
