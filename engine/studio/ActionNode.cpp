/*
 * Turns the keyframe lists of one widget into engine actions, in two ways. For playing,
 * refreshActionProperty builds a sequence per list and joins them in a spawn, which playAction
 * wraps and runs on the widget. For showing a moment, updateActionToTimeLine finds the keyframes
 * around a time and easingToFrame applies them at once. The loaders fill the lists and bind the
 * widget but build no spawn, so setUnitTime or refreshActionProperty must follow before playAction
 * has an effect. Lists are never sorted: keyframes must arrive in rising frame index.
 */
#include "studio/ActionNode.h"

#include "2d/Node.h"
#include "base/Utils.h"
#include "studio/ActionFrame.h"
#include "studio/CompactLoader.h"
#include "studio/DictionaryHelper.h"
#include "ui/UIHelper.h"
#include "ui/Widget.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace ccs {

namespace {

// Decimal text to int as atoi reads it, saturating instead of overflowing.
int uaTextToInt(const char* text)
{
    if (!text)
        return 0;
    // Reading stops at the first character that is not part of the number, and text without digits
    // gives 0. The wider type lets "3000000000" arrive whole and be cut to INT_MAX below.
    long long v = std::strtoll(text, nullptr, 10);
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}

// Frames between two keyframes, in float: file indices may lie far apart.
float uaFrameSpan(const ActionFrame* from, const ActionFrame* to)
{
    // Widened before subtracting: from -2000000000 to 2000000000 is 4000000000, which an int
    // cannot hold.
    return static_cast<float>(static_cast<long long>(to->getFrameIndex()) - from->getFrameIndex());
}

float uaTextToFloat(const char* text)
{
    return static_cast<float>(cc::utils::atof(text));
}

const cc::Vector<ActionFrame*>& emptyFrames()
{
    // Static, so that getFrames can return a reference to it for an unknown type.
    static const cc::Vector<ActionFrame*> empty;
    return empty;
}

} // namespace

// One empty list per keyframe type; the type number is the index into the array.
ActionNode::ActionNode()
    : _frameArray(kKeyframeMax)
    , _frameArrayNum(kKeyframeMax)
{
}

ActionNode::~ActionNode()
{
    // The sequence holds the spawn but does not own our reference to it, so
    // both are let go.
    if (_action)
        _action->release();
    if (_actionSpawn)
        _actionSpawn->release();
    if (_object)
        _object->release();
}

ActionNode* ActionNode::create()
{
    return cc::createWith<ActionNode>([](ActionNode*) { return true; });
}

void ActionNode::setUnitTime(float time)
{
    _unitTime = time;
    // Durations are fixed when the actions are built, so a new unit time needs new actions.
    refreshActionProperty();
}

void ActionNode::setObject(cc::Ref* object)
{
    if (object == _object)
        return;
    // The new object is retained before the old one is released, as that release may destroy the
    // old object and whatever only it kept alive. The spawn is not rebuilt here: keyframes added
    // while nothing was bound need a refresh after binding.
    if (object)
        object->retain();
    if (_object)
        _object->release();
    _object = object;
}

void ActionNode::addFrame(ActionFrame* frame)
{
    // The type is used as an index below, so it must lie within the array.
    if (!frame || frame->getFrameType() < 0 || frame->getFrameType() >= _frameArrayNum)
        return;
    _frameArray[frame->getFrameType()].pushBack(frame);
    refreshActionProperty();
}

const cc::Vector<ActionFrame*>& ActionNode::getFrames(int frameType) const
{
    if (frameType < 0 || frameType >= _frameArrayNum)
        return emptyFrames();
    return _frameArray[frameType];
}

int ActionNode::getFirstFrameIndex() const
{
    bool found = false;
    int index = 0;
    for (const auto& frames : _frameArray) {
        if (frames.empty())
            continue;
        // Looks at the front keyframe only, which is the smallest just as long as the list is in
        // order. The flag lets the first filled list set the index: with lists starting at 5 and 3
        // the result goes 5, then 3, where a plain minimum against the initial 0 would stay 0.
        const int first = frames.front()->getFrameIndex();
        if (!found || first < index)
            index = first;
        found = true;
    }
    return index;
}

int ActionNode::getLastFrameIndex() const
{
    bool found = false;
    int index = 0;
    for (const auto& frames : _frameArray) {
        if (frames.empty())
            continue;
        const int last = frames.back()->getFrameIndex();
        // The flag matters for negative indices, which would otherwise lose to the initial 0.
        // ActionObject takes the last index minus the first as its length: lists over 0 to 10 and
        // 5 to 30 give 30.
        if (!found || last > index)
            index = last;
        found = true;
    }
    return index;
}

void ActionNode::initWithDictionary(const rapidjson::Value& dic, cc::Ref* root)
{
    DictionaryHelper* h = DictionaryHelper::getInstance();
    setActionTag(h->getIntValue_json(dic, "ActionTag"));

    const int frameCount = h->getArrayCount_json(dic, "actionframelist");
    for (int i = 0; i < frameCount; ++i) {
        const rapidjson::Value& fd = h->getSubDictionary_json(dic, "actionframelist", i);
        const int frameIndex = h->getIntValue_json(fd, "frameid");
        const int easingType = h->getIntValue_json(fd, "tweenType");
        std::vector<float> parameters;
        const int paramCount = h->getArrayCount_json(fd, "tweenParameter");
        for (int j = 0; j < paramCount; ++j)
            parameters.push_back(h->getFloatValueFromArray_json(fd, "tweenParameter", j));

        // Appends directly instead of through addFrame, which would rebuild the spawn for each
        // keyframe.
        auto add = [&](ActionFrame* frame) {
            frame->setFrameIndex(frameIndex);
            frame->setEasingType(easingType);
            frame->setEasingParameter(parameters);
            _frameArray[frame->getFrameType()].pushBack(frame);
        };
        // The first key of each kind decides whether a keyframe is made: an entry with "positiony"
        // alone yields no move keyframe. One entry can yield several keyframes, all with the same
        // index and easing.
        if (h->checkObjectExist_json(fd, "positionx")) {
            ActionMoveFrame* frame = ActionMoveFrame::create();
            frame->setPosition(
                cc::Vec2(h->getFloatValue_json(fd, "positionx"), h->getFloatValue_json(fd, "positiony")));
            add(frame);
        }
        if (h->checkObjectExist_json(fd, "scalex")) {
            ActionScaleFrame* frame = ActionScaleFrame::create();
            frame->setScaleX(h->getFloatValue_json(fd, "scalex"));
            frame->setScaleY(h->getFloatValue_json(fd, "scaley"));
            add(frame);
        }
        if (h->checkObjectExist_json(fd, "rotation")) {
            ActionRotationFrame* frame = ActionRotationFrame::create();
            frame->setRotation(h->getFloatValue_json(fd, "rotation"));
            add(frame);
        }
        if (h->checkObjectExist_json(fd, "opacity")) {
            ActionFadeFrame* frame = ActionFadeFrame::create();
            frame->setOpacity(h->getIntValue_json(fd, "opacity"));
            add(frame);
        }
        if (h->checkObjectExist_json(fd, "colorr")) {
            ActionTintFrame* frame = ActionTintFrame::create();
            // Only the low byte is kept: 300 becomes 44 and -1 becomes 255.
            frame->setColor(cc::Color3B(static_cast<uint8_t>(h->getIntValue_json(fd, "colorr") & 0xff),
                                        static_cast<uint8_t>(h->getIntValue_json(fd, "colorg") & 0xff),
                                        static_cast<uint8_t>(h->getIntValue_json(fd, "colorb") & 0xff)));
            add(frame);
        }
    }
    // Comes after the tag is set, since the widget is searched by that tag.
    initActionNodeFromRoot(root);
}

void ActionNode::initWithBinary(CompactLoader* loader, stExpCompactNode* node, cc::Ref* root)
{
    stExpCompactNode* children = node ? node->getChildren(loader) : nullptr;
    const int childCount = children ? node->getChildCount() : 0;

    stExpCompactNode* frameList = nullptr;
    // Runs through all children, so "ActionTag" and "actionframelist" may come in either order;
    // the last of a repeated name counts.
    for (int i = 0; i < childCount; ++i) {
        const char* name = children[i].getName(loader);
        if (std::strcmp(name, "ActionTag") == 0)
            setActionTag(uaTextToInt(children[i].getValue(loader)));
        else if (std::strcmp(name, "actionframelist") == 0)
            frameList = &children[i];
    }

    stExpCompactNode* frames = frameList ? frameList->getChildren(loader) : nullptr;
    const int frameCount = frames ? frameList->getChildCount() : 0;
    // The frame index, easing type, x and scale x carry over from one frame
    // child to the next, as the editor writes only what changed.
    int frameIndex = 0;
    int easingType = 0;
    float positionX = 0.0f;
    float scaleX = 0.0f;
    for (int i = 0; i < frameCount; ++i) {
        stExpCompactNode* keys = frames[i].getChildren(loader);
        const int keyCount = keys ? frames[i].getChildCount() : 0;
        std::vector<float> parameters;
        // Unlike x and scale x, green and blue start over for each frame child. Left at -1, they
        // become 255 through the mask.
        int colorG = -1;
        int colorB = -1;

        // Captures by reference and so uses the values read up to the call: "frameid", "tweenType"
        // and "tweenParameter" must precede the keys that create keyframes, or the keyframe gets
        // the earlier values.
        auto add = [&](ActionFrame* frame) {
            frame->setFrameIndex(frameIndex);
            frame->setEasingType(easingType);
            frame->setEasingParameter(parameters);
            _frameArray[frame->getFrameType()].pushBack(frame);
        };
        for (int k = 0; k < keyCount; ++k) {
            const char* key = keys[k].getName(loader);
            const char* value = keys[k].getValue(loader);
            if (std::strcmp(key, "frameid") == 0) {
                frameIndex = uaTextToInt(value);
            } else if (std::strcmp(key, "tweenType") == 0) {
                easingType = uaTextToInt(value);
            } else if (std::strcmp(key, "tweenParameter") == 0) {
                parameters.clear();
                stExpCompactNode* items = keys[k].getChildren(loader);
                const int itemCount = items ? keys[k].getChildCount() : 0;
                for (int p = 0; p < itemCount; ++p)
                    parameters.push_back(uaTextToFloat(items[p].getValue(loader)));
            } else if (std::strcmp(key, "positionx") == 0) {
                positionX = uaTextToFloat(value);
            } else if (std::strcmp(key, "positiony") == 0) {
                // The y key completes the keyframe, with the latest x. After a frame with x 10 and
                // y 20, a frame holding only y 50 gives (10, 50); an x without a y creates
                // nothing.
                ActionMoveFrame* frame = ActionMoveFrame::create();
                frame->setPosition(cc::Vec2(positionX, uaTextToFloat(value)));
                add(frame);
            } else if (std::strcmp(key, "scalex") == 0) {
                scaleX = uaTextToFloat(value);
            } else if (std::strcmp(key, "scaley") == 0) {
                // Scale works the same way: scale y creates the keyframe and takes the latest
                // scale x.
                ActionScaleFrame* frame = ActionScaleFrame::create();
                frame->setScaleX(scaleX);
                frame->setScaleY(uaTextToFloat(value));
                add(frame);
            } else if (std::strcmp(key, "rotation") == 0) {
                ActionRotationFrame* frame = ActionRotationFrame::create();
                frame->setRotation(uaTextToFloat(value));
                add(frame);
            } else if (std::strcmp(key, "opacity") == 0) {
                ActionFadeFrame* frame = ActionFadeFrame::create();
                frame->setOpacity(uaTextToInt(value));
                add(frame);
            } else if (std::strcmp(key, "colorr") == 0) {
                // Red creates the keyframe here, so green and blue must come before it.
                ActionTintFrame* frame = ActionTintFrame::create();
                frame->setColor(cc::Color3B(static_cast<uint8_t>(uaTextToInt(value) & 0xff),
                                            static_cast<uint8_t>(colorG & 0xff), static_cast<uint8_t>(colorB & 0xff)));
                add(frame);
            } else if (std::strcmp(key, "colorg") == 0) {
                colorG = uaTextToInt(value);
            } else if (std::strcmp(key, "colorb") == 0) {
                colorB = uaTextToInt(value);
            }
        }
    }
    initActionNodeFromRoot(root);
}

void ActionNode::initActionNodeFromRoot(cc::Ref* root)
{
    auto* rootWidget = dynamic_cast<cc::ui::Widget*>(root);
    if (!rootWidget)
        return;
    // When no widget carries the tag, an earlier binding stays as it was.
    if (cc::ui::Widget* widget = cc::ui::Helper::seekActionWidgetByActionTag(rootWidget, _actionTag))
        setObject(widget);
}

cc::Node* ActionNode::getActionNode()
{
    return dynamic_cast<cc::Node*>(_object);
}

cc::Spawn* ActionNode::refreshActionProperty()
{
    // Returns before anything is touched, so an earlier spawn and sequence survive.
    if (!_object)
        return nullptr;

    cc::Vector<cc::FiniteTimeAction*> spawnList;
    for (const auto& frames : _frameArray) {
        if (frames.empty())
            continue;
        cc::Vector<cc::FiniteTimeAction*> sequenceList;
        // Each pair of neighbours gives one segment, with the action of the later keyframe.
        // Indices 0, 10 and 25 at 0.1 seconds per unit give segments of 1.0 and 1.5 seconds. The
        // index of the first keyframe adds no delay: a list starting at 5 begins together with the
        // others.
        for (ssize_t i = 1; i < frames.size(); ++i) {
            ActionFrame* src = frames.at(i - 1);
            ActionFrame* frame = frames.at(i);
            const float duration = uaFrameSpan(src, frame) * _unitTime;
            if (cc::ActionInterval* action = frame->getAction(duration))
                sequenceList.pushBack(action);
        }
        if (cc::Sequence* sequence = cc::Sequence::create(sequenceList))
            spawnList.pushBack(sequence);
    }

    // The old spawn is usually released only when there is no sequence; it
    // is released in both cases here, since the sequence holds its own
    // reference and the spawn's would otherwise never be given back.
    if (_action) {
        // From here until the next playAction, stopAction does nothing and isActionDoneOnce
        // answers true.
        _action->release();
        _action = nullptr;
    }
    if (_actionSpawn)
        _actionSpawn->release();
    _actionSpawn = cc::Spawn::create(spawnList);
    if (_actionSpawn)
        _actionSpawn->retain();
    return _actionSpawn;
}

void ActionNode::playAction()
{
    if (!_object || !_actionSpawn)
        return;
    if (_action)
        _action->release();
    // Each play wraps the kept spawn in a new sequence; runAction, stopAction and isActionDoneOnce
    // all work on this wrapper.
    _action = cc::Sequence::create({static_cast<cc::FiniteTimeAction*>(_actionSpawn)});
    if (_action)
        _action->retain();
    runAction();
}

void ActionNode::runAction()
{
    cc::Node* node = getActionNode();
    if (node && _action)
        node->runAction(_action);
}

void ActionNode::stopAction()
{
    cc::Node* node = getActionNode();
    // The sequence stays held after the stop, until the next play or rebuild replaces it.
    if (node && _action)
        node->stopAction(_action);
}

bool ActionNode::isActionDoneOnce()
{
    // A node with nothing to play counts as done, otherwise it would keep the check in
    // ActionObject from ever finishing.
    if (!_action)
        return true;
    return _action->isDone();
}

bool ActionNode::updateActionToTimeLine(float time)
{
    bool result = false;
    for (const auto& frames : _frameArray) {
        for (ssize_t i = 0; i < frames.size(); ++i) {
            ActionFrame* frame = frames.at(i);
            const float frameTime = static_cast<float>(frame->getFrameIndex()) * _unitTime;
            // An exact match is sure for index 0 at time 0, which is where play starts. Elsewhere
            // rounding may miss it, and the time is then handled as a point between two keyframes.
            // A list that lies wholly before the time changes nothing.
            if (frameTime == time) {
                easingToFrame(1.0f, 1.0f, nullptr, frame);
                result = true;
                break;
            }
            if (frameTime > time) {
                if (i == 0) {
                    // Before the first keyframe the widget takes that keyframe's state.
                    easingToFrame(1.0f, 1.0f, nullptr, frame);
                    result = false;
                } else {
                    ActionFrame* src = frames.at(i - 1);
                    const float duration = uaFrameSpan(src, frame) * _unitTime;
                    const float srcTime = static_cast<float>(src->getFrameIndex()) * _unitTime;
                    // The source keyframe is applied in full first, so the second action starts
                    // from a widget already in that state.
                    easingToFrame(duration, 1.0f, nullptr, src);
                    // The source lies before the time and this keyframe after it, so the duration
                    // is not zero. With 0.1 seconds per unit, keyframes 10 and 20 and time 1.5,
                    // the duration is 1.0 and the fraction (1.5 - 1.0) / 1.0 = 0.5.
                    easingToFrame(duration, (time - srcTime) / duration, src, frame);
                    result = true;
                }
                break;
            }
        }
    }
    return result;
}

void ActionNode::easingToFrame(float duration, float fraction, ActionFrame* srcFrame, ActionFrame* destFrame)
{
    if (!destFrame)
        return;
    cc::ActionInterval* action = destFrame->getAction(duration, srcFrame);
    cc::Node* node = getActionNode();
    if (!action || !node)
        return;
    // The action is started and advanced by hand, without runAction, so nothing goes on running
    // after the call. A fraction of 1 shows the end state, whatever the duration.
    action->startWithTarget(node);
    action->update(fraction);
}

} // namespace ccs
