// Sprite-frame keyframes through the animation manager on real textures:
// the first frame at once, later frames after their delay, the object base
// value restored by a sequence that does not animate the frame, and frames
// that are missing or land on a node that is not a sprite.
#include "BaTestSupport.h"

#include "support/GLTestContext.h"

#include "2d/Sprite.h"
#include "2d/SpriteFrame.h"
#include "renderer/Texture2D.h"

using namespace cc;
using namespace ccb;
using corvid::test::baKey;
using corvid::test::baProp;
using corvid::test::baSeq;

namespace {

class BaFrameTest : public corvid::test::BaTest {
protected:
    void SetUp() override
    {
        gl = std::make_unique<corvid::test::GLTestContext>();
        ASSERT_TRUE(gl->ok());
        BaTest::SetUp();
        texture = new Texture2D();
        const std::vector<uint8_t> pixels(16 * 4 * 4, 255);
        ASSERT_TRUE(texture->initWithData(pixels.data(), ssize_t(pixels.size()), Texture2D::PixelFormat::RGBA8888,
            16, 4, Size(16, 4)));
        for (int i = 0; i < 3; ++i) {
            sheet[i] = SpriteFrame::createWithTexture(texture, Rect(float(i * 4), 0, 4, 4));
            sheet[i]->retain();
        }
    }
    void TearDown() override
    {
        BaTest::TearDown();
        for (SpriteFrame* f : sheet) {
            if (f)
                f->release();
        }
        if (texture)
            texture->release();
        drain();
        gl.reset();
    }

    // Which of the three frames the sprite shows, -1 for none.
    int shown(Sprite* s) const
    {
        for (int i = 0; i < 3; ++i) {
            if (s->getTextureRect().equals(sheet[i]->getRect()))
                return i;
        }
        return -1;
    }

    std::unique_ptr<corvid::test::GLTestContext> gl;
    Texture2D* texture = nullptr;
    SpriteFrame* sheet[3] = {};
};

TEST_F(BaFrameTest, FrameKeyframesSwitchAfterTheirDelayAndTheBaseFrameComesBack)
{
    Sprite* sprite = Sprite::createWithSpriteFrame(sheet[0]);
    root->addChild(sprite);
    manager->setObject(sheet[0], sprite, "displayFrame");
    animate(sprite, 0,
        {baProp("displayFrame",
            {baKey(0, Value(), 1, 0, sheet[1]), baKey(0.5f, Value(), 1, 0, sheet[2]),
                // A frame that could not be loaded: the sprite keeps its frame.
                baKey(0.75f, Value(), 1, 0, nullptr)})});
    manager->getSequences().pushBack(baSeq(0, "flip", 1.0f));
    manager->getSequences().pushBack(baSeq(1, "rest", 1.0f));

    manager->runAnimationsForSequenceNamed("flip");
    EXPECT_EQ(shown(sprite), 1);
    frames(1 + 29);
    EXPECT_EQ(shown(sprite), 1);
    frames(2);
    EXPECT_EQ(shown(sprite), 2);
    frames(20);
    EXPECT_EQ(shown(sprite), 2);

    manager->runAnimationsForSequenceNamed("rest");
    EXPECT_EQ(shown(sprite), 0);

    // With a tween duration the frame switches when the tween ends.
    manager->runAnimationsForSequenceIdTweenDuration(0, 0.5f);
    EXPECT_EQ(shown(sprite), 0);
    frames(1 + 31);
    EXPECT_EQ(shown(sprite), 1);
}

TEST_F(BaFrameTest, FrameKeyframesOnANodeThatIsNotASpriteDoNothing)
{
    Node* plain = child();
    manager->setObject(sheet[0], plain, "displayFrame");
    animate(plain, 0, {baProp("displayFrame", {baKey(0, Value(), 1, 0, sheet[1]), baKey(0.1f, Value(), 1, 0, sheet[2])})});
    manager->getSequences().pushBack(baSeq(0, "flip", 0.2f));
    manager->runAnimationsForSequenceNamed("flip");
    frames(20);
    EXPECT_EQ(manager->getLastCompletedSequenceName(), "flip");
    EXPECT_EQ(plain->getNumberOfRunningActions(), 0);
}

} // namespace
