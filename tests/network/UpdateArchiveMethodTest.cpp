// Update archives whose entries use a compression method the unpacker cannot
// inflate (bzip2 and lzma, made by zip -Z bzip2 and python3's zipfile,
// tests/fixtures/compression/make_methods.sh): the unpacker refuses them by
// entry and method before writing anything, the package updater reports
// error 3 and the manifest updater event 10; no compressed bytes are ever
// written as a file.

#include "NetworkTestSupport.h"

#include "base/EventDispatcher.h"
#include "director/Director.h"
#include "extension/ArchiveExtractor.h"
#include "extension/AssetsManager.h"
#include "extension/AssetsManagerEx.h"
#include "extension/EventListenerAssetsManagerEx.h"
#include "platform/FileUtils.h"
#include "platform/HostPaths.h"
#include "platform/UserDefault.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace cc;
using namespace cc::extension;
using corvid::test::fixture;
using corvid::test::LogCapture;
using corvid::test::pumpUntil;
using corvid::test::readFile;
using corvid::test::ServerProcess;
using corvid::test::TempDir;
using corvid::test::writeFile;

namespace {

const char* const kMethodArchives[] = {"bzip2-main.zip", "lzma-main.zip", "bzip2-zip-tool.zip"};

// Every file under the folder (folders left out), relative to it.
std::vector<std::string> filesUnder(const std::string& folder)
{
    std::vector<std::string> files;
    if (!std::filesystem::exists(folder))
        return files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files.push_back(std::filesystem::relative(entry.path(), folder).string());
    std::sort(files.begin(), files.end());
    return files;
}

std::string methodFixture(const char* name) { return readFile(fixture(std::string("compression/") + name)); }

} // namespace

TEST(UpdateArchiveMethod, TheUnpackerRefusesTheWholeArchiveByEntryAndMethod)
{
    for (const char* archive : kMethodArchives) {
        SCOPED_TRACE(archive);
        TempDir dir;
        writeFile(dir.file("in.zip"), methodFixture(archive));
        LogCapture log;
        std::string why;
        EXPECT_FALSE(ArchiveExtractor::extract(dir.file("in.zip"), dir.path() + "/out/", &why));
        const std::string method = std::string(archive).find("lzma") != std::string::npos
                                       ? "entry main is compressed with lzma (method 14)"
                                       : "entry main is compressed with bzip2 (method 12)";
        EXPECT_NE(why.find(method), std::string::npos) << why;
        EXPECT_NE(why.find("pack the archive again with deflate or stored entries"), std::string::npos) << why;
        EXPECT_TRUE(log.contains("ArchiveExtractor: " + dir.file("in.zip") + " refused: " + method));
        // Not the stored or deflated entry before main either: all or nothing.
        EXPECT_EQ(filesUnder(dir.path() + "/out"), std::vector<std::string>{});
    }
}

TEST(UpdateArchiveMethod, ThePackageUpdaterReportsErrorThreeAndWritesNothing)
{
    for (const char* archive : kMethodArchives) {
        SCOPED_TRACE(archive);
        TempDir root, work, data;
        ServerProcess server("http_server.py", {"--root", root.path()});
        ASSERT_TRUE(server.ok());
        UserDefault::destroyInstance();
        HostPaths::setDataRoot(data.path());
        const std::vector<std::string> searchPaths = FileUtils::getInstance()->getSearchPaths();
        writeFile(root.file("version.txt"), "v2");
        writeFile(root.file("game.zip"), methodFixture(archive));
        const std::string storage = work.path() + "/store/";
        std::vector<int> errors;
        int successes = 0;
        AssetsManager* manager = AssetsManager::create(
            server.url("/files/game.zip").c_str(), server.url("/files/version.txt").c_str(), storage.c_str(),
            [&](int code) { errors.push_back(code); }, [](int) {}, [&]() { ++successes; });
        manager->retain();
        manager->update();
        ASSERT_TRUE(pumpUntil([&] { return successes + errors.size() > 0; }));
        EXPECT_EQ(errors, std::vector<int>{(int)AssetsManager::ErrorCode::UNCOMPRESS});
        EXPECT_EQ(successes, 0);
        // Only the downloaded package itself: no entry, no temporary file.
        EXPECT_EQ(filesUnder(storage), std::vector<std::string>{"engine-update-temp-package.zip"});
        EXPECT_EQ(manager->getVersion(), "");
        manager->release();
        FileUtils::getInstance()->setSearchPaths(searchPaths);
        UserDefault::destroyInstance();
        HostPaths::setDataRoot("");
    }
}

TEST(UpdateArchiveMethod, TheManifestUpdaterPostsEventTenAndWritesNothing)
{
    using Code = EventAssetsManagerEx::EventCode;
    Director::getInstance()->getEventDispatcher()->setEnabled(true);
    for (const char* archive : kMethodArchives) {
        SCOPED_TRACE(archive);
        TempDir root, bundle, work;
        ServerProcess server("http_server.py", {"--root", root.path()});
        ASSERT_TRUE(server.ok());
        const std::vector<std::string> searchPaths = FileUtils::getInstance()->getSearchPaths();
        const std::string storage = work.path() + "/storage/";
        auto manifest = [&](const std::string& version, const std::string& assets) {
            return "{\"version\": \"" + version + "\", \"packageUrl\": \"" + server.url("/files/v2") +
                   "\", \"remoteManifestUrl\": \"" + server.url("/files/project.manifest") +
                   "\", \"remoteVersionUrl\": \"" + server.url("/files/version.manifest") + "\", \"assets\": {" +
                   assets + "}}\n";
        };
        writeFile(bundle.file("project.manifest"), manifest("1.0", ""));
        ASSERT_EQ(0, corvid::test::run("mkdir -p " + corvid::test::shellQuote(root.file("v2"))));
        writeFile(root.file("v2/pack.zip"), methodFixture(archive));
        writeFile(root.file("version.manifest"), R"({"version": "2.0"})");
        writeFile(root.file("project.manifest"),
                  manifest("2.0", "\"pack.zip\": {\"md5\": \"" + corvid::test::md5sum(root.file("v2/pack.zip")) +
                                      "\", \"compressed\": true}"));

        std::vector<Code> codes;
        std::vector<std::string> messages;
        AssetsManagerEx* manager = AssetsManagerEx::create(bundle.file("project.manifest"), storage);
        manager->retain();
        auto* listener = EventListenerAssetsManagerEx::create(manager, [&](EventAssetsManagerEx* e) {
            if (!e)
                return;
            codes.push_back(e->getEventCode());
            messages.push_back(e->getMessage());
        });
        Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
        manager->update();
        ASSERT_TRUE(pumpUntil([&] {
            return !codes.empty() && (codes.back() == Code::UPDATE_FINISHED || codes.back() == Code::UPDATE_FAILED);
        }));
        EXPECT_EQ(codes.back(), Code::UPDATE_FAILED);
        const auto decompress = std::find(codes.begin(), codes.end(), Code::ERROR_DECOMPRESS);
        ASSERT_NE(decompress, codes.end());
        EXPECT_EQ(messages[size_t(decompress - codes.begin())], "Unable to decompress file " + storage + "pack.zip");
        EXPECT_EQ(std::count(codes.begin(), codes.end(), Code::UPDATE_FINISHED), 0);
        // The failed archive is removed; none of its entries was written.
        for (const std::string& file : filesUnder(storage))
            EXPECT_TRUE(file == "project.manifest.temp" || file == "version.manifest") << file;
        EXPECT_EQ(manager->getLocalManifest()->getVersion(), "1.0");
        Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
        manager->release();
        FileUtils::getInstance()->setSearchPaths(searchPaths);
    }
}
