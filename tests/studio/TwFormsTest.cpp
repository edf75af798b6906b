// The per-form defaults of the five text widget readers as one table: a
// widget with known values gets an input that names nothing of its own (an
// empty JSON object, an empty compact object, a bare XML element converted
// to its options table, an options table without fields) and shows what each
// form puts where keys are missing.

#include "studio/TwTestSupport.h"

#include <functional>
#include <map>

using namespace corvid::test;
using cc::ui::Widget;

namespace {

// Runs a table of expected defaults against the widget readers, one cell at a time. A subject
// supplies the reader, a way to make a widget with telling values, and functions that read a
// property back as text. For every row and form a fresh widget is made, the matching empty input
// is read into it, and the property is compared with the cell. A cell equal to the widget's
// starting value means that the form left the property alone.
enum class TwForm { Json, Binary, Xml, Table };

const char* twFormName(TwForm form)
{
    switch (form) {
    case TwForm::Json:
        return "JSON";
    case TwForm::Binary:
        return "compact";
    case TwForm::Xml:
        return "XML";
    case TwForm::Table:
        return "table";
    }
    return "?";
}

// A reader, a widget with known values and what to read back of it.
struct TwSubject {
    // A pointer to the reader's shared instance, which is not owned here.
    ccs::WidgetReader* reader;
    std::function<Widget*()> make;
    // The values are turned into strings so that numbers, texts and cell sizes fit in one table of
    // literals.
    std::map<std::string, std::function<std::string(Widget*)>> properties;
};

std::map<std::string, TwSubject> twSubjects()
{
    using namespace cc::ui;
    std::map<std::string, TwSubject> subjects;
    subjects["Slider"] = {ccs::SliderReader::getInstance(),
                          [] {
                              auto* slider = wrMake<Slider>();
                              // 17 differs from the 0 and 50 that the other forms put in, so
                              // finding it afterwards means nothing was written.
                              slider->setPercent(17);
                              return slider;
                          },
                          {{"percent", [](Widget* w) { return std::to_string(static_cast<Slider*>(w)->getPercent()); }}}};
    subjects["Text"] = {ccs::TextReader::getInstance(),
                        [] {
                            auto* text = wrMake<Text>();
                            text->setString("kept");
                            text->setFontSize(33);
                            return text;
                        },
                        {{"string", [](Widget* w) { return static_cast<Text*>(w)->getString(); }},
                         {"fontSize", [](Widget* w) { return std::to_string(static_cast<Text*>(w)->getFontSize()); }}}};
    subjects["TextAtlas"] = {ccs::TextAtlasReader::getInstance(),
                             [] {
                                 auto* atlas = wrMake<TextAtlas>();
                                 // Cells of 6 by 8 and the string \"77\" match none of the
                                 // reader's defaults, so an untouched atlas can be told from a
                                 // rewritten one.
                                 atlas->setProperty("77", "textwidgets/digits.png", 6, 8, "0");
                                 return atlas;
                             },
                             {{"string", [](Widget* w) { return static_cast<TextAtlas*>(w)->getString(); }},
                              {"cells", [](Widget* w) {
                                   // Both sizes are joined into one value, for example 6 and 8
                                   // into \"6x8\", so a single row covers them.
                                   auto* atlas = static_cast<TextAtlas*>(w);
                                   return std::to_string(TwAtlasPeek::itemWidth(atlas)) + "x" +
                                          std::to_string(TwAtlasPeek::itemHeight(atlas));
                               }}}};
    subjects["TextBMFont"] = {ccs::TextBMFontReader::getInstance(),
                              [] {
                                  auto* font = wrMake<TextBMFont>();
                                  font->setFntFile("textwidgets/glyphs.fnt");
                                  font->setString("BAB");
                                  return font;
                              },
                              {{"string", [](Widget* w) { return static_cast<TextBMFont*>(w)->getString(); }}}};
    subjects["TextField"] = {ccs::TextFieldReader::getInstance(),
                             [] {
                                 auto* field = wrMake<TextField>();
                                 field->setString("kept");
                                 field->setPlaceHolder("ph");
                                 field->setFontSize(33);
                                 return field;
                             },
                             {{"string", [](Widget* w) { return static_cast<TextField*>(w)->getString(); }},
                              {"placeHolder", [](Widget* w) { return static_cast<TextField*>(w)->getPlaceHolder(); }},
                              {"fontSize",
                               [](Widget* w) { return std::to_string(static_cast<TextField*>(w)->getFontSize()); }}}};
    return subjects;
}

class TwFormsTest : public TwTest {
protected:
    // Reads `subject`'s empty input of `form` into a fresh widget.
    Widget* read(TwSubject& subject, TwForm form)
    {
        // A new widget for every read keeps the values written by one form from showing up as the
        // result of the next.
        Widget* widget = subject.make();
        switch (form) {
        case TwForm::Json:
            subject.reader->setPropsFromJsonDictionary(widget, emptyJson);
            break;
        case TwForm::Binary:
            // The loader and the node are taken from the same set of cases and are passed
            // together, as the node is read by means of its loader.
            subject.reader->setPropsFromBinary(widget, &cases.loader, cases.node("empty"));
            break;
        case TwForm::Xml: {
            // The table is a view into these bytes, so the vector stays in scope until the reader
            // is done. The braces around the case are needed for this local variable.
            const std::vector<uint8_t> bytes = wrOptions(subject.reader, "<AbstractNodeData/>");
            subject.reader->setPropsWithFlatBuffers(widget, wrTable(subject.reader, bytes));
            break;
        }
        case TwForm::Table: {
            flatbuffers::FlatBufferBuilder b;
            // A table that is started and ended at once has no fields. FlatBuffers then answers a
            // scalar with its schema default and a string with null, which is why this form can
            // differ from the XML one, where a conversion step comes first.
            b.Finish(flatbuffers::Offset<flatbuffers::Table>(b.EndTable(b.StartTable())));
            const std::vector<uint8_t> bytes(b.GetBufferPointer(), b.GetBufferPointer() + b.GetSize());
            subject.reader->setPropsWithFlatBuffers(widget, wrTable(subject.reader, bytes));
            break;
        }
        }
        return widget;
    }

    // A default-constructed document would be JSON null. The object type is given because looking
    // up a key requires an object, even one without members.
    rapidjson::Document emptyJson{rapidjson::kObjectType};
    TwCases cases;
};

TEST_F(TwFormsTest, DefaultsByForm)
{
    // Read a row from left to right: the slider starts at 17, JSON sets it to 0, the compact form
    // leaves 17, XML gives 0 and the bare table 50.
    const struct {
        const char* widget;
        const char* property;
        const char* json;
        const char* binary; // the widget's own value where keys do not come
        const char* xml;
        const char* table;
    } rows[] = {
        {"Slider", "percent", "0", "17", "0", "50"},
        {"Text", "string", "Text Label", "kept", "Text Label", ""},
        {"Text", "fontSize", "20", "33", "20", "0"},
        // A table without its char-map entry leaves the atlas alone.
        {"TextAtlas", "string", "12345678", "77", "0123456789", "77"},
        {"TextAtlas", "cells", "24x32", "6x8", "0x0", "6x8"},
        {"TextBMFont", "string", "Text Label", "BAB", "Fnt Text Label", ""},
        {"TextField", "string", "Text Tield", "kept", "", ""},
        {"TextField", "placeHolder", "ph", "ph", "Text Field", ""},
        {"TextField", "fontSize", "20", "33", "20", "0"},
    };
    std::map<std::string, TwSubject> subjects = twSubjects();
    for (const auto& row : rows) {
        // at() throws on a name that has no subject, where operator[] would quietly insert one
        // with a null reader.
        TwSubject& subject = subjects.at(row.widget);
        // The forms and the expected values are matched by position, so both arrays have to keep
        // the same order.
        const TwForm forms[] = {TwForm::Json, TwForm::Binary, TwForm::Xml, TwForm::Table};
        const char* expected[] = {row.json, row.binary, row.xml, row.table};
        for (int i = 0; i < 4; ++i) {
            Widget* widget = read(subject, forms[i]);
            // The property comes back as a std::string, so this compares the characters and not
            // two pointers.
            EXPECT_EQ(subject.properties.at(row.property)(widget), expected[i])
                << row.widget << " " << row.property << " from the " << twFormName(forms[i]) << " form";
        }
    }
}

} // namespace
