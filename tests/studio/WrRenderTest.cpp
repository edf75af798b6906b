// A FlatBuffers node file (tests/fixtures/studio/widgets/ui.csb, built by
// widgets.py) loaded and drawn on Mesa: the button's normal image, a checked
// box (the cross centred on it), an unchecked box and the left half of a
// loading bar land on the pixels their positions, centred anchors and image
// sizes give, and nothing else is drawn.

#include "studio/WrTestSupport.h"

#include "studio/reader/CSLoader.h"

#include <cstdio>

using namespace corvid::test;

namespace {

class WrRenderTest : public WrTest {
protected:
    void TearDown() override
    {
        ccs::CSLoader::destroyInstance();
        WrTest::TearDown();
    }
};

struct WrArea {
    const char* what;
    float x, y, w, h; // centre and size
    uint32_t colour;
};

TEST_F(WrRenderTest, WidgetsShowTheirImagesWhereTheFileSaysNothingElse)
{
    cc::Node* root = keep(ccs::CSLoader::createNode("widgets/ui.csb"));
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->getChildrenCount(), 4);

    // The file's widgets (see widgets.py) and the image colours; a later
    // area lies over an earlier one. The images keep their own sizes: the
    // widgets follow them (size adaptation stays on).
    const WrArea areas[] = {
        {"button", 16, 48, 16, 8, rgba(255, 0, 0)},
        {"checked box", 44, 48, 12, 12, rgba(0, 255, 0)},
        {"cross", 44, 48, 6, 6, rgba(0, 0, 255)},
        {"unchecked box", 56, 32, 12, 12, rgba(0, 255, 0)},
        {"bar, left half", 22, 16, 20, 6, rgba(255, 255, 0)},
    };

    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    root->visit(renderer, cc::Mat4::IDENTITY, cc::VISIT_TRANSFORM_DIRTY);
    renderer->render();

    int wrong = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const char* what = "background";
            uint32_t want = kBackground;
            for (const WrArea& a : areas) {
                if (x >= a.x - a.w / 2 && x < a.x + a.w / 2 && y >= a.y - a.h / 2 && y < a.y + a.h / 2) {
                    what = a.what;
                    want = a.colour;
                }
            }
            const uint32_t got = fx->ctx.pixel(x, y);
            if (got != want && ++wrong <= 8)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") of the " << what << ": " << std::hex << got
                              << ", expected " << want << std::dec;
        }
    }
    EXPECT_EQ(wrong, 0);
}

} // namespace
