// Program states on a real Mesa context: values set by name or location
// reach GL when the state is applied (a drawn quad's pixels prove it),
// samplers get their own texture units, attributes their enable bits, and
// shared states come from the cache.

#include "base/AutoreleasePool.h"
#include "director/Director.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLProgramStateCache.h"
#include "renderer/GLStateCache.h"
#include "support/GLTestContext.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

using namespace cc;
using corvid::test::rgba;

// A full-surface quad as a triangle strip, in the draw node's vertex layout
// (2 position floats, 4 colour bytes, 2 texture-coordinate floats).
struct V2F_C4B_T2F {
    float x, y;
    unsigned char r, g, b, a;
    float u, v;
};

// Every test gets its own context with the shared GL state cache and matrix stacks reset in SetUp.
// TearDown empties the caches and the pool while that context still exists, because releasing
// programs and textures needs one.
class GLProgramStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion here ends SetUp, and gtest then skips the test body but still runs
        // TearDown.
        ASSERT_TRUE(ctx.ok());
        // The GL:: cache lives outside the fixture and would otherwise still describe the previous
        // test's context. A matching stale entry would make it skip a call that the new context
        // needs.
        GL::invalidateStateCache();
        GL::resetStats();
        Director* director = Director::getInstance();
        // With both stacks at identity and Mat4() passed to apply, quad positions are clip
        // coordinates already, so corners at -1 and 1 fall on the edges of the surface.
        director->loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
        director->loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        // Source times one plus destination times zero: a drawn pixel is exactly what the shader
        // wrote, alpha included, whatever was there before.
        GL::blendFunc(GL_ONE, GL_ZERO);
    }

    void TearDown() override
    {
        // The enabled arrays point into this fixture's quad, so they are switched off before it is
        // destroyed.
        GL::enableVertexAttribs(0);
        // The pool is emptied before the caches go, and once more after them, so that nothing
        // autoreleased during the teardown itself waits until the context is gone.
        PoolManager::getInstance()->getCurrentPool()->clear();
        // States hold references to their programs, so the state cache goes before the program
        // cache.
        GLProgramStateCache::destroyInstance();
        GLProgramCache::destroyInstance();
        Director::destroyInstance();
        PoolManager::getInstance()->getCurrentPool()->clear();
        for (GLuint texture : textures)
            GL::deleteTexture(texture);
    }

    // Makes a 1x1 texture, so any coordinate samples the same colour and expected pixels can be
    // worked out by hand. The name is recorded for deletion in TearDown. The texture is left
    // unbound: a test has to bind it before drawing.
    GLuint solidTexture(unsigned char r, unsigned char g, unsigned char b, unsigned char a)
    {
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        const unsigned char pixel[4] = {r, g, b, a};
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        // GL's default minifying filter reads mipmaps. With only level 0 present the texture would
        // be incomplete and sample as black.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glBindTexture(GL_TEXTURE_2D, 0);
        // The cache does not know about the raw bind above.
        GL::invalidateStateCache();
        textures.push_back(texture);
        return texture;
    }

    // Points the state's position, colour and coordinate at the quad.
    void setQuadPointers(GLProgramState* state)
    {
        // The stride is 20 bytes: 8 of position, 4 of colour, 8 of coordinate. The pointers are
        // client memory inside the fixture, which GL reads at draw time, so quad must be filled
        // before the draw.
        const GLsizei stride = sizeof(V2F_C4B_T2F);
        state->setVertexAttribPointer("a_position", 2, GL_FLOAT, GL_FALSE, stride, &quad[0].x);
        // Normalized: a byte of 255 reaches the shader as 1.0 and 128 as about 0.502.
        state->setVertexAttribPointer("a_color", 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, &quad[0].r);
        state->setVertexAttribPointer("a_texCoord", 2, GL_FLOAT, GL_FALSE, stride, &quad[0].u);
    }

    // Corners go top left, bottom left, top right, bottom right, the order in which a strip covers
    // the whole square. The coordinate is minCoord at the left and bottom edges and maxCoord at
    // the right and top, so setQuad(0, 1, ...) gives the top left corner (0, 1).
    void setQuad(float minCoord, float maxCoord, unsigned char r, unsigned char g, unsigned char b, unsigned char a)
    {
        const float xs[4] = {-1, -1, 1, 1};
        const float ys[4] = {1, -1, 1, -1};
        for (int i = 0; i < 4; ++i) {
            quad[i] = V2F_C4B_T2F{xs[i], ys[i], r, g, b, a, xs[i] < 0 ? minCoord : maxCoord,
                                  ys[i] < 0 ? minCoord : maxCoord};
        }
    }

    // Compares the packed pixels one byte at a time, so that a rounding difference in one channel
    // cannot carry into the next. The tolerance is in steps of 1/255.
    static void expectPixelNear(uint32_t actual, uint32_t expected, int tolerance = 2)
    {
        for (int shift = 0; shift < 32; shift += 8) {
            int a = static_cast<int>((actual >> shift) & 0xFF);
            int e = static_cast<int>((expected >> shift) & 0xFF);
            EXPECT_LE(std::abs(a - e), tolerance) << std::hex << "pixel 0x" << actual << " expected 0x" << expected;
        }
    }

    // Destroyed only after TearDown has run, so the GL calls there still have their context.
    corvid::test::GLTestContext ctx{32, 32};
    V2F_C4B_T2F quad[4] = {};
    std::vector<GLuint> textures;
};

// CC_MVPMatrix is used without a declaration, as is CC_Texture0 in a fragment shader below.
// createWithByteArrays has to supply them or the source would not compile.
const char* kVertex = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
varying vec2 v_texCoord;
void main() { gl_Position = CC_MVPMatrix * a_position; v_texCoord = a_texCoord; }
)";

TEST_F(GLProgramStateTest, AppliedStateDrawsWithItsUniformAttributesAndTexture)
{
    GLProgramState* state = GLProgramState::getOrCreateWithGLProgramName("ShaderPositionTexture_uColor");
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->getUniformCount(), 1);

    setQuad(0, 1, 255, 255, 255, 255);
    setQuadPointers(state); // a_color is not in this program: ignored
    // Three pointers were offered but only two bits are set, so the ignored a_color leaves no
    // trace in the mask.
    EXPECT_EQ(state->getVertexAttribsFlags(), static_cast<uint32_t>(GL::VERTEX_ATTRIB_FLAG_POSITION | GL::VERTEX_ATTRIB_FLAG_TEX_COORD));
    state->setUniformVec4("u_color", Vec4(1.0f, 0.5f, 1.0f, 1.0f));

    // The program's texture is read from unit 0, which the caller binds; the state is given no
    // texture here.
    GL::bindTexture2D(solidTexture(200, 100, 50, 255));
    state->apply(Mat4());
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // Texture times u_color: 200 * 1.0, 100 * 0.5 and 50 * 1.0 give (200, 50, 50).
    expectPixelNear(ctx.pixel(16, 16), rgba(200, 50, 50, 255));
    EXPECT_EQ(GL::enabledVertexAttribs(), state->getVertexAttribsFlags());

    // Unchanged values cost no GL call on the next apply.
    GL::resetStats();
    state->apply(Mat4());
    // Zero also covers the matrix, which is the same as in the first apply.
    EXPECT_EQ(GL::stats().uniformUploads, 0u);
    EXPECT_EQ(GL::stats().useProgram, 0u);
    EXPECT_EQ(GL::stats().enableVertexAttrib, 0u);

    // A changed one does, and it shows.
    state->setUniformVec4("u_color", Vec4(0.0f, 1.0f, 0.0f, 1.0f));
    state->apply(Mat4());
    // Exactly one upload: u_color alone, not the unchanged matrix with it.
    EXPECT_EQ(GL::stats().uniformUploads, 1u);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // The texture's (200, 100, 50) times (0, 1, 0). A pixel away from the centre shows that the
    // quad reaches there too.
    expectPixelNear(ctx.pixel(5, 27), rgba(0, 100, 0, 255));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLProgramStateTest, SamplerUniformsGetTheirOwnUnits)
{
    // The result is base * mask + second, so each of the three units leaves its own mark on the
    // pixel.
    const char* fragment = R"(
varying vec2 v_texCoord;
uniform sampler2D u_mask;
uniform sampler2D u_second;
void main() { gl_FragColor = texture2D(CC_Texture0, v_texCoord) * texture2D(u_mask, v_texCoord) + texture2D(u_second, v_texCoord); }
)";
    GLProgram* program = GLProgram::createWithByteArrays(kVertex, fragment);
    ASSERT_NE(program, nullptr);
    GLProgramState* state = GLProgramState::create(program);
    ASSERT_NE(state, nullptr);

    const GLuint base = solidTexture(255, 128, 255, 255);
    const GLuint mask = solidTexture(0, 255, 255, 255);
    const GLuint black = solidTexture(0, 0, 0, 0);

    // Samplers not given a texture yet send nothing: the texture bound on
    // unit 0 stays.
    GL::bindTexture2D(base);
    // Reset after the bind above, so the count covers only what apply does.
    GL::resetStats();
    state->apply(Mat4());
    EXPECT_EQ(GL::boundTexture2D(0), static_cast<GLint>(base));
    EXPECT_EQ(GL::stats().bindTexture, 0u);

    state->setUniformTexture("u_mask", mask);
    state->setUniformTexture("u_second", black);
    // Units are handed out in the order in which samplers first get a texture, starting at 1,
    // since unit 0 belongs to CC_Texture0.
    EXPECT_EQ(state->getTextureUnit("u_mask"), 1);
    EXPECT_EQ(state->getTextureUnit("u_second"), 2);
    // The same sampler keeps its unit; the location form finds it by name.
    state->setUniformTexture("u_mask", mask);
    state->setUniformTexture(program->getUniformLocation("u_mask"), mask);
    EXPECT_EQ(state->getTextureUnit("u_mask"), 1);
    EXPECT_EQ(state->getUniformValue("u_mask")->getTextureUnit(), 1u);

    setQuad(0, 1, 255, 255, 255, 255);
    state->setVertexAttribPointer("a_position", 2, GL_FLOAT, GL_FALSE, sizeof(V2F_C4B_T2F), &quad[0].x);
    state->setVertexAttribPointer("a_texCoord", 2, GL_FLOAT, GL_FALSE, sizeof(V2F_C4B_T2F), &quad[0].u);
    GL::bindTexture2D(base);
    state->apply(Mat4());
    EXPECT_EQ(GL::boundTexture2D(0), static_cast<GLint>(base));
    EXPECT_EQ(GL::boundTexture2D(1), static_cast<GLint>(mask));
    EXPECT_EQ(GL::boundTexture2D(2), static_cast<GLint>(black));
    GLint unit = -1;
    // Asks GL itself: a sampler uniform holds the unit number, not the texture name.
    glGetUniformiv(program->getProgram(), program->getUniformLocation("u_mask"), &unit);
    EXPECT_EQ(unit, 1);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // Base (255, 128, 255) times mask (0, 1, 1) gives (0, 128, 255), and the black texture adds
    // nothing.
    expectPixelNear(ctx.pixel(16, 16), rgba(0, 128, 255, 255));
}

TEST_F(GLProgramStateTest, DrawNodeProgramReadsTheCoordinateFromSlotTwo)
{
    // Coordinates run from -2 to 2 across the surface: only the middle,
    // where their length is at most 1, is drawn. If the coordinate did not
    // arrive on slot 2 the whole quad would be filled.
    GLProgramState* state = GLProgramState::getOrCreateWithGLProgramName("ShaderPositionLengthTextureColor");
    ASSERT_NE(state, nullptr);
    ASSERT_NE(state->getVertexAttribValue("a_texCoord"), nullptr);
    // A pixel's coordinate is (p + 0.5) / 8 - 2 on each axis. Pixel 16 gives 0.06 and pixel 20
    // gives 0.56, both inside length 1; pixel 1 gives -1.81, well outside. Red 255 times alpha
    // 128/255 is the 128 expected below.
    setQuad(-2, 2, 255, 0, 0, 128);
    setQuadPointers(state);
    EXPECT_EQ(state->getVertexAttribsFlags(), static_cast<uint32_t>(GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX));
    state->apply(Mat4());
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

    // Colour premultiplied by its alpha.
    expectPixelNear(ctx.pixel(16, 16), rgba(128, 0, 0, 128));
    expectPixelNear(ctx.pixel(1, 1), rgba(0, 0, 0, 0));
    expectPixelNear(ctx.pixel(30, 30), rgba(0, 0, 0, 0));
    expectPixelNear(ctx.pixel(16, 29), rgba(0, 0, 0, 0)); // length ~1.8 on the axis
    expectPixelNear(ctx.pixel(16, 20), rgba(128, 0, 0, 128));
}

TEST_F(GLProgramStateTest, SharedStatesComeFromTheCache)
{
    GLProgramState* a = GLProgramState::getOrCreateWithGLProgramName("ShaderLabelNormal");
    GLProgramState* b = GLProgramState::getOrCreateWithGLProgramName("ShaderLabelNormal");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    // Looking up by program finds the same entry as looking up by name.
    EXPECT_EQ(a, GLProgramState::getOrCreateWithGLProgram(GLProgramCache::getInstance()->getGLProgram("ShaderLabelNormal")));
    EXPECT_EQ(a->getReferenceCount(), 1u); // the cache's only reference, not autoreleased
    EXPECT_EQ(GLProgramState::getOrCreateWithGLProgramName("NoSuchProgram"), nullptr);

    // Set through one pointer and applied through the other, which works only because both are the
    // same object.
    a->setUniformVec4("u_textColor", Vec4(0.25f, 0.5f, 0.75f, 1.0f));
    GLProgram* program = b->getGLProgram();
    b->apply(Mat4());
    std::vector<float> value(4);
    glGetUniformfv(program->getProgram(), program->getUniformLocation("u_textColor"), value.data());
    // Exact comparison is fine here: these four values have exact binary representations.
    EXPECT_EQ(value, (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));

    // A private state is another object with its own values.
    GLProgramState* own = GLProgramState::create(program);
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, a);
    EXPECT_EQ(GLProgramState::create(nullptr), nullptr);

    // Destroying the cache releases the shared states and their programs.
    const unsigned int programRefs = program->getReferenceCount();
    GLProgramStateCache::destroyInstance();
    EXPECT_EQ(program->getReferenceCount(), programRefs - 1);
}

TEST_F(GLProgramStateTest, SettersIgnoreUnknownNamesAndLocations)
{
    GLProgramState* state = GLProgramState::getOrCreateWithGLProgramName("ShaderPosition_uColor");
    ASSERT_NE(state, nullptr);
    const ssize_t count = state->getUniformCount();
    EXPECT_EQ(count, 2);
    state->setUniformFloat("u_nothing", 1.0f);
    state->setUniformFloat(9999, 1.0f);
    state->setUniformTexture("u_nothing", 7u);
    state->setVertexAttribPointer("a_nothing", 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    // An unknown name must not add an entry, or apply would have a value with no uniform to send
    // it to.
    EXPECT_EQ(state->getUniformCount(), count);
    EXPECT_EQ(state->getUniformValue("u_nothing"), nullptr);
    EXPECT_EQ(state->getTextureUnit("u_nothing"), -1);
    EXPECT_EQ(state->getVertexAttribsFlags(), 0u);

    // By location, the same value as by name.
    GLProgram* program = state->getGLProgram();
    state->setUniformFloat(program->getUniformLocation("u_pointSize"), 3.0f);
    GL::resetStats();
    state->apply(Mat4());
    float size = 0;
    // Read back from GL, so this covers the upload and not just the stored value.
    glGetUniformfv(program->getProgram(), program->getUniformLocation("u_pointSize"), &size);
    EXPECT_EQ(size, 3.0f);
    // No attribute pointer set: nothing is enabled.
    EXPECT_EQ(GL::stats().enableVertexAttrib, 0u);
}

TEST_F(GLProgramStateTest, AttributePointersSetTheirBitsAndApplyEnablesExactlyThose)
{
    const char* vertex = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord1;
varying vec2 v_uv;
void main() { gl_Position = CC_MVPMatrix * a_position; v_uv = a_texCoord1; }
)";
    const char* fragment = "varying vec2 v_uv;\nvoid main() { gl_FragColor = vec4(v_uv, 0.0, 1.0); }\n";
    GLProgram* program = GLProgram::createWithByteArrays(vertex, fragment);
    ASSERT_NE(program, nullptr);
    GLProgramState* state = GLProgramState::create(program);
    EXPECT_EQ(state->getVertexAttribCount(), 2);

    setQuad(0, 1, 0, 0, 0, 255);
    state->setVertexAttribPointer("a_texCoord1", 2, GL_FLOAT, GL_FALSE, sizeof(V2F_C4B_T2F), &quad[0].u);
    // The bit is one shifted by the attribute's slot: a_texCoord1 sits in slot 3.
    EXPECT_EQ(state->getVertexAttribsFlags(), 1u << 3);

    // The colour array starts enabled although this state has no use for it, so applying must
    // switch arrays off as well as on.
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_COLOR | GL::VERTEX_ATTRIB_FLAG_TEX_COORD1);
    state->applyAttributes();
    EXPECT_EQ(GL::enabledVertexAttribs(), 1u << 3);
    // Asks GL rather than the cached mask, which could be wrong in the same way as the code under
    // test. Eight is the number of slots GLES2 guarantees.
    for (GLuint i = 0; i < 8; ++i) {
        GLint enabled = 0;
        glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
        EXPECT_EQ(enabled != 0, i == 3) << i;
    }
    GLvoid* pointer = nullptr;
    glGetVertexAttribPointerv(3, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
    EXPECT_EQ(pointer, static_cast<GLvoid*>(&quad[0].u));

    // applyAttributes(false) sets pointers but leaves the enables alone.
    GL::enableVertexAttribs(0);
    state->applyAttributes(false);
    EXPECT_EQ(GL::enabledVertexAttribs(), 0u);
}

TEST_F(GLProgramStateTest, UnsupportedUniformTypesSendNothing)
{
    // Both uniforms feed the output; the compiler could drop an unused one, and the count below
    // would then fall short.
    const char* fragment = R"(
varying vec2 v_texCoord;
uniform mat3 u_rotation;
uniform ivec2 u_cells;
void main() { gl_FragColor = vec4(u_rotation[1], float(u_cells.x)); }
)";
    GLProgram* program = GLProgram::createWithByteArrays(kVertex, fragment);
    ASSERT_NE(program, nullptr);
    GLProgramState* state = GLProgramState::create(program);
    // CC_MVPMatrix is in the vertex shader but is not counted: only the program's own uniforms get
    // a value in the state.
    EXPECT_EQ(state->getUniformCount(), 2);
    // Makes the program current and deals with the matrix before the counters are reset, so that
    // only applyUniforms is measured.
    state->applyGLProgram(Mat4());
    GL::resetStats();
    state->applyUniforms();
    EXPECT_EQ(GL::stats().uniformUploads, 0u);
}

TEST_F(GLProgramStateTest, CallbacksRunInPlaceOfStoredValues)
{
    GLProgramState* state = GLProgramState::create(GLProgramCache::getInstance()->getGLProgram("ShaderPositionTexture_uColor"));
    ASSERT_NE(state, nullptr);
    int uniformCalls = 0;
    // The callbacks capture locals by reference, so this state must not be applied once the test
    // has returned. Being private, it is not handed to others by the state cache.
    state->setUniformCallback("u_color", [&](GLProgram* program, Uniform* uniform) {
        ++uniformCalls;
        program->setUniformLocationWith4f(uniform->location, 1, 1, 0, 1);
    });
    int attribCalls = 0;
    state->setVertexAttribCallback("a_position", [&](VertexAttrib* attrib) {
        ++attribCalls;
        EXPECT_EQ(attrib->index, 0u);
    });
    // A callback sets the attribute's enable bit just as a pointer does: slot 0, so bit 0.
    EXPECT_EQ(state->getVertexAttribsFlags(), 1u);
    state->apply(Mat4());
    EXPECT_EQ(uniformCalls, 1);
    EXPECT_EQ(attribCalls, 1);
    EXPECT_TRUE(state->getUniformValue("u_color")->usesCallback());

    // A stored value replaces the callback.
    state->setUniformVec4("u_color", Vec4(0, 0, 1, 1));
    state->apply(Mat4());
    EXPECT_EQ(uniformCalls, 1);
    EXPECT_FALSE(state->getUniformValue("u_color")->usesCallback());
}

TEST_F(GLProgramStateTest, ChangingTheProgramStartsFromItsOwnUniforms)
{
    GLProgramCache* cache = GLProgramCache::getInstance();
    GLProgramState* state = GLProgramState::create(cache->getGLProgram("ShaderLabelOutline"));
    ASSERT_NE(state, nullptr);
    // The name 1 is only stored. The state is never applied with it, so no such texture needs to
    // exist.
    state->setUniformTexture("u_textColor", 1u); // wrong type, but records a unit
    setQuad(0, 1, 0, 0, 0, 255);
    setQuadPointers(state);
    EXPECT_NE(state->getVertexAttribsFlags(), 0u);

    GLProgram* uColor = cache->getGLProgram("ShaderPositionTexture_uColor");
    state->setGLProgram(uColor);
    EXPECT_EQ(state->getGLProgram(), uColor);
    EXPECT_EQ(state->getUniformCount(), 1);
    // Names of the old program are gone: they must not land on whatever
    // uniform of the new program shares their location.
    EXPECT_EQ(state->getUniformValue("u_effectColor"), nullptr);
    EXPECT_EQ(state->getUniformValue("u_textColor"), nullptr);
    EXPECT_NE(state->getUniformValue("u_color"), nullptr);
    // No attribute of the new program has a pointer yet.
    EXPECT_EQ(state->getVertexAttribsFlags(), 0u);
    // The sampler units are forgotten with the values, so a unit taken under the old program is
    // not reported for the new one.
    EXPECT_EQ(state->getTextureUnit("u_textColor"), -1);
}

TEST_F(GLProgramStateTest, StatesSurviveRebuildingTheBuiltInPrograms)
{
    GLProgramState* state = GLProgramState::getOrCreateWithGLProgramName("ShaderPositionTexture_uColor");
    ASSERT_NE(state, nullptr);
    setQuad(0, 1, 255, 255, 255, 255);
    setQuadPointers(state);
    state->setUniformVec4("u_color", Vec4(0.0f, 0.0f, 1.0f, 1.0f));
    GL::bindTexture2D(solidTexture(255, 255, 200, 255));
    state->apply(Mat4());
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    expectPixelNear(ctx.pixel(16, 16), rgba(0, 0, 200, 255));

    // A lost context: the programs are rebuilt in place, their attribute and
    // uniform records made anew. The state follows them and keeps its values.
    GLuint oldName = state->getGLProgram()->getProgram();
    GLProgramCache::getInstance()->reloadDefaultGLPrograms();
    glDeleteProgram(oldName);
    // The cache still describes the old program and bindings, and a stale match would suppress
    // calls that are now needed.
    GL::invalidateStateCache();
    // Without this the pixel from the first draw, which has the same colour, would let the check
    // below pass even if nothing was drawn.
    glClear(GL_COLOR_BUFFER_BIT);
    GL::bindTexture2D(textures.back());
    // u_color is not set again. A newly linked program starts with its uniforms at zero, so the
    // blue pixel shows that the state sent its stored value once more.
    state->apply(Mat4());
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    expectPixelNear(ctx.pixel(16, 16), rgba(0, 0, 200, 255));
    // The stored value must point at the rebuilt uniform record, not the one that the reload
    // replaced.
    EXPECT_EQ(state->getUniformValue("u_color")->getUniform(),
              state->getGLProgram()->getUniform("u_color"));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
