/*
 * Loads a skeleton, advances its clock and draws its slots through a polygon batch. The create
 * functions lead through the initWithFile overloads to initWithData, which builds the skeleton and
 * then calls the virtual initialize for the batch, scratch buffer and shader. Each frame draw only
 * queues a command; renderSkeleton runs later, when the renderer executes it. Drawing and
 * getBoundingBox both get their points from worldVerticesOf, which writes them to the shared
 * _worldVertices, so that buffer holds one attachment at a time and must be read before the next
 * call.
 */
#include "spine/SkeletonRenderer.h"

#include "spine/PolygonBatch.h"
#include "spine/runtime/Atlas.h"
#include "spine/runtime/Attachment.h"
#include "spine/runtime/Skeleton.h"
#include "spine/runtime/SkeletonData.h"
#include "spine/runtime/SkeletonJson.h"

#include "2d/drawnodes/DrawPrimitives.h"
#include "director/Director.h"
#include "base/Log.h"
#include "base/ScriptSupport.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/VertexLayout.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cfloat>

namespace spine {

namespace {

// Counted in vertices; the batch makes room for three times as many indices, here 6000.
constexpr int kBatchCapacity = 2000;
// Counted in floats, so this is room for 500 x, y points before the buffer has to grow.
constexpr size_t kWorldVertices = 1000;

// Null when the attachment has no region, the region no page, or the page no loaded texture;
// renderSkeleton then skips the slot.
cc::Texture2D* pageTexture(const AtlasRegion* region)
{
    return region && region->page ? static_cast<cc::Texture2D*>(region->page->rendererObject) : nullptr;
}

} // namespace

SkeletonRenderer* SkeletonRenderer::createWithFile(const std::string& skeletonDataFile, const std::string& atlasFile,
                                                   float scale)
{
    return cc::createWith<SkeletonRenderer>(
        [&](SkeletonRenderer* n) { return n->initWithFile(skeletonDataFile, atlasFile, scale); });
}

SkeletonRenderer* SkeletonRenderer::createWithFile(const std::string& skeletonDataFile, Atlas* atlas, float scale)
{
    return cc::createWith<SkeletonRenderer>(
        [&](SkeletonRenderer* n) { return n->initWithFile(skeletonDataFile, atlas, scale); });
}

SkeletonRenderer* SkeletonRenderer::createWithData(SkeletonData* skeletonData, bool ownsSkeletonData)
{
    return cc::createWith<SkeletonRenderer>(
        [&](SkeletonRenderer* n) { return n->initWithData(skeletonData, ownsSkeletonData); });
}

SkeletonRenderer::SkeletonRenderer() = default;

// Frees the users before what they use: skeleton, then data, then atlas. _atlas is empty when the
// caller supplied the atlas, and the batch is released to match the retain in initialize.
SkeletonRenderer::~SkeletonRenderer()
{
    // The skeleton refers to its data and the data to the atlas's regions.
    _skeleton.reset();
    if (_ownsSkeletonData)
        delete _skeletonData;
    _atlas.reset();
    if (_batch)
        _batch->release();
}

// The atlas is stored in the node before loading goes on, because the skeleton data will refer to
// its regions for as long as the node lives.
bool SkeletonRenderer::initWithFile(const std::string& skeletonDataFile, const std::string& atlasFile, float scale)
{
    _atlas = Atlas::createFromFile(atlasFile);
    if (!_atlas)
        return false;
    return initWithFile(skeletonDataFile, _atlas.get(), scale);
}

bool SkeletonRenderer::initWithFile(const std::string& skeletonDataFile, Atlas* atlas, float scale)
{
    if (!atlas)
        return false;
    SkeletonJson json(atlas);
    json.scale = scale;
    std::unique_ptr<SkeletonData> data = json.readSkeletonDataFile(skeletonDataFile);
    if (!data) {
        cc::log("Spine: Unable to load skeleton: %s", skeletonDataFile.c_str());
        return false;
    }
    // Ownership passes from the unique_ptr to the node, which records it at once, so a later
    // failure still frees the data in the destructor.
    return initWithData(data.release(), true);
}

bool SkeletonRenderer::initWithData(SkeletonData* skeletonData, bool ownsSkeletonData)
{
    if (!skeletonData)
        return false;
    // Set before initialize, whose override in SkeletonAnimation reads _skeletonData.
    _skeletonData = skeletonData;
    _ownsSkeletonData = ownsSkeletonData;
    _skeleton = std::make_unique<Skeleton>(*skeletonData);
    // A virtual call: for a SkeletonAnimation it also builds the animation state.
    initialize();
    // Without a batch nothing could be drawn, so init reports failure.
    return _batch != nullptr;
}

void SkeletonRenderer::initialize()
{
    _worldVertices.assign(kWorldVertices, 0.0f);
    _batch = PolygonBatch::create(kBatchCapacity);
    // create returns an autoreleased object, which would vanish after the frame without this
    // reference.
    if (_batch)
        _batch->retain();
    // This blend function expects colours already multiplied by alpha, and the next line makes
    // renderSkeleton multiply them. Changing one without the other gives wrong brightness on
    // translucent slots.
    _blendFunc = cc::BlendFunc::ALPHA_PREMULTIPLIED;
    setOpacityModifyRGB(true);
    if (cc::GLProgram* program =
            cc::GLProgramCache::getInstance()->getGLProgram(cc::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR))
        setGLProgramState(cc::GLProgramState::getOrCreateWithGLProgram(program));
}

// Advances only the skeleton's own time; it neither poses bones nor recomputes world transforms.
void SkeletonRenderer::update(float delta)
{
    if (_skeleton)
        _skeleton->update(delta * _timeScale);
}

void SkeletonRenderer::draw(cc::Renderer* renderer, const cc::Mat4& transform, uint32_t flags)
{
    _drawCommand.init(_globalZOrder);
    // The command runs after draw has returned, so the matrix and flags are captured by value. The
    // node is captured as a bare pointer and the command is a member, so the node must still exist
    // when the renderer gets to it.
    _drawCommand.func = [this, transform, flags]() { renderSkeleton(transform, flags); };
    renderer->addCommand(&_drawCommand);
}

cc::Texture2D* SkeletonRenderer::getTexture(const RegionAttachment* attachment) const
{
    return pageTexture(attachment->rendererObject);
}

cc::Texture2D* SkeletonRenderer::getTexture(const MeshAttachment* attachment) const
{
    return pageTexture(attachment->rendererObject);
}

cc::Texture2D* SkeletonRenderer::getTexture(const SkinnedMeshAttachment* attachment) const
{
    return pageTexture(attachment->rendererObject);
}

// The counts returned are floats, two per point. Passing null for uvs asks for points only and
// leaves the other outputs untouched, as getBoundingBox does; with a non-null uvs the other three
// pointers must be valid too.
int SkeletonRenderer::worldVerticesOf(const Slot& slot, const float** uvs, const unsigned short** triangles,
                                      int* trianglesCount, cc::Texture2D** texture) const
{
    const Attachment* attachment = slot.attachment;
    if (!attachment)
        return 0;
    // Growing can move the buffer, so pointers taken from it earlier must not be kept across a
    // call.
    auto room = [this](int floats) {
        // Larger meshes than the usual scratch: grown once, kept.
        if (_worldVertices.size() < size_t(floats))
            _worldVertices.resize(size_t(floats));
        return _worldVertices.data();
    };
    switch (attachment->type) {
    case AttachmentType::Region: {
        auto* region = static_cast<const RegionAttachment*>(attachment);
        // A region is a quad: four corners make 8 floats, and 6 indices make two triangles.
        region->computeWorldVertices(slot.bone, room(8));
        if (uvs) {
            *uvs = region->uvs;
            *triangles = RegionAttachment::triangles;
            *trianglesCount = 6;
            *texture = getTexture(region);
        }
        return 8;
    }
    case AttachmentType::Mesh: {
        auto* mesh = static_cast<const MeshAttachment*>(attachment);
        mesh->computeWorldVertices(slot, room(mesh->verticesCount));
        if (uvs) {
            *uvs = mesh->uvs.data();
            *triangles = mesh->triangles.data();
            *trianglesCount = mesh->trianglesCount;
            *texture = getTexture(mesh);
        }
        return mesh->verticesCount;
    }
    case AttachmentType::SkinnedMesh: {
        auto* mesh = static_cast<const SkinnedMeshAttachment*>(attachment);
        // Sized by the texture coordinates: each output point has one u, v pair, so the two float
        // counts are equal.
        mesh->computeWorldVertices(slot, room(mesh->uvsCount));
        if (uvs) {
            *uvs = mesh->uvs.data();
            *triangles = mesh->triangles.data();
            *trianglesCount = mesh->trianglesCount;
            *texture = getTexture(mesh);
        }
        return mesh->uvsCount;
    }
    // Bounding boxes are not drawn, so they yield 0 like an empty slot and also stay out of
    // getBoundingBox.
    case AttachmentType::BoundingBox:
        break;
    }
    return 0;
}

void SkeletonRenderer::renderSkeleton(const cc::Mat4& transform, uint32_t)
{
    if (!_skeleton || !_batch)
        return;
    if (cc::GLProgramState* state = getGLProgramState())
        state->apply(transform);

    Skeleton& skeleton = *_skeleton;
    const cc::Color3B& color = getColor();
    // The node's tint and displayed opacity replace the skeleton's own colour on every draw, so
    // values set directly on the skeleton do not last. A component of 51 becomes 0.2.
    skeleton.r = color.r / 255.0f;
    skeleton.g = color.g / 255.0f;
    skeleton.b = color.b / 255.0f;
    skeleton.a = getDisplayedOpacity() / 255.0f;

    // Matches none of the modes handled below, so the first visible slot sets the blend function
    // whatever GL had before.
    int blendMode = -1;
    for (Slot* slot : skeleton.drawOrder) {
        const float* uvs = nullptr;
        const unsigned short* triangles = nullptr;
        int trianglesCount = 0;
        cc::Texture2D* texture = nullptr;
        const int floatCount = worldVerticesOf(*slot, &uvs, &triangles, &trianglesCount, &texture);
        // Skipped before its blend mode is looked at, so an invisible slot does not split a batch.
        if (!floatCount || !texture)
            continue;
        // The colour is a field of each concrete attachment type, so it has to be fetched through
        // the matching cast.
        float ar = 1, ag = 1, ab = 1, aa = 1;
        switch (slot->attachment->type) {
        case AttachmentType::Region: {
            auto* a = static_cast<const RegionAttachment*>(slot->attachment);
            ar = a->r, ag = a->g, ab = a->b, aa = a->a;
            break;
        }
        case AttachmentType::Mesh: {
            auto* a = static_cast<const MeshAttachment*>(slot->attachment);
            ar = a->r, ag = a->g, ab = a->b, aa = a->a;
            break;
        }
        case AttachmentType::SkinnedMesh: {
            auto* a = static_cast<const SkinnedMeshAttachment*>(slot->attachment);
            ar = a->r, ag = a->g, ab = a->b, aa = a->a;
            break;
        }
        case AttachmentType::BoundingBox:
            break;
        }

        const int mode = int(slot->data.blendMode);
        if (mode != blendMode) {
            // Pending triangles belong to the previous mode and must reach GL before the blend
            // function changes.
            _batch->flush();
            blendMode = mode;
            switch (mode) {
            case 1:
                // Additive: the destination is kept whole. Premultiplied colours already contain
                // alpha, so the source factor is then one.
                cc::GL::blendFunc(_premultipliedAlpha ? GL_ONE : GL_SRC_ALPHA, GL_ONE);
                break;
            case 2:
                cc::GL::blendFunc(GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA);
                break;
            case 3:
                cc::GL::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_COLOR);
                break;
            default:
                // Other modes use the node's blend function, the one setBlendFunc changes.
                cc::GL::blendFunc(_blendFunc.src, _blendFunc.dst);
                break;
            }
        }

        // Alpha is cut to a whole number first and then reused as the colour scale. With a
        // skeleton alpha of 0.5 and everything else 1, alpha is 127; full red becomes 127 when
        // premultiplied and 255 when not.
        const int alpha = int(skeleton.a * slot->a * aa * 255);
        const float multiplier = _premultipliedAlpha ? float(alpha) : 255.0f;
        cc::Color4B c;
        c.r = uint8_t(int(ar * skeleton.r * slot->r * multiplier));
        c.g = uint8_t(int(ag * skeleton.g * slot->g * multiplier));
        c.b = uint8_t(int(ab * skeleton.b * slot->b * multiplier));
        c.a = uint8_t(alpha);
        _batch->add(texture, _worldVertices.data(), uvs, floatCount, triangles, trianglesCount, c);
    }
    // Draws what the last run of slots left pending, and does so before the debug shapes so that
    // they appear on top.
    _batch->flush();

    if (_debugSlots || _debugBones) {
        cc::Director* director = cc::Director::getInstance();
        director->pushMatrix(cc::MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
        // The points are in the node's space, so the node's matrix is put on the stack for the
        // debug shapes and popped at the end.
        director->loadMatrix(cc::MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, transform);
        if (_debugSlots) {
            cc::DrawPrimitives::drawColor4B(0, 0, 255, 255);
            cc::GL::lineWidth(1);
            for (Slot* slot : skeleton.drawOrder) {
                if (!slot->attachment || slot->attachment->type != AttachmentType::Region)
                    continue;
                // Writes to the buffer without a size check: initialize gave it 1000 floats, it
                // only ever grows, and a region needs 8.
                static_cast<const RegionAttachment*>(slot->attachment)
                    ->computeWorldVertices(slot->bone, _worldVertices.data());
                const float* w = _worldVertices.data();
                const cc::Vec2 points[4] = {cc::Vec2(w[0], w[1]), cc::Vec2(w[2], w[3]), cc::Vec2(w[4], w[5]),
                                            cc::Vec2(w[6], w[7])};
                cc::DrawPrimitives::drawPoly(points, 4, true);
            }
        }
        if (_debugBones) {
            cc::GL::lineWidth(2);
            cc::DrawPrimitives::drawColor4B(255, 0, 0, 255);
            for (const auto& bone : skeleton.bones) {
                // The tip is the point (length, 0) carried through the bone's world matrix. With
                // length 10, a 0, c 1 and origin (5, 5) it lands at (5, 15).
                const float x = bone->data.length * bone->a + bone->worldX;
                const float y = bone->data.length * bone->c + bone->worldY;
                cc::DrawPrimitives::drawLine(cc::Vec2(bone->worldX, bone->worldY), cc::Vec2(x, y));
            }
            cc::DrawPrimitives::setPointSize(4);
            cc::DrawPrimitives::drawColor4B(0, 0, 255, 255);
            for (size_t i = 0; i < skeleton.bones.size(); ++i) {
                const Bone& bone = *skeleton.bones[i];
                cc::DrawPrimitives::drawPoint(cc::Vec2(bone.worldX, bone.worldY));
                // The colour changes after the first point, so bone 0 is blue and the others are
                // green.
                if (i == 0)
                    cc::DrawPrimitives::drawColor4B(0, 255, 0, 255);
            }
            cc::GL::lineWidth(1);
        }
        director->popMatrix(cc::MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    }
}

// Gives the box in the parent's space, from the node's position and scale and the world transforms
// as last computed.
cc::Rect SkeletonRenderer::getBoundingBox() const
{
    // Inverted limits, so the first point replaces all four.
    float minX = FLT_MAX, minY = FLT_MAX, maxX = -FLT_MAX, maxY = -FLT_MAX;
    const float scaleX = getScaleX(), scaleY = getScaleY();
    if (_skeleton) {
        for (const auto& slot : _skeleton->slots) {
            const int floatCount = worldVerticesOf(*slot, nullptr, nullptr, nullptr, nullptr);
            for (int i = 0; i + 1 < floatCount; i += 2) {
                // Scaled before comparing, so a negative scale still gives a positive size: x from
                // 10 to 30 at scale -2 runs from -60 to -20, width 40.
                const float x = _worldVertices[size_t(i)] * scaleX, y = _worldVertices[size_t(i) + 1] * scaleY;
                minX = std::min(minX, x);
                minY = std::min(minY, y);
                maxX = std::max(maxX, x);
                maxY = std::max(maxY, y);
            }
        }
    }
    const cc::Vec2& position = getPosition();
    // Still inverted only when no slot gave a point; the result is then an empty box at the node's
    // position.
    if (minX > maxX)
        return cc::Rect(position.x, position.y, 0, 0);
    return cc::Rect(position.x + minX, position.y + minY, maxX - minX, maxY - minY);
}

void SkeletonRenderer::onEnter()
{
    // When the script handles the event, both the base call and the scheduling below are skipped.
    if (_scriptType == cc::kScriptTypeJavascript && cc::ScriptEngineManager::sendNodeEvent(this, cc::kNodeOnEnter))
        return;
    Node::onEnter();
    // Has update called each frame while the node is in a running scene; onExit undoes it.
    scheduleUpdate();
}

void SkeletonRenderer::onExit()
{
    if (_scriptType == cc::kScriptTypeJavascript && cc::ScriptEngineManager::sendNodeEvent(this, cc::kNodeOnExit))
        return;
    Node::onExit();
    unscheduleUpdate();
}

// Like the two resets below, does nothing before a skeleton has been loaded.
void SkeletonRenderer::setToSetupPose()
{
    if (_skeleton)
        _skeleton->setToSetupPose();
}

void SkeletonRenderer::setBonesToSetupPose()
{
    if (_skeleton)
        _skeleton->setBonesToSetupPose();
}

void SkeletonRenderer::setSlotsToSetupPose()
{
    if (_skeleton)
        _skeleton->setSlotsToSetupPose();
}

// Also false when no skeleton has been loaded.
bool SkeletonRenderer::setSkin(const std::string& skinName)
{
    return _skeleton && _skeleton->setSkinByName(skinName);
}

} // namespace spine
