#pragma once
// The keyframes of one widget in a UI animation: five lists, one per
// keyframe kind, played as a spawn of one sequence per list, or shown at a
// given time without running anything.
//
// The widget is found once, by its action tag under the file's root, and is
// held (retained) from then on: a UI tree that the game drops while its
// animations are still registered stays alive until they are released, so
// no action node ever reaches a freed widget.

#include "2d/actions/ActionInterval.h"
#include "base/RapidJson.h"
#include "base/Ref.h"
#include "base/Vector.h"

#include <vector>

namespace cc {
class Node;
}

namespace ccs {

class ActionFrame;
class CompactLoader;
struct stExpCompactNode;

class ActionNode : public cc::Ref {
public:
    ActionNode();
    ~ActionNode() override;
    static ActionNode* create();

    // Seconds per frame unit; rebuilds the spawn.
    void setUnitTime(float time);
    float getUnitTime() const { return _unitTime; }

    void setActionTag(int tag) { _actionTag = tag; }
    int getActionTag() const { return _actionTag; }

    // The widget animated (retained); null unbinds.
    void setObject(cc::Ref* object);
    cc::Ref* getObject() const { return _object; }

    // Appends a keyframe to the list of its type (ignored for null or an
    // unknown type) and rebuilds the spawn.
    void addFrame(ActionFrame* frame);
    // The keyframes of one type, in order; an unknown type gives an empty list.
    const cc::Vector<ActionFrame*>& getFrames(int frameType) const;

    // Smallest frame index among the lists' first keyframes, 0 when all are empty.
    int getFirstFrameIndex() const;
    // Largest frame index among the lists' last keyframes, 0 when all are empty.
    int getLastFrameIndex() const;

    // Puts the widget into its state at `time` (seconds). True when some list
    // has a keyframe at or after the time.
    virtual bool updateActionToTimeLine(float time);
    virtual void playAction();
    virtual void stopAction();
    // Reads the node from a JSON action-node object and binds it under `root`.
    virtual void initWithDictionary(const rapidjson::Value& dic, cc::Ref* root);
    // The same from a compact document node.
    virtual void initWithBinary(CompactLoader* loader, stExpCompactNode* node, cc::Ref* root);
    // True without a sequence, else whether it is done.
    virtual bool isActionDoneOnce();

    // The bound object as a node; null when none or not a node.
    virtual cc::Node* getActionNode();
    // Rebuilds the spawn from the keyframe lists; null without a bound object.
    virtual cc::Spawn* refreshActionProperty();
    virtual void runAction();
    // Binds the widget of the action tag under `root` when `root` is a widget.
    virtual void initActionNodeFromRoot(cc::Ref* root);
    // Starts `destFrame`'s action (reached from `srcFrame`) on the widget and
    // shows it at `fraction` of its duration.
    virtual void easingToFrame(float duration, float fraction, ActionFrame* srcFrame, ActionFrame* destFrame);

protected:
    float _unitTime = 0.1f;
    int _actionTag = 0;
    cc::Spawn* _actionSpawn = nullptr;
    cc::Action* _action = nullptr;
    cc::Ref* _object = nullptr;
    std::vector<cc::Vector<ActionFrame*>> _frameArray;
    int _frameArrayNum = 0;
};

} // namespace ccs
