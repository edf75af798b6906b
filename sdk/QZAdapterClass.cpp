/*
 * Keeps the process-wide function that finds adapter classes and derives a network's log name from
 * its class name.
 */
#include "sdk/QZAdapterClass.h"

namespace qz {

namespace {
QZAdapterClassLookup& installedLookup()
{
    static QZAdapterClassLookup lookup;
    return lookup;
}
} // namespace

void setAdapterClassLookup(QZAdapterClassLookup lookup)
{
    installedLookup() = std::move(lookup);
}

const QZAdapterClass* lookupAdapterClass(QZAdKind kind, int32_t type)
{
    const QZAdapterClassLookup& lookup = installedLookup();
    return lookup ? lookup(kind, type) : nullptr;
}

} // namespace qz

namespace qz {

std::string QZAdapterClass::networkName(const std::string& className, const std::string& baseName)
{
    // An empty base name would match at the same place forever without shortening the text.
    if (baseName.empty())
        return className;
    std::string out = className;
    // The search resumes at the cut, so a match formed across it stays: "aabb" without "ab" gives
    // "ab".
    for (size_t at = out.find(baseName); at != std::string::npos; at = out.find(baseName, at))
        out.erase(at, baseName.size());
    return out;
}

} // namespace qz
