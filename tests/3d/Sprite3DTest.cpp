// 3-D sprites built from model records: a textured cube through a
// perspective camera on a headless director, unlit and under directional,
// point and spot lights with ambient, with the colour at each checked pixel
// computed here from the face it shows; mesh lookups and the parts and
// attributes the builder skips; the world box; transparency; attach nodes
// following their bones.
#include "2d/Camera.h"
#include "2d/Scene.h"
#include "3d/AttachNode.h"
#include "3d/BaseLight.h"
#include "3d/Bundle3DData.h"
#include "3d/Mesh.h"
#include "3d/MeshVertexIndexData.h"
#include "3d/Skeleton3D.h"
#include "3d/Sprite3D.h"
#include "base/AutoreleasePool.h"
#include "director/Director.h"
#include "linux/GLViewImpl.h"
#include "linux/HostView.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "support/TestSupport.h"
#include "support/DirectorClockSupport.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

using namespace cc;

namespace {

constexpr int kSprite3DView = 64;
constexpr float kSprite3DEye = 10.0f;
constexpr float kSprite3DHalf = 2.0f; // the cube's half size

// Builds a sprite straight from records, as the model loader's output.
class Sprite3DFromRecords : public Sprite3D {
public:
    static Sprite3DFromRecords* make(const NodeDatas& nodes, MeshDatas& meshes, const MaterialDatas& materials)
    {
        auto* s = new Sprite3DFromRecords();
        s->autorelease();
        return s->initFrom(nodes, meshes, materials) ? s : nullptr;
    }
};

MeshVertexAttrib sprite3dAttrib(int slot, int size)
{
    MeshVertexAttrib a;
    a.slot = slot;
    a.size = size;
    a.type = GL_FLOAT;
    a.byteSize = size * 4;
    return a;
}

// A cube of 24 vertices (position, normal, texture coordinate per vertex,
// optionally followed by an attribute in an unknown slot), one part of 36
// indices with the given id.
MeshData* sprite3dCubeMesh(const std::string& partId, bool extraUnknownAttribute = false)
{
    auto* mesh = new MeshData();
    mesh->attribs = {sprite3dAttrib(GLProgram::VERTEX_ATTRIB_POSITION, 3),
                     sprite3dAttrib(GLProgram::VERTEX_ATTRIB_NORMAL, 3),
                     sprite3dAttrib(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2)};
    if (extraUnknownAttribute)
        mesh->attribs.push_back(sprite3dAttrib(12, 1));
    const float h = kSprite3DHalf;
    // Each face: normal, then two tangent axes spanning it.
    const float faces[6][9] = {
        {0, 0, 1, 1, 0, 0, 0, 1, 0},  {0, 0, -1, -1, 0, 0, 0, 1, 0}, {1, 0, 0, 0, 0, -1, 0, 1, 0},
        {-1, 0, 0, 0, 0, 1, 0, 1, 0}, {0, 1, 0, 1, 0, 0, 0, 0, -1},  {0, -1, 0, 1, 0, 0, 0, 0, 1},
    };
    MeshData::IndexArray indices;
    for (int f = 0; f < 6; ++f) {
        const float* n = faces[f];
        const float* u = faces[f] + 3;
        const float* v = faces[f] + 6;
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto& c : corners) {
            for (int k = 0; k < 3; ++k)
                mesh->vertices.push_back(h * (n[k] + c[0] * u[k] + c[1] * v[k]));
            mesh->vertices.insert(mesh->vertices.end(), n, n + 3);
            mesh->vertices.push_back((c[0] + 1) / 2);
            mesh->vertices.push_back((c[1] + 1) / 2);
            if (extraUnknownAttribute)
                mesh->vertices.push_back(7.0f);
        }
        const unsigned short b = static_cast<unsigned short>(f * 4);
        for (unsigned short i : {0, 1, 2, 0, 2, 3})
            indices.push_back(static_cast<unsigned short>(b + i));
    }
    mesh->partIndices.push_back(indices);
    mesh->partIds.push_back(partId);
    return mesh;
}

NodeData* sprite3dNode(const std::string& id, const std::string& partId, const Mat4& transform = Mat4::IDENTITY)
{
    auto* node = new NodeData();
    node->id = id;
    node->transform = transform;
    if (!partId.empty()) {
        auto* part = new ModelData();
        part->meshPartId = partId;
        node->modelParts.push_back(part);
    }
    return node;
}

Mat4 sprite3dTranslation(float x, float y, float z)
{
    Mat4 m;
    Mat4::createTranslation(x, y, z, &m);
    return m;
}

// A headless director running one scene with a perspective camera at
// z = 10 looking at the origin.
class Sprite3DSceneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        view = GLViewImpl::createHeadless("sprite3d", Rect(0, 0, kSprite3DView, kSprite3DView));
        ASSERT_NE(nullptr, view);
        director = Director::getInstance();
        director->setClock(corvid::test::steppingClock(1000000 + corvid::test::kFrameMicros));
        director->setOpenGLView(view);
        scene = Scene::create();
        camera = Camera::createPerspective(60, 1, 1, 100);
        camera->setPosition3D(Vec3(0, 0, kSprite3DEye));
        camera->lookAt(Vec3(0, 0, 0), Vec3(0, 1, 0));
        scene->addChild(camera);
        director->runWithScene(scene);
        director->mainLoop(); // the first tick has no delta and draws nothing
    }
    void TearDown() override
    {
        nodes.resetData();
        meshes.resetData();
        Director::destroyInstance();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    Sprite3D* cube(bool extraUnknownAttribute = false)
    {
        meshes.meshDatas.push_back(sprite3dCubeMesh("box", extraUnknownAttribute));
        nodes.nodes.push_back(sprite3dNode("cube", "box"));
        return Sprite3DFromRecords::make(nodes, meshes, materials);
    }
    Texture2D* solidTexture(uint8_t r, uint8_t g, uint8_t b)
    {
        std::vector<uint8_t> px;
        for (int i = 0; i < 4; ++i)
            px.insert(px.end(), {r, g, b, 255});
        auto* t = new Texture2D();
        t->autorelease();
        t->initWithData(px.data(), ssize_t(px.size()), Texture2D::PixelFormat::RGBA8888, 2, 2, Size(2, 2));
        return t;
    }
    std::vector<uint8_t> frame()
    {
        director->mainLoop();
        return view->getHostView()->readPixels();
    }
    static Color3B at(const std::vector<uint8_t>& px, int x, int y)
    {
        const size_t i = (size_t(y) * kSprite3DView + size_t(x)) * 4;
        return Color3B(px[i], px[i + 1], px[i + 2]);
    }
    // Where the ray through the centre of pixel (x, y) meets the plane
    // through p0 with normal n.
    static Vec3 worldAt(int x, int y, const Vec3& p0, const Vec3& n)
    {
        const float t30 = std::tan(float(M_PI) / 6);
        const Vec3 eye(0, 0, kSprite3DEye);
        const Vec3 dir(((x + 0.5f) / 32 - 1) * t30, ((y + 0.5f) / 32 - 1) * t30, -1);
        const float t = (p0 - eye).dot(n) / dir.dot(n);
        return eye + dir * t;
    }

    GLViewImpl* view = nullptr;
    Director* director = nullptr;
    Scene* scene = nullptr;
    Camera* camera = nullptr;
    NodeDatas nodes;
    MeshDatas meshes;
    MaterialDatas materials;
};

} // namespace

TEST_F(Sprite3DSceneTest, LitTexturedCubeShowsTheComputedColours)
{
    Sprite3D* sprite = cube();
    ASSERT_NE(nullptr, sprite);
    sprite->setTexture(solidTexture(200, 160, 120));
    // Turned 45 degrees about y: two faces show, normals (-s, 0, s) on the
    // left and (s, 0, s) on the right.
    sprite->setRotation3D(Vec3(0, 45, 0));
    scene->addChild(sprite);
    Node* lights = Node::create();
    scene->addChild(lights);

    const float s = std::sqrt(0.5f);
    const Vec3 leftNormal(-s, 0, s), rightNormal(s, 0, s);
    const Vec3 leftCentre = leftNormal * kSprite3DHalf, rightCentre = rightNormal * kSprite3DHalf;
    const Color3B texel(200, 160, 120);
    // Per-face light factor at a world point.
    using Light = std::function<Vec3(const Vec3& point, const Vec3& normal)>;
    auto check = [&](const char* name, const Light& light) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> px = frame();
        ASSERT_EQ(px.size(), size_t(kSprite3DView * kSprite3DView * 4));
        struct Probe {
            int x, y;
            Vec3 centre, normal;
        } probes[] = {{20, 32, leftCentre, leftNormal}, {24, 28, leftCentre, leftNormal},
                      {26, 36, leftCentre, leftNormal}, {38, 32, rightCentre, rightNormal},
                      {42, 30, rightCentre, rightNormal}};
        for (const Probe& p : probes) {
            const Vec3 f = light(worldAt(p.x, p.y, p.centre, p.normal), p.normal);
            const Vec3 expected(texel.r * std::min(1.0f, f.x), texel.g * std::min(1.0f, f.y),
                                texel.b * std::min(1.0f, f.z));
            const Color3B got = at(px, p.x, p.y);
            // The headless view stores 5-6-5 bits: one step of red and blue
            // is 8.2 levels, of green 4; a little more for the shader's
            // arithmetic.
            EXPECT_NEAR(got.r, expected.x, 9 + expected.x * 0.02f) << "pixel " << p.x << "," << p.y;
            EXPECT_NEAR(got.g, expected.y, 5 + expected.y * 0.02f) << "pixel " << p.x << "," << p.y;
            EXPECT_NEAR(got.b, expected.z, 9 + expected.z * 0.02f) << "pixel " << p.x << "," << p.y;
        }
        EXPECT_EQ(at(px, 2, 32), Color3B(0, 0, 0));
    };

    check("unlit", [](const Vec3&, const Vec3&) { return Vec3(1, 1, 1); });
    EXPECT_FALSE(sprite->isUsingLightPrograms());

    const Vec3 ambient(40 / 255.0f, 20 / 255.0f, 0);
    lights->addChild(AmbientLight::create(Color3B(40, 20, 0)));
    check("ambient", [&](const Vec3&, const Vec3&) { return ambient; });
    // Light from the left front: the left face takes all of it, the right
    // face none.
    DirectionLight* sun = DirectionLight::create(Vec3(1, 0, -1), Color3B(180, 180, 180));
    lights->addChild(sun);
    check("directional and ambient", [&](const Vec3&, const Vec3& n) {
        const float d = std::max(0.0f, n.dot(Vec3(-s, 0, s))) * 180 / 255.0f;
        return ambient + Vec3(d, d, d);
    });
    EXPECT_TRUE(sprite->isUsingLightPrograms());
    sun->removeFromParent();

    const Vec3 bulbAt(-4, 1, 4);
    lights->addChild(PointLight::create(bulbAt, Color3B(255, 255, 255), 10));
    auto pointFactor = [&](const Vec3& p, const Vec3& n) {
        Vec3 toLight = bulbAt - p;
        const float att = std::max(0.0f, 1.0f - toLight.dot(toLight) / 100.0f);
        toLight.normalize();
        const float d = std::max(0.0f, n.dot(toLight)) * att;
        return Vec3(d, d, d);
    };
    check("point and ambient", [&](const Vec3& p, const Vec3& n) { return ambient + pointFactor(p, n); });
    lights->getChildren().at(1)->removeFromParent();

    const Vec3 spotAt(-5, 0, 5);
    const float inner = 5.0f * float(M_PI) / 180, outer = 25.0f * float(M_PI) / 180;
    lights->addChild(SpotLight::create(Vec3(1, 0, -1), spotAt, Color3B(255, 255, 255), inner, outer, 12));
    check("spot and ambient", [&](const Vec3& p, const Vec3& n) {
        Vec3 toLight = spotAt - p;
        const float att = std::max(0.0f, 1.0f - toLight.dot(toLight) / 144.0f);
        toLight.normalize();
        const float cosAngle = Vec3(s, 0, -s).dot(-toLight);
        const float t = std::min(1.0f, std::max(0.0f, (cosAngle - std::cos(outer)) / (std::cos(inner) - std::cos(outer))));
        const float d = std::max(0.0f, n.dot(toLight)) * att * t * t * (3 - 2 * t);
        return ambient + Vec3(d, d, d);
    });

    // A light mask sharing no bit with the lights' flags switches back to
    // the unlit programs; without lights the texel shows as it is.
    sprite->setLightMask(2);
    frame();
    EXPECT_FALSE(sprite->isUsingLightPrograms());
    lights->removeAllChildren();
    sprite->setLightMask(1);
    check("lights gone", [](const Vec3&, const Vec3&) { return Vec3(1, 1, 1); });
    EXPECT_FALSE(sprite->isUsingLightPrograms());
}

TEST_F(Sprite3DSceneTest, MeshesLookupsSkippedPartsAndTheWorldBox)
{
    // Two nodes: the first part is a mesh, the second names no index data.
    meshes.meshDatas.push_back(sprite3dCubeMesh("box", true));
    NodeData* root = sprite3dNode("root", "box");
    root->modelParts.push_back(new ModelData());
    root->modelParts.back()->meshPartId = "nowhere";
    nodes.nodes.push_back(root);
    corvid::test::LogCapture log;
    Sprite3D* sprite = Sprite3DFromRecords::make(nodes, meshes, materials);
    ASSERT_NE(nullptr, sprite);
    EXPECT_TRUE(log.contains("nowhere"));
    ASSERT_EQ(sprite->getMeshCount(), 1);
    EXPECT_EQ(sprite->getMesh(), sprite->getMeshByName("root"));
    EXPECT_EQ(sprite->getMeshByIndex(1), nullptr);
    EXPECT_EQ(sprite->getMeshByIndex(-1), nullptr);
    EXPECT_EQ(sprite->getMeshByName("box"), nullptr);
    // No skeleton: no attach nodes.
    EXPECT_EQ(sprite->getAttachNode("root"), nullptr);

    // The attribute in slot 12 is skipped; the known three are wired.
    GLProgramState* state = sprite->getMesh()->getGLProgramState();
    ASSERT_NE(nullptr, state);
    const uint32_t expected = (1u << GLProgram::VERTEX_ATTRIB_POSITION) | (1u << GLProgram::VERTEX_ATTRIB_NORMAL) |
                              (1u << GLProgram::VERTEX_ATTRIB_TEX_COORD);
    EXPECT_EQ(state->getVertexAttribsFlags() & ~expected, 0u);

    // World box: the cube's box through the node transform.
    sprite->setPosition3D(Vec3(10, 0, 0));
    sprite->setScale(2);
    const AABB& box = sprite->getAABB();
    EXPECT_EQ(box._min, Vec3(6, -4, -4));
    EXPECT_EQ(box._max, Vec3(14, 4, 4));
    // Hiding the only mesh leaves an empty box, not a 200 000-wide one.
    sprite->getMesh()->setVisible(false);
    EXPECT_TRUE(sprite->getAABB().isEmpty());
    EXPECT_EQ(sprite->getBoundingBox().size.width, 0.0f);
    sprite->getMesh()->setVisible(true);
    EXPECT_EQ(sprite->getAABB()._max, Vec3(14, 4, 4));
}

TEST_F(Sprite3DSceneTest, OpacityMakesMeshesTransparentAndDepthOrdered)
{
    Sprite3D* sprite = cube();
    ASSERT_NE(nullptr, sprite);
    sprite->setTexture(solidTexture(255, 255, 255));
    sprite->setPosition3D(Vec3(0, 0, -3));
    scene->addChild(sprite);
    frame();
    const MeshCommand& command = sprite->getMesh()->getMeshCommand();
    EXPECT_FALSE(command.is3D());
    sprite->setOpacity(128);
    frame();
    EXPECT_TRUE(command.is3D());
    // Ordered by the distance in front of the camera (13).
    EXPECT_NEAR(command.getGlobalOrder(), 13.0f, 1e-4f);
    EXPECT_NEAR(command.getDisplayColor().w, 128 / 255.0f, 1e-6f);
}

namespace {

// Records the model-view matrix it is drawn with.
class Sprite3DDrawProbe : public Node {
public:
    static Sprite3DDrawProbe* make()
    {
        auto* p = new Sprite3DDrawProbe();
        p->autorelease();
        return p;
    }
    void draw(Renderer*, const Mat4& transform, uint32_t) override { drawn = transform; }
    Mat4 drawn;
};

void sprite3dExpectMatNear(const Mat4& a, const Mat4& b)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a.m[i], b.m[i], 1e-4f) << "element " << i;
}

} // namespace

TEST_F(Sprite3DSceneTest, AttachNodesFollowTheirBones)
{
    // Skeleton: "hip" at (0, 1, 0), its child "hand" 2 along x.
    meshes.meshDatas.push_back(sprite3dCubeMesh("box"));
    nodes.nodes.push_back(sprite3dNode("body", "box"));
    NodeData* hip = sprite3dNode("hip", "", sprite3dTranslation(0, 1, 0));
    hip->children.push_back(sprite3dNode("hand", "", sprite3dTranslation(2, 0, 0)));
    nodes.skeleton.push_back(hip);
    Sprite3D* sprite = Sprite3DFromRecords::make(nodes, meshes, materials);
    ASSERT_NE(nullptr, sprite);
    ASSERT_NE(nullptr, sprite->getSkeleton());
    sprite->setPosition3D(Vec3(1, 0, -2));
    scene->addChild(sprite);

    AttachNode* hand = sprite->getAttachNode("hand");
    ASSERT_NE(nullptr, hand);
    EXPECT_EQ(sprite->getAttachNode("hand"), hand);
    EXPECT_EQ(hand->getParent(), sprite);
    EXPECT_EQ(sprite->getAttachNode("elbow"), nullptr);
    Sprite3DDrawProbe* sword = Sprite3DDrawProbe::make();
    hand->addChild(sword);

    frame();
    Vec3 at(sword->drawn.m[12], sword->drawn.m[13], sword->drawn.m[14]);
    EXPECT_EQ(at, Vec3(3, 1, -2));

    // The bone moves: the child follows at the next frame. Moving the
    // attach node itself offsets the child from the bone.
    Bone3D* handBone = sprite->getSkeleton()->getBoneByName("hand");
    const float moved[3] = {2, 3, 0};
    handBone->setAnimationValue(moved, nullptr, nullptr, this, 1.0f);
    hand->setPosition3D(Vec3(0, 0, 0.5f));
    frame();
    at.set(sword->drawn.m[12], sword->drawn.m[13], sword->drawn.m[14]);
    EXPECT_EQ(at, Vec3(3, 4, -1.5f));

    // World-to-node is the inverse of the whole product, with a rotated,
    // scaled sprite and a turned attach node.
    sprite->setRotation3D(Vec3(10, 30, 0));
    sprite->setScale(1.5f);
    hand->setRotation3D(Vec3(0, 0, 40));
    const Mat4 world = sprite->getNodeToWorldTransform() * handBone->getWorldMat() * hand->getNodeToParentTransform();
    sprite3dExpectMatNear(hand->getNodeToWorldTransform(), world);
    sprite3dExpectMatNear(hand->getWorldToNodeTransform() * world, Mat4::IDENTITY);

    // A rigid part hung on a skeleton node becomes a child sprite of that
    // bone's attach node.
    NodeDatas rigged;
    NodeData* bone = sprite3dNode("hip", "box");
    rigged.skeleton.push_back(bone);
    MeshDatas riggedMeshes;
    riggedMeshes.meshDatas.push_back(sprite3dCubeMesh("box"));
    Sprite3D* holder = Sprite3DFromRecords::make(rigged, riggedMeshes, materials);
    riggedMeshes.resetData();
    ASSERT_NE(nullptr, holder);
    EXPECT_EQ(holder->getMeshCount(), 0);
    AttachNode* hipNode = holder->getAttachNode("hip");
    ASSERT_NE(nullptr, hipNode);
    auto* rigid = dynamic_cast<Sprite3D*>(hipNode->getChildByName("hip"));
    ASSERT_NE(nullptr, rigid);
    EXPECT_EQ(rigid->getMeshCount(), 1);

    hand->retain();
    sprite->removeAttachNode("hand");
    EXPECT_EQ(hand->getParent(), nullptr);
    hand->release();
    EXPECT_NE(sprite->getAttachNode("hand"), nullptr);
}

TEST_F(Sprite3DSceneTest, ModelFilesLoadOnceThroughTheCache)
{
    corvid::test::TempDir dir;
    const std::string once = dir.file("once.c3b");
    corvid::test::writeFile(once, corvid::test::readFile(corvid::test::fixture("3d/cube_v05.c3b")));
    Sprite3D* first = Sprite3D::create(once);
    ASSERT_NE(nullptr, first);
    ASSERT_EQ(first->getMeshCount(), 1);
    // One model node: its part is a mesh of the sprite itself, drawn with
    // the sprite's transform (the node's own translation is not applied).
    EXPECT_EQ(first->getMesh()->getName(), "cube");
    EXPECT_EQ(first->getAABB()._min, Vec3(-1, -1, -1));
    EXPECT_EQ(first->getAABB()._max, Vec3(1, 1, 1));
    EXPECT_EQ(first->getContentSize().width, 2.0f);
    ASSERT_NE(nullptr, Sprite3DCache::getInstance()->getSpriteData(once));

    // The second sprite of the path shares buffers and program states.
    Sprite3D* second = Sprite3D::create(once);
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(second->getMesh()->getMeshIndexData(), first->getMesh()->getMeshIndexData());
    EXPECT_EQ(second->getMesh()->getGLProgramState(), first->getMesh()->getGLProgramState());

    // The same bytes under another path text, with an upper-case extension,
    // are parsed again.
    const std::string upper = dir.file("ONCE.C3B");
    corvid::test::writeFile(upper, corvid::test::readFile(once));
    Sprite3D* third = Sprite3D::create(upper);
    ASSERT_NE(nullptr, third);
    EXPECT_NE(third->getMesh()->getMeshIndexData(), first->getMesh()->getMeshIndexData());

    corvid::test::writeFile(dir.file("cube.png"), corvid::test::readFile(once));
    EXPECT_EQ(nullptr, Sprite3D::create(dir.file("cube.png")));
    EXPECT_EQ(nullptr, Sprite3D::create(dir.file("missing.c3t")));
    EXPECT_EQ(nullptr, Sprite3D::create("x"));
    EXPECT_EQ(nullptr, Sprite3DCache::getInstance()->getSpriteData(dir.file("missing.c3t")));

    // A text model without meshes makes a sprite with none, like one whose
    // mesh list is empty.
    for (const char* meshes : {"", R"(,"meshes":[])"}) {
        SCOPED_TRACE(meshes);
        const std::string empty = dir.file(std::string("empty") + (*meshes ? "1" : "0") + ".c3t");
        corvid::test::writeFile(empty, std::string(R"({"version":"0.3","materials":[])") + meshes + "}");
        Sprite3D* sprite = Sprite3D::create(empty);
        ASSERT_NE(nullptr, sprite);
        EXPECT_EQ(sprite->getMeshCount(), 0);
    }
}

TEST_F(Sprite3DSceneTest, NodeTreesAndSkinsFromFiles)
{
    // One root node with a child: both parts become meshes of the sprite,
    // neither node transform applied.
    Sprite3D* pair = Sprite3D::create(corvid::test::fixture("3d/pair.c3t"));
    ASSERT_NE(nullptr, pair);
    ASSERT_EQ(pair->getMeshCount(), 2);
    EXPECT_EQ(pair->getMeshByIndex(0)->getName(), "left");
    EXPECT_EQ(pair->getMeshByIndex(1)->getName(), "right");
    EXPECT_EQ(pair->getAABB()._min, Vec3(0, 0, 0));
    EXPECT_EQ(pair->getAABB()._max, Vec3(4, 1, 1));
    EXPECT_EQ(pair->getSkeleton() ? pair->getSkeleton()->getBoneCount() : 0, 0);

    // The skinned strip: a skeleton of two bones, a skinned mesh, attach
    // nodes for bones only.
    Sprite3D* strip = Sprite3D::create(corvid::test::fixture("3d/strip.c3t"));
    ASSERT_NE(nullptr, strip);
    ASSERT_NE(nullptr, strip->getSkeleton());
    EXPECT_EQ(strip->getSkeleton()->getBoneCount(), 2);
    ASSERT_EQ(strip->getMeshCount(), 1);
    EXPECT_NE(nullptr, strip->getMesh()->getSkin());
    EXPECT_NE(nullptr, strip->getAttachNode("tip"));
    EXPECT_EQ(nullptr, strip->getAttachNode("strip"));
    scene->addChild(strip);
    frame(); // draws the skinned mesh with its palette
    EXPECT_EQ(strip->getMesh()->getMeshCommand().getIndexCount(), 30);
}

TEST_F(Sprite3DSceneTest, MeshStateChangesAndVisibility)
{
    Sprite3D* sprite = cube();
    ASSERT_NE(nullptr, sprite);
    MeshIndexData* indexData = sprite->getMesh()->getMeshIndexData();
    Mesh* mesh = Mesh::create("loose", indexData, nullptr);
    EXPECT_EQ(mesh->getIndexFormat(), GLenum(GL_UNSIGNED_SHORT));
    EXPECT_EQ(mesh->getIndexCount(), 36);
    EXPECT_EQ(mesh->getAABB()._max, Vec3(2, 2, 2));

    // The material id exists once texture, program state and index data
    // are all there; the same values again change nothing, a new blend does.
    mesh->setGLProgramState(sprite->getMesh()->getGLProgramState());
    EXPECT_EQ(mesh->getMeshCommand().getMaterialID(), 0u);
    Texture2D* texture = solidTexture(1, 2, 3);
    mesh->setTexture(texture);
    const uint32_t id = mesh->getMeshCommand().getMaterialID();
    EXPECT_NE(id, 0u);
    mesh->setTexture(texture);
    mesh->setBlendFunc(BlendFunc::ALPHA_NON_PREMULTIPLIED);
    EXPECT_EQ(mesh->getMeshCommand().getMaterialID(), id);
    mesh->setBlendFunc(BlendFunc::ADDITIVE);
    EXPECT_NE(mesh->getMeshCommand().getMaterialID(), id);

    int calls = 0;
    mesh->setVisibleChangedCallback([&calls] { ++calls; });
    mesh->setVisible(true);
    EXPECT_EQ(calls, 0);
    mesh->setVisible(false);
    mesh->setVisible(false);
    EXPECT_EQ(calls, 1);
}

TEST_F(Sprite3DSceneTest, SkinnedMeshBoxTakesTheRootBonePose)
{
    // The part is skinned by "arm" and its parent "hip": the box is posed
    // by the topmost skin bone (hip, 5 along x) times its inverse bind pose
    // (1 back along x).
    meshes.meshDatas.push_back(sprite3dCubeMesh("box"));
    NodeData* body = sprite3dNode("body", "box");
    body->modelParts[0]->bones = {"arm", "hip"};
    body->modelParts[0]->invBindPoses = {Mat4::IDENTITY, sprite3dTranslation(-1, 0, 0)};
    nodes.nodes.push_back(body);
    NodeData* hip = sprite3dNode("hip", "", sprite3dTranslation(5, 0, 0));
    hip->children.push_back(sprite3dNode("arm", "", sprite3dTranslation(0, 3, 0)));
    nodes.skeleton.push_back(hip);
    Sprite3D* sprite = Sprite3DFromRecords::make(nodes, meshes, materials);
    ASSERT_NE(nullptr, sprite);
    ASSERT_NE(nullptr, sprite->getMesh()->getSkin());
    EXPECT_EQ(sprite->getMesh()->getAABB()._min, Vec3(2, -2, -2));
    EXPECT_EQ(sprite->getMesh()->getAABB()._max, Vec3(6, 2, 2));
}
