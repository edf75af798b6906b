/*
 * Runs the life cycle that filters share: ensureProgram takes a program from the cache or from
 * makeProgram and retains its state, and initSprite later sends the stored values through
 * writeUniforms to applyUniforms. The base initSprite builds nothing, so ensureProgram has to run
 * first or the write is skipped. The destructor gives the retained state back.
 */
#include "drawing/Filter.h"

#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"

namespace cc::extension {

Filter::Filter() = default;

Filter::~Filter()
{
    if (_programState)
        _programState->release();
}

void Filter::initSprite(FilteredSprite* sprite)
{
    if (sprite)
        writeUniforms();
}

void Filter::draw() {}

void Filter::ensureProgram()
{
    if (_programState)
        return;
    GLProgram* program = nullptr;
    GLProgramCache* cache = GLProgramCache::getInstance();
    if (_shaderName)
        program = cache->getGLProgram(_shaderName);
    if (!program) {
        program = makeProgram();
        // A program that did not build is neither cached nor kept: the
        // filter stays without a state and a later call tries again.
        if (!program)
            return;
        if (_shaderName)
            cache->addGLProgram(program, _shaderName);
    }
    _programState = GLProgramState::getOrCreateWithGLProgram(program);
    if (_programState)
        _programState->retain();
}

GLProgram* Filter::getProgram() const
{
    return _programState ? _programState->getGLProgram() : nullptr;
}

GLProgram* Filter::makeProgram()
{
    return nullptr;
}

void Filter::applyUniforms(GLProgram*) {}

void Filter::writeUniforms()
{
    // Overrides of applyUniforms use _programState without checking it, so this test has to stay
    // in front of them.
    if (_programState)
        applyUniforms(_programState->getGLProgram());
}

void SingleFloatParamFilter::setParameter(float value)
{
    _param = value;
    ensureProgram();
}

} // namespace cc::extension
