/*
 * Collects facts about the engine build and the GL driver in one dictionary of named values, and
 * keeps the limits and features read from GL in fields as well. The shared object is made on first
 * use and starts with the engine entries alone; the GL entries appear when gatherGPUInfo runs,
 * using the functions installed with setGLReader or passed in. The extension text must be stored
 * before the feature flags are set, since most of them are searched out of it.
 */
#include "base/Configuration.h"

#include "base/Utils.h"

#include "base/Log.h"

#include <algorithm>

namespace cc {

namespace {
Configuration* s_sharedConfiguration = nullptr;
// Held outside the shared object, so it can be installed before that object exists and stays in
// place after destroyInstance.
Configuration::GLReader s_glReader;


// GL enums the configuration asks for (values of the GLES 2 headers).
constexpr unsigned int kGLVendor = 0x1F00;
constexpr unsigned int kGLRenderer = 0x1F01;
constexpr unsigned int kGLVersion = 0x1F02;
constexpr unsigned int kGLExtensions = 0x1F03;
constexpr unsigned int kGLMaxTextureSize = 0x0D33;
constexpr unsigned int kGLMaxCombinedTextureImageUnits = 0x8B4D;
constexpr unsigned int kGLMaxSamplesApple = 0x8D57;

const char* readString(const Configuration::GLReader& reader, unsigned int name)
{
    const unsigned char* text = reader.getString ? reader.getString(name) : nullptr;
    return reinterpret_cast<const char*>(text);
}

int readInteger(const Configuration::GLReader& reader, unsigned int name)
{
    // Drivers leave the target alone for names they do not know.
    int value = 0;
    if (reader.getIntegerv)
        reader.getIntegerv(name, &value);
    return value;
}
} // namespace

Configuration* Configuration::getInstance()
{
    if (!s_sharedConfiguration) {
        s_sharedConfiguration = new Configuration();
        s_sharedConfiguration->init();
    }
    return s_sharedConfiguration;
}

void Configuration::destroyInstance()
{
    if (s_sharedConfiguration) {
        Configuration* configuration = s_sharedConfiguration;
        // Cleared before the release, so that a getInstance call made while the old object is
        // going away creates a new one instead of returning it.
        s_sharedConfiguration = nullptr;
        configuration->release();
    }
}

void Configuration::setGLReader(const GLReader& reader)
{
    s_glReader = reader;
}

Configuration::Configuration()
{
    _valueDict.max_load_factor(1.0f);
}

Configuration::~Configuration() = default;

bool Configuration::init()
{
    _valueDict["engine.version"] = Value(engineVersion());
    _valueDict["engine.compiled_with_profiler"] = Value(false);
    _valueDict["engine.compiled_with_gl_state_cache"] = Value(true);
    _valueDict["engine.build_type"] = Value("RELEASE");
    return true;
}

void Configuration::setBool(const char* key, bool& field, bool value)
{
    field = value;
    _valueDict[key] = Value(value);
}

void Configuration::gatherGPUInfo()
{
    // Either function alone is enough to go on: the values that need the other one come out as
    // empty strings or zeros.
    if (!s_glReader.getString && !s_glReader.getIntegerv) {
        log("Configuration: no GL reader installed; GPU information not gathered");
        return;
    }
    gatherGPUInfo(s_glReader);
}

void Configuration::gatherGPUInfo(const GLReader& reader)
{
    const char* vendor = readString(reader, kGLVendor);
    _valueDict["gl.vendor"] = Value(vendor ? vendor : "");
    const char* renderer = readString(reader, kGLRenderer);
    _valueDict["gl.renderer"] = Value(renderer ? renderer : "");
    const char* version = readString(reader, kGLVersion);
    _valueDict["gl.version"] = Value(version ? version : "");

    const char* extensions = readString(reader, kGLExtensions);
    // A null answer is kept apart from an empty text: after null, every extension check answers
    // false.
    _hasGLExtensions = extensions != nullptr;
    _glExtensions = extensions ? extensions : "";

    _maxTextureSize = readInteger(reader, kGLMaxTextureSize);
    _valueDict["gl.max_texture_size"] = Value(_maxTextureSize);
    _maxTextureUnits = readInteger(reader, kGLMaxCombinedTextureImageUnits);
    _valueDict["gl.max_texture_units"] = Value(_maxTextureUnits);
    _maxSamplesAllowed = readInteger(reader, kGLMaxSamplesApple);
    _valueDict["gl.max_samples_allowed"] = Value(_maxSamplesAllowed);

    setBool("gl.supports_ETC1", _supportsETC1, checkForGLExtension("GL_OES_compressed_ETC1_RGB8_texture"));
    setBool("gl.supports_S3TC", _supportsS3TC, checkForGLExtension("GL_EXT_texture_compression_s3tc"));
    setBool("gl.supports_ATITC", _supportsATITC, checkForGLExtension("GL_AMD_compressed_ATC_texture"));
    setBool("gl.supports_PVRTC", _supportsPVRTC, checkForGLExtension("GL_IMG_texture_compression_pvrtc"));
    // Set to true without asking the driver.
    setBool("gl.supports_NPOT", _supportsNPOT, true);
    // The search matches part of a name, so this text also finds GL_IMG_texture_format_BGRA8888,
    // which is one digit longer.
    setBool("gl.supports_BGRA8888", _supportsBGRA8888, checkForGLExtension("GL_IMG_texture_format_BGRA888"));
    setBool("gl.supports_discard_framebuffer", _supportsDiscardFramebuffer, checkForGLExtension("GL_EXT_discard_framebuffer"));
    // Searched without a vendor prefix, so that GL_OES_vertex_array_object and its variants from
    // other vendors all match.
    setBool("gl.supports_vertex_array_object", _supportsShareableVAO, checkForGLExtension("vertex_array_object"));
}

bool Configuration::checkForGLExtension(const std::string& searchName) const
{
    return _hasGLExtensions && _glExtensions.find(searchName) != std::string::npos;
}

const Value& Configuration::getValue(const std::string& key, const Value& defaultValue) const
{
    auto it = _valueDict.find(key);
    // A missing key adds nothing to the dictionary and returns the caller's default by reference.
    // If that default was a temporary, it is gone once the calling statement ends, so the result
    // has to be copied before then.
    return it != _valueDict.end() ? it->second : defaultValue;
}

void Configuration::setValue(const std::string& key, const Value& value)
{
    // Changes the dictionary alone: setting gl.max_texture_size here leaves _maxTextureSize as it
    // was last read from the driver.
    _valueDict[key] = value;
}

std::string Configuration::getInfo() const
{
    return Value(_valueDict).getDescription();
}

} // namespace cc
