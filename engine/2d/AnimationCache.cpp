/*
 * Keeps animations by name and fills itself from property lists. Loading a file reads it into a
 * dictionary, checks its optional properties, loads the sprite sheets these list, and then passes
 * the animations to the parser for the stated format. Both parsers turn sprite frame names into
 * frames through the shared SpriteFrameCache, so the sheets have to be in that cache first. Bad
 * entries are dropped one at a time, which lets the rest of a list load. The single instance is
 * made on first use and released by a hook run at the main loop's end.
 */
#include "2d/AnimationCache.h"
#include "base/MainLoop.h"

#include "2d/Animation.h"
#include "2d/SpriteFrame.h"
#include "2d/SpriteFrameCache.h"
#include "base/Log.h"
#include "platform/FileUtils.h"

#include <cmath>

namespace cc {

namespace {

AnimationCache* s_sharedAnimationCache = nullptr;

// Booleans and strings are refused even when their content looks numeric, and so are infinities
// and NaN, so the conversions that follow a passed check start from a finite number.
bool isNumber(const Value& v)
{
    switch (v.getType()) {
    case Value::Type::BYTE:
    case Value::Type::INTEGER:
    case Value::Type::FLOAT:
    case Value::Type::DOUBLE:
        return std::isfinite(v.asDouble());
    default:
        return false;
    }
}

// The pointer leads into the dictionary itself and holds only while that entry exists. Null means
// the key is absent, which lets callers tell a missing setting from one of the wrong type.
const Value* find(const ValueMap& dict, const char* key)
{
    auto it = dict.find(key);
    return it == dict.end() ? nullptr : &it->second;
}

} // namespace

AnimationCache* AnimationCache::getInstance()
{
    if (!s_sharedAnimationCache) {
        s_sharedAnimationCache = new (std::nothrow) AnimationCache();
        // A failed init deletes the object and leaves the pointer null, so the next call tries
        // again and no purge hook is registered for it.
        if (s_sharedAnimationCache && !s_sharedAnimationCache->init()) {
            delete s_sharedAnimationCache;
            s_sharedAnimationCache = nullptr;
        }
        // The director's end destroys the cache.
        if (s_sharedAnimationCache)
            MainLoop::addPurgeHook(MainLoop::Purge::END, &AnimationCache::destroyInstance);
    }
    return s_sharedAnimationCache;
}

void AnimationCache::destroyInstance()
{
    if (s_sharedAnimationCache) {
        s_sharedAnimationCache->release();
        // Clearing the pointer makes a second call do nothing and lets getInstance build a fresh,
        // empty cache afterwards.
        s_sharedAnimationCache = nullptr;
    }
}

AnimationCache::~AnimationCache() = default;

bool AnimationCache::init()
{
    return true;
}

void AnimationCache::addAnimation(Animation* animation, const std::string& name)
{
    // A null animation is ignored, so whatever is stored under the name stays.
    if (!animation)
        return;
    _animations.insert(name, animation);
}

void AnimationCache::removeAnimation(const std::string& name)
{
    if (name.empty())
        return;
    _animations.erase(name);
}

Animation* AnimationCache::getAnimation(const std::string& name)
{
    return _animations.at(name);
}

void AnimationCache::parseVersion1(const ValueMap& animations)
{
    SpriteFrameCache* frameCache = SpriteFrameCache::getInstance();
    for (const auto& entry : animations) {
        const std::string& name = entry.first;
        if (entry.second.getType() != Value::Type::MAP) {
            log("AnimationCache: animation \"%s\" is not a dictionary; skipped", name.c_str());
            continue;
        }
        const ValueMap& animationDict = entry.second.asValueMap();
        const Value* frameNames = find(animationDict, "frames");
        const Value* delay = find(animationDict, "delay");
        if (!frameNames || frameNames->getType() != Value::Type::VECTOR) {
            log("AnimationCache: animation \"%s\" has no \"frames\" array; skipped", name.c_str());
            continue;
        }
        if (!delay || !isNumber(*delay)) {
            log("AnimationCache: animation \"%s\" has no numeric \"delay\"; skipped", name.c_str());
            continue;
        }
        // An empty list is passed over without a message, unlike a missing one.
        if (frameNames->asValueVector().empty())
            continue;

        Vector<AnimationFrame*> frames(static_cast<ssize_t>(frameNames->asValueVector().size()));
        for (const Value& frameName : frameNames->asValueVector()) {
            // Entries that are not strings and names the cache does not know are left out and the
            // others close up: five names with one unknown give four frames and a duration shorter
            // by one delay.
            if (frameName.getType() != Value::Type::STRING)
                continue;
            SpriteFrame* spriteFrame = frameCache->getSpriteFrameByName(frameName.asString());
            if (!spriteFrame)
                continue;
            if (AnimationFrame* frame = AnimationFrame::create(spriteFrame, 1.0f, ValueMap()))
                frames.pushBack(frame);
        }
        // When no name could be resolved, nothing is stored under this animation's name.
        if (frames.empty())
            continue;
        if (Animation* animation = Animation::create(frames, delay->asFloat(), 1))
            addAnimation(animation, name);
    }
}

// In this format each frame has its own delay units and may carry user info, and the animation can
// set its loops, restore flag and unit length. With delayPerUnit 0.1, two frames of 2 and 3 units
// last 0.5 seconds. A missing setting falls back to its default, but one of the wrong type drops
// the whole animation.
void AnimationCache::parseVersion2(const ValueMap& animations)
{
    SpriteFrameCache* frameCache = SpriteFrameCache::getInstance();
    for (const auto& entry : animations) {
        const std::string& name = entry.first;
        if (entry.second.getType() != Value::Type::MAP) {
            log("AnimationCache: animation \"%s\" is not a dictionary; skipped", name.c_str());
            continue;
        }
        const ValueMap& animationDict = entry.second.asValueMap();

        unsigned int loops = 1;
        if (const Value* v = find(animationDict, "loops")) {
            if (!isNumber(*v)) {
                log("AnimationCache: animation \"%s\": \"loops\" is not a number; skipped", name.c_str());
                continue;
            }
            loops = static_cast<unsigned int>(v->asInt());
        }
        bool restoreOriginalFrame = false;
        if (const Value* v = find(animationDict, "restoreOriginalFrame")) {
            // The flag may be written as a number as well as a boolean; a string is refused.
            if (v->getType() != Value::Type::BOOLEAN && !isNumber(*v)) {
                log("AnimationCache: animation \"%s\": \"restoreOriginalFrame\" is not a boolean; skipped",
                    name.c_str());
                continue;
            }
            restoreOriginalFrame = v->asBool();
        }
        float delayPerUnit = 0.0f;
        if (const Value* v = find(animationDict, "delayPerUnit")) {
            if (!isNumber(*v)) {
                log("AnimationCache: animation \"%s\": \"delayPerUnit\" is not a number; skipped", name.c_str());
                continue;
            }
            delayPerUnit = v->asFloat();
        }
        const Value* frameArray = find(animationDict, "frames");
        if (!frameArray || frameArray->getType() != Value::Type::VECTOR) {
            log("AnimationCache: animation \"%s\" has no \"frames\" array; skipped", name.c_str());
            continue;
        }
        if (frameArray->asValueVector().empty())
            continue;

        Vector<AnimationFrame*> frames(static_cast<ssize_t>(frameArray->asValueVector().size()));
        for (const Value& frameValue : frameArray->asValueVector()) {
            // From here on a bad entry costs only that frame, not the animation.
            if (frameValue.getType() != Value::Type::MAP) {
                log("AnimationCache: animation \"%s\": a frame is not a dictionary; frame skipped", name.c_str());
                continue;
            }
            const ValueMap& frameDict = frameValue.asValueMap();
            const Value* spriteFrameName = find(frameDict, "spriteframe");
            if (!spriteFrameName || spriteFrameName->getType() != Value::Type::STRING) {
                log("AnimationCache: animation \"%s\": a frame has no \"spriteframe\" name; frame skipped",
                    name.c_str());
                continue;
            }
            SpriteFrame* spriteFrame = frameCache->getSpriteFrameByName(spriteFrameName->asString());
            if (!spriteFrame)
                continue;
            // A frame that states no delay units keeps 0 and adds nothing to the duration.
            float delayUnits = 0.0f;
            if (const Value* v = find(frameDict, "delayUnits")) {
                if (!isNumber(*v)) {
                    log("AnimationCache: animation \"%s\": frame \"%s\": \"delayUnits\" is not a number; frame "
                        "skipped",
                        name.c_str(), spriteFrameName->asString().c_str());
                    continue;
                }
                delayUnits = v->asFloat();
            }
            ValueMap userInfo;
            if (const Value* v = find(frameDict, "notification")) {
                // A notification that is not a dictionary is ignored, and the frame is still added
                // with empty user info.
                if (v->getType() == Value::Type::MAP)
                    userInfo = v->asValueMap();
            }
            if (AnimationFrame* frame = AnimationFrame::create(spriteFrame, delayUnits, userInfo))
                frames.pushBack(frame);
        }

        Animation* animation = Animation::create(frames, delayPerUnit, loops);
        if (!animation)
            continue;
        // Animation::create has no parameter for this flag, so it is set before the animation goes
        // into the cache.
        animation->setRestoreOriginalFrame(restoreOriginalFrame);
        addAnimation(animation, name);
    }
}

// The plist name serves the messages and is the base against which sprite sheet paths are
// resolved; the animations themselves come from the dictionary alone.
void AnimationCache::addAnimationsWithDictionary(const ValueMap& dictionary, const std::string& plist)
{
    const Value* animations = find(dictionary, "animations");
    if (!animations)
        return;
    if (animations->getType() != Value::Type::MAP) {
        log("AnimationCache: %s: \"animations\" is not a dictionary; nothing added", plist.c_str());
        return;
    }

    // A dictionary without properties is read as format 1 and loads no sheets, so its sprite
    // frames must already be in the SpriteFrameCache.
    int version = 1;
    if (const Value* properties = find(dictionary, "properties")) {
        if (properties->getType() != Value::Type::MAP) {
            log("AnimationCache: %s: \"properties\" is not a dictionary; nothing added", plist.c_str());
            return;
        }
        const ValueMap& props = properties->asValueMap();
        const Value* format = find(props, "format");
        // Once properties exist, both the format and the sheet list are required, for format 1
        // too; an empty sheet array is enough.
        if (!format || !isNumber(*format)) {
            log("AnimationCache: %s: \"properties\" has no numeric \"format\"; nothing added", plist.c_str());
            return;
        }
        version = format->asInt();
        const Value* sheets = find(props, "spritesheets");
        if (!sheets || sheets->getType() != Value::Type::VECTOR) {
            log("AnimationCache: %s: \"properties\" has no \"spritesheets\" array; nothing added", plist.c_str());
            return;
        }
        FileUtils* files = FileUtils::getInstance();
        // The sheets are loaded before either parser runs, because a name missing from the
        // SpriteFrameCache drops its frame. A sheet name that is not a string is skipped and the
        // others still load.
        for (const Value& sheet : sheets->asValueVector()) {
            if (sheet.getType() != Value::Type::STRING) {
                log("AnimationCache: %s: a sprite-sheet name is not a string; skipped", plist.c_str());
                continue;
            }
            const std::string path = files->fullPathFromRelativeFile(sheet.asString(), plist);
            SpriteFrameCache::getInstance()->addSpriteFramesWithFile(path);
        }
    }

    switch (version) {
    case 1:
        parseVersion1(animations->asValueMap());
        break;
    case 2:
        parseVersion2(animations->asValueMap());
        break;
    default:
        // Sheets named in the properties have been loaded by this point and stay loaded, although
        // no animation is added.
        log("AnimationCache: %s: unsupported animation format %d; nothing added", plist.c_str(), version);
        break;
    }
}

void AnimationCache::addAnimationsWithFile(const std::string& plist)
{
    FileUtils* files = FileUtils::getInstance();
    const std::string path = files->fullPathForFilename(plist);
    ValueMap dict = files->getValueMapFromFile(path);
    // An empty dictionary stands for a file that could not be read as well as for one with no
    // entries, so both end here with the same message.
    if (dict.empty()) {
        log("AnimationCache: cannot read the animation list \"%s\"", plist.c_str());
        return;
    }
    addAnimationsWithDictionary(dict, plist);
}

} // namespace cc
