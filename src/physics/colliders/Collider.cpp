/*
 * Builds, updates and tears down the kit shape behind a collider, and decides for a pair of shapes
 * whether they interact and what gets reported. Waking, enabling and the recreate message lead to
 * a subclass's Create, which hands its geometry to CreateWithGeometry; that picks a body's actor
 * or a new static one, and CreateShape attaches the shape. m_Shape is the state they share: while
 * it is null, changes stay in the fields and nothing is pushed to the kit. The filter words
 * written here are what the pair filter later reads back. An old shape has to go through Cleanup
 * before a new one is built.
 */
#include "physics/colliders/Collider.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/logging/Log.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/messages/MessageHandler.h"
#include "objects/modules/ModuleInterfaces.h"
#include "objects/transfer/ObjectTransfer.h"
#include "objects/transform/Transform.h"
#include "physics/rigidbody/Rigidbody.h"
#include "physics/setup/PhysicsSetup.h"
#include "physics3d/Physics.h"

MessageIdentifier kForceRecreateCollider("ForceRecreateCollider", MessageIdentifier::kDontSendToScripts);

namespace
{
uint32_t g_ShapeLimit = kDefaultColliderShapeLimit;
constexpr uint32_t kEnabledMetaFlags = 0x101u;

const char* const kShapeLimitMessage =
    "Could not create Collider. You cannot have more than 262143 Colliders enabled in total, including Tree "
    "Colliders. Try to disable some Colliders or merge adjacent Colliders together.";
const char* const kActorMessage = "Could not create actor. Maybe you are using too many colliders or rigidbodies in "
                                  "your scene?";
const char* const kNaNMessage =
    "Infinity or NaN floating point numbers appear when calculating the transform matrix for a Collider. ";

// A component without a GameObject counts as inactive, so no shape is built for it.
bool IsColliderActive(const Tolva::Component& component)
{
    const GameObject* go = component.GetGameObjectPtr();
    return go != nullptr && go->IsActive();
}

// Widened to 64 bits so that the split into two 32-bit filter words, with its shift by 32, is also
// valid where pointers are 32 bits wide.
uint64_t AddressOf(const Collider* collider)
{
    return uint64_t(reinterpret_cast<uintptr_t>(collider));
}

void OnLayersChanged(Object* receiver, int, MessageData&)
{
    static_cast<Collider*>(receiver)->UpdateLayerFilterData();
}

void OnForceRecreate(Object* receiver, int, MessageData&)
{
    Collider& collider = *static_cast<Collider*>(receiver);
    if (IsColliderActive(collider) && collider.GetEnabled())
        collider.Create(nullptr);
}

// The shape flags for the trigger flag on this actor, from the shape's current flags: a trigger
// meets only queries and other shapes' triggers; a triangle mesh or height field takes no part
// in the simulation of a body the solver moves (a non-kinematic dynamic actor).
int ShapeFlagsFor(int current, bool trigger, physics3d::GeometryType type, const physics3d::RigidActor& actor)
{
    // The low three bits are cleared before the two wanted flags are set, so nothing among them
    // survives from a former non-trigger state; higher bits are kept.
    if (trigger)
        return (current & ~0x7) | physics3d::kShapeSceneQuery | physics3d::kShapeTrigger;
    const bool meshOnMovingBody =
        actor.isDynamic() && (type == physics3d::GeometryType::kTriangleMesh || type == physics3d::GeometryType::kHeightField) &&
        !static_cast<const physics3d::RigidDynamic&>(actor).isKinematic();
    // Simulation is put back as well as taken away, because current may come from a time when the
    // shape was a trigger or its body was not kinematic.
    const int flags = meshOnMovingBody ? current & ~physics3d::kShapeSimulation : current | physics3d::kShapeSimulation;
    return (flags | physics3d::kShapeSceneQuery) & ~physics3d::kShapeTrigger;
}
} // namespace

void RegisterColliderMessages()
{
    // Both callbacks are registered for the Collider type, which is what makes the static_cast of
    // the receiver in them valid.
    GetMessageHandler().RegisterMessageCallback(TypeOf<Collider>(), kLayersChanged, &OnLayersChanged, nullptr);
    GetMessageHandler().RegisterMessageCallback(TypeOf<Collider>(), kForceRecreateCollider, &OnForceRecreate, nullptr);
}

void SetColliderShapeLimit(uint32_t limit)
{
    g_ShapeLimit = limit;
}

uint32_t GetColliderShapeLimit()
{
    return g_ShapeLimit;
}

bool HandlesMessage(uint32_t supportedMessages, const MessageIdentifier& message)
{
    // The range test comes before the shift, since shifting by a negative count or by 32 and more
    // is undefined. An identifier outside 0 to 31 has no bit in the mask and counts as not
    // handled.
    return message.messageID >= 0 && message.messageID < 32 && (supportedMessages & (1u << message.messageID)) != 0;
}

uint32_t ContactReportBits(uint32_t supported)
{
    // Stay is tested first because its bits contain those of enter and exit: 0x21C00 is 0x21400
    // plus 0x800. In the other order, an object handling both enter and stay would lose its stay
    // reports.
    if (HandlesMessage(supported, kOnCollisionStay))
        return kContactReportWithStay;
    if (HandlesMessage(supported, kOnCollisionEnter) || HandlesMessage(supported, kOnCollisionExit))
        return kContactReportEnterExit;
    return 0;
}

Collider* ColliderFromFilterData(const physics3d::FilterData& data)
{
    // Inverse of the split in CreateShape: word3 is the upper half of the address and word1 the
    // lower. The result is a plain pointer, valid only while that collider lives.
    return reinterpret_cast<Collider*>(uintptr_t((uint64_t(data.word3) << 32) | data.word1));
}

physics3d::Pose ToKitPose(const Vector3f& position, const Quaternionf& rotation)
{
    return physics3d::Pose{physics3d::Vec3{position.x, position.y, position.z},
                           physics3d::Quat{rotation.x, rotation.y, rotation.z, rotation.w}};
}

bool IsPoseFinite(const ColliderPose& pose)
{
    const float values[] = {pose.position.x, pose.position.y, pose.position.z, pose.rotation.x,
                            pose.rotation.y, pose.rotation.z, pose.rotation.w};
    return std::all_of(std::begin(values), std::end(values), [](float v) { return std::isfinite(v); });
}

// Tests run from the disabled bit through the layer matrix to the ignored pairs, and the first
// that hits suppresses the pair. pairFlags is written only when the pair is kept.
int ColliderPairFilter(bool trigger0, const physics3d::FilterData& data0, bool trigger1,
                       const physics3d::FilterData& data1, int& pairFlags)
{
    if (((data0.word2 | data1.word2) & kFilterCollisionsDisabled) != 0)
        return kPairFilterSuppress;
    const PhysicsManager* manager = GetPhysicsManagerIfExists();
    // The layer is the low byte of word0; the bits above it are report bits and must be masked
    // off. Without a manager no layer pair is ignored.
    if (manager != nullptr && manager->GetIgnoreLayerCollision(int(data0.word0 & 0xFF), int(data1.word0 & 0xFF)))
        return kPairFilterSuppress;
    if (PhysicsManager::IsPairIgnored(data0, data1))
        return kPairFilterSuppress;
    const uint32_t w2a = data0.word2, w2b = data1.word2;
    const int base = trigger0 || trigger1 ? kPairFlagsTrigger : kPairFlagsContact;
    // Shifting by 2 lays the continuous bits over the actor kinds: 0x4 lands on static (0x1), 0x8
    // on dynamic (0x2). A body in mode 1 has 0x6, giving 0x1, which matches a static shape but not
    // another body's 0x2. In mode 2 it has 0xE, giving 0x3, which matches both. The mask keeps the
    // continuous bits themselves from counting as a match.
    const int ccd = (((w2a & (w2b >> 2)) | (w2b & (w2a >> 2))) & 0x3FF3) != 0 ? kPairFlagsContinuous : 0;
    // The shift drops the layer and leaves the report flags, so a handler on either side is
    // enough. For example, 0x21C05 (layer 5, stay handled) becomes 0x21C, and with the contact
    // base 0x401 the result is 0x61D.
    pairFlags = int((data0.word0 | data1.word0) >> 8) | base | ccd;
    return 0;
}

// Returns false for a suppressed pair and leaves pairFlags as the caller had it; otherwise
// pairFlags is rebuilt from zero out of the numeric answer.
bool ColliderPairFilterShader(bool trigger0, const physics3d::FilterData& data0, bool trigger1,
                              const physics3d::FilterData& data1, int& pairFlags)
{
    int flags = 0;
    if (ColliderPairFilter(trigger0, data0, trigger1, data1, flags) == kPairFilterSuppress)
        return false;
    // The layer maps the answer onto the kit's report flags.
    pairFlags = 0;
    // The trigger test is needed besides the bit: kPairFlagsTrigger lacks 0x1, but
    // kPairFlagsContinuous (0x801) brings it in, and a trigger pair must not be solved as a
    // contact.
    if ((flags & 0x1) != 0 && !trigger0 && !trigger1)
        pairFlags |= physics3d::kPairSolveContact;
    if ((flags & 0x4) != 0)
        pairFlags |= physics3d::kPairNotifyTouchFound;
    if ((flags & 0x8) != 0)
        pairFlags |= physics3d::kPairNotifyTouchPersists;
    if ((flags & 0x10) != 0)
        pairFlags |= physics3d::kPairNotifyTouchLost;
    if ((flags & 0x200) != 0)
        pairFlags |= physics3d::kPairNotifyContactPoints;
    return true;
}

void Collider::RegisterClass()
{
    ObjectClassDescription description{"Collider", "", kColliderClassID, true, false, &RegisterColliderMessages,
                                       nullptr, nullptr};
    description.module = "Physics";
    RegisterObjectClass<Collider>(description);
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(Collider)

Collider::Collider(MemLabelId label, ObjectCreationMode mode)
    : Component(label, mode)
{
    // The default is taken once, at construction, and reaches the kit when CreateShape runs.
    // Without a manager the offset stays 0.
    if (PhysicsManager* manager = GetPhysicsManagerIfExists())
        m_ContactOffset = manager->GetDefaultContactOffset();
}

Collider::~Collider() = default;

template<class TransferFunction>
void Collider::Transfer(TransferFunction& transfer)
{
    // The base fields come first, and the order of the calls is the order of the data. The shape,
    // the registration flag, the contact offset and the ignore list are not transferred.
    Super::Transfer(transfer);
    transfer.Transfer(m_Material, "m_Material");
    transfer.Transfer(m_IsTrigger, "m_IsTrigger");
    transfer.Transfer(m_Enabled, "m_Enabled", kEnabledMetaFlags);
    transfer.Align();
}
TOLVA_INSTANTIATE_OBJECT_TRANSFER(Collider)

Vector3f Collider::GetLossyScale() const
{
    const Transform* transform = QueryTransform();
    return transform != nullptr ? transform->GetLossyScale() : Vector3f(1.0f, 1.0f, 1.0f);
}

// Runs after fields were loaded or the object's state changed. An active, enabled collider ends up
// registered and with a shape brought up to date or newly built; in the other case its shape is
// removed.
void Collider::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    if (IsColliderActive(*this) && GetEnabled())
    {
        // m_Registered keeps the transform interest from being requested again on a repeated
        // awake.
        if (!m_Registered)
        {
            if (PhysicsManager* manager = GetPhysicsManagerIfExists())
                manager->SetColliderTransformInterest(*this, true);
            m_Registered = true;
        }
        // A shape that already exists still has the old values and gets the loaded ones pushed in.
        // A new one needs no such step, as CreateShape reads the fields itself.
        if (m_Shape != nullptr)
        {
            SetMaterial(m_Material.m_InstanceID);
            SetIsTrigger(m_IsTrigger);
        }
        CreateIfNeeded();
        UpdateRigidbodyMass();
    }
    else
    {
        Cleanup();
    }
}

// Removes this collider from the lists of its partners, which hold raw pointers and would
// otherwise keep one to a dead object. Only partners in its own list are visited, so an ignore has
// to be set on both sides.
void Collider::MainThreadCleanup()
{
    const std::vector<Collider*> ignored = m_IgnoredColliders;
    for (Collider* other : ignored)
        other->IgnoreCollisionWith(*this, false);
    m_IgnoredColliders.clear();
    Super::MainThreadCleanup();
}

void Collider::SetEnabled(bool enabled)
{
    // An unchanged value returns early; going on would tear down and rebuild a good shape.
    if (enabled == m_Enabled)
        return;
    m_Enabled = enabled;
    PhysicsManager* manager = GetPhysicsManagerIfExists();
    if (enabled && !m_Registered)
    {
        // An inactive collider is left unregistered here; AwakeAfterLoad registers it when it
        // wakes on an active object.
        if (manager != nullptr && IsColliderActive(*this))
            manager->SetColliderTransformInterest(*this, true);
        m_Registered = IsColliderActive(*this);
    }
    else if (!enabled && m_Registered)
    {
        if (manager != nullptr)
            manager->SetColliderTransformInterest(*this, false);
        m_Registered = false;
    }
    // Trigger pairs are dropped while the shape still exists, before Cleanup takes it away.
    if (!enabled && manager != nullptr)
        manager->RemoveTriggerPairsOfCollider(*this);
    // One sequence serves both directions: m_Enabled is already set, so after a disable
    // CreateIfNeeded finds the collider disabled and builds nothing.
    Cleanup();
    CreateIfNeeded();
}

// Undoes registration, trigger pairs and shape but leaves m_Enabled alone, so a later awake on an
// active object can build everything again.
void Collider::Deactivate(int mode)
{
    (void)mode;
    PhysicsManager* manager = GetPhysicsManagerIfExists();
    if (m_Registered && GetGameObjectPtr() != nullptr && manager != nullptr)
        manager->SetColliderTransformInterest(*this, false);
    m_Registered = false;
    if (manager != nullptr)
        manager->RemoveTriggerPairsOfCollider(*this);
    Cleanup();
}

Rigidbody* Collider::GetAttachedRigidbody() const
{
    if (m_Shape == nullptr || m_Shape->getActor() == nullptr)
        return nullptr;
    // userData tells the two kinds of actor apart: CreateWithGeometry stores null on a static
    // actor, and on a body's actor it is the Rigidbody.
    return static_cast<Rigidbody*>(m_Shape->getActor()->userData);
}

// Looks on the collider's own GameObject first, then upwards, and returns the nearest match or
// null. The body passed as ignore is stepped over, so the search can go on to one further up.
Rigidbody* Collider::FindNewAttachedRigidbody(const Rigidbody* ignore) const
{
    const GameObject* go = GetGameObjectPtr();
    if (go == nullptr)
        return nullptr;
    if (go->IsActive())
        if (Rigidbody* body = go->QueryComponent<Rigidbody>(); body != nullptr && body != ignore)
            return body;
    const Transform* transform = go->QueryTransform();
    for (Transform* parent = transform != nullptr ? transform->GetParent() : nullptr; parent != nullptr;
         parent = parent->GetParent())
    {
        GameObject* parentObject = parent->GetGameObjectPtr();
        // An inactive ancestor is skipped but does not end the walk; a body above it can still be
        // found.
        if (parentObject == nullptr || !parentObject->IsActive())
            continue;
        if (Rigidbody* body = parentObject->QueryComponent<Rigidbody>(); body != nullptr && body != ignore)
            return body;
    }
    return nullptr;
}

ColliderPose Collider::GetShapeWorldPose() const
{
    // Identity is the answer when there is no Transform. Subclasses override this to add their
    // centre and axis, and the pose methods below pick that up through the virtual call.
    ColliderPose pose{Vector3f(0.0f, 0.0f, 0.0f), Quaternionf(0.0f, 0.0f, 0.0f, 1.0f)};
    if (const Transform* transform = QueryTransform())
        transform->GetPositionAndRotation(pose.position, pose.rotation);
    return pose;
}

void Collider::SetStaticActorPose()
{
    if (m_Shape == nullptr || m_Shape->getActor() == nullptr)
        return;
    const ColliderPose pose = GetShapeWorldPose();
    m_Shape->getActor()->setGlobalPose(ToKitPose(pose.position, pose.rotation));
}

// Expresses the shape's world pose in the body's frame. With a body at (10,0,0) turned 90 degrees
// about Y and a shape at (12,0,0), the offset (2,0,0) turns back into (0,0,2). On failure the
// output is left untouched.
bool Collider::GetRelativeToRigidbodyPose(const Transform& bodyTransform, ColliderPose& relative)
{
    const ColliderPose world = GetShapeWorldPose();
    Vector3f bodyPosition;
    Quaternionf bodyRotation;
    bodyTransform.GetPositionAndRotation(bodyPosition, bodyRotation);
    // The conjugate equals the inverse only for a unit quaternion, so this relies on the body's
    // rotation being normalised.
    const Quaternionf inverse = Conjugate(bodyRotation);
    ColliderPose result{RotateVectorByQuat(inverse, world.position - bodyPosition), inverse * world.rotation};
    if (!IsPoseFinite(result))
    {
        const std::string text = std::string(kNaNMessage) + FormatSceneHierarchyPath(GetGameObjectPtr());
        LogMessage(text.c_str(), 0, "", __LINE__, kLogError, GetInstanceID(), 0, this);
        return false;
    }
    relative = result;
    return true;
}

// Expects m_Shape to be null, since CreateShape overwrites it; the Create overrides call Cleanup
// first. On each failure path the collider is left without a shape.
void Collider::CreateWithGeometry(const physics3d::Geometry& geometry, const Rigidbody* ignore)
{
    physics3d::Physics* physics = GetKitPhysics();
    physics3d::Scene* scene = GetPhysicsScene();
    if (physics == nullptr || scene == nullptr)
        return;
    Rigidbody* body = FindNewAttachedRigidbody(ignore);
    // The count covers the kit's shapes as a whole, not this collider's. With a limit of 3, a
    // third shape is still made when 2 exist, and a fourth is refused.
    if (physics3d::Physics::getNbShapes() >= g_ShapeLimit)
    {
        LogMessage(kShapeLimitMessage, 0, "", __LINE__, kLogError, GetInstanceID(), 0, this);
        return;
    }
    if (body == nullptr)
    {
        physics3d::RigidStatic* actor = physics->createRigidStatic(physics3d::Pose());
        if (actor == nullptr)
        {
            LogMessage(kActorMessage, 0, "", __LINE__, kLogError, GetInstanceID(), 0, this);
            return;
        }
        // Null marks the actor as static for GetAttachedRigidbody and Cleanup.
        actor->userData = nullptr;
        CreateShape(geometry, *actor, 0, false);
        if (m_Shape == nullptr)
        {
            // The actor was made for this one shape, so it is released here when there is none to
            // hold.
            actor->release();
            return;
        }
        // The pose can be set only now, because SetStaticActorPose reaches the actor through
        // m_Shape. It comes before addActor so that the actor enters the scene in its place and
        // not at the origin.
        SetStaticActorPose();
        scene->addActor(*actor);
        if (const GameObject* go = GetGameObjectPtr())
            SupportedMessagesDidChange(go->GetSupportedMessages());
        return;
    }
    // The body has to have its actor before GetActor is asked for it, as the collider may wake
    // before the body does.
    body->Create(true);
    physics3d::RigidDynamic* actor = body->GetActor();
    if (actor == nullptr)
    {
        LogMessage(kActorMessage, 0, "", __LINE__, kLogError, GetInstanceID(), 0, this);
        return;
    }
    CreateShape(geometry, *actor, body->GetCollisionDetectionMode(), !body->GetDetectCollisions());
    if (m_Shape == nullptr)
        return;
    ColliderPose relative;
    // If the relative pose is not finite, the shape stays attached with the local pose it was
    // created with.
    if (const Transform* bodyTransform = body->QueryTransform();
        bodyTransform != nullptr && GetRelativeToRigidbodyPose(*bodyTransform, relative))
        m_Shape->setLocalPose(ToKitPose(relative.position, relative.rotation));
    // Comes after the local pose, because the mass distribution depends on where the shape sits.
    body->UpdateMassDistribution();
}

// Sets m_Shape only on success; the caller tests that field to learn of a failure.
void Collider::CreateShape(const physics3d::Geometry& geometry, physics3d::RigidActor& actor, int mode,
                           bool collisionsDisabled)
{
    physics3d::Material* material = GetDefaultPhysicsMaterial();
    if (material == nullptr)
        return;
    physics3d::Shape* shape = GetKitPhysics()->createShape(
        geometry, *material,
        ShapeFlagsFor(physics3d::kShapeSimulation | physics3d::kShapeSceneQuery, m_IsTrigger, geometry.type, actor));
    if (shape == nullptr)
        return;
    shape->userData = this;
    m_Shape = shape;

    uint32_t supported = 0;
    if (const GameObject* go = GetGameObjectPtr())
        supported = go->GetSupportedMessages();
    // Messages handled by the body's GameObject count too, so a collider on a child object asks
    // for the reports its body wants.
    if (actor.isDynamic() && actor.userData != nullptr)
        if (const GameObject* bodyObject = static_cast<Rigidbody*>(actor.userData)->GetGameObjectPtr())
            supported |= bodyObject->GetSupportedMessages();
    const uint32_t layer = GetGameObjectPtr() != nullptr ? GetGameObjectPtr()->GetLayer() : 0;
    const uint64_t address = AddressOf(this);
    physics3d::FilterData simulation;
    // Layer in the low byte, report bits above it: layer 8 with an enter handler gives 0x21408.
    simulation.word0 = (layer & 0xFF) | ContactReportBits(supported);
    simulation.word1 = uint32_t(address);
    simulation.word2 = actor.isDynamic() ? kFilterDynamicActor : kFilterStaticActor;
    simulation.word3 = uint32_t(address >> 32);
    physics3d::FilterData query = simulation;
    // The query copy has the same layer and address but none of the actor, continuous or disabled
    // bits, which matter to the pair filter only.
    query.word2 = 0;
    shape->setSimulationFilterData(simulation);
    shape->setQueryFilterData(query);
    shape->setRestOffset(0.0f);
    shape->setContactOffset(m_ContactOffset);
    actor.attachShape(*shape);
    // These two rewrite word2 through m_Shape, so they must follow its assignment and the
    // setSimulationFilterData call above, which would overwrite their bits.
    SetCollisionsDisabledBit(collisionsDisabled);
    SetCollisionDetectionBits(mode);
}

void Collider::ApplyShapeFlags()
{
    if (m_Shape == nullptr || m_Shape->getActor() == nullptr)
        return;
    m_Shape->setFlags(ShapeFlagsFor(m_Shape->getFlags(), m_IsTrigger, m_Shape->getGeometry().type, *m_Shape->getActor()));
}

void Collider::SetIsTrigger(bool trigger)
{
    m_IsTrigger = trigger;
    if (m_Shape == nullptr)
        return;
    ApplyShapeFlags();
    UpdateRigidbodyMass();
}

void Collider::SetMaterial(int32_t material)
{
    m_Material.m_InstanceID = material;
    // No physic material class exists here: every reference resolves to the default one.
    if (m_Shape != nullptr && GetDefaultPhysicsMaterial() != nullptr &&
        m_Shape->getMaterial() != GetDefaultPhysicsMaterial())
        m_Shape->setMaterial(GetDefaultPhysicsMaterial());
}

void Collider::Cleanup()
{
    if (m_Shape == nullptr)
        return;
    // The field is cleared before the body is told, so code reached from UpdateMassDistribution
    // sees a collider without a shape.
    physics3d::Shape* shape = m_Shape;
    m_Shape = nullptr;
    physics3d::RigidActor* actor = shape->getActor();
    if (actor == nullptr)
        return;
    if (actor->userData != nullptr)
    {
        Rigidbody* body = static_cast<Rigidbody*>(actor->userData);
        // The actor belongs to the body and may carry other colliders' shapes, so only this shape
        // is taken off. A static actor serves this collider alone and is released whole.
        actor->detachShape(*shape);
        body->UpdateMassDistribution();
    }
    else
    {
        actor->release();
    }
}

void Collider::Recreate()
{
    if (m_Shape == nullptr)
        return;
    Cleanup();
    Create(nullptr);
}

void Collider::CreateIfNeeded()
{
    if (m_Shape == nullptr && IsColliderActive(*this) && GetEnabled())
        Create(nullptr);
}

// Compares the body the hierarchy gives now with the one holding the shape, for instance after
// reparenting. Two nulls are equal, so a static collider that stays static is not rebuilt.
void Collider::ReattachIfRigidbodyChanged()
{
    if (m_Shape != nullptr && FindNewAttachedRigidbody(nullptr) != GetAttachedRigidbody())
        Recreate();
}

void Collider::TransformChanged(bool updateMass)
{
    if (m_Shape == nullptr)
        return;
    Rigidbody* body = GetAttachedRigidbody();
    if (body == nullptr)
    {
        SetStaticActorPose();
        return;
    }
    ColliderPose relative;
    if (const Transform* bodyTransform = body->QueryTransform();
        bodyTransform != nullptr && GetRelativeToRigidbodyPose(*bodyTransform, relative))
    {
        m_Shape->setLocalPose(ToKitPose(relative.position, relative.rotation));
        body->WakeUpIfSleeping();
    }
    // A collider on the body's own object moves along with it, so its share of the mass stays put
    // unless the caller says otherwise, as SetCenter does with true. On a child object the
    // relative pose may have changed.
    if (body->GetGameObjectPtr() != GetGameObjectPtr() || updateMass)
        UpdateRigidbodyMass();
}

void Collider::SetGeometry(const physics3d::Geometry& geometry)
{
    if (m_Shape != nullptr)
        m_Shape->setGeometry(geometry);
}

void Collider::UpdateRigidbodyMass()
{
    if (Rigidbody* body = GetAttachedRigidbody())
        body->UpdateMassDistribution();
}

void Collider::SupportedMessagesDidChange(uint32_t mask)
{
    // With a body attached, the bits combine the masks of two GameObjects, and this mask alone
    // must not replace them.
    if (m_Shape == nullptr || GetAttachedRigidbody() != nullptr)
        return;
    if (HandlesMessage(mask, kOnTriggerStay))
        if (PhysicsManager* manager = GetPhysicsManagerIfExists())
            manager->PromoteTriggerPairsOfCollider(*this);
    physics3d::FilterData data = m_Shape->getSimulationFilterData();
    data.word0 = ContactReportBits(mask) | (data.word0 & 0xFF);
    m_Shape->setSimulationFilterData(data);
}

void Collider::UpdateLayerFilterData()
{
    if (m_Shape == nullptr || GetGameObjectPtr() == nullptr)
        return;
    const uint64_t address = AddressOf(this);
    physics3d::FilterData simulation = m_Shape->getSimulationFilterData();
    physics3d::FilterData query = m_Shape->getQueryFilterData();
    // Only the low byte changes: 0x21405 moved to layer 9 becomes 0x21409. Both copies get this
    // word, but each keeps its own word2, which is why they are read separately.
    const uint32_t word0 = (simulation.word0 & ~0xFFu) | GetGameObjectPtr()->GetLayer();
    for (physics3d::FilterData* data : {&simulation, &query})
    {
        data->word0 = word0;
        data->word1 = uint32_t(address);
        data->word3 = uint32_t(address >> 32);
    }
    m_Shape->setSimulationFilterData(simulation);
    m_Shape->setQueryFilterData(query);
}

void Collider::SetCollisionsDisabledBit(bool disabled)
{
    if (m_Shape == nullptr)
        return;
    physics3d::FilterData data = m_Shape->getSimulationFilterData();
    data.word2 = disabled ? (data.word2 | kFilterCollisionsDisabled) : (data.word2 & ~kFilterCollisionsDisabled);
    m_Shape->setSimulationFilterData(data);
}

// Mode 2 sets both continuous bits, mode 1 only the first, and other values clear both. A dynamic
// shape's 0x2 thus becomes 0xE, 0x6 or stays 0x2, the values ColliderPairFilter compares.
void Collider::SetCollisionDetectionBits(int mode)
{
    if (m_Shape == nullptr)
        return;
    physics3d::FilterData data = m_Shape->getSimulationFilterData();
    data.word2 &= ~(kFilterContinuous | kFilterContinuousDynamic);
    if (mode == 2)
        data.word2 |= kFilterContinuous | kFilterContinuousDynamic;
    else if (mode == 1)
        data.word2 |= kFilterContinuous;
    m_Shape->setSimulationFilterData(data);
}

// Keeps the list sorted by address and free of duplicates, which the binary search in IsIgnoring
// needs. Repeating a call leaves the list as it is. Only this collider's side changes.
void Collider::IgnoreCollisionWith(Collider& other, bool ignore)
{
    if (&other == this)
        return;
    auto position = std::lower_bound(m_IgnoredColliders.begin(), m_IgnoredColliders.end(), &other);
    const bool present = position != m_IgnoredColliders.end() && *position == &other;
    if (ignore && !present)
        m_IgnoredColliders.insert(position, &other);
    else if (!ignore && present)
        m_IgnoredColliders.erase(position);
    // The kit filters the shape's pairs again with the new list.
    if (m_Shape != nullptr)
        m_Shape->resetFiltering();
}

bool Collider::IsIgnoring(const Collider* other) const
{
    return std::binary_search(m_IgnoredColliders.begin(), m_IgnoredColliders.end(), other);
}

void Collider::GetBounds(Vector3f& center, Vector3f& extents)
{
    if (m_Shape != nullptr)
    {
        if (PhysicsManager* manager = GetPhysicsManagerIfExists())
            manager->AutoSyncTransforms();
    }
    // Tested again after the sync, so a shape lost during it ends up here, with the Transform's
    // position and zero extents.
    if (m_Shape == nullptr)
    {
        const Transform* transform = QueryTransform();
        center = transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
        extents = Vector3f(0.0f, 0.0f, 0.0f);
        return;
    }
    physics3d::Vec3 low, high;
    m_Shape->getWorldBounds(low, high);
    // Half the sum and half the difference of the corners: 1 and 5 on an axis give centre 3 and
    // extent 2.
    center = Vector3f((low.x + high.x) * 0.5f, (low.y + high.y) * 0.5f, (low.z + high.z) * 0.5f);
    extents = Vector3f((high.x - low.x) * 0.5f, (high.y - low.y) * 0.5f, (high.z - low.z) * 0.5f);
}

std::string Collider::DeferredWarningContext()
{
    return FormatSceneHierarchyPath(GetGameObjectPtr());
}

void Collider::QueueWarning(DeferredColliderWarning& record, const char* message, bool warning)
{
    // Unlinking first keeps the record in the queue at most once, with the latest text. Only the
    // message pointer is stored, so the text must outlive the record; without a manager the record
    // stays unlinked.
    record.link.RemoveFromList();
    record.message = message;
    record.context = this;
    record.warning = warning;
    if (PhysicsManager* manager = GetPhysicsManagerIfExists())
        manager->QueueDeferredWarning(record);
}
