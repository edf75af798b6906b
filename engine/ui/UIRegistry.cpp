/*
 * Gives the object factory a create function for each widget class in one table, so that a widget
 * can later be made from its name without the caller knowing its class.
 */
#include "ui/UIRegistry.h"

#include "base/ObjectFactory.h"
#include "ui/Button.h"
#include "ui/CheckBox.h"
#include "ui/ImageView.h"
#include "ui/Layout.h"
#include "ui/ListView.h"
#include "ui/LoadingBar.h"
#include "ui/PageView.h"
#include "ui/RichText.h"
#include "ui/ScrollView.h"
#include "ui/Slider.h"
#include "ui/TextAtlas.h"
#include "ui/TextBMFont.h"
#include "ui/UIText.h"
#include "ui/UITextField.h"
#include "ui/Widget.h"

namespace cc::ui {

void registerWidgetTypes()
{
    struct Row {
        const char* name;
        ObjectFactory::Instance create;
    };
    // A new widget class needs a row here and its header above. The string is what the editor
    // files refer to, so renaming a C++ class must leave its string unchanged, or files that use
    // the old name no longer find it.
    static const Row rows[] = {
        {"Widget", &Widget::createInstance},         {"Layout", &Layout::createInstance},
        {"ImageView", &ImageView::createInstance},   {"LoadingBar", &LoadingBar::createInstance},
        {"CheckBox", &CheckBox::createInstance},     {"Slider", &Slider::createInstance},
        {"Button", &Button::createInstance},         {"Text", &Text::createInstance},
        {"TextAtlas", &TextAtlas::createInstance},   {"TextBMFont", &TextBMFont::createInstance},
        {"ScrollView", &ScrollView::createInstance}, {"ListView", &ListView::createInstance},
        {"PageView", &PageView::createInstance},     {"RichText", &RichText::createInstance},
        {"TextField", &TextField::createInstance},
    };
    // A record made from a name and a create function registers itself.
    for (const Row& row : rows)
        ObjectFactory::TInfo(row.name, row.create);
}

} // namespace cc::ui
