/*
 * Builds a map's children from its parsed layers and holds the lookups behind the map node's
 * getters. Both property lookups return a copy, so changing the result leaves the map's data
 * alone.
 */
#include "2d/tilemaps/TMXMapSupport.h"

#include "2d/Node.h"
#include "2d/tilemaps/TMXObjectGroup.h"
#include "2d/tilemaps/TMXXMLParser.h"

#include <algorithm>

namespace cc {

void addTMXLayerNodes(Node* map, TMXMapInfo* mapInfo, const std::function<Node*(TMXLayerInfo*)>& makeLayer)
{
    int idx = 0;
    for (TMXLayerInfo* layerInfo : mapInfo->getLayers()) {
        if (!layerInfo || !layerInfo->_visible)
            continue;
        if (Node* layer = makeLayer(layerInfo)) {
            map->addChild(layer, idx, idx);
            const Size& own = map->getContentSize();
            const Size& size = layer->getContentSize();
            // Each side grows on its own: layers of 320 x 480 and 640 x 240 give a map of 640 x
            // 480.
            map->setContentSize(Size(std::max(own.width, size.width), std::max(own.height, size.height)));
        }
        // Counted even when makeLayer gave null: if the second of three visible layers has no
        // node, the children get 0 and 2. Hidden layers never reach this line.
        idx++;
    }
}

// The first group wins when names repeat; the returned pointer is still owned by the vector.
TMXObjectGroup* findTMXObjectGroup(const Vector<TMXObjectGroup*>& groups, const std::string& groupName)
{
    for (TMXObjectGroup* group : groups) {
        if (group && group->getGroupName() == groupName)
            return group;
    }
    return nullptr;
}

Value findTMXProperty(const ValueMap& properties, const std::string& name)
{
    auto it = properties.find(name);
    return it != properties.end() ? it->second : Value();
}

Value findTMXProperty(const ValueMapIntKey& properties, int gid)
{
    auto it = properties.find(gid);
    return it != properties.end() ? it->second : Value();
}

} // namespace cc
