#pragma once
// The displays a bone can show and the one it shows. Each entry of the
// list is a decorative display; the current one's render node is retained
// here while shown and drawn by the armature (the render nodes are never
// children of the bone). A display index from a keyframe may lie past the
// list: such an index hides the display.

#include "base/Ref.h"
#include "base/Vector.h"
#include "math/Geometry.h"
#include "math/Vec2.h"

#include <string>

namespace cc {
class Node;
}

namespace ccs {

class Bone;
class BoneData;
class DecorativeDisplay;
class DisplayData;

class DisplayManager : public cc::Ref {
public:
    // With the bone's bone data's displays. Autoreleased; null for a null
    // bone.
    static DisplayManager* create(Bone* bone);

    DisplayManager() = default;
    ~DisplayManager() override;

    // Stores the bone and builds the list from its bone data; false (and
    // nothing changed) for a null bone. A manager that is not the bone's own
    // holds a reference to the bone, so that it never outlives it.
    virtual bool init(Bone* bone);
    // The bone is going: the manager no longer refers to it.
    void unbindBone(Bone* bone);

    // Replaces the list by one entry per display of the bone data (shared,
    // not copied), each with its render node made. The current display is
    // left as it is.
    virtual void initDisplayList(BoneData* boneData);

    // Puts a copy of the data at index (appended when the index is outside
    // the list); the display at the current index is replaced at once.
    void addDisplay(DisplayData* displayData, int index);
    // The same with a ready render node (a skin, an armature, a particle
    // system or any node).
    void addDisplay(cc::Node* display, int index);
    // Ignored for an index outside the list.
    void removeDisplay(int index);

    const cc::Vector<DecorativeDisplay*>& getDecorativeDisplayList() const { return _decoDisplayList; }

    // -1, or an index past the list, hides the display. The force flag is
    // stored in any case: while set, keyframes do not change the display.
    void changeDisplayWithIndex(int index, bool force);
    // The first entry whose data has this display name; nothing when none.
    void changeDisplayWithName(const std::string& name, bool force);

    cc::Node* getDisplayRenderNode() const { return _displayRenderNode; }
    // The current display's type, 3 when nothing is shown.
    int getDisplayRenderNodeType() const { return _displayType; }
    int getCurrentDisplayIndex() const { return _displayIndex; }

    virtual void setCurrentDecorativeDisplay(DecorativeDisplay* decoDisplay);
    virtual DecorativeDisplay* getCurrentDecorativeDisplay() const { return _currentDecoDisplay; }
    // Null for an index outside the list.
    virtual DecorativeDisplay* getDecorativeDisplayByIndex(int index) const;

    // Stored only while a render node is shown.
    virtual void setVisible(bool visible);
    virtual bool isVisible() const { return _visible; }

    // Of the render node; zero without one. A skin's box is in armature
    // space.
    cc::Size getContentSize() const;
    cc::Rect getBoundingBox() const;
    cc::Vec2 getAnchorPoint() const;
    cc::Vec2 getAnchorPointInPoints() const;

    // Whether the world point lies on the shown sprite display.
    virtual bool containPoint(const cc::Vec2& point);
    virtual bool containPoint(float x, float y);

    virtual void setForceChangeDisplay(bool force) { _forceChangeDisplay = force; }
    virtual bool isForceChangeDisplay() const { return _forceChangeDisplay; }

    // The bone left its armature (or the armature is going): particle
    // displays, whose parent is the armature, let go of it.
    void unlinkParticleDisplays();

protected:
    // Takes a render node out of what it was shown in; a particle system is
    // only cleaned up (its armature is its parent, not its holder).
    void detachRenderNode(cc::Node* node);
    // Clears a particle display's link to its armature.
    static void unlinkParticles(cc::Node* node);

    cc::Vector<DecorativeDisplay*> _decoDisplayList;
    cc::Node* _displayRenderNode = nullptr;
    int _displayType = 3;
    DecorativeDisplay* _currentDecoDisplay = nullptr;
    int _displayIndex = -1;
    bool _forceChangeDisplay = false;
    bool _visible = true;
    Bone* _bone = nullptr;
    bool _boneHeld = false; // a reference to _bone is held (not the bone's own manager)
};

} // namespace ccs
