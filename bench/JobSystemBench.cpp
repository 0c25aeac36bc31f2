// The job system's overhead per tiny job, and a parallel loop against the same loop on one
// thread. Run with the machine's worker count (processors - 1).
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "core/jobs/JobBatch.h"
#include "core/jobs/JobSystem.h"
#include "core/threads/ThreadedStreamBuffer.h"

namespace
{
void TinyIndexed(void* data, unsigned) { static_cast<std::atomic<int>*>(data)->fetch_add(1, std::memory_order_relaxed); }
void Tiny(void* data) { static_cast<std::atomic<int>*>(data)->fetch_add(1, std::memory_order_relaxed); }

// One parallel group of 10,000 indices.
void BM_TenThousandParallelJobs(benchmark::State& state)
{
    std::atomic<int> counter{0};
    const int kJobs = 10000;
    for (auto _ : state)
    {
        JobWaitHandle handle;
        SubmitParallelJobs(handle, &TinyIndexed, &counter, kJobs, nullptr, int(state.range(0)));
        WaitForJobCompletion(handle);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kJobs);
    state.counters["workers"] = GetJobWorkerThreadCount();
    state.counters["ns_per_job"] =
        benchmark::Counter(double(state.iterations()) * kJobs, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TenThousandParallelJobs)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMicrosecond);

// 10,000 single-job groups, all submitted and then all waited for.
void BM_TenThousandSingleJobs(benchmark::State& state)
{
    std::atomic<int> counter{0};
    const int kJobs = 10000;
    std::vector<JobWaitHandle> handles(kJobs);
    for (auto _ : state)
    {
        for (JobWaitHandle& handle : handles)
            SubmitJob(handle, &Tiny, &counter, int(state.range(0)));
        for (JobWaitHandle& handle : handles)
            WaitForJobCompletion(handle);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kJobs);
    state.counters["ns_per_job"] =
        benchmark::Counter(double(state.iterations()) * kJobs, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TenThousandSingleJobs)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMicrosecond);

struct LoopData
{
    const float* input;
    float* output;
    ParallelJobRange ranges[kMaxParallelJobs];
};

inline void Work(const float* input, float* output, size_t begin, size_t end)
{
    for (size_t i = begin; i < end; ++i)
    {
        float x = input[i];
        output[i] = std::sqrt(x * x + 1.0f) * std::sin(x) + std::cos(x * 0.5f);
    }
}

void LoopRange(void* data, unsigned index)
{
    LoopData* loop = static_cast<LoopData*>(data);
    const ParallelJobRange& range = loop->ranges[index];
    Work(loop->input, loop->output, range.begin, range.begin + range.count);
}

// A loop over 1M elements split by SplitParallelJobRanges, against the same loop on one
// thread, in interleaved rounds. "ratio" is parallel time over serial time and "speedup" its
// inverse. The loop's results land in an array both sides share (ClobberMemory after each
// side), so neither side's work can be dropped.
void BM_ParallelForOneMillion(benchmark::State& state)
{
    const size_t kCount = 1000000;
    std::vector<float> input(kCount), output(kCount);
    for (size_t i = 0; i < kCount; ++i)
        input[i] = float(i % 1000) * 0.01f;
    LoopData loop{input.data(), output.data(), {}};
    bench::SideBySide sides;
    for (auto _ : state)
    {
        sides.Round(
            [&] {
                int jobs = SplitParallelJobRanges(loop.ranges, kCount, 4096);
                JobWaitHandle handle;
                SubmitParallelJobs(handle, &LoopRange, &loop, jobs, nullptr, kJobScheduleStartNow);
                WaitForJobCompletion(handle);
            },
            [&] { Work(input.data(), output.data(), 0, kCount); });
    }
    state.counters["workers"] = GetJobWorkerThreadCount();
    state.counters["jobs"] = ComputeParallelJobCount(kCount, 4096);
    sides.Report(state);
    state.counters["speedup"] = sides.Ratio() > 0 ? 1.0 / sides.Ratio() : 0.0;
}
BENCHMARK(BM_ParallelForOneMillion)->UseRealTime()->Unit(benchmark::kMillisecond);

// The long stream-buffer soak: 16 GiB through a 1 MiB ring in 512 KiB chunks.
void BM_StreamBufferSoak(benchmark::State& state)
{
    const size_t kMiB = 1024 * 1024;
    const size_t blockSize = 64 * kMiB;
    const uint64_t blocks = uint64_t(state.range(0)) * 1024 / 64;
    std::vector<uint8_t> block(blockSize, 0x5A);
    for (auto _ : state)
    {
        ThreadedStreamBuffer ring(ThreadedStreamBuffer::kModeThreaded, kMiB, kMemThread);
        std::thread writer([&] {
            for (uint64_t i = 0; i < blocks; ++i)
                ring.WriteStreamingData(block.data(), blockSize, 64, ring.GetHalfCapacity());
        });
        for (uint64_t i = 0; i < blocks; ++i)
            ring.ReadStreamingData(nullptr, blockSize, 64, kMiB / 2);
        writer.join();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(blocks * blockSize));
}
BENCHMARK(BM_StreamBufferSoak)->Arg(16)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void StopJobSystem()
{
    ShutdownJobSystem();
    CleanupJobSystem();
}
} // namespace

TOLVA_BENCHMARK_MAIN_WITH(&InitializeJobSystem, &StopJobSystem)
