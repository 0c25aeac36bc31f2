#pragma once
// TolvaEngine.Collision2D: the argument of the OnCollision...2D messages. It holds instance IDs
// and flags only, resolves the objects each time they are asked for (a collider destroyed since
// resolves to null), and builds its contact array on the first request, once.
#include "api/physics2d/Physics2D.h"

namespace TolvaEngine
{
struct ContactPoint2D
{
    CIL_VALUE_TYPE(ContactPoint2D)
    CIL_FIELD(internal, Vector2, m_Point);
    CIL_FIELD(internal, Vector2, m_Normal);
    CIL_FIELD(internal, Vector2, m_RelativeVelocity);
    CIL_FIELD(internal, float, m_Separation) = 0.0f;
    CIL_FIELD(internal, float, m_NormalImpulse) = 0.0f;
    CIL_FIELD(internal, float, m_TangentImpulse) = 0.0f;
    CIL_FIELD(internal, int32_t, m_Collider) = 0;
    CIL_FIELD(internal, int32_t, m_OtherCollider) = 0;
    CIL_FIELD(internal, int32_t, m_Rigidbody) = 0;
    CIL_FIELD(internal, int32_t, m_OtherRigidbody) = 0;
    CIL_FIELD(internal, int32_t, m_Enabled) = 0;

    ContactPoint2D() = default;
    CIL_METHOD(public, Vector2, get_point, () const) { return m_Point; }
    CIL_METHOD(public, Vector2, get_normal, () const) { return m_Normal; }
    CIL_PROPERTY(point, get_point, );
    CIL_PROPERTY(normal, get_normal, );
};
static_assert(sizeof(ContactPoint2D) == 56, "the engine writes ContactPoint2D records into the contact array");

class Collision2D : public System::Object
{
    CIL_CLASS(Collision2D, System::Object)
public:
    Collision2D() {}
    CIL_FIELD(internal, int32_t, m_Collider);
    CIL_FIELD(internal, int32_t, m_OtherCollider);
    CIL_FIELD(internal, int32_t, m_Rigidbody);
    CIL_FIELD(internal, int32_t, m_OtherRigidbody);
    CIL_FIELD(internal, cilnat::Ref<cilnat::Array<ContactPoint2D>>, m_Contacts);
    CIL_FIELD(internal, Vector2, m_RelativeVelocity);
    CIL_FIELD(internal, int32_t, m_Enabled);

public:
    CIL_METHOD(public, cilnat::Ref<Collider2D>, get_collider, ());
    CIL_METHOD(public, cilnat::Ref<Collider2D>, get_otherCollider, ());
    CIL_METHOD(public, cilnat::Ref<Rigidbody2D>, get_rigidbody, ());
    CIL_METHOD(public, cilnat::Ref<Rigidbody2D>, get_otherRigidbody, ());
    // Of the incoming body when it resolves, else of the incoming collider; NullReferenceException
    // when neither does.
    CIL_METHOD(public, cilnat::Ref<Transform>, get_transform, ());
    CIL_METHOD(public, cilnat::Ref<GameObject>, get_gameObject, ());
    // The engine's contact points of the pair, asked for once; the same array afterwards.
    CIL_METHOD(public, cilnat::Ref<cilnat::Array<ContactPoint2D>>, get_contacts, ());
    CIL_METHOD(public, bool, get_enabled, ()) { return m_Enabled == 1; }
    // The other side's velocity relative to the receiver's at the first contact point.
    CIL_METHOD(public, Vector2, get_relativeVelocity, ()) { return m_RelativeVelocity; }
    CIL_PROPERTY(collider, get_collider, );
    CIL_PROPERTY(otherCollider, get_otherCollider, );
    CIL_PROPERTY(rigidbody, get_rigidbody, );
    CIL_PROPERTY(otherRigidbody, get_otherRigidbody, );
    CIL_PROPERTY(transform, get_transform, );
    CIL_PROPERTY(gameObject, get_gameObject, );
    CIL_PROPERTY(contacts, get_contacts, );
    CIL_PROPERTY(enabled, get_enabled, );
    CIL_PROPERTY(relativeVelocity, get_relativeVelocity, );

    CIL_STATIC_METHOD(private, cilnat::Ref<cilnat::Array<ContactPoint2D>>, CreateCollisionContacts,
                      (cilnat::Ref<Collider2D> collider, cilnat::Ref<Collider2D> otherCollider, cilnat::Ref<Rigidbody2D> rigidbody,
                       cilnat::Ref<Rigidbody2D> otherRigidbody, bool enabled));

public:
    // The contact array never crosses platform invoke: both copies raise.
    struct Record
    {
        int32_t m_Collider, m_OtherCollider, m_Rigidbody, m_OtherRigidbody;
        void* m_Contacts;
        float m_RelativeVelocity[2];
        int32_t m_Enabled;
    };
    struct Marshal
    {
        [[noreturn]] static void ToNative(const Collision2D& managed, Record& record);
        [[noreturn]] static void FromNative(const Record& record, Collision2D& managed);
        static void Cleanup(Record&) {}
    };

private:
    // The body if it resolves, else the collider (which may be null).
    cilnat::Ref<Component> IncomingComponent();
};
} // namespace TolvaEngine

CIL_ASSERT_OFFSET(TolvaEngine::ContactPoint2D, m_Collider, 36)
CIL_ASSERT_OFFSET(TolvaEngine::ContactPoint2D, m_Enabled, 52)
CIL_ASSERT_OFFSET(TolvaEngine::Collision2D, m_Collider, 16)
