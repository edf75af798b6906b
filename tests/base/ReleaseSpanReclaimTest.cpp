// What dies inside a call into scripts and was made inside it is destroyed
// as the bound call that dropped it returns to the script; everything else
// keeps waiting for the end of the step. The calls into scripts and the
// bound calls are simulated here the way the Lua stack and the binder make
// them (a span, then the call count; a marked frame per bound call).
#include "base/AutoreleasePool.h"
#include "base/Ref.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace cc;

// Named: the test files compile in batches, anonymous namespaces shared.
namespace reclaim_test {

std::vector<std::string> s_gone;
int s_scriptCalls = 0;
bool s_drawingQueued = false;

class SpanObject : public Ref {
public:
    explicit SpanObject(std::string name, Ref* held = nullptr)
        : _name(std::move(name))
        , _held(held)
    {
    }
    ~SpanObject() override
    {
        s_gone.push_back(_name);
        if (_held)
            _held->release();
    }

private:
    std::string _name;
    Ref* _held;
};

// A call from the engine into a script, as LuaStack::protectedCall makes it.
class ScriptCall {
public:
    ScriptCall() { ++s_scriptCalls; }
    ~ScriptCall() { --s_scriptCalls; }

private:
    ReleaseSpan _span; // opened before the count goes up, closed after it goes down
};

// A bound function called by the script, as the binder's thunk runs it.
__attribute__((noinline)) void boundCall(const std::function<void()>& body)
{
    bool outermost = ReleaseSpan::enterBoundCall(__builtin_frame_address(0));
    body();
    if (outermost)
        ReleaseSpan::leaveBoundCall();
}

// A bound call left by a Lua error: its mark is never taken back.
__attribute__((noinline)) void boundCallUnwound(const std::function<void()>& body)
{
    ReleaseSpan::enterBoundCall(__builtin_frame_address(0));
    body();
}

bool died(const std::string& name) { return std::find(s_gone.begin(), s_gone.end(), name) != s_gone.end(); }

class ReclaimTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        s_gone.clear();
        s_scriptCalls = 0;
        s_drawingQueued = false;
        ReleaseSpan::setScriptCallDepth([] { return s_scriptCalls; });
        ReleaseSpan::setDrawingPending([] { return s_drawingQueued; });
    }
    void TearDown() override
    {
        ReleaseSpan::setScriptCallDepth(nullptr);
        ReleaseSpan::setDrawingPending(nullptr);
        EXPECT_EQ(ReleaseSpan::waitingCount(), 0u);
    }
};

} // namespace reclaim_test

using namespace reclaim_test;

// SpanObject and dropped inside the call: gone as the bound call returns, so a
// loop of loads and drops holds one at a time. SpanObject before the call: waits
// for the step's end.
TEST_F(ReclaimTest, WhatWasMadeInsideTheCallGoesAsTheBoundCallReturns)
{
    auto* before = new SpanObject("before");
    {
        ReleaseSpan step;
        {
            ScriptCall call;
            for (int i = 0; i < 1000; ++i) {
                SpanObject* loaded = nullptr;
                boundCall([&] { loaded = new SpanObject("loaded"); });
                boundCall([&] {
                    loaded->release();
                    ASSERT_EQ(std::count(s_gone.begin(), s_gone.end(), "loaded"), i) << "the bound call still runs on it";
                });
                ASSERT_EQ(ReleaseSpan::waitingCount(), 0u) << "round " << i;
            }
            EXPECT_EQ(std::count(s_gone.begin(), s_gone.end(), "loaded"), 1000);
            boundCall([&] { before->release(); });
            EXPECT_TRUE(ReleaseSpan::isDying(before));
            EXPECT_EQ(ReleaseSpan::waitingCount(), 1u);
            // Later reclaims in the call keep it and do not scan it again.
            boundCall([&] { (new SpanObject("late"))->release(); });
            EXPECT_TRUE(died("late"));
            EXPECT_FALSE(died("before"));
        }
        EXPECT_FALSE(died("before"));
    }
    EXPECT_TRUE(died("before"));
}

// A destructor's releases die in the same pass when their objects were made
// inside the call; an object the bound call took up again lives on.
TEST_F(ReclaimTest, DestructorsReleasesAndObjectsTakenUpAgain)
{
    auto* old = new SpanObject("old");
    {
        ReleaseSpan step;
        ScriptCall call;
        boundCall([&] {
            auto* child = new SpanObject("child");
            auto* parent = new SpanObject("parent", child);
            child->retain();
            child->release();
            auto* held = new SpanObject("held", old);
            parent->release();
            held->release();
        });
        EXPECT_TRUE(died("parent"));
        EXPECT_TRUE(died("child"));
        EXPECT_TRUE(died("held"));
        EXPECT_FALSE(died("old")) << "made before the call: it waits";

        SpanObject* retaken = nullptr;
        boundCall([&] {
            retaken = new SpanObject("retaken");
            retaken->release();
            retaken->retain(); // engine code took it up again
        });
        EXPECT_FALSE(died("retaken"));
        EXPECT_EQ(retaken->getReferenceCount(), 1u);
        boundCall([&] { retaken->release(); });
        EXPECT_EQ(std::count(s_gone.begin(), s_gone.end(), "retaken"), 0);
    }
    EXPECT_EQ(std::count(s_gone.begin(), s_gone.end(), "retaken"), 1);
    EXPECT_TRUE(died("old"));
}

// Where nothing may be destroyed yet: inside a bound call run from inside
// another (the outer one still works on what the inner drops), in a span
// that engine code opened (it may hold what a script run under it drops),
// while queued drawing may read objects, and after a bound call left by an
// error until a call at its depth returns.
TEST_F(ReclaimTest, NothingGoesWhileEngineCodeInTheCallMayHoldIt)
{
    ReleaseSpan step;
    {
        ScriptCall call;
        boundCall([&] {
            auto* node = new SpanObject("nested");
            boundCall([&] { node->release(); }); // a metamethod or a collector's script
            EXPECT_FALSE(died("nested"));
        });
        EXPECT_TRUE(died("nested"));

        // Engine code opens a span of its own (a scheduler pass run from a
        // bound call) and a script runs under it without a call of its own.
        boundCall([&] {
            ReleaseSpan pass;
            auto* target = new SpanObject("in pass");
            boundCall([&] { target->release(); });
            EXPECT_FALSE(died("in pass"));
            // A call into scripts from inside the pass reclaims its own.
            ScriptCall inner;
            boundCall([&] { (new SpanObject("inner"))->release(); });
            EXPECT_TRUE(died("inner"));
            EXPECT_FALSE(died("in pass"));
        });
        EXPECT_TRUE(died("in pass"));

        s_drawingQueued = true;
        boundCall([&] { (new SpanObject("drawn"))->release(); });
        EXPECT_FALSE(died("drawn"));
        s_drawingQueued = false;
        boundCall([] {});
        EXPECT_TRUE(died("drawn"));

        boundCall([&] {
            auto* held = new SpanObject("unwound");
            boundCallUnwound([&] {});
            boundCall([&] { held->release(); });
            EXPECT_FALSE(died("unwound"));
        });
        EXPECT_TRUE(died("unwound")) << "the next call at the unwound one's depth reclaims";
    }
}

// A call into scripts made from inside a bound call reclaims only what was
// made inside it; what the outer call made waits for the outer bound call.
TEST_F(ReclaimTest, NestedCallsIntoScriptsReclaimTheirOwn)
{
    ReleaseSpan step;
    ScriptCall outer;
    boundCall([&] {
        auto* outerMade = new SpanObject("outer made");
        {
            ScriptCall handler; // an event handler the bound call runs
            boundCall([&] { outerMade->release(); });
            EXPECT_FALSE(died("outer made")) << "the outer bound call still works on it";
            boundCall([&] { (new SpanObject("handler made"))->release(); });
            EXPECT_TRUE(died("handler made"));
        }
        EXPECT_FALSE(died("outer made"));
    });
    EXPECT_TRUE(died("outer made"));
}

// Without a script engine to count its calls, nothing is reclaimed: the
// span's end destroys.
TEST_F(ReclaimTest, WithoutACallCountEverythingWaitsForTheEnd)
{
    ReleaseSpan::setScriptCallDepth(nullptr);
    {
        ScriptCall call;
        boundCall([&] { (new SpanObject("made"))->release(); });
        EXPECT_FALSE(died("made"));
    }
    EXPECT_TRUE(died("made"));
}

// Ids keep growing past 32 bits: an object made before a call into scripts,
// with an id just below 2^32, is not taken for one made inside it when the
// call's span opens past that mark. It waits for the step's end.
TEST_F(ReclaimTest, ObjectsMadeBeforeTheCallWaitPastThirtyTwoBitIds)
{
    const uint64_t saved = lastObjectId();
    setLastObjectIdForTesting(0xFFFFFFFFull - 1);
    auto* older = new SpanObject("older"); // id 2^32 - 1
    (new SpanObject("filler"))->release(); // the next id passes 2^32
    {
        ReleaseSpan step;
        {
            ScriptCall call;
            EXPECT_GT(lastObjectId(), older->_ID);
            // The engine drops its hold inside the call while it still
            // works on the object in the frames outside.
            boundCall([&] { older->release(); });
            EXPECT_FALSE(died("older")) << "destroyed early: it was made before the call";
            boundCall([&] { (new SpanObject("inside"))->release(); });
            EXPECT_TRUE(died("inside"));
            EXPECT_FALSE(died("older"));
        }
        EXPECT_FALSE(died("older"));
    }
    EXPECT_TRUE(died("older"));
    setLastObjectIdForTesting(std::max<uint64_t>(saved, lastObjectId()));
}
