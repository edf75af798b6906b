// Bitmap-font files, text and binary, through the .fnt reader: every
// definition, page and kerning pair it keeps is read back.

#include "2d/text/FontFNT.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    cc::BMFontConfiguration* config = cc::BMFontConfiguration::createWithData(data, size, "fonts/fuzz.fnt");
    if (!config)
        return 0;
    config->retain();
    long sum = config->getCommonHeight();
    for (const cc::BMFontDef& def : config->getFontDefs())
        sum += def.charID + def.xAdvance + def.page;
    for (const auto& page : config->getPages())
        sum += long(page.second.size());
    sum += config->getKerning('A', 'V') + long(config->getCharacterSet().size());
    config->getDescription();
    config->release();
    return sum == 42 ? 0 : 0;
}
