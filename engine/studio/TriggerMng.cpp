/*
 * Loads a scene's triggers, owns them by id and passes their event listeners on to the dispatcher.
 * Both parse overloads take one of two routes: with a script engine present the triggers are
 * turned into JSON text and handed over, otherwise a TriggerObj is created, filled and added for
 * each. Compact scenes are first rebuilt as a JSON document for the script route, so both formats
 * reach the engine through the same writer. The manager holds one reference to each trigger until
 * removeAll, and also deletes the movement dispatchers kept per armature.
 */
#include "studio/TriggerMng.h"

#include "base/EventDispatcher.h"
#include "base/Log.h"
#include "base/ScriptSupport.h"
#include "base/Utils.h"
#include "director/Director.h"
#include "studio/CompactLoader.h"
#include "studio/DictionaryHelper.h"
#include "studio/TriggerObj.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace ccs {

namespace {

// Created by the first getInstance and deleted by destroyInstance, without a lock.
TriggerMng* s_sharedTriggerMng = nullptr;

// Member 13 of a compact scene's root holds the triggers.
constexpr int kTriggersMember = 13;

// Reads a leading decimal integer; null or text without digits gives 0.
int scMngInt(const char* text)
{
    if (!text)
        return 0;
    const long long v = std::strtoll(text, nullptr, 10);
    // Clamped rather than wrapped: 3000000000 becomes 2147483647 where int has 32 bits.
    return v > INT_MAX ? INT_MAX : (v < INT_MIN ? INT_MIN : int(v));
}

// Appends the text as a quoted JSON string. The length is passed in, so a zero byte inside the
// text is escaped instead of ending it.
void scWriteString(const char* text, size_t length, std::string& out)
{
    static const char kHex[] = "0123456789abcdef";
    out += '"';
    for (size_t i = 0; i < length; ++i) {
        // With a signed char, bytes from 0x80 up would be negative, pass the control-character
        // test below and index kHex out of range.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                // Two hex digits complete the escape: byte 0x1f gives 1 and f, hence 001f after
                // the u.
                out += kHex[c >> 4];
                out += kHex[c & 15];
            } else {
                // Bytes of multi-byte UTF-8 characters pass through unchanged.
                out += char(c);
            }
        }
    }
    out += '"';
}

// Appends the value as compact JSON, calling itself for array items and object members. On false,
// out holds a partial text that the caller has to discard.
bool scWriteValue(const rapidjson::Value& value, std::string& out, unsigned depth)
{
    char number[64];
    switch (value.GetType()) {
    case rapidjson::kNullType:
        out += "null";
        return true;
    case rapidjson::kFalseType:
        out += "false";
        return true;
    case rapidjson::kTrueType:
        out += "true";
        return true;
    case rapidjson::kStringType:
        scWriteString(value.GetString(), value.GetStringLength(), out);
        return true;
    case rapidjson::kNumberType:
        // Signed is tried first; only integers above the signed 64-bit maximum reach the unsigned
        // branch.
        if (value.IsInt64()) {
            std::snprintf(number, sizeof(number), "%lld", static_cast<long long>(value.GetInt64()));
        } else if (value.IsUint64()) {
            std::snprintf(number, sizeof(number), "%llu", static_cast<unsigned long long>(value.GetUint64()));
        } else if (std::isfinite(value.GetDouble())) {
            // Six significant digits are kept: 0.1234567 is written as 0.123457.
            std::snprintf(number, sizeof(number), "%g", value.GetDouble());
        } else {
            // "%g" would write inf or nan, which no JSON reader takes: null instead.
            std::snprintf(number, sizeof(number), "null");
        }
        out += number;
        return true;
    case rapidjson::kArrayType: {
        // Depth counts the enclosing containers, and only containers are checked. With a limit of
        // 2, [[1]] would pass and [[[1]]] would be refused.
        if (depth >= TriggerMng::kConfigNestingLimit)
            return false;
        out += '[';
        bool first = true;
        for (const rapidjson::Value& item : value.GetArray()) {
            if (!first)
                out += ',';
            first = false;
            if (!scWriteValue(item, out, depth + 1))
                return false;
        }
        out += ']';
        return true;
    }
    case rapidjson::kObjectType: {
        if (depth >= TriggerMng::kConfigNestingLimit)
            return false;
        out += '{';
        bool first = true;
        for (const auto& member : value.GetObject()) {
            if (!first)
                out += ',';
            first = false;
            scWriteString(member.name.GetString(), member.name.GetStringLength(), out);
            out += ':';
            if (!scWriteValue(member.value, out, depth + 1))
                return false;
        }
        out += '}';
        return true;
    }
    }
    return false;
}

// Sets `key` of the object to `value`, replacing an earlier member of that
// name (the last one wins, as JSON readers take it).
void scSetMember(rapidjson::Value& object, const char* key, rapidjson::Value& value,
                 rapidjson::Document::AllocatorType& allocator)
{
    auto found = object.FindMember(key);
    if (found != object.MemberEnd()) {
        // RapidJSON assignment moves, as AddMember does below, so the caller's value is null
        // afterwards in either case.
        found->value = value;
        return;
    }
    // The key is copied into the document's pool, since callers may pass text that belongs to the
    // loader.
    object.AddMember(rapidjson::Value(key, allocator), value, allocator);
}

// The children of a compact node, or null with a count of 0.
stExpCompactNode* scChildren(CompactLoader* loader, const stExpCompactNode& node, int& count)
{
    count = node.getChildCount();
    stExpCompactNode* children = count > 0 ? node.getChildren(loader) : nullptr;
    // A zero count lets callers loop without testing the pointer.
    if (!children)
        count = 0;
    return children;
}

// A data item's value: text stays text; a number is the integer when its
// integer and float readings agree as 32-bit floats, else the float.
rapidjson::Value scItemValue(CompactLoader* loader, const stExpCompactNode& node,
                             rapidjson::Document::AllocatorType& allocator)
{
    const char* text = node.getValue(loader);
    if (node.getType(loader) == kCompactString)
        return rapidjson::Value(text, allocator);
    // Integer parsing stops at the decimal point: "2.0" reads as 2 both ways and becomes an
    // integer, while "2.5" reads as 2 and 2.5 and stays a float.
    const int i = scMngInt(text);
    const float asInt = float(i);
    const float asFloat = float(cc::utils::atof(text));
    // Comparing as floats still keeps large integers exact: 16777217 rounds to 16777216 on both
    // sides, so the unrounded i is stored.
    if (std::fabs(asInt - asFloat) < 1e-7)
        return rapidjson::Value(i);
    // Widening shows the float's error (0.1 becomes about 0.1000000015), but the six digits
    // written later give 0.1 again.
    return rapidjson::Value(double(asFloat));
}

// {"classname": ..., "dataitems": [{"key": ..., "value": ...}]} of one
// condition or action node.
rapidjson::Value scBuildClass(CompactLoader* loader, const stExpCompactNode& node,
                              rapidjson::Document::AllocatorType& allocator)
{
    rapidjson::Value object(rapidjson::kObjectType);
    int count = 0;
    stExpCompactNode* members = scChildren(loader, node, count);
    // Members are matched by name, so their order is free and unknown ones are dropped.
    for (int i = 0; i < count; ++i) {
        const char* key = members[i].getName(loader);
        if (std::strcmp(key, "classname") == 0) {
            rapidjson::Value name(members[i].getValue(loader), allocator);
            scSetMember(object, "classname", name, allocator);
        } else if (std::strcmp(key, "dataitems") == 0) {
            rapidjson::Value items(rapidjson::kArrayType);
            int itemCount = 0;
            stExpCompactNode* itemNodes = scChildren(loader, members[i], itemCount);
            for (int k = 0; k < itemCount; ++k) {
                rapidjson::Value item(rapidjson::kObjectType);
                int fieldCount = 0;
                stExpCompactNode* fields = scChildren(loader, itemNodes[k], fieldCount);
                for (int f = 0; f < fieldCount; ++f) {
                    // Any field not named "key" is taken as the item's value; with several of them
                    // the last one stays.
                    if (std::strcmp(fields[f].getName(loader), "key") == 0) {
                        rapidjson::Value text(fields[f].getValue(loader), allocator);
                        scSetMember(item, "key", text, allocator);
                    } else {
                        rapidjson::Value value = scItemValue(loader, fields[f], allocator);
                        scSetMember(item, "value", value, allocator);
                    }
                }
                items.PushBack(item, allocator);
            }
            scSetMember(object, "dataitems", items, allocator);
        }
    }
    return object;
}

} // namespace

const unsigned TriggerMng::kConfigNestingLimit = cc::kJsonNestingLimit;

void ArmatureMovementDispatcher::addAnimationEventCallBack(cc::Ref* key, const Callback& callback)
{
    // The key is only compared by address, neither retained nor dereferenced here. Adding again
    // under the same key replaces the callback.
    _callbacks[key] = callback;
}

void ArmatureMovementDispatcher::removeAnnimationEventCallBack(cc::Ref* key)
{
    _callbacks.erase(key);
}

void ArmatureMovementDispatcher::animationEvent(Armature* armature, MovementEventType type,
                                                const std::string& movementID)
{
    // The loop runs over a copy, so a callback may add or remove entries. One removed during the
    // round is still called in it, and one added waits for the next event.
    const std::map<cc::Ref*, Callback> callbacks = _callbacks;
    for (const auto& entry : callbacks) {
        if (entry.second)
            entry.second(armature, type, movementID);
    }
}

TriggerMng* TriggerMng::getInstance()
{
    // If the allocation fails the result is null, and the next call tries again.
    if (!s_sharedTriggerMng)
        s_sharedTriggerMng = new (std::nothrow) TriggerMng();
    return s_sharedTriggerMng;
}

// Unlike getInstance this never creates the manager, so callers must expect null before first use
// and after destroyInstance.
TriggerMng* TriggerMng::peekInstance()
{
    return s_sharedTriggerMng;
}

void TriggerMng::destroyInstance()
{
    // The instance stays reachable while it is taken apart: the triggers
    // remove their listeners through it.
    delete s_sharedTriggerMng;
    // Cleared only after the destructor has run, so a getInstance call made during it does not
    // build a second manager.
    s_sharedTriggerMng = nullptr;
}

TriggerMng::TriggerMng()
    : _movementDispatches(new (std::nothrow) std::unordered_map<Armature*, ArmatureMovementDispatcher*>())
{
    _eventDispatcher = cc::Director::getInstance()->getEventDispatcher();
    // Retained so that the dispatcher stays valid until the destructor has taken the triggers
    // apart.
    if (_eventDispatcher)
        _eventDispatcher->retain();
}

TriggerMng::~TriggerMng()
{
    // Triggers go first, while the dispatcher is still held, because their clean-up removes
    // listeners through removeEventListener. The dispatcher is released last.
    removeAll();
    _triggerObjs.clear();
    removeAllArmatureMovementCallBack();
    delete _movementDispatches;
    _movementDispatches = nullptr;
    if (_eventDispatcher)
        _eventDispatcher->release();
    _eventDispatcher = nullptr;
}

void TriggerMng::handToScript(const rapidjson::Value& triggers)
{
    cc::ScriptEngineProtocol* engine = cc::ScriptEngineManager::getInstance()->getScriptEngine();
    if (!engine)
        return;
    std::string text;
    // Text that breaks the nesting limit is dropped whole; the engine never receives part of a
    // scene's triggers.
    if (!writeConfigText(triggers, text)) {
        cc::log("TriggerMng: the triggers nest deeper than %u levels; not handed to the script engine",
                kConfigNestingLimit);
        return;
    }
    engine->parseConfig(cc::ScriptEngineProtocol::ConfigType::EDITOR_SCENE, text);
}

void TriggerMng::parse(const rapidjson::Value& root)
{
    DictionaryHelper* dic = DictionaryHelper::getInstance();
    const int count = dic->getArrayCount_json(root, "Triggers");
    // With a script engine the triggers belong to it: no TriggerObj is created here, even when the
    // list is empty.
    if (cc::ScriptEngineManager::getInstance()->getScriptEngine()) {
        if (count > 0)
            handToScript(dic->getSubDictionary_json(root, "Triggers"));
        return;
    }
    for (int i = 0; i < count; ++i) {
        const rapidjson::Value& sub = dic->getSubDictionary_json(root, "Triggers", i);
        TriggerObj* trigger = TriggerObj::create();
        // A failed creation skips this trigger only; the rest still load.
        if (!trigger)
            continue;
        // The data has to be read before add, which files the trigger under its id.
        trigger->serialize(sub);
        add(trigger);
    }
}

void TriggerMng::parse(CompactLoader* loader, stExpCompactNode* members, int memberCount)
{
    // Index 13 needs at least 14 members; a root with 13 ends at index 12 and is taken as having
    // no triggers.
    if (!loader || !members || memberCount <= kTriggersMember)
        return;
    stExpCompactNode* triggersNode = members + kTriggersMember;
    int count = 0;
    stExpCompactNode* triggers = scChildren(loader, *triggersNode, count);
    if (cc::ScriptEngineManager::getInstance()->getScriptEngine()) {
        if (count > 0) {
            // The engine takes JSON text, so the compact nodes are rebuilt as a document that
            // lives just for this call.
            rapidjson::Document document;
            buildJson(document, loader, triggersNode);
            handToScript(document);
        }
        return;
    }
    for (int i = 0; i < count; ++i) {
        TriggerObj* trigger = TriggerObj::create();
        if (!trigger)
            continue;
        trigger->serialize(loader, triggers + i);
        add(trigger);
    }
}

// Builds the array that a JSON scene would hold under "Triggers". Strings are copied into the
// document's allocator, so the result does not point into the loader's data.
void TriggerMng::buildJson(rapidjson::Document& document, CompactLoader* loader, stExpCompactNode* triggersNode)
{
    // Set before the null check, so bad input yields an empty array and not a null document.
    document.SetArray();
    if (!loader || !triggersNode)
        return;
    rapidjson::Document::AllocatorType& allocator = document.GetAllocator();
    int count = 0;
    stExpCompactNode* triggers = scChildren(loader, *triggersNode, count);
    for (int t = 0; t < count; ++t) {
        rapidjson::Value trigger(rapidjson::kObjectType);
        int memberCount = 0;
        stExpCompactNode* members = scChildren(loader, triggers[t], memberCount);
        // Only id, events, conditions and actions are carried over; a repeated one replaces the
        // earlier.
        for (int m = 0; m < memberCount; ++m) {
            const char* key = members[m].getName(loader);
            if (std::strcmp(key, "id") == 0) {
                rapidjson::Value id(scMngInt(members[m].getValue(loader)));
                scSetMember(trigger, "id", id, allocator);
            } else if (std::strcmp(key, "events") == 0) {
                rapidjson::Value events(rapidjson::kArrayType);
                int eventCount = 0;
                stExpCompactNode* eventNodes = scChildren(loader, members[m], eventCount);
                for (int e = 0; e < eventCount; ++e) {
                    int fieldCount = 0;
                    stExpCompactNode* fields = scChildren(loader, eventNodes[e], fieldCount);
                    // An event counts only when its first field is the id; others are left out of
                    // the list without stopping the loop.
                    if (fieldCount < 1 || std::strcmp(fields[0].getName(loader), "id") != 0)
                        continue;
                    rapidjson::Value event(rapidjson::kObjectType);
                    event.AddMember("id", rapidjson::Value(scMngInt(fields[0].getValue(loader))), allocator);
                    events.PushBack(event, allocator);
                }
                scSetMember(trigger, "events", events, allocator);
            } else if (std::strcmp(key, "conditions") == 0 || std::strcmp(key, "actions") == 0) {
                rapidjson::Value list(rapidjson::kArrayType);
                int entryCount = 0;
                stExpCompactNode* entries = scChildren(loader, members[m], entryCount);
                for (int e = 0; e < entryCount; ++e) {
                    rapidjson::Value entry = scBuildClass(loader, entries[e], allocator);
                    list.PushBack(entry, allocator);
                }
                // Conditions and actions have the same shape, so the node's own name serves as the
                // key.
                scSetMember(trigger, key, list, allocator);
            }
        }
        // The trigger is moved into the array; one without known members still appears, as an
        // empty object.
        document.PushBack(trigger, allocator);
    }
}

bool TriggerMng::writeConfigText(const rapidjson::Value& value, std::string& out)
{
    out.clear();
    if (!scWriteValue(value, out, 0)) {
        // Removes the partial text, so out is either complete or empty.
        out.clear();
        return false;
    }
    return true;
}

void TriggerMng::add(TriggerObj* trigger)
{
    // One reference is taken whichever container receives the trigger, and removeAll gives it
    // back. The trigger must not be null.
    trigger->retain();
    auto found = _triggerObjs.find(trigger->getId());
    if (found == _triggerObjs.end()) {
        _triggerObjs[trigger->getId()] = trigger;
        return;
    }
    // The first trigger keeps the id. The later one would usually just not
    // be stored, but it has already registered its listeners, which refer to
    // it: it is kept (outside the map) until removeAll.
    _shadowed.push_back(trigger);
}

void TriggerMng::removeAll()
{
    // Taken out first: a trigger's removeAll may reach back into the manager.
    std::unordered_map<unsigned int, TriggerObj*> triggers;
    // The swap leaves both containers empty, so a trigger added while the loops run lands in the
    // members and does not disturb the iteration; it also stays there afterwards.
    triggers.swap(_triggerObjs);
    std::vector<TriggerObj*> shadowed;
    shadowed.swap(_shadowed);
    for (auto& entry : triggers) {
        // Clean-up comes before release, which may destroy the trigger.
        entry.second->removeAll();
        entry.second->release();
    }
    // Shadowed triggers need the same clean-up, because their listeners are registered too.
    for (TriggerObj* trigger : shadowed) {
        trigger->removeAll();
        trigger->release();
    }
}

TriggerObj* TriggerMng::getTriggerObj(unsigned int id) const
{
    // Finds only the first trigger loaded under an id, not the shadowed ones. The pointer is
    // borrowed and lasts no longer than the manager's reference.
    auto found = _triggerObjs.find(id);
    return found == _triggerObjs.end() ? nullptr : found->second;
}

void TriggerMng::removeArmatureMovementCallBack(Armature* armature)
{
    // The map is null when its allocation failed in the constructor.
    if (!_movementDispatches || !armature)
        return;
    auto found = _movementDispatches->find(armature);
    if (found == _movementDispatches->end())
        return;
    // Deleting the dispatcher drops every callback registered for this armature at once.
    delete found->second;
    _movementDispatches->erase(found);
}

void TriggerMng::removeAllArmatureMovementCallBack()
{
    if (!_movementDispatches)
        return;
    // The map holds plain pointers, so clearing it alone would not free the dispatchers.
    for (auto& entry : *_movementDispatches)
        delete entry.second;
    _movementDispatches->clear();
}

void TriggerMng::removeEventListener(cc::EventListener* listener)
{
    // Uses the dispatcher retained at construction, the same one that listeners are added to
    // below.
    if (_eventDispatcher && listener)
        _eventDispatcher->removeEventListener(listener);
}

void TriggerMng::addEventListenerWithFixedPriority(cc::EventListener* listener, int fixedPriority)
{
    // Lower priorities are called first, and 0 is reserved for scene-graph listeners, so callers
    // pass another value.
    if (_eventDispatcher && listener)
        _eventDispatcher->addEventListenerWithFixedPriority(listener, fixedPriority);
}

} // namespace ccs
