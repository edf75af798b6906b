/*
 * Turns attachments into what a renderer or hit test needs: texture coordinates inside the atlas
 * page, and vertex positions in world space. Setting a region fills the uvs once; computing world
 * vertices is repeated whenever bones move, and reads the bones' current world matrices, so
 * Skeleton::updateWorldTransform has to run first. A region quad also depends on corner offsets
 * cached by updateOffset, while meshes read their points directly or take deformed ones from the
 * slot.
 */
#include "spine/runtime/Attachment.h"

#include "spine/runtime/Atlas.h"
#include "spine/runtime/Skeleton.h"

#include <cmath>

namespace spine {

namespace {

enum { BLX = 0, BLY, ULX, ULY, URX, URY, BRX, BRY };

// Region-relative uvs (0..1, v down) into the atlas region's rectangle.
void mapUVs(const AtlasRegion* region, const std::vector<float>& regionUVs, std::vector<float>& uvs)
{
    // Sized before the null check, so uvs matches regionUVs even without a region; entries already
    // there keep their old values.
    uvs.resize(regionUVs.size());
    if (!region)
        return;
    const float u = region->u, v = region->v;
    const float width = region->u2 - u, height = region->v2 - v;
    for (size_t i = 0; i + 1 < regionUVs.size(); i += 2) {
        if (region->rotate) {
            // The axes swap for a turned image: its top-left (0, 0) maps to (u, v + height), the
            // packed rectangle's bottom-left.
            uvs[i] = u + regionUVs[i + 1] * width;
            uvs[i + 1] = v + height - regionUVs[i] * height;
        } else {
            uvs[i] = u + regionUVs[i] * width;
            uvs[i + 1] = v + regionUVs[i + 1] * height;
        }
    }
}

// The bone's x axis is the column (a, c), its y axis (b, d).
inline void transform(const Bone& bone, float x, float y, float* out)
{
    out[0] = x * bone.a + y * bone.b + bone.worldX;
    out[1] = x * bone.c + y * bone.d + bone.worldY;
}

} // namespace

const unsigned short RegionAttachment::triangles[6] = {0, 1, 2, 2, 3, 0};

// Builds the box centred on the origin, trims it to the stripped image, then scales, rotates and
// moves it into bone space.
void RegionAttachment::updateOffset()
{
    float regionScaleX = scaleX, regionScaleY = scaleY;
    float localX = -width / 2 * scaleX, localY = -height / 2 * scaleY;
    float regionWidth = width, regionHeight = height;
    // The scale becomes bone units per image pixel. With width 100, originalWidth 50, offsetX 5,
    // region width 40 and scaleX 1, it is 2, so the left edge is -50 + 10 = -40 and the right edge
    // -40 + 80 = 40.
    if (const AtlasRegion* region = rendererObject) {
        // The stripped image covers only part of the original's box.
        regionScaleX = width / float(region->originalWidth) * scaleX;
        regionScaleY = height / float(region->originalHeight) * scaleY;
        localX += region->offsetX * regionScaleX;
        localY += region->offsetY * regionScaleY;
        regionWidth = float(region->width);
        regionHeight = float(region->height);
    } else {
        regionScaleX = scaleX;
        regionScaleY = scaleY;
    }
    const float localX2 = localX + regionWidth * regionScaleX;
    const float localY2 = localY + regionHeight * regionScaleY;
    const float radians = rotation * float(M_PI) / 180.0f;
    const float cosine = std::cos(radians), sine = std::sin(radians);
    // x and y are added to the cosine terms only: each corner coordinate uses exactly one of
    // those, so the translation counts once.
    const float localXCos = localX * cosine + x, localXSin = localX * sine;
    const float localYCos = localY * cosine + y, localYSin = localY * sine;
    const float localX2Cos = localX2 * cosine + x, localX2Sin = localX2 * sine;
    const float localY2Cos = localY2 * cosine + y, localY2Sin = localY2 * sine;
    offset[BLX] = localXCos - localYSin;
    offset[BLY] = localYCos + localXSin;
    offset[ULX] = localXCos - localY2Sin;
    offset[ULY] = localY2Cos + localXSin;
    offset[URX] = localX2Cos - localY2Sin;
    offset[URY] = localY2Cos + localX2Sin;
    offset[BRX] = localX2Cos - localYSin;
    offset[BRY] = localYCos + localX2Sin;
}

// Leaves offset alone, so updateOffset must follow when the region changes. A null region keeps
// the previous uvs.
void RegionAttachment::setRegion(const AtlasRegion* region)
{
    rendererObject = region;
    if (!region)
        return;
    const float u = region->u, v = region->v, u2 = region->u2, v2 = region->v2;
    if (region->rotate) {
        uvs[ULX] = u;
        uvs[ULY] = v2;
        uvs[URX] = u;
        uvs[URY] = v;
        uvs[BRX] = u2;
        uvs[BRY] = v;
        uvs[BLX] = u2;
        uvs[BLY] = v2;
    } else {
        uvs[ULX] = u;
        uvs[ULY] = v;
        uvs[URX] = u2;
        uvs[URY] = v;
        uvs[BRX] = u2;
        uvs[BRY] = v2;
        uvs[BLX] = u;
        uvs[BLY] = v2;
    }
}

void RegionAttachment::computeWorldVertices(const Bone& bone, float* worldVertices) const
{
    for (int i = 0; i < 8; i += 2)
        transform(bone, offset[i], offset[i + 1], worldVertices + i);
}

void BoundingBoxAttachment::computeWorldVertices(const Bone& bone, float* worldVertices) const
{
    for (size_t i = 0; i + 1 < vertices.size(); i += 2)
        transform(bone, vertices[i], vertices[i + 1], worldVertices + i);
}

void MeshAttachment::setRegion(const AtlasRegion* region)
{
    rendererObject = region;
    mapUVs(region, regionUVs, uvs);
}

void MeshAttachment::computeWorldVertices(const Slot& slot, float* worldVertices) const
{
    // The slot's vertices count only if they were made for this very attachment and match in size;
    // otherwise the undeformed points are used. They replace the positions rather than add to
    // them.
    const bool deformed = slot.deformFor == this && slot.attachmentVertices.size() == vertices.size();
    const float* local = deformed ? slot.attachmentVertices.data() : vertices.data();
    // Bounded by verticesCount, which therefore must not exceed vertices.size().
    for (int i = 0; i + 1 < verticesCount; i += 2)
        transform(slot.bone, local[i], local[i + 1], worldVertices + i);
}

void SkinnedMeshAttachment::setRegion(const AtlasRegion* region)
{
    rendererObject = region;
    mapUVs(region, regionUVs, uvs);
}

void SkinnedMeshAttachment::computeWorldVertices(const Slot& slot, float* worldVertices) const
{
    // The reader checked that the lists describe exactly uvsCount / 2 points
    // and that every bone index lies inside the skeleton.
    const auto& skeletonBones = slot.skeleton.bones;
    // A deform key replaces each weight's x, y.
    const bool deformed = slot.deformFor == this && slot.attachmentVertices.size() == weights.size() / 3 * 2;
    // Deform data holds two floats per influence where weights holds three, so w = 6 reads
    // deform[4] and deform[5].
    const float* deform = deformed ? slot.attachmentVertices.data() : nullptr;
    // Both cursors run on across points and are never reset. With bones {2, 0, 3, 1, 0}, the first
    // point blends bones 0 and 3, the second uses bone 0 alone, and w ends at 9.
    size_t b = 0, w = 0;
    for (int v = 0; v + 1 < uvsCount; v += 2) {
        float wx = 0, wy = 0;
        const int count = bones[b++];
        for (int k = 0; k < count; ++k, w += 3) {
            const Bone& bone = *skeletonBones[size_t(bones[b++])];
            const float vx = deform ? deform[w / 3 * 2] : weights[w];
            const float vy = deform ? deform[w / 3 * 2 + 1] : weights[w + 1];
            const float weight = weights[w + 2];
            // Weights are used as stored, without normalising, so a point's weights need to sum to
            // 1 to keep its position unscaled.
            wx += (vx * bone.a + vy * bone.b + bone.worldX) * weight;
            wy += (vx * bone.c + vy * bone.d + bone.worldY) * weight;
        }
        worldVertices[v] = wx;
        worldVertices[v + 1] = wy;
    }
}

} // namespace spine
