#pragma once
// Animation manager tests: timeline records built by hand, a manager
// attached to a document root as the reader attaches it, a running stage
// (so actions run), and frames stepped on the director's action manager at
// 60 frames a second.

#include "support/TestSupport.h"

#include "2d/actions/ActionManager.h"
#include "2d/Node.h"
#include "base/AutoreleasePool.h"
#include "builder/CCBAnimationManager.h"
#include "builder/CCBKeyframe.h"
#include "builder/CCBSequence.h"
#include "builder/CCBSequenceProperty.h"
#include "director/Director.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace corvid::test {

inline cc::Value baXY(float x, float y)
{
    return cc::Value(cc::ValueVector{cc::Value(x), cc::Value(y)});
}

inline cc::Value baXYT(float x, float y, int type)
{
    return cc::Value(cc::ValueVector{cc::Value(x), cc::Value(y), cc::Value(type)});
}

inline cc::Value baRGB(int r, int g, int b)
{
    return cc::Value(cc::ValueMap{{"r", cc::Value((unsigned char)r)}, {"g", cc::Value((unsigned char)g)},
        {"b", cc::Value((unsigned char)b)}});
}

inline ccb::CCBKeyframe* baKey(float time, const cc::Value& value, int easing = 1, float opt = 0.0f,
    cc::Ref* object = nullptr)
{
    auto* k = new ccb::CCBKeyframe();
    k->autorelease();
    k->setTime(time);
    k->setValue(value);
    k->setEasingType(easing);
    k->setEasingOpt(opt);
    k->setObject(object);
    return k;
}

inline ccb::CCBSequenceProperty* baProp(const char* name, std::initializer_list<ccb::CCBKeyframe*> keys)
{
    auto* p = new ccb::CCBSequenceProperty();
    p->autorelease();
    p->setName(name);
    for (auto* k : keys)
        p->getKeyframes().pushBack(k);
    return p;
}

inline ccb::CCBSequence* baSeq(int id, const char* name, float duration, int chained = -1)
{
    auto* s = new ccb::CCBSequence();
    s->autorelease();
    s->setSequenceId(id);
    s->setName(name);
    s->setDuration(duration);
    s->setChainedSequenceId(chained);
    return s;
}

// A node that clears a flag when it is freed.
class BaWatchedNode : public cc::Node {
public:
    static BaWatchedNode* create(bool* alive)
    {
        auto* n = cc::createWith<BaWatchedNode>([](BaWatchedNode* node) { return node->init(); });
        n->_alive = alive;
        *alive = true;
        return n;
    }
    ~BaWatchedNode() override
    {
        if (_alive)
            *_alive = false;
    }

private:
    bool* _alive = nullptr;
};

class BaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cc::Director::getInstance();
        stage = cc::Node::create();
        stage->retain();
        stage->onEnter();
        root = cc::Node::create();
        root->setContentSize(cc::Size(200, 100));
        manager = new ccb::CCBAnimationManager();
        manager->setRootNode(root);
        manager->setRootContainerSize(cc::Size(480, 320));
        // The reader's arrangement: the root holds its manager.
        root->setUserObject(manager);
        manager->release();
        stage->addChild(root);
    }

    void TearDown() override
    {
        tables.clear();
        stage->onExit();
        stage->cleanup();
        stage->release();
        drain();
        cc::Director::destroyInstance();
        drain();
    }

    static void drain() { cc::PoolManager::getInstance()->getCurrentPool()->clear(); }

    // A child of the root (or of `parent`).
    cc::Node* child(cc::Node* parent = nullptr)
    {
        cc::Node* n = cc::Node::create();
        (parent ? parent : root)->addChild(n);
        return n;
    }

    // Gives the node its keyframed properties in one sequence, keeping the
    // tables it has for other sequences.
    void animate(cc::Node* node, int seqId, std::initializer_list<ccb::CCBSequenceProperty*> props)
    {
        tables[node][seqId].clear();
        for (auto* p : props)
            tables[node][seqId].insert(p->getName(), p);
        manager->addNode(node, tables[node]);
    }

    // One frame of `dt` seconds on the director's action manager.
    static void frame(float dt = 1.0f / 60.0f) { cc::Director::getInstance()->getActionManager()->update(dt); }
    static void frames(int n, float dt = 1.0f / 60.0f)
    {
        for (int i = 0; i < n; ++i)
            frame(dt);
    }

    cc::Node* stage = nullptr;
    cc::Node* root = nullptr;
    ccb::CCBAnimationManager* manager = nullptr;
    std::unordered_map<cc::Node*, ccb::CCBAnimationManager::SequenceTable> tables;
};

// A delegate that records what it is told and what ran at that moment.
class BaDelegate : public cc::Ref, public ccb::CCBAnimationManagerDelegate {
public:
    void onSequenceCompleted(const char* name) override
    {
        completed.push_back(name);
        runningThen.push_back(manager && manager->getRunningSequenceName() ? manager->getRunningSequenceName() : "");
        if (onCompleted)
            onCompleted();
    }
    ccb::CCBAnimationManager* manager = nullptr;
    std::vector<std::string> completed;
    std::vector<std::string> runningThen;
    std::function<void()> onCompleted;
};

} // namespace corvid::test
