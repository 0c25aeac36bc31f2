// The kit's chunk readers over chunks from our GI writer: what each record holds, the
// messages of a wrong magic and of corrupt data, a wrong version without a message, and
// stored lengths and counts checked against what is left before anything is allocated.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "MemoryGeoStream.h"
#include "datatools/GIDataWriter.h"
#include "gi/AlbedoBuffers.h"
#include "gi/Chunks.h"

namespace
{
using gidata::Bytes;

// The error handler is a plain function pointer and cannot capture the fixture, so the messages
// are kept in a static list that outlives each test.
std::vector<std::string>& Messages()
{
    static std::vector<std::string> messages;
    return messages;
}

// Records every allocation size, so a test sees that nothing was allocated from a stored size.
size_t gLargestAllocation = 0;
// Keeps the largest single request and not the sum, so many small allocations stay under a test's
// bound while one made from a damaged length goes over it.
void* CountingAllocate(size_t size, size_t alignment)
{
    gLargestAllocation = std::max(gLargestAllocation, size);
    return ::operator new(size, std::align_val_t(alignment));
}
// The callback is not told the alignment, and an aligned delete must be given the one used for the
// new. Memory that goes through this pair therefore has to be requested with an alignment of 16.
void CountingFree(void* memory)
{
    ::operator delete(memory, std::align_val_t(16));
}
const Geo::GeoMemoryAllocator kCounting = {&CountingAllocate, &CountingFree};

// Builds a fresh system and probe set for each test and routes the kit's errors and allocations
// through the counters above. Records must be freed inside the test, because TearDown takes the
// counting allocator away again.
class ChunkReaders : public testing::Test
{
protected:
    void SetUp() override
    {
        // The list is static, so messages of an earlier test would otherwise be counted here.
        Messages().clear();
        Geo::SetErrorHandler([](Geo::GeoSeverity, const char* message) { Messages().push_back(message); });
        gLargestAllocation = 0;
        Geo::SetMemoryAllocator(&kCounting);
        system.hash.u64[0] = 0x1122334455667788ull;
        system.hash.u64[1] = 0x99aabbccddeeff00ull;
        system.samplePoints = {{{1, 2, 3}, {0, 1, 0}}, {{3, 2, 1}, {0, 0, 1}}};
        system.outputWidth = 8;
        system.outputHeight = 4;
        system.systemCoreMain.payload = Bytes(20, 7);
        // The three blocks are 10, 11 and 12 bytes long, so a reader that mixes them up gives a
        // wrong length.
        for (int i = 0; i < 3; ++i)
            system.systemCoreOptional[i].payload = Bytes(size_t(10 + i), uint8_t(i));
        system.materialA.payload = Bytes(12, 1);
        system.materialB.payload = Bytes(4, 2);
        probeSet.hash = system.hash;
        probeSet.positions = {{0, 0, 0, 1}, {2, 0, 0, 1}, {0, 4, 0, 1}};
        for (int i = 0; i < 5; ++i)
            probeSet.optional[i].payload = Bytes(size_t(3 + i), uint8_t(i));
    }
    void TearDown() override
    {
        Geo::SetMemoryAllocator(nullptr);
        Geo::SetErrorHandler(nullptr);
    }

    gidata::System system;
    gidata::ProbeSet probeSet;
};

// Works on its own copy of the bytes. The minimum keeps resize from padding the data with zeros
// when more is asked for than there is.
Bytes Cut(Bytes bytes, size_t keep)
{
    bytes.resize(std::min(keep, bytes.size()));
    return bytes;
}

TEST_F(ChunkReaders, RecordsHoldTheWrittenData)
{
    MemoryGeoStream iws(gidata::InputWorkspaceChunk(system));
    Enlighten::InputWorkspace* workspace = Enlighten::ReadInputWorkspace(iws, Enlighten::kAllSections);
    ASSERT_NE(workspace, nullptr);
    EXPECT_EQ(workspace->samplePointCount, 2);
    // Positions are packed as three floats a point, so index 3 is the x of the second point (3, 2,
    // 1). Index 5 of the normals is likewise the z of the second normal (0, 0, 1).
    EXPECT_EQ(workspace->positions[3], 3.0f);
    EXPECT_EQ(workspace->normals[5], 1.0f);
    EXPECT_EQ(workspace->systemGuid.Word(0), system.hash.u64[0]);
    EXPECT_EQ(uintptr_t(workspace->main.payload) % 16, 0u);
    Enlighten::FreeInputWorkspace(workspace);

    MemoryGeoStream rsc(gidata::SystemCoreChunk(system));
    // Sections are chosen by a bit mask, and the main block is loaded whatever the mask says.
    Enlighten::RadSystemCore* core = Enlighten::ReadRadSystemCore(rsc, 4);
    ASSERT_NE(core, nullptr);
    int32_t width = 0, height = 0;
    EXPECT_TRUE(Enlighten::GetOutputSize(core, 1, width, height));
    EXPECT_EQ(width, 8);
    EXPECT_EQ(height, 4);
    EXPECT_EQ(core->main.length, 20);
    // Mask 4 loads only the second optional block.
    EXPECT_EQ(core->optional[0].payload, nullptr);
    EXPECT_EQ(core->optional[1].length, 11);
    EXPECT_EQ(core->optional[2].payload, nullptr);
    // The reader has to move past the blocks it leaves out as well, so the stream ends up at the
    // end of the chunk.
    EXPECT_EQ(rsc.Tell(), rsc.GetLength());
    Enlighten::FreeRadSystemCore(core);
    EXPECT_FALSE(Enlighten::GetOutputSize(nullptr, 1, width, height));

    MemoryGeoStream rpc(gidata::ProbeSetCoreChunk(probeSet));
    Enlighten::RadProbeSetCore* probes = Enlighten::ReadRadProbeSetCore(rpc, Enlighten::kAllSections);
    ASSERT_NE(probes, nullptr);
    EXPECT_EQ(probes->probeCount, 3);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(probes->optional[i].length, 3 + i);
    Enlighten::FreeRadProbeSetCore(probes);

    MemoryGeoStream caw(gidata::MaterialDataChunk(system));
    // Both blocks are expected although the mask is 0: for this record the mask does not decide
    // what is loaded.
    Enlighten::ClusterAlbedoWorkspaceMaterialData* material = Enlighten::ReadClusterAlbedoWorkspaceMaterialData(caw, 0);
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->blockA.length, 12);
    EXPECT_EQ(material->blockB.length, 4);
    Enlighten::FreeClusterAlbedoWorkspaceMaterialData(material);

    MemoryGeoStream rgb(gidata::RgbxChunk(system));
    Enlighten::RgbxTexture* texture = Enlighten::LoadRgbxTexture(rgb, Enlighten::kAllSections);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->width, 2);
    EXPECT_EQ(texture->texels[5], 5);
    Enlighten::ReleaseRgbxTexture(texture);
    // The list was last cleared in SetUp, so this covers all five reads above.
    EXPECT_TRUE(Messages().empty());
}

// Each kit reader with a wrong magic, a wrong version and a stream cut inside its last block.
struct KitReaderCase
{
    // Also the start of the expected error message, so it must be spelled exactly as the reader
    // spells it.
    const char* name;
    std::function<Bytes(const gidata::System&, const gidata::ProbeSet&, uint32_t version, uint32_t magic)> write;
    std::function<bool(Geo::IGeoStream&)> read; // true when a record came back (and was freed)
    // The version this reader accepts; the test writes the next one up to have it refused.
    uint32_t version;
    // Whether the reader reports a stream that ends too early. Only the material data reader does
    // not.
    bool checksStream;
};

// Each read function passes its result to the matching Free before looking at it, so Free is also
// called with null whenever a chunk is refused.
const KitReaderCase kKitReaders[] = {
    {"ReadInputWorkspace", [](const auto& s, const auto&, uint32_t v, uint32_t m) { return gidata::InputWorkspaceChunk(s, v, m); },
     [](Geo::IGeoStream& st) {
         auto* r = Enlighten::ReadInputWorkspace(st, Enlighten::kAllSections);
         Enlighten::FreeInputWorkspace(r);
         return r != nullptr;
     },
     17, true},
    {"ReadClusterAlbedoWorkspaceMaterialData",
     [](const auto& s, const auto&, uint32_t v, uint32_t m) { return gidata::MaterialDataChunk(s, v, m); },
     [](Geo::IGeoStream& st) {
         auto* r = Enlighten::ReadClusterAlbedoWorkspaceMaterialData(st, Enlighten::kAllSections);
         Enlighten::FreeClusterAlbedoWorkspaceMaterialData(r);
         return r != nullptr;
     },
     12, false},
    {"ReadRadSystemCore", [](const auto& s, const auto&, uint32_t v, uint32_t m) { return gidata::SystemCoreChunk(s, v, m); },
     [](Geo::IGeoStream& st) {
         auto* r = Enlighten::ReadRadSystemCore(st, 4);
         Enlighten::FreeRadSystemCore(r);
         return r != nullptr;
     },
     37, true},
    {"ReadRadProbeSetCore", [](const auto&, const auto& p, uint32_t v, uint32_t m) { return gidata::ProbeSetCoreChunk(p, v, m); },
     [](Geo::IGeoStream& st) {
         auto* r = Enlighten::ReadRadProbeSetCore(st, Enlighten::kAllSections);
         Enlighten::FreeRadProbeSetCore(r);
         return r != nullptr;
     },
     40, true},
};

TEST_F(ChunkReaders, WrongMagicWrongVersionAndCorruptData)
{
    for (const KitReaderCase& c : kKitReaders)
    {
        SCOPED_TRACE(c.name);
        Messages().clear();
        // The unchanged chunk comes first: once it is accepted, each failure below can only come
        // from the one thing that was altered.
        MemoryGeoStream good(c.write(system, probeSet, c.version, Enlighten::kChunkMagic));
        EXPECT_TRUE(c.read(good));
        EXPECT_TRUE(Messages().empty());

        MemoryGeoStream badMagic(c.write(system, probeSet, c.version, 0x12345678u));
        EXPECT_FALSE(c.read(badMagic));
        // Exactly one message is expected, and the ASSERT stops the test before an empty list is
        // indexed.
        ASSERT_EQ(Messages().size(), 1u);
        EXPECT_EQ(Messages()[0], std::string(c.name) + " failed : invalid data format");

        Messages().clear();
        // A wrong version gives null in silence, so a null result does not by itself mean that an
        // error was reported.
        MemoryGeoStream badVersion(c.write(system, probeSet, c.version + 1, Enlighten::kChunkMagic));
        EXPECT_FALSE(c.read(badVersion));
        EXPECT_TRUE(Messages().empty());

        // Cut one byte short: the last payload does not arrive whole.
        const Bytes whole = c.write(system, probeSet, c.version, Enlighten::kChunkMagic);
        MemoryGeoStream cut(Cut(whole, whole.size() - 1));
        Messages().clear();
        const bool read = c.read(cut);
        // For the reader that does not check its stream only the silence is tested here; the next
        // test looks at the record it returns.
        if (c.checksStream)
        {
            EXPECT_FALSE(read);
            ASSERT_EQ(Messages().size(), 1u);
            EXPECT_EQ(Messages()[0], std::string(c.name) + " failed : corrupt data");
        }
        else
            EXPECT_TRUE(Messages().empty());
    }
}

TEST_F(ChunkReaders, MaterialDataCutAfterItsHeaderIsAccepted)
{
    const Bytes whole = gidata::MaterialDataChunk(system);
    // Keeps 24 bytes, the 8 of the chunk header and the 16 of the GUID, so that not even the
    // lengths of the two blocks are left.
    MemoryGeoStream cut(Cut(whole, 8 + 16));
    Enlighten::ClusterAlbedoWorkspaceMaterialData* material = Enlighten::ReadClusterAlbedoWorkspaceMaterialData(cut, 0);
    ASSERT_NE(material, nullptr);
    // A missing block shows as a null payload in a valid record, so users of this record have to
    // check each payload and not just the record.
    EXPECT_EQ(material->blockA.payload, nullptr);
    EXPECT_EQ(material->blockB.payload, nullptr);
    // The second word is the last 8 of the 24 bytes kept, so the GUID arrived whole.
    EXPECT_EQ(material->systemGuid.Word(1), system.hash.u64[1]);
    Enlighten::FreeClusterAlbedoWorkspaceMaterialData(material);
}

TEST_F(ChunkReaders, UnselectedBlocksAreSkippedWithoutAllocation)
{
    system.systemCoreOptional[0].payload = Bytes(1 << 20, 3); // section 8
    system.systemCoreOptional[2].payload = Bytes(1 << 20, 4); // section 1
    MemoryGeoStream rsc(gidata::SystemCoreChunk(system));
    Enlighten::RadSystemCore* core = Enlighten::ReadRadSystemCore(rsc, 4);
    ASSERT_NE(core, nullptr);
    // The bound of 64 KiB lies far above the 20-byte main block and the 11-byte selected one, and
    // far below the 1 MiB of each unselected block.
    EXPECT_LT(gLargestAllocation, size_t(1) << 16);
    // Only the header, the main block and the selected block were read; the rest skipped.
    EXPECT_LT(rsc.BytesRead(), uint64_t(1) << 16);
    Enlighten::FreeRadSystemCore(core);
}

TEST_F(ChunkReaders, DamagedLengthsFailBeforeAnyAllocation)
{
    struct Damage
    {
        const char* what;
        int32_t storedLength;
    };
    // The middle value is so near the top of int32_t that adding 16 to it overflows, which catches
    // a check that adds before it compares. The last is one more than the 20 bytes there are.
    for (const Damage& d : {Damage{"negative", -5}, Damage{"beyond the file", 0x7FFFFFF0}, Damage{"one past the rest", 21}})
    {
        SCOPED_TRACE(d.what);
        // The damage is done to a copy, so each round starts from the fixture's intact system.
        gidata::System damaged = system;
        damaged.systemCoreOptional[2].payload.clear();
        damaged.systemCoreMain.damagedLength = true;
        damaged.systemCoreMain.storedLength = d.storedLength;
        // For 21 the file ends right after the 20 payload bytes of the main block.
        Bytes bytes = gidata::SystemCoreChunk(damaged);
        // The cut leaves 84 bytes. Without it the bytes of the following blocks would satisfy a
        // read of 21, and the length would not reach beyond the file.
        if (d.storedLength == 21)
            bytes.resize(8 + 48 + 8 + 20);
        gLargestAllocation = 0;
        Messages().clear();
        MemoryGeoStream stream(bytes);
        Enlighten::RadSystemCore* core = Enlighten::ReadRadSystemCore(stream, Enlighten::kAllSections);
        EXPECT_EQ(core, nullptr);
        // Leaves room for a small record but not for a buffer sized from a large stored length.
        EXPECT_LT(gLargestAllocation, size_t(1024));
        ASSERT_EQ(Messages().size(), 1u);
        EXPECT_EQ(Messages()[0], "ReadRadSystemCore failed : corrupt data");
    }

    // Output sizes beyond the kit's limits, which the run-time buffers would be sized from.
    for (const auto& size : {std::pair<int32_t, int32_t>{0, 4}, {4, -1}, {4096, 1}, {2048, 2048}})
    {
        // The first two sizes have a side that is not positive. 4096 x 1 is refused for its width
        // despite its small area, and 2048 x 2048 has a width that is accepted below, so its
        // height or area is what fails.
        gidata::System large = system;
        large.outputWidth = size.first;
        large.outputHeight = size.second;
        MemoryGeoStream stream(gidata::SystemCoreChunk(large));
        EXPECT_EQ(Enlighten::ReadRadSystemCore(stream, 4), nullptr) << size.first << " x " << size.second;
    }
    gidata::System widest = system;
    // 2048 x 512, or 1,048,576 texels, must still be read, so that the limits are not tighter than
    // meant.
    widest.outputWidth = 2048;
    widest.outputHeight = 512;
    MemoryGeoStream fits(gidata::SystemCoreChunk(widest));
    Enlighten::RadSystemCore* core = Enlighten::ReadRadSystemCore(fits, 4);
    EXPECT_NE(core, nullptr);
    Enlighten::FreeRadSystemCore(core);

    // A sample-point count that does not match the main block.
    Bytes iws = gidata::InputWorkspaceChunk(system);
    // The count goes from 2 to 127 while the main block keeps the size that fits two points, so
    // the two disagree.
    iws[8 + 16 + 8] = 0x7F; // the count's low byte
    MemoryGeoStream stream(iws);
    EXPECT_EQ(Enlighten::ReadInputWorkspace(stream, Enlighten::kAllSections), nullptr);

    // An RGBX texture larger than the file.
    Bytes rgb;
    gidata::PutUInt32(rgb, Enlighten::kRgbxTextureMagic);
    // 16384 x 16384 is 268,435,456 texels, claimed by a file of 64 bytes.
    gidata::PutInt32(rgb, 1 << 14);
    gidata::PutInt32(rgb, 1 << 14);
    rgb.resize(64);
    gLargestAllocation = 0;
    MemoryGeoStream texture(rgb);
    EXPECT_EQ(Enlighten::LoadRgbxTexture(texture, Enlighten::kAllSections), nullptr);
    EXPECT_LT(gLargestAllocation, size_t(1024));
}

TEST_F(ChunkReaders, RuntimeBuffersFollowTheOutputSize)
{
    MemoryGeoStream iws(gidata::InputWorkspaceChunk(system));
    Enlighten::InputWorkspace* workspace = Enlighten::ReadInputWorkspace(iws, Enlighten::kAllSections);
    ASSERT_NE(workspace, nullptr);
    // A missing workspace or an empty size gives 0 bytes and no error, so the caller has to check
    // the size before allocating.
    EXPECT_EQ(Enlighten::CalcAlbedoBufferSize(nullptr, 2, 2), 0u);
    EXPECT_EQ(Enlighten::CalcAlbedoBufferSize(workspace, 0, 2), 0u);
    const size_t size = Enlighten::CalcAlbedoBufferSize(workspace, 2, 2);
    // The 2 x 2 texels alone take 16 bytes at four each, so a size above 16 shows that there is
    // room for the buffer's own header too.
    ASSERT_GT(size, 16u);
    // The caller owns this memory and the buffer is built inside it. There is no separate call to
    // free the buffer: releasing the memory ends it, and the pointer must not be used afterwards.
    void* memory = Geo::AlignedMalloc(size, 16);
    Enlighten::AlbedoBuffer* albedo = Enlighten::CreateAlbedoBuffer(workspace, 2, 2, memory);
    ASSERT_NE(albedo, nullptr);
    const uint8_t texels[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // 4 x 1 has as many bytes as 2 x 2 but is still refused, since both sides must match the
    // buffer and not just the total. The refusal leaves the buffer uninitialised.
    EXPECT_FALSE(Enlighten::InitialiseAlbedoBufferFromTexture(texels, 4, 1, albedo));
    EXPECT_FALSE(albedo->initialised);
    EXPECT_TRUE(Enlighten::InitialiseAlbedoBufferFromTexture(texels, 2, 2, albedo));
    EXPECT_EQ(albedo->texels[15], 16);
    Geo::AlignedFree(memory);

    memory = Geo::AlignedMalloc(Enlighten::CalcEmissiveBufferSize(workspace, 1, 1), 16);
    Enlighten::EmissiveBuffer* emissive = Enlighten::CreateEmissiveBuffer(workspace, 1, 1, memory);
    const uint16_t halves[4] = {0x3C00, 0x4000, 0x3800, 0x0000}; // 1, 2, 0.5, 0
    // Of the three source pointers only the half-float one is given, and the values must come out
    // as full floats.
    EXPECT_TRUE(Enlighten::InitialiseEmissiveBufferFromTexture(nullptr, nullptr, halves, 1, 1, emissive));
    EXPECT_EQ(emissive->texels[0], 1.0f);
    EXPECT_EQ(emissive->texels[1], 2.0f);
    EXPECT_EQ(emissive->texels[2], 0.5f);
    Geo::AlignedFree(memory);
    Enlighten::FreeInputWorkspace(workspace);
}
} // namespace
