/*
 * Supplies the defaults that derived conditions and actions fall back on: init and detect report
 * success and the remaining hooks do nothing, so a subclass overrides just the hooks it needs.
 */
#include "studio/TriggerBase.h"

namespace ccs {

BaseTriggerCondition::BaseTriggerCondition() = default;

BaseTriggerCondition::~BaseTriggerCondition() = default;

bool BaseTriggerCondition::init()
{
    return true;
}

bool BaseTriggerCondition::detect()
{
    return true;
}

// The data is ignored, which suits a condition without members of its own.
void BaseTriggerCondition::serialize(const rapidjson::Value&) {}

void BaseTriggerCondition::serialize(CompactLoader*, stExpCompactNode*) {}

void BaseTriggerCondition::removeAll() {}

BaseTriggerAction::BaseTriggerAction() = default;

BaseTriggerAction::~BaseTriggerAction() = default;

bool BaseTriggerAction::init()
{
    return true;
}

void BaseTriggerAction::done() {}

void BaseTriggerAction::serialize(const rapidjson::Value&) {}

void BaseTriggerAction::serialize(CompactLoader*, stExpCompactNode*) {}

void BaseTriggerAction::removeAll() {}

} // namespace ccs
