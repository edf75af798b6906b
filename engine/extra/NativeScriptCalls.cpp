/*
 * Keeps one set of hooks, built on first use and replaced whole by setScriptCalls. A call is
 * passed on only if its id or pointer is nonzero and its hook is installed.
 */
#include "extra/NativeScriptCalls.h"

namespace cc {
namespace extra {

namespace {
ScriptCalls& calls()
{
    static ScriptCalls c;
    return c;
}
} // namespace

void setScriptCalls(const ScriptCalls& c) { calls() = c; }

void callScriptHandler(int handler, const ValueMap& table)
{
    if (handler && calls().callWithTable)
        calls().callWithTable(handler, table);
}

void releaseScriptHandler(int handler)
{
    if (handler && calls().release)
        calls().release(handler);
}

void scriptObjectDestroyed(void* object)
{
    if (object && calls().objectDestroyed)
        calls().objectDestroyed(object);
}

} // namespace extra
} // namespace cc
