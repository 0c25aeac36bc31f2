/*
 * Turns a node's scored light list into a packed block, and later turns that block into shader
 * state. BuildForwardLightsBlock sorts the lights into main, per-pixel, per-vertex and SH shares,
 * then ForwardLightsBuffer::Append packs the result and returns a byte offset. The key and the
 * Setup functions for whole blocks read everything back through that offset, so it must come from
 * the same buffer and from after its last Clear. Blocks store bare CulledLight pointers, so the
 * culled lights have to stay in place while blocks are read. The functions that write constants or
 * keywords share one table of name indices.
 */
#include "lighting/lights/ForwardLights.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/math/AABB.h"
#include "core/math/Matrix4x4f.h"
#include "gfx/device/GfxDevice.h"
#include "camera/renderloops/LightProbeContext.h"
#include "gfx/instancing/RenderNode.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderPassContext.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"
#include "lighting/lights/CulledLights.h"
#include "lighting/lights/ObjectLightLists.h"
#include "lighting/settings/EngineShaderState.h"

namespace
{
// A score gap this large (an important light next to an automatic one) switches fading off.
constexpr float kFadeScoreGap = 1000.0f;

// Indices of the built-in constants, keywords and the light texture, looked up by name once so
// that passes work with integers. The four arrays have eight slots for the vertex-lit path; the
// base pass uses the first four of lightColor and none of the other three.
struct ForwardShaderNames
{
    int32_t worldSpaceLightPos0 = FindBuiltinVectorIndex("_WorldSpaceLightPos0");
    int32_t lightColor0 = FindBuiltinVectorIndex("_LightColor0");
    int32_t worldToLight = FindBuiltinMatrixIndex("tolva_WorldToLight");
    int32_t lightPosX = FindBuiltinVectorIndex("tolva_4LightPosX0");
    int32_t lightPosY = FindBuiltinVectorIndex("tolva_4LightPosY0");
    int32_t lightPosZ = FindBuiltinVectorIndex("tolva_4LightPosZ0");
    int32_t lightAtten4 = FindBuiltinVectorIndex("tolva_4LightAtten0");
    int32_t vertexLightParams = FindBuiltinVectorIndex("tolva_VertexLightParams");
    int32_t lightColor[8];
    int32_t lightPosition[8];
    int32_t spotDirection[8];
    int32_t lightAtten[8];
    int32_t keywordSpot = GetKeywordIndex("SPOT");
    int32_t keywordDirectional = GetKeywordIndex("DIRECTIONAL");
    int32_t keywordDirectionalCookie = GetKeywordIndex("DIRECTIONAL_COOKIE");
    int32_t keywordPoint = GetKeywordIndex("POINT");
    int32_t keywordPointCookie = GetKeywordIndex("POINT_COOKIE");
    int32_t keywordVertexLight = GetKeywordIndex("VERTEXLIGHT_ON");
    int32_t lightTexture0 = GetPropertyID("_LightTexture0");

    ForwardShaderNames()
    {
        // The longest names built here have 20 characters, such as tolva_LightPosition0, so 32
        // bytes leave room for the terminator.
        char name[32];
        for (int i = 0; i < 8; ++i)
        {
            std::snprintf(name, sizeof(name), "tolva_LightColor%d", i);
            lightColor[i] = FindBuiltinVectorIndex(name);
            std::snprintf(name, sizeof(name), "tolva_LightPosition%d", i);
            lightPosition[i] = FindBuiltinVectorIndex(name);
            std::snprintf(name, sizeof(name), "tolva_SpotDirection%d", i);
            spotDirection[i] = FindBuiltinVectorIndex(name);
            std::snprintf(name, sizeof(name), "tolva_LightAtten%d", i);
            lightAtten[i] = FindBuiltinVectorIndex(name);
        }
    }
};

const ForwardShaderNames& ForwardShaderNameTable()
{
    // Built on the first call rather than at program start, so the name look-ups run only once
    // something asks for the table. C++ guarantees a single initialisation even when several
    // threads arrive together.
    static const ForwardShaderNames names;
    return names;
}

Vector4f LightColorToVector(const ColorRGBAf& c, float scale)
{
    return Vector4f(c.r * scale, c.g * scale, c.b * scale, c.a * scale);
}

// Places score between its two neighbours in the list: near 1 at above, 0 at below. With above 10,
// score 6 and below 2 this gives 4 / 8.001, about 0.5. The 0.001 keeps the divisor above zero when
// the neighbours tie; three equal scores then give 0.
float ForwardLightFade(float above, float score, float below)
{
    return std::clamp((score - below) / (above - below + 0.001f), 0.0f, 1.0f);
}

// Leaves VERTEXLIGHT_ON alone on purpose: SetupForwardBaseLights decides that keyword first and
// then reaches this function through SetLightKeywords, so clearing it here would lose the vertex
// lights of the pass.
void ClearLightKeywords(ShaderKeywordSet& keywords)
{
    const ForwardShaderNames& n = ForwardShaderNameTable();
    keywords.Disable(n.keywordSpot);
    keywords.Disable(n.keywordDirectional);
    keywords.Disable(n.keywordDirectionalCookie);
    keywords.Disable(n.keywordPoint);
    keywords.Disable(n.keywordPointCookie);
}

// The block while it is built: the lights in entry order with their entry positions.
struct ForwardBlockBuilder
{
    const CulledLight* additional[64];
    int32_t additionalCount = 0;
    dynamic_array<const CulledLight*> additionalOverflow{kMemTempAlloc};
    const CulledLight* vertex[kMaxVertexLitLights];
    int32_t vertexCount = 0;

    void AddAdditional(const CulledLight* light)
    {
        // The first 64 lights need no allocation; later ones go to the overflow array, so light 70
        // sits at overflow index 6. GetAdditional applies the same split, and both must change
        // together. Its index has to be below additionalCount, because the fixed array is not
        // initialised.
        if (additionalCount < 64)
            additional[additionalCount] = light;
        else
            additionalOverflow.push_back(light);
        ++additionalCount;
    }
    const CulledLight* GetAdditional(int32_t i) const { return i < 64 ? additional[i] : additionalOverflow[size_t(i - 64)]; }
};

// The light's baked occlusion at the node: its probe-occlusion light's value at the node's
// single probe or interpolated over its cell, plus the bias, within [0, 1]; 1 for a light
// without a probe-occlusion index or without occlusion data.
float NodeLightOcclusion(const LightProbeContext* probes, const RenderNode& node, const CulledLight& light, float bias)
{
    const int32_t index = light.bakingOutput.probeOcclusionLightIndex;
    if (probes == nullptr || probes->probes == nullptr || probes->probes->occlusion == nullptr || index < 0)
        return 1.0f;
    const float value = NodeUsesSingleProbe(node) ? probes->GetOcclusionForLight(node.lightProbeCoordinates.tetrahedronIndex, index)
                                                  : probes->InterpolateOcclusionForLight(node.lightProbeCoordinates, index);
    return std::clamp(value + bias, 0.0f, 1.0f);
}

// A node that uses light probes (usage 1 or 2) takes their SH on top of the block's.
void AddNodeProbeSH(const LightProbeContext* probes, const RenderNode& node, int32_t probeFlags, SphericalHarmonicsL2& sh)
{
    // The usage is a bit field inside packedSettings, so it is masked first and then shifted down
    // before the comparison with 1 and 2.
    const uint32_t usage = (node.packedSettings & kRendererLightProbeUsageMask) >> kRendererLightProbeUsageShift;
    if (probes == nullptr || (usage != 1 && usage != 2))
        return;
    SphericalHarmonicsL2 probe;
    if (NodeUsesSingleProbe(node))
        probes->GetProbeSH(node.lightProbeCoordinates.tetrahedronIndex, probeFlags, probe);
    else
        probes->InterpolateSH(node.lightProbeCoordinates, probeFlags, probe);
    // Added rather than assigned, because sh already holds the lights that BuildForwardLightsBlock
    // folded into it.
    sh.AddWeighted(probe, 1.0f);
}
} // namespace

// Layout of a block: header, count light pointers, count floats, padding. GetLights and
// GetOcclusion repeat this arithmetic, so a change of order or size must be made in all three. The
// arguments must not point into this buffer, since growing it can move the bytes before they are
// copied. For the same reason callers keep offsets: references and pointers from the getters hold
// only until the next Append.
int32_t ForwardLightsBuffer::Append(const ForwardLightsBlock& header, const CulledLight* const* lights, const float* occlusion)
{
    const int32_t count = header.additiveLightCount + header.vertexLightCount;
    const size_t offset = m_Bytes.size();
    const size_t size = sizeof(ForwardLightsBlock) + sizeof(const CulledLight*) * size_t(count) + sizeof(float) * size_t(count);
    // Blocks stay aligned for the header's pointers and floats.
    const size_t padded = (size + alignof(ForwardLightsBlock) - 1) & ~(alignof(ForwardLightsBlock) - 1);
    // The size is rounded up to the next multiple of the header's alignment: with an alignment of
    // 8, 100 bytes become 104. As each block ends on such a multiple, the next offset starts on
    // one too.
    m_Bytes.resize_initialized(offset + padded, 0);
    uint8_t* base = m_Bytes.data() + offset;
    std::memcpy(base, &header, sizeof(header));
    std::memcpy(base + sizeof(header), lights, sizeof(const CulledLight*) * size_t(count));
    std::memcpy(base + sizeof(header) + sizeof(const CulledLight*) * size_t(count), occlusion, sizeof(float) * size_t(count));
    return int32_t(offset);
}

const ForwardLightsBlock& ForwardLightsBuffer::GetBlock(int32_t offset) const
{
    return *reinterpret_cast<const ForwardLightsBlock*>(m_Bytes.data() + offset);
}

const CulledLight* const* ForwardLightsBuffer::GetLights(int32_t offset) const
{
    return reinterpret_cast<const CulledLight* const*>(m_Bytes.data() + offset + sizeof(ForwardLightsBlock));
}

// The floats start after the pointers, so their place depends on the counts in the block's own
// header.
const float* ForwardLightsBuffer::GetOcclusion(int32_t offset) const
{
    const ForwardLightsBlock& block = GetBlock(offset);
    const size_t count = size_t(block.additiveLightCount + block.vertexLightCount);
    return reinterpret_cast<const float*>(m_Bytes.data() + offset + sizeof(ForwardLightsBlock) + sizeof(const CulledLight*) * count);
}

// Light addresses go into the hash, so keys can be compared only while the culled lights stay
// where they are. Order counts as well: the same two lights listed the other way round are hashed
// as a different sequence.
uint64_t ForwardLightsKey(const ForwardLightsBuffer& buffer, int32_t offset)
{
    const ForwardLightsBlock& block = buffer.GetBlock(offset);
    const int32_t count = block.additiveLightCount + block.vertexLightCount;
    if (count <= 0)
        return 0;
    const CulledLight* const* lights = buffer.GetLights(offset);
    const float* values = buffer.GetOcclusion(offset);
    // FNV-1a over each light's address and the bits of its value.
    uint64_t key = 14695981039346656037ull;
    // Feeds a 64-bit word in byte by byte, lowest byte first. The xor comes before the
    // multiplication, which is what makes it the 1a variant of FNV.
    auto mix = [&key](uint64_t word) {
        for (int byte = 0; byte < 8; ++byte)
        {
            key ^= (word >> (8 * byte)) & 0xFFu;
            key *= 1099511628211ull;
        }
    };
    for (int32_t i = 0; i < count; ++i)
    {
        uint32_t bits = 0;
        // The float's bits are copied out, as hashing needs the exact pattern and a cast to an
        // integer would turn 0.25 and 0.75 both into 0.
        std::memcpy(&bits, &values[i], sizeof(bits));
        mix(uint64_t(reinterpret_cast<uintptr_t>(lights[i])));
        mix(bits);
    }
    return key;
}

void AddLightToSH(SphericalHarmonicsL2& sh, const CulledLight& culled, const AABB& objectBounds, float weight)
{
    const SharedLightData& light = *culled.light;
    const ColorRGBAf& c = light.finalColor;
    if (culled.type == kLightDirectional)
    {
        // A directional light has no distance, so neither the bounds nor a range matter and only
        // weight scales its colour.
        sh.AddDirectionalLight(-light.GetForward(), ColorRGBAf(c.r * weight, c.g * weight, c.b * weight, c.a * weight));
        return;
    }
    const Vector3f toLight = light.GetPosition() - objectBounds.center;
    const float lengthSquared = SqrMagnitude(toLight);
    // A light at the object's centre has no direction; the zero vector avoids a division by zero.
    const Vector3f direction = lengthSquared > 1e-30f ? toLight / std::sqrt(lengthSquared) : Vector3f(0, 0, 0);
    const float range = light.GetEffectiveRange();
    const float r2 = range * range;
    const float e2 = SqrMagnitude(objectBounds.extent);
    // The distance counts as at least the length of the extent, so a light inside the bounds does
    // not grow brighter than one at their corner. With range 10, distance 5 and a small object,
    // this is 1 / (1 + 25 * 25 / 100), about 0.14.
    float a = 1.0f / (1.0f + 25.0f * std::max(lengthSquared, e2) / r2);
    // A light whose range is shorter than the extent reaches only part of the object and is dimmed
    // by the ratio of the squares: range 2 against an extent length of 4 leaves a quarter.
    if (r2 < e2)
        a *= r2 / e2;
    const float s = weight * a;
    sh.AddDirectionalLight(direction, ColorRGBAf(c.r * s, c.g * s, c.b * s, c.a * s));
}

// Relies on entries being in descending score order: the first lights take the better slots, and
// the fades compare a light with its direct neighbours in the list. Settings and flags choose the
// path; the vertex-lit one returns early with its own simpler block.
int32_t BuildForwardLightsBlock(ForwardLightsBuffer& buffer, const ObjectLightEntry* entries, int32_t count,
                                const CulledLightList& lights, const RenderNode& node, bool filterOffScreen,
                                const ForwardLightSettings& settings, float occlusionBias)
{
    const uint8_t flags = settings.flags;
    const bool vertexLit = (flags & kForwardVertexLit) != 0;
    // The two probe-lighting bits are the upper two of the three-bit probe field. A field value of
    // 1 therefore gives a probeMode of 1 without probe lighting, while 2 to 7 turn it on.
    const bool probeLighting = (flags & kForwardProbeLighting) != 0;
    const LightProbeContext* probes = probeLighting ? settings.probes : nullptr;

    // 1. Off-screen lights dropped on request.
    dynamic_array<ObjectLightEntry> filtered(kMemTempAlloc);
    // The vertex-lit path skips this filter and keeps its off-screen lights.
    if (filterOffScreen && !vertexLit)
    {
        for (int32_t i = 0; i < count; ++i)
            if (!lights[entries[i].lightIndex].offScreen)
                filtered.push_back(entries[i]);
        // entries now points into filtered, which is declared outside the if so that its storage
        // lasts to the end of the function. The indices used for the fades below refer to this
        // shortened list.
        entries = filtered.data();
        count = int32_t(filtered.size());
    }

    // 2. Header.
    ForwardLightsBlock header;
    header.probeMode = int32_t((flags & kForwardProbeFlagsMask) >> kForwardProbeFlagsShift);
    header.mainLight = nullptr;
    ForwardBlockBuilder built;

    // 3. Vertex-lit path.
    if (vertexLit)
    {
        header.sh.Clear();
        // Since the list is sorted, cutting it at eight keeps the highest scores. All of them are
        // stored as vertex lights.
        const int32_t n = std::min(count, kMaxVertexLitLights);
        const CulledLight* listed[kMaxVertexLitLights];
        float occlusion[kMaxVertexLitLights];
        for (int32_t i = 0; i < n; ++i)
        {
            listed[i] = &lights[entries[i].lightIndex];
            occlusion[i] = NodeLightOcclusion(probes, node, *listed[i], occlusionBias);
        }
        header.vertexLightCount = n;
        return buffer.Append(header, listed, occlusion);
    }

    // 4. Main light.
    const CulledLight* main = nullptr;
    // The light at index 0 serves as main light only if its mask includes the node's layer: layer
    // 8 tests bit 0x100. The & 31 keeps the shift within 32 bits. If the test fails, the walk
    // below treats it like any other listed light.
    if (lights.hasMainLight && (lights[0].cullingMask & (1u << (node.layer & 31u))) != 0 && !lights[0].hasCookie)
        main = &lights[0];
    // 5. SH start.
    if (probeLighting)
        header.sh.Clear();
    else
        header.sh = settings.ambientSH;

    // 6. Walk the lights.
    const bool dropOthers = (flags & kForwardDropNonPixelLights) != 0;
    const bool noAutomaticPixel = (flags & kForwardNoAutomaticPixelLights) != 0;
    // Index in entries of the automatic light that took the last per-pixel slot; -1 while there is
    // none.
    int32_t transition = -1;
    if ((flags & kForwardNoAdditionalLights) == 0)
    {
        for (int32_t i = 0; i < count; ++i)
        {
            const int32_t index = entries[i].lightIndex;
            // The main light has its own place in the header, so listing it again would light the
            // object with it twice.
            if (main != nullptr && index == 0)
                continue;
            const CulledLight& light = lights[index];
            // Without a scene-wide main light, the first suitable directional light in score order
            // takes the role. Later ones are handled like the other lights, as main is then set.
            if (main == nullptr && light.type == kLightDirectional && light.renderMode != kLightRenderNotImportant && !light.hasCookie)
            {
                main = &light;
                continue;
            }
            // When per-pixel lights are allowed here, an important light gets in even past the
            // limit, yet it still uses up a slot: with a limit of 4 and two important lights
            // first, two automatic ones follow.
            const bool perPixel = !noAutomaticPixel && (light.renderMode == kLightRenderImportant ||
                                                         (light.renderMode == kLightRenderAuto && built.additionalCount < settings.pixelLightLimit));
            if (perPixel)
            {
                built.AddAdditional(&light);
                // additionalCount only grows, so it equals the limit after one addition at most
                // and transition is set no more than once.
                if (built.additionalCount == settings.pixelLightLimit && light.renderMode != kLightRenderImportant)
                    transition = i;
            }
            else if (!dropOthers)
            {
                // Directional lights go to the SH because the base pass sends just a position for
                // each vertex slot. Once the four slots are full, further local lights go there as
                // well.
                if (light.type == kLightDirectional || built.vertexCount >= kMaxForwardVertexLights)
                    AddLightToSH(header.sh, light, node.worldBounds, 1.0f);
                else
                    built.vertex[built.vertexCount++] = &light;
            }
        }

        // 7. The transition light fades between per-pixel and the lower-quality lighting.
        bool vertexFellOff = false;
        // The fade needs a neighbour on both sides, so the first and the last entry never fade.
        if (transition > 0 && transition < count - 1)
        {
            const float below = entries[transition + 1].importance;
            const float above = entries[transition - 1].importance;
            if (above - below < kFadeScoreGap)
            {
                const float fade = ForwardLightFade(above, entries[transition].importance, below);
                header.lastAdditiveFade = fade;
                if (!dropOthers)
                {
                    const CulledLight& light = lights[entries[transition].lightIndex];
                    if (light.type == kLightDirectional)
                    {
                        // The SH receive what the per-pixel share leaves: a fade of 0.7 puts 0.3
                        // of the light here.
                        AddLightToSH(header.sh, light, node.worldBounds, 1.0f - fade);
                    }
                    else
                    {
                        vertexFellOff = built.vertexCount == kMaxForwardVertexLights;
                        // The transition light is also listed as a vertex light, in slot 0,
                        // because SetupForwardBaseLights applies 1 - lastAdditiveFade to that
                        // slot. The others move back by one; with four present, the last drops out
                        // to keep the limit.
                        const int32_t kept = std::min(built.vertexCount, kMaxForwardVertexLights - 1);
                        for (int32_t v = kept; v > 0; --v)
                            built.vertex[v] = built.vertex[v - 1];
                        built.vertex[0] = &light;
                        built.vertexCount = kept + 1;
                    }
                }
            }
        }

        // 8. The last vertex light fades towards the SH.
        if (built.vertexCount > 0)
        {
            // Finds the list entry of the last vertex light. Take four per-pixel lights from
            // entries 0 to 3 and vertex lights from entries 4 to 7, with no main light in the
            // list: after the transition light pushes out entry 7, the last one left is entry 6,
            // which is 4 + 4 - 1 - 1.
            const int32_t j = built.additionalCount + built.vertexCount - 1 - (vertexFellOff ? 1 : 0);
            if (j > 0 && j < count - 1 && entries[j - 1].importance - entries[j + 1].importance < kFadeScoreGap)
                header.lastVertexFade = ForwardLightFade(entries[j - 1].importance, entries[j].importance, entries[j + 1].importance);
        }
    }

    // 9. The node's probe SH, and every light's baked occlusion (full without probe lighting).
    if (probeLighting)
        AddNodeProbeSH(probes, node, header.probeMode, header.sh);
    header.mainLight = main;
    // The main light is not in the listed arrays, so its baked occlusion travels in the header and
    // later scales its colour.
    header.mainLightFade = main != nullptr ? NodeLightOcclusion(probes, node, *main, occlusionBias) : 1.0f;
    header.additiveLightCount = built.additionalCount;
    header.vertexLightCount = built.vertexCount;
    const int32_t listedCount = built.additionalCount + built.vertexCount;
    dynamic_array<const CulledLight*> listed(kMemTempAlloc);
    dynamic_array<float> occlusion(size_t(listedCount), 1.0f, kMemTempAlloc);
    listed.reserve(size_t(listedCount));
    // Per-pixel lights come first and vertex lights after them; SetupForwardBaseLights finds
    // vertex light i at additiveLightCount + i.
    for (int32_t i = 0; i < built.additionalCount; ++i)
        listed.push_back(built.GetAdditional(i));
    for (int32_t i = 0; i < built.vertexCount; ++i)
        listed.push_back(built.vertex[i]);
    for (int32_t i = 0; i < listedCount; ++i)
        occlusion[size_t(i)] = NodeLightOcclusion(probes, node, *listed[size_t(i)], occlusionBias);
    return buffer.Append(header, listed.data(), occlusion.data());
}

// Each case builds a matrix that works in light space, and worldToLocal is applied before it. A
// directional light without a cookie, or an unhandled type, returns early and leaves the built-in
// matrix as it was.
void SetLightMatrix(const CulledLight& culled)
{
    const SharedLightData& light = *culled.light;
    Matrix4x4f m;
    switch (culled.type)
    {
        case kLightPoint:
            // Dividing by the range puts the edge of the light at length 1: with range 10, a point
            // 5 units away ends up at length 0.5.
            m.SetScale(Vector3f(1.0f / light.range, 1.0f / light.range, 1.0f / light.range));
            break;
        case kLightSpot:
        {
            Matrix4x4f projection;
            projection.Get(3, 0) = 0.0f;
            projection.Get(3, 1) = 0.0f;
            // Makes w grow with depth, so that dividing by w projects along the cone. With range
            // 10 and cotangent 1, a point at x 5 and z 5 gets x 0.5 and w 1. Only the fourth row
            // is written here; the other three come from the matrix constructor.
            projection.Get(3, 2) = 2.0f / light.spotCotangent;
            projection.Get(3, 3) = 0.0f;
            Matrix4x4f scale;
            scale.SetScale(Vector3f(1.0f / light.range, 1.0f / light.range, 1.0f / light.range));
            MultiplyMatrices4x4(projection, scale, m);
            break;
        }
        case kLightDirectional:
        {
            if (!culled.hasCookie)
                return;
            const float s = 1.0f / light.cookieSize;
            Matrix4x4f translate, scale;
            translate.SetTranslate(Vector3f(0.5f, 0.5f, 0.0f));
            scale.SetScale(Vector3f(s, s, 0.0f));
            // The scale acts first and the shift second, which centres the cookie on the light's
            // axis: with a cookie size of 10, x from -5 to 5 becomes 0 to 1. Depth is flattened to
            // 0.
            MultiplyMatrices4x4(translate, scale, m);
            break;
        }
        default:
            return;
    }
    Matrix4x4f worldToLight;
    MultiplyMatrices4x4(m, light.worldToLocal, worldToLight);
    SetBuiltinMatrix(ForwardShaderNameTable().worldToLight, worldToLight);
}

// Clearing first leaves at most one of the light type keywords on, whichever light was set up
// before.
void SetLightKeywords(const CulledLight& light, ShaderKeywordSet& keywords)
{
    const ForwardShaderNames& n = ForwardShaderNameTable();
    ClearLightKeywords(keywords);
    switch (light.type)
    {
        case kLightSpot:
            // A spot light has one keyword with or without a cookie, since SetLightColorAndTexture
            // falls back to the default spot texture.
            keywords.Enable(n.keywordSpot);
            break;
        case kLightDirectional:
            keywords.Enable(light.hasCookie ? n.keywordDirectionalCookie : n.keywordDirectional);
            break;
        case kLightPoint:
            keywords.Enable(light.hasCookie ? n.keywordPointCookie : n.keywordPoint);
            break;
        default:
            break;
    }
}

void SetLightColorAndTexture(const CulledLight& light, ShaderPassContext& context, const ShaderTextureSource* cookie,
                             const ShaderTextureSource* defaultSpot, const ShaderTextureSource* defaultPoint, float scale)
{
    const ForwardShaderNames& n = ForwardShaderNameTable();
    SetBuiltinVector(n.lightColor0, LightColorToVector(light.light->gpuData.color, scale));
    const ShaderTextureSource* texture = nullptr;
    switch (light.type)
    {
        case kLightSpot:
            texture = cookie != nullptr ? cookie : defaultSpot;
            break;
        case kLightDirectional:
            texture = cookie;
            break;
        case kLightPoint:
            texture = cookie != nullptr ? cookie : defaultPoint;
            break;
        default:
            break;
    }
    // With no texture to bind, as for a directional light without a cookie, the property keeps
    // whatever it held.
    if (texture == nullptr)
        return;
    ShaderTexturePropertyName name(n.lightTexture0);
    context.properties.SetTexture(name, texture);
}

// The keywords follow light.hasCookie while the texture follows the cookie argument, so the caller
// has to pass the two in agreement.
void SetupLightPass(const CulledLight& light, ShaderPassContext& context, const ShaderTextureSource* cookie,
                    const ShaderTextureSource* defaultSpot, const ShaderTextureSource* defaultPoint, float scale)
{
    const SharedLightData& data = *light.light;
    // The w component tells the two cases apart: 0 marks a direction towards the light, 1 a
    // position. A light shining along (0, -1, 0) is stored as (0, 1, 0, 0).
    if (light.type == kLightDirectional)
    {
        const Vector3f f = data.GetForward();
        SetBuiltinVector(ForwardShaderNameTable().worldSpaceLightPos0, Vector4f(-f.x, -f.y, -f.z, 0.0f));
    }
    else
    {
        const Vector3f p = data.GetPosition();
        SetBuiltinVector(ForwardShaderNameTable().worldSpaceLightPos0, Vector4f(p.x, p.y, p.z, 1.0f));
    }
    SetLightMatrix(light);
    SetLightKeywords(light, context.keywords);
    SetLightColorAndTexture(light, context, cookie, defaultSpot, defaultPoint, scale);
}

void SetupForwardBaseLights(const ForwardLightsBuffer& buffer, int32_t offset, ShaderPassContext& context,
                            const ShaderTextureSource* defaultSpot, const ShaderTextureSource* defaultPoint)
{
    const ForwardShaderNames& n = ForwardShaderNameTable();
    const ForwardLightsBlock& block = buffer.GetBlock(offset);
    const CulledLight* const* listed = buffer.GetLights(offset);
    const float* occlusion = buffer.GetOcclusion(offset);

    // 1. Vertex lights.
    const int32_t vertexCount = std::min(block.vertexLightCount, kMaxForwardVertexLights);
    if (vertexCount > 0)
    {
        Vector4f x, y, z, atten(1, 1, 1, 1);
        // All four slots are written even when fewer lights exist, so an unused slot does not keep
        // the colour of an object drawn earlier.
        for (int32_t i = 0; i < kMaxForwardVertexLights; ++i)
        {
            Vector4f color;
            if (i < vertexCount)
            {
                const int32_t slot = block.additiveLightCount + i;
                const SharedLightData& light = *listed[slot]->light;
                const Vector3f p = light.GetPosition();
                x[i] = p.x;
                y[i] = p.y;
                z[i] = p.z;
                // The same falloff factor as in AddLightToSH, with the range folded in: range 10
                // gives 0.25, to be multiplied by the squared distance.
                atten[i] = 25.0f / (light.gpuData.range * light.gpuData.range);
                float fade = 1.0f;
                // Complements the per-pixel share of a transition light listed in slot 0: a
                // lastAdditiveFade of 0.7 leaves 0.3 for its vertex copy. This test comes first,
                // so a single vertex light that meets both conditions takes this fade and not
                // lastVertexFade.
                if (i == 0 && block.lastAdditiveFade != 1.0f)
                    fade = 1.0f - block.lastAdditiveFade;
                else if (i == vertexCount - 1)
                    fade = block.lastVertexFade;
                color = LightColorToVector(light.gpuData.color, occlusion[slot] * fade);
            }
            SetBuiltinVector(n.lightColor[i], color);
        }
        SetBuiltinVector(n.lightPosX, x);
        SetBuiltinVector(n.lightPosY, y);
        SetBuiltinVector(n.lightPosZ, z);
        SetBuiltinVector(n.lightAtten4, atten);
        context.keywords.Enable(n.keywordVertexLight);
    }
    else
    {
        context.keywords.Disable(n.keywordVertexLight);
    }

    // 2. Main light.
    const CulledLight* main = static_cast<const CulledLight*>(block.mainLight);
    if (main == nullptr)
    {
        SetBuiltinVector(n.worldSpaceLightPos0, Vector4f());
        SetBuiltinVector(n.lightColor0, Vector4f());
        return;
    }
    const Vector3f f = main->light->GetForward();
    // The main light is treated as directional, hence w is 0 and its position is not used.
    SetBuiltinVector(n.worldSpaceLightPos0, Vector4f(-f.x, -f.y, -f.z, 0.0f));
    SetLightMatrix(*main);
    SetLightKeywords(*main, context.keywords);
    const ShaderTextureSource* cookie = main->hasCookie ? main->light->cookie : nullptr;
    SetLightColorAndTexture(*main, context, cookie, defaultSpot, defaultPoint, block.mainLightFade);
}

// Works in view space, unlike the base pass, which sends world-space positions; view must
// therefore be the matrix of the camera being drawn.
void SetupVertexLitLights(const ForwardLightsBuffer& buffer, int32_t offset, const Matrix4x4f& view, ShaderKeywordSet& keywords)
{
    const ForwardShaderNames& n = ForwardShaderNameTable();
    const ForwardLightsBlock& block = buffer.GetBlock(offset);
    const CulledLight* const* listed = buffer.GetLights(offset);
    const float* occlusion = buffer.GetOcclusion(offset);
    const int32_t count = std::min(block.additiveLightCount + block.vertexLightCount, kMaxVertexLitLights);
    bool anySpot = false, anyLocal = false;
    for (int32_t i = 0; i < kMaxVertexLitLights; ++i)
    {
        // Unused slots are overwritten too, with a default colour and a plain direction along z,
        // so that lights of a previous object do not linger.
        if (i >= count)
        {
            SetBuiltinVector(n.lightColor[i], Vector4f());
            SetBuiltinVector(n.lightPosition[i], Vector4f(0, 0, 1, 0));
            continue;
        }
        const CulledLight& culled = *listed[i];
        const SharedLightData& light = *culled.light;
        const LightGpuData& gpu = light.gpuData;
        const float s = culled.fade * occlusion[i];
        SetBuiltinVector(n.lightColor[i], Vector4f(gpu.color.r * s, gpu.color.g * s, gpu.color.b * s, 1.0f));
        // A direction is transformed without the view's translation, while the position below
        // needs it; hence the two different multiply calls.
        const Vector3f forward = view.MultiplyVector3(light.GetForward());
        if (culled.type == kLightDirectional)
        {
            SetBuiltinVector(n.lightPosition[i], Vector4f(-forward.x, -forward.y, -forward.z, 0.0f));
        }
        else
        {
            const Vector3f p = view.MultiplyPoint3(light.GetPosition());
            SetBuiltinVector(n.lightPosition[i], Vector4f(p.x, p.y, p.z, 1.0f));
            anyLocal = true;
        }
        const float range2 = gpu.range * gpu.range;
        if (culled.type == kLightSpot)
        {
            anySpot = true;
            const float a = light.spotAngle * float(M_PI) / 180.0f;
            // spotAngle is the full cone in degrees, so a / 2 is the outer edge and a / 4 lies
            // halfway to it. At 60 degrees the cosines are about 0.866 and 0.966, and the factor 1
            // / (c4 - c2) is about 10. An angle of 0 makes both cosines 1, and the factor falls
            // back to 1 instead of dividing by zero.
            const float c4 = std::cos(a / 4.0f), c2 = std::cos(a / 2.0f);
            SetBuiltinVector(n.spotDirection[i], Vector4f(-forward.x, -forward.y, -forward.z, 0.0f));
            SetBuiltinVector(n.lightAtten[i], Vector4f(c2, c4 != c2 ? 1.0f / (c4 - c2) : 1.0f, 25.0f / range2, range2));
        }
        else
        {
            SetBuiltinVector(n.spotDirection[i], Vector4f(0, 0, 1, 0));
            // Minus one is the cosine of 180 degrees, so as a cone limit it shuts out no
            // direction.
            SetBuiltinVector(n.lightAtten[i], Vector4f(-1, 1, 25.0f / range2, range2));
        }
    }
    SetBuiltinVector(n.vertexLightParams, Vector4f(float(count), 0, 1, 0));
    ClearLightKeywords(keywords);
    // One keyword covers the whole list, so a spot light takes precedence over point lights. A
    // list with only directional lights, or an empty one, enables neither.
    if (anySpot)
        keywords.Enable(n.keywordSpot);
    else if (anyLocal)
        keywords.Enable(n.keywordPoint);
}

// Position and size are rounded separately. A rectangle (0.25, 0.5, 0.5, 0.25) in an 800 by 600
// viewport at (100, 50) becomes (300, 350, 400, 150) with offset set and (200, 300, 400, 150)
// without.
Rectf LightRectToPixels(const Rectf& rect, const Rectf& viewport, bool offset)
{
    float x = rect.x * viewport.width, y = rect.y * viewport.height;
    if (offset)
    {
        x += viewport.x;
        y += viewport.y;
    }
    return Rectf(std::round(x), std::round(y), std::round(rect.width * viewport.width), std::round(rect.height * viewport.height));
}

namespace
{
// The casts cut off fractions, which loses nothing here: the callers pass values that
// LightRectToPixels has already rounded.
RectInt ScissorRectToInt(const Rectf& r)
{
    RectInt out;
    out.x = int32_t(r.x);
    out.y = int32_t(r.y);
    out.width = int32_t(r.width);
    out.height = int32_t(r.height);
    return out;
}
} // namespace

void SetLightScissor(const Rectf rects[2], bool useActiveEye, const Rectf& viewport, bool offset, int32_t width, GfxDevice& device)
{
    const int32_t stereoMode = device.GetRenderState().singlePassStereo;
    if (stereoMode != 0)
    {
        float minX = 0, minY = 0, maxX = 0, maxY = 0;
        bool any = false;
        for (int eye = 0; eye < 2; ++eye)
        {
            const Rectf r = LightRectToPixels(rects[eye], viewport, offset);
            if (r.width < 1.0f || r.height < 1.0f)
                continue;
            // The first usable eye sets the bounds and the second widens them. Starting from the
            // zeros instead would stretch every merge to the origin. Eyes covering x 100 to 200
            // and 150 to 260 merge to 100 to 260; if neither is usable, the merged size stays 0.
            minX = any ? std::min(minX, r.x) : r.x;
            minY = any ? std::min(minY, r.y) : r.y;
            maxX = any ? std::max(maxX, r.GetXMax()) : r.GetXMax();
            maxY = any ? std::max(maxY, r.GetYMax()) : r.GetYMax();
            any = true;
        }
        Rectf merged(minX, minY, maxX - minX, maxY - minY);
        if (stereoMode == 1)
            merged.x += float(std::max(width, 1) / 2);
        const RectInt rect = ScissorRectToInt(merged);
        device.SetStereoScissorRect(rect, rect);
        return;
    }
    // The && binds tighter than the ?:, so the second rectangle is used only when useActiveEye is
    // set and the right eye is active.
    const int eye = useActiveEye && device.GetStereoActiveEye() == kStereoActiveEyeRight ? 1 : 0;
    device.SetScissorRect(ScissorRectToInt(LightRectToPixels(rects[eye], viewport, offset)));
}
