#pragma once
// What a description adds to a "Mesh" asset beyond its serialized fields:
//
//   {"name": "Crate", "class": "Mesh",
//    "geometry": {"vertices": [[x, y, z], ...], "triangles": [i0, i1, i2, ...]},
//    "bakedCollision": ["convex", "triangle"]}
//
// "geometry" gives the positions and one submesh of triangles. "bakedCollision" asks for the
// physics module's cooked streams of the mesh, written into the mesh's
// "m_BakedConvexCollisionMesh" and "m_BakedTriangleCollisionMesh" arrays, so the player
// takes its shared collision meshes from the file instead of cooking them at load.
#include <cstdint>
#include <string>
#include <vector>

#include <rapidjson/document.h>

class Mesh;
class Object;

// The cooked streams one mesh carries into its file; empty where none was asked for.
struct BakedCollisionStreams
{
    std::vector<uint8_t> convex;
    std::vector<uint8_t> triangle;

    bool Empty() const { return convex.empty() && triangle.empty(); }
};

// jp: the description entry's JSON path, for errors.
bool ApplyMeshGeometry(Mesh& mesh, const rapidjson::Value& geometry, const std::string& jp, std::string& error);
// Cooks what the "bakedCollision" list asks for from the mesh as it now is; false with an
// error for an unknown kind or a mesh the physics module cannot cook.
bool BakeCollisionStreams(Mesh& mesh, const rapidjson::Value& kinds, const std::string& jp,
                          BakedCollisionStreams& streams, std::string& error);
// Puts the streams into the mesh's data as the file writer wrote it (its own transfer writes
// the two arrays empty).
bool WriteBakedCollisionStreams(Object& mesh, const BakedCollisionStreams& streams, std::vector<uint8_t>& data,
                                std::string& error);
