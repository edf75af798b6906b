#pragma once
// The host's folders. The application bundle is a folder of game assets
// (the current working directory unless the shell sets another, --res);
// Documents (the writable folder), Caches and Preferences (the settings
// file) live in the XDG data, cache and config folders of the app, or
// under one data root when the shell sets it (--data DIR: DIR/Documents/,
// DIR/Caches/, DIR/Preferences/). Every folder returned ends with "/";
// Documents, Caches and Preferences are created on first use. Safe to call
// from any thread. The settings and the file utilities build on these
// folders; the Linux host implements them in linux/HostPathsLinux.cpp.

#include <string>

namespace cc {
namespace HostPaths {

// A relative folder is taken from the current working directory; "" goes
// back to the default.
void setBundleRoot(const std::string& dir);
void setDataRoot(const std::string& dir);

std::string bundleDirectory();
// $XDG_DATA_HOME/corvid/ (default ~/.local/share/corvid/) or DIR/Documents/.
std::string documentsDirectory();
// $XDG_CACHE_HOME/corvid/ (default ~/.cache/corvid/) or DIR/Caches/.
std::string cachesDirectory();
// $XDG_CONFIG_HOME/corvid/ (default ~/.config/corvid/) or DIR/Preferences/.
std::string preferencesDirectory();

} // namespace HostPaths
} // namespace cc
