#pragma once
// Registration of the node and widget readers of this folder, and of the
// audio component, with the object factory under their class names:
// "SingleNodeReader", "SpriteReader", "ParticleReader", "GameMapReader",
// "ButtonReader", "CheckBoxReader", "ImageViewReader", "LoadingBarReader"
// and "ComAudio". Static libraries drop self-registering objects, so the
// loader and the GUI reader call this when they are set up; the first
// registration of a name wins and repeats change nothing.
//
// Also the text conversions these readers share for XML attribute values.

#include <cstdint>

namespace ccs {

void registerWidgetReaderClasses();

namespace xmltext {

// A decimal integer read as atoi reads it (leading blanks, a sign, digits;
// 0 without digits), saturated to the int32 range; null reads as 0.
int32_t toInt(const char* text);
// A decimal number (utils::atof); null reads as 0.
float toFloat(const char* text);
// A number truncated toward zero into the int32 range (NaN gives 0).
int32_t truncateToInt(double value);
// The editor's true: exactly "True".
bool isTrue(const char* text);

} // namespace xmltext

} // namespace ccs
