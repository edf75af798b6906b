#pragma once
// Timeline tests: node trees whose nodes carry action tags, keyframe
// builders, an action started on a tree and stepped by hand at 60 frames a
// second, and nodes that report when they are freed.

#include "support/TestSupport.h"

#include "2d/Node.h"
#include "base/AutoreleasePool.h"
#include "studio/timeline/ActionTimeline.h"
#include "studio/timeline/ActionTimelineCache.h"
#include "studio/timeline/Frame.h"
#include "studio/timeline/Timeline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvid::test {

// A node that clears a flag of the test when it is freed.
class TlWatchedNode : public cc::Node {
public:
    static TlWatchedNode* create(bool* alive)
    {
        auto* node = cc::createWith<TlWatchedNode>([](TlWatchedNode* n) { return n->init(); });
        node->_alive = alive;
        *alive = true;
        return node;
    }
    ~TlWatchedNode() override
    {
        if (_alive)
            *_alive = false;
    }

private:
    bool* _alive = nullptr;
};

class TlTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (cc::Ref* r : kept)
            r->release();
        kept.clear();
        drain();
        ccs::timeline::ActionTimelineCache::destroyInstance();
    }

    static void drain() { cc::PoolManager::getInstance()->getCurrentPool()->clear(); }

    template <class T>
    T* keep(T* object)
    {
        object->retain();
        kept.push_back(object);
        return object;
    }

    // A node carrying the action tag, added to `parent` when one is given.
    static cc::Node* tagged(int actionTag, cc::Node* parent = nullptr, cc::Node* node = nullptr)
    {
        if (!node)
            node = cc::Node::create();
        node->setUserObject(ccs::timeline::ActionTimelineData::create(actionTag));
        if (parent)
            parent->addChild(node);
        return node;
    }

    template <class F>
    static F* frame(unsigned index, bool tween = true)
    {
        F* f = F::create();
        f->setFrameIndex(index);
        f->setTween(tween);
        return f;
    }

    static ccs::timeline::PositionFrame* positionAt(unsigned index, float x, float y, bool tween = true)
    {
        auto* f = frame<ccs::timeline::PositionFrame>(index, tween);
        f->setPosition(cc::Vec2(x, y));
        return f;
    }

    static ccs::timeline::EventFrame* eventAt(unsigned index, const std::string& name)
    {
        auto* f = frame<ccs::timeline::EventFrame>(index);
        f->setEvent(name);
        return f;
    }

    static ccs::timeline::Timeline* timelineOf(int actionTag, std::initializer_list<ccs::timeline::Frame*> frames)
    {
        auto* t = ccs::timeline::Timeline::create();
        t->setActionTag(actionTag);
        for (auto* f : frames)
            t->addFrame(f);
        return t;
    }

    // An action of the given duration holding the timelines, started on
    // `root` (kept alive by the test).
    ccs::timeline::ActionTimeline* actionOn(cc::Node* root, int duration,
                                            std::initializer_list<ccs::timeline::Timeline*> timelines)
    {
        auto* action = keep(ccs::timeline::ActionTimeline::create());
        action->setDuration(duration);
        for (auto* t : timelines)
            action->addTimeline(t);
        action->startWithTarget(root);
        return action;
    }

    // Steps the action `frames` times by one 60th of a second.
    static void stepFrames(ccs::timeline::ActionTimeline* action, int frames)
    {
        for (int i = 0; i < frames; ++i)
            action->step(1.0f / 60.0f);
    }

    std::vector<cc::Ref*> kept;
};

} // namespace corvid::test
