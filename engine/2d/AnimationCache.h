#pragma once
// The process-wide registry of frame animations by name, filled by code or
// from animation property lists (formats 1 and 2), which name their frames
// in the sprite-frame cache and may list the sprite sheets to load first.

#include "base/Map.h"
#include "base/Ref.h"
#include "base/Value.h"

#include <string>

namespace cc {

class Animation;

class AnimationCache : public Ref {
public:
    static AnimationCache* getInstance();
    static void destroyInstance();

    // A separate, empty cache (scripts may keep their own).
    AnimationCache() = default;
    ~AnimationCache() override;
    bool init();

    // Replaces (and releases) an animation already under the name.
    void addAnimation(Animation* animation, const std::string& name);
    void removeAnimation(const std::string& name);
    Animation* getAnimation(const std::string& name);
    Animation* animationByName(const std::string& name) { return getAnimation(name); }

    // Reads the property list and adds its animations; the file name as
    // given locates the sprite sheets it names.
    void addAnimationsWithFile(const std::string& plist);
    void addAnimationsWithDictionary(const ValueMap& dictionary, const std::string& plist);

    ssize_t getAnimationCount() const { return _animations.size(); }

protected:
    void parseVersion1(const ValueMap& animations);
    void parseVersion2(const ValueMap& animations);

    Map<std::string, Animation*> _animations;
};

} // namespace cc
