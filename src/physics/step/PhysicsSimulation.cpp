// The PhysicsManager's per-frame work: the simulation step with its write-back, the sync of
// Transform changes into the kit, interpolation, the collider registry and depth lists, and
// the delivery of the trigger and collision messages.
#include <algorithm>
#include <cmath>
#include <string>
#include <thread>
#include <unordered_map>

#include "core/containers/dynamic_array.h"
#include "core/jobs/JobSystem.h"
#include "core/logging/Log.h"
#include "core/strings/String.h"
#include "core/text/StringUtilities.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/modules/ModuleInterfaces.h"
#include "objects/transform/Transform.h"
#include "objects/transform/TransformChangeDispatch.h"
#include "objects/type/TypeManager.h"
#include "physics/colliders/Collider.h"
#include "physics/rigidbody/Rigidbody.h"
#include "physics/settings/PhysicsManager.h"
#include "physics/setup/PhysicsSetup.h"
#include "physics3d/Actor.h"
#include "physics3d/Joint.h"
#include "physics3d/Scene.h"
#include "physics3d/Shape.h"
#include "player/loop/PlayerLoop.h"
#include "player/loop/PlayerLoopSlots.h"
#include "player/time/TimeManager.h"

namespace
{
// Indices into PlayerLoopSlots::steps. Installing and removing use the same three, so a changed
// slot needs no edit elsewhere in these functions.
constexpr int kResetInterpolatedPosesSlot = 33;
constexpr int kSimulateSlot = 45;
constexpr int kInterpolateSlot = 52;
constexpr int kDeepestDepth = kRigidbodyDepthLists - 1;

// The five Transform-change systems; -1 while unregistered.
struct TransformSystems
{
    int32_t colliderScale = -1;
    int32_t colliderTransform = -1;
    int32_t rigidbodyTransform = -1;
    int32_t rigidbodyAnimation = -1;
    int32_t colliderHierarchy = -1;
};
// Each ID is also a bit position in the change masks that SyncTransforms reads.
// EnsureTransformSystems fills them on first use and UnregisterPhysicsTransformSystems puts them
// back to -1.
TransformSystems g_Systems;
// GameObject instance ID -> registered colliders.
std::unordered_map<int32_t, int> g_ColliderRegistry;
// Null until SetCreateManagedCollisionFunction is called. Until then CreateManagedCollisionObject
// returns null.
CreateManagedCollisionFunction g_CreateManagedCollision = nullptr;

Transform* TransformAt(const TransformAccess& access)
{
    return access.hierarchy->transforms[access.index];
}

// A new parent can put a collider under a different Rigidbody. Interest is held per GameObject and
// not per collider, so every collider on the moved object is asked to check its body.
void ColliderHierarchyChanged(const TransformAccess* entries, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        GameObject* go = TransformAt(entries[i])->GetGameObjectPtr();
        if (go == nullptr)
            continue;
        for (int c = 0; c < go->GetComponentCount(); ++c)
            if (Tolva::Component& component = go->GetComponentAtIndex(c); component.Is<Collider>())
                static_cast<Collider&>(component).ReattachIfRigidbodyChanged();
    }
}

// Registers on first demand, and colliderScale stands for the whole group when testing whether
// that has happened. The hierarchy system comes from a second dispatch that may be absent, so its
// ID can stay -1 after success and its users test it separately.
bool EnsureTransformSystems()
{
    TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr();
    if (dispatch == nullptr)
        return false;
    if (g_Systems.colliderScale < 0)
    {
        // Scale has a system of its own, apart from position and rotation, so that SyncTransforms
        // can tell which of the two collider updates a change needs.
        g_Systems.colliderScale = dispatch->RegisterSystem(1u << kInterestScale);
        g_Systems.colliderTransform = dispatch->RegisterSystem((1u << kInterestPosition) | (1u << kInterestRotation));
        g_Systems.rigidbodyTransform =
            dispatch->RegisterSystem((1u << kInterestPosition) | (1u << kInterestRotation) | (1u << kInterestScale));
        // Marks changes that came from animation. SyncTransforms passes them to the body with a
        // different argument from ordinary moves.
        g_Systems.rigidbodyAnimation = dispatch->RegisterSystem(1u << kInterestAnimationMark);
        if (TransformHierarchyChangeDispatch* hierarchy = GetTransformHierarchyChangeDispatchPtr())
            g_Systems.colliderHierarchy = hierarchy->RegisterSystem(kHierarchyReparented, &ColliderHierarchyChanged);
    }
    return g_Systems.colliderScale >= 0;
}

// System 3 gives 8. An unregistered system gives 0, which adds nothing to a mask, whereas shifting
// by -1 would be undefined.
uint64_t SystemBit(int32_t system)
{
    return system >= 0 ? uint64_t(1) << system : 0;
}

// Unregistered systems in the list are skipped, and a Transform without a hierarchy is left alone,
// so callers need not test for either.
void SetInterest(Transform& transform, std::initializer_list<int32_t> systems, bool on)
{
    const TransformAccess access = transform.GetTransformAccess();
    TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr();
    if (access.hierarchy == nullptr || dispatch == nullptr)
        return;
    for (int32_t system : systems)
        if (system >= 0)
            dispatch->SetSystemInterested(access.hierarchy, access.index, system, on);
}

// A collision goes to the body's GameObject, even when the collider that touched sits on a child.
// Only a collider without a body receives the message on its own GameObject.
GameObject* ReceiverOf(Rigidbody* body, Collider* collider)
{
    if (body != nullptr)
        return body->GetGameObjectPtr();
    return collider != nullptr ? collider->GetGameObjectPtr() : nullptr;
}

void Send(GameObject* go, const MessageIdentifier& message, MessageData& data)
{
    if (go != nullptr)
        go->SendMessageAny(message, data);
}

// The trigger rule: the trigger, the other party's body (or the other itself), the other's
// own GameObject when it is a trigger too, and the trigger's body on another GameObject.
void DeliverTrigger(const MessageIdentifier& message, Collider& trigger, Collider& other)
{
    // The IDs are taken while both colliders are known to exist. A handler may destroy either one,
    // so after a send the IDs are looked up again before a pointer is used.
    const int32_t triggerID = trigger.GetInstanceID(), otherID = other.GetInstanceID();
    auto alive = [](int32_t id) { return PPtrToObject(id) != nullptr; };
    MessageData withOther;
    withOther.SetObject(TypeOf<Collider>(), &other);
    Send(trigger.GetGameObjectPtr(), message, withOther);
    if (!alive(triggerID) || !alive(otherID))
        return;
    MessageData withTrigger;
    withTrigger.SetObject(TypeOf<Collider>(), &trigger);
    Rigidbody* otherBody = other.GetAttachedRigidbody();
    // Say the other collider sits on "Hand", a child of the body "Player". "Player" is the target
    // here, and "Hand" is told separately below only if its collider is a trigger as well.
    GameObject* target = otherBody != nullptr ? otherBody->GetGameObjectPtr() : other.GetGameObjectPtr();
    Send(target, message, withTrigger);
    if (!alive(triggerID) || !alive(otherID))
        return;
    // When the target is already the other's own GameObject it has just had the message, and this
    // test prevents a second one.
    if (target != other.GetGameObjectPtr() && other.GetIsTrigger())
    {
        Send(other.GetGameObjectPtr(), message, withTrigger);
        if (!alive(triggerID) || !alive(otherID))
            return;
    }
    // A body on the trigger's own GameObject is left out because the first send already reached
    // that object.
    if (Rigidbody* triggerBody = trigger.GetAttachedRigidbody();
        triggerBody != nullptr && triggerBody->GetGameObjectPtr() != trigger.GetGameObjectPtr())
        Send(triggerBody->GetGameObjectPtr(), message, withOther);
}

// True if the collider's GameObject or its body's GameObject handles the stay message.
// DeliverMessages asks this on enter to choose the map a pair goes into, which keeps pairs without
// a listener out of the stay loop.
bool HandlesStay(const Collider& collider)
{
    const Rigidbody* body = collider.GetAttachedRigidbody();
    for (const Tolva::Component* owner : {static_cast<const Tolva::Component*>(&collider),
                                          static_cast<const Tolva::Component*>(body)})
        if (owner != nullptr && owner->GetGameObjectPtr() != nullptr &&
            HandlesMessage(owner->GetGameObjectPtr()->GetSupportedMessages(), kOnTriggerStay))
            return true;
    return false;
}

Vector3f ToVector(const physics3d::Vec3& v)
{
    return Vector3f(v.x, v.y, v.z);
}

// Null and static actors count as standing still, so a relative velocity against them is just the
// other party's velocity. The isDynamic test also guards the downcast.
Vector3f VelocityOf(const physics3d::RigidActor* actor)
{
    if (actor == nullptr || !actor->isDynamic())
        return Vector3f(0.0f, 0.0f, 0.0f);
    return ToVector(static_cast<const physics3d::RigidDynamic*>(actor)->getLinearVelocity());
}

// Runs queued jobs on the calling thread until the scene's step has finished.
void WaitForStep(physics3d::Scene& scene)
{
    while (!scene.checkResults())
    {
        // Running queued jobs here, of whatever kind, lets the wait end even if work the step
        // depends on has no free worker. With no queue or nothing to run, the thread gives up its
        // time slice.
        if (GetJobQueue() == nullptr || !ExecuteOneJob())
            std::this_thread::yield();
    }
}

// ---- Player-loop steps ----------------------------------------------------------------------------
void ResetInterpolatedPosesStep()
{
    PhysicsManager* manager = GetPhysicsManagerIfExists();
    TimeManager* time = GetTimeManager();
    // Only frames with a fixed step due need the simulated pose back in the Transforms. In other
    // frames the smoothed pose stays until InterpolateStep replaces it.
    if (manager != nullptr && IsPlayerLoopWorldRunning() && time != nullptr && time->IsFixedStepDue())
        manager->ResetInterpolatedPoses();
}

// While the world is not running, Transform changes are still passed to the kit, so its colliders
// follow moved objects without a step. In a running world with automatic simulation off, this step
// does nothing at all.
void SimulateStep()
{
    PhysicsManager* manager = GetPhysicsManagerIfExists();
    if (manager == nullptr)
        return;
    if (!IsPlayerLoopWorldRunning())
    {
        manager->SyncTransforms();
        return;
    }
    if (manager->GetAutoSimulation())
    {
        const TimeManager* time = GetTimeManager();
        // Without a TimeManager the step length falls back to 0.02.
        manager->Simulate(time != nullptr ? time->GetFixedDeltaTime() : 0.02f);
    }
}

void InterpolateStep()
{
    PhysicsManager* manager = GetPhysicsManagerIfExists();
    if (manager != nullptr && IsPlayerLoopWorldRunning())
        manager->Interpolate();
}
} // namespace

// Each slot holds one function pointer, so installing replaces whatever was there, and installing
// twice has the same result as once.
void InstallPhysicsPlayerLoopSteps()
{
    PlayerLoopSlots& slots = GetPlayerLoopSlots();
    slots.steps[kResetInterpolatedPosesSlot] = &ResetInterpolatedPosesStep;
    slots.steps[kSimulateSlot] = &SimulateStep;
    slots.steps[kInterpolateSlot] = &InterpolateStep;
}

void RemovePhysicsPlayerLoopSteps()
{
    PlayerLoopSlots& slots = GetPlayerLoopSlots();
    for (int slot : {kResetInterpolatedPosesSlot, kSimulateSlot, kInterpolateSlot})
        slots.steps[slot] = nullptr;
}

void UnregisterPhysicsTransformSystems()
{
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr())
        for (int32_t system : {g_Systems.colliderScale, g_Systems.colliderTransform, g_Systems.rigidbodyTransform,
                               g_Systems.rigidbodyAnimation})
            if (system >= 0)
                dispatch->UnregisterSystem(system);
    if (TransformHierarchyChangeDispatch* hierarchy = GetTransformHierarchyChangeDispatchPtr())
        if (g_Systems.colliderHierarchy >= 0)
            hierarchy->UnregisterSystem(g_Systems.colliderHierarchy);
    // The IDs return to -1 so that the next EnsureTransformSystems registers afresh. The counts
    // must go with them: a leftover count would make the next collider look like a second one, and
    // its interest would never be set.
    g_Systems = TransformSystems();
    g_ColliderRegistry.clear();
}

void SetCreateManagedCollisionFunction(CreateManagedCollisionFunction function)
{
    g_CreateManagedCollision = function;
}

MonoObject* CreateManagedCollisionObject(const PhysicsContactRecord& record)
{
    return g_CreateManagedCollision != nullptr ? g_CreateManagedCollision(record) : nullptr;
}

// ---- Registry, interest, lists --------------------------------------------------------------------
void PhysicsManager::SetColliderTransformInterest(Collider& collider, bool on)
{
    // The kit tracks interest per GameObject, so colliders are counted by it. With three colliders
    // the count goes 1, 2, 3 and only the first switches interest on. As they leave it goes 2, 1,
    // 0 and only the last switches it off.
    const int32_t key = collider.GetGameObjectInstanceID();
    auto found = g_ColliderRegistry.find(key);
    bool change = false;
    if (on)
    {
        if (found != g_ColliderRegistry.end())
            ++found->second;
        else
        {
            g_ColliderRegistry.emplace(key, 1);
            change = true;
        }
    }
    else if (found != g_ColliderRegistry.end())
    {
        if (--found->second == 0)
        {
            g_ColliderRegistry.erase(found);
            change = true;
        }
    }
    Transform* transform = collider.QueryTransform();
    if (!change || transform == nullptr || !EnsureTransformSystems())
        return;
    SetInterest(*transform, {g_Systems.colliderScale, g_Systems.colliderTransform}, on);
    const TransformAccess access = transform->GetTransformAccess();
    // The hierarchy system lives in another dispatch and may be unregistered, so it cannot go
    // through SetInterest with the other two.
    if (g_Systems.colliderHierarchy >= 0 && access.hierarchy != nullptr)
        TransformHierarchyChangeDispatch::SetSystemInterested(access.hierarchy, access.index,
                                                              g_Systems.colliderHierarchy, on);
}

int PhysicsManager::GetRegisteredColliderCount(int32_t gameObjectID) const
{
    auto found = g_ColliderRegistry.find(gameObjectID);
    return found != g_ColliderRegistry.end() ? found->second : 0;
}

// Nothing is counted here, unlike for colliders: the latest call decides.
void PhysicsManager::SetRigidbodyTransformInterest(Rigidbody& body, bool on)
{
    Transform* transform = body.QueryTransform();
    if (transform != nullptr && EnsureTransformSystems())
        SetInterest(*transform, {g_Systems.rigidbodyTransform, g_Systems.rigidbodyAnimation}, on);
}

void PhysicsManager::SetRigidbodyDepth(IntrusiveListNode<Rigidbody>& node, int depth)
{
    // The last list collects everything from its own depth downwards. With 8 lists, depths 7, 8
    // and 20 would all log the error and share list 7, where parents and children are no longer
    // ordered. Negative depths go to list 0.
    if (depth >= kDeepestDepth)
    {
        ErrorString("Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange");
        depth = kDeepestDepth;
    }
    m_DepthLists[size_t(std::max(depth, 0))].PushFront(node);
}

// The depth is used as an index without clamping, so it must already be from 0 to kDeepestDepth.
bool PhysicsManager::HasRigidbodyInDepthList(int depth, const Rigidbody& body) const
{
    const IntrusiveList<Rigidbody>& list = m_DepthLists[size_t(depth)];
    for (const IntrusiveListNode<Rigidbody>* node = list.begin(); node != list.end(); node = node->next)
        if (node->owner == &body)
            return true;
    return false;
}

// The list uses the link inside the record and owns nothing, so a record must stay alive for as
// long as it is linked.
void PhysicsManager::LinkInterpolationRecord(RigidbodyInterpolationRecord& record)
{
    m_InterpolationList.PushFront(record.link);
}

void PhysicsManager::QueueDeferredWarning(DeferredColliderWarning& record)
{
    m_DeferredWarnings.PushFront(record.link);
}

void PhysicsManager::FlushDeferredWarnings()
{
    // Oldest first: records are queued at the front.
    std::vector<DeferredColliderWarning*> records;
    for (IntrusiveListNode<DeferredColliderWarning>* node = m_DeferredWarnings.begin();
         node != m_DeferredWarnings.end(); node = node->next)
        records.push_back(node->owner);
    for (auto it = records.rbegin(); it != records.rend(); ++it)
    {
        DeferredColliderWarning& record = **it;
        // The context is asked for its text only now, when the warning is printed, and not when it
        // was queued.
        const std::string context = record.context != nullptr ? record.context->DeferredWarningContext() : "";
        const TextString text = JoinWithSeparator(TextString(record.message != nullptr ? record.message : ""), " ", context);
        LogMessageOnce(text, record.warning ? 512 : 256,
                       record.context != nullptr ? record.context->GetInstanceID() : 0);
    }
    // Unlinks the records without freeing them. This comes after the loop above because that loop
    // still reads them through its own pointers.
    while (!m_DeferredWarnings.empty())
        m_DeferredWarnings.begin()->RemoveFromList();
}

// ---- Trigger pairs --------------------------------------------------------------------------------
void PhysicsManager::ClearTriggerPairs()
{
    // Erases at once instead of flagging, so it must not run while one of these maps is being
    // walked.
    m_TriggerEvents.clear();
    m_StayPairs.clear();
    m_TriggerPairs.clear();
    m_StayRemovals.clear();
    m_TriggerRemovals.clear();
}

// Nodes are flagged and not erased, because message handlers can end pairs while DeliverMessages
// is at work. The flag also keeps a key from being queued twice. EraseFlaggedTriggerNodes does the
// erasing at the end of the step.
void PhysicsManager::FlagTriggerNode(TriggerMap& map, std::vector<TriggerKey>& removals, const TriggerKey& key)
{
    auto found = map.find(key);
    if (found == map.end() || found->second.removed)
        return;
    found->second.removed = true;
    removals.push_back(key);
}

void PhysicsManager::RemoveTriggerPairsOfCollider(const Collider& collider)
{
    // Each map is walked with its own removal list. Nodes hold plain collider pointers, so a
    // collider that goes away has to be flagged here before the stay loop could use it. Outside a
    // step the flagged nodes wait, ignored, until the next step erases them.
    for (auto [map, removals] : {std::pair{&m_StayPairs, &m_StayRemovals}, std::pair{&m_TriggerPairs, &m_TriggerRemovals}})
        for (auto& [key, node] : *map)
            if (!node.removed && (node.trigger == &collider || node.other == &collider))
            {
                node.removed = true;
                removals->push_back(key);
            }
}

void PhysicsManager::RemoveTriggerPairsOfRigidbody(const Rigidbody& body)
{
    // Pairs are matched through the colliders' current body, so this has to run while the
    // colliders are still attached to it.
    for (auto [map, removals] : {std::pair{&m_StayPairs, &m_StayRemovals}, std::pair{&m_TriggerPairs, &m_TriggerRemovals}})
        for (auto& [key, node] : *map)
            if (!node.removed && ((node.trigger != nullptr && node.trigger->GetAttachedRigidbody() == &body) ||
                                  (node.other != nullptr && node.other->GetAttachedRigidbody() == &body)))
            {
                node.removed = true;
                removals->push_back(key);
            }
}

void PhysicsManager::PromoteTriggerPairsOfCollider(const Collider& collider)
{
    // The map is chosen once, on enter. This copies a collider's current pairs into the stay map
    // so that they get stay messages from then on. The original remains in m_TriggerPairs, so a
    // pair can be in both maps and an exit has to flag both.
    for (const auto& [key, node] : m_TriggerPairs)
        if (!node.removed && node.trigger != nullptr && node.other != nullptr &&
            (node.trigger == &collider || node.other == &collider))
            m_StayPairs[key] = node;
}

void PhysicsManager::PromoteTriggerPairsOfRigidbody(const Rigidbody& body)
{
    // Either party's body is enough for a match. Inserting into m_StayPairs does not disturb the
    // walk, which is over the other map.
    for (const auto& [key, node] : m_TriggerPairs)
        if (!node.removed && node.trigger != nullptr && node.other != nullptr &&
            (node.trigger->GetAttachedRigidbody() == &body || node.other->GetAttachedRigidbody() == &body))
            m_StayPairs[key] = node;
}

void PhysicsManager::EraseFlaggedTriggerNodes()
{
    for (auto [map, removals] : {std::pair{&m_StayPairs, &m_StayRemovals}, std::pair{&m_TriggerPairs, &m_TriggerRemovals}})
    {
        // The flag is tested again because a key may have come back to life. If a pair exits and
        // enters again within one step, the key is in the removal list but its node was rewritten
        // with removed = false, and it must stay.
        for (const TriggerKey& key : *removals)
            if (auto found = map->find(key); found != map->end() && found->second.removed)
                map->erase(found);
        removals->clear();
    }
}

// ---- Kit reports ----------------------------------------------------------------------------------
void PhysicsManager::onTrigger(const physics3d::TriggerPair* pairs, size_t count)
{
    // Only queues the events. DeliverMessages sends them once the step is over and the poses are
    // written back, so no handler runs inside the kit's report.
    for (size_t i = 0; i < count; ++i)
    {
        const physics3d::TriggerPair& pair = pairs[i];
        auto* trigger = static_cast<Collider*>(pair.triggerShape->userData);
        auto* other = static_cast<Collider*>(pair.otherShape->userData);
        if (trigger == nullptr || other == nullptr)
            continue;
        // Any status other than touch found is taken as an exit.
        const int status = pair.status == physics3d::kPairNotifyTouchFound ? kContactEventEnter : kContactEventExit;
        m_TriggerEvents.push_back(TriggerEvent{status, trigger, other});
    }
}

void PhysicsManager::onContact(const physics3d::ContactPair* pairs, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        const physics3d::ContactPair& pair = pairs[i];
        if (pair.shapes[0] == nullptr || pair.shapes[1] == nullptr)
            continue;
        PhysicsContactRecord record;
        // One report can carry several events. Found together with persists sets both the enter
        // and the stay bit, and the receivers then get two messages from the same record.
        record.events = (pair.events & physics3d::kPairNotifyTouchFound ? kContactEventEnter : 0) |
                        (pair.events & physics3d::kPairNotifyTouchPersists ? kContactEventStay : 0) |
                        (pair.events & physics3d::kPairNotifyTouchLost ? kContactEventExit : 0);
        for (int side = 0; side < 2; ++side)
        {
            record.colliders[side] = static_cast<Collider*>(pair.shapes[side]->userData);
            // A side without an actor, or whose actor carries no Rigidbody, stays null. ReceiverOf
            // then falls back to the collider's GameObject.
            record.rigidbodies[side] = pair.actors[side] != nullptr ? static_cast<Rigidbody*>(pair.actors[side]->userData)
                                                                    : nullptr;
        }
        for (const physics3d::ContactPoint& point : pair.points)
        {
            record.points.push_back(PhysicsContactPoint{record.colliders[0], record.colliders[1], ToVector(point.position),
                                                        ToVector(point.normal), point.separation});
            // The impulse is summed over the points: (0, 2, 0) and (0, 3, 0) add (0, 5, 0).
            record.impulse = record.impulse + ToVector(point.impulse);
        }
        // Side 0 minus side 1, read at the time of the report. Bodies moving at 3 and -2 along X
        // give 5.
        record.relativeVelocity = VelocityOf(pair.actors[0]) - VelocityOf(pair.actors[1]);
        m_ContactEvents.push_back(std::move(record));
    }
}

void PhysicsManager::onConstraintBreak(physics3d::Joint* const* joints, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        // IDs are queued instead of pointers, because a handler for one broken joint may destroy
        // another before its turn comes.
        const auto* component = static_cast<const Tolva::Component*>(joints[i]->userData);
        const int32_t id = component != nullptr ? component->GetInstanceID() : 0;
        if (PPtrToObject(id) != nullptr)
            m_BrokenJoints.push_back(id);
    }
}

// ---- The step -------------------------------------------------------------------------------------
void PhysicsManager::Simulate(float step)
{
    // Written as a negated comparison so that zero and NaN are refused along with negative steps.
    // A plain test for step <= 0 would let NaN through.
    if (!(step > 0.0f))
    {
        WarningString("Physics.Simulate(...) was called with a negative time. This is not supported therefore the "
                      "simulation was not run.");
        return;
    }
    // The flag stays set while messages are delivered, so a handler that calls Simulate ends here
    // instead of starting a step inside a step.
    if (m_InSimulation)
    {
        WarningString("Physics.Simulate(...) was called from a physics callback. This is not supported as it can "
                      "cause many side effects therefore the simulation was not run.");
        return;
    }
    // Comes before the scene checks, so queued warnings are printed even when there is nothing to
    // simulate.
    FlushDeferredWarnings();
    physics3d::Scene* scene = GetPhysicsScene();
    if (GetKitPhysics() == nullptr || scene == nullptr)
        return;
    // A scene of static actors only has nothing to simulate: no step, no reports.
    if (scene->getActorCount(true) == 0 && !IsVisualDebuggerConnected())
        return;

    // Pending Transform moves reach the kit before the previous poses are recorded, so a moved
    // body is not later blended from where it stood before the move.
    SyncTransforms();
    // The previous poses of interpolated bodies, taken before the step moves them.
    for (IntrusiveListNode<RigidbodyInterpolationRecord>* node = m_InterpolationList.begin();
         node != m_InterpolationList.end(); node = node->next)
    {
        RigidbodyInterpolationRecord& record = *node->owner;
        // A record takes part in interpolation only after a step has cleared this. Only mode 1
        // needs the previous pose, as mode 2 works from the velocity.
        record.reset = 0;
        if (record.body->GetInterpolation() == 1)
            record.body->GetPose(record.position, record.rotation);
    }

    m_InSimulation = true;
    const TimeManager* time = GetTimeManager();
    // Without a TimeManager the physics clock advances by itself: after 1.00, a step of 0.02 gives
    // 1.02.
    m_LastSimulationTime = time != nullptr ? time->GetFixedTime() : m_LastSimulationTime + step;
    m_LastSimulationStep = step;
    // If the kit refuses the step there is nothing to wait for or fetch, but events already queued
    // are still delivered below.
    if (scene->simulate(step))
    {
        WaitForStep(*scene);
        scene->fetchResults(true);
    }
    // The order matters. Poses are written first so that handlers see the new positions. The
    // changes this causes are cleared next, or the following sync would take them for moves made
    // by the user. Clearing after delivery would instead lose the moves handlers make. Flagged
    // pairs are erased last because handlers can flag more.
    WriteBackPoses();
    ClearPhysicsTransformChanges();
    DeliverMessages();
    DeliverJointBreaks();
    EraseFlaggedTriggerNodes();
    m_InSimulation = false;
}

void PhysicsManager::WriteBackPoses()
{
    // The lists run from shallow to deep. Moving a parent Transform carries its children along, so
    // a nested body has to be placed after its parent for its own pose to hold.
    for (IntrusiveList<Rigidbody>& list : m_DepthLists)
        for (IntrusiveListNode<Rigidbody>* node = list.begin(); node != list.end(); node = node->next)
        {
            Rigidbody& body = *node->owner;
            // Here the Transform leads: the body is synced from it, and the body's pose is not
            // written over it.
            if (body.GetIsKinematic() && body.IsKinematicTargetPending())
            {
                body.SyncFromTransform(true);
                continue;
            }
            physics3d::RigidDynamic* actor = body.GetActor();
            // A sleeping body has not moved, so its Transform is left untouched and no change is
            // raised for it.
            if (actor == nullptr || actor->isSleeping())
                continue;
            // Applied before the pose is read, so that the Transform receives the constrained
            // result.
            if (body.GetConstraints() != 0)
                body.ApplyConstraints();
            Transform* transform = body.QueryTransform();
            if (transform == nullptr)
                continue;
            Vector3f position;
            Quaternionf rotation;
            body.GetPose(position, rotation);
            transform->SetPositionAndRotation(position, rotation);
            if (GameObject* go = body.GetGameObjectPtr(); go != nullptr && HandlesMessage(go->GetSupportedMessages(), kOnDidVelocityChange))
            {
                MessageData data;
                Vector3f velocity = ToVector(actor->getLinearVelocity());
                data.type = TypeOf<Vector3f>();
                // The message carries the address of a local variable, with data.type telling what
                // it points to. A receiver must copy the value and not keep the pointer.
                data.objectData = reinterpret_cast<Object*>(&velocity);
                go->SendMessageAny(kOnDidVelocityChange, data);
            }
        }
}

void PhysicsManager::ClearPhysicsTransformChanges()
{
    TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr();
    if (dispatch == nullptr || g_Systems.colliderScale < 0)
        return;
    // The results are thrown away; only the clearing matters. Real moves still pending would be
    // lost with them, which is why the callers run SyncTransforms before they write poses. The
    // animation system is not among those cleared.
    dynamic_array<TransformAccess> scratch(kMemTempAlloc);
    for (int32_t system : {g_Systems.colliderScale, g_Systems.colliderTransform, g_Systems.rigidbodyTransform})
        dispatch->GetAndClearChangedTransforms(system, scratch);
}

void PhysicsManager::DeliverMessages()
{
    // Handlers may not destroy objects immediately while the lists below are in use. The bit is
    // added to the current restrictions, and the destructor restores the earlier value however the
    // function is left.
    const uint32_t restrictions = SetExecutionRestrictions(GetExecutionRestrictions() | kDisableImmediateDestruction);
    struct Restore
    {
        uint32_t previous;
        ~Restore() { SetExecutionRestrictions(previous); }
    } restore{restrictions};

    // Enter and exit.
    const std::vector<TriggerEvent> events = std::move(m_TriggerEvents);
    // A moved-from vector has no guaranteed content, so it is cleared explicitly. Events queued
    // from here on go into the next batch.
    m_TriggerEvents.clear();
    for (const TriggerEvent& event : events)
    {
        Collider* trigger = static_cast<Collider*>(PPtrToObject(event.trigger->GetInstanceID()) == event.trigger ? event.trigger : nullptr);
        Collider* other = static_cast<Collider*>(PPtrToObject(event.other->GetInstanceID()) == event.other ? event.other : nullptr);
        // The shapes form the key of a pair, so a collider that has lost its shape since the
        // report cannot be matched and its event is dropped.
        if (trigger == nullptr || other == nullptr || trigger->GetShape() == nullptr || other->GetShape() == nullptr)
            continue;
        // The key is ordered, trigger first, so the same two shapes with swapped roles are a
        // different pair.
        const TriggerKey key{trigger->GetShape(), other->GetShape()};
        if (event.status == kContactEventExit)
        {
            // Both maps are flagged because promotion may have copied the pair. Doing it before
            // the message means the pair gets no stay message later in this step.
            FlagTriggerNode(m_StayPairs, m_StayRemovals, key);
            FlagTriggerNode(m_TriggerPairs, m_TriggerRemovals, key);
            DeliverTrigger(kOnTriggerExit, *trigger, *other);
        }
        else
        {
            TriggerMap& map = HandlesStay(*trigger) || HandlesStay(*other) ? m_StayPairs : m_TriggerPairs;
            // Writing the whole node also revives one that an earlier exit flagged. The stay keys
            // are collected after this loop, so a pair in the stay map gets its enter and its
            // first stay message in the same step.
            map[key] = TriggerNode{false, trigger, other};
            DeliverTrigger(kOnTriggerEnter, *trigger, *other);
        }
    }

    // Stay, from the pairs some party can receive.
    std::vector<TriggerKey> stayKeys;
    for (const auto& [key, node] : m_StayPairs)
        if (!node.removed)
            stayKeys.push_back(key);
    // Handlers can change the map during a send, so the loop goes over a copy of the keys and
    // looks each one up again.
    for (const TriggerKey& key : stayKeys)
    {
        auto found = m_StayPairs.find(key);
        if (found == m_StayPairs.end() || found->second.removed)
            continue;
        // Copied, so that nothing depends on the map entry once handlers run. A collider whose
        // shape was replaced no longer matches the key, and the outdated pair is flagged instead
        // of delivered.
        const TriggerNode node = found->second;
        if (node.trigger->GetShape() == key.first && node.other->GetShape() == key.second && key.first != nullptr)
            DeliverTrigger(kOnTriggerStay, *node.trigger, *node.other);
        else
            FlagTriggerNode(m_StayPairs, m_StayRemovals, key);
    }

    // Collisions, to both parties.
    std::vector<PhysicsContactRecord> contacts = std::move(m_ContactEvents);
    m_ContactEvents.clear();
    for (PhysicsContactRecord& record : contacts)
    {
        // Read before any handler of this record runs, because afterwards the collider pointers
        // can no longer be relied on.
        const int32_t ids[2] = {record.colliders[0] != nullptr ? record.colliders[0]->GetInstanceID() : 0,
                                record.colliders[1] != nullptr ? record.colliders[1]->GetInstanceID() : 0};
        // Events go out in the order enter, exit, stay, and both sides hear one event before the
        // next begins.
        for (auto [event, message] : {std::pair<int, const MessageIdentifier*>{kContactEventEnter, &kOnCollisionEnter},
                                      std::pair<int, const MessageIdentifier*>{kContactEventExit, &kOnCollisionExit},
                                      std::pair<int, const MessageIdentifier*>{kContactEventStay, &kOnCollisionStay}})
        {
            if ((record.events & event) == 0)
                continue;
            for (uint8_t side = 0; side < 2; ++side)
            {
                // A party destroyed by an earlier handler receives nothing more.
                if (PPtrToObject(ids[0]) == nullptr || PPtrToObject(ids[1]) == nullptr)
                    break;
                // Both parties share one record, and this tells the receiver which side is its
                // own. It has to be set again before each send.
                record.receiverSide = side;
                MessageData data;
                data.type = TypeOf<Collision>();
                data.objectData = reinterpret_cast<Object*>(&record);
                Send(ReceiverOf(record.rigidbodies[side], record.colliders[side]), *message, data);
            }
        }
    }
}

namespace
{
// A live component of the given ID.
Tolva::Component* JointComponent(int32_t id)
{
    Object* object = PPtrToObject(id);
    return object != nullptr && object->Is<Tolva::Component>() ? static_cast<Tolva::Component*>(object) : nullptr;
}

bool IsActiveJoint(const Tolva::Component* joint)
{
    return joint != nullptr && joint->GetGameObjectPtr() != nullptr && joint->GetGameObjectPtr()->IsActive();
}

// The length of the linear force the component's kit joint applied in the step; zero when
// the scene simulates no joint of it.
float BreakForceOf(const Tolva::Component& component)
{
    const physics3d::Scene* scene = GetPhysicsScene();
    if (scene == nullptr)
        return 0.0f;
    // The kit joint is found by the component stored in its userData. A linear force of (3, 4, 0)
    // gives 5, and the angular part is not used.
    for (const physics3d::Joint* joint : scene->getJoints())
        if (joint->userData == &component)
        {
            physics3d::Vec3 linear, angular;
            joint->getForce(linear, angular);
            return Magnitude(ToVector(linear));
        }
    return 0.0f;
}
} // namespace

// Every broken joint's component hears "OnJointBreak" with its force (immediate destruction
// refused meanwhile), then is destroyed at once if it is still there on a GameObject.
void PhysicsManager::DeliverJointBreaks()
{
    if (m_BrokenJoints.empty())
        return;
    const std::vector<int32_t> ids = std::move(m_BrokenJoints);
    m_BrokenJoints.clear();
    // All forces are read before the first message, since a handler could destroy a joint whose
    // force is still needed. forces[i] belongs to ids[i] and stays 0 for an inactive joint.
    dynamic_array<float> forces(ids.size(), 0.0f, kMemTempAlloc);
    for (size_t i = 0; i < ids.size(); ++i)
        if (const Tolva::Component* joint = JointComponent(ids[i]); IsActiveJoint(joint))
            forces[i] = BreakForceOf(*joint);
    for (size_t i = 0; i < ids.size(); ++i)
    {
        if (Tolva::Component* joint = JointComponent(ids[i]); IsActiveJoint(joint))
        {
            const uint32_t restrictions = SetExecutionRestrictions(GetExecutionRestrictions() | kDisableImmediateDestruction);
            MessageData data;
            data.SetFloat(TypeOf<float>(), forces[i]);
            joint->GetGameObjectPtr()->SendMessageAny(kOnJointBreak, data);
            // Restored before the destruction below, which the restriction would otherwise refuse.
            SetExecutionRestrictions(restrictions);
        }
        // Looked up a second time because the handler may have removed the joint itself. An
        // inactive joint gets no message but is still destroyed here.
        if (Tolva::Component* joint = JointComponent(ids[i]); joint != nullptr && joint->GetGameObjectPtr() != nullptr)
            DestroyObjectChecked(joint);
    }
}

// ---- Sync and interpolation -----------------------------------------------------------------------
void PhysicsManager::SyncTransforms()
{
    // While no collider or body has asked for interest, the systems are unregistered and there is
    // nothing to sync.
    TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr();
    if (dispatch == nullptr || g_Systems.colliderScale < 0 || GetKitPhysics() == nullptr)
        return;
    dynamic_array<TransformAccess> changed(kMemTempAlloc);
    dynamic_array<uint64_t> masks(kMemTempAlloc);
    const uint64_t bodyBit = SystemBit(g_Systems.rigidbodyTransform);
    const uint64_t animationBit = SystemBit(g_Systems.rigidbodyAnimation);
    // The two arrays run in parallel: masks[i] holds the bits of the systems that changed[i] was
    // reported for. One query for both systems means a body is synced once, even if both saw the
    // change.
    uint32_t count = dispatch->GetChangedTransformsForSystemMask(bodyBit | animationBit, changed, masks);
    for (uint32_t i = 0; i < count; ++i)
    {
        GameObject* go = TransformAt(changed[i])->GetGameObjectPtr();
        Rigidbody* body = go != nullptr ? go->QueryComponent<Rigidbody>() : nullptr;
        // True for an ordinary move, false as soon as the animation bit is set, even if the
        // ordinary bit is set with it.
        if (body != nullptr)
            body->SyncFromTransform((masks[i] & animationBit) == 0);
    }
    const uint64_t scaleBit = SystemBit(g_Systems.colliderScale);
    const uint64_t transformBit = SystemBit(g_Systems.colliderTransform);
    // The same arrays are reused, so the body results must be fully handled by now.
    count = dispatch->GetChangedTransformsForSystemMask(scaleBit | transformBit, changed, masks);
    for (uint32_t i = 0; i < count; ++i)
    {
        GameObject* go = TransformAt(changed[i])->GetGameObjectPtr();
        if (go == nullptr)
            continue;
        for (int c = 0; c < go->GetComponentCount(); ++c)
        {
            Tolva::Component& component = go->GetComponentAtIndex(c);
            if (!component.Is<Collider>())
                continue;
            Collider& collider = static_cast<Collider&>(component);
            // Both updates can apply to one change. They are tested separately, and scale is
            // handled first.
            if ((masks[i] & scaleBit) != 0)
                collider.ScaleChanged();
            if ((masks[i] & transformBit) != 0)
                collider.TransformChanged(false);
        }
    }
}

void PhysicsManager::AutoSyncTransforms()
{
    if (m_AutoSyncTransforms)
        SyncTransforms();
}

void PhysicsManager::Interpolate()
{
    const TimeManager* time = GetTimeManager();
    // Without a TimeManager the last simulation time is used, which makes the elapsed time 0.
    InterpolateAt(time != nullptr ? time->GetCurTime() : m_LastSimulationTime);
}

void PhysicsManager::InterpolateAt(double now)
{
    // Takes in real moves first. Otherwise the poses written below would cover them and the final
    // clear would discard them.
    SyncTransforms();
    const float elapsed = float(now - m_LastSimulationTime);
    // With the last step at 1.00, a step length of 0.02 and now = 1.015, elapsed is 0.015 and the
    // factor 0.75. Clamping keeps a late frame at the current pose. Before any step has run the
    // factor is 1.
    const float factor = m_LastSimulationStep > 0.0f ? std::clamp(elapsed / m_LastSimulationStep, 0.0f, 1.0f) : 1.0f;

    std::vector<std::pair<int, RigidbodyInterpolationRecord*>> records;
    for (IntrusiveListNode<RigidbodyInterpolationRecord>* node = m_InterpolationList.begin();
         node != m_InterpolationList.end(); node = node->next)
    {
        const Transform* transform = node->owner->body->QueryTransform();
        records.emplace_back(transform != nullptr ? transform->GetHierarchyDepth() : 0, node->owner);
    }
    // The interpolation list has no depth order of its own, so the records are sorted with parents
    // first. A child written before its parent would be dragged along when the parent moves.
    std::sort(records.begin(), records.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [depth, record] : records)
    {
        Rigidbody& body = *record->body;
        Transform* transform = body.QueryTransform();
        // A record still marked for reset has seen no step, so its stored previous pose cannot be
        // used yet.
        if (record->reset != 0 || body.IsSleeping() || transform == nullptr)
            continue;
        Vector3f position;
        Quaternionf rotation;
        body.GetPose(position, rotation);
        if (body.GetInterpolation() == 1)
        {
            // Blends from the pose before the step to the one after it. With a factor of 0.75, x =
            // 1 before and x = 2 after give 1.75, so the shown pose trails the simulated one.
            position = position * factor + record->position * (1.0f - factor);
            rotation = Slerp(record->rotation, rotation, factor);
        }
        else if (body.GetInterpolation() == 2)
        {
            // Mode 2 looks ahead from the current pose using the unclamped elapsed time: x = 2 at
            // velocity 4 after 0.015 gives 2.06.
            position = position + body.GetVelocity() * elapsed;
            const Vector3f omega = body.GetAngularVelocity();
            const float length = Magnitude(omega);
            Quaternionf d(0.0f, 0.0f, 0.0f, 1.0f);
            // Below this length the turn is left as identity, which also avoids dividing by zero.
            if (length > 0.00001f)
            {
                // Turns the angular velocity into a rotation by length * elapsed. Dividing the
                // sine by the length normalises the axis in the same multiplication. For (0, 2, 0)
                // and 0.1, half is 0.1, s about 0.0499, and the quaternion about (0, 0.0998, 0,
                // 0.995).
                const float half = length * elapsed * 0.5f;
                const float s = std::sin(half) / length;
                d = Quaternionf(omega.x * s, omega.y * s, omega.z * s, std::cos(half));
                const float m = Magnitude(d);
                // Normalised so that rounding does not add scale to the result, with identity as
                // the fallback when there is no usable length.
                d = m < 0.00001f ? Quaternionf(0.0f, 0.0f, 0.0f, 1.0f) : d * (1.0f / m);
            }
            rotation = d * rotation;
        }
        else
        {
            continue;
        }
        // Only the Transform moves. The kit body keeps its simulated pose, from which the next
        // frame computes again.
        transform->SetPositionAndRotation(position, rotation);
    }
    // Without this the smoothed poses would count as user moves, and the next sync would push them
    // into the bodies.
    ClearPhysicsTransformChanges();
}

void PhysicsManager::ResetInterpolatedPoses()
{
    // With no interpolated bodies the Transforms already hold the simulated poses, so even the
    // sync is left out.
    if (m_InterpolationList.empty())
        return;
    SyncTransforms();
    for (IntrusiveListNode<RigidbodyInterpolationRecord>* node = m_InterpolationList.begin();
         node != m_InterpolationList.end(); node = node->next)
    {
        Rigidbody& body = *node->owner->body;
        Transform* transform = body.QueryTransform();
        if (body.IsSleeping() || transform == nullptr)
            continue;
        Vector3f position;
        Quaternionf rotation;
        // This is the kit's own pose, unblended, so code running before the step sees where the
        // body really is.
        body.GetPose(position, rotation);
        transform->SetPositionAndRotation(position, rotation);
    }
    // The restored poses came from the kit and must not be sent back to it as changes.
    ClearPhysicsTransformChanges();
}
