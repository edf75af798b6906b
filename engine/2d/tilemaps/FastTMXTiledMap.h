#pragma once
// A TMX map whose layers are the faster experimental::TMXLayer: the same
// map-level behaviour as TMXTiledMap, a different layer renderer.

#include "2d/tilemaps/TMXMapNode.h"

#include <string>

namespace cc {
namespace experimental {

class TMXLayer;

class TMXTiledMap : public TMXMapNode {
public:
    static TMXTiledMap* create(const std::string& tmxFile);
    static TMXTiledMap* createWithXML(const std::string& tmxString, const std::string& resourcePath);

    TMXTiledMap() = default;
    ~TMXTiledMap() override = default;

    TMXLayer* getLayer(const std::string& layerName) const;

    std::string getDescription() const override;

protected:
    Node* makeLayerNode(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo) override;
};

} // namespace experimental
} // namespace cc
