#pragma once
// Cooking: turning mesh data into kit meshes, either directly or through a cooked stream that
// a later run reads back.
//
// The cooked stream (all values little-endian):
//   4 bytes  "TCMK"
//   uint32   version (1)
//   uint32   kind: 1 convex, 2 triangles
//   uint32   flags (triangles: kTriangleMeshFlippedNormals)
//   float    inflation (convex: distance the hull grows by; triangles: 0)
//   uint32   vertex count V
//   uint32   triangle count T (convex: 0)
//   V x 3 floats   vertices
//   T x 3 uint32   triangle indices, each below V
//   T x uint32     source triangle of each triangle (the remap table)
// and nothing after. A convex stream has 4 to 256 vertices; a triangle stream at least one
// triangle. The reader checks every count against the bytes left before it allocates.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "physics3d/KitTypes.h"

namespace physics3d
{
class Foundation;
class Physics;
class TriangleMesh;

class OutputStream
{
public:
    virtual ~OutputStream() = default;
    virtual uint32_t write(const void* source, uint32_t count) = 0;
};

// Input with a known length, read from the current position.
class InputData
{
public:
    virtual ~InputData() = default;
    virtual uint32_t read(void* destination, uint32_t count) = 0;
    virtual uint32_t getLength() const = 0;
    virtual uint32_t tell() const = 0;
};

// Reads a byte range it does not own.
class MemoryInputData : public InputData
{
public:
    MemoryInputData(const void* data, size_t size);
    uint32_t read(void* destination, uint32_t count) override;
    uint32_t getLength() const override { return m_Length; }
    uint32_t tell() const override { return m_Position; }

private:
    const uint8_t* m_Data;
    uint32_t m_Length;
    uint32_t m_Position = 0;
};

inline constexpr uint32_t kCookedMeshVersion = 1;
inline constexpr uint32_t kCookedConvexKind = 1;
inline constexpr uint32_t kCookedTriangleKind = 2;
inline constexpr uint32_t kConvexVertexLimit = 256;

// Convex description flags.
enum ConvexFlag : int
{
    kConvexComputeHull = 0x4,
    kConvexInflate = 0x8,
};

// Triangle description flags.
enum MeshFlag : int
{
    kMeshFlipNormals = 0x1,
};

// Pre-processing flags of the cooking parameters.
enum MeshPreprocessFlag : int
{
    kMeshDisableCleanMesh = 0x8,
};

struct CookingParams
{
    int targetPlatform = 0;
    float skinWidth = 0.025f;
    float areaTestEpsilon = 0.06f;
    int meshPreprocessFlags = 0;
    int meshCookingHint = 0; // 0 favours simulation speed, 1 cooking speed
    float meshSizePerformanceTradeOff = 0.55f;
    TolerancesScale scale;
};

struct ConvexMeshDesc
{
    const void* points = nullptr;
    uint32_t pointCount = 0;
    uint32_t pointStride = 12;
    int flags = kConvexComputeHull;
    uint32_t vertexLimit = kConvexVertexLimit;
};

struct TriangleMeshDesc
{
    const void* points = nullptr;
    uint32_t pointCount = 0;
    uint32_t pointStride = 12;
    const void* triangles = nullptr;
    uint32_t triangleCount = 0;
    uint32_t triangleStride = 12;
    int flags = 0;
    float convexEdgeThreshold = 0.001f;
};

// What a cooked stream holds, read back and checked.
struct CookedMeshData
{
    uint32_t kind = 0;
    uint32_t flags = 0;
    float inflation = 0.0f;
    std::vector<Vec3> vertices;
    std::vector<uint32_t> indices;
    std::vector<uint32_t> remap;
};

// Reads one cooked stream; false with the reason in error when it is short, oversized or
// inconsistent (nothing is allocated beyond what the bytes can hold).
bool ReadCookedMesh(InputData& input, CookedMeshData& out, std::string& error);
// Writes a checked mesh as a cooked stream.
bool WriteCookedMesh(const CookedMeshData& mesh, OutputStream& output);

class Cooking
{
public:
    // Null for another kit version.
    static Cooking* create(uint32_t version, Foundation& foundation, const CookingParams& params);
    void release();

    const CookingParams& getParams() const { return m_Params; }
    void setParams(const CookingParams& params) { m_Params = params; }

    // The hull of the points (grown by the skin width with kConvexInflate), reduced to the
    // vertex limit; false when the points span no volume.
    bool cookConvexMesh(const ConvexMeshDesc& desc, OutputStream& stream);
    // The triangles (winding turned with kMeshFlipNormals); unless the parameters turn
    // cleaning off, degenerate triangles are dropped and the remap table says which source
    // triangle each kept one was. False without a usable triangle.
    bool cookTriangleMesh(const TriangleMeshDesc& desc, OutputStream& stream);
    // The same triangle mesh made directly in the physics object.
    TriangleMesh* createTriangleMesh(const TriangleMeshDesc& desc, Physics& physics);

private:
    Cooking(Foundation& foundation, const CookingParams& params) : m_Foundation(foundation), m_Params(params) {}
    bool BuildConvex(const ConvexMeshDesc& desc, CookedMeshData& out);
    bool BuildTriangles(const TriangleMeshDesc& desc, CookedMeshData& out);
    Foundation& m_Foundation;
    CookingParams m_Params;
};
} // namespace physics3d
