/*
 * Turns each bone's animated pose into a matrix in armature space and keeps the bone tree that the
 * poses run down. The tween data, combined with the bind pose for newer data versions, is copied
 * into the world info, adjusted by the node's own position, scale and rotation, carried through
 * the parent, and then made into the world transform. An update runs from parent to child, and a
 * dirty flag passed down the tree decides whether the matrix is rebuilt. Links that would close a
 * loop, between bones or between nested armatures, are refused before they are made, because the
 * updates recurse along them.
 */
#include "studio/Bone.h"

#include "base/Log.h"
#include "math/AffineTransform.h"
#include "studio/Armature.h"
#include "studio/ArmatureDatas.h"
#include "studio/ColliderDetector.h"
#include "studio/DecorativeDisplay.h"
#include "studio/DisplayFactory.h"
#include "studio/DisplayManager.h"
#include "studio/ProcessBase.h"
#include "studio/TransformUtils.h"
#include "studio/Tween.h"

#include <algorithm>
#include <vector>

namespace ccs {

namespace {

constexpr float kDegreesToRadians = 0.017453292f;

} // namespace

Bone* Bone::create()
{
    return cc::createWith<Bone>([](Bone* bone) { return bone->init(); });
}

Bone* Bone::create(const std::string& name)
{
    return cc::createWith<Bone>([&name](Bone* bone) { return bone->init(name); });
}

Bone::Bone()
{
    makeParts();
}

// The live cell is emptied before anything else, so a bone that still names this one as its parent
// gets null from getParentBone, even if it is not in the child list.
Bone::~Bone()
{
    *_liveCell = nullptr;
    // The child bones stay with the armature (their node parent) and lose
    // this bone as their parent bone; a node added to the bone directly
    // loses its parent.
    for (cc::Node* child : _children) {
        if (child->getParent() == this)
            child->setParent(nullptr);
        if (auto* bone = dynamic_cast<Bone*>(child)) {
            if (bone->_parentBone == this)
                bone->_parentBone = nullptr;
        }
    }
    // Emptied here so that the base destructor finds no child bones, whose node parent is the
    // armature and must stay so.
    _children.clear();

    if (_tweenData)
        _tweenData->release();
    if (_tween) {
        // The tween may be held elsewhere (an animation's list): it lets go
        // of this bone.
        _tween->unbindBone(this);
        _tween->release();
    }
    if (_displayManager) {
        _displayManager->unbindBone(this);
        _displayManager->release();
    }
    if (_worldInfo)
        _worldInfo->release();
    if (_boneData)
        _boneData->release();
    if (_childArmature) {
        // A child armature kept elsewhere outlives its host bone.
        if (_childArmature->getParentBone() == this)
            _childArmature->setParentBone(nullptr);
        _childArmature->release();
    }
}

bool Bone::init()
{
    return init("");
}

bool Bone::init(const std::string& name)
{
    setName(name);
    makeParts();
    return true;
}

// Runs from the constructor, when the pointers are still null, and again from init. Pointers to
// the old parts taken before init must not be kept, and bone data set before it is lost. The tween
// data is replaced first, so the tween and the display manager are handed a bone whose tween data
// is already the new one.
void Bone::makeParts()
{
    if (_tweenData)
        _tweenData->release();
    _tweenData = new FrameData();

    if (_tween) {
        _tween->unbindBone(this);
        _tween->release();
    }
    _tween = new Tween();
    _tween->init(this);

    // The bone data is still the previous one here: a new bone starts with
    // an empty display list.
    if (_displayManager) {
        _displayManager->unbindBone(this);
        _displayManager->release();
    }
    _displayManager = new DisplayManager();
    _displayManager->init(this);

    if (_worldInfo)
        _worldInfo->release();
    _worldInfo = new BaseData();

    if (_boneData)
        _boneData->release();
    _boneData = new BoneData();
}

// Null is ignored, so the bone is never left without bone data. Passing the record already held
// changes no reference count but still takes over its name and z-order and runs initDisplayList
// again.
void Bone::setBoneData(BoneData* boneData)
{
    if (!boneData)
        return;
    if (_boneData != boneData) {
        boneData->retain();
        if (_boneData)
            _boneData->release();
        _boneData = boneData;
    }
    setName(_boneData->name);
    // The stored value only: the armature sorts its children before drawing.
    _localZOrder = _boneData->zOrder;
    _displayManager->initDisplayList(_boneData);
}

void Bone::setArmature(Armature* armature)
{
    _armature = armature;
    if (_armature) {
        _tween->setAnimation(_armature->getAnimation());
        // Without armature data the previous version stays; the initial 0 counts as older than
        // DATA_VERSION_COMBINED, so the bind pose is then not added in update.
        if (ArmatureData* data = _armature->getArmatureData())
            _dataVersion = data->dataVersion;
        // A copy taken at this moment: if the armature later gets another parent bone, this bone
        // learns of it only when setArmature is called again.
        _armatureParentBone = _armature->getParentBone();
    } else {
        _armatureParentBone = nullptr;
        if (_displayManager)
            _displayManager->unlinkParticleDisplays();
    }
}

void Bone::update(float delta)
{
    Bone* parentBone = getParentBone();
    if (parentBone)
        _boneTransformDirty = _boneTransformDirty || parentBone->isTransformDirty();
    if (_armatureParentBone && !_boneTransformDirty)
        _boneTransformDirty = _armatureParentBone->isTransformDirty();

    if (_boneTransformDirty) {
        // The world info is rebuilt from the tween data each time, so the additions below never
        // pile up from one update to the next.
        _worldInfo->copy(_tweenData);
        if (_dataVersion >= DATA_VERSION_COMBINED) {
            // The tween data is an offset from the bind pose; both scales
            // started at 1.
            TransformUtils::addTransform(*_worldInfo, *_boneData);
            // Scales combine by adding: at rest 1 + 1 - 1 gives 1, and a tween scale of 1.5 on a
            // bind scale of 2 gives 2.5, not 3.
            _worldInfo->scaleX -= 1;
            _worldInfo->scaleY -= 1;
        }

        _worldInfo->x += getPositionX();
        _worldInfo->y += getPositionY();
        _worldInfo->scaleX *= getScaleX();
        _worldInfo->scaleY *= getScaleY();
        // The two skews take the rotation with opposite signs: a node rotation of 90 degrees adds
        // about 1.571 to skewX and takes about 1.571 from skewY.
        _worldInfo->skewX += _skewX + _rotationZ_X * kDegreesToRadians;
        _worldInfo->skewY += _skewY - _rotationZ_Y * kDegreesToRadians;

        // Only a bone without a parent bone takes the host bone's transform directly; the others
        // receive it through their root bone.
        if (parentBone)
            applyParentTransform(parentBone);
        else if (_armatureParentBone)
            applyParentTransform(_armatureParentBone);

        TransformUtils::toMat4(*_worldInfo, _worldTransform);

        // In a nested armature the armature's own node transform goes into the matrix but not into
        // the world info.
        if (_armatureParentBone && _armature)
            _worldTransform = cc::TransformConcat(_worldTransform, _armature->getNodeToParentTransform());
    }

    // Called on each update, even when the matrix was not rebuilt; the last argument also becomes
    // true when only the armature itself has moved.
    DisplayFactory::updateDisplay(this, delta,
                                  _boneTransformDirty || (_armature && _armature->getArmatureTransformDirty()));

    // By index: a child armature's listener may change the list.
    for (ssize_t i = 0; i < _children.size(); ++i) {
        if (auto* child = dynamic_cast<Bone*>(_children.at(i)))
            child->update(delta);
    }

    // Cleared only after the children have run, since they read this flag to learn that their
    // parent moved. Clearing it earlier would leave them at their old place.
    _boneTransformDirty = false;
}

// Expects the parent to have been updated already. With a parent at (100, 50) turned a quarter
// counterclockwise, m[0] = 0, m[1] = 1, m[4] = -1 and m[5] = 0, so a bone at (10, 0) lands at
// (100, 60).
void Bone::applyParentTransform(Bone* parent)
{
    // Both coordinates are saved first because x is overwritten before y is worked out from it.
    const float x = _worldInfo->x;
    const float y = _worldInfo->y;
    const float* m = parent->_worldTransform.m;
    const BaseData* info = parent->_worldInfo;
    _worldInfo->x = x * m[0] + y * m[4] + info->x;
    _worldInfo->y = x * m[1] + y * m[5] + info->y;
    // Scales multiply and skews add field by field, so under an unevenly scaled parent the result
    // can differ from a true matrix product.
    _worldInfo->scaleX = _worldInfo->scaleX * info->scaleX;
    _worldInfo->scaleY = _worldInfo->scaleY * info->scaleY;
    _worldInfo->skewX = _worldInfo->skewX + info->skewX;
    _worldInfo->skewY = _worldInfo->skewY + info->skewY;
}

void Bone::updateDisplayedColor(const cc::Color3B& parentColor)
{
    // A colour set on the bone itself is dropped here, so the tint comes from the parent's colour
    // and the tween data.
    _realColor = cc::Color3B(255, 255, 255);
    cc::Node::updateDisplayedColor(parentColor);
}

void Bone::updateDisplayedOpacity(uint8_t parentOpacity)
{
    _realOpacity = 255;
    cc::Node::updateDisplayedOpacity(parentOpacity);
}

void Bone::updateColor()
{
    cc::Node* display = _displayManager ? _displayManager->getDisplayRenderNode() : nullptr;
    if (!display)
        return;
    // Integer arithmetic: a displayed red of 128 with a tween red of 200 gives 25600 / 255 = 100.
    display->setColor(cc::Color3B(uint8_t(_displayedColor.r * _tweenData->r / 255),
                                  uint8_t(_displayedColor.g * _tweenData->g / 255),
                                  uint8_t(_displayedColor.b * _tweenData->b / 255)));
    display->setOpacity(uint8_t(_displayedOpacity * _tweenData->a / 255));
}

void Bone::updateZOrder()
{
    // From this version on the keyframe's z-order is an offset from the bind pose: -1 on a bone at
    // 3 gives 2. In older data it is the z-order itself.
    if (_dataVersion >= DATA_VERSION_COMBINED)
        setLocalZOrder(_tweenData->zOrder + _boneData->zOrder);
    else
        setLocalZOrder(_tweenData->zOrder);
}

void Bone::setLocalZOrder(int zOrder)
{
    if (_localZOrder != zOrder)
        cc::Node::setLocalZOrder(zOrder);
}

cc::Mat4 Bone::getNodeToWorldTransform() const
{
    if (!_armature)
        return _worldTransform;
    return cc::TransformConcat(_worldTransform, _armature->getNodeToWorldTransform());
}

ColliderDetector* Bone::getColliderDetector() const
{
    DecorativeDisplay* display = _displayManager->getCurrentDecorativeDisplay();
    return display ? display->getColliderDetector() : nullptr;
}

void Bone::setBlendFunc(const cc::BlendFunc& blendFunc)
{
    if (_blendFunc.src != blendFunc.src || _blendFunc.dst != blendFunc.dst) {
        _blendFunc = blendFunc;
        _blendDirty = true;
    }
}

bool Bone::isSelfOrAncestor(const Bone* bone) const
{
    if (!bone)
        return false;
    // Upward links: the parent bone and a node parent that is a bone; the
    // links are kept free of cycles, `seen` keeps shared ancestors from
    // being walked twice.
    std::vector<const Bone*> pending {this};
    std::vector<const Bone*> seen;
    while (!pending.empty()) {
        const Bone* b = pending.back();
        pending.pop_back();
        if (b == bone)
            return true;
        if (std::find(seen.begin(), seen.end(), b) != seen.end())
            continue;
        seen.push_back(b);
        if (Bone* parentBone = b->getParentBone())
            pending.push_back(parentBone);
        // For a bone whose node parent is the armature this cast gives null, and the climb goes on
        // through the parent bone alone.
        if (auto* parent = dynamic_cast<const Bone*>(b->getParent()))
            pending.push_back(parent);
    }
    return false;
}

// Sets only the upward link; the parent's child list is left alone, and addChildBone does both.
// With A above B above C, making C the parent of A is refused, because the climb from C reaches A.
// Null detaches the bone.
void Bone::setParentBone(Bone* parent)
{
    if (parent && parent->isSelfOrAncestor(this)) {
        cc::log("Bone::setParentBone: bone \"%s\" cannot be the parent of itself or of its ancestor \"%s\"",
                parent->getName().c_str(), getName().c_str());
        return;
    }
    _parentBone = parent;
    // Pointer and cell must change together, as getParentBone trusts the pointer only while the
    // cell says its bone is alive.
    _parentBoneCell = parent ? parent->_liveCell : nullptr;
}

Bone* Bone::getParentBone() const
{
    return isLive(_parentBoneCell) ? _parentBone : nullptr;
}

bool Bone::refusesChild(cc::Node* child) const
{
    auto* bone = dynamic_cast<Bone*>(child);
    if (!bone || !isSelfOrAncestor(bone))
        return false;
    cc::log("Bone::addChild: bone \"%s\" cannot be a child of itself or of its descendant \"%s\"",
            bone->getName().c_str(), getName().c_str());
    return true;
}

void Bone::addChild(cc::Node* child, int localZOrder, int tag)
{
    if (!refusesChild(child))
        cc::Node::addChild(child, localZOrder, tag);
}

void Bone::addChild(cc::Node* child, int localZOrder, const std::string& name)
{
    if (!refusesChild(child))
        cc::Node::addChild(child, localZOrder, name);
}

bool Bone::wouldNestArmature(Armature* armature) const
{
    if (!armature)
        return false;
    // The armatures this bone lies in, innermost first.
    std::vector<const Armature*> hosts;
    // A bone without an armature has no hosts, so the search below finds nothing to refuse.
    for (Armature* host = _armature; host;) {
        // At the nesting limit any armature is refused, even an unrelated one; this also ends the
        // walk should the host links form a loop.
        if (int(hosts.size()) >= DisplayFactory::kMaxArmatureNesting)
            return true;
        hosts.push_back(host);
        Bone* hostBone = host->getParentBone();
        host = hostBone ? hostBone->getArmature() : nullptr;
    }
    // The armature and those nested in it through child armatures.
    std::vector<Armature*> pending {armature};
    std::vector<const Armature*> seen;
    while (!pending.empty()) {
        Armature* a = pending.back();
        pending.pop_back();
        if (std::find(hosts.begin(), hosts.end(), a) != hosts.end())
            return true;
        if (std::find(seen.begin(), seen.end(), a) != seen.end())
            continue;
        seen.push_back(a);
        for (const auto& entry : a->getBoneDic()) {
            if (Armature* child = entry.second->getChildArmature())
                pending.push_back(child);
        }
    }
    return false;
}

void Bone::addChildBone(Bone* child)
{
    if (!child)
        return;
    // This bone or one above it as the child would close a cycle, which
    // the bone update would walk for ever.
    if (isSelfOrAncestor(child)) {
        cc::log("Bone::addChildBone: bone \"%s\" cannot be a child of itself or of its descendant \"%s\"",
                child->getName().c_str(), getName().c_str());
        return;
    }
    if (_children.empty())
        _children.reserve(4);
    if (!_children.contains(child)) {
        // Pushed straight into the vector, not through addChild, so the child's node parent does
        // not change.
        _children.pushBack(child);
        child->setParentBone(this);
    }
}

void Bone::removeChildBone(Bone* bone, bool recursion)
{
    if (!bone || !_children.contains(bone))
        return;
    if (recursion) {
        // A copy, because each recursive call erases from the list being walked.
        const cc::Vector<cc::Node*> grandChildren = bone->_children;
        for (cc::Node* node : grandChildren) {
            if (auto* child = dynamic_cast<Bone*>(node))
                bone->removeChildBone(child, recursion);
        }
    }
    bone->setParentBone(nullptr);
    bone->getDisplayManager()->setCurrentDecorativeDisplay(nullptr);
    // Erased last: the list may hold the final reference, and the bone is still used above.
    _children.eraseObject(bone);
}

// Leaves the bone tree only; the node parent is kept. A root bone has nothing to leave and the
// call does nothing.
void Bone::removeFromParent(bool recursion)
{
    if (Bone* parentBone = getParentBone())
        parentBone->removeChildBone(this, recursion);
}

void Bone::setChildArmature(Armature* childArmature)
{
    if (_childArmature == childArmature)
        return;
    // Its own armature or one around it would play and update inside
    // itself without end.
    if (wouldNestArmature(childArmature)) {
        cc::log("Bone::setChildArmature: armature %s cannot be nested in itself", childArmature->getName().c_str());
        return;
    }
    if (!childArmature && _childArmature)
        _childArmature->setParentBone(nullptr);
    // Retained before the old armature is released, in case that one held the last reference to
    // the new one.
    if (childArmature)
        childArmature->retain();
    if (_childArmature)
        _childArmature->release();
    _childArmature = childArmature;
}

// The display calls from here on need no null check on the manager, since the constructor already
// makes one.
void Bone::addDisplay(DisplayData* displayData, int index)
{
    _displayManager->addDisplay(displayData, index);
}

void Bone::addDisplay(cc::Node* display, int index)
{
    _displayManager->addDisplay(display, index);
}

void Bone::removeDisplay(int index)
{
    _displayManager->removeDisplay(index);
}

void Bone::changeDisplayWithIndex(int index, bool force)
{
    _displayManager->changeDisplayWithIndex(index, force);
}

void Bone::changeDisplayWithName(const std::string& name, bool force)
{
    _displayManager->changeDisplayWithName(name, force);
}

// May be null when the bone shows nothing, a case updateColor relies on.
cc::Node* Bone::getDisplayRenderNode()
{
    return _displayManager->getDisplayRenderNode();
}

int Bone::getDisplayRenderNodeType()
{
    return _displayManager->getDisplayRenderNodeType();
}

} // namespace ccs
