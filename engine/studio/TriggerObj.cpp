/*
 * Builds one trigger from scene data and lets it react to custom events. Both `serialize`
 * overloads, one for JSON and one for compact nodes, feed the same three helpers, which fill the
 * condition, action and listener lists. Each listener's callback enters `fire`, which asks
 * `detect` and, on true, runs `done`. Registration goes through the trigger manager, while
 * `_listeners` records what has to be taken back, either by `removeAll` or by the destructor.
 */
#include "studio/TriggerObj.h"

#include "base/EventCustom.h"
#include "base/EventListenerCustom.h"
#include "base/ObjectFactory.h"
#include "studio/CompactLoader.h"
#include "studio/DictionaryHelper.h"
#include "studio/TriggerBase.h"
#include "studio/TriggerMng.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace ccs {

namespace {

// Decimal text to int as atoi reads it, saturating instead of overflowing.
int scTriggerInt(const char* text)
{
    // Null text counts as 0, since `strtoll` must not be given a null pointer.
    if (!text)
        return 0;
    // `strtoll` skips leading blanks, stops at the first non-digit and itself saturates at the
    // long long limits, so the clamp below sees a defined value: "12abc" gives 12, "3000000000"
    // gives 2147483647 and text without digits gives 0.
    const long long v = std::strtoll(text, nullptr, 10);
    return v > INT_MAX ? INT_MAX : (v < INT_MIN ? INT_MIN : int(v));
}

} // namespace

TriggerObj::TriggerObj() = default;

// After `removeAll` the list is empty and nothing is left to do here. Otherwise the manager is
// only peeked at, so that destroying a trigger late does not create a new manager.
TriggerObj::~TriggerObj()
{
    if (_listeners.empty())
        return;
    if (TriggerMng* manager = TriggerMng::peekInstance()) {
        for (cc::EventListenerCustom* listener : _listeners)
            manager->removeEventListener(listener);
    }
    // Each callback holds a bare `this`. Disabling the listeners as well covers the case where no
    // manager exists to take them out and something else still holds them.
    for (cc::EventListenerCustom* listener : _listeners)
        listener->setEnabled(false);
}

bool TriggerObj::init()
{
    return true;
}

TriggerObj* TriggerObj::create()
{
    auto* trigger = new (std::nothrow) TriggerObj();
    if (trigger && trigger->init()) {
        trigger->autorelease();
        return trigger;
    }
    delete trigger;
    return nullptr;
}

// Conditions are alternatives, not a conjunction: with results false, true, false the second one
// decides and the third is not asked.
bool TriggerObj::detect()
{
    if (_cons.empty())
        return true;
    // A copy: a condition may empty the trigger while it is asked.
    const cc::Vector<BaseTriggerCondition*> conditions = _cons;
    for (BaseTriggerCondition* condition : conditions) {
        if (condition->detect())
            return true;
    }
    return false;
}

void TriggerObj::done()
{
    // The loop walks a copy because an action may call `removeAll` on this trigger, which clears
    // `_acts` and would invalidate an iteration over it.
    const cc::Vector<BaseTriggerAction*> actions = _acts;
    for (BaseTriggerAction* action : actions)
        action->done();
}

void TriggerObj::removeAll()
{
    // Conditions and actions are told while they are still in their lists; the lists are emptied
    // only at the end, once the listeners are out of the dispatcher.
    for (BaseTriggerCondition* condition : _cons)
        condition->removeAll();
    for (BaseTriggerAction* action : _acts)
        action->removeAll();
    if (!_listeners.empty()) {
        TriggerMng* manager = TriggerMng::getInstance();
        for (cc::EventListenerCustom* listener : _listeners) {
            if (manager)
                manager->removeEventListener(listener);
        }
    }
    _cons.clear();
    _acts.clear();
    // An empty listener list is also what tells the destructor that there is nothing left to
    // unregister.
    _listeners.clear();
}

void TriggerObj::fire()
{
    retain();
    if (detect())
        done();
    // This may be the last reference, so no member may be touched after it.
    release();
}

void TriggerObj::listenTo(int eventId)
{
    if (eventId < 0)
        return;
    // Negative ids have returned already, so the longest name is the ten digits of 2147483647 plus
    // the terminator, which fits in 16 bytes.
    char name[16];
    std::snprintf(name, sizeof(name), "%d", eventId);
    // The callback captures `this` without retaining it, so a listener does not keep its trigger
    // alive; that is why the destructor has to silence the listeners. An id listed twice gets two
    // listeners.
    cc::EventListenerCustom* listener = cc::EventListenerCustom::create(name, [this](cc::EventCustom*) { fire(); });
    if (!listener)
        return;
    _listeners.pushBack(listener);
    if (TriggerMng* manager = TriggerMng::getInstance())
        manager->addEventListenerWithFixedPriority(listener, 1);
}

void TriggerObj::addCondition(const char* className, const rapidjson::Value* json, CompactLoader* loader,
                              stExpCompactNode* members)
{
    if (!className || !*className)
        return;
    cc::Ref* object = cc::ObjectFactory::getInstance()->createObject(className);
    auto* condition = dynamic_cast<BaseTriggerCondition*>(object);
    // The cast yields null both when the factory returns nothing and when the object is not a
    // condition. Such an entry is skipped and the rest of the trigger still loads.
    if (!condition)
        return;
    // A non-null `json` selects the JSON form. Otherwise the compact form is read, where `members`
    // may be null for a class node that holds nothing but its name.
    if (json)
        condition->serialize(*json);
    else
        condition->serialize(loader, members);
    // `init` comes after `serialize`, so it runs with the values already read.
    condition->init();
    _cons.pushBack(condition);
}

void TriggerObj::addAction(const char* className, const rapidjson::Value* json, CompactLoader* loader,
                           stExpCompactNode* members)
{
    if (!className || !*className)
        return;
    cc::Ref* object = cc::ObjectFactory::getInstance()->createObject(className);
    auto* action = dynamic_cast<BaseTriggerAction*>(object);
    // As with conditions, an unknown class name or an object of another kind adds no action.
    if (!action)
        return;
    if (json)
        action->serialize(*json);
    else
        action->serialize(loader, members);
    action->init();
    _acts.pushBack(action);
}

// {"id": int, "conditions": [{"classname", ...}], "actions": [...],
// "events": [{"id": int}]}; negative event ids listen to nothing.
void TriggerObj::serialize(const rapidjson::Value& val)
{
    DictionaryHelper* dic = DictionaryHelper::getInstance();
    // The id is stored unsigned, so -1 becomes UINT_MAX, the same value as a trigger that has read
    // no id.
    _id = unsigned(dic->getIntValue_json(val, "id"));

    int count = dic->getArrayCount_json(val, "conditions");
    for (int i = 0; i < count; ++i) {
        const rapidjson::Value& sub = dic->getSubDictionary_json(val, "conditions", i);
        addCondition(dic->getStringValue_json(sub, "classname"), &sub, nullptr, nullptr);
    }
    count = dic->getArrayCount_json(val, "actions");
    for (int i = 0; i < count; ++i) {
        const rapidjson::Value& sub = dic->getSubDictionary_json(val, "actions", i);
        addAction(dic->getStringValue_json(sub, "classname"), &sub, nullptr, nullptr);
    }
    // Events come last here, so the listeners are registered once the conditions and actions are
    // in place.
    count = dic->getArrayCount_json(val, "events");
    for (int i = 0; i < count; ++i) {
        const rapidjson::Value& sub = dic->getSubDictionary_json(val, "events", i);
        listenTo(dic->getIntValue_json(sub, "id"));
    }
}

// The trigger node's children by name: "id" (decimal text), "conditions"
// and "actions" (each child: member 0 the class name, then its own data),
// "events" (each child: member 0 the event id's text).
void TriggerObj::serialize(CompactLoader* loader, stExpCompactNode* node)
{
    if (!loader || !node)
        return;
    const int count = node->getChildCount();
    stExpCompactNode* members = count > 0 ? node->getChildren(loader) : nullptr;
    if (!members)
        return;
    for (int i = 0; i < count; ++i) {
        stExpCompactNode& member = members[i];
        const char* key = member.getName(loader);
        if (std::strcmp(key, "id") == 0) {
            // A null-typed id leaves `_id` as it was instead of turning it into 0.
            if (member.getType(loader) != kCompactNull)
                _id = unsigned(scTriggerInt(member.getValue(loader)));
            continue;
        }
        const bool conditions = std::strcmp(key, "conditions") == 0;
        const bool actions = std::strcmp(key, "actions") == 0;
        const bool events = std::strcmp(key, "events") == 0;
        if (!conditions && !actions && !events)
            continue;
        // Children are fetched only for a positive count, and a null result skips the member, so
        // `entry` is valid for all `entries` elements below.
        const int entries = member.getChildCount();
        stExpCompactNode* entry = entries > 0 ? member.getChildren(loader) : nullptr;
        if (!entry)
            continue;
        for (int k = 0; k < entries; ++k) {
            const int fields = entry[k].getChildCount();
            stExpCompactNode* field = fields > 0 ? entry[k].getChildren(loader) : nullptr;
            if (!field)
                continue;
            if (events) {
                listenTo(scTriggerInt(field[0].getValue(loader)));
                continue;
            }
            // The class's own members start at the second one; a class
            // node without them gets none rather than its neighbours.
            stExpCompactNode* own = fields > 1 ? field + 1 : nullptr;
            // Events have been dealt with above and other keys skipped, so whatever is not a
            // condition here is an action.
            if (conditions)
                addCondition(field[0].getValue(loader), nullptr, loader, own);
            else
                addAction(field[0].getValue(loader), nullptr, loader, own);
        }
    }
}

} // namespace ccs
