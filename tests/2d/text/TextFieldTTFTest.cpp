// The text field: typed text apart from what is shown (place holder, text,
// or one bullet per byte), insertion up to a newline, deletion of whole
// UTF-8 characters, and a delegate's vetoes.
#include "2d/text/TextTestSupport.h"

#include "2d/text/TextFieldTTF.h"
#include "base/IMEDispatcher.h"

using namespace cc;
using namespace corvid::test;

namespace {

// Drives a live text field through typing, deleting, attaching and drawing, and compares the typed
// string with the one its Label base holds. Each case takes a field from field() and runs as one
// sequence, so expectations rest on the text left by earlier steps. Input comes straight through
// insertText and deleteBackward or by way of the IME dispatcher, and a Veto set as delegate
// refuses some of it.
class TextFieldTTFTest : public TextRenderTest {
protected:
    TextFieldTTF* field()
    {
        TextFieldTTF* f = keep(TextFieldTTF::textFieldWithPlaceHolder("name", "DejaVu Sans", 20));
        EXPECT_NE(f, nullptr);
        return f;
    }
    // The Label:: qualifier picks the base's getString, which holds the text on display, while
    // f->getString() gives what was typed.
    static std::string shown(TextFieldTTF* f) { return f->Label::getString(); }
};

// Each flag is its callback's answer: true makes the field drop that action, and the false
// defaults let it through.
struct Veto : TextFieldDelegate {
    bool insert = false, del = false, attach = false;
    std::string deleted;
    bool onTextFieldInsertText(TextFieldTTF*, const char*, size_t) override { return insert; }
    bool onTextFieldDeleteBackward(TextFieldTTF*, const char* text, size_t len) override
    {
        deleted.assign(text, len);
        return del;
    }
    bool onTextFieldAttachWithIME(TextFieldTTF*) override { return attach; }
};

TEST_F(TextFieldTTFTest, TypedTextPlaceHolderAndBullets)
{
    TextFieldTTF* f = field();
    EXPECT_EQ(shown(f), "name");
    EXPECT_EQ(f->Label::getTextColor(), Color4B(127, 127, 127, 255));
    f->insertText("ab", 2);
    EXPECT_EQ(f->getString(), "ab");
    EXPECT_EQ(shown(f), "ab");
    EXPECT_EQ(f->Label::getTextColor(), Color4B(255, 255, 255, 255));
    // A three-byte character shows three bullets and counts once.
    f->insertText("\xe2\x82\xac", 3);
    f->setSecureTextEntry(true);
    EXPECT_EQ(f->getCharCount(), 3);
    std::string bullets;
    // Bullets follow bytes: 1 + 1 + 3 = 5, although the character count is 3.
    for (int i = 0; i < 5; ++i)
        bullets += "\xe2\x80\xa2";
    EXPECT_EQ(shown(f), bullets);
    EXPECT_EQ(f->getString(), "ab\xe2\x82\xac");
    // The euro sign goes whole.
    f->deleteBackward();
    EXPECT_EQ(f->getString(), "ab");
    f->setSecureTextEntry(false);
    f->deleteBackward();
    // One "a" is still typed here, so the new colour shows only after the next delete empties the
    // text.
    f->setPlaceHolderColor(Color3B(1, 2, 3));
    EXPECT_EQ(f->Label::getTextColor(), Color4B(255, 255, 255, 255)) << "typed text keeps its colour";
    f->deleteBackward();
    EXPECT_EQ(shown(f), "name");
    EXPECT_EQ(f->Label::getTextColor(), Color4B(1, 2, 3, 255));
    EXPECT_EQ(f->getCharCount(), 0);
    f->deleteBackward(); // nothing to delete
}

TEST_F(TextFieldTTFTest, NewlineEndsEditingUnlessTheDelegateTakesIt)
{
    TextFieldTTF* f = field();
    ASSERT_TRUE(f->attachWithIME());
    EXPECT_EQ(IMEDispatcher::sharedDispatcher()->getAttachedDelegate(), f);
    // With no delegate to take the newline, "hi" is kept, "there" is dropped and the field
    // detaches itself.
    IMEDispatcher::sharedDispatcher()->dispatchInsertText("hi\nthere", 8);
    EXPECT_EQ(f->getString(), "hi");
    EXPECT_EQ(IMEDispatcher::sharedDispatcher()->getAttachedDelegate(), nullptr);

    Veto veto;
    veto.insert = true;
    f->setDelegate(&veto);
    ASSERT_TRUE(f->attachWithIME());
    f->insertText("x\n", 2);
    EXPECT_EQ(f->getString(), "hi");
    EXPECT_EQ(IMEDispatcher::sharedDispatcher()->getAttachedDelegate(), f);
    veto.del = true;
    f->deleteBackward();
    // The delegate is told the bytes about to go, here the last character of "hi", before its
    // answer keeps them.
    EXPECT_EQ(veto.deleted, "i");
    EXPECT_EQ(f->getString(), "hi");
    f->detachWithIME();
    veto.attach = true;
    EXPECT_FALSE(f->attachWithIME());
    // The delegate is a local of this test, so the field must drop its pointer before the scope
    // ends.
    f->setDelegate(nullptr);
}

TEST_F(TextFieldTTFTest, DrawsThroughTheSystemFont)
{
    TextFieldTTF* f = field();
    f->insertText("Wi", 2);
    EXPECT_GT(f->getContentSize().width, 10);
    EXPECT_EQ(f->getLabelType(), Label::LabelType::STRING_TEXTURE);
    // Puts the field's bottom-left corner at the origin, inside the 40 by 30 pixels scanned below.
    f->setAnchorPoint(Vec2::ZERO);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    f->visit(renderer, Mat4::IDENTITY, 0);
    renderer->render();
    int lit = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            lit += (fx->ctx.pixel(x, y) & 0xFF000000u) > 0x40000000u;
    EXPECT_GT(lit, 20);
}

} // namespace
