#include "ui/ListView.h"

#include "base/Touch.h"
#include "ui/LayoutParameter.h"

namespace cc::ui {

ListView::ListView()
{
    setTouchEnabled(true);
}

ListView::~ListView()
{
    // Someone may still hold the inner container; it must not call back here.
    if (_innerContainer)
        _innerContainer->setChildLeavingCallback(nullptr);
    if (_model)
        _model->release();
}

ListView* ListView::create()
{
    return createWith<ListView>([](ListView* list) { return list->init(); });
}

Ref* ListView::createInstance()
{
    return ListView::create();
}

bool ListView::init()
{
    if (!ScrollView::init())
        return false;
    setLayoutType(Type::VERTICAL);
    // An item that leaves the inner container by a path other than the
    // list's own (its removeFromParent, the container's removal) leaves the
    // items too: the list would otherwise keep laying out, returning and
    // cloning a widget it no longer holds.
    _innerContainer->setChildLeavingCallback([this](Node* child) {
        if (auto* widget = dynamic_cast<Widget*>(child)) {
            if (_items.contains(widget)) {
                _items.eraseObject(widget);
                _refreshViewDirty = true;
            }
        }
    });
    return true;
}

std::string ListView::getDescription() const
{
    return "ListView";
}

void ListView::setDirection(Direction dir)
{
    switch (dir) {
    case Direction::VERTICAL:
        setLayoutType(Type::VERTICAL);
        break;
    case Direction::HORIZONTAL:
        setLayoutType(Type::HORIZONTAL);
        break;
    default:
        return;
    }
    ScrollView::setDirection(dir);
}

// ---- children and items ----

void ListView::addChild(Node* child)
{
    addChild(child, child ? child->getLocalZOrder() : 0, child ? child->getName() : std::string());
}

void ListView::addChild(Node* child, int localZOrder)
{
    addChild(child, localZOrder, child ? child->getName() : std::string());
}

void ListView::addChild(Node* child, int localZOrder, int tag)
{
    const bool hadParent = child && child->getParent();
    ScrollView::addChild(child, localZOrder, tag);
    listIfAdded(child, hadParent);
}

void ListView::addChild(Node* child, int localZOrder, const std::string& name)
{
    const bool hadParent = child && child->getParent();
    ScrollView::addChild(child, localZOrder, name);
    listIfAdded(child, hadParent);
}

void ListView::listIfAdded(Node* child, bool hadParent)
{
    // A child the node tree refused (null, parented, an ancestor of the
    // list) is not an item: the list would lay out a node it does not hold.
    auto* widget = dynamic_cast<Widget*>(child);
    if (!widget || hadParent || widget->getParent() != _innerContainer)
        return;
    _items.pushBack(widget);
    _refreshViewDirty = true;
}

void ListView::removeChild(Node* child, bool cleanup)
{
    if (!child)
        return;
    // Erasing the item may drop the last reference but the container's.
    child->retain();
    if (auto* widget = dynamic_cast<Widget*>(child)) {
        _items.eraseObject(widget);
        // The plain removal leaves the refresh to the caller; the items that
        // stay would keep the gap until something else asked for one.
        _refreshViewDirty = true;
    }
    ScrollView::removeChild(child, cleanup);
    child->release();
}

void ListView::removeAllChildren()
{
    removeAllChildrenWithCleanup(true);
}

void ListView::removeAllChildrenWithCleanup(bool cleanup)
{
    // Emptied first, so the container's word of each leaving child finds
    // nothing to look through.
    _items.clear();
    ScrollView::removeAllChildrenWithCleanup(cleanup);
    _refreshViewDirty = true;
}

void ListView::setItemModel(Widget* model)
{
    if (!model)
        return;
    model->retain();
    if (_model)
        _model->release();
    _model = model;
    _refreshViewDirty = true;
}

void ListView::pushBackDefaultItem()
{
    if (!_model)
        return;
    pushBackCustomItem(_model->clone());
}

void ListView::insertDefaultItem(ssize_t index)
{
    if (!_model)
        return;
    insertCustomItem(_model->clone(), index);
}

void ListView::pushBackCustomItem(Widget* item)
{
    if (!item || item->getParent())
        return;
    remedyLayoutParameter(item);
    addChild(item);
    _refreshViewDirty = true;
}

void ListView::insertCustomItem(Widget* item, ssize_t index)
{
    // The plain insert trusts the index; here a negative one is ignored and
    // one past the items appends, instead of writing outside the list.
    if (!item || item->getParent() || index < 0)
        return;
    if (index >= _items.size()) {
        pushBackCustomItem(item);
        return;
    }
    // Straight into the inner container with the item's own order and tag:
    // the list's own addChild would append it a second time.
    _innerContainer->addChild(item, item->getLocalZOrder(), item->getTag());
    if (item->getParent() != _innerContainer)
        return;
    _items.insert(index, item);
    remedyLayoutParameter(item);
    _refreshViewDirty = true;
}

void ListView::removeItem(ssize_t index)
{
    Widget* item = getItem(index);
    if (!item)
        return;
    removeChild(item, true);
    _refreshViewDirty = true;
}

void ListView::removeLastItem()
{
    removeItem(_items.size() - 1);
}

void ListView::removeAllItems()
{
    removeAllChildren();
}

Widget* ListView::getItem(ssize_t index) const
{
    if (index < 0 || index >= _items.size())
        return nullptr;
    return _items.at(index);
}

ssize_t ListView::getIndex(Widget* item) const
{
    if (!item)
        return -1;
    return _items.getIndex(item);
}

// ---- layout ----

void ListView::setGravity(Gravity gravity)
{
    if (_gravity == gravity)
        return;
    _gravity = gravity;
    _refreshViewDirty = true;
}

void ListView::setItemsMargin(float margin)
{
    if (_itemsMargin == margin)
        return;
    _itemsMargin = margin;
    _refreshViewDirty = true;
}

void ListView::remedyLayoutParameter(Widget* item)
{
    if (!item || (_direction != Direction::VERTICAL && _direction != Direction::HORIZONTAL))
        return;
    const bool vertical = _direction == Direction::VERTICAL;
    // An item whose current parameter is of another kind gets a linear one
    // of its own, which becomes its current kind (the plain step would set
    // the margin on that other kind and leave no gravity to set).
    auto* parameter = dynamic_cast<LinearLayoutParameter*>(item->getLayoutParameter());
    const bool fresh = parameter == nullptr;
    if (fresh)
        parameter = LinearLayoutParameter::create();

    Margin margin;
    if (_items.empty() || _items.front() != item)
        margin = vertical ? Margin(0.0f, _itemsMargin, 0.0f, 0.0f) : Margin(_itemsMargin, 0.0f, 0.0f, 0.0f);
    parameter->setMargin(margin);

    using LG = LinearLayoutParameter::LinearGravity;
    switch (_gravity) {
    case Gravity::LEFT:
        if (vertical)
            parameter->setGravity(LG::LEFT);
        break;
    case Gravity::RIGHT:
        if (vertical)
            parameter->setGravity(LG::RIGHT);
        break;
    case Gravity::CENTER_HORIZONTAL:
        if (vertical)
            parameter->setGravity(LG::CENTER_HORIZONTAL);
        break;
    case Gravity::TOP:
        if (!vertical)
            parameter->setGravity(LG::TOP);
        break;
    case Gravity::BOTTOM:
        if (!vertical)
            parameter->setGravity(LG::BOTTOM);
        break;
    case Gravity::CENTER_VERTICAL:
        if (!vertical)
            parameter->setGravity(LG::CENTER_VERTICAL);
        break;
    }
    if (fresh)
        item->setLayoutParameter(parameter);
}

void ListView::updateInnerContainerSize()
{
    const ssize_t count = _items.size();
    float length = 0.0f;
    switch (_direction) {
    case Direction::VERTICAL:
        for (Widget* item : _items)
            length += item->getContentSize().height;
        if (count > 0)
            length = _itemsMargin * float(count - 1) + length;
        setInnerContainerSize(Size(_contentSize.width, length));
        break;
    case Direction::HORIZONTAL:
        for (Widget* item : _items)
            length += item->getContentSize().width;
        if (count > 0)
            length = _itemsMargin * float(count - 1) + length;
        setInnerContainerSize(Size(length, _contentSize.height));
        break;
    default:
        break;
    }
}

void ListView::refreshView()
{
    const ssize_t count = _items.size();
    for (ssize_t i = 0; i < count; ++i) {
        Widget* item = _items.at(i);
        item->setLocalZOrder(int(i));
        remedyLayoutParameter(item);
    }
    updateInnerContainerSize();
}

void ListView::doLayout()
{
    ScrollView::doLayout();
    if (_refreshViewDirty) {
        refreshView();
        _refreshViewDirty = false;
    }
}

void ListView::onSizeChanged()
{
    ScrollView::onSizeChanged();
    _refreshViewDirty = true;
}

// ---- selection ----

void ListView::handleDescendantTouch(TouchEventType event, Widget* sender, Touch* touch)
{
    RefHold hold(this);
    ScrollView::handleDescendantTouch(event, sender, touch);
    if (event == TouchEventType::MOVED)
        return;
    for (Widget* widget = sender; widget;) {
        Node* parent = widget->getParent();
        if (!parent)
            break;
        if (parent == _innerContainer) {
            _curSelectedIndex = getIndex(widget);
            break;
        }
        widget = dynamic_cast<Widget*>(parent);
    }
    if (sender->isHighlighted())
        selectedItemEvent(event);
}

void ListView::selectedItemEvent(TouchEventType event)
{
    RefHold hold(this);
    const EventType type = event == TouchEventType::BEGAN ? EventType::ITEM_PRESS_BEGAN : EventType::ITEM_PRESS_ENDED;
    // Copies: a handler may replace the callbacks.
    if (ccListViewCallback callback = _listViewEventCallback)
        callback(this, type);
    if (ccWidgetEventCallback callback = _ccEventCallback)
        callback(this, int(type));
}

// ---- clone ----

Widget* ListView::createCloneInstance()
{
    return ListView::create();
}

void ListView::copyClassProperties(Widget* model)
{
    auto* list = dynamic_cast<ListView*>(model);
    if (!list)
        return;
    ScrollView::copyClassProperties(model);
    setItemModel(list->_model);
    setItemsMargin(list->_itemsMargin);
    setGravity(list->_gravity);
    _listViewEventCallback = list->_listViewEventCallback;
}

void ListView::cloneChildWidgets(Widget* model)
{
    auto* list = dynamic_cast<ListView*>(model);
    if (!list)
        return;
    // A copy: cloning must not see items added meanwhile.
    const Vector<Widget*> items = list->_items;
    for (Widget* item : items) {
        if (Widget* copy = item->clone()) {
            remedyLayoutParameter(copy);
            addChild(copy);
        }
    }
    _refreshViewDirty = true;
}

} // namespace cc::ui
