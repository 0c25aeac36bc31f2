// Entry point of every test executable: records the main thread and performs the main
// thread's memory set-up as the engine does at start-up, then runs the tests.
#include <gtest/gtest.h>

#include "core/memory/MemoryManager.h"
#include "core/threads/ThreadId.h"

int main(int argc, char** argv)
{
    SetMainThreadID();
    GetMemoryManager().ThreadInitialize(1024 * 1024);
    testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    GetMemoryManager().ThreadCleanup();
    return result;
}
