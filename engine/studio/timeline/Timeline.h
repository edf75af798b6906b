#pragma once
// The keyframes of one frame type for the node that carries one action tag:
// finds the keyframe that holds at a frame, enters it and interpolates toward
// the next one. Jumps bisect; forward steps walk from the current pair, so a
// step that stays between two keyframes costs one comparison.

#include "base/Ref.h"
#include "base/Vector.h"
#include "studio/timeline/Frame.h"

#include <vector>

namespace cc {
class Node;
}

namespace ccs {
namespace timeline {

class ActionTimeline;

class Timeline : public cc::Ref {
public:
    static Timeline* create();

    Timeline() = default;
    ~Timeline() override;

    // Jumps to the frame: finds its keyframe by bisection, then applies.
    virtual void gotoFrame(int frameIndex);
    // Steps forward to the frame, entering the keyframes passed that must be
    // entered (event keyframes), then applies.
    virtual void stepToFrame(int frameIndex);

    virtual const cc::Vector<Frame*>& getFrames() const { return _frames; }

    // Appends (retained) and makes this timeline the keyframe's owner.
    virtual void addFrame(Frame* frame);
    // Inserts before the keyframe at the index; an index past the end
    // appends, a negative one is ignored.
    virtual void insertFrame(Frame* frame, int index);
    // Removes the first occurrence (released) and clears its owner; removing
    // the current keyframe leaves the timeline without one.
    virtual void removeFrame(Frame* frame);

    // Set before the timeline is added to an action.
    virtual void setActionTag(int tag) { _actionTag = tag; }
    virtual int getActionTag() const { return _actionTag; }

    // Binds the node (retained) to the timeline and every keyframe.
    virtual void setNode(cc::Node* node);
    virtual cc::Node* getNode() const { return _node; }

    // The owner is not retained: an action that dies clears the owner of
    // every timeline naming it, in its list or not.
    virtual void setActionTimeline(ActionTimeline* action);
    virtual ActionTimeline* getActionTimeline() const { return _actionTimeline; }

    // A new timeline (autoreleased) with the action tag and a copy of every
    // keyframe; no node and no action.
    virtual Timeline* clone();

    // Applies the current keyframe's percent at the frame.
    virtual void apply(unsigned int frameIndex);

    // For inspection.
    Frame* getCurrentFrame() const { return _currentKeyFrame; }
    unsigned int getCurrentKeyFrameIndex() const { return _currentKeyFrameIndex; }
    int getBetweenDuration() const { return _betweenDuration; }

protected:
    virtual void bisectKeyFrame(unsigned int frameIndex);
    virtual void updateCurrentKeyFrame(unsigned int frameIndex);
    // Makes the keyframe current and enters it.
    void enterKeyFrame(Frame* frame, Frame* next, unsigned int frameIndex);

    cc::Vector<Frame*> _frames;
    Frame* _currentKeyFrame = nullptr; // one of _frames
    unsigned int _currentKeyFrameIndex = 0;
    int _fromIndex = 0;
    int _toIndex = 0;
    int _betweenDuration = 0;
    int _actionTag = 0;
    ActionTimeline* _actionTimeline = nullptr; // the owner, not retained (cleared when it dies)
    cc::Node* _node = nullptr;                 // retained

private:
    friend class Frame;
    // The keyframes whose owner is this timeline (not retained).
    void rememberFrame(Frame* frame) { _ownedFrames.push_back(frame); }
    void forgetFrame(Frame* frame);
    std::vector<Frame*> _ownedFrames;
};

} // namespace timeline
} // namespace ccs
