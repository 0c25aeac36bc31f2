#pragma once
// The engine's one-time static initialisation and its final static clean-up. The program's
// start-up calls RuntimeStaticInitialize on the main thread once the boot configuration and
// the command line are read, before any other engine thread exists; RuntimeStaticCleanup is
// the last engine call at shutdown.
//
// Registrations are explicit: each library has one function that registers its units'
// (initialise, clean up) pairs, called from a known entry. RuntimeStaticInitialize registers
// the core's; higher libraries' functions (the files library's
// RegisterFilesRuntimeInitializers) are called by the program before it.
#include "core/init/RuntimeInitializeAndCleanup.h"

// Orders of the core's registrations.
inline constexpr int32_t kCommonStringTableOrder = -1;
inline constexpr int32_t kThreadLogDepthResetOrder = -1000000;
inline constexpr int32_t kLogMessageOnceSetOrder = 0;
inline constexpr int32_t kTempAllocatorKeyResetOrder = -1000000;
inline constexpr int32_t kMemoryPoolRegistryOrder = 0;

// The main thread's temporary allocator.
inline constexpr size_t kMainThreadTempAllocatorSize = 1024 * 1024;

// Registers into `registry` (the process registry when null): the common-string table
// (order -1), the reset of every thread's log depth as a clean-up (order -1000000) and the
// "LogMessages" set of LogMessageOnce (order 0). Registers once per registry given; a second
// call for the process registry does nothing.
void RegisterCoreRuntimeInitializers(RuntimeInitializationRegistry* registry = nullptr);
// Registers the memory manager's entries the same way: the reset of the temporary
// allocator's thread key as a clean-up (order -1000000; afterwards no thread keeps a stack of
// the torn-down allocators) and the process-wide memory-pool list (order 0).
void RegisterMemoryRuntimeInitializers(RuntimeInitializationRegistry* registry = nullptr);

// Does nothing when already initialised. Records the calling thread as the main thread, sets
// up its memory (1 MB temporary allocator), registers the memory manager's and the core's
// entries into the process registry (once per process) and runs every registered
// initialiser in order.
void RuntimeStaticInitialize();
// Does nothing unless initialised. Runs the registered clean-ups in reverse order, then the
// memory manager's final maintenance (reports leaked job-temporary allocations), frees the
// console listener list and cleans up the main thread's memory. Afterwards the
// initialisation may run again (the registrations stay).
void RuntimeStaticCleanup();
bool IsRuntimeStaticInitialized();
