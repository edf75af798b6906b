// Sprites a game adds to a label without a tag join the label's batch (the
// label is a sprite batch); every way they leave the label takes them out of
// the batch's list, so that the list never holds a freed sprite (the label's
// end, or its next draw, used to reach one).
#include "2d/text/TextTestSupport.h"

#include "2d/text/Label.h"
#include "2d/Sprite.h"

#include <functional>

using namespace cc;
using namespace corvid::test;

namespace {

class LabelSpriteChildTest : public TextRenderTest {};

TEST_F(LabelSpriteChildTest, SpritesLeaveTheBatchListWithEveryRemoval)
{
    const std::pair<const char*, std::function<void(Label*, Sprite*)>> removals[] = {
        {"removeFromParent", [](Label*, Sprite* s) { s->removeFromParent(); }},
        {"removeChild", [](Label* l, Sprite* s) { l->removeChild(s, true); }},
        {"removeAllChildren", [](Label* l, Sprite*) { l->removeAllChildren(); }},
        {"a new font", [](Label* l, Sprite*) { const std::string path = mono(); l->setTTFConfig(TTFConfig(path.c_str(), 20)); }},
    };
    for (const auto& removal : removals) {
        SCOPED_TRACE(removal.first);
        Label* label = keep(Label::createWithTTF("ab", sans(), 24));
        ASSERT_NE(label, nullptr);
        Sprite* sprite = Sprite::create(fixture("particles/dot.png"));
        Sprite* inner = Sprite::create(fixture("particles/dot.png"));
        ASSERT_TRUE(sprite && inner);
        sprite->addChild(inner);
        sprite->retain();
        label->addChild(sprite, 1); // the untagged form: the batch's behaviour
        ASSERT_EQ(label->getDescendants().size(), 2u);
        EXPECT_EQ(sprite->getBatchNode(), label);

        removal.second(label, sprite);
        EXPECT_TRUE(label->getDescendants().empty());
        EXPECT_EQ(sprite->getBatchNode(), nullptr);
        EXPECT_EQ(inner->getBatchNode(), nullptr);

        // The label still lays out and draws its letters.
        label->setString("abc");
        label->visit(renderer, Mat4::IDENTITY, 0);
        renderer->render();
        EXPECT_EQ(label->getStringLength(), 3);
        sprite->release();
    }
}

TEST_F(LabelSpriteChildTest, ALabelEndsAfterItsFormerSpriteChildIsFreed)
{
    // The order a game meets: the sprite removed and freed first, the label
    // later (the label's end used to touch the freed sprite).
    Label* label = Label::createWithTTF("ab", sans(), 24);
    ASSERT_NE(label, nullptr);
    label->retain();
    Sprite* sprite = Sprite::create(fixture("particles/dot.png"));
    ASSERT_NE(sprite, nullptr);
    label->addChild(sprite, 0);
    sprite->removeFromParent();
    cc::PoolManager::getInstance()->getCurrentPool()->clear(); // frees the sprite
    EXPECT_TRUE(label->getDescendants().empty());
    label->release();
}

} // namespace
