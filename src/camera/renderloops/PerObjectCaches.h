#pragma once
// Per-object shader values of the render loops, each behind a small cache: a value equal to
// the last one does nothing, so consecutive nodes stay in one batch; a change flushes the
// pending batch, writes the device's built-in value and sets it on the batcher's sheet.
#include <cstdint>

#include "camera/lighting/LightingServices.h"
#include "core/math/Vector4f.h"

class RenderNodeBatcher;
struct RenderNode;
struct BuiltinShaderParamValues;
class ShaderPropertySheet;
struct ShaderKeywordSet;

// SetVectorPropertyWithColorSpace flag: a non-colour value appended as a new property.
inline constexpr uint32_t kSheetVectorNonColor = 2;

// The index of a built-in vector by name (-1 when unknown), looked up once per name by callers.
int32_t GetBuiltinVectorIndex(const char* name);
// Writes a built-in vector and marks the built-in values changed.
void WriteBuiltinVector(BuiltinShaderParamValues& values, int32_t index, const Vector4f& value);
// Flushes the batch when it holds nodes, writes the built-in vector and sets it (non-colour)
// on the batcher's sheet.
void ApplyBuiltinVectorToBatch(RenderNodeBatcher& batcher, int32_t index, const Vector4f& value);

// The LOD cross-fade value: |v| the amount, the sign the kind (negative percentage, positive
// cross-fade, zero none).
class LODFadeCache
{
public:
    explicit LODFadeCache(RenderNodeBatcher& batcher);
    void ApplyValue(float value);
    float GetLastValue() const { return m_Last; }

    // x = |v|, y = the 1/16 step below it (at most 15/16).
    static Vector4f MakeFadeVector(float value);

private:
    RenderNodeBatcher* m_Batcher;
    BuiltinShaderParamValues* m_Values;
    float m_Last = 0.0f;
};

// kind -1: LOD_FADE_PERCENTAGE, 1: LOD_FADE_CROSSFADE, else neither.
void SetLODFadeKeywords(ShaderKeywordSet& keywords, int32_t kind);
// The fade straight into the device (no cache), keywords from its sign.
void SetLODFadeImmediate(BuiltinShaderParamValues& values, ShaderKeywordSet& keywords, float value);

// The probes-occlusion vector of shadow-mask lighting.
class ProbesOcclusionCache
{
public:
    const Vector4f& GetLastValue() const { return m_Last; }

private:
    friend void ResetProbesOcclusionCache(ProbesOcclusionCache& cache, RenderNodeBatcher& batcher);
    friend void SetProbesOcclusion(ProbesOcclusionCache& cache, const Vector4f& value);
    RenderNodeBatcher* m_Batcher = nullptr;
    Vector4f m_Last{0, 0, 0, 0};
};
// Binds the batcher, zeroes the last value and writes it to the device.
void ResetProbesOcclusionCache(ProbesOcclusionCache& cache, RenderNodeBatcher& batcher);
// Values within 1e-5 (Euclidean) of the last are unchanged.
void SetProbesOcclusion(ProbesOcclusionCache& cache, const Vector4f& value);

// The eight vectors of a reflection probe sample in their order (tolva_SpecCube0_HDR, _BoxMin
// with the blend weight in w, _BoxMax, _ProbePosition, then probe 1's with w = 1): the first
// into the device's built-ins only, the second also set on the sheet when one is given.
void WriteReflectionProbeBuiltins(BuiltinShaderParamValues& values, const ReflectionProbeSample& sample);
void SetReflectionProbeVectors(BuiltinShaderParamValues& values, ShaderPropertySheet* sheet, const ReflectionProbeSample& sample);

// The two reflection probes of the nodes being drawn: tolva_SpecCube0 and 1 with their HDR
// decode values, boxes and positions (the blend weight rides in BoxMin0.w).
class ReflectionProbeSampleCache
{
public:
    // Clears the sample, binds the batcher and writes the cleared sample into the device's
    // built-ins only.
    void Init(RenderNodeBatcher& batcher);
    // Applies a sample that differs (byte-wise) from the last one; true when it did.
    bool Set(const ReflectionProbeSample& sample);
    // The node's sample from the lighting services (start for a node without reflection
    // probes), set as above.
    bool SetNodeSample(const RenderNode& node, const ReflectionProbeSample& start);
    // Applies the sample whatever the last one was: the pending batch is drawn first, then the
    // vectors and cubemaps go to the device's built-ins and to the batcher's sheet.
    void Apply(const ReflectionProbeSample& sample);
    const ReflectionProbeSample& GetSample() const { return m_Sample; }

private:
    RenderNodeBatcher* m_Batcher = nullptr;
    ReflectionProbeSample m_Sample;
};

// The light probe proxy volume a renderer uses: -1 unless volumes are in use and the
// renderer's light probe usage (packed settings bits 16-17) is 2; then the volume the finder
// gives (-1 for none).
typedef int16_t (*LightProbeVolumeFinder)(const void* renderer, void* userData);
int16_t GetRendererLightProbeVolumeIndex(int32_t volumesInUse, uint32_t packedSettings, const void* renderer,
                                         LightProbeVolumeFinder finder, void* userData);
// The finder for a BaseRenderer, userData the LightingServices: a component renderer takes the
// volume on its own game object, else the one on its volume override's object (when that
// object is in memory); -1 for none.
int16_t FindRendererLightProbeVolume(const void* renderer, void* lightingServices);
