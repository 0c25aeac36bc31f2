/*
 * Draws one light's shadow map: takes a temporary render texture, waits for the header's matrices
 * job, then renders every cascade, cube face or the single spot view into it. The caster list is
 * cut into scratches, each holding a run of casters for one split. For each split RenderShadowMap
 * sets the matrices and bias, and the split's scratches go through RenderShadowMapJob to
 * DrawShadowCasters, which sorts and batches the parts. The splits share the device's built-in
 * shader values, so the bias must be written before a split's scratches run, and the light vectors
 * are saved first and restored last.
 */
#include "lighting/shadows/ShadowMapRendering.h"

#include <algorithm>
#include <cmath>

#include "camera/renderloops/PerObjectCaches.h"
#include "camera/scopes/ProjectionPlanes.h"
#include "camera/renderloops/RenderNodeBatcher.h"
#include "camera/renderloops/RenderObjectSorting.h"
#include "core/jobs/JobSystem.h"
#include "core/math/AABB.h"
#include "core/math/Intersection.h"
#include "core/memory/MemoryManager.h"
#include "gfx/device/BuiltinShaderValues.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/instancing/RenderNode.h"
#include "graphics/geometry/BillboardParams.h"
#include "graphics/formats/TextureFormat.h"
#include "graphics/rendertextures/RenderTexture.h"
#include "graphics/rendertextures/RenderTextureDesc.h"
#include "graphics/rendertextures/RenderTextureHooks.h"
#include "lighting/lights/SharedLightData.h"
#include "player/settings/BuildSettings.h"
#include "shaders/runtime/RuntimeShader.h"
#include "shaders/runtime/ShaderRuntimeServices.h"
#include "shaders/runtime/SubShader.h"

namespace
{
// Renderer kinds (packed settings bits 0-5) drawn without the normal bias: billboards and
// the other camera-facing kinds.
bool DrawsWithoutNormalBias(const RenderNode& node)
{
    const uint32_t kind = node.packedSettings & kRendererTypeMask;
    return kind >= 5 && kind <= 8;
}

// Casting mode 2 means two-sided. The answer is used twice, as the top bit of the sort key and to
// turn culling off, so both must keep using this one test.
bool IsTwoSidedCaster(const RenderNode& node)
{
    return ((node.packedSettings & kRendererShadowCastingMask) >> kRendererShadowCastingShift) == 2u;
}

// One part to draw. The two indices have different bases: casterIndex counts from the start of the
// caster array given to DrawShadowCasters, which is a scratch's own slice, while partIndex is
// absolute in the header's casterParts.
struct ShadowSortEntry
{
    uint64_t key = 0;
    uint32_t casterIndex = 0;
    uint32_t partIndex = 0;
};
static_assert(sizeof(ShadowSortEntry) == 16, "sort entries are 16 bytes");

// Built-in vectors the shadow map sets for its draws; saved before and restored after.
struct ShadowLightValues
{
    // Entry i of both arrays belongs to the same vector. A negative index means the device's
    // built-in state has no such vector, and it is then neither saved nor restored.
    int32_t indices[4];
    Vector4f saved[4];

    ShadowLightValues()
        : indices{GetBuiltinVectorIndex("_WorldSpaceLightPos0"), GetBuiltinVectorIndex("_LightPositionRange"),
                  GetBuiltinVectorIndex("_LightProjectionParams"), GetBuiltinVectorIndex("tolva_LightShadowBias")}
    {
    }
    void Save(const BuiltinShaderParamValues& values)
    {
        for (int i = 0; i < 4; ++i)
            if (indices[i] >= 0)
                saved[i] = values.vectors[indices[i]];
    }
    void Restore(BuiltinShaderParamValues& values) const
    {
        for (int i = 0; i < 4; ++i)
            if (indices[i] >= 0)
                WriteBuiltinVector(values, indices[i], saved[i]);
    }
};

// Looks the name up on every call and does nothing when the built-in vector doesn't exist.
void SetVector(GfxDevice& device, const char* name, const Vector4f& value)
{
    const int32_t index = GetBuiltinVectorIndex(name);
    if (index >= 0)
        WriteBuiltinVector(device.GetBuiltinParamValues(), index, value);
}

// Where a shadow view's billboards are seen from: the eye of its world-to-view matrix.
Vector3f ViewEyePosition(const Matrix4x4f& worldToView)
{
    // A world-to-view matrix takes the eye to the origin, so the translation of its inverse is the
    // eye: a view of an eye at (0, 0, 10) gives back (0, 0, 10). The affine inverse is enough
    // because a view matrix has no perspective row.
    Matrix4x4f viewToWorld;
    InvertMatrix4x4Affine(worldToView, viewToWorld);
    return viewToWorld.GetPosition();
}

// Null buffers are allowed and mean there is nothing to run at any event.
void RunCommandBuffers(ShadowMapCommandBuffers* buffers, ShadowMapEvent event, uint32_t mask)
{
    if (buffers != nullptr)
        buffers->Run(event, mask);
}

// The device runs a split's render jobs: after the set-up job's fence, each scratch of the
// split in order.
void RunSplitJobs(ShadowMapJobHeader& header, dynamic_array<ShadowMapJobHeaderScratch*>& scratches, int32_t split,
                  const ShaderPassContext& context, GfxDevice& device)
{
    WaitForJobCompletion(header.fence);
    for (ShadowMapJobHeaderScratch* scratch : scratches)
    {
        // The list holds the scratches of every split, so each call picks out its own.
        if (scratch->splitIndex != split)
            continue;
        // The context is copied just before drawing, not when the scratch is made, so the copy
        // includes keyword changes made since then, such as stereo being switched off. Drawing
        // then changes only the copy's keywords.
        CopyPassContextToShadowJobs(&scratch, 1, context);
        RenderShadowMapJob(*scratch, header, device);
    }
}

// Runs once per render target: once for a whole cascade atlas or spot map, but once for each face
// of a cube map.
void ClearShadowTarget(GfxDevice& device)
{
    device.Clear(7u, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f), 1.0f, 0u);
}

// The depth buffer: the header's on the renderers that can sample a deep one, else 16 bit.
int32_t ShadowDepthFormatForRenderer(int32_t renderer, int32_t headerFormat)
{
    switch (renderer)
    {
        case 2:
        case 13:
        case 18:
        case 22:
        case 23:
            return headerFormat;
        default:
            return kShadowDepthFormat16;
    }
}

// The depth bias of point and spot maps, doubled where the device asks for it.
float LocalLightShadowBias(const ShadowMapJobHeader& header) { return header.doublesShadowBias ? 2.0f * header.shadowBias : header.shadowBias; }

} // namespace

// All conditions must hold, and all are read from the header, not from the live settings. The
// result only matters to directional maps, where it multiplies the normal bias by 3.65.
bool UsesSoftShadowNormalBias(const ShadowMapJobHeader& header)
{
    return header.shadowType == kLightShadowsSoft && header.screenSpaceSoftShadows && header.tierCascades && header.buildHasShadows &&
           header.buildHasSoftShadows && !header.noSoftShadows && header.qualityShadows > 1 && header.qualityShadowDistance > 0.0f;
}

ShadowMapJobHeaderScratch* ShadowMapJobHeaderScratch::Create(bool dynamicBatching, int32_t splitIndex)
{
    ShadowMapJobHeaderScratch* scratch = TOLVA_NEW(ShadowMapJobHeaderScratch, kMemTempJobAlloc)();
    scratch->dynamicBatching = dynamicBatching;
    scratch->splitIndex = splitIndex;
    return scratch;
}

// The acquire-release decrement makes writes by other holders visible to whichever caller drops
// the last reference and deletes. The memory label must be the one Create allocated with.
void ShadowMapJobHeaderScratch::Release()
{
    if (refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        ShadowMapJobHeaderScratch* self = this;
        TOLVA_DELETE(self, kMemTempJobAlloc);
    }
}

// For a point light the split number is a cube face, 0 to 5. It must then index cubeViews and
// cubeProjections, never header.splits, which has only kMaxShadowCascades entries.
int32_t GetShadowMapSplitCount(const ShadowMapJobHeader& header)
{
    if (header.lightType == kLightDirectional)
        return header.cascadeCount;
    return header.lightType == kLightPoint ? 6 : 1;
}

// Appends the scratches split by split, with every split covering the whole caster list; which
// casters really belong to a split is decided when it is drawn. The caller owns the scratches and
// must release each one.
void CreateShadowMapScratches(const ShadowMapJobHeader& header, int32_t allowedJobs, bool dynamicBatching,
                              dynamic_array<ShadowMapJobHeaderScratch*>& out)
{
    const int32_t casterCount = int32_t(header.casters.size());
    // Rounds up, so a last partly filled group still gets a job, and asks for at least one job
    // even if none are allowed. Without casters the result is 0 and no scratch is made.
    const int32_t jobs = std::min(std::max(allowedJobs, 1), (casterCount + kShadowCastersPerJob - 1) / kShadowCastersPerJob);
    if (jobs <= 0)
        return;
    const int32_t splits = GetShadowMapSplitCount(header);
    const int32_t perJob = casterCount / jobs;
    for (int32_t split = 0; split < splits; ++split)
        for (int32_t job = 0; job < jobs; ++job)
        {
            ShadowMapJobHeaderScratch* scratch = ShadowMapJobHeaderScratch::Create(dynamicBatching, split);
            const int32_t first = job * perJob;
            // The last job takes the remainder of the division: 10 casters in 3 jobs are split 3,
            // 3 and 4.
            const int32_t count = job == jobs - 1 ? casterCount - first : perJob;
            scratch->casters.assign(header.casters.begin() + first, header.casters.begin() + first + count);
            out.push_back(scratch);
        }
}

// Gives each scratch its own context with stereo instancing and multiview off, whatever the caller
// has enabled, because a shadow map is not drawn per eye. The source context is left as it was.
void CopyPassContextToShadowJobs(ShadowMapJobHeaderScratch* const* scratches, int32_t count, const ShaderPassContext& context)
{
    const int32_t instancing = ShaderKeywordMap::GetOrCreateKeyword("STEREO_INSTANCING_ON");
    const int32_t multiview = ShaderKeywordMap::GetOrCreateKeyword("STEREO_MULTIVIEW_ON");
    for (int32_t i = 0; i < count; ++i)
    {
        ShaderPassContext& copy = scratches[i]->passContext;
        copy.CopyFrom(context);
        copy.keywords.Disable(instancing);
        copy.keywords.Disable(multiview);
        copy.applyFlag = false;
    }
}

// Entries are sorted by ascending key, so two-sided casters come last and the cull mode changes at
// most once within a list. After that, parts with the same shader and batching key end up side by
// side, which lets them batch.
uint64_t MakeShadowCasterSortKey(const RenderNode& node, const ShadowCasterPart& part, const Matrix4x4f& lightViewProjection)
{
    // 63: two-sided; 62-40: the shader; 39-24: the batching key; 23-0: the node's own sort
    // value, or else the depth of its centre in the light's clip space (0-16383) plus the
    // sub-mesh times 65536.
    uint64_t key = IsTwoSidedCaster(node) ? (uint64_t(1) << 63) : 0u;
    const uint32_t shaderID = part.shader != nullptr ? uint32_t(part.shader->GetShaderInstanceID()) : 0u;
    // Only the low 23 bits of the ID fit. Two shaders that collide here merely sort together,
    // since drawing takes the shader from the part and not from the key.
    key |= uint64_t(shaderID & 0x7FFFFFu) << 40;
    // The cast to 16 bits comes before widening, so a negative key can't spread into the shader
    // bits above.
    key |= uint64_t(uint16_t(node.batchKey)) << 24;
    const int32_t own = node.GetOwnSortValue();
    // Zero counts as a valid own value. It replaces both depth and sub-mesh, so the parts of such
    // a node get equal low bits.
    if (own >= 0)
        return key | (uint32_t(own) & 0xFFFFFFu);
    const Vector3f& c = node.worldBounds.center;
    float clip[4] = {};
    const float in[4] = {c.x, c.y, c.z, 1.0f};
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k)
            clip[r] += lightViewProjection.Get(r, k) * in[k];
    // A w near zero would blow up the division, so the depth becomes 0. The clamp keeps centres
    // outside the depth range from going negative or spilling into the sub-mesh bits.
    float depth = std::fabs(clip[3]) > 1e-7f ? clip[2] / clip[3] : 0.0f;
    depth = std::clamp(depth, 0.0f, 1.0f);
    // Sub-mesh outranks depth: depth 0.5 in sub-mesh 2 gives 8191 + 131072 = 139263. The mask
    // below keeps 24 bits, so sub-mesh 256 wraps to the same value as 0; that affects the order
    // only.
    const uint32_t low = uint32_t(depth * 16383.0f) + uint32_t(part.subMeshIndex) * 65536u;
    return key | (low & 0xFFFFFFu);
}

// Draws the casters whose mask has the split's bit, one sort entry per part. perCasterMasks runs
// parallel to casters and replaces their cascadeMask; null means use cascadeMask. The bias vector
// of the split must already be in the device's built-in values.
void DrawShadowCasters(int32_t split, const ShadowMapJobHeader& header, ShaderPassContext& context, const ShadowCasterRecord* casters,
                       int32_t casterCount, bool dynamicBatching, const uint8_t* perCasterMasks, GfxDevice& device)
{
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();

    Matrix4x4f viewProjection;
    // Needed for the depth in the sort key. Cube faces have no ShadowSplitData, so their matrix is
    // multiplied here.
    if (header.lightType == kLightPoint)
        MultiplyMatrices4x4(header.cubeProjections[split], header.cubeViews[split], viewProjection);
    else
        viewProjection = header.splits[split].viewProjection;

    dynamic_array<ShadowSortEntry> entries(kMemTempAlloc);
    const uint32_t bit = 1u << split;
    for (int32_t i = 0; i < casterCount; ++i)
    {
        const ShadowCasterRecord& caster = casters[i];
        const uint32_t mask = perCasterMasks != nullptr ? perCasterMasks[i] : caster.cascadeMask;
        if ((mask & bit) == 0)
            continue;
        const RenderNode& node = header.casterNodes[caster.nodeIndex];
        for (int32_t p = caster.firstPart; p < caster.endPart; ++p)
            entries.push_back(ShadowSortEntry{MakeShadowCasterSortKey(node, header.casterParts[size_t(p)], viewProjection), uint32_t(i),
                                              uint32_t(p)});
    }
    IntroSort(entries.begin(), entries.end(), [](const ShadowSortEntry& a, const ShadowSortEntry& b) { return a.key < b.key; });
    // Counts parts, not casters, and includes parts that the loop below skips for lack of a usable
    // pass.
    device.GetFrameStats().draw.shadowCasters += int32_t(entries.size());

    if (!entries.empty())
    {
        device.SetGlobalDepthBias(1.0f, 1.0f);
        RenderNodeBatcher batcher(device, &context, header.casterNodes, dynamicBatching, true);
        const int32_t biasIndex = GetBuiltinVectorIndex("tolva_LightShadowBias");
        const int32_t fadeIndex = GetBuiltinVectorIndex("tolva_LODFade");
        const Vector4f fullBias = biasIndex >= 0 ? device.GetBuiltinParamValues().vectors[biasIndex] : Vector4f();
        Vector4f noNormalBias = fullBias;
        // The z component carries the normal bias. Point and spot maps set it to 0 already, so
        // only directional maps differ between the two vectors.
        noNormalBias.z = 0.0f;
        // None of these starting values can occur in an entry (the fade kind is -1, 0 or 1), so
        // the first entry always sets every state.
        int32_t lastBiasChoice = -1;
        int32_t lastTwoSided = -1;
        int32_t lastFadeKind = 2;
        const void* lastNodeData = nullptr;
        for (const ShadowSortEntry& entry : entries)
        {
            const ShadowCasterRecord& caster = casters[entry.casterIndex];
            const RenderNode& node = header.casterNodes[caster.nodeIndex];
            const ShadowCasterPart& part = header.casterParts[size_t(entry.partIndex)];
            const int32_t fadeKind = node.lodFade == 0.0f ? 0 : (node.lodFade < 0.0f ? -1 : 1);
            const int32_t biasChoice = DrawsWithoutNormalBias(node) ? 1 : 0;
            const int32_t twoSided = IsTwoSidedCaster(node) ? 1 : 0;
            // Parts already queued were added under the old fade and bias values, so they must be
            // drawn before those values are overwritten below.
            if (node.customData != lastNodeData || fadeKind != lastFadeKind || biasChoice != lastBiasChoice)
                batcher.Flush();
            if (fadeIndex >= 0)
                WriteBuiltinVector(batcher.GetBuiltinValues(), fadeIndex, LODFadeCache::MakeFadeVector(node.lodFade));
            SetLODFadeKeywords(context.keywords, fadeKind);
            if (biasChoice != lastBiasChoice && biasIndex >= 0)
                WriteBuiltinVector(batcher.GetBuiltinValues(), biasIndex, biasChoice != 0 ? noNormalBias : fullBias);
            if (twoSided != lastTwoSided)
                device.SetForceCullMode(twoSided != 0 ? 0 : -1);
            // Recorded before the checks that may skip the part, because the device and keywords
            // have already changed by then even if this entry draws nothing.
            lastNodeData = node.customData;
            lastFadeKind = fadeKind;
            lastBiasChoice = biasChoice;
            lastTwoSided = twoSided;
            RuntimeShader* runtime = part.shader != nullptr ? part.shader->GetRuntimeShader() : nullptr;
            if (runtime == nullptr || part.material == nullptr || part.subShaderIndex >= runtime->GetSubShaderCount())
                continue;
            int32_t passIndex = 0;
            ShaderPass* casterPass = part.shader->GetShadowCasterPassToUse(part.subShaderIndex, passIndex);
            if (casterPass == nullptr)
                continue;
            // An odd number of negative scale axes mirrors the mesh and reverses its winding, so
            // the sign has to be set for each node before its pass is applied.
            RenderNodeBatcher::SetWorldTransformSign(batcher.GetBuiltinValues(), node.HasOddNegativeScale());
            batcher.ApplyShaderPass(context, *part.material, part.shader, *casterPass, passIndex, 0, false);
            batcher.Add(RenderNodeReference{uint32_t(caster.nodeIndex), uint32_t(part.subMeshIndex)});
        }
        // Draws what is still queued, and must come before the bias is put back.
        batcher.Flush();
        // The next scratch of the same split reads its full bias from these values. If they were
        // left as a billboard set them, its casters would lose their normal bias.
        if (biasIndex >= 0)
            WriteBuiltinVector(device.GetBuiltinParamValues(), biasIndex, fullBias);
    }
    // Runs even when nothing was drawn, so every call leaves the view and world matrices as found
    // and the depth bias, cull mode and instancing keyword at their neutral state.
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
    device.SetGlobalDepthBias(0.0f, 0.0f);
    device.SetForceCullMode(-1);
    context.keywords.Disable(ShaderKeywordMap::GetOrCreateKeyword("INSTANCING_ON"));
}

// Builds the caster masks that suit the light type and draws the scratch's single split. Wireframe
// is off meanwhile, since it would write depth only along triangle edges and leave holes in the
// shadows.
void RenderShadowMapJob(ShadowMapJobHeaderScratch& scratch, const ShadowMapJobHeader& header, GfxDevice& device)
{
    const bool wireframe = device.GetWireframe();
    device.SetWireframe(false);
    const int32_t count = int32_t(scratch.casters.size());
    if (header.lightType == kLightPoint)
    {
        // Only the casters inside the face's frustum.
        Matrix4x4f viewProjection;
        // cascadeMask has a bit per cascade and says nothing about cube faces, so each caster's
        // bounds are tested against this face's frustum. A caster that straddles an edge passes
        // for several faces and is drawn in each.
        MultiplyMatrices4x4(header.cubeProjections[scratch.splitIndex], header.cubeViews[scratch.splitIndex], viewProjection);
        Plane planes[6];
        ExtractProjectionPlanes(viewProjection, planes);
        dynamic_array<uint8_t> masks(kMemTempAlloc);
        masks.resize_uninitialized(size_t(count));
        const uint8_t faceBit = uint8_t(1u << scratch.splitIndex);
        for (int32_t i = 0; i < count; ++i)
            masks[size_t(i)] = IntersectAABBFrustum(*scratch.casters[size_t(i)].bounds, planes) ? faceBit : 0u;
        DrawShadowCasters(scratch.splitIndex, header, scratch.passContext, scratch.casters.data(), count, scratch.dynamicBatching,
                          masks.data(), device);
    }
    else if (header.lightType == kLightDirectional)
        DrawShadowCasters(scratch.splitIndex, header, scratch.passContext, scratch.casters.data(), count, scratch.dynamicBatching,
                          nullptr, device);
    else
    {
        // Spot maps draw every caster.
        dynamic_array<uint8_t> all(kMemTempAlloc);
        // Spot maps use split 0, so a mask of 1 selects every caster whatever its cascadeMask
        // holds.
        all.resize_initialized(size_t(count), uint8_t(1));
        DrawShadowCasters(0, header, scratch.passContext, scratch.casters.data(), count, scratch.dynamicBatching, all.data(), device);
    }
    device.SetWireframe(wireframe);
}

// Returns the map still taken from the pool, or null if no texture could be had. Both failures
// return before any device state or built-in value is changed.
RenderTexture* RenderShadowMap(ShadowMapJobHeader& header, ShaderPassContext& context, uint32_t textureFlags,
                               ShadowMapCommandBuffers* commandBuffers)
{
    GfxDevice& device = GetGfxDevice();
    RenderTextureDesc desc;
    desc.width = header.width;
    desc.height = header.height;
    desc.colorFormat = header.renderTextureFormat;
    desc.depthFormat = ShadowDepthFormatForRenderer(int32_t(device.GetRenderer()), header.depthFormat);
    desc.dimension = header.cube ? 4 : 2;
    // Zero keeps the descriptor's default flags.
    if (textureFlags != 0)
        desc.flags = textureFlags;
    if (header.renderTextureFormat == kRTFormatShadowMap &&
        (header.shadowCompareAlways || header.tierCascades || header.shadowType == kLightShadowsSoft))
        desc.shadowSamplingMode = 0;
    TemporaryRenderTexturePool& pool = GetTemporaryRenderTexturePool();
    RenderTexture* map = pool.GetTempBuffer(desc);
    if (map == nullptr)
        return nullptr;
    map->SetName("Shadowmap");
    // A pooled texture may already be created. If creation fails, it goes back to the pool so that
    // it isn't leaked.
    if (!map->IsCreated() && !map->Create())
    {
        pool.ReleaseTempBuffer(map);
        return nullptr;
    }

    // The caster lists, light position and split matrices used from here on are filled by the job,
    // so none of that work may move above this wait.
    WaitForJobCompletion(header.fence);

    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    ShadowLightValues saved;
    saved.Save(values);
    const Vector3f& position = header.lightPosition;
    const Vector3f& direction = header.lightDirection;
    // The w component tells the two cases apart: 0 with a direction, 1 with a position.
    if (header.lightType == kLightDirectional)
        SetVector(device, "_WorldSpaceLightPos0", Vector4f(direction.x, direction.y, direction.z, 0.0f));
    else if (header.lightType == kLightPoint)
    {
        const float far = header.range * 1.01f;
        // The near plane is 1% of the range, at most 0.1, but never below the light's own near
        // plane. Range 10 with a near plane of 0.2 gives near 0.2 and far 10.1.
        const float near = std::max(header.shadowNearPlane, std::min(header.range * 0.01f, 0.1f));
        SetVector(device, "_LightPositionRange", Vector4f(position.x, position.y, position.z, header.range > 0.0f ? 1.0f / header.range : 0.0f));
        // The first two terms map view depth so that near becomes 0 and far becomes 1. For near
        // 0.2 and far 10.1 they are about -1.020 and -0.204.
        SetVector(device, "_LightProjectionParams", Vector4f(far / (near - far), near * far / (near - far), header.shadowBias, 0.97f));
        SetVector(device, "_WorldSpaceLightPos0", Vector4f(position.x, position.y, position.z, 1.0f));
        // Set once for all six faces, unlike the cascade bias, which depends on each split's
        // projection and texel size.
        SetVector(device, "tolva_LightShadowBias", Vector4f(LocalLightShadowBias(header), 0.0f, 0.0f, 0.0f));
    }
    else
        SetVector(device, "_WorldSpaceLightPos0", Vector4f(position.x, position.y, position.z, 1.0f));

    dynamic_array<ShadowMapJobHeaderScratch*> scratches(kMemTempJobAlloc);
    const BuildSettings* build = GetBuildSettings();
    CreateShadowMapScratches(header, device.GetRenderJobCount(), build == nullptr || build->enableDynamicBatching, scratches);

    // Shadow maps are drawn once, not per eye: stereo is off for the duration.
    const int32_t stereoMode = device.GetRenderState().singlePassStereo;
    const char* const stereoKeywords[4] = {nullptr, "TOLVA_SINGLE_PASS_STEREO", "STEREO_INSTANCING_ON", "STEREO_MULTIVIEW_ON"};
    // Modes outside 1 to 3 give -1, and stereo is then left alone, so the null name at index 0 is
    // never looked up.
    const int32_t stereoKeyword =
        stereoMode >= 1 && stereoMode <= 3 ? ShaderKeywordMap::GetOrCreateKeyword(stereoKeywords[stereoMode]) : -1;
    // Remembered so that the keyword is enabled again only if the caller had it on.
    const bool stereoKeywordWasOn = stereoKeyword >= 0 && context.keywords.IsEnabled(stereoKeyword);
    if (stereoKeyword >= 0)
    {
        device.SetSinglePassStereo(0);
        context.keywords.Disable(stereoKeyword);
    }
    // Billboards turn towards each shadow view by the camera's own rule; the camera's values
    // are put back after the views.
    BillboardParamsScope billboards;
    billboards.Begin(context.keywords, values);

    const bool savedInvert = device.GetInvertProjectionMatrix();
    device.SetInvertProjectionMatrix(header.lightType == kLightPoint);
    uint32_t lightMask = kShadowPassSpot;

    if (header.lightType == kLightDirectional)
    {
        lightMask = kShadowPassAllCascades;
        RenderTexture::SetActive(map);
        ClearShadowTarget(device);
        RunCommandBuffers(commandBuffers, kShadowEventBeforeShadowMap, kShadowPassAllCascades);
        const bool softBias = UsesSoftShadowNormalBias(header);
        // Numbers the atlas tiles row by row, and also advances past invalid splits so that tile
        // and cascade stay matched. In a 2 by 2 atlas, cascade 2 is row 1, column 0.
        int32_t m = 0;
        for (int32_t row = 0; row < header.atlasRows; ++row)
            for (int32_t column = 0; column < header.atlasColumns; ++column, ++m)
            {
                const ShadowSplitData& split = header.splits[m];
                if (!split.valid)
                    continue;
                device.SetProjectionMatrix(split.projection);
                device.SetViewMatrix(split.worldToView);
                billboards.Set(false, split.worldToView, ViewEyePosition(split.worldToView));
                // Read back from the device after the projection is set, because the device's own
                // form may differ in sign or scale. In an orthographic projection this element is
                // the depth change per unit of distance, so it turns the bias into map depth with
                // the right sign.
                const float p22 = device.GetDeviceProjectionMatrix().Get(2, 2);
                // The bias is in texels and is scaled by the larger texel side below: 0.4 with
                // texels of 0.02 gives 0.008, or 0.0292 with the soft factor.
                const float normalBias = header.shadowNormalBias * (softBias ? 3.65f : 1.0f);
                SetVector(device, "tolva_LightShadowBias",
                          Vector4f(-header.shadowBias * p22, 1.0f, normalBias * std::max(split.texelSizeX, split.texelSizeY), 0.0f));
                const RectInt viewport(column * header.splitWidth, row * header.splitHeight, header.splitWidth, header.splitHeight);
                device.SetViewport(viewport);
                // A single cascade leaves a one-texel border undrawn, so its edge keeps the
                // cleared value: a 2048 tile is drawn from 1 to 2046. The clear above ran without
                // this scissor and covers the border too.
                if (header.cascadeCount == 1)
                    device.SetScissorRect(RectInt(viewport.x + 1, viewport.y + 1, viewport.width - 2, viewport.height - 2));
                RunCommandBuffers(commandBuffers, kShadowEventBeforeShadowMapPass, ShadowPassCascadeMask(m));
                RunSplitJobs(header, scratches, m, context, device);
                RunCommandBuffers(commandBuffers, kShadowEventAfterShadowMapPass, ShadowPassCascadeMask(m));
                device.DisableScissor();
            }
        billboards.End();
    }
    else if (header.lightType == kLightPoint)
    {
        lightMask = kShadowPassAllCubeFaces;
        for (int32_t face = 0; face < 6; ++face)
        {
            RenderTexture::SetActive(map, 0, face);
            ClearShadowTarget(device);
            // Fires once for the whole cube, after the first face is bound and cleared, so that
            // what the buffers draw isn't wiped.
            if (face == 0)
                RunCommandBuffers(commandBuffers, kShadowEventBeforeShadowMap, kShadowPassAllCubeFaces);
            billboards.Set(true, header.cubeViews[face], header.lightPosition);
            device.SetProjectionMatrix(header.cubeProjections[face]);
            device.SetViewMatrix(header.cubeViews[face]);
            RunCommandBuffers(commandBuffers, kShadowEventBeforeShadowMapPass, ShadowPassFaceMask(face));
            // With any casters each face has at least one scratch, so the list holds six or more;
            // otherwise it is empty. Faces without casters are still cleared and still fire their
            // events.
            if (scratches.size() >= 6)
                RunSplitJobs(header, scratches, face, context, device);
            RunCommandBuffers(commandBuffers, kShadowEventAfterShadowMapPass, ShadowPassFaceMask(face));
            billboards.End();
        }
    }
    else
    {
        RenderTexture::SetActive(map);
        ClearShadowTarget(device);
        RunCommandBuffers(commandBuffers, kShadowEventBeforeShadowMap, kShadowPassSpot);
        device.SetProjectionMatrix(header.spotProjection);
        device.SetViewMatrix(header.spotView);
        billboards.Set(false, header.spotView, ViewEyePosition(header.spotView));
        const float bias = LocalLightShadowBias(header);
        // With reversed depth, farther means smaller, so the bias changes sign to keep pushing
        // casters away from the light: 0.05 becomes -0.05.
        SetVector(device, "tolva_LightShadowBias", Vector4f(header.reversedDepth ? -bias : bias, 0.0f, 0.0f, 0.0f));
        RunCommandBuffers(commandBuffers, kShadowEventBeforeShadowMapPass, kShadowPassSpot);
        RunSplitJobs(header, scratches, 0, context, device);
        RunCommandBuffers(commandBuffers, kShadowEventAfterShadowMapPass, kShadowPassSpot);
        billboards.End();
    }

    device.SetInvertProjectionMatrix(savedInvert);
    if (stereoKeyword >= 0)
    {
        device.SetSinglePassStereo(stereoMode);
        if (stereoKeywordWasOn)
            context.keywords.Enable(stereoKeyword);
    }
    // Runs with the caller's stereo state back in place but before the light vectors are restored,
    // so these buffers still see the shadow light's values.
    RunCommandBuffers(commandBuffers, kShadowEventAfterShadowMap, lightMask);
    for (ShadowMapJobHeaderScratch* scratch : scratches)
        scratch->Release();
    saved.Restore(values);
    return map;
}
