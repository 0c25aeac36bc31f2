/*
 * Finds, opens and decodes the baked GI chunk files, which are named by content hash under a
 * scene's GI folder. The typed readers at the end choose an extension, a decoder and the sections
 * wanted, and ReadChunkFile does the shared work: build the relative path, open it, decode through
 * a stream over the accessor, close. Some decoders belong to the kit; those for visibility bytes,
 * chart maps and probe positions are defined here and check sizes against the bytes left before
 * allocating. A decoded object passes to the caller, and the three types decoded here have
 * matching free functions.
 */
#include "lighting/gi/GIDataFiles.h"

#include <cstring>
#include <new>

#include "core/handles/Identifiers.h"
#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "files/vfs/DirectoryUtility.h"
#include "files/vfs/FileAccessor.h"
#include "files/vfs/FileSystem.h"
#include "lighting/gi/TolvaGeoStream.h"

namespace
{
// Indexed by layout number; these names become part of file names on disk, so changing one makes
// existing files unreachable.
const char* const kLayoutNames[6] = {"ref", "sse", "nil", "nil", "nil", "neo"};
constexpr int32_t kRunningLayout = 5;

void ReportKitMessage(Geo::GeoSeverity severity, const char* message)
{
    if (severity == Geo::kGeoError)
        ErrorString(message);
    else if (severity == Geo::kGeoWarning)
        WarningString(message);
    else
        LogString(message);
}

// A candidate as the file system should see it: unchanged when a mounted handler claims it,
// else absolute.
PathString CandidatePath(const PathString& folder, const PathString& relativePath)
{
    // Without a file system the joined path takes the absolute route as well.
    const PathString joined = PathJoin(folder, relativePath);
    FileSystem* fs = GetFileSystem();
    if (fs != nullptr && fs->FindHandlerForPath(joined.c_str()) != fs->GetRootHandler())
        return joined;
    return PathToAbsolute(joined);
}

// Layout 5 turns "iws" into "iws.neo"; a chunk that is the same for every layout keeps the bare
// tag.
PathString ChunkExtension(const char* tag, bool perLayout, int32_t layout)
{
    PathString extension(tag);
    if (perLayout)
    {
        extension += ".";
        extension += GetGILayoutName(layout);
    }
    return extension;
}

// True does not by itself promise an object: under the quiet flag a file that opens but does not
// decode gives true with a null out, so callers test the pointer too. A file that cannot be opened
// gives false with or without the flag.
template<class T>
bool ReadChunkFile(T*& out, const PathString& giFolder, const Hash128& hash, uint32_t flags, const PathString& extension,
                   T* (*decode)(Geo::IGeoStream&, uint32_t), uint32_t sections)
{
    // Cleared before anything can fail, so no stale pointer survives an early return. An object it
    // pointed to before is not freed here.
    out = nullptr;
    // The kit reports its own decoding errors whatever the quiet flag says.
    Geo::SetErrorHandler(&ReportKitMessage);
    const PathString relativePath = GIChunkRelativePath(hash, extension);
    FileAccessor accessor;
    if (!OpenGIFile(accessor, giFolder, relativePath, flags))
        return false;
    {
        // The inner scope ends the stream before the accessor it reads from is closed.
        TolvaGeoStream stream(accessor);
        out = decode(stream, sections);
    }
    accessor.Close();
    if (out != nullptr)
        return true;
    if ((flags & kGIFileQuiet) != 0)
        return true;
    ErrorStringMsg("Failed reading from: '%s'.\n", relativePath.c_str());
    return false;
}

bool ReadInt32(Geo::IGeoStream& stream, int32_t& value)
{
    return stream.Read(&value, sizeof(value), 1) == 1;
}
} // namespace

const char* GetGILayoutName(int32_t layout)
{
    // The placeholder is resolved before the range check, which answers "nil" for any number
    // outside 0 to 5.
    if (layout == kGICurrentLayout)
        layout = kRunningLayout;
    return layout >= 0 && layout <= 5 ? kLayoutNames[layout] : "nil";
}

// The first two digits double as a subfolder: a hash whose text starts with 4f and the extension
// "vis" give "4f/4f….vis".
PathString GIChunkRelativePath(const Hash128& hash, const PathString& extension)
{
    uint8_t bytes[16];
    std::memcpy(bytes, hash.u64, sizeof(bytes));
    const PathString digits = UUIDToString(bytes);
    PathString path = digits.substr(0, 2);
    path += "/";
    path += digits;
    path += ".";
    path += extension;
    return path;
}

// "Scenes/Town.scene" gives "Scenes/GI/Town".
PathString GetGIFolderOfScenePath(const PathString& scenePath)
{
    return PathJoin(PathJoin(PathParent(scenePath), "GI"), PathWithoutExtension(PathLastComponent(scenePath)));
}

// On success the accessor stays open and the caller closes it; on failure it is closed.
bool OpenGIFile(FileAccessor& accessor, const PathString& giFolder, const PathString& relativePath, uint32_t flags)
{
    PathString path = CandidatePath(giFolder, relativePath);
    if (accessor.OpenPath(path.c_str(), kFileRead))
        return true;
    accessor.Close();
    // Inside an archive a second place is tried, two levels above the GI folder: for
    // "archive:/x/GI/Town" that is "archive:/x/Lightmaps". The error below then names this last
    // path, not the first one.
    if (std::strncmp(giFolder.c_str(), "archive:/", 9) == 0)
    {
        const PathString lightmaps = PathJoin(PathParent(PathParent(giFolder)), "Lightmaps");
        path = CandidatePath(lightmaps, relativePath);
        if (accessor.OpenPath(path.c_str(), kFileRead))
            return true;
        accessor.Close();
    }
    if ((flags & kGIFileQuiet) == 0)
        ErrorStringMsg("Failed opening GI file at relative path: '%s'. Absolute path: '%s'.\n", relativePath.c_str(), path.c_str());
    return false;
}

// The bytes come from the kit's aligned allocator and the record from GeoNew, so each goes back to
// its own counterpart; the engine's free macros must not be used here.
void FreeVisibilityData(GIVisibilityData* data)
{
    if (data == nullptr)
        return;
    Geo::AlignedFree(data->bytes);
    Geo::GeoDelete(data);
}

void FreeChartMap(GIChartMap* map)
{
    if (map == nullptr)
        return;
    TOLVA_FREE(kMemGI, map->cells);
    TOLVA_DELETE(map, kMemGI);
}

void FreeProbeSetPositions(ProbeSetPositions* positions)
{
    if (positions != nullptr)
        TOLVA_DELETE(positions, kMemGI);
}

// Layout: a 32-bit length, then that many bytes. A length of zero is valid and gives a record
// without a buffer.
GIVisibilityData* ReadVisibilityData(Geo::IGeoStream& stream, uint32_t)
{
    int32_t length = 0;
    if (!ReadInt32(stream, length) || length < 0 || uint64_t(length) > stream.Remaining())
        return nullptr;
    GIVisibilityData* data = Geo::GeoNew<GIVisibilityData>();
    if (data == nullptr)
        return nullptr;
    data->length = length;
    if (length > 0)
    {
        data->bytes = Geo::AlignedMalloc(size_t(length), 16);
        // The whole block is read as one element, so a short read returns 0 instead of a partial
        // count.
        if (stream.Read(data->bytes, size_t(length), 1) != 1 || !stream.IsOk())
        {
            FreeVisibilityData(data);
            return nullptr;
        }
    }
    return data;
}

GIChartMap* ReadChartMap(Geo::IGeoStream& stream, uint32_t)
{
    int32_t width = 0, height = 0;
    if (!ReadInt32(stream, width) || !ReadInt32(stream, height))
        return nullptr;
    GIChartMap* map = TOLVA_NEW(GIChartMap, kMemGI)();
    // The product is taken in 64 bits because 65536 × 65536 would wrap to 0 in 32. Zero or a
    // negative product, such as 0 × 5 or -2 × 3, returns an empty map rather than a failure; -2 ×
    // -3 gives 6 and is caught by the sign checks that follow.
    const int64_t cells = int64_t(width) * int64_t(height);
    if (cells <= 0)
        return map;
    // Both sizes positive and every cell inside the file, before anything is allocated.
    if (width <= 0 || height <= 0 || uint64_t(cells) * 4 > stream.Remaining())
    {
        FreeChartMap(map);
        return nullptr;
    }
    map->width = width;
    map->height = height;
    map->cells = static_cast<int32_t*>(TOLVA_MALLOC_ALIGNED(kMemGI, size_t(cells) * 4, 16));
    if (stream.Read(map->cells, 4, size_t(cells)) != size_t(cells))
    {
        FreeChartMap(map);
        return nullptr;
    }
    return map;
}

// A count of zero gives an empty array, not null, so null means failure only.
ProbeSetPositions* ReadProbeSetPositions(Geo::IGeoStream& stream, uint32_t)
{
    uint32_t count = 0;
    if (stream.Read(&count, sizeof(count), 1) != 1 || uint64_t(count) * sizeof(ProbePosition) > stream.Remaining())
        return nullptr;
    ProbeSetPositions* positions = TOLVA_NEW(ProbeSetPositions, kMemGI)(kMemDynamicArray);
    // The elements stay uninitialised because the read fills every one; a short read discards the
    // array.
    positions->resize_uninitialized(count);
    if (count > 0 && stream.Read(positions->data(), sizeof(ProbePosition), count) != count)
    {
        FreeProbeSetPositions(positions);
        return nullptr;
    }
    return positions;
}

bool ReadIwsFile(Enlighten::InputWorkspace*& out, const PathString& giFolder, const Hash128& hash, uint32_t flags, int32_t layout)
{
    return ReadChunkFile(out, giFolder, hash, flags, ChunkExtension("iws", true, layout), &Enlighten::ReadInputWorkspace,
                         Enlighten::kAllSections);
}

bool ReadVisFile(GIVisibilityData*& out, const PathString& giFolder, const Hash128& hash, uint32_t flags)
{
    return ReadChunkFile(out, giFolder, hash, flags, ChunkExtension("vis", false, 0), &ReadVisibilityData, Enlighten::kAllSections);
}

bool ReadCawFile(Enlighten::ClusterAlbedoWorkspaceMaterialData*& out, const PathString& giFolder, const Hash128& hash, uint32_t flags)
{
    return ReadChunkFile(out, giFolder, hash, flags, ChunkExtension("caw", false, 0),
                         &Enlighten::ReadClusterAlbedoWorkspaceMaterialData, Enlighten::kAllSections);
}

// Asks the kit for the kRscSections part only, where the other readers ask for all sections. The
// layout merely selects the file name; it is not passed to the decoder.
bool ReadRscFile(Enlighten::RadSystemCore*& out, const PathString& giFolder, const Hash128& hash, uint32_t flags, int32_t layout)
{
    return ReadChunkFile(out, giFolder, hash, flags, ChunkExtension("rsc", true, layout), &Enlighten::ReadRadSystemCore, kRscSections);
}

bool ReadRgbFile(Enlighten::RgbxTexture*& out, const PathString& giFolder, const Hash128& hash, uint32_t flags)
{
    return ReadChunkFile(out, giFolder, hash, flags, ChunkExtension("rgb", false, 0), &Enlighten::LoadRgbxTexture,
                         Enlighten::kAllSections);
}

bool ReadEcmFile(GIChartMap*& out, const PathString& giFolder, const Hash128& hash, uint32_t flags)
{
    return ReadChunkFile(out, giFolder, hash, flags, ChunkExtension("ecm", false, 0), &ReadChartMap, Enlighten::kAllSections);
}

bool ReadRpcFile(Enlighten::RadProbeSetCore*& out, const PathString& giFolder, const Hash128& hash, uint32_t flags, int32_t layout)
{
    return ReadChunkFile(out, giFolder, hash, flags, ChunkExtension("rpc", true, layout), &Enlighten::ReadRadProbeSetCore,
                         Enlighten::kAllSections);
}

bool ReadPosFile(ProbeSetPositions*& out, const PathString& giFolder, const Hash128& hash, uint32_t flags)
{
    return ReadChunkFile(out, giFolder, hash, flags, ChunkExtension("pos", false, 0), &ReadProbeSetPositions, Enlighten::kAllSections);
}
