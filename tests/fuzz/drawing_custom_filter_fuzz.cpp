// A custom filter's parameter text: any bytes as the JSON object of shader
// files, cache name and uniform values. Whatever parses must give uniforms
// of 1 to 4 floats whose names are none of the three file keys, and the
// file keys only when they were strings.

#include "FuzzSupport.h"

#include "drawing/Filter.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    corvid::fuzz::quietLog();
    const std::string text(reinterpret_cast<const char*>(data), size);
    cc::extension::CustomFilterParameters params;
    const bool ok = cc::extension::CustomFilterParameters::parse(text, params);
    if (!ok && (params.hasVert || params.hasFrag || params.hasShaderName || !params.uniforms.empty()))
        std::abort();
    for (const auto& u : params.uniforms) {
        if (u.count < 1 || u.count > 4)
            std::abort();
        if (u.name == "vert" || u.name == "frag" || u.name == "shaderName")
            std::abort();
    }
    return 0;
}
