// A letter sprite kept past its label: once the label is freed the letter
// has left the label's batch (no batch node, no quad list), every setter
// works on the letter alone, and drawn on its own it shows its glyph where
// the label showed it, from its glyph's page and rectangle, also after the
// label's text moved it to another page. A page's batch that a script
// takes off its label takes its letters out of it, and the label draws the
// page anew.
#include "2d/text/TextTestSupport.h"

#include "2d/Sprite.h"
#include "2d/SpriteBatchNode.h"
#include "2d/text/Label.h"

#include <functional>
#include <string>

using namespace cc;
using namespace corvid::test;

namespace {

class LabelKeptLetterTest : public TextRenderTest {
protected:
    // One frame of the node over the clear colour; the surface's pixels.
    std::vector<uint8_t> draw(Node* node, float clear)
    {
        glClearColor(clear, clear, clear, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        node->visit(renderer, Mat4::IDENTITY, VISIT_TRANSFORM_DIRTY);
        renderer->render();
        return fx->ctx.readPixels();
    }
};

TEST_F(LabelKeptLetterTest, AKeptLetterWorksAndDrawsOnItsOwnAfterItsLabelIsFreed)
{
    struct Case {
        const char* name;
        std::function<Label*()> make;
        const char* later; // text set after the letter was taken, or null
        bool alphaPages;   // the glyph pages hold coverage only (TrueType)
    };
    const std::string fnt = fixture("bmfont/dejavu16.fnt");
    const std::string ttf = sans();
    // In dejavu16 "M" is on page 0, "t" on page 1.
    const Case cases[] = {
        {"TrueType", [&] { return Label::createWithTTF(" W ", ttf, 24); }, nullptr, true},
        {"TrueType, new text", [&] { return Label::createWithTTF(" W ", ttf, 24); }, " A ", true},
        {"bitmap font, page 0", [&] { return Label::createWithBMFont(fnt, " M "); }, nullptr, false},
        {"bitmap font, page 1", [&] { return Label::createWithBMFont(fnt, " t "); }, nullptr, false},
        {"bitmap font, page 0 then 1", [&] { return Label::createWithBMFont(fnt, " M "); }, " t ", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Label* label = c.make();
        ASSERT_NE(label, nullptr);
        label->retain();
        label->setAnchorPoint(Vec2::ZERO);
        label->setPosition(Vec2(10, 20));
        Sprite* letter = label->getLetter(1);
        ASSERT_NE(letter, nullptr);
        letter->retain();
        EXPECT_NE(letter->getBatchNode(), nullptr);
        if (c.later)
            label->setString(c.later);
        // What the label draws: the letter alone (the spaces draw nothing).
        const std::vector<uint8_t> expected = draw(label, 0);

        PoolManager::getInstance()->getCurrentPool()->clear();
        label->release(); // the label is freed
        EXPECT_EQ(letter->getParent(), nullptr);
        EXPECT_EQ(letter->getBatchNode(), nullptr);
        EXPECT_EQ(letter->getTextureAtlas(), nullptr);
        letter->setOpacity(190);
        letter->setColor(Color3B(255, 200, 40));
        letter->setFlippedX(true);
        letter->setFlippedX(false);
        letter->setScale(2);
        letter->setScale(1);
        letter->setVisible(true);
        letter->setOpacity(255);
        letter->setColor(Color3B::WHITE);

        // Drawn on its own under a node where the label was. A page of
        // coverage only draws its glyph black: over white it darkens where
        // the label lit.
        Node* holder = Node::create();
        holder->setPosition(Vec2(10, 20));
        holder->addChild(letter);
        letter->release();
        const std::vector<uint8_t> got = draw(holder, c.alphaPages ? 1.0f : 0.0f);
        int lit = 0, wrong = 0;
        for (size_t i = 0; i < got.size(); i += 4) {
            const int want = expected[i];
            const int have = c.alphaPages ? 255 - got[i] : got[i];
            lit += want > 0;
            wrong += std::abs(want - have) > 2 || std::abs(int(got[i + 1]) - int(got[i])) > 2;
        }
        EXPECT_GT(lit, 20) << "the label drew its letter";
        EXPECT_EQ(wrong, 0) << "pixels that differ from the label's letter";
    }
}

TEST_F(LabelKeptLetterTest, APageBatchTakenOffItsLabelTakesItsLettersOutAndComesBack)
{
    // "t" is on the second page of dejavu16: its batch is a child of the label.
    Label* label = keep(Label::createWithBMFont(fixture("bmfont/dejavu16.fnt"), " t "));
    ASSERT_NE(label, nullptr);
    label->setAnchorPoint(Vec2::ZERO);
    label->setPosition(Vec2(10, 20));
    Sprite* letter = keep(label->getLetter(1));
    ASSERT_NE(letter, nullptr);
    SpriteBatchNode* page = dynamic_cast<SpriteBatchNode*>(letter->getBatchNode());
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page, label);
    ASSERT_EQ(page->getParent(), label);
    const std::vector<uint8_t> before = draw(label, 0);

    page->removeFromParent(); // the page's batch is freed
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(letter->getBatchNode(), nullptr);
    letter->setOpacity(190);
    letter->setColor(Color3B(255, 200, 40));
    letter->setOpacity(255);
    letter->setColor(Color3B::WHITE);

    // The next layout makes the page again and takes the letter back.
    EXPECT_EQ(draw(label, 0), before);
    EXPECT_NE(letter->getBatchNode(), nullptr);
    EXPECT_EQ(label->getLetter(1), letter);
}

} // namespace
