// List arguments through the binder: an object of another class refuses
// the list, and an entry whose metamethod would raise leaves nothing
// retained.
#include "lua/LuaTestSupport.h"

#include "2d/actions/ActionInterval.h"

using namespace cc;

namespace {
// Passes Lua lists to the Sequence, Spawn and Animation factories and checks, by error text and by
// an action's reference count, what becomes of unfit entries.
class LuaConvBinderListTest : public corvid::test::LuaTest {
};
} // namespace

TEST_F(LuaConvBinderListTest, ListArgumentsRefuseOtherClassesAndLeakNothing)
{
    ASSERT_EQ(run("sprite = cc.Sprite:create(); sprite:retain(); action = cc.DelayTime:create(1); action:retain()"), "");
    for (const char* call : {"cc.Sequence:create({sprite, sprite})", "cc.Spawn:create({action, sprite})",
                             "cc.Animation:createWithSpriteFrames({sprite})"})
        EXPECT_NE(run(call).find("invalid arguments"), std::string::npos) << call;
    // Emptied before each reading of the count, so that autoreleased objects still holding the
    // action do not distort it.
    PoolManager::getInstance()->getCurrentPool()->clear();
    auto* action = globalObject<DelayTime>("action");
    const unsigned before = action->getReferenceCount();
    // The trap is a plain table, so it is skipped without running its metamethod; the 1 s action
    // alone remains, hence a duration of 1.
    std::string error = run("trap = setmetatable({}, {__index = function() error('trap') end}) "
                            "assert(cc.Sequence:create({action, trap}):getDuration() == 1)");
    EXPECT_EQ(error, "");
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(action->getReferenceCount(), before) << "the list's vector was left holding the action";
    ASSERT_EQ(run("sprite:release(); action:release()"), "");
}
