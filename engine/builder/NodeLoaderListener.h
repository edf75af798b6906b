#pragma once
// Implemented by nodes (or a reader's listener) that want to know when a node
// of a builder document has been read with its properties and children.

namespace cc {
class Node;
} // namespace cc

namespace ccb {

class NodeLoader;

class NodeLoaderListener {
public:
    virtual ~NodeLoaderListener() = default;
    virtual void nodeLoaded(cc::Node* node, NodeLoader* nodeLoader) = 0;
};

} // namespace ccb
