// Bounding boxes and rays: AABB through the eight corners of a matrix
// (checked against a double-precision product), principal-axis OBBs against
// numpy's eigh of the covariance, separating-axis box tests, and the
// face-entry ray tests.
#include "3d/AABB.h"
#include "3d/OBB.h"
#include "3d/Ray.h"
#include "math/Quaternion.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace cc;

namespace {

// Feeds small hand-made or tabled inputs to the two box types and the ray, and compares the
// results with values known in advance. Each tabled case pairs a point array with the axes,
// extents and centre expected for it, and one test loops over them all. The helpers supply a
// per-component comparison, a matrix mixing rotation, uneven scale and translation, and a subclass
// that opens up direction lookups. The tests share no mutable state, so their order is free.
// Merging and transforming change a box in place, which is why the separating-axis test copies its
// box for every row.
struct Sprite3DObbCase {
    const float (*points)[3];
    int count;
    float axes[3][3];
    float extents[3];
    float center[3];
};

#include "fixtures/3d/sprite3d/obb_cases.inc"

// The tolerance is absolute and applies to each component by itself, so a failure names the axis
// that is off. EXPECT rather than ASSERT lets the other components still be reported.
void sprite3dExpectNear(const Vec3& actual, const Vec3& expected, float tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// A rotation about an arbitrary axis, a non-uniform scale, a translation and
// a non-trivial last row (which the box transform must ignore: no division).
Mat4 sprite3dAwkwardMatrix()
{
    Mat4 m;
    // The four numbers have a squared length of 0.87, so without the normalize call they would not
    // describe a pure rotation.
    Quaternion q(0.2f, -0.5f, 0.3f, 0.7f);
    q.normalize();
    Mat4::createRotation(q, &m);
    m.scale(Vec3(2.0f, 0.5f, 3.0f));
    // Storage is column-major: elements 12 to 14 are the translation, while 3 and 15 belong to the
    // last row. A point with x = 3 would get w = 0.25 * 3 + 2 = 2.75, so a transform that divided
    // by w would land far outside the test's tolerance.
    m.m[12] = 4.0f;
    m.m[13] = -7.0f;
    m.m[14] = 1.5f;
    m.m[3] = 0.25f;
    m.m[15] = 2.0f;
    return m;
}

// Exposes the direction helpers.
class Sprite3DProbeOBB : public OBB {
public:
    using OBB::getEdgeDirection;
    using OBB::getFaceDirection;
    using OBB::OBB;
};

} // namespace

TEST(Sprite3DAABBTest, ResetBoxIsEmptyAndNeutralUnderMerge)
{
    AABB empty;
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_FALSE(empty.containPoint(Vec3(0, 0, 0)));
    AABB box(Vec3(-1, -2, -3), Vec3(4, 5, 6));
    // The empty box must lose every minimum and maximum comparison, so the merged box keeps its
    // own bounds exactly.
    box.merge(empty);
    EXPECT_EQ(box._min, Vec3(-1, -2, -3));
    EXPECT_EQ(box._max, Vec3(4, 5, 6));
    // Points on faces and corners are inside; just beyond is not.
    EXPECT_TRUE(box.containPoint(Vec3(-1, 5, 0)));
    EXPECT_TRUE(box.containPoint(Vec3(4, -2, 6)));
    EXPECT_FALSE(box.containPoint(Vec3(4.001f, 0, 0)));

    // Scripts see the reset box turn into the huge box once transformed.
    AABB huge;
    // An empty box has its bounds the wrong way round. Taking the minimum and maximum over its
    // transformed corners puts them in order, so the result spans -99999 to 99999 and no longer
    // counts as empty.
    huge.transform(Mat4::IDENTITY);
    EXPECT_EQ(huge._min, Vec3(-99999, -99999, -99999));
    EXPECT_EQ(huge._max, Vec3(99999, 99999, 99999));
    EXPECT_FALSE(huge.isEmpty());

    AABB grown;
    // No points means no change: the box stays empty, and the null array is acceptable because the
    // count is 0.
    grown.updateMinMax(nullptr, 0);
    EXPECT_TRUE(grown.isEmpty());
    const Vec3 pts[] = {{1, 5, -2}, {-3, 0, 4}};
    // Growing from the empty state, each bound comes from whichever point is more extreme on that
    // axis: x runs from -3 to 1 and y from 0 to 5, so the centre is at -1 and 2.5.
    grown.updateMinMax(pts, 2);
    EXPECT_EQ(grown._min, Vec3(-3, 0, -2));
    EXPECT_EQ(grown._max, Vec3(1, 5, 4));
    EXPECT_EQ(grown.getCenter(), Vec3(-1, 2.5f, 1));
}

TEST(Sprite3DAABBTest, TransformBoundsTheEightTransformedCorners)
{
    // The sides differ in length and none is centred on the origin, so a swapped sign or axis
    // changes the result.
    AABB box(Vec3(-1, 0.5f, -2), Vec3(3, 2, 1));
    Vec3 corners[8];
    box.getCorners(corners);
    // Corner order: +z face left-top, left-bottom, right-bottom, right-top,
    // then the -z face right-top, right-bottom, left-bottom, left-top.
    const Vec3 order[8] = {{-1, 2, 1}, {-1, 0.5f, 1}, {3, 0.5f, 1}, {3, 2, 1},
                           {3, 2, -2}, {3, 0.5f, -2}, {-1, 0.5f, -2}, {-1, 2, -2}};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(corners[i], order[i]) << "corner " << i;

    const Mat4 m = sprite3dAwkwardMatrix();
    // The reference bounds start inverted and far out, so the first corner replaces both. All
    // eight corners are needed because after a rotation any of them may be the extreme one on a
    // given axis.
    double lo[3] = {1e30, 1e30, 1e30}, hi[3] = {-1e30, -1e30, -1e30};
    for (const Vec3& c : corners) {
        const double p[3] = {c.x, c.y, c.z};
        for (int r = 0; r < 3; ++r) {
            // Row r of the product starts with the translation and then adds column k times
            // component k, found at index k * 4 + r. The last row is never read, matching the rule
            // that there is no division.
            double v = m.m[12 + r];
            for (int k = 0; k < 3; ++k)
                v += double(m.m[k * 4 + r]) * p[k];
            lo[r] = std::min(lo[r], v);
            hi[r] = std::max(hi[r], v);
        }
    }
    box.transform(m);
    sprite3dExpectNear(box._min, Vec3(float(lo[0]), float(lo[1]), float(lo[2])), 1e-4f);
    sprite3dExpectNear(box._max, Vec3(float(hi[0]), float(hi[1]), float(hi[2])), 1e-4f);
}

TEST(Sprite3DOBBTest, PrincipalAxesMatchNumpyEigh)
{
    for (const Sprite3DObbCase& c : sprite3dObbCases) {
        SCOPED_TRACE(c.count);
        // This view of the table needs Vec3 to be exactly three packed floats.
        const Vec3* pts = reinterpret_cast<const Vec3*>(c.points);
        const OBB obb(pts, c.count);
        const Vec3 axes[3] = {obb._xAxis, obb._yAxis, obb._zAxis};
        const float ext[3] = {obb._extents.x, obb._extents.y, obb._extents.z};
        // Eigenvector order and sign are free: match each reference axis to
        // the box axis parallel to it.
        for (int k = 0; k < 3; ++k) {
            // Both vectors have unit length, so an absolute dot product within 1e-4 of 1 means
            // they are parallel to within about 0.8 degrees, whatever their sign. A new case needs
            // a different spread along each axis, since equal spreads leave the axes undefined and
            // nothing could be matched.
            const Vec3 ref(c.axes[k][0], c.axes[k][1], c.axes[k][2]);
            int match = -1;
            for (int j = 0; j < 3; ++j)
                if (std::fabs(std::fabs(axes[j].dot(ref)) - 1.0f) < 1e-4f)
                    match = j;
            // A failed ASSERT leaves the test here, so match is never used as an index while it is
            // -1.
            ASSERT_GE(match, 0) << "no box axis along reference axis " << k;
            EXPECT_NEAR(axes[match].length(), 1.0f, 1e-5f);
            // The extent is read through the same index as the axis, because the two are permuted
            // together.
            EXPECT_NEAR(ext[match], c.extents[k], 1e-3f);
        }
        sprite3dExpectNear(obb._center, Vec3(c.center[0], c.center[1], c.center[2]), 1e-3f);
        // The outermost points lie on the box faces, where rounding could put them just outside.
        // Each point is therefore moved a ten-thousandth of the way towards the centre first.
        for (int i = 0; i < c.count; ++i)
            EXPECT_TRUE(obb.containPoint(pts[i] + (obb._center - pts[i]) * 1e-4f)) << "point " << i;
    }
}

TEST(Sprite3DOBBTest, AxisAlignedInputsAndDegenerateCounts)
{
    const AABB box(Vec3(-1, 2, -3), Vec3(5, 4, 1));
    Vec3 corners[8];
    box.getCorners(corners);

    const OBB fromBox(box);
    Vec3 obbCorners[8];
    fromBox.getCorners(obbCorners);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(obbCorners[i], corners[i]) << "corner " << i;

    // The corners' covariance is diagonal: unit axes in x, y, z order.
    const OBB fromCorners(corners, 8);
    // Relative to the centre the corners are (±3, ±1, ±2) in every sign combination, so the mixed
    // products cancel and the variances are 9, 1 and 4. The axes stay in x, y, z order and are not
    // sorted by variance.
    EXPECT_EQ(fromCorners._xAxis, Vec3(1, 0, 0));
    EXPECT_EQ(fromCorners._yAxis, Vec3(0, 1, 0));
    EXPECT_EQ(fromCorners._zAxis, Vec3(0, 0, 1));
    sprite3dExpectNear(fromCorners._center, Vec3(2, 3, -1), 1e-6f);
    sprite3dExpectNear(fromCorners._extents, Vec3(3, 1, 2), 1e-6f);

    // A count of 0 or less reads nothing (a null array must not be touched
    // either) and gives the zero box.
    for (int count : {0, -5}) {
        const OBB none(nullptr, count);
        const OBB zero(corners, count);
        for (const OBB* o : {&none, &zero}) {
            EXPECT_EQ(o->_center, Vec3());
            EXPECT_EQ(o->_xAxis, Vec3());
            EXPECT_EQ(o->_extents, Vec3());
        }
    }
    // A single point is its own centre and has no size. Its axes are left unchecked, since one
    // point favours no direction.
    const OBB one(corners, 1);
    EXPECT_EQ(one._center, corners[0]);
    EXPECT_EQ(one._extents, Vec3());

    const Sprite3DProbeOBB probe(box);
    // The face directions come in the order z, x, minus y, unlike the edge directions, where index
    // 2 is z. Index 3 is one past the end in both and must give the zero vector.
    EXPECT_EQ(probe.getFaceDirection(0), Vec3(0, 0, 1));
    EXPECT_EQ(probe.getFaceDirection(1), Vec3(1, 0, 0));
    EXPECT_EQ(probe.getFaceDirection(2), Vec3(0, -1, 0));
    EXPECT_EQ(probe.getFaceDirection(3), Vec3());
    EXPECT_EQ(probe.getEdgeDirection(2), Vec3(0, 0, 1));
    EXPECT_EQ(probe.getEdgeDirection(3), Vec3());
}

TEST(Sprite3DOBBTest, SeparatingAxes)
{
    const OBB unit(AABB(Vec3(-1, -1, -1), Vec3(1, 1, 1)));
    Mat4 rot45;
    Quaternion q;
    const float h = std::sqrt(0.5f);
    // A quaternion holds half the angle, so pi / 8 turns the box by 45 degrees.
    q.set(0, 0, std::sin(float(M_PI) / 8), std::cos(float(M_PI) / 8));
    Mat4::createRotation(q, &rot45);
    // The last row needs the axes of both boxes. At (2.2, 2.2) the x and y projections overlap, as
    // 2.2 is below 2.414, but along the diamond's own diagonal axis the centres are 3.11 apart
    // while the boxes reach only 1.414 + 1.
    struct Row {
        const char* name;
        Vec3 offset;
        bool rotated;
        bool expected;
    } rows[] = {
        {"overlapping", {1.5f, 0.5f, 0}, false, true},
        {"faces touching", {2, 0, 0}, false, true},
        {"faces a hair apart", {2.001f, 0, 0}, false, false},
        {"apart along z", {0, 0, 2.5f}, false, false},
        // A diamond's corner reaches 1 + sqrt(2) along x.
        {"diamond corner inside", {1 + 2 * h - 0.01f, 0, 0}, true, true},
        {"diamond corner clear", {1 + 2 * h + 0.01f, 0, 0}, true, false},
        {"diamond beside a corner", {2.2f, 2.2f, 0}, true, false},
    };
    for (const Row& r : rows) {
        OBB other = unit;
        Mat4 m;
        if (r.rotated)
            m = rot45;
        // The box is centred on the origin, so the rotation turns it on the spot and the offset
        // alone decides where its centre goes.
        m.m[12] = r.offset.x;
        m.m[13] = r.offset.y;
        m.m[14] = r.offset.z;
        other.transform(m);
        EXPECT_EQ(unit.intersects(other), r.expected) << r.name;
        // The answer must not depend on which box is asked.
        EXPECT_EQ(other.intersects(unit), r.expected) << r.name;
    }
}

TEST(Sprite3DOBBTest, TransformScalesExtentsAndKeepsAxesUnit)
{
    OBB obb(AABB(Vec3(-1, -2, -3), Vec3(1, 2, 3)));
    Mat4 m;
    Mat4::createRotation(Quaternion(0, 0, std::sin(0.3f), std::cos(0.3f)), &m);
    // The scale acts along the box's own axes before the rotation. The half sizes 1, 2, 3 thus
    // become 2, 6, 1.5, while the axis vectors must come back to unit length.
    m.scale(Vec3(2, 3, 0.5f));
    m.m[12] = 10;
    obb.transform(m);
    sprite3dExpectNear(obb._center, Vec3(10, 0, 0), 1e-6f);
    sprite3dExpectNear(obb._extents, Vec3(2, 6, 1.5f), 1e-5f);
    EXPECT_NEAR(obb._xAxis.length(), 1.0f, 1e-6f);
    sprite3dExpectNear(obb._xAxis, Vec3(std::cos(0.6f), std::sin(0.6f), 0), 1e-5f);
    // The half size along z is 1.5 and the surface counts as inside, so 1.5 is contained and 1.6
    // is not.
    EXPECT_TRUE(obb.containPoint(Vec3(10, 0, 1.5f)));
    EXPECT_FALSE(obb.containPoint(Vec3(10, 0, 1.6f)));
}

TEST(Sprite3DRayTest, FaceEntryAgainstBoxes)
{
    const AABB box(Vec3(-1, -1, -1), Vec3(1, 1, 1));
    // Only entering through a face from outside counts, so a ray that starts inside reports no
    // hit. The oblique ray reaches the plane x = -1 at t = 0.75, where y is 0.35 and z is 0.75,
    // both within the face.
    struct Row {
        const char* name;
        Vec3 origin, direction;
        bool expected;
    } rows[] = {
        {"towards the box", {0, 0, 5}, {0, 0, -1}, true},
        {"oblique, non-unit", {-4, 0.5f, 3}, {4, -0.2f, -3}, true},
        {"from inside", {0, 0, 0}, {0, 0, -1}, false},
        {"pointing away", {0, 0, 5}, {0, 0, 1}, false},
        {"parallel to faces, missing", {0, 2, 5}, {0, 0, -1}, false},
        {"grazing an edge", {1, 1, 5}, {0, 0, -1}, false},
        {"from below along y", {0.5f, -9, 0.5f}, {0, 1, 0}, true},
    };
    for (const Row& r : rows)
        EXPECT_EQ(Ray(r.origin, r.direction).intersects(box), r.expected) << r.name;

    // The same box turned 45 degrees about z: a ray along x at y = 1.2
    // misses the axis-aligned box but hits the diamond.
    OBB diamond(box);
    Mat4 m;
    Mat4::createRotation(Quaternion(0, 0, std::sin(float(M_PI) / 8), std::cos(float(M_PI) / 8)), &m);
    m.m[12] = 3;
    diamond.transform(m);
    // The diamond covers |x - 3| + |y| up to 1.414. At y = 1.2 that leaves a strip 0.21 wide on
    // either side of x = 3, and at y = 1.5 nothing.
    const Ray ray(Vec3(-5, 1.2f, 0), Vec3(1, 0, 0));
    EXPECT_FALSE(ray.intersects(AABB(Vec3(2, -1, -1), Vec3(4, 1, 1))));
    EXPECT_TRUE(ray.intersects(diamond));
    EXPECT_FALSE(Ray(Vec3(-5, 1.5f, 0), Vec3(1, 0, 0)).intersects(diamond));
    // This ray starts at the diamond's centre, so the rule for rays from inside holds for turned
    // boxes too.
    EXPECT_FALSE(Ray(Vec3(3, 0, 0), Vec3(1, 0, 0)).intersects(diamond));
}

TEST(Sprite3DRayTest, DefaultsSetAndTransform)
{
    Ray ray;
    EXPECT_EQ(ray._origin, Vec3(0, 0, 0));
    EXPECT_EQ(ray._direction, Vec3(0, 0, 1));
    ray.set(Vec3(1, 2, 3), Vec3(0, 3, 4));
    EXPECT_EQ(ray._direction, Vec3(0, 3, 4));
    ray.transform(Mat4::IDENTITY);
    // Setting a direction keeps its length, but transforming normalizes it, even by the identity:
    // (0, 3, 4) becomes (0, 0.6, 0.8).
    sprite3dExpectNear(ray._direction, Vec3(0, 0.6f, 0.8f), 1e-6f);
    Mat4 m;
    m.m[12] = 5;
    m.m[0] = 2;
    ray.transform(m);
    // The origin is transformed as a point, so x = 1 becomes 2 * 1 + 5 = 7.
    EXPECT_EQ(ray._origin, Vec3(7, 2, 3));
}
