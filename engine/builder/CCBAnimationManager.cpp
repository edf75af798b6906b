/*
 * Plays the timelines of one builder document as actions on its nodes. Tables keyed by node hold
 * the keyframes per sequence, the base values and the objects; a run looks up its sequence, stops
 * the nodes' actions, puts each property at its first keyframe and queues one action chain per
 * animated property. Properties the sequence does not animate go back to their stored values. The
 * root then gets the delayed completion and the two channels; completion clears the running
 * sequence, starts a chained one and tells the delegate. Sequences and node tables must therefore
 * be filled before a run, and a node in the tables is held unless it is the root, a rule that
 * keepNode, setRootNode and dropNodeIfUnused keep together.
 */
#include "builder/CCBAnimationManager.h"

#include "2d/actions/ActionEase.h"
#include "2d/Sprite.h"
#include "2d/SpriteFrame.h"
#include "base/Log.h"
#include "builder/CCBActions.h"
#include "builder/CCBKeyframe.h"
#include "builder/CCBReader.h"
#include "builder/CCBRelativePositioning.h"
#include "builder/CCBSelectorResolver.h"
#include "builder/CCBSequence.h"
#include "builder/CCBSequenceProperty.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

using namespace cc;

namespace ccb {

namespace {

// Booleans count as numbers, so "visible" may be stored as either. A string does not, even when
// its text is numeric.
bool isNumber(const Value& v)
{
    switch (v.getType()) {
    case Value::Type::BYTE:
    case Value::Type::INTEGER:
    case Value::Type::FLOAT:
    case Value::Type::DOUBLE:
    case Value::Type::BOOLEAN:
        return true;
    default:
        return false;
    }
}

// A list whose first `count` elements are numbers (x, y[, type]).
bool isNumberList(const Value& v, size_t count)
{
    if (v.getType() != Value::Type::VECTOR)
        return false;
    const ValueVector& list = v.asValueVector();
    // Longer lists pass too: a base value [50, 20, 1] also satisfies a check for two numbers.
    if (list.size() < count)
        return false;
    for (size_t i = 0; i < count; ++i) {
        if (!isNumber(list[i]))
            return false;
    }
    return true;
}

// The integer third element of a [x, y, type] base value; 0 when the base
// value has no such element.
int typeOfBaseValue(const Value& base)
{
    // [50, 20, 1] gives 1, while [50, 20] and an empty Value both give 0.
    return isNumberList(base, 3) ? base.asValueVector()[2].asInt() : 0;
}

// The bytes "r", "g", "b" of a colour value; false when it is not a map of
// numbers.
bool readColor(const Value& v, Color3B* color)
{
    if (v.getType() != Value::Type::MAP)
        return false;
    const ValueMap& map = v.asValueMap();
    uint8_t bytes[3] = {0, 0, 0};
    const char* keys[3] = {"r", "g", "b"};
    // The result is written only after all three keys have been read, so a failed read leaves the
    // caller's colour as it was.
    for (int i = 0; i < 3; ++i) {
        auto it = map.find(keys[i]);
        if (it == map.end() || !isNumber(it->second))
            return false;
        bytes[i] = it->second.asByte();
    }
    *color = Color3B(bytes[0], bytes[1], bytes[2]);
    return true;
}

// Whether a value has the shape the property needs: lists of two numbers
// for positions, scales and skews, a number for angles, opacity and
// visibility, a colour map for colour. Other names take any value.
bool valueFits(const std::string& name, const Value& v)
{
    if (name == "position" || name == "scale" || name == "skew")
        return isNumberList(v, 2);
    if (name == "rotation" || name == "rotationX" || name == "rotationY" || name == "opacity" || name == "visible")
        return isNumber(v);
    if (name == "color") {
        Color3B c;
        return readColor(v, &c);
    }
    // Both callers turn away names they do not support before they ask, so this is not what
    // rejects an unknown property.
    return true;
}

// getBaseValue returns a reference, so its "nothing found" answer needs an object that outlives
// the call.
const Value kEmptyValue;

} // namespace

CCBAnimationManager::CCBAnimationManager()
    : _alive(std::make_shared<CCBAnimationManager*>(this))
{
    init();
}

CCBAnimationManager::~CCBAnimationManager()
{
    // Completion actions still queued on the root must not reach this object.
    // The root is not held and may be gone already (a failed read frees the
    // nodes before the reader lets its managers go): it is not touched.
    *_alive = nullptr;
    _rootNode = nullptr;
    setDelegate(nullptr);
    setRunningSequence(nullptr);
    // This table stores plain pointers whose references were taken in setObject, so they have to
    // be given back by hand. A slot may hold null.
    for (auto& entry : _objects) {
        for (auto& object : entry.second) {
            if (object.second)
                object.second->release();
        }
    }
    _objects.clear();
    _nodeSequences.clear();
    _baseValues.clear();
    // Nodes go last, once no table is keyed by them any more, because a release here can destroy
    // the node.
    for (Node* node : _keptNodes)
        node->release();
    _keptNodes.clear();
}

bool CCBAnimationManager::init()
{
    return true;
}

void CCBAnimationManager::setRootNode(Node* rootNode)
{
    if (rootNode == _rootNode)
        return;
    // The new root is stored before the old one is looked at: keepNode refuses the current root,
    // so in the other order the old root would never gain its hold.
    Node* previous = _rootNode;
    _rootNode = rootNode;
    // The root holds this manager as its user object: holding the root too
    // would keep both alive for ever.
    if (rootNode && _keptNodes.erase(rootNode))
        rootNode->release();
    // A former root that still has table entries becomes an ordinary node and needs a reference
    // from now on. One that no table or list mentions is only compared by address.
    if (previous && nodeInTables(previous))
        keepNode(previous);
}

Size CCBAnimationManager::getContainerSize(Node* node) const
{
    // Callers pass a node's parent here, so a node without a parent is measured against the root
    // container size.
    if (node)
        return node->getContentSize();
    return _rootContainerSize;
}

void CCBAnimationManager::addDocumentCallbackNode(Node* node)
{
    if (node) {
        keepNode(node);
        _documentCallbackNodes.push_back(node);
    }
}

void CCBAnimationManager::addDocumentCallbackName(const std::string& name)
{
    _documentCallbackNames.push_back(Value(name));
}

void CCBAnimationManager::addDocumentCallbackControlEvents(int eventType)
{
    _documentCallbackControlEvents.push_back(Value(eventType));
}

void CCBAnimationManager::addDocumentOutletNode(Node* node)
{
    if (node) {
        // One hold covers the node however many lists and tables mention it; adding it twice lists
        // it twice but retains it once.
        keepNode(node);
        _documentOutletNodes.push_back(node);
    }
}

void CCBAnimationManager::addDocumentOutletName(const std::string& name)
{
    _documentOutletNames.push_back(Value(name));
}

void CCBAnimationManager::setSequences(const Vector<CCBSequence*>& seq)
{
    // The running sequence has its own reference, so it still completes when the new list lacks
    // it. Its chained id is then looked up in the new list.
    _sequences = seq;
}

void CCBAnimationManager::setRunningSequence(CCBSequence* seq)
{
    // Retaining before releasing matters when the same sequence is set again: the other order
    // could free it in between.
    if (seq)
        seq->retain();
    if (_runningSequence)
        _runningSequence->release();
    _runningSequence = seq;
}

const char* CCBAnimationManager::getRunningSequenceName() const
{
    return _runningSequence ? _runningSequence->getName() : nullptr;
}

// ---- Node tables ----

void CCBAnimationManager::keepNode(Node* node)
{
    if (!node || node == _rootNode)
        return;
    // insert reports true only for a node not yet in the set, which keeps it to one retain per
    // node and matches the single release elsewhere.
    if (_keptNodes.insert(node).second)
        node->retain();
}

Vector<Node*> CCBAnimationManager::nodeVector(const std::vector<Node*>& nodes)
{
    // Each call builds a new Vector that retains its nodes while the caller has it. Changing that
    // copy does not alter the manager's own lists.
    Vector<Node*> result;
    result.reserve(ssize_t(nodes.size()));
    for (Node* node : nodes)
        result.pushBack(node);
    return result;
}

bool CCBAnimationManager::nodeInTables(Node* node) const
{
    // Only addresses are compared, so the node itself is not touched. Every table or list that
    // relies on the hold has to be tested here, or dropNodeIfUnused would release a node still in
    // use.
    auto listed = [node](const std::vector<Node*>& nodes) {
        return std::find(nodes.begin(), nodes.end(), node) != nodes.end();
    };
    return _nodeSequences.count(node) || _baseValues.count(node) || _objects.count(node)
           || listed(_documentOutletNodes) || listed(_documentCallbackNodes);
}

void CCBAnimationManager::dropNodeIfUnused(Node* node)
{
    // erase returns 1 only for a node this manager holds. The root is not in the set, so it is not
    // released here.
    if (!nodeInTables(node) && _keptNodes.erase(node))
        node->release();
}

void CCBAnimationManager::addNode(Node* node, const SequenceTable& seq)
{
    if (!node)
        return;
    keepNode(node);
    // A run visits just the nodes that have an entry in this table. Base values and objects stored
    // for a node without one are not put back by a run.
    _nodeSequences[node] = seq;
}

void CCBAnimationManager::setBaseValue(const Value& value, Node* node, const std::string& propName)
{
    if (!node)
        return;
    keepNode(node);
    // A second value for the same property replaces the first, and with it the type that later
    // position and scale conversions read.
    _baseValues[node][propName] = value;
}

// The returned reference points into the table: a later setBaseValue for the same property changes
// what it shows, and moving the node's entries away ends it.
const Value& CCBAnimationManager::getBaseValue(Node* node, const std::string& propName) const
{
    auto it = _baseValues.find(node);
    if (it == _baseValues.end())
        return kEmptyValue;
    auto value = it->second.find(propName);
    return value == it->second.end() ? kEmptyValue : value->second;
}

void CCBAnimationManager::setObject(Ref* obj, Node* node, const std::string& propName)
{
    if (!node)
        return;
    keepNode(node);
    // A missing slot is created as null. Retaining the new object before releasing the old one
    // keeps an object alive when it is set again over itself.
    Ref*& slot = _objects[node][propName];
    if (obj)
        obj->retain();
    if (slot)
        slot->release();
    slot = obj;
}

Ref* CCBAnimationManager::getObject(Node* node, const std::string& propName) const
{
    auto it = _objects.find(node);
    if (it == _objects.end())
        return nullptr;
    auto object = it->second.find(propName);
    return object == it->second.end() ? nullptr : object->second;
}

void CCBAnimationManager::moveAnimationsFromNode(Node* fromNode, Node* toNode)
{
    // With equal nodes the erases below would delete the very entries that were just moved.
    if (!fromNode || !toNode || fromNode == toNode)
        return;

    auto base = _baseValues.find(fromNode);
    if (base != _baseValues.end()) {
        keepNode(toNode);
        // The entries are merged: a property present on both nodes takes the moved value, and the
        // target's other properties stay.
        auto& target = _baseValues[toNode];
        for (auto& entry : base->second)
            target[entry.first] = std::move(entry.second);
        _baseValues.erase(fromNode);
    }

    auto objects = _objects.find(fromNode);
    if (objects != _objects.end()) {
        keepNode(toNode);
        auto& target = _objects[toNode];
        for (auto& entry : objects->second) {
            // The reference held for the first node passes to the second.
            Ref*& slot = target[entry.first];
            if (slot)
                slot->release();
            slot = entry.second;
        }
        // The erase drops plain pointers without a release, because their references now belong to
        // the target's slots.
        _objects.erase(fromNode);
    }

    auto seqs = _nodeSequences.find(fromNode);
    if (seqs != _nodeSequences.end()) {
        keepNode(toNode);
        // Merging here is by sequence id, not by property. If both nodes have keyframes for
        // sequence 2, the moved property map replaces the target's whole map for that sequence.
        auto& target = _nodeSequences[toNode];
        for (auto& entry : seqs->second)
            target[entry.first] = entry.second;
        _nodeSequences.erase(fromNode);
    }

    // This may release the last reference to the first node, so it must stay the final use of it.
    // A node still listed as an outlet or callback node stays held.
    dropNodeIfUnused(fromNode);
}

// ---- Sequences ----

int CCBAnimationManager::getSequenceId(const char* sequenceName) const
{
    if (!sequenceName)
        return -1;
    for (CCBSequence* seq : _sequences) {
        if (std::strcmp(seq->getName(), sequenceName) == 0)
            return seq->getSequenceId();
    }
    // -1 stands for "no sequence" throughout: getSequenceDuration tests for it, and
    // sequenceCompleted reads it as "nothing chained".
    return -1;
}

CCBSequence* CCBAnimationManager::getSequence(int sequenceId) const
{
    for (CCBSequence* seq : _sequences) {
        if (seq->getSequenceId() == sequenceId)
            return seq;
    }
    return nullptr;
}

float CCBAnimationManager::getSequenceDuration(const char* sequenceName) const
{
    int id = getSequenceId(sequenceName);
    if (id == -1)
        return 0.0f;
    CCBSequence* seq = getSequence(id);
    return seq ? seq->getDuration() : 0.0f;
}

void CCBAnimationManager::setDelegate(CCBAnimationManagerDelegate* delegate)
{
    if (delegate == _delegate)
        return;
    // The delegate interface is not itself a Ref, hence the cast at run time. A delegate that is
    // not a Ref is kept as a plain pointer and must be unset here before it is destroyed.
    if (Ref* ref = dynamic_cast<Ref*>(delegate))
        ref->retain();
    if (Ref* ref = dynamic_cast<Ref*>(_delegate))
        ref->release();
    _delegate = delegate;
}

void CCBAnimationManager::setCallFuncForLuaCallbackNamed(CallFunc* callFunc, const std::string& callbackNamed)
{
    // Null removes the registration. A run already queued is not affected, since it plays clones
    // made when it started.
    if (!callFunc) {
        _keyframeCallFuncs.erase(callbackNamed);
        return;
    }
    _keyframeCallFuncs.insert(callbackNamed, callFunc);
}

// ---- Actions ----

ActionInterval* CCBAnimationManager::getAction(CCBKeyframe* keyframe0, CCBKeyframe* keyframe1,
    const std::string& propName, Node* node)
{
    // The action leads to the value of the second keyframe; the first one only supplies the start
    // time. The starting value is whatever the node has when the action begins.
    if (!keyframe1 || !node)
        return nullptr;
    // Keyframes at 0.5 and 1.25 give a duration of 0.75. Without a first keyframe the time counts
    // from 0, which is how setAnimatedProperty passes a tween length.
    float duration = keyframe1->getTime() - (keyframe0 ? keyframe0->getTime() : 0.0f);
    // Keyframes out of order (or not a number) in a damaged file: no time.
    if (!(duration >= 0.0f))
        duration = 0.0f;
    const Value& value = keyframe1->getValue();

    // A frame cannot be blended, so the step waits the whole duration and switches when the second
    // keyframe is due.
    if (propName == "displayFrame") {
        auto* frame = dynamic_cast<SpriteFrame*>(keyframe1->getObject());
        return Sequence::createWithTwoActions(DelayTime::create(duration), CCBSetSpriteFrame::create(frame));
    }
    bool known = propName == "rotation" || propName == "rotationX" || propName == "rotationY"
        || propName == "opacity" || propName == "color" || propName == "visible" || propName == "position"
        || propName == "scale" || propName == "skew";
    if (!known) {
        log("CCBReader: Failed to create animation for property: %s", propName.c_str());
        return nullptr;
    }
    // The shape must be checked before the conversions below, which read list elements and map
    // entries without looking again.
    if (!valueFits(propName, value)) {
        log("CCBReader: keyframe value of property %s has the wrong shape", propName.c_str());
        return nullptr;
    }

    if (propName == "rotationX")
        return CCBRotateXTo::create(duration, value.asFloat());
    if (propName == "rotationY")
        return CCBRotateYTo::create(duration, value.asFloat());
    if (propName == "rotation")
        return CCBRotateTo::create(duration, value.asFloat());
    if (propName == "opacity")
        return FadeTo::create(duration, value.asByte());
    if (propName == "color") {
        Color3B color;
        readColor(value, &color);
        return TintTo::create(duration, color.r, color.g, color.b);
    }
    // Visibility also switches at the end of the step: the node keeps its old state during the
    // delay.
    if (propName == "visible") {
        FiniteTimeAction* change = value.asBool() ? static_cast<FiniteTimeAction*>(Show::create())
                                                  : static_cast<FiniteTimeAction*>(Hide::create());
        return Sequence::createWithTwoActions(DelayTime::create(duration), change);
    }

    // Only position, scale and skew get this far, and valueFits has confirmed two leading numbers
    // for them.
    const ValueVector& xy = value.asValueVector();
    float x = xy[0].asFloat();
    float y = xy[1].asFloat();
    if (propName == "position") {
        // The type comes from the stored base value, since a keyframe value need only hold x and
        // y. Without a base value it is 0.
        int type = typeOfBaseValue(getBaseValue(node, propName));
        // The target is worked out now, with the parent's present size; a later resize of the
        // parent does not move it until the sequence is run again.
        Vec2 absolute = CCBRelativePositioning::getAbsolutePosition(x, y, type, getContainerSize(node->getParent()));
        return MoveTo::create(duration, absolute);
    }
    if (propName == "scale") {
        // For type 1 both factors are multiplied by the resolution scale: 0.5 at a resolution
        // scale of 2 becomes 1.0.
        if (typeOfBaseValue(getBaseValue(node, propName)) == 1) {
            float resolutionScale = CCBReader::getResolutionScale();
            x *= resolutionScale;
            y *= resolutionScale;
        }
        return ScaleTo::create(duration, x, y);
    }
    return SkewTo::create(duration, x, y);
}

ActionInterval* CCBAnimationManager::getEaseAction(ActionInterval* action, int easingType, float easingOpt)
{
    // getAction builds displayFrame and visible steps as a delay followed by a change, which makes
    // them Sequences. They pass through unchanged, so the switch stays at its keyframe's time.
    if (!action || dynamic_cast<Sequence*>(action))
        return action;
    switch (easingType) {
    case 0:
        return CCBEaseInstant::create(action);
    case 1:
        return action;
    // The option value is used by types 2 to 7 only; the bounce and back types ignore it.
    case 2:
        return EaseIn::create(action, easingOpt);
    case 3:
        return EaseOut::create(action, easingOpt);
    case 4:
        return EaseInOut::create(action, easingOpt);
    case 5:
        return EaseElasticIn::create(action, easingOpt);
    case 6:
        return EaseElasticOut::create(action, easingOpt);
    case 7:
        return EaseElasticInOut::create(action, easingOpt);
    case 8:
        return EaseBounceIn::create(action);
    case 9:
        return EaseBounceOut::create(action);
    case 10:
        return EaseBounceInOut::create(action);
    case 11:
        return EaseBackIn::create(action);
    case 12:
        return EaseBackOut::create(action);
    case 13:
        return EaseBackInOut::create(action);
    // An unknown type does not drop the step: it plays without easing, so the steps after it keep
    // their times.
    default:
        log("CCBReader: Unkown easing type %d", easingType);
        return action;
    }
}

void CCBAnimationManager::setAnimatedProperty(const std::string& propName, Node* node, const Value& value, Ref* obj,
    float tweenDuration)
{
    if (!node)
        return;
    // Zero, a negative length and NaN all fail this test and set the property at once.
    if (tweenDuration > 0.0f) {
        // Reach the value by a linear tween of the given length.
        auto* keyframe = new (std::nothrow) CCBKeyframe();
        if (!keyframe)
            return;
        keyframe->autorelease();
        keyframe->setObject(obj);
        keyframe->setValue(value);
        // getAction gets no first keyframe, so this time becomes the whole duration: 0.3 here
        // means a tween of 0.3 seconds.
        keyframe->setTime(tweenDuration);
        keyframe->setEasingType(1);
        if (ActionInterval* action = getAction(nullptr, keyframe, propName, node))
            node->runAction(action);
        return;
    }

    if (propName == "displayFrame") {
        // A null frame, or a node that is not a sprite, is left unchanged.
        auto* sprite = dynamic_cast<Sprite*>(node);
        auto* frame = dynamic_cast<SpriteFrame*>(obj);
        if (sprite && frame)
            sprite->setSpriteFrame(frame);
        return;
    }
    bool known = propName == "position" || propName == "scale" || propName == "skew" || propName == "rotation"
        || propName == "rotationX" || propName == "rotationY" || propName == "opacity" || propName == "color"
        || propName == "visible";
    if (!known) {
        log("unsupported property name is %s", propName.c_str());
        return;
    }
    if (!valueFits(propName, value)) {
        log("CCBReader: value of property %s has the wrong shape", propName.c_str());
        return;
    }

    if (propName == "position") {
        // The type is read from the base value even when the value being applied comes from a
        // keyframe.
        int type = typeOfBaseValue(getBaseValue(node, propName));
        const ValueVector& xy = value.asValueVector();
        node->setPosition(CCBRelativePositioning::getAbsolutePosition(xy[0].asFloat(), xy[1].asFloat(), type,
            getContainerSize(node->getParent())));
    } else if (propName == "scale") {
        int type = typeOfBaseValue(getBaseValue(node, propName));
        const ValueVector& xy = value.asValueVector();
        CCBRelativePositioning::setRelativeScale(node, xy[0].asFloat(), xy[1].asFloat(), type, propName);
    } else if (propName == "skew") {
        const ValueVector& xy = value.asValueVector();
        node->setSkewX(xy[0].asFloat());
        node->setSkewY(xy[1].asFloat());
    } else if (propName == "rotation") {
        node->setRotation(value.asFloat());
    } else if (propName == "rotationX") {
        node->setRotationSkewX(value.asFloat());
    } else if (propName == "rotationY") {
        node->setRotationSkewY(value.asFloat());
    } else if (propName == "opacity") {
        node->setOpacity(value.asByte());
    } else if (propName == "color") {
        Color3B color;
        readColor(value, &color);
        node->setColor(color);
    } else {
        node->setVisible(value.asBool());
    }
}

void CCBAnimationManager::setFirstFrame(Node* node, CCBSequenceProperty* seqProp, float tweenDuration)
{
    const std::string name = seqProp->getName();
    auto& keyframes = seqProp->getKeyframes();
    // A property listed without keyframes takes its stored base value and object instead.
    if (keyframes.empty()) {
        setAnimatedProperty(name, node, getBaseValue(node, name), getObject(node, name), tweenDuration);
    } else {
        // The first keyframe's value is applied from the start of the run, whatever its own time:
        // with a first keyframe at 0.5 the node already shows that value before then.
        CCBKeyframe* keyframe = keyframes.at(0);
        setAnimatedProperty(name, node, keyframe->getValue(), keyframe->getObject(), tweenDuration);
    }
}

void CCBAnimationManager::runActionsForProperty(Node* node, CCBSequenceProperty* seqProp, float tweenDuration)
{
    auto& keyframes = seqProp->getKeyframes();
    // A single keyframe leaves nothing to move between; setFirstFrame has already applied it.
    if (keyframes.size() < 2)
        return;
    const std::string name = seqProp->getName();

    Vector<FiniteTimeAction*> actions;
    // The chain waits for the tween that setFirstFrame started as well as for the first keyframe.
    // With that keyframe at 0.5 and a tween of 0.2, the first step begins at 0.7.
    float firstDelay = keyframes.at(0)->getTime() + tweenDuration;
    if (firstDelay > 0.0f)
        actions.pushBack(DelayTime::create(firstDelay));
    for (ssize_t i = 0; i + 1 < keyframes.size(); ++i) {
        CCBKeyframe* k0 = keyframes.at(i);
        CCBKeyframe* k1 = keyframes.at(i + 1);
        if (ActionInterval* action = getAction(k0, k1, name, node)) {
            // Easing belongs to the keyframe a step starts from, so the last keyframe's easing is
            // not read.
            if (ActionInterval* eased = getEaseAction(action, k0->getEasingType(), k0->getEasingOpt()))
                actions.pushBack(eased);
        }
    }
    if (actions.empty())
        return;
    if (Sequence* seq = Sequence::create(actions))
        node->runAction(seq);
}

void CCBAnimationManager::runAnimationsForSequenceIdTweenDuration(int sequenceId, float tweenDuration)
{
    // The lookup comes before anything is stopped, so an unknown id leaves the present animation
    // playing.
    CCBSequence* seq = getSequence(sequenceId);
    if (!seq) {
        log("CCBAnimationManager: no sequence with id %d", sequenceId);
        return;
    }
    RefHold hold(this);

    // This also removes the previous run's completion and channel actions, so a sequence that is
    // interrupted does not report its completion.
    if (_rootNode)
        _rootNode->stopAllActions();

    for (auto& entry : _nodeSequences) {
        Node* node = entry.first;
        node->stopAllActions();

        // Collects the properties this sequence sets itself, so the reset below leaves them alone.
        // A node with no entry for the sequence has all its stored properties reset.
        std::unordered_set<std::string> seen;
        auto props = entry.second.find(sequenceId);
        if (props != entry.second.end()) {
            for (auto& prop : props->second) {
                seen.insert(prop.first);
                // With a tween, this queues an action that runs side by side with the chain from
                // the next call, which is why that chain adds the tween length to its first delay.
                setFirstFrame(node, prop.second, tweenDuration);
                runActionsForProperty(node, prop.second, tweenDuration);
            }
        }

        // Reset every property that another sequence may have changed.
        auto base = _baseValues.find(node);
        if (base != _baseValues.end()) {
            for (auto& value : base->second) {
                if (!seen.count(value.first))
                    setAnimatedProperty(value.first, node, value.second, nullptr, tweenDuration);
            }
        }
        auto objects = _objects.find(node);
        if (objects != _objects.end()) {
            for (auto& object : objects->second) {
                // These entries carry an object and no value, as displayFrame needs, so an empty
                // Value is passed along.
                if (!seen.count(object.first))
                    setAnimatedProperty(object.first, node, Value(), object.second, tweenDuration);
            }
        }
    }

    // The root's actions are added after the loop because the root may have keyframes of its own:
    // the loop's stopAllActions would then remove the completion.
    if (_rootNode) {
        // The action captures the shared pointer and not the manager, so it neither keeps the
        // manager alive nor calls one that has been destroyed.
        std::shared_ptr<CCBAnimationManager*> alive = _alive;
        auto* completion = CallFunc::create([alive]() {
            if (CCBAnimationManager* manager = *alive)
                manager->sequenceCompleted();
        });
        // A sequence of 2 seconds entered with a tween of 0.3 completes after 2.3, when its
        // shifted keyframes are done.
        float length = seq->getDuration() + tweenDuration;
        // Written as a negated test so that NaN becomes 0 as well as a negative length.
        if (!(length >= 0.0f))
            length = 0.0f;
        _rootNode->runAction(Sequence::createWithTwoActions(DelayTime::create(length), completion));

        // Both channels play beside the completion action. Their times count from the start of the
        // run; the tween length is not added to them.
        if (CCBSequenceProperty* channel = seq->getCallbackChannel()) {
            if (Sequence* action = actionForCallbackChannel(channel))
                _rootNode->runAction(action);
        }
        if (CCBSequenceProperty* channel = seq->getSoundChannel()) {
            if (Sequence* action = actionForSoundChannel(channel))
                _rootNode->runAction(action);
        }
    }

    // Setting this last is early enough: runAction only queues the completion, even one of length
    // 0.
    setRunningSequence(seq);
}

void CCBAnimationManager::runAnimationsForSequenceNamedTweenDuration(const char* name, float tweenDuration)
{
    // An unknown or null name turns into -1 and normally ends in the "no sequence" log of the call
    // by id.
    runAnimationsForSequenceIdTweenDuration(getSequenceId(name), tweenDuration);
}

void CCBAnimationManager::runAnimationsForSequenceNamed(const char* name)
{
    runAnimationsForSequenceNamedTweenDuration(name, 0.0f);
}

void CCBAnimationManager::sequenceCompleted()
{
    if (!_runningSequence)
        return;
    // A delegate or a chained run may drop the last reference to this manager.
    RefHold hold(this);
    // The name is copied and the chained id read before the sequence is let go, since that release
    // may free it.
    const std::string name = _runningSequence->getName();
    int chainedId = _runningSequence->getChainedSequenceId();
    setRunningSequence(nullptr);
    _lastCompletedSequenceName = name;

    // The chained sequence starts before the delegate is told. The delegate therefore sees the new
    // one as running, and a sequence it starts itself replaces the chained one.
    if (chainedId != -1)
        runAnimationsForSequenceIdTweenDuration(chainedId, 0.0f);

    if (_delegate)
        _delegate->onSequenceCompleted(name.c_str());
}

Sequence* CCBAnimationManager::actionForCallbackChannel(CCBSequenceProperty* channel)
{
    if (!channel)
        return nullptr;
    float lastTime = 0.0f;
    Vector<FiniteTimeAction*> actions;
    for (CCBKeyframe* keyframe : channel->getKeyframes()) {
        // Delays are the gaps between keyframes: times 0.5, 0.5 and 1.2 give 0.5, none and 0.7, so
        // the first two fire together. The delay is added before the value is checked, so a
        // skipped keyframe does not shift later ones.
        float gap = keyframe->getTime() - lastTime;
        lastTime = keyframe->getTime();
        if (gap > 0.0f)
            actions.pushBack(DelayTime::create(gap));

        const Value& value = keyframe->getValue();
        // The order of the tests matters: the list is read only once its type and then its size
        // are known.
        if (value.getType() != Value::Type::VECTOR || value.asValueVector().size() < 2
            || value.asValueVector()[0].getType() != Value::Type::STRING || !isNumber(value.asValueVector()[1])) {
            log("CCBAnimationManager: callback keyframe without [name, target type]");
            continue;
        }
        const std::string callbackName = value.asValueVector()[0].asString();
        int targetType = value.asValueVector()[1].asInt();

        if (_scriptControlled) {
            // The key joins target type and name, such as "1:onHit" for type 1, and must match the
            // one used at registration.
            auto it = _keyframeCallFuncs.find(std::to_string(targetType) + ":" + callbackName);
            if (it != _keyframeCallFuncs.end() && it->second) {
                // Each use gets its own clone, because the registered action may be needed by
                // several keyframes and by later runs.
                if (CallFunc* copy = it->second->clone())
                    actions.pushBack(copy);
            }
            continue;
        }

        // Type 1 calls the root and type 2 the owner; with another type, or a null target, the
        // keyframe adds only its delay.
        Ref* target = targetType == 1 ? static_cast<Ref*>(_rootNode) : targetType == 2 ? _owner : nullptr;
        if (!target || callbackName.empty())
            continue;
        // Targets are resolved when the run starts, so an owner set later counts from the next run
        // on.
        auto* resolver = dynamic_cast<CCBSelectorResolver*>(target);
        if (!resolver)
            continue;
        CallFuncN::SEL_CallFuncN handler = resolver->resolveCallFuncSelector(target, callbackName.c_str());
        if (!handler)
            continue;
        // The action retains the target for as long as it exists.
        if (CallFuncN* call = CallFuncN::create(target, handler))
            actions.pushBack(call);
    }
    if (actions.empty())
        return nullptr;
    return Sequence::create(actions);
}

Sequence* CCBAnimationManager::actionForSoundChannel(CCBSequenceProperty* channel)
{
    if (!channel)
        return nullptr;
    float lastTime = 0.0f;
    Vector<FiniteTimeAction*> actions;
    for (CCBKeyframe* keyframe : channel->getKeyframes()) {
        float gap = keyframe->getTime() - lastTime;
        lastTime = keyframe->getTime();
        // Timing works as in the callback channel: a keyframe skipped below still contributes its
        // delay.
        if (gap > 0.0f)
            actions.pushBack(DelayTime::create(gap));

        const Value& value = keyframe->getValue();
        if (value.getType() != Value::Type::VECTOR || value.asValueVector().size() < 4
            || value.asValueVector()[0].getType() != Value::Type::STRING) {
            log("CCBAnimationManager: sound keyframe without [file, pitch, pan, gain]");
            continue;
        }
        const ValueVector& sound = value.asValueVector();
        // The first element was checked as a string above; the three numbers after it are passed
        // on in the order pitch, pan, gain.
        if (!isNumber(sound[1]) || !isNumber(sound[2]) || !isNumber(sound[3])) {
            log("CCBAnimationManager: sound keyframe without [file, pitch, pan, gain]");
            continue;
        }
        if (CCBSoundEffect* effect = CCBSoundEffect::actionWithSoundFile(
                sound[0].asString(), sound[1].asFloat(), sound[2].asFloat(), sound[3].asFloat()))
            actions.pushBack(effect);
    }
    if (actions.empty())
        return nullptr;
    return Sequence::create(actions);
}

} // namespace ccb
