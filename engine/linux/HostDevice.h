#pragma once
// The stand-in for the phone's device services: the device identifier (40
// hexadecimal digits made from random bytes once per data folder and kept
// there), the user-visible device name (a setting), vibrations (counted)
// and opened URLs (recorded, never handed to a shell or a browser). Main
// thread only.

#include <string>
#include <vector>

namespace cc {

class HostDevice {
public:
    static HostDevice* getInstance();
    // Forgets the name, the counts and the identifier read (the next
    // identifier() reads the data folder again).
    void reset();

    // The identifier of this data folder, made and written on first use. A
    // kept file that is not 40 hexadecimal digits is replaced.
    std::string identifier();
    // The name setting; "Corvid" unless set.
    const std::string& name() const { return _name; }
    void setName(const std::string& name) { _name = name; }

    void vibrate() { ++_vibrations; }
    int vibrations() const { return _vibrations; }

    void openURL(const std::string& url) { _openedURLs.push_back(url); }
    const std::vector<std::string>& openedURLs() const { return _openedURLs; }

    // The file that keeps the identifier, in the data folder.
    static std::string identifierPath();

private:
    std::string _identifier;
    std::string _name = "Corvid";
    int _vibrations = 0;
    std::vector<std::string> _openedURLs;
};

} // namespace cc
