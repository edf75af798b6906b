#pragma once
// Layout managers: each places the widget children of a layout by their
// layout parameters (a vertical list from the top, a horizontal row from the
// left, or relative to the layout's edges and to named siblings). They set
// positions only, never sizes. A layout makes a new manager for every pass.

#include "base/Ref.h"
#include "base/Vector.h"
#include "math/Geometry.h"

#include <cstdint>
#include <vector>

namespace cc::ui {

class LayoutProtocol;
class RelativeLayoutParameter;
class Widget;

class LayoutManager : public Ref {
public:
    ~LayoutManager() override = default;
    // Places the layout's children (LayoutProtocol::getLaidOutChildren).
    virtual void doLayout(LayoutProtocol* layout) = 0;
};

// Children with a linear parameter, top to bottom; the gravity picks the
// horizontal place (3 right, 6 centred, anything else left).
class LinearVerticalLayoutManager : public LayoutManager {
public:
    static LinearVerticalLayoutManager* create();
    void doLayout(LayoutProtocol* layout) override;
};

// Children with a linear parameter, left to right; the gravity picks the
// vertical place (4 bottom, 5 centred, anything else top).
class LinearHorizontalLayoutManager : public LayoutManager {
public:
    static LinearHorizontalLayoutManager* create();
    void doLayout(LayoutProtocol* layout) override;
};

// Children with a relative parameter, against the layout's edges or against
// the sibling whose relative name they name. A child waits for its sibling
// to be placed; the passes are bounded by the number of children, so
// references in a cycle leave those children where they were.
class RelativeLayoutManager : public LayoutManager {
public:
    static RelativeLayoutManager* create();
    void doLayout(LayoutProtocol* layout) override;

private:
    void collectWidgets(LayoutProtocol* layout);
    // Final x and y of the widget being placed from its align; false when it
    // must wait for its sibling.
    bool placeAgainstSibling(const Size& layoutSize, Widget* sibling, RelativeLayoutParameter* parameter);
    void applyMargins(RelativeLayoutParameter* parameter);

    int64_t _passesLeft = 0;
    Vector<Widget*> _widgetChildren;
    // The current relative parameter of each collected widget, read once.
    std::vector<RelativeLayoutParameter*> _parameters;
    Widget* _widget = nullptr;
    float _finalPositionX = 0.0f;
    float _finalPositionY = 0.0f;
    RelativeLayoutParameter* _relativeWidgetLP = nullptr;
};

} // namespace cc::ui
