/*
 * Shows a long list through a scroll view while holding cells just for the indices in view. Layout
 * asks the data source for each cell's size and stores running start positions; every offset
 * change searches them for the first and last index in view, recycles cells that fell outside and
 * asks the data source for missing ones. Shown cells sit in _cellsUsed with their numbers mirrored
 * in _indices, and recycled ones wait in _cellsFreed for dequeueCell. Positions must be computed
 * before the content size and before a cell is placed, since both read them. Reloads, inserts,
 * removals and updates asked for during an update are queued and run when the outermost one ends.
 */
#include "ui/extension/TableView.h"

#include "base/Log.h"
#include "base/Touch.h"

#include <algorithm>
#include <new>
#include <utility>

namespace cc::extension {

// ============================================================ TableViewCell

TableViewCell* TableViewCell::create()
{
    auto* cell = new (std::nothrow) TableViewCell();
    if (cell && cell->init()) {
        cell->autorelease();
        return cell;
    }
    // Reached with a null cell or a failed init(); deleting null does nothing, so both cases share
    // this path.
    delete cell;
    return nullptr;
}

// ================================================================ TableView

// Marks an update under way: the table stays alive through it, and the
// changes asked for meanwhile run when the outermost one ends.
class TableView::UpdateScope {
public:
    explicit UpdateScope(TableView* table) : _table(table), _hold(table) { ++_table->_updating; }
    // The body runs before _hold is destroyed, so the table is still alive while the queued
    // changes run, even if a callback dropped its last other reference.
    ~UpdateScope()
    {
        if (--_table->_updating == 0)
            _table->runDeferred();
    }
    // A copy would lower _updating on destruction without having raised it, so copying is
    // forbidden.
    UpdateScope(const UpdateScope&) = delete;
    UpdateScope& operator=(const UpdateScope&) = delete;

private:
    TableView* _table;
    RefHold _hold;
};

TableView* TableView::create(TableViewDataSource* dataSource, Size size, Node* container)
{
    auto* table = new (std::nothrow) TableView();
    if (!table)
        return nullptr;
    // This also makes the table its own scroll delegate, which the first layout below relies on to
    // fill the view when it sets the offset.
    table->initWithViewSize(size, container);
    table->autorelease();
    table->setDataSource(dataSource);
    // A change the data source asks for during this first layout waits until both steps are done.
    UpdateScope scope(table);
    table->_updateCellPositions();
    table->_updateContentSize();
    return table;
}

TableView::TableView() = default;

TableView::~TableView()
{
    // The touched cell is the one reference counted by hand here, so it has to be given back by
    // hand.
    if (_touchedCell)
        _touchedCell->release();
}

bool TableView::initWithViewSize(Size size, Node* container)
{
    if (!ScrollView::initWithViewSize(size, container))
        return false;
    _indices.clear();
    _vordering = VerticalFillOrder::BOTTOM_UP;
    setDirection(Direction::VERTICAL);
    // Offset changes now arrive at scrollViewDidScroll, which passes them on to
    // _tableViewDelegate.
    ScrollView::setDelegate(this);
    return true;
}

void TableView::setVerticalFillOrder(VerticalFillOrder order)
{
    if (_updating > 0) {
        // Places computed in one order must not meet cells placed in the
        // other: the change waits for the update.
        _deferred.emplace_back([this, order] { setVerticalFillOrder(order); });
        return;
    }
    if (_vordering == order)
        return;
    _vordering = order;
    // With no cell shown nothing stands in the wrong place, and the next fill uses the new order.
    if (!_cellsUsed.empty())
        reloadData();
}

int64_t TableView::numberOfCells()
{
    if (!_dataSource)
        return 0;
    const int64_t n = _dataSource->numberOfCellsInTableView(this);
    if (n < 0)
        return 0;
    // The count sizes the position list, so an oversized one is treated as an empty table instead
    // of being allocated.
    if (n > kMaxCells) {
        log("TableView: %lld cells refused (at most %lld)", static_cast<long long>(n),
            static_cast<long long>(kMaxCells));
        return 0;
    }
    return n;
}

int64_t TableView::knownCells()
{
    // Positions exist only for the cells counted at the last layout; a count
    // that grew since then waits for reloadData.
    const int64_t known = _vCellsPositions.empty() ? 0 : int64_t(_vCellsPositions.size()) - 1;
    // The smaller count wins: with 10 cells laid out, a data source now reporting 12 gives 10, and
    // one reporting 7 gives 7. An index below the result therefore has both a start and an end
    // position.
    return std::min(numberOfCells(), known);
}

void TableView::reloadData()
{
    if (_updating > 0) {
        _deferred.emplace_back([this] { reloadData(); });
        return;
    }
    UpdateScope scope(this);
    // No Direction has the value -1, so _updateContentSize sees a change and puts the offset back
    // to the start.
    _oldDirection = -1;

    // A copy: the delegate hears of each cell and may change the lists.
    const Vector<TableViewCell*> used = _cellsUsed;
    for (TableViewCell* cell : used) {
        if (_tableViewDelegate)
            _tableViewDelegate->tableCellRecycled(this, cell);
        // Joining the free list before leaving _cellsUsed and the container keeps the cell
        // referenced throughout.
        _cellsFreed.pushBack(cell);
        cell->reset();
        if (cell->getParent() == _container)
            _container->removeChild(cell, true);
    }

    _indices.clear();
    _cellsUsed.clear();
    _isUsedCellsDirty = false;

    _updateCellPositions();
    _updateContentSize();
    // The scope is still open, so this call just queues a fill that runs once the reload has
    // ended.
    if (knownCells() > 0)
        scrollViewDidScroll(this);
}

TableViewCell* TableView::cellAtIndex(int64_t idx)
{
    // The index set rules out cells that are not shown without walking the list.
    if (_indices.find(idx) == _indices.end())
        return nullptr;
    for (TableViewCell* cell : _cellsUsed) {
        if (cell->getIdx() == idx)
            return cell;
    }
    return nullptr;
}

// Index -1 is refused silently, other negative ones are logged, and one past the laid-out cells is
// refused silently too.
bool TableView::checkIndex(int64_t idx, const char* operation)
{
    if (idx == -1)
        return false;
    if (idx < 0) {
        log("TableView::%s: index %lld skipped", operation, static_cast<long long>(idx));
        return false;
    }
    const int64_t n = knownCells();
    return n > 0 && idx < n;
}

void TableView::updateCellAtIndex(int64_t idx)
{
    if (_updating > 0) {
        _deferred.emplace_back([this, idx] { updateCellAtIndex(idx); });
        return;
    }
    UpdateScope scope(this);
    doUpdateCell(idx);
}

// Does the work without the queue test, so that the fill in scrollViewDidScroll can use it while
// its own scope is open.
void TableView::doUpdateCell(int64_t idx)
{
    if (!checkIndex(idx, "updateCellAtIndex"))
        return;
    // The old cell is recycled before the data source is asked, so dequeueCell can hand that same
    // cell back.
    if (TableViewCell* shown = cellAtIndex(idx))
        _moveCellOutOfSight(shown);
    TableViewCell* cell = askCell(idx);
    if (!cell)
        return;
    // The index must be set before the cell is added, because _addCellIfNecessary records
    // cell->getIdx().
    _setIndexForCell(idx, cell);
    _addCellIfNecessary(cell);
}

void TableView::insertCellAtIndex(int64_t idx)
{
    if (_updating > 0) {
        _deferred.emplace_back([this, idx] { insertCellAtIndex(idx); });
        return;
    }
    UpdateScope scope(this);
    // A negative index goes to checkIndex for its log line and leaves before the positions are
    // touched.
    if (idx < 0) {
        checkIndex(idx, "insertCellAtIndex");
        return;
    }
    // The data source already counts the new cell: the positions grow by it
    // first, so that the cells after it move to where they now belong (the
    // plain order recomputes them last, placing the moved cells one short).
    _updateCellPositions();
    if (!checkIndex(idx, "insertCellAtIndex"))
        return;

    _resyncUsedCells();
    if (cellAtIndex(idx)) {
        // Makes room at idx: with 2, 3, 4 shown and an insert at 3, the cells become 2, 4, 5 and
        // the new cell takes 3. The resync after the loop is needed because _setIndexForCell
        // leaves _indices with the old numbers.
        for (TableViewCell* cell : _cellsUsed) {
            if (cell->getIdx() >= idx)
                _setIndexForCell(cell->getIdx() + 1, cell);
        }
        _resyncUsedCells();
    }

    if (TableViewCell* cell = askCell(idx)) {
        _setIndexForCell(idx, cell);
        _addCellIfNecessary(cell);
        // The new cell was appended at the back (2, 4, 5, 3); sorting restores 2, 3, 4, 5.
        _resyncUsedCells();
    }
    _updateContentSize();
    // From the top down, every place depends on the content's new height.
    if (_vordering == VerticalFillOrder::TOP_DOWN) {
        for (TableViewCell* cell : _cellsUsed)
            _setIndexForCell(cell->getIdx(), cell);
    }
}

void TableView::removeCellAtIndex(int64_t idx)
{
    if (_updating > 0) {
        _deferred.emplace_back([this, idx] { removeCellAtIndex(idx); });
        return;
    }
    UpdateScope scope(this);
    // The data source no longer counts the cell; the shown cells still
    // carry the old numbering.
    if (!checkIndex(idx, "removeCellAtIndex"))
        return;
    TableViewCell* cell = cellAtIndex(idx);
    if (!cell)
        return;

    _moveCellOutOfSight(cell);
    _indices.erase(idx);
    // The shift below places cells from these positions, so they must already lack the removed
    // one.
    _updateCellPositions();

    _resyncUsedCells();
    // Closes the gap: with 2, 3, 4 shown and 3 removed, cell 4 becomes 3 and moves to that place.
    for (TableViewCell* used : _cellsUsed) {
        if (used->getIdx() > idx)
            _setIndexForCell(used->getIdx() - 1, used);
    }
    _resyncUsedCells();
}

TableViewCell* TableView::dequeueCell()
{
    if (_cellsFreed.empty())
        return nullptr;
    // The list may hold the last reference, so the cell is retained before it is erased; the
    // autorelease then leaves the caller a cell it need not release. An empty list gives null, and
    // the data source has to make a new cell.
    TableViewCell* cell = _cellsFreed.front();
    cell->retain();
    _cellsFreed.erase(0);
    cell->autorelease();
    return cell;
}

TableViewCell* TableView::askCell(int64_t idx)
{
    if (!_dataSource)
        return nullptr;
    TableViewCell* cell = _dataSource->tableCellAtIndex(this, idx);
    // Without a cell the index stays out of _indices, so the next fill asks for it again.
    if (!cell)
        log("TableView: no cell for index %lld", static_cast<long long>(idx));
    return cell;
}

void TableView::_addCellIfNecessary(TableViewCell* cell)
{
    RefHold hold(cell);
    // A cell handed out again for another index moves: its old entry goes.
    if (_cellsUsed.contains(cell)) {
        // The cell already carries its new index, so the old number can't be read from it any
        // more; _indices is rebuilt from the remaining cells instead.
        _cellsUsed.eraseObject(cell, true);
        _resyncIndices();
    }
    if (cell->getParent() != _container)
        _container->addChild(cell);
    _cellsUsed.pushBack(cell);
    _indices.insert(cell->getIdx());
    // Appending may break the index order, so scrollViewDidScroll has to sort before it trims the
    // ends.
    _isUsedCellsDirty = true;
}

void TableView::_updateContentSize()
{
    Size size = Size::ZERO;
    const int64_t n = knownCells();
    if (n > 0) {
        // The entry after the last cell's start is the total length: three cells 50 high give 0,
        // 50, 100, 150, so the content is 150 high. Across the scroll direction the content is as
        // large as the view.
        const float maxPosition = _vCellsPositions[size_t(n)];
        if (_direction == Direction::HORIZONTAL)
            size = Size(maxPosition, _viewSize.height);
        else
            size = Size(_viewSize.width, maxPosition);
    }
    setContentSize(size);

    // The offset is reset when the direction differs from the last layout or after reloadData; an
    // insert otherwise keeps the user's place.
    if (_oldDirection != int32_t(_direction)) {
        // The table's own reset fills the view at once, also inside an
        // update.
        const bool wasOwn = _ownOffsetChange;
        _ownOffsetChange = true;
        // Vertical tables start at the top edge: 500 of content in a view of 200, at scale 1,
        // gives an offset of -300.
        if (_direction == Direction::HORIZONTAL)
            setContentOffset(Vec2(0, 0));
        else
            setContentOffset(Vec2(0, minContainerOffset().y));
        _ownOffsetChange = wasOwn;
        _oldDirection = int32_t(_direction);
    }
}

Vec2 TableView::_offsetFromIndex(int64_t index)
{
    Vec2 offset = __offsetFromIndex(index);
    if (_vordering == VerticalFillOrder::TOP_DOWN && _dataSource) {
        const Size cellSize = _dataSource->tableCellSizeForIndex(this, index);
        // Positions count from the top here while y grows upwards, so the cell's lower edge is
        // mirrored: in content 150 high, cell 0 of height 50 lies at 150 - 0 - 50 = 100.
        offset.y = _container->getContentSize().height - offset.y - cellSize.height;
    }
    return offset;
}

Vec2 TableView::__offsetFromIndex(int64_t index)
{
    if (index < 0 || index >= int64_t(_vCellsPositions.size()))
        return Vec2::ZERO;
    const float position = _vCellsPositions[size_t(index)];
    if (_direction == Direction::HORIZONTAL)
        return Vec2(position, 0.0f);
    return Vec2(0.0f, position);
}

int64_t TableView::_indexFromOffset(Vec2 offset)
{
    const int64_t maxIdx = knownCells() - 1;
    if (_vordering == VerticalFillOrder::TOP_DOWN)
        offset.y = _container->getContentSize().height - offset.y;
    int64_t index = __indexFromOffset(offset);
    // In an empty table the search returns 0, which this turns into -1.
    if (index != -1 && index > maxIdx)
        index = -1;
    return index;
}

// Binary search over the start positions. A point before the first cell gives 0 and one past the
// last gives -1. With 0, 50, 100, 150 a search for 120 tries cell 1 (50 to 100), goes right and
// returns 2. Both ends count as inside, so a point on a shared edge yields whichever neighbour is
// tried first.
int64_t TableView::__indexFromOffset(Vec2 offset)
{
    int64_t low = 0;
    int64_t high = knownCells() - 1;
    const float search = _direction == Direction::HORIZONTAL ? offset.x : offset.y;
    while (high >= low) {
        const int64_t index = low + (high - low) / 2;
        const float cellStart = _vCellsPositions[size_t(index)];
        const float cellEnd = _vCellsPositions[size_t(index) + 1];
        if (search >= cellStart && search <= cellEnd)
            return index;
        if (search < cellStart)
            high = index - 1;
        else
            low = index + 1;
    }
    return low <= 0 ? 0 : -1;
}

void TableView::_moveCellOutOfSight(TableViewCell* cell)
{
    RefHold hold(cell);
    // The delegate is told first, while the cell still has its index and its place in the
    // container.
    if (_tableViewDelegate)
        _tableViewDelegate->tableCellRecycled(this, cell);
    _cellsFreed.pushBack(cell);
    _cellsUsed.eraseObject(cell);
    _isUsedCellsDirty = true;
    _indices.erase(cell->getIdx());
    cell->reset();
    if (cell->getParent() == _container)
        _container->removeChild(cell, true);
}

// The zero anchor makes the position the cell's lower left corner, which is what _offsetFromIndex
// computes. _indices is not touched, so callers that renumber shown cells must resync afterwards.
void TableView::_setIndexForCell(int64_t index, TableViewCell* cell)
{
    cell->setAnchorPoint(Vec2(0, 0));
    cell->setPosition(_offsetFromIndex(index));
    cell->setIdx(index);
}

void TableView::_updateCellPositions()
{
    const int64_t n = numberOfCells();
    // One entry more than there are cells: heights 30, 50, 20 give 0, 30, 80, 100, and cell i
    // spans entries i and i + 1. The callers hold an UpdateScope, so a reload asked for from
    // tableCellSizeForIndex cannot resize the list during the loop.
    _vCellsPositions.assign(size_t(n) + 1, 0.0f);
    if (n <= 0 || !_dataSource)
        return;
    float current = 0.0f;
    for (int64_t i = 0; i < n; ++i) {
        _vCellsPositions[size_t(i)] = current;
        const Size cellSize = _dataSource->tableCellSizeForIndex(this, i);
        current += _direction == Direction::HORIZONTAL ? cellSize.width : cellSize.height;
    }
    _vCellsPositions[size_t(n)] = current;
}

void TableView::_resyncUsedCells()
{
    // These plain pointers stay valid because _cellsUsed keeps its references until the rebuilt
    // list has taken its own.
    std::vector<TableViewCell*> sorted(_cellsUsed.begin(), _cellsUsed.end());
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](TableViewCell* a, TableViewCell* b) { return a->getIdx() < b->getIdx(); });
    Vector<TableViewCell*> rebuilt(ssize_t(sorted.size()));
    for (TableViewCell* cell : sorted)
        rebuilt.pushBack(cell);
    _cellsUsed = std::move(rebuilt);
    _isUsedCellsDirty = false;
    _resyncIndices();
}

void TableView::_resyncIndices()
{
    _indices.clear();
    for (TableViewCell* cell : _cellsUsed)
        _indices.insert(cell->getIdx());
}

void TableView::scrollViewDidScroll(ScrollView* view)
{
    (void)view;
    // _ownOffsetChange lets the reset in _updateContentSize through, which must fill the view at
    // once.
    if (_updating > 0 && !_ownOffsetChange) {
        // An offset change from inside an update: fill once it is over.
        _deferred.emplace_back([this] { scrollViewDidScroll(this); });
        return;
    }
    UpdateScope scope(this);
    const int64_t n = knownCells();
    if (n == 0)
        return;

    // The trimming loops below look just at the two ends of _cellsUsed, so it must be in index
    // order.
    if (_isUsedCellsDirty) {
        _resyncUsedCells();
    }

    if (_tableViewDelegate)
        _tableViewDelegate->scrollViewDidScroll(this);

    const int64_t maxIdx = std::max<int64_t>(n - 1, 0);
    // Negating the container's offset gives the view's lower left corner in the container. At
    // scale 1, bottom up, with ten cells 50 high and a view of 200, an offset of -120 gives 120 to
    // 320, so cells 2 to 6.
    Vec2 offset = getContentOffset() * -1.0f;
    const float scaleX = getContainer()->getScaleX();
    const float scaleY = getContainer()->getScaleY();

    // Top down, the first cell in view is at the view's upper edge. In the same table an offset of
    // -300 gives 500, mirrored to 0, so cell 0; taking the height off again below gives 300,
    // mirrored to 200, so cell 4.
    if (_vordering == VerticalFillOrder::TOP_DOWN)
        offset.y = offset.y + _viewSize.height / scaleY;
    int64_t startIdx = _indexFromOffset(offset);
    // The edge lies past the last cell, as when the content is pulled beyond its end; the last
    // cell then stands in.
    if (startIdx == -1)
        startIdx = n - 1;

    if (_vordering == VerticalFillOrder::TOP_DOWN)
        offset.y -= _viewSize.height / scaleY;
    else
        offset.y += _viewSize.height / scaleY;
    // The width is added after startIdx is found, so a horizontal table searches its left edge
    // first and its right edge second.
    offset.x += _viewSize.width / scaleX;

    int64_t endIdx = _indexFromOffset(offset);
    if (endIdx == -1)
        endIdx = n - 1;

    // Each pass takes the recycled cell out of _cellsUsed, so the loop ends at the first cell
    // still in range or at an empty list.
    while (!_cellsUsed.empty()) {
        TableViewCell* cell = _cellsUsed.at(0);
        if (cell->getIdx() >= startIdx)
            break;
        _moveCellOutOfSight(cell);
    }
    while (!_cellsUsed.empty()) {
        TableViewCell* cell = _cellsUsed.back();
        const int64_t idx = cell->getIdx();
        if (!(idx <= maxIdx && idx > endIdx))
            break;
        _moveCellOutOfSight(cell);
    }

    for (int64_t i = startIdx; i <= endIdx; ++i) {
        if (_indices.find(i) != _indices.end())
            continue;
        // updateCellAtIndex would only queue the change here, since this method's scope is open.
        doUpdateCell(i);
    }
}

void TableView::setTouchedCell(TableViewCell* cell)
{
    // Retaining the new cell before releasing the old one keeps it alive when both are the same.
    if (cell)
        cell->retain();
    if (_touchedCell)
        _touchedCell->release();
    _touchedCell = cell;
}

bool TableView::onTouchBegan(Touch* touch, Event* event)
{
    if (!isVisible() || !hasVisibleParents())
        return false;
    RefHold hold(this);
    // The base class goes first because it updates _touches, which decides below whether this is a
    // single finger.
    const bool touchResult = ScrollView::onTouchBegan(touch, event);

    if (_touches.size() == 1) {
        const Vec2 point = getContainer()->convertTouchToNodeSpace(touch);
        const int64_t index = _indexFromOffset(point);
        setTouchedCell(index == -1 ? nullptr : cellAtIndex(index));
        if (_touchedCell && _tableViewDelegate)
            _tableViewDelegate->tableCellPressed(this, _touchedCell);
    } else if (_touchedCell) {
        // A touch that leaves other than one finger down ends the press; the hold keeps the cell
        // alive while the delegate is told.
        RefHold cell(_touchedCell);
        if (_tableViewDelegate)
            _tableViewDelegate->tableCellUnpressed(this, _touchedCell);
        setTouchedCell(nullptr);
    }
    return touchResult;
}

void TableView::onTouchMoved(Touch* touch, Event* event)
{
    RefHold hold(this);
    ScrollView::onTouchMoved(touch, event);
    // Once the finger has moved, the gesture is a scroll, so the press is withdrawn and lifting
    // the finger no longer taps.
    if (_touchedCell && isTouchMoved()) {
        if (_tableViewDelegate)
            _tableViewDelegate->tableCellUnpressed(this, _touchedCell);
        setTouchedCell(nullptr);
    }
}

void TableView::onTouchEnded(Touch* touch, Event* event)
{
    RefHold hold(this);
    if (isVisible() && _touchedCell) {
        // The touched cell is held: the delegate may drop every other
        // reference to it.
        TableViewCell* cell = _touchedCell;
        cell->retain();
        setTouchedCell(nullptr);
        Rect bb = getBoundingBox();
        // The bounding box is in the parent's space, while the touch location is in world space.
        bb.origin = _parent ? _parent->convertToWorldSpace(bb.origin) : bb.origin;
        if (bb.containsPoint(touch->getLocation()) && _tableViewDelegate) {
            _tableViewDelegate->tableCellUnpressed(this, cell);
            // The delegate is tested again because it may have been cleared during the call just
            // made.
            if (_tableViewDelegate)
                _tableViewDelegate->tableCellTapped(this, cell);
        }
        cell->release();
    }
    ScrollView::onTouchEnded(touch, event);
}

void TableView::onTouchCancelled(Touch* touch, Event* event)
{
    RefHold hold(this);
    ScrollView::onTouchCancelled(touch, event);
    // A cancelled touch ends the press and never counts as a tap.
    if (_touchedCell) {
        TableViewCell* cell = _touchedCell;
        cell->retain();
        setTouchedCell(nullptr);
        if (_tableViewDelegate)
            _tableViewDelegate->tableCellUnpressed(this, cell);
        cell->release();
    }
}

void TableView::onExit()
{
    // The press is dropped without telling the delegate.
    setTouchedCell(nullptr);
    ScrollView::onExit();
}

void TableView::runDeferred()
{
    while (!_deferred.empty() && _updating == 0) {
        std::vector<std::function<void()>> changes;
        // Swapping the queue out lets a running change add new entries without disturbing the loop
        // over this batch. Each change opens its own scope, whose end calls runDeferred again, so
        // what it queued runs before the rest of the batch.
        changes.swap(_deferred);
        for (auto& change : changes)
            change();
    }
}

} // namespace cc::extension
