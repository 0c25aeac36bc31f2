/*
 * Drives a RuntimeInitializationRegistry through registration, initialization and clean-up, and
 * checks call order, serial numbers, the entry limit and the RuntimeStatic holders built on it.
 * Callbacks append text to the shared g_Calls, so a test proves an order by comparing that list
 * with the expected one. The fixture gives each test its own registry and an empty list;
 * g_Registry points at the same registry so that a plain function can reach it from inside a walk.
 * Tags are passed as raw pointers, so a Tag has to outlive the last walk that calls its entry.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/init/RuntimeInitializeAndCleanup.h"
#include "core/init/RuntimeStatic.h"
#include "support/LogCapture.h"

namespace
{
std::vector<std::string> g_Calls;
RuntimeInitializationRegistry* g_Registry = nullptr;

struct Tag
{
    const char* name;
};

void RecordInit(void* user) { g_Calls.push_back(std::string("init ") + static_cast<Tag*>(user)->name); }
void RecordCleanup(void* user) { g_Calls.push_back(std::string("cleanup ") + static_cast<Tag*>(user)->name); }

Tag g_Late{"late"};
// Registers a further entry while ExecuteInitializations is still walking. The order -100 lies
// below the orders already present, which lets the test tell appending from sorted insertion.
// g_Late is a global because the new entry is used long after this call returns.
void RegisterLateDuringWalk(void* user)
{
    RecordInit(user);
    g_Registry->Register(&RecordInit, &RecordCleanup, -100, &g_Late);
}

class RegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Registry = std::make_unique<RuntimeInitializationRegistry>();
        g_Registry = m_Registry.get();
        g_Calls.clear();
    }
    void TearDown() override { g_Registry = nullptr; }
    std::unique_ptr<RuntimeInitializationRegistry> m_Registry;
};
} // namespace

TEST_F(RegistryTest, InitialisesByOrderAndCleansUpInReverse)
{
    Tag five{"5"}, minusOne{"-1"}, zero{"0"};
    // Registered as 5, -1, 0, so neither the registration order nor its reverse could give the
    // expected -1, 0, 5.
    m_Registry->Register(&RecordInit, &RecordCleanup, 5, &five);
    m_Registry->Register(&RecordInit, &RecordCleanup, -1, &minusOne);
    m_Registry->Register(&RecordInit, &RecordCleanup, 0, &zero);
    m_Registry->ExecuteInitializations();
    EXPECT_EQ((std::vector<std::string>{"init -1", "init 0", "init 5"}), g_Calls);
    for (int i = 0; i < m_Registry->GetCount(); ++i)
        EXPECT_TRUE(m_Registry->GetEntry(i).initialized);

    g_Calls.clear();
    m_Registry->ExecuteCleanup();
    EXPECT_EQ((std::vector<std::string>{"cleanup 5", "cleanup 0", "cleanup -1"}), g_Calls);
    for (int i = 0; i < m_Registry->GetCount(); ++i)
        EXPECT_FALSE(m_Registry->GetEntry(i).initialized);
}

TEST_F(RegistryTest, EntryWithoutInitialiseStillCleansUpAndInitialisedEntriesRunOnce)
{
    Tag a{"a"}, b{"b"};
    // The two entries are opposite cases: a has no init function but must still be cleaned up, and
    // b has no clean-up function, which the clean-up walk has to skip rather than call.
    m_Registry->Register(nullptr, &RecordCleanup, 1, &a);
    m_Registry->Register(&RecordInit, nullptr, 2, &b);
    m_Registry->ExecuteInitializations();
    m_Registry->ExecuteInitializations(); // already initialised: not called again
    EXPECT_EQ((std::vector<std::string>{"init b"}), g_Calls);
    g_Calls.clear();
    m_Registry->ExecuteCleanup();
    EXPECT_EQ((std::vector<std::string>{"cleanup a"}), g_Calls);
}

TEST_F(RegistryTest, EntriesRegisteredDuringTheWalkRunInTheSameWalk)
{
    Tag first{"first"}, second{"second"};
    m_Registry->Register(&RegisterLateDuringWalk, &RecordCleanup, 0, &first);
    m_Registry->Register(&RecordInit, &RecordCleanup, 1, &second);
    m_Registry->ExecuteInitializations();
    // Appended at the end, so it runs last although its order is the smallest.
    EXPECT_EQ((std::vector<std::string>{"init first", "init second", "init late"}), g_Calls);
    g_Calls.clear();
    m_Registry->ExecuteCleanup(); // sorted again: the late entry cleans up last
    EXPECT_EQ((std::vector<std::string>{"cleanup second", "cleanup first", "cleanup late"}), g_Calls);
}

TEST_F(RegistryTest, SerialNumbersAndUnregister)
{
    Tag a{"a"}, b{"b"}, c{"c"};
    // Serial numbers are only compared with one another, so the test does not depend on where the
    // numbering starts.
    const size_t sa = m_Registry->Register(&RecordInit, nullptr, 0, &a);
    const size_t sb = m_Registry->Register(&RecordInit, nullptr, 1, &b);
    const size_t sc = m_Registry->Register(&RecordInit, nullptr, 2, &c);
    EXPECT_EQ(sa + 1, sb);
    EXPECT_EQ(sb + 1, sc);
    // Removal turns [a, b, c] into [c, b]. An index is therefore no lasting handle to an entry,
    // while the serial number is, and the later walk has to sort again to run b before c.
    m_Registry->Unregister(sa);
    EXPECT_EQ(2, m_Registry->GetCount());
    EXPECT_EQ(sc, m_Registry->GetEntry(0).serialNumber); // the last entry took its place
    m_Registry->Unregister(sa); // unknown: nothing
    EXPECT_EQ(2, m_Registry->GetCount());
    m_Registry->ExecuteInitializations();
    EXPECT_EQ((std::vector<std::string>{"init b", "init c"}), g_Calls);
}

TEST_F(RegistryTest, RegistrationObjectUnregistersOnDestruction)
{
    Tag a{"a"};
    {
        // The inner scope ends the life of reg while its Tag and the registry still exist, which
        // its destructor needs in order to unregister.
        RegisterRuntimeInitializeAndCleanup reg(&RecordInit, &RecordCleanup, 3, &a, m_Registry.get());
        EXPECT_EQ(1, m_Registry->GetCount());
        EXPECT_EQ(reg.GetSerialNumber(), m_Registry->GetEntry(0).serialNumber);
    }
    EXPECT_EQ(0, m_Registry->GetCount());
}

namespace
{
void FillRegistryPastLimit()
{
    // EXPECT_EXIT matches its pattern against the child's stderr, so the log message has to end up
    // there to be found.
    SendConsoleToStderr();
    auto* registry = new RuntimeInitializationRegistry();
    // Makes 701 calls, i from 0 to 700. The first 700 fit and the last one is expected to end the
    // process, so the loop does not return to the caller.
    for (int i = 0; i < RuntimeInitializationRegistry::kMaxEntries + 1; ++i)
        registry->Register(nullptr, nullptr, i, nullptr);
}
} // namespace

TEST(RegistryDeathTest, The701stRegistrationLogsTheLimitAndExits)
{
    // In this style the child is started by running the test binary afresh for this one test,
    // instead of continuing from a fork of a process that may already have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(FillRegistryPastLimit(), ::testing::ExitedWithCode(255),
                "RegisterRuntimeInitializeAndCleanup::Register has reached the limit 700 MaxLimit 700");
}

TEST_F(RegistryTest, SevenHundredRegistrationsFit)
{
    // Orders go in as 700 down to 1, fully reversed, so after sorting index 0 must hold 1 and
    // index 699 must hold 700.
    for (int i = 0; i < RuntimeInitializationRegistry::kMaxEntries; ++i)
        m_Registry->Register(nullptr, nullptr, RuntimeInitializationRegistry::kMaxEntries - i, nullptr);
    EXPECT_EQ(700, m_Registry->GetCount());
    m_Registry->ExecuteInitializations();
    for (int i = 0; i < 700; ++i)
        ASSERT_EQ(i + 1, m_Registry->GetEntry(i).order);
}

namespace
{
int g_Constructed = 0;
int g_Destroyed = 0;
// Counts over all instances, which shows when a holder makes or destroys its object. The 42 proves
// that the constructor ran and that memory was not merely reserved.
struct Counted
{
    Counted() { ++g_Constructed; value = 42; }
    ~Counted() { ++g_Destroyed; }
    int value;
};
} // namespace

TEST_F(RegistryTest, RuntimeStaticCreationModes)
{
    // The fixture does not reset these two counters, so the test has to.
    g_Constructed = g_Destroyed = 0;
    RuntimeStatic<Counted> atOnce(kMemUtility, "AtOnce", "Area", kRuntimeStaticCreateAtOnce, 0, 16, m_Registry.get());
    RuntimeStatic<Counted> onInit(kMemUtility, "OnInit", nullptr, kRuntimeStaticCreateOnInitialize, 1, 16, m_Registry.get());
    RuntimeStatic<Counted> manual(kMemUtility, "Manual", nullptr, kRuntimeStaticCreateManually, 2, 16, m_Registry.get());
    EXPECT_FALSE(atOnce.IsNull());
    EXPECT_TRUE(onInit.IsNull());
    EXPECT_EQ(1, g_Constructed);

    m_Registry->ExecuteInitializations();
    EXPECT_FALSE(onInit.IsNull());
    EXPECT_EQ(42, onInit->value);
    EXPECT_TRUE(manual.IsNull());
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(onInit.Get()) % 16);

    // The walk leaves this holder empty, so it is filled by hand; the clean-up then has three
    // objects to destroy, one for each mode.
    manual.Create();
    m_Registry->ExecuteCleanup(); // every mode registers its clean-up
    EXPECT_TRUE(atOnce.IsNull());
    EXPECT_TRUE(onInit.IsNull());
    EXPECT_TRUE(manual.IsNull());
    EXPECT_EQ(3, g_Constructed);
    EXPECT_EQ(3, g_Destroyed);
}

TEST_F(RegistryTest, RuntimeStaticNamesAreCutAt31Characters)
{
    // The name has 40 characters. The first 31 are kept, three runs of ten digits and one more 0,
    // so longer names that differ only after that point read back the same.
    RuntimeStatic<Counted> holder(kMemUtility, "0123456789012345678901234567890123456789", "LogMessages",
                                  kRuntimeStaticCreateManually, 0, 16, m_Registry.get());
    EXPECT_EQ(std::string("0123456789012345678901234567890"), holder.GetName());
    EXPECT_STREQ("LogMessages", holder.GetAreaName());
}
