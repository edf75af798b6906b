#pragma once
// A skeletal animation clip ready to play: key-frame curves per bone name,
// loaded through the model loader and kept in a process-wide cache.

#include "3d/AnimationCurve.h"
#include "3d/Bundle3DData.h"
#include "base/Ref.h"

#include <string>
#include <unordered_map>

namespace cc {

class Animation3D : public Ref {
public:
    struct Curve {
        using AnimationCurveVec3 = AnimationCurve<3>;
        using AnimationCurveQuat = AnimationCurve<4>;

        AnimationCurveVec3* translateCurve = nullptr;
        AnimationCurveQuat* rotCurve = nullptr;
        AnimationCurveVec3* scaleCurve = nullptr;

        Curve() = default;
        Curve(const Curve&) = delete;
        Curve& operator=(const Curve&) = delete;
        ~Curve();
    };

    // The cached or newly loaded clip (empty name: the first clip of the
    // file), or null; failures are not cached.
    static Animation3D* create(const std::string& filename, const std::string& animationName = "");

    // Builds the curves of the clip; false when a key list is malformed.
    bool init(const Animation3DData& data);

    float getDuration() const { return _duration; }
    // The bone's curves, or null.
    Curve* getBoneCurveByName(const std::string& name) const;
    const std::unordered_map<std::string, Curve*>& getBoneCurves() const { return _boneCurves; }

    ~Animation3D() override;

protected:
    Animation3D() = default;
    Curve* curveFor(const std::string& name);

    std::unordered_map<std::string, Curve*> _boneCurves;
    float _duration = 0.0f;
};

// Every clip ever loaded, keyed by full path + "#" + clip name.
class Animation3DCache {
public:
    static Animation3DCache* getInstance();

    // The stored clip, or null.
    Animation3D* getAnimation(const std::string& key) const;
    // Stores and retains the clip unless the key is taken.
    void addAnimation(const std::string& key, Animation3D* animation);

    Animation3DCache(const Animation3DCache&) = delete;
    Animation3DCache& operator=(const Animation3DCache&) = delete;

private:
    Animation3DCache() = default;
    std::unordered_map<std::string, Animation3D*> _animations;
};

} // namespace cc
