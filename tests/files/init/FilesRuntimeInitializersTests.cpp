/*
 * Checks the order in which the registered runtime entries build and tear down the file system,
 * the conversion table and the field-name table. Probe callbacks registered between the real
 * entries append to g_Seen what exists at their turn, so the order shows up as a list of strings.
 * The fixture clears the process-wide state first and rebuilds it afterwards. A second test runs a
 * whole start-up and clean-up on the process registry, in a child process.
 */
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "core/init/RuntimeStaticInitialize.h"
#include "core/strings/CommonStrings.h"
#include "files/init/FilesRuntimeInitializers.h"
#include "files/persistent/LoadListOrdering.h"
#include "files/vfs/FileSystem.h"
#include "serialize/transfer/TransferConversions.h"
#include "support/ChildProcessCheck.h"

namespace
{
std::vector<std::string> g_Seen;

// Records what exists when it runs: file system, conversion count, field-name table.
void Probe(void* name)
{
    // Yields a line such as "last fs 79 names": the probe's name, the file system, the number of
    // conversions and the field-name table.
    g_Seen.push_back(std::string(static_cast<const char*>(name)) + (GetFileSystem() ? " fs" : " no-fs") + " " +
                     std::to_string(GetConversionCount()) + (GetTransferConversionRegistry() ? " names" : " no-names"));
}

// Leaves the process-wide state the entries touch as the test found it.
class FilesEntriesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_Seen.clear();
        m_HadFileSystem = GetFileSystem() != nullptr;
        m_HadConversions = GetConversionCount() != 0;
        m_HadNames = GetTransferConversionRegistry() != nullptr;
        // The contents are copied before the clean-up below, which leaves the registry pointer
        // null.
        if (m_HadNames)
            m_Names = *GetTransferConversionRegistry();
        m_HadTable = IsCommonStringTableInitialized();
        // Kept as an own string because the file system holding the directory is destroyed next.
        if (m_HadFileSystem)
            m_Current = GetFileSystem()->GetCurrentDirectory().c_str();
        DestroyFileSystem();
        CleanupTypeConversions();
        CleanupTransferConversionRegistry();
    }
    void TearDown() override
    {
        if (m_HadFileSystem)
        {
            // A new file system starts with an empty current directory, so the saved one has to be
            // set again.
            CreateFileSystem();
            GetFileSystem()->SetCurrentDirectory(m_Current.c_str());
        }
        if (m_HadConversions)
            RegisterTypeConversions();
        if (m_HadNames)
        {
            // The classes registered these at start-up; they do not register them again.
            InitializeTransferConversionRegistry();
            *GetTransferConversionRegistry() = m_Names;
        }
        if (m_HadTable)
            InitializeCommonStringTable();
    }
    bool m_HadFileSystem = false, m_HadConversions = false, m_HadNames = false, m_HadTable = false;
    TransferConversionRegistry m_Names;
    std::string m_Current;
};
} // namespace

TEST_F(FilesEntriesTest, FileSystemFirstTablesBeforeFilesAreReadAllUndoneInReverse)
{
    auto registry = std::make_unique<RuntimeInitializationRegistry>();
    // The callback takes void*, to which a string literal does not convert, so the names live in
    // writable arrays. They must outlast both the initialization and the clean-up run.
    char first[] = "first", middle[] = "middle", last[] = "last";
    // Registered out of order on purpose: 2 comes first and INT32_MIN + 1 near the end, so the
    // expected sequence can only come from the order values.
    registry->Register(&Probe, &Probe, 2, last);
    RegisterFilesRuntimeInitializers(registry.get());
    RegisterCoreRuntimeInitializers(registry.get());
    registry->Register(&Probe, &Probe, INT32_MIN + 1, first);
    registry->Register(&Probe, &Probe, -1, middle);

    registry->ExecuteInitializations();
    // The file system entry holds the lowest possible order, so even the probe at INT32_MIN + 1
    // already finds a file system.
    EXPECT_EQ(INT32_MIN, registry->GetEntry(0).order);
    // The tables are still missing at order -1 and present at order 2.
    EXPECT_EQ((std::vector<std::string>{"first fs 0 no-names", "middle fs 0 no-names", "last fs 79 names"}), g_Seen);
    ASSERT_NE(nullptr, GetFileSystem());
    EXPECT_NE(nullptr, FindConversion("int", "float"));
    // The field-name table starts empty: each class adds its own older names.
    ASSERT_NE(nullptr, GetTransferConversionRegistry());
    EXPECT_EQ(0u, GetTransferConversionRegistry()->GetEntryCount());

    GetFileSystem()->SetCurrentDirectory("/tmp");
    g_Seen.clear();
    registry->ExecuteCleanup();
    // Clean-up runs from the highest order down: the probe at 2 still sees the tables, the one at
    // -1 finds them gone, and the file system outlives all three probes.
    EXPECT_EQ((std::vector<std::string>{"last fs 79 names", "middle fs 0 no-names", "first fs 0 no-names"}), g_Seen);
    EXPECT_EQ(nullptr, GetFileSystem());
    EXPECT_EQ(0u, GetConversionCount());
    EXPECT_EQ(nullptr, GetTransferConversionRegistry());
    // The current directory was reset with the file system.
    CreateFileSystem();
    EXPECT_STREQ("", GetFileSystem()->GetCurrentDirectory().c_str());
    DestroyFileSystem();
}

namespace
{
// Registration into the process registry and one engine life, as one line.
std::string RegisterLiveAndDescribe()
{
    RuntimeInitializationRegistry& process = GetRuntimeInitializationRegistry();
    // Counts are taken as differences, since the process registry may already hold other entries.
    const int32_t before = process.GetCount();
    RegisterFilesRuntimeInitializers();
    const int32_t afterFirst = process.GetCount();
    // The second call must add nothing, which gives "again=0" in the result.
    RegisterFilesRuntimeInitializers();
    std::string out = "added=" + std::to_string(afterFirst - before) + " again=" + std::to_string(process.GetCount() - afterFirst);
    RuntimeStaticInitialize();
    out += std::string(" fs=") + (GetFileSystem() ? "yes" : "no") + " conversions=" + std::to_string(GetConversionCount()) +
           " bundles=" + (GetAssetBundleManager() ? "yes" : "no");
    RuntimeStaticCleanup();
    out += std::string(" fs=") + (GetFileSystem() ? "yes" : "no") + " conversions=" + std::to_string(GetConversionCount()) +
           " bundles=" + (GetAssetBundleManager() ? "yes" : "no");
    return out + " end";
}
} // namespace

// The final clean-up tears down the process's memory manager: a child process lives it.
TEST(FilesRuntimeDeathTest, ProcessRegistryGetsTheEntriesOnceAndALifeUsesThem)
{
    // The line is built in the child and compared as text, so a wrong count or a skipped step
    // appears in the mismatch.
    ExpectChildProcessDescription(&RegisterLiveAndDescribe,
                                  "added=3 again=0 fs=yes conversions=79 bundles=yes fs=no conversions=0 bundles=no end");
}
