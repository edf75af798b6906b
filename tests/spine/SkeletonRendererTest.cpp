// The skeleton renderer on Mesa: region attachments land on their pixels,
// batching by texture and blend mode, vertex colours, bounding box, skins.

#include "spine/SpineNodeSupport.h"

#include "spine/PolygonBatch.h"
#include "spine/SkeletonRenderer.h"
#include "spine/runtime/Atlas.h"
#include "spine/runtime/Attachment.h"
#include "spine/runtime/Skeleton.h"
#include "spine/runtime/SkeletonData.h"
#include "spine/runtime/SkeletonJson.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

using namespace spine;
using namespace corvid::test;

namespace {

// Loads the hero skeleton into a renderer node, draws single frames through the Mesa fixture and
// compares pixels, draw counts, vertex colours and bounds with values worked out in the tests.
// Expected shapes are four-corner quads taken from the skeleton's own world vertices, so their
// geometry follows the fixture files. Nodes go through keep(), which retains them until TearDown
// unless a test releases them earlier. A frame must be drawn before pixels or batch vertices are
// read. The last test uses a polygon batch directly and needs no skeleton.
struct RendererQuad {
    float x[4], y[4];
};

// Signed distance of p from the quad's border: positive inside.
float rendererInsideBy(const RendererQuad& q, float px, float py)
{
    // Shoelace sum, twice the signed area. Only its sign matters: it lets the same distance
    // formula serve corners listed clockwise or counter-clockwise.
    float area = 0;
    for (int i = 0; i < 4; ++i)
        area += q.x[i] * q.y[(i + 1) % 4] - q.x[(i + 1) % 4] * q.y[i];
    const float sign = area > 0 ? 1.0f : -1.0f;
    float least = FLT_MAX;
    for (int i = 0; i < 4; ++i) {
        const int j = (i + 1) % 4;
        const float ex = q.x[j] - q.x[i], ey = q.y[j] - q.y[i];
        // The cross product divided by the edge length is the distance to the edge's line. In a
        // counter-clockwise square of side 10 at the origin, point (3, 2) gives 10 * 2 / 10 = 2
        // for the bottom edge, which is also the least of the four. Taking the least works only
        // for convex quads with no zero-length edge.
        const float d = sign * (ex * (py - q.y[i]) - ey * (px - q.x[i])) / std::hypot(ex, ey);
        least = std::min(least, d);
    }
    return least;
}

// The offset moves skeleton coordinates to the node's place on the surface. The slot must exist
// and hold a region attachment, because the cast does not check it.
RendererQuad rendererRegionQuad(const Skeleton& skeleton, const char* slotName, float dx, float dy)
{
    const Slot* slot = const_cast<Skeleton&>(skeleton).findSlot(slotName);
    float v[8];
    static_cast<const RegionAttachment*>(slot->attachment)->computeWorldVertices(slot->bone, v);
    RendererQuad q;
    for (int i = 0; i < 4; ++i) {
        q.x[i] = v[2 * i] + dx;
        q.y[i] = v[2 * i + 1] + dy;
    }
    return q;
}

class SkeletonRendererTest : public SpineNodeTest {};

TEST_F(SkeletonRendererTest, RegionAttachmentsLandOnTheirPixels)
{
    SkeletonRenderer* node = keep(SkeletonRenderer::createWithFile(heroJson(), heroAtlas()));
    ASSERT_TRUE(node);
    node->setPosition(8, 8);
    Skeleton* skeleton = node->getSkeleton();
    // The pixel loop knows only body and head colours, so the other two slots are emptied first.
    ASSERT_TRUE(skeleton->setAttachment("cape", ""));
    ASSERT_TRUE(skeleton->setAttachment("flag", ""));
    frame(node);

    const RendererQuad body = rendererRegionQuad(*skeleton, "body", 8, 8);
    const RendererQuad head = rendererRegionQuad(*skeleton, "head", 8, 8);
    // The head's top half (upper left to upper right: BL, UL, UR, BR) is
    // blue, its bottom half yellow; it is drawn over the body.
    RendererQuad top = head, bottom = head;
    // Pass 0 halves the left edge (corners 0 and 1), pass 1 the right edge (3 and 2). The
    // midpoints replace the lower corners of the top half and the upper corners of the bottom
    // half, so both halves keep the corner order.
    for (int k : {0, 1}) {
        const float mx = (head.x[k == 0 ? 0 : 3] + head.x[k == 0 ? 1 : 2]) / 2;
        const float my = (head.y[k == 0 ? 0 : 3] + head.y[k == 0 ? 1 : 2]) / 2;
        const int topIndex = k == 0 ? 0 : 3, bottomIndex = k == 0 ? 1 : 2;
        top.x[topIndex] = mx;
        top.y[topIndex] = my;
        bottom.x[bottomIndex] = mx;
        bottom.y[bottomIndex] = my;
    }
    int checked[4] = {};
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            // Coverage is decided at pixel centres, hence the half.
            const float cx = x + 0.5f, cy = y + 0.5f;
            uint32_t expected;
            int kind;
            // The head is tested before the body because it covers it. Centres less than one pixel
            // from a border or from the seam between the halves are skipped, as rasterisation may
            // go either way there: a centre 0.4 inside the head's edge fails both halves, then
            // meets the > -1 test and is passed over.
            if (rendererInsideBy(top, cx, cy) >= 1)
                expected = rgba(0, 0, 255), kind = 0;
            else if (rendererInsideBy(bottom, cx, cy) >= 1)
                expected = rgba(255, 255, 0), kind = 1;
            else if (rendererInsideBy(head, cx, cy) > -1)
                continue;
            else if (rendererInsideBy(body, cx, cy) >= 1)
                expected = rgba(255, 0, 0), kind = 2;
            else if (rendererInsideBy(body, cx, cy) > -1)
                continue;
            else
                expected = rgba(0, 0, 0), kind = 3;
            ++checked[kind];
            ASSERT_EQ(expected, px(x, y)) << "pixel " << x << ", " << y;
        }
    }
    // Without this, a wrong quad that left a colour almost no pixels to compare could still pass.
    for (int count : checked)
        EXPECT_GT(count, 20);
}

TEST_F(SkeletonRendererTest, OneDrawPerRunOfTextureAndBlendMode)
{
    SkeletonRenderer* node = keep(SkeletonRenderer::createWithFile(heroJson(), heroAtlas()));
    ASSERT_TRUE(node);
    // body, cape (normal), flag (additive), head (normal); the bounding box
    // is not drawn.
    EXPECT_EQ(3, frame(node));

    // The same skeleton with every slot normal: one draw.
    std::unique_ptr<Atlas> atlas = Atlas::createFromFile(heroAtlas());
    ASSERT_TRUE(atlas);
    SkeletonJson json(atlas.get());
    std::unique_ptr<SkeletonData> data = json.readSkeletonDataFile(heroJson());
    ASSERT_TRUE(data);
    // Changed before the node is built. The flag's additive mode was what split the run, so now
    // all slots can share one draw.
    data->slots[size_t(data->findSlotIndex("flag"))].blendMode = BlendMode::Normal;
    SkeletonRenderer* plain = keep(SkeletonRenderer::createWithData(data.get()));
    ASSERT_TRUE(plain);
    EXPECT_EQ(1, frame(plain));
    // Draws of both nodes are gone before the data and the atlas.
    for (cc::Ref* r : kept)
        r->release();
    // Emptied so that TearDown does not release the same nodes again.
    kept.clear();
    // Drops the autorelease pool's references too, so the nodes do not wait for TearDown, which
    // runs after the local data and atlas are destroyed.
    cc::PoolManager::getInstance()->getCurrentPool()->clear();
}

TEST_F(SkeletonRendererTest, VertexColoursFollowPremultipliedAlpha)
{
    SkeletonRenderer* node = keep(SkeletonRenderer::createWithFile(heroJson(), heroAtlas()));
    ASSERT_TRUE(node);
    Skeleton* skeleton = node->getSkeleton();
    for (const char* slot : {"cape", "flag", "head"})
        skeleton->setAttachment(slot, "");
    // Half alpha gives 0.5 * 255 = 127.5, cut to 127. With premultiplied alpha the white RGB is
    // scaled to 127 as well; otherwise it stays 255.
    skeleton->findSlot("body")->a = 0.5f;
    struct Case {
        bool premultiplied;
        cc::Color4B colour;
    } cases[] = {{true, cc::Color4B(127, 127, 127, 127)}, {false, cc::Color4B(255, 255, 255, 127)}};
    for (const Case& c : cases) {
        node->setOpacityModifyRGB(c.premultiplied);
        EXPECT_EQ(c.premultiplied, node->isOpacityModifyRGB());
        EXPECT_EQ(1, frame(node));
        // Only the body is still attached, so vertex 0 belongs to it. The batch is filled by the
        // frame just drawn.
        const cc::Color4B got = node->getBatch()->getVertices()[0].colors;
        EXPECT_EQ(c.colour.r, got.r);
        EXPECT_EQ(c.colour.g, got.g);
        EXPECT_EQ(c.colour.b, got.b);
        EXPECT_EQ(c.colour.a, got.a);
    }
}

TEST_F(SkeletonRendererTest, BoundingBoxCoversTheDrawnVertices)
{
    SkeletonRenderer* node = keep(SkeletonRenderer::createWithFile(heroJson(), heroAtlas()));
    ASSERT_TRUE(node);
    node->setPosition(10, 20);
    node->setScale(2);
    Skeleton* skeleton = node->getSkeleton();
    // Everything left of and below the origin.
    skeleton->bones[0]->x = -100;
    // With all vertices negative, a maximum wrongly started at 0 or FLT_MIN would never be
    // replaced and would show up below.
    skeleton->bones[0]->y = -100;
    skeleton->updateWorldTransform();

    float minX = FLT_MAX, minY = FLT_MAX, maxX = -FLT_MAX, maxY = -FLT_MAX;
    for (const char* name : {"body", "head"}) {
        const RendererQuad q = rendererRegionQuad(*skeleton, name, 0, 0);
        for (int i = 0; i < 4; ++i) {
            minX = std::min(minX, q.x[i]), maxX = std::max(maxX, q.x[i]);
            minY = std::min(minY, q.y[i]), maxY = std::max(maxY, q.y[i]);
        }
    }
    for (const char* name : {"flag", "cape"}) {
        const Slot* slot = skeleton->findSlot(name);
        // Room for four x, y pairs, so both mesh attachments must have exactly four vertices.
        float v[8];
        if (slot->attachment->type == AttachmentType::Mesh)
            static_cast<const MeshAttachment*>(slot->attachment)->computeWorldVertices(*slot, v);
        else
            static_cast<const SkinnedMeshAttachment*>(slot->attachment)->computeWorldVertices(*slot, v);
        for (int i = 0; i < 8; i += 2) {
            minX = std::min(minX, v[i]), maxX = std::max(maxX, v[i]);
            minY = std::min(minY, v[i + 1]), maxY = std::max(maxY, v[i + 1]);
        }
    }
    const cc::Rect box = node->getBoundingBox();
    // The box is in the parent's space: position plus scale times the local value. A local minimum
    // of -90 would give 10 - 180 = -170. Sizes are scaled but not shifted.
    EXPECT_NEAR(10 + 2 * minX, box.origin.x, 1e-3);
    EXPECT_NEAR(20 + 2 * minY, box.origin.y, 1e-3);
    EXPECT_NEAR(2 * (maxX - minX), box.size.width, 1e-3);
    EXPECT_NEAR(2 * (maxY - minY), box.size.height, 1e-3);
    EXPECT_LT(box.getMaxX(), 10);
    EXPECT_LT(box.getMaxY(), 20);

    for (const char* slot : {"body", "cape", "flag", "head"})
        skeleton->setAttachment(slot, "");
    // With nothing attached the box collapses to the node's position instead of keeping inverted
    // extremes.
    const cc::Rect empty = node->getBoundingBox();
    EXPECT_TRUE(empty.equals(cc::Rect(10, 20, 0, 0)));
}

TEST_F(SkeletonRendererTest, SkinsAndSetupPoseThroughTheNode)
{
    SkeletonRenderer* node = keep(SkeletonRenderer::createWithFile(heroJson(), heroAtlas(), 2));
    ASSERT_TRUE(node);
    EXPECT_FLOAT_EQ(40.0f, node->getSkeleton()->findBone("hip")->data.length);
    EXPECT_TRUE(node->setSkin("alt"));
    EXPECT_EQ("redhead", node->getSkeleton()->findSlot("head")->attachment->name);
    EXPECT_FALSE(node->setSkin("missing"));
    EXPECT_TRUE(node->setSkin(""));
    // Bone and slot are both disturbed so that each reset can be seen to restore its own part and
    // leave the other alone.
    node->getSkeleton()->findBone("hip")->rotation = 5;
    node->getSkeleton()->findSlot("head")->attachment = nullptr;
    node->setBonesToSetupPose();
    EXPECT_FLOAT_EQ(30.0f, node->getSkeleton()->findBone("hip")->rotation);
    EXPECT_EQ(nullptr, node->getSkeleton()->findSlot("head")->attachment);
    node->setSlotsToSetupPose();
    EXPECT_EQ("head", node->getSkeleton()->findSlot("head")->attachment->name);
    // Debug drawing adds lines and points over the same frame.
    node->setDebugBonesEnabled(true);
    node->setDebugSlotsEnabled(true);
    // The skeleton alone takes three draws, so that is the floor whatever the debug shapes add.
    EXPECT_GE(frame(node), 3);
}

TEST_F(SkeletonRendererTest, PolygonBatchRefusesGeometryThatCannotFit)
{
    PolygonBatch* batch = keep(PolygonBatch::create(4));
    ASSERT_TRUE(batch);
    // Five x, y pairs, passed as texture coordinates too. The count given to add() is in floats,
    // so 8 means four points.
    const float points[10] = {0, 0, 1, 0, 1, 1, 0, 1, 2, 2};
    const unsigned short inRange[6] = {0, 1, 2, 2, 3, 0};
    // Index 4 is the first one past four vertices.
    const unsigned short outOfRange[3] = {0, 1, 4};
    const cc::Color4B white(255, 255, 255, 255);
    EXPECT_FALSE(batch->add(nullptr, points, points, 10, inRange, 6, white)); // 5 points > 4
    EXPECT_FALSE(batch->add(nullptr, points, points, 8, outOfRange, 3, white));
    // A refused add leaves nothing behind, so the full four vertices still fit next.
    EXPECT_EQ(0, batch->getVerticesCount());
    EXPECT_TRUE(batch->add(nullptr, points, points, 8, inRange, 6, white));
    EXPECT_EQ(4, batch->getVerticesCount());
    // Counts indices, not triangles: two triangles give 6.
    EXPECT_EQ(6, batch->getTrianglesCount());
    EXPECT_EQ(nullptr, PolygonBatch::create(0));
    // Over a million vertices is more than 16-bit indices can address.
    EXPECT_EQ(nullptr, PolygonBatch::create(1 << 20));
}

} // namespace
