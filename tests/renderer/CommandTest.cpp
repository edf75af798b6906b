// Render command records (material ids, group ids, custom and batch
// commands), the vertex and index buffers with vertex data and primitives,
// the primitive command, and the mesh command with its batching, render
// state and light uniforms, on a real Mesa context.

#include "renderer/BatchCommand.h"
#include "renderer/CustomCommand.h"
#include "renderer/GroupCommand.h"
#include "renderer/MeshCommand.h"
#include "renderer/Primitive.h"
#include "renderer/PrimitiveCommand.h"
#include "renderer/QuadCommand.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "renderer/TrianglesCommand.h"
#include "renderer/VertexIndexBuffer.h"
#include "renderer/VertexIndexData.h"
#include "renderer/RendererTestSupport.h"

#include "support/TestSupport.h"

#include <cmath>
#include <memory>
#include <set>
#include <vector>

using namespace cc;
using corvid::test::makeQuad;
using corvid::test::near;
using corvid::test::rgba;
using corvid::test::translation;

namespace {

// Value a pixel reads back when no draw has touched it. It holds only while the clear colour is
// black, so a test that changes glClearColor must not compare against it.
const uint32_t CLEAR_BLACK = rgba(0, 0, 0);

// ------------------------------------------------------------ quad material

class QuadMaterialTest : public ::testing::Test {
protected:
    // Prepares two programs for the material rules: the plain one, whose states may be batched,
    // and the tint one, whose fragment shader brings a uniform of its own. A failed ASSERT here
    // makes gtest skip the test body, so the tests use the pointers without checking them.
    void SetUp() override
    {
        ASSERT_TRUE(fx.ctx.ok());
        program = fx.program();
        ASSERT_NE(program, nullptr);
        tintProgram = fx.program(corvid::test::kQuadVertexShader, corvid::test::kTintFragmentShader);
        ASSERT_NE(tintProgram, nullptr);
        state = fx.state(program);
    }
    corvid::test::RenderFixture fx;
    GLProgram* program = nullptr;
    GLProgram* tintProgram = nullptr;
    // Shared by the commands that are meant to match; a command built on another state object is
    // expected to get another id.
    GLProgramState* state = nullptr;
    // Zero-filled on purpose: the tests of this fixture look at ids, pointers and bindings and
    // never render these quads.
    V3F_C4B_T2F_Quad quads[2] = {};
};

// Collects the id of a base command and of four variants in a set. Each variant differs from the
// base in just one part: texture 6 for 5, two other blend functions, then another state. A part
// left out of the id would repeat a value and leave the set short.
TEST_F(QuadMaterialTest, EqualMaterialsShareAnIdAndEachPartChangesIt)
{
    QuadCommand a, b;
    a.init(0, 5, state, BlendFunc::DISABLE, quads, 1, Mat4::IDENTITY);
    b.init(3, 5, state, BlendFunc::DISABLE, quads + 1, 2, translation(1, 2));
    EXPECT_NE(a.getMaterialID(), 0u);
    EXPECT_EQ(a.getMaterialID(), b.getMaterialID()) << "order, quads and matrix are not part of the material";

    std::set<uint32_t> ids = {a.getMaterialID()};
    GLProgramState* otherState = fx.state(fx.program());
    // One command is initialised again for each variant, so this also needs init to compute a new
    // id whenever a part differs from the previous init.
    QuadCommand c;
    c.init(0, 6, state, BlendFunc::DISABLE, quads, 1, Mat4::IDENTITY);
    ids.insert(c.getMaterialID());
    c.init(0, 5, state, BlendFunc::ALPHA_PREMULTIPLIED, quads, 1, Mat4::IDENTITY);
    ids.insert(c.getMaterialID());
    c.init(0, 5, state, BlendFunc{GL_ONE, GL_ONE}, quads, 1, Mat4::IDENTITY);
    ids.insert(c.getMaterialID());
    c.init(0, 5, otherState, BlendFunc::DISABLE, quads, 1, Mat4::IDENTITY);
    ids.insert(c.getMaterialID());
    // One base id plus four variants. Two equal ids would give 4 or fewer.
    EXPECT_EQ(ids.size(), 5u);
    // 0 is the id of a command that cannot be batched, so a batchable material may not come out as
    // 0.
    EXPECT_EQ(ids.count(0u), 0u);
}

TEST_F(QuadMaterialTest, AStateWithUniformValuesIsNeverBatched)
{
    QuadCommand cmd;
    // Only the state differs from a batchable command: its program has a uniform, whose value
    // could differ between states, so the quads may not be merged under one id.
    cmd.init(0, 5, fx.state(tintProgram), BlendFunc::DISABLE, quads, 1, Mat4::IDENTITY);
    EXPECT_EQ(cmd.getMaterialID(), 0u);
    // A null state cannot be batched either, and its material step is safe.
    QuadCommand none;
    none.init(0, 5, nullptr, BlendFunc::ALPHA_PREMULTIPLIED, quads, 1, Mat4::IDENTITY);
    EXPECT_EQ(none.getMaterialID(), 0u);
    none.useMaterial();
    // The 5 is the texture name handed to init: binding the texture does not depend on there being
    // a state to apply.
    EXPECT_EQ(GL::boundTexture2D(0), 5);
}

// Pins the shortcut in init: with the material inputs unchanged the id is not computed again. Code
// that changes what a state holds after init must therefore call generateMaterialID itself.
TEST_F(QuadMaterialTest, ReinitWithTheSameMaterialKeepsTheId)
{
    GLProgramState* own = fx.state(program);
    QuadCommand cmd;
    cmd.init(0, 5, own, BlendFunc::DISABLE, quads, 1, Mat4::IDENTITY);
    const uint32_t id = cmd.getMaterialID();
    ASSERT_NE(id, 0u);
    // The state now holds a program with a uniform: a fresh computation
    // would give 0, but an init with the same texture, blend and state
    // pointer keeps the id it had.
    own->setGLProgram(tintProgram);
    // Order, quads and matrix are still taken over on this path; only the id computation is left
    // out, as the next checks show.
    cmd.init(1, 5, own, BlendFunc::DISABLE, quads + 1, 1, translation(3, 3));
    EXPECT_EQ(cmd.getMaterialID(), id);
    EXPECT_EQ(cmd.getQuads(), quads + 1);
    EXPECT_EQ(cmd.getGlobalOrder(), 1.0f);
    // Called directly, it does not compare with the earlier inputs, so it sees the tint program's
    // uniform and gives 0.
    cmd.generateMaterialID();
    EXPECT_EQ(cmd.getMaterialID(), 0u);
}

// Repeats the three main cases for triangles: a different matrix keeps the id, a program with a
// uniform gives 0, and anything else is nonzero. Nothing is drawn, so the triangle data plays no
// part.
TEST_F(QuadMaterialTest, TrianglesCommandMaterialFollowsTheSameRules)
{
    TrianglesCommand a, b, tinted;
    TrianglesCommand::Triangles t;
    a.init(0, 5, state, BlendFunc::DISABLE, t, Mat4::IDENTITY);
    b.init(0, 5, state, BlendFunc::DISABLE, t, translation(4, 4));
    tinted.init(0, 5, fx.state(tintProgram), BlendFunc::DISABLE, t, Mat4::IDENTITY);
    EXPECT_NE(a.getMaterialID(), 0u);
    EXPECT_EQ(a.getMaterialID(), b.getMaterialID());
    EXPECT_EQ(tinted.getMaterialID(), 0u);
    EXPECT_EQ(a.getType(), RenderCommand::Type::TRIANGLES_COMMAND);
}

// Pins the numeric command types and the values a command has before any init. The types are
// compared as plain ints, so reordering the enum fails here even if the code still compiles. No
// rendering fixture is set up, so constructing these commands may not depend on one.
TEST(RenderCommandTest, TypesAndDefaults)
{
    QuadCommand quad;
    CustomCommand custom;
    BatchCommand batch;
    PrimitiveCommand primitive;
    MeshCommand mesh;
    EXPECT_EQ(int(quad.getType()), 1);
    EXPECT_EQ(int(custom.getType()), 2);
    EXPECT_EQ(int(batch.getType()), 3);
    EXPECT_EQ(int(mesh.getType()), 5);
    EXPECT_EQ(int(primitive.getType()), 6);
    EXPECT_EQ(quad.getGlobalOrder(), 0.0f);
    EXPECT_FALSE(quad.is3D());
    // 0 before init means that an uninitialised quad command does not pass for a batchable one.
    EXPECT_EQ(quad.getMaterialID(), 0u);
    EXPECT_EQ(quad.getBlendType(), BlendFunc::DISABLE);
    EXPECT_EQ(quad.getModelView(), Mat4::IDENTITY);
    EXPECT_EQ(mesh.getDisplayColor(), Vec4(1, 1, 1, 1));
    EXPECT_EQ(batch.getBlendType(), BlendFunc::DISABLE);
}

TEST(RenderCommandTest, CustomCommandRunsItsCallbackWhenSet)
{
    CustomCommand cmd;
    cmd.init(4);
    EXPECT_EQ(cmd.getGlobalOrder(), 4.0f);
    cmd.execute(); // no callback: nothing happens
    int runs = 0;
    cmd.func = [&] { ++runs; };
    cmd.execute();
    EXPECT_EQ(runs, 1);
}

// ----------------------------------------------------------- group ids

TEST(GroupCommandTest, LiveCommandsNeverShareAQueue)
{
    // Declared outside the inner block, so it outlives the groups and can take their ids back when
    // they are destroyed. The ids need no GL view, hence no initGLView call.
    Renderer renderer;
    std::set<int> ids;
    {
        GroupCommand a(&renderer), b(&renderer), c(&renderer);
        // The ids are kept past the block, to recognise them when they are handed out again.
        ids = {a.getRenderQueueID(), b.getRenderQueueID(), c.getRenderQueueID()};
        EXPECT_EQ(ids.size(), 3u);
        EXPECT_EQ(ids.count(0), 0u) << "the main queue is never handed out";
        // Queue 0 plus one for each of the three live groups.
        EXPECT_EQ(renderer.getRenderQueueCount(), 4u);

        // Re-init gives the id back and takes one again: still distinct.
        a.init(1);
        // Which id comes back is left open: a group may get its own again. The rule is only that
        // no two live groups hold the same one, and that the count stays at 4.
        b.init(2);
        EXPECT_NE(a.getRenderQueueID(), b.getRenderQueueID());
        EXPECT_NE(a.getRenderQueueID(), c.getRenderQueueID());
        EXPECT_EQ(renderer.getRenderQueueCount(), 4u);
    }
    // Released ids (and their queues) are reused; no new queue is made.
    GroupCommand d(&renderer);
    // The id must be one of the three released above. A fresh fourth id would show that released
    // ids are lost.
    EXPECT_EQ(ids.count(d.getRenderQueueID()), 1u);
    {
        GroupCommand e(&renderer);
        // With d still alive its id is taken, so e has to get one of the two others.
        EXPECT_NE(e.getRenderQueueID(), d.getRenderQueueID());
    }
    // At most two groups were alive at once since the block ended, so the three existing group
    // queues were enough.
    EXPECT_EQ(renderer.getRenderQueueCount(), 4u);
}

// Destroys the renderer first and the group at the end of the test. The group must notice that its
// renderer has gone, both in init and in its destructor, instead of calling through the old
// pointer.
TEST(GroupCommandTest, ACommandMayOutliveItsRenderer)
{
    auto renderer = std::make_unique<Renderer>();
    GroupCommand group(renderer.get());
    EXPECT_NE(group.getRenderQueueID(), 0);
    renderer.reset();
    // Re-init after the renderer is gone gives no queue; destruction is safe.
    group.init(0);
    // 0 stands for having no queue of its own, since live groups are never given that id.
    EXPECT_EQ(group.getRenderQueueID(), 0);
}

// Accepts both situations, because whether the Director has a renderer depends on the process the
// test runs in. With one, the group must hold a usable queue; without one, it must fall back to 0
// and log the reason.
TEST(GroupCommandTest, DefaultConstructionUsesTheDirectorsRenderer)
{
    // Has to exist before the group is constructed, since the message is logged during
    // construction.
    corvid::test::LogCapture log;
    Renderer* renderer = Director::getInstance()->getRenderer();
    GroupCommand group;
    if (renderer) {
        EXPECT_NE(group.getRenderQueueID(), 0);
        // The id is used as an index into the renderer's queues, so it must lie below their count.
        EXPECT_LT(size_t(group.getRenderQueueID()), renderer->getRenderQueueCount());
    } else {
        EXPECT_EQ(group.getRenderQueueID(), 0);
        EXPECT_TRUE(log.contains("no renderer"));
    }
}

// ------------------------------------------------ buffers and primitives

// Positions in pixels; points of one pixel.
const char* kPointVertexShader = R"(
attribute vec4 a_position;
void main()
{
    gl_Position = CC_PMatrix * a_position;
    gl_PointSize = 1.0;
}
)";
// Constant white, so a pixel shows whether geometry reached it and nothing about textures or
// vertex colours.
const char* kWhiteFragmentShader = R"(
void main()
{
    gl_FragColor = vec4(1.0, 1.0, 1.0, 1.0);
}
)";

// Draws through primitives directly, mostly without a renderer, and judges buffer contents by
// which pixels turn white. The shader applies only the projection matrix, so vertex positions are
// given in surface pixels.
class BufferTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fx.ctx.ok());
        program = fx.program(kPointVertexShader, kWhiteFragmentShader);
        ASSERT_NE(program, nullptr);
    }
    // Needed before a bare Primitive::draw in these tests, as no render command is there to select
    // the program and load its matrices.
    void useProgram()
    {
        program->use();
        program->setUniformsForBuiltins(Mat4::IDENTITY);
    }
    corvid::test::RenderFixture fx;
    GLProgram* program = nullptr;
};

// Zero and negative sizes must give null for either argument, so callers have to check the result.
// The valid buffers afterwards show the sizes: 24 bytes per vertex as given, and 2 or 4 bytes per
// index from the index type.
TEST_F(BufferTest, CreateRefusesEmptyBuffers)
{
    EXPECT_EQ(VertexBuffer::create(24, 0), nullptr);
    EXPECT_EQ(VertexBuffer::create(0, 10), nullptr);
    EXPECT_EQ(VertexBuffer::create(-24, 10), nullptr);
    EXPECT_EQ(IndexBuffer::create(IndexBuffer::IndexType::INDEX_TYPE_SHORT_16, 0), nullptr);
    EXPECT_EQ(IndexBuffer::create(IndexBuffer::IndexType::INDEX_TYPE_SHORT_16, -3), nullptr);

    VertexBuffer* vb = VertexBuffer::create(24, 10);
    ASSERT_NE(vb, nullptr);
    EXPECT_NE(vb->getVBO(), 0u);
    EXPECT_EQ(vb->getSizePerVertex(), 24);
    IndexBuffer* ib16 = IndexBuffer::create(IndexBuffer::IndexType::INDEX_TYPE_SHORT_16, 6);
    IndexBuffer* ib32 = IndexBuffer::create(IndexBuffer::IndexType::INDEX_TYPE_UINT_32, 6);
    ASSERT_TRUE(ib16 && ib32);
    EXPECT_EQ(ib16->getSizePerIndex(), 2);
    EXPECT_EQ(ib32->getSizePerIndex(), 4);
    EXPECT_EQ(ib32->getIndexNumber(), 6);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(BufferTest, UpdatesAreCutAtTheEndOfTheBuffer)
{
    // Two floats per vertex and 100 vertices, so valid positions are 0 to 99.
    VertexBuffer* vb = VertexBuffer::create(sizeof(float) * 2, 100);
    ASSERT_NE(vb, nullptr);
    // Parks every point far outside the surface. A white pixel can then come only from a vertex
    // written by a later update.
    std::vector<float> offscreen(200, -100.0f);
    ASSERT_TRUE(vb->updateVertices(offscreen.data(), 100, 0));

    // Ten points on row 10; only the five that fit (95..99) are written.
    std::vector<float> row;
    // Coordinates sit on pixel centres: point i is at x = 2i + 0.5, which lights pixel 2i of row
    // 10. The gaps between them keep neighbouring points from hiding a missing one.
    for (int i = 0; i < 10; ++i)
        row.insert(row.end(), {2.0f * i + 0.5f, 10.5f});
    // Start 95 plus 10 vertices would end at 105; the last five are dropped. The result is still
    // true, so a caller cannot tell from it that data was cut.
    EXPECT_TRUE(vb->updateVertices(row.data(), 10, 95));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "nothing was written past the buffer";
    // At 100 not a single vertex fits, which is a refusal and not an empty success. A zero count
    // and null data are refused in the same way.
    EXPECT_FALSE(vb->updateVertices(row.data(), 1, 100)) << "begin at the end";
    EXPECT_FALSE(vb->updateVertices(row.data(), 0, 0));
    EXPECT_FALSE(vb->updateVertices(nullptr, 1, 0));

    VertexData* data = VertexData::create();
    ASSERT_TRUE(data->setStream(vb, VertexStreamAttribute(0, GLProgram::VERTEX_ATTRIB_POSITION, GL_FLOAT, 2)));
    // With no index buffer, start and count are in vertices.
    Primitive* points = Primitive::create(data, nullptr, GL_POINTS);
    ASSERT_NE(points, nullptr);
    points->setStart(0);
    // All 100 vertices are drawn; the 95 parked ones fall outside the surface and leave no trace.
    points->setCount(100);
    useProgram();
    points->draw();
    // Points 0 to 4 went into vertices 95 to 99 and show at x = 0, 2, 4, 6 and 8. Points 5 to 9
    // were cut, so x = 10 to 18 stays black.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(fx.ctx.pixel(2 * i, 10), i < 5 ? rgba(255, 255, 255) : CLEAR_BLACK) << "point " << i;

    // A negative begin counts as 0.
    EXPECT_TRUE(vb->updateVertices(row.data() + 10, 1, -7));
    // The vertex just written is the sixth of the row, since 10 floats make five points. It lies
    // at (10.5, 10.5), a pixel that stayed black in the first draw, so white there proves this
    // update. The clear removes the earlier points.
    glClear(GL_COLOR_BUFFER_BIT);
    points->draw();
    EXPECT_EQ(fx.ctx.pixel(10, 10), rgba(255, 255, 255));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(BufferTest, IndexedPrimitiveDrawsItsRange)
{
    // Four squares A, B, C, D of six indices each; start 6 and count 12
    // draw B and C only.
    std::vector<float> positions;
    // The squares are 8 wide with left edges at 4, 19, 34 and 49, so x = 8, 23, 38 and 53 each
    // fall inside one of them and y = 8 lies within all four. Corners go top left, bottom left,
    // top right, bottom right.
    for (int s = 0; s < 4; ++s) {
        const float x = 4 + 15.0f * s;
        positions.insert(positions.end(), {x, 14, x, 4, x + 8, 14, x + 8, 4});
    }
    VertexBuffer* vb = VertexBuffer::create(sizeof(float) * 2, 16);
    ASSERT_TRUE(vb->updateVertices(positions.data(), 16, 0));
    IndexBuffer* ib = IndexBuffer::create(IndexBuffer::IndexType::INDEX_TYPE_SHORT_16, 24);
    // Six indices per square form two triangles over its four vertices: square 1 uses 4, 5, 6 and
    // 7, 6, 5.
    std::vector<uint16_t> indices;
    for (uint16_t s = 0; s < 4; ++s)
        indices.insert(indices.end(), {uint16_t(4 * s), uint16_t(4 * s + 1), uint16_t(4 * s + 2),
                                       uint16_t(4 * s + 3), uint16_t(4 * s + 2), uint16_t(4 * s + 1)});
    ASSERT_TRUE(ib->updateIndices(indices.data(), 24, 0));
    VertexData* data = VertexData::create();
    data->setStream(vb, VertexStreamAttribute(0, GLProgram::VERTEX_ATTRIB_POSITION, GL_FLOAT, 2));
    Primitive* primitive = Primitive::create(data, ib, GL_TRIANGLES);
    ASSERT_NE(primitive, nullptr);
    // Start and count are in indices, neither bytes nor vertices: 6 to 17 are the second and third
    // squares.
    primitive->setStart(6);
    primitive->setCount(12);
    useProgram();
    primitive->draw();
    EXPECT_EQ(fx.ctx.pixel(8, 8), CLEAR_BLACK);
    EXPECT_EQ(fx.ctx.pixel(23, 8), rgba(255, 255, 255));
    EXPECT_EQ(fx.ctx.pixel(38, 8), rgba(255, 255, 255));
    EXPECT_EQ(fx.ctx.pixel(53, 8), CLEAR_BLACK);

    // A range past the index buffer is cut to what it holds.
    glClear(GL_COLOR_BUFFER_BIT);
    // From 18 only 6 of the 24 indices are left, so the count of 600 shrinks to 6 and the fourth
    // square alone is drawn.
    primitive->setStart(18);
    primitive->setCount(600);
    primitive->draw();
    EXPECT_EQ(fx.ctx.pixel(53, 8), rgba(255, 255, 255));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Follows one buffer's reference count through refusal, use and replacement. A stream is keyed by
// its attribute index, so setting attribute 0 twice replaces the first stream and does not add
// another.
TEST_F(BufferTest, VertexDataStreamsRetainTheirBuffers)
{
    EXPECT_EQ(Primitive::create(nullptr, nullptr, GL_TRIANGLES), nullptr);
    VertexData* data = VertexData::create();
    VertexBuffer* first = VertexBuffer::create(12, 4);
    VertexBuffer* second = VertexBuffer::create(12, 4);
    // The test's own reference keeps the buffer alive once the stream drops it, so its count can
    // still be read; the release at the end balances it.
    first->retain();
    const unsigned int before = first->getReferenceCount();
    // Neither a missing buffer nor attribute index 16 is accepted. Both calls must leave the count
    // alone, or the check for exactly one more reference below would fail.
    EXPECT_FALSE(data->setStream(nullptr, VertexStreamAttribute(0, 0, GL_FLOAT, 3)));
    EXPECT_FALSE(data->setStream(first, VertexStreamAttribute(0, 16, GL_FLOAT, 3)));
    ASSERT_TRUE(data->setStream(first, VertexStreamAttribute(0, 0, GL_FLOAT, 3)));
    EXPECT_EQ(first->getReferenceCount(), before + 1);
    ASSERT_TRUE(data->setStream(second, VertexStreamAttribute(0, 0, GL_FLOAT, 2)));
    EXPECT_EQ(first->getReferenceCount(), before) << "the replaced stream's buffer is released";
    EXPECT_EQ(data->getStreamBuffer(0), second);
    EXPECT_EQ(data->getStreamAttribute(0)->_size, 2);
    EXPECT_EQ(data->getVertexStreamCount(), 1u);
    first->release();
}

// Sends a quad and an indexed primitive with equal order through a renderer. Their squares do not
// overlap, so the pixels show that both were drawn, and the counters show that the primitive is a
// draw of its own.
TEST_F(BufferTest, PrimitiveCommandDrawsInOrderAndCounts)
{
    std::vector<float> positions = {20, 28, 20, 20, 28, 28, 28, 20};
    VertexBuffer* vb = VertexBuffer::create(sizeof(float) * 2, 4);
    vb->updateVertices(positions.data(), 4, 0);
    IndexBuffer* ib = IndexBuffer::create(IndexBuffer::IndexType::INDEX_TYPE_UINT_32, 6);
    const uint32_t indices[6] = {0, 1, 2, 3, 2, 1};
    ib->updateIndices(indices, 6, 0);
    VertexData* data = VertexData::create();
    data->setStream(vb, VertexStreamAttribute(0, GLProgram::VERTEX_ATTRIB_POSITION, GL_FLOAT, 2));
    Primitive* primitive = Primitive::create(data, ib, GL_TRIANGLES);
    // Six 32-bit indices cover both triangles of the square from (20, 20) to (28, 28).
    primitive->setCount(6);

    Renderer renderer;
    renderer.initGLView();
    GLProgramState* quadState = fx.state(fx.program());
    GLuint white = fx.whiteTexture();
    std::vector<V3F_C4B_T2F_Quad> q = {makeQuad(0, 0, 8, 8, Color4B(255, 0, 0, 255))};
    QuadCommand quad;
    quad.init(0, white, quadState, BlendFunc::DISABLE, q.data(), 1, Mat4::IDENTITY);
    PrimitiveCommand cmd;
    cmd.init(0, white, fx.state(program), BlendFunc::DISABLE, primitive, Mat4::IDENTITY);
    renderer.addCommand(&quad);
    renderer.addCommand(&cmd);
    renderer.render();
    EXPECT_EQ(renderer.getDrawnBatches(), 2);
    // Indices are what is counted: 6 for the quad's two triangles and 6 for the primitive, though
    // each has only four distinct vertices.
    EXPECT_EQ(renderer.getDrawnVertices(), 12);
    EXPECT_EQ(fx.ctx.pixel(4, 4), rgba(255, 0, 0));
    EXPECT_EQ(fx.ctx.pixel(24, 24), rgba(255, 255, 255));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Places an atlas batch between two quad commands of equal order and lets the last quad cover one
// atlas quad. The overlap proves the sequence: quads waiting to be merged must be drawn before the
// batch, and later ones must not be merged with those before it.
TEST(BatchCommandTest, DrawsTheAtlasInItsPlace)
{
    corvid::test::RenderFixture fx;
    ASSERT_TRUE(fx.ctx.ok());
    GLProgram* program = fx.program();
    const uint8_t white[4] = {255, 255, 255, 255};
    auto* texture = new Texture2D();
    fx.keep(texture);
    // Gives up the reference that new created; from here the texture lives by the one the fixture
    // holds. The atlas below is handled the same way.
    texture->release();
    // One white texel leaves the vertex colours unchanged, so the expected pixels are simply the
    // quads' colours.
    ASSERT_TRUE(texture->initWithData(white, 4, Texture2D::PixelFormat::RGBA8888, 1, 1, Size(1, 1)));
    auto* atlas = new TextureAtlas();
    fx.keep(atlas);
    atlas->release();
    ASSERT_TRUE(atlas->initWithTexture(texture, 2));
    // Green at x = 20 to 28, the same square the yellow quad covers later; the blue one at 40
    // stays uncovered and shows that the atlas was drawn at all.
    const V3F_C4B_T2F_Quad q0 = makeQuad(20, 0, 8, 8, Color4B(0, 255, 0, 255));
    const V3F_C4B_T2F_Quad q1 = makeQuad(40, 0, 8, 8, Color4B(0, 0, 255, 255));
    atlas->updateQuad(&q0, 0);
    atlas->updateQuad(&q1, 1);

    Renderer renderer;
    renderer.initGLView();
    std::vector<V3F_C4B_T2F_Quad> first = {makeQuad(0, 0, 8, 8, Color4B(255, 0, 0, 255))};
    std::vector<V3F_C4B_T2F_Quad> last = {makeQuad(20, 0, 8, 8, Color4B(255, 255, 0, 255))};
    QuadCommand before, after;
    GLProgramState* st = fx.state(program);
    before.init(0, texture->getName(), st, BlendFunc::DISABLE, first.data(), 1, Mat4::IDENTITY);
    after.init(0, texture->getName(), st, BlendFunc::DISABLE, last.data(), 1, Mat4::IDENTITY);
    BatchCommand batch;
    // A batch takes a program where the quads take a state, and it gets its texture from the
    // atlas.
    batch.init(0, program, BlendFunc::ALPHA_PREMULTIPLIED, atlas, Mat4::IDENTITY);
    EXPECT_EQ(batch.getTextureID(), texture->getName());
    renderer.addCommand(&before);
    renderer.addCommand(&batch);
    renderer.addCommand(&after);
    renderer.render();

    EXPECT_EQ(fx.ctx.pixel(4, 4), rgba(255, 0, 0));
    EXPECT_EQ(fx.ctx.pixel(24, 4), rgba(255, 255, 0)) << "the quad after the batch is drawn over it";
    EXPECT_EQ(fx.ctx.pixel(44, 4), rgba(0, 0, 255));
    // The quads on both sides of the batch are separate draws (the atlas's
    // own draw may be counted here as well).
    EXPECT_GE(renderer.getDrawnBatches(), 2);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    // Without an atlas the command still sets up its material.
    BatchCommand empty;
    // A null atlas leaves the texture id at 0 and gives nothing to draw, so the checks below look
    // at the GL state and not at pixels.
    empty.init(0, program, BlendFunc::ALPHA_PREMULTIPLIED, nullptr, Mat4::IDENTITY);
    EXPECT_EQ(empty.getTextureID(), 0u);
    renderer.addCommand(&empty);
    renderer.render();
    EXPECT_EQ(GL::currentProgram(), GLint(program->getProgram()));
    // The last quad of the previous render had blending disabled, so blending can only be on
    // through this command's premultiplied blend function.
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
}

// ----------------------------------------------------------- mesh command

const char* kMeshVertexShader = R"(
attribute vec4 a_position;
void main()
{
    gl_Position = CC_MVPMatrix * a_position;
}
)";
// Has no light uniforms, only a colour. Ambient light can reach a mesh with this shader only by
// changing u_color, which the ambient test relies on.
const char* kMeshFragmentShader = R"(
uniform vec4 u_color;
void main()
{
    gl_FragColor = u_color;
}
)";
// Uses every light uniform, so that each keeps a location.
const char* kLitVertexShader = R"(
attribute vec4 a_position;
attribute vec3 a_normal;
varying vec3 v_normal;
void main()
{
    v_normal = a_normal;
    gl_Position = CC_MVPMatrix * a_position;
}
)";
// The resulting colour has no meaning and is never compared; the test reads the uniforms back. The
// arrays hold one light of each kind.
const char* kLitFragmentShader = R"(
uniform vec4 u_color;
uniform vec3 u_DirLightSourceColor[1];
uniform vec3 u_DirLightSourceDirection[1];
uniform vec3 u_PointLightSourceColor[1];
uniform vec3 u_PointLightSourcePosition[1];
uniform float u_PointLightSourceRangeInverse[1];
uniform vec3 u_SpotLightSourceColor[1];
uniform vec3 u_SpotLightSourcePosition[1];
uniform vec3 u_SpotLightSourceDirection[1];
uniform float u_SpotLightSourceInnerAngleCos[1];
uniform float u_SpotLightSourceOuterAngleCos[1];
uniform float u_SpotLightSourceRangeInverse[1];
uniform vec3 u_AmbientLightSourceColor;
varying vec3 v_normal;
void main()
{
    vec3 sum = u_DirLightSourceColor[0] + u_DirLightSourceDirection[0] + u_PointLightSourceColor[0]
        + u_PointLightSourcePosition[0] + u_SpotLightSourceColor[0] + u_SpotLightSourcePosition[0]
        + u_SpotLightSourceDirection[0] + u_AmbientLightSourceColor + v_normal;
    float f = u_PointLightSourceRangeInverse[0] + u_SpotLightSourceInnerAngleCos[0]
        + u_SpotLightSourceOuterAngleCos[0] + u_SpotLightSourceRangeInverse[0];
    gl_FragColor = u_color * vec4(sum, f);
}
)";

// Runs each mesh test twice, with and without vertex array objects. The parameter goes to the
// fixture's constructor, which is why the fixture is held by pointer and made in SetUp. The two
// buffers, the renderer and the mesh commands are shared by the helpers and released in TearDown.
class MeshCommandTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        fx = std::make_unique<corvid::test::RenderFixture>(GetParam());
        ASSERT_TRUE(fx->ctx.ok());
        // One 8 x 8 square at the origin (positions, then normals).
        const float vertices[] = {0, 8, 0, 0, 0, 0, 8, 8, 0, 8, 0, 0};
        const float normals[] = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
        const uint16_t indices[] = {0, 1, 2, 3, 2, 1};
        glGenBuffers(1, &vbo);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        // Room for both blocks, 48 bytes each: four positions of three floats, followed by four
        // normals. Shaders that read normals therefore use byte offset 48.
        glBufferData(GL_ARRAY_BUFFER, sizeof(vertices) + sizeof(normals), nullptr, GL_STATIC_DRAW);
        glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof(vertices), vertices);
        glBufferSubData(GL_ARRAY_BUFFER, sizeof(vertices), sizeof(normals), normals);
        // Unbound again, so that the draws have to bind the buffers themselves and cannot pass on
        // a binding left over from here.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glGenBuffers(1, &ibo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(indices), indices, GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);

        GLProgram* program = fx->program(kMeshVertexShader, kMeshFragmentShader);
        ASSERT_NE(program, nullptr);
        state = fx->state(program);
        // Stride 12 is one position of three floats, and the null pointer is offset 0 in the
        // vertex buffer, not client memory.
        state->setVertexAttribPointer("a_position", 3, GL_FLOAT, GL_FALSE, 12, nullptr);
        renderer = std::make_unique<Renderer>();
        renderer->initGLView();
    }
    // The order matters. The light source is static and its callbacks capture locals of the test
    // that has ended, so it goes first. Meshes may own vertex arrays and need the context when
    // destroyed, so the fixture goes last. This also runs after a failed SetUp, hence the checks
    // on the fixture; deleting buffer name 0 is ignored by GL.
    void TearDown() override
    {
        MeshCommand::setLightSource(nullptr);
        meshes.clear();
        renderer.reset();
        if (fx && fx->ctx.ok()) {
            glDeleteBuffers(1, &vbo);
            glDeleteBuffers(1, &ibo);
        }
        fx.reset();
    }

    // Builds a command for the shared square. The id is made from the same texture, state, buffers
    // and blend as init receives, so equal ids really mean equal draws. Matrix and colour are not
    // in it, which lets differently placed and coloured meshes share a batch. The pointer stays
    // valid until TearDown, even as the list grows.
    MeshCommand* mesh(GLProgramState* st, const Mat4& mv, Vec4 color, float order = 0)
    {
        meshes.push_back(std::make_unique<MeshCommand>());
        MeshCommand* cmd = meshes.back().get();
        cmd->init(order, 0, st, BlendFunc::DISABLE, vbo, ibo, GL_TRIANGLES, GL_UNSIGNED_SHORT, 6, mv);
        cmd->genMaterialID(0, st, vbo, ibo, BlendFunc::DISABLE);
        cmd->setDisplayColor(color);
        return cmd;
    }

    std::unique_ptr<corvid::test::RenderFixture> fx;
    std::unique_ptr<Renderer> renderer;
    GLProgramState* state = nullptr;
    GLuint vbo = 0, ibo = 0;
    std::vector<std::unique_ptr<MeshCommand>> meshes;
};

INSTANTIATE_TEST_SUITE_P(Buffers, MeshCommandTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "WithVAO" : "WithoutVAO";
                         });

// The texture and buffer numbers are made up; they only feed the id and are never bound. Each pass
// of the loop changes one of the five inputs, so the base and its variants must give six different
// ids.
TEST_P(MeshCommandTest, MaterialIdCoversTextureStateBuffersAndBlend)
{
    MeshCommand a, b;
    a.genMaterialID(1, state, 2, 3, BlendFunc::DISABLE);
    b.genMaterialID(1, state, 2, 3, BlendFunc::DISABLE);
    EXPECT_EQ(a.getMaterialID(), b.getMaterialID());
    std::set<uint32_t> ids = {a.getMaterialID()};
    for (int change = 0; change < 5; ++change) {
        MeshCommand c;
        // Case 1 passes the address of c as the state: only the pointer's value counts, and this
        // one is sure to differ from the real state.
        c.genMaterialID(change == 0 ? 9 : 1, change == 1 ? static_cast<void*>(&c) : state, change == 2 ? 9 : 2,
                        change == 3 ? 9 : 3, change == 4 ? BlendFunc::ADDITIVE : BlendFunc::DISABLE);
        ids.insert(c.getMaterialID());
    }
    EXPECT_EQ(ids.size(), 6u);
}

// Two meshes with equal ids share one setup, and a quad after them forces that setup to be undone.
// Colours and positions still have to be applied per mesh, or the second would repeat the first.
TEST_P(MeshCommandTest, EqualMaterialsDrawAsOneBatch)
{
    MeshCommand* red = mesh(state, translation(4, 4), Vec4(1, 0, 0, 1));
    MeshCommand* green = mesh(state, translation(24, 4), Vec4(0, 1, 0, 1));
    red->setDepthTestEnabled(true);
    renderer->addCommand(red);
    renderer->addCommand(green);
    // Something else after the batch closes it.
    GLuint white = fx->whiteTexture();
    std::vector<V3F_C4B_T2F_Quad> q = {makeQuad(44, 4, 8, 8, Color4B(0, 0, 255, 255))};
    QuadCommand quad;
    quad.init(0, white, fx->state(fx->program()), BlendFunc::DISABLE, q.data(), 1, Mat4::IDENTITY);
    renderer->addCommand(&quad);
    renderer->render();

    // The counter counts draw calls, not shared setups: two for the meshes and one for the quad,
    // at 6 vertices each, which makes 18.
    EXPECT_EQ(renderer->getDrawnBatches(), 3);
    EXPECT_EQ(renderer->getDrawnVertices(), 18);
    EXPECT_EQ(fx->ctx.pixel(8, 8), rgba(255, 0, 0));
    EXPECT_EQ(fx->ctx.pixel(28, 8), rgba(0, 255, 0));
    EXPECT_EQ(fx->ctx.pixel(48, 8), rgba(0, 0, 255));
    // Only the first mesh set up the batch (and, with VAOs, built one).
    EXPECT_EQ(red->getVAO() != 0, GetParam());
    EXPECT_EQ(green->getVAO(), 0u);
    // The depth test the first mesh turned on was restored when the batch closed.
    EXPECT_FALSE(MeshCommand::isDepthTestOn());
    // Checks GL itself beside the command's own record, since the two drifting apart would make
    // later commands skip a needed state change.
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    // Next frame: the VAO is kept and reused.
    const GLuint vao = red->getVAO();
    renderer->addCommand(red);
    renderer->render();
    // A second build would normally show as another name. Without VAOs both values are 0.
    EXPECT_EQ(red->getVAO(), vao);
}

// Three meshes that may not share a setup: b has another state object around the same program, and
// c has the material of a but is marked 3D.
TEST_P(MeshCommandTest, DifferentMaterialsAnd3DListDrawAlone)
{
    GLProgramState* other = fx->state(state->getGLProgram());
    // Attribute pointers belong to the state and not to the program, so the second state needs its
    // own.
    other->setVertexAttribPointer("a_position", 3, GL_FLOAT, GL_FALSE, 12, nullptr);
    MeshCommand* a = mesh(state, translation(4, 4), Vec4(1, 0, 0, 1));
    MeshCommand* b = mesh(other, translation(24, 4), Vec4(0, 1, 0, 1));
    MeshCommand* c = mesh(state, translation(44, 4), Vec4(0, 0, 1, 1));
    c->set3D(true);
    c->setDepthWriteEnabled(true);
    renderer->addCommand(a);
    renderer->addCommand(b);
    renderer->addCommand(c);
    renderer->render();
    EXPECT_EQ(renderer->getDrawnBatches(), 3);
    EXPECT_EQ(fx->ctx.pixel(8, 8), rgba(255, 0, 0));
    EXPECT_EQ(fx->ctx.pixel(28, 8), rgba(0, 255, 0));
    EXPECT_EQ(fx->ctx.pixel(48, 8), rgba(0, 0, 255));
    EXPECT_FALSE(MeshCommand::isDepthWriteOn());
    // Starts as GL_TRUE, so a query that wrote nothing would fail the check instead of passing it.
    GLboolean depthMask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
    EXPECT_EQ(depthMask, GL_FALSE) << "the unbatched draw restores the depth mask";
}

TEST_P(MeshCommandTest, AmbientLightTintsAMeshWithoutNormals)
{
    std::vector<MeshLight> lights;
    // Captures the list by reference, so each case only assigns new lights and the callback hands
    // out the current ones.
    MeshCommand::setLightSource([&lights](std::vector<MeshLight>& out) { out = lights; });

    struct Case {
        const char* name;
        std::vector<MeshLight> lights;
        uint32_t expected;
    };
    MeshLight redHalf;
    redHalf.type = MeshLight::Type::AMBIENT;
    redHalf.color = Color3B(255, 0, 0);
    redHalf.intensity = 0.5f;
    // Copied from the red light, so it is ambient and enabled as well; only its flag 2 keeps it
    // out, because 2 & 1 is 0.
    MeshLight greenOtherFlag = redHalf;
    greenOtherFlag.color = Color3B(0, 255, 0);
    greenOtherFlag.intensity = 1.0f;
    greenOtherFlag.lightFlag = 2;
    MeshLight blueOff = greenOtherFlag;
    blueOff.color = Color3B(0, 0, 255);
    // Flag 1 matches the mask, so being disabled is the only reason left to ignore this light.
    blueOff.lightFlag = 1;
    blueOff.enabled = false;
    MeshLight directional;
    directional.type = MeshLight::Type::DIRECTIONAL;
    directional.color = Color3B(255, 255, 255);

    // An empty list and a list without ambient light differ: the first leaves the white display
    // colour, the second multiplies it by a sum of zero. Half-bright red gives 255 * 0.5 = 127.5,
    // expected as 128.
    const Case cases[] = {
        {"no lights: the display colour", {}, rgba(255, 255, 255)},
        {"half-bright red ambient", {redHalf}, rgba(128, 0, 0)},
        {"other flag and disabled lights are ignored", {redHalf, greenOtherFlag, blueOff}, rgba(128, 0, 0)},
        {"lights but no ambient: black", {directional}, rgba(0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lights = c.lights;
        glClear(GL_COLOR_BUFFER_BIT);
        MeshCommand* m = mesh(state, translation(4, 4), Vec4(1, 1, 1, 1));
        m->setLightMask(1);
        renderer->addCommand(m);
        renderer->render();
        // Uses near because 127.5 has no exact 8-bit value and may be rounded either way.
        EXPECT_TRUE(near(fx->ctx.pixel(8, 8), c.expected));
    }
}

// Feeds lights of each kind through one draw and reads the uniforms back from the program, where
// they stay after rendering. Inputs are chosen so that each conversion shows: directions not of
// unit length, ranges to be inverted, two directional lights for one slot and two ambient lights
// to be summed.
TEST_P(MeshCommandTest, LightUniformsOfALitMesh)
{
    GLProgram* lit = fx->program(kLitVertexShader, kLitFragmentShader);
    ASSERT_NE(lit, nullptr);
    GLProgramState* litState = fx->state(lit);
    litState->setVertexAttribPointer("a_position", 3, GL_FLOAT, GL_FALSE, 12, nullptr);
    // The normals start after 4 positions * 3 floats * 4 bytes = 48 bytes.
    litState->setVertexAttribPointer("a_normal", 3, GL_FLOAT, GL_FALSE, 12, reinterpret_cast<GLvoid*>(48));

    MeshLight dir1;
    dir1.type = MeshLight::Type::DIRECTIONAL;
    dir1.color = Color3B(255, 0, 0);
    dir1.intensity = 0.5f;
    // Length 2, so the expected (0, 0, -1) shows that directions are normalised before upload.
    dir1.directionInWorld = Vec3(0, 0, -2);
    MeshLight dir2 = dir1;
    dir2.color = Color3B(0, 255, 0);
    MeshLight point;
    point.type = MeshLight::Type::POINT;
    point.color = Color3B(0, 0, 255);
    point.positionInWorld = Vec3(1, 2, 3);
    point.range = 4;
    MeshLight spot;
    spot.type = MeshLight::Type::SPOT;
    spot.color = Color3B(255, 255, 0);
    // Length 5, which normalises to (0.6, 0, 0.8).
    spot.directionInWorld = Vec3(3, 0, 4);
    spot.positionInWorld = Vec3(5, 6, 7);
    spot.cosInnerAngle = 0.9f;
    spot.cosOuterAngle = 0.5f;
    spot.range = 8;
    MeshLight ambient1;
    ambient1.type = MeshLight::Type::AMBIENT;
    ambient1.color = Color3B(51, 0, 0);
    MeshLight ambient2 = ambient1;
    ambient2.color = Color3B(0, 102, 0);
    MeshLight masked = dir1;
    // 4 & 3 is 0, so this light does not match the mesh's mask and may not take the single
    // directional slot.
    masked.lightFlag = 4;
    const std::vector<MeshLight> lights = {masked, dir1, dir2, point, spot, ambient1, ambient2};
    MeshCommand::setLightSource([&lights](std::vector<MeshLight>& out) { out = lights; });

    MeshCommand* m = mesh(litState, translation(4, 4), Vec4(1, 1, 1, 1));
    m->setLightMask(3);
    renderer->addCommand(m);
    renderer->render();

    const GLuint p = lit->getProgram();
    // Reads n floats of a uniform by name; n must match its real component count, since GL writes
    // that many. The bare name of an array gives its first element. Filling with -1 first keeps a
    // value that was never written from passing as an expected 0.
    auto uniform = [&](const char* name, int n) {
        std::vector<float> v(size_t(n), -1.0f);
        glGetUniformfv(p, glGetUniformLocation(p, name), v.data());
        return v;
    };
    // With one directional light configured, only the first matching one.
    EXPECT_EQ(uniform("u_DirLightSourceColor", 3), (std::vector<float>{0.5f, 0, 0}));
    EXPECT_EQ(uniform("u_DirLightSourceDirection", 3), (std::vector<float>{0, 0, -1}));
    EXPECT_EQ(uniform("u_PointLightSourceColor", 3), (std::vector<float>{0, 0, 1}));
    EXPECT_EQ(uniform("u_PointLightSourcePosition", 3), (std::vector<float>{1, 2, 3}));
    // The shader gets 1 / range: 1 / 4 here and 1 / 8 = 0.125 for the spot light. The comparisons
    // are exact, so even a rounding change in these conversions would fail.
    EXPECT_EQ(uniform("u_PointLightSourceRangeInverse", 1), (std::vector<float>{0.25f}));
    EXPECT_EQ(uniform("u_SpotLightSourceColor", 3), (std::vector<float>{1, 1, 0}));
    EXPECT_EQ(uniform("u_SpotLightSourceDirection", 3), (std::vector<float>{0.6f, 0, 0.8f}));
    EXPECT_EQ(uniform("u_SpotLightSourcePosition", 3), (std::vector<float>{5, 6, 7}));
    EXPECT_EQ(uniform("u_SpotLightSourceInnerAngleCos", 1), (std::vector<float>{0.9f}));
    EXPECT_EQ(uniform("u_SpotLightSourceOuterAngleCos", 1), (std::vector<float>{0.5f}));
    EXPECT_EQ(uniform("u_SpotLightSourceRangeInverse", 1), (std::vector<float>{0.125f}));
    // Ambient lights are added up and not limited to one: 51 / 255 = 0.2 in red and 102 / 255 =
    // 0.4 in green.
    EXPECT_EQ(uniform("u_AmbientLightSourceColor", 3), (std::vector<float>{0.2f, 0.4f, 0}));
    EXPECT_EQ(uniform("u_color", 4), (std::vector<float>{1, 1, 1, 1})) << "lit meshes keep the display colour";
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

} // namespace
