// Texture2D's text path judges font sizes as floats: a size no int holds,
// given as a float or reached by the content scale, is refused with a log
// line instead of an undefined conversion reaching the text renderer.

#include "renderer/RendererTestSupport.h"
#include "support/TestSupport.h"

#include "base/AutoreleasePool.h"
#include "director/Director.h"
#include "platform/FontDefinition.h"
#include "renderer/GLProgramCache.h"
#include "renderer/Texture2D.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

using namespace cc;

namespace {

class Texture2DTextSizeRange : public ::testing::Test {
protected:
    void TearDown() override
    {
        Director::getInstance()->setContentScaleFactor(1.0f);
        GLProgramCache::destroyInstance();
        Director::destroyInstance();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
    corvid::test::RenderFixture fixture;
};

TEST_F(Texture2DTextSizeRange, SizesNoIntHoldsAreRefused)
{
    ASSERT_TRUE(fixture.ctx.ok());
    const float inf = std::numeric_limits<float>::infinity();
    for (float size : {1e30f, inf, -inf, std::nanf(""), 2147483648.0f, -2147483904.0f}) {
        SCOPED_TRACE(size);
        corvid::test::LogCapture log;
        auto* texture = new Texture2D();
        EXPECT_FALSE(texture->initWithString("Hi", "DejaVu Sans", size));
        EXPECT_EQ(texture->getName(), 0u);
        texture->release();
        EXPECT_TRUE(log.contains("Texture2D: font size")) << (log.lines().empty() ? "" : log.lines()[0]);
        EXPECT_FALSE(log.contains("-2147483648"));
    }
    // A definition's size that the content scale takes past the int range.
    Director::getInstance()->setContentScaleFactor(2.0f);
    FontDefinition definition;
    definition._fontName = "DejaVu Sans";
    definition._fontSize = INT_MAX / 2 + 1000;
    {
        corvid::test::LogCapture log;
        auto* texture = new Texture2D();
        EXPECT_FALSE(texture->initWithString("Hi", definition));
        texture->release();
        EXPECT_TRUE(log.contains("at content scale 2 is out of range"));
        EXPECT_FALSE(log.contains("-2147483648"));
    }
    // Ordinary sizes still render, scaled.
    definition._fontSize = 10;
    auto* texture = new Texture2D();
    EXPECT_TRUE(texture->initWithString("Hi", definition));
    Director::getInstance()->setContentScaleFactor(1.0f);
    auto* unscaled = new Texture2D();
    EXPECT_TRUE(unscaled->initWithString("Hi", "DejaVu Sans", 20));
    EXPECT_EQ(texture->getPixelsHigh(), unscaled->getPixelsHigh());
    texture->release();
    unscaled->release();
}

} // namespace
