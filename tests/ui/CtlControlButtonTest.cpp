// The extension button on a running scene, touched through the host's input
// path: drag events and highlight, titles per state, background sizing by
// margins and preferred size, zoom on touch down (read back from the
// frame), refused touches, opacity and colour reaching every state, and the
// faults: re-setting a state's own node or background, titles without the
// label protocol, a missing background.

#include "ControlStage.h"

#include "2d/text/Label.h"
#include "ui/Scale9Sprite.h"
#include "ui/extension/ControlButton.h"

using cc::Size;
using cc::Vec2;
using cc::extension::Control;
using cc::extension::ControlButton;
using cc::ui::Scale9Sprite;
using corvid::test::rgba;
using corvid::test::stagePixel;
using CtlEvent = cc::extension::Control::EventType;
using CtlState = cc::extension::Control::State;

namespace {

// A title node of a fixed size that draws nothing.
class CtlTitle : public cc::Node, public cc::LabelProtocol {
public:
    static CtlTitle* make(const std::string& text, const Size& size)
    {
        auto* title = cc::createWith<CtlTitle>([](CtlTitle* t) { return t->init(); });
        title->_text = text;
        title->setContentSize(size);
        return title;
    }
    void setString(const std::string& text) override { _text = text; }
    const std::string& getString() const override { return _text; }

private:
    std::string _text;
};

// Logs every event bit the button sends.
class CtlButtonLog : public cc::Ref {
public:
    void onEvent(cc::Ref*, CtlEvent bit) { bits.push_back(int(bit)); }
    std::vector<int> bits;
};

class CtlControlButtonTest : public corvid::test::ControlStageTest {
protected:
    void TearDown() override
    {
        events->release();
        ControlStageTest::TearDown();
    }

    // A 100 x 20 title over the grey 40 x 40 box stretched by the margins,
    // centred at (256, 128), every event logged.
    ControlButton* loggedButton(cc::Node* parent = nullptr)
    {
        ControlButton* button = ControlButton::create(CtlTitle::make("go", Size(100, 20)), box());
        button->setPosition(Vec2(256, 128));
        button->addTargetAction(events, Control::handler(&CtlButtonLog::onEvent), CtlEvent(511));
        (parent ? parent : stage.scene)->addChild(button);
        return button;
    }
    Scale9Sprite* box() { return Scale9Sprite::create(input("box.png")); }
    static Size size(cc::Node* node) { return node->getContentSize(); }

    CtlButtonLog* events = new CtlButtonLog();
};

using CtlBits = std::vector<int>;

// A pressed touch dragged out and back: exit, outside, enter, inside, and
// the touch-up bit by where it ends; a cancel sends its own bit. The
// highlight (state 2) follows the touch.
TEST_F(CtlControlButtonTest, DragOutAndBackGivesExitThenEnter)
{
    ControlButton* button = loggedButton();
    // 116 x 24 centred at (256, 128): x 198..314, y 116..140.
    stage.down(256, 128);
    EXPECT_EQ(button->getState(), CtlState::HIGHLIGHTED);
    EXPECT_TRUE(button->isPushed());
    stage.move(260, 130);
    stage.move(400, 128);
    EXPECT_EQ(button->getState(), CtlState::NORMAL);
    stage.move(420, 128);
    stage.move(256, 128);
    EXPECT_EQ(button->getState(), CtlState::HIGHLIGHTED);
    stage.move(257, 128);
    stage.move(450, 200);
    stage.up(450, 200);
    EXPECT_EQ(events->bits, (CtlBits{1, 2, 16, 4, 8, 2, 16, 64}));
    EXPECT_FALSE(button->isPushed());

    events->bits.clear();
    stage.down(250, 130);
    stage.up(250, 130);
    stage.down(250, 130);
    stage.cancel(250, 130);
    EXPECT_EQ(events->bits, (CtlBits{1, 32, 1, 128}));
    EXPECT_EQ(button->getState(), CtlState::NORMAL);
}

// Zoom on touch down: 1.1 after 0.05 s, read back as a wider grey box;
// back to 1 on release. Selected: pressed at scale 1, no drag events and
// the highlight dropped at the first move. Zoom off: the scale never moves.
TEST_F(CtlControlButtonTest, PressZoomsUnlessSelectedOrZoomOff)
{
    ControlButton* button = loggedButton();
    const uint32_t grey = rgba(0x80, 0x80, 0x80);
    std::string picture = stage.picture();
    EXPECT_EQ(stagePixel(picture, 198, 116), grey);
    EXPECT_EQ(stagePixel(picture, 313, 139), grey);
    EXPECT_EQ(stagePixel(picture, 196, 128), rgba(0, 0, 0));
    EXPECT_EQ(stagePixel(picture, 256, 114), rgba(0, 0, 0));

    stage.down(256, 128);
    for (int i = 0; i < 6; ++i)
        stage.frame();
    EXPECT_FLOAT_EQ(button->getScale(), 1.1f);
    // 127.6 x 26.4 about the centre: x 192.2..319.8, y 114.8..141.2 from the top.
    picture = stage.picture();
    EXPECT_EQ(stagePixel(picture, 194, 128), grey);
    EXPECT_EQ(stagePixel(picture, 318, 128), grey);
    EXPECT_EQ(stagePixel(picture, 256, 115), grey);
    EXPECT_EQ(stagePixel(picture, 191, 128), rgba(0, 0, 0));
    stage.up(256, 128);
    for (int i = 0; i < 6; ++i)
        stage.frame();
    EXPECT_FLOAT_EQ(button->getScale(), 1.0f);

    button->setSelected(true);
    events->bits.clear();
    stage.down(256, 128);
    for (int i = 0; i < 6; ++i)
        stage.frame();
    EXPECT_FLOAT_EQ(button->getScale(), 1.0f);
    EXPECT_TRUE(button->isHighlighted());
    stage.move(258, 128);
    EXPECT_FALSE(button->isHighlighted());
    stage.move(450, 128);
    stage.up(450, 128);
    EXPECT_EQ(events->bits, (CtlBits{1, 64}));

    button->setSelected(false);
    button->setZoomOnTouchDown(false);
    stage.down(256, 128);
    for (int i = 0; i < 6; ++i)
        stage.frame();
    EXPECT_FLOAT_EQ(button->getScale(), 1.0f);
    stage.up(256, 128);
}

// Touches on a disabled or hidden button, or under a hidden parent, are not
// claimed.
TEST_F(CtlControlButtonTest, DisabledHiddenOrUnderAHiddenParentRefusesTouches)
{
    cc::Node* parent = cc::Node::create();
    stage.scene->addChild(parent);
    ControlButton* button = loggedButton(parent);
    const struct {
        const char* name;
        std::function<void(bool)> set;
    } cases[] = {
        {"disabled", [&](bool on) { button->setEnabled(!on); }},
        {"hidden", [&](bool on) { button->setVisible(!on); }},
        {"hidden parent", [&](bool on) { parent->setVisible(!on); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.set(true);
        stage.down(256, 128);
        stage.up(256, 128);
        EXPECT_TRUE(events->bits.empty());
        c.set(false);
    }
    stage.down(256, 128);
    stage.up(256, 128);
    EXPECT_EQ(events->bits, (CtlBits{1, 32}));
}

// The title, colour and node of the current state, else NORMAL's; an empty
// title erases a state's; the background around the title plus margins, or
// at the preferred size (a side of 0 taking the title's).
TEST_F(CtlControlButtonTest, TitlesAndBackgroundsFollowTheStateAndSizing)
{
    ControlButton* titled = ControlButton::create("Go", "Arial", 20);
    ASSERT_TRUE(titled);
    stage.scene->addChild(titled);
    auto* label = dynamic_cast<cc::Label*>(titled->getTitleLabel());
    ASSERT_TRUE(label);
    titled->setTitleForState("Pressed", CtlState::HIGHLIGHTED);
    titled->setTitleColorForState(cc::Color3B(1, 2, 3), CtlState::HIGHLIGHTED);
    EXPECT_EQ(label->getString(), "Go");
    titled->setHighlighted(true);
    EXPECT_EQ(titled->getCurrentTitle(), "Pressed");
    EXPECT_EQ(label->getString(), "Pressed");
    EXPECT_EQ(label->getColor(), cc::Color3B(1, 2, 3));
    titled->setHighlighted(false);
    EXPECT_EQ(label->getString(), "Go");
    EXPECT_EQ(label->getColor(), cc::Color3B::WHITE);
    titled->setTitleForState("", CtlState::HIGHLIGHTED);
    titled->setHighlighted(true);
    EXPECT_EQ(label->getString(), "Go");
    EXPECT_EQ(titled->getTitleForState(CtlState::DISABLED), "Go");
    EXPECT_EQ(titled->getTitleTTFForState(CtlState::NORMAL), "Arial");
    EXPECT_EQ(titled->getTitleTTFSizeForState(CtlState::HIGHLIGHTED), 20);

    ControlButton* button = loggedButton();
    Scale9Sprite* background = button->getBackgroundSprite();
    const struct {
        const char* name;
        std::function<void()> change;
        Size background, button;
        bool adjusting;
    } steps[] = {
        {"margins 8, 2", [] {}, Size(116, 24), Size(116, 24), true},
        {"margins 10, 4", [&] { button->setMargins(10, 4); }, Size(120, 28), Size(120, 28), true},
        {"preferred 200 x 0", [&] { button->setPreferredSize(Size(200, 0)); }, Size(200, 20), Size(200, 20), false},
        {"preferred 50 x 60", [&] { button->setPreferredSize(Size(50, 60)); }, Size(50, 60), Size(100, 60), false},
        {"preferred 0 x 0", [&] { button->setPreferredSize(Size(0, 0)); }, Size(120, 28), Size(120, 28), true},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        s.change();
        EXPECT_EQ(size(background).width, s.background.width);
        EXPECT_EQ(size(background).height, s.background.height);
        EXPECT_EQ(size(button).width, s.button.width);
        EXPECT_EQ(size(button).height, s.button.height);
        EXPECT_EQ(button->doesAdjustBackgroundImage(), s.adjusting);
        // Both centred in the button.
        EXPECT_EQ(background->getPosition(), Vec2(s.button.width / 2, s.button.height / 2));
        EXPECT_EQ(button->getTitleLabel()->getPosition(), Vec2(s.button.width / 2, s.button.height / 2));
    }
}

// A second state's node and background are shown only in that state, and
// setOpacity and setColor reach the entries of every state.
TEST_F(CtlControlButtonTest, StateNodesShowInTurnAndTakeOpacityAndColour)
{
    ControlButton* button = loggedButton();
    CtlTitle* pressedTitle = CtlTitle::make("", Size(40, 10));
    Scale9Sprite* pressedBox = box();
    button->setTitleLabelForState(pressedTitle, CtlState::HIGHLIGHTED);
    button->setBackgroundSpriteForState(pressedBox, CtlState::HIGHLIGHTED);
    cc::Node* normalTitle = button->getTitleLabelForState(CtlState::NORMAL);
    Scale9Sprite* normalBox = button->getBackgroundSpriteForState(CtlState::NORMAL);
    EXPECT_FALSE(pressedTitle->isVisible());
    EXPECT_EQ(pressedTitle->getParent(), button);
    EXPECT_EQ(pressedTitle->getLocalZOrder(), 1);

    button->setHighlighted(true);
    EXPECT_TRUE(pressedTitle->isVisible());
    EXPECT_TRUE(pressedBox->isVisible());
    EXPECT_FALSE(normalTitle->isVisible());
    EXPECT_FALSE(normalBox->isVisible());
    EXPECT_EQ(size(button).width, 56); // 40 + 2 x 8
    EXPECT_EQ(size(button).height, 14);
    button->setHighlighted(false);
    EXPECT_FALSE(pressedTitle->isVisible());
    EXPECT_TRUE(normalTitle->isVisible());

    button->setOpacity(128);
    button->setColor(cc::Color3B(10, 20, 30));
    for (cc::Node* node : {normalTitle, static_cast<cc::Node*>(normalBox), static_cast<cc::Node*>(pressedTitle),
                           static_cast<cc::Node*>(pressedBox)}) {
        EXPECT_EQ(node->getOpacity(), 128);
        EXPECT_EQ(node->getColor(), cc::Color3B(10, 20, 30));
    }
}

// Giving a state the node or background it already holds keeps it (it was
// freed before being added again): it stays a child and shows in its state.
TEST_F(CtlControlButtonTest, ResettingAStatesOwnNodeKeepsIt)
{
    ControlButton* button = loggedButton();
    CtlTitle* title = CtlTitle::make("", Size(40, 10));
    Scale9Sprite* background = box();
    button->setTitleLabelForState(title, CtlState::HIGHLIGHTED);
    button->setBackgroundSpriteForState(background, CtlState::HIGHLIGHTED);
    cc::PoolManager::getInstance()->getCurrentPool()->clear(); // the button holds them alone
    button->setTitleLabelForState(title, CtlState::HIGHLIGHTED);
    button->setBackgroundSpriteForState(background, CtlState::HIGHLIGHTED);
    EXPECT_EQ(title->getParent(), button);
    EXPECT_EQ(background->getParent(), button);
    stage.down(256, 128);
    EXPECT_EQ(button->getTitleLabel(), title);
    EXPECT_EQ(button->getBackgroundSprite(), background);
    EXPECT_TRUE(title->isVisible());
    EXPECT_EQ(size(background).width, 56);
    stage.up(256, 128);
    // The same for the current state's.
    cc::Node* normal = button->getTitleLabelForState(CtlState::NORMAL);
    button->setTitleLabelForState(normal, CtlState::NORMAL);
    EXPECT_EQ(normal->getParent(), button);
    EXPECT_TRUE(normal->isVisible());
}

// A title node without the label protocol (or none) fails; a missing
// background becomes an empty nine-slice sized around the title.
TEST_F(CtlControlButtonTest, TitleNeedsTheLabelProtocolAndBackgroundDefaults)
{
    corvid::test::LogCapture logs;
    EXPECT_EQ(ControlButton::create(cc::Node::create(), box()), nullptr);
    EXPECT_EQ(ControlButton::create(nullptr, box()), nullptr);
    EXPECT_TRUE(logs.contains("label protocol"));

    ControlButton* button = ControlButton::create(CtlTitle::make("x", Size(30, 10)), nullptr);
    ASSERT_TRUE(button);
    ASSERT_TRUE(button->getBackgroundSprite());
    EXPECT_EQ(button->getBackgroundSprite()->getParent(), button);
    EXPECT_EQ(size(button->getBackgroundSprite()).width, 46);
    EXPECT_EQ(size(button).height, 14);
    ControlButton* plain = ControlButton::create();
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->getTitleTTFForState(CtlState::NORMAL), "Helvetica");
}

} // namespace
