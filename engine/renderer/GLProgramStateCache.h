#pragma once
// One shared GLProgramState per GLProgram. The cache holds the only
// reference of each state it makes; destroyInstance releases them all.
//
// Main (GL) thread only.

#include <cstddef>
#include <unordered_map>

namespace cc {

class GLProgram;
class GLProgramState;

class GLProgramStateCache {
public:
    static GLProgramStateCache* getInstance();
    static void destroyInstance();

    // The shared state of the program, made on first request (not
    // autoreleased: the cache owns it). Null for a null program.
    GLProgramState* getGLProgramState(GLProgram* program);
    // Releases every shared state.
    void removeAllGLProgramState();
    size_t size() const { return _glProgramStates.size(); }

private:
    GLProgramStateCache();
    ~GLProgramStateCache();

    std::unordered_map<GLProgram*, GLProgramState*> _glProgramStates;
};

} // namespace cc
