#pragma once
// The three calls the skeleton runtime makes into its host by fixed names:
// creating and disposing a page's texture, and reading a whole file. The
// engine side of the skeleton nodes defines them.

namespace spine {

class AtlasPage;

// Loads the page image at path, stores the texture in the page's
// rendererObject and sets the page's width and height to its pixel size.
// Leaves the page without texture when the image cannot be loaded.
void createAtlasPageTexture(AtlasPage& page, const char* path);
// Releases what createAtlasPageTexture stored in the page.
void disposeAtlasPageTexture(AtlasPage& page);
// The bytes of the file at path as a new malloc'ed block (freed by the
// runtime with free), its size in *length; null when it cannot be read.
char* readRuntimeFile(const char* path, int* length);

} // namespace spine
