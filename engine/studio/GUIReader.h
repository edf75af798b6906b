#pragma once
// Entry point for the UI editor's widget files, JSON and compact binary:
// picks the property reader of the file's version, keeps the directory of
// the file being read (the prefix of its resource names), records each
// file's design size, and holds the handlers of script-defined widget
// readers.

#include "base/ObjectFactory.h"
#include "base/RapidJson.h"
#include "base/Ref.h"
#include "base/Value.h"
#include "math/Geometry.h"

#include <map>
#include <string>

namespace cc::ui {
class Widget;
}

namespace ccs {

// A script-defined reader's handler: (class name, widget, custom-property
// document).
typedef void (cc::Ref::*SEL_ParseEvent)(const std::string&, cc::Ref*, const rapidjson::Value&);
#define parseselector(_SELECTOR) (ccs::SEL_ParseEvent)(&_SELECTOR)

class GUIReader : public cc::Ref {
public:
    // Created on first use; its construction registers the standard widget
    // classes and widget-reader classes with the object factory.
    static GUIReader* getInstance();
    // Releases the reader (a read in progress keeps it until it ends); the
    // next getInstance makes a new one.
    static void destroyInstance();

    // Reads a UI JSON file; the root widget (autoreleased) or null.
    cc::ui::Widget* widgetFromJsonFile(const char* fileName);
    // Reads a UI file in the compact binary form; the root widget or null.
    cc::ui::Widget* widgetFromBinaryFile(const char* fileName);

    // The integer form of a version text "a.b.c.d": a*1000 + b*100 + c*10 + d,
    // 0 for texts shorter than seven characters. Each part saturates, and so
    // does the sum.
    int getVersionInteger(const char* str);

    // The directory of the file being read, with its final "/".
    void setFilePath(const std::string& path) { _filePath = path; }
    const std::string& getFilePath() const { return _filePath; }

    // Records `size` under fileName + "width" and fileName + "height".
    void storeFileDesignSize(const char* fileName, const cc::Size& size);
    // The recorded design size of a file; (0, 0) when none was recorded.
    cc::Size getFileDesignSize(const char* fileName) const;

    // Registers a script-defined widget class: its creator with the object
    // factory, and `object`'s `callBack` as the handler of its custom
    // properties.
    void registerTypeAndCallBack(const std::string& classType, cc::ObjectFactory::Instance ins, cc::Ref* object,
                                 SEL_ParseEvent callBack);
    void registerTypeAndCallBack(const std::string& classType, const cc::ObjectFactory::InstanceFunc& ins,
                                 cc::Ref* object, SEL_ParseEvent callBack);

    const std::map<std::string, SEL_ParseEvent>& getParseCallBackMap() const { return _mapParseSelector; }
    const std::map<std::string, cc::Ref*>& getParseObjectMap() const { return _mapObject; }

protected:
    GUIReader();
    ~GUIReader() override;

    std::string _filePath;
    cc::ValueMap _fileDesignSizes;
    std::map<std::string, SEL_ParseEvent> _mapParseSelector;
    std::map<std::string, cc::Ref*> _mapObject;
};

} // namespace ccs
