#pragma once
// Shared pieces of the sound-effect side: the play results that stand in for
// a source name, the notification names, the two small protocols the audio
// objects adopt, and the notification centre they post through.

#include <functional>
#include <string>

// Play results returned instead of an OpenAL source name.
constexpr unsigned int kCDSoundMuted = 0xFEEDBAB; // disabled, not functioning, not loaded or group silenced
constexpr unsigned int kCDNoSource = 0xFEEDFAC;   // no source could be taken, or OpenAL refused to play

// Notification names.
extern const char* const kCDN_BadAlContext;
extern const char* const kCDN_AsynchLoadComplete;
extern const char* const kCDN_AudioManagerInitialised;

// Objects that can be muted and disabled together.
class CDAudioInterruptProtocol {
public:
    virtual ~CDAudioInterruptProtocol() = default;
    virtual bool mute() const = 0;
    virtual void setMute(bool muteValue) = 0;
    virtual bool enabled() const = 0;
    virtual void setEnabled(bool enabledValue) = 0;
};

// Objects that play one sound under the caller's control.
class CDAudioTransportProtocol {
public:
    virtual ~CDAudioTransportProtocol() = default;
    virtual bool play() = 0;
    virtual bool pause() = 0;
    virtual bool stop() = 0;
    virtual bool rewind() = 0;
};

// Named notifications without payload. Observers run on the posting thread,
// in the order they were added. Any thread.
class CDNotificationCenter {
public:
    using Handler = std::function<void()>;
    static void addObserver(const std::string& name, const void* owner, Handler handler);
    // Removes every observation of the owner.
    static void removeObserver(const void* owner);
    static void post(const std::string& name);
};
