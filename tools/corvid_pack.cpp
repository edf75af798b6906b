// corvid_pack: turns a folder of Lua scripts into the game's chunk archive.
//
//   corvid_pack [--key K] [--sign S] [--plain] SOURCE_DIR OUTPUT.zip
//   corvid_pack --help        (the usage on standard output, status 0)
//
// Every .lua file becomes one entry named by its module name (path below
// SOURCE_DIR without the extension, '/' → '.'; a/b.lua is the module a.b).
// Each entry is enciphered (the signature, then the XXTEA ciphertext) and so
// is the archive as a whole, unless --plain. The key and the signature
// default to the game's script key; the key is never printed.
//
// Every chunk is compiled first: one that does not compile is reported with
// its file and line and nothing is written (exit 1). A folder without a main
// module (main.lua, which `require 'main'` starts the game with) is packed
// with a warning. The output's folder is made when missing. Each entry is
// dated with its source file's modification time.

#include "lua/LuaChunk.h"
#include "lua/LuaHeaders.h"
#include "lua/XXTEA.h"

#include <minizip/zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The whole file; false with the system's reason when it cannot be read.
bool readAll(const fs::path& path, std::string& bytes, std::string& why)
{
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        why = strerror(errno ? errno : EIO);
        return false;
    }
    std::ostringstream out;
    out << in.rdbuf();
    if (in.bad()) {
        why = strerror(errno ? errno : EIO);
        return false;
    }
    bytes = out.str();
    return true;
}

// Whether the chunk compiles; Lua's message ("file:line: what") otherwise.
bool compiles(lua_State* L, const std::string& bytes, const fs::path& path, std::string& error)
{
    std::string name = "@" + path.string();
    int status = cc::LuaChunk::isBinary(bytes.data(), bytes.size())
        ? cc::LuaChunk::load(L, bytes.data(), bytes.size(), name.c_str())
        : luaL_loadbuffer(L, bytes.data(), bytes.size(), name.c_str());
    if (status != 0)
        error = lua_isstring(L, -1) ? lua_tostring(L, -1) : "cannot compile";
    lua_settop(L, 0);
    return status == 0;
}

void removeQuietly(const fs::path& path)
{
    std::error_code ignored;
    fs::remove(path, ignored);
}

std::string encipher(const std::string& plain, const std::string& key, const std::string& sign)
{
    uint32_t len = 0;
    unsigned char* c = cc::xxtea_encrypt(reinterpret_cast<const unsigned char*>(plain.data()), uint32_t(plain.size()),
                                         reinterpret_cast<const unsigned char*>(key.data()), uint32_t(key.size()), &len);
    std::string out = sign + std::string(reinterpret_cast<const char*>(c), len);
    free(c);
    return out;
}

const char kUsage[] =
    "usage: corvid_pack [--key K] [--sign S] [--plain] SOURCE_DIR OUTPUT.zip\n"
    "Packs every .lua file below SOURCE_DIR into the game's script archive, one entry per module\n"
    "(scenes/play.lua becomes scenes.play); pack the folder that holds main.lua.\n"
    "  --key K    the script key (the game reads it from CORVID_SCRIPT_KEY)\n"
    "  --sign S   the signature (the game reads it from CORVID_SCRIPT_SIGN)\n"
    "  --plain    a plain zip, not enciphered\n"
    "  --help     this text\n";

// The usage after a mistake, which is said first: on standard error,
// status 2.
int usage(const std::string& mistake)
{
    std::cerr << "corvid_pack: " << mistake << "\n" << kUsage;
    return 2;
}

// A zip entry's date: the file's modification time in local time, as zip
// tools write it, within the years a zip date can hold (1980 to 2107). An
// unset date would be day 0 of month 1 of 1980, which is no date.
tm_zip entryDate(const fs::path& path)
{
    struct stat st;
    time_t when = ::stat(path.c_str(), &st) == 0 ? st.st_mtime : std::time(nullptr);
    struct tm local = {};
    tm_zip date = {};
    date.tm_mday = 1;
    date.tm_year = 1980;
    if (!localtime_r(&when, &local) || local.tm_year + 1900 < 1980)
        return date;
    if (local.tm_year + 1900 > 2107) {
        date.tm_year = 2107;
        date.tm_mon = 11;
        date.tm_mday = 31;
        date.tm_hour = 23;
        date.tm_min = 59;
        date.tm_sec = 58;
        return date;
    }
    date.tm_sec = uInt(local.tm_sec > 59 ? 59 : local.tm_sec);
    date.tm_min = uInt(local.tm_min);
    date.tm_hour = uInt(local.tm_hour);
    date.tm_mday = uInt(local.tm_mday);
    date.tm_mon = uInt(local.tm_mon);
    date.tm_year = uInt(local.tm_year + 1900);
    return date;
}

} // namespace

int main(int argc, char** argv)
{
    std::string key = "cvd";
    std::string sign = "cvd";
    bool plain = false;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (a == "--key" || a == "--sign") {
            if (i + 1 >= argc)
                return usage(a + " needs a value");
            (a == "--key" ? key : sign) = argv[++i];
        } else if (a == "--plain") {
            plain = true;
        } else if (!a.empty() && a[0] == '-') {
            return usage("unknown option \"" + a + "\"");
        } else {
            positional.push_back(a);
        }
    }
    if (positional.size() < 2)
        return usage(positional.empty() ? "no SOURCE_DIR and OUTPUT.zip given" : "no OUTPUT.zip given after \"" +
                                                                                    positional[0] + "\"");
    if (positional.size() > 2)
        return usage("one SOURCE_DIR and one OUTPUT.zip expected; \"" + positional[2] + "\" is one too many");
    if (!plain && (key.empty() || sign.empty()))
        return usage(std::string(key.empty() ? "--key" : "--sign") +
                     " is empty; an enciphered archive needs a key and a signature (or --plain)");
    fs::path source = positional[0];
    fs::path output = positional[1];
    if (!fs::is_directory(source)) {
        std::cerr << "corvid_pack: " << source << " is not a folder\n";
        return 1;
    }

    std::vector<std::pair<std::string, fs::path>> entries;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(source, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file() || it->path().extension() != ".lua")
            continue;
        std::string module = fs::relative(it->path(), source).replace_extension().generic_string();
        std::replace(module.begin(), module.end(), '/', '.');
        entries.emplace_back(module, it->path());
    }
    if (ec) {
        std::cerr << "corvid_pack: cannot read the folder " << source.string() << ": " << ec.message() << "\n";
        return 1;
    }
    std::sort(entries.begin(), entries.end());

    // Every chunk is read and compiled before anything is written, so that a
    // script that does not compile is found here and not at launch.
    std::vector<std::string> chunks;
    lua_State* L = luaL_newstate();
    if (!L) {
        std::cerr << "corvid_pack: out of memory\n";
        return 1;
    }
    int broken = 0;
    bool hasMain = false;
    for (const auto& [module, path] : entries) {
        std::string bytes;
        std::string why;
        if (!readAll(path, bytes, why)) {
            std::cerr << "corvid_pack: cannot read " << path.string() << ": " << why << "\n";
            ++broken;
        } else if (!compiles(L, bytes, path, why)) {
            std::cerr << "corvid_pack: " << why << "\n";
            ++broken;
        }
        hasMain = hasMain || module == "main";
        chunks.push_back(std::move(bytes));
    }
    lua_close(L);
    if (broken) {
        std::cerr << "corvid_pack: " << broken << (broken == 1 ? " chunk" : " chunks") << " not packed; nothing written to "
                  << output.string() << "\n";
        return 1;
    }
    if (!hasMain) {
        std::cerr << "corvid_pack: warning: " << source.string()
                  << " has no main.lua: the game starts with require 'main', which this archive cannot answer";
        // A main one folder down is usually the source folder one level too high.
        for (const auto& entry : entries) {
            const std::string& module = entry.first;
            if (module.size() > 5 && module.compare(module.size() - 5, 5, ".main") == 0) {
                std::cerr << " (it holds the module " << module << ": pack the folder that holds main.lua)";
                break;
            }
        }
        std::cerr << "\n";
    }

    fs::path folder = output.parent_path();
    if (!folder.empty() && !fs::is_directory(folder)) {
        fs::create_directories(folder, ec);
        if (ec) {
            std::cerr << "corvid_pack: cannot create the folder " << folder.string() << ": " << ec.message() << "\n";
            return 1;
        }
    }

    fs::path temp = output;
    temp += ".tmp";
    errno = 0;
    zipFile zip = zipOpen64(temp.string().c_str(), APPEND_STATUS_CREATE);
    if (!zip) {
        std::cerr << "corvid_pack: cannot write " << temp.string() << ": " << strerror(errno ? errno : EIO) << "\n";
        return 1;
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        const std::string& module = entries[i].first;
        std::string bytes = plain ? std::move(chunks[i]) : encipher(chunks[i], key, sign);
        zip_fileinfo info = {};
        info.tmz_date = entryDate(entries[i].second);
        errno = 0;
        if (zipOpenNewFileInZip64(zip, module.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0) != ZIP_OK
            || zipWriteInFileInZip(zip, bytes.data(), unsigned(bytes.size())) != ZIP_OK || zipCloseFileInZip(zip) != ZIP_OK) {
            std::cerr << "corvid_pack: cannot add " << module << " to " << temp.string() << ": " << strerror(errno ? errno : EIO) << "\n";
            zipClose(zip, nullptr);
            removeQuietly(temp);
            return 1;
        }
    }
    errno = 0;
    if (zipClose(zip, nullptr) != ZIP_OK) {
        std::cerr << "corvid_pack: cannot write " << temp.string() << ": " << strerror(errno ? errno : EIO) << "\n";
        removeQuietly(temp);
        return 1;
    }
    if (!plain) {
        std::string archive;
        std::string why;
        if (!readAll(temp, archive, why)) {
            std::cerr << "corvid_pack: cannot read back " << temp.string() << ": " << why << "\n";
            removeQuietly(temp);
            return 1;
        }
        archive = encipher(archive, key, sign);
        errno = 0;
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(archive.data(), std::streamsize(archive.size()));
        out.close();
        if (!out) {
            std::cerr << "corvid_pack: cannot write " << temp.string() << ": " << strerror(errno ? errno : EIO) << "\n";
            removeQuietly(temp);
            return 1;
        }
    }
    fs::rename(temp, output, ec);
    if (ec) {
        std::cerr << "corvid_pack: cannot write " << output.string() << ": " << ec.message() << "\n";
        removeQuietly(temp);
        return 1;
    }
    std::cout << "corvid_pack: " << entries.size() << (entries.size() == 1 ? " chunk" : " chunks") << " into " << output.string() << "\n";
    return 0;
}
