/*
 * Sets up sliders from JSON, compact binary and FlatBuffers sources, and converts XML into the
 * FlatBuffers form. One table of five images drives all four paths: it pairs the key or element
 * name with the slider method that loads the image, so the loops need no case per image. Around
 * those loops each path handles percent and its own extras, such as nine-slicing and length in
 * JSON and binary, or the display state in node files. The order of steps matters, since the
 * nine-sliced width is set after the bar is loaded.
 */
#include "studio/reader/SliderReader.h"

#include "studio/CompactLoader.h"
#include "studio/DictionaryHelper.h"
#include "studio/TextWidgetOptions_generated.h"
#include "studio/reader/FlatBuffersSerialize.h"
#include "studio/reader/TextWidgetReaders.h"
#include "studio/reader/WidgetReaderRegistry.h"

#include "ui/Slider.h"

#include <tinyxml2.h>

#include <cstring>

using cc::ui::Slider;
using cc::ui::Widget;

namespace ccs {

namespace {

// The five images in the order every form uses: the key of UI files, the
// child element of XML sources and the slider's loader.
struct SliderImage {
    const char* key;
    const char* xmlChild;
    // Called as (slider->*load)(path, type), which lets one loop serve all the loaders.
    void (Slider::*load)(const std::string&, Widget::TextureResType);
};

// The order is relied on by index: 0 is the bar, whose loading triggers the length in the JSON
// form, and the node-file code uses 0 to 4 for its entries. A reordered or inserted row needs the
// same change there.
const SliderImage kSliderImages[] = {
    {"barFileNameData", "BackGroundData", &Slider::loadBarTexture},
    {"ballNormalData", "BallNormalData", &Slider::loadSlidBallTextureNormal},
    {"ballPressedData", "BallPressedData", &Slider::loadSlidBallTexturePressed},
    {"ballDisabledData", "BallDisabledData", &Slider::loadSlidBallTextureDisabled},
    {"progressBarData", "ProgressBarData", &Slider::loadProgressBarTexture},
};
// Must equal the number of rows above. It bounds the index loops and sizes the arrays that run
// parallel to the table.
constexpr int kSliderImageCount = 5;

} // namespace

SliderReader::SliderReader() = default;
SliderReader::~SliderReader() = default;

SliderReader* SliderReader::getInstance()
{
    static SliderReader* instance = new SliderReader();
    return instance;
}

cc::Ref* SliderReader::createInstance()
{
    return getInstance();
}

int SliderReader::getResourceType(const std::string& key)
{
    return resourceTypeFromXml(key);
}

void SliderReader::setPropsFromJsonDictionary(Widget* widget, const rapidjson::Value& options)
{
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    auto* slider = dynamic_cast<Slider*>(widget);
    if (!slider)
        return;
    DictionaryHelper* dic = DictionaryHelper::getInstance();

    const bool scale9Enable = dic->getBooleanValue_json(options, "scale9Enable");
    slider->setScale9Enabled(scale9Enable);
    slider->setPercent(dic->getIntValue_json(options, "percent"));
    // Read up front but used just when the slider is nine-sliced; otherwise the width is left to
    // the slider.
    const float length = dic->getFloatValue_json(options, "length", 290.0f);

    for (int i = 0; i < kSliderImageCount; ++i) {
        const SliderImage& entry = kSliderImages[i];
        const rapidjson::Value& image = dic->getSubDictionary_json(options, entry.key);
        auto type = Widget::TextureResType(dic->getIntValue_json(image, "resourceType"));
        // No "path" names no image (rather than the UI file's folder).
        const std::string path = dic->getStringValue_json(image, "path") ? getResourcePath(image, "path", type) : "";
        (slider->*entry.load)(path, type);
        // Waits until the bar, row 0, is loaded, then replaces the width and keeps the height the
        // slider has at that point. A length of 290 on a slider 20 high gives 290 by 20.
        if (i == 0 && scale9Enable)
            slider->setContentSize(cc::Size(length, slider->getContentSize().height));
    }

    setColorPropsFromJsonDictionary(widget, options);
}

void SliderReader::setPropsFromBinary(Widget* widget, CompactLoader* compactLoader, stExpCompactNode* compactNode)
{
    auto* slider = dynamic_cast<Slider*>(widget);
    if (!slider || !compactNode)
        return;

    // Opens a bracket that applyBasicProperties closes at the end. An early return added between
    // the two would skip that last step.
    saveBasicProperties(widget);
    // Starts from the slider's own value, so a file without "percent" leaves it as it was.
    int percent = slider->getPercent();
    float length = 0.0f;

    stExpCompactNode* children = compactNode->getChildren(compactLoader);
    const int count = children ? compactNode->getChildCount() : 0;
    for (int i = 0; i < count; ++i) {
        stExpCompactNode* child = &children[i];
        // A child taken by either helper is done with; the names below are compared just for what
        // they refuse.
        if (setBasicPropFromBinary(widget, compactLoader, child) || setColorPropFromBinary(widget, compactLoader, child))
            continue;
        const char* key = child->getName(compactLoader);
        const char* value = child->getValue(compactLoader);
        if (std::strcmp(key, "scale9Enable") == 0) {
            slider->setScale9Enabled(textToBool(value));
        } else if (std::strcmp(key, "percent") == 0) {
            percent = textToInt(value);
        } else if (std::strcmp(key, "length") == 0) {
            length = textToFloat(value);
        } else {
            // A key that matches no row falls out of this loop and is ignored.
            for (const SliderImage& image : kSliderImages) {
                if (std::strcmp(key, image.key) != 0)
                    continue;
                // Path first, resource type third; a node with fewer items
                // names no image.
                stExpCompactNode* items = child->getChildren(compactLoader);
                // Leaves the inner loop alone, so the slider keeps the image it has and the next
                // child is read.
                if (!items || child->getChildCount() < 3)
                    break;
                // The type has to be known first, because the path lookup takes it along with the
                // whole child node.
                auto type = Widget::TextureResType(textToInt(items[2].getValue(compactLoader)));
                (slider->*image.load)(getResourcePath(compactLoader, child, type), type);
                break;
            }
        }
    }

    // Done after the loop because the nine-slice flag, the length and the bar image may come in
    // any order. Setting the width as soon as "length" is met would miss a flag that follows it.
    if (slider->isScale9Enabled())
        slider->setContentSize(cc::Size(length, slider->getContentSize().height));
    // Held back until the images and the size are in place, whatever position the key had in the
    // file.
    slider->setPercent(percent);

    applyBasicProperties(widget);
}

flatbuffers::Offset<flatbuffers::Table> SliderReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder)
{
    auto common = WidgetReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);

    // What the table gets when the attributes are absent: percent 0 and the enabled state.
    int32_t percent = 0;
    bool displayState = true;
    textwidget::XmlResource images[kSliderImageCount];

    for (const tinyxml2::XMLAttribute* attribute = objectData->FirstAttribute(); attribute;
         attribute = attribute->Next()) {
        const char* name = attribute->Name();
        if (std::strcmp(name, "PercentInfo") == 0)
            percent = parseIntText(attribute->Value());
        else if (std::strcmp(name, "DisplayState") == 0)
            displayState = xmltext::isTrue(attribute->Value());
    }

    for (const tinyxml2::XMLElement* child = objectData->FirstChildElement(); child;
         child = child->NextSiblingElement()) {
        for (int i = 0; i < kSliderImageCount; ++i) {
            if (std::strcmp(child->Name(), kSliderImages[i].xmlChild) != 0)
                continue;
            textwidget::readXmlResource(child, images[i], true);
            // Type 1 means a frame of a sprite sheet, so the sheet's plist is handed to the
            // serializer. This takes the builder too and therefore happens before the slider's own
            // table is begun.
            if (images[i].type == 1)
                XmlToFlatBuffersSerializer::getInstance()->addSpriteSheet(*builder, images[i].plist);
            break;
        }
    }

    // All five entries are finished before the options builder starts, as FlatBuffers does not
    // allow nested building. An image whose child element is missing still gets an entry, made
    // from the default XmlResource.
    flatbuffers::Offset<fb::ResourceEntry> entries[kSliderImageCount];
    for (int i = 0; i < kSliderImageCount; ++i)
        entries[i] = buildResourceEntry(*builder, images[i].path, images[i].plist, images[i].type);

    fb::SliderReaderOptionsBuilder options(*builder);
    options.add_percent(percent);
    // The indices follow kSliderImages, here counted down from the progress bar (4) to the bar
    // (0). The one-byte display state is added after the four-byte fields.
    options.add_progressBarData(entries[4]);
    options.add_ballDisabledData(entries[3]);
    options.add_ballPressedData(entries[2]);
    options.add_ballNormalData(entries[1]);
    options.add_barFileNameData(entries[0]);
    options.add_commonOptions(flatbuffers::Offset<fb::CommonOptions>(common.o));
    options.add_displayState(displayState);
    return flatbuffers::Offset<flatbuffers::Table>(options.Finish().o);
}

// Never nine-sliced from this form. An absent entry names no image.
void SliderReader::setPropsWithFlatBuffers(cc::Node* node, const flatbuffers::Table* nodeOptions)
{
    auto* slider = dynamic_cast<Slider*>(node);
    auto* options = reinterpret_cast<const fb::SliderReaderOptions*>(nodeOptions);
    if (!slider || !options)
        return;

    slider->setPercent(options->percent());

    // Listed in the order of kSliderImages, since the loop below pairs entry i with row i. A swap
    // here would load, say, the pressed ball as the normal one without any error.
    const fb::ResourceEntry* entries[kSliderImageCount] = {options->barFileNameData(), options->ballNormalData(),
                                                          options->ballPressedData(), options->ballDisabledData(),
                                                          options->progressBarData()};
    for (int i = 0; i < kSliderImageCount; ++i) {
        const fb::ResourceEntry* entry = entries[i];
        const SliderImage& image = kSliderImages[i];
        (slider->*image.load)(entry ? textwidget::tableString(entry->path()) : std::string(),
                              Widget::TextureResType(entry ? entry->resourceType() : 0));
    }

    const bool displayState = options->displayState();
    // One stored flag drives both the look and the enabled state. The common options are applied
    // afterwards, so they have the last word on anything both touch.
    slider->setBright(displayState);
    slider->setEnabled(displayState);

    WidgetReader::getInstance()->setPropsWithFlatBuffers(
        slider, reinterpret_cast<const flatbuffers::Table*>(options->commonOptions()));
}

cc::Node* SliderReader::createNodeWithFlatBuffers(const flatbuffers::Table* nodeOptions)
{
    Slider* slider = Slider::create();
    if (slider)
        setPropsWithFlatBuffers(slider, nodeOptions);
    return slider;
}

bool SliderReader::verifyOptionsWithFlatBuffers(flatbuffers::Verifier& verifier, const flatbuffers::Table* nodeOptions)
{
    // Checks the table under the same type the setter casts to; the two must change together.
    return verifier.VerifyTable(reinterpret_cast<const fb::SliderReaderOptions*>(nodeOptions));
}

} // namespace ccs
