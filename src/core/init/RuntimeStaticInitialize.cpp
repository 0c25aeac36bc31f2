/*
 * Brings the core up on the calling thread and takes it down again. Start-up prepares that
 * thread's identity and memory, feeds two tables of callback pairs into the process registry and
 * runs the initialisers; shutdown runs the clean-ups first and releases the thread's memory near
 * the end. One flag follows the current phase, while the two registration flags stay set, so a
 * second cycle reuses the entries.
 */
#include "core/init/RuntimeStaticInitialize.h"

#include <iterator>

#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/memory/MemoryPool.h"
#include "core/memory/TLSAllocator.h"
#include "core/strings/CommonStrings.h"
#include "core/threads/ThreadId.h"

namespace
{
bool s_RuntimeStaticInitialized = false;
bool s_ProcessRegistryDone = false;
bool s_MemoryProcessRegistryDone = false;

// These wrappers give functions without parameters the callback signature; the user data is
// ignored.
void InitializeCommonStringTableEntry(void*) { InitializeCommonStringTable(); }
void CleanupCommonStringTableEntry(void*) { CleanupCommonStringTable(); }
void ResetThreadLogDepthsEntry(void*) { ResetThreadLogDepths(); }
void InitializeLogMessageOnceSetEntry(void*) { InitializeLogMessageOnceSet(); }
void CleanupLogMessageOnceSetEntry(void*) { CleanupLogMessageOnceSet(); }
void ResetTempAllocatorKeyEntry(void*) { tlsallocator::ResetThreadKey(); }
void InitializeMemoryPoolRegistryEntry(void*) { InitializeMemoryPoolRegistry(); }
void CleanupMemoryPoolRegistryEntry(void*) { CleanupMemoryPoolRegistry(); }
} // namespace

void RegisterCoreRuntimeInitializers(RuntimeInitializationRegistry* registry)
{
    // Within this table the reset at -1000000 sorts first and so cleans up last, after the message
    // set at 0 and the string table at -1.
    static const RuntimeInitializeAndCleanupEntry kEntries[] = {
        {&InitializeCommonStringTableEntry, &CleanupCommonStringTableEntry, kCommonStringTableOrder},
        {nullptr, &ResetThreadLogDepthsEntry, kThreadLogDepthResetOrder},
        {&InitializeLogMessageOnceSetEntry, &CleanupLogMessageOnceSetEntry, kLogMessageOnceSetOrder},
    };
    RegisterRuntimeEntries(kEntries, std::size(kEntries), registry, s_ProcessRegistryDone);
}

void RegisterMemoryRuntimeInitializers(RuntimeInitializationRegistry* registry)
{
    static const RuntimeInitializeAndCleanupEntry kEntries[] = {
        {nullptr, &ResetTempAllocatorKeyEntry, kTempAllocatorKeyResetOrder},
        {&InitializeMemoryPoolRegistryEntry, &CleanupMemoryPoolRegistryEntry, kMemoryPoolRegistryOrder},
    };
    RegisterRuntimeEntries(kEntries, std::size(kEntries), registry, s_MemoryProcessRegistryDone);
}

void RuntimeStaticInitialize()
{
    if (s_RuntimeStaticInitialized)
        return;
    // Logging, the job system and the background worker compare threads with this record.
    SetMainThreadID();
    // Set before the initialisers run, so they already see the initialised state and a nested call
    // returns at once.
    s_RuntimeStaticInitialized = true;
    GetMemoryManager().ThreadInitialize(kMainThreadTempAllocatorSize);
    RegisterMemoryRuntimeInitializers();
    RegisterCoreRuntimeInitializers();
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
}

void RuntimeStaticCleanup()
{
    if (!s_RuntimeStaticInitialized)
        return;
    // Runs while the thread's memory is still set up and the flag is still true, so clean-ups can
    // rely on both.
    RegisterRuntimeInitializeAndCleanup::ExecuteCleanup();
    GetMemoryManager().FrameMaintenance(true);
    CleanupConsoleListeners();
    GetMemoryManager().ThreadCleanup();
    s_RuntimeStaticInitialized = false;
}

bool IsRuntimeStaticInitialized()
{
    return s_RuntimeStaticInitialized;
}
