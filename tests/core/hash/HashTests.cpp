/*
 * Checks CRC-32, CityHash64, SpookyHash, FNV-1a and the running 128-bit hash against known results
 * and against each other. CityHash64 and SpookyHash are compared with a file of reference values,
 * for which each message is rebuilt from its length alone. SpookyHash takes its seeds and returns
 * its result through the same two words, so the tests set them again before each independent hash
 * and leave them alone to chain values. The runtime CRC table is global, and the test that clears
 * it also fills it again.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/hash/CityHash.h"
#include "core/hash/CRC32.h"
#include "core/hash/FNV.h"
#include "core/hash/Hash128.h"
#include "core/hash/SpookyHash.h"

namespace
{
// One line of the reference file: a decimal message length, then five hex hashes. The two Spooky
// pairs are the results for seeds 0,0 and 1,2.
struct HashVector
{
    size_t length;
    uint64_t city;
    uint64_t spooky00[2];
    uint64_t spooky12[2];
};

// Returns an empty list when neither file opens, so the caller has to check the number of vectors
// or its loop would pass without testing anything.
std::vector<HashVector> LoadVectors()
{
    std::vector<HashVector> result;
    // The shared vector folder when present, else the copy kept next to these tests.
    std::ifstream in(std::string(TOLVA_VECTORS_DIR) + "/hashes.txt");
    if (!in)
    {
        std::string dataDir = TOLVA_TEST_DATA_DIR; // <tests/core>/data
        // Cuts the five characters of "/data" off the end, so the path can continue into the hash
        // folder.
        dataDir.resize(dataDir.size() - 5);
        in.open(dataDir + "/hash/data/hashes.txt");
    }
    std::string line;
    while (std::getline(in, line))
    {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream s(line);
        HashVector v;
        // The length is read as decimal before the stream switches to hex for the rest of the
        // line.
        s >> std::dec >> v.length >> std::hex >> v.city >> v.spooky00[0] >> v.spooky00[1] >> v.spooky12[0] >> v.spooky12[1];
        // A line with a missing or malformed field is left out whole.
        if (s)
            result.push_back(v);
    }
    return result;
}

// Byte i is the low 8 bits of i * 131 + 7, so a message begins 7, 138, 13. The reference hashes
// belong to exactly these bytes, and changing the formula would break every comparison with them.
std::vector<uint8_t> MakeMessage(size_t length)
{
    std::vector<uint8_t> m(length);
    for (size_t i = 0; i < length; ++i)
        m[i] = static_cast<uint8_t>((i * 131 + 7) & 0xFF);
    return m;
}
} // namespace

TEST(CRC32, StandardCheckValueAndEmpty)
{
    // 0xCBF43926 is the standard CRC-32 check value for the digits 1 to 9.
    EXPECT_EQ(0xCBF43926u, CRC32End(CRC32Update(CRC32Begin(), "123456789", 9)));
    EXPECT_EQ(0u, CRC32End(CRC32Update(CRC32Begin(), "", 0)));
    EXPECT_EQ(0xCBF43926u, ComputeCRC32("123456789", 9));
}

TEST(CRC32, UpdateInPiecesEqualsOneUpdate)
{
    // The value passed between updates is the unfinished register; CRC32End may be applied once,
    // after the last piece.
    uint32_t crc = CRC32Begin();
    crc = CRC32Update(crc, "1234", 4);
    crc = CRC32Update(crc, "56789", 5);
    EXPECT_EQ(0xCBF43926u, CRC32End(crc));
}

TEST(CRC32, RuntimeTableFromNormalPolynomialEqualsReflectedTable)
{
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(kCRC32Table[i], g_RuntimeCRCTable[i]) << i; // ready before any initialiser
    // Clearing the table first makes the second comparison prove that InitializeCRCTable rebuilds
    // it and not that old entries survived.
    g_RuntimeCRCTable.fill(0);
    InitializeCRCTable();
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(kCRC32Table[i], g_RuntimeCRCTable[i]) << i;
    EXPECT_EQ(0x77073096u, g_RuntimeCRCTable[1]);
    // The single-byte step neither starts nor finishes the CRC, so the all-ones start and the
    // final inversion are done by hand here.
    uint32_t crc = 0xFFFFFFFFu;
    for (const char* p = "123456789"; *p; ++p)
        crc = RuntimeCRC32Step(crc, static_cast<uint8_t>(*p));
    EXPECT_EQ(0xCBF43926u, ~crc);
}

TEST(CRC32, ScriptingStringHashesItsUTF8Text)
{
    const uint16_t abc[] = {'a', 'b', 'c'};
    EXPECT_EQ(ComputeCRC32("abc", 3), CRC32OfScriptingString(abc, 3));
    const uint16_t eAcute[] = {0x00E9};
    EXPECT_EQ(ComputeCRC32("\xC3\xA9", 2), CRC32OfScriptingString(eAcute, 1));
    const uint16_t mixed[] = {'x', 0x20AC, 'y'};
    // The euro sign takes three bytes in UTF-8, so three UTF-16 units become 1 + 3 + 1 = 5 bytes.
    EXPECT_EQ(ComputeCRC32("x\xE2\x82\xACy", 5), CRC32OfScriptingString(mixed, 3));
    EXPECT_EQ(0u, CRC32OfScriptingString(nullptr, 0));

    // Long text with a surrogate pair across every piece boundary equals the whole conversion.
    std::vector<uint16_t> units;
    std::string utf8;
    // Each round adds 3 units and 6 bytes: two bytes for the accented letter and four for the
    // surrogate pair. A pair split between two pieces must still come out as one four-byte
    // character.
    for (int i = 0; i < 100; ++i)
    {
        units.push_back(0xE9);
        units.push_back(0xD83D);
        units.push_back(0xDE00);
        utf8 += "\xC3\xA9\xF0\x9F\x98\x80";
    }
    units.push_back(0xDC00); // lone low surrogate, encoded by itself
    utf8 += "\xED\xB0\x80";
    EXPECT_EQ(ComputeCRC32(utf8.data(), utf8.size()),
              CRC32OfScriptingString(units.data(), static_cast<int32_t>(units.size())));
}

TEST(CityHash64, EmptyIsK2)
{
    EXPECT_EQ(0x9AE16A3B2F90404FULL, CityHash64("", 0));
}

TEST(HashVectors, CityHashAndSpookyMatchReferenceForEveryLength)
{
    const std::vector<HashVector> vectors = LoadVectors();
    ASSERT_GE(vectors.size(), 30u) << "reference vectors not found";
    for (const HashVector& v : vectors)
    {
        const std::vector<uint8_t> m = MakeMessage(v.length);
        EXPECT_EQ(v.city, CityHash64(m.data(), m.size())) << "CityHash64 length " << v.length;

        // Both words go in as seeds and come out as the hash, which is why they are set anew
        // before the second run.
        uint64_t h1 = 0, h2 = 0;
        SpookyHash::Hash128(m.data(), m.size(), &h1, &h2);
        EXPECT_EQ(v.spooky00[0], h1) << "Spooky seeds 0,0 length " << v.length;
        EXPECT_EQ(v.spooky00[1], h2) << "Spooky seeds 0,0 length " << v.length;

        h1 = 1;
        h2 = 2;
        SpookyHash::Hash128(m.data(), m.size(), &h1, &h2);
        EXPECT_EQ(v.spooky12[0], h1) << "Spooky seeds 1,2 length " << v.length;
        EXPECT_EQ(v.spooky12[1], h2) << "Spooky seeds 1,2 length " << v.length;
    }
}

TEST(SpookyHash, ShortPathBelow192LongPathFrom192)
{
    for (size_t length : {size_t(191), size_t(192)})
    {
        const std::vector<uint8_t> m = MakeMessage(length);
        // Both calls get the same seeds, so a difference can come only from the path taken.
        uint64_t viaHash[2] = {1, 2};
        SpookyHash::Hash128(m.data(), m.size(), &viaHash[0], &viaHash[1]);
        uint64_t viaShort[2] = {1, 2};
        SpookyHash::Short(m.data(), m.size(), &viaShort[0], &viaShort[1]);
        // Below the buffer size Hash128 gives the same result as Short; from 192 bytes on it uses
        // the long algorithm, and calling Short directly must then differ.
        if (length < SpookyHash::kBufferSize)
            EXPECT_TRUE(viaHash[0] == viaShort[0] && viaHash[1] == viaShort[1]) << length;
        else
            EXPECT_FALSE(viaHash[0] == viaShort[0] && viaHash[1] == viaShort[1]) << length;
    }
}

TEST(SpookyHash, UnalignedInputHashesLikeAligned)
{
    const std::vector<uint8_t> m = MakeMessage(300);
    // The extra byte lets the same 300 bytes start one address later, at an odd offset in the
    // buffer. At this length the long path is the one tested.
    std::vector<uint8_t> shifted(301);
    memcpy(shifted.data() + 1, m.data(), m.size());
    uint64_t a1 = 0, a2 = 0, b1 = 0, b2 = 0;
    SpookyHash::Hash128(m.data(), m.size(), &a1, &a2);
    SpookyHash::Hash128(shifted.data() + 1, m.size(), &b1, &b2);
    EXPECT_EQ(a1, b1);
    EXPECT_EQ(a2, b2);
}

TEST(SpookyHash, AccumulateUsesCurrentWordsAsSeeds)
{
    uint64_t w0 = 0, w1 = 0;
    const uint32_t first = 42;
    const uint8_t second = 7;
    SpookyHashAccumulate(w0, w1, &first, sizeof(first));
    SpookyHashAccumulate(w0, w1, &second, sizeof(second));

    uint64_t e0 = 0, e1 = 0;
    // The second hash starts from the words left by the first, which is the chaining that
    // SpookyHashAccumulate has to reproduce.
    SpookyHash::Hash128(&first, 4, &e0, &e1);
    SpookyHash::Hash128(&second, 1, &e0, &e1);
    EXPECT_EQ(e0, w0);
    EXPECT_EQ(e1, w1);
    EXPECT_NE(0u, w0 | w1);
}

TEST(Hash128, AccumulatesValueByValue)
{
    Hash128 h;
    EXPECT_FALSE(h.IsValid());
    HashValue(uint32_t(42), h);
    HashValue(uint8_t(7), h);
    uint64_t e0 = 0, e1 = 0;
    const uint32_t a = 42;
    const uint8_t b = 7;
    // A value counts as its raw bytes and nothing more, so 4 bytes and then 1 byte hashed by hand
    // give the same words.
    SpookyHash::Hash128(&a, 4, &e0, &e1);
    SpookyHash::Hash128(&b, 1, &e0, &e1);
    EXPECT_EQ(e0, h.u64[0]);
    EXPECT_EQ(e1, h.u64[1]);
    Hash128 other;
    HashValue(uint8_t(7), other);
    HashValue(uint32_t(42), other);
    EXPECT_NE(h, other); // order matters
}

TEST(FNV1a, PublishedValues)
{
    EXPECT_EQ(0x811C9DC5u, FNV1a32(""));
    EXPECT_EQ(0xE40C292Cu, FNV1a32("a"));
    EXPECT_EQ(0xBF9CF968u, FNV1a32("foobar"));
    // The cast to a void pointer selects the overload with a length; 6 leaves out the terminating
    // zero.
    EXPECT_EQ(FNV1a32("foobar"), FNV1a32(static_cast<const void*>("foobar"), 6));
}
