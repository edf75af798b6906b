// The colour picker on a running scene, drawn from its sprite sheet
// (tests/fixtures/ui/extension/picker, made by
// res/extensions/colour_picker_sheet.py): colours and HSV on
// a 17 x 17 x 17 grid checked against colorsys
// (tests/fixtures/ui/extension/views/picker_check.py), touches on the ring
// and the square, the drawn ring, and pickers whose frames are missing or
// whose owner drops them while they report.

#include "ControlStage.h"

#include "2d/Sprite.h"
#include "2d/SpriteFrameCache.h"
#include "platform/FileUtils.h"
#include "ui/extension/ControlColourPicker.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using cc::Color3B;
using cc::Vec2;
using cc::extension::Control;
using cc::extension::ControlColourPicker;
using cc::extension::ControlHuePicker;
using cc::extension::ControlSaturationBrightnessPicker;
using corvid::test::ControlStage;

namespace {

// The picker's origin on the stage; the ring's centre is 10 to its left.
constexpr float kPickerX = 256;
// The picker is placed here without scaling, so a point (x, y) of its own space lies at (256 + x,
// 128 + y) in the scene.
constexpr float kPickerY = 128;

// Opens a stage for each test and puts the sprite sheet's directory on the search path, which has
// to happen before a picker is created. The helpers add a picker to the scene and send touches in
// the picker's own coordinates.
class PickerStage : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(stage.open());
        // Saved before the fixture directory is added, so restoring this list also takes that
        // directory off again. A test that goes back to it midway must add the directory once
        // more.
        savedPaths = cc::FileUtils::getInstance()->getSearchPaths();
        cc::FileUtils::getInstance()->addSearchPath(corvid::test::fixture("ui/extension/picker"), true);
    }
    void TearDown() override
    {
        cc::FileUtils::getInstance()->setSearchPaths(savedPaths);
        stage.close();
    }

    // Returns null when creation fails, so callers assert on the result first. The scene holds the
    // picker from here on.
    ControlColourPicker* addPicker()
    {
        ControlColourPicker* picker = ControlColourPicker::create();
        if (picker) {
            picker->setPosition(Vec2(kPickerX, kPickerY));
            stage.scene->addChild(picker);
        }
        return picker;
    }
    // Touches at points of the picker's node space.
    void down(float x, float y) { stage.down(kPickerX + x, kPickerY + y); }
    void move(float x, float y) { stage.move(kPickerX + x, kPickerY + y); }
    void up(float x, float y) { stage.up(kPickerX + x, kPickerY + y); }

    ControlStage stage;
    std::vector<std::string> savedPaths;
};

// Counts the reports of a control.
class PickerCounter : public cc::Ref {
public:
    // The tests keep their counter on the stack and remove it from the control before they return,
    // so no control is left with a target that has gone out of scope.
    void onValue(cc::Ref*, Control::EventType) { ++count; }
    int count = 0;
};

// Writes the channels in decimal as "r g b". The longest result, "255 255 255", fits the buffer
// easily, and a failed comparison prints readable text.
std::string pickerColour(const Color3B& c)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d %d %d", c.r, c.g, c.b);
    return buf;
}

} // namespace

// Collects one line of results per grid colour and leaves the judging to the Python checker. The
// two slider handlers are called directly, without touches, so each colour goes through setColor,
// then the square's step, then the ring's.
TEST_F(PickerStage, GridColoursAndHsvMatchColorsys)
{
    ControlColourPicker* picker = addPicker();
    ASSERT_NE(picker, nullptr);
    ControlHuePicker* ring = picker->getHuePicker();
    ControlSaturationBrightnessPicker* square = picker->getcolourPicker();
    std::string lines;
    char buf[512];
    for (int r = 0; r < 17; ++r) {
        for (int g = 0; g < 17; ++g) {
            for (int b = 0; b < 17; ++b) {
                // The last step would be 16 * 16 = 256, which wraps to 0 in a uint8_t; the clamp
                // makes it 255, so the grid runs 0, 16, ..., 240, 255.
                const Color3B c(uint8_t(std::min(r * 16, 255)), uint8_t(std::min(g * 16, 255)),
                                uint8_t(std::min(b * 16, 255)));
                picker->setColor(c);
                // Read before the handlers run, so the line records the HSV that setColor itself
                // produced.
                const cc::extension::HSV hsv = picker->getHSV();
                picker->colourSliderValueChanged(square, Control::EventType::VALUE_CHANGED);
                const Color3B c1 = picker->getColor();
                picker->hueSliderValueChanged(ring, Control::EventType::VALUE_CHANGED);
                const Color3B c2 = picker->getColor();
                // Fields in order: the input colour, its HSV, the square's saturation and
                // brightness, the colour after the square's handler, the ring's hue, the colour
                // after the ring's handler. 17 digits carry a double exactly and 9 a float, so
                // printing adds no error to the comparison.
                std::snprintf(buf, sizeof buf, "%d %d %d %.17g %.17g %.17g %.9g %.9g %s %.9g %s\n", c.r, c.g, c.b,
                              hsv.h, hsv.s, hsv.v, double(square->getSaturation()), double(square->getBrightness()),
                              pickerColour(c1).c_str(), double(ring->getHue()), pickerColour(c2).c_str());
                lines += buf;
            }
        }
    }
    corvid::test::TempDir dir;
    corvid::test::writeFile(dir.file("grid"), lines);
    const std::string out = dir.file("out");
    // The checker's output goes to a file so that a failure can show it below.
    const int status = corvid::test::run("/usr/bin/python3 " +
                                         corvid::test::fixture("ui/extension/views/picker_check.py") + " " +
                                         dir.file("grid") + " > " + out);
    EXPECT_EQ(status, 0) << corvid::test::readFile(out);
    // 17 * 17 * 17 = 4913, so a checker that stopped early would not pass.
    EXPECT_EQ(corvid::test::readFile(out), "ok 4913\n");
}

// The hue is the touch's angle about the ring's centre plus 180 degrees, so it starts and ends at
// the left end. Touches 70 from the centre are taken; those at 59 and 80 are not.
TEST_F(PickerStage, RingTouchesPickTheHue)
{
    ControlColourPicker* picker = addPicker();
    ASSERT_NE(picker, nullptr);
    ControlHuePicker* ring = picker->getHuePicker();
    PickerCounter counter;
    picker->addTargetAction(&counter, Control::handler(&PickerCounter::onValue), Control::EventType::VALUE_CHANGED);

    struct Case {
        const char* name;
        Vec2 at; // picker space; the ring's centre is (-10, 0)
        bool claimed;
        float hueMin, hueMax;
        const char* colour;
    };
    // Below the centre the angle is -90, so the hue is 90 and red is half of 255, cut to 127. The
    // last case lies at 45 degrees, since 49.4975 * sqrt(2) = 70; that gives hue 225 and a green
    // of 0.25 * 255 = 63.75, cut to 63. The two cases beside the left end sit on either side of
    // the jump between 360 and 0.
    const Case cases[] = {
        {"right of the centre", Vec2(60, 0), true, 180, 180, "0 255 255"},
        {"below the centre", Vec2(-10, -70), true, 90, 90, "127 255 0"},
        {"just above the left end", Vec2(-80, 0.01f), true, 359.9f, 360, "255 0 0"},
        {"just below the left end", Vec2(-80, -0.01f), true, 0, 0.1f, "255 0 0"},
        {"inner edge", Vec2(-10 - 59, 0), false, 0, 0, ""},
        {"outer edge", Vec2(-10, 80), false, 0, 0, ""},
        {"inside the band", Vec2(-10 + 49.4975f, 49.4975f), true, 224.9f, 225.1f, "0 63 255"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Red puts the ring at hue 0 with its slider at x = -10 - 70 = -80, a known start that an
        // unclaimed touch must leave alone.
        picker->setColor(Color3B(255, 0, 0));
        counter.count = 0;
        down(c.at.x, c.at.y);
        up(c.at.x, c.at.y);
        if (!c.claimed) {
            // (At 59 the square, whose circle reaches 65, may take it.)
            EXPECT_EQ(ring->getHue(), 0);
            EXPECT_NEAR(ring->getSlider()->getPosition().x, -80, 1e-3);
            continue;
        }
        // The press makes the one report; a release at the same point adds none.
        EXPECT_EQ(counter.count, 1);
        EXPECT_GE(ring->getHue(), c.hueMin);
        EXPECT_LE(ring->getHue(), c.hueMax);
        EXPECT_EQ(pickerColour(picker->getColor()), c.colour);
        // The slider runs on the ring, 70 from its centre, at the hue.
        const float angle = (ring->getHue() - 180) * 0.017453292f;
        // The expected place is worked out from the reported hue, which checks that slider and
        // value agree. Hue 180, for example, gives angle 0 and the point (60, 0).
        const Vec2 slider = ring->getSlider()->getPosition();
        EXPECT_NEAR(slider.x, -10 + 70 * std::cos(angle), 1e-3);
        EXPECT_NEAR(slider.y, 70 * std::sin(angle), 1e-3);
    }
    // A move leaving the band is ignored; one along it follows.
    down(60, 0);
    // 85 from the centre is outside the band, so the hue keeps the 180 of the press. The next
    // point is 70 straight above the centre: angle 90, hue 270.
    move(-10, 85);
    EXPECT_EQ(ring->getHue(), 180);
    move(-10, 70);
    EXPECT_FLOAT_EQ(ring->getHue(), 270);
    up(-10, 70);
    picker->removeTargetAction(&counter, nullptr, Control::EventType::VALUE_CHANGED);
}

// Saturation falls from left to right and brightness rises from bottom to top across the box. The
// square takes touches in a circle larger than the box, so points beyond the box's edges are tried
// as well.
TEST_F(PickerStage, SquareTouchesPickSaturationAndBrightness)
{
    ControlColourPicker* picker = addPicker();
    ASSERT_NE(picker, nullptr);
    ControlSaturationBrightnessPicker* square = picker->getcolourPicker();
    // The box begins at the start position plus the box position, -75 + 35 = -40 and -65 + 35 =
    // -30, and extends 65 from there.
    ASSERT_EQ(square->getStartPos(), Vec2(-75, -65));
    EXPECT_EQ(square->getBoxPos(), 35);
    EXPECT_EQ(square->getBoxSize(), 65);
    // Fixes the hue; the touches below change only saturation and brightness, so the expected
    // colours are shades of blue.
    picker->setColor(Color3B(0, 0, 255));

    // The box spans x -40 to 25, y -30 to 35.
    down(-40, 35);
    up(-40, 35);
    EXPECT_EQ(square->getSaturation(), 1);
    EXPECT_EQ(square->getBrightness(), 1);
    EXPECT_EQ(pickerColour(picker->getColor()), "0 0 255");

    down(25, -30);
    up(25, -30);
    // At the right edge the saturation stops at 1/65 and does not reach 0, while brightness does
    // reach 0 at the bottom. The colour is black whatever the saturation.
    EXPECT_FLOAT_EQ(square->getSaturation(), 1.0f / 65);
    EXPECT_EQ(square->getBrightness(), 0);
    EXPECT_EQ(pickerColour(picker->getColor()), "0 0 0");

    // Halfway: half saturation, half brightness, from the blue hue.
    down(-7.5f, 2.5f);
    // x = -7.5 is 32.5 from the left edge, and 32.5 / 65 = 0.5; y = 2.5 is likewise 32.5 above the
    // bottom.
    EXPECT_FLOAT_EQ(square->getSaturation(), 0.5f);
    EXPECT_FLOAT_EQ(square->getBrightness(), 0.5f);
    // The strongest channel is 0.5 * 255 = 127.5 and the others half of that, 63.75; both are cut,
    // not rounded.
    EXPECT_EQ(pickerColour(picker->getColor()), "63 63 127");
    // Leaving the square's circle (radius 65 round (-10, 0)) changes nothing.
    const Vec2 slider = square->getSlider()->getPosition();
    // The touch is still held, and this point is 66 from the centre, one beyond the circle.
    move(-10, 66);
    EXPECT_EQ(square->getSlider()->getPosition(), slider);
    EXPECT_FLOAT_EQ(square->getSaturation(), 0.5f);
    up(-10, 66);
    // Inside the circle but beyond the box: the slider stays on the circle's
    // side of the point, the values at the box's edge.
    down(40, 30);
    up(40, 30);
    // (40, 30) is about 58.3 from the centre, so the touch counts, though x is 15 past the box.
    // Only saturation is held at its limit; brightness is (30 + 30) / 65.
    EXPECT_EQ(square->getSlider()->getPosition(), Vec2(40, 30));
    EXPECT_FLOAT_EQ(square->getSaturation(), 1.0f / 65);
    EXPECT_FLOAT_EQ(square->getBrightness(), 60.0f / 65);
}

// setColor moves both sliders and the square's tint but sends no VALUE_CHANGED; the counter stays
// at 0 over all four colours.
TEST_F(PickerStage, SetColorMovesBothPickersSilently)
{
    ControlColourPicker* picker = addPicker();
    ASSERT_NE(picker, nullptr);
    PickerCounter counter;
    picker->addTargetAction(&counter, Control::handler(&PickerCounter::onValue), Control::EventType::VALUE_CHANGED);
    ControlHuePicker* ring = picker->getHuePicker();
    ControlSaturationBrightnessPicker* square = picker->getcolourPicker();

    picker->setColor(Color3B(255, 0, 0));
    EXPECT_EQ(picker->getHSV().h, 0);
    EXPECT_EQ(picker->getHSV().s, 1);
    EXPECT_EQ(picker->getHSV().v, 1);
    // Full saturation and brightness are the box's top-left corner.
    EXPECT_EQ(square->getSlider()->getPosition(), Vec2(-40, 35));
    EXPECT_EQ(square->getBackground()->getColor(), Color3B(255, 0, 0));
    EXPECT_NEAR(ring->getSlider()->getPosition().x, -80, 1e-4);

    picker->setColor(Color3B(0, 255, 0));
    EXPECT_EQ(picker->getHSV().h, 120);
    const Vec2 ringAt = ring->getSlider()->getPosition();

    // A grey has no hue: the ring stays where it was; the square's slider
    // goes to the box's right edge.
    picker->setColor(Color3B(128, 128, 128));
    // The saturation and value are the grey's, but the hue is still the 120 of the green before
    // it.
    EXPECT_EQ(picker->getHSV().h, 120);
    EXPECT_EQ(picker->getHSV().s, 0);
    EXPECT_EQ(ring->getSlider()->getPosition(), ringAt);
    EXPECT_TRUE(std::isfinite(ringAt.x) && std::isfinite(ringAt.y));
    EXPECT_EQ(square->getSlider()->getPosition().x, 25);
    // The background is tinted with the pure hue, not the picked colour, so it stays green under a
    // grey.
    EXPECT_EQ(square->getBackground()->getColor(), Color3B(0, 255, 0));
    picker->setColor(Color3B(0, 0, 0));
    EXPECT_EQ(picker->getHSV().h, 120);
    EXPECT_EQ(counter.count, 0);
    EXPECT_EQ(picker->getColor(), Color3B(0, 0, 0));
    picker->removeTargetAction(&counter, nullptr, Control::EventType::VALUE_CHANGED);
}

TEST_F(PickerStage, DisabledPickerDimsAndRefusesTouches)
{
    ControlColourPicker* picker = addPicker();
    ASSERT_NE(picker, nullptr);
    PickerCounter counter;
    picker->addTargetAction(&counter, Control::handler(&PickerCounter::onValue), Control::EventType::VALUE_CHANGED);
    picker->setEnabled(false);
    EXPECT_EQ(picker->getHuePicker()->getSlider()->getOpacity(), 128);
    EXPECT_EQ(picker->getcolourPicker()->getSlider()->getOpacity(), 128);
    // One point on the ring's band and one at the centre of the square's circle, so both parts are
    // tried.
    for (const Vec2& at : {Vec2(60, 0), Vec2(-10, 0)}) {
        down(at.x, at.y);
        up(at.x, at.y);
    }
    EXPECT_EQ(counter.count, 0);
    picker->setEnabled(true);
    EXPECT_EQ(picker->getHuePicker()->getSlider()->getOpacity(), 255);
    // The ring point refused above now reports, which shows that being disabled was what stopped
    // it.
    down(60, 0);
    up(60, 0);
    EXPECT_EQ(counter.count, 1);
    picker->removeTargetAction(&counter, nullptr, Control::EventType::VALUE_CHANGED);
}

// Tries creation with no frames, with each of four frames missing in turn, and with only the
// slider's frame gone from a loaded sheet. A failed create has to return null and leave no sprites
// behind in the target.
TEST_F(PickerStage, MissingFramesFailInitialisation)
{
    cc::SpriteFrameCache* frames = cc::SpriteFrameCache::getInstance();
    cc::Node* target = cc::Node::create();
    // No sheet loaded: no frames at all.
    EXPECT_EQ(ControlHuePicker::create(target, Vec2()), nullptr);
    EXPECT_EQ(ControlSaturationBrightnessPicker::create(target, Vec2()), nullptr);
    EXPECT_EQ(target->getChildrenCount(), 0);

    // Sheets that lack one frame each.
    const std::string sheet = "extensions/CCControlColourPickerSpriteSheet";
    cc::FileUtils* files = cc::FileUtils::getInstance();
    const cc::ValueMap whole = files->getValueMapFromFile(corvid::test::fixture("ui/extension/picker/" + sheet + ".plist"));
    ASSERT_FALSE(whole.empty());
    for (const char* name : {"menuColourPanelBackground.png", "huePickerBackground.png", "colourPickerOverlay.png",
                             "colourPicker.png"}) {
        SCOPED_TRACE(name);
        corvid::test::TempDir bundle;
        // The sheet's name includes the extensions directory, so that must exist before the plist
        // is written.
        ASSERT_EQ(corvid::test::run("mkdir " + bundle.file("extensions")), 0);
        cc::ValueMap lacking = whole;
        lacking.at("frames").asValueMap().erase(name);
        ASSERT_TRUE(files->writeToFile(lacking, bundle.file(sheet + ".plist")));
        // The texture is copied whole, so the erased frame is the only difference from the working
        // sheet.
        corvid::test::writeFile(bundle.file(sheet + ".png"),
                                corvid::test::readFile(corvid::test::fixture("ui/extension/picker/" + sheet + ".png")));
        // The bundle goes in front of the fixture directory so that its plist is found first.
        // Cached lookups and loaded frames are then dropped; otherwise the complete sheet could
        // still serve the picker and creation would succeed.
        files->addSearchPath(bundle.path(), true);
        files->purgeCachedEntries();
        frames->removeSpriteFrames();
        EXPECT_EQ(ControlColourPicker::create(), nullptr);
        // Back to the paths SetUp left: the saved list lacks the fixture directory, so it is added
        // again. The purge keeps later lookups from landing in this pass's bundle.
        files->setSearchPaths(savedPaths);
        files->addSearchPath(corvid::test::fixture("ui/extension/picker"), true);
        files->purgeCachedEntries();
    }

    // With the whole sheet the pickers build; without the slider's frame
    // neither does, and neither leaves anything in the target.
    frames->removeSpriteFrames();
    frames->addSpriteFramesWithFile(sheet + ".plist");
    ControlHuePicker* ring = ControlHuePicker::create(target, Vec2());
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->getBackground()->getParent(), target);
    frames->removeSpriteFrameByName("colourPicker.png");
    // The first ring's sprites are still in the target, so the count is compared with this one and
    // not with 0.
    const auto before = target->getChildrenCount();
    EXPECT_EQ(ControlHuePicker::create(target, Vec2()), nullptr);
    EXPECT_EQ(ControlSaturationBrightnessPicker::create(target, Vec2()), nullptr);
    EXPECT_EQ(target->getChildrenCount(), before);
}

// The square keeps its own reference to each of its four sprites, so it can still be moved and
// tinted after the target holding them is gone.
TEST_F(PickerStage, SquareHoldsItsSprites)
{
    cc::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("extensions/CCControlColourPickerSpriteSheet.plist");
    cc::Node* target = cc::Node::create();
    // Neither the target nor the square has a parent, and the frame below drains the autorelease
    // pool, so the test has to hold both itself.
    target->retain();
    ControlSaturationBrightnessPicker* square = ControlSaturationBrightnessPicker::create(target, Vec2(10, 10));
    ASSERT_NE(square, nullptr);
    square->retain();
    stage.frame();
    // With the pool drained, the two references are the target's, as parent, and the square's own.
    for (cc::Sprite* s : {square->getBackground(), square->getOverlay(), square->getShadow(), square->getSlider()})
        EXPECT_EQ(s->getReferenceCount(), 2u);
    target->removeAllChildren();
    target->release();
    stage.frame();
    EXPECT_EQ(square->getSlider()->getReferenceCount(), 1u);
    cc::extension::HSV hsv;
    hsv.h = 0, hsv.s = 1, hsv.v = 1;
    square->placeDraggerForHSV(hsv);
    // Full saturation and brightness again mean the top-left corner, now from start (10, 10): x =
    // 10 + 35 = 45, y = 10 + 35 + 65 = 110.
    EXPECT_EQ(square->getSlider()->getPosition(), Vec2(45, 110));
    square->tintForHue(hsv);
    EXPECT_EQ(square->getBackground()->getColor(), Color3B(255, 0, 0));
    square->release();
}

TEST_F(PickerStage, OwnerDroppedOnItsReportFinishesTheReport)
{
    // The picker's own target drops it on its report; the steps after the
    // report (the square's tint follows the ring) still run.
    class PickerProbe : public ControlColourPicker {
    public:
        // This runs before the base destructor, while the square and its background are still
        // there to be read.
        ~PickerProbe() override
        {
            if (tintAtDeath)
                *tintAtDeath = getcolourPicker()->getBackground()->getColor();
        }
        Color3B* tintAtDeath = nullptr;
    };
    class PickerDropper : public cc::Ref {
    public:
        void onValue(cc::Ref* sender, Control::EventType)
        {
            static_cast<cc::Node*>(sender)->removeFromParent();
        }
    };
    // A colour that neither red nor the touched hue gives; finding it unchanged would mean that
    // the picker had not been destroyed.
    Color3B tint(1, 2, 3);
    auto* picker = new PickerProbe();
    ASSERT_TRUE(picker->init());
    picker->autorelease();
    picker->tintAtDeath = &tint;
    picker->setPosition(Vec2(kPickerX, kPickerY));
    stage.scene->addChild(picker);
    // Drains the pool so that the scene is the picker's only lasting holder; without this, the
    // removal in the report would not destroy it during the touch.
    stage.frame();
    picker->setColor(Color3B(255, 0, 0));
    PickerDropper dropper;
    picker->addTargetAction(&dropper, Control::handler(&PickerDropper::onValue), Control::EventType::VALUE_CHANGED);
    down(60, 0);
    // The touch picks hue 180, cyan. Red here would mean that the picker died before the square's
    // tint followed the ring.
    EXPECT_EQ(tint, Color3B(0, 255, 255));
    // The touch ends after its picker is gone.
    up(60, 0);
}

TEST_F(PickerStage, DrawnRingFitsTheTouchGeometry)
{
    // The sheet the demo game ships and the tests' copy are the same files.
    const std::string own = __FILE__;
    // The root is whatever precedes /tests/ui/ in the path the file was compiled under, so that
    // path must lead to the source tree at run time.
    const std::string root = own.substr(0, own.rfind("/tests/ui/"));
    for (const char* ext : {".png", ".plist"}) {
        const std::string name = std::string("extensions/CCControlColourPickerSpriteSheet") + ext;
        EXPECT_EQ(corvid::test::readFile(root + "/res/" + name),
                  corvid::test::readFile(corvid::test::fixture("ui/extension/picker/" + name)))
            << name;
    }

    ControlColourPicker* picker = addPicker();
    ASSERT_NE(picker, nullptr);
    picker->setColor(Color3B(255, 0, 0));
    const std::string pic = stage.picture();
    // The picture's rows run from the top while scene y runs from the bottom, hence the flip.
    auto at = [&](int x, int y) { return corvid::test::stagePixel(pic, x, ControlStage::kH - 1 - y); };
    const float cx = kPickerX - 10, cy = kPickerY;
    // Round the ring, 70 from the centre (the slider sits at its left end).
    for (int deg = 15; deg < 345; deg += 30) {
        const float a = float(deg) * 0.017453292f;
        const int x = int(std::floor(cx + 70 * std::cos(a)));
        const int y = int(std::floor(cy + 70 * std::sin(a)));
        // The hue is taken at the centre of the pixel actually read, because flooring shifts the
        // point. At 45 degrees that pixel is (295, 177), whose centre is 49.5 right of and above
        // the ring's centre, giving 225.
        const float hue = std::atan2(y + 0.5f - cy, x + 0.5f - cx) * 57.29578f + 180;
        cc::extension::HSV hsv;
        hsv.h = hue, hsv.s = 1, hsv.v = 1;
        const cc::extension::RGBA want = cc::extension::ControlMath::hsvToRgb(hsv);
        const uint32_t got = at(x, y);
        SCOPED_TRACE(deg);
        // Red is in the top byte, then green and blue; the alpha in the lowest byte is left out. A
        // difference of 3 in 255 is allowed per channel.
        EXPECT_NEAR(double(got >> 24), want.r * 255, 3);
        EXPECT_NEAR(double((got >> 16) & 0xff), want.g * 255, 3);
        EXPECT_NEAR(double((got >> 8) & 0xff), want.b * 255, 3);
        // Outside the band: the panel.
        EXPECT_EQ(at(int(std::floor(cx + 83 * std::cos(a))), int(std::floor(cy + 83 * std::sin(a)))) >> 8,
                  0x303030u);
    }
    // The box's top-left corner shows the pure hue, its bottom black.
    const uint32_t corner = at(int(kPickerX) - 40, int(kPickerY) + 34);
    // This is the pixel just inside the corner, where the shading may already have taken a little
    // off the red, but green and blue must be 0.
    EXPECT_GE(corner >> 24, 240u);
    EXPECT_EQ((corner >> 8) & 0xffff, 0u);
    EXPECT_EQ(at(int(kPickerX) - 10, int(kPickerY) - 30) >> 8, 0x000000u);
}
