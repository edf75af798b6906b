// The event-style XML parser: every start has its end, in nesting order, and
// attribute lists end with a null.

#include "FuzzSupport.h"

#include "platform/SAXParser.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Keeps a stack of open element names: a start pushes a copy of its name, an end must match the
// top before popping it. Unnamed elements count as empty names, so they still nest and balance.
class Checker : public cc::SAXDelegator {
public:
    void startElement(void*, const char* name, const char** atts) override
    {
        open.push_back(name ? name : "");
        size_t n = 0;
        // Measuring each string reads it up to its terminator, so a bad pointer in the list shows
        // here.
        for (const char** a = atts; *a; ++a)
            n += std::strlen(*a);
        (void)n;
    }
    void endElement(void*, const char* name) override
    {
        if (open.empty() || open.back() != (name ? name : ""))
            std::abort();
        open.pop_back();
    }
    void textHandler(void*, const char* s, int len) override
    {
        if (len < 0 || (len > 0 && !s))
            std::abort();
        volatile char last = len > 0 ? s[len - 1] : 0;
        (void)last;
    }
    std::vector<std::string> open;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    corvid::fuzz::quietLog();
    Checker checker;
    cc::SAXParser parser;
    parser.init("UTF-8");
    parser.setDelegator(&checker);
    bool ok = parser.parse(reinterpret_cast<const char*>(data), size);
    // A refused document may stop inside open elements, so only one that parsed must balance.
    if (ok && !checker.open.empty())
        std::abort();
    return 0;
}
