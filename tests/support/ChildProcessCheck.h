#pragma once
// Runs a check that would spoil the test process (for instance the engine's final clean-up,
// which tears down the memory manager) in a child process: the child prints the line the
// check returns and exits; the test expects that line.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

template<typename Describe>
void ExpectChildProcessDescription(Describe describe, const char* expected)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const std::string description = describe();
            fprintf(stderr, "%s\n", description.c_str());
            fflush(stderr);
            _exit(0);
        },
        ::testing::ExitedWithCode(0), expected);
}
