#pragma once
// The depth pass and the replacement shader pass. The depth pass draws objects with their
// shadow-caster pass (the camera's depth texture and the deferred paths' depth); the
// replacement pass draws objects with another shader, choosing for each object the
// replacement's sub-shader whose value of a tag equals the object's (the depth-normals texture
// with the "RenderType" tag). Both build draw records on the main thread, sort them by a
// 64-bit draw key and draw them in ranges, one range per device job, through a batcher.
#include <cstdint>
#include <vector>

#include "camera/renderloops/RenderLoopContext.h"
#include "core/containers/dynamic_array.h"
#include "core/math/Matrix4x4f.h"

class ShaderObject;
struct RenderNode;
struct ShaderPassContext;

// (replacement shader, tag ID); a null shader means no replacement.
struct ReplacementData
{
    const ShaderObject* shader = nullptr;
    int32_t tag = 0;
};

struct DepthPassRecord
{
    uint64_t key = 0;
    int32_t nodeIndex = 0;
    int32_t subShader = 0;
    // The replacement shader when one is given, else the object's.
    const ShaderObject* shader = nullptr;
    int32_t materialIndex = 0;
};

struct ReplacementPassRecord
{
    uint64_t key = 0;
    int32_t nodeIndex = 0;
    int32_t subShader = 0;
    const ShaderObject* shader = nullptr;
    int32_t materialIndex = 0;
    float lodFade = 0.0f;
    uint32_t sortingKey = 0;
    uint32_t sortingGroup = 0;
    uint16_t sortPriority = 0;
};

// Bits 56-63 sub-shader; 42-55 static-batch index (0x3FFF when not statically batched);
// 32-41 the top ten bits of the view depth's float; 24-31 the material key; 16-23 the first
// sub-mesh; 0-15 the low static-batch index bits.
uint64_t MakeDepthDrawKey(int32_t subShader, const RenderNode& node, uint32_t materialKey, float viewDepth);

// The sub-shader an object draws with: without a replacement the object shader's active one;
// with one, the replacement's sub-shader for the tag (-1: the object is not drawn).
int32_t GetReplacementSubShaderIndex(const ShaderObject* objectShader, const SharedMaterialData* material,
                                     const ReplacementData& replacement);

// One device job's records: [first, first + count).
struct DepthJobRange
{
    int32_t first = 0;
    int32_t count = 0;
};
// min(parallel jobs, records / 256 + 1) jobs of records / jobs records, the last one also the
// remainder.
std::vector<DepthJobRange> SplitDepthPassJobs(int32_t recordCount, int32_t parallelJobs);

class DepthPass
{
public:
    DepthPass(const RenderNode* nodes, const Matrix4x4f& worldToCamera, bool disableDynamicBatching);
    // Every node with materials (custom-draw nodes aside), each material slot, depth from the
    // bounds centre.
    void PrepareFromNodes(int32_t nodeCount, const ReplacementData& replacement);
    void PrepareFromObjects(const dynamic_array<RenderObjectData>& objects, const ReplacementData& replacement);
    // Skipped: a queue above 2500, no sub-shader, no shadow-caster pass.
    void AddNode(int32_t nodeIndex, int32_t materialIndex, const ShaderObject* objectShader, const ReplacementData& replacement,
                 float viewDepth);
    // Sorts by key, then material index, and draws on the device's jobs.
    void ExecuteDepthPass(ShaderPassContext& context, int32_t parallelJobs);
    const dynamic_array<DepthPassRecord>& GetRecords() const { return m_Records; }
    // One device job's body over its range of the sorted records.
    void RenderDepthJob(const DepthJobRange& range, ShaderPassContext& context) const;

private:
    const RenderNode* m_Nodes;
    Matrix4x4f m_WorldToCamera;
    int32_t m_ShadowProjection;
    bool m_DynamicBatching;
    dynamic_array<DepthPassRecord> m_Records{kMemTempJobAlloc};
};

class ReplacementPass
{
public:
    ReplacementPass(const RenderNode* nodes, const Matrix4x4f& worldToCamera);
    void PrepareFromNodes(int32_t nodeCount, const ReplacementData& replacement);
    void PrepareFromObjects(const dynamic_array<RenderObjectData>& objects, const ReplacementData& replacement);
    // Skipped when the object has no matching sub-shader; no render queue is tested.
    void AddNode(int32_t nodeIndex, int32_t materialIndex, const ShaderObject* objectShader, const ReplacementData& replacement,
                 float viewDepth);
    // Sorts by sorting key, draw key, then sort priority descending, and draws every pass of
    // each record's sub-shader in pass order.
    void ExecuteReplacementPass(ShaderPassContext& context, int32_t parallelJobs);
    const dynamic_array<ReplacementPassRecord>& GetRecords() const { return m_Records; }
    void RenderReplacementJob(const DepthJobRange& range, ShaderPassContext& context) const;

private:
    const RenderNode* m_Nodes;
    Matrix4x4f m_WorldToCamera;
    bool m_DynamicBatching;
    dynamic_array<ReplacementPassRecord> m_Records{kMemTempJobAlloc};
};

// The camera's depth pass over the nodes, and over a render object list.
void RenderNodesDepth(const RenderNode* nodes, int32_t nodeCount, const Matrix4x4f& worldToCamera,
                      const ReplacementData& replacement, bool disableDynamicBatching, ShaderPassContext& context);
void RenderObjectsDepth(const dynamic_array<RenderObjectData>& objects, const RenderNode* nodes, const Matrix4x4f& worldToCamera,
                        const ReplacementData& replacement, bool disableDynamicBatching, ShaderPassContext& context);
// The replacement pass over the nodes (the tag by name) and over a list.
void RenderNodesWithReplacementShader(const RenderNode* nodes, int32_t nodeCount, const Matrix4x4f& worldToCamera,
                                      const ShaderObject* shader, const char* tagName, ShaderPassContext& context);
void RenderObjectsWithReplacementShader(const dynamic_array<RenderObjectData>& objects, const RenderNode* nodes,
                                        const Matrix4x4f& worldToCamera, const ReplacementData& replacement,
                                        ShaderPassContext& context);
