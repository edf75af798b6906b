/*
 * Keeps one identifier per data folder and resets the recorded device state. identifier() answers
 * from memory first, then from the kept file, and makes and writes a new value only when the
 * file's text fails isIdentifier().
 */
#include "linux/HostDevice.h"

#include "base/Log.h"
#include "platform/FileUtils.h"

#include <algorithm>
#include <cctype>
#include <random>

namespace cc {

HostDevice* HostDevice::getInstance()
{
    static HostDevice instance;
    return &instance;
}

void HostDevice::reset()
{
    _identifier.clear();
    _name = "Corvid";
    _vibrations = 0;
    _openedURLs.clear();
}

std::string HostDevice::identifierPath() { return FileUtils::getInstance()->getWritablePath() + "device-identifier"; }

namespace {
bool isIdentifier(const std::string& s)
{
    return s.size() == 40 && std::all_of(s.begin(), s.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}
} // namespace

std::string HostDevice::identifier()
{
    if (!_identifier.empty())
        return _identifier;
    std::string path = identifierPath();
    std::string kept = FileUtils::getInstance()->getStringFromFile(path);
    // Trailing whitespace, such as a final newline, would otherwise fail the length check.
    while (!kept.empty() && std::isspace(static_cast<unsigned char>(kept.back())))
        kept.pop_back();
    if (isIdentifier(kept)) {
        _identifier = kept;
        return _identifier;
    }
    std::random_device random;
    static const char hex[] = "0123456789abcdef";
    std::string made;
    for (int i = 0; i < 20; ++i) {
        // Each byte gives two digits, high half first: 0xA7 becomes "a7", so 20 bytes make 40
        // digits.
        unsigned byte = random() & 0xffu;
        made += hex[byte >> 4];
        made += hex[byte & 15];
    }
    FileUtils::getInstance()->createDirectory(FileUtils::getInstance()->getWritablePath());
    if (!FileUtils::writeFileAtomically(path, made.data(), made.size()))
        log("device: the identifier could not be kept in %s", path.c_str());
    // Set even when the write failed, so the answer stays the same until reset().
    _identifier = made;
    return _identifier;
}

} // namespace cc
