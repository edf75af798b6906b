// The table view with data sources and delegates that misbehave: counts out
// of range or grown behind the table's back, null cells and negative
// indices, insertions and removals, changes asked for in the middle of an
// update, cells and tables dropped while in use.

#include "CtlViewTableSupport.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using cc::Size;
using cc::Vec2;
using cc::extension::TableView;
using cc::extension::TableViewCell;
using corvid::test::ControlStage;
using namespace corvid::test::viewtable;

TEST_F(ViewTableStage, CountsBelowZeroOrTooLargeGiveNoCells)
{
    // Below zero, just over the limit, and 2^40, whose low 32 bits are all zero: cut to an int it
    // would pass for an empty table, and only the log would tell the difference.
    for (const int64_t count : {int64_t(-5), TableView::kMaxCells + 1, int64_t(1) << 40}) {
        SCOPED_TRACE(count);
        corvid::test::LogCapture logs;
        ViewCells cells;
        cells.count = count;
        TableView* table = TableView::create(&cells, Size(200, 200), nullptr);
        ASSERT_NE(table, nullptr);
        stage.scene->addChild(table);
        // Scrolling, reloading and updating one index are each tried, since any of them could ask
        // the data source for a cell. The empty list of asked indices below covers all three.
        table->setContentOffset(Vec2(0, -100));
        table->reloadData();
        table->updateCellAtIndex(3);
        EXPECT_TRUE(table->getUsedCells().empty());
        EXPECT_TRUE(cells.asked.empty());
        EXPECT_EQ(table->getContentSize().height, 0);
        // A negative count is taken quietly as no cells, while one above the limit is also logged.
        EXPECT_EQ(logs.contains("cells refused"), count > 0);
        table->removeFromParent();
    }
}

TEST_F(ViewTableStage, CountGrownWithoutReloadStaysWithinTheLastLayout)
{
    ViewCells cells;
    cells.count = 10;
    TableView* table = TableView::create(&cells, Size(200, 200), nullptr);
    stage.scene->addChild(table);
    // The data source now claims more cells, but the table has not been told. Until reloadData()
    // it has to work with the ten it laid out.
    cells.count = 100000;
    // Ten cells of 40 make 400 points, so the range is -200 to 0. The last two offsets lie far
    // outside it on either side, where an unchecked lookup would run past the ten.
    for (float y : {-200.0f, 0.0f, -150.0f, 300.0f, -5000.0f}) {
        table->setContentOffset(Vec2(0, y));
        for (TableViewCell* c : table->getUsedCells())
            EXPECT_LT(c->getIdx(), 10);
        expectConsistent(table);
    }
    // Touches look up within the same layout.
    table->setContentOffset(Vec2(0, -200));
    // Container y is 190 + 200 = 390, inside cell 9 (360 to 400), the last one of the old layout.
    stage.down(100, 190);
    stage.up(100, 190);
    table->reloadData();
    // After the reload the new count holds: 50020 / 40 = 1250.5, so the lowest cell shown is 1250.
    // Half a cell of slack keeps the answer off a boundary.
    table->setContentOffset(Vec2(0, -50020));
    EXPECT_EQ(shownCells(table).substr(0, 5), "1250@");
}

TEST_F(ViewTableStage, NullCellsAndNegativeIndicesAreLoggedAndSkipped)
{
    corvid::test::LogCapture logs;
    ViewCells cells;
    cells.count = 100;
    // Refuses one index that the first fill needs. The others reuse a free cell if there is one
    // and otherwise create it.
    cells.onCell = [](TableView* t, int64_t idx) -> TableViewCell* {
        if (idx == 96)
            return nullptr;
        TableViewCell* c = t->dequeueCell();
        return c ? c : TableViewCell::create();
    };
    TableView* table = TableView::create(&cells, Size(200, 200), nullptr);
    stage.scene->addChild(table);
    // The content is 100 * 40 = 4000 high and the view shows 3800 to 4000. Cell 94 ends exactly at
    // 3800 and still counts as shown, while 96, due at 3840, leaves a gap without shifting its
    // neighbours.
    EXPECT_EQ(shownCells(table), "94@3760 95@3800 97@3880 98@3920 99@3960");
    EXPECT_TRUE(logs.contains("no cell for index 96"));
    expectConsistent(table);

    // Forgets the indices asked for by the first fill, so the check below sees just these three
    // calls.
    cells.asked.clear();
    table->updateCellAtIndex(-3);
    table->insertCellAtIndex(-3);
    table->removeCellAtIndex(-3);
    EXPECT_TRUE(cells.asked.empty());
    EXPECT_TRUE(logs.contains("updateCellAtIndex: index -3 skipped"));
    EXPECT_TRUE(logs.contains("insertCellAtIndex: index -3 skipped"));
    EXPECT_TRUE(logs.contains("removeCellAtIndex: index -3 skipped"));
}

TEST_F(ViewTableStage, InsertAndRemoveKeepTheCellsInOrder)
{
    ViewCells cells;
    // Heights run from 30 to 52 and neighbours always differ, so a cell placed by the wrong index
    // lands visibly wrong. They are whole numbers, which floats add exactly, so positions can be
    // compared with EXPECT_EQ.
    for (int i = 0; i < 100; ++i)
        cells.heights.push_back(float(30 + (i * 7) % 23));
    cells.count = 100;
    TableView* table = TableView::create(&cells, Size(200, 200), nullptr);
    table->setVerticalFillOrder(TableView::VerticalFillOrder::TOP_DOWN);
    stage.scene->addChild(table);
    table->setContentOffset(Vec2(0, table->getContentOffset().y + 300));

    // Where every shown cell must be: from the top of the container down,
    // by the heights as they are now.
    auto expectPlaced = [&] {
        // Works out each place from scratch: top, less all heights before the cell, less its own.
        // Cell 1 follows heights 30 and 37, so it sits at top - 67.
        const float top = table->getContainer()->getContentSize().height;
        for (TableViewCell* c : table->getUsedCells()) {
            float start = 0;
            for (int64_t i = 0; i < c->getIdx(); ++i)
                start += cells.heights[size_t(i)];
            EXPECT_EQ(c->getPositionY(), top - start - cells.heights[size_t(c->getIdx())]) << c->getIdx();
        }
        const auto& used = table->getUsedCells();
        EXPECT_TRUE(std::is_sorted(used.begin(), used.end(),
                                   [](TableViewCell* a, TableViewCell* b) { return a->getIdx() < b->getIdx(); }));
        expectConsistent(table);
    };

    const Vec2 at = table->getContentOffset();
    const std::string before = shownCells(table);
    // Four cells at least, so the third has shown neighbours on both sides and the insertion has
    // cells to renumber and move.
    ASSERT_GE(table->getUsedCells().size(), 4);
    const int64_t shown = table->getUsedCells().at(2)->getIdx();
    const size_t shownCount = size_t(table->getUsedCells().size());

    // The data source changes first and the table is told after, because the table asks for the
    // new count and height during the call. At 55 the new cell is taller than any in the pattern.
    cells.heights.insert(cells.heights.begin() + shown, 55.0f);
    cells.count = 101;
    table->insertCellAtIndex(shown);
    EXPECT_EQ(table->getContainer()->getContentSize().height, table->getContentSize().height);
    EXPECT_EQ(size_t(table->getUsedCells().size()), shownCount + 1);
    expectPlaced();

    // Undoes the insertion in the same order, data first, so the table should end up where it
    // began.
    cells.heights.erase(cells.heights.begin() + shown);
    cells.count = 100;
    table->removeCellAtIndex(shown);
    EXPECT_EQ(size_t(table->getUsedCells().size()), shownCount);
    expectPlaced();

    // Laid out afresh at the same offset, the table shows what it did.
    table->reloadData();
    table->setContentOffset(at);
    EXPECT_EQ(shownCells(table), before);
}

TEST_F(ViewTableStage, ChangesAskedMidUpdateRunAfterIt)
{
    ViewCells cells;
    cells.count = 100;
    TableView* table = TableView::create(&cells, Size(200, 200), nullptr);
    stage.scene->addChild(table);

    // Each kind of change, asked for by the data source while the table is
    // filling the view.
    const std::vector<std::function<void(TableView*)>> changes = {
        [](TableView* t) { t->reloadData(); },
        [](TableView* t) { t->updateCellAtIndex(82); },
        [](TableView* t) { t->removeCellAtIndex(72); },
        [](TableView* t) { t->setContentOffset(Vec2(0, -3000)); },
        [](TableView* t) { t->setVerticalFillOrder(TableView::VerticalFillOrder::TOP_DOWN); },
    };
    for (size_t k = 0; k < changes.size(); ++k) {
        SCOPED_TRACE(k);
        bool asked = false;
        bool ranInside = false;
        bool inside = false;
        // Asks for the change only on the first request of a fill. Later requests just supply
        // cells, or a reload would ask for another reload without end.
        cells.onCell = [&](TableView* t, int64_t) {
            if (!asked) {
                asked = true;
                inside = true;
                const std::string shownBefore = shownCells(t);
                changes[k](t);
                // If the change had run on the spot, the shown cells would differ from those
                // listed a moment earlier. Equal text means it was put off until the fill is done.
                ranInside = shownCells(t) != shownBefore;
                inside = false;
            }
            TableViewCell* c = t->dequeueCell();
            return c ? c : TableViewCell::create();
        };
        // Each case jumps to a stretch the view was not showing, so new cells must be asked for.
        // The indices above fit: at -3200 cell 82 (from 3280) is in view, and at -2900 cell 72
        // (from 2880) is.
        table->setContentOffset(Vec2(0, -3500 + 300.0f * float(k)));
        EXPECT_TRUE(asked);
        EXPECT_FALSE(ranInside);
        expectConsistent(table);
        // Back to the plain data source, so the comparison fill below asks for no further change.
        cells.onCell = nullptr;
        // What the view shows now is what a fresh fill shows.
        const std::string shown = shownCells(table);
        const Vec2 at = table->getContentOffset();
        table->reloadData();
        table->setContentOffset(at);
        // (A removal renumbers the cells after it, so those differ.)
        if (k != 2) {
            EXPECT_EQ(shownCells(table), shown);
        }
        table->setVerticalFillOrder(TableView::VerticalFillOrder::BOTTOM_UP);
    }
}

TEST_F(ViewTableStage, TouchedCellOutlivesTheDataSourceDroppingIt)
{
    bool destroyed = false;
    bool destroyedBeforeEnd = false;
    ViewCells cells;
    cells.count = 100;
    cells.onCell = [&](TableView* t, int64_t idx) -> TableViewCell* {
        // Index 97 gets a fresh probe each time and never a reused cell, so the flag speaks for
        // that one cell.
        if (idx == 97) {
            auto* c = new ViewCellProbe(&destroyed);
            c->init();
            c->autorelease();
            return c;
        }
        TableViewCell* c = t->dequeueCell();
        return c ? c : TableViewCell::create();
    };
    ViewTableLog log;
    TableView* table = TableView::create(&cells, Size(200, 200), nullptr);
    table->setDelegate(&log);
    stage.scene->addChild(table);
    // On the press, the data source drops every cell and the free ones go.
    log.onEvent = [&](const char* what, TableView* t, TableViewCell*) {
        if (std::string(what) == "pressed") {
            // Takes away every other hold on the pressed cell: the reload frees all cells, and the
            // loop empties the free list. What keeps the cell alive now is the table's hold on the
            // touched one.
            cells.count = 0;
            t->reloadData();
            while (t->dequeueCell()) {
            }
        } else if (destroyed) {
            // Notes if the cell was already dead when a later event, such as the tap, was reported
            // with it.
            destroyedBeforeEnd = true;
        }
    };
    // Container y is 3800 + 90 = 3890, inside cell 97 (3880 to 3920).
    stage.down(100, 90);
    // Drains the autorelease pool, so the check that follows is not met by a pool reference alone.
    stage.frame();
    EXPECT_FALSE(destroyed);
    stage.up(100, 90);
    ASSERT_GE(log.lines.size(), 3u);
    EXPECT_EQ(log.lines.front(), "pressed 97");
    // The freed cell has lost its index, so the rest of the touch is reported with -1 although the
    // cell object is the same.
    EXPECT_EQ(log.lines[log.lines.size() - 2], "unpressed -1");
    EXPECT_EQ(log.lines.back(), "tapped -1");
    EXPECT_FALSE(destroyedBeforeEnd);
    stage.frame();
    EXPECT_TRUE(destroyed);
    table->setDelegate(nullptr);
}

TEST_F(ViewTableStage, TableDroppedMidUpdateLivesToTheEnd)
{
    bool destroyed = false;
    bool aliveAfterDrop = false;
    ViewCells cells;
    cells.count = 100;
    auto* table = new ViewTableProbe(&destroyed);
    table->initWithViewSize(Size(200, 200), nullptr);
    table->autorelease();
    table->setDataSource(&cells);
    table->reloadData();
    stage.scene->addChild(table);
    // Releases the pool's reference, leaving the scene as the sole owner before the drop.
    stage.frame();
    // The data source drops the table from inside a reload that nothing
    // else holds it through (as a script's call does not).
    cells.onCell = [&](TableView* t, int64_t) {
        // The table has a parent only on the first request, so it is removed once. The code after
        // this block still uses t, which works only if the table holds itself through the reload.
        if (t->getParent()) {
            t->removeFromParent();
            aliveAfterDrop = !destroyed;
        }
        TableViewCell* c = t->dequeueCell();
        return c ? c : TableViewCell::create();
    };
    table->reloadData();
    EXPECT_TRUE(aliveAfterDrop);
    // No frame runs in between, so the table's hold on itself must end with the reload, not wait
    // for the pool. The pointer is dead by now and just the flags are read.
    EXPECT_TRUE(destroyed);
}
