// Sequential read of a 64 MiB file through the cached reader (7168-byte blocks, the
// serialized-file reader's setting) against plain read(2) with the same block size, both
// summing the file as 32-bit values. BM_CachedReaderOverPlainRead runs both in interleaved
// rounds over the same file (in the page cache for both); its "ratio" is the cached reader's
// time over the plain read's. BM_CachedSpanReadOverPlainRead does the same with the cursor's
// bulk read of 7168-byte runs (the path of arrays of plain values). BM_ReadAheadOverNoReadAhead
// and its cold variant time the cached reader with read-ahead against the same without it.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "files/async/AsyncReadManager.h"
#include "files/cache/FileCacherRead.h"
#include "files/init/FilesRuntimeInitializers.h"
#include "serialize/cache/CachedReader.h"

namespace
{
const size_t kFileSize = 64u << 20;
const uint64_t kBlock = 7168;
std::string gPath;

bool MakeFile()
{
    char pattern[] = "/tmp/tolva-bench-XXXXXX";
    const int fd = mkstemp(pattern);
    if (fd < 0)
        return false;
    gPath = pattern;
    std::vector<uint8_t> chunk(1 << 20);
    for (size_t i = 0; i < chunk.size(); ++i)
        chunk[i] = uint8_t(i * 13);
    bool ok = true;
    for (size_t written = 0; ok && written < kFileSize; written += chunk.size())
        ok = write(fd, chunk.data(), chunk.size()) == ssize_t(chunk.size());
    close(fd);
    return ok;
}

uint64_t PlainRead()
{
    const int fd = open(gPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    std::vector<uint8_t> buffer(kBlock);
    uint64_t sum = 0;
    ssize_t n;
    while ((n = read(fd, buffer.data(), buffer.size())) > 0)
    {
        for (ssize_t i = 0; i + 4 <= n; i += 4)
        {
            uint32_t v;
            memcpy(&v, buffer.data() + i, 4);
            sum += v;
        }
    }
    close(fd);
    return sum;
}

uint64_t CachedRead(bool readAhead = false, uint64_t blockSize = kBlock)
{
    FileCacherRead cacher(kMemTempAlloc, gPath, blockSize, readAhead);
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

// The bulk path that arrays of plain values take when a transfer reads them: the cursor
// copies each 7168-byte run into the caller's buffer, which is then summed as read(2)'s is.
uint64_t CachedSpanRead()
{
    FileCacherRead cacher(kMemTempAlloc, gPath, kBlock, false);
    CachedReader reader;
    reader.InitRead(cacher, 0, kFileSize);
    std::vector<uint8_t> buffer(kBlock);
    uint64_t sum = 0;
    for (size_t done = 0; done < kFileSize; done += kBlock)
    {
        const size_t n = kFileSize - done < kBlock ? kFileSize - done : kBlock;
        reader.ReadSpan(buffer.data(), n);
        for (size_t i = 0; i + 4 <= n; i += 4)
        {
            uint32_t v;
            memcpy(&v, buffer.data() + i, 4);
            sum += v;
        }
    }
    reader.End();
    return sum;
}

void BM_PlainRead(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(PlainRead());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFileSize));
}
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);

void BM_CachedReader(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(CachedRead());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFileSize));
}
BENCHMARK(BM_CachedReader)->Unit(benchmark::kMillisecond);

void BM_CachedReaderOverPlainRead(benchmark::State& state)
{
    bench::SideBySide sides;
    uint64_t cached = 0, plain = 0;
    for (auto _ : state)
        sides.Round([&] { cached = CachedRead(); }, [&] { plain = PlainRead(); });
    // Both sides must have summed the same bytes.
    if (cached != plain)
        state.SkipWithError("the cached reader and read(2) disagree");
    sides.Report(state);
}
BENCHMARK(BM_CachedReaderOverPlainRead)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_CachedSpanReadOverPlainRead(benchmark::State& state)
{
    bench::SideBySide sides;
    uint64_t cached = 0, plain = 0;
    for (auto _ : state)
        sides.Round([&] { cached = CachedSpanRead(); }, [&] { plain = PlainRead(); });
    if (cached != plain)
        state.SkipWithError("the cached reader's spans and read(2) disagree");
    sides.Report(state);
}
BENCHMARK(BM_CachedSpanReadOverPlainRead)->Unit(benchmark::kMillisecond)->Iterations(20);
// Read-ahead on against off, the same reads over the same file: the block size is the
// argument. In the page cache read-ahead has nothing to hide and must cost next to nothing.
void BM_ReadAheadOverNoReadAhead(benchmark::State& state)
{
    const uint64_t blockSize = uint64_t(state.range(0));
    bench::SideBySide sides;
    uint64_t ahead = 0, plain = 0;
    for (auto _ : state)
        sides.Round([&] { ahead = CachedRead(true, blockSize); }, [&] { plain = CachedRead(false, blockSize); });
    if (ahead != plain)
        state.SkipWithError("reads with and without read-ahead disagree");
    sides.Report(state);
}
BENCHMARK(BM_ReadAheadOverNoReadAhead)->Arg(7168)->Arg(65536)->Unit(benchmark::kMillisecond)->Iterations(20);

// Drops the file's pages from the page cache, so the next read goes to the disk.
void EvictFile()
{
    const int fd = open(gPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    fdatasync(fd);
    posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    close(fd);
}

// The same from a cold file: each side starts with the file evicted. Here read-ahead should
// win, its block being read while the previous one is used.
void BM_ReadAheadOverNoReadAheadCold(benchmark::State& state)
{
    const uint64_t blockSize = uint64_t(state.range(0));
    bench::SideBySide sides;
    uint64_t ahead = 0, plain = 0;
    for (auto _ : state)
        sides.Round([&] { ahead = CachedRead(true, blockSize); }, [&] { plain = CachedRead(false, blockSize); },
                    EvictFile, EvictFile);
    if (ahead != plain)
        state.SkipWithError("reads with and without read-ahead disagree");
    sides.Report(state);
}
BENCHMARK(BM_ReadAheadOverNoReadAheadCold)->Arg(7168)->Arg(65536)->Unit(benchmark::kMillisecond)->Iterations(4);
} // namespace

int main(int argc, char** argv)
{
    bench::EngineScope engine([] { RegisterFilesRuntimeInitializers(); }, &CreateAsyncReadManager, &ReleaseAsyncReadManager);
    int result = 1;
    if (MakeFile())
        result = bench::RunBenchmarks(argc, argv);
    else
        fprintf(stderr, "Could not write the benchmark's file\n");
    if (!gPath.empty())
        unlink(gPath.c_str());
    return result;
}
