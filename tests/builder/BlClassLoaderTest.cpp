// The class loaders: each class's properties read from a document into the
// engine node, names outside the sets, null frames and textures, and
// callbacks resolved through the owner.

#include "BlTestSupport.h"

#include "2d/text/Label.h"
#include "2d/Layer.h"
#include "2d/menus/Menu.h"
#include "2d/menus/MenuItemSprite.h"
#include "2d/particles/ParticleSystemQuad.h"
#include "2d/Sprite.h"
#include "2d/SpriteFrame.h"
#include "builder/CCBSelectorResolver.h"
#include "builder/LabelTTFLoader.h"
#include "ui/Scale9Sprite.h"
#include "ui/extension/ControlButton.h"

#include <limits>

using ccb::CCBReader;
using cc::extension::Control;
using cc::extension::ControlButton;

namespace corvid::test {

namespace {

// Both factors have to match in their own place, so a pair given in swapped order fails: 770, 1
// does not equal 1, 770. Taking plain numbers lets the tests state the values just as the
// documents carry them.
bool blSameBlend(const cc::BlendFunc& blend, unsigned int src, unsigned int dst)
{
    return blend.src == src && blend.dst == dst;
}

// The owner of the controls document: resolves "onPlay" and "onPress".
class BlOwner : public cc::Ref, public ccb::CCBSelectorResolver {
public:
    // The resolver is the owner itself, so the target it is asked about must be this same object.
    // The name is turned into a std::string, so it must not be null.
    ccb::SEL_MenuHandler resolveMenuItemSelector(cc::Ref* target, const char* name) override
    {
        // A non-fatal EXPECT is needed here: ASSERT_EQ returns without a value and would not
        // compile in a function that returns a handler.
        EXPECT_EQ(target, this);
        // The cast turns a pointer to a BlOwner member into the handler type shared by all owners.
        // Such a pointer may only be called on an object that really is a BlOwner, which the check
        // of the target above covers.
        if (std::string(name) == "onPlay")
            return static_cast<ccb::SEL_MenuHandler>(&BlOwner::onPlay);
        // Null means that this name has no handler. The test then expects the item to be built all
        // the same and its activation to do nothing here.
        return nullptr;
    }
    ccb::SEL_ControlHandler resolveControlSelector(cc::Ref* target, const char* name) override
    {
        EXPECT_EQ(target, this);
        if (std::string(name) == "onPress")
            return Control::handler(&BlOwner::onPress);
        return nullptr;
    }
    void onPlay(cc::Ref* sender)
    {
        ++plays;
        lastSender = sender;
    }
    void onPress(cc::Ref* sender, Control::EventType event)
    {
        // The count goes up for each delivered event, whichever event it is, so the tests can tell
        // a registered event from one that is filtered out before it gets here.
        ++presses;
        lastSender = sender;
        lastEvent = static_cast<int>(event);
    }
    // The counters are never reset, so the expectations in the tests are running totals: a count
    // that stays at 1 after a second action means that nothing was delivered.
    int plays = 0;
    int presses = 0;
    int lastEvent = 0;
    // Kept only to compare identities, without a reference. Both handlers write it, so it has to
    // be checked before the next callback overwrites it.
    cc::Ref* lastSender = nullptr;
};

// An owner that resolves nothing itself, and the reader's fallback resolver
// that knows its handlers.
class BlPlainOwner : public cc::Ref {
public:
    // The handlers are public so that the separate resolver below can take their addresses; this
    // class itself does not implement the resolver interface, which is what forces the reader to
    // look elsewhere.
    void onPlay(cc::Ref*) { ++plays; }
    void onPress(cc::Ref*, Control::EventType) { ++presses; }
    int plays = 0;
    int presses = 0;
};

// Not reference counted, unlike the owners: the test keeps it on the stack and hands the reader
// its address, so it must outlive each use the reader makes of it.
class BlFallbackResolver : public ccb::CCBSelectorResolver {
public:
    ccb::SEL_MenuHandler resolveMenuItemSelector(cc::Ref* target, const char* name) override
    {
        // Recorded before the name is looked at, so requests that end in null are counted too.
        targets.push_back(target);
        if (std::string(name) == "onPlay")
            return static_cast<ccb::SEL_MenuHandler>(&BlPlainOwner::onPlay);
        return nullptr;
    }
    ccb::SEL_ControlHandler resolveControlSelector(cc::Ref* target, const char* name) override
    {
        targets.push_back(target);
        // The handler belongs to BlPlainOwner, so the target it is later called on must be of that
        // class. The test guarantees this by passing such an owner to the read.
        if (std::string(name) == "onPress")
            return Control::handler(&BlPlainOwner::onPress);
        return nullptr;
    }
    // Both resolve methods append to this one list, so its size is the total of menu item and
    // control requests.
    std::vector<cc::Ref*> targets;
};

} // namespace

TEST_F(BlTest, LayerLoaders)
{
    // The capture has to exist before the document is read, because the messages that the test
    // looks for are logged while the loaders run.
    LogCapture log;
    auto* layer = dynamic_cast<cc::Layer*>(read("layers.ccbi"));
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(layer->isTouchEnabled());
    EXPECT_TRUE(layer->isAccelerometerEnabled());
    EXPECT_FALSE(layer->isKeyboardEnabled()); // "isKeyboardEnabled" is ignored
    EXPECT_FALSE(log.contains("Unexpected property"));

    // The children are found by their position in the parent, so the indices here must follow the
    // order of the nodes in the document. The cast checks the class as well: a node of another
    // class gives null and stops the test.
    auto* color = dynamic_cast<cc::LayerColor*>(childAt(layer, 0));
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(color->getColor(), cc::Color3B(10, 20, 30));
    EXPECT_EQ(color->getOpacity(), 40);
    EXPECT_TRUE(blSameBlend(color->getBlendFunc(), 1, 771));

    auto* gradient = dynamic_cast<cc::LayerGradient*>(childAt(layer, 1));
    ASSERT_NE(gradient, nullptr);
    EXPECT_EQ(gradient->getStartColor(), cc::Color3B(255, 0, 0));
    EXPECT_EQ(gradient->getEndColor(), cc::Color3B(0, 0, 255));
    // The two opacities differ, as do the two colours, so a loader that mixes up start and end is
    // caught.
    EXPECT_EQ(gradient->getStartOpacity(), 200);
    EXPECT_EQ(gradient->getEndOpacity(), 100);
    EXPECT_EQ(gradient->getVector(), cc::Vec2(1, 0));
    EXPECT_TRUE(blSameBlend(gradient->getBlendFunc(), 770, 1));

    // One child ends with an empty size and the next with 30 x 40. No cast is made, so only the
    // sizes matter here, not the classes.
    EXPECT_EQ(pair(childAt(layer, 2)->getContentSize()), cc::Vec2(0, 0));
    EXPECT_EQ(pair(childAt(layer, 3)->getContentSize()), cc::Vec2(30, 40));
}

TEST_F(BlTest, SpriteNineSliceAndImageItemLoaders)
{
    LogCapture log;
    cc::Node* root = read("images.ccbi");
    ASSERT_NE(root, nullptr);
    cc::SpriteFrameCache* frames = cc::SpriteFrameCache::getInstance();

    auto* sprite = dynamic_cast<cc::Sprite*>(childAt(root, 0));
    ASSERT_NE(sprite, nullptr);
    // Stops the test before the next lines dereference the frame, should the sheet not have
    // provided it.
    ASSERT_NE(frames->getSpriteFrameByName("b.png"), nullptr);
    EXPECT_EQ(sprite->getTexture(), frames->getSpriteFrameByName("b.png")->getTexture());
    // Frames of one sheet can share a texture, so the texture alone does not tell which frame was
    // set; the size of the rectangle is compared as well.
    EXPECT_EQ(pair(sprite->getTextureRect().size), pair(frames->getSpriteFrameByName("b.png")->getRect().size));
    EXPECT_TRUE(sprite->isFlippedX());
    EXPECT_FALSE(sprite->isFlippedY());
    EXPECT_EQ(sprite->getColor(), cc::Color3B(9, 8, 7));
    EXPECT_EQ(sprite->getOpacity(), 77);
    EXPECT_TRUE(blSameBlend(sprite->getBlendFunc(), 1, 1));

    // A frame missing from the sheet and an empty frame name leave the
    // sprite without image.
    auto* missing = dynamic_cast<cc::Sprite*>(childAt(root, 1));
    ASSERT_NE(missing, nullptr);
    // The sprite node itself must still be created, since the cast above demands it; only its
    // image is absent, which shows as a size of 0 x 0.
    EXPECT_EQ(pair(missing->getContentSize()), cc::Vec2(0, 0));

    // Without sheet the frame name is an image covering the whole texture.
    auto* fromFile = dynamic_cast<cc::Sprite*>(childAt(root, 2));
    ASSERT_NE(fromFile, nullptr);
    ASSERT_NE(fromFile->getTexture(), nullptr);
    EXPECT_EQ(pair(fromFile->getContentSize()), cc::Vec2(2, 2));

    auto* nine = dynamic_cast<cc::ui::Scale9Sprite*>(childAt(root, 3));
    ASSERT_NE(nine, nullptr);
    EXPECT_EQ(nine->getAnchorPoint(), cc::Vec2::ZERO);
    EXPECT_NE(nine->getSprite(), nullptr);
    // "preferedSize" sized it; its "contentSize" 99 x 99 was ignored. (The
    // insets that follow keep the size.)
    EXPECT_EQ(pair(nine->getContentSize()), cc::Vec2(40, 30));
    // The four insets are all different, so values assigned to the wrong side show up.
    EXPECT_FLOAT_EQ(nine->getInsetLeft(), 1);
    EXPECT_FLOAT_EQ(nine->getInsetTop(), 2);
    EXPECT_FLOAT_EQ(nine->getInsetRight(), 3);
    EXPECT_FLOAT_EQ(nine->getInsetBottom(), 4);
    EXPECT_EQ(nine->getColor(), cc::Color3B(5, 6, 7));
    EXPECT_EQ(nine->getOpacity(), 88);

    // The item is one level deeper than the other nodes: the first child of the root's fifth
    // child.
    auto* item = dynamic_cast<cc::MenuItemImage*>(childAt(childAt(root, 4), 0));
    ASSERT_NE(item, nullptr);
    auto* normal = dynamic_cast<cc::Sprite*>(item->getNormalImage());
    auto* selected = dynamic_cast<cc::Sprite*>(item->getSelectedImage());
    ASSERT_NE(normal, nullptr);
    ASSERT_NE(selected, nullptr);
    // The frames are told apart by their rectangles: the normal image must show a.png and the
    // selected one b.png, so swapped states fail.
    EXPECT_TRUE(normal->getSpriteFrame()->getRect().equals(frames->getSpriteFrameByName("a.png")->getRect()));
    EXPECT_TRUE(selected->getSpriteFrame()->getRect().equals(frames->getSpriteFrameByName("b.png")->getRect()));
    EXPECT_EQ(item->getDisabledImage(), nullptr);
    EXPECT_FALSE(item->isEnabled());

    EXPECT_FALSE(log.contains("Unexpected property"));
}

TEST_F(BlTest, LabelLoaders)
{
    // The scale is static on the reader class and so not tied to one reader. It must be set before
    // the read, because the font size is worked out while the label is loaded.
    CCBReader::setResolutionScale(2.0f);
    LogCapture log;
    cc::Node* root = read("labels.ccbi");
    ASSERT_NE(root, nullptr);

    auto* bmfont = dynamic_cast<cc::Label*>(childAt(root, 0));
    ASSERT_NE(bmfont, nullptr);
    EXPECT_EQ(bmfont->getBMFontFilePath(), "bmfont/dejavu16.fnt");
    EXPECT_EQ(bmfont->getString(), "Hi");
    EXPECT_EQ(bmfont->getColor(), cc::Color3B(200, 100, 50));
    EXPECT_EQ(bmfont->getOpacity(), 150);
    EXPECT_TRUE(blSameBlend(bmfont->getBlendFunc(), 1, 771));

    auto* ttf = dynamic_cast<cc::Label*>(childAt(root, 1));
    ASSERT_NE(ttf, nullptr);
    EXPECT_EQ(ttf->getSystemFontName(), "DejaVu Sans");
    EXPECT_FLOAT_EQ(ttf->getSystemFontSize(), 24.0f); // scale type 1 at resolution scale 2
    EXPECT_EQ(ttf->getString(), "Hello");
    EXPECT_EQ(ttf->getHorizontalAlignment(), cc::TextHAlignment::CENTER);
    EXPECT_EQ(ttf->getVerticalAlignment(), cc::TextVAlignment::BOTTOM);
    // Converting a negative float straight to an unsigned integer is undefined in C++, so the
    // loader has to clamp first. LabelTTFLoader::toDimension, tested on its own below, holds that
    // rule.
    EXPECT_EQ(ttf->getWidth(), 0u); // -5 saturates at 0
    EXPECT_EQ(ttf->getHeight(), 40u);
    EXPECT_EQ(ttf->getColor(), cc::Color3B(1, 2, 3));
    EXPECT_EQ(ttf->getOpacity(), 9);

    // This label meets the alignment values 7 and -1, which are outside the sets. Each must be
    // logged and must not be cast into the enum, so the label still reports valid alignments
    // afterwards.
    auto* kept = dynamic_cast<cc::Label*>(childAt(root, 2));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->getHorizontalAlignment(), cc::TextHAlignment::RIGHT);
    EXPECT_EQ(kept->getVerticalAlignment(), cc::TextVAlignment::CENTER);
    EXPECT_TRUE(log.contains("horizontal alignment 7"));
    EXPECT_TRUE(log.contains("vertical alignment -1"));
    EXPECT_FALSE(log.contains("Unexpected property"));
}

// A plain TEST without the fixture: the conversion is a static function and needs neither a
// document nor a node.
TEST(BlLabelDimension, SaturatingConversion)
{
    struct Case {
        float in;
        unsigned int out;
    };
    // The rows surround the points where a plain cast stops being defined. Fractions are cut, not
    // rounded, so 40.9 gives 40. Floats just below 2^32 are 256 apart, which makes 4294967040 the
    // last one that fits; 2^32 itself already saturates. NaN fails every ordered comparison, so a
    // clamp built only on those could let it through, and it is required to give 0.
    const Case cases[] = {
        {-5.0f, 0u},
        {-0.5f, 0u},
        {0.0f, 0u},
        {40.9f, 40u},
        {4294967040.0f, 4294967040u}, // the largest float below 2^32
        {4294967296.0f, std::numeric_limits<unsigned int>::max()},
        {1e30f, std::numeric_limits<unsigned int>::max()},
        {std::numeric_limits<float>::infinity(), std::numeric_limits<unsigned int>::max()},
        {-std::numeric_limits<float>::infinity(), 0u},
        {std::numeric_limits<float>::quiet_NaN(), 0u},
    };
    // The input is added to the message because a failure inside the loop would not otherwise show
    // which row it came from.
    for (const Case& c : cases)
        EXPECT_EQ(ccb::LabelTTFLoader::toDimension(c.in), c.out) << c.in;
}

TEST_F(BlTest, ControlAndMenuItemCallbacksReachTheOwner)
{
    BlOwner* owner = keep(new BlOwner());
    owner->release(); // keep() holds the only reference
    LogCapture log;
    cc::Node* root = read("controls.ccbi", owner);
    ASSERT_NE(root, nullptr);

    auto* item = dynamic_cast<cc::MenuItemImage*>(childAt(childAt(root, 0), 0));
    auto* unresolved = dynamic_cast<cc::MenuItemImage*>(childAt(childAt(root, 0), 1));
    ASSERT_NE(item, nullptr);
    ASSERT_NE(unresolved, nullptr);
    // activate() calls the handler directly, so no touch has to be simulated and the count can be
    // checked at once.
    item->activate();
    EXPECT_EQ(owner->plays, 1);
    EXPECT_EQ(owner->lastSender, item);
    // Its callback was not resolved: activating it must neither crash nor reach the owner, so the
    // count stays at 1.
    unresolved->activate();
    EXPECT_EQ(owner->plays, 1);

    auto* button = dynamic_cast<ControlButton*>(childAt(root, 1));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getTitleForState(Control::State::NORMAL), "Play");
    // Each state has its own title, so a value stored under the wrong state is noticed.
    EXPECT_EQ(button->getTitleForState(Control::State::HIGHLIGHTED), "Play!");
    EXPECT_EQ(button->getTitleForState(Control::State::DISABLED), "No");
    EXPECT_EQ(button->getTitleTTFForState(Control::State::NORMAL), "DejaVu Sans");
    EXPECT_FLOAT_EQ(button->getTitleTTFSizeForState(Control::State::HIGHLIGHTED), 14.0f);
    EXPECT_EQ(button->getTitleColorForState(Control::State::DISABLED), cc::Color3B(1, 2, 3));
    EXPECT_EQ(button->getLabelAnchorPoint(), cc::Vec2(0.25f, 0.5f));
    EXPECT_EQ(pair(button->getPreferredSize()), cc::Vec2(80, 30));
    EXPECT_NE(button->getBackgroundSpriteForState(Control::State::HIGHLIGHTED), nullptr);
    EXPECT_TRUE(button->getZoomOnTouchDown());
    EXPECT_TRUE(button->isSelected());

    // Registered for touch-down and touch-up-inside only.
    button->sendActionsForControlEvents(Control::EventType::TOUCH_UP_INSIDE);
    EXPECT_EQ(owner->presses, 1);
    EXPECT_EQ(owner->lastEvent, static_cast<int>(Control::EventType::TOUCH_UP_INSIDE));
    // The last sender was the menu item until now, so this also proves that the button passes
    // itself along.
    EXPECT_EQ(owner->lastSender, button);
    // An event outside the registered set must not be delivered: the count stays at 1, and only
    // the touch-down that follows brings it to 2.
    button->sendActionsForControlEvents(Control::EventType::DRAG_INSIDE);
    EXPECT_EQ(owner->presses, 1);
    button->sendActionsForControlEvents(Control::EventType::TOUCH_DOWN);
    EXPECT_EQ(owner->presses, 2);

    auto* disabled = dynamic_cast<ControlButton*>(childAt(root, 2));
    ASSERT_NE(disabled, nullptr);
    EXPECT_FALSE(disabled->isEnabled());
    // The flag and the control state are checked separately, because disabling has to change both.
    EXPECT_EQ(disabled->getState(), Control::State::DISABLED);

    // "title|4" is no state: the base loader keeps it as a custom property.
    EXPECT_FALSE(log.contains("Unexpected property"));
}

TEST_F(BlTest, ReaderResolverIsTheFallbackForCallbacks)
{
    // This owner is not a selector resolver, so the callbacks can only be found through the
    // resolver given to the reader.
    BlPlainOwner* owner = keep(new BlPlainOwner());
    owner->release();
    BlFallbackResolver resolver;
    auto* reader = new ccb::CCBReader(ccb::NodeLoaderLibrary::getInstance(), nullptr, &resolver);
    // Unlike the owner above, the reader is added to the list directly and no release() follows,
    // so the reference from new is the one the list stands for.
    kept.push_back(reader);
    cc::Node* root = read("controls.ccbi", owner, reader);
    ASSERT_NE(root, nullptr);
    // Asked for the two items and the button, always with the owner.
    ASSERT_EQ(resolver.targets.size(), 3u);
    for (cc::Ref* target : resolver.targets)
        EXPECT_EQ(target, owner);

    auto* item = dynamic_cast<cc::MenuItem*>(childAt(childAt(root, 0), 0));
    auto* button = dynamic_cast<ControlButton*>(childAt(root, 1));
    ASSERT_NE(item, nullptr);
    ASSERT_NE(button, nullptr);
    // Being asked is not enough: the handlers that the resolver returned must also be called on
    // the owner, once for the item and once for the button.
    item->activate();
    EXPECT_EQ(owner->plays, 1);
    button->sendActionsForControlEvents(Control::EventType::TOUCH_DOWN);
    EXPECT_EQ(owner->presses, 1);
}

TEST_F(BlTest, ParticleLoader)
{
    LogCapture log;
    cc::Node* root = read("particles.ccbi");
    ASSERT_NE(root, nullptr);
    auto* particles = dynamic_cast<cc::ParticleSystemQuad*>(childAt(root, 0));
    ASSERT_NE(particles, nullptr);
    // The mode is radius, yet gravity and the accelerations are checked below as well, so each
    // value has to be stored and readable whatever the mode is.
    EXPECT_EQ(particles->getEmitterMode(), cc::ParticleSystem::Mode::RADIUS);
    EXPECT_EQ(particles->getPosVar(), cc::Vec2(3, 4));
    EXPECT_EQ(particles->getGravity(), cc::Vec2(0, -10));
    EXPECT_FLOAT_EQ(particles->getEmissionRate(), 25.0f);
    EXPECT_FLOAT_EQ(particles->getDuration(), -1.0f);
    EXPECT_EQ(particles->getTotalParticles(), 50);

    using Getter = float (cc::ParticleSystem::*)() const;
    // Pointers to the getters let one loop check all pairs; the name serves only to label a
    // failure.
    struct Pair {
        const char* name;
        Getter value;
        Getter variance;
    };
    // The order of the rows is part of the test, since the expected numbers come from the
    // position. A row added in the middle shifts all later ones and needs the same change in the
    // document.
    const Pair pairs[] = {
        {"life", &cc::ParticleSystem::getLife, &cc::ParticleSystem::getLifeVar},
        {"startSize", &cc::ParticleSystem::getStartSize, &cc::ParticleSystem::getStartSizeVar},
        {"endSize", &cc::ParticleSystem::getEndSize, &cc::ParticleSystem::getEndSizeVar},
        {"startSpin", &cc::ParticleSystem::getStartSpin, &cc::ParticleSystem::getStartSpinVar},
        {"endSpin", &cc::ParticleSystem::getEndSpin, &cc::ParticleSystem::getEndSpinVar},
        {"angle", &cc::ParticleSystem::getAngle, &cc::ParticleSystem::getAngleVar},
        {"speed", &cc::ParticleSystem::getSpeed, &cc::ParticleSystem::getSpeedVar},
        {"tangentialAccel", &cc::ParticleSystem::getTangentialAccel, &cc::ParticleSystem::getTangentialAccelVar},
        {"radialAccel", &cc::ParticleSystem::getRadialAccel, &cc::ParticleSystem::getRadialAccelVar},
        {"startRadius", &cc::ParticleSystem::getStartRadius, &cc::ParticleSystem::getStartRadiusVar},
        {"endRadius", &cc::ParticleSystem::getEndRadius, &cc::ParticleSystem::getEndRadiusVar},
        {"rotatePerSecond", &cc::ParticleSystem::getRotatePerSecond, &cc::ParticleSystem::getRotatePerSecondVar},
    };
    // The fixture gives the i-th pair the value i + 1 and the variance (i + 1) / 2.
    float n = 1;
    for (const Pair& p : pairs) {
        // For the second row, startSize, n is 2, so 2 and a variance of 1 are expected; the
        // twelfth, rotatePerSecond, gives 12 and 6. As n is a float, the first variance is 0.5 and
        // not 0.
        EXPECT_FLOAT_EQ((particles->*p.value)(), n) << p.name;
        EXPECT_FLOAT_EQ((particles->*p.variance)(), n / 2) << p.name;
        n += 1;
    }
    // All components can be represented exactly in binary, so comparing them without a tolerance
    // is sound.
    EXPECT_EQ(particles->getStartColor(), cc::Color4F(1, 0.5f, 0.25f, 1));
    EXPECT_EQ(particles->getStartColorVar(), cc::Color4F(0, 0, 0, 0.5f));
    EXPECT_EQ(particles->getEndColor(), cc::Color4F(0, 0, 1, 0));
    EXPECT_EQ(particles->getEndColorVar(), cc::Color4F(0.5f, 0.5f, 0.5f, 0));
    // The texture came after the blend function and turned additive blending on.
    ASSERT_NE(particles->getTexture(), nullptr);
    EXPECT_TRUE(particles->isBlendAdditive());

    // A null texture changes neither texture nor blending; an emitter mode
    // outside the set keeps the current one.
    auto* plain = dynamic_cast<cc::ParticleSystemQuad*>(childAt(root, 1));
    ASSERT_NE(plain, nullptr);
    // A newly created system gives the default texture to compare with, so the test does not have
    // to assume what that default is.
    cc::ParticleSystemQuad* fresh = keep(cc::ParticleSystemQuad::create());
    EXPECT_EQ(plain->getTexture(), fresh->getTexture());
    EXPECT_TRUE(blSameBlend(plain->getBlendFunc(), 770, 771));
    // Mode 5 was refused and logged, so the system stays in gravity mode.
    EXPECT_EQ(plain->getEmitterMode(), cc::ParticleSystem::Mode::GRAVITY);
    EXPECT_TRUE(log.contains("emitter mode 5"));
    EXPECT_FALSE(log.contains("Unexpected property"));
}

} // namespace corvid::test
