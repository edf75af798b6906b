#pragma once
// The base of the grid effects. A grid action distorts the picture of a
// NodeGrid: at its start it installs a fresh grid of its own kind and size
// on the node, or continues on the grid already there while that grid's
// reuse count is positive; its update then moves the grid's vertices.
// When the action ends the grid stays installed and distorted.
//
// Sound behaviour on misuse: on a node that is not a NodeGrid, or when the
// grid present is of another kind or size than the action's, the action
// changes nothing (its accessors read zeros and write nothing); a grid
// that cannot be created is never installed.

#include "2d/actions/ActionInstant.h"
#include "2d/actions/ActionInterval.h"
#include "2d/drawnodes/Grid.h"

namespace cc {

class NodeGrid;

// The four corners of a tile: bottom-left, bottom-right, top-left, top-right.
using TileCorners = Quad3;

class GridAction : public ActionInterval {
public:
    ~GridAction() override;

    // Refuses grid sizes that are not whole numbers of at least one cell.
    bool initWithDuration(float duration, const Size& gridSize);

    void startWithTarget(Node* target) override;
    // The base has no effect to copy: null.
    GridAction* clone() const override { return nullptr; }
    // The effect played backwards on a fresh copy (a ReverseTime), or null
    // without a copy.
    ActionInterval* reverse() const override;

    // A new, autoreleased grid for this action, or null.
    virtual GridBase* getGrid() { return nullptr; }

    const Size& getGridSize() const { return _gridSize; }
    NodeGrid* getGridNodeTarget() const { return _gridNodeTarget; }

protected:
    // Whether the grid is of the kind this action's accessors address.
    virtual bool isGridOfKind(const GridBase*) const { return false; }
    // The grid this run works on: installed or reused by the last start and
    // still the node's grid; null otherwise.
    GridBase* workingGrid() const;

    Size _gridSize;
    NodeGrid* _gridNodeTarget = nullptr; // not retained
    GridBase* _workingGrid = nullptr;    // retained, so a replaced grid is never mistaken for it
};

// Effects on one continuous mesh (Grid3D).
class Grid3DAction : public GridAction {
public:
    GridBase* getGrid() override;

    // The undistorted and the current position of grid point pos.
    Vec3 getOriginalVertex(const Vec2& pos) const;
    void setVertex(const Vec2& pos, const Vec3& vertex);

protected:
    bool isGridOfKind(const GridBase* grid) const override;
    Grid3D* grid3D() const { return static_cast<Grid3D*>(workingGrid()); }
};

// Effects on independent tiles (TiledGrid3D).
class TiledGrid3DAction : public GridAction {
public:
    GridBase* getGrid() override;

    TileCorners getOriginalTile(const Vec2& pos) const;
    void setTile(const Vec2& pos, const TileCorners& corners);

protected:
    bool isGridOfKind(const GridBase* grid) const override;
    TiledGrid3D* tiledGrid() const { return static_cast<TiledGrid3D*>(workingGrid()); }
};

// Switches the node's grid off; the node draws normally again.
class StopGrid : public ActionInstant {
public:
    static StopGrid* create();

    void startWithTarget(Node* target) override;
    StopGrid* clone() const override;
    StopGrid* reverse() const override;

protected:
    NodeGrid* _gridNodeTarget = nullptr; // not retained
};

// Lets the next `times` grid actions continue from the distortion reached.
class ReuseGrid : public ActionInstant {
public:
    static ReuseGrid* create(int times);
    bool initWithTimes(int times);

    void startWithTarget(Node* target) override;
    ReuseGrid* clone() const override;
    ReuseGrid* reverse() const override;

protected:
    int _times = 0;
    NodeGrid* _gridNodeTarget = nullptr; // not retained
};

} // namespace cc
