// The custom filter (shaders and values from a JSON text) and the mask
// filter (a composition drawn off screen and given to the sprite).

#include "drawing/Filter.h"
#include "drawing/FilterSupport.h"
#include "drawing/FilteredSprite.h"

#include "2d/drawnodes/RenderTexture.h"
#include "base/RapidJson.h"
#include "2d/Sprite.h"
#include "base/EventDispatcher.h"
#include "base/EventListenerCustom.h"
#include "base/MainLoop.h"
#include "platform/FileUtils.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/ccShaders.h"

#include <memory>

namespace cc::extension {

using detail::newFilter;

// ---- CustomFilter ----

bool CustomFilterParameters::parse(const std::string& text, CustomFilterParameters& out)
{
    out = CustomFilterParameters();
    rapidjson::Document doc;
    if (!parseJsonDocument(doc, text) || !doc.IsObject())
        return false;
    for (auto it = doc.MemberBegin(); it != doc.MemberEnd(); ++it) {
        const std::string name(it->name.GetString(), it->name.GetStringLength());
        const rapidjson::Value& v = it->value;
        const bool vert = name == "vert";
        const bool frag = name == "frag";
        const bool shaderName = name == "shaderName";
        if (vert || frag || shaderName) {
            if (!v.IsString())
                continue;
            std::string value(v.GetString(), v.GetStringLength());
            if (vert) {
                out.hasVert = true;
                out.vert = std::move(value);
            } else if (frag) {
                out.hasFrag = true;
                out.frag = std::move(value);
            } else {
                out.hasShaderName = true;
                out.shaderName = std::move(value);
            }
            continue;
        }
        Uniform u;
        if (v.IsNumber()) {
            u.count = 1;
            u.values[0] = float(v.GetDouble());
        } else if (v.IsArray() && v.Size() >= 2 && v.Size() <= 4) {
            // An array counts only when every element is a number.
            bool numbers = true;
            for (rapidjson::SizeType i = 0; i < v.Size() && numbers; ++i) {
                numbers = v[i].IsNumber();
                if (numbers)
                    u.values[i] = float(v[i].GetDouble());
            }
            if (!numbers)
                continue;
            u.count = int(v.Size());
        } else {
            continue;
        }
        u.name = name;
        out.uniforms.push_back(std::move(u));
    }
    return true;
}

CustomFilter::CustomFilter() = default;

CustomFilter* CustomFilter::create()
{
    return newFilter<CustomFilter>();
}

CustomFilter* CustomFilter::create(const std::string& paramsJson)
{
    CustomFilter* f = newFilter<CustomFilter>();
    if (f)
        f->setParameter(paramsJson);
    return f;
}

void CustomFilter::setParameter(const std::string& paramsJson)
{
    // The previous values go in any case: a text that does not parse leaves
    // nothing to apply, and the files and the program as they were.
    CustomFilterParameters params;
    const bool ok = CustomFilterParameters::parse(paramsJson, params);
    _uniforms = std::move(params.uniforms);
    if (!ok)
        return;
    if (params.hasVert)
        _vertFile = params.vert;
    if (params.hasFrag)
        _fragFile = params.frag;
    if (params.hasShaderName) {
        _cacheName = params.shaderName;
        _shaderName = _cacheName.c_str();
    }
    ensureProgram();
}

GLProgram* CustomFilter::makeProgram()
{
    FileUtils* files = FileUtils::getInstance();
    const std::string vertSource =
        _vertFile.empty() ? std::string(shaders::positionTextureColor_noMVP_vert)
                          : files->getStringFromFile(files->fullPathForFilename(_vertFile));
    const std::string fragSource = files->getStringFromFile(files->fullPathForFilename(_fragFile));
    return GLProgram::createWithByteArrays(vertSource.c_str(), fragSource.c_str());
}

void CustomFilter::applyUniforms(GLProgram*)
{
    for (const CustomFilterParameters::Uniform& u : _uniforms) {
        const float* c = u.values;
        switch (u.count) {
        case 1:
            _programState->setUniformFloat(u.name, c[0]);
            break;
        case 2:
            _programState->setUniformVec2(u.name, Vec2(c[0], c[1]));
            break;
        case 3:
            _programState->setUniformVec3(u.name, Vec3(c[0], c[1], c[2]));
            break;
        default:
            _programState->setUniformVec4(u.name, Vec4(c[0], c[1], c[2], c[3]));
            break;
        }
    }
}

// ---- MaskFilter ----

MaskFilter::MaskFilter() = default;

MaskFilter* MaskFilter::create()
{
    return newFilter<MaskFilter>();
}

MaskFilter* MaskFilter::create(const std::string& maskName)
{
    MaskFilter* f = newFilter<MaskFilter>();
    if (f)
        f->_maskName = maskName;
    return f;
}

MaskFilter* MaskFilter::createWithSpriteFrameName(const std::string& maskName)
{
    MaskFilter* f = newFilter<MaskFilter>();
    if (f) {
        f->_maskName = maskName;
        f->_isSpriteFrame = true;
    }
    return f;
}

void MaskFilter::setParameter(const std::string& maskName)
{
    _maskName = maskName;
}

namespace {

// A composition drawn this frame, read back once the frame has rendered.
// Holds the target and the sprite until then (or until the dispatcher that
// would have run it is gone).
struct MaskComposition {
    RenderTexture* target = nullptr;
    FilteredSprite* sprite = nullptr;
    EventDispatcher* dispatcher = nullptr;
    EventListenerCustom* listener = nullptr;

    MaskComposition(RenderTexture* t, FilteredSprite* s)
        : target(t)
        , sprite(s)
    {
        target->retain();
        sprite->retain();
    }
    ~MaskComposition()
    {
        target->release();
        sprite->release();
    }
    MaskComposition(const MaskComposition&) = delete;
    MaskComposition& operator=(const MaskComposition&) = delete;

    void finish()
    {
        if (Texture2D* texture = detail::textureFromTarget(target))
            sprite->setTexture(texture);
        // Removed during the dispatch: the listener (and this closure) is
        // released once the dispatch is over.
        dispatcher->removeEventListener(listener);
    }
};

} // namespace

void MaskFilter::initSprite(FilteredSprite* sprite)
{
    if (!sprite)
        return;
    // The flag reads the other way round from its factory's name: set, the
    // mask is an image file.
    Sprite* mask = _isSpriteFrame ? Sprite::create(_maskName) : Sprite::createWithSpriteFrameName(_maskName);
    if (!mask)
        return;
    Sprite* image = Sprite::createWithSpriteFrameName("helloworld.png");
    if (!image)
        return;
    mask->setAnchorPoint(Vec2(0, 0));
    mask->setPosition(Vec2(0, 0));
    image->setAnchorPoint(Vec2(0, 0));
    image->setPosition(Vec2(0, 0));
    mask->setBlendFunc(BlendFunc{GL_ONE, GL_ZERO});
    image->setBlendFunc(BlendFunc{GL_DST_ALPHA, GL_ZERO});

    const Size size = image->getContentSize();
    RenderTexture* target = RenderTexture::create(int(size.width), int(size.height));
    if (!target)
        return;
    MainLoop* loop = MainLoop::getInstance();
    EventDispatcher* dispatcher = loop ? loop->getEventDispatcher() : nullptr;
    if (!dispatcher)
        return;

    target->begin();
    mask->visit();
    image->visit();
    target->end();

    // Read back only after the frame has drawn what was just queued.
    auto pending = std::make_shared<MaskComposition>(target, sprite);
    pending->dispatcher = dispatcher;
    pending->listener = dispatcher->addCustomEventListener(MainLoop::EVENT_AFTER_DRAW, [pending](EventCustom*) {
        std::shared_ptr<MaskComposition> keep = pending;
        keep->finish();
    });
}

} // namespace cc::extension
