#pragma once
// The one OpenAL device and context that every audio interface of the
// engine plays through. Each user acquires it and releases it when done; the
// first acquire opens the default device and makes a context on it current,
// the last release destroys them. Any thread.

#include <AL/alc.h>

#include <string>

namespace cc {

class OpenALDevice {
public:
    // Opens the device and context when nobody holds them (with the mixer
    // output rate `frequency` when it is above 0, else OpenAL's default) and
    // counts one more user. Null when no device or context could be made;
    // nothing is counted then.
    static ALCcontext* acquire(int frequency = 0);
    // One user less; the last one closes the context and the device.
    static void release();

    // The open context and device, or null.
    static ALCcontext* context();
    static ALCdevice* device();
    // How many users hold the device.
    static int users();

    // For runs without a sound card (headless, tests): asks OpenAL for its
    // silent backend, unless the environment already names the drivers. Has
    // effect only before the process's first OpenAL call.
    static void useNullBackend();
    // The device to open by name; empty (the default) opens OpenAL's
    // default device. Takes effect at the next first acquire.
    static void setDeviceName(const std::string& name);
};

} // namespace cc
