/*
 * Grid effects that shake, shuffle, shrink, hide, wave or split the tiles of a tiled grid. An
 * update starts from the corners getOriginalTile returns, changes that copy and stores it with
 * setTile, so offsets do not pile up from one frame to the next; without a tiled grid it returns
 * at once. The shuffling and switching-off effects draw their tile order in startWithTarget, and
 * the splitting ones read the window size there, so that call has to come before update. Where a
 * tile has a single number, it counts column by column: column * rows + row.
 */
#include "2d/actions/ActionTiledGrid.h"

#include "2d/SceneContext.h"

#include <cmath>
#include <cstdlib>
#include <random>
#include <utility>

namespace cc {

namespace {

constexpr float kPi = 3.1415927f;

// -range .. range-1 from the process-wide generator; 0 for no range.
float tileShakeOffset(int range)
{
    if (range <= 0)
        return 0.0f;
    // Widened to 64 bits because doubling a large range would overflow an int. A range of 3 gives
    // a span of 6, and the remainders 0 to 5 become -3 to 2.
    const long long span = 2LL * range;
    return float(static_cast<long long>(std::rand()) % span - range);
}

// Moves each corner separately, so the tile is distorted and not merely shifted. All x offsets are
// drawn before the y offsets, and those before z: this order decides which random number reaches
// which corner, so changing it changes the picture a given std::srand seed produces. Without z,
// eight numbers are drawn per tile instead of twelve.
void shakeTile(TileCorners& q, int range, bool z)
{
    Vec3* corners[4] = {&q.bl, &q.br, &q.tl, &q.tr};
    for (Vec3* c : corners)
        c->x += tileShakeOffset(range);
    for (Vec3* c : corners)
        c->y += tileShakeOffset(range);
    if (z)
        for (Vec3* c : corners)
            c->z += tileShakeOffset(range);
}

// The generator of unseeded shuffles: private to these effects, so that
// shuffling never disturbs (or is disturbed by) anybody else's sequence.
std::mt19937& unseededGenerator()
{
    // Seeded once, on the first call; later shuffles continue the same sequence and so differ from
    // one another.
    static std::mt19937 generator{std::random_device{}()};
    return generator;
}

// 0 .. n-1 in an order shuffled from the seed (or the running private
// sequence for the no-seed value). A generator of its own, seeded here, takes
// the place of seeding the process-wide one, which would reset every other
// user's random sequence at each start.
std::vector<unsigned int> shuffledOrder(unsigned int n, unsigned int seed)
{
    std::vector<unsigned int> order(n);
    for (unsigned int k = 0; k < n; ++k)
        order[k] = k;
    std::mt19937 seeded(seed);
    // Bound by reference: a copy of the private generator would leave the original where it was,
    // and the next unseeded shuffle would repeat this one.
    std::mt19937& g = seed == ShuffleTiles::kNoSeed ? unseededGenerator() : seeded;
    // A Fisher-Yates shuffle from the last place down: place k swaps with a random place from 0 to
    // k, itself included, so the result stays a permutation and no tile number is lost or doubled.
    // Testing k before decrementing it lets the unsigned counter reach 0 without wrapping, and
    // skips the loop for n = 0.
    for (unsigned int k = n; k-- > 0;) {
        const unsigned int m = static_cast<unsigned int>(g() % (k + 1u));
        std::swap(order[k], order[m]);
    }
    return order;
}

// Truncated towards zero (NaN: 0), without converting to an integer type
// that a huge value would overflow.
float wholePixels(float v)
{
    // 9.6 becomes 9 and -9.6 becomes -9, so movement in both directions rounds alike.
    return std::isnan(v) ? 0.0f : std::trunc(v);
}

TileCorners offTile()
{
    // Four corners in one point enclose no area, so nothing of the tile is visible.
    return TileCorners{Vec3(0, 0, 0), Vec3(0, 0, 0), Vec3(0, 0, 0), Vec3(0, 0, 0)};
}

} // namespace

// ShakyTiles3D

ShakyTiles3D* ShakyTiles3D::create(float duration, const Size& gridSize, int range, bool shakeZ)
{
    return createWith<ShakyTiles3D>(
        [&](ShakyTiles3D* a) { return a->initWithDuration(duration, gridSize, range, shakeZ); });
}

bool ShakyTiles3D::initWithDuration(float duration, const Size& gridSize, int range, bool shakeZ)
{
    if (!GridAction::initWithDuration(duration, gridSize))
        return false;
    _randrange = range;
    _shakeZ = shakeZ;
    return true;
}

ShakyTiles3D* ShakyTiles3D::clone() const
{
    return create(_duration, _gridSize, _randrange, _shakeZ);
}

// The time is ignored: each update draws new offsets from the original corners, which keeps a
// corner within the range of its place however long the effect runs.
void ShakyTiles3D::update(float)
{
    if (!tiledGrid())
        return;
    for (int i = 0; i < int(_gridSize.width); ++i) {
        for (int j = 0; j < int(_gridSize.height); ++j) {
            const Vec2 p{float(i), float(j)};
            TileCorners q = getOriginalTile(p);
            shakeTile(q, _randrange, _shakeZ);
            setTile(p, q);
        }
    }
}

// ShatteredTiles3D

ShatteredTiles3D* ShatteredTiles3D::create(float duration, const Size& gridSize, int range, bool shatterZ)
{
    return createWith<ShatteredTiles3D>(
        [&](ShatteredTiles3D* a) { return a->initWithDuration(duration, gridSize, range, shatterZ); });
}

bool ShatteredTiles3D::initWithDuration(float duration, const Size& gridSize, int range, bool shatterZ)
{
    if (!GridAction::initWithDuration(duration, gridSize))
        return false;
    _once = false;
    _randrange = range;
    _shatterZ = shatterZ;
    return true;
}

ShatteredTiles3D* ShatteredTiles3D::clone() const
{
    return create(_duration, _gridSize, _randrange, _shatterZ);
}

// Distorts the tiles on the first update that finds a grid and leaves them so afterwards. A call
// without a grid returns before the flag is set, so it does not use up the one distortion.
void ShatteredTiles3D::update(float)
{
    if (_once || !tiledGrid())
        return;
    for (int i = 0; i < int(_gridSize.width); ++i) {
        for (int j = 0; j < int(_gridSize.height); ++j) {
            const Vec2 p{float(i), float(j)};
            TileCorners q = getOriginalTile(p);
            shakeTile(q, _randrange, _shatterZ);
            setTile(p, q);
        }
    }
    _once = true;
}

// ShuffleTiles

ShuffleTiles* ShuffleTiles::create(float duration, const Size& gridSize, unsigned int seed)
{
    return createWith<ShuffleTiles>([&](ShuffleTiles* a) { return a->initWithDuration(duration, gridSize, seed); });
}

bool ShuffleTiles::initWithDuration(float duration, const Size& gridSize, unsigned int seed)
{
    if (!GridAction::initWithDuration(duration, gridSize))
        return false;
    _seed = seed;
    return true;
}

ShuffleTiles* ShuffleTiles::clone() const
{
    // The seed is copied, not the order: with a fixed seed the clone shuffles exactly as this
    // action does, while with kNoSeed it gets an order of its own when started.
    return create(_duration, _gridSize, _seed);
}

// Returns how many columns and rows the tile at pos has to travel, negative towards column or row
// 0. Before startWithTarget has filled the order, the result is zero.
Size ShuffleTiles::getDelta(const Size& pos) const
{
    // Only whole tile positions inside the grid have a destination; the
    // comparisons also refuse NaN and huge values before any conversion.
    if (!(pos.width >= 0.0f && pos.width < _gridSize.width && pos.height >= 0.0f && pos.height < _gridSize.height) ||
        std::floor(pos.width) != pos.width || std::floor(pos.height) != pos.height)
        return Size(0, 0);
    const unsigned int rows = unsigned(_gridSize.height);
    const unsigned int index = unsigned(pos.width * _gridSize.height + pos.height);
    // A grid height below 1 lets position 0 through the test above yet truncates to zero rows,
    // which the divisions below could not take.
    if (index >= _tilesOrder.size() || rows == 0)
        return Size(0, 0);
    // With 4 columns and 3 rows, tile (1, 2) has index 1 * 3 + 2 = 5. If the order holds 10 there,
    // the destination is column 10 / 3 = 3 and row 10 % 3 = 1, a delta of (2, -1).
    const unsigned int v = _tilesOrder[index];
    const float col = float(int(float(v / rows) - pos.width));
    const float row = float(int(float(v % rows) - pos.height));
    return Size(col, row);
}

void ShuffleTiles::startWithTarget(Node* target)
{
    TiledGrid3DAction::startWithTarget(target);
    _tilesCount = unsigned(_gridSize.width * _gridSize.height);
    // Has to precede the loop below, whose getDelta calls read this order.
    _tilesOrder = shuffledOrder(_tilesCount, _seed);
    _tiles.clear();
    _tiles.reserve(_tilesCount);
    for (int i = 0; i < int(_gridSize.width); ++i) {
        for (int j = 0; j < int(_gridSize.height); ++j) {
            ShuffledTile tile;
            tile.position = Vec2(float(i), float(j));
            tile.startPosition = tile.position;
            tile.delta = getDelta(Size(float(i), float(j)));
            _tiles.push_back(tile);
        }
    }
}

void ShuffleTiles::update(float time)
{
    TiledGrid3D* grid = tiledGrid();
    if (!grid)
        return;
    const Vec2 step = grid->getStep();
    for (ShuffledTile& tile : _tiles) {
        // From here on position holds the distance covered so far, in tiles; startPosition still
        // says which tile to read and write.
        tile.position = Vec2(tile.delta.width, tile.delta.height) * time;
        TileCorners q = getOriginalTile(tile.startPosition);
        // Whole pixels; times far outside 0 .. 1 stay finite floats.
        const float ox = wholePixels(tile.position.x * step.x);
        // The step turns tiles into grid units: a delta of -1 at time 0.3 with a step of 32 gives
        // -9.6, cut to -9.
        const float oy = wholePixels(tile.position.y * step.y);
        for (Vec3* c : {&q.bl, &q.br, &q.tl, &q.tr}) {
            c->x += ox;
            c->y += oy;
        }
        setTile(tile.startPosition, q);
    }
}

// FadeOutTRTiles family

FadeOutTRTiles* FadeOutTRTiles::create(float duration, const Size& gridSize)
{
    return createWith<FadeOutTRTiles>([&](FadeOutTRTiles* a) { return a->initWithDuration(duration, gridSize); });
}

FadeOutTRTiles* FadeOutTRTiles::clone() const
{
    return create(_duration, _gridSize);
}

// Compares the tile's diagonal, column + row, with a front that moves from tile (0, 0) towards the
// top right. On a 10 by 10 grid at time 0.5 the front is at 10: tile (2, 3) yields (5 / 10)^6,
// about 0.016, and is nearly gone, while tiles on diagonal 10 or beyond yield 1 or more and stay
// whole. The sixth power keeps the shrinking band near the front narrow.
float FadeOutTRTiles::testFunc(const Size& pos, float time)
{
    const Vec2 n = Vec2(_gridSize.width, _gridSize.height) * time;
    // At time 0 there is no front to divide by; 1 shows each tile whole.
    if (n.x + n.y == 0.0f)
        return 1.0f;
    return std::pow((pos.width + pos.height) / (n.x + n.y), 6.0f);
}

void FadeOutTRTiles::turnOnTile(const Vec2& pos)
{
    setTile(pos, getOriginalTile(pos));
}

void FadeOutTRTiles::turnOffTile(const Vec2& pos)
{
    setTile(pos, offTile());
}

void FadeOutTRTiles::transformTile(const Vec2& pos, float distance)
{
    TileCorners q = getOriginalTile(pos);
    TiledGrid3D* grid = tiledGrid();
    const Vec2 step = grid ? grid->getStep() : Vec2(0, 0);
    // Each side moves inwards by the lost share of half a step. With a step of 40 and a distance
    // of 0.25 that is 0.75 * 20 = 15 per side, leaving 10 of 40, the same quarter.
    const float s = (1.0f - distance) * (step.x * 0.5f);
    const float u = (1.0f - distance) * (step.y * 0.5f);
    q.bl.x += s, q.bl.y += u;
    q.br.x -= s, q.br.y += u;
    q.tl.x += s, q.tl.y -= u;
    q.tr.x -= s, q.tr.y -= u;
    setTile(pos, q);
}

// Lets testFunc judge each tile: exactly 0 hides it, a value below 1 shrinks it to that share, and
// anything else restores it. Restoring is needed because a tile keeps the corners last set, for
// instance when time runs backwards. The variants below bring a testFunc but no update of their
// own.
void FadeOutTRTiles::update(float time)
{
    if (!tiledGrid())
        return;
    for (int i = 0; i < int(_gridSize.width); ++i) {
        for (int j = 0; j < int(_gridSize.height); ++j) {
            const Vec2 p{float(i), float(j)};
            const float distance = testFunc(Size(float(i), float(j)), time);
            if (distance == 0.0f)
                turnOffTile(p);
            else if (distance < 1.0f)
                transformTile(p, distance);
            else
                turnOnTile(p);
        }
    }
}

FadeOutBLTiles* FadeOutBLTiles::create(float duration, const Size& gridSize)
{
    return createWith<FadeOutBLTiles>([&](FadeOutBLTiles* a) { return a->initWithDuration(duration, gridSize); });
}

FadeOutBLTiles* FadeOutBLTiles::clone() const
{
    return create(_duration, _gridSize);
}

// The inverse ratio, with a front retreating from the top right to tile (0, 0). On a 10 by 10 grid
// at time 0.5, tile (9, 9) yields (10 / 18)^6, about 0.03, and tile (3, 3) more than 1. Tile (0,
// 0) would divide by zero and reports 1 instead, so it is drawn whole.
float FadeOutBLTiles::testFunc(const Size& pos, float time)
{
    const Vec2 n = Vec2(_gridSize.width, _gridSize.height) * (1.0f - time);
    if (pos.width + pos.height == 0.0f)
        return 1.0f;
    return std::pow((n.x + n.y) / (pos.width + pos.height), 6.0f);
}

FadeOutUpTiles* FadeOutUpTiles::create(float duration, const Size& gridSize)
{
    return createWith<FadeOutUpTiles>([&](FadeOutUpTiles* a) { return a->initWithDuration(duration, gridSize); });
}

FadeOutUpTiles* FadeOutUpTiles::clone() const
{
    return create(_duration, _gridSize);
}

// Looks at the row alone, so a whole row changes together, starting from row 0. With 10 rows at
// time 0.5, row 2 yields (2 / 5)^6, about 0.004.
float FadeOutUpTiles::testFunc(const Size& pos, float time)
{
    const float ny = _gridSize.height * time;
    if (ny == 0.0f)
        return 1.0f;
    return std::pow(pos.height / ny, 6.0f);
}

// Closes the tile vertically towards its middle, like a blind, and leaves its width as it is.
void FadeOutUpTiles::transformTile(const Vec2& pos, float distance)
{
    TileCorners q = getOriginalTile(pos);
    TiledGrid3D* grid = tiledGrid();
    const float u = (1.0f - distance) * ((grid ? grid->getStep().y : 0.0f) * 0.5f);
    q.bl.y += u;
    q.br.y += u;
    q.tl.y -= u;
    q.tr.y -= u;
    setTile(pos, q);
}

FadeOutDownTiles* FadeOutDownTiles::create(float duration, const Size& gridSize)
{
    return createWith<FadeOutDownTiles>(
        [&](FadeOutDownTiles* a) { return a->initWithDuration(duration, gridSize); });
}

FadeOutDownTiles* FadeOutDownTiles::clone() const
{
    return create(_duration, _gridSize);
}

// The front comes down from the top row: with 10 rows at time 0.5, row 8 yields (5 / 8)^6, about
// 0.06, and rows 1 to 5 yield 1 or more. Row 0 reports 1 in place of a division by zero.
float FadeOutDownTiles::testFunc(const Size& pos, float time)
{
    const float ny = _gridSize.height * (1.0f - time);
    if (pos.height == 0.0f)
        return 1.0f;
    return std::pow(ny / pos.height, 6.0f);
}

// TurnOffTiles

TurnOffTiles* TurnOffTiles::create(float duration, const Size& gridSize)
{
    return create(duration, gridSize, 0);
}

TurnOffTiles* TurnOffTiles::create(float duration, const Size& gridSize, unsigned int seed)
{
    return createWith<TurnOffTiles>([&](TurnOffTiles* a) { return a->initWithDuration(duration, gridSize, seed); });
}

bool TurnOffTiles::initWithDuration(float duration, const Size& gridSize, unsigned int seed)
{
    if (!GridAction::initWithDuration(duration, gridSize))
        return false;
    _seed = seed;
    return true;
}

TurnOffTiles* TurnOffTiles::clone() const
{
    return create(_duration, _gridSize, _seed);
}

void TurnOffTiles::turnOnTile(const Vec2& pos)
{
    setTile(pos, getOriginalTile(pos));
}

void TurnOffTiles::turnOffTile(const Vec2& pos)
{
    setTile(pos, offTile());
}

void TurnOffTiles::startWithTarget(Node* target)
{
    TiledGrid3DAction::startWithTarget(target);
    _tilesCount = unsigned(_gridSize.width * _gridSize.height);
    // Drawn once per start and kept for the whole run, so the tiles already off stay off as time
    // advances.
    _tilesOrder = shuffledOrder(_tilesCount, _seed);
}

void TurnOffTiles::update(float time)
{
    if (!tiledGrid())
        return;
    const unsigned int rows = unsigned(_gridSize.height);
    // The tiles switched off by now; a time outside 0 .. 1 (or NaN) counts as
    // the nearer end.
    const float off = float(_tilesCount) * time;
    // Compared as floats first, because converting a negative, oversized or NaN float to unsigned
    // is undefined; NaN fails both tests and gives 0. With 12 tiles at time 0.4, 4.8 is cut to 4
    // tiles off.
    const unsigned int l = off >= float(_tilesCount) ? _tilesCount : off > 0.0f ? unsigned(off) : 0u;
    // Writes both groups in each update, so tiles come back when time runs backwards.
    for (unsigned int k = 0; k < _tilesCount && k < _tilesOrder.size(); ++k) {
        const unsigned int v = _tilesOrder[k];
        // Splits the tile number into column and row: with 3 rows, number 10 is tile (3, 1).
        const Vec2 tile{float(unsigned(float(v) / float(rows))), float(v % rows)};
        if (k < l)
            turnOffTile(tile);
        else
            turnOnTile(tile);
    }
}

// WavesTiles3D

WavesTiles3D* WavesTiles3D::create(float duration, const Size& gridSize, unsigned int waves, float amplitude)
{
    return createWith<WavesTiles3D>(
        [&](WavesTiles3D* a) { return a->initWithDuration(duration, gridSize, waves, amplitude); });
}

bool WavesTiles3D::initWithDuration(float duration, const Size& gridSize, unsigned int waves, float amplitude)
{
    if (!GridAction::initWithDuration(duration, gridSize))
        return false;
    _waves = waves;
    _amplitude = amplitude;
    // A neutral factor that update multiplies into the amplitude, so the wave can be scaled
    // without altering _amplitude, the value clone passes on.
    _amplitudeRate = 1.0f;
    return true;
}

WavesTiles3D* WavesTiles3D::clone() const
{
    return create(_duration, _gridSize, _waves, _amplitude);
}

void WavesTiles3D::update(float time)
{
    if (!tiledGrid())
        return;
    for (int i = 0; i < int(_gridSize.width); ++i) {
        for (int j = 0; j < int(_gridSize.height); ++j) {
            const Vec2 p{float(i), float(j)};
            TileCorners q = getOriginalTile(p);
            // Time runs through _waves full sine periods, and the tile's place shifts the phase by
            // one radian per 100 units of x + y, which makes the wave travel diagonally. With 2
            // waves at time 0.125 the time part is a quarter period, so a tile at the origin
            // stands at full amplitude.
            const float z = std::sin(time * kPi * float(_waves) * 2 + (q.bl.y + q.bl.x) * 0.01f) * _amplitude *
                            _amplitudeRate;
            // One height for all four corners keeps the tile flat; it replaces the original z
            // instead of adding to it.
            q.bl.z = q.br.z = q.tl.z = q.tr.z = z;
            setTile(p, q);
        }
    }
}

// JumpTiles3D

JumpTiles3D* JumpTiles3D::create(float duration, const Size& gridSize, unsigned int numberOfJumps, float amplitude)
{
    return createWith<JumpTiles3D>(
        [&](JumpTiles3D* a) { return a->initWithDuration(duration, gridSize, numberOfJumps, amplitude); });
}

bool JumpTiles3D::initWithDuration(float duration, const Size& gridSize, unsigned int numberOfJumps,
                                   float amplitude)
{
    if (!GridAction::initWithDuration(duration, gridSize))
        return false;
    _jumps = numberOfJumps;
    _amplitude = amplitude;
    _amplitudeRate = 1.0f;
    return true;
}

JumpTiles3D* JumpTiles3D::clone() const
{
    return create(_duration, _gridSize, _jumps, _amplitude);
}

void JumpTiles3D::update(float time)
{
    if (!tiledGrid())
        return;
    const float z1 = std::sin(time * kPi * float(_jumps) * 2) * _amplitude * _amplitudeRate;
    // Half a period ahead of z1, hence its mirror image: with one jump and an amplitude of 30,
    // time 0.25 gives 30 for z1 and -30 here.
    const float z2 = std::sin(kPi * (float(_jumps) * time * 2 + 1)) * _amplitude * _amplitudeRate;
    for (int i = 0; i < int(_gridSize.width); ++i) {
        for (int j = 0; j < int(_gridSize.height); ++j) {
            const Vec2 p{float(i), float(j)};
            TileCorners q = getOriginalTile(p);
            // A checkerboard: tiles sharing an edge differ by one in i + j and so move in opposite
            // directions.
            const float z = ((i + j) % 2 == 0) ? z1 : z2;
            for (Vec3* c : {&q.bl, &q.br, &q.tl, &q.tr})
                c->z += z;
            setTile(p, q);
        }
    }
}

// SplitRows

SplitRows* SplitRows::create(float duration, unsigned int rows)
{
    return createWith<SplitRows>([&](SplitRows* a) { return a->initWithDuration(duration, rows); });
}

bool SplitRows::initWithDuration(float duration, unsigned int rows)
{
    _rows = rows;
    // One column by rows tiles, so each tile is a complete horizontal strip.
    return GridAction::initWithDuration(duration, Size(1, float(rows)));
}

SplitRows* SplitRows::clone() const
{
    return create(_duration, _rows);
}

void SplitRows::startWithTarget(Node* target)
{
    TiledGrid3DAction::startWithTarget(target);
    // Read once per start; a window resized during the run does not change the distance.
    _winSize = SceneContext::getInstance()->getWinSizeInPixels();
}

void SplitRows::update(float time)
{
    if (!tiledGrid())
        return;
    for (unsigned int j = 0; j < _rows; ++j) {
        const Vec2 p{0.0f, float(j)};
        TileCorners q = getOriginalTile(p);
        const float direction = (j % 2 == 0) ? -1.0f : 1.0f;
        // Even rows go left and odd rows right. In a window 800 wide, time 0.25 shifts them by
        // -200 and 200; at time 1 each has moved a full window width.
        const float dx = direction * _winSize.width * time;
        for (Vec3* c : {&q.bl, &q.br, &q.tl, &q.tr})
            c->x += dx;
        setTile(p, q);
    }
}

// SplitCols

SplitCols* SplitCols::create(float duration, unsigned int cols)
{
    return createWith<SplitCols>([&](SplitCols* a) { return a->initWithDuration(duration, cols); });
}

bool SplitCols::initWithDuration(float duration, unsigned int cols)
{
    _cols = cols;
    // One row by cols tiles, so each tile is a complete vertical strip.
    return GridAction::initWithDuration(duration, Size(float(cols), 1));
}

SplitCols* SplitCols::clone() const
{
    return create(_duration, _cols);
}

void SplitCols::startWithTarget(Node* target)
{
    TiledGrid3DAction::startWithTarget(target);
    _winSize = SceneContext::getInstance()->getWinSizeInPixels();
}

void SplitCols::update(float time)
{
    if (!tiledGrid())
        return;
    for (unsigned int i = 0; i < _cols; ++i) {
        const Vec2 p{float(i), 0.0f};
        TileCorners q = getOriginalTile(p);
        const float direction = (i % 2 == 0) ? -1.0f : 1.0f;
        // Even columns move towards negative y and odd ones towards positive y: 300 each way at
        // time 0.5 in a window 600 high.
        const float dy = direction * _winSize.height * time;
        for (Vec3* c : {&q.bl, &q.br, &q.tl, &q.tr})
            c->y += dy;
        setTile(p, q);
    }
}

} // namespace cc
