#pragma once
// The armature the armature benchmarks animate: 30 bones in a binary tree,
// each showing the sprite frame "part.png", with two looping movements,
// "run" and "walk", of 60 frames that blend into each other over 18 frames.

#include "studio/ArmatureDataManager.h"
#include "studio/ArmatureDatas.h"

#include <string>

namespace bench {

constexpr int kArmatures = 50;
constexpr int kBones = 30;
constexpr float kDt = 1.0f / 60;
constexpr int kPass = 60;        // frames of one pass of a movement
constexpr int kBlendFrames = 18; // 0.3 s, the skeletons' crossfade
constexpr float kDegrees = 0.017453292f;
inline const char* const kMovements[2] = {"run", "walk"};
constexpr float kAmplitude[2] = {10, 6}; // degrees, times (bone % 7 + 1)

// Bone b (from 1) hangs under (b - 1) / 2, 10 points along it, turned by
// b x 12 degrees; each movement turns it by its amplitude and moves it by
// (2, -1) at mid-pass, with a sine in-out curve, and back. The root's
// keyframes at 0 and 30 carry the event "step"; with eventEveryFrame the
// root stands still and has a keyframe with the event at every frame.
inline void registerArmatureData(bool eventEveryFrame = false)
{
    ccs::ArmatureDataManager* manager = ccs::ArmatureDataManager::getInstance();
    ccs::ArmatureData* armature = ccs::ArmatureData::create();
    armature->name = "bench";
    armature->dataVersion = 1.2f;
    for (int b = 0; b < kBones; ++b) {
        ccs::BoneData* bone = ccs::BoneData::create();
        bone->name = "b" + std::to_string(b);
        if (b > 0) {
            bone->parentName = "b" + std::to_string((b - 1) / 2);
            bone->x = 10;
            bone->skewX = float(b * 12) * kDegrees;
            bone->skewY = -bone->skewX;
        }
        ccs::SpriteDisplayData* display = ccs::SpriteDisplayData::create();
        display->displayName = "part.png";
        bone->addDisplayData(display);
        armature->addBoneData(bone);
    }
    manager->addArmatureData("bench", armature);

    ccs::AnimationData* animation = ccs::AnimationData::create();
    animation->name = "bench";
    for (int m = 0; m < 2; ++m) {
        ccs::MovementData* movement = ccs::MovementData::create();
        movement->name = kMovements[m];
        movement->duration = kPass + 1; // played time runs 0..60 over a pass of 60 frames
        movement->durationTween = kPass;
        movement->durationTo = kBlendFrames;
        movement->loop = true;
        for (int b = 0; b < kBones; ++b) {
            ccs::MovementBoneData* keys = ccs::MovementBoneData::create();
            keys->name = "b" + std::to_string(b);
            const float turn = b ? kAmplitude[m] * float(b % 7 + 1) * kDegrees : 0.0f;
            // The root's extra keyframes (every frame, on request) lie on
            // its still pose, so they add events and no motion.
            const int frames = b == 0 && eventEveryFrame ? kPass + 1 : 3;
            for (int k = 0; k < frames; ++k) {
                ccs::FrameData* frame = ccs::FrameData::create();
                frame->frameIndex = frames == 3 ? k * kPass / 2 : k;
                frame->tweenEasing = 3; // sine in-out
                if (frames == 3 && k == 1) {
                    frame->x = 2;
                    frame->y = -1;
                    frame->skewX = turn;
                    frame->skewY = -turn;
                }
                if (b == 0 && k < frames - 1)
                    frame->event = "step";
                keys->addFrameData(frame);
            }
            movement->addMovementBoneData(keys);
        }
        animation->addMovement(movement);
    }
    manager->addAnimationData("bench", animation);
}

} // namespace bench
