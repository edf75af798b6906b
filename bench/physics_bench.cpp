// 1 000 boxes falling into a pile inside a walled box, 600 steps of 1/60 s:
// the engine (a physics scene, each body on a node that follows it) beside
// Chipmunk driven directly with the same shapes, masses and materials.
// Reported per step.
#include "2d/Node.h"
#include "2d/Scene.h"
#include "base/AutoreleasePool.h"
#include "director/Director.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsWorld.h"

#include <benchmark/benchmark.h>
#include <chipmunk/chipmunk.h>

#include <chrono>
#include <vector>

namespace {

constexpr int kBoxes = 1000;
constexpr int kColumns = 40;
constexpr int kSteps = 600;
constexpr float kDt = 1.0f / 60;
constexpr float kSize = 10;
constexpr float kSpacing = 12;
constexpr float kWidth = 600;

// Lays the boxes out in a grid of 40 columns, filled row by row from the bottom. Box 0 sits at
// (60, 40), and box 999 is in column 39, row 24, at (528, 328). The integer division gives the
// row, so it must happen before the conversion to float. A spacing of 12 for boxes of size 10
// leaves gaps of 2, so none overlap at the start.
cc::Vec2 boxPosition(int i)
{
    return cc::Vec2(60 + kSpacing * float(i % kColumns), 40 + kSpacing * float(i / kColumns));
}

void BM_EngineBoxPile(benchmark::State& state)
{
    cc::registerPhysics();
    double stepMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        cc::Scene* scene = cc::Scene::createWithPhysics();
        // Holds the scene across the steps; the release after the timed loop balances it.
        scene->retain();
        auto* walls = cc::Node::create();
        walls->setPhysicsBody(cc::PhysicsBody::createEdgeBox(cc::Size(kWidth, 2000), cc::PHYSICSBODY_MATERIAL_DEFAULT, 1));
        // The centre (320, 1010) of a 600 by 2000 box puts the walls at x 20 to 620 and y 10 to
        // 2010, the same corners the Chipmunk variant uses.
        walls->setPosition(cc::Vec2(kWidth / 2 + 20, 1000 + 10));
        scene->addChild(walls);
        for (int i = 0; i < kBoxes; ++i) {
            auto* node = cc::Node::create();
            node->setPhysicsBody(cc::PhysicsBody::createBox(cc::Size(kSize, kSize)));
            node->setPosition(boxPosition(i));
            scene->addChild(node);
        }
        state.ResumeTiming();

        // A separate clock around the steps alone feeds ms_per_step, so building and tearing down
        // the scene stay out of it.
        const auto start = std::chrono::steady_clock::now();
        for (int s = 0; s < kSteps; ++s)
            scene->update(kDt);
        stepMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();

        state.PauseTiming();
        scene->release();
        // Clearing the pool while timing is paused keeps the objects of one iteration from piling
        // up into the next.
        cc::PoolManager::getInstance()->getCurrentPool()->clear();
        state.ResumeTiming();
    }
    // With 3 iterations the total is divided by 1800 steps.
    state.counters["ms_per_step"] = stepMs / (double(state.iterations()) * kSteps);
    cc::Director::destroyInstance();
}

void BM_ChipmunkBoxPile(benchmark::State& state)
{
    double stepMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        cpSpace* space = cpSpaceNew();
        // A new space has no gravity, so without this the boxes would not fall.
        cpSpaceSetGravity(space, cpv(0, -98));
        // The space owns its static body, so it is not put in the list of bodies freed below.
        cpBody* ground = cpSpaceGetStaticBody(space);
        const cpFloat left = 20, right = 20 + kWidth, bottom = 10, top = 2010;
        const cpVect corners[4] = {cpv(left, bottom), cpv(right, bottom), cpv(right, top), cpv(left, top)};
        std::vector<cpShape*> shapes;
        for (int i = 0; i < 4; ++i) {
            // The modulo closes the outline: for i = 3 the segment joins corner 3 back to corner
            // 0.
            cpShape* wall = cpSpaceAddShape(space, cpSegmentShapeNew(ground, corners[i], corners[(i + 1) % 4], 1));
            cpShapeSetElasticity(wall, 0.5);
            cpShapeSetFriction(wall, 0.5);
            shapes.push_back(wall);
        }
        std::vector<cpBody*> bodies;
        // A density of 0.1 over an area of 100 gives each box a mass of 10.
        const cpFloat mass = 0.1 * kSize * kSize;
        for (int i = 0; i < kBoxes; ++i) {
            cpBody* body = cpSpaceAddBody(space, cpBodyNew(mass, cpMomentForBox(mass, kSize, kSize)));
            const cc::Vec2 p = boxPosition(i);
            cpBodySetPosition(body, cpv(p.x, p.y));
            cpShape* box = cpSpaceAddShape(space, cpBoxShapeNew(body, kSize, kSize, 0));
            cpShapeSetElasticity(box, 0.5);
            cpShapeSetFriction(box, 0.5);
            bodies.push_back(body);
            shapes.push_back(box);
        }
        state.ResumeTiming();

        const auto start = std::chrono::steady_clock::now();
        for (int s = 0; s < kSteps; ++s)
            cpSpaceStep(space, kDt);
        stepMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();

        state.PauseTiming();
        // Shapes refer to their bodies, so they go first, and the space goes last because it frees
        // neither.
        for (cpShape* shape : shapes) {
            cpSpaceRemoveShape(space, shape);
            cpShapeFree(shape);
        }
        for (cpBody* body : bodies) {
            cpSpaceRemoveBody(space, body);
            cpBodyFree(body);
        }
        cpSpaceFree(space);
        state.ResumeTiming();
    }
    state.counters["ms_per_step"] = stepMs / (double(state.iterations()) * kSteps);
}

// Each iteration runs all 600 steps, so the reported time is per run of the pile, and ms_per_step
// gives the cost of one step.
BENCHMARK(BM_ChipmunkBoxPile)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EngineBoxPile)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
