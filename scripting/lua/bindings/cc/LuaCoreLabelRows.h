#pragma once
// Lua type names of the label and atlas-node classes.

#include "lua/bindings/cc/LuaCoreBindings.h"

namespace cc {
class AtlasNode;
class LabelAtlas;
class Label;
class FontAtlas;
} // namespace cc

CORVID_LUA_TYPE(cc::AtlasNode, "cc.AtlasNode")
CORVID_LUA_TYPE(cc::LabelAtlas, "cc.LabelAtlas")
CORVID_LUA_TYPE(cc::Label, "cc.Label")
CORVID_LUA_TYPE(cc::FontAtlas, "cc.FontAtlas")
