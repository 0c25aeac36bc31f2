/*
 * Resolves the instance IDs held by a 2D collision message into colliders and bodies, and gets its
 * contact array from the engine on demand. The four ID getters go through Physics2D on each call
 * and cache nothing, whereas the contact array is kept in m_Contacts. Transform and game object
 * come from whichever incoming component resolves first.
 */
#include "api/physics2d/Collision2D.h"

#include "api/bindings/InternalCall.h"
#include "cilnat/System/Exception.h"

namespace TolvaEngine
{
using cilnat::Ref;
using ContactArray = cilnat::Array<ContactPoint2D>;

namespace
{
// Marked noreturn so that both Marshal copies, themselves noreturn, can end in this call.
[[noreturn]] void RaiseContactsMarshaling()
{
    cilnat::RaiseNew<System::Runtime::InteropServices::MarshalDirectiveException>(
        "Cannot marshal field 'm_Contacts' of type 'Collision2D'.");
}
} // namespace

Ref<Collider2D> Collision2D::get_collider()
{
    return Physics2D::GetColliderFromInstanceID(m_Collider);
}
Ref<Collider2D> Collision2D::get_otherCollider()
{
    return Physics2D::GetColliderFromInstanceID(m_OtherCollider);
}
Ref<Rigidbody2D> Collision2D::get_rigidbody()
{
    return Physics2D::GetRigidbodyFromInstanceID(m_Rigidbody);
}
Ref<Rigidbody2D> Collision2D::get_otherRigidbody()
{
    return Physics2D::GetRigidbodyFromInstanceID(m_OtherRigidbody);
}

Ref<Component> Collision2D::IncomingComponent()
{
    Ref<Rigidbody2D> body = get_rigidbody();
    // The body wins over the collider, which matters when the collider sits on a child object of
    // the body: the transform is then the body's.
    if (body != nullptr)
        return body;
    return get_collider();
}
Ref<Transform> Collision2D::get_transform()
{
    return IncomingComponent()->get_transform();
}
Ref<GameObject> Collision2D::get_gameObject()
{
    return IncomingComponent()->get_gameObject();
}

Ref<ContactArray> Collision2D::get_contacts()
{
    // While m_Contacts is null each call asks the engine; once it is set, later changes to the IDs
    // or to m_Enabled no longer affect the array.
    if (m_Contacts.Get() == nullptr)
    {
        // Resolved one by one: the order of a call's arguments is not the order they are written.
        Ref<Collider2D> collider = get_collider();
        Ref<Collider2D> otherCollider = get_otherCollider();
        Ref<Rigidbody2D> rigidbody = get_rigidbody();
        Ref<Rigidbody2D> otherRigidbody = get_otherRigidbody();
        // Only the exact value 1 counts as enabled, the same test get_enabled uses.
        m_Contacts = CreateCollisionContacts(collider, otherCollider, rigidbody, otherRigidbody, m_Enabled == 1);
    }
    return m_Contacts;
}

Ref<ContactArray> Collision2D::CreateCollisionContacts(Ref<Collider2D> collider, Ref<Collider2D> otherCollider, Ref<Rigidbody2D> rigidbody,
                                                       Ref<Rigidbody2D> otherRigidbody, bool enabled)
{
    static constinit api::InternalCall<System::Object*(System::Object*, System::Object*, System::Object*, System::Object*, bool)> call(
        "TolvaEngine.Collision2D::CreateCollisionContacts(TolvaEngine.Collider2D,TolvaEngine.Collider2D,TolvaEngine.Rigidbody2D,"
        "TolvaEngine.Rigidbody2D,System.Boolean)");
    // The typed references are reduced to bare object pointers, in the order the signature string
    // lists them.
    return Ref<ContactArray>::FromObject(call(collider.Object(), otherCollider.Object(), rigidbody.Object(), otherRigidbody.Object(), enabled));
}

void Collision2D::Marshal::ToNative(const Collision2D&, Record&)
{
    RaiseContactsMarshaling();
}
void Collision2D::Marshal::FromNative(const Record&, Collision2D&)
{
    RaiseContactsMarshaling();
}
} // namespace TolvaEngine
