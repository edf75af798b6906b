#pragma once
// The process-wide table from program name to GLProgram. On first use it
// builds the 21 built-in programs; after the GL context was recreated it
// rebuilds them in place (the objects keep their identity). Scripts and
// nodes may add programs of their own under their own names.
//
// Main (GL) thread only.

#include "base/Ref.h"

#include <cstddef>
#include <string>
#include <unordered_map>

namespace cc {

class GLProgram;

class GLProgramCache : public Ref {
public:
    // Built-in program types, in the order they are made and rebuilt.
    enum class BuiltInType : int {
        POSITION_TEXTURE_COLOR = 0,
        POSITION_TEXTURE_COLOR_NO_MVP,
        POSITION_TEXTURE_COLOR_ALPHA_TEST,
        POSITION_TEXTURE_COLOR_ALPHA_TEST_NO_MV,
        POSITION_COLOR,
        POSITION_COLOR_NO_MVP,
        POSITION_TEXTURE,
        POSITION_TEXTURE_U_COLOR,
        POSITION_TEXTURE_A8_COLOR,
        POSITION_U_COLOR,
        POSITION_LENGTH_TEXTURE_COLOR,
        LABEL_DISTANCEFIELD_NORMAL,
        LABEL_DISTANCEFIELD_GLOW,
        LABEL_NORMAL,
        LABEL_OUTLINE,
        THREE_D_POSITION,
        THREE_D_POSITION_TEXTURE,
        THREE_D_SKINPOSITION_TEXTURE,
        THREE_D_POSITION_NORMAL,
        THREE_D_POSITION_NORMAL_TEXTURE,
        THREE_D_SKINPOSITION_NORMAL_TEXTURE,
        COUNT,
    };
    static constexpr int BUILT_IN_COUNT = static_cast<int>(BuiltInType::COUNT);

    // Name of built-in type n (0 to 20), null outside.
    static const char* builtInName(int type);

    // Creates the cache and its built-in programs on first use (needs a
    // current GL context).
    static GLProgramCache* getInstance();
    static void destroyInstance();

    GLProgramCache();
    ~GLProgramCache() override;

    // Builds every built-in program and stores it under its name (an
    // existing entry of that name is kept).
    void loadDefaultGLPrograms();
    // Builds built-in type `type` into `program` (init, link, uniforms). A
    // program that fails to build is logged; the caller keeps the object.
    // Returns whether it built; types outside 0 to 20 do nothing (false).
    bool loadDefaultGLProgram(GLProgram* program, int type);
    // After a context loss: resets each built-in program and builds it again
    // in the same object.
    void reloadDefaultGLPrograms();

    GLProgram* getGLProgram(const std::string& key) const;
    // Stores the program under the name (retained); the program stored there
    // before is released. Adding the program already stored changes nothing.
    void addGLProgram(GLProgram* program, const std::string& key);

    // "#define MAX_DIRECTIONAL_LIGHT_NUM n \n..." with the configuration's
    // light counts; put in front of both sources of the lit 3-D programs.
    std::string getShaderMacrosForLight() const;

    size_t size() const { return _programs.size(); }

private:
    std::unordered_map<std::string, GLProgram*> _programs;
};

} // namespace cc
