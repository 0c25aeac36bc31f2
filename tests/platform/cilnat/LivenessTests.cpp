// The reachability walk over field metadata.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "TestClasses.h"
#include "cilnat/Statics.h"

using namespace TestNs;
using cilnat::Ref;

namespace
{
// Collects the results of one walk. The set makes the checks independent of report order, while
// the two counters keep what the set loses: how many calls were made and how large the biggest
// was.
struct Found
{
    std::set<RuntimeObject*> objects;
    int reports = 0;
    int largestBatch = 0;
};

void Report(RuntimeObject** objects, int count, void* userData)
{
    Found* found = static_cast<Found*>(userData);
    found->reports++;
    found->largestBatch = std::max(found->largestBatch, count);
    for (int i = 0; i < count; ++i)
        found->objects.insert(objects[i]);
}

// The stop and start callbacks take no user data, so they count in globals. A test that reads the
// counters must reset them first.
int gWorldStops = 0;
int gWorldStarts = 0;
void OnStop() { ++gWorldStops; }
void OnStart() { ++gWorldStarts; }
} // namespace

TEST(CilnatLiveness, WalksFieldsArraysValueTypesAndStatics)
{
    // root -> a (field) -> b (field); a.items holds c; a.pair.label holds a string.
    Ref<Node> root = cilnat::NewObject<Node>();
    Ref<Node> a = cilnat::NewObject<Node>();
    Ref<Node> b = cilnat::NewObject<Node>();
    Ref<Node> c = cilnat::NewObject<Node>();
    Ref<Node> unreachable = cilnat::NewObject<Node>();
    root->next = a;
    a->next = b;
    b->next = root;   // a cycle ends the walk
    a->items = System::Array::NewOf<Ref<Node>>(2);
    // Slot 0 of the array stays null, so the walk has to step over an empty element to reach c.
    a->items->At<Ref<Node>>(1) = c;
    a->pair.label = System::String::New("label");

    Found found;
    gWorldStops = gWorldStarts = 0;
    RuntimeLivenessState* state = RuntimeApiLivenessBegin(Node::StaticClass(), 2, &Report, &found, &OnStop, &OnStart);
    // The world is stopped by the time Begin returns and started again by End. Begin and End must
    // therefore be paired, or the start callback would not run.
    EXPECT_EQ(gWorldStops, 1);
    RuntimeApiLivenessFromRoot(root.Get(), state);
    RuntimeApiLivenessEnd(state);
    EXPECT_EQ(gWorldStarts, 1);
    // The label string and the items array are reachable as well, but the Node filter keeps them
    // out of the reports.
    EXPECT_EQ(found.objects, (std::set<RuntimeObject*>{root.Get(), a.Get(), b.Get(), c.Get()}));
    EXPECT_LE(found.largestBatch, 2) << "reports come in batches of at most the maximum count";
    // Four nodes in batches of at most two need at least two calls.
    EXPECT_GE(found.reports, 2);

    // Without a filter the string in the value-type field is found too.
    Found all;
    // Both world callbacks may be null. The walk starts at a this time.
    state = RuntimeApiLivenessBegin(nullptr, 100, &Report, &all, nullptr, nullptr);
    RuntimeApiLivenessFromRoot(a.Get(), state);
    RuntimeApiLivenessEnd(state);
    EXPECT_TRUE(all.objects.count(a->pair.label.Get()));
    EXPECT_TRUE(all.objects.count(a->items.Get()));
    EXPECT_FALSE(all.objects.count(unreachable.Get()));

    // Static fields are roots.
    Node::root = unreachable;
    Node::sharedPair.Get().label = System::String::New("static");
    Found statics;
    state = RuntimeApiLivenessBegin(nullptr, 100, &Report, &statics, nullptr, nullptr);
    RuntimeApiLivenessFromStatics(state);
    RuntimeApiLivenessEnd(state);
    EXPECT_TRUE(statics.objects.count(unreachable.Get()));
    EXPECT_TRUE(statics.objects.count(Node::sharedPair.Get().label.Get()));
    // Statics outlive the test, so both are cleared; otherwise later walks from the statics would
    // still find these objects.
    Node::root = nullptr;
    Node::sharedPair.Get().label = nullptr;
}

TEST(CilnatLiveness, ThreadStaticsOfEveryThreadAreRoots)
{
    static cilnat::ThreadStatic<Ref<Node>> held;
    static cilnat::ThreadStatic<int64_t> number;
    Ref<Node> onMain = cilnat::NewObject<Node>();
    Ref<Node> notHeld = cilnat::NewObject<Node>();
    held = onMain;
    // A number that equals an object's address is not a reference to it.
    number = int64_t(reinterpret_cast<intptr_t>(notHeld.Get()) + 8);

    // A thread that keeps its cell while the walk runs.
    std::mutex lock;
    std::condition_variable changed;
    bool stored = false, walked = false;
    RuntimeObject* onOther = nullptr;
    // The lambda captures the locals by reference, so the thread must be joined before any of them
    // goes out of scope.
    std::thread other([&] {
        // The thread attaches before it creates a managed object and detaches after the inner
        // block has released its reference and the lock.
        RuntimeThread* self = RuntimeApiThreadAttach(RuntimeApiDomainGet());
        {
            Ref<Node> mine = cilnat::NewObject<Node>();
            held = mine;
            std::unique_lock<std::mutex> guard(lock);
            onOther = mine.Get();
            stored = true;
            changed.notify_all();
            // Waiting releases the mutex, which lets the main thread see stored. The thread stays
            // parked here, so its cell still exists during the walk.
            changed.wait(guard, [&] { return walked; });
        }
        RuntimeApiThreadDetach(self);
    });
    {
        std::unique_lock<std::mutex> guard(lock);
        // The predicate covers the case where the other thread has already notified before this
        // wait begins.
        changed.wait(guard, [&] { return stored; });
    }
    Found found;
    RuntimeLivenessState* state = RuntimeApiLivenessBegin(Node::StaticClass(), 100, &Report, &found, nullptr, nullptr);
    RuntimeApiLivenessFromStatics(state);
    RuntimeApiLivenessEnd(state);
    {
        // Set only after the walk has ended. Setting it earlier would let the thread detach and
        // take its cell with it.
        std::lock_guard<std::mutex> guard(lock);
        walked = true;
    }
    changed.notify_all();
    other.join();
    EXPECT_TRUE(found.objects.count(onMain.Get()));
    // The thread has ended by now, so onOther serves only as an address to look up and must not be
    // dereferenced.
    EXPECT_TRUE(found.objects.count(onOther));
    EXPECT_FALSE(found.objects.count(notHeld.Get()));

    // A thread's cells leave the roots with the thread; a cleared cell holds nothing.
    held = nullptr;
    Found after;
    state = RuntimeApiLivenessBegin(Node::StaticClass(), 100, &Report, &after, nullptr, nullptr);
    RuntimeApiLivenessFromStatics(state);
    RuntimeApiLivenessEnd(state);
    EXPECT_FALSE(after.objects.count(onMain.Get()));
    EXPECT_FALSE(after.objects.count(onOther));
}
