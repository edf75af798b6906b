// Scenes and cameras: the camera list and the default camera, one render
// pass per camera with the default camera last (by command log and by
// pixels, also through the director's own frame on a headless view), the
// projection and view matrices of default and custom cameras against the
// director's own, unproject, and the projection-change listener.
#include "2d/Camera.h"
#include "2d/Layer.h"
#include "2d/Scene.h"
#include "2d/Sprite.h"
#include "base/AutoreleasePool.h"
#include "director/Director.h"
#include "base/EventDispatcher.h"
#include "linux/GLViewImpl.h"
#include "linux/HostView.h"
#include "renderer/CustomCommand.h"
#include "renderer/Renderer.h"
#include "support/TestSupport.h"

#include "SceneRenderSupport.h"
#include "support/DirectorClockSupport.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace cc;
using corvid::test::rgba;

namespace {

using CameraPassJournal = std::vector<std::string>;

class SceneCameraTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        Director::destroyInstance();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
};

// Element by element, within tolerance relative to the larger magnitude
// (absolute below 1).
bool sameMatrix(const Mat4& a, const Mat4& b, float tolerance)
{
    for (int i = 0; i < 16; ++i) {
        const float scale = std::max(1.0f, std::max(std::fabs(a.m[i]), std::fabs(b.m[i])));
        if (!(std::fabs(a.m[i] - b.m[i]) <= tolerance * scale))
            return false;
    }
    return true;
}

Vec3 transformPoint(const Mat4& m, const Vec3& p)
{
    Vec4 v(p.x, p.y, p.z, 1.0f);
    m.transformVector(v, &v);
    return Vec3(v.x / v.w, v.y / v.w, v.z / v.w);
}

// Logs, for each pass it is drawn in, "draw <flag>" during the visit and
// "run <flag>" when the renderer executes its command; it also checks that
// the projection stack holds the visiting camera's view-projection.
class PassProbe : public Node {
public:
    static PassProbe* make(CameraPassJournal* journal)
    {
        auto* p = new PassProbe();
        p->_journal = journal;
        p->autorelease();
        return p;
    }
    void draw(Renderer* renderer, const Mat4&, uint32_t) override
    {
        const Camera* camera = Camera::getVisitingCamera();
        ASSERT_NE(nullptr, camera);
        const int flag = camera->getCameraFlag();
        EXPECT_TRUE(sameMatrix(camera->getViewProjectionMatrix(),
                               Director::getInstance()->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION), 0));
        _journal->push_back("draw " + std::to_string(flag));
        lastProjection = Director::getInstance()->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
        _command.init(_globalZOrder);
        _command.func = [this, flag] { _journal->push_back("run " + std::to_string(flag)); };
        renderer->addCommand(&_command);
    }
    Mat4 lastProjection;

private:
    CameraPassJournal* _journal = nullptr;
    CustomCommand _command;
};

} // namespace

TEST_F(SceneCameraTest, ANewSceneHoldsItsDefaultCameraAndListsItWhileEntered)
{
    Scene* scene = Scene::create();
    ASSERT_EQ(1, scene->getChildrenCount());
    Camera* camera = scene->getDefaultCamera();
    ASSERT_NE(nullptr, camera);
    EXPECT_EQ(camera, scene->getChildren().at(0));
    EXPECT_EQ(Camera::DEFAULT_FLAG, camera->getCameraFlag());
    EXPECT_TRUE(scene->getCameras().empty());

    scene->onEnter();
    EXPECT_EQ(std::vector<Camera*>{camera}, scene->getCameras());
    EXPECT_EQ(scene, camera->getCameraScene());

    // Cameras join in order of arrival; a removed one leaves, and comes back
    // at the end.
    Camera* second = Camera::createPerspective(60, 1.5f, 1, 100);
    Camera* third = Camera::createOrthographic(10, 10, -1, 1);
    Node* holder = Node::create();
    scene->addChild(second);
    holder->addChild(third);
    scene->addChild(holder);
    EXPECT_EQ((std::vector<Camera*>{camera, second, third}), scene->getCameras());
    second->retain();
    scene->removeChild(second);
    EXPECT_EQ((std::vector<Camera*>{camera, third}), scene->getCameras());
    EXPECT_EQ(nullptr, second->getCameraScene());
    scene->addChild(second);
    second->release();
    EXPECT_EQ((std::vector<Camera*>{camera, third, second}), scene->getCameras());

    scene->onExit();
    EXPECT_TRUE(scene->getCameras().empty());

    scene->setTag(7);
    EXPECT_EQ("<Scene | tag = 7>", scene->getDescription());
}

TEST_F(SceneCameraTest, SizesAndPhysicsScenes)
{
    Director::getInstance()->setWinSize(Size(960, 640));
    EXPECT_TRUE(Scene::create()->getContentSize().equals(Size(960, 640)));
    Scene* sized = Scene::createWithSize(Size(100, 50));
    ASSERT_NE(nullptr, sized);
    EXPECT_TRUE(sized->getContentSize().equals(Size(100, 50)));
    EXPECT_EQ(nullptr, sized->getPhysicsWorld());
    EXPECT_EQ(0, Scene::getPhysicsSceneCount());

    // No physics world can be made in this build: no scene, and a log line.
    corvid::test::LogCapture logs;
    EXPECT_EQ(nullptr, Scene::createWithPhysics());
    EXPECT_TRUE(logs.contains("no physics world"));
    EXPECT_EQ(0, Scene::getPhysicsSceneCount());
}

TEST_F(SceneCameraTest, EmptyingASceneLeavesItsDefaultCameraUsable)
{
    Director* director = Director::getInstance();
    director->getEventDispatcher()->setEnabled(true);
    director->setWinSize(Size(100, 100));
    Scene* scene = Scene::create();
    scene->retain();
    Camera* camera = scene->getDefaultCamera();
    scene->removeAllChildren();
    PoolManager::getInstance()->getCurrentPool()->clear();
    // The scene's own reference keeps the camera: a projection change
    // re-initialises it without touching freed memory.
    EXPECT_EQ(1u, camera->getReferenceCount());
    director->setProjection(Director::Projection::_2D);
    EXPECT_EQ(Camera::Type::ORTHOGRAPHIC, camera->getType());
    scene->release();
}

TEST_F(SceneCameraTest, DefaultCameraFollowsTheDirectorsProjection)
{
    Director* director = Director::getInstance();
    director->getEventDispatcher()->setEnabled(true);
    director->setWinSize(Size(960, 640));
    director->setProjection(Director::Projection::_2D);

    Scene* scene = Scene::create();
    Camera* camera = scene->getDefaultCamera();
    EXPECT_EQ(Camera::Type::ORTHOGRAPHIC, camera->getType());
    EXPECT_EQ(960, camera->getZoomX());
    EXPECT_EQ(640, camera->getZoomY());
    EXPECT_EQ(-1024, camera->getNearPlane());
    EXPECT_EQ(1024, camera->getFarPlane());
    EXPECT_EQ(Vec3(0, 0, 0), camera->getPosition3D());
    const Mat4& vp = camera->getViewProjectionMatrix();
    Vec3 lowerLeft = transformPoint(vp, Vec3(0, 0, 0));
    Vec3 upperRight = transformPoint(vp, Vec3(960, 640, 0));
    EXPECT_NEAR(-1, lowerLeft.x, 1e-6);
    EXPECT_NEAR(-1, lowerLeft.y, 1e-6);
    EXPECT_NEAR(1, upperRight.x, 1e-6);
    EXPECT_NEAR(1, upperRight.y, 1e-6);
    // The camera's matrix is the director's 2-D projection.
    EXPECT_TRUE(sameMatrix(director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION), vp, 1e-6f));

    // The projection-changed event re-initialises it in 3-D.
    director->setProjection(Director::Projection::_3D);
    const float zEye = director->getZEye();
    EXPECT_EQ(Camera::Type::PERSPECTIVE, camera->getType());
    EXPECT_EQ(Vec3(480, 320, zEye), camera->getPosition3D());
    EXPECT_EQ(60, camera->getFieldOfView());
    EXPECT_EQ(10, camera->getNearPlane());
    EXPECT_FLOAT_EQ(zEye + 320, camera->getFarPlane());
    // It looks at the centre of the window...
    Vec3 centre = transformPoint(camera->getViewMatrix(), Vec3(480, 320, 0));
    EXPECT_NEAR(0, centre.x, 1e-3);
    EXPECT_NEAR(0, centre.y, 1e-3);
    EXPECT_NEAR(-zEye, centre.z, 1e-3);
    // ...and its view-projection equals the director's perspective and
    // look-at, computed there without any node.
    EXPECT_TRUE(sameMatrix(director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION),
                           camera->getViewProjectionMatrix(), 1e-5f));
    // The window's corner lands at the corner of clip space (the eye
    // distance h / 1.1566 is a rounded h / (2 tan 30 degrees)).
    Vec3 corner = transformPoint(camera->getViewProjectionMatrix(), Vec3(960, 640, 0));
    const double expected = 1.1566 / (2 * std::tan(30 * 3.14159265358979 / 180));
    EXPECT_NEAR(expected, corner.x, 1e-4);
    EXPECT_NEAR(expected, corner.y, 1e-4);
}

TEST_F(SceneCameraTest, ViewFollowsTheCamerasPlaceInTheTree)
{
    Node* rig = Node::create();
    Camera* camera = Camera::createOrthographic(100, 100, -10, 10);
    rig->addChild(camera);
    EXPECT_EQ(Camera::Type::ORTHOGRAPHIC, camera->getType());
    EXPECT_EQ(Camera::DEFAULT_FLAG, camera->getCameraFlag());
    EXPECT_TRUE(sameMatrix(Mat4::IDENTITY, camera->getViewMatrix(), 0));

    camera->setPosition(10, 5);
    rig->setPosition(-3, 2);
    Vec3 seen = transformPoint(camera->getViewMatrix(), Vec3(7, 7, 0));
    EXPECT_NEAR(0, seen.x, 1e-5);
    EXPECT_NEAR(0, seen.y, 1e-5);
    // Without a move the matrices stay as they are.
    Mat4 view = camera->getViewMatrix();
    Mat4 viewProjection = camera->getViewProjectionMatrix();
    EXPECT_TRUE(sameMatrix(view, camera->getViewMatrix(), 0));
    EXPECT_TRUE(sameMatrix(viewProjection, camera->getViewProjectionMatrix(), 0));
    rig->setRotation(90);
    EXPECT_FALSE(sameMatrix(viewProjection, camera->getViewProjectionMatrix(), 1e-3f));
}

TEST_F(SceneCameraTest, UnprojectInvertsTheViewProjection)
{
    // Identity view-projection: the screen centre at depth 0 is (0, 0, -1).
    auto* plain = new Camera();
    plain->autorelease();
    Vec3 src(50, 50, 0), dst(9, 9, 9);
    plain->unproject(Size(100, 100), &src, &dst);
    EXPECT_NEAR(0, dst.x, 1e-6);
    EXPECT_NEAR(0, dst.y, 1e-6);
    EXPECT_NEAR(-1, dst.z, 1e-6);
    plain->unproject(Size(100, 100), nullptr, &dst); // nothing to do
    plain->unproject(Size(100, 100), &src, nullptr);

    // Through an orthographic camera: screen y grows downwards.
    Camera* ortho = Camera::createOrthographic(960, 640, -1024, 1024);
    Vec3 screen(100, 40, 0.5f), world;
    ortho->unproject(Size(960, 640), &screen, &world);
    EXPECT_NEAR(100, world.x, 1e-3);
    EXPECT_NEAR(600, world.y, 1e-3);
    EXPECT_NEAR(0, world.z, 1e-3);

    // Through a perspective camera, the point projects back to the screen.
    Camera* persp = Camera::createPerspective(60, 1.5f, 1, 1000);
    persp->setPosition3D(Vec3(5, -3, 200));
    persp->lookAt(Vec3(20, 10, 0));
    Vec3 s2(300, 100, 0.9f), w2;
    persp->unproject(Size(960, 640), &s2, &w2);
    Vec3 ndc = transformPoint(persp->getViewProjectionMatrix(), w2);
    EXPECT_NEAR(300, (ndc.x + 1) / 2 * 960, 1e-2);
    EXPECT_NEAR(100, 640 - (ndc.y + 1) / 2 * 640, 1e-2);
}

TEST_F(SceneCameraTest, LookAtTurnsTheCameraTowardsItsTarget)
{
    struct Case {
        Vec3 eye, target, up;
    };
    const Case cases[] = {
        {Vec3(0, 0, 10), Vec3(0, 0, 0), Vec3(0, 1, 0)},
        {Vec3(3, 4, 50), Vec3(-20, 7, 2), Vec3(0, 1, 0)},
        {Vec3(100, 50, -30), Vec3(0, 0, 0), Vec3(0, 1, 0)},
        {Vec3(1, 2, 3), Vec3(4, -5, -6), Vec3(1, 1, 0)},
    };
    for (const Case& c : cases) {
        Camera* camera = Camera::createPerspective(60, 1, 1, 500);
        camera->setPosition3D(c.eye);
        camera->lookAt(c.target, c.up);
        // The camera's view is the look-at matrix computed by Mat4.
        Mat4 expected;
        Mat4::createLookAt(c.eye, c.target, c.up, &expected);
        EXPECT_TRUE(sameMatrix(expected, camera->getViewMatrix(), 1e-4f));
    }
}

TEST_F(SceneCameraTest, EachCameraRendersItsOwnPassWithTheDefaultCameraLast)
{
    corvid::test::SceneRenderFixture gl;
    ASSERT_TRUE(gl.ok());
    CameraPassJournal journal;
    Scene* scene = Scene::create();
    PassProbe* probe = PassProbe::make(&journal);
    probe->setCameraMask(1 | 2 | 4);
    scene->addChild(probe);
    Camera* two = Camera::createOrthographic(64, 64, -10, 10);
    two->setCameraFlag(2);
    Camera* four = Camera::createOrthographic(32, 32, -10, 10);
    four->setCameraFlag(4);
    // The default camera is first in the list and still draws last.
    scene->addChild(two);
    scene->addChild(four);
    scene->onEnter();

    const Mat4 projectionBefore = Director::getInstance()->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    scene->render(gl.renderer.get());
    // Every pass is visited and then rendered before the next one starts.
    EXPECT_EQ((CameraPassJournal{"draw 2", "run 2", "draw 4", "run 4", "draw 1", "run 1"}), journal);
    EXPECT_EQ(nullptr, Camera::getVisitingCamera());
    EXPECT_TRUE(sameMatrix(projectionBefore,
                           Director::getInstance()->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION), 0));

    // A node's mask picks its passes.
    journal.clear();
    probe->setCameraMask(4);
    scene->render(gl.renderer.get());
    EXPECT_EQ((CameraPassJournal{"draw 4", "run 4"}), journal);

    // A later camera of the default flag takes the default camera's place.
    journal.clear();
    probe->setCameraMask(1);
    Camera* replacement = Camera::createOrthographic(16, 16, -10, 10);
    scene->addChild(replacement);
    scene->render(gl.renderer.get());
    EXPECT_EQ((CameraPassJournal{"draw 1", "run 1"}), journal);
    EXPECT_TRUE(sameMatrix(replacement->getViewProjectionMatrix(), probe->lastProjection, 0));
    scene->onExit();
}

namespace {
// Red everywhere for the camera of flag 2, which looks from 16 points to
// the left; green over the left half for the default camera.
Scene* twoCameraScene()
{
    Scene* scene = Scene::create();
    LayerColor* red = LayerColor::create(Color4B(255, 0, 0, 255), 32, 64);
    red->setCameraMask(2);
    LayerColor* green = LayerColor::create(Color4B(0, 255, 0, 255), 32, 64);
    scene->addChild(red);
    scene->addChild(green);
    Camera* second = Camera::createOrthographic(64, 64, -1024, 1024);
    second->setCameraFlag(2);
    second->setPosition(-16, 0);
    scene->addChild(second);
    return scene;
}

void expectTwoCameraPixels(const std::function<uint32_t(int, int)>& pixel)
{
    const uint32_t RED = rgba(255, 0, 0), GREEN = rgba(0, 255, 0), BLACK = rgba(0, 0, 0);
    // The red layer lands 16 points to the right in its own camera's view;
    // the default camera's green covers it where both draw.
    EXPECT_EQ(GREEN, pixel(4, 10));
    EXPECT_EQ(GREEN, pixel(24, 50)); // red below it, drawn first
    EXPECT_EQ(RED, pixel(40, 30));
    EXPECT_EQ(RED, pixel(47, 63));
    EXPECT_EQ(BLACK, pixel(48, 30));
    EXPECT_EQ(BLACK, pixel(60, 5));
}
} // namespace

TEST_F(SceneCameraTest, TheSecondCameraDrawsFirstAndTheDefaultCameraOverIt)
{
    corvid::test::SceneRenderFixture gl;
    ASSERT_TRUE(gl.ok());
    Scene* scene = twoCameraScene();
    scene->onEnter();
    gl.clear();
    scene->render(gl.renderer.get());
    expectTwoCameraPixels([&](int x, int y) { return gl.pixel(x, y); });
    scene->onExit();
}

TEST_F(SceneCameraTest, TheDirectorsFrameRendersEveryCamera)
{
    GLViewImpl* view = GLViewImpl::createHeadless("scene", Rect(0, 0, 64, 64));
    ASSERT_NE(nullptr, view);
    Director* director = Director::getInstance();
    director->setClock(corvid::test::steppingClock(1000000 + corvid::test::kFrameMicros));
    director->setOpenGLView(view);
    director->setProjection(Director::Projection::_2D);
    director->runWithScene(twoCameraScene());
    director->mainLoop(); // skipped: zero delta
    director->mainLoop();
    ASSERT_EQ(1u, director->getTotalFrames());

    std::vector<uint8_t> pixels = view->getHostView()->readPixels();
    ASSERT_EQ(size_t(64 * 64 * 4), pixels.size());
    expectTwoCameraPixels([&](int x, int y) {
        size_t i = (size_t(y) * 64 + size_t(x)) * 4;
        return rgba(pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]);
    });
    // One draw call per camera pass: the red layer, then the green one.
    EXPECT_EQ(2, director->getRenderer()->getDrawnBatches());
}

TEST_F(SceneCameraTest, OnlyTheRunningScenesDefaultCameraCulls)
{
    GLViewImpl* view = GLViewImpl::createHeadless("culling", Rect(0, 0, 64, 64));
    ASSERT_NE(nullptr, view);
    Director* director = Director::getInstance();
    director->setClock(corvid::test::steppingClock(1000000 + corvid::test::kFrameMicros));
    director->setOpenGLView(view);
    director->setProjection(Director::Projection::_2D);
    // A sprite left of the window, where the default camera does not look.
    auto offScreen = [] {
        Sprite* sprite = Sprite::create();
        sprite->setTextureRect(Rect(0, 0, 16, 16));
        sprite->setColor(Color3B(255, 0, 0));
        sprite->setAnchorPoint(Vec2::ZERO);
        sprite->setPosition(-40, 20);
        return sprite;
    };

    // The running scene's default camera culls it.
    Scene* first = Scene::create();
    Sprite* culled = offScreen();
    first->addChild(culled);
    director->runWithScene(first);
    director->mainLoop(); // skipped: zero delta
    director->mainLoop();
    EXPECT_FALSE(culled->isInsideBounds());
    EXPECT_EQ(0, director->getRenderer()->getDrawnBatches());

    // In the next running scene a second camera, looking 48 points to the
    // left, sees it: only the default camera culls.
    Scene* second = Scene::create();
    Sprite* seen = offScreen();
    seen->setCameraMask(2);
    second->addChild(seen);
    Camera* camera = Camera::createOrthographic(64, 64, -1024, 1024);
    camera->setCameraFlag(2);
    camera->setPosition(-48, 0);
    second->addChild(camera);
    director->replaceScene(second);
    director->mainLoop();
    ASSERT_EQ(second, director->getRunningScene());
    EXPECT_TRUE(seen->isInsideBounds());
    EXPECT_EQ(1, director->getRenderer()->getDrawnBatches());

    std::vector<uint8_t> pixels = view->getHostView()->readPixels();
    ASSERT_EQ(size_t(64 * 64 * 4), pixels.size());
    auto pixel = [&](int x, int y) {
        size_t i = (size_t(y) * 64 + size_t(x)) * 4;
        return rgba(pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]);
    };
    // 8..24 across and 20..36 up in the second camera's view.
    EXPECT_EQ(rgba(255, 0, 0), pixel(16, 28));
    EXPECT_EQ(rgba(0, 0, 0), pixel(40, 28));
}
