// A game's data folders under the XDG homes: the folder name made from the
// game's name, and the folders that follow it.

#include "platform/HostPaths.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

// Pins the mapping from a game's name to one folder name, then the paths built on it. The first
// test compares a table of names with their results. The second points the XDG variables at a
// temporary home, sets the name and reads the paths. The data root and the name are static state
// in HostPaths, so both are emptied again before the test ends.
TEST(GameFolderName, NamesBecomeSafeFolderNames)
{
    // Each unwanted character gives its own underscore, and a dot is replaced only at the front:
    // "../../etc" becomes "_._.._etc".
    const struct {
        std::string name;
        std::string folder;
    } cases[] = {
        {"match3", "match3"},
        {"Match 3: Deluxe!", "Match_3__Deluxe_"},
        {"../../etc", "_._.._etc"},
        {"..", "_."},
        {".hidden", "_hidden"},
        {"a/b\\c", "a_b_c"},
        {"tab\there\n", "tab_here_"},
        {"消消乐", "消消乐"},
        {"caf\xc3\xa9 v1.2", "caf\xc3\xa9_v1.2"},
        // Broken UTF-8: every byte above ASCII goes.
        {"bad\xc3-\xff", "bad_-_"},
        {"\xc0\xaf", "__"}, // an overlong '/'
        {"", "game"},
        {std::string(100, 'x'), std::string(64, 'x')},
        // Cut at a character's start: 21 three-byte characters fit in 64.
        {std::string(63, 'y') + "\xe4\xb9\x90", std::string(63, 'y')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.folder, cc::HostPaths::gameFolderName(c.name));
    }
}

TEST(GameFolderName, AGameNameMovesEveryXdgFolderButNotADataRoot)
{
    corvid::test::TempDir home;
    const char* names[] = {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"};
    std::string saved[3];
    bool wasSet[3];
    for (int i = 0; i < 3; ++i) {
        const char* v = getenv(names[i]);
        // Null means unset, which differs from set but empty; the restore loop needs to know
        // which.
        wasSet[i] = v != nullptr;
        // Copied, since the setenv below may invalidate the pointer from getenv.
        saved[i] = v ? v : "";
        setenv(names[i], (home.path() + "/" + std::to_string(i)).c_str(), 1);
    }
    cc::HostPaths::setDataRoot("");
    cc::HostPaths::setGameName("My Game");
    std::string docs = cc::HostPaths::documentsDirectory();
    std::string caches = cc::HostPaths::cachesDirectory();
    std::string prefs = cc::HostPaths::preferencesDirectory();
    // The game name is still set here, yet the root's path must not contain it.
    cc::HostPaths::setDataRoot(home.path() + "/root");
    std::string rooted = cc::HostPaths::preferencesDirectory();
    cc::HostPaths::setDataRoot("");
    cc::HostPaths::setGameName("");
    std::string shared = cc::HostPaths::preferencesDirectory();
    for (int i = 0; i < 3; ++i) {
        if (wasSet[i])
            setenv(names[i], saved[i].c_str(), 1);
        else
            unsetenv(names[i]);
    }
    EXPECT_EQ(home.path() + "/0/corvid/My_Game/", docs);
    EXPECT_EQ(home.path() + "/1/corvid/My_Game/", caches);
    EXPECT_EQ(home.path() + "/2/corvid/My_Game/", prefs);
    struct stat st;
    // The test never creates this folder itself, so HostPaths must have.
    EXPECT_EQ(0, stat(prefs.c_str(), &st));
    EXPECT_EQ(0700u, st.st_mode & 0777u);
    EXPECT_EQ(home.path() + "/root/Preferences/", rooted);
    EXPECT_EQ(home.path() + "/2/corvid/", shared);
}
