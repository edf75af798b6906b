// Concave and self-crossing fills drawn on Mesa against the exact coverage
// of the same path (non-zero rule) worked out by fill_coverage.py under
// numpy. The fills' one-pixel linear fringe gives a pixel that an edge
// crosses 0.5 minus its centre's distance outside the edge: the exact area
// for edges along the axes, within 0.05 of it for slanted ones. Near a
// vertex the fringes of two edges meet and a pixel may be off by more.

#include "2d/drawnodes/DrawNodeTestSupport.h"

#include "drawing/NVGDrawNode.h"

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>

using namespace cc;
using namespace cc::extension;
using namespace corvid::test;

namespace {

constexpr int kFillSize = 64;

struct FillCase {
    const char* name;
    std::vector<Vec2> points; // frame pixels, y down
};

std::vector<FillCase> fillCases()
{
    std::vector<FillCase> cases;
    // A ten-pointed outline of a star: five reflex corners.
    FillCase star{"star outline", {}};
    for (int i = 0; i < 10; ++i) {
        const float a = -1.5707963f + float(i) * 3.14159265f / 5.0f;
        const float r = i % 2 ? 11.3f : 27.6f;
        star.points.push_back(Vec2(32.2f + r * std::cos(a), 33.4f + r * std::sin(a)));
    }
    cases.push_back(star);
    cases.push_back({"L shape", {{8.3f, 6.7f}, {24.6f, 6.7f}, {24.6f, 40.2f}, {55.4f, 40.2f}, {55.4f, 57.6f}, {8.3f, 57.6f}}});
    // A U with slanted outer sides.
    cases.push_back({"U shape",
                     {{6.4f, 8.3f}, {22.7f, 8.3f}, {24.2f, 41.5f}, {39.6f, 41.5f}, {41.3f, 8.3f}, {57.8f, 8.3f},
                      {53.1f, 56.6f}, {10.9f, 56.6f}}});
    // Crossing itself: the middle pentagon winds twice and is filled.
    cases.push_back({"pentagram", {{32.3f, 4.6f}, {49.2f, 57.4f}, {4.7f, 24.3f}, {59.6f, 24.3f}, {15.1f, 57.4f}}});
    // Crossing itself once: the two lobes wind opposite ways, both filled.
    cases.push_back({"bow tie", {{6.6f, 8.2f}, {57.3f, 55.7f}, {57.3f, 8.2f}, {6.6f, 55.7f}}});
    return cases;
}

float cross(const Vec2& a, const Vec2& b) { return a.x * b.y - a.y * b.x; }
float distance(const Vec2& a, const Vec2& b) { return (a - b).length(); }

class VecFillTest : public DrawNodeRenderTest {
protected:
    // Our coverage of white over black, top row first.
    std::vector<float> ours() const
    {
        std::vector<float> c(kFillSize * kFillSize);
        for (int y = 0; y < kFillSize; ++y)
            for (int x = 0; x < kFillSize; ++x)
                c[size_t(y) * kFillSize + size_t(x)] = float(px(x, kFillSize - 1 - y) >> 24) / 255.0f;
        return c;
    }
    // The exact coverage, top row first; empty when the script fails.
    static std::vector<float> reference(const std::vector<Vec2>& points)
    {
        TempDir dir;
        std::ostringstream path;
        path.precision(9);
        for (const Vec2& p : points)
            path << p.x << ' ' << p.y << ' ';
        path << '\n';
        writeFile(dir.file("path.txt"), path.str());
        const std::string out = dir.file("cover.txt");
        if (run("/usr/bin/python3 " + fixture("../drawing/fill_coverage.py") + " 64 64 nonzero < " +
                dir.file("path.txt") + " > " + out) != 0)
            return {};
        std::istringstream in(readFile(out));
        std::vector<float> cover;
        float v = 0.0f;
        while (in >> v)
            cover.push_back(v);
        return cover;
    }
};

TEST_F(VecFillTest, ConcaveFillsCoverTheExactArea)
{
    for (const FillCase& c : fillCases()) {
        SCOPED_TRACE(c.name);
        std::vector<Vec2> world;
        for (const Vec2& p : c.points)
            world.push_back(Vec2(p.x, float(kFillSize) - p.y));
        NVGDrawNode* node = keep(NVGDrawNode::create());
        node->drawSolidPolygon(world.data(), unsigned(world.size()), Color4F(1.0f, 1.0f, 1.0f, 1.0f));
        node->setLineColor(Color4F(0.0f, 0.0f, 0.0f, -1.0f));
        frame(node);
        const std::vector<float> got = ours();
        const std::vector<float> want = reference(c.points);
        ASSERT_EQ(got.size(), want.size()) << "fill_coverage.py failed";

        // Corners: the vertices and the points where the path crosses itself.
        const size_t n = c.points.size();
        std::vector<Vec2> corners = c.points;
        double perimeter = 0.0;
        for (size_t i = 0; i < n; ++i) {
            const Vec2 a = c.points[i], b = c.points[(i + 1) % n];
            perimeter += double(distance(a, b));
            for (size_t j = i + 2; j < n; ++j) {
                const Vec2 p = c.points[j], q = c.points[(j + 1) % n];
                const float d = cross(b - a, q - p);
                if (std::fabs(d) < 1e-6f)
                    continue;
                const float t = cross(p - a, q - p) / d, u = cross(p - a, b - a) / d;
                if (t > 0.0f && t < 1.0f && u > 0.0f && u < 1.0f)
                    corners.push_back(a + (b - a) * t);
            }
        }
        double sumGot = 0.0, sumWant = 0.0, worstEdge = 0.0, worstCorner = 0.0;
        int partial = 0;
        for (int y = 0; y < kFillSize; ++y)
            for (int x = 0; x < kFillSize; ++x) {
                const size_t i = size_t(y) * kFillSize + size_t(x);
                sumGot += got[i];
                sumWant += want[i];
                partial += want[i] > 0.02f && want[i] < 0.98f;
                const Vec2 centre(float(x) + 0.5f, float(y) + 0.5f);
                float nearest = 1e9f;
                for (const Vec2& p : corners)
                    nearest = std::min(nearest, distance(centre, p));
                const double diff = std::fabs(double(got[i]) - double(want[i]));
                double& worst = nearest < 2.0f ? worstCorner : worstEdge;
                worst = std::max(worst, diff);
            }
        EXPECT_GT(partial, 100);
        // Every pixel an edge crosses away from the corners has its exact
        // coverage within what the linear fringe allows (and 8-bit colour).
        EXPECT_LE(worstEdge, 0.06) << "pixel coverage off along an edge";
        EXPECT_LE(worstCorner, 0.3) << "pixel coverage off at a corner";
        // The covered area is exact to well under a tenth of a pixel per
        // unit of edge length (a fringe inside the edge as well as outside
        // adds an eighth).
        EXPECT_NEAR(sumGot, sumWant, 0.02 * perimeter) << "perimeter " << perimeter;
    }
}

} // namespace
