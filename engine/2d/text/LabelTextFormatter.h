#pragma once
// The layout of atlas-drawn labels: placing letters with the atlas's
// definitions, the kerning and the line height; wrapping to the maximum line
// width by inserting newlines; shifting lines for centred and right
// alignment.

namespace cc {

class Label;

class LabelTextFormatter {
public:
    static bool createStringSprites(Label* theLabel);
    static bool multilineText(Label* theLabel);
    static bool alignText(Label* theLabel);
};

} // namespace cc
