#include "builder/CCBKeyframe.h"

namespace ccb {

CCBKeyframe::CCBKeyframe() = default;

CCBKeyframe::~CCBKeyframe()
{
    if (_object)
        _object->release();
}

void CCBKeyframe::setObject(cc::Ref* object)
{
    // Retain first: setting the object already held must not free it.
    if (object)
        object->retain();
    if (_object)
        _object->release();
    _object = object;
}

} // namespace ccb
