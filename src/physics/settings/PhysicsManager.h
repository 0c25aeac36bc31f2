#pragma once
// PhysicsManager (class ID 55, game-manager entry 9): the project's 3D physics settings
// (gravity, thresholds, solver counts, query switches, the layer collision matrix, the
// scene's broad phase) and the scene's simulation step and messages.
#include <array>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "core/containers/IntrusiveList.h"

#include "core/math/Vector3f.h"
#include "objects/managers/GameManager.h"
#include "objects/transfer/ObjectReferenceField.h"
#include "physics3d/Scene.h"

inline constexpr int32_t kPhysicsManagerClassID = 55;

class PhysicMaterial;
class Collider;
class Rigidbody;
struct DeferredColliderWarning;
struct RigidbodyInterpolationRecord;
namespace physics3d
{
class Cooking;
class Shape;
}

// A contact pair of one step as the messages deliver it.
struct PhysicsContactPoint
{
    Collider* thisCollider;
    Collider* otherCollider;
    Vector3f point;
    Vector3f normal;
    float separation;
};
struct PhysicsContactRecord
{
    int events = 0;
    uint8_t receiverSide = 0;
    Rigidbody* rigidbodies[2] = {nullptr, nullptr};
    Collider* colliders[2] = {nullptr, nullptr};
    Vector3f impulse = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f relativeVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    std::vector<PhysicsContactPoint> points;
};
// Kit pair events as the contact records keep them.
inline constexpr int kContactEventEnter = 4;
inline constexpr int kContactEventStay = 8;
inline constexpr int kContactEventExit = 16;
inline constexpr int kRigidbodyDepthLists = 64;
template<> inline const char* ObjectReferenceField<PhysicMaterial>::GetTypeString() { return "PPtr<PhysicMaterial>"; }

// The world bounds the broad phase is divided over.
struct PhysicsWorldBounds
{
    Vector3f m_Center = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f m_Extent = Vector3f(250.0f, 250.0f, 250.0f);

    static const char* GetTypeString() { return "AABB"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

class PhysicsManager : public GlobalGameManager, public physics3d::SimulationEventCallback
{
    TOLVA_DECLARE_OBJECT_CLASS(PhysicsManager, GlobalGameManager)
public:
    static constexpr int kSerializeVersion = 7;
    static constexpr int kLayerCount = 32;
    static constexpr uint32_t kAllLayers = 0xFFFFFFFFu;

    PhysicsManager(MemLabelId label, ObjectCreationMode mode);
    ~PhysicsManager() override;

    void Reset() override;
    // Puts gravity and bounce threshold on the scene and applies the default material; a
    // matrix of other than 32 words is first padded (every layer colliding) or cut.
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void MainThreadCleanup() override;

    // Colliders and bodies read these when they are made.
    void ApplyDefaultMaterial();
    void SetDefaultContactOffset(float offset);
    void SetClothInterCollisionDistance(float distance);
    // True when layer1 does not collide with layer2; layers outside 0..31 log an error and
    // answer false.
    bool GetIgnoreLayerCollision(int layer1, int layer2) const;
    void IgnoreCollision(int layer1, int layer2, bool ignore);
    // True when the colliders the two filter data name (their word1 and word3) are both there
    // and the first ignores the second: the pair filter, the character controller and the scene
    // queries all ask it. Filter data that name no collider never match.
    static bool IsPairIgnored(const physics3d::FilterData& first, const physics3d::FilterData& second);

    const Vector3f& GetGravity() const { return m_Gravity; }
    void SetGravity(const Vector3f& gravity);
    int32_t GetDefaultMaterial() const { return m_DefaultMaterial.m_InstanceID; }
    float GetBounceThreshold() const { return m_BounceThreshold; }
    float GetSleepThreshold() const { return m_SleepThreshold; }
    float GetDefaultContactOffset() const { return m_DefaultContactOffset; }
    int32_t GetDefaultSolverIterations() const { return m_DefaultSolverIterations; }
    int32_t GetDefaultSolverVelocityIterations() const { return m_DefaultSolverVelocityIterations; }
    bool GetQueriesHitBackfaces() const { return m_QueriesHitBackfaces; }
    void SetQueriesHitBackfaces(bool value) { m_QueriesHitBackfaces = value; }
    bool GetQueriesHitTriggers() const { return m_QueriesHitTriggers; }
    void SetQueriesHitTriggers(bool value) { m_QueriesHitTriggers = value; }
    bool GetEnableAdaptiveForce() const { return m_EnableAdaptiveForce; }
    float GetClothInterCollisionDistance() const { return m_ClothInterCollisionDistance; }
    float GetClothInterCollisionStiffness() const { return m_ClothInterCollisionStiffness; }
    int32_t GetContactsGeneration() const { return m_ContactsGeneration; }
    void SetContactsGeneration(int32_t generation) { m_ContactsGeneration = generation; }
    const std::vector<uint32_t>& GetLayerCollisionMatrix() const { return m_LayerCollisionMatrix; }
    bool GetAutoSimulation() const { return m_AutoSimulation; }
    void SetAutoSimulation(bool value) { m_AutoSimulation = value; }
    bool GetAutoSyncTransforms() const { return m_AutoSyncTransforms; }
    void SetAutoSyncTransforms(bool value) { m_AutoSyncTransforms = value; }
    int32_t GetContactPairsMode() const { return m_ContactPairsMode; }
    int32_t GetBroadphaseType() const { return m_BroadphaseType; }
    void SetBroadphaseType(int32_t type) { m_BroadphaseType = type; }
    const PhysicsWorldBounds& GetWorldBounds() const { return m_WorldBounds; }
    void SetWorldBounds(const PhysicsWorldBounds& bounds) { m_WorldBounds = bounds; }
    int32_t GetWorldSubdivisions() const { return m_WorldSubdivisions; }
    double GetLastSimulationTime() const { return m_LastSimulationTime; }
    float GetLastSimulationStep() const { return m_LastSimulationStep; }
    // A cooking interface of the manager's own, tuned for cooking speed; null without the kit
    // foundation. The meshes are cooked by the module's interface.
    physics3d::Cooking* GetFastCooker() const { return m_FastCooker; }

    // One simulation step of the given length: refused (with a warning) for a length not
    // above zero and from inside a step's callbacks; nothing while the scene holds no
    // dynamic body. The main thread runs queued jobs while the step runs.
    void Simulate(float step);
    bool IsInSimulation() const { return m_InSimulation; }

    physics3d::SimulationEventCallback* GetSimulationEventCallback() { return this; }
    // The pairs of triggers touching, forgotten when the scene is reset.
    void ClearTriggerPairs();

    // Pushes Transform changes of bodies and colliders into the kit; the automatic form only
    // when m_AutoSyncTransforms is on.
    void SyncTransforms();
    void AutoSyncTransforms();
    // Between fixed steps: interpolated (or extrapolated) body poses into their Transforms.
    void Interpolate();
    // The same at a given time of the frame clock.
    void InterpolateAt(double now);
    // Before the fixed steps: the simulated poses back into the Transforms.
    void ResetInterpolatedPoses();

    void SetColliderTransformInterest(Collider& collider, bool on);
    void SetRigidbodyTransformInterest(Rigidbody& body, bool on);
    // Files the body under its hierarchy depth; 63 and deeper log and use list 63.
    void SetRigidbodyDepth(IntrusiveListNode<Rigidbody>& node, int depth);
    void LinkInterpolationRecord(RigidbodyInterpolationRecord& record);
    void QueueDeferredWarning(DeferredColliderWarning& record);
    void RemoveTriggerPairsOfCollider(const Collider& collider);
    void RemoveTriggerPairsOfRigidbody(const Rigidbody& body);
    void PromoteTriggerPairsOfCollider(const Collider& collider);
    void PromoteTriggerPairsOfRigidbody(const Rigidbody& body);
    size_t GetTriggerPairCount() const { return m_StayPairs.size() + m_TriggerPairs.size(); }
    bool HasRigidbodyInDepthList(int depth, const Rigidbody& body) const;
    // The registered colliders of a GameObject (by instance ID).
    int GetRegisteredColliderCount(int32_t gameObjectID) const;

    // The scene's report of a step. A broken joint's user data is the engine component it
    // belongs to.
    void onConstraintBreak(physics3d::Joint* const* joints, size_t count) override;
    void onContact(const physics3d::ContactPair* pairs, size_t count) override;
    void onTrigger(const physics3d::TriggerPair* pairs, size_t count) override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    Vector3f m_Gravity;
    ObjectReferenceField<PhysicMaterial> m_DefaultMaterial;
    float m_BounceThreshold;
    float m_SleepThreshold;
    float m_DefaultContactOffset;
    int32_t m_DefaultSolverIterations;
    int32_t m_DefaultSolverVelocityIterations;
    bool m_QueriesHitBackfaces;
    bool m_QueriesHitTriggers;
    bool m_EnableAdaptiveForce;
    float m_ClothInterCollisionDistance;
    float m_ClothInterCollisionStiffness;
    int32_t m_ContactsGeneration;
    std::vector<uint32_t> m_LayerCollisionMatrix;
    bool m_AutoSimulation;
    bool m_AutoSyncTransforms;
    bool m_ClothInterCollisionSettingsToggle;
    int32_t m_ContactPairsMode;
    int32_t m_BroadphaseType;
    PhysicsWorldBounds m_WorldBounds;
    int32_t m_WorldSubdivisions;

    // Not serialized.
    PhysicMaterial* m_ResolvedDefaultMaterial = nullptr;
    physics3d::Cooking* m_FastCooker = nullptr;
    double m_LastSimulationTime = 0.0;
    float m_LastSimulationStep = 0.0f;
    bool m_InSimulation = false;
    struct TriggerEvent
    {
        int status;
        Collider* trigger;
        Collider* other;
    };
    struct TriggerNode
    {
        bool removed = false;
        Collider* trigger = nullptr;
        Collider* other = nullptr;
    };
    using TriggerKey = std::pair<const physics3d::Shape*, const physics3d::Shape*>;
    using TriggerMap = std::map<TriggerKey, TriggerNode>;

    void FlushDeferredWarnings();
    void WriteBackPoses();
    void DeliverMessages();
    void DeliverJointBreaks();
    void FlagTriggerNode(TriggerMap& map, std::vector<TriggerKey>& removals, const TriggerKey& key);
    void EraseFlaggedTriggerNodes();
    void ClearPhysicsTransformChanges();

    std::vector<TriggerEvent> m_TriggerEvents;
    std::vector<PhysicsContactRecord> m_ContactEvents;
    std::vector<int32_t> m_BrokenJoints;
    TriggerMap m_StayPairs;
    TriggerMap m_TriggerPairs;
    std::vector<TriggerKey> m_StayRemovals;
    std::vector<TriggerKey> m_TriggerRemovals;
    IntrusiveList<RigidbodyInterpolationRecord> m_InterpolationList;
    std::array<IntrusiveList<Rigidbody>, kRigidbodyDepthLists> m_DepthLists;
    IntrusiveList<DeferredColliderWarning> m_DeferredWarnings;
};

// The managed-side hooks of the physics messages: the scripting layer installs the maker
// of the managed Collision for a contact record seen from its receiver side.
using CreateManagedCollisionFunction = struct MonoObject* (*)(const PhysicsContactRecord& record);
void SetCreateManagedCollisionFunction(CreateManagedCollisionFunction function);
struct MonoObject* CreateManagedCollisionObject(const PhysicsContactRecord& record);
// The player-loop steps and the Transform-change systems of the 3D physics.
void InstallPhysicsPlayerLoopSteps();
void RemovePhysicsPlayerLoopSteps();
void UnregisterPhysicsTransformSystems();

// Entry 9 of the manager table; null while none is loaded.
PhysicsManager* GetPhysicsManagerIfExists();
bool PhysicsManagerExists();
// Solver iteration counts as stored: at least 1, at most 255.
int32_t ClampSolverIterations(int32_t count);
