// Vertex array objects keep what they were made with: a texture atlas's
// draw leaves no VAO bound, and index-buffer uploads never land in one that
// is bound, so an atlas drawn after another layer's index upload still
// draws its own quads (on Mesa, with the VAO extension).

#include "renderer/BatchCommand.h"
#include "renderer/Primitive.h"
#include "renderer/PrimitiveCommand.h"
#include "renderer/Renderer.h"
#include "renderer/RendererTestSupport.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "renderer/VertexIndexBuffer.h"
#include "renderer/VertexIndexData.h"

#include "support/TestSupport.h"

#include <vector>

using namespace cc;
using corvid::test::makeQuad;
using corvid::test::rgba;

namespace {

constexpr GLenum kVertexArrayBinding = 0x85B5; // GL_VERTEX_ARRAY_BINDING_OES

GLint glBinding(GLenum name)
{
    GLint value = -1;
    glGetIntegerv(name, &value);
    return value;
}

class VertexArrayBindingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fx.ctx.ok());
        ASSERT_TRUE(GLExtensions::supportsVertexArrayObject()) << "the context offers no vertex array objects";
        ASSERT_TRUE(Configuration::getInstance()->supportsShareableVAO());
        program = fx.program();
        ASSERT_NE(program, nullptr);
        const uint8_t white[4] = {255, 255, 255, 255};
        texture = new Texture2D();
        fx.keep(texture);
        texture->release();
        ASSERT_TRUE(texture->initWithData(white, 4, Texture2D::PixelFormat::RGBA8888, 1, 1, Size(1, 1)));
        atlas = new TextureAtlas();
        fx.keep(atlas);
        atlas->release();
        ASSERT_TRUE(atlas->initWithTexture(texture, 2));
        const V3F_C4B_T2F_Quad q0 = makeQuad(8, 8, 8, 8, Color4B(0, 255, 0, 255));
        const V3F_C4B_T2F_Quad q1 = makeQuad(40, 8, 8, 8, Color4B(0, 0, 255, 255));
        atlas->updateQuad(&q0, 0);
        atlas->updateQuad(&q1, 1);
        renderer.initGLView();
    }

    // One frame holding only the atlas's batch, over black.
    void atlasFrame()
    {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        BatchCommand batch;
        batch.init(0, program, BlendFunc::DISABLE, atlas, Mat4::IDENTITY);
        renderer.addCommand(&batch);
        renderer.render();
    }

    corvid::test::RenderFixture fx;
    Renderer renderer;
    GLProgram* program = nullptr;
    Texture2D* texture = nullptr;
    TextureAtlas* atlas = nullptr;
};

} // namespace

TEST_F(VertexArrayBindingTest, AtlasDrawLeavesNoVertexArrayBound)
{
    atlasFrame();
    EXPECT_EQ(fx.ctx.pixel(12, 12), rgba(0, 255, 0));
    EXPECT_EQ(fx.ctx.pixel(44, 12), rgba(0, 0, 255));
    EXPECT_EQ(glBinding(kVertexArrayBinding), 0);
    EXPECT_EQ(GL::boundVAO(), 0u);
}

TEST_F(VertexArrayBindingTest, IndexUploadsNeverChangeABoundVertexArray)
{
    // A VAO of the test's own, bound through the cache the way a draw
    // leaves one, recording its own index buffer.
    GLuint vao = 0, indices = 0;
    GLExtensions::genVertexArrays(1, &vao);
    ASSERT_NE(vao, 0u);
    glGenBuffers(1, &indices);
    GL::bindVAO(vao);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices);
    const uint16_t six[6] = {0, 1, 2, 3, 2, 1};
    // Made and written while that VAO is bound.
    IndexBuffer* buffer = IndexBuffer::create(IndexBuffer::IndexType::INDEX_TYPE_SHORT_16, 6);
    ASSERT_NE(buffer, nullptr);
    GL::bindVAO(vao);
    EXPECT_TRUE(buffer->updateIndices(six, 6, 0));

    GL::bindVAO(0);
    GL::bindVAO(vao);
    EXPECT_EQ(glBinding(GL_ELEMENT_ARRAY_BUFFER_BINDING), GLint(indices));
    GL::bindVAO(0);
    GLExtensions::deleteVertexArrays(1, &vao);
    glDeleteBuffers(1, &indices);
}

// The tile layer's pattern: between two frames of the atlas, another
// layer uploads indices and draws a primitive of its own.
TEST_F(VertexArrayBindingTest, AtlasDrawsItsQuadsAfterAnotherLayersIndexUpload)
{
    atlasFrame();
    auto* vertices = VertexBuffer::create(int(sizeof(V3F_C4B_T2F)), 4);
    ASSERT_NE(vertices, nullptr);
    const V3F_C4B_T2F_Quad red = makeQuad(24, 40, 8, 8, Color4B(255, 0, 0, 255));
    vertices->updateVertices(&red, 4, 0);
    VertexData* data = VertexData::create();
    data->setStream(vertices, VertexStreamAttribute(0, GLProgram::VERTEX_ATTRIB_POSITION, GL_FLOAT, 3));
    data->setStream(vertices, VertexStreamAttribute(12, GLProgram::VERTEX_ATTRIB_COLOR, GL_UNSIGNED_BYTE, 4, true));
    data->setStream(vertices, VertexStreamAttribute(16, GLProgram::VERTEX_ATTRIB_TEX_COORD, GL_FLOAT, 2));
    // Several frames: made once, then written each frame, as when it moves.
    IndexBuffer* indices = IndexBuffer::create(IndexBuffer::IndexType::INDEX_TYPE_SHORT_16, 6);
    ASSERT_NE(indices, nullptr);
    Primitive* primitive = Primitive::create(data, indices, GL_TRIANGLES);
    ASSERT_NE(primitive, nullptr);
    primitive->setStart(0);
    primitive->setCount(6);
    const uint16_t six[6] = {0, 1, 2, 3, 2, 1};
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        indices->updateIndices(six, 6, 0);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        PrimitiveCommand layer;
        layer.init(0, texture->getName(), fx.state(program), BlendFunc::DISABLE, primitive, Mat4::IDENTITY);
        BatchCommand batch;
        batch.init(0, program, BlendFunc::DISABLE, atlas, Mat4::IDENTITY);
        renderer.addCommand(&layer);
        renderer.addCommand(&batch);
        renderer.render();
        EXPECT_EQ(fx.ctx.pixel(28, 44), rgba(255, 0, 0));
        EXPECT_EQ(fx.ctx.pixel(12, 12), rgba(0, 255, 0));
        EXPECT_EQ(fx.ctx.pixel(44, 12), rgba(0, 0, 255));
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}
