// Reading a 1 MiB "rsc" chunk (a 48-byte header and four blocks of 256 KiB) with the GI
// chunk reader through the paged GI stream, every section loaded, against one std::fread of
// the same file into a buffer of its size. Both sides allocate their destinations each round.
// "ratio" is the reader's time over fread's; the goal is at most 1.5.
#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>

#include "BenchSupport.h"
#include "datatools/GIDataWriter.h"
#include "files/vfs/FileAccessor.h"
#include "files/vfs/FileSystem.h"
#include "gi/Chunks.h"
#include "lighting/gi/TolvaGeoStream.h"

namespace
{
constexpr size_t kBlockBytes = 256u << 10;

std::string MakeChunk(size_t& totalPayload)
{
    gidata::System system;
    system.outputWidth = 64;
    system.outputHeight = 64;
    system.systemCoreMain.payload.resize(kBlockBytes - 8 - 8, 1);
    for (gidata::Block& block : system.systemCoreOptional)
        block.payload.resize(kBlockBytes - 8, 2);
    const gidata::Bytes bytes = gidata::SystemCoreChunk(system);
    totalPayload = system.systemCoreMain.payload.size() + 3 * system.systemCoreOptional[0].payload.size();
    char pattern[] = "/tmp/tolva-gi-bench-XXXXXX";
    const int fd = mkstemp(pattern);
    if (fd >= 0)
    {
        (void)!write(fd, bytes.data(), bytes.size());
        close(fd);
    }
    return pattern;
}

size_t ReaderRead(const std::string& path)
{
    FileAccessor file;
    if (!file.OpenPath(path.c_str(), kFileRead))
        return 0;
    TolvaGeoStream stream(file);
    Enlighten::RadSystemCore* core = Enlighten::ReadRadSystemCore(stream, Enlighten::kAllSections);
    size_t payload = 0;
    if (core != nullptr)
    {
        payload = size_t(core->main.length);
        for (const Geo::DataBlock& block : core->optional)
            payload += size_t(block.length);
        benchmark::DoNotOptimize(core->optional[2].payload);
    }
    Enlighten::FreeRadSystemCore(core);
    return payload;
}

void BM_GIChunkReadOverFread(benchmark::State& state)
{
    size_t payload = 0;
    const std::string path = MakeChunk(payload);
    bench::SideBySide read;
    size_t readerBytes = 0, freadBytes = 0;
    for (auto _ : state)
        read.Round([&] { readerBytes = ReaderRead(path); }, [&] { freadBytes = bench::FreadWholeFile(path); });
    if (readerBytes != payload || freadBytes < (1u << 20))
        state.SkipWithError("the reader did not read every block");
    read.Report(state);
    unlink(path.c_str());
}
BENCHMARK(BM_GIChunkReadOverFread)->Unit(benchmark::kMillisecond)->Iterations(500);

void Start()
{
    CreateFileSystem();
}

void Stop()
{
    DestroyFileSystem();
}
} // namespace

TOLVA_BENCHMARK_MAIN_WITH(&Start, &Stop)
