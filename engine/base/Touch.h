#pragma once
// One finger on the screen, from its touch-down to its lift or cancellation.

#include "base/Ref.h"
#include "math/Vec2.h"

namespace cc {

// The GL view keeps one Touch per active finger and updates it in place, so
// listeners see the same object for the whole gesture. Points are stored in
// design units with y growing downwards.
class Touch : public Ref {
public:
    Touch();

    // Sets the id, moves the current point into the previous one and stores
    // (x, y); the first call also fixes the start point.
    void setTouchInfo(int id, float x, float y);

    int getID() const { return _id; }

    // In GL coordinates (origin bottom-left).
    Vec2 getLocation() const;
    Vec2 getPreviousLocation() const;
    Vec2 getStartLocation() const;
    Vec2 getDelta() const;

    // As stored (y down).
    Vec2 getLocationInView() const { return _point; }
    Vec2 getPreviousLocationInView() const { return _prevPoint; }
    Vec2 getStartLocationInView() const { return _startPoint; }

private:
    int _id;
    bool _startPointCaptured;
    Vec2 _startPoint;
    Vec2 _point;
    Vec2 _prevPoint;
};

// Converts a point in view coordinates (design units, origin top-left, y
// down) into GL coordinates through the director's projection and model-view
// matrices and its design size. Without a size (no GL view yet) the point is
// returned unchanged.
Vec2 convertViewPointToGL(const Vec2& viewPoint);

} // namespace cc
