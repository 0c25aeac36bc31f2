/*
 * Checks the callback lists: their fixed capacity, call order, matching on removal and the user
 * data stored with an entry. The callbacks append a letter and the invoked argument to a shared
 * vector, so one comparison shows both who was called and in which order. Tests clear that vector
 * before an invocation they check.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/callbacks/GlobalCallbacks.h"
#include "support/LogCapture.h"

namespace
{
std::vector<std::string> gCalls;

void A(int v) { gCalls.push_back("A" + std::to_string(v)); }
void B(int v) { gCalls.push_back("B" + std::to_string(v)); }
void C(int v) { gCalls.push_back("C" + std::to_string(v)); }
// Reads the user data as a zero-terminated string, so it has to be registered with a non-null one.
void WithData(const void* data, int v) { gCalls.push_back(std::string(static_cast<const char*>(data)) + std::to_string(v)); }
void Nothing() {}

TEST(CallbackArray, TheSixtySixthRegistrationFails)
{
    CallbackArray array;
    // Larger than the 65 slots, so the rejected registration also has a distinct valid address to
    // pass.
    int data[70];
    for (int i = 0; i < 65; ++i)
        ASSERT_TRUE(array.Register(&Nothing, nullptr, &data[i]));
    LogCapture capture;
    EXPECT_FALSE(array.Register(&Nothing, nullptr, &data[65]));
    EXPECT_EQ(array.GetNumRegistered(), 65u);
    // The last slot, index 64, still holds its own pointer: the rejected entry did not overwrite
    // it.
    EXPECT_EQ(array.GetEntry(64).userData, &data[64]);
    ASSERT_EQ(capture.Lines().size(), 1u);
    // Compared as a prefix that ends before the line number, so the test doesn't depend on where
    // the message is logged.
    const std::string prefix = "Callback registration failed. Increase kMaxCallback.\n \n(Filename:  Line: ";
    EXPECT_EQ(capture.Lines()[0].compare(0, prefix.size(), prefix), 0) << capture.Lines()[0];
    EXPECT_EQ(capture.Levels()[0], 0);
}

TEST(CallbackArray, InvokeInOrderAndUnregisterKeepsOrder)
{
    CallbackArrayWithArg<int> array;
    array.Register(&A);
    array.Register(&B);
    array.Register(&WithData, "D");
    array.Register(&C);
    gCalls.clear();
    array.Invoke(1);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"A1", "B1", "D1", "C1"}));

    array.Unregister(&B);
    array.Unregister(&WithData, "other"); // user data differs: no match
    gCalls.clear();
    array.Invoke(2);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"A2", "D2", "C2"}));
    EXPECT_TRUE(array.IsRegistered(&WithData, "D"));
    array.Unregister(&WithData, "D");
    EXPECT_FALSE(array.IsRegistered(&WithData, "D"));
    EXPECT_EQ(array.GetNumRegistered(), 2u);
}

TEST(CallbackArray, EntriesKeepUserDataAndItsFlag)
{
    CallbackArrayWithArg<int> array;
    static const char tag[] = "T";
    // User data given with a callback that takes none is stored but not passed on. The flag tells
    // the two forms apart, so invoking with 3 gives "A3" here and "T3" for the next entry.
    array.Register(&A, nullptr, tag);
    array.Register(nullptr, &WithData, tag);
    EXPECT_FALSE(array.GetEntry(0).hasUserData);
    EXPECT_EQ(array.GetEntry(0).userData, tag);
    EXPECT_TRUE(array.GetEntry(1).hasUserData);
    gCalls.clear();
    array.Invoke(3);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"A3", "T3"}));
}

TEST(GlobalCallbacks, IsOneRecord)
{
    EXPECT_EQ(&GlobalCallbacks::Get(), &GlobalCallbacks::Get());
    GlobalCallbacks& g = GlobalCallbacks::Get();
    // The record is shared by the whole process and may already hold entries, so the count is
    // compared with its earlier value and the entry is taken out again.
    uint32_t before = g.lowMemory.GetNumRegistered();
    g.lowMemory.Register(&Nothing);
    EXPECT_EQ(g.lowMemory.GetNumRegistered(), before + 1);
    g.lowMemory.Unregister(&Nothing);
    EXPECT_EQ(g.lowMemory.GetNumRegistered(), before);
}
}
