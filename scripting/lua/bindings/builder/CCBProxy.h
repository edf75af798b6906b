#pragma once
// The layer through which scripts read builder documents: it makes readers
// on the shared loader library, reads documents with itself as their owner,
// names the Lua type of a read node and hands a node's taps or control
// events to a Lua function.

#include "2d/Layer.h"

namespace ccb {
class CCBReader;
} // namespace ccb

class CCBProxy : public cc::Layer {
public:
    ~CCBProxy() override = default;

    // An initialised, autoreleased proxy the size of the window; null when
    // it cannot be made.
    static CCBProxy* create();

    // A reader on the shared loader library, autoreleased.
    ccb::CCBReader* createCCBReader();
    // The root of the document, read with this proxy as owner when
    // `setOwner` is set; null for no name, an empty name or no reader.
    cc::Node* readCCBFromFile(const char* fileName, ccb::CCBReader* reader, bool setOwner = true);
    // The Lua type a node is cast to ("No Support" for a class without one),
    // null for no node.
    const char* getNodeTypeName(cc::Node* node);
    // Records the Lua function `handler` for a menu item's taps, or for
    // each control event of `controlEvents` on a control. Each recorded
    // kind owns an id of its own for the function; an id nothing records
    // is released.
    void setCallback(cc::Node* node, int handler, int controlEvents = 1);
};
