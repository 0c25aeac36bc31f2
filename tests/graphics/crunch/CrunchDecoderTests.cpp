// CRN blobs written by the test writer decode back to the blocks they were made from.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "CrunchWriter.h"
#include "core/memory/MemoryManager.h"
#include "graphics/crunch/CrunchDecoder.h"
#include "graphics/formats/TextureFormat.h"
#include "graphics/formats/TextureImageSize.h"
#include "graphics/textures/DecrunchTextureData.h"
#include "support/LogCapture.h"

namespace
{
using namespace crnd;

// Writes random blocks into CRN blobs, decodes them again and compares the bytes, then feeds the
// decoder damaged, mislabelled and mismatched input that it has to refuse. MakeBlob and
// RandomBlocks build the source, crn_writer turns it into bytes, and the tests read those through
// crnd_open, crnd_decode_level and crnd_close, or through DecrunchTextureData, which does the
// whole run for a texture. An opened context has to be closed by the test. Generators have fixed
// seeds, so each run sees the same data. Block sizes are 8 bytes for formats 0, 9, 10 and 11 and
// 16 for the others.
uint32_t BlockBytes(uint32_t format) { return format == 0 || format == 9 || format == 10 || format == 11 ? 8 : 16; }

// An ETC block as the decoder assembles it from two endpoints, a flip bit and selectors.
void AssembleEtc(std::mt19937& random, uint8_t* block)
{
    // Plain random bytes will not do for ETC: the decoder rebuilds the block from endpoints, so
    // only combinations it can produce itself would come back unchanged.
    std::uniform_int_distribution<int> component(0, 31), table(0, 7), byte(0, 255), coin(0, 1);
    int c1[3], c2[3];
    // Three independent random components rarely lie close together, so half of the blocks get a
    // second endpoint near the first. That exercises both modes.
    const bool nearby = coin(random) != 0;
    bool differential = true;
    for (int k = 0; k < 3; ++k)
    {
        c1[k] = component(random);
        // Clamping cannot push the pair out of the differential range, because c1 is itself within
        // 0 to 31 and the clamp only moves c2 towards it.
        c2[k] = nearby ? std::clamp(c1[k] + std::uniform_int_distribution<int>(-4, 3)(random), 0, 31) : component(random);
        // One component outside -4 to 3 is enough to rule out differential mode for the whole
        // block.
        differential = differential && c2[k] - c1[k] >= -4 && c2[k] - c1[k] <= 3;
    }
    if (!differential)
    {
        // Individual mode keeps 4 bits a component; the decoder picks it only when those
        // still differ by more than the differential range.
        differential = true;
        // Clearing the low bit can bring a pair back into range: 15 and 10 differ by -5, but 14
        // and 10 by -4. If all three components then fit, the block is written as differential
        // after all, with the evened values.
        for (int k = 0; k < 3; ++k)
        {
            c1[k] &= ~1;
            c2[k] &= ~1;
            differential = differential && c2[k] - c1[k] >= -4 && c2[k] - c1[k] <= 3;
        }
    }
    // Differential packs a 5-bit base and a 3-bit signed difference: 10 and 8 give 10 << 3 | 6 =
    // 0x56. Individual packs the upper four bits of each: 14 and 20 give 7 and 10, so 0x7A.
    for (int k = 0; k < 3; ++k)
        block[k] = differential ? uint8_t(c1[k] << 3 | ((c2[k] - c1[k]) & 7)) : uint8_t((c1[k] >> 1) << 4 | (c2[k] >> 1));
    // From the top: two 3-bit table indices, the differential bit, then the flip bit.
    block[3] = uint8_t(table(random) << 5 | table(random) << 2 | int(differential) << 1 | coin(random));
    for (int i = 4; i < 8; ++i)
        block[i] = uint8_t(byte(random));
}

std::vector<uint8_t> RandomBlocks(std::mt19937& random, uint32_t format, uint32_t count)
{
    std::uniform_int_distribution<int> byte(0, 255);
    const uint32_t size = BlockBytes(format);
    std::vector<uint8_t> blocks(size_t(count) * size);
    for (uint32_t b = 0; b < count; ++b)
    {
        uint8_t* block = &blocks[size_t(b) * size];
        // Every byte is random to begin with, and the ETC parts are then overwritten. For the
        // other formats these bytes are the block as it stands.
        for (uint32_t i = 0; i < size; ++i)
            block[i] = uint8_t(byte(random));
        if (format == 10 || format == 11)
            AssembleEtc(random, block);
        if (format == 12)
        {
            // In a 16-byte ETC2 RGBA block the alpha half comes first and stays random; the colour
            // half starts at byte 8.
            AssembleEtc(random, block + 8);
            // The EAC selectors are stored in the order the block's flip bit picks.
        }
    }
    return blocks;
}

crn_writer::Blob MakeBlob(std::mt19937& random, uint32_t format, uint32_t width, uint32_t height, uint32_t faces, uint32_t levels)
{
    crn_writer::Blob blob;
    blob.format = format;
    blob.width = width;
    blob.height = height;
    blob.faces = faces;
    for (uint32_t level = 0; level < levels; ++level)
    {
        // Sides halve and stop at 1, and each level is rounded up to whole 4 x 4 blocks. For 20 x
        // 12 that is 5 x 3 = 15 blocks, then 10 x 6 with 3 x 2 = 6, then 5 x 3 with 2 x 1 = 2.
        const uint32_t w = std::max(1u, width >> level), h = std::max(1u, height >> level);
        std::vector<std::vector<uint8_t>> perFace;
        for (uint32_t face = 0; face < faces; ++face)
            perFace.push_back(RandomBlocks(random, format, ((w + 3) / 4) * ((h + 3) / 4)));
        blob.levels.push_back(perFace);
    }
    return blob;
}

TEST(CrunchDecoder, RoundTripsEveryBlockFamily)
{
    std::mt19937 random(140);
    const struct
    {
        uint32_t format, width, height, faces, levels;
    } cases[] = {
        {0, 32, 16, 1, 6},  // DXT1, down to 1 x 1
        {2, 20, 12, 1, 3},  // DXT5, odd block columns
        {9, 12, 8, 1, 2},   // BC4
        {7, 16, 16, 1, 1},  // BC5
        {10, 24, 8, 1, 3},  // ETC1
        {11, 8, 8, 6, 2},   // ETC2 RGB cube
        {12, 12, 12, 1, 3}, // ETC2 RGBA
        {0, 8, 8, 6, 4},    // DXT1 cube
        {0, 1, 1, 1, 1},    // a single 1 x 1 level
    };
    for (const auto& c : cases)
    {
        const crn_writer::Blob blob = MakeBlob(random, c.format, c.width, c.height, c.faces, c.levels);
        const std::vector<uint8_t> data = crn_writer::Write(blob);
        CrnTextureInfo info = {};
        // The size has to be set before the call, since the reader refuses a structure of another
        // size.
        info.m_struct_size = kTextureInfoSize;
        ASSERT_TRUE(crnd_read_texture_info(data.data(), uint32_t(data.size()), &info));
        EXPECT_EQ(c.width, info.m_width);
        EXPECT_EQ(c.levels, info.m_levels);
        EXPECT_EQ(BlockBytes(c.format), info.m_bytes_per_block);
        crnd_unpack_context context = crnd_open(data.data(), uint32_t(data.size()));
        ASSERT_NE(nullptr, context) << c.format;
        for (uint32_t level = 0; level < c.levels; ++level)
        {
            const uint32_t w = std::max(1u, c.width >> level), h = std::max(1u, c.height >> level);
            const uint32_t pitch = (w + 3) / 4 * BlockBytes(c.format);
            // The buffer is exactly one level of one face, filled with 0xEE so that a block the
            // decoder leaves out shows up in the comparison.
            std::vector<std::vector<uint8_t>> out(c.faces, std::vector<uint8_t>(pitch * ((h + 3) / 4), 0xEE));
            std::vector<void*> destinations;
            for (auto& face : out)
                destinations.push_back(face.data());
            // A pitch of 0 asks for tightly packed rows, the same layout as the source blocks. All
            // faces of a level are decoded by one call, through one pointer each.
            ASSERT_TRUE(crnd_decode_level(context, destinations.data(), uint32_t(out[0].size()), 0, level))
                << "format " << c.format << " level " << level;
            for (uint32_t face = 0; face < c.faces; ++face)
                ASSERT_EQ(blob.levels[level][face], out[face]) << "format " << c.format << " level " << level << " face " << face;
        }
        EXPECT_TRUE(crnd_close(context));
    }
}

TEST(CrunchDecoder, RefusesBadPitchesFormatsAndContexts)
{
    std::mt19937 random(3);
    // The reference for the refusals below: 16 x 16 in DXT1 is four blocks of 8 bytes across, so
    // 32 bytes a row, and four rows make 128 bytes.
    const std::vector<uint8_t> data = crn_writer::Write(MakeBlob(random, 0, 16, 16, 1, 1));
    crnd_unpack_context context = crnd_open(data.data(), uint32_t(data.size()));
    ASSERT_NE(nullptr, context);
    std::vector<uint8_t> out(256, 0xEE);
    void* destination = out.data();
    // Besides being too short for a row, 6 is not a multiple of four.
    EXPECT_FALSE(crnd_decode_level(context, &destination, 256, 6, 0));
    EXPECT_FALSE(crnd_decode_level(context, &destination, 256, 16, 0)); // below the minimum of 32
    EXPECT_FALSE(crnd_decode_level(context, &destination, 64, 32, 0));  // too small for 4 rows
    EXPECT_FALSE(crnd_decode_level(context, &destination, 256, 32, 1)); // beyond the level count
    // Checked before the successful decode: a refused call must not have touched the destination.
    EXPECT_EQ(std::vector<uint8_t>(256, 0xEE), out);
    // A pitch above the minimum is accepted with padding after each row, even when it is not a
    // whole number of blocks; four rows of 36 need 144 of the 256 bytes.
    EXPECT_TRUE(crnd_decode_level(context, &destination, 256, 36, 0));
    EXPECT_TRUE(crnd_close(context));
    EXPECT_FALSE(crnd_close(nullptr));

    // DXT3 opens, but no level decodes.
    crn_writer::Blob dxt3 = MakeBlob(random, 2, 8, 8, 1, 1);
    // The blob is built as DXT5, which shares the 16-byte block size, and only then relabelled, so
    // its streams are well formed and the refusal comes from the format.
    dxt3.format = 1;
    const std::vector<uint8_t> dxt3Data = crn_writer::Write(dxt3);
    context = crnd_open(dxt3Data.data(), uint32_t(dxt3Data.size()));
    ASSERT_NE(nullptr, context);
    EXPECT_FALSE(crnd_decode_level(context, &destination, 256, 0, 0));
    EXPECT_TRUE(crnd_close(context));

    // Truncated or damaged headers do not open.
    EXPECT_EQ(nullptr, crnd_open(data.data(), 40));
    std::vector<uint8_t> damaged = data;
    damaged[0] = 0;
    EXPECT_EQ(nullptr, crnd_open(damaged.data(), uint32_t(damaged.size())));
    CrnTextureInfo info = {};
    info.m_struct_size = 36;
    EXPECT_FALSE(crnd_read_texture_info(data.data(), uint32_t(data.size()), &info));
}

TEST(CrunchDecoder, CorruptLevelStreamsFailWithoutWritingOutside)
{
    std::mt19937 random(5);
    std::vector<uint8_t> data = crn_writer::Write(MakeBlob(random, 0, 16, 16, 1, 1));
    // The level stream starts with the first reference symbol: code 2 (the block above) in
    // the first row has nothing to refer to.
    const uint32_t levelOffset = uint32_t(data[70]) << 24 | uint32_t(data[71]) << 16 | uint32_t(data[72]) << 8 | data[73];
    data[levelOffset] = 0x02;
    crnd_unpack_context context = crnd_open(data.data(), uint32_t(data.size()));
    ASSERT_NE(nullptr, context);
    // Exactly the 128 bytes the level needs, so the failure cannot be blamed on the size of the
    // buffer.
    std::vector<uint8_t> out(128, 0xEE);
    void* destination = out.data();
    EXPECT_FALSE(crnd_decode_level(context, &destination, 128, 0, 0));
    EXPECT_TRUE(crnd_close(context));

    // Random damage anywhere: opening and decoding either fail or stay inside the buffers.
    for (int round = 0; round < 300; ++round)
    {
        // The remainder runs through formats 0 to 12, so the formats without a decoder get damaged
        // as well. Two levels give the flips more than one level stream to hit.
        std::vector<uint8_t> damaged = crn_writer::Write(MakeBlob(random, uint32_t(round % 13), 12, 8, 1, 2));
        for (int flips = 0; flips < 4; ++flips)
            damaged[std::uniform_int_distribution<size_t>(0, damaged.size() - 1)(random)] ^= uint8_t(1 << (round % 8));
        crnd_unpack_context damagedContext = crnd_open(damaged.data(), uint32_t(damaged.size()));
        // A refusal to open is a valid outcome, and there is no context to close.
        if (damagedContext == nullptr)
            continue;
        // Six pointers, because a damaged header may claim a cube map. They may all share one
        // buffer, as the contents are not compared.
        std::vector<uint8_t> level(4096, 0);
        void* faces[6] = {level.data(), level.data(), level.data(), level.data(), level.data(), level.data()};
        // Goes well past the two levels written, since the damage can also change the level count.
        // The result is ignored: success and failure are both allowed here.
        for (uint32_t l = 0; l < 16; ++l)
            crnd_decode_level(damagedContext, faces, 512, 0, l);
        EXPECT_TRUE(crnd_close(damagedContext));
    }
}

// Damaged headers and tables streams refuse to open; the texture side names which.
TEST(CrunchDecoder, CorruptHeadersAndModelsFailTheOpening)
{
    std::mt19937 random(6);
    const std::vector<uint8_t> good = crn_writer::Write(MakeBlob(random, 0, 8, 8, 1, 1));
    // The tables stream's offset is a big-endian 24-bit number at byte 67. Its size sits in the
    // two bytes before, which the empty stream row overwrites with zeros.
    const uint32_t tables = uint32_t(good[67]) << 16 | uint32_t(good[68]) << 8 | good[69];
    const char* const kInfo = "Failed getting crunch texture info.";
    const char* const kLevel = "Failed unpacking crunch mip level.";
    struct Case
    {
        const char* name;
        uint32_t at; // where the bytes go; ~0u for the tables stream
        std::vector<uint8_t> bytes;
        uint32_t length; // 0: the whole blob
        const char* message;
    };
    // Tables stream prefixes: 14 bits of symbol count, 5 bits of code-length count, its 3-bit
    // lengths, then the coded lengths.
    const Case cases[] = {
        {"header size below 74", 2, {0, 73}, 0, kInfo},
        {"data size above the length", 6, {0xFF, 0xFF, 0xFF, 0xFF}, 0, kInfo},
        {"length below 74", 0, {0x48}, 73, kInfo},
        {"empty tables stream", 65, {0, 0}, 0, kLevel},
        {"no code-length lengths", ~0u, {0x00, 0x04, 0x00}, 0, kLevel},
        {"22 code-length lengths", ~0u, {0x00, 0x06, 0xC0}, 0, kLevel},
        {"repeat at the first length", ~0u, {0x00, 0x04, 0x60, 0x10}, 0, kLevel},
        {"repeat after a zero length", ~0u, {0x00, 0x08, 0xA0, 0x10, 0x50}, 0, kLevel},
        {"zero run past the last length", ~0u, {0x00, 0x04, 0x24, 0x00}, 0, kLevel},
    };
    // As an example of the bit layout, 0x00 0x06 0xC0 reads as 14 bits with value 1 and then 5
    // bits with value 22, one more than the 21 code lengths there can be. In 0x00 0x04 0x00 the
    // second number is 0.
    for (const Case& row : cases)
    {
        // Each row damages a fresh copy, so rows do not add up.
        std::vector<uint8_t> data = good;
        std::copy(row.bytes.begin(), row.bytes.end(), data.begin() + (row.at == ~0u ? tables : row.at));
        // The row with length 73 leaves the data whole and only understates its length.
        const uint32_t length = row.length != 0 ? row.length : uint32_t(data.size());
        EXPECT_EQ(nullptr, crnd_open(data.data(), length)) << row.name;
        LogCapture capture;
        uint32_t size = length;
        // Format and size are passed by reference and can be changed by the call, so both are set
        // again for each row.
        int32_t format = kTexFormatDXT1Crunched;
        EXPECT_EQ(nullptr, DecrunchTextureData(data.data(), size, format, 1, 8, 8, 1, kMemTexture)) << row.name;
        // The message tells how far the load came: a bad header already fails the info step, while
        // a bad tables stream passes it and fails in the unpacking.
        EXPECT_EQ(1u, capture.Count(row.message)) << row.name;
        EXPECT_EQ(kTexFormatDXT1Crunched, format) << row.name;
    }
    // The control case: without it, the rows above would also pass if the blob they start from
    // were unusable.
    crnd_unpack_context context = crnd_open(good.data(), uint32_t(good.size()));
    ASSERT_NE(nullptr, context) << "the undamaged blob opens";
    EXPECT_TRUE(crnd_close(context));

    // An allocator that always fails: nothing opens.
    testing::internal::CaptureStdout();
    // The hook is global to the decoder. It has to be put back with null arguments below, or later
    // tests could not allocate either.
    crnd_set_realloc_func([](void*, size_t, size_t* actual, bool, void*) -> void* {
        // The caller may leave out the pointer for the actual size, so it is checked before the
        // write.
        if (actual != nullptr)
            *actual = 0;
        return nullptr;
    }, nullptr);
    EXPECT_EQ(nullptr, crnd_open(good.data(), uint32_t(good.size())));
    crnd_set_realloc_func(nullptr, nullptr);
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find("\"crnd_malloc: out of memory\""));
}

TEST(CrunchDecoder, AllocationLimits)
{
    testing::internal::CaptureStdout();
    EXPECT_EQ(nullptr, crnd_malloc(0x7FFF0004));
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(output, "External/TextureCompressors/Crunch/inc/crn_decomp(2011): Assertion failure: \"crnd_malloc: size too big\"\n\n");
    // The largest sizes are refused rather than rounded round to a tiny block.
    for (size_t size : {size_t(0x7FFF0001), SIZE_MAX - 1, SIZE_MAX})
    {
        // Capturing anew for each size ties the message to that size; one capture around the loop
        // would be satisfied by a single message.
        testing::internal::CaptureStdout();
        EXPECT_EQ(nullptr, crnd_malloc(size)) << size;
        EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find("\"crnd_malloc: size too big\"")) << size;
    }
    testing::internal::CaptureStdout();
    // 0x1004 is a multiple of 4 but not of 8, and no real allocation. It has to be rejected by its
    // value, before anything is read through it.
    crnd_free(reinterpret_cast<void*>(uintptr_t(0x1004)));
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find("\"crnd_free: bad ptr\""));
    testing::internal::CaptureStdout();
    EXPECT_EQ(nullptr, crnd_realloc(reinterpret_cast<void*>(uintptr_t(0x1004)), 16));
    // A null pointer makes realloc an allocation, which is why the size message names crnd_malloc.
    EXPECT_EQ(nullptr, crnd_realloc(nullptr, 0x7FFF0001));
    const std::string reallocOutput = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, reallocOutput.find("\"crnd_realloc: bad ptr\""));
    EXPECT_NE(std::string::npos, reallocOutput.find("\"crnd_malloc: size too big\""));
    size_t actual = 0;
    void* block = crnd_malloc(5, &actual);
    ASSERT_NE(nullptr, block);
    // A request for 5 bytes is rounded up, and the caller learns the usable size.
    EXPECT_GE(actual, 8u);
    crnd_free(block);
    crnd_free(nullptr);
}

TEST(DecrunchTextureData, DecodesEveryImageAtTheFullChainStride)
{
    std::mt19937 random(9);
    const crn_writer::Blob cube = MakeBlob(random, 0, 16, 16, 6, 2);
    const std::vector<uint8_t> data = crn_writer::Write(cube);
    // The compressed length goes in and the decoded size comes out through the same variable.
    uint32_t size = uint32_t(data.size());
    int32_t format = kTexFormatDXT1Crunched;
    uint8_t* decoded = DecrunchTextureData(data.data(), size, format, 2, 16, 16, 6, kMemTexture);
    ASSERT_NE(nullptr, decoded);
    EXPECT_EQ(kTexFormatDXT1, format);
    // The full chain from 16 x 16 down to 1 x 1 takes 128 + 32 + 8 + 8 + 8 = 184 bytes, though the
    // blob holds only the first two levels. Faces therefore start 184 bytes apart, not 160.
    const uint64_t stride = CalculateFullMipChainSize(16, 16, kTexFormatDXT1);
    EXPECT_EQ(stride * 6, size);
    for (uint32_t face = 0; face < 6; ++face)
    {
        const uint8_t* image = decoded + face * stride;
        EXPECT_TRUE(std::equal(cube.levels[0][face].begin(), cube.levels[0][face].end(), image)) << face;
        // Level 1 follows directly after the 16 blocks of 8 bytes of level 0.
        EXPECT_TRUE(std::equal(cube.levels[1][face].begin(), cube.levels[1][face].end(), image + 128)) << face;
    }
    // The result belongs to the caller, who frees it under the label passed in.
    TOLVA_FREE(kMemTexture, decoded);
}

TEST(DecrunchTextureData, RefusesOldBlobsAndSizesThatDisagree)
{
    std::mt19937 random(10);
    LogCapture capture;
    crn_writer::Blob old = MakeBlob(random, 0, 8, 8, 1, 1);
    // A zero in this field is what makes the loader take the blob for an old one; the rest of it
    // is ordinary.
    old.user0 = 0;
    std::vector<uint8_t> data = crn_writer::Write(old);
    uint32_t size = uint32_t(data.size());
    int32_t format = kTexFormatDXT1Crunched;
    EXPECT_EQ(nullptr, DecrunchTextureData(data.data(), size, format, 1, 8, 8, 1, kMemTexture));
    EXPECT_TRUE(capture.Contains("The texture could not be loaded because it has been encoded with an older version of Crunch. This can "
                                 "happen when loading AssetBundles containing Crunch-compressed textures built with Tolva version prior "
                                 "to 2017.3"));

    // A 64 x 64 blob for a 32 x 32 texture.
    data = crn_writer::Write(MakeBlob(random, 0, 64, 64, 1, 1));
    size = uint32_t(data.size());
    capture.Clear();
    EXPECT_EQ(nullptr, DecrunchTextureData(data.data(), size, format, 1, 32, 32, 1, kMemTexture));
    EXPECT_TRUE(capture.Contains("Failed unpacking crunch mip level."));
    // A failed load keeps the compressed format, which lets the calls below go on using the
    // variable.
    EXPECT_EQ(kTexFormatDXT1Crunched, format);
    // A 2D blob for a cubemap, and more levels than the blob holds.
    capture.Clear();
    EXPECT_EQ(nullptr, DecrunchTextureData(data.data(), size, format, 1, 64, 64, 6, kMemTexture));
    // The blob holds a single level, so asking for three fails as a whole instead of returning the
    // one that is there.
    EXPECT_EQ(nullptr, DecrunchTextureData(data.data(), size, format, 3, 64, 64, 1, kMemTexture));
    EXPECT_EQ(2u, capture.Count("Failed unpacking crunch mip level."));
}

// Each block family comes out as its ordinary format; a family without a format of its own keeps
// the one the texture asked for.
TEST(DecrunchTextureData, NamesTheDecodedFormatOfEachBlockFamily)
{
    std::mt19937 random(11);
    const struct
    {
        uint32_t blockFormat;
        int32_t asked, decoded;
    } rows[] = {
        {0, kTexFormatDXT1Crunched, kTexFormatDXT1},
        {2, kTexFormatDXT5Crunched, kTexFormatDXT5},
        {10, kTexFormatETC_RGB4Crunched, kTexFormatETC_RGB4},
        {12, kTexFormatETC2_RGBA8Crunched, kTexFormatETC2_RGBA8},
        {9, kTexFormatBC4, kTexFormatBC4},
    };
    for (const auto& row : rows)
    {
        const crn_writer::Blob blob = MakeBlob(random, row.blockFormat, 8, 8, 1, 1);
        const std::vector<uint8_t> data = crn_writer::Write(blob);
        uint32_t size = uint32_t(data.size());
        // Starts as the format the texture asked for. Only block families with an ordinary
        // counterpart replace it, so the BC4 row comes back unchanged.
        int32_t format = row.asked;
        uint8_t* decoded = DecrunchTextureData(data.data(), size, format, 1, 8, 8, 1, kMemTexture);
        ASSERT_NE(nullptr, decoded) << row.blockFormat;
        EXPECT_EQ(row.decoded, format) << row.blockFormat;
        // The size is again that of the full chain, here 8 x 8 down to 1 x 1, although one level
        // was decoded. The comparison below covers that level alone.
        EXPECT_EQ(CalculateFullMipChainSize(8, 8, row.decoded), size) << row.blockFormat;
        EXPECT_TRUE(std::equal(blob.levels[0][0].begin(), blob.levels[0][0].end(), decoded)) << row.blockFormat;
        TOLVA_FREE(kMemTexture, decoded);
    }
}

// Block formats past the last known one read their palettes as the DXT families do, but no
// level of theirs decodes.
TEST(CrunchDecoder, UnknownBlockFormatsOpenButDecodeNoLevel)
{
    std::mt19937 random(12);
    // 13 is the first number after the last known format, and 200 lies far beyond it.
    for (uint32_t blockFormat : {13u, 200u})
    {
        crn_writer::Blob blob = MakeBlob(random, 2, 8, 8, 1, 1);
        // Relabelled after the blocks are made, so the streams are those of a valid DXT5 blob and
        // opening can succeed.
        blob.format = blockFormat;
        const std::vector<uint8_t> data = crn_writer::Write(blob);
        crnd_unpack_context context = crnd_open(data.data(), uint32_t(data.size()));
        ASSERT_NE(nullptr, context) << blockFormat;
        std::vector<uint8_t> out(256, 0xEE);
        void* destination = out.data();
        EXPECT_FALSE(crnd_decode_level(context, &destination, 256, 0, 0)) << blockFormat;
        // The refusal has to come before any block is written.
        EXPECT_EQ(std::vector<uint8_t>(256, 0xEE), out) << blockFormat;
        EXPECT_TRUE(crnd_close(context));
    }
}
} // namespace
