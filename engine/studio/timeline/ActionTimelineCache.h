#pragma once
// Reads editor timelines from JSON documents and from the action section of
// FlatBuffers node files, keeps one prototype action per file name and hands
// out clones of it, so that each node tree plays its own copy while a file
// is parsed once.

#include "base/RapidJson.h"
#include "studio/timeline/ActionTimeline.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

namespace ccs {
namespace fb {
struct NodeAction;
struct TimeLine;
} // namespace fb

namespace timeline {

class ActionTimelineCache {
public:
    static ActionTimelineCache* getInstance();
    // Releases every cached action and deletes the cache.
    static void destroyInstance();

    ActionTimelineCache();
    ~ActionTimelineCache();

    // Registers the frame loaders under the frame-type names (a name that
    // already has a loader keeps it) and empties the cache.
    void init();
    // Releases and forgets every cached action.
    void purge();
    void removeAction(const std::string& fileName);

    // By the text after the last "." of the name: "csb" reads the binary
    // form, "json" and "ExportJson" the JSON form; anything else is null.
    static ActionTimeline* createAction(const std::string& fileName);

    // A clone of the cached prototype, loading it first when absent.
    ActionTimeline* createActionFromJson(const std::string& fileName);
    ActionTimeline* createActionWithFlatBuffersFile(const std::string& fileName);

    // The cached prototype (not a clone), loaded and cached when absent.
    ActionTimeline* loadAnimationActionWithFile(const std::string& fileName);
    // The text is parsed only when the name is not cached yet; text that does
    // not parse gives an empty action, cached like any other.
    ActionTimeline* loadAnimationActionWithContent(const std::string& fileName, const std::string& content);
    // A file that cannot be read, does not verify as a node file or has no
    // action section gives null, with a log line, and nothing is cached.
    ActionTimeline* loadAnimationActionWithFlatBuffersFile(const std::string& fileName);

    // The action of an XML node file converted for preview; not cached.
    ActionTimeline* createActionWithFlatBuffersForSimulator(const std::string& fileName);

    // The action of a node file held in memory (autoreleased, not cached):
    // the buffer is verified first; null with a log line when it fails or
    // carries no action section.
    ActionTimeline* createActionWithFlatBuffersData(const uint8_t* data, size_t size);

    // A new timeline (autoreleased) from a JSON timeline object, or null
    // when its frame type is absent or unknown.
    Timeline* loadTimeline(const rapidjson::Value& json);
    // A new timeline (autoreleased) from a binary timeline, or null when its
    // frame type is empty.
    Timeline* loadTimelineWithFlatBuffers(const fb::TimeLine* flatbuffers);

    // The frame loaders, for inspection.
    using FrameCreateFunc = std::function<Frame*(const rapidjson::Value& json)>;
    bool hasFrameLoader(const std::string& frameType) const { return _funcs.count(frameType) != 0; }

protected:
    // Builds an action from a parsed JSON document (an empty one without
    // "action"); autoreleased.
    ActionTimeline* createActionFromJsonDocument(const rapidjson::Value& document);
    // Builds an action from a verified action section; autoreleased.
    ActionTimeline* createActionWithNodeAction(const fb::NodeAction* nodeAction);

    Frame* loadVisibleFrame(const rapidjson::Value& json);
    Frame* loadPositionFrame(const rapidjson::Value& json);
    Frame* loadScaleFrame(const rapidjson::Value& json);
    Frame* loadSkewFrame(const rapidjson::Value& json);
    Frame* loadRotationSkewFrame(const rapidjson::Value& json);
    Frame* loadRotationFrame(const rapidjson::Value& json);
    Frame* loadAnchorPointFrame(const rapidjson::Value& json);
    Frame* loadInnerActionFrame(const rapidjson::Value& json);
    Frame* loadColorFrame(const rapidjson::Value& json);
    Frame* loadTextureFrame(const rapidjson::Value& json);
    Frame* loadEventFrame(const rapidjson::Value& json);
    Frame* loadZOrderFrame(const rapidjson::Value& json);

    std::unordered_map<std::string, FrameCreateFunc> _funcs;
    std::unordered_map<std::string, ActionTimeline*> _animationActions; // retained
};

} // namespace timeline
} // namespace ccs
