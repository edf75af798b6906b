#pragma once
// Small engine utilities shared by every subsystem.

#include "math/Geometry.h"

#include <string>
#include <vector>

namespace cc {

class Node;

// The engine version text.
const char* engineVersion();

namespace utils {

// Every descendant of node that Node::enumerateChildren reports for the name
// path, in the order reported (not retained).
std::vector<Node*> findChildren(const Node& node, const std::string& name);

// World-space box covering the node and its visible descendants; the empty
// rectangle when nothing has extent.
Rect getCascadeBoundingBox(Node* node);

// Wall-clock seconds since the epoch, microsecond resolution.
double gettime();

// Text to double, keeping at most 7 digits after the decimal point (the
// digits beyond are dropped before conversion, not rounded). An exponent is
// honoured: the point is moved first, then the cut applies, so
// "1.23456789e5" gives 123456.789. A null text gives 0.
double atof(const char* text);

} // namespace utils
} // namespace cc
