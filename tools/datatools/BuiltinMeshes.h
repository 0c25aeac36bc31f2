#pragma once
// The primitive meshes of the built-in resources that the engine draws itself: the unit cube
// "Cube.fbx" (-0.5 to 0.5 on each axis; reflection probe boxes) and the light volumes of
// deferred shading: "icosahedron.fbx" and the finer "icosphere.fbx" (point lights), each
// enclosing the unit sphere, and "pyramid.fbx" (spot lights: apex at the origin, square base
// at z = 1 from -1 to 1). Positions and one submesh of triangles, wound outwards.
#include <cstdint>
#include <utility>
#include <vector>

class Mesh;

struct BuiltinMeshEntry
{
    const char* name;
    int64_t localIdentifier;
};
// The four meshes, by name and local identifier in the built-in resources file.
const std::vector<BuiltinMeshEntry>& GetBuiltinMeshEntries();

// New mesh objects for the entries, in order (not awakened; destroy with DestroySingleObject).
std::vector<std::pair<Mesh*, int64_t>> MakeBuiltinMeshes();
