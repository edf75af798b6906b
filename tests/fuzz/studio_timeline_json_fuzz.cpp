// Editor timelines in JSON: the document read by the timeline cache, then a
// clone played on a small tree whose nodes carry the first action tags,
// stepped, looped and jumped about, with frame events reported.

#include "FuzzSupport.h"

#include "2d/Node.h"
#include "base/AutoreleasePool.h"
#include "studio/timeline/ActionTimeline.h"
#include "studio/timeline/ActionTimelineCache.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    corvid::fuzz::quietLog();
    using namespace ccs::timeline;
    ActionTimelineCache* cache = ActionTimelineCache::getInstance();
    const std::string text(reinterpret_cast<const char*>(data), size);
    ActionTimeline* prototype = cache->loadAnimationActionWithContent("fuzz.json", text);
    if (prototype) {
        cc::Node* root = cc::Node::create();
        root->retain();
        cc::Node* parent = root;
        for (int tag = 0; tag < 4; ++tag) {
            cc::Node* node = tag == 0 ? root : cc::Node::create();
            node->setUserObject(ActionTimelineData::create(tag));
            if (node != root) {
                parent->addChild(node);
                parent = node;
            }
        }
        ActionTimeline* action = prototype->clone();
        action->retain();
        int events = 0;
        action->setFrameEventCallFunc([&](Frame*) { ++events; });
        action->startWithTarget(root);
        action->gotoFrameAndPlay(0);
        for (int i = 0; i < 40; ++i)
            action->step(i % 7 == 0 ? 0.25f : 1.0f / 60.0f);
        for (int frame : {-1, 0, 3, 1000, 7})
            action->gotoFrame(frame);
        action->gotoFrameAndPause(2);
        action->stepToFrame(5);
        action->release();
        root->release();
    }
    cache->removeAction("fuzz.json");
    cc::PoolManager::getInstance()->getCurrentPool()->clear();
    return 0;
}
