// The search names of Node::enumerateChildren (and cc.utils:findChildren),
// which scripts pass: the bytes up to the first newline are the search name,
// each further line the name of a child. The engine's matcher compiles the
// name's patterns and matches them against every child name (a pattern that
// runs in step is run on the backtracking machine as well, and the two must
// agree unless the latter ran out of steps), then the search runs over a
// two-level tree of those children.

#include "FuzzSupport.h"

#include "2d/Node.h"
#include "2d/NodeNameMatcher.h"
#include "base/AutoreleasePool.h"

#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    corvid::fuzz::quietLog();
    const std::string text(reinterpret_cast<const char*>(data), size);
    const size_t newline = text.find('\n');
    const std::string search = text.substr(0, newline);
    std::vector<std::string> names;
    for (size_t start = newline; start != std::string::npos && names.size() < 32;) {
        size_t end = text.find('\n', start + 1);
        names.push_back(text.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1));
        start = end;
    }

    // Every "/"-separated pattern of the name on its own.
    for (size_t start = 0;;) {
        size_t slash = search.find('/', start);
        const std::string pattern = search.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        cc::NodeNameMatcher matcher, backtracking;
        if (matcher.compile(pattern)) {
            if (matcher.programSize() > cc::NodeNameMatcher::kMaxProgramSize)
                std::abort();
            // The backtracking program is larger: it may be refused where
            // the one that runs in step is not.
            const bool both = !matcher.backtracking() && backtracking.compile(pattern, true);
            if (both && backtracking.programSize() > cc::NodeNameMatcher::kMaxProgramSize)
                std::abort();
            for (const std::string& name : names) {
                const bool matched = matcher.matches(name);
                if (matcher.exhausted() && matched)
                    std::abort(); // a name that ran out of steps does not match
                if (both) {
                    const bool again = backtracking.matches(name);
                    if (!backtracking.exhausted() && again != matched)
                        std::abort();
                }
            }
        } else if (matcher.error().empty() || matcher.matches("")) {
            std::abort(); // a refusal always has a reason and matches nothing
        }
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }

    // The search: the names are children of the root, and again children
    // of its first child.
    cc::Node* root = cc::Node::create();
    cc::Node* first = nullptr;
    for (const std::string& name : names) {
        cc::Node* child = cc::Node::create();
        child->setName(name);
        root->addChild(child);
        if (!first)
            first = child;
    }
    for (size_t k = 1; first && k < names.size(); ++k) {
        cc::Node* child = cc::Node::create();
        child->setName(names[k]);
        first->addChild(child);
    }
    size_t found = 0;
    root->enumerateChildren(search, [&found](cc::Node*) {
        ++found;
        return false;
    });
    if (found > 2 * names.size())
        std::abort();
    cc::PoolManager::getInstance()->getCurrentPool()->clear();
    return 0;
}
