/*
 * Creates layouts that differ only in the layout type their init sets. The create functions go
 * through createBox, which hands createWith either the plain init or initWithSize. The sized path
 * calls the same init first and then applies the content size.
 */
#include "ui/Boxes.h"

namespace cc::ui {

namespace {

template <class Box>
Box* createBox()
{
    return createWith<Box>([](Box* box) { return box->init(); });
}

template <class Box>
Box* createBox(const Size& size)
{
    return createWith<Box>([&size](Box* box) { return box->initWithSize(size); });
}

// init is virtual, so a subclass's own override runs here as well. When it fails, the size is
// never set and the failure goes back to the caller.
template <class Box>
bool initBoxWithSize(Box* box, const Size& size)
{
    if (!box->init())
        return false;
    box->setContentSize(size);
    return true;
}

} // namespace

HBox* HBox::create()
{
    return createBox<HBox>();
}

HBox* HBox::create(const Size& size)
{
    return createBox<HBox>(size);
}

bool HBox::init()
{
    // The type is set only on a layout whose base init succeeded.
    if (!Layout::init())
        return false;
    setLayoutType(Type::HORIZONTAL);
    return true;
}

bool HBox::initWithSize(const Size& size)
{
    return initBoxWithSize(this, size);
}

VBox* VBox::create()
{
    return createBox<VBox>();
}

VBox* VBox::create(const Size& size)
{
    return createBox<VBox>(size);
}

bool VBox::init()
{
    if (!Layout::init())
        return false;
    setLayoutType(Type::VERTICAL);
    return true;
}

bool VBox::initWithSize(const Size& size)
{
    return initBoxWithSize(this, size);
}

RelativeBox* RelativeBox::create()
{
    return createBox<RelativeBox>();
}

RelativeBox* RelativeBox::create(const Size& size)
{
    return createBox<RelativeBox>(size);
}

bool RelativeBox::init()
{
    if (!Layout::init())
        return false;
    setLayoutType(Type::RELATIVE);
    return true;
}

bool RelativeBox::initWithSize(const Size& size)
{
    return initBoxWithSize(this, size);
}

} // namespace cc::ui
