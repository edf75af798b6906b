// The extension controls in `cc`: the control base, the button, the slider,
// the switch, the stepper and the potentiometer.

#include "lua/bindings/extension/LuaExtensionRows.h"

#include "2d/text/Label.h"
#include "2d/drawnodes/ProgressTimer.h"
#include "2d/Sprite.h"
#include "2d/SpriteFrame.h"
#include "base/EventTouch.h"
#include "ui/Scale9Sprite.h"
#include "ui/extension/Control.h"
#include "ui/extension/ControlButton.h"
#include "ui/extension/ControlPotentiometer.h"
#include "ui/extension/ControlSlider.h"
#include "ui/extension/ControlStepper.h"
#include "ui/extension/ControlSwitch.h"

namespace cc {

using namespace lua;
using extension::Control;
using extension::ControlButton;
using extension::ControlPotentiometer;
using extension::ControlSlider;
using extension::ControlStepper;
using extension::ControlSwitch;
using State = Control::State;

namespace {

// ---- cc.Control ----

// Touches and events are required: the touch entry points read both.
const MethodRow kControlRows[] = {
    row<SINGLE>("setEnabled", M<&Control::setEnabled>{}),
    row<SINGLE>("onTouchMoved", M<&Control::onTouchMoved>{}),
    row<SINGLE>("getState", M<&Control::getState>{}),
    row<SINGLE>("onTouchEnded", M<&Control::onTouchEnded>{}),
    row<SINGLE>("sendActionsForControlEvents", M<&Control::sendActionsForControlEvents>{}),
    row<SINGLE>("setSelected", M<&Control::setSelected>{}),
    row<SINGLE>("isEnabled", M<&Control::isEnabled>{}),
    row<SINGLE>("onTouchCancelled", M<&Control::onTouchCancelled>{}),
    row<SINGLE>("needsLayout", M<&Control::needsLayout>{}),
    row<SINGLE>("onTouchBegan", M<&Control::onTouchBegan>{}),
    row<SINGLE>("hasVisibleParents", M<&Control::hasVisibleParents>{}),
    row<SINGLE>("isSelected", M<&Control::isSelected>{}),
    row<SINGLE>("isTouchInside", M<&Control::isTouchInside>{}),
    row<SINGLE>("setHighlighted", M<&Control::setHighlighted>{}),
    row<SINGLE>("getTouchLocation", M<&Control::getTouchLocation>{}),
    row<SINGLE>("isHighlighted", M<&Control::isHighlighted>{}),
    row<SINGLE>("create", S<&Control::create>{}),
};

// ---- cc.ControlButton ----

// The per-state setters take the value first, then the state. A title
// node or background of nil is refused by the button with a log line.
void buttonSetTitleLabelForState(ControlButton* self, Opt<Node*> label, State state) { self->setTitleLabelForState(label, state); }
// The sprite is Opt so that a nil from the script gets as far as the button, which then decides
// what to do with it. `self` is used without a test, so the row must hand over a real button. F
// rows take a free function like this one, with the object as its first parameter, where M rows
// take a member pointer.
void buttonSetBackgroundForState(ControlButton* self, Opt<ui::Scale9Sprite*> sprite, State state)
{
    self->setBackgroundSpriteForState(sprite, state);
}
// The frame is a plain pointer, not an Opt like the label and the sprite in the two setters before
// it, so the note about nil title nodes and backgrounds says nothing about a nil frame. Making it
// Opt would change what a script may pass here.
void buttonSetBackgroundFrameForState(ControlButton* self, SpriteFrame* frame, State state)
{
    self->setBackgroundSpriteFrameForState(frame, state);
}
// Returns the title by value, so the text handed on is a string of its own and does not hang on
// storage inside the button, which a later title change could replace.
std::string buttonGetCurrentTitle(ControlButton* self) { return self->getCurrentTitle(); }
// A null background becomes an empty nine-slice; a null title node fails.
ControlButton* buttonCreate0() { return ControlButton::create(); }
// The one-argument form takes a background, not a title: a script that has only a title node must
// use the two-argument form and pass nil as its second argument.
ControlButton* buttonCreateBackground(Opt<ui::Scale9Sprite*> background) { return ControlButton::create(background); }
// The title node comes first and the background second, and the two treat nil differently:
// create(label, nil) gives a button on an empty nine-slice, while create(nil, sprite) gives none.
// The label is typed Node*, so the signature asks for no particular kind of text node.
ControlButton* buttonCreateLabel(Opt<Node*> label, Opt<ui::Scale9Sprite*> background)
{
    return ControlButton::create(label, background);
}
// The only form that takes texts: title, font, then size. With it the four forms take 0, 1, 2 and
// 3 arguments, so the count alone tells them apart and their order in the `create` row cannot make
// one hide another of the same length.
ControlButton* buttonCreateTitle(const std::string& title, const std::string& font, float size)
{
    return ControlButton::create(title, font, size);
}

// Most rows bind a member directly; the four F rows go through the wrappers above, three for the
// per-state setters and one for the title text. setSelected, setHighlighted, setEnabled and
// needsLayout also stand in the cc.Control table and are listed again here through ControlButton.
// Unlike the potentiometer, slider, stepper and switch tables, this one has no constructor row, so
// `create` is the one entry here that makes a button.
const MethodRow kControlButtonRows[] = {
    row<SINGLE>("isPushed", M<&ControlButton::isPushed>{}),
    row<SINGLE>("setSelected", M<&ControlButton::setSelected>{}),
    row<SINGLE>("setTitleLabelForState", F<buttonSetTitleLabelForState>{}),
    row<SINGLE>("setAdjustBackgroundImage", M<&ControlButton::setAdjustBackgroundImage>{}),
    row<SINGLE>("setHighlighted", M<&ControlButton::setHighlighted>{}),
    row<SINGLE>("setZoomOnTouchDown", M<&ControlButton::setZoomOnTouchDown>{}),
    row<SINGLE>("setTitleForState", M<&ControlButton::setTitleForState>{}),
    row<SINGLE>("setLabelAnchorPoint", M<&ControlButton::setLabelAnchorPoint>{}),
    row<SINGLE>("getLabelAnchorPoint", M<&ControlButton::getLabelAnchorPoint>{}),
    row<SINGLE>("getTitleTTFSizeForState", M<&ControlButton::getTitleTTFSizeForState>{}),
    row<SINGLE>("setTitleTTFForState", M<&ControlButton::setTitleTTFForState>{}),
    row<SINGLE>("setTitleTTFSizeForState", M<&ControlButton::setTitleTTFSizeForState>{}),
    row<SINGLE>("setTitleLabel", M<&ControlButton::setTitleLabel>{}),
    row<SINGLE>("setPreferredSize", M<&ControlButton::setPreferredSize>{}),
    row<SINGLE>("getCurrentTitleColor", M<&ControlButton::getCurrentTitleColor>{}),
    row<SINGLE>("setEnabled", M<&ControlButton::setEnabled>{}),
    row<SINGLE>("getBackgroundSpriteForState", M<&ControlButton::getBackgroundSpriteForState>{}),
    row<SINGLE>("getHorizontalOrigin", M<&ControlButton::getHorizontalOrigin>{}),
    row<SINGLE>("needsLayout", M<&ControlButton::needsLayout>{}),
    row<SINGLE>("getCurrentTitle", F<buttonGetCurrentTitle>{}),
    row<SINGLE>("getScaleRatio", M<&ControlButton::getScaleRatio>{}),
    row<SINGLE>("getTitleTTFForState", M<&ControlButton::getTitleTTFForState>{}),
    row<SINGLE>("getBackgroundSprite", M<&ControlButton::getBackgroundSprite>{}),
    row<SINGLE>("getTitleColorForState", M<&ControlButton::getTitleColorForState>{}),
    row<SINGLE>("setTitleColorForState", M<&ControlButton::setTitleColorForState>{}),
    row<SINGLE>("doesAdjustBackgroundImage", M<&ControlButton::doesAdjustBackgroundImage>{}),
    row<SINGLE>("setBackgroundSpriteFrameForState", F<buttonSetBackgroundFrameForState>{}),
    row<SINGLE>("setBackgroundSpriteForState", F<buttonSetBackgroundForState>{}),
    row<SINGLE>("setScaleRatio", M<&ControlButton::setScaleRatio>{}),
    row<SINGLE>("setBackgroundSprite", M<&ControlButton::setBackgroundSprite>{}),
    row<SINGLE>("getTitleLabel", M<&ControlButton::getTitleLabel>{}),
    row<SINGLE>("getPreferredSize", M<&ControlButton::getPreferredSize>{}),
    row<SINGLE>("getVerticalMargin", M<&ControlButton::getVerticalMargin>{}),
    row<SINGLE>("getTitleLabelForState", M<&ControlButton::getTitleLabelForState>{}),
    row<SINGLE>("setMargins", M<&ControlButton::setMargins>{}),
    row<SINGLE>("setTitleBMFontForState", M<&ControlButton::setTitleBMFontForState>{}),
    row<SINGLE>("getTitleBMFontForState", M<&ControlButton::getTitleBMFontForState>{}),
    row<SINGLE>("getZoomOnTouchDown", M<&ControlButton::getZoomOnTouchDown>{}),
    row<SINGLE>("getTitleForState", M<&ControlButton::getTitleForState>{}),
    row<OVERLOADED_BARE, 3>("create", S<buttonCreate0>{}, S<buttonCreateBackground>{}, S<buttonCreateLabel>{},
                            S<buttonCreateTitle>{}),
};

// ---- cc.ControlPotentiometer ----

const MethodRow kControlPotentiometerRows[] = {
    constructorRow<ControlPotentiometer>("cc.ControlPotentiometer:ControlPotentiometer",
                                         "lua_cc_extension_ControlPotentiometer_constructor"),
    row<SINGLE>("setPreviousLocation", M<&ControlPotentiometer::setPreviousLocation>{}),
    row<SINGLE>("setValue", M<&ControlPotentiometer::setValue>{}),
    row<SINGLE>("getProgressTimer", M<&ControlPotentiometer::getProgressTimer>{}),
    row<SINGLE>("getMaximumValue", M<&ControlPotentiometer::getMaximumValue>{}),
    row<SINGLE>("angleInDegreesBetweenLineFromPoint_toPoint_toLineFromPoint_toPoint",
                M<&ControlPotentiometer::angleInDegreesBetweenLineFromPoint_toPoint_toLineFromPoint_toPoint>{}),
    row<SINGLE>("potentiometerBegan", M<&ControlPotentiometer::potentiometerBegan>{}),
    row<SINGLE>("setMaximumValue", M<&ControlPotentiometer::setMaximumValue>{}),
    row<SINGLE>("getMinimumValue", M<&ControlPotentiometer::getMinimumValue>{}),
    row<SINGLE>("setThumbSprite", M<&ControlPotentiometer::setThumbSprite>{}),
    row<SINGLE>("getValue", M<&ControlPotentiometer::getValue>{}),
    row<SINGLE>("distanceBetweenPointAndPoint", M<&ControlPotentiometer::distanceBetweenPointAndPoint>{}),
    row<SINGLE>("potentiometerEnded", M<&ControlPotentiometer::potentiometerEnded>{}),
    row<SINGLE>("getPreviousLocation", M<&ControlPotentiometer::getPreviousLocation>{}),
    row<SINGLE>("setProgressTimer", M<&ControlPotentiometer::setProgressTimer>{}),
    row<SINGLE>("setMinimumValue", M<&ControlPotentiometer::setMinimumValue>{}),
    row<SINGLE>("getThumbSprite", M<&ControlPotentiometer::getThumbSprite>{}),
    row<SINGLE>("initWithTrackSprite_ProgressTimer_ThumbSprite",
                M<&ControlPotentiometer::initWithTrackSprite_ProgressTimer_ThumbSprite>{}),
    row<SINGLE>("potentiometerMoved", M<&ControlPotentiometer::potentiometerMoved>{}),
    row<SINGLE>("create", S<&ControlPotentiometer::create>{}),
};

// ---- cc.ControlSlider ----

constexpr ControlSlider* (*sliderCreateSprites3)(Sprite*, Sprite*, Sprite*) = &ControlSlider::create;
// `create` is overloaded, so &ControlSlider::create has no single type by itself: the declared
// pointer type picks the overload. The pointer is constexpr because it is then used as a template
// argument in S<...>. If the overload's signature changes, this line stops compiling instead of
// binding another form.
constexpr ControlSlider* (*sliderCreateFiles3)(const std::string&, const std::string&, const std::string&) =
    &ControlSlider::create;
// A separate overload rather than an optional fourth text: a function pointer carries no default
// arguments, so each length a script may use needs its own constant and its own entry in the row.
constexpr ControlSlider* (*sliderCreateFiles4)(const std::string&, const std::string&, const std::string&,
                                               const std::string&) = &ControlSlider::create;
// Has the same count as the four-text form, just as the two three-argument forms match each other
// in count. For `create` the number of arguments therefore leaves two candidates, and only the
// types, texts or sprites, decide between them.
constexpr ControlSlider* (*sliderCreateSprites4)(Sprite*, Sprite*, Sprite*, Sprite*) = &ControlSlider::create;
// A pointer to member, unlike the `create` constants, which point to static functions: it goes in
// an M row and needs an existing slider to be called on. It gives back the bool of
// initWithSprites, not a slider.
constexpr bool (ControlSlider::*sliderInit3)(Sprite*, Sprite*, Sprite*) = &ControlSlider::initWithSprites;
// Differs from the three-sprite form only in count, so here, unlike in `create`, three or four
// arguments are enough to choose the form.
constexpr bool (ControlSlider::*sliderInit4)(Sprite*, Sprite*, Sprite*, Sprite*) = &ControlSlider::initWithSprites;

// setEnabled, needsLayout and isTouchInside repeat names from the cc.Control table, bound here
// through ControlSlider. The overloaded rows use the typed constants above; naming
// &ControlSlider::create or &ControlSlider::initWithSprites directly in a row would be ambiguous.
const MethodRow kControlSliderRows[] = {
    constructorRow<ControlSlider>("cc.ControlSlider:ControlSlider", "lua_cc_extension_ControlSlider_constructor"),
    row<SINGLE>("getSelectedThumbSprite", M<&ControlSlider::getSelectedThumbSprite>{}),
    row<SINGLE>("locationFromTouch", M<&ControlSlider::locationFromTouch>{}),
    row<SINGLE>("setSelectedThumbSprite", M<&ControlSlider::setSelectedThumbSprite>{}),
    row<SINGLE>("setProgressSprite", M<&ControlSlider::setProgressSprite>{}),
    row<SINGLE>("getMaximumAllowedValue", M<&ControlSlider::getMaximumAllowedValue>{}),
    row<SINGLE>("getMinimumAllowedValue", M<&ControlSlider::getMinimumAllowedValue>{}),
    row<SINGLE>("getMinimumValue", M<&ControlSlider::getMinimumValue>{}),
    row<SINGLE>("setThumbSprite", M<&ControlSlider::setThumbSprite>{}),
    row<SINGLE>("setMinimumValue", M<&ControlSlider::setMinimumValue>{}),
    row<SINGLE>("setMinimumAllowedValue", M<&ControlSlider::setMinimumAllowedValue>{}),
    row<SINGLE>("setEnabled", M<&ControlSlider::setEnabled>{}),
    row<SINGLE>("setValue", M<&ControlSlider::setValue>{}),
    row<SINGLE>("setMaximumValue", M<&ControlSlider::setMaximumValue>{}),
    row<SINGLE>("needsLayout", M<&ControlSlider::needsLayout>{}),
    row<SINGLE>("getBackgroundSprite", M<&ControlSlider::getBackgroundSprite>{}),
    row<OVERLOADED, 3>("initWithSprites", M<sliderInit3>{}, M<sliderInit4>{}),
    row<SINGLE>("getMaximumValue", M<&ControlSlider::getMaximumValue>{}),
    row<SINGLE>("isTouchInside", M<&ControlSlider::isTouchInside>{}),
    row<SINGLE>("getValue", M<&ControlSlider::getValue>{}),
    row<SINGLE>("getThumbSprite", M<&ControlSlider::getThumbSprite>{}),
    row<SINGLE>("getProgressSprite", M<&ControlSlider::getProgressSprite>{}),
    row<SINGLE>("setBackgroundSprite", M<&ControlSlider::setBackgroundSprite>{}),
    row<SINGLE>("setMaximumAllowedValue", M<&ControlSlider::setMaximumAllowedValue>{}),
    row<OVERLOADED_BARE, 4>("create", S<sliderCreateSprites3>{}, S<sliderCreateFiles3>{}, S<sliderCreateFiles4>{},
                            S<sliderCreateSprites4>{}),
};

// ---- cc.ControlStepper ----

const MethodRow kControlStepperRows[] = {
    constructorRow<ControlStepper>("cc.ControlStepper:ControlStepper", "lua_cc_extension_ControlStepper_constructor"),
    row<SINGLE>("setMinusSprite", M<&ControlStepper::setMinusSprite>{}),
    row<SINGLE>("getMinusLabel", M<&ControlStepper::getMinusLabel>{}),
    row<SINGLE>("setWraps", M<&ControlStepper::setWraps>{}),
    row<SINGLE>("isContinuous", M<&ControlStepper::isContinuous>{}),
    row<SINGLE>("getMinusSprite", M<&ControlStepper::getMinusSprite>{}),
    row<SINGLE>("updateLayoutUsingTouchLocation", M<&ControlStepper::updateLayoutUsingTouchLocation>{}),
    row<SINGLE>("setValueWithSendingEvent", M<&ControlStepper::setValueWithSendingEvent>{}),
    row<SINGLE>("getPlusLabel", M<&ControlStepper::getPlusLabel>{}),
    row<SINGLE>("stopAutorepeat", M<&ControlStepper::stopAutorepeat>{}),
    row<SINGLE>("setMinimumValue", M<&ControlStepper::setMinimumValue>{}),
    row<SINGLE>("getPlusSprite", M<&ControlStepper::getPlusSprite>{}),
    row<SINGLE>("setPlusSprite", M<&ControlStepper::setPlusSprite>{}),
    row<SINGLE>("setMinusLabel", M<&ControlStepper::setMinusLabel>{}),
    row<SINGLE>("setValue", M<&ControlStepper::setValue>{}),
    row<SINGLE>("setStepValue", M<&ControlStepper::setStepValue>{}),
    row<SINGLE>("setMaximumValue", M<&ControlStepper::setMaximumValue>{}),
    row<SINGLE>("update", M<&ControlStepper::update>{}),
    row<SINGLE>("startAutorepeat", M<&ControlStepper::startAutorepeat>{}),
    row<SINGLE>("initWithMinusSpriteAndPlusSprite", M<&ControlStepper::initWithMinusSpriteAndPlusSprite>{}),
    row<SINGLE>("getValue", M<&ControlStepper::getValue>{}),
    row<SINGLE>("setPlusLabel", M<&ControlStepper::setPlusLabel>{}),
    row<SINGLE>("create", S<&ControlStepper::create>{}),
};

// ---- cc.ControlSwitch ----

constexpr void (ControlSwitch::*switchSetOn2)(bool, bool) = &ControlSwitch::setOn;
// The one-flag call needs its own constant, as a default argument would not survive in a member
// pointer: setOn(true) fits this form, setOn(true, false) the two-flag one.
constexpr void (ControlSwitch::*switchSetOn1)(bool) = &ControlSwitch::setOn;
// Four sprites and no labels. The forms of initWithMaskSprite take 4 or 6 arguments and nothing
// between, so a script that wants labels has to give both places.
constexpr bool (ControlSwitch::*switchInit4)(Sprite*, Sprite*, Sprite*, Sprite*) = &ControlSwitch::initWithMaskSprite;
// The same four sprites followed by two labels. These are typed Label*, not Node* as the button's
// title is, so another kind of node does not fit the signature.
constexpr bool (ControlSwitch::*switchInit6)(Sprite*, Sprite*, Sprite*, Sprite*, Label*, Label*) =
    &ControlSwitch::initWithMaskSprite;
// The static counterpart of the six-argument init, with the same parameter order, so sprites and
// labels are passed alike to either. Keep the two signatures in step with their rows when one
// changes.
constexpr ControlSwitch* (*switchCreate6)(Sprite*, Sprite*, Sprite*, Sprite*, Label*, Label*) = &ControlSwitch::create;
// In the `create` row this form comes second, after the six-argument one, while the
// initWithMaskSprite row lists four first. The counts 4 and 6 differ, so no call has the right
// number of arguments for both.
constexpr ControlSwitch* (*switchCreate4)(Sprite*, Sprite*, Sprite*, Sprite*) = &ControlSwitch::create;

// Only setEnabled and `create` share a name with the cc.Control table. locationFromTouch is also
// in the slider's table, but slider and switch are siblings under cc.Control, so neither gets the
// row from the other and both must list it.
const MethodRow kControlSwitchRows[] = {
    constructorRow<ControlSwitch>("cc.ControlSwitch:ControlSwitch", "lua_cc_extension_ControlSwitch_constructor"),
    row<SINGLE>("setEnabled", M<&ControlSwitch::setEnabled>{}),
    row<OVERLOADED, 2>("setOn", M<switchSetOn2>{}, M<switchSetOn1>{}),
    row<SINGLE>("isOn", M<&ControlSwitch::isOn>{}),
    row<OVERLOADED, 4>("initWithMaskSprite", M<switchInit4>{}, M<switchInit6>{}),
    row<SINGLE>("hasMoved", M<&ControlSwitch::hasMoved>{}),
    row<SINGLE>("locationFromTouch", M<&ControlSwitch::locationFromTouch>{}),
    row<OVERLOADED_BARE, 6>("create", S<switchCreate6>{}, S<switchCreate4>{}),
};

} // namespace

namespace lua {

// Only appends six declarations to `out`; it registers nothing and leaves earlier entries in
// place, so a second call on the same list would add all six again. It stands outside the unnamed
// namespace so that other source files can link to it, yet still sees the tables, because cc::lua
// is nested in cc. The tables have static storage and outlive the list.
void declareControlClasses(std::vector<ClassDecl>& out)
{
    // The base goes in first, since the five declarations after it name cc.Control as their
    // parent: read in order, the list gives a parent before its children. It is also the only one
    // of the six with hand rows beside its table.
    out.push_back(declareClass<Control>("cc.Layer", kControlRows).withHandRows(kControlHandRows).withWord("extension"));
    // The parent is given as text, so the compiler does not check it: a misspelt "cc.Control"
    // would still build. The C++ type in the template argument and the row table must be changed
    // together, as nothing in this call ties one to the other by name.
    out.push_back(declareClass<ControlStepper>("cc.Control", kControlStepperRows).withWord("extension"));
    out.push_back(declareClass<ControlSwitch>("cc.Control", kControlSwitchRows).withWord("extension"));
    out.push_back(declareClass<ControlSlider>("cc.Control", kControlSliderRows).withWord("extension"));
    // The word "extension" is the same for all six classes and also appears in the constructor
    // rows' names, such as lua_cc_extension_ControlPotentiometer_constructor. Change both if the
    // word ever changes.
    out.push_back(declareClass<ControlPotentiometer>("cc.Control", kControlPotentiometerRows).withWord("extension"));
    // A new control that derives from one of these belongs after its parent in this list, and
    // needs its own row table above.
    out.push_back(declareClass<ControlButton>("cc.Control", kControlButtonRows).withWord("extension"));
}

} // namespace lua

} // namespace cc
