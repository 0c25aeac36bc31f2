// Sequential read of a 64 MiB file through the cached reader (7168-byte blocks, the
// serialized-file reader's setting) against plain read(2) with the same block size.
// The "ratio" counter of the cached reader is its time over the plain read's time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "files/async/AsyncReadManager.h"
#include "files/cache/FileCacherRead.h"
#include "files/vfs/FileSystem.h"
#include "serialize/cache/CachedReader.h"

namespace
{
const size_t kFileSize = 64u << 20;
const uint64_t kBlock = 7168;
std::string gPath;
double gPlainSeconds = 0;

void MakeFile()
{
    if (!gPath.empty())
        return;
    char pattern[] = "/tmp/tolva-bench-XXXXXX";
    const int fd = mkstemp(pattern);
    gPath = pattern;
    std::vector<uint8_t> chunk(1 << 20);
    for (size_t i = 0; i < chunk.size(); ++i)
        chunk[i] = uint8_t(i * 13);
    for (size_t written = 0; written < kFileSize; written += chunk.size())
    {
        if (write(fd, chunk.data(), chunk.size()) != ssize_t(chunk.size()))
            abort();
    }
    close(fd);
    CreateFileSystem();
    CreateAsyncReadManager();
}

uint64_t PlainRead()
{
    const int fd = open(gPath.c_str(), O_RDONLY);
    std::vector<uint8_t> buffer(kBlock);
    uint64_t sum = 0;
    ssize_t n;
    while ((n = read(fd, buffer.data(), buffer.size())) > 0)
    {
        for (ssize_t i = 0; i < n; i += 4)
        {
            uint32_t v;
            memcpy(&v, buffer.data() + i, 4);
            sum += v;
        }
    }
    close(fd);
    return sum;
}

uint64_t CachedRead()
{
    FileCacherRead cacher(kMemTempAlloc, gPath, kBlock, false);
    CachedReader reader;
    reader.InitRead(cacher, 0, kFileSize);
    uint64_t sum = 0;
    for (size_t i = 0; i < kFileSize; i += 4)
    {
        uint32_t v;
        reader.Read(v);
        sum += v;
    }
    reader.End();
    return sum;
}

void BM_PlainRead(benchmark::State& state)
{
    MakeFile();
    double total = 0;
    int runs = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(PlainRead());
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++runs;
    }
    gPlainSeconds = total / runs;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFileSize));
}

void BM_CachedReader(benchmark::State& state)
{
    MakeFile();
    if (gPlainSeconds == 0)
        gPlainSeconds = [] { const auto s = std::chrono::steady_clock::now(); benchmark::DoNotOptimize(PlainRead());
                             return std::chrono::duration<double>(std::chrono::steady_clock::now() - s).count(); }();
    double total = 0;
    int runs = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(CachedRead());
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++runs;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFileSize));
    state.counters["ratio"] = (total / runs) / gPlainSeconds;
}
}

BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CachedReader)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ReleaseAsyncReadManager();
    DestroyFileSystem();
    if (!gPath.empty())
        unlink(gPath.c_str());
    return 0;
}
