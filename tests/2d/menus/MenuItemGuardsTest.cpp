// Menu items given nodes they cannot hold: a toggle listed among its own
// sub-items, images and labels that are the item itself, one of its
// ancestors or another node's child; a grid alignment with the largest row
// count.
#include "2d/menus/Menu.h"
#include "2d/menus/MenuItem.h"
#include "2d/menus/MenuItemSprite.h"
#include "2d/menus/MenuItemToggle.h"
#include "2d/Scene.h"
#include "base/AutoreleasePool.h"
#include "director/Director.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

using namespace cc;

namespace {

class MenuGuardsTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        PoolManager::getInstance()->getCurrentPool()->clear();
        Director::destroyInstance();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // An item of a given size.
    static MenuItem* sizedItem(float w, float h)
    {
        MenuItem* item = MenuItem::create();
        item->setContentSize(Size(w, h));
        return item;
    }
};

} // namespace

// Selecting a toggle selects its shown sub-item; a toggle among its own
// sub-items (directly or through another toggle) would select itself
// without end.
TEST_F(MenuGuardsTest, ATogglesOwnChainOfSubItemsEndsSelection)
{
    MenuItem* first = sizedItem(10, 10);
    MenuItemToggle* toggle = MenuItemToggle::create(first);
    toggle->retain();
    corvid::test::LogCapture logs;
    toggle->addSubItem(toggle);
    Vector<MenuItem*> withSelf;
    withSelf.pushBack(first);
    withSelf.pushBack(toggle);
    toggle->setSubItems(withSelf);
    EXPECT_EQ(1, toggle->getSubItems().size()) << "the toggle is never its own sub-item";
    toggle->setSelectedIndex(1);
    EXPECT_EQ(0u, toggle->getSelectedIndex());
    toggle->selected();
    EXPECT_TRUE(first->isSelected());
    toggle->unselected();
    EXPECT_FALSE(first->isSelected());

    // Two toggles listing each other: the outer one shows the inner one,
    // which cannot show its own parent.
    MenuItemToggle* outer = MenuItemToggle::create(toggle);
    outer->retain();
    toggle->addSubItem(outer);
    toggle->setSelectedIndex(1);
    EXPECT_EQ(0u, toggle->getSelectedIndex());
    EXPECT_EQ(first, toggle->getChildByTag(MenuItemToggle::CURRENT_ITEM_TAG));
    EXPECT_TRUE(logs.contains("MenuItemToggle"));
    // A new list whose selected index names the parent: selection follows
    // only items the toggle shows, so it ends.
    Vector<MenuItem*> onlyOuter;
    onlyOuter.pushBack(outer);
    toggle->setSubItems(onlyOuter);
    EXPECT_EQ(outer, toggle->getSelectedItem());
    outer->selected();
    EXPECT_TRUE(outer->isSelected());
    EXPECT_TRUE(toggle->isSelected());
    outer->unselected();
    EXPECT_FALSE(toggle->isSelected());
    // Break the cycle so both go.
    toggle->setSubItems(Vector<MenuItem*>());
    outer->release();
    toggle->release();
}

// An image or label that is the item itself or one of its ancestors cannot
// become its child: it is refused and left as it was, and so is a node
// that belongs to another parent.
TEST_F(MenuGuardsTest, ImagesAndLabelsThatCannotBeChildrenAreRefused)
{
    Scene* scene = Scene::create();
    Node* holder = Node::create();
    scene->addChild(holder);
    MenuItemSprite* sprite = MenuItemSprite::create(Node::create(), Node::create());
    holder->addChild(sprite);
    Node* normal = sprite->getNormalImage();
    corvid::test::LogCapture logs;
    const unsigned sceneRefs = scene->getReferenceCount();
    sprite->setNormalImage(scene);
    sprite->setSelectedImage(holder);
    sprite->setDisabledImage(sprite);
    sprite->selected();
    EXPECT_EQ(normal, sprite->getNormalImage());
    EXPECT_NE(nullptr, sprite->getSelectedImage());
    EXPECT_NE(holder, sprite->getSelectedImage());
    EXPECT_EQ(nullptr, sprite->getDisabledImage());
    EXPECT_TRUE(scene->isVisible()) << "the scene must not be taken for an image and hidden";
    EXPECT_EQ(sceneRefs, scene->getReferenceCount());
    EXPECT_EQ(2, sprite->getChildrenCount());
    // A loose item given itself.
    MenuItemSprite* loose = MenuItemSprite::create(nullptr, nullptr);
    const unsigned looseRefs = loose->getReferenceCount();
    loose->setNormalImage(loose);
    EXPECT_EQ(nullptr, loose->getNormalImage());
    EXPECT_EQ(looseRefs, loose->getReferenceCount());

    MenuItemLabel* label = MenuItemLabel::create(Node::create());
    holder->addChild(label);
    Node* own = label->getLabel();
    Node* foreign = Node::create();
    foreign->setAnchorPoint(Vec2(0.5f, 0.5f));
    holder->addChild(foreign);
    for (Node* bad : {static_cast<Node*>(scene), holder, static_cast<Node*>(label), foreign}) {
        const Vec2 anchor = bad->getAnchorPoint();
        const unsigned refs = bad->getReferenceCount();
        label->setLabel(bad);
        EXPECT_EQ(own, label->getLabel());
        EXPECT_EQ(anchor, bad->getAnchorPoint());
        EXPECT_EQ(refs, bad->getReferenceCount());
    }
    EXPECT_EQ(holder, foreign->getParent());
    EXPECT_TRUE(logs.contains("MenuItemLabel"));

    // Its own label given again, or a free node, is taken as before.
    label->setLabel(own);
    EXPECT_EQ(own, label->getLabel());
    Node* fresh = Node::create();
    fresh->setContentSize(Size(30, 12));
    label->setLabel(fresh);
    EXPECT_EQ(fresh, label->getLabel());
    EXPECT_EQ(label, fresh->getParent());
    EXPECT_EQ(nullptr, own->getParent());
}

// The widest row count spreads its row over the window without overflowing
// the count.
TEST_F(MenuGuardsTest, ColumnAlignmentTakesTheLargestRowCount)
{
    Menu* menu = Menu::create(sizedItem(10, 10), sizedItem(10, 10), nullptr);
    ValueVector rows{Value(INT_MAX)};
    menu->alignItemsInColumnsWithArray(rows);
    // The sanitizer run catches an overflowing count; the items land on
    // their row.
    for (Node* child : menu->getChildren())
        EXPECT_TRUE(std::isfinite(child->getPositionX()));
}
