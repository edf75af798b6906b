// A list item that leaves the inner container by a path other than the
// list's own leaves the list's items too, and a widget that contains itself
// is refused by clone instead of being cloned without end.

#include "ControlStage.h"

#include "ui/Layout.h"
#include "ui/ListView.h"

#include <functional>
#include <string>

using cc::Node;
using cc::Size;
using cc::ui::Layout;
using cc::ui::ListView;
using cc::ui::Widget;

namespace {

// A widget that clones one more widget besides its children, as a list
// clones its items and a page view its pages.
class RemovedItemHolder : public Widget {
public:
    static RemovedItemHolder* make()
    {
        auto* holder = new RemovedItemHolder();
        holder->init();
        holder->autorelease();
        return holder;
    }
    Widget* held = nullptr;

protected:
    Widget* createCloneInstance() override { return make(); }
    void cloneChildWidgets(Widget* model) override
    {
        Widget::cloneChildWidgets(model);
        if (Widget* target = static_cast<RemovedItemHolder*>(model)->held)
            if (Widget* copy = target->clone())
                addChild(copy);
    }
};

class ListViewRemovedItemTest : public corvid::test::ControlStageTest {
protected:
    ListView* list = nullptr;
    Widget* items[3] = {};

    // A list of three items (heights 40, 50, 60) on the stage.
    void makeList()
    {
        list = ListView::create();
        list->setContentSize(Size(100, 100));
        stage.scene->addChild(list);
        for (int i = 0; i < 3; ++i) {
            items[i] = Layout::create();
            items[i]->setContentSize(Size(100, 40 + 10.0f * i));
            items[i]->setTag(10 + i);
            items[i]->setName("item" + std::to_string(i));
            list->pushBackCustomItem(items[i]);
        }
        stage.frame();
    }
};

TEST_F(ListViewRemovedItemTest, AnItemRemovedByAnyPathLeavesTheItems)
{
    struct Path {
        const char* what;
        std::function<void(ListView*, Widget*)> remove;
    };
    const Path paths[] = {
        {"removeFromParent", [](ListView*, Widget* w) { w->removeFromParent(); }},
        {"removeFromParentAndCleanup(false)", [](ListView*, Widget* w) { w->removeFromParentAndCleanup(false); }},
        {"the container's removeChild", [](ListView* l, Widget* w) { l->getInnerContainer()->removeChild(w); }},
        {"the container's removeChildByTag",
         [](ListView* l, Widget* w) { l->getInnerContainer()->removeChildByTag(w->getTag()); }},
        {"the container's removeChildByName",
         [](ListView* l, Widget* w) { l->getInnerContainer()->removeChildByName(w->getName()); }},
        {"the list's removeChild", [](ListView* l, Widget* w) { l->removeChild(w); }},
    };
    for (const Path& path : paths) {
        SCOPED_TRACE(path.what);
        makeList();
        Widget* middle = items[1];
        middle->retain();
        path.remove(list, middle);
        EXPECT_EQ(middle->getParent(), nullptr);
        ASSERT_EQ(list->getItems().size(), 2);
        EXPECT_EQ(list->getItem(0), items[0]);
        EXPECT_EQ(list->getItem(1), items[2]);
        EXPECT_EQ(list->getIndex(middle), -1);
        // The next layout pass closes the gap: 40 + 60 only.
        EXPECT_TRUE(list->isRefreshViewRequested());
        list->setContentSize(Size(100, 50));
        stage.frame();
        EXPECT_EQ(list->getInnerContainerSize().height, 100);
        // Added elsewhere, it is not an item again; the list's clone does
        // not clone it.
        stage.scene->addChild(middle);
        auto* copy = dynamic_cast<ListView*>(list->clone());
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->getItems().size(), 2);
        middle->removeFromParent();
        middle->release();
        list->removeFromParent();
    }

    // Removing all through the container empties the items.
    makeList();
    list->getInnerContainer()->removeAllChildren();
    EXPECT_TRUE(list->getItems().empty());
    EXPECT_EQ(list->getItem(0), nullptr);
}

// The scripted sequence that hung: an item taken out of the list, then the
// list put under that item, then the item cloned.
TEST_F(ListViewRemovedItemTest, TheListUnderItsFormerItemClonesOnce)
{
    makeList();
    Widget* w = items[0];
    w->retain();
    w->removeFromParent();
    EXPECT_NE(list->getItem(0), w);
    list->retain();
    list->removeFromParent();
    w->addChild(list);
    list->release();
    Widget* copy = w->clone();
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->getChildrenCount(), 1);
    auto* listCopy = dynamic_cast<ListView*>(copy->getChildren().at(0));
    ASSERT_NE(listCopy, nullptr);
    EXPECT_EQ(listCopy->getItems().size(), 2);
    // A widget cannot be added below itself either.
    list->addChild(w);
    list->pushBackCustomItem(w);
    EXPECT_EQ(list->getItems().size(), 2);
    EXPECT_EQ(w->getParent(), nullptr);
    w->release();
}

TEST_F(ListViewRemovedItemTest, CloneRefusesAWidgetThatContainsItself)
{
    makeList();
    // The holder clones its child list, whose item holds the holder again.
    RemovedItemHolder* holder = RemovedItemHolder::make();
    list->retain();
    list->removeFromParent();
    holder->addChild(list);
    list->release();
    RemovedItemHolder* inner = RemovedItemHolder::make();
    inner->held = holder;
    list->pushBackCustomItem(inner);
    EXPECT_EQ(holder->clone(), nullptr);
    EXPECT_EQ(inner->clone(), nullptr);
    // Once the loop is broken, both clone again, and the refusal left
    // nothing behind that refuses the next clone.
    inner->held = nullptr;
    Widget* copy = holder->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getChildrenCount(), 1);
    EXPECT_NE(inner->clone(), nullptr);

    // Only a real loop is refused: the same widget held twice side by side
    // is cloned twice.
    RemovedItemHolder* twice = RemovedItemHolder::make();
    Widget* leaf = Widget::create();
    twice->held = leaf;
    RemovedItemHolder* outer = RemovedItemHolder::make();
    outer->held = leaf;
    outer->addChild(twice);
    Widget* both = outer->clone();
    ASSERT_NE(both, nullptr);
    EXPECT_EQ(both->getChildrenCount(), 2);
}

} // namespace
