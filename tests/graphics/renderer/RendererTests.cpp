// The renderer component on its own: sorting keys, material slots, the private property
// sheet, node materials, the serialized form and the internal identity transform.
#include <gtest/gtest.h>

#include <cstring>

#include "core/memory/PageAllocator.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"
#include "graphics/renderer/Renderer.h"
#include "graphics/renderer/RendererTestSupport.h"
#include "objects/managers/ScopedSortingLayers.h"
#include "objects/gameobject/GameObject.h"
#include "objects/transfer/ObjectTransferTestSupport.h"
#include "objects/transfer/RegisteredClassSweep.h"
#include "objects/transform/Transform.h"
#include "serialize/transfer/TransferConformance.h"
#include "serialize/transfer/TransferUtility.h"
#include "shaders/material/SharedMaterialData.h"
#include "support/LogCapture.h"

namespace
{
// Tests the renderer without a game object or a scene. Objects are remembered by instance ID and
// not by pointer, so one that is already gone is simply not found when the fixture cleans up.
class RendererTest : public testing::Test
{
protected:
    ~RendererTest() override
    {
        for (int32_t id : m_Objects)
            if (Object* object = InstanceIDToLoadedObject(id))
                DestroySingleObject(object);
    }
    // Produces the object without running the default setup, so a test sees what the constructor
    // alone has set.
    TestRenderer& NewRenderer()
    {
        auto* renderer = static_cast<TestRenderer*>(
            Object::Produce(TypeOf<TestRenderer>(), TypeOf<TestRenderer>(), 0, kMemTest, kCreateObjectDefault));
        m_Objects.push_back(renderer->GetInstanceID());
        return *renderer;
    }
    Material& NewMaterial(const char* name)
    {
        Material* material = Material::CreateMaterial(nullptr, 0);
        material->SetName(name);
        m_Objects.push_back(material->GetInstanceID());
        return *material;
    }
    // Materials that a renderer instantiates are added here by the tests themselves, since the
    // fixture does not see them being made.
    std::vector<int32_t> m_Objects;
};

// The renderer's serialized form through a value the harness can run.
struct RendererView
{
    // The transfer harness needs a value with a type string and a Transfer method, while a
    // renderer can only be made through Produce. The view owns such a renderer and passes the
    // transfer on to it.
    RendererView()
        : renderer(static_cast<TestRenderer*>(
              Object::Produce(TypeOf<TestRenderer>(), TypeOf<TestRenderer>(), 0, kMemTest, kCreateObjectDefault)))
    {
    }
    ~RendererView() { DestroySingleObject(renderer); }
    // A copy would destroy the same renderer a second time.
    RendererView(const RendererView&) = delete;
    RendererView& operator=(const RendererView&) = delete;
    static const char* GetTypeString() { return "TestRenderer"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { renderer->Transfer(transfer); }
    TestRenderer* renderer;
};

// A stored renderer of other data: only the cast-shadows byte.
struct CastShadowsOnly
{
    // 7 needs three bits, one more than the two-bit field in the renderer can hold.
    uint8_t castShadows = 7;
    static const char* GetTypeString() { return "TestRenderer"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { transfer.Transfer(castShadows, "m_CastShadows"); }
};
} // namespace

TEST_F(RendererTest, DefaultsFollowTheConstructor)
{
    TestRenderer& renderer = NewRenderer();
    EXPECT_EQ(renderer.GetRendererType(), kTestRendererType);
    // Shadows 1, receive, motion vectors 1, reflection probes 1, light probes 1, bit 18.
    EXPECT_EQ(renderer.GetPackedSettings(), uint32_t(kTestRendererType) | 0x40u | 0x100u | 0x400u | 0x4000u | 0x10000u | 0x40000u);
    // Layer and order are each stored with 0x8000 added, so layer 0 with order 0 gives 0x8000 in
    // both halves.
    EXPECT_EQ(renderer.GetSortingKey(), 0x80008000u);
    EXPECT_EQ(renderer.GetSortingGroupKey(), 0xFFFFF000u);
    EXPECT_EQ(renderer.GetMaterialCount(), 0) << "no slot until the default setup runs";
    EXPECT_EQ(renderer.GetSceneHandle(), -1);
    EXPECT_TRUE(renderer.GetEnabled());
    EXPECT_TRUE(renderer.HasEnabledFlag());
    // The default setup adds one slot, which holds no material.
    renderer.ResetWithDefaults();
    EXPECT_EQ(renderer.GetMaterialCount(), 1);
    EXPECT_EQ(renderer.GetMaterial(0), 0);
}

TEST_F(RendererTest, SortingKeysFollowLayerValueAndOrder)
{
    // A layer's value is its position relative to Default, not its ID: Back is -1 and Front is 1,
    // although their IDs are 7 and 9.
    ScopedSortingLayers layers({{"Back", 7}, {"Default", 0}, {"Front", 9}});
    TestRenderer& renderer = NewRenderer();
    // The upper half is the layer value plus 0x8000 and the lower half the order plus 0x8000. Back
    // with order 0 gives 0x7FFF and 0x8000; order -32768 gives a lower half of 0. Comparing keys
    // as unsigned numbers therefore sorts by layer first and by order second.
    const struct
    {
        int32_t layerID;
        int16_t order;
        uint32_t key;
    } cases[] = {
        {0, -32768, 0x80000000u},
        {0, 32767, 0x8000FFFFu},
        {7, 0, 0x7FFF8000u},
        {9, 1, 0x80018001u},
    };
    for (const auto& c : cases)
    {
        renderer.SetSortingLayerID(c.layerID);
        renderer.SetSortingOrder(c.order);
        EXPECT_EQ(renderer.GetSortingKey(), c.key) << c.layerID << " " << c.order;
        EXPECT_EQ(renderer.GetSortingLayerID(), c.layerID);
    }

    // The stored order again recomputes nothing.
    renderer.SetSortingKey(0x12345678u);
    renderer.SetSortingOrder(renderer.GetSortingOrder());
    EXPECT_EQ(renderer.GetSortingKey(), 0x12345678u);

    renderer.SetSortingLayerName("Back");
    EXPECT_EQ(renderer.GetSortingLayer(), -1);
    renderer.SetSortingLayerName("");
    EXPECT_EQ(renderer.GetSortingLayer(), 0) << "an empty name moves to the default layer";
    EXPECT_EQ(renderer.GetSortingLayerID(), 0);
    renderer.SetSortingLayerName("Nowhere");
    EXPECT_EQ(renderer.GetSortingLayerID(), 0);

    renderer.SetSortingLayerID(9);
    const uint32_t key = renderer.GetSortingKey();
    LogCapture log;
    // No layer has ID 99. The call reports it and leaves both the key and the layer at Front.
    renderer.SetSortingLayerID(99);
    EXPECT_TRUE(log.Contains(kInvalidSortingLayerIDMessage));
    EXPECT_EQ(renderer.GetSortingKey(), key);
    EXPECT_EQ(renderer.GetSortingLayerID(), 9);
    EXPECT_EQ(renderer.GetStoredSortingLayerID(), 0) << "the loaded ID is not written at run time";
}

TEST_F(RendererTest, InstantiatedMaterialsGrowTheSlotsAndAreMadeOnce)
{
    TestRenderer& renderer = NewRenderer();
    Material& shared = NewMaterial("Shared");
    renderer.SetMaterialCount(1);
    renderer.SetMaterialAt(0, shared.GetInstanceID());

    // Slot 3 is asked for while there is one slot, so the renderer grows to four. Slots 1 and 2
    // are filled with 0, and slot 0 keeps its material.
    Material* third = renderer.GetInstantiatedMaterial(3, 1);
    ASSERT_NE(third, nullptr);
    // The copy is a new object that the fixture must destroy, like the ones it makes itself.
    m_Objects.push_back(third->GetInstanceID());
    ASSERT_EQ(renderer.GetMaterialCount(), 4);
    EXPECT_EQ(renderer.GetMaterial(0), shared.GetInstanceID());
    EXPECT_EQ(renderer.GetMaterial(1), 0);
    EXPECT_EQ(renderer.GetMaterial(2), 0);
    EXPECT_EQ(renderer.GetMaterial(3), third->GetInstanceID());
    const std::string name = third->GetName();
    // The suffix is 11 characters long. Only the ending is compared, because slot 3 had no
    // material that the copy could be named after.
    EXPECT_TRUE(name.size() >= 11 && name.compare(name.size() - 11, 11, " (Instance)") == 0) << name;
    EXPECT_EQ(renderer.GetInstantiatedMaterial(3, 1), third) << "asked again, the same copy";
    EXPECT_EQ(renderer.GetMaterialCount(), 4);

    Material* first = renderer.GetInstantiatedMaterial(0, 1);
    ASSERT_NE(first, nullptr);
    m_Objects.push_back(first->GetInstanceID());
    EXPECT_STREQ(first->GetName(), "Shared (Instance)");
    // The slot now refers to the copy. Asking for slot 0 again must find that copy and not
    // instantiate it a second time.
    EXPECT_EQ(renderer.GetMaterial(0), first->GetInstanceID());
    EXPECT_EQ(renderer.GetInstantiatedMaterial(0, 1), first);
}

TEST_F(RendererTest, MaterialIndicesOutsideTheSlotsReadZeroAndAreNotWritten)
{
    TestRenderer& renderer = NewRenderer();
    Material& a = NewMaterial("A");
    renderer.SetMaterialCount(2);
    renderer.SetMaterialAt(0, a.GetInstanceID());
    // With two slots, 2 is the first index past the end, 4 lies further out and -1 is below the
    // range.
    for (int32_t index : {2, 4, -1})
    {
        EXPECT_EQ(renderer.GetMaterial(index), 0) << index;
        // A fresh capture for each index, so exactly one message is expected every time.
        LogCapture log;
        renderer.SetMaterialAt(index, a.GetInstanceID());
        EXPECT_EQ(log.Count("out of range"), 1u) << index;
        EXPECT_EQ(renderer.GetMaterialCount(), 2);
        // The neighbouring slot is checked as well: a rejected write must not end up in the last
        // valid slot.
        EXPECT_EQ(renderer.GetMaterial(1), 0);
    }
    // The script setter makes a first slot but never shrinks.
    renderer.SetSharedMaterialForScript(a.GetInstanceID());
    EXPECT_EQ(renderer.GetMaterialCount(), 2);
    // With no slot at all the setter has to create one before it can store the material.
    TestRenderer& empty = NewRenderer();
    empty.SetSharedMaterialForScript(a.GetInstanceID());
    EXPECT_EQ(empty.GetMaterialCount(), 1);
    EXPECT_EQ(empty.GetMaterial(0), a.GetInstanceID());
}

// With a batch range, an index is held to the last subset: first 10 and count 2 turn index 5 into
// 10 + 1 = 11. A count of 0 means no batch range, and the index is added unchanged, 10 + 5 = 15.
TEST_F(RendererTest, SubsetIndicesFollowTheStaticBatchRange)
{
    TestRenderer& renderer = NewRenderer();
    renderer.SetStaticBatchInfo(10, 2);
    EXPECT_EQ(renderer.GetSubsetIndex(0), 10);
    EXPECT_EQ(renderer.GetSubsetIndex(1), 11);
    EXPECT_EQ(renderer.GetSubsetIndex(5), 11);
    renderer.SetStaticBatchInfo(10, 0);
    EXPECT_EQ(renderer.GetSubsetIndex(5), 15);

    // The count never exceeds the slots.
    renderer.SetStaticBatchInfo(0, 6);
    // Setting the slot count cuts the batch count from 6 to 3.
    renderer.SetMaterialCount(3);
    EXPECT_EQ(renderer.GetStaticBatchSubMeshCount(), 3);
    renderer.SetStaticBatchInfo(0, 6);
    // The setter accepts a count above the number of slots, as the 2 without any slot shows at the
    // start, so the consistency check has to apply the limit too.
    renderer.CheckConsistency();
    EXPECT_EQ(renderer.GetStaticBatchSubMeshCount(), 3);
}

// The sheet is copied on write. While the renderer holds the only reference it keeps changing its
// own sheet; once a render node holds one as well, the next request for a unique sheet must give a
// copy.
TEST_F(RendererTest, ASharedPropertySheetIsCopiedWithItsValues)
{
    TestRenderer& renderer = NewRenderer();
    const int32_t name = GetPropertyID("_RendererTestValue");
    ShaderPropertySheet& own = renderer.GetUniquePropertySheet();
    own.SetFloat(name, 2.5f);
    EXPECT_EQ(&renderer.GetUniquePropertySheet(), &own) << "a sheet of its own is kept";

    ShaderPropertySheet* held = &own;
    held->AddRef(); // a render node holds it
    ShaderPropertySheet& copy = renderer.GetUniquePropertySheet();
    EXPECT_NE(&copy, held);
    // The count went from 1 to 2 with the node's reference and back to 1 when the renderer moved
    // to its copy.
    EXPECT_EQ(held->GetRefCount(), 1) << "the renderer let go of the shared sheet";
    EXPECT_EQ(copy.GetRefCount(), 1);
    // Values are set by property ID but read by index, so the index has to be looked up in the
    // sheet that is read.
    const int32_t index = copy.FindProperty(name, kShaderPropFloat);
    ASSERT_GE(index, 0);
    EXPECT_EQ(copy.GetFloat(index), 2.5f);
    copy.SetFloat(name, 4.0f);
    EXPECT_EQ(held->GetFloat(held->FindProperty(name, kShaderPropFloat)), 2.5f) << "the node's sheet is unchanged";
    // Gives back the last reference, the one this test took for the node.
    held->Release();
}

TEST_F(RendererTest, ReleasingThePropertySheetLeavesNodesTheirReference)
{
    TestRenderer& renderer = NewRenderer();
    // Releasing must also work before a sheet has ever been made.
    renderer.ReleasePropertySheet();
    EXPECT_EQ(renderer.GetPropertyBlock(), nullptr) << "nothing to give back";
    ShaderPropertySheet* sheet = &renderer.GetUniquePropertySheet();
    sheet->SetFloat(GetPropertyID("_RendererTestValue"), 2.5f);
    sheet->AddRef(); // a render node holds it
    renderer.ReleasePropertySheet();
    EXPECT_EQ(renderer.GetPropertyBlock(), nullptr);
    EXPECT_EQ(sheet->GetRefCount(), 1) << "the node's reference is all that is left";
    ShaderPropertySheet& fresh = renderer.GetUniquePropertySheet();
    // A negative index means that the property is not in the sheet, so the old 2.5 has not come
    // along.
    EXPECT_LT(fresh.FindProperty(GetPropertyID("_RendererTestValue"), kShaderPropFloat), 0) << "a new sheet starts empty";
    sheet->Release();
}

TEST_F(RendererTest, NodeMaterialsTakeLoadedMaterialsAndStopAtAMissingOne)
{
    TestRenderer& renderer = NewRenderer();
    Material& a = NewMaterial("A");
    a.SetCustomRenderQueue(2500);
    Material* fallback = Material::GetDefaultMaterial();
    ASSERT_NE(fallback, nullptr);
    // Declared before the buffer that takes pages from it, and so destroyed after it.
    PageAllocator pages("test", kMemTempAlloc);
    PageBuffer scratch;
    scratch.Init(&pages);

    renderer.SetMaterialCount(2);
    renderer.SetMaterialAt(1, a.GetInstanceID());
    RenderNode node;
    // An empty slot does not count as a failure: it gets the shared data of the default material
    // and -1 as its queue, and the filling goes on to slot 1.
    EXPECT_TRUE(Renderer::FillRenderNodeMaterials(renderer, scratch, node));
    ASSERT_EQ(node.materialCount, 2);
    EXPECT_EQ(node.materials[0].sharedData, fallback->GetSharedMaterialData()) << "slot 0 without a material";
    EXPECT_EQ(node.materials[0].renderQueue, -1);
    EXPECT_EQ(node.materials[1].sharedData, a.GetSharedMaterialData());
    EXPECT_EQ(node.materials[1].renderQueue, 2500);
    // Filling takes a reference on each shared data it stores. No render node cleanup runs here,
    // so the test returns them.
    for (int32_t i = 0; i < 2; ++i)
        node.materials[i].sharedData->Release();

    // A slot whose material is not loaded stops the filling; later entries stay missing.
    renderer.SetMaterialCount(3);
    renderer.SetMaterialAt(0, a.GetInstanceID());
    // An ID that no loaded object has. Unlike 0, which means an empty slot, it makes the filling
    // stop.
    renderer.SetMaterialAt(1, 0x7FFFFF01);
    renderer.SetMaterialAt(2, a.GetInstanceID());
    RenderNode partial;
    EXPECT_FALSE(Renderer::FillRenderNodeMaterials(renderer, scratch, partial));
    // The count is still 3 after the failure, so whoever uses the node must expect null entries.
    // Slot 2 is one of them although its material is loaded.
    ASSERT_EQ(partial.materialCount, 3);
    EXPECT_EQ(partial.materials[0].sharedData, a.GetSharedMaterialData());
    EXPECT_EQ(partial.materials[1].sharedData, nullptr);
    EXPECT_EQ(partial.materials[2].sharedData, nullptr);
    // Only entry 0 was filled, so only one reference has to be returned.
    partial.materials[0].sharedData->Release();

    // Without slots there is nothing to fill: the call succeeds and leaves the array null.
    renderer.SetMaterialCount(0);
    RenderNode none;
    EXPECT_TRUE(Renderer::FillRenderNodeMaterials(renderer, scratch, none));
    EXPECT_EQ(none.materialCount, 0);
    EXPECT_EQ(none.materials, nullptr);
}

TEST_F(RendererTest, SerializedFormConformsAndKeepsFieldWidths)
{
    RendererView view;
    TestRenderer& renderer = *view.renderer;
    renderer.SetMaterialCount(2);
    // The reference IDs are all different, so the order in which the remapper visits them can be
    // read from its list.
    renderer.SetMaterialAt(0, 41);
    renderer.SetMaterialAt(1, 43);
    renderer.SetStaticBatchInfo(3, 1);
    renderer.SetStaticBatchRoot(45);
    renderer.SetProbeAnchor(47);
    renderer.SetLightmapIndices(2, 0xFFFE);
    renderer.SetSortingOrder(-5);

    TypeTree tree;
    GenerateTypeTree(view, tree);
    // The tree's names in depth-first order, with the children of each reference and vector after
    // their parent. Binary data carries no names, so moving, adding or removing a field changes
    // how stored renderers are read.
    const std::vector<std::string> expected = {"m_GameObject", "m_FileID", "m_PathID", "m_Enabled", "m_CastShadows",
        "m_ReceiveShadows", "m_DynamicOccludee", "m_MotionVectors", "m_LightProbeUsage", "m_ReflectionProbeUsage",
        "m_LightmapIndex", "m_LightmapIndexDynamic", "m_LightmapTilingOffset", "x", "y", "z", "w",
        "m_LightmapTilingOffsetDynamic", "x", "y", "z", "w", "m_Materials", "Array", "size", "data", "m_FileID", "m_PathID",
        "m_StaticBatchInfo", "firstSubMesh", "subMeshCount", "m_StaticBatchRoot", "m_FileID", "m_PathID", "m_ProbeAnchor",
        "m_FileID", "m_PathID", "m_LightProbeVolumeOverride", "m_FileID", "m_PathID", "m_SortingLayerID", "m_SortingLayer",
        "m_SortingOrder"};
    EXPECT_EQ(TreeFieldNames(tree), expected);
    EXPECT_EQ(RootOf(tree).GetNode().m_Version, 1);
    EXPECT_STREQ(RootOf(tree).FindChildByPath("m_Materials.Array.data").GetType(), "PPtr<Material>");
    EXPECT_STREQ(RootOf(tree).FindChildByPath("m_StaticBatchInfo").GetType(), "StaticBatchInfo");
    EXPECT_EQ(RootOf(tree).FindChildByPath("m_ReceiveShadows").GetNode().m_MetaFlag & 0x100u, 0x100u);
    ExpectTransferConformance(view);

    // The remapper visits the slots, the batch root, the probe anchor and the volume override.
    conformance::RecordingFunctor functor;
    RemapReferences(view, functor, false);
    // The first 0 is the game object, which this renderer does not have, and the last 0 is the
    // volume override that was not set.
    EXPECT_EQ(functor.m_IDs, (std::vector<int32_t>{0, 41, 43, 45, 47, 0}));

    // A stored byte wider than its field keeps only the field's bits, from both readers.
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteObjectToMemory(renderer, bytes, 0));
    // Bytes 0 to 11 hold the reference and byte 12 the enabled flag, so byte 13 is the
    // cast-shadows value. 7 is binary 111, and its lower two bits give 3.
    bytes[13] = 7; // after "m_GameObject" (12 bytes) and "m_Enabled"
    TestRenderer& streamed = NewRenderer();
    ASSERT_TRUE(ReadObjectBytesExactly(streamed, bytes));
    EXPECT_EQ(streamed.GetCastShadows(), 3u);
    // Apart from the two shadow bits the settings must equal the written ones, so the oversized
    // value has not changed other fields.
    EXPECT_EQ(streamed.GetPackedSettings() & ~kRendererShadowCastingMask, renderer.GetPackedSettings() & ~kRendererShadowCastingMask);

    // The second reader matches fields by name through the stored type tree. This data has a
    // single field, and the others are left as the constructor set them.
    CastShadowsOnly stored;
    TypeTree storedTree;
    GenerateTypeTree(stored, storedTree);
    std::vector<uint8_t> storedBytes;
    WriteToBytes(stored, storedBytes);
    TestRenderer& converted = NewRenderer();
    ASSERT_TRUE(ReadObjectConverting(converted, storedTree, storedBytes));
    EXPECT_EQ(converted.GetCastShadows(), 3u);
    EXPECT_EQ(converted.GetSortingOrder(), 0) << "absent fields keep their defaults";
}

TEST(RendererClassTest, TheInternalIdentityTransformExistsAfterClassInitialisation)
{
    // The transform is a global made during class initialisation, which is why this test needs
    // neither a fixture nor a renderer.
    Transform* identity = GetInternalIdentityTransform();
    ASSERT_NE(identity, nullptr);
    GameObject* go = identity->GetGameObjectPtr();
    ASSERT_NE(go, nullptr);
    EXPECT_STREQ(go->GetName(), kInternalIdentityTransformName);
    EXPECT_EQ(go->GetHideFlags(), kInternalIdentityTransformHideFlags);
    EXPECT_EQ(go->QueryTransform(), identity);
    const Matrix4x4f matrix = identity->GetLocalToWorldMatrix();
    // In a 4x4 matrix stored as 16 numbers the diagonal is at 0, 5, 10 and 15, the multiples of 5.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(matrix.m_Data[i], (i % 5 == 0) ? 1.0f : 0.0f) << i;
}

// Three results are possible: the renderer's own transform when it is not batched, the batch root
// when there is one, and the identity transform for a batched renderer whose root is unset or
// gone.
TEST_F(RendererTest, StaticBatchTransformFallsBackToTheIdentityTransform)
{
    GameObject* go = MakeRendererObject("Batched");
    TestRenderer& renderer = *RendererOf(*go);
    EXPECT_EQ(renderer.GetStaticBatchTransform(), go->QueryTransform());
    // A submesh count above 0 makes the renderer count as batched.
    renderer.SetStaticBatchInfo(0, 1);
    EXPECT_EQ(renderer.GetStaticBatchTransform(), GetInternalIdentityTransform()) << "no batch root";
    GameObject* root = MakeRendererObject("Root", {});
    renderer.SetStaticBatchRoot(root->QueryTransform()->GetInstanceID());
    EXPECT_EQ(renderer.GetStaticBatchTransform(), root->QueryTransform());
    // The renderer stores the root's instance ID and not a pointer, so after the destruction the
    // lookup finds nothing and the fallback applies.
    DestroyRendererObject(root);
    EXPECT_EQ(renderer.GetStaticBatchTransform(), GetInternalIdentityTransform()) << "the root is gone";
    renderer.ClearStaticBatchInfo();
    EXPECT_EQ(renderer.GetStaticBatchTransform(), go->QueryTransform());
    // Objects from MakeRendererObject are not in the fixture's list and have to be destroyed by
    // the test.
    DestroyRendererObject(go);
}

TEST(RendererClassTest, FiniteBoundsAreTold)
{
    AABB box;
    box.center = Vector3f(1, 2, 3);
    box.extent = Vector3f(1, 1, 1);
    EXPECT_TRUE(IsFiniteAABB(box));
    // Three bad values in each of six fields give 18 boxes, each with one bad number, so a check
    // that skips a field fails here.
    const float bad[] = {INFINITY, -INFINITY, NAN};
    for (float value : bad)
        for (int component = 0; component < 6; ++component)
        {
            AABB broken = box;
            float* fields[6] = {&broken.center.x, &broken.center.y, &broken.center.z, &broken.extent.x, &broken.extent.y,
                                &broken.extent.z};
            *fields[component] = value;
            EXPECT_FALSE(IsFiniteAABB(broken)) << component;
        }
}

TEST(RendererClassTest, EveryRegisteredClassTransfersThroughItsSlots)
{
    const std::vector<std::string> checked = ExpectEveryRegisteredClassTransfersThroughItsSlots();
    // The sweep returns the names it checked. Looking for the test class shows that the sweep
    // really ran over the registered classes, since an empty list would otherwise pass.
    EXPECT_NE(std::find(checked.begin(), checked.end(), "TestRenderer"), checked.end());
}
