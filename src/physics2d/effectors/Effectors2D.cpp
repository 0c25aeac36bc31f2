// The effector base with its contact hooks, and the area effector.
#include <algorithm>
#include <cmath>

#include "box2d/b2_body.h"
#include "box2d/b2_collision.h"
#include "box2d/b2_contact.h"
#include "box2d/b2_fixture.h"
#include "box2d/b2_shape.h"
#include "objects/gameobject/GameObject.h"
#include "objects/transfer/ObjectTransfer.h"
#include "objects/transform/Transform.h"
#include "physics2d/bodies/Rigidbody2D.h"
#include "physics2d/colliders/Collider2D.h"
#include "physics2d/effectors/AreaEffector2D.h"
#include "physics2d/effectors/Effector2D.h"
#include "physics2d/init/Physics2DModule.h"
#include "physics2d/settings/ClampSetting2D.h"
#include "physics2d/world/PhysicsManager2D.h"
#include "serialize/transfer/TransferConversions.h"

namespace
{
constexpr float kEffectorDegreesToRadians = 0.017453292f;
// Scales a 23-bit draw down to the range 0 to 1: the largest one, 8388607, times this comes to
// about 1.
constexpr float kVariationScale = 0.00000011920930f;

// The fixture's user data must hold the address of its collider as a Collider2D pointer, since
// reinterpret_cast adjusts nothing. User data of zero gives null, which the callers test for.
Collider2D* EffectorColliderOf(b2Fixture* fixture) { return reinterpret_cast<Collider2D*>(fixture->GetUserData().pointer); }

// Older files hold the force angle under its former name.
void InitializeAreaEffector2DClass() { RegisterFieldNameConversion("AreaEffector2D", "m_ForceDirection", "m_ForceAngle"); }

} // namespace

// ---------------------------------------------------------------------------------------
EffectorContact2D EffectorContact2D::Make(b2Contact* contact, int index)
{
    // Index 1 swaps the roles: fixture B becomes "own" and fixture A "other", with the child
    // indices following, so an effector reads the record the same way whichever side its collider
    // is on.
    EffectorContact2D record;
    b2Fixture* own = index == 0 ? contact->GetFixtureA() : contact->GetFixtureB();
    b2Fixture* other = index == 0 ? contact->GetFixtureB() : contact->GetFixtureA();
    record.ownCollider = EffectorColliderOf(own);
    record.otherCollider = EffectorColliderOf(other);
    record.ownBody = record.ownCollider != nullptr ? record.ownCollider->GetAttachedBody() : nullptr;
    // A fixture without a collider still has a Box2D body to act on, so the other side falls back
    // to that. The own side has no such fallback and may be null.
    record.otherBody = record.otherCollider != nullptr ? record.otherCollider->GetAttachedBody() : other->GetBody();
    record.ownFixture = own;
    record.otherFixture = other;
    record.ownChildIndex = index == 0 ? contact->GetChildIndexA() : contact->GetChildIndexB();
    record.otherChildIndex = index == 0 ? contact->GetChildIndexB() : contact->GetChildIndexA();
    record.contact = contact;
    record.ownIsFixtureA = index == 0;
    return record;
}

// Tests one direction only: what this collider's effector says about the other. The order matters:
// with the mask switched off the answer is yes before RejectsCollider is even asked.
bool EffectorMaskAllows(const Collider2D& collider, const Collider2D& other)
{
    if (!collider.GetUsedByEffector())
        return true;
    const Effector2D* effector = collider.GetCachedEffector();
    // A collider marked for an effector that has none is kept apart from everything, instead of
    // acting as an ordinary collider.
    if (effector == nullptr)
        return false;
    if (!effector->GetUseColliderMask())
        return true;
    if (effector->RejectsCollider(other))
        return false;
    const GameObject* go = other.GetGameObjectPtr();
    // The remainder keeps the shift within 0 to 31, as shifting a 32-bit value further is
    // undefined. A collider without a GameObject counts as layer 0. For layer 8 the tested bit is
    // 256, so a mask of 0xFFFFFEFF turns that layer away and lets the others through.
    const uint32_t layer = go != nullptr ? uint32_t(go->GetLayer()) % 32u : 0u;
    return (effector->GetColliderMask() & (1u << layer)) != 0;
}

bool EffectorShouldCollide(const Collider2D& a, const Collider2D& b)
{
    if (!a.GetEnabled() || !b.GetEnabled())
        return false;
    // Both sides have to agree, because each collider may have an effector with a mask of its own.
    return EffectorMaskAllows(a, b) && EffectorMaskAllows(b, a);
}

// One collider with an active mask is enough to take the decision for the pair. Effectors with the
// mask off, and colliders without an effector, leave it to the layer matrix.
bool EffectorDecidesContact(const Collider2D& a, const Collider2D& b)
{
    // A collider used by an effector it does not have touches nothing: the mask test fails.
    for (const Collider2D* c : {&a, &b})
        if (c->GetUsedByEffector())
        {
            const Effector2D* effector = c->GetCachedEffector();
            if (effector == nullptr || effector->GetUseColliderMask())
                return true;
        }
    return false;
}

// Looks at the contact once from each side, as both colliders may be used by effectors. If both
// share one effector, it gets two records for the same contact, one per side.
void EffectorBeginContact(b2Contact* contact)
{
    for (int index = 0; index < 2; ++index)
    {
        Collider2D* collider = EffectorColliderOf(index == 0 ? contact->GetFixtureA() : contact->GetFixtureB());
        if (collider == nullptr || !collider->GetUsedByEffector())
            continue;
        Effector2D* effector = collider->GetCachedEffector();
        if (effector == nullptr)
            continue;
        EffectorContact2D record = EffectorContact2D::Make(contact, index);
        // Recorded even while the effector is disabled, so that the list already holds the current
        // contacts when it is enabled later. Only the enter callback depends on the enabled state.
        if (effector->TracksContacts())
            effector->GetContacts().push_back(record);
        if (effector->GetEnabled())
            effector->OnEffectorContactEnter(record);
    }
}

void EffectorPreSolve(b2Contact* contact)
{
    for (int index = 0; index < 2; ++index)
    {
        Collider2D* collider = EffectorColliderOf(index == 0 ? contact->GetFixtureA() : contact->GetFixtureB());
        if (collider == nullptr || !collider->GetUsedByEffector())
            continue;
        Effector2D* effector = collider->GetCachedEffector();
        if (effector == nullptr || !effector->GetEnabled())
            continue;
        // The record is built afresh for the call and is not the one stored in the effector's
        // list, so changes the callback makes to it are not kept.
        EffectorContact2D record = EffectorContact2D::Make(contact, index);
        effector->OnEffectorContactPreSolve(record);
    }
}

void EffectorEndContact(b2Contact* contact)
{
    for (int index = 0; index < 2; ++index)
    {
        Collider2D* collider = EffectorColliderOf(index == 0 ? contact->GetFixtureA() : contact->GetFixtureB());
        // Unlike the begin hook, this does not ask whether the collider is still used by the
        // effector: a record stored before that flag was cleared must still go, or it would keep a
        // pointer to an ended contact.
        Effector2D* effector = collider != nullptr ? collider->GetCachedEffector() : nullptr;
        if (effector == nullptr)
            continue;
        dynamic_array<EffectorContact2D>& contacts = effector->GetContacts();
        for (size_t i = 0; i < contacts.size(); ++i)
            if (contacts[i].contact == contact)
            {
                // The last record fills the gap, which avoids shifting the rest but changes their
                // order. Just one record goes per side; when both sides share an effector, the
                // second pass removes the other one.
                contacts[i] = contacts.back();
                contacts.pop_back();
                break;
            }
    }
}

// ---------------------------------------------------------------------------------------
void Effector2D::RegisterClass()
{
    RegisterObjectClass<Effector2D>(InPhysics2DModule(ObjectClassDescription{"Effector2D", "", kEffector2DClassID, true, false, nullptr, nullptr, nullptr}));
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(Effector2D)

Effector2D::Effector2D(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode), m_Contacts(kMemPhysics2D), m_UseColliderMask(true) {}

Effector2D::~Effector2D() = default;

void Effector2D::Reset()
{
    Super::Reset();
    m_UseColliderMask = true;
    m_ColliderMask.m_Bits = 0xFFFFFFFFu;
}

template<class TransferFunction>
void Effector2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The fields below are plain values without object references, so a remapping pass has nothing
    // to do here after the base class.
    if constexpr (TransferFunction::kIsRemapping)
        return;
    transfer.Transfer(m_UseColliderMask, "m_UseColliderMask");
    transfer.Align();
    transfer.Transfer(m_ColliderMask, "m_ColliderMask");
}
TOLVA_INSTANTIATE_OBJECT_TRANSFER(Effector2D)

void Effector2D::AddToManager()
{
    // Effectors that do not track contacts never enter the world's list, since their work is done
    // in the contact callbacks. RemoveFromManager makes the same test, so TracksContacts must not
    // change its answer between the two.
    if (PhysicsManager2D* manager = GetPhysicsManager2D(); manager != nullptr && TracksContacts())
        manager->AddEffector(*this);
}

void Effector2D::RemoveFromManager()
{
    if (PhysicsManager2D* manager = GetPhysicsManager2D(); manager != nullptr && TracksContacts())
        manager->RemoveEffector(*this);
}

void Effector2D::MainThreadCleanup()
{
    // Unlinks directly, without needing a manager or asking TracksContacts, so that the world's
    // list cannot reach this effector once its cleanup goes on.
    GetEffectorLink().RemoveFromList();
    Super::MainThreadCleanup();
}

void Effector2D::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    // The two flags and a plain mode of 0 are the cases in which the mask may have changed under
    // existing contacts, which then have to be judged again.
    if (mode == 0 || (mode & (kInstantiateOrCreateFromCodeAwakeFromLoad | kAnimationAwakeFromLoad)) != 0)
        RefreshEffectorColliders();
}

void Effector2D::RefreshEffectorColliders()
{
    if (!GetEnabled())
        return;
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr)
        return;
    // Collects instance IDs first and refreshes in a second pass, looking each one up again, so a
    // collider that is no longer loaded by then is skipped. Colliders without fixtures have no
    // contacts to refresh.
    dynamic_array<int32_t> colliders(kMemTempAlloc);
    for (int c = 0; c < go->GetComponentCount(); ++c)
    {
        Tolva::Component& component = go->GetComponentAtIndex(c);
        if (!component.Is<Collider2D>())
            continue;
        Collider2D& collider = static_cast<Collider2D&>(component);
        if (collider.GetUsedByEffector() && collider.GetEnabled() && !collider.GetFixtures().empty())
            colliders.push_back(collider.GetInstanceID());
    }
    if (colliders.empty())
        return;
    for (int32_t id : colliders)
        if (Collider2D* collider = static_cast<Collider2D*>(InstanceIDToLoadedObject(id)))
            collider->RefreshContacts();
    // A sleeping body would not react to the changed settings, so those still in contact are
    // woken. This reads the list after the refresh, not before.
    for (const EffectorContact2D& record : m_Contacts)
        if (record.otherBody != nullptr)
            WakeBox2DBody(*record.otherBody);
}

// ---------------------------------------------------------------------------------------
void AreaEffector2D::RegisterClass()
{
    RegisterObjectClass<AreaEffector2D>(
        InPhysics2DModule(ObjectClassDescription{"AreaEffector2D", "", kAreaEffector2DClassID, false, false, &InitializeAreaEffector2DClass, nullptr, nullptr}));
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(AreaEffector2D)

AreaEffector2D::AreaEffector2D(MemLabelId label, ObjectCreationMode mode)
    : Effector2D(label, mode)
    , m_Random{0u, 1u, 1812433254u, 1900727103u}
    , m_ForceAngle(0.0f)
    , m_ForceMagnitude(10.0f)
    , m_ForceVariation(0.0f)
    , m_Drag(0.0f)
    , m_AngularDrag(0.0f)
    , m_ForceTarget(kForceTargetRigidbody)
    , m_UseGlobalAngle(false)
{
}

void AreaEffector2D::Reset()
{
    Super::Reset();
    m_ForceAngle = 0.0f;
    m_ForceMagnitude = 10.0f;
    m_ForceVariation = 0.0f;
    m_Drag = 0.0f;
    m_AngularDrag = 0.0f;
    m_ForceTarget = kForceTargetRigidbody;
    m_UseGlobalAngle = false;
}

void AreaEffector2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_ForceAngle = ClampSettingOrDefault2D(m_ForceAngle, -kMaxAngle, kMaxAngle, 0.0f);
    m_ForceMagnitude = ClampSettingOrDefault2D(m_ForceMagnitude, -kMaxValue, kMaxValue, 10.0f);
    m_ForceVariation = ClampSettingOrDefault2D(m_ForceVariation, -kMaxValue, kMaxValue, 0.0f);
    m_Drag = ClampSettingOrDefault2D(m_Drag, 0.0f, kMaxValue, 0.0f);
    m_AngularDrag = ClampSettingOrDefault2D(m_AngularDrag, 0.0f, kMaxValue, 0.0f);
    // The target is a choice, not a quantity, so a value above the range falls back to the
    // rigidbody target instead of being clamped to the nearest one.
    if (m_ForceTarget >= 2)
        m_ForceTarget = kForceTargetRigidbody;
}

template<class TransferFunction>
void AreaEffector2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::kIsRemapping)
        return;
    transfer.SetVersion(kSerializeVersion);
    transfer.Transfer(m_UseGlobalAngle, "m_UseGlobalAngle");
    transfer.Align();
    transfer.Transfer(m_ForceAngle, "m_ForceAngle");
    transfer.Transfer(m_ForceMagnitude, "m_ForceMagnitude");
    transfer.Transfer(m_ForceVariation, "m_ForceVariation");
    transfer.Transfer(m_ForceTarget, "m_ForceTarget");
    transfer.Transfer(m_Drag, "m_Drag");
    transfer.Transfer(m_AngularDrag, "m_AngularDrag");
    // The first version always worked in world space.
    if (transfer.IsVersionSmallerOrEqual(1))
        m_UseGlobalAngle = true;
}
TOLVA_INSTANTIATE_OBJECT_TRANSFER(AreaEffector2D)

float AreaEffector2D::NextVariation()
{
    uint32_t& x = m_Random[0];
    uint32_t& y = m_Random[1];
    uint32_t& z = m_Random[2];
    uint32_t& w = m_Random[3];
    // A xorshift step: the three later words move down one place and the new last word mixes the
    // old last and the old first. From the starting state t is 0 and the first draw is about
    // 0.584.
    const uint32_t t = x ^ (x << 11);
    x = y;
    y = z;
    z = w;
    w = w ^ (w >> 19) ^ t ^ (t >> 8);
    return float(w & 0x7FFFFFu) * kVariationScale;
}

void AreaEffector2D::UpdateEffector(float timeStep)
{
    // One draw serves the whole step, so all bodies get the same force. Magnitude 10 with
    // variation 5 and a draw of 0.5 gives 12.5; a negative variation weakens the force instead.
    const float magnitude = m_ForceMagnitude + m_ForceVariation * NextVariation();
    float angle = m_ForceAngle * kEffectorDegreesToRadians;
    if (!m_UseGlobalAngle)
        if (const Transform* transform = QueryTransform())
        {
            // In local mode the direction turns with the GameObject: a force angle of 90 degrees
            // on an object rotated by 30 pushes along 120.
            const Quaternionf rotation = transform->GetRotation();
            angle += AngleFromRotation2D(rotation.z, rotation.w);
        }
    const b2Vec2 force(magnitude * std::cos(angle), magnitude * std::sin(angle));
    // Sorting brings the contacts of one body together, so the loop can treat each run as one body
    // and push it once, however many of its shapes touch. Reordering is harmless to
    // EffectorEndContact, which searches by contact pointer.
    std::sort(m_Contacts.begin(), m_Contacts.end(),
              [](const EffectorContact2D& a, const EffectorContact2D& b) { return a.otherBody < b.otherBody; });
    for (size_t i = 0; i < m_Contacts.size();)
    {
        size_t end = i + 1;
        while (end < m_Contacts.size() && m_Contacts[end].otherBody == m_Contacts[i].otherBody)
            ++end;
        b2Body* body = m_Contacts[i].otherBody;
        if (body != nullptr && body->GetType() == b2_dynamicBody)
        {
            // A force at the centre of mass causes no spin. With the collider target it acts at
            // the middle of the box around the touching shapes, which can turn the body.
            b2Vec2 point = body->GetWorldCenter();
            if (m_ForceTarget != kForceTargetRigidbody)
            {
                b2AABB bounds;
                m_Contacts[i].otherFixture->GetShape()->ComputeAABB(&bounds, body->GetTransform(), m_Contacts[i].otherChildIndex, true);
                for (size_t k = i + 1; k < end; ++k)
                {
                    b2AABB shapeBounds;
                    m_Contacts[k].otherFixture->GetShape()->ComputeAABB(&shapeBounds, body->GetTransform(), m_Contacts[k].otherChildIndex, true);
                    bounds.Combine(shapeBounds);
                }
                point = bounds.GetCenter();
            }
            body->ApplyForce(force, point, true);
            // Dividing by 1 + drag * step slows the body without ever reversing it, even for huge
            // drag: drag 5 over 0.02 s keeps 1 / 1.1, about 91%, of the velocity. ApplyForce only
            // accumulates, so the new force is not damped here.
            if (m_Drag > 0.0f)
                body->SetLinearVelocity((1.0f / (1.0f + m_Drag * timeStep)) * body->GetLinearVelocity());
            if (m_AngularDrag > 0.0f && !body->IsFixedRotation())
                body->SetAngularVelocity(body->GetAngularVelocity() * (1.0f / (1.0f + m_AngularDrag * timeStep)));
        }
        i = end;
    }
}
