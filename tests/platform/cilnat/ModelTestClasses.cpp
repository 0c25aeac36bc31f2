/*
 * Supplies the method bodies and the class registration behind the programming-model tests. The
 * controller fills a hit list and raises an event, and the iterator methods yield different kinds
 * of values or fail part way. RegisterModelTestClasses places the classes and enums in two images,
 * which is what makes them available to name lookups.
 */
#include "ModelTestClasses.h"
#include "ScriptModel.h"

#include "cilnat/Registration.h"
#include "cilnat/Runtime.h"
#include "cilnat/System/Reflection.h"

namespace TolvaEngine
{
Ref<GameObject> GameObject::New(const char* name)
{
    // Only the address matters: a non-null m_CachedPtr makes the object count as alive under
    // Object::CilIsNull. All objects made here share it.
    static int native;
    Ref<GameObject> object = cilnat::NewObject<GameObject>();
    object->m_CachedPtr = &native;
    object->name = System::String::New(name);
    return object;
}
} // namespace TolvaEngine

void CharacterController2D::Awake()
{
    // Move uses this list unconditionally, so Awake has to run first. Until then HitCount returns
    // -1.
    hitsThisMove = System::Collections::Generic::List<TolvaEngine::RaycastHit2D>::New(2);
}

void CharacterController2D::Move(TolvaEngine::Vector3 delta)
{
    // Hits never carry over from one move to the next. A delta.x of 3.7 truncates to 3 and gives
    // distances 0, 1, 2 with colliders 100 to 102; zero or negative travel gives none.
    hitsThisMove->Clear();
    // One hit per unit of horizontal travel stands in for the ray casts.
    for (int32_t i = 0; i < int32_t(delta.x); ++i)
    {
        TolvaEngine::RaycastHit2D hit{};
        hit.m_Distance = float(i);
        hit.m_Collider = 100 + i;
        hitsThisMove->Add(hit);
    }
    // Set before the event is raised, so handlers already see the new velocity.
    velocity = delta;
    if (collidedEvent.HasHandlers())
        for (int32_t i = 0; i < hitsThisMove->Count(); ++i)
            collidedEvent.Raise((*hitsThisMove)[i]);
}

namespace ModelTests
{
void WithStatics::ClassConstructor()
{
    // The count lets a test see how often the constructor ran.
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

Ref<System::Collections::IEnumerator> Routines::Traced(Ref<System::String> label)
{
    lastTrace = System::String::New(cilnat::CurrentManagedStackTrace());
    co_yield label;
}

// Yields in turn null, a wait object, a nested iterator, a number and a string.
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
    // Puts the exception in the second step, not the first.
    co_yield nullptr;
    cilnat::RaiseNew<System::InvalidOperationException>("step two failed");
}

Ref<System::Collections::IEnumerator> Routines::Counting(int32_t* log)
{
    // The counter shows progress: one increment before the yield, one after it.
    ++*log;
    co_yield nullptr;
    ++*log;
}

void RegisterModelTestClasses()
{
    using namespace cilnat;
    {
        ImageBuilder image("TolvaEngine.CoreModule.dll");
        image.ValueType<TolvaEngine::Vector3>("TolvaEngine", "Vector3");
        image.ValueType<TolvaEngine::Vector2>("TolvaEngine", "Vector2");
        image.ValueType<TolvaEngine::LayerMask>("TolvaEngine", "LayerMask");
        image.ValueType<TolvaEngine::RaycastHit2D>("TolvaEngine", "RaycastHit2D");
        image.Class<TolvaEngine::SerializeField>("TolvaEngine", "SerializeField");
        image.Class<TolvaEngine::Object>("TolvaEngine", "Object", kTypeAttrPublic | kTypeAttrSerializable);
        image.Class<TolvaEngine::GameObject>("TolvaEngine", "GameObject");
        image.Class<TolvaEngine::MonoBehaviour>("TolvaEngine", "MonoBehaviour");
        image.Class<TolvaEngine::AnimationCurve>("TolvaEngine", "AnimationCurve");
        image.Class<TolvaEngine::WaitForSeconds>("TolvaEngine", "WaitForSeconds");
    }
    {
        ImageBuilder image("TestScripts.dll");
        image.Class<CharacterController2D>("", "CharacterController2D");
        image.Class<Routines>("ModelTests", "Routines");
        image.Class<WithStatics>("ModelTests", "WithStatics");
        image.Class<FieldShapes>("ModelTests", "FieldShapes");
        ClassInfo* direction = image.Enum<Direction>("ModelTests", "Direction");
        // With the flags attribute the values 1, 2 and 4 act as separate bits, so Left and Right
        // combine to 3. Mode goes without it.
        direction->attributes.push_back(AttributeInfo{ClassSlot<System::FlagsAttribute>(), &ClassSlotValue<System::FlagsAttribute>, {}});
        AddEnumValue(direction, "None", 0);
        AddEnumValue(direction, "Left", 1);
        AddEnumValue(direction, "Right", 2);
        AddEnumValue(direction, "Up", 4);
        ClassInfo* mode = image.Enum<Mode>("ModelTests", "Mode");
        AddEnumValue(mode, "Idle", 0);
        AddEnumValue(mode, "Run", 1);
        AddEnumValue(mode, "Jump", 2);
        Game::RegisterScriptModel(image);
    }
}
} // namespace ModelTests
