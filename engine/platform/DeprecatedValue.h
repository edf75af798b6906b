#pragma once
// Boxed values: reference-counted wrappers of one boolean, integer or double,
// as older script interfaces hand them over in engine arrays.

#include "base/Clonable.h"
#include "base/Ref.h"

namespace cc {

template <class T>
class __BoxedValue : public Ref, public Clonable {
public:
    explicit __BoxedValue(T value) : _value(value) {}
    T getValue() const { return _value; }

private:
    T _value;
};

class __Bool : public __BoxedValue<bool> {
public:
    using __BoxedValue::__BoxedValue;
    // A new autoreleased box.
    static __Bool* create(bool value);
    __Bool* clone() const override { return create(getValue()); }
};

class __Integer : public __BoxedValue<int> {
public:
    using __BoxedValue::__BoxedValue;
    static __Integer* create(int value);
    __Integer* clone() const override { return create(getValue()); }
};

class __Double : public __BoxedValue<double> {
public:
    using __BoxedValue::__BoxedValue;
    static __Double* create(double value);
    __Double* clone() const override { return create(getValue()); }
};

} // namespace cc
