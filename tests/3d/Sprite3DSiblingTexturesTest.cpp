// Models whose textures sit outside the model's folder (models/ and
// textures/ side by side, made by tests/fixtures/3d/sibling/make.sh): every
// layout loads and draws textured; a texture that cannot be found leaves the
// mesh untextured while the model still loads; an absolute texture name is
// joined to the model's folder like any other, and an .obj's material
// library named by an absolute path is read from there.
#include "2d/Camera.h"
#include "2d/Scene.h"
#include "3d/Bundle3D.h"
#include "3d/Bundle3DData.h"
#include "3d/Mesh.h"
#include "3d/Sprite3D.h"
#include "base/AutoreleasePool.h"
#include "director/Director.h"
#include "linux/GLViewImpl.h"
#include "linux/HostView.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "support/DirectorClockSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace cc;
using corvid::test::fixture;

namespace {

constexpr int kSiblingView = 64;

class Sprite3DSiblingTexturesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        view = GLViewImpl::createHeadless("sibling textures", Rect(0, 0, kSiblingView, kSiblingView));
        ASSERT_NE(nullptr, view);
        director = Director::getInstance();
        director->setClock(corvid::test::steppingClock(1000000 + corvid::test::kFrameMicros));
        director->setOpenGLView(view);
        scene = Scene::create();
        auto* camera = Camera::createPerspective(60, 1, 1, 100);
        camera->setPosition3D(Vec3(0, 0, 10));
        camera->lookAt(Vec3(0, 0, 0), Vec3(0, 1, 0));
        scene->addChild(camera);
        director->runWithScene(scene);
        director->mainLoop();
    }
    void TearDown() override
    {
        Director::destroyInstance();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // Pixels of the frame near the texture's one colour (the headless view
    // keeps 5-6-5 bits).
    int texturePixels(Sprite3D* sprite)
    {
        sprite->setPosition3D(Vec3(0, 0, 0));
        sprite->setScale(2.0f);
        scene->addChild(sprite);
        director->mainLoop();
        const std::vector<uint8_t> px = view->getHostView()->readPixels();
        sprite->removeFromParent();
        int count = 0;
        for (size_t i = 0; i + 3 < px.size(); i += 4)
            count += std::abs(px[i] - 200) <= 9 && std::abs(px[i + 1] - 40) <= 5 && std::abs(px[i + 2] - 160) <= 9;
        return count;
    }

    GLViewImpl* view = nullptr;
    Director* director = nullptr;
    Scene* scene = nullptr;
};

} // namespace

TEST_F(Sprite3DSiblingTexturesTest, TexturesBesideTheModelsFolderLoadAndMissingOnesLeaveTheMeshBare)
{
    for (const char* name : {"v01.c3b", "v02.c3b", "v05.c3b", "v02.c3t", "v05.c3t", ".obj"}) {
        SCOPED_TRACE(name);
        const std::string sep = name[0] == '.' ? "" : "_";
        Sprite3D* up = Sprite3D::create(fixture("3d/sibling/models/up" + sep + name));
        ASSERT_NE(up, nullptr);
        ASSERT_GT(up->getMeshCount(), 0);
        Texture2D* texture = up->getMeshByIndex(0)->getTexture();
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->getPixelsWide(), 4);
        EXPECT_EQ(texture->getPixelsHigh(), 2);
        EXPECT_GT(texturePixels(up), 50);

        corvid::test::LogCapture logs;
        Sprite3D* lost = Sprite3D::create(fixture("3d/sibling/models/lost" + sep + name));
        ASSERT_NE(lost, nullptr);
        ASSERT_GT(lost->getMeshCount(), 0);
        EXPECT_EQ(lost->getMeshByIndex(0)->getTexture(), nullptr);
        EXPECT_EQ(texturePixels(lost), 0);
    }
}

TEST_F(Sprite3DSiblingTexturesTest, TextureNamesAreTheModelsFolderPlusThePath)
{
    corvid::test::TempDir dir;
    const std::string text = corvid::test::readFile(fixture("3d/sibling/models/up_v05.c3t"));
    const std::string from = "../textures/cube.png";
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos);
    int n = 0;
    for (const std::string& path : {std::string("/textures/cube.png"), std::string("../../x/y.png")}) {
        SCOPED_TRACE(path);
        std::string changed = text;
        changed.replace(at, from.size(), path);
        // A file of its own each time: models are cached by path.
        const std::string file = dir.file("m" + std::to_string(n++) + ".c3t");
        corvid::test::writeFile(file, changed);
        Bundle3D bundle;
        ASSERT_TRUE(bundle.load(file));
        MaterialDatas materials;
        ASSERT_TRUE(bundle.loadMaterials(materials));
        ASSERT_EQ(materials.materials.size(), 1u);
        EXPECT_EQ(materials.materials[0].textures.at(0).filename, dir.path() + "/" + path);
        // Not found there: the model loads untextured.
        Sprite3D* sprite = Sprite3D::create(file);
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->getMeshByIndex(0)->getTexture(), nullptr);
        Director::getInstance()->getTextureCache()->removeAllTextures();
    }

    // An .obj naming its material library by an absolute path reads it from
    // there; the library's texture is still joined to the model's folder.
    const std::string library = fixture("3d/sibling/materials/up.mtl");
    std::string obj = corvid::test::readFile(fixture("3d/sibling/models/up.obj"));
    const std::string relative = "../materials/up.mtl";
    ASSERT_NE(obj.find(relative), std::string::npos);
    obj.replace(obj.find(relative), relative.size(), library);
    corvid::test::writeFile(dir.file("abs.obj"), obj);
    MeshDatas meshes;
    MaterialDatas materials;
    NodeDatas nodes;
    ASSERT_TRUE(Bundle3D::loadObj(meshes, materials, nodes, dir.file("abs.obj")));
    ASSERT_EQ(materials.materials.size(), 1u);
    EXPECT_EQ(materials.materials[0].textures.at(0).filename, dir.path() + "/../textures/cube.png");
    meshes.resetData();
    nodes.resetData();
}
