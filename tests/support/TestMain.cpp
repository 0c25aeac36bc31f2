// Entry point of every test executable: records the main thread as the engine does at
// start-up, then runs the tests.
#include <gtest/gtest.h>

#include "core/threads/ThreadId.h"

int main(int argc, char** argv)
{
    SetMainThreadID();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
