#pragma once
// The GI data files of a scene: one small chunk file per data chunk of a GI system or probe
// set, in the scene's GI folder, at <first two hex digits>/<32 hex digits>.<tag>[.<layout>].
// The readers open a chunk through the virtual file system, decode it through a TolvaGeoStream
// and hand the new object to the caller (null when it did not decode).
#include <cstdint>

#include "core/containers/dynamic_array.h"
#include "core/hash/Hash128.h"
#include "core/paths/PathNameUtility.h"
#include "gi/Chunks.h"

class FileAccessor;

// Bit 0 of the flags: no message on failure, and a file that opened but did not decode is
// reported as read (true) with a null result.
inline constexpr uint32_t kGIFileQuiet = 1;
// The layout of the running build.
inline constexpr int32_t kGICurrentLayout = -1;

// "ref", "sse", "nil", "nil", "nil", "neo"; -1 (the running build) is "neo", above 5 "nil".
const char* GetGILayoutName(int32_t layout);
PathString GIChunkRelativePath(const Hash128& hash, const PathString& extension);
// The GI folder of a scene at that path: its folder, "GI", and its file name without the
// extension (Levels/Forest.scene has Levels/GI/Forest).
PathString GetGIFolderOfScenePath(const PathString& scenePath);
// Opens the chunk for reading; a scene read from an archive also looks in <scene folder>/
// Lightmaps. Logs "Failed opening GI file at relative path: ..." unless quiet.
bool OpenGIFile(FileAccessor& accessor, const PathString& giFolder, const PathString& relativePath, uint32_t flags);

// A system's visibility data, kept in a buffer aligned to 16.
struct GIVisibilityData
{
    void* bytes = nullptr;
    int32_t length = 0;
};

// The chart index of every texel at the albedo render resolution, row by row; empty (no
// cells) when width × height is not positive.
struct GIChartMap
{
    int32_t* cells = nullptr;
    int32_t width = 0;
    int32_t height = 0;
};

// A probe position as four floats: x, y, z and a fourth value carried unchanged.
struct alignas(16) ProbePosition
{
    float x, y, z, w;
};
static_assert(sizeof(ProbePosition) == 16, "a probe position record is 16 bytes");
typedef dynamic_array<ProbePosition, 16> ProbeSetPositions;

void FreeVisibilityData(GIVisibilityData* data);
void FreeChartMap(GIChartMap* map);
void FreeProbeSetPositions(ProbeSetPositions* positions);

// The decoders of the three chunks without a kit header; null when the bytes do not decode.
GIVisibilityData* ReadVisibilityData(Geo::IGeoStream& stream, uint32_t sections);
GIChartMap* ReadChartMap(Geo::IGeoStream& stream, uint32_t sections);
ProbeSetPositions* ReadProbeSetPositions(Geo::IGeoStream& stream, uint32_t sections);

// The chunk readers: true when the file opened and decoded (or, quiet, opened), the decoded
// object or null in `out`; "Failed reading from: '%s'.\n" when it did not decode. The kit's
// messages reach the engine log, except in quiet mode.
bool ReadIwsFile(Enlighten::InputWorkspace*& out, const PathString& giFolder, const Hash128& hash, uint32_t flags,
                 int32_t layout = kGICurrentLayout);
bool ReadVisFile(GIVisibilityData*& out, const PathString& giFolder, const Hash128& hash, uint32_t flags);
bool ReadCawFile(Enlighten::ClusterAlbedoWorkspaceMaterialData*& out, const PathString& giFolder, const Hash128& hash,
                 uint32_t flags);
bool ReadRscFile(Enlighten::RadSystemCore*& out, const PathString& giFolder, const Hash128& hash, uint32_t flags,
                 int32_t layout = kGICurrentLayout);
bool ReadRgbFile(Enlighten::RgbxTexture*& out, const PathString& giFolder, const Hash128& hash, uint32_t flags);
bool ReadEcmFile(GIChartMap*& out, const PathString& giFolder, const Hash128& hash, uint32_t flags);
bool ReadRpcFile(Enlighten::RadProbeSetCore*& out, const PathString& giFolder, const Hash128& hash, uint32_t flags,
                 int32_t layout = kGICurrentLayout);
bool ReadPosFile(ProbeSetPositions*& out, const PathString& giFolder, const Hash128& hash, uint32_t flags);

// The section masks the system reads with: every section, except "rsc", which loads only
// its section-4 block.
inline constexpr uint32_t kRscSections = 4;
