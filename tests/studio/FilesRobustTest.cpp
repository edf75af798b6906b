// Damaged armature files: cut and bit-flipped copies of every form of the
// test armature, a 100 000-deep JSON array and XML tree, lying sizes and a
// child range pointing back at its parent give a log line and no armature,
// never a crash or a hang; a binary armature without its members by
// position drops the file.

#include "studio/FilesTestSupport.h"

#include <cstring>
#include <string>

using namespace ccs;
using corvid::test::armatureFixture;

namespace {

// Parses the bytes as the content of a file of that extension (through
// the parsers a load uses, without the file); whether an armature came.
bool filesRobustLoad(const corvid::test::TempDir&, const std::string& bytes, const std::string& extension)
{
    corvid::test::FilesManagerReset reset;
    ArmatureParseContext context;
    context.filename = "damaged" + extension;
    DataReaderHelper* reader = DataReaderHelper::getInstance();
    ConfigFormat format = ConfigFormat::XML;
    EXPECT_TRUE(DataReaderHelper::formatOfPath(context.filename, &format));
    if (format == ConfigFormat::XML)
        reader->addDataFromXML(bytes, &context);
    else if (format == ConfigFormat::JSON)
        reader->addDataFromJson(bytes, &context);
    else
        reader->addDataFromBinary(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), &context);
    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    return manager->getArmatureData("hero") || manager->getArmatureData("weapon");
}

const char* const kFilesRobustFixtures[] = {"hero.xml", "hero_v02.json", "hero.ExportJson", "hero.csb", "hero_z.csb"};

std::string filesExtension(const std::string& name)
{
    return name.substr(name.rfind('.'));
}

} // namespace

TEST(FilesRobustTest, CutCopiesGiveALogLineAndNoArmature)
{
    corvid::test::TempDir dir;
    for (const char* name : kFilesRobustFixtures) {
        const std::string bytes = corvid::test::readFile(armatureFixture(name));
        ASSERT_FALSE(bytes.empty()) << name;
        ASSERT_TRUE(filesRobustLoad(dir, bytes, filesExtension(name))) << name;
        // Cuts everywhere in the first bytes, then at steps through the rest.
        for (size_t cut = 0; cut < bytes.size(); cut += cut < 128 ? 1 : 97) {
            SCOPED_TRACE(std::string(name) + " cut at " + std::to_string(cut));
            corvid::test::LogCapture log;
            EXPECT_FALSE(filesRobustLoad(dir, bytes.substr(0, cut), filesExtension(name)));
            EXPECT_FALSE(log.lines().empty());
        }
    }
}

TEST(FilesRobustTest, BitFlippedCopiesNeverCrash)
{
    corvid::test::TempDir dir;
    for (const char* name : kFilesRobustFixtures) {
        const std::string bytes = corvid::test::readFile(armatureFixture(name));
        // Every bit of the binary header and early records; a walk through
        // the rest.
        for (size_t at = 0; at < bytes.size(); at += at < 256 ? 1 : 61) {
            for (int bit = 0; bit < 8; bit += at < 256 ? 1 : 3) {
                std::string flipped = bytes;
                flipped[at] = char(flipped[at] ^ (1 << bit));
                filesRobustLoad(dir, flipped, filesExtension(name));
            }
        }
    }
    SUCCEED() << "every copy read without a crash (the sanitizer build checks the reads)";
}

TEST(FilesRobustTest, DeepDocumentsAreRefused)
{
    corvid::test::TempDir dir;
    const size_t depth = 100000;
    std::string xmlDeep = "<skeleton><armatures><armature name=\"hero\">";
    for (size_t i = 0; i < depth; ++i)
        xmlDeep += "<b>";
    const struct {
        std::string text;
        const char* extension;
    } docs[] = {
        {"{\"armature_data\":" + std::string(depth, '[') + std::string(depth, ']') + "}", ".json"},
        {std::string(depth, '['), ".json"},
        {xmlDeep, ".xml"},
    };
    for (const auto& doc : docs) {
        corvid::test::LogCapture log;
        EXPECT_FALSE(filesRobustLoad(dir, doc.text, doc.extension));
        EXPECT_FALSE(log.lines().empty());
    }
}

TEST(FilesRobustTest, LyingSizesAndBackwardChildrenAreRefused)
{
    corvid::test::TempDir dir;
    const std::string raw = corvid::test::readFile(armatureFixture("hero.csb"));
    const std::string packed = corvid::test::readFile(armatureFixture("hero_z.csb"));
    auto with = [](std::string bytes, size_t at, uint32_t value) {
        std::memcpy(&bytes[at], &value, 4);
        return bytes;
    };
    uint32_t nodeArea = 0;
    std::memcpy(&nodeArea, &raw[80], 4);
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"data size beyond the bytes present", with(raw, 64, uint32_t(raw.size()))},
        {"data size of 4 GB", with(raw, 64, 0xFFFFFFFFu)},
        {"compressed size beyond the bytes present", with(packed, 68, uint32_t(packed.size()))},
        {"stream inflating to more than stated", with(packed, 64, 100)},
        {"string pool past the data", with(raw, 84, uint32_t(raw.size()))},
        {"root's children starting at the root", with(raw, 88 + nodeArea + 12, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        corvid::test::LogCapture log;
        EXPECT_FALSE(filesRobustLoad(dir, c.bytes, ".csb"));
        EXPECT_FALSE(log.lines().empty());
    }
}

TEST(FilesRobustTest, BinaryArmatureWithoutItsMembersByPositionDropsTheFile)
{
    corvid::test::FilesManagerReset reset;
    corvid::test::LogCapture log;
    DataReaderHelper::getInstance()->addDataFromFile(armatureFixture("short_armature.csb"));
    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    EXPECT_EQ(manager->getArmatureData("hero"), nullptr);
    EXPECT_EQ(manager->getArmatureData("short"), nullptr);
    EXPECT_EQ(manager->getAnimationData("hero"), nullptr);
    EXPECT_TRUE(log.contains("lacks its version, name or bones"));
}
