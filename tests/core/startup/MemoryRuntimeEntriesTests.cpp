// The memory manager's entries in the runtime initialisation registry: the process-wide pool
// list lives from the initialisation to the clean-up, and the clean-up resets the temporary
// allocator's thread key so that no thread keeps using a stack of the torn-down allocators.
// Resetting the key spoils the process's temporary allocators: a child process lives it.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "core/init/RuntimeStaticInitialize.h"
#include "core/memory/BaseAllocator.h"
#include "core/memory/MemoryManager.h"
#include "core/memory/MemoryPool.h"
#include "support/ChildProcessCheck.h"

namespace
{
bool TempAllocatorActive()
{
    BaseAllocator* temp = GetMemoryManager().GetAllocatorForLabel(kMemTempAlloc);
    return temp != nullptr && temp->IsActive();
}

std::string ResetAndDescribe()
{
    std::string out;
    auto note = [&out](const char* what, long value) { out += std::string(what) + "=" + std::to_string(value) + " "; };

    RuntimeStaticInitialize();
    RuntimeInitializationRegistry& process = GetRuntimeInitializationRegistry();
    const int32_t count = process.GetCount();
    RegisterMemoryRuntimeInitializers(); // already registered by the initialisation
    note("again", process.GetCount() - count);
    note("pools", IsMemoryPoolRegistryCreated());
    note("main", TempAllocatorActive());

    // Another thread with its own temporary stack, waiting while the key is reset.
    std::atomic<int> step{0};
    std::atomic<int> otherBefore{-1}, otherAfter{-1};
    std::thread other([&] {
        GetMemoryManager().ThreadInitialize(64 * 1024);
        otherBefore = TempAllocatorActive();
        step = 1;
        while (step.load() != 2)
            std::this_thread::yield();
        otherAfter = TempAllocatorActive();
        GetMemoryManager().ThreadCleanup();
    });
    while (step.load() != 1)
        std::this_thread::yield();

    // The same entries in a registry of their own: initialise, then clean up.
    auto registry = std::make_unique<RuntimeInitializationRegistry>();
    RegisterMemoryRuntimeInitializers(registry.get());
    note("entries", registry->GetCount());
    note("order0", registry->GetEntry(0).order);
    note("order1", registry->GetEntry(1).order);
    registry->ExecuteInitializations();
    registry->ExecuteCleanup();
    note("pools", IsMemoryPoolRegistryCreated());
    note("main", TempAllocatorActive());
    step = 2;
    other.join();
    note("other-before", otherBefore.load());
    note("other-after", otherAfter.load());

    // Temporary allocations still succeed (through the overflow label) until the thread sets
    // up a fresh stack.
    void* block = TOLVA_MALLOC(kMemTempAlloc, 64);
    note("overflow-block", block != nullptr);
    TOLVA_FREE(kMemTempAlloc, block);
    GetMemoryManager().ThreadInitialize(kMainThreadTempAllocatorSize);
    note("main", TempAllocatorActive());

    RuntimeStaticCleanup();
    note("initialised", IsRuntimeStaticInitialized());
    note("pools", IsMemoryPoolRegistryCreated());
    return out + "end";
}
} // namespace

TEST(MemoryRuntimeEntriesDeathTest, PoolListSpansTheLifeAndTheKeyResetForgetsEveryThreadsStack)
{
    ExpectChildProcessDescription(&ResetAndDescribe,
                                  "again=0 pools=1 main=1 entries=2 order0=-1000000 order1=0 pools=0 main=0 "
                                  "other-before=1 other-after=0 overflow-block=1 main=1 initialised=0 pools=0 end");
}
