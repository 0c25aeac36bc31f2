/*
 * Checks the matrices a projector derives from its settings and the extra queue node through which
 * it draws the nodes in its frustum again. The fixture fills a queue with box-shaped receivers,
 * then commits a blank slot that Projector::AddToQueue turns into a node with a custom draw
 * callback. Running that callback calls the receivers' own drawCallback, RecordDraw here, so the
 * tests read what was drawn again from gDraws. The last test takes the other way in, through the
 * global projector list, where no slot is made beforehand.
 */
#include <utility>
#include <vector>

#include "ShaderRuntimeTestSupport.h"
#include "camera/culling/CullResults.h"
#include "camera/lighting/LightingServices.h"
#include "core/memory/PageAllocator.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/instancing/RenderNode.h"
#include "gfx/shaderprops/ShaderPassContext.h"
#include "graphics/scene/RenderNodeQueue.h"
#include "lighting/projectors/Projector.h"
#include "lighting/services/LightingLibraryServices.h"
#include "lighting/settings/EngineShaderState.h"
#include "shaders/material/SharedMaterialData.h"
#include "shaders/runtime/RuntimeShader.h"
#include "shaders/serialized/SerializedShader.h"
#include "shaders/shader/Shader.h"
#include "shaders/tags/ShaderTags.h"

namespace
{
// Every draw a node's callback received: node and sub-mesh.
std::vector<std::pair<uint32_t, uint32_t>> gDraws;

// A node's drawCallback is a plain function pointer with no room for captured state, so the record
// goes to a file-level list.
void RecordDraw(const RenderNode*, uint32_t nodeIndex, int32_t, uint32_t subMesh)
{
    gDraws.emplace_back(nodeIndex, subMesh);
}

class Projectors : public ShaderRuntimeTest
{
protected:
    Projectors() : shader("Projector", 700)
    {
        // The list outlives each fixture; without this a test would also see the draws of the one
        // before.
        gDraws.clear();
        SerializedShader source;
        SerializedSubShader subShader;
        subShader.m_Passes.push_back(MakeTestPass("", "vs", "fs"));
        source.m_SubShaders.push_back(subShader);
        BuildTestShader(shader, source);
        services.shaders.push_back(&shader);
        // Create leaves the fixture holding one reference, which the destructor releases.
        material = SharedMaterialData::Create();
        projector.material = material;
        projector.shader = &shader;
        projector.position = Vector3f(0, 0, 0);
        projector.farClipPlane = 50.0f;
        // Material arrays are allocated from the queue's own scratch pages, so a test that clears
        // the queue and fills it again has to call Init once more first.
        pages.Init(&queue.GetScratchPages());
    }
    ~Projectors() override
    {
        // Clearing gives back the reference that an added projector node holds on the material;
        // Release then drops the fixture's own.
        queue.Clear();
        material->Release();
    }
    // A node of the layer at the position (a unit box) with material slots.
    int32_t AddNode(const Vector3f& position, int32_t layer = 0, int32_t slots = 1)
    {
        const int32_t index = queue.ReserveNextNode();
        queue.CommitNextNode();
        RenderNode& node = queue.GetNode(index);
        node.objectToWorld.SetTranslate(position);
        node.worldBounds = AABB(position, Vector3f(0.5f, 0.5f, 0.5f));
        node.layer = uint32_t(layer);
        node.drawCallback = &RecordDraw;
        node.materialCount = slots;
        node.materials = static_cast<RenderNodeMaterial*>(pages.Allocate(sizeof(RenderNodeMaterial) * size_t(slots)));
        // The array is cast from page memory without construction, so every slot is given a
        // default value before anything reads it.
        for (int32_t s = 0; s < slots; ++s)
            node.materials[s] = RenderNodeMaterial();
        return index;
    }
    // The node is committed but left unfilled; AddToQueue writes to it by index. When AddToQueue
    // returns false, the slot still counts as a node of the queue.
    int32_t AddSlot()
    {
        const int32_t index = queue.ReserveNextNode();
        queue.CommitNextNode();
        return index;
    }
    // Stands in for the render loop by calling the slot's callback directly. A failed ASSERT here
    // returns from this helper only, and the calling test carries on.
    void Draw(int32_t slot)
    {
        RenderNode& node = queue.GetNode(slot);
        ASSERT_NE(node.customDrawCallback, nullptr);
        node.customDrawCallback(queue.GetNodes(), uint32_t(slot), 0, 0, &GetDefaultPassContext());
    }

    TestShaderServices services;
    TestShaderObject shader;
    SharedMaterialData* material = nullptr;
    Projector projector;
    ProjectorCamera camera;
    RenderNodeQueue queue{kMemTempJobAlloc};
    PageBuffer pages;
};

TEST_F(Projectors, OrthographicProjectionMapsItsHalfWidthToTheTextureEdge)
{
    projector.orthographic = true;
    projector.orthographicSize = 2.0f;
    projector.aspectRatio = 1.0f;
    ProjectorMatrices matrices;
    ComputeProjectorMatrices(projector, matrices);
    struct Case
    {
        Vector3f point;
        float u;
        float v;
    } cases[] = {{{2, 0, 5}, 1.0f, 0.5f}, {{0, 0, 5}, 0.5f, 0.5f}, {{-2, 2, 5}, 0.0f, 1.0f}};
    // The size is half the height, and half the width at aspect 1, so u = 0.5 + x / 4: x = 2 gives
    // 1, x = 0 gives 0.5 and x = -2 gives 0. v follows y in the same way.
    for (const Case& c : cases)
    {
        const Vector3f uv = matrices.projector.MultiplyPoint3(c.point);
        EXPECT_NEAR(uv.x, c.u, 1e-5f);
        EXPECT_NEAR(uv.y, c.v, 1e-5f);
    }
    // Distance runs along the projector's axis: 0 at the projector, 1 at the far plane; the
    // clip form from the near plane.
    EXPECT_NEAR(matrices.distance.MultiplyPoint3(Vector3f(1, 1, 25)).x, 0.5f, 1e-5f);
    projector.nearClipPlane = 10.0f;
    ComputeProjectorMatrices(projector, matrices);
    // (30 - 10) / (50 - 10) = 0.5; counted from the projector itself it would be 0.6.
    EXPECT_NEAR(matrices.clip.MultiplyPoint3(Vector3f(0, 0, 30)).x, 0.5f, 1e-5f);
}

// One condition at a time blocks the projector and is then lifted, so the final success shows that
// nothing else was in the way.
TEST_F(Projectors, NothingIsAddedForAnUnrenderedLayerAReplacementShaderOrNoMaterial)
{
    AddNode(Vector3f(0, 0, 10));
    const int32_t slot = AddSlot();
    projector.layer = 4;
    camera.cullingMask = ~(1u << 4);
    EXPECT_FALSE(Projector::AddToQueue(projector, camera, 2000, slot, queue, pages));
    camera.cullingMask = ~0u;
    camera.replacementShader = true;
    EXPECT_FALSE(Projector::AddToQueue(projector, camera, 2000, slot, queue, pages));
    camera.replacementShader = false;
    camera.sceneMask = 0x1;
    projector.sceneMask = 0x2;
    // Masks 0x1 and 0x2 share no bit; 0x3 below shares bit 0 with the camera.
    EXPECT_FALSE(Projector::AddToQueue(projector, camera, 2000, slot, queue, pages));
    projector.sceneMask = 0x3;
    Projector none = projector;
    none.material = nullptr;
    EXPECT_FALSE(Projector::AddToQueue(none, camera, 2000, slot, queue, pages));
    EXPECT_TRUE(Projector::AddToQueue(projector, camera, 2000, slot, queue, pages));
    EXPECT_EQ(queue.GetNode(slot).materials[0].renderQueue, 2000);
    // One reference is the fixture's and one the queued node's, which Clear gives back.
    EXPECT_EQ(material->GetRefCount(), 2);
    queue.Clear();
    EXPECT_EQ(material->GetRefCount(), 1);
}

TEST_F(Projectors, RenderersOnIgnoredLayersOrOutsideAreNotDrawnAgain)
{
    // Only this node qualifies: the second is in the frustum but on ignored layer 3, the third is
    // on layer 0 but behind the projector, which looks along +z.
    const int32_t inside = AddNode(Vector3f(0, 0, 10), 0);
    AddNode(Vector3f(0, 0, 12), 3);
    AddNode(Vector3f(0, 0, -10), 0);
    const int32_t slot = AddSlot();
    projector.ignoreLayers = 1u << 3;
    ASSERT_TRUE(Projector::AddToQueue(projector, camera, 2000, slot, queue, pages));
    Draw(slot);
    ASSERT_EQ(gDraws.size(), 1u);
    EXPECT_EQ(gDraws[0].first, uint32_t(inside));
    // The projector's matrices are set against the node's world matrix.
    ProjectorMatrices matrices;
    ComputeProjectorMatrices(projector, matrices);
    const Matrix4x4f projected = GetBuiltinMatrix(FindBuiltinMatrixIndex("tolva_Projector"));
    // The node sits at (0, 0, 10), so its local point (1, 0, 0) is the world point (1, 0, 10), and
    // both sides must agree.
    EXPECT_TRUE(CompareApproximately(projected.MultiplyPoint3(Vector3f(1, 0, 0)), matrices.projector.MultiplyPoint3(Vector3f(1, 0, 10))));

    // Nothing in the frustum: no node.
    projector.rotation = AxisAngleToQuaternion(Vector3f(0, 1, 0), float(M_PI));
    // The half turn about y makes the projector face -z, which puts the new node at z = 10 behind
    // it.
    queue.Clear();
    pages.Init(&queue.GetScratchPages());
    AddNode(Vector3f(0, 0, 10), 0);
    EXPECT_FALSE(Projector::AddToQueue(projector, camera, 2000, AddSlot(), queue, pages));
}

TEST_F(Projectors, EveryMaterialSlotIsDrawnOnTheNodesSubMeshes)
{
    const int32_t node = AddNode(Vector3f(0, 0, 10), 0, 3);
    queue.GetNode(node).staticBatchFirstSubMesh = 0;
    queue.GetNode(node).staticBatchSubMeshCount = 1;
    const int32_t slot = AddSlot();
    ASSERT_TRUE(Projector::AddToQueue(projector, camera, 2000, slot, queue, pages));
    // Kept to check that drawing the receivers again leaves the device's view matrix as it was.
    const Matrix4x4f view = GetGfxDevice().GetViewMatrix();
    Draw(slot);
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {{uint32_t(node), 0}, {uint32_t(node), 0}, {uint32_t(node), 0}};
    EXPECT_EQ(gDraws, expected);
    EXPECT_TRUE(GetGfxDevice().GetViewMatrix().CompareApproximately(view));

    // Batched across two sub-meshes from 4: slots past the last draw the last.
    gDraws.clear();
    // The projector is not added again: the callback reads the node's sub-mesh range when it runs.
    // Slot s draws 4 + min(s, 1), giving 4, 5, 5.
    queue.GetNode(node).staticBatchFirstSubMesh = 4;
    queue.GetNode(node).staticBatchSubMeshCount = 2;
    Draw(slot);
    const std::vector<std::pair<uint32_t, uint32_t>> batched = {{uint32_t(node), 4}, {uint32_t(node), 5}, {uint32_t(node), 5}};
    EXPECT_EQ(gDraws, batched);
}
TEST_F(Projectors, SlotsWhoseShaderIgnoresProjectorsAreNotDrawnAgain)
{
    SerializedShader source;
    SerializedSubShader subShader;
    subShader.m_Passes.push_back(MakeTestPass("", "vs", "fs"));
    subShader.m_Tags.tags[kShaderTagIgnoreProjector] = GetShaderTagID("True");
    source.m_SubShaders.push_back(subShader);
    Shader* ignoring = static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), TypeOf<Shader>(), 0, kMemTest, kCreateObjectDefault));
    ASSERT_NE(ignoring, nullptr);
    // The parsed form has to be in place before the awake calls, after which the runtime shader
    // and its tag are checked.
    ignoring->GetParsedFormForWriting() = source;
    ignoring->AwakeAfterRead();
    ignoring->AwakeAfterLoad(kDidLoadFromDisk);
    ASSERT_NE(ignoring->GetRuntimeShader(), nullptr);
    ASSERT_TRUE(ignoring->GetRuntimeShader()->GetIgnoreProjector());
    SharedMaterialData* decal = SharedMaterialData::Create();
    decal->shader = ignoring;

    // Slot 1 of three draws with the ignoring shader: slots 0 and 2 are drawn again.
    const int32_t node = AddNode(Vector3f(0, 0, 10), 0, 3);
    queue.GetNode(node).materials[1].sharedData = decal;
    const int32_t slot = AddSlot();
    ASSERT_TRUE(Projector::AddToQueue(projector, camera, 2000, slot, queue, pages));
    Draw(slot);
    // The node is not batched, so each remaining slot draws the sub-mesh of its own number.
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {{uint32_t(node), 0}, {uint32_t(node), 2}};
    EXPECT_EQ(gDraws, expected);
    // The links are cut from the node inwards before the material and shader go, because the
    // fixture's destructor clears the queue later and must not meet a released material.
    queue.GetNode(node).materials[1].sharedData = nullptr;
    decal->shader = nullptr;
    decal->Release();
    DestroySingleObject(ignoring);
}

TEST_F(Projectors, ListedProjectorsJoinACameraPassQueue)
{
    AddNode(Vector3f(0, 0, 10));
    CullResults results;
    results.sceneCullingParameters.cullingMask = ~0u;
    // The list starts empty: nothing is added.
    GetLightingLibraryServices().AddProjectorNodes(queue, results);
    // An empty list must not leave a reserved but unused node behind either.
    EXPECT_EQ(queue.GetNodeCount(), 1);
    GetProjectorList().push_back(&projector);
    GetLightingLibraryServices().AddProjectorNodes(queue, results);
    // The list is global and holds a pointer to the fixture's projector, so it is emptied before
    // the ASSERT below, which could end the test early.
    GetProjectorList().clear();
    ASSERT_EQ(queue.GetNodeCount(), 2);
    EXPECT_NE(queue.GetNode(1).customDrawCallback, nullptr);
    // The test shader sorts in the geometry queue.
    EXPECT_EQ(queue.GetNode(1).materials[0].renderQueue, 2000);
}
} // namespace
