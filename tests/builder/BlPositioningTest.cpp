// Relative positioning: the conversion table, and positions, sizes and
// scales of every type read from a document against their parents.

#include "BlTestSupport.h"

#include "builder/CCBRelativePositioning.h"

#include <cmath>
#include <limits>

using ccb::CCBReader;
using ccb::CCBRelativePositioning;

namespace corvid::test {

// Works out absolute positions, sizes and scales from typed values and compares them with known
// numbers. Two tests call CCBRelativePositioning directly; the third reads relative.ccbi and walks
// the root's children in document order. They share the static resolution scale, set to 2 in each:
// the plain tests must put back 1 themselves, while BlTest does so in TearDown.
TEST(BlPositioning, AbsolutePositionTable)
{
    // x, y and type are the input, w and h the parent's size, ex and ey the expected position.
    struct Case {
        float x, y;
        int type;
        float w, h;
        float ex, ey;
    };
    // With a scale of 1, type 5 would give the same result as type 0; with 2, (10, 20) becomes
    // (20, 40), and the other rows show that their types ignore the scale.
    CCBReader::setResolutionScale(2.0f);
    // Type 2 measures from the top-right corner: 100 - 10 = 90 and 50 - 20 = 30. Type 4 takes a
    // percentage of each side: 33.3 % of 100 is 33.3, cut to 33.
    const Case cases[] = {
        {10, 20, 0, 100, 50, 10, 20},      // bottom-left
        {10, 20, 1, 100, 50, 10, 30},      // top-left
        {10, 20, 2, 100, 50, 90, 30},      // top-right
        {10, 20, 3, 100, 50, 90, 20},      // bottom-right
        {33.3f, 50, 4, 100, 50, 33, 25},   // percent, truncated
        {50, 50, 4, 101, 101, 50, 50},     // 50.5 truncated
        {-33.3f, 50, 4, 100, 50, -33, 25}, // truncation towards zero
        {10, 20, 5, 100, 50, 20, 40},      // times the resolution scale
        {10, 20, 6, 100, 50, 0, 0},        // unknown types
        {10, 20, -1, 100, 50, 0, 0},
    };
    for (const Case& c : cases) {
        const cc::Vec2 p = CCBRelativePositioning::getAbsolutePosition(c.x, c.y, c.type, cc::Size(c.w, c.h));
        EXPECT_FLOAT_EQ(p.x, c.ex) << "type " << c.type << " x " << c.x;
        EXPECT_FLOAT_EQ(p.y, c.ey) << "type " << c.type << " x " << c.x;
    }
    // Percentages beyond the integer range saturate; NaN gives 0.
    const float intMax = static_cast<float>(std::numeric_limits<int>::max());
    const float intMin = static_cast<float>(std::numeric_limits<int>::min());
    const cc::Size box(100, 50);
    // C++ leaves the conversion of an out-of-range float to int undefined, so the limits have to
    // be applied before the cast.
    EXPECT_EQ(CCBRelativePositioning::getAbsolutePosition(1e30f, -1e30f, 4, box), cc::Vec2(intMax, intMin));
    EXPECT_EQ(CCBRelativePositioning::getAbsolutePosition(std::numeric_limits<float>::quiet_NaN(),
                                                          std::numeric_limits<float>::infinity(), 4, box),
              cc::Vec2(0, intMax));
    // A plain TEST has no fixture to reset this static, and later tests would inherit the 2.
    CCBReader::setResolutionScale(1.0f);
}

TEST(BlPositioning, RelativeScale)
{
    CCBReader::setResolutionScale(2.0f);
    cc::Node* node = cc::Node::create();
    node->retain();
    // Type 1 multiplies by the resolution scale: 1.5 x 2 = 3.
    CCBRelativePositioning::setRelativeScale(node, 1.5f, 1.5f, 1, "scale");
    EXPECT_FLOAT_EQ(node->getScaleX(), 3.0f);
    EXPECT_FLOAT_EQ(node->getScaleY(), 3.0f);
    // Type 0 stores the factors as given, replacing the earlier 3.0, and different values show
    // that the axes are set separately.
    CCBRelativePositioning::setRelativeScale(node, 1.5f, 0.5f, 0, "scale");
    EXPECT_FLOAT_EQ(node->getScaleX(), 1.5f);
    EXPECT_FLOAT_EQ(node->getScaleY(), 0.5f);
    CCBRelativePositioning::setRelativeScale(nullptr, 1, 1, 1, "scale"); // no node: nothing
    CCBReader::setResolutionScale(1.0f);
    node->release();
}

TEST_F(BlTest, DocumentPositionsSizesAndScalesFollowTheirParent)
{
    CCBReader::setResolutionScale(2.0f);
    // Must exist before the read, since the messages checked at the end are logged during it.
    LogCapture log;
    cc::Node* root = read("relative.ccbi");
    ASSERT_NE(root, nullptr);
    // The root is placed in the 100 x 50 parent size given to the reader.
    EXPECT_EQ(root->getPosition(), cc::Vec2(10, 30));
    EXPECT_EQ(pair(root->getContentSize()), cc::Vec2(100, 50));
    // 7 positions, 7 sizes, 2 scales and 1 child that holds a nested node.
    ASSERT_EQ(root->getChildren().size(), 17u);

    const cc::Vec2 positions[] = {{10, 20}, {10, 30}, {90, 30}, {90, 20}, {33, 25}, {20, 40}, {0, 0}};
    // Runs on through all the groups below, so the order of the checks must follow the order of
    // the children.
    size_t i = 0;
    for (const cc::Vec2& expected : positions) {
        EXPECT_EQ(childAt(root, i)->getPosition(), expected) << "position child " << i;
        ++i;
    }
    // Children 7 to 13.
    const cc::Vec2 sizes[] = {{50, 50}, {50, 25}, {90, 45}, {33, 50}, {50, 25}, {6, 8}, {3, 4}};
    for (const cc::Vec2& expected : sizes) {
        EXPECT_EQ(pair(childAt(root, i)->getContentSize()), expected) << "size child " << i;
        ++i;
    }
    EXPECT_FLOAT_EQ(childAt(root, i)->getScaleX(), 1.5f);
    EXPECT_FLOAT_EQ(childAt(root, i)->getScaleY(), 1.5f);
    ++i;
    // 3.0 is what a factor of 1.5 with type 1 gives at a resolution scale of 2.
    EXPECT_FLOAT_EQ(childAt(root, i)->getScaleX(), 3.0f);
    EXPECT_FLOAT_EQ(childAt(root, i)->getScaleY(), 3.0f);
    ++i;
    // 50 % of 101 x 101 is 50.5, truncated.
    EXPECT_EQ(pair(childAt(childAt(root, i), 0)->getContentSize()), cc::Vec2(50, 50));

    // An unknown type is reported but does not stop the read, as the later children were checked
    // above.
    EXPECT_TRUE(log.contains("Unknown CCB type."));
    EXPECT_FALSE(log.contains("Unexpected property"));
}

} // namespace corvid::test
