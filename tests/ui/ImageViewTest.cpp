// The image view on a running scene, drawn headless and read back: natural
// size and stretching, the loader's repeat test and failed loads, the
// nine-slicing switch and cloning.

#include "ControlStage.h"

#include "2d/Sprite.h"
#include "renderer/Texture2D.h"
#include "ui/ImageView.h"
#include "ui/Scale9Sprite.h"

using cc::Rect;
using cc::Size;
using cc::Vec2;
using cc::ui::ImageView;
using cc::ui::Scale9Sprite;

namespace {

class ImageViewStageTest : public corvid::test::ControlStageTest {
protected:
    static Scale9Sprite* rendererOf(ImageView* view) { return static_cast<Scale9Sprite*>(view->getVirtualRenderer()); }
};

// Ignoring its size (the default), the view takes the image's size and
// draws it unscaled and centred; given a size, the image is scaled to it.
TEST_F(ImageViewStageTest, NaturalSizeByDefaultScaledToAGivenSize)
{
    ImageView* view = ImageView::create(input("image.png"));
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isIgnoreContentAdaptWithSize());
    EXPECT_TRUE(view->getContentSize().equals(Size(100, 50)));
    view->setPosition(Vec2(160, 128));
    stage.scene->addChild(view);
    EXPECT_TRUE(corvid::test::sameStagePicture(
        stage.picture(), corvid::test::croppedOnStage(input("image.png"), 0, 0, 100, 50, false, 110, 103)));
    EXPECT_EQ(rendererOf(view)->getScaleX(), 1);
    EXPECT_EQ(rendererOf(view)->getPosition(), Vec2(50, 25));

    view->ignoreContentAdaptWithSize(false);
    view->setContentSize(Size(200, 100));
    stage.frame();
    EXPECT_EQ(rendererOf(view)->getScaleX(), 2);
    EXPECT_EQ(rendererOf(view)->getScaleY(), 2);
    EXPECT_EQ(rendererOf(view)->getPosition(), Vec2(100, 50));
    // Ignoring again: natural size and scale 1.
    view->ignoreContentAdaptWithSize(true);
    stage.frame();
    EXPECT_TRUE(view->getContentSize().equals(Size(100, 50)));
    EXPECT_EQ(rendererOf(view)->getScaleX(), 1);
}

// The same name and type load once (a texture rect set in between stays);
// a failed load keeps the image shown but records the name and type.
TEST_F(ImageViewStageTest, RepeatedLoadsAndFailedLoadsKeepTheImage)
{
    ImageView* view = ImageView::create(input("image.png"));
    Scale9Sprite* renderer = rendererOf(view);
    ASSERT_NE(renderer->getSprite(), nullptr);
    view->setTextureRect(Rect(0, 0, 10, 10));
    view->loadTexture(input("image.png"));
    EXPECT_EQ(renderer->getSprite()->getTextureRect().size.width, 10);
    view->loadTexture("");
    EXPECT_EQ(renderer->getSprite()->getTextureRect().size.width, 10);

    // No such frame: the image stays, the size is read back from it.
    view->loadTexture(input("image.png"), ImageView::TextureResType::PLIST);
    ASSERT_NE(renderer->getSprite(), nullptr);
    EXPECT_TRUE(view->getVirtualRendererSize().equals(Size(100, 50)));
    // The type changed, so the file form loads again: whole image.
    view->loadTexture(input("image.png"), ImageView::TextureResType::LOCAL);
    EXPECT_EQ(renderer->getSprite()->getTextureRect().size.width, 100);

    view->setScale9Enabled(true);
    view->setTextureRect(Rect(0, 0, 10, 10));
    EXPECT_EQ(renderer->getSprite()->getTextureRect().size.width, 100);
}

// Nine-slicing makes the view follow its size (ignoring is refused while on)
// and gives the renderer the size as its preferred size; switching off
// brings the ignore flag back.
TEST_F(ImageViewStageTest, NineSlicingFollowsTheSizeAndRestoresIgnoring)
{
    ImageView* view = ImageView::create(input("image.png"));
    stage.scene->addChild(view);
    view->setCapInsets(Rect(10, 10, 80, 30));
    view->setScale9Enabled(true);
    EXPECT_FALSE(view->isIgnoreContentAdaptWithSize());
    EXPECT_TRUE(rendererOf(view)->isScale9Enabled());
    EXPECT_TRUE(rendererOf(view)->getCapInsets().equals(Rect(10, 10, 80, 30)));
    view->ignoreContentAdaptWithSize(true);
    EXPECT_FALSE(view->isIgnoreContentAdaptWithSize());

    view->setContentSize(Size(150, 80));
    stage.frame();
    EXPECT_TRUE(rendererOf(view)->getPreferredSize().equals(Size(150, 80)));
    EXPECT_EQ(rendererOf(view)->getPosition(), Vec2(75, 40));

    view->setScale9Enabled(false);
    EXPECT_TRUE(view->isIgnoreContentAdaptWithSize());
    EXPECT_TRUE(view->getContentSize().equals(Size(100, 50)));
    EXPECT_TRUE(view->getCapInsets().equals(Rect(10, 10, 80, 30)));
}

TEST_F(ImageViewStageTest, CloneHasTheImageInsetsAndSlicing)
{
    ImageView* model = ImageView::create(input("image.png"));
    model->setScale9Enabled(true);
    model->setCapInsets(Rect(5, 5, 20, 20));
    auto* copy = dynamic_cast<ImageView*>(model->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getDescription(), "ImageView");
    EXPECT_TRUE(copy->isScale9Enabled());
    EXPECT_TRUE(copy->getCapInsets().equals(Rect(5, 5, 20, 20)));
    EXPECT_TRUE(rendererOf(copy)->getCapInsets().equals(Rect(5, 5, 20, 20)));
    EXPECT_TRUE(copy->getVirtualRendererSize().equals(Size(100, 50)));
    EXPECT_NE(dynamic_cast<ImageView*>(ImageView::createInstance()), nullptr);
}

} // namespace
