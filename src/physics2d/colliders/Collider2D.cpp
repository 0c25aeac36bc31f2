/*
 * Turns a collider component into Box2D fixtures and keeps them matched to its settings, its
 * GameObject's state and the body it belongs to. Create asks FindBody for the target body and the
 * collider's matrix relative to it, lets the subclass build shapes through CreateShapes, and
 * attaches one fixture per shape. DestroyShapes undoes this and decides what becomes of the
 * contact records, while RecreateCollider chains the two and wakes the bodies concerned. Setters,
 * load, enable and message handlers lead into these paths. m_Fixtures is the shared state: when it
 * is empty the collider has no attached body, and fixtures must be destroyed before Create runs
 * again.
 */
#include "physics2d/colliders/Collider2D.h"

#include <algorithm>
#include <cmath>

#include "box2d/b2_body.h"
#include "box2d/b2_chain_shape.h"
#include "box2d/b2_circle_shape.h"
#include "box2d/b2_contact.h"
#include "box2d/b2_fixture.h"
#include "box2d/b2_polygon_shape.h"
#include "box2d/b2_world.h"
#include "core/memory/MemoryManager.h"
#include "objects/gameobject/GameObject.h"
#include "objects/messages/MessageHandler.h"
#include "objects/messages/Physics2DMessages.h"
#include "objects/transfer/ObjectTransfer.h"
#include "physics2d/init/Physics2DModule.h"
#include "serialize/transfer/SerializedValueTypes.h"
#include "objects/transform/Transform.h"
#include "physics2d/bodies/Rigidbody2D.h"
#include "physics2d/contacts/PhysicsContacts2D.h"
#include "physics2d/effectors/Effector2D.h"
#include "physics2d/settings/ClampSetting2D.h"
#include "physics2d/settings/Physics2DSettings.h"
#include "physics2d/settings/PhysicsMaterialResolution2D.h"
#include "physics2d/world/PhysicsManager2D.h"
#include "player/loop/PlayerLoop.h"

namespace
{
// Length below which SetOffset treats a move as no change; it is compared squared there, which
// avoids a square root.
constexpr float kOffsetEpsilon = 0.00001f;

// The rotation that undoes a world rotation's turn about z (x and y tilt are kept).
Quaternionf UndoZRotation(const Quaternionf& rotation)
{
    // A quaternion holds half the turn, and the negated sine inverts it. A turn of 90 degrees
    // gives half = 45 degrees and the result (0, 0, -0.707, 0.707).
    const float half = 0.5f * AngleFromRotation2D(rotation.z, rotation.w);
    return Quaternionf(0.0f, 0.0f, -std::sin(half), std::cos(half));
}

// A body counts when it is not excluded, its GameObject is active and it has a Box2D body.
bool CountsAsBody(const Rigidbody2D* body, const Rigidbody2D* excluded)
{
    // A Rigidbody2D whose Box2D body does not exist yet is passed over, so FindBody goes on to the
    // parents or the ground body instead of attaching to null.
    if (body == nullptr || body == excluded || body->GetBody() == nullptr)
        return false;
    const GameObject* go = body->GetGameObjectPtr();
    return go != nullptr && go->IsActive();
}

// A layer change needs no new fixtures: refiltering the existing ones is enough to have their
// pairs judged again.
void RefreshOnLayersChanged(Object* receiver, int, MessageData&) { static_cast<Collider2D*>(receiver)->RefreshContacts(); }

void ColliderOnSetPolygon(Object* receiver, int, MessageData& data)
{
    // The sender passes its Polygon2D through the object slot, tagged with the message's type.
    if (data.objectData != nullptr)
        static_cast<Collider2D*>(receiver)->OnSetPolygon2D(*reinterpret_cast<const Polygon2D*>(data.objectData));
}

// "OnDidAddComponent" and "OnDidRemoveComponent": keep the cached effector current.
void ColliderOnComponentAdded(Object* receiver, int, MessageData& data)
{
    if (data.objectData != nullptr && data.objectData->Is<Effector2D>())
        static_cast<Collider2D*>(receiver)->SetCachedEffector(static_cast<Effector2D*>(data.objectData));
}

void ColliderOnComponentRemoved(Object* receiver, int, MessageData& data)
{
    Collider2D* collider = static_cast<Collider2D*>(receiver);
    if (data.objectData != nullptr && data.objectData->Is<Effector2D>() && collider->GetCachedEffector() != nullptr)
        collider->SetCachedEffector(nullptr);
}

// A composite collider came or went: the collider is rebuilt when the composite belongs
// to its attached body (no composite collider class is registered, so none is ever sent).
void ColliderOnCompositeChanged(Object* receiver, int, MessageData& data)
{
    Collider2D* collider = static_cast<Collider2D*>(receiver);
    if (data.objectData == nullptr || !data.objectData->Is<Tolva::Component>())
        return;
    // Searching the hierarchy lets a collider that has no fixtures at the moment still find the
    // body it would belong to.
    const Rigidbody2D* body = collider->GetAttachedRigidbody(true);
    if (body != nullptr && body->GetGameObjectPtr() == static_cast<Tolva::Component*>(data.objectData)->GetGameObjectPtr())
        collider->RecreateCollider(nullptr);
}

void InitializeCollider2DClass()
{
    MessageHandler& handler = GetMessageHandler();
    handler.RegisterMessageCallback(TypeOf<Collider2D>(), kOnCompositeColliderAdded, &ColliderOnCompositeChanged, nullptr);
    handler.RegisterMessageCallback(TypeOf<Collider2D>(), kOnCompositeColliderRemoved, &ColliderOnCompositeChanged, nullptr);
    handler.RegisterMessageCallback(TypeOf<Collider2D>(), kDidAddComponent, &ColliderOnComponentAdded, TypeOf<Tolva::Component>());
    handler.RegisterMessageCallback(TypeOf<Collider2D>(), kDidRemoveComponent, &ColliderOnComponentRemoved, TypeOf<Tolva::Component>());
    handler.RegisterMessageCallback(TypeOf<Collider2D>(), kLayersChanged, &RefreshOnLayersChanged, nullptr);
    handler.RegisterMessageCallback(TypeOf<Collider2D>(), kOnSetPolygon2D, &ColliderOnSetPolygon, TypeOf<Polygon2D>());
}
} // namespace

Vector2f TransformPoint2D(const Matrix4x4f& m, const Vector2f& p)
{
    // The matrix is column-major: 12 and 13 hold the translation, 0/1 and 4/5 the x and y axes.
    // The point's z counts as 0. With a scale of 2 and a translation of (3, 1), the point (1, 1)
    // becomes (5, 3).
    return Vector2f(m[12] + p.x * m[0] + p.y * m[4], m[13] + p.x * m[1] + p.y * m[5]);
}

void DestroyTemporaryShape(b2Shape* shape)
{
    // Deleted through the virtual destructor (a chain frees its vertices).
    TOLVA_DELETE(shape, kMemPhysics2D);
}

float GetSkinRadius2D() { return b2_polygonRadius; }

// ---------------------------------------------------------------------------------------
void Collider2D::RegisterClass()
{
    ObjectClassDescription description{"Collider2D", "", kCollider2DClassID, true, false, &InitializeCollider2DClass, nullptr, nullptr};
    description.module = kPhysics2DModuleName;
    RegisterObjectClass<Collider2D>(description);
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(Collider2D)

Collider2D::Collider2D(MemLabelId label, ObjectCreationMode mode)
    : Behaviour(label, mode)
    , m_Offset(0.0f, 0.0f)
    , m_Density(1.0f)
    , m_IsTrigger(false)
    , m_UsedByEffector(false)
    , m_UsedByComposite(false)
    , m_EffectorID(0)
    , m_ShapeStatus(0)
    , m_Fixtures(kMemPhysics2D)
    , m_BodyScale(1.0f, 1.0f, 1.0f)
{
}

Collider2D::~Collider2D() = default;

// Restores the same fields that Transfer writes. Fixtures and the cached effector stay as they
// are, and nothing is rebuilt here.
void Collider2D::Reset()
{
    Super::Reset();
    m_Density = 1.0f;
    m_Material.m_InstanceID = 0;
    m_Offset = Vector2f(0.0f, 0.0f);
    m_IsTrigger = false;
    m_UsedByEffector = false;
    m_UsedByComposite = false;
}

void Collider2D::CheckConsistency()
{
    Super::CheckConsistency();
    // Written as a negated comparison so that NaN, which fails every comparison, becomes 0 just
    // like a negative density. Positive infinity falls to kMaxDensity in the next step.
    if (!(m_Density >= 0.0f))
        m_Density = 0.0f;
    m_Density = std::min(m_Density, kMaxDensity);
    if (!std::isfinite(m_Offset.x) || !std::isfinite(m_Offset.y))
        m_Offset = Vector2f(0.0f, 0.0f);
    // Kind 0, which CircleCollider2D returns, cannot take part in a composite, so the flag is
    // dropped even if it was loaded as true.
    if (GetCompositeKind() == 0)
        m_UsedByComposite = false;
}

template<class TransferFunction>
void Collider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // A remapping pass deals with object references, and the material is the one such field here,
    // so the plain values are skipped.
    if constexpr (TransferFunction::kIsRemapping)
    {
        transfer.Transfer(m_Material, "m_Material");
        return;
    }
    transfer.Transfer(m_Density, "m_Density");
    transfer.Transfer(m_Material, "m_Material");
    transfer.Transfer(m_IsTrigger, "m_IsTrigger");
    transfer.Transfer(m_UsedByEffector, "m_UsedByEffector");
    transfer.Transfer(m_UsedByComposite, "m_UsedByComposite", 0x800000);
    transfer.Align();
    transfer.Transfer(m_Offset, "m_Offset");
}
TOLVA_INSTANTIATE_OBJECT_TRANSFER(Collider2D)

bool Collider2D::IsGameObjectActive() const
{
    const GameObject* go = GetGameObjectPtr();
    return go != nullptr && go->IsActive();
}

// ---------------------------------------------------------------------------------------
bool Collider2D::FindBody(const Rigidbody2D* excluded, BodyFrame& frame) const
{
    PhysicsManager2D* manager = GetPhysicsManager2D();
    Transform* transform = QueryTransform();
    // No body can be offered without a world, or while the world is being torn down; Create then
    // fails without touching m_Fixtures.
    if (manager == nullptr || manager->GetPhysics2DWorld() == nullptr || manager->IsDestroyingWorld() || transform == nullptr)
        return false;
    const Matrix4x4f localToWorld = transform->GetLocalToWorldMatrix();
    Rigidbody2D* own = GetGameObjectPtr()->QueryComponent<Rigidbody2D>();
    if (CountsAsBody(own, excluded))
    {
        // The collider shares its GameObject with the body, so position and z turn already live in
        // the Box2D body. Taking both out leaves scale and tilt: an object at (5, 2), turned 90
        // degrees and scaled by 2, yields a plain scale of 2 about the origin.
        Matrix4x4f withoutTranslation = localToWorld;
        withoutTranslation[12] = withoutTranslation[13] = withoutTranslation[14] = 0.0f;
        MultiplyMatrices4x4(QuaternionToMatrix(UndoZRotation(transform->GetRotation())), withoutTranslation, frame.relative);
        frame.body = own->GetBody();
        frame.rigidbody = own;
        frame.scale = transform->GetLocalScale();
        return true;
    }
    // Starts at the parent because the collider's own GameObject was tried above; the first
    // ancestor that counts wins.
    for (Transform* t = transform->GetParent(); t != nullptr; t = t->GetParent())
    {
        GameObject* go = t->GetGameObjectPtr();
        Rigidbody2D* body = go != nullptr ? go->QueryComponent<Rigidbody2D>() : nullptr;
        if (!CountsAsBody(body, excluded))
            continue;
        // The ancestor's frame is reduced to what a 2D body can hold: x, y and the turn about z.
        // Its scale and tilt are left out of the inverse, so they remain in the relative matrix
        // and still shape the collider. With the ancestor at (10, 0) and the collider at (12, 0),
        // unrotated, the relative translation is (2, 0).
        const Vector3f position = t->GetPosition();
        const float angle = AngleFromRotation2D(t->GetRotation().z, t->GetRotation().w);
        Matrix4x4f planar;
        planar.SetTR(Vector3f(position.x, position.y, 0.0f), Quaternionf(0.0f, 0.0f, std::sin(0.5f * angle), std::cos(0.5f * angle)));
        Matrix4x4f inverse;
        InvertMatrix4x4Affine(planar, inverse);
        MultiplyMatrices4x4(inverse, localToWorld, frame.relative);
        frame.body = body->GetBody();
        frame.rigidbody = body;
        frame.scale = t->GetLocalScale();
        return true;
    }
    // With no Rigidbody2D to attach to, the shapes go on the world's ground body in world
    // coordinates, so the whole local-to-world matrix is used.
    frame.body = manager->GetGroundBody();
    frame.rigidbody = nullptr;
    frame.relative = localToWorld;
    frame.scale = Vector3f(1.0f, 1.0f, 1.0f);
    return true;
}

// Appends to m_Fixtures without clearing it, so old fixtures must be gone first. Returns false
// when the collider is inactive or disabled, when no body is available or when no fixture
// resulted.
bool Collider2D::Create(const Rigidbody2D* excluded)
{
    if (!IsGameObjectActive() || !GetEnabled())
        return false;
    BodyFrame frame;
    if (!FindBody(excluded, frame))
        return false;
    dynamic_array<b2Shape*> shapes(kMemTempAlloc);
    const bool made = CreateShapes(shapes, frame.relative);
    if (made && !shapes.empty())
    {
        const PhysicsMaterialValues2D material =
            ResolvePhysicsMaterial2D(m_Material.m_InstanceID, frame.rigidbody != nullptr ? frame.rigidbody->GetMaterial() : 0,
                                     GetPhysics2DSettings());
        // The collider's own density matters just for a dynamic body that derives its mass from
        // its colliders; in other cases the fixtures get density 1.
        const bool autoMass = frame.rigidbody != nullptr && frame.rigidbody->GetUseAutoMass() &&
                              frame.rigidbody->GetBodyType() == Rigidbody2D::kDynamic;
        b2FixtureDef def;
        // Lets code that holds a fixture find its way back to this collider, which is why the
        // fixtures must not outlive it.
        def.userData.pointer = reinterpret_cast<uintptr_t>(this);
        def.friction = material.friction;
        def.restitution = material.bounciness;
        def.density = autoMass ? m_Density : 1.0f;
        def.isSensor = m_IsTrigger;
        // Category 1 against a full mask, with group 0, lets any two of these fixtures pass
        // Box2D's bit test, so layers are not expressed in these bits.
        def.filter.categoryBits = 0x0001;
        def.filter.maskBits = 0xFFFF;
        def.filter.groupIndex = 0;
        for (b2Shape* shape : shapes)
        {
            def.shape = shape;
            m_Fixtures.push_back(frame.body->CreateFixture(&def, false));
        }
        // Runs once after the loop, so the mass is worked out from the complete set of fixtures.
        frame.body->ResetMassData();
        m_CreationTransform = frame.relative;
        m_BodyScale = frame.scale;
    }
    // Box2D clones the shape into the fixture, so the temporaries are freed in every case,
    // including when CreateShapes failed after adding some.
    for (b2Shape* shape : shapes)
        DestroyTemporaryShape(shape);
    return made && !m_Fixtures.empty();
}

// The mode decides the fate of the contact records. kRebuild expects new fixtures to follow and
// leaves the records in place; the other modes end or remove them, subject to the settings below.
void Collider2D::DestroyShapes(int mode, bool sendCallbacks)
{
    PhysicsManager2D* manager = GetPhysicsManager2D();
    PhysicsContacts2D* contacts = manager != nullptr ? &manager->GetContacts() : nullptr;
    if (!m_Fixtures.empty())
    {
        // Must come before the fixtures go, because Box2D destroys a fixture's contacts along with
        // it.
        if (mode == kRebuild && contacts != nullptr)
            contacts->MarkContactsForRefresh(*this);
        // Fetched up front, since after the loop no fixture is left to ask for its body.
        b2Body* body = m_Fixtures[0]->GetBody();
        for (b2Fixture* fixture : m_Fixtures)
            fixture->GetBody()->DestroyFixture(fixture, false);
        body->ResetMassData();
        m_Fixtures.clear();
        const Physics2DSettings* settings = GetPhysics2DSettings();
        if (settings != nullptr && settings->GetAutoSimulation() && !IsPlayerLoopWorldRunning() && manager != nullptr)
            manager->DestroyAllContacts();
    }
    // Reached even when there were no fixtures, so a collider without shapes has the identity
    // here.
    m_CreationTransform.SetIdentity();
    if (mode == kRebuild || contacts == nullptr)
        return;
    // From here on the collider counts as gone from its pairs. With callbacks on disable turned
    // off, both kDeactivate and kRebuildExcludingBody drop the records.
    contacts->StopPendingCallbacks(this);
    const Physics2DSettings* settings = GetPhysics2DSettings();
    // Without the callbacks a deactivated collider's records vanish without any message; a
    // disabled one keeps them, and its ended pairs exit with the next step's messages.
    if (settings != nullptr && settings->GetCallbacksOnDisable())
        contacts->UpdateContactCallbacks(this, sendCallbacks);
    else if (mode != kDisable)
        contacts->RemoveContacts(*this);
}

void Collider2D::RecreateCollider(const Rigidbody2D* excluded)
{
    // Done before the fixtures are destroyed, while the contact edges still exist: a body asleep
    // on top of this collider would otherwise not notice that its support changed. The list covers
    // the whole body, so neighbours of its other colliders wake too.
    if (b2Body* body = GetAttachedBody())
        for (b2ContactEdge* edge = body->GetContactList(); edge != nullptr; edge = edge->next)
        {
            if (edge->contact->IsKeptDisabled())
                continue;
            edge->contact->GetFixtureA()->GetBody()->SetAwake(true);
            edge->contact->GetFixtureB()->GetBody()->SetAwake(true);
        }
    // Excluding a body means the collider is leaving it, so the old pairs are ended instead of
    // being kept for a refresh.
    DestroyShapes(excluded != nullptr ? kRebuildExcludingBody : kRebuild, true);
    // A kRebuild kept the contact records for fixtures that have now failed to appear, so they are
    // removed here.
    if (!Create(excluded))
    {
        if (PhysicsManager2D* manager = GetPhysicsManager2D())
            manager->GetContacts().RemoveContacts(*this);
        return;
    }
    if (Rigidbody2D* rigidbody = GetAttachedRigidbody(false))
        if (b2Body* body = rigidbody->GetBody())
            WakeBox2DBody(*body);
}

void Collider2D::SetOffset(const Vector2f& offset)
{
    const float dx = offset.x - m_Offset.x;
    const float dy = offset.y - m_Offset.y;
    // A shift of 0.000005 is ignored, while one of 0.001 rebuilds the fixtures.
    if (dx * dx + dy * dy <= kOffsetEpsilon * kOffsetEpsilon)
        return;
    m_Offset = offset;
    RecreateCollider(nullptr);
}

void Collider2D::SetIsTrigger(bool value)
{
    if (value == m_IsTrigger)
        return;
    m_IsTrigger = value;
    RecreateCollider(nullptr);
}

void Collider2D::SetDensity(float density)
{
    // There is no test for an unchanged value, so each call rebuilds the fixtures.
    m_Density = ClampSettingOrDefault2D(density, 0.0f, kMaxDensity, 1.0f);
    RecreateCollider(nullptr);
}

void Collider2D::SetMaterial(int32_t instanceID)
{
    m_Material.m_InstanceID = instanceID;
    ApplyMaterial();
}

void Collider2D::ApplyMaterial()
{
    // Nothing is lost without fixtures: Create resolves the material again when it makes them.
    if (m_Fixtures.empty())
        return;
    const Rigidbody2D* rigidbody = GetAttachedRigidbody(false);
    const PhysicsMaterialValues2D material =
        ResolvePhysicsMaterial2D(m_Material.m_InstanceID, rigidbody != nullptr ? rigidbody->GetMaterial() : 0, GetPhysics2DSettings());
    for (b2Fixture* fixture : m_Fixtures)
    {
        fixture->SetFriction(material.friction);
        fixture->SetRestitution(material.bounciness);
    }
    b2Body* body = m_Fixtures[0]->GetBody();
    // A Box2D contact stores the friction and restitution mixed when it was created, so existing
    // contacts would keep the old values unless they are reset.
    for (b2ContactEdge* edge = body->GetContactList(); edge != nullptr; edge = edge->next)
    {
        edge->contact->ResetFriction();
        edge->contact->ResetRestitution();
    }
}

// ---------------------------------------------------------------------------------------
b2Body* Collider2D::GetAttachedBody() const { return m_Fixtures.empty() ? nullptr : m_Fixtures[0]->GetBody(); }

// The attached body's owner has priority. With search, the fallback is the nearest Rigidbody2D
// from this GameObject upwards, taken even if it is inactive or has no Box2D body, unlike in
// FindBody.
Rigidbody2D* Collider2D::GetAttachedRigidbody(bool search) const
{
    if (b2Body* body = GetAttachedBody())
        if (Rigidbody2D* owner = reinterpret_cast<Rigidbody2D*>(body->GetUserData().pointer))
            return owner;
    if (!search)
        return nullptr;
    for (Transform* t = QueryTransform(); t != nullptr; t = t->GetParent())
        if (GameObject* go = t->GetGameObjectPtr())
            if (Rigidbody2D* body = go->QueryComponent<Rigidbody2D>())
                return body;
    return nullptr;
}

void Collider2D::RefreshContacts()
{
    if (m_Fixtures.empty())
        return;
    // Refilter flags the existing contacts for a new filter check and has the broad phase look for
    // pairs again, so newly allowed pairs can form as well.
    for (b2Fixture* fixture : m_Fixtures)
        fixture->Refilter();
    b2Body* body = m_Fixtures[0]->GetBody();
    WakeBox2DBody(*body);
    for (b2ContactEdge* edge = body->GetContactList(); edge != nullptr; edge = edge->next)
    {
        edge->contact->ResetFriction();
        edge->contact->ResetRestitution();
    }
}

void Collider2D::ReevaluateBody()
{
    const Rigidbody2D* current = GetAttachedRigidbody(false);
    Rigidbody2D* now = FindRigidbody2DForCollider(GetGameObjectPtr(), nullptr);
    // The same owner is not enough: without fixtures there is still something to build.
    if (now == current && !m_Fixtures.empty())
        return;
    // Moving from body A to body B passes A, so the pairs made with A are ended. Coming from no
    // Rigidbody2D, or staying with the same one, passes null and makes it a plain rebuild.
    RecreateCollider(current != nullptr && current != now ? current : nullptr);
}

bool Collider2D::OverlapPoint(const Vector2f& point)
{
    // Pending Transform changes are brought in first, so the test does not run against outdated
    // body positions.
    if (PhysicsManager2D* manager = GetPhysicsManager2D())
        manager->AutoSyncTransforms();
    for (b2Fixture* fixture : m_Fixtures)
        if (fixture->GetShape()->TestPoint(fixture->GetBody()->GetTransform(), b2Vec2(point.x, point.y)))
            return true;
    return false;
}

// ---------------------------------------------------------------------------------------
Effector2D* Collider2D::GetCachedEffector() const
{
    if (m_EffectorID == 0)
        return nullptr;
    // The effector is held by instance ID and looked up on each call, so one that is no longer
    // loaded gives null instead of a dangling pointer.
    Object* o = InstanceIDToLoadedObject(m_EffectorID);
    return o != nullptr && o->Is<Effector2D>() ? static_cast<Effector2D*>(o) : nullptr;
}

void Collider2D::SetCachedEffector(Effector2D* effector) { m_EffectorID = effector != nullptr ? effector->GetInstanceID() : 0; }

void Collider2D::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    const GameObject* go = GetGameObjectPtr();
    // Comes before the active check, so an inactive collider has its effector cached too.
    SetCachedEffector(go != nullptr ? go->QueryComponent<Effector2D>() : nullptr);
    if (!IsGameObjectActive())
        return;
    // Any of the four low bits takes this branch, even together with 0x10. Create checks the
    // enabled state itself, so a disabled collider just loses its fixtures.
    if ((mode & (0x4 | 0x8)) != 0 || (mode & (0x1 | 0x2)) != 0)
    {
        DestroyShapes(kRebuild, true);
        Create(nullptr);
    }
    else if (mode == 0 || (mode & 0x10) != 0)
    {
        if (GetEnabled())
            RecreateCollider(nullptr);
        else
            DestroyShapes(kDisable, true);
    }
}

void Collider2D::SetEnabled(bool enabled)
{
    if (enabled == GetEnabled())
        return;
    // The base class must store the new state first, because Create reads GetEnabled and would
    // refuse to build.
    Super::SetEnabled(enabled);
    if (!enabled)
        DestroyShapes(kDisable, true);
    else if (IsGameObjectActive())
        Create(nullptr);
}

void Collider2D::Deactivate(int operation)
{
    // Operation 2 tears the shapes down with sendCallbacks set to false.
    DestroyShapes(kDeactivate, operation != 2);
    if (PhysicsManager2D* manager = GetPhysicsManager2D())
        manager->GetContacts().RemoveIgnoredCollisions(*this);
    Super::Deactivate(operation);
}

void Collider2D::MainThreadCleanup()
{
    // Destroyed without a deactivation first: no fixture may keep pointing here.
    if (!m_Fixtures.empty())
        DestroyShapes(kDeactivate, false);
    // Not tied to having fixtures: a disabled collider has none, yet DestroyShapes may have kept
    // its records, and those must not outlast the object.
    if (PhysicsManager2D* manager = GetPhysicsManager2D())
    {
        manager->GetContacts().RemoveContacts(*this);
        manager->GetContacts().RemoveIgnoredCollisions(*this);
    }
    Super::MainThreadCleanup();
}

// Pairs with RemoveFromManager. Registration follows the manager's lifetime hooks and not the
// fixtures, so rebuilding the shapes does not touch it.
void Collider2D::AddToManager()
{
    if (PhysicsManager2D* manager = GetPhysicsManager2D())
        manager->RegisterColliderTransform(*this);
}

void Collider2D::RemoveFromManager()
{
    if (PhysicsManager2D* manager = GetPhysicsManager2D())
        manager->UnregisterColliderTransform(*this);
}
