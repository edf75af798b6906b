#pragma once
// The process-wide table from program name to GLProgram. It holds the 21
// built-in programs, each built the first time it is asked for (a game
// drawing only sprites builds one or two: compiling all of them costs
// start-up time and the driver's memory for each); after the GL context was
// recreated it rebuilds those built in place (the objects keep their
// identity). Scripts and nodes may add programs of their own under their
// own names.
//
// Main (GL) thread only.

#include "base/Ref.h"

#include <cstddef>
#include <cstdint>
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
    static_assert(BUILT_IN_COUNT <= 32, "one bit per built-in program");

    // Name of built-in type n (0 to 20), null outside.
    static const char* builtInName(int type);

    // Creates the cache on first use, holding the built-in programs (each
    // built at its first lookup, which needs a current GL context).
    static GLProgramCache* getInstance();
    static void destroyInstance();

    GLProgramCache();
    ~GLProgramCache() override;

    // Builds every built-in program not built yet and stores it under its
    // name (an existing entry of that name is kept).
    void loadDefaultGLPrograms();
    // Builds built-in type `type` into `program` (init, link, uniforms). A
    // program that fails to build is logged; the caller keeps the object.
    // Returns whether it built; types outside 0 to 20 do nothing (false).
    bool loadDefaultGLProgram(GLProgram* program, int type);
    // After a context loss: resets each built-in program built so far and
    // builds it again in the same object.
    void reloadDefaultGLPrograms();

    // The program stored under the name; a built-in one is built here the
    // first time it is asked for. Null for an unknown name.
    GLProgram* getGLProgram(const std::string& key) const;
    // Stores the program under the name (retained); the program stored there
    // before is released (a built-in not built yet is never built then).
    // Adding the program already stored changes nothing.
    void addGLProgram(GLProgram* program, const std::string& key);

    // "#define MAX_DIRECTIONAL_LIGHT_NUM n \n..." with the configuration's
    // light counts; put in front of both sources of the lit 3-D programs.
    std::string getShaderMacrosForLight() const;

    // Programs held, built-in ones not built yet included.
    size_t size() const;

private:
    // Builds built-in `type` and stores it (its name has no entry).
    GLProgram* buildBuiltIn(int type);
    // The built-in type named `key` while it is not built yet, else -1.
    int unbuiltType(const std::string& key) const;

    std::unordered_map<std::string, GLProgram*> _programs;
    // One bit per built-in type held but not built yet.
    uint32_t _unbuilt = 0;
};

} // namespace cc
