// Cutting UTF-8 strings by characters, against Python's slicing of random
// strings of 1- to 4-byte characters (tests/fixtures/ui/utf8_cuts.py), with
// strings whose last character is cut short and strings with a byte that
// starts no character.

#include "support/TestSupport.h"
#include "ui/UIHelper.h"

#include <sstream>

using cc::ui::Helper;

namespace {

std::string helperUnhex(const std::string& hex)
{
    std::string out;
    if (hex == "-")
        return out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += char(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

TEST(UIHelperTest, Utf8CutsEqualPythonSlicing)
{
    corvid::test::TempDir dir;
    const std::string cases = dir.file("cases.txt");
    for (const char* seed : {"7", "11", "2024"}) {
        ASSERT_EQ(corvid::test::run("/usr/bin/python3 " + corvid::test::fixture("ui/utf8_cuts.py") + " " + seed +
                                    " > " + cases),
                  0);
        std::istringstream lines(corvid::test::readFile(cases));
        std::string input, start, count, want;
        int checked = 0;
        while (lines >> input >> start >> count >> want) {
            const std::string got =
                Helper::getSubStringOfUTF8String(helperUnhex(input), std::stoull(start), std::stoull(count));
            EXPECT_EQ(got, helperUnhex(want)) << input << " from " << start << " count " << count;
            ++checked;
        }
        EXPECT_GT(checked, 1000) << "the case file was not read";
    }
}

TEST(UIHelperTest, Utf8CutExamples)
{
    const std::string s = "a\xC3\xA9\xE6\xBC\xA2"
                          "b"; // a, é, 漢, b
    const auto toEnd = std::string::npos;
    const struct {
        std::string in;
        size_t start, count;
        std::string want;
    } cases[] = {
        {s, 1, 2, "\xC3\xA9\xE6\xBC\xA2"},
        {s, 2, toEnd, "\xE6\xBC\xA2"
                      "b"},
        {s, 4, 1, ""},
        {s, 0, 0, ""},
        {s, 3, toEnd - 1, "b"}, // start + count wraps: to the end
        {"\x80"
         "abc",
         0, 2, ""},
        {"ab\xE6\xBC", 2, 5, "\xE6\xBC"}, // a cut tail ends with the string
        {"ab\xF0", 1, toEnd, "b\xF0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Helper::getSubStringOfUTF8String(c.in, c.start, c.count), c.want) << c.start << " " << c.count;
}

} // namespace
