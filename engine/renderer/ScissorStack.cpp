/*
 * Clips drawing to nested rectangles by driving the GL scissor test. A push cuts the new rectangle
 * by the stored top one, records the test flag and box GL reports, then applies the result through
 * the view or by scale; a pop replays that record. Entries are undone in reverse order, so pushes
 * and pops must pair up.
 */
#include "renderer/ScissorStack.h"

#include "platform/GLView.h"

#include <GLES2/gl2.h>

#include <algorithm>

namespace cc {

ScissorStack::ScissorStack()
{
    // Deeper nesting grows it once; frames after that reuse the storage.
    _entries.reserve(16);
}

Rect ScissorStack::intersect(const Rect& inner, const Rect& outer)
{
    if (inner.getMinX() >= outer.getMinX() && inner.getMinY() >= outer.getMinY() &&
        inner.getMaxX() <= outer.getMaxX() && inner.getMaxY() <= outer.getMaxY())
        return inner;
    // Reached when inner sticks out of outer. Spans 0 to 10 and 20 to 30 give x = 20 and w = 10 -
    // 20 = -10, so both sizes become zero.
    const float x = std::max(inner.getMinX(), outer.getMinX());
    const float y = std::max(inner.getMinY(), outer.getMinY());
    float w = std::min(inner.getMaxX(), outer.getMaxX()) - x;
    float h = std::min(inner.getMaxY(), outer.getMaxY()) - y;
    if (w < 0 || h < 0)
        w = h = 0;
    return Rect(x, y, w, h);
}

void ScissorStack::push(const Rect& rect, GLView* view, float contentScaleFactor)
{
    Entry entry;
    entry.rect = _entries.empty() ? rect : intersect(rect, _entries.back().rect);
    // GL state has to be read before the calls below change it.
    entry.wasEnabled = glIsEnabled(GL_SCISSOR_TEST) != GL_FALSE;
    GLint box[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_SCISSOR_BOX, box);
    std::copy(box, box + 4, entry.savedBox);
    _entries.push_back(entry);

    glEnable(GL_SCISSOR_TEST);
    const Rect& r = entry.rect;
    if (view) {
        view->setScissorInPoints(r.origin.x, r.origin.y, r.size.width, r.size.height);
    } else {
        const float scale = contentScaleFactor;
        glScissor(GLint(r.origin.x * scale), GLint(r.origin.y * scale), GLsizei(r.size.width * scale),
                  GLsizei(r.size.height * scale));
    }
}

void ScissorStack::pop()
{
    if (_entries.empty())
        return;
    const Entry& entry = _entries.back();
    glScissor(entry.savedBox[0], entry.savedBox[1], entry.savedBox[2], entry.savedBox[3]);
    if (!entry.wasEnabled)
        glDisable(GL_SCISSOR_TEST);
    _entries.pop_back();
}

} // namespace cc
