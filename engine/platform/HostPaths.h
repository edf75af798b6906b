#pragma once
// The host's folders. The application bundle is a folder of game assets
// (the current working directory unless the shell sets another, --res);
// Documents (the writable folder), Caches and Preferences (the settings
// file) live in the XDG data, cache and config folders of the app, one
// folder per game when the shell names the game (setGameName), or under one
// data root when the shell sets it (--data DIR: DIR/Documents/,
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
// The game whose folders the XDG homes hold: with a name G, the folders
// below are corvid/G/ in each home (G = gameFolderName of the name); ""
// goes back to corvid/ itself. A data root, when set, wins.
void setGameName(const std::string& name);
// A game's name as a folder name: ASCII letters, digits, '-', '_' and '.'
// stay, and so do the bytes of other characters when the name is valid
// UTF-8; every other byte (spaces, '/', '\\', controls, other ASCII
// punctuation, broken UTF-8) becomes '_', and so does a leading '.'. At most
// 64 bytes (cut at a character's start); "game" when nothing is left.
std::string gameFolderName(const std::string& name);

std::string bundleDirectory();
// $XDG_DATA_HOME/corvid/[G/] (default ~/.local/share/corvid/[G/]) or DIR/Documents/.
std::string documentsDirectory();
// $XDG_CACHE_HOME/corvid/[G/] (default ~/.cache/corvid/[G/]) or DIR/Caches/.
std::string cachesDirectory();
// $XDG_CONFIG_HOME/corvid/[G/] (default ~/.config/corvid/[G/]) or DIR/Preferences/.
std::string preferencesDirectory();

} // namespace HostPaths
} // namespace cc
