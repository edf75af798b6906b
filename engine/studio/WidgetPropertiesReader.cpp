/*
 * Turns an exported interface file, in JSON or compact form, into a tree of widgets. The two entry
 * points load the listed sprite sheets, record the file's design size, build the tree and hand the
 * animation section to the action manager together with the root. For each node, the class name
 * selects a widget and a reader from the object factory, the reader applies the options, and the
 * children are built by recursion. Both forms share `attachChild` and the handling of
 * script-defined classes.
 */
#include "studio/WidgetPropertiesReader.h"

#include "2d/SpriteFrameCache.h"
#include "base/ObjectFactory.h"
#include "base/Utils.h"
#include "director/Director.h"
#include "studio/ActionManagerEx.h"
#include "studio/CompactLoader.h"
#include "studio/DictionaryHelper.h"
#include "studio/GUIReader.h"
#include "studio/reader/WidgetReaderProtocol.h"
#include "ui/Button.h"
#include "ui/CheckBox.h"
#include "ui/ImageView.h"
#include "ui/Layout.h"
#include "ui/ListView.h"
#include "ui/LoadingBar.h"
#include "ui/PageView.h"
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

// Translates older or editor-side names to widget class names. Others pass through unchanged,
// which lets a script-defined class reach the factory under its own name.
std::string WidgetPropertiesReader::getGUIClassName(const std::string& name)
{
    if (name == "Panel")
        return "Layout";
    if (name == "TextArea" || name == "Label")
        return "Text";
    if (name == "TextButton")
        return "Button";
    if (name == "LabelAtlas")
        return "TextAtlas";
    if (name == "LabelBMFont")
        return "TextBMFont";
    return name;
}

Widget* WidgetPropertiesReader::createGUI(const std::string& classname)
{
    cc::Ref* object = cc::ObjectFactory::getInstance()->createObject(getGUIClassName(classname));
    // Null when the factory has nothing under the name or the object is not a widget; callers have
    // to check.
    return dynamic_cast<Widget*>(object);
}

std::string WidgetPropertiesReader::getWidgetReaderClassName(const std::string& classname)
{
    // The name is translated first, so "TextArea" and "Label" both lead to "TextReader".
    return getGUIClassName(classname) + "Reader";
}

// Finds the reader by the object's actual type, for classes whose name has no reader. The order of
// the tests matters: scrolling containers are layouts too, so `Layout` is tested after them, or
// they would get the plain layout reader and lose their own options.
std::string WidgetPropertiesReader::getWidgetReaderClassName(Widget* widget)
{
    using namespace cc::ui;
    // Reached with null when the widget could not be created, since the callers look up the reader
    // before they check the widget.
    if (!widget)
        return "";
    if (dynamic_cast<Button*>(widget))
        return "ButtonReader";
    if (dynamic_cast<CheckBox*>(widget))
        return "CheckBoxReader";
    if (dynamic_cast<ImageView*>(widget))
        return "ImageViewReader";
    if (dynamic_cast<TextAtlas*>(widget))
        return "TextAtlasReader";
    if (dynamic_cast<TextBMFont*>(widget))
        return "TextBMFontReader";
    if (dynamic_cast<Text*>(widget))
        return "TextReader";
    if (dynamic_cast<LoadingBar*>(widget))
        return "LoadingBarReader";
    if (dynamic_cast<Slider*>(widget))
        return "SliderReader";
    if (dynamic_cast<TextField*>(widget))
        return "TextFieldReader";
    if (dynamic_cast<ListView*>(widget))
        return "ListViewReader";
    if (dynamic_cast<PageView*>(widget))
        return "PageViewReader";
    if (dynamic_cast<ScrollView*>(widget))
        return "ScrollViewReader";
    if (dynamic_cast<Layout*>(widget))
        return "LayoutReader";
    // A widget of no listed kind still gets the properties common to widgets.
    return "WidgetReader";
}

WidgetReaderProtocol* WidgetPropertiesReader::createWidgetReaderProtocol(const std::string& classname)
{
    // Whatever the factory holds under the name is used only when it is a
    // widget reader.
    cc::Ref* object = cc::ObjectFactory::getInstance()->createObject(classname);
    return dynamic_cast<WidgetReaderProtocol*>(object);
}

void WidgetPropertiesReader::setAnchorPointForWidget(Widget* widget, const rapidjson::Value& options)
{
    DictionaryHelper* h = DictionaryHelper::getInstance();
    const bool hasX = h->checkObjectExist_json(options, "anchorPointX");
    const bool hasY = h->checkObjectExist_json(options, "anchorPointY");
    // With neither coordinate in the file the anchor the widget already has is left alone.
    if (!widget || (!hasX && !hasY))
        return;
    const cc::Vec2 current = widget->getAnchorPoint();
    // A coordinate missing from the file keeps its current value: with only anchorPointX = 0 and a
    // current anchor of (0.5, 0.5), the result is (0, 0.5).
    const float x = hasX ? h->getFloatValue_json(options, "anchorPointX") : current.x;
    const float y = hasY ? h->getFloatValue_json(options, "anchorPointY") : current.y;
    widget->setAnchorPoint(cc::Vec2(x, y));
}

// The design size of a file: the window's when either side is not positive.
static void uaStoreDesignSize(const char* fileName, float width, float height)
{
    // The two sides are replaced together: a file with width 960 and height 0 gets the whole
    // window size, not 960 by the window's height.
    const cc::Size size =
        (width <= 0 || height <= 0) ? cc::Director::getInstance()->getWinSize() : cc::Size(width, height);
    GUIReader::getInstance()->storeFileDesignSize(fileName, size);
}

// A root layout that the file left without a size takes the design size.
static void uaSizeRootLayout(Widget* widget, float width, float height)
{
    // Only an exact zero size counts as missing, and a root that is not a layout keeps its size
    // even then.
    if (widget && widget->getContentSize().equals(cc::Size(0, 0)) && dynamic_cast<cc::ui::Layout*>(widget))
        widget->setContentSize(cc::Size(width, height));
}

Widget* WidgetPropertiesReader0300::createWidget(const rapidjson::Value& dic, const char* fullPath,
                                                 const char* fileName)
{
    DictionaryHelper* h = DictionaryHelper::getInstance();
    // Kept as a member because it prefixes the texture names below; a null path becomes an empty
    // prefix.
    _filePath = fullPath ? fullPath : "";

    // The sprite sheets are loaded before the tree is built, so that frames named in widget
    // options can already be found in the cache.
    const int textureCount = h->getArrayCount_json(dic, "textures");
    for (int i = 0; i < textureCount; ++i) {
        const char* file = h->getStringValueFromArray_json(dic, "textures", i);
        if (file)
            cc::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(_filePath + file);
    }

    const float designWidth = h->getFloatValue_json(dic, "designWidth");
    const float designHeight = h->getFloatValue_json(dic, "designHeight");
    uaStoreDesignSize(fileName, designWidth, designHeight);

    Widget* widget = widgetFromJsonDictionary(h->getSubDictionary_json(dic, "widgetTree"));
    // Done after the tree is built, when the reader has applied whatever size the file gives the
    // root.
    uaSizeRootLayout(widget, designWidth, designHeight);

    // The animation section comes last because it is given the finished root, which is null if the
    // tree could not be built.
    ActionManagerEx::getInstance()->initWithDictionary(fileName, h->getSubDictionary_json(dic, "animation"), widget);
    return widget;
}

Widget* WidgetPropertiesReader0300::widgetFromJsonDictionary(const rapidjson::Value& dic)
{
    DictionaryHelper* h = DictionaryHelper::getInstance();
    const std::string classname = DictionaryHelper::toString(h->getStringValue_json(dic, "classname"));
    const rapidjson::Value& options = h->getSubDictionary_json(dic, "options");

    Widget* widget = createGUI(classname);
    // Looks for a reader under the class's own name first. That lookup does not depend on the
    // widget, so the widget is checked separately before its options are applied.
    if (WidgetReaderProtocol* reader = createWidgetReaderProtocol(getWidgetReaderClassName(classname))) {
        if (widget)
            setPropsForAllWidgetFromJsonDictionary(reader, widget, options);
    } else {
        // A class without a reader of its own name (a script-defined widget):
        // the reader of its widget kind, then the script's handler.
        WidgetReaderProtocol* kindReader = createWidgetReaderProtocol(getWidgetReaderClassName(widget));
        if (kindReader && widget) {
            setPropsForAllWidgetFromJsonDictionary(kindReader, widget, options);
            const char* custom = h->getStringValue_json(options, "customProperty", "");
            rapidjson::Document customDoc;
            // The custom properties are JSON text stored inside a string, hence the second parse.
            // The empty default gives `strlen` a valid string when the option is absent.
            cc::parseJsonDocument(customDoc, custom, std::strlen(custom));
            // Runs after the kind's reader, so a script handler sees the standard properties
            // applied and can change them.
            setPropsForAllCustomWidgetFromJsonDictionary(classname, widget, customDoc);
        }
    }
    // Without a widget the whole branch is dropped; its children are not visited.
    if (!widget)
        return nullptr;

    // Children follow the parent's own properties because `attachChild` may shift them by the
    // parent's anchor, which has to be final by then. Each child arrives with its own subtree
    // complete.
    const int childCount = h->getArrayCount_json(dic, "children");
    for (int i = 0; i < childCount; ++i) {
        Widget* child = widgetFromJsonDictionary(h->getSubDictionary_json(dic, "children", i));
        if (child)
            attachChild(widget, child);
    }
    return widget;
}

// Chooses how a child joins its parent. Page and list views are asked about before `Layout`, since
// they are layouts as well and would otherwise take their children as ordinary ones instead of
// pages or items.
void WidgetPropertiesReader0300::attachChild(Widget* widget, Widget* child)
{
    using namespace cc::ui;
    if (auto* pageView = dynamic_cast<PageView*>(widget)) {
        // Every child would become a page, but a page must be a layout: any
        // other widget is added as an ordinary child instead of being miscast.
        if (auto* page = dynamic_cast<Layout*>(child))
            pageView->addPage(page);
        else
            pageView->addChild(child);
    } else if (auto* listView = dynamic_cast<ListView*>(widget)) {
        listView->pushBackCustomItem(child);
    } else if (dynamic_cast<Layout*>(widget)) {
        widget->addChild(child);
    } else {
        // A widget that lays out nothing places its children from its anchor.
        if (child->getPositionType() == Widget::PositionType::PERCENT)
            child->setPositionPercent(child->getPositionPercent() + widget->getAnchorPoint());
        // The file's positions count from the parent's anchor, while a child's position counts
        // from the parent's corner. In a 200 by 100 parent anchored at (0.5, 0.5), a child at (0,
        // 0) moves to (100, 50).
        child->setPosition(child->getPosition() + widget->getAnchorPointInPoints());
        widget->addChild(child);
    }
}

void WidgetPropertiesReader0300::setPropsForAllWidgetFromJsonDictionary(WidgetReaderProtocol* reader,
                                                                        Widget* widget,
                                                                        const rapidjson::Value& options)
{
    if (reader && widget)
        reader->setPropsFromJsonDictionary(widget, options);
}

void WidgetPropertiesReader0300::setPropsForAllCustomWidgetFromJsonDictionary(const std::string& classType,
                                                                              Widget* widget,
                                                                              const rapidjson::Value& customOptions)
{
    // A handler consists of an object and a member function, registered under the same class name
    // in two maps. If either is missing or null, the widget keeps just what its kind's reader gave
    // it.
    GUIReader* guiReader = GUIReader::getInstance();
    const auto& objects = guiReader->getParseObjectMap();
    const auto& selectors = guiReader->getParseCallBackMap();
    auto object = objects.find(classType);
    auto selector = selectors.find(classType);
    if (object == objects.end() || selector == selectors.end() || !object->second || !selector->second)
        return;
    (object->second->*(selector->second))(classType, widget, customOptions);
}

Widget* WidgetPropertiesReader0300::createWidgetFromBinary(CompactLoader* loader, stExpCompactNode* root,
                                                           const char* fileName)
{
    float designWidth = 0.0f;
    float designHeight = 0.0f;
    Widget* widget = nullptr;

    // A null root, or one without children, gives a count of 0, so the loop is skipped and null is
    // returned.
    stExpCompactNode* members = root ? root->getChildren(loader) : nullptr;
    const int count = members ? root->getChildCount() : 0;
    stExpCompactNode* animation = nullptr;
    for (int i = 0; i < count; ++i) {
        stExpCompactNode& member = members[i];
        const char* key = member.getName(loader);
        // Members are handled in file order, and the tree uses the design size read so far. The
        // two design members therefore have to stand before "widgetTree"; until they are read the
        // size is 0 by 0, for which the window size is recorded.
        if (std::strcmp(key, "textures") == 0) {
            stExpCompactNode* items = member.getChildren(loader);
            const int itemCount = items ? member.getChildCount() : 0;
            for (int j = 0; j < itemCount; ++j)
                cc::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(items[j].getValue(loader));
        } else if (std::strcmp(key, "designWidth") == 0) {
            designWidth = static_cast<float>(cc::utils::atof(member.getValue(loader)));
        } else if (std::strcmp(key, "designHeight") == 0) {
            designHeight = static_cast<float>(cc::utils::atof(member.getValue(loader)));
        } else if (std::strcmp(key, "widgetTree") == 0) {
            uaStoreDesignSize(fileName, designWidth, designHeight);
            // A tree member of another type builds nothing, and the root stays null.
            if (member.getType(loader) == kCompactObject)
                widget = widgetFromBinary(loader, &member);
            uaSizeRootLayout(widget, designWidth, designHeight);
        } else if (std::strcmp(key, "animation") == 0 && !animation) {
            // Only remembered here, because the animation needs the root widget and may stand
            // before the tree in the file. Of several such members the first counts.
            animation = &member;
        }
    }
    // Unlike the tree, the animation section is optional: without one the action manager is not
    // called.
    if (animation)
        ActionManagerEx::getInstance()->initWithBinary(fileName, widget, loader, animation);
    return widget;
}

Widget* WidgetPropertiesReader0300::widgetFromBinary(CompactLoader* loader, stExpCompactNode* node)
{
    std::string classname;
    Widget* widget = nullptr;
    stExpCompactNode* children = nullptr;
    stExpCompactNode* options = nullptr;

    // The first pass creates the widget and just notes where the options and children are. They
    // are used after the loop, so the order of these members in the file does not matter.
    stExpCompactNode* members = node ? node->getChildren(loader) : nullptr;
    const int count = members ? node->getChildCount() : 0;
    for (int i = 0; i < count; ++i) {
        const char* key = members[i].getName(loader);
        if (std::strcmp(key, "classname") == 0) {
            const char* value = members[i].getValue(loader);
            // An empty class name creates nothing, and the node then ends as null like one with no
            // class name at all.
            if (value[0] != '\0') {
                classname = value;
                widget = createGUI(classname);
            }
        } else if (std::strcmp(key, "children") == 0) {
            children = &members[i];
        } else if (std::strcmp(key, "options") == 0) {
            options = &members[i];
        }
    }

    // Readers walk the options node: without one there is nothing to apply.
    if (WidgetReaderProtocol* reader = createWidgetReaderProtocol(getWidgetReaderClassName(classname))) {
        if (widget && options)
            setPropsForAllWidgetFromBinary(reader, widget, loader, options);
    } else {
        // Here, too, the widget may still be null; it is tested together with the reader on the
        // next line.
        WidgetReaderProtocol* kindReader = createWidgetReaderProtocol(getWidgetReaderClassName(widget));
        if (kindReader && widget) {
            if (options)
                setPropsForAllWidgetFromBinary(kindReader, widget, loader, options);
            const char* custom = "";
            // Searches the options for the custom JSON text and stops at the first match. Without
            // one, the empty text is parsed and the script's handler is still called, as in the
            // JSON form.
            stExpCompactNode* props = options ? options->getChildren(loader) : nullptr;
            const int propCount = props ? options->getChildCount() : 0;
            for (int i = 0; i < propCount; ++i) {
                if (std::strcmp(props[i].getName(loader), "customProperty") == 0) {
                    custom = props[i].getValue(loader);
                    break;
                }
            }
            rapidjson::Document customDoc;
            cc::parseJsonDocument(customDoc, custom, std::strlen(custom));
            setPropsForAllCustomWidgetFromJsonDictionary(classname, widget, customDoc);
        }
    }
    if (!widget)
        return nullptr;

    // Only an array is taken as a list of children; a member of another type counts as having
    // none.
    if (children && children->getType(loader) == kCompactArray) {
        stExpCompactNode* items = children->getChildren(loader);
        const int itemCount = items ? children->getChildCount() : 0;
        for (int i = 0; i < itemCount; ++i) {
            // Elements that are not objects cannot describe a widget and are skipped without
            // ending the loop.
            if (items[i].getType(loader) != kCompactObject)
                continue;
            // A child that could not be built is left out, and its siblings still join the parent.
            if (Widget* child = widgetFromBinary(loader, &items[i]))
                attachChild(widget, child);
        }
    }
    return widget;
}

void WidgetPropertiesReader0300::setPropsForAllWidgetFromBinary(WidgetReaderProtocol* reader, Widget* widget,
                                                                CompactLoader* loader, stExpCompactNode* options)
{
    // Does nothing unless both reader and widget exist. `options` is passed on unchecked, so
    // callers make sure that it is not null.
    if (reader && widget)
        reader->setPropsFromBinary(widget, loader, options);
}

} // namespace ccs
