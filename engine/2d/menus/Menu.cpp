/*
 * Runs a two-state touch machine over a layer's children and computes positions for them. A touch
 * that begins on an item moves the menu from IDLE to TRACKING; moves shift the highlight, and
 * lifting, cancelling or leaving the stage returns it to IDLE. The touch handlers share _state and
 * _selectedItem, and the removal methods clear the latter so that no handler meets a removed item.
 * The alignment methods work apart from this: they walk the children in order and set positions
 * around the menu's origin.
 */
#include "2d/menus/Menu.h"

#include "2d/menus/MenuItem.h"
#include "2d/SceneContext.h"
#include "base/EventDispatcher.h"
#include "base/EventListenerTouch.h"
#include "base/Log.h"
#include "base/StringUtils.h"
#include "base/Touch.h"

#include <cmath>
#include <cstdarg>
#include <limits>

namespace cc {

namespace {

constexpr float kDefaultPadding = 5.0f;

// max(current, value) as the grid alignments keep it: an unsigned integer
// that a NaN or smaller value leaves alone.
unsigned int menuLargerUnsigned(unsigned int current, float value)
{
    // Written as a negated comparison because any comparison with NaN is false, which sends NaN
    // down this path as well.
    if (!(value > float(current)))
        return current;
    // Converting a float that is too large for the integer type is undefined, so such values are
    // capped before the cast.
    if (value >= float(std::numeric_limits<unsigned int>::max()))
        return std::numeric_limits<unsigned int>::max();
    // The fraction is dropped: current 0 and value 30.7 give 30.
    return static_cast<unsigned int>(value);
}

// The counts of a grid alignment; empty (with a log line) when one is not
// positive.
std::vector<int> menuGridCounts(const ValueVector& values, const char* what)
{
    std::vector<int> counts;
    counts.reserve(values.size());
    // One bad count discards the whole list, so the callers return before they have moved
    // anything. An empty input also gives an empty list, but without a log line.
    for (const Value& v : values) {
        int n = v.asInt();
        if (n <= 0) {
            log("Menu: %s count %d is not positive; items left in place", what, n);
            return {};
        }
        counts.push_back(n);
    }
    return counts;
}

} // namespace

Menu* Menu::create()
{
    return createWithArray(Vector<MenuItem*>());
}

Menu* Menu::create(MenuItem* item, ...)
{
    Vector<MenuItem*> items;
    va_list args;
    va_start(args, item);
    // The list must end in a null pointer, otherwise va_arg reads past the arguments. A null first
    // argument makes an empty menu.
    for (MenuItem* i = item; i; i = va_arg(args, MenuItem*))
        items.pushBack(i);
    va_end(args);
    return createWithArray(items);
}

Menu* Menu::createWithArray(const Vector<MenuItem*>& items)
{
    return createWith<Menu>([&](Menu* menu) { return menu->initWithArray(items); });
}

Menu* Menu::createWithItem(MenuItem* item)
{
    Vector<MenuItem*> items;
    if (item)
        items.pushBack(item);
    return createWithArray(items);
}

bool Menu::init()
{
    return initWithArray(Vector<MenuItem*>());
}

bool Menu::initWithArray(const Vector<MenuItem*>& items)
{
    if (!Layer::init())
        return false;
    _enabled = true;

    const Size winSize = SceneContext::getInstance()->getWinSize();
    // With the anchor ignored for positioning, the position below places the layer's lower left
    // corner. Point (0, 0) of the menu is thus the middle of the window, which the alignment
    // methods count on.
    ignoreAnchorPointForPosition(true);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setContentSize(winSize);
    setPosition(winSize.width / 2, winSize.height / 2);

    // Rising z orders keep the items in list order and put later ones on top, where
    // getItemForTouch looks first.
    int z = 0;
    for (MenuItem* item : items)
        addChild(item, z++);

    _selectedItem = nullptr;
    _state = MenuState::IDLE;
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);

    auto* listener = EventListenerTouchOneByOne::create();
    // A touch that onTouchBegan accepts is kept from the listeners after this one; a refused touch
    // passes on to them.
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](Touch* t, Event* e) { return onTouchBegan(t, e); };
    listener->onTouchMoved = [this](Touch* t, Event* e) { onTouchMoved(t, e); };
    listener->onTouchEnded = [this](Touch* t, Event* e) { onTouchEnded(t, e); };
    listener->onTouchCancelled = [this](Touch* t, Event* e) { onTouchCancelled(t, e); };
    _eventDispatcher->addEventListenerWithSceneGraphPriority(listener, this);
    return true;
}

MenuItem* Menu::getItemForTouch(Touch* touch)
{
    const Vec2 location = touch->getLocation();
    // Goes from the last child to the first so that the topmost of several overlapping items wins.
    // Children that are not menu items are passed over.
    for (auto it = _children.rbegin(); it != _children.rend(); ++it) {
        auto* item = dynamic_cast<MenuItem*>(*it);
        if (!item || !item->isVisible() || !item->isEnabled())
            continue;
        // The conversion takes the item's own scale and rotation into account, so the test can use
        // the plain content size with its corner at zero.
        const Vec2 local = item->convertToNodeSpace(location);
        const Size& s = item->getContentSize();
        if (Rect(0, 0, s.width, s.height).containsPoint(local))
            return item;
    }
    return nullptr;
}

bool Menu::onTouchBegan(Touch* touch, Event*)
{
    // Refusing while TRACKING is what limits the menu to one finger: a second touch is turned away
    // until the first has ended.
    if (_state != MenuState::IDLE || !_visible || !_enabled)
        return false;
    // A hidden ancestor hides the menu without changing the menu's own _visible, so the whole
    // chain of parents is checked.
    for (Node* c = _parent; c; c = c->getParent())
        if (!c->isVisible())
            return false;
    _selectedItem = getItemForTouch(touch);
    if (!_selectedItem)
        return false;
    _state = MenuState::TRACKING;
    _selectedItem->selected();
    return true;
}

void Menu::onTouchMoved(Touch* touch, Event*)
{
    if (_state != MenuState::TRACKING)
        return;
    MenuItem* current = getItemForTouch(touch);
    // Moves within the same item stop here, so selected() is not called again for each of them.
    if (current == _selectedItem)
        return;
    if (_selectedItem)
        _selectedItem->unselected();
    // This may become null when the finger slides off the items. The state stays TRACKING, so
    // sliding back onto an item highlights it again.
    _selectedItem = current;
    if (_selectedItem)
        _selectedItem->selected();
}

void Menu::onTouchEnded(Touch*, Event*)
{
    if (_state != MenuState::TRACKING)
        return;
    // The item's callback may remove and free the menu and the item.
    retain();
    // Set before the callback runs: if the callback takes the menu off the stage, onExit then
    // finds no touch to wind up.
    _state = MenuState::IDLE;
    if (MenuItem* item = _selectedItem) {
        item->retain();
        // Comes before activate() because MenuItemLabel ignores unselected() once disabled, and
        // the callback may disable the item. It also lets activate() stop the zoom that
        // unselected() starts.
        item->unselected();
        item->activate();
        item->release();
    }
    release();
}

void Menu::onTouchCancelled(Touch*, Event*)
{
    if (_state != MenuState::TRACKING)
        return;
    retain();
    // The same winding up as in onTouchEnded but without activate(), so a cancelled touch runs no
    // callback.
    _state = MenuState::IDLE;
    if (MenuItem* item = _selectedItem) {
        item->retain();
        item->unselected();
        item->release();
    }
    release();
}

void Menu::removeChild(Node* child, bool cleanup)
{
    if (child && child == _selectedItem)
        _selectedItem = nullptr;
    Layer::removeChild(child, cleanup);
}

void Menu::removeAllChildrenWithCleanup(bool cleanup)
{
    _selectedItem = nullptr;
    Layer::removeAllChildrenWithCleanup(cleanup);
}

void Menu::onExit()
{
    // A menu that left in the TRACKING state would refuse every new touch after coming back, so
    // the touch is ended here.
    if (_state == MenuState::TRACKING) {
        if (_selectedItem) {
            _selectedItem->unselected();
            _selectedItem = nullptr;
        }
        _state = MenuState::IDLE;
    }
    Layer::onExit();
}

std::string Menu::getDescription() const
{
    return StringUtils::format("<Menu | Tag = %d>", _tag);
}

// ---- alignment ----

void Menu::alignItemsVertically()
{
    alignItemsVerticallyWithPadding(kDefaultPadding);
}

void Menu::alignItemsVerticallyWithPadding(float padding)
{
    // Starting at minus one padding cancels the one added after the last item. Heights 40 and 20
    // with padding 5 give 65, so y starts at 32.5 and the item centres land at 12.5 and -22.5.
    // This takes the items to be anchored at their middle.
    float height = -padding;
    for (Node* child : _children)
        height += child->getContentSize().height * child->getScaleY() + padding;
    float y = height / 2.0f;
    for (Node* child : _children) {
        const float h = child->getContentSize().height * child->getScaleY();
        child->setPosition(0, y - h / 2.0f);
        y -= h + padding;
    }
}

void Menu::alignItemsHorizontally()
{
    alignItemsHorizontallyWithPadding(kDefaultPadding);
}

void Menu::alignItemsHorizontallyWithPadding(float padding)
{
    // The same sum along x, from left to right: widths 40 and 20 with padding 5 give 65, and
    // centres at -12.5 and 22.5.
    float width = -padding;
    for (Node* child : _children)
        width += child->getContentSize().width * child->getScaleX() + padding;
    float x = -width / 2.0f;
    for (Node* child : _children) {
        const float w = child->getContentSize().width * child->getScaleX();
        child->setPosition(x + w / 2.0f, 0);
        x += w + padding;
    }
}

void Menu::alignItemsInColumnsWithArray(const ValueVector& rowValues)
{
    const std::vector<int> rows = menuGridCounts(rowValues, "row");
    if (rows.empty())
        return;
    const size_t rowCount = rows.size();

    // The first pass only measures, since the top row cannot be placed before the total height is
    // known. It starts at -5 because each completed row adds its height and a gap of 5: two rows
    // of height 30 give 65.
    int height = -5;
    size_t row = 0;
    unsigned int rowHeight = 0;
    int placed = 0;
    for (Node* child : _children) {
        if (row >= rowCount)
            break;
        const int count = rows[row];
        rowHeight = menuLargerUnsigned(rowHeight, child->getContentSize().height);
        if (placed + 1 >= count) {
            height += static_cast<int>(rowHeight + 5);
            placed = 0;
            rowHeight = 0;
            ++row;
        } else {
            ++placed;
        }
    }

    const Size winSize = SceneContext::getInstance()->getWinSize();
    row = 0;
    rowHeight = 0;
    int count = 0;
    float w = 0.0f;
    float x = 0.0f;
    float y = float(height / 2);
    for (Node* child : _children) {
        // A count of 0 marks the start of a row. Its width is split into count + 1 equal steps: 2
        // items in a window 300 wide stand at 100 and 200, which become -50 and 50 once half the
        // window is taken off.
        if (count == 0) {
            if (row >= rowCount)
                break;
            count = rows[row];
            w = winSize.width / (float(count) + 1.0f);
            x = w;
        }
        const float h = child->getContentSize().height;
        rowHeight = menuLargerUnsigned(rowHeight, h);
        child->setPosition(x - winSize.width / 2, y - h / 2);
        x += w;
        ++placed;
        if (placed >= count) {
            y -= float(rowHeight + 5);
            placed = 0;
            count = 0;
            rowHeight = 0;
            ++row;
        }
    }
}

void Menu::alignItemsInRowsWithArray(const ValueVector& columnValues)
{
    const std::vector<int> columns = menuGridCounts(columnValues, "column");
    if (columns.empty())
        return;
    const size_t columnCount = columns.size();

    // Each column's width and height are stored because the second pass needs them before it
    // places the column's first item.
    std::vector<unsigned int> columnWidths;
    std::vector<int> columnHeights;
    int width = -10;
    int columnHeight = -5;
    size_t column = 0;
    unsigned int columnWidth = 0;
    int placed = 0;
    for (Node* child : _children) {
        if (column >= columnCount)
            break;
        const int count = columns[column];
        const Size& s = child->getContentSize();
        columnWidth = menuLargerUnsigned(columnWidth, s.width);
        columnHeight += static_cast<int>(s.height + 5);
        ++placed;
        if (placed >= count) {
            columnWidths.push_back(columnWidth);
            columnHeights.push_back(columnHeight);
            width += static_cast<int>(columnWidth + 10);
            placed = 0;
            columnWidth = 0;
            columnHeight = -5;
            ++column;
        }
    }

    const Size winSize = SceneContext::getInstance()->getWinSize();
    column = 0;
    columnWidth = 0;
    int count = 0;
    // The left edge of the whole block. One column 40 wide gives width = -10 + 50 = 40 and x =
    // -20; adding half the column width then puts its items at 0.
    float x = float(-(width / 2));
    float y = 0.0f;
    for (Node* child : _children) {
        // A column left open by the counts has no stored size.
        if (column >= columnWidths.size())
            break;
        // As in the row layout, a count of 0 marks a new column, which starts again from its own
        // stored height.
        if (count == 0) {
            count = columns[column];
            y = float(columnHeights[column]);
        }
        const Size& s = child->getContentSize();
        columnWidth = menuLargerUnsigned(columnWidth, s.width);
        child->setPosition(x + float(columnWidths[column] / 2), y - winSize.height / 2);
        y -= s.height + 10;
        ++placed;
        if (placed >= count) {
            x += float(columnWidth + 5);
            placed = 0;
            count = 0;
            columnWidth = 0;
            ++column;
        }
    }
}

} // namespace cc
