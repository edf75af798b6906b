#include "ui/UIRegistry.h"

#include "base/ObjectFactory.h"
#include "ui/Widget.h"

namespace cc::ui {

void registerWidgetTypes()
{
    struct Row {
        const char* name;
        ObjectFactory::Instance create;
    };
    static const Row rows[] = {
        {"Widget", &Widget::createInstance},
    };
    // A record made from a name and a create function registers itself.
    for (const Row& row : rows)
        ObjectFactory::TInfo(row.name, row.create);
}

} // namespace cc::ui
