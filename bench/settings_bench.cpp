// Cost of the settings a game writes every frame: ten setters, with and
// without the end-of-frame write, and a frame whose values did not change.

#include "platform/HostPaths.h"
#include "platform/UserDefault.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// A data root of its own under /tmp, removed at the end.
class SettingsFolder {
public:
    SettingsFolder()
    {
        char pattern[] = "/tmp/corvid-settings-bench-XXXXXX";
        if (mkdtemp(pattern))
            _path = pattern;
        cc::UserDefault::destroyInstance();
        cc::HostPaths::setDataRoot(_path);
        // A store of a realistic size: a hundred keys.
        cc::UserDefault* ud = cc::UserDefault::getInstance();
        for (int i = 0; i < 100; ++i)
            ud->setStringForKey(("saved" + std::to_string(i)).c_str(), "value " + std::to_string(i));
        ud->flush();
    }
    ~SettingsFolder()
    {
        cc::UserDefault::destroyInstance();
        cc::HostPaths::setDataRoot("");
        if (!_path.empty())
            std::system(("rm -rf '" + _path + "'").c_str());
    }

private:
    std::string _path;
};

const char* const kKeys[10] = {"score", "coins", "level", "x", "y", "hp", "time", "combo", "best", "music"};

void setTen(cc::UserDefault* ud, int frame)
{
    for (int k = 0; k < 10; ++k)
        ud->setIntegerForKey(kKeys[k], frame * 10 + k);
}

// Ten setters that change their values, the way a frame calls them.
void BM_TenSettersAFrame(benchmark::State& state)
{
    SettingsFolder folder;
    cc::UserDefault* ud = cc::UserDefault::getInstance();
    int frame = 0;
    for (auto _ : state)
        setTen(ud, ++frame);
    state.SetItemsProcessed(state.iterations() * 10);
}
BENCHMARK(BM_TenSettersAFrame);

// The same, then the end-of-frame write (temporary file, fsync, rename).
void BM_TenSettersAndTheFrameEndWrite(benchmark::State& state)
{
    SettingsFolder folder;
    cc::UserDefault* ud = cc::UserDefault::getInstance();
    int frame = 0;
    for (auto _ : state) {
        setTen(ud, ++frame);
        cc::UserDefault::flushAfterFrame();
    }
}
BENCHMARK(BM_TenSettersAndTheFrameEndWrite)->Unit(benchmark::kMicrosecond);

// Ten setters that store what the keys hold already, and the frame-end
// hook, which then has nothing to write.
void BM_TenUnchangedSettersAndTheFrameEnd(benchmark::State& state)
{
    SettingsFolder folder;
    cc::UserDefault* ud = cc::UserDefault::getInstance();
    setTen(ud, 1);
    ud->flush();
    for (auto _ : state) {
        setTen(ud, 1);
        cc::UserDefault::flushAfterFrame();
    }
}
BENCHMARK(BM_TenUnchangedSettersAndTheFrameEnd);

} // namespace

BENCHMARK_MAIN();
