/*
 * Creates and copies the parameters that tell a layout manager where a widget goes. clone() asks
 * the virtual createCloneInstance for an object of the receiver's own class, then has that copy
 * pull the values over through the virtual copyProperties. A new subclass therefore has to
 * override both, or its clones lose their class or their added fields.
 */
#include "ui/LayoutParameter.h"

#include <new>

namespace cc::ui {

const Margin Margin::ZERO = Margin(0.0f, 0.0f, 0.0f, 0.0f);

LayoutParameter::LayoutParameter() = default;

LayoutParameter::~LayoutParameter() = default;

LayoutParameter* LayoutParameter::create()
{
    return createWith<LayoutParameter>([](LayoutParameter*) { return true; });
}

LayoutParameter* LayoutParameter::clone()
{
    LayoutParameter* copy = createCloneInstance();
    if (copy)
        copy->copyProperties(this);
    return copy;
}

LayoutParameter* LayoutParameter::createCloneInstance()
{
    return LayoutParameter::create();
}

void LayoutParameter::copyProperties(LayoutParameter* model)
{
    if (model)
        _margin = model->_margin;
}

LinearLayoutParameter* LinearLayoutParameter::create()
{
    return createWith<LinearLayoutParameter>([](LinearLayoutParameter*) { return true; });
}

LayoutParameter* LinearLayoutParameter::createCloneInstance()
{
    return LinearLayoutParameter::create();
}

void LinearLayoutParameter::copyProperties(LayoutParameter* model)
{
    LayoutParameter::copyProperties(model);
    // The cast fails for a null model or one of another kind, and the gravity then keeps its
    // value.
    if (auto* linear = dynamic_cast<LinearLayoutParameter*>(model))
        _linearGravity = linear->_linearGravity;
}

RelativeLayoutParameter* RelativeLayoutParameter::create()
{
    return createWith<RelativeLayoutParameter>([](RelativeLayoutParameter*) { return true; });
}

LayoutParameter* RelativeLayoutParameter::createCloneInstance()
{
    return RelativeLayoutParameter::create();
}

void RelativeLayoutParameter::copyProperties(LayoutParameter* model)
{
    LayoutParameter::copyProperties(model);
    // The names are copied as they are, so a clone in the same layout shares its model's relative
    // name.
    if (auto* relative = dynamic_cast<RelativeLayoutParameter*>(model)) {
        _relativeAlign = relative->_relativeAlign;
        _relativeWidgetName = relative->_relativeWidgetName;
        _relativeLayoutName = relative->_relativeLayoutName;
    }
}

} // namespace cc::ui
