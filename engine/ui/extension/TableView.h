#pragma once
// A scroll view that shows a long list of cells in one direction while
// keeping only the visible ones as nodes. A data source tells it the cell
// count, each cell's size and the cell node for an index; the table
// computes where each index lies, creates the cells that scroll into view,
// recycles those that scroll out into a free list, and tells a delegate of
// taps, highlighting and recycling.
//
// The table is its own scroll view delegate. Lookups stay within the
// positions of the last reload: a count that grew since then is ignored
// until reloadData. Changes asked for while an update runs (from a data
// source or delegate) run after it.

#include "base/Vector.h"
#include "ui/extension/ScrollView.h"
#include "ui/extension/TableViewCell.h"

#include <cstdint>
#include <functional>
#include <set>
#include <vector>

namespace cc::extension {

class TableView;

// Told of taps, highlighting and recycling; not owned by the table.
class TableViewDelegate : public ScrollViewDelegate {
public:
    virtual void tableCellTapped(TableView* table, TableViewCell* cell) { (void)table, (void)cell; }
    virtual void tableCellPressed(TableView* table, TableViewCell* cell) { (void)table, (void)cell; }
    virtual void tableCellUnpressed(TableView* table, TableViewCell* cell) { (void)table, (void)cell; }
    virtual void tableCellRecycled(TableView* table, TableViewCell* cell) { (void)table, (void)cell; }
};

// Answers the table's questions; not owned by the table.
class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual Size tableCellSizeForIndex(TableView* table, int64_t idx)
    {
        (void)idx;
        return uniformCellSize(table);
    }
    // A uniform size (zero here); the table never asks for it itself.
    virtual Size uniformCellSize(TableView* table)
    {
        (void)table;
        return Size::ZERO;
    }
    // The cell to show for the index, usually taken from dequeueCell.
    virtual TableViewCell* tableCellAtIndex(TableView* table, int64_t idx) = 0;
    virtual int64_t numberOfCellsInTableView(TableView* table) = 0;
};

class TableView : public ScrollView, public ScrollViewDelegate {
public:
    enum class VerticalFillOrder : int32_t {
        TOP_DOWN = 0,
        BOTTOM_UP = 1,
    };

    // Counts above this are refused (logged, treated as no cells): the plain
    // count is trusted, and a huge one would allocate a position per cell.
    static constexpr int64_t kMaxCells = int64_t(1) << 24;

    // Sets the data source and lays out the cells; null when the view
    // cannot be made.
    static TableView* create(TableViewDataSource* dataSource, Size size, Node* container = nullptr);

    TableView();
    ~TableView() override;

    // Fill order BOTTOM_UP, direction VERTICAL, the table its own delegate.
    bool initWithViewSize(Size size, Node* container = nullptr) override;

    TableViewDataSource* getDataSource() { return _dataSource; }
    void setDataSource(TableViewDataSource* source) { _dataSource = source; }
    TableViewDelegate* getDelegate() { return _tableViewDelegate; }
    void setDelegate(TableViewDelegate* delegate) { _tableViewDelegate = delegate; }

    // A change reloads when cells are shown.
    void setVerticalFillOrder(VerticalFillOrder order);
    VerticalFillOrder getVerticalFillOrder() const { return _vordering; }

    // Each ignores an index outside [0, n) (logging negative ones).
    void updateCellAtIndex(int64_t idx);
    void insertCellAtIndex(int64_t idx);
    void removeCellAtIndex(int64_t idx);
    // Recycles every cell, recomputes positions and size, fills the view.
    void reloadData();
    // The oldest free cell, autoreleased, or null.
    TableViewCell* dequeueCell();
    // The cell shown at the index, or null.
    TableViewCell* cellAtIndex(int64_t idx);

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

    // Fills the view for the current offset.
    void scrollViewDidScroll(ScrollView* view) override;
    void scrollViewDidZoom(ScrollView* view) override { (void)view; }

    // The content size from the cell positions; the offset is reset when
    // the direction changed since the last time.
    void _updateContentSize();

    // The cells in the container and the free list, for tests.
    const Vector<TableViewCell*>& getUsedCells() const { return _cellsUsed; }
    const Vector<TableViewCell*>& getFreeCells() const { return _cellsFreed; }
    TableViewCell* getTouchedCell() const { return _touchedCell; }

    void onExit() override;

protected:
    // The cell count, counts below 0 as 0 and above kMaxCells refused.
    int64_t numberOfCells();
    // The index under the offset, or -1 past the last cell.
    int64_t _indexFromOffset(Vec2 offset);
    int64_t __indexFromOffset(Vec2 offset);
    Vec2 _offsetFromIndex(int64_t index);
    Vec2 __offsetFromIndex(int64_t index);
    void _updateCellPositions();
    void _moveCellOutOfSight(TableViewCell* cell);
    void _setIndexForCell(int64_t index, TableViewCell* cell);
    void _addCellIfNecessary(TableViewCell* cell);
    // Sorts the used cells by index and rebuilds the index set from them.
    void _resyncUsedCells();
    // The count, bounded by the positions of the last layout (the plain
    // steps read positions for a count that may have grown, past their end).
    int64_t knownCells();
    // False for -1, a negative index (logged) or one past the known cells.
    bool checkIndex(int64_t idx, const char* operation);
    // The data source's cell; null ones are logged.
    TableViewCell* askCell(int64_t idx);
    void doUpdateCell(int64_t idx);
    void _resyncIndices();
    // The changes asked for during the update that just ended.
    void runDeferred();
    void setTouchedCell(TableViewCell* cell);

    class UpdateScope;

    // Retained.
    TableViewCell* _touchedCell = nullptr;
    VerticalFillOrder _vordering = VerticalFillOrder::TOP_DOWN;
    std::set<int64_t> _indices;
    std::vector<float> _vCellsPositions;
    Vector<TableViewCell*> _cellsUsed;
    Vector<TableViewCell*> _cellsFreed;
    TableViewDataSource* _dataSource = nullptr;
    TableViewDelegate* _tableViewDelegate = nullptr;
    int32_t _oldDirection = -1;
    bool _isUsedCellsDirty = false;
    // An update is under way; changes asked for meanwhile wait in the queue,
    // where the plain steps run them at once inside the loops over the cells.
    int _updating = 0;
    std::vector<std::function<void()>> _deferred;
    // The table resets its own offset: fill at once.
    bool _ownOffsetChange = false;
};

} // namespace cc::extension
