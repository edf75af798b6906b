/*
 * Converts poses to matrices and back, and combines poses. linearPart and readPose hold the shared
 * arithmetic, so the affine and 4 x 4 forms follow the same conventions; relativeToParent goes
 * through matrices, while adding and subtracting work on the fields directly.
 */
#include "studio/TransformUtils.h"

#include "2d/Node.h"
#include "math/Geometry.h"
#include "studio/ArmatureDatas.h"

#include <cmath>

namespace ccs {

namespace {

// The single-precision pi / 2 the skew read-back turns by.
constexpr float kHalfPi = 1.5707964f;

// (a, b) is the image of the x axis and (c, d) that of the y axis. Scales of 2 with skewX at a
// quarter turn and skewY at minus that give about (0, -2) and (2, 0).
void linearPart(const BaseData& pose, float& a, float& b, float& c, float& d)
{
    // Both branches agree for such a pose, so a near miss in this exact comparison costs only
    // extra sine and cosine calls.
    if (pose.skewX == -pose.skewY) {
        // A pure rotation: one sine and cosine pair.
        const float sine = std::sin(pose.skewX);
        const float cosine = std::cos(pose.skewX);
        a = pose.scaleX * cosine;
        b = -pose.scaleX * sine;
        c = pose.scaleY * sine;
        d = pose.scaleY * cosine;
    } else {
        a = pose.scaleX * std::cos(pose.skewY);
        b = pose.scaleX * std::sin(pose.skewY);
        c = pose.scaleY * std::sin(pose.skewX);
        d = pose.scaleY * std::cos(pose.skewX);
    }
}

// The pose from the images of the two unit vectors (without translation),
// the four linear entries and the translation.
void readPose(const cc::Vec2& p1, const cc::Vec2& p2, float a, float b, float c, float d, float tx, float ty,
              BaseData& pose)
{
    // An upright y axis (0, 1) has the angle pi / 2 and reads as skew 0; (1, 0) reads as pi / 2.
    pose.skewX = -(std::atan2(p1.y, p1.x) - kHalfPi);
    pose.skewY = std::atan2(p2.y, p2.x);
    // Roots lose the sign: scaleX -1 without skew returns as scaleX 1 with skewY pi, which
    // describes the same matrix.
    pose.scaleX = std::sqrt(a * a + b * b);
    pose.scaleY = std::sqrt(c * c + d * d);
    pose.x = tx;
    pose.y = ty;
}

} // namespace

void TransformUtils::toAffine(const BaseData& pose, cc::AffineTransform& matrix)
{
    linearPart(pose, matrix.a, matrix.b, matrix.c, matrix.d);
    matrix.tx = pose.x;
    matrix.ty = pose.y;
}

void TransformUtils::toMat4(const BaseData& pose, cc::Mat4& matrix)
{
    // Clears old contents, as only six entries are written below.
    matrix = cc::Mat4();
    linearPart(pose, matrix.m[0], matrix.m[1], matrix.m[4], matrix.m[5]);
    matrix.m[12] = pose.x;
    matrix.m[13] = pose.y;
}

void TransformUtils::fromAffine(const cc::AffineTransform& matrix, BaseData& pose)
{
    cc::Vec2 p1 = cc::PointApplyAffineTransform(cc::Vec2(0.0f, 1.0f), matrix);
    // Applying the matrix added the translation; only the direction is wanted.
    p1.subtract(cc::Vec2(matrix.tx, matrix.ty));
    cc::Vec2 p2 = cc::PointApplyAffineTransform(cc::Vec2(1.0f, 0.0f), matrix);
    p2.subtract(cc::Vec2(matrix.tx, matrix.ty));
    readPose(p1, p2, matrix.a, matrix.b, matrix.c, matrix.d, matrix.tx, matrix.ty, pose);
}

void TransformUtils::fromMat4(const cc::Mat4& matrix, BaseData& pose)
{
    const float* m = matrix.m;
    cc::Vec3 v;
    matrix.transformVector(0.0f, 1.0f, 0.0f, 1.0f, &v);
    const cc::Vec2 p1(v.x - m[12], v.y - m[13]);
    matrix.transformVector(1.0f, 0.0f, 0.0f, 1.0f, &v);
    const cc::Vec2 p2(v.x - m[12], v.y - m[13]);
    readPose(p1, p2, m[0], m[1], m[4], m[5], m[12], m[13], pose);
}

void TransformUtils::relativeToParent(BaseData& pose, const BaseData& parent)
{
    cc::AffineTransform own;
    cc::AffineTransform parentMatrix;
    toAffine(pose, own);
    toAffine(parent, parentMatrix);
    parentMatrix = cc::AffineTransformInvert(parentMatrix);
    // The pose applies first, then the parent's inverse: x 30 under a parent at x 10 with scale 2
    // becomes 10.
    own = cc::AffineTransformConcat(own, parentMatrix);
    fromAffine(own, pose);
}

void TransformUtils::addTransform(BaseData& target, const BaseData& source)
{
    // Fields are summed, not matrices multiplied: scales 1 and 1 give 2.
    target.x += source.x;
    target.y += source.y;
    target.skewX += source.skewX;
    target.skewY += source.skewY;
    target.scaleX += source.scaleX;
    target.scaleY += source.scaleY;
}

void TransformUtils::subtractTransform(BaseData& target, const BaseData& source)
{
    target.x -= source.x;
    target.y -= source.y;
    target.skewX -= source.skewX;
    target.skewY -= source.skewY;
    target.scaleX -= source.scaleX;
    target.scaleY -= source.scaleY;
}

bool spriteContainsPoint(cc::Node* sprite, const cc::Vec2& point, cc::Vec2& outPoint)
{
    // Here outPoint keeps its old value; past this check it is written even for a miss.
    if (!sprite)
        return false;
    outPoint = sprite->convertToNodeSpace(point);
    const cc::Size& size = sprite->getContentSize();
    return cc::Rect(0.0f, 0.0f, size.width, size.height).containsPoint(outPoint);
}

} // namespace ccs
