#pragma once
// Armature tests: a GL context (armatures take the shared textured program
// state), a fresh armature data manager per test, and builders of armature
// and animation records in code.

#include "renderer/RendererTestSupport.h"
#include "support/TestSupport.h"

#include "base/AutoreleasePool.h"
#include "director/Director.h"
#include "studio/Armature.h"
#include "studio/ArmatureAnimation.h"
#include "studio/ArmatureDataManager.h"
#include "studio/ArmatureDatas.h"
#include "studio/Bone.h"
#include "studio/DisplayManager.h"
#include "studio/Tween.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace corvid::test {

class ArmTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fx = std::make_unique<RenderFixture>();
        ASSERT_TRUE(fx->ctx.ok());
        ccs::ArmatureDataManager::destroyInstance();
    }
    void TearDown() override
    {
        for (cc::Ref* r : kept)
            r->release();
        kept.clear();
        cc::PoolManager::getInstance()->getCurrentPool()->clear();
        ccs::ArmatureDataManager::destroyInstance();
        cc::Director::destroyInstance();
        fx.reset();
    }

    template <class T>
    T* keep(T* object)
    {
        if (object) {
            object->retain();
            kept.push_back(object);
        }
        return object;
    }

    static ccs::ArmatureDataManager* manager() { return ccs::ArmatureDataManager::getInstance(); }

    // A bone of the bind pose (x, y) under `parent`.
    static ccs::BoneData* bone(ccs::ArmatureData* armature, const std::string& name, const std::string& parent,
                               float x = 0, float y = 0)
    {
        ccs::BoneData* data = ccs::BoneData::create();
        data->name = name;
        data->parentName = parent;
        data->x = x;
        data->y = y;
        armature->addBoneData(data);
        return data;
    }

    // An armature of bones (name, parent) registered under `name`, with
    // animation data of the same name unless `withAnimation` is false.
    ccs::ArmatureData* registerArmature(const std::string& name,
                                        std::initializer_list<std::pair<const char*, const char*>> bones,
                                        bool withAnimation = true, float dataVersion = 1.2f)
    {
        ccs::ArmatureData* armature = ccs::ArmatureData::create();
        armature->name = name;
        armature->dataVersion = dataVersion;
        for (const auto& b : bones)
            bone(armature, b.first, b.second);
        manager()->addArmatureData(name, armature);
        if (withAnimation) {
            ccs::AnimationData* animation = ccs::AnimationData::create();
            animation->name = name;
            manager()->addAnimationData(name, animation);
        }
        return armature;
    }

    // A keyframe at frameIndex placing its bone at (x, y), with an event
    // name when given.
    static ccs::FrameData* frame(int frameIndex, float x = 0, float y = 0, const std::string& event = "")
    {
        ccs::FrameData* data = ccs::FrameData::create();
        data->frameIndex = frameIndex;
        data->x = x;
        data->y = y;
        data->event = event;
        return data;
    }

    // Adds a movement to the animation data of `armature`: every listed
    // bone gets the keyframes `frames` (copied per bone).
    static ccs::MovementData* movement(const std::string& armature, const std::string& name, int duration,
                                       bool loop, int durationTo, const std::vector<std::string>& bones,
                                       const std::vector<ccs::FrameData*>& frames)
    {
        ccs::MovementData* data = ccs::MovementData::create();
        data->name = name;
        data->duration = duration;
        data->loop = loop;
        data->durationTo = durationTo;
        for (const std::string& boneName : bones) {
            ccs::MovementBoneData* keys = ccs::MovementBoneData::create();
            keys->name = boneName;
            keys->duration = float(duration);
            for (ccs::FrameData* f : frames) {
                ccs::FrameData* copy = ccs::FrameData::create();
                copy->copy(f);
                copy->frameIndex = f->frameIndex;
                copy->event = f->event;
                keys->addFrameData(copy);
            }
            data->addMovementBoneData(keys);
        }
        manager()->getAnimationData(armature)->addMovement(data);
        return data;
    }

    std::unique_ptr<RenderFixture> fx;
    std::vector<cc::Ref*> kept;
};

} // namespace corvid::test
