#pragma once
// Layouts born with a layout type: HBox places its children in a row from
// the left, VBox in a column from the top, RelativeBox against its edges
// and against named siblings. Otherwise they are plain layouts (they
// describe themselves as "Layout" and clone as one).

#include "ui/Layout.h"

namespace cc::ui {

class HBox : public Layout {
public:
    static HBox* create();
    static HBox* create(const Size& size);

    bool init() override;
    // init, then the content size.
    virtual bool initWithSize(const Size& size);
};

class VBox : public Layout {
public:
    static VBox* create();
    static VBox* create(const Size& size);

    bool init() override;
    virtual bool initWithSize(const Size& size);
};

class RelativeBox : public Layout {
public:
    static RelativeBox* create();
    static RelativeBox* create(const Size& size);

    bool init() override;
    virtual bool initWithSize(const Size& size);
};

} // namespace cc::ui
