// The grid, progress, tween and spline actions in Lua: every class with its
// base and functions, the error texts, hostile calls on every function with
// live receivers, and actions stepped from Lua changing tiles, percentages
// and positions exactly as the same actions stepped in C++.
#include "LuaTestSupport.h"

#include "2d/drawnodes/DrawNodeTestSupport.h"

#include "2d/actions/ActionCatmullRom.h"
#include "2d/actions/ActionGrid.h"
#include "2d/actions/ActionGrid3D.h"
#include "2d/actions/ActionProgressTimer.h"
#include "2d/actions/ActionTiledGrid.h"
#include "2d/actions/ActionTween.h"
#include "2d/drawnodes/NodeGrid.h"
#include "2d/PointArray.h"
#include "2d/drawnodes/ProgressTimer.h"
#include "2d/Sprite.h"
#include "lua/LuaConversions.h"
#include "lua/tolua.h"

#include <sys/resource.h>

#include <cmath>
#include <string>
#include <vector>

using namespace cc;

namespace {

// A node that records the tween values it receives.
class GridActTweenProbe : public Node, public ActionTweenDelegate {
public:
    static GridActTweenProbe* create()
    {
        return createWith<GridActTweenProbe>([](GridActTweenProbe* p) { return p->init(); });
    }
    // The two vectors grow together, so values[i] was delivered with keys[i]. A call that never
    // happens leaves both empty, which is how a test can tell that an action wrote nothing into
    // the probe.
    void updateTweenAction(float value, const std::string& key) override
    {
        values.push_back(value);
        keys.push_back(key);
    }
    std::vector<float> values;
    std::vector<std::string> keys;
};

// The Lua engine over a 64 x 64 GL surface, so that grids can be made.
class LuaGridActionBindingsTest : public corvid::test::LuaTest {
protected:
    // The order matters: the Lua state comes up first, then the render fixture, and only then the
    // view that the director draws through. A failed context check leaves SetUp early, so no view
    // is given to the director in that case.
    void SetUp() override
    {
        LuaTest::SetUp();
        fx = std::make_unique<corvid::test::RenderFixture>();
        ASSERT_TRUE(fx->ctx.ok());
        Director* director = Director::getInstance();
        auto* view = new corvid::test::SurfaceView();
        director->setOpenGLView(view);
        // The view was made with new, so this code owns one reference and gives it up once the
        // director has been handed the view.
        view->release();
        director->setProjection(Director::Projection::_2D);
    }
    // Undoes the setup from the inside out. The kept objects lose their extra reference while the
    // Lua state and the GL surface are both still there, and the surface goes last because nodes
    // and grids may hold GL resources.
    void TearDown() override
    {
        for (Ref* r : kept)
            r->release();
        kept.clear();
        LuaTest::TearDown();
        fx.reset();
    }

    // A retained object, also set as the Lua global `name` (as a node, or
    // as its own class where one is registered).
    template <class T>
    T* global(const char* name, T* object, const char* type = "cc.Node")
    {
        // Objects from create() belong to the autorelease pool, so without this reference a pool
        // clear would destroy them under the test. TearDown gives the reference back through the
        // kept list, so a test must not release the object itself.
        object->retain();
        kept.push_back(object);
        // Callers here rely on the default type, so a ProgressTimer, a NodeGrid or the tween probe
        // reaches Lua as a plain cc.Node. The actions under test then have to find the real class
        // of their target on the C++ side.
        object_to_luaval(L, type, object);
        lua_setglobal(L, name);
        return object;
    }

    // Gives null both for a node without a grid and for one whose grid is a point mesh, so tests
    // assert on it before reading a tile. The pointer is borrowed: after another effect starts on
    // the node, fetch it again.
    static TiledGrid3D* tiles(NodeGrid* node) { return dynamic_cast<TiledGrid3D*>(node->getGrid()); }

    std::unique_ptr<corvid::test::RenderFixture> fx;
    std::vector<Ref*> kept;
};

// Lists the corners in the order bottom left, bottom right, top left, top right. The %g format
// drops trailing zeros, so a tile from 0 to 32 reads "0,0,0 32,0,0 0,32,0 32,32,0" and can be
// compared as text.
std::string gridActText(const Quad3& q)
{
    // Twelve floats of at most 12 characters each in %g, such as -1.23457e+38, plus 11 separators
    // and the end mark come to 156 bytes, so the line fits.
    char buf[256];
    snprintf(buf, sizeof buf, "%g,%g,%g %g,%g,%g %g,%g,%g %g,%g,%g", q.bl.x, q.bl.y, q.bl.z, q.br.x, q.br.y, q.br.z,
             q.tl.x, q.tl.y, q.tl.z, q.tr.x, q.tr.y, q.tr.z);
    return buf;
}

// One row of the class manifest: the Lua class name, and what describeClass must answer for it.
struct GridActClass {
    const char* type;
    const char* expected; // "base: sorted functions"
};

// The leading space is part of the value: it is appended straight after the colon of a row, giving
// "cc.Grid3DAction: create getAmplitude ...". The names are in sorted order because the whole text
// is compared.
const char* const kGridActAmplitude = " create getAmplitude getAmplitudeRate setAmplitude setAmplitudeRate";

// A row names only the functions a class registers itself, not those it inherits: cc.FlipX3D lists
// create alone although getGrid is reachable through cc.Grid3DAction. A row that ends in a colon
// gets the shared amplitude list added by the test. When a binding gains or loses a function, its
// row has to change with it, in sorted position.
const GridActClass kGridActManifest[] = {
    {"cc.GridAction", "cc.ActionInterval: getGrid reverse"},
    {"cc.Grid3DAction", "cc.GridAction: getGrid"},
    {"cc.TiledGrid3DAction", "cc.GridAction: getGrid"},
    {"cc.StopGrid", "cc.ActionInstant: create"},
    {"cc.ReuseGrid", "cc.ActionInstant: create"},
    {"cc.Waves3D", "cc.Grid3DAction:"},
    {"cc.FlipX3D", "cc.Grid3DAction: create"},
    {"cc.FlipY3D", "cc.FlipX3D: create"},
    {"cc.Lens3D", "cc.Grid3DAction: create getLensEffect getPosition setConcave setLensEffect setPosition"},
    {"cc.Ripple3D", "cc.Grid3DAction:"},
    {"cc.Shaky3D", "cc.Grid3DAction: create"},
    {"cc.Liquid", "cc.Grid3DAction:"},
    {"cc.Waves", "cc.Grid3DAction:"},
    {"cc.Twirl", "cc.Grid3DAction:"},
    {"cc.PageTurn3D", "cc.Grid3DAction: create getGrid"},
    {"cc.ShakyTiles3D", "cc.TiledGrid3DAction: create"},
    {"cc.ShatteredTiles3D", "cc.TiledGrid3DAction: create"},
    {"cc.ShuffleTiles", "cc.TiledGrid3DAction: create getDelta"},
    {"cc.FadeOutTRTiles", "cc.TiledGrid3DAction: create testFunc transformTile turnOffTile turnOnTile"},
    {"cc.FadeOutBLTiles", "cc.FadeOutTRTiles: create"},
    {"cc.FadeOutUpTiles", "cc.FadeOutTRTiles: create transformTile"},
    {"cc.FadeOutDownTiles", "cc.FadeOutUpTiles: create"},
    {"cc.TurnOffTiles", "cc.TiledGrid3DAction: create turnOffTile turnOnTile"},
    {"cc.WavesTiles3D", "cc.TiledGrid3DAction:"},
    {"cc.JumpTiles3D", "cc.TiledGrid3DAction:"},
    {"cc.SplitRows", "cc.TiledGrid3DAction: create"},
    {"cc.SplitCols", "cc.TiledGrid3DAction: create"},
    {"cc.ProgressTo", "cc.ActionInterval: create"},
    {"cc.ProgressFromTo", "cc.ActionInterval: create"},
    {"cc.ActionTween", "cc.ActionInterval: create"},
    {"cc.CardinalSplineTo", "cc.ActionInterval: getPoints initWithDuration new updatePosition"},
    {"cc.CardinalSplineBy", "cc.CardinalSplineTo: create new"},
    {"cc.CatmullRomTo", "cc.CardinalSplineTo: create initWithDuration"},
    {"cc.CatmullRomBy", "cc.CardinalSplineBy: create initWithDuration"},
};

} // namespace

// Compares the complete description of each class, so an extra function fails the test just as a
// missing one does, and so does a class hung under the wrong base.
TEST_F(LuaGridActionBindingsTest, EveryClassHasItsBaseAndExactlyItsFunctions)
{
    for (const GridActClass& c : kGridActManifest) {
        std::string expected = c.expected;
        // The seven amplitude effects share their function list.
        if (expected.back() == ':')
            expected += kGridActAmplitude;
        // These two also have a position. In sorted order getPosition falls between
        // getAmplitudeRate and setAmplitude, so the shared list cannot simply be extended at its
        // end and the whole text is replaced.
        if (std::string(c.type) == "cc.Ripple3D" || std::string(c.type) == "cc.Twirl")
            expected = "cc.Grid3DAction: create getAmplitude getAmplitudeRate getPosition setAmplitude setAmplitudeRate "
                       "setPosition";
        EXPECT_EQ(describeClass(c.type), expected) << c.type;
    }
}

TEST_F(LuaGridActionBindingsTest, WrongCallsRaiseTheTextsOfTheirRows)
{
    // These names are Lua globals because each code string below runs as its own chunk and could
    // not see locals. The four actions are retained so that they stay live receivers for the whole
    // table. Note that sp comes from new and is never initialised, while cr already has points.
    ASSERT_EQ(run(R"(
        s2 = {width = 2, height = 2}
        pts = {{x = 0, y = 0}, {x = 10, y = 0}}
        w = cc.Waves3D:create(1, s2, 2, 5); w:retain()
        sp = cc.CardinalSplineTo:new(); sp:retain()
        cr = cc.CatmullRomTo:create(1, pts); cr:retain()
        fo = cc.FadeOutTRTiles:create(1, s2); fo:retain()
    )"),
              "");
    const char* const method = corvid::test::kMethodCount;
    const char* const single = corvid::test::kStaticCount;
    const char* const overload = corvid::test::kOverloadCount;
    const char* const countA = corvid::test::kCountA;
    // Builds a message from a format, the qualified function name, the number of arguments given
    // and the number wanted. The four formats above differ by the kind of function that was
    // called.
    const auto count = corvid::test::countText;
    const auto invalid = corvid::test::invalidArgs;
    // The counts leave out the receiver. Called with a dot, cc.Waves3D.create(1, s2, 3, 4) loses
    // its first argument as the receiver and reports 3 instead of 4. Overloaded and spline
    // creators fall through to the count text even when the number was right:
    // cc.TurnOffTiles:create(1, 5) reports 2 given and 2 wanted, and an empty point list does the
    // same. A plain table of points suits the spline creators but not initWithDuration, which
    // wants a point-list object.
    struct Case {
        const char* code;
        // A std::string rather than a literal, since the expected texts are put together at run
        // time.
        std::string expected;
    } cases[] = {
        // grid actions
        {"w:getGrid(1)", count(method, "cc.Grid3DAction:getGrid", 1, 0)},
        {"cc.GridAction.getGrid(w, 1)", count(method, "cc.GridAction:getGrid", 1, 0)},
        {"w:reverse(1)", count(method, "cc.GridAction:reverse", 1, 0)},
        {"w:setAmplitude()", count(method, "cc.Waves3D:setAmplitude", 0, 1)},
        {"w:setAmplitude('x')", invalid("lua_cc_Waves3D_setAmplitude")},
        {"w:getAmplitudeRate(2)", count(method, "cc.Waves3D:getAmplitudeRate", 1, 0)},
        {"cc.Waves3D:create(1, s2, 3)", count(single, "cc.Waves3D:create", 3, 4)},
        {"cc.Waves3D:create(1, 5, 3, 4)", invalid("lua_cc_Waves3D_create")},
        {"cc.Waves3D.create(1, s2, 3, 4)", count(single, "cc.Waves3D:create", 3, 4)},
        {"cc.StopGrid:create(1)", count(single, "cc.StopGrid:create", 1, 0)},
        {"cc.ReuseGrid:create()", count(single, "cc.ReuseGrid:create", 0, 1)},
        {"cc.ReuseGrid:create(true)", invalid("lua_cc_ReuseGrid_create")},
        {"cc.FlipY3D:create()", count(single, "cc.FlipY3D:create", 0, 1)},
        {"cc.FlipX3D:create('x')", invalid("lua_cc_FlipX3D_create")},
        {"cc.Lens3D:create(1, s2, 5, 3)", invalid("lua_cc_Lens3D_create")},
        {"cc.Lens3D:create(1, s2, {}, 3):setConcave(5)", invalid("lua_cc_Lens3D_setConcave")},
        {"cc.Lens3D:create(1, s2, {}, 3):getLensEffect(1)", count(method, "cc.Lens3D:getLensEffect", 1, 0)},
        {"cc.Ripple3D:create(1, s2, {}, 3, 4)", count(single, "cc.Ripple3D:create", 5, 6)},
        {"cc.Ripple3D:create(1, s2, {}, 3, 4, 5):setPosition(1)", invalid("lua_cc_Ripple3D_setPosition")},
        {"cc.Shaky3D:create(1, s2, 3, 'x')", invalid("lua_cc_Shaky3D_create")},
        {"cc.Liquid:create(1, s2, 3, {})", invalid("lua_cc_Liquid_create")},
        {"cc.Waves:create(1, s2, 2, 3, true)", count(single, "cc.Waves:create", 5, 6)},
        {"cc.Twirl:create(1, s2, {}, 2)", count(single, "cc.Twirl:create", 4, 5)},
        {"cc.Twirl:create(1, s2, {}, 2, 3):getPosition(1)", count(method, "cc.Twirl:getPosition", 1, 0)},
        {"cc.PageTurn3D:create(1)", count(single, "cc.PageTurn3D:create", 1, 2)},
        {"cc.ShakyTiles3D:create(1, s2, 1, 2)", invalid("lua_cc_ShakyTiles3D_create")},
        {"cc.ShatteredTiles3D:create(1, s2, 1)", count(single, "cc.ShatteredTiles3D:create", 3, 4)},
        {"cc.ShuffleTiles:create(1, s2, 3):getDelta()", count(method, "cc.ShuffleTiles:getDelta", 0, 1)},
        {"cc.ShuffleTiles:create(1, s2, 3):getDelta(5)", invalid("lua_cc_ShuffleTiles_getDelta")},
        {"fo:transformTile({})", count(method, "cc.FadeOutTRTiles:transformTile", 1, 2)},
        {"fo:testFunc({}, 'x')", invalid("lua_cc_FadeOutTRTiles_testFunc")},
        {"fo:turnOnTile(5)", invalid("lua_cc_FadeOutTRTiles_turnOnTile")},
        {"fo:turnOffTile()", count(method, "cc.FadeOutTRTiles:turnOffTile", 0, 1)},
        {"cc.FadeOutUpTiles:create(1, s2):transformTile(5, 1)", invalid("lua_cc_FadeOutUpTiles_transformTile")},
        {"cc.FadeOutBLTiles:create(1)", count(single, "cc.FadeOutBLTiles:create", 1, 2)},
        {"cc.FadeOutDownTiles:create(1, 'x')", invalid("lua_cc_FadeOutDownTiles_create")},
        {"cc.TurnOffTiles:create(1)", count(overload, "cc.TurnOffTiles:create", 1, 2)},
        {"cc.TurnOffTiles:create(1, 5)", count(overload, "cc.TurnOffTiles:create", 2, 2)},
        {"cc.TurnOffTiles:create(1, s2, 'x')", count(overload, "cc.TurnOffTiles:create", 3, 2)},
        {"cc.TurnOffTiles:create(1, s2, 3, 4)", count(overload, "cc.TurnOffTiles:create", 4, 2)},
        {"cc.TurnOffTiles:create(1, s2):turnOnTile()", count(method, "cc.TurnOffTiles:turnOnTile", 0, 1)},
        {"cc.WavesTiles3D:create(1, s2, 1)", count(single, "cc.WavesTiles3D:create", 3, 4)},
        {"cc.JumpTiles3D:create(1, s2, 1, 2):setAmplitudeRate(nil)", invalid("lua_cc_JumpTiles3D_setAmplitudeRate")},
        {"cc.SplitRows:create(1)", count(single, "cc.SplitRows:create", 1, 2)},
        {"cc.SplitCols:create(1, 'x')", invalid("lua_cc_SplitCols_create")},
        // progress and tween
        {"cc.ProgressTo:create(1)", count(single, "cc.ProgressTo:create", 1, 2)},
        {"cc.ProgressFromTo:create(1, 2, 'x')", invalid("lua_cc_ProgressFromTo_create")},
        {"cc.ActionTween:create(1, {}, 1, 2)", invalid("lua_cc_ActionTween_create")},
        {"cc.ActionTween:create(1, 'k', 1)", count(single, "cc.ActionTween:create", 3, 4)},
        // splines
        {"cc.CardinalSplineTo:new(1)", count(method, "cc.CardinalSplineTo:CardinalSplineTo", 1, 0)},
        {"cc.CardinalSplineBy:new(1, 2)", count(method, "cc.CardinalSplineBy:CardinalSplineBy", 2, 0)},
        {"sp:getPoints(1)", count(method, "cc.CardinalSplineTo:getPoints", 1, 0)},
        {"sp:updatePosition()", count(method, "cc.CardinalSplineTo:updatePosition", 0, 1)},
        {"sp:updatePosition(5)", invalid("lua_cc_CardinalSplineTo_updatePosition")},
        {"sp:initWithDuration(2)", count(method, "cc.CardinalSplineTo:initWithDuration", 1, 3)},
        {"sp:initWithDuration(2, nil, 0)", invalid("lua_cc_CardinalSplineTo_initWithDuration")},
        {"sp:initWithDuration(2, pts, 0)", invalid("lua_cc_CardinalSplineTo_initWithDuration")},
        {"cr:initWithDuration(1)", count(method, "cc.CatmullRomTo:initWithDuration", 1, 2)},
        {"cr:initWithDuration(1, nil)", invalid("lua_cc_CatmullRomTo_initWithDuration")},
        {"cc.CatmullRomBy:create(1, pts):initWithDuration(1, sp)", invalid("lua_cc_CatmullRomBy_initWithDuration")},
        {"cc.CardinalSplineBy:create(1, pts)", count(countA, "cc.CardinalSplineBy:create", 2, 3)},
        {"cc.CardinalSplineBy:create(1, {}, 0)", count(countA, "cc.CardinalSplineBy:create", 3, 3)},
        {"cc.CatmullRomTo:create(1, {})", count(countA, "cc.CatmullRomTo:create", 2, 2)},
        {"cc.CatmullRomBy:create()", count(countA, "cc.CatmullRomBy:create", 0, 2)},
        {"cc.CatmullRomBy.create(1, pts)", count(countA, "cc.CatmullRomBy:create", 1, 2)},
    };
    // The checks do not stop at a mismatch, so one run shows every row that differs, each labelled
    // with its Lua code.
    for (const Case& c : cases)
        EXPECT_EQ(errorOf(c.code), c.expected) << c.code;
    // The receiver must be a live action of the class.
    EXPECT_NE(errorOf("cc.Waves3D.getAmplitude(fo)"), "");
    // A spline is an action but no grid action. Only the presence of an error is checked for these
    // receivers, not its wording.
    EXPECT_NE(errorOf("cc.GridAction.getGrid(sp)"), "");
    EXPECT_NE(errorOf("cc.CardinalSplineTo.getPoints(nil)"), "");
    // The receiver here is of the base class cc.FadeOutTRTiles. A derived class may stand in for
    // its base, but the base may not stand in for the derived class.
    EXPECT_NE(errorOf("cc.FadeOutUpTiles.transformTile(fo, {}, 1)"), "");
    // The creators of splines raise nothing for arguments that do not read.
    ASSERT_EQ(run(R"(
        local n = select
        r = table.concat({
            n("#", cc.CatmullRomTo:create("x", pts)), n("#", cc.CatmullRomTo:create(1, 5)),
            n("#", cc.CatmullRomBy:create(1, {pts[1], 5})), n("#", cc.CatmullRomBy:create(1, {{x = "a", y = 1}})),
            n("#", cc.CardinalSplineBy:create(1, pts, "x")), n("#", cc.CardinalSplineBy:create(1, {{x = 1, y = {}}}, 0)),
            n("#", cc.CatmullRomTo:create(1, cc.Node:create())), n("#", cc.CatmullRomTo:create(1, {cc.Node:create()})),
            n("#", cc.CatmullRomTo:create(1, {{x = "3", y = 4}, {}})),
        }, ",")
    )"),
              "");
    // select("#") tells a call that returns nothing from one that returns nil: the first counts 0,
    // the second 1. Eight calls with an unreadable duration, tension, list or coordinate return
    // nothing. The ninth gives an action, because the string "3" converts to a number and an empty
    // table still reads as a point.
    EXPECT_EQ(eval("r"), "0,0,0,0,0,0,0,0,1");
    ASSERT_EQ(run("w:release(); sp:release(); cr:release(); fo:release()"), "");
}

// A table whose length operator reports 2^26 elements while it holds 27
// is refused at its first hole, before anything of that size is allocated.
TEST_F(LuaGridActionBindingsTest, SplineCreatorsRefuseASparseTableWithoutAllocatingItsLength)
{
    // Keys given in a constructor stay in the hash part, where the length
    // operator doubles its way up through 1, 2, 4, ... 2^26.
    ASSERT_EQ(run(R"(
        local keys = {}
        for e = 0, 26 do keys[#keys + 1] = "[" .. 2^e .. "] = {x = 1, y = 2}" end
        sparse = loadstring("return {" .. table.concat(keys, ", ") .. "}")()
        sparseLen = #sparse
    )"),
              "");
    // Checks the premise of the test. The keys are 1, 2, 4 and so on up to 2^26 = 67108864, so the
    // first hole is at index 3. If the length came out small, the refusal below would prove
    // nothing about size.
    ASSERT_EQ(eval("sparseLen"), "67108864");
    // ru_maxrss is the peak of resident memory, which does not fall again when memory is freed. A
    // large buffer that was allocated, filled and released inside the calls would therefore still
    // show in the difference.
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    // Each select counts the results of one creator, and the three digits are joined to one
    // string, so "000" means that none of the three returned anything.
    ASSERT_EQ(run("r = select('#', cc.CatmullRomTo:create(1, sparse)) .. select('#', cc.CatmullRomBy:create(1, sparse)) .."
                  "select('#', cc.CardinalSplineBy:create(1, sparse, 0))"),
              "");
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    EXPECT_EQ(eval("r"), "000");
    // 2^26 points are 512 MiB; the peak grew by far less.
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024) << "kilobytes";
}

// Follows values through the bindings in both directions: doubles narrowed to float and back,
// tables read as points and sizes, results pushed under the most fitting Lua class, and point
// lists shared by pointer.
TEST_F(LuaGridActionBindingsTest, ResultsAndConversionsFollowTheirKinds)
{
    PointArray* points = PointArray::create(2);
    points->addControlPoint(Vec2(1, 2));
    points->addControlPoint(Vec2(3, 4));
    // One reference for the test, paid back by TearDown, so the list outlives both the Lua script
    // and the splines that borrow it.
    points->retain();
    kept.push_back(points);
    // The module declares no point-list class; a state that has the type
    // takes and gives point lists.
    tolua_declare_type(L, "cc.PointArray");
    object_to_luaval(L, "cc.PointArray", points);
    lua_setglobal(L, "plist");
    // Taken after the list was handed to Lua, so whatever that did to the count is already
    // included and only the splines can account for a later difference.
    const unsigned held = points->getReferenceCount();
    // The amplitudes are compared inside Lua with full digits because Lua prints only 14
    // significant ones. 0.1 passes through a float and comes back as 0.10000000149011612, which
    // would print as 0.10000000149012. The rate is given as the string "0.7" to show that numeric
    // strings are accepted. Each result goes into a field of the global r, so that a failing check
    // below points at one conversion.
    ASSERT_EQ(run(R"(
        local s2 = {width = 2, height = 3}
        r = {}
        local t = cc.TurnOffTiles:create(1, s2)
        r.off = tolua.type(t) .. "," .. tolua.type(cc.TurnOffTiles:create(1, s2, 7)) .. "," .. t:getDuration()
        local w = cc.Waves3D:create(2, s2, 3, 0.1)
        r.amp = w:getAmplitude() == 0.10000000149011612
        w:setAmplitude(0.3); w:setAmplitudeRate("0.7")
        r.amp2 = w:getAmplitude() == 0.30000001192092896 and w:getAmplitudeRate() == 0.699999988079071
        local l = cc.Lens3D:create(1, s2, {x = 4, y = 5}, 10)
        l:setPosition({x = 100})
        r.pos = l:getPosition().x .. "," .. l:getPosition().y .. "," .. l:getLensEffect()
        local tw = cc.Twirl:create(1, s2, {x = 1, y = 2}, 3, 4); tw:setPosition({y = 9})
        r.twirl = tw:getPosition().x .. "," .. tw:getPosition().y
        r.types = tolua.type(cc.FlipY3D:create(1)) .. "," .. tolua.type(cc.StopGrid:create()) .. "," ..
                  tolua.type(cc.ReuseGrid:create(2)) .. "," .. tolua.type(cc.FadeOutDownTiles:create(1, s2))
        -- a grid size that is no whole number of cells makes no action
        r.bad = tostring(cc.Waves3D:create(1, {width = 0.5, height = 2}, 1, 1)) .. tostring(cc.FlipX3D:create(1):clone() ~= nil)
        -- the reverse of a grid effect is a reverse-time action, no grid action
        local back = w:reverse()
        r.back = tolua.type(back) .. "," .. back:getDuration() .. "," .. tostring(back.getGrid)
        r.fd = cc.FadeOutDownTiles:create(1, s2):testFunc({width = 0, height = 2}, 0.5) .. "," ..
               cc.FadeOutTRTiles:create(1, s2):testFunc({width = 1, height = 1}, 0.5)
        r.delta = cc.ShuffleTiles:create(1, s2, 3):getDelta({width = 1, height = 1}).width
        r.tween = tolua.type(cc.ActionTween:create(1, 5, 0, 1)) .. "," .. tolua.type(cc.ProgressTo:create(1, 50)) ..
                  "," .. tolua.type(cc.ProgressFromTo:create(1, 0, 50))
        -- new makes an uninitialised spline: no points until initWithDuration
        local sp = cc.CardinalSplineTo:new()
        r.new = tolua.type(sp) .. "," .. tolua.type(cc.CardinalSplineBy:new()) .. "," .. tostring(sp:getPoints()) ..
                "," .. sp:getDuration()
        r.init = tostring(sp:initWithDuration(2, plist, 0)) .. "," .. tostring(sp:getPoints() == plist) .. "," ..
                 sp:getDuration()
        local cb = cc.CatmullRomBy:create(1, {{x = 0, y = 0}, {x = 5, y = 5}})
        r.cb = tostring(cb:initWithDuration(3, plist)) .. "," .. cb:getDuration() .. "," .. tostring(cb:getPoints() == plist)
        -- the relative kind's own placement, reached through cc.CardinalSplineTo
        local n = cc.Node:create(); n:setPosition(5, 7)
        cb:startWithTarget(n); cb:updatePosition({x = 1, y = 2})
        r.rel = n:getPositionX() .. "," .. n:getPositionY()
    )"),
              "");
    // Both overloads, with and without a seed, make the same class, and the duration 1 comes back
    // unchanged.
    EXPECT_EQ(eval("r.off"), "cc.TurnOffTiles,cc.TurnOffTiles,1");
    EXPECT_EQ(eval("r.amp"), "true");
    EXPECT_EQ(eval("r.amp2"), "true");
    // The missing y of {x = 100} is read as 0 and replaces the earlier 5. The strength was never
    // set here: it is the default of 0.7, seen through a float and printed with 14 digits.
    EXPECT_EQ(eval("r.pos"), "100,0,0.69999998807907");
    // The same rule for the other coordinate: {y = 9} sets x to 0 and does not leave it at 1.
    EXPECT_EQ(eval("r.twirl"), "0,9");
    EXPECT_EQ(eval("r.types"), "cc.FlipY3D,cc.StopGrid,cc.ReuseGrid,cc.FadeOutDownTiles");
    // Two results joined: nil for the width of 0.5 cells, then true because cloning a flip action
    // gives an object.
    EXPECT_EQ(eval("r.bad"), "niltrue");
    // The reversed action has no Lua class of its own and arrives as cc.ActionInterval. It keeps
    // the duration of 2, and getGrid is absent because that class does not have it.
    EXPECT_EQ(eval("r.back"), "cc.ActionInterval,2,nil");
    // Each fade kind answers with its own measure: ((3 x 0.5) / 2)^6 and
    // ((2 + 3) x 0.5 / (1 + 1))^-6.
    EXPECT_EQ(eval("r.fd"), "0.177978515625,0.26214402914047");
    EXPECT_EQ(eval("r.tween"), "cc.ActionTween,cc.ProgressTo,cc.ProgressFromTo");
    EXPECT_EQ(eval("r.new"), "cc.CardinalSplineTo,cc.CardinalSplineBy,nil,0");
    // The spline hands back the very list it was given, not a copy, so plist compares equal to the
    // result of getPoints.
    EXPECT_EQ(eval("r.init"), "true,true,2");
    EXPECT_EQ(eval("r.cb"), "true,3,true");
    // The node stood at (5, 7) when the spline started. The relative kind adds its argument to
    // that start, so (1, 2) places the node at (6, 9), while the absolute kind would place it at
    // (1, 2).
    EXPECT_EQ(eval("r.rel"), "6,9");
    // One reference belongs to sp and one to cb. Both actions are still alive at this point
    // because the autorelease pool has not been cleared.
    EXPECT_EQ(points->getReferenceCount(), held + 2) << "held by the two splines";
}

// getGrid builds a new grid of the action's own kind and size at every
// call; the grid type is declared here when no module has declared it yet.
TEST_F(LuaGridActionBindingsTest, GetGridBuildsANewGridOfTheActionsKind)
{
    // Leaves the registered metatable on the stack, or nil when the type is unknown. Declaring
    // only in the second case keeps an existing registration as it is.
    luaL_getmetatable(L, "cc.GridBase");
    bool declared = lua_istable(L, -1);
    lua_settop(L, 0);
    if (!declared)
        tolua_declare_type(L, "cc.GridBase");
    // The grids are kept in globals so that the C++ part can fetch them by name. Comparing g1 with
    // g2 shows that a second call does not hand out the first grid again.
    ASSERT_EQ(run(R"(
        local s = {width = 3, height = 2}
        local w, t, p = cc.Waves3D:create(1, s, 1, 1), cc.FadeOutUpTiles:create(1, s), cc.PageTurn3D:create(1, s)
        g1, g2, gt, gp = w:getGrid(), w:getGrid(), t:getGrid(), p:getGrid()
        r = tostring(g1 ~= g2)
    )"),
              "");
    EXPECT_EQ(eval("r"), "true");
    // Lua knows each of these objects only as cc.GridBase, so the pointer is taken as that base
    // and the callers use dynamic_cast to see which kind was really built. The stack is emptied
    // each time so that lookups do not pile up.
    auto grid = [&](const char* name) {
        lua_getglobal(L, name);
        auto* g = static_cast<GridBase*>(tolua_get_object(L, -1, nullptr));
        lua_settop(L, 0);
        return g;
    };
    auto* mesh = dynamic_cast<Grid3D*>(grid("g1"));
    ASSERT_NE(mesh, nullptr);
    // The size counts cells, not pixels: it is the {width = 3, height = 2} given to the effect.
    EXPECT_TRUE(mesh->getGridSize().equals(Size(3, 2)));
    EXPECT_FALSE(mesh->getNeedDepthTestForBlit());
    EXPECT_NE(dynamic_cast<TiledGrid3D*>(grid("gt")), nullptr);
    auto* page = dynamic_cast<Grid3D*>(grid("gp"));
    ASSERT_NE(page, nullptr);
    // The page turn's own getGrid differs in exactly this flag: its mesh asks for the depth test,
    // while the ordinary mesh effect above does not.
    EXPECT_TRUE(page->getNeedDepthTestForBlit());
}

// A tween key given as a number arrives as its text; progress actions set
// the timer's percentage.
TEST_F(LuaGridActionBindingsTest, TweenAndProgressReachTheirTargets)
{
    // Lua sees the probe as a cc.Node, so the tween has to discover for itself that its target can
    // take tween values.
    GridActTweenProbe* probe = global("probe", GridActTweenProbe::create());
    ASSERT_EQ(run("local t = cc.ActionTween:create(2, 5, 10, 30); t:startWithTarget(probe); t:step(0); t:step(1)"), "");
    // The first step only starts the clock and delivers the value for time 0, the second the value
    // after 1 second, which makes two records.
    ASSERT_EQ(probe->keys.size(), 2u);
    EXPECT_EQ(probe->keys[1], "5");
    // After 1 of 2 seconds the tween is half way from 10 to 30, so the value is 10 + 20 x 0.5 =
    // 20.
    EXPECT_FLOAT_EQ(probe->values[1], 20.0f);
}

// Grid effects stepped from Lua on a grid node move the tiles and points
// the effects define; the tile calls address one tile.
TEST_F(LuaGridActionBindingsTest, GridEffectsSteppedFromLuaMoveTheirTiles)
{
    // One grid node serves every effect in this test. Starting an effect gives the node the grid
    // that effect needs, so the grid is looked up again after each start.
    NodeGrid* gn = global("gn", NodeGrid::create());
    // Two columns over the 64 x 64 window: at half time the even column is
    // half a window lower, the odd one half a window higher.
    ASSERT_EQ(run("sc = cc.SplitCols:create(1, 2); sc:startWithTarget(gn); sc:step(0); sc:step(0.5)"), "");
    ASSERT_NE(tiles(gn), nullptr);
    // With two columns and one row a tile is 32 wide and 64 high. Half of the window height is 32,
    // so the first column runs from -32 to 32.
    EXPECT_EQ(gridActText(tiles(gn)->getTile(Vec2(0, 0))), "0,-32,0 32,-32,0 0,32,0 32,32,0");
    // The second column goes the other way, from 0..64 to 32..96. The x values stay, since only
    // whole columns slide.
    EXPECT_EQ(gridActText(tiles(gn)->getTile(Vec2(1, 0))), "32,32,0 64,32,0 32,96,0 64,96,0");

    // Jumping tiles at a quarter of one jump: even tiles up, odd tiles down.
    ASSERT_EQ(run("j = cc.JumpTiles3D:create(1, {width = 2, height = 2}, 1, 10); j:startWithTarget(gn); j:step(0);"
                  "j:step(0.25)"),
              "");
    ASSERT_NE(tiles(gn), nullptr);
    // The jump is a sine of the time: one jump at a quarter of its duration gives sin(pi / 2) x 10
    // = 10. A tile is even when its column plus its row is even, so (0, 0) and (1, 1) rise and (1,
    // 0) sinks. The result needs a tolerance because pi is rounded.
    EXPECT_NEAR(tiles(gn)->getTile(Vec2(0, 0)).tr.z, 10.0f, 1e-5);
    EXPECT_NEAR(tiles(gn)->getTile(Vec2(1, 1)).bl.z, 10.0f, 1e-5);
    EXPECT_NEAR(tiles(gn)->getTile(Vec2(1, 0)).br.z, -10.0f, 1e-5);

    // A fade on a 2 x 2 grid (tiles 32 x 32): one tile off and on again,
    // and one shrunk by half; the fade-down kind shrinks vertically only.
    ASSERT_EQ(run("fo = cc.FadeOutTRTiles:create(1, {width = 2, height = 2}); fo:startWithTarget(gn);"
                  "fo:turnOffTile({x = 1, y = 1}); fo:transformTile({x = 0, y = 0}, 0.5)"),
              "");
    // The grid exists as soon as the action has started, without any step, so single tiles can be
    // addressed before the fade itself runs.
    TiledGrid3D* grid = tiles(gn);
    ASSERT_NE(grid, nullptr);
    // A tile is turned off by collapsing its four corners into the origin, so it covers no area.
    EXPECT_EQ(gridActText(grid->getTile(Vec2(1, 1))), "0,0,0 0,0,0 0,0,0 0,0,0");
    // At a distance of 0.5 each edge moves inwards by half of the half size, 16 x 0.5 = 8. The
    // tile 0..32 becomes 8..24 and stays centred.
    EXPECT_EQ(gridActText(grid->getTile(Vec2(0, 0))), "8,8,0 24,8,0 8,24,0 24,24,0");
    // Turning the tile on takes its corners from the original grid, which is why the collapsed
    // tile can come back to exactly 32..64.
    ASSERT_EQ(run("fo:turnOnTile({x = 1, y = 1})"), "");
    EXPECT_EQ(gridActText(grid->getTile(Vec2(1, 1))), "32,32,0 64,32,0 32,64,0 64,64,0");
    ASSERT_EQ(run("fd = cc.FadeOutDownTiles:create(1, {width = 2, height = 2}); fd:startWithTarget(gn);"
                  "fd:transformTile({x = 1, y = 0}, 0.5)"),
              "");
    // Only y shrinks, again by 8 from each side, while x keeps the full 32..64 of column 1.
    EXPECT_EQ(gridActText(tiles(gn)->getTile(Vec2(1, 0))), "32,8,0 64,8,0 32,24,0 64,24,0");

    // A seeded shuffle at its end: every tile lies where getDelta says.
    ASSERT_EQ(run("sh = cc.ShuffleTiles:create(1, {width = 2, height = 2}, 5); sh:startWithTarget(gn); sh:step(0);"
                  "sh:step(1); d = {}"
                  "for i = 0, 1 do for j = 0, 1 do d[#d + 1] = sh:getDelta({width = i, height = j}) end end"),
              "");
    // The shuffle started with a grid of its own, so the pointer from the fades is no longer the
    // node's grid.
    grid = tiles(gn);
    ASSERT_NE(grid, nullptr);
    int moved = 0;
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
            // Lua filled d with i in the outer loop and j in the inner one, counting from 1. For i
            // = 1 and j = 0 the index is 1 x 2 + 0 + 1 = 3.
            std::string delta = "d[" + std::to_string(i * 2 + j + 1) + "]";
            // getDelta answers in whole cells, and a cell of the 2 x 2 grid is 32 pixels wide and
            // high. A delta of -1 therefore means 32 pixels to the left or down.
            float dx = std::stof(eval(delta + ".width")) * 32, dy = std::stof(eval(delta + ".height")) * 32;
            Quad3 q = grid->getTile(Vec2(float(i), float(j)));
            Quad3 o = grid->getOriginalTile(Vec2(float(i), float(j)));
            // One corner is checked in x and the opposite one in y, so a tile that was moved
            // wrongly or resized along the way does not match.
            EXPECT_EQ(q.bl.x, o.bl.x + dx) << i << "," << j;
            EXPECT_EQ(q.tr.y, o.tr.y + dy) << i << "," << j;
            moved += dx != 0 || dy != 0;
        }
    // A shuffle that left each tile in its place would satisfy the loop above with zero deltas, so
    // at least one tile has to have moved.
    EXPECT_GT(moved, 0);

    // A mesh effect: the lens pushes the points near its centre and leaves
    // the corners. A new strength shows only once the centre moves.
    ASSERT_EQ(run("ln = cc.Lens3D:create(1, {width = 4, height = 4}, {x = 32, y = 32}, 20); ln:startWithTarget(gn);"
                  "ln:step(0); ln:step(0.5)"),
              "");
    // The 4 x 4 mesh has a point every 16 pixels. The corner (0, 0) is about 45 pixels from the
    // centre (32, 32), outside the radius of 20. The point (2, 1) lies at (32, 16), 16 pixels
    // away, and is inside.
    auto* mesh = dynamic_cast<Grid3D*>(gn->getGrid());
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->getVertex(Vec2(0, 0)), mesh->getOriginalVertex(Vec2(0, 0)));
    // A copy of the point, because the later steps write into the same mesh.
    const Vec3 lensed = mesh->getVertex(Vec2(2, 1));
    EXPECT_NE(lensed, mesh->getOriginalVertex(Vec2(2, 1)));
    ASSERT_EQ(run("ln:setLensEffect(2); ln:setConcave(true); ln:step(0.1); ln:setPosition({x = 32, y = 32}); ln:step(0.1)"),
              "");
    // The points are computed again only when the position really changes. Setting the same centre
    // (32, 32) does not count as a change, so neither the new strength nor the concave setting is
    // visible yet.
    EXPECT_EQ(mesh->getVertex(Vec2(2, 1)), lensed);
    ASSERT_EQ(run("ln:setPosition({x = 33, y = 32}); ln:step(0.1)"), "");
    // One pixel is enough to trigger the computation. The point is now about 16.03 pixels from the
    // centre, still inside the radius, so the new settings reach it.
    EXPECT_NE(mesh->getVertex(Vec2(2, 1)), lensed);
}

// Tile calls do nothing before the action has a grid, outside its grid, on
// a node without one, and once the node is gone; an action moved to
// another node no longer writes into the first node's grid.
TEST_F(LuaGridActionBindingsTest, TileCallsActOnlyOnTheGridOfALiveNode)
{
    NodeGrid* gn = global("gn", NodeGrid::create());
    global("plain", Node::create());
    // A plain node has no grid to give, so the tile call and the steps made while fo is on it must
    // pass without an error. The script ends with fo started on gn, which is the state the
    // following checks build on.
    ASSERT_EQ(run(R"(
        fo = cc.FadeOutTRTiles:create(1, {width = 2, height = 2}); fo:retain()
        tf = cc.TurnOffTiles:create(1, {width = 2, height = 2}, 3); tf:retain()
        -- no grid yet
        fo:turnOffTile({x = 0, y = 0}); fo:transformTile({x = 0, y = 0}, 0.5); tf:turnOffTile({x = 0, y = 0})
        fo:startWithTarget(plain); fo:turnOffTile({x = 0, y = 0}); fo:step(0); fo:step(0.5)
        fo:startWithTarget(gn)
    )"),
              "");
    TiledGrid3D* grid = tiles(gn);
    ASSERT_NE(grid, nullptr);
    // Joins the text of the four tiles into one string, so that a single comparison notices a
    // change in any corner. It reads through the pointer fetched above, which stays the grid of gn
    // because no other effect starts on that node.
    auto all = [&] {
        std::string s;
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j)
                s += gridActText(grid->getTile(Vec2(float(i), float(j)))) + "|";
        return s;
    };
    const std::string untouched = all();
    // On a 2 x 2 grid the valid indices are 0 and 1. The list holds the first column and row past
    // the end, a negative one, a fraction between two tiles, NaN, and values too large for a float
    // or at the edge of a 32-bit integer. Each would name a wrong tile or memory outside the grid
    // if it were only cast to an index.
    ASSERT_EQ(run(R"(
        for _, p in ipairs({{x = 2, y = 0}, {x = 0, y = 2}, {x = -1, y = 0}, {x = 0.5, y = 0}, {x = 0/0, y = 0},
                            {x = 1e300, y = 0}, {x = -2^31, y = 0}, {x = 0, y = -1e300}}) do
            fo:turnOffTile(p); fo:transformTile(p, 0.25); tf:turnOffTile(p)
        end
    )"),
              "");
    EXPECT_EQ(all(), untouched) << "outside the grid";

    // Moved to a plain node: stepping leaves the grid node's tiles alone.
    ASSERT_EQ(run("fo:setTarget(plain); fo:step(0); fo:step(0.5); fo:turnOffTile({x = 1, y = 1})"), "");
    // setTarget changes the target without starting the action again, so nothing sets up a new
    // grid. The action must notice that its target is no longer the node whose grid it worked on.
    EXPECT_EQ(all(), untouched) << "after setTarget";

    // The grid node dies while actions still name it.
    NodeGrid* doomed = NodeGrid::create();
    // Pushed without a retain, unlike the objects made by global(), so the autorelease pool holds
    // the only reference that keeps the node alive.
    object_to_luaval(L, "cc.Node", doomed);
    lua_setglobal(L, "doomed");
    ASSERT_EQ(run("fo:startWithTarget(doomed); tf:startWithTarget(doomed)"), "");
    // Destroys the grid node at once. Both actions survive because the script retained them, and
    // they are left with a target that no longer exists.
    PoolManager::getInstance()->getCurrentPool()->clear();
    // Confirms that the node is really gone; otherwise the calls below would run against a live
    // node.
    ASSERT_EQ(eval("tolua.isnull(doomed)"), "true");
    // Goes through the ways an action can reach its old target: tile calls, a step, a change of
    // target, and a direct update. The action must not touch the destroyed node in any of them,
    // even when it is given a new one.
    ASSERT_EQ(run(R"(
        fo:turnOffTile({x = 0, y = 0}); fo:transformTile({x = 1, y = 0}, 0.5); tf:turnOnTile({x = 0, y = 0})
        fo:step(0.5); fo:setTarget(plain); fo:step(0.5); fo:update(0.5)
        tf:setTarget(plain); tf:step(0.5); tf:update(1)
    )"),
              "");
    ASSERT_EQ(run("fo:release(); tf:release()"), "");
}

// Progress and tween actions moved to another node no longer write into
// the node they started on.
TEST_F(LuaGridActionBindingsTest, ProgressAndTweenWriteOnlyIntoTheirCurrentTarget)
{
    ProgressTimer* pt = global("pt", ProgressTimer::create(Sprite::create()));
    GridActTweenProbe* probe = global("probe", GridActTweenProbe::create());
    global("plain", Node::create());
    // 10 is a value the actions below would not leave behind: half of 0 to 100 is 50, and
    // ProgressTo at 0.7 would give 10 + 90 x 0.7 = 73.
    pt->setPercentage(10);
    // Each action starts on its proper target and is moved to a plain node before its first step.
    // The plain node is neither a timer nor a tween delegate, so there is nothing the actions
    // could write into.
    ASSERT_EQ(run(R"(
        local a = cc.ProgressFromTo:create(1, 0, 100); a:startWithTarget(pt); a:setTarget(plain); a:step(0); a:step(0.5)
        local b = cc.ProgressTo:create(1, 100); b:startWithTarget(pt); b:setTarget(plain); b:step(0); b:update(0.7)
        local t = cc.ActionTween:create(1, "k", 0, 1); t:startWithTarget(probe); t:setTarget(plain); t:step(0); t:step(0.5)
    )"),
              "");
    EXPECT_EQ(pt->getPercentage(), 10.0f);
    // Not even the value 0 of the first step may arrive, so the probe must have recorded nothing.
    EXPECT_TRUE(probe->values.empty());
}

// A spline made by new and never initialised has no points: stepping,
// updating, placing, reversing and cloning it leave every node where it is.
TEST_F(LuaGridActionBindingsTest, AnUninitialisedSplineDoesNothing)
{
    // For each class the spline itself, its reverse and its clone go through the same calls. The
    // placement at (7, 7) works because the action has a target then, so the node is put back to
    // (3, 4) afterwards. What follows must leave it there: a huge step on a spline without points,
    // and a placement after stop has taken the target away.
    ASSERT_EQ(run(R"(
        n = cc.Node:create(); n:retain(); n:setPosition(3, 4)
        r = {}
        for _, cls in ipairs({"CardinalSplineTo", "CardinalSplineBy"}) do
            local s = cc[cls]:new()
            s:updatePosition({x = 9, y = 9}); s:step(0.5); s:update(0.5)
            local rev, cl = s:reverse(), s:clone()
            r[#r + 1] = tolua.type(rev) .. "/" .. tolua.type(cl) .. "/" .. tostring(rev:getPoints() ~= nil)
            for _, a in ipairs({s, rev, cl}) do
                a:startWithTarget(n); a:step(0); a:step(0.5); a:update(1); a:update(0/0); a:update(-1e300)
                a:updatePosition({x = 7, y = 7}) -- a started spline places its node as asked
                n:setPosition(3, 4)
                a:step(1e300); a:stop(); a:updatePosition({x = 8, y = 8})
            end
        end
        r.pos = n:getPositionX() .. "," .. n:getPositionY()
        r.list = table.concat(r, ";")
    )"),
              "");
    // Reversing and cloning keep the class, and the reverse of a spline without points has none
    // either, which is the false at the end of each entry.
    EXPECT_EQ(eval("r.list"), "cc.CardinalSplineTo/cc.CardinalSplineTo/false;cc.CardinalSplineBy/cc.CardinalSplineBy/false");
    EXPECT_EQ(eval("r.pos"), "3,4");
    ASSERT_EQ(run("n:release()"), "");
}

// Every function of every class with nil, wrong types, destroyed and live
// objects, NaN and huge numbers, on idle actions and on actions running on
// a plain node, on a grid node and on a node that is gone: a Lua error or a
// return, never a crash.
TEST_F(LuaGridActionBindingsTest, HostileCallsRaiseOrReturn)
{
    global("gn", NodeGrid::create());
    global("pt", ProgressTimer::create(Sprite::create()));
    global("probe", GridActTweenProbe::create());
    // Not retained, so that the pool clear below destroys it while actions are still running on
    // it.
    NodeGrid* doomed = NodeGrid::create();
    object_to_luaval(L, "cc.Node", doomed);
    lua_setglobal(L, "doomed");
    // live() takes a reference and notes it in keep, which is released at the end of the test. The
    // three abstract classes have no create, so an effect derived from each stands in for them. In
    // the target list false marks the idle case, because ipairs would stop at a nil. The tables
    // instances and keep are global since the next script needs them, while deadAction and
    // deadNode are left to the pool on purpose.
    ASSERT_EQ(run(R"(
        keep = {}
        local function live(obj) obj:retain(); keep[#keep + 1] = obj; return obj end
        local plain = live(cc.Node:create())
        local s2, s3 = {width = 2, height = 2}, {width = 3, height = 2}
        local pts = {{x = 0, y = 0}, {x = 10, y = 5}, {x = -4, y = 8}}
        local makers = {
            GridAction = function() return cc.Waves3D:create(1, s2, 1, 5) end,
            Grid3DAction = function() return cc.Shaky3D:create(1, s3, 2, true) end,
            TiledGrid3DAction = function() return cc.ShakyTiles3D:create(1, s3, 2, true) end,
            StopGrid = function() return cc.StopGrid:create() end,
            ReuseGrid = function() return cc.ReuseGrid:create(2) end,
            Waves3D = function() return cc.Waves3D:create(1, s3, 2, 5) end,
            FlipX3D = function() return cc.FlipX3D:create(1) end,
            FlipY3D = function() return cc.FlipY3D:create(1) end,
            Lens3D = function() return cc.Lens3D:create(1, s3, {x = 10, y = 10}, 20) end,
            Ripple3D = function() return cc.Ripple3D:create(1, s3, {x = 10, y = 10}, 20, 2, 5) end,
            Shaky3D = function() return cc.Shaky3D:create(1, s2, 3, false) end,
            Liquid = function() return cc.Liquid:create(1, s3, 2, 5) end,
            Waves = function() return cc.Waves:create(1, s3, 2, 5, true, true) end,
            Twirl = function() return cc.Twirl:create(1, s3, {x = 10, y = 10}, 2, 5) end,
            PageTurn3D = function() return cc.PageTurn3D:create(1, s3) end,
            ShakyTiles3D = function() return cc.ShakyTiles3D:create(1, s2, 3, false) end,
            ShatteredTiles3D = function() return cc.ShatteredTiles3D:create(1, s3, 3, true) end,
            ShuffleTiles = function() return cc.ShuffleTiles:create(1, s3, 9) end,
            FadeOutTRTiles = function() return cc.FadeOutTRTiles:create(1, s3) end,
            FadeOutBLTiles = function() return cc.FadeOutBLTiles:create(1, s3) end,
            FadeOutUpTiles = function() return cc.FadeOutUpTiles:create(1, s3) end,
            FadeOutDownTiles = function() return cc.FadeOutDownTiles:create(1, s3) end,
            TurnOffTiles = function() return cc.TurnOffTiles:create(1, s3) end,
            WavesTiles3D = function() return cc.WavesTiles3D:create(1, s3, 2, 5) end,
            JumpTiles3D = function() return cc.JumpTiles3D:create(1, s3, 2, 5) end,
            SplitRows = function() return cc.SplitRows:create(1, 3) end,
            SplitCols = function() return cc.SplitCols:create(1, 3) end,
            ProgressTo = function() return cc.ProgressTo:create(1, 70) end,
            ProgressFromTo = function() return cc.ProgressFromTo:create(1, 20, 70) end,
            ActionTween = function() return cc.ActionTween:create(1, "k", 0, 1) end,
            CardinalSplineTo = function() return cc.CardinalSplineTo:new() end,
            CardinalSplineBy = function() return cc.CardinalSplineBy:create(1, pts, 0.2) end,
            CatmullRomTo = function() return cc.CatmullRomTo:create(1, pts) end,
            CatmullRomBy = function() return cc.CatmullRomBy:create(1, pts) end,
        }
        -- Each class: idle, running on a plain node, on the grid node (or the
        -- timer, or the tween probe), and on a grid node that will be gone.
        instances = {}
        local own = {ProgressTo = pt, ProgressFromTo = pt, ActionTween = probe}
        for name, make in pairs(makers) do
            local list = {}
            for k, target in ipairs({false, plain, own[name] or gn, doomed}) do
                local a = live(make())
                if target then a:startWithTarget(target); a:step(0); a:step(0.25) end
                list[k] = a
            end
            instances[name] = list
        end
        deadAction = cc.Waves3D:create(1, s2, 1, 1)
        deadNode = cc.Node:create()
    )"),
              "");
    // Ends the objects nobody retained: deadNode, deadAction and the grid node under the fourth
    // instance of each class.
    PoolManager::getInstance()->getCurrentPool()->clear();
    ASSERT_EQ(eval("tolua.isnull(deadNode) and tolua.isnull(deadAction) and tolua.isnull(doomed)"), "true");
    // values.n is written out because the list starts with nil and its length could not be relied
    // on; index 17 adds one more nil. One hammer makes 17 x 6 x 5 = 510 counted calls, and each
    // function gets it with 11 receivers, so 5610 calls. The functions come straight from each
    // class's metatable, so a newly bound function is included without a change here. pcall
    // swallows the Lua errors, which are allowed.
    std::string error = run(R"(
        local values = {n = 16, nil, true, "text", "12", 0/0, 1e300, -1e300, 2^31, -2^53, 0.5, {},
                        {x = 0/0, y = 1e300, width = -1e300, height = 0/0}, {x = 1, y = 1, width = 1, height = 1},
                        print, deadNode, deadAction}
        local calls = 0
        local function hammer(f, self)
            for i = 1, values.n + 1 do
                for j = 1, values.n + 1, 3 do
                    pcall(f, self, values[i], values[j])
                    pcall(f, self, values[i])
                    pcall(f, self, values[j], values[i], values[j])
                    pcall(f, self, values[i], values[j], values[i], values[j])
                    pcall(f, self, values[j], values[i], values[j], values[i], values[j], values[i])
                    calls = calls + 5
                end
            end
            pcall(f, self)
        end
        local seen = 0
        for className, list in pairs(instances) do
            local mt = debug.getregistry()["cc." .. className]
            for name, f in pairs(mt) do
                if type(f) == "function" and not name:find("^__") then
                    seen = seen + 1
                    for _, self in ipairs({5, "x", {}, deadAction, deadNode, list[1], list[2], list[3], list[4]}) do
                        hammer(f, self)
                    end
                    hammer(f, nil)
                    hammer(f, mt)
                end
            end
            -- the inherited action functions with hostile times
            for _, a in ipairs(list) do
                for _, v in ipairs({0/0, 1e300, -1e300, -1, 2, 0.5}) do
                    pcall(a.step, a, v); pcall(a.update, a, v)
                end
                pcall(a.reverse, a); pcall(a.clone, a)
            end
        end
        __calls, __seen = calls, seen
    )");
    // Errors from the hammered calls are caught inside the script, so text here means that the
    // script itself went wrong, for instance over a class that is not registered.
    EXPECT_EQ(error, "");
    // Guards against loops that silently run over nothing. With 87 functions at 5610 calls each
    // the real number is near 488000.
    EXPECT_GT(std::stoi(eval("__calls")), 100000);
    // Every class's own functions were reached.
    EXPECT_GE(std::stoi(eval("__seen")), 2 + 1 + 1 + 1 + 1 + 5 + 1 + 1 + 6 + 7 + 1 + 5 + 5 + 7 + 2 + 1 + 1 + 2 + 5 + 1 +
                                             2 + 1 + 3 + 5 + 5 + 1 + 1 + 1 + 1 + 1 + 4 + 2 + 2 + 2);
    // Dropping the last references runs the destructors of actions that went through the hostile
    // calls, some of them with a target that is gone.
    ASSERT_EQ(run("for _, o in ipairs(keep) do o:release() end"), "");
}

// Splines and progress actions built from Lua and in C++, stepped by the
// same fixed steps, leave their nodes in the same state, bit for bit.
TEST_F(LuaGridActionBindingsTest, SplinesAndProgressFromLuaMatchTheSameActionsInCpp)
{
    // The first step only starts the clocks, so 97 steps cover 96 / 60 = 1.6 seconds. That is past
    // the end of every action here except the first spline, which lasts 2 seconds and is still
    // under way.
    const int steps = 97;
    // std::to_string keeps six decimals, so the Lua step is the text 0.016667. Going through the
    // same text gives C++ the same number; float(1.0 / 60) would differ slightly and the exact
    // comparison would fail.
    const float dt = float(std::stod(std::to_string(1.0 / 60)));
    std::vector<ProgressTimer*> luaTimers, cppTimers;
    for (int i = 0; i < 2; ++i) {
        luaTimers.push_back(global(i == 0 ? "pt1" : "pt2", ProgressTimer::create(Sprite::create())));
        cppTimers.push_back(global(i == 0 ? "cpt1" : "cpt2", ProgressTimer::create(Sprite::create())));
        // Both sides start from 25 because ProgressTo runs from the percentage it finds on its
        // target.
        luaTimers[i]->setPercentage(25);
        cppTimers[i]->setPercentage(25);
    }
    // The order of the add calls fixes the order of nodes and acts, and the C++ calls below have
    // to follow it, since the results are compared by index. A node made here starts at (5, 7),
    // away from the origin, so that absolute and relative splines end in different places.
    ASSERT_EQ(run(R"(
        nodes, acts = {}, {}
        local function add(act, target)
            local n = target
            if not n then n = cc.Node:create(); n:setPosition(5, 7); n:retain(); nodes[#nodes + 1] = n end
            act:retain(); acts[#acts + 1] = act
            act:startWithTarget(n)
        end
        local pts = {{x = 0, y = 0}, {x = 40, y = 10}, {x = 60, y = -30}, {x = 10, y = 20}, {x = -5, y = 5}}
        add(cc.CardinalSplineBy:create(2, pts, 0.3))
        add(cc.CatmullRomTo:create(1.5, pts))
        add(cc.CatmullRomBy:create(1, pts))
        add(cc.CardinalSplineBy:create(0.8, pts, -0.5):reverse())
        add(cc.Sequence:create(cc.CatmullRomBy:create(0.6, pts):clone(), cc.CatmullRomTo:create(0.5, {{x = 1, y = 1}})))
        add(cc.ProgressTo:create(1.2, 90), pt1)
        add(cc.Sequence:create(cc.ProgressFromTo:create(0.5, 80, 5), cc.ProgressTo:create(0.7, 60)), pt2)
    )"),
              "");
    // Gives a fresh list at each call, so the C++ actions do not share points with one another,
    // just as each Lua creator reads the table anew.
    auto pts = [] {
        PointArray* a = PointArray::create(5);
        for (Vec2 p : {Vec2(0, 0), Vec2(40, 10), Vec2(60, -30), Vec2(10, 20), Vec2(-5, 5)})
            a->addControlPoint(p);
        return a;
    };
    PointArray* one = PointArray::create(1);
    one->addControlPoint(Vec2(1, 1));
    std::vector<Node*> cppNodes;
    std::vector<Action*> cppActions;
    // The counterpart of the Lua add: without a target it makes a retained node at (5, 7) and
    // records it, with a timer it records only the action. The timers are already held by the
    // fixture.
    auto add = [&](Action* a, Node* target = nullptr) {
        if (!target) {
            target = Node::create();
            target->setPosition(5, 7);
            target->retain();
            cppNodes.push_back(target);
        }
        a->retain();
        cppActions.push_back(a);
        a->startWithTarget(target);
    };
    add(CardinalSplineBy::create(2, pts(), 0.3f));
    add(CatmullRomTo::create(1.5f, pts()));
    add(CatmullRomBy::create(1, pts()));
    add(CardinalSplineBy::create(0.8f, pts(), -0.5f)->reverse());
    add(Sequence::create({CatmullRomBy::create(0.6f, pts())->clone(), CatmullRomTo::create(0.5f, one)}));
    add(ProgressTo::create(1.2f, 90), cppTimers[0]);
    add(Sequence::create({ProgressFromTo::create(0.5f, 80, 5), ProgressTo::create(0.7f, 60)}), cppTimers[1]);

    lua_getglobal(L, "nodes");
    std::vector<Node*> luaNodes;
    for (int i = 1; i <= int(lua_objlen(L, -1)); ++i) {
        lua_rawgeti(L, -1, i);
        // Borrowed pointers: the Lua script retained these nodes and releases them in the last
        // line of the test.
        luaNodes.push_back(static_cast<Node*>(tolua_get_object(L, -1, nullptr)));
        lua_pop(L, 1);
    }
    lua_settop(L, 0);
    // The comparison below indexes both lists by the size of the C++ one, so a difference in
    // length has to stop the test here.
    ASSERT_EQ(luaNodes.size(), cppNodes.size());
    const std::string luaStep = "for _, a in ipairs(acts) do a:step(" + std::to_string(1.0 / 60) + ") end";
    for (int s = 0; s < steps; ++s) {
        ASSERT_EQ(run(luaStep), "");
        // Steps continue after an action has ended, which also checks that finished actions hold
        // their final value alike on both sides.
        for (Action* a : cppActions)
            a->step(dt);
        SCOPED_TRACE("step " + std::to_string(s));
        // Compared after every step and without a tolerance, so the first difference stops the
        // test and the trace names the step at which it appeared.
        for (size_t i = 0; i < cppNodes.size(); ++i)
            ASSERT_EQ(luaNodes[i]->getPosition(), cppNodes[i]->getPosition()) << "node " << i + 1;
        for (size_t i = 0; i < cppTimers.size(); ++i)
            ASSERT_EQ(luaTimers[i]->getPercentage(), cppTimers[i]->getPercentage()) << "timer " << i + 1;
    }
    // They did move: the ended By spline is at its start plus the last
    // point, the ended To spline on its last point.
    EXPECT_NE(luaNodes[0]->getPosition(), Vec2(5, 7));
    // The absolute spline ends on its last point (-5, 5), wherever the node started.
    EXPECT_EQ(luaNodes[1]->getPosition(), Vec2(-5, 5));
    // The relative spline adds its last point to the start: (5, 7) + (-5, 5) = (0, 12).
    EXPECT_EQ(luaNodes[2]->getPosition(), Vec2(0, 12));
    EXPECT_EQ(luaTimers[0]->getPercentage(), 90.0f);
    // The sequence first runs from 80 down to 5 and then on to 60, so the end value shows that its
    // second action ran as well.
    EXPECT_EQ(luaTimers[1]->getPercentage(), 60.0f);
    // Only the nodes and actions retained by add are released here; the timers belong to the kept
    // list and go in TearDown.
    for (Node* n : cppNodes)
        n->release();
    for (Action* a : cppActions)
        a->release();
    ASSERT_EQ(run("for _, n in ipairs(nodes) do n:release() end for _, a in ipairs(acts) do a:release() end"), "");
}
