#pragma once
// The process-wide trigger manager. A scene's "Triggers" section is read
// after the scene's node tree is built: with a script engine installed the
// whole section goes, as compact JSON text, to the engine's configuration
// hook (kind EDITOR_SCENE); without one the manager builds TriggerObj
// objects, which listen for custom events named after their event ids.

#include "base/RapidJson.h"
#include "studio/ArmatureAnimation.h"

#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace cc {
class EventDispatcher;
class EventListener;
class Ref;
} // namespace cc

namespace ccs {

class Armature;
class CompactLoader;
class TriggerObj;
struct stExpCompactNode;

// Relays one armature's movement events to callbacks kept by key.
class ArmatureMovementDispatcher {
public:
    using Callback = std::function<void(Armature*, MovementEventType, const std::string&)>;

    void addAnimationEventCallBack(cc::Ref* key, const Callback& callback);
    void removeAnnimationEventCallBack(cc::Ref* key);
    void animationEvent(Armature* armature, MovementEventType type, const std::string& movementID);

private:
    std::map<cc::Ref*, Callback> _callbacks;
};

class TriggerMng {
public:
    // Deepest nesting of arrays and objects written into the text for the
    // script hook; a deeper section is not handed over.
    static const unsigned kConfigNestingLimit;

    // The manager, created on first use (null when that fails).
    static TriggerMng* getInstance();
    // The manager when one exists, without creating it.
    static TriggerMng* peekInstance();
    static void destroyInstance();

    ~TriggerMng();

    // Reads the "Triggers" member of a JSON scene document.
    void parse(const rapidjson::Value& root);
    // Reads a compact scene: `members` are the root object's member nodes
    // (`memberCount` of them); member 13 holds the triggers.
    void parse(CompactLoader* loader, stExpCompactNode* members, int memberCount);
    // The JSON form of the trigger nodes under `triggers` (one object per
    // child), as the script hook receives it; `document` becomes an array.
    void buildJson(rapidjson::Document& document, CompactLoader* loader, stExpCompactNode* triggers);
    // The compact text of a JSON value for the script hook: members in
    // document order, integers in decimal, other numbers with "%g" (numbers
    // JSON cannot write become null). False, leaving `out` empty, when the
    // value nests deeper than kConfigNestingLimit.
    static bool writeConfigText(const rapidjson::Value& value, std::string& out);

    // Tells every trigger to remove its conditions, actions and listeners
    // and lets them go.
    void removeAll();
    // The trigger stored under `id`, or null.
    TriggerObj* getTriggerObj(unsigned int id) const;
    // Triggers kept under their id (a later one with a taken id is kept
    // alive, listening, until removeAll, but is not among them).
    size_t getTriggerCount() const { return _triggerObjs.size(); }

    void removeArmatureMovementCallBack(Armature* armature);
    void removeAllArmatureMovementCallBack();

    void removeEventListener(cc::EventListener* listener);
    void addEventListenerWithFixedPriority(cc::EventListener* listener, int fixedPriority);

private:
    TriggerMng();

    // Stores a trigger that has been read.
    void add(TriggerObj* trigger);
    void handToScript(const rapidjson::Value& triggers);

    std::unordered_map<unsigned int, TriggerObj*> _triggerObjs;
    // Triggers whose id was taken; their listeners stay registered.
    std::vector<TriggerObj*> _shadowed;
    std::unordered_map<Armature*, ArmatureMovementDispatcher*>* _movementDispatches;
    cc::EventDispatcher* _eventDispatcher = nullptr;
};

} // namespace ccs
