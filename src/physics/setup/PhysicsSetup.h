#pragma once
// What exists once per process of the 3D physics: the kit's foundation and physics objects,
// the one scene every collider and body lives in, and the default material. Created by the
// PhysicsManager class's initialisation, released by its cleanup; the managers come and go
// in between. Without the kit physics (its creation failed) every entry point does nothing.
#include "core/math/Vector3f.h"

namespace physics3d
{
class Physics;
class Scene;
class Material;
} // namespace physics3d

// The arguments a scene was created with; the scene reset re-creates it with the
// PhysicsManager's values.
struct PhysicsSceneArguments
{
    bool adaptiveForce = false;
    bool persistentContactManifold = true;
    int broadPhaseType = 0;
    int contactPairsMode = 0;
    Vector3f boundsCenter = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f boundsExtent = Vector3f(0.0f, 0.0f, 0.0f);
    int subdivisions = 1;
};

physics3d::Physics* GetKitPhysics();
// Null before start-up, after shutdown, or when the scene could not be made.
physics3d::Scene* GetPhysicsScene();
physics3d::Material* GetDefaultPhysicsMaterial();
const PhysicsSceneArguments& GetPhysicsSceneArguments();

void CreatePhysicsScene(const PhysicsSceneArguments& arguments);
void ReleasePhysicsScene();

// The kit's visual debugger. The target is a host, or "file:" and a file name; the default is
// the local machine. The kit has no debugger connection manager, so connecting does nothing
// and no connection ever exists.
void SetVisualDebuggerTarget(const char* target);
const char* GetVisualDebuggerTarget();
void ConnectVisualDebugger();
bool IsVisualDebuggerConnected();

// The class initialisation and cleanup of the PhysicsManager.
void InitializePhysicsModule();
void CleanupPhysicsModule();

// Run after an unloaded scene's objects were destroyed: an empty scene is made again with
// the PhysicsManager's settings.
void ResetPhysicsSceneAfterUnload();
