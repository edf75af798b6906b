// The page view on a running scene with touches injected through the host's
// input path: drags and the glides after them against a Python model of the
// view's rules (tests/fixtures/ui/page_model.py), frames read back, page
// bookkeeping, removing boundary pages during a glide, a touch beginning on
// a widget inside a page, handlers that remove the view, cloning.

#include "ControlStage.h"

#include "base/Touch.h"
#include "ui/Button.h"
#include "ui/Layout.h"
#include "ui/PageView.h"

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

using cc::Size;
using cc::Vec2;
using cc::ui::Button;
using cc::ui::Layout;
using cc::ui::PageView;
using cc::ui::Widget;
using corvid::test::ControlStage;
using corvid::test::rgba;

namespace {

// Page backgrounds, by page index.
const cc::Color3B kPageViewColours[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};

// Records its destruction; exposes the row's steps to the tests.
class PageViewProbe : public PageView {
public:
    static PageViewProbe* make(bool* destroyed = nullptr)
    {
        auto* view = new PageViewProbe();
        view->init();
        view->_destroyed = destroyed;
        view->autorelease();
        return view;
    }
    ~PageViewProbe() override
    {
        if (_destroyed)
            *_destroyed = true;
    }
    bool gliding() const { return _isAutoScrolling; }

private:
    bool* _destroyed = nullptr;
};

std::string pageViewNumber(float x)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", double(x));
    return buf;
}

class PageViewStageTest : public corvid::test::ControlStageTest {
protected:
    // A view `width` x 100 at (x, 20) scaled by `scale`, with `pages`
    // coloured pages, on the stage and laid out; every report is logged.
    PageView* pagedView(int pages, float width = 300, float x = 20, float scale = 1, PageView* view = nullptr)
    {
        if (!view)
            view = PageView::create();
        view->setContentSize(Size(width, 100));
        view->setPosition(Vec2(x, 20));
        view->setScale(scale);
        for (int i = 0; i < pages; ++i)
            view->addPage(colouredPage(i));
        view->addEventListener([this](cc::Ref*, PageView::EventType t) { turns.push_back(int(t)); });
        stage.scene->addChild(view);
        stage.frame();
        return view;
    }
    static Layout* colouredPage(int i)
    {
        Layout* page = Layout::create();
        page->setBackGroundColorType(Layout::BackGroundColorType::SOLID);
        page->setBackGroundColor(kPageViewColours[i % 4]);
        return page;
    }

    // Runs the model; one line of output per entry.
    static std::vector<std::string> modelled(float width, int pages, float origin, float scale, float threshold,
                                             const std::vector<float>& xs, const std::vector<float>& dts)
    {
        std::ostringstream cmd;
        cmd << "/usr/bin/python3 " << corvid::test::fixture("ui/page_model.py") << ' ' << width << ' ' << pages << ' '
            << origin << ' ' << scale << ' ' << threshold << " \"";
        for (float x : xs)
            cmd << pageViewNumber(x) << ' ';
        cmd << "\" \"";
        for (float dt : dts)
            cmd << pageViewNumber(dt) << ' ';
        cmd << '"';
        std::vector<std::string> out;
        FILE* pipe = popen(cmd.str().c_str(), "r");
        if (!pipe)
            return out;
        char line[128];
        while (std::fgets(line, sizeof line, pipe)) {
            std::string s(line);
            while (!s.empty() && s.back() == '\n')
                s.pop_back();
            out.push_back(s);
        }
        EXPECT_EQ(pclose(pipe), 0) << cmd.str();
        return out;
    }

    std::vector<int> turns;
};

// Drags in 10-point steps and the glide after the release, frame by frame,
// equal the model: 160 points on a 300-point view turn the page, 140 glide
// back (still a turn report); the first page stops at the left edge and
// glides back by nothing; a custom threshold; a view scaled by 2 drags in
// its own space (160 world points are 80 of its own: back to the first
// page). Each drag reports exactly one turn, and the frame shows the
// current page.
TEST_F(PageViewStageTest, DragsAndGlidesFollowTheModel)
{
    const struct {
        const char* name;
        float width, origin, scale;
        float from, to; // world x of the touch
        float threshold; // < 0: none
        int wantPage;
    } cases[] = {
        {"160 left", 300, 20, 1, 300, 140, -1, 1},
        {"140 left", 300, 20, 1, 300, 160, -1, 0},
        {"right on the first page", 300, 20, 1, 60, 160, -1, 0},
        {"custom threshold 50, 60 left", 300, 20, 1, 300, 240, 50, 1},
        {"scaled by 2, 160 left", 200, 50, 2, 420, 260, -1, 0},
        {"scaled by 2, 220 left", 200, 50, 2, 420, 200, -1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        turns.clear();
        PageView* view = pagedView(3, c.width, c.origin, c.scale);
        if (c.threshold >= 0)
            view->setCustomScrollThreshold(c.threshold);
        ASSERT_EQ(view->getPage(0)->getPosition().x, 0);
        ASSERT_EQ(view->getPage(2)->getPosition().x, 2 * c.width);

        std::vector<std::string> got;
        std::vector<float> xs = {c.from};
        const float step = c.to < c.from ? -10 : 10;
        stage.down(c.from, 60);
        for (float x = c.from + step; step < 0 ? x >= c.to : x <= c.to; x += step) {
            xs.push_back(x);
            stage.move(x, 60);
            got.push_back("m " + pageViewNumber(view->getPage(0)->getPosition().x));
        }
        stage.up(xs.back(), 60);
        got.push_back("r " + std::to_string(view->getCurPageIndex()));
        std::vector<float> dts;
        for (int i = 0; i < 16; ++i) {
            const size_t before = turns.size();
            stage.frame();
            dts.push_back(stage.director->getDeltaTime());
            got.push_back("f " + pageViewNumber(view->getPage(0)->getPosition().x) + " " +
                          std::to_string(view->getCurPageIndex()) + " " + std::to_string(turns.size() - before));
        }
        EXPECT_EQ(got, modelled(c.width, 3, c.origin, c.scale, c.threshold, xs, dts));
        EXPECT_EQ(turns, (std::vector<int>{0}));
        EXPECT_EQ(view->getCurPageIndex(), c.wantPage);
        // The pages' row is laid on the view: the middle of the view shows
        // the current page only.
        const std::string picture = stage.picture();
        const cc::Color3B& colour = kPageViewColours[c.wantPage];
        const int midX = int(c.origin + c.width * c.scale / 2);
        EXPECT_EQ(corvid::test::stagePixel(picture, midX, ControlStage::kH - 60), rgba(colour.r, colour.g, colour.b));
        // Clipped to the view: nothing of the row right of it.
        EXPECT_EQ(corvid::test::stagePixel(picture, int(c.origin + c.width * c.scale) + 2, ControlStage::kH - 60),
                  rgba(0, 0, 0));
        view->removeFromParent();
    }
}

// The threshold reads 0 until the first release over pages stores half the
// width; a custom one stays.
TEST_F(PageViewStageTest, DefaultThresholdIsStoredAtTheFirstRelease)
{
    PageView* view = pagedView(2);
    EXPECT_FALSE(view->isUsingCustomScrollThreshold());
    EXPECT_EQ(view->getCustomScrollThreshold(), 0);
    stage.down(100, 60);
    stage.up(100, 60);
    EXPECT_EQ(view->getCustomScrollThreshold(), 150);
    view->setCustomScrollThreshold(40);
    EXPECT_TRUE(view->isUsingCustomScrollThreshold());
    stage.down(100, 60);
    stage.up(100, 60);
    EXPECT_EQ(view->getCustomScrollThreshold(), 40);
}

// Page bookkeeping: refused pages are not listed, inserts past the end
// append, negative indices and indices naming no page are ignored, the
// layout pass places and sizes the pages and clamps the current index.
TEST_F(PageViewStageTest, PagesAreListedOnlyWhenTheViewHoldsThem)
{
    PageView* view = pagedView(3);
    EXPECT_EQ(view->getDescription(), "PageView");
    EXPECT_EQ(view->getCurPageIndex(), 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(view->getPage(i)->getPosition(), Vec2(300.0f * i, 0));
        EXPECT_TRUE(view->getPage(i)->getContentSize().equals(Size(300, 100)));
    }
    EXPECT_EQ(view->getPage(-1), nullptr);
    EXPECT_EQ(view->getPage(3), nullptr);

    // Null, present, parented and ancestor pages.
    Layout* first = view->getPage(0);
    Layout* elsewhere = Layout::create();
    stage.scene->addChild(elsewhere);
    Layout* ancestor = Layout::create();
    stage.scene->addChild(ancestor);
    view->retain();
    view->removeFromParent();
    ancestor->addChild(view);
    view->release();
    view->addPage(nullptr);
    view->addPage(first);
    view->addPage(elsewhere);
    view->insertPage(elsewhere, 1);
    view->addPage(ancestor);
    view->insertPage(nullptr, 0);
    view->insertPage(Layout::create(), -1);
    EXPECT_EQ(view->getPages().size(), 3);
    EXPECT_EQ(elsewhere->getParent(), stage.scene);
    EXPECT_EQ(ancestor->getParent(), stage.scene);

    // Past the end appends; inside inserts.
    Layout* appended = colouredPage(3);
    view->insertPage(appended, 9);
    Layout* inserted = colouredPage(3);
    view->insertPage(inserted, 1);
    ASSERT_EQ(view->getPages().size(), 5);
    EXPECT_EQ(view->getPage(1), inserted);
    EXPECT_EQ(view->getPage(4), appended);
    EXPECT_EQ(appended->getParent(), view);
    stage.frame();
    EXPECT_EQ(inserted->getPosition(), Vec2(300, 0));
    EXPECT_EQ(appended->getPosition(), Vec2(1200, 0));

    // scrollToPage: out of range ignored; in range current at once.
    view->scrollToPage(5);
    view->scrollToPage(-1);
    EXPECT_EQ(view->getCurPageIndex(), 0);
    view->scrollToPage(4);
    EXPECT_EQ(view->getCurPageIndex(), 4);
    for (int i = 0; i < 15; ++i)
        stage.frame();
    EXPECT_NEAR(appended->getPosition().x, 0, 1e-3);

    // Removing the current last page: the next pass makes the one before
    // current, at 0.
    view->removePageAtIndex(4);
    view->removePageAtIndex(7);
    view->removePageAtIndex(-1);
    view->removePage(nullptr);
    stage.frame();
    EXPECT_EQ(view->getCurPageIndex(), 3);
    EXPECT_EQ(view->getPages().size(), 4);
    EXPECT_EQ(view->getPage(3)->getPosition(), Vec2(0, 0));
    EXPECT_EQ(view->getPage(0)->getPosition(), Vec2(-900, 0));

    // addWidgetToPage: an existing page, a new one only when forced.
    Widget* inFirst = Widget::create();
    view->addWidgetToPage(inFirst, 0, false);
    EXPECT_EQ(inFirst->getParent(), first);
    view->addWidgetToPage(Widget::create(), 7, false);
    view->addWidgetToPage(Widget::create(), -1, true);
    view->addWidgetToPage(nullptr, 7, true);
    EXPECT_EQ(view->getPages().size(), 4);
    Widget* forced = Widget::create();
    view->addWidgetToPage(forced, 7, true);
    ASSERT_EQ(view->getPages().size(), 5);
    EXPECT_EQ(forced->getParent(), view->getPage(4));
    EXPECT_TRUE(view->getPage(4)->getContentSize().equals(Size(300, 100)));

    // Plain children are neither pages nor moved.
    Widget* plain = Widget::create();
    plain->setPosition(Vec2(7, 8));
    view->addChild(plain);
    view->removeAllPages();
    EXPECT_TRUE(view->getPages().empty());
    stage.frame();
    EXPECT_EQ(view->getCurPageIndex(), 0);
    EXPECT_EQ(plain->getParent(), view);
    EXPECT_EQ(plain->getPosition(), Vec2(7, 8));
    view->setLayoutType(Layout::Type::HORIZONTAL);
    EXPECT_EQ(view->getLayoutType(), Layout::Type::ABSOLUTE);
}

// Removing the first or last page forgets it as a boundary: the glide step
// before the next layout pass moves nothing instead of measuring the freed
// page (AddressSanitizer sees the read). With the removed page kept alive
// the step is visible: the row would have moved.
TEST_F(PageViewStageTest, RemovingABoundaryPageDuringAGlideLeavesItAlone)
{
    for (int path = 0; path < 2; ++path)
    for (bool first : {true, false}) {
        for (bool keepAlive : {true, false}) {
            SCOPED_TRACE(::testing::Message() << (first ? "first" : "last") << (keepAlive ? " kept" : " freed")
                                              << (path ? " by removeFromParent" : " by removePage"));
            PageView* view = pagedView(4);
            // Drag right on page 1 (direction right: the left boundary is
            // measured) or left on page 2 (the right boundary).
            view->scrollToPage(first ? 1 : 2);
            for (int i = 0; i < 15; ++i)
                stage.frame();
            const float from = first ? 100 : 200;
            const float to = first ? 160 : 140;
            stage.down(from, 60);
            stage.move(to, 60);
            stage.up(to, 60);
            Layout* boundary = view->getPage(first ? 0 : 3);
            if (keepAlive)
                boundary->retain();
            if (path)
                boundary->removeFromParent();
            else
                view->removePage(boundary);
            EXPECT_EQ(view->getPages().size(), 3);
            Layout* middle = view->getPage(1);
            const float before = middle->getPosition().x;
            view->update(1.0f / 60);
            EXPECT_EQ(middle->getPosition().x, before);
            if (keepAlive)
                boundary->release();
            stage.frame();
            view->removeFromParent();
        }
    }
}

// A page that leaves the view by any path leaves its pages: the rest move
// up, and the page, no longer the view's, can take the view as a child and
// be cloned (the listed page made the clone recurse without end).
TEST_F(PageViewStageTest, APageLeavingByAnyPathLeavesThePages)
{
    enum Path { FromParent, RemoveChild, RemoveAllChildren, RemoveAllPages };
    for (Path path : {FromParent, RemoveChild, RemoveAllChildren, RemoveAllPages}) {
        SCOPED_TRACE(int(path));
        PageView* view = pagedView(3);
        Layout* leaving = view->getPage(1);
        leaving->retain();
        switch (path) {
        case FromParent: leaving->removeFromParent(); break;
        case RemoveChild: view->removeChild(leaving); break;
        case RemoveAllChildren: view->removeAllChildren(); break;
        case RemoveAllPages: view->removeAllPages(); break;
        }
        const bool all = path == RemoveAllChildren || path == RemoveAllPages;
        ASSERT_EQ(view->getPages().size(), all ? 0 : 2);
        EXPECT_EQ(leaving->getParent(), nullptr);
        stage.frame();
        if (!all) {
            EXPECT_EQ(view->getPage(1)->getPosition(), Vec2(300, 0));
        }
        view->retain();
        view->removeFromParent();
        leaving->addChild(view);
        view->release();
        Widget* copy = leaving->clone();
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->getChildrenCount(), 1);
        leaving->release();
    }
}

// A touch beginning on a button inside a page: the button keeps its
// highlight while the finger stays within 5 points horizontally and the row
// does not move; past that the button lets go and the row follows the
// finger's last step. The release glides back and reports one turn; the
// button reports a cancel, never a release. The view takes its own touches
// again afterwards.
TEST_F(PageViewStageTest, AWidgetInAPageKeepsItsHighlightTo5Points)
{
    PageView* view = pagedView(2);
    // 40 x 40, centred at world (150, 70).
    Button* button = Button::create(input("box.png"), input("box_sel.png"));
    button->setPosition(Vec2(130, 50));
    std::vector<int> touches;
    button->addTouchEventListener([&](cc::Ref*, Widget::TouchEventType t) { touches.push_back(int(t)); });
    view->addWidgetToPage(button, 0, false);
    stage.frame();

    stage.down(150, 70);
    EXPECT_TRUE(button->isHighlighted());
    for (int dx = 1; dx <= 5; ++dx) {
        stage.move(150 - float(dx), 75);
        EXPECT_TRUE(button->isHighlighted()) << dx;
        EXPECT_EQ(view->getPage(0)->getPosition().x, 0) << dx;
    }
    stage.move(144, 75);
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_EQ(view->getPage(0)->getPosition().x, -1);
    stage.move(134, 75);
    EXPECT_EQ(view->getPage(0)->getPosition().x, -11);
    stage.up(134, 75);
    for (int i = 0; i < 15; ++i)
        stage.frame();
    EXPECT_NEAR(view->getPage(0)->getPosition().x, 0, 1e-3);
    EXPECT_EQ(turns, (std::vector<int>{0}));
    EXPECT_EQ(touches, (std::vector<int>{0, 1, 1, 1, 1, 1, 1, 1, 3}));

    // Its own touch away from the button drags again.
    stage.down(250, 40);
    stage.move(240, 40);
    EXPECT_NEAR(view->getPage(0)->getPosition().x, -10, 1e-3);
    stage.up(240, 40);
}

// Handlers that remove the view (its parent holding the only reference) in
// a turn report, the editor report and a touch report leave no step on
// freed memory; run under AddressSanitizer too.
TEST_F(PageViewStageTest, HandlersRemovingTheViewLeaveItAliveUntilTheyEnd)
{
    enum class Remover { TURN, EDITOR, TOUCH_MOVED, TOUCH_ENDED };
    for (Remover remover : {Remover::TURN, Remover::EDITOR, Remover::TOUCH_MOVED, Remover::TOUCH_ENDED}) {
        SCOPED_TRACE(int(remover));
        bool destroyed = false;
        PageViewProbe* view = PageViewProbe::make(&destroyed);
        pagedView(2, 300, 20, 1, view);
        int reports = 0;
        auto removeIt = [&](cc::Ref* sender) {
            ++reports;
            EXPECT_FALSE(destroyed);
            static_cast<PageView*>(sender)->removeFromParent();
        };
        bool aliveAtEditorReport = true;
        if (remover == Remover::TURN) {
            view->addEventListener([&](cc::Ref* sender, PageView::EventType) { removeIt(sender); });
            // The editor report after it still runs on a live view.
            view->addCCSEventListener([&](cc::Ref*, int) { aliveAtEditorReport = !destroyed; });
        }
        if (remover == Remover::EDITOR)
            view->addCCSEventListener([&](cc::Ref* sender, int) { removeIt(sender); });
        if (remover == Remover::TOUCH_MOVED || remover == Remover::TOUCH_ENDED) {
            const auto phase = remover == Remover::TOUCH_MOVED ? Widget::TouchEventType::MOVED
                                                                : Widget::TouchEventType::CANCELED;
            view->addTouchEventListener([&, phase](cc::Ref* sender, Widget::TouchEventType t) {
                if (t == phase && static_cast<PageView*>(sender)->getParent())
                    removeIt(sender);
            });
        }
        stage.down(300, 60);
        stage.move(100, 60);
        stage.move(10, 60); // off the view: the end is a cancel report
        stage.up(10, 60);
        for (int i = 0; i < 15; ++i)
            stage.frame();
        EXPECT_EQ(reports, 1);
        EXPECT_TRUE(destroyed);
        EXPECT_TRUE(aliveAtEditorReport);
    }
}

// A clone has the model's pages (cloned, in order), threshold and
// callbacks; the model's plain children are not cloned.
TEST_F(PageViewStageTest, CloneCopiesPagesThresholdAndCallbacks)
{
    PageView* model = pagedView(3);
    model->setCustomScrollThreshold(50);
    model->getPage(1)->addChild(Widget::create());
    model->addChild(Widget::create());
    int editorReports = 0;
    model->addCCSEventListener([&](cc::Ref*, int) { ++editorReports; });
    auto* copy = dynamic_cast<PageView*>(model->clone());
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->getPages().size(), 3);
    EXPECT_EQ(copy->getChildrenCount(), 3);
    EXPECT_EQ(copy->getPage(1)->getChildrenCount(), 1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NE(copy->getPage(i), model->getPage(i));
        EXPECT_EQ(copy->getPage(i)->getBackGroundColor(), kPageViewColours[i]);
    }
    EXPECT_TRUE(copy->isUsingCustomScrollThreshold());
    EXPECT_EQ(copy->getCustomScrollThreshold(), 50);
    EXPECT_TRUE(copy->isClippingEnabled());

    model->removeFromParent();
    stage.scene->addChild(copy);
    stage.frame();
    stage.down(300, 60);
    stage.move(240, 60);
    stage.up(240, 60);
    for (int i = 0; i < 15; ++i)
        stage.frame();
    EXPECT_EQ(copy->getCurPageIndex(), 1);
    EXPECT_EQ(turns, (std::vector<int>{0}));
    EXPECT_EQ(editorReports, 1);
    EXPECT_NE(dynamic_cast<PageView*>(PageView::createInstance()), nullptr);
}

} // namespace
