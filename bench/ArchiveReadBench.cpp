// Reading a 64 MiB LZ4 archive end to end through the archive file system, against two
// baselines that decode the same blocks with LZ4_decompress_safe into the same 1 MiB buffer:
//   - the blocks already in memory (the raw decoder's speed), and
//   - the blocks read from the same archive file with pread (the archive's own work without
//     the archive layer: what the layer adds is the difference).
// BM_ArchiveOverBaselines times the three in interleaved rounds whose order alternates, so no
// side always runs right after another has pushed its data out of the caches. "ratio" is
// archive time over in-memory decoding time and "pread_ratio" archive time over pread plus
// decoding; "share" and "pread_share" are their inverses, the archive's share of each
// baseline's throughput (goal: 0.8 or more of the in-memory decoder's).
#include <fcntl.h>
#include <lz4.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "files/archive/ArchiveFileSystem.h"
#include "files/archive/ArchiveWriter.h"
#include "files/init/FilesRuntimeInitializers.h"
#include "files/vfs/FileAccessor.h"
#include "files/vfs/FileSystem.h"

namespace
{
constexpr size_t kDataSize = size_t(64) << 20;
constexpr uint32_t kBlockSize = 128 * 1024;
constexpr size_t kReadSize = size_t(1) << 20;

struct Block
{
    uint64_t fileOffset;
    uint32_t compressedSize;
    uint32_t uncompressedSize;
};

struct Fixture
{
    std::string folder;
    std::string archivePath;
    std::vector<Block> blocks;
    std::vector<std::vector<char>> compressed; // each block's bytes, held in memory
    uint32_t largestCompressed = 0;

    bool Build()
    {
        char pattern[] = "/tmp/tolva-archive-bench-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            return false;
        folder = pattern;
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
        if (!writer.Write(bytes) || !WriteBytesToFile(archivePath.c_str(), bytes))
            return false;
        if (!GetFileSystem()->MountPlayerDataArchive(folder.c_str(), archivePath.c_str()))
            return false;
        ArchiveStorageReader* reader = static_cast<ArchiveFileSystem*>(GetFileSystem()->GetArchiveFileSystem())->GetReader(0);
        uint64_t position = reader->GetDataOffset();
        for (const StorageBlock& b : reader->GetBlocks())
        {
            if (b.CompressionType() != kCompressionLz4 && b.CompressionType() != kCompressionLz4HC)
                return false; // every block must be one the baselines decode the same way
            blocks.push_back(Block{position, b.compressedSize, b.uncompressedSize});
            compressed.emplace_back(bytes.begin() + long(position), bytes.begin() + long(position + b.compressedSize));
            largestCompressed = std::max(largestCompressed, b.compressedSize);
            position += b.compressedSize;
        }
        return true;
    }

    ~Fixture()
    {
        std::error_code ec;
        if (!folder.empty())
            std::filesystem::remove_all(folder, ec);
    }
};
Fixture* gFixture = nullptr;

size_t ReadThroughArchive(std::vector<char>& buffer)
{
    FileAccessor file;
    if (!file.OpenPath((gFixture->folder + "/level0").c_str(), kFileRead))
        return 0;
    size_t total = 0;
    uint64_t got = 0;
    while (file.Read(buffer.size(), buffer.data(), &got) && got > 0)
        total += size_t(got);
    return total;
}

// Each block decodes to where the archive's reads put it: the next slot of the caller's
// 1 MiB buffer, so every side writes the same memory.
char* OutputFor(std::vector<char>& buffer, size_t total) { return buffer.data() + (total % buffer.size()); }

size_t DecodeFromMemory(std::vector<char>& buffer)
{
    size_t total = 0;
    for (size_t i = 0; i < gFixture->blocks.size(); ++i)
    {
        const Block& b = gFixture->blocks[i];
        const int n = LZ4_decompress_safe(gFixture->compressed[i].data(), OutputFor(buffer, total), int(b.compressedSize),
                                          int(b.uncompressedSize));
        if (n > 0)
            total += size_t(n);
    }
    return total;
}

size_t PreadAndDecode(std::vector<char>& buffer, std::vector<char>& staging)
{
    const int fd = open(gFixture->archivePath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    size_t total = 0;
    for (const Block& b : gFixture->blocks)
    {
        if (pread(fd, staging.data(), b.compressedSize, off_t(b.fileOffset)) != ssize_t(b.compressedSize))
            break;
        const int n = LZ4_decompress_safe(staging.data(), OutputFor(buffer, total), int(b.compressedSize), int(b.uncompressedSize));
        if (n > 0)
            total += size_t(n);
    }
    close(fd);
    return total;
}

// Each benchmark checks the bytes it got, so a failing side cannot pass for a fast one.
bool Check(benchmark::State& state, size_t total)
{
    if (total == kDataSize)
        return true;
    state.SkipWithError("a side did not produce the whole data stream");
    return false;
}
} // namespace

static void BM_ArchiveFileSystemRead64MiB(benchmark::State& state)
{
    std::vector<char> buffer(kReadSize);
    for (auto _ : state)
        if (!Check(state, ReadThroughArchive(buffer)))
            break;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kDataSize));
}
BENCHMARK(BM_ArchiveFileSystemRead64MiB)->Unit(benchmark::kMillisecond);

static void BM_Lz4DecompressSafeFromMemory(benchmark::State& state)
{
    std::vector<char> buffer(kReadSize);
    for (auto _ : state)
        if (!Check(state, DecodeFromMemory(buffer)))
            break;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kDataSize));
}
BENCHMARK(BM_Lz4DecompressSafeFromMemory)->Unit(benchmark::kMillisecond);

static void BM_PreadAndLz4DecompressSafe(benchmark::State& state)
{
    std::vector<char> buffer(kReadSize), staging(gFixture->largestCompressed);
    for (auto _ : state)
        if (!Check(state, PreadAndDecode(buffer, staging)))
            break;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kDataSize));
}
BENCHMARK(BM_PreadAndLz4DecompressSafe)->Unit(benchmark::kMillisecond);

static void BM_ArchiveOverBaselines(benchmark::State& state)
{
    std::vector<char> buffer(kReadSize), staging(gFixture->largestCompressed);
    bench::SideBySide overMemory, overPread;
    size_t archive = 0, memory = 0, preadTotal = 0;
    for (auto _ : state)
    {
        overMemory.Round([&] { archive = ReadThroughArchive(buffer); }, [&] { memory = DecodeFromMemory(buffer); });
        overPread.Round([&] { archive = ReadThroughArchive(buffer); }, [&] { preadTotal = PreadAndDecode(buffer, staging); });
        if (!Check(state, archive) || !Check(state, memory) || !Check(state, preadTotal))
            break;
    }
    overMemory.Report(state);
    overPread.Report(state, "pread_");
    state.counters["share"] = overMemory.Ratio() > 0 ? 1.0 / overMemory.Ratio() : 0.0;
    state.counters["pread_share"] = overPread.Ratio() > 0 ? 1.0 / overPread.Ratio() : 0.0;
}
BENCHMARK(BM_ArchiveOverBaselines)->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char** argv)
{
    bench::EngineScope engine([] { RegisterFilesRuntimeInitializers(); });
    int result = 1;
    {
        Fixture fixture;
        gFixture = &fixture;
        if (fixture.Build())
            result = bench::RunBenchmarks(argc, argv);
        else
            fprintf(stderr, "Could not write and mount the benchmark's archive\n");
        gFixture = nullptr;
    }
    return result;
}
