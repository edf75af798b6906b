#pragma once
// Shared set-up of the renderer and command tests: a GL context with the
// engine's caches reset for it, a 64 x 64 orthographic projection on the
// director's stack, a quad program, raw GL textures and quad records.

#include "support/GLTestContext.h"

#include "base/AutoreleasePool.h"
#include "base/Configuration.h"
#include "director/Director.h"
#include "math/Mat4.h"
#include "renderer/GLExtensions.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLProgramStateCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/VertexTypes.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <pthread.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace corvid::test {

// Positions in pixels (the projection maps 0..64 onto the surface), the
// vertex colour times the texture.
inline const char* kQuadVertexShader = R"(
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;
varying vec4 v_color;
varying vec2 v_texCoord;
void main()
{
    gl_Position = CC_PMatrix * a_position;
    v_color = a_color;
    v_texCoord = a_texCoord;
}
)";

inline const char* kQuadFragmentShader = R"(
varying vec4 v_color;
varying vec2 v_texCoord;
void main()
{
    gl_FragColor = v_color * texture2D(CC_Texture0, v_texCoord);
}
)";

// The same with a user uniform, which makes quad commands unbatchable.
inline const char* kTintFragmentShader = R"(
uniform vec4 u_tint;
varying vec4 v_color;
varying vec2 v_texCoord;
void main()
{
    gl_FragColor = v_color * texture2D(CC_Texture0, v_texCoord) * u_tint;
}
)";

// Tells the configuration what the context offers, optionally hiding the
// vertex-array-object extension from it.
inline void gatherGPUInfo(bool hideVAO)
{
    cc::Configuration::GLReader reader;
    reader.getString = [hideVAO](unsigned int name) -> const unsigned char* {
        const unsigned char* text = glGetString(name);
        if (name != GL_EXTENSIONS || !hideVAO || !text)
            return text;
        static std::string filtered;
        filtered = reinterpret_cast<const char*>(text);
        for (size_t at; (at = filtered.find("vertex_array_object")) != std::string::npos;)
            filtered.replace(at, 19, "no_vertex_arrays___");
        return reinterpret_cast<const unsigned char*>(filtered.c_str());
    };
    reader.getIntegerv = [](unsigned int name, int* value) { glGetIntegerv(name, value); };
    cc::Configuration::getInstance()->gatherGPUInfo(reader);
}

// The generic attributes of the vertex array bound now that are enabled,
// read client memory (no array buffer named) and point into the calling
// thread's stack: memory of a call that has returned, which a later draw
// or a driver that reads arrays late would read overwritten.
inline std::vector<int> attributesIntoTheStack()
{
    pthread_attr_t attr;
    void* stackLow = nullptr;
    size_t stackSize = 0;
    if (pthread_getattr_np(pthread_self(), &attr) != 0)
        return {-1};
    pthread_attr_getstack(&attr, &stackLow, &stackSize);
    pthread_attr_destroy(&attr);
    const uintptr_t low = reinterpret_cast<uintptr_t>(stackLow);
    GLint count = 0;
    glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &count);
    std::vector<int> found;
    for (GLint i = 0; i < count; ++i) {
        GLint enabled = 0, buffer = 0;
        glGetVertexAttribiv(GLuint(i), GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
        glGetVertexAttribiv(GLuint(i), GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &buffer);
        void* pointer = nullptr;
        glGetVertexAttribPointerv(GLuint(i), GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
        const uintptr_t at = reinterpret_cast<uintptr_t>(pointer);
        if (enabled && buffer == 0 && at >= low && at < low + stackSize)
            found.push_back(int(i));
    }
    return found;
}

// A fresh context per test: the GL state cache and extension table start
// over, and the director's projection maps pixels to clip space.
class RenderFixture {
public:
    explicit RenderFixture(bool withVAO = true) : ctx(64, 64)
    {
        if (!ctx.ok())
            return;
        cc::GLExtensions::setVertexArrayObjectDisabledForTesting(!withVAO);
        cc::GLExtensions::reload();
        gatherGPUInfo(!withVAO);
        cc::GL::invalidateStateCache();
        cc::Mat4 projection;
        cc::Mat4::createOrthographicOffCenter(0, 64, 0, 64, -1024, 1024, &projection);
        cc::Director::getInstance()->loadMatrix(cc::MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, projection);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    ~RenderFixture()
    {
        for (GLuint t : textures)
            cc::GL::deleteTexture(t);
        for (cc::Ref* r : refs)
            r->release();
        pool.clear();
        // Engine objects may have filled the program caches (textures take
        // their default program from there); their GL names die with this
        // context, so the caches go too.
        cc::GLProgramStateCache::destroyInstance();
        cc::GLProgramCache::destroyInstance();
        pool.clear();
        cc::GL::invalidateStateCache();
        cc::GLExtensions::setVertexArrayObjectDisabledForTesting(false);
        cc::GLExtensions::reset();
    }

    cc::GLProgram* program(const char* vs = kQuadVertexShader, const char* fs = kQuadFragmentShader)
    {
        cc::GLProgram* p = cc::GLProgram::createWithByteArrays(vs, fs);
        if (p)
            keep(p);
        return p;
    }
    cc::GLProgramState* state(cc::GLProgram* p)
    {
        cc::GLProgramState* s = p ? cc::GLProgramState::create(p) : nullptr;
        if (s)
            keep(s);
        return s;
    }

    // A texture of w x h RGBA pixels (rows bottom first), nearest filtering.
    GLuint texture(int w, int h, const std::vector<uint8_t>& rgbaBytes)
    {
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgbaBytes.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindTexture(GL_TEXTURE_2D, 0);
        // The bind above went around the state cache.
        cc::GL::invalidateStateCache();
        cc::Mat4 projection;
        cc::Mat4::createOrthographicOffCenter(0, 64, 0, 64, -1024, 1024, &projection);
        cc::Director::getInstance()->loadMatrix(cc::MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, projection);
        textures.push_back(name);
        return name;
    }
    GLuint whiteTexture() { return texture(1, 1, {255, 255, 255, 255}); }

    void keep(cc::Ref* r)
    {
        r->retain();
        refs.push_back(r);
    }

    GLTestContext ctx;
    // Objects autoreleased during the test are freed while the context is
    // still current (before ctx goes).
    cc::AutoreleasePool pool{"render test"};
    std::vector<GLuint> textures;
    std::vector<cc::Ref*> refs;
};

// An axis-aligned quad from (x, y) of size w x h, one colour, texture
// coordinates covering the whole texture (v = 0 at the bottom).
inline cc::V3F_C4B_T2F_Quad makeQuad(float x, float y, float w, float h, cc::Color4B color, float z = 0.0f)
{
    cc::V3F_C4B_T2F_Quad q;
    q.tl = {cc::Vec3(x, y + h, z), color, cc::Tex2F(0, 1)};
    q.bl = {cc::Vec3(x, y, z), color, cc::Tex2F(0, 0)};
    q.tr = {cc::Vec3(x + w, y + h, z), color, cc::Tex2F(1, 1)};
    q.br = {cc::Vec3(x + w, y, z), color, cc::Tex2F(1, 0)};
    return q;
}

inline cc::Mat4 translation(float x, float y, float z = 0.0f)
{
    cc::Mat4 m;
    cc::Mat4::createTranslation(x, y, z, &m);
    return m;
}

// Channels within a tolerance (blending rounds differently across drivers).
inline ::testing::AssertionResult near(uint32_t actual, uint32_t expected, int tolerance = 1)
{
    for (int shift = 0; shift < 32; shift += 8) {
        const int a = int((actual >> shift) & 0xFF);
        const int e = int((expected >> shift) & 0xFF);
        if (std::abs(a - e) > tolerance) {
            char buf[64];
            std::snprintf(buf, sizeof(buf), "pixel %08X, expected %08X", actual, expected);
            return ::testing::AssertionFailure() << buf;
        }
    }
    return ::testing::AssertionSuccess();
}

} // namespace corvid::test
