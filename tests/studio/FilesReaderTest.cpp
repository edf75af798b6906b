// Armature config files: the team's armature in every form reads to the
// records make_armature.py computed; JSON and binary agree but for their
// per-form defaults; the readers' edge cases as a table of small documents.

#include "studio/FilesTestSupport.h"

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace ccs;
using corvid::test::armatureFixture;

namespace {

// Reads the hero armature from several file forms into the shared manager and checks the result in
// two ways. The parameterized test compares each form with the expected records chosen by its
// case, within that case's tolerance. The last test turns everything the manager holds into a map
// from path to text, once for JSON and once for binary, and compares the two maps entry by entry.
// Since the manager is a singleton, each load runs under a reset object that must exist before the
// file is read.
struct FilesFormCase {
    const char* file;
    // Picks the expected records and is not tied to one file: hero.csb and hero_z.csb both use
    // "csb" and so must read alike.
    const char* form;
    double tolerance; // XML keyframes pass through the parent's inverse
};

class FilesFormTest : public ::testing::TestWithParam<FilesFormCase> {
protected:
    // As a fixture member it is built before the test body and destroyed after it, once for each
    // case.
    corvid::test::FilesManagerReset reset;
};

// Every field of every record, by a path, as text.
using FilesFlat = std::map<std::string, std::string>;

// Five significant digits hide float noise: 0.123456 becomes "0.12346" and 1.25 stays "1.25".
// Negative zero prints as "-0" and so differs from "0".
std::string filesNum(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.5g", v);
    return text;
}

void filesFlattenNode(FilesFlat& out, const std::string& at, const BaseData* n)
{
    // The order matters for reading a difference: x, y, zOrder, skewX, skewY, scaleX, scaleY,
    // tweenRotation. "4 0 0 1 1 1.25 1 0" is thus x 4, both skews 1 and scaleX 1.25.
    out[at + " pose"] = filesNum(n->x) + " " + filesNum(n->y) + " " + std::to_string(n->zOrder) + " " +
                        filesNum(n->skewX) + " " + filesNum(n->skewY) + " " + filesNum(n->scaleX) + " " +
                        filesNum(n->scaleY) + " " + filesNum(n->tweenRotation);
    // The conversion prints the channels as numbers, never as characters.
    out[at + " colour"] = std::to_string(n->useColor) + " " + std::to_string(n->a) + " " + std::to_string(n->r) +
                          " " + std::to_string(n->g) + " " + std::to_string(n->b);
}

// Paths grow with the nesting, as in "armature hero bone arm display 0 skin pose", so a difference
// names its exact place. The sorted map makes the order of entries independent of the manager's
// containers.
FilesFlat filesFlatten()
{
    FilesFlat out;
    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    for (const auto& a : manager->getArmatureDatas()) {
        const std::string at = "armature " + a.first;
        out[at] = a.second->name + " " + filesNum(a.second->dataVersion);
        for (const auto& b : a.second->bones) {
            const std::string bat = at + " bone " + b.first;
            // The brackets keep a bone without a parent visible as "<>".
            out[bat] = b.second->name + " <" + b.second->parentName + ">";
            filesFlattenNode(out, bat, b.second);
            for (ssize_t i = 0; i < b.second->displays.size(); ++i) {
                DisplayData* d = b.second->displays.at(i);
                const std::string dat = bat + " display " + std::to_string(i);
                out[dat] = std::to_string(d->displayType) + " " + d->displayName;
                // Only sprite displays carry a skin; the others are compared by type and name
                // alone.
                if (auto* s = dynamic_cast<SpriteDisplayData*>(d))
                    filesFlattenNode(out, dat + " skin", &s->skinData);
            }
        }
    }
    for (const auto& a : manager->getAnimationDatas()) {
        const std::string at = "animation " + a.first;
        // The names are joined in list order, so two forms that order their movements differently
        // disagree here. An animation without names gets no entry of its own, as only the append
        // creates it.
        for (const std::string& name : a.second->movementNames)
            out[at] += name + " ";
        for (const auto& m : a.second->movements) {
            const MovementData* mv = m.second;
            const std::string mat = at + " movement " + m.first;
            out[mat] = std::to_string(mv->duration) + " " + filesNum(mv->scale) + " " + std::to_string(mv->durationTo) +
                       " " + std::to_string(mv->durationTween) + " " + std::to_string(mv->loop) + " " +
                       std::to_string(mv->tweenEasing);
            for (const auto& b : mv->boneMovements) {
                const std::string bat = mat + " bone " + b.first;
                out[bat] = filesNum(b.second->delay) + " " + filesNum(b.second->scale) + " " +
                           filesNum(b.second->duration);
                for (ssize_t i = 0; i < b.second->frames.size(); ++i) {
                    const FrameData* f = b.second->frames.at(i);
                    const std::string fat = bat + " frame " + std::to_string(i);
                    filesFlattenNode(out, fat, f);
                    std::string params;
                    // As many as the frame's curve reads (the reader keeps no more
                    // than it was given).
                    const int read = f->tweenEasing == -1 ? 8 : 1;
                    // A frame without parameters has a null pointer and prints none. Easing -1
                    // prints eight values, any other easing just the first; the stored count is
                    // compared separately below.
                    for (int k = 0; f->easingParams && k < read; ++k)
                        params += " " + filesNum(f->easingParams[k]);
                    // The brackets separate the four texts, so a value that moved from one field
                    // to its neighbour shows as a difference.
                    out[fat] = std::to_string(f->frameIndex) + " " + std::to_string(f->duration) + " " +
                               std::to_string(f->tweenEasing) + " " + std::to_string(f->easingParamCount) + " " +
                               std::to_string(f->tweened) + " " + std::to_string(f->displayIndex) + " " +
                               std::to_string(f->blendFunc.src) + " " + std::to_string(f->blendFunc.dst) + " <" +
                               f->event + "> <" + f->movement + "> <" + f->sound + "> <" + f->soundEffect + ">" +
                               params;
                }
            }
        }
    }
    for (const auto& t : manager->getTextureDatas()) {
        const std::string at = "texture " + t.first;
        out[at] = t.second->name + " " + filesNum(t.second->width) + " " + filesNum(t.second->height) + " " +
                  filesNum(t.second->pivotX) + " " + filesNum(t.second->pivotY);
        // Vertices are appended one by one, so their order counts and a contour without vertices
        // leaves no entry.
        for (ssize_t c = 0; c < t.second->contours.size(); ++c)
            for (const cc::Vec2& v : t.second->contours.at(c)->vertices)
                out[at + " contour " + std::to_string(c)] += filesNum(v.x) + "," + filesNum(v.y) + " ";
    }
    return out;
}

// The reset comes first so that the dump holds this file alone. The returned map owns its text and
// points to nothing in the manager, so it stays valid once the reset is destroyed.
FilesFlat filesLoadFlat(const std::string& path)
{
    corvid::test::FilesManagerReset reset;
    DataReaderHelper::getInstance()->addDataFromFile(path);
    return filesFlatten();
}

} // namespace

TEST_P(FilesFormTest, ReadsTheTeamArmatureToItsRecords)
{
    const FilesFormCase& c = GetParam();
    const std::string path = armatureFixture(c.file);
    DataReaderHelper::getInstance()->addDataFromFile(path);
    corvid::test::expectArmatureRecords(corvid::test::expectedArmatureRecords()[c.form], c.tolerance,
                                        corvid::test::armatureFolder());

    // What the file brought, listed under its path.
    const ConfigFileRecord record = ArmatureDataManager::getInstance()->getConfigFileRecord(path);
    EXPECT_EQ(record.armatures, (std::vector<std::string>{"hero", "weapon"}));
    EXPECT_EQ(record.animations, (std::vector<std::string>{"hero", "weapon"}));
    // These lists are compared in order, and the order is not alphabetical: hero-body stands
    // before hero-arm.
    EXPECT_EQ(record.textures, (std::vector<std::string>{"hero-body", "hero-arm", "hero-hand", "weapon-blade"}));
    EXPECT_TRUE(record.plistFiles.empty()); // auto-loading was off
}

INSTANTIATE_TEST_SUITE_P(Forms, FilesFormTest,
                         ::testing::Values(FilesFormCase{"hero.xml", "xml", 2e-3},
                                           FilesFormCase{"hero_v02.json", "json02", 1e-6},
                                           FilesFormCase{"hero.ExportJson", "json12", 1e-6},
                                           FilesFormCase{"hero.csb", "csb", 1e-6},
                                           FilesFormCase{"hero_z.csb", "csb", 1e-6}),
                         [](const ::testing::TestParamInfo<FilesFormCase>& info) {
                             // The test framework wants names of letters, digits and underscores,
                             // unique within the suite: hero_z.csb becomes hero_z_csb. The cast is
                             // needed because isalnum is undefined for negative char values.
                             std::string name = info.param.file;
                             for (char& ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

TEST(FilesFormsTest, JsonAndBinaryAgreeButForTheirDefaults)
{
    // The two loads follow each other, each under its own reset, so neither dump contains records
    // of the other.
    const FilesFlat json = filesLoadFlat(armatureFixture("hero.ExportJson"));
    const FilesFlat binary = filesLoadFlat(armatureFixture("hero.csb"));
    ASSERT_FALSE(json.empty());
    std::vector<std::string> differences;
    // This pass finds paths that binary lacks and paths whose text differs. It runs in key order,
    // so armature differences come before texture ones, as the expected list requires.
    for (const auto& entry : json) {
        auto other = binary.find(entry.first);
        if (other == binary.end())
            differences.push_back(entry.first + ": only JSON");
        else if (other->second != entry.second)
            differences.push_back(entry.first + ": " + entry.second + " | " + other->second);
    }
    // The first pass cannot see paths that exist only in binary, so they need a pass of their own.
    for (const auto& entry : binary)
        if (!json.count(entry.first))
            differences.push_back(entry.first + ": only binary");
    // A skin without skews: 1 in JSON, the record's 0 in binary. A
    // sub-texture without a pivot: 0 in JSON, the record's 0.5 in binary.
    EXPECT_EQ(differences, (std::vector<std::string>{
                               "armature hero bone arm display 0 skin pose: 4 0 0 1 1 1.25 1 0 | 4 0 0 0 0 1.25 1 0",
                               "texture hero-arm: hero-arm 12 6 0 0 | hero-arm 12 6 0.5 0.5",
                           }));
}
