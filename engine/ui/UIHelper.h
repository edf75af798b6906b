#pragma once
// Process-wide helper functions of the UI widgets: searching a widget tree
// by tag, name or action tag, cutting UTF-8 strings by characters (rich text
// and text fields use it), and applying the percent layout components of a
// node's children.

#include <string>

namespace cc {
class Node;
}

namespace cc::ui {

class Widget;

class Helper {
public:
    // Depth first, pre-order: the root itself, then its widget children in
    // child order. Children that are not widgets are neither tested nor
    // searched, nor are protected children. Null for a null root.
    static Widget* seekWidgetByTag(Widget* root, int tag);
    static Widget* seekWidgetByName(Widget* root, const std::string& name);
    static Widget* seekActionWidgetByActionTag(Widget* root, int tag);

    // The bytes of `length` characters of `str` from character number
    // `start`; std::string::npos (or any count reaching past the end) means
    // to the end of the string. The length of a character comes from its
    // first byte alone; a first byte that starts no character gives "", and
    // so does a start past the last character.
    static std::string getSubStringOfUTF8String(const std::string& str, std::string::size_type start,
                                                std::string::size_type length);

    // Switches doLayout on or off for the whole process (on at start).
    static void changeLayoutSystemActiveState(bool active);
    static bool isLayoutSystemActive();
    // Applies the "__ui_layout" component of each child of `node` (children
    // only): its position percent or, measured from a corner other than
    // the bottom left, its position; then its size percent. Does nothing
    // while the layout system is off, for a null node, and for a component
    // of that name of another class.
    static void doLayout(Node* node);
};

} // namespace cc::ui
