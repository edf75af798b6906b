/*
 * Turns coordinates and scales read from builder documents into absolute values. The type number
 * picks the corner or unit a pair is measured in, and the container size supplies the far edges.
 * The resolution scale is fetched from CCBReader at each call that needs it, so changing it later
 * does not alter results already computed.
 */
#include "builder/CCBRelativePositioning.h"

#include "builder/CCBReader.h"

#include "2d/Node.h"

#include <cmath>
#include <limits>

namespace ccb {

cc::Vec2 CCBRelativePositioning::getAbsolutePosition(float x, float y, int type, const cc::Size& containerSize)
{
    const float w = containerSize.width;
    const float h = containerSize.height;
    switch (static_cast<PositionType>(type)) {
    case PositionType::RELATIVE_BOTTOM_LEFT:
        return cc::Vec2(x, y);
    case PositionType::RELATIVE_TOP_LEFT:
        return cc::Vec2(x, h - y);
    case PositionType::RELATIVE_TOP_RIGHT:
        // Offsets run inwards from the corner: (10, 20) in a 480 x 320 container gives (470, 300).
        return cc::Vec2(w - x, h - y);
    case PositionType::RELATIVE_BOTTOM_RIGHT:
        return cc::Vec2(w - x, y);
    case PositionType::PERCENT:
        return cc::Vec2(truncatePercent(w, x), truncatePercent(h, y));
    case PositionType::MULTIPLY_RESOLUTION: {
        const float scale = CCBReader::getResolutionScale();
        return cc::Vec2(x * scale, y * scale);
    }
    }
    return cc::Vec2::ZERO;
}

float CCBRelativePositioning::truncatePercent(float extent, float percent)
{
    // 50 percent of 333 is 166.5 and becomes 166; -166.5 becomes -166.
    const float value = extent * percent / 100.0f;
    // Truncation towards zero, saturating at the ends of the integer range;
    // NaN gives 0.
    if (std::isnan(value))
        return 0.0f;
    // Checked before the cast below, because converting an out-of-range float to int is undefined.
    if (value >= 2147483648.0f)
        return static_cast<float>(std::numeric_limits<int>::max());
    if (value <= -2147483648.0f)
        return static_cast<float>(std::numeric_limits<int>::min());
    return static_cast<float>(static_cast<int>(value));
}

void CCBRelativePositioning::setRelativeScale(cc::Node* node, float scaleX, float scaleY, int type,
                                              const std::string&)
{
    if (!node)
        return;
    if (type == static_cast<int>(ScaleType::MULTIPLY_RESOLUTION)) {
        const float scale = CCBReader::getResolutionScale();
        scaleX *= scale;
        scaleY *= scale;
    }
    node->setScaleX(scaleX);
    node->setScaleY(scaleY);
}

} // namespace ccb
