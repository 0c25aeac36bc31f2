/*
 * Makes the kit's objects from checked descriptions and holds the process-wide state they lean on.
 * Physics::create stores the one physics object and installs the contact callback defined in
 * Scene.cpp; release undoes both. The Geometry makers just fill in a record and check nothing, so
 * bad sizes and null meshes come to light in createShape. createShape and createHeightField report
 * a refusal through the foundation and return null. CombineMaterialValues is the rule by which the
 * contact callback merges the materials of two shapes.
 */
#include "physics3d/Physics.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "physics3d/HeightField.h"
#include "physics3d/KitInternal.h"

namespace physics3d
{
namespace
{
// Set by create and cleared by release; while it is set, create refuses to make another.
Physics* g_Physics = nullptr;

// Zero passes; a negative, infinite or NaN value does not.
bool ValidSize(float value)
{
    return std::isfinite(value) && value >= 0.0f;
}

// Covers the fields that mesh and height field types add; the other types pass. A negative scale
// is accepted, so a mirrored mesh with scale (-1, 1, 1) is valid, but a zero on one axis would
// flatten the mesh and is refused.
bool ValidMesh(const Geometry& geometry)
{
    const Vec3& s = geometry.meshScale.scale;
    const bool scaleValid = std::isfinite(s.x) && std::isfinite(s.y) && std::isfinite(s.z) && s.x != 0.0f &&
                            s.y != 0.0f && s.z != 0.0f;
    switch (geometry.type)
    {
    case GeometryType::kConvexMesh:
        return geometry.convexMesh != nullptr && scaleValid;
    case GeometryType::kTriangleMesh:
        return geometry.triangleMesh != nullptr && scaleValid;
    case GeometryType::kHeightField:
        return geometry.heightField != nullptr && std::isfinite(geometry.heightScale) && geometry.heightScale != 0.0f &&
               std::isfinite(geometry.rowScale) && geometry.rowScale != 0.0f && std::isfinite(geometry.columnScale) &&
               geometry.columnScale != 0.0f;
    default:
        return true;
    }
}
} // namespace

Geometry Geometry::Sphere(float radius)
{
    Geometry geometry;
    geometry.type = GeometryType::kSphere;
    geometry.radius = radius;
    return geometry;
}

Geometry Geometry::Box(const Vec3& halfExtents)
{
    Geometry geometry;
    geometry.type = GeometryType::kBox;
    geometry.halfExtents = halfExtents;
    return geometry;
}

Geometry Geometry::Capsule(float radius, float halfHeight)
{
    Geometry geometry;
    geometry.type = GeometryType::kCapsule;
    geometry.radius = radius;
    geometry.halfHeight = halfHeight;
    return geometry;
}

Geometry Geometry::Convex(ConvexMesh* mesh, const MeshScale& scale)
{
    Geometry geometry;
    geometry.type = GeometryType::kConvexMesh;
    geometry.convexMesh = mesh;
    geometry.meshScale = scale;
    return geometry;
}

Geometry Geometry::Triangles(TriangleMesh* mesh, const MeshScale& scale)
{
    Geometry geometry;
    geometry.type = GeometryType::kTriangleMesh;
    geometry.triangleMesh = mesh;
    geometry.meshScale = scale;
    return geometry;
}

Geometry Geometry::Heights(HeightField* field, float heightScale, float rowScale, float columnScale)
{
    Geometry geometry;
    geometry.type = GeometryType::kHeightField;
    geometry.heightField = field;
    geometry.heightScale = heightScale;
    geometry.rowScale = rowScale;
    geometry.columnScale = columnScale;
    return geometry;
}

HeightField::HeightField(uint32_t rows, uint32_t columns, std::vector<int16_t> columnMajor)
    : m_Rows(rows), m_Columns(columns), m_Heights(std::move(columnMajor))
{
    // Needs at least one sample, since the iterators of an empty vector must not be dereferenced.
    // createHeightField ensures it by asking for two rows and two columns.
    const auto [low, high] = std::minmax_element(m_Heights.begin(), m_Heights.end());
    m_MinHeight = *low;
    m_MaxHeight = *high;
}

int16_t HeightField::getHeight(uint32_t row, uint32_t column) const
{
    // Outside the grid the height reads as 0 instead of failing.
    if (row >= m_Rows || column >= m_Columns)
        return 0;
    return m_Heights[size_t(column) * m_Rows + row];
}

HeightField* Physics::createHeightField(const HeightFieldDesc& desc)
{
    // A grid needs two samples each way; the bound keeps rows × columns within the library's
    // int indices.
    constexpr uint32_t kLargestSide = 0x8000u;
    // Two sides at the bound give 32768 × 32768 = 2^30 samples, which still fits a signed 32-bit
    // index.
    if (desc.samples == nullptr || desc.nbRows < 2 || desc.nbColumns < 2 || desc.nbRows > kLargestSide ||
        desc.nbColumns > kLargestSide || desc.sampleStride < sizeof(HeightFieldSample))
    {
        m_Foundation.report(kErrorInvalidParameter, "createHeightField: invalid height field description", __FILE__,
                            __LINE__);
        return nullptr;
    }
    std::vector<int16_t> heights(size_t(desc.nbRows) * desc.nbColumns);
    const auto* bytes = reinterpret_cast<const unsigned char*>(desc.samples);
    for (uint32_t row = 0; row < desc.nbRows; ++row)
        for (uint32_t column = 0; column < desc.nbColumns; ++column)
        {
            HeightFieldSample sample;
            // The stride may be larger than a sample and leave it unaligned, so the bytes are
            // copied out instead of read through a cast pointer.
            std::memcpy(&sample, bytes + (size_t(row) * desc.nbColumns + column) * desc.sampleStride, sizeof(sample));
            // The source runs row by row, the store column by column. With 3 rows and 4 columns,
            // row 1 column 2 is read from sample 1 × 4 + 2 = 6 and stored at 2 × 3 + 1 = 7, where
            // getHeight looks for it.
            heights[size_t(column) * desc.nbRows + row] = sample.height;
        }
    return new HeightField(desc.nbRows, desc.nbColumns, std::move(heights));
}

Physics* Physics::create(uint32_t version, Foundation* foundation, const TolerancesScale& scale)
{
    // Without a foundation there is nothing to report through, so this refusal is silent.
    if (foundation == nullptr)
        return nullptr;
    if (version != kKitVersion || g_Physics != nullptr)
    {
        foundation->report(kErrorInvalidParameter, "Physics: wrong kit version or a physics object exists", __FILE__,
                           __LINE__);
        return nullptr;
    }
    g_Physics = new Physics(*foundation, scale);
    // The hook is a Bullet global shared by all worlds; Bullet calls it for contacts where an
    // object carries the custom material callback flag.
    gContactAddedCallback = &CombineContactMaterials;
    return g_Physics;
}

Physics* Physics::get()
{
    return g_Physics;
}

void Physics::release()
{
    gContactAddedCallback = nullptr;
    g_Physics = nullptr;
    delete this;
}

Scene* Physics::createScene(const SceneDesc& desc)
{
    return new Scene(desc);
}

Material* Physics::createMaterial(float staticFriction, float dynamicFriction, float restitution)
{
    return new Material(staticFriction, dynamicFriction, restitution);
}

namespace
{
bool KnownCombineMode(CombineMode mode)
{
    if (mode >= kCombineAverage && mode <= kCombineMax)
        return true;
    // A material can be changed while no physics object exists; the mode is then refused without a
    // report.
    if (g_Physics != nullptr)
        g_Physics->getFoundation().report(kErrorInvalidParameter, "Material: unknown combine mode", __FILE__, __LINE__);
    return false;
}
} // namespace

float CombineMaterialValues(float a, CombineMode modeA, float b, CombineMode modeB)
{
    // The higher mode wins when the two differ, so the order of the enum matters. Values 0.5 and
    // 0.8 under average and max give 0.8, not 0.65, whichever side asks for max.
    switch (modeA > modeB ? modeA : modeB)
    {
    case kCombineMin:
        return std::min(a, b);
    case kCombineMultiply:
        return a * b;
    case kCombineMax:
        return std::max(a, b);
    case kCombineAverage:
        break;
    }
    return 0.5f * (a + b);
}

void Material::setFrictionCombineMode(CombineMode mode)
{
    if (KnownCombineMode(mode))
        m_FrictionCombine = mode;
}

void Material::setRestitutionCombineMode(CombineMode mode)
{
    if (KnownCombineMode(mode))
        m_RestitutionCombine = mode;
}

Shape* Physics::createShape(const Geometry& geometry, Material& material, int flags, const Pose& localPose)
{
    // The sizes are checked whatever the type, so a bad value in a field the type does not use
    // also refuses the shape.
    const bool valid = ValidSize(geometry.radius) && ValidSize(geometry.halfHeight) &&
                       ValidSize(geometry.halfExtents.x) && ValidSize(geometry.halfExtents.y) &&
                       ValidSize(geometry.halfExtents.z) && ValidMesh(geometry);
    if (!valid || ((flags & kShapeTrigger) != 0 && (flags & kShapeSimulation) != 0))
    {
        m_Foundation.report(kErrorInvalidParameter, "createShape: invalid geometry or flags", __FILE__, __LINE__);
        return nullptr;
    }
    return new Shape(geometry, localPose, &material, flags);
}

RigidStatic* Physics::createRigidStatic(const Pose& pose)
{
    RigidStatic* actor = new RigidStatic(pose);
    // The actor has no scene yet; Scene::addActor calls Rebuild again once it has one.
    actor->Rebuild();
    return actor;
}

RigidDynamic* Physics::createRigidDynamic(const Pose& pose)
{
    RigidDynamic* actor = new RigidDynamic(pose);
    actor->Rebuild();
    return actor;
}
} // namespace physics3d
