// The rebuild registry over its will-render notice: stage order, parents first, refusals while
// the render stages run, done notices for removed and destroyed elements, caught exceptions
// (done notices included), and the clippers between layout and render stages.
#include "UITestWorld.h"

namespace UITests
{
namespace
{
using Registry = CanvasRebuildRegistry;
using RebuildRegistryTest = UITest;
using Names = std::vector<std::string>;

TEST_F(RebuildRegistryTest, ATwiceRegisteredElementIsRebuiltOncePerStage)
{
    Ref<RecordingElement> element = RecordingElement::Make("e");
    EXPECT_TRUE(Registry::TryRegisterForLayoutRebuild(element));
    EXPECT_FALSE(Registry::TryRegisterForLayoutRebuild(element));
    RunRebuild();
    EXPECT_EQ(Calls(), (Names{"e:0", "e:1", "e:2", "e:layout done"}));
    EXPECT_FALSE(Registry::IsLayoutRebuildRunning());
    EXPECT_FALSE(Registry::IsGraphicRebuildRunning());
    EXPECT_EQ(Registry::get_instance()->LayoutQueue()->Count(), 0);
    EXPECT_EQ(Registry::get_instance()->GraphicQueue()->Count(), 0);
}

TEST_F(RebuildRegistryTest, ParentsAreRebuiltBeforeTheirChildren)
{
    Ref<RectTransform> root = NewRect("Root");
    Ref<RectTransform> child = NewRect("Child", root);
    Ref<RectTransform> grandchild = NewRect("Grandchild", child);
    Registry::RegisterForLayoutRebuild(RecordingElement::Make("deep", grandchild));
    Registry::RegisterForLayoutRebuild(RecordingElement::Make("mid", child));
    Registry::RegisterForLayoutRebuild(RecordingElement::Make("top", root));
    RunRebuild();
    ASSERT_GE(Calls().size(), 3u);
    EXPECT_EQ((Names{Calls()[0], Calls()[1], Calls()[2]}), (Names{"top:0", "mid:0", "deep:0"}));
    EXPECT_EQ(Registry::DepthOf(grandchild), 2);
    EXPECT_EQ(Registry::DepthOf(nullptr), 0);
}

TEST_F(RebuildRegistryTest, GraphicRegistrationIsRefusedOnlyWhileTheRenderStagesRun)
{
    // From a layout stage: accepted and rebuilt in the same run.
    Ref<RecordingElement> late = RecordingElement::Make("late");
    Ref<RecordingElement> layout = RecordingElement::Make("layout");
    layout->registerInStage = 1;
    layout->toRegister = late;
    Registry::RegisterForLayoutRebuild(layout);
    RunRebuild();
    EXPECT_EQ(Calls(), (Names{"layout:0", "layout:1", "register accepted", "layout:2", "layout:layout done", "late:3", "late:4",
                              "late:graphic done"}));

    // From a render stage: logged and refused.
    Calls().clear();
    Ref<RecordingElement> graphic = RecordingElement::Make("graphic");
    graphic->registerInStage = 3;
    graphic->toRegister = RecordingElement::Make("refused");
    Registry::RegisterForGraphicRebuild(graphic);
    RunRebuild();
    EXPECT_EQ(Calls(), (Names{"graphic:3", "register refused", "graphic:4", "graphic:graphic done"}));
    ASSERT_EQ(ErrorLogs().size(), 1u);
    EXPECT_NE(ErrorLogs()[0].find("graphic rebuild"), std::string::npos) << ErrorLogs()[0];
}

TEST_F(RebuildRegistryTest, UnregisteringAndDestroyedElementsStillGetTheirDoneNotices)
{
    Ref<RecordingElement> absent = RecordingElement::Make("absent");
    Registry::UnregisterForRebuild(absent);
    EXPECT_EQ(Calls(), (Names{"absent:layout done", "absent:graphic done"}));

    Calls().clear();
    Ref<RecordingElement> gone = RecordingElement::Make("gone");
    Registry::RegisterForLayoutRebuild(gone);
    Registry::RegisterForGraphicRebuild(gone);
    gone->destroyed = true;
    RunRebuild();
    EXPECT_EQ(Calls(), (Names{"gone:layout done", "gone:graphic done"}));

    // A destroyed engine object is not valid for rebuild: its graphic is dropped unrebuilt.
    Calls().clear();
    Ref<TestGraphic> graphic = NewGraphic("Dropped", nullptr);
    Ref<Component> asComponent = graphic;
    TolvaEngine::Object::DestroyImmediate(asComponent);
    RunRebuild();
    EXPECT_EQ(Calls(), Names{});
}

// Unregistering from inside a run is refused, logged, on the side whose stages run; the other
// side still lets the element go with its done notice.
TEST_F(RebuildRegistryTest, UnregisteringFromInsideARunIsRefusedOnTheRunningSide)
{
    struct Row
    {
        int32_t stage;
        Names expected;
    };
    const Row rows[] = {
        // From a layout stage: the layout side keeps it; the graphic side drops it with its notice.
        {1, {"caller:0", "target:0", "caller:1", "unregister target", "target:graphic done", "target:1", "caller:2", "target:2",
             "caller:layout done", "target:layout done", "caller:3", "caller:4", "caller:graphic done"}},
        // From a render stage: the (idle) layout side sends its notice; the graphic side keeps it.
        {3, {"caller:0", "target:0", "caller:1", "target:1", "caller:2", "target:2", "caller:layout done", "target:layout done",
             "caller:3", "unregister target", "target:layout done", "target:3", "caller:4", "target:4", "caller:graphic done",
             "target:graphic done"}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.stage);
        Calls().clear();
        Record().Clear();
        Ref<RecordingElement> caller = RecordingElement::Make("caller");
        Ref<RecordingElement> target = RecordingElement::Make("target");
        caller->unregisterInStage = row.stage;
        caller->toUnregister = target;
        for (const Ref<RecordingElement>& element : {caller, target})
        {
            Registry::RegisterForLayoutRebuild(element);
            Registry::RegisterForGraphicRebuild(element);
        }
        RunRebuild();
        EXPECT_EQ(Calls(), row.expected);
        ASSERT_EQ(ErrorLogs().size(), 1u);
        EXPECT_NE(ErrorLogs()[0].find("from the rebuild list"), std::string::npos) << ErrorLogs()[0];
        EXPECT_NE(ErrorLogs()[0].find("not supported"), std::string::npos) << ErrorLogs()[0];
        EXPECT_EQ(Registry::get_instance()->LayoutQueue()->Count(), 0);
        EXPECT_EQ(Registry::get_instance()->GraphicQueue()->Count(), 0);
    }
}

TEST_F(RebuildRegistryTest, ThrowingRebuildsAndDoneNoticesLeaveTheNextRunWorking)
{
    Ref<RecordingElement> thrower = RecordingElement::Make("thrower");
    thrower->throwInStage = 1;
    Ref<RecordingElement> other = RecordingElement::Make("other");
    Registry::RegisterForLayoutRebuild(thrower);
    Registry::RegisterForLayoutRebuild(other);
    RunRebuild();
    EXPECT_EQ(Calls(), (Names{"thrower:0", "other:0", "thrower:1", "other:1", "thrower:2", "other:2", "thrower:layout done",
                              "other:layout done"}));
    EXPECT_EQ(Record().loggedExceptions, Names{"System.InvalidOperationException: rebuild failed"});

    // A throwing done notice is logged; the flags and queues are reset and later runs work.
    Calls().clear();
    Record().Clear();
    Ref<RecordingElement> badDone = RecordingElement::Make("badDone");
    badDone->throwOnLayoutDone = true;
    Registry::RegisterForLayoutRebuild(badDone);
    Registry::RegisterForGraphicRebuild(other);
    RunRebuild();
    EXPECT_EQ(Record().loggedExceptions, Names{"System.InvalidOperationException: layout done failed"});
    EXPECT_FALSE(Registry::IsLayoutRebuildRunning());
    EXPECT_EQ(Calls().back(), "other:graphic done");

    Calls().clear();
    Record().Clear();
    Registry::UnregisterForRebuild(other);
    EXPECT_TRUE(ErrorLogs().empty());
    Registry::RegisterForGraphicRebuild(other);
    RunRebuild();
    EXPECT_EQ(Calls(), (Names{"other:layout done", "other:graphic done", "other:3", "other:4", "other:graphic done"}));
}

TEST_F(RebuildRegistryTest, ClippersRunBetweenLayoutAndRenderStagesInRegistrationOrder)
{
    Ref<RecordingClipper> first = cilnat::NewObject<RecordingClipper>(), second = cilnat::NewObject<RecordingClipper>(),
                          third = cilnat::NewObject<RecordingClipper>();
    first->name = Str("first");
    second->name = Str("second");
    third->name = Str("third");
    RectClipperRegistry::Register(first);
    RectClipperRegistry::Register(second);
    RectClipperRegistry::Register(second);
    RectClipperRegistry::Register(third);
    RectClipperRegistry::Register(nullptr);
    Ref<RecordingElement> element = RecordingElement::Make("e");
    Registry::RegisterForLayoutRebuild(element);
    Registry::RegisterForGraphicRebuild(element);
    RunRebuild();
    EXPECT_EQ(Calls(), (Names{"e:0", "e:1", "e:2", "e:layout done", "first:clip", "second:clip", "third:clip", "e:3", "e:4",
                              "e:graphic done"}));

    // Removing the first moves the last into its place.
    Calls().clear();
    RectClipperRegistry::Unregister(first);
    RectClipperRegistry::Unregister(first);
    RunRebuild();
    EXPECT_EQ(Calls(), (Names{"third:clip", "second:clip"}));
    RectClipperRegistry::Unregister(second);
    RectClipperRegistry::Unregister(third);
}
} // namespace
} // namespace UITests
