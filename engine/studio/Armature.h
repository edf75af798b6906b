#pragma once
// The scene-graph node of one skeletal animation: a tree of bones built from
// the armature data of the data manager, an animation that plays the
// movements of its animation data, and the drawing of every bone's display
// (the bones themselves are never visited). It stands alone in a scene, is
// the display of another armature's bone (a child armature), or is a child
// of a batch node.

#include "2d/Node.h"
#include "2d/Protocols.h"
#include "base/Map.h"
#include "base/Types.h"
#include "base/Vector.h"
#include "studio/Bone.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ccs {

class ArmatureAnimation;
class ArmatureData;
class BatchNode;

class Armature : public cc::Node, public cc::BlendProtocol {
public:
    // The armature named `name` in the data manager; null, with a log line,
    // when the manager holds no armature data of that name. An empty name
    // gives an empty armature named "new_armature".
    static Armature* create();
    static Armature* create(const std::string& name);
    static Armature* create(const std::string& name, Bone* parentBone);

    Armature();
    ~Armature() override;

    bool init() override;
    // Builds the armature from scratch (see create); false without armature
    // data of that name.
    virtual bool init(const std::string& name);
    virtual bool init(const std::string& name, Bone* parentBone);

    // Adds a bone under the bone named parentName, or as a top bone when the
    // name is empty or unknown.
    virtual void addBone(Bone* bone, const std::string& parentName);
    virtual Bone* getBone(const std::string& name) const;
    // Moves a bone under another; a parent that is the bone itself or one of
    // its descendants is refused with a log line.
    virtual void changeBoneParent(Bone* bone, const std::string& parentName);
    virtual void removeBone(Bone* bone, bool recursion);
    const cc::Map<std::string, Bone*>& getBoneDic() const { return _boneDic; }
    // The bones without a parent bone, in the order they were added.
    const cc::Vector<Bone*>& getTopBoneList() const { return _topBoneList; }
    // The bone drawn last whose display contains the point (in the space
    // the display's containment test uses); children that are not bones are
    // skipped.
    Bone* getBoneAtPoint(float x, float y) const;

    void setBlendFunc(const cc::BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const cc::BlendFunc& getBlendFunc() const override { return _blendFunc; }

    // Content size and anchor from the bones' bounding box.
    virtual void updateOffsetPoint();
    virtual const cc::Vec2& getOffsetPoints() const { return _offsetPoint; }

    // Plain store: neither releases the old animation nor retains the new.
    virtual void setAnimation(ArmatureAnimation* animation) { _animation = animation; }
    virtual ArmatureAnimation* getAnimation() const { return _animation; }
    virtual bool getArmatureTransformDirty() const { return _armatureTransformDirty; }

    // Debugging aid: draws every collision contour as a closed polygon.
    virtual void drawContour();

    // The armature data is retained, so that unloading its file does not
    // free it under a live armature.
    virtual void setArmatureData(ArmatureData* armatureData);
    virtual ArmatureData* getArmatureData() const { return _armatureData; }
    // Also gives every bone the new armature parent bone, and lets go of a
    // held one.
    virtual void setParentBone(Bone* parentBone);
    // Keeps the current parent bone alive while it stays the parent bone,
    // for callers that do not tie the bone's life to the armature's (a
    // script's). A bone that shows this armature holds it already and is
    // not held back, which would make a cycle.
    void holdParentBone();
    virtual Bone* getParentBone() const { return _parentBone; }
    virtual void setVersion(float version) { _version = version; }
    virtual float getVersion() const { return _version; }
    virtual void setBatchNode(BatchNode* batchNode) { _batchNode = batchNode; }
    virtual BatchNode* getBatchNode() const { return _batchNode; }

    void setAnchorPoint(const cc::Vec2& point) override;
    const cc::Vec2& getAnchorPointInPoints() const override { return _realAnchorPointInPoints; }
    void onEnter() override;
    void onExit() override;
    using cc::Node::draw;
    using cc::Node::visit;
    void draw(cc::Renderer* renderer, const cc::Mat4& transform, uint32_t flags) override;
    void visit(cc::Renderer* renderer, const cc::Mat4& parentTransform, uint32_t parentFlags) override;
    cc::Rect getBoundingBox() const override;
    // Advances the animation, then updates the bone tree from the top bones.
    void update(float dt) override;
    const cc::Mat4& getNodeToParentTransform() const override;

    // Bones nested deeper than this in a file's bone tree become top bones.
    static constexpr int kMaxBoneDepth = 256;

protected:
    // Creates the bone named boneName from the armature data, its parent
    // first; a parent cycle, a parent without bone data or a tree deeper
    // than kMaxBoneDepth makes it a top bone (with a log line).
    Bone* createBone(const std::string& boneName, int depth = 0);

    ArmatureData* _armatureData = nullptr; // retained
    BatchNode* _batchNode = nullptr;
    Bone* _parentBone = nullptr;
    float _version = 0.0f;
    mutable bool _armatureTransformDirty = true;
    cc::Map<std::string, Bone*> _boneDic;
    cc::Vector<Bone*> _topBoneList;
    cc::BlendFunc _blendFunc = {1, 771};
    cc::Vec2 _offsetPoint;
    cc::Vec2 _realAnchorPointInPoints;
    ArmatureAnimation* _animation = nullptr; // one reference, dropped when replaced
    Bone* _heldParentBone = nullptr;         // retained (holdParentBone)
    // Names of the bones whose parents createBone is creating.
    std::vector<std::string> _bonesInCreation;
};

} // namespace ccs
