#include "linux/DirectorCaller.h"

#include "base/AutoreleasePool.h"

#include "director/Director.h"
#include "platform/GLView.h"
#include "platform/UserDefault.h"
#include "linux/HostView.h"

#include <chrono>
#include <climits>
#include <cmath>
#include <thread>

namespace cc {

namespace {

DirectorCaller* s_sharedDirectorCaller = nullptr;

double steadySeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void sleepSeconds(double seconds)
{
    if (seconds > 0)
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

} // namespace

DirectorCaller::DirectorCaller()
    : _clock(steadySeconds)
    , _sleeper(sleepSeconds)
{
}

DirectorCaller* DirectorCaller::getInstance()
{
    if (!s_sharedDirectorCaller)
        s_sharedDirectorCaller = new DirectorCaller();
    return s_sharedDirectorCaller;
}

DirectorCaller* DirectorCaller::peekInstance()
{
    return s_sharedDirectorCaller;
}

void DirectorCaller::destroy()
{
    DirectorCaller* caller = s_sharedDirectorCaller;
    if (!caller)
        return;
    caller->stopMainLoop();
    s_sharedDirectorCaller = nullptr;
    // Inside a tick or the run loop the instance is still on the stack: it
    // deletes itself once control comes back to it.
    if (caller->_inTick || caller->_inRun)
        caller->_orphaned = true;
    else
        delete caller;
}

void DirectorCaller::startMainLoop()
{
    stopMainLoop();
    _linkActive = true;
    ++_linkGeneration;
}

void DirectorCaller::stopMainLoop()
{
    _linkActive = false;
}

void DirectorCaller::setAnimationInterval(double seconds)
{
    stopMainLoop();
    // Truncated toward zero; values that do not fit an int (or NaN) are
    // clamped instead of being undefined.
    double refreshes = seconds * REFRESH_RATE;
    if (!(refreshes > 0))
        _interval = 0;
    else if (refreshes >= double(INT_MAX))
        _interval = INT_MAX;
    else
        _interval = int(refreshes);
    _linkActive = true;
    ++_linkGeneration;
}

double DirectorCaller::tickPeriod() const
{
    return (_interval < 1 ? 1 : _interval) / REFRESH_RATE;
}

void DirectorCaller::setFixedDelta(double seconds)
{
    if (!(seconds > 0)) {
        _fixedDelta = 0;
        _fixedDeltaMicros = 0;
        Director::getInstance()->setClock(nullptr);
        return;
    }
    _fixedDelta = seconds;
    _fixedDeltaMicros = int64_t(std::llround(seconds * 1e6));
    if (_fixedDeltaMicros < 1)
        _fixedDeltaMicros = 1;
    // Starts at the wall clock's second so that the director's time stamps
    // stay plausible.
    _virtualMicros = std::make_shared<int64_t>(int64_t(std::llround(steadySeconds())) * 1000000);
    std::shared_ptr<int64_t> micros = _virtualMicros;
    Director::getInstance()->setClock([micros](struct timeval* now) {
        now->tv_sec = time_t(*micros / 1000000);
        now->tv_usec = suseconds_t(*micros % 1000000);
        return true;
    });
}

void DirectorCaller::setClock(Clock clock)
{
    _clock = clock ? std::move(clock) : Clock(steadySeconds);
}

void DirectorCaller::setSleeper(Sleeper sleeper)
{
    _sleeper = sleeper ? std::move(sleeper) : Sleeper(sleepSeconds);
}

void DirectorCaller::doCaller()
{
    bool outermost = !_inTick;
    _inTick = true;

    if (_fixedDeltaMicros > 0 && _virtualMicros)
        *_virtualMicros += _fixedDeltaMicros;

    Director* director = Director::getInstance();
    if (GLView* glView = director->getOpenGLView()) {
        if (auto* hostView = static_cast<HostView*>(glView->getEAGLView())) {
            hostView->makeCurrent();
            hostView->layoutIfNeeded();
        }
    }
    director->mainLoop();
    // The settings changed in this frame reach the disk once, here.
    UserDefault::flushAfterFrame();
    ++_ticks;

    if (outermost) {
        _inTick = false;
        if (_orphaned && !_inRun)
            delete this;
    }
}

unsigned int DirectorCaller::run(unsigned int maxFrames)
{
    _inRun = true;
    _quitRequested = false;
    unsigned int ticked = 0;
    double next = _clock();
    while (_linkActive && !_quitRequested && !_orphaned) {
        // One step, input included: what its handlers drop dies as it ends,
        // before the wait for the next refresh.
        bool stopped = false;
        {
            ReleaseSpan step;
            // Input is polled here, once a tick, whether or not the frame
            // draws (a stopped animation still hears the window); the frame
            // itself does not poll.
            if (_eventPump) {
                _eventPump();
            } else if (GLView* glView = Director::getInstance()->getOpenGLView()) {
                glView->pollEvents();
            }
            stopped = !_linkActive || _quitRequested || _orphaned;
            if (!stopped && _beforeTick) {
                _beforeTick(ticked);
                stopped = !_linkActive || _quitRequested || _orphaned;
            }
            if (!stopped) {
                doCaller();
                ++ticked;
            }
        }
        if (stopped || (maxFrames && ticked >= maxFrames))
            break;
        if (_fixedDeltaMicros > 0)
            continue;
        // Real time: the next refresh that the interval selects. After a
        // stall the schedule restarts from now instead of catching up.
        double period = tickPeriod();
        next += period;
        double now = _clock();
        if (next > now)
            _sleeper(next - now);
        else if (now - next > period)
            next = now;
    }
    _inRun = false;
    if (_orphaned)
        delete this;
    return ticked;
}

} // namespace cc
