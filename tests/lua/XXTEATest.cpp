// XXTEA against an independent implementation (vectors made by
// tests/fixtures/lua/make_xxtea.sh) over lengths 0..1000, and the cipher's
// own conventions: the stored length, key padding, the length check.
#include "lua/XXTEA.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

using namespace cc;
using corvid::test::fixture;
using corvid::test::readFile;

namespace {

// Runs the cipher at two levels: word blocks changed in place, and byte buffers returned by
// xxtea_encrypt and xxtea_decrypt with their length in an out-parameter. Inputs are decoded from
// hex or rebuilt from a length, and results are compared as words, bytes, hex text or a hash. Each
// returned buffer goes straight into a Cipher, which frees it even when an ASSERT leaves the test
// early.
std::vector<unsigned char> fromHex(const std::string& hex)
{
    std::vector<unsigned char> out;
    // Testing i + 1 rather than size() - 1 keeps empty input from wrapping around; an unpaired
    // last digit is dropped, so "abc" gives the single byte 0xab.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

std::string toHex(const unsigned char* p, size_t n)
{
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

// The generator's plain bytes for a length.
std::vector<unsigned char> plainOf(int len)
{
    // Length 1 gives the byte 20, length 2 gives 27 and 158. The formula must stay in step with
    // the generator, or the stored hashes stop matching.
    std::vector<unsigned char> b(static_cast<size_t>(len));
    for (int i = 0; i < len; ++i)
        b[size_t(i)] = static_cast<unsigned char>((i * 131 + len * 7 + 13) & 255);
    return b;
}

uint64_t fnv1a(const unsigned char* p, size_t n)
{
    uint64_t h = 0xcbf29ce484222325ull;
    for (size_t i = 0; i < n; ++i) {
        // XOR before multiply is what makes this FNV-1a rather than FNV-1; the product wraps
        // modulo 2^64 because h is unsigned.
        h ^= p[i];
        h *= 0x100000001b3ull;
    }
    return h;
}

// Owns one returned buffer; a null data is fine, since free() accepts it. Instances stay local and
// uncopied, as two owners would free the same buffer twice.
struct Cipher {
    unsigned char* data = nullptr;
    uint32_t len = 0;
    ~Cipher() { free(data); }
};

} // namespace

// The published test vectors of the block cipher: key and block as bytes,
// read as little-endian words.
TEST(XXTEA, BlockCipherMatchesThePublishedVectors)
{
    const struct {
        const char* key;
        const char* plain;
        const char* cipher;
    } vectors[] = {
        {"00000000000000000000000000000000", "0000000000000000", "ab043705808c5d57"},
        {"0102040810204080fffefcf8f0e0c080", "0000000000000000", "d1e78be2c746728a"},
        {"9e3779b99b9773e9b979379e6b695156", "ffffffffffffffff", "67ed0ea8e8973fc5"},
        {"0102040810204080fffefcf8f0e0c080", "fffefcf8f0e0c080", "8c3707c01c7fccc4"},
    };
    auto words = [](const std::string& hex) {
        std::vector<uint32_t> w(hex.size() / 8, 0);
        // Byte i lands in word i / 4 at bit 8 * (i % 4), so "ab043705" becomes 0x053704ab. The
        // digit count must be a multiple of eight, or the last bytes would index past w.
        for (size_t i = 0; i < hex.size() / 2; ++i)
            w[i / 4] |= uint32_t(std::stoul(hex.substr(2 * i, 2), nullptr, 16)) << (8 * (i % 4));
        return w;
    };
    for (const auto& v : vectors) {
        std::vector<uint32_t> key = words(v.key);
        std::vector<uint32_t> block = words(v.plain);
        xxtea_encrypt_words(block.data(), uint32_t(block.size()), key.data());
        EXPECT_EQ(words(v.cipher), block) << v.key << " " << v.plain;
        xxtea_decrypt_words(block.data(), uint32_t(block.size()), key.data());
        EXPECT_EQ(words(v.plain), block);
    }
}

TEST(XXTEA, AgreesWithTheIndependentImplementationOverLengths0To1000)
{
    std::istringstream lines(readFile(fixture("lua/xxtea_vectors.txt")));
    std::string line;
    int checked = 0;
    while (std::getline(lines, line)) {
        std::istringstream f(line);
        std::string first, keyHex, third, fourth, fifth;
        // A numbered row holds length, key, ciphertext length, the first bytes in hex and the
        // hash; a text row holds plain and cipher hex after the key and leaves fifth unused.
        f >> first >> keyHex >> third >> fourth >> fifth;
        std::vector<unsigned char> key = fromHex(keyHex);
        if (first == "text") {
            // The package's own example text and key: full ciphertext.
            std::vector<unsigned char> plain = fromHex(third);
            Cipher c;
            c.data = xxtea_encrypt(plain.data(), uint32_t(plain.size()), key.data(), uint32_t(key.size()), &c.len);
            EXPECT_EQ(toHex(c.data, c.len), fourth);
            continue;
        }
        int len = std::stoi(first);
        std::vector<unsigned char> plain = plainOf(len);
        Cipher c;
        c.data = xxtea_encrypt(plain.data(), uint32_t(len), key.data(), uint32_t(key.size()), &c.len);
        if (len == 0) {
            // The independent implementation returns empty input unchanged;
            // ours writes the single length word, which stays plain.
            ASSERT_EQ(c.len, 4u);
            EXPECT_EQ(toHex(c.data, 4), "00000000");
            continue;
        }
        ASSERT_EQ(std::to_string(c.len), third) << "length " << len;
        // Length 1 yields only 8 bytes, one data word and the length word, so the prefix is capped
        // at c.len.
        EXPECT_EQ(toHex(c.data, std::min<size_t>(16, c.len)), fourth) << "length " << len;
        char hash[17];
        snprintf(hash, sizeof(hash), "%016llx", static_cast<unsigned long long>(fnv1a(c.data, c.len)));
        EXPECT_EQ(hash, fifth) << "length " << len;
        // And back.
        Cipher p;
        p.data = xxtea_decrypt(c.data, c.len, key.data(), uint32_t(key.size()), &p.len);
        ASSERT_NE(p.data, nullptr) << "length " << len;
        ASSERT_EQ(p.len, uint32_t(len));
        EXPECT_EQ(memcmp(p.data, plain.data(), size_t(len)), 0);
        EXPECT_EQ(p.data[len], 0) << "deciphered text is zero-terminated";
        ++checked;
    }
    // Text rows and length 0 continue before the count, leaving lengths 1 to 1000; an empty or
    // shortened fixture fails here instead of passing with little checked.
    EXPECT_EQ(checked, 1000);
}

TEST(XXTEA, ShortKeysAreZeroPaddedAndLongKeysCut)
{
    const unsigned char plain[] = "corvid scripts";
    const unsigned char shortKey[] = {'c', 'v', 'd'};
    unsigned char padded[16] = {'c', 'v', 'd'};
    unsigned char longKey[20] = {'c', 'v', 'd'};
    // The first 16 bytes match padded, so this byte changes the result only if the cipher reads
    // beyond them.
    longKey[19] = 0x55;
    Cipher a, b, c;
    a.data = xxtea_encrypt(plain, 14, shortKey, 3, &a.len);
    b.data = xxtea_encrypt(plain, 14, padded, 16, &b.len);
    c.data = xxtea_encrypt(plain, 14, longKey, 20, &c.len);
    ASSERT_EQ(a.len, 4u * (4 + 1));
    EXPECT_EQ(toHex(a.data, a.len), toHex(b.data, b.len));
    EXPECT_EQ(toHex(a.data, a.len), toHex(c.data, c.len));
}

TEST(XXTEA, DecipheringRefusesWhatNoPlainLengthFits)
{
    const unsigned char key[] = {'k', 'e', 'y'};
    Cipher p;
    // Four bytes or fewer never decipher.
    const unsigned char zeros[4] = {0, 0, 0, 0};
    p.data = xxtea_decrypt(zeros, 4, key, 3, &p.len);
    EXPECT_EQ(p.data, nullptr);
    EXPECT_EQ(p.len, 0u);
    // A ciphertext under another key fails the length check.
    const unsigned char plain[] = "some chunk of script text";
    Cipher c;
    c.data = xxtea_encrypt(plain, 25, key, 3, &c.len);
    const unsigned char other[] = {'x', 'y', 'z'};
    Cipher q;
    // 25 bytes fill 7 words, 8 with the length word, so only a recovered length of 25 to 28 would
    // fit; the wrong key yields something else there.
    q.data = xxtea_decrypt(c.data, c.len, other, 3, &q.len);
    EXPECT_EQ(q.data, nullptr);
    EXPECT_EQ(q.len, 0u);
}
