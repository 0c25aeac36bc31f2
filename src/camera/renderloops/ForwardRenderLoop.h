#pragma once
// The forward render loop: draws one list of render objects (the opaque list or the
// transparent one) for one camera. Each object takes its forward sub-shader (or its vertex-lit
// one), its usable passes become pass entries, the entries are sorted and drawn in ranges, one
// range per device job, through a batcher per job; custom-draw nodes are drawn by their own
// callbacks where their render queue falls among the objects'.
#include <cstdint>

#include "camera/lighting/LightingServices.h"
#include "camera/renderloops/ForwardShadows.h"
#include "camera/renderloops/LightProbeContext.h"
#include "camera/renderloops/RenderLoopContext.h"
#include "camera/renderloops/RenderObjectSorting.h"
#include "core/containers/dynamic_array.h"
#include "graphics/grab/GrabPass.h"

class SharedMaterialData;
struct CullResults;

// A device job draws at least this many passes.
inline constexpr int32_t kForwardMinimumPassesPerJob = 128;

// Loop flag bits.
enum ForwardLoopFlags : uint8_t
{
    kForwardLoopShadowReceivers = 1u << 0,
    kForwardLoopDynamicBatching = 1u << 1,
    kForwardLoopInstancing = 1u << 2,
    kForwardLoopSoftShadows = 1u << 3,
    kForwardLoopGrabCopy = 1u << 4,
};

// Per-object flag byte.
enum ForwardObjectFlags : uint32_t
{
    kForwardObjectLightmapped = 1u << 0,
    kForwardObjectVertexLit = 1u << 1,
    kForwardObjectProbeModeShift = 2,
    kForwardObjectNoAdditivePass = 1u << 5,
    kForwardObjectOnlyDirectional = 1u << 6,
    // The object receives shadows within the shadow distance.
    kForwardObjectShadowReceiver = 1u << 7,
};

// The pass filter of forward rendering: soft-vegetation passes only with soft vegetation on;
// vertex-lit objects take VERTEX (not lightmapped) or VERTEXLM (lightmapped); others ALWAYS,
// FORWARDBASE and FORWARDADD, the last only with additive lights; never a light mode the
// material disables.
bool IsForwardPassUsable(bool softVegetation, uint32_t passFlags, int32_t lightMode, bool lightmapped, bool vertexLit,
                         bool hasAdditiveLights, const SharedMaterialData* material);

// Jobs for a pass count: one when single, else the device's parallel count, each at least the
// minimum; an empty list still takes one job (for its custom-draw nodes).
int32_t ComputeForwardJobCount(int32_t passCount, int32_t parallelJobs, int32_t minimumPerJob, bool single,
                               int32_t& passesPerJob);

class ForwardShaderRenderLoop
{
public:
    // Holds a context reference and copies the list.
    ForwardShaderRenderLoop(RenderLoopContext& context, const dynamic_array<RenderObjectData>& objects, bool opaque);
    ~ForwardShaderRenderLoop();
    ForwardShaderRenderLoop(const ForwardShaderRenderLoop&) = delete;
    ForwardShaderRenderLoop& operator=(const ForwardShaderRenderLoop&) = delete;

    // Sub-shaders, light blocks and pass entries of every object; for the opaque list the
    // shadow-casting lights' receiver bounds, then their shadows.
    void PrepareObjects(const CullResults* results);
    void PrepareShadowLights(const CullResults& results);
    // The shadow maps before the draw; with any, the camera is set up again (flags plus 4).
    void RenderShadowMaps(uint32_t renderFlags);
    // One shadowed light's map (from the camera's cache, or drawn now) and, for a directional
    // light with cascades, its screen-space collection.
    void RenderLightShadowMap(ForwardShadowLight& entry, bool soft, bool screenSpace);
    // Gives the lights' shadows back.
    void ReleaseShadowData();
    // Hands the pass list to a sort job; the list is read again only after its fence.
    void SortPasses();
    // Clears (or keeps the target), runs the events around the jobs and draws.
    void PerformRendering(bool disableDynamicBatching, bool clearFirst, uint32_t renderFlags = 0);

    // Waits for a pending sort first.
    const dynamic_array<ForwardPassEntry>& GetPassEntries() const;
    const dynamic_array<RenderObjectData>& GetObjects() const { return m_Objects; }
    const ForwardLightsBlock& GetLightsBlock(int32_t object) const { return m_Blocks[size_t(object)]; }
    uint8_t GetFlags() const { return m_Flags; }
    int32_t GetLastJobCount() const { return m_LastJobCount; }
    const ForwardShadowLight& GetMainShadowLight() const { return m_MainShadow; }
    const dynamic_array<ForwardShadowLight>& GetShadowLights() const { return m_ShadowLights; }
    // The device's parallel job count (1 on this system's devices).
    void SetParallelJobCount(int32_t count) { m_ParallelJobs = count; }

    // One device job: passes [first, last), custom-draw nodes from nextCustomDraw on, queues
    // from startQueue below endQueue.
    struct JobRange
    {
        int32_t firstPass = 0;
        int32_t lastPass = 0;
        int32_t nextCustomDraw = 0;
        int32_t startQueue = 0;
        int32_t endQueue = 0;
        bool lastJob = false;
    };
    void RenderJob(const JobRange& range, ShaderPassContext& passContext);

private:
    void ExecuteJobs();
    void ComputeJobStarts(dynamic_array<JobRange>& ranges) const;
    void RunCustomDrawNodes(int32_t& next, int32_t upToQueue, bool inclusive, ShaderPassContext& passContext) const;
    // A receiver's additive lights are kept for its additive passes; with collect, the
    // shadow-casting ones (other than the main shadow light) add its bounds to their entries.
    void CollectAdditiveShadowLights(size_t object, const RenderNode& node, uint32_t flags, bool collect, float shadowDistance);
    // The main entry for the main shadow light, else the light's first additional entry.
    const ForwardShadowLight* FindShadowLight(const ActiveLight& light) const;
    // The shadows of the block's main light for a base pass: the main entry when it is the
    // main shadow light, else its first additional entry with a shadow texture; null for none.
    const ForwardShadowLight* FindMainLightShadows(const ForwardLightsBlock& block) const;
    // The receiver state of the object's additive light for its pass; true when it is active.
    bool SetupAdditiveLightShadows(int32_t object, int32_t light, ShaderPassContext& passContext) const;

    RenderLoopContext* m_Context;
    bool m_Opaque;
    uint8_t m_Flags = 0;
    int32_t m_ParallelJobs = 1;
    int32_t m_LastJobCount = 0;
    bool m_VertexLitOnly = false;
    bool m_SoftVegetation = false;
    int32_t m_PixelLightLimit = 0;
    const CullResults* m_Results = nullptr;
    LightProbeContext m_Probes;
    dynamic_array<RenderObjectData> m_Objects;
    dynamic_array<ForwardLightsBlock> m_Blocks;
    dynamic_array<uint8_t> m_ObjectFlags;
    dynamic_array<ForwardPassEntry> m_Passes;
    // The sort job of m_Passes, when one is running.
    mutable JobWaitHandle m_SortFence;
    dynamic_array<int32_t> m_GrabNames;
    // The grab textures prepared for this loop's grab passes; the passes bind them.
    PreparedGrabTable m_GrabTextures{kMemTempJobAlloc};
    bool m_ShadowsEnabled = false;
    int32_t m_ShadowProjection = 1;
    Vector4f m_ShadowFade{0, 0, 0, 0};
    ForwardShadowLight m_MainShadow;
    dynamic_array<ForwardShadowLight> m_ShadowLights{kMemTempJobAlloc};
    // Per object the first of its additive lights in m_AdditiveLights (block order, named as
    // blocks name their lights), -1 when they were not kept.
    dynamic_array<int32_t> m_AdditiveFirst{kMemTempJobAlloc};
    dynamic_array<const void*> m_AdditiveLights{kMemTempJobAlloc};
};

// The only entry: the objects of one list of the context. flags are render flags passed on
// to the camera set-up after the shadow maps.
void DoForwardShaderRenderLoop(RenderLoopContext& context, const dynamic_array<RenderObjectData>& objects,
                               const CullResults* results, bool opaque, bool disableDynamicBatching, bool clearFirst,
                               uint32_t flags);
