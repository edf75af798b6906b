/*
 * Turns the table of built-in shader pairs into programs on demand and keeps them, with programs
 * added by callers, in one map by name. A built-in starts as a bit in _unbuilt; a lookup that
 * misses the map tries those bits, and a match clears the bit, builds the program and stores it.
 * Adding a program under a built-in's name clears the bit too, so a name is not held both as a bit
 * and as an entry. After a context loss the stored objects are reset and go through the same build
 * step again, which keeps pointers to them valid.
 */
#include "renderer/GLProgramCache.h"
#include "base/MainLoop.h"

#include "base/Configuration.h"
#include "base/Log.h"
#include "renderer/GLProgram.h"
#include "renderer/ccShaders.h"

#include <cstdio>

namespace cc {

namespace {

GLProgramCache* s_sharedGLProgramCache = nullptr;

// The fields hold addresses of string pointers, not the strings themselves, so the table reads the
// names and sources only when used and does not depend on when they are initialised.
struct BuiltIn {
    const char* const* name; // points at the GLProgram constant
    const char* const* vertex;
    const char* const* fragment;
    // When true, the light-count macros go in front of both sources before they are compiled.
    bool lights;
};

// Indexed by BuiltInType, so the rows must stay in the order of that enum. A row left out at the
// end would be filled with null pointers, which builtInName dereferences.
const BuiltIn kBuiltIns[GLProgramCache::BUILT_IN_COUNT] = {
    {&GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR, &shaders::positionTextureColor_vert, &shaders::positionTextureColor_frag, false},
    {&GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP, &shaders::positionTextureColor_noMVP_vert, &shaders::positionTextureColor_frag, false},
    {&GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST, &shaders::positionTextureColor_vert, &shaders::positionTextureColorAlphaTest_frag, false},
    {&GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV, &shaders::positionTextureColor_noMVP_vert, &shaders::positionTextureColorAlphaTest_frag, false},
    {&GLProgram::SHADER_NAME_POSITION_COLOR, &shaders::positionColor_vert, &shaders::positionColor_frag, false},
    {&GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP, &shaders::positionTextureColor_noMVP_vert, &shaders::positionColor_frag, false},
    {&GLProgram::SHADER_NAME_POSITION_TEXTURE, &shaders::positionTexture_vert, &shaders::positionTexture_frag, false},
    {&GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR, &shaders::positionTexture_vert, &shaders::positionTexture_uColor_frag, false},
    {&GLProgram::SHADER_NAME_POSITION_TEXTURE_A8_COLOR, &shaders::positionTextureColor_vert, &shaders::positionTextureA8Color_frag, false},
    {&GLProgram::SHADER_NAME_POSITION_U_COLOR, &shaders::position_uColor_vert, &shaders::positionColor_frag, false},
    {&GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR, &shaders::positionLengthTextureColor_vert, &shaders::positionLengthTextureColor_frag, false},
    {&GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL, &shaders::positionTextureColor_vert, &shaders::labelDistanceFieldNormal_frag, false},
    {&GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW, &shaders::positionTextureColor_vert, &shaders::labelDistanceFieldGlow_frag, false},
    {&GLProgram::SHADER_NAME_LABEL_NORMAL, &shaders::positionTextureColor_vert, &shaders::labelNormal_frag, false},
    {&GLProgram::SHADER_NAME_LABEL_OUTLINE, &shaders::positionTextureColor_vert, &shaders::labelOutline_frag, false},
    {&GLProgram::SHADER_3D_POSITION, &shaders::position3D_vert, &shaders::color3D_frag, false},
    {&GLProgram::SHADER_3D_POSITION_TEXTURE, &shaders::position3D_vert, &shaders::colorTexture3D_frag, false},
    {&GLProgram::SHADER_3D_SKINPOSITION_TEXTURE, &shaders::skinPosition3D_vert, &shaders::colorTexture3D_frag, false},
    {&GLProgram::SHADER_3D_POSITION_NORMAL, &shaders::positionNormal3D_vert, &shaders::colorNormal3D_frag, true},
    {&GLProgram::SHADER_3D_POSITION_NORMAL_TEXTURE, &shaders::positionNormal3D_vert, &shaders::colorNormalTexture3D_frag, true},
    {&GLProgram::SHADER_3D_SKINPOSITION_NORMAL_TEXTURE, &shaders::skinPositionNormal3D_vert, &shaders::colorNormalTexture3D_frag, true},
};

} // namespace

const char* GLProgramCache::builtInName(int type)
{
    return type >= 0 && type < BUILT_IN_COUNT ? *kBuiltIns[type].name : nullptr;
}

GLProgramCache* GLProgramCache::getInstance()
{
    if (!s_sharedGLProgramCache) {
        s_sharedGLProgramCache = new (std::nothrow) GLProgramCache();
        if (s_sharedGLProgramCache) {
            // One set bit per type: (1 << 21) - 1 = 0x1FFFFF, bits 0 to 20. It is set here and not
            // in the constructor, so a cache constructed directly starts with no pending
            // built-ins.
            s_sharedGLProgramCache->_unbuilt = (1u << BUILT_IN_COUNT) - 1;
            // The director's end destroys the cache.
            MainLoop::addPurgeHook(MainLoop::Purge::END, &GLProgramCache::destroyInstance);
        }
    }
    return s_sharedGLProgramCache;
}

void GLProgramCache::destroyInstance()
{
    GLProgramCache* cache = s_sharedGLProgramCache;
    // Cleared before the release, so code run by the destructors cannot get the dying cache back
    // from getInstance.
    s_sharedGLProgramCache = nullptr;
    if (cache)
        cache->release();
}

GLProgramCache::GLProgramCache()
{
    _programs.max_load_factor(1.0f);
}

// Gives up the one reference held per entry; a program retained elsewhere outlives the cache.
GLProgramCache::~GLProgramCache()
{
    for (auto& entry : _programs) {
        if (entry.second)
            entry.second->release();
    }
    _programs.clear();
}

void GLProgramCache::loadDefaultGLPrograms()
{
    for (int type = 0; type < BUILT_IN_COUNT; ++type) {
        // Never replaces an entry already stored under the name.
        if (_programs.count(builtInName(type)) == 0)
            buildBuiltIn(type);
    }
}

GLProgram* GLProgramCache::buildBuiltIn(int type)
{
    // The bit goes as the entry comes, so size() stays the same across a build.
    _unbuilt &= ~(1u << type);
    auto* program = new (std::nothrow) GLProgram();
    if (!program)
        return nullptr;
    loadDefaultGLProgram(program, type);
    // The cache keeps the construction reference.
    _programs.emplace(builtInName(type), program);
    return program;
}

// Counts entries plus pending bits: with 2 built-ins built and 1 program added by a caller, that
// is 3 + 19 = 22.
size_t GLProgramCache::size() const { return _programs.size() + size_t(__builtin_popcount(_unbuilt)); }

// The steps must run in this order: compile, extra attribute binding, link, uniform lookup. The
// program must be fresh or just reset.
bool GLProgramCache::loadDefaultGLProgram(GLProgram* program, int type)
{
    if (!program || type < 0 || type >= BUILT_IN_COUNT)
        return false;
    const BuiltIn& builtIn = kBuiltIns[type];

    bool built;
    if (builtIn.lights) {
        std::string lights = getShaderMacrosForLight();
        std::string vertex = lights + *builtIn.vertex;
        std::string fragment = lights + *builtIn.fragment;
        built = program->initWithByteArrays(vertex.c_str(), fragment.c_str());
    } else {
        built = program->initWithByteArrays(*builtIn.vertex, *builtIn.fragment);
    }
    // The name aVertex is not among the engine's attribute names that link() binds, so it is tied
    // to location 0 by hand. GL applies a binding at the next link, so this must come before
    // link().
    if (type == static_cast<int>(BuiltInType::POSITION_U_COLOR))
        program->bindAttribLocation("aVertex", GLProgram::VERTEX_ATTRIB_POSITION);
    // A failure is already logged by the program with GL's info log; the
    // object stays in the cache so that callers find it by name.
    built = program->link() && built;
    program->updateUniforms();
    if (!built)
        log("GLProgramCache: built-in program %s could not be built", builtInName(type));
    return built;
}

// Built-ins still pending have no entry and are skipped; their first lookup builds them in the new
// context. Each rebuild links again, and GLProgramState objects see the changed link generation
// and move their values to the new records.
void GLProgramCache::reloadDefaultGLPrograms()
{
    for (int type = 0; type < BUILT_IN_COUNT; ++type) {
        auto it = _programs.find(builtInName(type));
        GLProgram* program = it != _programs.end() ? it->second : nullptr;
        if (!program)
            continue;
        program->reset();
        loadDefaultGLProgram(program, type);
    }
}

// The pointer returned is not retained for the caller, who must retain it to keep it beyond the
// cache's own reference.
GLProgram* GLProgramCache::getGLProgram(const std::string& key) const
{
    auto it = _programs.find(key);
    if (it != _programs.end())
        return it->second;
    const int type = unbuiltType(key);
    // Filling the table on first lookup does not change what the cache
    // holds, only when it is built.
    return type >= 0 ? const_cast<GLProgramCache*>(this)->buildBuiltIn(type) : nullptr;
}

int GLProgramCache::unbuiltType(const std::string& key) const
{
    // bits &= bits - 1 drops the lowest set bit and the count of trailing zeros gives its type.
    // For 10100 in binary this visits type 2, leaves 10000, visits type 4 and ends at 0.
    for (uint32_t bits = _unbuilt; bits; bits &= bits - 1) {
        const int type = __builtin_ctz(bits);
        if (key == builtInName(type))
            return type;
    }
    return -1;
}

// A null program removes the entry under the key, and for a pending built-in clears its bit, so
// later lookups of that name give null.
void GLProgramCache::addGLProgram(GLProgram* program, const std::string& key)
{
    if (const int type = unbuiltType(key); type >= 0)
        _unbuilt &= ~(1u << type);
    auto it = _programs.find(key);
    if (it != _programs.end()) {
        if (it->second == program)
            return;
        GLProgram* old = it->second;
        // Erased before the release, so the map does not hold a pointer to a program that may be
        // destroyed below.
        _programs.erase(it);
        // Retain the new one first: releasing the old one may run arbitrary
        // destructors.
        if (program)
            program->retain();
        if (old)
            old->release();
    } else if (program) {
        program->retain();
    }
    if (program)
        _programs[key] = program;
}

// The newline before each #define keeps the directive on a line of its own whatever text precedes
// it. The fixed text is 98 characters and three ints add at most 33, so 256 bytes are enough.
std::string GLProgramCache::getShaderMacrosForLight() const
{
    Configuration* conf = Configuration::getInstance();
    char text[256];
    std::snprintf(text, sizeof(text),
                  "\n#define MAX_DIRECTIONAL_LIGHT_NUM %d \n"
                  "\n#define MAX_POINT_LIGHT_NUM %d \n"
                  "\n#define MAX_SPOT_LIGHT_NUM %d \n",
                  conf->getMaxSupportDirLightInShader(), conf->getMaxSupportPointLightInShader(),
                  conf->getMaxSupportSpotLightInShader());
    return text;
}

} // namespace cc
