#pragma once
// The director on a clock the test controls, so that each frame's delta is
// exact: clocks that read a time the test moves or that step by a fixed
// amount at each reading, the director set up over the current GL context
// without a view, and a scene entered through the director's own frames.

#include "2d/Scene.h"
#include "director/Director.h"
#include "renderer/Renderer.h"

#include <GLES2/gl2.h>

#include <cmath>
#include <memory>
#include <sys/time.h>

namespace corvid::test {

// One frame at 60 frames a second, in microseconds.
constexpr long long kFrameMicros = 16667;

// A clock that reads `micros` (microseconds) where the test keeps it.
inline cc::Director::Clock readingClock(const long long& micros)
{
    return [&micros](struct timeval* tv) {
        tv->tv_sec = micros / 1000000;
        tv->tv_usec = micros % 1000000;
        return true;
    };
}

// A clock whose first reading is `firstMicros`, each further reading
// `stepMicros` later.
inline cc::Director::Clock steppingClock(long long firstMicros = 1000000, long long stepMicros = kFrameMicros)
{
    auto next = std::make_shared<long long>(firstMicros);
    return [next, stepMicros](struct timeval* tv) {
        const long long now = *next;
        *next += stepMicros;
        tv->tv_sec = now / 1000000;
        tv->tv_usec = now % 1000000;
        return true;
    };
}

// A clock the test moves by hand, from one second on.
struct ManualClock {
    long long micros = 1000000;
    void advance(double seconds) { micros += (long long)std::llround(seconds * 1e6); }
    cc::Director::Clock fn() { return readingClock(micros); }
};

// The director drawing with its 2-D projection into the current GL
// context's size x size surface, without a view, on a clock that reads
// `micros`.
inline cc::Director* directorOverContext(int size, const long long& micros)
{
    cc::Director* director = cc::Director::getInstance();
    director->setWinSize(cc::Size(size, size));
    director->setProjection(cc::Director::Projection::_2D);
    glViewport(0, 0, size, size);
    director->getRenderer()->initGLView();
    director->setClock(readingClock(micros));
    return director;
}

// One director frame `seconds` after the last on `clock`, over a frame
// cleared to black.
inline void frameOverBlack(ManualClock& clock, double seconds)
{
    clock.advance(seconds);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    cc::Director::getInstance()->mainLoop();
}

// Makes the scene the running one through the director's own frames, on a
// clock that steps 1/60 s per reading: the first frame after runWithScene
// is skipped (zero delta), the second switches to the scene and enters it.
inline void enterScene(cc::Scene* scene)
{
    cc::Director* director = cc::Director::getInstance();
    director->setClock(steppingClock());
    director->runWithScene(scene);
    director->drawScene();
    director->drawScene();
}

} // namespace corvid::test
