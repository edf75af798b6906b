// Font sizes from scripts that no int holds (1e30, an infinity, 2^31): the
// text widgets and labels refuse them with a log line; none reaches the text
// renderer as a wrapped negative size. A space's letter sprite from Lua.

#include "LuaTestSupport.h"

#include "support/TestSupport.h"

namespace {

// The render fixture releases what `k` keeps.
class LuaTextFontSizeRangeTest : public corvid::test::LuaRenderTest {
protected:
    void SetUp() override
    {
        LuaRenderTest::SetUp();
        if (HasFatalFailure())
            return;
        cc::lua_module_register(L);
        setGlobal("font", corvid::test::fixture("fonts/DejaVuSans.ttf"));
        ASSERT_EQ(run("keep = {} function k(o) o:retain(); keep[#keep + 1] = o; return o end"), "");
    }
};

TEST_F(LuaTextFontSizeRangeTest, SizesNoIntHoldsNeverWrap)
{
    for (const char* size : {"1e30", "math.huge", "2147483648"}) {
        SCOPED_TRACE(size);
        corvid::test::LogCapture log;
        ASSERT_EQ(run(std::string("local s = ") + size + "\n"
                      "local t = k(ccui.Text:create('Hi', 'DejaVu Sans', 12))\n"
                      "t:setFontSize(s)\n"
                      "widget_width = t:getVirtualRendererSize().width\n"
                      "local l = k(cc.Label:createWithSystemFont('Hi', 'DejaVu Sans', 12))\n"
                      "l:setSystemFontSize(s)\n"
                      "label_width = l:getContentSize().width\n"
                      "local tt = k(ccui.Text:create('Hi', font, 12))\n"
                      "tt:setFontSize(s)\n"
                      "ttf_width = tt:getVirtualRendererSize().width\n"),
                  "");
        EXPECT_EQ(eval("widget_width"), "0");
        EXPECT_EQ(eval("label_width"), "0");
        EXPECT_FALSE(log.contains("-2147483648"));
        EXPECT_TRUE(log.contains("out of range") || log.contains("is not above 0") || log.contains("font atlas page"))
            << (log.lines().empty() ? "" : log.lines()[0]);
    }
}

TEST_F(LuaTextFontSizeRangeTest, EveryLetterOfATextCanBeAnimated)
{
    ASSERT_EQ(run("local l = k(cc.Label:createWithTTF('a b c', font, 20))\n"
                  "count = 0\n"
                  "for i = 0, l:getStringLength() - 1 do\n"
                  "    l:getLetter(i):runAction(cc.MoveBy:create(0.1, {x = 0, y = 2}))\n"
                  "    count = count + 1\n"
                  "end\n"
                  "l:cleanup()"),
              "");
    EXPECT_EQ(eval("count"), "5");
}

} // namespace
