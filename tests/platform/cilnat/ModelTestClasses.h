#pragma once
// Test-only managed classes for the programming model: stand-ins of the engine classes the
// scripts build on (an engine object with the engine's null rule, the behaviour base, a
// game object, a wait object, the serialize-field attribute), a script class shaped like
// the game's character controller, and iterator methods.
#include "cilnat/Class.h"
#include "cilnat/Coroutine.h"
#include "cilnat/Event.h"
#include "cilnat/Statics.h"
#include "cilnat/System/Collections/Generic/List.h"
#include "cilnat/System/Delegate.h"

namespace TolvaEngine
{
using cilnat::Ref;

struct Vector3
{
    CIL_VALUE_TYPE(Vector3)
    CIL_FIELD(public, float, x);
    CIL_FIELD(public, float, y);
    CIL_FIELD(public, float, z);
};
struct Vector2
{
    CIL_VALUE_TYPE(Vector2)
    CIL_FIELD(public, float, x);
    CIL_FIELD(public, float, y);
};
struct LayerMask
{
    CIL_VALUE_TYPE(LayerMask)
    CIL_FIELD(internal, int32_t, m_Mask);
};
struct RaycastHit2D
{
    CIL_VALUE_TYPE(RaycastHit2D)
    CIL_FIELD(internal, Vector2, m_Centroid);
    CIL_FIELD(internal, Vector2, m_Point);
    CIL_FIELD(internal, Vector2, m_Normal);
    CIL_FIELD(internal, float, m_Distance);
    CIL_FIELD(internal, float, m_Fraction);
    CIL_FIELD(internal, int32_t, m_Collider);
    CIL_FIELD(internal, int32_t, m_Padding);
};
static_assert(sizeof(RaycastHit2D) == 40, "RaycastHit2D is 40 bytes");

// Marks a non-public field as serialized.
class SerializeField : public System::Attribute
{
    CIL_CLASS(SerializeField, System::Attribute)
public:
    SerializeField() {}
};

// Stand-in of the engine object handle: alive while its native pointer is set.
class Object : public System::Object
{
    CIL_CLASS(Object, System::Object)
public:
    Object() {}
    static bool CilIsNull(const Object* p) { return p == nullptr || p->m_CachedPtr == nullptr; }
    CIL_FIELD(internal, void*, m_CachedPtr);
};
CIL_ASSERT_OFFSET(TolvaEngine::Object, m_CachedPtr, 16)

class GameObject : public Object
{
    CIL_CLASS(GameObject, Object)
public:
    GameObject() {}
    static Ref<GameObject> New(const char* name);
    CIL_FIELD(public, Ref<System::String>, name);
};

// The behaviour base: engine messages are found by name on classes derived from it.
class MonoBehaviour : public Object
{
    CIL_CLASS(MonoBehaviour, Object)
public:
    static constexpr bool kCilReceivesEngineMessages = true;
    MonoBehaviour() {}
};

class AnimationCurve : public System::Object
{
    CIL_CLASS(AnimationCurve, System::Object)
public:
    AnimationCurve() {}
    CIL_FIELD(public, float, scale);
};

class WaitForSeconds : public System::Object
{
    CIL_CLASS(WaitForSeconds, System::Object)
public:
    WaitForSeconds() {}
    explicit WaitForSeconds(float s) : m_Seconds(s) {}
    static Ref<WaitForSeconds> New(float s) { return cilnat::NewObject<WaitForSeconds>(s); }
    CIL_FIELD(internal, float, m_Seconds);
};
CIL_ASSERT_OFFSET(TolvaEngine::WaitForSeconds, m_Seconds, 16)
} // namespace TolvaEngine

class CharacterController2D : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(CharacterController2D, TolvaEngine::MonoBehaviour)
public:
    CIL_FIELD(public, bool, moveByBodyVelocity) = false;
    CIL_FIELD(public, float, skinWidth) = 0.02f;
    CIL_FIELD(public, TolvaEngine::LayerMask, collisionLayers) = {0};
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AnimationCurve>, slopeSpeedCurve);
    CIL_FIELD(private, cilnat::Event<System::Action<TolvaEngine::RaycastHit2D>>, collidedEvent);
    CIL_FIELD(public, TolvaEngine::Vector3, velocity, System::NonSerializedAttribute);

public:
    CharacterController2D() {}
    CIL_METHOD(private, void, Awake, ());
    CIL_METHOD(public, void, Move, (TolvaEngine::Vector3 delta));
    CIL_METHOD(public, int32_t, HitCount, ()) { return hitsThisMove.Get() ? hitsThisMove->Count() : -1; }
    void OnCollided(cilnat::Ref<System::Action<TolvaEngine::RaycastHit2D>> handler) { collidedEvent += handler; }

private:
    CIL_FIELD(private, cilnat::Ref<System::Collections::Generic::List<TolvaEngine::RaycastHit2D>>, hitsThisMove,
              System::NonSerializedAttribute);
};

namespace ModelTests
{
using cilnat::Ref;

// Iterator methods the coroutine tests drive.
class Routines : public System::Object
{
    CIL_CLASS(Routines, System::Object)
public:
    Routines() {}
    CIL_FIELD(public, int32_t, steps);
    CIL_FIELD(public, Ref<System::String>, lastTrace);
    CIL_METHOD(public, Ref<System::Collections::IEnumerator>, Inner, (int32_t count));
    // Records the managed stack trace its first step runs in.
    CIL_METHOD(public, Ref<System::Collections::IEnumerator>, Traced, (Ref<System::String> label));
    Ref<System::Collections::IEnumerator> Outer(Ref<System::String> label);
    Ref<System::Collections::IEnumerator> Failing();
    static Ref<System::Collections::IEnumerator> Counting(int32_t* log);
};

// Its class constructor sets a static and counts its runs.
class WithStatics : public System::Object
{
    CIL_CLASS(WithStatics, System::Object)
    CIL_CLASS_CONSTRUCTOR();

public:
    WithStatics() {}
    CIL_STATIC_FIELD(public, Ref<System::String>, greeting);
    CIL_STATIC_FIELD(public, int32_t, runs);
};

// One field of each shape the engine's array transfer reads: T[] and List<T> of a number
// and of an engine class.
class FieldShapes : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(FieldShapes, TolvaEngine::MonoBehaviour)
public:
    FieldShapes() {}
    CIL_FIELD(public, Ref<cilnat::Array<int32_t>>, numbers);
    CIL_FIELD(public, Ref<cilnat::Array<Ref<TolvaEngine::GameObject>>>, objects);
    CIL_FIELD(public, Ref<System::Collections::Generic::List<int32_t>>, numberList);
    CIL_FIELD(public, Ref<System::Collections::Generic::List<Ref<TolvaEngine::GameObject>>>, objectList);
};

enum class Direction : int32_t
{
    None = 0,
    Left = 1,
    Right = 2,
    Up = 4,
};
enum class Mode : int32_t
{
    Idle = 0,
    Run = 1,
    Jump = 2,
};

void RegisterModelTestClasses();
} // namespace ModelTests
