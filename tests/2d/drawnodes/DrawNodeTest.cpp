// Draw nodes on Mesa: the shapes' pixels against ImageMagick's -draw of the
// same shapes and numpy's pixel-centre tests (tests/fixtures/drawnodes),
// the buffer rules, and the mended corner cases.

#include "2d/drawnodes/DrawNodeTestSupport.h"

#include "2d/drawnodes/DrawNode.h"
#include "2d/PointArray.h"

#include <cmath>
#include <deque>

using namespace cc;
using namespace corvid::test;

namespace {

// Draws shapes through DrawNode and checks them at two levels: the vertices and capacities its
// triangle and line buffers report, and the pixels read back after a frame. Pixel checks turn the
// frame into a 64 x 64 mask and compare it with a stored mask by intersection over union, or with
// an exact set of pixel centres. Thin closed strokes are first filled by enclosed(), so that the
// areas are compared and not the lines. Each node goes through keep(), which holds it until
// TearDown, and frame() must run before pixels or batch counts are read.
const Color4F kWhiteF(1, 1, 1, 1);

// The region a closed stroke bounds, with the stroke: every pixel that
// cannot be reached from the border through uncovered pixels.
Mask enclosed(const Mask& stroke)
{
    // Marks pixels the flood has reached. A pixel is marked when it is queued, not when it is
    // taken out, so it enters the queue at most once.
    Mask outside(stroke.size(), 0);
    std::deque<int> queue;
    auto push = [&](int x, int y) {
        // Rejecting x = -1 and x = 64 here keeps a step sideways from wrapping into the
        // neighbouring row once x and y are folded into one index.
        if (x < 0 || y < 0 || x >= 64 || y >= 64)
            return;
        const size_t i = size_t(y) * 64 + size_t(x);
        if (stroke[i] || outside[i])
            return;
        outside[i] = 1;
        queue.push_back(int(i));
    };
    // Seeds the flood from all four edges, since a stroke touching the border could cut the
    // outside into separate parts. Corners are pushed twice; the second push finds them marked.
    for (int k = 0; k < 64; ++k) {
        push(k, 0);
        push(k, 63);
        push(0, k);
        push(63, k);
    }
    while (!queue.empty()) {
        const int i = queue.front();
        queue.pop_front();
        // Only the four side neighbours are tried, so the flood cannot slip between stroke pixels
        // that touch just at their corners. A real gap lets it in, and the result shrinks towards
        // the bare stroke.
        push(i % 64 + 1, i / 64);
        push(i % 64 - 1, i / 64);
        push(i % 64, i / 64 + 1);
        push(i % 64, i / 64 - 1);
    }
    Mask inside(stroke.size());
    // Stroke pixels are never marked outside, so they count as part of the region.
    for (size_t i = 0; i < inside.size(); ++i)
        inside[i] = !outside[i];
    return inside;
}

class DrawNodeTest : public DrawNodeRenderTest {};

class DrawNodeWithoutVAOTest : public DrawNodeRenderTest {
protected:
    // The constructor runs before SetUp, which reads withVAO when it builds the render fixture;
    // setting it in a test body would be too late.
    DrawNodeWithoutVAOTest() { withVAO = false; }
};

TEST_F(DrawNodeTest, ShapesCoverTheSamePixelsAsIndependentDrawings)
{
    const Vec2 pentagon[] = {Vec2(8, 10), Vec2(50, 6), Vec2(58, 34), Vec2(30, 58), Vec2(6, 40)};
    const Vec2 square[] = {Vec2(10, 10), Vec2(54, 10), Vec2(54, 54), Vec2(10, 54)};
    struct Case {
        const char* mask;
        // Shifting a thin line by one pixel ruins its overlap ratio but hardly changes the area it
        // bounds.
        bool closedCurve; // compare the regions the strokes bound
        std::function<void(DrawNode*)> draw;
    };
    const Case cases[] = {
        {"dot", false, [](DrawNode* d) { d->drawDot(Vec2(20, 40), 9, kWhiteF); }},
        {"segment", false, [](DrawNode* d) { d->drawSegment(Vec2(10, 12), Vec2(50, 30), 5, kWhiteF); }},
        {"polygon", false, [&](DrawNode* d) { d->drawSolidPoly(pentagon, 5, kWhiteF); }},
        {"bordered", false, [&](DrawNode* d) { d->drawPolygon(square, 4, kWhiteF, 3, kWhiteF); }},
        {"circle", false, [](DrawNode* d) { d->drawSolidCircle(Vec2(32, 30), 20, 0, 64, kWhiteF); }},
        {"triangle", false,
         [](DrawNode* d) { d->drawTriangle(Vec2(10, 10), Vec2(54, 20), Vec2(20, 50), kWhiteF); }},
        {"circle_outline", true, [](DrawNode* d) { d->drawCircle(Vec2(32, 32), 22, 0, 64, false, kWhiteF); }},
        {"quad", true,
         [](DrawNode* d) {
             d->drawQuadBezier(Vec2(6, 8), Vec2(32, 70), Vec2(58, 8), 60, kWhiteF);
             // The curve alone is open from (6, 8) to (58, 8). This line closes it; without it the
             // flood would enter and leave only the stroke. The cubic and the spline are closed
             // the same way.
             d->drawLine(Vec2(58, 8), Vec2(6, 8), kWhiteF);
         }},
        {"cubic", true,
         [](DrawNode* d) {
             d->drawCubicBezier(Vec2(6, 10), Vec2(14, 62), Vec2(50, 62), Vec2(58, 10), 60, kWhiteF);
             d->drawLine(Vec2(58, 10), Vec2(6, 10), kWhiteF);
         }},
        {"spline", true,
         [](DrawNode* d) {
             PointArray* points = PointArray::create(4);
             for (const Vec2& p : {Vec2(8, 10), Vec2(20, 50), Vec2(40, 56), Vec2(56, 20)})
                 points->addControlPoint(p);
             d->drawCatmullRom(points, 90, kWhiteF);
             d->drawLine(Vec2(56, 20), Vec2(8, 10), kWhiteF);
         }},
    };
    for (const Case& c : cases) {
        DrawNode* node = keep(DrawNode::create());
        c.draw(node);
        frame(node);
        const Mask got = c.closedCurve ? enclosed(drawn()) : drawn();
        const Mask want = c.closedCurve ? enclosed(loadMask(std::string(c.mask) + ".mask"))
                                        : loadMask(std::string(c.mask) + ".mask");
        // Guards against an empty pass: a mask of the wrong size loads as all zeros, and iou()
        // gives 1.0 for two empty masks.
        ASSERT_GT(count(want), 100u) << c.mask;
        // For the dot of radius 9, about 254 pixels, 0.97 leaves room for roughly seven differing
        // pixels.
        EXPECT_GE(iou(got, want), 0.97) << c.mask << ": " << count(got) << " pixels drawn, " << count(want)
                                        << " expected";
    }
}

TEST_F(DrawNodeTest, SplinesEndOnTheirLastPoint)
{
    // One point is the degenerate case where the first and last point are the same.
    for (int n : {1, 2, 3, 5}) {
        DrawNode* node = keep(DrawNode::create());
        PointArray* points = PointArray::create(n);
        for (int i = 0; i < n; ++i)
            points->addControlPoint(Vec2(8.0f + 10.0f * float(i), 8.0f + float(i * i)));
        node->drawCardinalSpline(points, 0.2f, 7, kWhiteF);
        // 7 segments store two vertices each, so index 13 is the end of the last one. The
        // assertion stops the test before that index is read from a shorter buffer.
        ASSERT_EQ(14, node->getLineCount()) << n;
        const V2F_C4B_T2F* v = node->getLineVertices();
        EXPECT_TRUE(points->getControlPointAt(0) == v[0].vertices) << n;
        EXPECT_TRUE(points->getControlPointAt(n - 1) == v[13].vertices) << n << " points";
        if (n == 2) {
            EXPECT_TRUE(v[0].vertices == Vec2(8, 8));
            EXPECT_TRUE(v[13].vertices == Vec2(18, 9));
        }
    }
    // The parameter is cut into one piece per gap between control points, so
    // the curve stops at its last point: one piece per point would spend the
    // last piece in a hook past that point and back. Two points over 4
    // segments: every sample stays between them, sample 2 halfway.
    {
        DrawNode* node = keep(DrawNode::create());
        PointArray* points = PointArray::create(2);
        points->addControlPoint(Vec2(0, 0));
        points->addControlPoint(Vec2(40, 20));
        node->drawCardinalSpline(points, 0.5f, 4, kWhiteF);
        ASSERT_EQ(8, node->getLineCount());
        const V2F_C4B_T2F* v = node->getLineVertices();
        // A hook beyond the last point would show as an x above 40, one before the first as an x
        // below 0.
        for (int i = 0; i < 8; ++i) {
            EXPECT_GE(v[i].vertices.x, 0.0f) << i;
            EXPECT_LE(v[i].vertices.x, 40.0f) << i;
        }
        // Segment k owns vertices 2k and 2k + 1, so v[3] ends the second of four segments: sample
        // 2, at half of (40, 20).
        EXPECT_NEAR(20.0f, v[3].vertices.x, 1e-4f);
        EXPECT_NEAR(10.0f, v[3].vertices.y, 1e-4f);
    }
    // Catmull-Rom is the cardinal spline of tension 0.5.
    PointArray* points = PointArray::create(3);
    for (const Vec2& p : {Vec2(0, 0), Vec2(10, 20), Vec2(30, 5)})
        points->addControlPoint(p);
    DrawNode* a = keep(DrawNode::create());
    DrawNode* b = keep(DrawNode::create());
    a->drawCatmullRom(points, 12, kWhiteF);
    b->drawCardinalSpline(points, 0.5f, 12, kWhiteF);
    // Equal counts are required first, because the loop indexes both buffers by the count of a.
    ASSERT_EQ(a->getLineCount(), b->getLineCount());
    for (int i = 0; i < a->getLineCount(); ++i)
        EXPECT_TRUE(a->getLineVertices()[i].vertices == b->getLineVertices()[i].vertices) << i;

    // No control point: nothing.
    DrawNode* none = keep(DrawNode::create());
    none->drawCardinalSpline(PointArray::create(0), 0.5f, 8, kWhiteF);
    // A null array is accepted like an empty one and adds no lines.
    none->drawCardinalSpline(nullptr, 0.5f, 8, kWhiteF);
    EXPECT_EQ(0, none->getLineCount());
}

TEST_F(DrawNodeTest, BuffersGrowAndCountAsSpecified)
{
    DrawNode* node = keep(DrawNode::create());
    EXPECT_EQ(512, node->getTriangleCapacity());
    EXPECT_EQ(256, node->getLineCapacity());
    frame(node);
    EXPECT_EQ(0, renderer->getDrawnBatches()) << "an empty node issues no command";

    const Vec2 tri[] = {Vec2(0, 0), Vec2(1, 0), Vec2(0, 1)};
    // 171 triangles need 513 vertices, one more than the first capacity of 512, so the last call
    // forces the buffer to grow.
    for (int i = 0; i < 171; ++i)
        node->drawTriangle(tri[0], tri[1], tri[2], kWhiteF);
    EXPECT_EQ(513, node->getTriangleCount());
    EXPECT_EQ(1024, node->getTriangleCapacity());
    node->clear();
    EXPECT_EQ(0, node->getTriangleCount());
    // Clearing resets the count but keeps the storage for the next shapes.
    EXPECT_EQ(1024, node->getTriangleCapacity());
    frame(node);
    EXPECT_EQ(0, renderer->getDrawnBatches()) << "a cleared node issues no command";

    std::vector<Vec2> many(2002, Vec2(1, 1));
    DrawNode* big = keep(DrawNode::create());
    big->drawSolidPoly(many.data(), 669, kWhiteF); // 3 x 669 - 6 = 2001 vertices
    EXPECT_EQ(2001, big->getTriangleCount());
    // 512 + 2001. Together with the step from 512 to 1024 above, this fits growth by the larger of
    // the current capacity and the vertices asked for.
    EXPECT_EQ(2513, big->getTriangleCapacity());

    struct Count {
        const char* what;
        std::function<void(DrawNode*)> draw;
        // Both numbers count vertices, three to a triangle and two to a line.
        int triangles;
        int lines;
    };
    const Vec2 square[] = {Vec2(10, 10), Vec2(20, 10), Vec2(20, 20), Vec2(10, 20)};
    // A fill of n corners takes 3n - 6 vertices and a border 6 per edge: the bordered square is 6
    // + 24 = 30, and two corners have no fill but 2 x 6 = 12. A border of width 0 or alpha 0 adds
    // nothing. The outline circle of 4 segments stores five lines, and the line to the centre
    // makes a sixth.
    const Count counts[] = {
        {"filled polygon", [&](DrawNode* d) { d->drawPolygon(square, 4, kWhiteF, 0, kWhiteF); }, 6, 0},
        {"transparent border", [&](DrawNode* d) { d->drawPolygon(square, 4, kWhiteF, 2, Color4F(1, 1, 1, 0)); }, 6, 0},
        {"bordered polygon", [&](DrawNode* d) { d->drawPolygon(square, 4, kWhiteF, 2, kWhiteF); }, 30, 0},
        {"border of two", [&](DrawNode* d) { d->drawPolygon(square, 2, kWhiteF, 2, kWhiteF); }, 12, 0},
        {"polygon of one", [&](DrawNode* d) { d->drawPolygon(square, 1, kWhiteF, 2, kWhiteF); }, 0, 0},
        {"circle", [](DrawNode* d) { d->drawCircle(Vec2(5, 5), 3, 0, 4, false, kWhiteF); }, 0, 10},
        {"circle to centre", [](DrawNode* d) { d->drawCircle(Vec2(5, 5), 3, 0, 4, true, kWhiteF); }, 0, 12},
        {"quad bezier", [](DrawNode* d) { d->drawQuadBezier(Vec2(0, 0), Vec2(5, 9), Vec2(10, 0), 10, kWhiteF); }, 0,
         20},
        {"two-corner rect", [](DrawNode* d) { d->drawRect(Vec2(1, 1), Vec2(5, 5), kWhiteF); }, 0, 8},
        {"four-corner rect",
         [](DrawNode* d) { d->drawRect(Vec2(1, 1), Vec2(1, 5), Vec2(5, 5), Vec2(5, 1), kWhiteF); }, 6, 0},
        {"open poly", [&](DrawNode* d) { d->drawPoly(square, 4, false, kWhiteF); }, 0, 6},
        {"closed poly", [&](DrawNode* d) { d->drawPoly(square, 4, true, kWhiteF); }, 0, 8},
        {"poly of one", [&](DrawNode* d) { d->drawPoly(square, 1, true, kWhiteF); }, 0, 0},
        {"poly of none", [&](DrawNode* d) { d->drawPoly(square, 0, true, kWhiteF); }, 0, 0},
        {"segment", [](DrawNode* d) { d->drawSegment(Vec2(1, 1), Vec2(9, 9), 2, kWhiteF); }, 18, 0},
        {"solid circle", [](DrawNode* d) { d->drawSolidCircle(Vec2(5, 5), 3, 0, 8, kWhiteF); }, 18, 0},
    };
    for (const Count& c : counts) {
        DrawNode* d = keep(DrawNode::create());
        c.draw(d);
        EXPECT_EQ(c.triangles, d->getTriangleCount()) << c.what;
        EXPECT_EQ(c.lines, d->getLineCount()) << c.what;
    }
    DrawNode* bezier = keep(DrawNode::create());
    bezier->drawQuadBezier(Vec2(0, 0), Vec2(5, 9), Vec2(10.3f, 0.7f), 10, kWhiteF);
    // Vertex 19 closes the tenth segment. 10.3 and 0.7 have no exact float form, so an end reached
    // by evaluating the curve could be slightly off; it must equal the given point.
    EXPECT_TRUE(Vec2(10.3f, 0.7f) == bezier->getLineVertices()[19].vertices);
    // Fill first, then the border.
    DrawNode* ordered = keep(DrawNode::create());
    ordered->drawPolygon(square, 4, Color4F(1, 0, 0, 1), 2, Color4F(0, 0, 1, 1));
    // The square's fill takes vertices 0 to 5, so 5 is the last red one and 6 the first blue one.
    // The border has to come later in the buffer to be painted over the fill.
    EXPECT_EQ(255, ordered->getTriangleVertices()[5].colors.r);
    EXPECT_EQ(255, ordered->getTriangleVertices()[6].colors.b);
}

TEST_F(DrawNodeTest, LinesPointsAndFilledRectangles)
{
    // Lines are 2 pixels wide; a zero-length segment draws nothing.
    DrawNode* lines = keep(DrawNode::create());
    lines->drawLine(Vec2(10, 40), Vec2(50, 40), kWhiteF);
    lines->drawSegment(Vec2(30, 10), Vec2(30, 10), 4, kWhiteF);
    frame(lines);
    // The line at y = 40 covers the rows with centres 39.5 and 40.5. The comparison is exact, so
    // anything drawn for the zero-length segment around (30, 10) would fail it.
    EXPECT_EQ(centres([](float x, float y) { return x > 10 && x < 50 && y > 39 && y < 41; }), drawn());
    GLfloat width = 0;
    glGetFloatv(GL_LINE_WIDTH, &width);
    EXPECT_FLOAT_EQ(1.0f, width) << "the line width is put back";

    // One point size and colour per node: the latest drawPoint sets both,
    // drawPoints only the colour.
    DrawNode* points = keep(DrawNode::create());
    points->drawPoint(Vec2(10.5f, 10.5f), 2.9f, Color4F(1, 0, 0, 1));
    points->drawPoint(Vec2(30.5f, 30.5f), 5, Color4F(0, 1, 0, 1));
    const Vec2 more[] = {Vec2(50.5f, 50.5f)};
    points->drawPoints(more, 1, Color4F(0, 0, 1, 1));
    // The first point's 2.9 is replaced by 5, and drawPoints leaves that 5 alone.
    EXPECT_EQ(5, points->getPointSize());
    frame(points);
    // Three squares of 5 x 5 pixels, the first included although it was added at size 2.9.
    EXPECT_EQ(size_t(3 * 25), count(drawn()));
    // A 5-pixel point centred on 10.5 spans pixels 8 to 12, so (8, 8) is its corner. It was added
    // in red and is blue now because the last call recolours the whole node.
    EXPECT_TRUE(near(px(8, 8), rgba(0, 0, 255)));
    EXPECT_TRUE(near(px(52, 52), rgba(0, 0, 255)));
    DrawNode* small = keep(DrawNode::create());
    small->drawPoint(Vec2(10.5f, 10.5f), 2.9f, kWhiteF);
    // The size is cut to a whole number, not rounded: 2.9 becomes 2.
    EXPECT_EQ(2, small->getPointSize());

    // The four-corner rectangle fills the whole quadrilateral (not its
    // inscribed ellipse).
    DrawNode* rect = keep(DrawNode::create());
    rect->drawRect(Vec2(8, 8), Vec2(8, 40), Vec2(40, 40), Vec2(40, 8), kWhiteF);
    frame(rect);
    EXPECT_EQ(centres([](float x, float y) { return x > 8 && x < 40 && y > 8 && y < 40; }), drawn());

    // All three buffers: three draw calls.
    DrawNode* all = keep(DrawNode::create());
    all->drawDot(Vec2(10, 10), 3, kWhiteF);
    all->drawLine(Vec2(20, 20), Vec2(30, 20), kWhiteF);
    all->drawPoint(Vec2(40, 40), 1, kWhiteF);
    frame(all);
    EXPECT_EQ(3, renderer->getDrawnBatches());
}

TEST_F(DrawNodeTest, BorderCornersStayBounded)
{
    // A square border has miter corners w * sqrt(2) out along the bisector.
    const Vec2 square[] = {Vec2(10, 10), Vec2(54, 10), Vec2(54, 54), Vec2(10, 54)};
    DrawNode* node = keep(DrawNode::create());
    node->drawPolygon(square, 4, kWhiteF, 3, kWhiteF);
    const V2F_C4B_T2F* v = node->getTriangleVertices();
    bool found = false;
    // Starts after the fill's 3 x 4 - 6 = 6 vertices. At corner (10, 10) a miter of 3 * sqrt(2)
    // along the diagonal moves 3 on each axis, to (7, 7) outside or (13, 13) inside.
    for (int i = 6; i < node->getTriangleCount(); ++i)
        found |= v[i].vertices.equals(Vec2(7, 7)) || v[i].vertices.equals(Vec2(13, 13));
    EXPECT_TRUE(found);

    // A spike and an edge that doubles back: every border vertex stays
    // within the miter limit of its polygon vertex and is finite.
    const std::vector<std::vector<Vec2>> shapes = {
        {Vec2(10, 30), Vec2(60, 31), Vec2(10, 32)},
        {Vec2(10, 10), Vec2(50, 10), Vec2(30, 10)},
        {Vec2(10, 10), Vec2(40, 10), Vec2(10, 10), Vec2(10, 40)},
    };
    for (const auto& shape : shapes) {
        DrawNode* d = keep(DrawNode::create());
        const float w = 2;
        d->drawPolygon(shape.data(), int(shape.size()), kWhiteF, w, kWhiteF);
        const int fill = 3 * int(shape.size()) - 6;
        // Fill 3n - 6 plus border 6n gives 9n - 6: 21 vertices for three corners, 30 for four.
        // Degenerate corners must not change the count.
        ASSERT_EQ(9 * int(shape.size()) - 6, d->getTriangleCount());
        const V2F_C4B_T2F* b = d->getTriangleVertices();
        for (int i = fill; i < d->getTriangleCount(); ++i) {
            ASSERT_TRUE(std::isfinite(b[i].vertices.x) && std::isfinite(b[i].vertices.y)) << i;
            float nearest = 1e9f;
            for (const Vec2& p : shape)
                nearest = std::min(nearest, (b[i].vertices - p).length());
            // The distance is taken to the nearest corner of the shape, whichever edge the vertex
            // belongs to. The small addition absorbs float rounding.
            EXPECT_LE(nearest, w * DrawNode::MITER_LIMIT + 1e-3f) << i;
        }
        frame(d);
    }
}

TEST_F(DrawNodeWithoutVAOTest, AllThreeBuffersDrawFromPlainVertexBuffers)
{
    DrawNode* node = keep(DrawNode::create());
    node->drawDot(Vec2(20, 40), 9, kWhiteF);
    node->drawLine(Vec2(10, 10), Vec2(50, 10), Color4F(1, 0, 0, 1));
    node->drawPoint(Vec2(50.5f, 50.5f), 3, Color4F(0, 0, 1, 1));
    frame(node);
    EXPECT_EQ(3, renderer->getDrawnBatches());
    // Only white pixels are compared with the dot's mask, since the red line and the blue point
    // share the frame.
    EXPECT_GE(iou(mask([](uint32_t p) { return near(p, rgba(255, 255, 255), 2); }), loadMask("dot.mask")), 0.97);
    EXPECT_TRUE(near(px(30, 10), rgba(255, 0, 0)));
    // The point of size 3 covers pixels 49 to 51, so this is its middle.
    EXPECT_TRUE(near(px(50, 50), rgba(0, 0, 255)));
    // Changed shapes are uploaded again.
    node->clear();
    node->drawSegment(Vec2(10, 12), Vec2(50, 30), 5, kWhiteF);
    frame(node);
    // All drawn pixels count here, so a line or dot left over from before clear() would pull the
    // ratio below the limit.
    EXPECT_GE(iou(drawn(), loadMask("segment.mask")), 0.97);
}

} // namespace
