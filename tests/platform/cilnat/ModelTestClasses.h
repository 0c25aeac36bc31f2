#pragma once
// Test-only managed classes for the programming model: a stand-in engine object with the
// engine's null rule, a script class shaped like the game's character controller, a wait
// object and iterator methods.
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
    float x, y, z;
};
struct Vector2
{
    float x, y;
};
struct LayerMask
{
    int32_t m_Mask;
};
struct RaycastHit2D
{
    Vector2 m_Centroid;
    Vector2 m_Point;
    Vector2 m_Normal;
    float m_Distance;
    float m_Fraction;
    int32_t m_Collider;
    int32_t m_Padding;
};
static_assert(sizeof(RaycastHit2D) == 40, "RaycastHit2D is 40 bytes");

// Stand-in of the engine object handle: alive while its native pointer is set.
class Object : public System::Object
{
    CIL_CLASS(Object, System::Object)
public:
    Object() {}
    static bool CilIsNull(const Object* p) { return p == nullptr || p->m_CachedPtr == nullptr; }
    void* m_CachedPtr;
};
CIL_ASSERT_OFFSET(TolvaEngine::Object, m_CachedPtr, 16)

class MonoBehaviour : public Object
{
    CIL_CLASS(MonoBehaviour, Object)
public:
    MonoBehaviour() {}
};

class AnimationCurve : public System::Object
{
    CIL_CLASS(AnimationCurve, System::Object)
public:
    AnimationCurve() {}
    float scale;
};

class WaitForSeconds : public System::Object
{
    CIL_CLASS(WaitForSeconds, System::Object)
public:
    WaitForSeconds() {}
    explicit WaitForSeconds(float s) : m_Seconds(s) {}
    static Ref<WaitForSeconds> New(float s) { return cilnat::NewObject<WaitForSeconds>(s); }
    float m_Seconds;
};
CIL_ASSERT_OFFSET(TolvaEngine::WaitForSeconds, m_Seconds, 16)
} // namespace TolvaEngine

namespace ModelTests
{
void RegisterModelTestClasses();
}

class CharacterController2D : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(CharacterController2D, TolvaEngine::MonoBehaviour)
public:
    bool moveByBodyVelocity;
    float skinWidth;
    TolvaEngine::LayerMask collisionLayers;
    cilnat::Ref<TolvaEngine::AnimationCurve> slopeSpeedCurve;
    cilnat::Event<System::Action<TolvaEngine::RaycastHit2D>> collidedEvent;
    TolvaEngine::Vector3 velocity;

    CharacterController2D() : moveByBodyVelocity(false), skinWidth(0.02f), collisionLayers{0} {}
    void Awake();
    void Move(TolvaEngine::Vector3 delta);
    int32_t HitCount() { return hitsThisMove.Get() ? hitsThisMove->Count() : -1; }

private:
    friend void ModelTests::RegisterModelTestClasses();
    cilnat::Ref<System::Collections::Generic::List<TolvaEngine::RaycastHit2D>> hitsThisMove;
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
    int32_t steps;
    Ref<System::Collections::IEnumerator> Inner(int32_t count);
    Ref<System::Collections::IEnumerator> Outer(Ref<System::String> label);
    Ref<System::Collections::IEnumerator> Failing();
    static Ref<System::Collections::IEnumerator> Counting(int32_t* log);
};

// Its class constructor sets a static and counts its runs.
class WithStatics : public System::Object
{
    CIL_CLASS(WithStatics, System::Object)
public:
    WithStatics() {}
    static void ClassConstructor();
    static Ref<System::String> greeting;
    static int32_t runs;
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
