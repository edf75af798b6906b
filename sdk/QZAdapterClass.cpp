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
