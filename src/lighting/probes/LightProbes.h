#pragma once
// LightProbes (class ID 258): a scene's baked light probes. The probe positions, their baked
// lighting as order-2 spherical harmonics, their per-light baked occlusion, and the
// tetrahedral mesh over the probes that the probe lookup walks. The mesh is made when the
// data is built; the engine only reads it, and checks after every read that its indices and
// counts fit the probes (data that does not is dropped, so objects light from the ambient
// probe instead of reading past the arrays).
#include <cstdint>
#include <utility>

#include "core/containers/dynamic_array.h"
#include "core/hash/Hash128.h"
#include "core/math/SphericalHarmonicsL2.h"
#include "core/math/Vector3f.h"
#include "lighting/settings/LightingTransferTypes.h"
#include "objects/base/NamedObject.h"
#include "serialize/transfer/StaticVectorTransfer.h"

inline constexpr int32_t kLightProbesClassID = 258;

// Three rows of four: e_rc held column by column (e_rc at r + 3c), stored row by row.
struct Matrix3x4f
{
    float m_Data[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

    float& Get(int row, int column) { return m_Data[row + 3 * column]; }
    float Get(int row, int column) const { return m_Data[row + 3 * column]; }
};

template<>
struct SerializeTraits<Matrix3x4f> : SerializeTraitsRecord<Matrix3x4f>
{
    static const char* GetTypeString() { return "Matrix3x4f"; }
    template<class TransferFunction>
    static void Transfer(Matrix3x4f& m, TransferFunction& transfer)
    {
        static const char* const kNames[12] = {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13", "e20", "e21", "e22", "e23"};
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 4; ++column)
                transfer.Transfer(m.Get(row, column), kNames[row * 4 + column]);
    }
};

// One cell of the probe mesh. indices[3] negative marks an outer cell over the hull triangle
// indices[0..2] (-1: its ray parameter solves a cubic, other negatives a quadratic);
// neighbors[i] lies across the face opposite vertex i. An inner cell's matrix maps p - q3 to
// its first three weights; an outer cell's rows give the polynomial's coefficients as
// affine functions of the point.
struct Tetrahedron
{
    int32_t indices[4] = {0, 0, 0, 0};
    int32_t neighbors[4] = {0, 0, 0, 0};
    Matrix3x4f matrix;

    static const char* GetTypeString() { return "Tetrahedron"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kIndices[4] = {"indices[0]", "indices[1]", "indices[2]", "indices[3]"};
        static const char* const kNeighbors[4] = {"neighbors[0]", "neighbors[1]", "neighbors[2]", "neighbors[3]"};
        for (int i = 0; i < 4; ++i)
            transfer.Transfer(indices[i], kIndices[i]);
        for (int i = 0; i < 4; ++i)
            transfer.Transfer(neighbors[i], kNeighbors[i]);
        transfer.Transfer(matrix, "matrix");
    }
};

struct ProbeSetIndex
{
    Hash128 m_Hash;
    int32_t m_Offset = 0;
    int32_t m_Size = 0;

    static const char* GetTypeString() { return "ProbeSetIndex"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Hash, "m_Hash");
        transfer.Transfer(m_Offset, "m_Offset");
        transfer.Transfer(m_Size, "m_Size");
    }
};

// Baked occlusion of one probe by up to four lights, with their shadow-mask channels.
struct LightProbeOcclusion
{
    int32_t m_ProbeOcclusionLightIndex[4] = {-1, -1, -1, -1};
    float m_Occlusion[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    int8_t m_OcclusionMaskChannel[4] = {-1, -1, -1, -1};

    static const char* GetTypeString() { return "LightProbeOcclusion"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        StaticVectorTransfer<int32_t, 4> lights(m_ProbeOcclusionLightIndex);
        transfer.Transfer(lights, "m_ProbeOcclusionLightIndex");
        StaticVectorTransfer<float, 4> occlusion(m_Occlusion);
        transfer.Transfer(occlusion, "m_Occlusion");
        StaticVectorTransfer<int8_t, 4> channels(m_OcclusionMaskChannel);
        transfer.Transfer(channels, "m_OcclusionMaskChannel");
    }
};

struct ProbeSetTetrahedralization
{
    dynamic_array<Tetrahedron> m_Tetrahedra{kMemDynamicArray};
    // One per probe: the outward direction the outer cells extend along from a hull probe.
    dynamic_array<Vector3f> m_HullRays{kMemDynamicArray};

    static const char* GetTypeString() { return "ProbeSetTetrahedralization"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferAlignedArray(transfer, m_Tetrahedra, "m_Tetrahedra");
        TransferAlignedArray(transfer, m_HullRays, "m_HullRays");
    }
};

// Weights of a point over the probes of the cell that holds it (an outer cell's fourth
// weight is 0), the outer cell's ray parameter, and the cell (-1 without a mesh).
struct ProbeInterpolation
{
    float weights[4] = {0, 0, 0, 0};
    float t = 0.0f;
    int32_t cell = -1;
};

// The probes and their mesh.
struct LightProbeSetData
{
    ProbeSetTetrahedralization m_Tetrahedralization;
    dynamic_array<ProbeSetIndex> m_ProbeSets{kMemGI};
    dynamic_array<Vector3f> m_Positions{kMemGI};
    dynamic_array<std::pair<Hash128, int32_t>> m_NonTetrahedralizedProbeSetIndexMap{kMemGI};

    int32_t GetPositionCount() const { return int32_t(m_Positions.size()); }
    int32_t GetTetrahedronCount() const { return int32_t(m_Tetrahedralization.m_Tetrahedra.size()); }

    // Walks the mesh from the cell in index (a start outside the cells starts at cell 0) to
    // the cell holding the point; index receives that cell. Callers pass data with at least
    // one tetrahedron.
    void FindTetrahedron(const Vector3f& point, int32_t& index, float weights[4], float& t) const;
    // One step of the walk: the point's weights in the cell (and an outer cell's t).
    void GetCellWeights(int32_t cell, const Vector3f& point, float weights[4], float& t) const;

    static const char* GetTypeString() { return "LightProbeData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Tetrahedralization, "m_Tetrahedralization");
        TransferAlignedArray(transfer, m_ProbeSets, "m_ProbeSets");
        TransferAlignedArray(transfer, m_Positions, "m_Positions");
        TransferAsMap(transfer, m_NonTetrahedralizedProbeSetIndexMap, "m_NonTetrahedralizedProbeSetIndexMap");
    }
};

class LightProbes : public NamedObject
{
    TOLVA_DECLARE_OBJECT_CLASS(LightProbes, NamedObject)
public:
    LightProbes(MemLabelId label, ObjectCreationMode mode);

    const LightProbeSetData& GetData() const { return m_Data; }
    LightProbeSetData& GetWritableData() { return m_Data; }
    const dynamic_array<SphericalHarmonicsL2>& GetBakedCoefficients() const { return m_BakedCoefficients; }
    dynamic_array<SphericalHarmonicsL2>& GetWritableBakedCoefficients() { return m_BakedCoefficients; }
    const dynamic_array<LightProbeOcclusion>& GetBakedLightOcclusion() const { return m_BakedLightOcclusion; }
    dynamic_array<LightProbeOcclusion>& GetWritableBakedLightOcclusion() { return m_BakedLightOcclusion; }
    const dynamic_array<SphericalHarmonicsL2>* GetRealtimeCoefficients() const { return m_RealtimeCoefficients; }

    // Accepted only when the array's length (none: 0) equals the probe count; then the
    // array is referenced (not owned) and the light-probes-changed list runs.
    void AttachRealtimeCoefficients(const dynamic_array<SphericalHarmonicsL2>* coefficients);

    // True when every count and index fits the probes; otherwise logs, empties the object
    // and returns false. Runs after every read.
    bool CheckDataConsistency();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void Clear();

    LightProbeSetData m_Data;
    dynamic_array<SphericalHarmonicsL2> m_BakedCoefficients{kMemDynamicArray};
    dynamic_array<LightProbeOcclusion> m_BakedLightOcclusion{kMemDynamicArray};
    const dynamic_array<SphericalHarmonicsL2>* m_RealtimeCoefficients = nullptr;
};

// The light probes of the active scene's lightmap settings (loading them if needed); null
// without lightmap settings or probes.
LightProbes* GetSceneLightProbes();

// Probe sets sorted by hash, for finding a set's first probe.
class ProbeSetLookup
{
public:
    void Build(const LightProbeSetData& data);
    // The set's offset, or -1 for an unknown hash; the first in sorted order for equal ones.
    int32_t FindOffset(const Hash128& hash) const;

private:
    dynamic_array<ProbeSetIndex> m_Sets{kMemGI};
};

// Barycentric coordinates (wa, wb, wc) of p in the triangle a, b, c, in the projection that
// drops the largest axis of the triangle's normal; p need not lie in the plane.
Vector3f TriangleBarycentric(const Vector3f& a, const Vector3f& b, const Vector3f& c, const Vector3f& p);
