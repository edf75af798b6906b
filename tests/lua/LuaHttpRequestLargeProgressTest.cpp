// cc.HTTPRequest's progress events for bodies of 2 GiB and more: the byte
// counts reach the listener as whole Lua numbers, not wrapped 32-bit ints.

#include "LuaTestSupport.h"
#include "NetworkTestSupport.h"

#include "base/Scheduler.h"
#include "extra/HTTPRequest.h"
#include "lua/LuaBinder.h"
#include "lua/bindings/extra/LuaExtraModule.h"

namespace {

class LxBigProgressTest : public corvid::test::LuaTest {
protected:
    void SetUp() override
    {
        LuaTest::SetUp();
        std::vector<cc::lua::ClassDecl> decls;
        cc::lua::declareHttpRequestClasses(decls);
        cc::lua::registerModule(L, "cc", decls);
    }

    void TearDown() override
    {
        corvid::test::pumpUntil([] { return cc::extra::HTTPRequest::runningWorkers() == 0; }, 15);
        // A cancelled request drops its hold on itself from a timer a frame
        // after its worker ends.
        cc::Director::getInstance()->getScheduler()->update(1.0f / 60);
        LuaTest::TearDown();
    }

    corvid::test::ServerProcess server{"../../fixtures/extra/net/net_http_server.py"};
};

// The server announces the body's length and sends 5 bytes of it: the
// first progress event that knows the length reports it exactly, for
// lengths on both sides of the 32-bit limits.
TEST_F(LxBigProgressTest, ProgressReportsLengthsPastTwoGiB)
{
    ASSERT_TRUE(server.ok());
    ASSERT_EQ(run(R"(
function watch(e)
    if e.name == "progress" then
        if e.total > 0 and e.dltotal == 5 and not seen then
            seen = string.format("%.0f %.0f %s", e.total, e.dltotal, tostring(e.total == math.floor(e.total)))
            e.request:cancel()
        end
    else
        ended = e.name
    end
end
)"),
              "");
    for (const char* length : {"1000", "2147483648", "3221225472", "8589934597"}) {
        SCOPED_TRACE(length);
        ASSERT_EQ(run(std::string("seen = nil ended = nil\n"
                                  "cc.HTTPRequest:createWithUrl(watch, '") +
                      server.url(std::string("/stall/") + length) + "'):start()"),
                  "");
        ASSERT_TRUE(corvid::test::pumpUntil([&] { return eval("ended") != "nil"; }, 15));
        EXPECT_EQ(eval("seen"), std::string(length) + " 5 true");
        EXPECT_EQ(eval("ended"), "cancelled");
    }
}

} // namespace
