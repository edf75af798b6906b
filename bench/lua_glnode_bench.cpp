// A GL node's Lua draw handler beside the same drawing from C++, on a
// headless Mesa context. Each frame uploads 10 000 vertices (x, y floats)
// into an array buffer and draws them as triangles with one program: the
// Lua side from a cc.GLNode's handler through gl.bufferData (the numbers
// read from a Lua table), the C++ side from a node of its own whose command
// calls glBufferData with a float array.
//
//   BM_GLNodeFramePair   a Lua frame and a C++ frame in turn, each timed on
//                        its own (visited, rendered, glFinish): lua_ms,
//                        cpp_ms and their ratio
//   BM_UploadPair        the upload alone, 100 in a row: gl.bufferData
//                        called from a Lua loop / glBufferData from C++:
//                        lua_us, cpp_us (per upload) and their ratio

#include "HeadlessContext.h"
#include "PairBench.h"
#include "2d/Node.h"
#include "app/LuaModules.h"
#include "base/AutoreleasePool.h"
#include "director/Director.h"
#include "base/ScriptSupport.h"
#include "lua/LuaEngine.h"
#include "lua/tolua.h"
#include "lua/bindings/cc/LuaGLNode.h"
#include "renderer/CustomCommand.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace {

constexpr int kVertices = 10000;
constexpr int kSize = 256;
constexpr int kUploads = 100;

const char* const kVertexShader =
    "attribute vec2 aPos; void main() { gl_Position = vec4(aPos / 128.0 - 1.0, 0.0, 1.0); }";
const char* const kFragmentShader = "precision mediump float; void main() { gl_FragColor = vec4(0.2, 0.6, 1.0, 1.0); }";

// The Lua side: the vertices as one table, made once; a handler that
// uploads and draws them; an upload loop for BM_UploadPair.
const char* const kScript = R"lua(
local program, buffer = ...
local n = 10000
local vertices = {}
for i = 0, n - 1 do
    local x, y = (i % 100) * 2.5, math.floor(i / 100) * 2.5
    local corner = i % 3
    vertices[2 * i + 1] = x + (corner == 1 and 2 or 0)
    vertices[2 * i + 2] = y + (corner == 2 and 2 or 0)
end
local M = {}
M.node = cc.GLNode:create()
M.node:retain()
M.node:registerScriptDrawHandler(function()
    gl._useProgram(program)
    gl._bindBuffer(34962, buffer)
    gl.bufferData(34962, 2 * n, vertices, 35040)
    gl.vertexAttribPointer(0, 2, 5126, false, 0, 0)
    gl.glEnableVertexAttribs(1)
    gl.drawArrays(4, 0, n)
    gl._bindBuffer(34962, 0)
end)
function M.uploads(count)
    gl._bindBuffer(34962, buffer)
    for _ = 1, count do gl.bufferData(34962, 2 * n, vertices, 35040) end
    gl._bindBuffer(34962, 0)
end
return M
)lua";

// The C++ side: a node whose command uploads and draws the same vertices.
class CppGLNode : public cc::Node {
public:
    std::function<void()> onDraw;
    void draw(cc::Renderer* renderer, const cc::Mat4&, uint32_t) override
    {
        _command.init(_globalZOrder);
        _command.func = onDraw;
        renderer->addCommand(&_command);
    }

private:
    cc::CustomCommand _command;
};

GLuint compileProgram()
{
    GLuint program = glCreateProgram();
    const char* sources[2] = {kVertexShader, kFragmentShader};
    const GLenum kinds[2] = {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER};
    for (int i = 0; i < 2; ++i) {
        GLuint shader = glCreateShader(kinds[i]);
        glShaderSource(shader, 1, &sources[i], nullptr);
        glCompileShader(shader);
        glAttachShader(program, shader);
        glDeleteShader(shader);
    }
    glBindAttribLocation(program, 0, "aPos");
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    return linked ? program : 0;
}

struct World {
    corvid::bench::HeadlessContext context{kSize, kSize};
    cc::AutoreleasePool pool{"lua glnode bench"};
    cc::Renderer* renderer = nullptr;
    lua_State* L = nullptr;
    int module = LUA_NOREF;
    cc::Node* luaNode = nullptr;
    CppGLNode* cppNode = nullptr;
    GLuint program = 0;
    GLuint buffers[2] = {};
    std::vector<float> vertices;

    bool setUp()
    {
        if (!context.ok())
            return false;
        renderer = corvid::bench::directorRenderer2D(kSize, kSize);
        program = compileProgram();
        if (!program)
            return false;
        glGenBuffers(2, buffers);

        cc::addLuaBindingModules();
        cc::LuaEngine* engine = cc::LuaEngine::getInstance();
        cc::ScriptEngineManager::getInstance()->setScriptEngine(engine);
        L = engine->getLuaStack()->getLuaState();
        lua_pushnumber(L, program);
        lua_pushnumber(L, buffers[0]);
        if (luaL_loadbuffer(L, kScript, std::strlen(kScript), "lua_glnode") != 0) {
            std::fprintf(stderr, "lua glnode bench: %s\n", lua_tostring(L, -1));
            return false;
        }
        lua_insert(L, -3);
        if (lua_pcall(L, 2, 1, 0) != 0) {
            std::fprintf(stderr, "lua glnode bench: %s\n", lua_tostring(L, -1));
            return false;
        }
        module = luaL_ref(L, LUA_REGISTRYINDEX);
        lua_rawgeti(L, LUA_REGISTRYINDEX, module);
        lua_getfield(L, -1, "node");
        luaNode = static_cast<cc::Node*>(tolua_get_object(L, -1, nullptr));
        lua_pop(L, 2);
        if (!luaNode)
            return false;

        for (int i = 0; i < kVertices; ++i) {
            const float x = float(i % 100) * 2.5f, y = float(i / 100) * 2.5f;
            const int corner = i % 3;
            vertices.push_back(x + (corner == 1 ? 2.0f : 0.0f));
            vertices.push_back(y + (corner == 2 ? 2.0f : 0.0f));
        }
        cppNode = new CppGLNode();
        cppNode->onDraw = [this] {
            cc::GL::useProgram(program);
            glBindBuffer(GL_ARRAY_BUFFER, buffers[1]);
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(float)), vertices.data(), GL_STREAM_DRAW);
            glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
            cc::GL::enableVertexAttribs(1);
            glDrawArrays(GL_TRIANGLES, 0, kVertices);
            glBindBuffer(GL_ARRAY_BUFFER, 0);
        };
        return true;
    }

    void frame(bool lua)
    {
        cc::Node* node = lua ? luaNode : cppNode;
        node->visit(renderer, cc::Mat4::IDENTITY, cc::VISIT_TRANSFORM_DIRTY);
        renderer->render();
        glFinish();
    }

    void luaUploads(int count)
    {
        lua_rawgeti(L, LUA_REGISTRYINDEX, module);
        lua_getfield(L, -1, "uploads");
        lua_pushinteger(L, count);
        if (lua_pcall(L, 1, 0, 0) != 0) {
            std::fprintf(stderr, "lua glnode bench: %s\n", lua_tostring(L, -1));
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
    }

    void cppUploads(int count)
    {
        glBindBuffer(GL_ARRAY_BUFFER, buffers[1]);
        for (int i = 0; i < count; ++i)
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(float)), vertices.data(), GL_STREAM_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
};

World* world()
{
    return corvid::bench::sharedWorld<World>("lua glnode bench: set-up failed");
}

void BM_GLNodeFramePair(benchmark::State& state)
{
    World* w = world();
    if (!w) {
        state.SkipWithError("set-up failed");
        return;
    }
    double ms[2] = {};
    for (auto _ : state)
        corvid::bench::timeSides(ms, [w](int side) { w->frame(side == 0); });
    corvid::bench::reportPair(state, ms, double(state.iterations()), "ms", "ratio");
}
BENCHMARK(BM_GLNodeFramePair)->Unit(benchmark::kMillisecond);

void BM_UploadPair(benchmark::State& state)
{
    World* w = world();
    if (!w) {
        state.SkipWithError("set-up failed");
        return;
    }
    double ms[2] = {};
    for (auto _ : state) {
        corvid::bench::timeSides(ms, [w](int side) {
            if (side == 0)
                w->luaUploads(kUploads);
            else
                w->cppUploads(kUploads);
            glFinish();
        });
    }
    // Milliseconds over thousands of uploads: microseconds per upload.
    corvid::bench::reportPair(state, ms, double(state.iterations()) * kUploads / 1000, "us", "ratio");
}
BENCHMARK(BM_UploadPair)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
