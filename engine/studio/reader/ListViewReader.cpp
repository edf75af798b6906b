/*
 * Sets up a ListView from a JSON dictionary, a compact binary node or a FlatBuffers options table,
 * and converts an XML element into that table. The JSON and binary routes let ScrollViewReader
 * apply its properties first, then lay the list's direction, gravity and item margin over them.
 * Numeric directions and gravities pass a check before they reach the list. The XML route writes
 * alignment as text instead, and setPropsWithFlatBuffers turns that text back into enum values
 * without calling the scroll view's setter.
 */
#include "studio/reader/ListViewReader.h"

#include "studio/CompactLoader.h"
#include "studio/ContainerWidgetOptions_generated.h"
#include "studio/DictionaryHelper.h"
#include "studio/reader/WidgetReaderRegistry.h"

#include "ui/ListView.h"

#include <tinyxml2.h>

#include <cstring>
#include <string>

using cc::ui::ListView;
using cc::ui::ScrollView;
using cc::ui::Widget;

namespace ccs {

namespace {

// A number that isDirection rejects leaves the list's direction as it was, so file data is checked
// before the cast to the enum.
void setDirectionIfValid(ListView* listView, int direction)
{
    if (containerset::isDirection(direction))
        listView->setDirection(ScrollView::Direction(direction));
}

// Works like setDirectionIfValid: a rejected number keeps the present gravity.
void setGravityIfValid(ListView* listView, int gravity)
{
    if (containerset::isGravity(gravity))
        listView->setGravity(ListView::Gravity(gravity));
}

// FlatBuffers hands back null for an absent string, so this lets callers test with empty() instead
// of handling null.
std::string textOf(const flatbuffers::String* text)
{
    return text ? text->str() : std::string();
}

} // namespace

ListViewReader::ListViewReader() = default;
ListViewReader::~ListViewReader() = default;

ListViewReader* ListViewReader::getInstance()
{
    static ListViewReader* instance = new ListViewReader();
    return instance;
}

cc::Ref* ListViewReader::createInstance()
{
    return getInstance();
}

// A missing "direction" counts as 2 and a missing "gravity" as 3, and both defaults go through the
// same checks as values from the file.
void ListViewReader::setPropsFromJsonDictionary(Widget* widget, const rapidjson::Value& options)
{
    // Has to run before the list's own values, since it sets the direction too and would otherwise
    // overwrite them.
    ScrollViewReader::setPropsFromJsonDictionary(widget, options);
    auto* listView = dynamic_cast<ListView*>(widget);
    if (!listView)
        return;
    DictionaryHelper* dic = DictionaryHelper::getInstance();

    // Horizontal without the key, although the scroll view's step made it
    // vertical.
    setDirectionIfValid(listView, saturateToInt(dic->getFloatValue_json(options, "direction", 2.0f)));
    setGravityIfValid(listView, dic->getIntValue_json(options, "gravity", 3));
    listView->setItemsMargin(dic->getFloatValue_json(options, "itemMargin"));
}

// Unlike the JSON form, this one has no defaults for direction, gravity and margin: a key that is
// not among the children leaves what the scroll view step or the list itself had set.
void ListViewReader::setPropsFromBinary(Widget* widget, CompactLoader* compactLoader, stExpCompactNode* compactNode)
{
    ScrollViewReader::setPropsFromBinary(widget, compactLoader, compactNode);
    auto* listView = dynamic_cast<ListView*>(widget);
    if (!listView || !compactNode)
        return;

    stExpCompactNode* children = compactNode->getChildren(compactLoader);
    // Without a child array the count is forced to 0, so the loop never indexes a null pointer.
    const int count = children ? compactNode->getChildCount() : 0;
    for (int i = 0; i < count; ++i) {
        const char* key = children[i].getName(compactLoader);
        const char* value = children[i].getValue(compactLoader);
        // Keys that match none of these names are skipped. If a key is repeated, the later
        // accepted value wins.
        if (std::strcmp(key, "direction") == 0)
            setDirectionIfValid(listView, textToInt(value));
        else if (std::strcmp(key, "gravity") == 0)
            setGravityIfValid(listView, textToInt(value));
        else if (std::strcmp(key, "itemMargin") == 0)
            listView->setItemsMargin(textToFloat(value));
    }
}

// FlatBuffers cannot build a string or table while another table is open. The common options, the
// layout values, the image entry and the texts are therefore prepared first, and the list's table
// is opened last.
flatbuffers::Offset<flatbuffers::Table> ListViewReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder)
{
    auto common = WidgetReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);
    LayoutOptionsValues values;
    readLayoutXml(objectData, *builder, values);

    float innerWidth = 0, innerHeight = 0;
    bool bounce = false;
    readInnerSizeAndBounceXml(objectData, innerWidth, innerHeight, bounce);
    std::string directionType, horizontalType, verticalType;
    int32_t itemMargin = 0;
    // Attributes may come in any order. A missing one leaves an empty text or a zero margin, and
    // the reading side gives the empty texts a meaning of their own.
    for (const tinyxml2::XMLAttribute* attribute = objectData->FirstAttribute(); attribute;
         attribute = attribute->Next()) {
        const char* name = attribute->Name();
        if (std::strcmp(name, "DirectionType") == 0)
            directionType = attribute->Value();
        else if (std::strcmp(name, "HorizontalType") == 0)
            horizontalType = attribute->Value();
        else if (std::strcmp(name, "VerticalType") == 0)
            verticalType = attribute->Value();
        else if (std::strcmp(name, "ItemMargin") == 0)
            itemMargin = parseIntText(attribute->Value());
    }

    // The image entry and the three strings must be finished before StartTable; only their offsets
    // go into the table.
    auto image = buildResourceEntry(*builder, values.imagePath, values.imagePlist, values.imageType);
    auto directionText = builder->CreateString(directionType);
    auto horizontalText = builder->CreateString(horizontalType);
    auto verticalText = builder->CreateString(verticalType);

    using Options = fb::ListViewReaderOptions;
    const fb::FloatPair innerSize(innerWidth, innerHeight);
    // The table is opened by hand because the shared layout helpers add their fields to the same
    // open table. Everything up to EndTable belongs to it, so nothing nested may be created in
    // between.
    const auto start = builder->StartTable();
    builder->AddOffset(Options::VT_VERTICALTYPE, verticalText);
    builder->AddOffset(Options::VT_HORIZONTALTYPE, horizontalText);
    builder->AddOffset(Options::VT_DIRECTIONTYPE, directionText);
    // The last argument is the field's default. A margin equal to it is normally not stored and
    // reads back as 0.
    builder->AddElement<int32_t>(Options::VT_ITEMMARGIN, itemMargin, 0);
    // The list's direction travels in its texts: field 13 stays 0.
    builder->AddElement<int32_t>(Options::VT_DIRECTION, 0, 0);
    builder->AddStruct(Options::VT_INNERSIZE, &innerSize);
    addLayoutWideFields(*builder, values, common, flatbuffers::Offset<flatbuffers::Table>(image.o));
    builder->AddElement<uint8_t>(Options::VT_BOUNCEENABLE, bounce, 0);
    addLayoutByteFields(*builder, values);
    return flatbuffers::Offset<flatbuffers::Table>(builder->EndTable(start));
}

// Absent strings read as empty.
void ListViewReader::setPropsWithFlatBuffers(cc::Node* node, const flatbuffers::Table* nodeOptions)
{
    auto* listView = dynamic_cast<ListView*>(node);
    auto* options = reinterpret_cast<const fb::ListViewReaderOptions*>(nodeOptions);
    if (!listView || !options)
        return;
    // The same table is viewed as layout options. This works only while the shared fields keep the
    // same slots in both schemas, so a change to one must be matched in the other.
    auto* layoutOptions = reinterpret_cast<const fb::LayoutReaderOptions*>(nodeOptions);
    applyBackground(listView, layoutOptions);

    // An absent struct reads as null and keeps the list's own inner size.
    if (const fb::FloatPair* inner = options->innerSize())
        listView->setInnerContainerSize(cc::Size(inner->x(), inner->y()));
    listView->setBounceEnabled(options->bounceEnable());

    const std::string directionType = textOf(options->directionType());
    // Empty text stands for horizontal, where the vertical alignment chooses the gravity: "" with
    // "Align_Bottom" gives HORIZONTAL and BOTTOM. An alignment text not listed here leaves the
    // gravity unchanged.
    if (directionType.empty()) {
        listView->setDirection(ScrollView::Direction::HORIZONTAL);
        const std::string vertical = textOf(options->verticalType());
        if (vertical.empty())
            listView->setGravity(ListView::Gravity::TOP);
        else if (vertical == "Align_Bottom")
            listView->setGravity(ListView::Gravity::BOTTOM);
        else if (vertical == "Align_VerticalCenter")
            listView->setGravity(ListView::Gravity::CENTER_VERTICAL);
    } else if (directionType == "Vertical") {
        // A vertical list takes its gravity from the horizontal alignment instead: "Vertical" with
        // "Align_Right" gives VERTICAL and RIGHT. Direction texts other than this and the empty
        // one change neither setting.
        listView->setDirection(ScrollView::Direction::VERTICAL);
        const std::string horizontal = textOf(options->horizontalType());
        if (horizontal.empty())
            listView->setGravity(ListView::Gravity::LEFT);
        else if (horizontal == "Align_Right")
            listView->setGravity(ListView::Gravity::RIGHT);
        else if (horizontal == "Align_HorizontalCenter")
            listView->setGravity(ListView::Gravity::CENTER_HORIZONTAL);
    }
    listView->setItemsMargin(float(options->itemMargin()));

    applyCommonAndSize(listView, layoutOptions);
}

cc::Node* ListViewReader::createNodeWithFlatBuffers(const flatbuffers::Table* nodeOptions)
{
    // The setter is called with its class name, which bypasses virtual dispatch, so an override in
    // a derived reader would not be used here. A null table gives a list with its initial
    // settings.
    ListView* listView = ListView::create();
    if (listView)
        ListViewReader::setPropsWithFlatBuffers(listView, nodeOptions);
    return listView;
}

bool ListViewReader::verifyOptionsWithFlatBuffers(flatbuffers::Verifier& verifier,
                                                  const flatbuffers::Table* nodeOptions)
{
    // The cast picks the schema type whose fields are checked. VerifyTable accepts a null table,
    // which the setter then ignores.
    return verifier.VerifyTable(reinterpret_cast<const fb::ListViewReaderOptions*>(nodeOptions));
}

} // namespace ccs
