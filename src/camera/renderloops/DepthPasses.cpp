/*
 * Gathers draw records from scene nodes or from a list of render objects, sorts them, and draws
 * them in parallel device jobs. An entry point creates a pass object on its stack, a prepare
 * method calls AddNode for each material slot or list entry, and the execute method then schedules
 * the sort and splits the records into ranges. The jobs share the pass as const and read the same
 * record array, so preparing must be complete before executing, and drawing has to wait for the
 * sort fence. Each job has its own batcher and its own copy of the shader context, so keyword
 * changes made while drawing stay out of the caller's context.
 */
#include "camera/renderloops/DepthPasses.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "camera/lighting/ShadowKeywords.h"
#include "camera/renderloops/PerObjectCaches.h"
#include "camera/renderloops/RenderNodeBatcher.h"
#include "camera/renderloops/RenderObjectSorting.h"
#include "core/memory/MemoryManager.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/instancing/RenderNode.h"
#include "gfx/shaderprops/ShaderKeywordMap.h"
#include "gfx/shaderprops/ShaderPassContext.h"
#include "graphics/quality/QualitySettings.h"
#include "player/settings/BuildSettings.h"
#include "shaders/material/SharedMaterialData.h"
#include "shaders/runtime/RuntimeShader.h"
#include "shaders/runtime/ShaderRuntimeServices.h"
#include "shaders/runtime/SubShader.h"
#include "shaders/shader/Shader.h"
#include "shaders/tags/ShaderTags.h"

namespace
{
constexpr int32_t kLastOpaqueQueue = 2500;
// One more job is allowed for each full 256 records; this limits how finely SplitDepthPassJobs
// cuts the work.
constexpr int32_t kRecordsPerJobStep = 256;
// The queue assumed when neither the material slot nor its shader gives one. It lies below
// kLastOpaqueQueue, so such a slot passes the depth pass's queue test.
constexpr int32_t kDepthGeometryQueue = 2000;
constexpr int32_t kDepthPassLightDirectional = 1;
constexpr int32_t kDepthPassShadowsHard = 1;

// Gives null when the slot has no shared data or no shader. Callers pass that on, and AddNode and
// GetReplacementSubShaderIndex both accept a null object shader.
const ShaderObject* SlotShader(const RenderNodeMaterial& slot)
{
    return slot.sharedData != nullptr && slot.sharedData->shader != nullptr ? static_cast<const ShaderObject*>(slot.sharedData->shader)
                                                                            : nullptr;
}

// A queue of zero or more on the slot overrides the shader's; a negative one means the slot has
// none. For example, a slot with -1 whose shader reports 2450 yields 2450, while a slot with 3000
// yields 3000 whatever the shader says.
int32_t SlotQueue(const RenderNodeMaterial& slot, const ShaderObject* shader)
{
    if (slot.renderQueue >= 0)
        return slot.renderQueue;
    const RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    return runtime != nullptr ? runtime->GetRenderQueue() : kDepthGeometryQueue;
}

// The node's view depth: the third row of the world-to-camera matrix on the bounds centre.
float NodeViewDepth(const Matrix4x4f& worldToCamera, const RenderNode& node)
{
    return worldToCamera.MultiplyPoint3(node.worldBounds.center).z;
}


// Keeps bits 1 to 8 of the owner value, so the result groups records but does not identify a
// material: owners 6 and 0x206 both give 3. Sorting may therefore interleave materials with equal
// keys, and RenderDepthJob compares the material pointer itself before it extends a batch.
uint32_t MaterialKey(const SharedMaterialData* material)
{
    return material != nullptr ? (uint32_t(material->ownerMaterial) >> 1) & 0xFFu : 0u;
}

// The node's sub-mesh for a material slot: first sub-mesh plus the slot, within the static
// batch's sub-meshes.
uint32_t NodeSubMesh(const RenderNode& node, int32_t materialIndex)
{
    // With a first sub-mesh of 4 and a batch count of 3, slot 1 gives 5, and slot 5 is clamped to
    // 2 and gives 6. A count of zero means no static batch; the slot is then added unclamped, and
    // the test also keeps the subtraction from wrapping around.
    uint32_t index = uint32_t(materialIndex);
    if (node.staticBatchSubMeshCount != 0)
        index = std::min<uint32_t>(index, uint32_t(node.staticBatchSubMeshCount) - 1u);
    return uint32_t(node.staticBatchFirstSubMesh) + index;
}

// The caller can only switch batching off: it also needs the build setting, and missing build
// settings count as off.
bool DynamicBatchingEnabled(bool disabled)
{
    const BuildSettings* settings = GetBuildSettings();
    return !disabled && settings != nullptr && settings->enableDynamicBatching;
}

// One device job of either pass: its range of the sorted records and its copy of the caller's
// pass context.
struct DepthOrReplacementPassScratch final : public GfxDeviceJobRecord
{
    DepthJobRange range;
    ShaderPassContext context;
    void Complete(void*) override {}
};

// Adapts a const member function to the plain function pointer that the device takes. The method
// is a template argument, so userData has to carry only the pass, and its type must be the same
// Pass that ExecuteInJobs handed over.
template<class Pass, void (Pass::*Job)(const DepthJobRange&, ShaderPassContext&) const>
void* RunPassJob(GfxDeviceJobRecord* record, void* userData)
{
    DepthOrReplacementPassScratch& scratch = static_cast<DepthOrReplacementPassScratch&>(*record);
    (static_cast<const Pass*>(userData)->*Job)(scratch.range, scratch.context);
    return nullptr;
}

// Cuts the records into ranges and gives each device job one scratch with its range and context.
// The scratches and the pointer array are locals, so jobs may use them only until this function
// returns.
template<class Pass, void (Pass::*Job)(const DepthJobRange&, ShaderPassContext&) const>
void ExecuteInJobs(const Pass& pass, int32_t recordCount, ShaderPassContext& context, int32_t parallelJobs, JobWaitHandle sorted)
{
    const std::vector<DepthJobRange> ranges = SplitDepthPassJobs(recordCount, parallelJobs);
    // Sized in full before any address is taken; growing the vector later would move the scratches
    // and leave the entries in pointers dangling.
    std::vector<DepthOrReplacementPassScratch> scratches(ranges.size());
    std::vector<GfxDeviceJobRecord*> pointers(ranges.size(), nullptr);
    for (size_t j = 0; j < ranges.size(); ++j)
    {
        scratches[j].range = ranges[j];
        // RenderDepthJob and RenderReplacementJob change keywords as they go, so jobs sharing one
        // context would overwrite each other's state.
        scratches[j].context.CopyFrom(context);
        pointers[j] = &scratches[j];
    }
    // The const is cast away only to fit the void pointer parameter; RunPassJob casts back to a
    // const Pass. The sorted fence goes along because the ranges are positions in the sorted order
    // and mean nothing before the sort is done.
    GetGfxDevice().ExecuteJobs(uint32_t(ranges.size()), &RunPassJob<Pass, Job>, pointers.data(),
                               const_cast<Pass*>(&pass), sorted);
}

int32_t InstancingKeywordIndex() { return ShaderKeywordMap::GetOrCreateKeyword("INSTANCING_ON"); }

// Depth records: by draw key, then material. Replacement records: by the node's sorting key,
// then draw key, then the higher sort priority first.
bool RecordLess(const DepthPassRecord& a, const DepthPassRecord& b)
{
    return a.key != b.key ? a.key < b.key : a.materialIndex < b.materialIndex;
}
bool RecordLess(const ReplacementPassRecord& a, const ReplacementPassRecord& b)
{
    // The node's sorting key outranks the whole draw key, so a record with sorting key 1 comes
    // before one with 2 even if its sub-shader index is higher.
    if (a.sortingKey != b.sortingKey)
        return a.sortingKey < b.sortingKey;
    if (a.key != b.key)
        return a.key < b.key;
    // Reversed on purpose: with equal keys, priority 5 is drawn before priority 2.
    return a.sortPriority > b.sortPriority;
}

// Points straight into the pass's record array without owning it. Nothing may be added to that
// array until the sort has finished, since growth could move the records away from under these
// pointers.
template<class Record>
struct RecordSortJobData
{
    Record* begin = nullptr;
    Record* end = nullptr;
    size_t count = 0;
};

// Sorts in place with the RecordLess overload for the record type, then frees the job data, which
// belongs to the job from the moment it is scheduled.
template<class Record>
void SortDepthOrReplacementRecordsJob(void* data)
{
    RecordSortJobData<Record>* job = static_cast<RecordSortJobData<Record>*>(data);
    IntroSort(job->begin, job->end, [](const Record& a, const Record& b) { return RecordLess(a, b); });
    TOLVA_DELETE(job, kMemTempJobAlloc);
}

// The fence the draw jobs wait on before they read the records.
template<class Record>
JobWaitHandle ScheduleRecordSort(Record* begin, Record* end)
{
    // Allocated rather than kept on the stack because this function can return before the job has
    // run. The job deletes it under the same memory label.
    RecordSortJobData<Record>* job = TOLVA_NEW(RecordSortJobData<Record>, kMemTempJobAlloc)();
    job->begin = begin;
    job->end = end;
    job->count = size_t(end - begin);
    JobWaitHandle fence;
    ScheduleSortJob(fence, &SortDepthOrReplacementRecordsJob<Record>, job);
    return fence;
}
} // namespace

// Packs the sort criteria from the most to the least significant bits, so one integer comparison
// orders by sub-shader, static batch, coarse depth, material and first sub-mesh in turn. Fields
// are masked to their width, so an oversized value wraps within its field and cannot spill into a
// neighbour.
uint64_t MakeDepthDrawKey(int32_t subShader, const RenderNode& node, uint32_t materialKey, float viewDepth)
{
    uint32_t depthBits = 0;
    // Copies the raw float bits, since a numeric cast would drop the fraction and change the
    // ordering. The later shift by 22 leaves the sign, the exponent and one mantissa bit: 10.0 is
    // 0x41200000 and gives 260, as does any depth from 8 up to 12, while 12.0 gives 261. Negative
    // depths have the top bit set, so they sort after positive ones, with larger magnitudes later.
    std::memcpy(&depthBits, &viewDepth, sizeof(depthBits));
    const bool batched = node.staticBatchSubMeshCount != 0;
    // Nodes outside a static batch take the field's highest value and so follow the batched ones
    // of the same sub-shader. The field holds 14 bits: index 0x4001 is stored as 1 here, and the
    // low field's 0x4001 still tells it apart from index 1.
    const uint64_t batchHigh = batched ? (uint64_t(uint32_t(node.staticBatchIndex)) & 0x3FFFu) : 0x3FFFu;
    const uint64_t batchLow = batched ? (uint64_t(uint32_t(node.staticBatchIndex)) & 0xFFFFu) : 0u;
    return (uint64_t(uint32_t(subShader) & 0xFFu) << 56) | (batchHigh << 42) | (uint64_t(depthBits >> 22) << 32) |
           (uint64_t(materialKey & 0xFFu) << 24) | (uint64_t(node.staticBatchFirstSubMesh & 0xFFu) << 16) | batchLow;
}

int32_t GetReplacementSubShaderIndex(const ShaderObject* objectShader, const SharedMaterialData* material,
                                     const ReplacementData& replacement)
{
    // Without a replacement the object draws with its own shader, and -1 reports that it has no
    // usable sub-shader.
    if (replacement.shader == nullptr)
    {
        const RuntimeShader* own = objectShader != nullptr ? objectShader->GetRuntimeShader() : nullptr;
        return own != nullptr && own->GetSubShaderCount() > 0 ? own->GetActiveSubShaderIndex() : -1;
    }
    const RuntimeShader* runtime = replacement.shader->GetRuntimeShader();
    if (runtime == nullptr || runtime->GetSubShaderCount() == 0)
        return -1;
    // Without a tag there is nothing to match, so every object gets the replacement's first
    // sub-shader.
    if (replacement.tag <= 0)
        return 0;
    // The material's own tag value takes precedence; the object shader's value is only the
    // fallback.
    ShaderTagID value = material != nullptr ? material->GetTag(replacement.tag) : kShaderTagNone;
    if (value == kShaderTagNone)
    {
        const RuntimeShader* own = objectShader != nullptr ? objectShader->GetRuntimeShader() : nullptr;
        value = own != nullptr ? own->GetTag(replacement.tag, true) : kShaderTagNone;
    }
    // An object without any value for the tag is dropped here, so that "no value" is never
    // compared with the sub-shaders' values in the loop below.
    if (value == kShaderTagNone)
        return -1;
    // The first match wins. If the object's value is Opaque and the replacement's sub-shaders
    // carry Transparent, Opaque and Opaque, the result is 1.
    for (int32_t i = 0; i < runtime->GetSubShaderCount(); ++i)
        if (runtime->GetSubShader(i).GetTag(replacement.tag) == value)
            return i;
    return -1;
}

std::vector<DepthJobRange> SplitDepthPassJobs(int32_t recordCount, int32_t parallelJobs)
{
    // 1000 records with 8 parallel jobs give min(8, 1000 / 256 + 1) = 4 jobs of 250. The outer
    // limits keep the count at one or more, so the division below cannot be by zero; zero records
    // yield a single empty range.
    const int32_t jobs = std::max(1, std::min(std::max(parallelJobs, 1), recordCount / kRecordsPerJobStep + 1));
    const int32_t perJob = recordCount / jobs;
    std::vector<DepthJobRange> ranges(static_cast<size_t>(jobs));
    for (int32_t j = 0; j < jobs; ++j)
    {
        ranges[size_t(j)].first = j * perJob;
        // The last range takes what the integer division left over: 1000 records in 3 jobs become
        // 333, 333 and 334.
        ranges[size_t(j)].count = j == jobs - 1 ? recordCount - j * perJob : perJob;
    }
    return ranges;
}

// ---- Depth pass -------------------------------------------------------------------------------

DepthPass::DepthPass(const RenderNode* nodes, const Matrix4x4f& worldToCamera, bool disableDynamicBatching)
    : m_Nodes(nodes), m_WorldToCamera(worldToCamera), m_DynamicBatching(DynamicBatchingEnabled(disableDynamicBatching))
{
    // Read once at construction so that all jobs of the pass choose their shadow keywords from the
    // same projection value; 1 stands in when there are no quality settings.
    const QualitySettings* quality = GetQualitySettings();
    m_ShadowProjection = quality != nullptr ? quality->GetCurrent().shadowProjection : 1;
}

void DepthPass::PrepareFromNodes(int32_t nodeCount, const ReplacementData& replacement)
{
    // A negative count is raised to zero first, because converted to size_t it would ask for an
    // enormous reservation. The figure is only a starting size, as a node adds up to one record
    // per material slot.
    m_Records.reserve(size_t(std::max(nodeCount, 0)));
    for (int32_t n = 0; n < nodeCount; ++n)
    {
        const RenderNode& node = m_Nodes[n];
        // A node that draws itself has no draw callback the batcher could call.
        if (node.IsCustomDraw() || node.IsShadowsOnly() || node.materialCount <= 0 || node.materials == nullptr)
            continue;
        // Computed once per node, so all its material slots share the same depth in their keys.
        const float depth = NodeViewDepth(m_WorldToCamera, node);
        for (int32_t m = 0; m < node.materialCount; ++m)
            AddNode(n, m, SlotShader(node.materials[m]), replacement, depth);
    }
}

// The list supplies the shader and view depth for each entry, so neither is derived from the node
// here. Records are appended to those already present.
void DepthPass::PrepareFromObjects(const dynamic_array<RenderObjectData>& objects, const ReplacementData& replacement)
{
    m_Records.reserve(objects.size());
    for (const RenderObjectData& object : objects)
        AddNode(object.nodeIndex, object.materialIndex, object.shader, replacement, object.viewDepth);
}

// Turns one material slot into a record, or drops it without a report. The slot index is checked,
// but nodeIndex is not: the caller must pass a valid index into the node array.
void DepthPass::AddNode(int32_t nodeIndex, int32_t materialIndex, const ShaderObject* objectShader,
                        const ReplacementData& replacement, float viewDepth)
{
    const RenderNode& node = m_Nodes[nodeIndex];
    if (node.materials == nullptr || materialIndex < 0 || materialIndex >= node.materialCount)
        return;
    const RenderNodeMaterial& slot = node.materials[materialIndex];
    // The queue comes from the object's own material and shader even when a replacement is given.
    // Queue 2500 still draws; 2501 does not.
    if (SlotQueue(slot, objectShader) > kLastOpaqueQueue)
        return;
    const int32_t subShader = GetReplacementSubShaderIndex(objectShader, slot.sharedData, replacement);
    if (subShader < 0)
        return;
    const ShaderObject* shader = replacement.shader != nullptr ? replacement.shader : objectShader;
    const RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    int32_t casterIndex = 0;
    // The shader is tested through runtime before it is dereferenced. Only the presence of a
    // caster pass matters here, as the pass is looked up again when the record is drawn.
    if (runtime == nullptr || shader->GetShadowCasterPassToUse(subShader, casterIndex) == nullptr)
        return;
    DepthPassRecord record;
    // A slot without shared data can still get this far with a replacement shader. It sorts under
    // material key 0 and is skipped in RenderDepthJob.
    record.key = MakeDepthDrawKey(subShader, node, MaterialKey(slot.sharedData), viewDepth);
    record.nodeIndex = nodeIndex;
    record.subShader = subShader;
    record.shader = shader;
    record.materialIndex = materialIndex;
    m_Records.push_back(record);
}

void DepthPass::ExecuteDepthPass(ShaderPassContext& context, int32_t parallelJobs)
{
    if (m_Records.empty())
        return;
    ExecuteInJobs<DepthPass, &DepthPass::RenderDepthJob>(*this, int32_t(m_Records.size()), context, parallelJobs, ScheduleRecordSort(m_Records.begin(), m_Records.end()));
}

// Walks the sorted range and gathers neighbouring records with equal state into batches. The
// shader pass is applied once per batch, which is why the sort places similar records side by
// side.
void DepthPass::RenderDepthJob(const DepthJobRange& range, ShaderPassContext& context) const
{
    GfxDevice& device = GetGfxDevice();
    RenderNodeBatcher batcher(device, &context, m_Nodes, m_DynamicBatching, true);
    LODFadeCache lodFade(batcher);
    device.SetViewMatrix(m_WorldToCamera);
    // Drawn as for a directional light with hard shadows, without a shadow bias.
    WriteBuiltinVector(batcher.GetBuiltinValues(), GetBuiltinVectorIndex("tolva_LightShadowBias"), Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    // The shadow keywords of a hard-shadowed directional light read from its own map: other
    // shadow keywords the caller's context carries are off for the casters.
    SetLightShadowKeywords(context.keywords, kDepthPassLightDirectional, kDepthPassShadowsHard, m_ShadowProjection, false, false);
    // The previous key is local to the job, so a batch never spans two ranges, even if the records
    // on both sides of the boundary match.
    RenderNodeBatchKey lastKey;
    bool hasLastKey = false;
    for (int32_t i = range.first; i < range.first + range.count; ++i)
    {
        const DepthPassRecord& record = m_Records[size_t(i)];
        const RenderNode& node = m_Nodes[record.nodeIndex];
        const SharedMaterialData* material = node.materials[record.materialIndex].sharedData;
        // Skipping leaves the open batch as it is, so matching records before and after this one
        // can still be drawn together.
        if (material == nullptr)
            continue;
        int32_t passIndex = 0;
        ShaderPass* caster = record.shader->GetShadowCasterPassToUse(record.subShader, passIndex);
        if (caster == nullptr)
            continue;
        RenderNodeBatchKey key;
        key.material = material;
        key.shader = record.shader;
        key.pass = caster;
        key.keyWord = uint32_t(record.subShader) & kBatchKeySubShaderMask;
        // The transform sign is set once per batch, so mirrored and unmirrored nodes must not
        // share one.
        if (node.HasOddNegativeScale())
            key.keyWord |= kBatchKeyOddNegativeScale;
        // A fade of 0.25 sets only the fade flag, -0.25 sets both flags, and 0 sets neither; below
        // they become the keyword choices 1, -1 and 0.
        if (node.lodFade != 0.0f)
            key.keyWord |= kBatchKeyLODFade | (std::signbit(node.lodFade) ? kBatchKeyLODFadeNegative : 0u);
        lodFade.ApplyValue(node.lodFade);
        // A new batch starts at the first record, when the key changes, or when the batcher cannot
        // take this node into the current one. lastKey holds no real state until hasLastKey is
        // set, so that test must come first.
        if (!hasLastKey || CompareBatchKeys(key, lastKey) != kBatchBreakNone || batcher.CanAddInstanced(node, 0) != kBatchBreakNone)
        {
            // Must come before the keywords, transform sign and shader pass change, because the
            // nodes gathered so far belong to the old state.
            batcher.Flush();
            lastKey = key;
            hasLastKey = true;
            // The fade's presence and sign choose the keywords, so they split batches too.
            SetLODFadeKeywords(context.keywords, (key.keyWord & kBatchKeyLODFade) == 0                ? 0
                                                 : (key.keyWord & kBatchKeyLODFadeNegative) != 0 ? -1
                                                                                                  : 1);
            RenderNodeBatcher::SetWorldTransformSign(batcher.GetBuiltinValues(), (key.keyWord & kBatchKeyOddNegativeScale) != 0);
            batcher.ApplyShaderPass(context, *material, record.shader, *caster, passIndex, 0, false);
        }
        batcher.Add(RenderNodeReference{uint32_t(record.nodeIndex), NodeSubMesh(node, record.materialIndex)});
    }
    // The loop flushes only when a later record starts a new batch, so the last batch would never
    // be drawn without this call.
    batcher.Flush();
    // Comes after the final flush, since the batcher was given a pointer to this same context and
    // may still draw with it.
    context.keywords.Disable(InstancingKeywordIndex());
}

// ---- Replacement pass -------------------------------------------------------------------------

ReplacementPass::ReplacementPass(const RenderNode* nodes, const Matrix4x4f& worldToCamera)
    : m_Nodes(nodes), m_WorldToCamera(worldToCamera), m_DynamicBatching(DynamicBatchingEnabled(false))
{
}

void ReplacementPass::PrepareFromNodes(int32_t nodeCount, const ReplacementData& replacement)
{
    m_Records.reserve(size_t(std::max(nodeCount, 0)));
    for (int32_t n = 0; n < nodeCount; ++n)
    {
        const RenderNode& node = m_Nodes[n];
        if (node.materialCount <= 0 || node.materials == nullptr)
            continue;
        // Goes only into the draw key, which for this pass ranks behind the node's sorting key.
        const float depth = NodeViewDepth(m_WorldToCamera, node);
        for (int32_t m = 0; m < node.materialCount; ++m)
            AddNode(n, m, SlotShader(node.materials[m]), replacement, depth);
    }
}

void ReplacementPass::PrepareFromObjects(const dynamic_array<RenderObjectData>& objects, const ReplacementData& replacement)
{
    m_Records.reserve(objects.size());
    for (const RenderObjectData& object : objects)
        AddNode(object.nodeIndex, object.materialIndex, object.shader, replacement, object.viewDepth);
}

// Records one slot for drawing with the replacement shader. Unlike the depth pass, it cannot fall
// back to the object's shader, so a null replacement adds nothing.
void ReplacementPass::AddNode(int32_t nodeIndex, int32_t materialIndex, const ShaderObject* objectShader,
                              const ReplacementData& replacement, float viewDepth)
{
    const RenderNode& node = m_Nodes[nodeIndex];
    if (replacement.shader == nullptr || node.materials == nullptr || materialIndex < 0 || materialIndex >= node.materialCount)
        return;
    const RenderNodeMaterial& slot = node.materials[materialIndex];
    const int32_t subShader = GetReplacementSubShaderIndex(objectShader, slot.sharedData, replacement);
    if (subShader < 0)
        return;
    ReplacementPassRecord record;
    record.key = MakeDepthDrawKey(subShader, node, MaterialKey(slot.sharedData), viewDepth);
    record.nodeIndex = nodeIndex;
    record.subShader = subShader;
    record.shader = replacement.shader;
    record.materialIndex = materialIndex;
    // The fade and the sorting values are copied into the record, so the sort comparison works on
    // records alone and needs no node lookup.
    record.lodFade = node.lodFade;
    record.sortingKey = node.sortingKey;
    record.sortingGroup = node.sortingGroupKey;
    record.sortPriority = node.sortPriority;
    m_Records.push_back(record);
}

void ReplacementPass::ExecuteReplacementPass(ShaderPassContext& context, int32_t parallelJobs)
{
    if (m_Records.empty())
        return;
    ExecuteInJobs<ReplacementPass, &ReplacementPass::RenderReplacementJob>(*this, int32_t(m_Records.size()), context, parallelJobs, ScheduleRecordSort(m_Records.begin(), m_Records.end()));
}

// Draws record by record in sorted order and finishes all passes of one record before the next:
// two records with two passes each go out as A0, A1, B0, B1. State is set for each record, without
// the batch key used by RenderDepthJob.
void ReplacementPass::RenderReplacementJob(const DepthJobRange& range, ShaderPassContext& context) const
{
    GfxDevice& device = GetGfxDevice();
    RenderNodeBatcher batcher(device, &context, m_Nodes, m_DynamicBatching, true);
    device.SetViewMatrix(m_WorldToCamera);
    for (int32_t i = range.first; i < range.first + range.count; ++i)
    {
        const ReplacementPassRecord& record = m_Records[size_t(i)];
        const RenderNode& node = m_Nodes[record.nodeIndex];
        const SharedMaterialData* material = node.materials[record.materialIndex].sharedData;
        if (material == nullptr)
            continue;
        SetLODFadeImmediate(batcher.GetBuiltinValues(), context.keywords, record.lodFade);
        RenderNodeBatcher::SetWorldTransformSign(batcher.GetBuiltinValues(), node.HasOddNegativeScale());
        // The runtime shader is used without a null test because AddNode keeps only records for
        // which GetReplacementSubShaderIndex found a sub-shader in it. Any new way of adding
        // records must keep that guarantee.
        SubShader& subShader = record.shader->GetRuntimeShader()->GetSubShader(record.subShader);
        const uint32_t subMesh = NodeSubMesh(node, record.materialIndex);
        // Every pass of the sub-shader, in order; no light-mode filtering.
        for (int32_t p = 0; p < subShader.GetPassCount(); ++p)
            batcher.ApplyPassAndDrawNode(context, *material, record.shader, subShader.GetPass(p), p, nullptr,
                                         uint32_t(record.nodeIndex), subMesh, nullptr);
    }
    batcher.Flush();
    context.keywords.Disable(InstancingKeywordIndex());
}

// ---- Entry points ------------------------------------------------------------------------------

void RenderNodesDepth(const RenderNode* nodes, int32_t nodeCount, const Matrix4x4f& worldToCamera,
                      const ReplacementData& replacement, bool disableDynamicBatching, ShaderPassContext& context)
{
    if (nodes == nullptr || nodeCount <= 0)
        return;
    // The pass lives on this stack frame and owns the records, so it must outlast the jobs that
    // read them. The same holds in the other entry points.
    DepthPass pass(nodes, worldToCamera, disableDynamicBatching);
    pass.PrepareFromNodes(nodeCount, replacement);
    pass.ExecuteDepthPass(context, GetGfxDevice().GetRenderJobCount());
}

void RenderObjectsDepth(const dynamic_array<RenderObjectData>& objects, const RenderNode* nodes, const Matrix4x4f& worldToCamera,
                        const ReplacementData& replacement, bool disableDynamicBatching, ShaderPassContext& context)
{
    // Only the nodes and the list are required; a null replacement shader is valid here and makes
    // objects draw with their own.
    if (nodes == nullptr || objects.empty())
        return;
    DepthPass pass(nodes, worldToCamera, disableDynamicBatching);
    pass.PrepareFromObjects(objects, replacement);
    pass.ExecuteDepthPass(context, GetGfxDevice().GetRenderJobCount());
}

void RenderNodesWithReplacementShader(const RenderNode* nodes, int32_t nodeCount, const Matrix4x4f& worldToCamera,
                                      const ShaderObject* shader, const char* tagName, ShaderPassContext& context)
{
    if (nodes == nullptr || nodeCount <= 0 || shader == nullptr)
        return;
    ReplacementPass pass(nodes, worldToCamera);
    // A null tag name becomes tag 0, which selects the replacement's first sub-shader for every
    // object.
    pass.PrepareFromNodes(nodeCount, ReplacementData{shader, tagName != nullptr ? GetShaderTagID(tagName) : 0});
    pass.ExecuteReplacementPass(context, GetGfxDevice().GetRenderJobCount());
}

void RenderObjectsWithReplacementShader(const dynamic_array<RenderObjectData>& objects, const RenderNode* nodes,
                                        const Matrix4x4f& worldToCamera, const ReplacementData& replacement,
                                        ShaderPassContext& context)
{
    // Without a replacement shader AddNode would reject every entry, so the pass is not even
    // built.
    if (nodes == nullptr || objects.empty() || replacement.shader == nullptr)
        return;
    ReplacementPass pass(nodes, worldToCamera);
    pass.PrepareFromObjects(objects, replacement);
    pass.ExecuteReplacementPass(context, GetGfxDevice().GetRenderJobCount());
}
