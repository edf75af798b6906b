// Panels drawn on Mesa, from a node file (render.csb) and from a UI JSON
// file (render.json) of the same scene (containers.py): over the whole
// surface a solid (150, 200, 255) at opacity 100 (the JSON root says no
// colours and gets these defaults), a solid red panel, and a gradient panel
// from green at the top to blue at the bottom. Every pixel is compared with
// the colour computed for it.

#include "studio/CwTestSupport.h"

#include "studio/ActionManagerEx.h"
#include "studio/reader/CSLoader.h"

#include <cmath>
#include <cstdlib>

using namespace corvid::test;

namespace {

class CwRenderTest : public WrTest {
protected:
    void TearDown() override
    {
        ccs::CSLoader::destroyInstance();
        ccs::ActionManagerEx::destroyInstance();
        ccs::GUIReader::destroyInstance();
        WrTest::TearDown();
    }
};

struct CwRgb {
    float r, g, b;
};

// The expected colour of pixel (x, y), y from the bottom.
CwRgb cwExpected(int x, int y)
{
    if (x >= 8 && x < 24 && y >= 8 && y < 24)
        return {255, 0, 0};
    if (x >= 32 && x < 48 && y >= 8 && y < 56) {
        // Linear from the end colour at the bottom edge to the start colour
        // at the top edge, sampled at the pixel centre.
        const float t = (float(y - 8) + 0.5f) / 48.0f;
        return {0, 255 * t, 255 * (1 - t)};
    }
    // (150, 200, 255) at alpha 100/255 over black.
    const float a = 100.0f / 255.0f;
    return {150 * a, 200 * a, 255 * a};
}

TEST_F(CwRenderTest, SolidAndGradientPanelsAtComputedPixels)
{
    for (bool json : {false, true}) {
        SCOPED_TRACE(json ? "render.json" : "render.csb");
        cc::Node* root = json ? keep(ccs::GUIReader::getInstance()->widgetFromJsonFile("containers/render.json"))
                              : keep(ccs::CSLoader::createNode("containers/render.csb"));
        ASSERT_NE(root, nullptr);

        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        root->visit(renderer, cc::Mat4::IDENTITY, cc::VISIT_TRANSFORM_DIRTY);
        renderer->render();

        int wrong = 0;
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                const CwRgb want = cwExpected(x, y);
                const uint32_t got = fx->ctx.pixel(x, y);
                const int r = int(got >> 24), g = int((got >> 16) & 0xff), b = int((got >> 8) & 0xff);
                if (std::fabs(r - want.r) > 2 || std::fabs(g - want.g) > 2 || std::fabs(b - want.b) > 2) {
                    if (++wrong <= 8)
                        ADD_FAILURE() << "pixel (" << x << ", " << y << "): (" << r << ", " << g << ", " << b
                                      << "), expected (" << want.r << ", " << want.g << ", " << want.b << ")";
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

} // namespace
