/*
 * Builds the boxed booleans, integers and doubles: each create goes through createBox, which
 * allocates the box and autoreleases it for the caller.
 */
#include "platform/DeprecatedValue.h"

namespace cc {

namespace {

template <class Box, class T>
Box* createBox(T value)
{
    auto* box = new Box(value);
    box->autorelease();
    return box;
}

} // namespace

__Bool* __Bool::create(bool value) { return createBox<__Bool>(value); }
__Integer* __Integer::create(int value) { return createBox<__Integer>(value); }
__Double* __Double::create(double value) { return createBox<__Double>(value); }

} // namespace cc
