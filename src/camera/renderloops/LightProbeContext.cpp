/*
 * Turns a render node's light probe data into shader state: harmonics, occlusion, probe volume and
 * lightmap scale and offset. LightProbeContext reads and blends the probes, and the state objects
 * remember what was last applied, so that a node with the same values costs no flush. When
 * harmonics or a volume do change, the batcher is flushed before the shared built-in values and
 * its property sheet are written, because draws already queued belong to the old values. The state
 * objects need their Init or reset call first, as it stores the batcher and writes defaults that
 * match the remembered state.
 */
#include "camera/renderloops/LightProbeContext.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "camera/renderloops/PerObjectCaches.h"
#include "camera/renderloops/RenderLoopContext.h"
#include "camera/renderloops/RenderNodeBatcher.h"
#include "gfx/device/BuiltinShaderParamNames.h"
#include "gfx/device/BuiltinShaderValues.h"
#include "gfx/instancing/RenderNode.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/device/RenderSurface.h"
#include "gfx/shaderprops/ShaderKeywordMap.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"
#include "graphics/textures/BuiltinTextures.h"

namespace
{
// Lightmap indices above this mean none.
constexpr uint16_t kLastLightmapIndex = 0xFFFD;

// The order must match the seven vectors that GetShaderConstants fills, since one index pairs a
// name with its constant.
const char* const kSHNames[7] = {"tolva_SHAr", "tolva_SHAg", "tolva_SHAb", "tolva_SHBr", "tolva_SHBg", "tolva_SHBb", "tolva_SHC"};

const int32_t* SHIndices()
{
    // The lookup by name runs once, on first use; later calls return the same array.
    static const struct Indices
    {
        int32_t values[7];
        Indices()
        {
            for (int i = 0; i < 7; ++i)
                values[i] = GetBuiltinVectorIndex(kSHNames[i]);
        }
    } indices;
    return indices.values;
}

int32_t LightProbeKeyword()
{
    static const int32_t keyword = ShaderKeywordMap::GetOrCreateKeyword("LIGHTPROBE_SH");
    return keyword;
}

// A negative fourth probe marks a cell of three. Loops bounded by this count use neither that
// index nor its weight.
int32_t ProbeCount(const LightProbeTetrahedron& cell)
{
    return cell.probes[3] < 0 ? 3 : 4;
}
} // namespace

void WriteSHToDevice(BuiltinShaderParamValues& values, const SphericalHarmonicsL2& sh)
{
    Vector4f constants[7];
    sh.GetShaderConstants(constants);
    for (int i = 0; i < 7; ++i)
        WriteBuiltinVector(values, SHIndices()[i], constants[i]);
}

// The data pointer is kept, not copied, so the probe data must outlive the use of this context.
// Flag 1 means the probes have positions and flag 2 that there are tetrahedra to search as well,
// so 2 is never set without 1.
void LightProbeContext::Init(const LightProbeData* data, const SphericalHarmonicsL2& ambient, float realtimeWeight)
{
    ambientProbe = ambient;
    realtimeProbeWeight = realtimeWeight;
    probes = data;
    flags = 0;
    if (data != nullptr && data->hasPositions)
    {
        flags |= 1;
        if (data->tetrahedronCount > 0 && data->tetrahedra != nullptr)
            flags |= 2;
    }
}

bool LightProbeContext::FindTetrahedron(const float position[3], int32_t hint, LightProbeSamplingCoordinates& coordinates) const
{
    // Flag 2 is set only for non-null data, so probes can be read once the first test has passed.
    if ((flags & 2) == 0 || probes->findTetrahedron == nullptr)
    {
        coordinates.tetrahedronIndex = -1;
        return false;
    }
    // Starting at -1 means a search that writes no index yields a cell that the interpolating
    // methods reject.
    int32_t index = -1;
    const bool found = probes->findTetrahedron(*probes, position, hint, coordinates.weights, coordinates.extra, index);
    coordinates.tetrahedronIndex = index;
    return found;
}

// Mask bit 2 selects the baked probe and bit 4 the realtime one, and both may be set. The result
// is overwritten in every case: a baked probe that is not wanted or out of range counts as zero,
// and the realtime part is then added on top, scaled by its weight.
void LightProbeContext::GetProbeSH(int32_t probe, int32_t mask, SphericalHarmonicsL2& out) const
{
    if ((mask & 2) != 0 && probes != nullptr && probes->baked != nullptr && probe >= 0 && probe < probes->bakedCount)
        out = probes->baked[probe];
    else
        out.Clear();
    if ((mask & 4) != 0 && probes != nullptr && probes->realtime != nullptr && probe >= 0 && probe < probes->realtimeCount)
        out.AddWeighted(probes->realtime[probe], realtimeProbeWeight);
}

void LightProbeContext::InterpolateSH(const LightProbeSamplingCoordinates& coordinates, int32_t mask, SphericalHarmonicsL2& out) const
{
    // Clearing first gives a node without a valid cell zero harmonics, and gives the weighted sum
    // below its starting value.
    out.Clear();
    const int32_t index = coordinates.tetrahedronIndex;
    if (probes == nullptr || probes->tetrahedra == nullptr || index < 0 || index >= probes->tetrahedronCount)
        return;
    const LightProbeTetrahedron& cell = probes->tetrahedra[index];
    for (int32_t k = 0; k < ProbeCount(cell); ++k)
    {
        SphericalHarmonicsL2 sh;
        GetProbeSH(cell.probes[k], mask, sh);
        out.AddWeighted(sh, coordinates.weights[k]);
    }
}

// Without a record all four channels read 1, meaning unoccluded. With one, a channel that the
// record does not name reads 0.
void LightProbeContext::GetProbeOcclusion(int32_t probe, float out[4]) const
{
    if (probes == nullptr || probes->occlusion == nullptr || probe < 0 || probe >= probes->occlusionCount)
    {
        out[0] = out[1] = out[2] = out[3] = 1.0f;
        return;
    }
    out[0] = out[1] = out[2] = out[3] = 0.0f;
    const LightProbeOcclusionRecord& record = probes->occlusion[probe];
    // The bounds test on the channel protects the four-element output from unused or invalid
    // entries. Entries that share a channel add up.
    for (int k = 0; k < 4; ++k)
        if (record.channel[k] >= 0 && record.channel[k] < 4)
            out[record.channel[k]] += record.occlusion[k];
}

// Only channels named by at least one probe of the cell are overwritten; the others keep what the
// caller put in, so the array must be initialised before the call.
void LightProbeContext::InterpolateOcclusion(const LightProbeSamplingCoordinates& coordinates, float inOut[4]) const
{
    const int32_t index = coordinates.tetrahedronIndex;
    if (probes == nullptr || probes->occlusion == nullptr || probes->tetrahedra == nullptr || index < 0 ||
        index >= probes->tetrahedronCount)
    {
        inOut[0] = inOut[1] = inOut[2] = inOut[3] = 1.0f;
        return;
    }
    float sum[4] = {0, 0, 0, 0};
    bool contributed[4] = {false, false, false, false};
    const LightProbeTetrahedron& cell = probes->tetrahedra[index];
    for (int32_t k = 0; k < ProbeCount(cell); ++k)
    {
        const int32_t probe = cell.probes[k];
        if (probe < 0 || probe >= probes->occlusionCount)
            continue;
        const LightProbeOcclusionRecord& record = probes->occlusion[probe];
        for (int e = 0; e < 4; ++e)
        {
            const int8_t channel = record.channel[e];
            if (channel < 0 || channel >= 4)
                continue;
            // With weights 0.5, 0.3 and 0.2 and occlusion 0.8, 0.5 and 1 on the same channel, the
            // sum is 0.4 + 0.15 + 0.2 = 0.75.
            sum[channel] += coordinates.weights[k] * record.occlusion[e];
            contributed[channel] = true;
        }
    }
    // A separate flag is needed because a sum of 0 may be a real result, a fully occluded channel,
    // and must still be stored.
    for (int c = 0; c < 4; ++c)
        if (contributed[c])
            inOut[c] = sum[c];
}

// Looks the light up by its index in the probe's record, not by channel. A light that the probe
// does not list counts as unoccluded, as does a negative light or a probe out of range.
float LightProbeContext::GetOcclusionForLight(int32_t probe, int32_t light) const
{
    if (light < 0 || probes == nullptr || probes->occlusion == nullptr || probe < 0 || probe >= probes->occlusionCount)
        return 1.0f;
    const LightProbeOcclusionRecord& record = probes->occlusion[probe];
    for (int e = 0; e < 4; ++e)
        if (record.lightIndex[e] == light)
            return record.occlusion[e];
    return 1.0f;
}

float LightProbeContext::InterpolateOcclusionForLight(const LightProbeSamplingCoordinates& coordinates, int32_t light) const
{
    const int32_t index = coordinates.tetrahedronIndex;
    if (light < 0 || probes == nullptr || probes->occlusion == nullptr || probes->tetrahedra == nullptr || index < 0 ||
        index >= probes->tetrahedronCount)
        return 1.0f;
    const LightProbeTetrahedron& cell = probes->tetrahedra[index];
    float sum = 0.0f;
    // A probe that does not know the light adds its whole weight. With weights 0.5, 0.3 and 0.2,
    // occlusion 0.4 and 0 for the first two and no entry in the third, the result is 0.2 + 0 + 0.2
    // = 0.4.
    for (int32_t k = 0; k < ProbeCount(cell); ++k)
        sum += coordinates.weights[k] * GetOcclusionForLight(cell.probes[k], light);
    return sum;
}

// The comparison is exact, so a tiny difference costs a flush but never leaves wrong lighting in
// place. A NaN coefficient never compares equal and is applied again each time.
bool SameSphericalHarmonics(const SphericalHarmonicsL2& a, const SphericalHarmonicsL2& b)
{
    for (int i = 0; i < SphericalHarmonicsL2::kCoefficientCount * SphericalHarmonicsL2::kChannelCount; ++i)
        if (a.sh[i] != b.sh[i])
            return false;
    return true;
}

// The cache, the keyword and the device values are all reset together, so that the first node is
// compared against what the device really holds. The batcher and keyword set are kept by pointer
// and must outlive this state.
void AmbientSHState::Init(RenderNodeBatcher& batcher, ShaderKeywordSet& keywords)
{
    m_Batcher = &batcher;
    m_Keywords = &keywords;
    cachedSH.Clear();
    cachedMode = 0;
    keywords.Disable(LightProbeKeyword());
    WriteSHToDevice(batcher.GetBuiltinValues(), cachedSH);
}

// Does not touch cachedSH or cachedMode; the caller updates them, and has to do so for the next
// comparison to be right.
void AmbientSHState::Apply(const SphericalHarmonicsL2& sh, int32_t probeFlag)
{
    // Queued draws must go out before the constants and the keyword change, or they would be lit
    // with the next node's probes.
    m_Batcher->Flush();
    Vector4f constants[7];
    sh.GetShaderConstants(constants);
    for (int i = 0; i < 7; ++i)
    {
        const int32_t index = SHIndices()[i];
        // The index is merged into the property ID below, and a negative one would set its upper
        // bits and name a different property.
        if (index < 0)
            continue;
        WriteBuiltinVector(m_Batcher->GetBuiltinValues(), index, constants[i]);
        SetVectorPropertyWithColorSpace(m_Batcher->GetPropertySheet(), int32_t(kShaderPropertyBuiltinVector | uint32_t(index)),
                                        constants[i], kSheetVectorNonColor);
    }
    if (probeFlag != 0)
        m_Keywords->Enable(LightProbeKeyword());
    else
        m_Keywords->Disable(LightProbeKeyword());
}

// Changes the device values alone: no flush, no property sheet, no keyword and no cached state.
void AmbientSHState::ApplyToDevice(const SphericalHarmonicsL2& sh)
{
    WriteSHToDevice(m_Batcher->GetBuiltinValues(), sh);
}

// For such a node tetrahedronIndex holds the index of a probe, not of a cell, so it must go to the
// GetProbe methods and not to the interpolating ones.
bool NodeUsesSingleProbe(const RenderNode& node)
{
    return (node.packedSettings & kRendererFixedLightProbeHint) != 0;
}

void SetupRenderNodeSH(AmbientSHState& state, const LightProbeContext& context, const RenderNode& node, int32_t probeMode)
{
    if (probeMode == kProbeModeAmbient)
    {
        // The mode is compared as well as the coefficients, because mode 0 turns the keyword off
        // and equal coefficients alone would not show that.
        if (state.cachedMode == kProbeModeAmbient && SameSphericalHarmonics(state.cachedSH, context.ambientProbe))
            return;
        state.cachedSH = context.ambientProbe;
        state.cachedMode = kProbeModeAmbient;
        state.Apply(context.ambientProbe, 1);
        return;
    }
    if (probeMode == kProbeModeBaked || probeMode == kProbeModeRealtime || probeMode == kProbeModeBakedAndRealtime)
    {
        SphericalHarmonicsL2 sh;
        // The probe mode is handed on as the bit mask of GetProbeSH, so the mode values have to
        // keep agreeing with its bits 2 and 4.
        if (NodeUsesSingleProbe(node))
            context.GetProbeSH(node.lightProbeCoordinates.tetrahedronIndex, probeMode, sh);
        else
            context.InterpolateSH(node.lightProbeCoordinates, probeMode, sh);
        if (state.cachedMode == probeMode && SameSphericalHarmonics(state.cachedSH, sh))
            return;
        state.cachedSH = sh;
        state.cachedMode = probeMode;
        state.Apply(sh, 1);
        return;
    }
    // Any other mode ends up here and shares mode 0: the default harmonics with the probe keyword
    // off.
    if (state.cachedMode == 0 && SameSphericalHarmonics(state.cachedSH, state.defaultSH))
        return;
    state.cachedSH = state.defaultSH;
    state.cachedMode = 0;
    state.Apply(state.defaultSH, 0);
}

void SetupProbeOcclusion(ProbesOcclusionCache& cache, const LightProbeContext& context, const RenderNode& node, bool useOcclusion)
{
    // All ones means unoccluded. It is the result when occlusion is off, and also the starting
    // value that InterpolateOcclusion leaves in channels no probe names.
    float value[4] = {1, 1, 1, 1};
    if (useOcclusion)
    {
        if (NodeUsesSingleProbe(node))
            context.GetProbeOcclusion(node.lightProbeCoordinates.tetrahedronIndex, value);
        else
            context.InterpolateOcclusion(node.lightProbeCoordinates, value);
    }
    SetProbesOcclusion(cache, Vector4f(value[0], value[1], value[2], value[3]));
}

namespace
{
int32_t LightmapSTIndex()
{
    static const int32_t index = GetBuiltinVectorIndex("tolva_LightmapST");
    return index;
}
int32_t DynamicLightmapSTIndex()
{
    static const int32_t index = GetBuiltinVectorIndex("tolva_DynamicLightmapST");
    return index;
}
// One valid index is enough, so a node with only a realtime lightmap counts too.
bool HasLightmap(const RenderNode& node)
{
    return node.lightmapIndex <= kLastLightmapIndex || node.realtimeLightmapIndex <= kLastLightmapIndex;
}
} // namespace

// The identity flag is true only while the device holds scale 1 and offset 0, which is why both
// vectors are written here.
void LightmapScaleOffsetState::Init(RenderNodeBatcher& batcher)
{
    m_Identity = true;
    m_Batcher = &batcher;
    WriteBuiltinVector(batcher.GetBuiltinValues(), LightmapSTIndex(), Vector4f(1, 1, 0, 0));
    WriteBuiltinVector(batcher.GetBuiltinValues(), DynamicLightmapSTIndex(), Vector4f(1, 1, 0, 0));
}

void LightmapScaleOffsetState::Apply(const RenderNode& node)
{
    Vector4f staticST(1, 1, 0, 0), realtimeST(1, 1, 0, 0);
    // A node in a static batch takes the identity even when it is lightmapped. Runs of such nodes
    // return early; the first one after a lightmapped node must still write, to remove that node's
    // values.
    if (!HasLightmap(node) || node.staticBatchSubMeshCount != 0)
    {
        if (m_Identity)
            return;
        m_Identity = true;
    }
    else
    {
        m_Identity = false;
        staticST = node.lightmapScaleOffset;
        realtimeST = node.realtimeLightmapScaleOffset;
    }
    ApplyBuiltinVectorToBatch(*m_Batcher, LightmapSTIndex(), staticST);
    ApplyBuiltinVectorToBatch(*m_Batcher, DynamicLightmapSTIndex(), realtimeST);
}

// Uses the static lightmap's scale and offset only, also for a node that has just a realtime
// lightmap. There is no cache, so the matrix is written on each call.
void SetLightmapMatrix(const RenderNode& node, BuiltinShaderParamValues& values)
{
    static const int32_t index = [] {
        int32_t found = -1;
        FindBuiltinMatrixParam("tolva_LightmapMatrix", &found);
        return found;
    }();
    if (index < 0)
        return;
    Vector4f st(1, 1, 0, 0);
    if (HasLightmap(node) && node.staticBatchSubMeshCount == 0)
        st = node.lightmapScaleOffset;
    Matrix4x4f matrix;
    // The scale goes on the diagonal and the offset in the last column, so scale 0.5 with offset
    // 0.1 takes coordinate 1 to 0.6.
    matrix.Get(0, 0) = st.x;
    matrix.Get(1, 1) = st.y;
    matrix.Get(0, 3) = st.z;
    matrix.Get(1, 3) = st.w;
    values.matrices[index] = matrix;
    values.stateDirty = true;
}

namespace
{
// The built-in slots of the probe volume values, looked up once.
struct ProbeVolumeSlots
{
    int32_t min = -1, sizeInv = -1, params = -1, worldToObject = -1, sh = -1;
    ProbeVolumeSlots()
    {
        min = GetBuiltinVectorIndex("tolva_ProbeVolumeMin");
        sizeInv = GetBuiltinVectorIndex("tolva_ProbeVolumeSizeInv");
        params = GetBuiltinVectorIndex("tolva_ProbeVolumeParams");
        FindBuiltinMatrixParam("tolva_ProbeVolumeWorldToObject", &worldToObject);
        FindBuiltinTexEnvParam("tolva_ProbeVolumeSH", &sh);
    }
};

const ProbeVolumeSlots& VolumeSlots()
{
    static const ProbeVolumeSlots slots;
    return slots;
}

// The five values to the device's built-ins and, with a sheet, on it too.
void WriteProbeVolume(BuiltinShaderParamValues& values, ShaderPropertySheet* sheet, const LightProbeVolumeShaderData& record,
                      const Vector4f& sizeInv, float enabled, int32_t textureID)
{
    const ProbeVolumeSlots& slots = VolumeSlots();
    // The index test guards only the sheet, where a negative index would corrupt the property ID.
    auto write = [&](int32_t index, const Vector4f& value) {
        WriteBuiltinVector(values, index, value);
        if (sheet != nullptr && index >= 0)
            SetVectorPropertyWithColorSpace(*sheet, int32_t(kShaderPropertyBuiltinVector | uint32_t(index)), value, kSheetVectorNonColor);
    };
    // The shader data is given by the low corner, so center 10 with half-size 4 gives 6.
    const Vector3f low = record.center - record.extent;
    write(slots.min, Vector4f(low.x, low.y, low.z, 0.0f));
    write(slots.sizeInv, sizeInv);
    write(slots.params, Vector4f(enabled, record.worldSpace ? 1.0f : 0.0f, record.texelSize, 0.0f));
    if (slots.worldToObject >= 0)
    {
        values.matrices[slots.worldToObject] = record.worldToObject;
        values.stateDirty = true;
        if (sheet != nullptr)
            sheet->SetMatrix(int32_t(kShaderPropertyBuiltinMatrix | uint32_t(slots.worldToObject)), record.worldToObject);
    }
    if (slots.sh >= 0)
    {
        BuiltinTexEnvValue& slot = values.texEnvs[slots.sh];
        slot.values[0] = textureID;
        slot.values[1] = kTexDim3D;
        values.stateDirty = true;
        if (sheet != nullptr)
            sheet->SetTextureFromID(int32_t(kShaderPropertyBuiltinTexEnv | uint32_t(slots.sh)), TextureID(textureID), kTexDim3D, 0);
    }
}
} // namespace

// Both texture slots get the default 3D texture, so a node without a volume still has a texture of
// the right dimension bound.
void LightProbeVolumeShaderData::Init()
{
    const int32_t texture = GetDefaultTextureIDByDimension(kTexDim3D, false).values[0];
    textureIDs[0] = texture;
    textureIDs[1] = texture;
    texelSize = 1.0f;
    center = Vector3f(0, 0, 0);
    const float infinity = std::numeric_limits<float>::infinity();
    extent = Vector3f(infinity, infinity, infinity);
    worldToObject = Matrix4x4f::identity;
    worldSpace = true;
}

// Has to run before any other use of the state, since it stores the batcher. It writes the
// no-volume values that index -1 stands for, which lets nodes without a volume skip all work
// afterwards.
void ResetLightProbeVolumeState(LightProbeVolumeState& state, RenderNodeBatcher& batcher)
{
    state.batcher = &batcher;
    state.volumeIndex = -1;
    state.probeMode = -1;
    LightProbeVolumeShaderData record;
    record.Init();
    WriteProbeVolume(batcher.GetBuiltinValues(), nullptr, record, Vector4f(1, 1, 1, 0), 0.0f, record.textureIDs[0]);
}

void ApplyLightProbeVolume(LightProbeVolumeState& state, const LightProbeVolumeShaderData& record, int32_t probeMode, bool enabled)
{
    state.batcher->Flush();
    // The shader maps a position to the box's 0..1 range: half over the half-size.
    const Vector3f& half = record.extent;
    // The division is left out for a disabled volume, whose default half-sizes are infinite, and
    // for a box with practically no size.
    const bool sized = enabled && (half.x * half.x + half.y * half.y + half.z * half.z) > 1e-10f;
    // A half-size of 4 gives 0.125, so a point 8 units from the low corner, at the far side, maps
    // to 1.
    const Vector4f sizeInv = sized ? Vector4f(0.5f / half.x, 0.5f / half.y, 0.5f / half.z, 0.0f) : Vector4f(1, 1, 1, 0);
    // Slot 1 is used for the realtime mode alone; the combined mode reads slot 0 like the baked
    // one.
    const int32_t texture = record.textureIDs[probeMode == kProbeModeRealtime ? 1 : 0];
    WriteProbeVolume(state.batcher->GetBuiltinValues(), &state.batcher->GetPropertySheet(), record, sizeInv, enabled ? 1.0f : 0.0f,
                     texture);
}

void SetupRenderNodeProbeVolume(LightProbeVolumeState& state, const LightProbeContext& context, const RenderNode& node,
                                int32_t probeMode)
{
    const int32_t given = node.lightProbeProxyVolumeIndex;
    const int32_t index = given >= 0 && size_t(given) < context.volumes.size() ? given : -1;
    // The probe mode need not be compared here, because the default record has the same texture in
    // both slots.
    if (index == -1 && state.volumeIndex == -1)
        return;
    // With a volume the mode matters, since it chooses between the record's two textures.
    if (state.volumeIndex == index && state.probeMode == probeMode)
        return;
    state.volumeIndex = index;
    state.probeMode = probeMode;
    LightProbeVolumeShaderData record;
    CopyLightProbeVolumeRecord(context.volumes, index, record);
    ApplyLightProbeVolume(state, record, probeMode, index != -1);
}

// An index out of range yields the default record, so the output is complete either way.
void CopyLightProbeVolumeRecord(const dynamic_array<LightProbeVolumeShaderData>& volumes, int32_t index,
                                LightProbeVolumeShaderData& out)
{
    if (index < 0 || size_t(index) >= volumes.size())
        out.Init();
    else
        out = volumes[size_t(index)];
}
