/*
 * Checks which steps PlayerLoop calls in a frame, in what order, how often and under which
 * conditions. The slot table is the state at the centre: tests fill it with recorders, with the
 * subsystem's own steps through RegisterPlayerLoopSubsystemSlots, or with both, run PlayerLoop for
 * each frame and compare the slot numbers gathered in gSlotCalls. Doubles for the device, the
 * shell, the managed calls and the rendering services note what the subsystem's steps do. A frame
 * is steered through the test clock, the world-running flag and the renders-frame flag. The first
 * two frames after a reset take one fixed step each even when the clock stands still, which many
 * expected counts rely on.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/config/CommandLine.h"
#include "objects/delayedcall/DelayedCallManager.h"
#include "player/PlayerTestSupport.h"
#include "player/endofframe/EndOfFrameCallbacks.h"
#include "player/input/GUIEventManager.h"
#include "player/loop/PlayerLoop.h"
#include "player/loop/PlayerLoopSteps.h"
#include "player/platform/PlayerShell.h"
#include "player/services/BuildSettingsQueries.h"
#include "player/services/PlayerGfxDevice.h"
#include "player/services/PlayerManagedCalls.h"
#include "player/services/RenderManagerServices.h"
#include "player/services/ShaderServices.h"
#include "player/services/TextureServices.h"
#include "support/LogCapture.h"

namespace
{
// The call order of the loop, with the fixed block (rows 38 to 51) once.
const std::vector<int> kBeforeFixed = {0,  1,  3,  2,  4,  5,  6,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                                       20, 21, 22, 23, 24, 25, 26, 27, 36, 28, 29, 30, 31, 32, 33, 34, 35, 37};
// Repeated as a whole for each fixed step. Slot numbers are not row numbers: 51 runs second, right
// after 38.
const std::vector<int> kFixed = {38, 51, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50};
// Slot 100 is absent because it has no row of its own; the subsystem's step in slot 111 calls it.
const std::vector<int> kAfterFixed = {52, 53, 54, 55, 60, 56,  57, 58, 59, 61,  63,  62,  64,  65,  66,  67,
                                      68, 69, 70, 71, 72, 73,  74, 75, 80, 81,  112, 76,  77,  78,  82,  83,
                                      84, 85, 86, 87, 88, 89,  90, 91, 79, 92,  93,  113, 94,  95,  96,  97,
                                      98, 99, 111, 101, 102, 114, 103, 104, 105, 106, 107, 108, 109, 110};
// The slots that RegisterPlayerLoopSubsystemSlots fills. Slot 125 is among them although no row of
// the loop calls it directly.
const std::set<int> kSubsystemSlots = {0,  1,  8,  12, 13, 15, 16, 17, 20, 21, 22, 25, 28, 30, 38, 41,
                                       48, 49, 54, 56, 61, 63, 69, 70, 74, 75, 77, 81, 84, 85, 86, 89,
                                       93, 94, 95, 96, 98, 99, 101, 102, 103, 104, 105, 108, 110, 111, 114, 125};

// Slot numbers in call order. Some tests add marks of their own, negative so that they cannot be
// taken for slots.
std::vector<int> gSlotCalls;
// Runs after the slot's number has been stored, so a hook that acts on the loop finds its own slot
// already in the list.
std::function<void(int)> gOnSlotCall;

// A step takes no arguments, so the slot number has to be part of the function itself. Each slot
// thereby gets its own recorder, which also lets a test tell by pointer whether a slot was
// overwritten.
template<int Slot>
void RecordSlot()
{
    gSlotCalls.push_back(Slot);
    if (gOnSlotCall)
        gOnSlotCall(Slot);
}

// Expands the index sequence 0, 1, 2 and so on into one recorder per slot, so that kRecorders[s]
// is the function that records s.
template<size_t... Slots>
constexpr std::array<PlayerLoopStep, sizeof...(Slots)> MakeRecorders(std::index_sequence<Slots...>)
{
    return {&RecordSlot<int(Slots)>...};
}
const std::array<PlayerLoopStep, kPlayerLoopSlotCount> kRecorders = MakeRecorders(std::make_index_sequence<kPlayerLoopSlotCount>());

std::vector<int> Concat(std::initializer_list<std::vector<int>> parts)
{
    std::vector<int> all;
    for (const std::vector<int>& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// A device whose state the test sets; otherwise the Null device.
class TestDevice : public NullGfxDevice
{
public:
    bool IsReadyToRender() override { return ready; }
    bool IsValidState() override { return valid; }
    // The outcome is set beforehand: with restorable true a single call makes the device valid
    // again, with false it stays invalid and the call reports failure.
    bool HandleInvalidState() override
    {
        NullGfxDevice::HandleInvalidState();
        valid = restorable;
        return restorable;
    }
    void SetStereoTarget(int32_t eye) override
    {
        NullGfxDevice::SetStereoTarget(eye);
        eyes.push_back(eye);
    }
    void SetDeviceValue(int32_t value) override
    {
        NullGfxDevice::SetDeviceValue(value);
        values.push_back(value);
    }
    // False means that the device cannot present now, though frames can still be drawn.
    bool ready = true;
    bool valid = true;
    bool restorable = true;
    std::vector<int32_t> eyes;
    std::vector<int32_t> values;
};

class RecordingManagedCalls : public NullPlayerManagedCalls
{
public:
    void ExecuteSynchronizationContextTasks() override { ++tasks; }
    void DoSendMouseEvents(int32_t argument) override { mouseEvents.push_back(argument); }
    void InvokeOnBeforeRender() override { ++beforeRender; }
    int tasks = 0;
    std::vector<int32_t> mouseEvents;
    int beforeRender = 0;
};

class UsesMouseEvents : public BuildSettingsQueries
{
public:
    bool UsesOnMouseEvents() override { return true; }
};

class RecordingShell : public NullPlayerShell
{
public:
    void NotifyFramerateChange(int32_t fps) override { rates.push_back(fps); }
    int32_t GetDisplayCount() override { return 3; }
    // Leaves a gap in the middle of the three displays, so that a loop that stops at the first
    // display not rendered would be noticed.
    bool IsDisplayRendered(int32_t display) override { return display != 1; }
    void UpdatePlatformNotifications() override { ++notifications; }
    std::vector<int32_t> rates;
    int notifications = 0;
};

// Adds the slot recorders and a steerable device to the base fixture, which supplies the clock,
// the time manager and the input manager.
class PlayerLoopTest : public PlayerTest
{
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        gSlotCalls.clear();
        gOnSlotCall = nullptr;
        SetPlayerGfxDevice(&m_Device);
    }
    void TearDown() override
    {
        // Hooks capture locals of the test body by reference, so they must be gone before teardown
        // runs any further code.
        gOnSlotCall = nullptr;
        PlayerTest::TearDown();
    }
    // Recorders in the given slots.
    void Record(std::initializer_list<int> slots)
    {
        for (int s : slots)
            GetPlayerLoopSlots().steps[s] = kRecorders[size_t(s)];
    }
    // Call it after RegisterPlayerLoopSubsystemSlots: it fills only what is still empty, so the
    // subsystem's steps stay in place and everything around them is recorded.
    void RecordEveryEmptySlot()
    {
        for (int s = 0; s < kPlayerLoopSlotCount; ++s)
            if (GetPlayerLoopSlots().steps[s] == nullptr)
                GetPlayerLoopSlots().steps[s] = kRecorders[size_t(s)];
    }
    // A frame that runs exactly `fixedSteps` fixed steps.
    void FrameWithFixedSteps(int fixedSteps)
    {
        // The fixed step is 0.02 seconds, so two steps need an advance of 0.04. The first frame
        // after a reset takes its one step whatever the advance.
        m_Clock.Advance(0.02 * fixedSteps);
        PlayerLoop();
    }

    TestDevice m_Device;
};
} // namespace

TEST_F(PlayerLoopTest, RecordersInEverySlotGiveTheOrderOfTheHundredAndThirteenRows)
{
    for (int s = 0; s < kPlayerLoopSlotCount; ++s)
        GetPlayerLoopSlots().steps[s] = kRecorders[size_t(s)];
    // Right after a reset the time manager answers one fixed step.
    PlayerLoop();
    const std::vector<int> expected = Concat({kBeforeFixed, kFixed, kAfterFixed});
    // 37 rows before the fixed block, 14 in it and 62 after it: slots 0 to 114 without 7 and 100.
    ASSERT_EQ(113u, expected.size());
    EXPECT_EQ(expected, gSlotCalls);
    std::set<int> called(gSlotCalls.begin(), gSlotCalls.end());
    // The set drops duplicates, so the same count again shows that no slot ran twice.
    EXPECT_EQ(113u, called.size());
    // Slots such as 100, 122 and 127 are called from inside the subsystem's steps. Recorders have
    // taken the place of those steps here, so nothing reaches them.
    for (int never : {7, 100, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126, 127})
        EXPECT_EQ(0u, called.count(never)) << never;
}

TEST_F(PlayerLoopTest, WithEverySlotEmptyOnlyTheFixedStepsAreAsked)
{
    PlayerLoop();
    // Counting frames is itself the work of a step, so an empty table leaves the count at 0. The
    // fixed-step question is asked by the loop and not by a slot, which is why the step is used up
    // all the same.
    EXPECT_EQ(0, m_Time->GetFrameCount());
    // The reset's one fixed step was taken.
    EXPECT_FALSE(m_Time->IsFixedStepDue());
    EXPECT_EQ(0, m_Device.GetCalls().presentFrame);
}

TEST_F(PlayerLoopTest, RegisteringWritesExactlyTheSubsystemSlots)
{
    // Starting from recorders, any slot that registration writes shows up as a changed pointer.
    for (int s = 0; s < kPlayerLoopSlotCount; ++s)
        GetPlayerLoopSlots().steps[s] = kRecorders[size_t(s)];
    RegisterPlayerLoopSubsystemSlots();
    std::set<int> written;
    for (int s = 0; s < kPlayerLoopSlotCount; ++s)
        if (GetPlayerLoopSlots().steps[s] != kRecorders[size_t(s)])
            written.insert(s);
    EXPECT_EQ(kSubsystemSlots, written);

    // The second pass starts from empty slots and shows that the registered ones get a real step;
    // the first pass alone would also count a slot that was set to null.
    ClearPlayerLoopSlots();
    RegisterPlayerLoopSubsystemSlots();
    for (int s = 0; s < kPlayerLoopSlotCount; ++s)
        EXPECT_EQ(kSubsystemSlots.count(s) != 0, GetPlayerLoopSlots().steps[s] != nullptr) << s;
}

TEST_F(PlayerLoopTest, SlotHundredIsCalledOnlyFromRowHundredAndTwoWhenTheFrameRenders)
{
    RegisterPlayerLoopSubsystemSlots();
    RecordEveryEmptySlot();
    PlayerLoop();
    std::set<int> recorded;
    // Whatever the subsystem does not own holds a recorder, so exactly these slots can appear in
    // the result.
    for (int s = 0; s < kPlayerLoopSlotCount; ++s)
        if (kSubsystemSlots.count(s) == 0)
            recorded.insert(s);
    // The subsystem's steps call the sub-slots in their places.
    std::vector<int> expected;
    // Walks the rows in order, keeps those with recorders and inserts the sub-slots where their
    // caller runs. Slot 75, for example, is the subsystem's and leaves no entry itself, but its
    // step adds 122, 126 and 124.
    for (int s : Concat({kBeforeFixed, kFixed, kAfterFixed}))
    {
        if (recorded.count(s) != 0)
            expected.push_back(s);
        if (s == 22)
            expected.push_back(127);
        if (s == 75)
            expected.insert(expected.end(), {122, 126, 124});
        if (s == 77)
            expected.insert(expected.end(), {116, 117});
        if (s == 93)
            expected.insert(expected.end(), {119, 118});
        if (s == 94)
            expected.insert(expected.end(), {120, 121}); // one rendered display
        if (s == 96)
            expected.push_back(123);
        if (s == 111)
            expected.push_back(100);
    }
    EXPECT_EQ(expected, gSlotCalls);
    EXPECT_EQ(0, std::count(gSlotCalls.begin(), gSlotCalls.end(), 7));

    gSlotCalls.clear();
    // The row of slot 111 still runs in such a frame, but its step no longer calls slot 100.
    SetPlayerLoopRendersFrame(false);
    PlayerLoop();
    EXPECT_EQ(0, std::count(gSlotCalls.begin(), gSlotCalls.end(), 100));
}

TEST_F(PlayerLoopTest, FixedRowsRunOncePerFixedStepWithTheFixedValues)
{
    Record({38, 51, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 52});
    std::vector<std::pair<double, bool>> seen;
    gOnSlotCall = [&](int slot) {
        // Samples the time at the first slot of every fixed step and at the first slot after the
        // block.
        if (slot == 38 || slot == 52)
            seen.push_back({GetTimeManager()->GetCurTime(), GetTimeManager()->IsUsingFixedTimeStep()});
    };
    // The subsystem's steps are not registered in this test, so the time update has to be put into
    // a slot by hand.
    GetPlayerLoopSlots().steps[0] = [] { GetTimeManager()->Update(); };
    PlayerLoop(); // one step at 0
    PlayerLoop(); // the step after the reset: 0.02, one step
    gSlotCalls.clear();
    seen.clear();
    // Takes the frame time from 0.02 to 0.08, which leaves room for three fixed steps, at 0.04,
    // 0.06 and 0.08.
    m_Clock.Advance(0.06);
    PlayerLoop();
    EXPECT_EQ(Concat({kFixed, kFixed, kFixed, {52}}), gSlotCalls);
    // Three samples from slot 38 and one from slot 52.
    ASSERT_EQ(4u, seen.size());
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(0.04 + 0.02 * i, seen[size_t(i)].first, 1e-6);
        EXPECT_TRUE(seen[size_t(i)].second);
    }
    // After the block the frame's values are back.
    EXPECT_NEAR(0.08, seen[3].first, 1e-9);
    EXPECT_FALSE(seen[3].second);
}

TEST_F(PlayerLoopTest, AFrameThatDoesNotRenderRunsNoRenderPresentOrEndOfFrameStep)
{
    RegisterPlayerLoopSubsystemSlots();
    Record({62, 120, 121, 123});
    DelayedCallManager* calls = MakePlayerObject<DelayedCallManager>();
    SetGameManagerByIndex(kDelayedCallManagerIndex, calls);
    // Static because the callback below captures nothing; set to 0 separately so that a repeated
    // run of the test starts afresh.
    static int endOfFrameCalls;
    endOfFrameCalls = 0;
    calls->CallDelayed([](Object*, void*) { return ++endOfFrameCalls; }, m_Time->GetInstanceID(), nullptr, nullptr,
                       kEndOfFrame);
    SetPlayerLoopRendersFrame(false);
    PlayerLoop();
    PlayerLoop();
    EXPECT_EQ((std::vector<int>{62, 62}), gSlotCalls); // update steps still run
    EXPECT_EQ(2, m_Time->GetFrameCount());
    EXPECT_EQ(0, m_Device.GetCalls().beginFrame);
    EXPECT_EQ(0, m_Device.GetCalls().endFrame);
    EXPECT_EQ(0, m_Device.GetCalls().presentFrame);
    EXPECT_EQ(0, endOfFrameCalls);

    gSlotCalls.clear();
    SetPlayerLoopRendersFrame(true);
    PlayerLoop();
    EXPECT_EQ((std::vector<int>{62, 120, 121, 123}), gSlotCalls);
    EXPECT_EQ(1, m_Device.GetCalls().beginFrame);
    EXPECT_EQ(1, m_Device.GetCalls().endFrame);
    EXPECT_EQ(1, m_Device.GetCalls().presentFrame);
    // The call was queued before the two frames that did not render. They neither ran nor dropped
    // it, and the first rendered frame runs it once.
    EXPECT_EQ(1, endOfFrameCalls);
    EXPECT_FALSE(IsPresentPending());
    DestroySingleObject(calls);
}

// Each delayed-call pass of the loop runs with its own mask in its own row: 4 early in the
// frame, 1 in the fixed step, 2 after Update and again after LateUpdate, 32 after rendering.
TEST_F(PlayerLoopTest, EachDelayedCallPassRunsItsMaskInItsRow)
{
    RegisterPlayerLoopSubsystemSlots();
    // Chosen to enclose the passes. Between 36 and 29, for example, the row order has only slot
    // 28, so the mark -4 must come from there; between 80 and 112 it has only 81.
    Record({36, 29, 47, 50, 59, 62, 80, 112, 113, 97});
    DelayedCallManager* calls = MakePlayerObject<DelayedCallManager>();
    SetGameManagerByIndex(kDelayedCallManagerIndex, calls);
    static DelayedCallManager* manager;
    static int32_t target;
    manager = calls;
    target = m_Time->GetInstanceID();
    // A call records its mark where it runs.
    const DelayedCallback mark = [](Object*, void* data) {
        // The data pointer carries a plain number, stored negated to keep it apart from slot
        // numbers: mode 4 leaves -4.
        gSlotCalls.push_back(-int(reinterpret_cast<intptr_t>(data)));
        return 0;
    };
    // The step placed in slot 64 captures nothing, so it reaches the manager, the target and this
    // callback through statics.
    static DelayedCallback markCall;
    markCall = mark;
    for (int32_t mode : {kRunStartupFrame, kRunFixedFrameRate, kRunDynamicFrameRate, kEndOfFrame})
        calls->CallDelayed(mark, target, reinterpret_cast<void*>(intptr_t(mode)), nullptr, mode);
    // Added after the first mask-2 pass: only the second one runs it.
    GetPlayerLoopSlots().steps[64] = [] {
        gSlotCalls.push_back(64);
        // 22 is just a label that tells the second pass from the first; the mode is the same as
        // for the call that leaves -2.
        manager->CallDelayed(markCall, target, reinterpret_cast<void*>(intptr_t(22)), nullptr, kRunDynamicFrameRate);
    };
    PlayerLoop();
    EXPECT_EQ((std::vector<int>{36, -4, 29, 47, -1, 50, 59, -2, 62, 64, 80, -22, 112, 113, -32, 97}), gSlotCalls);
    DestroySingleObject(calls);
}

TEST_F(PlayerLoopTest, AWorldThatIsNotRunningSkipsFixedUpdateInputAndNetworking)
{
    RegisterPlayerLoopSubsystemSlots();
    CountingBehaviour* behaviour = MakePlayerObject<CountingBehaviour>();
    behaviour->AddToManager();
    CountingNetworkManager* network = MakePlayerObject<CountingNetworkManager>();
    CountingNetworkManager* masterServer = MakePlayerObject<CountingNetworkManager>();
    SetGameManagerByIndex(kNetworkManagerIndex, network);
    SetGameManagerByIndex(kMasterServerInterfaceIndex, masterServer);
    // A held key would move the Horizontal axis as soon as the input were processed, so an axis at
    // 0 shows that the step was skipped.
    m_Input->SetKeyState(KeyNameToCode("right"), true);

    SetIsGameWorldRunning(false);
    FrameWithFixedSteps(1);
    FrameWithFixedSteps(1);
    EXPECT_FALSE(IsPlayerLoopWorldRunning());
    EXPECT_EQ(0, behaviour->fixedUpdates);
    EXPECT_EQ(0.0f, m_Input->GetAxis("Horizontal"));
    EXPECT_EQ(0, network->updates);
    EXPECT_EQ(0, masterServer->updates);
    // Time, the update passes and rendering go on.
    EXPECT_EQ(2, m_Time->GetFrameCount());
    EXPECT_EQ(2, behaviour->updates);
    EXPECT_EQ(2, behaviour->lateUpdates);
    EXPECT_EQ(2, m_Device.GetCalls().presentFrame);

    SetIsGameWorldRunning(true);
    FrameWithFixedSteps(1);
    EXPECT_TRUE(IsPlayerLoopWorldRunning());
    // One, not three: the fixed updates missed while the world stood still are not made up later.
    // The network counters below follow the same rule.
    EXPECT_EQ(1, behaviour->fixedUpdates);
    EXPECT_GT(m_Input->GetAxis("Horizontal"), 0.0f);
    EXPECT_EQ(1, network->updates);
    EXPECT_EQ(1, masterServer->updates);

    DestroySingleObject(network);
    DestroySingleObject(masterServer);
    DestroySingleObject(behaviour);
}

TEST_F(PlayerLoopTest, ARecursiveCallIsRefusedOncePerAttemptAndTheOuterFrameCompletes)
{
    Record({20, 110});
    // Two calls from inside the frame show that every refused attempt logs its own message and not
    // just the first.
    gOnSlotCall = [](int slot) {
        if (slot == 20)
        {
            PlayerLoop();
            PlayerLoop();
        }
    };
    LogCapture log;
    PlayerLoop();
    const char* message = "An abnormal situation has occurred: the PlayerLoop internal function has been called recursively. "
                          "Please contact Customer Support with a sample project so that we can reproduce the problem and "
                          "troubleshoot it.";
    EXPECT_EQ(2u, log.Count(message));
    EXPECT_EQ((std::vector<int>{0, 0}), log.Levels());
    // An inner frame that ran would have recorded slot 20 again, and its hook would have called
    // the loop once more.
    EXPECT_EQ((std::vector<int>{20, 110}), gSlotCalls);
    // The guard is down again: the next frame runs.
    gOnSlotCall = nullptr;
    PlayerLoop();
    EXPECT_EQ((std::vector<int>{20, 110, 20, 110}), gSlotCalls);
    EXPECT_EQ(2u, log.Count(message));
}

TEST_F(PlayerLoopTest, ALostDeviceSkipsRenderingWithAPlainMessage)
{
    RegisterPlayerLoopSubsystemSlots();
    Record({120, 62});
    m_Device.valid = false;
    m_Device.restorable = false;
    LogCapture log;
    PlayerLoop();
    EXPECT_EQ(1u, log.Count(kSkippedRenderingMessage));
    // The logged line is the bare message and a line break, with nothing put in front of it.
    EXPECT_EQ(std::vector<std::string>{std::string(kSkippedRenderingMessage) + "\n"}, log.Lines());
    EXPECT_EQ(std::vector<int>{3}, log.Levels()); // log type log, not an error
    EXPECT_EQ(std::vector<int>{62}, gSlotCalls);       // the other steps still run
    EXPECT_EQ(0, m_Device.GetCalls().beginFrame);

    // A device that comes back renders the next frame.
    m_Device.restorable = true;
    gSlotCalls.clear();
    PlayerLoop();
    EXPECT_EQ((std::vector<int>{62, 120}), gSlotCalls);
    EXPECT_EQ(1u, log.Count(kSkippedRenderingMessage));

    // One that claims to be back but stays invalid cannot hold the frame.
    class StubbornDevice : public TestDevice
    {
    public:
        bool HandleInvalidState() override { return true; }
    } stubborn;
    stubborn.valid = false;
    SetPlayerGfxDevice(&stubborn);
    PlayerLoop();
    EXPECT_EQ(2u, log.Count(kSkippedRenderingMessage));
}

TEST_F(PlayerLoopTest, RenderingVisitsTheRenderedDisplaysAndBothEyes)
{
    RegisterPlayerLoopSubsystemSlots();
    Record({120, 121});
    RecordingShell shell;
    SetPlayerShell(&shell);
    TestScreen screen;
    screen.stereo = true;
    SetScreenManager(&screen);
    m_Device.SetDeviceValue(7);
    // Forgets the write made by the test, so that only the loop's own writes are compared, while 7
    // stays the value to be restored.
    m_Device.values.clear();
    std::vector<int32_t> displaysAtGUI;
    gOnSlotCall = [&](int slot) {
        if (slot == 121)
            displaysAtGUI.push_back(GetScreenManager().GetCurrentDisplay());
    };
    PlayerLoop();
    // Displays 0 and 2 (1 is not rendered), each with a GUI pass per eye; display 0 at the end.
    EXPECT_EQ((std::vector<int>{120, 121, 121, 120, 121, 121}), gSlotCalls);
    EXPECT_EQ((std::vector<int32_t>{0, 0, 2, 2}), displaysAtGUI);
    EXPECT_EQ((std::vector<int32_t>{0, 2, 0}), screen.displays);
    // On each display the stereo target goes to 1 and then back to 0.
    EXPECT_EQ((std::vector<int32_t>{1, 0, 1, 0}), m_Device.eyes);
    // Each GUI pass sets the value to 0 and puts the earlier 7 back afterwards: two displays with
    // two eyes give four such pairs.
    EXPECT_EQ((std::vector<int32_t>{0, 7, 0, 7, 0, 7, 0, 7}), m_Device.values);
    EXPECT_EQ(2, m_Device.GetCalls().setCurrentDisplay);
    // These belong to the frame and not to a display, so two rendered displays still give one call
    // each.
    EXPECT_EQ(1, m_Device.GetCalls().dynamicVBOFrameAdvance);
    EXPECT_EQ(1, m_Device.GetCalls().finishPendingFrameWork);
    EXPECT_EQ(1, shell.notifications);
}

TEST_F(PlayerLoopTest, PresentFollowsTheDeviceAndTheScreenChanges)
{
    RegisterPlayerLoopSubsystemSlots();
    TestScreen screen;
    SetScreenManager(&screen);

    PlayerLoop();
    EXPECT_EQ(1, m_Device.GetCalls().presentFrame);
    EXPECT_FALSE(IsPresentPending());
    EXPECT_FALSE(IsPresentRequested());
    EXPECT_EQ(1, m_Device.GetCalls().resetFrameStats); // at the frame end of a device that can present

    // A device that cannot present now: no present unless the screen changed.
    m_Device.ready = false;
    PlayerLoop();
    // The count stays at 1 from the first frame: the second one is drawn, but its present is put
    // off.
    EXPECT_EQ(1, m_Device.GetCalls().presentFrame);
    EXPECT_EQ(2, m_Device.GetCalls().resetFrameStats); // at the frame start of one that cannot
    EXPECT_TRUE(IsPresentPending()); // drawn, waiting

    // The next frame's begin step presents the frame that waits.
    PlayerLoop();
    EXPECT_EQ(2, m_Device.GetCalls().presentFrame);

    // A change of the screen turns the waiting present into a requested one, which the next frame
    // carries out even on a device that is not ready.
    screen.pendingChange = true;
    PlayerLoop();
    EXPECT_TRUE(IsPresentRequested());
    EXPECT_FALSE(IsPresentPending());
    // Taken afresh because the number of presents in the screen-change frame is not the point;
    // only the single one that follows it is.
    const int before = m_Device.GetCalls().presentFrame;
    PlayerLoop();
    EXPECT_EQ(before + 1, m_Device.GetCalls().presentFrame); // requested: presents though not ready
    EXPECT_FALSE(IsPresentRequested());
}

// The frame-start hook runs once in each rendered frame, inside the device's frame with the
// back buffer active, before the cameras render; a frame that does not render calls it not.
TEST_F(PlayerLoopTest, TheFrameStartHookRunsInEachRenderedFrameBeforeTheCameras)
{
    RegisterPlayerLoopSubsystemSlots();
    // One object serves both interfaces, so that rendering and texture calls land in the same list
    // and their order relative to each other can be checked.
    struct Order : NullRenderManagerServices, NullTextureServices
    {
        void RenderCameras() override { events.push_back("cameras"); }
        void SetBackBufferActive() override { events.push_back("back buffer"); }
        std::vector<std::string> events;
    };
    static Order* order;
    static TestDevice* device;
    Order recorded;
    order = &recorded;
    device = &m_Device;
    SetRenderManagerServices(&recorded);
    SetTextureServices(&recorded);
    SetPlayerLoopFrameStartHook([] {
        // Asks the device at the moment of the call, so the stored text tells whether the frame
        // had already begun.
        order->events.push_back(device->IsInsideFrame() ? "hook inside the frame" : "hook outside the frame");
    });

    PlayerLoop();
    // The back buffer is set once before the hook and twice more after the cameras.
    const std::vector<std::string> first = {"back buffer", "hook inside the frame", "cameras", "back buffer", "back buffer"};
    EXPECT_EQ(first, recorded.events);
    EXPECT_EQ(1, m_Device.GetCalls().beginFrame);
    EXPECT_EQ(1, m_Device.GetCalls().presentFrame);

    recorded.events.clear();
    SetPlayerLoopRendersFrame(false);
    PlayerLoop();
    EXPECT_TRUE(recorded.events.empty());
    SetPlayerLoopRendersFrame(true);
    PlayerLoop();
    // The frame that was skipped leaves no trace: the next rendered one gives the same list, and
    // two of the three frames have begun on the device.
    EXPECT_EQ(first, recorded.events);
    EXPECT_EQ(2, m_Device.GetCalls().beginFrame);
}

TEST_F(PlayerLoopTest, ManagedMethodsRunOnlyWhileScriptsAreLoaded)
{
    RegisterPlayerLoopSubsystemSlots();
    RecordingManagedCalls managed;
    SetPlayerManagedCalls(&managed);
    UsesMouseEvents mouseEvents;
    SetBuildSettingsQueries(&mouseEvents);
    // No script manager is set yet, so none of the managed methods may be called, although the
    // build uses mouse events and a fixed step runs.
    FrameWithFixedSteps(1);
    EXPECT_EQ(0, managed.tasks);
    EXPECT_TRUE(managed.mouseEvents.empty());
    EXPECT_EQ(0, managed.beforeRender);

    MonoManager* scripts = MakePlayerObject<MonoManager>();
    // From here on scripts count as loaded, because the loop finds a manager at this index.
    SetGameManagerByIndex(kScriptManagerIndex, scripts);
    FrameWithFixedSteps(1); // the step after the reset: one fixed step
    FrameWithFixedSteps(2);
    // One fixed step in the first of these frames and two in the second make three; the mouse
    // events and the call before rendering come once per frame, hence two of each.
    EXPECT_EQ(3, managed.tasks); // once per fixed step
    EXPECT_EQ((std::vector<int32_t>{1, 1}), managed.mouseEvents);
    EXPECT_EQ(2, managed.beforeRender);

    // Mouse events only for builds whose scripts use them, and only while the world runs.
    SetBuildSettingsQueries(nullptr);
    FrameWithFixedSteps(1);
    SetBuildSettingsQueries(&mouseEvents);
    SetIsGameWorldRunning(false);
    FrameWithFixedSteps(1);
    // Still the two from before: the first extra frame had no build that uses mouse events, the
    // second had one but a world that stood still.
    EXPECT_EQ(2u, managed.mouseEvents.size());
    DestroySingleObject(scripts);
}

TEST_F(PlayerLoopTest, AResetRequestRaisedDuringTheFrameClearsInputAtItsEnd)
{
    RegisterPlayerLoopSubsystemSlots();
    const int32_t right = KeyNameToCode("right");
    // Raised after the fixed steps: cleared at the frame end.
    GetPlayerLoopSlots().steps[60] = [] { GetInputManager()->SetResetRequest(true); };
    m_Input->SetKeyState(right, true);
    PlayerLoop();
    EXPECT_FALSE(m_Input->GetKey(right));

    // Already raised before the latch: nothing is cleared.
    m_Input->SetKeyState(right, true);
    // The first frame leaves the request up, so this one finds it raised at its start and step 60
    // changes nothing. Only a request that comes up within the frame clears the keys.
    PlayerLoop();
    EXPECT_TRUE(m_Input->GetKey(right));
}

TEST_F(PlayerLoopTest, FrameEndRunsTheEndOfFrameQueueAndDropsGUIEvents)
{
    RegisterPlayerLoopSubsystemSlots();
    // Counts its runs and then deletes itself, so the callback owns its own end and the queue must
    // not use it after Execute. The counter lives in the test and outlasts it.
    class Flag : public EndOfFrameCallback
    {
    public:
        explicit Flag(int& ran) : m_Ran(ran) {}
        void Execute() override
        {
            ++m_Ran;
            Flag* self = this;
            TOLVA_DELETE(self, kMemDefault);
        }
        int& m_Ran;
    };
    int ran = 0;
    EnqueueEndOfFrameCallback(TOLVA_NEW(Flag, kMemDefault)(ran), true);
    PushGUIEvent(InputEvent(0));
    m_Input->SetKeyState(KeyNameToCode("a"), true);
    PlayerLoop();
    // Enqueued with true, the callback sits out the end of the first frame and runs at the end of
    // the second.
    EXPECT_EQ(0, ran);
    EXPECT_EQ(0u, GetGUIEventCount());
    // The frame end clears the edge of the key press but not the held state.
    EXPECT_FALSE(m_Input->GetKeyDown(KeyNameToCode("a"))); // the input's new frame
    EXPECT_TRUE(m_Input->GetKey(KeyNameToCode("a")));
    PlayerLoop();
    EXPECT_EQ(1, ran);
}

TEST_F(PlayerLoopTest, BatchModeRendersNothingAndSkipsTheMouseInsideRecord)
{
    RegisterPlayerLoopSubsystemSlots();
    TestScreen screen;
    SetScreenManager(&screen);
    m_Input->SetMousePosition(Vector2f(5, 6));
    PlayerLoop();
    // An ordinary frame first, to show that the position is passed on at all; the batch frame
    // after it must leave this list and both device counts at one.
    EXPECT_EQ(std::vector<Vector2f>{Vector2f(5, 6)}, screen.mouseInside);
    SetBatchModeFlag(true);
    PlayerLoop();
    EXPECT_EQ(1u, screen.mouseInside.size());
    EXPECT_EQ(1, m_Device.GetCalls().beginFrame);
    EXPECT_EQ(1, m_Device.GetCalls().presentFrame);
}

TEST_F(PlayerLoopTest, TargetFrameRateReachesTheShell)
{
    RecordingShell shell;
    SetPlayerShell(&shell);
    SetTargetFrameRate(30);
    EXPECT_EQ(30, GetTargetFrameRate());
    // A negative rate is neither clamped nor held back: it is stored and reaches the shell like
    // any other.
    SetTargetFrameRate(-1);
    EXPECT_EQ(-1, GetTargetFrameRate());
    EXPECT_EQ((std::vector<int32_t>{30, -1}), shell.rates);
}

TEST(PlayerLoopPreload, WaitForPreloadPollSleepsAHundredthOfASecond)
{
    SteadyPlatformClock clock;
    clock.GetTimeSinceStartup();
    WaitForPreloadPoll();
    // The bound is slightly under 0.01 to allow for rounding, and there is no upper bound because
    // a sleep may last longer than asked.
    EXPECT_GE(clock.GetTimeSinceStartup(), 0.0099);
}

// Row 101 ends the renderer scene's frame and then lets the frame's scene-wide intermediate
// renderers go, in frames that render and in those that do not.
TEST_F(PlayerLoopTest, TheRendererScenesEndOfFrameClearsTheSceneWideIntermediateRenderers)
{
    RegisterPlayerLoopSubsystemSlots();
    struct Order : NullRenderManagerServices
    {
        void EndRendererSceneFrame() override { events.push_back("scene end"); }
        void ClearSceneIntermediateRenderers() override { events.push_back("scene renderers cleared"); }
        std::vector<std::string> events;
    };
    Order recorded;
    SetRenderManagerServices(&recorded);
    for (bool renders : {true, false})
    {
        recorded.events.clear();
        SetPlayerLoopRendersFrame(renders);
        PlayerLoop();
        // Order matters here: the scene's frame ends first and the renderers go after it. The flag
        // is printed on failure to tell which of the two passes went wrong.
        EXPECT_EQ((std::vector<std::string>{"scene end", "scene renderers cleared"}), recorded.events) << renders;
    }
    SetPlayerLoopRendersFrame(true);
}

TEST_F(PlayerLoopTest, EveryFrameWritesTheShaderTimeValuesForTheFramesTimeAfterTheTimeUpdate)
{
    RegisterPlayerLoopSubsystemSlots();
    // Each write with the time manager's current time at that moment.
    struct TimeWrites : NullShaderServices
    {
        void SetBuiltinTimeShaderParams(float time) override
        {
            // Stores the argument together with the manager's time at the moment of the write,
            // which is what shows whether the time update had already run.
            writes.push_back({time, GetTimeManager()->GetCurTime()});
        }
        std::vector<std::pair<float, double>> writes;
    };
    TimeWrites shaders;
    SetShaderServices(&shaders);
    struct Row
    {
        double advance;
        bool renders;
    };
    // Frames that render and frames that do not: one write per frame either way.
    const Row rows[] = {{0.0, true}, {0.02, true}, {0.05, false}, {0.1, true}};
    size_t expected = 0;
    for (const Row& row : rows)
    {
        SetPlayerLoopRendersFrame(row.renders);
        m_Clock.Advance(row.advance);
        PlayerLoop();
        ++expected;
        // Exactly one more write per frame. It is an assertion that stops the test because back()
        // below needs an entry.
        ASSERT_EQ(expected, shaders.writes.size());
        // Negative: the current time, read after this frame's time update.
        EXPECT_LT(shaders.writes.back().first, 0.0f);
        // The time at the write matches the time after the frame. A write made before the time
        // update would still hold the previous frame's time.
        EXPECT_DOUBLE_EQ(GetTimeManager()->GetCurTime(), shaders.writes.back().second);
    }
    // Shows that time moved between the rows, so the comparison above did not merely match a value
    // that stood still.
    EXPECT_GT(shaders.writes.back().second, shaders.writes.front().second);
    SetPlayerLoopRendersFrame(true);
}
