// corvid_pack: turns a folder of Lua scripts into the game's chunk archive.
//
//   corvid_pack [--key K] [--sign S] [--plain] SOURCE_DIR OUTPUT.zip
//
// Every .lua file becomes one entry named by its module name (path below
// SOURCE_DIR without the extension, '/' → '.'; a/b.lua is the module a.b).
// Each entry is enciphered (the signature, then the XXTEA ciphertext) and so
// is the archive as a whole, unless --plain. The key and the signature
// default to the game's script key; the key is never printed.

#include "lua/XXTEA.h"

#include <minizip/zip.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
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

int usage()
{
    std::cerr << "usage: corvid_pack [--key K] [--sign S] [--plain] SOURCE_DIR OUTPUT.zip\n";
    return 2;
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
        if ((a == "--key" || a == "--sign") && i + 1 < argc)
            (a == "--key" ? key : sign) = argv[++i];
        else if (a == "--plain")
            plain = true;
        else if (!a.empty() && a[0] == '-')
            return usage();
        else
            positional.push_back(a);
    }
    if (positional.size() != 2 || (!plain && (key.empty() || sign.empty())))
        return usage();
    fs::path source = positional[0];
    fs::path output = positional[1];
    if (!fs::is_directory(source)) {
        std::cerr << "corvid_pack: " << source << " is not a folder\n";
        return 1;
    }

    std::vector<std::pair<std::string, fs::path>> entries;
    for (const auto& e : fs::recursive_directory_iterator(source)) {
        if (!e.is_regular_file() || e.path().extension() != ".lua")
            continue;
        std::string module = fs::relative(e.path(), source).replace_extension().generic_string();
        std::replace(module.begin(), module.end(), '/', '.');
        entries.emplace_back(module, e.path());
    }
    std::sort(entries.begin(), entries.end());

    fs::path temp = output;
    temp += ".tmp";
    zipFile zip = zipOpen64(temp.string().c_str(), APPEND_STATUS_CREATE);
    if (!zip) {
        std::cerr << "corvid_pack: cannot write " << temp << "\n";
        return 1;
    }
    for (const auto& [module, path] : entries) {
        std::string bytes = readAll(path);
        if (!plain)
            bytes = encipher(bytes, key, sign);
        zip_fileinfo info = {};
        if (zipOpenNewFileInZip64(zip, module.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0) != ZIP_OK
            || zipWriteInFileInZip(zip, bytes.data(), unsigned(bytes.size())) != ZIP_OK || zipCloseFileInZip(zip) != ZIP_OK) {
            std::cerr << "corvid_pack: cannot add " << module << "\n";
            zipClose(zip, nullptr);
            return 1;
        }
    }
    zipClose(zip, nullptr);
    if (!plain) {
        std::string archive = encipher(readAll(temp), key, sign);
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(archive.data(), std::streamsize(archive.size()));
    }
    fs::rename(temp, output);
    std::cout << "corvid_pack: " << entries.size() << " chunks into " << output.string() << "\n";
    return 0;
}
