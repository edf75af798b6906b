#pragma once
// Process-wide engine settings and GPU capabilities. Starts with a few build
// facts; learns the GPU's name, limits and extensions once a GL context
// exists, and answers capability questions for textures and rendering.

#include "base/Ref.h"
#include "base/Value.h"

#include <functional>
#include <string>

namespace cc {

class Configuration : public Ref {
public:
    // How the GPU is asked. The members have the shapes of glGetString and
    // glGetIntegerv, so the GL functions can be passed as they are; tests
    // pass fakes.
    struct GLReader {
        // Answers the driver's text for a GL_VENDOR-style name, or null.
        std::function<const unsigned char*(unsigned int name)> getString;
        // Writes the value for a GL_MAX_TEXTURE_SIZE-style name; may leave
        // the target untouched for names the driver does not know.
        std::function<void(unsigned int name, int* value)> getIntegerv;
    };

    static Configuration* getInstance();
    static void destroyInstance();

    // The reader gatherGPUInfo() uses. Process-wide; survives destroyInstance.
    static void setGLReader(const GLReader& reader);

    ~Configuration() override;

    // Writes the build keys; always succeeds.
    bool init();

    // Needs a current GL context: asks the GPU through the installed reader.
    // Without a reader it logs and changes nothing.
    void gatherGPUInfo();
    void gatherGPUInfo(const GLReader& reader);

    // True when the extension string is known and contains the name anywhere.
    bool checkForGLExtension(const std::string& searchName) const;

    int getMaxTextureSize() const { return _maxTextureSize; }
    int getMaxModelviewStackDepth() const { return _maxModelviewStackDepth; }
    int getMaxTextureUnits() const { return _maxTextureUnits; }
    int getMaxSamplesAllowed() const { return _maxSamplesAllowed; }
    bool supportsNPOT() const { return _supportsNPOT; }
    bool supportsPVRTC() const { return _supportsPVRTC; }
    // Never on this platform, whatever the GPU reports for ETC1.
    bool supportsETC() const { return false; }
    bool supportsS3TC() const { return _supportsS3TC; }
    bool supportsATITC() const { return _supportsATITC; }
    bool supportsBGRA8888() const { return _supportsBGRA8888; }
    bool supportsDiscardFramebuffer() const { return _supportsDiscardFramebuffer; }
    bool supportsShareableVAO() const { return _supportsShareableVAO; }
    int getMaxSupportDirLightInShader() const { return _maxDirLightInShader; }
    int getMaxSupportPointLightInShader() const { return _maxPointLightInShader; }
    int getMaxSupportSpotLightInShader() const { return _maxSpotLightInShader; }

    // The stored value, or defaultValue (returned as given: it must outlive
    // the use of the result).
    const Value& getValue(const std::string& key, const Value& defaultValue = Value::Null) const;
    void setValue(const std::string& key, const Value& value);

    // The text dump of the whole dictionary (Value's description of it).
    std::string getInfo() const;

protected:
    Configuration();

private:
    void setBool(const char* key, bool& field, bool value);

    int _maxTextureSize = 0;
    int _maxModelviewStackDepth = 0;
    bool _supportsPVRTC = false;
    bool _supportsETC1 = false;
    bool _supportsS3TC = false;
    bool _supportsATITC = false;
    bool _supportsNPOT = false;
    bool _supportsBGRA8888 = false;
    bool _supportsDiscardFramebuffer = false;
    bool _supportsShareableVAO = false;
    int _maxSamplesAllowed = 0;
    int _maxTextureUnits = 0;
    // A copy of the driver's extension string; the driver's own pointer may
    // not outlive its context.
    std::string _glExtensions;
    bool _hasGLExtensions = false;
    int _maxDirLightInShader = 1;
    int _maxPointLightInShader = 1;
    int _maxSpotLightInShader = 1;
    ValueMap _valueDict;
};

} // namespace cc
