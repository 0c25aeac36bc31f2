#include "ModelTestClasses.h"

#include "cilnat/Runtime.h"
#include "cilnat/System/Reflection.h"

void CharacterController2D::Awake()
{
    hitsThisMove = System::Collections::Generic::List<TolvaEngine::RaycastHit2D>::New(2);
}

void CharacterController2D::Move(TolvaEngine::Vector3 delta)
{
    hitsThisMove->Clear();
    // One hit per unit of horizontal travel stands in for the ray casts.
    for (int32_t i = 0; i < int32_t(delta.x); ++i)
    {
        TolvaEngine::RaycastHit2D hit{};
        hit.m_Distance = float(i);
        hit.m_Collider = 100 + i;
        hitsThisMove->Add(hit);
    }
    velocity = delta;
    if (collidedEvent.HasHandlers())
        for (int32_t i = 0; i < hitsThisMove->Count(); ++i)
            collidedEvent.Raise((*hitsThisMove)[i]);
}

namespace ModelTests
{
Ref<System::String> WithStatics::greeting;
int32_t WithStatics::runs = 0;

void WithStatics::ClassConstructor()
{
    ++runs;
    greeting = System::String::New("hello");
}

Ref<System::Collections::IEnumerator> Routines::Inner(int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
    {
        ++steps;
        co_yield nullptr;
    }
}

Ref<System::Collections::IEnumerator> Routines::Outer(Ref<System::String> label)
{
    // Locals held only by the frame must survive collections between steps.
    Ref<System::String> local = System::String::New(label->ToUtf8() + "-local");
    co_yield nullptr;
    co_yield TolvaEngine::WaitForSeconds::New(0.5f);
    co_yield Inner(2);
    co_yield int32_t(42);
    co_yield local;
}

Ref<System::Collections::IEnumerator> Routines::Failing()
{
    co_yield nullptr;
    cilnat::RaiseNew<System::InvalidOperationException>("step two failed");
}

Ref<System::Collections::IEnumerator> Routines::Counting(int32_t* log)
{
    ++*log;
    co_yield nullptr;
    ++*log;
}

void RegisterModelTestClasses()
{
    using namespace cilnat;
    {
        ImageBuilder image("TolvaEngine.CoreModule.dll");
        image.ValueType<TolvaEngine::Vector3>("TolvaEngine", "Vector3")
            .Field("x", &TolvaEngine::Vector3::x)
            .Field("y", &TolvaEngine::Vector3::y)
            .Field("z", &TolvaEngine::Vector3::z);
        image.ValueType<TolvaEngine::Vector2>("TolvaEngine", "Vector2")
            .Field("x", &TolvaEngine::Vector2::x)
            .Field("y", &TolvaEngine::Vector2::y);
        image.ValueType<TolvaEngine::LayerMask>("TolvaEngine", "LayerMask").Field("m_Mask", &TolvaEngine::LayerMask::m_Mask, kFieldAttrPrivate);
        image.ValueType<TolvaEngine::RaycastHit2D>("TolvaEngine", "RaycastHit2D")
            .Field("m_Centroid", &TolvaEngine::RaycastHit2D::m_Centroid, kFieldAttrPrivate)
            .Field("m_Point", &TolvaEngine::RaycastHit2D::m_Point, kFieldAttrPrivate)
            .Field("m_Normal", &TolvaEngine::RaycastHit2D::m_Normal, kFieldAttrPrivate)
            .Field("m_Distance", &TolvaEngine::RaycastHit2D::m_Distance, kFieldAttrPrivate)
            .Field("m_Fraction", &TolvaEngine::RaycastHit2D::m_Fraction, kFieldAttrPrivate)
            .Field("m_Collider", &TolvaEngine::RaycastHit2D::m_Collider, kFieldAttrPrivate);
        image.Class<TolvaEngine::Object>("TolvaEngine", "Object", kTypeAttrPublic | kTypeAttrSerializable)
            .Field("m_CachedPtr", &TolvaEngine::Object::m_CachedPtr, kFieldAttrPrivate);
        image.Class<TolvaEngine::MonoBehaviour>("TolvaEngine", "MonoBehaviour");
        image.Class<TolvaEngine::AnimationCurve>("TolvaEngine", "AnimationCurve").Field("scale", &TolvaEngine::AnimationCurve::scale);
        image.Class<TolvaEngine::WaitForSeconds>("TolvaEngine", "WaitForSeconds")
            .Field("m_Seconds", &TolvaEngine::WaitForSeconds::m_Seconds, kFieldAttrPrivate);
    }
    {
        ImageBuilder image("Assembly-CSharp.dll");
        image.Class<CharacterController2D>("", "CharacterController2D")
            .Field("moveByBodyVelocity", &CharacterController2D::moveByBodyVelocity)
            .Field("skinWidth", &CharacterController2D::skinWidth)
            .Field("collisionLayers", &CharacterController2D::collisionLayers)
            .Field("slopeSpeedCurve", &CharacterController2D::slopeSpeedCurve)
            .Field("collidedEvent", &CharacterController2D::collidedEvent, kFieldAttrPrivate)
            .Field("velocity", &CharacterController2D::velocity, kFieldAttrPublic | kFieldAttrNotSerialized)
            .Field("hitsThisMove", &CharacterController2D::hitsThisMove, kFieldAttrPrivate | kFieldAttrNotSerialized)
            .Method<&CharacterController2D::Awake>("Awake", kMethodAttrPrivate | kMethodAttrHideBySig)
            .Method<&CharacterController2D::Move>("Move")
            .Method<&CharacterController2D::HitCount>("HitCount");
        image.Class<Routines>("ModelTests", "Routines").Field("steps", &Routines::steps);
        image.Class<WithStatics>("ModelTests", "WithStatics")
            .ClassConstructor(&WithStatics::ClassConstructor)
            .StaticField("greeting", &WithStatics::greeting)
            .StaticField("runs", &WithStatics::runs);
        ClassInfo* direction = image.Enum<Direction>("ModelTests", "Direction");
        direction->attributes.push_back(AttributeInfo{ClassSlot<System::FlagsAttribute>()});
        AddEnumValue(direction, "None", 0);
        AddEnumValue(direction, "Left", 1);
        AddEnumValue(direction, "Right", 2);
        AddEnumValue(direction, "Up", 4);
        ClassInfo* mode = image.Enum<Mode>("ModelTests", "Mode");
        AddEnumValue(mode, "Idle", 0);
        AddEnumValue(mode, "Run", 1);
        AddEnumValue(mode, "Jump", 2);
    }
}
} // namespace ModelTests
