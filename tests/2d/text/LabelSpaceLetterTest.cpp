// Every letter with a definition has its letter sprite, spaces included: a
// script that animates each letter of a text walks through its spaces. The
// space's quad has no area, so drawing is unchanged.
#include "2d/text/TextTestSupport.h"

#include "2d/actions/ActionInterval.h"
#include "2d/text/Label.h"
#include "renderer/TextureAtlas.h"

using namespace cc;
using namespace corvid::test;

namespace {

class LabelSpaceLetterTest : public TextRenderTest {
protected:
    std::vector<uint8_t> drawn(Label* label)
    {
        frame(label);
        return pixels;
    }
};

TEST_F(LabelSpaceLetterTest, SpacesGetLetterSpritesInEveryAtlasFont)
{
    struct Case {
        const char* what;
        Label* label;
    };
    const Case cases[] = {
        {"TrueType", keep(Label::createWithTTF("a b  c", sans(), 20))},
        {"bitmap font", keep(Label::createWithBMFont(fixture("bmfont/dejavu16.fnt"), "A V o"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.label, nullptr);
        Label* label = c.label;
        label->setAnchorPoint(Vec2::ZERO);
        label->setPosition(Vec2(2, 20));
        const std::vector<uint8_t> before = drawn(label);
        const int count = label->getStringLength();
        ASSERT_GE(count, 5);
        // The game's loop: every letter gets an action, none is nil.
        for (int i = 0; i < count; ++i) {
            Sprite* letter = label->getLetter(i);
            ASSERT_NE(letter, nullptr) << "letter " << i;
            EXPECT_EQ(label->getLetter(i), letter) << "letter " << i;
            letter->runAction(MoveBy::create(1, Vec2(0, 1)));
        }
        // A space's sprite is empty and sits at the pen position after the letter before it.
        Sprite* space = label->getLetter(1);
        EXPECT_EQ(space->getContentSize().width * space->getContentSize().height, 0) << c.what;
        const auto& info = label->getLettersInfo();
        EXPECT_GT(space->getPosition().x, info[0].position.x);
        EXPECT_LT(space->getPosition().x, info[2].position.x);
        // Letter sprites drive the quads already stamped: the picture stays.
        EXPECT_EQ(drawn(label), before);
        // As leaving a scene does: the letters' actions stop.
        label->cleanup();
    }
}

TEST_F(LabelSpaceLetterTest, SpaceSpritesFollowNewTextAndLinesStayWithout)
{
    Label* label = keep(Label::createWithTTF("a b", sans(), 20));
    ASSERT_NE(label, nullptr);
    Sprite* space = label->getLetter(1);
    ASSERT_NE(space, nullptr);
    // The same sprite now drives a visible letter, and the other way round.
    label->setString("abc");
    EXPECT_EQ(label->getLetter(1), space);
    EXPECT_GT(space->getContentSize().width, 0);
    label->setString("a\nb");
    EXPECT_EQ(label->getLetter(1), nullptr); // a line break has no definition
    label->setString("x y");
    EXPECT_NE(label->getLetter(1), nullptr);
    EXPECT_EQ(label->getLetter(3), nullptr);
}

} // namespace
