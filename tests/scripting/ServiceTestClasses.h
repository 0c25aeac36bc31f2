#pragma once
// The managed and native classes of the coroutine, component query and object service tests:
// the yield instructions, Coroutine and AsyncOperation of the engine's script API, a native
// behaviour whose wrapper class implements a test interface, and script classes that yield
// each kind of value, send messages, invoke by name and destroy things. Script methods record
// what ran in ManagedLog().
#include "ScriptTestClasses.h"
#include "cilnat/System/Collections/Generic/List.h"
#include "files/preload/AsyncOperation.h"
#include "objects/behaviour/Behaviour.h"

// A native behaviour with a managed wrapper class, and a child type without one.
class TestProbe : public Behaviour
{
    TOLVA_DECLARE_OBJECT_CLASS(TestProbe, Behaviour)
public:
    TestProbe(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    void AddToManager() override {}
    void RemoveFromManager() override {}
};
class TestProbeChild : public TestProbe
{
    TOLVA_DECLARE_OBJECT_CLASS(TestProbeChild, TestProbe)
public:
    TestProbeChild(MemLabelId label, ObjectCreationMode mode) : TestProbe(label, mode) {}
};

// An operation the tests complete by hand. Its last Release deletes it with its label.
class TestOperation : public AsyncOperation
{
public:
    TestOperation() : AsyncOperation(kMemDefault) {}
    static TestOperation* New() { return TOLVA_NEW(TestOperation, kMemDefault)(); }
    void Perform() override {}
    bool IntegrateTimeSliced(int32_t) override { return true; }
    void IntegrateMainThread() override {}
};

namespace TolvaEngine
{
using cilnat::Ref;

class ITestMarker : public cilnat::Interface
{
    CIL_INTERFACE(ITestMarker)
};

class Transform : public Component
{
    CIL_CLASS(Transform, Component)
public:
    Transform() {}
};
class TestProbe : public Behaviour, public ITestMarker
{
    CIL_CLASS(TestProbe, Behaviour, ITestMarker)
public:
    TestProbe() {}
};

class YieldInstruction : public System::Object
{
    CIL_CLASS(YieldInstruction, System::Object)
public:
    YieldInstruction() {}
};
class WaitForSeconds : public YieldInstruction
{
    CIL_CLASS(WaitForSeconds, YieldInstruction)
public:
    WaitForSeconds() {}
    explicit WaitForSeconds(float seconds) : m_Seconds(seconds) {}
    CIL_FIELD(internal, float, m_Seconds);
};
class WaitForFixedUpdate : public YieldInstruction
{
    CIL_CLASS(WaitForFixedUpdate, YieldInstruction)
public:
    WaitForFixedUpdate() {}
};
class WaitForEndOfFrame : public YieldInstruction
{
    CIL_CLASS(WaitForEndOfFrame, YieldInstruction)
public:
    WaitForEndOfFrame() {}
};
// Its finaliser hands the native record back, as the script API's class does.
class Coroutine : public YieldInstruction
{
    CIL_CLASS(Coroutine, YieldInstruction)
public:
    Coroutine() {}
    CIL_FIELD(internal, void*, m_Ptr);
    void Finalize() override;
};
class AsyncOperation : public YieldInstruction
{
    CIL_CLASS(AsyncOperation, YieldInstruction)
public:
    AsyncOperation() {}
    CIL_FIELD(internal, void*, m_Ptr);
};
} // namespace TolvaEngine
CIL_ASSERT_OFFSET(TolvaEngine::WaitForSeconds, m_Seconds, 16)
CIL_ASSERT_OFFSET(TolvaEngine::Coroutine, m_Ptr, 16)
CIL_ASSERT_OFFSET(TolvaEngine::AsyncOperation, m_Ptr, 16)

namespace ServiceTests
{
using cilnat::Ref;
using System::Collections::IEnumerator;
using TolvaEngine::MonoBehaviour;

// What the yielding scripts read: the coroutine or operation a test hands them.
struct YieldInputs
{
    static Ref<TolvaEngine::Coroutine> coroutine;
    static Ref<TolvaEngine::AsyncOperation> operation;
    static int32_t repeat;
};

// One coroutine per yield kind; each logs "<Name> resumed" after its wait.
class Yielder : public MonoBehaviour
{
    CIL_CLASS(Yielder, MonoBehaviour)
public:
    Yielder() {}
    CIL_METHOD(public, Ref<IEnumerator>, YieldNull, ());
    CIL_METHOD(public, Ref<IEnumerator>, YieldSeconds, ());
    CIL_METHOD(public, Ref<IEnumerator>, YieldNaN, ());
    CIL_METHOD(public, Ref<IEnumerator>, YieldFixed, ());
    CIL_METHOD(public, Ref<IEnumerator>, YieldEndOfFrame, ());
    CIL_METHOD(public, Ref<IEnumerator>, YieldNested, ());
    CIL_METHOD(public, Ref<IEnumerator>, Inner, ());
    CIL_METHOD(public, Ref<IEnumerator>, YieldCoroutine, ());
    CIL_METHOD(public, Ref<IEnumerator>, YieldCoroutineRepeatedly, ());
    CIL_METHOD(public, Ref<IEnumerator>, YieldOperation, ());
    CIL_METHOD(public, Ref<IEnumerator>, YieldOther, ());
    CIL_METHOD(public, Ref<IEnumerator>, Finishes, ());
    CIL_METHOD(public, Ref<IEnumerator>, RaisesAtOnce, ());
    CIL_METHOD(public, Ref<IEnumerator>, RaisesLater, ());
    CIL_METHOD(public, Ref<IEnumerator>, YieldFailingNested, ());
    CIL_METHOD(public, Ref<IEnumerator>, StopsItself, ());
    CIL_METHOD(public, Ref<IEnumerator>, Forever, ());
    CIL_METHOD(public, void, NotACoroutine, ());
    // Message methods for the send tests.
    CIL_METHOD(public, void, Ping, (Ref<System::Object> argument));
    CIL_METHOD(public, void, Tick, ());
    CIL_METHOD(public, void, TickTock, ());
    CIL_METHOD(public, Ref<IEnumerator>, OnMessageCoroutine, ());
    // An engine message whose method runs as a coroutine.
    CIL_METHOD(public, Ref<IEnumerator>, OnTestNoParameter, ());
    // Frame addresses of the repeated-yield steps.
    static std::vector<uintptr_t> stepFrames;
};

// Receivers that change their game object while a message is sent.
class Destroyer : public MonoBehaviour
{
    CIL_CLASS(Destroyer, MonoBehaviour)
public:
    Destroyer() {}
    CIL_METHOD(public, void, Ping, (Ref<System::Object> argument));
};
class Adder : public MonoBehaviour
{
    CIL_CLASS(Adder, MonoBehaviour)
public:
    Adder() {}
    CIL_METHOD(public, void, Ping, (Ref<System::Object> argument));
};
class SiblingKiller : public MonoBehaviour
{
    CIL_CLASS(SiblingKiller, MonoBehaviour)
public:
    SiblingKiller() {}
    CIL_METHOD(public, void, Ping, (Ref<System::Object> argument));
};
// Sends a message from its Awake.
class AwakeSender : public MonoBehaviour
{
    CIL_CLASS(AwakeSender, MonoBehaviour)
public:
    AwakeSender() {}
    CIL_METHOD(public, void, Awake, ());
    CIL_METHOD(public, void, Ping, (Ref<System::Object> argument));
};

class Marked : public MonoBehaviour, public TolvaEngine::ITestMarker
{
    CIL_CLASS(Marked, MonoBehaviour, TolvaEngine::ITestMarker)
public:
    Marked() {}
};
class Plain : public MonoBehaviour
{
    CIL_CLASS(Plain, MonoBehaviour)
public:
    Plain() {}
};
class DerivedPlain : public Plain
{
    CIL_CLASS(DerivedPlain, Plain)
public:
    DerivedPlain() {}
};

class Asset : public TolvaEngine::ScriptableObject
{
    CIL_CLASS(Asset, TolvaEngine::ScriptableObject)
public:
    Asset() {}
    CIL_METHOD(public, void, Awake, ());
};
// Destroys its own object from its Reset, which runs when it is made outside the game world,
// and makes an Asset in its place without waking it: the new object is likely to take the
// freed memory, so a wake sent to the destroyed object's address would reach it.
class ResetDestroyer : public TolvaEngine::ScriptableObject
{
    CIL_CLASS(ResetDestroyer, TolvaEngine::ScriptableObject)
public:
    ResetDestroyer() {}
    CIL_METHOD(public, void, Reset, ());
    CIL_METHOD(public, void, Awake, ());
    // The instance ID of the Asset made by the last Reset (0 for none).
    static int32_t replacement;
};
namespace Game
{
class NamedAsset : public TolvaEngine::ScriptableObject
{
    CIL_CLASS(NamedAsset, TolvaEngine::ScriptableObject)
public:
    NamedAsset() {}
};
} // namespace Game

class NotAnEngineObject : public System::Object
{
    CIL_CLASS(NotAnEngineObject, System::Object)
public:
    NotAnEngineObject() {}
};
} // namespace ServiceTests

namespace ServiceOther
{
// Named like the script component class but no script: the native lookup passes it by.
class MonoBehaviour : public TolvaEngine::Object
{
    CIL_CLASS(MonoBehaviour, TolvaEngine::Object)
public:
    MonoBehaviour() {}
};
} // namespace ServiceOther

// Registers the classes above (called by the scripting tests' registration).
void RegisterServiceTestClasses();
void RegisterServiceNativeClasses();
