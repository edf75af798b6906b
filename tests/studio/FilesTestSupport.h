/*
 * Checks what a reader left in ArmatureDataManager against one form of the JSON records. A test
 * makes a FilesManagerReset first, lets a reader fill the manager, then passes a form to
 * expectArmatureRecords while the reset object still lives, because its destructor destroys the
 * manager. The walk starts from the records and looks the objects up by name, so a failure is
 * traced to the armature, bone, movement or keyframe it concerns. Bones and keyframes share the
 * pose and colour checks through their common base, BaseData.
 */
#pragma once
// The team's test armature (tests/fixtures/studio/armature, written by
// make_armature.py) and a comparison of what a reader gave with the records
// the script computed for each form (expected.json).

#include "support/TestSupport.h"

#include "studio/ArmatureDataManager.h"
#include "studio/ArmatureDatas.h"
#include "studio/DataReaderHelper.h"

#include "base/AutoreleasePool.h"
#include "base/RapidJson.h"

#include <gtest/gtest.h>

#include <string>

namespace corvid::test {

inline std::string armatureFixture(const std::string& name)
{
    return fixture("studio/armature/" + name);
}

inline std::string armatureFolder()
{
    // The empty name leaves a path that ends in the slash of "studio/armature/", which suits a
    // prefix that is joined to a name without a separator, as expectArmatureRecords does with its
    // folder.
    return armatureFixture("");
}

// The parsed expected.json, shared by the tests of one process.
inline const rapidjson::Document& expectedArmatureRecords()
{
    // The lambda runs on the first call only; later calls return the same document, so values
    // taken from it by reference stay valid until the process ends. A rapidjson document can't be
    // copied, so it is moved out of the lambda.
    static rapidjson::Document doc = [] {
        rapidjson::Document d;
        const std::string text = readFile(armatureFixture("expected.json"));
        cc::parseJsonDocument(d, text);
        return d;
    }();
    return doc;
}

// A fresh data manager and reader for each test, and none left after it.
class FilesManagerReset {
public:
    // Destroys the manager before the test too, so data an earlier test left there can't satisfy a
    // look-up.
    FilesManagerReset() { ccs::ArmatureDataManager::destroyInstance(); }
    ~FilesManagerReset()
    {
        ccs::ArmatureDataManager::destroyInstance();
        // Releases what the test autoreleased now, so that it doesn't live on into the next test.
        // The manager goes first and the pool after it.
        cc::PoolManager::getInstance()->getCurrentPool()->clear();
    }
};

inline void expectFloat(double expected, float actual, double tolerance, const char* what)
{
    EXPECT_NEAR(expected, actual, tolerance) << what;
}

inline void expectColor(const rapidjson::Value& e, const ccs::BaseData* node)
{
    EXPECT_EQ(e["useColor"].GetBool(), node->useColor);
    // The array holds alpha first, then red, green and blue. It is compared even when useColor is
    // false, so the reader must leave the expected colour there as well.
    const rapidjson::Value& c = e["color"];
    EXPECT_EQ(c[0].GetInt(), node->a);
    EXPECT_EQ(c[1].GetInt(), node->r);
    EXPECT_EQ(c[2].GetInt(), node->g);
    EXPECT_EQ(c[3].GetInt(), node->b);
}

inline void expectPose(const rapidjson::Value& e, const ccs::BaseData* node, double tolerance)
{
    expectFloat(e["x"].GetDouble(), node->x, tolerance, "x");
    expectFloat(e["y"].GetDouble(), node->y, tolerance, "y");
    // The z order is an integer and must match exactly; the tolerance is for the float fields
    // only.
    EXPECT_EQ(e["z"].GetInt(), node->zOrder);
    expectFloat(e["kX"].GetDouble(), node->skewX, tolerance, "skewX");
    expectFloat(e["kY"].GetDouble(), node->skewY, tolerance, "skewY");
    expectFloat(e["cX"].GetDouble(), node->scaleX, tolerance, "scaleX");
    expectFloat(e["cY"].GetDouble(), node->scaleY, tolerance, "scaleY");
    expectColor(e, node);
}

// Every armature, animation and sub-texture of one form of expected.json
// against the data manager. `folder` is the config file's base path, which
// particle displays carry.
inline void expectArmatureRecords(const rapidjson::Value& form, double tolerance, const std::string& folder)
{
    ccs::ArmatureDataManager* manager = ccs::ArmatureDataManager::getInstance();
    for (auto& a : form["armatures"].GetObject()) {
        SCOPED_TRACE(std::string("armature ") + a.name.GetString());
        ccs::ArmatureData* armature = manager->getArmatureData(a.name.GetString());
        // An ASSERT returns from this function only: the rest of the records is skipped, but the
        // calling test goes on. It guards the pointer that the next lines read.
        ASSERT_NE(armature, nullptr);
        EXPECT_EQ(armature->name, a.name.GetString());
        EXPECT_NEAR(a.value["dataVersion"].GetDouble(), armature->dataVersion, 1e-6);
        // Together with the look-up of each recorded bone below, equal counts mean the armature
        // has no bone that the records lack.
        EXPECT_EQ(armature->bones.size(), a.value["bones"].MemberCount());
        for (auto& b : a.value["bones"].GetObject()) {
            // Adds to the armature's trace, so a failure in expectPose, which knows only the
            // field, is reported with both names.
            SCOPED_TRACE(std::string("bone ") + b.name.GetString());
            ccs::BoneData* bone = armature->getBoneData(b.name.GetString());
            ASSERT_NE(bone, nullptr);
            EXPECT_EQ(bone->name, b.name.GetString());
            EXPECT_EQ(bone->parentName, b.value["parent"].GetString());
            expectPose(b.value, bone, tolerance);
            const rapidjson::Value& displays = b.value["displays"];
            // Has to be an ASSERT: the loop takes its bound from the record and would index past
            // the end of a shorter display list.
            ASSERT_EQ(bone->displays.size(), ssize_t(displays.Size()));
            for (rapidjson::SizeType i = 0; i < displays.Size(); ++i) {
                const rapidjson::Value& d = displays[i];
                ccs::DisplayData* display = bone->displays.at(ssize_t(i));
                EXPECT_EQ(d["type"].GetInt(), display->displayType) << "display " << i;
                std::string name = d["name"].GetString();
                // The record keeps the bare name because the folder depends on where the fixtures
                // lie. With folder "x/" and name "p.plist" the display must carry "x/p.plist".
                if (d.HasMember("basePath"))
                    name = folder + name;
                EXPECT_EQ(name, display->displayName) << "display " << i;
                if (d.HasMember("skin")) {
                    // Only sprite displays have skinData, so a record with a skin also demands
                    // this type; the cast gives null for another one.
                    auto* sprite = dynamic_cast<ccs::SpriteDisplayData*>(display);
                    ASSERT_NE(sprite, nullptr);
                    const rapidjson::Value& s = d["skin"];
                    // The order must match the record's "skin" array, which is read by index:
                    // position, skew, then scale. The tolerance for these is fixed and doesn't
                    // follow the caller's.
                    const float actual[6] = {sprite->skinData.x, sprite->skinData.y, sprite->skinData.skewX,
                                             sprite->skinData.skewY, sprite->skinData.scaleX,
                                             sprite->skinData.scaleY};
                    for (int k = 0; k < 6; ++k)
                        EXPECT_NEAR(s[k].GetDouble(), actual[k], 1e-6) << "skin field " << k << " of display " << i;
                }
            }
        }
    }
    for (auto& a : form["animations"].GetObject()) {
        SCOPED_TRACE(std::string("animation ") + a.name.GetString());
        ccs::AnimationData* animation = manager->getAnimationData(a.name.GetString());
        ASSERT_NE(animation, nullptr);
        std::vector<std::string> names;
        for (auto& n : a.value["movementNames"].GetArray())
            names.push_back(n.GetString());
        // Compares whole vectors, so the order of the movement names and any repeated name count,
        // not just which names are present.
        EXPECT_EQ(animation->movementNames, names);
        for (auto& m : a.value["movements"].GetObject()) {
            SCOPED_TRACE(std::string("movement ") + m.name.GetString());
            ccs::MovementData* movement = animation->getMovement(m.name.GetString());
            ASSERT_NE(movement, nullptr);
            EXPECT_EQ(m.value["duration"].GetInt(), movement->duration);
            EXPECT_EQ(m.value["durationTo"].GetInt(), movement->durationTo);
            EXPECT_EQ(m.value["durationTween"].GetInt(), movement->durationTween);
            EXPECT_EQ(m.value["loop"].GetBool(), movement->loop);
            EXPECT_EQ(m.value["tweenEasing"].GetInt(), movement->tweenEasing);
            EXPECT_NEAR(m.value["scale"].GetDouble(), movement->scale, 1e-6);
            // As with the bones of an armature, the count rules out extra entries and the look-ups
            // below rule out missing ones.
            EXPECT_EQ(movement->boneMovements.size(), m.value["bones"].MemberCount());
            for (auto& b : m.value["bones"].GetObject()) {
                SCOPED_TRACE(std::string("movement bone ") + b.name.GetString());
                ccs::MovementBoneData* mb = movement->getMovementBoneData(b.name.GetString());
                ASSERT_NE(mb, nullptr);
                EXPECT_EQ(mb->name, b.name.GetString());
                EXPECT_NEAR(b.value["delay"].GetDouble(), mb->delay, 1e-6);
                EXPECT_NEAR(b.value["scale"].GetDouble(), mb->scale, 1e-6);
                EXPECT_NEAR(b.value["duration"].GetDouble(), mb->duration, 1e-6);
                const rapidjson::Value& frames = b.value["frames"];
                // Stops here on a different count, since the keyframes are paired by index from
                // now on.
                ASSERT_EQ(mb->frames.size(), ssize_t(frames.Size()));
                for (rapidjson::SizeType i = 0; i < frames.Size(); ++i) {
                    SCOPED_TRACE("keyframe " + std::to_string(i));
                    const rapidjson::Value& f = frames[i];
                    ccs::FrameData* frame = mb->frames.at(ssize_t(i));
                    expectPose(f, frame, tolerance);
                    EXPECT_EQ(f["frameIndex"].GetInt(), frame->frameIndex);
                    EXPECT_EQ(f["duration"].GetInt(), frame->duration);
                    EXPECT_EQ(f["tweenEasing"].GetInt(), frame->tweenEasing);
                    // The count is expected to be 0 even for a frame that has parameters, so it
                    // can't serve as the length of easingParams. The loop below takes the length
                    // from the record instead, and the frame's array must hold at least that many
                    // values.
                    EXPECT_EQ(0, frame->easingParamCount);
                    // A JSON null stands for a frame without parameters, which must be a null
                    // pointer and not an empty array.
                    if (f["easingParams"].IsNull()) {
                        EXPECT_EQ(frame->easingParams, nullptr);
                    } else {
                        ASSERT_NE(frame->easingParams, nullptr);
                        const rapidjson::Value& p = f["easingParams"];
                        for (rapidjson::SizeType k = 0; k < p.Size(); ++k)
                            EXPECT_NEAR(p[k].GetDouble(), frame->easingParams[k], 1e-6) << "parameter " << k;
                    }
                    EXPECT_EQ(f["tweened"].GetBool(), frame->tweened);
                    EXPECT_EQ(f["displayIndex"].GetInt(), frame->displayIndex);
                    // The pair is source factor, then destination factor, read as unsigned and
                    // compared exactly.
                    EXPECT_EQ(f["blend"][0].GetUint(), frame->blendFunc.src);
                    EXPECT_EQ(f["blend"][1].GetUint(), frame->blendFunc.dst);
                    EXPECT_EQ(f["event"].GetString(), frame->event);
                    EXPECT_EQ(f["sound"].GetString(), frame->sound);
                }
            }
        }
    }
    for (auto& t : form["textures"].GetObject()) {
        SCOPED_TRACE(std::string("sub-texture ") + t.name.GetString());
        ccs::TextureData* texture = manager->getTextureData(t.name.GetString());
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->name, t.name.GetString());
        EXPECT_NEAR(t.value["width"].GetDouble(), texture->width, 1e-6);
        EXPECT_NEAR(t.value["height"].GetDouble(), texture->height, 1e-6);
        // Pivots and contour vertices get 1e-5, ten times the margin of the sizes above.
        EXPECT_NEAR(t.value["pivotX"].GetDouble(), texture->pivotX, 1e-5);
        EXPECT_NEAR(t.value["pivotY"].GetDouble(), texture->pivotY, 1e-5);
        const rapidjson::Value& contours = t.value["contours"];
        ASSERT_EQ(texture->contours.size(), ssize_t(contours.Size()));
        for (rapidjson::SizeType c = 0; c < contours.Size(); ++c) {
            const rapidjson::Value& vertices = contours[c];
            const auto& actual = texture->contours.at(ssize_t(c))->vertices;
            // Both this count and the number of contours must match before the loops index the
            // reader's vectors with bounds from the record.
            ASSERT_EQ(actual.size(), vertices.Size());
            for (rapidjson::SizeType v = 0; v < vertices.Size(); ++v) {
                EXPECT_NEAR(vertices[v][0].GetDouble(), actual[v].x, 1e-5) << "contour " << c << " vertex " << v;
                EXPECT_NEAR(vertices[v][1].GetDouble(), actual[v].y, 1e-5) << "contour " << c << " vertex " << v;
            }
        }
    }
}

} // namespace corvid::test
