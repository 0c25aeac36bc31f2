/*
 * Runs PreloadManager with its real loading thread and small operations that note what happens to
 * them. An operation passed to AddToQueue is performed on that thread and then integrated by the
 * update calls, which the tests make on their own thread. What has been performed is collected in
 * one global list, cleared before each PreloadManagerTest. The tests keep their own reference to
 * an operation besides the queue's, which is why they can inspect it afterwards and have to call
 * Release on it. Waits for the thread are mostly bounded by deadlines, so the checks after them
 * decide whether a test passes.
 */
#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/callbacks/GlobalCallbacks.h"
#include "core/memory/MemoryManager.h"
#include "core/memory/StackAllocator.h"
#include "core/memory/TLSAllocator.h"
#include "files/persistent/PersistentTestSupport.h"
#include "files/persistent/PersistentManager.h"
#include "files/preload/PreloadManager.h"

namespace
{
// Guards the additions to gPerformed, which the loading thread makes. The tests look at the list
// after Pump or Stop has returned.
std::mutex gLogMutex;
std::vector<std::string> gPerformed;

// An operation that records where and when it was performed.
class RecordingOperation : public AsyncOperation
{
public:
    RecordingOperation(const char* name, int32_t priority) : AsyncOperation(kMemTest), m_Name(name)
    {
        SetPriority(priority);
    }
    void Perform() override
    {
        // Zero-filled, so the recorded name is empty rather than undefined if the call below
        // writes nothing.
        char buffer[32] = {};
        pthread_getname_np(pthread_self(), buffer, sizeof(buffer));
        threadName = buffer;
        // Read before the waits below, so the count belongs to the moment the operation began.
        // Without a stack allocator on this thread it stays at -1.
        if (StackAllocator* stack = GetMemoryManager().GetTempAllocator()->GetThreadAllocator())
            stackMaintenanceCount = int64_t(stack->GetFrameMaintenanceCount());
        while (holdPerform.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (performSleepMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(performSleepMs));
        // Leaves the last tenth to IntegrateMainThread. A performed operation that is held back
        // therefore shows 0.9.
        SetProgress(0.9f);
        std::lock_guard<std::mutex> lock(gLogMutex);
        gPerformed.push_back(m_Name);
    }
    bool IntegrateTimeSliced(int32_t) override
    {
        // Has no work to slice and reports that at once. The counter shows whether a frame got as
        // far as this operation.
        ++sliceCalls;
        return true;
    }
    void IntegrateMainThread() override
    {
        ++mainThreadCalls;
        SetProgress(1.0f);
    }
    bool GetAllowSceneActivation() const override { return allow; }
    void SetAllowSceneActivation(bool value) override { allow = value; }
    bool MustCompleteNextFrame() const override { return mustComplete; }

    std::string m_Name;
    std::string threadName;
    // The loading thread's temporary-stack maintenance count when Perform began; -1 unread.
    int64_t stackMaintenanceCount = -1;
    // Atomic because the test clears it while the loading thread polls it. The sleep time below is
    // a plain integer and is set before the operation is queued.
    std::atomic<bool> holdPerform{false};
    int performSleepMs = 0;
    int sliceCalls = 0;
    int mainThreadCalls = 0;
    bool allow = true;
    bool mustComplete = false;
};

// Updates the manager until every given operation is done. After five seconds it gives up without
// reporting a failure, so callers check the operations or gPerformed themselves.
void Pump(PreloadManager& manager, const std::vector<RecordingOperation*>& ops)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;)
    {
        bool all = true;
        for (RecordingOperation* op : ops)
            all = all && op->IsDone();
        if (all || std::chrono::steady_clock::now() > deadline)
            return;
        manager.UpdatePreloading(0, 100);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void WaitForState(AsyncOperation& op, int32_t state)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The comparison is by order, so a state past the requested one also ends the wait. Running
    // into the deadline is not reported here either.
    while (op.GetState() < state && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
} // namespace

class PreloadManagerTest : public PersistentManagerTest
{
protected:
    void SetUp() override
    {
        PersistentManagerTest::SetUp();
        // The list is global and would otherwise still hold the names from the previous test.
        gPerformed.clear();
    }
};

TEST_F(PreloadManagerTest, LoadingThreadIsNamedAndRunsAtPriorityOne)
{
    PreloadManager manager;
    EXPECT_STREQ("TolvaPreload", manager.GetThread().GetName());
    EXPECT_EQ(1, manager.GetThread().GetPriority());
    // The new operation carries one reference, which belongs to the test and is given up by
    // Release at the end.
    RecordingOperation* op = TOLVA_NEW(RecordingOperation, kMemTest)("a", 0);
    manager.AddToQueue(op);
    Pump(manager, {op});
    EXPECT_TRUE(op->IsDone());
    EXPECT_EQ("TolvaPreload", op->threadName);
    EXPECT_EQ(1, op->mainThreadCalls);
    EXPECT_FLOAT_EQ(1.0f, op->GetProgress());
    op->Release();
}

// The loading thread tidies its temporary stack after each operation, before the next.
TEST_F(PreloadManagerTest, LoadingThreadMaintainsItsTemporaryStackAfterEachOperation)
{
    PreloadManager manager;
    std::vector<RecordingOperation*> ops;
    for (const char* name : {"first", "second", "third"})
    {
        ops.push_back(TOLVA_NEW(RecordingOperation, kMemTest)(name, 0));
        manager.AddToQueue(ops.back());
    }
    Pump(manager, ops);
    // Has to hold first: the comparisons below take the index in ops for the order of performing.
    ASSERT_EQ(gPerformed, (std::vector<std::string>{"first", "second", "third"}));
    ASSERT_GE(ops[0]->stackMaintenanceCount, 0) << "the loading thread has no temporary stack";
    // A higher count at the start of the second operation shows that maintenance ran between the
    // two, and not just once at the end.
    EXPECT_GT(ops[1]->stackMaintenanceCount, ops[0]->stackMaintenanceCount);
    EXPECT_GT(ops[2]->stackMaintenanceCount, ops[1]->stackMaintenanceCount);
    for (RecordingOperation* op : ops)
        op->Release();
}

TEST_F(PreloadManagerTest, HigherPriorityFirstEqualPrioritiesInQueueOrder)
{
    PreloadManager manager;
    RecordingOperation* gate = TOLVA_NEW(RecordingOperation, kMemTest)("gate", 0);
    // Set before queueing, so the thread cannot run through the gate before the other operations
    // are in the queue.
    gate->holdPerform = true;
    manager.AddToQueue(gate);
    manager.UpdatePreloading(0, 0);  // starts the thread; it takes the gate and waits inside it
    // The others may be queued only once the thread has taken the gate. Otherwise "high1", with
    // priority 3, could be performed before it.
    while (manager.GetInProgressCount() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    struct Case
    {
        const char* name;
        int32_t priority;
    } cases[] = {{"low1", 0}, {"low2", 0}, {"high1", 3}, {"mid", 1}, {"high2", 3}, {"low3", 0}};
    std::vector<RecordingOperation*> ops{gate};
    for (const Case& c : cases)
    {
        ops.push_back(TOLVA_NEW(RecordingOperation, kMemTest)(c.name, c.priority));
        manager.AddToQueue(ops.back());
    }
    gate->holdPerform = false;
    Pump(manager, ops);
    // The gate was taken before the rest arrived. Then come the two with priority 3 in queue
    // order, the one with 1, and the three with 0, again in queue order.
    const std::vector<std::string> expected{"gate", "high1", "high2", "mid", "low1", "low2", "low3"};
    EXPECT_EQ(expected, gPerformed);
    for (RecordingOperation* op : ops)
    {
        EXPECT_TRUE(op->IsDone());
        op->Release();
    }
}

TEST_F(PreloadManagerTest, BudgetPerThreadPriority)
{
    // Only 0, 2 and 4 have budgets of their own: 2, 10 and 50. Priority 1, the other listed
    // values, negative ones and large ones all give 4.
    const std::pair<int32_t, int32_t> table[] = {{0, 2}, {1, 4}, {2, 10}, {3, 4}, {4, 50}, {5, 4}, {-1, 4}, {99, 4}};
    for (const auto& row : table)
        EXPECT_EQ(row.second, PreloadManager::GetBudgetForPriority(row.first)) << "priority " << row.first;
}

TEST_F(PreloadManagerTest, ActivationNotAllowedHoldsOperationAndThoseBehindIt)
{
    PreloadManager manager;
    RecordingOperation* held = TOLVA_NEW(RecordingOperation, kMemTest)("held", 0);
    RecordingOperation* behind = TOLVA_NEW(RecordingOperation, kMemTest)("behind", 0);
    held->SetAllowSceneActivation(false);
    manager.AddToQueue(held);
    manager.AddToQueue(behind);
    manager.UpdatePreloading(0, 0);
    // Being held back stops the integration, not the loading: the second operation is performed
    // although the first has not been integrated.
    WaitForState(*behind, kAsyncOperationPerformed);
    for (int frame = 0; frame < 5; ++frame)
        manager.UpdatePreloadingPerFrame();
    EXPECT_EQ(kAsyncOperationPerformed, held->GetState());
    EXPECT_FALSE(held->IsDone());
    EXPECT_FLOAT_EQ(0.9f, held->GetProgress());
    EXPECT_GE(held->sliceCalls, 5);  // each frame still runs the time-sliced step
    EXPECT_EQ(0, held->mainThreadCalls);
    EXPECT_FALSE(behind->IsDone());
    // Integration follows the queue, so not even the sliced step of the second operation runs
    // while the first is held.
    EXPECT_EQ(0, behind->sliceCalls);

    held->SetAllowSceneActivation(true);
    // One frame finishes both, as both were performed long before.
    manager.UpdatePreloadingPerFrame();
    EXPECT_TRUE(held->IsDone());
    EXPECT_TRUE(behind->IsDone());
    held->Release();
    behind->Release();
}

TEST_F(PreloadManagerTest, MustCompleteNextFrameBlocksTheFrame)
{
    PreloadManager manager;
    RecordingOperation* slow = TOLVA_NEW(RecordingOperation, kMemTest)("slow", 0);
    // Keeps the first operation on the loading thread long enough for the frame to have to wait
    // and poll at least once.
    slow->performSleepMs = 30;
    RecordingOperation* urgent = TOLVA_NEW(RecordingOperation, kMemTest)("urgent", 0);
    // The urgent operation is second in the queue, so the frame can finish it only after the slow
    // one.
    urgent->mustComplete = true;
    manager.AddToQueue(slow);
    manager.AddToQueue(urgent);
    // The installed poll wait runs between the polls while the slow load still runs.
    static int polls = 0;
    // A static keeps its value when the test is repeated in one process, so it is reset before
    // use.
    polls = 0;
    SetPreloadWaitPoll([] { ++polls; });
    // The loading-activity listeners hear each pass, the last one with "no longer loading".
    static std::vector<bool> heard;
    heard.clear();
    auto listen = [](bool loading) { heard.push_back(loading); };
    GlobalCallbacks::Get().loadingWaitTick.Register(listen);
    // Returns only when both operations are done. The checks below follow a single frame call,
    // with no pumping.
    manager.UpdatePreloadingPerFrame();
    GlobalCallbacks::Get().loadingWaitTick.Unregister(listen);
    // The poll function is set through a free function, not on the manager, so it has to be taken
    // out before other tests run.
    SetPreloadWaitPoll(nullptr);
    ASSERT_FALSE(heard.empty());
    EXPECT_FALSE(heard.back());
    EXPECT_TRUE(slow->IsDone());
    EXPECT_TRUE(urgent->IsDone());
    EXPECT_FALSE(manager.IsLoading());
    EXPECT_GE(polls, 1);
    EXPECT_EQ(1, manager.GetThread().GetPriority());  // restored after the wait
    slow->Release();
    urgent->Release();
}

// Frames that follow each other at once, as under a fixed frame clock: with the loading thread
// waited for after each frame, an operation queued in frame 0 is done in frame 1 however long
// the thread takes to perform it.
TEST_F(PreloadManagerTest, WaitedForLoadsFinishOnTheSameFrameWhateverTheThreadsSpeed)
{
    for (const int performMs : {0, 40, 120})
    {
        PreloadManager manager;
        // Paired with the wait before each frame below, this lets a frame integrate all that has
        // been performed, so the thread's speed does not decide the frame.
        manager.SetWholeIntegrationPerFrame(true);
        RecordingOperation* op = TOLVA_NEW(RecordingOperation, kMemTest)("load", 0);
        op->performSleepMs = performMs;
        manager.AddToQueue(op);
        // Stays 0 if five frames pass without the operation finishing, which then fails the
        // comparison with 1.
        int doneOn = 0;
        for (int frame = 1; frame <= 5 && doneOn == 0; ++frame)
        {
            ASSERT_TRUE(manager.WaitUntilPerformed(5.0)) << performMs << " ms";
            manager.UpdatePreloadingPerFrame();
            if (op->IsDone())
                doneOn = frame;
        }
        EXPECT_EQ(doneOn, 1) << "a load performed in " << performMs << " ms";
        op->Release();
    }
}

// An operation the thread integrates before it takes the next keeps those behind it queued:
// the wait ends once it is performed.
TEST_F(PreloadManagerTest, WaitingForTheLoadsStopsAtOneThatWaitsForItsIntegration)
{
    class IntegratedFirst : public RecordingOperation
    {
    public:
        IntegratedFirst() : RecordingOperation("first", 0) {}
        // Makes the loading thread leave the next operation in the queue until this one has been
        // integrated.
        bool CanLoadNextBeforeIntegration() const override { return false; }
    };
    PreloadManager manager;
    IntegratedFirst* first = TOLVA_NEW(IntegratedFirst, kMemTest)();
    RecordingOperation* behind = TOLVA_NEW(RecordingOperation, kMemTest)("behind", 0);
    // Keeps the first operation from being integrated, so the second has to stay queued.
    first->SetAllowSceneActivation(false);
    manager.AddToQueue(first);
    manager.AddToQueue(behind);
    // True although one operation is still queued: the thread can do no more until the first is
    // integrated, and waiting on would only run into the timeout.
    EXPECT_TRUE(manager.WaitUntilPerformed(5.0));
    EXPECT_EQ(kAsyncOperationPerformed, first->GetState());
    EXPECT_EQ(kAsyncOperationQueued, behind->GetState());
    first->SetAllowSceneActivation(true);
    // Integrates the first operation, which lets the thread take the second. That one needs its
    // own wait and another frame.
    manager.UpdatePreloadingPerFrame();
    EXPECT_TRUE(manager.WaitUntilPerformed(5.0));
    EXPECT_GE(behind->GetState(), kAsyncOperationPerformed);
    manager.UpdatePreloadingPerFrame();
    EXPECT_TRUE(first->IsDone());
    EXPECT_TRUE(behind->IsDone());
    first->Release();
    behind->Release();
}

namespace
{
// A plain load of nothing whose loading-thread part waits until released.
class HeldLoadOperation : public LoadOperation
{
public:
    HeldLoadOperation() : LoadOperation(kMemTest) {}
    void Perform() override
    {
        while (hold.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        LoadOperation::Perform();
    }
    // Held from the start, so the test can make its first update knowing that nothing has been
    // performed.
    std::atomic<bool> hold{true};
};
} // namespace

TEST_F(PreloadManagerTest, ZeroBudgetStillFinishesAnOperationWithNothingToSlice)
{
    PreloadManager manager;
    HeldLoadOperation* op = TOLVA_NEW(HeldLoadOperation, kMemTest)();
    manager.AddToQueue(op);
    EXPECT_FALSE(manager.UpdatePreloading(0, 0));  // starts the thread; nothing performed yet
    op->hold = false;
    WaitForState(*op, kAsyncOperationPerformed);
    // Performing alone does not finish an operation; that takes an update on the calling thread.
    EXPECT_FALSE(op->IsDone());
    // A budget of 0 must not starve an operation whose queues are empty, and one update is enough
    // to finish it.
    EXPECT_TRUE(manager.UpdatePreloading(0, 0));
    EXPECT_TRUE(op->IsDone());
    EXPECT_FLOAT_EQ(1.0f, op->GetProgress());
    op->Release();
}

namespace
{
int gCompletions = 0;
std::vector<int> gCleanups;
void OnComplete(Object*, void*) { ++gCompletions; }
// Stores the number the user data points to, so the list shows whose data was released and in
// which order.
void OnCleanup(void* userData) { gCleanups.push_back(*static_cast<int*>(userData)); }
} // namespace

TEST_F(PreloadManagerTest, StopReleasesUserDataOfEveryQueuedOperation)
{
    gCompletions = 0;
    gCleanups.clear();
    static int data[3] = {1, 2, 3};
    SerTestNode* target = MakeTestObject<SerTestNode>();
    m_Made.push_back(target);
    PreloadManager manager;
    RecordingOperation* withCompletion = TOLVA_NEW(RecordingOperation, kMemTest)("a", 0);
    withCompletion->SetCompletionCallback(&OnComplete, &OnCleanup, &data[0], target->GetInstanceID());
    RecordingOperation* cleanupOnly = TOLVA_NEW(RecordingOperation, kMemTest)("b", 0);
    // With no completion callback the user data still has to be released.
    cleanupOnly->SetCompletionCallback(nullptr, &OnCleanup, &data[1], 0);
    RecordingOperation* nothing = TOLVA_NEW(RecordingOperation, kMemTest)("c", 0);
    manager.AddToQueue(withCompletion);
    manager.AddToQueue(cleanupOnly);
    manager.AddToQueue(nothing);
    // No update has been made, so none of the three was performed. Stop skips the completion but
    // runs the cleanups of the first two; the third has none.
    manager.Stop();
    EXPECT_EQ(0, gCompletions);
    EXPECT_EQ((std::vector<int>{1, 2}), gCleanups);
    EXPECT_FALSE(manager.IsLoading());
    EXPECT_TRUE(gPerformed.empty());
    // The queue's references are gone; ours remain.
    EXPECT_EQ(1, withCompletion->GetRefCount());
    EXPECT_EQ(1, cleanupOnly->GetRefCount());
    EXPECT_FALSE(withCompletion->IsDone());
    withCompletion->Release();
    cleanupOnly->Release();
    nothing->Release();
}

TEST_F(PreloadManagerTest, CompletionSkipsMissingTargetButStillCleansUp)
{
    gCompletions = 0;
    gCleanups.clear();
    static int data[2] = {7, 8};
    SerTestNode* target = MakeTestObject<SerTestNode>();
    m_Made.push_back(target);
    PreloadManager manager;
    RecordingOperation* live = TOLVA_NEW(RecordingOperation, kMemTest)("live", 0);
    live->SetCompletionCallback(&OnComplete, &OnCleanup, &data[0], target->GetInstanceID());
    RecordingOperation* gone = TOLVA_NEW(RecordingOperation, kMemTest)("gone", 0);
    // No object has this ID, so the target cannot be found when the operation completes. The
    // completion is skipped and the cleanup for 8 still runs.
    gone->SetCompletionCallback(&OnComplete, &OnCleanup, &data[1], 123456788);
    manager.AddToQueue(live);
    manager.AddToQueue(gone);
    Pump(manager, {live, gone});
    EXPECT_EQ(1, gCompletions);
    EXPECT_EQ((std::vector<int>{7, 8}), gCleanups);
    live->Release();
    gone->Release();
}

TEST(MachTicks, ConversionUsesTheTimebase)
{
    SetMachTimebase(125, 3);
    // 24 ticks at a ratio of 125 to 3 are 24 * 125 / 3 = 1000 nanoseconds.
    EXPECT_EQ(1000u, MachTicksToNanoseconds(24));
    SetMachTimebase(1, 0);
    // A denominator of 0 gives 0 instead of a division by zero.
    EXPECT_EQ(0u, MachTicksToNanoseconds(24));
    SetMachTimebase(1, 1);
    EXPECT_EQ(24u, MachTicksToNanoseconds(24));
}

TEST_F(PreloadManagerTest, SlicedIntegrationNeverWaitsForTheIntegrationLock)
{
    // Used without a manager: the test fills the queue and calls the sliced step itself, so the
    // lock is the only thing that can hold it up.
    HeldLoadOperation* op = TOLVA_NEW(HeldLoadOperation, kMemTest)();
    // An ID the loading thread never produced: integrating it only releases the lock.
    op->GetQueueA().Push(123456);

    std::atomic<bool> held{false}, release{false};
    std::thread holder([&] {
        GetPersistentManager().LockIntegration();
        held = true;
        // Bounded, so that a slice that does wait fails the test instead of hanging it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!release.load() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        GetPersistentManager().UnlockIntegration();
    });
    // The slice may start only when the other thread owns the lock, or it could take the lock
    // itself and prove nothing.
    while (!held.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // False means that work is left. A slice that waited for the lock would get it after two
    // seconds, integrate the record and return true.
    EXPECT_FALSE(op->IntegrateTimeSliced(1000));
    EXPECT_FALSE(op->GetQueueA().Empty()) << "the record waits for the next slice";
    release = true;
    // After the join the lock is free for certain, so the next slice can take the record.
    holder.join();
    EXPECT_TRUE(op->IntegrateTimeSliced(1000));
    EXPECT_TRUE(op->GetQueueA().Empty());
    op->Release();
}

// Only a scene load can be held back: plain loads and the unused-asset collection always read
// as allowed to activate, and holding them back changes nothing.
TEST(AsyncOperationDefaults, LoadsAndUnloadsAreAlwaysAllowedToActivate)
{
    AsyncOperation* operations[] = {TOLVA_NEW(LoadOperation, kMemTest)(kMemTest),
                                    TOLVA_NEW(UnloadUnusedAssetsOperation, kMemDefault)(false)};
    for (AsyncOperation* operation : operations)
    {
        EXPECT_TRUE(operation->GetAllowSceneActivation());
        // The call is accepted and has no effect, unlike in RecordingOperation, which stores the
        // value.
        operation->SetAllowSceneActivation(false);
        EXPECT_TRUE(operation->GetAllowSceneActivation());
        operation->Release();
    }
}
