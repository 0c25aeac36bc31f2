/*
 * Holds the state that the event tests script and connects it to the engine. Recorders report
 * through Note, which logs to Calls() and then runs a matching hook, while the scripted source and
 * raycaster look up their tables at each query. The natives for time, cursor and display read
 * EventClock in the same way. All this state sits in function-local statics and outlives a single
 * test, so EventTest::SetUp resets it, and a test scripts its input after that and before it
 * updates a system.
 */
#include "EventTestKit.h"

#include "api/objects/GameObject.h"
#include "objects/gameobject/GameObject.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "scripting/runtime/ScriptingWrappers.h"

namespace UITests
{
std::map<std::pair<System::Object*, std::string>, std::function<void()>>& ReceiverHooks()
{
    // The keys are raw addresses and keep no object alive. Entries must not outlast their test, or
    // a new object at an old address would run a stale hook.
    static std::map<std::pair<System::Object*, std::string>, std::function<void()>> hooks;
    return hooks;
}

void Note(TolvaEngine::Component* receiver, const char* event)
{
    // The entry is logged before the hook runs, so events that the hook causes appear after the
    // one that caused them.
    Calls().push_back(Text(receiver->get_name()) + ":" + event);
    auto hook = ReceiverHooks().find({receiver, event});
    if (hook != ReceiverHooks().end())
    {
        // Running a copy lets a hook erase or replace its own map entry without destroying the
        // function being executed.
        std::function<void()> run = hook->second;
        run();
    }
}

void SelectRecorder::HandleUpdateSelected(Ref<BaseEventInfo> e)
{
    Note(this, "update");
    if (useUpdate)
        e->MarkUsed();
}

void SelectRecorder::HandleMove(Ref<AxisEventInfo> e)
{
    // The order must match the numeric values of moveDirection, from 0 for left to 4 for none; the
    // index is not range-checked.
    static const char* const names[] = {"move left", "move up", "move right", "move down", "move none"};
    Note(this, names[int32_t(e->moveDirection)]);
}

ScriptedInput& ScriptedInput::Get()
{
    static ScriptedInput input;
    return input;
}

Touch MakeTouch(int32_t finger, Vector2 position, TouchPhase phase, TouchType type)
{
    Touch touch;
    touch.m_FingerId = finger;
    touch.m_Position = position;
    touch.m_Phase = phase;
    touch.m_Type = type;
    return touch;
}

float ScriptedSource::GetAxisRaw(Ref<System::String> axis)
{
    // Using find keeps a query from adding entries; an axis that was not scripted reads as 0.
    auto found = ScriptedInput::Get().axes.find(Text(axis));
    return found != ScriptedInput::Get().axes.end() ? found->second : 0.0f;
}

bool ScriptedSource::GetButtonDown(Ref<System::String> button) { return ScriptedInput::Get().buttonsDown.count(Text(button)) != 0; }

std::map<std::string, std::vector<ScriptedHit>>& ScriptedHits()
{
    static std::map<std::string, std::vector<ScriptedHit>> hits;
    return hits;
}

void ScriptedRaycaster::Raycast(Ref<PointerEventInfo> record, Ref<ResultList> results)
{
    // A raycaster with no scripted entry gets an empty list here and so reports no hits.
    for (const ScriptedHit& hit : ScriptedHits()[Text(get_name())])
    {
        RaycastResult result;
        result.set_gameObject(hit.target);
        result.raycaster = Ref<RaycasterBase>(this);
        result.distance = hit.distance;
        result.depth = hit.depth;
        // The index counts the whole shared list, not this raycaster's hits: after two hits from
        // one raycaster, the next one's first hit gets 2.
        result.index = float(results->Count());
        result.screenPosition = record->position;
        results->Add(result);
    }
}

float& EventClock::Now()
{
    static float now = 0.0f;
    return now;
}

bool& EventClock::CursorLocked()
{
    static bool locked = false;
    return locked;
}

int32_t* EventClock::DisplayReport()
{
    static int32_t report[3] = {};
    return report;
}

namespace
{
float UnscaledTime() { return EventClock::Now(); }
int32_t LockState() { return EventClock::CursorLocked() ? 1 : 0; }
// The position asked for is ignored; the scripted x and y go out through the pointers and the
// display is the return value.
int32_t RelativeMouseAt(int32_t, int32_t, int32_t* rx, int32_t* ry)
{
    *rx = EventClock::DisplayReport()[0];
    *ry = EventClock::DisplayReport()[1];
    return EventClock::DisplayReport()[2];
}

// The casts to void* discard the signatures, so the compiler will not notice when a function here
// stops matching its native's parameters.
const EngineTests::TestNatives gEventNatives([] {
    ScriptingRegisterInternalCall("TolvaEngine.Time::get_unscaledTime", reinterpret_cast<void*>(&UnscaledTime));
    // Real time runs with the unscaled clock here.
    ScriptingRegisterInternalCall("TolvaEngine.Time::get_realtimeSinceStartup", reinterpret_cast<void*>(&UnscaledTime));
    ScriptingRegisterInternalCall("TolvaEngine.Cursor::get_lockState", reinterpret_cast<void*>(&LockState));
    ScriptingRegisterInternalCall("TolvaEngine.Display::RelativeMouseAtImpl", reinterpret_cast<void*>(&RelativeMouseAt));
});

// A new script class in the kit needs a line here besides its CIL_CLASS declaration.
const EngineTests::TestScripts gEventScripts([](cilnat::ImageBuilder& image) {
    image.Class<HoverRecorder>("UITests", "HoverRecorder");
    image.Class<PressRecorder>("UITests", "PressRecorder");
    image.Class<ClickRecorder>("UITests", "ClickRecorder");
    image.Class<DragRecorder>("UITests", "DragRecorder");
    image.Class<DropRecorder>("UITests", "DropRecorder");
    image.Class<ScrollRecorder>("UITests", "ScrollRecorder");
    image.Class<SelectRecorder>("UITests", "SelectRecorder");
    image.Class<ScriptedSource>("UITests", "ScriptedSource");
    image.Class<ScriptedRaycaster>("UITests", "ScriptedRaycaster");
    image.Class<OpenStandaloneModule>("UITests", "OpenStandaloneModule");
    image.Class<CountingModule>("UITests", "CountingModule");
});
} // namespace

void EventTest::SetUp()
{
    UITest::SetUp();
    SetScreenManager(&m_Screen);
    ScriptedInput::Get().Clear();
    ScriptedHits().clear();
    ReceiverHooks().clear();
    // Starting at 10 rather than 0 makes a timestamp still at zero look ten seconds old.
    EventClock::Now() = 10.0f;
    EventClock::CursorLocked() = false;
    for (int i = 0; i < 3; ++i)
        EventClock::DisplayReport()[i] = 0;
}

void EventTest::TearDown()
{
    // Hooks capture locals of a test body that has already ended, so they go before the teardown
    // can raise events.
    ReceiverHooks().clear();
    ScriptedHits().clear();
    UITest::TearDown();
    // The screen is a member of the fixture, so the global pointer to it must be dropped before
    // the fixture is destroyed, but only once the base teardown is done.
    SetScreenManager(nullptr);
}

Ref<TolvaEngine::GameObject> EventTest::NewPlain(const char* name, Ref<TolvaEngine::Transform> parent)
{
    Ref<TolvaEngine::RectTransform> rect = NewRect(name, parent);
    return rect->get_gameObject();
}

Ref<EventSystem> EventTest::NewSystem(const char* name)
{
    Ref<TolvaEngine::GameObject> go = NewPlain(name);
    Ref<EventSystem> system = Add<EventSystem>(go->get_transform());
    Ref<ScriptedSource> source = Add<ScriptedSource>(go->get_transform());
    Ref<OpenStandaloneModule> module = Add<OpenStandaloneModule>(go->get_transform());
    module->set_inputOverride(source);
    return system;
}

Ref<TolvaEngine::Camera> EventTest::NewCamera(const char* name)
{
    ::GameObject* go = NewObject(name, {"Transform", "Camera"});
    Ref<TolvaEngine::GameObject> managed = Ref<TolvaEngine::GameObject>::FromObject(reinterpret_cast<System::Object*>(GetScriptingWrapper(go)));
    return managed->GetComponent<TolvaEngine::Camera>();
}

Ref<OpenStandaloneModule> EventTest::ModuleOf(Ref<EventSystem> system) { return system->GetComponent<OpenStandaloneModule>(); }

void EventTest::Frame(Ref<EventSystem> system, float dt)
{
    // The clock moves first, so the update sees the new time: the first default frame runs at
    // 10.05.
    EventClock::Now() += dt;
    system->Update();
}
} // namespace UITests
