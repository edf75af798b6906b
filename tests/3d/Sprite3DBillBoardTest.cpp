// Billboards: the drawn quad faces the camera whatever the node's own
// rotation about x and y (by matrix and by pixels), the two facing modes,
// the fall-backs for degenerate directions, scale and roll, lazy rebuilds
// and the transparent, depth-ordered command.
#include "2d/Camera.h"
#include "2d/Scene.h"
#include "2d/SceneRenderSupport.h"
#include "3d/BillBoard.h"
#include "base/AutoreleasePool.h"
#include "director/Director.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace cc;
using corvid::test::rgba;

namespace {

class Sprite3DBillBoardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gl.ok());
        // A 4 x 4 texture of opaque green.
        const std::vector<uint8_t> green(4 * 4 * 4, 0);
        std::vector<uint8_t> pixels = green;
        for (size_t i = 0; i < pixels.size(); i += 4) {
            pixels[i + 1] = 255;
            pixels[i + 3] = 255;
        }
        texture = new Texture2D();
        ASSERT_TRUE(texture->initWithData(pixels.data(), ssize_t(pixels.size()), Texture2D::PixelFormat::RGBA8888, 4,
                                          4, Size(4, 4)));
        scene = Scene::create();
        scene->retain();
        camera = Camera::createPerspective(60, 1, 1, 100);
        camera->setPosition3D(Vec3(0, 0, 0));
        camera->lookAt(Vec3(0, 0, -1), Vec3(0, 1, 0));
        scene->addChild(camera);
        scene->onEnter();
    }
    void TearDown() override
    {
        if (scene) {
            scene->onExit();
            scene->release();
        }
        if (texture)
            texture->release();
        PoolManager::getInstance()->getCurrentPool()->clear();
        Director::destroyInstance();
    }

    BillBoard* add(const Vec3& position, BillBoard::Mode mode = BillBoard::Mode::VIEW_POINT_ORIENTED)
    {
        BillBoard* b = BillBoard::createWithTexture(texture, mode);
        b->setPosition3D(position);
        scene->addChild(b);
        return b;
    }
    void render()
    {
        gl.clear();
        scene->render(gl.renderer.get());
    }

    static Vec3 column(const Mat4& m, int c) { return Vec3(m.m[c * 4], m.m[c * 4 + 1], m.m[c * 4 + 2]); }
    static Vec3 unit(Vec3 v)
    {
        v.normalize();
        return v;
    }
    static void expectNear(const Vec3& a, const Vec3& b, float tol = 1e-4f)
    {
        EXPECT_NEAR(a.x, b.x, tol);
        EXPECT_NEAR(a.y, b.y, tol);
        EXPECT_NEAR(a.z, b.z, tol);
    }

    corvid::test::SceneRenderFixture gl;
    Texture2D* texture = nullptr;
    Scene* scene = nullptr;
    Camera* camera = nullptr;
};

} // namespace

TEST_F(Sprite3DBillBoardTest, QuadFacesTheCameraWhateverTheNodeRotation)
{
    BillBoard* b = add(Vec3(0, 0, -10));
    b->setScale(1.0f);
    const uint32_t green = rgba(0, 255, 0);
    // 4 units wide at distance 10 through a 60-degree frustum: columns and
    // rows 21 to 42 of the 64-pixel view.
    for (Vec3 rotation : {Vec3(0, 0, 0), Vec3(60, 0, 0), Vec3(0, 70, 0), Vec3(45, -50, 0)}) {
        SCOPED_TRACE(rotation.x * 1000 + rotation.y);
        b->setRotation3D(rotation);
        render();
        for (int i : {22, 41}) {
            EXPECT_EQ(gl.pixel(i, 32), green) << "column " << i;
            EXPECT_EQ(gl.pixel(32, i), green) << "row " << i;
        }
        for (int i : {19, 45}) {
            EXPECT_EQ(gl.pixel(i, 32), rgba(0, 0, 0)) << "column " << i;
            EXPECT_EQ(gl.pixel(32, i), rgba(0, 0, 0)) << "row " << i;
        }
        expectNear(unit(column(b->getBillboardTransform(), 2)), Vec3(0, 0, 1));
        EXPECT_NEAR(b->getZDepthInView(), 10.0f, 1e-4f);
    }
}

TEST_F(Sprite3DBillBoardTest, PointAndPlaneModes)
{
    BillBoard* p1 = add(Vec3(5, 2, -10));
    BillBoard* p2 = add(Vec3(-4, 0, -6));
    BillBoard* v1 = add(Vec3(5, 2, -10), BillBoard::Mode::VIEW_PLANE_ORIENTED);
    BillBoard* v2 = add(Vec3(-4, 0, -6), BillBoard::Mode::VIEW_PLANE_ORIENTED);
    render();
    // Point mode: the quad's normal points back at the camera position;
    // its x axis stays level (perpendicular to the camera's up).
    expectNear(unit(column(p1->getBillboardTransform(), 2)), unit(Vec3(-5, -2, 10)));
    expectNear(unit(column(p2->getBillboardTransform(), 2)), unit(Vec3(4, 0, 6)));
    EXPECT_NEAR(column(p1->getBillboardTransform(), 0).y, 0.0f, 1e-5f);
    // Plane mode: both share the camera's orientation.
    for (BillBoard* v : {v1, v2}) {
        expectNear(column(v->getBillboardTransform(), 0), Vec3(1, 0, 0));
        expectNear(column(v->getBillboardTransform(), 1), Vec3(0, 1, 0));
        expectNear(column(v->getBillboardTransform(), 2), Vec3(0, 0, 1));
    }
    // The quad's centre stays at the node's position.
    const Mat4& m = p1->getBillboardTransform();
    Vec3 centre;
    m.transformVector(2, 2, 0, 1, &centre);
    expectNear(centre, Vec3(5, 2, -10));
}

TEST_F(Sprite3DBillBoardTest, DegenerateDirectionsKeepAFullSizeQuad)
{
    // At the camera position: the camera's own z axis is the facing.
    BillBoard* here = add(Vec3(0, 0, 0));
    // Straight above and below the camera, the facing runs along the
    // camera's up: the camera's x axis stands in for the collapsed one.
    BillBoard* above = add(Vec3(0, 10, 0));
    BillBoard* below = add(Vec3(0, -10, 0));
    render();
    expectNear(column(here->getBillboardTransform(), 2), Vec3(0, 0, -1));
    for (BillBoard* b : {above, below}) {
        const Mat4& m = b->getBillboardTransform();
        for (int i = 0; i < 16; ++i)
            ASSERT_TRUE(std::isfinite(m.m[i]));
        expectNear(column(m, 0), Vec3(1, 0, 0));
        EXPECT_NEAR(column(m, 1).length(), 1.0f, 1e-5f);
        EXPECT_NEAR(column(m, 0).dot(column(m, 2)), 0.0f, 1e-5f);
        EXPECT_NEAR(column(m, 1).dot(column(m, 2)), 0.0f, 1e-5f);
    }
    expectNear(unit(column(above->getBillboardTransform(), 2)), Vec3(0, -1, 0));
}

TEST_F(Sprite3DBillBoardTest, ScaleAndRollCarryOver)
{
    BillBoard* b = add(Vec3(0, 0, -10));
    b->setScale(2.0f);
    b->setRotation3D(Vec3(0, 0, 30));
    render();
    const Mat4& m = b->getBillboardTransform();
    EXPECT_NEAR(column(m, 0).length(), 2.0f, 1e-5f);
    EXPECT_NEAR(column(m, 1).length(), 2.0f, 1e-5f);
    // Node rotation is clockwise: the x axis turns by -30 degrees about the
    // viewing direction.
    const float r = 30.0f * float(M_PI) / 180.0f;
    expectNear(unit(column(m, 0)), Vec3(std::cos(r), -std::sin(r), 0));
    // The doubled quad covers twice the width on screen.
    b->setRotation3D(Vec3());
    render();
    EXPECT_EQ(gl.pixel(32 + 20, 32), rgba(0, 255, 0));
    EXPECT_EQ(gl.pixel(32 - 20, 32), rgba(0, 255, 0));
    b->setScale(1.0f);
    render();
    EXPECT_EQ(gl.pixel(32 + 20, 32), rgba(0, 0, 0));
}

namespace {

// Exposes the cached matrix and the quad command.
class Sprite3DProbeBillBoard : public BillBoard {
public:
    static Sprite3DProbeBillBoard* make(Texture2D* texture)
    {
        auto* b = new Sprite3DProbeBillBoard();
        b->initWithTexture(texture);
        b->autorelease();
        return b;
    }
    void tamper() { _billboardTransform.m[12] = 1234.0f; }
    bool tampered() const { return _billboardTransform.m[12] == 1234.0f; }
    const QuadCommand& command() const { return _quadCommand; }
};

} // namespace

TEST_F(Sprite3DBillBoardTest, RebuildsLazilyAndDrawsAsATransparentCommand)
{
    Sprite3DProbeBillBoard* b = Sprite3DProbeBillBoard::make(texture);
    scene->addChild(b);
    // Outside a camera's visit nothing is drawn or rebuilt.
    Renderer renderer;
    b->setPosition3D(Vec3(0, 0, -5));
    b->draw(&renderer, Mat4::IDENTITY, 0);
    EXPECT_EQ(b->getBillboardTransform(), Mat4::IDENTITY);

    render();
    EXPECT_NEAR(b->getZDepthInView(), 5.0f, 1e-5f);
    EXPECT_TRUE(b->command().is3D());
    EXPECT_EQ(b->command().getGlobalOrder(), b->getZDepthInView());

    // An unchanged frame keeps the matrix; setMode, even with the current
    // mode, rebuilds it; so does a moved camera.
    b->tamper();
    render();
    EXPECT_TRUE(b->tampered());
    b->setMode(BillBoard::Mode::VIEW_POINT_ORIENTED);
    render();
    EXPECT_FALSE(b->tampered());
    b->tamper();
    camera->setPosition3D(Vec3(0, 0, 1));
    render();
    EXPECT_FALSE(b->tampered());
    EXPECT_NEAR(b->getZDepthInView(), 6.0f, 1e-5f);
}
