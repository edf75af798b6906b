// The manifest of the core module's second part and of the hand-written
// functions: every class with its base and functions, the functions stored
// into classes of the first part, cc.utils and the matrix globals. A
// missing row fails here.
#include "LuaTestSupport.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

using namespace cc;

namespace {

// Both helpers flatten a metatable's shape into one string, so a failed comparison prints the
// names themselves and the difference can be read straight from the test output.
class LuaModule2ManifestTest : public corvid::test::LuaTest {
protected:
    // The base type and the sorted function names of a type metatable.
    std::pair<std::string, std::string> module2Describe(const std::string& type)
    {
        // The names are joined in the order the shape lists them, with no sorting here. The
        // expected strings below therefore have to follow that order exactly, and a new row goes
        // in at its sorted place, not at the end.
        ClassShape shape = classShape(type);
        // A space goes in only when something is already joined, so there is none at either end:
        // "a" and "b" give "a b", and a type without functions gives an empty string.
        std::string joined;
        for (const std::string& n : shape.functions)
            joined += (joined.empty() ? "" : " ") + n;
        return {shape.base, joined};
    }

    // Whether every name is a function of the type (its own or inherited
    // rows are both in its metatable chain; these are stored in its own).
    std::string missingFrom(const std::string& type, const std::vector<std::string>& wanted)
    {
        // The padding puts a space on both sides of every name, the first and last included.
        // Searching for " getPosition " then cannot be satisfied by a longer name such as
        // getPositionX.
        std::string functions = " " + module2Describe(type).second + " ";
        std::string missing;
        for (const std::string& w : wanted)
            if (functions.find(" " + w + " ") == std::string::npos)
                missing += w + " ";
        // Empty when everything was found, which is what the callers compare with. Otherwise each
        // absent name is followed by a space, so a lost getPosition reads "getPosition " in the
        // failure.
        return missing;
    }
};

} // namespace

TEST_F(LuaModule2ManifestTest, LayerAndSpriteClassesWithTheirBasesAndFunctions)
{
    // Each entry maps a type to its base and its complete list of own functions. Inherited
    // functions are left out: setTouchEnabled is in the cc.Layer row but not in the cc.LayerColor
    // row. Since whole strings are compared, an added function fails the test just as a lost one
    // does, and a binding change needs the matching edit here.
    const std::map<std::string, std::pair<std::string, std::string>> expected = {
        {"cc.Layer",
         {"cc.Node",
          "create getTouchMode isAccelerometerEnabled isKeyboardEnabled isSwallowsTouches isTouchEnabled "
          "registerScriptAccelerateHandler registerScriptKeypadHandler registerScriptTouchHandler setAccelerometerEnabled "
          "setAccelerometerInterval setKeyboardEnabled setSwallowsTouches setTouchEnabled setTouchMode "
          "unregisterScriptAccelerateHandler unregisterScriptKeypadHandler unregisterScriptTouchHandler"}},
        {"cc.LayerColor", {"cc.Layer", "changeHeight changeWidth changeWidthAndHeight create setBlendFunc"}},
        {"cc.LayerGradient",
         {"cc.LayerColor",
          "create getEndColor getEndOpacity getStartColor getStartOpacity getVector isCompressedInterpolation "
          "setCompressedInterpolation setEndColor setEndOpacity setStartColor setStartOpacity setVector"}},
        {"cc.LayerMultiplex", {"cc.Layer", "addLayer create switchTo switchToAndReleaseMe"}},
        {"cc.Sprite",
         {"cc.Node",
          "create createWithSpriteFrame createWithSpriteFrameName createWithTexture getAtlasIndex getBatchNode "
          "getOffsetPosition getSpriteFrame getTexture getTextureAtlas getTextureRect isDirty isFlippedX isFlippedY "
          "isFrameDisplayed isTextureRectRotated removeAllChildrenWithCleanup setAtlasIndex setBatchNode setBlendFunc "
          "setDirty setDisplayFrameWithAnimationName setFlippedX setFlippedY setSpriteFrame setTexture setTextureAtlas "
          "setTextureRect setVertexRect updateTransform"}},
        {"cc.SpriteBatchNode",
         {"cc.Node",
          "addSpriteWithoutQuad appendChild atlasIndexForChild create createWithTexture getDescendants getTexture "
          "getTextureAtlas highestAtlasIndexInChild increaseAtlasCapacity insertQuadFromSprite lowestAtlasIndexInChild "
          "rebuildIndexInOrder removeAllChildrenWithCleanup removeChildAtIndex removeSpriteFromAtlas reorderBatch "
          "setBlendFunc setTexture setTextureAtlas"}},
        {"cc.DrawNode",
         {"cc.Node",
          "clear create drawCardinalSpline drawCatmullRom drawCircle drawCubicBezier drawDot drawLine drawPoint drawPoints "
          "drawPoly drawPolygon drawQuadBezier drawRect drawSegment drawSolidCircle drawSolidPoly drawSolidRect "
          "drawTriangle onDraw onDrawGLLine onDrawGLPoint setBlendFunc"}},
        {"cc.GLProgramState",
         {"cc.Ref",
          "apply applyAttributes applyGLProgram applyUniforms create getGLProgram getOrCreateWithGLProgram "
          "getOrCreateWithGLProgramName getUniformCount getVertexAttribCount getVertexAttribsFlags setGLProgram "
          "setUniformFloat setUniformInt setUniformMat4 setUniformTexture setUniformVec2 setUniformVec3 setUniformVec4 "
          "setVertexAttribPointer"}},
        {"cc.GLProgram",
         {"cc.Ref",
          "bindAttribLocation create createWithByteArrays createWithFilenames getAttribLocation getFragmentShaderLog "
          "getProgram getUniform getVertexAttrib getVertexShaderLog initWithByteArrays initWithFilenames link new reset "
          "setUniformLocationF32 setUniformLocationI32 setUniformLocationWith2iv setUniformLocationWith3iv "
          "setUniformLocationWith4iv setUniformLocationWithMatrix2fv setUniformLocationWithMatrix3fv "
          "setUniformLocationWithMatrix4fv setUniformsForBuiltins updateUniforms use"}},
    };
    // The checks inside are EXPECT, not ASSERT, so one differing class does not hide the others;
    // the type name in the message tells which row failed.
    for (const auto& [type, want] : expected) {
        auto [base, names] = module2Describe(type);
        EXPECT_EQ(base, want.first) << type;
        EXPECT_EQ(names, want.second) << type;
    }
    // A class that no module's list names is not registered.
    EXPECT_EQ(eval("cc.TextureAtlas"), "nil");
    // Objects reach Lua as their most-derived registered class.
    EXPECT_EQ(eval("tolua.type(cc.LayerGradient:create())"), "cc.LayerGradient");
}

// Here only presence is checked, through missingFrom, because these functions share their
// metatables with others. Additional functions in those classes do not fail this test, unlike in
// the manifest above.
TEST_F(LuaModule2ManifestTest, HandWrittenFunctionsOfTheFirstPart)
{
    // Inherited names do not count: each of these has to be in cc.Node's own metatable, so a
    // function moved to another class is reported as missing.
    EXPECT_EQ(missingFrom("cc.Node", {"registerScriptHandler", "unregisterScriptHandler", "scheduleUpdateWithPriorityLua",
                                      "unscheduleUpdate", "getPosition", "setContentSize", "setAnchorPoint", "enumerateChildren",
                                      "setAdditionalTransform", "setPhysicsBody", "removeFromPhysicsWorld", "getPhysicsBody"}),
              "");
    EXPECT_EQ(missingFrom("cc.Scene", {"getPhysicsWorld", "createWithPhysics"}), "");
    EXPECT_EQ(missingFrom("cc.Scheduler", {"scheduleScriptFunc", "unscheduleScriptEntry"}), "");
    // cc.utils and the global matrix functions.
    EXPECT_EQ(eval("type(cc.utils.captureScreen) .. type(cc.utils.findChildren)"), "functionfunction");
    // The type names are concatenated in order, so the position of a "nil" shows which global is
    // absent: without mat4_transformVector the result would be "functionnilfunctionfunction".
    EXPECT_EQ(eval("type(mat4_getInversed) .. type(mat4_transformVector) .. type(mat4_decompose) .. type(vec3_cross)"),
              "functionfunctionfunctionfunction");
    // The blend setters of the particle classes, once those are declared.
    EXPECT_EQ(missingFrom("cc.ParticleSystem", {"setBlendFunc"}), "");
    EXPECT_EQ(missingFrom("cc.ParticleBatchNode", {"setBlendFunc"}), "");
}
