// Lights: direction from node rotation, scene registration, and the light
// source behind mesh draws, checked by pixels: a lit square seen through a
// perspective camera on a headless director, under ambient, directional,
// point and spot lights, against the lighting computed here.
#include "2d/Camera.h"
#include "2d/Scene.h"
#include "3d/BaseLight.h"
#include "base/AutoreleasePool.h"
#include "director/Director.h"
#include "linux/GLViewImpl.h"
#include "linux/HostView.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/MeshCommand.h"
#include "renderer/Renderer.h"
#include "support/DirectorClockSupport.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

using namespace cc;

namespace {

// Tests lights first as plain nodes and then by what they do to rendered pixels. The node tests
// read back direction, colour and angles, and follow a scene's light list as lights enter and
// leave. The pixel test runs a headless director with a camera and a square that submits one mesh
// command per draw. It adds one light at a time, renders a frame and compares pixels of the middle
// row with a formula evaluated at the same world position. Each light is removed before the next
// is added, because all of them would light the same square.
void sprite3dLightExpectVec(const Vec3& a, const Vec3& b, float tol = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

class Sprite3DLightTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Nodes made by a test are autoreleased, so clearing the pool as well keeps them from
        // living on into the next test.
        Director::destroyInstance();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
};

} // namespace

TEST_F(Sprite3DLightTest, DirectionComesFromTheNodeRotation)
{
    DirectionLight* light = DirectionLight::create(Vec3(0, 0, -1), Color3B(1, 2, 3));
    // A light without rotation points along -z, so this direction needs no turn at all.
    EXPECT_EQ(light->getRotation3D(), Vec3(0, 0, 0));
    sprite3dLightExpectVec(light->getDirection(), Vec3(0, 0, -1));
    EXPECT_EQ(light->getColor(), Color3B(1, 2, 3));
    EXPECT_EQ(light->getLightType(), LightType::DIRECTIONAL);
    EXPECT_EQ(light->getIntensity(), 1.0f);
    EXPECT_EQ(light->getLightFlag(), LightFlag::LIGHT0);
    EXPECT_TRUE(light->isEnabled());

    const Vec3 directions[] = {{1, 0, 0}, {0, -1, 0}, {0.3f, 0.5f, -0.8f}, {-2, 1, 3}};
    for (Vec3 d : directions) {
        light->setDirection(d * 5.0f); // the length is not kept
        d.normalize();
        sprite3dLightExpectVec(light->getDirection(), d);
    }
    light->setScale(2.0f);
    // The direction is taken from the node's transform without normalizing, so a scale of 2
    // doubles its length. The scale goes back to 1 before the world-space check below.
    EXPECT_NEAR(light->getDirection().length(), 2.0f, 1e-5f);

    // In world space the parent's rotation applies.
    Node* parent = Node::create();
    // A quarter turn about y carries -z to -x, which is the world direction expected below.
    parent->setRotation3D(Vec3(0, 90, 0));
    parent->addChild(light);
    light->setScale(1.0f);
    light->setDirection(Vec3(0, 0, -1));
    sprite3dLightExpectVec(light->getDirectionInWorld(), Vec3(-1, 0, 0));

    SpotLight* spot = SpotLight::create(Vec3(1, 0, 0), Vec3(1, 2, 3), Color3B::WHITE, 0.0f, 0.5f, 9.0f);
    // The angles are given in radians but kept as cosines: an inner angle of 0 reads back as
    // exactly 1.
    EXPECT_EQ(spot->getCosInnerAngle(), 1.0f);
    EXPECT_NEAR(spot->getCosOuterAngle(), std::cos(0.5f), 1e-7f);
    EXPECT_EQ(spot->getPosition3D(), Vec3(1, 2, 3));
    EXPECT_EQ(spot->getRange(), 9.0f);
    sprite3dLightExpectVec(spot->getDirection(), Vec3(1, 0, 0));
    EXPECT_EQ(PointLight::create(Vec3(), Color3B::RED, 4)->getLightType(), LightType::POINT);
    EXPECT_EQ(AmbientLight::create(Color3B::RED)->getLightType(), LightType::AMBIENT);
}

TEST_F(Sprite3DLightTest, LightsListThemselvesInTheirSceneWhileOnStage)
{
    Scene* scene = Scene::create();
    // The scene must be running before the lights are added, because a light registers when it
    // enters, not when it is created.
    scene->onEnter();
    Node* holder = Node::create();
    scene->addChild(holder);
    AmbientLight* a = AmbientLight::create(Color3B::RED);
    PointLight* b = PointLight::create(Vec3(), Color3B::RED, 1);
    holder->addChild(a);
    holder->addChild(b);
    EXPECT_EQ(scene->getLights(), (std::vector<BaseLight*>{a, b}));

    // Leaving and entering again keeps one entry; the order of the others
    // is kept.
    a->onExit();
    EXPECT_EQ(scene->getLights(), (std::vector<BaseLight*>{b}));
    a->onEnter();
    a->onEnter();
    // The light that left and came back goes to the end of the list, behind the one that stayed.
    EXPECT_EQ(scene->getLights(), (std::vector<BaseLight*>{b, a}));

    holder->removeChild(b);
    EXPECT_EQ(scene->getLights(), (std::vector<BaseLight*>{a}));
    // Leaving the stage passes down through the holder node, so the remaining light removes itself
    // from the list.
    scene->onExit();
    EXPECT_TRUE(scene->getLights().empty());

    // Outside a scene a light registers nowhere.
    Node* loose = Node::create();
    // This node is running but has no scene above it, so the light enters without finding a list
    // to join.
    loose->onEnter();
    loose->addChild(AmbientLight::create(Color3B::RED));
    EXPECT_TRUE(scene->getLights().empty());
    loose->onExit();
}

namespace {

// A 4 x 4 square at z = 0 facing +z (normals +z), drawn by one mesh command
// with the built-in lit program.
class Sprite3DLitSquare : public Node {
public:
    static Sprite3DLitSquare* make()
    {
        auto* s = new Sprite3DLitSquare();
        s->autorelease();
        return s;
    }
    ~Sprite3DLitSquare() override
    {
        // GL ignores the buffer name 0, so a square that was never drawn can be destroyed the same
        // way.
        glDeleteBuffers(1, &_vbo);
        glDeleteBuffers(1, &_ibo);
        if (_state)
            _state->release();
    }
    void draw(Renderer* renderer, const Mat4& transform, uint32_t) override
    {
        // Buffers and program state are made at the first draw and kept. Later frames only refill
        // the command.
        if (!_state) {
            // Each vertex is six floats, position then normal. The corners run counter-clockwise
            // as seen from +z, and the two triangles share the diagonal from corner 0 to corner 2.
            const float v[] = {-2, -2, 0, 0, 0, 1, 2, -2, 0, 0, 0, 1, 2, 2, 0, 0, 0, 1, -2, 2, 0, 0, 0, 1};
            const uint16_t idx[] = {0, 1, 2, 0, 2, 3};
            glGenBuffers(1, &_vbo);
            glBindBuffer(GL_ARRAY_BUFFER, _vbo);
            glBufferData(GL_ARRAY_BUFFER, sizeof(v), v, GL_STATIC_DRAW);
            glGenBuffers(1, &_ibo);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _ibo);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(idx), idx, GL_STATIC_DRAW);
            // Both targets are unbound so that later GL calls do not change these buffers by
            // accident.
            glBindBuffer(GL_ARRAY_BUFFER, 0);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
            GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_3D_POSITION_NORMAL);
            _state = GLProgramState::create(program);
            // This retain is paired with the release in the destructor.
            _state->retain();
            // With a vertex buffer bound, the pointers are byte offsets. The stride is 6 * 4 = 24,
            // positions start at 0 and normals at 12, after three floats. A change to the vertex
            // layout must change these numbers too.
            _state->setVertexAttribPointer("a_position", 3, GL_FLOAT, GL_FALSE, 24, nullptr);
            _state->setVertexAttribPointer("a_normal", 3, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<GLvoid*>(12));
        }
        // The command is a member because the renderer is given its address; a local one would be
        // gone when draw returns. It is filled again on every draw, so it picks up the current
        // transform and light mask.
        _command.init(0, 0, _state, BlendFunc::DISABLE, _vbo, _ibo, GL_TRIANGLES, GL_UNSIGNED_SHORT, 6, transform);
        _command.genMaterialID(0, _state, _vbo, _ibo, BlendFunc::DISABLE);
        _command.setDepthTestEnabled(true);
        _command.setLightMask(lightMask);
        renderer->addCommand(&_command);
    }
    // With all bits set, the square accepts a light with any flag until a test narrows the mask.
    unsigned int lightMask = 0xFFFFFFFFu;

private:
    GLuint _vbo = 0, _ibo = 0;
    GLProgramState* _state = nullptr;
    MeshCommand _command;
};

constexpr int kSprite3DLightSize = 64;
constexpr float kSprite3DLightEye = 10.0f;

// The world x on the square (z = 0) seen through pixel column px, for the
// 60-degree camera at z = 10.
float sprite3dLightWorldX(int px)
{
    // The half pixel moves from the column's edge to its centre. Column 42 gives 42.5 / 32 - 1 =
    // 0.328, and times 10 * tan(30 degrees) that is x = 1.89, just inside the square's edge at 2.
    const float ndc = (px + 0.5f) / (kSprite3DLightSize / 2.0f) - 1.0f;
    return ndc * kSprite3DLightEye * std::tan(float(M_PI) / 6.0f);
}

float sprite3dSmoothstep(float e0, float e1, float x)
{
    // Needs e0 below e1. The spot light passes the cosine of the outer angle first, since the
    // wider angle has the smaller cosine.
    const float t = std::min(1.0f, std::max(0.0f, (x - e0) / (e1 - e0)));
    return t * t * (3 - 2 * t);
}

} // namespace

TEST_F(Sprite3DLightTest, MeshDrawsAreLitByTheRunningScenesLights)
{
    GLViewImpl* view = GLViewImpl::createHeadless("lights", Rect(0, 0, kSprite3DLightSize, kSprite3DLightSize));
    ASSERT_NE(nullptr, view);
    Director* director = Director::getInstance();
    director->setClock(corvid::test::steppingClock(1000000 + corvid::test::kFrameMicros));
    director->setOpenGLView(view);

    Scene* scene = Scene::create();
    Camera* camera = Camera::createPerspective(60, 1, 1, 100);
    camera->setPosition3D(Vec3(0, 0, kSprite3DLightEye));
    camera->lookAt(Vec3(0, 0, 0), Vec3(0, 1, 0));
    scene->addChild(camera);
    Sprite3DLitSquare* square = Sprite3DLitSquare::make();
    scene->addChild(square);
    Node* lights = Node::create();
    scene->addChild(lights);
    director->runWithScene(scene);
    director->mainLoop(); // the first tick has no delta and draws nothing

    // Each call runs one director tick and reads the result, so a change to a light or mask shows
    // in the very next check.
    auto frame = [&]() {
        director->mainLoop();
        return view->getHostView()->readPixels();
    };
    auto channel = [](const std::vector<uint8_t>& px, int x, int y, int c) {
        return int(px[(size_t(y) * kSprite3DLightSize + size_t(x)) * 4 + size_t(c)]);
    };
    // Expected light factor per pixel column along the middle row.
    using Factor = std::function<float(float x)>;
    auto check = [&](const char* name, const Color3B& color, const Factor& factor) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> px = frame();
        // A failed ASSERT returns from this lambda only: the pixel reads below are skipped, but
        // the test goes on with its next check.
        ASSERT_EQ(px.size(), size_t(kSprite3DLightSize * kSprite3DLightSize * 4));
        // These columns span x = -1.89 to 1.89, so all lie on the square, while column 2 looks at
        // x = -5.3, well past it. Row 32 is only about 0.09 from y = 0, which lets the expected
        // factors leave y out.
        for (int x : {21, 25, 29, 32, 35, 42}) {
            const float f = std::min(1.0f, factor(sprite3dLightWorldX(x)));
            // The headless view stores 5-6-5 bits: one step of red and blue
            // is 8.2 levels, of green 4; a little more for the shader's
            // arithmetic.
            EXPECT_NEAR(channel(px, x, 32, 0), color.r * f, 9 + color.r * f * 0.02f) << "column " << x;
            EXPECT_NEAR(channel(px, x, 32, 1), color.g * f, 5 + color.g * f * 0.02f) << "column " << x;
            EXPECT_NEAR(channel(px, x, 32, 2), color.b * f, 9 + color.b * f * 0.02f) << "column " << x;
        }
        // Outside the square: the clear colour.
        EXPECT_EQ(channel(px, 2, 32, 0), 0);
    };

    AmbientLight* ambient = AmbientLight::create(Color3B(64, 32, 16));
    lights->addChild(ambient);
    check("ambient", Color3B(64, 32, 16), [](float) { return 1.0f; });
    // Intensity multiplies the colour, so 64, 32, 16 becomes 128, 64, 32.
    ambient->setIntensity(2.0f);
    check("ambient, intensity 2", Color3B(128, 64, 32), [](float) { return 1.0f; });
    ambient->removeFromParent();

    DirectionLight* sun = DirectionLight::create(Vec3(1, 0, -1), Color3B(200, 100, 50));
    lights->addChild(sun);
    // The light travels at 45 degrees to the square's normal, so the cosine 0.707 applies to every
    // column and the expected colour is about 141, 71, 35.
    check("directional at 45 degrees", Color3B(200, 100, 50), [](float) { return std::sqrt(0.5f); });
    // A disabled light, or one outside the mesh's light mask, adds nothing.
    sun->setEnabled(false);
    check("disabled", Color3B(0, 0, 0), [](float) { return 0.0f; });
    // The light is switched on again first, so that the mask alone explains the dark square in the
    // next check. Mask 2 shares no bit with the light's default flag.
    sun->setEnabled(true);
    square->lightMask = 2;
    check("masked out", Color3B(0, 0, 0), [](float) { return 0.0f; });
    // The mask must include the default flag again, or the point and spot lights below would not
    // reach the square either.
    square->lightMask = 1;
    sun->removeFromParent();

    PointLight* bulb = PointLight::create(Vec3(0, 0, 4), Color3B(255, 255, 255), 8);
    lights->addChild(bulb);
    check("point", Color3B(255, 255, 255), [](float x) {
        // The bulb is 4 in front of the square with range 8. The first factor fades with squared
        // distance over squared range, the second is the cosine to the normal. At x = 0 that is
        // 0.75 * 1, and at x = 1.89 about 0.69 * 0.90 = 0.63.
        const float d2 = x * x + 16.0f;
        return (1.0f - d2 / 64.0f) * (4.0f / std::sqrt(d2));
    });
    bulb->removeFromParent();

    // From 5 units away the full-strength cone covers |x| up to 0.88 and the light ends at 1.82.
    // The columns thus include the bright middle (29, 32, 35), the soft edge (25) and the dark
    // outside (21 and 42).
    const float inner = 10.0f * float(M_PI) / 180, outer = 20.0f * float(M_PI) / 180;
    SpotLight* spot = SpotLight::create(Vec3(0, 0, -1), Vec3(0, 0, 5), Color3B(255, 255, 255), inner, outer, 20);
    lights->addChild(spot);
    check("spot", Color3B(255, 255, 255), [&](float x) {
        const float d2 = x * x + 25.0f;
        // The spot faces the square head-on, so one cosine serves both as the angle from the
        // cone's axis and as the angle to the normal.
        const float cosAngle = 5.0f / std::sqrt(d2);
        return (1.0f - d2 / 400.0f) * sprite3dSmoothstep(std::cos(outer), std::cos(inner), cosAngle) * cosAngle;
    });
}
