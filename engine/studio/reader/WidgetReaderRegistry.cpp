#include "studio/reader/WidgetReaderRegistry.h"

#include "studio/ComAudio.h"
#include "studio/reader/ButtonReader.h"
#include "studio/reader/CheckBoxReader.h"
#include "studio/reader/GameMapReader.h"
#include "studio/reader/ImageViewReader.h"
#include "studio/reader/LoadingBarReader.h"
#include "studio/reader/ParticleReader.h"
#include "studio/reader/SingleNodeReader.h"
#include "studio/reader/SpriteReader.h"

#include "base/ObjectFactory.h"
#include "base/Utils.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>

namespace ccs {

void registerWidgetReaderClasses()
{
    using cc::ObjectFactory;
    ObjectFactory* factory = ObjectFactory::getInstance();
    factory->registerType(ObjectFactory::TInfo("SingleNodeReader", &SingleNodeReader::createInstance));
    factory->registerType(ObjectFactory::TInfo("SpriteReader", &SpriteReader::createInstance));
    factory->registerType(ObjectFactory::TInfo("ParticleReader", &ParticleReader::createInstance));
    factory->registerType(ObjectFactory::TInfo("GameMapReader", &GameMapReader::createInstance));
    factory->registerType(ObjectFactory::TInfo("ButtonReader", &ButtonReader::createInstance));
    factory->registerType(ObjectFactory::TInfo("CheckBoxReader", &CheckBoxReader::createInstance));
    factory->registerType(ObjectFactory::TInfo("ImageViewReader", &ImageViewReader::createInstance));
    factory->registerType(ObjectFactory::TInfo("LoadingBarReader", &LoadingBarReader::createInstance));
    factory->registerType(ObjectFactory::TInfo("ComAudio", &ComAudio::createInstance));
}

namespace xmltext {

int32_t toInt(const char* text)
{
    if (!text)
        return 0;
    while (std::isspace(static_cast<unsigned char>(*text)))
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    // Accumulate toward the sign's end of the range and stop at its limit.
    int64_t value = 0;
    const int64_t limit = negative ? -int64_t(std::numeric_limits<int32_t>::min())
                                   : int64_t(std::numeric_limits<int32_t>::max());
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + (*text - '0');
        if (value >= limit) {
            value = limit;
            while (text[1] >= '0' && text[1] <= '9')
                ++text;
        }
    }
    return int32_t(negative ? -value : value);
}

float toFloat(const char* text)
{
    if (!text)
        return 0.0f;
    // Beyond float's range the conversion is undefined: those read as the
    // infinity of their sign.
    double value = cc::utils::atof(text);
    if (std::isfinite(value) && std::fabs(value) > double(std::numeric_limits<float>::max()))
        return value > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    return float(value);
}

int32_t truncateToInt(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (value <= double(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return int32_t(value);
}

bool isTrue(const char* text)
{
    return text && std::strcmp(text, "True") == 0;
}

} // namespace xmltext

} // namespace ccs
