// Lua classes of shader programs, the program cache and the texture cache.

#include "lua/bindings/cc/LuaCoreClassRows.h"

#include "renderer/GLProgram.h"
#include "renderer/TextureCache.h"

namespace cc {
namespace lua {

void declareProgramCacheClasses(std::vector<ClassDecl>& out)
{
    out.push_back(declareClass<GLProgram>("cc.Ref", kGLProgramHandRows));
    out.push_back(declareClass<TextureCache>("cc.Ref", kTextureCacheHandRows));
}

} // namespace lua
} // namespace cc
