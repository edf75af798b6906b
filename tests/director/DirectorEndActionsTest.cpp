// The director's end lets go of every action: a node outside the scene
// whose action still waits (removed without cleanup, or never added) is held
// only by that action, and it holds the action manager; before, the end
// left that cycle alive and the leak checker reported it at exit.
#include "2d/actions/ActionInterval.h"
#include "2d/Node.h"
#include "2d/Scene.h"
#include "base/AutoreleasePool.h"
#include "director/Director.h"

#include <gtest/gtest.h>

using namespace cc;

TEST(DirectorEndActionsTest, TheEndReleasesNodesHeldOnlyByTheirActions)
{
    Director* director = Director::getInstance();
    Scene* scene = Scene::create();
    director->runWithScene(scene);

    Node* removed = Node::create(); // in the scene, then removed without cleanup
    Node* never = Node::create();   // never added
    removed->retain();
    never->retain();
    scene->addChild(removed);
    removed->runAction(FadeOut::create(5));
    never->runAction(FadeOut::create(5));
    removed->removeFromParentAndCleanup(false);
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_GT(removed->getReferenceCount(), 1u);
    EXPECT_GT(never->getReferenceCount(), 1u);

    Director::destroyInstance();
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(removed->getReferenceCount(), 1u);
    EXPECT_EQ(never->getReferenceCount(), 1u);
    removed->release();
    never->release();
}
