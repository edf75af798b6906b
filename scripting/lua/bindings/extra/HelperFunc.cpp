/*
 * Reads a whole file into a malloc'd buffer and passes on either that buffer or, when it begins
 * with the Lua stack's sign, a second one with the deciphered rest. The string overload runs the
 * buffer overload, copies the bytes and frees them.
 */
#include "lua/bindings/extra/HelperFunc.h"

#include "lua/LuaEngine.h"
#include "lua/XXTEA.h"
#include "platform/FileUtils.h"

#include <cstdlib>
#include <cstring>

namespace cc {

unsigned char* HelperFunc::getFileData(const char* fileName, const char* mode, unsigned long* size)
{
    // Cleared first, so each failing return leaves a size of 0.
    if (size)
        *size = 0;
    if (!fileName)
        return nullptr;
    ssize_t length = 0;
    unsigned char* data = FileUtils::getInstance()->getFileData(fileName, mode ? mode : "rb", &length);
    if (!data || length < 1) {
        // free accepts null, so one branch serves both a missing and an empty file.
        std::free(data);
        return nullptr;
    }
    LuaEngine* engine = LuaEngine::peekInstance();
    LuaStack* stack = engine ? engine->getLuaStack() : nullptr;
    if (!stack) {
        std::free(data);
        return nullptr;
    }
    int keyLength = 0;
    int signLength = 0;
    const char* key = stack->getXXTEAKey(&keyLength);
    const char* sign = stack->getXXTEASign(&signLength);
    // The length test comes before memcmp, which would otherwise read past a file shorter than the
    // sign. With a 4-byte sign, a 10-byte file has 6 bytes deciphered.
    if (key && sign && signLength > 0 && length >= signLength && std::memcmp(data, sign, size_t(signLength)) == 0) {
        uint32_t plainLength = 0;
        unsigned char* plain = xxtea_decrypt(data + signLength, uint32_t(length - signLength),
                                             reinterpret_cast<const unsigned char*>(key), uint32_t(keyLength), &plainLength);
        std::free(data);
        if (!plain || plainLength == 0) {
            std::free(plain);
            return nullptr;
        }
        if (size)
            *size = plainLength;
        return plain;
    }
    if (size)
        *size = static_cast<unsigned long>(length);
    return data;
}

bool HelperFunc::getFileData(const std::string& fileName, const char* mode, std::string* out)
{
    unsigned long size = 0;
    unsigned char* data = getFileData(fileName.c_str(), mode, &size);
    if (!data)
        return false;
    if (out)
        out->assign(reinterpret_cast<const char*>(data), size);
    std::free(data);
    return true;
}

} // namespace cc
