/*
 * Checks that a ModuleCallbacks record is filled from the module list only once and that its
 * callbacks run in list order. ModuleList, installed through SetGeneratedModuleList, registers
 * three functions for each of two modules, and each function appends its own name to gCalls, so a
 * test can compare a whole call sequence. gCalls and the run counters are globals that carry over
 * from test to test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/modules/ModuleCallbacks.h"

namespace
{
std::vector<std::string> gCalls;
int gListRuns = 0;
void AudioSecond() { gCalls.push_back("audio.second"); }
void AudioInit() { gCalls.push_back("audio.init"); }
void AudioCleanup() { gCalls.push_back("audio.cleanup"); }
void TextSecond() { gCalls.push_back("text.second"); }
void TextInit() { gCalls.push_back("text.init"); }
void TextCleanup() { gCalls.push_back("text.cleanup"); }
void ModuleList(ModuleCallbacks& callbacks)
{
    ++gListRuns;
    RegisterModuleCallbacks(callbacks, &AudioSecond, &AudioInit, &AudioCleanup);
    RegisterModuleCallbacks(callbacks, &TextSecond, &TextInit, &TextCleanup);
}
int gRegistrationRuns = 0;
void OnRegistration(ModuleCallbacks& callbacks)
{
    ++gRegistrationRuns;
    // The flag is still false while registration callbacks run and reads true once
    // InitializeModules has returned.
    EXPECT_FALSE(callbacks.modulesInitialized);
}
} // namespace

TEST(ModuleCallbacks, InitializeModulesTwiceRegistersOnce)
{
    ModuleCallbacks callbacks;
    callbacks.registration.Register(&OnRegistration);
    SetGeneratedModuleList(&ModuleList);
    gCalls.clear();
    InitializeModules(callbacks);
    InitializeModules(callbacks);
    // The list is set outside the record, so without this reset it would outlast the test's local
    // record.
    SetGeneratedModuleList(nullptr);
    EXPECT_EQ(1, gListRuns);
    EXPECT_EQ(1, gRegistrationRuns);
    EXPECT_TRUE(callbacks.modulesInitialized);
    EXPECT_EQ(2u, callbacks.initialize.GetNumRegistered());
    EXPECT_EQ(2u, callbacks.second.GetNumRegistered());
    EXPECT_EQ(2u, callbacks.cleanup.GetNumRegistered());
    callbacks.initialize.Invoke();
    callbacks.cleanup.Invoke();
    // The second callbacks are registered but not invoked here, so they leave no entry.
    EXPECT_EQ((std::vector<std::string>{"audio.init", "text.init", "audio.cleanup", "text.cleanup"}), gCalls);
}

TEST(ModuleCallbacks, RecordIsCreatedOnceEmpty)
{
    // Drops a record that earlier code may have created, so the next call has to make a new one.
    ReleaseModuleCallbacks();
    ModuleCallbacks* record = GetModuleCallbacks();
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(record, GetModuleCallbacks());
    EXPECT_EQ(0u, record->initialize.GetNumRegistered());
    EXPECT_FALSE(record->modulesInitialized);
    ReleaseModuleCallbacks();
}

// The clean-up point initialises the modules when the start-up never did, so their clean-up
// callbacks run in the module list's order; the start-up point after it registers nothing twice.
TEST(ModuleCallbacks, CleanupAfterAnEarlyStopStillRunsEveryModulesCleanup)
{
    ModuleCallbacks callbacks;
    SetGeneratedModuleList(&ModuleList);
    gCalls.clear();
    // Other tests also raise gListRuns, so only the difference counts.
    const int runsBefore = gListRuns;
    RunModuleCleanupCallbacks(callbacks);
    EXPECT_EQ((std::vector<std::string>{"audio.cleanup", "text.cleanup"}), gCalls);
    EXPECT_TRUE(callbacks.modulesInitialized);
    gCalls.clear();
    RunModuleInitializeCallbacks(callbacks);
    SetGeneratedModuleList(nullptr);
    EXPECT_EQ(runsBefore + 1, gListRuns);
    EXPECT_EQ((std::vector<std::string>{"audio.init", "text.init"}), gCalls);
    EXPECT_EQ(2u, callbacks.cleanup.GetNumRegistered());
}
