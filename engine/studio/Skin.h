#pragma once
// The sprite display of a bone. Its node transform is its transform in
// armature space (the bone's world transform times the skin's own offset),
// its quad is written in that space, and the armature's model-view carries
// it to the screen when the armature draws it.

#include "2d/Sprite.h"
#include "renderer/QuadCommand.h"
#include "math/Mat4.h"
#include "studio/ArmatureDatas.h"

#include <string>

namespace ccs {

class Armature;
class Bone;

class Skin : public cc::Sprite {
public:
    // An empty skin. Autoreleased; null when initialisation fails.
    static Skin* create();
    // A skin of the named frame of the sprite-frame cache; null when the
    // frame is not cached.
    static Skin* createWithSpriteFrameName(const std::string& name);
    static Skin* create(const std::string& file);

    Skin();
    ~Skin() override;

    // The display's own offset in bone space: sets the node properties from
    // it and refreshes the armature-space transform.
    virtual void setSkinData(const BaseData& data);
    virtual const BaseData& getSkinData() const { return _skinData; }
    // Stores the bone and, when the bone has one, its armature; lets go of
    // a held bone.
    virtual void setBone(Bone* bone);
    // Keeps the current bone alive while it stays the skin's bone, for
    // callers that do not tie the bone's life to the skin's (a script's).
    // A bone that shows this skin holds it already and is not held back,
    // which would make a cycle.
    void holdBone();
    virtual Bone* getBone() const { return _bone; }
    virtual const std::string& getDisplayName() const { return _displayName; }

    bool initWithSpriteFrameName(const std::string& name) override;
    bool initWithFile(const std::string& file) override;
    using cc::Sprite::initWithFile;

    // Node transform = bone world transform × skin transform.
    void updateArmatureTransform();
    // Corners of the quad in armature space.
    void updateTransform() override;
    using cc::Sprite::draw;
    void draw(cc::Renderer* renderer, const cc::Mat4& transform, uint32_t flags) override;
    cc::Mat4 getNodeToWorldTransform() const override;
    // The same with the translation moved to the anchor point.
    cc::Mat4 getNodeToWorldTransformAR() const;

    Armature* getArmature() const { return _armature; }

protected:
    BaseData _skinData;
    Bone* _bone = nullptr;
    Armature* _armature = nullptr;
    cc::Mat4 _skinTransform;
    std::string _displayName;
    Bone* _heldBone = nullptr; // retained (holdBone)
    // Every draw goes through this command (a sprite makes its own only
    // when it needs one).
    cc::QuadCommand _quadCommand;
};

} // namespace ccs
