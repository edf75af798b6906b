/*
 * Checks the log through registered sinks and standard output: overlong text is cut, a line feed
 * closes each entry, and lines logged from several threads arrive whole in number.
 */
#include "base/Log.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using corvid::test::LogCapture;

TEST(Log, CutsLongTextAndEndsEveryLineWithALineFeed)
{
    std::vector<std::string> raw;
    int h = cc::addLogSink([&](const char* t, size_t n) { raw.emplace_back(t, n); });
    std::string longText(20000, 'x');
    testing::internal::CaptureStdout();
    cc::log("%s", longText.c_str());
    cc::log("%s", "");
    std::string out = testing::internal::GetCapturedStdout();
    cc::removeLogSink(h);

    ASSERT_EQ(2u, raw.size());
    // Of the 20000 characters 16380 stay, and the line feed comes on top, so the sink gets 16381
    // bytes.
    EXPECT_EQ(std::string(16380, 'x') + "\n", raw[0]);
    EXPECT_EQ("\n", raw[1]);
    EXPECT_EQ(raw[0] + raw[1], out);
}

TEST(Log, SinksSeeLinesFromAnyThreadAndStopAfterRemoval)
{
    LogCapture capture;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 50; ++i)
                cc::log("thread %d line %d", t, i);
        });
    for (auto& th : threads)
        th.join();
    // The joins come first so that no thread is still logging when 4 x 50 lines are counted.
    EXPECT_EQ(200u, capture.lines().size());
    EXPECT_TRUE(capture.contains("thread 3 line 49"));

    std::vector<std::string> late;
    {
        LogCapture inner;
        cc::log("inner");
        // Copied out because inner ends with this block.
        late = inner.lines();
    }
    cc::log("after");
    EXPECT_EQ(std::vector<std::string>{"inner"}, late);
    EXPECT_TRUE(capture.contains("after"));
}
