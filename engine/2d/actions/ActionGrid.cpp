#include "2d/actions/ActionGrid.h"

#include "2d/drawnodes/NodeGrid.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace cc {

namespace {

// Whether pos names a point (0 .. columns, 0 .. rows) or a tile (0 ..
// columns - 1, 0 .. rows - 1) of a grid of this size. Compared as floats,
// so that NaN and huge positions are refused before any conversion.
bool isGridPosition(const Vec2& pos, const Size& gridSize, bool points)
{
    const float extra = points ? 1.0f : 0.0f;
    return pos.x >= 0.0f && pos.y >= 0.0f && pos.x < gridSize.width + extra && pos.y < gridSize.height + extra &&
           std::floor(pos.x) == pos.x && std::floor(pos.y) == pos.y;
}

} // namespace

GridAction::~GridAction()
{
    if (_workingGrid)
        _workingGrid->release();
}

bool GridAction::initWithDuration(float duration, const Size& gridSize)
{
    // The size would usually be stored as given; one no grid can take (the
    // loosest of the grids' own checks: whole, positive cell counts) fails
    // here instead of at every start.
    if (!GridBase::isValidGridSize(gridSize, 0))
        return false;
    if (!ActionInterval::initWithDuration(duration))
        return false;
    _gridSize = gridSize;
    return true;
}

void GridAction::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    _gridNodeTarget = dynamic_cast<NodeGrid*>(target);
    if (_workingGrid) {
        _workingGrid->release();
        _workingGrid = nullptr;
    }
    if (!_gridNodeTarget)
        return;

    GridBase* newGrid = getGrid();
    GridBase* current = _gridNodeTarget->getGrid();
    if (current && current->getReuseGrid() > 0) {
        // Continue on the grid present, but only on one this action can
        // address (of its kind as well as its size, which alone is the usual
        // test); otherwise leave it as it is.
        if (current->isActive() && isGridOfKind(current) && current->getGridSize().width == _gridSize.width &&
            current->getGridSize().height == _gridSize.height) {
            current->reuse();
            _workingGrid = current;
            _workingGrid->retain();
        }
        return;
    }
    if (!newGrid)
        return;
    if (current && current->isActive())
        current->setActive(false);
    _gridNodeTarget->setGrid(newGrid);
    newGrid->setActive(true);
    _workingGrid = newGrid;
    _workingGrid->retain();
}

ActionInterval* GridAction::reverse() const
{
    GridAction* copy = clone();
    return copy ? ReverseTime::create(copy) : nullptr;
}

GridBase* GridAction::workingGrid() const
{
    // The grid node is not retained: it is asked for its grid only while it
    // is still the action's target (not after a stop or a change of target).
    if (_workingGrid && _gridNodeTarget && static_cast<Node*>(_gridNodeTarget) == _target &&
        _gridNodeTarget->getGrid() == _workingGrid)
        return _workingGrid;
    return nullptr;
}

GridBase* Grid3DAction::getGrid()
{
    return Grid3D::create(_gridSize);
}

bool Grid3DAction::isGridOfKind(const GridBase* grid) const
{
    return dynamic_cast<const Grid3D*>(grid) != nullptr;
}

Vec3 Grid3DAction::getOriginalVertex(const Vec2& pos) const
{
    Grid3D* grid = grid3D();
    return grid && isGridPosition(pos, grid->getGridSize(), true) ? grid->getOriginalVertex(pos) : Vec3(0, 0, 0);
}

void Grid3DAction::setVertex(const Vec2& pos, const Vec3& vertex)
{
    Grid3D* grid = grid3D();
    if (grid && isGridPosition(pos, grid->getGridSize(), true))
        grid->setVertex(pos, vertex);
}

GridBase* TiledGrid3DAction::getGrid()
{
    return TiledGrid3D::create(_gridSize);
}

bool TiledGrid3DAction::isGridOfKind(const GridBase* grid) const
{
    return dynamic_cast<const TiledGrid3D*>(grid) != nullptr;
}

TileCorners TiledGrid3DAction::getOriginalTile(const Vec2& pos) const
{
    TiledGrid3D* grid = tiledGrid();
    return grid && isGridPosition(pos, grid->getGridSize(), false) ? grid->getOriginalTile(pos) : TileCorners{};
}

void TiledGrid3DAction::setTile(const Vec2& pos, const TileCorners& corners)
{
    TiledGrid3D* grid = tiledGrid();
    if (grid && isGridPosition(pos, grid->getGridSize(), false))
        grid->setTile(pos, corners);
}

StopGrid* StopGrid::create()
{
    return createWith<StopGrid>([](StopGrid*) { return true; });
}

void StopGrid::startWithTarget(Node* target)
{
    ActionInstant::startWithTarget(target);
    _gridNodeTarget = dynamic_cast<NodeGrid*>(target);
    if (_gridNodeTarget && _gridNodeTarget->getGrid() && _gridNodeTarget->getGrid()->isActive())
        _gridNodeTarget->getGrid()->setActive(false);
}

StopGrid* StopGrid::clone() const
{
    return create();
}

StopGrid* StopGrid::reverse() const
{
    return clone();
}

ReuseGrid* ReuseGrid::create(int times)
{
    return createWith<ReuseGrid>([&](ReuseGrid* a) { return a->initWithTimes(times); });
}

bool ReuseGrid::initWithTimes(int times)
{
    _times = times;
    return true;
}

void ReuseGrid::startWithTarget(Node* target)
{
    ActionInstant::startWithTarget(target);
    _gridNodeTarget = dynamic_cast<NodeGrid*>(target);
    GridBase* grid = _gridNodeTarget ? _gridNodeTarget->getGrid() : nullptr;
    if (grid && grid->isActive())
    {
        // Saturate instead of overflowing on absurd counts.
        const long long sum = (long long)grid->getReuseGrid() + _times;
        grid->setReuseGrid(int(std::max<long long>(INT_MIN, std::min<long long>(INT_MAX, sum))));
    }
}

ReuseGrid* ReuseGrid::clone() const
{
    return create(_times);
}

ReuseGrid* ReuseGrid::reverse() const
{
    return clone();
}

} // namespace cc
