#pragma once
// How a layout manager places one widget inside a layout: the margins around
// it and, by layout kind, a gravity (linear layouts) or an alignment against
// the parent or a named sibling (relative layouts). A widget keeps at most one
// parameter per kind and reports the one of its current kind.

#include "base/Ref.h"

#include <cstdint>
#include <string>

namespace cc::ui {

// Space around a widget, in points.
struct Margin {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;

    Margin() = default;
    Margin(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}
    Margin(const Margin& other) = default;
    Margin& operator=(const Margin& other) = default;

    void setMargin(float l, float t, float r, float b)
    {
        left = l;
        top = t;
        right = r;
        bottom = b;
    }
    bool equals(const Margin& other) const
    {
        return left == other.left && top == other.top && right == other.right && bottom == other.bottom;
    }
    bool operator==(const Margin& other) const { return equals(other); }
    bool operator!=(const Margin& other) const { return !equals(other); }

    static const Margin ZERO;
};

class LayoutParameter : public Ref {
public:
    // The kind is fixed by the class.
    enum class Type : int32_t {
        NONE = 0,
        LINEAR = 1,
        RELATIVE = 2,
    };

    static LayoutParameter* create();

    ~LayoutParameter() override;

    void setMargin(const Margin& margin) { _margin = margin; }
    const Margin& getMargin() const { return _margin; }
    Type getLayoutType() const { return _layoutParameterType; }

    // A new parameter of the same class carrying this one's values
    // (autoreleased).
    LayoutParameter* clone();
    // A new, autoreleased parameter of the receiver's class with defaults.
    virtual LayoutParameter* createCloneInstance();
    // Takes the model's values that this class knows; the kind stays this
    // class's own.
    virtual void copyProperties(LayoutParameter* model);

    LayoutParameter();

protected:
    explicit LayoutParameter(Type type) : _layoutParameterType(type) {}

    Margin _margin;
    Type _layoutParameterType = Type::NONE;
};

// What the layout managers ask a widget for: its parameter of the current
// kind, or null.
class LayoutParameterProtocol {
public:
    virtual ~LayoutParameterProtocol() = default;
    virtual LayoutParameter* getLayoutParameter() const = 0;
};

class LinearLayoutParameter : public LayoutParameter {
public:
    // Across the layout's direction. A vertical layout tells RIGHT and
    // CENTER_HORIZONTAL apart and treats every other value as LEFT; a
    // horizontal one tells BOTTOM and CENTER_VERTICAL apart and treats every
    // other value as TOP.
    enum class LinearGravity : int32_t {
        NONE = 0,
        LEFT = 1,
        TOP = 2,
        RIGHT = 3,
        BOTTOM = 4,
        CENTER_VERTICAL = 5,
        CENTER_HORIZONTAL = 6,
    };

    static LinearLayoutParameter* create();

    void setGravity(LinearGravity gravity) { _linearGravity = gravity; }
    LinearGravity getGravity() const { return _linearGravity; }

    LayoutParameter* createCloneInstance() override;
    // The margin; the gravity too when the model is linear.
    void copyProperties(LayoutParameter* model) override;

    LinearLayoutParameter() : LayoutParameter(Type::LINEAR) {}

protected:
    LinearGravity _linearGravity = LinearGravity::NONE;
};

class RelativeLayoutParameter : public LayoutParameter {
public:
    // Where the widget goes: against the parent (1-9, 0 as 1) or against the
    // sibling named by the relative-to name (10-21). Any other value places
    // the widget at (0, 0) without margins.
    enum class RelativeAlign : int32_t {
        NONE = 0,
        PARENT_TOP_LEFT = 1,
        PARENT_TOP_CENTER_HORIZONTAL = 2,
        PARENT_TOP_RIGHT = 3,
        PARENT_LEFT_CENTER_VERTICAL = 4,
        CENTER_IN_PARENT = 5,
        PARENT_RIGHT_CENTER_VERTICAL = 6,
        PARENT_LEFT_BOTTOM = 7,
        PARENT_BOTTOM_CENTER_HORIZONTAL = 8,
        PARENT_RIGHT_BOTTOM = 9,

        LOCATION_ABOVE_LEFTALIGN = 10,
        LOCATION_ABOVE_CENTER = 11,
        LOCATION_ABOVE_RIGHTALIGN = 12,
        LOCATION_LEFT_OF_TOPALIGN = 13,
        LOCATION_LEFT_OF_CENTER = 14,
        LOCATION_LEFT_OF_BOTTOMALIGN = 15,
        LOCATION_RIGHT_OF_TOPALIGN = 16,
        LOCATION_RIGHT_OF_CENTER = 17,
        LOCATION_RIGHT_OF_BOTTOMALIGN = 18,
        LOCATION_BELOW_LEFTALIGN = 19,
        LOCATION_BELOW_CENTER = 20,
        LOCATION_BELOW_RIGHTALIGN = 21,
    };

    static RelativeLayoutParameter* create();

    void setAlign(RelativeAlign align) { _relativeAlign = align; }
    RelativeAlign getAlign() const { return _relativeAlign; }
    void setRelativeToWidgetName(const std::string& name) { _relativeWidgetName = name; }
    const std::string& getRelativeToWidgetName() const { return _relativeWidgetName; }
    void setRelativeName(const std::string& name) { _relativeLayoutName = name; }
    const std::string& getRelativeName() const { return _relativeLayoutName; }

    // Set by the relative layout manager once the widget has been placed in
    // the current pass; cleared at the start of every pass.
    void setPlaced(bool placed) { _put = placed; }
    bool isPlaced() const { return _put; }

    LayoutParameter* createCloneInstance() override;
    // The margin; align and both names too when the model is relative. The
    // placed flag is not copied.
    void copyProperties(LayoutParameter* model) override;

    RelativeLayoutParameter() : LayoutParameter(Type::RELATIVE) {}

protected:
    RelativeAlign _relativeAlign = RelativeAlign::NONE;
    std::string _relativeWidgetName;
    std::string _relativeLayoutName;
    bool _put = false;
};

} // namespace cc::ui
