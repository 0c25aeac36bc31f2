// The 2D physics faces over recording natives (the engine's 2D physics natives do not exist
// yet): the filter's consistency rules, the overload defaults, ray hits, the components'
// managed conveniences and the collision record.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "api/RecordingNatives.h"
#include "api/input/SendMouseEvents.h"
#include "api/physics2d/Collision2D.h"

using namespace ApiTests;
using namespace TolvaEngine;

namespace
{
// The values that are not finite serve as difficult inputs for the filter; kMax is the finite
// limit expected in their place.
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kMax = std::numeric_limits<float>::max();

// What the engine's trigger setting is said to be. The legacy overloads copy it into the filter
// they build.
bool gQueriesHitTriggers = true;
// What the collision natives resolve: instance ID to handle.
std::map<int32_t, System::Object*>& ById()
{
    // Holds bare pointers and keeps nothing alive, so a test must hold its own references for as
    // long as it looks objects up.
    static std::map<int32_t, System::Object*> objects;
    return objects;
}
// Given as the body of whichever collider asks, so it is set only when a test wants a body to be
// found.
System::Object* gAttachedBody = nullptr;
// The array that the contact native hands out. The collision test sets it and later puts it back
// to null to detect a second request.
cilnat::Array<ContactPoint2D>* gContacts = nullptr;

// Writes a filter as one line: "mask=1/-5" is the use flag followed by the mask, and the ranges
// stand in brackets. %g keeps six significant digits, so the largest float appears as 3.40282e+38.
std::string Of(const ContactFilter2D* f)
{
    return Format("triggers=%d mask=%d/%d depth=%d[%g, %g] angles=%d[%g, %g]", f->useTriggers, f->useLayerMask, f->layerMask.m_Mask,
                  f->useDepth, double(f->minDepth), double(f->maxDepth), f->useNormalAngle, double(f->minNormalAngle),
                  double(f->maxNormalAngle));
}

bool NativeQueriesHitTriggers()
{
    return gQueriesHitTriggers;
}
// Records the query and whether the hit record arrived in its default state, byte for byte. It
// must compare before it writes the distance, or each record would look dirty.
int32_t NativeRaycast(Vector2* origin, Vector2* direction, float distance, ContactFilter2D* filter, RaycastHit2D* hit)
{
    RaycastHit2D cleared;
    Record(Format("Raycast (%g, %g) (%g, %g) %g %s %s", double(origin->x), double(origin->y), double(direction->x), double(direction->y),
                  double(distance), Of(filter).c_str(), std::memcmp(hit, &cleared, sizeof(cleared)) == 0 ? "cleared" : "dirty"));
    // A recognisable value, so a test can tell that the caller gets the record that was filled
    // here.
    hit->m_Distance = 2.5f;
    return 1;
}
// Reports one hit if the caller's array has room and none if its length is 0. It writes nothing
// into the array.
int32_t NativeRaycastNonAlloc(Vector2*, Vector2*, float distance, ContactFilter2D* filter, cilnat::Array<RaycastHit2D>* results)
{
    Record(Format("RaycastNonAlloc %g %s into %d", double(distance), Of(filter).c_str(), results->Length()));
    return results->Length() > 0 ? 1 : 0;
}
// Only the z of the origin is recorded, as the tests use rays that start on the z axis. The answer
// is an empty array, not null.
System::Object* NativeRayIntersectionAll(Ray* ray, float distance, int32_t mask)
{
    Record(Format("GetRayIntersectionAll z=%g %g %d", double(ray->get_origin().z), double(distance), mask));
    return cilnat::Array<RaycastHit2D>::New(0).Get();
}
System::Object* NativeOverlapPointAll(Vector2* point, ContactFilter2D* filter)
{
    Record(Format("OverlapPointAll (%g, %g) %s", double(point->x), double(point->y), Of(filter).c_str()));
    return cilnat::Array<Ref<Collider2D>>::New(0).Get();
}
System::Object* NativeAttachedRigidbody(System::Object*)
{
    return gAttachedBody;
}
// The instance IDs the natives were asked to resolve, in order.
std::vector<int32_t>& Lookups()
{
    static std::vector<int32_t> ids;
    return ids;
}
// Serves the collider lookup and the body lookup alike, so Lookups() shows both kinds in a single
// sequence. An unknown ID is noted too and gives null.
System::Object* NativeFromInstanceID(int32_t id)
{
    Lookups().push_back(id);
    auto it = ById().find(id);
    return it != ById().end() ? it->second : nullptr;
}
System::Object* NativeCreateContacts(System::Object* collider, System::Object* other, System::Object* body, System::Object* otherBody,
                                     bool enabled)
{
    // Turns a handle back into the ID it was registered under, so the log can be compared as text.
    // A handle that is not in the map reads "null", just like a real null.
    auto label = [](System::Object* o) {
        for (const auto& [id, object] : ById())
            if (object == o)
                return std::to_string(id);
        return std::string("null");
    };
    Record("CreateCollisionContacts " + label(collider) + " " + label(other) + " " + label(body) + " " + label(otherBody) +
           (enabled ? " enabled" : " disabled"));
    return gContacts;
}
void NativeSetBodyType(System::Object*, int32_t type)
{
    Record(Format("bodyType %d", type));
}
// What the body type getter answers, whichever body asks and whatever was set before. The setter
// only records.
int32_t gBodyType = 0;
int32_t NativeGetBodyType(System::Object*)
{
    return gBodyType;
}
void NativeAddForce(System::Object*, Vector2* force, int32_t mode)
{
    Record(Format("AddForce (%g, %g) %d", double(force->x), double(force->y), mode));
}
void NativeAddTorque(System::Object*, float torque, int32_t mode)
{
    Record(Format("AddTorque %g %d", double(torque), mode));
}

// Holds no objects itself: the natives are plain functions, so their answers live in the globals
// above and are reset between tests.
class ApiPhysics2D : public testing::Test
{
public:
    // Registers once for the whole suite. Each native is found by its full managed signature,
    // where & marks an argument passed by address, so a changed parameter type needs a changed
    // string.
    static void SetUpTestSuite()
    {
        RegisterNative("TolvaEngine.Physics2D::get_queriesHitTriggers()", &NativeQueriesHitTriggers);
        RegisterNative("TolvaEngine.Physics2D::INTERNAL_CALL_Internal_Raycast(TolvaEngine.Vector2&,TolvaEngine.Vector2&,System.Single,"
                       "TolvaEngine.ContactFilter2D&,TolvaEngine.RaycastHit2D&)",
                       &NativeRaycast);
        RegisterNative("TolvaEngine.Physics2D::INTERNAL_CALL_Internal_RaycastNonAlloc(TolvaEngine.Vector2&,TolvaEngine.Vector2&,"
                       "System.Single,TolvaEngine.ContactFilter2D&,TolvaEngine.RaycastHit2D[])",
                       &NativeRaycastNonAlloc);
        RegisterNative("TolvaEngine.Physics2D::INTERNAL_CALL_GetRayIntersectionAll(TolvaEngine.Ray&,System.Single,System.Int32)",
                       &NativeRayIntersectionAll);
        RegisterNative("TolvaEngine.Physics2D::INTERNAL_CALL_Internal_OverlapPointAll(TolvaEngine.Vector2&,TolvaEngine.ContactFilter2D&)",
                       &NativeOverlapPointAll);
        RegisterNative("TolvaEngine.Collider2D::get_attachedRigidbody()", &NativeAttachedRigidbody);
        // Both lookups lead to the same function, as the map does not separate colliders from
        // bodies. IDs must therefore be unique across the two kinds.
        RegisterNative("TolvaEngine.Physics2D::GetColliderFromInstanceID(System.Int32)", &NativeFromInstanceID);
        RegisterNative("TolvaEngine.Physics2D::GetRigidbodyFromInstanceID(System.Int32)", &NativeFromInstanceID);
        RegisterNative("TolvaEngine.Collision2D::CreateCollisionContacts(TolvaEngine.Collider2D,TolvaEngine.Collider2D,"
                       "TolvaEngine.Rigidbody2D,TolvaEngine.Rigidbody2D,System.Boolean)",
                       &NativeCreateContacts);
        RegisterNative("TolvaEngine.Rigidbody2D::set_bodyType(TolvaEngine.RigidbodyType2D)", &NativeSetBodyType);
        RegisterNative("TolvaEngine.Rigidbody2D::get_bodyType()", &NativeGetBodyType);
        RegisterNative("TolvaEngine.Rigidbody2D::AddForce_Injected(TolvaEngine.Vector2&,TolvaEngine.ForceMode2D)", &NativeAddForce);
        RegisterNative("TolvaEngine.Rigidbody2D::AddTorque(System.Single,TolvaEngine.ForceMode2D)", &NativeAddTorque);
        // Lets a component find its game object through GameObjectOwners(), which the collision
        // test fills.
        RegisterComponentGameObjectNative();
    }
    // The globals outlive a test, so each one starts from an empty log, no attached body and the
    // trigger setting on.
    void SetUp() override
    {
        NativeLog().clear();
        gQueriesHitTriggers = true;
        gAttachedBody = nullptr;
        // Drops pointers to objects that belonged to an earlier test.
        ById().clear();
        Lookups().clear();
    }
};

// Natives write straight into these records, so sizes and offsets must match on both sides. The
// second half checks that types holding references refuse conversion, while the filter, which
// holds none, survives the trip in both directions.
TEST_F(ApiPhysics2D, RecordLayoutsAreTheEnginesAndTheirReferencesNeverCrossPlatformInvoke)
{
    EXPECT_EQ(cilnat::ClassOf<ContactFilter2D>()->valueSize, 28);
    EXPECT_EQ(cilnat::ClassOf<RaycastHit2D>()->valueSize, 40);
    EXPECT_EQ(cilnat::ClassOf<ContactPoint2D>()->valueSize, 56);
    EXPECT_EQ(cilnat::ClassOf<RaycastHit2D>()->fields.back()->name, "m_Collider");
    // The offset counts from the start of a boxed object: 16 bytes of header, then 32 bytes into
    // the value. An 8-byte reference there ends at 40, the size expected above.
    EXPECT_EQ(cilnat::ClassOf<RaycastHit2D>()->fields.back()->offset, 16 + 32);

    RaycastHit2D hit;
    RaycastHit2D::Record hitRecord{};
    System::Exception* e = CatchManaged([&] { RaycastHit2D::Marshal::ToNative(hit, hitRecord); });
    EXPECT_EQ(ClassNameOf(e), "System.Runtime.InteropServices.MarshalDirectiveException");
    EXPECT_EQ(MessageOf(e), "Cannot marshal field 'm_Collider' of type 'RaycastHit2D': Reference type field marshaling is not supported.");
    e = CatchManaged([&] { RaycastHit2D::Marshal::FromNative(hitRecord, hit); });
    EXPECT_EQ(ClassNameOf(e), "System.Runtime.InteropServices.MarshalDirectiveException");

    Ref<Collision2D> collision = cilnat::NewObject<Collision2D>();
    Collision2D::Record collisionRecord{};
    // The field named here is the contacts array, and the message has no closing clause about
    // reference types, unlike the others.
    e = CatchManaged([&] { Collision2D::Marshal::FromNative(collisionRecord, *collision.Get()); });
    EXPECT_EQ(MessageOf(e), "Cannot marshal field 'm_Contacts' of type 'Collision2D'.");

    SendMouseEvents::HitInfo info;
    SendMouseEvents::HitInfo::Record infoRecord{};
    e = CatchManaged([&] { SendMouseEvents::HitInfo::Marshal::ToNative(info, infoRecord); });
    EXPECT_EQ(MessageOf(e), "Cannot marshal field 'target' of type 'HitInfo': Reference type field marshaling is not supported.");

    // The filter's platform-invoke form widens the flags; any non-zero integer reads back true.
    ContactFilter2D filter{};
    // Only some fields are set, so the zero expected for useTriggers would expose flags that had
    // changed places.
    filter.useDepth = true;
    filter.layerMask.m_Mask = 6;
    filter.maxNormalAngle = 90;
    ContactFilter2D::Record wide{};
    ContactFilter2D::Marshal::ToNative(filter, wide);
    EXPECT_EQ(wide.useTriggers, 0);
    EXPECT_EQ(wide.useDepth, 1);
    EXPECT_EQ(wide.layerMask, 6);
    EXPECT_EQ(wide.maxNormalAngle, 90.0f);
    // 7 and not 1, so reading back must test for non-zero instead of comparing with 1.
    wide.useOutsideNormalAngle = 7;
    ContactFilter2D back{};
    ContactFilter2D::Marshal::FromNative(wide, back);
    EXPECT_TRUE(back.useDepth);
    EXPECT_TRUE(back.useOutsideNormalAngle);
    EXPECT_FALSE(back.useTriggers);
}

// Runs CheckConsistency() on difficult ranges. A depth that is not finite becomes the limit of its
// own end, an angle is brought into the range from 0 to just below 360, and a reversed pair is
// swapped.
TEST_F(ApiPhysics2D, ConsistencyMakesDepthsFiniteAndOrderedAndClampsAngles)
{
    struct Case
    {
        // First the four inputs, then the four values expected after the check.
        float minDepth, maxDepth, minAngle, maxAngle;
        float outMinDepth, outMaxDepth, outMinAngle, outMaxAngle;
    };
    // The largest angle the filter keeps. A full 360 is brought down to it.
    const float top = 359.9999f;
    // In the fourth row, -inf becomes -kMax and 3 stays. The angle 400 is cut to top and -10 is
    // raised to 0, which leaves them reversed, so they are swapped to 0 and top. In the NaN row
    // each end takes its own limit.
    const Case cases[] = {
        {kInf, -kInf, 0, 0, -kMax, kMax, 0, 0},
        {5, 1, 0, 0, 1, 5, 0, 0},
        {kNaN, kNaN, kNaN, kNaN, -kMax, kMax, 0, top},
        {-kInf, 3, 400, -10, -kMax, 3, 0, top},
        {-2, kInf, 10, 20, -2, kMax, 10, 20},
        {1, 1, 360, 360, 1, 1, top, top},
    };
    // Floats near 360 are about 0.00003 apart, so both literals round to the same value. This
    // fixes which float the limit is.
    EXPECT_EQ(top, 359.999908f);
    for (const Case& c : cases)
    {
        ContactFilter2D filter{};
        filter.minDepth = c.minDepth;
        filter.maxDepth = c.maxDepth;
        filter.minNormalAngle = c.minAngle;
        filter.maxNormalAngle = c.maxAngle;
        filter.CheckConsistency();
        // Exact comparison is right here, as the check selects values and does not calculate them.
        // NaN equals nothing, so these lines also prove that no NaN is left.
        EXPECT_EQ(filter.minDepth, c.outMinDepth) << c.minDepth << " " << c.maxDepth;
        EXPECT_EQ(filter.maxDepth, c.outMaxDepth) << c.minDepth << " " << c.maxDepth;
        EXPECT_EQ(filter.minNormalAngle, c.outMinAngle) << c.minAngle << " " << c.maxAngle;
        EXPECT_EQ(filter.maxNormalAngle, c.outMaxAngle) << c.minAngle << " " << c.maxAngle;
    }
}

// Each row makes one call and gives the line the native must record, so omitted arguments show up
// as defaults in the text.
TEST_F(ApiPhysics2D, OverloadsFillTheDocumentedDefaults)
{
    const Vector2 o(1, 2);
    const Vector2 d(0, -1);
    // The filter built when mask and depth are both omitted. The depth range is switched on but
    // spans all finite floats, so it excludes no finite depth.
    const std::string full = "triggers=1 mask=1/-5 depth=1[-3.40282e+38, 3.40282e+38] angles=0[0, 0]";
    struct Case
    {
        std::function<void()> call;
        std::string expected;
    };
    // Giving only a minimum depth of 2 leaves the upper end at the largest float. The row with 6
    // and 2 shows that a reversed range is put in order on the way, arriving as [2, 6].
    const Case cases[] = {
        {[&] { Physics2D::Raycast(o, d); }, "Raycast (1, 2) (0, -1) inf " + full + " cleared"},
        {[&] { Physics2D::Raycast(o, d, 4.0f); }, "Raycast (1, 2) (0, -1) 4 " + full + " cleared"},
        {[&] { Physics2D::Raycast(o, d, 4.0f, 9); },
         "Raycast (1, 2) (0, -1) 4 triggers=1 mask=1/9 depth=1[-3.40282e+38, 3.40282e+38] angles=0[0, 0] cleared"},
        {[&] { Physics2D::Raycast(o, d, 4.0f, 9, 2.0f); },
         "Raycast (1, 2) (0, -1) 4 triggers=1 mask=1/9 depth=1[2, 3.40282e+38] angles=0[0, 0] cleared"},
        {[&] { Physics2D::Raycast(o, d, 4.0f, 9, 6.0f, 2.0f); },
         "Raycast (1, 2) (0, -1) 4 triggers=1 mask=1/9 depth=1[2, 6] angles=0[0, 0] cleared"},
        {[&] { Physics2D::GetRayIntersectionAll(Ray(Vector3(0, 0, -10), Vector3(0, 0, 1))); }, "GetRayIntersectionAll z=-10 inf -5"},
        {[&] { Physics2D::GetRayIntersectionAll(Ray(Vector3(0, 0, -10), Vector3(0, 0, 1)), 3.0f); }, "GetRayIntersectionAll z=-10 3 -5"},
        {[&] { Physics2D::GetRayIntersectionAll(Ray(Vector3(0, 0, -10), Vector3(0, 0, 1)), 3.0f, 1); }, "GetRayIntersectionAll z=-10 3 1"},
        {[&] { Physics2D::OverlapPointAll(o); }, "OverlapPointAll (1, 2) " + full},
        {[&] { Physics2D::OverlapPointAll(o, 1, -1.0f, 1.0f); },
         "OverlapPointAll (1, 2) triggers=1 mask=1/1 depth=1[-1, 1] angles=0[0, 0]"},
    };
    for (const Case& c : cases)
    {
        NativeLog().clear();
        c.call();
        // Compares the complete log, so a second native call would fail the row.
        EXPECT_EQ(NativeLog(), (std::vector<std::string>{c.expected}));
    }

    // The legacy filter takes the engine's trigger setting.
    gQueriesHitTriggers = false;
    NativeLog().clear();
    // 2.5 is what the recording native wrote, so the returned record is the one it was handed.
    EXPECT_EQ(Physics2D::Raycast(o, d).get_distance(), 2.5f);
    // The position found must equal the length of the text before the filter, so the flag is the
    // first thing after the distance.
    EXPECT_EQ(NativeLog()[0].find("triggers=0"), std::string("Raycast (1, 2) (0, -1) inf ").size());
}

// The caller's own filter must reach the native. It arrives with triggers=0 although the engine
// setting is on, so that setting is not mixed in here.
TEST_F(ApiPhysics2D, FilteredRaycastFillsTheCallersArray)
{
    ContactFilter2D filter{};
    // Setting a mask also switches its use on, hence mask=1/3 in the log.
    filter.SetLayerMask(LayerMask::op_Implicit(3));
    // The setter applies the consistency rules: an infinite minimum becomes the lowest finite
    // float while 0 stays the maximum. Had it become the highest one instead, the pair would have
    // been swapped to [0, 3.40282e+38].
    filter.SetDepth(kInf, 0.0f);
    Ref<cilnat::Array<RaycastHit2D>> results = cilnat::Array<RaycastHit2D>::New(4);
    // The array length reaches the native, and its count of hits is returned. Without a distance,
    // inf is passed.
    EXPECT_EQ(Physics2D::Raycast(Vector2(0, 0), Vector2(1, 0), filter, results), 1);
    // An empty array is allowed and gives 0 hits. The native is still called.
    EXPECT_EQ(Physics2D::Raycast(Vector2(0, 0), Vector2(1, 0), filter, cilnat::Array<RaycastHit2D>::New(0), 5.0f), 0);
    EXPECT_EQ(NativeLog(), (std::vector<std::string>{"RaycastNonAlloc inf triggers=0 mask=1/3 depth=1[-3.40282e+38, 0] angles=0[0, 0] into 4",
                                                     "RaycastNonAlloc 5 triggers=0 mask=1/3 depth=1[-3.40282e+38, 0] angles=0[0, 0] into 0"}));
    // The engine's 2D physics natives are not there yet: the rest raise.
    System::Exception* e = CatchManaged([] { Physics2D::IgnoreCollision(nullptr, nullptr); });
    EXPECT_EQ(ClassNameOf(e), "System.MissingMethodException");
}

// A hit converts to true by its collider's state, not by distance or any other field, so an old
// record turns false once the collider is gone.
TEST_F(ApiPhysics2D, AHitIsTrueWhileItsColliderLives)
{
    Ref<BoxCollider2D> collider = LiveHandle<BoxCollider2D>();
    Ref<Rigidbody2D> body = LiveHandle<Rigidbody2D>();
    RaycastHit2D hit;
    // A default record has no collider. Reading it must give false and a null transform, without
    // raising.
    EXPECT_FALSE(RaycastHit2D::op_Implicit(hit));
    EXPECT_EQ(hit.get_transform().Object(), nullptr);

    hit.m_Collider = collider;
    EXPECT_TRUE(RaycastHit2D::op_Implicit(hit));
    // Without a body: the collider's transform (the test binding answers with the component).
    EXPECT_EQ(hit.get_transform().Object(), collider.Get());
    // Once the collider has a body, the body's transform takes the place of the collider's.
    gAttachedBody = body.Get();
    EXPECT_EQ(hit.get_rigidbody().Get(), body.Get());
    EXPECT_EQ(hit.get_transform().Object(), body.Get());

    // Marks the collider as destroyed while the record still refers to it, so a plain null test on
    // the reference would not be enough. The attached body is still set, so the null results below
    // show that the collider is checked first.
    collider->cachedPtr = nullptr;
    EXPECT_FALSE(RaycastHit2D::op_Implicit(hit));
    EXPECT_EQ(hit.get_rigidbody().Get(), nullptr);
    EXPECT_EQ(hit.get_transform().Object(), nullptr);
}

// The recorded numbers show how the managed conveniences map to native values: kinematic off is
// body type 0 and on is 1.
TEST_F(ApiPhysics2D, RigidBodyConveniencesPassTheirValues)
{
    Ref<Rigidbody2D> body = LiveHandle<Rigidbody2D>();
    body->set_isKinematic(false);
    body->set_isKinematic(true);
    // Without a mode the native receives 0; the explicit Impulse on the next line arrives as 1.
    // AddTorque has the same default.
    body->AddForce(Vector2(3, 4));
    body->AddForce(Vector2(5, 6), ForceMode2D::Impulse);
    body->AddTorque(1.5f);
    EXPECT_EQ(NativeLog(), (std::vector<std::string>{"bodyType 0", "bodyType 1", "AddForce (3, 4) 0", "AddForce (5, 6) 1", "AddTorque 1.5 0"}));
    // A third body type. Only type 1 counts as kinematic, so testing for any non-zero type would
    // wrongly give true here.
    gBodyType = 2;
    EXPECT_FALSE(body->get_isKinematic());
    gBodyType = 1;
    EXPECT_TRUE(body->get_isKinematic());
    // No native is registered for this getter, so it raises instead of returning a zero vector.
    System::Exception* e = CatchManaged([&] { body->get_velocity(); });
    EXPECT_EQ(ClassNameOf(e), "System.MissingMethodException");
}

// A collision stores instance IDs, not references, and looks the objects up when asked. Contacts
// are fetched on the first read and then kept.
TEST_F(ApiPhysics2D, CollisionResolvesByInstanceIdAndAsksForContactsOnce)
{
    Ref<BoxCollider2D> incoming = LiveHandle<BoxCollider2D>();
    Ref<BoxCollider2D> own = LiveHandle<BoxCollider2D>();
    Ref<Rigidbody2D> body = LiveHandle<Rigidbody2D>();
    Ref<GameObject> colliderObject = LiveHandle<GameObject>();
    Ref<GameObject> bodyObject = LiveHandle<GameObject>();
    // The collider and the body get different game objects, so the checks can tell which of the
    // two was used.
    GameObjectOwners()[incoming.Get()] = colliderObject.Get();
    GameObjectOwners()[body.Get()] = bodyObject.Get();
    // 11 and 12 are colliders and 21 is a body. 22 is left out on purpose, so it resolves to null.
    ById()[11] = incoming.Get();
    ById()[12] = own.Get();
    ById()[21] = body.Get();

    Ref<Collision2D> collision = cilnat::NewObject<Collision2D>();
    collision->m_Collider = 11;
    collision->m_OtherCollider = 12;
    collision->m_Rigidbody = 21;
    collision->m_OtherRigidbody = 0;
    // The flag is stored as an integer; 1 reads as enabled, and 0 is tried at the end.
    collision->m_Enabled = 1;
    EXPECT_TRUE(collision->get_enabled());
    // The incoming body goes before the incoming collider when both exist.
    EXPECT_EQ(collision->get_transform().Object(), body.Get());
    EXPECT_EQ(collision->get_gameObject().Get(), bodyObject.Get());

    Ref<cilnat::Array<ContactPoint2D>> contacts = cilnat::Array<ContactPoint2D>::New(2);
    gContacts = contacts.Get();
    NativeLog().clear();
    // A non-zero ID that is not in the map: the lookup must happen and show up in Lookups(), yet
    // the native gets null for that body.
    collision->m_OtherRigidbody = 22;
    // Forgets the lookups made by the transform and game object reads above.
    Lookups().clear();
    EXPECT_EQ(collision->get_contacts().Get(), contacts.Get());
    // Incoming collider, own collider, incoming body, own body, with one lookup for each.
    EXPECT_EQ(Lookups(), (std::vector<int32_t>{11, 12, 21, 22}));
    collision->m_OtherRigidbody = 0;
    // The native would now answer null, so getting the same array again proves that the stored one
    // was used.
    gContacts = nullptr;
    EXPECT_EQ(collision->get_contacts().Get(), contacts.Get());
    // Two reads but one recorded creation. The unresolved 22 appears as "null".
    EXPECT_EQ(NativeLog(), (std::vector<std::string>{"CreateCollisionContacts 11 12 21 null enabled"}));

    // Without an incoming body: the collider's transform and game object.
    collision->m_Rigidbody = 0;
    EXPECT_EQ(collision->get_transform().Object(), incoming.Get());
    EXPECT_EQ(collision->get_gameObject().Get(), colliderObject.Get());
    // Neither resolves: NullReferenceException.
    collision->m_Collider = 99;
    EXPECT_EQ(ClassNameOf(CatchManaged([&] { collision->get_transform(); })), "System.NullReferenceException");
    EXPECT_EQ(ClassNameOf(CatchManaged([&] { collision->get_gameObject(); })), "System.NullReferenceException");
    collision->m_Enabled = 0;
    EXPECT_FALSE(collision->get_enabled());
}
} // namespace
