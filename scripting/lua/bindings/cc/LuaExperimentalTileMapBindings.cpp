// The faster tile maps in `ccexp`: ccexp.TMXTiledMap and ccexp.TMXLayer,
// registered in the stack's experimental slot, and the layer's two-result
// getTileGIDAt added in the slot after it.
//
// Cell calls go through the layer, which checks every coordinate against the
// tile array it holds (not only against the size a script may have set), so
// a cell outside reads as empty and is never written.

#include "lua/bindings/cc/LuaExperimentalTileMap.h"

#include "lua/LuaBinderRecords.h"
#include "lua/LuaStack.h"
#include "lua/bindings/cc/LuaCoreTileMapRows.h"

#include "2d/tilemaps/FastTMXLayer.h"
#include "2d/tilemaps/FastTMXTiledMap.h"
#include "2d/Sprite.h"
#include "2d/tilemaps/TMXObjectGroup.h"
#include "2d/tilemaps/TMXXMLParser.h"

#include <cstdint>

CORVID_LUA_TYPE(cc::experimental::TMXTiledMap, "ccexp.TMXTiledMap")
CORVID_LUA_TYPE(cc::experimental::TMXLayer, "ccexp.TMXLayer")

namespace cc {

using namespace lua;
using FastLayer = experimental::TMXLayer;
using FastMap = experimental::TMXTiledMap;

namespace {

// ---- ccexp.TMXTiledMap ----

constexpr Vector<TMXObjectGroup*>& (TMXMapNode::*mapGetObjectGroups)() = &TMXMapNode::getObjectGroups;
constexpr ValueMap& (TMXMapNode::*mapGetProperties)() = &TMXMapNode::getProperties;

const MethodRow kFastMapRows[] = {
    row<SINGLE>("setObjectGroups", M<&FastMap::setObjectGroups, FastMap>{}),
    row<SINGLE>("getProperty", M<&FastMap::getProperty, FastMap>{}),
    row<SINGLE>("setMapSize", M<&FastMap::setMapSize, FastMap>{}),
    row<SINGLE>("getObjectGroup", M<&FastMap::getObjectGroup, FastMap>{}),
    row<SINGLE>("getObjectGroups", M<mapGetObjectGroups, FastMap>{}),
    row<SINGLE>("getTileSize", M<&FastMap::getTileSize, FastMap>{}),
    row<SINGLE>("getMapSize", M<&FastMap::getMapSize, FastMap>{}),
    row<SINGLE>("getProperties", M<mapGetProperties, FastMap>{}),
    row<SINGLE>("getPropertiesForGID", M<&FastMap::getPropertiesForGID, FastMap>{}),
    row<SINGLE>("setTileSize", M<&FastMap::setTileSize, FastMap>{}),
    row<SINGLE>("setProperties", M<&FastMap::setProperties, FastMap>{}),
    row<SINGLE>("getLayer", M<&FastMap::getLayer>{}),
    row<SINGLE>("getMapOrientation", M<&FastMap::getMapOrientation, FastMap>{}),
    row<SINGLE>("setMapOrientation", M<&FastMap::setMapOrientation, FastMap>{}),
    row<SINGLE>("create", S<&FastMap::create>{}),
    row<SINGLE>("createWithXML", S<&FastMap::createWithXML>{}),
};

// ---- ccexp.TMXLayer ----

// Nil infos pass as null: the layer's set-up refuses a layer or map info it
// does not have (nil result); without a tile set the layer draws nothing.
FastLayer* layerCreate(Opt<TMXTilesetInfo*> tileset, Opt<TMXLayerInfo*> layerInfo, Opt<TMXMapInfo*> mapInfo)
{
    return FastLayer::create(tileset, layerInfo, mapInfo);
}
// The layer retains the new set and releases the old one; nil clears it.
void layerSetTileSet(FastLayer* self, Opt<TMXTilesetInfo*> tileset) { self->setTileSet(tileset); }
// A nil sprite is ignored by the layer.
void layerSetupTileSprite(FastLayer* self, Opt<Sprite*> sprite, const Vec2& pos, uint32_t gid)
{
    self->setupTileSprite(sprite, pos, gid);
}

constexpr void (FastLayer::*layerSetTileGID2)(uint32_t, const Vec2&) = &FastLayer::setTileGID;
constexpr void (FastLayer::*layerSetTileGID3)(uint32_t, const Vec2&, TMXTileFlags) = &FastLayer::setTileGID;
constexpr ValueMap& (FastLayer::*layerGetProperties)() = &FastLayer::getProperties;

const MethodRow kFastLayerRows[] = {
    constructorRow<FastLayer>("ccexp.TMXLayer:TMXLayer", "lua_cc_experimental_TMXLayer_constructor"),
    row<SINGLE>("getPositionAt", M<&FastLayer::getPositionAt>{}),
    row<SINGLE>("setLayerOrientation", M<&FastLayer::setLayerOrientation>{}),
    row<SINGLE>("getLayerSize", M<&FastLayer::getLayerSize>{}),
    row<SINGLE>("setMapTileSize", M<&FastLayer::setMapTileSize>{}),
    row<SINGLE>("getLayerOrientation", M<&FastLayer::getLayerOrientation>{}),
    row<SINGLE>("setProperties", M<&FastLayer::setProperties>{}),
    row<SINGLE>("setLayerName", M<&FastLayer::setLayerName>{}),
    row<SINGLE>("removeTileAt", M<&FastLayer::removeTileAt>{}),
    row<SINGLE>("getProperties", M<layerGetProperties>{}),
    row<SINGLE>("setupTiles", M<&FastLayer::setupTiles>{}),
    row<SINGLE>("setupTileSprite", F<layerSetupTileSprite>{}),
    // Count and conversion failures alike name 2.
    row<OVERLOADED, 2>("setTileGID", M<layerSetTileGID2>{}, M<layerSetTileGID3>{}),
    row<SINGLE>("getMapTileSize", M<&FastLayer::getMapTileSize>{}),
    row<SINGLE>("getProperty", M<&FastLayer::getProperty>{}),
    row<SINGLE>("setLayerSize", M<&FastLayer::setLayerSize>{}),
    row<SINGLE>("getLayerName", M<&FastLayer::getLayerName>{}),
    row<SINGLE>("setTileSet", F<layerSetTileSet>{}),
    row<SINGLE>("getTileSet", M<&FastLayer::getTileSet>{}),
    row<SINGLE>("getTileAt", M<&FastLayer::getTileAt>{}),
    row<SINGLE>("create", S<layerCreate>{}),
};

// The id (flag bits cleared) and 0; with a second argument, which must be a
// number but is not used, the id and the flag bits as a signed 32-bit
// number (a horizontal flip reads negative).
Results<uint32_t, int32_t> layerGetTileGIDAt1(FastLayer* self, const Vec2& pos)
{
    return Results<uint32_t, int32_t>(self->getTileGIDAt(pos), 0);
}
Results<uint32_t, int32_t> layerGetTileGIDAt2(FastLayer* self, const Vec2& pos, int32_t)
{
    TMXTileFlags flags = TMXTileFlags(0);
    const uint32_t gid = self->getTileGIDAt(pos, &flags);
    return Results<uint32_t, int32_t>(gid, int32_t(uint32_t(flags) & uint32_t(kTMXFlipedAll)));
}

// A conversion that fails gives no results and raises nothing.
const MethodRow kFastLayerManualRows[] = {
    row<DEFAULTS, 1>("getTileGIDAt", F<layerGetTileGIDAt1>{}, F<layerGetTileGIDAt2>{}).withArgs(text::SILENT),
};

int registerExperimentalBindings(lua_State* L)
{
    registerModule(L, "ccexp",
                   {declareClass<FastMap>("cc.Node", kFastMapRows), declareClass<FastLayer>("cc.Node", kFastLayerRows)},
                   {"ccexp.TMXTiledMap", "ccexp.TMXLayer"});
    return 1;
}

int registerExperimentalManualBindings(lua_State* L)
{
    if (!L)
        return 0;
    registerModule(L, "ccexp", {extendClass("ccexp.TMXLayer", kFastLayerManualRows)});
    return 0;
}

} // namespace

void addLuaExperimentalTileMapModule()
{
    static bool added = false;
    if (added)
        return;
    added = true;
    LuaStack::addModule(LuaStack::SLOT_EXPERIMENTAL, "experimental", registerExperimentalBindings);
    LuaStack::addModule(LuaStack::SLOT_EXPERIMENTAL_MANUAL, "experimental manual", registerExperimentalManualBindings);
}

} // namespace cc
