/*
 * Runs the static RegisterClass of eight physics classes in one fixed order, the manager first.
 */
#include "physics/init/RegisterPhysicsClasses.h"

#include "physics/colliders/BoxCollider.h"
#include "physics/colliders/CapsuleCollider.h"
#include "physics/colliders/SphereCollider.h"
#include "physics/controller/CharacterController.h"
#include "physics/meshcollider/MeshCollider.h"
#include "physics/rigidbody/Rigidbody.h"
#include "physics/settings/PhysicsManager.h"

void RegisterPhysicsClasses()
{
    PhysicsManager::RegisterClass();
    // MeshCollider names Collider as its base class, so the base is registered before it.
    Collider::RegisterClass();
    BoxCollider::RegisterClass();
    SphereCollider::RegisterClass();
    MeshCollider::RegisterClass();
    CapsuleCollider::RegisterClass();
    Rigidbody::RegisterClass();
    CharacterController::RegisterClass();
}
