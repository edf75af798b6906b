// Lua classes of the parallax node, the tile maps and components.

#include "lua/bindings/cc/LuaCoreTileMapRows.h"

#include "lua/LuaBinderRecords.h"
#include "lua/bindings/cc/LuaCoreClassRows.h"

#include "2d/ParallaxNode.h"
#include "2d/Sprite.h"
#include "2d/tilemaps/TMXLayer.h"
#include "2d/tilemaps/TMXObjectGroup.h"
#include "2d/tilemaps/TMXTiledMap.h"
#include "2d/tilemaps/TMXXMLParser.h"
#include "2d/tilemaps/TileMapAtlas.h"
#include "2d/Component.h"

#include <algorithm>
#include <vector>

namespace cc {
namespace lua {

// The ids table of cc.TMXLayer:setTiles: a table of length 1 or more (an
// empty table, or any other value, is refused with the row's text). Its
// numbers are read for the call, with raw access, so reading raises no
// Lua error.
struct TileIdTable {
    lua_State* L;
    int index;
};
template <>
struct Arg<TileIdTable> {
    using Store = TileIdTable;
    static bool read(lua_State* L, int lo, Store& out)
    {
        out = TileIdTable{L, lo};
        return lua_istable(L, lo) && lua_objlen(L, lo) > 0;
    }
    static TileIdTable get(const Store& s) { return s; }
};

} // namespace lua

using namespace lua;

namespace {

// ---- cc.ParallaxNode ----

// The four-argument form shadows the node's addChild; a nil child is refused
// by its object argument.
void parallaxAddChild(ParallaxNode* self, Node* child, int z, const Vec2& ratio, const Vec2& offset)
{
    self->addChild(child, z, ratio, offset);
}
constexpr ParallaxNode* (*parallaxCreate)() = &ParallaxNode::create;

const MethodRow kParallaxNodeRows[] = {
    row<SINGLE>("addChild", F<parallaxAddChild>{}),
    row<SINGLE>("removeAllChildrenWithCleanup", M<&ParallaxNode::removeAllChildrenWithCleanup>{}),
    row<SINGLE>("create", S<parallaxCreate>{}),
};

// ---- cc.TMXObjectGroup ----

constexpr ValueMap& (TMXObjectGroup::*groupGetProperties)() = &TMXObjectGroup::getProperties;
constexpr ValueVector& (TMXObjectGroup::*groupGetObjects)() = &TMXObjectGroup::getObjects;

const MethodRow kTMXObjectGroupRows[] = {
    constructorRow<TMXObjectGroup>("cc.TMXObjectGroup:TMXObjectGroup", "lua_cc_TMXObjectGroup_constructor"),
    row<SINGLE>("getGroupName", M<&TMXObjectGroup::getGroupName>{}),
    row<SINGLE>("setGroupName", M<&TMXObjectGroup::setGroupName>{}),
    row<SINGLE>("getPositionOffset", M<&TMXObjectGroup::getPositionOffset>{}),
    row<SINGLE>("setPositionOffset", M<&TMXObjectGroup::setPositionOffset>{}),
    row<SINGLE>("getProperty", M<&TMXObjectGroup::getProperty>{}),
    row<SINGLE>("getProperties", M<groupGetProperties>{}),
    row<SINGLE>("setProperties", M<&TMXObjectGroup::setProperties>{}),
    row<SINGLE>("getObject", M<&TMXObjectGroup::getObject>{}),
    row<SINGLE>("getObjects", M<groupGetObjects>{}),
    row<SINGLE>("setObjects", M<&TMXObjectGroup::setObjects>{}),
};

// ---- cc.TMXLayerInfo, cc.TMXTilesetInfo ----

const MethodRow kTMXLayerInfoRows[] = {
    constructorRow<TMXLayerInfo>("cc.TMXLayerInfo:TMXLayerInfo", "lua_cc_TMXLayerInfo_constructor"),
    row<SINGLE>("getProperties", M<&TMXLayerInfo::getProperties>{}),
    row<SINGLE>("setProperties", M<&TMXLayerInfo::setProperties>{}),
};

const MethodRow kTMXTilesetInfoRows[] = {
    constructorRow<TMXTilesetInfo>("cc.TMXTilesetInfo:TMXTilesetInfo", "lua_cc_TMXTilesetInfo_constructor"),
    row<SINGLE>("getRectForGID", M<&TMXTilesetInfo::getRectForGID>{}),
};

// ---- cc.TMXMapInfo ----

constexpr Vector<TMXLayerInfo*>& (TMXMapInfo::*mapInfoGetLayers)() = &TMXMapInfo::getLayers;
constexpr Vector<TMXTilesetInfo*>& (TMXMapInfo::*mapInfoGetTilesets)() = &TMXMapInfo::getTilesets;
constexpr Vector<TMXObjectGroup*>& (TMXMapInfo::*mapInfoGetObjectGroups)() = &TMXMapInfo::getObjectGroups;
constexpr ValueMap& (TMXMapInfo::*mapInfoGetProperties)() = &TMXMapInfo::getProperties;

// Registered without a base: its objects answer these rows alone.
const MethodRow kTMXMapInfoRows[] = {
    constructorRow<TMXMapInfo>("cc.TMXMapInfo:TMXMapInfo", "lua_cc_TMXMapInfo_constructor"),
    row<SINGLE>("create", S<&TMXMapInfo::create>{}),
    row<SINGLE>("createWithXML", S<&TMXMapInfo::createWithXML>{}),
    row<SINGLE>("initWithTMXFile", M<&TMXMapInfo::initWithTMXFile>{}),
    row<SINGLE>("initWithXML", M<&TMXMapInfo::initWithXML>{}),
    row<SINGLE>("parseXMLFile", M<&TMXMapInfo::parseXMLFile>{}),
    row<SINGLE>("parseXMLString", M<&TMXMapInfo::parseXMLString>{}),
    row<SINGLE>("getOrientation", M<&TMXMapInfo::getOrientation>{}),
    row<SINGLE>("setOrientation", M<&TMXMapInfo::setOrientation>{}),
    row<SINGLE>("getMapSize", M<&TMXMapInfo::getMapSize>{}),
    row<SINGLE>("setMapSize", M<&TMXMapInfo::setMapSize>{}),
    row<SINGLE>("getTileSize", M<&TMXMapInfo::getTileSize>{}),
    row<SINGLE>("setTileSize", M<&TMXMapInfo::setTileSize>{}),
    row<SINGLE>("getLayers", M<mapInfoGetLayers>{}),
    row<SINGLE>("setLayers", M<&TMXMapInfo::setLayers>{}),
    row<SINGLE>("getTilesets", M<mapInfoGetTilesets>{}),
    row<SINGLE>("setTilesets", M<&TMXMapInfo::setTilesets>{}),
    row<SINGLE>("getObjectGroups", M<mapInfoGetObjectGroups>{}),
    row<SINGLE>("setObjectGroups", M<&TMXMapInfo::setObjectGroups>{}),
    row<SINGLE>("getProperties", M<mapInfoGetProperties>{}),
    row<SINGLE>("setProperties", M<&TMXMapInfo::setProperties>{}),
    row<SINGLE>("getTileProperties", M<&TMXMapInfo::getTileProperties>{}),
    row<SINGLE>("setTileProperties", M<&TMXMapInfo::setTileProperties>{}),
    row<SINGLE>("getParentElement", M<&TMXMapInfo::getParentElement>{}),
    row<SINGLE>("setParentElement", M<&TMXMapInfo::setParentElement>{}),
    row<SINGLE>("getParentGID", M<&TMXMapInfo::getParentGID>{}),
    row<SINGLE>("setParentGID", M<&TMXMapInfo::setParentGID>{}),
    row<SINGLE>("getLayerAttribs", M<&TMXMapInfo::getLayerAttribs>{}),
    row<SINGLE>("setLayerAttribs", M<&TMXMapInfo::setLayerAttribs>{}),
    row<SINGLE>("isStoringCharacters", M<&TMXMapInfo::isStoringCharacters>{}),
    row<SINGLE>("setStoringCharacters", M<&TMXMapInfo::setStoringCharacters>{}),
    row<SINGLE>("getCurrentString", M<&TMXMapInfo::getCurrentString>{}),
    row<SINGLE>("setCurrentString", M<&TMXMapInfo::setCurrentString>{}),
    row<SINGLE>("getTMXFileName", M<&TMXMapInfo::getTMXFileName>{}),
    row<SINGLE>("setTMXFileName", M<&TMXMapInfo::setTMXFileName>{}),
};

// ---- cc.TMXLayer ----

// A nil info passes as null; the layer's set-up refuses what it cannot use.
TMXLayer* layerCreate(Opt<TMXTilesetInfo*> tileset, Opt<TMXLayerInfo*> layerInfo, Opt<TMXMapInfo*> mapInfo)
{
    return TMXLayer::create(tileset, layerInfo, mapInfo);
}
bool layerInit(TMXLayer* self, Opt<TMXTilesetInfo*> tileset, Opt<TMXLayerInfo*> layerInfo, Opt<TMXMapInfo*> mapInfo)
{
    return self->initWithTilesetInfo(tileset, layerInfo, mapInfo);
}

constexpr void (TMXLayer::*layerSetTileGID2)(uint32_t, const Vec2&) = &TMXLayer::setTileGID;
constexpr void (TMXLayer::*layerSetTileGID3)(uint32_t, const Vec2&, TMXTileFlags) = &TMXLayer::setTileGID;
constexpr ValueMap& (TMXLayer::*layerGetProperties)() = &TMXLayer::getProperties;

// The id and 0; with a second argument (not used) the id and the flag bits
// as a signed 32-bit number.
Results<uint32_t, int> layerGetTileGIDAt1(TMXLayer* self, const Vec2& pos) { return Results<uint32_t, int>(self->getTileGIDAt(pos), 0); }
Results<uint32_t, int> layerGetTileGIDAt2(TMXLayer* self, const Vec2& pos, int)
{
    TMXTileFlags flags = TMXTileFlags(0);
    const uint32_t gid = self->getTileGIDAt(pos, &flags);
    return Results<uint32_t, int>(gid, int(int32_t(uint32_t(flags))));
}

// A new tile array from the table's numbers (nil and other values read 0,
// clamped to 32-bit ids). The table's whole length is usually read; at most the layer's cells are, so a sparse
// table whose length reads huge allocates nothing of that length; a table
// shorter than the layer is refused by the layer.
void layerSetTiles(TMXLayer* self, TileIdTable ids)
{
    const size_t length = lua_objlen(ids.L, ids.index);
    const size_t cells = size_t(std::max<ssize_t>(self->layerCellCount(), 0));
    std::vector<uint32_t> tiles(std::min(length, cells));
    for (size_t i = 0; i < tiles.size(); ++i) {
        lua_rawgeti(ids.L, ids.index, int(i + 1));
        tiles[i] = luaNumberToUint32Clamped(lua_tonumber(ids.L, -1));
        lua_pop(ids.L, 1);
    }
    self->setTiles(tiles.data(), ssize_t(tiles.size()));
}

const MethodRow kTMXLayerRows[] = {
    constructorRow<TMXLayer>("cc.TMXLayer:TMXLayer", "lua_cc_TMXLayer_constructor"),
    row<SINGLE>("create", S<layerCreate>{}),
    row<SINGLE>("initWithTilesetInfo", F<layerInit>{}),
    row<SINGLE>("getTileAt", M<&TMXLayer::getTileAt>{}),
    row<SINGLE>("getPositionAt", M<&TMXLayer::getPositionAt>{}),
    row<OVERLOADED, 2>("setTileGID", M<layerSetTileGID2>{}, M<layerSetTileGID3>{}),
    row<SINGLE>("removeTileAt", M<&TMXLayer::removeTileAt>{}),
    row<SINGLE>("getProperty", M<&TMXLayer::getProperty>{}),
    row<SINGLE>("getProperties", M<layerGetProperties>{}),
    row<SINGLE>("setProperties", M<&TMXLayer::setProperties>{}),
    row<SINGLE>("getLayerName", M<&TMXLayer::getLayerName>{}),
    row<SINGLE>("setLayerName", M<&TMXLayer::setLayerName>{}),
    row<SINGLE>("getLayerSize", M<&TMXLayer::getLayerSize>{}),
    row<SINGLE>("setLayerSize", M<&TMXLayer::setLayerSize>{}),
    row<SINGLE>("getMapTileSize", M<&TMXLayer::getMapTileSize>{}),
    row<SINGLE>("setMapTileSize", M<&TMXLayer::setMapTileSize>{}),
    row<SINGLE>("getLayerOrientation", M<&TMXLayer::getLayerOrientation>{}),
    row<SINGLE>("setLayerOrientation", M<&TMXLayer::setLayerOrientation>{}),
    row<SINGLE>("getTileSet", M<&TMXLayer::getTileSet>{}),
    // The layer's tiles read their rectangles from the tileset: nil is
    // refused.
    row<SINGLE>("setTileSet", M<&TMXLayer::setTileSet>{}),
    row<SINGLE>("releaseMap", M<&TMXLayer::releaseMap>{}),
    row<SINGLE>("setupTiles", M<&TMXLayer::setupTiles>{}),
};

// The functions that return two results or take a Lua array: a failed
// conversion of getTileGIDAt gives no results.
const MethodRow kTMXLayerHandRows[] = {
    row<DEFAULTS, 1>("getTileGIDAt", F<layerGetTileGIDAt1>{}, F<layerGetTileGIDAt2>{}).withArgs(text::SILENT),
    row<SINGLE, 1>("setTiles", F<layerSetTiles>{}).withArgs(customText("Table's len equal 0")),
};

// ---- cc.TMXTiledMap ----

constexpr Vector<TMXObjectGroup*>& (TMXMapNode::*mapGetObjectGroups)() = &TMXMapNode::getObjectGroups;
constexpr ValueMap& (TMXMapNode::*mapGetProperties)() = &TMXMapNode::getProperties;

const MethodRow kTMXTiledMapRows[] = {
    row<SINGLE>("create", S<&TMXTiledMap::create>{}),
    row<SINGLE>("createWithXML", S<&TMXTiledMap::createWithXML>{}),
    row<SINGLE>("getLayer", M<&TMXTiledMap::getLayer>{}),
    row<SINGLE>("getObjectGroup", M<&TMXTiledMap::getObjectGroup, TMXTiledMap>{}),
    row<SINGLE>("getObjectGroups", M<mapGetObjectGroups, TMXTiledMap>{}),
    row<SINGLE>("setObjectGroups", M<&TMXTiledMap::setObjectGroups, TMXTiledMap>{}),
    row<SINGLE>("getProperty", M<&TMXTiledMap::getProperty, TMXTiledMap>{}),
    row<SINGLE>("getProperties", M<mapGetProperties, TMXTiledMap>{}),
    row<SINGLE>("setProperties", M<&TMXTiledMap::setProperties, TMXTiledMap>{}),
    row<SINGLE>("getMapSize", M<&TMXTiledMap::getMapSize, TMXTiledMap>{}),
    row<SINGLE>("setMapSize", M<&TMXTiledMap::setMapSize, TMXTiledMap>{}),
    row<SINGLE>("getTileSize", M<&TMXTiledMap::getTileSize, TMXTiledMap>{}),
    row<SINGLE>("setTileSize", M<&TMXTiledMap::setTileSize, TMXTiledMap>{}),
    row<SINGLE>("getMapOrientation", M<&TMXTiledMap::getMapOrientation, TMXTiledMap>{}),
    row<SINGLE>("setMapOrientation", M<&TMXTiledMap::setMapOrientation, TMXTiledMap>{}),
};

// A GID that is not a number gives no result.
const MethodRow kTMXTiledMapHandRows[] = {
    row<SINGLE>("getPropertiesForGID", M<&TMXTiledMap::getPropertiesForGID, TMXTiledMap>{}).withArgs(text::SILENT),
};

// ---- cc.TileMapAtlas ----

const MethodRow kTileMapAtlasRows[] = {
    constructorRow<TileMapAtlas>("cc.TileMapAtlas:TileMapAtlas", "lua_cc_TileMapAtlas_constructor"),
    row<SINGLE>("create", S<&TileMapAtlas::create>{}),
    row<SINGLE>("initWithTileFile", M<&TileMapAtlas::initWithTileFile>{}),
    row<SINGLE>("getTileAt", M<&TileMapAtlas::getTileAt>{}),
    row<SINGLE>("setTile", M<&TileMapAtlas::setTile>{}),
    row<SINGLE>("releaseMap", M<&TileMapAtlas::releaseMap>{}),
};

// ---- cc.Component ----

// The owner is not retained. Node containers clear the owner of the
// components they let go (also when their node dies), but a node given by a
// script through setOwner holds nothing: its link is kept here, weakly keyed
// by the component's userdata, as the node's userdata (which reads as
// destroyed once the node dies) and the component's owner serial at the
// time. getOwner clears an owner that died; an owner set again since (by a
// container) is the container's to clear.
const char* const kOwnerLinks = "corvid.component_owner_links";

void pushOwnerLinks(lua_State* L)
{
    lua_pushstring(L, kOwnerLinks);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1))
        return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_createtable(L, 0, 1);
    lua_pushstring(L, "k");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    lua_pushstring(L, kOwnerLinks);
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// Whether the component's owner may be used: it was not set by a script,
// was set again since, or its node lives.
bool ownerLinkHolds(lua_State* L, Component* self, Node* owner)
{
    const int top = lua_gettop(L);
    pushOwnerLinks(L);
    const int links = lua_gettop(L);
    object_to_luaval(L, "cc.Component", self);
    lua_pushvalue(L, -1);
    lua_rawget(L, links);
    bool holds = true;
    if (lua_istable(L, -1)) {
        const int link = lua_gettop(L);
        lua_rawgeti(L, link, 2);
        const bool same = lua_tonumber(L, -1) == lua_Number(self->getOwnerSerial());
        lua_rawgeti(L, link, 1);
        holds = !same || liveObjectOf(L, lua_gettop(L), "cc.Node") == owner;
        if (!same || !holds) {
            lua_pushvalue(L, link - 1);
            lua_pushnil(L);
            lua_rawset(L, links);
        }
    }
    lua_settop(L, top);
    return holds;
}

int componentGetOwner(lua_State* L, Component* self, int)
{
    Node* owner = self->getOwner();
    if (owner && !ownerLinkHolds(L, self, owner)) {
        self->setOwner(nullptr);
        owner = nullptr;
    }
    object_to_luaval(L, "cc.Node", owner);
    return 1;
}

// A node, or nil (and a destroyed node) for none.
int componentSetOwner(lua_State* L, Component* self, int)
{
    Node* owner = nullptr;
    if (!Arg<Opt<Node*>>::read(L, 2, owner))
        return BAD_ARGUMENTS;
    self->setOwner(owner);
    const int top = lua_gettop(L);
    pushOwnerLinks(L);
    object_to_luaval(L, "cc.Component", self);
    if (owner) {
        lua_createtable(L, 2, 0);
        object_to_luaval(L, "cc.Node", owner);
        lua_rawseti(L, -2, 1);
        lua_pushnumber(L, lua_Number(self->getOwnerSerial()));
        lua_rawseti(L, -2, 2);
    } else {
        lua_pushnil(L);
    }
    lua_rawset(L, top + 1);
    lua_settop(L, top);
    return 0;
}

constexpr Component* (*componentCreate)() = &Component::create;

const MethodRow kComponentRows[] = {
    row<SINGLE>("create", S<componentCreate>{}),
    row<SINGLE>("init", M<&Component::init>{}),
    row<SINGLE>("getName", M<&Component::getName>{}),
    row<SINGLE>("setName", M<&Component::setName>{}),
    row<SINGLE, 0>("getOwner", Raw<componentGetOwner, 0>{}),
    row<SINGLE, 1>("setOwner", Raw<componentSetOwner, 1>{}),
    row<SINGLE>("isEnabled", M<&Component::isEnabled>{}),
    row<SINGLE>("setEnabled", M<&Component::setEnabled>{}),
    row<SINGLE>("update", M<&Component::update>{}),
};

} // namespace

namespace lua {

void declareTileMapClasses(std::vector<ClassDecl>& out)
{
    out.push_back(declareClass<ParallaxNode>("cc.Node", kParallaxNodeRows));
    out.push_back(declareClass<TMXObjectGroup>("cc.Ref", kTMXObjectGroupRows));
    out.push_back(declareClass<TMXLayerInfo>("cc.Ref", kTMXLayerInfoRows));
    out.push_back(declareClass<TMXTilesetInfo>("cc.Ref", kTMXTilesetInfoRows));
    out.push_back(declareClass<TMXMapInfo>("", kTMXMapInfoRows));
    out.push_back(declareClass<TMXLayer>("cc.SpriteBatchNode", kTMXLayerRows).withHandRows(kTMXLayerHandRows));
    out.push_back(declareClass<TMXTiledMap>("cc.Node", kTMXTiledMapRows).withHandRows(kTMXTiledMapHandRows));
    out.push_back(declareClass<TileMapAtlas>("cc.AtlasNode", kTileMapAtlasRows));
    out.push_back(declareClass<Component>("cc.Ref", kComponentRows));
}

} // namespace lua
} // namespace cc
