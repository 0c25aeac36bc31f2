/*
 * Builds each chunk of a GI system or probe set as a byte vector in memory, then writes the
 * vectors to files named after the owner's hash. The Put functions append to the vector they are
 * given, numbers in little-endian order, so the order of calls in a chunk function is the file
 * layout. Variable data goes through PutBlock; fixed headers are assembled apart and padded with
 * zeros to their size. Nothing here validates the structs, so damaged chunks can be made as well.
 */
#include "GIDataWriter.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "core/handles/Identifiers.h"

namespace gidata
{
namespace
{
// The bytes go out as they lie in memory, the same ones ChunkRelativePath turns into digits, so
// the hash inside a chunk agrees with its file name.
void PutGuid(Bytes& out, const Hash128& hash)
{
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(hash.u64);
    out.insert(out.end(), bytes, bytes + 16);
}

void PutKitHeader(Bytes& out, uint32_t magic, uint32_t version)
{
    PutUInt32(out, magic);
    PutUInt32(out, version);
}

bool IsPerLayout(const std::string& tag)
{
    return tag == "iws" || tag == "rsc" || tag == "rpc";
}
} // namespace

// Each block gets its own fill byte, so blocks that a reader mixes up can be told apart. The
// optional blocks are left as they are.
void FillRequiredBlocks(System& system)
{
    system.visibility = Bytes(33, 9);
    system.materialA.payload = Bytes(8, 1);
    system.materialB.payload = Bytes(8, 2);
    system.systemCoreMain.payload = Bytes(16, 3);
}

void PutUInt16(Bytes& out, uint16_t value)
{
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

void PutUInt32(Bytes& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

void PutInt32(Bytes& out, int32_t value)
{
    PutUInt32(out, uint32_t(value));
}

void PutFloat(Bytes& out, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    PutUInt32(out, bits);
}

// A block is an 8-byte header (kind, layout, length) and its payload. An empty block still writes
// the header, with length 0, so the blocks after it keep their place in the sequence.
void PutBlock(Bytes& out, const Block& block)
{
    PutUInt16(out, block.kind);
    PutUInt16(out, block.layout);
    // Only the stored number changes: with 8 payload bytes and a storedLength of 100 the header
    // says 100 and 8 bytes follow.
    PutInt32(out, block.damagedLength ? block.storedLength : int32_t(block.payload.size()));
    out.insert(out.end(), block.payload.begin(), block.payload.end());
}

Bytes InputWorkspaceChunk(const System& system, uint32_t version, uint32_t magic)
{
    Bytes out;
    PutKitHeader(out, magic, version);
    PutGuid(out, system.hash);
    Block main;
    PutInt32(main.payload, int32_t(system.samplePoints.size()));
    // All positions come before all normals, not point by point: two points give a payload of 4 +
    // 24 + 24 = 52 bytes.
    for (const SamplePoint& point : system.samplePoints)
        for (float v : point.position)
            PutFloat(main.payload, v);
    for (const SamplePoint& point : system.samplePoints)
        for (float v : point.normal)
            PutFloat(main.payload, v);
    PutBlock(out, main);
    for (const Block& block : system.inputWorkspaceOptional)
        PutBlock(out, block);
    return out;
}

Bytes VisibilityChunk(const System& system)
{
    Bytes out;
    PutInt32(out, int32_t(system.visibility.size()));
    out.insert(out.end(), system.visibility.begin(), system.visibility.end());
    return out;
}

Bytes MaterialDataChunk(const System& system, uint32_t version, uint32_t magic)
{
    Bytes out;
    PutKitHeader(out, magic, version);
    PutGuid(out, system.hash);
    PutBlock(out, system.materialA);
    PutBlock(out, system.materialB);
    return out;
}

Bytes SystemCoreChunk(const System& system, uint32_t version, uint32_t magic)
{
    Bytes out;
    PutKitHeader(out, magic, version);
    Bytes header;
    PutGuid(header, system.hash);
    PutInt32(header, system.outputWidth);
    PutInt32(header, system.outputHeight);
    // Hash, width and height take 24 bytes; zeros fill the header to 48, so the main block starts
    // at byte 56, after the 8-byte kit header.
    header.resize(48, 0);
    out.insert(out.end(), header.begin(), header.end());
    PutBlock(out, system.systemCoreMain);
    for (const Block& block : system.systemCoreOptional)
        PutBlock(out, block);
    return out;
}

Bytes RgbxChunk(const System& system)
{
    Bytes out;
    PutUInt32(out, 0x58424752u);
    PutInt32(out, system.rgbxWidth);
    PutInt32(out, system.rgbxHeight);
    // The texels hold a running byte count that wraps at 256, so the pattern repeats every 64
    // texels.
    for (int64_t i = 0; i < int64_t(system.rgbxWidth) * system.rgbxHeight; ++i)
        for (int k = 0; k < 4; ++k)
            out.push_back(uint8_t(i * 4 + k));
    return out;
}

Bytes ChartMapChunk(const System& system)
{
    // A negative size selects the default: an output of 4x4 gives a map of 8x8, and a file of 8 +
    // 64 * 4 = 264 bytes.
    const int32_t width = system.chartMapWidth >= 0 ? system.chartMapWidth : system.outputWidth * 2;
    const int32_t height = system.chartMapHeight >= 0 ? system.chartMapHeight : system.outputHeight * 2;
    Bytes out;
    PutInt32(out, width);
    PutInt32(out, height);
    const int64_t cells = int64_t(width) * height;
    // A chartMap shorter than the map is filled up with chart 0; entries beyond the last cell are
    // not written.
    for (int64_t i = 0; i < cells; ++i)
        PutInt32(out, size_t(i) < system.chartMap.size() ? system.chartMap[size_t(i)] : 0);
    return out;
}

Bytes ProbeSetCoreChunk(const ProbeSet& probeSet, uint32_t version, uint32_t magic)
{
    Bytes out;
    PutKitHeader(out, magic, version);
    Bytes header;
    PutGuid(header, probeSet.hash);
    PutInt32(header, int32_t(probeSet.positions.size()));
    // Hash and count take 20 of the 192 bytes, so the first block starts at byte 200.
    header.resize(192, 0);
    out.insert(out.end(), header.begin(), header.end());
    for (const Block& block : probeSet.optional)
        PutBlock(out, block);
    return out;
}

Bytes PositionsChunk(const ProbeSet& probeSet)
{
    Bytes out;
    PutUInt32(out, uint32_t(probeSet.positions.size()));
    for (const ProbePositionRecord& p : probeSet.positions)
    {
        PutFloat(out, p.x);
        PutFloat(out, p.y);
        PutFloat(out, p.z);
        PutFloat(out, p.w);
    }
    return out;
}

std::string ChunkRelativePath(const Hash128& hash, const std::string& tag)
{
    const std::string digits = UUIDToString(reinterpret_cast<const uint8_t*>(hash.u64)).c_str();
    // A hash whose digits start with "ab" lies in folder "ab", under its full 32 digits.
    return digits.substr(0, 2) + "/" + digits + "." + tag + (IsPerLayout(tag) ? ".neo" : "");
}

bool WriteChunkFile(const std::string& giFolder, const Hash128& hash, const std::string& tag, const Bytes& bytes)
{
    const std::filesystem::path path = std::filesystem::path(giFolder) / ChunkRelativePath(hash, tag);
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    FILE* file = std::fopen(path.c_str(), "wb");
    // A failure to make the folders is not tested on its own; it shows here, when the file cannot
    // be opened.
    if (file == nullptr)
        return false;
    const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose comes first so that the file is closed even after a short write; its result also
    // reports data that could not be flushed.
    return std::fclose(file) == 0 && written;
}

bool WriteSystemFiles(const std::string& giFolder, const System& system)
{
    // The chain stops at the first failure; files written before it stay on disk.
    return WriteChunkFile(giFolder, system.hash, "iws", InputWorkspaceChunk(system)) &&
           WriteChunkFile(giFolder, system.hash, "vis", VisibilityChunk(system)) &&
           WriteChunkFile(giFolder, system.hash, "caw", MaterialDataChunk(system)) &&
           WriteChunkFile(giFolder, system.hash, "rsc", SystemCoreChunk(system)) &&
           WriteChunkFile(giFolder, system.hash, "rgb", RgbxChunk(system)) &&
           WriteChunkFile(giFolder, system.hash, "ecm", ChartMapChunk(system));
}

bool WriteProbeSetFiles(const std::string& giFolder, const ProbeSet& probeSet)
{
    return WriteChunkFile(giFolder, probeSet.hash, "rpc", ProbeSetCoreChunk(probeSet)) &&
           WriteChunkFile(giFolder, probeSet.hash, "pos", PositionsChunk(probeSet));
}
} // namespace gidata
