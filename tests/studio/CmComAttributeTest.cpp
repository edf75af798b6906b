// The attribute component: stored values win over the JSON file's members,
// which win over the caller's default; the file named by a scene
// description (JSON and compact) backs the look-ups.

#include "studio/CmComponentSupport.h"

#include "studio/ComAttribute.h"

#include "base/AutoreleasePool.h"
#include "platform/FileUtils.h"

using namespace corvid::test;
using ccs::ComAttribute;

namespace {

// Reads attributes back through the typed getters, first from stored values alone, then with a
// parsed file behind them, then with a file named by a scene description. The fixture adds the
// fixture directory to the search paths of the shared FileUtils, so that relative paths inside
// descriptions resolve, and undoes this after each test. Components are autoreleased and live
// until TearDown clears the pool, so the tests never release them.
class CmComAttributeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cc::FileUtils* files = cc::FileUtils::getInstance();
        savedSearchPaths = files->getSearchPaths();
        files->addSearchPath(fixture("."));
    }
    void TearDown() override
    {
        cc::FileUtils::getInstance()->setSearchPaths(savedSearchPaths);
        // Full paths found through the fixture directory may still be cached and would outlive the
        // restored search paths.
        cc::FileUtils::getInstance()->purgeCachedEntries();
        cc::PoolManager::getInstance()->getCurrentPool()->clear();
    }
    std::vector<std::string> savedSearchPaths;
};

TEST_F(CmComAttributeTest, StoredValuesConvertAndReplace)
{
    ComAttribute* attribute = ComAttribute::create();
    ASSERT_NE(attribute, nullptr);
    EXPECT_EQ(attribute->getName(), "CCComAttribute");
    attribute->setString("n", "12");
    EXPECT_EQ(attribute->getInt("n"), 12);
    EXPECT_FLOAT_EQ(attribute->getFloat("n"), 12.0f);
    // The key held text before; the new value replaces it along with its type, and getters convert
    // on reading.
    attribute->setInt("n", 3);
    EXPECT_EQ(attribute->getString("n"), "3");
    attribute->setFloat("f", 2.5f);
    // The fraction is cut off, so 2.5 reads as 2.
    EXPECT_EQ(attribute->getInt("f"), 2);
    attribute->setBool("b", true);
    EXPECT_TRUE(attribute->getBool("b"));
    attribute->setString("no", "false");
    // The default is true, so it is the text "false" that decides here.
    EXPECT_FALSE(attribute->getBool("no", true));
    // Neither stored nor in a document: the caller's default.
    EXPECT_EQ(attribute->getInt("missing", 9), 9);
    EXPECT_FLOAT_EQ(attribute->getFloat("missing", 1.5f), 1.5f);
    EXPECT_TRUE(attribute->getBool("missing", true));
    EXPECT_EQ(attribute->getString("missing", "d"), "d");
}

TEST_F(CmComAttributeTest, DocumentBacksTheLookups)
{
    ComAttribute* attribute = ComAttribute::create();
    ASSERT_TRUE(attribute->parse(fixture("studio/oldui/attrs.json")));
    EXPECT_EQ(attribute->getInt("hp"), 12);
    EXPECT_FLOAT_EQ(attribute->getFloat("speed"), 2.5f);
    EXPECT_TRUE(attribute->getBool("alive"));
    // Only JSON true is true.
    EXPECT_FALSE(attribute->getBool("one", true));
    EXPECT_EQ(attribute->getString("title"), "hero");
    // A member of another type: the default.
    EXPECT_EQ(attribute->getString("hp", "d"), "d");
    // Text from the file is not turned into a number, and the default comes back.
    EXPECT_EQ(attribute->getInt("title", -1), -1);
    EXPECT_EQ(attribute->getInt("absent", 4), 4);
    // The stored value wins over the document.
    attribute->setInt("hp", 1);
    EXPECT_EQ(attribute->getInt("hp"), 1);

    // A failed parse leaves a document in which every look-up fails.
    EXPECT_FALSE(attribute->parse(fixture("studio/oldui/broken.json")));
    // The earlier file gave 2.5 for this key, so the -1 shows that its contents are gone.
    EXPECT_FLOAT_EQ(attribute->getFloat("speed", -1.0f), -1.0f);
    // Stored values are kept apart from the document and survive the failed parse.
    EXPECT_EQ(attribute->getInt("hp"), 1);
    EXPECT_FALSE(attribute->parse(fixture("studio/oldui/no_such_file.json")));

    // Nested far deeper than any editor file: refused, not a stack overflow.
    TempDir dir;
    writeFile(dir.file("deep.json"), "{\"a\": " + std::string(200000, '[') + std::string(200000, ']') + "}");
    EXPECT_FALSE(attribute->parse(dir.file("deep.json")));
    // The refused file does contain "a", yet nothing of it can be looked up.
    EXPECT_EQ(attribute->getInt("a", 5), 5);
}

TEST_F(CmComAttributeTest, SerializeFromJsonAndBinary)
{
    struct Case {
        const char* name;
        bool result;
        const char* componentName;
    };
    // The name is taken over even when the result is false, so a caller cannot use it as a sign of
    // success.
    const Case cases[] = {
        {"attribute_file", true, "stats"},
        {"attribute_type1", false, "t1"},
        {"attribute_broken", false, "bad"},
    };
    // Both formats of a description must give the same outcome.
    for (bool binary : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (binary ? " (binary)" : " (json)"));
            CmDescription description(c.name, binary);
            ComAttribute* attribute = ComAttribute::create();
            EXPECT_EQ(attribute->serialize(&description.data), c.result);
            EXPECT_EQ(attribute->getName(), c.componentName);
            // When loading failed, the getters fall back to -1 and to empty text.
            EXPECT_EQ(attribute->getInt("hp", -1), c.result ? 12 : -1);
            EXPECT_EQ(attribute->getString("title"), c.result ? "hero" : "");
        }
    }

    // Each description lacks something: the path, the file data, the class name, and in the last
    // one both the component's name and the resource type.
    const char* failing[] = {
        R"({"classname": "CCComAttribute", "name": "x", "fileData": {"plistFile": "a", "resourceType": 0}})",
        R"({"classname": "CCComAttribute", "name": "x", "fileData": null})",
        R"({"name": "x", "fileData": {"path": "studio/oldui/attrs.json", "resourceType": 0}})",
        R"({"classname": "CCComAttribute", "fileData": {"path": "studio/oldui/attrs.json"}})",
    };
    for (const char* json : failing) {
        SCOPED_TRACE(json);
        rapidjson::Document doc;
        // Stops if the text itself is malformed, so that the failure below can only come from
        // serialize.
        ASSERT_TRUE(cc::parseJsonDocument(doc, std::string(json)));
        ccs::SerializeData data;
        // Only the address is handed over, so doc has to stay alive during the call.
        data._rData = &doc;
        EXPECT_FALSE(ComAttribute::create()->serialize(&data));
    }
    EXPECT_FALSE(ComAttribute::create()->serialize(nullptr));
}

} // namespace
