// The sprite mask: the defaults of a mask added by script, the consistency check and the back
// bound's clamp, the sort keys of the two draws, invalid layer IDs, the nodes of both
// preparations and of AddAsRenderNode, following the sprite, the serialized form and the
// stencil states (the mask's writes and the sprite renderer's tests) on the recording device.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/memory/PageAllocator.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/device/GfxStates.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "graphics/renderer/RendererTestSupport.h"
#include "graphics/renderer/RendererUpdateManager.h"
#include "graphics/renderer/SortingGroupRegistry.h"
#include "graphics/scene/RendererScene.h"
#include "graphics/scene/SceneNode.h"
#include "graphics/sprites/SpriteMask.h"
#include "graphics/sprites/SpriteRenderNodes.h"
#include "graphics/sprites/SpriteRenderer.h"
#include "graphics/sprites/SpriteTestSupport.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/managers/ScopedSortingLayers.h"
#include "objects/transfer/ObjectTransfer.h"
#include "serialize/transfer/TransferConformance.h"
#include "serialize/transfer/TypeTree.h"

namespace
{
// Runs sprite masks from creation to recorded draw calls, checking what each stage hands to the
// next. The fixture adds masks to game objects it tracks for teardown, and the helpers below feed
// those masks to the render node preparation without a full frame. A mask's range settings become
// two sort entries, its sprite becomes mesh and buffer references in node records, and the draw
// callback turns those records into stencil state and draws. The property name registry, renderer
// scene, sorting layers and graphics device are shared state, so tests install their own layers
// first and the device test ends with a working device again.
class SpriteMaskTest : public SpriteFixture
{
protected:
    void SetUp() override
    {
        SpriteFixture::SetUp();
        // The registry is process-wide and may already exist from an earlier test, so it is
        // created just when absent.
        if (!IsPropertyNameRegistryCreated())
            InitializePropertyNameRegistry();
        GetRendererUpdateManager().UpdateAll(GetRendererScene());
    }
    void TearDown() override
    {
        // The two vectors run in parallel: a stored pointer alone cannot tell whether a test
        // already destroyed the object, so the ID saved at the same index is checked with it.
        // Whatever survives is destroyed before the base fixture tears down.
        for (size_t i = 0; i < m_GameObjects.size(); ++i)
            if (IsObjectAlive(m_GameObjectIDs[i], m_GameObjects[i]))
                DestroyRendererObject(m_GameObjects[i]);
        SpriteFixture::TearDown();
    }
    // Adds the mask by class name, the route a script takes, so the defaults the tests read are
    // those of a scripted mask. The game object is recorded with its ID, as both vectors must grow
    // together.
    SpriteMask& AddMask(const char* name = "Mask")
    {
        GameObject* go = MakeRendererObject(name, {});
        m_GameObjects.push_back(go);
        m_GameObjectIDs.push_back(go->GetInstanceID());
        Tolva::Component* added = AddComponentByClassName(*go, "SpriteMask", nullptr);
        EXPECT_NE(added, nullptr);
        return *static_cast<SpriteMask*>(added);
    }
    // The size is passed as the pixels per unit as well, so the sprite measures one unit whatever
    // its pixel size: 32 pixels / 32 = 1, a half extent of 0.5.
    Sprite* MakeTexturedSprite(float size)
    {
        return MakeSprite(MakeTexture(int32_t(size), int32_t(size)), Rectf(0, 0, size, size), Vector2f(0.5f, 0.5f), size);
    }
    std::vector<GameObject*> m_GameObjects;
    std::vector<int32_t> m_GameObjectIDs;
};

// Narrowing to 32 bits drops the sorting group word in the upper half of the entry and leaves the
// layer and order. Entry 0 is the back bound's draw, entry 1 the front bound's.
uint32_t Key(const SpriteMask& mask, int32_t entry)
{
    return uint32_t(mask.GetSortEntry(entry));
}

// The mask run through the back ends as a whole value.
struct SpriteMaskView
{
    // Produces a mask with no game object around it. The view owns that object and destroys it,
    // which is why copying is deleted: two views would destroy the same mask.
    SpriteMaskView()
        : object(static_cast<SpriteMask*>(
              Object::Produce(TypeOf<SpriteMask>(), TypeOf<SpriteMask>(), 0, kMemTest, kCreateObjectDefault)))
    {
    }
    ~SpriteMaskView() { DestroySingleObject(object); }
    SpriteMaskView(const SpriteMaskView&) = delete;
    SpriteMaskView& operator=(const SpriteMaskView&) = delete;
    static const char* GetTypeString() { return "SpriteMask"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { object->Transfer(transfer); }
    SpriteMask* object;
};

// Masks (and sprite renderers) through the main-thread preparation of their type.
struct PreparedMasks
{
    // The scene vector gets its final size here because the records keep pointers to its elements;
    // growing it later would leave them dangling. The records can grow in the loop, since their
    // own address is taken after it.
    explicit PreparedMasks(const std::vector<SpriteMask*>& masks) : queue(kMemTest), scene(masks.size())
    {
        for (size_t i = 0; i < masks.size(); ++i)
        {
            scene[i].renderer = masks[i];
            records.push_back(RenderNodeMainThreadRecord{kSpriteMaskType, &scene[i]});
        }
        PrepareSpriteMaskRenderNodes(queue, RenderNodeMainThreadRun{records.data(), int32_t(records.size()), nullptr, nullptr});
    }
    // The index counts nodes, not masks. A mask with a sprite yields two nodes and one without
    // yields none, so {mask, bare} gives records 0 and 1, both from the first mask.
    const SpriteMaskNodeData& Record(int32_t i) { return *static_cast<const SpriteMaskNodeData*>(queue.GetNode(i).customData); }
    RenderNodeQueue queue;
    std::vector<SceneNode> scene;
    std::vector<RenderNodeMainThreadRecord> records;
};

// A user that notes, when its sprite goes away, whether the mask had already been told.
class MaskWatcher : public SpriteUser
{
public:
    explicit MaskWatcher(const SpriteMask& mask) : m_Mask(mask) {}
    void Draw(Sprite* sprite) { SetCachedSprite(sprite); }
    // The mask has to be sampled during the callback: once the sprite is gone both users are
    // unlinked and the order in which they were told can no longer be seen. The watcher then drops
    // its own link.
    void OnSpriteDestroyed() override
    {
        maskToldFirst = m_Mask.GetCachedSprite() == nullptr;
        SetCachedSprite(nullptr);
    }
    bool maskToldFirst = false;

private:
    const SpriteMask& m_Mask;
};

// Comparing the raw bytes lets one expectation cover the whole state, both faces included, and a
// mismatch prints as a list of numbers.
std::vector<uint8_t> Bytes(const GfxStencilState& state)
{
    std::vector<uint8_t> out(sizeof(state));
    std::memcpy(out.data(), &state, sizeof(state));
    return out;
}
} // namespace

TEST_F(SpriteMaskTest, ANewMaskHasTheMaskMaterialDefaultLayersAndACheckedCutoff)
{
    // The getters report a layer's position relative to Default, not its unique ID. With this list
    // ID 5 is at -1, ID 0 at 0 and ID 77 at 1.
    ScopedSortingLayers layers({{"Back", 5}, {"Default", 0}, {"Front", 77}});
    SpriteMask& mask = AddMask();
    EXPECT_EQ(mask.GetMaterialCount(), 1);
    EXPECT_EQ(mask.GetMaterial(0), SpriteMask::GetMaskMaterial());
    EXPECT_EQ(mask.GetFrontSortingLayer(), 0);
    EXPECT_EQ(mask.GetBackSortingLayer(), 0);
    EXPECT_EQ(mask.GetFrontSortingOrder(), 0);
    EXPECT_EQ(mask.GetBackSortingOrder(), 0);
    EXPECT_FALSE(mask.IsCustomRangeActive());
    EXPECT_FLOAT_EQ(mask.GetAlphaCutoff(), 0.2f);
    EXPECT_EQ(mask.GetSortEntryCount(), 2);
    EXPECT_EQ(mask.GetSortEntryGroupID(0), 0xFFFFFu);
    EXPECT_EQ(mask.GetSortEntryGroupOrder(1), 0u);

    // Clearing the groups reaches both draws and keeps each one's order in the group.
    for (int32_t entry = 0; entry < 2; ++entry)
    {
        // Each entry gets its own values, 40 and 7 against 41 and 8, so a clear that touched one
        // draw or mixed up the two would show.
        mask.SetSortEntryGroupID(entry, 40u + uint32_t(entry));
        mask.SetSortEntryGroupOrder(entry, 7u + uint32_t(entry));
    }
    ClearRendererSortingGroups(mask);
    for (int32_t entry = 0; entry < 2; ++entry)
    {
        EXPECT_EQ(mask.GetSortEntryGroupID(entry), kNoSortingGroup) << entry;
        EXPECT_EQ(mask.GetSortEntryGroupOrder(entry), 7u + uint32_t(entry)) << entry;
    }

    // The consistency check puts the cutoff into [0, 1].
    for (const auto& [stored, checked] : {std::pair{1.5f, 1.0f}, std::pair{-0.3f, 0.0f}, std::pair{0.7f, 0.7f}})
    {
        mask.SetAlphaCutoff(stored);
        mask.CheckConsistency();
        EXPECT_FLOAT_EQ(mask.GetAlphaCutoff(), checked) << stored;
    }

    // A back bound above the front is clamped to it: the layer, then the order on that layer.
    mask.SetRangeOrder(true, 3);
    // ID 77 is at position 1 while the front bound is at 0, so the back layer is pulled down to 0.
    // Both bounds then share a layer, which makes the orders comparable, and the 9 set next is cut
    // to the front's 3.
    mask.SetRangeLayerID(false, 77);
    EXPECT_EQ(mask.GetBackSortingLayer(), 0) << "front is on Default";
    mask.SetRangeOrder(false, 9);
    EXPECT_EQ(mask.GetBackSortingOrder(), 3);
    // Position -1 is below the front's 0, so it is accepted. From here the layer alone decides
    // that the back is lower, and the order is no longer limited.
    mask.SetRangeLayerID(false, 5);
    EXPECT_EQ(mask.GetBackSortingLayer(), -1);
    mask.SetRangeOrder(false, 20);
    EXPECT_EQ(mask.GetBackSortingOrder(), 20) << "a lower layer keeps its own order";
}

TEST_F(SpriteMaskTest, SortKeysFollowTheRangeAndInvalidLayerIDsChangeNothing)
{
    ScopedSortingLayers layers({{"Default", 0}, {"Front", 77}});
    SpriteMask& mask = AddMask();
    // Without a custom range the two draws take the lowest and highest 32-bit keys, so they
    // enclose whatever layer and order lies between.
    EXPECT_EQ(Key(mask, 0), 0u);
    EXPECT_EQ(Key(mask, 1), 0xFFFFFFFFu);
    mask.SetCustomRangeActive(true);
    // The layer sits in the upper 16 bits and the order in the lower, each with 0x8000 added. The
    // bias makes negative values sort below positive ones in an unsigned comparison; layer 0 with
    // order 0 gives 0x80008000.
    EXPECT_EQ(Key(mask, 0), 0x80008000u);
    EXPECT_EQ(Key(mask, 1), 0x80008000u);
    mask.SetRangeLayerID(true, 77);
    mask.SetRangeOrder(true, 4);
    mask.SetRangeOrder(false, -2);
    // Front: layer 1 and order 4 give 0x8001 and 0x8004. Back: layer 0 and order -2 give 0x8000
    // and 0x8000 - 2 = 0x7FFE.
    EXPECT_EQ(Key(mask, 1), 0x80018004u);
    EXPECT_EQ(Key(mask, 0), 0x80007FFEu);
    // The group words are kept apart from the keys.
    mask.SetSortEntryGroupID(1, 7);
    mask.SetSortEntryGroupOrder(1, 5);
    // The group word is the ID shifted by 12 bits plus the order: 7 << 12 | 5 = 0x7005. It fills
    // the upper 32 bits, so the group is compared before layer and order. It is widened to 64 bits
    // before the second shift, which would otherwise exceed the type's width.
    EXPECT_EQ(mask.GetSortEntry(1), (uint64_t(7u << 12 | 5u) << 32) | 0x80018004u);
    EXPECT_EQ(mask.GetSortEntryGroupID(0), 0xFFFFFu);

    for (bool front : {true, false})
    {
        LogCapture log;
        // Both entries are saved, as a rejected ID on one bound must leave the other bound alone
        // too.
        const uint64_t before[2] = {mask.GetSortEntry(0), mask.GetSortEntry(1)};
        mask.SetRangeLayerID(front, 4242);
        // The number at the end of the message names the bound: 1 for the front, 0 for the back,
        // the same as the sort entry's index.
        const std::string expected = std::string("Invalid layer id. Please use the unique id of the layer (which is not the "
                                                 "same as its index in the list). UniqueID : 4242 Node : ") +
                                     (front ? "1" : "0");
        EXPECT_EQ(log.Count(expected.c_str()), 1u) << log.Text();
        EXPECT_EQ(mask.GetSortEntry(0), before[0]);
        EXPECT_EQ(mask.GetSortEntry(1), before[1]);
        EXPECT_EQ(mask.GetFrontSortingLayer(), 1);
        EXPECT_EQ(mask.GetBackSortingLayer(), 0);
    }
}

// The blocks build on each other: the same mask goes from no sprite to the first, then to the
// second, and finally loses it. The bare mask never gets a sprite and shows that such masks are
// skipped by each preparation.
TEST_F(SpriteMaskTest, NodesFollowTheSpriteAndCarryTheSortEntries)
{
    ScopedSortingLayers layers({{"Default", 0}});
    Sprite* first = MakeTexturedSprite(32.0f);
    Sprite* second = MakeSprite(MakeTexture(64, 32), Rectf(0, 0, 64, 32), Vector2f(0.5f, 0.5f), 32.0f);
    SpriteMask& bare = AddMask("Bare");
    SpriteMask& mask = AddMask();

    // Without a sprite: no node anywhere.
    {
        PreparedMasks prepared({&bare});
        EXPECT_EQ(prepared.queue.GetNodeCount(), 0);
        RenderNodeQueue queue(kMemTest);
        RenderNodeQueueEntry entry;
        entry.renderer = &bare;
        // Reserving hands out an index without counting the node. Since the mask answers -1,
        // nothing is committed.
        entry.nodeIndex = queue.ReserveNextNode();
        entry.scratch = &queue.GetMainThreadScratch();
        EXPECT_EQ(bare.AddAsRenderNode(queue.GetNodes(), entry), -1);
    }

    // A sprite set and awoken: linked as a user, bounds from the sprite, property sheet made.
    mask.SetSpriteReference(first->GetInstanceID());
    mask.AwakeAfterLoad(kDefaultAwakeFromLoadInactive);
    EXPECT_EQ(mask.GetCachedSprite(), first);
    EXPECT_EQ(first->GetUserCount(), 1u);
    EXPECT_NEAR(mask.GetTransformInfo().localBounds.extent.x, 0.5f, 1e-6f);
    ASSERT_NE(mask.GetPropertyBlock(), nullptr);

    // Two nodes in the queue's preparation: incrementing at the back key, then decrementing at
    // the front key, each holding the sprite's mesh and buffers.
    {
        mask.SetCustomRangeActive(false);
        PreparedMasks prepared({&mask, &bare});
        ASSERT_EQ(prepared.queue.GetNodeCount(), 2);
        EXPECT_TRUE(prepared.Record(0).increment);
        EXPECT_FALSE(prepared.Record(1).increment);
        EXPECT_EQ(prepared.queue.GetNode(0).sortingKey, 0u);
        EXPECT_EQ(prepared.queue.GetNode(1).sortingKey, 0xFFFFFFFFu);
        // Group ID 0xFFFFF, meaning no group, shifted by 12 bits with order 0 gives 0xFFFFF000.
        EXPECT_EQ(prepared.queue.GetNode(0).sortingGroupKey, 0xFFFFF000u);
        for (int32_t i = 0; i < 2; ++i)
        {
            EXPECT_NE(prepared.Record(i).mesh, nullptr);
            EXPECT_NE(prepared.Record(i).buffers, nullptr);
            EXPECT_EQ(prepared.queue.GetNode(i).drawCallback, &DrawSpriteMaskRenderNode);
            EXPECT_EQ(prepared.queue.GetNode(i).materialCount, 1);
        }
        // Drawn: the sheet, the stencil write, one indexed draw each.
        Device().ClearCalls();
        for (uint32_t i = 0; i < 2; ++i)
        {
            DrawSpriteMaskRenderNode(prepared.queue.GetNodes(), i, 0x09, 0);
            EXPECT_EQ(Device().GetStencilState(), SpriteMask::GetStencilState(i == 0));
            EXPECT_EQ(Device().GetStencilRef(), 0);
        }
        EXPECT_EQ(Device().CountCalls("DrawBuffers"), 2u);
        EXPECT_EQ(Device().CountCalls("SetShaderPropertiesCopied"), 2u);
        prepared.queue.Clear();
    }
    // The renderer's own node: the decrementing draw alone.
    {
        RenderNodeQueue queue(kMemTest);
        RenderNodeQueueEntry entry;
        entry.renderer = &mask;
        entry.nodeIndex = queue.ReserveNextNode();
        entry.scratch = &queue.GetMainThreadScratch();
        const int32_t index = mask.AddAsRenderNode(queue.GetNodes(), entry);
        ASSERT_EQ(index, entry.nodeIndex);
        // The mask fills the reserved slot, but the node joins the queue with this commit, so it
        // comes before the node is read back.
        queue.CommitNextNode();
        const SpriteMaskNodeData* record = static_cast<const SpriteMaskNodeData*>(queue.GetNode(index).customData);
        ASSERT_NE(record, nullptr);
        EXPECT_FALSE(record->increment);
        EXPECT_EQ(queue.GetNode(index).sortingKey, 0xFFFFFFFFu);
        queue.Clear();
    }
    // The job pass hands masks with a sprite back and makes nothing itself.
    {
        std::vector<SceneNode> scene(2);
        scene[0].renderer = &mask;
        scene[1].renderer = &bare;
        // These are indices into the scene array, so the pass sees the mask and then the bare one.
        // Only the first is expected back.
        const int32_t visible[2] = {0, 1};
        RenderNodeJobContext job;
        PrepareSpriteMaskRenderNodesJob(job, scene.data(), visible, 2, nullptr);
        EXPECT_EQ(job.next, 0);
        ASSERT_EQ(job.mainThread.size(), 1u);
        EXPECT_EQ(job.mainThread[0].sceneNode, &scene[0]);
        EXPECT_EQ(job.mainThread[0].rendererType, kSpriteMaskType);
    }

    // Reassigning the sprite and awaking moves the link and recomputes the bounds; the mask
    // links ahead of a user that was there before it.
    MaskWatcher earlier(mask);
    earlier.Draw(second);
    mask.SetSpriteReference(second->GetInstanceID());
    mask.AwakeAfterLoad(kDefaultAwakeFromLoadInactive);
    EXPECT_EQ(mask.GetCachedSprite(), second);
    EXPECT_EQ(first->GetUserCount(), 0u);
    EXPECT_EQ(second->GetUserCount(), 2u);
    // 64 by 32 pixels at 32 per unit is 2 by 1 units, so the half extents are 1.0 and 0.5.
    EXPECT_NEAR(mask.GetTransformInfo().localBounds.extent.x, 1.0f, 1e-6f);
    EXPECT_NEAR(mask.GetTransformInfo().localBounds.extent.y, 0.5f, 1e-6f);
    // The sprite going away leaves the mask without one.
    DestroySingleObject(second);
    EXPECT_EQ(mask.GetCachedSprite(), nullptr);
    EXPECT_TRUE(earlier.maskToldFirst);
    PreparedMasks after({&mask});
    EXPECT_EQ(after.queue.GetNodeCount(), 0);
}

TEST_F(SpriteMaskTest, StencilStatesOfTheMaskAndOfTheMaskInteractions)
{
    struct Case
    {
        const DeviceStencilState* state;
        GfxStencilState expected;
    };
    // Fills one face from the two values that differ between cases and leaves its other two at
    // zero. Each expected state uses the same face twice.
    auto face = [](uint8_t func, uint8_t pass) { return GfxStencilFace{func, pass, 0, 0}; };
    const Case cases[] = {
        {SpriteMask::GetStencilState(true), GfxStencilState{true, 0xFF, 0xFF, 0, face(8, 3), face(8, 3)}},
        {SpriteMask::GetStencilState(false), GfxStencilState{true, 0xFF, 0xFF, 0, face(8, 4), face(8, 4)}},
        {GetSpriteMaskStencilState(0), GfxStencilState{false, 0xFF, 0xFF, 0, face(8, 0), face(8, 0)}},
        {GetSpriteMaskStencilState(1), GfxStencilState{true, 0xFF, 0, 0, face(4, 0), face(4, 0)}},
        {GetSpriteMaskStencilState(2), GfxStencilState{true, 0xFF, 0, 0, face(5, 0), face(5, 0)}},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(testing::Message() << "state " << i);
        // Stops the test on a missing state, since the next line dereferences it.
        ASSERT_NE(cases[i].state, nullptr);
        EXPECT_EQ(Bytes(cases[i].state->sourceState), Bytes(cases[i].expected));
    }
}

TEST_F(SpriteMaskTest, TheDeviceListsMakeTheStencilStatesAndForgetThemWithTheDevice)
{
    SpriteRenderer* renderer = Make<SpriteRenderer>();
    SpriteRenderData* own = renderer->GetOwnRenderData();
    // Cleared by hand so that finding it set at the end proves the device's teardown reached this
    // renderer's data.
    own->buffersDirty = false;
    // The getters are asked afresh at each step. Pointers kept from an earlier step would still be
    // non-null after the device that made them was gone.
    auto heldStates = [] {
        return std::vector<const DeviceStencilState*>{SpriteMask::GetStencilState(true), SpriteMask::GetStencilState(false),
                                                      GetSpriteMaskStencilState(0), GetSpriteMaskStencilState(1),
                                                      GetSpriteMaskStencilState(2)};
    };
    struct Step
    {
        const char* name;
        void (*run)();
        bool held;
    };
    // The order matters, as each step starts from the device the previous one left. The last step
    // also supplies the device whose calls are counted below.
    const Step steps[] = {
        {"the fixture's device", [] {}, true},
        {"the device destroyed", [] { DestroyGfxDevice(); }, false},
        {"a new device", [] { ASSERT_NE(InitializeGfxDevice(), nullptr); }, true},
    };
    for (const Step& step : steps)
    {
        step.run();
        for (const DeviceStencilState* state : heldStates())
            EXPECT_EQ(state != nullptr, step.held) << step.name;
    }
    EXPECT_TRUE(own->buffersDirty) << "the device's cleanup drops the renderers' own GPU buffers";
    // The new device made all five, and a second creation through the lists makes none.
    GfxDeviceRecording& device = static_cast<GfxDeviceRecording&>(GetGfxDevice());
    // Two states belong to the mask and three to the interactions 0 to 2, which makes five.
    EXPECT_EQ(device.CountCalls("CreateStencilState"), 5u);
    // Runs the creation list again while the states are held; the unchanged count shows that
    // existing states are kept rather than made twice.
    GetGfxDeviceInitializeCallbacks().Invoke();
    EXPECT_EQ(device.CountCalls("CreateStencilState"), 5u);
}

TEST_F(SpriteMaskTest, SerializedFormInOrderWithItsFlags)
{
    GameObject* go = MakeRendererObject("Mask", {});
    m_GameObjects.push_back(go);
    m_GameObjectIDs.push_back(go->GetInstanceID());
    SpriteMask& mask = *static_cast<SpriteMask*>(AddComponentByClassName(*go, "SpriteMask", nullptr));
    TypeTree tree;
    GenerateObjectTypeTree(mask, tree, 0);
    EXPECT_STREQ(tree.GetString(tree.m_Nodes[0].m_TypeStrOffset), "SpriteMask");
    std::vector<std::string> names;
    for (const TypeTreeNode& node : tree.m_Nodes)
    {
        // Level 1 holds the object's direct fields; the root at level 0 and the nested members are
        // passed over, so the names collect in serialized order.
        if (node.m_Level != 1)
            continue;
        const std::string name = tree.GetString(node.m_NameStrOffset);
        names.push_back(name);
        const std::string type = tree.GetString(node.m_TypeStrOffset);
        // The second condition is a prefix test. Together they select m_FrontSortingLayer and pass
        // over other layer fields, such as m_BackSortingLayer.
        if (name.find("SortingLayer") != std::string::npos && name.rfind("m_Front", 0) == 0)
        {
            EXPECT_EQ(type, "SInt16");
        }
        if (name == "m_BackSortingOrder" || name == "m_FrontSortingOrder" || name == "m_FrontSortingLayer" ||
            name == "m_BackSortingLayer")
        {
            EXPECT_EQ(node.m_MetaFlag & 1, 1) << name;
            EXPECT_EQ(node.m_ByteSize, 2) << name;
        }
        if (name == "m_IsCustomRangeActive")
        {
            // Masking tests this one flag and leaves the others free to vary.
            EXPECT_EQ(node.m_MetaFlag & 0x800000, 0x800000);
        }
        if (name == "m_Sprite")
        {
            EXPECT_EQ(type, "PPtr<Sprite>");
        }
    }
    const std::vector<std::string> tail = {"m_Sprite",          "m_MaskAlphaCutoff",  "m_FrontSortingLayer",
                                           "m_BackSortingLayer", "m_FrontSortingOrder", "m_BackSortingOrder",
                                           "m_IsCustomRangeActive"};
    // Guards the iterator arithmetic below: with fewer than seven names, stepping back from the
    // end would run past the beginning. Fields ahead of these seven are not pinned down.
    ASSERT_GE(names.size(), tail.size());
    EXPECT_EQ(std::vector<std::string>(names.end() - long(tail.size()), names.end()), tail);

    SpriteMaskView view;
    view.object->SetMaterialCount(1);
    view.object->SetMaterialAt(0, 77);
    view.object->SetSpriteReference(79);
    // The values differ from a new mask's defaults (0.6 against 0.2, an active range, orders 12
    // and -4 against 0), so a field lost in transfer cannot pass by matching its default.
    view.object->SetAlphaCutoff(0.6f);
    view.object->SetCustomRangeActive(true);
    view.object->SetRangeOrder(true, 12);
    view.object->SetRangeOrder(false, -4);
    ExpectTransferConformance(view);
    ExpectTransferConformance(view, kTransferSkipOwnerLinks);
}
