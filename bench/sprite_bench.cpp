// 10 000 moving sprites of one texture on a headless Mesa context, drawn the
// two ways a game can: each sprite a child of a plain node (a quad command
// per sprite, merged by the renderer), or all of them children of a sprite
// batch node (their quads kept in one atlas, one batch command). A frame is
// what the director does for them: every sprite moves, the tree is visited
// into the director's renderer, the renderer draws, and glFinish waits for
// the driver. The counters give the draw calls per frame.
//
//   BM_Sprites/0            self-rendered sprites
//   BM_Sprites/1            sprites in a batch node
//   BM_EngineCpu/B/N        the engine's own work for N sprites, GL left out:
//                           moving, visiting (culling and commands, or the
//                           batch's quad rewrites) and, for self-rendered
//                           sprites (B = 0), the renderer's sorting, batching
//                           and vertex fill with the draw calls skipped
//   BM_Move/B/N             the moving alone: the game's side of a frame
//   BM_RawLoop/N            a hand-written loop doing the same work: move and
//                           bounce N positions, build each 2-D transform and
//                           fill the same quad layout
//   BM_ObjectLoop/N         the same loop with each sprite's state in an
//                           object of its own, as large as a sprite and
//                           allocated as the engine's are: what keeping one
//                           object per sprite costs before any engine work
// The counter ns_per_sprite is the cost per sprite per frame.

#include "HeadlessContext.h"
#include "2d/Node.h"
#include "2d/Sprite.h"
#include "2d/SpriteBatchNode.h"
#include "base/AutoreleasePool.h"
#include "base/Configuration.h"
#include "director/Director.h"
#include "renderer/GLExtensions.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace {

constexpr int kSprites = 10000;
constexpr int kMaxSprites = 50000;
constexpr int kSize = 256;

// One frame's motion of a sprite: a step by its velocity, turned back at
// the edges.
inline void step(float& x, float& y, float& vx, float& vy)
{
    x += vx;
    y += vy;
    if (x < 4 || x > kSize - 4)
        vx = -vx;
    if (y < 4 || y > kSize - 4)
        vy = -vy;
}

// The two trees of 10 000 sprites over one 8 x 8 texture, and their motion.
struct World {
    corvid::bench::HeadlessContext context{kSize, kSize};
    cc::AutoreleasePool pool{"sprite bench"};
    cc::Renderer* renderer = nullptr;
    cc::Node* plain = nullptr;
    cc::Node* batch = nullptr; // one batch node per 12 500 sprites (an atlas holds 16 384 quads)
    std::vector<cc::Sprite*> plainSprites;
    std::vector<cc::Sprite*> batchSprites;
    std::vector<cc::Vec2> velocities;

    bool setUp(int count)
    {
        if (!context.ok())
            return false;
        corvid::bench::HeadlessContext::readGLInfo();

        cc::Director* director = cc::Director::getInstance();
        director->setWinSize(cc::Size(kSize, kSize));
        director->setProjection(cc::Director::Projection::_2D);
        renderer = director->getRenderer();
        renderer->initGLView();

        std::vector<uint8_t> texels;
        for (int i = 0; i < 64; ++i)
            texels.insert(texels.end(), {uint8_t(i * 4), 128, uint8_t(255 - i * 4), 255});
        auto* texture = new cc::Texture2D();
        if (!texture->initWithData(texels.data(), ssize_t(texels.size()), cc::Texture2D::PixelFormat::RGBA8888, 8, 8,
                                   cc::Size(8, 8)))
            return false;

        plain = cc::Node::create();
        plain->retain();
        batch = cc::Node::create();
        batch->retain();
        constexpr int kPerBatch = 12500;
        cc::SpriteBatchNode* current = nullptr;

        std::mt19937 random(1);
        std::uniform_real_distribution<float> position(8.0f, kSize - 8.0f);
        std::uniform_real_distribution<float> speed(-1.0f, 1.0f);
        for (int i = 0; i < count; ++i) {
            const cc::Vec2 p(position(random), position(random));
            velocities.push_back(cc::Vec2(speed(random), speed(random)));
            cc::Sprite* a = cc::Sprite::createWithTexture(texture);
            cc::Sprite* b = cc::Sprite::createWithTexture(texture);
            if (!a || !b)
                return false;
            a->setPosition(p);
            b->setPosition(p);
            plain->addChild(a);
            if (i % kPerBatch == 0) {
                current = cc::SpriteBatchNode::createWithTexture(texture, std::min(kPerBatch, count - i));
                if (!current)
                    return false;
                batch->addChild(current);
            }
            current->addChild(b);
            plainSprites.push_back(a);
            batchSprites.push_back(b);
        }
        texture->release();
        pool.clear();
        return true;
    }

    // Moves every sprite, bouncing at the edges.
    void move(std::vector<cc::Sprite*>& sprites)
    {
        for (size_t i = 0; i < sprites.size(); ++i) {
            cc::Vec2 p = sprites[i]->getPosition();
            cc::Vec2& v = velocities[i];
            step(p.x, p.y, v.x, v.y);
            sprites[i]->setPosition(p);
        }
    }
};

// One GL context for the process; the trees are rebuilt when the asked
// count changes.
World* world(int count = kSprites)
{
    static World* w = nullptr;
    static int built = 0;
    if (w && built == count)
        return w;
    if (w) {
        w->plain->release();
        w->batch->release();
        w->plain = nullptr;
        w->batch = nullptr;
        w->plainSprites.clear();
        w->batchSprites.clear();
        w->velocities.clear();
        w->pool.clear();
    } else {
        w = new World();
    }
    if (!w->setUp(count)) {
        std::fprintf(stderr, "sprite bench: no GL context\n");
        return nullptr;
    }
    built = count;
    return w;
}

void BM_Sprites(benchmark::State& state)
{
    World* w = world(kSprites);
    if (!w) {
        state.SkipWithError("no GL context");
        return;
    }
    const bool batched = state.range(0) != 0;
    cc::Node* root = batched ? w->batch : w->plain;
    std::vector<cc::Sprite*>& sprites = batched ? w->batchSprites : w->plainSprites;

    auto frame = [&] {
        glClear(GL_COLOR_BUFFER_BIT);
        w->move(sprites);
        root->visit(w->renderer, cc::Mat4::IDENTITY, 0);
        w->renderer->render();
        glFinish();
    };
    // One frame first: the driver compiles its shader variants on first use.
    frame();
    w->renderer->clearDrawStats();
    for (auto _ : state)
        frame();
    state.counters["draw_calls"] =
        benchmark::Counter(double(w->renderer->getDrawnBatches()) / double(state.iterations()));
    state.counters["sprites"] = kSprites;
}
BENCHMARK(BM_Sprites)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One frame of the engine's own work, out of line so that an instruction
// counter can take frames alone (bench/sprite_cost.sh).
[[gnu::noinline]] void engineFrame(World* w, cc::Node* root, std::vector<cc::Sprite*>& sprites, bool batched)
{
    w->move(sprites);
    root->visit(w->renderer, cc::Mat4::IDENTITY, 0);
    if (batched)
        w->renderer->clean(); // the one batch command is all GL
    else
        w->renderer->render();
}

void BM_EngineCpu(benchmark::State& state)
{
    const bool batched = state.range(0) != 0;
    const int count = int(state.range(1));
    World* w = world(count);
    if (!w) {
        state.SkipWithError("no GL context");
        return;
    }
    cc::Node* root = batched ? w->batch : w->plain;
    std::vector<cc::Sprite*>& sprites = batched ? w->batchSprites : w->plainSprites;
    w->renderer->setIssueBatchedDraws(false);
    for (auto _ : state)
        engineFrame(w, root, sprites, batched);
    w->renderer->setIssueBatchedDraws(true);
    state.counters["ns_per_sprite"] =
        benchmark::Counter(double(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EngineCpu)->ArgsProduct({{0, 1}, {kSprites, kMaxSprites}})->Unit(benchmark::kMillisecond);

// The game's part of BM_EngineCpu alone: each sprite's position read and
// set through the node's accessors.
void BM_Move(benchmark::State& state)
{
    const int count = int(state.range(1));
    World* w = world(count);
    if (!w) {
        state.SkipWithError("no GL context");
        return;
    }
    std::vector<cc::Sprite*>& sprites = state.range(0) != 0 ? w->batchSprites : w->plainSprites;
    for (auto _ : state) {
        w->move(sprites);
        benchmark::ClobberMemory();
    }
    state.counters["ns_per_sprite"] =
        benchmark::Counter(double(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Move)->ArgsProduct({{0, 1}, {kSprites, kMaxSprites}})->Unit(benchmark::kMillisecond);

// A sprite's state in the hand-written loops. Rotation and scale are
// per-sprite state as in any game (0 and 1 here), read from memory, so that
// the transform is computed rather than folded away by the compiler.
struct Body {
    float x, y, vx, vy, rotation, scaleX, scaleY;
};

Body randomBody(std::mt19937& random)
{
    std::uniform_real_distribution<float> position(8.0f, kSize - 8.0f);
    std::uniform_real_distribution<float> speed(-1.0f, 1.0f);
    Body b;
    b.x = position(random);
    b.y = position(random);
    b.vx = speed(random);
    b.vy = speed(random);
    b.rotation = 0;
    b.scaleX = b.scaleY = 1;
    return b;
}

// One sprite of the hand-written loops: moves and bounces it, and writes the
// corners of its w x h quad, turned and scaled about its middle and placed
// so that the middle sits on the position (the trig only for a turned
// sprite, as the engine does).
inline void moveAndPlace(Body& b, float w, float h, cc::V3F_C4B_T2F_Quad& q)
{
    step(b.x, b.y, b.vx, b.vy);
    float cs = 1, sn = 0;
    if (b.rotation != 0) {
        cs = std::cos(-b.rotation * 0.0174532925f);
        sn = std::sin(-b.rotation * 0.0174532925f);
    }
    const float ax = w * 0.5f, ay = h * 0.5f;
    const float a = cs * b.scaleX, bb = sn * b.scaleX, c = -sn * b.scaleY, d = cs * b.scaleY;
    const float tx = b.x - (ax * a + ay * c), ty = b.y - (ax * bb + ay * d);
    auto corner = [&](float x, float y) { return cc::Vec3(x * a + y * c + tx, x * bb + y * d + ty, 0); };
    q.bl.vertices = corner(0, 0);
    q.br.vertices = corner(w, 0);
    q.tl.vertices = corner(0, h);
    q.tr.vertices = corner(w, h);
}

// The same work written by hand: per-sprite state in a flat array, and each
// quad written with its colour and texture coordinates into the layout the
// renderer uploads.
void BM_RawLoop(benchmark::State& state)
{
    const int count = int(state.range(0));
    std::vector<Body> bodies;
    std::vector<cc::V3F_C4B_T2F_Quad> quads(static_cast<size_t>(count));
    std::mt19937 random(1);
    for (int i = 0; i < count; ++i)
        bodies.push_back(randomBody(random));
    const cc::Color4B white(255, 255, 255, 255);
    for (auto _ : state) {
        for (int i = 0; i < count; ++i) {
            cc::V3F_C4B_T2F_Quad& q = quads[size_t(i)];
            moveAndPlace(bodies[size_t(i)], 8, 8, q);
            q.bl.colors = q.br.colors = q.tl.colors = q.tr.colors = white;
            q.bl.texCoords = cc::Tex2F(0, 1);
            q.br.texCoords = cc::Tex2F(1, 1);
            q.tl.texCoords = cc::Tex2F(0, 0);
            q.tr.texCoords = cc::Tex2F(1, 0);
        }
        benchmark::DoNotOptimize(quads.data());
        benchmark::ClobberMemory();
    }
    state.counters["ns_per_sprite"] =
        benchmark::Counter(double(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RawLoop)->Arg(kSprites)->Arg(kMaxSprites)->Unit(benchmark::kMillisecond);

// The hand-written loop again, but over one heap object per sprite, of a
// sprite's size, allocated one after another as the scene's sprites are and
// reached through an array of pointers as a parent's children are. Each
// object keeps the loop's state on one cache line and its own quad (colour
// and texture coordinates, copied into the output as a sprite's are) on the
// next two; the walk asks for the objects eight ahead. Nothing else of the
// engine's work is in it: no flags, culling, commands or virtual calls.
void BM_ObjectLoop(benchmark::State& state)
{
    const int count = int(state.range(0));
    struct alignas(64) Object {
        char rest[sizeof(cc::Sprite) - 192]; // the fields a frame does not read
        Body body;
        alignas(64) cc::V3F_C4B_T2F_Quad quad;
    };
    static_assert(sizeof(Object) <= sizeof(cc::Sprite) + 64, "about a sprite's size");
    std::vector<Object*> objects;
    std::vector<cc::V3F_C4B_T2F_Quad> quads(static_cast<size_t>(count));
    std::mt19937 random(1);
    const cc::Color4B white(255, 255, 255, 255);
    for (int i = 0; i < count; ++i) {
        Object* o = new Object();
        o->body = randomBody(random);
        o->quad.bl = {cc::Vec3(0, 0, 0), white, cc::Tex2F(0, 1)};
        o->quad.br = {cc::Vec3(8, 0, 0), white, cc::Tex2F(1, 1)};
        o->quad.tl = {cc::Vec3(0, 8, 0), white, cc::Tex2F(0, 0)};
        o->quad.tr = {cc::Vec3(8, 8, 0), white, cc::Tex2F(1, 0)};
        objects.push_back(o);
    }
    constexpr int kAhead = 8;
    for (auto _ : state) {
        for (int i = 0; i < count; ++i) {
            if (i + kAhead < count) {
                const char* ahead = reinterpret_cast<const char*>(&objects[size_t(i + kAhead)]->body);
                __builtin_prefetch(ahead);
                __builtin_prefetch(ahead + 64);
                __builtin_prefetch(ahead + 128);
            }
            Object& o = *objects[size_t(i)];
            cc::V3F_C4B_T2F_Quad& q = quads[size_t(i)];
            q = o.quad;
            moveAndPlace(o.body, 8, 8, q);
        }
        benchmark::DoNotOptimize(quads.data());
        benchmark::ClobberMemory();
    }
    for (Object* o : objects)
        delete o;
    state.counters["ns_per_sprite"] =
        benchmark::Counter(double(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ObjectLoop)->Arg(kSprites)->Arg(kMaxSprites)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
