// The widget base: defaults, the size and position models against running
// parents, flipping, the press-state hooks, layout parameters, cloning and
// the object-factory name.

#include "base/AutoreleasePool.h"
#include "base/ObjectFactory.h"
#include "director/Director.h"
#include "ui/Button.h"
#include "ui/CheckBox.h"
#include "ui/ImageView.h"
#include "ui/Layout.h"
#include "ui/LayoutParameter.h"
#include "ui/ListView.h"
#include "ui/LoadingBar.h"
#include "ui/PageView.h"
#include "ui/RichText.h"
#include "ui/ScrollView.h"
#include "ui/Slider.h"
#include "ui/TextAtlas.h"
#include "ui/TextBMFont.h"
#include "ui/UIText.h"
#include "ui/UITextField.h"
#include "ui/UIRegistry.h"
#include "ui/Widget.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using cc::Node;
using cc::Size;
using cc::Vec2;
using cc::ui::LayoutParameter;
using cc::ui::LinearLayoutParameter;
using cc::ui::Margin;
using cc::ui::RelativeLayoutParameter;
using cc::ui::Widget;

namespace {

// Compares with exact float equality, without a tolerance, so the expected sizes must be what the
// float arithmetic really gives. A mismatch puts both sizes in the message, which a bare
// EXPECT_TRUE would not show.
testing::AssertionResult widgetSameSize(const Size& a, const Size& b)
{
    if (a.width == b.width && a.height == b.height)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "(" << a.width << ", " << a.height << ") != (" << b.width << ", " << b.height
                                       << ")";
}

// Records the press-state hooks it is asked for.
class WidgetStateProbe : public Widget {
public:
    static WidgetStateProbe* create()
    {
        return cc::createWith<WidgetStateProbe>([](WidgetStateProbe* w) { return w->init(); });
    }
    // Hook names in call order. Creation itself already adds one entry, so tests that look at
    // later changes clear the list first.
    std::vector<std::string> hooks;

protected:
    // The three overrides log a name and do not call the base versions, so the list shows exactly
    // which look the widget asked for and how often.
    void showNormalState() override { hooks.push_back("normal"); }
    void showPressedState() override { hooks.push_back("pressed"); }
    void showDisabledState() override { hooks.push_back("disabled"); }
};

// Holds the optional running tree of a test. Tests that need no running parent leave root null and
// work on loose widgets, which the pool releases in TearDown.
class WidgetBaseTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // root is null unless the test called runningParent(). onExit() pairs with the onEnter()
        // made there by hand, and release() with its retain(), so the tree leaves the running
        // state before its last reference goes.
        if (root) {
            root->onExit();
            root->release();
        }
        cc::PoolManager::getInstance()->getCurrentPool()->clear();
        cc::Director::destroyInstance();
    }

    // A running widget of the given size, parent of what the test adds.
    Widget* runningParent(const Size& size)
    {
        // Call this at most once per test: a second call would overwrite root, and TearDown would
        // then exit and release just the newer tree.
        root = Node::create();
        root->retain();
        root->setContentSize(Size(1000, 1000));
        // Entering root by hand makes it running without a scene. A child added to a running node
        // is entered as well, so the parent added below is running when it is returned.
        root->onEnter();
        Widget* parent = Widget::create();
        // A new widget takes its size from its renderer. Turning that off first lets the size set
        // next hold.
        parent->ignoreContentAdaptWithSize(false);
        parent->setContentSize(size);
        root->addChild(parent);
        return parent;
    }

    Node* root = nullptr;
};

TEST_F(WidgetBaseTest, ANewWidgetHasTheDocumentedDefaults)
{
    Widget* w = Widget::create();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->getDescription(), "Widget");
    EXPECT_EQ(w->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_TRUE(w->isIgnoreContentAdaptWithSize());
    EXPECT_TRUE(w->isEnabled());
    EXPECT_TRUE(w->isBright());
    EXPECT_FALSE(w->isHighlighted());
    EXPECT_FALSE(w->isTouchEnabled());
    // Swallowing belongs to the touch listener, and a widget that is not touch-enabled has none,
    // so this reads false here although a newly enabled widget swallows.
    EXPECT_FALSE(w->isSwallowTouches());
    EXPECT_TRUE(w->isFocusEnabled());
    EXPECT_FALSE(w->isFocused());
    EXPECT_TRUE(w->isPropagateTouchEvents());
    EXPECT_FALSE(w->isUnifySizeEnabled());
    EXPECT_EQ(w->getSizeType(), Widget::SizeType::ABSOLUTE);
    EXPECT_EQ(w->getPositionType(), Widget::PositionType::ABSOLUTE);
    EXPECT_EQ(w->getLayoutParameter(), nullptr);
    // The base widget has no separate renderer node and names itself as the one that draws.
    EXPECT_EQ(w->getVirtualRenderer(), w);
    EXPECT_EQ(w->getParentWidget(), nullptr);

    // The first hook after construction is the normal look.
    WidgetStateProbe* probe = WidgetStateProbe::create();
    // Nothing but create() has run on the probe, so the single entry comes from initialisation.
    EXPECT_EQ(probe->hooks, std::vector<std::string>{"normal"});
}

TEST_F(WidgetBaseTest, PercentSizeFollowsTheParentOnEnterAndOnResize)
{
    Widget* parent = runningParent(Size(200, 100));
    Widget* child = Widget::create();
    child->ignoreContentAdaptWithSize(false);
    child->setSizeType(Widget::SizeType::PERCENT);
    // With no parent yet there is nothing to take a share of. The values are stored and take
    // effect when the child enters under the parent.
    child->setSizePercent(Vec2(0.5f, 0.25f));
    parent->addChild(child);
    // The share is applied per axis: 0.5 x 200 = 100 and 0.25 x 100 = 25. The custom size is
    // updated along with the content size.
    EXPECT_TRUE(widgetSameSize(child->getContentSize(), Size(100, 25)));
    EXPECT_TRUE(widgetSameSize(child->getCustomSize(), Size(100, 25)));

    // Resizing the parent is enough to update the child, with no further call: 0.5 x 400 = 200 and
    // 0.25 x 40 = 10.
    parent->setContentSize(Size(400, 40));
    EXPECT_TRUE(widgetSameSize(child->getContentSize(), Size(200, 10)));

    // An absolute child keeps its size and has its share recomputed.
    Widget* fixed = Widget::create();
    fixed->ignoreContentAdaptWithSize(false);
    fixed->setContentSize(Size(100, 10));
    parent->addChild(fixed);
    // For an absolute child the calculation runs the other way, from size to share: 100 / 400 and
    // 10 / 40 both give 0.25.
    EXPECT_EQ(fixed->getSizePercent(), Vec2(0.25f, 0.25f));
    // A zero parent width would mean dividing by zero, so that axis gets the share 0. The height
    // is still worked out by itself: 10 / 20 = 0.5.
    parent->setContentSize(Size(0, 20));
    EXPECT_TRUE(widgetSameSize(fixed->getContentSize(), Size(100, 10)));
    EXPECT_EQ(fixed->getSizePercent(), Vec2(0.0f, 0.5f));
}

TEST_F(WidgetBaseTest, SizeShareOfARunningWidgetUsesAPlainParentToo)
{
    // Called for the running root it sets up; the returned widget is not needed here.
    runningParent(Size(10, 10));
    Widget* w = Widget::create();
    w->ignoreContentAdaptWithSize(false);
    root->addChild(w); // root is a plain node of 1000 x 1000
    // The size type is still ABSOLUTE, yet setting a share on a running widget resizes it at once:
    // 0.1 x 1000 = 100 and 0.2 x 1000 = 200.
    w->setSizePercent(Vec2(0.1f, 0.2f));
    EXPECT_TRUE(widgetSameSize(w->getContentSize(), Size(100, 200)));
    w->setContentSize(Size(500, 250));
    // Setting a size updates the share in turn: 500 / 1000 = 0.5 and 250 / 1000 = 0.25.
    EXPECT_EQ(w->getSizePercent(), Vec2(0.5f, 0.25f));
}

TEST_F(WidgetBaseTest, PositionShareFollowsARunningWidgetParent)
{
    Widget* parent = runningParent(Size(200, 100));
    Widget* child = Widget::create();
    parent->addChild(child);
    child->setPosition(Vec2(50, 20));
    // The share is the position divided by the parent's size: 50 / 200 = 0.25 and 20 / 100 = 0.2.
    EXPECT_EQ(child->getPositionPercent(), Vec2(0.25f, 0.2f));

    // Setting a share moves the child immediately, even while its position type is still ABSOLUTE:
    // half of 200 x 100 is (100, 50).
    child->setPositionPercent(Vec2(0.5f, 0.5f));
    EXPECT_EQ(child->getPosition(), Vec2(100, 50));

    // The percent type places the child when the parent's size changes.
    child->setPositionType(Widget::PositionType::PERCENT);
    parent->setContentSize(Size(400, 300));
    // The stored share of one half is applied to the new size, 400 x 300, which gives (200, 150).
    EXPECT_EQ(child->getPosition(), Vec2(200, 150));

    parent->setContentSize(Size(0, 100));
    child->setPositionType(Widget::PositionType::ABSOLUTE);
    child->setPosition(Vec2(50, 20));
    // One zero side of the parent clears both position shares: y is 0 although 20 / 100 would give
    // 0.2. Size shares differ, since there the axis that is not zero keeps its value.
    EXPECT_EQ(child->getPositionPercent(), Vec2(0, 0));
}

TEST_F(WidgetBaseTest, UpdatingWithoutAParentChangesNothing)
{
    Widget* w = Widget::create();
    w->ignoreContentAdaptWithSize(false);
    w->setContentSize(Size(30, 40));
    w->setPosition(Vec2(7, 9));
    // Both types are now PERCENT while the shares are still zero. Applying them blindly would
    // shrink the widget to nothing and move it to the origin, so the update has to leave size and
    // position alone when there is no parent.
    w->setSizeType(Widget::SizeType::PERCENT);
    w->setPositionType(Widget::PositionType::PERCENT);
    w->updateSizeAndPosition();
    EXPECT_TRUE(widgetSameSize(w->getContentSize(), Size(30, 40)));
    EXPECT_EQ(w->getPosition(), Vec2(7, 9));
    EXPECT_EQ(w->getSizePercent(), Vec2(0, 0));
}

TEST_F(WidgetBaseTest, SizeOperationsOnAWidgetThatIsNotRunning)
{
    // The base renderer's size is the content size itself.
    Widget* w = Widget::create();
    // A widget that is not running stores the share without applying it, so the size stays at
    // zero.
    w->setSizePercent(Vec2(0.5f, 0.5f));
    EXPECT_EQ(w->getSizePercent(), Vec2(0.5f, 0.5f));
    EXPECT_TRUE(widgetSameSize(w->getContentSize(), Size(0, 0)));

    w->ignoreContentAdaptWithSize(false);
    w->setContentSize(Size(40, 30));
    // The same holds once a real size is set: a share of 0.1 changes neither the content size nor
    // the custom size until the widget runs.
    w->setSizePercent(Vec2(0.1f, 0.1f));
    EXPECT_TRUE(widgetSameSize(w->getContentSize(), Size(40, 30)));
    EXPECT_TRUE(widgetSameSize(w->getCustomSize(), Size(40, 30)));

    // Unify size: ignoring does not change the flag and re-applies the size.
    w->setUnifySizeEnabled(true);
    // With unify size on, this request is refused: the flag stays false and the 40 x 30 set above
    // remains the size.
    w->ignoreContentAdaptWithSize(true);
    EXPECT_FALSE(w->isIgnoreContentAdaptWithSize());
    EXPECT_TRUE(widgetSameSize(w->getContentSize(), Size(40, 30)));
}

TEST_F(WidgetBaseTest, BoundariesAndWorldPositionFollowTheAnchor)
{
    Widget* w = Widget::create();
    w->ignoreContentAdaptWithSize(false);
    w->setContentSize(Size(40, 20));
    w->setPosition(Vec2(100, 50));
    // The position is where the anchor lies, and the default anchor is the centre. A 40 x 20
    // widget at (100, 50) therefore reaches 20 to each side and 10 up and down: x from 80 to 120,
    // y from 40 to 60.
    EXPECT_FLOAT_EQ(w->getLeftBoundary(), 80);
    EXPECT_FLOAT_EQ(w->getRightBoundary(), 120);
    EXPECT_FLOAT_EQ(w->getBottomBoundary(), 40);
    EXPECT_FLOAT_EQ(w->getTopBoundary(), 60);
    EXPECT_EQ(w->getWorldPosition(), Vec2(100, 50));
}

TEST_F(WidgetBaseTest, FlippingKeepsTheUserScaleAndSignsTheNodeScale)
{
    Widget* w = Widget::create();
    w->setScale(2);
    w->setFlippedX(true);
    EXPECT_FLOAT_EQ(w->getScaleX(), 2);
    // The widget's own getter returns the scale the user set. The qualified call reads the value
    // the node draws with, where a flip shows up as a minus sign.
    EXPECT_FLOAT_EQ(w->Node::getScaleX(), -2);
    // A later scale must get the sign again on the flipped axis and on no other: x becomes -3
    // while y stays 3.
    w->setScale(3);
    EXPECT_FLOAT_EQ(w->Node::getScaleX(), -3);
    EXPECT_FLOAT_EQ(w->Node::getScaleY(), 3);
    EXPECT_FLOAT_EQ(w->getScale(), 3);
    w->setFlippedY(true);
    // Both axes are flipped here, so the node holds -1.5 and -4 while the widget getters still
    // report positive values.
    w->setScale(1.5f, 4);
    EXPECT_FLOAT_EQ(w->Node::getScaleY(), -4);
    EXPECT_FLOAT_EQ(w->getScaleY(), 4);
    w->setFlippedX(false);
    EXPECT_FLOAT_EQ(w->Node::getScaleX(), 1.5f);
}

TEST_F(WidgetBaseTest, PressStateHooksRunOnChangesOnly)
{
    WidgetStateProbe* w = WidgetStateProbe::create();
    // Drops the "normal" entry left by creation.
    w->hooks.clear();
    w->setHighlighted(true);
    // The second call changes nothing, so one "pressed" entry is expected from the pair.
    w->setHighlighted(true);
    EXPECT_EQ(w->hooks, std::vector<std::string>{"pressed"});
    w->setHighlighted(false);
    EXPECT_EQ(w->hooks.back(), "normal");

    // Enabling changes no look.
    w->hooks.clear();
    w->setEnabled(false);
    EXPECT_TRUE(w->hooks.empty());
    EXPECT_TRUE(w->isBright());

    // Not bright: the highlight asks for the disabled look.
    w->setBright(false);
    w->setHighlighted(true);
    EXPECT_EQ(w->hooks, (std::vector<std::string>{"disabled", "disabled"}));

    // setBright runs even when unchanged; the style ignores repeats.
    w->hooks.clear();
    w->setBright(true);
    w->setBright(true);
    w->setBrightStyle(Widget::BrightStyle::NORMAL);
    w->setBrightStyle(Widget::BrightStyle::NONE);
    w->setBrightStyle(Widget::BrightStyle::HIGHLIGHT);
    // The two setBright calls give two "normal" entries. NORMAL is then already the current style
    // and adds nothing, NONE has no hook, and HIGHLIGHT adds "pressed".
    EXPECT_EQ(w->hooks, (std::vector<std::string>{"normal", "normal", "pressed"}));
}

TEST_F(WidgetBaseTest, OneLayoutParameterPerKind)
{
    Widget* w = Widget::create();
    auto* linear = LinearLayoutParameter::create();
    auto* relative = RelativeLayoutParameter::create();
    w->setLayoutParameter(linear);
    // The widget keeps one parameter for each kind, and the getter returns the one for the kind
    // set last. The relative parameter is stored beside the linear one, not in its place.
    w->setLayoutParameter(relative);
    EXPECT_EQ(w->getLayoutParameter(), relative);
    // A null parameter is ignored; it does not clear the stored one.
    w->setLayoutParameter(nullptr);
    EXPECT_EQ(w->getLayoutParameter(), relative);

    // Going back to the linear kind finds the linear one still stored; a
    // second linear one replaces it and releases it.
    linear->retain();
    // The count is compared with this earlier value because the autorelease pool may hold a
    // reference too. A drop of exactly one is the widget's own.
    const unsigned int held = linear->getReferenceCount();
    auto* second = LinearLayoutParameter::create();
    w->setLayoutParameter(second);
    EXPECT_EQ(w->getLayoutParameter(), second);
    EXPECT_EQ(linear->getReferenceCount(), held - 1);
    linear->release();
}

TEST_F(WidgetBaseTest, CloneCopiesPropertiesParametersAndWidgetChildren)
{
    Widget* model = Widget::create();
    model->ignoreContentAdaptWithSize(false);
    model->setContentSize(Size(30, 20));
    model->setTag(7);
    model->setName("model");
    model->setActionTag(42);
    model->setPosition(Vec2(5, 6));
    model->setScale(2);
    model->setFlippedX(true);
    model->setRotation(30);
    model->setOpacity(100);
    model->setTouchEnabled(true);
    model->setFocusEnabled(false);
    model->setPropagateTouchEvents(false);
    model->setUnifySizeEnabled(true);
    model->setCallbackName("onTap");
    model->setEnabled(false);
    auto* linear = LinearLayoutParameter::create();
    linear->setMargin(Margin(1, 2, 3, 4));
    model->setLayoutParameter(linear);

    model->addChild(Widget::create());
    // A plain node between two widgets, to show which children a clone takes over.
    model->addChild(Node::create());
    Widget* second = Widget::create();
    second->setName("second");
    model->addChild(second);

    Widget* copy = model->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(widgetSameSize(copy->getContentSize(), Size(30, 20)));
    EXPECT_EQ(copy->getTag(), 7);
    EXPECT_EQ(copy->getName(), "model");
    EXPECT_EQ(copy->getActionTag(), 42);
    EXPECT_EQ(copy->getPosition(), Vec2(5, 6));
    EXPECT_TRUE(copy->isFlippedX());
    EXPECT_FLOAT_EQ(copy->getScaleX(), 2);
    // The flip is carried over together with the user scale, so the copy's node scale is negative
    // as well.
    EXPECT_FLOAT_EQ(copy->Node::getScaleX(), -2);
    EXPECT_FLOAT_EQ(copy->getRotation(), 30);
    EXPECT_EQ(copy->getOpacity(), 100);
    EXPECT_TRUE(copy->isTouchEnabled());
    // Swallowing was not set on the model. It comes with the listener the copy gets when its touch
    // is enabled.
    EXPECT_TRUE(copy->isSwallowTouches());
    EXPECT_FALSE(copy->isFocusEnabled());
    EXPECT_FALSE(copy->isPropagateTouchEvents());
    EXPECT_FALSE(copy->isEnabled());
    // Not copied: unify size and the editor callback name.
    EXPECT_FALSE(copy->isUnifySizeEnabled());
    EXPECT_EQ(copy->getCallbackName(), "");

    auto* copiedParameter = dynamic_cast<LinearLayoutParameter*>(copy->getLayoutParameter());
    ASSERT_NE(copiedParameter, nullptr);
    // The copy has a parameter object of its own, so changing its margin later does not affect the
    // model.
    EXPECT_NE(copiedParameter, linear);
    EXPECT_EQ(copiedParameter->getMargin(), Margin(1, 2, 3, 4));

    // The model has three children. The plain node is left out, so "second" moves from index 2 to
    // index 1.
    ASSERT_EQ(copy->getChildrenCount(), 2);
    EXPECT_NE(copy->getChildren().at(0), model->getChildren().at(0));
    EXPECT_NE(dynamic_cast<Widget*>(copy->getChildren().at(1)), nullptr);
    EXPECT_EQ(copy->getChildren().at(1)->getName(), "second");
    copy->setTouchEnabled(false);
    model->setTouchEnabled(false);
}

TEST_F(WidgetBaseTest, TheFactoryMakesWidgetsByName)
{
    // The factory creates by name, so the names have to be registered before the first
    // createObject() call.
    cc::ui::registerWidgetTypes();
    cc::Ref* made = cc::ObjectFactory::getInstance()->createObject("Widget");
    auto* w = dynamic_cast<Widget*>(made);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->getDescription(), "Widget");
    EXPECT_TRUE(w->isIgnoreContentAdaptWithSize());
    // Every registered name makes its own class.
    const std::pair<const char*, bool (*)(cc::Ref*)> kinds[] = {
        {"Layout", [](cc::Ref* r) { return dynamic_cast<cc::ui::Layout*>(r) != nullptr; }},
        {"ImageView", [](cc::Ref* r) { return dynamic_cast<cc::ui::ImageView*>(r) != nullptr; }},
        {"LoadingBar", [](cc::Ref* r) { return dynamic_cast<cc::ui::LoadingBar*>(r) != nullptr; }},
        {"CheckBox", [](cc::Ref* r) { return dynamic_cast<cc::ui::CheckBox*>(r) != nullptr; }},
        {"Slider", [](cc::Ref* r) { return dynamic_cast<cc::ui::Slider*>(r) != nullptr; }},
        {"Button", [](cc::Ref* r) { return dynamic_cast<cc::ui::Button*>(r) != nullptr; }},
        {"Text", [](cc::Ref* r) { return dynamic_cast<cc::ui::Text*>(r) != nullptr; }},
        {"TextAtlas", [](cc::Ref* r) { return dynamic_cast<cc::ui::TextAtlas*>(r) != nullptr; }},
        {"TextBMFont", [](cc::Ref* r) { return dynamic_cast<cc::ui::TextBMFont*>(r) != nullptr; }},
        {"ScrollView", [](cc::Ref* r) { return dynamic_cast<cc::ui::ScrollView*>(r) != nullptr; }},
        {"ListView", [](cc::Ref* r) { return dynamic_cast<cc::ui::ListView*>(r) != nullptr; }},
        {"PageView", [](cc::Ref* r) { return dynamic_cast<cc::ui::PageView*>(r) != nullptr; }},
        {"RichText", [](cc::Ref* r) { return dynamic_cast<cc::ui::RichText*>(r) != nullptr; }},
        {"TextField", [](cc::Ref* r) { return dynamic_cast<cc::ui::TextField*>(r) != nullptr; }},
    };
    // A null result fails the dynamic_cast and is reported with its name instead of crashing. The
    // cast also accepts a class derived from the expected one.
    for (const auto& [name, isKind] : kinds)
        EXPECT_TRUE(isKind(cc::ObjectFactory::getInstance()->createObject(name))) << name;
    // Drops the factory singleton, so the names registered here do not carry over into other
    // tests.
    cc::ObjectFactory::destroyInstance();
}

} // namespace
