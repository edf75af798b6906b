#include "ui/UIHelper.h"

#include "ui/PercentLayoutComponent.h"
#include "ui/Widget.h"

namespace cc::ui {

namespace {

bool s_layoutSystemActive = true;

// The first widget of the tree under `root`, root first, for which `match`
// holds.
template <class Match>
Widget* seekWidget(Widget* root, const Match& match)
{
    if (!root)
        return nullptr;
    if (match(root))
        return root;
    for (Node* node : root->getChildren()) {
        if (auto* child = dynamic_cast<Widget*>(node)) {
            if (Widget* found = seekWidget(child, match))
                return found;
        }
    }
    return nullptr;
}

// Byte length of the character that `lead` starts, or 0 when it starts none.
size_t utf8CharLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if ((lead & 0xE0) == 0xC0)
        return 2;
    if ((lead & 0xF0) == 0xE0)
        return 3;
    if ((lead & 0xF8) == 0xF0)
        return 4;
    return 0;
}

} // namespace

std::string Helper::getSubStringOfUTF8String(const std::string& str, std::string::size_type start,
                                             std::string::size_type length)
{
    if (length == 0)
        return "";
    // start + length saturates: a count reaching past the largest index means
    // to the end.
    const size_t endChar = length > std::string::npos - start ? std::string::npos : start + length;

    size_t begin = std::string::npos;
    size_t end = str.size();
    bool endFound = false;
    size_t index = 0;
    size_t offset = 0;
    // Every lead byte is checked, so a damaged string gives "" wherever the
    // damage lies. Offsets stay within the string: a character cut short by
    // the end of the string ends there.
    while (offset < str.size()) {
        if (index == start)
            begin = offset;
        if (index == endChar && !endFound) {
            end = offset;
            endFound = true;
        }
        const size_t n = utf8CharLength(static_cast<unsigned char>(str[offset]));
        if (n == 0)
            return "";
        offset = n > str.size() - offset ? str.size() : offset + n;
        ++index;
    }
    if (begin == std::string::npos)
        return "";
    return str.substr(begin, end - begin);
}

Widget* Helper::seekWidgetByTag(Widget* root, int tag)
{
    return seekWidget(root, [tag](Widget* w) { return w->getTag() == tag; });
}

Widget* Helper::seekWidgetByName(Widget* root, const std::string& name)
{
    return seekWidget(root, [&name](Widget* w) { return w->getName() == name; });
}

Widget* Helper::seekActionWidgetByActionTag(Widget* root, int tag)
{
    return seekWidget(root, [tag](Widget* w) { return w->getActionTag() == tag; });
}

void Helper::changeLayoutSystemActiveState(bool active)
{
    s_layoutSystemActive = active;
}

bool Helper::isLayoutSystemActive()
{
    return s_layoutSystemActive;
}

void Helper::doLayout(Node* node)
{
    if (!s_layoutSystemActive || !node)
        return;
    // A copy: applying a component may reorder or remove the children.
    const Vector<Node*> children = node->getChildren();
    for (Node* child : children) {
        // A component of that name that is not a percent layout component
        // is someone else's: left alone.
        auto* component =
            dynamic_cast<PercentLayoutComponent*>(child->getComponent(PercentLayoutComponent::COMPONENT_NAME));
        if (!component || !child->getParent())
            continue;
        if (component->isUsingPositionPercent())
            component->setPositionPercent(Vec2(component->getPositionPercent()));
        else if (component->getReferenceCorner() != PercentLayoutComponent::ReferenceCorner::BOTTOM_LEFT)
            component->setPosition(Vec2(component->getPosition()));
        if (component->isUsingSizePercent())
            component->setSizePercent(Vec2(component->getSizePercent()));
    }
}

} // namespace cc::ui
