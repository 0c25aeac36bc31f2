/*
 * Checks how renderers are turned into render nodes, from the defaults of a single renderer up to
 * a queue filled by jobs and by the main thread. A queue run calls PrepareCullResults, hands the
 * returned header to FinishPrepare, and only then reads the nodes. Nodes hold counted references
 * on property sheets and shared material records, so the tests compare counts before and after; a
 * node filled without a queue has its references released by hand. The queue tests share one
 * global renderer scene, which their fixture destroys before and after each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>

#include "SceneTestRenderers.h"
#include "core/callbacks/GlobalCallbacks.h"
#include "core/jobs/JobSystem.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"
#include "graphics/scene/CameraRenderingParams.h"
#include "graphics/scene/CameraServices.h"
#include "graphics/scene/RenderNodeQueue.h"
#include "objects/base/Object.h"
#include "shaders/material/Material.h"
#include "shaders/material/SharedMaterialData.h"

namespace
{
// A renderer type that fills its nodes in jobs: a node for each renderer on an even layer, none
// for the others (gaps in the job's range); each node takes a reference on the renderer's
// shared material record, as material filling does.
constexpr int32_t kJobFilledType = 5;
int gCreatedJobData = 0;
int gDestroyedJobData = 0;

// The address of the counter stands in for real job data: nothing is allocated, and DestroyJobData
// can check that it is handed the same pointer back.
void* CreateJobData()
{
    ++gCreatedJobData;
    return &gCreatedJobData;
}
void DestroyJobData(void* data)
{
    EXPECT_EQ(data, &gCreatedJobData);
    ++gDestroyedJobData;
}

class JobFilledRenderer : public SceneTestRenderer
{
public:
    explicit JobFilledRenderer(int32_t layer) : SceneTestRenderer(kJobFilledType, layer) {}
    SharedMaterialData* material = nullptr;
};

// The visible array holds indices into sourceNodes. job.next is the write position and advances
// only for renderers that are kept, so a skipped renderer uses no node and the unused tail of the
// job's range is the gap that the queue must close.
void AddJobFilledNodes(RenderNodeJobContext& job, const SceneNode* sourceNodes, const int32_t* visible, int32_t count, void*)
{
    for (int32_t i = 0; i < count; ++i)
    {
        const SceneNode& sceneNode = sourceNodes[visible[i]];
        if (sceneNode.layer % 2 != 0 || sceneNode.IsRemovalPending())
            continue;
        // The cast relies on this callback being registered for kJobFilledType only, the type that
        // JobFilledRenderer passes to its base.
        JobFilledRenderer& renderer = *static_cast<JobFilledRenderer*>(sceneNode.renderer);
        // The entry takes job.next before the next line increments it, so the entry and the node
        // refer to the same index.
        RenderNodeQueueEntry entry{&renderer, 0.0f, job.next, &job.scratch};
        RenderNode& node = job.nodes[job.next++];
        BaseRenderer::FillRenderNode(renderer, entry, node, 0.0f);
        node.drawCallback = nullptr;
        node.cleanupCallback = nullptr;
        node.customData = nullptr;
        // The one-element list comes from the job's scratch buffer, so it is not freed on its own;
        // what has to be given back is the reference taken below.
        node.materials = static_cast<RenderNodeMaterial*>(job.scratch.Allocate(sizeof(RenderNodeMaterial)));
        node.materials[0].sharedData = renderer.material;
        node.materials[0].renderQueue = -1;
        node.materialCount = 1;
        if (renderer.material != nullptr)
            renderer.material->AddRef();
    }
}

// Forwards to the queue's own main thread filling, in the form that RegisterRenderNodeCallbacks
// accepts.
void AddJobFilledOnMainThread(RenderNodeQueue& queue, const RenderNodeMainThreadRun& run)
{
    RenderNodeQueue::AddRenderNodesOnMainThread(queue, run);
}

class RenderNodeQueueTest : public testing::Test
{
protected:
    RenderNodeQueueTest() { DestroyRendererScene(); }
    // Runs for every test of the fixture, including those that registered no callbacks, so
    // unregistering must tolerate a type without any.
    ~RenderNodeQueueTest() override
    {
        UnregisterRenderNodeCallbacks(kJobFilledType);
        DestroyRendererScene();
    }

    // Every renderer of the scene visible in the first list.
    RenderNodeSourceLists AllVisible()
    {
        visible.clear();
        for (int32_t i = 0; i < GetRendererScene().GetNodeCount(); ++i)
            visible.push_back(i);
        RenderNodeSourceLists lists;
        lists.nodes[0] = GetRendererScene().GetSceneNodes();
        lists.visible[0] = visible.data();
        lists.visibleCount[0] = int32_t(visible.size());
        return lists;
    }

    // The source lists point into this vector, so it is a member rather than a local of AllVisible
    // and outlives the prepare. Another AllVisible call rewrites it and invalidates lists returned
    // earlier.
    std::vector<int32_t> visible;
};

// The -1 defaults differ from the values the test expects, 1 for the matrix element and 0 for the
// far clip, so a callback that never ran cannot pass.
struct RecordedCulled
{
    int32_t count = 0;
    BaseRenderer* first = nullptr;
    float worldToCamera00 = -1.0f;
    float farClip = -1.0f;
};
// Global because the callback is a plain function without a user data argument.
RecordedCulled gCulled;
void RecordCulled(BaseRenderer* const* renderers, int32_t count, const CameraRenderingParams& params, const Matrix4x4f& m)
{
    gCulled.count = count;
    gCulled.first = renderers[0];
    gCulled.worldToCamera00 = m.Get(0, 0);
    gCulled.farClip = params.farClip;
}
} // namespace

TEST(BaseRendererTest, ConstructionSetsTheDefaults)
{
    const int32_t types[] = {0, 7, 11};
    for (int32_t type : types)
    {
        SceneTestRenderer renderer(type);
        EXPECT_EQ(renderer.GetRendererType(), type);
        EXPECT_EQ(renderer.GetSortingKey(), 0x80008000u);
        // With the ID in the top 20 bits and the order in the low 12, this default is ID 0xFFFFF
        // with order 0.
        EXPECT_EQ(renderer.GetSortingGroupKey(), 0xFFFFF000u);
        EXPECT_EQ(renderer.GetLightmapIndex(), 0xFFFF);
        EXPECT_EQ(renderer.GetRealtimeLightmapIndex(), 0xFFFF);
        EXPECT_EQ(renderer.GetPackedSettings() & 0xFFC0u, 0x540u);
        EXPECT_NE(renderer.GetPackedSettings() & (1u << 18), 0u);
        EXPECT_EQ(renderer.GetShadowCastingMode(), 1u);
        EXPECT_EQ(renderer.GetLightProbeHint(), -1);
        EXPECT_EQ(renderer.GetLightmapScaleOffset().x, 1.0f);
        EXPECT_EQ(renderer.GetLightmapScaleOffset().z, 0.0f);
        EXPECT_EQ(renderer.GetStaticBatchSubMeshCount(), 0);
        EXPECT_EQ(renderer.GetPropertyBlock(), nullptr);
        EXPECT_EQ(renderer.GetSceneHandle(), -1);
        EXPECT_FALSE(renderer.IsVisibleInScene());
    }
    SceneTestRenderer renderer;
    // The ID is shifted up by 12 bits and joined with the order: 0x12345 and 0xABC give
    // 0x12345ABC. Setting one must leave the other alone.
    renderer.SetSortingGroupID(0x12345);
    renderer.SetSortingGroupOrder(0xABC);
    EXPECT_EQ(renderer.GetSortingGroupKey(), 0x12345ABCu);
    EXPECT_EQ(renderer.GetSortingGroupID(), 0x12345u);
    EXPECT_EQ(renderer.GetSortingGroupOrder(), 0xABCu);
}

TEST(BaseRendererTest, PreRenderCallbacksGetTheRendererWithNoCurrentCamera)
{
    SceneTestRenderer renderer(3);
    // The callback lists are indexed by renderer type, so entry 3 matches the type given to the
    // renderer above.
    CallbackArray4<BaseRenderer* const*, int32_t, const CameraRenderingParams&, const Matrix4x4f&>& list =
        GlobalCallbacks::Get().rendererTypeCulled[3];
    list.Register(&RecordCulled);
    gCulled = RecordedCulled();
    renderer.InvokePreRenderCallbacks();
    // Unregistered before the checks, so the recorder does not stay in the global list for later
    // tests.
    list.Unregister(&RecordCulled);
    EXPECT_EQ(gCulled.count, 1);
    EXPECT_EQ(gCulled.first, &renderer);
    EXPECT_EQ(gCulled.worldToCamera00, 1.0f);
    EXPECT_EQ(gCulled.farClip, 0.0f);
}

TEST(BaseRendererTest, NodeFillingCopiesTheRendererWithTheNullCameraServices)
{
    SceneTestRenderer renderer(2, 9);
    renderer.instanceID = -42;
    RendererTransformInfo& transform = renderer.GetWritableTransformInfo();
    transform.worldMatrix.Get(0, 3) = 5.0f;
    transform.worldBounds = AABB(Vector3f(1, 2, 3), Vector3f(1, 1, 1));
    transform.transformType = 4;
    renderer.SetSortingKey(0x80018002u);
    renderer.SetLightmapIndices(3, 0xFFFF);
    renderer.SetLightProbeUsage(kLightProbeUsageProxyVolume);
    renderer.SetLightProbeHint(17);
    ShaderPropertySheet* block = ShaderPropertySheet::Create(kMemTempAlloc);
    block->SetFloat(7, 1.0f);
    // The hash is computed after the last property is set, since the node's copy is compared with
    // it below.
    block->ComputeHash();
    renderer.SetPropertyBlock(block);
    // Drops the creator's reference. The one taken by SetPropertyBlock remains, so the count is 1
    // and the block lives as long as the renderer keeps it.
    block->Release();
    ASSERT_EQ(block->GetRefCount(), 1);

    PageAllocator pages("test", kMemTempAlloc);
    PageBuffer scratch;
    scratch.Init(&pages);
    RenderNode node;
    // Stale values planted on purpose: both must read 0 afterwards, which shows that filling
    // overwrites them.
    node.batchKey = 99;
    node.lodMask = 3;
    RenderNodeQueueEntry entry{&renderer, 0.25f, 0, &scratch};
    EXPECT_EQ(renderer.AddAsRenderNode(&node, entry), 0);

    EXPECT_EQ(node.objectToWorld.Get(0, 3), 5.0f);
    EXPECT_EQ(node.worldBounds.center.z, 3.0f);
    EXPECT_EQ(node.transformType, 4u);
    EXPECT_TRUE(node.HasOddNegativeScale());
    EXPECT_EQ(node.sortingKey, 0x80018002u);
    // The first lightmap index fills the low 16 bits and the realtime one the high 16 bits, so 3
    // and 0xFFFF pack to 0xFFFF0003.
    EXPECT_EQ(node.GetLightmapWord(), 0xFFFF0003u);
    EXPECT_EQ(node.layer, 9u);
    EXPECT_EQ(node.lodFade, 0.25f);
    EXPECT_EQ(node.rendererInstanceID, -42);
    EXPECT_EQ(node.renderer, &renderer);
    EXPECT_EQ(node.batchKey, 0u);
    // The null services: no LOD group, no proxy volume (so blend probes), no tetrahedron.
    EXPECT_EQ(node.lodMask, 0);
    EXPECT_EQ(node.lightProbeProxyVolumeIndex, -1);
    EXPECT_EQ((node.packedSettings & kRendererLightProbeUsageMask) >> kRendererLightProbeUsageShift, kLightProbeUsageBlendProbes);
    EXPECT_EQ(node.lightProbeCoordinates.tetrahedronIndex, -1);
    // The lookup result is written back to the renderer as its next hint, so the 17 set above is
    // replaced by -1.
    EXPECT_EQ(renderer.GetLightProbeHint(), -1);
    EXPECT_EQ(node.reflectionProbeIndex, -1);
    EXPECT_EQ(node.reflectionProbeImportance, -1);
    // With no reflection probe found, the blend box is centred on the renderer's world bounds,
    // whose centre y is 2.
    EXPECT_EQ(node.reflectionProbeBlendBox.center.y, 2.0f);
    // No materials: count 0 and no list.
    EXPECT_EQ(node.materialCount, 0);
    EXPECT_EQ(node.materials, nullptr);
    // The node holds its own reference on the block, with its hash.
    EXPECT_EQ(node.customProperties, block);
    EXPECT_EQ(block->GetRefCount(), 2);
    EXPECT_EQ(node.propertyBlockHash[0], block->GetFullHash());
    // No queue owns this node, so its reference is released here; the second filling below takes a
    // new one that needs its own release.
    node.customProperties->Release();

    // A fixed hint is taken as it is.
    renderer.SetPackedSettings(renderer.GetPackedSettings() | kRendererFixedLightProbeHint);
    renderer.SetLightProbeHint(8);
    EXPECT_EQ(renderer.AddAsRenderNode(&node, entry), 0);
    EXPECT_EQ(node.lightProbeCoordinates.tetrahedronIndex, 8);
    EXPECT_EQ(renderer.GetLightProbeHint(), 8);
    node.customProperties->Release();

    // Renderer kinds without probe lighting.
    node.DisableProbes();
    EXPECT_EQ(node.packedSettings & (kRendererLightProbeUsageMask | kRendererReflectionProbeUsageMask), 0u);
}

TEST_F(RenderNodeQueueTest, NothingVisibleMakesNoHeaderAndAnEmptyQueue)
{
    RenderNodeQueue queue(kMemTempJobAlloc);
    RenderNodeSourceLists lists;
    EXPECT_EQ(queue.PrepareCullResults(lists, nullptr, 0), nullptr);
    // A null header is valid input to FinishPrepare and returns false, so callers need no check of
    // their own.
    EXPECT_FALSE(queue.FinishPrepare(nullptr));
    EXPECT_EQ(queue.GetNodeCount(), 0);
    EXPECT_EQ(queue.GetScratchPages().GetPageCount(), 0);
}

TEST_F(RenderNodeQueueTest, MainThreadRenderersMakeNodesExceptThosePendingRemoval)
{
    std::vector<std::unique_ptr<SceneTestRenderer>> renderers;
    for (int i = 0; i < 4; ++i)
    {
        renderers.push_back(std::make_unique<SceneTestRenderer>(0, i));
        renderers.back()->Enter();
    }
    // While the callback depth is set, Leave only marks the slot. Node 1 therefore stays in the
    // scene array and in the visible list, and it is the queue that has to skip it.
    GetRendererScene().SetCallbackDepth(true);
    renderers[1]->Leave();
    GetRendererScene().SetCallbackDepth(false);

    RenderNodeQueue queue(kMemTempJobAlloc);
    RenderNodePrepareHeader* header = queue.PrepareCullResults(AllVisible(), nullptr, 0);
    ASSERT_NE(header, nullptr);
    EXPECT_TRUE(queue.FinishPrepare(header));
    ASSERT_EQ(queue.GetNodeCount(), 3);
    // The prepared count covers nodes made by jobs; type 0 is filled on the main thread, so it is
    // 0 here.
    EXPECT_EQ(queue.GetPreparedNodeCount(), 0);
    const int expected[3] = {0, 2, 3};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(queue.GetNode(i).renderer, renderers[expected[i]].get());
        EXPECT_EQ(queue.GetNode(i).layer, uint32_t(expected[i]));
    }
    // Applies the removal that was left pending above.
    GetRendererScene().EndCameraRender();
}

TEST_F(RenderNodeQueueTest, JobFilledNodesAreCompactedAndClearReleasesEveryReference)
{
    // Several jobs, with a gap after every node.
    CreateMainJobQueue("Render node test", "Worker Thread", 3);
    RegisterRenderNodeCallbacks(kJobFilledType, &AddJobFilledOnMainThread, &AddJobFilledNodes, &CreateJobData, &DestroyJobData);
    gCreatedJobData = gDestroyedJobData = 0;

    SharedMaterialData* material = SharedMaterialData::Create();
    ShaderPropertySheet* block = ShaderPropertySheet::Create(kMemTempAlloc);
    std::vector<std::unique_ptr<SceneTestRenderer>> renderers;
    const int kCount = 1000;
    for (int i = 0; i < kCount; ++i)
    {
        // Every tenth renderer is of a kind the main thread fills.
        if (i % 10 == 9)
        {
            renderers.push_back(std::make_unique<SceneTestRenderer>(0, i));
        }
        else
        {
            auto renderer = std::make_unique<JobFilledRenderer>(i);
            renderer->material = material;
            renderers.push_back(std::move(renderer));
        }
        renderers.back()->SetPropertyBlock(block);
        renderers.back()->Enter();
    }
    // The baselines are taken once all renderers are set up. The renderers hold counted references
    // on the block, but only a raw pointer to the material, so the material count rises only
    // through nodes.
    const int32_t blockRefs = block->GetRefCount();
    const int32_t materialRefs = material->GetRefCount();

    {
        // The scope destroys the queue before the renderers, the shared records and the job system
        // go.
        RenderNodeQueue queue(kMemTempJobAlloc);
        RenderNodePrepareHeader* header = queue.PrepareCullResults(AllVisible(), nullptr, 0);
        ASSERT_NE(header, nullptr);
        EXPECT_TRUE(queue.FinishPrepare(header));
        // One job data object serves the whole type, however many jobs ran, and it is already
        // destroyed when FinishPrepare returns.
        EXPECT_EQ(gCreatedJobData, 1);
        EXPECT_EQ(gDestroyedJobData, 1);

        // Even layers from the jobs, packed at the front; then the main thread's.
        std::set<int32_t> jobLayers;
        for (int32_t i = 0; i < queue.GetPreparedNodeCount(); ++i)
            jobLayers.insert(int32_t(queue.GetNode(i).layer));
        // Of the 1000 renderers, the 100 ending in 9 go to the main thread, the 500 even ones get
        // job nodes and the other 400 odd ones get none, so the queue holds 600. Comparing sets
        // leaves the order of job nodes open, and the count check below rules out duplicates.
        std::set<int32_t> expectedJob;
        int mainThread = 0;
        for (int i = 0; i < kCount; ++i)
        {
            if (i % 10 == 9)
                ++mainThread;
            else if (i % 2 == 0)
                expectedJob.insert(i);
        }
        EXPECT_EQ(jobLayers, expectedJob);
        EXPECT_EQ(queue.GetPreparedNodeCount(), int32_t(expectedJob.size()));
        ASSERT_EQ(queue.GetNodeCount(), int32_t(expectedJob.size()) + mainThread);
        for (int32_t i = queue.GetPreparedNodeCount(); i < queue.GetNodeCount(); ++i)
            EXPECT_EQ(queue.GetNode(i).layer % 10, 9u);
        EXPECT_GT(block->GetRefCount(), blockRefs);
        EXPECT_EQ(material->GetRefCount(), materialRefs + int32_t(expectedJob.size()));

        // Cleared explicitly so that the counts can be checked while the queue still exists.
        queue.Clear();
        EXPECT_EQ(queue.GetNodeCount(), 0);
        EXPECT_EQ(block->GetRefCount(), blockRefs);
        EXPECT_EQ(material->GetRefCount(), materialRefs);
    }
    renderers.clear();
    EXPECT_EQ(block->GetRefCount(), 1);
    block->Release();
    material->Release();
    ShutdownJobSystem();
    CleanupJobSystem();
}

TEST(BaseRendererTest, AMaterialListTooLargeForAPageGetsAPageOfItsSize)
{
    Material* material = Material::CreateMaterial(nullptr, 0);
    material->SetCustomRenderQueue(3100);
    SceneTestRenderer renderer;
    // The same material fills all 3000 slots, so every reference taken lands on one shared record
    // and can be counted there.
    renderer.materials.assign(3000, material->GetInstanceID());
    // Acquiring adds a reference that the test releases at the end; the baseline on the next line
    // already includes it.
    SharedMaterialData* shared = material->AcquireSharedMaterialData();
    const int32_t references = shared->GetRefCount();

    PageAllocator pages("test", kMemTempAlloc);
    PageBuffer scratch;
    scratch.Init(&pages);
    // Opens an ordinary page first, so the list has to get a second one. That page is exactly as
    // large as the list, which is why used and page size agree below.
    scratch.Allocate(64);
    RenderNode node;
    EXPECT_TRUE(BaseRenderer::FillRenderNodeMaterials(renderer, scratch, node));
    ASSERT_EQ(node.materialCount, 3000);
    EXPECT_EQ(pages.GetPageCount(), 2);
    EXPECT_EQ(scratch.GetPageSize(), 3000 * sizeof(RenderNodeMaterial));
    EXPECT_EQ(scratch.GetUsed(), scratch.GetPageSize());
    EXPECT_EQ(node.materials[2999].sharedData, shared);
    EXPECT_EQ(node.materials[2999].renderQueue, 3100);
    EXPECT_EQ(shared->GetRefCount(), references + 3000);
    // Filling took one reference per slot, even for a repeated material, so each slot is released
    // in turn.
    for (int32_t i = 0; i < node.materialCount; ++i)
        node.materials[i].sharedData->Release();
    EXPECT_EQ(shared->GetRefCount(), references);
    shared->Release();
    DestroySingleObject(material);
}
