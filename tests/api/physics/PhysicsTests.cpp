// 3D physics: the ray cast overload families against their full forms, the hit record's
// layout and marshalling, and the component members.
#include <cmath>
#include <functional>

#include "api/physics/Physics.h"
#include "api/rendering/NativeRecorder.h"

namespace RenderingTests
{
namespace
{
using TolvaEngine::BoxCollider;
using TolvaEngine::CharacterController;
using TolvaEngine::Collider;
using TolvaEngine::Physics;
using TolvaEngine::QueryTriggerInteraction;
using TolvaEngine::RaycastHit;
using TolvaEngine::Ray;
using TolvaEngine::Rigidbody;
using TolvaEngine::Vector3;
using QTI = QueryTriggerInteraction;

using PhysicsTest = NativeTest;

// Three different components, so swapped or mixed up coordinates show in the recorded text.
const Vector3 kOrigin(1, 2, 3);
// Already of unit length, so it has the same value whether passed directly or carried by a Ray.
const Vector3 kDirection(0, 0, 1);

// A call of one overload, and the full form it must behave as.
struct Overload
{
    // Shown in the failure trace, since the two functions cannot be told apart by themselves.
    const char* name;
    // Both functions return bool so that one loop can compare them. The RaycastAll rows reduce
    // their array to whether it is non-null.
    std::function<bool()> call;
    std::function<bool()> full;
};

// The distance that the shorter overloads must fill in.
constexpr float inf = INFINITY;
// The trigger setting that the shorter overloads must fill in; it reaches the native as 0.
constexpr QTI global = QTI::UseGlobal;

// Pairs each shorter call with the same query written out in full. The explicit values 7 and 3
// differ from the defaults inf and -5, so an overload that dropped an argument would record a
// different line. The lambdas copy the pointer h, not the record, so the caller's hit must outlive
// the returned list.
std::vector<Overload> Overloads(RaycastHit* h)
{
    // Built from the same two vectors as the full forms, which take origin and direction
    // separately. A ray overload must therefore unpack to exactly these values.
    const Ray ray(kOrigin, kDirection);
    return {
        {"origin", [=] { return Physics::Raycast(kOrigin, kDirection); },
         [=] { return Physics::Raycast(kOrigin, kDirection, inf, -5, global); }},
        {"origin distance", [=] { return Physics::Raycast(kOrigin, kDirection, 7.0f); },
         [=] { return Physics::Raycast(kOrigin, kDirection, 7.0f, -5, global); }},
        {"origin mask", [=] { return Physics::Raycast(kOrigin, kDirection, 7.0f, 3); },
         [=] { return Physics::Raycast(kOrigin, kDirection, 7.0f, 3, global); }},
        {"origin hit", [=] { return Physics::Raycast(kOrigin, kDirection, *h); },
         [=] { return Physics::Raycast(kOrigin, kDirection, *h, inf, -5, global); }},
        {"origin hit distance", [=] { return Physics::Raycast(kOrigin, kDirection, *h, 7.0f); },
         [=] { return Physics::Raycast(kOrigin, kDirection, *h, 7.0f, -5, global); }},
        {"origin hit mask", [=] { return Physics::Raycast(kOrigin, kDirection, *h, 7.0f, 3); },
         [=] { return Physics::Raycast(kOrigin, kDirection, *h, 7.0f, 3, global); }},
        {"ray", [=] { return Physics::Raycast(ray); }, [=] { return Physics::Raycast(kOrigin, kDirection, inf, -5, global); }},
        {"ray distance", [=] { return Physics::Raycast(ray, 7.0f); },
         [=] { return Physics::Raycast(kOrigin, kDirection, 7.0f, -5, global); }},
        {"ray mask", [=] { return Physics::Raycast(ray, 7.0f, 3); }, [=] { return Physics::Raycast(kOrigin, kDirection, 7.0f, 3, global); }},
        {"ray query", [=] { return Physics::Raycast(ray, 7.0f, 3, QTI::Collide); },
         [=] { return Physics::Raycast(kOrigin, kDirection, 7.0f, 3, QTI::Collide); }},
        {"ray hit", [=] { return Physics::Raycast(ray, *h); },
         [=] { return Physics::Raycast(kOrigin, kDirection, *h, inf, -5, global); }},
        {"ray hit distance", [=] { return Physics::Raycast(ray, *h, 7.0f); },
         [=] { return Physics::Raycast(kOrigin, kDirection, *h, 7.0f, -5, global); }},
        {"ray hit mask", [=] { return Physics::Raycast(ray, *h, 7.0f, 3); },
         [=] { return Physics::Raycast(kOrigin, kDirection, *h, 7.0f, 3, global); }},
        {"ray hit query", [=] { return Physics::Raycast(ray, *h, 7.0f, 3, QTI::Ignore); },
         [=] { return Physics::Raycast(kOrigin, kDirection, *h, 7.0f, 3, QTI::Ignore); }},
        {"all ray", [=] { return Physics::RaycastAll(ray).Get() != nullptr; },
         [=] { return Physics::RaycastAll(kOrigin, kDirection, inf, -5, global).Get() != nullptr; }},
        {"all ray distance", [=] { return Physics::RaycastAll(ray, 7.0f).Get() != nullptr; },
         [=] { return Physics::RaycastAll(kOrigin, kDirection, 7.0f, -5, global).Get() != nullptr; }},
        {"all ray mask", [=] { return Physics::RaycastAll(ray, 7.0f, 3).Get() != nullptr; },
         [=] { return Physics::RaycastAll(kOrigin, kDirection, 7.0f, 3, global).Get() != nullptr; }},
        {"all ray query", [=] { return Physics::RaycastAll(ray, 7.0f, 3, QTI::Collide).Get() != nullptr; },
         [=] { return Physics::RaycastAll(kOrigin, kDirection, 7.0f, 3, QTI::Collide).Get() != nullptr; }},
        {"all origin", [=] { return Physics::RaycastAll(kOrigin, kDirection).Get() != nullptr; },
         [=] { return Physics::RaycastAll(kOrigin, kDirection, inf, -5, global).Get() != nullptr; }},
        {"all origin distance", [=] { return Physics::RaycastAll(kOrigin, kDirection, 7.0f).Get() != nullptr; },
         [=] { return Physics::RaycastAll(kOrigin, kDirection, 7.0f, -5, global).Get() != nullptr; }},
        {"all origin mask", [=] { return Physics::RaycastAll(kOrigin, kDirection, 7.0f, 3).Get() != nullptr; },
         [=] { return Physics::RaycastAll(kOrigin, kDirection, 7.0f, 3, global).Get() != nullptr; }},
    };
}

// Runs the short call and its full form one after the other and requires the same result and the
// same native call. A new overload is covered by adding a row to Overloads().
TEST_F(PhysicsTest, EveryOverloadBehavesAsItsFullFormWithTheDefaults)
{
    RaycastHit hit{};
    // An empty array is still an object, so the RaycastAll rows give true. With a null answer they
    // would give false.
    Answer().hits = cilnat::Array<RaycastHit>::New(0).Get();
    for (const Overload& overload : Overloads(&hit))
    {
        SCOPED_TRACE(overload.name);
        Calls().clear();
        const bool result = overload.call();
        // A copy, because the log is cleared before the full form records into it.
        const std::vector<std::string> calls = Calls();
        Calls().clear();
        EXPECT_EQ(result, overload.full());
        // Equal text means the same native was reached with the same origin, direction, distance,
        // mask and trigger setting.
        EXPECT_EQ(calls, Calls());
        // Two empty logs would also be equal, so this makes sure that a native was really called,
        // and only once.
        ASSERT_EQ(calls.size(), 1u);
    }
    // The defaults as the engine receives them.
    Calls().clear();
    // The loop only compares calls with each other, so the actual text is fixed here, once for
    // each family. A cast without a hit record uses RaycastTest, one with a record uses Raycast,
    // and the third returns an array.
    Physics::Raycast(Ray(kOrigin, kDirection));
    Physics::Raycast(kOrigin, kDirection, hit);
    Physics::RaycastAll(kOrigin, kDirection);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"RaycastTest (1 2 3) (0 0 1) inf -5 0", "Raycast (1 2 3) (0 0 1) inf -5 0",
                                                 "RaycastAll (1 2 3) (0 0 1) inf -5 0"}));
}

TEST_F(PhysicsTest, TheHitRecordIsWhatTheEngineWrote)
{
    Ref<BoxCollider> box = cilnat::NewObject<BoxCollider>();
    // The recording native hands this collider out as the one that was hit.
    Answer().hitCollider = box.Get();
    RaycastHit hit{};
    // Stops the test on a miss, as the values read below would then mean nothing.
    ASSERT_TRUE(Physics::Raycast(kOrigin, kDirection, hit, 10.0f));
    // The getters read what the native wrote straight into the record, so a field at the wrong
    // offset would give another number. Distance and point agree: starting at z = 3 and going 4.5
    // along z gives 7.5.
    EXPECT_EQ(hit.get_distance(), 4.5f);
    EXPECT_EQ(hit.get_point().z, 7.5f);
    // The same object must come back, not just an equal one.
    EXPECT_EQ(hit.get_collider().Object(), box.Object());
    // Checked when compiling: the native fills the record in place, so both sides must agree on
    // its size.
    static_assert(sizeof(RaycastHit) == 48);
}

// Each of these types holds a field that has no platform-invoke form, so the conversion must raise
// instead of producing a partial record. For RaycastHit both directions are tried.
TEST_F(PhysicsTest, RecordsWithReferencesCannotCrossPlatformInvoke)
{
    RaycastHit hit{};
    RaycastHit::Record record{};
    testsupport::Raised raised = testsupport::Catch([&] { RaycastHit::Marshal::ToNative(hit, record); });
    EXPECT_EQ(raised.className, "System.Runtime.InteropServices.MarshalDirectiveException");
    EXPECT_EQ(raised.message, "Cannot marshal field 'm_Collider' of type 'RaycastHit': Reference type field marshaling is not supported.");
    raised = testsupport::Catch([&] { RaycastHit::Marshal::FromNative(record, hit); });
    EXPECT_EQ(raised.message, "Cannot marshal field 'm_Collider' of type 'RaycastHit': Reference type field marshaling is not supported.");

    // Collision is a class, so it is created as an object and then passed by reference to its
    // marshaller.
    Ref<TolvaEngine::Collision> collision = cilnat::NewObject<TolvaEngine::Collision>();
    TolvaEngine::Collision::Record collisionRecord{};
    raised = testsupport::Catch([&] { TolvaEngine::Collision::Marshal::ToNative(*collision.Get(), collisionRecord); });
    EXPECT_EQ(raised.message, "Cannot marshal field 'm_Rigidbody' of type 'Collision': Reference type field marshaling is not supported.");
    Ref<TolvaEngine::ControllerColliderHit> controllerHit = cilnat::NewObject<TolvaEngine::ControllerColliderHit>();
    TolvaEngine::ControllerColliderHit::Record controllerRecord{};
    // The opposite direction from the Collision check: a record that holds only zeros must be
    // refused as well.
    raised = testsupport::Catch([&] { TolvaEngine::ControllerColliderHit::Marshal::FromNative(controllerRecord, *controllerHit.Get()); });
    EXPECT_EQ(raised.message,
              "Cannot marshal field 'm_Controller' of type 'ControllerColliderHit': Reference type field marshaling is not supported.");
}

// The natives receive the vectors by address, so the recorded components show that the right
// memory was passed.
TEST_F(PhysicsTest, ComponentMembersPassVectorsByAddressAndTheDefaultForceMode)
{
    cilnat::NewObject<BoxCollider>()->set_center(Vector3(1, 2, 3));
    // The native's integer answer must come back unchanged through the managed return type.
    EXPECT_EQ(cilnat::NewObject<CharacterController>()->Move(Vector3(0, -1, 0)), 4);
    Ref<Rigidbody> body = cilnat::NewObject<Rigidbody>();
    // No mode is given, so the native must see 0. The next call passes Impulse, which arrives as 1
    // and shows that the argument is not ignored.
    body->AddForce(Vector3(0, 5, 0));
    body->AddForce(Vector3(0, 5, 0), TolvaEngine::ForceMode::Impulse);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"BoxCollider.INTERNAL_set_center (1 2 3)", "CharacterController.Move (0 -1 0)",
                                                 "Rigidbody.AddForce (0 5 0) 0", "Rigidbody.AddForce (0 5 0) 1"}));
    // This getter has no native here. The call must raise with the full signature in its message,
    // and not quietly return false.
    const testsupport::Raised raised = testsupport::Catch([] { cilnat::NewObject<Collider>()->get_isTrigger(); });
    EXPECT_EQ(raised.className, "System.MissingMethodException");
    EXPECT_EQ(raised.message, "TolvaEngine.Collider::get_isTrigger()");
}
} // namespace
} // namespace RenderingTests
