/*
 * Fills check boxes from three stored forms (a JSON dictionary, a compact binary node and a
 * FlatBuffers table) and turns an XML element into that FlatBuffers table. One table of five
 * images ties the stored names to the CheckBox loaders, and its row numbers are shared by the code
 * that writes and reads the entries. createNodeWithFlatBuffers makes the widget and hands it to
 * setPropsWithFlatBuffers. The XML conversion also records sprite sheets with the shared
 * XmlToFlatBuffersSerializer, so it has to run while that object is converting a file.
 */
#include "studio/reader/CheckBoxReader.h"

#include "studio/CompactLoader.h"
#include "studio/DictionaryHelper.h"
#include "studio/NodeFileSchema_generated.h"
#include "studio/reader/FlatBuffersSerialize.h"
#include "studio/reader/WidgetReaderRegistry.h"

#include "ui/CheckBox.h"

#include <tinyxml2.h>

#include <cstring>

using cc::ui::CheckBox;
using cc::ui::Widget;

namespace ccs {

namespace {

// The five images in the order every form uses: their JSON and binary key,
// their XML child and their loader.
struct CheckBoxImage {
    const char* key;
    const char* xmlChild;
    // A member pointer lets one loop call five different loaders with the same path and type
    // arguments.
    void (CheckBox::*load)(const std::string&, Widget::TextureResType);
};

// The row order is relied on by number: createOptionsWithFlatBuffers writes entries[0] to
// entries[4], and setPropsWithFlatBuffers lists the option getters in the same order. Row 2, for
// example, is the front cross and goes with images[2], entries[2] and frontCrossData(). Moving a
// row means changing both places.
const CheckBoxImage kCheckBoxImages[5] = {
    {"backGroundBoxData", "NormalBackFileData", &CheckBox::loadTextureBackGround},
    {"backGroundBoxSelectedData", "PressedBackFileData", &CheckBox::loadTextureBackGroundSelected},
    {"frontCrossData", "NodeNormalFileData", &CheckBox::loadTextureFrontCross},
    {"backGroundBoxDisabledData", "DisableBackFileData", &CheckBox::loadTextureBackGroundDisabled},
    {"frontCrossDisabledData", "NodeDisableFileData", &CheckBox::loadTextureFrontCrossDisabled},
};

// What one image child of the XML element gives. An image without a child keeps these defaults and
// is still written, with empty strings and type 0.
struct CheckBoxXmlResource {
    std::string path;
    std::string plist;
    int type = 0;
};

} // namespace

CheckBoxReader::CheckBoxReader() = default;
CheckBoxReader::~CheckBoxReader() = default;

CheckBoxReader* CheckBoxReader::getInstance()
{
    static CheckBoxReader* instance = new CheckBoxReader();
    return instance;
}

cc::Ref* CheckBoxReader::createInstance()
{
    return getInstance();
}

int CheckBoxReader::getResourceType(const std::string& key)
{
    // The text also decides about sprite sheets: a 0 here keeps createOptionsWithFlatBuffers from
    // recording the plist of that image.
    if (key == "Normal" || key == "Default" || key == "MarkedSubImage")
        return 0;
    return 1;
}

void CheckBoxReader::setPropsFromJsonDictionary(Widget* widget, const rapidjson::Value& options)
{
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    auto* checkBox = dynamic_cast<CheckBox*>(widget);
    if (!checkBox)
        return;
    DictionaryHelper* dic = DictionaryHelper::getInstance();
    for (const CheckBoxImage& image : kCheckBoxImages) {
        const rapidjson::Value& data = dic->getSubDictionary_json(options, image.key);
        // The type is read before the path because getResourcePath takes it as an argument.
        auto type = Widget::TextureResType(dic->getIntValue_json(data, "resourceType"));
        // No "path" names no image (rather than the UI file's folder).
        std::string path = dic->getStringValue_json(data, "path") ? getResourcePath(data, "path", type) : "";
        (checkBox->*image.load)(path, type);
    }
    setColorPropsFromJsonDictionary(widget, options);
}

// The common keys are read in this reader's own loop, not by a separate
// common pass.
void CheckBoxReader::setPropsFromBinary(Widget* widget, CompactLoader* compactLoader, stExpCompactNode* compactNode)
{
    auto* checkBox = dynamic_cast<CheckBox*>(widget);
    if (!checkBox || !compactNode)
        return;
    // Paired with applyBasicProperties after the loop. Both early exits come before this call, so
    // a save is always followed by its apply.
    saveBasicProperties(widget);

    stExpCompactNode* children = compactNode->getChildren(compactLoader);
    // A node without a child array counts as zero children, so the loop is skipped and the basic
    // properties are still applied.
    int count = children ? compactNode->getChildCount() : 0;
    for (int i = 0; i < count; ++i) {
        stExpCompactNode* child = &children[i];
        // Each child is offered to the basic keys first and then to the colour keys; the first
        // helper that takes it ends the work on that child.
        if (setBasicPropFromBinary(widget, compactLoader, child) || setColorPropFromBinary(widget, compactLoader, child))
            continue;
        const char* key = child->getName(compactLoader);
        for (const CheckBoxImage& image : kCheckBoxImages) {
            if (std::strcmp(key, image.key) != 0)
                continue;
            // Path first, resource type third; a node with fewer items names
            // no image.
            stExpCompactNode* items = child->getChildren(compactLoader);
            // items[2] is read below, so two items are not enough.
            if (items && child->getChildCount() >= 3) {
                auto type = Widget::TextureResType(textToInt(items[2].getValue(compactLoader)));
                (checkBox->*image.load)(getResourcePath(compactLoader, child, type), type);
            }
            // The keys of the table differ from one another, so no later row can match this child.
            break;
        }
    }

    applyBasicProperties(widget);
}

flatbuffers::Offset<flatbuffers::Table> CheckBoxReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder)
{
    // FlatBuffers cannot nest one table in another while it is being built, so the common options
    // are finished before this reader opens its own table.
    auto common = WidgetReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);

    // These values stand when the attributes are missing: unchecked, and shown as enabled.
    bool selectedState = false;
    bool displayState = true;
    CheckBoxXmlResource images[5];

    for (const tinyxml2::XMLAttribute* attribute = objectData->FirstAttribute(); attribute;
         attribute = attribute->Next()) {
        if (std::strcmp(attribute->Name(), "CheckedState") == 0)
            selectedState = xmltext::isTrue(attribute->Value());
        else if (std::strcmp(attribute->Name(), "DisplayState") == 0)
            displayState = xmltext::isTrue(attribute->Value());
    }

    for (const tinyxml2::XMLElement* child = objectData->FirstChildElement(); child;
         child = child->NextSiblingElement()) {
        for (int i = 0; i < 5; ++i) {
            if (std::strcmp(child->Name(), kCheckBoxImages[i].xmlChild) != 0)
                continue;
            // The row number of the matching child name picks the slot. A repeated child writes
            // into the same slot, so its attributes replace the earlier ones.
            CheckBoxXmlResource& resource = images[i];
            for (const tinyxml2::XMLAttribute* attribute = child->FirstAttribute(); attribute;
                 attribute = attribute->Next()) {
                const char* key = attribute->Name();
                if (std::strcmp(key, "Path") == 0)
                    resource.path = attribute->Value();
                else if (std::strcmp(key, "Type") == 0)
                    resource.type = getResourceType(attribute->Value());
                else if (std::strcmp(key, "Plist") == 0)
                    resource.plist = attribute->Value();
            }
            // Tested after the attribute loop because "Plist" may follow "Type". The string's
            // offset goes into the serializer's texture list, so builder has to be the
            // serializer's current one.
            if (resource.type == 1)
                XmlToFlatBuffersSerializer::getInstance()->addSpriteSheet(*builder, resource.plist);
            break;
        }
    }

    // All five entries are written before the options builder starts, since strings and tables
    // cannot be created while a table is open.
    flatbuffers::Offset<fb::ResourceEntry> entries[5];
    for (int i = 0; i < 5; ++i)
        entries[i] = buildResourceEntry(*builder, images[i].path, images[i].plist, images[i].type);

    fb::CheckBoxReaderOptionsBuilder options(*builder);
    options.add_frontCrossDisabledData(entries[4]);
    options.add_backGroundBoxDisabledData(entries[3]);
    options.add_frontCrossData(entries[2]);
    options.add_backGroundBoxSelectedData(entries[1]);
    options.add_backGroundBoxData(entries[0]);
    // Only the C++ type of the offset changes here; the position in the buffer is the same number.
    options.add_commonOptions(flatbuffers::Offset<fb::CommonOptions>(common.o));
    // The one-byte flags follow the four-byte offsets, which avoids padding between fields.
    options.add_displayState(displayState);
    options.add_checkedState(selectedState);
    return flatbuffers::Offset<flatbuffers::Table>(options.Finish().o);
}

void CheckBoxReader::setPropsWithFlatBuffers(cc::Node* node, const flatbuffers::Table* nodeOptions)
{
    auto* checkBox = dynamic_cast<CheckBox*>(node);
    // The cast checks nothing, so the table must really hold check box options;
    // verifyOptionsWithFlatBuffers is the test for that.
    auto* options = reinterpret_cast<const fb::CheckBoxReaderOptions*>(nodeOptions);
    if (!checkBox || !options)
        return;

    // Absent entries name no image.
    const fb::ResourceEntry* entries[5] = {options->backGroundBoxData(), options->backGroundBoxSelectedData(),
                                           options->frontCrossData(), options->backGroundBoxDisabledData(),
                                           options->frontCrossDisabledData()};
    // Every slot is loaded, so an absent entry reaches its loader as an empty path with type 0
    // instead of being skipped.
    for (int i = 0; i < 5; ++i) {
        const fb::ResourceEntry* entry = entries[i];
        std::string path = entry && entry->path() ? entry->path()->str() : std::string();
        auto type = Widget::TextureResType(entry ? entry->resourceType() : 0);
        // Through a local: UBSan misreads a member pointer called straight
        // out of the array as an out-of-bounds index.
        const auto load = kCheckBoxImages[i].load;
        (checkBox->*load)(path, type);
    }

    checkBox->setSelected(options->checkedState());
    // One stored flag drives both the bright look and whether the widget is enabled.
    bool displayState = options->displayState();
    checkBox->setBright(displayState);
    checkBox->setEnabled(displayState);

    // Applied last, so where the common options set a property already set above, the common value
    // stands.
    WidgetReader::getInstance()->setPropsWithFlatBuffers(
        checkBox, reinterpret_cast<const flatbuffers::Table*>(options->commonOptions()));
}

cc::Node* CheckBoxReader::createNodeWithFlatBuffers(const flatbuffers::Table* nodeOptions)
{
    // Null options still give a check box, with nothing applied to it, because
    // setPropsWithFlatBuffers returns early. Null comes back only when create fails.
    CheckBox* checkBox = CheckBox::create();
    if (checkBox)
        setPropsWithFlatBuffers(checkBox, nodeOptions);
    return checkBox;
}

bool CheckBoxReader::verifyOptionsWithFlatBuffers(flatbuffers::Verifier& verifier,
                                                  const flatbuffers::Table* nodeOptions)
{
    // VerifyTable accepts a null table, which agrees with the null check in
    // setPropsWithFlatBuffers.
    return verifier.VerifyTable(reinterpret_cast<const fb::CheckBoxReaderOptions*>(nodeOptions));
}

} // namespace ccs
