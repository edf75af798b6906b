/*
 * Feeds a table view with controllable cells and turns what it shows and reports into text that a
 * test can compare. A test fills a ViewCells with heights and a count and hands its address to the
 * table, which calls back for the count, the sizes and each cell. Touches, scrolls and recycling
 * arrive at a ViewTableLog, and hooks on both objects let a test step in during a callback. The
 * table gets both by plain pointer, so they must outlive its use of them. shownCells and
 * expectConsistent then read the resulting state from the table itself.
 */
#pragma once
// The table-view tests' stage, data source, delegate log and checks.

#include "ControlStage.h"

#include "platform/Device.h"
#include "ui/extension/TableView.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace corvid::test::viewtable {

using cc::Size;
using cc::Vec2;
using cc::extension::TableView;
using cc::extension::TableViewCell;
using cc::extension::TableViewDataSource;
using cc::extension::TableViewDelegate;

class ViewTableStage : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before the stage opens, so everything built on it sees one density; the setting is
        // static, hence the reset to 0 in TearDown.
        cc::Device::setFallbackDPI(163);
        ASSERT_TRUE(stage.open());
    }
    void TearDown() override
    {
        stage.close();
        cc::Device::setFallbackDPI(0);
    }
    ControlStage stage;
};

inline std::string tableNum(float v)
{
    char buf[32];
    // Nine significant digits tell any two floats apart. Adding 0.0 turns a negative zero into
    // plain zero, so it prints "0" and not "-0".
    std::snprintf(buf, sizeof buf, "%.9g", double(v) + 0.0);
    return buf;
}

class ViewCells : public TableViewDataSource {
public:
    Size tableCellSizeForIndex(TableView*, int64_t idx) override
    {
        // An index without an entry in heights gets 40, so with heights empty 100 cells make 4000
        // points. The sign is tested before the cast, which would turn -1 into a huge index.
        return Size(200, idx >= 0 && size_t(idx) < heights.size() ? heights[size_t(idx)] : 40.0f);
    }
    TableViewCell* tableCellAtIndex(TableView* table, int64_t idx) override
    {
        // Noted before the hook runs, so the hook already finds its own index in the list.
        asked.push_back(idx);
        if (onCell)
            return onCell(table, idx);
        TableViewCell* cell = table->dequeueCell();
        return cell ? cell : TableViewCell::create();
    }
    int64_t numberOfCellsInTableView(TableView*) override { return count; }

    std::vector<float> heights;
    int64_t count = 0;
    std::vector<int64_t> asked;
    std::function<TableViewCell*(TableView*, int64_t)> onCell;
};

class ViewTableLog : public TableViewDelegate {
public:
    void scrollViewDidScroll(cc::extension::ScrollView*) override { ++scrolls; }
    void scrollViewDidZoom(cc::extension::ScrollView*) override { ++zooms; }
    void tableCellTapped(TableView* t, TableViewCell* c) override { note("tapped", t, c); }
    void tableCellPressed(TableView* t, TableViewCell* c) override { note("pressed", t, c); }
    void tableCellUnpressed(TableView* t, TableViewCell* c) override { note("unpressed", t, c); }
    void tableCellRecycled(TableView* t, TableViewCell* c) override { note("recycled", t, c); }

    void note(const char* what, TableView* t, TableViewCell* c)
    {
        // The index is read before the hook runs, since the hook may change the cell.
        lines.push_back(std::string(what) + " " + std::to_string(c->getIdx()));
        if (onEvent)
            onEvent(what, t, c);
    }

    int scrolls = 0;
    int zooms = 0;
    std::vector<std::string> lines;
    std::function<void(const char*, TableView*, TableViewCell*)> onEvent;
};

// The shown cells in index order with their y: "I@Y I@Y ...".
inline std::string shownCells(TableView* table)
{
    // Sorted in a copy, so the check leaves the table's own order of used cells alone.
    std::vector<TableViewCell*> cells(table->getUsedCells().begin(), table->getUsedCells().end());
    std::sort(cells.begin(), cells.end(), [](TableViewCell* a, TableViewCell* b) { return a->getIdx() < b->getIdx(); });
    std::string out;
    for (TableViewCell* c : cells)
        out += (out.empty() ? "" : " ") + std::to_string(c->getIdx()) + "@" + tableNum(c->getPositionY());
    return out;
}

// The bookkeeping the table relies on: every used cell is a child of the
// container, indices are distinct and each one is found by cellAtIndex;
// free cells are detached with index -1.
inline void expectConsistent(TableView* table)
{
    std::set<int64_t> seen;
    for (TableViewCell* c : table->getUsedCells()) {
        EXPECT_TRUE(seen.insert(c->getIdx()).second) << "index " << c->getIdx() << " shown twice";
        EXPECT_EQ(c->getParent(), table->getContainer());
        EXPECT_EQ(table->cellAtIndex(c->getIdx()), c) << "index " << c->getIdx();
    }
    for (TableViewCell* c : table->getFreeCells()) {
        EXPECT_EQ(c->getIdx(), -1);
        EXPECT_EQ(c->getParent(), nullptr);
    }
}

inline std::vector<float> numbersAfter(const std::string& line, const std::string& head)
{
    std::vector<float> out;
    // The head is skipped by its length and not compared; reading stops at the first word that is
    // not a number.
    std::istringstream in(line.substr(head.size()));
    for (float f; in >> f;)
        out.push_back(f);
    return out;
}

class ViewCellProbe : public TableViewCell {
public:
    // The flag belongs to the caller and must outlive the cell, whose destructor writes to it.
    explicit ViewCellProbe(bool* destroyed) : _destroyed(destroyed) {}
    ~ViewCellProbe() override { *_destroyed = true; }

private:
    bool* _destroyed;
};

class ViewTableProbe : public TableView {
public:
    explicit ViewTableProbe(bool* destroyed) : _destroyed(destroyed) {}
    ~ViewTableProbe() override { *_destroyed = true; }

private:
    bool* _destroyed;
};


} // namespace corvid::test::viewtable
