#pragma once
// Row kinds of the drawing extensions' bindings.
//
// The filter and vector-drawing methods do nothing on an argument count or
// a conversion that no form accepts: the call returns no value and raises
// nothing. Only a receiver that is not a live object of the class is an
// error ("invalid 'self' in function ..."), so a wrong or freed object can
// never reach the engine.
//
//   quiet("setParameter", M<&SaturationFilter::setParameter>{})
//   quiet("create", S<create0>{}, S<create1>{})      // forms tried in order

#include "lua/LuaBinder.h"

namespace cc {
namespace lua {

// A row whose count and argument mismatches return nothing; a bad receiver
// raises the invalid-self text.
template <class... Forms>
MethodRow quiet(const char* name, Forms... forms)
{
    return row<OVERLOADED>(name, forms...)
        .withCount(text::SILENT)
        .withArgs(text::SILENT)
        .withSelf(text::INVALID_SELF);
}

} // namespace lua
} // namespace cc
