/*
 * Builds a widget tree from the JSON of one UI file by matching class names and filling in each
 * widget's options by hand. createWidget sets the file's directory, loads its sprite sheets,
 * records the design size, walks the tree and finally hands the root to the action manager.
 * widgetFromJsonDictionary recurses through the children, and for each node picks one setter by
 * class name. Each such setter runs the common properties first, then its own, then the colour,
 * anchor and flip properties. The directory kept in _filePath is the state they share, so it has
 * to be set before a widget is read. The binary and reader-protocol entry points do no work here.
 */
#include "studio/WidgetPropertiesReader0250.h"

#include "2d/SpriteFrameCache.h"
#include "director/Director.h"
#include "studio/ActionManagerEx.h"
#include "studio/DictionaryHelper.h"
#include "studio/GUIReader.h"
#include "studio/reader/WidgetReader.h"
#include "ui/Button.h"
#include "ui/CheckBox.h"
#include "ui/ImageView.h"
#include "ui/Layout.h"
#include "ui/LoadingBar.h"
#include "ui/ScrollView.h"
#include "ui/Slider.h"
#include "ui/TextAtlas.h"
#include "ui/TextBMFont.h"
#include "ui/UIText.h"
#include "ui/UITextField.h"
#include "ui/Widget.h"

#include <cstring>

namespace ccs {

using cc::ui::Widget;

namespace {

using TexType = Widget::TextureResType;

// Shorthand for the shared helper. A parameter named dic would hide it, which is why createWidget
// calls its own parameter dict.
DictionaryHelper* dic()
{
    return DictionaryHelper::getInstance();
}

// Tells an absent key from one that holds the default. The setters use it where writing a default
// would change the widget for the worse, such as a scale of 0.
bool has(const rapidjson::Value& options, const char* key)
{
    return dic()->checkObjectExist_json(options, key);
}

// The fallback goes to the helper, so callers need has() only when an absent key must leave the
// widget untouched.
int intOf(const rapidjson::Value& options, const char* key, int def = 0)
{
    return dic()->getIntValue_json(options, key, def);
}

float floatOf(const rapidjson::Value& options, const char* key, float def = 0.0f)
{
    return dic()->getFloatValue_json(options, key, def);
}

bool boolOf(const rapidjson::Value& options, const char* key, bool def = false)
{
    return dic()->getBooleanValue_json(options, key, def);
}

// The helper hands back a raw C string that may be null, so toString turns it into a std::string
// with def as the fallback.
std::string stringOf(const rapidjson::Value& options, const char* key, const char* def = "")
{
    return DictionaryHelper::toString(dic()->getStringValue_json(options, key), def);
}

// A colour component: the low 8 bits of the number.
uint8_t byteOf(const rapidjson::Value& options, const char* key, int def)
{
    // Going through unsigned makes the mask well defined for negative numbers too: 300 gives 44
    // and -1 gives 255. Values wrap and are not clamped.
    return static_cast<uint8_t>(static_cast<unsigned>(intOf(options, key, def)) & 0xffu);
}

// The fallback applies to each component on its own: with def 255 and only a red of 10 in the
// file, the colour is (10, 255, 255).
cc::Color3B colorOf(const rapidjson::Value& options, const char* r, const char* g, const char* b, int def)
{
    return cc::Color3B(byteOf(options, r, def), byteOf(options, g, def), byteOf(options, b, def));
}

// Insets left out of the file read as 0. The callers ask for them only when nine-slice drawing is
// on.
cc::Rect capInsetsOf(const rapidjson::Value& options)
{
    return cc::Rect(floatOf(options, "capInsetsX"), floatOf(options, "capInsetsY"),
                    floatOf(options, "capInsetsWidth"), floatOf(options, "capInsetsHeight"));
}

// Must agree with imageName: PLIST goes with a bare sprite frame name, LOCAL with a path that has
// the file's directory in front.
TexType texTypeOf(bool merged)
{
    return merged ? TexType::PLIST : TexType::LOCAL;
}

// The design size of a file: the window's when either side is not positive.
void storeDesignSize(const char* fileName, float width, float height)
{
    // One bad side discards both: 960 x 0 stores the whole window size, not 960 by the window's
    // height.
    const cc::Size size =
        (width <= 0 || height <= 0) ? cc::Director::getInstance()->getWinSize() : cc::Size(width, height);
    GUIReader::getInstance()->storeFileDesignSize(fileName, size);
}

} // namespace

// Merged images are looked up by frame name in the sprite sheets createWidget loaded, so they take
// no directory. An empty name stays empty, since a prefix would turn "no image" into the path of a
// directory. Otherwise the two are joined as they stand: "ui/" and "a.png" give "ui/a.png", so the
// directory must already end in its separator.
std::string WidgetPropertiesReader0250::imageName(const rapidjson::Value& options, const char* key, bool merged) const
{
    std::string name = stringOf(options, key);
    if (merged || name.empty())
        return name;
    return _filePath + name;
}

// The order matters: the directory is needed by the sheets and the image names, the sheets must be
// in the cache before widgets ask for their frames, and the actions need the finished tree.
// Returns null when the root's class name is not known.
Widget* WidgetPropertiesReader0250::createWidget(const rapidjson::Value& dict, const char* fullPath,
                                                 const char* fileName)
{
    // A null path becomes an empty one, because a std::string can't be assigned from a null
    // pointer.
    _filePath = fullPath ? fullPath : "";

    const int textureCount = dic()->getArrayCount_json(dict, "textures");
    for (int i = 0; i < textureCount; ++i) {
        // An entry that yields no string is skipped, as appending a null pointer to the path would
        // be undefined.
        if (const char* file = dic()->getStringValueFromArray_json(dict, "textures", i))
            cc::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(_filePath + file);
    }

    // These stay as the file gives them. The fallback to the window size affects only the size
    // stored for the file, not the one a root layout may take below.
    const float designWidth = floatOf(dict, "designWidth");
    const float designHeight = floatOf(dict, "designHeight");
    storeDesignSize(fileName, designWidth, designHeight);

    Widget* widget = widgetFromJsonDictionary(dic()->getSubDictionary_json(dict, "widgetTree"));
    // A root layout that the file left without a size takes the design size.
    if (widget && widget->getContentSize().equals(cc::Size(0, 0)) && dynamic_cast<cc::ui::Layout*>(widget))
        widget->setContentSize(cc::Size(designWidth, designHeight));

    // Runs after the whole tree exists, so that the animations can be tied to widgets under this
    // root.
    ActionManagerEx::getInstance()->initWithDictionary(fileName, dic()->getSubDictionary_json(dict, "animation"),
                                                       widget);
    return widget;
}

// Reads one node and, through recursion, the nodes below it. The class name decides both the type
// created and the setter called. The setters downcast with static_cast and don't check, so a new
// branch must pair a type with a setter written for that type or for one of its bases. Some names
// are aliases: "TextButton" makes a Button and "TextArea" a Text.
Widget* WidgetPropertiesReader0250::widgetFromJsonDictionary(const rapidjson::Value& data)
{
    using namespace cc::ui;
    const std::string classname = stringOf(data, "classname");
    const rapidjson::Value& options = dic()->getSubDictionary_json(data, "options");

    Widget* widget = nullptr;
    if (classname == "Button" || classname == "TextButton") {
        widget = Button::create();
        setPropsForButtonFromJsonDictionary(widget, options);
    } else if (classname == "CheckBox") {
        widget = CheckBox::create();
        setPropsForCheckBoxFromJsonDictionary(widget, options);
    } else if (classname == "Label" || classname == "TextArea") {
        widget = Text::create();
        setPropsForLabelFromJsonDictionary(widget, options);
    } else if (classname == "LabelAtlas") {
        widget = TextAtlas::create();
        setPropsForLabelAtlasFromJsonDictionary(widget, options);
    } else if (classname == "LoadingBar") {
        widget = LoadingBar::create();
        setPropsForLoadingBarFromJsonDictionary(widget, options);
    } else if (classname == "ScrollView" || classname == "DragPanel") {
        widget = ScrollView::create();
        setPropsForScrollViewFromJsonDictionary(widget, options);
    } else if (classname == "TextField") {
        widget = TextField::create();
        setPropsForTextFieldFromJsonDictionary(widget, options);
    } else if (classname == "ImageView") {
        widget = ImageView::create();
        setPropsForImageViewFromJsonDictionary(widget, options);
    } else if (classname == "Panel") {
        widget = Layout::create();
        setPropsForLayoutFromJsonDictionary(widget, options);
    } else if (classname == "Slider") {
        widget = Slider::create();
        setPropsForSliderFromJsonDictionary(widget, options);
    } else if (classname == "LabelBMFont") {
        widget = TextBMFont::create();
        setPropsForLabelBMFontFromJsonDictionary(widget, options);
    }
    // A class name that matched no branch ends here, before the children are read, so the whole
    // subtree is dropped. The parent skips the null and goes on with the next child.
    if (!widget)
        return nullptr;

    // Children are added in file order, after the parent has its own properties. Each child
    // arrives with its own subtree already built. A parent of any kind gets them through plain
    // addChild.
    const int childCount = dic()->getArrayCount_json(data, "children");
    for (int i = 0; i < childCount; ++i) {
        if (Widget* child = widgetFromJsonDictionary(dic()->getSubDictionary_json(data, "children", i)))
            widget->addChild(child);
    }
    return widget;
}

// The first half of each widget's setup. Size, tags, touch, name, position and z order are written
// even when absent, so a missing "touchAble" turns touch off and a missing "x" means 0. The
// guarded properties keep the widget's current value instead. It runs before the class's own
// options so that those can override it, as a nine-slice size does with "width" and "height".
void WidgetPropertiesReader0250::setPropsForWidgetFromJsonDictionary(Widget* widget, const rapidjson::Value& options)
{
    // Set ahead of the size, so that the size call below already works under the mode the file
    // asks for.
    if (has(options, "ignoreSize"))
        widget->ignoreContentAdaptWithSize(boolOf(options, "ignoreSize"));
    widget->setContentSize(cc::Size(floatOf(options, "width"), floatOf(options, "height")));
    widget->setTag(intOf(options, "tag"));
    widget->setActionTag(intOf(options, "actiontag"));
    widget->setTouchEnabled(boolOf(options, "touchAble"));
    widget->setName(stringOf(options, "name", "default"));
    widget->setPosition(cc::Vec2(floatOf(options, "x"), floatOf(options, "y")));
    // Guarded because the fallback of 0 would shrink the widget to nothing.
    if (has(options, "scaleX"))
        widget->setScaleX(floatOf(options, "scaleX"));
    if (has(options, "scaleY"))
        widget->setScaleY(floatOf(options, "scaleY"));
    if (has(options, "rotation"))
        widget->setRotation(floatOf(options, "rotation"));
    // Guarded because the fallback of false would hide a widget whose file says nothing about it.
    if (has(options, "visible"))
        widget->setVisible(boolOf(options, "visible"));
    widget->setLocalZOrder(intOf(options, "ZOrder"));
}

// The second half of each widget's setup, called last by the setters here, once textures and text
// are in place.
void WidgetPropertiesReader0250::setColorPropsForWidgetFromJsonDictionary(Widget* widget,
                                                                          const rapidjson::Value& options)
{
    // Guarded, since the fallback of 0 would make the widget fully transparent.
    if (has(options, "opacity"))
        widget->setOpacity(byteOf(options, "opacity", 0));
    // Absent components count as 255, which together make white, a colour that leaves the textures
    // untinted.
    widget->setColor(colorOf(options, "colorR", "colorG", "colorB", 255));
    setAnchorPointForWidget(widget, options);
    const bool flipX = boolOf(options, "flipX");
    const bool flipY = boolOf(options, "flipY");
    widget->setFlippedX(flipX);
    widget->setFlippedY(flipY);
}

// Textures are loaded after the nine-slice mode is chosen, and the insets and size follow the
// textures.
void WidgetPropertiesReader0250::setPropsForButtonFromJsonDictionary(Widget* widget, const rapidjson::Value& options)
{
    setPropsForWidgetFromJsonDictionary(widget, options);
    auto* button = static_cast<cc::ui::Button*>(widget);
    const bool scale9 = boolOf(options, "scale9Enable");
    button->setScale9Enabled(scale9);
    const bool merged = boolOf(options, "useMergedTexture");
    button->loadTextures(imageName(options, "normal", merged), imageName(options, "pressed", merged),
                         imageName(options, "disabled", merged), texTypeOf(merged));
    if (scale9) {
        button->setCapInsets(capInsetsOf(options));
        // This size replaces the "width" and "height" set at the start. Both keys are needed; with
        // only one of them the earlier size stays.
        if (has(options, "scale9Width") && has(options, "scale9Height"))
            button->setContentSize(cc::Size(floatOf(options, "scale9Width"), floatOf(options, "scale9Height")));
    }
    // Uses the raw pointer and not stringOf, so that a button without "text" keeps its title
    // instead of getting an empty one.
    if (const char* text = dic()->getStringValue_json(options, "text"))
        button->setTitleText(text);
    // Written even when absent, in which case the title becomes white.
    button->setTitleColor(colorOf(options, "textColorR", "textColorG", "textColorB", 255));
    if (has(options, "fontSize"))
        button->setTitleFontSize(static_cast<float>(intOf(options, "fontSize")));
    if (has(options, "fontName"))
        button->setTitleFontName(stringOf(options, "fontName"));
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

// The texture arguments go by position: box, selected box, cross, disabled box, disabled cross.
// One flag covers the five, so they come either all from sprite sheets or all from separate files.
void WidgetPropertiesReader0250::setPropsForCheckBoxFromJsonDictionary(Widget* widget,
                                                                       const rapidjson::Value& options)
{
    setPropsForWidgetFromJsonDictionary(widget, options);
    auto* checkBox = static_cast<cc::ui::CheckBox*>(widget);
    const bool merged = boolOf(options, "useMergedTexture");
    checkBox->loadTextures(imageName(options, "backGroundBox", merged),
                           imageName(options, "backGroundBoxSelected", merged),
                           imageName(options, "frontCross", merged),
                           imageName(options, "backGroundBoxDisabled", merged),
                           imageName(options, "frontCrossDisabled", merged), texTypeOf(merged));
    // A missing "selectedState" leaves the box unselected.
    checkBox->setSelected(boolOf(options, "selectedState"));
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

void WidgetPropertiesReader0250::setPropsForImageViewFromJsonDictionary(Widget* widget,
                                                                        const rapidjson::Value& options)
{
    setPropsForWidgetFromJsonDictionary(widget, options);
    auto* imageView = static_cast<cc::ui::ImageView*>(widget);
    const bool scale9 = boolOf(options, "scale9Enable");
    imageView->setScale9Enabled(scale9);
    const bool merged = boolOf(options, "useMergedTexture");
    imageView->loadTexture(imageName(options, "fileName", merged), texTypeOf(merged));
    if (scale9) {
        // Set after loading the texture, and replaces the common "width" and "height" only if both
        // keys are there.
        if (has(options, "scale9Width") && has(options, "scale9Height"))
            imageView->setContentSize(cc::Size(floatOf(options, "scale9Width"), floatOf(options, "scale9Height")));
        imageView->setCapInsets(capInsetsOf(options));
    }
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

// The numbers are taken as alignments as they stand; one outside its set
// names no alignment, so the label keeps its current one.
void WidgetPropertiesReader0250::setPropsForLabelFromJsonDictionary(Widget* widget, const rapidjson::Value& options)
{
    setPropsForWidgetFromJsonDictionary(widget, options);
    auto* label = static_cast<cc::ui::Text*>(widget);
    label->setTouchScaleChangeEnabled(boolOf(options, "touchScaleEnable"));
    // Not guarded: a label without "text" ends up with an empty string, unlike a button, which
    // keeps its title.
    label->setString(stringOf(options, "text"));
    if (has(options, "fontSize"))
        label->setFontSize(intOf(options, "fontSize"));
    if (has(options, "fontName"))
        label->setFontName(stringOf(options, "fontName"));
    // The text area is taken as a pair; one side alone is ignored.
    if (has(options, "areaWidth") && has(options, "areaHeight"))
        label->setTextAreaSize(cc::Size(floatOf(options, "areaWidth"), floatOf(options, "areaHeight")));
    if (has(options, "hAlignment")) {
        const int align = intOf(options, "hAlignment");
        if (align >= 0 && align <= 2)
            label->setTextHorizontalAlignment(static_cast<cc::TextHAlignment>(align));
    }
    // Checked apart from the horizontal one, so a bad number in either does not cost the label the
    // other.
    if (has(options, "vAlignment")) {
        const int align = intOf(options, "vAlignment");
        if (align >= 0 && align <= 2)
            label->setTextVerticalAlignment(static_cast<cc::TextVAlignment>(align));
    }
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

void WidgetPropertiesReader0250::setPropsForLabelAtlasFromJsonDictionary(Widget* widget,
                                                                         const rapidjson::Value& options)
{
    setPropsForWidgetFromJsonDictionary(widget, options);
    auto* atlas = static_cast<cc::ui::TextAtlas*>(widget);
    // The five values are used together in one call, so one missing key means the atlas is not set
    // up at all. The common and colour properties still apply.
    const bool complete = has(options, "stringValue") && has(options, "charMapFile") && has(options, "itemWidth") &&
                          has(options, "itemHeight") && has(options, "startCharMap");
    // Tested before the directory is added, because afterwards an empty name would look like a
    // path. The character map has no merged form, so imageName is not used.
    const std::string charMap = stringOf(options, "charMapFile");
    if (complete && !charMap.empty()) {
        // A huge item size over a small scale factor saturates.
        const float scale = cc::Director::getInstance()->getContentScaleFactor();
        // Divides the file's item size by the content scale: 48 at a scale of 2 gives 24. At a
        // scale of 0.25, 1000000000 becomes 4000000000, which no 32-bit int can hold, and a plain
        // cast of it would be undefined.
        const int itemWidth = saturateToInt(static_cast<float>(intOf(options, "itemWidth")) / scale);
        const int itemHeight = saturateToInt(static_cast<float>(intOf(options, "itemHeight")) / scale);
        atlas->setProperty(stringOf(options, "stringValue"), _filePath + charMap, itemWidth, itemHeight,
                           stringOf(options, "startCharMap"));
    }
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

// The font file is named relative to the file's directory and there is no merged form, so the path
// is joined directly.
void WidgetPropertiesReader0250::setPropsForLabelBMFontFromJsonDictionary(Widget* widget,
                                                                          const rapidjson::Value& options)
{
    setPropsForWidgetFromJsonDictionary(widget, options);
    auto* label = static_cast<cc::ui::TextBMFont*>(widget);
    label->setFntFile(_filePath + stringOf(options, "fileName"));
    label->setString(stringOf(options, "text"));
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

// The number is taken as the direction; one outside LEFT and RIGHT names no
// direction, so the bar keeps its current one.
void WidgetPropertiesReader0250::setPropsForLoadingBarFromJsonDictionary(Widget* widget,
                                                                         const rapidjson::Value& options)
{
    setPropsForWidgetFromJsonDictionary(widget, options);
    auto* bar = static_cast<cc::ui::LoadingBar*>(widget);
    const bool merged = boolOf(options, "useMergedTexture");
    bar->loadTexture(imageName(options, "texture", merged), texTypeOf(merged));
    // An absent key reads as 0, which passes the check below and sets LEFT; only a number out of
    // range leaves the bar as it was.
    const int direction = intOf(options, "direction");
    if (direction == 0 || direction == 1)
        bar->setDirection(static_cast<cc::ui::LoadingBar::Direction>(direction));
    bar->setPercent(static_cast<float>(intOf(options, "percent")));
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

// The bar texture is optional, while the ball and progress textures are loaded in any case, with
// empty names for absent keys.
void WidgetPropertiesReader0250::setPropsForSliderFromJsonDictionary(Widget* widget, const rapidjson::Value& options)
{
    setPropsForWidgetFromJsonDictionary(widget, options);
    auto* slider = static_cast<cc::ui::Slider*>(widget);
    const bool scale9 = boolOf(options, "barTextureScale9Enable");
    slider->setScale9Enabled(scale9);
    const bool merged = boolOf(options, "useMergedTexture");
    if (has(options, "barFileName")) {
        slider->loadBarTexture(imageName(options, "barFileName", merged), texTypeOf(merged));
        // Only the width comes from the file; the height is whatever the slider has once the bar
        // is loaded. With a length of 200 and a current height of 20 the result is 200 x 20. A
        // file without "barFileName" does not reach this, so its "length" has no effect.
        if (scale9)
            slider->setContentSize(cc::Size(floatOf(options, "length"), slider->getContentSize().height));
    }
    slider->loadSlidBallTextures(imageName(options, "ballNormal", merged), imageName(options, "ballPressed", merged),
                                 imageName(options, "ballDisabled", merged), texTypeOf(merged));
    slider->setPercent(intOf(options, "percent"));
    slider->loadProgressBarTexture(imageName(options, "progressBarFileName", merged), texTypeOf(merged));
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

void WidgetPropertiesReader0250::setPropsForTextFieldFromJsonDictionary(Widget* widget,
                                                                        const rapidjson::Value& options)
{
    setPropsForWidgetFromJsonDictionary(widget, options);
    auto* field = static_cast<cc::ui::TextField*>(widget);
    // Guarded, so a field without the key keeps its placeholder, whereas the text below is always
    // written and may become empty.
    if (has(options, "placeHolder"))
        field->setPlaceHolder(stringOf(options, "placeHolder"));
    field->setString(stringOf(options, "text"));
    if (has(options, "fontSize"))
        field->setFontSize(intOf(options, "fontSize"));
    if (has(options, "fontName"))
        field->setFontName(stringOf(options, "fontName"));
    // Both sides are needed for a touch area; one alone is ignored.
    if (has(options, "touchSizeWidth") && has(options, "touchSizeHeight"))
        field->setTouchSize(cc::Size(floatOf(options, "touchSizeWidth"), floatOf(options, "touchSizeHeight")));
    // The switch is written either way, so an absent key turns the limit off. The number itself is
    // read only when the limit is on.
    const bool maxLengthEnabled = boolOf(options, "maxLengthEnable");
    field->setMaxLengthEnabled(maxLengthEnabled);
    if (maxLengthEnabled)
        field->setMaxLength(intOf(options, "maxLength"));
    // Same pattern as the length limit: the mode is always written, the mask text only when the
    // mode is on.
    const bool passwordEnabled = boolOf(options, "passwordEnable");
    field->setPasswordEnabled(passwordEnabled);
    if (passwordEnabled)
        field->setPasswordStyleText(stringOf(options, "passwordStyleText").c_str());
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

// The number is taken as the colour type; one outside NONE, SOLID and
// GRADIENT names no type, so the layout keeps its current one.
void WidgetPropertiesReader0250::setPropsForLayoutFromJsonDictionary(Widget* widget, const rapidjson::Value& options)
{
    using cc::ui::Layout;
    // Also runs for scroll views, whose setter starts by calling this one, so the widget may be
    // more than a plain layout.
    setPropsForWidgetFromJsonDictionary(widget, options);
    auto* layout = static_cast<Layout*>(widget);
    // A scroll view keeps the clipping it was created with. Without this test, a scroll view whose
    // file has no "clipAble" would have clipping switched off.
    if (!dynamic_cast<cc::ui::ScrollView*>(widget))
        layout->setClippingEnabled(boolOf(options, "clipAble"));
    const bool scale9 = boolOf(options, "backGroundScale9Enable");
    layout->setBackGroundImageScale9Enabled(scale9);
    layout->setBackGroundColorVector(cc::Vec2(floatOf(options, "vectorX"), floatOf(options, "vectorY")));
    const int colorType = intOf(options, "colorType");
    if (colorType >= 0 && colorType <= 2)
        layout->setBackGroundColorType(static_cast<Layout::BackGroundColorType>(colorType));
    // The pair of gradient colours and the single solid colour are both stored whatever the type
    // is; the colour type set above decides which of them applies.
    layout->setBackGroundColor(colorOf(options, "bgStartColorR", "bgStartColorG", "bgStartColorB", 0),
                               colorOf(options, "bgEndColorR", "bgEndColorG", "bgEndColorB", 0));
    layout->setBackGroundColor(colorOf(options, "bgColorR", "bgColorG", "bgColorB", 0));
    // An absent opacity reads as 0, so a background colour shows only if the file also gives it an
    // opacity. This is separate from the widget's own "opacity", which is left alone when absent.
    layout->setBackGroundColorOpacity(byteOf(options, "bgColorOpacity", 0));
    const bool merged = boolOf(options, "useMergedTexture");
    layout->setBackGroundImage(imageName(options, "backGroundImage", merged), texTypeOf(merged));
    if (scale9)
        layout->setBackGroundImageCapInsets(capInsetsOf(options));
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

// The panel's properties first. The direction is taken as it stands; one
// outside the four (a huge float saturates first) names none, so the view
// keeps its current one.
void WidgetPropertiesReader0250::setPropsForScrollViewFromJsonDictionary(Widget* widget,
                                                                         const rapidjson::Value& options)
{
    using cc::ui::ScrollView;
    setPropsForLayoutFromJsonDictionary(widget, options);
    auto* view = static_cast<ScrollView*>(widget);
    // Follows the panel's properties because they set the size of the view itself, the window onto
    // this inner container.
    view->setInnerContainerSize(cc::Size(floatOf(options, "innerWidth"), floatOf(options, "innerHeight")));
    // Read as a float, so it may exceed the int range, where a plain cast would be undefined. A
    // value of 1e20 saturates to an int far above 3, fails the range check and is ignored.
    const int direction = saturateToInt(floatOf(options, "direction"));
    if (direction >= 0 && direction <= 3)
        view->setDirection(static_cast<ScrollView::Direction>(direction));
    view->setBounceEnabled(boolOf(options, "bounceEnable"));
    // The panel setter has applied these already. They are plain assignments from the same
    // options, so a second pass gives the same result.
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

// Does nothing: options are applied by the setters above, chosen by class name, and not through a
// reader object.
void WidgetPropertiesReader0250::setPropsForAllWidgetFromJsonDictionary(WidgetReaderProtocol*, Widget*,
                                                                        const rapidjson::Value&)
{
}

// Custom options are ignored, and the widget stays as the caller passed it.
void WidgetPropertiesReader0250::setPropsForAllCustomWidgetFromJsonDictionary(const std::string&, Widget*,
                                                                              const rapidjson::Value&)
{
}

// This reader builds from JSON only. The null result means no widget was made, and neither the
// loader nor the node is touched.
Widget* WidgetPropertiesReader0250::createWidgetFromBinary(CompactLoader*, stExpCompactNode*, const char*)
{
    return nullptr;
}

// Null for a single node too, matching createWidgetFromBinary.
Widget* WidgetPropertiesReader0250::widgetFromBinary(CompactLoader*, stExpCompactNode*)
{
    return nullptr;
}

// Leaves the widget unchanged, since this class makes none from binary data.
void WidgetPropertiesReader0250::setPropsForAllWidgetFromBinary(WidgetReaderProtocol*, Widget*, CompactLoader*,
                                                                stExpCompactNode*)
{
}

} // namespace ccs
