// Property lists, XML and binary: whatever parses must write as XML and
// parse back to the same value, and a refused input leaves a NONE value.

#include "FuzzSupport.h"

#include "platform/PropertyList.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    corvid::fuzz::quietLog();
    cc::Value value;
    if (!cc::PropertyList::parse(data, size, &value)) {
        if (!value.isNull())
            std::abort();
        return 0;
    }
    // Only text that XML can carry is written; the rest is refused whole.
    std::string xml;
    if (!cc::PropertyList::toXML(value, &xml))
        return 0;
    cc::Value again;
    cc::PropertyList::Format format;
    if (!cc::PropertyList::parse(xml.data(), xml.size(), &again, &format) ||
        format != cc::PropertyList::Format::XML)
        std::abort();
    // Values that XML writes as text of their own kind compare equal; a root
    // without plist form (a data or date object) parses to NONE both times.
    std::string xml2;
    if (!again.isNull() && (!cc::PropertyList::toXML(again, &xml2) || xml2 != xml))
        std::abort();
    return 0;
}
