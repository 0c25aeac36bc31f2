/*
 * Turns the visible scene nodes of a culling pass into render nodes, partly in parallel jobs and
 * partly on the main thread. PrepareCullResults sizes the node array and starts jobs that either
 * write nodes or record renderers for later; Complete then packs the written nodes together.
 * FinishPrepare waits for that, appends the recorded renderers and frees the shared header. The
 * nodes stay valid until Clear, which runs their cleanup callbacks before it frees the scratch
 * memory they point into.
 */
#include "graphics/scene/RenderNodeQueue.h"

#include <new>

#include "core/jobs/JobBatch.h"
#include "core/jobs/JobSystem.h"
#include "core/memory/MemoryManager.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"
#include "graphics/scene/CameraServices.h"
#include "graphics/scene/SceneNode.h"
#include "shaders/material/SharedMaterialData.h"

namespace
{
// The job path needs both mainThreadAdd and jobAdd. A type with only mainThreadAdd has its
// renderers recorded by the default job step and still gets its own function in FinishPrepare.
struct RenderNodeTypeCallbacks
{
    RenderNodeMainThreadAddFunc mainThreadAdd = nullptr;
    RenderNodeJobAddFunc jobAdd = nullptr;
    RenderNodeCreateJobDataFunc createJobData = nullptr;
    RenderNodeDestroyJobDataFunc destroyJobData = nullptr;
};
RenderNodeTypeCallbacks gTypeCallbacks[kRendererTypeCount];

// The default job step of a run of one renderer type without job callbacks: each renderer
// whose scene node is not about to be removed is left for the main thread.
void CollectRenderNodesForMainThread(RenderNodeJobContext& job, const SceneNode* sourceNodes, const int32_t* visible,
                                     int32_t count, int32_t rendererType)
{
    for (int32_t i = 0; i < count; ++i)
    {
        const SceneNode& node = sourceNodes[visible[i]];
        if (!node.IsRemovalPending())
            job.RecordForMainThread(rendererType, node);
    }
}
} // namespace

void RegisterRenderNodeCallbacks(int32_t rendererType, RenderNodeMainThreadAddFunc mainThreadAdd, RenderNodeJobAddFunc jobAdd,
                                 RenderNodeCreateJobDataFunc createJobData, RenderNodeDestroyJobDataFunc destroyJobData)
{
    if (rendererType < 0 || rendererType >= kRendererTypeCount)
        return;
    // Jobs read this table without a lock, so callbacks must not change between PrepareCullResults
    // and FinishPrepare.
    gTypeCallbacks[rendererType] = RenderNodeTypeCallbacks{mainThreadAdd, jobAdd, createJobData, destroyJobData};
}

void UnregisterRenderNodeCallbacks(int32_t rendererType)
{
    if (rendererType >= 0 && rendererType < kRendererTypeCount)
        gTypeCallbacks[rendererType] = RenderNodeTypeCallbacks();
}

void ReleaseRenderNodeReferences(RenderNode& node)
{
    // Pointers and count are reset after the release, so calling this twice on a node releases
    // nothing twice. The materials array itself is not freed here.
    if (node.customProperties != nullptr)
        node.customProperties->Release();
    node.customProperties = nullptr;
    for (int32_t m = 0; m < node.materialCount && node.materials != nullptr; ++m)
    {
        if (node.materials[m].sharedData != nullptr)
            node.materials[m].sharedData->Release();
    }
    node.materials = nullptr;
    node.materialCount = 0;
}

// The state of one preparation, from PrepareCullResults to FinishPrepare (job-temporary memory).
struct RenderNodePrepareHeader
{
    // Jobs reach everything through this one object, so it has to outlive them; FinishPrepare
    // deletes it after waiting on the fence.
    RenderNodeQueue* queue = nullptr;
    RenderNodeSourceLists lists;
    // Entry offsets of the five lists, and the total.
    int32_t listStart[kRenderNodeSourceListCount + 1] = {};
    // Passed through unread to the jobs and to the main-thread runs, so what it points to must
    // last until FinishPrepare is done.
    const void* lodData = nullptr;
    void* typeData[kRendererTypeCount] = {};
    RenderNodeJobContext jobs[kMaxParallelJobs];
    int32_t jobCount = 0;
    int32_t writtenCount = 0;
    JobWaitHandle fence;

    static void RunJob(void* userData, unsigned index);
    static void Complete(void* userData);
};

void RenderNodePrepareHeader::RunJob(void* userData, unsigned index)
{
    RenderNodePrepareHeader& header = *static_cast<RenderNodePrepareHeader*>(userData);
    RenderNodeJobContext& job = header.jobs[index];
    // Entries number the visible nodes of all lists in one sequence. A job's node range has the
    // same numbers as its entries, which leaves it one slot for each entry and keeps jobs out of
    // each other's slots.
    int32_t entry = job.firstEntry;
    const int32_t lastEntry = job.firstEntry + (job.end - job.begin);
    int32_t list = 0;
    // Finds the list that holds the first entry and steps over empty ones. With counts 3, 0 and 5
    // the offsets start 0, 3, 3, 8, so entry 3 passes lists 0 and 1 and begins in list 2.
    while (list < kRenderNodeSourceListCount && entry >= header.listStart[list + 1])
        ++list;

    while (entry < lastEntry && list < kRenderNodeSourceListCount)
    {
        // A job's range can cross from one list to the next, so each pass stops at the nearer of
        // the two ends.
        const int32_t listEnd = header.listStart[list + 1] < lastEntry ? header.listStart[list + 1] : lastEntry;
        const SceneNode* sourceNodes = header.lists.nodes[list];
        const int32_t* visible = header.lists.visible[list] + (entry - header.listStart[list]);
        int32_t position = 0;
        const int32_t available = listEnd - entry;
        while (position < available)
        {
            // One run of renderers of the same type.
            const SceneNode& first = sourceNodes[visible[position]];
            // Type -1 marks nodes without a renderer. They form runs of their own, which neither
            // branch below handles, so they are skipped.
            const int32_t type = first.renderer != nullptr ? first.renderer->GetRendererType() : -1;
            int32_t runEnd = position + 1;
            while (runEnd < available)
            {
                const BaseRenderer* renderer = sourceNodes[visible[runEnd]].renderer;
                if ((renderer != nullptr ? renderer->GetRendererType() : -1) != type)
                    break;
                ++runEnd;
            }
            // Jobs are called per run, not per renderer, so neighbours of the same type share one
            // callback.
            if (type >= 0 && type < kRendererTypeCount && gTypeCallbacks[type].mainThreadAdd != nullptr &&
                gTypeCallbacks[type].jobAdd != nullptr)
            {
                gTypeCallbacks[type].jobAdd(job, sourceNodes, visible + position, runEnd - position, header.typeData[type]);
            }
            else if (type >= 0)
            {
                CollectRenderNodesForMainThread(job, sourceNodes, visible + position, runEnd - position, type);
            }
            position = runEnd;
        }
        entry = listEnd;
        ++list;
    }
}

void RenderNodePrepareHeader::Complete(void* userData)
{
    RenderNodePrepareHeader& header = *static_cast<RenderNodePrepareHeader*>(userData);
    RenderNode* nodes = header.queue->GetNodes();
    // Fill each job's gap with nodes from the end of the last range that still has some.
    int32_t last = header.jobCount - 1;
    // Take two jobs with ranges 0-3 and 4-7 that wrote 2 and 3 nodes. Node 6 moves to slot 2 and
    // node 5 to slot 3, which leaves slots 0-4 filled without a gap. The order of nodes is not
    // kept.
    for (int32_t j = 0; j < header.jobCount; ++j)
    {
        RenderNodeJobContext& job = header.jobs[j];
        bool done = false;
        while (job.next < job.end)
        {
            while (last > j && header.jobs[last].next == header.jobs[last].begin)
                --last;
            // No later range has nodes left, so the remaining free slots are all at the tail and
            // packing is finished.
            if (last <= j)
            {
                done = true;
                break;
            }
            RenderNodeJobContext& source = header.jobs[last];
            --source.next;
            // The references move with the copy. The old slot still holds the same pointers, but
            // it lies past writtenCount, where it is reused or cut off before Clear could release
            // them again.
            nodes[job.next] = nodes[source.next];
            ++job.next;
        }
        if (done)
            break;
    }
    int32_t written = 0;
    for (int32_t j = 0; j < header.jobCount; ++j)
        written += header.jobs[j].next - header.jobs[j].begin;
    header.writtenCount = written;
}

RenderNodeQueue::RenderNodeQueue(MemLabelId label)
    : m_Label(label), m_Nodes(label), m_Scratch("RenderNodeQueue", label)
{
}

RenderNodeQueue::~RenderNodeQueue()
{
    // Jobs registered through AddDependency may still use the nodes, so they must finish before
    // Clear frees them.
    WaitForDependencies();
    Clear();
}

PageBuffer& RenderNodeQueue::GetMainThreadScratch()
{
    if (!m_MainThreadScratchReady)
    {
        m_MainThreadScratch.Init(&m_Scratch);
        m_MainThreadScratchReady = true;
    }
    return m_MainThreadScratch;
}

void RenderNodeQueue::Clear()
{
    // The order matters: a cleanup callback reads the node's customData, which may lie in scratch
    // memory, so the pages are freed only after this loop.
    for (size_t i = 0; i < m_Nodes.size(); ++i)
    {
        RenderNode& node = m_Nodes[i];
        if (node.cleanupCallback != nullptr)
            node.cleanupCallback(*this, uint32_t(i));
        ReleaseRenderNodeReferences(node);
    }
    m_Nodes.clear_dealloc();
    // The buffer's pages are about to go, so the next GetMainThreadScratch has to initialise it
    // again.
    m_MainThreadScratchReady = false;
    m_Scratch.FreeAllPages();
    m_PreparedCount = 0;
    m_NextFree = 0;
}

void RenderNodeQueue::AddDependency(const JobWaitHandle& fence)
{
    m_Dependencies.push_back(fence);
}

void RenderNodeQueue::WaitForDependencies()
{
    for (JobWaitHandle& fence : m_Dependencies)
    {
        if (fence.IsValid())
            WaitForJobCompletion(fence);
    }
    m_Dependencies.clear();
}

int32_t RenderNodeQueue::ReserveNextNode()
{
    // Makes room for one node but does not advance m_NextFree; CommitNextNode does that once the
    // node is written. The resize can move the array, so fetch GetNodes() after this call.
    if (size_t(m_NextFree) >= m_Nodes.size())
        m_Nodes.resize(size_t(m_NextFree) + 1);
    return m_NextFree;
}

RenderNodePrepareHeader* RenderNodeQueue::PrepareCullResults(const RenderNodeSourceLists& lists, const void* lodData,
                                                             uint32_t flags, JobWaitHandle dependency)
{
    // Nodes left from an earlier preparation still hold references, so they go through Clear and
    // are not simply overwritten.
    if (!m_Nodes.empty())
        Clear();
    int32_t total = 0;
    // A negative count is treated as zero, here and in the offsets below.
    for (int i = 0; i < kRenderNodeSourceListCount; ++i)
        total += lists.visibleCount[i] > 0 ? lists.visibleCount[i] : 0;
    // Nothing is scheduled for an empty result; FinishPrepare accepts the null and returns false.
    if (total == 0)
        return nullptr;

    RenderNodePrepareHeader* header = TOLVA_NEW(RenderNodePrepareHeader, kMemTempJobAlloc)();
    header->queue = this;
    // Jobs and main-thread records go on using the scene nodes behind these lists, so the lists
    // must stay in place until FinishPrepare returns.
    header->lists = lists;
    header->lodData = lodData;
    for (int i = 0; i < kRenderNodeSourceListCount; ++i)
    {
        const int32_t count = lists.visibleCount[i] > 0 ? lists.visibleCount[i] : 0;
        header->listStart[i + 1] = header->listStart[i] + count;
    }
    // Made once per type before any job starts, then shared by all jobs and by the main-thread run
    // of that type.
    for (int32_t type = 0; type < kRendererTypeCount; ++type)
    {
        if (gTypeCallbacks[type].createJobData != nullptr)
            header->typeData[type] = gTypeCallbacks[type].createJobData();
    }

    // No extra nodes are ever asked for in this system.
    m_ExtraCount = 0;
    (void)(flags & kRenderNodePrepareExtraNodes);
    // Sized for the worst case of one node per visible entry before the jobs take the data
    // pointer. The array must not be resized while they run.
    m_Nodes.resize(size_t(total) + size_t(m_ExtraCount), true);

    ParallelJobRange ranges[kMaxParallelJobs];
    header->jobCount = SplitParallelJobRanges(ranges, size_t(total), kRenderNodeMinimumPerJob);
    for (int32_t j = 0; j < header->jobCount; ++j)
    {
        RenderNodeJobContext& job = header->jobs[j];
        job.nodes = m_Nodes.data();
        job.begin = int32_t(ranges[j].begin);
        job.end = int32_t(ranges[j].begin + ranges[j].count);
        job.next = job.begin;
        job.firstEntry = job.begin;
        // Each job gets its own page buffer on top of the queue's shared allocator.
        job.scratch.Init(&m_Scratch);
        job.lodData = lodData;
    }

    if (GetJobQueue() != nullptr)
    {
        SubmitParallelJobsAfter(header->fence, &RenderNodePrepareHeader::RunJob, header, header->jobCount, dependency,
                                &RenderNodePrepareHeader::Complete);
    }
    else
    {
        // Without a job system the jobs run here, in order.
        for (int32_t j = 0; j < header->jobCount; ++j)
            RenderNodePrepareHeader::RunJob(header, unsigned(j));
        RenderNodePrepareHeader::Complete(header);
    }
    return header;
}

bool RenderNodeQueue::FinishPrepare(RenderNodePrepareHeader* header)
{
    if (header == nullptr)
        return false;
    // The written count and the jobs' records are final only after this wait.
    WaitForJobCompletion(header->fence);
    m_PreparedCount = header->writtenCount;
    // Main-thread nodes are appended directly behind the packed ones.
    m_NextFree = header->writtenCount;

    for (int32_t j = 0; j < header->jobCount; ++j)
    {
        const dynamic_array<RenderNodeMainThreadRecord>& records = header->jobs[j].mainThread;
        size_t position = 0;
        while (position < records.size())
        {
            const int32_t type = records[position].rendererType;
            size_t runEnd = position + 1;
            // Records are grouped by neighbouring type: types 4, 4, 7 give one run of two and one
            // run of one.
            while (runEnd < records.size() && records[runEnd].rendererType == type)
                ++runEnd;
            RenderNodeMainThreadRun run{records.data() + position, int32_t(runEnd - position), header->lodData,
                                        header->typeData[type]};
            RenderNodeMainThreadAddFunc add = gTypeCallbacks[type].mainThreadAdd;
            (add != nullptr ? add : &AddRenderNodesOnMainThread)(*this, run);
            position = runEnd;
        }
    }
    // Cuts the unused tail. With 8 entries, 5 nodes written by jobs and 2 added here, the array
    // ends at 7.
    m_Nodes.resize(size_t(m_NextFree));

    // Has to follow the main-thread runs, which were handed the same type data.
    for (int32_t type = 0; type < kRendererTypeCount; ++type)
    {
        if (header->typeData[type] != nullptr && gTypeCallbacks[type].destroyJobData != nullptr)
            gTypeCallbacks[type].destroyJobData(header->typeData[type]);
    }
    TOLVA_DELETE(header, kMemTempJobAlloc);
    // True when the main thread added at least one node. The header is gone by now, so the caller
    // must not use its pointer again.
    return m_NextFree != m_PreparedCount;
}

void RenderNodeQueue::AddRenderNodesOnMainThread(RenderNodeQueue& queue, const RenderNodeMainThreadRun& run)
{
    CameraServices& services = GetCameraServices();
    PageBuffer& scratch = queue.GetMainThreadScratch();
    for (int32_t i = 0; i < run.count; ++i)
    {
        const SceneNode& sceneNode = *run.records[i].sceneNode;
        BaseRenderer* renderer = sceneNode.renderer;
        // Checked again for records that a type's own job callback may have made without the test.
        if (renderer == nullptr || sceneNode.IsRemovalPending())
            continue;
        RenderNodeQueueEntry entry;
        entry.renderer = renderer;
        // The fade is calculated only for nodes in a LOD group with a nonzero LOD mask; others get
        // 0.
        entry.lodFade = sceneNode.GetLODGroupIndex() != 0 && sceneNode.lodMask != 0
                            ? services.CalculateLODFade(run.lodData, sceneNode)
                            : 0.0f;
        entry.nodeIndex = queue.ReserveNextNode();
        entry.scratch = &scratch;
        // A renderer that returns -1 leaves the slot uncommitted, and the next one reserves the
        // same index.
        if (renderer->AddAsRenderNode(queue.GetNodes(), entry) != -1)
            queue.CommitNextNode();
    }
}
