/*
 * Builds and tears down the process-wide physics objects kept in file-level globals: foundation,
 * physics object, scene and default material. InitializePhysicsModule makes them in that order
 * with default scene arguments and registers ResetPhysicsSceneAfterUnload, which later replaces an
 * empty scene with one built from the manager's settings. CleanupPhysicsModule first cuts off the
 * callers, then releases in reverse. The getters hand out the raw globals, so a caller must expect
 * null and must not keep a scene pointer across a reset.
 */
#include "physics/setup/PhysicsSetup.h"

#include "physics/controller/CharacterController.h"
#include "physics/meshcollider/MeshCooking.h"

#include <string>

#include "core/callbacks/GlobalCallbacks.h"
#include "core/logging/Log.h"
#include "physics/colliders/Collider.h"
#include "physics/settings/PhysicsManager.h"
#include "physics/setup/KitAdapters.h"
#include "physics3d/Physics.h"
#include "serialize/transfer/TransferConversions.h"

namespace
{
// These three are passed to the kit by reference or address, so they have static storage and must
// outlive the foundation and every scene.
NovodexAllocator g_Allocator;
ErrorStream g_ErrorStream;
PhysxJobDispatcher g_Dispatcher;

physics3d::Foundation* g_Foundation = nullptr;
physics3d::Physics* g_Physics = nullptr;
physics3d::Scene* g_Scene = nullptr;
physics3d::Material* g_DefaultMaterial = nullptr;
// Holds what the latest creation attempt asked for, even if that attempt produced no scene.
// Releasing the scene leaves it unchanged.
PhysicsSceneArguments g_SceneArguments;
std::string g_VisualDebuggerTarget = "127.0.0.1";

physics3d::Vec3 ToKit(const Vector3f& v)
{
    return physics3d::Vec3{v.x, v.y, v.z};
}
} // namespace

physics3d::Physics* GetKitPhysics()
{
    return g_Physics;
}

physics3d::Scene* GetPhysicsScene()
{
    return g_Scene;
}

physics3d::Material* GetDefaultPhysicsMaterial()
{
    return g_DefaultMaterial;
}

const PhysicsSceneArguments& GetPhysicsSceneArguments()
{
    return g_SceneArguments;
}

// Overwrites g_Scene without releasing what it held, so a caller with a live scene calls
// ReleasePhysicsScene first, as the reset does.
void CreatePhysicsScene(const PhysicsSceneArguments& arguments)
{
    if (g_Physics == nullptr)
        return;
    const physics3d::TolerancesScale& scale = g_Physics->getTolerancesScale();
    physics3d::SceneDesc desc;
    desc.gravity = physics3d::Vec3{0.0f, -9.81f, 0.0f};
    desc.cpuDispatcher = &g_Dispatcher;
    desc.filterShader = &ColliderPairFilterShader;
    // Only type 1 passes through. A setting of 2, for example, becomes 0, and then no regions are
    // added further down either.
    desc.broadPhaseType = arguments.broadPhaseType == 1 ? 1 : 0;
    desc.bounceThresholdVelocity = 0.2f * scale.speed;
    desc.tolerances = scale;
    desc.flags = physics3d::kSceneEnableCCD;
    if (arguments.adaptiveForce)
        desc.flags |= physics3d::kSceneAdaptiveForce;
    // The mode is a pair of bits: 1 adds kinematic-kinematic pairs, 2 adds kinematic-static pairs,
    // 3 adds both and 0 neither.
    if ((arguments.contactPairsMode & 1) != 0)
        desc.flags |= physics3d::kSceneKinematicKinematicPairs;
    if ((arguments.contactPairsMode & 2) != 0)
        desc.flags |= physics3d::kSceneKinematicStaticPairs;
    if (arguments.persistentContactManifold)
        desc.flags |= physics3d::kScenePersistentContactManifold;
    g_Scene = g_Physics->createScene(desc);
    g_SceneArguments = arguments;
    if (g_Scene == nullptr)
        return;

    // Multi-box pruning: the world bounds split into subdivisions² regions over X and Z.
    if (desc.broadPhaseType == 1 && arguments.subdivisions > 0)
    {
        const int n = arguments.subdivisions;
        const Vector3f minimum = arguments.boundsCenter - arguments.boundsExtent;
        const Vector3f size = arguments.boundsExtent * 2.0f;
        for (int i = 0; i < n; ++i)
            for (int k = 0; k < n; ++k)
            {
                // With centre 0, extent 100 and n = 4, size is 200 and cell i = 1 runs from -100 +
                // 200 * 1 / 4 = -50 to 0. The high edge uses the same expression as the next
                // cell's low edge, so neighbours meet exactly. Y is never split.
                const Vector3f low(minimum.x + size.x * float(i) / float(n), minimum.y,
                                   minimum.z + size.z * float(k) / float(n));
                const Vector3f high(minimum.x + size.x * float(i + 1) / float(n), minimum.y + size.y,
                                    minimum.z + size.z * float(k + 1) / float(n));
                g_Scene->addBroadPhaseRegion(ToKit(low), ToKit(high));
            }
    }
    ConnectVisualDebugger();
    g_Scene->setGravity(physics3d::Vec3{0.0f, -9.81f, 0.0f});
    // On a reset the material already exists, because ReleasePhysicsScene leaves it alone. Writing
    // the values back undoes changes made to it while pointers already handed out stay valid.
    if (g_DefaultMaterial != nullptr)
    {
        g_DefaultMaterial->setStaticFriction(1.0f);
        g_DefaultMaterial->setDynamicFriction(1.0f);
        g_DefaultMaterial->setRestitution(0.01f);
    }
    else
    {
        g_DefaultMaterial = g_Physics->createMaterial(1.0f, 1.0f, 0.01f);
    }
}

void SetVisualDebuggerTarget(const char* target)
{
    // A std::string must not be built from a null pointer, hence the substitution.
    g_VisualDebuggerTarget = target != nullptr ? target : "";
}

const char* GetVisualDebuggerTarget()
{
    // The pointer is into the stored string, so the next SetVisualDebuggerTarget call may
    // invalidate it.
    return g_VisualDebuggerTarget.c_str();
}

void ConnectVisualDebugger()
{
    // Without a connection manager in the kit there is nothing to connect through.
}

// PhysicsManager::Simulate asks this before skipping a scene without moving actors. As the answer
// is constant, the actor count alone decides there.
bool IsVisualDebuggerConnected()
{
    return false;
}

void ReleasePhysicsScene()
{
    if (g_Scene == nullptr)
        return;
    // Controllers hold actors of the scene: they go first.
    ReleaseControllerManager();
    // The physics object and the default material stay, so CreatePhysicsScene can follow directly.
    g_Scene->release();
    g_Scene = nullptr;
}

void InitializePhysicsModule()
{
    RegisterFieldNameConversion("PhysicsManager", "m_BounceTreshold", "m_BounceThreshold");
    RegisterFieldNameConversion("PhysicsManager", "m_SolverIterationCount", "m_DefaultSolverIterations");
    RegisterFieldNameConversion("PhysicsManager", "m_SolverVelocityIterationCount", "m_DefaultSolverVelocityIterations");
    RegisterFieldNameConversion("PhysicsManager", "m_SolverVelocityIterations", "m_DefaultSolverVelocityIterations");

    // A failure at either stage is logged as fatal but does not stop the function. g_Physics stays
    // null, CreatePhysicsScene returns at once, and the steps and the callback are still installed
    // because they test for null themselves.
    g_Foundation = physics3d::Foundation::create(physics3d::kKitVersion, g_Allocator, g_ErrorStream);
    if (g_Foundation == nullptr)
    {
        LogMessage("Couldn't load physics", 0, "", __LINE__, kLogFatalError);
    }
    else
    {
        g_Foundation->setErrorLevel(physics3d::kErrorMaskAll &
                                    ~(physics3d::kErrorDebugWarning | physics3d::kErrorPerfWarning));
        g_Physics = physics3d::Physics::create(physics3d::kKitVersion, g_Foundation, physics3d::TolerancesScale());
        if (g_Physics == nullptr)
            LogMessage("Couldn't load physics", 0, "", __LINE__, kLogFatalError);
    }
    CreatePhysicsScene(PhysicsSceneArguments());
    InstallPhysicsPlayerLoopSteps();

    CallbackArray& afterUnload = GlobalCallbacks::Get().afterUnloadedSceneObjectsDestroyed;
    // The test keeps a second initialisation from registering the callback twice.
    if (!afterUnload.IsRegistered(&ResetPhysicsSceneAfterUnload))
        afterUnload.Register(&ResetPhysicsSceneAfterUnload);
}

void CleanupPhysicsModule()
{
    // The loop steps, the Transform systems and the unload callback go first, so none of them can
    // run against objects that are being released below.
    RemovePhysicsPlayerLoopSteps();
    UnregisterPhysicsTransformSystems();
    ReleaseMeshCooking();
    CallbackArray& afterUnload = GlobalCallbacks::Get().afterUnloadedSceneObjectsDestroyed;
    if (afterUnload.IsRegistered(&ResetPhysicsSceneAfterUnload))
        afterUnload.Unregister(&ResetPhysicsSceneAfterUnload);
    if (g_Physics != nullptr)
    {
        // Detached first, so the scene has no manager to report to while it is torn down.
        if (g_Scene != nullptr)
            g_Scene->setSimulationEventCallback(nullptr);
        ReleasePhysicsScene();
        if (g_DefaultMaterial != nullptr)
            g_DefaultMaterial->release();
        g_DefaultMaterial = nullptr;
        g_Physics->release();
        g_Physics = nullptr;
    }
    if (g_Foundation != nullptr)
        g_Foundation->release();
    g_Foundation = nullptr;
}

void ResetPhysicsSceneAfterUnload()
{
    PhysicsManager* manager = GetPhysicsManagerIfExists();
    if (g_Physics == nullptr || manager == nullptr)
        return;
    // Happens before the actor check, so the pairs are dropped even when the old scene is kept.
    manager->ClearTriggerPairs();
    if (g_Scene != nullptr)
    {
        g_Scene->fetchResults(true);
        // False counts static actors too, unlike the true that Simulate passes. A single remaining
        // static collider therefore keeps the old scene, which its actor still lives in.
        if (g_Scene->getActorCount(false) != 0)
            return;
    }
    ReleasePhysicsScene();
    PhysicsSceneArguments arguments;
    arguments.adaptiveForce = manager->GetEnableAdaptiveForce();
    // Generation 1 is the persistent contact manifold; any other value the kit's default.
    arguments.persistentContactManifold = manager->GetContactsGeneration() == 1;
    arguments.broadPhaseType = manager->GetBroadphaseType();
    arguments.contactPairsMode = manager->GetContactPairsMode();
    arguments.boundsCenter = manager->GetWorldBounds().m_Center;
    arguments.boundsExtent = manager->GetWorldBounds().m_Extent;
    arguments.subdivisions = manager->GetWorldSubdivisions();
    CreatePhysicsScene(arguments);
    // A new scene starts without a callback. Until this is set, no trigger, contact or joint break
    // reaches the manager.
    if (g_Scene != nullptr)
        g_Scene->setSimulationEventCallback(manager->GetSimulationEventCallback());
    // Comes last so that it runs against the new scene, whose gravity and default material were
    // just set to fixed values.
    manager->AwakeAfterLoad(kDefaultAwakeFromLoadInactive);
}
