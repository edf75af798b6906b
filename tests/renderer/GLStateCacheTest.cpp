// The GL state cache on a real Mesa context: redundant program, blend,
// texture, attribute and VAO changes make no GL call (the cache's call
// counters say so, and GL's own state agrees), and everything reaches GL
// again after invalidateStateCache.

#include "base/AutoreleasePool.h"
#include "base/Configuration.h"
#include "director/Director.h"
#include "renderer/GLExtensions.h"
#include "renderer/GLStateCache.h"
#include "support/GLTestContext.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <utility>

namespace {

using namespace cc;

class GLStateCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ctx.ok());
        GLExtensions::reload();
        GL::invalidateStateCache();
        // The active unit survives invalidation: start from a known one.
        GL::activeTexture(GL_TEXTURE0);
        glActiveTexture(GL_TEXTURE0);
        GL::resetStats();
    }

    void TearDown() override
    {
        GLExtensions::setVertexArrayObjectDisabledForTesting(false);
        Director::destroyInstance();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    static GLint boundTextureOnUnit(GLuint unit)
    {
        GLint active = 0;
        glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
        glActiveTexture(GL_TEXTURE0 + unit);
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        glActiveTexture(static_cast<GLenum>(active));
        return bound;
    }

    // A trivially linked program: glUseProgram refuses unlinked ones.
    static GLuint linkedProgram()
    {
        const char* vertex = "void main() { gl_Position = vec4(0.0); }";
        const char* fragment = "void main() { gl_FragColor = vec4(1.0); }";
        GLuint program = glCreateProgram();
        for (auto stage : {std::make_pair(GL_VERTEX_SHADER, vertex), std::make_pair(GL_FRAGMENT_SHADER, fragment)}) {
            GLuint shader = glCreateShader(stage.first);
            glShaderSource(shader, 1, &stage.second, nullptr);
            glCompileShader(shader);
            glAttachShader(program, shader);
            glDeleteShader(shader);
        }
        glLinkProgram(program);
        return program;
    }

    static bool attribEnabled(GLuint index)
    {
        GLint enabled = 0;
        glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
        return enabled != 0;
    }

    corvid::test::GLTestContext ctx{16, 16};
};

TEST_F(GLStateCacheTest, UseProgramSkipsTheCurrentProgramAndReissuesAfterInvalidation)
{
    GLuint a = linkedProgram();
    GLuint b = linkedProgram();

    GL::useProgram(a);
    GL::useProgram(a);
    EXPECT_EQ(GL::stats().useProgram, 1u);
    GL::useProgram(b);
    GL::useProgram(a);
    EXPECT_EQ(GL::stats().useProgram, 3u);
    EXPECT_EQ(GL::currentProgram(), static_cast<GLint>(a));

    GL::invalidateStateCache();
    EXPECT_EQ(GL::currentProgram(), -1);
    GL::useProgram(a);
    EXPECT_EQ(GL::stats().useProgram, 4u);

    // Deleting the current program forgets it, so using a program with the
    // same (recycled) name later reaches GL.
    GL::deleteProgram(a);
    EXPECT_EQ(GL::currentProgram(), -1);
    EXPECT_EQ(GL::stats().deleteProgram, 1u);
    GL::useProgram(b);
    GL::useProgram(b);
    EXPECT_EQ(GL::stats().useProgram, 5u);
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, static_cast<GLint>(b));
    GL::deleteProgram(b);
}

TEST_F(GLStateCacheTest, BlendFuncSkipsTheRememberedPair)
{
    // ONE, ZERO disables blending, once.
    GL::blendFunc(GL_ONE, GL_ZERO);
    GL::blendFunc(GL_ONE, GL_ZERO);
    EXPECT_EQ(GL::stats().disableBlend, 1u);
    EXPECT_EQ(GL::stats().blendFunc, 0u);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));

    GL::blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    GL::blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(GL::stats().enableBlend, 1u);
    EXPECT_EQ(GL::stats().blendFunc, 1u);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    GLint src = 0, dst = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &src);
    glGetIntegerv(GL_BLEND_DST_RGB, &dst);
    EXPECT_EQ(src, GL_SRC_ALPHA);
    EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA);

    // Something else changed the blend state behind the cache's back:
    // blendResetToCache puts the remembered pair back.
    glBlendFunc(GL_ONE, GL_ONE);
    glBlendEquation(GL_FUNC_SUBTRACT);
    GL::blendResetToCache();
    glGetIntegerv(GL_BLEND_SRC_RGB, &src);
    glGetIntegerv(GL_BLEND_DST_RGB, &dst);
    GLint equation = 0;
    glGetIntegerv(GL_BLEND_EQUATION_RGB, &equation);
    EXPECT_EQ(src, GL_SRC_ALPHA);
    EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(equation, GL_FUNC_ADD);

    GL::invalidateStateCache();
    GL::resetStats();
    GL::blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(GL::stats().blendFunc, 1u);

    // After an invalidation there is no pair to go back to: only the
    // equation is reset, no invalid enum reaches GL.
    GL::invalidateStateCache();
    GL::blendResetToCache();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLStateCacheTest, TextureBindsAreSkippedPerUnit)
{
    GLuint textures[2];
    glGenTextures(2, textures);
    const GLuint t = textures[0];

    GL::bindTexture2DN(1, t);
    GL::bindTexture2DN(0, t);
    EXPECT_EQ(GL::stats().bindTexture, 2u);
    EXPECT_EQ(GL::stats().activeTexture, 2u);
    GL::bindTexture2DN(0, t);
    GL::bindTexture2D(t);
    EXPECT_EQ(GL::stats().bindTexture, 2u);
    EXPECT_EQ(GL::stats().activeTexture, 2u);
    EXPECT_EQ(boundTextureOnUnit(0), static_cast<GLint>(t));
    EXPECT_EQ(boundTextureOnUnit(1), static_cast<GLint>(t));

    // The active unit stays where the last bind put it.
    GL::bindTexture2DN(2, textures[1]);
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE2);
    EXPECT_EQ(GL::boundTexture2D(2), static_cast<GLint>(textures[1]));

    // A cube map on a unit does not count as that unit's 2-D texture.
    GLuint cube = 0;
    glGenTextures(1, &cube);
    GL::bindTextureN(0, cube, GL_TEXTURE_CUBE_MAP);
    EXPECT_EQ(GL::boundTexture2D(0), static_cast<GLint>(t));
    glDeleteTextures(1, &cube);

    glDeleteTextures(2, textures);
}

TEST_F(GLStateCacheTest, DeletedTextureIsForgottenOnEveryUnit)
{
    GLuint t = 0;
    glGenTextures(1, &t);
    GL::bindTexture2DN(0, t);
    GL::bindTexture2DN(2, t);
    GL::deleteTexture(t);
    EXPECT_EQ(GL::stats().deleteTexture, 1u);
    EXPECT_EQ(GL::boundTexture2D(0), -1);
    EXPECT_EQ(GL::boundTexture2D(2), -1);

    // GL recycles names: a new texture with the same name must be bound.
    GLuint again = 0;
    glGenTextures(1, &again);
    GL::resetStats();
    GL::bindTexture2DN(0, again);
    EXPECT_EQ(GL::stats().bindTexture, 1u);
    EXPECT_EQ(boundTextureOnUnit(0), static_cast<GLint>(again));
    GL::deleteTexture(again);
}

TEST_F(GLStateCacheTest, TextureBindsReachGLAgainAfterInvalidation)
{
    GLuint t = 0;
    glGenTextures(1, &t);
    GL::bindTexture2D(t);
    GL::invalidateStateCache();
    // Something else unbinds it; the cache no longer claims to know.
    glBindTexture(GL_TEXTURE_2D, 0);
    GL::resetStats();
    GL::bindTexture2D(t);
    EXPECT_EQ(GL::stats().bindTexture, 1u);
    EXPECT_EQ(boundTextureOnUnit(0), static_cast<GLint>(t));
    GL::deleteTexture(t);
}

TEST_F(GLStateCacheTest, EnableVertexAttribsTouchesOnlyChangedAttributes)
{
    struct Step {
        uint32_t flags;
        unsigned int enables; // cumulative glEnableVertexAttribArray calls
        unsigned int disables;
    };
    const Step steps[] = {
        {3, 2, 0},  // 0 and 1
        {7, 3, 0},  // only 2 is new
        {7, 3, 0},  // nothing
        {5, 3, 1},  // 1 goes
        {0, 3, 3},  // 0 and 2 go
        {GL::VERTEX_ATTRIB_FLAG_NORMAL | GL::VERTEX_ATTRIB_FLAG_POSITION, 5, 3},
    };
    for (const Step& step : steps) {
        GL::enableVertexAttribs(step.flags);
        EXPECT_EQ(GL::stats().enableVertexAttrib, step.enables) << "flags " << step.flags;
        EXPECT_EQ(GL::stats().disableVertexAttrib, step.disables) << "flags " << step.flags;
        EXPECT_EQ(GL::enabledVertexAttribs(), step.flags);
        for (GLuint i = 0; i < 8; ++i)
            EXPECT_EQ(attribEnabled(i), (step.flags >> i & 1u) != 0) << "attribute " << i << " flags " << step.flags;
    }

    // After invalidation the cache believes nothing is enabled, so asking
    // for the same attributes issues the enables again.
    GL::invalidateStateCache();
    GL::resetStats();
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_NORMAL | GL::VERTEX_ATTRIB_FLAG_POSITION);
    EXPECT_EQ(GL::stats().enableVertexAttrib, 2u);
    GL::enableVertexAttribs(0);
}

TEST_F(GLStateCacheTest, ExtensionsComeFromTheContext)
{
    ASSERT_TRUE(GLExtensions::isLoaded());
    // Mesa's ES 2 contexts have vertex array objects.
    EXPECT_TRUE(GLExtensions::hasExtension("GL_OES_vertex_array_object"));
    EXPECT_TRUE(GLExtensions::supportsVertexArrayObject());
    // Whole names only: a prefix of a listed extension is not one.
    EXPECT_FALSE(GLExtensions::hasExtension("GL_OES_vertex_array"));
    EXPECT_FALSE(GLExtensions::hasExtension(""));

    GLuint vao = 0;
    GLExtensions::genVertexArrays(1, &vao);
    EXPECT_NE(vao, 0u);
    GLExtensions::bindVertexArray(vao);
    GLint bound = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING_OES, &bound);
    EXPECT_EQ(bound, static_cast<GLint>(vao));
    GLExtensions::bindVertexArray(0);
    GLExtensions::deleteVertexArrays(1, &vao);

    // Without the extension the wrappers do nothing and gen gives 0.
    GLExtensions::setVertexArrayObjectDisabledForTesting(true);
    GLuint none = 123;
    GLExtensions::genVertexArrays(1, &none);
    EXPECT_EQ(none, 0u);
    GLExtensions::setVertexArrayObjectDisabledForTesting(false);

    // Buffer mapping, where the context has it.
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, 64, nullptr, GL_STREAM_DRAW);
    void* mapped = GLExtensions::mapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY_OES);
    EXPECT_EQ(mapped != nullptr, GLExtensions::supportsMapBuffer());
    if (mapped) {
        std::memset(mapped, 0x5A, 64);
        EXPECT_EQ(GLExtensions::unmapBuffer(GL_ARRAY_BUFFER), GL_TRUE);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDeleteBuffers(1, &buffer);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLStateCacheTest, ExtensionsNeedACurrentContext)
{
    // A thread with no current context gets nothing, and loading again
    // once one is current works.
    GLExtensions::reset();
    bool loadedWithout = true;
    std::thread([&] { loadedWithout = GLExtensions::load(); }).join();
    EXPECT_FALSE(loadedWithout);
    EXPECT_FALSE(GLExtensions::isLoaded());
    EXPECT_TRUE(GLExtensions::supportsVertexArrayObject()); // lazy load on this thread
    EXPECT_TRUE(GLExtensions::isLoaded());
}

TEST_F(GLStateCacheTest, BindVAOFollowsConfigurationAndExtension)
{
    Configuration::getInstance()->gatherGPUInfo(Configuration::GLReader{
        [](unsigned int name) { return glGetString(name); },
        [](unsigned int name, int* value) { glGetIntegerv(name, value); }});
    ASSERT_TRUE(Configuration::getInstance()->supportsShareableVAO());

    GLuint vaos[2];
    GLExtensions::genVertexArrays(2, vaos);
    GL::bindVAO(vaos[0]);
    GL::bindVAO(vaos[0]);
    EXPECT_EQ(GL::stats().bindVAO, 1u);
    GLint bound = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING_OES, &bound);
    EXPECT_EQ(bound, static_cast<GLint>(vaos[0]));

    // enableVertexAttribs unbinds the VAO first.
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING_OES, &bound);
    EXPECT_EQ(bound, 0);
    EXPECT_EQ(GL::boundVAO(), 0u);
    EXPECT_EQ(GL::stats().bindVAO, 2u);

    // Without the extension's entry points nothing is bound, whatever the
    // configuration says.
    GLExtensions::setVertexArrayObjectDisabledForTesting(true);
    GL::bindVAO(vaos[1]);
    EXPECT_EQ(GL::stats().bindVAO, 2u);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING_OES, &bound);
    EXPECT_EQ(bound, 0);
    GLExtensions::setVertexArrayObjectDisabledForTesting(false);
    GLExtensions::deleteVertexArrays(2, vaos);
    GL::enableVertexAttribs(0);
}

TEST_F(GLStateCacheTest, InvalidationResetsTheDirectorMatrixStacks)
{
    Director* director = Director::getInstance();
    Mat4 scaled;
    scaled.m[0] = 3.0f;
    director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, scaled);
    GL::invalidateStateCache();
    EXPECT_EQ(director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW).m[0], 1.0f);
    // And a single matrix is left: popping keeps the identity.
    director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    EXPECT_EQ(director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW).m[0], 1.0f);
}

} // namespace
