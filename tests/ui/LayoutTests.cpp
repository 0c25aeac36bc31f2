// Layout rebuilds and queries: the root search, one task per root, the pass orders and the
// combination of sources by priority.
#include "UITestWorld.h"

#include "support/ManagedRaise.h"
#include "ui/layout/LayoutQuery.h"
#include "ui/layout/LayoutRebuildTask.h"

namespace UITests
{
namespace
{
using LayoutTest = UITest;
using Names = std::vector<std::string>;
using Registry = CanvasRebuildRegistry;

// The targets of the queued layout tasks, by name.
Names QueuedRoots()
{
    Names roots;
    Ref<IndexedList<IRebuildElement>> queue = Registry::get_instance()->LayoutQueue();
    for (int32_t i = 0; i < queue->Count(); ++i)
        if (Ref<LayoutRebuildTask> task = cilnat::As<LayoutRebuildTask>(Ref<System::Object>::FromObject((*queue)[i].Object()));
            task.Get() != nullptr)
            roots.push_back(Text(task->Target()->get_name()));
    return roots;
}

TEST_F(LayoutTest, TheRootIsTheHighestParentWithAnActiveGroupDriver)
{
    Ref<RectTransform> grandparent = NewRect("Grandparent");
    Ref<RectTransform> parent = NewRect("Parent", grandparent);
    Ref<RectTransform> element = NewRect("Element", parent);
    Ref<TestGroupDriver> topGroup = Add<TestGroupDriver>(grandparent);
    Add<TestGroupDriver>(parent);
    Add<TestSource>(element);

    LayoutRebuildTask::MarkForRebuild(element);
    EXPECT_EQ(QueuedRoots(), Names{"Grandparent"});
    RunRebuild();

    topGroup->set_enabled(false);
    Calls().clear();
    LayoutRebuildTask::MarkForRebuild(element);
    EXPECT_EQ(QueuedRoots(), Names{"Parent"});
    RunRebuild();

    // No enabled group above and no driver of its own: nothing is queued; with one, itself.
    Ref<RectTransform> lone = NewRect("Lone");
    LayoutRebuildTask::MarkForRebuild(lone);
    EXPECT_EQ(QueuedRoots(), Names{});
    Add<TestSelfDriver>(lone);
    LayoutRebuildTask::MarkForRebuild(lone);
    EXPECT_EQ(QueuedRoots(), Names{"Lone"});
    RunRebuild();
}

TEST_F(LayoutTest, TwoMarksUnderOneRootLeaveOneTask)
{
    Ref<RectTransform> root = NewRect("Root");
    Add<TestGroupDriver>(root);
    Ref<RectTransform> a = NewRect("A", root), b = NewRect("B", root);
    LayoutRebuildTask::MarkForRebuild(a);
    const int32_t activeBefore = LayoutRebuildTask::TaskPool()->activeCount();
    LayoutRebuildTask::MarkForRebuild(b);
    EXPECT_EQ(QueuedRoots(), Names{"Root"});
    // The refused task went straight back to the pool.
    EXPECT_EQ(LayoutRebuildTask::TaskPool()->activeCount(), activeBefore);
    RunRebuild();
    EXPECT_EQ(LayoutRebuildTask::TaskPool()->activeCount(), 0);
}

TEST_F(LayoutTest, InputsFlowFromTheLeavesAndDriversFromTheRoot)
{
    Ref<RectTransform> root = NewRect("Root");
    Add<TestSource>(root);
    Add<TestSelfDriver>(root);
    Add<TestGroupDriver>(root);
    Ref<RectTransform> child = NewRect("Child", root);
    Add<TestSource>(child);
    Add<TestGroupDriver>(child);
    Ref<RectTransform> leaf = NewRect("Leaf", child);
    Add<TestSource>(leaf);
    Add<TestSelfDriver>(leaf);
    // A group driver listed before the self driver still applies after it.
    Add<TestGroupDriver>(leaf);

    LayoutRebuildTask::RebuildNow(root);
    EXPECT_EQ(Calls(), (Names{"Leaf:input x", "Child:input x", "Root:input x", "Root:self x", "Root:group x", "Child:group x",
                              "Leaf:self x", "Leaf:group x", "Leaf:input y", "Child:input y", "Root:input y", "Root:self y",
                              "Root:group y", "Child:group y", "Leaf:self y", "Leaf:group y"}));

    // An object without enabled drivers ends the driver pass; one without enabled sources but
    // with a (disabled) group driver does not end the input pass.
    Calls().clear();
    Ref<RectTransform> top = NewRect("Top");
    Ref<TestGroupDriver> disabled = Add<TestGroupDriver>(top);
    disabled->set_enabled(false);
    Ref<RectTransform> below = NewRect("Below", top);
    Add<TestSource>(below);
    Add<TestSelfDriver>(below);
    LayoutRebuildTask::RebuildNow(top);
    EXPECT_EQ(Calls(), (Names{"Below:input x", "Below:input y"}));

    // Every rebuild gives its task back, and a missing root fails without taking one.
    EXPECT_EQ(LayoutRebuildTask::TaskPool()->activeCount(), 0);
    const testsupport::Raised raised = testsupport::Catch([] { LayoutRebuildTask::RebuildNow(Ref<RectTransform>()); });
    EXPECT_EQ(raised.className, "System.NullReferenceException");
    EXPECT_EQ(LayoutRebuildTask::TaskPool()->activeCount(), 0);
}

TEST_F(LayoutTest, QueriesCombineSourcesByPriorityThenSize)
{
    Ref<RectTransform> rect = NewRect("Sized");
    EXPECT_FLOAT_EQ(LayoutQuery::MinWidth(rect), 0.0f);
    Ref<ILayoutSource> source;
    EXPECT_FLOAT_EQ(LayoutQuery::QueryProperty(rect, &LayoutQuery::SelectMinWidth, 7.0f, source), 7.0f);
    EXPECT_EQ(source.Object(), nullptr);

    Ref<TestSource> low = Add<TestSource>(rect);
    low->minW = 50.0f;
    low->minH = 30.0f;
    Ref<TestSource> high = Add<TestSource>(rect);
    high->minW = 10.0f;
    high->preferredW = 5.0f;
    high->sourcePriority = 1;
    EXPECT_FLOAT_EQ(LayoutQuery::QueryProperty(rect, &LayoutQuery::SelectMinWidth, 0.0f, source), 10.0f);
    EXPECT_EQ(source.Object(), high.Object());
    // Never below the min width.
    EXPECT_FLOAT_EQ(LayoutQuery::PreferredWidth(rect), 10.0f);
    EXPECT_FLOAT_EQ(LayoutQuery::PreferredSize(rect, 0), 10.0f);
    // Axis 2 is vertical: the high source offers no height, so the low one's stands.
    EXPECT_FLOAT_EQ(LayoutQuery::MinSize(rect, 2), 30.0f);

    // Equal priorities: the larger value; a disabled source does not count.
    high->sourcePriority = 0;
    EXPECT_FLOAT_EQ(LayoutQuery::MinWidth(rect), 50.0f);
    low->set_enabled(false);
    EXPECT_FLOAT_EQ(LayoutQuery::MinWidth(rect), 10.0f);
    EXPECT_FLOAT_EQ(LayoutQuery::MinWidth(nullptr), 0.0f);
}

TEST_F(LayoutTest, TheEnginesDrivenPropertiesNoticeQueuesTheRectsLayoutRoot)
{
    Ref<RectTransform> root = NewRect("Root");
    Add<TestGroupDriver>(root);
    Ref<RectTransform> driven = NewRect("Driven", root);
    // Any use of the task class subscribes it to the notice.
    LayoutRebuildTask::RebuildNow(root);
    Calls().clear();
    RectTransform::SendReapplyDrivenProperties(driven);
    EXPECT_EQ(QueuedRoots(), Names{"Root"});
    RunRebuild();
    EXPECT_EQ(Calls(), (Names{"Root:group x", "Root:group y"}));
}
} // namespace
} // namespace UITests
