#pragma once
// Small engine utilities shared by every subsystem.

#include "math/Geometry.h"

#include <functional>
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

// Captures the next frame, after everything else it draws, into an image
// file (PNG or JPEG by extension, no alpha). A relative name lands in the
// writable folder. The callback gets the result and the path written. Each
// request is served by its own render command, so none is lost.
void captureScreen(const std::function<void(bool succeeded, const std::string& outputFile)>& afterCaptured,
                   const std::string& filename);
// The capture itself, run inside the renderer's flush.
void onCaptureScreen(const std::function<void(bool, const std::string&)>& afterCaptured,
                     const std::string& filename);

// Text to double, keeping at most 7 digits after the decimal point (the
// digits beyond are dropped before conversion, not rounded). An exponent is
// honoured: the point is moved first, then the cut applies, so
// "1.23456789e5" gives 123456.789. A null text gives 0.
double atof(const char* text);

} // namespace utils
} // namespace cc
