/*
 * Exercises batched object destruction through a test object whose destructor appends its tag,
 * thread and instance ID to a static, mutex-guarded list. Objects go in through BatchDeleteObjects
 * or through an explicit begin, add and commit, while an observer logs the slot count of each
 * record. When the worker runs, destructors happen off the main thread, so tests stop it, which
 * drains the channel, before they read the final lists. Several tests park the worker in a
 * destructor on a gate semaphore and check what the committing thread has already done by then.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "core/threads/Semaphore.h"
#include "core/threads/ThreadId.h"
#include "objects/ObjectTestClasses.h"
#include "objects/behaviour/LifecycleTestClasses.h"
#include "objects/gameobject/GameObject.h"
#include "objects/gameobject/GameObjectTestSupport.h"
#include "objects/lifecycle/BatchDelete.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/transfer/ObjectTransfer.h"
#include "objects/transform/Transform.h"
#include "support/LogCapture.h"

// An object that reports where and in which order its destroy steps ran; its destructor can
// be held on a gate so a test controls when the worker gets past it.
class TestWorkerDeletedObject : public EditorExtension
{
    TOLVA_DECLARE_OBJECT_CLASS(TestWorkerDeletedObject, EditorExtension)
public:
    struct Deletion
    {
        int tag;
        bool onMainThread;
        // The splitting test expects 0 here: by the time the worker runs the destructor, the
        // object has already lost its ID.
        int32_t instanceIDSeen;
    };

    TestWorkerDeletedObject(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    // The wait comes before the entry is written, so a held object is missing from the list, and
    // so is whatever the same worker would delete after it.
    ~TestWorkerDeletedObject() override
    {
        if (holdOnGate && s_Gate != nullptr)
            s_Gate->Wait();
        // Locked only after the wait. Taking the mutex earlier would block a test that calls
        // TakeDeletions while the worker is held.
        std::lock_guard<std::mutex> lock(s_Mutex);
        s_Deletions.push_back({tag, CurrentThreadIsMainThread(), GetInstanceID()});
    }
    // Stores 1 on the main thread and 2 on another one; 0 remains if the step did not run, so the
    // three cases can be told apart.
    void MainThreadCleanup() override { cleanupOnMainThread = CurrentThreadIsMainThread() ? 1 : 2; }

    static std::vector<Deletion> TakeDeletions()
    {
        std::lock_guard<std::mutex> lock(s_Mutex);
        std::vector<Deletion> out;
        // Swapping empties the shared list, so each call returns just the entries added since the
        // previous call.
        out.swap(s_Deletions);
        return out;
    }

    int tag = 0;
    bool holdOnGate = false;
    int cleanupOnMainThread = 0;

    // Borrowed from the running test, which owns the semaphore on its stack. While this is null,
    // holdOnGate has no effect.
    static Semaphore* s_Gate;
    static std::mutex s_Mutex;
    static std::vector<Deletion> s_Deletions;
};

Semaphore* TestWorkerDeletedObject::s_Gate = nullptr;
std::mutex TestWorkerDeletedObject::s_Mutex;
std::vector<TestWorkerDeletedObject::Deletion> TestWorkerDeletedObject::s_Deletions;

void TestWorkerDeletedObject::RegisterClass()
{
    RegisterObjectClass<TestWorkerDeletedObject>(
        ObjectClassDescription{"TestWorkerDeletedObject", "", 90401, false, false, nullptr, nullptr, nullptr});
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(TestWorkerDeletedObject)

void RegisterBatchDeleteTestClasses() { TestWorkerDeletedObject::RegisterClass(); }

namespace
{
std::mutex gRecordMutex;
std::vector<int32_t> gRecords;

// The count is in slots, not live objects: six IDs of which two resolve are still reported as 6.
void RecordBatch(int32_t count)
{
    std::lock_guard<std::mutex> lock(gRecordMutex);
    gRecords.push_back(count);
}

std::vector<int32_t> TakeRecords()
{
    std::lock_guard<std::mutex> lock(gRecordMutex);
    std::vector<int32_t> out;
    out.swap(gRecords);
    return out;
}

class BatchDeleteTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Both lists are static and outlive a test, so leftovers are thrown away before the
        // observer is installed.
        TakeRecords();
        TestWorkerDeletedObject::TakeDeletions();
        SetBatchDeleteRecordObserver(&RecordBatch);
    }
    void TearDown() override
    {
        // The worker goes first, so nothing is still deleting when the observer and the gate
        // pointer are cleared.
        StopBatchDeleteThread();
        SetBatchDeleteRecordObserver(nullptr);
        TestWorkerDeletedObject::s_Gate = nullptr;
    }

    TestWorkerDeletedObject* Make(int tag, bool hold = false)
    {
        auto* o = static_cast<TestWorkerDeletedObject*>(Object::Produce(
            TypeOf<TestWorkerDeletedObject>(), TypeOf<TestWorkerDeletedObject>(), 0, kMemTest, kCreateObjectDefault));
        // The tag is set after construction and identifies the object in the deletion list, where
        // the pointer would be useless.
        o->tag = tag;
        o->holdOnGate = hold;
        return o;
    }

    // Tags ascend in creation order: a count of 10 with a first tag of 20 gives 20 to 29, in the
    // same order as the returned IDs.
    std::vector<int32_t> MakeMany(int count, int firstTag = 0)
    {
        std::vector<int32_t> ids;
        for (int i = 0; i < count; ++i)
            ids.push_back(Make(firstTag + i)->GetInstanceID());
        return ids;
    }
};

std::vector<int> Tags(const std::vector<TestWorkerDeletedObject::Deletion>& deletions)
{
    std::vector<int> tags;
    for (const auto& d : deletions)
        tags.push_back(d.tag);
    return tags;
}

TEST_F(BatchDeleteTest, RequestsAreSplitIntoRecordsOfAtMost256)
{
    struct Case
    {
        int objects;
        std::vector<int32_t> records;
    } cases[] = {
        {600, {256, 256, 88}},
        {256, {256}},
        {257, {256, 1}},
        {1, {1}},
        {0, {}},
    };
    // Each pass stops the worker to drain the channel, so it is started here once and again at the
    // end of every pass.
    StartBatchDeleteThread();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.objects);
        ASSERT_TRUE(IsBatchDeleteThreadRunning());
        const std::vector<int32_t> ids = MakeMany(c.objects);
        BatchDeleteObjects(ids.data(), ids.size());
        // Checked before the stop: the IDs must stop resolving when the call returns, whether or
        // not the worker has reached the objects.
        for (int32_t id : ids)
            EXPECT_EQ(PPtrToObject(id), nullptr);
        // Stopping drains the channel, so the worker has seen every record by now.
        StopBatchDeleteThread();
        EXPECT_EQ(TakeRecords(), c.records);
        std::vector<int> expectedTags;
        // Ascending tags are expected even across record borders; for 600 objects, tag 256 opens
        // the second record and 512 the third.
        for (int i = 0; i < c.objects; ++i)
            expectedTags.push_back(i);
        const auto deletions = TestWorkerDeletedObject::TakeDeletions();
        EXPECT_EQ(Tags(deletions), expectedTags);
        for (const auto& d : deletions)
        {
            EXPECT_FALSE(d.onMainThread);
            EXPECT_EQ(d.instanceIDSeen, 0);
        }
        StartBatchDeleteThread();
    }
}

TEST_F(BatchDeleteTest, UnresolvedAndRepeatedIDsLeaveNullSlotsThatAreSkipped)
{
    FakePersistentManager files;
    ScopedPersistentManager scoped(&files);
    StartBatchDeleteThread();
    TestWorkerDeletedObject* a = Make(1);
    TestWorkerDeletedObject* b = Make(2);
    // 0, an ID that only a file could provide, a destroyed runtime ID, and a repeat.
    TestWorkerDeletedObject* gone = Make(99);
    // The ID is copied first because the object cannot be asked for it after the destroy.
    const int32_t goneID = gone->GetInstanceID();
    DestroySingleObject(gone);
    // Drops the entry left by destroying tag 99 directly, so that only the batch shows up below.
    TestWorkerDeletedObject::TakeDeletions();
    // The six slots come out as a, null, null, null, b, null: the second mention of a no longer
    // finds an object to add.
    const int32_t ids[] = {a->GetInstanceID(), 0, 424242, goneID, b->GetInstanceID(), a->GetInstanceID()};
    BatchDeleteObjects(ids, 6);
    StopBatchDeleteThread();
    EXPECT_EQ(TakeRecords(), std::vector<int32_t>{6});
    EXPECT_EQ(Tags(TestWorkerDeletedObject::TakeDeletions()), (std::vector<int>{1, 2}));
    // Nothing is loaded to resolve an ID.
    EXPECT_TRUE(files.readRequests.empty());
}

std::vector<int32_t> gDestroyedIDs;
int gWillDestroyCalls = 0;
void RecordDestroyedID(int32_t id) { gDestroyedIDs.push_back(id); }
void CountWillDestroy(void*, Object*, int kind)
{
    // The callback is told the kind of event, so other kinds are filtered out and the count covers
    // just the destroy notification.
    if (kind == kWillDestroyEvent)
        ++gWillDestroyCalls;
}

TEST_F(BatchDeleteTest, CommitUnregistersOnTheCallerAndTheWorkerDestroysLaterInBatchOrder)
{
    Semaphore gate;
    TestWorkerDeletedObject::s_Gate = &gate;
    StartBatchDeleteThread();
    gDestroyedIDs.clear();
    gWillDestroyCalls = 0;
    SetObjectDestroyedCallback(&RecordDestroyedID);

    // Holding only the first object is enough, since the worker deletes in order and cannot reach
    // the other four before it.
    std::vector<TestWorkerDeletedObject*> objects{Make(0, true), Make(1), Make(2), Make(3), Make(4)};
    std::vector<int32_t> ids;
    for (auto* o : objects)
        ids.push_back(o->GetInstanceID());
    objects[3]->AddEvent(&CountWillDestroy, nullptr);

    BatchDelete first;
    BeginBatchDelete(first, 3);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(AddToBatchDelete(first, objects[size_t(i)]));
    CommitBatchDelete(first);
    BatchDelete second;
    BeginBatchDelete(second, 4); // two slots stay unused and go out null
    ASSERT_TRUE(AddToBatchDelete(second, objects[3]));
    ASSERT_TRUE(AddToBatchDelete(second, objects[4]));
    CommitBatchDelete(second);

    // The worker is held inside the first destructor: the main-thread part is all done.
    for (int32_t id : ids)
        EXPECT_EQ(PPtrToObject(id), nullptr);
    // The destroyed callback has reported all five IDs in the order they were added, across both
    // batches.
    EXPECT_EQ(gDestroyedIDs, ids);
    EXPECT_EQ(gWillDestroyCalls, 1);
    // These pointers may be read only while the gate is closed, with the worker still inside the
    // first destructor body. After the signal they dangle.
    for (auto* o : objects)
        EXPECT_EQ(o->cleanupOnMainThread, 1);
    EXPECT_TRUE(TestWorkerDeletedObject::TakeDeletions().empty());
    SetObjectDestroyedCallback(nullptr);

    // The signal has to precede the stop, which waits for the worker; in the other order both
    // would wait forever.
    gate.Signal();
    StopBatchDeleteThread();
    const auto deletions = TestWorkerDeletedObject::TakeDeletions();
    EXPECT_EQ(Tags(deletions), (std::vector<int>{0, 1, 2, 3, 4}));
    for (const auto& d : deletions)
        EXPECT_FALSE(d.onMainThread);
    // The second record reports the 4 reserved slots, not the 2 objects that were added.
    EXPECT_EQ(TakeRecords(), (std::vector<int32_t>{3, 4}));
}

TEST_F(BatchDeleteTest, StoppingDeletesEveryBatchQueuedBeforeTheStop)
{
    Semaphore gate;
    TestWorkerDeletedObject::s_Gate = &gate;
    StartBatchDeleteThread();
    // The held object first, then 40 batches behind it.
    std::vector<int32_t> held{Make(-1, true)->GetInstanceID()};
    BatchDeleteObjects(held.data(), 1);
    for (int i = 0; i < 40; ++i)
    {
        const std::vector<int32_t> batch = MakeMany(10, i * 10);
        BatchDeleteObjects(batch.data(), batch.size());
    }
    // Let the worker go only once the stop is under way.
    std::thread opener([&gate] {
        // The delay gives the main thread time to enter the stop, which blocks it; that is why the
        // signal must come from another thread. The checks below would also hold if the signal
        // came early.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        gate.Signal();
    });
    StopBatchDeleteThread();
    opener.join();
    EXPECT_FALSE(IsBatchDeleteThreadRunning());
    const auto deletions = TestWorkerDeletedObject::TakeDeletions();
    // One held object plus 40 batches of 10.
    ASSERT_EQ(deletions.size(), 401u);
    EXPECT_EQ(deletions[0].tag, -1);
    // The held object takes index 0, so tags are shifted by one: index 1 has tag 0 and index 400
    // has tag 399.
    for (size_t i = 1; i < deletions.size(); ++i)
        EXPECT_EQ(deletions[i].tag, int(i - 1));
    EXPECT_EQ(TakeRecords().size(), 41u);
}

TEST_F(BatchDeleteTest, AFullChannelHoldsTheWriterUntilTheWorkerMakesRoom)
{
    Semaphore gate;
    TestWorkerDeletedObject::s_Gate = &gate;
    StartBatchDeleteThread();
    const int32_t held = Make(7, true)->GetInstanceID();
    BatchDeleteObjects(&held, 1);

    // Records of 256 null slots (2056 bytes each): 600 of them overfill the 1 MiB channel
    // while the worker is held.
    const std::vector<int32_t> unresolved(600 * kMaxBatchDeleteObjects, 0);
    // Only the change of this counter is used, so waits from earlier tests do not matter.
    const size_t waitsBefore = GetBatchDeleteWriterWaitCount();
    std::atomic<bool> sawWait{false};
    std::thread opener([&] {
        // The deadline keeps a failure from hanging the test: if no wait is seen in ten seconds
        // the gate opens anyway and sawWait stays false.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (GetBatchDeleteWriterWaitCount() == waitsBefore && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        sawWait = GetBatchDeleteWriterWaitCount() != waitsBefore;
        gate.Signal();
    });
    // Blocks here once the channel is full, until the opener has seen the wait and released the
    // worker.
    BatchDeleteObjects(unresolved.data(), unresolved.size());
    opener.join();
    EXPECT_TRUE(sawWait.load());
    StopBatchDeleteThread();
    // One record for the held object and 600 of null slots, which are counted as records but
    // delete nothing.
    EXPECT_EQ(TakeRecords().size(), 601u);
    EXPECT_EQ(Tags(TestWorkerDeletedObject::TakeDeletions()), std::vector<int>{7});
}

// Deletes the object whose ID is the user data, from inside another object's destroy.
void DestroyOtherOnWillDestroy(void* userData, Object*, int kind)
{
    if (kind != kWillDestroyEvent)
        return;
    // Undoes the cast made when the event was registered; the ID itself travels in the pointer
    // value, so there is nothing to free.
    const int32_t id = int32_t(reinterpret_cast<intptr_t>(userData));
    BatchDeleteObjects(&id, 1);
}

TEST_F(BatchDeleteTest, ABatchClosedInsideAnotherOrOffTheStartingThreadIsDeletedWhereItCloses)
{
    StartBatchDeleteThread();
    TestWorkerDeletedObject* outer = Make(1);
    TestWorkerDeletedObject* inner = Make(2);
    // The event fires while the outer batch is still being processed, which is what nests the
    // inner batch in it.
    outer->AddEvent(&DestroyOtherOnWillDestroy, reinterpret_cast<void*>(intptr_t(inner->GetInstanceID())));
    const int32_t outerID = outer->GetInstanceID();
    BatchDeleteObjects(&outerID, 1);

    const int32_t fromThreadID = Make(3)->GetInstanceID();
    std::thread other([fromThreadID] { BatchDeleteObjects(&fromThreadID, 1); });
    other.join();
    EXPECT_EQ(PPtrToObject(fromThreadID), nullptr);

    StopBatchDeleteThread();
    auto deletions = TestWorkerDeletedObject::TakeDeletions();
    ASSERT_EQ(deletions.size(), 3u);
    // Three objects die on up to three threads, so their order in the list is not fixed; sorting
    // by tag makes the indices below meaningful.
    std::sort(deletions.begin(), deletions.end(), [](const auto& x, const auto& y) { return x.tag < y.tag; });
    EXPECT_FALSE(deletions[0].onMainThread); // the outer batch went to the worker
    EXPECT_TRUE(deletions[1].onMainThread);  // the nested one was deleted in place
    EXPECT_FALSE(deletions[2].onMainThread); // deleted on the other thread
}

TEST_F(BatchDeleteTest, WithoutTheWorkerBatchesAreDeletedWhenTheyClose)
{
    ASSERT_FALSE(IsBatchDeleteThreadRunning());
    const std::vector<int32_t> ids = MakeMany(300);
    BatchDeleteObjects(ids.data(), ids.size());
    // No stop is needed before reading, because without a worker the objects are gone when the
    // call returns.
    const auto deletions = TestWorkerDeletedObject::TakeDeletions();
    ASSERT_EQ(deletions.size(), 300u);
    for (const auto& d : deletions)
        EXPECT_TRUE(d.onMainThread);
    // The split into records does not depend on the worker: 300 becomes 256 and 44.
    EXPECT_EQ(TakeRecords(), (std::vector<int32_t>{256, 44}));
}

TEST_F(BatchDeleteTest, StoppingWithABatchOpenReportsItAndTheBatchStillDeletes)
{
    StartBatchDeleteThread();
    TestWorkerDeletedObject* o = Make(5);
    const int32_t id = o->GetInstanceID();
    BatchDelete batch;
    BeginBatchDelete(batch, 2);
    ASSERT_TRUE(AddToBatchDelete(batch, o));
    {
        LogCapture log;
        StopBatchDeleteThread();
        EXPECT_TRUE(log.Contains(
            "BatchDeleteObjects: the worker was stopped while a batch was open; that batch is deleted on the closing thread"));
    }
    // Committing after the stop must still unregister and destroy the object, now on this thread.
    CommitBatchDelete(batch);
    EXPECT_EQ(PPtrToObject(id), nullptr);
    const auto deletions = TestWorkerDeletedObject::TakeDeletions();
    ASSERT_EQ(deletions.size(), 1u);
    EXPECT_TRUE(deletions[0].onMainThread);
}

class BatchDeleteHierarchyTest : public testing::Test
{
protected:
    // Runs before the fixture's members are destroyed, so the worker is finished before the
    // factory and the services go away.
    void TearDown() override { StopBatchDeleteThread(); }
    ScopedLifecycleTestServices services;
    TestSceneServices scene;
    GameObjectFactory factory;
};

size_t ActiveGameObjectCount()
{
    GameObjectList* lists = GetActiveGameObjectLists();
    return lists[0].size_slow() + lists[1].size_slow();
}

TEST_F(BatchDeleteHierarchyTest, DestroyedHierarchiesLeaveTheMainThreadListsBeforeTheWorkerDeletesThem)
{
    const size_t activeBefore = ActiveGameObjectCount();
    std::vector<int32_t> ids;
    // A root with 149 children is 150 game objects; with a Transform each that makes 300 objects,
    // hence the two batches of 256 and 44 below.
    GameObject& root = factory.MakeWideHierarchy(149, ids);
    EXPECT_EQ(ActiveGameObjectCount(), activeBefore + 150);
    StartBatchDeleteThread();
    const size_t batchesBefore = GetCommittedBatchDeleteCount();
    EXPECT_EQ(DestroyObjectChecked(&root), 1);
    EXPECT_EQ(GetCommittedBatchDeleteCount() - batchesBefore, 2u);
    for (int32_t id : ids)
        EXPECT_EQ(PPtrToObject(id), nullptr);
    // Checked before the stop, so the lists must have been updated by the destroying thread and
    // not by the worker.
    EXPECT_EQ(ActiveGameObjectCount(), activeBefore);
    EXPECT_TRUE(scene.roots.empty());
    StopBatchDeleteThread();
    EXPECT_EQ(factory.CheckAllHierarchies(), "");
}
} // namespace
