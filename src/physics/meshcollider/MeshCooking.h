#pragma once
// Cooking a mesh into kit meshes: its positions and triangles are extracted (identical
// positions welded unless asked not to), the Transform's scale matrix baked in when the
// transform type says so, and the kit's cooking run with the collider's options.
#include <cstdint>
#include <string>

#include "core/containers/dynamic_array.h"
#include "core/math/Matrix4x4f.h"
#include "core/math/Vector3f.h"

class CollisionMeshSource;

// Bits of the cooking options.
enum MeshCookingOption : int32_t
{
    kCookingInflateConvex = 0x1,
    kCookingFavourSimulation = 0x2,
    kCookingCleanMesh = 0x4,
    kCookingDoNotWeld = 0x8,
};

// Positions and 32-bit triangle indices of every sub-mesh; false for a mesh without vertices,
// and (logged) for one whose vertex data is not on the CPU.
bool ExtractCollisionMeshData(CollisionMeshSource& mesh, dynamic_array<Vector3f>& vertices,
                              dynamic_array<uint32_t>& indices, bool weld);

// A kit convex mesh (physics3d::ConvexMesh*) or triangle mesh (physics3d::TriangleMesh*), or
// null. The caller holds the one reference it is made with.
void* CookMesh(CollisionMeshSource& mesh, bool convex, int32_t cookingOptions, const Matrix4x4f& scale,
               uint32_t transformType, float skinWidth);
// The cooked stream of the mesh (cleared when cooking fails).
void CookMeshToBuffer(CollisionMeshSource& mesh, bool convex, bool inflate, bool platform, dynamic_array<uint8_t>& out);

// The fragments messages name a mesh by: "Mesh asset path" with the asset path in double
// quotes (always empty in a player) and "Mesh name" with the name in double quotes.
std::string MeshAssetPathFragment();
std::string MeshNameFragment(const CollisionMeshSource& mesh);

// The module's cooking interface, made with the kit physics and released with it.
void ReleaseMeshCooking();
