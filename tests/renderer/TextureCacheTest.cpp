// TextureCache: synchronous loads and their keys, removal, the size report,
// and asynchronous loads through the loader thread, delivered by the
// director's scheduler one per update.

#include "renderer/RendererTestSupport.h"
#include "support/TestSupport.h"

#include "base/AutoreleasePool.h"
#include "base/Configuration.h"
#include "director/Director.h"
#include "base/Scheduler.h"
#include "platform/FileUtils.h"
#include "platform/Image.h"
#include "renderer/GLProgramCache.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace cc;
using corvid::test::fixture;
using PF = Texture2D::PixelFormat;

namespace {

// Gives each test a new cache and a temporary folder for its files. The loader thread only
// decodes; textures are delivered when a test calls update() on the scheduler, so asynchronous
// tests first wait for decodes and then step the updates by hand. Global settings are saved in
// SetUp and put back in TearDown.
class TextureCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gl.ctx.ok());
        // The default pixel format and the search paths outlive a test, so they are saved before
        // being changed.
        savedDefault = Texture2D::getDefaultAlphaPixelFormat();
        Texture2D::setDefaultAlphaPixelFormat(PF::AUTO);
        savedSearchPaths = FileUtils::getInstance()->getSearchPaths();
        cache = new TextureCache();
    }

    void TearDown() override
    {
        // Null when the test released the cache itself, or when SetUp stopped early.
        if (cache) {
            // Stops the loader thread before the cache's reference is dropped.
            cache->waitForQuit();
            cache->release();
        }
        FileUtils::getInstance()->setSearchPaths(savedSearchPaths);
        // Tests reuse names such as red.png in their own folders, so a remembered lookup must not
        // reach the next test.
        FileUtils::getInstance()->purgeCachedEntries();
        Texture2D::setDefaultAlphaPixelFormat(savedDefault);
        PoolManager::getInstance()->getCurrentPool()->clear();
        GLProgramCache::destroyInstance();
        Director::destroyInstance();
        // A second clearing releases whatever was autoreleased while the singletons were being
        // destroyed.
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // A copy of a texture fixture in the temporary folder.
    std::string copy(const std::string& fixtureName, const std::string& as)
    {
        // Writing to a name already used replaces that file's contents, which is how the reload
        // test swaps an image under an unchanged path. The full path is returned, and the cache
        // accepts it as a key.
        corvid::test::writeFile(dir.file(as), corvid::test::readFile(fixture("textures/" + fixtureName)));
        return dir.file(as);
    }

    // Nothing else steps this scheduler during a test, so deliveries happen exactly where update()
    // is called.
    static Scheduler* scheduler() { return Director::getInstance()->getScheduler(); }

    // Waits (bounded) until the loader has decoded `count` images; no timing
    // is asserted, the bound only keeps a broken loader from hanging the run.
    bool waitForDecodes(unsigned int count)
    {
        // 20000 sleeps of at least one millisecond bound the wait at roughly 20 seconds or
        // somewhat more.
        for (int i = 0; i < 20000 && cache->getAsyncDecodeCount() < count; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // The count runs over the cache's whole life and includes files that fail to decode, so
        // callers pass a running total, not the number of new requests. A decoded image is not yet
        // delivered.
        return cache->getAsyncDecodeCount() >= count;
    }

    corvid::test::RenderFixture gl;
    corvid::test::TempDir dir;
    TextureCache* cache = nullptr;
    PF savedDefault = PF::AUTO;
    std::vector<std::string> savedSearchPaths;
};

} // namespace

TEST_F(TextureCacheTest, AddImageLoadsOnceAndFindsByKeyOrRelativePath)
{
    FileUtils::getInstance()->addSearchPath(dir.path(), true);
    const std::string red = copy("red.png", "red.png");

    Texture2D* byName = cache->addImage("red.png");
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(byName->getPixelsWide(), 8);
    EXPECT_EQ(byName->getReferenceCount(), 1u); // the cache's own reference
    // Loading by the full path finds the texture loaded by its short name, so both lead to the
    // same key and the file is not loaded twice.
    EXPECT_EQ(cache->addImage(red), byName);
    EXPECT_EQ(cache->getTextureForKey(red), byName);
    EXPECT_EQ(cache->getTextureForKey("red.png"), byName);
    EXPECT_EQ(cache->getTextureForKey("missing.png"), nullptr);
    EXPECT_EQ(cache->getDescription(), "<TextureCache | Number of textures = 1>");
}

TEST_F(TextureCacheTest, UndecodableOrEmptyPathsGiveNullAndCacheNothing)
{
    corvid::test::LogCapture log;
    EXPECT_EQ(cache->addImage(copy("broken.png", "broken.png")), nullptr);
    EXPECT_EQ(cache->addImage(dir.file("absent.png")), nullptr);
    EXPECT_EQ(cache->addImage(""), nullptr);
    // A failed load must not leave an entry with a null texture behind.
    EXPECT_EQ(cache->getDescription(), "<TextureCache | Number of textures = 0>");
}

TEST_F(TextureCacheTest, FailedUploadIsNotCached)
{
    // The GPU is said to take 4 pixels at most: the 8 x 8 file decodes but
    // cannot be uploaded.
    Configuration::GLReader reader;
    reader.getString = [](unsigned int name) { return glGetString(name); };
    reader.getIntegerv = [](unsigned int name, int* value) {
        // The real query runs first and only the texture size is overwritten, so every other limit
        // stays true.
        glGetIntegerv(name, value);
        if (name == GL_MAX_TEXTURE_SIZE)
            *value = 4;
    };
    Configuration::getInstance()->gatherGPUInfo(reader);
    const std::string red = copy("red.png", "red.png");

    EXPECT_EQ(cache->addImage(red), nullptr);
    EXPECT_EQ(cache->getTextureForKey(red), nullptr);

    Image* image = new Image();
    // Decoding succeeds here, which leaves the upload as the reason for the null result below.
    ASSERT_TRUE(image->initWithImageFile(red));
    EXPECT_EQ(cache->addImageWithKey(image, "key"), nullptr);
    EXPECT_EQ(cache->getTextureForKey("key"), nullptr);
    image->release();

    bool called = false;
    // Starts as a pointer that is neither null nor ever dereferenced, so the final null can only
    // have come from the callback.
    Texture2D* delivered = reinterpret_cast<Texture2D*>(1);
    cache->addImageAsync(red, [&](Texture2D* t) {
        called = true;
        delivered = t;
    });
    ASSERT_TRUE(waitForDecodes(1));
    // Delivery need not come with the first update, so a few are allowed.
    for (int i = 0; i < 3 && !called; ++i)
        scheduler()->update(1.0f / 60);
    EXPECT_TRUE(called);
    EXPECT_EQ(delivered, nullptr);
    EXPECT_EQ(cache->getTextureForKey(red), nullptr);
    // Gathers the GPU info anew, so the limit of 4 does not stay in the shared configuration for
    // later tests.
    corvid::test::gatherGPUInfo(false);
}

TEST_F(TextureCacheTest, AddImageWithKeyUsesExactlyTheKey)
{
    Image* image = new Image();
    ASSERT_TRUE(image->initWithImageFile(fixture("textures/green.png")));
    Texture2D* texture = cache->addImageWithKey(image, "my key");
    ASSERT_NE(texture, nullptr);
    // The cache's reference and an autoreleased one for the caller.
    EXPECT_EQ(texture->getReferenceCount(), 2u);
    // The key is looked up before the image is needed, so a null image is fine once the key is
    // cached.
    EXPECT_EQ(cache->addImageWithKey(nullptr, "my key"), texture);
    EXPECT_EQ(cache->addImage(image, "my key"), texture);
    EXPECT_EQ(cache->getTextureForKey("my key"), texture);
    image->release();
    // Drops the autoreleased reference; the cache's own keeps the texture alive.
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(texture->getReferenceCount(), 1u);
}

TEST_F(TextureCacheTest, RemovalKeepsTexturesHeldElsewhere)
{
    Texture2D* red = cache->addImage(copy("red.png", "red.png"));
    Texture2D* green = cache->addImage(copy("green.png", "green.png"));
    Texture2D* blue = cache->addImage(copy("blue.png", "blue.png"));
    ASSERT_TRUE(red && green && blue);

    // A sprite would hold this one.
    green->retain();
    // A texture counts as unused when the cache holds its only reference. Red and blue are
    // destroyed here, so their pointers must not be used below; green has a count of 2 and stays.
    cache->removeUnusedTextures();
    EXPECT_EQ(cache->getTextureForKey(dir.file("red.png")), nullptr);
    EXPECT_EQ(cache->getTextureForKey(dir.file("blue.png")), nullptr);
    EXPECT_EQ(cache->getTextureForKey(dir.file("green.png")), green);
    EXPECT_EQ(green->getReferenceCount(), 2u);

    cache->removeTexture(green);
    EXPECT_EQ(cache->getTextureForKey(dir.file("green.png")), nullptr);
    // The cache gave up its reference, and the one taken by retain() is all that is left. The
    // pointer stays valid until the release below.
    EXPECT_EQ(green->getReferenceCount(), 1u);
    cache->removeTexture(green); // not cached any more: nothing happens
    cache->removeTexture(nullptr);
    EXPECT_EQ(green->getReferenceCount(), 1u);
    green->release();

    FileUtils::getInstance()->addSearchPath(dir.path(), true);
    ASSERT_NE(cache->addImage("red.png"), nullptr);
    cache->removeTextureForKey("red.png"); // by the full path of the key
    EXPECT_EQ(cache->getTextureForKey("red.png"), nullptr);
    // Removing a key that is already gone does nothing.
    cache->removeTextureForKey("red.png");

    ASSERT_NE(cache->addImage("blue.png"), nullptr);
    cache->removeAllTextures();
    EXPECT_EQ(cache->getDescription(), "<TextureCache | Number of textures = 0>");
}

TEST_F(TextureCacheTest, ReloadTextureRefillsTheSameObject)
{
    const std::string path = copy("red.png", "swap.png");
    Texture2D* texture = cache->addImage(path);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getPixelsWide(), 8);
    // Same path, new contents: the cached texture is still 8 pixels wide until it is reloaded.
    copy("rgba64.png", "swap.png");
    EXPECT_TRUE(cache->reloadTexture(path));
    // The object is refilled rather than replaced, so whoever holds the pointer sees the new
    // image.
    EXPECT_EQ(cache->getTextureForKey(path), texture);
    EXPECT_EQ(texture->getPixelsWide(), 64);
    EXPECT_NE(texture->getName(), 0u);

    copy("broken.png", "swap.png");
    // The file exists but cannot be decoded, and the reload reports it.
    EXPECT_FALSE(cache->reloadTexture(path));
    EXPECT_FALSE(cache->reloadTexture(""));
    // Not cached yet: loaded.
    EXPECT_TRUE(cache->reloadTexture(copy("blue.png", "blue.png")));
    EXPECT_NE(cache->getTextureForKey(dir.file("blue.png")), nullptr);
}

TEST_F(TextureCacheTest, CachedTextureInfoReportsSizes)
{
    const std::string path = copy("rgba64.png", "big.png");
    Texture2D* texture = cache->addImage(path);
    ASSERT_NE(texture, nullptr);
    ASSERT_EQ(texture->getPixelFormat(), PF::RGBA8888);
    // 64 x 64 pixels at 4 bytes are 16384 bytes, or 16 KB; in megabytes that is 0.0156, printed as
    // 0.02. The rc of 1 is the cache's own reference, and the id comes from GL, so it is read from
    // the texture.
    const std::string expected = "\"" + path + "\" rc=1 id=" + std::to_string(texture->getName()) +
                                 " 64 x 64 @ 32 bpp => 16 KB\n"
                                 "TextureCache dumpDebugInfo: 1 textures, for 16 KB (0.02 MB)\n";
    EXPECT_EQ(cache->getCachedTextureInfo(), expected);

    cache->removeAllTextures();
    EXPECT_EQ(cache->getCachedTextureInfo(), "TextureCache dumpDebugInfo: 0 textures, for 0 KB (0.00 MB)\n");
}

// ------------------------------------------------------------ asynchronous

TEST_F(TextureCacheTest, AsyncRequestsArriveOnePerUpdateInRequestOrder)
{
    const std::string a = copy("red.png", "a.png");
    const std::string b = copy("green.png", "b.png");
    const std::string broken = copy("broken.png", "broken.png");
    const std::string c = copy("blue.png", "c.png");

    const std::thread::id mainThread = std::this_thread::get_id();
    // Records what each callback saw, so order, result and thread can be checked after all have
    // arrived.
    struct Delivery {
        std::string name;
        Texture2D* texture;
        bool onMainThread;
    };
    std::vector<Delivery> deliveries;
    auto request = [&](const std::string& path, const std::string& name) {
        // The name and thread id are captured by value because request() has returned long before
        // the callback runs; the list is captured by reference and outlives the deliveries.
        cache->addImageAsync(path, [&deliveries, name, mainThread](Texture2D* t) {
            deliveries.push_back({name, t, std::this_thread::get_id() == mainThread});
        });
    };
    request(a, "a");
    request(b, "b");
    request(a, "a again");
    request(broken, "broken");
    request(c, "c");
    // Requests for files not yet cached never call back from inside addImageAsync().
    EXPECT_TRUE(deliveries.empty());
    // Counts requests, not files: the repeated one for a has its own delivery.
    EXPECT_EQ(cache->getAsyncPendingCount(), 5);

    // Four files, one decode each: the second request for a shares the first.
    ASSERT_TRUE(waitForDecodes(4));

    // Every update delivers at most one; once delivery starts, one each.
    size_t updates = 0;
    size_t firstDelivery = 0;
    // The limit of 20 updates ends the loop if a delivery never comes.
    while (deliveries.size() < 5 && updates < 20) {
        const size_t before = deliveries.size();
        scheduler()->update(1.0f / 60);
        ++updates;
        ASSERT_LE(deliveries.size(), before + 1);
        if (before == 0 && deliveries.size() == 1)
            firstDelivery = updates;
        // Leading updates may be empty, but no gap is allowed later: if the first texture came
        // with update 2, updates 3 to 6 must bring one each.
        if (firstDelivery && updates > firstDelivery) {
            EXPECT_EQ(deliveries.size(), before + 1) << "update " << updates;
        }
    }
    ASSERT_EQ(deliveries.size(), 5u);
    EXPECT_EQ(cache->getAsyncDecodeCount(), 4u);

    const std::vector<std::string> order = {deliveries[0].name, deliveries[1].name, deliveries[2].name,
                                            deliveries[3].name, deliveries[4].name};
    // The repeated request keeps its own place behind b, although its texture was ready along with
    // the first a.
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "a again", "broken", "c"}));
    for (const Delivery& d : deliveries)
        EXPECT_TRUE(d.onMainThread) << d.name;
    ASSERT_NE(deliveries[0].texture, nullptr);
    EXPECT_EQ(deliveries[2].texture, deliveries[0].texture);
    // An undecodable file still gets its callback, with null, and does not hold up the request
    // behind it.
    EXPECT_EQ(deliveries[3].texture, nullptr);
    ASSERT_NE(deliveries[1].texture, nullptr);
    ASSERT_NE(deliveries[4].texture, nullptr);
    EXPECT_EQ(cache->getTextureForKey(a), deliveries[0].texture);
    EXPECT_EQ(cache->getTextureForKey(b), deliveries[1].texture);
    EXPECT_EQ(cache->getTextureForKey(c), deliveries[4].texture);
    EXPECT_EQ(cache->getTextureForKey(broken), nullptr);
    EXPECT_EQ(cache->getAsyncPendingCount(), 0);
    EXPECT_EQ(deliveries[4].texture->getPixelsWide(), 8);

    // Nothing is left to deliver; further updates change nothing.
    scheduler()->update(1.0f / 60);
    EXPECT_EQ(deliveries.size(), 5u);
}

TEST_F(TextureCacheTest, AsyncRequestForACachedFileAnswersAtOnce)
{
    const std::string a = copy("red.png", "a.png");
    Texture2D* texture = cache->addImage(a);
    ASSERT_NE(texture, nullptr);
    Texture2D* delivered = nullptr;
    cache->addImageAsync(a, [&](Texture2D* t) { delivered = t; });
    // The callback ran inside addImageAsync(), with no update in between; the two zero counts show
    // that the loader was not involved.
    EXPECT_EQ(delivered, texture);
    EXPECT_EQ(cache->getAsyncPendingCount(), 0);
    EXPECT_EQ(cache->getAsyncDecodeCount(), 0u);
}

TEST_F(TextureCacheTest, UnboundRequestsStillCacheTheirTextures)
{
    const std::string a = copy("red.png", "a.png");
    const std::string b = copy("green.png", "b.png");
    std::vector<std::string> called;
    cache->addImageAsync(a, [&](Texture2D*) { called.push_back("a"); });
    cache->addImageAsync(b, [&](Texture2D*) { called.push_back("b"); });
    // Whether a is still waiting, being decoded or decoded, it is unbound.
    cache->unbindImageAsync(a);
    // Unbinding a request drops only its callback, so both files are still decoded.
    ASSERT_TRUE(waitForDecodes(2));
    // Loops on the pending count, because no callback will announce that a is done.
    for (int i = 0; i < 10 && cache->getAsyncPendingCount() > 0; ++i)
        scheduler()->update(1.0f / 60);
    EXPECT_EQ(called, std::vector<std::string>{"b"});
    EXPECT_NE(cache->getTextureForKey(a), nullptr);

    const std::string c = copy("blue.png", "c.png");
    cache->addImageAsync(c, [&](Texture2D*) { called.push_back("c"); });
    // The third decode in total. Waiting first makes sure the unbinding hits an image already
    // decoded but not delivered.
    ASSERT_TRUE(waitForDecodes(3));
    cache->unbindAllImageAsync();
    for (int i = 0; i < 10 && cache->getAsyncPendingCount() > 0; ++i)
        scheduler()->update(1.0f / 60);
    EXPECT_EQ(called, std::vector<std::string>{"b"});
    EXPECT_NE(cache->getTextureForKey(c), nullptr);
}

TEST_F(TextureCacheTest, WaitForQuitReturnsWithRequestsPendingAndTheCacheRestarts)
{
    // Many distinct files, so that requests are still queued when the
    // thread is told to quit.
    constexpr int kFiles = 40;
    const std::string bytes = corvid::test::readFile(fixture("textures/rgba64.png"));
    int called = 0;
    for (int i = 0; i < kFiles; ++i) {
        const std::string path = dir.file("f" + std::to_string(i) + ".png");
        corvid::test::writeFile(path, bytes);
        // Every file has its own path though the bytes are equal, since requests for one path
        // would share a single decode.
        cache->addImageAsync(path, [&](Texture2D*) { ++called; });
    }
    cache->waitForQuit();
    cache->waitForQuit(); // twice is harmless
    // Read after the thread has stopped, so the number is final. It depends on timing: if 7 files
    // were decoded, 33 requests are dropped, 7 stay pending and 7 callbacks follow.
    const unsigned int decoded = cache->getAsyncDecodeCount();
    EXPECT_LE(decoded, static_cast<unsigned int>(kFiles));
    // Dropped requests are no longer pending; decoded ones still arrive.
    EXPECT_EQ(cache->getAsyncPendingCount(), static_cast<int>(decoded));
    for (int i = 0; i < kFiles + 5 && cache->getAsyncPendingCount() > 0; ++i)
        scheduler()->update(1.0f / 60);
    EXPECT_EQ(called, static_cast<int>(decoded));
    EXPECT_EQ(cache->getAsyncPendingCount(), 0);

    // A new request starts the loader again.
    const std::string late = copy("red.png", "late.png");
    Texture2D* delivered = nullptr;
    cache->addImageAsync(late, [&](Texture2D* t) { delivered = t; });
    // The decode count carries on across the restart, so one more than before is awaited.
    ASSERT_TRUE(waitForDecodes(decoded + 1));
    for (int i = 0; i < 10 && !delivered; ++i)
        scheduler()->update(1.0f / 60);
    EXPECT_NE(delivered, nullptr);

    // An idle loader (asleep on its condition) quits at once too.
    cache->waitForQuit();
}

TEST_F(TextureCacheTest, ReleasingTheCacheWithWorkInFlightIsSafe)
{
    for (int i = 0; i < 8; ++i)
        cache->addImageAsync(copy("rgba64.png", "g" + std::to_string(i) + ".png"), [](Texture2D*) {
            // Any call at all fails the test, whether it comes during the release or from a later
            // update.
            ADD_FAILURE() << "a released cache called back";
        });
    // No waitForQuit first: the destructor stops the thread itself, drops
    // what was queued or decoded and leaves the scheduler.
    cache->release();
    // Keeps TearDown from using or releasing the cache a second time.
    cache = nullptr;
    // These updates would reach the destroyed cache if it were still registered with the
    // scheduler.
    for (int i = 0; i < 3; ++i)
        scheduler()->update(1.0f / 60);
}

// The cache is destroyed in the middle of its own delivery, so after a callback returns, the
// delivering code must not touch the cache's members again.
TEST_F(TextureCacheTest, ACallbackMayReleaseTheCache)
{
    const std::string a = copy("red.png", "a.png");
    const std::string b = copy("green.png", "b.png");
    int called = 0;
    cache->addImageAsync(a, [&](Texture2D* t) {
        ++called;
        EXPECT_NE(t, nullptr);
        cache->waitForQuit();
        cache->release();
        // Clears the fixture's pointer, which TearDown checks.
        cache = nullptr;
    });
    // Queued behind a, so its callback must never run once the first one has released the cache.
    cache->addImageAsync(b, [&](Texture2D*) { ++called; });
    // One decode is enough, as a comes first; b may be in any state when the cache goes.
    ASSERT_TRUE(waitForDecodes(1));
    for (int i = 0; i < 10 && called == 0; ++i)
        scheduler()->update(1.0f / 60);
    EXPECT_EQ(called, 1);
    // Further updates must neither deliver b nor reach the destroyed cache.
    for (int i = 0; i < 3; ++i)
        scheduler()->update(1.0f / 60);
    EXPECT_EQ(called, 1);
}
