#pragma once
// Probe lighting of the render loops. LightProbeContext is a snapshot, taken once per loop on
// the main thread, of what the per-object probe lookups read (the ambient probe and the
// scene's light probes), so that jobs read only it. AmbientSHState caches the SH last set per
// job, and LightmapScaleOffsetState the lightmap scale-offsets, so unchanged values keep the
// batch.
#include <cstdint>

#include "core/containers/dynamic_array.h"
#include "core/math/Matrix4x4f.h"
#include "core/math/SphericalHarmonicsL2.h"
#include "core/math/Vector3f.h"
#include "core/math/Vector4f.h"

class RenderNodeBatcher;
class ProbesOcclusionCache;
struct BuiltinShaderParamValues;
struct LightProbeSamplingCoordinates;
struct RenderNode;
struct ShaderKeywordSet;
class ShaderPropertySheet;

// One tetrahedron of the light probes: four probe indices, the fourth negative for an outer
// cell of three probes.
struct LightProbeTetrahedron
{
    int32_t probes[4] = {-1, -1, -1, -1};
};

// Baked occlusion of one probe: per entry a light index, its occlusion and its shadow-mask
// channel (-1 none).
struct LightProbeOcclusionRecord
{
    int32_t lightIndex[4] = {-1, -1, -1, -1};
    float occlusion[4] = {0, 0, 0, 0};
    int8_t channel[4] = {-1, -1, -1, -1};
};

// The scene's light probes as the lighting library hands them over.
struct LightProbeData
{
    const LightProbeTetrahedron* tetrahedra = nullptr;
    int32_t tetrahedronCount = 0;
    const SphericalHarmonicsL2* baked = nullptr;
    int32_t bakedCount = 0;
    const LightProbeOcclusionRecord* occlusion = nullptr;
    int32_t occlusionCount = 0;
    const SphericalHarmonicsL2* realtime = nullptr;
    int32_t realtimeCount = 0;
    bool hasPositions = false;
    // The provider's own data, for findTetrahedron.
    const void* userData = nullptr;
    // Fills the weights and the extra value from the hint; false when not found.
    bool (*findTetrahedron)(const LightProbeData& data, const float position[3], int32_t hint, float weights[4],
                            float& extra, int32_t& index) = nullptr;
};

// Probe modes: 0 none (lightmapped), 1 ambient probe, 2 baked, 4 realtime, 6 both.
enum NodeProbeMode : int32_t
{
    kProbeModeNone = 0,
    kProbeModeAmbient = 1,
    kProbeModeBaked = 2,
    kProbeModeRealtime = 4,
    kProbeModeBakedAndRealtime = 6,
};

// One light probe proxy volume as the render loops bind it: its two 3D textures (combined,
// then real-time), texel size, box and world-to-object matrix.
struct LightProbeVolumeShaderData
{
    int32_t textureIDs[2] = {0, 0};
    float texelSize = 1.0f;
    Vector3f center{0, 0, 0};
    Vector3f extent{0, 0, 0};
    Matrix4x4f worldToObject = Matrix4x4f::identity;
    bool worldSpace = true;

    // The record nodes without a volume use: the default 3D texture twice, texel size 1, an
    // infinite box, the identity matrix, world space.
    void Init();
};

struct LightProbeContext
{
    SphericalHarmonicsL2 ambientProbe;
    float realtimeProbeWeight = 1.0f;
    const LightProbeData* probes = nullptr;
    // The frame's light probe proxy volumes, by a node's volume index.
    dynamic_array<LightProbeVolumeShaderData> volumes{kMemTempJobAlloc};
    // Bit 0 the light probes have positions; bit 1 also tetrahedra.
    uint8_t flags = 0;

    // Without probe data (null, or not valid) every lookup answers zero SH and full
    // occlusion.
    void Init(const LightProbeData* data, const SphericalHarmonicsL2& ambient, float realtimeWeight);
    bool FindTetrahedron(const float position[3], int32_t hint, LightProbeSamplingCoordinates& coordinates) const;
    void GetProbeSH(int32_t probe, int32_t mask, SphericalHarmonicsL2& out) const;
    void InterpolateSH(const LightProbeSamplingCoordinates& coordinates, int32_t mask, SphericalHarmonicsL2& out) const;
    void GetProbeOcclusion(int32_t probe, float out[4]) const;
    void InterpolateOcclusion(const LightProbeSamplingCoordinates& coordinates, float inOut[4]) const;
    float GetOcclusionForLight(int32_t probe, int32_t light) const;
    float InterpolateOcclusionForLight(const LightProbeSamplingCoordinates& coordinates, int32_t light) const;
};

// The seven SH constants into the device built-ins (no batch involved).
void WriteSHToDevice(BuiltinShaderParamValues& values, const SphericalHarmonicsL2& sh);

// Exact equality over the 27 coefficients.
bool SameSphericalHarmonics(const SphericalHarmonicsL2& a, const SphericalHarmonicsL2& b);

// The SH last set in one job, bound to its batcher, keywords and sheet.
class AmbientSHState
{
public:
    // Empties the cache, clears LIGHTPROBE_SH and writes zero SH into the device built-ins.
    void Init(RenderNodeBatcher& batcher, ShaderKeywordSet& keywords);
    // Flushes the batch, writes the seven SH vectors to the sheet and the device, LIGHTPROBE_SH
    // on with the probe flag.
    void Apply(const SphericalHarmonicsL2& sh, int32_t probeFlag);
    void ApplyToDevice(const SphericalHarmonicsL2& sh);

    SphericalHarmonicsL2 defaultSH;
    SphericalHarmonicsL2 cachedSH;
    int32_t cachedMode = 0;

private:
    RenderNodeBatcher* m_Batcher = nullptr;
    ShaderKeywordSet* m_Keywords = nullptr;
};

// Sets the node's SH for its probe mode unless it equals the cached one (exact compare).
void SetupRenderNodeSH(AmbientSHState& state, const LightProbeContext& context, const RenderNode& node, int32_t probeMode);
// The node's probes occlusion ((1, 1, 1, 1) unless useOcclusion) into the cache.
void SetupProbeOcclusion(ProbesOcclusionCache& cache, const LightProbeContext& context, const RenderNode& node,
                         bool useOcclusion);

// Whether a node samples a single probe (its coordinates' index is the probe).
bool NodeUsesSingleProbe(const RenderNode& node);

// The light probe proxy volume last set in one job, by the (volume index, probe mode) pair.
struct LightProbeVolumeState
{
    RenderNodeBatcher* batcher = nullptr;
    int32_t volumeIndex = -1;
    int32_t probeMode = -1;
};

// Writes the default record into the device built-ins and empties the cache (volume -1).
void ResetLightProbeVolumeState(LightProbeVolumeState& state, RenderNodeBatcher& batcher);
// Flushes the batch and sets the record on the device and the batch's sheet; the SH texture
// is the real-time one for probe mode 4, else the combined one.
void ApplyLightProbeVolume(LightProbeVolumeState& state, const LightProbeVolumeShaderData& record, int32_t probeMode, bool enabled);
// The record of the volume index: the default record for -1 (or an index outside the frame's
// records), else a copy of that entry.
void CopyLightProbeVolumeRecord(const dynamic_array<LightProbeVolumeShaderData>& volumes, int32_t index,
                                LightProbeVolumeShaderData& out);
// A node applies its volume's record when its (volume index, probe mode) pair differs from
// the cached one. A node without a volume after one with a volume takes the default record
// back with the volume off, so that it never samples another object's volume; between nodes
// without volumes nothing changes (the default record stays, and the batch is kept).
void SetupRenderNodeProbeVolume(LightProbeVolumeState& state, const LightProbeContext& context, const RenderNode& node,
                                int32_t probeMode);

class LightmapScaleOffsetState
{
public:
    // Identity, with (1, 1, 0, 0) in both built-in scale-offsets.
    void Init(RenderNodeBatcher& batcher);
    void Apply(const RenderNode& node);
    bool IsIdentity() const { return m_Identity; }

private:
    bool m_Identity = true;
    RenderNodeBatcher* m_Batcher = nullptr;
};

// tolva_LightmapMatrix from the node's static lightmap scale-offset (identity without a
// lightmap or in a static batch).
void SetLightmapMatrix(const RenderNode& node, BuiltinShaderParamValues& values);
