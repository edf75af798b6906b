#pragma once
// A scene-graph node that owns one runtime skeleton and draws its region,
// mesh and skinned-mesh attachments each frame through a polygon batch:
// attachments sharing a page texture and a blend mode go to GL in one draw.

#include "2d/Node.h"
#include "2d/Protocols.h"
#include "renderer/CustomCommand.h"

#include <memory>
#include <string>
#include <vector>

namespace cc {
class Texture2D;
}

namespace spine {

class Atlas;
class PolygonBatch;
class RegionAttachment;
class MeshAttachment;
class SkinnedMeshAttachment;
class Skeleton;
class SkeletonData;
class Slot;

class SkeletonRenderer : public cc::Node, public cc::BlendProtocol {
public:
    // Null (with a log line) when the atlas or the skeleton file cannot be
    // read or is damaged. Autoreleased.
    static SkeletonRenderer* createWithFile(const std::string& skeletonDataFile, const std::string& atlasFile,
                                            float scale = 1);
    // With an atlas the caller keeps alive (the node does not own it).
    static SkeletonRenderer* createWithFile(const std::string& skeletonDataFile, Atlas* atlas, float scale = 1);
    // Over skeleton data the caller keeps alive; the node disposes it when
    // ownsSkeletonData.
    static SkeletonRenderer* createWithData(SkeletonData* skeletonData, bool ownsSkeletonData = false);

    SkeletonRenderer();
    ~SkeletonRenderer() override;

    bool initWithFile(const std::string& skeletonDataFile, const std::string& atlasFile, float scale = 1);
    bool initWithFile(const std::string& skeletonDataFile, Atlas* atlas, float scale = 1);
    bool initWithData(SkeletonData* skeletonData, bool ownsSkeletonData = false);

    void update(float delta) override;
    void draw(cc::Renderer* renderer, const cc::Mat4& transform, uint32_t flags) override;
    cc::Rect getBoundingBox() const override;
    void onEnter() override;
    void onExit() override;

    // Runs as the node's custom command.
    virtual void renderSkeleton(const cc::Mat4& transform, uint32_t flags);

    void setBlendFunc(const cc::BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const cc::BlendFunc& getBlendFunc() const override { return _blendFunc; }

    virtual cc::Texture2D* getTexture(const RegionAttachment* attachment) const;
    virtual cc::Texture2D* getTexture(const MeshAttachment* attachment) const;
    virtual cc::Texture2D* getTexture(const SkinnedMeshAttachment* attachment) const;

    void setToSetupPose();
    void setBonesToSetupPose();
    void setSlotsToSetupPose();
    // An empty name leaves the default skin only; false when the skeleton
    // data has no skin of that name.
    bool setSkin(const std::string& skinName);

    Skeleton* getSkeleton() const { return _skeleton.get(); }
    void setTimeScale(float scale) { _timeScale = scale; }
    float getTimeScale() const { return _timeScale; }
    void setDebugSlotsEnabled(bool enabled) { _debugSlots = enabled; }
    bool getDebugSlotsEnabled() const { return _debugSlots; }
    void setDebugBonesEnabled(bool enabled) { _debugBones = enabled; }
    bool getDebugBonesEnabled() const { return _debugBones; }
    void setOpacityModifyRGB(bool value) override { _premultipliedAlpha = value; }
    bool isOpacityModifyRGB() const override { return _premultipliedAlpha; }

    PolygonBatch* getBatch() const { return _batch; }

protected:
    // Buffers, blending and program; the skeleton must exist.
    virtual void initialize();

    // The attachment's world points into _worldVertices; returns the float
    // count, with its uvs, triangles and texture (0 when the slot draws
    // nothing).
    int worldVerticesOf(const Slot& slot, const float** uvs, const unsigned short** triangles,
                        int* trianglesCount, cc::Texture2D** texture) const;

    bool _ownsSkeletonData = false;
    std::unique_ptr<Atlas> _atlas;
    cc::CustomCommand _drawCommand;
    cc::BlendFunc _blendFunc = cc::BlendFunc::ALPHA_PREMULTIPLIED;
    PolygonBatch* _batch = nullptr;
    // Scratch for one attachment's world points (grown for larger meshes).
    mutable std::vector<float> _worldVertices;
    bool _premultipliedAlpha = true;
    SkeletonData* _skeletonData = nullptr;
    std::unique_ptr<Skeleton> _skeleton;
    float _timeScale = 1;
    bool _debugSlots = false;
    bool _debugBones = false;
};

} // namespace spine
