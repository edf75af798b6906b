// The second part of the core module: layers and sprites.

#include "lua/bindings/LuaCoreBindings.h"

#include "2d/Sprite.h"

#include <typeinfo>

namespace cc {

using namespace lua;

namespace {

// ---- cc.Sprite ----

constexpr Sprite* (*spriteCreate0)() = &Sprite::create;
constexpr Sprite* (*spriteCreate1)(const std::string&) = &Sprite::create;
const MethodRow kSpriteRows[] = {
    row<OVERLOADED, 1>("create", S<spriteCreate0>{}, S<spriteCreate1>{}),
};

} // namespace

void registerCoreModule2Classes(lua_State* L)
{
    // Every class after its base.
    const ClassRow classes[] = {
        classRow("Sprite", "cc.Sprite", "cc.Node", typeid(Sprite).name(), kSpriteRows),
    };
    for (const ClassRow& c : classes)
        registerClass(L, c);
}

} // namespace cc
