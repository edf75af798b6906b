// Searching a widget tree by tag, name and action tag, and the percent
// layout component applied by Helper::doLayout: reference corners, percents
// of the parent, the switches that stop it, and the nodes and components it
// must leave alone.

#include "support/TestSupport.h"
#include "ui/PercentLayoutComponent.h"
#include "ui/UIHelper.h"
#include "ui/Widget.h"

using cc::Size;
using cc::Vec2;
using cc::ui::Helper;
using cc::ui::PercentLayoutComponent;
using cc::ui::Widget;

namespace {

class UIHelperLayoutTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        Helper::changeLayoutSystemActiveState(true);
        cc::PoolManager::getInstance()->getCurrentPool()->clear();
        cc::Director::destroyInstance();
    }

    static Widget* uhWidget(cc::Node* parent, int tag, const std::string& name, int actionTag)
    {
        Widget* w = Widget::create();
        w->setTag(tag);
        w->setName(name);
        w->setActionTag(actionTag);
        if (parent)
            parent->addChild(w);
        return w;
    }
};

TEST_F(UIHelperLayoutTest, SeekSearchesWidgetsDepthFirst)
{
    // root(1) -> a(2) -> deep(3); root -> b(3, "deep" again) ; root -> plain
    // node -> hidden(4); root -> protected widget(5).
    Widget* root = uhWidget(nullptr, 1, "root", 10);
    Widget* a = uhWidget(root, 2, "a", 20);
    Widget* deep = uhWidget(a, 3, "deep", 30);
    Widget* b = uhWidget(root, 3, "deep", 30);
    cc::Node* plain = cc::Node::create();
    plain->setTag(4);
    plain->setName("plain");
    root->addChild(plain);
    uhWidget(plain, 4, "hidden", 40);
    Widget* prot = uhWidget(nullptr, 5, "prot", 50);
    root->addProtectedChild(prot);

    struct {
        int tag;
        std::string name;
        Widget* want;
    } cases[] = {
        {1, "root", root}, {2, "a", a}, {3, "deep", deep}, {4, "hidden", nullptr},
        {5, "prot", nullptr}, {6, "", nullptr}, {4, "plain", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Helper::seekWidgetByTag(root, c.tag), c.want);
        EXPECT_EQ(Helper::seekWidgetByName(root, c.name), c.want);
        EXPECT_EQ(Helper::seekActionWidgetByActionTag(root, c.tag * 10), c.want);
    }
    // Searching from a subtree; the root is tested first.
    EXPECT_EQ(Helper::seekWidgetByTag(b, 3), b);
    EXPECT_EQ(Helper::seekWidgetByName(root, "DEEP"), nullptr);
    EXPECT_EQ(Helper::seekWidgetByTag(nullptr, 1), nullptr);
    EXPECT_EQ(Helper::seekWidgetByName(nullptr, "root"), nullptr);
    EXPECT_EQ(Helper::seekActionWidgetByActionTag(nullptr, 10), nullptr);
}

struct UhCornerCase {
    PercentLayoutComponent::ReferenceCorner corner;
    Vec2 at;
};

// Each corner measures (10, 20) from its own side of a 100 x 50 parent.
TEST_F(UIHelperLayoutTest, PositionFromEachCorner)
{
    using C = PercentLayoutComponent::ReferenceCorner;
    const UhCornerCase cases[] = {
        {C::BOTTOM_LEFT, Vec2(10, 20)},
        {C::TOP_LEFT, Vec2(10, 30)},
        {C::BOTTOM_RIGHT, Vec2(90, 20)},
        {C::TOP_RIGHT, Vec2(90, 30)},
        {static_cast<C>(7), Vec2(10, 20)},
    };
    for (const UhCornerCase& c : cases) {
        SCOPED_TRACE(int(c.corner));
        cc::Node* parent = cc::Node::create();
        parent->setContentSize(Size(100, 50));
        cc::Node* child = cc::Node::create();
        parent->addChild(child);
        PercentLayoutComponent* layout = PercentLayoutComponent::create();
        ASSERT_TRUE(child->addComponent(layout));
        EXPECT_EQ(child->getComponent("__ui_layout"), layout);
        layout->setReferenceCorner(c.corner);
        layout->setPosition(Vec2(10, 20));
        EXPECT_EQ(child->getPosition(), c.at);
        EXPECT_FLOAT_EQ(layout->getPositionPercent().x, 0.1f);
        EXPECT_FLOAT_EQ(layout->getPositionPercent().y, 0.4f);

        // A percent gives the position it stands for, from the same corner.
        layout->setPositionPercent(Vec2(0.1f, 0.4f));
        EXPECT_EQ(layout->getPosition(), Vec2(10, 20));
        EXPECT_EQ(child->getPosition(), c.at);
    }
}

TEST_F(UIHelperLayoutTest, DoLayoutAppliesTheChildrensComponents)
{
    cc::Node* parent = cc::Node::create();
    parent->setContentSize(Size(100, 50));
    auto uhChild = [](cc::Node* to, PercentLayoutComponent*& layout) {
        cc::Node* child = cc::Node::create();
        child->setPosition(33, 44);
        child->setContentSize(Size(7, 7));
        to->addChild(child);
        layout = PercentLayoutComponent::create();
        child->addComponent(layout);
        return child;
    };
    // Top right corner, stored position: moved there by doLayout.
    PercentLayoutComponent* cornerLayout;
    cc::Node* corner = uhChild(parent, cornerLayout);
    cornerLayout->setActive(false); // store without applying
    cornerLayout->setReferenceCorner(PercentLayoutComponent::ReferenceCorner::TOP_RIGHT);
    cornerLayout->setPosition(Vec2(10, 20));
    cornerLayout->setActive(true);
    // Bottom left and no percent: the position is not applied. The size
    // percent is, when in use.
    PercentLayoutComponent* sizedLayout;
    cc::Node* sized = uhChild(parent, sizedLayout);
    sizedLayout->setActive(false);
    sizedLayout->setPosition(Vec2(1, 2));
    sizedLayout->setSizePercent(Vec2(0.5f, 0.2f));
    sizedLayout->setUsingSizePercent(true);
    sizedLayout->setActive(true);
    // Position percent from the bottom right.
    PercentLayoutComponent* percentLayout;
    cc::Node* percent = uhChild(parent, percentLayout);
    percentLayout->setActive(false);
    percentLayout->setReferenceCorner(PercentLayoutComponent::ReferenceCorner::BOTTOM_RIGHT);
    percentLayout->setPositionPercent(Vec2(0.25f, 0.5f));
    percentLayout->setUsingPositionPercent(true);
    percentLayout->setActive(true);
    // Grandchildren are not reached.
    PercentLayoutComponent* deepLayout;
    cc::Node* deep = uhChild(sized, deepLayout);
    deepLayout->setUsingPositionPercent(true);

    // Switched off: nothing moves.
    Helper::changeLayoutSystemActiveState(false);
    Helper::doLayout(parent);
    for (cc::Node* n : {corner, sized, percent, deep})
        EXPECT_EQ(n->getPosition(), Vec2(33, 44));

    Helper::changeLayoutSystemActiveState(true);
    Helper::doLayout(parent);
    EXPECT_EQ(corner->getPosition(), Vec2(90, 30));
    EXPECT_FLOAT_EQ(cornerLayout->getPositionPercent().x, 0.1f);
    EXPECT_FLOAT_EQ(cornerLayout->getPositionPercent().y, 0.4f);
    EXPECT_EQ(sized->getPosition(), Vec2(33, 44));
    EXPECT_TRUE(sized->getContentSize().equals(Size(50, 10)));
    EXPECT_EQ(percent->getPosition(), Vec2(75, 25));
    EXPECT_EQ(percentLayout->getPosition(), Vec2(25, 25));
    EXPECT_TRUE(corner->getContentSize().equals(Size(7, 7)));
    EXPECT_EQ(deep->getPosition(), Vec2(33, 44));

    // An empty parent gives a zero percent, not a division by zero.
    parent->setContentSize(Size(0, 50));
    cornerLayout->setPosition(Vec2(10, 20));
    EXPECT_EQ(cornerLayout->getPositionPercent(), Vec2::ZERO);
}

// A component under the layout name that is another class's, with every
// byte where a layout component keeps its fields set: doLayout must leave
// its owner alone rather than read it as a layout component.
class UhForeignComponent : public cc::Component {
public:
    UhForeignComponent() { std::memset(junk, 1, sizeof junk); }
    unsigned char junk[96];
};

TEST_F(UIHelperLayoutTest, DoLayoutSkipsNullAndForeignComponents)
{
    Helper::doLayout(nullptr);

    cc::Node* parent = cc::Node::create();
    parent->setContentSize(Size(100, 50));
    cc::Node* child = cc::Node::create();
    child->setPosition(33, 44);
    child->setContentSize(Size(7, 7));
    parent->addChild(child);
    auto* foreign = new UhForeignComponent();
    foreign->setName("__ui_layout");
    ASSERT_TRUE(child->addComponent(foreign));
    foreign->release();
    Helper::doLayout(parent);
    EXPECT_EQ(child->getPosition(), Vec2(33, 44));
    EXPECT_TRUE(child->getContentSize().equals(Size(7, 7)));
}

} // namespace
