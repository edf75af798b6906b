/*
 * Applies scroll view settings to a widget from three sources: a JSON dictionary, a compact binary
 * node and a FlatBuffers table, and writes that table from XML. In each source LayoutReader or the
 * shared layout helpers handle the panel part, and the code here adds the inner size, direction
 * and bounce. For node files, the XML goes through createOptionsWithFlatBuffers into a table,
 * which createNodeWithFlatBuffers later turns into a new view by way of setPropsWithFlatBuffers.
 * Defaults differ by source, so a change to one path does not carry over to the others. The reader
 * itself adds no state.
 */
#include "studio/reader/ScrollViewReader.h"

#include "studio/CompactLoader.h"
#include "studio/ContainerWidgetOptions_generated.h"
#include "studio/DictionaryHelper.h"
#include "studio/reader/WidgetReaderRegistry.h"

#include "ui/ScrollView.h"

#include <tinyxml2.h>

#include <cstring>

using cc::ui::ScrollView;
using cc::ui::Widget;

namespace ccs {

ScrollViewReader::ScrollViewReader() = default;
ScrollViewReader::~ScrollViewReader() = default;

ScrollViewReader* ScrollViewReader::getInstance()
{
    // A local static is built once, on the first call, even if several threads make that call
    // together.
    static ScrollViewReader* instance = new ScrollViewReader();
    return instance;
}

cc::Ref* ScrollViewReader::createInstance()
{
    return getInstance();
}

void ScrollViewReader::setPropsFromJsonDictionary(Widget* widget, const rapidjson::Value& options)
{
    // The panel part runs before the cast is checked, so a widget that is no scroll view still
    // gets its layout properties and then leaves.
    LayoutReader::setPropsFromJsonDictionary(widget, options);
    auto* scrollView = dynamic_cast<ScrollView*>(widget);
    if (!scrollView)
        return;
    DictionaryHelper* dic = DictionaryHelper::getInstance();

    // A missing size key overwrites the current size with 200 here, whereas the binary form keeps
    // what the view has.
    scrollView->setInnerContainerSize(cc::Size(dic->getFloatValue_json(options, "innerWidth", 200.0f),
                                               dic->getFloatValue_json(options, "innerHeight", 200.0f)));
    // A number truncated toward zero; one outside the directions keeps the
    // current direction.
    const int direction = saturateToInt(dic->getFloatValue_json(options, "direction", 1.0f));
    if (containerset::isDirection(direction))
        scrollView->setDirection(ScrollView::Direction(direction));
    scrollView->setBounceEnabled(dic->getBooleanValue_json(options, "bounceEnable"));

    setColorPropsFromJsonDictionary(widget, options);
}

void ScrollViewReader::setPropsFromBinary(Widget* widget, CompactLoader* compactLoader, stExpCompactNode* compactNode)
{
    LayoutReader::setPropsFromBinary(widget, compactLoader, compactNode);
    auto* scrollView = dynamic_cast<ScrollView*>(widget);
    if (!scrollView || !compactNode)
        return;

    // A file without one of the inner sizes keeps the view's current one.
    cc::Size inner = scrollView->getInnerContainerSize();
    // With no children the count is 0, the loop is skipped and the size read above is written back
    // unchanged. The base reader has already been given this same node, so keys meant for it turn
    // up again here and match none of the four names.
    stExpCompactNode* children = compactNode->getChildren(compactLoader);
    const int count = children ? compactNode->getChildCount() : 0;
    for (int i = 0; i < count; ++i) {
        const char* key = children[i].getName(compactLoader);
        const char* value = children[i].getValue(compactLoader);
        if (std::strcmp(key, "innerWidth") == 0) {
            inner.width = textToFloat(value);
        } else if (std::strcmp(key, "innerHeight") == 0) {
            inner.height = textToFloat(value);
        } else if (std::strcmp(key, "direction") == 0) {
            const int direction = textToInt(value);
            if (containerset::isDirection(direction))
                scrollView->setDirection(ScrollView::Direction(direction));
        } else if (std::strcmp(key, "bounceEnable") == 0) {
            scrollView->setBounceEnabled(textToBool(value));
        }
    }
    // Width and height arrive as separate children in no fixed order, so they are gathered in the
    // loop and set once. With a current size of 200 by 200 and just "innerHeight" 500 in the file,
    // the view gets 200 by 500.
    scrollView->setInnerContainerSize(inner);
}

void ScrollViewReader::readInnerSizeAndBounceXml(const tinyxml2::XMLElement* objectData, float& innerWidth,
                                                 float& innerHeight, bool& bounce)
{
    // The three results are set before anything is read, so a caller's own starting values do not
    // matter. An "InnerNodeSize" with just Width="400" gives 400 by 300.
    innerWidth = 200.0f;
    innerHeight = 300.0f;
    bounce = false;
    for (const tinyxml2::XMLAttribute* attribute = objectData->FirstAttribute(); attribute;
         attribute = attribute->Next()) {
        if (std::strcmp(attribute->Name(), "IsBounceEnabled") == 0)
            bounce = xmltext::isTrue(attribute->Value());
    }
    // The search does not stop at the first match: if "InnerNodeSize" is repeated, the later one
    // wins, attribute by attribute.
    for (const tinyxml2::XMLElement* child = objectData->FirstChildElement(); child;
         child = child->NextSiblingElement()) {
        if (std::strcmp(child->Name(), "InnerNodeSize") != 0)
            continue;
        for (const tinyxml2::XMLAttribute* attribute = child->FirstAttribute(); attribute;
             attribute = attribute->Next()) {
            if (std::strcmp(attribute->Name(), "Width") == 0)
                innerWidth = parseFloatText(attribute->Value());
            else if (std::strcmp(attribute->Name(), "Height") == 0)
                innerHeight = parseFloatText(attribute->Value());
        }
    }
}

flatbuffers::Offset<flatbuffers::Table> ScrollViewReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder)
{
    auto common = WidgetReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);
    LayoutOptionsValues values;
    readLayoutXml(objectData, *builder, values);

    float innerWidth = 0, innerHeight = 0;
    bool bounce = false;
    readInnerSizeAndBounceXml(objectData, innerWidth, innerHeight, bounce);
    // Stays 0 when the attribute is absent or holds another text.
    int32_t direction = 0;
    if (const char* text = objectData->Attribute("ScrollDirectionType")) {
        if (std::strcmp(text, "Vertical") == 0)
            direction = 1;
        else if (std::strcmp(text, "Horizontal") == 0)
            direction = 2;
        else if (std::strcmp(text, "Vertical_Horizontal") == 0)
            direction = 3;
    }

    // FlatBuffers cannot build one object inside another, so the common options and this entry,
    // with its strings, must be finished before StartTable below.
    auto image = buildResourceEntry(*builder, values.imagePath, values.imagePlist, values.imageType);
    using Options = fb::ScrollViewReaderOptions;
    const fb::FloatPair innerSize(innerWidth, innerHeight);
    // The table is opened by hand rather than with a generated builder, because the layout helpers
    // add their fields to the same open table. Nothing that creates a string or another table may
    // go between here and EndTable.
    const auto start = builder->StartTable();
    builder->AddElement<int32_t>(Options::VT_DIRECTION, direction, 0);
    // A struct is stored inline in its table, so it is added here and not built beforehand like
    // the image entry.
    builder->AddStruct(Options::VT_INNERSIZE, &innerSize);
    addLayoutWideFields(*builder, values, common, flatbuffers::Offset<flatbuffers::Table>(image.o));
    // The one-byte fields follow the wider ones. FlatBuffers aligns a scalar to its own size, so
    // mixing the two kinds would cost padding.
    builder->AddElement<uint8_t>(Options::VT_BOUNCEENABLE, bounce, 0);
    addLayoutByteFields(*builder, values);
    return flatbuffers::Offset<flatbuffers::Table>(builder->EndTable(start));
}

void ScrollViewReader::setPropsWithFlatBuffers(cc::Node* node, const flatbuffers::Table* nodeOptions)
{
    auto* scrollView = dynamic_cast<ScrollView*>(node);
    auto* options = reinterpret_cast<const fb::ScrollViewReaderOptions*>(nodeOptions);
    if (!scrollView || !options)
        return;
    // The panel's fields lie at the same ids in this table.
    auto* layoutOptions = reinterpret_cast<const fb::LayoutReaderOptions*>(nodeOptions);
    applyBackground(scrollView, layoutOptions);

    // Before the view's own size in this form. An absent size keeps the
    // current one.
    if (const fb::FloatPair* inner = options->innerSize())
        scrollView->setInnerContainerSize(cc::Size(inner->x(), inner->y()));
    // A stored number that is no direction leaves the view's current one, as in the other two
    // forms.
    if (containerset::isDirection(options->direction()))
        scrollView->setDirection(ScrollView::Direction(options->direction()));
    scrollView->setBounceEnabled(options->bounceEnable());

    applyCommonAndSize(scrollView, layoutOptions);
}

cc::Node* ScrollViewReader::createNodeWithFlatBuffers(const flatbuffers::Table* nodeOptions)
{
    ScrollView* scrollView = ScrollView::create();
    // The qualified name turns off virtual dispatch: a derived reader that inherits this method
    // would still get the scroll view's setter and not its own override.
    if (scrollView)
        ScrollViewReader::setPropsWithFlatBuffers(scrollView, nodeOptions);
    return scrollView;
}

bool ScrollViewReader::verifyOptionsWithFlatBuffers(flatbuffers::Verifier& verifier,
                                                    const flatbuffers::Table* nodeOptions)
{
    // Generated accessors follow stored offsets without bounds checks, so this belongs before the
    // setter reads the table. VerifyTable accepts a null table.
    return verifier.VerifyTable(reinterpret_cast<const fb::ScrollViewReaderOptions*>(nodeOptions));
}

} // namespace ccs
