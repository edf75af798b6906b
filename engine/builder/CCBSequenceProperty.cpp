/*
 * Starts a property empty; the constructor's init call never reaches a subclass override.
 */
#include "builder/CCBSequenceProperty.h"

namespace ccb {

CCBSequenceProperty::CCBSequenceProperty()
{
    init();
}

CCBSequenceProperty::~CCBSequenceProperty() = default;

bool CCBSequenceProperty::init()
{
    return true;
}

} // namespace ccb
