#include "2d/SceneUtils.h"

#include "2d/Node.h"
#include "2d/SceneContext.h"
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

// Capture commands waiting for (or done with) their frame. The renderer keeps
// only pointers until the pass is drawn, so each lives here until it ran.
struct CaptureRequest {
    CustomCommand command;
    bool done = false;
};
std::list<std::unique_ptr<CaptureRequest>> s_captureRequests;

} // namespace

void captureScreen(const std::function<void(bool, const std::string&)>& afterCaptured, const std::string& filename)
{
    // One shared command would let a later request overwrite an earlier one's callback
    // and file; each request gets its own command so every caller is answered.
    s_captureRequests.remove_if([](const std::unique_ptr<CaptureRequest>& r) { return r->done; });
    auto request = std::make_unique<CaptureRequest>();
    CaptureRequest* raw = request.get();
    raw->command.init(FLT_MAX);
    raw->command.func = [raw, afterCaptured, filename] {
        if (raw->done)
            return;
        raw->done = true;
        onCaptureScreen(afterCaptured, filename);
    };
    s_captureRequests.push_back(std::move(request));
    SceneContext::getInstance()->getRenderer()->addCommand(&raw->command);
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
