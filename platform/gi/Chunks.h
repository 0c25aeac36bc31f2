#pragma once
// The kit's precomputed data of a GI system or probe set, and its chunk readers. Every kit
// chunk starts with the magic and the kind's version, then a fixed part, then data blocks
// {uint16 kind, uint16 layout, int32 length, payload}. Optional blocks load when their section
// bit is in the reader's mask and are skipped by position otherwise.
//
// The payloads are the kit's own: the main block of an input workspace lists the system's
// sample points (int32 count, count positions, count normals, three floats each); the fixed
// part of a system core holds the system's GUID and its output width and height (int32 at
// bytes 16 and 20); that of a probe-set core the probe set's GUID and its probe count (int32
// at byte 16). An RGBX texture is {"RGBX" magic, int32 width, int32 height, width × height
// texels of 4 bytes}.
//
// Stored lengths and counts are checked against what is left in the stream before anything
// is allocated or read; a negative one, or one beyond the rest, fails the chunk.
#include <cstddef>
#include <cstdint>

#include "gi/GeoCore.h"
#include "gi/GeoStream.h"

namespace Geo
{
// A payload in a buffer aligned to 16 bytes; none (null) for a length below 1.
struct DataBlock
{
    void* payload = nullptr;
    int32_t length = 0;
    uint16_t kind = 0;
    uint16_t layout = 0;
};
void FreeDataBlock(DataBlock& block);
} // namespace Geo

namespace Enlighten
{
inline constexpr uint32_t kChunkMagic = 0xAD105174u;
inline constexpr uint32_t kInputWorkspaceVersion = 17;
inline constexpr uint32_t kMaterialDataVersion = 12;
inline constexpr uint32_t kRadSystemCoreVersion = 37;
inline constexpr uint32_t kRadProbeSetCoreVersion = 40;
inline constexpr uint32_t kRgbxTextureMagic = 0x58424752u; // "RGBX"
inline constexpr uint32_t kAllSections = 0xFFFFFFFFu;
inline constexpr int32_t kRadSystemCoreHeaderSize = 48;
inline constexpr int32_t kRadProbeSetCoreHeaderSize = 192;
// The largest system output (per side and in texels) and probe set the kit takes.
inline constexpr int32_t kMaxOutputSide = 2048;
inline constexpr int64_t kMaxOutputTexels = int64_t(1) << 20;
inline constexpr int32_t kMaxProbeCount = 1 << 20;

struct InputWorkspace
{
    Geo::GeoGuid systemGuid;
    Geo::DataBlock main;
    Geo::DataBlock optional[3]; // section bits 2, 8, 16
    // Views into the main block.
    int32_t samplePointCount = 0;
    const float* positions = nullptr;
    const float* normals = nullptr;
};

struct ClusterAlbedoWorkspaceMaterialData
{
    Geo::GeoGuid systemGuid;
    Geo::DataBlock blockA;
    Geo::DataBlock blockB;
};

struct RadSystemCore
{
    uint8_t header[kRadSystemCoreHeaderSize] = {};
    Geo::DataBlock main;
    Geo::DataBlock optional[3]; // section bits 8, 4, 1
    int32_t outputWidth = 0;
    int32_t outputHeight = 0;
};

struct RadProbeSetCore
{
    uint8_t header[kRadProbeSetCoreHeaderSize] = {};
    Geo::DataBlock optional[5]; // section bits 1, 8, 2, 4, 16
    int32_t probeCount = 0;
};

struct RgbxTexture
{
    int32_t width = 0;
    int32_t height = 0;
    uint8_t* texels = nullptr;
};

// The readers return a new record (freed with the matching Free) or null. A wrong magic
// reports "<reader> failed : invalid data format"; a wrong version fails without a message;
// a stream that is not ok after the last block (or a damaged length) reports "<reader> failed
// : corrupt data", except for the material data, which is returned as far as it was read.
InputWorkspace* ReadInputWorkspace(Geo::IGeoStream& stream, uint32_t sections);
ClusterAlbedoWorkspaceMaterialData* ReadClusterAlbedoWorkspaceMaterialData(Geo::IGeoStream& stream, uint32_t sections);
RadSystemCore* ReadRadSystemCore(Geo::IGeoStream& stream, uint32_t sections);
RadProbeSetCore* ReadRadProbeSetCore(Geo::IGeoStream& stream, uint32_t sections);
RgbxTexture* LoadRgbxTexture(Geo::IGeoStream& stream, uint32_t sections);

void FreeInputWorkspace(InputWorkspace* workspace);
void FreeClusterAlbedoWorkspaceMaterialData(ClusterAlbedoWorkspaceMaterialData* data);
void FreeRadSystemCore(RadSystemCore* core);
void FreeRadProbeSetCore(RadProbeSetCore* core);
void ReleaseRgbxTexture(RgbxTexture* texture);

// The output size of a system core for an output index (1: the irradiance output); false
// without a core.
bool GetOutputSize(const RadSystemCore* core, int32_t outputIndex, int32_t& width, int32_t& height);
} // namespace Enlighten
