/*
 * Makes OpenAL render into a wave file and lets tests examine the result. A static object writes
 * the configuration and sets the environment before main; the two path strings it fills are later
 * used by the mix reader and the exit handler. A test typically steps the scheduler inside the
 * waiting helper, releases the device, then reads the samples and searches them for sound.
 * Reference decodes come from the sox command line instead.
 */
#include "AudioTestSupport.h"

#include "director/Director.h"
#include "base/Scheduler.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>
#include <unistd.h>

namespace corvid::audio_test {

namespace {

// Both strings must stay above s_setup: statics of one file are built in order, and its
// constructor assigns them. The exit handler is registered after they exist, so it runs before
// they are destroyed.
std::string s_dir;
std::string s_mixFile;

void removeFiles()
{
    std::remove(s_mixFile.c_str());
    std::remove((s_dir + "/alsoft.conf").c_str());
    // rmdir takes only an empty directory, so the two files go first.
    rmdir(s_dir.c_str());
}

// Runs before main, so before OpenAL reads its configuration.
struct WaveWriterSetup {
    WaveWriterSetup()
    {
        // A writable array, because mkdtemp replaces the X characters in place.
        char pattern[] = "/tmp/corvid-audio-XXXXXX";
        s_dir = mkdtemp(pattern) ? pattern : "/tmp";
        s_mixFile = s_dir + "/mix.wav";
        std::ofstream conf(s_dir + "/alsoft.conf");
        conf << "[general]\n"
                "drivers = wave\n"
                "channels = mono\n"
                "sample-type = int16\n"
                "frequency = "
             << MIX_RATE
             << "\n"
                "resampler = point\n"
                "dither = false\n"
                "output-limiter = false\n"
                "hrtf = false\n"
                "[wave]\n"
                "file = "
             << s_mixFile << "\n";
        conf.close();
        setenv("ALSOFT_CONF", (s_dir + "/alsoft.conf").c_str(), 1);
        setenv("ALSOFT_DRIVERS", "wave", 1);
        std::atexit(removeFiles);
    }
} s_setup;

} // namespace

const std::string& mixFile()
{
    return s_mixFile;
}

std::vector<int16_t> readMix()
{
    std::ifstream in(s_mixFile, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> samples;
    // Skips the 12-byte RIFF header; each chunk then has a 4-byte tag and a 4-byte size.
    size_t pos = 12;
    while (pos + 8 <= bytes.size()) {
        uint32_t size;
        std::memcpy(&size, bytes.data() + pos + 4, 4);
        if (bytes.compare(pos, 4, "data") == 0) {
            // A size larger than the bytes present is cut to them, and halving drops an odd byte:
            // 7 bytes give 3 samples.
            size_t n = std::min<size_t>(size, bytes.size() - pos - 8) / 2;
            samples.resize(n);
            std::memcpy(samples.data(), bytes.data() + pos + 8, n * 2);
            break;
        }
        // Chunks are padded to even length, so a size of 5 advances 8 + 5 + 1 = 14 bytes.
        pos += 8 + size + (size & 1);
    }
    return samples;
}

std::vector<int32_t> soxDecode(const std::string& path, int* channels)
{
    if (channels) {
        std::string cmd = "soxi -c '" + path + "'";
        FILE* p = popen(cmd.c_str(), "r");
        *channels = 0;
        if (p) {
            if (fscanf(p, "%d", channels) != 1)
                *channels = 0;
            pclose(p);
        }
    }
    std::string cmd = "sox '" + path + "' -t raw -e signed -b 32 - 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    std::vector<int32_t> out;
    if (!p)
        return out;
    int32_t buf[4096];
    size_t n;
    while ((n = fread(buf, 4, 4096, p)) > 0)
        out.insert(out.end(), buf, buf + n);
    pclose(p);
    return out;
}

// The condition is tested before the deadline, so one met during the last sleep still counts, and
// step never runs if it holds at once.
bool waitUntil(const std::function<bool()>& done, double seconds, const std::function<void()>& step)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        if (step)
            step();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

void tick(float dt)
{
    cc::Director::getInstance()->getScheduler()->update(dt);
}

long firstSound(const std::vector<int16_t>& samples, int threshold)
{
    for (size_t i = 0; i < samples.size(); ++i)
        if (std::abs(int(samples[i])) > threshold)
            return long(i);
    return -1;
}

long firstSound(const std::vector<int32_t>& samples, int threshold)
{
    // Widened to 64 bits because the magnitude of the lowest 32-bit value does not fit in 32 bits.
    for (size_t i = 0; i < samples.size(); ++i)
        if (std::llabs(int64_t(samples[i])) > threshold)
            return long(i);
    return -1;
}

} // namespace corvid::audio_test
