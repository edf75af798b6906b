// Vector shapes drawn on Mesa against ImageMagick's `convert -draw` of the
// same geometry (non-zero fill rule, butt caps, miter joins with limit 10):
// the thresholded masks agree outside a 2-pixel band around the edges and
// the total coverage agrees within a tolerance. Then what the comparison
// cannot see: partly covered edge pixels, and translucent shapes that
// overlap themselves blending only once.

#include "2d/drawnodes/DrawNodeTestSupport.h"

#include "drawing/NVGDrawNode.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

using namespace cc;
using namespace cc::extension;
using namespace corvid::test;

namespace {

constexpr int kVecSize = 64;
const Color4F kVecWhite(1.0f, 1.0f, 1.0f, 1.0f);
const Color4F kVecNoLine(0.0f, 0.0f, 0.0f, -1.0f);

// A point given in frame pixels (y down) as the node's world position.
Vec2 vecW(float x, float y) { return Vec2(x, float(kVecSize) - y); }

// The same point for ImageMagick, whose pixel centres lie on integers.
std::string vecIM(float x, float y)
{
    char text[64];
    std::snprintf(text, sizeof text, "%g,%g", double(x) - 0.5, double(y) - 0.5);
    return text;
}

struct VecShapeCase {
    const char* name;
    std::function<void(NVGDrawNode*)> setUp;
    // convert options and the draw primitive, in ImageMagick coordinates.
    std::string options;
    std::string draw;
    // The exact area, where it is simple to state (0: not checked).
    float area = 0.0f;
};

std::string vecStroke(float width)
{
    char text[160];
    std::snprintf(text, sizeof text, "-fill none -stroke white -strokewidth %g", double(width));
    return text;
}

const std::string kVecFillOnly = "-fill white -stroke none";
const std::string kVecNonZero = "fill-rule nonzero ";
// convert closes a stroked open path unless a move follows its last point,
// and then ignores the join style: open curves below end with a move, and
// open polylines are drawn as polylines.
const std::string kVecLineStyle = "stroke-linecap butt stroke-linejoin miter stroke-miterlimit 10 fill-rule nonzero ";

std::vector<VecShapeCase> vecCases()
{
    std::vector<VecShapeCase> cases;
    cases.push_back({"convex polygon",
                     [](NVGDrawNode* n) {
                         Vec2 p[] = {vecW(10, 12), vecW(50, 8), vecW(56, 40), vecW(30, 58), vecW(8, 40)};
                         n->drawSolidPolygon(p, 5, kVecWhite);
                         n->setLineColor(kVecNoLine);
                     },
                     kVecFillOnly,
                     kVecNonZero + "polygon " + vecIM(10, 12) + " " + vecIM(50, 8) + " " + vecIM(56, 40) + " " + vecIM(30, 58) +
                         " " + vecIM(8, 40),
                     1756.0f});
    // A pentagram: its middle winds twice and is filled by the non-zero rule.
    cases.push_back({"star polygon",
                     [](NVGDrawNode* n) {
                         Vec2 p[] = {vecW(32, 4), vecW(49, 57), vecW(4, 24), vecW(60, 24), vecW(15, 57)};
                         n->drawSolidPolygon(p, 5, kVecWhite);
                         n->setLineColor(kVecNoLine);
                     },
                     kVecFillOnly,
                     kVecNonZero + "polygon " + vecIM(32, 4) + " " + vecIM(49, 57) + " " + vecIM(4, 24) + " " + vecIM(60, 24) +
                         " " + vecIM(15, 57)});
    // A solid circle is filled and stroked 1 wide in its colour.
    cases.push_back({"solid circle", [](NVGDrawNode* n) { n->drawSolidCircle(vecW(30.5f, 33), 20.0f, kVecWhite); },
                     "-fill white -stroke white -strokewidth 1", "circle " + vecIM(30.5f, 33) + " " + vecIM(50.5f, 33),
                     3.14159265f * 20.5f * 20.5f});
    cases.push_back({"circle outline 3 wide",
                     [](NVGDrawNode* n) {
                         n->drawCircle(vecW(32, 32), 24.0f, kVecWhite);
                         n->setLineWidth(3.0f);
                     },
                     vecStroke(3), "circle " + vecIM(32, 32) + " " + vecIM(56, 32),
                     2.0f * 3.14159265f * 24.0f * 3.0f});
    cases.push_back({"solid rectangle",
                     [](NVGDrawNode* n) {
                         n->drawSolidRect(vecW(6, 50), vecW(44, 10), kVecWhite);
                         n->setLineColor(kVecNoLine);
                     },
                     kVecFillOnly,
                     kVecNonZero + "polygon " + vecIM(6, 10) + " " + vecIM(44, 10) + " " + vecIM(44, 50) + " " + vecIM(6, 50),
                     38.0f * 40.0f});
    cases.push_back({"rectangle outline 4 wide",
                     [](NVGDrawNode* n) {
                         n->drawRect(vecW(10, 54), vecW(54, 12), kVecWhite);
                         n->setLineWidth(4.0f);
                     },
                     vecStroke(4),
                     kVecLineStyle + "path 'M " + vecIM(10, 12) + " L " + vecIM(54, 12) + " L " + vecIM(54, 54) +
                         " L " + vecIM(10, 54) + " Z'",
                     48.0f * 46.0f - 40.0f * 38.0f});
    cases.push_back({"quadratic curve 3 wide",
                     [](NVGDrawNode* n) {
                         n->drawQuadBezier(vecW(4, 56), vecW(32, -20), vecW(60, 56), kVecWhite);
                         n->setLineWidth(3.0f);
                     },
                     vecStroke(3),
                     kVecLineStyle + "path 'M " + vecIM(4, 56) + " Q " + vecIM(32, -20) + " " + vecIM(60, 56) + " M " + vecIM(60, 56) + "'"});
    cases.push_back({"cubic curve 2 wide",
                     [](NVGDrawNode* n) {
                         n->drawCubicBezier(vecW(4, 32), vecW(20, -10), vecW(44, 74), vecW(60, 32), kVecWhite);
                         n->setLineWidth(2.0f);
                     },
                     vecStroke(2),
                     kVecLineStyle + "path 'M " + vecIM(4, 32) + " C " + vecIM(20, -10) + " " + vecIM(44, 74) + " " +
                         vecIM(60, 32) + " M " + vecIM(60, 32) + "'"});
    // Arcs from 0 to 120 degrees: clockwise on screen the short way (the
    // angle grows downwards), counter-clockwise the long way round.
    cases.push_back({"arc clockwise",
                     [](NVGDrawNode* n) {
                         n->drawArc(vecW(32, 32), 20.0f, 0.0f, 120.0f, 2, kVecWhite);
                         n->setLineWidth(3.0f);
                     },
                     vecStroke(3),
                     kVecLineStyle + "path 'M " + vecIM(52, 32) + " A 20,20 0 0,1 " + vecIM(22, 32 + 17.320508f) + " M " + vecIM(22, 32 + 17.320508f) + "'"});
    cases.push_back({"arc counter-clockwise",
                     [](NVGDrawNode* n) {
                         n->drawArc(vecW(32, 32), 20.0f, 0.0f, 120.0f, 1, kVecWhite);
                         n->setLineWidth(3.0f);
                     },
                     vecStroke(3),
                     kVecLineStyle + "path 'M " + vecIM(52, 32) + " A 20,20 0 1,0 " + vecIM(22, 32 + 17.320508f) + " M " + vecIM(22, 32 + 17.320508f) + "'"});
    // An open polyline with a mitered join of about 96 degrees. (convert's
    // sharper joins go astray: a 51-degree miter's tip lies 5 pixels off the
    // offset edges' meeting point, and a 7-degree bevel runs on past the
    // end. The miter limit is checked on its own below.)
    cases.push_back({"polyline join 5 wide",
                     [](NVGDrawNode* n) {
                         Vec2 p[] = {vecW(4, 50), vecW(30, 14), vecW(58, 30)};
                         n->drawPolygon(p, 3, false, kVecWhite);
                         n->setLineWidth(5.0f);
                     },
                     vecStroke(5),
                     kVecLineStyle + "polyline " + vecIM(4, 50) + " " + vecIM(30, 14) + " " + vecIM(58, 30)});
    cases.push_back({"line 1 wide", [](NVGDrawNode* n) { n->drawLine(vecW(6, 10), vecW(58, 40), kVecWhite); },
                     vecStroke(1), kVecLineStyle + "polyline " + vecIM(6, 10) + " " + vecIM(58, 40),
                     60.033324f});
    return cases;
}

class VecShapeTest : public DrawNodeRenderTest {
protected:
    // Coverage of white over black per pixel, top row first.
    std::vector<float> ours() const
    {
        std::vector<float> c(kVecSize * kVecSize);
        for (int y = 0; y < kVecSize; ++y)
            for (int x = 0; x < kVecSize; ++x)
                c[size_t(y) * kVecSize + size_t(x)] = float(px(x, kVecSize - 1 - y) >> 24) / 255.0f;
        return c;
    }
    // ImageMagick's coverage of the same drawing, top row first; empty
    // when convert fails.
    std::vector<float> reference(const VecShapeCase& c)
    {
        TempDir dir;
        const std::string out = dir.file("ref.gray");
        const std::string command = "convert -size 64x64 xc:black " + c.options + " -draw \"" + c.draw +
                                    "\" -depth 8 gray:" + out + " 2>/dev/null";
        if (corvid::test::run(command) != 0)
            return {};
        const std::string bytes = readFile(out);
        if (bytes.size() != size_t(kVecSize * kVecSize))
            return {};
        std::vector<float> cov(bytes.size());
        for (size_t i = 0; i < bytes.size(); ++i)
            cov[i] = float(uint8_t(bytes[i])) / 255.0f;
        return cov;
    }
};

TEST_F(VecShapeTest, ShapesMatchImageMagick)
{
    for (const VecShapeCase& c : vecCases()) {
        SCOPED_TRACE(c.name);
        NVGDrawNode* node = keep(NVGDrawNode::create());
        c.setUp(node);
        frame(node);
        const std::vector<float> got = ours();
        const std::vector<float> want = reference(c);
        ASSERT_EQ(want.size(), got.size()) << "convert failed";
        // The band: pixels within 2 of a pixel that ImageMagick covers
        // partly or whose thresholded mask differs from a neighbour's.
        auto at = [](const std::vector<float>& v, int x, int y) { return v[size_t(y) * kVecSize + size_t(x)]; };
        std::vector<uint8_t> edge(got.size(), 0);
        for (int y = 0; y < kVecSize; ++y)
            for (int x = 0; x < kVecSize; ++x) {
                const float v = at(want, x, y);
                bool e = v > 0.02f && v < 0.98f;
                for (int dy = -1; dy <= 1 && !e; ++dy)
                    for (int dx = -1; dx <= 1 && !e; ++dx) {
                        int nx = x + dx, ny = y + dy;
                        if (nx >= 0 && ny >= 0 && nx < kVecSize && ny < kVecSize)
                            e = (at(want, nx, ny) >= 0.5f) != (v >= 0.5f);
                    }
                edge[size_t(y) * kVecSize + size_t(x)] = e;
            }
        int outside = 0, mismatched = 0, partial = 0;
        double sumGot = 0.0, sumWant = 0.0;
        for (int y = 0; y < kVecSize; ++y)
            for (int x = 0; x < kVecSize; ++x) {
                sumGot += at(got, x, y);
                sumWant += at(want, x, y);
                partial += at(want, x, y) > 0.02f && at(want, x, y) < 0.98f;
                bool band = false;
                for (int dy = -2; dy <= 2 && !band; ++dy)
                    for (int dx = -2; dx <= 2 && !band; ++dx) {
                        int nx = x + dx, ny = y + dy;
                        band = nx >= 0 && ny >= 0 && nx < kVecSize && ny < kVecSize &&
                               edge[size_t(ny) * kVecSize + size_t(nx)];
                    }
                if (band)
                    continue;
                ++outside;
                mismatched += (at(got, x, y) >= 0.5f) != (at(want, x, y) >= 0.5f);
            }
        EXPECT_GT(sumWant, 20.0);
        EXPECT_GT(outside, 64 * 64 / 4);
        EXPECT_EQ(0, mismatched);
        // Both anti-alias their edges, differently: convert spreads each
        // edge up to some 0.4 pixels wider than its exact area, so the
        // covered areas agree within half a pixel per partly covered pixel;
        // ours agrees with the exact area within 2 %.
        EXPECT_NEAR(sumGot, sumWant, 4.0 + 0.5 * partial);
        if (c.area > 0.0f) {
            EXPECT_NEAR(sumGot, c.area, 2.0 + 0.02 * c.area);
        }
    }
}

TEST_F(VecShapeTest, JoinsSharperThanTheMiterLimitAreBevelled)
{
    // Two legs 2 wide meeting at (32, 12) from below: the miter reaches up
    // 1 / sin(angle / 2) pixels, 8.2 at 14 degrees (inside the limit of 10),
    // and would reach 12.7 at 9 degrees (beyond it: bevelled at the joint).
    struct {
        float degrees;
        int highestRow; // the topmost row with coverage, y down
        int lowestAllowed;
    } cases[] = {{14.0f, 3, 8}, {9.0f, 10, 12}, {60.0f, 9, 11}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.degrees);
        const float half = c.degrees / 2.0f * 3.14159265f / 180.0f;
        NVGDrawNode* node = keep(NVGDrawNode::create());
        Vec2 p[] = {vecW(32.0f - 40.0f * std::sin(half), 12.0f + 40.0f * std::cos(half)), vecW(32, 12),
                    vecW(32.0f + 40.0f * std::sin(half), 12.0f + 40.0f * std::cos(half))};
        node->drawPolygon(p, 3, false, kVecWhite);
        node->setLineWidth(2.0f);
        frame(node);
        int top = kVecSize;
        for (int yDown = 0; yDown < kVecSize && top == kVecSize; ++yDown)
            for (int x = 0; x < kVecSize; ++x)
                if ((px(x, kVecSize - 1 - yDown) >> 24) > 25) {
                    top = yDown;
                    break;
                }
        EXPECT_GE(top, c.highestRow);
        EXPECT_LE(top, c.lowestAllowed);
    }
}

TEST_F(VecShapeTest, EdgePixelsArePartlyCovered)
{
    // A rectangle from 10.5 to 40.5 across: the columns 10 and 40 are half
    // covered, 11 to 39 fully; the same down the rows 20 and 44.
    NVGDrawNode* node = keep(NVGDrawNode::create());
    node->drawSolidRect(vecW(10.5f, 44.5f), vecW(40.5f, 20.5f), kVecWhite);
    node->setLineColor(kVecNoLine);
    frame(node);
    auto red = [this](int x, int yDown) { return int(px(x, kVecSize - 1 - yDown) >> 24); };
    EXPECT_NEAR(red(10, 30), 128, 20);
    EXPECT_NEAR(red(40, 30), 128, 20);
    EXPECT_NEAR(red(25, 20), 128, 20);
    EXPECT_NEAR(red(25, 44), 128, 20);
    EXPECT_EQ(255, red(11, 30));
    EXPECT_EQ(255, red(39, 30));
    EXPECT_EQ(0, red(9, 30));
    EXPECT_EQ(0, red(41, 30));
    // A circle's boundary passes through pixels at every fraction.
    node->drawSolidCircle(vecW(32, 32), 20.3f, kVecWhite);
    node->setLineColor(kVecNoLine);
    frame(node);
    int partial = 0;
    for (int x = 0; x < kVecSize; ++x)
        for (int y = 0; y < kVecSize; ++y) {
            int r = red(x, y);
            partial += r > 20 && r < 235;
        }
    EXPECT_GT(partial, 60);
}

TEST_F(VecShapeTest, TranslucentShapesBlendOnceWhereTheyOverlapThemselves)
{
    // A 6-wide stroke crossing itself twice, and a pentagram whose middle
    // winds twice, both in white at alpha 0.5: every pixel gets at most
    // one layer (128), the crossings included.
    const Color4F half(1.0f, 1.0f, 1.0f, 0.5f);
    NVGDrawNode* stroke = keep(NVGDrawNode::create());
    Vec2 zigzag[] = {vecW(8, 8), vecW(56, 56), vecW(56, 8), vecW(8, 56)};
    stroke->drawPolygon(zigzag, 4, true, half);
    stroke->setLineWidth(6.0f);
    NVGDrawNode* star = keep(NVGDrawNode::create());
    Vec2 points[] = {vecW(32, 4), vecW(49, 57), vecW(4, 24), vecW(60, 24), vecW(15, 57)};
    star->drawSolidPolygon(points, 5, half);
    star->setLineColor(kVecNoLine);

    for (NVGDrawNode* node : {stroke, star}) {
        frame(node);
        int maxRed = 0, full = 0;
        for (int y = 0; y < kVecSize; ++y)
            for (int x = 0; x < kVecSize; ++x) {
                int r = int(px(x, y) >> 24);
                maxRed = std::max(maxRed, r);
                full += r >= 126;
            }
        EXPECT_LE(maxRed, 130);
        EXPECT_GT(full, 150);
        // The crossing in the middle shows one layer.
        EXPECT_NEAR(int(px(32, 31) >> 24), 128, 3);
    }
}

} // namespace
