#pragma once
// Registration of the node and widget readers of this folder, and of the
// audio component, with the object factory under their class names:
// "SingleNodeReader", "SpriteReader", "ParticleReader", "GameMapReader",
// "ButtonReader", "CheckBoxReader", "ImageViewReader", "LoadingBarReader"
// and "ComAudio". Static libraries drop self-registering objects, so the
// loader and the GUI reader call this when they are set up; the first
// registration of a name wins and repeats change nothing.
//
// Also the editor's boolean text of XML attributes.

namespace ccs {

void registerWidgetReaderClasses();

// The text widgets' readers ("SliderReader", "TextReader", "TextAtlasReader",
// "TextBMFontReader", "TextFieldReader") and the containers' readers
// ("LayoutReader", "ScrollViewReader", "ListViewReader", "PageViewReader");
// both are called by registerWidgetReaderClasses.
void registerTextWidgetReaderClasses();
void registerContainerWidgetReaderClasses();

namespace xmltext {

// The editor's true: exactly "True" (any other text, and null, is false).
bool isTrue(const char* text);

} // namespace xmltext

} // namespace ccs
