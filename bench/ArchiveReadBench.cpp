// Reading a 64 MiB LZ4 archive end to end through the archive file system, against
// LZ4_decompress_safe over the same blocks held in memory. The third benchmark times both
// in one run and reports the archive's share of the baseline's throughput (goal: 0.8 or more).
#include <benchmark/benchmark.h>
#include <lz4.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "files/archive/ArchiveFileSystem.h"
#include "files/archive/ArchiveWriter.h"
#include "files/vfs/FileAccessor.h"
#include "files/vfs/FileSystem.h"

namespace
{
constexpr size_t kDataSize = size_t(64) << 20;
constexpr uint32_t kBlockSize = 128 * 1024;
constexpr size_t kReadSize = size_t(1) << 20;

struct Fixture
{
    std::string folder;
    std::string archivePath;
    std::vector<std::vector<char>> blocks; // the archive's compressed blocks
    std::vector<uint32_t> blockSizes;

    Fixture()
    {
        char pattern[] = "/tmp/tolva-archive-bench-XXXXXX";
        folder = mkdtemp(pattern);
        archivePath = folder + "/data.tolva3d";
        // Game-data-like bytes: repeated records with varying fields.
        std::vector<uint8_t> data(kDataSize);
        uint32_t x = 12345;
        for (size_t i = 0; i < data.size(); ++i)
        {
            x = x * 1664525u + 1013904223u;
            data[i] = (i % 16 < 10) ? uint8_t("m_LocalPosition "[i % 16]) : uint8_t(x >> 28);
        }
        ArchiveWriterOptions options;
        options.blockSize = kBlockSize;
        TolvaFSArchiveWriter writer(options);
        writer.AddFile("level0", data.data(), data.size());
        std::vector<uint8_t> bytes;
        writer.Write(bytes);
        WriteBytesToFile(archivePath.c_str(), bytes);

        CreateFileSystem();
        InstallArchiveFileSystemSupport();
        GetFileSystem()->MountPlayerDataArchive(folder.c_str(), archivePath.c_str());
        ArchiveStorageReader* reader = static_cast<ArchiveFileSystem*>(GetFileSystem()->GetArchiveFileSystem())->GetReader(0);
        uint64_t position = reader->GetDataOffset();
        for (size_t i = 0; i < reader->GetBlocks().size(); ++i)
        {
            const StorageBlock& b = reader->GetBlocks()[i];
            blocks.emplace_back(bytes.begin() + long(position), bytes.begin() + long(position + b.compressedSize));
            blockSizes.push_back(b.uncompressedSize);
            position += b.compressedSize;
        }
    }
    ~Fixture()
    {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

Fixture& GetFixture()
{
    static Fixture fixture;
    return fixture;
}

size_t ReadThroughArchive(std::vector<char>& buffer)
{
    FileAccessor file;
    if (!file.OpenPath((GetFixture().folder + "/level0").c_str(), kFileRead))
        return 0;
    size_t total = 0;
    uint64_t got = 0;
    while (file.Read(buffer.size(), buffer.data(), &got) && got > 0)
        total += size_t(got);
    return total;
}

size_t DecodeBaseline(std::vector<char>& buffer)
{
    // The blocks land in the buffer as the archive reads place them in the caller's 1 MiB
    // buffer, so both sides write the same amount of memory.
    Fixture& f = GetFixture();
    size_t total = 0;
    for (size_t i = 0; i < f.blocks.size(); ++i)
    {
        char* out = buffer.data() + (total % buffer.size());
        int n = LZ4_decompress_safe(f.blocks[i].data(), out, int(f.blocks[i].size()), int(f.blockSizes[i]));
        if (n > 0)
            total += size_t(n);
    }
    return total;
}
} // namespace

static void BM_ArchiveFileSystemRead64MiB(benchmark::State& state)
{
    GetFixture();
    std::vector<char> buffer(kReadSize);
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadThroughArchive(buffer));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kDataSize));
}
BENCHMARK(BM_ArchiveFileSystemRead64MiB)->Unit(benchmark::kMillisecond);

static void BM_Lz4DecompressSafeSameBlocks(benchmark::State& state)
{
    GetFixture();
    std::vector<char> buffer(kReadSize);
    for (auto _ : state)
        benchmark::DoNotOptimize(DecodeBaseline(buffer));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kDataSize));
}
BENCHMARK(BM_Lz4DecompressSafeSameBlocks)->Unit(benchmark::kMillisecond);

static void BM_ArchiveShareOfBaselineThroughput(benchmark::State& state)
{
    GetFixture();
    std::vector<char> readBuffer(kReadSize), blockBuffer(kReadSize);
    double archiveSeconds = 0, baselineSeconds = 0;
    for (auto _ : state)
    {
        auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(ReadThroughArchive(readBuffer));
        auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(DecodeBaseline(blockBuffer));
        auto t2 = std::chrono::steady_clock::now();
        archiveSeconds += std::chrono::duration<double>(t1 - t0).count();
        baselineSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["ratio"] = archiveSeconds > 0 ? baselineSeconds / archiveSeconds : 0;
}
BENCHMARK(BM_ArchiveShareOfBaselineThroughput)->Unit(benchmark::kMillisecond)->Iterations(20);

BENCHMARK_MAIN();
