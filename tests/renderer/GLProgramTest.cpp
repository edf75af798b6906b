// Shader programs and the built-in program cache on a real Mesa context:
// every built-in program compiles and links with the engine header and the
// fixed attribute locations; failures are logged with GL's info log; the
// uniform value cache filters redundant uploads; the built-in uniforms get
// the director's matrices and time.

#include "base/AutoreleasePool.h"
#include "base/Configuration.h"
#include "director/Director.h"
#include "platform/FileUtils.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramStateCache.h"
#include "renderer/GLStateCache.h"
#include "support/GLTestContext.h"
#include "support/TestSupport.h"
#include "support/DirectorClockSupport.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace cc;

// Each test gets its own fixture object, and with it a fresh 16x16 GL context, and drives
// GLProgram either directly or through the GLProgramCache singleton. Results are then read back
// from GL, from the captured log, or from the upload counters in GL::stats(), so the engine's own
// view is checked against the driver's. The singletons, the GL state cache and those counters
// outlive a test, so SetUp resets the last two and TearDown destroys the singletons while the
// context is still there. The built-in programs are checked against one table, whose row order
// matches the cache's numbering.
class GLProgramTest : public ::testing::Test {
protected:
    // The fatal assertion here makes gtest skip the test body when no context could be made. The
    // state cache must be invalidated because it would otherwise still describe the previous
    // test's context.
    void SetUp() override
    {
        ASSERT_TRUE(ctx.ok());
        GL::invalidateStateCache();
        GL::resetStats();
    }

    // Runs before the fixture's members are destroyed, so ctx still exists while the programs are
    // let go. FileUtils is not handled here; the tests that load files destroy it themselves.
    void TearDown() override
    {
        // Programs belong to this test's context: drop them before it goes.
        PoolManager::getInstance()->getCurrentPool()->clear();
        GLProgramStateCache::destroyInstance();
        GLProgramCache::destroyInstance();
        Director::destroyInstance();
        // The second clear takes care of any object that was autoreleased while the singletons
        // were being destroyed, so that it does not outlive the context.
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // Reads one uniform back from the driver, bypassing the engine's value cache. GL writes as
    // many floats as the uniform's type has, whatever count says, so count must be at least that:
    // 1 for a float, 4 for a vec4, 9 for a mat3, 16 for a mat4. For an array, a location gives one
    // element. The fill value makes a slot that GL did not write stand out in a comparison.
    static std::vector<float> uniformFloats(GLuint program, GLint location, size_t count)
    {
        std::vector<float> values(count, -12345.0f);
        glGetUniformfv(program, location, values.data());
        return values;
    }

    corvid::test::GLTestContext ctx{16, 16};
};

const char* kProgramVertex = R"(
attribute vec4 a_position;
void main() { gl_Position = CC_MVPMatrix * a_position; }
)";

// The output is u_tint itself, so the linker cannot drop it and tests can count on finding it by
// name after a link.
const char* kProgramFragment = R"(
uniform vec4 u_tint;
void main() { gl_FragColor = u_tint; }
)";

// ---------------------------------------------------------------- built-ins

constexpr int ANY = -2; // attribute present, location chosen by the linker

struct BuiltInCase {
    const char* name;
    // Attributes that must be active. The list need not be complete: further active attributes
    // pass as long as they have an engine name on its fixed slot or are one of the two blend
    // attributes.
    std::map<std::string, int> attributes;   // name -> expected location
    // Compared for equality, so both a missing and an extra uniform fail. Names starting with CC_
    // do not belong here, since the program's listing leaves them out.
    std::set<std::string> uniforms;          // user uniforms (bare names)
    unsigned flags;                          // GLProgram::FLAG_USES_...
};

const std::set<std::string> kLightUniforms = {
    "u_AmbientLightSourceColor", "u_color",
    "u_DirLightSourceColor", "u_DirLightSourceDirection",
    "u_PointLightSourceColor", "u_PointLightSourceRangeInverse", "u_PointLightSourcePosition",
    "u_SpotLightSourceColor", "u_SpotLightSourceDirection", "u_SpotLightSourceInnerAngleCos",
    "u_SpotLightSourceOuterAngleCos", "u_SpotLightSourceRangeInverse", "u_SpotLightSourcePosition",
};

// Takes the set by value, so the insert changes a copy and the shared light list stays as it is
// for the rows without a skin.
std::set<std::string> withPalette(std::set<std::string> uniforms)
{
    uniforms.insert("u_matrixPalette");
    return uniforms;
}

const std::map<std::string, int> kPTC = {{"a_position", 0}, {"a_color", 1}, {"a_texCoord", 2}};

const std::vector<BuiltInCase>& builtInCases()
{
    using P = GLProgram;
    // The row index is the built-in type number that the test hands to builtInName(), so a row
    // must sit at its program's position. ShaderPositionColor, for instance, is row 4 and must be
    // type 4. Inserting a built-in in the middle means inserting its row at the same place.
    static const std::vector<BuiltInCase> cases = {
        {"ShaderPositionTextureColor", kPTC, {}, P::FLAG_USES_MVP},
        {"ShaderPositionTextureColor_noMVP", kPTC, {}, P::FLAG_USES_P},
        {"ShaderPositionTextureColorAlphaTest", kPTC, {}, P::FLAG_USES_MVP},
        {"ShaderPositionTextureColorAlphaTest_NoMV", kPTC, {}, P::FLAG_USES_P},
        {"ShaderPositionColor", {{"a_position", 0}, {"a_color", 1}}, {}, P::FLAG_USES_MVP},
        {"ShaderPositionColor_noMVP", {{"a_position", 0}, {"a_color", 1}}, {}, P::FLAG_USES_P},
        {"ShaderPositionTexture", {{"a_position", 0}, {"a_texCoord", 2}}, {}, P::FLAG_USES_MVP},
        {"ShaderPositionTexture_uColor", {{"a_position", 0}, {"a_texCoord", 2}}, {"u_color"}, P::FLAG_USES_MVP},
        {"ShaderPositionTextureA8Color", kPTC, {}, P::FLAG_USES_MVP},
        {"ShaderPosition_uColor", {{"a_position", 0}}, {"u_color", "u_pointSize"}, P::FLAG_USES_MVP},
        {"ShaderPositionLengthTextureColor", kPTC, {}, P::FLAG_USES_MVP},
        {"ShaderLabelDFNormal", kPTC, {"u_textColor"}, P::FLAG_USES_MVP},
        {"ShaderLabelDFGlow", kPTC, {"u_effectColor", "u_textColor"}, P::FLAG_USES_MVP},
        {"ShaderLabelNormal", kPTC, {"u_textColor"}, P::FLAG_USES_MVP},
        {"ShaderLabelOutline", kPTC, {"u_effectColor", "u_textColor"}, P::FLAG_USES_MVP},
        {"Shader3DPosition", {{"a_position", 0}}, {"u_color"}, P::FLAG_USES_MVP},
        {"Shader3DPositionTexture", {{"a_position", 0}, {"a_texCoord", 2}}, {"u_color"}, P::FLAG_USES_MVP},
        {"Shader3DSkinPositionTexture",
         {{"a_position", 0}, {"a_texCoord", 2}, {"a_blendWeight", ANY}, {"a_blendIndex", ANY}},
         {"u_color", "u_matrixPalette"}, P::FLAG_USES_MVP},
        {"Shader3DPositionNormal", {{"a_position", 0}, {"a_normal", 6}}, kLightUniforms,
         P::FLAG_USES_MV | P::FLAG_USES_P | P::FLAG_USES_NORMAL},
        {"Shader3DPositionNormalTexture", {{"a_position", 0}, {"a_texCoord", 2}, {"a_normal", 6}}, kLightUniforms,
         P::FLAG_USES_MV | P::FLAG_USES_P | P::FLAG_USES_NORMAL},
        {"Shader3DSkinPositionNormalTexture",
         {{"a_position", 0}, {"a_texCoord", 2}, {"a_normal", 6}, {"a_blendWeight", ANY}, {"a_blendIndex", ANY}},
         withPalette(kLightUniforms), P::FLAG_USES_MV | P::FLAG_USES_P | P::FLAG_USES_NORMAL},
    };
    return cases;
}

TEST_F(GLProgramTest, EveryBuiltInProgramLinksWithTheFixedAttributeLocations)
{
    // Wider than the table's rows need: a_texCoord1 to a_texCoord3 appear in no row, but if a
    // linker keeps one of them its slot is still checked.
    const std::map<std::string, int> fixed = {
        {"a_position", 0}, {"a_color", 1}, {"a_texCoord", 2}, {"a_texCoord1", 3},
        {"a_texCoord2", 4}, {"a_texCoord3", 5}, {"a_normal", 6},
    };
    corvid::test::LogCapture log;
    GLProgramCache* cache = GLProgramCache::getInstance();
    ASSERT_NE(cache, nullptr);
    // The streamed front() is evaluated only when the expectation fails, that is, when there is at
    // least one line, so it never touches an empty list.
    EXPECT_TRUE(log.lines().empty()) << log.lines().front();
    // Fatal, because the loop below uses row indexes as type numbers and would go wrong with a
    // different count.
    ASSERT_EQ(builtInCases().size(), static_cast<size_t>(GLProgramCache::BUILT_IN_COUNT));
    // The size already covers the full set here, although the programs themselves are built one by
    // one as the loop asks for them.
    EXPECT_EQ(cache->size(), builtInCases().size());

    for (size_t type = 0; type < builtInCases().size(); ++type) {
        const BuiltInCase& c = builtInCases()[type];
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(GLProgramCache::builtInName(static_cast<int>(type)), c.name);
        GLProgram* program = cache->getGLProgram(c.name);
        ASSERT_NE(program, nullptr);
        ASSERT_NE(program->getProgram(), 0u);
        GLint linked = 0;
        glGetProgramiv(program->getProgram(), GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked, GL_TRUE);

        for (const auto& attribute : c.attributes) {
            GLint location = glGetAttribLocation(program->getProgram(), attribute.first.c_str());
            // ANY is -2, which cannot be mistaken for the -1 that GL returns for an inactive
            // attribute. A row with ANY still requires the attribute to be active, hence the check
            // for 0 or more.
            if (attribute.second == ANY)
                EXPECT_GE(location, 0) << attribute.first;
            else
                EXPECT_EQ(location, attribute.second) << attribute.first;
            // The program's own record must agree with the driver, because the index stored in it
            // is a second copy of the location just queried.
            const VertexAttrib* record = program->getVertexAttrib(attribute.first);
            ASSERT_NE(record, nullptr) << attribute.first;
            EXPECT_EQ(static_cast<GLint>(record->index), location);
        }
        // Whatever else the linker kept, an engine name sits on its slot.
        for (const auto& attribute : program->getVertexAttribs()) {
            auto it = fixed.find(attribute.first);
            if (it != fixed.end())
                EXPECT_EQ(static_cast<int>(attribute.second.index), it->second) << attribute.first;
            else
                EXPECT_TRUE(attribute.first == "a_blendWeight" || attribute.first == "a_blendIndex")
                    << "unexpected attribute " << attribute.first;
        }

        std::set<std::string> uniforms;
        for (const auto& uniform : program->getUniforms()) {
            uniforms.insert(uniform.first);
            EXPECT_GE(uniform.second.location, 0) << uniform.first;
        }
        EXPECT_EQ(uniforms, c.uniforms);
        EXPECT_EQ(program->getUniformFlags(), c.flags);

        // The sampler is pointed at unit 0 when the program uses it.
        GLint sampler = program->getBuiltInUniformLocation(GLProgram::UNIFORM_SAMPLER0);
        // A program without a texture has -1 here and is skipped. In the others unit starts at -1,
        // so a query that wrote nothing could not pass for unit 0.
        if (sampler >= 0) {
            GLint unit = -1;
            glGetUniformiv(program->getProgram(), sampler, &unit);
            EXPECT_EQ(unit, 0);
        }
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLProgramTest, LightHeaderCarriesTheConfiguredCounts)
{
    GLProgramCache cache; // empty: loadDefaultGLPrograms is not run by the constructor
    EXPECT_EQ(cache.size(), 0u);
    // The newline on both sides of each #define keeps the directives on lines of their own when
    // the blocks are joined, as the preprocessor requires. The comparison is exact, including the
    // blank before each closing newline.
    EXPECT_EQ(cache.getShaderMacrosForLight(),
              "\n#define MAX_DIRECTIONAL_LIGHT_NUM 1 \n"
              "\n#define MAX_POINT_LIGHT_NUM 1 \n"
              "\n#define MAX_SPOT_LIGHT_NUM 1 \n");
}

TEST_F(GLProgramTest, ReloadRebuildsBuiltInsInPlace)
{
    GLProgramCache* cache = GLProgramCache::getInstance();
    GLProgram* before = cache->getGLProgram("ShaderPositionTextureColor");
    ASSERT_NE(before, nullptr);
    GLuint oldName = before->getProgram();

    // Context loss: the old GL objects are gone with the old context, so
    // reload forgets them without deleting and builds new ones.
    cache->reloadDefaultGLPrograms();
    GLProgram* after = cache->getGLProgram("ShaderPositionTextureColor");
    // The GLProgram object survives the reload and just its GL name changes, so pointers held
    // elsewhere remain usable. A GL name copied out earlier, like oldName, does not follow.
    EXPECT_EQ(after, before);
    EXPECT_NE(after->getProgram(), 0u);
    // The names are bound to differ: the old program still exists in this context, and GL does not
    // hand out a name that is in use.
    EXPECT_NE(after->getProgram(), oldName);
    EXPECT_TRUE(glIsProgram(oldName)) << "reset must not delete GL objects";
    EXPECT_EQ(glGetAttribLocation(after->getProgram(), "a_texCoord"), 2);
    EXPECT_EQ(cache->size(), static_cast<size_t>(GLProgramCache::BUILT_IN_COUNT));
    // After the reload no GLProgram knows this name any more, so the test has to delete it.
    glDeleteProgram(oldName);
}

TEST_F(GLProgramTest, AddGLProgramReplacesAndReleases)
{
    GLProgramCache* cache = GLProgramCache::getInstance();
    GLProgram* builtIn = cache->getGLProgram("ShaderPositionColor");
    // Keeps the built-in alive once the cache lets go of it, so that its count can still be read.
    // The count is 2: the cache's reference and this one.
    builtIn->retain();
    EXPECT_EQ(builtIn->getReferenceCount(), 2u);

    GLProgram* mine = GLProgram::createWithByteArrays(kProgramVertex, kProgramFragment);
    ASSERT_NE(mine, nullptr);
    cache->addGLProgram(mine, "ShaderPositionColor");
    EXPECT_EQ(cache->getGLProgram("ShaderPositionColor"), mine);
    EXPECT_EQ(builtIn->getReferenceCount(), 1u);
    EXPECT_EQ(mine->getReferenceCount(), 2u); // autorelease pool + cache
    // Storing the same program under the same name again must leave the count unchanged, with
    // neither a leaked reference nor one too few.
    cache->addGLProgram(mine, "ShaderPositionColor");
    EXPECT_EQ(mine->getReferenceCount(), 2u);

    // Each name holds a reference of its own, so the count is now 3: the pool and two cache
    // entries.
    cache->addGLProgram(mine, "MyProgram");
    EXPECT_EQ(cache->getGLProgram("MyProgram"), mine);
    EXPECT_EQ(mine->getReferenceCount(), 3u);
    EXPECT_EQ(cache->getGLProgram("NoSuchProgram"), nullptr);
    // Gives back the test's reference, the last one left after the replacement, so the program is
    // destroyed while the context is current.
    builtIn->release();
}

TEST_F(GLProgramTest, BuiltInsAreBuiltAtTheirFirstLookup)
{
    GLProgramCache* cache = GLProgramCache::getInstance();
    // Names not yet built count towards the size, so it says nothing about how many GL programs
    // exist.
    EXPECT_EQ(cache->size(), static_cast<size_t>(GLProgramCache::BUILT_IN_COUNT));
    // Asked last-first, the programs get their GL names in the order asked:
    // nothing was built before the lookups.
    GLProgram* last = cache->getGLProgram(GLProgramCache::builtInName(GLProgramCache::BUILT_IN_COUNT - 1));
    GLProgram* first = cache->getGLProgram(GLProgramCache::builtInName(0));
    ASSERT_NE(last, nullptr);
    ASSERT_NE(first, nullptr);
    // The order of building is read off the GL names, which relies on the driver handing them out
    // in rising order. Had the cache built everything up front in type order, the last type would
    // have the larger name.
    EXPECT_LT(last->getProgram(), first->getProgram());
    // A second lookup returns the stored program and does not build another.
    EXPECT_EQ(cache->getGLProgram(GLProgramCache::builtInName(0)), first);

    // A reload rebuilds what was built and leaves the rest to its lookup.
    const GLuint oldFirst = first->getProgram();
    // Rebuilding happens in place, so first is still the right pointer afterwards and reports a
    // new GL name.
    cache->reloadDefaultGLPrograms();
    EXPECT_NE(first->getProgram(), oldFirst);
    glDeleteProgram(oldFirst);
    GLProgram* third = cache->getGLProgram(GLProgramCache::builtInName(2));
    ASSERT_NE(third, nullptr);
    EXPECT_GT(third->getProgram(), first->getProgram());

    // An entry stored under a built-in name before its lookup wins, and an
    // entry removed stays removed until loadDefaultGLPrograms builds it.
    GLProgram* mine = GLProgram::createWithByteArrays(kProgramVertex, kProgramFragment);
    ASSERT_NE(mine, nullptr);
    const char* colour = GLProgramCache::builtInName(static_cast<int>(GLProgramCache::BuiltInType::POSITION_COLOR));
    const char* texture = GLProgramCache::builtInName(static_cast<int>(GLProgramCache::BuiltInType::POSITION_TEXTURE));
    cache->addGLProgram(mine, colour);
    EXPECT_EQ(cache->getGLProgram(colour), mine);
    // Storing null under a name removes the entry. The lookup that follows must return null and
    // not build the program on demand, so the cache has to tell a removed built-in from one not
    // yet built. The size falls by one for the same reason.
    cache->addGLProgram(nullptr, texture);
    EXPECT_EQ(cache->getGLProgram(texture), nullptr);
    EXPECT_EQ(cache->size(), static_cast<size_t>(GLProgramCache::BUILT_IN_COUNT) - 1);
    // Fills the gaps without touching occupied names: mine stays under the colour name, while the
    // removed texture program becomes available again. The size is back at the full count because
    // mine stands in for a built-in and adds no name.
    cache->loadDefaultGLPrograms();
    EXPECT_EQ(cache->getGLProgram(colour), mine);
    GLProgram* rebuilt = cache->getGLProgram(texture);
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_EQ(glGetAttribLocation(rebuilt->getProgram(), "a_texCoord"), 2);
    EXPECT_EQ(cache->size(), static_cast<size_t>(GLProgramCache::BUILT_IN_COUNT));
}

// ------------------------------------------------------------ compile, link

TEST_F(GLProgramTest, EngineHeaderIsPrependedToBothShaders)
{
    // Neither source declares CC_MVPMatrix nor a fragment precision: both
    // come from the header, or ES would refuse to compile them.
    GLProgram* program = GLProgram::createWithByteArrays(kProgramVertex, kProgramFragment);
    ASSERT_NE(program, nullptr);
    // The header offers more uniforms than this shader reads, and the linker keeps the ones in
    // use. The projection matrix is therefore absent, with location -1, and the flags hold the MVP
    // bit alone.
    EXPECT_GE(program->getBuiltInUniformLocation(GLProgram::UNIFORM_MVP_MATRIX), 0);
    EXPECT_EQ(program->getBuiltInUniformLocation(GLProgram::UNIFORM_P_MATRIX), -1);
    EXPECT_EQ(program->getUniformFlags(), GLProgram::FLAG_USES_MVP);
    EXPECT_EQ(program->getAttribLocation("a_position"), 0);
    EXPECT_STREQ(GLProgram::VERTEX_PRECISION_HEADER, "precision highp float;\n precision highp int;\n");
    EXPECT_STREQ(GLProgram::FRAGMENT_PRECISION_HEADER, "precision mediump float;\n precision mediump int;\n");
}

TEST_F(GLProgramTest, CompileFailureIsLoggedWithTheInfoLog)
{
    struct Case {
        const char* vertex;
        const char* fragment;
        const char* expected;
    };
    const Case cases[] = {
        {"void main() { gl_Position = undeclared_thing; }", kProgramFragment, "failed to compile the vertex shader"},
        {kProgramVertex, "void main() { gl_FragColor = vec4(1.0) + ; }", "failed to compile the fragment shader"},
    };
    // The log capture is created anew for each case, so a message from the vertex case cannot
    // satisfy the fragment case.
    for (const Case& c : cases) {
        corvid::test::LogCapture log;
        EXPECT_EQ(GLProgram::createWithByteArrays(c.vertex, c.fragment), nullptr);
        ASSERT_TRUE(log.contains(c.expected)) << c.expected;
        // GL's info log follows the message: Mesa names the error.
        bool infoLog = false;
        // Both texts must occur in the same line: the engine's message and the driver's info log
        // have to be written as one entry, otherwise an unrelated line with "error" in it would
        // do.
        for (const std::string& line : log.lines())
            infoLog = infoLog || (line.find(c.expected) != std::string::npos && line.find("error") != std::string::npos);
        EXPECT_TRUE(infoLog);
    }

    // Between init and link the shader's own log is readable.
    GLProgram program;
    corvid::test::LogCapture log;
    // Done by hand on a local object because the create function returns null on failure, which
    // leaves nothing to ask for the log.
    EXPECT_FALSE(program.initWithByteArrays(cases[0].vertex, cases[0].fragment));
    EXPECT_NE(program.getVertexShaderLog().find("undeclared_thing"), std::string::npos) << program.getVertexShaderLog();
}

TEST_F(GLProgramTest, LinkFailureIsLoggedAndReported)
{
    // The fragment stage reads a varying that the vertex stage never
    // declares: each compiles, the link fails.
    const char* fragment = R"(
varying vec4 v_missing;
void main() { gl_FragColor = v_missing; }
)";
    corvid::test::LogCapture log;
    EXPECT_EQ(GLProgram::createWithByteArrays(kProgramVertex, fragment), nullptr);
    EXPECT_TRUE(log.contains("failed to link program"));

    GLProgram program;
    // Succeeds because compiling looks at each stage alone; the mismatch between the two shows up
    // at the link.
    ASSERT_TRUE(program.initWithByteArrays(kProgramVertex, fragment));
    EXPECT_FALSE(program.link());
    EXPECT_FALSE(program.getProgramLog().empty());
    EXPECT_TRUE(program.getVertexAttribs().empty());
    EXPECT_TRUE(program.getUniforms().empty());
    // Nothing is looked up in it, and GL is left without an error.
    glGetError();
    program.updateUniforms();
    EXPECT_FALSE(program.isLinked());
    EXPECT_EQ(program.getBuiltInUniformLocation(GLProgram::UNIFORM_MVP_MATRIX), -1);
    EXPECT_EQ(program.getUniformFlags(), 0);
    EXPECT_EQ(program.getUniformLocation("u_tint"), -1);
    // GL raises GL_INVALID_OPERATION when a uniform location is asked of a program that is not
    // linked. No error here shows that the lookups returned their -1 without going to the driver.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLProgramTest, NullSourcesAndMissingFiles)
{
    GLProgram program;
    // A null source leaves the stage out; linking then fails loudly.
    ASSERT_TRUE(program.initWithByteArrays(kProgramVertex, nullptr));
    corvid::test::LogCapture log;
    // OpenGL ES needs both a vertex and a fragment stage, so init accepts the missing source and
    // the link is where it is refused.
    EXPECT_FALSE(program.link());
    EXPECT_TRUE(log.contains("failed to link program"));

    // Without this the assertion below would search a log that still holds the link failure's
    // lines.
    log.clear();
    EXPECT_EQ(GLProgram::createWithFilenames("/nonexistent/a.vsh", "/nonexistent/a.fsh"), nullptr);
    EXPECT_TRUE(log.contains("cannot read shader source /nonexistent/a.vsh"));
    FileUtils::destroyInstance();
}

TEST_F(GLProgramTest, CreateWithFilenamesReadsTheSources)
{
    corvid::test::TempDir dir;
    corvid::test::writeFile(dir.file("tint.vsh"), kProgramVertex);
    corvid::test::writeFile(dir.file("tint.fsh"), kProgramFragment);
    GLProgram* program = GLProgram::createWithFilenames(dir.file("tint.vsh"), dir.file("tint.fsh"));
    ASSERT_NE(program, nullptr);
    // u_tint is declared in the fragment file alone, so finding it shows that this file's text
    // reached the compiler.
    EXPECT_NE(program->getUniform("u_tint"), nullptr);
    FileUtils::destroyInstance();
}

TEST_F(GLProgramTest, UniformListingUsesBareArrayNamesAndSkipsEngineNames)
{
    const char* fragment = R"(
uniform vec4 u_list[4];
uniform float CC_myOwnValue;
uniform mat3 u_rotation;
void main() { gl_FragColor = u_list[0] + u_list[3] + vec4(CC_myOwnValue) + vec4(u_rotation[0], 1.0); }
)";
    GLProgram* program = GLProgram::createWithByteArrays(kProgramVertex, fragment);
    ASSERT_NE(program, nullptr);
    const Uniform* list = program->getUniform("u_list");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->name, "u_list");
    // GL reports an array's size as the highest index in use plus one. The shader reads elements 0
    // and 3, which gives 3 + 1 = 4; without the read of u_list[3] the size could be smaller.
    EXPECT_EQ(list->size, 4);
    EXPECT_EQ(list->type, static_cast<GLenum>(GL_FLOAT_VEC4));
    EXPECT_EQ(list->location, program->getUniformLocation("u_list"));
    // GL itself lists an array as "u_list[0]". The program strips the suffix before storing the
    // name, so the lookup by GL's spelling finds nothing.
    EXPECT_EQ(program->getUniform("u_list[0]"), nullptr);
    // The CC_ prefix alone decides: a uniform the shader declares itself is left out of the
    // listing as well, even though the engine never sets it.
    EXPECT_EQ(program->getUniform("CC_myOwnValue"), nullptr);
    EXPECT_NE(program->getUniform("u_rotation"), nullptr);
    EXPECT_EQ(program->getUniforms().size(), 2u);
}

TEST_F(GLProgramTest, DescriptionNamesTheGLObjects)
{
    GLProgram* program = GLProgram::createWithByteArrays(kProgramVertex, kProgramFragment);
    ASSERT_NE(program, nullptr);
    char expected[160];
    // The shader names print as 0 because a program that create has returned is linked and holds
    // no shader objects any more. The pointer is printed in upper-case hex, padded to at least
    // eight digits.
    std::snprintf(expected, sizeof(expected), "<GLProgram = %08zX | Program = %i, VertexShader = 0, FragmentShader = 0>",
                  reinterpret_cast<size_t>(program), static_cast<int>(program->getProgram()));
    EXPECT_EQ(program->getDescription(), expected);
}

// ------------------------------------------------------------- value cache

TEST_F(GLProgramTest, ValueCacheSkipsRedundantUploads)
{
    const char* fragment = R"(
uniform float u_f;
uniform vec4 u_v;
uniform mat4 u_m;
uniform float u_many[3];
void main() { gl_FragColor = vec4(u_f) + u_v + u_m[1] + vec4(u_many[0] + u_many[2]); }
)";
    GLProgram* program = GLProgram::createWithByteArrays(kProgramVertex, fragment);
    ASSERT_NE(program, nullptr);
    // The setters write to whichever program is current in GL, so this one has to be in use before
    // the first value is set.
    program->use();
    const GLuint name = program->getProgram();
    const GLint f = program->getUniformLocation("u_f");
    const GLint v = program->getUniformLocation("u_v");
    const GLint m = program->getUniformLocation("u_m");
    const GLint many = program->getUniformLocation("u_many");
    // Counting starts here, which leaves out uploads made while the program was created. The
    // expected numbers below are running totals from this point.
    GL::resetStats();

    program->setUniformLocationWith1f(f, 0.5f);
    program->setUniformLocationWith1f(f, 0.5f);
    EXPECT_EQ(GL::stats().uniformUploads, 1u);
    program->setUniformLocationWith1f(f, 0.25f);
    EXPECT_EQ(GL::stats().uniformUploads, 2u);
    EXPECT_EQ(uniformFloats(name, f, 1)[0], 0.25f);

    program->setUniformLocationWith4f(v, 1, 2, 3, 4);
    program->setUniformLocationWith4f(v, 1, 2, 3, 4);
    EXPECT_EQ(GL::stats().uniformUploads, 3u);
    EXPECT_EQ(uniformFloats(name, v, 4), (std::vector<float>{1, 2, 3, 4}));

    Mat4 matrix;
    // One changed element away from the identity, so reading 7 back at index 5 shows that this
    // matrix arrived and not a default.
    matrix.m[5] = 7.0f;
    program->setUniformLocationWithMatrix4fv(m, matrix.m, 1);
    program->setUniformLocationWithMatrix4fv(m, matrix.m, 1);
    EXPECT_EQ(GL::stats().uniformUploads, 4u);
    EXPECT_EQ(uniformFloats(name, m, 16)[5], 7.0f);

    // An array set whole, then a longer run than the first: the cache grows
    // instead of comparing past its copy, and the new values are sent.
    const float one[1] = {9.0f};
    const float three[3] = {9.0f, 8.0f, 7.0f};
    program->setUniformLocationWith1fv(many, one, 1);
    // The first call sent {9}, upload 5. This one begins with the same float but is longer than
    // the stored copy, so it has to count as changed: upload 6. The identical call after it is
    // filtered.
    program->setUniformLocationWith1fv(many, three, 3);
    program->setUniformLocationWith1fv(many, three, 3);
    EXPECT_EQ(GL::stats().uniformUploads, 6u);
    // The elements of an array are taken to have consecutive locations, so many + 2 is u_many[2],
    // the last value of the longer run.
    EXPECT_EQ(uniformFloats(name, many + 2, 1)[0], 7.0f);
    // A shorter value compares against the start of the stored copy.
    program->setUniformLocationWith1fv(many, one, 1);
    // The single 9 equals the first float of the stored {9, 8, 7}, so nothing is sent and the
    // total stays at 6.
    EXPECT_EQ(GL::stats().uniformUploads, 6u);

    // A negative location never reaches GL nor the cache.
    const size_t cached = program->getCachedUniformCount();
    program->setUniformLocationWith1f(-1, 3.0f);
    EXPECT_EQ(GL::stats().uniformUploads, 6u);
    EXPECT_EQ(program->getCachedUniformCount(), cached);
    // The return value says whether an upload is needed; false for a negative location is what
    // makes the setters skip the GL call. The size is given in bytes, here 4 for one float.
    EXPECT_FALSE(program->updateUniformLocation(-1, one, sizeof(one)));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLProgramTest, ResetForgetsNamesLocationsAndCacheButDeletesNothing)
{
    GLProgram* program = GLProgram::createWithByteArrays(kProgramVertex, kProgramFragment);
    ASSERT_NE(program, nullptr);
    program->use();
    program->setUniformLocationWith4f(program->getUniformLocation("u_tint"), 1, 0, 0, 1);
    // Makes sure the cache holds something first, since a count of 0 after the reset would
    // otherwise prove nothing.
    ASSERT_GT(program->getCachedUniformCount(), 0u);
    const GLuint name = program->getProgram();

    program->reset();
    EXPECT_EQ(program->getProgram(), 0u);
    // After a reset the built-in locations read 0, not the -1 of an absent uniform. They say
    // nothing about the shader until the program has been built and its uniforms looked up again.
    for (int n = 0; n < GLProgram::UNIFORM_MAX; ++n)
        EXPECT_EQ(program->getBuiltInUniformLocation(n), 0) << n;
    EXPECT_EQ(program->getCachedUniformCount(), 0u);
    EXPECT_TRUE(glIsProgram(name));
    glDeleteProgram(name);
}

// ---------------------------------------------------------------- built-ins

TEST_F(GLProgramTest, BuiltInMatricesComeFromTheDirector)
{
    // Reads all four matrices, and passes the normal on to the fragment shader's output, so that
    // the linker keeps each of them.
    const char* vertex = R"(
attribute vec4 a_position;
attribute vec3 a_normal;
varying vec3 v_n;
void main()
{
    v_n = CC_NormalMatrix * a_normal;
    gl_Position = CC_PMatrix * CC_MVMatrix * a_position + CC_MVPMatrix * a_position;
}
)";
    const char* fragment = "varying vec3 v_n;\nvoid main() { gl_FragColor = vec4(v_n, 1.0); }\n";
    GLProgram* program = GLProgram::createWithByteArrays(vertex, fragment);
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(program->getUniformFlags(),
              GLProgram::FLAG_USES_P | GLProgram::FLAG_USES_MV | GLProgram::FLAG_USES_MVP | GLProgram::FLAG_USES_NORMAL);

    Director* director = Director::getInstance();
    Mat4 projection;
    // Matrices are column-major: m[0], m[5] and m[10] are the x, y and z scales, and m[12] is the
    // x translation.
    projection.m[0] = 2.0f;
    projection.m[5] = 3.0f;
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, projection);
    Mat4 modelView;
    modelView.m[0] = 4.0f;  // scale x by 4
    modelView.m[10] = 0.5f; // scale z by 1/2
    modelView.m[12] = 10.0f;
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, modelView);

    program->use();
    program->setUniformsForBuiltins();
    const GLuint name = program->getProgram();
    auto p = uniformFloats(name, program->getBuiltInUniformLocation(GLProgram::UNIFORM_P_MATRIX), 16);
    auto mv = uniformFloats(name, program->getBuiltInUniformLocation(GLProgram::UNIFORM_MV_MATRIX), 16);
    auto mvp = uniformFloats(name, program->getBuiltInUniformLocation(GLProgram::UNIFORM_MVP_MATRIX), 16);
    // A mat3, hence nine floats. The scales 4, 1 and 0.5 invert to 0.25, 1 and 2, and the
    // translation of 10 has no place in it. These values are exact in binary, which allows the
    // comparison without a tolerance.
    auto normal = uniformFloats(name, program->getBuiltInUniformLocation(GLProgram::UNIFORM_NORMAL_MATRIX), 9);
    EXPECT_EQ(p, std::vector<float>(projection.m, projection.m + 16));
    EXPECT_EQ(mv, std::vector<float>(modelView.m, modelView.m + 16));
    // The order matters: the model-view applies first. The x scale becomes 2 * 4 = 8 and the x
    // translation 2 * 10 = 20; the reverse order would leave the translation at 10.
    Mat4 product = projection * modelView;
    EXPECT_EQ(mvp, std::vector<float>(product.m, product.m + 16));
    // Inverse transpose of the scale, translation dropped.
    EXPECT_EQ(normal, (std::vector<float>{0.25f, 0, 0, 0, 1, 0, 0, 0, 2}));

    // Same matrices again: the value cache lets nothing through.
    GL::resetStats();
    // This overload takes the model-view as an argument, where the call above used the director's.
    // The shader reads no time or random uniform, whose values could change between calls, so zero
    // uploads can be expected.
    program->setUniformsForBuiltins(modelView);
    EXPECT_EQ(GL::stats().uniformUploads, 0u);
}

TEST_F(GLProgramTest, TimeUniformsFollowTheDirectorsFrames)
{
    const char* fragment = "void main() { gl_FragColor = CC_Time + CC_SinTime + CC_CosTime + CC_Random01; }\n";
    GLProgram* program = GLProgram::createWithByteArrays(kProgramVertex, fragment);
    ASSERT_NE(program, nullptr);
    // Masked, because the vertex shader also sets the MVP bit.
    EXPECT_EQ(program->getUniformFlags() & (GLProgram::FLAG_USES_TIME | GLProgram::FLAG_USES_RANDOM),
              GLProgram::FLAG_USES_TIME | GLProgram::FLAG_USES_RANDOM);

    // 16 frames at half a second each: t = 8.
    Director* director = Director::getInstance();
    director->setClock(corvid::test::steppingClock(1000 * 1000000LL, 1000000));
    director->setAnimationInterval(0.5);
    director->drawScene(); // sets the clock's start
    // Waits on the director's frame count and not on the number of calls, since a call to
    // drawScene need not advance it by a frame. The assertion after the loop makes sure the count
    // is exactly 16, which t = 8 depends on.
    while (director->getTotalFrames() < 16)
        director->drawScene();
    ASSERT_EQ(director->getTotalFrames(), 16u);

    program->use();
    program->setUniformsForBuiltins(Mat4());
    const GLuint name = program->getProgram();
    const float t = 8.0f;
    // With t = 8 the expected vector is {0.8, 8, 16, 32}.
    EXPECT_EQ(uniformFloats(name, program->getBuiltInUniformLocation(GLProgram::UNIFORM_TIME), 4),
              (std::vector<float>{t / 10, t, 2 * t, 4 * t}));
    // The first three components are plain fractions of the time, 8/8, 8/4 and 8/2; the sine
    // itself is in the last one. The cosine vector below has the same layout.
    EXPECT_EQ(uniformFloats(name, program->getBuiltInUniformLocation(GLProgram::UNIFORM_SIN_TIME), 4),
              (std::vector<float>{1, 2, 4, std::sin(t)}));
    EXPECT_EQ(uniformFloats(name, program->getBuiltInUniformLocation(GLProgram::UNIFORM_COS_TIME), 4),
              (std::vector<float>{1, 2, 4, std::cos(t)}));
    // The values cannot be predicted, so their range is checked: 0 is allowed and 1 is not. The
    // helper's negative fill value would fail the lower bound if GL had written nothing.
    for (float r : uniformFloats(name, program->getBuiltInUniformLocation(GLProgram::UNIFORM_RANDOM01), 4)) {
        EXPECT_GE(r, 0.0f);
        EXPECT_LT(r, 1.0f);
    }
}

} // namespace
