#pragma once
// The bases of trigger conditions and actions. A game derives its own
// classes from them and registers each with the object factory under the
// class name its scene files use; the trigger objects create them by that
// name. The base condition always holds and the base action does nothing.

#include "base/RapidJson.h"
#include "base/Ref.h"

namespace ccs {

class CompactLoader;
struct stExpCompactNode;

class BaseTriggerCondition : public cc::Ref {
protected:
    BaseTriggerCondition();

public:
    ~BaseTriggerCondition() override;

    virtual bool init();
    // Whether the condition holds now.
    virtual bool detect();
    // Reads the condition's own members from its JSON object.
    virtual void serialize(const rapidjson::Value& val);
    // Reads them from a compact scene: `members` is the condition node's
    // second member (its first is the class name); null when it has none.
    virtual void serialize(CompactLoader* loader, stExpCompactNode* members);
    virtual void removeAll();
};

class BaseTriggerAction : public cc::Ref {
protected:
    BaseTriggerAction();

public:
    ~BaseTriggerAction() override;

    virtual bool init();
    // Runs the action.
    virtual void done();
    virtual void serialize(const rapidjson::Value& val);
    // As for conditions: `members` starts at the second member, or is null.
    virtual void serialize(CompactLoader* loader, stExpCompactNode* members);
    virtual void removeAll();
};

} // namespace ccs
