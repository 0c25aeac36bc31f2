#pragma once
// The render nodes of one camera pass (or one command-buffer execution): made from the culled
// renderers, in parallel jobs for renderer types that fill their nodes in jobs and on the main
// thread for the others. Material lists and renderer kinds' draw data live in the queue's
// scratch pages until it is cleared; every reference a node takes (property block, shared
// material data) is dropped then.
#include <cstdint>

#include "core/containers/dynamic_array.h"
#include "core/jobs/JobQueue.h"
#include "core/memory/PageAllocator.h"
#include "gfx/instancing/RenderNode.h"
#include "graphics/scene/BaseRenderer.h"

struct SceneNode;
struct RenderNodePrepareHeader;

// The five culled lists a camera pass draws from: the nodes each list indexes, and the visible
// indices into them.
inline constexpr int kRenderNodeSourceListCount = 5;
struct RenderNodeSourceLists
{
    const SceneNode* nodes[kRenderNodeSourceListCount] = {};
    const int32_t* visible[kRenderNodeSourceListCount] = {};
    int32_t visibleCount[kRenderNodeSourceListCount] = {};
};

// Prepare flag: leave room for the extra nodes (none in this system).
inline constexpr uint32_t kRenderNodePrepareExtraNodes = 1;
// Node jobs take at least this many renderers.
inline constexpr size_t kRenderNodeMinimumPerJob = 128;

// One renderer a job left for the main thread.
struct RenderNodeMainThreadRecord
{
    int32_t rendererType;
    const SceneNode* sceneNode;
};

// What one node job works with: its node range, the next node it writes, its scratch memory
// and the renderers it leaves for the main thread.
struct RenderNodeJobContext
{
    RenderNode* nodes = nullptr;
    int32_t begin = 0;
    int32_t end = 0;
    int32_t next = 0;
    // The first visible entry of the range (across the five lists).
    int32_t firstEntry = 0;
    PageBuffer scratch;
    const void* lodData = nullptr;
    dynamic_array<RenderNodeMainThreadRecord> mainThread{kMemTempJobAlloc};

    // Default job step: the renderers of the run that are not pending removal go to the main thread.
    void RecordForMainThread(int32_t rendererType, const SceneNode& node) { mainThread.push_back({rendererType, &node}); }
};

// A run of one renderer type's records for the main thread.
struct RenderNodeMainThreadRun
{
    const RenderNodeMainThreadRecord* records;
    int32_t count;
    const void* lodData;
    void* typeData;
};

// Drops the references a filled node holds (property block, shared material data) and
// forgets its materials; the node's own cleanup callback is not called.
void ReleaseRenderNodeReferences(RenderNode& node);

class RenderNodeQueue;
typedef void* (*RenderNodeCreateJobDataFunc)();
typedef void (*RenderNodeDestroyJobDataFunc)(void* data);
// Fills nodes for a run of visible renderers of the type on a worker thread: scene nodes
// sourceNodes[visible[i]], i < count. Writes at job.next and advances it per node made.
typedef void (*RenderNodeJobAddFunc)(RenderNodeJobContext& job, const SceneNode* sourceNodes, const int32_t* visible,
                                     int32_t count, void* typeData);
typedef void (*RenderNodeMainThreadAddFunc)(RenderNodeQueue& queue, const RenderNodeMainThreadRun& run);

// A renderer kind that fills its nodes in jobs registers its callbacks (any may be null).
void RegisterRenderNodeCallbacks(int32_t rendererType, RenderNodeMainThreadAddFunc mainThreadAdd, RenderNodeJobAddFunc jobAdd,
                                 RenderNodeCreateJobDataFunc createJobData, RenderNodeDestroyJobDataFunc destroyJobData);
void UnregisterRenderNodeCallbacks(int32_t rendererType);

class RenderNodeQueue
{
public:
    explicit RenderNodeQueue(MemLabelId label);
    ~RenderNodeQueue();
    RenderNodeQueue(const RenderNodeQueue&) = delete;
    RenderNodeQueue& operator=(const RenderNodeQueue&) = delete;

    // Calls each node's cleanup, drops every reference the nodes hold and frees the nodes and
    // the scratch pages.
    void Clear();

    void AddDependency(const JobWaitHandle& fence);
    void WaitForDependencies();

    // Starts the node jobs for the visible renderers (after the dependency); null (nothing
    // started, the queue empty) when nothing is visible. FinishPrepare completes it.
    RenderNodePrepareHeader* PrepareCullResults(const RenderNodeSourceLists& lists, const void* lodData, uint32_t flags,
                                                JobWaitHandle dependency = JobWaitHandle());
    // Waits for the jobs, adds the renderers left for the main thread and frees the header.
    // Returns whether the node count differs from the count the jobs wrote.
    bool FinishPrepare(RenderNodePrepareHeader* header);

    // Main-thread node filling: the next free node index, and the scratch memory.
    int32_t GetNodeCount() const { return int32_t(m_Nodes.size()); }
    RenderNode* GetNodes() { return m_Nodes.data(); }
    const RenderNode* GetNodes() const { return m_Nodes.data(); }
    RenderNode& GetNode(int32_t index) { return m_Nodes[size_t(index)]; }
    int32_t GetPreparedNodeCount() const { return m_PreparedCount; }
    int32_t GetExtraNodeCount() const { return m_ExtraCount; }
    PageBuffer& GetMainThreadScratch();
    PageAllocator& GetScratchPages() { return m_Scratch; }
    MemLabelId GetMemLabel() const { return m_Label; }

    // Main-thread nodes go after the ones the jobs wrote: the index of the next free node (a
    // slot is made when needed), then Commit when a node was written there.
    int32_t ReserveNextNode();
    void CommitNextNode() { ++m_NextFree; }
    // The default main-thread step: each renderer of the run makes its node after the others.
    static void AddRenderNodesOnMainThread(RenderNodeQueue& queue, const RenderNodeMainThreadRun& run);

private:
    friend struct RenderNodePrepareHeader;

    MemLabelId m_Label;
    dynamic_array<RenderNode> m_Nodes;
    PageAllocator m_Scratch;
    PageBuffer m_MainThreadScratch;
    bool m_MainThreadScratchReady = false;
    dynamic_array<JobWaitHandle> m_Dependencies{kMemDynamicArray};
    int32_t m_PreparedCount = 0;
    int32_t m_NextFree = 0;
    int32_t m_ExtraCount = 0;
};
