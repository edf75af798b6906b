// Layout parameters: defaults by class, clones, and what copying takes from a
// parameter of another class.

#include "base/AutoreleasePool.h"
#include "ui/LayoutParameter.h"

#include <gtest/gtest.h>

using cc::ui::LayoutParameter;
using cc::ui::LinearLayoutParameter;
using cc::ui::Margin;
using cc::ui::RelativeLayoutParameter;

namespace {

// Checks layout parameters with no scene and no drawing: the tests make parameters through
// create(), set their fields, and compare what getters, clones and copyProperties give back. They
// keep raw pointers and retain none of them, so the parameters belong to the current autorelease
// pool until the fixture empties it after each test. No such pointer may therefore be used past
// the end of its test body.
class LayoutParameterTest : public ::testing::Test {
protected:
    // No main loop runs here to empty the pool between frames, so without this the parameters of
    // one test would pile up into the next.
    void TearDown() override { cc::PoolManager::getInstance()->getCurrentPool()->clear(); }
};

TEST_F(LayoutParameterTest, EachClassStartsWithItsKindAndZeroValues)
{
    struct Case {
        LayoutParameter* parameter;
        LayoutParameter::Type type;
    };
    const Case cases[] = {
        {LayoutParameter::create(), LayoutParameter::Type::NONE},
        {LinearLayoutParameter::create(), LayoutParameter::Type::LINEAR},
        {RelativeLayoutParameter::create(), LayoutParameter::Type::RELATIVE},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.parameter, nullptr);
        EXPECT_EQ(c.parameter->getLayoutType(), c.type);
        EXPECT_EQ(c.parameter->getMargin(), Margin());
    }
    // The static casts rely on the order of the table: index 1 is the linear row and index 2 the
    // relative one. A new row belongs after them, or the indices must change too.
    auto* linear = static_cast<LinearLayoutParameter*>(cases[1].parameter);
    EXPECT_EQ(linear->getGravity(), LinearLayoutParameter::LinearGravity::NONE);
    auto* relative = static_cast<RelativeLayoutParameter*>(cases[2].parameter);
    EXPECT_EQ(relative->getAlign(), RelativeLayoutParameter::RelativeAlign::NONE);
    EXPECT_EQ(relative->getRelativeName(), "");
    EXPECT_EQ(relative->getRelativeToWidgetName(), "");
    EXPECT_FALSE(relative->isPlaced());
}

TEST_F(LayoutParameterTest, MarginKeepsItsFourValuesInOrder)
{
    // Four different values, so a constructor that swaps two sides fails here.
    Margin m(1, 2, 3, 4);
    EXPECT_EQ(m.left, 1);
    EXPECT_EQ(m.top, 2);
    EXPECT_EQ(m.right, 3);
    EXPECT_EQ(m.bottom, 4);
    auto* parameter = LayoutParameter::create();
    parameter->setMargin(m);
    EXPECT_EQ(parameter->getMargin(), Margin(1, 2, 3, 4));
    // Only right and bottom are exchanged, so a comparison that looked at left and top alone would
    // fail.
    EXPECT_NE(parameter->getMargin(), Margin(1, 2, 4, 3));
}

TEST_F(LayoutParameterTest, CloneOfARelativeParameterIsEqualButDistinctAndNotPlaced)
{
    auto* model = RelativeLayoutParameter::create();
    model->setAlign(RelativeLayoutParameter::RelativeAlign::LOCATION_ABOVE_RIGHTALIGN);
    model->setRelativeName("me");
    model->setRelativeToWidgetName("sibling");
    model->setMargin(Margin(1, 2, 3, 4));
    // With the model placed, the false read from the clone below shows that the flag is not
    // carried over; at its default it would show nothing.
    model->setPlaced(true);

    LayoutParameter* copy = model->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, model);
    auto* relative = dynamic_cast<RelativeLayoutParameter*>(copy);
    ASSERT_NE(relative, nullptr);
    EXPECT_EQ(relative->getLayoutType(), LayoutParameter::Type::RELATIVE);
    // Compares the number behind the alignment set on the model, so reordering the enumeration
    // fails here even though the name still compiles.
    EXPECT_EQ(int(relative->getAlign()), 12);
    EXPECT_EQ(relative->getRelativeName(), "me");
    EXPECT_EQ(relative->getRelativeToWidgetName(), "sibling");
    EXPECT_EQ(relative->getMargin(), Margin(1, 2, 3, 4));
    EXPECT_FALSE(relative->isPlaced());
}

TEST_F(LayoutParameterTest, CopyingTakesOnlyWhatTheReceivingClassShares)
{
    auto* linear = LinearLayoutParameter::create();
    linear->setGravity(LinearLayoutParameter::LinearGravity::CENTER_HORIZONTAL);
    linear->setMargin(Margin(5, 6, 7, 8));
    auto* relative = RelativeLayoutParameter::create();
    relative->setAlign(RelativeLayoutParameter::RelativeAlign::CENTER_IN_PARENT);
    relative->setRelativeName("r");
    // Differs from the linear margin on each side, so a side left uncopied shows up in the
    // comparison below.
    relative->setMargin(Margin(9, 9, 9, 9));

    // Linear into relative: the margin only; the receiver's own fields stay.
    relative->copyProperties(linear);
    EXPECT_EQ(relative->getMargin(), Margin(5, 6, 7, 8));
    EXPECT_EQ(relative->getAlign(), RelativeLayoutParameter::RelativeAlign::CENTER_IN_PARENT);
    EXPECT_EQ(relative->getRelativeName(), "r");
    EXPECT_EQ(relative->getLayoutType(), LayoutParameter::Type::RELATIVE);

    // Relative into linear: the margin only.
    auto* other = LinearLayoutParameter::create();
    // Replaces the 5, 6, 7, 8 copied in above, so the margin found in the other list's parameter
    // can come only from the next call.
    relative->setMargin(Margin(1, 1, 1, 1));
    other->copyProperties(relative);
    EXPECT_EQ(other->getMargin(), Margin(1, 1, 1, 1));
    EXPECT_EQ(other->getGravity(), LinearLayoutParameter::LinearGravity::NONE);

    // Linear into linear carries the gravity; a plain clone keeps kind 0.
    other->copyProperties(linear);
    EXPECT_EQ(other->getGravity(), LinearLayoutParameter::LinearGravity::CENTER_HORIZONTAL);
    LayoutParameter* plain = LayoutParameter::create();
    plain->setMargin(Margin(3, 0, 0, 0));
    LayoutParameter* plainCopy = plain->clone();
    EXPECT_EQ(plainCopy->getLayoutType(), LayoutParameter::Type::NONE);
    EXPECT_EQ(plainCopy->getMargin(), Margin(3, 0, 0, 0));
    // The cast gives null because the clone of a base parameter is a plain base object.
    EXPECT_EQ(dynamic_cast<LinearLayoutParameter*>(plainCopy), nullptr);
}

} // namespace
