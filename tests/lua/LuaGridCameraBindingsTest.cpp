// Grids, the camera, the lights, shader programs, the program cache and the
// texture cache in Lua: every class with its base and functions, the error
// texts of wrong calls, hostile calls on every function with live receivers,
// and the engine doing the work (a grid capturing and blitting a frame, the
// camera's matrices, lights' properties, a program compiled from Lua sources
// and cached, textures cached and removed).
#include "LuaTestSupport.h"

#include "2d/drawnodes/DrawNodeTestSupport.h"

#include "2d/Camera.h"
#include "2d/drawnodes/Grid.h"
#include "2d/Sprite.h"
#include "platform/Image.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/Renderer.h"
#include "renderer/TextureCache.h"
#include "lua/LuaConversions.h"

#include <cmath>
#include <string>
#include <vector>

using namespace cc;

namespace {

// The Lua engine over a 64 x 64 GL surface behind the director's view.
class LuaGridCameraBindingsTest : public corvid::test::LuaTest {
protected:
    // The order matters: the Lua engine comes up first, then the GL surface, then the director
    // gets a view onto it, and kFixture runs last because its sprite, texture and node need all of
    // these. If an ASSERT fails here, GoogleTest skips the test body but still calls TearDown.
    void SetUp() override
    {
        LuaTest::SetUp();
        fx = std::make_unique<corvid::test::RenderFixture>();
        ASSERT_TRUE(fx->ctx.ok());
        Director* director = Director::getInstance();
        auto* view = new corvid::test::SurfaceView();
        director->setOpenGLView(view);
        // This gives up the reference that new created, so the director is left holding the view.
        view->release();
        // The pixel checks rely on this projection, in which one world unit is one pixel of the 64
        // x 64 window. The default camera test also gets its orthographic matrix from it.
        director->setProjection(Director::Projection::_2D);
        // run returns the error text of a script, so an empty string means the script ran to its
        // end.
        ASSERT_EQ(run(kFixture), "");
    }
    // Takes things down in the reverse order of SetUp. gcRelease is a Lua function, so it must run
    // while the engine still exists, and the textures, programs and grids it lets go of need the
    // GL context, which is therefore dropped last.
    void TearDown() override
    {
        EXPECT_EQ(run("gcRelease()"), "");
        LuaTest::TearDown();
        fx.reset();
    }

    // The number at Lua global `name` (NaN when it is not a number).
    double number(const char* name)
    {
        // lua_isnumber also accepts strings that convert to a number. The NaN given for anything
        // else equals nothing and is greater than nothing, so a missing global fails both
        // EXPECT_EQ and EXPECT_GT instead of passing as 0.
        lua_getglobal(L, name);
        double v = lua_isnumber(L, -1) ? lua_tonumber(L, -1) : NAN;
        // This clears the whole Lua stack, not just the value pushed above, so call the helper
        // only when nothing on the stack is still needed.
        lua_settop(L, 0);
        return v;
    }

    // The 16 numbers of the Lua table at global `name` (fewer when it is
    // not such a table).
    std::vector<float> matrix(const char* name)
    {
        // A global that is not a table leaves this empty, and expectMatrix then reports the wrong
        // size rather than reading past the end.
        std::vector<float> m;
        lua_getglobal(L, name);
        if (lua_istable(L, -1)) {
            size_t n = lua_objlen(L, -1);
            for (size_t i = 1; i <= n; ++i) {
                // Lua arrays start at 1, so element i lands at m[i - 1]. The value is popped again
                // on each turn to keep the table at index -1 for the next read. An entry that is
                // not a number becomes 0.
                lua_rawgeti(L, -1, int(i));
                m.push_back(float(lua_tonumber(L, -1)));
                lua_pop(L, 1);
            }
        }
        lua_settop(L, 0);
        return m;
    }

    // Compares element by element in the storage order of Mat4::m, which is column by column: a
    // translation sits in elements 12 to 14. The comparison allows for float rounding only.
    static void expectMatrix(const std::vector<float>& got, const Mat4& want, const char* what)
    {
        // The size check guards the indexing below. A failed ASSERT leaves only this helper, so
        // the calling test goes on with its other checks.
        ASSERT_EQ(got.size(), 16u) << what;
        for (int i = 0; i < 16; ++i)
            EXPECT_FLOAT_EQ(got[size_t(i)], want.m[i]) << what << " element " << i;
    }

    // Objects every test can use (retained; released at tear-down).
    static constexpr const char* kFixture = R"(
        keep = {}
        function live(obj) obj:retain(); keep[#keep + 1] = obj; return obj end
        function gcRelease() for _, o in ipairs(keep) do o:release() end; keep = {} end
        tex = live(cc.Sprite:create():getTexture())
        node = live(cc.Node:create())
        s2 = {width = 2, height = 2}
    )";

    // Owns the GL surface and its context. TearDown resets it by hand so that it outlives the Lua
    // engine but does not wait for the destructor of the test object.
    std::unique_ptr<corvid::test::RenderFixture> fx;
};

// Builds the line that describeClass is compared with: the base, a colon, then the function names
// in sorted order. For example, "cc.BaseLight" with "setRange create getRange" gives
// "cc.BaseLight: create getRange setRange", so the tables can list names in whatever order reads
// best.
std::string gridCamExpected(const char* base, const char* functions)
{
    std::string s = std::string(base) + ":";
    for (const std::string& f : corvid::test::sortedWords(functions))
        s += " " + f;
    return s;
}

// CC_MVPMatrix is not declared here because the engine puts its built-in uniforms in front of the
// source. u_count travels through v_count into the colour, since a GLSL compiler may drop an
// unused uniform and its location would then be -1.
const char* const kGridCamVertex =
    "attribute vec4 a_position; uniform int u_count; varying float v_count;\n"
    "void main() { v_count = float(u_count); gl_Position = CC_MVPMatrix * a_position; }";
// Both u_mode and v_count feed the output colour, which keeps the two uniforms active for the
// location checks in the program test.
const char* const kGridCamFragment =
    "varying float v_count; uniform int u_mode;\n"
    "void main() { gl_FragColor = vec4(float(u_mode) / 4.0, v_count, 0.0, 1.0); }";

} // namespace

// The comparison is exact in both directions: a binding that is added, renamed or lost fails here
// until its row is changed. The function counts in the hostile-call test have to change with it.
TEST_F(LuaGridCameraBindingsTest, EveryClassHasItsBaseAndExactlyItsFunctions)
{
    // A row holds the class as registered in Lua, its direct base, and the functions the class
    // itself defines. Inherited functions belong to the row of the base, which is why cc.Grid3D
    // lists four names and cc.AmbientLight just one.
    struct {
        const char* type;
        const char* base;
        const char* functions;
    } classes[] = {
        {"cc.GridBase", "cc.Ref",
         "create initWithSize getGridSize setGridSize getStep setStep isTextureFlipped setTextureFlipped isActive "
         "setActive getReuseGrid setReuseGrid beforeDraw afterDraw beforeBlit afterBlit blit reuse "
         "calculateVertexPoints set2DProjection"},
        {"cc.Grid3D", "cc.GridBase", "new create getNeedDepthTestForBlit setNeedDepthTestForBlit"},
        {"cc.TiledGrid3D", "cc.GridBase", "new create"},
        {"cc.Camera", "cc.Node",
         "create createPerspective createOrthographic getVisitingCamera getProjectionMatrix getViewMatrix "
         "getViewProjectionMatrix getCameraFlag setCameraFlag getType lookAt unproject"},
        {"cc.BaseLight", "cc.Node", "getIntensity setIntensity isEnabled setEnabled getLightType getLightFlag setLightFlag"},
        {"cc.DirectionLight", "cc.BaseLight", "create getDirection setDirection getDirectionInWorld"},
        {"cc.PointLight", "cc.BaseLight", "create getRange setRange"},
        {"cc.SpotLight", "cc.BaseLight",
         "create getDirection setDirection getDirectionInWorld getRange setRange getInnerAngle setInnerAngle "
         "getOuterAngle setOuterAngle getCosInnerAngle getCosOuterAngle"},
        {"cc.AmbientLight", "cc.BaseLight", "create"},
        {"cc.GLProgram", "cc.Ref",
         "new createWithByteArrays createWithFilenames initWithByteArrays initWithFilenames link updateUniforms use "
         "reset getVertexShaderLog getFragmentShaderLog setUniformsForBuiltins setUniformLocationI32 "
         "bindAttribLocation getAttribLocation "
         // added by hand
         "create getProgram setUniformLocationF32 getUniform setUniformLocationWithMatrix2fv "
         "setUniformLocationWithMatrix3fv setUniformLocationWithMatrix4fv setUniformLocationWith2iv "
         "setUniformLocationWith3iv setUniformLocationWith4iv getVertexAttrib"},
        {"cc.GLProgramCache", "cc.Ref",
         "new getInstance destroyInstance addGLProgram getGLProgram loadDefaultGLPrograms reloadDefaultGLPrograms"},
        {"cc.TextureCache", "cc.Ref",
         "new addImage getTextureForKey reloadTexture removeTexture removeTextureForKey removeAllTextures "
         "removeUnusedTextures unbindImageAsync unbindAllImageAsync getDescription getCachedTextureInfo waitForQuit "
         "addImageAsync"},
    };
    for (const auto& c : classes)
        EXPECT_EQ(describeClass(c.type), gridCamExpected(c.base, c.functions)) << c.type;
    // Objects arrive as their most derived registered class.
    EXPECT_EQ(eval("tolua.type(cc.GridBase:create(s2)) .. ' ' .. tolua.type(cc.Grid3D:create(s2)) .. ' ' .. "
                   "tolua.type(cc.TiledGrid3D:create(s2, tex, false)) .. ' ' .. tolua.type(cc.TiledGrid3D:new())"),
              "cc.GridBase cc.Grid3D cc.TiledGrid3D cc.TiledGrid3D");
    // The empty tables stand for vectors and colours with no fields given, which the bindings
    // accept.
    EXPECT_EQ(eval("tolua.type(cc.Camera:create()) .. ' ' .. tolua.type(cc.SpotLight:create({}, {}, {}, 1, 2, 3)) .. "
                   "' ' .. tolua.type(cc.AmbientLight:create({}))"),
              "cc.Camera cc.SpotLight cc.AmbientLight");
    // The shared cache comes with the default programs already loaded. A cache made by new does
    // not, as the program test shows.
    EXPECT_EQ(eval("tolua.type(cc.GLProgramCache:getInstance():getGLProgram('ShaderPositionTexture'))"), "cc.GLProgram");
}

TEST_F(LuaGridCameraBindingsTest, WrongCallsRaiseTheTextsOfTheirRows)
{
    // The receivers go through live() so that they survive the pool being cleared below. deadNode
    // deliberately does not: only the autorelease pool holds it.
    ASSERT_EQ(run(R"(
        g = live(cc.Grid3D:create(s2))
        cam = live(cc.Camera:create())
        light = live(cc.PointLight:create({}, {}, 1))
        spot = live(cc.SpotLight:create({}, {}, {}, 1, 2, 3))
        prog = live(cc.GLProgram:new())
        cache = cc.GLProgramCache:getInstance()
        tc = live(cc.TextureCache:new())
        fifteen = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0}
        deadNode = cc.Node:create()
    )"),
              "");
    // Clearing the pool drops the last reference to deadNode, while the Lua variable still refers
    // to the destroyed object.
    PoolManager::getInstance()->getCurrentPool()->clear();
    // Without this check the rows about dead arguments could pass a live node and would no longer
    // test what they claim to.
    ASSERT_EQ(eval("tolua.isnull(deadNode)"), "true");
    // These three pick the wording of an argument count error: for a method on an object, for a
    // function on the class, and for a function with several overloads.
    const char* const method = corvid::test::kMethodCount;
    const char* const single = corvid::test::kStaticCount;
    const char* const overload = corvid::test::kOverloadCount;
    // The two numbers passed to count are the arguments given and the arguments wanted.
    // cc.Camera:createPerspective(60, 1, 1) therefore has 3 and 4.
    const auto count = corvid::test::countText;
    // Used where the count is right but an argument does not convert. That text names the C
    // function of the binding, so setUniformLocationI32 appears under its native name ending in
    // With1i.
    const auto invalid = corvid::test::invalidArgs;
    // Overloaded functions report a count error even when only a type is wrong, because no
    // overload matched: cc.GridBase:create(s2, node, true) is expected to say 3 given, 3 wanted.
    // setUniformsForBuiltins behaves the same way with 15 numbers, where the text names the
    // overload that takes 0 arguments.
    struct Case {
        const char* code;
        std::string expected;
    } cases[] = {
        // grids
        {"cc.GridBase:create(s2, tex)", count(overload, "cc.GridBase:create", 2, 3)},
        {"cc.GridBase:create()", count(overload, "cc.GridBase:create", 0, 3)},
        {"cc.GridBase:create(s2, node, true)", count(overload, "cc.GridBase:create", 3, 3)},
        {"cc.GridBase:create(5)", count(overload, "cc.GridBase:create", 1, 3)},
        {"cc.Grid3D:create(s2, tex)", count(overload, "cc.Grid3D:create", 2, 3)},
        {"cc.TiledGrid3D:create(s2, tex, 'x')", count(overload, "cc.TiledGrid3D:create", 3, 3)},
        {"cc.Grid3D:new(1)", count(method, "cc.Grid3D:Grid3D", 1, 0)},
        {"cc.TiledGrid3D:new(1, 2)", count(method, "cc.TiledGrid3D:TiledGrid3D", 2, 0)},
        {"g:initWithSize()", count(method, "cc.GridBase:initWithSize", 0, 3)},
        {"g:initWithSize(s2, 'x', true)", count(method, "cc.GridBase:initWithSize", 3, 3)},
        {"g:initWithSize(s2, tex)", count(method, "cc.GridBase:initWithSize", 2, 3)},
        {"g:setGridSize(5)", invalid("lua_cc_GridBase_setGridSize")},
        {"g:getGridSize(1)", count(method, "cc.GridBase:getGridSize", 1, 0)},
        {"g:setStep('x')", invalid("lua_cc_GridBase_setStep")},
        {"g:setTextureFlipped('x')", invalid("lua_cc_GridBase_setTextureFlipped")},
        {"g:setReuseGrid({})", invalid("lua_cc_GridBase_setReuseGrid")},
        {"g:afterDraw(nil)", invalid("lua_cc_GridBase_afterDraw")},
        {"g:afterDraw(deadNode)", corvid::test::deadArgument(1, "lua_cc_GridBase_afterDraw")},
        {"g:afterDraw(tex)", invalid("lua_cc_GridBase_afterDraw")},
        {"g:afterDraw()", count(method, "cc.GridBase:afterDraw", 0, 1)},
        {"g:blit(1)", count(method, "cc.GridBase:blit", 1, 0)},
        {"g:set2DProjection(1)", count(method, "cc.GridBase:set2DProjection", 1, 0)},
        {"g:setNeedDepthTestForBlit(5)", invalid("lua_cc_Grid3D_setNeedDepthTestForBlit")},
        // the camera
        {"cc.Camera:create(1)", count(single, "cc.Camera:create", 1, 0)},
        {"cc.Camera:createPerspective(60, 1, 1)", count(single, "cc.Camera:createPerspective", 3, 4)},
        {"cc.Camera:createPerspective(60, 'x', 1, 2)", invalid("lua_cc_Camera_createPerspective")},
        {"cc.Camera:createOrthographic(1, 2, 3, {})", invalid("lua_cc_Camera_createOrthographic")},
        {"cc.Camera.getVisitingCamera()", "cc.Camera:getVisitingCamera must be called with a colon, not a dot"},
        {"cam:lookAt({})", count(method, "cc.Camera:lookAt", 1, 2)},
        {"cam:lookAt({}, 5)", invalid("lua_cc_Camera_lookAt")},
        {"cam:getProjectionMatrix(1)", count(method, "cc.Camera:getProjectionMatrix", 1, 0)},
        {"cam:setCameraFlag('x')", invalid("lua_cc_Camera_setCameraFlag")},
        {"cam:getType(1)", count(method, "cc.Camera:getType", 1, 0)},
        // the lights
        {"light:setIntensity('x')", invalid("lua_cc_BaseLight_setIntensity")},
        {"light:getLightType(1)", count(method, "cc.BaseLight:getLightType", 1, 0)},
        {"light:setLightFlag()", count(method, "cc.BaseLight:setLightFlag", 0, 1)},
        {"light:setEnabled(5)", invalid("lua_cc_BaseLight_setEnabled")},
        {"cc.DirectionLight:create({})", count(single, "cc.DirectionLight:create", 1, 2)},
        {"cc.DirectionLight:create({}, 5)", invalid("lua_cc_DirectionLight_create")},
        {"cc.PointLight:create({}, {}, 'x')", invalid("lua_cc_PointLight_create")},
        {"light:setRange()", count(method, "cc.PointLight:setRange", 0, 1)},
        {"cc.SpotLight:create({}, {}, {}, 1, 2)", count(single, "cc.SpotLight:create", 5, 6)},
        {"cc.SpotLight:create({}, {}, {}, 1, 2, 'x')", invalid("lua_cc_SpotLight_create")},
        {"spot:setInnerAngle()", count(method, "cc.SpotLight:setInnerAngle", 0, 1)},
        {"spot:setDirection(1)", invalid("lua_cc_SpotLight_setDirection")},
        {"cc.AmbientLight:create()", count(single, "cc.AmbientLight:create", 0, 1)},
        {"cc.AmbientLight:create(3)", invalid("lua_cc_AmbientLight_create")},
        // shader programs
        {"cc.GLProgram:new(1)", count(method, "cc.GLProgram:GLProgram", 1, 0)},
        {"cc.GLProgram:createWithByteArrays('a')", count(single, "cc.GLProgram:createWithByteArrays", 1, 2)},
        {"cc.GLProgram:createWithByteArrays({}, 'b')", invalid("lua_cc_GLProgram_createWithByteArrays")},
        {"cc.GLProgram:createWithFilenames('a', {})", invalid("lua_cc_GLProgram_createWithFilenames")},
        {"prog:initWithByteArrays('a')", count(method, "cc.GLProgram:initWithByteArrays", 1, 2)},
        {"prog:setUniformLocationI32('x', 1)", invalid("lua_cc_GLProgram_setUniformLocationWith1i")},
        {"prog:setUniformLocationI32(1)", count(method, "cc.GLProgram:setUniformLocationWith1i", 1, 2)},
        {"prog:setUniformLocationWith1i(1, 2)", "attempt to call method 'setUniformLocationWith1i' (a nil value)"},
        {"prog:setUniformsForBuiltins(fifteen)", count(method, "cc.GLProgram:setUniformsForBuiltins", 1, 0)},
        {"prog:setUniformsForBuiltins({}, 1)", count(method, "cc.GLProgram:setUniformsForBuiltins", 2, 0)},
        {"prog:bindAttribLocation('a')", count(method, "cc.GLProgram:bindAttribLocation", 1, 2)},
        {"prog:bindAttribLocation('a', 'b')", invalid("lua_cc_GLProgram_bindAttribLocation")},
        {"prog:getAttribLocation({})", invalid("lua_cc_GLProgram_getAttribLocation")},
        {"prog:link(1)", count(method, "cc.GLProgram:link", 1, 0)},
        // the program cache
        {"cc.GLProgramCache:new(1)", count(method, "cc.GLProgramCache:GLProgramCache", 1, 0)},
        {"cc.GLProgramCache:getInstance(1)", count(single, "cc.GLProgramCache:getInstance", 1, 0)},
        {"cc.GLProgramCache.destroyInstance()", "cc.GLProgramCache:destroyInstance must be called with a colon, not a dot"},
        {"cache:addGLProgram(nil, 'k')", invalid("lua_cc_GLProgramCache_addGLProgram")},
        {"cache:addGLProgram(tex, 'k')", invalid("lua_cc_GLProgramCache_addGLProgram")},
        {"cache:addGLProgram(prog)", count(method, "cc.GLProgramCache:addGLProgram", 1, 2)},
        {"cache:getGLProgram()", count(method, "cc.GLProgramCache:getGLProgram", 0, 1)},
        {"cache:getGLProgram({})", invalid("lua_cc_GLProgramCache_getGLProgram")},
        {"cache:reloadDefaultGLPrograms(1)", count(method, "cc.GLProgramCache:reloadDefaultGLPrograms", 1, 0)},
        // the texture cache
        {"cc.TextureCache:new(1)", count(method, "cc.TextureCache:TextureCache", 1, 0)},
        {"tc:addImage()", count(method, "cc.TextureCache:addImage", 0, 1)},
        {"tc:addImage({})", count(method, "cc.TextureCache:addImage", 1, 1)},
        {"tc:addImage(tex, 'k')", count(method, "cc.TextureCache:addImage", 2, 1)},
        {"tc:addImage(nil, 'k')", count(method, "cc.TextureCache:addImage", 2, 1)},
        {"tc:getTextureForKey({})", invalid("lua_cc_TextureCache_getTextureForKey")},
        {"tc:removeTexture(nil)", invalid("lua_cc_TextureCache_removeTexture")},
        {"tc:removeTextureForKey()", count(method, "cc.TextureCache:removeTextureForKey", 0, 1)},
        {"tc:waitForQuit(1)", count(method, "cc.TextureCache:waitForQuit", 1, 0)},
        {"tc:getCachedTextureInfo(1)", count(method, "cc.TextureCache:getCachedTextureInfo", 1, 0)},
    };
    // The code of the call is attached to the comparison, so a failure shows which row it came
    // from.
    for (const Case& c : cases)
        EXPECT_EQ(errorOf(c.code), c.expected) << c.code;
    // The position of the calling chunk comes first.
    expectError("cam:lookAt({})", count(method, "cc.Camera:lookAt", 1, 2));
    // The receiver must be a live object of the class.
    for (const char* code : {"cc.GridBase.blit(node)", "cc.Grid3D.getNeedDepthTestForBlit(cc.TiledGrid3D:new())",
                             "cc.Camera.getType(nil)", "cc.BaseLight.getIntensity(cam)", "cc.SpotLight.getRange(light)",
                             "cc.GLProgram.link(tc)", "cc.GLProgramCache.getGLProgram({}, 'k')",
                             "cc.TextureCache.getDescription(deadNode)"})
        EXPECT_NE(errorOf(code), "") << code;
}

// Every function of every class, called with nil, wrong types, destroyed
// objects, NaN, huge numbers and short tables, on live receivers (and on
// wrong ones): a Lua error or a return, never a crash.
TEST_F(LuaGridCameraBindingsTest, HostileCallsRaiseOrReturn)
{
    // Sets up destroyed objects, live arguments and the list of receivers. An entry of instances
    // pairs a registry class name with an object of that class. Several classes appear twice, once
    // initialised and once bare from new or built from NaN and huge numbers, because the two
    // states take different paths. cc.BaseLight has no create of its own, so a direction light
    // stands in as its receiver.
    ASSERT_EQ(run(R"(
        deadNode = cc.Node:create()
        deadGrid = cc.Grid3D:create(s2)
        deadProgram = cc.GLProgram:new()
        liveSprite = live(cc.Sprite:create())
        liveImage = live(cc.Image:new())
        scene = live(cc.Scene:create())
        liveProgram = live(cc.GLProgram:createWithByteArrays(
            "attribute vec4 a_position; void main() { gl_Position = CC_MVPMatrix * a_position; }",
            "void main() { gl_FragColor = vec4(1.0); }"))
        local used = live(cc.Grid3D:create({width = 3, height = 2}))
        used:setActive(true)
        local lit = live(cc.SpotLight:create({x = 1}, {y = 1}, {r = 9}, 0.2, 0.4, 10))
        scene:addChild(lit)
        local camera = live(cc.Camera:createPerspective(60, 1, 1, 100))
        scene:addChild(camera)
        instances = {
            {"cc.GridBase", live(cc.GridBase:create(s2))},
            {"cc.Grid3D", used},
            {"cc.Grid3D", live(cc.Grid3D:new())},
            {"cc.TiledGrid3D", live(cc.TiledGrid3D:create(s2, tex, true))},
            {"cc.TiledGrid3D", live(cc.TiledGrid3D:new())},
            {"cc.Camera", camera},
            {"cc.Camera", live(cc.Camera:createOrthographic(0, 0 / 0, 1e300, -1))},
            {"cc.BaseLight", live(cc.DirectionLight:create({z = -1}, {}))},
            {"cc.DirectionLight", live(cc.DirectionLight:create({x = 0 / 0}, {r = 300}))},
            {"cc.PointLight", live(cc.PointLight:create({}, {}, 1e300))},
            {"cc.SpotLight", lit},
            {"cc.AmbientLight", live(cc.AmbientLight:create({}))},
            {"cc.GLProgram", liveProgram},
            {"cc.GLProgram", live(cc.GLProgram:new())},
            {"cc.GLProgramCache", live(cc.GLProgramCache:new())},
            {"cc.TextureCache", live(cc.TextureCache:new())},
        }
    )"),
              "");
    // Destroys the three dead objects. Everything else in the list was retained by live() and
    // stays valid for the whole run.
    PoolManager::getInstance()->getCurrentPool()->clear();
    // The run is only worth something if these three really are gone, since they are passed both
    // as arguments and as receivers.
    ASSERT_EQ(eval("tolua.isnull(deadNode) and tolua.isnull(deadGrid) and tolua.isnull(deadProgram)"), "true");
    // hammer calls one function with 0, 1, 2, 3, 4 and 6 arguments after the receiver, and pcall
    // turns a Lua error into a return value. values carries its own n because its first entry is
    // nil, which makes the # operator unreliable. nil and the class table are passed as receivers
    // in separate calls, as ipairs would stop at a nil. Names starting with two underscores are
    // metamethods and are skipped.
    std::string error = run(R"(
        local values = {n = 22, nil, true, "text", "12", 0/0, 1e300, -1e300, 2^32, -2^53, {},
                        {x = 0/0, y = 1e300, z = 1, width = -1, height = 0/0}, {width = 1e9, height = 3},
                        {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0/0}, {1, 2, {}}, print, deadNode,
                        deadGrid, deadProgram, liveSprite, tex, liveImage, liveProgram}
        local calls = 0
        local function hammer(f, self)
            for i = 1, values.n + 1 do
                pcall(f, self, values[i])
                for j = 1, values.n + 1, 3 do
                    pcall(f, self, values[i], values[j])
                    pcall(f, self, values[j], values[i], values[j])
                    pcall(f, self, values[i], values[j], values[i], values[j])
                    pcall(f, self, values[i], values[j], values[i], values[j], values[i], values[j])
                    calls = calls + 4
                end
            end
            pcall(f, self)
        end
        local seen = 0
        for _, entry in ipairs(instances) do
            local mt = debug.getregistry()[entry[1]]
            for name, f in pairs(mt) do
                if type(f) == "function" and not name:find("^__") then
                    seen = seen + 1
                    for _, self in ipairs({5, "x", {}, deadNode, deadGrid, liveSprite, entry[2]}) do hammer(f, self) end
                    hammer(f, nil)
                    hammer(f, mt)
                end
            end
        end
        __calls, __seen = calls, seen
    )");
    // Errors inside the hammered calls are swallowed by pcall, so a text here means that the
    // driving script itself broke.
    EXPECT_EQ(error, "");
    // A coarse lower bound. One hammer run counts 23 values of i times 8 values of j times 4
    // calls, or 736, and a function gets 9 receivers, or 6624 calls, so the bound is passed after
    // eight functions.
    EXPECT_GT(number("__calls"), 50000);
    // The function counts in the order of instances, times two for classes listed twice: 20 for
    // cc.GridBase, 2 * 4 for cc.Grid3D, 2 * 2 for cc.TiledGrid3D, 2 * 12 for cc.Camera and so on,
    // 156 in all. A new binding changes its class's number here as well as its row in the first
    // test.
    EXPECT_EQ(number("__seen"), 20 + 2 * 4 + 2 * 2 + 2 * 12 + 7 + 4 + 3 + 12 + 1 + 2 * 26 + 7 + 14);
    // A grid's capture may be left open by a hostile call; the engine still
    // renders a frame afterwards.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Capturing and set2DProjection change the projection, so it is set afresh before the frame is
    // rendered.
    Director::getInstance()->setProjection(Director::Projection::_2D);
    Director::getInstance()->getRenderer()->render();
}

// First checks the settings through Lua, then the mesh, then real pixels, and last the grids that
// were never given a size.
TEST_F(LuaGridCameraBindingsTest, GridsCaptureAndBlitAndKeepTheirSettings)
{
    // The window is 64 x 64, so a 4 x 2 grid has steps of 64 / 4 = 16 and 64 / 2 = 32. reuse()
    // takes the count from 2 to 1. A width of 0.5 holds no whole column, so that setGridSize is
    // refused and 8 x 8 stays. setStep with only x gives y as 0. A zero width, a nil texture and
    // 300 x 300 tiles all make create return nil, while initWithSize returns false.
    ASSERT_EQ(run(R"(
        r = {}
        g = live(cc.Grid3D:create({width = 4, height = 2}))
        local s, st = g:getGridSize(), g:getStep()
        r[#r + 1] = s.width .. "x" .. s.height .. " step " .. st.x .. "," .. st.y
        r[#r + 1] = tostring(g:isActive()) .. " " .. tostring(g:isTextureFlipped()) .. " " .. g:getReuseGrid()
        g:setActive(true); g:setReuseGrid(2); g:reuse(); g:setTextureFlipped(true)
        r[#r + 1] = tostring(g:isActive()) .. " " .. tostring(g:isTextureFlipped()) .. " " .. g:getReuseGrid()
        g:setGridSize({width = 8, height = 8}); g:setGridSize({width = 0.5, height = 3})
        s, st = g:getGridSize(), g:getStep()
        r[#r + 1] = s.width .. "x" .. s.height .. " step " .. st.x .. "," .. st.y
        g:setStep({x = 3}); st = g:getStep(); r[#r + 1] = st.x .. "," .. st.y
        g:setNeedDepthTestForBlit(true); r[#r + 1] = tostring(g:getNeedDepthTestForBlit())
        local t = cc.TiledGrid3D:create({width = 2, height = 1}, tex, true)
        local ts, tst = t:getGridSize(), t:getStep()
        r[#r + 1] = ts.width .. "x" .. ts.height .. " " .. tostring(t:isTextureFlipped()) .. " step " .. tst.x .. "," .. tst.y
        r[#r + 1] = tostring(cc.GridBase:create({width = 0, height = 1})) .. " " ..
                    tostring(cc.Grid3D:create(s2, nil, false)) .. " " .. tostring(cc.TiledGrid3D:create({width = 300, height = 300}))
        local n = cc.Grid3D:new()
        r[#r + 1] = tostring(n:initWithSize({width = 2, height = 1})) .. " " .. n:getGridSize().width .. " " ..
                    tostring(n:initWithSize(s2, nil, false))
        result = table.concat(r, "|")
    )"),
              "");
    // The tiled grid takes its step from the size of its texture, not from the window. The size is
    // read from the texture so that the test does not depend on what the engine uses for an empty
    // sprite.
    const Size tex = globalObject<Texture2D>("tex")->getContentSizeInPixels();
    char tiled[64];
    // Two columns and one row: the step is half the width and the full height. %g prints whole
    // numbers without a decimal point, as Lua does when it joins them to a string.
    snprintf(tiled, sizeof tiled, "2x1 true step %g,%g", double(tex.width / 2), double(tex.height));
    EXPECT_EQ(eval("result"), std::string("4x2 step 16,32|false false 0|true true 1|8x8 step 8,8|3,0|true|") + tiled +
                                  "|nil nil nil|true 2 false");
    // The grid's mesh follows its size: the top right point of the 8 x 8
    // grid lies at the window's corner.
    auto* grid = globalObject<Grid3D>("g");
    // The next check dereferences the grid, so the test has to stop here if the global is missing
    // or of another class.
    ASSERT_NE(grid, nullptr);
    // Eight columns of 8 pixels give 64. setStep({x = 3}) ran after the resize, yet the point has
    // not moved, so setting a step does not reshape the mesh.
    EXPECT_EQ(grid->getVertex(Vec2(8, 8)), Vec3(64, 64, 0));

    // Between beforeDraw and afterDraw a frame goes into the grid's texture;
    // afterDraw blits it to the screen.
    ASSERT_EQ(run("g:setTextureFlipped(false); g:setGridSize({width = 4, height = 4})"), "");
    Renderer* renderer = Director::getInstance()->getRenderer();
    auto* texture = new Texture2D();
    // Filling only the red and alpha bytes of the 16 x 16 RGBA pixels gives an opaque red square,
    // which is easy to tell from the black clear colour.
    std::vector<uint8_t> bytes(16 * 16 * 4);
    for (size_t i = 0; i < bytes.size(); i += 4) {
        bytes[i] = 255;
        bytes[i + 3] = 255;
    }
    ASSERT_TRUE(texture->initWithData(bytes.data(), ssize_t(bytes.size()), Texture2D::PixelFormat::RGBA8888, 16, 16, Size(16, 16)));
    Sprite* box = Sprite::createWithTexture(texture);
    // The sprite holds its own reference to the texture, so the one from new can go.
    texture->release();
    box->setAnchorPoint(Vec2(0, 0));
    // With its anchor at the lower left corner, the box covers x from 8 to 24 and y from 40 to 56.
    // Pixel (16, 48) is its centre, and (40, 16) lies well outside.
    box->setPosition(8, 40);
    // The sprite is autoreleased and has no parent, so this reference is what keeps it alive until
    // the release at the end of the test.
    box->retain();
    // Clears the bound framebuffer, runs the before script, draws the box and runs the after
    // script. visit only queues draw commands, so render() must come before the after script:
    // otherwise the box would be drawn once the capture had already ended.
    auto drawBox = [&](const char* before, const char* after) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        EXPECT_EQ(run(before), "");
        box->visit(renderer, Mat4::IDENTITY, VISIT_TRANSFORM_DIRTY);
        renderer->render();
        EXPECT_EQ(run(after), "");
    };
    // The screen's pixel, whatever framebuffer the grid left bound.
    auto screenPixel = [&](int x, int y) {
        // The binding is saved and put back because this also runs between beforeDraw and
        // afterDraw. Leaving the screen bound there would disturb the capture that is still open.
        GLint bound = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        uint32_t p = fx->ctx.pixel(x, y);
        glBindFramebuffer(GL_FRAMEBUFFER, GLuint(bound));
        return p;
    };
    // The after script is left empty on purpose: the capture stays open so that the screen can be
    // checked before anything is blitted.
    drawBox("g:beforeDraw()", "");
    EXPECT_EQ(screenPixel(16, 48), corvid::test::rgba(0, 0, 0)) << "captured, not on the screen";
    ASSERT_EQ(run("g:afterDraw(node)"), "");
    EXPECT_EQ(screenPixel(16, 48), corvid::test::rgba(255, 0, 0)) << "blitted";
    // A point outside the box stays black, so the blit put the picture where it was drawn and did
    // not spread it over the window.
    EXPECT_EQ(screenPixel(40, 16), corvid::test::rgba(0, 0, 0));

    // A script may drop the shared program cache; a grid keeps drawing with
    // the program it took from there.
    ASSERT_EQ(run("g:setGridSize({width = 2, height = 2}); cc.GLProgramCache:destroyInstance()"), "");
    // drawBox clears to black first, so the red found below comes from this second blit and is not
    // left over from the first.
    drawBox("g:beforeDraw()", "g:afterDraw(node)");
    EXPECT_EQ(screenPixel(16, 48), corvid::test::rgba(255, 0, 0)) << "blitted after the cache went";

    // A grid made by new and never initialised has nothing to capture or
    // blit: the frame reaches the screen as drawn, and the director's
    // projection is left as it was.
    Director* director = Director::getInstance();
    // The 3D projection differs from the 2D one set in SetUp, so a grid that wrongly switched the
    // director to 2D would show up in the comparisons below.
    director->setProjection(Director::Projection::_3D);
    // The matrix is compared as well as the projection mode, because a grid can load another
    // matrix without changing the mode the director reports.
    const Mat4 projection = director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    ASSERT_EQ(run("fresh = live(cc.Grid3D:new()); tiles = live(cc.TiledGrid3D:new())"), "");
    for (const char* grid3 : {"fresh", "tiles"}) {
        const std::string g = grid3;
        // The blit before the capture ends and the one after it must both do nothing. The joined
        // strings are temporaries that live until drawBox returns, so passing their c_str() is
        // valid.
        drawBox((g + ":beforeDraw(); " + g + ":blit()").c_str(), (g + ":afterDraw(node); " + g + ":blit()").c_str());
        EXPECT_EQ(screenPixel(16, 48), corvid::test::rgba(255, 0, 0)) << g;
        EXPECT_EQ(director->getProjection(), Director::Projection::_3D) << g;
        EXPECT_EQ(director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION), projection) << g;
        // These calls only have to return without an error on a grid that has no mesh. Their
        // effect on the projection is not checked, and it is set again before the next comparison.
        EXPECT_EQ(run(g + ":set2DProjection(); " + g + ":reuse(); " + g + ":calculateVertexPoints()"), "");
        // Unpaired calls leave the director alone too.
        director->setProjection(Director::Projection::_3D);
        // An afterDraw with no beforeDraw ahead of it has no saved projection to restore, so it
        // must not set one.
        EXPECT_EQ(run(g + ":afterDraw(node)"), "");
        EXPECT_EQ(director->getProjection(), Director::Projection::_3D) << g;
        // This beforeDraw is left without its afterDraw. The matrix must still be the 3D one, and
        // the next grid in the loop starts from that state.
        EXPECT_EQ(run(g + ":beforeDraw()"), "");
        EXPECT_EQ(director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION), projection) << g;
    }
    director->setProjection(Director::Projection::_2D);
    // Matches the retain above and frees the sprite and its texture while the GL context still
    // exists.
    box->release();
}

// The expected matrices are built in C++ from the same numbers, so the test covers both the
// camera's own maths and the order in which elements cross into Lua.
TEST_F(LuaGridCameraBindingsTest, CamerasGiveTheirProjectionAndViewMatrices)
{
    // pm is taken before the camera moves, as the projection does not depend on the position,
    // while vm and vpm have to be read after lookAt. Writing 99 into one returned table and asking
    // again shows that the caller gets a copy and cannot change the camera through it.
    ASSERT_EQ(run(R"(
        c = live(cc.Camera:createPerspective(60, 1.5, 1, 100))
        pm = c:getProjectionMatrix()
        ptype = c:getType()
        c:setPosition3D({x = 2, y = 0, z = 10})
        c:lookAt({x = 2, y = 0, z = 0}, {x = 0, y = 1, z = 0})
        vm = c:getViewMatrix()
        vpm = c:getViewProjectionMatrix()
        o = live(cc.Camera:createOrthographic(64, 32, -1, 1))
        om, otype = o:getProjectionMatrix(), o:getType()
        d = live(cc.Camera:create())
        dm, dtype = d:getProjectionMatrix(), d:getType()
        c:setCameraFlag(2^16 + 5); flag = c:getCameraFlag()
        visiting = tostring(cc.Camera:getVisitingCamera())
        local again = c:getProjectionMatrix(); again[1] = 99; fresh = c:getProjectionMatrix()[1] ~= 99
    )"),
              "");
    Mat4 p;
    Mat4::createPerspective(60, 1.5f, 1, 100, &p);
    expectMatrix(matrix("pm"), p, "perspective");
    EXPECT_EQ(number("ptype"), double(int(Camera::Type::PERSPECTIVE)));
    Mat4 view;
    // The camera stands at (2, 0, 10) and looks at (2, 0, 0), straight down the negative z axis,
    // so it has no rotation. Its view matrix is the inverse of its position: a translation by (-2,
    // 0, -10).
    Mat4::createTranslation(-2, 0, -10, &view);
    expectMatrix(matrix("vm"), view, "view");
    // The order of the factors matters: a point goes through the view first and the projection
    // second.
    expectMatrix(matrix("vpm"), p * view, "view projection");
    Mat4 o;
    // A 64 x 32 orthographic camera spans 0 to 64 and 0 to 32, so its origin is the lower left
    // corner, not the centre.
    Mat4::createOrthographicOffCenter(0, 64, 0, 32, -1, 1, &o);
    expectMatrix(matrix("om"), o, "orthographic");
    EXPECT_EQ(number("otype"), double(int(Camera::Type::ORTHOGRAPHIC)));
    Mat4 d;
    // cc.Camera:create() follows the director's projection. Under the 2D one set in SetUp it is
    // orthographic, covers the 64 x 64 window and has a depth from -1024 to 1024.
    Mat4::createOrthographicOffCenter(0, 64, 0, 64, -1024, 1024, &d);
    expectMatrix(matrix("dm"), d, "default");
    EXPECT_EQ(number("dtype"), double(int(Camera::Type::ORTHOGRAPHIC)));
    // The flag keeps 16 bits: 2^16 + 5 is 65541, and its low 16 bits are 5.
    EXPECT_EQ(number("flag"), 5.0);
    // A camera counts as visiting only while a scene is being drawn through it, and no scene is
    // drawn here.
    EXPECT_EQ(eval("visiting"), "nil");
    EXPECT_EQ(eval("fresh"), "true");
}

TEST_F(LuaGridCameraBindingsTest, LightsKeepTheirProperties)
{
    // f3 rounds to three places, which hides the small errors of a direction kept as a rotation:
    // -0.9999999 becomes floor(-999.4999) / 1000, or -1.000. The direction (0, 0, -2) comes back
    // with length 1. These lights have no parent, so the direction in the world equals their own.
    // A spot light takes its direction before its position, and missing fields count as 0, so {g =
    // 255} is pure green.
    ASSERT_EQ(run(R"(
        local function f3(x)
            x = math.floor(x * 1000 + 0.5) / 1000
            if x == 0 then x = 0 end
            return string.format("%.3f", x)
        end
        local function v3(v) return f3(v.x) .. "," .. f3(v.y) .. "," .. f3(v.z) end
        local function c3(c) return c.r .. "," .. c.g .. "," .. c.b end
        r = {}
        local d = live(cc.DirectionLight:create({x = 0, y = 0, z = -2}, {r = 10, g = 20, b = 30}))
        r[#r + 1] = d:getLightType() .. " " .. v3(d:getDirection()) .. " " .. c3(d:getColor())
        d:setDirection({x = 1, y = 0, z = 0})
        r[#r + 1] = v3(d:getDirection()) .. " " .. v3(d:getDirectionInWorld())
        d:setIntensity(0.5); d:setEnabled(false); d:setLightFlag(4)
        r[#r + 1] = d:getIntensity() .. " " .. tostring(d:isEnabled()) .. " " .. d:getLightFlag()
        local p = live(cc.PointLight:create({x = 1, y = 2, z = 3}, {r = 1}, 50))
        r[#r + 1] = p:getLightType() .. " " .. p:getRange() .. " " .. v3(p:getPosition3D()) .. " " .. c3(p:getColor())
        p:setRange(7); r[#r + 1] = p:getRange() .. " " .. p:getIntensity() .. " " .. tostring(p:isEnabled())
        local s = live(cc.SpotLight:create({x = 0, y = -1, z = 0}, {x = 4}, {g = 255}, 0.5, 1, 30))
        r[#r + 1] = s:getLightType() .. " " .. v3(s:getDirection()) .. " " .. s:getRange() .. " " ..
                    s:getInnerAngle() .. " " .. s:getOuterAngle()
        r[#r + 1] = string.format("%.5f %.5f", s:getCosInnerAngle(), s:getCosOuterAngle())
        s:setInnerAngle(0.25); s:setOuterAngle(0); s:setRange(2)
        r[#r + 1] = string.format("%.5f %.5f %g", s:getCosInnerAngle(), s:getCosOuterAngle(), s:getRange())
        local a = live(cc.AmbientLight:create({r = 5, g = 6, b = 7}))
        r[#r + 1] = a:getLightType() .. " " .. c3(a:getColor())
        result = table.concat(r, "|")
    )"),
              "");
    char spotCos[64], spotCos2[64];
    // The angles are in radians. Computing the cosines here, not typing them in, keeps the
    // expected text in step with the inputs 0.5 and 1.
    snprintf(spotCos, sizeof spotCos, "%.5f %.5f", std::cos(0.5), std::cos(1.0));
    // After the setters the inner angle is 0.25 and the outer one 0, whose cosine is 1. The
    // cosines must follow the setters and not keep their values from create. The 2 at the end is
    // the new range.
    snprintf(spotCos2, sizeof spotCos2, "%.5f %.5f 2", std::cos(0.25), 1.0);
    // The first number in the parts made at creation is the light type: 0 for direction, 1 for
    // point, 2 for spot and 3 for ambient. The 1 and true after the point light's new range are
    // the intensity and enabled state it starts with.
    EXPECT_EQ(eval("result"), std::string("0 0.000,0.000,-1.000 10,20,30|1.000,0.000,0.000 1.000,0.000,0.000|"
                                          "0.5 false 4|1 50 1.000,2.000,3.000 1,0,0|7 1 true|"
                                          "2 0.000,-1.000,0.000 30 0.5 1|") +
                                  spotCos + "|" + spotCos2 + "|3 5,6,7");
}

TEST_F(LuaGridCameraBindingsTest, ProgramsCompiledFromLuaAreCachedAndTakeTheirUniforms)
{
    // The sources go in as globals, which avoids quoting their line breaks inside the Lua script.
    lua_pushstring(L, kGridCamVertex);
    lua_setglobal(L, "vs");
    lua_pushstring(L, kGridCamFragment);
    lua_setglobal(L, "fs");
    lua_pushstring(L, GLProgram::SHADER_NAME_POSITION_TEXTURE);
    lua_setglobal(L, "builtin");
    // p is not passed to live(), because the checks below depend on the cache being its only owner
    // once the pool is cleared. For q, bindAttribLocation has to come before link, as GL applies
    // such a binding only at the next link. The second cache starts empty, and loading the
    // defaults gives it program objects of its own, apart from those in the shared cache.
    ASSERT_EQ(run(R"(
        p = cc.GLProgram:createWithByteArrays(vs, fs)
        cache = cc.GLProgramCache:getInstance()
        cache:addGLProgram(p, "lua.mine")
        same = cache:getGLProgram("lua.mine") == p
        missing = tostring(cache:getGLProgram("lua.none"))
        pos, absent = p:getAttribLocation("a_position"), p:getAttribLocation("a_nothing")
        bad = live(cc.GLProgram:new())
        badInit = bad:initWithByteArrays("void main() { nonsense }", fs)
        badLog = bad:getVertexShaderLog()
        q = live(cc.GLProgram:new())
        q:initWithByteArrays("attribute vec4 a_extra; void main() { gl_Position = CC_MVPMatrix * a_extra; }",
                             "void main() { gl_FragColor = vec4(1.0); }")
        q:bindAttribLocation("a_extra", 5)
        linked = q:link(); q:updateUniforms()
        extra = q:getAttribLocation("a_extra")
        other = live(cc.GLProgramCache:new())
        otherEmpty = tostring(other:getGLProgram(builtin))
        other:loadDefaultGLPrograms()
        otherFilled = tolua.type(other:getGLProgram(builtin)) .. " " .. tostring(other ~= cache) .. " " ..
                      tostring(other:getGLProgram(builtin) ~= cache:getGLProgram(builtin))
    )"),
              "");
    EXPECT_EQ(eval("same"), "true");
    EXPECT_EQ(eval("missing"), "nil");
    EXPECT_EQ(number("pos"), double(GLProgram::VERTEX_ATTRIB_POSITION));
    // GL reports -1 for an attribute that the linked program does not have.
    EXPECT_EQ(number("absent"), -1.0);
    EXPECT_EQ(eval("badInit"), "false");
    // Only the presence of a log is checked, since its wording belongs to the GL driver.
    EXPECT_NE(eval("badLog"), "");
    EXPECT_EQ(eval("linked"), "true");
    EXPECT_EQ(number("extra"), 5.0);
    EXPECT_EQ(eval("otherEmpty"), "nil");
    EXPECT_EQ(eval("otherFilled"), "cc.GLProgram true true");

    // The cache holds the program past the frame that made it.
    PoolManager::getInstance()->getCurrentPool()->clear();
    // The program is fetched from the cache by its key rather than through the Lua variable, so
    // this also shows that the entry is still there.
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram("lua.mine");
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(eval("tolua.isnull(p)"), "false");
    const GLint mode = program->getUniformLocation("u_mode");
    const GLint countAt = program->getUniformLocation("u_count");
    // A location of -1 would make GL ignore the uniform calls silently, and the values read back
    // below would mean nothing.
    ASSERT_GE(mode, 0);
    ASSERT_GE(countAt, 0);
    lua_pushnumber(L, mode);
    lua_setglobal(L, "mode");
    lua_pushnumber(L, countAt);
    lua_setglobal(L, "countAt");
    // use() must come first, because GL sets uniforms on the program in use. The 16 numbers are a
    // model-view matrix stored by columns, so 5, 6, 7 in places 13 to 15 are a translation.
    ASSERT_EQ(run(R"(
        p:use()
        p:setUniformLocationI32(mode, 3)
        p:setUniformLocationI32(countAt, 2^40)
        p:setUniformsForBuiltins({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1})
    )"),
              "");
    GLint got = 0;
    // The value is read back from GL itself, so the check does not rest on anything the program
    // object remembers.
    glGetUniformiv(program->getProgram(), mode, &got);
    EXPECT_EQ(got, 3);
    glGetUniformiv(program->getProgram(), countAt, &got);
    // 2^40 does not fit in 32 bits and arrives as the largest signed value. Keeping just the low
    // bits would have given 0.
    EXPECT_EQ(got, 2147483647) << "integers saturate at 32 bits";
    // The built-in MVP uniform is the projection times the given model-view.
    Mat4 modelView;
    // The same matrix as the table given to setUniformsForBuiltins in the script above.
    Mat4::createTranslation(5, 6, 7, &modelView);
    const Mat4 mvp = Director::getInstance()->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION) * modelView;
    GLfloat uploaded[16] = {};
    glGetUniformfv(program->getProgram(), program->getUniformLocation("CC_MVPMatrix"), uploaded);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(uploaded[i], mvp.m[i]) << i;
    // Replacing the cached program releases the old one.
    ASSERT_EQ(run("cache:addGLProgram(q, 'lua.mine'); replaced = cache:getGLProgram('lua.mine') == q"), "");
    EXPECT_EQ(eval("replaced"), "true");
    // live() did not retain p and the pool has let it go, so the cache held the last reference and
    // Lua now sees a destroyed object. q stays valid because it was retained.
    EXPECT_EQ(eval("tolua.isnull(p)"), "true");
}

TEST_F(LuaGridCameraBindingsTest, TextureCachesLoadKeepAndRemoveTextures)
{
    // The picture files live in this directory, so it is declared first and outlasts the script
    // that reads them.
    corvid::test::TempDir dir;
    const std::string path = dir.path() + "/dot.png";
    // Three by two pixels with 4 bytes each. The unequal sides would reveal a swapped width and
    // height in the "3x2" check.
    std::vector<unsigned char> pixels(3 * 2 * 4, 200);
    auto* image = new Image();
    ASSERT_TRUE(image->initWithRawData(pixels.data(), ssize_t(pixels.size()), 3, 2, 8));
    // false keeps the alpha channel in the saved file instead of reducing it to RGB.
    ASSERT_TRUE(image->saveToFile(path, false));
    object_to_luaval(L, "cc.Image", image);
    lua_setglobal(L, "img");
    lua_pushstring(L, path.c_str());
    lua_setglobal(L, "path");
    const std::string broken = dir.path() + "/broken.png";
    // The file starts with a correct PNG signature, so it is recognised as a PNG and fails only in
    // decoding. The missing file in the script covers the other way a load can fail.
    corvid::test::writeFile(broken, "\x89PNG\r\n\x1a\n not a picture");
    lua_pushstring(L, broken.c_str());
    lua_setglobal(L, "broken");
    // The script uses a cache of its own, and the director's cache must not know the path. Adding
    // a path twice gives the same texture. removeUnusedTextures drops the reloaded picture because
    // only the cache still holds it. Nothing was loaded asynchronously, so the two unbind calls
    // and waitForQuit just have to return.
    ASSERT_EQ(run(R"(
        r = {}
        tc = live(cc.TextureCache:new())
        local t = tc:addImage(path)
        r[#r + 1] = t:getPixelsWide() .. "x" .. t:getPixelsHigh() .. " " .. tostring(tc:getTextureForKey(path) == t)
        r[#r + 1] = tostring(tc:addImage(path) == t) .. " " .. tostring(tc ~= cc.Director:getInstance():getTextureCache())
        r[#r + 1] = tostring(cc.Director:getInstance():getTextureCache():getTextureForKey(path))
        local k = tc:addImage(img, "k")
        r[#r + 1] = k:getPixelsWide() .. " " .. tostring(tc:getTextureForKey("k") == k)
        r[#r + 1] = tostring(tc:getCachedTextureInfo():find(path, 1, true) ~= nil) .. " " .. tostring(tc:reloadTexture(path))
        tc:removeTextureForKey("k")
        r[#r + 1] = tostring(tc:getTextureForKey("k")) .. " " .. tostring(tc:addImage("missing.png")) .. " " ..
                    tostring(tc:addImage(broken))
        tc:removeTexture(t)
        r[#r + 1] = tostring(tc:getTextureForKey(path))
        tc:addImage(path); tc:removeUnusedTextures()
        r[#r + 1] = tostring(tc:getTextureForKey(path))
        tc:addImage(path); tc:addImage(img, "k2"); tc:removeAllTextures()
        r[#r + 1] = tostring(tc:getTextureForKey(path)) .. " " .. tostring(tc:getTextureForKey("k2"))
        tc:unbindImageAsync(path); tc:unbindAllImageAsync(); tc:waitForQuit()
        r[#r + 1] = type(tc:getDescription())
        result = table.concat(r, "|")
    )"),
              "");
    // The script used the image through the img global, so the reference from new is given up only
    // after it has finished.
    image->release();
    EXPECT_EQ(eval("result"), "3x2 true|true true|nil|3 true|true true|nil nil nil|nil|nil|nil nil|string");
}
