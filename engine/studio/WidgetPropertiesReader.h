#pragma once
// Property readers: turn the parsed content of one UI file into a widget
// tree. The base holds what both file generations share (class-name
// mapping, creation by class name, the reader of a class or widget); the
// current generation creates every widget by class name and hands its
// options to the widget reader of that class, from JSON or from the compact
// binary form. A reader lives for the reading of one file.

#include "base/RapidJson.h"
#include "base/Ref.h"

#include <string>

namespace cc::ui {
class Widget;
}

namespace ccs {

class CompactLoader;
struct stExpCompactNode;
class WidgetReaderProtocol;

class WidgetPropertiesReader : public cc::Ref {
public:
    ~WidgetPropertiesReader() override = default;

    virtual cc::ui::Widget* createWidget(const rapidjson::Value& dic, const char* fullPath, const char* fileName) = 0;
    virtual cc::ui::Widget* widgetFromJsonDictionary(const rapidjson::Value& dic) = 0;
    virtual void setPropsForAllWidgetFromJsonDictionary(WidgetReaderProtocol* reader, cc::ui::Widget* widget,
                                                        const rapidjson::Value& options) = 0;
    virtual void setPropsForAllCustomWidgetFromJsonDictionary(const std::string& classType, cc::ui::Widget* widget,
                                                              const rapidjson::Value& customOptions) = 0;
    virtual cc::ui::Widget* createWidgetFromBinary(CompactLoader* loader, stExpCompactNode* root,
                                                   const char* fileName) = 0;
    virtual cc::ui::Widget* widgetFromBinary(CompactLoader* loader, stExpCompactNode* node) = 0;
    virtual void setPropsForAllWidgetFromBinary(WidgetReaderProtocol* reader, cc::ui::Widget* widget,
                                                CompactLoader* loader, stExpCompactNode* options) = 0;

    // Old class names mapped to the current ones ("Panel" -> "Layout" ...).
    static std::string getGUIClassName(const std::string& name);
    // A new widget of the mapped class, or null when the factory makes none
    // or makes something else.
    static cc::ui::Widget* createGUI(const std::string& classname);
    // The mapped class name followed by "Reader".
    static std::string getWidgetReaderClassName(const std::string& classname);
    // The reader name of the widget's class ("WidgetReader" for others, ""
    // for null).
    static std::string getWidgetReaderClassName(cc::ui::Widget* widget);
    // The factory's object of that name when it is a widget reader, else null.
    static WidgetReaderProtocol* createWidgetReaderProtocol(const std::string& classname);
    // Sets the anchor point from "anchorPointX"/"anchorPointY" when either is
    // present, keeping the current value for the absent one.
    static void setAnchorPointForWidget(cc::ui::Widget* widget, const rapidjson::Value& options);

protected:
    std::string _filePath;
};

// The current generation (files of version 250 and above).
class WidgetPropertiesReader0300 : public WidgetPropertiesReader {
public:
    WidgetPropertiesReader0300() = default;
    ~WidgetPropertiesReader0300() override = default;

    cc::ui::Widget* createWidget(const rapidjson::Value& dic, const char* fullPath, const char* fileName) override;
    cc::ui::Widget* widgetFromJsonDictionary(const rapidjson::Value& dic) override;
    void setPropsForAllWidgetFromJsonDictionary(WidgetReaderProtocol* reader, cc::ui::Widget* widget,
                                                const rapidjson::Value& options) override;
    void setPropsForAllCustomWidgetFromJsonDictionary(const std::string& classType, cc::ui::Widget* widget,
                                                      const rapidjson::Value& customOptions) override;
    cc::ui::Widget* createWidgetFromBinary(CompactLoader* loader, stExpCompactNode* root,
                                           const char* fileName) override;
    cc::ui::Widget* widgetFromBinary(CompactLoader* loader, stExpCompactNode* node) override;
    void setPropsForAllWidgetFromBinary(WidgetReaderProtocol* reader, cc::ui::Widget* widget, CompactLoader* loader,
                                        stExpCompactNode* options) override;

private:
    // Attaches a child by the parent's kind: a page, a list item, or a child.
    static void attachChild(cc::ui::Widget* widget, cc::ui::Widget* child);
};

} // namespace ccs
