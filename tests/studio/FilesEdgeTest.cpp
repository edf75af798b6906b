// Edge cases of the armature readers, each a small document (or a fixture
// of make_armature.py for the binary form) and what it must read to.

#include "studio/FilesTestSupport.h"

#include <climits>
#include <cmath>
#include <functional>
#include <string>

using namespace ccs;
using corvid::test::armatureFixture;

namespace {

// Asks for the singleton at each call, so no check holds on to a manager pointer across the reset
// that starts every case.
ArmatureDataManager* filesEdgeManager()
{
    return ArmatureDataManager::getInstance();
}

// Walks animation, movement, bone and keyframe in turn and stops at the first one missing, so a
// null result means any of the four was not read. The index is a position in the bone's keyframe
// list, not a time on the timeline.
FrameData* filesEdgeFrame(const char* animation, const char* movement, const char* bone, int index)
{
    AnimationData* a = filesEdgeManager()->getAnimationData(animation);
    MovementData* m = a ? a->getMovement(movement) : nullptr;
    MovementBoneData* b = m ? m->getMovementBoneData(bone) : nullptr;
    return b ? b->getFrameData(index) : nullptr;
}

// The same walk ended one step earlier, for checks on the bone's delay, its duration or its whole
// keyframe list.
MovementBoneData* filesEdgeMovementBone(const char* animation, const char* movement, const char* bone)
{
    AnimationData* a = filesEdgeManager()->getAnimationData(animation);
    MovementData* m = a ? a->getMovement(movement) : nullptr;
    return m ? m->getMovementBoneData(bone) : nullptr;
}

// An XML document with one animation "a" whose movement "m" holds the
// given bones.
std::string filesEdgeXml(const std::string& bones, const std::string& movAttrs = "", const char* version = "1.0")
{
    // Both bones are declared without a parent, so their keyframes have no parent pose to be taken
    // out of them. The movement's attributes are spliced into its tag as written.
    return std::string("<skeleton version=\"") + version +
           "\"><armatures><armature name=\"a\"><b name=\"b\"/><b name=\"c\"/></armature></armatures>"
           "<animations><animation name=\"a\"><mov name=\"m\" " +
           movAttrs + ">" + bones + "</mov></animation></animations></skeleton>";
}

// A JSON document with one movement "m" of bone "b" holding the frames.
std::string filesEdgeJsonFrames(const std::string& frames, const std::string& version = "1.2")
{
    // The version belongs to the armature and is written as a bare number. It comes ahead of the
    // animation because it decides how a frame's colour is read: the same object node gives a
    // colour at 1.2 and none at 1.0.
    return "{\"armature_data\":[{\"name\":\"a\",\"version\":" + version +
           ",\"bone_data\":[]}],\"animation_data\":[{\"name\":\"a\",\"mov_data\":[{\"name\":\"m\",\"dr\":2,"
           "\"mov_bone_data\":[{\"name\":\"b\",\"frame_data\":[" +
           frames + "]}]}]}]}";
}

// One row of the table: a document, the name it is loaded under, and what the manager must hold
// afterwards. The extension in the name matters, since it picks the reader.
struct FilesEdgeCase {
    const char* what;
    // Written to a temporary file of this name and loaded; a name starting
    // with "fixture:" loads that file of the test armature instead.
    std::string file;
    // Ignored for a "fixture:" name, whose rows leave it empty.
    std::string text;
    // Runs right after the load, while the temporary folder still exists. A failed ASSERT in it
    // leaves only this function, so the later cases still run.
    std::function<void(const std::string& path)> check;
};

} // namespace

// Loads each row's document into the manager and lets the row check the records by name. To add a
// case, add a row; the loop at the end needs no change unless the file lives in a new subfolder.
TEST(FilesEdgeTest, ReadersEdgeCases)
{
    const FilesEdgeCase cases[] = {
        {"XML skews are degrees (kY negated), y is negated", "a.xml",
         filesEdgeXml("<b name=\"b\"><f kX=\"90\" kY=\"90\" y=\"10\" x=\"3\" dr=\"2\"/></b>"),
         [](const std::string&) {
             FrameData* f = filesEdgeFrame("a", "m", "b", 0);
             ASSERT_NE(f, nullptr);
             // 90 degrees is pi / 2, about 1.5708 radians; the tolerance covers the rounded
             // constant. Equal inputs for kX and kY show that only the second changes sign.
             EXPECT_NEAR(f->skewX, 1.5708, 1e-4);
             EXPECT_NEAR(f->skewY, -1.5708, 1e-4);
             EXPECT_FLOAT_EQ(f->y, -10);
             EXPECT_FLOAT_EQ(f->x, 3);
         }},
        {"XML twE: NaN is 0, 2 is 3, 5 stays; the movement's too", "a.xml",
         filesEdgeXml("<b name=\"b\"><f twE=\"NaN\"/><f twE=\"2\"/><f twE=\"5\"/></b>", "twE=\"2\""),
         [](const std::string&) {
             EXPECT_EQ(filesEdgeFrame("a", "m", "b", 0)->tweenEasing, 0);
             EXPECT_EQ(filesEdgeFrame("a", "m", "b", 1)->tweenEasing, 3);
             EXPECT_EQ(filesEdgeFrame("a", "m", "b", 2)->tweenEasing, 5);
             // The movement's own twE goes through the same mapping as a keyframe's, so 2 becomes
             // 3 here too.
             EXPECT_EQ(filesEdgeManager()->getAnimationData("a")->getMovement("m")->tweenEasing, 3);
         }},
        {"XML dl is one less when above 0", "a.xml",
         filesEdgeXml("<b name=\"b\" dl=\"3\"><f/></b><b name=\"c\" dl=\"0\"><f/></b>"),
         [](const std::string&) {
             // 3 - 1 = 2, while the 0 of bone "c" stays 0 and does not turn into -1.
             EXPECT_FLOAT_EQ(filesEdgeMovementBone("a", "m", "b")->delay, 2);
             EXPECT_FLOAT_EQ(filesEdgeMovementBone("a", "m", "c")->delay, 0);
         }},
        {"XML colour: 2.55 x M + plain, truncated; channels default to 100", "a.xml",
         filesEdgeXml("<b name=\"b\"><f><colorTransform a=\"50\" aM=\"10\" gM=\"2\"/></f></b>"),
         [](const std::string&) {
             // Alpha is 2.55 x 10 + 50 = 75.5, cut to 75, and green is 2.55 x 2 + 100 = 105.1, cut
             // to 105. Red and blue have no attributes at all and so show the plain default.
             FrameData* f = filesEdgeFrame("a", "m", "b", 0);
             EXPECT_TRUE(f->useColor);
             EXPECT_EQ(f->a, 75);
             EXPECT_EQ(f->r, 100);
             EXPECT_EQ(f->g, 105);
             EXPECT_EQ(f->b, 100);
         }},
        {"XML keyframe indexes are running sums, saturating; a closing keyframe follows", "a.xml",
         filesEdgeXml("<b name=\"b\"><f dr=\"2147483647\" evt=\"e\"/><f dr=\"2147483647\"/><f dr=\"5\"/></b>"),
         [](const std::string&) {
             MovementBoneData* b = filesEdgeMovementBone("a", "m", "b");
             // Three keyframes are written and the reader appends the closing one.
             ASSERT_EQ(b->frames.size(), 4);
             // The second keyframe starts where the first ends, at INT_MAX. Adding another
             // INT_MAX, then 5, must stay there, as a plain int sum would overflow.
             EXPECT_EQ(b->frames.at(1)->frameIndex, INT_MAX);
             EXPECT_EQ(b->frames.at(2)->frameIndex, INT_MAX);
             EXPECT_EQ(b->frames.at(3)->frameIndex, INT_MAX);
             EXPECT_EQ(b->frames.at(3)->event, "");
         }},
        {"XML sub-texture of width or height 0 keeps the centre pivot", "a.xml",
         "<skeleton version=\"2.0\"><TextureAtlas>"
         "<SubTexture name=\"w0\" width=\"0\" height=\"8\" cc_pX=\"3\" cc_pY=\"2\"/>"
         "<SubTexture name=\"h0\" width=\"8\" cc_pX=\"2\"/>"
         "<SubTexture name=\"ok\" width=\"8\" height=\"4\" cc_pX=\"2\" cc_pY=\"1\" pX=\"7\" pY=\"7\"/>"
         "</TextureAtlas></skeleton>",
         [](const std::string&) {
             TextureData* w0 = filesEdgeManager()->getTextureData("w0");
             TextureData* h0 = filesEdgeManager()->getTextureData("h0");
             TextureData* ok = filesEdgeManager()->getTextureData("ok");
             ASSERT_TRUE(w0 && h0 && ok);
             // Each axis is decided separately. With width 0 there is nothing to divide by, so x
             // stays 0.5, while y is still worked out as (8 - 2) / 8 = 0.75.
             EXPECT_FLOAT_EQ(w0->pivotX, 0.5f);
             EXPECT_FLOAT_EQ(w0->pivotY, 0.75f);
             // The other way round: x is 2 / 8, and the absent height counts as 0, so y keeps 0.5.
             EXPECT_FLOAT_EQ(h0->pivotX, 0.25f);
             EXPECT_FLOAT_EQ(h0->pivotY, 0.5f);
             // The cc_ pair wins over pX and pY: 2 / 8 = 0.25 and (4 - 1) / 4 = 0.75, with the 7s
             // unused.
             EXPECT_FLOAT_EQ(ok->pivotX, 0.25f);
             EXPECT_FLOAT_EQ(ok->pivotY, 0.75f);
             // The width of 8 serves to work out the pivot but is not stored in the record.
             EXPECT_FLOAT_EQ(ok->width, 0);
         }},
        {"an upper-case .XML is not read", "a.XML", filesEdgeXml("<b name=\"b\"><f/></b>"),
         [](const std::string&) { EXPECT_EQ(filesEdgeManager()->getAnimationData("a"), nullptr); }},
        {"a .ExportJson is JSON; a particle display takes the file's folder", "sub/hero.ExportJson",
         "\xEF\xBB\xBF{\"armature_data\":[{\"name\":\"a\",\"bone_data\":[{\"name\":\"b\",\"x\":2,"
         "\"display_data\":[{\"displayType\":2,\"plist\":\"p.plist\"},{\"displayType\":7,\"name\":\"x\"}]}]}]}",
         [](const std::string& path) {
             // The text starts with a UTF-8 byte order mark, which must not stop the parse.
             BoneData* b = filesEdgeManager()->getArmatureData("a")->getBoneData("b");
             EXPECT_FLOAT_EQ(b->x, 2); // no content_scale: 1
             ASSERT_EQ(b->displays.size(), 2);
             // The folder is taken up to and including its last slash, then the plist name is
             // added.
             EXPECT_EQ(b->displays.at(0)->displayName, path.substr(0, path.rfind('/') + 1) + "p.plist");
             // An unknown display type keeps its number but gets a sprite record, and its "name"
             // member is not read.
             EXPECT_EQ(b->displays.at(1)->displayType, 7);
             EXPECT_NE(dynamic_cast<SpriteDisplayData*>(b->displays.at(1)), nullptr);
             EXPECT_EQ(b->displays.at(1)->displayName, "");
         }},
        {"JSON content_scale scales positions and skins", "a.json",
         "{\"content_scale\":2,\"armature_data\":[{\"name\":\"a\",\"bone_data\":[{\"name\":\"b\",\"x\":2,\"y\":-1,"
         "\"display_data\":[{\"displayType\":0,\"name\":\"s.png\",\"skin_data\":[{\"x\":3,\"kY\":0.5}]}]}]}]}",
         [](const std::string&) {
             BoneData* b = filesEdgeManager()->getArmatureData("a")->getBoneData("b");
             EXPECT_FLOAT_EQ(b->x, 4);
             EXPECT_FLOAT_EQ(b->y, -2);
             auto* s = static_cast<SpriteDisplayData*>(b->displays.at(0));
             EXPECT_FLOAT_EQ(s->skinData.x, 6);
             EXPECT_FLOAT_EQ(s->skinData.skewX, 1); // the JSON skin's skew default
             // The scale of 2 doubles x from 3 to 6 but leaves the skew as written.
             EXPECT_FLOAT_EQ(s->skinData.skewY, 0.5f);
         }},
        {"JSON animation without an armature before it: durations, closing keyframe", "a.json",
         "{\"animation_data\":[{\"name\":\"a\",\"mov_data\":[{\"name\":\"m\",\"mov_bone_data\":[{\"name\":\"b\","
         "\"frame_data\":[{\"dr\":3,\"fi\":9},{\"dr\":4,\"evt\":\"e\"}]}]}]}]}",
         [](const std::string&) {
             // Start indexes are sums of the durations: 0, then 3, then 3 + 4 = 7 for the closing
             // keyframe. The written "fi" of 9 has no effect, and the closing keyframe takes the
             // last one's duration of 4.
             MovementBoneData* b = filesEdgeMovementBone("a", "m", "b");
             ASSERT_EQ(b->frames.size(), 3);
             EXPECT_EQ(b->frames.at(0)->frameIndex, 0);
             EXPECT_EQ(b->frames.at(1)->frameIndex, 3);
             EXPECT_EQ(b->frames.at(2)->frameIndex, 7);
             EXPECT_EQ(b->frames.at(2)->duration, 4);
             EXPECT_FLOAT_EQ(b->duration, 7);
         }},
        {"JSON movement: lp true only as JSON true; sc only beside dr", "a.json",
         "{\"animation_data\":[{\"name\":\"a\",\"mov_data\":[{\"name\":\"m\",\"lp\":1,\"sc\":2},"
         "{\"name\":\"n\",\"dr\":3,\"sc\":2}]}]}",
         [](const std::string&) {
             // In "m" the number 1 does not count as true, and sc is passed over for want of a dr.
             // In "n" the absent lp defaults to looping, and sc is read.
             AnimationData* a = filesEdgeManager()->getAnimationData("a");
             EXPECT_FALSE(a->getMovement("m")->loop);
             EXPECT_FLOAT_EQ(a->getMovement("m")->scale, 1);
             EXPECT_TRUE(a->getMovement("n")->loop);
             EXPECT_FLOAT_EQ(a->getMovement("n")->scale, 2);
         }},
        {"JSON easing parameters reach a frame only when its curve has enough; the count stays 0", "a.json",
         filesEdgeJsonFrames("{\"twEP\":[0.1,0.2]},{\"twE\":-1,\"twEP\":[0.1,0.2]},"
                             "{\"twE\":-1,\"twEP\":[0,0,0.25,0.1,0.75,0.9,1,null]},{\"twE\":23,\"twEP\":[0.5]},"
                             "{\"twE\":23,\"twEP\":[]}"),
         [](const std::string&) {
             // A frame without twE keeps its two parameters. As the count stays 0 even then, code
             // using the array cannot learn its length from it.
             FrameData* linear = filesEdgeFrame("a", "m", "b", 0);
             ASSERT_NE(linear->easingParams, nullptr);
             EXPECT_FLOAT_EQ(linear->easingParams[1], 0.2f);
             EXPECT_EQ(linear->easingParamCount, 0);
             // The same two parameters are too few for twE -1, so no array is made at all.
             EXPECT_EQ(filesEdgeFrame("a", "m", "b", 1)->easingParams, nullptr);
             FrameData* custom = filesEdgeFrame("a", "m", "b", 2);
             ASSERT_NE(custom->easingParams, nullptr);
             EXPECT_FLOAT_EQ(custom->easingParams[5], 0.9f);
             // The null in the last place reads as 0 and does not shorten the list.
             EXPECT_FLOAT_EQ(custom->easingParams[7], 0);
             FrameData* elastic = filesEdgeFrame("a", "m", "b", 3);
             ASSERT_NE(elastic->easingParams, nullptr);
             EXPECT_FLOAT_EQ(elastic->easingParams[0], 0.5f);
             EXPECT_EQ(filesEdgeFrame("a", "m", "b", 4)->easingParams, nullptr);
         }},
        {"JSON colour from 1.1: a \"color\" member, even null; below: element 0 of an array node", "a.json",
         filesEdgeJsonFrames("{\"color\":null},{\"color\":{\"r\":9}},{}"),
         [](const std::string&) {
             // The presence of the member alone turns colour on. Channels left out are 255 here,
             // unlike the 100 of the XML reader.
             EXPECT_TRUE(filesEdgeFrame("a", "m", "b", 0)->useColor);
             EXPECT_EQ(filesEdgeFrame("a", "m", "b", 0)->r, 255);
             EXPECT_EQ(filesEdgeFrame("a", "m", "b", 1)->r, 9);
             EXPECT_EQ(filesEdgeFrame("a", "m", "b", 1)->a, 255);
             EXPECT_FALSE(filesEdgeFrame("a", "m", "b", 2)->useColor);
         }},
        {"JSON below 1.1 reads no colour from an object node", "a.json",
         filesEdgeJsonFrames("{\"color\":{\"r\":9}}", "1.0"),
         [](const std::string&) { EXPECT_FALSE(filesEdgeFrame("a", "m", "b", 0)->useColor); }},
        {"JSON sub-texture without a pivot has pivot 0; contours are stored reversed", "a.json",
         "{\"texture_data\":[{\"name\":\"t\",\"width\":4,\"contour_data\":[{\"vertex\":[{\"x\":0,\"y\":0},"
         "{\"x\":1},{\"x\":1,\"y\":1}]}]}]}",
         [](const std::string&) {
             // The missing pivot gives 0 on both axes, where the XML reader would keep the centre.
             TextureData* t = filesEdgeManager()->getTextureData("t");
             EXPECT_FLOAT_EQ(t->pivotX, 0);
             EXPECT_FLOAT_EQ(t->pivotY, 0);
             ASSERT_EQ(t->contours.size(), 1);
             // Written as (0, 0), (1, 0), (1, 1), with the y missing from the second vertex read
             // as 0.
             EXPECT_EQ(t->contours.at(0)->vertices,
                       (std::vector<cc::Vec2>{cc::Vec2(1, 1), cc::Vec2(1, 0), cc::Vec2(0, 0)}));
         }},
        {"binary content_scale after armature_data scales only what follows", "fixture:scale_after.csb", "",
         [](const std::string&) {
             // The bone and its skin come before the scale in the file and keep their written
             // values; the keyframe below comes after it and is scaled.
             BoneData* arm = filesEdgeManager()->getArmatureData("hero")->getBoneData("arm");
             EXPECT_FLOAT_EQ(arm->x, 10);
             EXPECT_FLOAT_EQ(static_cast<SpriteDisplayData*>(arm->displays.at(0))->skinData.x, 4);
             FrameData* f = filesEdgeFrame("hero", "walk", "arm", 1);
             EXPECT_FLOAT_EQ(f->x, 2);
             EXPECT_FLOAT_EQ(f->y, -2);
         }},
        {"binary display whose second member is not displayType is dropped alone", "fixture:bad_display.csb", "",
         [](const std::string&) {
             BoneData* body = filesEdgeManager()->getArmatureData("hero")->getBoneData("body");
             // The reader has to step over the whole bad display to stay in place, which the good
             // display's name confirms.
             ASSERT_EQ(body->displays.size(), 1);
             EXPECT_EQ(body->displays.at(0)->displayName, "hero-body.png");
         }},
    };

    for (const FilesEdgeCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew for each case, because most rows reuse the names "a", "m" and "b" and would
        // otherwise find an earlier row's records.
        corvid::test::FilesManagerReset reset;
        corvid::test::TempDir dir;
        std::string path;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test; substr(8) then cuts off the eight characters of "fixture:".
        if (c.file.rfind("fixture:", 0) == 0) {
            path = armatureFixture(c.file.substr(8));
        } else {
            path = dir.file(c.file);
            if (path.find("/sub/") != std::string::npos) {
                // The folder must exist before the file is written. This ASSERT stands in the test
                // body itself, so a failure ends the whole test and not just this case.
                ASSERT_EQ(corvid::test::run("mkdir -p " + dir.file("sub")), 0);
            }
            corvid::test::writeFile(path, c.text);
        }
        // Loads synchronously, so the records can be looked up at once.
        DataReaderHelper::getInstance()->addDataFromFile(path);
        c.check(path);
    }
}

// Loads the same animation file twice, first with no armature known and then after the file that
// names the bones' parents, to show that the order of loading changes the stored keyframes.
TEST(FilesEdgeTest, XmlAnimationTakesItsBoneParentsFromAnEarlierFile)
{
    corvid::test::FilesManagerReset reset;
    corvid::test::TempDir dir;
    corvid::test::writeFile(dir.file("bones.xml"),
                            "<skeleton version=\"2.0\"><armatures><armature name=\"a\"><b name=\"p\"/>"
                            "<b name=\"c\" parent=\"p\"/></armature></armatures></skeleton>");
    // The child's keyframe is written in the armature's space: at (3, 0)
    // under a parent at (1, 0) it reads (2, 0).
    corvid::test::writeFile(dir.file("moves.xml"),
                            "<skeleton version=\"2.0\"><animations><animation name=\"a\"><mov name=\"m\">"
                            "<b name=\"p\"><f cc_x=\"1\" dr=\"2\"/></b><b name=\"c\"><f cc_x=\"3\" dr=\"2\"/></b>"
                            "</mov></animation></animations></skeleton>");
    DataReaderHelper::getInstance()->addDataFromFile(dir.file("moves.xml"));
    EXPECT_FLOAT_EQ(filesEdgeFrame("a", "m", "c", 0)->x, 3); // no armature yet: as written
    // Drops the first reading, so that the second load of this path parses the file again with the
    // parents known.
    ArmatureDataManager::getInstance()->removeArmatureFileInfo(dir.file("moves.xml"));

    DataReaderHelper::getInstance()->addDataFromFile(dir.file("bones.xml"));
    DataReaderHelper::getInstance()->addDataFromFile(dir.file("moves.xml"));
    // Now the parent's x is taken out: 3 - 1 = 2.
    EXPECT_NEAR(filesEdgeFrame("a", "m", "c", 0)->x, 2, 1e-5);
    // The parent has no parent of its own, so its keyframe stays as written.
    EXPECT_FLOAT_EQ(filesEdgeFrame("a", "m", "p", 0)->x, 1);
}
