/*
 * Exercises the two dispatchers that tell systems about transform changes. TransformChangeDispatch
 * keeps pending bits per transform and a queue of hierarchies, which systems collect later;
 * TransformHierarchyChangeDispatch calls its systems back at once with a list. The usual path is
 * to register a system, build a tree, set interest on its transforms, drain what is pending,
 * change something and collect. Both dispatchers are reached through global getters and outlive a
 * test, so the fixture remembers the registered handles and gives them back in TearDown.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <thread>

#include "core/jobs/JobSystem.h"
#include "objects/gameobject/GameObjectTestSupport.h"
#include "support/LogCapture.h"

namespace
{

// Holds the factory that makes the objects and the handles of the registered systems. Going
// through Register or RegisterHierarchy is what gets a system released again; a test that
// registers with the dispatcher directly has to store the handle in the list itself.
class TransformChangeDispatchTest : public testing::Test
{
protected:
    void SetUp() override { ClearTestEvents(); }
    void TearDown() override
    {
        // An empty string means that no hierarchy left by the test breaks an invariant.
        EXPECT_EQ(factory.CheckAllHierarchies(), "");
        // Taken by reference, because UnregisterSystem writes -1 into the handle it is given; a
        // handle that is already -1 is left alone.
        for (int32_t& s : m_Systems)
            GetTransformChangeDispatch().UnregisterSystem(s);
        for (int32_t& s : m_HierarchySystems)
            GetTransformHierarchyChangeDispatch().UnregisterSystem(s);
        // Takes out a runner the test may have set, so the next test starts without it.
        SetTransformDispatchJobRunner(TransformDispatchJobRunner{nullptr, nullptr, 0});
    }
    int32_t Register(uint32_t kinds)
    {
        int32_t s = GetTransformChangeDispatch().RegisterSystem(kinds);
        m_Systems.push_back(s);
        return s;
    }
    int32_t RegisterHierarchy(uint32_t kinds, TransformHierarchyChangeCallback callback)
    {
        int32_t s = GetTransformHierarchyChangeDispatch().RegisterSystem(kinds, callback);
        m_HierarchySystems.push_back(s);
        return s;
    }
    // Follows nextIndices from slot 0 until a negative index, so the whole hierarchy is covered
    // whichever of its transforms is passed in. Transforms added afterwards are not included and
    // need another call.
    static void Interest(Transform& root, int32_t system)
    {
        TransformHierarchy* h = root.GetHierarchy();
        for (int32_t s = 0; s >= 0; s = h->nextIndices[s])
            GetTransformChangeDispatch().SetSystemInterested(h, uint32_t(s), system, true);
    }
    // The same walk as Interest, for the dispatcher that calls back.
    static void HierarchyInterest(Transform& root, int32_t system)
    {
        TransformHierarchy* h = root.GetHierarchy();
        for (int32_t s = 0; s >= 0; s = h->nextIndices[s])
            TransformHierarchyChangeDispatch::SetSystemInterested(h, uint32_t(s), system, true);
    }
    // Returns the number of changed transforms and clears this system's bits, so tests also call
    // it to throw away what their set-up left pending.
    static uint32_t Collect(int32_t system)
    {
        dynamic_array<TransformAccess> out;
        return GetTransformChangeDispatch().GetAndClearChangedTransforms(system, out);
    }
    // A root with `n` - 1 children.
    GameObject& MakeTree(const char* name, int n)
    {
        GameObject& root = factory.Make(name);
        // Room for all n, root included, is made before the first leaf joins; with n = 1 the loop
        // below adds none.
        root.GetTransform().ReserveHierarchyCapacity(uint32_t(n));
        for (int i = 1; i < n; ++i)
            factory.Make("leaf", &root.GetTransform(), false);
        return root;
    }

    // Shared body of the two tests that run passes on several threads. Some of 23 trees are moved,
    // system a collects first and b second, and the queue is checked between the two and at the
    // end.
    void RunScenario()
    {
        const int32_t a = Register(1u << kInterestPosition);
        const int32_t b = Register(1u << kInterestPosition);
        std::vector<GameObject*> roots;
        for (int i = 0; i < 23; ++i)
        {
            // Tree sizes run 1, 2, 3, 4 and start over. System a watches every tree, b only trees
            // 0, 3, 6 and so on up to 21.
            roots.push_back(&MakeTree("T", 1 + i % 4));
            Interest(roots.back()->GetTransform(), a);
            if (i % 3 == 0)
                Interest(roots.back()->GetTransform(), b);
        }
        Collect(a);
        Collect(b);
        uint32_t expectedA = 0, expectedB = 0;
        for (int i = 0; i < 23; ++i)
        {
            if (i % 2 == 0)
                continue;
            roots[size_t(i)]->GetTransform().SetLocalPosition(Vector3f(float(i), 0, 0));
            // Moving a root marks its whole tree, so 1 + i % 4 transforms are expected. Over the
            // odd trees that makes 32 for a, and 4 + 2 + 4 + 2 = 12 for b from trees 3, 9, 15 and
            // 21.
            expectedA += 1 + uint32_t(i % 4);
            if (i % 3 == 0)
                expectedB += 1 + uint32_t(i % 4);
        }
        TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
        EXPECT_EQ(Collect(a), expectedA);
        // Trees 3, 9, 15 and 21 still hold b's bits and stay queued. When finished hierarchies are
        // taken out, the queueIndex of those that stay must match their new places.
        for (size_t q = 0; q < dispatch.GetQueueSize(); ++q)
            EXPECT_EQ(dispatch.GetQueuedHierarchy(q)->queueIndex, int32_t(q));
        // Counts from the other side: a hierarchy dropped from the queue must have a negative
        // index, or this count would exceed the queue's size.
        EXPECT_EQ(dispatch.GetQueueSize(), size_t(std::count_if(roots.begin(), roots.end(), [&](GameObject* go) {
                      return go->GetTransform().GetHierarchy()->queueIndex >= 0;
                  })));
        EXPECT_EQ(Collect(b), expectedB);
        EXPECT_EQ(dispatch.GetQueueSize(), 0u);
    }

    GameObjectFactory factory;
    TestSceneServices scene;
    std::vector<int32_t> m_Systems;
    std::vector<int32_t> m_HierarchySystems;
};

TEST_F(TransformChangeDispatchTest, The65thSystemIsRefused)
{
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    // Some bits may be taken before the test starts, so the loop fills only what is left of the
    // 64.
    const int already = __builtin_popcountll(dispatch.GetUsedSystems());
    for (int i = already; i < 64; ++i)
        ASSERT_GE(Register(1), 0);
    {
        LogCapture log;
        EXPECT_EQ(dispatch.RegisterSystem(1), -1);
        EXPECT_EQ(log.Count("Only up to 64 systems are supported in TransformChangeDispatch"), 1u) << log.Text();
    }
    // The freed bit is the next one handed out, the lowest free one.
    int32_t freed = m_Systems[3];
    // Kept apart, since the call below sets the stored handle to -1.
    const int32_t freedIndex = freed;
    dispatch.UnregisterSystem(m_Systems[3]);
    EXPECT_EQ(m_Systems[3], -1);
    // The interest masks must lose the bit too, or the next owner of the index would hear kinds it
    // did not ask for.
    EXPECT_EQ(dispatch.GetSystemMaskForInterests(1) & (uint64_t(1) << freedIndex), 0u);
    // The handle goes back into the list so that TearDown releases it. The other 63 bits are in
    // use, so the freed one is the only choice.
    m_Systems[3] = dispatch.RegisterSystem(2);
    EXPECT_EQ(m_Systems[3], freedIndex);
    // A handle of -1 is accepted and stays -1, which lets TearDown pass on handles that hold no
    // system.
    int32_t none = -1;
    dispatch.UnregisterSystem(none);
    EXPECT_EQ(none, -1);
}

TEST_F(TransformChangeDispatchTest, The32ndHierarchySystemIsRefused)
{
    TransformHierarchyChangeDispatch& dispatch = GetTransformHierarchyChangeDispatch();
    const int already = __builtin_popcount(dispatch.GetUsedSlots());
    // The callbacks do nothing, as only the number of registrations matters here.
    for (int i = already; i < 31; ++i)
        ASSERT_GE(RegisterHierarchy(4, [](const TransformAccess*, uint32_t) {}), 0);
    LogCapture log;
    EXPECT_EQ(dispatch.RegisterSystem(4, [](const TransformAccess*, uint32_t) {}), -1);
    EXPECT_EQ(log.Count("TransformHierarchyChangeDispatch only supports up to 31 systems"), 1u) << log.Text();
}

TEST_F(TransformChangeDispatchTest, OwnFlagChangesAloneDoNotQueue)
{
    GameObject& go = factory.Make("Own");
    Transform& t = go.GetTransform();
    // Making the object may have left the own-change bit set. Clearing it first lets the check
    // below prove that this move set it.
    Collect(gOwnChangeFlagSystem);
    t.SetLocalPosition(Vector3f(1, 0, 0));
    EXPECT_NE(t.GetHierarchy()->changeMasks[0] & GetOwnChangeFlagMask(), 0u);
    // The bit is recorded, yet it alone does not put the hierarchy into the queue, so the index
    // stays -1.
    EXPECT_EQ(t.GetHierarchy()->queueIndex, -1);
}

TEST_F(TransformChangeDispatchTest, EachSystemCollectsItsOwnChanges)
{
    // Two systems with the same interest, so one change sets a separate bit for each of them.
    const int32_t a = Register(1u << kInterestPosition);
    const int32_t b = Register(1u << kInterestPosition);
    GameObject& root = MakeTree("Tree", 3);
    Interest(root.GetTransform(), a);
    Interest(root.GetTransform(), b);
    Collect(a);
    Collect(b);
    // The second leaf has no children, so exactly one transform changes.
    root.GetTransform().GetChild(1).SetLocalPosition(Vector3f(1, 1, 1));
    TransformHierarchy* h = root.GetTransform().GetHierarchy();
    dynamic_array<TransformAccess> out;
    EXPECT_EQ(GetTransformChangeDispatch().GetAndClearChangedTransforms(a, out), 1u);
    EXPECT_EQ(out[0], root.GetTransform().GetChild(1).GetTransformAccess());
    // B's bits stay and keep the hierarchy queued.
    EXPECT_GE(h->queueIndex, 0);
    // A second collect finds nothing, as the first one took a's bit.
    EXPECT_EQ(GetTransformChangeDispatch().GetAndClearChangedTransforms(a, out), 0u);
    dynamic_array<uint64_t> masks;
    // The mask form also clears what it returns, and it reports for each transform which of the
    // asked systems had a bit. With b's bit gone nothing is pending, and the hierarchy leaves the
    // queue.
    EXPECT_EQ(GetTransformChangeDispatch().GetChangedTransformsForSystemMask(uint64_t(1) << b, out, masks), 1u);
    EXPECT_EQ(masks[0], uint64_t(1) << b);
    EXPECT_EQ(h->queueIndex, -1);
    EXPECT_FALSE(GetTransformChangeDispatch().AnyTransformChanged((uint64_t(1) << a) | (uint64_t(1) << b)));
    root.GetTransform().SetLocalScale(Vector3f(2, 2, 2));
    EXPECT_TRUE(GetTransformChangeDispatch().AnyTransformChanged(uint64_t(1) << a));
    // Asking consumes the changes of the system asked for, so the same question gives true and
    // then false.
    EXPECT_FALSE(GetTransformChangeDispatch().AnyTransformChanged(uint64_t(1) << a));
}

// A tree whose depth-first chain leaves slot order (a child added later under an earlier
// child takes the next free slot but follows that child): marking a subtree and collecting
// the changes follow the chain, not the slot numbers.
TEST_F(TransformChangeDispatchTest, MarkingAndCollectingFollowTheChainOutOfSlotOrder)
{
    const int32_t system = Register(1u << kInterestPosition);
    GameObject& root = factory.Make("Root");
    root.GetTransform().ReserveHierarchyCapacity(8);
    GameObject& a = factory.Make("A", &root.GetTransform());
    GameObject& b = factory.Make("B", &root.GetTransform());
    GameObject& c = factory.Make("C", &root.GetTransform());
    // D and E are made after B and C but sit under A, so the chain runs 0, 1, 4, 5, 2, 6, 3 while
    // the slots count up by creation.
    GameObject& d = factory.Make("D", &a.GetTransform());
    GameObject& e = factory.Make("E", &d.GetTransform());
    GameObject& f = factory.Make("F", &b.GetTransform());
    TransformHierarchy* h = root.GetTransform().GetHierarchy();
    ASSERT_EQ(CheckTransformHierarchyInvariants(h), "");
    Interest(root.GetTransform(), system);
    Collect(system);
    const auto slot = [](GameObject& go) { return go.GetTransform().GetHierarchyIndex(); };
    // Slots in creation order, the chain in tree order.
    ASSERT_EQ(std::vector<uint32_t>({slot(a), slot(b), slot(c), slot(d), slot(e), slot(f)}),
              std::vector<uint32_t>({1, 2, 3, 4, 5, 6}));
    struct Case
    {
        const char* moved;
        GameObject* go;
        std::vector<uint32_t> expected; // slots in chain order
    };
    const Case cases[] = {
        {"Root", &root, {0, 1, 4, 5, 2, 6, 3}},
        {"A", &a, {1, 4, 5}},
        {"D", &d, {4, 5}},
        {"B", &b, {2, 6}},
        {"C", &c, {3}},
        {"E", &e, {5}},
    };
    float x = 1.0f;
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.moved);
        k.go->GetTransform().SetLocalPosition(Vector3f(x, 0, 0));
        x += 1.0f;
        std::vector<uint32_t> marked;
        // Seven slots are in use: 0 for the root and 1 to 6 for the others.
        for (uint32_t s = 0; s < 7; ++s)
            if (h->changeMasks[s] & (uint64_t(1) << system))
                marked.push_back(s);
        // The scan above goes by slot number, so it is compared with a sorted list, while the
        // collected order below is compared with the chain as it stands. For the root that is 0 to
        // 6 here and 0, 1, 4, 5, 2, 6, 3 there.
        std::vector<uint32_t> sortedExpected = k.expected;
        std::sort(sortedExpected.begin(), sortedExpected.end());
        EXPECT_EQ(marked, sortedExpected);
        dynamic_array<TransformAccess> out;
        // Collecting also clears the bits, so the next case starts with none of this system's set.
        ASSERT_EQ(GetTransformChangeDispatch().GetAndClearChangedTransforms(system, out), uint32_t(k.expected.size()));
        std::vector<uint32_t> collected;
        for (const TransformAccess& access : out)
        {
            EXPECT_EQ(access.hierarchy, h);
            collected.push_back(access.index);
        }
        EXPECT_EQ(collected, k.expected);
    }
}

TEST_F(TransformChangeDispatchTest, ChangesArriveInBatchesOf32)
{
    const int32_t system = Register(1u << kInterestPosition);
    GameObject& root = MakeTree("Big", 70);
    Interest(root.GetTransform(), system);
    Collect(system);
    root.GetTransform().SetLocalPosition(Vector3f(0, 0, 1));
    std::vector<uint32_t> sizes;
    int completions = 0;
    // The callbacks are plain function pointers and cannot capture, so the results travel through
    // the user pointer to this struct.
    struct Pass
    {
        std::vector<uint32_t>* sizes;
        int* completions;
    } pass{&sizes, &completions};
    GetTransformChangeDispatch().IterateChangedTransforms(
        uint64_t(1) << system,
        [](void* user, uint32_t, const TransformAccess*, const uint64_t*, uint32_t count) {
            static_cast<Pass*>(user)->sizes->push_back(count);
        },
        &pass, [](void* user) { ++*static_cast<Pass*>(user)->completions; });
    // The 70 transforms of one hierarchy come as 32 + 32 + 6; the last batch is delivered although
    // it is not full.
    EXPECT_EQ(sizes, (std::vector<uint32_t>{32, 32, 6}));
    EXPECT_EQ(completions, 1);
    // Nothing pending: the completion still runs once.
    GetTransformChangeDispatch().IterateChangedTransforms(uint64_t(1) << system, nullptr, &pass,
                                                          [](void* user) { ++*static_cast<Pass*>(user)->completions; });
    // That second call passes a null batch callback, which works because no batch is left to
    // deliver.
    EXPECT_EQ(completions, 2);
}

// Many queued hierarchies, passes over some systems, with the ranges run concurrently:
// every change is collected once and the queue is compacted with correct positions.
TEST_F(TransformChangeDispatchTest, ParallelPassesCompactTheQueue)
{
    // Runs each range on a thread of its own. The jobs share userData, so the runner returns only
    // after all of them have joined; a std::thread destroyed while still joinable would also end
    // the program.
    SetTransformDispatchJobRunner(TransformDispatchJobRunner{
        [](void*, void (*job)(void*, uint32_t), void* userData, uint32_t jobCount) {
            std::vector<std::thread> threads;
            for (uint32_t i = 0; i < jobCount; ++i)
                threads.emplace_back(job, userData, i);
            for (std::thread& t : threads)
                t.join();
        },
        nullptr, 5});
    RunScenario();
}

TEST_F(TransformChangeDispatchTest, PassesRunOnTheJobSystemsWorkers)
{
    // The test creates and shuts down the main queue itself, so none may exist yet.
    ASSERT_EQ(GetJobQueue(), nullptr);
    CreateMainJobQueue("Tolva Job System", "Worker Thread", 3);
    // RunScenario uses only EXPECT checks, so a failed one still reaches the shutdown below.
    RunScenario();
    ShutdownJobSystem();
    CleanupJobSystem();
}

TEST_F(TransformChangeDispatchTest, LateSystemsMissTheHierarchysInterestCopiesUntilRefreshed)
{
    GameObject& early = factory.Make("Early");
    // Room for four is made first, so that Mover can later join this hierarchy without a new one
    // being built; the check against h below depends on it.
    early.GetTransform().ReserveHierarchyCapacity(4);
    // Registered after Early's hierarchy exists, which is why that hierarchy's interest copies
    // lack the new bit.
    const int32_t late = Register((1u << kInterestPosition) | (1u << kInterestParent));
    GameObject& mover = factory.Make("Mover");
    Interest(mover.GetTransform(), late);
    Collect(late);
    TransformHierarchy* h = early.GetTransform().GetHierarchy();
    EXPECT_EQ(h->positionInterest & (uint64_t(1) << late), 0u);
    // Re-parenting marks with the dispatch's own masks: the moved interest bit is seen.
    ASSERT_TRUE(mover.GetTransform().SetParent(&early.GetTransform(), kLocalPositionStays));
    ASSERT_EQ(mover.GetTransform().GetHierarchy(), h);
    // Only Mover has interest, so one transform is reported and Early is not.
    EXPECT_EQ(Collect(late), 1u);
    // The local setters use the hierarchy's copies, which lack the late system.
    mover.GetTransform().SetLocalPosition(Vector3f(1, 0, 0));
    EXPECT_EQ(Collect(late), 0u);
    // Setting interest also refreshes the hierarchy's copies, so the same setter that went unheard
    // above is heard from here on.
    GetTransformChangeDispatch().SetSystemInterested(h, mover.GetTransform().GetHierarchyIndex(), late, true);
    EXPECT_NE(h->positionInterest & (uint64_t(1) << late), 0u);
    mover.GetTransform().SetLocalPosition(Vector3f(2, 0, 0));
    EXPECT_EQ(Collect(late), 1u);
    // Losing interest clears a pending bit.
    mover.GetTransform().SetLocalPosition(Vector3f(3, 0, 0));
    GetTransformChangeDispatch().SetSystemInterested(h, mover.GetTransform().GetHierarchyIndex(), late, false);
    EXPECT_FALSE(GetTransformChangeDispatch().IsSystemInterested(h, mover.GetTransform().GetHierarchyIndex(), late));
    EXPECT_EQ(Collect(late), 0u);
}

// Hierarchy callbacks get no user pointer, so the deliveries are gathered in a global.
std::vector<std::vector<TransformAccess>> gDeliveredChanges;
// Copies the entries, as the list can live on the dispatcher's stack and be gone once the callback
// returns.
void RecordDelivery(const TransformAccess* entries, uint32_t count) { gDeliveredChanges.emplace_back(entries, entries + count); }

TEST_F(TransformChangeDispatchTest, HierarchyChangeListsUpTo124LiveOnTheStack)
{
    RegisterHierarchy(kHierarchyRebuilt, &RecordDelivery);
    const int32_t system = m_HierarchySystems.back();
    TransformHierarchyChangeDispatch& dispatch = GetTransformHierarchyChangeDispatch();
    // Both sides of the limit: 124 entries stay on the stack, 125 need an allocation.
    for (int n : {124, 125})
    {
        GameObject& root = MakeTree("Wide", n);
        HierarchyInterest(root.GetTransform(), system);
        // Drops anything delivered earlier, so the dispatch below must account for exactly one
        // list, holding the whole tree from slot 0.
        gDeliveredChanges.clear();
        dispatch.DispatchToSubtree(root.GetTransform().GetHierarchy(), 0, kHierarchyRebuilt);
        ASSERT_EQ(gDeliveredChanges.size(), 1u);
        EXPECT_EQ(gDeliveredChanges[0].size(), size_t(n));
        EXPECT_EQ(dispatch.LastListWasAllocated(), n > 124) << n;
        factory.DestroyTree(root);
    }
}

TEST_F(TransformChangeDispatchTest, HierarchyChangeKinds)
{
    std::map<std::string, std::vector<size_t>> byKind;
    // Static, so the lambdas can use it without a capture and still turn into function pointers.
    // It outlives the test body, hence the clear.
    static std::vector<std::pair<int, size_t>> log;
    log.clear();
    // Each callback notes its kind's number and the length of its list, so the log also shows the
    // order of the calls.
    RegisterHierarchy(kHierarchyRebuilt, [](const TransformAccess*, uint32_t n) { log.push_back({1, n}); });
    const int32_t rebuilt = m_HierarchySystems.back();
    RegisterHierarchy(kHierarchyChildrenChanged, [](const TransformAccess*, uint32_t n) { log.push_back({2, n}); });
    const int32_t children = m_HierarchySystems.back();
    RegisterHierarchy(kHierarchyReparented, [](const TransformAccess*, uint32_t n) { log.push_back({4, n}); });
    const int32_t reparented = m_HierarchySystems.back();
    RegisterHierarchy(kHierarchyRemoved, [](const TransformAccess*, uint32_t n) { log.push_back({8, n}); });
    const int32_t removed = m_HierarchySystems.back();

    GameObject& root = factory.Make("Root");
    GameObject& a = factory.Make("A", &root.GetTransform());
    GameObject& b = factory.Make("B", &a.GetTransform());
    GameObject& other = factory.Make("Other");
    // Spare room is made before interest is set, because a rebuild during the moves would add kind
    // 1 entries to the log.
    root.GetTransform().ReserveHierarchyCapacity(8);
    other.GetTransform().ReserveHierarchyCapacity(4);
    for (Transform* t : {&root.GetTransform(), &other.GetTransform()})
        for (int32_t s : {rebuilt, children, reparented, removed})
            HierarchyInterest(*t, s);

    // Within one hierarchy: kind 4 for the moved subtree, 2 for both parents' chains.
    log.clear();
    ASSERT_TRUE(b.GetTransform().SetParent(&root.GetTransform(), kLocalPositionStays));
    // B moves alone. The old parent's chain is A and Root, two entries, and the new parent's chain
    // is Root by itself.
    EXPECT_EQ(log, (std::vector<std::pair<int, size_t>>{{4, 1}, {2, 2}, {2, 1}}));
    // Into another hierarchy: kind 5 reaches the kind-1 and kind-4 systems.
    log.clear();
    ASSERT_TRUE(a.GetTransform().SetParent(&other.GetTransform(), kLocalPositionStays));
    // B has left A, so the moved subtree is one transform, heard by two systems. Root and Other
    // then each form a parent chain of one.
    EXPECT_EQ(log, (std::vector<std::pair<int, size_t>>{{1, 1}, {4, 1}, {2, 1}, {2, 1}}));
    // Rebuilding: kind 1 for the whole hierarchy.
    log.clear();
    other.GetTransform().ReallocateHierarchy(16);
    // Other and A now share the hierarchy, hence 2.
    EXPECT_EQ(log, (std::vector<std::pair<int, size_t>>{{1, 2}}));
    // Destruction: 8 for the subtree, then 2 for the parent chain.
    log.clear();
    factory.DestroyTree(a);
    // The chain above A is Other alone.
    EXPECT_EQ(log, (std::vector<std::pair<int, size_t>>{{8, 1}, {2, 1}}));
}

// Which interest kinds each setter marks: a position system hears every move, a rotation
// system rotations and scale changes, a scale system only scale changes; an unchanged value
// marks nothing, and the mark-only setters add the caller's system mask without queuing.
TEST_F(TransformChangeDispatchTest, EachSetterMarksItsInterestKinds)
{
    const int32_t position = Register(1u << kInterestPosition);
    const int32_t rotation = Register(1u << kInterestRotation);
    const int32_t scale = Register(1u << kInterestScale);
    // The plain setters in the table do not mark this kind; its bit arrives only through the mask
    // that the mark-only rows pass in.
    const int32_t extra = Register(1u << kInterestAnimationMark);
    // Each row makes one change and lists what it should give. Rows that pass a rotation or scale
    // equal to the current one check that the parts are compared separately: a TRS with only a new
    // position gives 1, 0, 0, 0.
    const struct
    {
        const char* label;
        void (*change)(Transform&, uint64_t extraMask);
        bool queues;
        // The object has no children, so every count is 0 or 1.
        uint32_t marked[4]; // position, rotation, scale, extra
    } rows[] = {
        {"local position", [](Transform& t, uint64_t) { t.SetLocalPosition(Vector3f(1, 0, 0)); }, true, {1, 0, 0, 0}},
        {"local rotation", [](Transform& t, uint64_t) { t.SetLocalRotation(Quaternionf(0, 0, 1, 1)); }, true, {1, 1, 0, 0}},
        {"local scale", [](Transform& t, uint64_t) { t.SetLocalScale(Vector3f(2, 1, 1)); }, true, {1, 1, 1, 0}},
        {"same local scale", [](Transform& t, uint64_t) { t.SetLocalScale(Vector3f(1, 1, 1)); }, false, {0, 0, 0, 0}},
        {"world position", [](Transform& t, uint64_t) { t.SetPosition(Vector3f(0, 3, 0)); }, true, {1, 0, 0, 0}},
        {"world rotation", [](Transform& t, uint64_t) { t.SetRotation(Quaternionf(1, 0, 0, 1)); }, true, {1, 1, 0, 0}},
        {"position and same rotation",
         [](Transform& t, uint64_t) { t.SetPositionAndRotation(Vector3f(0, 0, 4), Quaternionf(0, 0, 0, 1)); }, true, {1, 0, 0, 0}},
        {"position and rotation",
         [](Transform& t, uint64_t) { t.SetPositionAndRotation(Vector3f(0, 0, 4), Quaternionf(0, 1, 0, 1)); }, true, {1, 1, 0, 0}},
        {"TRS, scale only",
         [](Transform& t, uint64_t) { t.SetLocalTRS(Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 5)); }, true, {1, 1, 1, 0}},
        {"TRS, position only",
         [](Transform& t, uint64_t) { t.SetLocalTRS(Vector3f(5, 0, 0), Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1)); }, true, {1, 0, 0, 0}},
        {"rotate around", [](Transform& t, uint64_t) { t.RotateAround(Vector3f(0, 0, 1), 1.0f); }, true, {1, 1, 0, 0}},
        {"mark-only position",
         [](Transform& t, uint64_t m) { t.SetLocalPositionAndMarkChanged(Vector3f(1, 0, 0), m); }, false, {1, 0, 0, 1}},
        {"mark-only rotation",
         [](Transform& t, uint64_t m) { t.SetLocalRotationAndMarkChanged(Quaternionf(0, 0, 1, 1), m); }, false, {1, 1, 0, 1}},
        {"mark-only scale", [](Transform& t, uint64_t m) { t.SetLocalScaleAndMarkChanged(Vector3f(3, 3, 3), m); }, false, {1, 1, 1, 1}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.label);
        // A new object for each row, so no row starts from a value set by another.
        GameObject& go = factory.Make(row.label);
        Transform& t = go.GetTransform();
        for (int32_t system : {position, rotation, scale, extra})
        {
            Interest(t, system);
            Collect(system);
        }
        // The hierarchy must be out of the queue before the change, or the check on row.queues
        // could pass without the setter doing anything.
        ASSERT_EQ(t.GetHierarchy()->queueIndex, -1);
        row.change(t, uint64_t(1) << extra);
        EXPECT_EQ(t.GetHierarchy()->queueIndex >= 0, row.queues);
        // The mark-only setters leave the queuing to their caller.
        QueueTransformHierarchyChanges(&t);
        // Each Collect clears only its own system's bits, so an earlier one takes nothing from a
        // later one.
        const uint32_t collected[4] = {Collect(position), Collect(rotation), Collect(scale), Collect(extra)};
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(collected[k], row.marked[k]) << "system " << k;
    }
}
}
