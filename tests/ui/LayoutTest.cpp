// The layout container: its defaults, the layout parameters it gives its
// widget children, its background colour layers and background image (drawn
// headless on Mesa, points = pixels, and read back; the image is made by
// ImageMagick), and what a clone copies.

#include "2d/drawnodes/DrawNodeTestSupport.h"

#include "2d/Layer.h"
#include "2d/Sprite.h"
#include "renderer/Texture2D.h"
#include "ui/Layout.h"
#include "ui/LayoutManager.h"
#include "ui/LayoutParameter.h"
#include "ui/Scale9Sprite.h"

using namespace cc;
using namespace corvid::test;
using cc::ui::Layout;
using cc::ui::Widget;

namespace {

// Sets up layouts through their public setters and checks them in two ways: by getters and
// protected children, or by drawing a frame and comparing masks of pixels. A frame also runs the
// pending layout pass, so positions of children are read after frame() or forceDoLayout(). The
// helpers below find the background layers a layout owns and build the expected and the drawn
// masks, which are compared whole, so stray pixels fail as well as absent ones.
class LayoutContainerTest : public DrawNodeRenderTest {
protected:
    // Protected children of the layout of exactly class T.
    template <class T>
    std::vector<T*> layers(Layout* layout)
    {
        std::vector<T*> out;
        // typeid compares the exact class. LayerGradient derives from LayerColor, so a
        // dynamic_cast would count a gradient as a solid layer too.
        for (Node* child : layout->getProtectedChildren())
            if (typeid(*child) == typeid(T))
                out.push_back(static_cast<T*>(child));
        return out;
    }
    // Tests pixel centres, so the lower bounds are included and the upper ones are not: rect(4,
    // 40, 24, 50) takes columns 4 to 23 and rows 40 to 49, 200 pixels.
    static Mask rect(int x0, int y0, int x1, int y1)
    {
        return centres([=](float x, float y) { return x > x0 && x < x1 && y > y0 && y < y1; });
    }
    Mask colour(uint32_t c) const
    {
        // The tolerance of 2 lets a slightly rounded colour still match, while the shape of the
        // mask stays exact.
        return mask([c](uint32_t p) { return near(p, c, 2); });
    }
};

TEST_F(LayoutContainerTest, NewLayoutAndTheParametersItGivesWidgetChildren)
{
    Layout* layout = keep(Layout::create());
    EXPECT_EQ(layout->getAnchorPoint(), Vec2(0, 0));
    EXPECT_TRUE((layout->getContentSize()).equals(Size(0, 0)));
    EXPECT_FALSE(layout->isIgnoreContentAdaptWithSize());
    EXPECT_FALSE(layout->isClippingEnabled());
    EXPECT_EQ(layout->getLayoutType(), Layout::Type::ABSOLUTE);
    EXPECT_EQ(layout->getBackGroundColorType(), Layout::BackGroundColorType::NONE);
    EXPECT_EQ(layout->getDescription(), "Layout");
    EXPECT_NE(dynamic_cast<Layout*>(Layout::createInstance()), nullptr);

    // Absolute: nothing is supplied; relative: a relative parameter; then
    // linear: a linear one as well, which becomes the current one.
    Widget* plain = Widget::create();
    layout->addChild(plain);
    EXPECT_EQ(plain->getLayoutParameter(), nullptr);
    // The change of type reaches children that are already there: plain gets its parameter without
    // being added again.
    layout->setLayoutType(Layout::Type::RELATIVE);
    auto* relative = dynamic_cast<ui::RelativeLayoutParameter*>(plain->getLayoutParameter());
    ASSERT_NE(relative, nullptr);
    // A child added after the change gets its parameter from addChild, here through the overload
    // with a z order and a name.
    Widget* late = Widget::create();
    layout->addChild(late, 3, "late");
    EXPECT_NE(dynamic_cast<ui::RelativeLayoutParameter*>(late->getLayoutParameter()), nullptr);
    layout->setLayoutType(Layout::Type::VERTICAL);
    EXPECT_NE(dynamic_cast<ui::LinearLayoutParameter*>(plain->getLayoutParameter()), nullptr);
    // A parameter of the right kind is kept as it is.
    ui::LinearLayoutParameter* linear = ui::LinearLayoutParameter::create();
    Widget* given = Widget::create();
    given->setLayoutParameter(linear);
    layout->addChild(given, 1);
    // Compares pointers, so replacing the given parameter by an equal one would fail too.
    EXPECT_EQ(given->getLayoutParameter(), linear);
    // Other nodes are added as they are.
    layout->addChild(Node::create(), 0, 7);
    // Counts plain, late, given and the bare node.
    EXPECT_EQ(layout->getChildrenCount(), 4);
}

TEST_F(LayoutContainerTest, LaidOutOncePerChangeByTheManagerOfItsType)
{
    // A null manager stands for a type that newLayoutManager() answers with null: ABSOLUTE, and 9,
    // which is none of the types in the other rows.
    const struct {
        Layout::Type type;
        const std::type_info* manager;
    } types[] = {{Layout::Type::ABSOLUTE, nullptr},
                 {Layout::Type::VERTICAL, &typeid(ui::LinearVerticalLayoutManager)},
                 {Layout::Type::HORIZONTAL, &typeid(ui::LinearHorizontalLayoutManager)},
                 {Layout::Type::RELATIVE, &typeid(ui::RelativeLayoutManager)},
                 {Layout::Type(9), nullptr}};
    for (const auto& t : types) {
        Layout* layout = Layout::create();
        layout->setLayoutType(t.type);
        ui::LayoutManager* manager = layout->newLayoutManager();
        // typeid of a dereferenced null pointer throws for a polymorphic class, so the pointer is
        // tested first in the second branch.
        if (!t.manager)
            EXPECT_EQ(manager, nullptr) << int(t.type);
        else
            EXPECT_TRUE(manager && typeid(*manager) == *t.manager) << int(t.type);
    }

    // A vertical layout 100 high places its 10 x 20 children from the top.
    Layout* column = keep(Layout::create());
    column->setContentSize(Size(50, 100));
    column->setLayoutType(Layout::Type::VERTICAL);
    Widget* a = Widget::create();
    a->setContentSize(Size(10, 20));
    column->addChild(a);
    frame(column);
    // The position is that of the child's centre: with its left edge at 0 and its top at 100, a 10
    // x 20 child is at (5, 100 - 10).
    EXPECT_EQ(a->getPosition(), Vec2(5, 90));
    // Not again while nothing changed; a request, a new child or a resize
    // lays it out again.
    a->setPosition(Vec2(1, 1));
    frame(column);
    // A layout pass on each frame would have put the child back at (5, 90).
    EXPECT_EQ(a->getPosition(), Vec2(1, 1));
    column->requestDoLayout();
    frame(column);
    EXPECT_EQ(a->getPosition(), Vec2(5, 90));
    Widget* b = Widget::create();
    b->setContentSize(Size(10, 20));
    // Moved off its place again, so that the pass caused by adding b shows on a as well. b goes
    // below a, at 100 - 20 - 10 = 70.
    a->setPosition(Vec2(1, 1));
    column->addChild(b);
    frame(column);
    EXPECT_EQ(a->getPosition(), Vec2(5, 90));
    EXPECT_EQ(b->getPosition(), Vec2(5, 70));
    column->setContentSize(Size(50, 60));
    // Lays out at once, without a frame; with the height now 60, a is at 60 - 10 = 50.
    column->forceDoLayout();
    EXPECT_EQ(a->getPosition(), Vec2(5, 50));
}

TEST_F(LayoutContainerTest, ColourTypeKeepsOneLayerOfItsKind)
{
    Layout* layout = keep(Layout::create());
    layout->setContentSize(Size(20, 10));
    // The overloads with one and two colours keep separate values. Both are set while no layer
    // exists, and each layer takes its own when the type creates it.
    layout->setBackGroundColor(Color3B(10, 20, 30));
    layout->setBackGroundColor(Color3B(255, 0, 0), Color3B(0, 0, 255));
    layout->setBackGroundColorOpacity(200);

    layout->setBackGroundColorType(Layout::BackGroundColorType::SOLID);
    // Fatal, because indexing an empty vector on the next line would be undefined.
    ASSERT_EQ(layers<LayerColor>(layout).size(), 1u);
    LayerColor* solid = layers<LayerColor>(layout)[0];
    EXPECT_EQ(solid->getColor(), Color3B(10, 20, 30));
    EXPECT_EQ(solid->getOpacity(), 200);
    EXPECT_TRUE((solid->getContentSize()).equals(Size(20, 10)));
    // The negative z order draws the layer before children at 0 or above, so it stays behind them.
    EXPECT_EQ(solid->getLocalZOrder(), -2);

    layout->setBackGroundColorType(Layout::BackGroundColorType::GRADIENT);
    EXPECT_TRUE(layers<LayerColor>(layout).empty());
    ASSERT_EQ(layers<LayerGradient>(layout).size(), 1u);
    LayerGradient* gradient = layers<LayerGradient>(layout)[0];
    EXPECT_EQ(gradient->getStartColor(), Color3B(255, 0, 0));
    EXPECT_EQ(gradient->getEndColor(), Color3B(0, 0, 255));
    EXPECT_EQ(gradient->getVector(), Vec2(0, -1));
    EXPECT_EQ(gradient->getOpacity(), 200);
    // These setters act on the layer that already exists: the pointer taken before them shows the
    // new direction, opacity and size.
    layout->setBackGroundColorVector(Vec2(1, 0));
    layout->setBackGroundColorOpacity(90);
    layout->setContentSize(Size(30, 12));
    EXPECT_EQ(gradient->getVector(), Vec2(1, 0));
    EXPECT_EQ(gradient->getOpacity(), 90);
    EXPECT_TRUE((gradient->getContentSize()).equals(Size(30, 12)));

    layout->setBackGroundColorType(Layout::BackGroundColorType::NONE);
    EXPECT_TRUE(layers<LayerGradient>(layout).empty());
    // Goes further than the line before: no protected child of another class may stay behind
    // either.
    EXPECT_TRUE(layout->getProtectedChildren().empty());
}

TEST_F(LayoutContainerTest, BackgroundColoursAreDrawnOverTheLayoutsRectangle)
{
    Node* scene = keep(Node::create());
    Layout* solid = Layout::create();
    solid->setPosition(Vec2(4, 40));
    solid->setContentSize(Size(20, 10));
    // Here the type comes before the colour, and for the gradient below after it, so the frame
    // covers both a colour given to an existing layer and a layer made from stored colours.
    solid->setBackGroundColorType(Layout::BackGroundColorType::SOLID);
    solid->setBackGroundColor(Color3B(255, 128, 0));
    scene->addChild(solid);
    Layout* gradient = Layout::create();
    gradient->setPosition(Vec2(30, 4));
    gradient->setContentSize(Size(30, 32));
    gradient->setBackGroundColor(Color3B(255, 0, 0), Color3B(0, 0, 255));
    gradient->setBackGroundColorType(Layout::BackGroundColorType::GRADIENT);
    scene->addChild(gradient);
    frame(scene);

    EXPECT_EQ(colour(rgba(255, 128, 0)), rect(4, 40, 24, 50));
    // The gradient fills its rectangle, red at the top, blue at the bottom.
    EXPECT_EQ(drawn(), [&] {
        Mask m = rect(4, 40, 24, 50);
        // The gradient ends at 30 + 30 = 60 and 4 + 32 = 36. The two rectangles do not overlap,
        // and the loop joins their masks.
        Mask g = rect(30, 4, 60, 36);
        for (size_t i = 0; i < m.size(); ++i)
            m[i] |= g[i];
        return m;
    }());
    // Rows 35 and 4 are the gradient's outermost rows. Red is the top byte and blue the third.
    // Since row centres lie half a row inside the edge, 1/64 of the height, the colours are not
    // quite pure and are checked against bounds.
    const uint32_t top = px(45, 35), bottom = px(45, 4);
    EXPECT_GT(top >> 24, 200u);
    EXPECT_LT((top >> 8) & 0xFF, 40u);
    EXPECT_LT(bottom >> 24, 40u);
    EXPECT_GT((bottom >> 8) & 0xFF, 200u);
}

TEST_F(LayoutContainerTest, BackgroundImagePlainAndNineSlice)
{
    // A 16 x 16 image: a blue border 4 pixels wide around an orange centre.
    TempDir dir;
    const std::string image = dir.file("frame.png");
    // ImageMagick includes both corners of a rectangle, so 4 to 11 is 8 pixels and leaves a border
    // of 4 on each side of the 16.
    ASSERT_EQ(run("convert -size 16x16 xc:'#0000ff' -fill '#ff8000' -draw 'rectangle 4,4 11,11' PNG32:" + image), 0);

    Layout* layout = keep(Layout::create());
    layout->setPosition(Vec2(2, 2));
    layout->setContentSize(Size(40, 30));
    // An empty file name creates no image node.
    layout->setBackGroundImage("");
    EXPECT_EQ(layout->getBackGroundImage(), nullptr);
    layout->setBackGroundImage(image);
    ASSERT_NE(layout->getBackGroundImage(), nullptr);
    ASSERT_NE(layout->getBackGroundImage()->getSprite(), nullptr);
    // Nearest-pixel sampling keeps the edge between blue and orange sharp; smoothing would blend
    // the pixels there and break the exact masks.
    layout->getBackGroundImage()->getSprite()->getTexture()->setAliasTexParameters();
    EXPECT_TRUE(layout->getBackGroundImageTextureSize().equals(Size(16, 16)));

    // Plain: natural size, centred on the layout (22, 17).
    frame(layout);
    // The orange part is 8 wide, so it reaches 4 to each side of the centre, and the whole image
    // reaches 8: columns 18 to 26 and 14 to 30.
    EXPECT_EQ(colour(rgba(255, 128, 0)), rect(18, 13, 26, 21));
    EXPECT_EQ(drawn(), rect(14, 9, 30, 25));

    // Nine-slice with 4-pixel caps: the border keeps its width around the
    // whole 40 x 30 rectangle.
    layout->setBackGroundImageScale9Enabled(true);
    layout->setBackGroundImage(image);
    // The rectangle is the part that stretches: starting at 4 and 8 long, it leaves 16 - 4 - 8 = 4
    // pixels for the far caps.
    layout->setBackGroundImageCapInsets(Rect(4, 4, 8, 8));
    frame(layout);
    EXPECT_EQ(drawn(), rect(2, 2, 42, 32));
    // The centre takes what the caps leave, 40 - 8 = 32 by 30 - 8 = 22, starting at 2 + 4 = 6.
    // After the resize below it is 42 by 12.
    EXPECT_EQ(colour(rgba(255, 128, 0)), rect(6, 6, 38, 28));
    // A resize follows.
    layout->setContentSize(Size(50, 20));
    frame(layout);
    EXPECT_EQ(drawn(), rect(2, 2, 52, 22));
    EXPECT_EQ(colour(rgba(255, 128, 0)), rect(6, 6, 48, 18));

    // Tint and opacity reach the sprite.
    layout->setBackGroundImageColor(Color3B(0, 255, 0));
    layout->setBackGroundImageOpacity(128);
    // Read from the image node itself, not from values stored in the layout.
    EXPECT_EQ(layout->getBackGroundImage()->getColor(), Color3B(0, 255, 0));
    EXPECT_EQ(layout->getBackGroundImage()->getOpacity(), 128);

    layout->removeBackGroundImage();
    EXPECT_EQ(layout->getBackGroundImage(), nullptr);
    EXPECT_TRUE((layout->getBackGroundImageTextureSize()).equals(Size(0, 0)));
    frame(layout);
    // The colour type is still NONE, so without the image the layout draws nothing.
    EXPECT_EQ(count(drawn()), 0u);

    // Nine-slice switched on before any image: an empty sprite.
    Layout* empty = keep(Layout::create());
    empty->setBackGroundImageScale9Enabled(true);
    ASSERT_NE(empty->getBackGroundImage(), nullptr);
    // The image node exists but has no inner sprite, so code that goes on to the texture must
    // check both pointers.
    EXPECT_EQ(empty->getBackGroundImage()->getSprite(), nullptr);
    EXPECT_TRUE((empty->getBackGroundImageTextureSize()).equals(Size(0, 0)));
}

TEST_F(LayoutContainerTest, CloneCopiesTheLayoutsOwnProperties)
{
    TempDir dir;
    const std::string image = dir.file("bg.png");
    ASSERT_EQ(run("convert -size 8x6 xc:'#336699' PNG32:" + image), 0);

    Layout* model = keep(Layout::create());
    model->setContentSize(Size(30, 20));
    model->setBackGroundImageScale9Enabled(true);
    model->setBackGroundImage(image);
    // Four values that fit inside the 8 x 6 image: 1 + 3 is at most 8 and 2 + 1 at most 6.
    model->setBackGroundImageCapInsets(Rect(1, 2, 3, 1));
    model->setBackGroundImageColor(Color3B(1, 2, 3));
    model->setBackGroundColorType(Layout::BackGroundColorType::GRADIENT);
    model->setBackGroundColor(Color3B(9, 8, 7));
    model->setBackGroundColor(Color3B(1, 1, 1), Color3B(2, 2, 2));
    model->setBackGroundColorOpacity(77);
    model->setBackGroundColorVector(Vec2(0.5f, 0.5f));
    model->setLayoutType(Layout::Type::HORIZONTAL);
    model->setClippingEnabled(true);
    model->setClippingType(Layout::ClippingType::SCISSOR);
    model->setLoopFocus(true);
    model->setPassFocusToChild(false);
    // Added after the type is set, so the child has a linear parameter that the clone's child can
    // be checked for.
    model->addChild(Widget::create());

    auto* copy = dynamic_cast<Layout*>(model->clone());
    ASSERT_NE(copy, nullptr);
    keep(copy);
    EXPECT_TRUE(copy->isBackGroundImageScale9Enabled());
    ASSERT_NE(copy->getBackGroundImage(), nullptr);
    EXPECT_TRUE(copy->getBackGroundImageTextureSize().equals(model->getBackGroundImageTextureSize()));
    EXPECT_TRUE((copy->getBackGroundImageCapInsets()).equals(Rect(1, 2, 3, 1)));
    // The line before reads the value stored in the layout, this one the value its image uses; a
    // clone that only stored the insets would fail here.
    EXPECT_TRUE((copy->getBackGroundImage()->getCapInsets()).equals(Rect(1, 2, 3, 1)));
    // The image's tint is not copied.
    EXPECT_EQ(copy->getBackGroundImageColor(), Color3B(255, 255, 255));
    EXPECT_EQ(copy->getBackGroundColorType(), Layout::BackGroundColorType::GRADIENT);
    EXPECT_EQ(copy->getBackGroundColor(), Color3B(9, 8, 7));
    EXPECT_EQ(copy->getBackGroundEndColor(), Color3B(2, 2, 2));
    EXPECT_EQ(copy->getBackGroundColorOpacity(), 77);
    EXPECT_EQ(copy->getBackGroundColorVector(), Vec2(0.5f, 0.5f));
    // Looks for the clone's real gradient layer, which the getters above do not prove to exist.
    ASSERT_EQ(layers<LayerGradient>(copy).size(), 1u);
    EXPECT_EQ(layers<LayerGradient>(copy)[0]->getVector(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(copy->getLayoutType(), Layout::Type::HORIZONTAL);
    EXPECT_TRUE(copy->isClippingEnabled());
    EXPECT_EQ(copy->getClippingType(), Layout::ClippingType::SCISSOR);
    // Clipping by scissor needs no stencil node, so switching clipping on in the clone must not
    // leave one.
    EXPECT_EQ(copy->getClippingStencil(), nullptr);
    EXPECT_TRUE(copy->isLoopFocus());
    EXPECT_FALSE(copy->isPassFocusToChild());
    ASSERT_EQ(copy->getChildrenCount(), 1);
    // A dynamic_cast of null gives null, so a child without a parameter fails the check instead of
    // crashing. The static_cast holds because the model's only child is a widget.
    EXPECT_NE(dynamic_cast<ui::LinearLayoutParameter*>(
                  static_cast<Widget*>(copy->getChildren().at(0))->getLayoutParameter()),
              nullptr);
}

} // namespace
