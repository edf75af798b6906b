// The renderer on a real Mesa context: batching into draw calls, the draw
// counters, ordering by global order, group commands and the 3-D list,
// commands larger than the shared buffers, and the pixels that come out.

#include "renderer/Renderer.h"

#include "renderer/CustomCommand.h"
#include "renderer/GroupCommand.h"
#include "renderer/QuadCommand.h"
#include "renderer/TrianglesCommand.h"
#include "renderer/VertexTransform.h"
#include "renderer/RendererTestSupport.h"

#include "support/TestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace cc;
using corvid::test::makeQuad;
using corvid::test::near;
using corvid::test::rgba;
using corvid::test::translation;

namespace {

const Color4B kRed(255, 0, 0, 255);
const Color4B kGreen(0, 255, 0, 255);
const Color4B kBlue(0, 0, 255, 255);
const Color4B kWhite(255, 255, 255, 255);

const uint32_t RED = rgba(255, 0, 0);
const uint32_t GREEN = rgba(0, 255, 0);
const uint32_t BLUE = rgba(0, 0, 255);
const uint32_t WHITE = rgba(255, 255, 255);
const uint32_t BLACK = rgba(0, 0, 0);

// A 6 x 6 quad at index of a long run of empty ones, drawn at (x, y) + 2.
struct Mark {
    int index;
    float x, y;
    Color4B color;
};

// The parameter says whether the context offers vertex array objects.
class RendererTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        fx = std::make_unique<corvid::test::RenderFixture>(GetParam());
        ASSERT_TRUE(fx->ctx.ok());
        renderer = std::make_unique<Renderer>();
        renderer->initGLView();
        white = fx->whiteTexture();
        program = fx->program();
        ASSERT_NE(program, nullptr);
        state = fx->state(program);
    }
    void TearDown() override
    {
        renderer.reset();
        fx.reset();
    }

    uint32_t px(int x, int y) const { return fx->ctx.pixel(x, y); }

    // A command over one stored quad array.
    QuadCommand* quad(V3F_C4B_T2F_Quad q, const Mat4& mv = Mat4::IDENTITY, float order = 0.0f,
                      GLuint texture = 0, GLProgramState* st = nullptr, BlendFunc blend = BlendFunc::DISABLE)
    {
        quadStore.push_back(std::make_unique<std::vector<V3F_C4B_T2F_Quad>>(1, q));
        return quads(*quadStore.back(), mv, order, texture, st, blend);
    }
    QuadCommand* quads(std::vector<V3F_C4B_T2F_Quad>& store, const Mat4& mv = Mat4::IDENTITY, float order = 0.0f,
                       GLuint texture = 0, GLProgramState* st = nullptr, BlendFunc blend = BlendFunc::DISABLE)
    {
        commands.push_back(std::make_unique<QuadCommand>());
        auto* cmd = static_cast<QuadCommand*>(commands.back().get());
        cmd->init(order, texture ? texture : white, st ? st : state, blend, store.data(),
                  static_cast<int64_t>(store.size()), mv);
        return cmd;
    }
    CustomCommand* custom(float order, std::function<void()> fn)
    {
        commands.push_back(std::make_unique<CustomCommand>());
        auto* cmd = static_cast<CustomCommand*>(commands.back().get());
        cmd->init(order);
        cmd->func = std::move(fn);
        return cmd;
    }

    // After a run of total quads with marks, behind one blue quad at
    // (0, 20): every quad counted, the blue one and each mark in its place.
    template <size_t N>
    void expectMarkedRunDrawn(const Mark (&marks)[N], int total)
    {
        EXPECT_EQ(renderer->getDrawnVertices(), int64_t(total + 1) * 6);
        EXPECT_EQ(px(2, 22), BLUE);
        for (const Mark& m : marks) {
            SCOPED_TRACE(m.index);
            EXPECT_EQ(px(int(m.x) + 4, int(m.y) + 4), rgba(m.color.r, m.color.g, m.color.b));
        }
        EXPECT_EQ(px(4, 40), BLACK);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }

    std::unique_ptr<corvid::test::RenderFixture> fx;
    std::unique_ptr<Renderer> renderer;
    GLuint white = 0;
    GLProgram* program = nullptr;
    GLProgramState* state = nullptr;
    std::vector<std::unique_ptr<std::vector<V3F_C4B_T2F_Quad>>> quadStore;
    std::vector<std::unique_ptr<RenderCommand>> commands;
};

INSTANTIATE_TEST_SUITE_P(Buffers, RendererTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "WithVAO" : "WithoutVAO";
                         });

TEST_P(RendererTest, UsesVertexArraysExactlyWhenOffered)
{
    EXPECT_EQ(renderer->usesVAO(), GetParam());
}

TEST_P(RendererTest, ThreeQuadsOfOneMaterialAreOneDrawCall)
{
    // Differently placed and coloured quads share a material: the positions
    // are moved on the CPU, colours travel in the vertices.
    renderer->addCommand(quad(makeQuad(0, 0, 8, 8, kRed), translation(4, 4)));
    renderer->addCommand(quad(makeQuad(0, 0, 8, 8, kGreen), translation(24, 4)));
    renderer->addCommand(quad(makeQuad(0, 0, 8, 8, kBlue), translation(44, 4)));
    renderer->render();

    EXPECT_EQ(renderer->getDrawnBatches(), 1);
    EXPECT_EQ(renderer->getDrawnVertices(), 18);
    EXPECT_EQ(px(8, 8), RED);
    EXPECT_EQ(px(28, 8), GREEN);
    EXPECT_EQ(px(48, 8), BLUE);
    EXPECT_EQ(px(8, 30), BLACK);
    EXPECT_EQ(px(3, 3), BLACK);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_P(RendererTest, AReferencedMatrixIsReadWhenTheQuadIsDrawn)
{
    // A node hands over its own model-view: moving it after the command was
    // added, before the frame is drawn, moves the quad. A later plain init
    // copies again, and the old matrix no longer counts.
    Mat4 nodeMatrix = translation(4, 4);
    std::vector<V3F_C4B_T2F_Quad> store(1, makeQuad(0, 0, 8, 8, kRed));
    QuadCommand cmd;
    cmd.initReferencingModelView(0, white, state, BlendFunc::DISABLE, store.data(), 1, &nodeMatrix);
    renderer->addCommand(&cmd);
    nodeMatrix = translation(40, 4);
    EXPECT_EQ(&cmd.getModelView(), &nodeMatrix);
    renderer->render();
    EXPECT_EQ(px(44, 8), RED);
    EXPECT_EQ(px(8, 8), BLACK);

    glClear(GL_COLOR_BUFFER_BIT);
    cmd.init(0, white, state, BlendFunc::DISABLE, store.data(), 1, translation(4, 30));
    nodeMatrix = translation(40, 40);
    renderer->addCommand(&cmd);
    renderer->render();
    EXPECT_EQ(px(8, 34), RED);
    EXPECT_EQ(px(44, 44), BLACK);
    EXPECT_EQ(px(44, 8), BLACK);
}

TEST_P(RendererTest, CommandsAddedWhileDrawingRunOnceAtTheirPlace)
{
    // A callback adding commands during the pass: those behind the current
    // one run in this pass, those in a part already drawn wait for the next
    // frame (dropped here), and nothing already run runs again.
    std::vector<std::string> order;
    auto record = [&](const char* name) { return [&order, name] { order.push_back(name); }; };
    renderer->addCommand(custom(-2, record("neg")));
    renderer->addCommand(custom(0, [&] {
        order.push_back("adder");
        renderer->addCommand(custom(-1, record("late neg")));
        renderer->addCommand(custom(0, record("late zero")));
        renderer->addCommand(custom(3, record("late pos")));
    }));
    renderer->addCommand(custom(0, record("zero")));
    renderer->addCommand(custom(1, record("pos")));
    renderer->render();
    const std::vector<std::string> expected = {"neg", "adder", "zero", "late zero", "pos", "late pos"};
    EXPECT_EQ(order, expected);
}

TEST_P(RendererTest, MaterialChangesBreakTheBatch)
{
    GLuint otherWhite = fx->whiteTexture();
    GLProgram* tintProgram = fx->program(corvid::test::kQuadVertexShader, corvid::test::kTintFragmentShader);
    ASSERT_NE(tintProgram, nullptr);
    GLProgramState* tinted = fx->state(tintProgram);
    tinted->setUniformVec4("u_tint", Vec4(1, 1, 1, 1));
    GLProgramState* otherProgram = fx->state(fx->program());

    struct Change {
        const char* name;
        GLuint texture;
        GLProgramState* st;
        BlendFunc blend;
    };
    const Change changes[] = {
        {"texture", otherWhite, nullptr, BlendFunc::DISABLE},
        {"blend", 0, nullptr, BlendFunc::ALPHA_PREMULTIPLIED},
        {"program", 0, otherProgram, BlendFunc::DISABLE},
        {"uniform state (material 0)", 0, tinted, BlendFunc::DISABLE},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        for (int position = 0; position < 3; ++position) {
            // The changed command first, in the middle or last.
            glClear(GL_COLOR_BUFFER_BIT);
            renderer->clearDrawStats();
            const Color4B colors[3] = {kRed, kGreen, kBlue};
            for (int i = 0; i < 3; ++i) {
                const bool changed = i == position;
                renderer->addCommand(quad(makeQuad(0, 0, 8, 8, colors[i]), translation(4 + 20.0f * i, 4), 0,
                                          changed ? change.texture : 0, changed ? change.st : nullptr,
                                          changed ? change.blend : BlendFunc::DISABLE));
            }
            renderer->render();
            EXPECT_EQ(renderer->getDrawnBatches(), position == 1 ? 3 : 2) << "changed at " << position;
            EXPECT_EQ(renderer->getDrawnVertices(), 18);
            EXPECT_EQ(px(8, 8), RED);
            EXPECT_EQ(px(28, 8), GREEN);
            EXPECT_EQ(px(48, 8), BLUE);
        }
    }

    // Two unbatchable commands in a row are still two draws.
    renderer->clearDrawStats();
    renderer->addCommand(quad(makeQuad(0, 0, 8, 8, kRed), translation(4, 4), 0, 0, tinted));
    renderer->addCommand(quad(makeQuad(0, 0, 8, 8, kRed), translation(24, 4), 0, 0, tinted));
    renderer->render();
    EXPECT_EQ(renderer->getDrawnBatches(), 2);
}

TEST_P(RendererTest, CountersAccumulateUntilCleared)
{
    for (int frame = 0; frame < 2; ++frame) {
        renderer->addCommand(quad(makeQuad(0, 0, 8, 8, kRed)));
        renderer->addCommand(quad(makeQuad(10, 0, 8, 8, kRed)));
        renderer->addCommand(custom(0, [] {}));
        renderer->addCommand(quad(makeQuad(20, 0, 8, 8, kRed)));
        renderer->render();
    }
    // Per frame: one draw of two quads, the custom command, one of one quad.
    EXPECT_EQ(renderer->getDrawnBatches(), 4);
    EXPECT_EQ(renderer->getDrawnVertices(), 36);
    renderer->clearDrawStats();
    EXPECT_EQ(renderer->getDrawnBatches(), 0);
    EXPECT_EQ(renderer->getDrawnVertices(), 0);
    renderer->render();
    EXPECT_EQ(renderer->getDrawnBatches(), 0) << "nothing is left over from the last frame";
}

TEST_P(RendererTest, QuadsAreDrawnInGlobalOrder)
{
    // Overlapping strips: each strip covers the one below where they meet.
    // Added 2, 0a, -1, 0b; drawn -1, 0a, 0b, 2.
    auto a = quad(makeQuad(0, 0, 40, 64, kRed), Mat4::IDENTITY, -1);
    auto b = quad(makeQuad(10, 0, 40, 64, kGreen), Mat4::IDENTITY, 0);
    auto c = quad(makeQuad(20, 0, 40, 64, kBlue), Mat4::IDENTITY, 0);
    auto d = quad(makeQuad(30, 0, 34, 64, kWhite), Mat4::IDENTITY, 2);
    renderer->addCommand(d);
    renderer->addCommand(b);
    renderer->addCommand(a);
    renderer->addCommand(c);
    renderer->render();

    EXPECT_EQ(px(5, 32), RED);
    EXPECT_EQ(px(15, 32), GREEN);
    EXPECT_EQ(px(25, 32), BLUE);
    EXPECT_EQ(px(35, 32), WHITE);
    EXPECT_EQ(renderer->getDrawnBatches(), 1) << "sorted neighbours of one material still batch";
}

TEST_P(RendererTest, QueuePartsAnd3DList)
{
    std::vector<std::string> order;
    auto record = [&](const char* name) {
        return [&order, name] {
            order.push_back(std::string(name) + (glIsEnabled(GL_DEPTH_TEST) ? "+depth" : ""));
        };
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    CustomCommand* three1 = custom(1, record("3d:1"));
    CustomCommand* three5 = custom(5, record("3d:5"));
    CustomCommand* threeNeg = custom(-3, record("3d:-3"));
    for (CustomCommand* c : {three1, three5, threeNeg})
        c->set3D(true);

    renderer->addCommand(three1);
    renderer->addCommand(custom(3, record("pos3")));
    renderer->addCommand(custom(0, record("zeroA")));
    renderer->addCommand(custom(-2, record("neg2")));
    renderer->addCommand(three5);
    renderer->addCommand(custom(nan, record("nan")));
    renderer->addCommand(custom(1, record("pos1")));
    renderer->addCommand(custom(-5, record("neg5")));
    renderer->addCommand(custom(0, record("zeroB")));
    renderer->addCommand(threeNeg);
    renderer->render();

    const std::vector<std::string> expected = {"neg5",        "neg2",        "zeroA",        "nan",  "zeroB", "pos1",
                                               "pos3",        "3d:5+depth",  "3d:1+depth",   "3d:-3+depth"};
    EXPECT_EQ(order, expected);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST)) << "depth test is off again after the 3-D list";
}

TEST_P(RendererTest, A3DQuadIsDrawnAfterAll2DCommands)
{
    // The 3-D quad has the lowest order but still covers the 2-D one.
    QuadCommand* q3 = quad(makeQuad(0, 0, 32, 32, kRed), Mat4::IDENTITY, -10);
    q3->set3D(true);
    renderer->addCommand(q3);
    renderer->addCommand(quad(makeQuad(16, 16, 32, 32, kGreen), Mat4::IDENTITY, 10));
    renderer->render();
    EXPECT_EQ(px(20, 20), RED);
    EXPECT_EQ(px(40, 40), GREEN);
    EXPECT_EQ(px(5, 5), RED);
}

TEST_P(RendererTest, CustomCommandSplitsABatchAroundItself)
{
    uint32_t seenFirst = 0, seenSecond = 0;
    renderer->addCommand(quad(makeQuad(0, 0, 8, 8, kRed)));
    renderer->addCommand(custom(0, [&] {
        seenFirst = px(4, 4);
        seenSecond = px(24, 4);
    }));
    renderer->addCommand(quad(makeQuad(20, 0, 8, 8, kRed)));
    renderer->render();
    EXPECT_EQ(seenFirst, RED) << "the first batch is drawn before the callback";
    EXPECT_EQ(seenSecond, BLACK) << "the second is drawn after it";
    EXPECT_EQ(px(24, 4), RED);
    EXPECT_EQ(renderer->getDrawnBatches(), 2);
}

TEST_P(RendererTest, GroupCommandsDrawTheirQueueAtTheirPlace)
{
    std::vector<std::string> order;
    auto record = [&](const char* name) { return [&order, name] { order.push_back(name); }; };

    GroupCommand outer(renderer.get());
    GroupCommand inner(renderer.get());
    outer.init(0);
    inner.init(-1);
    ASSERT_NE(outer.getRenderQueueID(), 0);
    ASSERT_NE(inner.getRenderQueueID(), 0);
    ASSERT_NE(outer.getRenderQueueID(), inner.getRenderQueueID());

    uint32_t quadSeenInGroup = 0;
    renderer->addCommand(custom(0, record("A")));
    renderer->addCommand(quad(makeQuad(0, 0, 8, 8, kRed)));
    renderer->addCommand(&outer);
    renderer->pushGroup(outer.getRenderQueueID());
    {
        renderer->addCommand(custom(2, record("outer:+2")));
        renderer->addCommand(custom(0, [&] {
            order.push_back("outer:0");
            quadSeenInGroup = px(4, 4);
        }));
        renderer->addCommand(&inner);
        renderer->pushGroup(inner.getRenderQueueID());
        renderer->addCommand(custom(0, record("inner:0")));
        renderer->addCommand(custom(-1, record("inner:-1")));
        renderer->popGroup();
        renderer->addCommand(custom(-3, record("outer:-3")));
    }
    renderer->popGroup();
    renderer->addCommand(custom(0, record("B")));
    renderer->addCommand(custom(-1, record("first")));
    EXPECT_EQ(renderer->getCurrentGroup(), 0);
    renderer->render();

    const std::vector<std::string> expected = {"first",   "A",        "outer:-3", "inner:-1", "inner:0",
                                               "outer:0", "outer:+2", "B"};
    EXPECT_EQ(order, expected);
    EXPECT_EQ(quadSeenInGroup, RED) << "pending quads are drawn before the group";
}

TEST_P(RendererTest, AGroupThatContainsItselfIsSkipped)
{
    corvid::test::LogCapture log;
    GroupCommand group(renderer.get());
    int runs = 0;
    renderer->addCommand(&group);
    renderer->pushGroup(group.getRenderQueueID());
    renderer->addCommand(custom(0, [&] { ++runs; }));
    renderer->addCommand(&group);
    renderer->popGroup();
    renderer->render();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(log.contains("contains itself"));
}

TEST_P(RendererTest, PendingQuadsAreDrawnBeforeTheBufferOverflows)
{
    std::vector<V3F_C4B_T2F_Quad> first(10000, makeQuad(0, 0, 0, 0, kRed));
    std::vector<V3F_C4B_T2F_Quad> second(10000, makeQuad(0, 0, 0, 0, kGreen));
    first[9999] = makeQuad(0, 0, 8, 8, kRed);
    second[9999] = makeQuad(20, 0, 8, 8, kGreen);
    renderer->addCommand(quads(first));
    renderer->addCommand(quads(second));
    renderer->render();
    EXPECT_EQ(renderer->getDrawnBatches(), 2);
    EXPECT_EQ(renderer->getDrawnVertices(), 2 * 10000 * 6);
    EXPECT_EQ(px(4, 4), RED);
    EXPECT_EQ(px(24, 4), GREEN);
}

TEST_P(RendererTest, AQuadCommandLargerThanTheBufferIsSplit)
{
    // 40000 quads: more than two buffers' worth. Most are empty; marked
    // quads at the piece boundaries show that every piece is drawn whole.
    const int total = 40000;
    std::vector<V3F_C4B_T2F_Quad> big(total, makeQuad(0, 0, 0, 0, kWhite));
    const Mark marks[] = {
        {0, 0, 0, kRed},          {16383, 10, 0, kGreen}, {16384, 20, 0, kBlue},
        {32767, 30, 0, kWhite},   {32768, 40, 0, kRed},   {total - 1, 50, 0, kGreen},
    };
    for (const Mark& m : marks)
        big[m.index] = makeQuad(m.x, m.y, 6, 6, m.color);

    // One small quad pending before the big command is drawn first.
    renderer->addCommand(quad(makeQuad(0, 20, 6, 6, kBlue)));
    renderer->addCommand(quads(big, translation(2, 2)));
    renderer->render();

    EXPECT_EQ(renderer->getDrawnBatches(), 4);
    expectMarkedRunDrawn(marks, total);
}

TEST_P(RendererTest, ColouredAndTexturedPixels)
{
    // A 2 x 2 texture stretched over 32 x 32 pixels, scaled by the matrix.
    GLuint checker = fx->texture(2, 2, {255, 0, 0, 255, 0, 255, 0, 255,      // bottom row: red, green
                                        0, 0, 255, 255, 255, 255, 255, 255}); // top row: blue, white
    Mat4 mv = translation(16, 16);
    mv.scale(Vec3(2, 2, 1));
    renderer->addCommand(quad(makeQuad(0, 0, 16, 16, kWhite), mv, 0, checker));
    // A vertex colour multiplies the texture.
    renderer->addCommand(quad(makeQuad(0, 56, 8, 8, Color4B(255, 128, 0, 255)), Mat4::IDENTITY, 0, checker));
    renderer->render();

    EXPECT_EQ(px(20, 20), RED);
    EXPECT_EQ(px(44, 20), GREEN);
    EXPECT_EQ(px(20, 44), BLUE);
    EXPECT_EQ(px(44, 44), WHITE);
    EXPECT_EQ(px(15, 15), BLACK);
    EXPECT_EQ(px(48, 48), BLACK);
    EXPECT_TRUE(near(px(1, 57), rgba(255, 0, 0)));
    EXPECT_TRUE(near(px(6, 62), rgba(255, 128, 0)));
}

TEST_P(RendererTest, BlendFunctionsOverABackground)
{
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Premultiplied half-transparent red, straight-alpha half-transparent
    // red, and an opaque quad with blending off.
    renderer->addCommand(quad(makeQuad(0, 0, 16, 16, Color4B(128, 0, 0, 128)), Mat4::IDENTITY, 0, 0, nullptr,
                              BlendFunc::ALPHA_PREMULTIPLIED));
    renderer->addCommand(quad(makeQuad(20, 0, 16, 16, Color4B(255, 0, 0, 128)), Mat4::IDENTITY, 0, 0, nullptr,
                              BlendFunc::ALPHA_NON_PREMULTIPLIED));
    renderer->addCommand(quad(makeQuad(40, 0, 16, 16, Color4B(0, 255, 0, 128))));
    renderer->render();

    EXPECT_TRUE(near(px(8, 8), rgba(128, 0, 127, 255), 2));
    EXPECT_TRUE(near(px(28, 8), rgba(128, 0, 127, 191), 2));
    EXPECT_EQ(px(48, 8), rgba(0, 255, 0, 128));
    EXPECT_EQ(px(8, 40), BLUE);
    EXPECT_EQ(renderer->getDrawnBatches(), 3);
}

// ------------------------------------------------------------ added quads

// Quads given to addQuad one by one join runs of the renderer's own; a frame
// must come out as the same quads given as commands of their own would draw
// it: the same pixels, draw calls and vertices.
TEST_P(RendererTest, AddedQuadsDrawAsTheirOwnCommandsWould)
{
    GLuint otherTexture = fx->texture(2, 2, {255, 255, 255, 255, 128, 128, 128, 255,
                                             200, 200, 200, 255, 255, 255, 255, 255});
    GLProgramState* otherProgram = fx->state(fx->program());
    GLProgram* tintProgram = fx->program(corvid::test::kQuadVertexShader, corvid::test::kTintFragmentShader);
    ASSERT_NE(tintProgram, nullptr);
    GLProgramState* tinted = fx->state(tintProgram); // carries a uniform: never batched
    tinted->setUniformVec4("u_tint", Vec4(1, 0.5f, 1, 1));

    struct Item {
        enum Kind { Added, Command, Group } kind;
        V3F_C4B_T2F_Quad quad;
        Mat4 mv;
        float order;
        GLuint texture;
        GLProgramState* st;
        BlendFunc blend;
    };
    // Stretches of quads of one material and order, as sprites of one atlas
    // come. In the zero part (kept in the order of addition) the quads are
    // half-transparent and overlap, so that any change of drawing order
    // shows, and quads given as commands and groups with quads of their own
    // come between added ones. The negative and positive parts are sorted
    // unstably, so equal orders may change places: there each stretch has
    // an order of its own and its quads do not overlap.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const GLuint textures[] = {white, otherTexture};
    const BlendFunc blends[] = {BlendFunc::ALPHA_NON_PREMULTIPLIED, BlendFunc::ADDITIVE};
    GLProgramState* states[] = {state, state, otherProgram, tinted};
    std::vector<Item> items;
    for (int stretch = 0; items.size() < 300; ++stretch) {
        const bool zeroPart = stretch % 3 != 1;
        const float order = zeroPart ? 0.0f : (stretch % 2 ? -1.0f - float(stretch) : 1.0f + float(stretch));
        const GLuint texture = textures[std::uniform_int_distribution<int>(0, 1)(random)];
        GLProgramState* st = states[std::uniform_int_distribution<int>(0, 3)(random)];
        const BlendFunc blend = blends[std::uniform_int_distribution<int>(0, 1)(random)];
        const int length = std::uniform_int_distribution<int>(1, 30)(random);
        for (int k = 0; k < length; ++k) {
            Item item;
            const float r = unit(random);
            item.kind = r < 0.1f ? Item::Command : (r < 0.13f && zeroPart ? Item::Group : Item::Added);
            const Color4B color(uint8_t(unit(random) * 255), uint8_t(unit(random) * 255),
                                uint8_t(unit(random) * 255), uint8_t(64 + unit(random) * 128));
            if (zeroPart) {
                item.quad = makeQuad(0, 0, 4 + unit(random) * 20, 4 + unit(random) * 20, color, unit(random) * 4);
                item.mv = translation(unit(random) * 56, unit(random) * 56, unit(random) * 8);
                if (k % 3 == 0)
                    item.mv.rotateZ(unit(random) * 6.0f);
                if (k % 5 == 0)
                    item.mv.scale(Vec3(0.5f + unit(random), 0.5f + unit(random), 1));
            } else {
                item.quad = makeQuad(0, 0, 6, 6, color);
                item.mv = translation(float(k % 8) * 8, float(k / 8) * 8);
            }
            item.order = order;
            item.texture = texture;
            item.st = st;
            item.blend = blend;
            items.push_back(item);
        }
    }

    std::vector<std::unique_ptr<std::vector<V3F_C4B_T2F_Quad>>> stores;
    std::vector<std::unique_ptr<QuadCommand>> quadCommands;
    std::vector<std::unique_ptr<GroupCommand>> groups;
    int added = 0;
    auto draw = [&](bool useAddQuad) {
        glClear(GL_COLOR_BUFFER_BIT);
        renderer->clearDrawStats();
        for (const Item& item : items) {
            if (item.kind == Item::Group) {
                groups.push_back(std::make_unique<GroupCommand>(renderer.get()));
                groups.back()->init(item.order);
                renderer->addCommand(groups.back().get());
                renderer->pushGroup(groups.back()->getRenderQueueID());
            }
            if (useAddQuad && item.kind != Item::Command &&
                renderer->addQuad(item.order, item.texture, item.st, item.blend, item.quad, item.mv)) {
                ++added;
            } else {
                stores.push_back(std::make_unique<std::vector<V3F_C4B_T2F_Quad>>(1, item.quad));
                quadCommands.push_back(std::make_unique<QuadCommand>());
                quadCommands.back()->init(item.order, item.texture, item.st, item.blend, stores.back()->data(), 1,
                                          item.mv);
                renderer->addCommand(quadCommands.back().get());
            }
            if (item.kind == Item::Group)
                renderer->popGroup();
        }
        renderer->render();
        return std::make_pair(fx->ctx.readPixels(),
                              std::make_pair(renderer->getDrawnBatches(), renderer->getDrawnVertices()));
    };
    const auto asCommands = draw(false);
    const auto asAdded = draw(true);
    EXPECT_GT(added, 150) << "most quads went into runs";
    EXPECT_EQ(asAdded.second, asCommands.second) << "draw calls and vertices";
    EXPECT_GT(asCommands.second.first, 20) << "the scene breaks batches often";
    EXPECT_TRUE(asAdded.first == asCommands.first) << "every pixel the same";
    // The frame is not empty: the comparison has something to compare.
    EXPECT_NE(std::count(asCommands.first.begin(), asCommands.first.end(), uint8_t(0)),
              std::ptrdiff_t(asCommands.first.size() * 3 / 4));
    // A second frame reuses the runs and comes out the same again.
    added = 0;
    EXPECT_TRUE(draw(true).first == asCommands.first);
}

TEST_P(RendererTest, QuadsAreRefusedWhileDrawingAndForUnbatchedMaterials)
{
    GLProgram* tintProgram = fx->program(corvid::test::kQuadVertexShader, corvid::test::kTintFragmentShader);
    ASSERT_NE(tintProgram, nullptr);
    GLProgramState* tinted = fx->state(tintProgram);
    tinted->setUniformVec4("u_tint", Vec4(1, 1, 1, 1));
    const V3F_C4B_T2F_Quad red = makeQuad(0, 0, 8, 8, kRed);
    EXPECT_FALSE(renderer->addQuad(0, white, tinted, BlendFunc::DISABLE, red, translation(4, 4)));

    // During render() a quad could join a run already drawn: refused, so
    // that the caller adds a command of its own (drawn in its place).
    bool refused = false;
    renderer->addCommand(custom(0, [&] {
        refused = !renderer->addQuad(0, white, state, BlendFunc::DISABLE, red, translation(40, 40));
    }));
    renderer->render();
    EXPECT_TRUE(refused);
    EXPECT_EQ(px(44, 44), BLACK);

    // After the pass they are taken again, and drawn.
    EXPECT_TRUE(renderer->addQuad(0, white, state, BlendFunc::DISABLE, red, translation(4, 4)));
    renderer->render();
    EXPECT_EQ(px(8, 8), RED);
}

TEST_P(RendererTest, QuadsAddedAfterAGroupDoNotJoinItsRun)
{
    // A group drawn in the positive part, with a red quad added in its own
    // queue; after the group is popped, a blue quad of the same material and
    // order goes to the main queue's zero part: drawn first, under the red.
    GroupCommand group(renderer.get());
    group.init(1.0f);
    renderer->addCommand(&group);
    renderer->pushGroup(group.getRenderQueueID());
    ASSERT_TRUE(renderer->addQuad(0, white, state, BlendFunc::DISABLE, makeQuad(0, 0, 8, 8, kRed), translation(4, 4)));
    renderer->popGroup();
    ASSERT_TRUE(
        renderer->addQuad(0, white, state, BlendFunc::DISABLE, makeQuad(0, 0, 8, 8, kBlue), translation(8, 4)));
    renderer->render();
    EXPECT_EQ(px(10, 8), RED);
    EXPECT_EQ(px(14, 8), BLUE);
}

TEST_P(RendererTest, ManyAddedQuadsFillBufferAfterBuffer)
{
    // 40000 added quads behind one quad command of the same material: more
    // than two buffers' worth, and more than the run storage holds at
    // first (it grows while runs point into it). Marked quads at the
    // boundaries show that every piece is drawn whole and in its place.
    const int total = 40000;
    const V3F_C4B_T2F_Quad empty = makeQuad(0, 0, 0, 0, kWhite);
    const Mark marks[] = {
        {0, 0, 0, kRed},      {4095, 10, 0, kGreen},  {4096, 20, 0, kBlue},   {16382, 30, 0, kWhite},
        {16383, 40, 0, kRed}, {32766, 50, 0, kGreen}, {32767, 0, 10, kBlue},  {total - 1, 10, 10, kWhite},
    };
    renderer->addCommand(quad(makeQuad(0, 20, 6, 6, kBlue)));
    size_t next = 0;
    for (int i = 0; i < total; ++i) {
        const bool marked = next < std::size(marks) && marks[next].index == i;
        const V3F_C4B_T2F_Quad q = marked ? makeQuad(0, 0, 6, 6, marks[next].color) : empty;
        const Mat4 mv = marked ? translation(marks[next].x + 2, marks[next].y + 2) : Mat4::IDENTITY;
        next += marked;
        ASSERT_TRUE(renderer->addQuad(0, white, state, BlendFunc::DISABLE, q, mv)) << i;
    }
    renderer->render();

    // Buffers of 16384 quads, filled to the end: 16384, 16384, 7233.
    EXPECT_EQ(renderer->getDrawnBatches(), 3);
    expectMarkedRunDrawn(marks, total);
}

// ------------------------------------------------------------- triangles

class TrianglesTest : public RendererTest {
protected:
    TrianglesCommand* triangles(std::vector<V3F_C4B_T2F>& verts, std::vector<uint16_t>& indices,
                                const Mat4& mv = Mat4::IDENTITY, int64_t indexCount = -1)
    {
        commands.push_back(std::make_unique<TrianglesCommand>());
        auto* cmd = static_cast<TrianglesCommand*>(commands.back().get());
        TrianglesCommand::Triangles t;
        t.verts = verts.data();
        t.indices = indices.data();
        t.vertCount = static_cast<int64_t>(verts.size());
        t.indexCount = indexCount < 0 ? static_cast<int64_t>(indices.size()) : indexCount;
        cmd->init(0, white, state, BlendFunc::DISABLE, t, mv);
        return cmd;
    }
    // The four corners of a square, as vertices.
    static void square(std::vector<V3F_C4B_T2F>& verts, float x, float y, float size, Color4B color)
    {
        const V3F_C4B_T2F_Quad q = makeQuad(x, y, size, size, color);
        verts.insert(verts.end(), {q.tl, q.bl, q.tr, q.br});
    }
    static void squareIndices(std::vector<uint16_t>& indices, uint16_t base)
    {
        indices.insert(indices.end(), {uint16_t(base), uint16_t(base + 1), uint16_t(base + 2), uint16_t(base + 3),
                                       uint16_t(base + 2), uint16_t(base + 1)});
    }
};

INSTANTIATE_TEST_SUITE_P(Buffers, TrianglesTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "WithVAO" : "WithoutVAO";
                         });

TEST_P(TrianglesTest, ConsecutiveCommandsOfOneMaterialMerge)
{
    std::vector<V3F_C4B_T2F> v1, v2;
    std::vector<uint16_t> i1, i2;
    square(v1, 0, 0, 8, kRed);
    squareIndices(i1, 0);
    square(v2, 0, 0, 8, kGreen);
    squareIndices(i2, 0);
    renderer->addCommand(triangles(v1, i1, translation(4, 4)));
    renderer->addCommand(triangles(v2, i2, translation(24, 4)));
    renderer->render();
    EXPECT_EQ(renderer->getDrawnBatches(), 1);
    EXPECT_EQ(renderer->getDrawnVertices(), 12);
    EXPECT_EQ(px(8, 8), RED);
    EXPECT_EQ(px(28, 8), GREEN);

    // A quad command between them draws the triangles first: three draws.
    renderer->clearDrawStats();
    renderer->addCommand(triangles(v1, i1, translation(4, 24)));
    renderer->addCommand(quad(makeQuad(24, 24, 8, 8, kBlue)));
    renderer->addCommand(triangles(v2, i2, translation(44, 24)));
    renderer->render();
    EXPECT_EQ(renderer->getDrawnBatches(), 3);
    EXPECT_EQ(px(8, 28), RED);
    EXPECT_EQ(px(28, 28), BLUE);
    EXPECT_EQ(px(48, 28), GREEN);
}

TEST_P(TrianglesTest, StreamingBuffersAreReusedFrameAfterFrame)
{
    // 90 frames of one to four groups, each a run of added quads and a
    // triangles square, so that every group is an upload of its own into
    // the quad and the triangle buffers: the counts and colours change from
    // frame to frame and each frame shows exactly its own. The buffers get
    // storage in the first frames and never again.
    const Color4B palette[] = {kRed, kGreen, kBlue, kWhite};
    auto cellX = [](int cell) { return float(cell % 8 * 8 + 1); };
    auto cellY = [](int cell) { return float(cell / 8 * 8 + 1); };
    int64_t allocationsAfterWarmUp = -1;
    for (int frame = 0; frame < 90; ++frame) {
        SCOPED_TRACE(frame);
        glClear(GL_COLOR_BUFFER_BIT);
        const int groups = 1 + frame % 4;
        std::vector<uint32_t> expected(64, BLACK);
        std::vector<std::vector<V3F_C4B_T2F>> verts(static_cast<size_t>(groups));
        std::vector<std::vector<uint16_t>> indices(static_cast<size_t>(groups));
        int cell = 0;
        for (int g = 0; g < groups; ++g) {
            const Color4B color = palette[(frame + g) % 4];
            const uint32_t pixel = rgba(color.r, color.g, color.b);
            // Quads from the bottom-left up, 1 to 11 of them per group.
            const int count = 1 + (frame * 7 + g * 3) % 11;
            for (int i = 0; i < count; ++i, ++cell) {
                ASSERT_TRUE(renderer->addQuad(0, white, state, BlendFunc::DISABLE, makeQuad(0, 0, 6, 6, color),
                                              translation(cellX(cell), cellY(cell))));
                expected[size_t(cell)] = pixel;
            }
            // The group's square in the top row, from the right.
            const int square = 63 - g;
            TrianglesTest::square(verts[size_t(g)], cellX(square), cellY(square), 6, palette[(frame + g + 1) % 4]);
            squareIndices(indices[size_t(g)], 0);
            renderer->addCommand(triangles(verts[size_t(g)], indices[size_t(g)]));
            const Color4B squareColor = palette[(frame + g + 1) % 4];
            expected[size_t(square)] = rgba(squareColor.r, squareColor.g, squareColor.b);
        }
        renderer->render();
        for (int c = 0; c < 64; ++c)
            ASSERT_EQ(px(int(cellX(c)) + 3, int(cellY(c)) + 3), expected[size_t(c)]) << "cell " << c;
        ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        if (frame == 9)
            allocationsAfterWarmUp = renderer->getBufferStorageAllocations();
    }
    // The quad indices, and per buffer set in use its vertices (and the
    // triangles' indices).
    EXPECT_LE(allocationsAfterWarmUp, 1 + 3 * Renderer::STREAM_RING);
    EXPECT_EQ(renderer->getBufferStorageAllocations(), allocationsAfterWarmUp);
}

TEST_P(TrianglesTest, MoreIndicesThanTheBufferAreSplit)
{
    // Square A drawn by the first two triangles, square B by the last two;
    // in between degenerate triangles push the total past one buffer.
    std::vector<V3F_C4B_T2F> verts;
    square(verts, 2, 2, 8, kRed);
    square(verts, 40, 40, 8, kGreen);
    std::vector<uint16_t> indices;
    squareIndices(indices, 0);
    const int fillerTriangles = Renderer::INDEX_VBO_SIZE / 3 + 100;
    indices.insert(indices.end(), size_t(fillerTriangles) * 3, 0);
    squareIndices(indices, 4);

    renderer->addCommand(triangles(verts, indices));
    renderer->render();
    EXPECT_EQ(renderer->getDrawnBatches(), 2);
    EXPECT_EQ(renderer->getDrawnVertices(), int64_t(indices.size()));
    EXPECT_EQ(px(6, 6), RED);
    EXPECT_EQ(px(44, 44), GREEN);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_P(TrianglesTest, IndicesPastTheVerticesAreRefused)
{
    corvid::test::LogCapture log;
    std::vector<V3F_C4B_T2F> verts;
    square(verts, 0, 0, 8, kRed);
    std::vector<uint16_t> bad = {0, 1, 2, 3, 2, 60000};
    renderer->addCommand(triangles(verts, bad));
    renderer->render();
    EXPECT_EQ(renderer->getDrawnBatches(), 0);
    EXPECT_EQ(px(2, 2), BLACK);
    EXPECT_TRUE(log.contains("past its 4 vertices"));
}

TEST_P(TrianglesTest, ALeftOverIndexDoesNotShiftTheNextCommand)
{
    // Seven indices: the seventh is not a triangle and is dropped, so the
    // next command's triangles stay whole.
    std::vector<V3F_C4B_T2F> v1, v2;
    std::vector<uint16_t> i1, i2;
    square(v1, 0, 0, 8, kRed);
    squareIndices(i1, 0);
    i1.push_back(3);
    square(v2, 20, 0, 8, kGreen);
    squareIndices(i2, 0);
    renderer->addCommand(triangles(v1, i1));
    renderer->addCommand(triangles(v2, i2));
    renderer->render();
    EXPECT_EQ(renderer->getDrawnVertices(), 12);
    EXPECT_EQ(px(2, 2), RED);
    EXPECT_EQ(px(26, 2), GREEN);
    EXPECT_EQ(px(21, 6), GREEN);
}

// ------------------------------------------------------ set-up and culling

TEST(VertexTransformTest, EveryWayOfMovingAQuadGivesTheSameBits)
{
    // Random quads under random full matrices (depth, perspective terms),
    // copied, and written around the cache into aligned memory and memory
    // that is not: byte for byte the sum of the products in column order,
    // computed here one coordinate at a time.
    std::mt19937 random(3);
    std::uniform_real_distribution<float> value(-100.0f, 100.0f);
    struct alignas(16) Slot {
        unsigned char bytes[sizeof(V3F_C4B_T2F_Quad) + 4];
    };
    for (int round = 0; round < 500; ++round) {
        V3F_C4B_T2F_Quad src;
        for (V3F_C4B_T2F* v : {&src.tl, &src.bl, &src.tr, &src.br}) {
            v->vertices = Vec3(value(random), value(random), round % 2 ? value(random) : 0.0f);
            v->colors = Color4B(uint8_t(random()), uint8_t(random()), uint8_t(random()), uint8_t(random()));
            v->texCoords = Tex2F(value(random), value(random));
        }
        Mat4 mv;
        for (float& m : mv.m)
            m = value(random) / 50.0f;
        V3F_C4B_T2F_Quad expected = src;
        for (V3F_C4B_T2F* v : {&expected.tl, &expected.bl, &expected.tr, &expected.br}) {
            const Vec3 p = v->vertices;
            float out[3];
            for (int r = 0; r < 3; ++r) {
                float sum = mv.m[r] * p.x;
                sum += mv.m[4 + r] * p.y;
                sum += mv.m[8 + r] * p.z;
                out[r] = sum + mv.m[12 + r];
            }
            v->vertices = Vec3(out[0], out[1], out[2]);
        }
        V3F_C4B_T2F_Quad copied;
        copyTransformed(&copied.tl, &src.tl, 4, mv);
        ASSERT_EQ(std::memcmp(&copied, &expected, sizeof(expected)), 0) << "round " << round;
        for (size_t shift : {size_t(0), size_t(4)}) {
            Slot slot;
            auto* dst = reinterpret_cast<V3F_C4B_T2F_Quad*>(slot.bytes + shift);
            streamTransformedQuad(dst, src, mv);
            ASSERT_EQ(std::memcmp(dst, &expected, sizeof(expected)), 0) << "round " << round << ", shift " << shift;
        }
    }
}

TEST(RendererSetupTest, VertexArraysNeedTheirEntryPoints)
{
    // The configuration reports the extension, but its entry points are
    // missing: the renderer must use plain buffers and still draw.
    corvid::test::RenderFixture fx(true);
    ASSERT_TRUE(fx.ctx.ok());
    ASSERT_TRUE(Configuration::getInstance()->supportsShareableVAO());
    GLExtensions::setVertexArrayObjectDisabledForTesting(true);
    {
        Renderer renderer;
        renderer.initGLView();
        EXPECT_FALSE(renderer.usesVAO());
        GLuint white = fx.whiteTexture();
        GLProgramState* st = fx.state(fx.program());
        std::vector<V3F_C4B_T2F_Quad> q = {makeQuad(0, 0, 8, 8, kGreen)};
        QuadCommand cmd;
        cmd.init(0, white, st, BlendFunc::DISABLE, q.data(), 1, Mat4::IDENTITY);
        renderer.addCommand(&cmd);
        renderer.render();
        EXPECT_EQ(fx.ctx.pixel(4, 4), GREEN);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}

TEST(RendererSetupTest, BeforeInitGLViewNothingIsDrawnAndEverythingIsDropped)
{
    corvid::test::RenderFixture fx;
    ASSERT_TRUE(fx.ctx.ok());
    Renderer renderer;
    GLuint white = fx.whiteTexture();
    GLProgramState* st = fx.state(fx.program());
    std::vector<V3F_C4B_T2F_Quad> q = {makeQuad(0, 0, 8, 8, kGreen)};
    QuadCommand cmd;
    cmd.init(0, white, st, BlendFunc::DISABLE, q.data(), 1, Mat4::IDENTITY);
    int runs = 0;
    CustomCommand custom;
    custom.func = [&] { ++runs; };
    renderer.addCommand(&cmd);
    renderer.addCommand(&custom);
    renderer.render();
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(fx.ctx.pixel(4, 4), BLACK);

    renderer.initGLView();
    renderer.render();
    EXPECT_EQ(runs, 0) << "the commands of the earlier pass were dropped";
    EXPECT_EQ(renderer.getDrawnBatches(), 0);
}

TEST(RendererSetupTest, UnknownQueuesAndPoppingTheMainQueueAreHarmless)
{
    corvid::test::LogCapture log;
    Renderer renderer;
    CustomCommand custom;
    renderer.addCommand(&custom, 7);
    renderer.addCommand(nullptr);
    EXPECT_TRUE(log.contains("no render queue 7"));
    renderer.popGroup();
    renderer.popGroup();
    EXPECT_EQ(renderer.getCurrentGroup(), 0);
    EXPECT_EQ(renderer.createRenderQueue(), 1);
    EXPECT_EQ(renderer.getRenderQueueCount(), 2u);
}

TEST(RendererSetupTest, RenderQueueIndexing)
{
    CustomCommand neg, zero, pos;
    neg.init(-1);
    zero.init(0);
    pos.init(4);
    RenderQueue queue;
    queue.push_back(&pos);
    queue.push_back(&zero);
    queue.push_back(&neg);
    EXPECT_EQ(queue.size(), 3);
    EXPECT_EQ(queue[0], &neg);
    EXPECT_EQ(queue[1], &zero);
    EXPECT_EQ(queue[2], &pos);
    EXPECT_EQ(queue[3], nullptr);
    EXPECT_EQ(queue[-1], nullptr);
    queue.clear();
    EXPECT_EQ(queue.size(), 0);
    EXPECT_EQ(queue[0], nullptr);
}

TEST(RendererSetupTest, CheckVisibility)
{
    Director* director = Director::getInstance();
    const Size oldSize = director->getWinSize();
    director->setWinSize(Size(64, 64));
    Renderer renderer;

    Mat4 rotated = translation(-20, 32);
    rotated.rotateZ(float(M_PI) / 4);
    struct Case {
        const char* name;
        Mat4 transform;
        Size size;
        bool visible;
    };
    const Case cases[] = {
        {"inside", Mat4::IDENTITY, Size(10, 10), true},
        {"far right", translation(100, 0), Size(10, 10), false},
        {"touching the left edge", translation(-10, 0), Size(10, 10), false},
        {"half a pixel over the left edge", translation(-9.5f, 0), Size(10, 10), true},
        {"above", translation(0, 64), Size(10, 10), false},
        {"wide node reaching in", translation(-100, 0), Size(120, 10), true},
        {"empty node inside", translation(10, 10), Size(0, 0), true},
        // The rotated square's corner reaches x = -20 + 30 * sqrt(2) / 2 > 0.
        {"rotated into view", rotated, Size(30, 30), true},
        {"rotated out of view", translation(-60, 32) * rotated, Size(30, 30), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(renderer.checkVisibility(c.transform, c.size), c.visible) << c.name;
    director->setWinSize(oldSize);
}

} // namespace
