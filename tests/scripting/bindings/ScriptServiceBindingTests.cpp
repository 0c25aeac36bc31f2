// The bindings that reach the script-side services: destruction, component queries through
// the fast path's result slot, and the coroutine bindings' check for a live script behaviour.
#include <functional>
#include <string>

#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/transform/Transform.h"
#include "scripting/ScriptingTestSupport.h"
#include "scripting/ServiceTestWorld.h"
#include "scripting/bindings/BindingTestSupport.h"
#include "scripting/coroutines/Coroutine.h"
#include "scripting/lookup/ScriptingLookup.h"
#include "scripting/runtime/ScriptingWrappers.h"
#include "scripting/services/ObjectServices.h"

using namespace BindingTests;
using Ptr = ScriptingObjectPtr;

namespace
{
// Calls the natives on scripts and game objects of a running test world and checks what reaches
// the services behind them. Outcomes are read from native state, from captured log entries or from
// the raised exception, so a capture has to be open before the calls it judges. Several tests pair
// a call that must be refused with an object that has to survive it.
Ptr EngineType(const char* name)
{
    return ScriptingClassGetSystemType(FindClassInAssembly("TolvaEngine.CoreModule.dll", "TolvaEngine", name));
}

using ScriptServiceBindings = RunningServiceTest;
} // namespace

TEST_F(ScriptServiceBindings, DestroyPassesTheInstanceIDAndZeroForNull)
{
    auto destroy = Binding<void(Ptr, float)>("TolvaEngine.Object::Destroy(TolvaEngine.Object,System.Single)");
    MonoBehaviour* script = AddScript(*NewGameObject(), "Yielder");
    // Read up front, as the script can no longer be asked once the frame has destroyed it.
    const int32_t id = script->GetInstanceID();

    // Stays open to the end, so the single entry expected there also shows that the earlier calls
    // logged nothing.
    LogEntryCapture capture;
    destroy(nullptr, 0.0f);
    EXPECT_TRUE(capture.Entries().empty());
    // In the running game null is dropped quietly: nothing is logged and no delayed call is
    // queued.
    EXPECT_EQ(m_Delayed->GetCallCount(), 0u);

    destroy(script->GetInstance(), 0.0f);
    // With a delay of 0 the script is switched off at once, but the object itself goes only when
    // the frame runs.
    EXPECT_FALSE(script->GetEnabled());
    RunFrame();
    EXPECT_EQ(PPtrToObject(id), nullptr);

    // Outside the running game the service refuses before it resolves the ID, even ID 0.
    SetIsGameWorldRunning(false);
    destroy(nullptr, 0.0f);
    // Restored before the assertion, which would leave the test on failure with the world still
    // marked as not running.
    SetIsGameWorldRunning(true);
    ASSERT_EQ(capture.Entries().size(), 1u);
    EXPECT_EQ(capture.Entries()[0].message, kDestroyInEditMode);
}

// Runs the same steps with the flag off and on; the outcomes must not differ.
TEST_F(ScriptServiceBindings, DestroyImmediateIgnoresItsAssetFlag)
{
    auto destroyImmediate =
        Binding<void(Ptr, bool)>("TolvaEngine.Object::DestroyImmediate(TolvaEngine.Object,System.Boolean)");
    for (bool allowAssets : {false, true})
    {
        SCOPED_TRACE(allowAssets);
        GameObject* go = NewGameObject();
        MonoBehaviour* kept = AddScript(*go, "Yielder");
        // Two scripts on one object: this one is destroyed, the other is the one whose destruction
        // gets refused.
        MonoBehaviour* gone = AddScript(*go, "Yielder");
        const int32_t goneID = gone->GetInstanceID();
        LogEntryCapture capture;
        destroyImmediate(nullptr, allowAssets);
        destroyImmediate(gone->GetInstance(), allowAssets);
        EXPECT_EQ(PPtrToObject(goneID), nullptr);

        // Destruction refused: the object stays, whatever the flag says.
        go->SetHideFlags(0x40);
        kept->SetHideFlags(0x40);
        destroyImmediate(kept->GetInstance(), allowAssets);
        // The Transform and the kept script remain; with the destroyed one there were three.
        EXPECT_EQ(go->GetComponentCount(), 2);
        // One entry, from the refusal: neither the null call nor the successful one logged
        // anything.
        ASSERT_EQ(capture.Entries().size(), 1u);
        EXPECT_EQ(capture.Entries()[0].message, "Destroying object \"Thing\" is not allowed at this time.");
        // The flags are cleared again, so they do not stand in the way of destroying these objects
        // later.
        kept->SetHideFlags(0);
        go->SetHideFlags(0);
    }
}

// The caller passes the address behind the result slot. The test hands over the second element of
// a pair and expects the component's wrapper in the first.
TEST_F(ScriptServiceBindings, FastPathStoresInTheSlotJustBeforeThePointer)
{
    auto gameObjectFastPath =
        Binding<void(Ptr, Ptr, void*)>("TolvaEngine.GameObject::GetComponentFastPath(System.Type,System.IntPtr)");
    auto componentFastPath =
        Binding<void(Ptr, Ptr, void*)>("TolvaEngine.Component::GetComponentFastPath(System.Type,System.IntPtr)");
    GameObject* go = NewGameObject();
    MonoBehaviour* script = AddScript(*go, "Yielder");
    const Ptr transformType = EngineType("Transform");
    // An ordinary string that is neither null nor the expected wrapper, so a slot still holding it
    // was not written.
    const Ptr marker = NewString("untouched");
    const Ptr transformWrapper = GetScriptingWrapper(&go->GetTransform());

    Ptr slots[2] = {marker, marker};
    gameObjectFastPath(GetScriptingWrapper(go), transformType, &slots[1]);
    EXPECT_EQ(slots[0], transformWrapper);
    // The element actually pointed at must stay as it was.
    EXPECT_EQ(slots[1], marker);
    slots[0] = marker;
    componentFastPath(script->GetInstance(), transformType, &slots[1]);
    EXPECT_EQ(slots[0], transformWrapper);

    // A destroyed game object, and a component without one: null stored, then the raise.
    GameObject* doomed = NewGameObject("doomed");
    const Ptr doomedWrapper = GetScriptingWrapper(doomed);
    DestroyObjectChecked(doomed);
    // A Transform made by itself, belonging to no game object, so the query has nothing to search.
    Transform* loose = MakeNative<Transform>();
    struct Case
    {
        decltype(gameObjectFastPath) binding;
        Ptr self;
    } cases[] = {{gameObjectFastPath, doomedWrapper}, {componentFastPath, GetScriptingWrapper(loose)}};
    for (const Case& c : cases)
    {
        // Reset to the marker each time: finding null afterwards shows that the slot was written
        // although the call raised.
        slots[0] = marker;
        const Raised raised = Catch([&] { c.binding(c.self, transformType, &slots[1]); });
        EXPECT_EQ(raised.className, "System.NullReferenceException");
        EXPECT_EQ(raised.message, "");
        EXPECT_EQ(slots[0], nullptr);
    }
    DestroySingleObject(loose);
}

// Starts a real coroutine on a script, then tries each binding through a component that is no
// MonoBehaviour.
TEST_F(ScriptServiceBindings, CoroutineBindingsNeedALiveMonoBehaviour)
{
    auto startByName = Binding<Ptr(Ptr, Ptr, Ptr)>("TolvaEngine.MonoBehaviour::StartCoroutine(System.String,System.Object)");
    auto startEnumerator = Binding<Ptr(Ptr, Ptr)>(
        "TolvaEngine.MonoBehaviour::StartCoroutine_Auto_Internal(System.Collections.IEnumerator)");
    auto stopEnumerator = Binding<void(Ptr, Ptr)>(
        "TolvaEngine.MonoBehaviour::StopCoroutineViaEnumerator_Auto(System.Collections.IEnumerator)");
    auto stopRecord = Binding<void(Ptr, Ptr)>("TolvaEngine.MonoBehaviour::StopCoroutine_Auto(TolvaEngine.Coroutine)");
    auto release = Binding<void(Ptr)>("TolvaEngine.Coroutine::ReleaseCoroutine()");

    GameObject* go = NewGameObject();
    MonoBehaviour* script = AddScript(*go, "Yielder");
    // A live native component, so the bindings refuse it for its type and not because it is
    // missing.
    const Ptr probe = GetScriptingWrapper(AddComponentUnchecked(*go, TypeOf<TestProbe>()));
    // Really started on the script, so there is a running coroutine that a stop through the probe
    // could wrongly end.
    const Ptr routine = startByName(script->GetInstance(), NewString("YieldNull"), nullptr);
    ASSERT_NE(routine, nullptr);
    // Not an enumerator at all; it only has to get past the null check, as the call must be
    // refused before it is used.
    const Ptr anyObject = NewString("not run");

    constexpr const char* kStart = "Coroutines can only be started from a MonoBehaviour";
    constexpr const char* kStop = "Coroutines can only be stopped on a MonoBehaviour";
    struct Case
    {
        std::function<void()> call;
        const char* className;
        const char* message;
    } cases[] = {
        {[&] { startByName(probe, NewString("YieldNull"), nullptr); }, "System.ArgumentException", kStart},
        {[&] { startEnumerator(probe, anyObject); }, "System.ArgumentException", kStart},
        {[&] { stopEnumerator(probe, anyObject); }, "System.ArgumentException", kStop},
        {[&] { stopRecord(probe, routine); }, "System.ArgumentException", kStop},
        // The argument checks come first.
        {[&] { startByName(probe, nullptr, nullptr); }, "System.NullReferenceException", "(null)"},
        {[&] { startEnumerator(probe, nullptr); }, "System.NullReferenceException", "(null)"},
        {[&] { stopEnumerator(probe, nullptr); }, "System.NullReferenceException", "(null)"},
        {[&] { stopRecord(probe, nullptr); }, "System.NullReferenceException", "(null)"},
    };
    for (const Case& c : cases)
    {
        const Raised raised = Catch(c.call);
        EXPECT_EQ(raised.className, c.className);
        EXPECT_EQ(raised.message, c.message);
    }
    EXPECT_FALSE(script->GetCoroutines().empty()) << "stopped through the probe";

    stopRecord(script->GetInstance(), routine);
    EXPECT_TRUE(script->GetCoroutines().empty());
    // Taken after the stop: the record is still alive for its managed object, and the release
    // takes away exactly one. Releasing null changes nothing.
    const int32_t live = Coroutine::GetLiveCount();
    release(routine);
    release(nullptr);
    EXPECT_EQ(Coroutine::GetLiveCount(), live - 1);
}
