// cc.DrawPrimitives from Lua: shapes drawn by a GL node's draw handler
// land where a direct computation says; the type-check
// texts of wrong calls; hostile calls on every function.
#include "LuaTestSupport.h"

#include "2d/drawnodes/DrawPrimitives.h"
#include "2d/SceneRenderSupport.h"

#include <cmath>
#include <string>
#include <vector>

using namespace cc;
using corvid::test::rgba;

namespace {

class DrpmDrawPrimitivesTest : public corvid::test::LuaTest {
protected:
    void SetUp() override
    {
        corvid::test::LuaTest::SetUp();
        gl = std::make_unique<corvid::test::SceneRenderFixture>();
        ASSERT_TRUE(gl->ok());
        DrawPrimitives::free();
        GL::blendFunc(GL_ONE, GL_ZERO);
    }
    void TearDown() override
    {
        DrawPrimitives::free();
        gl.reset();
        corvid::test::LuaTest::TearDown();
    }

    // Draws one frame of a GL node at `position` whose draw handler runs
    // `body` between loading the node's transform and restoring the stack;
    // the frame's pixels (bottom row first).
    std::vector<uint8_t> frame(const std::string& body, Vec2 position = Vec2::ZERO)
    {
        lua_pushnumber(L, position.x);
        lua_setglobal(L, "nodeX");
        lua_pushnumber(L, position.y);
        lua_setglobal(L, "nodeY");
        EXPECT_EQ(run(R"lua(
            node = cc.GLNode:create()
            node:setPosition(nodeX, nodeY)
            handlerError = "(not run)"
            node:registerScriptDrawHandler(function(transform, flags)
                kmGLPushMatrix()
                local ok, e = pcall(function() kmGLLoadMatrix(transform) )lua" +
                      body + R"lua( end)
                kmGLPopMatrix()
                handlerError = ok and "" or e
            end)
        )lua"),
                  "");
        Node* node = globalObject<Node>("node");
        EXPECT_NE(node, nullptr);
        gl->clear();
        if (node) {
            node->visit(gl->renderer.get(), Mat4::IDENTITY, 0);
            gl->renderer->render();
        }
        handlerError = eval("handlerError");
        return gl->fx.ctx.readPixels();
    }

    static uint32_t px(const std::vector<uint8_t>& p, int x, int y)
    {
        if (x < 0 || y < 0 || x >= 64 || y >= 64)
            return 0;
        const uint8_t* c = &p[size_t(y * 64 + x) * 4];
        return rgba(c[0], c[1], c[2], c[3]);
    }
    // Something other than the black background within a pixel of (x, y).
    static bool drawnNear(const std::vector<uint8_t>& p, int x, int y)
    {
        for (int j = y - 1; j <= y + 1; ++j)
            for (int i = x - 1; i <= x + 1; ++i)
                if (px(p, i, j) != rgba(0, 0, 0))
                    return true;
        return false;
    }
    static size_t drawnCount(const std::vector<uint8_t>& p)
    {
        size_t n = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                n += px(p, x, y) != rgba(0, 0, 0);
        return n;
    }

    std::unique_ptr<corvid::test::SceneRenderFixture> gl;
    std::string handlerError;
};

// Signed distance-like classification: +1 inside by more than a pixel, -1
// outside by more than a pixel, 0 near the edge (not checked).
int drpmClassify(double inside, double margin = 1.0)
{
    return inside > margin ? 1 : inside < -margin ? -1 : 0;
}

// How far (x, y) lies inside the triangle (min over the edges of the
// signed distance to each edge's line; counter-clockwise corners).
double drpmInsideTriangle(double x, double y, const double (&t)[3][2])
{
    double d = 1e9;
    for (int i = 0; i < 3; ++i) {
        const double* a = t[i];
        const double* b = t[(i + 1) % 3];
        const double ex = b[0] - a[0], ey = b[1] - a[1];
        d = std::min(d, ((x - a[0]) * ey - (y - a[1]) * ex) / -std::hypot(ex, ey));
    }
    return d;
}

} // namespace

// Filled shapes, in their own colour or the module's, drawn by the handler
// under the node's transform: every pixel clearly inside a shape has its
// colour and every pixel clearly outside all of them is background.
TEST_F(DrpmDrawPrimitivesTest, FilledShapesCoverWhatTheirGeometryCovers)
{
    // The node stands at (8, 4): every point of the script moves by that.
    const std::vector<uint8_t> p = frame(R"(
        local D = cc.DrawPrimitives
        D.drawSolidRect({x = 2, y = 2}, {x = 20, y = 14}, {r = 1, g = 0, b = 0, a = 1})
        -- Three of the list's four points.
        D.drawSolidPoly({{x = 30, y = 2}, {x = 54, y = 2}, {x = 30, y = 26}, {x = 0, y = 60}}, 3, {r = 0, g = 0, b = 1, a = 1})
        D.drawColor4F(0, 1, 0, 1)
        D.drawSolidCircle({x = 16, y = 40}, 8, 0, 90, 1.5)
        D.drawColor4B(255, 255, 0, 255)
        D.drawSolidCircle({x = 46, y = 46}, 6, 0.3, 90, 1, 0.5)
    )",
                                         Vec2(8, 4));
    EXPECT_EQ(handlerError, "");
    const double triangle[3][2] = {{38, 6}, {62, 6}, {38, 30}};
    size_t checked = 0, inside = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const double cx = x + 0.5, cy = y + 0.5;
            struct {
                int in;
                uint32_t colour;
            } shapes[] = {
                {drpmClassify(std::min({cx - 10, 28 - cx, cy - 6, 18 - cy})), rgba(255, 0, 0)},
                {drpmClassify(drpmInsideTriangle(cx, cy, triangle)), rgba(0, 0, 255)},
                // The ellipse of the scaled circle: radii 12 and 8 about (24, 44).
                {drpmClassify(8 * (1 - std::hypot((cx - 24) / 12, (cy - 44) / 8))), rgba(0, 255, 0)},
                {drpmClassify(3 * (1 - std::hypot((cx - 54) / 6, (cy - 50) / 3))), rgba(255, 255, 0)},
            };
            int unknown = 0;
            const uint32_t* want = nullptr;
            for (const auto& s : shapes) {
                if (s.in == 0)
                    ++unknown;
                else if (s.in > 0)
                    want = &s.colour;
            }
            if (unknown)
                continue;
            ++checked;
            inside += want != nullptr;
            EXPECT_EQ(px(p, x, y), want ? *want : rgba(0, 0, 0)) << "pixel " << x << ", " << y;
        }
    }
    EXPECT_GT(checked, 3000u);
    EXPECT_GT(inside, 600u);
}

// Outlines, points and curves: drawn where their geometry passes and not
// elsewhere; counts take that many points of the list; optional arguments
// change what they name and nothing else.
TEST_F(DrpmDrawPrimitivesTest, OutlinesPointsAndCurvesPassWhereComputed)
{
    const std::string D = "local D = cc.DrawPrimitives; D.drawColor4F(1, 1, 1, 1); ";
    // Two of three points, 3 points wide; an empty table is the origin,
    // here moved by the script's own translation.
    std::vector<uint8_t> p = frame(D + R"(
        D.setPointSize(3)
        D.drawPoints({{x = 10.5, y = 10.5}, {x = 20.5, y = 10.5}, {x = 30.5, y = 10.5}}, 2)
        kmGLTranslatef(48.5, 48.5, 0)
        D.drawPoint({})
    )");
    EXPECT_EQ(handlerError, "");
    EXPECT_EQ(px(p, 10, 10), rgba(255, 255, 255));
    EXPECT_EQ(px(p, 9, 11), rgba(255, 255, 255)) << "3 points wide";
    EXPECT_EQ(px(p, 20, 10), rgba(255, 255, 255));
    EXPECT_FALSE(drawnNear(p, 30, 10)) << "the third point is beyond the count";
    EXPECT_EQ(px(p, 48, 48), rgba(255, 255, 255)) << "the empty point at the translated origin";
    EXPECT_EQ(px(p, 47, 49), rgba(255, 255, 255));
    EXPECT_EQ(drawnCount(p), size_t(3 * 9)) << "three 3 x 3 points";

    // A circle's outline without and with the line to its centre, and its
    // X scale alone from the sixth argument.
    p = frame(D + "D.drawCircle({x = 32, y = 32}, 10, 0, 60, false)");
    EXPECT_TRUE(drawnNear(p, 42, 32));
    EXPECT_TRUE(drawnNear(p, 32, 42));
    EXPECT_FALSE(drawnNear(p, 37, 32));
    EXPECT_FALSE(drawnNear(p, 32, 32));
    p = frame(D + "D.drawCircle({x = 32, y = 32}, 10, 0, 60, true)");
    EXPECT_TRUE(drawnNear(p, 37, 32)) << "the line from the last point to the centre";
    p = frame(D + "D.drawCircle({x = 32, y = 32}, 10, 0, 60, false, 2)");
    EXPECT_TRUE(drawnNear(p, 52, 32));
    EXPECT_TRUE(drawnNear(p, 32, 42)) << "Y keeps scale 1";
    EXPECT_FALSE(drawnNear(p, 32, 52));
    p = frame(D + "D.drawCircle({x = 32, y = 32}, 10, 0, 60, false, 1, 2)");
    EXPECT_TRUE(drawnNear(p, 32, 52));
    EXPECT_TRUE(drawnNear(p, 42, 32));

    // A closed outline has its closing side (the vertical x = 4.5); an open
    // one does not. Lines and rectangles pass through their corners.
    const std::string triangle = "{{x = 4.5, y = 40.5}, {x = 20.5, y = 40.5}, {x = 4.5, y = 56.5}}";
    p = frame(D + "D.drawPoly(" + triangle + ", 3, true)");
    EXPECT_TRUE(drawnNear(p, 4, 48));
    EXPECT_TRUE(drawnNear(p, 12, 48));
    p = frame(D + "D.drawPoly(" + triangle + ", 3, false); D.drawLine({x = 30.5, y = 2.5}, {x = 60.5, y = 2.5}); "
                  "D.drawRect({x = 30.5, y = 10.5}, {x = 50.5, y = 20.5})");
    EXPECT_FALSE(drawnNear(p, 4, 48));
    EXPECT_TRUE(drawnNear(p, 12, 48));
    EXPECT_EQ(px(p, 45, 2), rgba(255, 255, 255));
    EXPECT_EQ(px(p, 40, 10), rgba(255, 255, 255));
    EXPECT_EQ(px(p, 50, 15), rgba(255, 255, 255));
    EXPECT_FALSE(drawnNear(p, 40, 15)) << "an outline, not a fill";

    // Curves pass through their computed midpoints and end on their last
    // point. Quadratic at t = 1/2: (o + 2c + d) / 4; cubic: (o + 3c1 + 3c2 + d) / 8.
    p = frame(D + "D.drawQuadBezier({x = 2.5, y = 2.5}, {x = 32, y = 60}, {x = 60.5, y = 2.5}, 50)");
    EXPECT_TRUE(drawnNear(p, int((2.5 + 64 + 60.5) / 4), int((2.5 + 120 + 2.5) / 4)));
    EXPECT_TRUE(drawnNear(p, 60, 2));
    EXPECT_FALSE(drawnNear(p, 32, 50));
    p = frame(D + "D.drawCubicBezier({x = 2.5, y = 2.5}, {x = 2.5, y = 60}, {x = 60.5, y = 60}, {x = 60.5, y = 2.5}, 60)");
    EXPECT_TRUE(drawnNear(p, int((2.5 + 7.5 + 181.5 + 60.5) / 8), int((2.5 + 180 + 180 + 2.5) / 8)));
    EXPECT_FALSE(drawnNear(p, 32, 32));
    p = frame(D + "D.drawCatmullRom({{x = 8.5, y = 8.5}, {x = 8.5, y = 50.5}, {x = 50.5, y = 50.5}, {x = 50.5, y = 20.5}}, 60)");
    // Through every control point, ending on the last.
    EXPECT_TRUE(drawnNear(p, 8, 8));
    EXPECT_TRUE(drawnNear(p, 8, 50));
    EXPECT_TRUE(drawnNear(p, 50, 50));
    EXPECT_TRUE(drawnNear(p, 50, 20));
    EXPECT_FALSE(drawnNear(p, 50, 10)) << "nothing past the last point";
    EXPECT_FALSE(drawnNear(p, 30, 30));
    p = frame(D + "D.drawCardinalSpline({{x = 8.5, y = 8.5}, {x = 56.5, y = 8.5}}, 0, 20)");
    EXPECT_TRUE(drawnNear(p, 32, 8));
    EXPECT_TRUE(drawnNear(p, 56, 8));
    // A spline list with an entry that is no point draws nothing, silently.
    p = frame(D + "D.drawCatmullRom({{x = 1, y = 1}, 5}, 10); D.drawCardinalSpline({}, 1, 10)");
    EXPECT_EQ(handlerError, "");
    EXPECT_EQ(drawnCount(p), 0u);

    // A count longer than the list raises before anything is drawn; a
    // count of 0 draws nothing.
    p = frame(D + "D.drawSolidRect({x = 0, y = 0}, {x = 64, y = 64}, {r = 1, g = 1, b = 1, a = 1}); "
                  "D.drawPoints({{x = 5, y = 5}, {x = 6, y = 6}}, 3)");
    EXPECT_NE(handlerError.find("error in function 'drawPoints'."), std::string::npos) << handlerError;
    p = frame(D + "D.drawPoints({{x = 5, y = 5}, {x = 6, y = 6}}, 3)");
    EXPECT_EQ(drawnCount(p), 0u);
    p = frame(D + "D.drawPoints({{x = 5, y = 5}}, 0); D.drawPoly({}, 0, true); D.drawSolidPoly({}, -3, {r = 1})");
    EXPECT_EQ(handlerError, "");
    EXPECT_EQ(drawnCount(p), 0u);
}

// Wrong calls raise the type-check texts, with the failing argument, the
// kind given and the kind expected.
TEST_F(DrpmDrawPrimitivesTest, WrongCallsRaiseTheirTexts)
{
    auto ferror = [](const std::string& function, int argument, const std::string& given, const std::string& expected) {
        return "error in function '" + function + "'.\n     argument #" + std::to_string(argument) + " is '" + given + "'; '" +
               expected + "' expected.\n";
    };
    const std::string no = "[no object]";
    const std::string points = "table of points";
    const struct {
        const char* code;
        std::string text;
    } cases[] = {
        {"cc.DrawPrimitives.drawPoint()", ferror("drawPoint", 1, no, "table")},
        {"cc.DrawPrimitives.drawPoint(5)", ferror("drawPoint", 1, "number", "table")},
        {"cc.DrawPrimitives.drawPoint({}, {})", ferror("drawPoint", 2, "table", no)},
        {"cc.DrawPrimitives:drawPoint({})", ferror("drawPoint", 2, "table", no)},
        {"cc.DrawPrimitives.drawPoints({{}, {}}, 3)", ferror("drawPoints", 1, "table", points)},
        {"cc.DrawPrimitives.drawPoints({{}, 5}, 2)", ferror("drawPoints", 1, "table", points)},
        {"cc.DrawPrimitives.drawPoints({}, 2^32)", ferror("drawPoints", 1, "table", points)},
        {"cc.DrawPrimitives.drawPoints('x', 1)", ferror("drawPoints", 1, "string", points)},
        {"cc.DrawPrimitives.drawPoints({}, 'x')", ferror("drawPoints", 2, "string", "number")},
        {"cc.DrawPrimitives.drawLine({})", ferror("drawLine", 2, no, "table")},
        {"cc.DrawPrimitives.drawRect({}, 5)", ferror("drawRect", 2, "number", "table")},
        {"cc.DrawPrimitives.drawSolidRect({}, {}, 5)", ferror("drawSolidRect", 3, "number", "table")},
        {"cc.DrawPrimitives.drawPoly({{}, {}}, 3, true)", ferror("ccDrawPoly", 1, "table", points)},
        {"cc.DrawPrimitives.drawPoly({}, 0, 5)", ferror("ccDrawPoly", 3, "number", "boolean")},
        {"cc.DrawPrimitives.drawPoly({}, 0)", ferror("ccDrawPoly", 3, no, "boolean")},
        {"cc.DrawPrimitives.drawSolidPoly({}, 0, 'red')", ferror("drawSolidPoly", 3, "string", "table")},
        {"cc.DrawPrimitives.drawCircle({}, 1, 2, 3)", ferror("drawCircle", 5, no, "boolean")},
        {"cc.DrawPrimitives.drawCircle({}, 1, 2, 3, true, 'a')", ferror("drawCircle", 6, "string", "number")},
        {"cc.DrawPrimitives.drawCircle({}, 1, 2, 3, true, 1, 1, 1)", ferror("drawCircle", 8, "number", no)},
        {"cc.DrawPrimitives.drawCircle({}, 1, 2, 3, true, nil)", ferror("drawCircle", 6, "nil", "number")},
        {"cc.DrawPrimitives.drawSolidCircle({}, 1, 2)", ferror("drawSolidCircle", 4, no, "number")},
        {"cc.DrawPrimitives.drawSolidCircle({}, 1, 2, 3, 1, 1, 1)", ferror("drawSolidCircle", 7, "number", no)},
        {"cc.DrawPrimitives.drawQuadBezier({}, {}, {}, {})", ferror("drawQuadBezier", 4, "table", "number")},
        {"cc.DrawPrimitives.drawCubicBezier({}, {}, {}, {})", ferror("drawCubicBezier", 5, no, "number")},
        {"cc.DrawPrimitives.drawCatmullRom(5, 5)", ferror("drawCatmullRom", 1, "number", "table")},
        {"cc.DrawPrimitives.drawCardinalSpline({}, 'x', 5)", ferror("drawCardinalSpline", 2, "string", "number")},
        {"cc.DrawPrimitives.drawColor4B(1, 2, 3)", ferror("drawColor4B", 4, no, "number")},
        {"cc.DrawPrimitives.drawColor4B(1, 2, 3, true)", ferror("drawColor4B", 4, "boolean", "number")},
        {"cc.DrawPrimitives.drawColor4F(1, 2, 3, 4, 5)", ferror("drawColor4F", 5, "number", no)},
        {"cc.DrawPrimitives.setPointSize({})", ferror("setPointSize", 1, "table", "number")},
    };
    for (const auto& c : cases)
        expectError(c.code, c.text);
    // Numbers as the GL types take them: bytes keep their low 8 bits;
    // numeric strings are numbers.
    ASSERT_EQ(run("cc.DrawPrimitives.drawColor4B(256 + 255, -1, '128', 0)"), "");
    const Color4F c = DrawPrimitives::getColor();
    EXPECT_FLOAT_EQ(c.r, 1.0f);
    EXPECT_FLOAT_EQ(c.g, 1.0f);
    EXPECT_FLOAT_EQ(c.b, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(c.a, 0.0f);
}

// Every function called with nil, wrong types, NaN, huge and negative
// counts, counts longer than their lists and tables of the wrong shape:
// a Lua error or a return, never a crash; drawing works afterwards.
TEST_F(DrpmDrawPrimitivesTest, HostileCallsRaiseOrReturn)
{
    std::string error = run(R"(
        local dead = cc.Node:create()
        local values = {n = 17, nil, true, "text", "12", 0/0, 1e300, -1e300, 2^32, 2^32 - 1, -1, 2^31, {}, {x = 0/0, y = 1e300},
                        {{x = 1, y = 1}, {x = 2}, {}, 5}, {{}, {}, {}}, print, dead}
        local calls = 0
        local function hammer(f)
            for i = 1, values.n + 1 do
                for j = 1, values.n + 1 do
                    pcall(f, values[i], values[j])
                    pcall(f, values[i], values[j], values[i])
                    pcall(f, values[j], values[i], values[j], values[i])
                    pcall(f, values[i], values[j], values[i], values[j], values[i])
                    pcall(f, values[i], values[i], values[j], values[j], true, values[i], values[j])
                    calls = calls + 5
                end
            end
        end
        for name, f in pairs(cc.DrawPrimitives) do hammer(f) end
        __calls = calls
    )");
    EXPECT_EQ(error, "");
    EXPECT_GT(std::stoi(eval("__calls")), 20000);
    const std::vector<uint8_t> p =
        frame("cc.DrawPrimitives.drawSolidRect({x = 10, y = 10}, {x = 20, y = 20}, {r = 1, g = 0, b = 1, a = 1})");
    EXPECT_EQ(handlerError, "");
    EXPECT_EQ(px(p, 15, 15), rgba(255, 0, 255));
}
