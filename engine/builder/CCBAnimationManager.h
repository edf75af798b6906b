#pragma once
// The animation manager of one builder document: its timelines, the
// keyframed properties of each node per timeline, the base values of those
// properties, the outlet and callback names of script-controlled documents,
// and the playing of a timeline as actions on the document's nodes (one
// action sequence per animated property, a completion action that chains the
// next timeline, and the callback and sound channels).
//
// Nodes that carry animations, other than the root, are retained, so a node
// removed from the tree by a script cannot leave a dangling key. The root is
// not retained: it holds the manager as its user object.

#include "2d/actions/ActionInstant.h"
#include "2d/actions/ActionInterval.h"
#include "2d/Node.h"
#include "base/Map.h"
#include "base/Ref.h"
#include "base/Value.h"
#include "base/Vector.h"
#include "math/Geometry.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace ccb {

class CCBSequence;
class CCBSequenceProperty;
class CCBKeyframe;

// Told the name of each sequence that completes. When the delegate is also a
// Ref, the manager retains it while it is set.
class CCBAnimationManagerDelegate {
public:
    virtual ~CCBAnimationManagerDelegate() = default;
    virtual void onSequenceCompleted(const char* name) = 0;
};

class CCBAnimationManager : public cc::Ref {
public:
    // Property name -> keyframes of that property in one sequence.
    using PropertyMap = cc::Map<std::string, CCBSequenceProperty*>;
    // Sequence id -> the node's properties in that sequence.
    using SequenceTable = std::unordered_map<int, PropertyMap>;

    CCBAnimationManager();
    ~CCBAnimationManager() override;

    virtual bool init();

    // Copied from the file header by the reader: callbacks of keyframes
    // become call actions registered from scripts.
    bool isScriptControlled() const { return _scriptControlled; }
    void setScriptControlled(bool scriptControlled) { _scriptControlled = scriptControlled; }
    // The owner given to the reader (target of owner callbacks); not retained.
    cc::Ref* getOwner() const { return _owner; }
    void setOwner(cc::Ref* owner) { _owner = owner; }

    cc::Vector<CCBSequence*>& getSequences() { return _sequences; }
    // Retains the new sequences and releases the old.
    void setSequences(const cc::Vector<CCBSequence*>& seq);

    int getAutoPlaySequenceId() const { return _autoPlaySequenceId; }
    void setAutoPlaySequenceId(int id) { _autoPlaySequenceId = id; }

    cc::Node* getRootNode() const { return _rootNode; }
    // Not retained.
    void setRootNode(cc::Node* rootNode);

    const cc::Size& getRootContainerSize() const { return _rootContainerSize; }
    void setRootContainerSize(const cc::Size& size) { _rootContainerSize = size; }

    // The node's content size; the root container size for a null node.
    cc::Size getContainerSize(cc::Node* node) const;

    // The node adders ignore null.
    void addDocumentCallbackNode(cc::Node* node);
    void addDocumentCallbackName(const std::string& name);
    void addDocumentCallbackControlEvents(int eventType);
    void addDocumentOutletNode(cc::Node* node);
    void addDocumentOutletName(const std::string& name);

    void setDocumentControllerName(const std::string& name) { _documentControllerName = name; }
    std::string getDocumentControllerName() const { return _documentControllerName; }

    cc::ValueVector& getDocumentCallbackNames() { return _documentCallbackNames; }
    // The document's callback and outlet nodes. Nodes other than the root
    // are held; the root holds this manager, so it is listed without a hold.
    cc::Vector<cc::Node*> getDocumentCallbackNodes() const { return nodeVector(_documentCallbackNodes); }
    cc::ValueVector& getDocumentCallbackControlEvents() { return _documentCallbackControlEvents; }
    cc::ValueVector& getDocumentOutletNames() { return _documentOutletNames; }
    cc::Vector<cc::Node*> getDocumentOutletNodes() const { return nodeVector(_documentOutletNodes); }
    cc::ValueVector& getKeyframeCallbacks() { return _keyframeCallbacks; }

    std::string getLastCompletedSequenceName() const { return _lastCompletedSequenceName; }
    // The running sequence's name, null when none runs.
    const char* getRunningSequenceName() const;

    // Stores the node's keyframe table, replacing an earlier one.
    void addNode(cc::Node* node, const SequenceTable& seq);
    void setBaseValue(const cc::Value& value, cc::Node* node, const std::string& propName);
    // An absent value reads as an empty Value.
    const cc::Value& getBaseValue(cc::Node* node, const std::string& propName) const;
    // Retains the new object and releases a previous one.
    void setObject(cc::Ref* obj, cc::Node* node, const std::string& propName);
    cc::Ref* getObject(cc::Node* node, const std::string& propName) const;

    // Moves base values, objects and keyframe tables of one node to another
    // (a nested document's root replacing its placeholder).
    void moveAnimationsFromNode(cc::Node* fromNode, cc::Node* toNode);

    // Id of the first sequence with the name, -1 when none has it.
    int getSequenceId(const char* sequenceName) const;
    // First sequence with the id, null when none has it.
    CCBSequence* getSequence(int sequenceId) const;
    // 0 when no sequence has the name.
    float getSequenceDuration(const char* sequenceName) const;

    CCBAnimationManagerDelegate* getDelegate() const { return _delegate; }
    // Releases the previous delegate, retains the new one (null allowed).
    void setDelegate(CCBAnimationManagerDelegate* delegate);

    // Runs a sequence; an id that names no sequence logs and does nothing.
    void runAnimationsForSequenceIdTweenDuration(int sequenceId, float tweenDuration);
    void runAnimationsForSequenceNamedTweenDuration(const char* name, float tweenDuration);
    void runAnimationsForSequenceNamed(const char* name);

    // A call action registered by a script under "<target type>:<name>".
    void setCallFuncForLuaCallbackNamed(cc::CallFunc* callFunc, const std::string& callbackNamed);
    const cc::Map<std::string, cc::CallFunc*>& getKeyframeCallFuncs() const { return _keyframeCallFuncs; }

    // The action sequences of a sequence's two channels; null when the
    // channel yields no action.
    cc::Sequence* actionForCallbackChannel(CCBSequenceProperty* channel);
    cc::Sequence* actionForSoundChannel(CCBSequenceProperty* channel);

    void debug() {}

protected:
    cc::ActionInterval* getAction(CCBKeyframe* keyframe0, CCBKeyframe* keyframe1, const std::string& propName,
        cc::Node* node);
    cc::ActionInterval* getEaseAction(cc::ActionInterval* action, int easingType, float easingOpt);
    void setAnimatedProperty(const std::string& propName, cc::Node* node, const cc::Value& value, cc::Ref* obj,
        float tweenDuration);
    void setFirstFrame(cc::Node* node, CCBSequenceProperty* seqProp, float tweenDuration);
    void runActionsForProperty(cc::Node* node, CCBSequenceProperty* seqProp, float tweenDuration);
    void sequenceCompleted();

private:
    // Retains a node that carries animations, once, unless it is the root.
    void keepNode(cc::Node* node);
    // Releases a kept node once no table mentions it.
    void dropNodeIfUnused(cc::Node* node);
    bool nodeInTables(cc::Node* node) const;
    static cc::Vector<cc::Node*> nodeVector(const std::vector<cc::Node*>& nodes);
    void setRunningSequence(CCBSequence* seq);

    // Points at this manager until it is destroyed; completion actions left
    // on a node hold a copy and find null afterwards.
    std::shared_ptr<CCBAnimationManager*> _alive;
    bool _scriptControlled = false;
    cc::Ref* _owner = nullptr;
    cc::Vector<CCBSequence*> _sequences;
    std::unordered_map<cc::Node*, SequenceTable> _nodeSequences;
    std::unordered_map<cc::Node*, std::unordered_map<std::string, cc::Value>> _baseValues;
    std::unordered_map<cc::Node*, std::unordered_map<std::string, cc::Ref*>> _objects;
    std::unordered_set<cc::Node*> _keptNodes;

    int _autoPlaySequenceId = 0;
    cc::Node* _rootNode = nullptr;
    cc::Size _rootContainerSize;
    CCBAnimationManagerDelegate* _delegate = nullptr;
    // Held while it runs, so a script replacing the sequences cannot leave
    // the completion reading a freed one.
    CCBSequence* _runningSequence = nullptr;

    cc::ValueVector _documentOutletNames;
    std::vector<cc::Node*> _documentOutletNodes;
    cc::ValueVector _documentCallbackNames;
    std::vector<cc::Node*> _documentCallbackNodes;
    cc::ValueVector _documentCallbackControlEvents;
    cc::ValueVector _keyframeCallbacks;
    cc::Map<std::string, cc::CallFunc*> _keyframeCallFuncs;
    std::string _documentControllerName;
    std::string _lastCompletedSequenceName;
};

} // namespace ccb
