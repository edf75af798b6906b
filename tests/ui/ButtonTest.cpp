// The button on a running scene, drawn headless and read back, pressed
// through the host's input path: the press looks with and without a pressed
// image (measured by ImageMagick), nine-sliced greying, failed loads, the
// disabled look, cap insets and nine-slicing, the title's size and font,
// cloning, and handlers that remove the button mid-touch.

#include "ControlStage.h"

#include "2d/text/Label.h"
#include "2d/Sprite.h"
#include "ui/Button.h"
#include "ui/Scale9Sprite.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

using cc::Color3B;
using cc::Rect;
using cc::Size;
using cc::Vec2;
using cc::ui::Button;
using cc::ui::Widget;

namespace {

// A box measured on a frame: size and top-left corner, y down.
struct ButtonBox {
    int w = 0, h = 0, x = 0, y = 0;
    bool operator==(const ButtonBox& o) const { return w == o.w && h == o.h && x == o.x && y == o.y; }
};

std::ostream& operator<<(std::ostream& os, const ButtonBox& b)
{
    return os << b.w << "x" << b.h << "+" << b.x << "+" << b.y;
}

int buttonFrames(const std::string& args)
{
    return corvid::test::run("/usr/bin/python3 " + corvid::test::fixture("ui/button_frames.py") + " " + args);
}

// ImageMagick's trim box of a frame.
ButtonBox buttonTrimBox(const std::string& picture)
{
    corvid::test::TempDir dir;
    corvid::test::writeFile(dir.file("f.rgba"), picture);
    const std::string cmd = "/usr/bin/python3 " + corvid::test::fixture("ui/button_frames.py") + " trim " +
                            dir.file("f.rgba") + " 512 256 > " + dir.file("box.txt") + " 2>/dev/null";
    EXPECT_EQ(corvid::test::run(cmd), 0);
    std::istringstream in(corvid::test::readFile(dir.file("box.txt")));
    ButtonBox box;
    in >> box.w >> box.h >> box.x >> box.y;
    return box;
}

// ImageMagick's -evaluate multiply of a frame's colour channels.
std::string buttonMultiplied(const std::string& picture, const char* factor)
{
    corvid::test::TempDir dir;
    corvid::test::writeFile(dir.file("f.rgba"), picture);
    EXPECT_EQ(buttonFrames("multiply " + dir.file("m.rgba") + " " + dir.file("f.rgba") + " 512 256 " + factor), 0);
    return corvid::test::readFile(dir.file("m.rgba"));
}

// Every channel within `tolerance`; names the first pixel that is not.
::testing::AssertionResult buttonCloseFrames(const std::string& got, const std::string& want, int tolerance)
{
    if (got.size() != want.size())
        return ::testing::AssertionFailure() << "sizes " << got.size() << " and " << want.size();
    for (size_t i = 0; i < got.size(); ++i) {
        if (std::abs(int(uint8_t(got[i])) - int(uint8_t(want[i]))) > tolerance) {
            const size_t p = i / 4;
            return ::testing::AssertionFailure() << "pixel (" << p % 512 << ", " << p / 512 << ") channel " << i % 4
                                                 << ": got " << int(uint8_t(got[i])) << ", want "
                                                 << int(uint8_t(want[i]));
        }
    }
    return ::testing::AssertionSuccess();
}

// Counts its destruction, so that a test can tell when the last reference
// went.
class ButtonProbe : public Button {
public:
    static ButtonProbe* make(bool* destroyed)
    {
        auto* b = cc::createWith<ButtonProbe>([](ButtonProbe* p) { return p->init(); });
        b->_destroyed = destroyed;
        return b;
    }
    ~ButtonProbe() override
    {
        if (_destroyed)
            *_destroyed = true;
    }

private:
    bool* _destroyed = nullptr;
};

class ButtonStageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        inputs = new corvid::test::TempDir();
        ASSERT_EQ(buttonFrames("images " + inputs->path()), 0);
    }
    static void TearDownTestSuite()
    {
        delete inputs;
        inputs = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(stage.open()); }
    void TearDown() override { stage.close(); }

    static std::string input(const std::string& name) { return inputs->file(name); }

    // The button centred at (200, 128) on the stage; the scene holds it.
    Button* placed(Button* button)
    {
        button->setPosition(Vec2(200, 128));
        stage.scene->addChild(button);
        stage.frame();
        return button;
    }

    inline static corvid::test::TempDir* inputs = nullptr;
    corvid::test::ControlStage stage;
};

// Without a pressed image (never given, or one whose file cannot be read),
// pressing enlarges the normal image by the zoom scale at once, whatever the
// pressed action: the trim box grows by 0.1 of the image's 100 x 60 about the
// same centre, and releasing restores it.
TEST_F(ButtonStageTest, PressingWithoutAPressedImageEnlargesTheNormalImage)
{
    struct Case {
        const char* name;
        std::string pressed;
        bool action;
    };
    const Case cases[] = {
        {"no pressed image", "", false},
        {"no pressed image, pressed action on", "", true},
        {"pressed image missing", input("missing.png"), false},
        {"pressed image missing, pressed action on", input("missing.png"), true},
    };
    const ButtonBox normal{100, 60, 150, 98};
    const ButtonBox pressed{110, 66, 145, 95};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Button* button = placed(Button::create(input("normal.png"), c.pressed));
        button->setPressedActionEnabled(c.action);
        EXPECT_FALSE(button->isPressedImageLoaded());
        EXPECT_EQ(buttonTrimBox(stage.picture()), normal);
        stage.down(200, 128);
        EXPECT_EQ(buttonTrimBox(stage.picture()), pressed);
        // No zoom action runs: the size holds over later frames.
        stage.frame();
        stage.frame();
        stage.frame();
        EXPECT_EQ(buttonTrimBox(stage.picture()), pressed);
        stage.up(200, 128);
        EXPECT_EQ(buttonTrimBox(stage.picture()), normal);
        button->removeFromParent();
        cc::GLView::resetTouchSlots();
    }
}

// Nine-sliced and without a pressed image, pressing turns the normal image
// gray (166 of 255): the frame equals ImageMagick's -evaluate multiply 0.651
// of the normal frame, to one level; releasing restores the normal frame.
TEST_F(ButtonStageTest, NineSlicedPressGreysTheNormalImage)
{
    Button* button = Button::create(input("normal.png"));
    button->setScale9Enabled(true);
    button->setCapInsets(Rect(20, 10, 60, 40));
    button->setContentSize(Size(160, 90));
    placed(button);
    const std::string normal = stage.picture();
    EXPECT_EQ(buttonTrimBox(normal), (ButtonBox{160, 90, 120, 83}));

    stage.down(200, 128);
    const std::string pressed = stage.picture();
    EXPECT_TRUE(buttonCloseFrames(pressed, buttonMultiplied(normal, "0.651"), 1));
    EXPECT_EQ(button->getNormalRenderer()->getColor(), Color3B(166, 166, 166));
    stage.up(200, 128);
    EXPECT_TRUE(corvid::test::sameStagePicture(stage.picture(), normal));
}

// With a pressed image and the pressed action on, pressing shows the pressed
// image, which zooms to (px + zs, py + zs) over 0.05 s while the hidden normal
// image jumps there; releasing zooms the normal image back and resets the
// pressed one. The title follows the image zoom, or under unify-size zooms
// from 1 to 1 + zs on its own.
TEST_F(ButtonStageTest, PressedImageZoomsWithThePressedAction)
{
    Button* button = placed(Button::create(input("normal.png"), input("pressed.png")));
    button->setPressedActionEnabled(true);
    button->setZoomScale(0.2f);
    cc::ui::Scale9Sprite* normalLook = button->getNormalRenderer();
    cc::ui::Scale9Sprite* pressedLook = button->getPressedRenderer();

    stage.down(200, 128);
    EXPECT_FALSE(normalLook->isVisible());
    EXPECT_TRUE(pressedLook->isVisible());
    EXPECT_FLOAT_EQ(normalLook->getScaleX(), 1.2f);
    EXPECT_FLOAT_EQ(pressedLook->getScaleX(), 1.0f); // the zoom has not run yet
    for (int i = 0; i < 4; ++i) // 0.067 s
        stage.frame();
    EXPECT_FLOAT_EQ(pressedLook->getScaleX(), 1.2f);
    EXPECT_FLOAT_EQ(pressedLook->getScaleY(), 1.2f);
    EXPECT_FLOAT_EQ(button->getTitleRenderer()->getScaleX(), 1.2f);
    // The frame shows the zoomed pressed image: yellow, 120 x 72.
    const std::string p = stage.picture();
    EXPECT_EQ(buttonTrimBox(p), (ButtonBox{120, 72, 140, 92}));
    EXPECT_EQ(corvid::test::stagePixel(p, 150, 100), 0xffff00ffu);

    stage.up(200, 128);
    EXPECT_TRUE(normalLook->isVisible());
    EXPECT_FALSE(pressedLook->isVisible());
    EXPECT_FLOAT_EQ(pressedLook->getScaleX(), 1.0f);
    for (int i = 0; i < 4; ++i)
        stage.frame();
    EXPECT_FLOAT_EQ(normalLook->getScaleX(), 1.0f);
    EXPECT_EQ(buttonTrimBox(stage.picture()), (ButtonBox{100, 60, 150, 98}));

    // Unify-size: the title zooms from 1, independent of the image scales.
    button->setUnifySizeEnabled(true);
    button->ignoreContentAdaptWithSize(false);
    button->setContentSize(Size(200, 120));
    stage.frame();
    stage.down(200, 128);
    for (int i = 0; i < 4; ++i)
        stage.frame();
    EXPECT_FLOAT_EQ(button->getTitleRenderer()->getScaleX(), 1.2f);
    stage.up(200, 128);
    for (int i = 0; i < 4; ++i)
        stage.frame();
    EXPECT_FLOAT_EQ(button->getTitleRenderer()->getScaleX(), 1.0f);
}

// A disabled button shows its disabled image, or only its title when it has
// none, also when the disabled image's file cannot be read.
TEST_F(ButtonStageTest, DisabledLookIsTheDisabledImageOrOnlyTheTitle)
{
    Button* withImage = placed(Button::create(input("normal.png"), "", input("disabled.png")));
    EXPECT_TRUE(withImage->isDisabledImageLoaded());
    withImage->setBright(false);
    std::string p = stage.picture();
    EXPECT_EQ(buttonTrimBox(p), (ButtonBox{100, 60, 150, 98}));
    EXPECT_EQ(corvid::test::stagePixel(p, 200, 128), 0x404040ffu);
    withImage->removeFromParent();

    for (const std::string& disabled : {std::string(), input("missing.png")}) {
        SCOPED_TRACE(disabled);
        Button* button = placed(Button::create(input("normal.png"), "", disabled));
        EXPECT_FALSE(button->isDisabledImageLoaded());
        button->setBright(false);
        EXPECT_EQ(buttonTrimBox(stage.picture()), ButtonBox{});
        button->setTitleText("Go");
        button->setTitleFontSize(30);
        const ButtonBox title = buttonTrimBox(stage.picture());
        EXPECT_GT(title.w, 0);
        EXPECT_LT(title.w, 100);
        // Bright again: the normal image is back.
        button->setBright(true);
        EXPECT_EQ(buttonTrimBox(stage.picture()), (ButtonBox{100, 60, 150, 98}));
        button->removeFromParent();
    }
}

// A name and type already loaded are not loaded again; the other type is.
// An unreadable file still records its name, keeps the image and counts as
// absent only when nothing was shown before.
TEST_F(ButtonStageTest, LoadsAreSkippedForTheSameNameAndTypeAndFailedLoadsKeepTheImage)
{
    Button* button = Button::create(input("normal.png"), input("pressed.png"));
    cc::Sprite* first = button->getNormalRenderer()->getSprite();
    ASSERT_NE(first, nullptr);
    button->loadTextureNormal(input("normal.png"));
    EXPECT_EQ(button->getNormalRenderer()->getSprite(), first);
    button->loadTextureNormal("");
    EXPECT_EQ(button->getNormalRenderer()->getSprite(), first);
    // As a frame name: the cache has no such frame, the image stays.
    button->loadTextureNormal(input("normal.png"), Widget::TextureResType::PLIST);
    EXPECT_EQ(button->getNormalRenderer()->getSprite(), first);
    EXPECT_TRUE(button->getContentSize().equals(Size(100, 60)));
    button->loadTextureNormal(input("normal.png"), Widget::TextureResType::LOCAL);
    EXPECT_NE(button->getNormalRenderer()->getSprite(), first);

    // A pressed image that was shown stays after a failed load.
    button->loadTexturePressed(input("missing.png"));
    EXPECT_TRUE(button->isPressedImageLoaded());
    EXPECT_TRUE(button->getPressedRenderer()->getContentSize().equals(Size(100, 60)));
}

// Cap insets larger than the image on one axis are dropped on that axis.
// Nine-slicing forces the size to be followed and refuses ignoring it;
// switching it off restores the flag.
TEST_F(ButtonStageTest, CapInsetsAndNineSlicing)
{
    Button* button = Button::create(input("normal.png"), input("pressed.png"));
    button->setCapInsets(Rect(10, 10, 200, 20));
    EXPECT_TRUE(button->getCapInsetsNormalRenderer().equals(Rect(0, 10, 0, 20)));
    EXPECT_TRUE(button->getCapInsetsPressedRenderer().equals(Rect(0, 10, 0, 20)));
    // No disabled image: zero texture size, both axes dropped.
    EXPECT_TRUE(button->getCapInsetsDisabledRenderer().equals(Rect::ZERO));
    button->setCapInsetsNormalRenderer(Rect(10, 10, 20, 70));
    EXPECT_TRUE(button->getCapInsetsNormalRenderer().equals(Rect(10, 0, 20, 0)));

    EXPECT_TRUE(button->isIgnoreContentAdaptWithSize());
    button->setScale9Enabled(true);
    EXPECT_FALSE(button->isIgnoreContentAdaptWithSize());
    EXPECT_TRUE(button->getNormalRenderer()->isScale9Enabled());
    button->ignoreContentAdaptWithSize(true);
    EXPECT_FALSE(button->isIgnoreContentAdaptWithSize());
    button->setScale9Enabled(false);
    EXPECT_TRUE(button->isIgnoreContentAdaptWithSize());
    EXPECT_TRUE(button->getContentSize().equals(Size(100, 60)));
}

// A button with only a title takes the title's size; the font size is
// stored truncated while a system-font label gets it whole; a font file
// switches to TrueType at the stored size and a plain name back.
TEST_F(ButtonStageTest, TitleSizeAndFont)
{
    Button* button = Button::create();
    EXPECT_EQ(button->getTitleFontName(), "Thonburi");
    EXPECT_EQ(button->getTitleFontSize(), 10.0f);
    button->setTitleText("Play");
    const Size label = button->getTitleRenderer()->getContentSize();
    EXPECT_GT(label.width, 0);
    EXPECT_TRUE(button->getContentSize().equals(label));
    EXPECT_TRUE(button->getVirtualRendererSize().equals(label));

    button->setTitleFontSize(12.7f);
    EXPECT_EQ(button->getTitleFontSize(), 12.0f);
    EXPECT_FLOAT_EQ(button->getTitleRenderer()->getSystemFontSize(), 12.7f);

    const std::string ttf = corvid::test::fixture("fonts/DejaVuSans.ttf");
    button->setTitleFontName(ttf);
    EXPECT_EQ(button->getTitleRenderer()->getTTFConfig().fontFilePath, ttf);
    EXPECT_EQ(button->getTitleRenderer()->getTTFConfig().fontSize, 12);
    EXPECT_EQ(button->getTitleRenderer()->getLabelType(), cc::Label::LabelType::TTF);
    EXPECT_TRUE(button->getContentSize().equals(button->getTitleRenderer()->getContentSize()));
    button->setTitleFontSize(20.9f);
    EXPECT_EQ(button->getTitleRenderer()->getTTFConfig().fontSize, 20);
    // Sizes no int holds leave the title as it was.
    for (float unusable : {NAN, INFINITY, -INFINITY, 1e30f, -1e30f, 2147483648.0f}) {
        button->setTitleFontSize(unusable);
        EXPECT_EQ(button->getTitleFontSize(), 20.0f) << unusable;
        EXPECT_EQ(button->getTitleRenderer()->getTTFConfig().fontSize, 20) << unusable;
    }

    button->setTitleFontName("Sans");
    EXPECT_EQ(button->getTitleFontName(), "Sans");
    EXPECT_EQ(button->getTitleRenderer()->getSystemFontName(), "Sans");
    EXPECT_FLOAT_EQ(button->getTitleRenderer()->getSystemFontSize(), 20.0f);

    button->setTitleColor(Color3B(1, 2, 3));
    EXPECT_EQ(button->getTitleColor(), Color3B(1, 2, 3));
    EXPECT_EQ(button->getDescription(), "Button");
}

// A clone has the model's images, insets, nine-slicing, title, font, colour,
// pressed action and zoom scale.
TEST_F(ButtonStageTest, CloneCopiesTheButtonsProperties)
{
    Button* model = Button::create(input("normal.png"), input("pressed.png"), input("disabled.png"));
    model->setScale9Enabled(true);
    model->setCapInsets(Rect(5, 6, 7, 8));
    model->setTitleText("Clone");
    model->setTitleFontSize(17);
    model->setTitleColor(Color3B(9, 8, 7));
    model->setPressedActionEnabled(true);
    model->setZoomScale(0.3f);
    auto* copy = dynamic_cast<Button*>(model->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isScale9Enabled());
    EXPECT_TRUE(copy->isPressedImageLoaded());
    EXPECT_TRUE(copy->isDisabledImageLoaded());
    EXPECT_TRUE(copy->getCapInsetsNormalRenderer().equals(Rect(5, 6, 7, 8)));
    EXPECT_TRUE(copy->getCapInsetsDisabledRenderer().equals(Rect(5, 6, 7, 8)));
    EXPECT_EQ(copy->getTitleText(), "Clone");
    EXPECT_EQ(copy->getTitleFontSize(), 17.0f);
    EXPECT_EQ(copy->getTitleColor(), Color3B(9, 8, 7));
    EXPECT_FLOAT_EQ(copy->getZoomScale(), 0.3f);
    // The pressed action came along: pressing zooms the pressed image.
    placed(copy);
    copy->setScale9Enabled(false);
    stage.down(200, 128);
    for (int i = 0; i < 4; ++i)
        stage.frame();
    EXPECT_FLOAT_EQ(copy->getPressedRenderer()->getScaleX(), copy->getContentSize().width / 100.0f + 0.3f);
}

// Touch and click handlers that remove the button (the scene holding the
// only reference) leave no step on freed memory: the press looks and the
// zoom actions end on a live button, which goes once the touch is done.
// Run under AddressSanitizer too.
TEST_F(ButtonStageTest, HandlersRemovingTheButtonRunClean)
{
    struct Case {
        const char* name;
        bool click;
        Widget::TouchEventType removeOn;
        bool moveOut;
    };
    const Case cases[] = {
        {"began", false, Widget::TouchEventType::BEGAN, false},
        {"moved", false, Widget::TouchEventType::MOVED, true},
        {"ended", false, Widget::TouchEventType::ENDED, false},
        {"canceled", false, Widget::TouchEventType::CANCELED, true},
        {"click", true, Widget::TouchEventType::ENDED, false},
    };
    for (bool withPressed : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.name << (withPressed ? ", pressed image" : ", no pressed image"));
            bool destroyed = false;
            ButtonProbe* button = ButtonProbe::make(&destroyed);
            button->loadTextures(input("normal.png"), withPressed ? input("pressed.png") : "", "");
            button->setPressedActionEnabled(true);
            button->setTitleText("Bye");
            placed(button);
            int removals = 0;
            auto remove = [&removals](cc::Ref* sender) {
                ++removals;
                static_cast<Button*>(sender)->removeFromParent();
            };
            if (c.click) {
                button->addClickEventListener(remove);
            } else {
                const auto removeOn = c.removeOn;
                button->addTouchEventListener([remove, removeOn](cc::Ref* sender, Widget::TouchEventType type) {
                    if (type == removeOn)
                        remove(sender);
                });
            }
            stage.down(200, 128);
            if (!destroyed && c.moveOut)
                stage.move(400, 128);
            if (!destroyed)
                stage.up(c.moveOut ? 400 : 200, 128);
            // Frames run the queued zoom actions of a removed button's looks.
            for (int i = 0; i < 5; ++i)
                stage.frame();
            EXPECT_EQ(removals, 1);
            EXPECT_TRUE(destroyed);
            cc::GLView::resetTouchSlots();
        }
    }
}

} // namespace
