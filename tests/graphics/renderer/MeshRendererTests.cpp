// The mesh filter and mesh renderer: the filter's reference reaching the renderer, the
// renderer's cached meshes, local bounds (also of a static-batch range) and world matrix, the
// mesh's messages, older data naming the reference "m_LodMesh", and the order of events when
// the game object goes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/jobs/JobSystem.h"
#include "core/math/Quaternionf.h"
#include "gfx/GfxTestSupport.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/device/VertexDeclaration.h"
#include "gfx/instancing/InstancingBatchState.h"
#include "gfx/instancing/InstancingCaps.h"
#include "gfx/instancing/InstancingLayout.h"
#include "gfx/instancing/RenderNode.h"
#include "gfx/mesh/SharedMeshData.h"
#include "gfx/mesh/VertexFormat.h"
#include "gfx/programs/GpuProgramParamSet.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "graphics/mesh/Mesh.h"
#include "graphics/mesh/MeshScripting.h"
#include "graphics/renderer/MeshFilter.h"
#include "graphics/renderer/MeshRenderNodeData.h"
#include "graphics/renderer/MeshRenderNodes.h"
#include "graphics/renderer/MeshRenderer.h"
#include "graphics/renderer/RendererBounds.h"
#include "graphics/renderer/RendererTestSupport.h"
#include "graphics/renderer/RendererUpdateManager.h"
#include "graphics/scene/CameraServices.h"
#include "graphics/scene/RenderNodeQueue.h"
#include "graphics/scene/RendererScene.h"
#include "graphics/scene/SceneNode.h"
#include "objects/base/ObjectModel.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/messages/MessageHandler.h"
#include "objects/transfer/ObjectCopy.h"
#include "objects/transfer/ObjectTransferTestSupport.h"
#include "objects/transform/Transform.h"
#include "serialize/transfer/TransferConformance.h"
#include "serialize/transfer/TypeTree.h"

namespace
{
// What the game object's recorder saw of "OnMeshFilterChanged": the renderer's mesh then.
std::vector<int32_t> gFilterChanges;

// Runs while the message is being sent, so it captures the order of events: the value pushed is
// what the renderer held at that moment, not what it holds once the setter has returned. The cast
// relies on the callback being registered for the VisibilityRecorder type alone.
void RecordFilterChanged(Object* receiver, int, MessageData&)
{
    VisibilityRecorder* recorder = static_cast<VisibilityRecorder*>(receiver);
    MeshRenderer* renderer = recorder->GetGameObject().QueryComponent<MeshRenderer>();
    // -1 means there was no renderer, which keeps it apart from 0, a renderer that holds no mesh.
    gFilterChanges.push_back(renderer != nullptr ? renderer->GetSharedMesh() : -1);
}

class MeshRendererFixture : public testing::Test
{
public:
    MeshRendererFixture()
    {
        gFilterChanges.clear();
        MessageHandler& handler = GetMessageHandler();
        // The callback hangs on the recorder component's type, so a game object made without a
        // VisibilityRecorder adds nothing to gFilterChanges. Callbacks are registered first and
        // resolved after.
        handler.RegisterMessageCallback(TypeOf<VisibilityRecorder>(), kOnMeshFilterChanged, &RecordFilterChanged, nullptr);
        handler.ResolveCallbacks();
        SetIsGameWorldRunning(true);
    }
    // Tests may destroy kept objects themselves, so a stored pointer can be stale here. The ID and
    // the pointer are checked together before the object is touched; calling Is on a dead one
    // would read freed memory. Objects go in the order they were kept.
    ~MeshRendererFixture() override
    {
        for (size_t i = 0; i < m_Objects.size(); ++i)
            if (IsObjectAlive(m_IDs[i], m_Objects[i]))
            {
                // Game objects go with their components; meshes and detached filters alone.
                if (m_Objects[i]->Is<GameObject>())
                    DestroyRendererObject(static_cast<GameObject*>(m_Objects[i]));
                else
                    DestroySingleObject(m_Objects[i]);
            }
        SetIsGameWorldRunning(false);
    }
    // Puts an object under the fixture's care and hands it back, so creation and registration fit
    // in one expression. The instance ID is read now because it can't be read from the pointer
    // once the object is gone.
    template<class T>
    T* Keep(T* object)
    {
        m_Objects.push_back(object);
        m_IDs.push_back(object->GetInstanceID());
        return object;
    }
    // Keeps the game object alone, because its components are destroyed with it. A test that wants
    // messages recorded has to list VisibilityRecorder itself.
    GameObject& MakeObject(const std::vector<std::string>& components)
    {
        GameObject* go = MakeRendererObject("Shown", components);
        go->QueryComponent<VisibilityRecorder>();
        return *Keep(go);
    }
    // A mesh of three submeshes whose bounds are unit boxes centred at x = 0, 4 and 8; the
    // whole mesh's bounds are a box of extent 10.
    Mesh& MakeMesh()
    {
        // The vertices span 0 to 1, the submesh boxes sit at 0, 4 and 8, and the whole box has
        // extent 10. The three disagree on purpose: a test can tell from the numbers which of them
        // a renderer's bounds came from.
        Mesh* mesh = Keep(static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), TypeOf<Mesh>(), 0, kMemTest, kCreateObjectDefault)));
        const Vector3f positions[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        mesh->SetVertices(positions, 3);
        MeshScripting::SetSubMeshCount(*mesh, 3);
        // The submesh boxes are written straight into the data block below, so the mesh first gets
        // a block of its own; otherwise another holder of the same block would see the change.
        mesh->UnshareMeshData();
        // Extents are half sizes: submesh 2 is centred at x = 8 and covers 7.5 to 8.5.
        for (uint32_t i = 0; i < 3; ++i)
            mesh->GetSharedMeshData().m_SubMeshes[i].localAABB = AABB(Vector3f(4.0f * float(i), 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
        mesh->SetLocalAABB(AABB(Vector3f(0, 0, 0), Vector3f(10, 10, 10)));
        // Comes last, so that the mesh wakes with its vertices, submeshes and bounds already in
        // place.
        mesh->AwakeAfterLoad(kDidLoadFromDisk);
        return *mesh;
    }

    // Runs parallel to m_IDs: entry i of both describes the same object, so the two may only grow
    // together, through Keep.
    std::vector<Object*> m_Objects;
    std::vector<int32_t> m_IDs;
};

// Compares with the few-ulp tolerance of EXPECT_FLOAT_EQ, which suits boxes that were copied,
// merged or shifted by whole numbers. Boxes that went through a rotation need a wider tolerance.
void ExpectBox(const AABB& box, const Vector3f& center, const Vector3f& extent)
{
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_FLOAT_EQ(box.center[i], center[i]) << "centre " << i;
        EXPECT_FLOAT_EQ(box.extent[i], extent[i]) << "extent " << i;
    }
}

const Vector3f kZero(0, 0, 0);

// A detached component of class T, run through the back ends as a whole value.
template<class T>
struct ComponentView
{
    // The view owns the component and destroys it at the end of its scope, so the component must
    // not also be passed to Keep.
    ComponentView() : object(static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemTest, kCreateObjectDefault))) {}
    ~ComponentView() { DestroySingleObject(object); }
    // A copy would hold the same pointer, and the component would be destroyed twice.
    ComponentView(const ComponentView&) = delete;
    ComponentView& operator=(const ComponentView&) = delete;
    static const char* GetTypeString() { return TypeOf<T>()->className; }
    // Forwards to the component's own Transfer, so each back end sees the component's fields
    // directly, as if the view were the component.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { object->Transfer(transfer); }
    T* object;
};
} // namespace

// Runs a table of small scenarios in one test. An ASSERT inside a scenario returns from its lambda
// only, so the later ones still run. Objects from earlier scenarios stay alive until the fixture
// goes, except those a scenario destroys itself.
TEST_F(MeshRendererFixture, TheFilterAndRendererFollowTheMeshThroughItsChanges)
{
    struct Case
    {
        const char* name;
        void (*run)(MeshRendererFixture& fixture);
    };
    // Each case builds its own objects through the fixture; the fixture destroys them.
    static MeshRendererFixture* self = nullptr;
    // The scenarios are stored as plain function pointers, so their lambdas can't capture
    // anything. A static local can be named without a capture, and it is set again on every run
    // because each test gets a new fixture.
    self = this;
    const Case cases[] = {
        {"a renderer added after the filter takes the filter's mesh at once",
         [](MeshRendererFixture&) {
             Mesh& mesh = self->MakeMesh();
             GameObject& go = self->MakeObject({"MeshFilter", "VisibilityRecorder"});
             // There is no renderer yet to hear about this mesh, so the one added next has to
             // fetch it from the filter on its own.
             go.QueryComponent<MeshFilter>()->SetSharedMesh(mesh.GetInstanceID());
             ASSERT_NE(AddComponentByClassName(go, "MeshRenderer", nullptr), nullptr);
             MeshRenderer& renderer = *go.QueryComponent<MeshRenderer>();
             EXPECT_EQ(renderer.GetSharedMesh(), mesh.GetInstanceID());
             EXPECT_EQ(renderer.GetCachedMesh(), &mesh);
             // Extent 10 is the box of the whole mesh, not one of its submesh boxes.
             ExpectBox(renderer.GetTransformInfo().localBounds, kZero, Vector3f(10, 10, 10));
         }},
        {"setting the mesh to null leaves mesh 0 and zero bounds",
         [](MeshRendererFixture&) {
             Mesh& mesh = self->MakeMesh();
             GameObject& go = self->MakeObject({"MeshFilter", "MeshRenderer", "VisibilityRecorder"});
             MeshFilter& filter = *go.QueryComponent<MeshFilter>();
             MeshRenderer& renderer = *go.QueryComponent<MeshRenderer>();
             filter.SetSharedMesh(mesh.GetInstanceID());
             // Setting the mesh above was recorded too; clearing leaves only what the null
             // assignment causes.
             gFilterChanges.clear();
             filter.SetSharedMesh(0);
             EXPECT_EQ(renderer.GetSharedMesh(), 0);
             EXPECT_EQ(renderer.GetCachedMesh(), nullptr);
             ExpectBox(renderer.GetTransformInfo().localBounds, kZero, kZero);
             // One entry shows that the message went out once, and its value 0 shows that the
             // renderer had already dropped the mesh when the message arrived.
             EXPECT_EQ(gFilterChanges, std::vector<int32_t>{0});
         }},
        {"a new mesh clears the static-batch range; the instantiating getter keeps it",
         [](MeshRendererFixture&) {
             Mesh& first = self->MakeMesh();
             Mesh& second = self->MakeMesh();
             GameObject& go = self->MakeObject({"MeshFilter", "MeshRenderer", "VisibilityRecorder"});
             MeshFilter& filter = *go.QueryComponent<MeshFilter>();
             MeshRenderer& renderer = *go.QueryComponent<MeshRenderer>();
             renderer.SetMaterialCount(3);
             filter.SetSharedMesh(first.GetInstanceID());
             // First submesh 1, two submeshes: the range covers submeshes 1 and 2 of the three.
             renderer.SetStaticBatchInfo(1, 2);
             EXPECT_EQ(renderer.GetStaticBatchMeshID(), first.GetInstanceID());
             // The filter swaps its shared mesh for a private copy. That changes the mesh pointer
             // just as a setter would, yet the copy has the same submeshes, so the range still
             // fits and has to survive.
             Mesh* copy = filter.GetInstantiatedMesh();
             ASSERT_NE(copy, nullptr);
             // The test takes charge of destroying the copy, so it is registered like the meshes
             // the fixture makes.
             self->Keep(copy);
             EXPECT_NE(copy, &first);
             EXPECT_EQ(renderer.GetCachedMesh(), copy);
             EXPECT_EQ(renderer.GetStaticBatchFirstSubMesh(), 1);
             EXPECT_EQ(renderer.GetStaticBatchSubMeshCount(), 2);
             EXPECT_EQ(filter.GetInstantiatedMesh(), copy) << "the filter's copy is made once";
             // A different mesh may have other submeshes, so the old range would point at
             // unrelated geometry; both the count and the batch's mesh ID must drop to 0.
             filter.SetSharedMesh(second.GetInstanceID());
             EXPECT_EQ(renderer.GetStaticBatchSubMeshCount(), 0);
             EXPECT_EQ(renderer.GetStaticBatchMeshID(), 0);
         }},
        {"a range of three submeshes bounds those three and is placed by the batch root",
         [](MeshRendererFixture&) {
             Mesh& mesh = self->MakeMesh();
             GameObject& root = self->MakeObject({"VisibilityRecorder"});
             root.QueryTransform()->SetPosition(Vector3f(0, 5, 0));
             GameObject& go = self->MakeObject({"MeshFilter", "MeshRenderer", "VisibilityRecorder"});
             // The object's own position must not show up in the results. An x of 100 makes any
             // mix-up with the root's position obvious.
             go.QueryTransform()->SetPosition(Vector3f(100, 0, 0));
             MeshRenderer& renderer = *go.QueryComponent<MeshRenderer>();
             renderer.SetMaterialCount(3);
             go.QueryComponent<MeshFilter>()->SetSharedMesh(mesh.GetInstanceID());
             // The range is placed by this transform. The root is given by instance ID and not by
             // pointer.
             renderer.SetStaticBatchRoot(root.QueryTransform()->GetInstanceID());
             renderer.SetStaticBatchInfo(0, 3);
             renderer.UpdateLocalBounds();
             // The union of the boxes at x = 0, 4 and 8 runs from -0.5 to 8.5, so its centre is 4
             // and its half size 4.5. The mesh's own extent of 10 must not appear.
             ExpectBox(renderer.GetTransformInfo().localBounds, Vector3f(4, 0, 0), Vector3f(4.5f, 0.5f, 0.5f));
             renderer.SetStaticBatchInfo(2, 1);
             // The bounds are asked for again after each change of range, so the box checked next
             // belongs to the new range.
             renderer.UpdateLocalBounds();
             ExpectBox(renderer.GetTransformInfo().localBounds, Vector3f(8, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
             renderer.SetStaticBatchInfo(0, 3);
             renderer.UpdateLocalBounds();
             AABB world;
             renderer.UpdateTransformDataNowAndGetBounds(world);
             // The local centre (4, 0, 0) moved by the root's (0, 5, 0) gives (4, 5, 0). Had the
             // object's own transform been used, it would be (104, 0, 0).
             ExpectBox(world, Vector3f(4, 5, 0), Vector3f(4.5f, 0.5f, 0.5f));
             // Column 3 holds the translation: row 1 is the root's y of 5, and row 0 must be 0 and
             // not the object's 100.
             EXPECT_FLOAT_EQ(renderer.GetTransformInfo().worldMatrix.Get(1, 3), 5.0f);
             EXPECT_FLOAT_EQ(renderer.GetTransformInfo().worldMatrix.Get(0, 3), 0.0f);
         }},
        {"a destroyed mesh is forgotten and the bounds become zero",
         [](MeshRendererFixture&) {
             Mesh& mesh = self->MakeMesh();
             GameObject& go = self->MakeObject({"MeshFilter", "MeshRenderer", "VisibilityRecorder"});
             MeshRenderer& renderer = *go.QueryComponent<MeshRenderer>();
             go.QueryComponent<MeshFilter>()->SetSharedMesh(mesh.GetInstanceID());
             ASSERT_EQ(renderer.GetCachedMesh(), &mesh);
             // The streams mesh going leaves the mesh cached.
             Mesh& streams = self->MakeMesh();
             // The renderer follows two meshes independently, its main one and the one for
             // additional streams, so losing one must leave the other and the bounds alone.
             renderer.SetAdditionalVertexStreams(streams.GetInstanceID());
             ASSERT_EQ(renderer.GetCachedAdditionalVertexStreams(), &streams);
             DestroySingleObject(&streams);
             EXPECT_EQ(renderer.GetCachedAdditionalVertexStreams(), nullptr);
             EXPECT_EQ(renderer.GetCachedMesh(), &mesh);
             ExpectBox(renderer.GetTransformInfo().localBounds, kZero, Vector3f(10, 10, 10));
             // One mesh in both roles: both user nodes sit on its list while it goes.
             renderer.SetAdditionalVertexStreams(mesh.GetInstanceID());
             ASSERT_EQ(renderer.GetCachedAdditionalVertexStreams(), &mesh);
             DestroySingleObject(&mesh);
             EXPECT_EQ(renderer.GetCachedAdditionalVertexStreams(), nullptr);
             EXPECT_EQ(renderer.GetCachedMesh(), nullptr);
             // The zero box shows that the bounds were recomputed during the destruction, since
             // nothing here asked the renderer to update.
             ExpectBox(renderer.GetTransformInfo().localBounds, kZero, kZero);
             // The renderer is off the dead mesh's list: refreshing it touches nothing.
             renderer.UpdateCachedMesh();
             EXPECT_EQ(renderer.GetCachedMesh(), nullptr);
         }},
        {"mesh changes and bounds changes reach the renderer",
         [](MeshRendererFixture&) {
             Mesh& mesh = self->MakeMesh();
             GameObject& go = self->MakeObject({"MeshFilter", "MeshRenderer", "VisibilityRecorder"});
             MeshRenderer& renderer = *go.QueryComponent<MeshRenderer>();
             go.QueryComponent<MeshFilter>()->SetSharedMesh(mesh.GetInstanceID());
             const Vector3f positions[2] = {{-2, 0, 0}, {2, 2, 0}};
             // Only the mesh is touched from here on. The renderer has to learn of the change
             // through the mesh's own messages.
             mesh.SetVertices(positions, 2);
             mesh.RecalculateBounds();
             // The points (-2, 0, 0) and (2, 2, 0) span 4 by 2 by 0, so the centre is (0, 1, 0)
             // and the half sizes are 2, 1 and 0. The earlier extent of 10 must be gone.
             ExpectBox(renderer.GetTransformInfo().localBounds, Vector3f(0, 1, 0), Vector3f(2, 1, 0));
         }},
        {"no node without a mesh; a node keeps the mesh's data until the queue is cleared",
         [](MeshRendererFixture&) {
             GameObject& go = self->MakeObject({"MeshFilter", "MeshRenderer", "VisibilityRecorder"});
             MeshRenderer& renderer = *go.QueryComponent<MeshRenderer>();
             RenderNodeQueue queue(kMemTempJobAlloc);
             // Reserving gives out an index without counting the node. The first attempt below
             // returns -1 and is not committed, so the same index and entry serve again once there
             // is a mesh.
             const int32_t index = queue.ReserveNextNode();
             RenderNodeQueueEntry entry{&renderer, 0.0f, index, &queue.GetMainThreadScratch()};
             EXPECT_EQ(renderer.AddAsRenderNode(queue.GetNodes(), entry), -1);

             Mesh& mesh = self->MakeMesh();
             go.QueryComponent<MeshFilter>()->SetSharedMesh(mesh.GetInstanceID());
             SharedMeshData* data = &mesh.GetSharedMeshData();
             // Taken before the node exists, because other holders may already count; the test
             // then looks for exactly one more.
             const int32_t references = data->GetRefCount();
             ASSERT_EQ(renderer.AddAsRenderNode(queue.GetNodes(), entry), index);
             queue.CommitNextNode();
             const RenderNode& node = queue.GetNode(index);
             // Asserted before the cast below, which reads through the pointer.
             ASSERT_NE(node.customData, nullptr);
             const MeshRenderNodeData& record = *static_cast<const MeshRenderNodeData*>(node.customData);
             EXPECT_EQ(record.meshData, data);
             EXPECT_EQ(record.additionalMeshData, nullptr);
             // The record names its renderer by ID, which stays a plain number even if the
             // renderer is destroyed before the queue is cleared.
             EXPECT_EQ(record.rendererID, renderer.GetInstanceID());
             EXPECT_EQ(node.cleanupCallback, &CleanupMeshRenderNode);
             EXPECT_EQ(data->GetRefCount(), references + 1);
             // The mesh goes mid-frame: the renderer forgets it, the node's record still
             // holds the data block.
             DestroySingleObject(&mesh);
             EXPECT_EQ(renderer.GetCachedMesh(), nullptr);
             // The mesh has given up its own reference, so the one left is the record's. Without
             // it the data pointer, and the vertex count read next, would refer to freed memory.
             EXPECT_EQ(data->GetRefCount(), 1);
             EXPECT_EQ(data->GetVertexData().GetVertexCount(), 3u);
             // The entry is unchanged from the successful call; only the loss of the mesh turns
             // the answer into -1.
             EXPECT_EQ(renderer.AddAsRenderNode(queue.GetNodes(), entry), -1);
             queue.Clear(); // the cleanup callback lets the last reference go
         }},
        {"a culled mesh renderer in the scene becomes a node with its draw record",
         [](MeshRendererFixture&) {
             Mesh& mesh = self->MakeMesh();
             GameObject& go = self->MakeObject({"MeshFilter", "MeshRenderer", "VisibilityRecorder"});
             MeshRenderer& renderer = *go.QueryComponent<MeshRenderer>();
             go.QueryComponent<MeshFilter>()->SetSharedMesh(mesh.GetInstanceID());
             // A handle of -1 would mean the renderer isn't in the scene, and it would then be
             // useless as an index into the scene's nodes.
             ASSERT_NE(renderer.GetSceneHandle(), -1);
             // Stands in for the output of culling: a list of indices into the scene node array
             // given in nodes[0].
             const int32_t visible[1] = {renderer.GetSceneHandle()};
             RenderNodeSourceLists lists;
             lists.nodes[0] = GetRendererScene().GetSceneNodes();
             lists.visible[0] = visible;
             lists.visibleCount[0] = 1;
             RenderNodeQueue queue(kMemTempJobAlloc);
             // Preparation has two halves: this call starts it and returns a header, and
             // FinishPrepare takes that header and completes the queue. The node count is read
             // only after the second half.
             RenderNodePrepareHeader* header = queue.PrepareCullResults(lists, nullptr, 0);
             ASSERT_NE(header, nullptr);
             queue.FinishPrepare(header);
             ASSERT_EQ(queue.GetNodeCount(), 1);
             const RenderNode& node = queue.GetNode(0);
             EXPECT_EQ(node.renderer, static_cast<BaseRenderer*>(&renderer));
             ASSERT_NE(node.customData, nullptr);
             EXPECT_EQ(static_cast<const MeshRenderNodeData*>(node.customData)->meshData, &mesh.GetSharedMeshData());
             // Cleared while the mesh is still alive, so the record's reference on the mesh data
             // is released before the mesh goes.
             queue.Clear();
             GetRendererScene().EndCameraRender();
         }},
        {"destroying the game object clears the renderer's mesh before the message",
         [](MeshRendererFixture&) {
             Mesh& mesh = self->MakeMesh();
             GameObject& go = self->MakeObject({"MeshFilter", "MeshRenderer", "VisibilityRecorder"});
             go.QueryComponent<MeshFilter>()->SetSharedMesh(mesh.GetInstanceID());
             // Removes the entry made by SetSharedMesh, so that front() is the first message of
             // the destruction.
             gFilterChanges.clear();
             DestroyRendererObject(&go);
             // Must stop the scenario when nothing was recorded, because front() on an empty
             // vector is undefined.
             ASSERT_FALSE(gFilterChanges.empty());
             // 0 and not -1: the renderer was still found on the game object, with its mesh
             // already cleared.
             EXPECT_EQ(gFilterChanges.front(), 0);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The log is global, so entries from the scenario before would otherwise leak into this
        // one.
        gFilterChanges.clear();
        c.run(*this);
    }
}

// Covers the stored form from three sides: the type tree of the renderer, a round of every
// transfer back end for both components, and loading a filter whose tree uses the older name for
// its mesh reference.
TEST_F(MeshRendererFixture, SerializedFormsAndTheOlderReferenceName)
{
    Mesh& mesh = MakeMesh();
    GameObject& go = MakeObject({"MeshFilter", "MeshRenderer"});
    MeshFilter& filter = *go.QueryComponent<MeshFilter>();
    filter.SetSharedMesh(mesh.GetInstanceID());
    go.QueryComponent<MeshRenderer>()->SetAdditionalVertexStreams(mesh.GetInstanceID());

    TypeTree rendererTree;
    GenerateObjectTypeTree(*go.QueryComponent<MeshRenderer>(), rendererTree, 0);
    const TypeTreeNode* streams = nullptr;
    // Searches by field name because the position of a node depends on what the base classes write
    // before it.
    for (const TypeTreeNode& node : rendererTree.m_Nodes)
        if (std::string(rendererTree.GetString(node.m_NameStrOffset)) == "m_AdditionalVertexStreams")
            streams = &node;
    // Stops the test if the field isn't in the tree, since the pointer is read on the next lines.
    ASSERT_NE(streams, nullptr);
    EXPECT_STREQ(rendererTree.GetString(streams->m_TypeStrOffset), "PPtr<Mesh>");
    // Only the lowest flag bit is compared, so the other bits of the field are free to change.
    EXPECT_EQ(streams->m_MetaFlag & 1, 1);

    // Both forms through every back end (the references are instance IDs the remapper visits).
    {
        ComponentView<MeshFilter> view;
        // The IDs 71, 73 and 75 need not belong to live objects, since only the numbers are
        // compared. They differ so that a reference read into the wrong field would show.
        view.object->SetSharedMesh(71);
        ExpectTransferConformance(view);
        // The second pass leaves out the owner links, which changes the set of fields written, so
        // both layouts are exercised.
        ExpectTransferConformance(view, kTransferSkipOwnerLinks);
    }
    {
        ComponentView<MeshRenderer> view;
        view.object->SetMaterialCount(1);
        view.object->SetMaterialAt(0, 73);
        view.object->SetAdditionalVertexStreams(75);
        ExpectTransferConformance(view);
        ExpectTransferConformance(view, kTransferSkipOwnerLinks);
    }

    // The filter's reference under its own name and under the older one.
    for (const char* name : {"m_Mesh", "m_LodMesh"})
    {
        SCOPED_TRACE(name);
        std::vector<uint8_t> bytes;
        // The bytes and the tree must be made with the same flags. Otherwise the tree would
        // describe fields the bytes don't contain, and the reader would lose its place.
        ASSERT_TRUE(WriteObjectToMemory(filter, bytes, kTransferSkipOwnerLinks));
        TypeTree tree;
        GenerateObjectTypeTree(filter, tree, kTransferSkipOwnerLinks);
        bool renamed = false;
        // Only the description of the data is edited and the bytes stay as written. With the name
        // m_Mesh the edit changes nothing and serves as the control; with m_LodMesh the tree looks
        // like one from older data.
        for (TypeTreeNode& node : tree.m_Nodes)
            if (std::string(tree.GetString(node.m_NameStrOffset)) == "m_Mesh")
            {
                EXPECT_STREQ(tree.GetString(node.m_TypeStrOffset), "PPtr<Mesh>");
                node.m_NameStrOffset = tree.AddString(name);
                renamed = true;
            }
        // Guards against an empty test: if no node matched, the read below would succeed under the
        // current name and prove nothing about the older one.
        ASSERT_TRUE(renamed);
        MeshFilter* loaded = Keep(static_cast<MeshFilter*>(
            Object::Produce(TypeOf<MeshFilter>(), TypeOf<MeshFilter>(), 0, kMemTest, kCreateObjectDefault)));
        // Reads by way of the given tree, matching its field names to those of the filter. This is
        // where the older name has to find its way to the same reference.
        ASSERT_TRUE(ReadObjectConverting(*loaded, tree, bytes, kTransferSkipOwnerLinks));
        // The loaded filter started without a mesh, so this ID can only have come from the bytes.
        EXPECT_EQ(loaded->GetSharedMesh(), mesh.GetInstanceID());
    }
}

// The bounds a collider sizes itself to: expressed in the renderer's own transform (or the batch
// root's), whatever the transform's position, rotation and scale; nothing without a renderer or
// with empty bounds.
TEST_F(MeshRendererFixture, RendererBoundsInTransformSpace)
{
    // A float quarter turn leaves small errors around 1e-7 of the size, so the boxes here can't be
    // compared as strictly as ExpectBox does.
    const float kTolerance = 1e-4f;
    auto expectNear = [&](const AABB& box, const Vector3f& center, const Vector3f& extent, const char* what) {
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_NEAR(box.center[i], center[i], kTolerance) << what << " centre " << i;
            EXPECT_NEAR(box.extent[i], extent[i], kTolerance) << what << " extent " << i;
        }
    };
    // Fills the output before a call that should fail. A function that merely returned false would
    // leave the sevens behind, so the zero box proves that it writes its result on failure too.
    const AABB kGarbage(Vector3f(7, 7, 7), Vector3f(7, 7, 7));
    AABB out = kGarbage;

    GameObject& bare = MakeObject({"VisibilityRecorder"});
    EXPECT_FALSE(GetRendererBoundsInTransformSpace(bare, out));
    expectNear(out, kZero, kZero, "no renderer");

    GameObject& empty = MakeObject({"MeshFilter", "MeshRenderer", "VisibilityRecorder"});
    // Refilled because the call before has already set it to zero, which would hide a missing
    // write.
    out = kGarbage;
    EXPECT_FALSE(GetRendererBoundsInTransformSpace(empty, out));
    expectNear(out, kZero, kZero, "no mesh");

    // Moved, turned a quarter about z and scaled: the bounds stay the mesh's own.
    Mesh& mesh = MakeMesh();
    GameObject& placed = MakeObject({"MeshFilter", "MeshRenderer", "VisibilityRecorder"});
    placed.QueryComponent<MeshFilter>()->SetSharedMesh(mesh.GetInstanceID());
    Transform& transform = *placed.QueryTransform();
    // With scale 2 the box in the world has extent 20. Getting 10 back shows that the transform's
    // position, turn and scale are all undone.
    transform.SetLocalTRS(Vector3f(3, 4, 5), AxisAngleToQuaternion(Vector3f(0, 0, 1), 1.5707964f), Vector3f(2, 2, 2));
    EXPECT_TRUE(GetRendererBoundsInTransformSpace(placed, out));
    expectNear(out, kZero, Vector3f(10, 10, 10), "placed");
    // The transform moving afterwards is seen at once, not at the next frame's update.
    transform.SetLocalScale(Vector3f(1, 3, 1));
    EXPECT_TRUE(GetRendererBoundsInTransformSpace(placed, out));
    expectNear(out, kZero, Vector3f(10, 10, 10), "rescaled");

    // A statically batched range is placed by its root: the bounds are in the root's space,
    // not the game object's own (which sits 100 units away).
    GameObject& root = MakeObject({"VisibilityRecorder"});
    // The root is turned as well as moved, so a result that only subtracted its position would
    // come out wrong.
    root.QueryTransform()->SetLocalTRS(Vector3f(0, 5, 0), AxisAngleToQuaternion(Vector3f(0, 0, 1), 1.5707964f), Vector3f(1, 1, 1));
    GameObject& batched = MakeObject({"MeshFilter", "MeshRenderer", "VisibilityRecorder"});
    batched.QueryTransform()->SetPosition(Vector3f(100, 0, 0));
    MeshRenderer& renderer = *batched.QueryComponent<MeshRenderer>();
    renderer.SetMaterialCount(3);
    batched.QueryComponent<MeshFilter>()->SetSharedMesh(mesh.GetInstanceID());
    renderer.SetStaticBatchRoot(root.QueryTransform()->GetInstanceID());
    renderer.SetStaticBatchInfo(2, 1);
    renderer.UpdateLocalBounds();
    EXPECT_TRUE(GetRendererBoundsInTransformSpace(batched, out));
    // The root takes submesh 2's centre (8, 0, 0) to (0, 13, 0) in the world, and undoing the root
    // gives (8, 0, 0) again. Undoing the object's own position instead would give (-100, 13, 0).
    expectNear(out, Vector3f(8, 0, 0), Vector3f(0.5f, 0.5f, 0.5f), "batched");
}

// ---- Mesh render nodes on the recording device: preparation (main thread and jobs), the
// draw and run callbacks, instanced runs per mesh.
namespace
{
// A unit square of four coloured corners: submesh 0 the lower-right triangle, submesh 1 the
// whole square as one quad.
Mesh& MakeSquare(MeshRendererFixture& fixture)
{
    // The mesh belongs to the fixture, which is why these helpers take it as a parameter and why
    // Keep is public. A test with a recording device still destroys the mesh itself, before that
    // device goes.
    Mesh* mesh = fixture.Keep(Mesh::CreateMesh());
    const Vector3f positions[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    mesh->SetVertices(positions, 4);
    const ColorRGBA32 colors[4] = {ColorRGBA32(255, 0, 0, 255), ColorRGBA32(0, 255, 0, 255), ColorRGBA32(0, 0, 255, 255),
                                   ColorRGBA32(255, 255, 255, 255)};
    mesh->SetColors32(colors, 4);
    // Raises the submesh count before the indices are set, so that submesh 1 exists when it gets
    // its quad.
    MeshScripting::SetSubMeshCount(*mesh, 2);
    const int32_t triangle[3] = {0, 1, 2};
    const int32_t quad[4] = {0, 1, 2, 3};
    // The result is checked with EXPECT and not ASSERT, because ASSERT needs a function returning
    // void and this one returns a reference.
    EXPECT_TRUE(MeshScripting::SetIndices(*mesh, 0, kPrimitiveTriangles, triangle, 3, true, 0));
    EXPECT_TRUE(MeshScripting::SetIndices(*mesh, 1, kPrimitiveQuads, quad, 4, true, 0));
    mesh->AwakeAfterLoad(kDidLoadFromDisk);
    return *mesh;
}

// One triangle of positions alone, small enough to be batched.
Mesh& MakeSmallTriangle(MeshRendererFixture& fixture)
{
    Mesh* mesh = fixture.Keep(Mesh::CreateMesh());
    const Vector3f positions[3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    mesh->SetVertices(positions, 3);
    const int32_t triangle[3] = {0, 1, 2};
    // No submesh count is set here: a new mesh already accepts indices for submesh 0.
    EXPECT_TRUE(MeshScripting::SetIndices(*mesh, 0, kPrimitiveTriangles, triangle, 3, true, 0));
    mesh->AwakeAfterLoad(kDidLoadFromDisk);
    return *mesh;
}

// Adds a renderer's node to the queue outside culling; its index.
int32_t AddMeshNode(RenderNodeQueue& queue, MeshRenderer& renderer)
{
    // Reserve, fill and commit have to come in this order: the entry carries the reserved index to
    // the renderer, and the node counts only after the commit. The renderer must already have a
    // mesh, or it answers -1 and the expectation fails.
    const int32_t index = queue.ReserveNextNode();
    RenderNodeQueueEntry entry{&renderer, 0.0f, index, &queue.GetMainThreadScratch()};
    EXPECT_EQ(renderer.AddAsRenderNode(queue.GetNodes(), entry), index);
    queue.CommitNextNode();
    return index;
}

// The DrawBuffers ranges the device saw, as its text gives them.
std::vector<std::string> DrawnRanges(GfxDeviceRecording& device)
{
    // Keeps the calls in the order they were made, so the tests can check the order of draws as
    // well as their ranges. Other recorded calls are skipped.
    std::vector<std::string> out;
    for (const GfxRecordedCall& call : device.GetCalls())
        if (call.name == "DrawBuffers")
        {
            // Cuts out the text from the opening to the closing brace, both included, for instance
            // {0, 0+9, 0+3, x1}. The other arguments of the call are left out of the comparison.
            const size_t open = call.arguments.find('{');
            out.push_back(call.arguments.substr(open, call.arguments.find('}', open) - open + 1));
        }
    return out;
}

// A submesh's range as the device gets it (its first index counted in 16-bit indices, not
// bytes); instances 0: the range's own count.
std::string RangeText(DrawBuffersRange range, uint32_t instances = 0)
{
    // The range was passed by value, so halving it here leaves the mesh's range alone. A submesh
    // that starts 12 bytes into the index buffer reads as first index 6.
    range.firstIndex /= 2;
    if (instances == 0)
        instances = range.instanceCount;
    // Has to match the device's text character for character: topology, first index + index count,
    // first vertex + vertex count, and then the instance count after an x.
    return "{" + std::to_string(range.topology) + ", " + std::to_string(range.firstIndex) + "+" +
           std::to_string(range.indexCount) + ", " + std::to_string(range.firstVertex) + "+" +
           std::to_string(range.vertexCount) + ", x" + std::to_string(instances) + "}";
}

// LOD groups as culling would answer them: every renderer fades by 0.75.
class FadingCameraServices : public NullCameraServices
{
public:
    // Answers the same for every node it is asked about, so a node whose fade is 0 was never asked
    // about.
    float CalculateLODFade(const void*, const SceneNode&) override { return 0.75f; }
};

// The constants are bit positions, so each is shifted into a mask. The squares carry exactly these
// two channels.
constexpr int32_t kPositionColor = (1 << kShaderChannelVertex) | (1 << kShaderChannelColor);
} // namespace

// Follows three renderers from the visible list to their draws. They differ in one respect each,
// so the batch keys, the fades and the split between job and main thread can be told apart node by
// node.
TEST_F(MeshRendererFixture, MeshNodesArePreparedWithTheirKeyAndDrawTheirSubMesh)
{
    ScopedMainRecordingDevice device;
    // Changes the global caps through a reference, so the change outlives this test unless
    // ResetGraphicsCaps runs at its end.
    for (uint32_t& dimensions : GetGraphicsCaps().vertexFormatDimensions)
        dimensions = 0xF;
    Mesh& square = MakeSquare(*this);
    // Same shape and colours as the first square, but its own mesh ID, which is what keeps the two
    // apart when nodes are batched.
    Mesh& other = MakeSquare(*this);
    ASSERT_NE(square.GetMeshID(), 0u);
    ASSERT_NE(square.GetMeshID(), other.GetMeshID());
    MeshRenderer* renderers[3];
    for (int i = 0; i < 3; ++i)
    {
        GameObject& go = MakeObject({"MeshFilter", "MeshRenderer", "VisibilityRecorder"});
        go.QueryTransform()->SetPosition(Vector3f(float(i) * 2.0f, 0, 0));
        go.QueryComponent<MeshFilter>()->SetSharedMesh((i == 2 ? other : square).GetInstanceID());
        renderers[i] = go.QueryComponent<MeshRenderer>();
        // With an empty material slot the default material would have to be made on the main
        // thread, and the count of nodes prepared by the job below would no longer be 2.
        renderers[i]->SetMaterialCount(0);
    }
    // The first renderer is statically batched; the second has a property block; the third's
    // mesh has a pending change (the job road hands it to the main thread, which uploads).
    renderers[0]->SetStaticBatchInfo(0, 1);
    renderers[1]->GetUniquePropertySheet().SetFloat(GetPropertyID("_Shade"), 0.5f);
    const Vector3f moved[4] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
    // Changing the vertices after the mesh woke leaves the stream flag raised. The assertion makes
    // sure the pending state really exists before the test relies on it.
    other.SetVertices(moved, 4);
    ASSERT_NE(other.GetDirtyFlags() & Mesh::kDirtyVertexStreams, 0);
    GetRendererUpdateManager().UpdateAll(GetRendererScene());

    // Scene nodes as culling hands them over; the second renderer sits in a LOD group.
    SceneNode sceneNodes[3];
    for (int i = 0; i < 3; ++i)
        sceneNodes[i].renderer = renderers[i];
    // Only the middle node is in a LOD group, so only its fade should come from the camera
    // services.
    sceneNodes[1].lodGroupAndFlags = 4;
    sceneNodes[1].lodMask = 1;
    const int32_t visible[3] = {0, 1, 2};
    RenderNodeSourceLists lists;
    lists.nodes[0] = sceneNodes;
    lists.visible[0] = visible;
    lists.visibleCount[0] = 3;
    FadingCameraServices fading;
    // The services object is a local, so the global pointer is set back to null below, before the
    // object goes out of scope. It has to stay set until FinishPrepare is done, since the fade is
    // asked for during preparation.
    SetCameraServices(&fading);
    RenderNodeQueue queue(kMemTempJobAlloc);
    queue.FinishPrepare(queue.PrepareCullResults(lists, nullptr, 0));
    SetCameraServices(nullptr);
    ASSERT_EQ(queue.GetNodeCount(), 3);
    EXPECT_EQ(other.GetDirtyFlags() & (Mesh::kDirtyVertexStreams | Mesh::kDirtyIndexBuffer), 0) << "uploaded first";
    const RenderNode* nodes = queue.GetNodes();
    // The job made the first two; the main thread the third after them.
    EXPECT_EQ(queue.GetPreparedNodeCount(), 2);
    EXPECT_EQ(nodes[0].renderer, static_cast<BaseRenderer*>(renderers[0]));
    EXPECT_EQ(nodes[1].renderer, static_cast<BaseRenderer*>(renderers[1]));
    EXPECT_EQ(nodes[2].renderer, static_cast<BaseRenderer*>(renderers[2]));
    // The statically batched renderer keeps only the dynamic flag, while the one with a property
    // block gets the instancing flag too. Both keys carry the same mesh ID.
    EXPECT_EQ(nodes[0].batchKey, MakeMeshNodeBatchKey(kNodeBatchingDynamic, square.GetMeshID()));
    EXPECT_EQ(nodes[1].batchKey, MakeMeshNodeBatchKey(kNodeBatchingDynamic | kNodeBatchingInstancing, square.GetMeshID()));
    // Word 1 of the key is the mesh ID, so nodes with different meshes never share a key.
    EXPECT_EQ(nodes[2].GetBatchKeyWord(1), other.GetMeshID());
    // 0 is the value of a node without a LOD group, not a fade that was computed.
    EXPECT_FLOAT_EQ(nodes[0].lodFade, 0.0f);
    EXPECT_FLOAT_EQ(nodes[1].lodFade, 0.75f);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(nodes[i].drawCallback, &DrawMeshRenderNode);
        EXPECT_EQ(nodes[i].batchDrawCallback, &RenderBatchedRenderers);
        EXPECT_EQ(nodes[i].cleanupCallback, &CleanupMeshRenderNode);
        EXPECT_EQ(nodes[i].meshID, (i == 2 ? other : square).GetMeshID());
        ASSERT_NE(nodes[i].customData, nullptr);
        // The ID ties each record to its own renderer, which would expose records handed to the
        // wrong node.
        EXPECT_EQ(static_cast<const MeshRenderNodeData*>(nodes[i].customData)->rendererID, renderers[i]->GetInstanceID());
    }

    // One node, each submesh: the quad draws as two triangles over its copy; an index past the
    // last submesh draws the last; the property block goes first.
    const std::string triangle = RangeText(square.GetDrawRange(0, false));
    const std::string quad = RangeText(square.GetDrawRange(1, false));
    // The quad went in as four indices and comes out as two triangles, 2 * 3 = 6 indices.
    EXPECT_EQ(square.GetDrawRange(1, false).topology, kPrimitiveTriangles);
    EXPECT_EQ(square.GetDrawRange(1, false).indexCount, 6u);
    EXPECT_EQ(RangeText(square.GetDrawRange(7, false)), quad) << "a sub-mesh past the last draws the last";
    GfxDeviceRecording& recording = device.Get();
    recording.ClearCalls();
    // Node 1 is used because it is the one with a property block. The last argument picks the
    // submesh; 7 is past the end and has to fall back to submesh 1.
    nodes[1].drawCallback(nodes, 1, kPositionColor, 0);
    nodes[1].drawCallback(nodes, 1, kPositionColor, 1);
    nodes[1].drawCallback(nodes, 1, kPositionColor, 7);
    EXPECT_EQ(DrawnRanges(recording), (std::vector<std::string>{triangle, quad, quad}));
    const std::vector<std::string> names = recording.GetCallNames();
    // If the properties were never set, find returns the end, which lies after the first draw, so
    // the comparison below fails in that case too.
    const auto block = std::find(names.begin(), names.end(), "SetShaderPropertiesCopied");
    EXPECT_LT(block - names.begin(), std::find(names.begin(), names.end(), "DrawBuffers") - names.begin());
    // The batched renderer's submeshes start at its range's first (here 0).
    recording.ClearCalls();
    // Here the range starts at submesh 0, so index 1 still means submesh 1 of the mesh, the quad.
    nodes[0].drawCallback(nodes, 0, kPositionColor, 1);
    EXPECT_EQ(DrawnRanges(recording), (std::vector<std::string>{quad}));

    // A run without instancing: node by node, each placed by its own matrix.
    const RenderNodeReference references[3] = {{0, 1}, {1, 1}, {2, 1}};
    RenderNodeBatch batch;
    batch.references = references;
    batch.count = 3;
    // Batching is allowed by the flag, yet the expected result is a separate buffer draw for each
    // of the three quads.
    batch.flags.dynamicBatching = true;
    recording.ClearCalls();
    RenderBatchedRenderers(nodes, batch, kPositionColor);
    EXPECT_EQ(DrawnRanges(recording), (std::vector<std::string>{quad, quad, RangeText(other.GetDrawRange(1, false))}));
    // One matrix per node, although the first two share a mesh: sharing one would draw the second
    // square on top of the first.
    EXPECT_EQ(recording.CountCalls("SetWorldMatrixAndType"), 3u);

    // Nothing is left drawing once the queue is cleared: the records let their references go.
    SharedMeshData* data = &square.GetSharedMeshData();
    // Read while the nodes still exist. Two of the three use this mesh, so clearing the queue must
    // lower the count by exactly 2.
    const int32_t held = data->GetRefCount();
    queue.Clear();
    EXPECT_EQ(data->GetRefCount(), held - 2);
    GetRendererScene().EndCameraRender();
    // The meshes' GPU buffers go back to the device before it stops.
    DestroySingleObject(&square);
    DestroySingleObject(&other);
    ResetGraphicsCaps();
}

// Three nodes over two meshes, drawn with instancing on: the first two should merge into one draw,
// and the change of mesh has to start another.
TEST_F(MeshRendererFixture, AnInstancedRunDrawsOneInstancedDrawPerMesh)
{
    ScopedMainRecordingDevice device;
    GetGraphicsCaps().hasInstancing = true;
    GetGraphicsCaps().maxConstantBufferSize = 65536;
    // The instancing caps are worked out from the graphics caps, so this comes after the two
    // settings above. For the same reason the end of the test resets the graphics caps first and
    // then runs it again.
    InitInstancingCaps();
    Mesh& square = MakeSquare(*this);
    Mesh& other = MakeSquare(*this);
    RenderNodeQueue queue(kMemTempJobAlloc);
    MeshRenderer* renderers[3];
    for (int i = 0; i < 3; ++i)
    {
        GameObject& go = MakeObject({"MeshFilter", "MeshRenderer", "VisibilityRecorder"});
        // The first two renderers share a mesh and the third has the other one, which puts the
        // break in the run after two instances.
        go.QueryComponent<MeshFilter>()->SetSharedMesh((i == 2 ? other : square).GetInstanceID());
        renderers[i] = go.QueryComponent<MeshRenderer>();
        AddMeshNode(queue, *renderers[i]);
    }
    // Outside culling the node keeps the flags the base fill left (none) and takes the mesh's ID.
    EXPECT_EQ(queue.GetNode(0).batchKey, MakeMeshNodeBatchKey(0, square.GetMeshID()));
    EXPECT_EQ(queue.GetNode(0).meshID, square.GetMeshID());
    EXPECT_EQ(queue.GetNode(2).meshID, other.GetMeshID());

    GpuProgramParamSet vertex;
    const int32_t cb = vertex.AddConstantBuffer("TolvaInstancingProps", 4096, 0, kConstantBufferInstancing);
    vertex.AddMatrixParam("tolva_ObjectToWorldArray", 0, 8, kShaderParamFloat, 4, 4, cb, -1, 0, nullptr);
    // The parameters are sealed once they are all added, and only then is the layout built from
    // them.
    vertex.SealParameters();
    InstancingLayout layout;
    // The braces set the other stages to null, so the vertex stage alone supplies the layout.
    const GpuProgramParamSet* stages[kShaderTypeCount] = {};
    stages[kShaderVertex] = &vertex;
    BuildInstancingLayout(layout, stages);
    // Leaves room for more than two instances, so a split in the draws can only come from the
    // change of mesh and not from a full buffer.
    ASSERT_GT(layout.maxInstances, 2u);
    InstancingBatchState state;
    state.Setup(layout);

    const RenderNodeReference references[3] = {{0, 0}, {1, 0}, {2, 1}};
    RenderNodeBatch batch;
    batch.references = references;
    batch.count = 3;
    // The batch only points to the state, which therefore has to outlive the call below.
    batch.flags.instancing = &state;
    device.Get().ClearCalls();
    RenderBatchedRenderers(queue.GetNodes(), batch, kPositionColor);
    // Nodes 0 and 1 become one draw of submesh 0 with two instances. Node 2 asks for submesh 1 of
    // the other mesh and gets a draw with a single instance.
    EXPECT_EQ(DrawnRanges(device.Get()), (std::vector<std::string>{RangeText(square.GetDrawRange(0, false), 2),
                                                                    RangeText(other.GetDrawRange(1, false), 1)}));
    queue.Clear();
    DestroySingleObject(&square);
    DestroySingleObject(&other);
    ResetGraphicsCaps();
    // Runs after the reset, so the derived values no longer reflect the 65536-byte buffer this
    // test set.
    InitInstancingCaps();
}

// Two renderers own neighbouring submeshes of one combined mesh. Their index ranges touch, so a
// single draw can cover both unless something set per renderer gets in the way.
TEST_F(MeshRendererFixture, StaticBatchMembersOfOneMeshDrawTheirFollowingSubMeshesInOneDraw)
{
    ScopedMainRecordingDevice device;
    for (uint32_t& dimensions : GetGraphicsCaps().vertexFormatDimensions)
        dimensions = 0xF;
    // A combined mesh of three triangles, one after the other in the index buffer.
    Mesh* combined = Keep(Mesh::CreateMesh());
    const Vector3f positions[3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    // The three submeshes share these three vertices and differ only in their place in the index
    // buffer: indices 0 to 2, 3 to 5 and 6 to 8.
    combined->SetVertices(positions, 3);
    MeshScripting::SetSubMeshCount(*combined, 3);
    const int32_t triangle[3] = {0, 1, 2};
    for (int32_t subMesh = 0; subMesh < 3; ++subMesh)
        ASSERT_TRUE(MeshScripting::SetIndices(*combined, subMesh, kPrimitiveTriangles, triangle, 3, true, 0));
    combined->AwakeAfterLoad(kDidLoadFromDisk);

    struct Case
    {
        const char* name;
        bool secondHasBlock;
        // In the same form as DrawnRanges gives. 0+9 covers all nine indices in one draw; with a
        // block, the first renderer's two submeshes still merge into 0+6 and the second's follows
        // as 6+3.
        std::vector<std::string> expected;
    };
    // Static members take the static batch root's placement, wherever their objects are.
    const Case cases[] = {
        {"one draw", false, {"{0, 0+9, 0+3, x1}"}},
        {"a property block draws alone", true, {"{0, 0+6, 0+3, x1}", "{0, 6+3, 0+3, x1}"}},
    };
    for (const Case& c : cases)
    {
        RenderNodeQueue queue(kMemTempJobAlloc);
        for (int i = 0; i < 2; ++i)
        {
            GameObject& go = MakeObject({"MeshFilter", "MeshRenderer"});
            // The objects stand 3 units apart, which must not prevent the merge, because members
            // of a static batch aren't placed by their own transforms.
            go.QueryTransform()->SetPosition(Vector3f(float(i) * 3.0f, 0, 0));
            go.QueryComponent<MeshFilter>()->SetSharedMesh(combined->GetInstanceID());
            MeshRenderer* renderer = go.QueryComponent<MeshRenderer>();
            renderer->SetMaterialCount(0);
            // Renderer 0 takes submeshes 0 and 1, and renderer 1 takes submesh 2, so together they
            // cover the mesh without a gap.
            renderer->SetStaticBatchInfo(i == 0 ? 0 : 2, i == 0 ? 2 : 1);
            // A block belongs to one renderer and would apply to the whole draw, so its owner
            // can't share a draw with the other.
            if (i == 1 && c.secondHasBlock)
                renderer->GetUniquePropertySheet().SetFloat(GetPropertyID("_Shade"), 0.5f);
            GetRendererUpdateManager().UpdateAll(GetRendererScene());
            AddMeshNode(queue, *renderer);
        }
        // The second number counts from the start of the renderer's own range: {1, 0} is the
        // mesh's submesh 2 + 0 = 2.
        const RenderNodeReference references[3] = {{0, 0}, {0, 1}, {1, 0}};
        RenderNodeBatch batch;
        batch.references = references;
        batch.count = 3;
        device.Get().ClearCalls();
        RenderBatchedRenderers(queue.GetNodes(), batch, kShaderChannelMaskVertex);
        EXPECT_EQ(DrawnRanges(device.Get()), c.expected) << c.name;
        // Releases this case's references on the combined mesh before the next case fills a new
        // queue.
        queue.Clear();
    }
    GetRendererScene().EndCameraRender();
    // Done while the recording device still exists, so the mesh can hand back its GPU buffers.
    DestroySingleObject(combined);
    ResetGraphicsCaps();
}

// Draws the same two small triangles with batching on and off. With it on, both have to end up in
// one chunk whose vertices are already in world space, because one draw can't use two matrices.
TEST_F(MeshRendererFixture, SmallMeshesOfARunAreDynamicallyBatchedIntoOneChunkInWorldSpace)
{
    // Batched geometry is written by jobs, so the workers have to exist first. The inner block
    // makes the device go out of scope before the job system is shut down.
    CreateMainJobQueue("Mesh batch test", "Worker Thread", 2);
    {
        ScopedMainRecordingDevice device;
        for (uint32_t& dimensions : GetGraphicsCaps().vertexFormatDimensions)
            dimensions = 0xF;
        Mesh* small = &MakeSmallTriangle(*this);

        struct Case
        {
            const char* name;
            bool dynamicBatching;
            // Exactly one of the two counts is expected to be non-zero in a case, so a mesh drawn
            // by both routes would fail.
            size_t chunkDraws;
            size_t bufferDraws;
        };
        const Case cases[] = {
            {"batching allowed: one chunk", true, 1, 0},
            {"batching off: a draw each", false, 0, 2},
        };
        for (const Case& c : cases)
        {
            RenderNodeQueue queue(kMemTempJobAlloc);
            for (int i = 0; i < 2; ++i)
            {
                GameObject& go = MakeObject({"MeshFilter", "MeshRenderer"});
                // The second object is raised by 5 units; that offset is what shows up in the
                // chunk's vertices.
                go.QueryTransform()->SetPosition(Vector3f(0, float(i) * 5.0f, 0));
                go.QueryComponent<MeshFilter>()->SetSharedMesh(small->GetInstanceID());
                MeshRenderer* renderer = go.QueryComponent<MeshRenderer>();
                renderer->SetMaterialCount(0);
                GetRendererUpdateManager().UpdateAll(GetRendererScene());
                AddMeshNode(queue, *renderer);
            }
            const RenderNodeReference references[2] = {{0, 0}, {1, 0}};
            RenderNodeBatch batch;
            batch.references = references;
            batch.count = 2;
            // The only thing that differs between the two cases; the nodes are built in the same
            // way.
            batch.flags.dynamicBatching = c.dynamicBatching;
            GfxDeviceRecording& recording = device.Get();
            recording.ClearCalls();
            RenderBatchedRenderers(queue.GetNodes(), batch, kShaderChannelMaskVertex);
            // The chunk's bytes are filled in by geometry jobs, so they must be finished before
            // the vertices and indices are read.
            recording.CompleteGeometryJobs();
            EXPECT_EQ(recording.CountCalls("DynamicVBO::DrawChunk"), c.chunkDraws) << c.name;
            EXPECT_EQ(recording.CountCalls("DrawBuffers"), c.bufferDraws) << c.name;
            if (c.chunkDraws != 0)
            {
                // The second triangle's indices follow the first's vertices; its vertices are
                // placed in the world.
                const std::vector<uint8_t>& indexBytes = recording.GetLastReleasedChunkIndices();
                // The indices are 16 bits wide, so 12 bytes make six of them.
                std::vector<uint16_t> indices(indexBytes.size() / 2);
                std::memcpy(indices.data(), indexBytes.data(), indexBytes.size());
                // Both triangles use 0, 1, 2 in their mesh. The second is shifted by the three
                // vertices before it and becomes 3, 4, 5.
                EXPECT_EQ(indices, (std::vector<uint16_t>{0, 1, 2, 3, 4, 5})) << c.name;
                const std::vector<uint8_t>& vertexBytes = recording.GetLastReleasedChunkVertices();
                // Six vertices of three 4-byte floats each, since the shader asks for the position
                // alone.
                ASSERT_EQ(vertexBytes.size(), 6 * 12u) << c.name;
                float fifth[3];
                // Skips five vertices and so reads the one at index 5, the last corner of the
                // second triangle.
                std::memcpy(fifth, vertexBytes.data() + 5 * 12, sizeof(fifth));
                // The corner (1, 1, 0) raised by 5 gives y = 6; a vertex left in mesh space would
                // give 1.
                EXPECT_EQ(fifth[1], 6.0f) << c.name;
            }
            queue.Clear();
        }
        GetRendererScene().EndCameraRender();
        DestroySingleObject(small);
        ResetGraphicsCaps();
    }
    ShutdownJobSystem();
    CleanupJobSystem();
}

// A shader that reads channels the batched meshes lack: the batch's vertices carry them in
// their default formats (the normal +z and tangent +x that a mesh drawn alone reads from the
// default stream, here turned by each mesh's matrix, the tangent's w +1; white; zero texture
// coordinates), and the batch's declaration reads every channel from those vertices.
TEST_F(MeshRendererFixture, ChannelsTheBatchedMeshesLackAreWrittenIntoTheBatchTurnedByEachMesh)
{
    CreateMainJobQueue("Mesh batch test", "Worker Thread", 2);
    {
        ScopedMainRecordingDevice device;
        for (uint32_t& dimensions : GetGraphicsCaps().vertexFormatDimensions)
            dimensions = 0xF;
        Mesh& small = MakeSmallTriangle(*this);
        // The nodes are made once and drawn again for each case, so the queue is cleared only
        // after the last one.
        RenderNodeQueue queue(kMemTempJobAlloc);
        // The second triangle is turned a quarter about y: its +z faces world +x, its +x world -z.
        for (int i = 0; i < 2; ++i)
        {
            GameObject& go = MakeObject({"MeshFilter", "MeshRenderer"});
            go.QueryTransform()->SetPosition(Vector3f(0, float(i) * 5.0f, 0));
            // Only one of the two is turned, so the other shows the default values unchanged and
            // the pair shows that each mesh uses its own matrix.
            if (i == 1)
                go.QueryTransform()->SetRotation(AxisAngleToQuaternion(Vector3f(0, 1, 0), 1.5707963f));
            go.QueryComponent<MeshFilter>()->SetSharedMesh(small.GetInstanceID());
            MeshRenderer* renderer = go.QueryComponent<MeshRenderer>();
            renderer->SetMaterialCount(0);
            GetRendererUpdateManager().UpdateAll(GetRendererScene());
            AddMeshNode(queue, *renderer);
        }
        const RenderNodeReference references[2] = {{0, 0}, {1, 0}};
        RenderNodeBatch batch;
        batch.references = references;
        batch.count = 2;
        batch.flags.dynamicBatching = true;

        constexpr uint32_t kPosition = kShaderChannelMaskVertex;
        struct Case
        {
            const char* name;
            uint32_t shaderChannels;
            // Bytes per batched vertex: 12 for the position, plus 12 for a normal, 4 for a colour,
            // 8 for texture coordinates and 16 for a tangent. With all of them that is 52, and the
            // offsets follow in the same order: 12, 24, 28 and 36.
            uint32_t stride;
            // Offsets in the batched vertex of normal, colour, first texture coordinates and
            // tangent (-1: not written).
            int32_t normal, colour, texCoord, tangent;
        };
        const Case cases[] = {
            {"normal", kPosition | kShaderChannelMaskNormal, 24, 12, -1, -1, -1},
            {"colour", kPosition | kShaderChannelMaskColor, 16, -1, 12, -1, -1},
            {"tangent", kPosition | kShaderChannelMaskTangent, 28, -1, -1, -1, 12},
            {"second texture coordinates", kPosition | kShaderChannelMaskTexCoord1, 20, -1, -1, 12, -1},
            {"all of them", kPosition | kShaderChannelMaskNormal | kShaderChannelMaskColor | kShaderChannelMaskTexCoord0 |
                                kShaderChannelMaskTangent,
             52, 12, 24, 28, 36},
        };
        for (const Case& c : cases)
        {
            GfxDeviceRecording& recording = device.Get();
            // Each case starts from an empty log, so the chunk count and the draw found later
            // belong to this case.
            recording.ClearCalls();
            RenderBatchedRenderers(queue.GetNodes(), batch, int32_t(c.shaderChannels));
            recording.CompleteGeometryJobs();
            ASSERT_EQ(recording.CountCalls("DynamicVBO::DrawChunk"), 1u) << c.name;
            const std::vector<uint8_t>& bytes = recording.GetLastReleasedChunkVertices();
            // Checked before the lambdas read from the bytes, because they index by vertex and
            // stride without a test of their own.
            ASSERT_EQ(bytes.size(), 6u * c.stride) << c.name;
            auto floats = [&](uint32_t vertex, int32_t offset, int count) {
                std::vector<float> out(static_cast<size_t>(count));
                // Copied out, because the data is a plain byte array. Vertex 3 at offset 12 with
                // stride 24 starts at byte 84.
                std::memcpy(out.data(), bytes.data() + vertex * c.stride + uint32_t(offset), size_t(count) * 4);
                return out;
            };
            auto expectNear = [&](const std::vector<float>& got, const std::vector<float>& want, const char* what) {
                for (size_t k = 0; k < want.size(); ++k)
                    EXPECT_NEAR(got[k], want[k], 1e-5f) << c.name << ": " << what << " " << k;
            };
            // Vertex 0 is the first triangle's, vertex 3 the turned one's.
            if (c.normal >= 0)
            {
                expectNear(floats(0, c.normal, 3), {0, 0, 1}, "normal");
                expectNear(floats(3, c.normal, 3), {1, 0, 0}, "turned normal");
            }
            if (c.tangent >= 0)
            {
                expectNear(floats(0, c.tangent, 4), {1, 0, 0, 1}, "tangent");
                // The direction is turned to -z, but w stays at 1: it is not part of the direction
                // and must not go through the matrix.
                expectNear(floats(3, c.tangent, 4), {0, 0, -1, 1}, "turned tangent");
            }
            if (c.colour >= 0)
            {
                uint32_t colour = 0;
                std::memcpy(&colour, bytes.data() + 3 * c.stride + uint32_t(c.colour), 4);
                // White has all bits set, so the check holds whatever the order of the colour's
                // bytes.
                EXPECT_EQ(colour, 0xFFFFFFFFu) << c.name << ": white";
            }
            if (c.texCoord >= 0)
                expectNear(floats(3, c.texCoord, 2), {0, 0}, "texture coordinates");

            // The declaration the chunk is drawn with reads all of it from the one stream.
            VertexChannelLayout table = {};
            // Builds the declaration the draw should use: stream 0 for every channel, the offset
            // from the case, then the format and the number of components. Channels that are not
            // written keep their zeros from the initialiser.
            table.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kVertexFormatFloat, 3};
            if (c.normal >= 0)
                table.channels[kShaderChannelNormal] = ChannelInfo{0, uint8_t(c.normal), kVertexFormatFloat, 3};
            if (c.colour >= 0)
                table.channels[kShaderChannelColor] = ChannelInfo{0, uint8_t(c.colour), kVertexFormatColor, 4};
            // A higher texture coordinate set the meshes lack reads the first.
            for (int t = kShaderChannelTexCoord0; t <= kShaderChannelTexCoord3; ++t)
                if (c.texCoord >= 0 && (c.shaderChannels & (1u << t)) != 0)
                    table.channels[t] = ChannelInfo{0, uint8_t(c.texCoord), kVertexFormatFloat, 2};
            if (c.tangent >= 0)
                table.channels[kShaderChannelTangent] = ChannelInfo{0, uint8_t(c.tangent), kVertexFormatFloat, 4};
            VertexChannelsLayout key;
            // The lookup takes the table as raw words, so a channel left with stray values would
            // ask for a different declaration. That is why the table starts out zeroed.
            std::memcpy(key.words, &table, sizeof(key.words));
            // The draw's arguments: chunk, shader channels, the batch's channels, declaration, ...
            std::vector<std::string> drawn;
            for (const GfxRecordedCall& call : recording.GetCalls())
                if (call.name == "DynamicVBO::DrawChunk")
                    for (size_t at = 0; at <= call.arguments.size();)
                    {
                        const size_t comma = std::min(call.arguments.find(", ", at), call.arguments.size());
                        drawn.push_back(call.arguments.substr(at, comma - at));
                        at = comma + 2;
                    }
            // Fields 2 and 3 are read below, so the split must have given at least four.
            ASSERT_GE(drawn.size(), 4u) << c.name;
            // The device is asked for the declaration of the expected layout, and the two pointers
            // are compared as text because the log holds nothing but text.
            EXPECT_EQ(drawn[3], GfxDeviceRecording::FormatPointer(recording.GetVertexDeclaration(key))) << c.name;
            // No required channel is left for a default stream to feed.
            const uint32_t batchChannels = uint32_t(std::stoul(drawn[2]));
            // Takes the channels the shader wants, removes those the batch supplies and keeps
            // those the device insists on. Any bit left over would be a channel without data.
            EXPECT_EQ(c.shaderChannels & ~batchChannels & GetGraphicsCaps().requiredShaderChannels, 0u) << c.name;
        }
        queue.Clear();
        GetRendererScene().EndCameraRender();
        DestroySingleObject(&small);
        ResetGraphicsCaps();
    }
    ShutdownJobSystem();
    CleanupJobSystem();
}

// Many mesh renderers prepared by node jobs on worker threads: the ones whose mesh is uploaded
// are filled there, the ones whose mesh has pending changes go to the main thread, which
// uploads first; every node holds one reference on its mesh's data until the queue is cleared.
TEST_F(MeshRendererFixture, NodeJobsOnWorkerThreadsPrepareMeshNodes)
{
    CreateMainJobQueue("Mesh node test", "Worker Thread", 3);
    {
        ScopedMainRecordingDevice device;
        Mesh& ready = MakeSquare(*this);
        Mesh& pending = MakeSquare(*this);
        const Vector3f moved[4] = {{0, 0, 0}, {3, 0, 0}, {3, 3, 0}, {0, 3, 0}};
        // Changed after MakeSquare has woken the mesh, so it has an upload pending when the nodes
        // are prepared.
        pending.SetVertices(moved, 4);
        const int kCount = 400;
        std::vector<int32_t> visible;
        for (int i = 0; i < kCount; ++i)
        {
            GameObject& go = MakeObject({"MeshFilter", "MeshRenderer"});
            MeshRenderer& renderer = *go.QueryComponent<MeshRenderer>();
            // An empty material slot's default material is the main thread's to make.
            renderer.SetMaterialCount(0);
            // Every fourth renderer gets the pending mesh: 100 of the 400, spread evenly so that
            // they fall among the others in the visible list.
            go.QueryComponent<MeshFilter>()->SetSharedMesh((i % 4 == 3 ? pending : ready).GetInstanceID());
            // The scene handle doubles as the index into the scene's node array, which is what the
            // visible list holds.
            visible.push_back(renderer.GetSceneHandle());
        }
        GetRendererUpdateManager().UpdateAll(GetRendererScene());
        RenderNodeSourceLists lists;
        lists.nodes[0] = GetRendererScene().GetSceneNodes();
        lists.visible[0] = visible.data();
        lists.visibleCount[0] = kCount;
        SharedMeshData* readyData = &ready.GetSharedMeshData();
        // The count before preparation. Together with the check after Clear it shows that no
        // reference is lost or left over when several workers add them at once.
        const int32_t held = readyData->GetRefCount();
        RenderNodeQueue queue(kMemTempJobAlloc);
        queue.FinishPrepare(queue.PrepareCullResults(lists, nullptr, 0));
        ASSERT_EQ(queue.GetNodeCount(), kCount);
        // 400 - 100 = 300 nodes come from the jobs; the rest are added by the main thread.
        EXPECT_EQ(queue.GetPreparedNodeCount(), kCount - kCount / 4) << "the pending mesh's renderers went to the main thread";
        // The pending mesh must have been uploaded by the time preparation is finished, because
        // its nodes are ready to draw from then on.
        EXPECT_EQ(pending.GetDirtyFlags() & (Mesh::kDirtyVertexStreams | Mesh::kDirtyIndexBuffer), 0);
        SharedMeshData* pendingData = &pending.GetSharedMeshData();
        for (int32_t i = 0; i < queue.GetNodeCount(); ++i)
        {
            const RenderNode& node = queue.GetNode(i);
            ASSERT_NE(node.customData, nullptr);
            const SharedMeshData* data = static_cast<const MeshRenderNodeData*>(node.customData)->meshData;
            // The nodes made by jobs come first and the main thread's follow, so the queue's order
            // is not that of the visible list. An index below the prepared count must therefore
            // hold the ready mesh.
            EXPECT_EQ(data, i < queue.GetPreparedNodeCount() ? readyData : pendingData) << i;
            EXPECT_EQ(node.drawCallback, &DrawMeshRenderNode);
        }
        // One reference for each of the 300 nodes that use the ready mesh.
        EXPECT_EQ(readyData->GetRefCount(), held + kCount - kCount / 4);
        queue.Clear();
        EXPECT_EQ(readyData->GetRefCount(), held);
        GetRendererScene().EndCameraRender();
        DestroySingleObject(&ready);
        DestroySingleObject(&pending);
    }
    // Comes after the block, so the queue and the device are gone before the workers stop.
    ShutdownJobSystem();
    CleanupJobSystem();
}

// Needs no renderer, only the registered layouts. It checks that the format for a lone normal is
// declared, resolves to the expected layout and is the same object the mesh format manager gives
// out.
TEST(MeshRendererVertexFormat, TheNormalAloneIsDeclaredAndResolvedWithTheStaticLayouts)
{
    const StaticVertexFormat* declared = StaticVertexFormat::FindRegistered(kShaderChannelMaskNormal);
    ASSERT_NE(declared, nullptr);
    // The literal fixes the mask's actual value, which comparing with the named constant would not
    // do.
    EXPECT_EQ(declared->GetChannelMask(), 0x02u);

    // Another test in the same process may already have resolved the static formats. Remembering
    // this lets the test leave the global state as it found it.
    const bool resolvedBefore = declared->GetVertexFormat() != nullptr;
    StaticVertexFormat::InitializeAll();
    const VertexFormat* format = declared->GetVertexFormat();
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format->GetChannelMask(), kShaderChannelMaskNormal);
    VertexChannelLayout expected = {};
    // Builds the layout on its own from the same mask and the default formats, so the comparison
    // doesn't rest on the object being tested.
    MakeVertexLayoutFromChannelMask(kShaderChannelMaskNormal, kDefaultChannelFormats, expected);
    EXPECT_TRUE(format->GetLayout() == expected);
    // The manager hands the same shared format to a mesh of that layout.
    EXPECT_EQ(GetMeshVertexFormatManager().GetVertexFormat(expected), format);
    // Releases only what this test resolved itself; otherwise the formats would vanish for whoever
    // set them up earlier.
    if (!resolvedBefore)
    {
        StaticVertexFormat::ReleaseAll();
        EXPECT_EQ(declared->GetVertexFormat(), nullptr);
    }
}
