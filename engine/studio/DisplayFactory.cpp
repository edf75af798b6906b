/*
 * Builds and refreshes the render node behind a bone's display entry, choosing the steps by the
 * type in the display data. The add functions give the entry a new data object of the matching
 * kind and pass on to the create functions, which read that data back from the entry, so the data
 * has to be stored first. Created nodes go to the entry, which retains them. The per-frame update
 * works on the node the bone currently shows, then moves the collider detector of the current
 * entry.
 */
#include "studio/DisplayFactory.h"

#include "2d/particles/ParticleSystemQuad.h"
#include "base/Log.h"
#include "math/AffineTransform.h"
#include "studio/Armature.h"
#include "studio/ArmatureDataManager.h"
#include "studio/ArmatureDatas.h"
#include "studio/Bone.h"
#include "studio/ColliderDetector.h"
#include "studio/DecorativeDisplay.h"
#include "studio/DisplayManager.h"
#include "studio/Skin.h"
#include "studio/TransformUtils.h"

namespace ccs {

// The data is read without a null check, so callers test it first, as DisplayManager::addDisplay
// does. For a type without a case, the entry keeps the data and node it had.
void DisplayFactory::addDisplay(Bone* bone, DecorativeDisplay* decoDisplay, DisplayData* displayData)
{
    switch (displayData->displayType) {
    case DISPLAY_SPRITE:
        addSpriteDisplay(bone, decoDisplay, displayData);
        break;
    case DISPLAY_ARMATURE:
        addArmatureDisplay(bone, decoDisplay, displayData);
        break;
    case DISPLAY_PARTICLE:
        addParticleDisplay(bone, decoDisplay, displayData);
        break;
    default:
        break;
    }
}

// DisplayManager::initDisplayList comes here directly: its entries share the bone data's display
// objects instead of getting copies.
void DisplayFactory::createDisplay(Bone* bone, DecorativeDisplay* decoDisplay)
{
    DisplayData* data = decoDisplay->getDisplayData();
    if (!data)
        return;
    switch (data->displayType) {
    case DISPLAY_SPRITE:
        createSpriteDisplay(bone, decoDisplay);
        break;
    case DISPLAY_ARMATURE:
        createArmatureDisplay(bone, decoDisplay);
        break;
    case DISPLAY_PARTICLE:
        createParticleDisplay(bone, decoDisplay);
        break;
    default:
        break;
    }
}

void DisplayFactory::updateDisplay(Bone* bone, float dt, bool dirty)
{
    cc::Node* display = bone->getDisplayRenderNode();
    if (!display)
        return;

    switch (bone->getDisplayRenderNodeType()) {
    case DISPLAY_SPRITE:
        // A skin on a still bone needs no work, and returning here skips the collider too, which
        // would also be unchanged.
        if (!dirty)
            return;
        static_cast<Skin*>(display)->updateArmatureTransform();
        break;
    case DISPLAY_PARTICLE:
        updateParticleDisplay(bone, display, dt);
        break;
    case DISPLAY_ARMATURE: {
        // A child armature is animated by its hosting bone.
        auto* armature = static_cast<Armature*>(display);
        armature->sortAllChildren();
        armature->update(dt);
        break;
    }
    // Any other node takes the bone's transform on top of its own, every frame, whether dirty or
    // not.
    default: {
        cc::Mat4 transform = bone->getNodeToArmatureTransform();
        display->setAdditionalTransform(&transform);
        break;
    }
    }

    // Particles and child armatures have advanced by now even on a still bone; only the collider
    // waits for a move.
    if (!dirty)
        return;
    DecorativeDisplay* decoDisplay = bone->getDisplayManager()->getCurrentDecorativeDisplay();
    ColliderDetector* detector = decoDisplay ? decoDisplay->getColliderDetector() : nullptr;
    Armature* armature = bone->getArmature();
    if (!detector || !armature)
        return;
    // The contours lie around the display's anchor: the display transform's
    // translation is moved there.
    cc::Mat4 displayTransform = display->getNodeToParentTransform();
    // With scale 2, no rotation, translation (100, 50) and an anchor at (10, 20) points, the
    // anchor lands at (120, 90). Those values replace the translation in m[12] and m[13], while
    // rotation and scale stay.
    const cc::Vec2 anchor = cc::PointApplyTransform(display->getAnchorPointInPoints(), displayTransform);
    displayTransform.m[12] = anchor.x;
    displayTransform.m[13] = anchor.y;
    detector->updateTransform(cc::TransformConcat(armature->getNodeToParentTransform(), displayTransform));
}

void DisplayFactory::addSpriteDisplay(Bone* bone, DecorativeDisplay* decoDisplay, DisplayData* displayData)
{
    SpriteDisplayData* data = SpriteDisplayData::create();
    data->copy(displayData);
    decoDisplay->setDisplayData(data);
    createSpriteDisplay(bone, decoDisplay);
}

void DisplayFactory::createSpriteDisplay(Bone* bone, DecorativeDisplay* decoDisplay)
{
    DisplayData* data = decoDisplay->getDisplayData();
    const std::string textureName = DisplayData::changeDisplayToTexture(data->displayName);
    // A sprite display always names a ".png" frame of the sprite-frame
    // cache, whatever extension the data gives.
    Skin* skin = textureName.empty() ? Skin::create() : Skin::createWithSpriteFrameName(textureName + ".png");
    // Stored before the null test, so a failed skin also clears the node the entry held before.
    decoDisplay->setDisplay(skin);
    if (!skin)
        return;

    skin->setBone(bone);
    initSpriteDisplay(bone, decoDisplay, data->displayName, skin);

    Armature* armature = bone ? bone->getArmature() : nullptr;
    if (!armature)
        return;
    ArmatureData* armatureData = armature->getArmatureData();
    auto* spriteData = dynamic_cast<SpriteDisplayData*>(data);
    // From DATA_VERSION_COMBINED on, the skin's offset comes from the sprite's own data. Older
    // data, or an armature without data, uses the bone's data instead.
    if (armatureData && armatureData->dataVersion >= DATA_VERSION_COMBINED) {
        if (spriteData)
            skin->setSkinData(spriteData->skinData);
    } else if (BoneData* boneData = bone->getBoneData()) {
        skin->setSkinData(*boneData);
    }
}

void DisplayFactory::initSpriteDisplay(Bone* bone, DecorativeDisplay* decoDisplay, const std::string& displayName,
                                       Skin* skin)
{
    const std::string textureName = DisplayData::changeDisplayToTexture(displayName);
    // The lookup uses the name without its extension; when nothing is found, the skin keeps its
    // anchor and no detector is made.
    TextureData* textureData = ArmatureDataManager::getInstance()->getTextureData(textureName);
    if (!textureData)
        return;
    skin->setAnchorPoint(cc::Vec2(textureData->pivotX, textureData->pivotY));
    if (textureData->contours.empty())
        return;
    ColliderDetector* detector = ColliderDetector::create(bone);
    if (!detector)
        return;
    detector->addContourDataList(textureData->contours);
    // DisplayManager switches the detector on when this entry becomes current and off when it is
    // replaced.
    decoDisplay->setColliderDetector(detector);
}

void DisplayFactory::addArmatureDisplay(Bone* bone, DecorativeDisplay* decoDisplay, DisplayData* displayData)
{
    ArmatureDisplayData* data = ArmatureDisplayData::create();
    data->copy(displayData);
    decoDisplay->setDisplayData(data);
    createArmatureDisplay(bone, decoDisplay);
}

void DisplayFactory::createArmatureDisplay(Bone* bone, DecorativeDisplay* decoDisplay)
{
    const std::string& name = decoDisplay->getDisplayData()->displayName;
    // The armature holding the bone may be one being built from that very
    // name, or nested in one: building it again would never end.
    int depth = 0;
    // Climbs from the bone's armature through each parent bone to the outermost armature. If A
    // shows B and B shows A, building the inner A meets B first, then A, and stops.
    for (Armature* host = bone ? bone->getArmature() : nullptr; host; ++depth) {
        if (host->getName() == name) {
            cc::log("Armature: armature %s shows itself as a display", name.c_str());
            decoDisplay->setDisplay(nullptr);
            return;
        }
        // The 32nd host is met at depth 31, where 31 + 1 reaches the limit of 32, so an armature
        // is built under at most 31 hosts.
        if (depth + 1 >= kMaxArmatureNesting) {
            cc::log("Armature: armature %s is nested in more than %d armatures", name.c_str(), kMaxArmatureNesting);
            decoDisplay->setDisplay(nullptr);
            return;
        }
        Bone* hostBone = host->getParentBone();
        host = hostBone ? hostBone->getArmature() : nullptr;
    }
    decoDisplay->setDisplay(Armature::create(name, bone));
}

void DisplayFactory::addParticleDisplay(Bone* bone, DecorativeDisplay* decoDisplay, DisplayData* displayData)
{
    ParticleDisplayData* data = ParticleDisplayData::create();
    data->copy(displayData);
    decoDisplay->setDisplayData(data);
    createParticleDisplay(bone, decoDisplay);
}

void DisplayFactory::createParticleDisplay(Bone* bone, DecorativeDisplay* decoDisplay)
{
    const std::string& file = decoDisplay->getDisplayData()->displayName;
    cc::ParticleSystemQuad* system = cc::ParticleSystemQuad::create(file);
    if (!system) {
        cc::log("Armature: particle display %s could not be loaded", file.c_str());
        decoDisplay->setDisplay(nullptr);
        return;
    }
    // The system is taken off any parent and its scheduled work stopped before the armature is
    // linked, because updateParticleDisplay advances it by hand.
    system->removeFromParent();
    system->cleanup();
    // The armature is the system's parent without the system being its
    // child, so that the system finds its place in the world.
    if (Armature* armature = bone ? bone->getArmature() : nullptr)
        system->setParent(armature);
    decoDisplay->setDisplay(system);
}

void DisplayFactory::updateParticleDisplay(Bone* bone, cc::Node* display, float dt)
{
    BaseData pose;
    // Position and scale are the only parts of the pose passed on; the bone's rotation and skew
    // are not applied to the system. The position is in armature space, which fits because the
    // armature is the system's parent.
    TransformUtils::fromMat4(bone->getNodeToArmatureTransform(), pose);
    display->setPosition(pose.x, pose.y);
    display->setScaleX(pose.scaleX);
    display->setScaleY(pose.scaleY);
    display->update(dt);
}

} // namespace ccs
