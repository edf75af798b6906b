#pragma once
// Moving armature poses between their record form (position, skew, scale)
// and matrices. Static functions without state: every intermediate value is
// local, so the loader thread and the main thread may call them at once.

#include "math/AffineTransform.h"
#include "math/Mat4.h"
#include "math/Vec2.h"

namespace cc {
class Node;
}

namespace ccs {

class BaseData;

class TransformUtils {
public:
    // The matrix of the pose: scale, then skew (a rotation when skewX is
    // minus skewY), then the position.
    static void toAffine(const BaseData& pose, cc::AffineTransform& matrix);
    // The same matrix in a 4 x 4 (identity elsewhere).
    static void toMat4(const BaseData& pose, cc::Mat4& matrix);
    // Reads x, y, skewX, skewY, scaleX and scaleY back from a matrix; the
    // other fields of the pose are left as they are.
    static void fromAffine(const cc::AffineTransform& matrix, BaseData& pose);
    static void fromMat4(const cc::Mat4& matrix, BaseData& pose);

    // Re-expresses `pose` in the space of `parent`. A parent without an
    // inverse (a scale of 0) leaves values that are not finite.
    static void relativeToParent(BaseData& pose, const BaseData& parent);

    // Position, skew and scale of `target` plus (minus) those of `source`.
    static void addTransform(BaseData& target, const BaseData& source);
    static void subtractTransform(BaseData& target, const BaseData& source);
};

// Whether the world point lies in the node's content rectangle, edges
// included; `outPoint` receives the point in the node's space.
bool spriteContainsPoint(cc::Node* sprite, const cc::Vec2& point, cc::Vec2& outPoint);

} // namespace ccs
