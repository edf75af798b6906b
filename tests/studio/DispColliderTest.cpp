// Collision bodies of sprite displays: one body per contour with one zero
// vertex per contour vertex, the transform of every vertex while active,
// the last vertices kept while inactive, the list following the contour's
// length, and detectors on a bone following the bone and the armature.
#include "studio/DispTestSupport.h"

#include "studio/ColliderDetector.h"

#include <cmath>

using namespace corvid::test;

namespace {

ccs::ContourData* dispContour(const std::vector<cc::Vec2>& vertices)
{
    ccs::ContourData* c = ccs::ContourData::create();
    for (const cc::Vec2& v : vertices)
        c->addVertex(v);
    return c;
}

// A turn by 90 degrees counter-clockwise, then a move by (tx, ty).
cc::Mat4 dispQuarterTurn(float tx, float ty)
{
    cc::Mat4 m;
    m.m[0] = 0;
    m.m[1] = 1;
    m.m[4] = -1;
    m.m[5] = 0;
    m.m[12] = tx;
    m.m[13] = ty;
    return m;
}

void dispExpectVertices(const std::vector<cc::Vec2>& got, const std::vector<cc::Vec2>& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, 1e-4) << "vertex " << i;
        EXPECT_NEAR(got[i].y, want[i].y, 1e-4) << "vertex " << i;
    }
}

TEST(DispColliderDetectorTest, BodiesCarryTheirContoursThroughTheTransform)
{
    cc::AutoreleasePool pool("collider test");
    ccs::ContourData* square = dispContour({{-2, -2}, {2, -2}, {2, 2}, {-2, 2}});
    ccs::ContourData* triangle = dispContour({{0, 0}, {3, 0}, {0, 1}});
    ccs::ColliderDetector* detector = ccs::ColliderDetector::create(nullptr);
    ASSERT_NE(detector, nullptr);
    cc::Vector<ccs::ContourData*> contours{square, triangle};
    detector->addContourDataList(contours);

    const auto& bodies = detector->getColliderBodyList();
    ASSERT_EQ(bodies.size(), 2);
    EXPECT_EQ(bodies.at(0)->getContourData(), square);
    EXPECT_EQ(bodies.at(1)->getContourData(), triangle);
    // Zero vertices until the first update, and none while inactive.
    dispExpectVertices(bodies.at(0)->getCalculatedVertexList(), std::vector<cc::Vec2>(4, cc::Vec2::ZERO));
    detector->updateTransform(dispQuarterTurn(10, 20));
    dispExpectVertices(bodies.at(1)->getCalculatedVertexList(), std::vector<cc::Vec2>(3, cc::Vec2::ZERO));

    detector->setActive(true);
    detector->updateTransform(dispQuarterTurn(10, 20));
    dispExpectVertices(bodies.at(0)->getCalculatedVertexList(), {{12, 18}, {12, 22}, {8, 22}, {8, 18}});
    dispExpectVertices(bodies.at(1)->getCalculatedVertexList(), {{10, 20}, {10, 23}, {9, 20}});

    // Inactive again: the last vertices stay.
    detector->setActive(false);
    detector->updateTransform(cc::Mat4::IDENTITY);
    dispExpectVertices(bodies.at(1)->getCalculatedVertexList(), {{10, 20}, {10, 23}, {9, 20}});

    // A contour that grows or shrinks after its body was made: the list
    // follows its length.
    detector->setActive(true);
    triangle->addVertex(cc::Vec2(1, 1));
    detector->updateTransform(cc::Mat4::IDENTITY);
    dispExpectVertices(bodies.at(1)->getCalculatedVertexList(), {{0, 0}, {3, 0}, {0, 1}, {1, 1}});
    square->vertices.resize(1);
    detector->updateTransform(cc::Mat4::IDENTITY);
    dispExpectVertices(bodies.at(0)->getCalculatedVertexList(), {{-2, -2}});

    // The bodies hold their contours until the detector goes.
    triangle->retain();
    detector->retain();
    pool.clear();
    const unsigned withBody = triangle->getReferenceCount();
    detector->release();
    EXPECT_EQ(triangle->getReferenceCount(), withBody - 1);
    triangle->release();
}

class DispColliderTest : public DispTest {};

TEST_F(DispColliderTest, DetectorsFollowTheBoneAndTheArmature)
{
    // Contours lie around the texture's pivot.
    dispTexture("quad", 0.25f, 0.5f, {{{0, 0}, {2, 0}, {2, 1}, {0, 1}}});
    DispPose skin;
    skin.x = 1;
    dispRegister("body", {{"b", "", dispTurn(10, 5, float(M_PI / 2)), {dispSprite("quad.png", skin), dispSprite("bar.png")}}});
    ccs::Armature* a = armature("body");
    ASSERT_NE(a, nullptr);
    a->setPosition(20, 30);
    ccs::Bone* bone = a->getBone("b");
    ccs::DisplayManager* m = bone->getDisplayManager();
    ccs::ColliderDetector* detector = m->getDecorativeDisplayByIndex(0)->getColliderDetector();
    ASSERT_NE(detector, nullptr);
    EXPECT_EQ(m->getDecorativeDisplayByIndex(1)->getColliderDetector(), nullptr);
    EXPECT_EQ(detector->getBone(), bone);
    const std::vector<cc::Vec2>& vertices = detector->getColliderBodyList().at(0)->getCalculatedVertexList();
    dispExpectVertices(vertices, std::vector<cc::Vec2>(4, cc::Vec2::ZERO));
    EXPECT_EQ(bone->getColliderDetector(), nullptr);

    // Shown: active; a vertex v goes to armature (20, 30) + bone (10, 5) +
    // the bone's quarter turn of (skin offset (1, 0) + v).
    show(a, "b", 0);
    EXPECT_EQ(bone->getColliderDetector(), detector);
    EXPECT_TRUE(detector->getActive());
    dispExpectVertices(vertices, {{30, 36}, {30, 38}, {29, 38}, {29, 36}});

    // Moving only the armature node refreshes them in the next update.
    a->setPosition(0, 0);
    a->visit(renderer, cc::Mat4::IDENTITY, cc::VISIT_TRANSFORM_DIRTY);
    renderer->render();
    a->update(0);
    dispExpectVertices(vertices, {{10, 6}, {10, 8}, {9, 8}, {9, 6}});

    // Another display shown: inactive, the last vertices stay.
    bone->changeDisplayWithIndex(1, false);
    EXPECT_FALSE(detector->getActive());
    a->setPosition(5, 5);
    refresh(a);
    dispExpectVertices(vertices, {{10, 6}, {10, 8}, {9, 8}, {9, 6}});
}

} // namespace
