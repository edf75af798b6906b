#pragma once
// The interface of the readers of UI files (JSON and compact binary JSON):
// each widget reader applies its widget's properties from one widget object.

#include "base/RapidJson.h"

namespace cc::ui {
class Widget;
}

namespace ccs {

class CompactLoader;
struct stExpCompactNode;

class WidgetReaderProtocol {
public:
    virtual ~WidgetReaderProtocol() {}
    // The properties of one JSON widget object.
    virtual void setPropsFromJsonDictionary(cc::ui::Widget* widget, const rapidjson::Value& options) = 0;
    // The properties of one widget node of a bound compact document.
    virtual void setPropsFromBinary(cc::ui::Widget* widget, CompactLoader* loader, stExpCompactNode* node) = 0;
};

} // namespace ccs
