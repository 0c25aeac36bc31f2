// Fuzz target: arbitrary bytes as a GI chunk file of each tag ("iws", "vis", "caw", "rsc",
// "rgb", "ecm", "rpc", "pos"), read through the chunk readers from a memory file system. The
// first byte picks the tag, the second the flags (bit 0 quiet); the rest is the file. A chunk
// that decodes never claims more data than the file holds.
#include <cstdarg>
#include <cstdint>
#include <cstdlib>

#include "core/logging/Log.h"
#include "files/memory/MemoryFileSystem.h"
#include "files/vfs/FileAccessor.h"
#include "files/vfs/FileSystem.h"
#include "lighting/gi/GIDataFiles.h"

namespace
{
int QuietHook(int, const char*, va_list)
{
    return 0;
}

// The order must match the switch below and the tag bytes of the seeds: a first byte of 10 gives
// 10 % 8 = 2, which picks "caw" and case 2.
const char* const kTags[8] = {"iws.neo", "vis", "caw", "rsc.neo", "rgb", "ecm", "rpc.neo", "pos"};

void Check(bool condition)
{
    if (!condition)
        abort();
}

// Built and mounted on the first call, then kept for the life of the process, so chunk files from
// earlier inputs are still there when later ones run.
MemoryFileSystem& Storage()
{
    static MemoryFileSystem* storage = [] {
        CreateFileSystem();
        MemoryFileSystem* fs = new MemoryFileSystem("gifuzz:/");
        GetFileSystem()->MountHandler(fs);
        return fs;
    }();
    return *storage;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Both selector bytes must exist before size - 2 is taken, as the unsigned subtraction would
    // wrap. Exactly two bytes is a valid input and makes an empty file.
    if (size < 2)
        return 0;
    SetConsoleOutputHook(&QuietHook);
    Storage();
    const int tag = data[0] % 8;
    const uint32_t flags = data[1] & kGIFileQuiet;
    const uint8_t* file = data + 2;
    const uint64_t length = size - 2;
    Hash128 hash;
    hash.u64[0] = 0x1d;
    const PathString folder("gifuzz:/Scene/GI/Level");
    const PathString path = PathJoin(folder, GIChunkRelativePath(hash, kTags[tag]));
    {
        // The inner block ends the writer's life before a reader opens the same path.
        FileAccessor writer;
        Check(writer.OpenPath(path.c_str(), kFileWrite));
        uint64_t written = 0;
        // Inputs with the same tag share one path, so the file is cut to zero first. Otherwise the
        // tail of a longer earlier chunk could remain and the checks against length would mean
        // nothing.
        writer.SetSize(0);
        Check(length == 0 || (writer.Write(length, file, &written) && written == length));
    }

    switch (tag)
    {
    case 0:
    {
        // Each case starts from null and frees after the check whether or not the read succeeded,
        // so the free call also sees a null pointer.
        Enlighten::InputWorkspace* out = nullptr;
        // Counts are widened to 64 bits before the arithmetic. Two sample points need 4 + 2 * 24 =
        // 52 bytes of file.
        if (ReadIwsFile(out, folder, hash, flags) && out)
            Check(4 + uint64_t(out->samplePointCount) * 24 <= length);
        Enlighten::FreeInputWorkspace(out);
        break;
    }
    case 1:
    {
        GIVisibilityData* out = nullptr;
        if (ReadVisFile(out, folder, hash, flags) && out)
            Check(uint64_t(out->length) + 4 <= length);
        FreeVisibilityData(out);
        break;
    }
    case 2:
    {
        Enlighten::ClusterAlbedoWorkspaceMaterialData* out = nullptr;
        if (ReadCawFile(out, folder, hash, flags) && out)
            Check(uint64_t(out->blockA.length) + uint64_t(out->blockB.length) <= length);
        Enlighten::FreeClusterAlbedoWorkspaceMaterialData(out);
        break;
    }
    case 3:
    {
        Enlighten::RadSystemCore* out = nullptr;
        if (ReadRscFile(out, folder, hash, flags) && out)
            Check(uint64_t(out->main.length) + uint64_t(out->optional[1].length) <= length);
        Enlighten::FreeRadSystemCore(out);
        break;
    }
    case 4:
    {
        Enlighten::RgbxTexture* out = nullptr;
        // A 2 x 2 texture needs 2 * 2 * 4 + 12 = 28 bytes. Without the widening, 65536 x 65536
        // would wrap to 0 in 32 bits and pass.
        if (ReadRgbFile(out, folder, hash, flags) && out)
            Check(uint64_t(out->width) * uint64_t(out->height) * 4 + 12 <= length);
        Enlighten::ReleaseRgbxTexture(out);
        break;
    }
    case 5:
    {
        GIChartMap* out = nullptr;
        if (ReadEcmFile(out, folder, hash, flags) && out)
            Check(uint64_t(out->width) * uint64_t(out->height) * 4 + 8 <= length);
        FreeChartMap(out);
        break;
    }
    case 6:
    {
        Enlighten::RadProbeSetCore* out = nullptr;
        if (ReadRpcFile(out, folder, hash, flags) && out)
        {
            // The blocks are summed before the check, so together they must fit, not just one by
            // one.
            uint64_t total = 0;
            for (const Geo::DataBlock& block : out->optional)
                total += uint64_t(block.length);
            Check(total <= length);
        }
        Enlighten::FreeRadProbeSetCore(out);
        break;
    }
    // Reached only by tag 7, since the remainder is 0 to 7 and the other values have their own
    // cases.
    default:
    {
        ProbeSetPositions* out = nullptr;
        if (ReadPosFile(out, folder, hash, flags) && out)
            Check(uint64_t(out->size()) * 16 + 4 <= length);
        FreeProbeSetPositions(out);
        break;
    }
    }
    SetConsoleOutputHook(nullptr);
    return 0;
}
