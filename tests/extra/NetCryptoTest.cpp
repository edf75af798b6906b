// The scripts' cryptography against independent implementations: AES
// against `openssl enc`, MD5 against RFC 1321 and Python's hashlib, Base64
// against Python's base64.

#include "extra/Crypto.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using cc::extra::Crypto;
using corvid::test::TempDir;

namespace {

// The command goes through a shell, and its standard output comes back whole. The exit status is
// dropped, so a command that fails yields an empty or short string; the callers notice that only
// when the lines they read from it fail to match.
std::string netCapture(const std::string& command)
{
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        // fread gives 0 at the end of the output, which ends the loop. The buffer is not
        // zero-terminated, so exactly n bytes are appended.
        while ((n = fread(buf, 1, sizeof(buf), p)) > 0)
            out.append(buf, n);
        pclose(p);
    }
    return out;
}

std::string netHex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // The bytes must be taken as unsigned: where char is signed, 0xab would be negative and c >> 4
    // would index before the table. As unsigned it gives digits[10] and digits[11], "ab".
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// The sequence of mt19937 is fixed by the C++ standard, so the same length and seed give the same
// bytes on every run and a failure can be repeated. The bytes may include zeros, so callers pass
// lengths along.
std::string netRandomBytes(size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::string out(n, '\0');
    for (char& c : out)
        c = static_cast<char>(rng() & 0xff);
    return out;
}

// The buffer has 32 spare bytes because padding adds up to 16 and a zero byte follows the output.
// A result of 0 from transformAES256 becomes an empty string, which is how the tests below see a
// refusal.
std::string netAES(bool decrypt, const std::string& input, const std::string& key)
{
    std::vector<unsigned char> out(input.size() + 32);
    size_t n = Crypto::transformAES256(decrypt, input.data(), input.size(), out.data(), out.size(), key.data(), key.size());
    return std::string(reinterpret_cast<const char*>(out.data()), n);
}

TEST(NetCrypto, AESMatchesTheFipsVector)
{
    std::string key;
    // The key is the bytes 00 to 1f and the block is 00, 11, 22 up to ff (15 * 0x11 = 255).
    for (int i = 0; i < 32; ++i)
        key += char(i);
    std::string plain;
    for (int i = 0; i < 16; ++i)
        plain += char(i * 0x11);
    std::string cipher = netAES(false, plain, key);
    ASSERT_EQ(cipher.size(), 32u); // a whole block of padding follows
    // The published vector covers a single block, so only the first 16 bytes are compared; the
    // round trip below covers the padding block as well.
    EXPECT_EQ(netHex(cipher.substr(0, 16)), "8ea2b7ca516745bfeafc49904b496089");
    EXPECT_EQ(netAES(true, cipher, key), plain);
}

// openssl enc with the key zero-padded (or cut) to 32 bytes gives the same
// bytes, for every length around the block edges and keys of 5, 32 and 40
// bytes; deciphering gives the input back, with another key nothing.
TEST(NetCrypto, AESMatchesOpensslEnc)
{
    TempDir dir;
    const std::vector<std::string> keys = {"k5key", netRandomBytes(32, 1), netRandomBytes(40, 2)};
    for (const std::string& key : keys) {
        // openssl's -K gets the key already fitted to 32 bytes, while netAES gets it as it is, so
        // transformAES256 has to do the same fitting itself.
        std::string full = key.substr(0, 32);
        full.resize(32, '\0');
        for (size_t length : {0, 1, 15, 16, 17, 31, 32, 33, 100, 255, 256, 1000}) {
            SCOPED_TRACE("key " + std::to_string(key.size()) + " length " + std::to_string(length));
            std::string plain = netRandomBytes(length, unsigned(length) + 7);
            corvid::test::writeFile(dir.file("plain"), plain);
            ASSERT_EQ(corvid::test::run("openssl enc -aes-256-ecb -K " + netHex(full) + " -in " + dir.file("plain") +
                                        " -out " + dir.file("cipher")),
                      0);
            std::string expected = corvid::test::readFile(dir.file("cipher"));
            std::string cipher = netAES(false, plain, key);
            EXPECT_EQ(netHex(cipher), netHex(expected));
            // Padding adds 1 to 16 bytes and never none: length 15 gives 16, length 16 gives 32,
            // length 0 gives 16.
            EXPECT_EQ(cipher.size(), length / 16 * 16 + 16);
            EXPECT_EQ(netAES(true, cipher, key), plain);
        }
    }
    // A key of 40 bytes is its first 32.
    std::string cipher = netAES(false, "sixteen byte msg", keys[2]);
    EXPECT_EQ(netAES(true, cipher, keys[2].substr(0, 32)), "sixteen byte msg");
    // Deciphering with the wrong key leaves bytes that do not end in valid padding. That could
    // happen to come out valid for some keys, but the seeds are fixed, so the outcome is the same
    // on every run.
    EXPECT_EQ(netAES(true, cipher, keys[1]), "");
    // Not whole blocks, and nothing at all.
    EXPECT_EQ(netAES(true, cipher.substr(0, 20), keys[2]), "");
    EXPECT_EQ(netAES(true, "", keys[2]), "");
    // Too little room for the output and its zero byte.
    unsigned char small[16];
    // Three bytes pad to 16, and the zero byte makes 17, one more than the buffer holds.
    EXPECT_EQ(Crypto::transformAES256(false, "abc", 3, small, sizeof(small), "k", 1), 0u);
}

TEST(NetCrypto, MD5MatchesRfc1321AndHashlib)
{
    const std::pair<const char*, const char*> suite[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890", "57edf4a22be3c955ac49da2e2107b67a"},
    };
    unsigned char digest[16];
    for (const auto& v : suite) {
        Crypto::MD5(v.first, std::strlen(v.first), digest);
        EXPECT_EQ(Crypto::hexDigits(digest), v.second) << v.first;
    }

    // Files on both sides of the 1 KB read chunks, digested by hashlib.
    TempDir dir;
    const size_t sizes[] = {0, 1, 1023, 1024, 1025, 2047, 2048, 2049, 5000};
    std::string names;
    for (size_t n : sizes) {
        corvid::test::writeFile(dir.file(std::to_string(n)), netRandomBytes(n, unsigned(n)));
        names += " " + dir.file(std::to_string(n));
    }
    // Python prints one digest per file in the order of the arguments, so reading a line per size
    // keeps both lists in step. The newline inside the quotes is needed: a for statement cannot
    // follow import on one line.
    std::istringstream expected(netCapture(
        "/usr/bin/python3 -c 'import hashlib,sys\nfor p in sys.argv[1:]: print(hashlib.md5(open(p,\"rb\").read()).hexdigest())'" + names));
    for (size_t n : sizes) {
        std::string line;
        std::getline(expected, line);
        ASSERT_TRUE(Crypto::MD5File(dir.file(std::to_string(n)).c_str(), digest)) << n;
        EXPECT_EQ(Crypto::hexDigits(digest), line) << n;
        // The same bytes are digested again from memory, so MD5File and MD5 must both agree with
        // hashlib's line.
        std::string bytes = corvid::test::readFile(dir.file(std::to_string(n)));
        Crypto::MD5(bytes.data(), bytes.size(), digest);
        EXPECT_EQ(Crypto::hexDigits(digest), line) << n;
    }

    // Nothing readable: false, the digest untouched.
    std::memset(digest, 0xab, sizeof(digest));
    EXPECT_FALSE(Crypto::MD5File(dir.file("missing").c_str(), digest));
    // On Linux fopen can open a directory for reading and only the read fails, so a check of the
    // open alone would not catch this case.
    EXPECT_FALSE(Crypto::MD5File(dir.path().c_str(), digest));
    EXPECT_FALSE(Crypto::MD5File(nullptr, digest));
    EXPECT_EQ(Crypto::hexDigits(digest), "abababababababababababababababab");
}

// The count from encodeBase64 includes the closing zero, so the text is n - 1 long and even empty
// input gives 1. The '?' filling makes a missing zero show up.
std::string netEncode(const std::string& bytes)
{
    std::string out(Crypto::encodedBase64Capacity(bytes.size()), '?');
    size_t n = Crypto::encodeBase64(bytes.data(), bytes.size(), &out[0]);
    EXPECT_EQ(out[n - 1], '\0');
    out.resize(n - 1);
    return out;
}

// Unlike encodeBase64, decodeBase64 leaves the closing zero out of its count, so the zero is
// looked for at out[n]. The capacity comes from base64Run, not from the full text length, and must
// still leave room for that zero.
std::string netDecode(const std::string& text)
{
    std::string out(Crypto::decodedBase64Capacity(Crypto::base64Run(text.data(), text.size())), '?');
    size_t n = Crypto::decodeBase64(text.data(), text.size(), &out[0]);
    EXPECT_EQ(out[n], '\0');
    out.resize(n);
    return out;
}

TEST(NetCrypto, Base64MatchesPythonsBase64)
{
    TempDir dir;
    std::vector<std::string> samples;
    std::string names;
    for (size_t n = 0; n <= 40; ++n)
        samples.push_back(netRandomBytes(n, unsigned(100 + n)));
    samples.push_back(netRandomBytes(3000, 9));
    for (size_t i = 0; i < samples.size(); ++i) {
        corvid::test::writeFile(dir.file(std::to_string(i)), samples[i]);
        names += " " + dir.file(std::to_string(i));
    }
    // b64encode inserts no line breaks, so even the 3000-byte sample stays on one line of 4000
    // characters, and an empty file still prints its own empty line.
    std::istringstream expected(netCapture(
        "/usr/bin/python3 -c 'import base64,sys\nfor p in sys.argv[1:]: print(base64.b64encode(open(p,\"rb\").read()).decode())'" + names));
    for (const std::string& bytes : samples) {
        std::string line;
        std::getline(expected, line);
        std::string text = netEncode(bytes);
        EXPECT_EQ(text, line) << bytes.size();
        // Samples whose length divides by three have no '='; find then returns npos and the substr
        // below keeps the whole text.
        EXPECT_EQ(netDecode(text), bytes) << bytes.size();
        // Without its padding the text decodes to the same bytes.
        EXPECT_EQ(netDecode(text.substr(0, text.find('='))), bytes) << bytes.size();
    }
}

TEST(NetCrypto, Base64DecodingStopsAtTheFirstForeignCharacter)
{
    // What follows the foreign character is itself valid Base64, so decoding too far would show in
    // the result. The case with an embedded zero passes its length of 8, since otherwise the
    // string would end at that zero.
    const std::pair<std::string, std::string> cases[] = {
        {"aGVsbG8=\nd29ybGQ=", "hello"},
        {"aGVsbG8 d29ybGQ=", "hello"},
        {std::string("aGk\0AAAA", 8), "hi"},
        {"=aGVsbG8=", ""},
        {"a", ""}, // one leftover character gives nothing
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(netDecode(c.first), c.second) << c.first;
}

} // namespace
