/*
 * Turns points and triangles into mesh data, and that data into reference-counted meshes. One path
 * builds the data, writes it as a binary stream and reads it back through Physics; the other hands
 * freshly built triangles to Physics with no stream between. CookedMeshData is the common form on
 * both, and building and reading each check it on their own. A triangle mesh makes its Bullet
 * search shape on first use, over its own vertex and index arrays.
 */
#include "physics3d/Cooking.h"

#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>
#include <LinearMath/btConvexHullComputer.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "physics3d/Foundation.h"
#include "physics3d/Mesh.h"
#include "physics3d/Physics.h"

namespace physics3d
{
namespace
{
constexpr char kMagic[4] = {'T', 'C', 'M', 'K'};
// The four magic bytes and six values of 4 bytes each: 4 + 24.
constexpr uint64_t kHeaderSize = 28;

const Vec3& PointAt(const void* points, uint32_t stride, uint32_t index)
{
    // The offset is computed in 64 bits so that a large array doesn't wrap: stride 16 at index
    // 300,000,000 is byte 4,800,000,000.
    return *reinterpret_cast<const Vec3*>(static_cast<const uint8_t*>(points) + uint64_t(stride) * index);
}

const uint32_t* TriangleAt(const void* triangles, uint32_t stride, uint32_t index)
{
    return reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(triangles) + uint64_t(stride) * index);
}

bool Finite(const Vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Keeps at most limit of the points: each next one the farthest from those already kept, so
// the reduced hull keeps the mesh's extremes.
std::vector<Vec3> FarthestPoints(const std::vector<Vec3>& points, size_t limit)
{
    if (points.size() <= limit)
        return points;
    std::vector<float> nearest(points.size(), 3.4e38f);
    std::vector<Vec3> kept;
    size_t next = 0;
    for (size_t i = 1; i < points.size(); ++i)
        if (points[i].x < points[next].x)
            next = i;
    // Of the points 0, 1, 4 and 10 on a line with a limit of 3, this keeps 0, then 10, then 4,
    // whose squared distance to the nearest kept point is 16 against 1.
    while (kept.size() < limit)
    {
        const Vec3 chosen = points[next];
        kept.push_back(chosen);
        float farthest = -1.0f;
        for (size_t i = 0; i < points.size(); ++i)
        {
            const float dx = points[i].x - chosen.x, dy = points[i].y - chosen.y, dz = points[i].z - chosen.z;
            nearest[i] = std::min(nearest[i], dx * dx + dy * dy + dz * dz);
            if (nearest[i] > farthest)
            {
                farthest = nearest[i];
                next = i;
            }
        }
    }
    return kept;
}

// Needs at least one point. An empty answer means that the points enclose no volume, which
// BuildConvex turns into a failure; a tetrahedron, with 4 vertices and 4 faces, is the smallest
// hull that passes.
std::vector<Vec3> HullVertices(const std::vector<Vec3>& points)
{
    btConvexHullComputer hull;
    hull.compute(&points[0].x, int(sizeof(Vec3)), int(points.size()), 0.0f, 0.0f);
    std::vector<Vec3> vertices;
    // A flat or degenerate set has no faces enclosing a volume.
    if (hull.vertices.size() < 4 || hull.faces.size() < 4)
        return vertices;
    vertices.reserve(size_t(hull.vertices.size()));
    for (int i = 0; i < hull.vertices.size(); ++i)
        vertices.push_back(Vec3{hull.vertices[i].x(), hull.vertices[i].y(), hull.vertices[i].z()});
    return vertices;
}

template<class T>
bool ReadValue(InputData& input, T& value)
{
    // Copies raw bytes, so T must be trivially copyable, and a stream only suits machines of the
    // same byte order.
    return input.read(&value, sizeof(T)) == sizeof(T);
}

template<class T>
bool WriteValue(OutputStream& output, const T& value)
{
    return output.write(&value, sizeof(T)) == sizeof(T);
}
} // namespace

// Keeps the pointer without copying, so the buffer must outlive this object. Null data reads as an
// empty stream, whatever the size.
MemoryInputData::MemoryInputData(const void* data, size_t size)
    : m_Data(static_cast<const uint8_t*>(data)), m_Length(data != nullptr ? uint32_t(std::min<size_t>(size, UINT32_MAX)) : 0)
{
}

uint32_t MemoryInputData::read(void* destination, uint32_t count)
{
    // Near the end a read comes up short: at position 8 of 10, asking for 4 gives 2.
    const uint32_t n = std::min(count, m_Length - m_Position);
    if (n != 0)
        std::memcpy(destination, m_Data + m_Position, n);
    m_Position += n;
    return n;
}

// Expects exactly one mesh between the current position and the end of the input. Each refusal
// sets error and may leave out partly filled, so callers have to drop it.
bool ReadCookedMesh(InputData& input, CookedMeshData& out, std::string& error)
{
    out = CookedMeshData();
    const uint64_t available = uint64_t(input.getLength()) - input.tell();
    if (available < kHeaderSize)
    {
        error = "cooked mesh stream shorter than its header";
        return false;
    }
    char magic[4];
    uint32_t version = 0, vertexCount = 0, triangleCount = 0;
    input.read(magic, 4);
    ReadValue(input, version);
    ReadValue(input, out.kind);
    ReadValue(input, out.flags);
    ReadValue(input, out.inflation);
    ReadValue(input, vertexCount);
    ReadValue(input, triangleCount);
    if (std::memcmp(magic, kMagic, 4) != 0 || version != kCookedMeshVersion)
    {
        error = "not a cooked mesh stream of this version";
        return false;
    }
    if (out.kind != kCookedConvexKind && out.kind != kCookedTriangleKind)
    {
        error = "cooked mesh stream of unknown kind";
        return false;
    }
    // A vertex takes 12 bytes and a triangle 16, three indices and a remap entry, so 4 vertices
    // and 2 triangles need 28 + 48 + 32 = 108. The exact match keeps a false count from sizing the
    // vectors below beyond the data that is there.
    const uint64_t needed = kHeaderSize + uint64_t(vertexCount) * 12 + uint64_t(triangleCount) * 16;
    if (needed != available)
    {
        error = needed > available ? "cooked mesh stream shorter than its counts" : "cooked mesh stream longer than its counts";
        return false;
    }
    const bool convex = out.kind == kCookedConvexKind;
    // A convex stream carries vertices only, as its hull has no stored faces. The negated
    // comparison refuses a NaN inflation along with a negative one.
    if (convex ? (vertexCount < 4 || vertexCount > kConvexVertexLimit || triangleCount != 0 ||
                  !(out.inflation >= 0.0f) || !std::isfinite(out.inflation))
               : (vertexCount < 3 || triangleCount == 0 || out.inflation != 0.0f))
    {
        error = "cooked mesh stream with inconsistent counts";
        return false;
    }
    out.vertices.resize(vertexCount);
    out.indices.resize(size_t(triangleCount) * 3);
    out.remap.resize(triangleCount);
    input.read(out.vertices.data(), vertexCount * 12);
    input.read(out.indices.data(), triangleCount * 12);
    input.read(out.remap.data(), triangleCount * 4);
    if (!std::all_of(out.vertices.begin(), out.vertices.end(), Finite))
    {
        error = "cooked mesh stream with a non-finite vertex";
        return false;
    }
    // Bullet later reads the vertices through these indices with no range check of its own.
    if (std::any_of(out.indices.begin(), out.indices.end(), [&](uint32_t i) { return i >= vertexCount; }))
    {
        error = "cooked mesh stream with a vertex index out of range";
        return false;
    }
    return true;
}

// Order and sizes here must match ReadCookedMesh, and a change to either calls for a new
// kCookedMeshVersion. remap has to hold one entry per triangle. The first short write stops the
// rest and leaves the output partly written.
bool WriteCookedMesh(const CookedMeshData& mesh, OutputStream& output)
{
    const uint32_t vertexCount = uint32_t(mesh.vertices.size());
    const uint32_t triangleCount = uint32_t(mesh.indices.size() / 3);
    bool ok = output.write(kMagic, 4) == 4;
    ok = ok && WriteValue(output, kCookedMeshVersion) && WriteValue(output, mesh.kind) &&
         WriteValue(output, mesh.flags) && WriteValue(output, mesh.inflation) && WriteValue(output, vertexCount) &&
         WriteValue(output, triangleCount);
    ok = ok && output.write(mesh.vertices.data(), vertexCount * 12) == vertexCount * 12;
    ok = ok && output.write(mesh.indices.data(), triangleCount * 12) == triangleCount * 12;
    ok = ok && output.write(mesh.remap.data(), triangleCount * 4) == triangleCount * 4;
    return ok;
}

Cooking* Cooking::create(uint32_t version, Foundation& foundation, const CookingParams& params)
{
    if (version != kKitVersion)
    {
        foundation.report(kErrorInvalidParameter, "Cooking: wrong kit version", __FILE__, __LINE__);
        return nullptr;
    }
    return new Cooking(foundation, params);
}

void Cooking::release()
{
    delete this;
}

bool Cooking::BuildConvex(const ConvexMeshDesc& desc, CookedMeshData& out)
{
    if (desc.points == nullptr || desc.pointCount < 4 || desc.pointStride < 12)
        return false;
    std::vector<Vec3> points;
    points.reserve(desc.pointCount);
    for (uint32_t i = 0; i < desc.pointCount; ++i)
    {
        const Vec3& p = PointAt(desc.points, desc.pointStride, i);
        if (!Finite(p))
            return false;
        points.push_back(p);
    }
    std::vector<Vec3> hull = HullVertices(points);
    const size_t limit = std::clamp<size_t>(desc.vertexLimit, 4, kConvexVertexLimit);
    // Reducing the hull's vertices instead of the raw points keeps inner points from using up the
    // limit. The second hull may come out flat and therefore empty, which the check below catches.
    if (hull.size() > limit)
        hull = HullVertices(FarthestPoints(hull, limit));
    if (hull.size() < 4 || hull.size() > limit)
        return false;
    out.kind = kCookedConvexKind;
    out.flags = 0;
    // A negative skin width becomes 0, since ReadCookedMesh refuses a negative inflation.
    out.inflation = (desc.flags & kConvexInflate) != 0 ? std::max(m_Params.skinWidth, 0.0f) : 0.0f;
    out.vertices = std::move(hull);
    return true;
}

bool Cooking::BuildTriangles(const TriangleMeshDesc& desc, CookedMeshData& out)
{
    if (desc.points == nullptr || desc.triangles == nullptr || desc.pointCount < 3 || desc.triangleCount == 0 ||
        desc.pointStride < 12 || desc.triangleStride < 12)
        return false;
    out.kind = kCookedTriangleKind;
    out.flags = (desc.flags & kMeshFlipNormals) != 0 ? uint32_t(kTriangleMeshFlippedNormals) : 0u;
    out.inflation = 0.0f;
    // Vertices are kept whether used or not, so the caller's indices stay valid without
    // renumbering.
    out.vertices.resize(desc.pointCount);
    for (uint32_t i = 0; i < desc.pointCount; ++i)
    {
        out.vertices[i] = PointAt(desc.points, desc.pointStride, i);
        if (!Finite(out.vertices[i]))
            return false;
    }
    const bool clean = (m_Params.meshPreprocessFlags & kMeshDisableCleanMesh) == 0;
    out.indices.reserve(size_t(desc.triangleCount) * 3);
    out.remap.reserve(desc.triangleCount);
    for (uint32_t t = 0; t < desc.triangleCount; ++t)
    {
        const uint32_t* source = TriangleAt(desc.triangles, desc.triangleStride, t);
        uint32_t a = source[0], b = source[1], c = source[2];
        // Has to come before the cleaning, which reads the vertices through these indices, and
        // applies when cleaning is off too.
        if (a >= desc.pointCount || b >= desc.pointCount || c >= desc.pointCount)
            return false;
        if (clean)
        {
            const btVector3 pa(out.vertices[a].x, out.vertices[a].y, out.vertices[a].z);
            const btVector3 pb(out.vertices[b].x, out.vertices[b].y, out.vertices[b].z);
            const btVector3 pc(out.vertices[c].x, out.vertices[c].y, out.vertices[c].z);
            // The cross product is as long as twice the triangle's area, so this catches repeated
            // corners and corners on one line, such as x = 0, 1, 2. Only an exact zero counts;
            // thin slivers stay.
            if (a == b || b == c || a == c || (pb - pa).cross(pc - pa).length2() == 0.0f)
                continue;
        }
        if ((desc.flags & kMeshFlipNormals) != 0)
            std::swap(b, c);
        out.indices.insert(out.indices.end(), {a, b, c});
        // Keeps the source number of the triangle: when triangle 1 of 0 to 3 is dropped, remap is
        // {0, 2, 3} and getFaceIndex(1) answers 2.
        out.remap.push_back(t);
    }
    // Losing every triangle to the cleaning is a failure, as ReadCookedMesh would refuse the empty
    // mesh.
    return !out.remap.empty();
}

bool Cooking::cookConvexMesh(const ConvexMeshDesc& desc, OutputStream& stream)
{
    CookedMeshData mesh;
    if (!BuildConvex(desc, mesh))
        return false;
    return WriteCookedMesh(mesh, stream);
}

bool Cooking::cookTriangleMesh(const TriangleMeshDesc& desc, OutputStream& stream)
{
    CookedMeshData mesh;
    if (!BuildTriangles(desc, mesh))
        return false;
    return WriteCookedMesh(mesh, stream);
}

TriangleMesh* Cooking::createTriangleMesh(const TriangleMeshDesc& desc, Physics& physics)
{
    CookedMeshData mesh;
    if (!BuildTriangles(desc, mesh))
        return nullptr;
    return physics.createTriangleMesh(std::move(mesh));
}

// ---- Meshes ----------------------------------------------------------------------------------------
namespace
{
std::atomic<size_t> g_MeshCount{0};
}

RefCountedMesh::RefCountedMesh()
{
    ++g_MeshCount;
}

RefCountedMesh::~RefCountedMesh()
{
    --g_MeshCount;
}

void RefCountedMesh::release()
{
    if (--m_References == 0)
        delete this;
}

size_t Physics::getNbMeshes()
{
    return g_MeshCount.load();
}

TriangleMesh::TriangleMesh(std::vector<Vec3> vertices, std::vector<uint32_t> indices, std::vector<uint32_t> remap,
                           uint32_t flags)
    : m_Vertices(std::move(vertices)), m_Indices(std::move(indices)), m_Remap(std::move(remap)), m_Flags(flags)
{
}

TriangleMesh::~TriangleMesh()
{
    // The search shape points at the arrays object, so it goes first. The vertex and index vectors
    // that the arrays point into are destroyed only after this body.
    m_Search.reset();
    m_Arrays.reset();
}

int TriangleMesh::getFaceIndex(int triangle) const
{
    if (triangle < 0 || uint32_t(triangle) >= getNbTriangles())
        return -1;
    // An empty remap means that the triangles kept their numbers, as in meshes made from plain
    // arrays.
    return m_Remap.empty() ? triangle : int(m_Remap[size_t(triangle)]);
}

// Builds the shape on the first call and keeps it. There is no lock, so two threads must not make
// that first call together.
btBvhTriangleMeshShape& TriangleMesh::GetSearchShape()
{
    if (m_Search == nullptr)
    {
        btIndexedMesh part;
        part.m_numTriangles = int(getNbTriangles());
        // Bullet keeps these pointers and doesn't copy the data, so m_Indices and m_Vertices must
        // not change once the shape exists.
        part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(m_Indices.data());
        part.m_triangleIndexStride = 12;
        part.m_numVertices = int(m_Vertices.size());
        part.m_vertexBase = reinterpret_cast<const unsigned char*>(m_Vertices.data());
        part.m_vertexStride = 12;
        part.m_indexType = PHY_INTEGER;
        part.m_vertexType = PHY_FLOAT;
        m_Arrays = std::make_unique<btTriangleIndexVertexArray>();
        m_Arrays->addIndexedMesh(part, PHY_INTEGER);
        m_Search = std::make_unique<btBvhTriangleMeshShape>(m_Arrays.get(), true);
    }
    return *m_Search;
}

ConvexMesh* Physics::createConvexMesh(InputData& stream)
{
    CookedMeshData mesh;
    std::string error;
    if (!ReadCookedMesh(stream, mesh, error) || mesh.kind != kCookedConvexKind)
    {
        // An empty error means that the stream was read in full but holds the other kind of mesh.
        m_Foundation.report(kErrorInvalidParameter, ("createConvexMesh: " + (error.empty() ? "not a convex mesh" : error)).c_str(),
                            __FILE__, __LINE__);
        return nullptr;
    }
    return new ConvexMesh(std::move(mesh.vertices), mesh.inflation);
}

TriangleMesh* Physics::createTriangleMesh(InputData& stream)
{
    CookedMeshData mesh;
    std::string error;
    if (!ReadCookedMesh(stream, mesh, error) || mesh.kind != kCookedTriangleKind)
    {
        m_Foundation.report(kErrorInvalidParameter,
                            ("createTriangleMesh: " + (error.empty() ? "not a triangle mesh" : error)).c_str(), __FILE__,
                            __LINE__);
        return nullptr;
    }
    return createTriangleMesh(std::move(mesh));
}

TriangleMesh* Physics::createTriangleMesh(CookedMeshData&& mesh)
{
    return new TriangleMesh(std::move(mesh.vertices), std::move(mesh.indices), std::move(mesh.remap), mesh.flags);
}

TriangleMesh* Physics::createTriangleMesh(const Vec3* vertices, uint32_t vertexCount, const uint32_t* indices,
                                          uint32_t triangleCount, uint32_t flags)
{
    CookedMeshData mesh;
    // Nothing is checked on this path, so the caller answers for the counts and the index range.
    // remap stays empty, and face numbers are the caller's own.
    mesh.vertices.assign(vertices, vertices + vertexCount);
    mesh.indices.assign(indices, indices + size_t(triangleCount) * 3);
    mesh.flags = flags;
    return createTriangleMesh(std::move(mesh));
}
} // namespace physics3d
