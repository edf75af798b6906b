// Nested VBox, HBox and RelativeBox layouts of image views (solid-colour
// PNGs made by ImageMagick), drawn headless on Mesa (points = pixels) and
// read back. tests/fixtures/ui/layout_model.py makes each scene (every
// gravity and align in one, random trees with random anchors, margins,
// names, plain sprites and widgets of the other parameter kind in the
// others) and computes from the managers' rules where every node must end
// up and which pixels each colour must cover.

#include "renderer/RendererTestSupport.h"
#include "support/TestSupport.h"

#include "2d/Sprite.h"
#include "renderer/Renderer.h"
#include "renderer/TextureCache.h"
#include "ui/Boxes.h"
#include "ui/ImageView.h"
#include "ui/LayoutParameter.h"

#include <map>
#include <sstream>

using cc::Size;
using cc::Vec2;
using cc::ui::Layout;
using cc::ui::LinearLayoutParameter;
using cc::ui::Margin;
using cc::ui::RelativeLayoutParameter;
using cc::ui::Widget;

namespace {

// Runs layout scenes through the engine and checks each one twice against figures computed outside
// it: node rectangles in world space, and the pixels every colour covers in the frame. A scene
// file is parsed into records, build() turns these into a node tree with the same indices, and
// draw() lays the tree out, renders it and collects one box per colour. The rectangles can be
// compared only after draw(), because the layout happens during its visit. The frame is 480 by 320
// pixels, the size shared by the context, the viewport and the pixel scan.
constexpr int kLmFrameW = 480;
constexpr int kLmFrameH = 320;

// One line of scene.txt. The parent is an index into the node list, with -1 for the root, and must
// refer to an earlier line because build() looks it up among the nodes already made. The id has to
// equal the line's own index, since the expected rectangles are looked up by it.
struct LmNode {
    int id = 0, parent = -1;
    char kind = 'A';
    // The size is applied to boxes and plain layouts; image views and sprites are created from
    // their PNG and ignore it here.
    float w = 0, h = 0, ax = 0, ay = 0, px = 0, py = 0;
    std::string colour;
    int gravity = 0, align = 0;
    std::string relName, relTo;
    float ml = 0, mt = 0, mr = 0, mb = 0;
    int mismatch = 0;
};

// Bounds are half-open: x1 and y1 lie one past the last pixel, so a run from x = 5 to x = 14 gives
// x0 = 5, x1 = 15. The count can be smaller than the area when something else covers part of the
// colour.
struct LmBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0, count = 0;
};

// Stream extraction skips whitespace and cannot yield an empty word, so the scene file writes an
// empty name as "-".
std::string lmName(const std::string& field) { return field == "-" ? "" : field; }

class LayoutManagerRenderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ctx = std::make_unique<corvid::test::GLTestContext>(kLmFrameW, kLmFrameH);
        ASSERT_TRUE(ctx->ok());
        cc::GLExtensions::reload();
        corvid::test::gatherGPUInfo(false);
        cc::GL::invalidateStateCache();
        cc::Director* director = cc::Director::getInstance();
        director->setWinSize(Size(kLmFrameW, kLmFrameH));
        director->setProjection(cc::Director::Projection::_2D);
        glViewport(0, 0, kLmFrameW, kLmFrameH);
        renderer = director->getRenderer();
        renderer->initGLView();
    }
    // Nodes go first, then the caches and the director, and the context last, so that whatever
    // frees GL objects still has a context to do it in.
    void TearDown() override
    {
        cc::PoolManager::getInstance()->getCurrentPool()->clear();
        cc::Director::getInstance()->getTextureCache()->removeAllTextures();
        cc::GLProgramStateCache::destroyInstance();
        cc::GLProgramCache::destroyInstance();
        cc::Director::destroyInstance();
        cc::GL::invalidateStateCache();
        cc::GLExtensions::reset();
        ctx.reset();
    }

    // The scene's tree: each node gets the parameter its parent's kind
    // reads before it is added; a mismatched widget is given the other kind
    // afterwards.
    static std::vector<cc::Node*> build(const std::vector<LmNode>& nodes, const std::string& dir)
    {
        // Filled in step with the input, so made[i] belongs to nodes[i].
        std::vector<cc::Node*> made;
        for (const LmNode& n : nodes) {
            cc::Node* node = nullptr;
            const std::string image = dir + "/" + n.colour + ".png";
            switch (n.kind) {
            case 'V': node = cc::ui::VBox::create(Size(n.w, n.h)); break;
            case 'H': node = cc::ui::HBox::create(Size(n.w, n.h)); break;
            case 'R': node = cc::ui::RelativeBox::create(Size(n.w, n.h)); break;
            case 'A':
                node = Layout::create();
                node->setContentSize(Size(n.w, n.h));
                break;
            case 'I': node = cc::ui::ImageView::create(image); break;
            case 'S': node = cc::Sprite::create(image); break;
            }
            // A fatal assertion cannot be used in a function that returns a value; the empty
            // result makes the caller's size check stop the test instead.
            EXPECT_NE(node, nullptr) << n.id << " " << n.kind;
            if (!node)
                return {};
            node->setAnchorPoint(Vec2(n.ax, n.ay));
            node->setPosition(Vec2(n.px, n.py));
            made.push_back(node);
            if (n.parent < 0)
                continue;
            const char parentKind = nodes[size_t(n.parent)].kind;
            auto* widget = dynamic_cast<Widget*>(node);
            const Margin margin(n.ml, n.mt, n.mr, n.mb);
            cc::ui::LayoutParameter* linear = nullptr;
            cc::ui::LayoutParameter* relative = nullptr;
            // Sprites are not widgets, so the cast gives null and they carry no layout parameter.
            if (widget) {
                LinearLayoutParameter* l = LinearLayoutParameter::create();
                l->setGravity(static_cast<LinearLayoutParameter::LinearGravity>(n.gravity));
                l->setMargin(margin);
                RelativeLayoutParameter* r = RelativeLayoutParameter::create();
                r->setAlign(static_cast<RelativeLayoutParameter::RelativeAlign>(n.align));
                r->setRelativeName(n.relName);
                r->setRelativeToWidgetName(n.relTo);
                r->setMargin(margin);
                linear = l;
                relative = r;
                // Under a plain layout ('A') neither branch applies and the child keeps the
                // position set above.
                if (parentKind == 'V' || parentKind == 'H')
                    widget->setLayoutParameter(linear);
                else if (parentKind == 'R')
                    widget->setLayoutParameter(relative);
            }
            made[size_t(n.parent)]->addChild(node);
            if (widget && n.mismatch)
                widget->setLayoutParameter(parentKind == 'R' ? linear : relative);
        }
        return made;
    }

    // Draws the root over black and gathers each colour's pixels.
    std::map<std::string, LmBox> draw(cc::Node* root)
    {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // Entering marks every layout for layout; the visit lays it out.
        root->onEnter();
        root->visit(renderer, cc::Mat4::IDENTITY, cc::VISIT_TRANSFORM_DIRTY);
        // The visit only queues draw commands; this issues them, so it must come before the pixels
        // are read.
        renderer->render();
        root->onExit();
        const std::vector<uint8_t> px = ctx->readPixels();
        std::map<std::string, LmBox> boxes;
        for (int y = 0; y < kLmFrameH; ++y) {
            for (int x = 0; x < kLmFrameW; ++x) {
                // Four bytes per pixel, row after row: x = 10, y = 2 starts at byte (2 * 480 + 10)
                // * 4 = 3880.
                const uint8_t* p = &px[(size_t(y) * kLmFrameW + size_t(x)) * 4];
                // Exact black counts as background, so a black image would go unnoticed. Any
                // blended shade gets a key of its own and later fails as an unexpected colour.
                if (p[0] == 0 && p[1] == 0 && p[2] == 0)
                    continue;
                char key[7];
                std::snprintf(key, sizeof key, "%02x%02x%02x", p[0], p[1], p[2]);
                LmBox& b = boxes[key];
                // A new entry is all zeros, and taking the minimum with it would pin x0 and y0 at
                // 0. Seeding from the first pixel, say (12, 7), gives 12, 7, 13, 8 instead.
                if (b.count == 0)
                    b = {x, y, x + 1, y + 1, 0};
                b.x0 = std::min(b.x0, x);
                b.y0 = std::min(b.y0, y);
                b.x1 = std::max(b.x1, x + 1);
                b.y1 = std::max(b.y1, y + 1);
                ++b.count;
            }
        }
        return boxes;
    }

    std::unique_ptr<corvid::test::GLTestContext> ctx;
    // Borrowed from the director, which TearDown destroys.
    cc::Renderer* renderer = nullptr;
};

TEST_F(LayoutManagerRenderTest, NestedBoxesMatchTheModel)
{
    std::vector<std::string> seeds = {"all"};
    for (int i = 1; i <= 24; ++i)
        seeds.push_back(std::to_string(i));
    for (const std::string& seed : seeds) {
        SCOPED_TRACE("scene " + seed);
        corvid::test::TempDir dir;
        ASSERT_EQ(corvid::test::run("/usr/bin/python3 " + corvid::test::fixture("ui/layout_model.py") + " scene " +
                                    seed + " " + dir.path()),
                  0);
        std::vector<LmNode> nodes;
        std::istringstream sceneLines(corvid::test::readFile(dir.file("scene.txt")));
        LmNode n;
        // All 19 fields are overwritten on each turn, so reusing one record carries nothing over.
        // A line that breaks off ends the loop without being stored.
        while (sceneLines >> n.id >> n.parent >> n.kind >> n.w >> n.h >> n.ax >> n.ay >> n.px >> n.py >> n.colour >>
               n.gravity >> n.align >> n.relName >> n.relTo >> n.ml >> n.mt >> n.mr >> n.mb >> n.mismatch) {
            n.relName = lmName(n.relName);
            n.relTo = lmName(n.relTo);
            nodes.push_back(n);
        }
        ASSERT_GE(nodes.size(), 3u);
        const std::vector<cc::Node*> made = build(nodes, dir.path());
        ASSERT_EQ(made.size(), nodes.size());
        // Keeps the tree alive on its own reference until the comparisons are done.
        made[0]->retain();
        std::map<std::string, LmBox> got = draw(made[0]);

        std::istringstream expected(corvid::test::readFile(dir.file("expected.txt")));
        std::string tag;
        int rects = 0, colours = 0;
        while (expected >> tag) {
            if (tag == "rect") {
                int id;
                float x0, y0, x1, y1;
                expected >> id >> x0 >> y0 >> x1 >> y1;
                cc::Node* node = made[size_t(id)];
                const Size size = node->getContentSize();
                const Vec2 low = node->convertToWorldSpace(Vec2::ZERO);
                const Vec2 high = node->convertToWorldSpace(Vec2(size.width, size.height));
                EXPECT_TRUE(low == Vec2(x0, y0) && high == Vec2(x1, y1))
                    << "node " << id << " (" << nodes[size_t(id)].kind << "): at (" << low.x << ", " << low.y << ")-("
                    << high.x << ", " << high.y << "), model (" << x0 << ", " << y0 << ")-(" << x1 << ", " << y1 << ")";
                ++rects;
            } else {
                std::string colour;
                LmBox want;
                expected >> colour >> want.x0 >> want.y0 >> want.x1 >> want.y1 >> want.count;
                // A colour that was never drawn compares as an all-zero box.
                const LmBox have = got.count(colour) ? got[colour] : LmBox();
                EXPECT_TRUE(have.x0 == want.x0 && have.y0 == want.y0 && have.x1 == want.x1 && have.y1 == want.y1 &&
                            have.count == want.count)
                    << "colour " << colour << ": frame (" << have.x0 << ", " << have.y0 << ")-(" << have.x1 << ", "
                    << have.y1 << ") " << have.count << " pixels, model (" << want.x0 << ", " << want.y0 << ")-("
                    << want.x1 << ", " << want.y1 << ") " << want.count;
                // What remains in the map after the loop is what the model did not mention.
                got.erase(colour);
                ++colours;
            }
        }
        // Every node needs its rectangle, so a truncated expected.txt cannot pass.
        EXPECT_EQ(rects, int(nodes.size()));
        EXPECT_GT(colours, 0);
        // Nothing drawn that the model does not paint.
        for (const auto& other : got)
            ADD_FAILURE() << "unexpected colour " << other.first << " (" << other.second.count << " pixels)";
        // Gives back the reference taken above; clearing the pool then lets this scene go before
        // the next is built.
        made[0]->release();
        cc::PoolManager::getInstance()->getCurrentPool()->clear();
    }
}

} // namespace
