/*
 * Builds oriented boxes from axis-aligned boxes or point clouds and tests them against points and
 * other boxes. For a point cloud, the covariance matrix goes through the Jacobi solver, and its
 * eigenvectors become the axes onto which the points are projected to find the centre and
 * half-lengths. The box-to-box test works from the corners: face and edge directions are derived
 * from them, and both boxes are projected onto each candidate axis until one separates them. The
 * containment test and the corners multiply the stored axes as they are, so half-lengths are true
 * distances only while the axes have unit length.
 */
#include "3d/OBB.h"

#include "math/Quaternion.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace cc {

namespace {

Vec3 normalized(Vec3 v)
{
    v.normalize();
    return v;
}

Vec3 crossOf(const Vec3& a, const Vec3& b)
{
    Vec3 out;
    Vec3::cross(a, b, &out);
    return out;
}

// One Jacobi rotation step on the pair (a, b).
inline void rotatePair(float& a, float& b, float s, float tau)
{
    // Both old values are read before either is written. With tau = s / (1 + c) the results equal
    // c * a - s * b and s * a + c * b, written as corrections to the old values to lose less
    // precision.
    const float g = a;
    const float h = b;
    a = g - s * (h + g * tau);
    b = h + s * (g - h * tau);
}

// Eigenvectors of the symmetric 3x3 matrix a (row-major) by cyclic Jacobi
// rotations; column k of v is eigenvector k, unsorted.
void jacobiEigenvectors(float a[3][3], float v[3][3])
{
    // d: the running eigenvalue estimates; b: the diagonal as of the last
    // sweep; z: this sweep's corrections, folded into b after the sweep.
    float d[3];
    float b[3];
    float z[3] = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            v[i][j] = i == j ? 1.0f : 0.0f;
        b[i] = d[i] = a[i][i];
    }
    const int maxSweeps = 50;
    for (int sweep = 0; sweep < maxSweeps; ++sweep) {
        // From here on only the entries above the diagonal are read and updated, while d stands in
        // for the diagonal. A matrix that is already diagonal stops at the first test and leaves v
        // the identity.
        const double sum = std::fabs(double(a[0][1])) + std::fabs(double(a[0][2])) + std::fabs(double(a[1][2]));
        if (sum < double(FLT_EPSILON))
            break;
        // The first three sweeps pass over small entries so that the large ones are rotated away
        // first: a sum of 0.9 gives a threshold of 0.02. After that the threshold is 0.
        const double threshold = sweep < 3 ? 0.2 * sum / 9.0 : 0.0;
        for (int p = 0; p < 2; ++p) {
            for (int q = p + 1; q < 3; ++q) {
                const double g = 100.0 * std::fabs(double(a[p][q]));
                const double dp = std::fabs(double(d[p]));
                const double dq = std::fabs(double(d[q]));
                // From the fifth sweep on, an entry that even 100 times over would not change
                // either eigenvalue estimate is set to zero without a rotation.
                if (sweep >= 4 && dp + g == dp && dq + g == dq) {
                    a[p][q] = 0.0f;
                } else if (std::fabs(double(a[p][q])) > threshold) {
                    float h = d[q] - d[p];
                    float t;
                    const double hAbs = std::fabs(double(h));
                    // For an entry this small beside the gap h, a / h is the limit of the formula
                    // below, and a huge theta never has to be squared.
                    if (hAbs + g == hAbs) {
                        t = a[p][q] / h;
                    } else {
                        // t is the tangent of the rotation angle, the smaller root of t * t + 2 *
                        // theta * t - 1 = 0, which keeps the angle within 45 degrees. With both
                        // estimates 1 and an entry of 0.5, theta is 0 and t is 1, so h becomes 0.5
                        // and the estimates become 0.5 and 1.5.
                        const float theta = 0.5f * h / a[p][q];
                        t = 1.0f / (std::fabs(theta) + std::sqrt(theta * theta + 1.0f));
                        if (theta < 0.0f)
                            t = -t;
                    }
                    const float c = 1.0f / std::sqrt(t * t + 1.0f);
                    const float s = t * c;
                    const float tau = s / (1.0f + c);
                    h = t * a[p][q];
                    z[p] -= h;
                    z[q] += h;
                    d[p] -= h;
                    d[q] += h;
                    a[p][q] = 0.0f;
                    // Between them the three loops visit the one index that is neither p nor q,
                    // each using the index order that stays above the diagonal.
                    for (int j = 0; j < p; ++j)
                        rotatePair(a[j][p], a[j][q], s, tau);
                    for (int j = p + 1; j < q; ++j)
                        rotatePair(a[p][j], a[j][q], s, tau);
                    for (int j = q + 1; j < 3; ++j)
                        rotatePair(a[p][j], a[q][j], s, tau);
                    for (int j = 0; j < 3; ++j)
                        rotatePair(v[j][p], v[j][q], s, tau);
                }
            }
        }
        // Restarting d from b plus the summed corrections keeps the rounding errors of single
        // rotations from piling up in d.
        for (int i = 0; i < 3; ++i) {
            b[i] += z[i];
            d[i] = b[i];
            z[i] = 0.0f;
        }
    }
}

} // namespace

OBB::OBB()
{
    reset();
}

OBB::OBB(const AABB& aabb)
{
    _center = (aabb._min + aabb._max) * 0.5f;
    _xAxis.set(1.0f, 0.0f, 0.0f);
    _yAxis.set(0.0f, 1.0f, 0.0f);
    _zAxis.set(0.0f, 0.0f, 1.0f);
    _extents = (aabb._max - aabb._min) * 0.5f;
}

OBB::OBB(const Vec3* verts, int num)
{
    reset();
    // No points: the zero box, without reading verts[0] (a box round the
    // first point would read a point that a count of 0 does not promise).
    if (!verts || num <= 0)
        return;

    // Covariance: float products summed in double, each entry rounded to
    // float before the division by n.
    double sx = 0, sy = 0, sz = 0, sxx = 0, sxy = 0, sxz = 0, syy = 0, syz = 0, szz = 0;
    for (int i = 0; i < num; ++i) {
        const Vec3& p = verts[i];
        sx += p.x;
        sy += p.y;
        sz += p.z;
        sxx += double(p.x * p.x);
        sxy += double(p.x * p.y);
        sxz += double(p.x * p.z);
        syy += double(p.y * p.y);
        syz += double(p.y * p.z);
        szz += double(p.z * p.z);
    }
    const double n = num;
    const float fn = static_cast<float>(num);
    // Points at x = 0 and x = 2 give sx = 2 and sxx = 4, so the entry is (4 - 2 * 2 / 2) / 2 = 1.
    auto entry = [&](double sab, double sa, double sb) { return float(sab - sa * sb / n) / fn; };
    float cov[3][3];
    cov[0][0] = entry(sxx, sx, sx);
    cov[1][1] = entry(syy, sy, sy);
    cov[2][2] = entry(szz, sz, sz);
    cov[0][1] = cov[1][0] = entry(sxy, sx, sy);
    cov[0][2] = cov[2][0] = entry(sxz, sx, sz);
    cov[1][2] = cov[2][1] = entry(syz, sy, sz);

    float v[3][3];
    jacobiEigenvectors(cov, v);
    const Vec3 e0(v[0][0], v[1][0], v[2][0]);
    const Vec3 e1(v[0][1], v[1][1], v[2][1]);
    const Vec3 e2(v[0][2], v[1][2], v[2][2]);

    auto project = [&](const Vec3& p) { return Vec3(e0.dot(p), e1.dot(p), e2.dot(p)); };
    // The range starts at the first point, not at zero, so that the origin does not widen the box.
    Vec3 lo = project(verts[0]);
    Vec3 hi = lo;
    for (int i = 1; i < num; ++i) {
        const Vec3 q = project(verts[i]);
        lo.set(std::min(lo.x, q.x), std::min(lo.y, q.y), std::min(lo.z, q.z));
        hi.set(std::max(hi.x, q.x), std::max(hi.y, q.y), std::max(hi.z, q.z));
    }
    _xAxis = normalized(e0);
    _yAxis = normalized(e1);
    _zAxis = normalized(e2);
    // The centre is the middle of the projected range, not the mean of the points, so the box fits
    // on both sides. The sum over the eigenvectors takes it from axis coordinates back to the
    // space of the points.
    const Vec3 mid = (lo + hi) * 0.5f;
    _center = e0 * mid.x + e1 * mid.y + e2 * mid.z;
    _extents = (hi - lo) * 0.5f;
}

bool OBB::containPoint(const Vec3& point) const
{
    const Vec3 d = point - _center;
    const float x = d.dot(_xAxis);
    const float y = d.dot(_yAxis);
    const float z = d.dot(_zAxis);
    return x <= _extents.x && x >= -_extents.x && y <= _extents.y && y >= -_extents.y && z <= _extents.z &&
           z >= -_extents.z;
}

void OBB::set(const Vec3& center, const Vec3& xAxis, const Vec3& yAxis, const Vec3& zAxis, const Vec3& extents)
{
    _center = center;
    _xAxis = xAxis;
    _yAxis = yAxis;
    _zAxis = zAxis;
    _extents = extents;
}

void OBB::reset()
{
    _center = _xAxis = _yAxis = _zAxis = _extents = Vec3();
}

void OBB::getCorners(Vec3* dst) const
{
    const Vec3 x = _xAxis * _extents.x;
    const Vec3 y = _yAxis * _extents.y;
    const Vec3 z = _zAxis * _extents.z;
    // Corners 0 to 3 lie on the +z side and 4 to 7 on the -z side. getFaceDirection and
    // getEdgeDirection pick corners by these numbers, so a new order here must be carried over to
    // both.
    dst[0] = _center - x + y + z;
    dst[1] = _center - x - y + z;
    dst[2] = _center + x - y + z;
    dst[3] = _center + x + y + z;
    dst[4] = _center + x + y - z;
    dst[5] = _center + x - y - z;
    dst[6] = _center - x - y - z;
    dst[7] = _center - x + y - z;
}

Vec3 OBB::getFaceDirection(int index) const
{
    Vec3 c[8];
    getCorners(c);
    switch (index) {
    case 0:
        // Corner 1 to corner 2 runs along +x and corner 1 to corner 0 along +y, so with
        // right-handed axes the cross product points along +z.
        return normalized(crossOf(c[2] - c[1], c[0] - c[1]));
    case 1:
        return normalized(crossOf(c[5] - c[2], c[3] - c[2]));
    case 2:
        return normalized(crossOf(c[1] - c[2], c[5] - c[2]));
    default:
        return Vec3();
    }
}

Vec3 OBB::getEdgeDirection(int index) const
{
    Vec3 c[8];
    getCorners(c);
    switch (index) {
    case 0:
        return normalized(c[5] - c[6]);
    case 1:
        return normalized(c[7] - c[6]);
    case 2:
        return normalized(c[1] - c[6]);
    default:
        return Vec3();
    }
}

void OBB::getInterval(const OBB& box, const Vec3& axis, float& min, float& max)
{
    Vec3 c[8];
    box.getCorners(c);
    const float length = axis.length();
    // The extra factor of the length applies to both boxes alike, so their intervals stay
    // comparable on an axis that is not of unit length.
    min = max = c[0].dot(axis) * length;
    for (int i = 1; i < 8; ++i) {
        const float value = c[i].dot(axis) * length;
        min = std::min(min, value);
        max = std::max(max, value);
    }
}

bool OBB::intersects(const OBB& box) const
{
    auto separated = [&](const Vec3& axis) {
        float min1, max1, min2, max2;
        getInterval(*this, axis, min1, max1);
        getInterval(box, axis, min2, max2);
        return max1 < min2 || max2 < min1;
    };
    for (int i = 0; i < 3; ++i)
        if (separated(getFaceDirection(i)))
            return false;
    for (int i = 0; i < 3; ++i)
        if (separated(box.getFaceDirection(i)))
            return false;
    // Boxes can pass each other edge to edge with no face normal separating them, hence the nine
    // edge pairs. Parallel edges give a zero axis, on which both intervals are 0 and nothing is
    // separated.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (separated(crossOf(getEdgeDirection(i), box.getEdgeDirection(j))))
                return false;
    return true;
}

void OBB::transform(const Mat4& mat)
{
    mat.transformVector(_center.x, _center.y, _center.z, 1.0f, &_center);
    mat.transformVector(&_xAxis);
    mat.transformVector(&_yAxis);
    mat.transformVector(&_zAxis);
    // getCorners multiplies axes by extents, so the scale must be held by the extents alone; left
    // in the axes as well, it would count twice.
    _xAxis.normalize();
    _yAxis.normalize();
    _zAxis.normalize();
    Vec3 scale;
    Quaternion rotation;
    Vec3 translation;
    mat.decompose(&scale, &rotation, &translation);
    _extents.set(_extents.x * scale.x, _extents.y * scale.y, _extents.z * scale.z);
}

} // namespace cc
