// The event system: which system is current, module choice and activation, the selection and
// its events, and the order of hits from several raycasters.
#include "EventTestKit.h"

#include <limits>


namespace UITests
{
namespace
{
using Names = std::vector<std::string>;

// Each test drives Update by hand. Its modules log contract calls under the name of their object,
// so the expected lists show both which system acted and in what order.
class SystemFixture : public EventTest
{
protected:
    // A system whose one module is a counting module.
    Ref<EventSystem> CountingSystem(const char* name, bool wants)
    {
        Ref<TolvaEngine::GameObject> go = NewPlain(name);
        Ref<EventSystem> system = Add<EventSystem>(go->get_transform());
        Ref<CountingModule> module = Add<CountingModule>(go->get_transform());
        // With wants false the module's WantsActivation answers false, which leaves just the
        // fallback choice of a supported module to activate it.
        module->wants = wants;
        return system;
    }
    Ref<TolvaEngine::Camera> CameraAtDepth(const char* name, float depth)
    {
        Ref<TolvaEngine::Camera> camera = NewCamera(name);
        SetCameraDepth(camera, depth);
        return camera;
    }
};

TEST_F(SystemFixture, OnlyTheCurrentSystemProcessesAndCurrentFollowsTheList)
{
    // The list of systems is static state, so this holds only if earlier tests left no enabled
    // system behind.
    EXPECT_TRUE(EventSystem::get_current() == nullptr);
    Ref<EventSystem> a = CountingSystem("A", true);
    Ref<EventSystem> b = CountingSystem("B", true);
    // The system enabled first keeps the front place; adding a second does not displace it.
    EXPECT_TRUE(EventSystem::get_current() == a);
    // In round one A activates its module and in round two A processes it. B is updated in both
    // rounds but is not current, so four updates leave two entries.
    for (int frame = 0; frame < 2; ++frame)
    {
        a->Update();
        b->Update();
    }
    // The activating frame processes nothing.
    EXPECT_EQ(Calls(), (Names{"A:activate", "A:process"}));

    Calls().clear();
    // Moving B to the front does not deactivate A's module: no "A:deactivate" is expected below.
    // B's module has not been activated yet, so its first update activates and its second
    // processes.
    EventSystem::set_current(b);
    a->Update();
    b->Update();
    b->Update();
    EXPECT_EQ(Calls(), (Names{"B:activate", "B:process"}));

    // Setting a system that is not enabled changes nothing; disabling the front one promotes
    // the next.
    EventSystem::set_current(nullptr);
    EXPECT_TRUE(EventSystem::get_current() == b);
    EventSystem::set_current(a);
    Calls().clear();
    // A's module has stayed active since the first loop, although B was current in between, so
    // disabling A still yields its single deactivate entry.
    a->set_enabled(false);
    EXPECT_TRUE(EventSystem::get_current() == b);
    EXPECT_EQ(Calls(), Names{"A:deactivate"});
}

TEST_F(SystemFixture, ASupportedModuleIsActivatedEvenWhenItDoesNotAskToBe)
{
    Ref<EventSystem> system = CountingSystem("S", false);
    EXPECT_TRUE(system->get_activeModule() == nullptr);
    // The query must also answer when there is no active module. It is asked again at the end with
    // one active, where CountingModule has no override and the inherited answer shows.
    EXPECT_FALSE(system->IsPointerOverObject());
    system->Update();
    EXPECT_FALSE(system->get_activeModule() == nullptr);
    system->Update();
    EXPECT_EQ(Calls(), (Names{"S:activate", "S:process"}));
    EXPECT_FALSE(system->IsPointerOverObject());
}

TEST_F(SystemFixture, SelectionChangesSendDeselectThenSelectOnce)
{
    Ref<EventSystem> system = CountingSystem("S", false);
    Ref<TolvaEngine::GameObject> a = NewPlain("A");
    Ref<TolvaEngine::GameObject> b = NewPlain("B");
    Add<SelectRecorder>(a->get_transform());
    Add<SelectRecorder>(b->get_transform());

    // Traced: the first call sends A a select, the repeat sends nothing, the move to B sends A's
    // deselect before B's select, and null sends only B's deselect.
    system->SetSelectedGameObject(a);
    system->SetSelectedGameObject(a);
    system->SetSelectedGameObject(b);
    system->SetSelectedGameObject(nullptr);
    EXPECT_EQ(Calls(), (Names{"A:select", "A:deselect", "B:select", "B:deselect"}));
    EXPECT_TRUE(system->get_currentSelectedGameObject() == nullptr);

    // A select receiver that selects again is refused; the selection stays.
    Calls().clear();
    // The key pairs the component's address with the event name, just as Note looks it up. The
    // hook runs inside A's select delivery, while the selection change is still in progress.
    ReceiverHooks()[{a->GetComponent<SelectRecorder>().Get(), "select"}] = [&] { system->SetSelectedGameObject(b); };
    system->SetSelectedGameObject(a);
    EXPECT_TRUE(system->get_currentSelectedGameObject() == a);
    // The refused call must have no effect on either side: A gets no deselect and B gets no
    // select.
    EXPECT_EQ(Calls(), Names{"A:select"});
    EXPECT_EQ(ErrorLogs(), Names{"Cannot select B while the selection is being changed."});
    // The guard flag has to be released after the refused call too, or later selections would be
    // refused as well.
    EXPECT_FALSE(system->get_isSelecting());
}

TEST_F(SystemFixture, FocusIsKeptFromTheFocusMessage)
{
    Ref<EventSystem> system = CountingSystem("S", false);
    EXPECT_TRUE(system->get_appFocused());
    system->OnApplicationFocus(false);
    EXPECT_FALSE(system->get_appFocused());
    // This platform's family is 0: focus never pauses the standalone module.
    Ref<EventSystem> standalone = NewSystem("Standalone");
    // Focus is taken away before the module has ever run, so both updates below happen unfocused.
    standalone->OnApplicationFocus(false);
    Ref<TolvaEngine::GameObject> button = NewPlain("B");
    Add<PressRecorder>(button->get_transform());
    Add<ScriptedRaycaster>(NewPlain("Ray")->get_transform());
    ScriptedHits()["Ray"] = {{button, 1.0f, 0}};
    // "S" was created first and is still current; without this switch the standalone system's
    // updates would do nothing.
    EventSystem::set_current(standalone);
    // The touch stays scripted over both updates. The first merely activates the module and the
    // second processes the touch, hence one "down".
    ScriptedInput::Get().touches = {MakeTouch(1, Vector2(1.0f, 1.0f), TouchPhase::Began)};
    standalone->Update();
    standalone->Update();
    EXPECT_EQ(Calls(), Names{"B:down"});
}

TEST_F(SystemFixture, HitsAreOrderedByCameraDepthThenDistanceThenAppendOrder)
{
    Ref<EventSystem> system = CountingSystem("S", false);
    Ref<TolvaEngine::GameObject> near = NewPlain("Near");
    Ref<TolvaEngine::GameObject> far = NewPlain("Far");
    Ref<TolvaEngine::GameObject> tie = NewPlain("Tie");
    Ref<ScriptedRaycaster> low = Add<ScriptedRaycaster>(NewPlain("Low")->get_transform());
    Ref<ScriptedRaycaster> high = Add<ScriptedRaycaster>(NewPlain("High")->get_transform());
    low->cameraToReport = CameraAtDepth("Cam0", 0.0f);
    high->cameraToReport = CameraAtDepth("Cam1", 1.0f);
    // Near and Tie agree in distance and depth, so their append index alone separates them. Far is
    // a hundred times farther away and wins through its raycaster's camera.
    ScriptedHits()["Low"] = {{near, 1.0f, 0}, {tie, 1.0f, 0}};
    ScriptedHits()["High"] = {{far, 100.0f, 0}};

    Ref<PointerEventInfo> record = PointerEventInfo::New(system);
    Ref<EventSystem::ResultList> results = EventSystem::ResultList::New();
    system->CollectRaycasts(record, results);
    ASSERT_EQ(results->Count(), 3);
    EXPECT_TRUE((*results)[0].get_gameObject() == far) << "the depth-1 camera's hit first, whatever its distance";
    EXPECT_TRUE((*results)[1].get_gameObject() == near) << "equal distance: the one appended first";
    EXPECT_TRUE((*results)[2].get_gameObject() == tie);

    // One raycaster, equal layer, order and depth: the nearer first.
    ScriptedHits()["Low"] = {{far, 9.0f, 0}, {near, 2.0f, 0}};
    high->set_enabled(false);
    // The list still holds three results from the call above. A count of two shows that collecting
    // starts from an empty list and that the disabled raycaster adds nothing.
    system->CollectRaycasts(record, results);
    ASSERT_EQ(results->Count(), 2);
    EXPECT_TRUE((*results)[0].get_gameObject() == near);
    // A greater drawing depth wins over distance.
    ScriptedHits()["Low"] = {{far, 9.0f, 4}, {near, 2.0f, 0}};
    system->CollectRaycasts(record, results);
    EXPECT_TRUE((*results)[0].get_gameObject() == far);
}

TEST_F(SystemFixture, HitsOfOneRaycasterCompareByOrderDepthDistanceThenIndexWithNaNFirst)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A negative expected value means that a sorts before b. Neither result gets a raycaster, so
    // the comparison cannot be settled by cameras or priorities and falls to the fields below.
    struct Case
    {
        const char* what;
        int32_t orderA, orderB, depthA, depthB;
        float distanceA, distanceB, indexA, indexB;
        int32_t expected;
    };
    // The rows set lower-ranked keys against the deciding one. In the first, order 1 beats 0
    // although a has the smaller depth (0 to 5), the greater distance (9 to 1) and the later
    // index. NaN needs rows of its own because < is false both ways for it, so a plain comparison
    // would take it as equal to every number.
    const Case cases[] = {
        {"greater sorting order first", 1, 0, 0, 5, 9.0f, 1.0f, 1.0f, 0.0f, -1},
        {"greater depth first", 0, 0, 2, 1, 9.0f, 1.0f, 1.0f, 0.0f, -1},
        {"nearer first", 0, 0, 0, 0, 1.0f, 2.0f, 1.0f, 0.0f, -1},
        {"farther after", 0, 0, 0, 0, 2.0f, 1.0f, 0.0f, 1.0f, 1},
        {"a distance that is not a number comes before every number", 0, 0, 0, 0, nan, -1.0f, 1.0f, 0.0f, -1},
        {"a number after a distance that is not a number", 0, 0, 0, 0, 1.0f, nan, 0.0f, 1.0f, 1},
        {"two distances that are not numbers: by index", 0, 0, 0, 0, nan, nan, 0.0f, 1.0f, -1},
        {"equal distance: the one appended first", 0, 0, 0, 0, 3.0f, 3.0f, 2.0f, 1.0f, 1},
        {"an index that is not a number first", 0, 0, 0, 0, 3.0f, 3.0f, nan, 0.0f, -1},
        {"all equal", 0, 0, 0, 0, 3.0f, 3.0f, 1.0f, 1.0f, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        RaycastResult a, b;
        a.sortingOrder = c.orderA;
        b.sortingOrder = c.orderB;
        a.depth = c.depthA;
        b.depth = c.depthB;
        a.distance = c.distanceA;
        b.distance = c.distanceB;
        a.index = c.indexA;
        b.index = c.indexB;
        // The match is exact, so the comparison has to return -1, 0 or 1 and not just a value of
        // the right sign.
        EXPECT_EQ(EventSystem::CompareRaycastResults(a, b), c.expected);
    }
}

TEST_F(SystemFixture, AHitWithoutARaycasterRanksAsTheBaseRaycaster)
{
    Ref<ScriptedRaycaster> ranked = Add<ScriptedRaycaster>(NewPlain("Ranked")->get_transform());
    ranked->sortPriority = 3;
    ranked->cameraToReport = CameraAtDepth("Cam", 5.0f);
    // Base keeps the default priority INT32_MIN and reports no camera, so it is the raycaster that
    // a missing one should tie with.
    Ref<ScriptedRaycaster> base = Add<ScriptedRaycaster>(NewPlain("Base")->get_transform());
    struct Case
    {
        const char* what;
        Ref<ScriptedRaycaster> other;
        float distanceOfNull, distanceOfOther;
        int32_t expected;
    };
    // Expected values are from the side of the hit without a raycaster. In the first row it is
    // nearer, 1 to 9, yet comes after, because Ranked has priority 3.
    const Case cases[] = {
        {"a raycaster with a priority comes first, whatever the distance", ranked, 1.0f, 9.0f, 1},
        {"equal to the lowest priorities: the nearer first", base, 1.0f, 9.0f, -1},
        {"equal to the lowest priorities: the farther after", base, 9.0f, 1.0f, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        RaycastResult orphan, other;
        orphan.distance = c.distanceOfNull;
        other.raycaster = c.other;
        other.distance = c.distanceOfOther;
        EXPECT_EQ(EventSystem::CompareRaycastResults(orphan, other), c.expected);
        // Swapping the arguments must flip the sign; a sort relies on that, and the null raycaster
        // has to be handled on either side.
        EXPECT_EQ(EventSystem::CompareRaycastResults(other, orphan), -c.expected);
    }
}

TEST_F(SystemFixture, ADestroyedSelectionEqualsNullAndADisabledModuleLeavesTheList)
{
    Ref<EventSystem> system = CountingSystem("S", true);
    Ref<TolvaEngine::GameObject> a = NewPlain("A");
    Add<SelectRecorder>(a->get_transform());
    system->SetSelectedGameObject(a);
    // The system still holds its reference to A after this. Calls() is cleared afterwards, so
    // whatever the destruction itself recorded does not count.
    TolvaEngine::Object::DestroyImmediate(a);
    Calls().clear();
    // The destroyed selection is still referenced and compares equal to null: no events.
    system->SetSelectedGameObject(nullptr);
    EXPECT_TRUE(Calls().empty());
    EXPECT_TRUE(system->get_currentSelectedGameObject() == nullptr);
    EXPECT_FALSE(system->get_isSelecting());

    // A disabled module is dropped from the list: nothing is ticked, activated or processed.
    Ref<CountingModule> module = system->get_gameObject()->GetComponent<CountingModule>();
    ASSERT_FALSE(module == nullptr);
    // No Update has run yet, so the module is disabled before it was ever activated.
    module->set_enabled(false);
    system->RefreshModules();
    Calls().clear();
    system->Update();
    system->Update();
    EXPECT_TRUE(Calls().empty());
    EXPECT_TRUE(system->get_activeModule() == nullptr);
    // Once back in the list, the module starts like a new one: one update to activate, the next to
    // process.
    module->set_enabled(true);
    system->RefreshModules();
    system->Update();
    system->Update();
    EXPECT_EQ(Calls(), (Names{"S:activate", "S:process"}));
}
} // namespace
} // namespace UITests
