#pragma once
// Shared set-up of the bone display tests: the sprite tests' 64 x 64 GL
// surface and renderer, the display sheet (tests/fixtures/studio/display)
// in the sprite-frame cache, and armatures built from data records made
// here in C++ and handed to the data manager.

#include "2d/SpriteTestSupport.h"

#include "studio/Armature.h"
#include "studio/ArmatureDataManager.h"
#include "studio/ArmatureDatas.h"
#include "studio/Bone.h"
#include "studio/DecorativeDisplay.h"
#include "studio/DisplayManager.h"
#include "studio/Skin.h"

#include <cmath>
#include <string>
#include <vector>

namespace corvid::test {

// A pose of a bone or a skin: position, skew (radians), scale, z-order.
struct DispPose {
    float x = 0, y = 0, skewX = 0, skewY = 0, scaleX = 1, scaleY = 1;
    int z = 0;
};

// A pure turn by `radians` counter-clockwise (skew x = -skew y).
inline DispPose dispTurn(float x, float y, float radians)
{
    DispPose p;
    p.x = x;
    p.y = y;
    p.skewX = -radians;
    p.skewY = radians;
    return p;
}

inline void dispApply(ccs::BaseData& data, const DispPose& p)
{
    data.x = p.x;
    data.y = p.y;
    data.skewX = p.skewX;
    data.skewY = p.skewY;
    data.scaleX = p.scaleX;
    data.scaleY = p.scaleY;
    data.zOrder = p.z;
}

inline ccs::SpriteDisplayData* dispSprite(const std::string& name, const DispPose& skin = {})
{
    ccs::SpriteDisplayData* d = ccs::SpriteDisplayData::create();
    d->displayName = name;
    dispApply(d->skinData, skin);
    return d;
}

inline ccs::DisplayData* dispArmatureDisplay(const std::string& name)
{
    ccs::ArmatureDisplayData* d = ccs::ArmatureDisplayData::create();
    d->displayName = name;
    return d;
}

inline ccs::DisplayData* dispParticleDisplay(const std::string& file)
{
    ccs::ParticleDisplayData* d = ccs::ParticleDisplayData::create();
    d->displayName = file;
    return d;
}

struct DispBone {
    std::string name;
    std::string parent;
    DispPose pose;
    std::vector<ccs::DisplayData*> displays;
};

// Armature and (empty) animation data of that name, registered with the
// data manager, in data version 1.0 (skins take their display's own skin
// data, bones' poses are their bind poses).
inline ccs::ArmatureData* dispRegister(const std::string& name, const std::vector<DispBone>& bones,
                                       float dataVersion = 1.0f)
{
    ccs::ArmatureData* armature = ccs::ArmatureData::create();
    armature->name = name;
    armature->dataVersion = dataVersion;
    for (const DispBone& b : bones) {
        ccs::BoneData* bone = ccs::BoneData::create();
        bone->name = b.name;
        bone->parentName = b.parent;
        dispApply(*bone, b.pose);
        for (ccs::DisplayData* d : b.displays)
            bone->addDisplayData(d);
        armature->addBoneData(bone);
    }
    ccs::AnimationData* animation = ccs::AnimationData::create();
    animation->name = name;
    ccs::ArmatureDataManager* manager = ccs::ArmatureDataManager::getInstance();
    manager->addArmatureData(name, armature);
    manager->addAnimationData(name, animation);
    return armature;
}

// Texture data (pivot, contours) of a display name without extension.
inline ccs::TextureData* dispTexture(const std::string& name, float pivotX, float pivotY,
                                     const std::vector<std::vector<cc::Vec2>>& contours = {})
{
    ccs::TextureData* t = ccs::TextureData::create();
    t->name = name;
    t->pivotX = pivotX;
    t->pivotY = pivotY;
    for (const auto& vertices : contours) {
        ccs::ContourData* c = ccs::ContourData::create();
        for (const cc::Vec2& v : vertices)
            c->addVertex(v);
        t->addContourData(c);
    }
    ccs::ArmatureDataManager::getInstance()->addTextureData(name, t);
    return t;
}

inline ::testing::AssertionResult dispSame(const cc::Size& got, const cc::Size& want)
{
    if (got.width == want.width && got.height == want.height)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "size " << got.width << " x " << got.height << ", expected " << want.width
                                         << " x " << want.height;
}

inline ::testing::AssertionResult dispSame(const cc::Rect& got, const cc::Rect& want, float tolerance = 1e-4f)
{
    const float g[4] = {got.origin.x, got.origin.y, got.size.width, got.size.height};
    const float w[4] = {want.origin.x, want.origin.y, want.size.width, want.size.height};
    for (int i = 0; i < 4; ++i) {
        if (std::abs(g[i] - w[i]) > tolerance)
            return ::testing::AssertionFailure() << "rect (" << g[0] << ", " << g[1] << ", " << g[2] << ", " << g[3]
                                                 << "), expected (" << w[0] << ", " << w[1] << ", " << w[2] << ", "
                                                 << w[3] << ")";
    }
    return ::testing::AssertionSuccess();
}

class DispTest : public SpriteRenderTest {
protected:
    void SetUp() override
    {
        SpriteRenderTest::SetUp();
        cc::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(fixture("studio/display/display_sheet.plist"));
        ASSERT_NE(cc::SpriteFrameCache::getInstance()->getSpriteFrameByName("quad.png"), nullptr);
    }
    void TearDown() override
    {
        for (cc::Ref* r : kept)
            r->release();
        kept.clear();
        cc::PoolManager::getInstance()->getCurrentPool()->clear();
        ccs::ArmatureDataManager::destroyInstance();
        SpriteRenderTest::TearDown();
    }

    // A kept armature of the registered data.
    ccs::Armature* armature(const std::string& name) { return keep(ccs::Armature::create(name)); }

    // Shows the bone's display and brings every bone and display of the
    // armature up to date, as a frame in which everything moved would.
    static void show(ccs::Armature* armature, const std::string& bone, int index)
    {
        armature->getBone(bone)->changeDisplayWithIndex(index, false);
        refresh(armature);
    }
    static void refresh(ccs::Armature* armature)
    {
        for (const auto& entry : armature->getBoneDic())
            entry.second->setTransformDirty(true);
        armature->update(0);
    }
};

} // namespace corvid::test
