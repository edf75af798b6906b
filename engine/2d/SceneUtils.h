#pragma once
// Utilities over the scene graph and the frame it draws: node search, a
// node's cascaded bounding box, and screen capture.

#include "math/Geometry.h"

#include <functional>
#include <string>
#include <vector>

namespace cc {

class Node;

namespace utils {

// Every descendant of node that Node::enumerateChildren reports for the name
// path, in the order reported (not retained).
std::vector<Node*> findChildren(const Node& node, const std::string& name);

// World-space box covering the node and its visible descendants; the empty
// rectangle when nothing has extent.
Rect getCascadeBoundingBox(Node* node);

// Captures the next frame, after everything else it draws, into an image
// file (PNG or JPEG by extension, no alpha). A relative name lands in the
// writable folder. The callback gets the result and the path written, once.
// Each request is served by its own render command, so none is lost; one
// made while a frame is drawn (from a capture's callback) captures the next
// frame. Requests still open when the main loop ends are dropped unanswered.
void captureScreen(const std::function<void(bool succeeded, const std::string& outputFile)>& afterCaptured,
                   const std::string& filename);
// The capture itself, run inside the renderer's flush.
void onCaptureScreen(const std::function<void(bool, const std::string&)>& afterCaptured,
                     const std::string& filename);

} // namespace utils
} // namespace cc
