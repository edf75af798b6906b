/*
 * Builds a bone tree from named data, moves it and draws what its bones show. init takes the
 * armature and animation data from the data manager, createBone makes a bone once its parent
 * exists, and frame 0 of the first movement gives the starting pose. After that, update steps the
 * animation first and the bone tree second, while visit hands the sorted children to draw, which
 * picks the blend and drawing call per bone. A bone is listed in _boneDic, among the child nodes,
 * and in _topBoneList or under its parent bone; the methods that add, move or remove bones work on
 * these lists together.
 */
#include "studio/Armature.h"

#include "2d/drawnodes/DrawPrimitives.h"
#include "base/Log.h"
#include "director/Director.h"
#include "math/AffineTransform.h"
#include "math/Geometry.h"
#include "renderer/GLProgramState.h"
#include "renderer/Texture2D.h"
#include "studio/ArmatureAnimation.h"
#include "studio/ArmatureDataManager.h"
#include "studio/ArmatureDatas.h"
#include "studio/ColliderDetector.h"
#include "studio/DecorativeDisplay.h"
#include "studio/DisplayManager.h"
#include "studio/Skin.h"

#include <algorithm>
#include <vector>

namespace ccs {

namespace {

// Doubles as the mark for "no blend chosen": draw compares both the bone's and the armature's
// blend with it. A bone given exactly this value therefore still follows the armature's blend.
const cc::BlendFunc kPremultipliedBlend = {1, 771};
const cc::BlendFunc kStraightAlphaBlend = {770, 771};

} // namespace

Armature* Armature::create()
{
    return cc::createWith<Armature>([](Armature* armature) { return armature->init(); });
}

Armature* Armature::create(const std::string& name)
{
    return cc::createWith<Armature>([&name](Armature* armature) { return armature->init(name); });
}

Armature* Armature::create(const std::string& name, Bone* parentBone)
{
    return cc::createWith<Armature>([&](Armature* armature) { return armature->init(name, parentBone); });
}

Armature::Armature() = default;

// The links from bones back to the armature and its animation are cut before the animation is
// released, so a bone that lives on is not left pointing at either of them.
Armature::~Armature()
{
    // Bones kept elsewhere outlive the armature and its animation.
    for (auto& entry : _boneDic) {
        entry.second->setArmature(nullptr);
        entry.second->getTween()->setAnimation(nullptr);
    }
    _boneDic.clear();
    _topBoneList.clear();
    if (_animation)
        _animation->release();
    if (_armatureData)
        _armatureData->release();
    if (_heldParentBone)
        _heldParentBone->release();
}

bool Armature::init()
{
    return init("");
}

bool Armature::init(const std::string& name, Bone* parentBone)
{
    // Stored before the bones are built, because addBone calls setArmature on each new bone and
    // that is when a bone takes over the armature's parent bone. The pointer is not retained here;
    // holdParentBone does that on request.
    _parentBone = parentBone;
    return init(name);
}

bool Armature::init(const std::string& name)
{
    // Bones kept elsewhere no longer belong to this armature.
    for (auto& entry : _boneDic)
        entry.second->setArmature(nullptr);
    removeAllChildren();

    // A listener of the old animation that re-initialises the armature runs
    // inside that animation's update, which holds it until it returns.
    if (_animation)
        _animation->release();
    _animation = new (std::nothrow) ArmatureAnimation();
    if (!_animation)
        return false;
    // _animation must already point at the new object here: ArmatureAnimation::init retains the
    // armature unless getAnimation() returns that same animation. Called earlier, the two would
    // hold each other and neither would be freed.
    _animation->init(this);

    _boneDic.clear();
    _topBoneList.clear();
    _blendFunc = kPremultipliedBlend;
    setName(name);

    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    if (!name.empty()) {
        ArmatureData* armatureData = manager ? manager->getArmatureData(name) : nullptr;
        if (!armatureData) {
            cc::log("Armature: no armature data named \"%s\"", name.c_str());
            return false;
        }
        // manager cannot be null at this point, since armatureData would then be null too and init
        // would have returned.
        AnimationData* animationData = manager->getAnimationData(name);
        if (!animationData) {
            // An armature without movements still stands in its bind pose.
            animationData = AnimationData::create();
            animationData->name = name;
        }
        _animation->setAnimationData(animationData);
        setArmatureData(armatureData);

        // The bones show frame 0 of the first movement, if there is one.
        MovementData* movement = nullptr;
        if (!animationData->movementNames.empty())
            movement = animationData->getMovement(animationData->movementNames.front());

        // The bone dictionary may change while bones are created (their
        // displays may build child armatures): walk a copy of the names.
        const std::vector<std::string> boneNames = armatureData->bones.keys();
        for (const std::string& boneName : boneNames) {
            Bone* bone = createBone(boneName);
            if (!bone || !movement)
                continue;
            MovementBoneData* movementBone = movement->getMovementBoneData(bone->getName());
            if (!movementBone || movementBone->frames.empty())
                continue;
            FrameData* frame = movementBone->getFrameData(0);
            if (!frame)
                continue;
            // The keyframe is copied into the bone's own tween data, so the pose can change later
            // without touching the shared movement data. The display index replaces the -1 that
            // createBone left, which keeps a bone hidden when the movement has no frames for it.
            bone->getTweenData()->copy(frame);
            bone->changeDisplayWithIndex(frame->displayIndex, false);
        }

        // A step of zero time places the bones without advancing anything. It has to come before
        // updateOffsetPoint, which measures the bounding box of the placed bones.
        update(0);
        updateOffsetPoint();
    } else {
        static const std::string kNewArmature = "new_armature";
        setName(kNewArmature);

        ArmatureData* armatureData = ArmatureData::create();
        armatureData->name = kNewArmature;
        setArmatureData(armatureData);

        AnimationData* animationData = AnimationData::create();
        animationData->name = kNewArmature;
        if (manager) {
            // The empty data is registered under the fixed name, so each armature created without
            // a name uses the same key in the manager. Without a manager the armature still works
            // on its own data.
            manager->addArmatureData(kNewArmature, armatureData, "");
            manager->addAnimationData(kNewArmature, animationData, "");
        }
        _animation->setAnimationData(animationData);
    }

    setGLProgramState(cc::GLProgramState::getOrCreateWithGLProgramName("ShaderPositionTextureColor"));
    setCascadeOpacityEnabled(true);
    setCascadeColorEnabled(true);
    return true;
}

Bone* Armature::createBone(const std::string& boneName, int depth)
{
    // A bone may exist already because a child listed earlier in the file had it created as its
    // parent. Returning it keeps init's walk over the names from making it twice.
    if (Bone* existing = getBone(boneName))
        return existing;

    BoneData* boneData = _armatureData ? _armatureData->getBoneData(boneName) : nullptr;
    std::string parentName = boneData ? boneData->parentName : std::string();

    if (!parentName.empty()) {
        // The parent is usually created first and the bone hung under it;
        // a file's parent links may loop, name a bone the file lacks, or
        // nest deeper than the bone update should recurse: such a bone is
        // made a top bone. `depth` counts the bones waiting below this one.
        const bool cycle = parentName == boneName ||
                           std::find(_bonesInCreation.begin(), _bonesInCreation.end(), parentName) !=
                               _bonesInCreation.end();
        if (cycle) {
            cc::log("Armature %s: bone \"%s\" is its own ancestor through \"%s\"; made a top bone",
                    getName().c_str(), boneName.c_str(), parentName.c_str());
            parentName.clear();
        } else if (!getBone(parentName) && !_armatureData->getBoneData(parentName)) {
            cc::log("Armature %s: parent \"%s\" of bone \"%s\" has no bone data; made a top bone",
                    getName().c_str(), parentName.c_str(), boneName.c_str());
            parentName.clear();
        } else {
            Bone* parent = getBone(parentName);
            if (!parent && depth < kMaxBoneDepth) {
                _bonesInCreation.push_back(boneName);
                parent = createBone(parentName, depth + 1);
                _bonesInCreation.pop_back();
            }
            int parentDepth = 0;
            for (Bone* b = parent; b && b->getParentBone(); b = b->getParentBone())
                ++parentDepth;
            // parentDepth is the number of bones above the parent, so this bone would have
            // parentDepth + 1 above it, and the deepest bone waiting on it depth more. With 250
            // above the parent and 6 waiting, 250 + 1 + 6 = 257 exceeds 256 and the bone becomes a
            // top bone; with 5 waiting the sum is 256 and it stays. A null parent means the
            // recursion limit was reached or creation failed.
            if (!parent || parentDepth + 1 + depth > kMaxBoneDepth) {
                cc::log("Armature %s: bone \"%s\" lies deeper than %d bones; made a top bone", getName().c_str(),
                        boneName.c_str(), kMaxBoneDepth);
                parentName.clear();
            }
        }
    }

    Bone* bone = Bone::create(boneName);
    if (!bone)
        return nullptr;
    addBone(bone, parentName);
    bone->setBoneData(boneData);
    // Index -1 shows nothing, so a bone stays hidden until init or a movement picks a display.
    bone->getDisplayManager()->changeDisplayWithIndex(-1, false);
    return bone;
}

void Armature::addBone(Bone* bone, const std::string& parentName)
{
    if (!bone)
        return;
    // A second bone of one name would usually replace the first in the
    // dictionary, but the first would go on drawing as a child with no entry;
    // a bone of another node or armature would be listed here while it lives
    // and draws elsewhere. Both are refused.
    if (bone->getParent() || bone->getArmature() || _boneDic.at(bone->getName())) {
        cc::log("Armature::addBone: bone \"%s\" belongs to a node already or its name is taken",
                bone->getName().c_str());
        return;
    }
    Bone* parent = parentName.empty() ? nullptr : getBone(parentName);
    if (parent) {
        // The new bone may bring its own child bones. If the named parent is among them, linking
        // the two would close a ring, and a walk up or down the tree would not end.
        if (parent->isSelfOrAncestor(bone)) {
            cc::log("Armature::addBone: bone \"%s\" cannot be added under itself or its descendant \"%s\"",
                    bone->getName().c_str(), parentName.c_str());
            return;
        }
        parent->addChildBone(bone);
    } else {
        _topBoneList.pushBack(bone);
    }
    bone->setArmature(this);
    _boneDic.insert(bone->getName(), bone);
    addChild(bone);
}

Bone* Armature::getBone(const std::string& name) const
{
    return _boneDic.at(name);
}

void Armature::removeBone(Bone* bone, bool recursion)
{
    // A bone of another armature is left alone: its name may be that of one
    // of this armature's bones.
    if (!bone || bone->getArmature() != this)
        return;
    // The calls below drop the references of the bone lists and of the child list, one of which
    // may be the last. The hold keeps the bone valid up to the final removeChild.
    cc::RefHold hold(bone);
    // The animation steps the bone's tween no more: the tween writes into
    // the bone's data.
    if (_animation)
        _animation->removeTween(bone->getTween());
    bone->setArmature(nullptr);
    bone->removeFromParent(recursion);
    _topBoneList.eraseObject(bone);
    // The entry is erased only if it holds this very bone, so another bone listed under the same
    // name keeps its place.
    if (_boneDic.at(bone->getName()) == bone)
        _boneDic.erase(bone->getName());
    removeChild(bone, true);
}

void Armature::changeBoneParent(Bone* bone, const std::string& parentName)
{
    if (!bone)
        return;
    if (bone->getArmature() != this) {
        cc::log("Armature::changeBoneParent: bone \"%s\" is not a bone of this armature", bone->getName().c_str());
        return;
    }
    Bone* newParent = parentName.empty() ? nullptr : getBone(parentName);
    // Checked before anything is unlinked, so a refused move leaves the tree as it was.
    if (newParent && newParent->isSelfOrAncestor(bone)) {
        cc::log("Armature::changeBoneParent: \"%s\" is bone \"%s\" or one of its descendants",
                parentName.c_str(), bone->getName().c_str());
        return;
    }

    cc::RefHold hold(bone);
    if (Bone* oldParent = bone->getParentBone()) {
        oldParent->getChildren().eraseObject(bone);
        bone->setParentBone(nullptr);
    }

    if (!parentName.empty()) {
        if (newParent) {
            newParent->addChildBone(bone);
            _topBoneList.eraseObject(bone);
        } else if (!_topBoneList.contains(bone)) { // appended once only: a bone listed twice would update twice a frame
            _topBoneList.pushBack(bone);
        }
    }
}

Bone* Armature::getBoneAtPoint(float x, float y) const
{
    // Children are drawn from front to back of the list, so walking it backwards meets the topmost
    // bone first. The order is that of the last sort, which visit does before drawing.
    for (auto it = _children.rbegin(); it != _children.rend(); ++it) {
        auto* bone = dynamic_cast<Bone*>(*it);
        if (bone && bone->getDisplayManager()->containPoint(x, y))
            return bone;
    }
    return nullptr;
}

// Moves the anchor so that the bones' origin stays at the node's position. A box with origin (-20,
// -10) and size 100 x 50 gives the offset (20, 10) and the anchor (0.2, 0.2); setAnchorPoint then
// gets 100 * 0.2 - 20 = 0 and 50 * 0.2 - 10 = 0. Size and offset are set first because
// setAnchorPoint reads both. An empty box leaves the anchor alone, as there is no size to divide
// by.
void Armature::updateOffsetPoint()
{
    const cc::Rect rect = getBoundingBox();
    setContentSize(rect.size);
    _offsetPoint.set(-rect.origin.x, -rect.origin.y);
    if (rect.size.width != 0 && rect.size.height != 0)
        setAnchorPoint(cc::Vec2(_offsetPoint.x / rect.size.width, _offsetPoint.y / rect.size.height));
}

void Armature::setArmatureData(ArmatureData* armatureData)
{
    if (armatureData == _armatureData)
        return;
    if (armatureData)
        armatureData->retain();
    if (_armatureData)
        _armatureData->release();
    _armatureData = armatureData;
}

void Armature::setParentBone(Bone* parentBone)
{
    Bone* held = _heldParentBone;
    _heldParentBone = nullptr;
    _parentBone = parentBone;
    // Calling setArmature again with the same armature makes each bone take over the new parent
    // bone. The old hold is released last, when no member points at that bone through the hold any
    // more. Even setting the same parent bone again ends the hold, so a caller who needs it must
    // call holdParentBone afterwards.
    for (auto& entry : _boneDic)
        entry.second->setArmature(this);
    if (held)
        held->release();
}

void Armature::holdParentBone()
{
    if (_heldParentBone == _parentBone)
        return;
    Bone* held = _heldParentBone;
    _heldParentBone = nullptr;
    bool showsThis = _parentBone && _parentBone->getChildArmature() == this;
    if (_parentBone && !showsThis && _parentBone->getDisplayManager()) {
        // The whole display list is searched, not just the bone's child armature, because an
        // armature kept anywhere in that list is also owned by the bone.
        for (DecorativeDisplay* display : _parentBone->getDisplayManager()->getDecorativeDisplayList())
            showsThis = showsThis || display->getDisplay() == this;
    }
    if (_parentBone && !showsThis) {
        _parentBone->retain();
        _heldParentBone = _parentBone;
    }
    if (held)
        held->release();
}

void Armature::setAnchorPoint(const cc::Vec2& point)
{
    if (point.equals(_anchorPoint))
        return;
    _anchorPoint = point;
    // Two anchors are kept: _anchorPointInPoints has the offset taken out and is the one the node
    // transform uses, while _realAnchorPointInPoints is measured from the corner of the content
    // box and is what getAnchorPointInPoints returns.
    _anchorPointInPoints.set(_contentSize.width * point.x - _offsetPoint.x,
                             _contentSize.height * point.y - _offsetPoint.y);
    _realAnchorPointInPoints.set(_contentSize.width * point.x, _contentSize.height * point.y);
    markTransformDirty();
}

void Armature::onEnter()
{
    cc::Node::onEnter();
    // The scheduler calls update only while the node is in a running scene. init and
    // ArmatureAnimation::play call update(0) directly and so set a pose without one.
    scheduleUpdate();
}

void Armature::onExit()
{
    cc::Node::onExit();
    unscheduleUpdate();
}

void Armature::update(float dt)
{
    // A listener may remove the armature (the animation keeps it to the
    // frame's end) or re-initialise it: the bones walked are the new ones.
    // An armature made without init has no animation.
    if (_animation)
        _animation->update(dt);
    // Walked by index with the size read again on each pass, so a list that changes during the
    // walk leaves no stale iterator. Top bones are enough, as each passes the update on to its
    // child bones.
    for (ssize_t i = 0; i < _topBoneList.size(); ++i)
        _topBoneList.at(i)->update(dt);
    _armatureTransformDirty = false;
}

const cc::Mat4& Armature::getNodeToParentTransform() const
{
    // The base call clears _transformDirty when it rebuilds the matrix, so the change is noted
    // first. The note lasts until update has gone through the bones.
    if (_transformDirty)
        _armatureTransformDirty = true;
    return cc::Node::getNodeToParentTransform();
}

cc::Rect Armature::getBoundingBox() const
{
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool first = true;
    cc::Rect box(0, 0, 0, 0);
    for (cc::Node* child : _children) {
        auto* bone = dynamic_cast<Bone*>(child);
        if (!bone)
            continue;
        const cc::Rect r = bone->getDisplayManager()->getBoundingBox();
        if (r.equals(cc::Rect::ZERO))
            continue;
        // The first non-empty box sets all four edges. Merging it with the zero start values would
        // drag the origin in: a single bone from x = 10 to 30 would yield 0 to 30. With no box at
        // all the result has zero size.
        if (first) {
            minX = r.getMinX();
            minY = r.getMinY();
            maxX = r.getMaxX();
            maxY = r.getMaxY();
            first = false;
        } else {
            minX = r.getMinX() < minX ? r.getMinX() : minX;
            minY = r.getMinY() < minY ? r.getMinY() : minY;
            maxX = r.getMaxX() > maxX ? r.getMaxX() : maxX;
            maxY = r.getMaxY() > maxY ? r.getMaxY() : maxY;
        }
        box.setRect(minX, minY, maxX - minX, maxY - minY);
    }
    return cc::RectApplyTransform(box, getNodeToParentTransform());
}

void Armature::visit(cc::Renderer* renderer, const cc::Mat4& parentTransform, uint32_t parentFlags)
{
    if (!_visible || !isVisitableByVisitingCamera())
        return;
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);

    cc::Director* director = cc::Director::getInstance();
    director->pushMatrix(cc::MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    director->loadMatrix(cc::MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _modelViewTransform);
    // Sorting must precede draw, which walks the children in list order. All of them go through
    // that one walk, so a child that is not a bone is drawn between bones according to its place
    // in the order.
    sortAllChildren();
    draw(renderer, _modelViewTransform, flags);
    director->popMatrix(cc::MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

void Armature::draw(cc::Renderer* renderer, const cc::Mat4& transform, uint32_t flags)
{
    for (cc::Node* child : _children) {
        auto* bone = dynamic_cast<Bone*>(child);
        if (!bone) {
            child->visit(renderer, transform, flags);
            continue;
        }
        cc::Node* node = bone->getDisplayRenderNode();
        if (!node)
            continue;
        switch (bone->getDisplayRenderNodeType()) {
        case DISPLAY_SPRITE: {
            auto* skin = static_cast<Skin*>(node);
            skin->updateTransform();
            const cc::BlendFunc boneBlend = bone->getBlendFunc();
            // A bone's own blend wins. Otherwise the armature's applies, except that an armature
            // left at the default switches to straight alpha for a texture without premultiplied
            // alpha. The choice is made again at each draw, so a changed texture or blend takes
            // effect at once.
            if (boneBlend != kPremultipliedBlend) {
                skin->setBlendFunc(boneBlend);
            } else {
                cc::Texture2D* texture = skin->getTexture();
                // A skin without a texture counts as straight alpha.
                const bool straightAlpha = !texture || !texture->hasPremultipliedAlpha();
                if (_blendFunc == kPremultipliedBlend && straightAlpha)
                    skin->setBlendFunc(kStraightAlphaBlend);
                else
                    skin->setBlendFunc(_blendFunc);
            }
            skin->draw(renderer, transform, flags);
            break;
        }
        case DISPLAY_ARMATURE:
            // The child's draw is called directly with this armature's transform, without going
            // through its visit, so no matrix is pushed for it.
            static_cast<Armature*>(node)->draw(renderer, transform, flags);
            break;
        default:
            node->visit(renderer, transform, flags);
            break;
        }
    }
}

void Armature::drawContour()
{
    for (auto& entry : _boneDic) {
        ColliderDetector* detector = entry.second->getColliderDetector();
        if (!detector)
            continue;
        for (ColliderBody* body : detector->getColliderBodyList()) {
            const auto& vertices = body->getCalculatedVertexList();
            std::vector<cc::Vec2> points(vertices.begin(), vertices.end());
            cc::DrawPrimitives::drawPoly(points.data(), (unsigned int)points.size(), true);
        }
    }
}

} // namespace ccs
