/*
 * Keeps the last per-object shader values (LOD fade, probes occlusion, reflection probes) and
 * pushes a new one only when it differs enough to matter. A change travels one way: the batcher
 * draws what it has pending, then the value goes into the device's built-in values and onto the
 * batcher's property sheet. The start-up paths write the built-ins alone, so that the device
 * agrees with the remembered value before the first comparison. The last two functions choose a
 * renderer's light probe proxy volume and share no state with the caches.
 */
#include "camera/renderloops/PerObjectCaches.h"

#include <cmath>
#include <cstring>

#include "camera/renderloops/RenderLoopContext.h"
#include "camera/renderloops/RenderNodeBatcher.h"
#include "gfx/device/BuiltinShaderParamNames.h"
#include "gfx/device/BuiltinShaderValues.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/instancing/RenderNode.h"
#include "gfx/device/RenderSurface.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderKeywordMap.h"
#include "graphics/renderer/Renderer.h"
#include "graphics/scene/BaseRenderer.h"
#include "objects/base/Object.h"
#include "objects/gameobject/GameObject.h"

namespace
{
// The name is looked up on the first call only. A failed lookup is kept as -1 too, and the writers
// below skip a negative index.
int32_t LODFadeIndex()
{
    static const int32_t index = GetBuiltinVectorIndex("tolva_LODFade");
    return index;
}

int32_t ProbesOcclusionIndex()
{
    static const int32_t index = GetBuiltinVectorIndex("tolva_ProbesOcclusion");
    return index;
}

// The built-in slots of a reflection probe sample, looked up once.
struct ReflectionProbeSlots
{
    int32_t hdr[2], boxMax[2], boxMin[2], position[2], cube[2];
    ReflectionProbeSlots()
    {
        static const char* const kNames[2][4] = {
            {"tolva_SpecCube0_HDR", "tolva_SpecCube0_BoxMax", "tolva_SpecCube0_BoxMin", "tolva_SpecCube0_ProbePosition"},
            {"tolva_SpecCube1_HDR", "tolva_SpecCube1_BoxMax", "tolva_SpecCube1_BoxMin", "tolva_SpecCube1_ProbePosition"}};
        static const char* const kCubes[2] = {"tolva_SpecCube0", "tolva_SpecCube1"};
        for (int p = 0; p < 2; ++p)
        {
            hdr[p] = GetBuiltinVectorIndex(kNames[p][0]);
            boxMax[p] = GetBuiltinVectorIndex(kNames[p][1]);
            boxMin[p] = GetBuiltinVectorIndex(kNames[p][2]);
            position[p] = GetBuiltinVectorIndex(kNames[p][3]);
            // Preset to -1 so that a lookup that writes nothing leaves the slot marked absent,
            // which BindReflectionProbeCubes skips.
            cube[p] = -1;
            FindBuiltinTexEnvParam(kCubes[p], &cube[p]);
        }
    }
};

const ReflectionProbeSlots& ProbeSlots()
{
    static const ReflectionProbeSlots slots;
    return slots;
}

} // namespace

// Turns each probe's centre and half-size into corners: centre (0, 2, 0) with extent (5, 2, 5)
// gives minimum (-5, 0, -5) and maximum (5, 4, 5). The sheet may be null; the built-ins are
// written either way.
void SetReflectionProbeVectors(BuiltinShaderParamValues& values, ShaderPropertySheet* sheet, const ReflectionProbeSample& sample)
{
    const ReflectionProbeSlots& slots = ProbeSlots();
    auto write = [&](int32_t index, const Vector4f& value) {
        WriteBuiltinVector(values, index, value);
        // WriteBuiltinVector checks the index itself, but the sheet needs its own check: -1 joined
        // with the built-in flag would set every bit and name no real property.
        if (sheet != nullptr && index >= 0)
            SetVectorPropertyWithColorSpace(*sheet, int32_t(kShaderPropertyBuiltinVector | uint32_t(index)), value, kSheetVectorNonColor);
    };
    for (int p = 0; p < 2; ++p)
    {
        const ReflectionProbeSample::Probe& probe = sample.probes[p];
        const Vector3f low = probe.boxCenter - probe.boxExtent;
        const Vector3f high = probe.boxCenter + probe.boxExtent;
        write(slots.hdr[p], probe.hdrDecode);
        write(slots.boxMin[p], Vector4f(low.x, low.y, low.z, p == 0 ? sample.blendWeight : 1.0f));
        write(slots.boxMax[p], Vector4f(high.x, high.y, high.z, 1.0f));
        write(slots.position[p], probe.position);
    }
}

void WriteReflectionProbeBuiltins(BuiltinShaderParamValues& values, const ReflectionProbeSample& sample)
{
    SetReflectionProbeVectors(values, nullptr, sample);
}

namespace
{

// The two cubemaps on the device's built-in texture slots and, with a sheet, on it too.
void BindReflectionProbeCubes(BuiltinShaderParamValues& values, ShaderPropertySheet* sheet, const ReflectionProbeSample& sample)
{
    const ReflectionProbeSlots& slots = ProbeSlots();
    for (int p = 0; p < 2; ++p)
    {
        // Only the cubemap of this probe is skipped when its slot is unknown; the other probe is
        // still bound.
        if (slots.cube[p] < 0)
            continue;
        BuiltinTexEnvValue& slot = values.texEnvs[slots.cube[p]];
        slot.values[0] = sample.probes[p].textureID;
        slot.values[1] = kTexDimCUBE;
        values.stateDirty = true;
        if (sheet != nullptr)
            sheet->SetTextureFromID(int32_t(kShaderPropertyBuiltinTexEnv | uint32_t(slots.cube[p])), TextureID(sample.probes[p].textureID),
                                    kTexDimCUBE, 0);
    }
}

// -1 or +1 from the sign bit, 0 for either zero.
int FloatSign(float value)
{
    // Tested before the sign bit because -0.0 has that bit set and would otherwise come out as -1.
    if (value == 0.0f)
        return 0;
    return std::signbit(value) ? -1 : 1;
}
} // namespace

int32_t GetBuiltinVectorIndex(const char* name)
{
    int32_t index = -1;
    // The result of the lookup decides, so index is not relied on after a failure.
    return FindBuiltinVectorParam(name, &index) ? index : -1;
}

void WriteBuiltinVector(BuiltinShaderParamValues& values, int32_t index, const Vector4f& value)
{
    if (index < 0)
        return;
    values.vectors[index] = value;
    values.stateDirty = true;
}

void ApplyBuiltinVectorToBatch(RenderNodeBatcher& batcher, int32_t index, const Vector4f& value)
{
    if (index < 0)
        return;
    // The pending nodes were collected under the old value. Writing first would draw them with the
    // new one.
    if (batcher.GetPendingCount() != 0)
        batcher.Flush();
    WriteBuiltinVector(batcher.GetBuiltinValues(), index, value);
    SetVectorPropertyWithColorSpace(batcher.GetPropertySheet(), int32_t(kShaderPropertyBuiltinVector | uint32_t(index)), value,
                                    kSheetVectorNonColor);
}

LODFadeCache::LODFadeCache(RenderNodeBatcher& batcher) : m_Batcher(&batcher), m_Values(&batcher.GetBuiltinValues())
{
    // Matches the initial m_Last of 0, so a first ApplyValue(0) can be skipped without leaving an
    // older fade in the built-ins.
    WriteBuiltinVector(*m_Values, LODFadeIndex(), Vector4f(0, 0, 0, 0));
}

Vector4f LODFadeCache::MakeFadeVector(float value)
{
    const float amount = std::fabs(value);
    // For -0.53 the amount is 0.53, 16 times that is 8.48, and the step is 8/16 = 0.5. The cap
    // matters at 1.0, where 16/16 becomes 15/16.
    const float step = std::fmin(std::floor(16.0f * amount), 15.0f) / 16.0f;
    return Vector4f(amount, step, 0.0f, 0.0f);
}

void LODFadeCache::ApplyValue(float value)
{
    if (m_Batcher->GetInstancingState().IsActive())
    {
        // Instanced draws carry the fade per instance; the batch is not broken.
        WriteBuiltinVector(*m_Values, LODFadeIndex(), MakeFadeVector(value));
        // Still remembered, so the next non-instanced call compares with the value now in the
        // built-ins.
        m_Last = value;
        return;
    }
    const int lastSign = FloatSign(m_Last);
    // A change of sign switches the kind of fade, so it goes straight to the flush however small
    // the difference is.
    if (lastSign == FloatSign(value))
    {
        if (lastSign == 0)
            return;
        // Negative values are compared almost exactly, since a whole object shares the one amount.
        if (lastSign < 0 && std::fabs(m_Last - value) <= 1e-6f)
            return;
        // Positive values count as equal within a sixteenth: 0.51 and 0.55 both floor to 8, so the
        // batch goes on with 0.51. m_Last stays at 0.51 too, the value the shader really has.
        if (lastSign > 0 && std::floor(16.0f * m_Last) == std::floor(16.0f * value))
            return;
    }
    ApplyBuiltinVectorToBatch(*m_Batcher, LODFadeIndex(), MakeFadeVector(value));
    m_Last = value;
}

void SetLODFadeKeywords(ShaderKeywordSet& keywords, int32_t kind)
{
    static const int32_t percentage = ShaderKeywordMap::GetOrCreateKeyword("LOD_FADE_PERCENTAGE");
    static const int32_t crossFade = ShaderKeywordMap::GetOrCreateKeyword("LOD_FADE_CROSSFADE");
    // Both go off first, so that a change of kind cannot leave the two keywords on together.
    keywords.Disable(percentage);
    keywords.Disable(crossFade);
    if (kind == -1)
        keywords.Enable(percentage);
    else if (kind == 1)
        keywords.Enable(crossFade);
}

void SetLODFadeImmediate(BuiltinShaderParamValues& values, ShaderKeywordSet& keywords, float value)
{
    const int32_t index = LODFadeIndex();
    if (index >= 0)
    {
        const Vector4f fade = LODFadeCache::MakeFadeVector(value);
        // Only x, y and z are written; w keeps what it held, unlike ApplyValue, which replaces the
        // whole vector.
        values.vectors[index].x = fade.x;
        values.vectors[index].y = fade.y;
        values.vectors[index].z = 0.0f;
        values.stateDirty = true;
    }
    SetLODFadeKeywords(keywords, FloatSign(value));
}

void ResetProbesOcclusionCache(ProbesOcclusionCache& cache, RenderNodeBatcher& batcher)
{
    cache.m_Batcher = &batcher;
    cache.m_Last = Vector4f(0, 0, 0, 0);
    // The device must hold the same zero as m_Last, or a first value near zero would be skipped
    // while an older vector stayed in use.
    WriteBuiltinVector(batcher.GetBuiltinValues(), ProbesOcclusionIndex(), cache.m_Last);
}

void SetProbesOcclusion(ProbesOcclusionCache& cache, const Vector4f& value)
{
    const Vector4f& last = cache.m_Last;
    const float dx = value.x - last.x, dy = value.y - last.y, dz = value.z - last.z, dw = value.w - last.w;
    // Squared lengths are compared, which saves the root. A skipped value is not remembered, so
    // slow drift adds up: with steps of 6e-6 the first is skipped and the second, 1.2e-5 away, is
    // applied.
    if (dx * dx + dy * dy + dz * dz + dw * dw <= 1e-5f * 1e-5f)
        return;
    cache.m_Last = value;
    if (cache.m_Batcher != nullptr)
        ApplyBuiltinVectorToBatch(*cache.m_Batcher, ProbesOcclusionIndex(), value);
}

void ReflectionProbeSampleCache::Init(RenderNodeBatcher& batcher)
{
    m_Batcher = &batcher;
    m_Sample.Clear();
    // No flush and no sheet here: this only brings the device in line with the cleared sample that
    // Set compares against.
    WriteReflectionProbeBuiltins(batcher.GetBuiltinValues(), m_Sample);
    BindReflectionProbeCubes(batcher.GetBuiltinValues(), nullptr, m_Sample);
}

bool ReflectionProbeSampleCache::Set(const ReflectionProbeSample& sample)
{
    if (sample.SameAs(m_Sample))
        return false;
    Apply(sample);
    return true;
}

bool ReflectionProbeSampleCache::SetNodeSample(const RenderNode& node, const ReflectionProbeSample& start)
{
    ReflectionProbeSample sample;
    GetLightingServices().GetNodeReflectionProbeSample(node, start, sample);
    return Set(sample);
}

void ReflectionProbeSampleCache::Apply(const ReflectionProbeSample& sample)
{
    // Stored before the batcher check, so an unbound cache still remembers the sample for the next
    // Set.
    m_Sample = sample;
    if (m_Batcher == nullptr)
        return;
    if (m_Batcher->GetPendingCount() != 0)
        m_Batcher->Flush();
    SetReflectionProbeVectors(m_Batcher->GetBuiltinValues(), &m_Batcher->GetPropertySheet(), m_Sample);
    BindReflectionProbeCubes(m_Batcher->GetBuiltinValues(), &m_Batcher->GetPropertySheet(), m_Sample);
}

int16_t GetRendererLightProbeVolumeIndex(int32_t volumesInUse, uint32_t packedSettings, const void* renderer,
                                         LightProbeVolumeFinder finder, void* userData)
{
    const uint32_t usage = (packedSettings & kRendererLightProbeUsageMask) >> kRendererLightProbeUsageShift;
    // The finder runs only after all three tests pass, so it is not called for renderers that do
    // not use volumes.
    if (volumesInUse <= 0 || usage != kLightProbeUsageProxyVolume || finder == nullptr)
        return -1;
    return finder(renderer, userData);
}

int16_t FindRendererLightProbeVolume(const void* renderer, void* lightingServices)
{
    const BaseRenderer* base = static_cast<const BaseRenderer*>(renderer);
    // The type test also guards the cast to Renderer below, which holds only for types up to
    // kMaxComponentRendererType.
    if (base == nullptr || lightingServices == nullptr || base->GetRendererType() > kMaxComponentRendererType)
        return -1;
    LightingServices& lighting = *static_cast<LightingServices*>(lightingServices);
    const Renderer& component = *static_cast<const Renderer*>(base);
    const int16_t own = lighting.GetLightProbeVolumeIndex(component.GetGameObjectInstanceID());
    if (own >= 0)
        return own;
    // Only an override object already in memory counts: a destroyed or unloaded one is none.
    const Object* target = InstanceIDToLoadedObject(component.GetLightProbeVolumeOverride());
    // An override that is some other kind of object counts as no volume.
    if (target == nullptr || !target->Is<GameObject>())
        return -1;
    return lighting.GetLightProbeVolumeIndex(target->GetInstanceID());
}
