#pragma once
// UI files under a fuzzer: the GUI reader builds a widget tree from the
// bytes (as a file, so its directory rules apply; files of either
// generation, by their version), every widget of it is
// walked, every animation the file registered is played for a few frames
// and scrubbed, then the animations go while they play and the tree after
// them. Widgets take textures and programs, so the run has a GL context.

#include "FuzzSupport.h"

#include "base/AutoreleasePool.h"
#include "base/Scheduler.h"
#include "director/Director.h"
#include "linux/ES2Renderer.h"
#include "renderer/Renderer.h"
#include "renderer/TextureCache.h"
#include "studio/ActionManagerEx.h"
#include "studio/ActionObject.h"
#include "studio/GUIReader.h"
#include "ui/Widget.h"

#include <cstdlib>
#include <memory>
#include <string>

namespace corvid {
namespace fuzz {

inline bool studioUiContext()
{
    static std::unique_ptr<cc::ES2Renderer> renderer = [] {
        auto r = cc::ES2Renderer::createHeadless(cc::ES2Renderer::FORMAT_DEPTH24_STENCIL8,
                                                 cc::ES2Renderer::FORMAT_RGBA8, nullptr, false, 0);
        if (r && !r->resizeFromLayer(32, 32))
            r.reset();
        if (r) {
            cc::Director* director = cc::Director::getInstance();
            director->setWinSize(cc::Size(32, 32));
            director->getRenderer()->initGLView();
        }
        return r;
    }();
    return renderer != nullptr;
}

// A 4 x 4 orange PNG beside the UI file, as "img.png": widgets of the
// inputs that name it load a real texture (nine-slicing, cap insets and
// sizes then work on real image sizes).
inline void studioUiImage()
{
    static const uint8_t png[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52,
    0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x04, 0x08, 0x06, 0x00, 0x00, 0x00, 0xa9, 0xf1, 0x9e,
    0x7e, 0x00, 0x00, 0x00, 0x12, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xef, 0xc0, 0xf0,
    0x1f, 0x19, 0x33, 0x90, 0x2e, 0x00, 0x00, 0xc6, 0x40, 0x23, 0xe1, 0xb7, 0xcd, 0x80, 0x50, 0x00,
    0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82
    };
    static const bool written = [] {
        writeFile(scratchDir() + "/img.png", png, sizeof png);
        return true;
    }();
    (void)written;
}

inline double studioUiWalk(cc::Node* node, int depth)
{
    if (depth > 4096)
        std::abort();
    double sum = node->getPositionX() + node->getContentSize().width + node->getTag();
    for (cc::Node* child : node->getChildren())
        sum += studioUiWalk(child, depth + 1);
    return sum;
}

inline void studioUiRun(bool binary, const uint8_t* data, size_t size)
{
    quietLog();
    if (!studioUiContext())
        std::abort();
    const std::string name = binary ? "ui.csb" : "ui.json";
    const std::string path = scratchDir() + "/" + name;
    writeFile(path, data, size);
    studioUiImage();

    ccs::GUIReader* reader = ccs::GUIReader::getInstance();
    cc::ui::Widget* widget = binary ? reader->widgetFromBinaryFile(path.c_str()) : reader->widgetFromJsonFile(path.c_str());
    if (widget) {
        widget->retain();
        widget->onEnter();
        volatile double sink = studioUiWalk(widget, 0);
        (void)sink;
    }
    cc::Scheduler* scheduler = cc::Director::getInstance()->getScheduler();
    int ended = 0;
    if (const auto* actions = ccs::ActionManagerEx::getInstance()->getActionsOfFile(name.c_str())) {
        const cc::Vector<ccs::ActionObject*> list = *actions;
        for (ccs::ActionObject* action : list)
            action->play(cc::CallFunc::create([&ended] { ++ended; }));
        for (int i = 0; i < 6; ++i) {
            scheduler->update(0.05f);
            cc::PoolManager::getInstance()->getCurrentPool()->clear();
        }
        for (ccs::ActionObject* action : list)
            action->updateToFrameByTime(0.15f);
    }
    // Released while playing: each animation leaves the scheduler.
    ccs::ActionManagerEx::destroyInstance();
    scheduler->update(0.05f);
    if (widget) {
        widget->onExit();
        widget->release();
    }
    cc::PoolManager::getInstance()->getCurrentPool()->clear();
    cc::Director::getInstance()->getTextureCache()->removeAllTextures();
}

} // namespace fuzz
} // namespace corvid
