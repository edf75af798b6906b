#pragma once
// What the two TMX map nodes (the batch map and the faster map) share:
// adding one layer node per visible layer, and looking up object groups and
// properties by name.

#include "base/Value.h"
#include "base/Vector.h"

#include <functional>
#include <string>

namespace cc {

class Node;
class TMXLayerInfo;
class TMXMapInfo;
class TMXObjectGroup;

// Adds makeLayer's node of each visible layer to map with the layer's
// number as z-order and tag (a layer without a node still takes its
// number), growing the map's content size to cover each.
void addTMXLayerNodes(Node* map, TMXMapInfo* mapInfo, const std::function<Node*(TMXLayerInfo*)>& makeLayer);

TMXObjectGroup* findTMXObjectGroup(const Vector<TMXObjectGroup*>& groups, const std::string& groupName);

// The value under the key, or a null value.
Value findTMXProperty(const ValueMap& properties, const std::string& name);
Value findTMXProperty(const ValueMapIntKey& properties, int gid);

} // namespace cc
