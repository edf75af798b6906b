// The drawing classes from Lua (the protected node, the program state, the
// draw node and the sprite batch): their manifest, the exact texts of wrong
// calls, hostile calls on every function, draw nodes drawn from Lua, and a
// batch whose atlas indexes hold through hostile index calls.
#include "LuaTestSupport.h"
#include "lua/LuaConversions.h"
#include "lua/tolua.h"

#include "2d/SceneRenderSupport.h"
#include "support/TestSupport.h"

#include "2d/drawnodes/DrawNode.h"
#include "2d/text/Label.h"
#include "2d/ProtectedNode.h"
#include "2d/Sprite.h"
#include "2d/SpriteBatchNode.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

using namespace cc;
using corvid::test::rgba;

namespace {

// The fixture for the tests below. It gives each test a Lua state, a GL context to draw into, and
// two Lua globals: "font", the path of a font file, and "tex", a white texture. A test builds its
// objects in a Lua script, fetches the ones it wants through globalObject, and then checks counts,
// indexes, uniforms or pixels from C++. Objects that must outlive the autorelease pool are
// retained by the script and listed in the Lua table "keep", which TearDown releases.
class DrwbDrawTest : public corvid::test::LuaTest {
protected:
    void SetUp() override
    {
        // The base creates the Lua state L, so it has to run before the globals are set below. The
        // GL fixture must exist before the texture is made, because initWithData uploads to GL.
        corvid::test::LuaTest::SetUp();
        gl = std::make_unique<corvid::test::SceneRenderFixture>();
        ASSERT_TRUE(gl->ok());
        lua_pushstring(L, corvid::test::fixture("fonts/DejaVuSans.ttf").c_str());
        lua_setglobal(L, "font");
        // A white 8 x 8 texture for the batches.
        std::vector<uint8_t> bytes(8 * 8 * 4, 255);
        // Created with new, so the fixture owns one reference and gives it back in TearDown. Lua
        // gets only a handle to it through object_to_luaval.
        white = new Texture2D();
        // Four bytes per RGBA8888 texel, 8 * 8 * 4 = 256 in all. White leaves a sprite's own
        // colour unchanged when the two are multiplied, so tests can compare pixels with the exact
        // colour they set.
        ASSERT_TRUE(white->initWithData(bytes.data(), ssize_t(bytes.size()), Texture2D::PixelFormat::RGBA8888, 8, 8, Size(8, 8)));
        object_to_luaval(L, "cc.Texture2D", white);
        lua_setglobal(L, "tex");
    }
    void TearDown() override
    {
        // Releases what the script retained while the Lua state can still run code; after the
        // base's TearDown there would be no state to run it in. The guard serves tests that never
        // set "keep", such as the manifest test.
        run("if keep then for _, o in ipairs(keep) do o:release() end end keep = nil");
        corvid::test::LuaTest::TearDown();
        // Null when SetUp stopped at its check of the GL fixture, since googletest runs TearDown
        // after a fatal failure in SetUp as well.
        if (white)
            white->release();
        // Last, because releasing the texture deletes a GL object and needs the context to be
        // there still.
        gl.reset();
    }

    // One frame of the node over black.
    void frame(Node* node)
    {
        // Clearing first keeps the shapes of an earlier frame out of the pixels read afterwards.
        // The visit only queues render commands; the pixels change when render() runs them. The
        // dirty flag makes the node work out its transform again instead of using a cached one.
        gl->clear();
        node->visit(gl->renderer.get(), Mat4::IDENTITY, VISIT_TRANSFORM_DIRTY);
        gl->renderer->render();
    }

    // Descendant i holds atlas index i and atlas quad i holds its quad;
    // every sprite drawing through the batch (children and letters alike)
    // points at the batch's atlas.
    static ::testing::AssertionResult drwbSound(SpriteBatchNode* b)
    {
        // Descendants are the flat list of sprites at any depth, so a sprite's child counts here
        // beside its parent. The list's order is the order the quads must have in the atlas.
        const auto& d = b->getDescendants();
        TextureAtlas* atlas = b->getTextureAtlas();
        // Comes before the loop because the loop reads getQuads()[i] for each descendant, and
        // fewer quads than sprites would send it past the quads in use. More quads than sprites is
        // accepted: a quad can be inserted before its sprite is listed.
        if (!atlas || atlas->getTotalQuads() < ssize_t(d.size()))
            return ::testing::AssertionFailure() << "the atlas lacks quads for " << d.size() << " sprites";
        for (size_t i = 0; i < d.size(); ++i) {
            if (d[i]->getAtlasIndex() != ssize_t(i) || d[i]->getBatchNode() != b)
                return ::testing::AssertionFailure() << "descendant " << i << " has index " << d[i]->getAtlasIndex();
            // A byte comparison of all four corners, so position, colour and texture coordinates
            // must all agree. A sprite moved or recoloured since its quad was last written fails
            // here, which is why a frame is drawn before a batch with changed sprites is checked.
            if (std::memcmp(&atlas->getQuads()[i], &d[i]->getQuad(), sizeof(V3F_C4B_T2F_Quad)) != 0)
                return ::testing::AssertionFailure() << "atlas quad " << i << " is not its sprite's quad";
        }
        // Covers direct children, which need not be among the descendants: a sprite can be a child
        // while it has no quad. A child that is no sprite, or that draws through another batch, is
        // passed over.
        for (Node* child : b->getChildren()) {
            auto* s = dynamic_cast<Sprite*>(child);
            if (s && s->getBatchNode() == b && s->getTextureAtlas() != atlas)
                return ::testing::AssertionFailure() << "a child draws through another atlas";
        }
        return ::testing::AssertionSuccess();
    }

    std::unique_ptr<corvid::test::SceneRenderFixture> gl;
    Texture2D* white = nullptr;
};

} // namespace

// Every class with its base and exactly the functions it registers.
TEST_F(DrwbDrawTest, ManifestOfTheDrawClasses)
{
    // Each row holds a class name, its base and its function names separated by spaces. A function
    // added to or dropped from a binding has to be changed here as well.
    const struct {
        const char* type;
        const char* base;
        const char* functions;
    } manifest[] = {
        {"cc.ProtectedNode", "cc.Node",
         "addProtectedChild disableCascadeColor removeProtectedChildByTag reorderProtectedChild "
         "removeAllProtectedChildrenWithCleanup disableCascadeOpacity sortAllProtectedChildren getProtectedChildByTag "
         "removeProtectedChild removeAllProtectedChildren create"},
        {"cc.GLProgramState", "cc.Ref",
         "setUniformTexture setUniformMat4 applyUniforms applyGLProgram getUniformCount applyAttributes setUniformFloat "
         "setUniformVec3 setUniformInt getVertexAttribCount setUniformVec4 setGLProgram setUniformVec2 "
         "getVertexAttribsFlags apply getGLProgram create getOrCreateWithGLProgramName getOrCreateWithGLProgram "
         "setVertexAttribPointer"},
        {"cc.DrawNode", "cc.Node",
         "drawLine drawRect drawSolidCircle onDrawGLPoint drawDot drawSegment onDraw drawCircle drawQuadBezier "
         "onDrawGLLine drawTriangle clear drawSolidRect drawPoint drawCubicBezier create drawPolygon setBlendFunc "
         "drawSolidPoly drawPoly drawCardinalSpline drawCatmullRom drawPoints"},
        {"cc.SpriteBatchNode", "cc.Node",
         "appendChild addSpriteWithoutQuad reorderBatch removeAllChildrenWithCleanup lowestAtlasIndexInChild "
         "atlasIndexForChild setTextureAtlas getTexture increaseAtlasCapacity getTextureAtlas insertQuadFromSprite "
         "setTexture rebuildIndexInOrder highestAtlasIndexInChild removeChildAtIndex removeSpriteFromAtlas create "
         "createWithTexture setBlendFunc getDescendants"},
    };
    // Uses EXPECT rather than ASSERT, so a mismatch in one class does not hide those in the rows
    // after it.
    for (const auto& entry : manifest) {
        EXPECT_TRUE(classIs(entry.type, entry.base, entry.functions));
        // The class itself is a plain Lua table; only its instances report the class name, as the
        // protected child "cc.Sprite" does in a later test.
        EXPECT_EQ(eval("tolua.type(" + std::string(entry.type) + ")"), "table") << entry.type;
    }
    // These entries link the C++ run-time type to the Lua class name. The key is
    // typeid(...).name(), so it belongs to the exact class and not to its base.
    EXPECT_EQ(g_luaType[typeid(ProtectedNode).name()], "cc.ProtectedNode");
    EXPECT_EQ(g_luaType[typeid(GLProgramState).name()], "cc.GLProgramState");
    EXPECT_EQ(g_luaType[typeid(DrawNode).name()], "cc.DrawNode");
    EXPECT_EQ(g_luaType[typeid(SpriteBatchNode).name()], "cc.SpriteBatchNode");
}

// Wrong counts and arguments raise the texts of each row's form.
TEST_F(DrwbDrawTest, WrongCallsRaiseTheirTexts)
{
    // One live receiver per class, plus arguments that convert and some that do not. m15 has 15
    // numbers, one short of a 4 x 4 matrix, so a matrix argument made from it must be refused.
    ASSERT_EQ(run(R"(
        keep = {}
        local function live(o) o:retain(); keep[#keep + 1] = o; return o end
        p = live(cc.ProtectedNode:create())
        n = live(cc.Node:create())
        d = live(cc.DrawNode:create())
        b = live(cc.SpriteBatchNode:createWithTexture(tex))
        s = live(cc.Sprite:createWithTexture(tex))
        st = live(cc.GLProgramState:create(s:getGLProgram()))
        pt = {x = 1, y = 2}
        c = {r = 1, g = 0, b = 0, a = 1}
        pts = {pt, pt, pt}
        m15 = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0}
    )"),
              "");
    const char* I = " has wrong number of arguments: ";
    // Texts for calls on an object end in a space and then a newline. For example,
    // method("cc.DrawNode:clear", 1, 0) gives "cc.DrawNode:clear has wrong number of arguments: 1,
    // was expecting 0 \n".
    auto method = [I](const char* name, int got, int expected) {
        return std::string(name) + I + std::to_string(got) + ", was expecting " + std::to_string(expected) + " \n";
    };
    // Calls on the class end the other way round, with a newline and then a space. The two forms
    // differ in nothing else, so swapping the helpers in a row fails on white space alone.
    auto statik = [I](const char* name, int got, int expected) {
        return std::string(name) + I + std::to_string(got) + ", was expecting " + std::to_string(expected) + "\n ";
    };
    // Used where the count is accepted but an argument or the receiver has the wrong type. It
    // takes the name of the C binding function, not the Lua name.
    const auto invalid = corvid::test::invalidArgs;
    // Some rows report a count equal to the expected one, such as "2, was expecting 2" for
    // setUniformFloat(3, true): when no overload can convert its arguments, the binding falls
    // through to the count message. The expected number is fixed per function, so drawCircle says
    // 8 for both 5 and 6 arguments. Calling getOrCreateWithGLProgram with a dot puts the program
    // in the receiver's place, which leaves 0 arguments to count.
    const struct {
        const char* code;
        std::string text;
    } cases[] = {
        // The protected node: overloads report 3 whatever failed.
        {"p:addProtectedChild(n, 1, 2, 3)", method("cc.ProtectedNode:addProtectedChild", 4, 3)},
        {"p:addProtectedChild('x')", method("cc.ProtectedNode:addProtectedChild", 1, 3)},
        {"p:addProtectedChild(n, {})", method("cc.ProtectedNode:addProtectedChild", 2, 3)},
        {"p:removeProtectedChildByTag()", method("cc.ProtectedNode:removeProtectedChildByTag", 0, 1)},
        {"p:removeProtectedChildByTag(1, 2, 3)", method("cc.ProtectedNode:removeProtectedChildByTag", 3, 1)},
        {"p:removeProtectedChild({})", invalid("lua_cc_ProtectedNode_removeProtectedChild")},
        {"p:reorderProtectedChild(n)", method("cc.ProtectedNode:reorderProtectedChild", 1, 2)},
        {"p:getProtectedChildByTag('x')", invalid("lua_cc_ProtectedNode_getProtectedChildByTag")},
        {"p:sortAllProtectedChildren(1)", method("cc.ProtectedNode:sortAllProtectedChildren", 1, 0)},
        {"cc.ProtectedNode:create(1)", statik("cc.ProtectedNode:create", 1, 0)},
        {"cc.ProtectedNode.disableCascadeColor(n)", invalid("lua_cc_ProtectedNode_disableCascadeColor")},
        // The program state: the uniform setters are overloads reporting 2.
        {"st:setUniformFloat(3, true)", method("cc.GLProgramState:setUniformFloat", 2, 2)},
        {"st:setUniformFloat(3)", method("cc.GLProgramState:setUniformFloat", 1, 2)},
        {"st:setUniformMat4('m', m15)", method("cc.GLProgramState:setUniformMat4", 2, 2)},
        {"st:setUniformVec2('v', 5)", method("cc.GLProgramState:setUniformVec2", 2, 2)},
        {"st:setUniformTexture('t')", method("cc.GLProgramState:setUniformTexture", 1, 2)},
        {"st:setUniformTexture('t', s)", method("cc.GLProgramState:setUniformTexture", 2, 2)},
        {"st:setUniformTexture({}, 1)", method("cc.GLProgramState:setUniformTexture", 2, 2)},
        {"st:apply(m15)", invalid("lua_cc_GLProgramState_apply")},
        {"st:applyAttributes(true, 1)", method("cc.GLProgramState:applyAttributes", 2, 0)},
        {"st:applyAttributes(5)", invalid("lua_cc_GLProgramState_applyAttributes")},
        {"st:setGLProgram(nil)", invalid("lua_cc_GLProgramState_setGLProgram")},
        {"st:getUniformCount(1)", method("cc.GLProgramState:getUniformCount", 1, 0)},
        {"cc.GLProgramState:create()", statik("cc.GLProgramState:create", 0, 1)},
        {"cc.GLProgramState:create(nil)", invalid("lua_cc_GLProgramState_create")},
        {"cc.GLProgramState:getOrCreateWithGLProgramName({})", invalid("lua_cc_GLProgramState_getOrCreateWithGLProgramName")},
        {"cc.GLProgramState.getOrCreateWithGLProgram(s:getGLProgram())",
         statik("cc.GLProgramState:getOrCreateWithGLProgram", 0, 1)},
        // The draw node.
        {"d:drawRect(pt, pt, pt, c)", method("cc.DrawNode:drawRect", 4, 3)},
        {"d:drawRect(pt, pt, 5)", method("cc.DrawNode:drawRect", 3, 3)},
        {"d:drawSolidCircle(pt, 1, 0, 8, 'x')", method("cc.DrawNode:drawSolidCircle", 5, 7)},
        {"d:drawCircle(pt, 1, 0, 8, true)", method("cc.DrawNode:drawCircle", 5, 8)},
        {"d:drawCircle(pt, 1, 0, 8, 5, c)", method("cc.DrawNode:drawCircle", 6, 8)},
        {"d:onDraw(m15, 0)", invalid("lua_cc_DrawNode_onDraw")},
        {"d:onDrawGLLine(m15)", method("cc.DrawNode:onDrawGLLine", 1, 2)},
        {"d:drawLine(pt, pt)", method("cc.DrawNode:drawLine", 2, 3)},
        {"d:drawDot(pt, 'r', c)", invalid("lua_cc_DrawNode_drawDot")},
        {"d:drawCubicBezier(pt, pt, pt, pt, -1, 5)", invalid("lua_cc_DrawNode_drawCubicBezier")},
        {"d:clear(1)", method("cc.DrawNode:clear", 1, 0)},
        {"cc.DrawNode:create(1)", statik("cc.DrawNode:create", 1, 0)},
        {"cc.DrawNode.drawLine(s, pt, pt, c)", invalid("lua_cc_DrawNode_drawLine")},
        // The point arrays: format B, and a zero count is a wrong count.
        {"d:drawSolidPoly(pts, 0, c)", method("cc.DrawNode:drawSolidPoly", 3, 3)},
        {"d:drawSolidPoly(pts, 'many', c)", method("cc.DrawNode:drawSolidPoly", 3, 3)},
        {"d:drawSolidPoly(pts, 3)", method("cc.DrawNode:drawSolidPoly", 2, 3)},
        {"d:drawPoly(pts, -3, true, c)", method("cc.DrawNode:drawPoly", 4, 4)},
        {"d:drawPoly(pts, 3, true)", method("cc.DrawNode:drawPoly", 3, 4)},
        {"d:drawPoints(pts, 0/0, c)", method("cc.DrawNode:drawPoints", 3, 3)},
        {"d:drawPoints(pts, 1, c, c)", method("cc.DrawNode:drawPoints", 4, 3)},
        {"d:drawCardinalSpline(pts, 1, 2)", method("cc.DrawNode:drawCardinalSpline", 3, 4)},
        {"d:drawCatmullRom(pts)", method("cc.DrawNode:drawCatmullRom", 1, 3)},
        {"cc.DrawNode.drawPoints(nil, pts, 2, c)", "invalid 'self' in function 'lua_cc_DrawNode_drawPoints'"},
        // The sprite batch.
        {"cc.SpriteBatchNode:create('a', 1, 2)", statik("cc.SpriteBatchNode:create", 3, 1)},
        {"cc.SpriteBatchNode:create()", statik("cc.SpriteBatchNode:create", 0, 1)},
        {"cc.SpriteBatchNode:create({})", invalid("lua_cc_SpriteBatchNode_create")},
        {"cc.SpriteBatchNode:createWithTexture(s)", invalid("lua_cc_SpriteBatchNode_createWithTexture")},
        {"cc.SpriteBatchNode:createWithTexture(tex, 'x')", invalid("lua_cc_SpriteBatchNode_createWithTexture")},
        {"b:appendChild()", method("cc.SpriteBatchNode:appendChild", 0, 1)},
        {"b:appendChild(nil)", invalid("lua_cc_SpriteBatchNode_appendChild")},
        {"b:addSpriteWithoutQuad(s, 1)", method("cc.SpriteBatchNode:addSpriteWithoutQuad", 2, 3)},
        {"b:addSpriteWithoutQuad(n, 1, 2)", invalid("lua_cc_SpriteBatchNode_addSpriteWithoutQuad")},
        {"b:insertQuadFromSprite(s, 'x')", invalid("lua_cc_SpriteBatchNode_insertQuadFromSprite")},
        {"b:rebuildIndexInOrder(b, 0)", invalid("lua_cc_SpriteBatchNode_rebuildIndexInOrder")},
        {"b:atlasIndexForChild(s)", method("cc.SpriteBatchNode:atlasIndexForChild", 1, 2)},
        {"b:removeChildAtIndex(1)", method("cc.SpriteBatchNode:removeChildAtIndex", 1, 2)},
        {"b:removeSpriteFromAtlas(nil)", invalid("lua_cc_SpriteBatchNode_removeSpriteFromAtlas")},
        {"b:setTextureAtlas(nil)", invalid("lua_cc_SpriteBatchNode_setTextureAtlas")},
        {"b:setTexture(nil)", invalid("lua_cc_SpriteBatchNode_setTexture")},
        {"b:getTexture(1)", method("cc.SpriteBatchNode:getTexture", 1, 0)},
        {"b:reorderBatch(5)", invalid("lua_cc_SpriteBatchNode_reorderBatch")},
        {"cc.SpriteBatchNode.increaseAtlasCapacity(d)", invalid("lua_cc_SpriteBatchNode_increaseAtlasCapacity")},
    };
    for (const auto& c : cases)
        expectError(c.code, c.text);
    // A point list that cannot be indexed raises Lua's own error.
    EXPECT_NE(errorOf("d:drawPoints(5, 2, c)").find("attempt to index"), std::string::npos);
}

// Every function of the four classes called with nil, wrong types,
// destroyed receivers and arguments, NaN, huge numbers and short lists on
// live receivers (a batch with sprites, a label, a draw node, a program
// state, a protected node): a Lua error or a return, never a crash. The
// batch's indexes and the label's letters stay sound, and all still draw.
TEST_F(DrwbDrawTest, HostileCallsRaiseOrReturn)
{
    // The batch starts with room for 4 quads and gets 6 sprites, five children and one grandchild,
    // so its atlas has to grow. The z-orders run from 4 down to 0, so drawing order is the reverse
    // of the order of adding. The objects named dead are not retained: nothing but the autorelease
    // pool holds them.
    ASSERT_EQ(run(R"(
        keep = {}
        local function live(o) o:retain(); keep[#keep + 1] = o; return o end
        batch = live(cc.SpriteBatchNode:createWithTexture(tex, 4))
        for i = 1, 5 do
            local s = cc.Sprite:createWithTexture(tex)
            s:setPosition(i * 10, 10)
            batch:addChild(s, 5 - i)
            if i == 2 then s:addChild(cc.Sprite:createWithTexture(tex), -1) end
        end
        label = live(cc.Label:createWithTTF({fontFilePath = font, fontSize = 12}, "Letters"))
        assert(label:getLetter(2) ~= nil)
        draw = live(cc.DrawNode:create())
        draw:drawDot({x = 5, y = 5}, 3, {r = 1, g = 1, b = 1, a = 1})
        prot = live(cc.ProtectedNode:create())
        prot:addProtectedChild(live(cc.Node:create()), 1, 7)
        local sprite = live(cc.Sprite:createWithTexture(tex))
        state = live(cc.GLProgramState:create(sprite:getGLProgram()))
        program = sprite:getGLProgram()
        free = live(cc.Sprite:createWithTexture(tex))
        dead = cc.Sprite:createWithTexture(tex)
        deadBatch = cc.SpriteBatchNode:createWithTexture(tex)
        deadDraw = cc.DrawNode:create()
        deadProt = cc.ProtectedNode:create()
    )"),
              "");
    // Emptying the pool destroys the unretained objects while Lua still has their handles, and
    // tolua.isnull confirms that such handles read as null. The sprites in the batch live on,
    // since their parent holds them.
    PoolManager::getInstance()->getCurrentPool()->clear();
    ASSERT_EQ(eval("tolua.isnull(dead) and tolua.isnull(deadBatch) and tolua.isnull(deadDraw)"), "true");
    // hammer tries each value against every third one, in argument lists of 0 to 8 entries. The
    // list states its length as n because it begins with nil, and Lua's # is not dependable on
    // tables with holes; going to n + 1 adds one more nil at the end. Functions are taken from the
    // class's registry table, so one added to a binding later is covered without a change here.
    // pcall absorbs the Lua errors, so what the script proves is that the process survives and
    // that nothing raises outside a pcall.
    std::string error = run(R"(
        local m16 = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}
        local m15 = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0}
        local bad = setmetatable({}, {__index = function() error("no points here") end})
        local values = {n = 25, nil, true, "text", 0/0, 1e300, -1e300, 2^31, -2^53, 3.9, -1, 0, 2,
                        {}, {x = 0/0, y = 1e300, r = 0/0, a = 1e300}, m16, m15, {{x = 1, y = 1}, {x = 2}, {x = 3, y = 9}},
                        {{x = 1}, 5}, bad, dead, free, batch:getChildren()[1], tex, program, print}
        local calls = 0
        local function hammer(f, self)
            for i = 1, values.n + 1 do
                for j = 1, values.n + 1, 3 do
                    pcall(f, self)
                    pcall(f, self, values[i])
                    pcall(f, self, values[i], values[j])
                    pcall(f, self, values[i], values[j], values[i])
                    pcall(f, self, values[j], values[i], values[j], values[i])
                    pcall(f, self, values[i], values[j], values[i], values[j], values[i])
                    pcall(f, self, values[i], values[j], values[i], 3, values[j], values[i])
                    pcall(f, self, values[j], 2, values[i], 3, values[j], values[i], values[j], values[i])
                    calls = calls + 8
                end
            end
        end
        local targets = {["cc.SpriteBatchNode"] = {batch, label}, ["cc.DrawNode"] = {draw},
                         ["cc.GLProgramState"] = {state}, ["cc.ProtectedNode"] = {prot}}
        for className, receivers in pairs(targets) do
            for name, f in pairs(debug.getregistry()[className]) do
                if type(f) == "function" and not name:find("^__") then
                    for _, self in ipairs({5, "x", {}, dead, deadBatch, deadDraw, deadProt, cc.Node:create()}) do
                        pcall(f, self, 1, 2)
                        pcall(f, self, free, 1, 2)
                        calls = calls + 2
                    end
                    pcall(f, nil)
                    -- removeAllChildrenWithCleanup would empty the batch
                    -- before the index calls reach its sprites: last.
                    if name ~= "removeAllChildrenWithCleanup" then
                        for _, self in ipairs(receivers) do hammer(f, self) end
                    end
                end
            end
        end
        __calls = calls
    )");
    EXPECT_EQ(error, "");
    // Guards against a run that passes because it found nothing to call. One function on one
    // receiver makes 26 * 9 * 8 = 1872 calls in hammer, so the limit is passed only if many
    // functions were reached.
    EXPECT_GT(std::stoi(eval("__calls")), 20000);

    auto* batch = globalObject<SpriteBatchNode>("batch");
    ASSERT_NE(batch, nullptr);
    // Drawing comes before the check so that sprites and orders changed by the calls are written
    // to the atlas first. It is a test in itself too, as it reads the quads the calls have left.
    frame(batch);
    EXPECT_TRUE(drwbSound(batch));
    // The label's letters are sound: it lays out anew and draws.
    ASSERT_EQ(run(R"(
        label:setString("Letters again")
        local letter = label:getLetter(3)
        assert(letter ~= nil and not tolua.isnull(letter))
        letter:setPosition(5, 5)
        label:setPosition(20, 20)
    )"),
              "");
    auto* label = globalObject<Label>("label");
    ASSERT_NE(label, nullptr);
    // The label serves as a batch for its letters, so the rule for a batch's children holds here
    // too: a letter drawing through the label must use the label's present atlas, also after the
    // new string. Children that are no sprites or belong elsewhere are skipped.
    for (Node* child : label->getChildren()) {
        if (auto* letter = dynamic_cast<Sprite*>(child); letter && letter->getBatchNode() == label) {
            EXPECT_EQ(letter->getTextureAtlas(), label->getTextureAtlas());
        }
    }
    frame(label);
    // "Letters again" has 7 + 1 + 5 = 13 characters, the space included.
    EXPECT_EQ(eval("label:getStringLength()"), "13");
    EXPECT_GT(std::stof(eval("label:getContentSize().width")), 0);
    // Nothing is compared for these two nodes: after the calls their state can be almost anything,
    // and the test asks only that they can still be visited and rendered.
    frame(globalObject<Node>("draw"));
    frame(globalObject<Node>("prot"));
    // The function held back from the live receivers above now gets its turn, on the batch and on
    // the label. Afterwards the batch must draw while empty and keep no descendants.
    ASSERT_EQ(run("batch:removeAllChildrenWithCleanup(true); label:removeAllChildrenWithCleanup(true)"), "");
    frame(batch);
    EXPECT_TRUE(drwbSound(batch));
    EXPECT_EQ(batch->getDescendants().size(), 0u);
}

// Shapes drawn from Lua land on the pixels they name, in their colours;
// counted point lists draw only as many points as the list holds.
TEST_F(DrwbDrawTest, DrawNodeDrawnFromLuaRenders)
{
    // The four shapes lie apart from each other, so each pixel read below belongs to one shape or
    // to the gap between them. Each has a colour of its own, which would show up shapes drawn in
    // the wrong place.
    ASSERT_EQ(run(R"(
        keep = {}
        d = cc.DrawNode:create(); d:retain(); keep[1] = d
        d:drawSolidRect({x = 4, y = 4}, {x = 20, y = 20}, {r = 1, g = 0, b = 0, a = 1})
        d:drawSolidPoly({{x = 40, y = 4}, {x = 60, y = 4}, {x = 60, y = 20}, {x = 40, y = 20}}, 4, {r = 0, g = 1, b = 0, a = 1})
        -- Three of the four points: a triangle over the lower right half.
        d:drawSolidPoly({{x = 4, y = 40}, {x = 24, y = 40}, {x = 24, y = 60}, {x = 4, y = 60}}, 3, {r = 0, g = 0, b = 1, a = 1})
        d:drawTriangle({x = 40, y = 40}, {x = 60, y = 40}, {x = 50, y = 60}, {r = 1, g = 1, b = 0, a = 1})
    )"),
              "");
    auto* d = globalObject<DrawNode>("d");
    ASSERT_NE(d, nullptr);
    // Both values count vertices, 3 for a triangle and 2 for a line segment, as the sums further
    // down show. They are kept so that the calls below can be shown to add nothing.
    const int triangles = d->getTriangleCount();
    const int lines = d->getLineCount();
    // Counts beyond the list, and lists with a hole, draw nothing.
    ASSERT_EQ(run(R"(
        local four = {{x = 0, y = 0}, {x = 9, y = 0}, {x = 9, y = 9}, {x = 0, y = 9}}
        d:drawSolidPoly(four, 5, {r = 1, g = 1, b = 1, a = 1})
        d:drawSolidPoly(four, 2^31, {r = 1, g = 1, b = 1, a = 1})
        d:drawSolidPoly(four, 1e300, {r = 1, g = 1, b = 1, a = 1})
        d:drawPoly(four, 5, true, {r = 1, g = 1, b = 1, a = 1})
        d:drawPoints({{x = 1, y = 1}, 7, {x = 3, y = 3}}, 3, {r = 1, g = 1, b = 1, a = 1})
        d:drawPoly(four, 4, true, 5)
    )"),
              "");
    // The script above returned no error, so these calls are ignored without raising. That holds
    // for a count of 5 on a list of 4, for the number 7 in the place of a point, and for a colour
    // given as 5.
    EXPECT_EQ(d->getTriangleCount(), triangles);
    EXPECT_EQ(d->getLineCount(), lines);
    // Zero and not an earlier value, because no point has been drawn in this test so far.
    EXPECT_EQ(d->getPointCount(), 0);
    // A point whose reading raises: the error reaches the script, and the
    // points read so far are Lua's to collect.
    ASSERT_EQ(run(R"(
        local bad = setmetatable({}, {__index = function() error("no points here") end})
        local c = {r = 1, g = 1, b = 1, a = 1}
        for _, call in ipairs({
            function() d:drawSolidPoly({{x = 1, y = 1}, bad}, 2, c) end,
            function() d:drawPoints({{x = 1, y = 1}, bad}, 2, c) end,
            function() d:drawPolygon({{x = 1, y = 1}, bad, {x = 5, y = 5}}, 3, c, 1, c) end,
        }) do
            local ok, err = pcall(call)
            assert(not ok and err:find("no points here"), tostring(err))
        end
    )"),
              "");
    // In each list the failing point comes second, so one point had already been read when the
    // error was raised. Nothing of the half-read list may reach the node's buffers.
    EXPECT_EQ(d->getTriangleCount(), triangles);
    frame(d);
    // Inside the red rectangle, which spans 4 to 20 both ways.
    EXPECT_EQ(gl->pixel(10, 10), rgba(255, 0, 0));
    EXPECT_EQ(gl->pixel(50, 10), rgba(0, 255, 0));
    // The triangle's long side runs from (4, 40) to (24, 60), along y = x + 36. At x = 20 that is
    // y = 56, so a point at y = 44 lies below it and inside.
    EXPECT_EQ(gl->pixel(20, 44), rgba(0, 0, 255));
    // At x = 8 the long side is at y = 44, so y = 56 is above it. The pixel would be blue if all
    // four points had been drawn as a square.
    EXPECT_EQ(gl->pixel(8, 56), rgba(0, 0, 0)) << "the fourth point is not read";
    EXPECT_EQ(gl->pixel(50, 45), rgba(255, 255, 0));
    // In the gap between the four shapes, so black shows that no ignored call has spilled over it.
    EXPECT_EQ(gl->pixel(30, 30), rgba(0, 0, 0));

    // Lines and points: drawPoints takes the first count points, drawPoly
    // closes the outline on request, splines sample their segments.
    ASSERT_EQ(run(R"(
        local five = {{x = 1, y = 1}, {x = 2, y = 2}, {x = 3, y = 3}, {x = 4, y = 4}, {x = 5, y = 5}}
        d:clear()
        d:drawPoints(five, 2, {r = 1, g = 1, b = 1, a = 1})
        d:drawPoly(five, 3, false, {r = 1, g = 1, b = 1, a = 1})
        d:drawPoly(five, 3, true, {r = 1, g = 1, b = 1, a = 1})
        d:drawCatmullRom(five, 10, {r = 1, g = 1, b = 1, a = 1})
        d:drawCardinalSpline(five, 0.5, 4, {r = 1, g = 1, b = 1, a = 1})
        d:drawCardinalSpline({}, 0.5, 4, {r = 1, g = 1, b = 1, a = 1})
        d:drawCatmullRom({{x = 1, y = 1}}, 3, {r = 1, g = 1, b = 1, a = 1})
    )"),
              "");
    // The script began with clear(), so the counts start from zero again, and none of the shapes
    // drawn since is a filled one.
    EXPECT_EQ(d->getTriangleCount(), 0);
    // The list has five points but the count passed was 2; the count decides as long as the list
    // is long enough.
    EXPECT_EQ(d->getPointCount(), 2);
    // 2 segments open, 3 closed, 10 and 4 of the splines, 3 of the spline
    // of one point (all on it); the empty spline draws nothing.
    EXPECT_EQ(d->getLineCount(), 2 * (2 + 3 + 10 + 4 + 3));
    // The vertices lie in the order of the calls. The open outline takes 2 segments, vertices 0 to
    // 3, and the closed one 3 segments, vertices 4 to 9, so index 4 + 6 - 1 = 9 is the end of the
    // closing segment.
    const V2F_C4B_T2F* v = d->getLineVertices();
    EXPECT_EQ(v[4 + 6 - 1].vertices, Vec2(1, 1)) << "the closed outline ends on its first point";

    // The two forms of the overloaded shapes: outlines as lines, filled
    // ones as triangles, the scaled forms as many as the plain.
    ASSERT_EQ(run(R"(
        local c = {r = 1, g = 1, b = 1, a = 1}
        local o = {x = 10, y = 10}
        d:clear()
        d:drawRect(o, {x = 20, y = 20}, c)
        d:drawCircle(o, 5, 0, 6, true, c)
        d:drawCircle(o, 5, 0, 6, false, 2, 3, c)
        d:drawRect(o, {x = 20, y = 10}, {x = 20, y = 20}, {x = 10, y = 20}, c)
        d:drawSolidCircle(o, 5, 0, 6, c)
        d:drawSolidCircle(o, 5, 0, 6, 2, 3, c)
    )"),
              "");
    // 4 edges; 6 + 1 + 1 and 6 + 1 segments; a quadrilateral (2
    // triangles) and two 6-gon fans (4 triangles each).
    EXPECT_EQ(d->getLineCount(), 2 * (4 + 8 + 7));
    // The form of drawRect that takes four corners is filled and adds triangles, while the form
    // with two opposite corners adds only lines. A fan over 6 points makes 6 - 2 = 4 triangles.
    EXPECT_EQ(d->getTriangleCount(), 3 * (2 + 4 + 4));
    // The rectangle fills 2 * 4 = 8 vertices and the first circle 2 * 8 = 16, so the scaled circle
    // begins at vertex 24. Its centre is (10, 10) and its angle 0, so only the x scale of 2 moves
    // the first point.
    EXPECT_EQ(d->getLineVertices()[2 * 4 + 2 * 8 + 0].vertices, Vec2(20, 10)) << "the scaled circle starts at 10 + 5 * 2";

    // A horizontal line of points drawn from Lua lights the pixels it names.
    ASSERT_EQ(run(R"(
        d:clear()
        d:drawSegment({x = 8, y = 32}, {x = 56, y = 32}, 3, {r = 0, g = 1, b = 1, a = 1})
        d:drawPoly({{x = 8, y = 50}, {x = 56, y = 50}, {x = 56, y = 60}}, 2, false, {r = 1, g = 0, b = 1, a = 1})
    )"),
              "");
    // One frame holds both shapes: the thick segment on row 32 and the outline on row 50, far
    // enough apart not to touch.
    frame(d);
    EXPECT_EQ(gl->pixel(32, 32), rgba(0, 255, 255));
    // Eight rows from the middle of the segment, so it is black unless the width of 3 was misread.
    EXPECT_EQ(gl->pixel(32, 40), rgba(0, 0, 0));
    // A thin line is asked only to leave some colour, since its exact coverage of a pixel is less
    // certain than that of the thick segment.
    EXPECT_NE(gl->pixel(32, 50), rgba(0, 0, 0)) << "the two-point polyline";
    // On the upright edge from (56, 50) to (56, 60), which would be drawn if the count of 2 were
    // not respected.
    EXPECT_EQ(gl->pixel(56, 56), rgba(0, 0, 0)) << "the third point is past the count";
}

// A script's point size is kept within the int the node stores.
TEST_F(DrwbDrawTest, PointSizesOutsideTheIntRangeAreClamped)
{
    // One node is used for all the sizes below; getPointSize returns the size of the latest
    // drawPoint call, so no clear() is needed between them.
    ASSERT_EQ(run("d = cc.DrawNode:create(); d:retain(); keep = {d}"), "");
    auto* d = globalObject<DrawNode>("d");
    ASSERT_NE(d, nullptr);
    const struct {
        const char* size;
        int expected;
    } cases[] = {{"1e30", INT_MAX}, {"-1e30", 0}, {"0/0", 0}, {"4.5", 4}};
    // Converting a floating-point value outside the range of int is undefined in C++, so the
    // limits have to be applied before the conversion. Sizes too large become INT_MAX, negative
    // ones and NaN become 0, and fractions are cut off: 4.5 is stored as 4.
    for (const auto& c : cases) {
        // The size is pasted into the script as text, so "0/0" is worked out by Lua and reaches
        // the binding as a NaN.
        ASSERT_EQ(run(std::string("d:drawPoint({x = 1, y = 1}, ") + c.size + ", {r = 1, g = 1, b = 1, a = 1})"), "");
        EXPECT_EQ(d->getPointSize(), c.expected) << c.size;
    }
}

// The batch's rule (descendant i at quad i) holds through index calls that
// do not fit it; the calls that fit it do what the engine does.
TEST_F(DrwbDrawTest, BatchIndexesStayConsistentAfterHostileIndexCalls)
{
    // Four children with z-orders 1 to 4, 12 apart and 8 wide, in reds of 60, 120, 180 and 240.
    // The second one has a child of its own, so the atlas order is sprites[1] at 0, sprites[2] at
    // 1, child at 2, sprites[3] at 3 and sprites[4] at 4. The other actors are a sprite in a
    // second batch, a sprite in no batch and a letter that belongs to a label.
    ASSERT_EQ(run(R"(
        keep = {}
        local function live(o) o:retain(); keep[#keep + 1] = o; return o end
        b = live(cc.SpriteBatchNode:createWithTexture(tex, 4))
        sprites = {}
        for i = 1, 4 do
            local s = cc.Sprite:createWithTexture(tex)
            s:setAnchorPoint({x = 0, y = 0})
            s:setPosition(i * 12 - 12, 0)
            s:setColor({r = 60 * i, g = 0, b = 0})
            b:addChild(s, i)
            sprites[i] = s
        end
        child = cc.Sprite:createWithTexture(tex)
        sprites[2]:addChild(child)
        other = live(cc.SpriteBatchNode:createWithTexture(tex))
        foreign = cc.Sprite:createWithTexture(tex)
        other:addChild(foreign)
        free = live(cc.Sprite:createWithTexture(tex))
        label = live(cc.Label:createWithTTF({fontFilePath = font, fontSize = 12}, "abc"))
        letter = label:getLetter(1)
    )"),
              "");
    auto* b = globalObject<SpriteBatchNode>("b");
    auto* other = globalObject<SpriteBatchNode>("other");
    ASSERT_TRUE(b && other);
    // The first frame brings the indexes and quads into their sorted state, so that the checks
    // after it start from a known arrangement.
    frame(b);
    ASSERT_TRUE(drwbSound(b));
    ASSERT_EQ(b->getDescendants().size(), 5u);

    // The indexes mix places that exist but suit another sprite (0, 2, 3) with values no place can
    // have. Index 5, the first place after the five descendants, is left out, because a free
    // sprite is accepted there later on. None of the calls may raise, and atlasIndexForChild has
    // to return a number even for a sprite of another batch. The single calls after the loop name
    // sprites the batch does not own, sprites it already lists, and child indexes out of range.
    ASSERT_EQ(run(R"(
        for _, i in ipairs({-1, 0, 2, 3, 6, 1e300, -1e300, 0/0, 2^31}) do
            b:insertQuadFromSprite(free, i)
            b:insertQuadFromSprite(sprites[1], i)
            b:insertQuadFromSprite(foreign, i)
            b:insertQuadFromSprite(letter, i)
            b:addSpriteWithoutQuad(free, i, 1)
            b:addSpriteWithoutQuad(sprites[3], i, 1)
            b:addSpriteWithoutQuad(foreign, i, 1)
            b:rebuildIndexInOrder(sprites[1], i)
            b:rebuildIndexInOrder(sprites[2], i)
            b:rebuildIndexInOrder(foreign, i)
            label:insertQuadFromSprite(free, i)
            label:addSpriteWithoutQuad(free, i, 1)
            label:rebuildIndexInOrder(letter, i)
            assert(type(b:atlasIndexForChild(sprites[2], i)) == "number")
            assert(type(b:atlasIndexForChild(foreign, i)) == "number")
        end
        b:removeSpriteFromAtlas(foreign)
        b:removeSpriteFromAtlas(free)
        b:removeSpriteFromAtlas(letter)
        label:removeSpriteFromAtlas(letter)
        b:appendChild(sprites[2])
        b:appendChild(child)
        b:appendChild(free)
        b:appendChild(foreign)
        label:appendChild(free)
        other:rebuildIndexInOrder(sprites[1], 0)
        b:removeChildAtIndex(99, false)
        b:removeChildAtIndex(-1, false)
        b:increaseAtlasCapacity()
    )"),
              "");
    frame(b);
    EXPECT_TRUE(drwbSound(b));
    // The second batch is checked as well, since its sprite was passed to the first one many times
    // and a sprite stores its own atlas index and batch.
    EXPECT_TRUE(drwbSound(other));
    EXPECT_EQ(b->getDescendants().size(), 5u);
    // As many quads as descendants: none of the refused inserts has left an extra quad behind.
    EXPECT_EQ(b->getTextureAtlas()->getTotalQuads(), 5);
    // A refused sprite must keep its old ties, no batch for the free one and the second batch for
    // the foreign one.
    EXPECT_EQ(eval("free:getBatchNode() == nil and foreign:getBatchNode() == other"), "true");
    // The pixels at x = 4, 16, 28 and 40 fall in the middle of the four sprites. Sound indexes
    // alone would not show a quad holding the wrong colour or position; these reads do.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(gl->pixel(12 * i + 4, 4), rgba(uint8_t(60 * (i + 1)), 0, 0)) << i;
    // The rebuild that gives the indexes they hold is taken.
    EXPECT_EQ(eval("b:rebuildIndexInOrder(sprites[3], b:lowestAtlasIndexInChild(sprites[3]))"), "4");
    // sprites[2] is at 1 and its child at 2, so the highest index below it is 2.
    EXPECT_EQ(eval("b:highestAtlasIndexInChild(sprites[2]) .. ' ' .. b:atlasIndexForChild(sprites[3], 3)"), "2 3");

    // The calls that fit: a quad after the descendants (an index of 5.9
    // is 5), the free sprite on it, and a sprite taken out of the atlas and
    // given a quad again.
    ASSERT_EQ(run(R"(
        free:setAnchorPoint({x = 0, y = 0})
        free:setPosition(0, 30)
        free:setColor({r = 0, g = 200, b = 0})
        b:insertQuadFromSprite(free, 5.9)
        assert(free:getBatchNode() == nil)
        assert(b:addSpriteWithoutQuad(free, 5, 9) == b)
        b:removeSpriteFromAtlas(sprites[4])
    )"),
              "");
    // Five quads, plus one inserted for the free sprite, less the one of sprites[4].
    // addSpriteWithoutQuad adds none: it only lists the sprite for the quad already put at index
    // 5.
    EXPECT_EQ(b->getTextureAtlas()->getTotalQuads(), 5);
    EXPECT_EQ(globalObject<Sprite>("free")->getBatchNode(), b);
    frame(b);
    // Taking out sprites[4] at index 4 closes the gap, so the free sprite moves from 5 to 4 and
    // its quad has to move with it. This check fails if just one of the two is shifted.
    EXPECT_TRUE(drwbSound(b));
    // The free sprite covers 0 to 8 across and 30 to 38 up, and this is its middle.
    EXPECT_EQ(gl->pixel(4, 34), rgba(0, 200, 0));
    EXPECT_EQ(gl->pixel(40, 4), rgba(0, 0, 0)) << "taken out of the atlas";
    // sprites[4] kept its place as a child when it lost its quad, so appendChild gives it a new
    // one without adding it as a child again. The frame that follows draws with the restored
    // order.
    ASSERT_EQ(run("b:appendChild(sprites[4]); b:reorderBatch(true)"), "");
    frame(b);
    EXPECT_TRUE(drwbSound(b));
    EXPECT_EQ(gl->pixel(40, 4), rgba(240, 0, 0));
    // The five from the start plus the free sprite, with sprites[4] counted again.
    EXPECT_EQ(b->getDescendants().size(), 6u);
}

// The batch's creators pass their default capacity; addSpriteWithoutQuad
// gives back its receiver.
TEST_F(DrwbDrawTest, BatchCreatorsPassTheirDefaults)
{
    // The last two creators are expected to fail, so their results are not retained; calling
    // retain on nil would raise and stop the script.
    ASSERT_EQ(run(R"(
        keep = {}
        b29 = cc.SpriteBatchNode:createWithTexture(tex); b29:retain(); keep[1] = b29
        b100 = cc.SpriteBatchNode:createWithTexture(tex, 100); b100:retain(); keep[2] = b100
        b0 = cc.SpriteBatchNode:createWithTexture(tex, -4)
        missing = cc.SpriteBatchNode:create("no-such.png")
    )"),
              "");
    // The capacity a script gets when it leaves the second argument out.
    EXPECT_EQ(globalObject<SpriteBatchNode>("b29")->getTextureAtlas()->getCapacity(), 29);
    EXPECT_EQ(globalObject<SpriteBatchNode>("b100")->getTextureAtlas()->getCapacity(), 100);
    // A negative capacity and an image that cannot be found both give nil instead of an error, so
    // a script has to test the result before using it.
    EXPECT_EQ(eval("b0 == nil and missing == nil"), "true");
    // Pushing the same C++ object twice gives Lua equal values, so the batch's texture compares
    // equal to the global the fixture set.
    EXPECT_EQ(eval("b29:getTexture() == tex"), "true");
}

// The protected node's forms: defaults, z-orders and tags as given.
TEST_F(DrwbDrawTest, ProtectedChildrenFromLua)
{
    // The short forms must keep what the node already has: a stays at tag 3 and z-order 2, and b
    // takes only the z-order 5 it is given. Adding nil or the node to itself, and reordering or
    // removing nil, do nothing and raise nothing. tostring is needed for the last entry because
    // table.concat refuses nil.
    ASSERT_EQ(run(R"(
        p = cc.ProtectedNode:create(); p:retain(); keep = {p}
        a = cc.Node:create(); a:setTag(3); a:setLocalZOrder(2)
        b = cc.Node:create()
        s = cc.Sprite:createWithTexture(tex)
        p:addProtectedChild(a)
        p:addProtectedChild(b, 5)
        p:addProtectedChild(s, 6, 9)
        p:addProtectedChild(nil)
        p:addProtectedChild(p)
        p:reorderProtectedChild(nil, 4)
        p:removeProtectedChild(nil)
        r = {a:getTag(), a:getLocalZOrder(), b:getLocalZOrder(), s:getTag(), tolua.type(p:getProtectedChildByTag(9)),
             tostring(p:getProtectedChildByTag(77))}
    )"),
              "");
    EXPECT_EQ(eval("table.concat(r, ' ')"), "3 2 5 9 cc.Sprite nil");
    auto* p = globalObject<ProtectedNode>("p");
    ASSERT_NE(p, nullptr);
    // The three nodes a, b and s; the two ignored additions are not counted.
    EXPECT_EQ(p->getProtectedChildren().size(), 3);
    ASSERT_EQ(run("p:removeProtectedChildByTag(9, false); p:removeProtectedChild(a)"), "");
    // Only b is left, after s went by its tag and a by reference.
    EXPECT_EQ(p->getProtectedChildren().size(), 1);
    // Both nodes can still be asked for their parent after removal, because the autorelease pool
    // has not been emptied since they were created and still holds them.
    EXPECT_EQ(eval("a:getParent() == nil and s:getParent() == nil"), "true");
}

// Uniforms set from Lua by location and by name reach the program.
TEST_F(DrwbDrawTest, ProgramStateUniformsFromLua)
{
    // All four uniforms contribute to the colour on purpose: a GLSL compiler may drop those
    // without effect, which would change the count checked below and leave names without a
    // location.
    GLProgram* program = GLProgram::createWithByteArrays(
        "attribute vec4 a_position; void main() { gl_Position = a_position; }",
        "uniform float u_f; uniform vec3 u_v; uniform sampler2D u_t; uniform sampler2D u_s;"
        "void main() { gl_FragColor = vec4(u_f, u_v) + texture2D(u_t, vec2(0.5)) + texture2D(u_s, vec2(0.5)); }");
    ASSERT_NE(program, nullptr);
    object_to_luaval(L, "cc.GLProgram", program);
    lua_setglobal(L, "prog");
    const GLint fLocation = program->getUniformLocation("u_f");
    // GL gives -1 for a name that is no active uniform, and the calls by location below would then
    // have no target.
    ASSERT_GE(fLocation, 0);
    // The location is chosen when the program is linked, so it is passed to the script as a global
    // and not written there as a number.
    lua_pushnumber(L, fLocation);
    lua_setglobal(L, "fLocation");
    ASSERT_EQ(run(R"(
        st = cc.GLProgramState:create(prog); st:retain(); keep = {st}
        st:setUniformFloat(fLocation, 0.25)
        st:setUniformVec3("u_v", {x = 0.5, y = 0.75})
        st:apply({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})
    )"),
              "");
    // Starts from values the script never sets, so a read that fails or a uniform that was not
    // uploaded cannot pass by chance.
    GLfloat f = -1, v[3] = {-1, -1, -1};
    // Reads the value back from the GL program itself, so it proves the upload and not just what
    // the state object remembers. The numbers used are sums of powers of two, which a float holds
    // exactly.
    glGetUniformfv(program->getProgram(), fLocation, &f);
    glGetUniformfv(program->getProgram(), program->getUniformLocation("u_v"), v);
    EXPECT_FLOAT_EQ(f, 0.25f);
    EXPECT_FLOAT_EQ(v[0], 0.5f);
    EXPECT_FLOAT_EQ(v[1], 0.75f);
    EXPECT_FLOAT_EQ(v[2], 0.0f) << "an absent z reads 0";
    // A numeric string is a location; other text is a name.
    ASSERT_EQ(run("st:setUniformFloat(tostring(fLocation), 0.5); st:applyUniforms()"), "");
    // Setting a uniform only records it in the state; applyUniforms sends it to GL, so the script
    // has to call it before this read.
    glGetUniformfv(program->getProgram(), fLocation, &f);
    EXPECT_FLOAT_EQ(f, 0.5f);
    ASSERT_EQ(run("st:setUniformFloat('u_f', 0.125); st:applyUniforms()"), "");
    glGetUniformfv(program->getProgram(), fLocation, &f);
    EXPECT_FLOAT_EQ(f, 0.125f);
    // In Lua, "x and y" gives y when x is true, so "4" confirms both the program and the count,
    // while another program would read "false".
    EXPECT_EQ(eval("st:getGLProgram() == prog and st:getUniformCount()"), "4");
    // Textures are set by name: a texture name as a number, or an object;
    // a first argument that is a number is a name too.
    ASSERT_EQ(run("st:setUniformTexture('u_t', 7); st:setUniformTexture('u_s', tex); st:setUniformTexture(3, tex)"), "");
    // The texture values are read from the state and not from GL, because the script did not apply
    // them; 7 is just a number to recognise and need not name a real texture.
    auto* state = globalObject<GLProgramState>("st");
    ASSERT_NE(state, nullptr);
    ASSERT_NE(state->getUniformValue("u_t"), nullptr);
    EXPECT_EQ(state->getUniformValue("u_t")->getTextureId(), 7u);
    // Given an object, the state stores the GL name of its texture, the same kind of value as the
    // plain number in the other form.
    EXPECT_EQ(state->getUniformValue("u_s")->getTextureId(), white->getName());
    EXPECT_EQ(state->getTextureUnit("3"), -1) << "no uniform is named 3";
    // An unknown program name gives nil and no error, unlike an argument of the wrong type.
    EXPECT_EQ(eval("tostring(cc.GLProgramState:getOrCreateWithGLProgramName('no such program'))"), "nil");
    // Asking twice for the same program returns the same state, so uniforms set through one result
    // are seen by each holder of it. create(), by contrast, is used above for a state of the
    // test's own.
    EXPECT_EQ(eval("cc.GLProgramState:getOrCreateWithGLProgram(prog) == cc.GLProgramState:getOrCreateWithGLProgram(prog)"),
              "true");
}
