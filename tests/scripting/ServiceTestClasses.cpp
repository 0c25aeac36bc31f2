/*
 * Supplies the coroutines and message receivers that the service tests run, and registers them
 * with the native and managed class systems. Script methods report through ManagedLog(), so the
 * order of its lines is what a test can check. Values that a coroutine yields on a test's behalf
 * pass through the statics of YieldInputs, which have to be set before the step that reads them.
 * The receivers change the object graph from inside a message or a Reset, while the engine is
 * still in the call that reached them.
 */
#include "ServiceTestClasses.h"

#include <cmath>
#include <limits>

#include "cilnat/Registration.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/transfer/ObjectTransfer.h"
#include "scripting/behaviour/MonoBehaviour.h"
#include "scripting/coroutines/Coroutine.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "scripting/services/ObjectServices.h"
#include "scripting/services/ScriptMessages.h"

using cilnat::Ref;

void TestProbe::RegisterClass()
{
    ObjectClassDescription description{"TestProbe", "", 99007, false, false, nullptr, nullptr, nullptr};
    description.module = "Core";
    RegisterObjectClass<TestProbe>(description);
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(TestProbe)
void TestProbeChild::RegisterClass()
{
    // RegisterServiceTestClasses adds a managed TestProbe but none for this type, so a lookup from
    // native to managed class has only the base's wrapper to find.
    ObjectClassDescription description{"TestProbeChild", "", 99008, false, false, nullptr, nullptr, nullptr};
    description.module = "Core";
    RegisterObjectClass<TestProbeChild>(description);
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(TestProbeChild)

namespace TolvaEngine
{
// Inside this namespace the plain name Coroutine means the managed wrapper, so the leading :: is
// needed to reach the native record. m_Ptr is a void pointer and the cast is unchecked: it must
// hold a native Coroutine.
void Coroutine::Finalize()
{
    ::Coroutine::CleanupFromManaged(static_cast<::Coroutine*>(m_Ptr));
    // The wrapper keeps no address of a record it has handed back.
    m_Ptr = nullptr;
}

// The engine's helper: one step of the enumerator, the result written where the engine asks.
void SetupCoroutine::InvokeMoveNext(Ref<System::Object> enumerator, void* returnValueAddress)
{
    *static_cast<bool*>(returnValueAddress) = cilnat::Cast<System::Collections::IEnumerator>(enumerator)->MoveNext();
}
} // namespace TolvaEngine

namespace ServiceTests
{
Ref<TolvaEngine::Coroutine> YieldInputs::coroutine;
Ref<TolvaEngine::AsyncOperation> YieldInputs::operation;
// Read again before each pass of the loop in YieldCoroutineRepeatedly; at 0 that coroutine logs
// its end without yielding. It keeps its value from test to test, since ServiceTest::TearDown
// resets only the two references.
int32_t YieldInputs::repeat = 0;
std::vector<uintptr_t> Yielder::stepFrames;

namespace
{
// A line must not begin with '[', because WhereLogged takes such entries for pass markers.
void Log(const std::string& text) { ManagedLog().push_back(text); }
::MonoBehaviour* Native(const TolvaEngine::Object* object) { return static_cast<::MonoBehaviour*>(object->m_CachedPtr); }
} // namespace

Ref<IEnumerator> Yielder::YieldNull()
{
    co_yield nullptr;
    Log("YieldNull resumed");
}
Ref<IEnumerator> Yielder::YieldSeconds()
{
    // The fixture's clock gains 0.25 a frame, so this wait spans two frames of test time.
    co_yield cilnat::NewObject<TolvaEngine::WaitForSeconds>(0.5f);
    Log("YieldSeconds resumed");
}
Ref<IEnumerator> Yielder::YieldNaN()
{
    // Each ordered comparison with NaN is false, so a due time computed from it is neither before
    // nor after the clock's time.
    co_yield cilnat::NewObject<TolvaEngine::WaitForSeconds>(std::numeric_limits<float>::quiet_NaN());
    Log("YieldNaN resumed");
}
Ref<IEnumerator> Yielder::YieldFixed()
{
    co_yield cilnat::NewObject<TolvaEngine::WaitForFixedUpdate>();
    Log("YieldFixed resumed");
}
Ref<IEnumerator> Yielder::YieldEndOfFrame()
{
    co_yield cilnat::NewObject<TolvaEngine::WaitForEndOfFrame>();
    Log("YieldEndOfFrame resumed");
}
Ref<IEnumerator> Yielder::YieldNested()
{
    // Yields the bare enumerator, not a started Coroutine. Inner has a wait of its own, so "Inner
    // done" comes before "YieldNested resumed" only if the outer coroutine waits for the inner one
    // to end.
    co_yield Inner();
    Log("YieldNested resumed");
}
Ref<IEnumerator> Yielder::Inner()
{
    co_yield cilnat::NewObject<TolvaEngine::WaitForFixedUpdate>();
    Log("Inner done");
}
Ref<IEnumerator> Yielder::YieldCoroutine()
{
    co_yield YieldInputs::coroutine;
    Log("YieldCoroutine resumed");
}
Ref<IEnumerator> Yielder::YieldCoroutineRepeatedly()
{
    for (int32_t i = 0; i < YieldInputs::repeat; ++i)
    {
        // Records where the native stack stands at this step. Addresses that keep moving in one
        // direction would show resumes nested inside each other; with repeat at 3 there are three
        // entries, each taken before its yield.
        stepFrames.push_back(uintptr_t(__builtin_frame_address(0)));
        co_yield YieldInputs::coroutine;
    }
    Log("YieldCoroutineRepeatedly resumed");
}
Ref<IEnumerator> Yielder::YieldOperation()
{
    co_yield YieldInputs::operation;
    Log("YieldOperation resumed");
}
Ref<IEnumerator> Yielder::YieldOther()
{
    // Plain is a script component class, so the value is neither a YieldInstruction nor an
    // enumerator.
    co_yield cilnat::NewObject<Plain>();
    Log("YieldOther resumed");
}
Ref<IEnumerator> Yielder::Finishes()
{
    Log("Finishes ran");
    // Keeps the body a coroutine: with no co_yield in it, this is the only keyword that makes it
    // one.
    co_return;
}
Ref<IEnumerator> Yielder::RaisesAtOnce()
{
    cilnat::RaiseNew<System::InvalidOperationException>("first step failed");
    // Never reached, yet needed: without it this would be an ordinary function that raises in the
    // call itself and not from an enumerator's step.
    co_yield nullptr;
}
Ref<IEnumerator> Yielder::RaisesLater()
{
    co_yield nullptr;
    // Raises in a resumed step, when the code that started the coroutine has already returned.
    cilnat::RaiseNew<System::InvalidOperationException>("second step failed");
}
Ref<IEnumerator> Yielder::YieldFailingNested()
{
    co_yield RaisesAtOnce();
    Log("YieldFailingNested resumed");
}
Ref<IEnumerator> Yielder::StopsItself()
{
    co_yield nullptr;
    // Stops the coroutine whose step is running. The body still goes on to its next yield, so
    // "StopsItself stopped" is logged, while "StopsItself resumed" would mean that a stopped
    // coroutine was stepped again.
    Native(this)->StopAllCoroutines();
    Log("StopsItself stopped");
    co_yield nullptr;
    Log("StopsItself resumed");
}
Ref<IEnumerator> Yielder::Forever()
{
    for (;;)
        co_yield nullptr;
}
void Yielder::NotACoroutine() {}
void Yielder::Ping(Ref<System::Object> argument)
{
    // The null test guards GetClass: a Plain argument logs "Yielder.Ping Plain", a null one
    // "Yielder.Ping null".
    Log(std::string("Yielder.Ping ") + (argument != nullptr ? argument->GetClass()->name : "null"));
}
void Yielder::Tick() { Log("Tick"); }
// Begins with the whole name of Tick, so a by-name match that compared only a prefix would show up
// in the log.
void Yielder::TickTock() { Log("TickTock"); }
// The first line shows that the returned enumerator was stepped at all, the second that it was
// kept and resumed later.
Ref<IEnumerator> Yielder::OnMessageCoroutine()
{
    Log("OnMessageCoroutine first");
    co_yield nullptr;
    Log("OnMessageCoroutine resumed");
}
Ref<IEnumerator> Yielder::OnTestNoParameter()
{
    Log("OnTestNoParameter first");
    co_yield nullptr;
    Log("OnTestNoParameter resumed");
}

void Destroyer::Ping(Ref<System::Object>)
{
    Log("Destroyer.Ping");
    // Takes down the game object that owns the running receiver, so it stays the last statement:
    // nothing may use this component afterwards.
    DestroyObjectChecked(Native(this)->GetGameObjectPtr());
}
void Adder::Ping(Ref<System::Object>)
{
    Log("Adder.Ping");
    // Grows the component list while the message is being sent. Yielder has a Ping too, so the log
    // tells whether the send reached the newcomer.
    auto* added = static_cast<::MonoBehaviour*>(AddComponentUnchecked(*Native(this)->GetGameObjectPtr(), TypeOf<::MonoBehaviour>()));
    added->CreateInstanceForClass(ScriptClass("Yielder"));
}
// Destroys the component right after it.
void SiblingKiller::Ping(Ref<System::Object>)
{
    Log("SiblingKiller.Ping");
    GameObject& go = *Native(this)->GetGameObjectPtr();
    const int index = go.GetComponentIndex(Native(this));
    // A killer at index 1 destroys the component at index 2. The index isn't checked here, so a
    // test must add another component after this one.
    DestroyObjectChecked(&go.GetComponentAtIndex(index + 1));
}
void AwakeSender::Awake()
{
    Log("AwakeSender.Awake");
    SendScriptMessage(*Native(this)->GetGameObjectPtr(), "Ping", FromRuntimeObject(cilnat::NewObject<Plain>().Object()));
}
void AwakeSender::Ping(Ref<System::Object>) { Log("AwakeSender.Ping"); }
void Asset::Awake() { Log("Asset.Awake"); }
int32_t ResetDestroyer::replacement = 0;
void ResetDestroyer::Reset()
{
    Log("ResetDestroyer.Reset");
    DestroyImmediateChecked(Native(this), false);
    // Runs after the destruction because an Asset made earlier could not take the freed memory.
    // The result goes into a static, so the write does not touch the destroyed object, and an ID
    // can still be looked up if the Asset goes away.
    replacement = ScriptingObjectGetInstanceID(CreateScriptableObjectFromType(ScriptingClassGetSystemType(ScriptClass("Asset")), false));
}
void ResetDestroyer::Awake() { Log("ResetDestroyer.Awake"); }
} // namespace ServiceTests

void RegisterServiceNativeClasses()
{
    TestProbe::RegisterClass();
    TestProbeChild::RegisterClass();
}

void RegisterServiceTestClasses()
{
    using namespace cilnat;
    {
        // The block ends this builder's life before the script image begins, so the engine classes
        // come first and the scripts that derive from them second.
        ImageBuilder image("TolvaEngine.CoreModule.dll");
        image.Interface<TolvaEngine::ITestMarker>("TolvaEngine", "ITestMarker");
        image.Class<TolvaEngine::Transform>("TolvaEngine", "Transform");
        image.Class<TolvaEngine::TestProbe>("TolvaEngine", "TestProbe");
        // Stands ahead of the five classes derived from it, as Plain does ahead of DerivedPlain;
        // keep bases first when adding a class.
        image.Class<TolvaEngine::YieldInstruction>("TolvaEngine", "YieldInstruction");
        image.Class<TolvaEngine::WaitForSeconds>("TolvaEngine", "WaitForSeconds");
        image.Class<TolvaEngine::WaitForFixedUpdate>("TolvaEngine", "WaitForFixedUpdate");
        image.Class<TolvaEngine::WaitForEndOfFrame>("TolvaEngine", "WaitForEndOfFrame");
        image.Class<TolvaEngine::Coroutine>("TolvaEngine", "Coroutine");
        image.Class<TolvaEngine::AsyncOperation>("TolvaEngine", "AsyncOperation");
    }
    ImageBuilder image("TestScripts.dll");
    using namespace ServiceTests;
    image.Class<Yielder>("", "Yielder");
    image.Class<Destroyer>("", "Destroyer");
    image.Class<Adder>("", "Adder");
    image.Class<SiblingKiller>("", "SiblingKiller");
    image.Class<AwakeSender>("", "AwakeSender");
    image.Class<Marked>("", "Marked");
    image.Class<Plain>("", "Plain");
    image.Class<DerivedPlain>("", "DerivedPlain");
    image.Class<Asset>("", "Asset");
    image.Class<ResetDestroyer>("", "ResetDestroyer");
    image.Class<Game::NamedAsset>("Game", "NamedAsset");
    image.Class<NotAnEngineObject>("", "NotAnEngineObject");
    image.Class<ServiceOther::MonoBehaviour>("Other", "MonoBehaviour");
}
