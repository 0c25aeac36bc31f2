// Untrusted bytes as a cache entry's "__info" file: the reader takes them from disk, with and
// without the time and the name list.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "core/logging/Log.h"
#include "files/vfs/FileSystem.h"
#include "player/cache/AssetBundleCache.h"

namespace
{
int QuietHook(int, const char*, va_list)
{
    return 0;
}

// A folder per input, in memory-backed storage when there is one.
std::string MakeFolder()
{
    std::string pattern = access("/dev/shm", W_OK) == 0 ? "/dev/shm/tolva-cacheinfo-XXXXXX" : "/tmp/tolva-cacheinfo-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        abort();
    return pattern;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetConsoleOutputHook(&QuietHook);
    CreateFileSystem();
    const std::string folder = MakeFolder();
    FILE* f = fopen((folder + "/__info").c_str(), "wb");
    if (f == nullptr)
        abort();
    if (size != 0 && fwrite(data, 1, size, f) != size)
        abort();
    fclose(f);

    const core::string path(folder.c_str());
    uint64_t time = 0;
    TextStringList names;
    if (AssetBundleCache::ReadInfoFile(path, &time, &names))
    {
        // A successful read names no more entries than the file has lines.
        size_t lines = 0;
        for (size_t i = 0; i < size; ++i)
            lines += data[i] == '\n' ? 1 : 0;
        if (names.size() > lines + 1)
            abort();
    }
    AssetBundleCache::ReadInfoFile(path, &time, nullptr);
    AssetBundleCache::ReadInfoFile(path, nullptr, nullptr);
    remove((folder + "/__info").c_str());
    rmdir(folder.c_str());
    SetConsoleOutputHook(nullptr);
    return 0;
}
