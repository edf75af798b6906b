#pragma once
// Shared set-up of the slider, text, text atlas, bitmap-font text and text
// field reader tests: the widget reader set-up (GL surface, search paths
// under which "textwidgets/...", "widgets/...", "fonts/..." and the sprite
// sheet resolve), the compact cases of tests/fixtures/studio/textwidgets by
// name, and widgets that show which files their loaders kept.

#include "studio/WrTestSupport.h"

#include "2d/text/Label.h"
#include "studio/TextWidgetOptions_generated.h"
#include "studio/reader/SliderReader.h"
#include "studio/reader/TextAtlasReader.h"
#include "studio/reader/TextBMFontReader.h"
#include "studio/reader/TextFieldReader.h"
#include "studio/reader/TextReader.h"
#include "ui/Slider.h"
#include "ui/TextAtlas.h"
#include "ui/TextBMFont.h"
#include "ui/UIText.h"
#include "ui/UITextField.h"

#include <cstring>
#include <string>
#include <vector>

namespace corvid::test {

class TwTest : public WrTest {
protected:
    void SetUp() override
    {
        WrTest::SetUp();
        // The UI file's folder: type 0 paths of UI files are read under it.
        ccs::GUIReader::getInstance()->setFilePath("textwidgets/");
        ccs::WidgetReader::beginFile();
    }

    static std::string twFixture(const std::string& name) { return fixture("studio/textwidgets/" + name); }
};

// The compact document cases.csb: one widget object per member name.
struct TwCases {
    TwCases()
        : bytes(readFile(fixture("studio/textwidgets/cases.csb")))
    {
        EXPECT_TRUE(loader.bindBuffer(bytes.data(), bytes.size()));
    }
    ccs::stExpCompactNode* node(const char* name)
    {
        ccs::stExpCompactNode* root = loader.getRootNode();
        ccs::stExpCompactNode* children = root ? root->getChildren(&loader) : nullptr;
        for (int i = 0; children && i < root->getChildCount(); ++i) {
            if (std::strcmp(children[i].getName(&loader), name) == 0)
                return &children[i];
        }
        ADD_FAILURE() << "no case " << name;
        return nullptr;
    }

    std::string bytes;
    ccs::CompactLoader loader;
};

// What widgets kept of their files, read through member pointers (no
// getters exist), so any widget of the class can be looked at.
struct TwSliderPeek : cc::ui::Slider {
    // bar, ball, pressed ball, disabled ball, progress bar
    static std::vector<std::string> files(const cc::ui::Slider* s)
    {
        return {s->*(&TwSliderPeek::_textureFile), s->*(&TwSliderPeek::_slidBallNormalTextureFile),
                s->*(&TwSliderPeek::_slidBallPressedTextureFile), s->*(&TwSliderPeek::_slidBallDisabledTextureFile),
                s->*(&TwSliderPeek::_progressBarTextureFile)};
    }
    static std::vector<TextureResType> types(const cc::ui::Slider* s)
    {
        return {s->*(&TwSliderPeek::_barTexType), s->*(&TwSliderPeek::_ballNTexType),
                s->*(&TwSliderPeek::_ballPTexType), s->*(&TwSliderPeek::_ballDTexType),
                s->*(&TwSliderPeek::_progressBarTexType)};
    }
};

struct TwAtlasPeek : cc::ui::TextAtlas {
    static const std::string& charMap(const cc::ui::TextAtlas* a) { return a->*(&TwAtlasPeek::_charMapFileName); }
    static int itemWidth(const cc::ui::TextAtlas* a) { return a->*(&TwAtlasPeek::_itemWidth); }
    static int itemHeight(const cc::ui::TextAtlas* a) { return a->*(&TwAtlasPeek::_itemHeight); }
    static const std::string& startChar(const cc::ui::TextAtlas* a) { return a->*(&TwAtlasPeek::_startCharMap); }
};

struct TwFontPeek : cc::ui::TextBMFont {
    static const std::string& fntFile(const cc::ui::TextBMFont* f) { return f->*(&TwFontPeek::_fntFileName); }
};

// Whether a label breaks lines without spaces (the flag has no getter).
struct TwLabelPeek : cc::Label {
    static bool lineBreakWithoutSpaces(cc::Node* node)
    {
        auto* label = dynamic_cast<cc::Label*>(node);
        return label && label->*(&TwLabelPeek::_lineBreakWithoutSpaces);
    }
};

} // namespace corvid::test
