// Engine objects that are not reference counted, in Lua: one userdata per
// live object and state, typed by its most-derived registered class, and
// cleared when the engine destroys the object (physics joints and worlds,
// contact solve records), also when its address is used again or the state
// that held it is gone.
#include "LuaTestSupport.h"

#include "2d/Scene.h"
#include "lua/LuaConversions.h"
#include "lua/LuaNativeObjects.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsContact.h"
#include "physics/PhysicsJoint.h"
#include "physics/PhysicsWorld.h"

#include <new>
#include <typeinfo>
#include <vector>

using namespace cc;

namespace {

// What the collector of nt.PreSolve was given: Lua frees an object it owns
// through the collector of its type.
std::vector<void*> s_nativeObjectsCollected;

int nativeObjectsCollect(lua_State* L)
{
    s_nativeObjectsCollected.push_back(*static_cast<void**>(lua_touserdata(L, 1)));
    return 0;
}

// Types of this test only, so that nothing the binder declares is touched:
// nt.Joint with the subclass nt.JointPin, nt.World and nt.PreSolve.
void nativeObjectsDeclareTypes(lua_State* L)
{
    for (const char* type : {"nt.Joint", "nt.JointPin", "nt.World", "nt.PreSolve"})
        tolua_declare_type(L, type);
    tolua_declare_module(L, nullptr, 0);
    tolua_begin_module(L, nullptr);
    tolua_declare_module(L, "nt", 0);
    tolua_begin_module(L, "nt");
    tolua_declare_class(L, "Joint", "nt.Joint", "", nullptr);
    tolua_declare_class(L, "JointPin", "nt.JointPin", "nt.Joint", nullptr);
    tolua_declare_class(L, "World", "nt.World", "", nullptr);
    tolua_declare_class(L, "PreSolve", "nt.PreSolve", "", nativeObjectsCollect);
    tolua_end_module(L);
    tolua_end_module(L);
}

// Pushes a joint as the binder does: by the run-time type of the object.
void nativeObjectsPushJoint(lua_State* L, PhysicsJoint* joint, const char* global)
{
    lua::pushNativeObject(L, joint, joint ? typeid(*joint).name() : nullptr, "nt.Joint");
    lua_setglobal(L, global);
}

class LuaNativeObjectsTest : public corvid::test::LuaTest {
protected:
    void SetUp() override
    {
        LuaTest::SetUp();
        nativeObjectsDeclareTypes(L);
        // This test's types stand in for the physics module's: the pin and
        // the world have classes, the distance joint has none (its base).
        g_luaType.erase(typeid(PhysicsJointDistance).name());
        setLuaTypeName(typeid(PhysicsWorld).name(), "nt.World");
        setLuaTypeName(typeid(PhysicsJointPin).name(), "nt.JointPin");
        setLuaTypeName(typeid(PhysicsContactPreSolve).name(), "nt.PreSolve");

        registerPhysics();
        Director::getInstance()->setWinSize(Size(960, 640));
        scene = Scene::createWithPhysics();
        ASSERT_NE(nullptr, scene);
        scene->retain();
        world = scene->getPhysicsWorld();
        ASSERT_NE(nullptr, world);
        a = PhysicsBody::createCircle(5);
        b = PhysicsBody::createCircle(5);
        b->setPosition(Vec2(100, 0));
        world->addBody(a);
        world->addBody(b);
    }

    void TearDown() override
    {
        releaseScene();
        LuaTest::TearDown();
    }

    void releaseScene()
    {
        if (scene)
            scene->release();
        PoolManager::getInstance()->getCurrentPool()->clear();
        scene = nullptr;
        world = nullptr;
    }

    // The native pointer of a global userdata (null when destroyed).
    void* objectOf(const char* global)
    {
        lua_getglobal(L, global);
        EXPECT_EQ(LUA_TUSERDATA, lua_type(L, -1)) << global;
        void* object = tolua_get_object(L, -1, nullptr);
        lua_pop(L, 1);
        return object;
    }

    Scene* scene = nullptr;
    PhysicsWorld* world = nullptr;
    PhysicsBody* a = nullptr;
    PhysicsBody* b = nullptr;
};

TEST_F(LuaNativeObjectsTest, ALiveObjectKeepsOneUserdataTypedAsItsMostDerivedRegisteredClass)
{
    PhysicsJoint* pin = PhysicsJointPin::construct(a, b, Vec2(50, 0));
    PhysicsJoint* distance = PhysicsJointDistance::construct(a, b, Vec2::ZERO, Vec2::ZERO);
    ASSERT_NE(nullptr, pin);
    ASSERT_NE(nullptr, distance);
    world->addJoint(pin);
    world->addJoint(distance);

    nativeObjectsPushJoint(L, pin, "pin1");
    nativeObjectsPushJoint(L, pin, "pin2");
    nativeObjectsPushJoint(L, distance, "distance1");
    nativeObjectsPushJoint(L, distance, "distance2");
    lua::pushNativeObject(L, world, typeid(*world).name(), "nt.World");
    lua_setglobal(L, "world1");
    lua::pushNativeObject(L, world, typeid(*world).name(), "nt.World");
    lua_setglobal(L, "world2");
    // A garbage collection in between keeps the userdata the script holds.
    ASSERT_EQ("", run("collectgarbage('collect')"));
    nativeObjectsPushJoint(L, pin, "pin3");

    EXPECT_EQ("true", eval("rawequal(pin1, pin2) and rawequal(pin1, pin3)"));
    EXPECT_EQ("true", eval("rawequal(distance1, distance2)"));
    EXPECT_EQ("true", eval("rawequal(world1, world2)"));
    EXPECT_EQ("false", eval("rawequal(pin1, distance1)"));
    // The pin's class is registered; the distance joint's is not: its base.
    EXPECT_EQ("nt.JointPin", eval("tolua.type(pin1)"));
    EXPECT_EQ("nt.Joint", eval("tolua.type(distance1)"));
    EXPECT_EQ("nt.World", eval("tolua.type(world1)"));
    EXPECT_EQ(pin, objectOf("pin1"));
    EXPECT_EQ(distance, objectOf("distance1"));
    EXPECT_EQ(world, objectOf("world1"));

    // Null is nil, and so is a type this state never declared.
    int top = lua_gettop(L);
    lua::pushNativeObject(L, nullptr, typeid(PhysicsJointPin).name(), "nt.Joint");
    EXPECT_TRUE(lua_isnil(L, -1));
    int unpushed = 0;
    lua::pushNativeObject(L, &unpushed, "no such type", "nt.Undeclared");
    EXPECT_TRUE(lua_isnil(L, -1));
    EXPECT_EQ(top + 2, lua_gettop(L));
    lua_settop(L, top);
}

TEST_F(LuaNativeObjectsTest, JointsAndTheWorldDestroyedByTheEngineReadAsDestroyed)
{
    PhysicsJoint* removed = PhysicsJointPin::construct(a, b, Vec2(50, 0));
    PhysicsJoint* kept = PhysicsJointDistance::construct(a, b, Vec2::ZERO, Vec2::ZERO);
    world->addJoint(removed);
    world->addJoint(kept);
    nativeObjectsPushJoint(L, removed, "removed");
    nativeObjectsPushJoint(L, kept, "kept");
    lua::pushNativeObject(L, world, typeid(*world).name(), "nt.World");
    lua_setglobal(L, "world");
    // Fields a script stored on the objects (their peers).
    ASSERT_EQ("", run("removed.note = 'r'; kept.note = 'k'; world.note = 'w'"));
    ASSERT_EQ("r", eval("removed.note"));

    world->removeJoint(removed); // destroys it
    EXPECT_EQ("true", eval("tolua.isnull(removed)"));
    EXPECT_EQ(nullptr, objectOf("removed"));
    EXPECT_EQ("nil", eval("removed.note"));
    EXPECT_EQ("false", eval("tolua.isnull(kept)"));
    EXPECT_EQ("k", eval("kept.note"));

    // The world dies with its scene, and the joint it still holds with it.
    releaseScene();
    for (const char* global : {"world", "kept"}) {
        EXPECT_EQ("true", eval(std::string("tolua.isnull(") + global + ")")) << global;
        EXPECT_EQ(nullptr, objectOf(global)) << global;
        EXPECT_EQ("nil", eval(std::string(global) + ".note")) << global;
    }
}

TEST_F(LuaNativeObjectsTest, ANewObjectAtADestroyedObjectsAddressGetsAFreshUserdata)
{
    // A solve record lives on the stack for one listener call, so the next
    // contact's record usually has the same address.
    alignas(PhysicsContactPreSolve) unsigned char storage[sizeof(PhysicsContactPreSolve)];
    auto* first = new (storage) PhysicsContactPreSolve(nullptr);
    lua::pushNativeObject(L, first, typeid(*first).name(), "nt.PreSolve");
    lua_setglobal(L, "first");
    // The engine owns the record: a script cannot hand it to Lua's
    // collector.
    ASSERT_EQ("false", eval("tolua.takeownership(first)"));
    first->~PhysicsContactPreSolve();
    EXPECT_EQ("true", eval("tolua.isnull(first)"));

    auto* second = new (storage) PhysicsContactPreSolve(nullptr);
    ASSERT_EQ(static_cast<void*>(first), static_cast<void*>(second));
    lua::pushNativeObject(L, second, typeid(*second).name(), "nt.PreSolve");
    lua_setglobal(L, "second");
    EXPECT_EQ("false", eval("rawequal(first, second)"));
    EXPECT_EQ("false", eval("tolua.isnull(second)"));
    EXPECT_EQ("nt.PreSolve", eval("tolua.type(second)"));
    EXPECT_EQ(second, objectOf("second"));
    EXPECT_EQ(nullptr, objectOf("first"));
    // Casting the new object finds its own userdata, not the dead one.
    EXPECT_EQ("true", eval("rawequal(tolua.cast(second, 'nt.PreSolve'), second)"));
    // The old record's ownership died with it: collecting the new record's
    // userdata frees nothing.
    s_nativeObjectsCollected.clear();
    ASSERT_EQ("", run("first = nil; second = nil; collectgarbage('collect')"));
    EXPECT_TRUE(s_nativeObjectsCollected.empty());
    second->~PhysicsContactPreSolve();
}

TEST_F(LuaNativeObjectsTest, EachStateHasItsOwnUserdataAndAClosedStateIsLeftAlone)
{
    PhysicsJoint* joint = PhysicsJointPin::construct(a, b, Vec2(50, 0));
    world->addJoint(joint);
    nativeObjectsPushJoint(L, joint, "joint");

    lua_State* other = luaL_newstate();
    tolua_open(other);
    nativeObjectsDeclareTypes(other);
    nativeObjectsPushJoint(other, joint, "joint");
    lua_getglobal(other, "joint");
    void** otherUserdata = static_cast<void**>(lua_touserdata(other, -1));
    lua_pop(other, 1);
    ASSERT_NE(nullptr, otherUserdata);
    EXPECT_EQ(joint, *otherUserdata);

    lua_State* closed = luaL_newstate();
    tolua_open(closed);
    nativeObjectsDeclareTypes(closed);
    nativeObjectsPushJoint(closed, joint, "joint");
    lua_close(closed);

    // Cleared in both open states; the closed one is not touched (the
    // sanitizer build sees a use of its freed memory).
    world->removeJoint(joint);
    EXPECT_EQ(nullptr, objectOf("joint"));
    EXPECT_EQ(nullptr, *otherUserdata);
    lua_close(other);

    // An object pushed in a state that has closed since (the engine's, with
    // the engine) and destroyed with no script engine set: the hook does
    // nothing, and a late notice finds no state to clear.
    PhysicsJoint* late = PhysicsJointPin::construct(a, b, Vec2(50, 0));
    world->addJoint(late);
    nativeObjectsPushJoint(L, late, "late");
    ScriptEngineManager::getInstance()->removeScriptEngine();
    L = nullptr;
    ASSERT_EQ(nullptr, ScriptEngineManager::peekScriptEngine());
    world->removeJoint(late);
    lua::nativeObjectDestroyed(late);
}

} // namespace
