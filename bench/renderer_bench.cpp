// One frame of 10 000 textured quad commands (one quad each, as sprites
// issue them) through the Renderer on a headless Mesa context: queueing,
// sorting, batching and filling the shared buffer, with and without the GL
// work. Every benchmark reports the draw calls it made per frame.
//
//   BM_Queue            commands re-initialised and added, then dropped
//   BM_RendererOnly     the whole pass with the vertex upload and the
//                       glDrawElements calls skipped: the renderer's own cost
//   BM_FullFrame        the whole pass with GL, ended by glFinish so that
//                       the driver's work is inside the frame time
//
// The argument is the number of textures, each used by a consecutive run of
// quads (1 texture: one draw call); -2 alternates two textures quad by quad
// (every quad is its own draw call). BM_*Sorted gives every command a
// random non-zero global order, so the queue's sort does real work.
// RENDERER_BENCH_NO_VAO=1 in the environment measures the path without
// vertex array objects.

#include "HeadlessContext.h"
#include "base/AutoreleasePool.h"
#include "base/Configuration.h"
#include "director/Director.h"
#include "math/Mat4.h"
#include "renderer/GLExtensions.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/QuadCommand.h"
#include "renderer/Renderer.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kQuads = 10000;
constexpr int kSize = 256;

const char* kVertexShader = R"(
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
const char* kFragmentShader = R"(
varying vec4 v_color;
varying vec2 v_texCoord;
void main()
{
    gl_FragColor = v_color * texture2D(CC_Texture0, v_texCoord);
}
)";


// Everything a frame needs: the renderer, the program, the textures and
// 10 000 sprites' quads, matrices and commands.
struct Scene {
    corvid::bench::HeadlessContext context{kSize, kSize};
    cc::AutoreleasePool pool{"renderer bench"};
    std::unique_ptr<cc::Renderer> renderer;
    cc::GLProgramState* state = nullptr;
    std::vector<GLuint> textures;
    std::vector<cc::V3F_C4B_T2F_Quad> quads;
    std::vector<cc::Mat4> transforms;
    std::vector<cc::QuadCommand> commands;
    std::vector<float> orders;

    bool setUp()
    {
        if (!context.ok())
            return false;
        cc::GLExtensions::reload();
        // RENDERER_BENCH_NO_VAO=1 measures the plain-buffer path.
        if (std::getenv("RENDERER_BENCH_NO_VAO"))
            cc::GLExtensions::setVertexArrayObjectDisabledForTesting(true);
        cc::Configuration::GLReader reader;
        reader.getString = [](unsigned int name) { return glGetString(name); };
        reader.getIntegerv = [](unsigned int name, int* value) { glGetIntegerv(name, value); };
        cc::Configuration::getInstance()->gatherGPUInfo(reader);
        cc::GL::invalidateStateCache();
        cc::Mat4 projection;
        cc::Mat4::createOrthographicOffCenter(0, kSize, 0, kSize, -1024, 1024, &projection);
        cc::Director::getInstance()->loadMatrix(cc::MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, projection);

        cc::GLProgram* program = cc::GLProgram::createWithByteArrays(kVertexShader, kFragmentShader);
        if (!program)
            return false;
        state = cc::GLProgramState::create(program);
        state->retain();

        renderer = std::make_unique<cc::Renderer>();
        renderer->initGLView();

        const uint8_t texels[16] = {255, 255, 255, 255, 255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255};
        for (int i = 0; i < 100; ++i) {
            GLuint name = 0;
            glGenTextures(1, &name);
            glBindTexture(GL_TEXTURE_2D, name);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            textures.push_back(name);
        }
        glBindTexture(GL_TEXTURE_2D, 0);
        cc::GL::invalidateStateCache();
        cc::Director::getInstance()->loadMatrix(cc::MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, projection);

        std::mt19937 random(1);
        std::uniform_real_distribution<float> position(0.0f, kSize - 8.0f);
        std::uniform_int_distribution<int> order(-100, 100);
        const cc::Color4B color(255, 255, 255, 255);
        for (int i = 0; i < kQuads; ++i) {
            cc::V3F_C4B_T2F_Quad q;
            q.tl = {cc::Vec3(0, 8, 0), color, cc::Tex2F(0, 1)};
            q.bl = {cc::Vec3(0, 0, 0), color, cc::Tex2F(0, 0)};
            q.tr = {cc::Vec3(8, 8, 0), color, cc::Tex2F(1, 1)};
            q.br = {cc::Vec3(8, 0, 0), color, cc::Tex2F(1, 0)};
            quads.push_back(q);
            cc::Mat4 m;
            cc::Mat4::createTranslation(position(random), position(random), 0, &m);
            transforms.push_back(m);
            const int o = order(random);
            orders.push_back(float(o == 0 ? 1 : o));
        }
        commands.resize(kQuads);
        return true;
    }

    GLuint textureFor(int i, int textureArg) const
    {
        if (textureArg < 0)
            return textures[size_t(i % 2)];
        return textures[size_t(i / ((kQuads + textureArg - 1) / textureArg))];
    }

    // What the visit does: each sprite re-initialises its command and adds it.
    void queue(int textureArg, bool sorted)
    {
        for (int i = 0; i < kQuads; ++i) {
            commands[size_t(i)].init(sorted ? orders[size_t(i)] : 0.0f, textureFor(i, textureArg), state,
                                     cc::BlendFunc::ALPHA_PREMULTIPLIED, &quads[size_t(i)], 1, transforms[size_t(i)]);
            renderer->addCommand(&commands[size_t(i)]);
        }
    }
};

Scene* scene()
{
    static Scene* s = [] {
        auto* created = new Scene();
        if (!created->setUp()) {
            std::fprintf(stderr, "renderer bench: no GL context\n");
            delete created;
            return static_cast<Scene*>(nullptr);
        }
        return created;
    }();
    return s;
}

void reportDrawCalls(benchmark::State& state, cc::Renderer* renderer)
{
    state.counters["draw_calls"] =
        benchmark::Counter(double(renderer->getDrawnBatches()) / double(state.iterations()));
    state.counters["indices"] = benchmark::Counter(double(renderer->getDrawnVertices()) / double(state.iterations()));
}

void BM_Queue(benchmark::State& state)
{
    Scene* s = scene();
    if (!s) {
        state.SkipWithError("no GL context");
        return;
    }
    for (auto _ : state) {
        s->queue(int(state.range(0)), false);
        s->renderer->clean();
    }
}

void runFrames(benchmark::State& state, bool sorted, bool withGL)
{
    Scene* s = scene();
    if (!s) {
        state.SkipWithError("no GL context");
        return;
    }
    const int textureArg = int(state.range(0));
    s->renderer->setIssueBatchedDraws(withGL);
    // One frame first: the driver compiles its shader variants on first use.
    s->queue(textureArg, sorted);
    s->renderer->render();
    glFinish();
    s->renderer->clearDrawStats();
    for (auto _ : state) {
        if (withGL)
            glClear(GL_COLOR_BUFFER_BIT);
        s->queue(textureArg, sorted);
        s->renderer->render();
        if (withGL)
            glFinish();
    }
    reportDrawCalls(state, s->renderer.get());
    s->renderer->setIssueBatchedDraws(true);
}

void BM_RendererOnly(benchmark::State& state)
{
    runFrames(state, false, false);
}
void BM_RendererOnlySorted(benchmark::State& state)
{
    runFrames(state, true, false);
}
void BM_FullFrame(benchmark::State& state)
{
    runFrames(state, false, true);
}
void BM_FullFrameSorted(benchmark::State& state)
{
    runFrames(state, true, true);
}

void textureArgs(benchmark::internal::Benchmark* b)
{
    b->Arg(1)->Arg(10)->Arg(100)->Arg(-2)->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Queue)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RendererOnly)->Apply(textureArgs);
BENCHMARK(BM_RendererOnlySorted)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullFrame)->Apply(textureArgs)->UseRealTime();
BENCHMARK(BM_FullFrameSorted)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
