#include "base/Utils.h"

#include "2d/Node.h"
#include "renderer/RenderContext.h"
#include "platform/FileUtils.h"
#include "platform/GLView.h"
#include "platform/Image.h"
#include "renderer/CustomCommand.h"
#include "renderer/Renderer.h"

#include <GLES2/gl2.h>

#include <cfloat>
#include <list>
#include <memory>
#include <vector>

#include <sys/time.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

namespace cc {

const char* engineVersion()
{
    return "corvid 3.3";
}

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
    RenderContext::getInstance()->getRenderer()->addCommand(&raw->command);
}

void onCaptureScreen(const std::function<void(bool, const std::string&)>& afterCaptured, const std::string& filename)
{
    GLView* view = RenderContext::getInstance()->getOpenGLView();
    bool succeeded = false;
    std::string outputFile;
    if (view) {
        const Size& frame = view->getFrameSize();
        const int width = int(frame.width);
        const int height = int(frame.height);
        if (width > 0 && height > 0) {
            const size_t rowBytes = size_t(width) * 4;
            std::vector<unsigned char> buffer(rowBytes * size_t(height));
            std::vector<unsigned char> flipped(buffer.size());
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, buffer.data());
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

double gettime()
{
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    return double(tv.tv_sec) + double(tv.tv_usec) / 1000000.0;
}

namespace {

// Keeps at most 7 characters after the first '.', as long as the cut falls
// inside the 255 characters that are looked at.
double cutAndParse(std::string text)
{
    auto dot = text.find('.');
    if (dot != std::string::npos && dot + 8 < text.size())
        text.resize(dot + 8);
    return std::atof(text.c_str());
}

} // namespace

double atof(const char* text)
{
    if (!text)
        return 0.0;
    std::string buf(text, strnlen(text, 255));

    // Split into sign, integer digits, fraction digits and exponent.
    size_t i = 0;
    while (i < buf.size() && std::isspace(static_cast<unsigned char>(buf[i])))
        ++i;
    std::string sign;
    if (i < buf.size() && (buf[i] == '+' || buf[i] == '-'))
        sign = buf[i++];
    size_t intStart = i;
    while (i < buf.size() && std::isdigit(static_cast<unsigned char>(buf[i])))
        ++i;
    std::string intDigits = buf.substr(intStart, i - intStart);
    std::string fracDigits;
    if (i < buf.size() && buf[i] == '.') {
        size_t fracStart = ++i;
        while (i < buf.size() && std::isdigit(static_cast<unsigned char>(buf[i])))
            ++i;
        fracDigits = buf.substr(fracStart, i - fracStart);
    }
    if (intDigits.empty() && fracDigits.empty())
        return 0.0;

    // No exponent: the plain textual cut.
    size_t e = i;
    if (e >= buf.size() || (buf[e] != 'e' && buf[e] != 'E'))
        return cutAndParse(buf);
    size_t j = e + 1;
    bool negExp = false;
    if (j < buf.size() && (buf[j] == '+' || buf[j] == '-'))
        negExp = buf[j++] == '-';
    size_t expStart = j;
    long exponent = 0;
    while (j < buf.size() && std::isdigit(static_cast<unsigned char>(buf[j]))) {
        if (exponent < 100000)
            exponent = exponent * 10 + (buf[j] - '0');
        ++j;
    }
    if (j == expStart) // "1.5e" is 1.5 followed by junk
        return cutAndParse(buf.substr(0, e));
    if (negExp)
        exponent = -exponent;
    if (exponent > 400 || exponent < -400) // overflow or underflow either way
        return std::atof(buf.c_str());

    // Move the point by the exponent, then apply the cut to the plain form.
    std::string digits = intDigits + fracDigits;
    long point = long(intDigits.size()) + exponent;
    if (point <= 0) {
        digits.insert(0, size_t(-point) + 1, '0');
        point = 1;
    } else if (point > long(digits.size())) {
        digits.append(size_t(point) - digits.size(), '0');
    }
    std::string plain = sign + digits.substr(0, size_t(point)) + "." + digits.substr(size_t(point));
    auto dot = plain.find('.');
    if (dot + 8 < plain.size())
        plain.resize(dot + 8);
    return std::strtod(plain.c_str(), nullptr);
}

} // namespace utils
} // namespace cc
