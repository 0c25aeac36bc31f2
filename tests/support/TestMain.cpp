// Entry point of every test executable: records the main thread and performs the main
// thread's memory set-up as the engine does at start-up, then runs the tests.
#include <gtest/gtest.h>

#include "core/memory/LeakCheckerOptions.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/ThreadId.h"

// The leak checker of an address-checked build (LeakCheckerOptions.h says why).
extern "C" const char* __lsan_default_options()
{
    return kLeakCheckerOptions;
}

int main(int argc, char** argv)
{
    SetMainThreadID();
    GetMemoryManager().ThreadInitialize(1024 * 1024);
    testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    GetMemoryManager().ThreadCleanup();
    return result;
}
