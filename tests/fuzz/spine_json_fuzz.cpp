// Skeleton JSON: whatever reads must pose, animate and compute the world
// vertices of every attachment without leaving its buffers. Regions come
// from a fixed atlas (no textures).

#include "FuzzSupport.h"

#include "spine/runtime/Animation.h"
#include "spine/runtime/AnimationState.h"
#include "spine/runtime/Atlas.h"
#include "spine/runtime/Attachment.h"
#include "spine/runtime/Skeleton.h"
#include "spine/runtime/SkeletonData.h"
#include "spine/runtime/SkeletonJson.h"
#include "spine/runtime/Skin.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Reads the input as skeleton JSON against a small built-in atlas and drives the result through
// the runtime. Up to four animations are queued and played for eight frames; then each skin is put
// on in turn and its attachments' vertices are computed into a buffer sized for each one. Input
// that does not read ends the run quietly, while a mesh that breaks its size or index rules
// aborts.
const char kAtlas[] = "\nhero.png\nsize: 64,16\nformat: RGBA8888\nfilter: Nearest,Nearest\nrepeat: none\n"
                      "body\n  rotate: false\n  xy: 0, 0\n  size: 12, 12\n  orig: 16, 16\n  offset: 2, 2\n"
                      "head\n  rotate: true\n  xy: 16, 0\n  size: 16, 8\n"
                      "flag\n  xy: 32, 0\n  size: 12, 12\n"
                      "cape\n  xy: 48, 0\n  size: 12, 12\n";

void spineFuzzVertices(const spine::Skeleton& skeleton, const spine::Skin& skin)
{
    std::vector<float> out;
    for (const auto& entry : skin.entries()) {
        // The first half of the key is the slot index; at() throws on a bad one instead of reading
        // past the slots.
        const spine::Slot& slot = *skeleton.slots.at(size_t(entry.first.first));
        const spine::Attachment* a = entry.second.get();
        switch (a->type) {
        case spine::AttachmentType::Region:
            // Four corners, each an x and a y.
            out.assign(8, 0);
            static_cast<const spine::RegionAttachment*>(a)->computeWorldVertices(slot.bone, out.data());
            break;
        case spine::AttachmentType::BoundingBox: {
            auto* box = static_cast<const spine::BoundingBoxAttachment*>(a);
            out.assign(box->vertices.size(), 0);
            box->computeWorldVertices(slot.bone, out.data());
            break;
        }
        case spine::AttachmentType::Mesh: {
            auto* mesh = static_cast<const spine::MeshAttachment*>(a);
            if (mesh->uvs.size() != size_t(mesh->verticesCount))
                std::abort();
            out.assign(size_t(mesh->verticesCount), 0);
            mesh->computeWorldVertices(slot, out.data());
            // verticesCount counts floats, and point t starts at float t * 2. With a count of 8,
            // indices 0 to 3 pass and 4 aborts.
            for (unsigned short t : mesh->triangles)
                if (t * 2 >= mesh->verticesCount)
                    std::abort();
            break;
        }
        case spine::AttachmentType::SkinnedMesh: {
            auto* mesh = static_cast<const spine::SkinnedMeshAttachment*>(a);
            out.assign(size_t(mesh->uvsCount), 0);
            mesh->computeWorldVertices(slot, out.data());
            for (unsigned short t : mesh->triangles)
                if (t * 2 >= mesh->uvsCount)
                    std::abort();
            break;
        }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    corvid::fuzz::quietLog();
    // Built once and kept between inputs, so it outlives every reader given its raw pointer.
    static const std::unique_ptr<spine::Atlas> atlas =
        spine::Atlas::create(kAtlas, std::strlen(kAtlas), "", nullptr, false);
    if (!atlas)
        std::abort();
    spine::SkeletonJson json(atlas.get());
    std::unique_ptr<spine::SkeletonData> skeletonData =
        json.readSkeletonData(reinterpret_cast<const char*>(data), size);
    if (!skeletonData)
        return 0;
    spine::Skeleton skeleton(*skeletonData);
    spine::AnimationStateData stateData(*skeletonData);
    spine::AnimationState state(stateData);
    // Each animation gets its own track, so they overlap; tracks 0 and 2 loop, 1 and 3 do not.
    for (size_t i = 0; i < skeletonData->animations.size() && i < 4; ++i)
        state.addAnimation(int(i), skeletonData->animations[i].get(), i % 2 == 0, 0);
    // The two low bits of the frame give four flip pairs, so eight frames go through each pair
    // twice.
    for (int frame = 0; frame < 8; ++frame) {
        // Every mirror of the skeleton, for the IK solver's flipped frames.
        skeleton.flipX = (frame & 1) != 0;
        skeleton.flipY = (frame & 2) != 0;
        state.update(0.3f);
        state.apply(skeleton);
        skeleton.updateWorldTransform();
    }
    for (const auto& skin : skeletonData->skins) {
        // The skin goes on first, so the slots return to their setup pose with it in place.
        skeleton.setSkin(skin.get());
        skeleton.setSlotsToSetupPose();
        spineFuzzVertices(skeleton, *skin);
    }
    return 0;
}
