// The armature data manager: records by name with a record per config
// file, unloading a file completely, the auto-load flag, and the sprite
// sheets it loads through the registry that keeps their frames alive (on a
// GL surface: the sheets' textures are real).

#include "2d/SpriteTestSupport.h"
#include "studio/FilesTestSupport.h"

#include "2d/SpriteFrame.h"
#include "2d/SpriteFrameCache.h"
#include "base/Scheduler.h"

#include <chrono>
#include <thread>

using namespace ccs;
using corvid::test::armatureFixture;

namespace {

// Loads copies of the hero armature, or small JSON files written on the spot, through the armature
// manager and checks what the manager, sheet registry, frame cache and reader hold afterwards. All
// four are singletons, so the manager is destroyed before and after each test, and the files sit
// in a temporary folder whose paths serve as keys for config records and sheets. Reference counts
// serve as evidence of who owns a frame or record. The async tests step the scheduler by hand
// until the reader has nothing pending.
class FilesManagerTest : public corvid::test::SpriteRenderTest {
protected:
    void SetUp() override
    {
        corvid::test::SpriteRenderTest::SetUp();
        ArmatureDataManager::destroyInstance();
    }
    void TearDown() override
    {
        // The manager goes first, in the reverse order of SetUp, while what the base fixture set
        // up still stands.
        ArmatureDataManager::destroyInstance();
        corvid::test::SpriteRenderTest::TearDown();
    }

    static ArmatureDataManager* manager() { return ArmatureDataManager::getInstance(); }
    // Frames made by a sheet load are autoreleased: counts are read after
    // the frame's pool is drained.
    static cc::SpriteFrame* frame(const char* name)
    {
        // The pool's pending releases would otherwise be included in a count. The returned pointer
        // is not retained here, so a test that outlives the cache's hold must retain it.
        cc::PoolManager::getInstance()->getCurrentPool()->clear();
        return cc::SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
    }

    // A copy of the test armature's files in a folder of the test.
    std::string copyArmature(const std::string& name)
    {
        // All four files are copied whichever name is asked for, so a config finds its image and
        // plist beside it; the name only picks the path returned.
        for (const char* f : {"hero.ExportJson", "hero.png", "hero.plist", "hero.xml"})
            corvid::test::writeFile(dir.file(f), corvid::test::readFile(armatureFixture(f)));
        return dir.file(name);
    }

    corvid::test::TempDir dir;
};

} // namespace

TEST_F(FilesManagerTest, ConfigFileLoadsItsSheetsAndUnloadsCompletely)
{
    const std::string config = copyArmature("hero.ExportJson");
    const std::string plist = dir.file("hero.plist");
    manager()->addArmatureFileInfo(config);
    EXPECT_TRUE(manager()->isAutoLoadSpriteFile());
    ASSERT_NE(manager()->getArmatureData("hero"), nullptr);
    cc::SpriteFrame* body = frame("hero-body.png");
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(body->getRect().equals(cc::Rect(0, 0, 16, 24)));
    EXPECT_EQ(manager()->getConfigFileRecord(config).plistFiles, std::vector<std::string>{plist});
    // Cache and registry each hold the frame.
    EXPECT_EQ(body->getReferenceCount(), 2u);
    const auto* kept = SpriteSheetRegistry::getInstance()->getFrames(plist);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->size(), 4u);

    // This reference keeps the frame readable after the unload. The count goes from 2 to 3 here,
    // and removal takes away the cache's and the registry's, leaving 1.
    body->retain();
    manager()->removeArmatureFileInfo(config);
    EXPECT_EQ(body->getReferenceCount(), 1u);
    body->release();
    EXPECT_EQ(frame("hero-arm.png"), nullptr);
    EXPECT_EQ(manager()->getArmatureData("hero"), nullptr);
    EXPECT_EQ(manager()->getArmatureData("weapon"), nullptr);
    EXPECT_EQ(manager()->getAnimationData("hero"), nullptr);
    EXPECT_EQ(manager()->getTextureData("hero-body"), nullptr);
    EXPECT_FALSE(SpriteSheetRegistry::getInstance()->isRecorded(plist));
    // Asking for the record of a removed file is allowed and gives one with no armatures.
    EXPECT_TRUE(manager()->getConfigFileRecord(config).armatures.empty());
    // The reader keeps its own note of loaded paths, which removal must clear too, or a later add
    // of the same path would be ignored.
    EXPECT_FALSE(DataReaderHelper::getInstance()->isConfigFileLoaded(config));
}

TEST_F(FilesManagerTest, ExplicitSheetClearsAutoLoad)
{
    const std::string config = copyArmature("hero.ExportJson");
    // The file names hero.png; with an explicit sheet it is not loaded.
    corvid::test::writeFile(dir.file("other.plist"), corvid::test::readFile(armatureFixture("hero.plist")));
    manager()->addArmatureFileInfo(dir.file("hero.png"), dir.file("other.plist"), config);
    EXPECT_FALSE(manager()->isAutoLoadSpriteFile());
    EXPECT_EQ(manager()->getConfigFileRecord(config).plistFiles,
              std::vector<std::string>{dir.file("other.plist")});
    // Both plists have the same content, so a frame by name only proves that some sheet came in.
    // The registry check by path below tells which one.
    EXPECT_NE(frame("weapon-blade.png"), nullptr);
    EXPECT_FALSE(SpriteSheetRegistry::getInstance()->isRecorded(dir.file("hero.plist")));
}

TEST_F(FilesManagerTest, FileIsReadOnceUntilRemoved)
{
    const std::string config = dir.file("a.json");
    corvid::test::writeFile(config, "{\"armature_data\":[{\"name\":\"first\"}]}");
    manager()->addArmatureFileInfo(config);
    corvid::test::writeFile(config, "{\"armature_data\":[{\"name\":\"second\"}]}");
    // The path already counts as loaded, so this call does not look at the new content.
    manager()->addArmatureFileInfo(config);
    EXPECT_NE(manager()->getArmatureData("first"), nullptr);
    EXPECT_EQ(manager()->getArmatureData("second"), nullptr);

    // Removal drops the records of the first reading and lets the path be read again, which brings
    // in the second content.
    manager()->removeArmatureFileInfo(config);
    manager()->addArmatureFileInfo(config);
    EXPECT_EQ(manager()->getArmatureData("first"), nullptr);
    EXPECT_NE(manager()->getArmatureData("second"), nullptr);

    // A file that does not parse is not tried again until it is removed.
    const std::string broken = dir.file("b.json");
    // Neither the array nor the object is closed, so parsing fails. The path is still marked as
    // read, and the corrected text is ignored until the removal below.
    corvid::test::writeFile(broken, "{\"armature_data\":[");
    manager()->addArmatureFileInfo(broken);
    corvid::test::writeFile(broken, "{\"armature_data\":[{\"name\":\"fixed\"}]}");
    manager()->addArmatureFileInfo(broken);
    EXPECT_EQ(manager()->getArmatureData("fixed"), nullptr);
    manager()->removeArmatureFileInfo(broken);
    manager()->addArmatureFileInfo(broken);
    EXPECT_NE(manager()->getArmatureData("fixed"), nullptr);
}

TEST_F(FilesManagerTest, NameAddedTwiceReplacesAndIsListedTwice)
{
    ArmatureData* first = new ArmatureData();
    ArmatureData* second = new ArmatureData();
    // The creator's reference from new and the manager's make 2. Replacing the record gives back
    // only the manager's, so the test can still read the old object.
    manager()->addArmatureData("x", first, "c");
    EXPECT_EQ(first->getReferenceCount(), 2u);
    manager()->addArmatureData("x", second, "c");
    EXPECT_EQ(first->getReferenceCount(), 1u);
    EXPECT_EQ(manager()->getArmatureData("x"), second);
    EXPECT_EQ(manager()->getConfigFileRecord("c").armatures, (std::vector<std::string>{"x", "x"}));
    EXPECT_EQ(manager()->getArmatureData(""), nullptr);
    manager()->addArmatureData("", first);
    EXPECT_EQ(manager()->getArmatureData(""), first);

    // The name is listed twice but the map holds one record. The second pass over it must release
    // nothing more, which the count of 1 for the replacement shows.
    manager()->removeArmatureFileInfo("c");
    EXPECT_EQ(manager()->getArmatureData("x"), nullptr);
    EXPECT_EQ(second->getReferenceCount(), 1u);
    first->release();
    second->release();
}

TEST_F(FilesManagerTest, SheetSharedByTwoFilesGoesWithTheFirst)
{
    const std::string a = copyArmature("hero.ExportJson");
    const std::string b = dir.file("hero.xml");
    const std::string plist = dir.file("hero.plist");
    manager()->addArmatureFileInfo(a);
    // The second config names the sheet that the first one loaded by itself. The registry still
    // holds 4 frames, not 8, and takes no second reference to them.
    manager()->addArmatureFileInfo(dir.file("hero.png"), plist, b);
    EXPECT_EQ(SpriteSheetRegistry::getInstance()->getFrames(plist)->size(), 4u);
    cc::SpriteFrame* hand = frame("hero-hand.png");
    ASSERT_NE(hand, nullptr);
    EXPECT_EQ(hand->getReferenceCount(), 2u); // recorded once

    // Sheets are not counted per config file: removing one user unloads the sheet for the other as
    // well.
    manager()->removeArmatureFileInfo(a);
    EXPECT_EQ(frame("hero-hand.png"), nullptr);
    EXPECT_FALSE(SpriteSheetRegistry::getInstance()->isRecorded(plist));
    // The remaining record still lists the plist, so a listed path does not prove that its sheet
    // is loaded.
    EXPECT_EQ(manager()->getConfigFileRecord(b).plistFiles, std::vector<std::string>{plist});
}

TEST_F(FilesManagerTest, AsyncExplicitSheetIsAddedAtOnceAndWithTheResult)
{
    const std::string config = copyArmature("hero.xml");
    const std::string plist = dir.file("hero.plist");
    manager()->addArmatureFileInfoAsync(dir.file("hero.png"), plist, config, nullptr, nullptr);
    EXPECT_FALSE(manager()->isAutoLoadSpriteFile());
    // The scheduler has not been stepped yet, so the frame can only come from the call itself.
    EXPECT_NE(frame("hero-arm.png"), nullptr);
    EXPECT_EQ(manager()->getConfigFileRecord(config).plistFiles, std::vector<std::string>{plist});

    cc::Scheduler* scheduler = cc::Director::getInstance()->getScheduler();
    // At least 1 ms per turn and 20000 turns give the worker some 20 seconds or more. The bound
    // turns a stuck load into a failed check instead of a hang.
    for (int i = 0; i < 20000 && DataReaderHelper::getInstance()->getPendingCount() > 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        scheduler->update(1.0f / 60);
    }
    EXPECT_EQ(DataReaderHelper::getInstance()->getPendingCount(), 0u);
    // One entry comes from the call and one from the finished load. The frame's count below stays
    // at 2, so the repeated listing adds no reference.
    EXPECT_EQ(manager()->getConfigFileRecord(config).plistFiles, (std::vector<std::string>{plist, plist}));
    EXPECT_EQ(frame("hero-arm.png")->getReferenceCount(), 2u);
    EXPECT_NE(manager()->getArmatureData("hero"), nullptr);
}

TEST_F(FilesManagerTest, AsyncLoadOfTheTeamArmatureLoadsItsSheet)
{
    const std::string config = copyArmature("hero.ExportJson");
    manager()->addArmatureFileInfoAsync(config, nullptr, nullptr);
    // Without an explicit sheet the plist is known only from the config's content, so no frame
    // exists until the result is handled.
    EXPECT_EQ(frame("hero-body.png"), nullptr);
    cc::Scheduler* scheduler = cc::Director::getInstance()->getScheduler();
    for (int i = 0; i < 20000 && DataReaderHelper::getInstance()->getPendingCount() > 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        scheduler->update(1.0f / 60);
    }
    EXPECT_NE(frame("hero-body.png"), nullptr);
    EXPECT_EQ(manager()->getConfigFileRecord(config).plistFiles, std::vector<std::string>{dir.file("hero.plist")});
    // The records must equal those of a synchronous read of this form; the folder passed is the
    // copy's, since the files were loaded from there.
    corvid::test::expectArmatureRecords(corvid::test::expectedArmatureRecords()["json12"], 1e-6, dir.path() + "/");
}
