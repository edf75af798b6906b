/*
 * Computes the moving mesh of each effect. A create call runs the effect's init, which hands
 * duration and grid size to GridAction for checking and then stores the parameters. After
 * startWithTarget has put a Grid3D on the node, update reads undistorted points with
 * getOriginalVertex, displaces them and writes them with setVertex, so displacements do not add up
 * from frame to frame. Without a working grid, update returns at once. Parameters are read afresh
 * on each update, except in the lens, which recomputes only when its dirty flag is set. The
 * inherited reverse relies on clone, which builds a new action from the stored parameters.
 */
#include "2d/actions/ActionGrid3D.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>

namespace cc {

namespace {

constexpr float kPi = 3.1415927f;

// -range .. range-1 from the process-wide generator; 0 for no range.
float shakeOffset(int range)
{
    // Also keeps the modulo below from dividing by zero.
    if (range <= 0)
        return 0.0f;
    // Widened before doubling, because twice a large int range would overflow. For range 3 the
    // span is 6, the remainder 0 .. 5 and the result -3 .. 2.
    const long long span = 2LL * range;
    return float(static_cast<long long>(std::rand()) % span - range);
}

} // namespace

// Waves3D

Waves3D* Waves3D::create(float duration, const Size& gridSize, unsigned int waves, float amplitude)
{
    return createWith<Waves3D>([&](Waves3D* a) { return a->initWithDuration(duration, gridSize, waves, amplitude); });
}

bool Waves3D::initWithDuration(float duration, const Size& gridSize, unsigned int waves, float amplitude)
{
    // Qualified because this overload hides the base one. It runs first, so a refused grid size
    // leaves the wave parameters untouched.
    if (!GridAction::initWithDuration(duration, gridSize))
        return false;
    _waves = waves;
    _amplitude = amplitude;
    _amplitudeRate = 1.0f;
    return true;
}

Waves3D* Waves3D::clone() const
{
    // The current amplitude is passed on, while the rate starts again at 1 in the copy's init.
    return create(_duration, _gridSize, _waves, _amplitude);
}

// Adds a sine to each point's height. The phase grows with x + y, so crests lie along diagonals,
// about 628 units apart (2 pi / 0.01). Over time 0 .. 1 the phase advances by one full cycle per
// wave. The position term is present at time 0 too, so the mesh is already rippled at the start.
void Waves3D::update(float time)
{
    if (!grid3D())
        return;
    // There is one more point than cells along each axis: a 4 x 3 grid has 5 x 4 = 20 points.
    for (int i = 0; i < int(_gridSize.width) + 1; ++i) {
        for (int j = 0; j < int(_gridSize.height) + 1; ++j) {
            const Vec2 p{float(i), float(j)};
            Vec3 v = getOriginalVertex(p);
            v.z += std::sin(time * kPi * float(_waves) * 2 + (v.y + v.x) * 0.01f) * _amplitude * _amplitudeRate;
            setVertex(p, v);
        }
    }
}

// FlipX3D

FlipX3D* FlipX3D::create(float duration)
{
    return createWith<FlipX3D>([&](FlipX3D* a) { return a->initWithSize(duration, Size(1, 1)); });
}

bool FlipX3D::initWithSize(float duration, const Size& gridSize)
{
    // update moves just the four points with indices 0 and 1, so a finer grid would have points it
    // never touches.
    if (gridSize.width != 1.0f || gridSize.height != 1.0f)
        return false;
    return GridAction::initWithDuration(duration, gridSize);
}

FlipX3D* FlipX3D::clone() const
{
    return createWith<FlipX3D>([&](FlipX3D* a) { return a->initWithSize(_duration, _gridSize); });
}

// Swaps the left and right edges while pushing them apart in depth. With width 100 at time 0.5, mx
// is 0.707, so dx is 29.3 and dz is 25: the low edge stands at x 29.3, raised by 25, and the high
// edge at 70.7, lowered by 25. Towards time 1, dx approaches the full width and the edges have
// changed places.
void FlipX3D::update(float time)
{
    if (!grid3D())
        return;
    const float angle = time * kPi;
    const float mz = std::sin(angle);
    // Half the angle, so that this falls from 1 to 0 over the whole run, while mz peaks in the
    // middle.
    const float mx = std::cos(angle * 0.5f);

    const Vec3 far = getOriginalVertex(Vec2(1, 1));
    const Vec3 near = getOriginalVertex(Vec2(0, 0));
    Vec2 a, b, c, d;
    float x;
    // The original mesh may run either way in x. Both branches make a and b the edge with the
    // smaller x, c and d the other, and x the larger coordinate.
    if (far.x > near.x) {
        a = Vec2(0, 0), b = Vec2(0, 1), c = Vec2(1, 0), d = Vec2(1, 1);
        x = far.x;
    } else {
        a = Vec2(1, 0), b = Vec2(1, 1), c = Vec2(0, 0), d = Vec2(0, 1);
        x = near.x;
    }
    const float dx = x - mx * x;
    const float dz = std::fabs(std::floor(mz * x * 0.25f));

    for (const Vec2& p : {a, b}) {
        Vec3 v = getOriginalVertex(p);
        // Assigned, not added: the low edge is taken to start at x = 0. Its depth is still
        // relative to the original.
        v.x = dx;
        v.z += dz;
        setVertex(p, v);
    }
    for (const Vec2& p : {c, d}) {
        Vec3 v = getOriginalVertex(p);
        v.x -= dx;
        v.z -= dz;
        setVertex(p, v);
    }
}

// FlipY3D

FlipY3D* FlipY3D::create(float duration)
{
    return createWith<FlipY3D>([&](FlipY3D* a) { return a->initWithSize(duration, Size(1, 1)); });
}

FlipY3D* FlipY3D::clone() const
{
    // Needed although the base class has a clone: the inherited one would build a FlipX3D, and
    // reverse would then play the wrong flip.
    return createWith<FlipY3D>([&](FlipY3D* a) { return a->initWithSize(_duration, _gridSize); });
}

void FlipY3D::update(float time)
{
    if (!grid3D())
        return;
    const float angle = time * kPi;
    const float mz = std::sin(angle);
    const float my = std::cos(angle * 0.5f);

    const Vec3 far = getOriginalVertex(Vec2(1, 1));
    const Vec3 near = getOriginalVertex(Vec2(0, 0));
    Vec2 a, b, c, d;
    float y;
    // Here a and c are the edge with the smaller y, b and d the other, whichever way the original
    // mesh runs.
    if (far.y > near.y) {
        a = Vec2(0, 0), b = Vec2(0, 1), c = Vec2(1, 0), d = Vec2(1, 1);
        y = far.y;
    } else {
        a = Vec2(0, 1), b = Vec2(0, 0), c = Vec2(1, 1), d = Vec2(1, 0);
        y = near.y;
    }
    const float dy = y - my * y;
    const float dz = std::fabs(std::floor(mz * y * 0.25f));

    for (const Vec2& p : {a, c}) {
        Vec3 v = getOriginalVertex(p);
        v.y = dy;
        v.z += dz;
        setVertex(p, v);
    }
    for (const Vec2& p : {b, d}) {
        Vec3 v = getOriginalVertex(p);
        v.y -= dy;
        v.z -= dz;
        setVertex(p, v);
    }
}

// Lens3D

Lens3D* Lens3D::create(float duration, const Size& gridSize, const Vec2& position, float radius)
{
    return createWith<Lens3D>([&](Lens3D* a) { return a->initWithDuration(duration, gridSize, position, radius); });
}

bool Lens3D::initWithDuration(float duration, const Size& gridSize, const Vec2& position, float radius)
{
    if (!GridAction::initWithDuration(duration, gridSize))
        return false;
    _position = Vec2(-1, -1);
    setPosition(position);
    _radius = radius;
    _lensEffect = 0.7f;
    _concave = false;
    // Set explicitly, since setPosition leaves the flag alone when the position given equals the
    // (-1, -1) just stored.
    _dirty = true;
    return true;
}

void Lens3D::setPosition(const Vec2& position)
{
    if (!position.equals(_position)) {
        _position = position;
        _dirty = true;
    }
}

Lens3D* Lens3D::clone() const
{
    return create(_duration, _gridSize, _position, _radius);
}

void Lens3D::update(float)
{
    // The result does not depend on the time, so the pass runs once per raised flag. Without a
    // grid the flag stays set and the work remains pending.
    if (!_dirty || !grid3D())
        return;
    for (int i = 0; i < int(_gridSize.width) + 1; ++i) {
        for (int j = 0; j < int(_gridSize.height) + 1; ++j) {
            const Vec2 p{float(i), float(j)};
            Vec3 v = getOriginalVertex(p);
            Vec2 vect = _position - Vec2(v.x, v.y);
            const float r = vect.length();
            // A distance is never negative, so inside this branch the radius is above 0 and can be
            // divided by.
            if (r < _radius) {
                float pre = (_radius - r) / _radius;
                // Keeps the logarithm below finite.
                if (pre == 0.0f)
                    pre = 0.001f;
                // This is pre raised to the power _lensEffect, times the radius. With radius 100,
                // distance 50 and effect 0.7, pre is 0.5 and newRadius about 61.6, so the point's
                // z changes by about 43.
                const float newRadius = std::exp(std::log(pre) * _lensEffect) * _radius;
                // A point exactly at the centre has no direction to normalize and keeps its
                // original height.
                if (r > 0.0f) {
                    vect.normalize();
                    const Vec2 scaled = vect * newRadius;
                    v.z += (_concave ? -1.0f : 1.0f) * scaled.length() * _lensEffect;
                }
            }
            // Points outside the radius are written too, which flattens those that an earlier
            // position had displaced.
            setVertex(p, v);
        }
    }
    _dirty = false;
}

// Ripple3D

Ripple3D* Ripple3D::create(float duration, const Size& gridSize, const Vec2& position, float radius,
                           unsigned int waves, float amplitude)
{
    return createWith<Ripple3D>(
        [&](Ripple3D* a) { return a->initWithDuration(duration, gridSize, position, radius, waves, amplitude); });
}

bool Ripple3D::initWithDuration(float duration, const Size& gridSize, const Vec2& position, float radius,
                                unsigned int waves, float amplitude)
{
    if (!GridAction::initWithDuration(duration, gridSize))
        return false;
    _position = position;
    _radius = radius;
    _waves = waves;
    _amplitude = amplitude;
    _amplitudeRate = 1.0f;
    return true;
}

Ripple3D* Ripple3D::clone() const
{
    return create(_duration, _gridSize, _position, _radius, _waves, _amplitude);
}

// Raises and lowers points within the radius. The phase combines the distance from the rim with
// the time, so crests travel outwards from the centre.
void Ripple3D::update(float time)
{
    if (!grid3D())
        return;
    for (int i = 0; i < int(_gridSize.width) + 1; ++i) {
        for (int j = 0; j < int(_gridSize.height) + 1; ++j) {
            const Vec2 p{float(i), float(j)};
            Vec3 v = getOriginalVertex(p);
            const float r = (_position - Vec2(v.x, v.y)).length();
            if (r < _radius) {
                const float d = _radius - r;
                const float k = d / _radius;
                // The squared factor fades the wave to nothing at the rim, leaving no step there.
                // Halfway out k is 0.5, so an amplitude of 20 moves the point by at most 5.
                v.z += k * k * (std::sin(d * 0.1f + time * kPi * float(_waves) * 2) * _amplitude * _amplitudeRate);
            }
            // Written for outside points as well, so that moving the centre leaves no old ripple
            // behind.
            setVertex(p, v);
        }
    }
}

// Shaky3D

Shaky3D* Shaky3D::create(float duration, const Size& gridSize, int range, bool shakeZ)
{
    return createWith<Shaky3D>([&](Shaky3D* a) { return a->initWithDuration(duration, gridSize, range, shakeZ); });
}

bool Shaky3D::initWithDuration(float duration, const Size& gridSize, int range, bool shakeZ)
{
    if (!GridAction::initWithDuration(duration, gridSize))
        return false;
    _randrange = range;
    _shakeZ = shakeZ;
    return true;
}

Shaky3D* Shaky3D::clone() const
{
    return create(_duration, _gridSize, _randrange, _shakeZ);
}

// Ignores the time: each call draws new offsets, separately for each axis, around the undistorted
// point, so the mesh jitters without drifting away.
void Shaky3D::update(float)
{
    if (!grid3D())
        return;
    for (int i = 0; i < int(_gridSize.width) + 1; ++i) {
        for (int j = 0; j < int(_gridSize.height) + 1; ++j) {
            const Vec2 p{float(i), float(j)};
            Vec3 v = getOriginalVertex(p);
            v.x += shakeOffset(_randrange);
            v.y += shakeOffset(_randrange);
            if (_shakeZ)
                v.z += shakeOffset(_randrange);
            setVertex(p, v);
        }
    }
}

// Liquid

Liquid* Liquid::create(float duration, const Size& gridSize, unsigned int waves, float amplitude)
{
    return createWith<Liquid>([&](Liquid* a) { return a->initWithDuration(duration, gridSize, waves, amplitude); });
}

bool Liquid::initWithDuration(float duration, const Size& gridSize, unsigned int waves, float amplitude)
{
    if (!GridAction::initWithDuration(duration, gridSize))
        return false;
    _waves = waves;
    _amplitude = amplitude;
    _amplitudeRate = 1.0f;
    return true;
}

Liquid* Liquid::clone() const
{
    return create(_duration, _gridSize, _waves, _amplitude);
}

void Liquid::update(float time)
{
    if (!grid3D())
        return;
    const float w = time * kPi * float(_waves);
    // Starting at 1 and stopping before the last index leaves out the border. A 4 x 3 grid moves 3
    // x 2 = 6 of its 20 points; a grid one cell wide or high moves none.
    for (int i = 1; i < int(_gridSize.width); ++i) {
        for (int j = 1; j < int(_gridSize.height); ++j) {
            const Vec2 p{float(i), float(j)};
            Vec3 v = getOriginalVertex(p);
            // Each axis is shifted by a sine of its own coordinate, so the inner picture is
            // stretched and squeezed along x and y independently.
            v.x = v.x + std::sin(v.x * 0.01f + w * 2) * _amplitude * _amplitudeRate;
            v.y = v.y + std::sin(v.y * 0.01f + w * 2) * _amplitude * _amplitudeRate;
            setVertex(p, v);
        }
    }
}

// Waves

Waves* Waves::create(float duration, const Size& gridSize, unsigned int waves, float amplitude, bool horizontal,
                     bool vertical)
{
    return createWith<Waves>([&](Waves* a) {
        return a->initWithDuration(duration, gridSize, waves, amplitude, horizontal, vertical);
    });
}

bool Waves::initWithDuration(float duration, const Size& gridSize, unsigned int waves, float amplitude,
                             bool horizontal, bool vertical)
{
    if (!GridAction::initWithDuration(duration, gridSize))
        return false;
    _waves = waves;
    _amplitude = amplitude;
    _amplitudeRate = 1.0f;
    _horizontal = horizontal;
    _vertical = vertical;
    return true;
}

Waves* Waves::clone() const
{
    return create(_duration, _gridSize, _waves, _amplitude, _horizontal, _vertical);
}

// Shifts points within the picture plane and leaves z alone. With both flags off the original
// points are written back and the picture is flat.
void Waves::update(float time)
{
    if (!grid3D())
        return;
    const float w = time * kPi;
    for (int i = 0; i < int(_gridSize.width) + 1; ++i) {
        for (int j = 0; j < int(_gridSize.height) + 1; ++j) {
            const Vec2 p{float(i), float(j)};
            Vec3 v = getOriginalVertex(p);
            if (_vertical)
                v.x = v.x + std::sin(v.y * 0.01f + w * float(_waves) * 2) * _amplitude * _amplitudeRate;
            // Uses the x already shifted above when both flags are on, so the order of the two
            // steps matters. At time 0 with amplitude 10, the point (100, 157) first moves to x
            // 110, and y then gains sin(1.10) * 10 = 8.9, not sin(1.00) * 10 = 8.4.
            if (_horizontal)
                v.y = v.y + std::sin(v.x * 0.01f + w * float(_waves) * 2) * _amplitude * _amplitudeRate;
            setVertex(p, v);
        }
    }
}

// Twirl

Twirl* Twirl::create(float duration, const Size& gridSize, const Vec2& position, unsigned int twirls,
                     float amplitude)
{
    return createWith<Twirl>(
        [&](Twirl* a) { return a->initWithDuration(duration, gridSize, position, twirls, amplitude); });
}

bool Twirl::initWithDuration(float duration, const Size& gridSize, const Vec2& position, unsigned int twirls,
                             float amplitude)
{
    if (!GridAction::initWithDuration(duration, gridSize))
        return false;
    _position = position;
    _twirls = twirls;
    _amplitude = amplitude;
    _amplitudeRate = 1.0f;
    return true;
}

Twirl* Twirl::clone() const
{
    return create(_duration, _gridSize, _position, _twirls, _amplitude);
}

// Rotates each point about _position by an angle that swings back and forth and grows with the
// point's distance from the middle of the grid.
void Twirl::update(float time)
{
    if (!grid3D())
        return;
    const Vec2 c = _position;
    for (int i = 0; i < int(_gridSize.width) + 1; ++i) {
        for (int j = 0; j < int(_gridSize.height) + 1; ++j) {
            const Vec2 p{float(i), float(j)};
            Vec3 v = getOriginalVertex(p);
            // Measured in cells from the grid's middle, not from _position, which serves only as
            // the centre of rotation.
            const Vec2 avg(float(i) - _gridSize.width * 0.5f, float(j) - _gridSize.height * 0.5f);
            const float r = avg.length();
            const float amp = 0.1f * _amplitude * _amplitudeRate;
            // The quarter-turn offset makes the angle start at about 0, so the picture begins
            // undistorted. On a 10 x 10 grid with amplitude 1, a corner has r 7.07 and swings up
            // to 0.707 radians either way; with one twirl it reaches -0.707 at time 0.25.
            const float a = r * std::cos(time * kPi * float(_twirls) * 2 + 1.5707964f) * amp;
            // A plain rotation by a, clockwise for positive a when y points up, so the distance
            // from the centre is kept.
            const float dx = std::sin(a) * (v.y - c.y) + std::cos(a) * (v.x - c.x);
            const float dy = std::cos(a) * (v.y - c.y) - std::sin(a) * (v.x - c.x);
            v.x = c.x + dx;
            v.y = c.y + dy;
            setVertex(p, v);
        }
    }
}

// PageTurn3D

PageTurn3D* PageTurn3D::create(float duration, const Size& gridSize)
{
    return createWith<PageTurn3D>([&](PageTurn3D* a) { return a->initWithDuration(duration, gridSize); });
}

GridBase* PageTurn3D::getGrid()
{
    // A curled page overlaps itself, and the depth test decides which part is seen. A failed
    // creation is passed on as null, and the base then installs nothing.
    Grid3D* grid = Grid3D::create(_gridSize);
    if (grid)
        grid->setNeedDepthTestForBlit(true);
    return grid;
}

PageTurn3D* PageTurn3D::clone() const
{
    return create(_duration, _gridSize);
}

// Wraps the page round a cone with its tip at (0, ay), below the picture on the line of its left
// edge. Theta is the cone's half angle: at pi / 2 the cone is a flat plane and the formulas give
// back the original x and y; as it shrinks, the page curls tighter. Points with x 0 get alpha and
// beta 0 and so keep their place in the plane until the end.
void PageTurn3D::update(float time)
{
    if (!grid3D())
        return;
    // The tip stays at y -100 for the first quarter of the turn, then sinks ever faster, to
    // -381.25 at time 1.
    const float tt = std::max(time - 0.25f, 0.0f);
    const float deltaAy = tt * tt * 500;
    const float ay = -100 - deltaAy;
    const float halfPi = kPi / 2.0f;
    // The root of the time itself would be taken; a time below 0 (from an
    // overshooting ease) counts as 0, so the page stays flat, not unset.
    const float theta = halfPi - std::sqrt(std::max(time, 0.0f)) * halfPi;
    const float sinTheta = std::sin(theta);
    const float cosTheta = std::cos(theta);
    // At the end of the turn (theta 0) the cone's formulas divide by zero:
    // the page is gone, so every point collapses into one.
    const bool gone = sinTheta == 0.0f;

    for (int i = 0; i < int(_gridSize.width) + 1; ++i) {
        for (int j = 0; j < int(_gridSize.height) + 1; ++j) {
            const Vec2 p{float(i), float(j)};
            // At time 1 theta is halfPi minus itself, exactly 0, so the comparison with 0 holds.
            if (gone) {
                setVertex(p, Vec3(0, 0, 0));
                continue;
            }
            Vec3 v = getOriginalVertex(p);
            // Distance from the tip. With ay at -100 or lower it is at least 100 for points with y
            // of 0 or more, so the division by R below is well defined.
            const float R = std::sqrt(v.x * v.x + (v.y - ay) * (v.y - ay));
            const float r = R * sinTheta;
            const float alpha = std::asin(v.x / R);
            // Dividing by sinTheta keeps lengths along the page: R * alpha equals r * beta. At
            // time 0.25 theta is 45 degrees; the point (100, 0) has R 141.4, r 100, alpha 45 and
            // beta 63.6 degrees, and lands near x 89.6, y 2.1, z 5.6.
            const float beta = alpha / sinTheta;
            const float cosBeta = std::cos(beta);
            // Past half a turn round the cone the sine is negative and would put the point left of
            // the hinge, so x is held at 0. The comparison is made in double because the float
            // nearest to pi is slightly above it and already counts as past.
            v.x = double(beta) <= 3.141592653589793 ? r * std::sin(beta) : 0.0f;
            v.y = R + ay - (r * (1 - cosBeta) * sinTheta);
            v.z = (r * (1 - cosBeta) * cosTheta) / 7;
            // Keeps the whole page above the plane z = 0; flat parts, whose computed height is
            // about 0, lie at 0.5.
            if (v.z < 0.5f)
                v.z = 0.5f;
            setVertex(p, v);
        }
    }
}

} // namespace cc
