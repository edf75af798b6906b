#include "studio/ActionObject.h"

#include "2d/Node.h"
#include "base/Scheduler.h"
#include "base/Utils.h"
#include "director/Director.h"
#include "studio/ActionNode.h"
#include "studio/CompactLoader.h"
#include "studio/DictionaryHelper.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace ccs {

ActionObject::ActionObject()
{
    _scheduler = cc::Director::getInstance()->getScheduler();
    if (_scheduler)
        _scheduler->retain();
}

ActionObject::~ActionObject()
{
    // The scheduler keeps the per-frame check by a plain pointer to this
    // object: it is taken off before the object goes. The widgets keep
    // their running actions (a file loaded again must not freeze the
    // earlier copy part-way), except off the stage: there the actions stay
    // paused and the action manager would hold the widget for ever, now
    // that the nodes no longer do.
    if (_scheduler)
        _scheduler->unschedule(CC_SCHEDULE_SELECTOR(ActionObject::simulationActionUpdate), this);
    for (ActionNode* node : _actionNodeList) {
        cc::Node* widget = node->getActionNode();
        if (widget && !widget->isRunning())
            node->stopAction();
    }
    _actionNodeList.clear();
    if (_callback)
        _callback->release();
    if (_scheduler)
        _scheduler->release();
}

ActionObject* ActionObject::create()
{
    return cc::createWith<ActionObject>([](ActionObject*) { return true; });
}

void ActionObject::setName(const char* name)
{
    _name = name ? name : "";
}

void ActionObject::setUnitTime(float time)
{
    _unitTime = time;
    for (ActionNode* node : _actionNodeList)
        node->setUnitTime(_unitTime);
}

void ActionObject::addActionNode(ActionNode* node)
{
    if (!node)
        return;
    _actionNodeList.pushBack(node);
    node->setUnitTime(_unitTime);
}

void ActionObject::removeActionNode(ActionNode* node)
{
    if (!node)
        return;
    _actionNodeList.eraseObject(node);
}

void ActionObject::play()
{
    stop();
    updateToFrameByTime(0.0f);
    for (ActionNode* node : _actionNodeList)
        node->playAction();
    _playing = true;
    _pause = false;
    // Every frame until the nodes are done (looping or not).
    if (_scheduler)
        _scheduler->schedule(CC_SCHEDULE_SELECTOR(ActionObject::simulationActionUpdate), this, 0.0f, false);
}

void ActionObject::play(cc::CallFunc* func)
{
    play();
    if (func == _callback)
        return;
    if (func)
        func->retain();
    if (_callback)
        _callback->release();
    _callback = func;
}

void ActionObject::pause()
{
    _pause = true;
    _playing = false;
}

void ActionObject::stop()
{
    for (ActionNode* node : _actionNodeList)
        node->stopAction();
    _playing = false;
    if (_scheduler)
        _scheduler->unschedule(CC_SCHEDULE_SELECTOR(ActionObject::simulationActionUpdate), this);
}

void ActionObject::updateToFrameByTime(float time)
{
    _currentTime = time;
    for (ActionNode* node : _actionNodeList)
        node->updateActionToTimeLine(time);
}

void ActionObject::simulationActionUpdate(float /*dt*/)
{
    for (ActionNode* node : _actionNodeList) {
        if (!node->isActionDoneOnce())
            return;
    }
    // The end callback may release the last reference to this object (a
    // reload of its file): keep it alive until the check is over.
    cc::RefHold hold(this);
    if (_callback) {
        // The callback may replace itself (play with another one): it stays
        // alive until it has returned.
        cc::RefHold holdCallback(_callback);
        _callback->execute();
    }
    if (_loop) {
        play();
    } else {
        _playing = false;
        if (_scheduler)
            _scheduler->unschedule(CC_SCHEDULE_SELECTOR(ActionObject::simulationActionUpdate), this);
    }
}

void ActionObject::updateTotalTime()
{
    long long span = 0;
    for (ActionNode* node : _actionNodeList)
        span = std::max(span, static_cast<long long>(node->getLastFrameIndex()) - node->getFirstFrameIndex());
    _totalTime = _unitTime * static_cast<float>(span);
}

void ActionObject::initWithDictionary(const rapidjson::Value& dic, cc::Ref* root)
{
    DictionaryHelper* h = DictionaryHelper::getInstance();
    setName(h->getStringValue_json(dic, "name"));
    setLoop(h->getBooleanValue_json(dic, "loop"));
    setUnitTime(h->getFloatValue_json(dic, "unittime"));

    const int count = h->getArrayCount_json(dic, "actionnodelist");
    for (int i = 0; i < count; ++i) {
        ActionNode* node = ActionNode::create();
        node->initWithDictionary(h->getSubDictionary_json(dic, "actionnodelist", i), root);
        node->setUnitTime(_unitTime);
        _actionNodeList.pushBack(node);
    }
    updateTotalTime();
}

void ActionObject::initWithBinary(CompactLoader* loader, stExpCompactNode* node, cc::Ref* root)
{
    stExpCompactNode* children = node ? node->getChildren(loader) : nullptr;
    const int childCount = children ? node->getChildCount() : 0;

    stExpCompactNode* nodeList = nullptr;
    for (int i = 0; i < childCount; ++i) {
        const char* key = children[i].getName(loader);
        const char* value = children[i].getValue(loader);
        if (std::strcmp(key, "name") == 0) {
            setName(value);
        } else if (std::strcmp(key, "loop") == 0) {
            setLoop(std::strtoll(value, nullptr, 10) == 1);
        } else if (std::strcmp(key, "unittime") == 0) {
            setUnitTime(static_cast<float>(cc::utils::atof(value)));
        } else if (std::strcmp(key, "actionnodelist") == 0) {
            nodeList = &children[i];
        }
    }

    stExpCompactNode* items = nodeList ? nodeList->getChildren(loader) : nullptr;
    const int itemCount = items ? nodeList->getChildCount() : 0;
    for (int i = 0; i < itemCount; ++i) {
        ActionNode* actionNode = ActionNode::create();
        actionNode->initWithBinary(loader, &items[i], root);
        actionNode->setUnitTime(_unitTime);
        _actionNodeList.pushBack(actionNode);
    }
    updateTotalTime();
}

} // namespace ccs
