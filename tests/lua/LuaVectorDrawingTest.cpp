// cc.NVGNode and cc.NVGDrawNode from Lua: the manifest, the texts of the
// generated rows, the four methods taking tables of points (silent on
// every mismatch, counts checked against the table before anything is
// made), and hostile calls on every method.
#include "LuaTestSupport.h"

#include "drawing/NVGDrawNode.h"
#include "lua/bindings/extra/LuaExtraModule.h"

#include <string>
#include <vector>

using namespace cc;
using namespace cc::extension;

namespace {

// Compared as a whole with the registered functions, so the order counts and a new name goes in at
// its alphabetical place. The hostile test also builds its calls from this list, and the number of
// errors it expects depends on the length.
const std::vector<std::string> kLxVecMethods = {
    "addPoint",   "clear",        "create",       "drawArc",          "drawCircle",     "drawCubicBezier",
    "drawDot",    "drawLine",     "drawPoint",    "drawPoints",       "drawPolygon",    "drawQuadBezier",
    "drawRect",   "drawSolidCircle", "drawSolidPolygon", "drawSolidRect", "setColor",     "setFill",
    "setFillColor", "setLineColor", "setLineWidth", "setOpacityf",    "setPoints",      "setRadius",
};

// Registers the drawing bindings and makes one node that Lua and C++ both reach, so a test can
// call a method from Lua and read the effect straight from the object.
class LxVecTest : public corvid::test::LuaTest {
protected:
    void SetUp() override
    {
        LuaTest::SetUp();
        registerVectorDrawingBindings(L);
        registerVectorDrawingManualBindings(L);
        // The retain keeps the node alive after the autorelease pool lets go of it, which the
        // hostile test brings about on purpose.
        ASSERT_EQ("", run("lxvec = cc.NVGDrawNode:create() lxvec:retain()"));
        node = globalObject<NVGDrawNode>("lxvec");
        ASSERT_NE(nullptr, node);
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown() even after a fatal failure in SetUp(), so lxvec may never
        // have been set. The release needs the Lua state and so precedes the base class's
        // teardown.
        run("if lxvec then lxvec:release() end lxvec = nil");
        LuaTest::TearDown();
    }
    // Borrowed: the reference held through lxvec keeps it valid until TearDown().
    NVGDrawNode* node = nullptr;
};

TEST_F(LxVecTest, ManifestListsBothClassesWithBasesAndMethods)
{
    ClassShape base = classShape("cc.NVGNode");
    EXPECT_TRUE(base.registered);
    EXPECT_EQ("cc.Node", base.base);
    // The base class adds no functions of its own; the drawing methods all sit on cc.NVGDrawNode.
    EXPECT_TRUE(base.functions.empty());
    ClassShape draw = classShape("cc.NVGDrawNode");
    EXPECT_TRUE(draw.registered);
    EXPECT_EQ("cc.NVGNode", draw.base);
    EXPECT_EQ(kLxVecMethods, draw.functions);
    EXPECT_EQ("true", eval("cc.NVGNode ~= nil and cc.NVGDrawNode ~= nil"));
    // A second launch on the same state registers nothing again.
    registerVectorDrawingBindings(L);
    registerVectorDrawingManualBindings(L);
    EXPECT_EQ(kLxVecMethods, classShape("cc.NVGDrawNode").functions);
    // Objects reach Lua under their own type and inherit cc.Node's methods.
    EXPECT_EQ("cc.NVGDrawNode", eval("tolua.type(lxvec)"));
    EXPECT_EQ("", run("lxvec:setPosition(3, 4)"));
    // Read from the C++ object, which shows that the inherited setPosition reached this very node.
    EXPECT_EQ(3.0f, node->getPositionX());
}

TEST_F(LxVecTest, GeneratedRowsConvertAndRaiseTheirTexts)
{
    EXPECT_EQ("", run("lxvec:drawArc({x = 1, y = 2}, 5, 0, 180, 2, {r = 1, g = 0, b = 0, a = 1})"));
    EXPECT_EQ(NVGDrawNode::KIND_ARC, node->getKind());
    // Lua passes degrees and the node stores radians: 180 becomes pi.
    EXPECT_FLOAT_EQ(3.14159265f, node->getEndAngle());
    EXPECT_EQ(2, node->getDirection());

    EXPECT_EQ("", run("lxvec:drawRect({x = 1, y = 2, width = 3, height = 4}, {r = 0, g = 0, b = 0, a = 1})"));
    // Each drawRect replaces the earlier rectangles, so the list holds one entry.
    ASSERT_EQ(1u, node->getRects().size());
    EXPECT_TRUE(Rect(1, 2, 3, 4).equals(node->getRects()[0]));
    EXPECT_EQ("", run("lxvec:drawRect({x = 0, y = 0}, {x = 1, y = 1}, {x = 5, y = 6}, {x = 2, y = 2}, "
                      "{r = 0, g = 0, b = 0, a = 1})"));
    // The form with four points stores a plain rectangle. From (0, 0) and (5, 6) it gets width 5
    // and height 6; the points (1, 1) and (2, 2) lie inside and leave no trace.
    EXPECT_TRUE(Rect(0, 0, 5, 6).equals(node->getRects()[0]));

    // Eight arguments draw the same circle as three.
    EXPECT_EQ("", run("lxvec:drawCircle({x = 7, y = 8}, 9, 1, 12, true, 2, 3, {r = 0, g = 1, b = 0, a = 1})"));
    EXPECT_EQ(NVGDrawNode::KIND_CIRCLES, node->getKind());
    EXPECT_EQ(Vec2(7, 8), node->getPoints()[0]);
    EXPECT_EQ(9.0f, node->getRadius());
    // The colour is the last of the eight arguments, and its green part arrives as the line
    // colour.
    EXPECT_EQ(1.0f, node->getLineColor().g);

    // An argument of the wrong type gives the "invalid arguments" text in drawArc, which has one
    // form. drawRect has two forms, so a 5 in place of the rectangle matches neither and ends in
    // the count text, although two arguments are an accepted count. That text names the longer
    // form, as it does for drawCircle.
    struct {
        const char* code;
        const char* text;
    } errors[] = {
        {"lxvec:drawArc({x = 1, y = 2}, 'far', 0, 90, 1, {r = 1, g = 1, b = 1, a = 1})",
         "invalid arguments in function 'lua_cc_extension_nanovg_NVGDrawNode_drawArc'"},
        {"lxvec:drawLine({x = 1, y = 2})",
         "cc.NVGDrawNode:drawLine has wrong number of arguments: 1, was expecting 3 \n"},
        {"lxvec:drawRect(5, {r = 1, g = 1, b = 1, a = 1})",
         "cc.NVGDrawNode:drawRect has wrong number of arguments: 2, was expecting 5 \n"},
        {"lxvec:drawRect({x = 1, y = 1})", "cc.NVGDrawNode:drawRect has wrong number of arguments: 1, was expecting 5 \n"},
        {"lxvec:drawCircle({x = 1, y = 1}, 2)",
         "cc.NVGDrawNode:drawCircle has wrong number of arguments: 2, was expecting 8 \n"},
        {"cc.NVGDrawNode:create(1)", "cc.NVGDrawNode:create has wrong number of arguments: 1, was expecting 0\n "},
    };
    for (const auto& e : errors)
        expectError(e.code, e.text);
}

// Starts with a valid polygon as a known state, then shows that rejected calls leave it untouched,
// and ends with calls that do change it. The steps build on each other, so their order matters.
TEST_F(LxVecTest, PointTablesAreReadOnlyWhenEverythingFits)
{
    // Has no red, while the valid colours in the rejected calls below have r = 1. A colour stored
    // by mistake would therefore show up in the red part.
    const std::string colour = "{r = 0, g = 0, b = 1, a = 1}";
    const std::string three = "{{x = 1, y = 1}, {x = 2, y = 2}, {x = 3}}";
    EXPECT_EQ("", run("lxvec:drawPolygon(" + three + ", 3, true, " + colour + ")"));
    ASSERT_EQ(3u, node->getPoints().size());
    // The third entry has no y, and a missing coordinate is read as 0.
    EXPECT_EQ(Vec2(3, 0), node->getPoints()[2]);
    EXPECT_TRUE(node->isClosed());
    EXPECT_EQ(NVGDrawNode::KIND_POLY, node->getKind());

    // Calls that change nothing and raise nothing: wrong counts of
    // arguments, counts that are not numbers, below 1, NaN, beyond the
    // table (4e9 would otherwise be allocated first), entries that are not
    // tables, colours that do not convert.
    const char* unchanged[] = {
        "lxvec:drawPoints({{x = 9, y = 9}}, 1)",
        "lxvec:drawPoints({{x = 9, y = 9}}, 1, {r = 1, g = 1, b = 1, a = 1}, 5)",
        "lxvec:drawPolygon({{x = 9, y = 9}}, 'one', true, {r = 1, g = 1, b = 1, a = 1})",
        "lxvec:drawPolygon({{x = 9, y = 9}}, 0, true, {r = 1, g = 1, b = 1, a = 1})",
        "lxvec:drawPolygon({{x = 9, y = 9}}, -1, true, {r = 1, g = 1, b = 1, a = 1})",
        "lxvec:drawPolygon({{x = 9, y = 9}}, 0/0, true, {r = 1, g = 1, b = 1, a = 1})",
        "lxvec:drawPolygon({{x = 9, y = 9}}, 2, true, {r = 1, g = 1, b = 1, a = 1})",
        "lxvec:drawPolygon({{x = 9, y = 9}}, 4e9, true, {r = 1, g = 1, b = 1, a = 1})",
        "lxvec:drawSolidPolygon({{x = 9, y = 9}}, 1e300, {r = 1, g = 1, b = 1, a = 1})",
        "lxvec:drawSolidPolygon({{x = 9, y = 9}}, -1e300, {r = 1, g = 1, b = 1, a = 1})",
        "lxvec:drawSolidPolygon({{x = 9, y = 9}, 5}, 2, {r = 1, g = 1, b = 1, a = 1})",
        "lxvec:drawSolidPolygon({{x = 9, y = 9}}, 1, 'red')",
        "lxvec:drawPoints('points', 1, {r = 1, g = 1, b = 1, a = 1})",
        "lxvec:setPoints({{x = 9, y = 9}}, 1/0)",
        "lxvec:setPoints({{x = 9, y = 9}})",
    };
    // The rejected calls offer at most two points, so a stored list would no longer have the three
    // from above. Point count, kind and colour are checked after each call, which also catches one
    // that stops halfway.
    for (const char* code : unchanged) {
        EXPECT_EQ("", run(code)) << code;
        EXPECT_EQ(3u, node->getPoints().size()) << code;
        EXPECT_EQ(NVGDrawNode::KIND_POLY, node->getKind()) << code;
        EXPECT_EQ(0.0f, node->getLineColor().r) << code;
    }

    // A smaller count uses the first entries; counts are truncated.
    EXPECT_EQ("", run("lxvec:drawPoints(" + three + ", 2.9, {r = 1, g = 0, b = 0, a = 1})"));
    // 2.9 is cut to 2, not rounded to 3, so the third point is left out.
    EXPECT_EQ(2u, node->getPoints().size());
    EXPECT_EQ(NVGDrawNode::KIND_POINTS, node->getKind());
    EXPECT_EQ("", run("lxvec:drawSolidPolygon(" + three + ", 3, {r = 0, g = 1, b = 0, a = 1})"));
    EXPECT_TRUE(node->isFill());
    EXPECT_EQ(1.0f, node->getFillColor().g);
    // Still the red from drawPoints above; drawSolidPolygon sets only the fill colour.
    EXPECT_EQ(1.0f, node->getLineColor().r) << "the line colour stays";

    // New points for a circle keep it a circle, one per point.
    EXPECT_EQ("", run("lxvec:drawCircle({x = 1, y = 1}, 4, {r = 1, g = 1, b = 1, a = 1})"));
    EXPECT_EQ("", run("lxvec:setPoints({{x = 5, y = 6}, {x = 7, y = 8}}, 2)"));
    // setPoints replaces the centres but leaves the kind alone. After a polygon the same call
    // would not give circles.
    EXPECT_EQ(NVGDrawNode::KIND_CIRCLES, node->getKind());
    ASSERT_EQ(2u, node->getPoints().size());
    EXPECT_EQ(Vec2(5, 6), node->getPoints()[0]);
}

TEST_F(LxVecTest, HostileCallsRaiseOrDoNothingButNeverCrash)
{
    // Every method with no receiver, a receiver of another class, and
    // arguments of every wrong kind; then on a freed node.
    std::string names;
    // create is called on the class and has no object as its receiver, so the receiver checks do
    // not apply to it. The comma left at the end of the list is legal in a Lua table.
    for (const std::string& method : kLxVecMethods)
        if (method != "create")
            names += "'" + method + "', ";
    ASSERT_EQ("", run("lxvecNames = {" + names + "}" + R"(
        lxvecErrors = 0
        local other = cc.Node:create()
        local junk = {nil, true, 'text', 0/0, 1e308, -1e308, {}, {x = 0/0, y = 1e308}, other}
        for _, name in ipairs(lxvecNames) do
            local fn = cc.NVGDrawNode[name]
            if not pcall(fn, nil) then lxvecErrors = lxvecErrors + 1 end
            if not pcall(fn, other, {}) then lxvecErrors = lxvecErrors + 1 end
            for i = 1, #junk + 1 do
                local a = junk[i]
                pcall(fn, lxvec, a)
                pcall(fn, lxvec, a, a, a)
                pcall(fn, lxvec, {a, a}, a, a, a, a)
                pcall(fn, lxvec, a, a, a, a, a, a, a, a)
            end
        end
    )"));
    // Counts only the calls with a wrong receiver: 23 methods, each called once with nil and once
    // with a plain cc.Node, give 46. Results of the junk calls on lxvec are ignored, since some of
    // them are valid, such as setFill(true).
    EXPECT_EQ("46", eval("lxvecErrors"));

    ASSERT_EQ("", run("lxvecFreed = cc.NVGDrawNode:create()"));
    // The new node was not retained, so this destroys it, while its Lua handle remains. lxvec
    // lives on through its retain.
    PoolManager::getInstance()->getCurrentPool()->clear();
    for (const std::string& method : kLxVecMethods) {
        if (method == "create")
            continue;
        // These arguments would be valid for drawPoints, so there the error can come only from the
        // freed receiver. The methods that stay silent on bad arguments must raise here as well.
        EXPECT_NE("", run("lxvecFreed:" + method + "({{x = 1, y = 1}}, 1, {r = 1, g = 1, b = 1, a = 1})")) << method;
    }
    // Called with a dot to pass nil as the receiver. The point arguments fit, so the text is about
    // the receiver alone.
    expectError("cc.NVGDrawNode.drawPoints(nil, {{x = 1, y = 1}}, 1, {r = 1, g = 1, b = 1, a = 1})",
                "invalid 'self' in function 'lua_cc_extension_nanovg_NVGDrawNode_drawPoints'");
}

} // namespace
