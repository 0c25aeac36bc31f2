/*
 * Pins down the memory layout of the GlobalCallbacks record and tries out registration on one of
 * its live lists. A table holds the name, offset, size and type match of each list, and a single
 * walk over it proves that the lists follow one another without gaps and fill the whole record.
 * Adding, removing, retyping or reordering a list therefore means changing the table too. The
 * second half works through a fixture that takes its entries out again, because the record is
 * shared by the process.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <type_traits>
#include <vector>

#include "core/callbacks/GlobalCallbacks.h"
#include "support/LogCapture.h"

namespace global_callbacks_tests
{
namespace
{
// The offset, size and type match are worked out by the compiler from the record itself; only the
// order of the rows and the expected types are written by hand.
struct ListRow
{
    const char* name;
    size_t offset;
    size_t size;
    bool argumentsMatch;
};

// One row per list: its name, where it sits in the record, and whether its type is the
// callback list of the stated argument list.
#define LIST_ROW(member, ...) \
    ListRow { #member, offsetof(GlobalCallbacks, member), sizeof(GlobalCallbacks::member), std::is_same<decltype(GlobalCallbacks::member), __VA_ARGS__>::value }

// Element type of rendererTypeCulled. Its row compares the member with an array of twelve of
// these, so a change of either the arguments or the length fails the match.
typedef CallbackArray4<BaseRenderer* const*, int32_t, const CameraRenderingParams&, const Matrix4x4f&> RendererTypeCulledList;

// The record's lists in their fixed order with their argument lists.
const ListRow kLists[] = {
    LIST_ROW(afterReplacingSceneLoad, CallbackArray),
    LIST_ROW(sceneUnloaded, CallbackArrayWithArg<int32_t>),
    LIST_ROW(afterUnloadedSceneObjectsDestroyed, CallbackArray),
    LIST_ROW(preloadThreadWake, CallbackArray),
    LIST_ROW(sceneLoadedBeforeAwake, CallbackArray3<int32_t, LoadedObjectQueues&, int32_t>),
    LIST_ROW(sceneLoadedAfterAwake, CallbackArray3<int32_t, LoadedObjectQueues&, int32_t>),
    LIST_ROW(rootGameObjectAddedToScene, CallbackArrayWithArg<GameObject*>),
    LIST_ROW(collectUnusedAssetRoots, CallbackArrayWithArg<UnusedAssetCollector&>),
    LIST_ROW(scriptCacheBuilt, CallbackArrayWithArg<ScriptClassCacheMarks&>),
    LIST_ROW(sceneIntegrationFinished, CallbackArray),
    LIST_ROW(initializedEngineNoGraphics, CallbackArray),
    LIST_ROW(beforeGfxDeviceCreation, CallbackArray),
    LIST_ROW(engineGraphicsInitialized, CallbackArray),
    LIST_ROW(initializedEngineGraphics, CallbackArray),
    LIST_ROW(graphicsCapsInitialized, CallbackArray),
    LIST_ROW(beforeShutdownObjectDestruction, CallbackArray),
    LIST_ROW(afterShutdownSceneObjectsDestroyed, CallbackArray),
    LIST_ROW(afterShutdownObjectsDestroyed, CallbackArray),
    LIST_ROW(scriptingManagersInitialized, CallbackArray),
    LIST_ROW(audioConfigurationReset, CallbackArray),
    LIST_ROW(analyticsSessionStateChanged, CallbackArray3<int32_t, uint64_t, uint64_t>),
    LIST_ROW(pauseStateChanged, CallbackArrayWithArg<bool>),
    LIST_ROW(lowMemory, CallbackArray),
    LIST_ROW(playerQuitting, CallbackArray),
    LIST_ROW(exitPlayMode, CallbackArray),
    LIST_ROW(beforeFirstSceneLoad, CallbackArray),
    LIST_ROW(beforeCameraRender, CallbackArrayWithArg<Camera&>),
    LIST_ROW(beforeStandaloneCameraRender, CallbackArrayWithArg<Camera&>),
    LIST_ROW(cullingFinished, CallbackArray2<CullResults&, const CullingParameters&>),
    LIST_ROW(rendererTypeCulled, RendererTypeCulledList[12]),
    LIST_ROW(logMessage, CallbackArray3<const LogEntry&, LogType, bool>),
    LIST_ROW(activeSceneChanged, CallbackArray2<int32_t, int32_t>),
    LIST_ROW(scenesMerged, CallbackArray2<int32_t, int32_t>),
    LIST_ROW(lightCullingExtension,
             CallbackArrayBase<const LightCullingJobData&, const LightCullingInput&, ExtraCulledLights&, int32_t, int32_t&>),
    LIST_ROW(lightProbesChanged, CallbackArray),
    LIST_ROW(loadingWaitTick, CallbackArrayWithArg<bool>),
    LIST_ROW(gfxDeviceEvent, CallbackArrayWithArg<int32_t>),
    LIST_ROW(scriptingDomainUnloading, CallbackArray),
};
#undef LIST_ROW

TEST(GlobalCallbacks, ListsInOrderWithTheirArguments)
{
    // Starting at 0 requires the first list to sit at the very beginning of the record.
    size_t expectedOffset = 0;
    for (const ListRow& row : kLists)
    {
        // Adds the list's name to a failure, which would otherwise show only two numbers.
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(row.argumentsMatch);
        // Each list follows the one before it directly: nothing sits between or before them.
        EXPECT_EQ(row.offset, expectedOffset);
        // Goes on from the actual offset and not the expected one, so a single gap fails one row
        // and doesn't make the following rows fail as well.
        expectedOffset = row.offset + row.size;
    }
    // After the last row the sum must equal the record's size, which rules out a further member or
    // padding at the end.
    EXPECT_EQ(expectedOffset, sizeof(GlobalCallbacks));
    EXPECT_EQ(sizeof(GlobalCallbacks::rendererTypeCulled) / sizeof(GlobalCallbacks::rendererTypeCulled[0]), 12u);
}

std::vector<int> gCalls;
void First() { gCalls.push_back(1); }
void Second() { gCalls.push_back(2); }
void Third() { gCalls.push_back(3); }
void Nothing() {}

// Works on a list of the live record, leaving it as it found it.
class GlobalCallbacksList : public ::testing::Test
{
protected:
    CallbackArray& list = GlobalCallbacks::Get().lightProbesChanged;
    // Number of entries that were there before the test. Counts are checked relative to it, so
    // most tests also work on a list that is already in use.
    uint32_t start = 0;
    void SetUp() override
    {
        start = list.GetNumRegistered();
        gCalls.clear();
    }
    void TearDown() override
    {
        // Reads the callback of the last entry and unregisters it until the count is back at its
        // start. The count is read anew on each turn because every removal changes it. This
        // handles plain callbacks, the only kind these tests add.
        while (list.GetNumRegistered() > start)
            list.Unregister(list.GetEntry(list.GetNumRegistered() - 1).plain);
    }
};

TEST_F(GlobalCallbacksList, TwiceGivesTwoEntriesRegisterOnceGivesOne)
{
    list.Register(&First);
    // Register doesn't look for duplicates: the same function takes two slots and is called twice.
    list.Register(&First);
    EXPECT_EQ(list.GetNumRegistered(), start + 2);
    list.Invoke();
    EXPECT_EQ(gCalls, (std::vector<int>{1, 1}));

    // Asking IsRegistered first is how a caller avoids duplicates. The first turn adds the
    // callback, the second finds it, so the count goes from start + 2 to start + 3 and not to
    // start + 4.
    for (int i = 0; i < 2; ++i)
        if (!list.IsRegistered(&Second))
            list.Register(&Second);
    EXPECT_EQ(list.GetNumRegistered(), start + 3);
    gCalls.clear();
    list.Invoke();
    EXPECT_EQ(gCalls, (std::vector<int>{1, 1, 2}));
}

TEST_F(GlobalCallbacksList, UnregisteringTheMiddleKeepsOrder)
{
    list.Register(&First);
    list.Register(&Second);
    list.Register(&Third);
    // The entry after the removed one keeps its place in the order, so 1, 2, 3 becomes 1, 3.
    list.Unregister(&Second);
    list.Unregister(&Nothing); // not registered: nothing changes
    EXPECT_EQ(list.GetNumRegistered(), start + 2);
    list.Invoke();
    EXPECT_EQ(gCalls, (std::vector<int>{1, 3}));
}

TEST_F(GlobalCallbacksList, TheSixtySixthRegistrationLogsAndLeavesSixtyFive)
{
    // The limit is on the whole list, so any entry already present would make the loop below fail
    // before its 65th registration.
    ASSERT_EQ(start, 0u);
    for (int i = 0; i < 65; ++i)
        ASSERT_TRUE(list.Register(&Nothing));
    LogCapture capture;
    // Uses a callback that records its call, while the 65 stored ones record nothing. An empty
    // gCalls after the invocation therefore proves that the rejected one was not stored.
    EXPECT_FALSE(list.Register(&First));
    EXPECT_EQ(list.GetNumRegistered(), 65u);
    list.Invoke();
    EXPECT_TRUE(gCalls.empty());
    ASSERT_EQ(capture.Lines().size(), 1u);
    const std::string text = "Callback registration failed. Increase kMaxCallback.";
    EXPECT_EQ(capture.Lines()[0].compare(0, text.size(), text), 0) << capture.Lines()[0];
}
}
}
