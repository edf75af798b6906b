/*
 * Turns the layout parameters of a layout's children into widget positions, with y growing upward.
 * The two linear managers walk the children once, carrying a running edge from each placed child
 * to the next. The relative manager collects its widgets, resolves sibling names to indexes, then
 * repeats passes in which placeAgainstSibling computes a position and applyMargins shifts it.
 * Children that are not widgets, or whose current parameter is of another kind, are skipped and
 * take no space.
 */
#include "ui/LayoutManager.h"

#include "ui/Layout.h"
#include "ui/LayoutParameter.h"
#include "ui/Widget.h"

#include <new>
#include <string>
#include <unordered_map>
#include <vector>

namespace cc::ui {

namespace {

template <class T>
T* createManager()
{
    T* manager = new (std::nothrow) T();
    // A failed allocation gives null. Callers do not own the autoreleased manager.
    if (manager)
        manager->autorelease();
    return manager;
}

} // namespace

LinearVerticalLayoutManager* LinearVerticalLayoutManager::create()
{
    return createManager<LinearVerticalLayoutManager>();
}

LinearHorizontalLayoutManager* LinearHorizontalLayoutManager::create()
{
    return createManager<LinearHorizontalLayoutManager>();
}

RelativeLayoutManager* RelativeLayoutManager::create()
{
    return createManager<RelativeLayoutManager>();
}

void LinearVerticalLayoutManager::doLayout(LayoutProtocol* layout)
{
    const Size layoutSize = layout->getLayoutAreaSize();
    // A copy: the children stay alive and in order for the whole pass.
    const Vector<Node*> children = layout->getLaidOutChildren();
    // The list starts at the layout's full height and this edge moves down. With height 100, a
    // child 40 high with anchor.y 0.5 and a top margin of 10 gets y = 100 - 20 - 10 = 70. Its
    // lower edge is then 50, and a bottom margin of 5 starts the next child at 45.
    float topBoundary = layoutSize.height;
    for (Node* node : children) {
        auto* child = dynamic_cast<Widget*>(node);
        if (!child)
            continue;
        auto* parameter = dynamic_cast<LinearLayoutParameter*>(child->getLayoutParameter());
        if (!parameter)
            continue;
        const Vec2 anchor = child->getAnchorPoint();
        const Size size = child->getContentSize();
        float x;
        switch (static_cast<int>(parameter->getGravity())) {
        case 3: // right
            x = layoutSize.width - (1.0f - anchor.x) * size.width;
            break;
        case 6: // centre horizontal
            // Puts the widget's middle, not its anchor point, on the layout's middle: width 200,
            // widget 50 and anchor.x 0 give 100 - 25 = 75.
            x = layoutSize.width * 0.5f - size.width * (0.5f - anchor.x);
            break;
        default:
            x = anchor.x * size.width;
            break;
        }
        float y = topBoundary - (1.0f - anchor.y) * size.height;
        const Margin margin = parameter->getMargin();
        x += margin.left;
        y -= margin.top;
        // The two-coordinate form keeps the widget's position percent.
        static_cast<Node*>(child)->setPosition(x, y);
        // The bottom margin only spaces the next child.
        topBoundary = child->getPositionY() - anchor.y * size.height - margin.bottom;
    }
}

// The same walk along x, from 0 to the right. The next child starts from the right boundary the
// widget reports, so each child must be positioned before that boundary is read.
void LinearHorizontalLayoutManager::doLayout(LayoutProtocol* layout)
{
    const Size layoutSize = layout->getLayoutAreaSize();
    const Vector<Node*> children = layout->getLaidOutChildren();
    float leftBoundary = 0.0f;
    for (Node* node : children) {
        auto* child = dynamic_cast<Widget*>(node);
        if (!child)
            continue;
        auto* parameter = dynamic_cast<LinearLayoutParameter*>(child->getLayoutParameter());
        if (!parameter)
            continue;
        const Vec2 anchor = child->getAnchorPoint();
        const Size size = child->getContentSize();
        float x = leftBoundary + anchor.x * size.width;
        float y;
        switch (static_cast<int>(parameter->getGravity())) {
        case 4: // bottom
            y = anchor.y * size.height;
            break;
        case 5: // centre vertical
            y = layoutSize.height * 0.5f - size.height * (0.5f - anchor.y);
            break;
        default:
            y = layoutSize.height - (1.0f - anchor.y) * size.height;
            break;
        }
        const Margin margin = parameter->getMargin();
        x += margin.left;
        y -= margin.top;
        child->setPosition(Vec2(x, y));
        // The right margin only spaces the next child.
        leftBoundary = child->getRightBoundary() + margin.right;
    }
}

// Fills _widgetChildren and _parameters in step, so one index means the same widget in both. The
// pass count is added to _passesLeft, which therefore has to be 0 on entry, as doLayout leaves it.
void RelativeLayoutManager::collectWidgets(LayoutProtocol* layout)
{
    _widgetChildren.clear();
    _parameters.clear();
    for (Node* node : layout->getLaidOutChildren()) {
        auto* child = dynamic_cast<Widget*>(node);
        if (!child)
            continue;
        auto* parameter = dynamic_cast<RelativeLayoutParameter*>(child->getLayoutParameter());
        if (!parameter)
            continue;
        // A flag left from an earlier layout would let others align to this widget's old position.
        parameter->setPlaced(false);
        _widgetChildren.pushBack(child);
        _parameters.push_back(parameter);
        ++_passesLeft;
    }
}

// If A names B, B names C and C aligns to the parent, child order A, B, C takes three passes: C,
// then B, then A. Order C, B, A takes one, because a widget placed earlier in a pass already
// counts for those after it.
void RelativeLayoutManager::doLayout(LayoutProtocol* layout)
{
    collectWidgets(layout);
    const size_t count = _parameters.size();
    // Each widget's sibling: the first collected widget whose relative name
    // is the one it names (none for an empty name). Names do not change
    // during a pass, so this is resolved once.
    constexpr size_t kNone = size_t(-1);
    std::vector<size_t> siblings(count, kNone);
    {
        std::unordered_map<std::string, size_t> byName;
        byName.reserve(count);
        for (size_t i = 0; i < count; ++i)
            byName.emplace(_parameters[i]->getRelativeName(), i);
        for (size_t i = 0; i < count; ++i) {
            const std::string& relativeTo = _parameters[i]->getRelativeToWidgetName();
            if (relativeTo.empty())
                continue;
            // An unknown name leaves kNone, so the widget does not wait. A widget naming itself
            // with an align of 10 to 21 waits on itself and stays where it was.
            auto found = byName.find(relativeTo);
            if (found != byName.end())
                siblings[i] = found->second;
        }
    }
    const Size layoutSize = layout->getLayoutAreaSize();

    // The widgets not yet placed, in child order.
    std::vector<size_t> waiting(count);
    for (size_t i = 0; i < count; ++i)
        waiting[i] = i;
    while (_passesLeft > 0 && !waiting.empty()) {
        // Compacts waiting while reading it. kept never runs ahead of the entry being read, so no
        // unread index is overwritten and child order is preserved.
        size_t kept = 0;
        for (size_t i : waiting) {
            RelativeLayoutParameter* parameter = _parameters[i];
            _widget = _widgetChildren.at(ssize_t(i));
            const size_t s = siblings[i];
            _relativeWidgetLP = s == kNone ? nullptr : _parameters[s];
            Widget* sibling = s == kNone ? nullptr : _widgetChildren.at(ssize_t(s));
            if (!placeAgainstSibling(layoutSize, sibling, parameter)) {
                waiting[kept++] = i;
                continue;
            }
            applyMargins(parameter);
            _widget->setPosition(Vec2(_finalPositionX, _finalPositionY));
            parameter->setPlaced(true);
        }
        --_passesLeft;
        // A pass that placed nothing leaves everything as it found it, so no
        // later pass could place anything either.
        const bool placedAny = kept < waiting.size();
        waiting.resize(kept);
        if (!placedAny)
            break;
    }
    // An early break can leave passes over, and the next collectWidgets would add to them.
    _passesLeft = 0;
    _widget = nullptr;
    _relativeWidgetLP = nullptr;
    _parameters.clear();
    _widgetChildren.clear();
}

// Reads _widget and _relativeWidgetLP, which doLayout must set first. The (0, 0) fallbacks also
// return true, so those widgets count as placed and others can align to them.
bool RelativeLayoutManager::placeAgainstSibling(const Size& layoutSize, Widget* sibling,
                                                RelativeLayoutParameter* parameter)
{
    _finalPositionX = 0.0f;
    _finalPositionY = 0.0f;
    const int align = static_cast<int>(parameter->getAlign());
    const Vec2 anchor = _widget->getAnchorPoint();
    const float w = _widget->getContentSize().width;
    const float h = _widget->getContentSize().height;
    const float W = layoutSize.width;
    const float H = layoutSize.height;

    // Parent aligns never wait, even when a sibling is named. Align 6 is column 2, row 1: right
    // edge, middle height. With W 200, w 50 and anchor.x 0.5, x is 200 - 25 = 175.
    if (align >= 0 && align <= 9) {
        // Aligns 0-9 by column (left, centre, right) and row (top, middle,
        // bottom); 0 is 1.
        static const int kColumn[10] = {0, 0, 1, 2, 0, 1, 2, 0, 1, 2};
        static const int kRow[10] = {0, 0, 0, 0, 1, 1, 1, 2, 2, 2};
        switch (kColumn[align]) {
        case 0:
            _finalPositionX = anchor.x * w;
            break;
        case 1:
            _finalPositionX = W * 0.5f - w * (0.5f - anchor.x);
            break;
        default:
            _finalPositionX = W - (1.0f - anchor.x) * w;
            break;
        }
        switch (kRow[align]) {
        case 0:
            _finalPositionY = H - (1.0f - anchor.y) * h;
            break;
        case 1:
            _finalPositionY = H * 0.5f - h * (0.5f - anchor.y);
            break;
        default:
            _finalPositionY = anchor.y * h;
            break;
        }
        return true;
    }
    if (align < 10 || align > 21)
        return true; // (0, 0)
    // Margins still apply afterwards: align 10 with a left margin of 5 and a bottom margin of 8
    // ends at (5, 8).
    if (!sibling)
        return true; // no such sibling: (0, 0)
    if (!_relativeWidgetLP || !_relativeWidgetLP->isPlaced())
        return false; // wait for the sibling

    // The sibling is already in its final place, its own margins included.
    const Size siblingSize = sibling->getContentSize();
    const float left = sibling->getLeftBoundary();
    const float right = sibling->getRightBoundary();
    const float top = sibling->getTopBoundary();
    const float bottom = sibling->getBottomBoundary();
    // With left 100, sibling width 60, w 20 and anchor.x 0 this is 100 + 30 - 10 = 120, so both
    // middles are at 130.
    const float centreX = left + siblingSize.width * 0.5f + anchor.x * w - w * 0.5f;
    const float centreY = bottom + siblingSize.height * 0.5f + anchor.y * h - h * 0.5f;
    // anchor.x * w is the distance from the widget's left edge to its anchor point, and (1 -
    // anchor.x) * w the distance on to its right edge; y works the same from the lower edge. Above
    // a sibling whose top is 80, h 20 and anchor.y 0.5 give y = 90.
    switch (align) {
    case 10: // above, left edges aligned
        _finalPositionX = left + anchor.x * w;
        _finalPositionY = top + anchor.y * h;
        break;
    case 11: // above, centred
        _finalPositionX = centreX;
        _finalPositionY = top + anchor.y * h;
        break;
    case 12: // above, right edges aligned
        _finalPositionX = right - (1.0f - anchor.x) * w;
        _finalPositionY = top + anchor.y * h;
        break;
    case 13: // left of, top edges aligned
        _finalPositionX = left - (1.0f - anchor.x) * w;
        _finalPositionY = top - (1.0f - anchor.y) * h;
        break;
    case 14: // left of, centred
        _finalPositionX = left - (1.0f - anchor.x) * w;
        _finalPositionY = centreY;
        break;
    case 15: // left of, bottom edges aligned
        _finalPositionX = left - (1.0f - anchor.x) * w;
        _finalPositionY = bottom + anchor.y * h;
        break;
    case 16: // right of, top edges aligned
        _finalPositionX = right + anchor.x * w;
        _finalPositionY = top - (1.0f - anchor.y) * h;
        break;
    case 17: // right of, centred
        _finalPositionX = right + anchor.x * w;
        _finalPositionY = centreY;
        break;
    case 18: // right of, bottom edges aligned
        _finalPositionX = right + anchor.x * w;
        _finalPositionY = bottom + anchor.y * h;
        break;
    case 19: // below, left edges aligned
        _finalPositionX = left + anchor.x * w;
        _finalPositionY = bottom - (1.0f - anchor.y) * h;
        break;
    case 20: // below, centred
        _finalPositionX = centreX;
        _finalPositionY = bottom - (1.0f - anchor.y) * h;
        break;
    default: // 21: below, right edges aligned
        _finalPositionX = right - (1.0f - anchor.x) * w;
        _finalPositionY = bottom - (1.0f - anchor.y) * h;
        break;
    }
    return true;
}

// Margins push the widget away from the edges it is aligned to: left and bottom are added, right
// and top subtracted. A centred axis gets no shift. Parent and sibling aligns share a case when
// the same sides count: 13, left of a sibling with tops level, uses right and top just as 3, the
// parent's top right, does.
void RelativeLayoutManager::applyMargins(RelativeLayoutParameter* parameter)
{
    const Margin m = parameter->getMargin();
    switch (static_cast<int>(parameter->getAlign())) {
    case 0:
    case 1:
    case 16:
    case 19:
        _finalPositionX += m.left;
        _finalPositionY -= m.top;
        break;
    case 2:
    case 20:
        _finalPositionY -= m.top;
        break;
    case 3:
    case 13:
    case 21:
        _finalPositionX -= m.right;
        _finalPositionY -= m.top;
        break;
    case 4:
    case 17:
        _finalPositionX += m.left;
        break;
    case 6:
    case 14:
        _finalPositionX -= m.right;
        break;
    case 7:
    case 10:
    case 18:
        _finalPositionX += m.left;
        _finalPositionY += m.bottom;
        break;
    case 8:
    case 11:
        _finalPositionY += m.bottom;
        break;
    case 9:
    case 12:
    case 15:
        _finalPositionX -= m.right;
        _finalPositionY += m.bottom;
        break;
    default: // 5 and aligns outside 0-21: none
        break;
    }
}

} // namespace cc::ui
