#pragma once
// One bone of an armature. A node so that it sorts among the armature's
// children by z-order and carries a user-set position, scale, skew and
// rotation, but it never draws and is never visited: the armature draws its
// display. It owns its tween (which writes the animated pose into the tween
// data), its display manager and its world info, from which its transform
// in armature space is built. Bones form a tree of their own through the
// parent bone and the child bones (held in the node child vector without
// being node children); in the node tree every bone is a child of its
// armature.

#include "2d/Node.h"
#include "base/Types.h"
#include "math/Mat4.h"
#include "studio/ProcessBase.h"

#include <string>

namespace ccs {

class Armature;
class BaseData;
class BoneData;
class ColliderDetector;
class DisplayData;
class DisplayManager;
class FrameData;
class Tween;

class Bone : public cc::Node {
public:
    static Bone* create();
    static Bone* create(const std::string& name);

    // A bone made with its parts (tween, display manager, tween data, world
    // info and an empty bone data), so that a bone never initialised is
    // still whole; init makes them anew.
    Bone();
    ~Bone() override;

    bool init() override;
    virtual bool init(const std::string& name);

    // Display operations, forwarded to the display manager.
    void addDisplay(DisplayData* displayData, int index);
    void addDisplay(cc::Node* display, int index);
    void removeDisplay(int index);
    void changeDisplayWithIndex(int index, bool force);
    void changeDisplayWithName(const std::string& name, bool force);
    cc::Node* getDisplayRenderNode();
    int getDisplayRenderNodeType();

    // The bone tree. addChildBone and setParentBone refuse (with a log
    // line) a bone that would make the tree a cycle, which the bone update
    // would walk for ever: as a child this bone or any bone above it, as the
    // parent this bone or any bone below it.
    void addChildBone(Bone* child);
    void setParentBone(Bone* parent);
    // Not retained: null once the parent bone is gone.
    Bone* getParentBone() const;
    // Node children are updated with the bone: a bone above this one is
    // refused (with a log line) as one.
    using cc::Node::addChild;
    void addChild(cc::Node* child, int localZOrder, int tag) override;
    void addChild(cc::Node* child, int localZOrder, const std::string& name) override;
    using cc::Node::removeFromParent;
    void removeFromParent(bool recursion);
    void removeChildBone(Bone* bone, bool recursion);
    // True when `bone` is this bone or lies above it in the bone tree
    // (through parent bones, or node parents that are bones).
    bool isSelfOrAncestor(const Bone* bone) const;
    // True when `armature` as this bone's child armature would be nested in
    // itself: it is the bone's armature, one that armature is nested in, or
    // holds one of those through its own bones' child armatures.
    bool wouldNestArmature(Armature* armature) const;

    void update(float delta) override;
    void updateDisplayedColor(const cc::Color3B& parentColor) override;
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void updateColor() override;
    void updateZOrder();
    void setLocalZOrder(int zOrder) override;

    cc::Mat4 getNodeToWorldTransform() const override;
    virtual void setTransformDirty(bool dirty) { _boneTransformDirty = dirty; }
    virtual bool isTransformDirty() { return _boneTransformDirty; }
    virtual cc::Mat4 getNodeToArmatureTransform() const { return _worldTransform; }
    virtual ColliderDetector* getColliderDetector() const;

    virtual void setBoneData(BoneData* boneData);
    virtual BoneData* getBoneData() const { return _boneData; }
    virtual void setArmature(Armature* armature);
    virtual Armature* getArmature() const { return _armature; }
    // Refuses (with a log line) an armature that would nest in itself.
    virtual void setChildArmature(Armature* childArmature);
    virtual Armature* getChildArmature() const { return _childArmature; }
    virtual DisplayManager* getDisplayManager() const { return _displayManager; }

    virtual void setIgnoreMovementBoneData(bool ignore) { _ignoreMovementBoneData = ignore; }
    virtual bool isIgnoreMovementBoneData() const { return _ignoreMovementBoneData; }
    virtual bool getIgnoreMovementBoneData() const { return isIgnoreMovementBoneData(); }

    virtual void setBlendFunc(const cc::BlendFunc& blendFunc);
    virtual cc::BlendFunc getBlendFunc() const { return _blendFunc; }
    virtual void setBlendDirty(bool dirty) { _blendDirty = dirty; }
    virtual bool isBlendDirty() const { return _blendDirty; }

    virtual FrameData* getTweenData() const { return _tweenData; }
    virtual BaseData* getWorldInfo() const { return _worldInfo; }
    Tween* getTween() const { return _tween; }

protected:
    // Carries the world info into the parent's space.
    void applyParentTransform(Bone* parent);
    // Makes the parts anew, letting go of the old ones.
    void makeParts();
    bool refusesChild(cc::Node* child) const;

    BoneData* _boneData = nullptr;         // retained
    Armature* _armature = nullptr;         // not retained
    Armature* _childArmature = nullptr;    // retained
    DisplayManager* _displayManager = nullptr;
    bool _ignoreMovementBoneData = false;
    cc::BlendFunc _blendFunc = {1, 771};
    bool _blendDirty = false;
    Tween* _tween = nullptr;
    FrameData* _tweenData = nullptr;
    Bone* _parentBone = nullptr;           // not retained: read through getParentBone
    LiveCell _parentBoneCell;              // empties when _parentBone goes
    LiveCell _liveCell = makeLiveCell(this);
    bool _boneTransformDirty = true;
    cc::Mat4 _worldTransform;
    BaseData* _worldInfo = nullptr;
    Bone* _armatureParentBone = nullptr;   // not retained
    float _dataVersion = 0.0f;
};

} // namespace ccs
