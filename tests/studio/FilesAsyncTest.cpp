// Asynchronous armature loading: the loader thread parses, the director's
// scheduler hands one result per frame to the main thread, and the caller
// hears the fraction of its batch completed. Also many loads interleaved
// with main-thread look-ups (the ThreadSanitizer run uses this file).

#include "studio/FilesTestSupport.h"

#include "base/Scheduler.h"
#include "director/Director.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace ccs;
using corvid::test::armatureFixture;

namespace {

class FilesProgress : public cc::Ref {
public:
    void onProgress(float fraction) { calls.push_back(fraction); }
    std::vector<float> calls;
};

cc::SEL_SCHEDULE filesProgressSelector()
{
    return CC_SCHEDULE_SELECTOR(FilesProgress::onProgress);
}

std::string filesXmlArmature(const std::string& name)
{
    return "<skeleton version=\"2.0\"><armatures><armature name=\"" + name +
           "\"><b name=\"root\"/><b name=\"tip\" parent=\"root\"/></armature></armatures>"
           "<animations><animation name=\"" + name +
           "\"><mov name=\"m\" dr=\"2\"><b name=\"root\"><f cc_x=\"1\" dr=\"2\"/></b>"
           "<b name=\"tip\"><f cc_x=\"3\" dr=\"2\"/></b></mov></animation></animations>"
           "<TextureAtlas><SubTexture name=\"" + name + "-t\" width=\"4\" height=\"4\"/></TextureAtlas></skeleton>";
}

class FilesAsyncTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        ArmatureDataManager::destroyInstance();
        if (progress)
            progress->release();
        cc::Director::destroyInstance();
        cc::PoolManager::getInstance()->getCurrentPool()->clear();
    }

    static DataReaderHelper* reader() { return DataReaderHelper::getInstance(); }
    static void frame() { cc::Director::getInstance()->getScheduler()->update(1.0f / 60); }
    // The scheduler's first tick after the per-frame step is scheduled only
    // starts its timer.
    static void startFrame() { frame(); }

    // Waits (bounded) until the loader has parsed `count` files; the bound
    // only keeps a broken loader from hanging the run.
    static bool waitParsed(uint64_t count)
    {
        for (int i = 0; i < 20000 && reader()->getParsedCount() < count; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return reader()->getParsedCount() >= count;
    }

    void request(const std::string& path)
    {
        ArmatureDataManager::getInstance()->addArmatureFileInfoAsync(path, progress, filesProgressSelector());
    }

    corvid::test::FilesManagerReset reset;
    corvid::test::TempDir dir;
    FilesProgress* progress = new FilesProgress();
};

} // namespace

TEST_F(FilesAsyncTest, ProgressPerBatchOneResultPerFrame)
{
    const std::string a = dir.file("a.xml");
    const std::string b = dir.file("b.xml");
    corvid::test::writeFile(a, filesXmlArmature("a"));
    corvid::test::writeFile(b, filesXmlArmature("b"));
    request(a);
    request(b);
    EXPECT_EQ(progress->getReferenceCount(), 3u); // each request holds it
    startFrame();
    // Asking for a file already queued answers at once with the batch's
    // current fraction.
    request(a);
    EXPECT_EQ(progress->calls, (std::vector<float>{0.0f}));

    ASSERT_TRUE(waitParsed(2));
    EXPECT_EQ(reader()->getResultCount(), 2u);
    // Parsed records are already in the manager; the result step hands over
    // the rest, one file per frame.
    ArmatureData* first = ArmatureDataManager::getInstance()->getArmatureData("a");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getBoneData("tip")->parentName, "root");
    EXPECT_NE(ArmatureDataManager::getInstance()->getAnimationData("b"), nullptr);

    frame();
    EXPECT_EQ(progress->calls, (std::vector<float>{0.0f, 0.5f}));
    EXPECT_EQ(reader()->getResultCount(), 1u);
    request(b);
    EXPECT_EQ(progress->calls.back(), 0.5f);
    frame();
    EXPECT_EQ(progress->calls, (std::vector<float>{0.0f, 0.5f, 0.5f, 1.0f}));
    EXPECT_EQ(reader()->getPendingCount(), 0u);
    EXPECT_EQ(reader()->getTotalCount(), 0u);
    EXPECT_EQ(progress->getReferenceCount(), 1u);
    frame();
    EXPECT_EQ(progress->calls.size(), 4u);

    // With nothing pending, a file already loaded answers 1; a new request
    // starts a batch of its own whose only result gives 1.
    request(b);
    EXPECT_EQ(progress->calls.back(), 1.0f);
    const std::string c = dir.file("c.xml");
    corvid::test::writeFile(c, filesXmlArmature("c"));
    request(c);
    startFrame();
    ASSERT_TRUE(waitParsed(3));
    frame();
    EXPECT_EQ(progress->calls, (std::vector<float>{0.0f, 0.5f, 0.5f, 1.0f, 1.0f, 1.0f}));
    EXPECT_NE(ArmatureDataManager::getInstance()->getArmatureData("c"), nullptr);
}

TEST_F(FilesAsyncTest, UnknownExtensionIsParsedAsXmlAndEveryRequestCompletes)
{
    const std::string xml = dir.file("hero.dat");
    const std::string json = dir.file("hero.txt");
    corvid::test::writeFile(xml, filesXmlArmature("dat"));
    corvid::test::writeFile(json, corvid::test::readFile(armatureFixture("hero.ExportJson")));
    request(xml);
    request(json);
    request(dir.file("missing.json"));
    startFrame();
    ASSERT_TRUE(waitParsed(3));
    for (int i = 0; i < 3; ++i)
        frame();
    EXPECT_EQ(progress->calls.size(), 3u);
    EXPECT_FLOAT_EQ(progress->calls.back(), 1.0f);
    EXPECT_NE(ArmatureDataManager::getInstance()->getArmatureData("dat"), nullptr);
    EXPECT_EQ(ArmatureDataManager::getInstance()->getArmatureData("hero"), nullptr);
}

TEST_F(FilesAsyncTest, UnloadAndReloadParsesTheFileAgain)
{
    const std::string path = dir.file("a.xml");
    corvid::test::writeFile(path, filesXmlArmature("first"));
    request(path);
    startFrame();
    ASSERT_TRUE(waitParsed(1));
    frame();
    ASSERT_NE(ArmatureDataManager::getInstance()->getArmatureData("first"), nullptr);

    corvid::test::writeFile(path, filesXmlArmature("second"));
    request(path); // loaded already: not read again
    frame();
    EXPECT_EQ(ArmatureDataManager::getInstance()->getArmatureData("second"), nullptr);

    ArmatureDataManager::getInstance()->removeArmatureFileInfo(path);
    EXPECT_EQ(ArmatureDataManager::getInstance()->getArmatureData("first"), nullptr);
    EXPECT_EQ(ArmatureDataManager::getInstance()->getAnimationData("first"), nullptr);
    EXPECT_EQ(ArmatureDataManager::getInstance()->getTextureData("first-t"), nullptr);
    request(path);
    startFrame();
    ASSERT_TRUE(waitParsed(2));
    frame();
    EXPECT_NE(ArmatureDataManager::getInstance()->getArmatureData("second"), nullptr);
    EXPECT_EQ(progress->calls, (std::vector<float>{1.0f, 1.0f, 1.0f}));
}

TEST_F(FilesAsyncTest, DroppedRequestsReleaseTheirTargets)
{
    const std::string a = dir.file("a.xml");
    const std::string b = dir.file("b.xml");
    corvid::test::writeFile(a, filesXmlArmature("a"));
    corvid::test::writeFile(b, filesXmlArmature("b"));
    request(a);
    request(b);
    startFrame();
    ASSERT_TRUE(waitParsed(2));
    frame();
    EXPECT_EQ(progress->getReferenceCount(), 2u);
    // The second result is never taken: purging drops it without a callback
    // and lets go of its target.
    ArmatureDataManager::destroyInstance();
    EXPECT_EQ(progress->getReferenceCount(), 1u);
    EXPECT_EQ(progress->calls, (std::vector<float>{0.5f}));
    frame();
    EXPECT_EQ(progress->calls.size(), 1u);
}

TEST_F(FilesAsyncTest, ManyLoadsInterleavedWithMainThreadLookups)
{
    // Files of their own names, so that no look-up meets a record the
    // loader replaces; a few hundred bones each keep the loader busy while
    // the main thread polls.
    const int files = 24;
    std::vector<std::string> paths;
    for (int i = 0; i < files; ++i) {
        const std::string name = "n" + std::to_string(i);
        std::string bones;
        for (int b = 0; b < 300; ++b)
            bones += "<b name=\"x" + std::to_string(b) + "\" parent=\"root\"/>";
        std::string text = filesXmlArmature(name);
        text.insert(text.find("</armature>"), bones);
        paths.push_back(dir.file(name + (i % 2 ? ".xml" : ".dat")));
        corvid::test::writeFile(paths.back(), text);
    }
    const std::string sync = dir.file("sync.xml");
    corvid::test::writeFile(sync, filesXmlArmature("sync"));

    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    for (int i = 0; i < files; ++i) {
        request(paths[size_t(i)]);
        // Look-ups and a synchronous load while the loader adds.
        for (int j = 0; j <= i; ++j) {
            if (ArmatureData* armature = manager->getArmatureData("n" + std::to_string(j))) {
                EXPECT_NE(armature->getBoneData("tip"), nullptr);
            }
            manager->getAnimationData("n" + std::to_string(j));
            manager->getTextureData("n" + std::to_string(j) + "-t");
        }
        if (i == files / 2)
            manager->addArmatureFileInfo(sync);
        manager->isAutoLoadSpriteFile();
        if (i % 4 == 0)
            frame();
    }
    // Poll as a loading screen would, with nothing else between.
    const std::string last = "n" + std::to_string(files - 1);
    for (long spins = 0; spins < 200000000 && !manager->getArmatureData(last); ++spins) {
        manager->getTextureData(last + "-t");
    }
    ASSERT_TRUE(waitParsed(uint64_t(files)));
    for (int i = 0; i < files && reader()->getPendingCount() > 0; ++i)
        frame();
    EXPECT_EQ(reader()->getPendingCount(), 0u);
    ASSERT_EQ(progress->calls.size(), size_t(files));
    EXPECT_FLOAT_EQ(progress->calls.back(), 1.0f);
    for (int i = 0; i < files; ++i) {
        ArmatureData* armature = manager->getArmatureData("n" + std::to_string(i));
        ASSERT_NE(armature, nullptr) << i;
        EXPECT_EQ(armature->bones.size(), 302u);
    }
    EXPECT_NE(manager->getArmatureData("sync"), nullptr);
}
