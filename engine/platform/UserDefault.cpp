/*
 * Keeps typed settings in a map and mirrors them to one checksummed text file, pulling keys out of
 * an older XML file as they are accessed. getInstance sets both paths and then loads. A getter
 * runs migrateLegacy, then find, then converts from the stored type; a setter runs store and then
 * removeLegacy. The disk write is save, reached from flushes, migration, legacy removal and the
 * destructor. Getters, setters and flush take _mutex, and the private helpers below them rely on
 * it being held, so a helper that called a public getter or setter would deadlock.
 */
#include "platform/UserDefault.h"

#include "base/Base64.h"
#include "base/Log.h"
#include "platform/FileUtils.h"
#include "platform/HostPaths.h"

#include <tinyxml2.h>
#include <zlib.h>

#include <charconv>
#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace cc {

UserDefault* UserDefault::s_instance = nullptr;
// Both paths keep their values after destroyInstance, until the next getInstance sets them again.
std::string UserDefault::s_filePath;
std::string UserDefault::s_xmlFilePath;

namespace {

// load compares this byte for byte, newline included, so changing the number here makes existing
// files count as damaged and be set aside. The checksum covers it too.
const char* const kHeader = "corvid-settings 1\n";

// ------------------------------------------------------------ conversions

const char* skipSpace(const char* s)
{
    // The terminating NUL ends the loop, as it is none of these characters. The set is spelled out
    // so that the process's locale has no say in it.
    while (*s == ' ' || *s == '\t' || *s == '\n' || *s == '\r' || *s == '\f' || *s == '\v')
        ++s;
    return s;
}

// The number at the start of the text (after spaces); 0 when there is none.
double leadingDouble(const std::string& text)
{
    // std::from_chars skips no spaces and takes no plus sign, so both are consumed by hand here.
    const char* b = skipSpace(text.c_str());
    const char* e = text.c_str() + text.size();
    bool negative = false;
    if (*b == '+' || *b == '-')
        negative = *b++ == '-';
    // A sign still present here is a second one. from_chars accepts a minus itself, so without
    // this test "+-5" would read as -5 and "--5" as 5; both give 0.
    if (*b == '+' || *b == '-')
        return 0;
    double v = 0;
    // Where the number ends is not checked, so trailing text is ignored: "  -2.5abc" gives -2.5.
    auto r = std::from_chars(b, e, v);
    if (r.ec != std::errc() && r.ec != std::errc::result_out_of_range)
        return 0;
    return negative ? -v : v;
}

// Leading decimal integer, clamped to the int range (atoi is undefined past it).
int leadingInt(const std::string& text)
{
    const char* p = skipSpace(text.c_str());
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    long long v = 0;
    while (*p >= '0' && *p <= '9') {
        v = v * 10 + (*p++ - '0');
        // Capping at each digit keeps v far from overflow however long the text is. The cap is one
        // past INT_MAX so that "-2147483648" still comes out exactly as INT_MIN, while a positive
        // 2147483648 is brought down to INT_MAX below. For "99999999999", the eleventh digit makes
        // v 21474836489, which is capped to 2147483648 and then returned as 2147483647.
        if (v > 1LL + INT_MAX)
            v = 1LL + INT_MAX;
    }
    if (negative)
        v = -v;
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}

// Text as a flag: true for a leading Y, y, T, t or a digit 1-9, after
// spaces, an optional sign and leading zeros.
bool leadingBool(const std::string& text)
{
    const char* p = skipSpace(text.c_str());
    if (*p == '+' || *p == '-')
        ++p;
    // Skipping zeros makes "007" true. "0.5" is false, because the character after the zero is the
    // decimal mark and not a digit; a stored double 0.5, by contrast, reads as true in
    // getBoolForKey.
    while (*p == '0')
        ++p;
    return *p == 'Y' || *p == 'y' || *p == 'T' || *p == 't' || (*p >= '1' && *p <= '9');
}

// A number of the legacy file, read as atof reads it but in the "C" locale, so that
// the decimal mark is always '.' (atof itself follows the process's locale).
double legacyDouble(const char* text)
{
    // Created once, on first use, and kept for the life of the process. If newlocale fails, the
    // null handle sends the text through leadingDouble, which is independent of the locale as
    // well.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return cLocale ? strtod_l(text, nullptr, cLocale) : leadingDouble(text);
}

int clampToInt(double v)
{
    // Casting NaN or an out-of-range double to int is undefined, so these cases are settled before
    // the cast. Both limits are exact as doubles. In range, the cast drops the fraction: 2.9 gives
    // 2 and -2.9 gives -2.
    if (std::isnan(v))
        return 0;
    if (v >= 2147483647.0)
        return INT_MAX;
    if (v <= -2147483648.0)
        return INT_MIN;
    return static_cast<int>(v);
}

// Gives the shortest text that reads back as the same value of type T, with '.' as the decimal
// mark in any locale. T matters: 0.1f gives "0.1" as a float but "0.10000000149011612" once
// widened to double, so callers cast to float first for 'f' entries. to_chars writes no
// terminating NUL, hence the string is built from r.ptr.
template <typename T>
std::string shortest(T v)
{
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string base64Of(const unsigned char* bytes, size_t size)
{
    if (size == 0)
        return "";
    char* out = nullptr;
    int len = base64Encode(bytes, static_cast<unsigned>(size), &out);
    std::string text = out ? std::string(out, static_cast<size_t>(len)) : std::string();
    // The encoder allocates the buffer and this function owns it, so it is released after the
    // copy. free accepts the null left when nothing was produced.
    free(out);
    return text;
}

Data dataOfBase64(const std::string& text)
{
    Data data;
    if (text.empty())
        return data;
    unsigned char* out = nullptr;
    int len = base64Decode(reinterpret_cast<const unsigned char*>(text.data()),
                           static_cast<unsigned>(text.size()), &out);
    // On success the buffer is handed over to data and must not be freed here; an empty or failed
    // decode leaves it with this function, which frees it.
    if (out && len > 0)
        data.fastSet(out, len);
    else
        free(out);
    return data;
}

// Parses a stored number (exact text) for the type; false when malformed.
bool parseStoredNumber(char type, const std::string& text, double* out)
{
    // Strict, unlike the leading... readers above: the whole text has to be consumed, so "12x", an
    // empty text or an integer past the int range is refused, and load then rejects the entire
    // file.
    const char* b = text.data();
    const char* e = text.data() + text.size();
    if (b == e)
        return false;
    if (type == 'b') {
        if (text != "0" && text != "1")
            return false;
        *out = text == "1";
        return true;
    }
    if (type == 'i') {
        int v = 0;
        auto r = std::from_chars(b, e, v);
        if (r.ec != std::errc() || r.ptr != e)
            return false;
        *out = v;
        return true;
    }
    if (type == 'f') {
        // Parsed as a float before widening, so the entry equals the one setFloatForKey makes.
        // Parsed as a double, "0.1" would differ from the widened 0.1f, and setting the same value
        // again would look like a change.
        float v = 0;
        auto r = std::from_chars(b, e, v);
        if (r.ec != std::errc() || r.ptr != e)
            return false;
        *out = v;
        return true;
    }
    double v = 0;
    auto r = std::from_chars(b, e, v);
    if (r.ec != std::errc() || r.ptr != e)
        return false;
    *out = v;
    return true;
}

// The inverse of parseStoredNumber for b, i, f and d; s and x pass their text through. The int
// cast is in range because 'i' entries are filled from int values.
std::string storedText(char type, double number, const std::string& text)
{
    switch (type) {
    case 'b': return number != 0 ? "1" : "0";
    case 'i': return std::to_string(static_cast<int>(number));
    case 'f': return shortest(static_cast<float>(number));
    case 'd': return shortest(number);
    default: return text;
    }
}

// Reads a decimal field ending with the given character at *pos.
bool readField(const std::string& s, size_t* pos, char end, uint64_t* out)
{
    size_t p = *pos;
    uint64_t v = 0;
    size_t digits = 0;
    // Nineteen digits at most keep v within 64 bits, the largest being 9999999999999999999. A
    // twentieth digit is then found where the end character should be, and the field is refused.
    // *pos and *out change only on success, with *pos left just past the end character.
    while (p < s.size() && s[p] >= '0' && s[p] <= '9' && digits < 19) {
        v = v * 10 + static_cast<uint64_t>(s[p] - '0');
        ++p;
        ++digits;
    }
    if (digits == 0 || p >= s.size() || s[p] != end)
        return false;
    *out = v;
    *pos = p + 1;
    return true;
}

// ------------------------------------------------------------ legacy file

// The legacy file parsed, and the element for a key (null when absent).
struct LegacyLookup {
    tinyxml2::XMLDocument doc{true, tinyxml2::PRESERVE_WHITESPACE};
    // Owned by doc, so it is valid only as long as this struct lives, and so is any text taken
    // from it.
    tinyxml2::XMLElement* node = nullptr;
};

// Each early return leaves out->node null, so callers test that alone and need not tell a missing
// file from an unreadable one or an absent key.
void findLegacy(const char* key, LegacyLookup* out)
{
    const std::string& path = UserDefault::getXMLFilePath();
    if (!key || !UserDefault::isXMLFileExist())
        return;
    std::string text = FileUtils::getInstance()->getStringFromFile(path);
    if (text.empty()) {
        cc::log("can not read xml file");
        return;
    }
    out->doc.Parse(text.data(), text.size());
    tinyxml2::XMLElement* root = out->doc.RootElement();
    if (!root) {
        cc::log("read root node error");
        return;
    }
    // Deleting the last key leaves a file with a bare root element. The next lookup removes that
    // file, after which the stat in legacyFileMayHold spares later accesses the reading and
    // parsing.
    if (!root->FirstChildElement()) {
        ::remove(path.c_str());
        return;
    }
    for (tinyxml2::XMLElement* e = root->FirstChildElement(); e; e = e->NextSiblingElement()) {
        // For an element, Value is the tag name, which is the settings key.
        if (strcmp(e->Value(), key) == 0) {
            out->node = e;
            return;
        }
    }
}

// Removes the element and writes the legacy file back (atomically).
bool deleteLegacyNode(LegacyLookup* lookup)
{
    if (!lookup->node)
        return true;
    lookup->doc.DeleteNode(lookup->node);
    // DeleteNode has freed the element, so the pointer is cleared; a second call then does
    // nothing.
    lookup->node = nullptr;
    tinyxml2::XMLPrinter printer(nullptr, false);
    lookup->doc.Print(&printer);
    const std::string& path = UserDefault::getXMLFilePath();
    // CStrSize counts the terminating NUL, which must not end up in the file.
    return FileUtils::writeFileAtomically(path, printer.CStr(), static_cast<size_t>(printer.CStrSize() - 1));
}

// Text of the element when its first child is text; null otherwise.
const char* legacyText(const tinyxml2::XMLElement* node)
{
    // An element such as <name></name> has no first child and gives null, which migrateLegacy
    // treats as no value.
    const tinyxml2::XMLNode* first = node->FirstChild();
    if (!first || !first->ToText())
        return nullptr;
    return first->Value();
}

} // namespace

// ---------------------------------------------------------------- instance

UserDefault::UserDefault() = default;

UserDefault::~UserDefault()
{
    if (_dirty)
        save();
}

UserDefault* UserDefault::getInstance()
{
    if (!s_instance) {
        // Taken per instance rather than once per process: the folders may move
        // between instances (tests, --data).
        s_xmlFilePath = HostPaths::cachesDirectory() + "UserDefault.xml";
        s_filePath = HostPaths::preferencesDirectory() + "UserDefault.settings";
        s_instance = new (std::nothrow) UserDefault();
        // The nothrow allocation gives null when memory runs out; the caller then receives null
        // and the next call tries again. load comes after the paths are set because it reads
        // s_filePath.
        if (s_instance)
            s_instance->load();
    }
    return s_instance;
}

void UserDefault::destroyInstance()
{
    // The destructor writes pending changes to the path still in s_filePath. Clearing the pointer
    // afterwards makes the next getInstance load afresh.
    delete s_instance;
    s_instance = nullptr;
}

const std::string& UserDefault::getXMLFilePath() { return s_xmlFilePath; }

const std::string& UserDefault::getFilePath() { return s_filePath; }

bool UserDefault::isXMLFileExist()
{
    if (s_xmlFilePath.empty())
        return false;
    FILE* fp = fopen(s_xmlFilePath.c_str(), "r");
    if (!fp)
        return false;
    fclose(fp);
    return true;
}

// ------------------------------------------------------------ file format

void UserDefault::load()
{
    _values.clear();
    // Leftovers of writes that were killed mid-way (the host also sweeps
    // its folders at start-up; a store made without the host does it here).
    FileUtils::removeStaleTemporaryFiles(s_filePath.substr(0, s_filePath.rfind('/') + 1), false);
    // Separates a missing file, which is normal on a first start, from one that is there but
    // yields no bytes. The latter goes on as an empty string, fails the header test and is set
    // aside.
    FILE* probe = fopen(s_filePath.c_str(), "rb");
    if (!probe)
        return; // no settings yet
    fclose(probe);
    Data data = FileUtils::getInstance()->getDataFromFile(s_filePath);
    std::string s = data.isNull() ? std::string()
                                  : std::string(reinterpret_cast<const char*>(data.getBytes()),
                                                static_cast<size_t>(data.getSize()));

    const char* why = nullptr;
    // Records collect here and reach _values only after the trailer has been verified, so a file
    // damaged half-way contributes nothing.
    std::map<std::string, Entry> values;
    const size_t headerLength = strlen(kHeader);
    size_t pos = headerLength;
    uint64_t records = 0;
    if (s.compare(0, headerLength, kHeader) != 0) {
        why = "bad header";
    } else {
        while (!why) {
            // No record type is 'e', so this cannot be mistaken for a record, and keys or values
            // containing "end " are jumped over by their lengths. pos never passes the end of s;
            // in a file cut after a whole record it equals the size, which compares unequal here
            // and is reported as a bad record below.
            if (s.compare(pos, 4, "end ") == 0) {
                size_t endPos = pos;
                size_t p = pos + 4;
                uint64_t count = 0;
                // After the count, p stands at the checksum: eight hex digits and a newline must
                // be exactly the rest of the file, so appended bytes are refused. The size is
                // tested before s[p + 8] is read.
                if (!readField(s, &p, ' ', &count) || count != records || p + 9 != s.size() || s[p + 8] != '\n') {
                    why = "bad trailer";
                    break;
                }
                // Covers the header and all records up to the "end" line, the same bytes save
                // computed it over.
                unsigned long crc = crc32(0L, reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(endPos));
                char expected[9];
                snprintf(expected, sizeof expected, "%08lx", crc & 0xffffffffUL);
                if (s.compare(p, 8, expected) != 0)
                    why = "checksum mismatch";
                break;
            }
            if (pos + 2 > s.size() || !strchr("bifdsx", s[pos]) || s[pos + 1] != ' ') {
                why = "bad record";
                break;
            }
            char type = s[pos];
            size_t p = pos + 2;
            uint64_t keyLength = 0;
            uint64_t valueLength = 0;
            // The lengths come from the file and may be huge, so they are compared with what
            // remains rather than added to p, where the sum could wrap. Each test makes the next
            // subtraction valid, so their order matters. For "i 5 2\nlevel42\n", p ends up at the
            // 'l', the key is the next 5 bytes, the value the 2 after them, and the next record
            // starts at p + 8.
            if (!readField(s, &p, ' ', &keyLength) || !readField(s, &p, '\n', &valueLength) ||
                keyLength > s.size() - p || valueLength > s.size() - p - keyLength ||
                s.size() - p - keyLength - valueLength < 1 || s[p + keyLength + valueLength] != '\n') {
                why = "record longer than the file";
                break;
            }
            Entry entry;
            entry.type = type;
            std::string key = s.substr(p, keyLength);
            std::string value = s.substr(p + keyLength, valueLength);
            if (type == 's' || type == 'x') {
                entry.text = std::move(value);
            } else if (!parseStoredNumber(type, value, &entry.number)) {
                why = "bad number";
                break;
            }
            // If a key occurs twice, the later record wins. records still counts both, because the
            // trailer gives the number of records and not of distinct keys.
            values[key] = std::move(entry);
            ++records;
            pos = p + keyLength + valueLength + 1;
        }
    }
    // Renaming replaces a damaged file kept earlier. The store stays empty and not dirty, so no
    // new settings file is written until a value is stored.
    if (why) {
        std::string aside = s_filePath + ".damaged";
        cc::log("UserDefault: settings file %s is damaged (%s); it is kept as %s and the settings start empty",
                s_filePath.c_str(), why, aside.c_str());
        ::rename(s_filePath.c_str(), aside.c_str());
        return;
    }
    _values = std::move(values);
}

bool UserDefault::save()
{
    // Cleared before the write and whatever its outcome, while _dirty stays set on failure. That
    // split lets flushAfterFrame leave a failed write alone while flush and the destructor still
    // try it again.
    _changed.store(false, std::memory_order_relaxed);
    std::string s = kHeader;
    for (const auto& kv : _values) {
        // Lengths count the bytes of this text, so it is built before the record's first line. A
        // float 2.5 under "vol" becomes "f 3 3\nvol2.5\n".
        std::string value = storedText(kv.second.type, kv.second.number, kv.second.text);
        s += kv.second.type;
        s += ' ';
        s += std::to_string(kv.first.size());
        s += ' ';
        s += std::to_string(value.size());
        s += '\n';
        s += kv.first;
        s += value;
        s += '\n';
    }
    // Taken before the trailer is appended, since load checks the bytes in front of "end".
    unsigned long crc = crc32(0L, reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size()));
    char trailer[64];
    snprintf(trailer, sizeof trailer, "end %zu %08lx\n", _values.size(), crc & 0xffffffffUL);
    s += trailer;
    bool ok = FileUtils::writeFileAtomically(s_filePath, s.data(), s.size(), 0600);
    _dirty = !ok;
    return ok;
}

// ------------------------------------------------------------ store access

void UserDefault::store(const char* key, Entry entry)
{
    // Only marks the store changed: writing the whole file (with an fsync)
    // for every setter would cost a millisecond each; flush writes once.
    auto it = _values.find(key);
    // Setting an equal value causes no write. The type takes part in the comparison, so integer 1
    // over bool true counts as a change, and two NaNs compare equal, so setting NaN repeatedly
    // does not rewrite the file.
    if (it != _values.end() && it->second == entry)
        return;
    _values[key] = std::move(entry);
    _dirty = true;
    _changed.store(true, std::memory_order_relaxed);
}

const UserDefault::Entry* UserDefault::find(const char* key)
{
    // The key is turned into a std::string, so it must not be null; the callers check that first.
    // The returned pointer refers into the map and is meant for use while the lock is held.
    auto it = _values.find(key);
    return it == _values.end() ? nullptr : &it->second;
}

bool UserDefault::legacyFileMayHold()
{
    // Looked for on every access (one stat): a legacy file may appear during
    // the run, restored by the game or by a backup, and its keys still move.
    struct stat st;
    return !s_xmlFilePath.empty() && ::stat(s_xmlFilePath.c_str(), &st) == 0;
}

bool UserDefault::migrateLegacy(const char* key, char type)
{
    if (!key || !legacyFileMayHold())
        return false;
    LegacyLookup lookup;
    findLegacy(key, &lookup);
    if (!lookup.node)
        return false;
    // Points into lookup.doc, so the value is converted and copied before the element is deleted.
    const char* text = legacyText(lookup.node);
    if (!text) {
        deleteLegacyNode(&lookup);
        return false;
    }
    Entry entry;
    // The XML holds no type, so the kind of the first access decides how the text is read and
    // kept: "2.5" first read as an integer is stored as 2. For a bool just the exact text "true"
    // counts, which is narrower than leadingBool.
    entry.type = type;
    switch (type) {
    case 'b': entry.number = strcmp(text, "true") == 0 ? 1 : 0; break;
    case 'i': entry.number = leadingInt(text); break;
    case 'f': entry.number = static_cast<float>(legacyDouble(text)); break;
    case 'd': entry.number = legacyDouble(text); break;
    case 'x': {
        // Decoded and encoded again so that the entry has the same form as one made by
        // setDataForKey.
        Data data = dataOfBase64(text);
        entry.text = base64Of(data.getBytes(), static_cast<size_t>(data.getSize()));
        break;
    }
    default: entry.text = text; break;
    }
    // Replaces a value the store already holds for the key. It bypasses store because save follows
    // at once and sets _dirty from its result; if that write fails, the element stays in the XML
    // and the next access migrates it again.
    _values[key] = std::move(entry);
    // The legacy entry goes only once the store holds the value on disk.
    if (save())
        deleteLegacyNode(&lookup);
    return true;
}

void UserDefault::removeLegacy(const char* key)
{
    if (!key || !legacyFileMayHold())
        return;
    LegacyLookup lookup;
    findLegacy(key, &lookup);
    // The new value reaches the disk before the old one leaves the legacy
    // file, so that a crash before the next flush keeps the old value
    // rather than neither.
    if (lookup.node && _dirty && !save())
        return;
    // With no element found this does nothing. If the store was not dirty, its value is already on
    // disk and the element can go without another write.
    deleteLegacyNode(&lookup);
}

// ----------------------------------------------------------------- getters

bool UserDefault::getBoolForKey(const char* key) { return getBoolForKey(key, false); }

bool UserDefault::getBoolForKey(const char* key, bool defaultValue)
{
    if (!key)
        return defaultValue;
    std::lock_guard<std::mutex> lock(_mutex);
    // Has to come before find, so that a value just moved out of the XML is seen by this same
    // call. The other getters keep this order, each passing its own type letter.
    migrateLegacy(key, 'b');
    const Entry* e = find(key);
    // Data has no reading as a number or text, so such an entry gives the default although the key
    // exists.
    if (!e || e->type == 'x')
        return defaultValue;
    if (e->type == 's')
        return leadingBool(e->text);
    return e->number != 0;
}

int UserDefault::getIntegerForKey(const char* key) { return getIntegerForKey(key, 0); }

int UserDefault::getIntegerForKey(const char* key, int defaultValue)
{
    if (!key)
        return defaultValue;
    std::lock_guard<std::mutex> lock(_mutex);
    migrateLegacy(key, 'i');
    const Entry* e = find(key);
    if (!e || e->type == 'x')
        return defaultValue;
    if (e->type == 's')
        return leadingInt(e->text);
    // A stored double 3e9 gives INT_MAX, 2.9 gives 2 and a bool gives 0 or 1.
    return clampToInt(e->number);
}

float UserDefault::getFloatForKey(const char* key) { return getFloatForKey(key, 0.0f); }

float UserDefault::getFloatForKey(const char* key, float defaultValue)
{
    if (!key)
        return defaultValue;
    std::lock_guard<std::mutex> lock(_mutex);
    migrateLegacy(key, 'f');
    const Entry* e = find(key);
    if (!e || e->type == 'x')
        return defaultValue;
    if (e->type == 's')
        return static_cast<float>(leadingDouble(e->text));
    return static_cast<float>(e->number);
}

double UserDefault::getDoubleForKey(const char* key) { return getDoubleForKey(key, 0.0); }

double UserDefault::getDoubleForKey(const char* key, double defaultValue)
{
    if (!key)
        return defaultValue;
    std::lock_guard<std::mutex> lock(_mutex);
    migrateLegacy(key, 'd');
    const Entry* e = find(key);
    if (!e || e->type == 'x')
        return defaultValue;
    if (e->type == 's')
        return leadingDouble(e->text);
    // A stored float comes back widened, so 0.1f reads as about 0.100000001.
    return e->number;
}

std::string UserDefault::getStringForKey(const char* key) { return getStringForKey(key, ""); }

std::string UserDefault::getStringForKey(const char* key, const std::string& defaultValue)
{
    if (!key)
        return defaultValue;
    std::lock_guard<std::mutex> lock(_mutex);
    migrateLegacy(key, 's');
    const Entry* e = find(key);
    if (!e || e->type == 'x')
        return defaultValue;
    if (e->type == 's')
        return e->text;
    if (e->type == 'f')
        return shortest(static_cast<float>(e->number));
    // A bool reads as "1" or "0", not as "true" or "false".
    return storedText(e->type, e->number, e->text);
}

Data UserDefault::getDataForKey(const char* key) { return getDataForKey(key, Data()); }

Data UserDefault::getDataForKey(const char* key, const Data& defaultValue)
{
    if (!key)
        return defaultValue;
    std::lock_guard<std::mutex> lock(_mutex);
    migrateLegacy(key, 'x');
    const Entry* e = find(key);
    // Stricter than the other getters: a string is not taken for Base64, and any type but x gives
    // the default.
    if (!e || e->type != 'x')
        return defaultValue;
    return dataOfBase64(e->text);
}

// ----------------------------------------------------------------- setters

void UserDefault::setBoolForKey(const char* key, bool value)
{
    if (!key)
        return;
    std::lock_guard<std::mutex> lock(_mutex);
    Entry e;
    e.type = 'b';
    e.number = value ? 1 : 0;
    // store has to precede removeLegacy, which saves the changed store before it drops the old
    // element. All the setters keep this order.
    store(key, std::move(e));
    removeLegacy(key);
}

void UserDefault::setIntegerForKey(const char* key, int value)
{
    if (!key)
        return;
    std::lock_guard<std::mutex> lock(_mutex);
    Entry e;
    e.type = 'i';
    // A double represents any 32-bit int exactly, so nothing is lost in the shared number field.
    e.number = value;
    store(key, std::move(e));
    removeLegacy(key);
}

void UserDefault::setFloatForKey(const char* key, float value)
{
    if (!key)
        return;
    std::lock_guard<std::mutex> lock(_mutex);
    Entry e;
    e.type = 'f';
    // Widening a float is exact, and storedText narrows it again before writing.
    e.number = value;
    store(key, std::move(e));
    removeLegacy(key);
}

void UserDefault::setDoubleForKey(const char* key, double value)
{
    if (!key)
        return;
    std::lock_guard<std::mutex> lock(_mutex);
    Entry e;
    e.type = 'd';
    e.number = value;
    store(key, std::move(e));
    removeLegacy(key);
}

void UserDefault::setStringForKey(const char* key, const std::string& value)
{
    if (!key)
        return;
    std::lock_guard<std::mutex> lock(_mutex);
    Entry e;
    e.type = 's';
    e.text = value;
    store(key, std::move(e));
    removeLegacy(key);
}

void UserDefault::setDataForKey(const char* key, const Data& value)
{
    if (!key)
        return;
    std::lock_guard<std::mutex> lock(_mutex);
    Entry e;
    e.type = 'x';
    // Null data is stored as an x entry with empty text, so a later getDataForKey yields empty
    // data and not the default.
    e.text = base64Of(value.getBytes(), value.isNull() ? 0 : static_cast<size_t>(value.getSize()));
    store(key, std::move(e));
    removeLegacy(key);
}

void UserDefault::flush()
{
    std::lock_guard<std::mutex> lock(_mutex);
    if (_dirty)
        save();
}

void UserDefault::flushAfterFrame()
{
    UserDefault* self = s_instance;
    // The unlocked read is just a hint; whether to write is decided from _dirty under the lock.
    if (!self || !self->_changed.load(std::memory_order_relaxed))
        return;
    // Another thread may have saved between the read above and this lock. Then nothing is dirty
    // and the hint is simply cleared, which cannot hide a setter's change because setters raise it
    // under the same lock.
    std::lock_guard<std::mutex> lock(self->_mutex);
    if (self->_dirty)
        self->save();
    else
        self->_changed.store(false, std::memory_order_relaxed);
}

void UserDefault::flushIfExists()
{
    if (s_instance)
        s_instance->flush();
}

} // namespace cc
