// Collection: reachability, strong and weak handles, cycles, finalizers, threads.
#define GC_THREADS
#define GC_NO_THREAD_REDIRECTS
#include <gc/gc.h>
#include <gtest/gtest.h>

#include <thread>

#include "TestClasses.h"
#include "cilnat/Runtime.h"
#include "cilnat/RuntimeApi.h"
#include "core/threads/ThreadId.h"
#include "support/LogCapture.h"

using namespace TestNs;
using cilnat::Ref;

namespace
{
// Each test that watches a finalizer takes its own id, 1000 for the first taken, then 1001 and so
// on. The tests expect counts of exactly 0 or 1, which would go wrong if two of them shared a
// FinalizerRecord.
int gNextFinalizerId = 1000;

// Set back to 0 just before the unload under test, so that the count covers that unload alone.
int gRootClears = 0;
// Has to be a plain function: the test adds its address twice, and the runtime must see the same
// handler both times.
void ClearNodeRoot()
{
    ++gRootClears;
    Node::root = nullptr;
}
} // namespace

// The chain is Node::root, holder, items array, finalisable object. Clearing the root cuts it at
// the first link, so the finalizer can run only if the unload collects after its handlers have
// run.
TEST(CilnatCollector, TheDomainUnloadRunsItsHandlersOnceThenFinalizesWhatTheyLetGo)
{
    const int id = gNextFinalizerId++;
    // The objects are made on a thread that then ends, so their references die with its stack.
    // Made here, a leftover address on this stack could keep them alive under the conservative
    // scan.
    OnTemporaryThread([&] {
        // A static holds a node that holds the finalisable object.
        Ref<Finalizable> f = cilnat::NewObject<Finalizable>();
        f->id = id;
        auto items = System::Array::NewOf<Ref<System::Object>>(1);
        items->At<Ref<System::Object>>(0) = f;
        Ref<Node> holder = cilnat::NewObject<Node>();
        holder->items = items;
        Node::root = holder;
    });
    FinalizerRecord& record = FinalizerRecordFor(id);
    // Collecting while the static still holds the chain shows that the later count of 1 comes from
    // the unload and not from an earlier collection.
    testsupport::CollectTwice();
    EXPECT_EQ(record.count.load(), 0) << "held through the static";

    cilnat::AddDomainUnloadHandler(&ClearNodeRoot);
    cilnat::AddDomainUnloadHandler(&ClearNodeRoot);
    gRootClears = 0;
    RuntimeApiUnloadDomain();
    EXPECT_EQ(gRootClears, 1) << "a handler added twice runs once";
    EXPECT_EQ(record.count.load(), 1) << "what the handler let go is finalised before the unload returns";
    EXPECT_TRUE(record.onMainThread.load());
}

// Differs from the test above in that no handler clears these statics: the runtime itself has to
// drop the references they hold.
TEST(CilnatCollector, TheDomainUnloadLetsGoOfWhatStaticsHoldAndTheirClassesSetUpAgainOnUse)
{
    const int id = gNextFinalizerId++;
    // The class constructor may have run before this test, so the check at the end compares with
    // this starting value instead of a fixed number.
    const int32_t runs = StaticHolder::runs;
    OnTemporaryThread([&] {
        // Held by statics that no unload handler clears.
        Ref<Finalizable> f = cilnat::NewObject<Finalizable>();
        f->id = id;
        StaticHolder::held = f;
        // The reference to the string sits in a field of a value held by the static, so the unload
        // must reach inside that value as well as clear plain references.
        Node::sharedPair.Get().label = System::String::New("shared");
    });
    FinalizerRecord& record = FinalizerRecordFor(id);
    testsupport::CollectTwice();
    ASSERT_EQ(record.count.load(), 0) << "held through the static";

    RuntimeApiUnloadDomain();
    EXPECT_EQ(record.count.load(), 1) << "what only a static held is finalised";
    EXPECT_EQ(StaticHolder::held.Get().Get(), nullptr);
    EXPECT_EQ(Node::sharedPair.Get().label.Get(), nullptr) << "a reference inside a static value too";
    EXPECT_NE(StaticHolder::made.Get().Get(), nullptr) << "the next use runs the class constructor again";
    // Both held and made are read after the unload, yet the count rises by just one: the
    // constructor runs again once, not once per static.
    EXPECT_EQ(StaticHolder::runs, runs + 1);
}

TEST(CilnatCollector, UnreachableIsCollectedAndStronglyHeldSurvives)
{
    // Handles are plain numbers, so keeping them in locals of this thread does not keep their
    // targets alive.
    uint32_t weakToGarbage = 0, weakToHeld = 0, strong = 0;
    OnTemporaryThread([&] {
        Ref<Node> garbage = cilnat::NewObject<Node>();
        Ref<Node> held = cilnat::NewObject<Node>();
        // These two values are checked after the collection. A node that had been freed and its
        // memory reused would be unlikely to still carry both.
        held->value = 4242;
        held->next = cilnat::NewObject<Node>();
        held->next->value = 7;
        weakToGarbage = RuntimeApiGcHandleNewWeak(garbage.Get(), false);
        weakToHeld = RuntimeApiGcHandleNewWeak(held.Get(), false);
        strong = RuntimeApiGcHandleNew(held.Get(), true);
    });
    testsupport::CollectTwice();
    // Nothing but the ended thread's stack ever referred to this node, so the weak handle has to
    // read null.
    EXPECT_EQ(RuntimeApiGcHandleGetTarget(weakToGarbage), nullptr);
    // The survivor is inspected on another thread, so no stale copy of its address stays
    // on this thread's stack for the conservative scan to find later.
    bool heldOk = false;
    OnTemporaryThread([&] {
        Node* held = static_cast<Node*>(RuntimeApiGcHandleGetTarget(strong));
        // The null test comes first because the later parts read through the pointer. The weak
        // handle must give the very same object as the strong one.
        heldOk = held != nullptr && RuntimeApiGcHandleGetTarget(weakToHeld) == held && held->value == 4242 &&
                 held->next && held->next->value == 7;   // what the survivor references survives with it
    });
    EXPECT_TRUE(heldOk);

    // Once the strong handle goes, the weak one reads null after the next collection.
    RuntimeApiGcHandleFree(strong);
    // A freed handle reads null at once, with no collection in between, although its former target
    // has not been collected yet.
    EXPECT_EQ(RuntimeApiGcHandleGetTarget(strong), nullptr);
    testsupport::CollectTwice();
    // The strong handle was the last thing holding the node, so this null shows that the weak
    // handle never counted as a reference.
    EXPECT_EQ(RuntimeApiGcHandleGetTarget(weakToHeld), nullptr);
    RuntimeApiGcHandleFree(weakToGarbage);
    RuntimeApiGcHandleFree(weakToHeld);
    RuntimeApiGcHandleFree(weakToHeld);   // a second free is ignored
}

// Each node is referenced by the other, so neither is ever without a reference. They go only
// because the collector looks at what can be reached from outside the pair.
TEST(CilnatCollector, CyclesAreCollected)
{
    uint32_t weakA = 0, weakB = 0;
    OnTemporaryThread([&] {
        Ref<Node> a = cilnat::NewObject<Node>();
        Ref<Node> b = cilnat::NewObject<Node>();
        a->next = b;
        b->next = a;
        weakA = RuntimeApiGcHandleNewWeak(a.Get(), false);
        weakB = RuntimeApiGcHandleNewWeak(b.Get(), false);
    });
    testsupport::CollectTwice();
    EXPECT_EQ(RuntimeApiGcHandleGetTarget(weakA), nullptr);
    EXPECT_EQ(RuntimeApiGcHandleGetTarget(weakB), nullptr);
    RuntimeApiGcHandleFree(weakA);
    RuntimeApiGcHandleFree(weakB);
}

TEST(CilnatCollector, HandlesAreReusedAndEmptyHandlesReadNull)
{
    // This local keeps the node alive to the end of the test, so no handle here reads null because
    // of a collection.
    Ref<Node> node = cilnat::NewObject<Node>();
    uint32_t h1 = RuntimeApiGcHandleNew(node.Get(), true);
    uint32_t w1 = RuntimeApiGcHandleNewWeak(node.Get(), false);
    // Strong and weak handles are read and freed through the same functions, which are not told
    // the kind, so the two numbers must differ.
    EXPECT_NE(h1, w1);
    EXPECT_NE(h1, UINT32_MAX);
    EXPECT_EQ(RuntimeApiGcHandleGetTarget(h1), node.Get());
    EXPECT_EQ(RuntimeApiGcHandleGetTarget(w1), node.Get());
    RuntimeApiGcHandleFree(h1);
    uint32_t h2 = RuntimeApiGcHandleNew(nullptr, true);
    // The freed number is handed out again, here for a null target. Code that keeps a number after
    // freeing it may therefore reach someone else's handle.
    EXPECT_EQ(h2, h1);
    EXPECT_EQ(RuntimeApiGcHandleGetTarget(h2), nullptr);
    // A number far beyond those handed out here reads null, and freeing it on the next line does
    // nothing.
    EXPECT_EQ(RuntimeApiGcHandleGetTarget(0xFFFFFFF0u), nullptr);
    RuntimeApiGcHandleFree(0xFFFFFFF0u);
    RuntimeApiGcHandleFree(h2);
    RuntimeApiGcHandleFree(w1);
}

TEST(CilnatCollector, FinalizerRunsOnceOnMainThreadOutsideInvokeAfterWeakHandlesClear)
{
    const int id = gNextFinalizerId++;
    uint32_t weak = 0;
    OnTemporaryThread([&] {
        Ref<Finalizable> f = cilnat::NewObject<Finalizable>();
        f->id = id;
        weak = RuntimeApiGcHandleNewWeak(f.Get(), false);
    });
    FinalizerRecord& record = FinalizerRecordFor(id);
    // The collection below runs on this thread, so stale words on its stack must not pass for
    // references to the object.
    testsupport::ClearDeadStack();

    // A collection inside an invoke clears the weak handle but defers the finalizer; the
    // exit of the outermost invoke is the safe point that runs it.
    gWatchedFinalizerId = id;
    RuntimeException* exception = nullptr;
    // The invoked method collects and returns a boxed int, the watched finalizer's count as seen
    // from inside the invoke. It is 0 there and 1 once the call has returned.
    RuntimeObject* seenInside = RuntimeApiInvoke(FindMethod(Shape::StaticClass(), "CollectInside"), nullptr, nullptr, &exception);
    ASSERT_NE(seenInside, nullptr);
    EXPECT_EQ(*static_cast<int32_t*>(RuntimeApiValueUnbox(seenInside)), 0) << "not run inside the invoke";
    ASSERT_EQ(exception, nullptr);
    EXPECT_EQ(RuntimeApiGcHandleGetTarget(weak), nullptr);
    // No RuntimeApiRunFinalizers call comes before this check: leaving the invoke was enough to
    // run the finalizer.
    EXPECT_EQ(record.count.load(), 1);
    EXPECT_TRUE(record.onMainThread.load());
    EXPECT_EQ(record.invokeDepth.load(), 0) << "finalizers never run inside an active invoke";

    // Four more collections in all. A finalizer that was queued again after its run would push the
    // count to 2.
    testsupport::CollectTwice();
    testsupport::CollectTwice();
    EXPECT_EQ(record.count.load(), 1) << "a finalizer runs once";
    RuntimeApiGcHandleFree(weak);
}

TEST(CilnatCollector, FinalizersWaitForTheMainThreadSafePoint)
{
    const int id = gNextFinalizerId++;
    OnTemporaryThread([&] {
        Ref<Finalizable> f = cilnat::NewObject<Finalizable>();
        f->id = id;
    });
    FinalizerRecord& record = FinalizerRecordFor(id);
    // A collection on another thread finds it, but does not run it there.
    OnTemporaryThread([] { RuntimeApiGcCollect(0); });
    // By now the collection has found the object dead, and 0 shows that its finalizer is still
    // waiting. The next call, made on the main thread, runs it.
    EXPECT_EQ(record.count.load(), 0);
    RuntimeApiRunFinalizers();
    EXPECT_EQ(record.count.load(), 1);
    EXPECT_TRUE(record.onMainThread.load());
}

TEST(CilnatCollector, AnExceptionInAFinalizerIsLoggedNotRaised)
{
    // No reference is kept, so the object is garbage as soon as the thread ends.
    OnTemporaryThread([] { cilnat::NewObject<ThrowingFinalizer>(); });
    // The capture must be in place before the collection, since the finalizer runs and its message
    // is logged inside CollectTwice. That call returning normally shows that the exception did not
    // escape.
    LogCapture log;
    testsupport::CollectTwice();
    EXPECT_TRUE(log.Contains(
        "An exception was thrown by the finalizer of 'TestNs.ThrowingFinalizer': System.InvalidOperationException: finalizer failed"));
}

TEST(CilnatCollector, ThreadsAttachAndDetach)
{
    ASSERT_NE(RuntimeApiThreadCurrent(), nullptr) << "the thread that started the runtime is known";
    RuntimeThread* before = nullptr;
    RuntimeThread* attached = nullptr;
    RuntimeThread* again = nullptr;
    // Starts as a value that is not null, so the null expected at the end must have been written
    // by the thread after its detach.
    RuntimeThread* after = reinterpret_cast<RuntimeThread*>(1);
    // A bare std::thread, so that the attach and detach calls under test are the ones made in its
    // body.
    std::thread thread([&] {
        before = RuntimeApiThreadCurrent();
        attached = RuntimeApiThreadAttach(RuntimeApiDomainGet());
        again = RuntimeApiThreadAttach(RuntimeApiDomainGet());
        // An attached thread allocates and the collector sees its stack.
        Ref<Node> n = cilnat::NewObject<Node>();
        // The local n is the only reference to the node. The value still being 5 after the
        // collection shows that this thread's stack was scanned.
        n->value = 5;
        RuntimeApiGcCollect(0);
        EXPECT_EQ(n->value, 5);
        RuntimeApiThreadDetach(attached);
        after = RuntimeApiThreadCurrent();
    });
    // The join has to come before the checks: the thread writes these locals without any lock.
    thread.join();
    EXPECT_EQ(before, nullptr);
    ASSERT_NE(attached, nullptr);
    // A second attach on the same thread returns the record it already has, and the single detach
    // above is enough to undo both.
    EXPECT_EQ(again, attached);
    EXPECT_EQ(attached->domain, RuntimeApiDomainGet());
    EXPECT_EQ(after, nullptr);

    // A thread that ends while attached leaves the collector cleanly.
    std::thread ending([] { RuntimeApiThreadAttach(RuntimeApiDomainGet()); });
    // Joined first, so the collection below runs when the thread is gone without having detached.
    // A collector that still listed it would try to scan a stack that no longer exists.
    ending.join();
    RuntimeApiGcCollect(0);
}

// Four threads make 200 nodes each, which gives the 800 successful handle reads expected at the
// end.
TEST(CilnatCollector, ManyThreadsAllocateConcurrently)
{
    std::vector<std::thread> threads;
    std::atomic<int> ok{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            RuntimeApiThreadAttach(RuntimeApiDomainGet());
            // The head is the one root of this thread's list. Nodes are added at the front, so the
            // chain runs from value 199 down to 0.
            Ref<Node> head;
            for (int i = 0; i < 200; ++i)
            {
                Ref<Node> n = cilnat::NewObject<Node>();
                n->value = i;
                n->next = head;
                head = n;
                uint32_t h = RuntimeApiGcHandleNewWeak(n.Get(), false);
                // The node is on this thread's stack, so its weak handle must not read null, even
                // while the other threads allocate and take or free handles.
                if (RuntimeApiGcHandleGetTarget(h) == n.Get())
                    ok++;
                RuntimeApiGcHandleFree(h);
            }
            int count = 0;
            for (Ref<Node> n = head; n; n = n->next)
                ++count;
            // Walking the whole chain shows that no node was lost or overwritten. Worker threads
            // can record failures with EXPECT.
            EXPECT_EQ(count, 200);
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(ok.load(), 800);
}

TEST(CilnatCollector, StartsWithTheSettingsHeapAndRefusesLaterChanges)
{
    // The runtime started with the default settings: the first collections happen in a heap
    // of that size, not in the collector's own few hundred kilobytes. (Pages the collector
    // has since given back to the system still count as heap.)
    const cilnat::CollectorSettings defaults;
    EXPECT_GE(GC_get_heap_size() + GC_get_unmapped_bytes(), defaults.initialHeapBytes);
    LogCapture log;
    cilnat::CollectorSettings larger;
    // Twice the default size, so the request really differs from what the runtime started with and
    // cannot pass as no change.
    larger.initialHeapBytes = defaults.initialHeapBytes * 2;
    larger.markerThreads = 1;
    EXPECT_FALSE(cilnat::SetCollectorSettings(larger));
    EXPECT_TRUE(log.Contains("The collector has already started; its settings can no longer change.")) << log.Text();
}
