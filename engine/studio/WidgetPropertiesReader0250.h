#pragma once
// The old generation of UI JSON property readers: files whose version is
// below 250 (or that carry none). It knows a fixed set of widget classes and
// reads every property itself, one setter per class, from JSON only; its
// binary entries give nothing.

#include "studio/WidgetPropertiesReader.h"

namespace ccs {

class WidgetPropertiesReader0250 : public WidgetPropertiesReader {
public:
    WidgetPropertiesReader0250() = default;
    ~WidgetPropertiesReader0250() override = default;

    // The file's top level (textures, design size, root widget, animations),
    // as the current generation reads it.
    cc::ui::Widget* createWidget(const rapidjson::Value& dic, const char* fullPath, const char* fileName) override;
    // A widget object ("classname", "options", "children"); null for a class
    // outside the set, whose subtree is dropped.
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

    // Properties every widget has: size, tag, name, position, scale, ...
    virtual void setPropsForWidgetFromJsonDictionary(cc::ui::Widget* widget, const rapidjson::Value& options);
    // Opacity, colour, anchor point and flips.
    virtual void setColorPropsForWidgetFromJsonDictionary(cc::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForButtonFromJsonDictionary(cc::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForCheckBoxFromJsonDictionary(cc::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForImageViewFromJsonDictionary(cc::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForLabelFromJsonDictionary(cc::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForLabelAtlasFromJsonDictionary(cc::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForLabelBMFontFromJsonDictionary(cc::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForLoadingBarFromJsonDictionary(cc::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForSliderFromJsonDictionary(cc::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForTextFieldFromJsonDictionary(cc::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForLayoutFromJsonDictionary(cc::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForScrollViewFromJsonDictionary(cc::ui::Widget* widget, const rapidjson::Value& options);

private:
    // An image name as the widget gets it: unchanged for sprite frames
    // (merged textures), else prefixed with the file path when not empty.
    std::string imageName(const rapidjson::Value& options, const char* key, bool merged) const;
};

} // namespace ccs
