/*
 * Builds the built-in meshes as plain vertex and index lists, then copies each into a new Mesh
 * object paired with its local identifier. The icosphere comes from splitting the unit icosahedron
 * twice, and both round shapes are then enlarged until their flat faces clear the unit sphere.
 * Splitting must come before enlarging, since Subdivide puts new points at distance 1 and leaves
 * the old ones where they are.
 */
#include "datatools/BuiltinMeshes.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "core/math/Vector3f.h"
#include "graphics/mesh/Mesh.h"
#include "objects/base/ObjectModel.h"

namespace
{
struct MeshGeometry
{
    std::vector<Vector3f> vertices;
    std::vector<uint32_t> triangles;
};

MeshGeometry MakeCube()
{
    MeshGeometry cube;
    // Bits 0, 1 and 2 of i choose the sign of x, y and z: corner 5 is (0.5, -0.5, 0.5). The
    // triangle list relies on this numbering.
    for (int i = 0; i < 8; ++i)
        cube.vertices.emplace_back((i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f);
    // Two triangles per face, counter-clockwise seen from outside.
    cube.triangles = {0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4,
                      2, 6, 7, 2, 7, 3, 0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5};
    return cube;
}

MeshGeometry MakeIcosahedron()
{
    // The golden ratio, about 1.618, which places the twelve corners of a regular icosahedron. The
    // points have length about 1.902 until Normalize brings them to 1.
    const float t = (1.0f + std::sqrt(5.0f)) * 0.5f;
    MeshGeometry ico;
    const float points[12][3] = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0}, {0, -1, t}, {0, 1, t},
                                 {0, -1, -t}, {0, 1, -t}, {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
    for (const auto& p : points)
        ico.vertices.push_back(Normalize(Vector3f(p[0], p[1], p[2])));
    ico.triangles = {0, 11, 5, 0, 5, 1, 0, 1, 7, 0, 7, 10, 0, 10, 11, 1, 5, 9, 5, 11, 4, 11, 10, 2, 10, 7, 6, 7, 1, 8,
                     3, 9, 4, 3, 4, 2, 3, 2, 6, 3, 6, 8, 3, 8, 9, 4, 9, 5, 2, 4, 11, 6, 2, 10, 8, 6, 7, 9, 8, 1};
    return ico;
}

// Each triangle split in four, the new points pushed out to the unit sphere.
MeshGeometry Subdivide(const MeshGeometry& source)
{
    MeshGeometry out;
    out.vertices = source.vertices;
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> midpoints;
    auto midpoint = [&](uint32_t a, uint32_t b) {
        // The smaller index goes first, so two triangles that walk a shared edge in opposite
        // directions find the same midpoint and no vertex is doubled.
        const std::pair<uint32_t, uint32_t> key(std::min(a, b), std::max(a, b));
        auto found = midpoints.find(key);
        if (found != midpoints.end())
            return found->second;
        out.vertices.push_back(Normalize((out.vertices[a] + out.vertices[b]) * 0.5f));
        const uint32_t index = uint32_t(out.vertices.size() - 1);
        midpoints.emplace(key, index);
        return index;
    };
    for (size_t i = 0; i < source.triangles.size(); i += 3)
    {
        const uint32_t a = source.triangles[i], b = source.triangles[i + 1], c = source.triangles[i + 2];
        const uint32_t ab = midpoint(a, b), bc = midpoint(b, c), ca = midpoint(c, a);
        // Three corner triangles and the middle one, wound like the source. Two rounds take the
        // icosahedron from 20 triangles and 12 vertices to 320 and 162.
        out.triangles.insert(out.triangles.end(), {a, ab, ca, b, bc, ab, c, ca, bc, ab, bc, ca});
    }
    return out;
}

// Scales a polyhedron with its vertices on the unit sphere so that its nearest face plane lies
// at distance 1: a light volume must hold the whole sphere of the light's range.
void EncloseUnitSphere(MeshGeometry& mesh)
{
    // With corners on the unit sphere no face plane lies beyond 1, so 1 is a valid start. The
    // icosahedron's planes lie at about 0.795, a scale of about 1.258.
    float nearest = 1.0f;
    for (size_t i = 0; i < mesh.triangles.size(); i += 3)
    {
        const Vector3f& a = mesh.vertices[mesh.triangles[i]];
        const Vector3f& b = mesh.vertices[mesh.triangles[i + 1]];
        const Vector3f& c = mesh.vertices[mesh.triangles[i + 2]];
        const Vector3f normal = Normalize(Cross(b - a, c - a));
        nearest = std::min(nearest, std::fabs(Dot(normal, a)));
    }
    for (Vector3f& v : mesh.vertices)
        v = v * (1.0f / nearest);
}

MeshGeometry MakePyramid()
{
    MeshGeometry pyramid;
    pyramid.vertices = {Vector3f(0, 0, 0), Vector3f(-1, -1, 1), Vector3f(1, -1, 1), Vector3f(1, 1, 1), Vector3f(-1, 1, 1)};
    pyramid.triangles = {0, 2, 1, 0, 3, 2, 0, 4, 3, 0, 1, 4, 1, 2, 3, 1, 3, 4};
    return pyramid;
}

Mesh* MakeMeshObject(const char* name, const MeshGeometry& geometry)
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
    mesh->Reset();
    std::string objectName(name);
    // "Cube.fbx" becomes "Cube"; a name without a dot stays whole, since substr takes npos as up
    // to the end.
    objectName = objectName.substr(0, objectName.find('.'));
    mesh->SetName(objectName.c_str());
    mesh->SetVertices(geometry.vertices.data(), uint32_t(geometry.vertices.size()));
    mesh->SetSubMeshCount(1, false);
    mesh->SetIndices(geometry.triangles.data(), uint32_t(geometry.triangles.size()), 0, kPrimitiveTriangles,
                     Mesh::kIndicesSource32 | Mesh::kIndicesRecalculateBounds, 0);
    return mesh;
}
} // namespace

const std::vector<BuiltinMeshEntry>& GetBuiltinMeshEntries()
{
    static const std::vector<BuiltinMeshEntry> entries = {
        {"Cube.fbx", 10202}, {"icosphere.fbx", 10211}, {"icosahedron.fbx", 10212}, {"pyramid.fbx", 10213}};
    return entries;
}

std::vector<std::pair<Mesh*, int64_t>> MakeBuiltinMeshes()
{
    MeshGeometry icosahedron = MakeIcosahedron();
    MeshGeometry icosphere = Subdivide(Subdivide(icosahedron));
    EncloseUnitSphere(icosahedron);
    EncloseUnitSphere(icosphere);
    // Must keep the order of GetBuiltinMeshEntries: the loop below pairs geometry with name and
    // identifier by index.
    const MeshGeometry geometries[] = {MakeCube(), icosphere, icosahedron, MakePyramid()};
    std::vector<std::pair<Mesh*, int64_t>> meshes;
    const std::vector<BuiltinMeshEntry>& entries = GetBuiltinMeshEntries();
    for (size_t i = 0; i < entries.size(); ++i)
        meshes.emplace_back(MakeMeshObject(entries[i].name, geometries[i]), entries[i].localIdentifier);
    return meshes;
}
