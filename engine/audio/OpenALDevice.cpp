/*
 * Shares one OpenAL device and context through a user count, all guarded by one mutex. While
 * s_users is 0 both pointers are null.
 */
#include "audio/OpenALDevice.h"

#include "base/Log.h"

#include <AL/al.h>

#include <cstdlib>
#include <mutex>

namespace cc {

namespace {

std::mutex s_mutex;
ALCdevice* s_device = nullptr;
ALCcontext* s_context = nullptr;
int s_users = 0;
std::string s_deviceName;

} // namespace

ALCcontext* OpenALDevice::acquire(int frequency)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    // The context exists already, so a later caller's frequency is ignored: acquire(22050) after
    // acquire(44100) gets the context made with 44100.
    if (s_users > 0) {
        ++s_users;
        return s_context;
    }
    s_device = alcOpenDevice(s_deviceName.empty() ? nullptr : s_deviceName.c_str());
    if (!s_device) {
        log("OpenAL: no audio device could be opened");
        return nullptr;
    }
    ALCint attrs[] = {ALC_FREQUENCY, frequency, 0};
    s_context = alcCreateContext(s_device, frequency > 0 ? attrs : nullptr);
    if (!s_context || !alcMakeContextCurrent(s_context)) {
        log("OpenAL: no context could be made on the audio device");
        // The context may exist and yet have failed to become current, so it is destroyed before
        // its device is closed.
        if (s_context)
            alcDestroyContext(s_context);
        alcCloseDevice(s_device);
        s_context = nullptr;
        s_device = nullptr;
        return nullptr;
    }
    alGetError();
    s_users = 1;
    return s_context;
}

void OpenALDevice::release()
{
    std::lock_guard<std::mutex> lock(s_mutex);
    // A surplus release stops at the first test, so the count cannot go below 0.
    if (s_users == 0 || --s_users > 0)
        return;
    // The context must stop being current before it is destroyed, and be destroyed before its
    // device can close.
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(s_context);
    alcCloseDevice(s_device);
    s_context = nullptr;
    s_device = nullptr;
}

ALCcontext* OpenALDevice::context()
{
    std::lock_guard<std::mutex> lock(s_mutex);
    return s_context;
}

ALCdevice* OpenALDevice::device()
{
    std::lock_guard<std::mutex> lock(s_mutex);
    return s_device;
}

int OpenALDevice::users()
{
    std::lock_guard<std::mutex> lock(s_mutex);
    return s_users;
}

void OpenALDevice::setDeviceName(const std::string& name)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    s_deviceName = name;
}

void OpenALDevice::useNullBackend()
{
    // The final 0 makes setenv keep a value that is already set.
    setenv("ALSOFT_DRIVERS", "null", 0);
}

} // namespace cc
