// Hand-written rows of the label, batch node and orbit camera classes,
// declared with those classes.

#include "lua/bindings/cc/LuaCoreAnimationRows.h"
#include "lua/bindings/cc/LuaCoreClassRows.h"
#include "lua/bindings/cc/LuaCoreLabelRows.h"

#include "2d/actions/ActionCamera.h"
#include "2d/text/Label.h"
#include "2d/Sprite.h"
#include "2d/SpriteBatchNode.h"

namespace cc {
namespace lua {

namespace {

// cc.SpriteBatchNode:getDescendants(): the batch node's sprites. The
// listed sprites are pushed, not retained: the table holds no reference
// that nothing would release.
int batchGetDescendants(lua_State* L, SpriteBatchNode* self, int)
{
    const std::vector<Sprite*>& sprites = self->getDescendants();
    lua_createtable(L, int(sprites.size()), 0);
    int i = 1;
    for (Sprite* sprite : sprites) {
        if (!sprite)
            continue;
        object_to_luaval(L, "cc.Sprite", sprite);
        lua_rawseti(L, -2, i++);
    }
    return 1;
}

// cc.OrbitCamera:sphericalRadius(r, zenith, azimuth): the three numbers
// given are placeholders; the action's current values come back.
int orbitSphericalRadius(lua_State* L, OrbitCamera* self, int)
{
    float r = 0, zenith = 0, azimuth = 0;
    self->sphericalRadius(&r, &zenith, &azimuth);
    lua_pushnumber(L, r);
    lua_pushnumber(L, zenith);
    lua_pushnumber(L, azimuth);
    return 3;
}

// Alignments from scripts are usually passed on as they stand; the layout would read
// past its table for numbers that name none, so those take the default.
int labelAlignment(lua_State* L, int lo, int absent)
{
    int v = lua_isnumber(L, lo) ? luaNumberToInt32(lua_tonumber(L, lo)) : absent;
    return v >= 0 && v <= 2 ? v : absent;
}

bool labelOptionalNumber(lua_State* L, int lo) { return lua_isnone(L, lo) || lua_isnumber(L, lo); }

// cc.Label:createWithTTF(text, fontFile, size [, dimensions [, h [, v]]])
// or cc.Label:createWithTTF(config, text [, alignment [, maxLineWidth]]).
int labelCreateWithTTF(lua_State* L, int argc)
{
    tolua_Error err;
    bool explicitFont = tolua_is_class_table(L, 1, "cc.Label", 0, &err) && argc >= 3 && argc <= 6 &&
                        (lua_isstring(L, 2) || lua_isnil(L, 2)) && (lua_isstring(L, 3) || lua_isnil(L, 3)) && lua_isnumber(L, 4) &&
                        (lua_isnone(L, 5) || lua_istable(L, 5)) && labelOptionalNumber(L, 6) && labelOptionalNumber(L, 7);
    if (explicitFont) {
        const char* text = lua_isstring(L, 2) ? lua_tostring(L, 2) : "";
        const char* font = lua_isstring(L, 3) ? lua_tostring(L, 3) : "";
        float size = toFloat(lua_tonumber(L, 4));
        Size dimensions;
        if (lua_istable(L, 5) && !luaval_to_size(L, 5, &dimensions))
            dimensions = Size::ZERO;
        auto h = TextHAlignment(labelAlignment(L, 6, 0));
        auto v = TextVAlignment(labelAlignment(L, 7, 0));
        object_to_luaval(L, "cc.Label", Label::createWithTTF(text, font, size, dimensions, h, v));
        return 1;
    }
    if (argc < 2 || argc > 4)
        return BAD_COUNT;
    TTFConfig config;
    if (!luaval_to_ttfconfig(L, 2, &config) || !(lua_isstring(L, 3) || lua_isnil(L, 3)))
        return 0;
    const char* text = lua_isstring(L, 3) ? lua_tostring(L, 3) : "";
    auto alignment = TextHAlignment(labelAlignment(L, 4, 1));
    int maxLineWidth = lua_isnumber(L, 5) ? luaNumberToInt32(lua_tonumber(L, 5)) : 0;
    object_to_luaval(L, "cc.Label", Label::createWithTTF(config, text, alignment, maxLineWidth));
    return 1;
}

} // namespace

MethodRow spriteBatchNodeGetDescendantsRow() { return raw<batchGetDescendants, 0>("getDescendants").withCount(text::INSTANCE_COUNT).withSelf(text::INVALID_ARGUMENTS); }
// Rows that join their classes' declarations in the camera-action and label
// family files.
MethodRow orbitCameraSphericalRadiusRow() { return raw<orbitSphericalRadius, 3>("sphericalRadius").withCount(text::INSTANCE_COUNT).withSelf(text::INVALID_ARGUMENTS); }
MethodRow labelCreateWithTTFRow() { return row<SINGLE, 2>("createWithTTF", Raw<labelCreateWithTTF, 0, -1>{}).withCount(text::STATIC_COUNT); }

} // namespace lua
} // namespace cc
