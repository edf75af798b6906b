#include "2d/SceneUtils.h"

#include "2d/Node.h"
#include "2d/SceneContext.h"
#include "base/EventDispatcher.h"
#include "base/EventListenerCustom.h"
#include "platform/FileUtils.h"
#include "platform/GLView.h"
#include "platform/Image.h"
#include "renderer/CustomCommand.h"
#include "renderer/RenderTargets.h"
#include "renderer/Renderer.h"

#include <cfloat>
#include <cstring>
#include <list>
#include <memory>
#include <new>

namespace cc {
namespace utils {

std::vector<Node*> findChildren(const Node& node, const std::string& name)
{
    std::vector<Node*> found;
    node.enumerateChildren(name, [&found](Node* n) {
        found.push_back(n);
        return false;
    });
    return found;
}

Rect getCascadeBoundingBox(Node* node)
{
    Rect result;
    bool merged = false;
    for (Node* child : node->getChildren()) {
        if (!child->isVisible())
            continue;
        Rect box = getCascadeBoundingBox(child);
        if (box.size.width <= 0 || box.size.height <= 0)
            continue;
        if (!merged)
            result = box;
        else
            result.merge(box);
        merged = true;
    }
    const Size& size = node->getContentSize();
    if (size.width > 0 && size.height > 0) {
        Rect own = RectApplyAffineTransform(Rect(0, 0, size.width, size.height), node->getNodeToWorldAffineTransform());
        if (!merged)
            result = own;
        else
            result.merge(own);
    }
    return result;
}

namespace {

// A capture request: its render command, and the callback and file name it
// is answered with. The renderer keeps only a pointer to the command until
// its pass ends, so requests live here until they ran, and are freed only
// while no pass is being drawn.
struct CaptureRequest {
    enum class State { WAITING, QUEUED, DONE };
    CustomCommand command;
    std::function<void(bool, const std::string&)> callback;
    std::string filename;
    State state = State::WAITING;
};
std::list<std::unique_ptr<CaptureRequest>> s_captureRequests;
// Requests made while a pass is drawn (from a capture's own callback, say)
// wait for the end of the frame and are queued for the next one: added to
// the pass being drawn, they would capture it again or be dropped with it.
EventDispatcher* s_afterDrawDispatcher = nullptr;
EventListenerCustom* s_afterDrawListener = nullptr;

void queueWaitingCaptures()
{
    Renderer* renderer = SceneContext::getInstance()->getRenderer();
    if (!renderer || renderer->isRendering())
        return;
    for (auto& request : s_captureRequests) {
        if (request->state == CaptureRequest::State::WAITING) {
            request->state = CaptureRequest::State::QUEUED;
            renderer->addCommand(&request->command);
        }
    }
}

void stopWatchingFrames()
{
    if (!s_afterDrawListener)
        return;
    s_afterDrawDispatcher->removeEventListener(s_afterDrawListener);
    s_afterDrawListener->release();
    s_afterDrawDispatcher->release();
    s_afterDrawListener = nullptr;
    s_afterDrawDispatcher = nullptr;
}

// Waiting requests are queued after every drawn frame of the present main
// loop; the listener stays until the main loop ends.
void watchFrames()
{
    EventDispatcher* dispatcher = SceneContext::getInstance()->getEventDispatcher();
    if (s_afterDrawListener && s_afterDrawDispatcher == dispatcher)
        return;
    stopWatchingFrames();
    if (!dispatcher)
        return;
    EventListenerCustom* listener =
        dispatcher->addCustomEventListener(MainLoop::EVENT_AFTER_DRAW, [](EventCustom*) { queueWaitingCaptures(); });
    if (!listener)
        return;
    listener->retain();
    dispatcher->retain();
    s_afterDrawListener = listener;
    s_afterDrawDispatcher = dispatcher;
}

// The main loop ends: requests not yet answered never will be. Their
// callbacks (and what those hold) go now; the commands stay until the next
// request, when the old renderer no longer lists them.
void dropCaptureRequests()
{
    std::vector<std::function<void(bool, const std::string&)>> dropped;
    for (auto& request : s_captureRequests) {
        if (request->state != CaptureRequest::State::DONE) {
            request->state = CaptureRequest::State::DONE;
            dropped.push_back(std::move(request->callback));
            request->callback = nullptr;
        }
    }
    stopWatchingFrames();
    dropped.clear();
}

void runCapture(CaptureRequest* request)
{
    // A command seen again (queued twice, or left from another frame) does nothing.
    if (request->state != CaptureRequest::State::QUEUED)
        return;
    request->state = CaptureRequest::State::DONE;
    // The callback may ask for more captures: it runs from a copy of its own,
    // and the request stays until the pass is over.
    std::function<void(bool, const std::string&)> callback = std::move(request->callback);
    request->callback = nullptr;
    const std::string filename = std::move(request->filename);
    onCaptureScreen(callback, filename);
}

} // namespace

void captureScreen(const std::function<void(bool, const std::string&)>& afterCaptured, const std::string& filename)
{
    static bool hooked = false;
    if (!hooked) {
        hooked = true;
        MainLoop::addPurgeHook(MainLoop::Purge::END, &dropCaptureRequests);
    }
    Renderer* renderer = SceneContext::getInstance()->getRenderer();
    const bool drawing = renderer && renderer->isRendering();
    // Each request has its own command, so that a later request before the
    // same frame does not take an earlier one's callback and file away.
    if (!drawing) {
        s_captureRequests.remove_if(
            [](const std::unique_ptr<CaptureRequest>& r) { return r->state == CaptureRequest::State::DONE; });
    }
    auto request = std::make_unique<CaptureRequest>();
    CaptureRequest* raw = request.get();
    raw->callback = afterCaptured;
    raw->filename = filename;
    raw->command.init(FLT_MAX);
    raw->command.func = [raw] { runCapture(raw); };
    s_captureRequests.push_back(std::move(request));
    if (drawing) {
        watchFrames();
    } else if (renderer) {
        raw->state = CaptureRequest::State::QUEUED;
        renderer->addCommand(&raw->command);
    }
}

void onCaptureScreen(const std::function<void(bool, const std::string&)>& afterCaptured, const std::string& filename)
{
    GLView* view = SceneContext::getInstance()->getOpenGLView();
    bool succeeded = false;
    std::string outputFile;
    // Without a view (or with an empty frame) report failure instead of reading nothing.
    if (view) {
        const Size& frame = view->getFrameSize();
        const int width = int(frame.width);
        const int height = int(frame.height);
        if (width > 0 && height > 0) {
            const size_t rowBytes = size_t(width) * 4;
            std::vector<unsigned char> buffer(rowBytes * size_t(height));
            std::vector<unsigned char> flipped(buffer.size());
            RenderTargets::getInstance()->readPixels(width, height, buffer.data());
            // GL rows run from the bottom; images from the top.
            for (int row = 0; row < height; ++row)
                memcpy(&flipped[size_t(height - 1 - row) * rowBytes], &buffer[size_t(row) * rowBytes], rowBytes);

            Image* image = new (std::nothrow) Image();
            if (image && image->initWithRawData(flipped.data(), ssize_t(flipped.size()), width, height, 8, false)) {
                FileUtils* fileUtils = FileUtils::getInstance();
                outputFile = fileUtils->isAbsolutePath(filename) ? filename : fileUtils->getWritablePath() + filename;
                succeeded = image->saveToFile(outputFile, true);
            }
            if (image)
                image->release();
        }
    }
    if (afterCaptured)
        afterCaptured(succeeded, outputFile);
}

} // namespace utils
} // namespace cc
