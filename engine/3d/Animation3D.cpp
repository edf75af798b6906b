/*
 * Turns loaded key lists into per-bone curves and shares the finished clips through a cache.
 * create() looks in the cache first and goes to the bundle loader only on a miss; init() then
 * flattens each bone's keys into float arrays, from which the curves are made. A clip owns its
 * Curve objects, and each of those holds one reference to every channel curve it has.
 */
#include "3d/Animation3D.h"

#include "3d/Bundle3D.h"
#include "platform/FileUtils.h"

#include <new>
#include <vector>

namespace cc {

Animation3D::Curve::~Curve()
{
    // Gives back the references init() took; a channel without keys was never set and is skipped.
    if (translateCurve)
        translateCurve->release();
    if (rotCurve)
        rotCurve->release();
    if (scaleCurve)
        scaleCurve->release();
    translateCurve = nullptr;
    rotCurve = nullptr;
    scaleCurve = nullptr;
}

Animation3D* Animation3D::create(const std::string& filename, const std::string& animationName)
{
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(filename);
    // The clip name is part of the key because one file can hold several clips.
    const std::string key = fullPath + "#" + animationName;
    if (Animation3D* cached = Animation3DCache::getInstance()->getAnimation(key))
        return cached;

    Bundle3D* bundle = Bundle3D::getInstance();
    Animation3DData data;
    // The order matters: the tests stop at the first failure, so clip data is read only after the
    // file itself has loaded.
    if (fullPath.empty() || !bundle || !bundle->load(fullPath) || !bundle->loadAnimationData(animationName, &data))
        return nullptr;
    auto* animation = new (std::nothrow) Animation3D();
    if (!animation)
        return nullptr;
    if (!animation->init(data)) {
        delete animation;
        return nullptr;
    }
    // The cache takes its own reference, so the clip outlives the autorelease below. No method of
    // the cache removes an entry, so a stored clip stays for the rest of the process.
    Animation3DCache::getInstance()->addAnimation(key, animation);
    animation->autorelease();
    return animation;
}

Animation3D::Curve* Animation3D::curveFor(const std::string& name)
{
    // A reference to the map slot: operator[] creates it as null for a new name, and the
    // assignment below fills it in place. The three loops in init() thus share one Curve per bone.
    Curve*& curve = _boneCurves[name];
    if (!curve)
        curve = new Curve();
    return curve;
}

bool Animation3D::init(const Animation3DData& data)
{
    _duration = data.totalTime;
    std::vector<float> times;
    std::vector<float> values;

    for (const auto& entry : data.translationKeys) {
        Curve* curve = curveFor(entry.first);
        // The Curve already exists at this point, so a bone with an empty key list still has an
        // entry, with a null channel. A channel that is already set is kept, which avoids losing
        // its reference.
        if (entry.second.empty() || curve->translateCurve)
            continue;
        times.clear();
        values.clear();
        for (const auto& key : entry.second) {
            times.push_back(key.time);
            // Two keys (1, 2, 3) and (4, 5, 6) become six floats in a row with a count of 2; the
            // count is in keys, not floats.
            values.insert(values.end(), {key.value.x, key.value.y, key.value.z});
        }
        curve->translateCurve = Curve::AnimationCurveVec3::create(times.data(), values.data(), int(times.size()));
        // create() returns an autoreleased curve, which would be gone after the pool drains
        // without this reference.
        if (curve->translateCurve)
            curve->translateCurve->retain();
    }
    for (const auto& entry : data.rotationKeys) {
        Curve* curve = curveFor(entry.first);
        if (entry.second.empty() || curve->rotCurve)
            continue;
        times.clear();
        values.clear();
        for (const auto& key : entry.second) {
            times.push_back(key.time);
            // Four floats per key, in the x, y, z, w order in which evaluate() builds its
            // quaternions.
            values.insert(values.end(), {key.value.x, key.value.y, key.value.z, key.value.w});
        }
        curve->rotCurve = Curve::AnimationCurveQuat::create(times.data(), values.data(), int(times.size()));
        if (curve->rotCurve)
            curve->rotCurve->retain();
    }
    for (const auto& entry : data.scaleKeys) {
        Curve* curve = curveFor(entry.first);
        if (entry.second.empty() || curve->scaleCurve)
            continue;
        times.clear();
        values.clear();
        for (const auto& key : entry.second) {
            times.push_back(key.time);
            values.insert(values.end(), {key.value.x, key.value.y, key.value.z});
        }
        curve->scaleCurve = Curve::AnimationCurveVec3::create(times.data(), values.data(), int(times.size()));
        if (curve->scaleCurve)
            curve->scaleCurve->retain();
    }
    return true;
}

Animation3D::Curve* Animation3D::getBoneCurveByName(const std::string& name) const
{
    auto it = _boneCurves.find(name);
    return it == _boneCurves.end() ? nullptr : it->second;
}

Animation3D::~Animation3D()
{
    for (auto& entry : _boneCurves)
        delete entry.second;
}

Animation3DCache* Animation3DCache::getInstance()
{
    static Animation3DCache* cache = new Animation3DCache();
    return cache;
}

Animation3D* Animation3DCache::getAnimation(const std::string& key) const
{
    auto it = _animations.find(key);
    return it == _animations.end() ? nullptr : it->second;
}

void Animation3DCache::addAnimation(const std::string& key, Animation3D* animation)
{
    // The first clip under a key stays; replacing it would drop a pointer whose reference is still
    // held.
    if (!animation || _animations.count(key))
        return;
    animation->retain();
    _animations[key] = animation;
}

} // namespace cc
