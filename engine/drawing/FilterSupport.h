#pragma once
// Helpers shared by the filter family's sources.

#include <new>

namespace cc {
class RenderTexture;
class Texture2D;
} // namespace cc

namespace cc::extension::detail {

// A new autoreleased filter; null when memory runs out.
template <class T>
T* newFilter()
{
    T* filter = new (std::nothrow) T();
    if (filter)
        filter->autorelease();
    return filter;
}

// Below the low end gives the low end; anything not below the high end
// (NaN included) gives the high end.
inline float clampParam(float value, float low, float high)
{
    if (value < low)
        return low;
    if (!(value < high))
        return high;
    return value;
}

// A new autoreleased texture of the target's pixels, top row first (as a
// sprite shows them); null when they cannot be read or uploaded.
Texture2D* textureFromTarget(RenderTexture* target);

} // namespace cc::extension::detail
