// An uncontended take and release of SimpleLock against std::mutex, in the same run. The
// "ratio" counter of BM_SimpleLockVsMutex is SimpleLock time over std::mutex time (below 1:
// the simple lock is cheaper, as it makes no system call without contention).
#include <mutex>
#include <thread>

#include "BenchSupport.h"
#include "core/threads/SimpleLock.h"

namespace
{
constexpr int kRounds = 256;

template<class Lock>
void TakeAndRelease(Lock& lock, int& counter)
{
    for (int i = 0; i < kRounds; ++i)
    {
        lock.lock();
        ++counter;
        lock.unlock();
    }
    benchmark::DoNotOptimize(counter);
}

// The engine lock under the standard lock's names, so both run the same loop.
struct SimpleLockLockable
{
    SimpleLock inner;
    void lock() { inner.Lock(); }
    void unlock() { inner.Unlock(); }
};

void BM_StdMutex(benchmark::State& state)
{
    std::mutex mutex;
    int counter = 0;
    for (auto _ : state)
        TakeAndRelease(mutex, counter);
    state.SetItemsProcessed(state.iterations() * kRounds);
}

void BM_SimpleLock(benchmark::State& state)
{
    SimpleLockLockable lock;
    int counter = 0;
    for (auto _ : state)
        TakeAndRelease(lock, counter);
    state.SetItemsProcessed(state.iterations() * kRounds);
}

// Both in one measurement, in alternating order, so that the ratio compares like with like.
void BM_SimpleLockVsMutex(benchmark::State& state)
{
    std::mutex mutex;
    SimpleLockLockable simple;
    int counter = 0;
    bench::SideBySide sides;
    for (auto _ : state)
        sides.Round([&] { TakeAndRelease(simple, counter); }, [&] { TakeAndRelease(mutex, counter); });
    sides.Report(state);
}
} // namespace

BENCHMARK(BM_StdMutex);
BENCHMARK(BM_SimpleLock);
BENCHMARK(BM_SimpleLockVsMutex);

int main(int argc, char** argv)
{
    // The engine always runs several threads, and the C library takes shortcuts in a
    // process that has only one: a second thread makes the measurement a fair one.
    std::thread other([] {});
    other.join();
    return bench::RunBenchmarks(argc, argv);
}
