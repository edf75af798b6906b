// Engine configuration: build keys, GPU gathering through a fake GL reader,
// capability queries, defaults, config dictionaries and the text dump.
#include "base/Configuration.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>

using namespace cc;

namespace {

// A GPU that answers from tables; names it does not know give null texts and
// leave integers untouched, as drivers do.
struct FakeGPU {
    // The text callback hands out pointers into these stored strings, so an entry must not change
    // while a caller still holds its text.
    std::map<unsigned int, std::string> strings;
    std::map<unsigned int, int> integers;
    // Both callbacks record the name before the lookup, so a query the GPU cannot answer is still
    // listed here.
    std::set<unsigned int> asked;

    // The callbacks capture this object by pointer, so the FakeGPU has to stay alive and in place
    // for as long as the reader may be called. That is why tests keep it in a local variable and
    // call reader() on that.
    Configuration::GLReader reader()
    {
        Configuration::GLReader r;
        r.getString = [this](unsigned int name) -> const unsigned char* {
            asked.insert(name);
            auto it = strings.find(name);
            return it == strings.end() ? nullptr : reinterpret_cast<const unsigned char*>(it->second.c_str());
        };
        r.getIntegerv = [this](unsigned int name, int* value) {
            asked.insert(name);
            auto it = integers.find(name);
            // For an unknown name nothing is written, so whatever the caller had in its variable
            // before the call comes through as the answer.
            if (it != integers.end())
                *value = it->second;
        };
        return r;
    }
};

// Gives the same texts and limits each time and leaves just the extension list to the caller, so
// differences between tests come from that list alone.
FakeGPU typicalGPU(const std::string& extensions)
{
    FakeGPU gpu;
    gpu.strings = {{0x1F00, "Mesa"}, {0x1F01, "llvmpipe"}, {0x1F02, "OpenGL ES 2.0 Mesa"}, {0x1F03, extensions}};
    gpu.integers = {{0x0D33, 8192}, {0x8B4D, 32}, {0x8D57, 4}};
    return gpu;
}

// The "key: value" lines of a one-level dump.
std::set<std::string> dumpLines(const std::string& info)
{
    // A set ignores the order of the dump and folds equal lines into one. A line such as
    // "\tengine.build_type: RELEASE" is kept without its tab, while the brace lines do not start
    // with a tab and are dropped.
    std::set<std::string> lines;
    std::istringstream in(info);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty() && line[0] == '\t')
            lines.insert(line.substr(1));
    return lines;
}

class ConfigurationTest : public ::testing::Test {
protected:
    // A reader installed by a test points at a FakeGPU local to that test's body, which is gone by
    // now. Replacing it with an empty reader, besides dropping the instance, keeps the next test
    // from gathering through it.
    void TearDown() override
    {
        Configuration::destroyInstance();
        Configuration::setGLReader({});
    }
};

} // namespace

TEST_F(ConfigurationTest, FreshConfigurationHasOnlyBuildFacts)
{
    Configuration* config = Configuration::getInstance();
    EXPECT_EQ(config, Configuration::getInstance());

    const std::string info = config->getInfo();
    EXPECT_EQ('\n', info.front());
    EXPECT_EQ((std::set<std::string>{
                  "engine.version: corvid 3.3",
                  "engine.compiled_with_profiler: false",
                  "engine.compiled_with_gl_state_cache: true",
                  "engine.build_type: RELEASE",
              }),
        dumpLines(info));
    EXPECT_NE(std::string::npos, info.find("{\n"));
    EXPECT_EQ("}\n", info.substr(info.size() - 2));

    // Before any GPU information, every capability is off.
    EXPECT_EQ(0, config->getMaxTextureSize());
    EXPECT_EQ(0, config->getMaxTextureUnits());
    EXPECT_FALSE(config->supportsNPOT());
    EXPECT_FALSE(config->supportsPVRTC());
    EXPECT_FALSE(config->supportsETC());
    EXPECT_FALSE(config->supportsS3TC());
    EXPECT_FALSE(config->supportsATITC());
    EXPECT_FALSE(config->supportsBGRA8888());
    EXPECT_FALSE(config->supportsShareableVAO());
    // Nearly all extension names contain this prefix, so a miss shows that no list has been stored
    // yet.
    EXPECT_FALSE(config->checkForGLExtension("GL_"));
    // The light limits do not come from the GPU: they start at 1, unlike the capabilities above,
    // which start at 0 or false.
    EXPECT_EQ(1, config->getMaxSupportDirLightInShader());
    EXPECT_EQ(1, config->getMaxSupportPointLightInShader());
    EXPECT_EQ(1, config->getMaxSupportSpotLightInShader());
}

TEST_F(ConfigurationTest, DirectorKeysFallBackToDefaults)
{
    Configuration* config = Configuration::getInstance();
    const Value sixty(60);
    // Comparing addresses shows that a missing key returns the caller's own default by reference,
    // not a copy. The default must therefore outlive any use of the returned reference.
    EXPECT_EQ(&sixty, &config->getValue("engine.fps", sixty));
    EXPECT_EQ(60, config->getValue("engine.fps", sixty).asInt());
    // With no default given, a missing key yields a null Value, which is how callers can tell it
    // from a stored one.
    EXPECT_TRUE(config->getValue("engine.display_fps").isNull());
    EXPECT_EQ("RELEASE", config->getValue("engine.build_type", Value("x")).asString());

    config->setValue("engine.fps", Value(30));
    EXPECT_EQ(30, config->getValue("engine.fps", sixty).asInt());

    // A new instance after destroyInstance starts over.
    Configuration::destroyInstance();
    // The old pointer is dead after destroyInstance, so the instance is fetched again. The 30 set
    // above is gone and the default of 60 shows through.
    EXPECT_EQ(60, Configuration::getInstance()->getValue("engine.fps", sixty).asInt());
}

TEST_F(ConfigurationTest, GatherGPUInfoFillsKeysAndFields)
{
    // The two literals join into one string, and the space at the end of the first keeps the names
    // on either side apart.
    FakeGPU gpu = typicalGPU("GL_EXT_texture_compression_s3tc GL_OES_vertex_array_object "
                             "GL_OES_compressed_ETC1_RGB8_texture GL_EXT_discard_framebuffer");
    Configuration* config = Configuration::getInstance();
    config->gatherGPUInfo(gpu.reader());

    EXPECT_EQ("Mesa", config->getValue("gl.vendor").asString());
    EXPECT_EQ("llvmpipe", config->getValue("gl.renderer").asString());
    EXPECT_EQ("OpenGL ES 2.0 Mesa", config->getValue("gl.version").asString());
    EXPECT_EQ(8192, config->getMaxTextureSize());
    EXPECT_EQ(Value(8192), config->getValue("gl.max_texture_size"));
    EXPECT_EQ(32, config->getMaxTextureUnits());
    EXPECT_EQ(Value(32), config->getValue("gl.max_texture_units"));
    EXPECT_EQ(4, config->getMaxSamplesAllowed());
    EXPECT_EQ(Value(4), config->getValue("gl.max_samples_allowed"));

    // Each row pairs the value expected under the key with what the matching getter returned after
    // the gathering. The ETC1 row holds a plain true instead, because supportsETC() differs from
    // the stored key and is checked on its own below.
    const struct {
        const char* key;
        bool expected;
        bool field;
    } flags[] = {
        {"gl.supports_ETC1", true, true},
        {"gl.supports_S3TC", true, config->supportsS3TC()},
        {"gl.supports_ATITC", false, config->supportsATITC()},
        {"gl.supports_PVRTC", false, config->supportsPVRTC()},
        {"gl.supports_NPOT", true, config->supportsNPOT()},
        {"gl.supports_BGRA8888", false, config->supportsBGRA8888()},
        {"gl.supports_discard_framebuffer", true, config->supportsDiscardFramebuffer()},
        {"gl.supports_vertex_array_object", true, config->supportsShareableVAO()},
    };
    for (const auto& flag : flags) {
        SCOPED_TRACE(flag.key);
        const Value& stored = config->getValue(flag.key);
        // The type is checked first so that a stored false cannot be confused with a missing key,
        // which comes back as a null Value.
        ASSERT_EQ(Value::Type::BOOLEAN, stored.getType());
        EXPECT_EQ(flag.expected, stored.asBool());
        EXPECT_EQ(flag.expected, flag.field);
    }
    // ETC1 is reported but never used on this platform.
    EXPECT_FALSE(config->supportsETC());
    // Plain substring search over the whole string.
    EXPECT_TRUE(config->checkForGLExtension("s3tc GL_OES"));
    EXPECT_FALSE(config->checkForGLExtension("GL_IMG"));

    // 4 build keys + 3 texts + 3 integers + 8 flags.
    EXPECT_EQ(18u, dumpLines(config->getInfo()).size());
}

TEST_F(ConfigurationTest, SilentDriverGivesEmptyTextsAndNoExtensions)
{
    FakeGPU gpu; // knows nothing
    Configuration* config = Configuration::getInstance();
    config->gatherGPUInfo(gpu.reader());
    EXPECT_EQ(Value(""), config->getValue("gl.vendor"));
    EXPECT_EQ(Value(""), config->getValue("gl.renderer"));
    EXPECT_EQ(Value(""), config->getValue("gl.version"));
    // The driver wrote nothing, so this 0 is the value the query variable held before the call.
    EXPECT_EQ(Value(0), config->getValue("gl.max_samples_allowed"));
    EXPECT_EQ(0, config->getMaxTextureSize());
    EXPECT_FALSE(config->checkForGLExtension(""));
    EXPECT_FALSE(config->supportsShareableVAO());
    // This flag does not depend on the extension list: it is false on a fresh configuration and
    // true once information has been gathered, even from a driver that answers nothing.
    EXPECT_TRUE(config->supportsNPOT());
    // The comparison is exact: four text names and three integer names. Gathering one more value,
    // or dropping one, fails here and the set has to be changed along with it.
    EXPECT_EQ((std::set<unsigned int>{0x1F00, 0x1F01, 0x1F02, 0x1F03, 0x0D33, 0x8B4D, 0x8D57}), gpu.asked);

    // A later view on another GPU replaces what was learnt.
    FakeGPU second = typicalGPU("GL_IMG_texture_compression_pvrtc GL_IMG_texture_format_BGRA888 GL_AMD_compressed_ATC_texture");
    config->gatherGPUInfo(second.reader());
    EXPECT_TRUE(config->supportsPVRTC());
    EXPECT_TRUE(config->supportsBGRA8888());
    EXPECT_TRUE(config->supportsATITC());
    EXPECT_FALSE(config->supportsS3TC());
    EXPECT_EQ(Value("Mesa"), config->getValue("gl.vendor"));
}

TEST_F(ConfigurationTest, InstalledReaderIsUsedByPlainGather)
{
    Configuration* config = Configuration::getInstance();
    {
        // The capture is scoped to this block, so it covers just the gathering without a reader.
        // That call logs a message and leaves the gl keys unset, which the null vendor shows.
        corvid::test::LogCapture capture;
        config->gatherGPUInfo();
        EXPECT_TRUE(capture.contains("no GL reader installed"));
        EXPECT_TRUE(config->getValue("gl.vendor").isNull());
    }
    FakeGPU gpu = typicalGPU("GL_OES_vertex_array_object");
    // The reader is installed statically, not passed in, so the FakeGPU above must still exist
    // when the plain gatherGPUInfo() below calls it.
    Configuration::setGLReader(gpu.reader());
    config->gatherGPUInfo();
    EXPECT_EQ(8192, config->getMaxTextureSize());
    EXPECT_TRUE(config->supportsShareableVAO());
}
