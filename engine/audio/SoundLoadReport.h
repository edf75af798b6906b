#pragma once
// The one log line for a sound file that cannot be loaded:
//   cannot load sound "<name>": <reason>
// written the first time a name fails, whatever the number of tries (a game
// that plays a missing effect every frame logs once). Any thread.

#include <string>

namespace cc {

void reportSoundFailure(const std::string& name, const std::string& reason);

// Why the file at `path` could not be opened as sound: "file not found", "it
// is a folder", the system's reason when it cannot be read, else the
// decoder's own text.
std::string soundFileProblem(const std::string& path, const std::string& decoderError);

} // namespace cc
