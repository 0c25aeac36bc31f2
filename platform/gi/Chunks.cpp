/*
 * Turns the kit's stored chunks into heap records and frees them again. A chunk reader checks
 * magic and version, allocates its record, reads the fixed part, then loads or skips the data
 * blocks in stored order. The workspace and core readers leave single reads unchecked and test the
 * stream's ok state once after the last block, so an earlier failure must still show there. When
 * that test or a value check fails, the half-filled record goes to its Free function, which copes
 * because unread blocks still have null payloads. The RGBX loader checks its own reads instead.
 */
#include "gi/Chunks.h"

#include <cstring>
#include <string>

namespace Geo
{
// Leaves the block empty, so freeing it a second time does nothing: AlignedFree ignores null.
void FreeDataBlock(DataBlock& block)
{
    AlignedFree(block.payload);
    block = DataBlock();
}
} // namespace Geo

namespace Enlighten
{
namespace
{
using Geo::DataBlock;
using Geo::IGeoStream;

enum class BlockRead
{
    kDone,    // read, skipped, or the stream failed (the caller checks the stream at the end)
    kDamaged, // a stored length that is negative or beyond the rest of the stream
};

// Built byte by byte, lowest first, so the source needs no alignment and the result does not
// depend on the platform: bytes 0, 1, 0, 0 give 256.
int32_t LoadInt32(const uint8_t* bytes)
{
    uint32_t value = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
    return int32_t(value);
}

uint16_t LoadUInt16(const uint8_t* bytes)
{
    return uint16_t(bytes[0] | bytes[1] << 8);
}

// A head that cannot be read gives kDone and leaves the block empty; the caller has to ask the
// stream whether that happened.
BlockRead ReadBlock(IGeoStream& stream, DataBlock& block, bool load)
{
    uint8_t head[8];
    if (stream.Read(head, sizeof(head), 1) != 1)
        return BlockRead::kDone;
    const int32_t length = LoadInt32(head + 4);
    // Remaining counts from after the head, so a payload that runs to the very end passes, while a
    // length of 100 with 60 bytes left is damaged. Skipped blocks are held to the same check.
    if (length < 0 || uint64_t(length) > stream.Remaining())
        return BlockRead::kDamaged;
    if (!load)
    {
        // The block keeps its defaults, so a skipped block has a null payload and length 0.
        stream.Seek(stream.Tell() + uint64_t(length));
        return BlockRead::kDone;
    }
    block.kind = LoadUInt16(head);
    block.layout = LoadUInt16(head + 2);
    block.length = length;
    // An empty block still records its kind and layout but gets no buffer.
    if (length < 1)
        return BlockRead::kDone;
    block.payload = Geo::AlignedMalloc(size_t(length), 16);
    stream.Read(block.payload, size_t(length), 1);
    return BlockRead::kDone;
}

// Blocks in order; each loads when always-loaded (bit 0 in `bits`) or its bit is in the mask.
bool ReadBlocks(IGeoStream& stream, DataBlock* blocks, const uint32_t* bits, int count, uint32_t sections)
{
    for (int i = 0; i < count; ++i)
    {
        // With sections 10 (bits 2 and 8), blocks with bits 0, 2 and 8 load and one with bit 16 is
        // skipped.
        const bool load = bits[i] == 0 || (sections & bits[i]) != 0;
        if (ReadBlock(stream, blocks[i], load) == BlockRead::kDamaged)
            return false;
    }
    return true;
}

void Report(const char* reader, const char* what)
{
    // The text lives only until the handler returns; a handler that keeps it must copy it.
    const std::string message = std::string(reader) + " failed : " + what;
    Geo::ReportError(Geo::kGeoError, message.c_str());
}

// Magic and version; a wrong magic is reported, a wrong version is not.
bool ReadChunkHeader(IGeoStream& stream, uint32_t version, const char* reader)
{
    // Zeroed so that bytes a failed read does not fill still compare as defined values.
    uint8_t head[8] = {};
    stream.Read(head, 4, 1);
    stream.Read(head + 4, 4, 1);
    if (uint32_t(LoadInt32(head)) != kChunkMagic)
    {
        Report(reader, "invalid data format");
        return false;
    }
    // Only the exact version passes; older and newer chunks are both turned away.
    return uint32_t(LoadInt32(head + 4)) == version;
}

// Takes over the partly filled record and returns a typed null, so that a reader can report, clean
// up and leave in one statement.
template<class Record, class FreeFunction>
Record* FailCorrupt(Record* record, FreeFunction free, const char* reader)
{
    Report(reader, "corrupt data");
    free(record);
    return nullptr;
}

// The main block of an input workspace: int32 count, count positions, count normals.
bool BindSamplePoints(InputWorkspace& workspace)
{
    const DataBlock& main = workspace.main;
    // Also covers an empty main block, whose payload is null and must not be read.
    if (main.length < 4)
        return false;
    const uint8_t* bytes = static_cast<const uint8_t*>(main.payload);
    const int32_t count = LoadInt32(bytes);
    // The size must match exactly: 10 points need 4 + 10 × 24 = 244 bytes. The sum is done in 64
    // bits so that a huge count cannot wrap round to a plausible length.
    if (count < 0 || 4 + uint64_t(count) * 24 != uint64_t(main.length))
        return false;
    workspace.samplePointCount = count;
    // Both arrays point into the payload and die with it. The payload is aligned to 16 bytes, so
    // an offset of 4 still suits floats.
    workspace.positions = reinterpret_cast<const float*>(bytes + 4);
    workspace.normals = workspace.positions + size_t(count) * 3;
    return true;
}
} // namespace

InputWorkspace* ReadInputWorkspace(IGeoStream& stream, uint32_t sections)
{
    static const char* kReader = "ReadInputWorkspace";
    if (!ReadChunkHeader(stream, kInputWorkspaceVersion, kReader))
        return nullptr;
    InputWorkspace* workspace = Geo::GeoNew<InputWorkspace>();
    if (workspace == nullptr)
        return nullptr;
    stream.Read(workspace->systemGuid.bytes, sizeof(workspace->systemGuid.bytes), 1);
    DataBlock* blocks[4] = {&workspace->main, &workspace->optional[0], &workspace->optional[1], &workspace->optional[2]};
    static const uint32_t kBits[4] = {0, 2, 8, 16};
    bool intact = true;
    // The blocks are separate members, not one array, so ReadBlocks gets them one at a time; the
    // loop stops at the first damaged one.
    for (int i = 0; i < 4 && intact; ++i)
        intact = ReadBlocks(stream, blocks[i], &kBits[i], 1, sections);
    // The order matters: the count is looked at only once the stream has confirmed that the
    // payload was read.
    if (!intact || !stream.IsOk() || !BindSamplePoints(*workspace))
        return FailCorrupt(workspace, &FreeInputWorkspace, kReader);
    return workspace;
}

ClusterAlbedoWorkspaceMaterialData* ReadClusterAlbedoWorkspaceMaterialData(IGeoStream& stream, uint32_t sections)
{
    if (!ReadChunkHeader(stream, kMaterialDataVersion, "ReadClusterAlbedoWorkspaceMaterialData"))
        return nullptr;
    ClusterAlbedoWorkspaceMaterialData* data = Geo::GeoNew<ClusterAlbedoWorkspaceMaterialData>();
    if (data == nullptr)
        return nullptr;
    stream.Read(data->systemGuid.bytes, sizeof(data->systemGuid.bytes), 1);
    DataBlock blocks[2];
    // Both blocks are always loaded, so the section mask has no effect here.
    static const uint32_t kBits[2] = {0, 0};
    // Cut short, the data is kept as far as it was read; only a damaged length fails it.
    if (!ReadBlocks(stream, blocks, kBits, 2, sections))
    {
        // The record does not own these local blocks yet, so its Free function would miss them.
        Geo::FreeDataBlock(blocks[0]);
        Geo::FreeDataBlock(blocks[1]);
        FreeClusterAlbedoWorkspaceMaterialData(data);
        return nullptr;
    }
    // Ownership of the payloads moves with the plain copy; DataBlock has no destructor that would
    // free them when the locals go.
    data->blockA = blocks[0];
    data->blockB = blocks[1];
    return data;
}

RadSystemCore* ReadRadSystemCore(IGeoStream& stream, uint32_t sections)
{
    static const char* kReader = "ReadRadSystemCore";
    if (!ReadChunkHeader(stream, kRadSystemCoreVersion, kReader))
        return nullptr;
    RadSystemCore* core = Geo::GeoNew<RadSystemCore>();
    if (core == nullptr)
        return nullptr;
    stream.Read(core->header, sizeof(core->header), 1);
    DataBlock* blocks[4] = {&core->main, &core->optional[0], &core->optional[1], &core->optional[2]};
    // Listed in stored order, not by value: optional[0] answers to bit 8, optional[2] to bit 1.
    static const uint32_t kBits[4] = {0, 8, 4, 1};
    bool intact = true;
    for (int i = 0; i < 4 && intact; ++i)
        intact = ReadBlocks(stream, blocks[i], &kBits[i], 1, sections);
    if (!intact || !stream.IsOk())
        return FailCorrupt(core, &FreeRadSystemCore, kReader);
    // Both limits below apply: 2048 × 512 is exactly 2^20 texels and passes, while 2048 × 2048 has
    // legal sides but too many texels.
    core->outputWidth = LoadInt32(core->header + 16);
    core->outputHeight = LoadInt32(core->header + 20);
    // The run-time buffers are sized from the output: an output beyond the kit's limits is
    // damaged data, not a reason to allocate gigabytes.
    if (core->outputWidth < 1 || core->outputHeight < 1 || core->outputWidth > kMaxOutputSide || core->outputHeight > kMaxOutputSide ||
        int64_t(core->outputWidth) * core->outputHeight > kMaxOutputTexels)
        return FailCorrupt(core, &FreeRadSystemCore, kReader);
    return core;
}

RadProbeSetCore* ReadRadProbeSetCore(IGeoStream& stream, uint32_t sections)
{
    static const char* kReader = "ReadRadProbeSetCore";
    if (!ReadChunkHeader(stream, kRadProbeSetCoreVersion, kReader))
        return nullptr;
    RadProbeSetCore* core = Geo::GeoNew<RadProbeSetCore>();
    if (core == nullptr)
        return nullptr;
    stream.Read(core->header, sizeof(core->header), 1);
    // There is no always-loaded block here, so a mask of 0 gives a core with just its fixed part.
    static const uint32_t kBits[5] = {1, 8, 2, 4, 16};
    if (!ReadBlocks(stream, core->optional, kBits, 5, sections) || !stream.IsOk())
        return FailCorrupt(core, &FreeRadProbeSetCore, kReader);
    core->probeCount = LoadInt32(core->header + 16);
    // Zero probes are accepted; the upper limit keeps later sizes per probe within range.
    if (core->probeCount < 0 || core->probeCount > kMaxProbeCount)
        return FailCorrupt(core, &FreeRadProbeSetCore, kReader);
    return core;
}

RgbxTexture* LoadRgbxTexture(IGeoStream& stream, uint32_t)
{
    uint8_t head[12];
    // This format has its own magic and no version, and its failures are not reported.
    if (stream.Read(head, sizeof(head), 1) != 1 || uint32_t(LoadInt32(head)) != kRgbxTextureMagic)
        return nullptr;
    const int32_t width = LoadInt32(head + 4), height = LoadInt32(head + 8);
    if (width < 0 || height < 0)
        return nullptr;
    // Cannot overflow: two sides of at most 2^31 - 1 times 4 stay just below 2^64.
    const uint64_t bytes = uint64_t(width) * uint64_t(height) * 4;
    if (bytes > stream.Remaining())
        return nullptr;
    RgbxTexture* texture = Geo::GeoNew<RgbxTexture>();
    if (texture == nullptr)
        return nullptr;
    texture->width = width;
    texture->height = height;
    // A texture with a zero side is valid and has null texels.
    if (bytes > 0)
    {
        texture->texels = static_cast<uint8_t*>(Geo::AlignedMalloc(size_t(bytes), 16));
        if (stream.Read(texture->texels, size_t(bytes), 1) != 1)
        {
            ReleaseRgbxTexture(texture);
            return nullptr;
        }
    }
    return texture;
}

// The positions and normals are views into the main block, so they must not be freed themselves.
void FreeInputWorkspace(InputWorkspace* workspace)
{
    if (workspace == nullptr)
        return;
    Geo::FreeDataBlock(workspace->main);
    for (Geo::DataBlock& block : workspace->optional)
        Geo::FreeDataBlock(block);
    Geo::GeoDelete(workspace);
}

void FreeClusterAlbedoWorkspaceMaterialData(ClusterAlbedoWorkspaceMaterialData* data)
{
    if (data == nullptr)
        return;
    Geo::FreeDataBlock(data->blockA);
    Geo::FreeDataBlock(data->blockB);
    Geo::GeoDelete(data);
}

void FreeRadSystemCore(RadSystemCore* core)
{
    if (core == nullptr)
        return;
    Geo::FreeDataBlock(core->main);
    for (Geo::DataBlock& block : core->optional)
        Geo::FreeDataBlock(block);
    Geo::GeoDelete(core);
}

void FreeRadProbeSetCore(RadProbeSetCore* core)
{
    if (core == nullptr)
        return;
    for (Geo::DataBlock& block : core->optional)
        Geo::FreeDataBlock(block);
    Geo::GeoDelete(core);
}

void ReleaseRgbxTexture(RgbxTexture* texture)
{
    if (texture == nullptr)
        return;
    Geo::AlignedFree(texture->texels);
    Geo::GeoDelete(texture);
}

// The output index is ignored, as all outputs share one size; on false, width and height are left
// untouched.
bool GetOutputSize(const RadSystemCore* core, int32_t, int32_t& width, int32_t& height)
{
    if (core == nullptr)
        return false;
    width = core->outputWidth;
    height = core->outputHeight;
    return true;
}
} // namespace Enlighten
