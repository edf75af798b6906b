// Damaged skeleton files and atlases: a log line and no node, never a
// crash. Each case is the test skeleton with one edit.

#include "spine/SpineNodeSupport.h"

#include "spine/SkeletonAnimation.h"
#include "spine/runtime/Atlas.h"

using namespace spine;
using namespace corvid::test;

namespace {

// One row of a damage table. The pointers are borrowed, so text built at run time must sit in a
// named string that outlives the table.
struct LoadingEdit {
    const char* name;
    const char* from; // replaced once; empty: the whole file becomes `to`
    const char* to;
};

// Works on its own copy, so the fixture's undamaged text serves every row.
std::string loadingApply(std::string text, const LoadingEdit& edit)
{
    // Must come before the search: find would match an empty string at position 0, and `to` would
    // be put in front of the text instead of replacing it.
    if (!*edit.from)
        return edit.to;
    // Takes the first match. A row whose text is no longer in the fixture fails here under its own
    // name, instead of quietly testing an undamaged file.
    const size_t at = text.find(edit.from);
    EXPECT_NE(std::string::npos, at) << edit.name;
    // The EXPECT above does not stop the function, and replace throws when the position is npos.
    if (at != std::string::npos)
        text.replace(at, std::strlen(edit.from), edit.to);
    return text;
}

class SkeletonLoadingTest : public SpineNodeTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first, then the texts are read and the image is copied beside
        // the place where load writes the atlas, since the atlas names its page as plain
        // "hero.png".
        SpineNodeTest::SetUp();
        writeFile(dir.file("hero.png"), readFile(fixture("spine/hero.png")));
        json = readFile(heroJson());
        atlas = readFile(heroAtlas());
    }
    // Loads the pair from the temporary folder.
    SkeletonAnimation* load(const std::string& jsonText, const std::string& atlasText)
    {
        // Each call overwrites the same two files, so the loader has to read them afresh. A result
        // remembered by path would hand the damaged cases the node of an earlier good load.
        writeFile(dir.file("hero.json"), jsonText);
        writeFile(dir.file("hero.atlas"), atlasText);
        return SkeletonAnimation::createWithFile(dir.file("hero.json"), dir.file("hero.atlas"));
    }

    TempDir dir;
    // The undamaged texts, read once per test.
    std::string json, atlas;
};

TEST_F(SkeletonLoadingTest, DamagedSkeletonFilesGiveNoNode)
{
    // Shows that the starting point is good, so a null in the loop below comes from the row's
    // edit.
    ASSERT_TRUE(load(json, atlas)) << "the undamaged pair loads";
    // The brackets balance, so depth is the trouble: a parser that recursed once per level without
    // a limit would run out of stack.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    // These strings are named locals because the table keeps their c_str() pointers; a temporary
    // would be gone before the loop reads it.
    const std::string truncated = json.substr(0, json.size() / 2);
    // A complete document followed by one brace too many: the parser must also look at what comes
    // after the root value.
    const std::string trailing = json + "}";
    // Long `from` texts, with their line breaks and spaces, single out one mesh, so they must
    // match the fixture's layout exactly. Eight uv values make four points, so triangle indices
    // run from 0 to 3 and 7 is past them. In "1, 4, 0, 3, 1" the first number is the bone count
    // and the second a bone index. The body slot comes first of five in the draw order, so an
    // offset of 3 puts it at index 3, while 9 runs past the end and -1 falls before the start.
    const LoadingEdit edits[] = {
        {"empty", "", ""},
        {"not json", "", "skeleton"},
        {"truncated", "", truncated.c_str()},
        {"trailing garbage", "", trailing.c_str()},
        {"deep nesting", "", deep.c_str()},
        {"root not an object", "", "[1, 2]"},
        {"bones not a list", "\"bones\": [", "\"bones\": {\"a\": ["},
        {"bone name not text", "{ \"name\": \"root\" }", "{ \"name\": 7 }"},
        {"number as text", "\"x\": 5,", "\"x\": \"5\","},
        {"unknown parent", "\"parent\": \"spine\"", "\"parent\": \"neck\""},
        {"child before parent", "{ \"name\": \"root\" },", ""},
        {"duplicate bone", "{ \"name\": \"tail\"", "{ \"name\": \"arm\""},
        {"unknown slot bone", "\"bone\": \"arm\"", "\"bone\": \"leg\""},
        {"bad colour", "\"ffffffcc\"", "\"fffffg\""},
        {"unknown blend", "\"additive\"", "\"subtract\""},
        {"skin of unknown slot", "\"hitbox\": { \"hitbox\"", "\"belt\": { \"hitbox\""},
        {"region missing from atlas", "\"path\": \"body\"", "\"path\": \"legs\""},
        {"unknown attachment type", "\"type\": \"boundingbox\"", "\"type\": \"circle\""},
        {"odd uv count", "\"uvs\": [ 0, 1, 1, 1, 1, 0, 0, 0 ],\n        \"triangles\": [ 0, 1, 2, 2, 3, 0 ],\n        \"vertices\": [ 0,",
         "\"uvs\": [ 0, 1, 1, 1, 1, 0, 0 ],\n        \"triangles\": [ 0, 1, 2, 2, 3, 0 ],\n        \"vertices\": [ 0,"},
        {"triangle index past the points", "\"triangles\": [ 0, 1, 2, 2, 3, 0 ],\n        \"vertices\": [ 0,",
         "\"triangles\": [ 0, 1, 2, 2, 7, 0 ],\n        \"vertices\": [ 0,"},
        {"negative triangle index", "\"triangles\": [ 0, 1, 2, 2, 3, 0 ],\n        \"vertices\": [ 0,",
         "\"triangles\": [ 0, 1, 2, 2, -1, 0 ],\n        \"vertices\": [ 0,"},
        {"triangles not in threes", "\"triangles\": [ 0, 1, 2, 2, 3, 0 ],\n        \"vertices\": [ 0,",
         "\"triangles\": [ 0, 1, 2, 2, 3 ],\n        \"vertices\": [ 0,"},
        {"mesh vertices short", "[ 0, -5, 10, -5, 10, 5, 0, 5 ]", "[ 0, -5, 10, -5, 10, 5 ]"},
        {"skinned bone index past the bones", "1, 4, 0, 3, 1", "1, 9, 0, 3, 1"},
        {"skinned bone count past the bones", "1, 4, 0, 3, 1", "1000, 4, 0, 3, 1"},
        {"skinned vertices short", "1, 4, 0, 3, 1\n", "1, 4, 0, 3\n"},
        {"skinned vertices long", "1, 4, 0, 3, 1\n", "1, 4, 0, 3, 1, 0\n"},
        {"fractional bone count", "1, 4, 0, 3, 1\n", "1.5, 4, 0, 3, 1\n"},
        {"animated bone unknown", "\"tail\": { \"rotate\"", "\"wing\": { \"rotate\""},
        {"unknown timeline", "\"translate\": [ { \"time\": 0, \"x\": 0, \"y\": 0 }, { \"time\": 1",
         "\"shear\": [ { \"time\": 0, \"x\": 0, \"y\": 0 }, { \"time\": 1"},
        {"frames out of order", "{ \"time\": 0.5, \"angle\": 40 }", "{ \"time\": 1.5, \"angle\": 40 }"},
        {"negative time", "{ \"time\": 0, \"angle\": 170 }", "{ \"time\": -1, \"angle\": 170 }"},
        {"frames not a list", "\"rotate\": [ { \"time\": 0, \"angle\": 170 }, { \"time\": 1, \"angle\": -170 } ]",
         "\"rotate\": 3"},
        {"bad curve", "\"curve\": \"stepped\"", "\"curve\": [ 1, 2 ]"},
        {"unknown event", "\"name\": \"shout\"", "\"name\": \"sing\""},
        {"event int out of range", "\"int\": 2,", "\"int\": 1e12,"},
        {"draw order slot unknown", "{ \"slot\": \"body\", \"offset\": 3 }", "{ \"slot\": \"belt\", \"offset\": 3 }"},
        {"draw order offset past the slots", "\"offset\": 3", "\"offset\": 9"},
        {"draw order offset before the first", "\"offset\": 3", "\"offset\": -1"},
        {"draw order fractional offset", "\"offset\": 3", "\"offset\": 1.5"},
        {"deform past the mesh", "\"offset\": 2, \"vertices\"", "\"offset\": 6, \"vertices\""},
        {"deform of a region", "\"flag\": { \"flag\": [ { \"time\": 0 }", "\"body\": { \"body\": [ { \"time\": 0 }"},
        {"deform of an unknown skin", "\"ffd\": {\n      \"default\"", "\"ffd\": {\n      \"winter\""},
    };
    for (const LoadingEdit& edit : edits) {
        // A fresh capture for each row, so a message from an earlier row cannot satisfy this one.
        LogCapture log;
        // EXPECT lets the loop go on after a failure, so one run names every row that misbehaves.
        EXPECT_EQ(nullptr, load(loadingApply(json, edit), atlas)) << edit.name;
        EXPECT_TRUE(log.contains("Spine: ")) << edit.name;
    }
}

TEST_F(SkeletonLoadingTest, DamagedAtlasesGiveNoNode)
{
    // The page is 64 by 16. The rotated head covers 8 by 16 pixels from 16, 0, so moving it down
    // to y = 4 makes it end at 20, below the page. Page names that lead out of the atlas's folder
    // are refused, even "../hero.png". The last row drops the size line along with the image,
    // because a missing image alone is accepted when the size is given, as
    // AtlasPagesTakeTheirTextureSize shows.
    const LoadingEdit edits[] = {
        {"empty", "", ""},
        {"region outside its page", "xy: 48, 0", "xy: 60, 0"},
        {"rotated region outside its page", "xy: 16, 0", "xy: 16, 4"},
        {"zero size", "size: 12, 12\n  orig: 16, 16", "size: 0, 12\n  orig: 16, 16"},
        {"negative position", "xy: 32, 0", "xy: -4, 0"},
        {"huge position", "xy: 32, 0", "xy: 99999999999, 0"},
        {"position not a number", "xy: 32, 0", "xy: left, 0"},
        {"position missing a value", "xy: 32, 0", "xy: 32"},
        {"bad rotate", "rotate: true", "rotate: yes"},
        {"bad filter", "filter: Nearest,Nearest", "filter: Fuzzy,Nearest"},
        {"bad format", "format: RGBA8888", "format: RGBA9999"},
        {"bad repeat", "repeat: none", "repeat: z"},
        {"page outside the folder", "hero.png", "../hero.png"},
        {"absolute page", "hero.png", "/etc/hostname"},
        {"missing image without size", "hero.png\nsize: 64,16\n", "nothing.png\n"},
    };
    for (const LoadingEdit& edit : edits) {
        LogCapture log;
        // The skeleton stays undamaged here, so the refusal must come from the atlas.
        EXPECT_EQ(nullptr, load(json, loadingApply(atlas, edit))) << edit.name;
        EXPECT_TRUE(log.contains("Spine: ")) << edit.name;
    }
    // A missing file of either kind.
    LogCapture log;
    // Each call pairs one missing file with one good file, so neither can hide behind the other.
    EXPECT_EQ(nullptr, SkeletonAnimation::createWithFile(dir.file("none.json"), heroAtlas()));
    EXPECT_TRUE(log.contains("Spine: "));
    EXPECT_EQ(nullptr, SkeletonAnimation::createWithFile(heroJson(), dir.file("none.atlas")));
}

TEST_F(SkeletonLoadingTest, AtlasPagesTakeTheirTextureSize)
{
    // Without a size line the loaded image gives the page its size; a page
    // image that cannot load leaves the page without texture.
    std::string noSize = atlas;
    // 12 is the length of "size: 64,16\n", line break included. If the fixture lost that line,
    // find would give npos and replace would throw.
    noSize.replace(noSize.find("size: 64,16\n"), 12, "");
    // The last argument is put before page names to find their images, hence the slash at its end.
    std::unique_ptr<Atlas> loaded = Atlas::create(noSize.data(), noSize.size(), dir.path() + "/");
    ASSERT_TRUE(loaded);
    // The page belongs to the atlas, so this reference is good for as long as `loaded` lives.
    const AtlasPage& page = *loaded->getPages().at(0);
    EXPECT_NE(nullptr, page.rendererObject);
    // With the size line gone, 64 and 16 can come from nothing but the image.
    EXPECT_EQ(64, page.width);
    EXPECT_EQ(16, page.height);

    LogCapture log;
    // The test makes no "sub" folder, so the image is not found there. This text still has its
    // size line.
    std::unique_ptr<Atlas> missing = Atlas::create(atlas.data(), atlas.size(), dir.path() + "/sub/");
    ASSERT_TRUE(missing);
    EXPECT_EQ(nullptr, missing->getPages().at(0)->rendererObject);
    // The width comes from the size line, which is why the atlas can be used without its image.
    EXPECT_EQ(64, missing->getPages().at(0)->width);
}

} // namespace
