#!/usr/bin/python3
"""The extension classes of the Lua table `cc` as the module must register
them, and the text each function raises on a wrong argument count, built
here from the binding formats independently of the C++ rows.

Prints one line per class and per function:
  CLASS <type> <base> <functions, space-separated>   (in registration order)
  COUNT <type> <function> <Lua call> <text>   (tab-separated; \\n escaped)
Each COUNT call passes nine nils, a count no function accepts.
"""

METHOD = "%s has wrong number of arguments: %d, was expecting %d \n"
STATIC = "%s has wrong number of arguments: %d, was expecting %d\n "
BARE = "%s has wrong number of arguments: %d, was expecting %d"
HAND = "%s has wrong number of arguments: %d, was expecting %d\n"

# A function: (name, kind, number). Kinds: "m" a method whose number is its
# argument count; "s" a static function of one form; "om" a member and "os"
# a static function with several forms, whose number is fixed; "new" the
# constructor; ("fmt", text) a hand-written function with its own format
# (the name is filled in when the format has "%s").
def m(name, n): return (name, "m", n)
def s(name, n): return (name, "s", n)
def om(name, n): return (name, "om", n)
def os_(name, n): return (name, "os", n)
def hand(name, fmt, n, static=False): return (name, ("fmt", fmt, static), n)
NEW = ("new", "new", 0)

CLASSES = [
    ("cc.Control", "cc.Layer", [
        m("setEnabled", 1), m("onTouchMoved", 2), m("getState", 0), m("onTouchEnded", 2),
        m("sendActionsForControlEvents", 1), m("setSelected", 1), m("isEnabled", 0), m("onTouchCancelled", 2),
        m("needsLayout", 0), m("onTouchBegan", 2), m("hasVisibleParents", 0), m("isSelected", 0),
        m("isTouchInside", 1), m("setHighlighted", 1), m("getTouchLocation", 1), m("isHighlighted", 0),
        s("create", 0),
        hand("registerControlEventHandler", "%s function of Control has wrong number of arguments: %d, was expecting %d\n", 2),
        hand("unregisterControlEventHandler", "%s function of Control  has wrong number of arguments: %d, was expecting %d\n", 1),
    ]),
    ("cc.TableViewCell", "cc.Node", [NEW, m("reset", 0), m("getIdx", 0), m("setIdx", 1), s("create", 0)]),
    ("cc.ControlStepper", "cc.Control", [
        NEW, m("setMinusSprite", 1), m("getMinusLabel", 0), m("setWraps", 1), m("isContinuous", 0),
        m("getMinusSprite", 0), m("updateLayoutUsingTouchLocation", 1), m("setValueWithSendingEvent", 2),
        m("getPlusLabel", 0), m("stopAutorepeat", 0), m("setMinimumValue", 1), m("getPlusSprite", 0),
        m("setPlusSprite", 1), m("setMinusLabel", 1), m("setValue", 1), m("setStepValue", 1),
        m("setMaximumValue", 1), m("update", 1), m("startAutorepeat", 0), m("initWithMinusSpriteAndPlusSprite", 2),
        m("getValue", 0), m("setPlusLabel", 1), s("create", 2),
    ]),
    ("cc.ControlSwitch", "cc.Control", [
        NEW, m("setEnabled", 1), om("setOn", 2), m("isOn", 0), om("initWithMaskSprite", 4), m("hasMoved", 0),
        m("locationFromTouch", 1), os_("create", 6),
    ]),
    ("cc.ScrollView", "cc.Layer", [
        NEW, m("isClippingToBounds", 0), m("setContainer", 1), m("onTouchEnded", 2), m("setContentOffsetInDuration", 2),
        m("setZoomScaleInDuration", 2), m("updateTweenAction", 2), m("setMaxScale", 1), m("hasVisibleParents", 0),
        m("getDirection", 0), m("getContainer", 0), m("setMinScale", 1), m("getZoomScale", 0), m("updateInset", 0),
        m("initWithViewSize", 1), m("pause", 1), m("setDirection", 1), m("init", 0), m("setContentOffset", 1),
        m("isDragging", 0), m("isTouchEnabled", 0), m("isBounceable", 0), m("setTouchEnabled", 1),
        m("onTouchMoved", 2), m("getContentOffset", 0), m("resume", 1), m("setClippingToBounds", 1),
        m("setViewSize", 1), m("onTouchCancelled", 2), m("getViewSize", 0), m("maxContainerOffset", 0),
        m("setBounceable", 1), m("onTouchBegan", 2), m("isTouchMoved", 0), m("isNodeVisible", 1),
        m("minContainerOffset", 0), om("setZoomScale", 1), os_("create", 1),
        hand("setDelegate", "'setDelegate' function of ScrollView wrong number of arguments: %d, was expecting %d\n", 0),
        hand("registerScriptHandler", "%s function of ScrollView has wrong number of arguments: %d, was expecting %d\n", 2),
        hand("unregisterScriptHandler", "%s function of ScrollView  has wrong number of arguments: %d, was expecting %d\n", 1),
    ]),
    ("cc.TableView", "cc.ScrollView", [
        NEW, m("updateCellAtIndex", 1), m("setVerticalFillOrder", 1), m("_updateContentSize", 0),
        m("getVerticalFillOrder", 0), m("removeCellAtIndex", 1), m("initWithViewSize", 1), m("scrollViewDidScroll", 1),
        m("reloadData", 0), m("scrollViewDidZoom", 1), m("insertCellAtIndex", 1), m("cellAtIndex", 1),
        m("dequeueCell", 0),
        hand("setDelegate", "'setDelegate' function of TableView wrong number of arguments: %d, was expecting %d\n", 0),
        hand("setDataSource", "'setDataSource' function of TableView wrong number of arguments: %d, was expecting %d\n", 0),
        hand("create", "'create' function of TableView wrong number of arguments: %d, was expecting %d\n", 1, static=True),
        hand("registerScriptHandler", HAND, 2),
        hand("unregisterScriptHandler", HAND, 1),
    ]),
    ("cc.ControlSlider", "cc.Control", [
        NEW, m("getSelectedThumbSprite", 0), m("locationFromTouch", 1), m("setSelectedThumbSprite", 1),
        m("setProgressSprite", 1), m("getMaximumAllowedValue", 0), m("getMinimumAllowedValue", 0),
        m("getMinimumValue", 0), m("setThumbSprite", 1), m("setMinimumValue", 1), m("setMinimumAllowedValue", 1),
        m("setEnabled", 1), m("setValue", 1), m("setMaximumValue", 1), m("needsLayout", 0),
        m("getBackgroundSprite", 0), om("initWithSprites", 3), m("getMaximumValue", 0), m("isTouchInside", 1),
        m("getValue", 0), m("getThumbSprite", 0), m("getProgressSprite", 0), m("setBackgroundSprite", 1),
        m("setMaximumAllowedValue", 1), os_("create", 4),
    ]),
    ("cc.ControlSaturationBrightnessPicker", "cc.Control", [
        NEW, m("getShadow", 0), m("initWithTargetAndPos", 2), m("getStartPos", 0), m("getOverlay", 0),
        m("setEnabled", 1), m("getSlider", 0), m("getBackground", 0), m("getSaturation", 0), m("getBrightness", 0),
        s("create", 2),
    ]),
    ("cc.ControlColourPicker", "cc.Control", [
        NEW, m("setEnabled", 1), m("getHuePicker", 0), m("setColor", 1), m("hueSliderValueChanged", 2),
        m("getcolourPicker", 0), m("setBackground", 1), m("init", 0), m("setcolourPicker", 1),
        m("colourSliderValueChanged", 2), m("setHuePicker", 1), m("getBackground", 0), s("create", 0),
    ]),
    ("cc.ControlPotentiometer", "cc.Control", [
        NEW, m("setPreviousLocation", 1), m("setValue", 1), m("getProgressTimer", 0), m("getMaximumValue", 0),
        m("angleInDegreesBetweenLineFromPoint_toPoint_toLineFromPoint_toPoint", 4), m("potentiometerBegan", 1),
        m("setMaximumValue", 1), m("getMinimumValue", 0), m("setThumbSprite", 1), m("getValue", 0),
        m("distanceBetweenPointAndPoint", 2), m("potentiometerEnded", 1), m("getPreviousLocation", 0),
        m("setProgressTimer", 1), m("setMinimumValue", 1), m("getThumbSprite", 0),
        m("initWithTrackSprite_ProgressTimer_ThumbSprite", 3), m("potentiometerMoved", 1), s("create", 3),
    ]),
    ("cc.ControlButton", "cc.Control", [
        m("isPushed", 0), m("setSelected", 1), m("setTitleLabelForState", 2), m("setAdjustBackgroundImage", 1),
        m("setHighlighted", 1), m("setZoomOnTouchDown", 1), m("setTitleForState", 2), m("setLabelAnchorPoint", 1),
        m("getLabelAnchorPoint", 0), m("getTitleTTFSizeForState", 1), m("setTitleTTFForState", 2),
        m("setTitleTTFSizeForState", 2), m("setTitleLabel", 1), m("setPreferredSize", 1), m("getCurrentTitleColor", 0),
        m("setEnabled", 1), m("getBackgroundSpriteForState", 1), m("getHorizontalOrigin", 0), m("needsLayout", 0),
        m("getCurrentTitle", 0), m("getScaleRatio", 0), m("getTitleTTFForState", 1), m("getBackgroundSprite", 0),
        m("getTitleColorForState", 1), m("setTitleColorForState", 2), m("doesAdjustBackgroundImage", 0),
        m("setBackgroundSpriteFrameForState", 2), m("setBackgroundSpriteForState", 2), m("setScaleRatio", 1),
        m("setBackgroundSprite", 1), m("getTitleLabel", 0), m("getPreferredSize", 0), m("getVerticalMargin", 0),
        m("getTitleLabelForState", 1), m("setMargins", 2), m("setTitleBMFontForState", 2),
        m("getTitleBMFontForState", 1), m("getZoomOnTouchDown", 0), m("getTitleForState", 1), os_("create", 3),
    ]),
    ("cc.ControlHuePicker", "cc.Control", [
        NEW, m("setEnabled", 1), m("initWithTargetAndPos", 2), m("setHue", 1), m("getStartPos", 0), m("getHue", 0),
        m("getSlider", 0), m("setBackground", 1), m("setHuePercentage", 1), m("getBackground", 0),
        m("getHuePercentage", 0), m("setSlider", 1), s("create", 2),
    ]),
]

# How a test makes a live object of each class (a receiver for the calls).
MAKERS = {
    "cc.Control": "cc.Control:create()",
    "cc.ControlButton": "cc.ControlButton:create()",
}

ARGC = 9


def count_text(cls, entry):
    name, kind, number = entry
    lua_name = cls + ":" + name
    if kind == "new":
        return METHOD % (cls + ":" + cls.split(".")[1], ARGC, 0)
    if kind == "m" or kind == "om":
        return METHOD % (lua_name, ARGC, number)
    if kind == "s":
        return STATIC % (lua_name, ARGC, number)
    if kind == "os":
        return BARE % (lua_name, ARGC, number)
    fmt = kind[1]
    if "%s" in fmt:
        return fmt % (lua_name, ARGC, number)
    return fmt % (ARGC, number)


def is_static(entry):
    name, kind, _ = entry
    return kind in ("s", "os", "new") or (isinstance(kind, tuple) and kind[2])


def main():
    nils = ", ".join(["nil"] * ARGC)
    for cls, base, functions in CLASSES:
        print("CLASS\t%s\t%s\t%s" % (cls, base, " ".join(f[0] for f in functions)))
    for cls, base, functions in CLASSES:
        maker = MAKERS.get(cls, cls + ":new()")
        for entry in functions:
            if is_static(entry):
                call = "%s:%s(%s)" % (cls, entry[0], nils)
            else:
                call = "(%s):%s(%s)" % (maker, entry[0], nils)
            text = count_text(cls, entry).replace("\\", "\\\\").replace("\n", "\\n")
            print("COUNT\t%s\t%s\t%s\t%s" % (cls, entry[0], call, text))


if __name__ == "__main__":
    main()
