#pragma once
// Actions of the builder's timelines that the stock actions do not cover:
// switching a sprite's frame at a keyframe, a sound effect at a keyframe,
// rotations towards an absolute angle taken without wrapping (350 to 10 turns
// back through 340), and an easing that jumps to the end instead of
// interpolating.

#include "2d/actions/ActionEase.h"
#include "2d/actions/ActionInstant.h"
#include "2d/actions/ActionInterval.h"

#include <string>

namespace cc {
class SpriteFrame;
}

namespace ccb {

// Gives the target sprite a frame. A null frame, or a target that is not a
// sprite, leaves the target as it is.
class CCBSetSpriteFrame : public cc::ActionInstant {
public:
    ~CCBSetSpriteFrame() override;
    // Retains the frame (null allowed).
    static CCBSetSpriteFrame* create(cc::SpriteFrame* spriteFrame);
    bool initWithSpriteFrame(cc::SpriteFrame* spriteFrame);

    CCBSetSpriteFrame* clone() const override;
    CCBSetSpriteFrame* reverse() const override;
    void update(float time) override;

    cc::SpriteFrame* getSpriteFrame() const { return _spriteFrame; }

protected:
    cc::SpriteFrame* _spriteFrame = nullptr;
};

// Plays a sound effect through the shared simple audio engine. The stored
// pitch, pan and gain are kept for copies but the effect always plays at
// pitch 1, pan 0 and gain 1.
class CCBSoundEffect : public cc::ActionInstant {
public:
    static CCBSoundEffect* actionWithSoundFile(const std::string& file, float pitch, float pan, float gain);
    bool initWithSoundFile(const std::string& file, float pitch, float pan, float gain);

    CCBSoundEffect* clone() const override;
    CCBSoundEffect* reverse() const override;
    void update(float time) override;

    const std::string& getSoundFile() const { return _soundFile; }
    float getPitch() const { return _pitch; }
    float getPan() const { return _pan; }
    float getGain() const { return _gain; }

protected:
    std::string _soundFile;
    float _pitch = 0.0f;
    float _pan = 0.0f;
    float _gain = 0.0f;
};

// Rotates the target from its rotation at the start to an absolute angle by
// the plain difference (no shortest-path wrapping).
class CCBRotateTo : public cc::ActionInterval {
public:
    static CCBRotateTo* create(float duration, float angle);
    bool initWithDuration(float duration, float angle);

    CCBRotateTo* clone() const override;
    // No reverse: null.
    CCBRotateTo* reverse() const override;
    void startWithTarget(cc::Node* target) override;
    void update(float time) override;

    float getDestinationAngle() const { return _dstAngle; }

protected:
    float _startAngle = 0.0f;
    float _dstAngle = 0.0f;
    float _diffAngle = 0.0f;
};

// As CCBRotateTo on the X rotation skew.
class CCBRotateXTo : public cc::ActionInterval {
public:
    static CCBRotateXTo* create(float duration, float angle);
    bool initWithDuration(float duration, float angle);

    CCBRotateXTo* clone() const override;
    CCBRotateXTo* reverse() const override;
    void startWithTarget(cc::Node* target) override;
    void update(float time) override;

    float getDestinationAngle() const { return _dstAngle; }

protected:
    float _startAngle = 0.0f;
    float _dstAngle = 0.0f;
    float _diffAngle = 0.0f;
};

// As CCBRotateTo on the Y rotation skew.
class CCBRotateYTo : public cc::ActionInterval {
public:
    static CCBRotateYTo* create(float duration, float angle);
    bool initWithDuration(float duration, float angle);

    CCBRotateYTo* clone() const override;
    CCBRotateYTo* reverse() const override;
    void startWithTarget(cc::Node* target) override;
    void update(float time) override;

    float getDestinationAngle() const { return _dstAngle; }

protected:
    float _startAngle = 0.0f;
    float _dstAngle = 0.0f;
    float _diffAngle = 0.0f;
};

// Jumps the inner action to its end at the first update with t >= 0 (to its
// start for t < 0). The easing of keyframes with easing type 0.
class CCBEaseInstant : public cc::ActionEase {
public:
    // Null without an action.
    static CCBEaseInstant* create(cc::ActionInterval* action);

    // Wraps the same inner action object (not a copy).
    CCBEaseInstant* clone() const override;
    // Wraps the inner action's reverse; null when it has none.
    CCBEaseInstant* reverse() const override;
    void update(float time) override;
};

} // namespace ccb
