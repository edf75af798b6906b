#include "studio/DisplayManager.h"

#include "2d/particles/ParticleSystemQuad.h"
#include "base/Log.h"
#include "studio/Armature.h"
#include "studio/ArmatureDatas.h"
#include "studio/Bone.h"
#include "studio/ColliderDetector.h"
#include "studio/DecorativeDisplay.h"
#include "studio/DisplayFactory.h"
#include "studio/Skin.h"
#include "studio/TransformUtils.h"

namespace ccs {

DisplayManager* DisplayManager::create(Bone* bone)
{
    return cc::createWith<DisplayManager>([bone](DisplayManager* m) { return m->init(bone); });
}

DisplayManager::~DisplayManager()
{
    // Particle displays leave the armature with their bone: the armature
    // may be going away itself (and then must not be asked anything).
    unlinkParticleDisplays();
    unbindBone(_bone);
    _decoDisplayList.clear();
    if (_displayRenderNode) {
        detachRenderNode(_displayRenderNode);
        _displayRenderNode->release();
        _displayRenderNode = nullptr;
    }
    if (_currentDecoDisplay)
        _currentDecoDisplay->release();
}

bool DisplayManager::init(Bone* bone)
{
    if (!bone)
        return false;
    const bool hold = bone->getDisplayManager() != this;
    if (hold)
        bone->retain();
    unbindBone(_bone);
    _bone = bone;
    _boneHeld = hold;
    initDisplayList(bone->getBoneData());
    return true;
}

void DisplayManager::unbindBone(Bone* bone)
{
    if (!bone || bone != _bone)
        return;
    // Armature and skin displays kept elsewhere lose the bone.
    auto forget = [bone](cc::Node* display) {
        if (auto* armature = dynamic_cast<Armature*>(display)) {
            if (armature->getParentBone() == bone)
                armature->setParentBone(nullptr);
        } else if (auto* skin = dynamic_cast<Skin*>(display)) {
            if (skin->getBone() == bone)
                skin->setBone(nullptr);
        }
    };
    for (DecorativeDisplay* decoDisplay : _decoDisplayList)
        forget(decoDisplay->getDisplay());
    forget(_displayRenderNode);
    const bool held = _boneHeld;
    _bone = nullptr;
    _boneHeld = false;
    if (held)
        bone->release();
}

void DisplayManager::initDisplayList(BoneData* boneData)
{
    _decoDisplayList.clear();
    if (!boneData)
        return;
    for (DisplayData* displayData : boneData->displays) {
        DecorativeDisplay* decoDisplay = DecorativeDisplay::create();
        if (!decoDisplay)
            continue;
        decoDisplay->setDisplayData(displayData);
        DisplayFactory::createDisplay(_bone, decoDisplay);
        _decoDisplayList.pushBack(decoDisplay);
    }
}

void DisplayManager::detachRenderNode(cc::Node* node)
{
    // A particle system shown by a bone has its armature as parent without
    // being its child (no display is anyone's child): asking the parent to
    // remove it would do nothing, and while the armature goes away must not
    // be asked at all. Its link stays while the entry holds the system.
    if (dynamic_cast<cc::ParticleSystem*>(node)) {
        node->cleanup();
        return;
    }
    node->removeFromParentAndCleanup(true);
}

void DisplayManager::unlinkParticleDisplays()
{
    for (DecorativeDisplay* decoDisplay : _decoDisplayList)
        unlinkParticles(decoDisplay->getDisplay());
    unlinkParticles(_displayRenderNode);
}

void DisplayManager::unlinkParticles(cc::Node* node)
{
    if (node && node->getParent() && dynamic_cast<cc::ParticleSystem*>(node))
        node->setParent(nullptr);
}

void DisplayManager::addDisplay(DisplayData* displayData, int index)
{
    DecorativeDisplay* decoDisplay = nullptr;
    if (index >= 0 && index < _decoDisplayList.size()) {
        decoDisplay = _decoDisplayList.at(index);
    } else {
        decoDisplay = DecorativeDisplay::create();
        if (!decoDisplay)
            return;
        _decoDisplayList.pushBack(decoDisplay);
    }
    if (displayData)
        DisplayFactory::addDisplay(_bone, decoDisplay, displayData);
    // The shown display was replaced: show the new one.
    if (index == _displayIndex) {
        _displayIndex = -1;
        changeDisplayWithIndex(index, false);
    }
}

namespace {

// True when the armature is the one the bone belongs to or one of those that
// armature is nested in as a display: showing it there would draw and update
// it inside itself without end.
bool nestsItself(Bone* bone, Armature* armature)
{
    int depth = 0;
    for (Armature* host = bone ? bone->getArmature() : nullptr; host; ++depth) {
        if (host == armature || depth >= DisplayFactory::kMaxArmatureNesting)
            return true;
        Bone* hostBone = host->getParentBone();
        host = hostBone ? hostBone->getArmature() : nullptr;
    }
    return false;
}

} // namespace

void DisplayManager::addDisplay(cc::Node* display, int index)
{
    if (auto* armature = dynamic_cast<Armature*>(display)) {
        if (nestsItself(_bone, armature)) {
            cc::log("Armature: armature %s cannot be a display inside itself", armature->getName().c_str());
            return;
        }
    }

    DecorativeDisplay* decoDisplay = nullptr;
    if (index >= 0 && index < _decoDisplayList.size()) {
        decoDisplay = _decoDisplayList.at(index);
    } else {
        decoDisplay = DecorativeDisplay::create();
        if (!decoDisplay)
            return;
        _decoDisplayList.pushBack(decoDisplay);
    }

    DisplayData* displayData = nullptr;
    if (auto* skin = dynamic_cast<Skin*>(display)) {
        skin->setBone(_bone);
        SpriteDisplayData* spriteData = SpriteDisplayData::create();
        displayData = spriteData;
        DisplayFactory::initSpriteDisplay(_bone, decoDisplay, skin->getDisplayName(), skin);

        // The skin keeps the offset of the display it replaces, or else of
        // the nearest earlier sprite display of the list.
        const BaseData* skinData = nullptr;
        if (auto* own = dynamic_cast<SpriteDisplayData*>(decoDisplay->getDisplayData())) {
            skinData = &own->skinData;
        } else {
            for (ssize_t i = _decoDisplayList.size() - 2; i >= 0; --i) {
                if (auto* earlier = dynamic_cast<SpriteDisplayData*>(_decoDisplayList.at(i)->getDisplayData())) {
                    skinData = &earlier->skinData;
                    break;
                }
            }
        }
        if (skinData) {
            skin->setSkinData(*skinData);
            spriteData->skinData.copy(skinData);
        } else {
            BaseData plain;
            skin->setSkinData(plain);
        }
    } else if (dynamic_cast<cc::ParticleSystemQuad*>(display)) {
        displayData = ParticleDisplayData::create();
        display->removeFromParent();
        display->cleanup();
        if (Armature* armature = _bone ? _bone->getArmature() : nullptr)
            display->setParent(armature);
    } else if (auto* armature = dynamic_cast<Armature*>(display)) {
        ArmatureDisplayData* armatureData = ArmatureDisplayData::create();
        armatureData->displayName = armature->getName();
        displayData = armatureData;
        armature->setParentBone(_bone);
    } else {
        displayData = DisplayData::create();
    }

    decoDisplay->setDisplay(display);
    decoDisplay->setDisplayData(displayData);

    if (index == _displayIndex) {
        _displayIndex = -1;
        changeDisplayWithIndex(index, false);
    }
}

void DisplayManager::removeDisplay(int index)
{
    if (index < 0 || index >= _decoDisplayList.size())
        return;
    if (index == _displayIndex) {
        setCurrentDecorativeDisplay(nullptr);
        _displayIndex = -1;
    }
    // A particle system leaving the list leaves the armature too, whoever
    // still holds it.
    unlinkParticles(_decoDisplayList.at(index)->getDisplay());
    _decoDisplayList.erase(index);
}

void DisplayManager::changeDisplayWithIndex(int index, bool force)
{
    _forceChangeDisplay = force;
    // An index past the list (a keyframe of a damaged file) hides the
    // display, as -1 does.
    if (index >= _decoDisplayList.size())
        index = -1;
    if (index == _displayIndex)
        return;
    _displayIndex = index;
    if (index < 0) {
        if (_displayRenderNode || _currentDecoDisplay)
            setCurrentDecorativeDisplay(nullptr);
        return;
    }
    setCurrentDecorativeDisplay(_decoDisplayList.at(index));
}

void DisplayManager::changeDisplayWithName(const std::string& name, bool force)
{
    for (ssize_t i = 0; i < _decoDisplayList.size(); ++i) {
        DisplayData* data = _decoDisplayList.at(i)->getDisplayData();
        if (data && data->displayName == name) {
            changeDisplayWithIndex(int(i), force);
            return;
        }
    }
}

void DisplayManager::setCurrentDecorativeDisplay(DecorativeDisplay* decoDisplay)
{
    // The current entry is held while current, so that removing it from the
    // list or rebuilding the list never leaves a dangling pointer here.
    if (decoDisplay)
        decoDisplay->retain();
    if (_currentDecoDisplay) {
        if (ColliderDetector* detector = _currentDecoDisplay->getColliderDetector())
            detector->setActive(false);
        _currentDecoDisplay->release();
    }
    _currentDecoDisplay = decoDisplay;
    if (decoDisplay) {
        if (ColliderDetector* detector = decoDisplay->getColliderDetector())
            detector->setActive(true);
    }

    cc::Node* display = decoDisplay ? decoDisplay->getDisplay() : nullptr;
    // The same node again (its entry shown anew) is kept through the swap.
    if (display)
        display->retain();

    if (cc::Node* old = _displayRenderNode) {
        if (dynamic_cast<Armature*>(old) && _bone)
            _bone->setChildArmature(nullptr);
        detachRenderNode(old);
        _displayRenderNode = nullptr;
        old->release();
    }

    _displayRenderNode = display;
    if (!display) {
        _displayType = 3;
        return;
    }
    if (auto* armature = dynamic_cast<Armature*>(display)) {
        if (_bone) {
            _bone->setChildArmature(armature);
            armature->setParentBone(_bone);
        }
    } else if (auto* particles = dynamic_cast<cc::ParticleSystem*>(display)) {
        particles->resetSystem();
    } else if (auto* skin = dynamic_cast<Skin*>(display)) {
        // The skin's armature-space transform was last made when its bone
        // may not have been placed yet (the display list is built before
        // the bone's first update); a display shown on a still armature
        // would otherwise wait for the next move.
        skin->updateArmatureTransform();
    }
    if (_bone) {
        display->setColor(_bone->getDisplayedColor());
        display->setOpacity(_bone->getDisplayedOpacity());
    }
    display->setVisible(_visible);
    DisplayData* data = decoDisplay->getDisplayData();
    _displayType = data ? data->displayType : 3;
}

DecorativeDisplay* DisplayManager::getDecorativeDisplayByIndex(int index) const
{
    if (index < 0 || index >= _decoDisplayList.size())
        return nullptr;
    return _decoDisplayList.at(index);
}

void DisplayManager::setVisible(bool visible)
{
    if (!_displayRenderNode)
        return;
    _visible = visible;
    _displayRenderNode->setVisible(visible);
}

cc::Size DisplayManager::getContentSize() const
{
    return _displayRenderNode ? _displayRenderNode->getContentSize() : cc::Size::ZERO;
}

cc::Rect DisplayManager::getBoundingBox() const
{
    return _displayRenderNode ? _displayRenderNode->getBoundingBox() : cc::Rect::ZERO;
}

cc::Vec2 DisplayManager::getAnchorPoint() const
{
    return _displayRenderNode ? _displayRenderNode->getAnchorPoint() : cc::Vec2::ZERO;
}

cc::Vec2 DisplayManager::getAnchorPointInPoints() const
{
    return _displayRenderNode ? _displayRenderNode->getAnchorPointInPoints() : cc::Vec2::ZERO;
}

bool DisplayManager::containPoint(const cc::Vec2& point)
{
    if (!_visible || _displayIndex < 0 || !_currentDecoDisplay)
        return false;
    DisplayData* data = _currentDecoDisplay->getDisplayData();
    if (!data || data->displayType != DISPLAY_SPRITE)
        return false;
    // The skin is the sprite: the point is tested against its own rectangle
    // rather than against a child tagged 0, which a skin never has.
    auto* skin = dynamic_cast<cc::Sprite*>(_displayRenderNode);
    if (!skin)
        return false;
    cc::Vec2 inNodeSpace;
    return spriteContainsPoint(skin, point, inNodeSpace);
}

bool DisplayManager::containPoint(float x, float y)
{
    return containPoint(cc::Vec2(x, y));
}

} // namespace ccs
