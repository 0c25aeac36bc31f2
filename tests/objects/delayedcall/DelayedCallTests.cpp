/*
 * Drives the delayed call manager with a clock the tests set by hand, then compares the global
 * gCalls log with the expected order of callbacks and clean-ups. Records on the test's stack
 * travel as user data, so RecordCall and RecordCleanup can log under the record's name.
 * Update(mask) runs the due calls whose mode bits overlap the mask. The fixture registers a fresh
 * manager and one target object per test, and its tear-down copes with tests that destroy either
 * of them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objects/ObjectTestClasses.h"
#include "objects/behaviour/LifecycleTestClasses.h"
#include "objects/delayedcall/DelayedCallManager.h"

namespace
{
std::vector<std::string> gCalls;

struct Tagged
{
    std::string name;
    // Returned by RecordCall; 1 makes the manager run the clean-up after a one-shot call, 0 does
    // not.
    int result = 0;
};

int RecordCall(Object*, void* userData)
{
    Tagged* t = static_cast<Tagged*>(userData);
    gCalls.push_back(t->name);
    return t->result;
}
// Logs like RecordCall but is a separate function, so lookups and cancels by callback can tell the
// two apart.
int OtherCall(Object*, void* userData) { return RecordCall(nullptr, userData); }
// Set while the fixture tears down: the Tagged records of the test body are out of scope by
// then, so the clean-ups the manager's destruction runs must not read them.
bool gTearingDown = false;
void RecordCleanup(void* userData)
{
    if (!gTearingDown)
        gCalls.push_back("clean:" + static_cast<Tagged*>(userData)->name);
}

class DelayedCallTest : public testing::Test
{
public:
    void SetUp() override
    {
        gCalls.clear();
        manager = static_cast<DelayedCallManager*>(Object::Produce(TypeOf<DelayedCallManager>(), TypeOf<DelayedCallManager>(), 0,
                                                                     kMemTest, kCreateObjectDefault));
        SetGameManagerByIndex(kDelayedCallManagerIndex, manager);
        target = ProduceTestObject<TestObjectA>();
        targetId = target->GetInstanceID();
    }
    void TearDown() override
    {
        gTearingDown = true;
        // One test destroys the manager itself, which leaves the member pointer dangling, so the
        // registered pointer decides whether there is still one to destroy.
        if (GetDelayedCallManagerPtr() != nullptr)
            DestroySingleObject(manager);
        gTearingDown = false;
        if (Object* o = PPtrToObject(targetId))
            DestroySingleObject(o);
        gCalls.clear();
    }
    // Hands over the address of t, so t must stay in scope until the call is gone or TearDown
    // silences the clean-ups. A rate of 0 makes the call one-shot.
    void Schedule(Tagged& t, int32_t mode, float delay, float rate = 0.0f, DelayedCallback cb = &RecordCall)
    {
        manager->CallDelayed(cb, target->GetInstanceID(), &t, &RecordCleanup, mode, delay, rate);
    }

    TestClock clock;
    DelayedCallManager* manager = nullptr;
    Object* target = nullptr;
    int32_t targetId = 0;
};

// Masks are compared bit by bit: mode 3 matches Update(2) because 3 & 2 is not zero, mode 1 does
// not. So c (0.25) runs first, then a and b (both 1.0) in scheduling order, while fixed stays
// queued until Update(1).
TEST_F(DelayedCallTest, EqualDueTimesRunInSchedulingOrderAndOnlyMatchingMasks)
{
    Tagged a{"a"}, b{"b"}, c{"c"}, fixed{"fixed"};
    Schedule(a, 3, 1.0f);
    Schedule(fixed, 1, 0.5f);
    Schedule(b, 3, 1.0f);
    Schedule(c, 2, 0.25f);
    clock.now = 2.0;
    manager->Update(2);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"c", "a", "b"}));
    gCalls.clear();
    manager->Update(4);
    EXPECT_TRUE(gCalls.empty());
    manager->Update(1);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"fixed"}));
    EXPECT_EQ(manager->GetCallCount(), 0u);
}

// The inner call has no delay and is due at once, yet the pass that is running must not pick it
// up; otherwise a call that reschedules itself could keep one pass going forever.
TEST_F(DelayedCallTest, CallScheduledDuringAPassWaitsForTheNextMatchingPass)
{
    Tagged inner{"inner"};
    struct Outer
    {
        DelayedCallTest* test;
        Tagged* inner;
    } outer{this, &inner};
    manager->CallDelayed(
        [](Object*, void* user) {
            Outer* o = static_cast<Outer*>(user);
            gCalls.push_back("outer");
            o->test->Schedule(*o->inner, 2, 0.0f);
            return 0;
        },
        target->GetInstanceID(), &outer, nullptr, 2, 0.0f);
    manager->Update(2);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"outer"}));
    manager->Update(2);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"outer", "inner"}));
}

TEST_F(DelayedCallTest, RepeatingCallCatchesUpOncePerElapsedPeriod)
{
    Tagged r{"r"};
    // Due at 0.5 and then every 0.5, so the later jump to 2.5 covers 1.0, 1.5, 2.0 and 2.5: four
    // runs.
    Schedule(r, 3, 0.5f, 0.5f);
    clock.now = 0.5;
    manager->Update(2);
    EXPECT_EQ(gCalls.size(), 1u);
    gCalls.clear();
    // A 2 s stall: four periods elapsed.
    clock.now = 2.5;
    manager->Update(2);
    EXPECT_EQ(gCalls.size(), 4u);
    // No clean-up ran for a repeating call.
    for (const std::string& s : gCalls)
        EXPECT_EQ(s, "r");
    EXPECT_EQ(manager->GetCallCount(), 1u);
}

TEST_F(DelayedCallTest, RepeatingCatchUpIsCappedPerPassAfterALongStall)
{
    Tagged r{"r"};
    Schedule(r, 2, 0.0f, 0.01f);
    clock.now = 1000.0; // 100,000 periods behind
    manager->Update(2);
    EXPECT_EQ(gCalls.size(), size_t(kMaxRepeatCatchUpPerPass));
    gCalls.clear();
    // The backlog is dropped: the next run is one period later.
    manager->Update(2);
    EXPECT_TRUE(gCalls.empty());
    // One 0.01 period after the capped pass at 1000.0, so exactly one run is due.
    clock.now = 1000.01;
    manager->Update(2);
    EXPECT_EQ(gCalls.size(), 1u);
}

TEST_F(DelayedCallTest, WaitForNextFrameBitHoldsTheCallOneFrame)
{
    Tagged w{"w"};
    clock.frame = 7;
    // 10 is 8 | 2: the 2 lets Update(2) see the call, the 8 holds it while the frame is still the
    // 7 it was scheduled in.
    Schedule(w, 10, 0.0f);
    manager->Update(2);
    EXPECT_TRUE(gCalls.empty());
    clock.frame = 8;
    manager->Update(2);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"w"}));
}

TEST_F(DelayedCallTest, DeadTargetRunsOnlyItsCleanup)
{
    // A target that is gone, or that lives only in a file, is not in memory: the call is
    // dropped without reading anything from disk.
    FakePersistentManager files;
    ScopedPersistentManager scoped(&files);
    constexpr int32_t kOnDiskOnly = 4242;
    Tagged destroyed{"destroyed"}, onDisk{"on disk"};
    Schedule(destroyed, 2, 0.0f);
    manager->CallDelayed(&RecordCall, kOnDiskOnly, &onDisk, &RecordCleanup, 2, 0.0f, 0.0f);
    DestroySingleObject(target);
    target = nullptr;
    manager->Update(2);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"clean:destroyed", "clean:on disk"}));
    EXPECT_EQ(manager->GetCallCount(), 0u);
    EXPECT_TRUE(files.readRequests.empty());
}

TEST_F(DelayedCallTest, OneShotCleanupRunsOnlyWhenCallbackReturnsOne)
{
    Tagged zero{"zero", 0}, one{"one", 1};
    Schedule(zero, 2, 0.0f);
    Schedule(one, 2, 0.0f);
    manager->Update(2);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"zero", "one", "clean:one"}));
}

TEST_F(DelayedCallTest, CancellingTheNextCallFromACallbackIsSafe)
{
    Tagged victim{"victim"};
    struct Ctx
    {
        DelayedCallManager* manager;
        int32_t id;
    } ctx{manager, target->GetInstanceID()};
    manager->CallDelayed(
        [](Object*, void* user) {
            Ctx* c = static_cast<Ctx*>(user);
            gCalls.push_back("canceller");
            // Removes the entry the pass would visit next, so Update must not keep an iterator to
            // it. The victim's clean-up still runs, its callback does not.
            c->manager->CancelCallDelayed(c->id, &OtherCall, nullptr, nullptr);
            return 0;
        },
        target->GetInstanceID(), &ctx, nullptr, 2, 0.0f);
    Schedule(victim, 2, 0.0f, 0.0f, &OtherCall);
    EXPECT_TRUE(manager->HasDelayedCall(target->GetInstanceID(), &OtherCall, nullptr, nullptr));
    manager->Update(2);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"canceller", "clean:victim"}));
    EXPECT_FALSE(manager->HasDelayedCall(target->GetInstanceID(), &OtherCall, nullptr, nullptr));
}

TEST_F(DelayedCallTest, CancelWithPredicateAndPair)
{
    Tagged a{"a"}, b{"b"}, c{"c"};
    Schedule(a, 2, 5.0f);
    Schedule(b, 2, 5.0f);
    Schedule(c, 2, 5.0f, 0.0f, &OtherCall);
    // The predicate gets each call's user data and the last argument, &b here, so a stays although
    // it has the same callback.
    manager->CancelCallDelayed(target->GetInstanceID(), &RecordCall,
                               [](void* user, void* data) { return static_cast<Tagged*>(user) == data; }, &b);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"clean:b"}));
    // This overload cancels the calls of either callback; the clean-ups run without an Update
    // pass.
    manager->CancelCallDelayed(target->GetInstanceID(), &RecordCall, &OtherCall);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"clean:b", "clean:a", "clean:c"}));
    EXPECT_EQ(manager->GetCallCount(), 0u);
}

TEST_F(DelayedCallTest, TimeBaseFollowsModeBits)
{
    clock.fixedTime = 10.0;
    clock.frameTime = 20.0;
    clock.now = 30.0;
    struct Case
    {
        int32_t mode;
        // Bit 1 picks fixedTime and wins over bit 2, which picks frameTime; mode 4 uses now. With
        // a delay of 1.0, mode 3 is therefore due at 10 + 1 = 11, not 21.
        double due;
    } cases[] = {{1, 11.0}, {2, 21.0}, {3, 11.0}, {4, 31.0}};
    for (const Case& c : cases)
    {
        auto it = manager->CallDelayed(&RecordCall, target->GetInstanceID(), nullptr, nullptr, c.mode, 1.0f);
        EXPECT_DOUBLE_EQ(it->first, c.due) << c.mode;
    }
    // These calls carry null user data, which RecordCall would dereference, so they are removed
    // before a pass can run them.
    manager->CancelCallDelayed(target->GetInstanceID(), &RecordCall, nullptr, nullptr);
}

TEST_F(DelayedCallTest, ClearAllRunsShutdownCallbacksThenEveryCleanup)
{
    Tagged keep{"shutdown"}, plain{"plain"};
    // The 64 bit asks for the callback at shutdown although its 100 s delay has not passed. Plain
    // lacks the bit and gets its clean-up alone; so does the later call with the bit whose target
    // is not in memory.
    Schedule(keep, 64 | 2, 100.0f);
    Schedule(plain, 2, 100.0f);
    FakePersistentManager files;
    ScopedPersistentManager scoped(&files);
    Tagged onDisk{"on disk"};
    manager->CallDelayed(&RecordCall, 4242, &onDisk, &RecordCleanup, 64 | 2, 100.0f, 0.0f);
    DestroySingleObject(manager); // its clean-up clears the calls
    EXPECT_EQ(GetDelayedCallManagerPtr(), nullptr);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"shutdown", "clean:shutdown", "clean:plain", "clean:on disk"}));
    EXPECT_TRUE(files.readRequests.empty());
}
}
