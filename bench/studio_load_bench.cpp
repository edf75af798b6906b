// Loading one armature config file of 2 000 keyframes (10 bones in a chain,
// 2 movements, 100 keyframes per bone and movement, with colour and easing)
// from each form: the file read, the parse into records and their hand-over
// to the armature data manager; each iteration unloads the file again.
//
//   BM_LoadArmature/0   XML (keyframes written global, made relative to
//                       their parent bone's keyframe while read)
//   BM_LoadArmature/1   JSON, data version 1.2
//   BM_LoadArmature/2   compact binary JSON (raw) of the same JSON
//   BM_LoadArmature/3   compact binary JSON, zlib-compressed
//
// The binary forms are written by the fixtures' compact writer
// (tests/fixtures/studio/compact_json.py) through python3.

#include "BenchFiles.h"

#include "studio/ArmatureDataManager.h"
#include "studio/ArmatureDatas.h"
#include "studio/DataReaderHelper.h"

#include "base/AutoreleasePool.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// The counts multiply to 10 * 2 * 100 = 2000 keyframes per form; xml() and json() both loop over
// these constants, so a change here resizes every file alike.
constexpr int kBones = 10;
constexpr int kMovements = 2;
constexpr int kFramesPerBone = 100;

// Fixed four decimals, so 0.37 becomes "0.3700" and -3.7 becomes "-3.7000"; the inputs here stay
// below 20 in size, far within the 32 bytes.
std::string studioNum(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", v);
    return text;
}

// Owns the temporary directory and its four files: the constructor writes them and the destructor
// deletes them. The index into paths is the benchmark's argument, so the order of the entries must
// match the labels in BM_LoadArmature.
struct StudioLoadBenchFiles {
    std::string dir;
    std::string paths[4];

    StudioLoadBenchFiles()
    {
        // A writable array, because mkdtemp replaces the X characters in place.
        char pattern[] = "/tmp/corvid-studio-bench-XXXXXX";
        dir = mkdtemp(pattern);
        paths[0] = dir + "/bench.xml";
        paths[1] = dir + "/bench.json";
        paths[2] = dir + "/bench.csb";
        paths[3] = dir + "/bench_z.csb";
        bench::writeBenchFile(paths[0], xml());
        // Must come before the Python command, which reads this file to write both binary forms.
        bench::writeBenchFile(paths[1], json());
        // The compact writer of the test fixtures.
        const std::string root = CORVID_SOURCE_DIR;
        // The script sits in double quotes for the shell and its paths in single quotes for
        // Python, so the source directory's path must hold no quotes or other characters special
        // to either.
        const std::string command = "/usr/bin/python3 -c \"import sys, json; sys.path.insert(0, '" + root +
                                    "/tests/fixtures/studio'); import compact_json as c; "
                                    "doc = json.load(open('" + paths[1] + "')); "
                                    "open('" + paths[2] + "', 'wb').write(c.dumps(doc)); "
                                    "open('" + paths[3] + "', 'wb').write(c.dumps(doc, compress=True))\"";
        // A non-zero status covers a failed import as well as a failed write; without the binary
        // forms two of the four runs would have no input.
        if (std::system(command.c_str()) != 0)
            std::abort();
    }
    ~StudioLoadBenchFiles()
    {
        // The files go first, since rmdir only removes an empty directory.
        for (const std::string& p : paths)
            std::remove(p.c_str());
        rmdir(dir.c_str());
    }

    // Repeatable test values from 0 to 1.99 in steps of 0.01. Bone 3, frame 20, k 1 gives (111 +
    // 220 + 5) % 200 = 136, hence 1.36.
    static double value(int bone, int frame, int k) { return double((bone * 37 + frame * 11 + k * 5) % 200) * 0.01; }

    static std::string xml()
    {
        std::string out = "<skeleton name=\"bench\" version=\"2.0\"><armatures><armature name=\"bench\">";
        for (int b = 0; b < kBones; ++b) {
            out += "<b name=\"b" + std::to_string(b) + "\" z=\"" + std::to_string(b) + "\"";
            // Bone 0 is the root; each later bone names the one written just before it, which
            // forms the chain.
            if (b > 0)
                out += " parent=\"b" + std::to_string(b - 1) + "\"";
            out += "><d name=\"bone" + std::to_string(b) + ".png\"/></b>";
        }
        out += "</armature></armatures><animations><animation name=\"bench\">";
        for (int m = 0; m < kMovements; ++m) {
            out += "<mov name=\"m" + std::to_string(m) + "\" dr=\"" + std::to_string(kFramesPerBone * 2) +
                   "\" to=\"6\" drTW=\"200\" lp=\"1\" twE=\"0\">";
            for (int b = 0; b < kBones; ++b) {
                out += "<b name=\"b" + std::to_string(b) + "\" sc=\"1\" dl=\"0\">";
                for (int f = 0; f < kFramesPerBone; ++f) {
                    // Position in k 0 and 1, skew in k 2 with kY the negative of kX. Each keyframe
                    // lasts 2, so 100 of them fill the movement's dr of 200. Frames 0, 10, 20 and
                    // so on carry the event; the others write an empty evt.
                    out += "<f cc_x=\"" + studioNum(value(b, f, 0)) + "\" cc_y=\"" + studioNum(value(b, f, 1)) +
                           "\" kX=\"" + studioNum(value(b, f, 2) * 10) + "\" kY=\"" + studioNum(value(b, f, 2) * -10) +
                           "\" cX=\"1\" cY=\"1\" dr=\"2\" dI=\"0\" z=\"0\" twE=\"1\" evt=\"" +
                           (f % 10 == 0 ? "tick" : "") + "\"><colorTransform a=\"100\" aM=\"" +
                           std::to_string(f % 50) + "\"/></f>";
                }
                out += "</b>";
            }
            out += "</mov>";
        }
        out += "</animation></animations></skeleton>";
        return out;
    }

    static std::string json()
    {
        std::string out = "{\"content_scale\":1,\"armature_data\":[{\"strVersion\":\"1.2\",\"version\":1.2,"
                          "\"name\":\"bench\",\"bone_data\":[";
        for (int b = 0; b < kBones; ++b) {
            // The std::string around the separator makes the + signs join strings; two plain
            // literals could not be added. The first element gets no comma.
            out += std::string(b ? "," : "") + "{\"name\":\"b" + std::to_string(b) + "\"" +
                   (b > 0 ? ",\"parent\":\"b" + std::to_string(b - 1) + "\"" : "") +
                   ",\"x\":4,\"y\":0,\"z\":" + std::to_string(b) +
                   ",\"kX\":0,\"kY\":0,\"cX\":1,\"cY\":1,\"display_data\":[{\"name\":\"bone" + std::to_string(b) +
                   ".png\",\"displayType\":0,\"skin_data\":[{\"x\":0,\"y\":0,\"cX\":1,\"cY\":1,\"kX\":0,\"kY\":0}]}]}";
        }
        out += "]}],\"animation_data\":[{\"name\":\"bench\",\"mov_data\":[";
        for (int m = 0; m < kMovements; ++m) {
            out += std::string(m ? "," : "") + "{\"name\":\"m" + std::to_string(m) + "\",\"dr\":" +
                   std::to_string(kFramesPerBone * 2) +
                   ",\"to\":6,\"drTW\":200,\"lp\":true,\"twE\":0,\"sc\":1,\"mov_bone_data\":[";
            for (int b = 0; b < kBones; ++b) {
                out += std::string(b ? "," : "") + "{\"name\":\"b" + std::to_string(b) + "\",\"dl\":0,\"frame_data\":[";
                for (int f = 0; f < kFramesPerBone; ++f) {
                    // Here a keyframe gives its start in fi (0, 2, up to 198) in place of a
                    // length. The factor 0.17 is about the XML's 10 times pi / 180. Alpha falls
                    // from 255 to 156, and frames without an event leave evt out.
                    out += std::string(f ? "," : "") + "{\"x\":" + studioNum(value(b, f, 0)) +
                           ",\"y\":" + studioNum(value(b, f, 1)) + ",\"z\":0,\"kX\":" + studioNum(value(b, f, 2) * 0.17) +
                           ",\"kY\":" + studioNum(value(b, f, 2) * -0.17) +
                           ",\"cX\":1,\"cY\":1,\"twE\":1,\"dI\":0,\"bd_src\":1,\"bd_dst\":771,\"tweenFrame\":true,"
                           "\"fi\":" + std::to_string(f * 2) + ",\"color\":{\"a\":" + std::to_string(255 - f) +
                           ",\"r\":255,\"g\":255,\"b\":255}" + (f % 10 == 0 ? ",\"evt\":\"tick\"" : "") + "}";
                }
                out += "]}";
            }
            out += "]}";
        }
        out += "]}]}";
        return out;
    }
};

const StudioLoadBenchFiles& studioBenchFiles()
{
    // Built on the first call and shared by all four runs, so the files are written once, outside
    // the timed loop, and deleted at normal exit.
    static StudioLoadBenchFiles files;
    return files;
}

void BM_LoadArmature(benchmark::State& state)
{
    const std::string& path = studioBenchFiles().paths[state.range(0)];
    ccs::ArmatureDataManager* manager = ccs::ArmatureDataManager::getInstance();
    for (auto _ : state) {
        ccs::DataReaderHelper::getInstance()->addDataFromFile(path);
        // The check and the unloading below stay out of the measured time.
        state.PauseTiming();
        // Both generators name the animation "bench", so one lookup serves all four forms. The
        // pointer is not used after the file is removed.
        ccs::AnimationData* animation = manager->getAnimationData("bench");
        if (!animation || animation->getMovementCount() != kMovements)
            state.SkipWithError("the armature did not load");
        manager->removeArmatureFileInfo(path);
        // No main loop runs here to drain the pool, so objects autoreleased while loading would
        // pile up over the iterations.
        cc::PoolManager::getInstance()->getCurrentPool()->clear();
        state.ResumeTiming();
    }
    state.SetLabel(state.range(0) == 0 ? "XML" : state.range(0) == 1 ? "JSON" : state.range(0) == 2 ? "binary" : "binary, zlib");
}
// DenseRange includes both ends, giving 0, 1, 2 and 3; another form needs a wider range, a longer
// paths array and a new label.
BENCHMARK(BM_LoadArmature)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
