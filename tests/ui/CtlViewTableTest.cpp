// The table view on a running scene: the cells it shows at many offsets in
// both fill orders against bisect over numpy's cumulative sums
// (tests/fixtures/ui/extension/views/table_model.py), recycling and reuse,
// and taps and drags on cells.

#include "CtlViewTableSupport.h"

#include <string>
#include <vector>

using cc::Size;
using cc::Vec2;
using cc::extension::TableView;
using cc::extension::TableViewCell;
using corvid::test::ControlStage;
using namespace corvid::test::viewtable;

TEST_F(ViewTableStage, ShownCellsMatchBisectOverCumulativeSums)
{
    corvid::test::TempDir dir;
    ASSERT_EQ(corvid::test::run("/usr/bin/python3 " + corvid::test::fixture("ui/extension/views/table_model.py") +
                                " 37 > " + dir.file("model")),
              0);
    std::istringstream model(corvid::test::readFile(dir.file("model")));
    std::string line;
    ASSERT_TRUE(std::getline(model, line));
    ViewCells cells;
    for (float h : numbersAfter(line, "heights"))
        cells.heights.push_back(h);
    ASSERT_EQ(cells.heights.size(), 100u);
    cells.count = 100;
    ASSERT_TRUE(std::getline(model, line));
    const std::vector<float> offsets = numbersAfter(line, "offsets");
    ASSERT_EQ(offsets.size(), 50u);

    TableView* table = TableView::create(&cells, Size(200, 200), nullptr);
    ASSERT_NE(table, nullptr);
    stage.scene->addChild(table);
    EXPECT_EQ(table->getVerticalFillOrder(), TableView::VerticalFillOrder::BOTTOM_UP);

    std::string got;
    for (const auto order : {TableView::VerticalFillOrder::BOTTOM_UP, TableView::VerticalFillOrder::TOP_DOWN}) {
        table->setVerticalFillOrder(order);
        auto note = [&] {
            got += "order " + std::to_string(int(order)) + " offset " + tableNum(table->getContentOffset().y) + ": " +
                   shownCells(table) + "\n";
            expectConsistent(table);
        };
        note();
        for (float y : offsets) {
            table->setContentOffset(Vec2(0, y));
            note();
        }
    }
    std::string want;
    while (std::getline(model, line))
        want += line + "\n";
    EXPECT_EQ(got, want);
}

TEST_F(ViewTableStage, LayoutRecyclingAndReuse)
{
    ViewCells cells;
    cells.count = 100;
    ViewTableLog log;
    TableView* table = TableView::create(&cells, Size(200, 200), nullptr);
    table->setDelegate(&log);
    stage.scene->addChild(table);

    // Index 99 at the top; 94 only touches the view's lower edge.
    EXPECT_EQ(table->getContentOffset(), Vec2(0, -3800));
    EXPECT_EQ(shownCells(table), "94@3760 95@3800 96@3840 97@3880 98@3920 99@3960");

    // Dragging the content down shows lower indices: the cells that leave
    // are recycled before any new index is asked for, and reused oldest
    // first.
    cells.asked.clear();
    log.lines.clear();
    std::vector<TableViewCell*> recycled;
    log.onEvent = [&](const char* what, TableView*, TableViewCell* c) {
        if (std::string(what) == "recycled") {
            recycled.push_back(c);
            EXPECT_TRUE(cells.asked.empty()) << "asked before recycling";
        }
    };
    std::vector<TableViewCell*> handedOut;
    cells.onCell = [&](TableView* t, int64_t) {
        TableViewCell* c = t->dequeueCell();
        handedOut.push_back(c);
        return c ? c : TableViewCell::create();
    };
    table->setContentOffset(Vec2(0, -3700));
    EXPECT_EQ(shownCells(table), "92@3680 93@3720 94@3760 95@3800 96@3840 97@3880");
    ASSERT_EQ(recycled.size(), 2u);
    ASSERT_EQ(handedOut.size(), 2u);
    EXPECT_EQ(handedOut[0], recycled[0]);
    EXPECT_EQ(handedOut[1], recycled[1]);
    EXPECT_EQ(log.lines[0], "recycled 99");
    cells.onCell = nullptr;
    log.onEvent = nullptr;
    expectConsistent(table);

    // The current fill order changes nothing; a new one reloads.
    cells.asked.clear();
    table->setVerticalFillOrder(TableView::VerticalFillOrder::BOTTOM_UP);
    EXPECT_TRUE(cells.asked.empty());
    table->setVerticalFillOrder(TableView::VerticalFillOrder::TOP_DOWN);
    EXPECT_EQ(shownCells(table), "0@3960 1@3920 2@3880 3@3840 4@3800 5@3760");

    // Indices outside the cells, and any index of an empty table, do nothing.
    cells.asked.clear();
    for (int64_t idx : {int64_t(-1), int64_t(100), int64_t(1000)}) {
        table->updateCellAtIndex(idx);
        table->insertCellAtIndex(idx);
        table->removeCellAtIndex(idx);
    }
    EXPECT_TRUE(cells.asked.empty());
    cells.count = 0;
    table->reloadData();
    EXPECT_TRUE(table->getUsedCells().empty());
    table->updateCellAtIndex(0);
    table->insertCellAtIndex(0);
    EXPECT_TRUE(cells.asked.empty());
    EXPECT_EQ(log.zooms, 0);
    table->setDelegate(nullptr);
}

TEST_F(ViewTableStage, TapAndDragReportOnTheCell)
{
    ViewCells cells;
    cells.count = 100;
    ViewTableLog log;
    TableView* table = TableView::create(&cells, Size(200, 200), nullptr);
    table->setDelegate(&log);
    table->setPosition(Vec2(100, 20));
    stage.scene->addChild(table);

    // Cell 97 covers view y 80 to 120, scene 100 to 140.
    const int scrollsBefore = log.scrolls;
    stage.down(150, 110);
    stage.up(150, 110);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"pressed 97", "unpressed 97", "tapped 97"}));
    EXPECT_EQ(log.scrolls, scrollsBefore);

    log.lines.clear();
    stage.down(150, 110);
    stage.move(150, 115);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"pressed 97"}));
    stage.move(150, 125);
    stage.move(150, 135);
    stage.up(150, 135);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"pressed 97", "unpressed 97"}));
    EXPECT_GT(log.scrolls, scrollsBefore);
    EXPECT_EQ(table->getTouchedCell(), nullptr);

    // A touch past the last cell touches none.
    table->setContentOffset(Vec2(0, -3900));
    log.lines.clear();
    stage.down(150, 180);
    stage.up(150, 180);
    EXPECT_TRUE(log.lines.empty());
    for (int i = 0; i < 30; ++i)
        stage.frame();
    EXPECT_EQ(log.zooms, 0);
    table->setDelegate(nullptr);
}

