/*
 * Keeps the project's global physics settings and passes those the kit needs to its scene, its
 * default material and a mesh cooker. The constructor sets defaults, Transfer reads or writes the
 * stored values, and AwakeAfterLoad then repairs the layer matrix and sends gravity and bounce
 * threshold to the scene. Solver counts, contact offset and cloth distance go through a clamp or a
 * setter when read, so a bad value does not land in a member unchecked. The layer matrix is a
 * symmetric bit table that collision queries read one word at a time. The manager also registers
 * itself as the scene's event receiver and must unhook itself before it goes away.
 */
#include "physics/settings/PhysicsManager.h"

#include <initializer_list>
#include <utility>

#include "core/logging/Log.h"
#include "objects/transfer/ObjectTransfer.h"
#include "physics/colliders/Collider.h"
#include "physics/rigidbody/Rigidbody.h"
#include "physics/setup/PhysicsSetup.h"
#include "physics3d/Cooking.h"
#include "physics3d/Foundation.h"
#include "physics3d/Physics.h"
#include "serialize/transfer/SerializedValueTypes.h"
#include "serialize/transfer/TransferFlags.h"

namespace
{
// Meta flag of the cloth toggle, as stored.
constexpr uint32_t kClothToggleMetaFlags = 0x800000u;
} // namespace

// Brings a solver count into 1..255: 0 or -3 becomes 1, 300 becomes 255, and 6 stays 6. Transfer
// runs both stored counts through it.
int32_t ClampSolverIterations(int32_t count)
{
    if (count <= 0)
        return 1;
    if (count >= 256)
        return 255;
    return count;
}

void PhysicsManager::RegisterClass()
{
    // The description carries the module's start and cleanup functions as pointers, so bringing
    // the physics kit up and down is tied to this class's registration instead of to the
    // constructor and destructor.
    ObjectClassDescription description{"PhysicsManager", "", kPhysicsManagerClassID, false, false,
                                       &InitializePhysicsModule, nullptr, &CleanupPhysicsModule};
    description.module = "Physics";
    RegisterObjectClass<PhysicsManager>(description);
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(PhysicsManager)

PhysicsManager::PhysicsManager(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
    , m_Gravity(0.0f, -9.81f, 0.0f)
    , m_BounceThreshold(2.0f)
    , m_SleepThreshold(0.005f)
    , m_DefaultContactOffset(0.01f)
    , m_DefaultSolverIterations(6)
    , m_DefaultSolverVelocityIterations(1)
    , m_QueriesHitBackfaces(false)
    , m_QueriesHitTriggers(true)
    , m_EnableAdaptiveForce(false)
    , m_ClothInterCollisionDistance(0.0f)
    , m_ClothInterCollisionStiffness(0.0f)
    , m_ContactsGeneration(1)
    , m_LayerCollisionMatrix(kLayerCount, kAllLayers)
    , m_AutoSimulation(true)
    , m_AutoSyncTransforms(true)
    , m_ClothInterCollisionSettingsToggle(false)
    , m_ContactPairsMode(0)
    , m_BroadphaseType(0)
    , m_WorldSubdivisions(8)
{
    // The cooker is built on the foundation, so without one only a warning is logged and
    // construction goes on. Code that uses m_FastCooker has to allow for null, as the destructor
    // does.
    if (physics3d::Foundation* foundation = physics3d::Foundation::get())
    {
        physics3d::CookingParams params;
        params.targetPlatform = 3;
        params.meshCookingHint = 1;
        m_FastCooker = physics3d::Cooking::create(physics3d::kKitVersion, *foundation, params);
    }
    else
    {
        WarningString("Could not initialize FastCooker because PxFoundation is null.");
    }
    if (GetKitPhysics() != nullptr)
    {
        ApplyDefaultMaterial();
        if (physics3d::Scene* scene = GetPhysicsScene())
        {
            // The scene keeps a plain pointer to this object, which is why MainThreadCleanup and
            // the destructor both take it back.
            scene->setSimulationEventCallback(nullptr);
            scene->setSimulationEventCallback(this);
        }
    }
}

PhysicsManager::~PhysicsManager()
{
    if (m_FastCooker != nullptr)
        m_FastCooker->release();
    // Unhooks only if the scene still points here, so a manager that registered later keeps its
    // events. After MainThreadCleanup has run, this test simply fails.
    if (physics3d::Scene* scene = GetPhysicsScene(); scene != nullptr && scene->getSimulationEventCallback() == this)
        scene->setSimulationEventCallback(nullptr);
}

void PhysicsManager::MainThreadCleanup()
{
    // Unlinks the nodes without deleting them: the records belong to their Rigidbody and may
    // outlive this manager. The first node is fetched anew on each pass because removal breaks the
    // links an iterator would need to step on.
    while (!m_InterpolationList.empty())
        m_InterpolationList.begin()->RemoveFromList();
    for (IntrusiveList<Rigidbody>& list : m_DepthLists)
        while (!list.empty())
            list.begin()->RemoveFromList();
    while (!m_DeferredWarnings.empty())
        m_DeferredWarnings.begin()->RemoveFromList();
    if (physics3d::Scene* scene = GetPhysicsScene(); scene != nullptr && scene->getSimulationEventCallback() == this)
        scene->setSimulationEventCallback(nullptr);
    Super::MainThreadCleanup();
}

void PhysicsManager::Reset()
{
    Super::Reset();
    // Without the kit the settings keep their current values; only the base class is reset.
    if (GetKitPhysics() == nullptr)
        return;
    // These values repeat the constructor's defaults, so a changed default has to be changed in
    // both places. Gravity and bounce threshold reach only the members here; AwakeAfterLoad hands
    // them to the scene.
    m_Gravity = Vector3f(0.0f, -9.81f, 0.0f);
    m_BounceThreshold = 2.0f;
    m_ClothInterCollisionDistance = 0.0f;
    m_ClothInterCollisionStiffness = 0.0f;
    m_ClothInterCollisionSettingsToggle = false;
    m_LayerCollisionMatrix.assign(kLayerCount, kAllLayers);
    m_DefaultSolverIterations = 6;
    m_DefaultSolverVelocityIterations = 1;
    m_SleepThreshold = 0.005f;
    m_DefaultContactOffset = 0.01f;
    m_QueriesHitTriggers = true;
    m_EnableAdaptiveForce = false;
    m_QueriesHitBackfaces = false;
    m_AutoSimulation = true;
    m_AutoSyncTransforms = true;
    m_ContactsGeneration = 1;
    m_ContactPairsMode = 0;
    m_LastSimulationTime = 0.0;
    m_LastSimulationStep = 0.0f;
    m_DefaultMaterial.m_InstanceID = 0;
    ApplyDefaultMaterial();
    ClearTriggerPairs();
}

void PhysicsManager::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    // The pair filter and the layer lookups read words 0..31.
    if (m_LayerCollisionMatrix.size() != size_t(kLayerCount))
    {
        WarningStringMsg("The layer collision matrix holds %d words instead of %d; it is padded or cut to %d",
                         int(m_LayerCollisionMatrix.size()), kLayerCount, kLayerCount);
        // With 20 words read, 12 are added that collide with every layer; with 40, the last 8 are
        // dropped. This comes before the kit test, so the matrix has its full size even when no
        // kit is running.
        m_LayerCollisionMatrix.resize(kLayerCount, kAllLayers);
    }
    if (GetKitPhysics() == nullptr)
        return;
    if (physics3d::Scene* scene = GetPhysicsScene())
    {
        scene->setGravity(physics3d::Vec3{m_Gravity.x, m_Gravity.y, m_Gravity.z});
        scene->setBounceThresholdVelocity(m_BounceThreshold);
    }
    // The default material is shared, so it is touched only once a PhysicsManager sits in the
    // manager table.
    if (PhysicsManagerExists())
        ApplyDefaultMaterial();
}

void PhysicsManager::ApplyDefaultMaterial()
{
    // No physic material class is registered yet, so a reference resolves to nothing and
    // the default material gets the values of a material-less collider.
    m_ResolvedDefaultMaterial = nullptr;
    if (physics3d::Material* material = GetDefaultPhysicsMaterial())
    {
        // Changes the kit's one default material in place instead of making another, so repeated
        // calls are harmless. With averaging on both sides, friction 0.6 against 0.2 gives 0.4.
        material->setDynamicFriction(0.6f);
        material->setStaticFriction(0.6f);
        material->setRestitution(0.0f);
        material->setFrictionCombineMode(physics3d::kCombineAverage);
        material->setRestitutionCombineMode(physics3d::kCombineAverage);
    }
}

// The member is stored even when no scene exists yet; AwakeAfterLoad sends it on later.
void PhysicsManager::SetGravity(const Vector3f& gravity)
{
    m_Gravity = gravity;
    if (physics3d::Scene* scene = GetPhysicsScene())
        scene->setGravity(physics3d::Vec3{gravity.x, gravity.y, gravity.z});
}

void PhysicsManager::SetDefaultContactOffset(float offset)
{
    if (GetKitPhysics() == nullptr)
        return;
    // Written as a negated comparison so that NaN is refused along with zero and negative values.
    // Transfer comes through here too, so a bad stored offset logs the error and leaves the
    // previous one in place.
    if (!(offset > 0.0f))
    {
        ErrorString("The default contact offset must be greater than zero");
        return;
    }
    m_DefaultContactOffset = offset;
}

void PhysicsManager::SetClothInterCollisionDistance(float distance)
{
    if (GetKitPhysics() == nullptr)
        return;
    if (m_ClothInterCollisionDistance != distance)
        m_ClothInterCollisionDistance = distance;
}

// A pair counts as ignored only when both filter data lead to a collider. Just the first collider
// is asked, so the answer is the same for either order only as long as IsIgnoring is symmetric.
bool PhysicsManager::IsPairIgnored(const physics3d::FilterData& first, const physics3d::FilterData& second)
{
    const Collider* collider0 = ColliderFromFilterData(first);
    const Collider* collider1 = ColliderFromFilterData(second);
    return collider0 != nullptr && collider1 != nullptr && collider0->IsIgnoring(collider1);
}

bool PhysicsManager::GetIgnoreLayerCollision(int layer1, int layer2) const
{
    // The range test also guards the shift below, which is undefined for counts of 32 or more. A
    // bad layer is reported as not ignored.
    if (layer1 < 0 || layer1 >= kLayerCount || layer2 < 0 || layer2 >= kLayerCount)
    {
        ErrorStringMsg("layer numbers must be between 0 and %d", kLayerCount - 1);
        return false;
    }
    // A matrix read but not yet loaded may be short: a missing word collides with every layer.
    const uint32_t mask = size_t(layer1) < m_LayerCollisionMatrix.size() ? m_LayerCollisionMatrix[layer1] : kAllLayers;
    // A set bit means the layers collide, a clear one that they are ignored. For layers 3 and 8,
    // word 3 is tested with 1 << 8 = 0x100; if that bit is clear the result is true.
    return (mask & (1u << layer2)) == 0;
}

void PhysicsManager::IgnoreCollision(int layer1, int layer2, bool ignore)
{
    if (layer1 < 0 || layer1 >= kLayerCount || layer2 < 0 || layer2 >= kLayerCount)
    {
        ErrorStringMsg("layer numbers must be between 0 and %d", kLayerCount - 1);
        return;
    }
    // Makes both indices valid if the matrix was read short; at full size it does nothing.
    m_LayerCollisionMatrix.resize(kLayerCount, kAllLayers);
    // Writes both directions, because GetIgnoreLayerCollision reads only the first layer's word.
    // Ignoring 3 and 8 clears bit 8 of word 3 and bit 3 of word 8; with equal layers the same bit
    // is written twice, which does no harm.
    for (auto [a, b] : {std::pair<int, int>{layer1, layer2}, std::pair<int, int>{layer2, layer1}})
    {
        if (ignore)
            m_LayerCollisionMatrix[a] &= ~(1u << b);
        else
            m_LayerCollisionMatrix[a] |= 1u << b;
    }
}

template<class TransferFunction>
void PhysicsWorldBounds::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Center, "m_Center", kMetaVectorValue);
    transfer.Transfer(m_Extent, "m_Extent", kMetaVectorValue);
}

// One body serves reading and writing. A reader that does not convert takes the fields in
// sequence, so their order and the Align calls are part of the stored format.
template<class TransferFunction>
void PhysicsManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kSerializeVersion);
    constexpr bool kReading = TransferFunction::kIsReading;
    // Tells whether the latest field was really read: a plain reader finds each one, a converting
    // reader may miss some. It knows only about the last transfer, so each result must be saved
    // before the next field is transferred.
    auto fieldRead = [&transfer]() { return !TransferFunction::kIsConverting || transfer.DidReadLastTransfer(); };
    const bool kit = GetKitPhysics() != nullptr;

    transfer.Transfer(m_Gravity, "m_Gravity", kMetaVectorValue);
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
    transfer.Transfer(m_BounceThreshold, "m_BounceThreshold");

    // Values read go through their rules; the members are written as they are.
    float sleepThreshold = m_SleepThreshold;
    // The local starts from the member, so a writer stores the current value while a reader cannot
    // change the member before the checks at the end.
    transfer.Transfer(sleepThreshold, "m_SleepThreshold");
    const bool sleepThresholdRead = fieldRead();
    float contactOffset = m_DefaultContactOffset;
    transfer.Transfer(contactOffset, "m_DefaultContactOffset");
    const bool contactOffsetRead = fieldRead();
    int32_t iterations = m_DefaultSolverIterations;
    transfer.Transfer(iterations, "m_DefaultSolverIterations");
    const bool iterationsRead = fieldRead();
    int32_t velocityIterations = m_DefaultSolverVelocityIterations;
    transfer.Transfer(velocityIterations, "m_DefaultSolverVelocityIterations");
    const bool velocityIterationsRead = fieldRead();
    transfer.Transfer(m_QueriesHitBackfaces, "m_QueriesHitBackfaces");
    // Version 1 data holds the same flag under another name, so it is read straight into the
    // current member.
    if (TransferFunction::kIsConverting && transfer.IsOldVersion(1))
        transfer.Transfer(m_QueriesHitTriggers, "m_RaycastsHitTriggers");
    else
        transfer.Transfer(m_QueriesHitTriggers, "m_QueriesHitTriggers");
    transfer.Transfer(m_EnableAdaptiveForce, "m_EnableAdaptiveForce");
    transfer.Align();
    float clothDistance = m_ClothInterCollisionDistance;
    transfer.Transfer(clothDistance, "m_ClothInterCollisionDistance");
    const bool clothDistanceRead = fieldRead();
    transfer.Transfer(m_ClothInterCollisionStiffness, "m_ClothInterCollisionStiffness");
    if (TransferFunction::kIsConverting && transfer.IsOldVersion(3))
    {
        bool persistentContacts = false;
        transfer.Transfer(persistentContacts, "m_EnablePCM");
        // Old data has a bool where there is now a number: true becomes 1, while false or a
        // missing field becomes 0.
        m_ContactsGeneration = transfer.DidReadLastTransfer() && persistentContacts ? 1 : 0;
    }
    else
    {
        transfer.Transfer(m_ContactsGeneration, "m_ContactsGeneration");
    }
    transfer.Align();
    TransferAlignedArray(transfer, m_LayerCollisionMatrix, "m_LayerCollisionMatrix");
    transfer.Transfer(m_AutoSimulation, "m_AutoSimulation");
    transfer.Transfer(m_AutoSyncTransforms, "m_AutoSyncTransforms");
    transfer.Transfer(m_ClothInterCollisionSettingsToggle, "m_ClothInterCollisionSettingsToggle", kClothToggleMetaFlags);
    transfer.Align();
    transfer.Transfer(m_ContactPairsMode, "m_ContactPairsMode");
    transfer.Transfer(m_BroadphaseType, "m_BroadphaseType");
    transfer.Transfer(m_WorldBounds, "m_WorldBounds");
    transfer.Transfer(m_WorldSubdivisions, "m_WorldSubdivisions");

    if constexpr (kReading)
    {
        // The sleep threshold and the solver counts reach new bodies only through the kit.
        if (kit)
        {
            if (sleepThresholdRead)
                m_SleepThreshold = sleepThreshold;
            if (iterationsRead)
                m_DefaultSolverIterations = ClampSolverIterations(iterations);
            if (velocityIterationsRead)
                m_DefaultSolverVelocityIterations = ClampSolverIterations(velocityIterations);
        }
        // Stays outside the kit block because this setter and the cloth one test for the kit
        // themselves; without it the value read is dropped.
        if (contactOffsetRead)
            SetDefaultContactOffset(contactOffset);
        if (clothDistanceRead)
            SetClothInterCollisionDistance(clothDistance);
    }
}
TOLVA_INSTANTIATE_OBJECT_TRANSFER(PhysicsManager)

PhysicsManager* GetPhysicsManagerIfExists()
{
    GameManager* manager = GetGameManagerByIndex(kPhysicsManagerIndex);
    // The class is checked before the static cast, so an empty slot or a manager of another class
    // gives null instead of a wrongly typed pointer.
    return (manager != nullptr && manager->Is<PhysicsManager>()) ? static_cast<PhysicsManager*>(manager) : nullptr;
}

bool PhysicsManagerExists()
{
    return GetPhysicsManagerIfExists() != nullptr;
}
