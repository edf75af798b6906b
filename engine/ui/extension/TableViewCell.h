#pragma once
// A cell of a table view: a plain node with the index it shows (-1 none).

#include "2d/Node.h"

#include <cstdint>

namespace cc::extension {

class TableViewCell : public Node {
public:
    // A plain node of this class, autoreleased; null when init fails.
    static TableViewCell* create();

    TableViewCell() = default;

    // Index -1.
    void reset() { _idx = -1; }
    int64_t getIdx() const { return _idx; }
    void setIdx(int64_t idx) { _idx = idx; }

private:
    int64_t _idx = -1;
};

} // namespace cc::extension
