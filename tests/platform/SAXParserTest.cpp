// SAX front end: the events a delegator hears for real XML, and the
// failures (missing file, malformed text) that report false.

#include "platform/FileUtils.h"
#include "platform/SAXParser.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using corvid::test::LogCapture;
using corvid::test::TempDir;
using corvid::test::writeFile;

namespace {

// Records every callback as one line of text.
class Recorder : public cc::SAXDelegator {
public:
    void startElement(void* ctx, const char* name, const char** atts) override
    {
        contexts.push_back(ctx);
        std::string line = std::string("start ") + name;
        // The attributes come as a flat list of name, value, name, value, ended by a null pointer.
        // The loop tests only the entries, so an element without attributes still needs a list
        // holding just that null.
        for (const char** a = atts; *a; a += 2)
            line += std::string(" ") + a[0] + "=" + a[1];
        events.push_back(line);
    }
    void endElement(void* ctx, const char* name) override
    {
        contexts.push_back(ctx);
        events.push_back(std::string("end ") + name);
    }
    void textHandler(void* ctx, const char* s, int len) override
    {
        contexts.push_back(ctx);
        // The length bounds the copy, so the text needs no terminator. Each call adds one entry,
        // so text delivered in two pieces would show up as two events.
        events.push_back("text " + std::string(s, static_cast<size_t>(len)));
    }
    std::vector<std::string> events;
    std::vector<void*> contexts;
};

} // namespace

TEST(SAXParserTest, ReportsElementsAttributesAndTextInDocumentOrder)
{
    const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<!-- a comment -->\n"
                            "<map a=\"1\" b=\"2\"><layer name=\"x &amp; y\"/>"
                            "<data>fish &amp; chips</data><empty></empty></map>";
    cc::SAXParser parser;
    Recorder rec;
    EXPECT_TRUE(parser.init("UTF-8"));
    parser.setDelegator(&rec);
    ASSERT_TRUE(parser.parse(xml.data(), xml.size()));
    // The declaration and the comment produce no events. The self-closing layer and the empty
    // element each give a start and an end with no text between.
    const std::vector<std::string> expected = {
        "start map a=1 b=2", "start layer name=x & y", "end layer", "start data",
        "text fish & chips", "end data",           "start empty",        "end empty",
        "end map",
    };
    EXPECT_EQ(expected, rec.events);
    for (void* ctx : rec.contexts)
        EXPECT_EQ(&parser, ctx);
}

TEST(SAXParserTest, ParsesFilesThroughFileUtils)
{
    TempDir dir;
    writeFile(dir.file("map.tmx"), "<map><tile gid=\"3\"/></map>");
    writeFile(dir.file("empty.tmx"), "");
    cc::SAXParser parser;
    Recorder rec;
    parser.setDelegator(&rec);
    ASSERT_TRUE(parser.parseFile(dir.file("map.tmx")));
    EXPECT_EQ((std::vector<std::string>{"start map", "start tile gid=3", "end tile", "end map"}), rec.events);

    // Cleared so that the final check covers only the two failing calls.
    rec.events.clear();
    EXPECT_FALSE(parser.parseFile(dir.file("missing.tmx")));
    EXPECT_FALSE(parser.parseFile(dir.file("empty.tmx")));
    EXPECT_TRUE(rec.events.empty());
}

TEST(SAXParserTest, MalformedXmlIsAFailureWithoutEvents)
{
    // The first and last inputs open elements correctly before the mismatched end tag, so an empty
    // event list shows that nothing is delivered ahead of the error.
    for (const std::string xml : {"<map><layer></map>", "<map", "not xml at all", "<a><b></a></b>"}) {
        SCOPED_TRACE(xml);
        cc::SAXParser parser;
        Recorder rec;
        parser.setDelegator(&rec);
        LogCapture log;
        EXPECT_FALSE(parser.parse(xml.data(), xml.size()));
        EXPECT_TRUE(rec.events.empty());
        EXPECT_TRUE(log.contains("SAXParser"));
    }
    cc::SAXParser noDelegator;
    // The four bytes are well-formed XML, which leaves the unset delegator as the reason for the
    // failure.
    EXPECT_FALSE(noDelegator.parse("<a/>", 4));
}
