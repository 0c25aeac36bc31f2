// The read block pool against the C allocator: each round takes 16 blocks of 256 KiB, writes
// one byte per page of each (as a read would fill it) and gives them all back. "ratio" is
// pool time over malloc and free time.
#include <cstdlib>
#include <vector>

#include "BenchSupport.h"
#include "shell/video/VideoBufferPool.h"

namespace
{
constexpr size_t kBlock = 256 * 1024;
constexpr int kBlocks = 16;

void Touch(void* block)
{
    char* bytes = static_cast<char*>(block);
    for (size_t i = 0; i < kBlock; i += 4096)
        bytes[i] = char(i);
    benchmark::DoNotOptimize(bytes);
}

void BM_VideoBufferPoolAllocateRelease(benchmark::State& state)
{
    std::vector<void*> blocks(kBlocks);
    bench::SideBySide sides;
    for (auto _ : state)
    {
        sides.Round(
            [&] {
                for (void*& block : blocks)
                {
                    block = VideoBufferPool::Allocate(kBlock);
                    Touch(block);
                }
                for (void* block : blocks)
                    VideoBufferPool::Release(block, kBlock);
            },
            [&] {
                for (void*& block : blocks)
                {
                    block = std::malloc(kBlock);
                    Touch(block);
                }
                for (void* block : blocks)
                    std::free(block);
            });
    }
    sides.Report(state);
    VideoBufferPool::FreeAll();
}
BENCHMARK(BM_VideoBufferPoolAllocateRelease)->Iterations(2000);
}

int main(int argc, char** argv)
{
    return bench::RunBenchmarks(argc, argv);
}
