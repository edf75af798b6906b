#pragma once
// The nesting of scissor rectangles in the frame being drawn. A push clips
// to a rectangle in points cut by the one on top (nested clipping shows the
// intersection) and remembers the scissor state it found; a pop puts that
// state back, so an enclosing rectangle keeps clipping the rest of its
// content. Called from custom commands in render order. Owned by the
// renderer; main (GL) thread only.

#include "math/Geometry.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace cc {

class GLView;

class ScissorStack {
public:
    ScissorStack();

    // Turns the scissor test on with `rect` (points) cut by the rectangle
    // on top; zero-sized when they do not meet. Points map to pixels
    // through `view`, or by `contentScaleFactor` when there is no view.
    void push(const Rect& rect, GLView* view, float contentScaleFactor);
    // Puts back the scissor test and box the matching push found. Nothing
    // when the stack is empty.
    void pop();

    bool empty() const { return _entries.empty(); }
    size_t size() const { return _entries.size(); }
    // The rectangle in force (points); the stack must not be empty.
    const Rect& top() const { return _entries.back().rect; }

    // `inner` cut by `outer`: `inner` itself when it lies inside, zero-sized
    // at the nearest corner when they do not meet.
    static Rect intersect(const Rect& inner, const Rect& outer);

private:
    struct Entry {
        Rect rect;
        bool wasEnabled = false;
        int32_t savedBox[4] = {0, 0, 0, 0};
    };
    std::vector<Entry> _entries;
};

} // namespace cc
