// Transitions that draw captured pictures or grid proxies, stepped by the
// director with an exact clock and read back from Mesa: progress wipes at
// computed places, the cross-fade's blend, the tile and page grids on their
// proxies, each ending on the in scene alone with input back on.

#include "renderer/RendererTestSupport.h"

#include "2d/actions/ActionManager.h"
#include "2d/drawnodes/Grid.h"
#include "2d/Layer.h"
#include "2d/drawnodes/NodeGrid.h"
#include "2d/drawnodes/ProgressTimer.h"
#include "2d/Scene.h"
#include "2d/transitions/TransitionCrossFade.h"
#include "2d/transitions/TransitionGrid.h"
#include "2d/transitions/TransitionPageTurn.h"
#include "2d/transitions/TransitionProgress.h"
#include "base/AutoreleasePool.h"
#include "director/Director.h"
#include "base/EventCustom.h"
#include "base/EventDispatcher.h"
#include "base/EventListenerCustom.h"
#include "renderer/Renderer.h"
#include "support/TestSupport.h"
#include "support/DirectorClockSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

using namespace cc;
using corvid::test::RenderFixture;
using corvid::test::rgba;

namespace {

constexpr uint32_t kWipeRed = rgba(255, 0, 0);
constexpr uint32_t kWipeGreen = rgba(0, 255, 0);
constexpr uint32_t kWipeBlue = rgba(0, 0, 255);

// A scene whose top half is `top` and bottom half `bottom` (64 x 64), so
// that a picture drawn upside down shows.
Scene* wipeScene(Color4B top, Color4B bottom)
{
    Scene* s = Scene::create();
    LayerColor* low = LayerColor::create(bottom, 64, 32);
    LayerColor* high = LayerColor::create(top, 64, 32);
    high->setPosition(0, 32);
    s->addChild(low);
    s->addChild(high);
    return s;
}

bool wipeNear(uint32_t a, uint32_t b, int tol)
{
    for (int s = 8; s < 32; s += 8)
        if (std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)) > tol)
            return false;
    return true;
}

class TransitionWipeTest : public ::testing::Test {
protected:
    static constexpr int kSize = 64;

    void SetUp() override
    {
        fx = std::make_unique<RenderFixture>();
        ASSERT_TRUE(fx->ctx.ok());
        director = corvid::test::directorOverContext(kSize, clock.micros);
        director->getEventDispatcher()->setEnabled(true);
        auto* listener = EventListenerCustom::create("wipe probe", [this](EventCustom*) { ++heard; });
        director->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    }
    void TearDown() override
    {
        Director::destroyInstance();
        PoolManager::getInstance()->getCurrentPool()->clear();
        fx.reset();
    }

    void tick(double seconds = 1.0 / 16)
    {
        corvid::test::frameOverBlack(clock, seconds);
    }
    bool inputOn()
    {
        const int before = heard;
        EventCustom e("wipe probe");
        director->getEventDispatcher()->dispatchEvent(&e);
        return heard > before;
    }
    // Runs `out` as the current scene and lets it settle.
    void start(Scene* out)
    {
        if (director->getRunningScene())
            director->replaceScene(out);
        else
            director->runWithScene(out);
        tick();
        tick();
    }
    int runUntil(Scene* scene, int limit = 200)
    {
        int n = 0;
        while (director->getRunningScene() != scene && n < limit) {
            tick();
            ++n;
        }
        return n;
    }
    // The frame of `scene` drawn alone (retained by the caller).
    std::vector<uint8_t> alone(Scene* scene)
    {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        scene->onEnter();
        scene->render(director->getRenderer());
        scene->onExit();
        return fx->ctx.readPixels();
    }
    uint32_t px(int x, int y) const { return fx->ctx.pixel(x, y); }

    std::unique_ptr<RenderFixture> fx;
    Director* director = nullptr;
    corvid::test::ManualClock clock;
    int heard = 0;
};

} // namespace

TEST_F(TransitionWipeTest, ProgressWipesUncoverTheInSceneWhereTheTimerPutsTheEdge)
{
    Scene* in = Scene::create();
    in->addChild(LayerColor::create(Color4B(0, 0, 255, 255)));
    in->retain();
    const std::vector<uint8_t> inAlone = alone(in);

    // Out: red over green. The captured picture must keep that way up.
    start(wipeScene(Color4B(255, 0, 0, 255), Color4B(0, 255, 0, 255)));
    TransitionProgress* t = TransitionProgressHorizontal::create(1.0f, in);
    ASSERT_NE(nullptr, t);
    t->retain();
    director->replaceScene(t);
    tick(); // enters: the out scene is captured and hidden
    EXPECT_FALSE(inputOn());
    ProgressTimer* timer = dynamic_cast<ProgressTimer*>(t->getChildByTag(TransitionProgress::PROGRESS_TIMER_TAG));
    ASSERT_NE(nullptr, timer);
    EXPECT_EQ(2, timer->getLocalZOrder());
    EXPECT_FALSE(t->getOutScene()->isVisible());
    tick(); // first step: 100 percent, the whole picture
    EXPECT_EQ(kWipeRed, px(2, 60));
    EXPECT_EQ(kWipeGreen, px(2, 3));
    // The bar keeps its right part: after k/16 s it spans x 4k .. 64.
    for (int k = 1; k <= 12; ++k) {
        tick();
        if (k == 8 || k == 12) {
            const int edge = 4 * k;
            EXPECT_EQ(kWipeBlue, px(edge - 2, 48)) << k;
            EXPECT_EQ(kWipeRed, px(edge + 1, 48)) << k;
            EXPECT_EQ(kWipeGreen, px(edge + 1, 16)) << k;
            EXPECT_EQ(kWipeRed, px(63, 63)) << k;
        }
    }
    EXPECT_FALSE(inputOn());
    runUntil(in);
    ASSERT_EQ(in, director->getRunningScene());
    EXPECT_EQ(nullptr, t->getChildByTag(TransitionProgress::PROGRESS_TIMER_TAG));
    EXPECT_TRUE(inputOn());
    tick();
    EXPECT_EQ(inAlone, fx->ctx.readPixels());
    t->release();
    in->release();
}

TEST_F(TransitionWipeTest, RadialAndCentredWipesShowTheirShapeAtComputedTimes)
{
    struct Case {
        const char* name;
        std::function<TransitionProgress*(Scene*)> make;
        // Pixels at 8/16 s and 12/16 s of 1 s: (x, y, true when the out
        // scene's red shows there, else the in scene's blue).
        std::vector<std::tuple<int, int, bool>> half, threeQuarters;
    };
    const std::vector<Case> cases = {
        // 100 -> 0 sweeping clockwise from twelve: at 50 the right half is
        // left, at 25 the top-right quarter.
        {"RadialCCW", [](Scene* s) -> TransitionProgress* { return TransitionProgressRadialCCW::create(1, s); },
         {{48, 32, true}, {16, 32, false}},
         {{48, 48, true}, {48, 16, false}, {16, 48, false}}},
        // Reversed: the left half, then the top-left quarter.
        {"RadialCW", [](Scene* s) -> TransitionProgress* { return TransitionProgressRadialCW::create(1, s); },
         {{16, 32, true}, {48, 32, false}},
         {{16, 48, true}, {16, 16, false}, {48, 48, false}}},
        // Anchored at the bottom: the bottom part is kept, 32 then 16 high.
        {"Vertical", [](Scene* s) -> TransitionProgress* { return TransitionProgressVertical::create(1, s); },
         {{20, 28, true}, {20, 36, false}},
         {{20, 12, true}, {20, 20, false}}},
        // Shrinks to the centre: 32 then 16 wide and high.
        {"OutIn", [](Scene* s) -> TransitionProgress* { return TransitionProgressOutIn::create(1, s); },
         {{20, 20, true}, {14, 32, false}, {32, 50, false}},
         {{26, 26, true}, {22, 32, false}}},
        // The in scene grows from the centre over the visible out scene.
        {"InOut", [](Scene* s) -> TransitionProgress* { return TransitionProgressInOut::create(1, s); },
         {{20, 20, false}, {14, 32, true}, {32, 50, true}},
         {{12, 12, false}, {4, 32, true}}},
    };
    start(wipeScene(Color4B(255, 0, 0, 255), Color4B(255, 0, 0, 255)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene* in = Scene::create();
        in->addChild(LayerColor::create(Color4B(0, 0, 255, 255)));
        TransitionProgress* t = c.make(in);
        ASSERT_NE(nullptr, t);
        Scene* out = director->getRunningScene();
        director->replaceScene(t);
        tick();
        // Only the in-out wipe leaves the real out scene showing.
        EXPECT_EQ(c.name == std::string("InOut"), out->isVisible());
        tick();
        for (int k = 1; k <= 12; ++k) {
            tick();
            const auto* points = k == 8 ? &c.half : k == 12 ? &c.threeQuarters : nullptr;
            if (!points)
                continue;
            for (const auto& [x, y, outShows] : *points)
                EXPECT_EQ(outShows ? kWipeRed : kWipeBlue, px(x, y)) << k << " at " << x << "," << y;
        }
        runUntil(in);
        ASSERT_EQ(in, director->getRunningScene());
        // The next case goes from a red scene again.
        Scene* red = wipeScene(Color4B(255, 0, 0, 255), Color4B(255, 0, 0, 255));
        director->replaceScene(red);
        tick();
        tick();
    }
}

TEST_F(TransitionWipeTest, ProgressWithoutATimerOrATextureFinishesAtOnce)
{
    start(wipeScene(Color4B(255, 0, 0, 255), Color4B(0, 255, 0, 255)));
    // The plain base has no timer to wipe with.
    Scene* in = Scene::create();
    TransitionProgress* plain = TransitionProgress::create(1.0f, in);
    ASSERT_NE(nullptr, plain);
    director->replaceScene(plain);
    EXPECT_LE(runUntil(in), 3);
    EXPECT_EQ(in, director->getRunningScene());
    EXPECT_TRUE(inputOn());

    // A window too large for any texture: neither transition can capture.
    corvid::test::LogCapture logs;
    director->setWinSize(Size(1 << 20, 64));
    for (int i = 0; i < 2; ++i) {
        Scene* next = Scene::create();
        TransitionScene* t = i == 0 ? static_cast<TransitionScene*>(TransitionProgressRadialCW::create(1.0f, next))
                                    : TransitionCrossFade::create(1.0f, next);
        ASSERT_NE(nullptr, t);
        director->replaceScene(t);
        EXPECT_LE(runUntil(next), 3) << i;
        EXPECT_EQ(next, director->getRunningScene()) << i;
        EXPECT_TRUE(inputOn()) << i;
    }
    EXPECT_TRUE(logs.contains("TransitionProgress: no render texture"));
    EXPECT_TRUE(logs.contains("TransitionCrossFade: no render texture"));
}

TEST_F(TransitionWipeTest, CrossFadeBlendsTheTwoPicturesAndEndsOnTheInScene)
{
    Scene* in = wipeScene(Color4B(0, 0, 255, 255), Color4B(255, 255, 0, 255));
    in->retain();
    const std::vector<uint8_t> inAlone = alone(in);
    start(wipeScene(Color4B(255, 0, 0, 255), Color4B(0, 160, 80, 255)));

    TransitionCrossFade* t = TransitionCrossFade::create(1.0f, in);
    ASSERT_NE(nullptr, t);
    t->retain();
    director->replaceScene(t);
    tick(); // enters: both pictures captured
    EXPECT_NE(nullptr, t->getChildByTag(TransitionCrossFade::FADE_LAYER_TAG));
    tick(); // first step: the out picture at full opacity
    EXPECT_EQ(kWipeRed, px(10, 50));
    // Only the pictures show: hiding the scenes changes nothing.
    in->setVisible(false);
    t->getOutScene()->setVisible(false);
    const float out[2][3] = {{255, 0, 0}, {0, 160, 80}};
    const float inC[2][3] = {{0, 0, 255}, {255, 255, 0}};
    for (int k = 1; k <= 12; ++k) {
        tick();
        EXPECT_FALSE(inputOn());
        if (k != 4 && k != 10)
            continue;
        // The out picture's opacity after k/16 s, as FadeTo stores it.
        const float alpha = float(uint8_t(255.0f - 255.0f * (k / 16.0f))) / 255.0f;
        const float a = 1.0f - alpha;
        for (int half = 0; half < 2; ++half) {
            const int y = half == 0 ? 50 : 10;
            uint8_t c[3];
            for (int i = 0; i < 3; ++i)
                c[i] = uint8_t(std::lround(out[half][i] * (1 - a) + inC[half][i] * a));
            EXPECT_TRUE(wipeNear(rgba(c[0], c[1], c[2]), px(30, y), 2))
                << k << " half " << half << std::hex << " got " << px(30, y);
        }
    }
    in->setVisible(true);
    runUntil(in);
    ASSERT_EQ(in, director->getRunningScene());
    EXPECT_TRUE(inputOn());
    EXPECT_EQ(nullptr, t->getChildByTag(TransitionCrossFade::FADE_LAYER_TAG));
    tick();
    EXPECT_EQ(inAlone, fx->ctx.readPixels());
    t->release();
    in->release();
}

namespace {

// Opens the proxies of the grid transitions to the test.
class WipeTurnOffTiles : public TransitionTurnOffTiles {
public:
    static WipeTurnOffTiles* make(float d, Scene* s)
    {
        return createWith<WipeTurnOffTiles>([&](WipeTurnOffTiles* t) { return t->initWithDuration(d, s); });
    }
    NodeGrid* proxy() const { return _outSceneProxy; }
};

class WipeFadeTR : public TransitionFadeTR {
public:
    static WipeFadeTR* make(float d, Scene* s)
    {
        return createWith<WipeFadeTR>([&](WipeFadeTR* t) { return t->initWithDuration(d, s); });
    }
    NodeGrid* proxy() const { return _outSceneProxy; }
};

class WipeSplitRows : public TransitionSplitRows {
public:
    static WipeSplitRows* make(float d, Scene* s)
    {
        return createWith<WipeSplitRows>([&](WipeSplitRows* t) { return t->initWithDuration(d, s); });
    }
    NodeGrid* proxy() const { return _gridProxy; }
};

class WipePageTurn : public TransitionPageTurn {
public:
    static WipePageTurn* make(float d, Scene* s, bool back)
    {
        return createWith<WipePageTurn>([&](WipePageTurn* t) { return t->initWithDuration(d, s, back); });
    }
    NodeGrid* inProxy() const { return _inSceneProxy; }
    NodeGrid* outProxy() const { return _outSceneProxy; }
};

} // namespace

TEST_F(TransitionWipeTest, GridTransitionsDrawThroughTheirProxiesAndLetGoOfTheScenes)
{
    struct Case {
        const char* name;
        std::function<TransitionScene*(Scene*)> make;
        std::function<std::vector<NodeGrid*>(TransitionScene*)> proxies;
    };
    auto one = [](NodeGrid* p) { return std::vector<NodeGrid*>{p}; };
    const std::vector<Case> cases = {
        {"TurnOffTiles", [](Scene* s) -> TransitionScene* { return WipeTurnOffTiles::make(1, s); },
         [&](TransitionScene* t) { return one(static_cast<WipeTurnOffTiles*>(t)->proxy()); }},
        {"FadeTR", [](Scene* s) -> TransitionScene* { return WipeFadeTR::make(1, s); },
         [&](TransitionScene* t) { return one(static_cast<WipeFadeTR*>(t)->proxy()); }},
        {"SplitRows", [](Scene* s) -> TransitionScene* { return WipeSplitRows::make(1, s); },
         [&](TransitionScene* t) { return one(static_cast<WipeSplitRows*>(t)->proxy()); }},
        {"PageTurn", [](Scene* s) -> TransitionScene* { return WipePageTurn::make(1, s, false); },
         [](TransitionScene* t) {
             auto* p = static_cast<WipePageTurn*>(t);
             return std::vector<NodeGrid*>{p->inProxy(), p->outProxy()};
         }},
        {"PageTurnBack", [](Scene* s) -> TransitionScene* { return WipePageTurn::make(1, s, true); },
         [](TransitionScene* t) {
             auto* p = static_cast<WipePageTurn*>(t);
             return std::vector<NodeGrid*>{p->inProxy(), p->outProxy()};
         }},
        {"SplitCols", [](Scene* s) -> TransitionScene* { return TransitionSplitCols::create(1, s); }, nullptr},
        {"FadeBL", [](Scene* s) -> TransitionScene* { return TransitionFadeBL::create(1, s); }, nullptr},
        {"FadeUp", [](Scene* s) -> TransitionScene* { return TransitionFadeUp::create(1, s); }, nullptr},
        {"FadeDown", [](Scene* s) -> TransitionScene* { return TransitionFadeDown::create(1, s); }, nullptr},
    };
    start(wipeScene(Color4B(255, 0, 0, 255), Color4B(255, 0, 0, 255)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene* out = director->getRunningScene();
        Scene* in = Scene::create();
        in->addChild(LayerColor::create(Color4B(0, 0, 255, 255)));
        TransitionScene* t = c.make(in);
        ASSERT_NE(nullptr, t);
        t->retain();
        director->replaceScene(t);
        tick();
        tick();
        // At the start the out scene covers the window (the page turned
        // backwards starts fully turned away, so the out scene shows too).
        EXPECT_EQ(kWipeRed, px(32, 32));
        EXPECT_FALSE(inputOn());
        std::vector<NodeGrid*> proxies = c.proxies ? c.proxies(t) : std::vector<NodeGrid*>{};
        for (NodeGrid* p : proxies)
            EXPECT_TRUE(p->getTarget() == out || p->getTarget() == in);
        const int frames = runUntil(in);
        ASSERT_EQ(in, director->getRunningScene());
        EXPECT_LE(frames, 21);
        EXPECT_TRUE(inputOn());
        for (NodeGrid* p : proxies) {
            EXPECT_EQ(nullptr, p->getTarget());
            EXPECT_TRUE(!p->getGrid() || !p->getGrid()->isActive());
        }
        tick();
        EXPECT_EQ(kWipeBlue, px(32, 32));
        EXPECT_EQ(kWipeBlue, px(1, 62));
        t->release();
        // The next case starts from red again.
        director->replaceScene(wipeScene(Color4B(255, 0, 0, 255), Color4B(255, 0, 0, 255)));
        tick();
        tick();
    }
}

TEST_F(TransitionWipeTest, TileGridsFollowTheWindowAndTilesFadeFromTheirCorner)
{
    start(wipeScene(Color4B(255, 0, 0, 255), Color4B(255, 0, 0, 255)));
    Scene* in = Scene::create();
    in->addChild(LayerColor::create(Color4B(0, 0, 255, 255)));
    WipeFadeTR* t = WipeFadeTR::make(1.0f, in);
    t->retain();
    director->replaceScene(t);
    tick();
    tick();
    ASSERT_NE(nullptr, t->proxy()->getGrid());
    EXPECT_TRUE(Size(12, 12).equals(t->proxy()->getGrid()->getGridSize()));
    // The fade travels towards the top-right corner: half way the tiles at
    // the bottom-left are gone and those at the top-right still whole.
    for (int k = 1; k <= 8; ++k)
        tick();
    EXPECT_EQ(kWipeBlue, px(3, 3));
    EXPECT_EQ(kWipeRed, px(60, 60));
    runUntil(in);
    t->release();

    // The tile count follows the window's aspect: 12 rows, 12 * w / h
    // columns, truncated. The page turn is 16 x 12 when wider than tall.
    director->setWinSize(Size(96, 64));
    Scene* next = Scene::create();
    WipeTurnOffTiles* tiles = WipeTurnOffTiles::make(1.0f, next);
    tiles->retain();
    director->replaceScene(tiles);
    tick();
    tick();
    ASSERT_NE(nullptr, tiles->proxy()->getGrid());
    EXPECT_TRUE(Size(18, 12).equals(tiles->proxy()->getGrid()->getGridSize()));
    runUntil(next);
    tiles->release();

    for (bool wide : {true, false}) {
        director->setWinSize(wide ? Size(96, 64) : Size(64, 64));
        Scene* page = Scene::create();
        WipePageTurn* turn = WipePageTurn::make(1.0f, page, false);
        turn->retain();
        director->replaceScene(turn);
        tick();
        tick();
        ASSERT_NE(nullptr, turn->outProxy()->getGrid());
        EXPECT_TRUE((wide ? Size(16, 12) : Size(12, 16)).equals(turn->outProxy()->getGrid()->getGridSize())) << wide;
        runUntil(page);
        turn->release();
    }
}

TEST_F(TransitionWipeTest, TurnOffTilesGoOutInTheSameOrderEveryTime)
{
    std::vector<std::vector<uint8_t>> frames;
    for (int run = 0; run < 2; ++run) {
        start(wipeScene(Color4B(255, 0, 0, 255), Color4B(255, 0, 0, 255)));
        Scene* in = Scene::create();
        in->addChild(LayerColor::create(Color4B(0, 0, 255, 255)));
        director->replaceScene(TransitionTurnOffTiles::create(1.0f, in));
        tick();
        tick();
        for (int k = 0; k < 6; ++k)
            tick();
        frames.push_back(fx->ctx.readPixels());
        runUntil(in);
    }
    // Some tiles off, some on, and the same ones both times.
    int blue = 0, red = 0;
    for (size_t i = 0; i + 3 < frames[0].size(); i += 4) {
        blue += frames[0][i + 2] == 255 && frames[0][i] == 0;
        red += frames[0][i] == 255 && frames[0][i + 2] == 0;
    }
    EXPECT_GT(blue, 0);
    EXPECT_GT(red, 0);
    EXPECT_EQ(frames[0], frames[1]);
}

TEST_F(TransitionWipeTest, SplitShowsOnlyTheOutSceneThenOnlyTheInScene)
{
    for (bool rows : {false, true}) {
        SCOPED_TRACE(rows ? "rows" : "cols");
        start(wipeScene(Color4B(255, 0, 0, 255), Color4B(255, 0, 0, 255)));
        Scene* in = Scene::create();
        in->addChild(LayerColor::create(Color4B(0, 0, 255, 255)));
        TransitionScene* t = rows ? static_cast<TransitionScene*>(TransitionSplitRows::create(1.0f, in))
                                  : TransitionSplitCols::create(1.0f, in);
        director->replaceScene(t);
        tick();
        tick();
        // Count red and blue pixels per frame: the proxy is drawn alone, on
        // the out scene for the first half and on the in scene after it.
        bool sawSplit = false;
        for (int k = 1; k <= 15; ++k) {
            tick();
            const std::vector<uint8_t> f = fx->ctx.readPixels();
            int red = 0, blue = 0, black = 0;
            for (size_t i = 0; i + 3 < f.size(); i += 4) {
                red += f[i] > 128 && f[i + 2] < 128;
                blue += f[i + 2] > 128 && f[i] < 128;
                black += f[i] < 128 && f[i + 2] < 128;
            }
            if (k < 8) {
                EXPECT_EQ(0, blue) << k;
            }
            if (k > 8) {
                EXPECT_EQ(0, red) << k;
            }
            sawSplit = sawSplit || black > 0;
        }
        EXPECT_TRUE(sawSplit); // the parts moved apart and showed the clear colour
        runUntil(in);
        EXPECT_EQ(in, director->getRunningScene());
    }
}

namespace {
// A scene that notes each time it is drawn.
class WipeVisitScene : public Scene {
public:
    static WipeVisitScene* make(std::vector<std::string>* log, const std::string& name)
    {
        auto* s = new WipeVisitScene();
        s->init();
        s->_log = log;
        s->setName(name);
        s->autorelease();
        return s;
    }
    void visit(Renderer* renderer, const Mat4& transform, uint32_t flags) override
    {
        _log->push_back(getName());
        Scene::visit(renderer, transform, flags);
    }

private:
    std::vector<std::string>* _log = nullptr;
};
} // namespace

TEST_F(TransitionWipeTest, PageTurnDrawsTheTurningPageOnTop)
{
    std::vector<std::string> drawn;
    for (bool back : {false, true}) {
        SCOPED_TRACE(back ? "backwards" : "forwards");
        start(WipeVisitScene::make(&drawn, "out"));
        WipeVisitScene* in = WipeVisitScene::make(&drawn, "in");
        WipePageTurn* t = WipePageTurn::make(1.0f, in, back);
        EXPECT_EQ(back, t->isBackwards());
        // A second initialisation keeps the scenes held.
        EXPECT_FALSE(t->initWithDuration(1.0f, Scene::create(), !back));
        EXPECT_EQ(in, t->getInScene());
        director->replaceScene(t);
        tick();
        tick();
        drawn.clear();
        tick();
        // Drawn through the proxies, the turning page last.
        EXPECT_EQ(back ? (std::vector<std::string>{"out", "in"}) : (std::vector<std::string>{"in", "out"}), drawn);
        runUntil(in);
    }
}
