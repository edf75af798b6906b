/*
 * Builds timeline actions from editor files, either JSON or FlatBuffers binary, and keeps one
 * master action per file name. The createAction functions that take a cached file name return
 * clones, so each caller gets its own play state and node bindings, while the loadAnimationAction
 * functions return the master itself. JSON keyframes go through a table of loaders keyed by frame
 * type, which init fills and getInstance makes sure is ready; binary keyframes go through a chain
 * of type checks. Both paths set a timeline's tag before adding it to the action and a keyframe's
 * index before placing it in the timeline, because each is used as a key there.
 */
#include "studio/timeline/ActionTimelineCache.h"

#include "2d/SpriteFrameCache.h"
#include "base/Data.h"
#include "base/Log.h"
#include "base/ScriptSupport.h"
#include "platform/FileUtils.h"
#include "studio/DictionaryHelper.h"
#include "studio/NodeFileSchema_generated.h"
#include "studio/reader/CSLoader.h"
#include "studio/reader/FlatBuffersSerialize.h"

#include <cstring>

namespace ccs {
namespace timeline {

namespace {

// Created by the first getInstance call and owned here until destroyInstance.
ActionTimelineCache* s_sharedCache = nullptr;

// Adds the keyframe after the last one whose frame index is not greater,
// where plain file order is the usual, so that a file listing keyframes out
// of order still gives an ascending timeline (the search and the forward walk
// rely on it); keyframes in order are appended.
void addFrameInOrder(Timeline* timeline, Frame* frame)
{
    const cc::Vector<Frame*>& frames = timeline->getFrames();
    ssize_t position = frames.size();
    // Walks back from the end past keyframes with a greater index. With 0, 10, 20 present, a new
    // 10 stops at position 2, after the existing 10, so equal indices keep file order.
    while (position > 0 && frames.at(position - 1)->getFrameIndex() > frame->getFrameIndex())
        --position;
    if (position == frames.size())
        timeline->addFrame(frame);
    else
        timeline->insertFrame(frame, int(position));
}

// Frame indices read from files: a negative one would usually wrap to a huge
// unsigned index that no play reaches; it counts as frame 0 instead.
unsigned int frameIndexFrom(int value)
{
    return value < 0 ? 0u : unsigned(value);
}

// The frame index and tween flag shared by every binary keyframe table.
template <class Table>
void readCommonFields(Frame* frame, const Table* table)
{
    // Must run before the keyframe is handed to addFrameInOrder, which compares this index.
    frame->setFrameIndex(frameIndexFrom(table->frameIndex()));
    frame->setTween(table->tween());
}

// The x and y of a point keyframe; an absent pair reads as (0, 0).
cc::Vec2 pointOf(const fb::TimeLinePointFrame* table)
{
    const fb::FloatPair* pair = table->position();
    return pair ? cc::Vec2(pair->x(), pair->y()) : cc::Vec2(0.0f, 0.0f);
}

std::string stringOf(const flatbuffers::String* text)
{
    // Copies the text, so the result does not depend on the buffer it was read from.
    return text ? text->str() : std::string();
}

// The texture name of a binary texture keyframe: an existing image file by
// its full path, or a sprite-frame name whose sheet exists; empty otherwise.
std::string textureNameOf(const fb::ResourceEntry* resource)
{
    if (!resource)
        return std::string();
    cc::FileUtils* files = cc::FileUtils::getInstance();
    std::string path = stringOf(resource->path());
    // For type 1 only the existence of the sheet file is checked; the sheet is not loaded and the
    // frame name is not looked up in it. Any type other than 0 and 1 gives an empty name.
    switch (resource->resourceType()) {
    case 0:
        return files->isFileExist(path) ? files->fullPathForFilename(path) : std::string();
    case 1:
        return files->isFileExist(stringOf(resource->plistFile())) ? path : std::string();
    default:
        return std::string();
    }
}

// Reads the root table and its action section only: the node tree is the
// node loader's to verify and read.
const fb::NodeAction* verifiedNodeAction(const uint8_t* data, size_t size)
{
    // The buffer must at least hold the root offset that is read first.
    if (!data || size < sizeof(flatbuffers::uoffset_t))
        return nullptr;
    flatbuffers::Verifier verifier(data, size);
    // The root offset has to be checked before GetRoot follows it.
    if (!verifier.VerifyOffset(size_t(0)))
        return nullptr;
    const fb::NodeFileRoot* root = flatbuffers::GetRoot<fb::NodeFileRoot>(data);
    // The generated table keeps its table base private; an explicit
    // conversion reaches it (what the generated Verify does for all fields).
    const auto* table = (const flatbuffers::Table*)root;
    // The order matters: each && step makes the next read valid, so root->action() is followed
    // only once its offset field has been checked. An absent action section passes the
    // verification and then comes back as null, which the caller treats like a bad file.
    bool ok = table->VerifyTableStart(verifier) && table->VerifyOffset(verifier, fb::NodeFileRoot::VT_ACTION) &&
              verifier.VerifyTable(root->action()) && verifier.EndTable();
    return ok ? root->action() : nullptr;
}

} // namespace

ActionTimelineCache* ActionTimelineCache::getInstance()
{
    // init has to run before any JSON is loaded, because loadTimeline finds its loaders in the
    // table that init fills.
    if (!s_sharedCache) {
        s_sharedCache = new ActionTimelineCache();
        s_sharedCache->init();
    }
    return s_sharedCache;
}

void ActionTimelineCache::destroyInstance()
{
    // The destructor releases the cached masters. Clearing the pointer lets a later getInstance
    // build a new, empty cache.
    delete s_sharedCache;
    s_sharedCache = nullptr;
}

ActionTimelineCache::ActionTimelineCache() = default;

ActionTimelineCache::~ActionTimelineCache()
{
    // Scripts holding the cache see it destroyed.
    cc::ScriptEngineManager::removeScriptObjectByPointer(this);
    purge();
}

void ActionTimelineCache::init()
{
    using namespace std::placeholders;
    // Wraps a member loader and this object into the plain function type the table stores, so
    // loadTimeline can call it with just the JSON value.
    auto bind = [this](Frame* (ActionTimelineCache::*loader)(const rapidjson::Value&)) {
        return FrameCreateFunc(std::bind(loader, this, _1));
    };
    // The keys are the "frameType" strings of the JSON form. emplace leaves an existing key alone,
    // so running init again keeps the table as it is.
    _funcs.emplace("VisibleFrame", bind(&ActionTimelineCache::loadVisibleFrame));
    _funcs.emplace("PositionFrame", bind(&ActionTimelineCache::loadPositionFrame));
    _funcs.emplace("ScaleFrame", bind(&ActionTimelineCache::loadScaleFrame));
    _funcs.emplace("RotationFrame", bind(&ActionTimelineCache::loadRotationFrame));
    _funcs.emplace("SkewFrame", bind(&ActionTimelineCache::loadSkewFrame));
    _funcs.emplace("RotationSkewFrame", bind(&ActionTimelineCache::loadRotationSkewFrame));
    _funcs.emplace("AnchorPointFrame", bind(&ActionTimelineCache::loadAnchorPointFrame));
    _funcs.emplace("InnerActionFrame", bind(&ActionTimelineCache::loadInnerActionFrame));
    _funcs.emplace("ColorFrame", bind(&ActionTimelineCache::loadColorFrame));
    _funcs.emplace("TextureFrame", bind(&ActionTimelineCache::loadTextureFrame));
    _funcs.emplace("EventFrame", bind(&ActionTimelineCache::loadEventFrame));
    _funcs.emplace("ZOrderFrame", bind(&ActionTimelineCache::loadZOrderFrame));
    purge();
}

void ActionTimelineCache::purge()
{
    // The map is emptied before anything is released, so code reached through a release sees an
    // empty cache and no half-released entry. Each release matches the retain made when the action
    // was cached.
    std::unordered_map<std::string, ActionTimeline*> actions;
    actions.swap(_animationActions);
    for (auto& entry : actions)
        entry.second->release();
}

void ActionTimelineCache::removeAction(const std::string& fileName)
{
    auto found = _animationActions.find(fileName);
    if (found == _animationActions.end())
        return;
    ActionTimeline* action = found->second;
    // Taken out of the map before the release, so the map never holds a pointer to a freed action.
    // Clones already handed out have their own timelines and go on playing.
    _animationActions.erase(found);
    action->release();
}

ActionTimeline* ActionTimelineCache::createAction(const std::string& fileName)
{
    // The text after the last dot decides the format: "ui/Main.csb" gives "csb". Without a dot the
    // whole name is compared. The comparison is case-sensitive, and any other suffix gives null.
    size_t dot = fileName.find_last_of('.');
    std::string suffix = dot == std::string::npos ? fileName : fileName.substr(dot + 1);
    if (suffix == "csb")
        return getInstance()->createActionWithFlatBuffersFile(fileName);
    if (suffix == "json" || suffix == "ExportJson")
        return getInstance()->createActionFromJson(fileName);
    return nullptr;
}

ActionTimeline* ActionTimelineCache::createActionFromJson(const std::string& fileName)
{
    auto found = _animationActions.find(fileName);
    // The key is the name exactly as passed, so two spellings of one path are loaded and cached
    // separately.
    ActionTimeline* action = found != _animationActions.end() ? found->second : loadAnimationActionWithFile(fileName);
    // A clone, because playing the master would change the state and node bindings every later
    // caller copies from or shares.
    return action ? action->clone() : nullptr;
}

ActionTimeline* ActionTimelineCache::createActionWithFlatBuffersFile(const std::string& fileName)
{
    // The same map serves the JSON and the binary form, so an action cached under this name is
    // used whichever way it was loaded.
    auto found = _animationActions.find(fileName);
    ActionTimeline* action =
        found != _animationActions.end() ? found->second : loadAnimationActionWithFlatBuffersFile(fileName);
    return action ? action->clone() : nullptr;
}

ActionTimeline* ActionTimelineCache::loadAnimationActionWithFile(const std::string& fileName)
{
    cc::FileUtils* files = cc::FileUtils::getInstance();
    // The resolved path is used only for reading; the cache key stays the name the caller gave.
    // The file is read before the cache is consulted, which happens in the next call.
    std::string content = files->getStringFromFile(files->fullPathForFilename(fileName));
    return loadAnimationActionWithContent(fileName, content);
}

ActionTimeline* ActionTimelineCache::loadAnimationActionWithContent(const std::string& fileName,
                                                                    const std::string& content)
{
    // A cached name wins and the new content is ignored; call removeAction first to load changed
    // content under the same name.
    auto found = _animationActions.find(fileName);
    if (found != _animationActions.end())
        return found->second;

    rapidjson::Document document;
    std::string error;
    if (!cc::parseJsonDocument(document, content, &error)) {
        // Read as a document without members: an empty action.
        cc::log("ActionTimelineCache: %s does not parse (%s); its timeline is empty", fileName.c_str(),
                error.c_str());
        // The lookups that follow need an object to search. The resulting empty action is cached
        // like any other, so the file is not parsed again until it is removed or the cache is
        // purged.
        document.SetObject();
    }
    ActionTimeline* action = createActionFromJsonDocument(document);
    if (!action)
        return nullptr;
    // The map stores plain pointers, so this is the cache's own reference, given back by
    // removeAction or purge.
    action->retain();
    _animationActions[fileName] = action;
    return action;
}

ActionTimeline* ActionTimelineCache::createActionFromJsonDocument(const rapidjson::Value& document)
{
    DictionaryHelper* dic = DictionaryHelper::getInstance();
    // Only the "action" member is read here; the rest of the document plays no part in the
    // timeline.
    const rapidjson::Value& json = dic->getSubDictionary_json(document, "action");

    ActionTimeline* action = ActionTimeline::create();
    if (!action)
        return nullptr;
    action->setDuration(dic->getIntValue_json(json, "duration"));
    // An absent speed means normal speed, as 0 would keep the clock from moving.
    action->setTimeSpeed(dic->getFloatValue_json(json, "speed", 1.0f));

    int count = dic->getArrayCount_json(json, "timelines");
    for (int i = 0; i < count; ++i) {
        Timeline* timeline = loadTimeline(dic->getSubDictionary_json(json, "timelines", i));
        // A timeline of unknown type comes back null and is skipped, so the remaining ones still
        // load.
        if (timeline)
            action->addTimeline(timeline);
    }
    return action;
}

// One frame type holds for the whole timeline and selects a single loader for all its keyframes. A
// missing or unknown type drops the timeline together with its keyframes.
Timeline* ActionTimelineCache::loadTimeline(const rapidjson::Value& json)
{
    DictionaryHelper* dic = DictionaryHelper::getInstance();
    const char* frameType = dic->getStringValue_json(json, "frameType");
    if (!frameType)
        return nullptr;
    auto loader = _funcs.find(frameType);
    if (loader == _funcs.end())
        return nullptr;

    Timeline* timeline = Timeline::create();
    if (!timeline)
        return nullptr;
    // Needed before the timeline is returned, since addTimeline files it under this tag.
    timeline->setActionTag(dic->getIntValue_json(json, "actionTag"));

    int count = dic->getArrayCount_json(json, "frames");
    for (int i = 0; i < count; ++i) {
        const rapidjson::Value& frameJson = dic->getSubDictionary_json(json, "frames", i);
        Frame* frame = loader->second(frameJson);
        if (!frame)
            continue;
        // Index and tween flag are common to all types, so they are set here and the individual
        // loaders read only their own values. The index must be set before the insertion below,
        // which sorts by it.
        frame->setFrameIndex(frameIndexFrom(dic->getIntValue_json(frameJson, "frameIndex")));
        frame->setTween(dic->getBooleanValue_json(frameJson, "tween"));
        addFrameInOrder(timeline, frame);
    }
    return timeline;
}

// ---- JSON keyframe loaders ----

Frame* ActionTimelineCache::loadVisibleFrame(const rapidjson::Value& json)
{
    // As in the other loaders, a keyframe that could not be created is returned as null, and
    // loadTimeline passes over it.
    VisibleFrame* frame = VisibleFrame::create();
    if (frame)
        frame->setVisible(DictionaryHelper::getInstance()->getBooleanValue_json(json, "value"));
    return frame;
}

Frame* ActionTimelineCache::loadPositionFrame(const rapidjson::Value& json)
{
    DictionaryHelper* dic = DictionaryHelper::getInstance();
    PositionFrame* frame = PositionFrame::create();
    if (frame)
        frame->setPosition(cc::Vec2(dic->getFloatValue_json(json, "x"), dic->getFloatValue_json(json, "y")));
    return frame;
}

Frame* ActionTimelineCache::loadScaleFrame(const rapidjson::Value& json)
{
    // Absent values are 0 here, not the keyframe's own 1.
    DictionaryHelper* dic = DictionaryHelper::getInstance();
    ScaleFrame* frame = ScaleFrame::create();
    if (frame) {
        // An entry without "x" and "y" therefore scales its node to nothing, so a file has to
        // state 1 explicitly for normal size.
        frame->setScaleX(dic->getFloatValue_json(json, "x"));
        frame->setScaleY(dic->getFloatValue_json(json, "y"));
    }
    return frame;
}

Frame* ActionTimelineCache::loadSkewFrame(const rapidjson::Value& json)
{
    DictionaryHelper* dic = DictionaryHelper::getInstance();
    // Reads the same "x" and "y" members as the rotation-skew loader; only the keyframe class
    // differs.
    SkewFrame* frame = SkewFrame::create();
    if (frame) {
        frame->setSkewX(dic->getFloatValue_json(json, "x"));
        frame->setSkewY(dic->getFloatValue_json(json, "y"));
    }
    return frame;
}

Frame* ActionTimelineCache::loadRotationSkewFrame(const rapidjson::Value& json)
{
    DictionaryHelper* dic = DictionaryHelper::getInstance();
    RotationSkewFrame* frame = RotationSkewFrame::create();
    if (frame) {
        frame->setSkewX(dic->getFloatValue_json(json, "x"));
        frame->setSkewY(dic->getFloatValue_json(json, "y"));
    }
    return frame;
}

Frame* ActionTimelineCache::loadRotationFrame(const rapidjson::Value& json)
{
    RotationFrame* frame = RotationFrame::create();
    // A single angle under "rotation", unlike the skew types, which read a pair from "x" and "y".
    if (frame)
        frame->setRotation(DictionaryHelper::getInstance()->getFloatValue_json(json, "rotation"));
    return frame;
}

Frame* ActionTimelineCache::loadAnchorPointFrame(const rapidjson::Value& json)
{
    DictionaryHelper* dic = DictionaryHelper::getInstance();
    AnchorPointFrame* frame = AnchorPointFrame::create();
    if (frame)
        frame->setAnchorPoint(cc::Vec2(dic->getFloatValue_json(json, "x"), dic->getFloatValue_json(json, "y")));
    return frame;
}

Frame* ActionTimelineCache::loadInnerActionFrame(const rapidjson::Value& json)
{
    DictionaryHelper* dic = DictionaryHelper::getInstance();
    InnerActionFrame* frame = InnerActionFrame::create();
    if (frame) {
        // The integer is passed on as read, with no range check here.
        frame->setInnerActionType(dic->getIntValue_json(json, "innerActionType"));
        frame->setStartFrameIndex(dic->getIntValue_json(json, "startFrame"));
    }
    return frame;
}

Frame* ActionTimelineCache::loadColorFrame(const rapidjson::Value& json)
{
    // Each channel keeps the low eight bits of its integer.
    DictionaryHelper* dic = DictionaryHelper::getInstance();
    ColorFrame* frame = ColorFrame::create();
    if (frame) {
        // For example, 300 becomes 44 and -1 becomes 255.
        frame->setAlpha(uint8_t(dic->getIntValue_json(json, "alpha")));
        frame->setColor(cc::Color3B(uint8_t(dic->getIntValue_json(json, "red")),
                                    uint8_t(dic->getIntValue_json(json, "green")),
                                    uint8_t(dic->getIntValue_json(json, "blue"))));
    }
    return frame;
}

Frame* ActionTimelineCache::loadTextureFrame(const rapidjson::Value& json)
{
    TextureFrame* frame = TextureFrame::create();
    if (!frame)
        return nullptr;
    // The choice below depends on which sprite frames are loaded at this moment, and the result is
    // cached with the action. A sheet therefore has to be loaded before the action that names its
    // frames, or the name is taken for a file. Likewise the reader's JSON path must already be
    // set. Without a value the keyframe keeps the name it was created with.
    const char* value = DictionaryHelper::getInstance()->getStringValue_json(json, "value");
    if (value) {
        // A sprite-frame name stays as it is; anything else is a file beside
        // the node file being read.
        if (cc::SpriteFrameCache::getInstance()->getSpriteFrameByName(value))
            frame->setTextureName(value);
        else
            frame->setTextureName(CSLoader::getInstance()->getJsonPath() + value);
    }
    return frame;
}

Frame* ActionTimelineCache::loadEventFrame(const rapidjson::Value& json)
{
    EventFrame* frame = EventFrame::create();
    if (frame) {
        const char* value = DictionaryHelper::getInstance()->getStringValue_json(json, "value");
        // An absent value leaves the event text as the keyframe was created.
        if (value)
            frame->setEvent(value);
    }
    return frame;
}

Frame* ActionTimelineCache::loadZOrderFrame(const rapidjson::Value& json)
{
    ZOrderFrame* frame = ZOrderFrame::create();
    // The depth is read from "value", the same member name that the visible, texture and event
    // keyframes use for their own data.
    if (frame)
        frame->setZOrder(DictionaryHelper::getInstance()->getIntValue_json(json, "value"));
    return frame;
}

// ---- FlatBuffers ----

ActionTimeline* ActionTimelineCache::loadAnimationActionWithFlatBuffersFile(const std::string& fileName)
{
    // A hit returns the cached master, not a clone; createActionWithFlatBuffersFile does the
    // cloning.
    auto found = _animationActions.find(fileName);
    if (found != _animationActions.end())
        return found->second;

    cc::FileUtils* files = cc::FileUtils::getInstance();
    cc::Data data = files->getDataFromFile(files->fullPathForFilename(fileName));
    // Nothing is cached for an unreadable file, so a later call tries to read it again.
    if (data.isNull()) {
        cc::log("ActionTimelineCache: cannot read %s", fileName.c_str());
        return nullptr;
    }
    // The buffer is freed when this function returns, which is fine because the loader copies
    // numbers and strings into the keyframes and keeps no pointer into it.
    ActionTimeline* action = createActionWithFlatBuffersData(data.getBytes(), size_t(data.getSize()));
    if (!action)
        return nullptr;
    // As with JSON, this is the reference the map owns.
    action->retain();
    _animationActions[fileName] = action;
    return action;
}

// Converts the XML file to a binary buffer in memory and reads that. The cache is neither
// consulted nor filled, so each call converts the file again and the caller gets the new action
// itself, not a clone.
ActionTimeline* ActionTimelineCache::createActionWithFlatBuffersForSimulator(const std::string& fileName)
{
    XmlToFlatBuffersSerializer* converter = XmlToFlatBuffersSerializer::getInstance();
    converter->setSimulator(true);
    flatbuffers::FlatBufferBuilder* builder = converter->createBuilderFromXmlFile(fileName);
    if (!builder)
        return nullptr;
    // The bytes belong to the builder, so the action has to be complete before deleteBuilder runs.
    ActionTimeline* action = createActionWithFlatBuffersData(builder->GetBufferPointer(), builder->GetSize());
    converter->deleteBuilder();
    return action;
}

ActionTimeline* ActionTimelineCache::createActionWithFlatBuffersData(const uint8_t* data, size_t size)
{
    // Nothing in the buffer is read as an action until it has been verified; a null here covers a
    // buffer that is too short, one that is malformed and one without an action section.
    const fb::NodeAction* nodeAction = verifiedNodeAction(data, size);
    if (!nodeAction) {
        cc::log("ActionTimelineCache: not a node file with a timeline (%zu bytes)", size);
        return nullptr;
    }
    return createActionWithNodeAction(nodeAction);
}

// Expects a non-null table that has already been verified, as it follows the table's offsets
// without checking them again.
ActionTimeline* ActionTimelineCache::createActionWithNodeAction(const fb::NodeAction* nodeAction)
{
    ActionTimeline* action = ActionTimeline::create();
    if (!action)
        return nullptr;
    action->setDuration(nodeAction->duration());
    action->setTimeSpeed(nodeAction->speed());
    // A file may have no timelines at all; the action then carries only its duration and speed.
    if (const auto* timelines = nodeAction->timeLines()) {
        for (const fb::TimeLine* timelineTable : *timelines) {
            Timeline* timeline = loadTimelineWithFlatBuffers(timelineTable);
            if (timeline)
                action->addTimeline(timeline);
        }
    }
    return action;
}

Timeline* ActionTimelineCache::loadTimelineWithFlatBuffers(const fb::TimeLine* flatbuffers)
{
    // Without a type there is no way to tell which field of a keyframe to read, so the timeline is
    // dropped.
    if (!flatbuffers || !flatbuffers->frameType() || flatbuffers->frameType()->size() == 0)
        return nullptr;
    std::string frameType = flatbuffers->frameType()->str();

    Timeline* timeline = Timeline::create();
    if (!timeline)
        return nullptr;
    // Set before returning, for the same reason as in the JSON path: addTimeline uses it as the
    // key.
    timeline->setActionTag(flatbuffers->actionTag());
    const auto* frames = flatbuffers->frames();
    // A typed timeline without keyframes is still returned and added to the action.
    if (!frames)
        return timeline;

    // Each keyframe sits in the field of the timeline's type; a keyframe
    // without it, and every keyframe of a type the binary form has no field
    // for, is left out.
    for (const fb::TimeLineFrame* frameTable : *frames) {
        // Stays null when no branch matches or the matching field is absent. "RotationFrame",
        // "SkewFrame" and "InnerActionFrame" have JSON loaders but no branch here, so such a
        // timeline is kept with no keyframes, whereas the JSON path drops a timeline whose type it
        // does not know.
        Frame* frame = nullptr;
        if (frameType == "VisibleFrame") {
            if (const auto* t = frameTable->visibleFrame()) {
                VisibleFrame* visible = VisibleFrame::create();
                if (visible) {
                    visible->setVisible(t->value());
                    // Called inside each branch because index and tween flag sit in the table of
                    // the specific type, not in the surrounding frame table.
                    readCommonFields(visible, t);
                }
                // Assigned outside the null check, so a failed creation simply leaves frame null
                // and the keyframe is skipped at the end.
                frame = visible;
            }
        } else if (frameType == "ZOrderFrame") {
            if (const auto* t = frameTable->zOrderFrame()) {
                ZOrderFrame* zorder = ZOrderFrame::create();
                if (zorder) {
                    zorder->setZOrder(t->value());
                    readCommonFields(zorder, t);
                }
                frame = zorder;
            }
        } else if (frameType == "RotationSkewFrame") {
            if (const auto* t = frameTable->rotationSkewFrame()) {
                RotationSkewFrame* skew = RotationSkewFrame::create();
                if (skew) {
                    // The point table is shared by several types; here x and y are the two skew
                    // values.
                    cc::Vec2 point = pointOf(t);
                    skew->setSkewX(point.x);
                    skew->setSkewY(point.y);
                    readCommonFields(skew, t);
                }
                frame = skew;
            }
        } else if (frameType == "EventFrame") {
            if (const auto* t = frameTable->eventFrame()) {
                EventFrame* event = EventFrame::create();
                if (event) {
                    // Absent and empty text are treated alike: the keyframe keeps its initial
                    // event but still takes its place in the timeline.
                    std::string value = stringOf(t->value());
                    if (!value.empty())
                        event->setEvent(value);
                    readCommonFields(event, t);
                }
                frame = event;
            }
        } else if (frameType == "AnchorPointFrame") {
            if (const auto* t = frameTable->anchorPointFrame()) {
                AnchorPointFrame* anchor = AnchorPointFrame::create();
                if (anchor) {
                    anchor->setAnchorPoint(pointOf(t));
                    readCommonFields(anchor, t);
                }
                frame = anchor;
            }
        } else if (frameType == "PositionFrame") {
            if (const auto* t = frameTable->positionFrame()) {
                PositionFrame* position = PositionFrame::create();
                if (position) {
                    position->setPosition(pointOf(t));
                    readCommonFields(position, t);
                }
                frame = position;
            }
        } else if (frameType == "ScaleFrame") {
            if (const auto* t = frameTable->scaleFrame()) {
                ScaleFrame* scale = ScaleFrame::create();
                if (scale) {
                    // An absent pair gives a scale of 0 on both axes, matching the JSON path's
                    // handling of absent values.
                    cc::Vec2 point = pointOf(t);
                    scale->setScaleX(point.x);
                    scale->setScaleY(point.y);
                    readCommonFields(scale, t);
                }
                frame = scale;
            }
        } else if (frameType == "ColorFrame") {
            if (const auto* t = frameTable->colorFrame()) {
                ColorFrame* color = ColorFrame::create();
                if (color) {
                    // An absent colour reads as its zero default.
                    const fb::ColorQuad* quad = t->color();
                    // The quad is a pointer into the buffer and may be null, so alpha and colour
                    // both test it.
                    color->setAlpha(quad ? quad->a() : 0);
                    color->setColor(quad ? cc::Color3B(quad->r(), quad->g(), quad->b()) : cc::Color3B(0, 0, 0));
                    readCommonFields(color, t);
                }
                frame = color;
            }
        } else if (frameType == "TextureFrame") {
            if (const auto* t = frameTable->textureFrame()) {
                TextureFrame* texture = TextureFrame::create();
                if (texture) {
                    // When the image or sheet does not exist the name is empty, but the keyframe
                    // is kept with its index and tween flag.
                    texture->setTextureName(textureNameOf(t->fileNameData()));
                    readCommonFields(texture, t);
                }
                frame = texture;
            }
        }
        // Reached by every type, so binary keyframes get the same ascending order as JSON ones.
        if (frame)
            addFrameInOrder(timeline, frame);
    }
    return timeline;
}

} // namespace timeline
} // namespace ccs
