// Immediate drawing on Mesa, and the strip geometry of ribbons.

#include "2d/drawnodes/DrawNodeTestSupport.h"

#include "2d/drawnodes/DrawPrimitives.h"
#include "2d/PointArray.h"

#include <cmath>

using namespace cc;
using namespace corvid::test;

namespace {

// Draws shapes straight into the framebuffer and checks them by pixel colour, by the renderer's
// batch and vertex counters, or both. The fixture gives each rendering test a black target, an
// identity modelview and zeroed counters; a test then draws, calls read() to refresh the snapshot,
// and only then looks at pixels. The PolylineGeometry tests need no fixture, since they check
// plain arithmetic on points.
class DrawPrimitivesTest : public DrawNodeRenderTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because the GL calls and the renderer below depend on it.
        DrawNodeRenderTest::SetUp();
        DrawPrimitives::free();
        Director::getInstance()->loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
        // Source replaces destination, so a colour drawn with alpha 128 reads back exactly as
        // written instead of mixed with the background.
        GL::blendFunc(GL_ONE, GL_ZERO);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        renderer->clearDrawStats();
    }
    void TearDown() override
    {
        DrawPrimitives::free();
        DrawNodeRenderTest::TearDown();
    }
    // Pixels drawn after this call stay unseen until it is called again.
    void read() { pixels = fx->ctx.readPixels(); }
    // Something drawn within a pixel of (x, y).
    bool drawnNear(int x, int y) const
    {
        // The mask drops the low alpha byte: the background is opaque black, so its alpha alone
        // would make every pixel count as drawn.
        for (int j = y - 1; j <= y + 1; ++j)
            for (int i = x - 1; i <= x + 1; ++i)
                if ((px(i, j) & 0xFFFFFF00u) != 0)
                    return true;
        return false;
    }
};

TEST_F(DrawPrimitivesTest, DrawsAtCallTimeInTheModuleColour)
{
    DrawPrimitives::drawColor4B(255, 0, 0, 128);
    const Color4F c = DrawPrimitives::getColor();
    EXPECT_FLOAT_EQ(1.0f, c.r);
    EXPECT_FLOAT_EQ(128.0f / 255.0f, c.a);

    // A closed triangle outline has its third side; the open one does not.
    const Vec2 closed[] = {Vec2(4.5f, 4.5f), Vec2(28.5f, 4.5f), Vec2(4.5f, 28.5f)};
    // Same triangle shifted 32 to the right, so px(36, 16) here matches px(4, 16) there. The .5
    // coordinates run the lines through pixel centres.
    const Vec2 open[] = {Vec2(36.5f, 4.5f), Vec2(60.5f, 4.5f), Vec2(36.5f, 28.5f)};
    DrawPrimitives::drawPoly(closed, 3, true);
    DrawPrimitives::drawPoly(open, 3, false);
    // A solid polygon in its own colour leaves the module colour alone.
    DrawPrimitives::drawSolidRect(Vec2(40, 40), Vec2(50, 50), Color4F(0, 0, 1, 1));
    DrawPrimitives::drawLine(Vec2(4.5f, 60.5f), Vec2(20.5f, 60.5f));
    read();
    EXPECT_EQ(rgba(255, 0, 0, 128), px(4, 16)) << "the closing side of the closed triangle";
    EXPECT_EQ(rgba(0, 0, 0), px(36, 16)) << "no closing side on the open one";
    // The slanted side satisfies x + y = 65, and this pixel's centre is (48.5, 16.5).
    EXPECT_EQ(rgba(255, 0, 0, 128), px(48, 16));
    EXPECT_EQ(rgba(255, 0, 0, 128), px(48, 4));
    EXPECT_EQ(rgba(0, 0, 255), px(45, 45));
    EXPECT_EQ(rgba(255, 0, 0, 128), px(10, 60));
    // One batch each for the two outlines, the rectangle and the line.
    EXPECT_EQ(4, renderer->getDrawnBatches());

    // Points take the point size in points times the content scale.
    ContentScale::set(2.0f);
    DrawPrimitives::setPointSize(3);
    EXPECT_FLOAT_EQ(6.0f, DrawPrimitives::getPointSize());
    DrawPrimitives::drawColor4F(1, 1, 1, 1);
    // Wipes the earlier shapes, which would otherwise be counted with the point.
    glClear(GL_COLOR_BUFFER_BIT);
    DrawPrimitives::drawPoint(Vec2(32, 32));
    read();
    // A 6 pixel point covers 6 x 6 pixels.
    EXPECT_EQ(size_t(36), count(drawn()));
}

TEST_F(DrawPrimitivesTest, CurvesAndCirclesDrawTheirStrips)
{
    renderer->clearDrawStats();
    DrawPrimitives::drawCircle(Vec2(32, 32), 10, 0, 4, true);
    EXPECT_EQ(6, renderer->getDrawnVertices()) << "4 segments, the repeated first point and the centre";
    renderer->clearDrawStats();
    DrawPrimitives::drawSolidCircle(Vec2(32, 32), 10, 0, 16, 1, 1);
    // 16 segments plus one vertex; the outline above needs two extra because it also runs to the
    // centre.
    EXPECT_EQ(17, renderer->getDrawnVertices());

    // A spline through the corners of a square reaches its last corner.
    glClear(GL_COLOR_BUFFER_BIT);
    PointArray* points = PointArray::create(4);
    for (const Vec2& p : {Vec2(8.5f, 8.5f), Vec2(8.5f, 50.5f), Vec2(50.5f, 50.5f), Vec2(50.5f, 20.5f)})
        points->addControlPoint(p);
    DrawPrimitives::drawCatmullRom(points, 60);
    DrawPrimitives::drawQuadBezier(Vec2(20, 20), Vec2(30, 40), Vec2(40.5f, 20.5f), 8);
    read();
    EXPECT_TRUE(drawnNear(50, 20)) << "the spline's last point";
    // The third control point: a Catmull-Rom curve passes through its inner points too.
    EXPECT_TRUE(drawnNear(50, 50));
    EXPECT_TRUE(drawnNear(40, 20)) << "the Bezier's destination";
    EXPECT_FALSE(drawnNear(50, 10)) << "nothing past the spline's end";

    // Nothing for calls without enough points.
    renderer->clearDrawStats();
    DrawPrimitives::drawCardinalSpline(PointArray::create(0), 0.5f, 10);
    DrawPrimitives::drawPoly(nullptr, 0, true);
    // Two points cannot span a polygon, so the null array must not be read.
    DrawPrimitives::drawSolidPoly(nullptr, 2, Color4F(1, 1, 1, 1));
    EXPECT_EQ(0, renderer->getDrawnBatches());
}

TEST(PolylineGeometry, LineIntersectionParameter)
{
    float t = -1;
    EXPECT_TRUE(lineIntersectParameter(Vec2(0, 0), Vec2(2, 0), Vec2(1, -1), Vec2(1, 1), &t));
    EXPECT_FLOAT_EQ(0.5f, t);
    // The lines cross at (4, 4), the end of the first but the middle of the second, so the result
    // of 1 shows that t is measured along the first line.
    EXPECT_TRUE(lineIntersectParameter(Vec2(0, 0), Vec2(4, 4), Vec2(0, 8), Vec2(8, 0), &t));
    EXPECT_FLOAT_EQ(1.0f, t);
    // Degenerate lines and parallel ones never meet (no NaN comes back).
    const Vec2 none[][4] = {
        {Vec2(1, 1), Vec2(1, 1), Vec2(0, 0), Vec2(0, 5)},
        {Vec2(0, 0), Vec2(5, 0), Vec2(2, 2), Vec2(2, 2)},
        {Vec2(0, 0), Vec2(5, 0), Vec2(0, 1), Vec2(5, 1)},
    };
    for (const auto& l : none) {
        // A marker value: a refused call must leave the output untouched.
        t = 7;
        EXPECT_FALSE(lineIntersectParameter(l[0], l[1], l[2], l[3], &t));
        EXPECT_EQ(7.0f, t);
    }
}

TEST(PolylineGeometry, StripOfAStraightPolyline)
{
    const Vec2 points[] = {Vec2(0, 0), Vec2(10, 0), Vec2(20, 0)};
    // Two vertices per point, one on each side of the line.
    Vec2 v[6];
    polylineToStrip(points, 4, v, 0, 3);
    // A stroke of 4 puts each vertex 2 away from the line, and for a line running right the lower
    // one comes first.
    const Vec2 expected[] = {Vec2(0, -2), Vec2(0, 2), Vec2(10, -2), Vec2(10, 2), Vec2(20, -2), Vec2(20, 2)};
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(expected[i].equals(v[i])) << i << ": " << v[i].x << ", " << v[i].y;

    // Only the asked points are written.
    Vec2 partial[6] = {Vec2(99, 99), Vec2(99, 99), Vec2(99, 99), Vec2(99, 99), Vec2(99, 99), Vec2(99, 99)};
    // One point fills slots 0 and 1, so slot 2 is the first that must keep its marker.
    polylineToStrip(points, 4, partial, 0, 1);
    EXPECT_TRUE(Vec2(99, 99) == partial[2]);
    // A repeated point yields finite vertices.
    const Vec2 repeated[] = {Vec2(0, 0), Vec2(0, 0), Vec2(5, 5)};
    Vec2 r[6];
    // The first segment has zero length and hence no direction, where dividing by the length would
    // give NaN.
    polylineToStrip(repeated, 2, r, 0, 3);
    for (const Vec2& p : r)
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
}

} // namespace
