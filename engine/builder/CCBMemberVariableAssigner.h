#pragma once
// Implemented by objects that take named outlets and custom properties of a
// builder document. The reader asks the target object first, then its own
// fallback assigner.

#include "base/Value.h"

namespace cc {
class Ref;
class Node;
} // namespace cc

namespace ccb {

class CCBMemberVariableAssigner {
public:
    virtual ~CCBMemberVariableAssigner() = default;

    // True when the outlet was taken.
    virtual bool assignMemberVariable(cc::Ref* target, const char* memberVariableName, cc::Node* node) = 0;

    // True when the custom property was taken.
    virtual bool assignCustomProperty(cc::Ref* target, const char* memberVariableName, const cc::Value& value)
    {
        (void)target;
        (void)memberVariableName;
        (void)value;
        return false;
    }
};

} // namespace ccb
