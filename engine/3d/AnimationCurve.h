#pragma once
// A key-frame curve of N floats per key (3 for translation and scale, 4 for
// rotation quaternions x, y, z, w), evaluated at a fraction of the clip.

#include "base/Ref.h"
#include "math/Quaternion.h"

#include <cstring>
#include <functional>
#include <new>
#include <vector>

namespace cc {

class AnimationCurveBase {
public:
    enum class EvaluateType {
        LINEAR = 0,
        NEAREST = 1,
        QUAT_SLERP = 2,
        USER_FUNCTION = 3,
    };
};

template <int componentSize>
class AnimationCurve : public Ref, public AnimationCurveBase {
public:
    // Copies count key times and count x componentSize values; null for a
    // count below 1 or missing arrays.
    static AnimationCurve* create(const float* keytime, const float* value, int count)
    {
        if (count < 1 || !keytime || !value)
            return nullptr;
        auto* curve = new (std::nothrow) AnimationCurve();
        if (!curve)
            return nullptr;
        curve->_keytime.assign(keytime, keytime + count);
        curve->_value.assign(value, value + size_t(count) * componentSize);
        curve->_count = count;
        curve->autorelease();
        return curve;
    }

    // Writes componentSize floats: the first key at or before the first time,
    // the last key at or after the last, else the type's interpolation
    // between the two keys around the time.
    void evaluate(float time, float* dst, EvaluateType type) const
    {
        if (_count == 1 || time <= _keytime[0]) {
            std::memcpy(dst, &_value[0], sizeof(float) * componentSize);
            return;
        }
        if (time >= _keytime[size_t(_count - 1)]) {
            std::memcpy(dst, &_value[size_t(_count - 1) * componentSize], sizeof(float) * componentSize);
            return;
        }
        const int index = determineIndex(time);
        const float* from = &_value[size_t(index) * componentSize];
        const float* to = &_value[size_t(index + 1) * componentSize];
        const float span = _keytime[size_t(index + 1)] - _keytime[size_t(index)];
        // A zero-length (or reversed) span takes the later key instead of
        // dividing by the span, which would write NaN or run backwards.
        if (!(span > 0.0f)) {
            if (type != EvaluateType::USER_FUNCTION)
                std::memcpy(dst, to, sizeof(float) * componentSize);
            else if (_evaluateFun)
                _evaluateFun(time, dst);
            return;
        }
        const float t = (time - _keytime[size_t(index)]) / span;
        switch (type) {
        case EvaluateType::LINEAR:
            for (int i = 0; i < componentSize; ++i)
                dst[i] = from[i] + (to[i] - from[i]) * t;
            break;
        case EvaluateType::NEAREST:
            std::memcpy(dst, t > 0.5f ? to : from, sizeof(float) * componentSize);
            break;
        case EvaluateType::QUAT_SLERP:
            if (componentSize == 4) {
                const Quaternion q1(from[0], from[1], from[2], from[3]);
                const Quaternion q2(to[0], to[1], to[2], to[3]);
                Quaternion q;
                if (t >= 0.0f)
                    Quaternion::slerp(q1, q2, t, &q);
                else
                    Quaternion::slerp(q2, q1, t, &q);
                dst[0] = q.x;
                dst[1] = q.y;
                dst[2] = q.z;
                dst[3] = q.w;
            }
            break;
        case EvaluateType::USER_FUNCTION:
            if (_evaluateFun)
                _evaluateFun(time, dst);
            break;
        }
    }

    // Not used by the engine itself.
    void setEvaluateFun(std::function<void(float, float*)> fun) { _evaluateFun = std::move(fun); }

    float getStartTime() const { return _keytime[0]; }
    float getEndTime() const { return _keytime[size_t(_count - 1)]; }
    int getCount() const { return _count; }

protected:
    AnimationCurve() = default;

    // The key i with keytime[i] <= time <= keytime[i + 1]; the search stops at
    // count - 2, not count - 1, so keytime[mid + 1] stays inside. Called only with
    // time strictly inside the first and last key times; key times that do
    // not ascend fall back to a linear scan, and finally to the key pair
    // before the last, so the result is always a valid pair.
    int determineIndex(float time) const
    {
        int low = 0;
        int high = _count - 2;
        while (low <= high) {
            const int mid = low + (high - low) / 2;
            if (time >= _keytime[size_t(mid)] && time <= _keytime[size_t(mid + 1)])
                return mid;
            if (time < _keytime[size_t(mid)])
                high = mid - 1;
            else
                low = mid + 1;
        }
        for (int i = 0; i + 1 < _count; ++i)
            if (time >= _keytime[size_t(i)] && time <= _keytime[size_t(i + 1)])
                return i;
        return _count - 2;
    }

    std::vector<float> _value;
    std::vector<float> _keytime;
    int _count = 0;
    std::function<void(float, float*)> _evaluateFun;
};

} // namespace cc
