#pragma once
// One trigger of an editor scene: the custom events that fire it, the
// conditions it tests and the actions it runs when one of them holds.
// Each event id becomes a custom event listener on the id's decimal text,
// registered through the trigger manager with fixed priority 1.

#include "base/RapidJson.h"
#include "base/Ref.h"
#include "base/Vector.h"

#include <climits>

namespace cc {
class EventListenerCustom;
}

namespace ccs {

class BaseTriggerAction;
class BaseTriggerCondition;
class CompactLoader;
struct stExpCompactNode;

class TriggerObj : public cc::Ref {
public:
    TriggerObj();
    // Takes back any listener still registered, so that no event reaches a
    // trigger that is gone.
    ~TriggerObj() override;

    virtual bool init();
    // A new trigger (id UINT_MAX, nothing read yet), autoreleased; null on
    // failure.
    static TriggerObj* create();

    // True without conditions; otherwise true as soon as one condition
    // holds (later ones are not asked).
    virtual bool detect();
    // Runs every action in order.
    virtual void done();
    // Tells every condition and action, takes the listeners back out of the
    // event dispatcher and empties the trigger.
    virtual void removeAll();
    // Reads one element of a JSON scene's "Triggers" array.
    virtual void serialize(const rapidjson::Value& val);
    // Reads one trigger node of a compact scene (children by name).
    virtual void serialize(CompactLoader* loader, stExpCompactNode* node);

    unsigned int getId() const { return _id; }
    const cc::Vector<BaseTriggerCondition*>& getConditions() const { return _cons; }
    const cc::Vector<BaseTriggerAction*>& getActions() const { return _acts; }
    const cc::Vector<cc::EventListenerCustom*>& getListeners() const { return _listeners; }

private:
    void addCondition(const char* className, const rapidjson::Value* json, CompactLoader* loader,
                      stExpCompactNode* members);
    void addAction(const char* className, const rapidjson::Value* json, CompactLoader* loader,
                   stExpCompactNode* members);
    void listenTo(int eventId);
    // Runs detect and, when it holds, done, keeping the trigger alive while
    // an action removes it.
    void fire();

    cc::Vector<BaseTriggerCondition*> _cons;
    cc::Vector<BaseTriggerAction*> _acts;
    unsigned int _id = UINT_MAX;
    cc::Vector<cc::EventListenerCustom*> _listeners;
};

} // namespace ccs
