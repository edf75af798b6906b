#pragma once
// The game's persistent settings: typed values (bool, int, float, double,
// string, data) by key.
//
// The store is one file, "UserDefault.settings" in the host's Preferences
// folder (HostPaths::preferencesDirectory). Setters change the values in
// memory and mark the store changed; flush writes the whole file atomically
// (temporary file, fsync, rename), so a crash or power cut mid-write leaves
// the previous file whole. The host flushes at the end of every frame in
// which the store changed (flushAfterFrame), when the application goes to
// the background and at a clean exit (flushIfExists), and destroyInstance
// writes what is not yet on disk: a process killed outright loses at most
// the changes of its last frame. A damaged file is logged, kept aside as
// "UserDefault.settings.damaged" and the store starts empty.
//
// File format (text header, length-prefixed records, so keys and strings
// may hold any bytes):
//   corvid-settings 1\n
//   <type> <key length> <value length>\n<key><value>\n     one per key
//   end <record count> <crc32 of everything before this line, 8 hex>\n
// type: b (value "0"/"1"), i (decimal), f and d (shortest exact decimal
// text), s (the bytes), x (data, as Base64 text).
//
// Numbers written under one numeric type read back converted under another
// (a float 2.5 read as an integer gives 2). A string read as a number is
// parsed from its leading digits; a number read as a string gives its
// decimal text.
//
// Settings of older installations lie in "UserDefault.xml" in the Caches
// folder (one root element, a child element per key holding the value as
// text). Each get or set of a key first moves that key out of the XML file
// into the store; the file is deleted once a lookup finds it empty.

#include "base/Data.h"

#include <atomic>
#include <map>
#include <mutex>
#include <string>

namespace cc {

class UserDefault {
public:
    static UserDefault* getInstance();
    static void destroyInstance();

    bool getBoolForKey(const char* key);
    bool getBoolForKey(const char* key, bool defaultValue);
    int getIntegerForKey(const char* key);
    int getIntegerForKey(const char* key, int defaultValue);
    float getFloatForKey(const char* key);
    float getFloatForKey(const char* key, float defaultValue);
    double getDoubleForKey(const char* key);
    double getDoubleForKey(const char* key, double defaultValue);
    std::string getStringForKey(const char* key);
    std::string getStringForKey(const char* key, const std::string& defaultValue);
    Data getDataForKey(const char* key);
    Data getDataForKey(const char* key, const Data& defaultValue);

    void setBoolForKey(const char* key, bool value);
    void setIntegerForKey(const char* key, int value);
    void setFloatForKey(const char* key, float value);
    void setDoubleForKey(const char* key, double value);
    void setStringForKey(const char* key, const std::string& value);
    void setDataForKey(const char* key, const Data& value);

    // Writes the store if a change is not yet on disk (a write that failed
    // is tried again).
    void flush();

    // The end-of-frame hook: writes the store when a setter changed it since
    // the last write attempt. One relaxed load when nothing changed; creates
    // no instance. A failed write is not retried every frame (that would
    // log once a frame on a full disk): the next change or flush retries.
    static void flushAfterFrame();
    // flush on the instance when there is one; creates none (background and
    // exit).
    static void flushIfExists();

    // True when the legacy XML file can be opened for reading.
    static bool isXMLFileExist();
    // The legacy XML file path; empty before the first getInstance.
    static const std::string& getXMLFilePath();
    // The store's file path; empty before the first getInstance.
    static const std::string& getFilePath();

private:
    struct Entry {
        char type = 0; // b, i, f, d, s or x
        double number = 0;
        std::string text;
        bool operator==(const Entry& o) const
        {
            return type == o.type && text == o.text &&
                   (number == o.number || (number != number && o.number != o.number));
        }
    };

    UserDefault();
    ~UserDefault();
    UserDefault(const UserDefault&) = delete;
    UserDefault& operator=(const UserDefault&) = delete;

    void load();
    bool save();
    // Takes the key's value out of the legacy file (when there is one) into
    // the store; true when a value was migrated.
    bool migrateLegacy(const char* key, char type);
    // Removes the key from the legacy file, after writing the store when
    // the file held it.
    void removeLegacy(const char* key);
    // Whether the legacy file is there (a stat on every access).
    bool legacyFileMayHold();
    void store(const char* key, Entry entry);
    const Entry* find(const char* key);

    std::mutex _mutex;
    std::map<std::string, Entry> _values;
    // Values not yet on disk (guarded by _mutex).
    bool _dirty = false;
    // A setter changed a value since the last write attempt; read without
    // the lock by the end-of-frame hook.
    std::atomic<bool> _changed{false};

    static UserDefault* s_instance;
    static std::string s_filePath;
    static std::string s_xmlFilePath;
};

} // namespace cc
