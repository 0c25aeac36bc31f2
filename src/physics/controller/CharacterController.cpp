/*
 * Keeps an upright capsule in the physics kit in step with a component and its Transform. Create
 * turns the serialized settings into a kit controller owned by one shared manager, and Cleanup or
 * the manager's release takes it away again. Move runs the kit's sweep, during which the filters
 * choose what blocks and the hit report fills a shared list; only afterwards are those hits sent
 * to scripts and the Transform moved to the capsule. TransformChanged works the other way, pushing
 * outside Transform edits into the kit. Animator root motion ends in the same Move, with gravity
 * added.
 */
#include "physics/controller/CharacterController.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/logging/Log.h"
#include "graphics/renderer/RendererLocalBounds.h"
#include "objects/base/Object.h"
#include "objects/gameobject/GameObject.h"
#include "objects/messages/MessageHandler.h"
#include "objects/modules/RootMotionData.h"
#include "objects/transfer/ObjectTransfer.h"
#include "objects/transform/Transform.h"
#include "physics/settings/PhysicsManager.h"
#include "physics/setup/PhysicsSetup.h"
#include "physics3d/Actor.h"
#include "physics3d/Physics.h"
#include "physics3d/Shape.h"
#include "player/time/TimeManager.h"
#include "serialize/transfer/SerializedValueTypes.h"

// Declared with one MonoObject argument; Move sets the same type in its MessageData, so the two
// have to change together.
MessageIdentifier kOnControllerColliderHit("OnControllerColliderHit", 1, TypeOf<MonoObject>());

namespace
{
// Lower bound for radius and cylinder, so that a zero scale still gives the kit positive sizes.
constexpr float kMinControllerDimension = 1e-5f;

// One manager serves all controllers; it stays null until a physics scene exists, and code using
// it has to check for that.
physics3d::ControllerManager* g_Manager = nullptr;
// May stay null: Move then still sends the message, but without a hit object.
CreateManagedControllerHitFunction g_CreateHit = nullptr;
// Filled by the hit report during one kit move, taken over right after it.
std::vector<ControllerHitRecord> g_HitRecords;

bool IsActive(const Tolva::Component& component)
{
    const GameObject* go = component.GetGameObjectPtr();
    return go != nullptr && go->IsActive();
}

Vector3f ToVector(const physics3d::Vec3& v)
{
    return Vector3f(v.x, v.y, v.z);
}

// Only the low byte of each word is the layer, so 0x0103 counts as layer 3. Without a
// PhysicsManager no pair is separated.
bool LayersSeparate(uint32_t layer0, uint32_t layer1)
{
    const PhysicsManager* manager = GetPhysicsManagerIfExists();
    return manager != nullptr && manager->GetIgnoreLayerCollision(int(layer0 & 0xFF), int(layer1 & 0xFF));
}

class ControllerHitReport : public physics3d::UserControllerHitReport
{
public:
    void onShapeHit(const physics3d::ControllerShapeHit& hit) override
    {
        // A shape without userData still gives a record, with a null collider.
        Append(hit, hit.shape != nullptr ? static_cast<Collider*>(hit.shape->userData) : nullptr);
    }
    void onControllerHit(const physics3d::ControllersHit& hit) override
    {
        Append(hit, hit.other != nullptr ? static_cast<Collider*>(hit.other->userData) : nullptr);
    }
    void onObstacleHit(const physics3d::ControllerHit&) override {}

private:
    // Runs inside the kit's move, so it only stores plain data and calls no script. Hits are
    // dropped early when the GameObject has no handler for the message, which keeps the list empty
    // for controllers nobody listens to. Repeated hits on the same collider are each kept.
    static void Append(const physics3d::ControllerHit& hit, Collider* collider)
    {
        auto* self = hit.controller != nullptr ? static_cast<CharacterController*>(hit.controller->userData) : nullptr;
        GameObject* go = self != nullptr ? self->GetGameObjectPtr() : nullptr;
        if (go == nullptr || !go->WillHandleMessage(kOnControllerColliderHit))
            return;
        ControllerHitRecord record;
        record.collider = collider;
        record.point = Vector3f(float(hit.worldPos.x), float(hit.worldPos.y), float(hit.worldPos.z));
        record.normal = ToVector(hit.worldNormal);
        record.direction = ToVector(hit.dir);
        record.length = hit.length;
        g_HitRecords.push_back(record);
    }
} g_HitReport;

// Decides whether two controllers obstruct each other: true keeps the pair, false lets them pass
// through. When a component, GameObject or shape is missing the pair is kept, so absent data never
// opens a gap.
class ControllerFilter : public physics3d::ControllerFilterCallback
{
public:
    bool filter(const physics3d::Controller& a, const physics3d::Controller& b) override
    {
        auto* first = static_cast<CharacterController*>(a.userData);
        auto* second = static_cast<CharacterController*>(b.userData);
        if (first == nullptr || second == nullptr || first->GetGameObjectPtr() == nullptr ||
            second->GetGameObjectPtr() == nullptr)
            return true;
        // Layers are tested twice: here from the GameObjects, and below from word0 of the shapes'
        // filter data. Either one is enough to separate the pair.
        if (LayersSeparate(first->GetGameObjectPtr()->GetLayer(), second->GetGameObjectPtr()->GetLayer()))
            return false;
        const physics3d::Shape* shapeA = a.getShape();
        const physics3d::Shape* shapeB = b.getShape();
        if (shapeA == nullptr || shapeB == nullptr)
            return true;
        const physics3d::FilterData& dataA = shapeA->getQueryFilterData();
        const physics3d::FilterData& dataB = shapeB->getQueryFilterData();
        if (LayersSeparate(dataA.word0, dataB.word0))
            return false;
        return !PhysicsManager::IsPairIgnored(dataA, dataB);
    }
} g_ControllerFilter;

void OnAnimatorMove(Object* receiver, int, MessageData& data)
{
    if (data.objectData != nullptr)
        static_cast<CharacterController*>(receiver)->OnAnimatorMoveBuiltin(*reinterpret_cast<RootMotionData*>(data.objectData));
}

// Handed to the class description in RegisterClass as a callback; it routes the animator's
// built-in move message to OnAnimatorMoveBuiltin.
void RegisterControllerMessages()
{
    GetMessageHandler().RegisterMessageCallback(TypeOf<CharacterController>(), kOnAnimatorMoveBuiltin, &OnAnimatorMove,
                                                nullptr);
}
} // namespace

// ---- Controller manager ----------------------------------------------------------------------------
void CreateControllerManager()
{
    // Does nothing when a manager exists, so Create can call it each time. Without a scene
    // g_Manager stays null and Create gives up.
    if (g_Manager == nullptr && GetPhysicsScene() != nullptr)
        g_Manager = physics3d::ControllerManager::create(*GetPhysicsScene());
}

void ReleaseControllerManager()
{
    if (g_Manager == nullptr)
        return;
    // The components lose their kit controllers with the manager.
    for (size_t i = g_Manager->getNbControllers(); i > 0; --i)
        if (auto* component = static_cast<CharacterController*>(g_Manager->getController(i - 1)->userData))
            component->ForgetKitController();
    // Comes after the loop: releasing the manager destroys its controllers, and a component still
    // holding a pointer would release it a second time in its Cleanup.
    g_Manager->release();
    g_Manager = nullptr;
}

// Binds the new manager to whatever GetPhysicsScene returns at this moment. The components come
// out without kit controllers, and each needs its own Create before Move does anything again.
void RecreateControllerManager()
{
    if (g_Manager == nullptr)
        return;
    ReleaseControllerManager();
    CreateControllerManager();
}

physics3d::ControllerManager* GetControllerManager()
{
    return g_Manager;
}

void SetCreateManagedControllerHitFunction(CreateManagedControllerHitFunction function)
{
    g_CreateHit = function;
}

// ---- Pre-filter ------------------------------------------------------------------------------------
physics3d::QueryHitType ControllerContactFilter::preFilter(const physics3d::FilterData& filterData,
                                                           const physics3d::Shape* shape, const physics3d::RigidActor*)
{
    // The sweep starts inside the controller's own capsule, which would otherwise block every
    // move. ownShape therefore has to follow m_Shape whenever that is made or dropped.
    if (shape == ownShape)
        return physics3d::QueryHitType::kNone;
    if (shape == nullptr)
        return physics3d::QueryHitType::kBlock;
    const physics3d::FilterData& candidate = shape->getQueryFilterData();
    const Collider* self = ColliderFromFilterData(filterData);
    const Collider* other = ColliderFromFilterData(candidate);
    if (LayersSeparate(filterData.word0, candidate.word0) || PhysicsManager::IsPairIgnored(filterData, candidate))
        return physics3d::QueryHitType::kNone;
    // A controller never collides with colliders of its own hierarchy.
    const Transform* own = self != nullptr ? self->QueryTransform() : nullptr;
    // Climbs from the other collider towards the root, looking for the controller's Transform. For
    // a controller on Player, a collider on Player/Arm/Hand is ignored after two steps up, and one
    // on Player itself at once. A collider on a parent of Player still blocks, since the climb
    // never goes down.
    for (const Transform* t = other != nullptr ? other->QueryTransform() : nullptr; t != nullptr && own != nullptr;
         t = t->GetParent())
        if (t == own)
            return physics3d::QueryHitType::kNone;
    return physics3d::QueryHitType::kBlock;
}

// ---- Component -------------------------------------------------------------------------------------
void CharacterController::RegisterClass()
{
    ObjectClassDescription description{"CharacterController", "", kCharacterControllerClassID, false, false,
                                       &RegisterControllerMessages, nullptr, nullptr};
    description.module = "Physics";
    RegisterObjectClass<CharacterController>(description);
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(CharacterController)

CharacterController::CharacterController(MemLabelId label, ObjectCreationMode mode)
    : Collider(label, mode)
    , m_MinMoveDistance(0.001f)
    , m_SkinWidth(0.08f)
    , m_SlopeLimit(45.0f)
    , m_StepOffset(0.3f)
    , m_Height(2.0f)
    , m_Radius(0.3f)
    , m_Center(0.0f, 0.0f, 0.0f)
{
}

// Releases no kit controller. MainThreadCleanup has to run first, or the kit would keep a userData
// pointer to a destroyed component.
CharacterController::~CharacterController() = default;

template<class TransferFunction>
void CharacterController::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The version stored here is what the conversion step at the end compares against, so a change
    // of meaning in a field needs a higher kSerializeVersion.
    transfer.SetVersion(kSerializeVersion);
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_SlopeLimit, "m_SlopeLimit");
    transfer.Transfer(m_StepOffset, "m_StepOffset");
    transfer.Transfer(m_SkinWidth, "m_SkinWidth");
    transfer.Transfer(m_MinMoveDistance, "m_MinMoveDistance");
    transfer.Transfer(m_Center, "m_Center", kMetaVectorValue);
    // Data of version 1 or lower has its slope limit capped: 60 becomes 45, while 30 stays.
    if constexpr (TransferFunction::kIsConverting)
        if (transfer.IsVersionSmallerOrEqual(1))
            m_SlopeLimit = std::min(m_SlopeLimit, 45.0f);
}
TOLVA_INSTANTIATE_OBJECT_TRANSFER(CharacterController)

void CharacterController::Reset()
{
    Super::Reset();
    // The same defaults as in the constructor; keep both lists equal. The members are written
    // directly, so a live kit controller keeps its size until ApplyDimensions or Create runs.
    m_MinMoveDistance = 0.001f;
    m_SkinWidth = 0.08f;
    m_SlopeLimit = 45.0f;
    m_StepOffset = 0.3f;
    m_Height = 2.0f;
    m_Radius = 0.3f;
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
}

void CharacterController::SmartReset()
{
    // Fits the capsule to the renderer. Bounds centred on the origin with extent (0.5, 1, 0.4)
    // give radius 0.5 and height 2; an offset centre adds to both.
    AABB bounds;
    const GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !GetRendererLocalBounds(*go, bounds))
    {
        SetRadius(0.5f);
        SetHeight(2.0f);
        return;
    }
    // The far corner of the bounds, seen from the Transform's origin.
    SetRadius(std::max(bounds.center.x + bounds.extent.x, bounds.center.z + bounds.extent.z));
    SetHeight(2.0f * (bounds.center.y + bounds.extent.y));
}

void CharacterController::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    // Cleared whatever value was loaded, since a controller is never a trigger.
    m_IsTrigger = false;
    if (IsActive(*this))
        Create(nullptr);
    Super::AwakeAfterLoad(mode);
}

void CharacterController::SetIsTrigger(bool trigger)
{
    if (trigger)
        LogMessage("A Character Controller cannot be a trigger.", 0, "", __LINE__, kLogError, GetInstanceID(), 0, this);
    m_IsTrigger = false;
}

// Splits the scaled height into the kit's terms: a radius and the straight part between the two
// caps. Height 2 and radius 0.3 at scale 1 give a cylinder of 2 - 0.6 = 1.4; with x scale 2 the
// radius is 0.6 and the cylinder 0.8. When the caps use up the whole height, as with height 1 and
// radius 0.6, the cylinder falls to the minimum and the shape is practically a sphere.
CharacterController::Dimensions CharacterController::ComputeDimensions() const
{
    const Vector3f s = GetLossyScale();
    const float r = m_Radius * std::max(std::fabs(s.x), std::fabs(s.z));
    const float h = std::fabs(m_Height * s.y);
    const float cylinder = std::max(std::max(h, kMinControllerDimension) - 2.0f * r, kMinControllerDimension);
    return Dimensions{std::max(r, kMinControllerDimension), cylinder};
}

// Called by Create once the kit has refused the description. True means none of the known causes
// applies, and Create then logs a generic error instead.
bool CharacterController::ReportInvalidDescription() const
{
    bool valid = true;
    auto log = [this](const char* text, int mode) { LogMessage(text, 0, "", __LINE__, mode, GetInstanceID(), 0, this); };
    if (m_SlopeLimit > 90.0f)
    {
        log("Slope Limit must be smaller than 90 degrees.", kLogError);
        valid = false;
    }
    if (m_SlopeLimit < 0.0f)
    {
        log("Slope Limit should be positive or zero, clamping to zero.", kLogWarning);
        valid = false;
    }
    if (m_SkinWidth <= 0.0f)
    {
        log("Skin Width must be positive.", kLogError);
        valid = false;
    }
    if (m_StepOffset <= 0.0f)
    {
        log("Step Offset must be positive.", kLogError);
        valid = false;
    }
    const Dimensions d = ComputeDimensions();
    // Compares with the full capsule height, caps included: at the defaults 1.4 + 0.6 = 2, so a
    // step offset of 2.5 is refused.
    if (m_StepOffset > d.cylinder + 2.0f * d.radius)
    {
        log("Step Offset must be less or equal to <scaled Height> + <scaled Radius> * 2", kLogError);
        return false;
    }
    return valid;
}

// Builds or rebuilds the kit controller; the rigid body argument is unused. Slope limit, skin
// width and step offset reach the kit only here, so their setters take effect at the next Create.
void CharacterController::Create(const Rigidbody*)
{
    physics3d::Physics* physics = GetKitPhysics();
    const Transform* transform = QueryTransform();
    if (physics == nullptr || transform == nullptr)
        return;
    CreateControllerManager();
    if (g_Manager == nullptr)
        return;
    const Dimensions d = ComputeDimensions();
    const Vector3f position = transform->TransformPoint(m_Center);
    physics3d::CapsuleControllerDesc desc;
    desc.position = physics3d::ExtendedVec3{position.x, position.y, position.z};
    desc.upDirection = physics3d::Vec3{0.0f, 1.0f, 0.0f};
    // The kit wants the cosine of the limit: 45 degrees gives about 0.707. Above 90 degrees the
    // cosine turns negative and is held at 0.
    desc.slopeLimit = std::max(std::cos(m_SlopeLimit / 360.0f * 2.0f * 3.1415927f), 0.0f);
    desc.invisibleWallHeight = 0.0f;
    desc.maxJumpHeight = 0.0f;
    desc.contactOffset = m_SkinWidth;
    desc.stepOffset = m_StepOffset;
    desc.density = 10.0f;
    desc.scaleCoeff = 0.8f;
    desc.volumeGrowth = 1.5f;
    desc.reportCallback = &g_HitReport;
    desc.nonWalkableMode = 0;
    desc.material = GetDefaultPhysicsMaterial();
    desc.registerDeletionListener = true;
    desc.userData = this;
    desc.radius = d.radius;
    desc.height = d.cylinder;
    desc.climbingMode = 1;

    // The old controller goes before the validity test, so an invalid description leaves the
    // component with none and Move returns 0.
    Cleanup();
    if (!desc.isValid())
    {
        if (ReportInvalidDescription())
            LogMessage("Uncaught error", 0, "", __LINE__, kLogError, GetInstanceID(), 0, this);
        return;
    }
    m_Controller = g_Manager->createController(desc);
    if (m_Controller == nullptr)
    {
        LogMessage("Uncaught error", 0, "", __LINE__, kLogError, GetInstanceID(), 0, this);
        return;
    }
    // The shape belongs to the kit controller and dies with it, which is why ForgetKitController
    // clears both pointers together.
    m_Shape = m_Controller->getShape();
    m_Shape->userData = this;
    // The layer, the collider's address and the messages its GameObject handles.
    physics3d::FilterData data;
    data.word2 = kFilterDynamicActor;
    m_Shape->setSimulationFilterData(data);
    UpdateLayerFilterData();
    if (const GameObject* go = GetGameObjectPtr())
        SupportedMessagesDidChange(go->GetSupportedMessages());
    SetCollisionsDisabledBit(false);
    m_ContactFilter.ownShape = m_Shape;
}

void CharacterController::ForgetKitController()
{
    m_Controller = nullptr;
    m_Shape = nullptr;
    m_ContactFilter.ownShape = nullptr;
}

void CharacterController::MainThreadCleanup()
{
    // The kit controller points back at this component: it goes with it.
    Cleanup();
    Super::MainThreadCleanup();
}

void CharacterController::Cleanup()
{
    if (m_Controller == nullptr)
        return;
    physics3d::Controller* controller = m_Controller;
    // Pointers are cleared before the release, so nothing reached during it can find the dying
    // controller through this component. A second Cleanup returns early.
    ForgetKitController();
    controller->release();
}

void CharacterController::ApplyDimensions()
{
    // No controller is a normal state, for instance while inactive; Create computes the sizes
    // afresh later.
    if (m_Controller == nullptr)
        return;
    const Dimensions d = ComputeDimensions();
    m_Controller->setRadius(d.radius);
    m_Controller->setHeight(d.cylinder);
}

void CharacterController::SetRadius(float radius)
{
    m_Radius = radius;
    ApplyDimensions();
}

void CharacterController::SetHeight(float height)
{
    m_Height = height;
    ApplyDimensions();
}

void CharacterController::ScaleChanged()
{
    ApplyDimensions();
}

void CharacterController::TransformChanged(bool)
{
    const Transform* transform = QueryTransform();
    if (m_Controller == nullptr || transform == nullptr)
        return;
    const Vector3f target = transform->TransformPoint(m_Center);
    const physics3d::ExtendedVec3& p = m_Controller->getPosition();
    // The tolerance absorbs rounding between the Transform's floats and the kit's position.
    // Without it, the Transform update at the end of Move could come back as a teleport and wipe
    // the vertical speed.
    if (std::fabs(p.x - target.x) > 1e-5 || std::fabs(p.y - target.y) > 1e-5 || std::fabs(p.z - target.z) > 1e-5)
    {
        m_Controller->setPosition(physics3d::ExtendedVec3{target.x, target.y, target.z});
        m_VerticalSpeed = 0.0f;
    }
}

// Sweeps the capsule by motion, reports the hits, then brings the Transform along. Handlers may
// move, disable or destroy this component, so state is checked again after each message.
int CharacterController::Move(const Vector3f& motion)
{
    if (m_Controller == nullptr)
        return 0;
    if (PhysicsManager* manager = GetPhysicsManagerIfExists())
        manager->AutoSyncTransforms();
    // Tested again because the sync is a call outside this class, and everything below
    // dereferences the controller and its shape.
    if (m_Controller == nullptr)
        return 0;
    m_Controller->invalidateCache();

    physics3d::ControllerFilters filters;
    // A local copy whose address goes into filters; it has to outlive the move call. preFilter
    // receives it as the controller's own side of each pair.
    const physics3d::FilterData filterData = m_Shape->getQueryFilterData();
    filters.filterData = &filterData;
    filters.filterCallback = &m_ContactFilter;
    filters.queryFlags = physics3d::kQueryStatic | physics3d::kQueryDynamic | physics3d::kQueryPreFilter;
    filters.controllerFilter = &g_ControllerFilter;

    const TimeManager* time = GetTimeManager();
    const double now = time != nullptr ? time->GetFixedTime() : 0.0;
    // Measured in fixed time: a move at 1.00 and the next at 1.02 give 0.02, and a second move in
    // the same fixed step gives 0. The first move also passes 0, as there is no earlier time.
    const float elapsed = m_LastMoveTime > 0.0 ? float(now - m_LastMoveTime) : 0.0f;
    m_LastMoveTime = now;

    g_HitRecords.clear();
    const int flags = m_Controller->move(physics3d::Vec3{motion.x, motion.y, motion.z}, m_MinMoveDistance, elapsed,
                                         filters, nullptr);

    // Hits reach scripts with immediate destruction refused.
    const uint32_t previous = GetExecutionRestrictions();
    // The earlier value is kept and put back on every exit. In a move nested inside a handler it
    // already contains the bit, so the restriction lasts until the outermost move ends.
    SetExecutionRestrictions(previous | kDisableImmediateDestruction);
    // Taken over: a handler's own move fills the list again.
    std::vector<ControllerHitRecord> records;
    records.swap(g_HitRecords);
    struct GiveBack
    {
        std::vector<ControllerHitRecord>& records;
        // Runs on every way out, including the early return, and touches only the local vector and
        // the global list, not the component. The capacity test keeps a larger buffer that a
        // nested move has already given back.
        ~GiveBack()
        {
            // The emptied storage goes back, so the next move allocates nothing.
            if (g_HitRecords.empty() && g_HitRecords.capacity() < records.capacity())
            {
                records.clear();
                g_HitRecords.swap(records);
            }
        }
    } giveBack{records};
    const int32_t selfID = GetInstanceID();
    for (const ControllerHitRecord& record : records)
    {
        // Fetched anew for each record, since the previous handler may have changed it.
        GameObject* go = GetGameObjectPtr();
        if (go == nullptr)
            break;
        MessageData data;
        data.type = TypeOf<MonoObject>();
        data.scriptingObjectData = g_CreateHit != nullptr ? g_CreateHit(*this, record) : nullptr;
        go->SendMessageAny(kOnControllerColliderHit, data);
        // The order matters: the ID lookup comes first because this may already be destroyed, and
        // m_Controller may be read only if it is not. selfID was copied before the loop for the
        // same reason. On this exit the Transform is left where the handler put it.
        if (PPtrToObject(selfID) == nullptr || m_Controller == nullptr)
        {
            SetExecutionRestrictions(previous);
            return flags;
        }
    }
    SetExecutionRestrictions(previous);

    // Landing ends the fall: a speed of -3 becomes 0, while an upward speed is kept so that a jump
    // is not cancelled by touching the ground.
    if ((flags & physics3d::kCollisionDown) != 0 && m_VerticalSpeed < 0.0f)
        m_VerticalSpeed = 0.0f;
    const physics3d::ExtendedVec3& p = m_Controller->getPosition();
    const Vector3f position(float(p.x), float(p.y), float(p.z));
    // Places the Transform so that m_Center, not its origin, lands on the capsule's position.
    if (Transform* transform = QueryTransform())
        transform->MoveLocalPointTo(position, m_Center);
    return flags;
}

void CharacterController::OnAnimatorMoveBuiltin(RootMotionData& motion)
{
    if (!GetEnabled())
        return;
    const TimeManager* time = GetTimeManager();
    const PhysicsManager* manager = GetPhysicsManagerIfExists();
    const float dt = time != nullptr ? time->GetDeltaTime() : 0.0f;
    // Gravity builds up even when its weight is 0; Move resets the speed on ground contact and
    // TransformChanged on a teleport.
    m_VerticalSpeed += dt * (manager != nullptr ? manager->GetGravity().y : 0.0f);
    const float w = std::clamp(motion.gravityWeight, 0.0f, 1.0f);
    Vector3f delta = motion.deltaPosition;
    // Blends falling with the animation's own vertical motion. With dt 0.02, gravity -9.81 and a
    // start from rest, the speed is -0.1962; weight 1 gives -0.003924, weight 0 the animation's y
    // alone, and 0.5 half of each.
    delta.y = dt * m_VerticalSpeed * w + motion.deltaPosition.y * (1.0f - w);
    Move(delta);
    if (Transform* transform = QueryTransform())
        transform->SetRotation(motion.rotation);
    // Set even when Move had no kit controller and returned 0; only a disabled component leaves
    // the motion unhandled.
    motion.handled = true;
}
