// A font file that cannot be found or decoded is named in one log line with
// the reason, once per name; the creators still give null.
#include "2d/text/TextTestSupport.h"

#include "2d/text/Label.h"

using namespace cc;
using namespace corvid::test;

namespace {

// Builds font files that each fail for one particular reason, then loads them through Label's
// creators and through its font setters. LogCapture collects what is logged during each attempt,
// and fontLines picks out the font messages. What has already been reported is remembered between
// attempts, so their order matters: the first must log, the later ones must stay silent.
class FontLoadFailureMessageTest : public TextRenderTest {
protected:
    static std::vector<std::string> fontLines(const LogCapture& log)
    {
        std::vector<std::string> out;
        // Other messages may be logged during a load, so only font failures are counted.
        for (const std::string& line : log.lines())
            if (line.find("cannot load font") != std::string::npos)
                out.push_back(line);
        return out;
    }
};

TEST_F(FontLoadFailureMessageTest, EachBadFontIsNamedOnceWithItsReason)
{
    TempDir dir;
    const std::string bin = readFile(fixture("bmfont/dejavu16_bin.fnt"));
    writeFile(dir.file("text.ttf"), "this is no font at all\n");
    writeFile(dir.file("empty.fnt"), "");
    // Forty bytes keep the start of the binary file but end before the data its block sizes
    // promise.
    writeFile(dir.file("cut.fnt"), bin.substr(0, 40));
    writeFile(dir.file("nopage.fnt"), "info face=\"x\"\ncommon lineHeight=10\n");
    writeFile(dir.file("nochars.fnt"), "common lineHeight=10\npage id=0 file=\"p.png\"\n");
    writeFile(dir.file("lostpage.fnt"), "common lineHeight=10\npage id=0 file=\"gone.png\"\nchar id=65 x=0 y=0 width=4 "
                                        "height=4 xoffset=0 yoffset=0 xadvance=5 page=0\n");
    // The page image exists for nochars.fnt, so the lack of characters is its only fault; gone.png
    // is deliberately never written.
    writeFile(dir.file("p.png"), readFile(fixture("bmfont/dejavu16_0.png")));

    struct Case {
        std::string name;
        bool trueType;
        const char* reason;
    };
    const Case cases[] = {
        {dir.file("missing.ttf"), true, "no such file"},
        {dir.file("text.ttf"), true, "not a TrueType or OpenType font"},
        {dir.file("missing.fnt"), false, "no such file"},
        {dir.file("empty.fnt"), false, "the file is empty"},
        {dir.file("cut.fnt"), false, "claims"},
        {dir.file("nopage.fnt"), false, "names no page image"},
        {dir.file("nochars.fnt"), false, "defines no characters"},
        {dir.file("lostpage.fnt"), false, "gone.png\" cannot be loaded"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first attempt must give one line for the creator and the setter together, which
        // shows that both share the record of reported names.
        for (int attempt = 0; attempt < 3; ++attempt) {
            LogCapture log;
            Label* label = c.trueType ? Label::createWithTTF("x", c.name, 12)
                                      : Label::createWithBMFont(c.name, "x");
            EXPECT_EQ(label, nullptr);
            // Through a label's own font setter too.
            Label* fallback = keep(Label::create());
            if (c.trueType)
                EXPECT_FALSE(fallback->setTTFConfig(TTFConfig(c.name.c_str(), 12)));
            else
                EXPECT_FALSE(fallback->setBMFontFilePath(c.name));
            const std::vector<std::string> lines = fontLines(log);
            if (attempt > 0) {
                // The message after the check is evaluated only on failure, so front() is not
                // called on an empty list.
                EXPECT_TRUE(lines.empty()) << lines.front();
                continue;
            }
            // Must stop the test on a mismatch, because lines[0] is read next.
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_NE(lines[0].find("cannot load font \"" + c.name + "\": "), std::string::npos) << lines[0];
            EXPECT_NE(lines[0].find(c.reason), std::string::npos) << lines[0];
        }
    }
    // A good font says nothing.
    LogCapture log;
    EXPECT_NE(keep(Label::createWithTTF("x", sans(), 12)), nullptr);
    EXPECT_NE(keep(Label::createWithBMFont(fixture("bmfont/dejavu16.fnt"), "x")), nullptr);
    EXPECT_TRUE(fontLines(log).empty());
}

} // namespace
