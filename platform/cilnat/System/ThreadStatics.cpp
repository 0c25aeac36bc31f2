// Thread statics: one zero-initialised cell per thread and key, in uncollectable collector
// memory (a root while its thread lives), and the walk over every thread's cells that the
// liveness walk treats as roots.
#define GC_THREADS
#define GC_NO_THREAD_REDIRECTS
#include <gc/gc.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "cilnat/Runtime.h"
#include "cilnat/Statics.h"
#include "cilnat/System/Exception.h"

namespace cilnat
{
namespace
{
struct CellRecord
{
    void* memory;
    size_t size;
};

struct ThreadStaticCells;
// Every thread's cells, so the liveness walk can treat them as roots. Guarded by
// gThreadStaticsLock, which also guards each thread's map.
std::mutex gThreadStaticsLock;
std::vector<ThreadStaticCells*> gThreadStaticsOfAllThreads;

struct ThreadStaticCells
{
    std::unordered_map<const void*, CellRecord> cells;
    ThreadStaticCells()
    {
        std::lock_guard<std::mutex> lock(gThreadStaticsLock);
        gThreadStaticsOfAllThreads.push_back(this);
    }
    ~ThreadStaticCells()
    {
        std::lock_guard<std::mutex> lock(gThreadStaticsLock);
        gThreadStaticsOfAllThreads.erase(std::find(gThreadStaticsOfAllThreads.begin(), gThreadStaticsOfAllThreads.end(), this));
        for (auto& entry : cells)
            GC_FREE(entry.second.memory);
    }
};
thread_local ThreadStaticCells tThreadStatics;
} // namespace

void* ThreadStaticCell(const void* key, size_t size)
{
    ThreadStaticCells& mine = tThreadStatics;
    {
        std::lock_guard<std::mutex> lock(gThreadStaticsLock);
        auto it = mine.cells.find(key);
        if (it != mine.cells.end())
            return it->second.memory;
    }
    GcEnsureInitialized();
    // Uncollectable cells are roots: what they reference stays alive.
    void* memory = GC_MALLOC_UNCOLLECTABLE(size == 0 ? 1 : size);
    if (memory == nullptr)
        RaiseNew<System::OutOfMemoryException>();
    std::memset(memory, 0, size);
    std::lock_guard<std::mutex> lock(gThreadStaticsLock);
    mine.cells.emplace(key, CellRecord{memory, size});
    return memory;
}

void ForEachThreadStaticCell(void (*visit)(const void* memory, size_t size, void* userData), void* userData)
{
    std::lock_guard<std::mutex> lock(gThreadStaticsLock);
    for (const ThreadStaticCells* thread : gThreadStaticsOfAllThreads)
        for (const auto& entry : thread->cells)
            visit(entry.second.memory, entry.second.size, userData);
}

} // namespace cilnat
