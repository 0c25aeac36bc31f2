#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/memory/MemoryPool.h"
#include "gfx/GfxTestSupport.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"
#include "graphics/scene/CanvasBatchIntermediateRenderer.h"
#include "graphics/scene/RenderNodeQueue.h"
#include "graphics/scene/RendererScene.h"
#include "objects/base/Object.h"
#include "shaders/material/Material.h"

namespace
{
// A canvas as far as its batch renderers see it: the asset-user list head and the shared
// geometry record, its buffers made on the recording device.
class TestCanvas
{
public:
    // Both buffers come from the current device, so a recording device must be in place before a
    // canvas is made. The record starts with one reference, the canvas's own.
    TestCanvas()
    {
        GfxDevice& device = GetGfxDevice();
        GfxBufferDesc desc;
        desc.size = 64;
        geometry = CanvasBatchGeometry::Create(device.CreateBuffer(desc, nullptr), device.CreateBuffer(desc, nullptr));
    }
    // The canvas's clean-up before its destruction: every renderer lets go, then its own
    // reference goes.
    ~TestCanvas() { Destroy(); }
    void Destroy()
    {
        // Tests may call Destroy themselves before the destructor runs it again; the null geometry
        // turns the second call into a no-op.
        if (geometry == nullptr)
            return;
        // Listeners are told first so that linked renderers drop their references. The Release
        // after it is then the last one and deletes the buffers.
        NotifyListenersAndClear(renderers, kAssetsReleasedNotification);
        geometry->Release();
        geometry = nullptr;
    }

    AssetUserList renderers;
    CanvasBatchGeometry* geometry = nullptr;
};

class CanvasBatchRendererTest : public testing::Test
{
protected:
    // The recording device member is already constructed when this runs, and each test starts
    // without a scene left over from earlier ones.
    CanvasBatchRendererTest() { DestroyRendererScene(); }
    ~CanvasBatchRendererTest() override
    {
        // This drops the fixture's own sheet references. The scene goes next, with any renderers
        // still in its list, and the pool their memory comes from is cleaned up last.
        for (ShaderPropertySheet* sheet : sheets)
            sheet->Release();
        DestroyRendererScene();
        DestroySingleObject(material);
        CleanupCanvasBatchRendererPool();
    }

    // The world matrix moves by 2 along y, so local bounds centred at 0 end up centred at y = 2.
    // The 7 comes back as the node's sort priority. The caller doesn't delete the result, as the
    // scene's list does that.
    CanvasBatchIntermediateRenderer* Make(TestCanvas& canvas, bool clipRect, int32_t materialID, int32_t layer = 0)
    {
        Matrix4x4f world;
        world.Get(1, 3) = 2.0f;
        return CanvasBatchIntermediateRenderer::Create(&canvas.renderers, canvas.geometry, nullptr, 24, world, 7,
                                                       AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 0)), materialID, layer,
                                                       nullptr, clipRect);
    }
    // The fixture keeps the creating reference until teardown, so a test can still read a sheet's
    // count after its renderer has gone: 1 then means that nobody else holds it.
    ShaderPropertySheet* Sheet(float value)
    {
        ShaderPropertySheet* sheet = ShaderPropertySheet::Create(kMemTempAlloc);
        sheet->SetFloat(GetPropertyID("_Sub"), value);
        sheets.push_back(sheet);
        return sheet;
    }
    static DrawBuffersRange Range(uint32_t firstIndex)
    {
        DrawBuffersRange range;
        range.firstIndex = firstIndex;
        range.indexCount = 6;
        range.vertexCount = 4;
        return range;
    }
    // Reads the material itself, because the renderer switches the keyword there and not on the
    // node.
    bool ClipKeywordOn() const { return material->GetShaderKeywords().find("TOLVA_UI_CLIP_RECT") != core::string::npos; }

    ScopedMainRecordingDevice device;
    Material* material = Material::CreateMaterial(nullptr, 0);
    std::vector<ShaderPropertySheet*> sheets;
};
} // namespace

TEST_F(CanvasBatchRendererTest, ABatchDrawsItsSubBatchesInOrderEachAfterItsSheet)
{
    TestCanvas canvas;
    // Layer 40 is passed on purpose: it reads back as 0 below.
    CanvasBatchIntermediateRenderer* renderer = Make(canvas, false, material->GetInstanceID(), 40);
    EXPECT_EQ(renderer->GetRendererType(), kCanvasBatchRendererType);
    EXPECT_EQ(renderer->GetLayer(), 0);
    EXPECT_EQ(canvas.renderers.size_slow(), 1u);
    // One reference is the canvas's and one the renderer's.
    EXPECT_EQ(canvas.geometry->refCount, 2);
    IntermediateRenderers& list = GetRendererScene().GetIntermediateRenderers();
    ASSERT_EQ(list.GetRendererCount(), 1u);
    EXPECT_EQ(list.GetBoundingBoxes()[0].center.y, 2.0f);
    for (uint32_t i = 0; i < 3; ++i)
        renderer->AddSubBatch(Range(i * 6), Sheet(float(i)));
    // The fixture's reference plus the sub-batch's.
    EXPECT_EQ(sheets[0]->GetRefCount(), 2);

    RenderNodeQueue queue(kMemTempJobAlloc);
    const int32_t index = queue.ReserveNextNode();
    RenderNodeQueueEntry entry{renderer, 0.0f, index, &queue.GetMainThreadScratch()};
    // The node is filled in between reserving its index and committing it. The return value is
    // that index, here 0, or -1 when no node is made.
    ASSERT_EQ(renderer->AddAsRenderNode(queue.GetNodes(), entry), 0);
    queue.CommitNextNode();
    const RenderNode& node = queue.GetNode(0);
    EXPECT_EQ(node.sortPriority, 7);
    EXPECT_EQ(node.materialCount, 1);
    EXPECT_EQ(node.drawCallback, &CanvasBatchIntermediateRenderer::RenderNodeDraw);
    // The node takes a third reference of its own, so the sheet stays alive for drawing until the
    // queue is cleared.
    EXPECT_EQ(sheets[0]->GetRefCount(), 3);

    device.Get().ClearCalls();
    node.drawCallback(queue.GetNodes(), 0, 1, 0);
    const std::vector<GfxRecordedCall> calls = device.Get().GetCalls();
    // Three sub-batches make two calls each, properties and then draw. For i = 2 these are calls 4
    // and 5, with sheet value 2 and a range of 6 indices starting at 12.
    ASSERT_EQ(calls.size(), 6u);
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(calls[2 * i].name, "SetShaderPropertiesCopied");
        // The sheet prints its one float value.
        EXPECT_NE(calls[2 * i].arguments.find("=" + std::to_string(i) + "}"), std::string::npos) << calls[2 * i].arguments;
        EXPECT_EQ(calls[2 * i + 1].name, "DrawBuffers");
        EXPECT_NE(calls[2 * i + 1].arguments.find("{0, " + std::to_string(i * 6) + "+6"), std::string::npos)
            << calls[2 * i + 1].arguments;
    }
    // The queue's teardown lets go of the node's sheets.
    queue.Clear();
    // The node's reference is gone and the renderer's remains. Clearing the scene's list then
    // deletes the renderer, which returns the sheet to 1, unlinks it from the canvas and drops its
    // geometry reference.
    EXPECT_EQ(sheets[0]->GetRefCount(), 2);
    list.Clear(0);
    EXPECT_EQ(sheets[2]->GetRefCount(), 1);
    EXPECT_EQ(canvas.renderers.size_slow(), 0u);
    EXPECT_EQ(canvas.geometry->refCount, 1);
}

TEST_F(CanvasBatchRendererTest, TheClipRectByteSwitchesTheMaterialKeyword)
{
    TestCanvas canvas;
    // Both renderers use the same material, so the keyword reflects whichever was last turned into
    // a node, not whichever was created last.
    CanvasBatchIntermediateRenderer* clipped = Make(canvas, true, material->GetInstanceID());
    CanvasBatchIntermediateRenderer* plain = Make(canvas, false, material->GetInstanceID());
    clipped->AddSubBatch(Range(0), nullptr);
    plain->AddSubBatch(Range(0), nullptr);
    RenderNodeQueue queue(kMemTempJobAlloc);
    RenderNode nodes[1];
    RenderNodeQueueEntry entry{clipped, 0.0f, 0, &queue.GetMainThreadScratch()};
    ASSERT_EQ(clipped->AddAsRenderNode(nodes, entry), 0);
    EXPECT_TRUE(ClipKeywordOn());
    // The node lives in a plain array with no queue to tear it down, so its shared material data
    // is released by hand, before the next node overwrites the pointer.
    nodes[0].materials[0].sharedData->Release();
    entry.renderer = plain;
    ASSERT_EQ(plain->AddAsRenderNode(nodes, entry), 0);
    EXPECT_FALSE(ClipKeywordOn());
    nodes[0].materials[0].sharedData->Release();
}

TEST_F(CanvasBatchRendererTest, RenderersWithoutSubBatchesOrMaterialMakeNoNode)
{
    TestCanvas canvas;
    CanvasBatchIntermediateRenderer* empty = Make(canvas, false, material->GetInstanceID());
    // This one has a sub-batch but an ID that resolves to no material, while the other has a
    // material but no sub-batch, so each misses exactly one condition.
    CanvasBatchIntermediateRenderer* unresolved = Make(canvas, false, 123456);
    unresolved->AddSubBatch(Range(0), nullptr);
    RenderNodeQueue queue(kMemTempJobAlloc);
    RenderNode nodes[1];
    for (CanvasBatchIntermediateRenderer* renderer : {empty, unresolved})
    {
        RenderNodeQueueEntry entry{renderer, 0.0f, 0, &queue.GetMainThreadScratch()};
        EXPECT_EQ(renderer->AddAsRenderNode(nodes, entry), -1);
    }
}

TEST_F(CanvasBatchRendererTest, ARendererWhoseCanvasWentFirstDrawsNothingAndIsDeletedSafely)
{
    GfxBuffer* vertexBuffer = nullptr;
    {
        TestCanvas canvas;
        vertexBuffer = canvas.geometry->vertexBuffer;
        CanvasBatchIntermediateRenderer* renderer = Make(canvas, false, material->GetInstanceID());
        renderer->AddSubBatch(Range(0), Sheet(1.0f));
        // Drops the calls recorded so far, so that the count below covers the canvas's destruction
        // alone.
        device.Get().ClearCalls();
        canvas.Destroy();
        // The last reference deleted both buffers; the renderer holds nothing of the canvas.
        EXPECT_EQ(device.Get().CountCalls("DeleteBuffer"), 2u);
        EXPECT_EQ(renderer->GetGeometry(), nullptr);
        EXPECT_EQ(renderer->GetSubBatchCount(), 0u);
        EXPECT_FALSE(renderer->IsLinkedToCanvas());
        EXPECT_EQ(sheets[0]->GetRefCount(), 1);

        RenderNodeQueue queue(kMemTempJobAlloc);
        RenderNode nodes[1];
        RenderNodeQueueEntry entry{renderer, 0.0f, 0, &queue.GetMainThreadScratch()};
        EXPECT_EQ(renderer->AddAsRenderNode(nodes, entry), -1);
    }
    ASSERT_NE(vertexBuffer, nullptr);
    // Deleting it later touches no freed geometry (the address sanitizer build checks).
    device.Get().ClearCalls();
    // The canvas is out of scope here, and the renderer, still in the scene's list, is deleted
    // only now.
    GetRendererScene().GetIntermediateRenderers().Clear(0);
    EXPECT_EQ(device.Get().CountCalls("DeleteBuffer"), 0u);
}

TEST_F(CanvasBatchRendererTest, RenderersComeFromTheirPool)
{
    TestCanvas canvas;
    // A renderer is made before the pool is fetched, since the teardown of each test cleans the
    // pool up.
    Make(canvas, false, material->GetInstanceID());
    MemoryPool* pool = GetCanvasBatchRendererPool();
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->GetBlockSize(), int(sizeof(CanvasBatchIntermediateRenderer)));
    EXPECT_EQ(pool->GetBubbleSize(), 65536);
}

// The canvas tells its renderers through the shared listener notification: only the
// assets-released kind makes them let go; clearing with any kind unlinks them all.
TEST_F(CanvasBatchRendererTest, OnlyTheAssetsReleasedKindMakesTheCanvasRenderersLetGo)
{
    struct Row
    {
        int kind;
        bool clear;
        bool released;
    };
    // Letting go depends on the kind alone and unlinking on the clear flag alone. In the row {1,
    // true, false} the renderers leave the list yet keep their geometry and sub-batch.
    const Row rows[] = {
        {kAssetsReleasedNotification, true, true},
        {kAssetsReleasedNotification, false, true},
        {1, false, false},
        {1, true, false},
        {2, true, false},
    };
    for (const Row& row : rows)
    {
        TestCanvas canvas;
        CanvasBatchIntermediateRenderer* first = Make(canvas, false, material->GetInstanceID());
        CanvasBatchIntermediateRenderer* second = Make(canvas, false, material->GetInstanceID());
        first->AddSubBatch(Range(0), Sheet(1.0f));
        second->AddSubBatch(Range(6), Sheet(2.0f));
        if (row.clear)
            NotifyListenersAndClear(canvas.renderers, row.kind);
        else
            NotifyListeners(canvas.renderers, row.kind);
        for (CanvasBatchIntermediateRenderer* renderer : {first, second})
        {
            EXPECT_EQ(renderer->GetGeometry() == nullptr, row.released) << "kind " << row.kind;
            EXPECT_EQ(renderer->GetSubBatchCount(), row.released ? 0u : 1u) << "kind " << row.kind;
            EXPECT_EQ(renderer->IsLinkedToCanvas(), !row.clear) << "kind " << row.kind;
        }
        // Three references are the canvas's and one for each of the two renderers; after a release
        // only the canvas's is left.
        EXPECT_EQ(canvas.geometry->refCount, row.released ? 1 : 3) << "kind " << row.kind;
        // Renderers that were unlinked without letting go don't hear this notification. They keep
        // the geometry alive until the scene's list is cleared, which also leaves it empty for the
        // next row.
        canvas.Destroy();
        GetRendererScene().GetIntermediateRenderers().Clear(0);
    }
}
