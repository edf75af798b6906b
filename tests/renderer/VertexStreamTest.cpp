// Vertex streams and client-memory drawing on a real Mesa context, with and
// without vertex array objects: what was uploaded is what is drawn (after
// growing, partial updates, with indices), the bindings left behind are
// the ones the nodes rely on, and a stream remade after its context was
// lost draws again without deleting the new context's objects.

#include "RendererTestSupport.h"

#include "renderer/VertexLayout.h"
#include "renderer/VertexStream.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace {

using namespace cc;
using corvid::test::RenderFixture;
using corvid::test::rgba;

const char* kVSColorVertexShader = R"(
attribute vec4 a_position;
attribute vec4 a_color;
varying vec4 v_color;
void main()
{
    gl_Position = CC_PMatrix * a_position;
    v_color = a_color;
}
)";

const char* kVSColorFragmentShader = R"(
varying vec4 v_color;
void main()
{
    gl_FragColor = v_color;
}
)";

// The 8 x 8 square at column `column` of the bottom row, as two triangles.
void vsAppendSquare(std::vector<V2F_C4B_T2F>& out, int column, Color4B color)
{
    const float x = 8.0f * float(column);
    const Vec2 corners[6] = {{x, 0}, {x + 8, 0}, {x, 8}, {x + 8, 0}, {x + 8, 8}, {x, 8}};
    for (const Vec2& c : corners)
        out.push_back(V2F_C4B_T2F{c, color, Tex2F()});
}

// The same square as four corners for indexed drawing.
void vsAppendCorners(std::vector<V2F_C4B_T2F>& out, int column, Color4B color)
{
    const float x = 8.0f * float(column);
    const Vec2 corners[4] = {{x, 0}, {x + 8, 0}, {x, 8}, {x + 8, 8}};
    for (const Vec2& c : corners)
        out.push_back(V2F_C4B_T2F{c, color, Tex2F()});
}

// Centre pixel of each of the first n squares.
std::vector<uint32_t> vsSquarePixels(const RenderFixture& fx, int n)
{
    std::vector<uint32_t> out;
    for (int i = 0; i < n; ++i)
        out.push_back(fx.ctx.pixel(8 * i + 4, 4));
    return out;
}

const Color4B kVSRed(255, 0, 0, 255);
const Color4B kVSGreen(0, 255, 0, 255);
const Color4B kVSBlue(0, 0, 255, 255);
const Color4B kVSYellow(255, 255, 0, 255);
constexpr uint32_t kVSBlack = rgba(0, 0, 0);

class VertexStreamTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        fx.emplace(GetParam());
        ASSERT_TRUE(fx->ctx.ok());
        program = fx->program(kVSColorVertexShader, kVSColorFragmentShader);
        ASSERT_NE(program, nullptr);
    }

    void clear()
    {
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // Draws the first count vertices of the stream as triangles.
    void drawStream(VertexStream& stream, int count)
    {
        clear();
        program->use();
        program->setUniformsForBuiltins();
        stream.bind();
        GL::drawArrays(GL_TRIANGLES, 0, count);
        stream.unbind();
    }

    static GLint binding(GLenum which)
    {
        GLint name = -1;
        glGetIntegerv(which, &name);
        return name;
    }

    std::optional<RenderFixture> fx;
    GLProgram* program = nullptr;
};

INSTANTIATE_TEST_SUITE_P(VAO, VertexStreamTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "WithVAO" : "NoVAO"; });

TEST_P(VertexStreamTest, DrawsWhatWasUploadedAfterGrowingAndPartialUpdates)
{
    std::vector<V2F_C4B_T2F> vertices;
    vsAppendSquare(vertices, 0, kVSRed);
    VertexStream stream;
    ASSERT_TRUE(stream.create(VertexLayout::posColorTex2D(), vertices.data(), vertices.size() * sizeof(vertices[0]),
                              GL_STREAM_DRAW));
    // Both ways of binding are exercised: the VAO exactly when asked for.
    EXPECT_EQ(stream.getVAO() != 0, GetParam());
    EXPECT_EQ(binding(GL_ARRAY_BUFFER_BINDING), 0);
    EXPECT_EQ(GL::boundVAO(), 0u);

    drawStream(stream, 6);
    EXPECT_EQ(vsSquarePixels(*fx, 2), (std::vector<uint32_t>{rgba(255, 0, 0), kVSBlack}));

    // Growing: three squares in a storage made for one.
    vsAppendSquare(vertices, 1, kVSGreen);
    vsAppendSquare(vertices, 2, kVSBlue);
    stream.upload(vertices.data(), vertices.size() * sizeof(vertices[0]));
    EXPECT_EQ(stream.getVertexBytes(), vertices.size() * sizeof(vertices[0]));
    drawStream(stream, 18);
    EXPECT_EQ(vsSquarePixels(*fx, 4),
              (std::vector<uint32_t>{rgba(255, 0, 0), rgba(0, 255, 0), rgba(0, 0, 255), kVSBlack}));

    // Rewriting the middle square leaves the others as they were.
    std::vector<V2F_C4B_T2F> middle;
    vsAppendSquare(middle, 1, kVSYellow);
    stream.update(6 * sizeof(V2F_C4B_T2F), middle.data(), middle.size() * sizeof(middle[0]));
    EXPECT_EQ(binding(GL_ARRAY_BUFFER_BINDING), 0);
    drawStream(stream, 18);
    EXPECT_EQ(vsSquarePixels(*fx, 3), (std::vector<uint32_t>{rgba(255, 0, 0), rgba(255, 255, 0), rgba(0, 0, 255)}));

    // After a draw nothing stays bound for the next command to trip over.
    EXPECT_EQ(binding(GL_ARRAY_BUFFER_BINDING), 0);
    EXPECT_EQ(binding(GL_ELEMENT_ARRAY_BUFFER_BINDING), 0);
    EXPECT_EQ(GL::boundVAO(), 0u);
}

TEST_P(VertexStreamTest, DrawsIndexedQuadsFromItsIndexBuffer)
{
    std::vector<V2F_C4B_T2F> vertices;
    vsAppendCorners(vertices, 0, kVSRed);
    vsAppendCorners(vertices, 1, kVSGreen);
    // Only the second quad is indexed: the indices, not the vertex order,
    // decide what is drawn.
    const uint16_t indices[6] = {4, 5, 6, 7, 6, 5};
    VertexStream stream;
    ASSERT_TRUE(stream.create(VertexLayout::posColorTex2D(), vertices.data(), vertices.size() * sizeof(vertices[0]),
                              GL_DYNAMIC_DRAW, indices, sizeof(indices)));
    EXPECT_NE(stream.getIndexBuffer(), 0u);
    EXPECT_EQ(binding(GL_ELEMENT_ARRAY_BUFFER_BINDING), 0);

    clear();
    program->use();
    program->setUniformsForBuiltins();
    stream.bind();
    GL::drawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, 0);
    stream.unbind();
    EXPECT_EQ(vsSquarePixels(*fx, 2), (std::vector<uint32_t>{kVSBlack, rgba(0, 255, 0)}));
    EXPECT_EQ(binding(GL_ARRAY_BUFFER_BINDING), 0);
    EXPECT_EQ(binding(GL_ELEMENT_ARRAY_BUFFER_BINDING), 0);
    EXPECT_EQ(GL::boundVAO(), 0u);
}

TEST_P(VertexStreamTest, RemadeAfterContextLossDrawsAndSparesTheNewContextsBuffers)
{
    std::vector<V2F_C4B_T2F> vertices;
    vsAppendSquare(vertices, 0, kVSRed);
    VertexStream stream;
    ASSERT_TRUE(stream.create(VertexLayout::posColorTex2D(), vertices.data(), vertices.size() * sizeof(vertices[0]),
                              GL_STREAM_DRAW));
    const GLuint oldName = stream.getVertexBuffer();

    // The context goes, and with it every GL name; a new one starts over
    // and hands out the same names to others.
    fx.reset();
    fx.emplace(GetParam());
    ASSERT_TRUE(fx->ctx.ok());
    program = fx->program(kVSColorVertexShader, kVSColorFragmentShader);
    ASSERT_NE(program, nullptr);
    GLuint other = 0;
    glGenBuffers(1, &other);
    glBindBuffer(GL_ARRAY_BUFFER, other);
    glBufferData(GL_ARRAY_BUFFER, 16, nullptr, GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    ASSERT_EQ(other, oldName) << "the new context reuses the lost name";

    stream.forget();
    EXPECT_FALSE(stream.isCreated());
    vsAppendSquare(vertices, 1, kVSGreen);
    ASSERT_TRUE(stream.create(VertexLayout::posColorTex2D(), vertices.data(), vertices.size() * sizeof(vertices[0]),
                              GL_STREAM_DRAW));
    EXPECT_TRUE(glIsBuffer(other)) << "remaking the stream deleted a buffer it no longer owns";
    drawStream(stream, 12);
    EXPECT_EQ(vsSquarePixels(*fx, 2), (std::vector<uint32_t>{rgba(255, 0, 0), rgba(0, 255, 0)}));

    stream.release();
    EXPECT_FALSE(stream.isCreated());
    EXPECT_TRUE(glIsBuffer(other));
    glDeleteBuffers(1, &other);
}

TEST_P(VertexStreamTest, ClientVerticesIgnoreBuffersLeftBound)
{
    // A script or another node left buffers bound: client-memory drawing
    // must still read the pointers as memory.
    GLuint stray[2] = {0, 0};
    glGenBuffers(2, stray);
    glBindBuffer(GL_ARRAY_BUFFER, stray[0]);
    glBufferData(GL_ARRAY_BUFFER, 4096, nullptr, GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, stray[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, 4096, nullptr, GL_STATIC_DRAW);

    std::vector<V2F_C4B_T2F> vertices;
    vsAppendCorners(vertices, 0, kVSBlue);
    const uint16_t indices[6] = {0, 1, 2, 3, 2, 1};
    clear();
    program->use();
    program->setUniformsForBuiltins();
    GL::bindClientVertices(GL::VERTEX_ATTRIB_FLAG_POSITION | GL::VERTEX_ATTRIB_FLAG_COLOR);
    EXPECT_EQ(GL::enabledVertexAttribs(), uint32_t(GL::VERTEX_ATTRIB_FLAG_POSITION | GL::VERTEX_ATTRIB_FLAG_COLOR));
    GL::vertexAttribPointers(VertexLayout::posColorTex2D(), vertices.data());
    GL::drawClientElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, indices);
    EXPECT_EQ(fx->ctx.pixel(4, 4), rgba(0, 0, 255));
    EXPECT_EQ(binding(GL_ARRAY_BUFFER_BINDING), 0);
    EXPECT_EQ(binding(GL_ELEMENT_ARRAY_BUFFER_BINDING), 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    glDeleteBuffers(2, stray);
}

} // namespace
