#pragma once

namespace cc {

// Objects that can copy themselves.
class Clonable {
public:
    // A new object of the same kind.
    virtual Clonable* clone() const = 0;
    virtual ~Clonable() = default;
};

} // namespace cc
