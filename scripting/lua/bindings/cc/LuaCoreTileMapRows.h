#pragma once
// Lua type names of the parallax node, the tile-map classes and the TGA
// tile map (the component is named with the module's first classes).

#include "lua/bindings/cc/LuaCoreBindings.h"

namespace cc {
class ParallaxNode;
class TMXObjectGroup;
class TMXLayerInfo;
class TMXTilesetInfo;
class TMXMapInfo;
class TMXLayer;
class TMXTiledMap;
class TileMapAtlas;
} // namespace cc

CORVID_LUA_TYPE(cc::ParallaxNode, "cc.ParallaxNode")
CORVID_LUA_TYPE(cc::TMXObjectGroup, "cc.TMXObjectGroup")
CORVID_LUA_TYPE(cc::TMXLayerInfo, "cc.TMXLayerInfo")
CORVID_LUA_TYPE(cc::TMXTilesetInfo, "cc.TMXTilesetInfo")
CORVID_LUA_TYPE(cc::TMXMapInfo, "cc.TMXMapInfo")
CORVID_LUA_TYPE(cc::TMXLayer, "cc.TMXLayer")
CORVID_LUA_TYPE(cc::TMXTiledMap, "cc.TMXTiledMap")
CORVID_LUA_TYPE(cc::TileMapAtlas, "cc.TileMapAtlas")
