/*
 * Sets up a small world for each test and plays its frames by hand. SetUp installs a delayed-call
 * manager and the test clock globally and notes what is already alive; TearDown destroys what the
 * test added, checks for leftover coroutines and then removes the globals. RunFrame moves the
 * clock and runs the managers in a fixed order, with a marker in ManagedLog() ahead of each pass.
 * WhereLogged uses those markers to tell in which pass a line appeared.
 */
#include "ServiceTestWorld.h"

#include <algorithm>

#include "objects/behaviour/Behaviour.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/managers/GameManager.h"
#include "scripting/coroutines/Coroutine.h"
#include "scripting/scripts/MonoScript.h"

namespace
{
// Returns IDs and not pointers because SetUp's list is compared at tear-down, when an object may
// be gone and its address reused.
std::vector<int32_t> LiveScriptIDs()
{
    std::vector<Object*> scripts;
    Object::FindObjectsOfType(TypeOf<MonoScript>(), scripts, true);
    std::vector<int32_t> ids;
    for (Object* script : scripts)
        ids.push_back(script->GetInstanceID());
    return ids;
}
} // namespace

void ServiceTest::SetUp()
{
    ManagedLog().clear();
    m_Delayed = MakeNative<DelayedCallManager>();
    SetGameManagerByIndex(kDelayedCallManagerIndex, m_Delayed);
    SetDelayedCallTimeSource(&m_Clock);
    m_LiveCoroutinesAtStart = Coroutine::GetLiveCount();
    m_ScriptsAtStart = LiveScriptIDs();
}

void ServiceTest::TearDown()
{
    // A test may have destroyed some of these itself, so each ID is looked up again and skipped
    // when nothing is found.
    for (int32_t id : m_Objects)
        if (Object* o = PPtrToObject(id))
            DestroyObjectChecked(o);
    for (int32_t id : LiveScriptIDs())
        if (std::find(m_ScriptsAtStart.begin(), m_ScriptsAtStart.end(), id) == m_ScriptsAtStart.end())
            DestroySingleObject(PPtrToObject(id));
    m_Delayed->ClearAll();
    ServiceTests::YieldInputs::coroutine = nullptr;
    ServiceTests::YieldInputs::operation = nullptr;
    ServiceTests::Yielder::stepFrames.clear();
    // Every native record made by the test is gone again (a managed holder's finaliser frees
    // its record when the test keeps it; the tests that do finalise it themselves).
    EXPECT_EQ(Coroutine::GetLiveCount(), m_LiveCoroutinesAtStart);
    // The clock is a member of this fixture, so the global pointer to it has to go before the
    // fixture does.
    SetDelayedCallTimeSource(nullptr);
    // Empties the slot before the manager is destroyed, so the slot never points to a dead one.
    SetGameManagerByIndex(kDelayedCallManagerIndex, nullptr);
    DestroySingleObject(m_Delayed);
}

GameObject* ServiceTest::NewGameObject(const char* name, bool active)
{
    GameObject* go = CreateGameObjectWithComponents(name, active, {"Transform"});
    m_Objects.push_back(go->GetInstanceID());
    return go;
}

MonoBehaviour* ServiceTest::AddScript(GameObject& go, const char* className)
{
    auto* behaviour = static_cast<MonoBehaviour*>(AddComponentUnchecked(go, TypeOf<MonoBehaviour>()));
    behaviour->CreateInstanceForClass(ScriptClass(className));
    return behaviour;
}

void ServiceTest::RunFrame(const std::function<void()>& atUpdate)
{
    ++m_Clock.frame;
    // Derived from the frame number, so frame 4 is at 1.0. The clock moves before the first pass,
    // and the whole frame sees one time.
    m_Clock.time = m_Clock.frame * 0.25;
    auto mark = [&](const char* pass) { ManagedLog().push_back("[" + std::to_string(m_Clock.frame) + " " + pass + "]"); };
    mark("early");
    m_Delayed->Update(kRunStartupFrame);
    mark("fixed");
    GetFixedBehaviourManager().Update();
    m_Delayed->Update(kRunFixedFrameRate);
    mark("update");
    GetBehaviourManager().Update();
    if (atUpdate)
        atUpdate();
    mark("after-update");
    m_Delayed->Update(kRunDynamicFrameRate);
    mark("late");
    GetLateBehaviourManager().Update();
    // Second run of the same mode in this frame: a call queued during LateUpdate can still run
    // now, and its lines fall under "late".
    m_Delayed->Update(kRunDynamicFrameRate);
    mark("end");
    m_Delayed->Update(kEndOfFrame);
}

void ServiceTest::RunFrames(int count)
{
    for (int i = 0; i < count; ++i)
        RunFrame();
}

std::string ServiceTest::WhereLogged(const std::string& line)
{
    std::string marker;
    for (const std::string& entry : ManagedLog())
    {
        // Strips the brackets: "[3 late]" becomes "3 late". The search ends at the first match, so
        // a line logged twice reports its earlier pass.
        if (!entry.empty() && entry.front() == '[')
            marker = entry.substr(1, entry.size() - 2);
        else if (entry == line)
            return marker;
    }
    return "";
}

size_t ServiceTest::CountLogged(const std::string& line)
{
    return size_t(std::count(ManagedLog().begin(), ManagedLog().end(), line));
}

std::vector<std::string> ServiceTest::TakeLog()
{
    std::vector<std::string> log;
    // Leaves the shared log empty, markers included, so later searches see only what is logged
    // from here on.
    log.swap(ManagedLog());
    return log;
}
