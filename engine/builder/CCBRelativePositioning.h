#pragma once
// How positions and scales read from builder files become absolute values
// against a container: the position types, the scale types and the
// process-wide resolution scale (kept on CCBReader). Used by the node
// loaders when they read properties and by the animation manager when it
// animates positions and scales.

#include "math/Geometry.h"

#include <string>

namespace cc {
class Node;
}

namespace ccb {

class CCBRelativePositioning {
public:
    enum class PositionType : int {
        RELATIVE_BOTTOM_LEFT = 0,
        RELATIVE_TOP_LEFT = 1,
        RELATIVE_TOP_RIGHT = 2,
        RELATIVE_BOTTOM_RIGHT = 3,
        PERCENT = 4,
        MULTIPLY_RESOLUTION = 5,
    };

    enum class ScaleType : int {
        ABSOLUTE = 0,
        MULTIPLY_RESOLUTION = 1,
    };

    // The absolute position of (x, y) of the given position type in a
    // container of the given size. Percentages truncate towards zero; an
    // unknown type gives (0, 0).
    static cc::Vec2 getAbsolutePosition(float x, float y, int type, const cc::Size& containerSize);
    static cc::Vec2 getAbsolutePosition(const cc::Vec2& point, int type, const cc::Size& containerSize)
    {
        return getAbsolutePosition(point.x, point.y, type, containerSize);
    }

    // Sets the node's X and Y scale; scale type 1 multiplies both by the
    // resolution scale first. The property name is not used.
    static void setRelativeScale(cc::Node* node, float scaleX, float scaleY, int type,
                                 const std::string& propertyName);

    // int(extent x percent / 100) as a float: truncation towards zero,
    // saturating at the ends of the integer range (NaN gives 0).
    static float truncatePercent(float extent, float percent);
};

} // namespace ccb
