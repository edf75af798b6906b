/*
 * Fits a design area onto the frame and turns platform touches into engine events. The frame size
 * comes first, then the design size and policy, which yield two scales and a centred viewport
 * rectangle. Viewport, scissor and touch code all convert with those values: design units to
 * pixels multiplies by the scale and adds the rectangle's origin, and the reverse subtracts and
 * divides. A finger takes a slot on begin, is looked up by its identifier on moves, and gives the
 * slot back on end or cancel.
 */
#include "platform/GLView.h"

#include "base/MainLoop.h"
#include "base/EventDispatcher.h"
#include "base/EventTouch.h"
#include "base/Touch.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <new>

namespace cc {

namespace {

// Process-wide attributes; the application replaces them before the first
// view exists.
GLContextAttrs s_glContextAttrs = {5, 6, 5, 0, 16, 0};

// Touch slots, shared by every view: slot i holds the Touch of one finger
// while bit i of the mask is set; the map gives each platform identifier its
// slot.
Touch* s_touches[GLView::MAX_TOUCHES] = {};
// Must agree with s_touches and the identifier map. Nothing here locks the three, so touch calls
// have to come from one thread.
unsigned int s_indexBitsUsed = 0;

std::map<intptr_t, int>& touchIdToSlot()
{
    static std::map<intptr_t, int> map;
    return map;
}

// The lowest free slot, or -1 when all are taken.
int takeUnusedSlot()
{
    // Scanning from bit 0 reuses low numbers first: with slots 0, 1 and 3 taken (mask 1011 in
    // binary) the result is 2.
    for (int i = 0; i < GLView::MAX_TOUCHES; ++i) {
        unsigned int bit = 1u << i;
        if (!(s_indexBitsUsed & bit)) {
            s_indexBitsUsed |= bit;
            return i;
        }
    }
    return -1;
}

// Clears only the mask bit. The caller must also empty s_touches and the map entry, and a slot out
// of range is ignored.
void freeSlot(int slot)
{
    if (slot >= 0 && slot < GLView::MAX_TOUCHES)
        s_indexBitsUsed &= ~(1u << slot);
}

void dispatchTouches(EventTouch::EventCode code, const std::vector<Touch*>& touches)
{
    // The event lives on the stack, so a listener must not keep a pointer to it after dispatch.
    EventTouch event;
    event.setEventCode(code);
    event.setTouches(touches);
    MainLoop::getInstance()->getEventDispatcher()->dispatchEvent(&event);
}

} // namespace

unsigned int nextPowerOfTwo(int x)
{
    if (x <= 0)
        return 0;
    // Subtracting 1 first keeps exact powers unchanged. The shifts then copy the top bit into
    // every lower one: 5 becomes 4 (100), fills to 7 (111) and returns 8, while 8 becomes 7 and
    // returns 8.
    unsigned int v = unsigned(x) - 1;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return v + 1;
}

// Scales start at 1, not 0, because touch conversion and the visible-area queries divide by them.
GLView::GLView()
    : _scaleX(1.0f)
    , _scaleY(1.0f)
    , _resolutionPolicy(ResolutionPolicy::UNKNOWN)
{
}

GLView::~GLView() = default;

void GLView::setGLContextAttrs(GLContextAttrs& glContextAttrs)
{
    s_glContextAttrs = glContextAttrs;
}

GLContextAttrs GLView::getGLContextAttrs()
{
    return s_glContextAttrs;
}

// Scales and viewport keep their previous values here; they change only when
// setDesignResolutionSize runs afterwards.
void GLView::setFrameSize(float width, float height)
{
    _designResolutionSize = _screenSize = Size(width, height);
}

void GLView::setDesignResolutionSize(float width, float height, ResolutionPolicy resolutionPolicy)
{
    if (width == 0.0f || height == 0.0f)
        return;
    _designResolutionSize = Size(width, height);
    _resolutionPolicy = resolutionPolicy;
    updateDesignResolutionSize();
}

void GLView::updateDesignResolutionSize()
{
    // Written as a negated "all positive" test so that NaN sizes are turned away too, before any
    // division.
    if (!(_screenSize.width > 0 && _screenSize.height > 0 && _designResolutionSize.width > 0 && _designResolutionSize.height > 0))
        return;

    // Example used below: a 1920x1080 frame with a 960x640 design gives scales 2 and 1.6875.
    _scaleX = _screenSize.width / _designResolutionSize.width;
    _scaleY = _screenSize.height / _designResolutionSize.height;

    switch (_resolutionPolicy) {
    case ResolutionPolicy::NO_BORDER:
        // In the example both become 2, so the design covers 1920x1280 pixels and overflows
        // vertically.
        _scaleX = _scaleY = std::max(_scaleX, _scaleY);
        break;
    case ResolutionPolicy::SHOW_ALL:
        // In the example both become 1.6875, so the design covers 1620x1080 and leaves 150 pixels
        // free on each side.
        _scaleX = _scaleY = std::min(_scaleX, _scaleY);
        break;
    case ResolutionPolicy::FIXED_HEIGHT:
        _scaleX = _scaleY;
        // Replaces the requested width: 1920 / 1.6875 = 1137.8 becomes 1138. Rounding up avoids a
        // gap at the frame's edge, at the cost of overflowing by less than one design unit.
        _designResolutionSize.width = std::ceil(_screenSize.width / _scaleX);
        break;
    case ResolutionPolicy::FIXED_WIDTH:
        _scaleY = _scaleX;
        _designResolutionSize.height = std::ceil(_screenSize.height / _scaleY);
        break;
    default:
        // EXACT_FIT stretches: both scales stay as computed.
        break;
    }

    // The design area, centred on the frame.
    float viewPortW = _designResolutionSize.width * _scaleX;
    float viewPortH = _designResolutionSize.height * _scaleY;
    // The origin goes negative when the design overflows: (1080 - 1280) / 2 = -100 under
    // NO_BORDER.
    _viewPortRect.setRect((_screenSize.width - viewPortW) / 2, (_screenSize.height - viewPortH) / 2, viewPortW, viewPortH);

    // The director's window size, statistics labels and GL defaults
    // (projection and viewport) follow the design size.
    MainLoop::getInstance()->designSizeChanged(_designResolutionSize);
}

Size GLView::getVisibleSize() const
{
    // Only this policy crops a substantial part of the design: in the example 1080 / 2 = 540 of
    // its 640 units remain visible.
    if (_resolutionPolicy == ResolutionPolicy::NO_BORDER)
        return Size(_screenSize.width / _scaleX, _screenSize.height / _scaleY);
    return _designResolutionSize;
}

Vec2 GLView::getVisibleOrigin() const
{
    if (_resolutionPolicy == ResolutionPolicy::NO_BORDER) {
        // Half of the hidden part lies before the visible area: (640 - 540) / 2 = 50 units.
        return Vec2((_designResolutionSize.width - _screenSize.width / _scaleX) / 2,
            (_designResolutionSize.height - _screenSize.height / _scaleY) / 2);
    }
    return Vec2::ZERO;
}

Rect GLView::getVisibleRect() const
{
    Vec2 origin = getVisibleOrigin();
    Size size = getVisibleSize();
    return Rect(origin.x, origin.y, size.width, size.height);
}

void GLView::setViewPortInPoints(float x, float y, float w, float h)
{
    // The visible origin lands on the frame's corner: y = 50 gives 50 * 2 - 100 = 0. The casts
    // drop fractions, so edges may shift by under a pixel.
    glViewport(GLint(x * _scaleX + _viewPortRect.origin.x), GLint(y * _scaleY + _viewPortRect.origin.y),
        GLsizei(w * _scaleX), GLsizei(h * _scaleY));
}

void GLView::setScissorInPoints(float x, float y, float w, float h)
{
    glScissor(GLint(x * _scaleX + _viewPortRect.origin.x), GLint(y * _scaleY + _viewPortRect.origin.y),
        GLsizei(w * _scaleX), GLsizei(h * _scaleY));
}

bool GLView::isScissorEnabled()
{
    return glIsEnabled(GL_SCISSOR_TEST) != GL_FALSE;
}

Rect GLView::getScissorRect() const
{
    // Reads back whole pixels, so a rectangle whose edges were truncated when set returns slightly
    // different.
    GLfloat params[4] = {0, 0, 0, 0};
    glGetFloatv(GL_SCISSOR_BOX, params);
    float x = (params[0] - _viewPortRect.origin.x) / _scaleX;
    float y = (params[1] - _viewPortRect.origin.y) / _scaleY;
    float w = params[2] / _scaleX;
    float h = params[3] / _scaleY;
    return Rect(x, y, w, h);
}

// ---- touches ----

void GLView::handleTouchesBegin(int num, const intptr_t ids[], const float xs[], const float ys[])
{
    if (num <= 0 || !ids || !xs || !ys)
        return;
    auto& map = touchIdToSlot();
    std::vector<Touch*> touches;
    for (int i = 0; i < num; ++i) {
        intptr_t id = ids[i];
        // A finger already down keeps its slot; a repeated begin changes
        // nothing.
        if (map.find(id) != map.end())
            continue;
        int slot = takeUnusedSlot();
        // All slots taken: this finger is ignored for its whole gesture, since
        // its identifier never enters the map.
        if (slot < 0)
            continue;
        Touch* touch = new (std::nothrow) Touch();
        if (!touch) {
            freeSlot(slot);
            continue;
        }
        s_touches[slot] = touch;
        // The touch carries its slot number, not the platform identifier. With scale 2 and an
        // origin of -100, pixel y 0 becomes design y 50.
        touch->setTouchInfo(slot, (xs[i] - _viewPortRect.origin.x) / _scaleX, (ys[i] - _viewPortRect.origin.y) / _scaleY);
        map.emplace(id, slot);
        touches.push_back(touch);
    }
    if (touches.empty())
        return;
    dispatchTouches(EventTouch::EventCode::BEGAN, touches);
}

void GLView::handleTouchesMove(int num, const intptr_t ids[], const float xs[], const float ys[])
{
    if (num <= 0 || !ids || !xs || !ys)
        return;
    auto& map = touchIdToSlot();
    std::vector<Touch*> touches;
    for (int i = 0; i < num; ++i) {
        auto it = map.find(ids[i]);
        // Skips fingers that never got a slot, or whose slots were reset, without dropping the
        // rest of the batch.
        if (it == map.end())
            continue;
        Touch* touch = s_touches[it->second];
        if (!touch)
            return;
        touch->setTouchInfo(it->second, (xs[i] - _viewPortRect.origin.x) / _scaleX, (ys[i] - _viewPortRect.origin.y) / _scaleY);
        touches.push_back(touch);
    }
    if (touches.empty())
        return;
    dispatchTouches(EventTouch::EventCode::MOVED, touches);
}

void GLView::handleTouchesEnd(int num, const intptr_t ids[], const float xs[], const float ys[])
{
    handleTouchesOfEndOrCancel(int(EventTouch::EventCode::ENDED), num, ids, xs, ys);
}

void GLView::handleTouchesCancel(int num, const intptr_t ids[], const float xs[], const float ys[])
{
    handleTouchesOfEndOrCancel(int(EventTouch::EventCode::CANCELLED), num, ids, xs, ys);
}

void GLView::handleTouchesOfEndOrCancel(int eventCode, int num, const intptr_t ids[], const float xs[], const float ys[])
{
    if (num <= 0 || !ids || !xs || !ys)
        return;
    auto& map = touchIdToSlot();
    std::vector<Touch*> touches;
    for (int i = 0; i < num; ++i) {
        auto it = map.find(ids[i]);
        if (it == map.end())
            continue;
        int slot = it->second;
        Touch* touch = s_touches[slot];
        if (!touch) {
            // Cannot happen while begin only records slots that hold a
            // touch; the slot is freed all the same so it is not lost.
            freeSlot(slot);
            map.erase(it);
            return;
        }
        touch->setTouchInfo(slot, (xs[i] - _viewPortRect.origin.x) / _scaleX, (ys[i] - _viewPortRect.origin.y) / _scaleY);
        touches.push_back(touch);
        // The slot is emptied before dispatch, so a listener that starts a new touch can reuse it,
        // and one that calls resetTouchSlots cannot release this touch a second time. The local
        // list keeps the pointer until the release below.
        s_touches[slot] = nullptr;
        freeSlot(slot);
        // An identifier repeated within the same batch is no longer found and is skipped, so its
        // touch is released once.
        map.erase(it);
    }
    if (touches.empty())
        return;
    dispatchTouches(EventTouch::EventCode(eventCode), touches);
    // The reference each slot held.
    for (Touch* touch : touches)
        touch->release();
}

// The pointers are borrowed: no reference is added, so they hold only until the touch ends or the
// slots are reset.
std::vector<Touch*> GLView::getAllTouches() const
{
    std::vector<Touch*> touches;
    for (int i = 0; i < MAX_TOUCHES; ++i) {
        if ((s_indexBitsUsed & (1u << i)) && s_touches[i])
            touches.push_back(s_touches[i]);
    }
    return touches;
}

void GLView::resetTouchSlots()
{
    for (int i = 0; i < MAX_TOUCHES; ++i) {
        if (s_touches[i]) {
            s_touches[i]->release();
            s_touches[i] = nullptr;
        }
    }
    s_indexBitsUsed = 0;
    // With the map empty, later moves and ends for fingers still down match nothing; those fingers
    // need a new begin.
    touchIdToSlot().clear();
}

} // namespace cc
