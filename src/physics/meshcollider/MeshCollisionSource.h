#pragma once
// The mesh lookup mesh colliders and cooking use: engine meshes seen as collision sources.
// Installed with the physics module's interfaces.
#include "physics/meshcollider/CollisionMeshSource.h"

void InstallMeshCollisionResolver();
void RemoveMeshCollisionResolver();
