// The shell environment: the debugger check, the engine log's way to the device log and the
// report of an uncaught exception.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <csignal>
#include <exception>
#include <stdexcept>

#include <sys/wait.h>

#include "core/logging/Log.h"
#include "shell/app/ShellMain.h"
#include "shell/app/ShellState.h"

TEST(ShellMain, NoDebuggerTracesTheTestProcess)
{
    bool ok = false;
    EXPECT_FALSE(IsDebuggerAttachedToConsole(ok));
    EXPECT_TRUE(ok) << "the kernel's record of the process is readable";
}

namespace
{
// The trap instruction that ends the process raises SIGILL on x86 and SIGTRAP on ARM.
bool KilledByTrap(int status)
{
    return WIFSIGNALED(status) && (WTERMSIG(status) == SIGILL || WTERMSIG(status) == SIGTRAP);
}
} // namespace

TEST(ShellMainDeathTest, EngineLogLinesGoToTheDeviceLogAndUncaughtExceptionsAreReported)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // An earlier handler that returns: the report ends the process with the trap.
            std::set_terminate([] { std::fputs("earlier handler\n", stderr); });
            InitShellEnvironment();
            PrintConsole("engine line %d", 7);
            std::fflush(nullptr);
            // As an exception nothing catches ends the process (the test framework would catch a throw).
            try
            {
                throw std::runtime_error("out of levels");
            }
            catch (...)
            {
                std::terminate();
            }
        },
        KilledByTrap, "engine line 7\nUncaught exception: .*: out of levels\n.*\\[0x[0-9a-f]+\\].*earlier handler\n");
}

TEST(ShellMainDeathTest, TheHandlerInstalledBeforeTheShellsRunsAfterTheReport)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::set_terminate([] {
                std::fputs("earlier handler\n", stderr);
                std::_Exit(3);
            });
            InitShellEnvironment();
            // Prepared twice, it still hands over to the earlier handler once.
            InitShellEnvironment();
            try
            {
                throw std::runtime_error("out of levels");
            }
            catch (...)
            {
                std::terminate();
            }
        },
        testing::ExitedWithCode(3), "Uncaught exception: .*: out of levels\n.*earlier handler\n");
}

TEST(ShellState, SystemVersionFlagsCompareNumerically)
{
    const struct
    {
        const char* version;
        bool at8_0, at9_1, at10_0, at11_0, at11_2;
    } cases[] = {
        {"11.2", true, true, true, true, true},
        {"9.3.5", true, true, false, false, false},
        {"10", true, true, true, false, false},
        {"8.0", true, false, false, false, false},
        {"7.1.2", false, false, false, false, false},
        {"12.0", true, true, true, true, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.version);
        FillSystemVersionFlags(c.version);
        const ShellState& state = GetShellState();
        EXPECT_EQ(c.at8_0, state.systemAtLeast8_0);
        EXPECT_EQ(c.at9_1, state.systemAtLeast9_1);
        EXPECT_EQ(c.at10_0, state.systemAtLeast10_0);
        EXPECT_EQ(c.at11_0, state.systemAtLeast11_0);
        EXPECT_EQ(c.at11_2, state.systemAtLeast11_2);
    }
    EXPECT_EQ(-1, CompareSystemVersions("9.10", "10.0"));
    EXPECT_EQ(1, CompareSystemVersions("9.10", "9.9"));
    EXPECT_EQ(0, CompareSystemVersions("9", "9.0.0"));
    ResetShellStateForTests();
}
