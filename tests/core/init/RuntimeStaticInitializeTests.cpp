/*
 * Checks the core's own initialization entries, first in private registries and then through
 * RuntimeStaticInitialize and RuntimeStaticCleanup. Probes registered around the core's entries
 * note whether the common string table exists when they run, which shows on which side of them it
 * is built and freed. The entries touch process-wide state even when the registry is private, so
 * the fixture clears the table and the once-message set before a test and restores the table
 * afterwards. The full engine life runs in a child process and is reported as one line of text.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/init/RuntimeStaticInitialize.h"
#include "core/logging/Log.h"
#include "core/logging/LogCallbacks.h"
#include "core/strings/CommonStrings.h"
#include "core/strings/String.h"
#include "core/threads/ThreadId.h"
#include "support/ChildProcessCheck.h"
#include "support/LogCapture.h"

namespace
{
std::vector<std::string> g_Events;

// Each probe records what the core's entries have done by the time it runs.
void ProbeInit(void* name)
{
    g_Events.push_back(std::string("init ") + static_cast<const char*>(name) +
                       (IsCommonStringTableInitialized() ? " table" : " no-table"));
}
void ProbeCleanup(void* name)
{
    g_Events.push_back(std::string("cleanup ") + static_cast<const char*>(name) +
                       (IsCommonStringTableInitialized() ? " table" : " no-table"));
}

// Leaves the process-wide state the core's entries touch as the test found it.
class CoreEntriesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_Events.clear();
        // Has to be read before the clean-up below, which would make the answer false every time;
        // TearDown uses it to decide whether to build the table again.
        m_TableWasBuilt = IsCommonStringTableInitialized();
        CleanupCommonStringTable();
        CleanupLogMessageOnceSet();
    }
    void TearDown() override
    {
        CleanupLogMessageOnceSet();
        CleanupConsoleListeners();
        if (m_TableWasBuilt)
            InitializeCommonStringTable();
        else
            CleanupCommonStringTable();
    }
    bool m_TableWasBuilt = false;
};

// Logs one message twice with the same arguments and returns how many lines arrived: 1 when the
// set remembers the first, 2 when there is no set. Callers pass different texts so that one count
// cannot influence the next.
size_t CountOnceMessages(const char* text)
{
    LogCapture capture;
    core::string message(text);
    LogMessageOnce(message, 4, 77);
    LogMessageOnce(message, 4, 77);
    return capture.Lines().size();
}
} // namespace

TEST_F(CoreEntriesTest, RegisteredEntriesRunInOrderAndCleanUpInReverse)
{
    auto registry = std::make_unique<RuntimeInitializationRegistry>();
    // The probe at 1 is registered before the core's entries and the one at -2 after them, so only
    // sorting can put them on the right sides of the table's entry. With the core's three entries
    // this makes five.
    char before[] = "-2", after[] = "1";
    registry->Register(&ProbeInit, &ProbeCleanup, 1, after);
    RegisterCoreRuntimeInitializers(registry.get());
    registry->Register(&ProbeInit, &ProbeCleanup, -2, before);
    ASSERT_EQ(5, registry->GetCount());

    registry->ExecuteInitializations();
    EXPECT_EQ((std::vector<std::string>{"init -2 no-table", "init 1 table"}), g_Events);
    // The walk left the entries sorted, so index i must hold the i-th smallest order. The
    // log-depth reset stands first, and as clean-up goes backwards it runs last.
    const int32_t expectedOrders[] = {kThreadLogDepthResetOrder, -2, kCommonStringTableOrder, kLogMessageOnceSetOrder, 1};
    for (int i = 0; i < registry->GetCount(); ++i)
        EXPECT_EQ(expectedOrders[i], registry->GetEntry(i).order) << i;
    // The log-depth reset is a clean-up only.
    EXPECT_EQ(nullptr, registry->GetEntry(0).initialize);
    EXPECT_NE(nullptr, registry->GetEntry(0).cleanup);
    EXPECT_TRUE(IsCommonStringTableInitialized());
    EXPECT_EQ(CommonString_Transform, FindCommonString("Transform"));
    EXPECT_EQ(1u, CountOnceMessages("reported once while the set exists"));

    g_Events.clear();
    registry->ExecuteCleanup();
    EXPECT_EQ((std::vector<std::string>{"cleanup 1 table", "cleanup -2 no-table"}), g_Events);
    EXPECT_FALSE(IsCommonStringTableInitialized());
    EXPECT_EQ(2u, CountOnceMessages("reported every time without the set"));
}

namespace
{
RuntimeInitializationRegistry* g_CleanupRegistry = nullptr;
std::vector<int> g_DepthsSeen;

// Runs the whole clean-up from inside a log delivery and notes the depth on both sides: 1 while
// the message is being delivered, 0 once the reset entry has run.
void CleanUpWhileDelivering(const LogEntry&, LogType, bool)
{
    g_DepthsSeen.push_back(GetCurrentThreadLogDepth());
    g_CleanupRegistry->ExecuteCleanup();
    g_DepthsSeen.push_back(GetCurrentThreadLogDepth());
}
} // namespace

// The clean-up at order -1000000 starts every thread's log depth again at 0.
TEST_F(CoreEntriesTest, CleanupResetsTheThreadLogDepth)
{
    auto registry = std::make_unique<RuntimeInitializationRegistry>();
    RegisterCoreRuntimeInitializers(registry.get());
    registry->ExecuteInitializations();
    // Set before the callback is registered, since the callback dereferences it. The callback is
    // unregistered before the local registry is destroyed.
    g_CleanupRegistry = registry.get();
    g_DepthsSeen.clear();
    GetLogCallbacks().Register(&CleanUpWhileDelivering);
    {
        LogCapture capture;
        LogMessage("delivered", 0, "", 1, 4);
    }
    GetLogCallbacks().Unregister(&CleanUpWhileDelivering);
    // The delivery's own decrement ran after the reset.
    ResetThreadLogDepths();
    EXPECT_EQ((std::vector<int>{1, 0}), g_DepthsSeen);
    EXPECT_EQ(0, GetCurrentThreadLogDepth());
}

namespace
{
// These counters are not reset between lives, so the reported values are running totals: init=2 at
// the end means one call in each life.
int g_InitCalls = 0;
int g_CleanupCalls = 0;
void CountInit(void*) { ++g_InitCalls; }
void CountCleanup(void*) { ++g_CleanupCalls; }
int g_ListenerCalls = 0;
void CountListener(LogType, const char*, va_list) { ++g_ListenerCalls; }

// One engine life: what each step left behind, as one line.
std::string LiveOnceAndDescribe()
{
    std::string out;
    auto note = [&out](const char* what, long value) { out += std::string(what) + "=" + std::to_string(value) + " "; };
    // No registry is named, and init=1 shows that the probe then lands in the one that
    // RuntimeStaticInitialize walks.
    RegisterRuntimeInitializeAndCleanup probe(&CountInit, &CountCleanup, 5);
    RuntimeStaticCleanup(); // not initialised: nothing
    note("early-cleanup", g_CleanupCalls);

    RuntimeStaticInitialize();
    note("initialised", IsRuntimeStaticInitialized());
    note("main", CurrentThreadIsMainThread());
    note("init", g_InitCalls);
    note("table", IsCommonStringTableInitialized());
    // Taken after the first initialization so that it includes whatever that call registered;
    // equal counts later show that nothing was added twice.
    const int32_t count = GetRuntimeInitializationRegistry().GetCount();
    RuntimeStaticInitialize(); // a second call does nothing
    note("init", g_InitCalls);
    note("same-count", count == GetRuntimeInitializationRegistry().GetCount());
    note("once-lines", long(CountOnceMessages("once per set")));

    // Nothing here removes the listener by hand, so a count of 0 after the print can only come
    // from the clean-up having dropped it.
    AddConsoleListener(&CountListener);
    RuntimeStaticCleanup();
    note("initialised", IsRuntimeStaticInitialized());
    note("cleanup", g_CleanupCalls);
    note("table", IsCommonStringTableInitialized());
    PrintToConsoleListeners(LogType_Log, "%s", "after clean-up");
    note("listener", g_ListenerCalls); // the list was freed
    RuntimeStaticCleanup(); // once only
    note("cleanup", g_CleanupCalls);

    // The registrations stay: a new life runs them again without registering twice.
    RuntimeStaticInitialize();
    note("init", g_InitCalls);
    note("same-count", count == GetRuntimeInitializationRegistry().GetCount());
    RuntimeStaticCleanup();
    note("cleanup", g_CleanupCalls);
    // The fixed last word makes a description that was cut short differ from the expected one.
    return out + "end";
}
} // namespace

// The final clean-up tears down the process's memory manager: a child process lives it.
TEST(RuntimeStaticDeathTest, InitializeRunsOnceAndCleanupUndoesIt)
{
    // Repeated keys are successive readings. After early-cleanup=0, both init and cleanup read 1,
    // 1, 2: the first life, a repeated call that does nothing, and the second life.
    ExpectChildProcessDescription(&LiveOnceAndDescribe,
                                  "early-cleanup=0 initialised=1 main=1 init=1 table=1 init=1 same-count=1 once-lines=1 "
                                  "initialised=0 cleanup=1 table=0 listener=0 cleanup=1 init=2 same-count=1 cleanup=2 end");
}
