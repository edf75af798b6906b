#pragma once
// One keyframe of a builder timeline: its time, easing and value.

#include "base/Ref.h"
#include "base/Value.h"

namespace ccb {

class CCBKeyframe : public cc::Ref {
public:
    CCBKeyframe();
    ~CCBKeyframe() override;

    // The value's shape depends on the property type: a list [x, y], a
    // float, a bool, a byte or a map {"r", "g", "b"}.
    const cc::Value& getValue() { return _value; }
    void setValue(const cc::Value& value) { _value = value; }

    // An object value (the sprite frame of a "displayFrame" keyframe); retained.
    cc::Ref* getObject() const { return _object; }
    void setObject(cc::Ref* object);

    float getTime() const { return _time; }
    void setTime(float time) { _time = time; }

    int getEasingType() const { return _easingType; }
    void setEasingType(int easingType) { _easingType = easingType; }

    float getEasingOpt() const { return _easingOpt; }
    void setEasingOpt(float easingOpt) { _easingOpt = easingOpt; }

private:
    cc::Value _value;
    cc::Ref* _object = nullptr;
    float _time = 0.0f;
    int _easingType = 0;
    float _easingOpt = 0.0f;
};

} // namespace ccb
