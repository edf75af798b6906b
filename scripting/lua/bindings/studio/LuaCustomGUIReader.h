#pragma once
// A widget class defined by a script: the class name and two Lua functions,
// one that creates an instance and one that applies the custom properties
// the UI reader finds for a widget of that class.

#include "base/RapidJson.h"
#include "base/Ref.h"

#include <string>

namespace ccs {

class CustomGUIReader : public cc::Ref {
public:
    // A reader answering for `className` (autoreleased), registered at once
    // with the object factory and the UI reader. It takes over both handler
    // ids (0: none) and releases them when it dies. The UI reader keeps it
    // until another reader replaces it for the same class name.
    static CustomGUIReader* create(const std::string& className, int createFunc, int setPropsFunc);
    ~CustomGUIReader() override;

    bool init(const std::string& className, int createFunc, int setPropsFunc);

    // The widget the create function returns (null when it returns anything
    // else, fails or names no function).
    cc::Ref* createInstance();
    // Calls the set-properties function with (class name, widget, the
    // options as compact JSON text).
    void setCustomProps(const std::string& classType, cc::Ref* widget, const rapidjson::Value& customOptions);

    const std::string& getClassName() const { return _className; }

private:
    std::string _className;
    int _createFunc = 0;
    int _setPropsFunc = 0;
};

} // namespace ccs
