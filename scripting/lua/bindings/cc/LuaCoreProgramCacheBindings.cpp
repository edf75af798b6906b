// Lua classes of shader programs, the program cache and the texture cache.
//
// Programs, images and textures handed to the caches must be live objects:
// nil is refused rather than stored or looked up as nothing.

#include "lua/bindings/cc/LuaCoreGridCameraRows.h"

#include "platform/Image.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

namespace cc {
namespace lua {

namespace {

// ---- cc.GLProgram ----

constexpr void (GLProgram::*programBuiltins0)() = &GLProgram::setUniformsForBuiltins;
// Takes the matrix from the caller. The two overloads differ in argument count, so the row can
// choose by count alone.
constexpr void (GLProgram::*programBuiltins1)(const Mat4&) = &GLProgram::setUniformsForBuiltins;

// A program made with the constructor has to be taken through its steps by the script. OpenGL
// applies attribute bindings when a program is linked, so bindAttribLocation belongs before link.
// Uniform locations exist only in a linked program, so updateUniforms belongs after it, and use
// comes last. setUniformLocationI32 is the Lua name of setUniformLocationWith1i, and named() keeps
// the C++ name in the texts.
const MethodRow kGLProgramRows[] = {
    constructorRow<GLProgram>("cc.GLProgram:GLProgram", "lua_cc_GLProgram_constructor"),
    row<SINGLE>("createWithByteArrays", S<&GLProgram::createWithByteArrays>{}),
    row<SINGLE>("createWithFilenames", S<&GLProgram::createWithFilenames>{}),
    row<SINGLE>("initWithByteArrays", M<&GLProgram::initWithByteArrays>{}),
    row<SINGLE>("initWithFilenames", M<&GLProgram::initWithFilenames>{}),
    row<SINGLE>("link", M<&GLProgram::link>{}),
    row<SINGLE>("updateUniforms", M<&GLProgram::updateUniforms>{}),
    row<SINGLE>("use", M<&GLProgram::use>{}),
    row<SINGLE>("reset", M<&GLProgram::reset>{}),
    row<SINGLE>("getVertexShaderLog", M<&GLProgram::getVertexShaderLog>{}),
    row<SINGLE>("getFragmentShaderLog", M<&GLProgram::getFragmentShaderLog>{}),
    row<OVERLOADED, 0>("setUniformsForBuiltins", M<programBuiltins0>{}, M<programBuiltins1>{}),
    row<SINGLE>("setUniformLocationI32", M<&GLProgram::setUniformLocationWith1i>{})
        .named("cc.GLProgram:setUniformLocationWith1i", "lua_cc_GLProgram_setUniformLocationWith1i"),
    row<SINGLE>("bindAttribLocation", M<&GLProgram::bindAttribLocation>{}),
    row<SINGLE>("getAttribLocation", M<&GLProgram::getAttribLocation>{}),
};

// ---- cc.GLProgramCache ----

const MethodRow kGLProgramCacheRows[] = {
    constructorRow<GLProgramCache>("cc.GLProgramCache:GLProgramCache", "lua_cc_GLProgramCache_constructor"),
    row<SINGLE>("getInstance", S<&GLProgramCache::getInstance>{}),
    row<SINGLE>("destroyInstance", S<&GLProgramCache::destroyInstance>{}),
    row<SINGLE>("addGLProgram", M<&GLProgramCache::addGLProgram>{}),
    row<SINGLE>("getGLProgram", M<&GLProgramCache::getGLProgram>{}),
    row<SINGLE>("loadDefaultGLPrograms", M<&GLProgramCache::loadDefaultGLPrograms>{}),
    row<SINGLE>("reloadDefaultGLPrograms", M<&GLProgramCache::reloadDefaultGLPrograms>{}),
};

// ---- cc.TextureCache ----

constexpr Texture2D* (TextureCache::*cacheAddImageFile)(const std::string&) = &TextureCache::addImage;
// Takes an image already in memory. There is no path to serve as the key, so the caller names one,
// and getTextureForKey and removeTextureForKey are then called with that same string.
constexpr Texture2D* (TextureCache::*cacheAddImageKeyed)(Image*, const std::string&) = &TextureCache::addImage;

// addImage("a.png") has one argument and runs cacheAddImageFile; addImage(image, "hero") has two
// and runs cacheAddImageKeyed. The image is a plain pointer, so nil in its place raises an error
// and does not reach the cache. removeTexture takes the texture object, while removeTextureForKey
// takes the string.
const MethodRow kTextureCacheRows[] = {
    constructorRow<TextureCache>("cc.TextureCache:TextureCache", "lua_cc_TextureCache_constructor"),
    row<OVERLOADED, 1>("addImage", M<cacheAddImageFile>{}, M<cacheAddImageKeyed>{}),
    row<SINGLE>("getTextureForKey", M<&TextureCache::getTextureForKey>{}),
    row<SINGLE>("reloadTexture", M<&TextureCache::reloadTexture>{}),
    row<SINGLE>("removeTexture", M<&TextureCache::removeTexture>{}),
    row<SINGLE>("removeTextureForKey", M<&TextureCache::removeTextureForKey>{}),
    row<SINGLE>("removeAllTextures", M<&TextureCache::removeAllTextures>{}),
    row<SINGLE>("removeUnusedTextures", M<&TextureCache::removeUnusedTextures>{}),
    row<SINGLE>("unbindImageAsync", M<&TextureCache::unbindImageAsync>{}),
    row<SINGLE>("unbindAllImageAsync", M<&TextureCache::unbindAllImageAsync>{}),
    row<SINGLE>("getDescription", M<&TextureCache::getDescription>{}),
    row<SINGLE>("getCachedTextureInfo", M<&TextureCache::getCachedTextureInfo>{}),
    row<SINGLE>("waitForQuit", M<&TextureCache::waitForQuit>{}),
};

} // namespace

// Appends three classes, all below cc.Ref, so scripts hold them as reference-counted objects.
void declareProgramCacheClasses(std::vector<ClassDecl>& out)
{
    // The hand-written rows are attached to the finished declaration, apart from the table above,
    // so a method belongs in one of the two sets.
    out.push_back(declareClass<GLProgram>("cc.Ref", kGLProgramRows).withHandRows(kGLProgramHandRows));
    // Has no hand-written rows; the table above is its whole list of own methods.
    out.push_back(declareClass<GLProgramCache>("cc.Ref", kGLProgramCacheRows));
    out.push_back(declareClass<TextureCache>("cc.Ref", kTextureCacheRows).withHandRows(kTextureCacheHandRows));
}

} // namespace lua
} // namespace cc
