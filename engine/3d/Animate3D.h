#pragma once
// The timed action that plays an Animation3D clip on a Sprite3D's skeleton.
// Starting a second one on a sprite that already plays one cross-fades
// between them over getTransitionTime() seconds of action time.

#include "2d/actions/ActionInterval.h"
#include "3d/Animation3D.h"

#include <unordered_map>

namespace cc {

class Bone3D;
class Skeleton3D;
class Sprite3D;

class Animate3D : public ActionInterval {
public:
    enum class Animate3DState {
        FadeIn = 0,
        FadeOut = 1,
        Running = 2,
    };

    // Plays the whole clip; null for a null clip or one of zero duration.
    static Animate3D* create(Animation3D* animation);
    // Plays duration seconds from fromTime (cut at the clip's end); null when
    // fromTime is negative or not before the clip's end, or duration is not positive.
    static Animate3D* create(Animation3D* animation, float fromTime, float duration);
    // Frames startFrame to endFrame at frameRate frames a second; null for a
    // rate that is not positive or an empty range.
    static Animate3D* createWithFrames(Animation3D* animation, int startFrame, int endFrame,
                                       float frameRate = 30.0f);

    float getSpeed() const { return _playReverse ? -_absSpeed : _absSpeed; }
    void setSpeed(float speed);
    float getWeight() const { return _weight; }
    void setWeight(float weight);
    float getOriginInterval() const { return _originInterval; }
    static float getTransitionTime() { return _transTime; }

    Animate3D* clone() const override;
    Animate3D* reverse() const override;
    // A target that is not a Sprite3D with a skeleton is taken, but nothing
    // is animated on it.
    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;
    void update(float t) override;

    Animate3DState getState() const { return _state; }
    Animation3D* getAnimation() const { return _animation; }

    // The action each map holds for a sprite, or null (for tests and tools).
    static Animate3D* getRunningAnimate(Sprite3D* sprite);
    static Animate3D* getFadingInAnimate(Sprite3D* sprite);
    static Animate3D* getFadingOutAnimate(Sprite3D* sprite);

    ~Animate3D() override;

protected:
    Animate3D() = default;
    bool init(Animation3D* animation);
    bool init(Animation3D* animation, float fromTime, float duration);
    // Drops this action from every map entry that names it.
    void removeFromMaps();

    Animate3DState _state = Animate3DState::Running;
    Animation3D* _animation = nullptr;
    float _absSpeed = 1.0f;
    float _weight = 1.0f;
    float _start = 0.0f;
    float _last = 1.0f;
    bool _playReverse = false;
    float _accTransTime = 0.0f;
    float _lastTime = 0.0f;
    float _originInterval = 0.0f;
    // The sprite this action animates; null when the target is not a 3-D sprite.
    Sprite3D* _sprite = nullptr;
    std::unordered_map<Bone3D*, Animation3D::Curve*> _boneCurves;

    static constexpr float _transTime = 0.1f;

    // Which action fades in, fades out or runs on each sprite; the maps do not
    // retain, and an action leaves every entry naming it when it stops or dies.
    using SpriteMap = std::unordered_map<Sprite3D*, Animate3D*>;
    static SpriteMap& fadeInAnimates();
    static SpriteMap& fadeOutAnimates();
    static SpriteMap& runningAnimates();
    // Erases the sprite's entry only when it names this action.
    void eraseIfMine(SpriteMap& map);
};

} // namespace cc
