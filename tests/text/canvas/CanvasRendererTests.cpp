// The canvas renderer: the dirty bits each operation sets, textures, draw counts, the
// submesh and material index messages, contributions to the canvas totals, absolute depth
// and movement, and the canvas group's alpha.
#include "text/canvas/CanvasTestSupport.h"

#include <functional>
#include <limits>

using namespace UI;

namespace
{
// Drives one renderer on an overlay canvas through its setters, its transform and the canvas
// groups above it, and checks what each change marks dirty and what the next update makes of it.
// SetUp ends with a Frame, so each test starts with an instruction already built. The usual cycle
// is Frame to clear the flags, one operation, a look at the flags, then Frame again to see the
// instruction, the totals or the batches. Tables of cases share one renderer or group, so a case
// can build on the state left by the ones before it.
class CanvasRendererTests : public CanvasFixture
{
protected:
    void SetUp() override
    {
        CanvasFixture::SetUp();
        canvas = MakeCanvas("Canvas", OverlayMode);
        material = MakeMaterial();
        renderer = MakeImage("Image", T(canvas), material);
        Frame();
    }
    Canvas* canvas = nullptr;
    Material* material = nullptr;
    CanvasRenderer* renderer = nullptr;
};
} // namespace

TEST_F(CanvasRendererTests, DirtyBitsOfEachOperationAsOneTable)
{
    Texture2D* texture = Make<Texture2D>();
    Mesh* mesh = MakeMesh("Quad", 1);
    CanvasGroup* group = MakeObject("Group", nullptr, {"RectTransform", "CanvasGroup"})->QueryComponent<CanvasGroup>();
    // The group is placed above the canvas itself, so the last case also shows that a group change
    // passes through the canvas down to the renderer.
    T(canvas)->SetParent(T(group), 0);
    Frame();
    struct Case
    {
        const char* what;
        std::function<void()> operation;
        uint16_t bits;
    };
    // Every operation sets 0x800 along with its own bits. Clear combines those of SetMesh (0x825),
    // SetColor (0x840) and the material setters (0x808), which gives 0x86D, and adds 0x400 for
    // 0xC6D. The order of the rows matters: the material count is raised to 2 before index 1 is
    // set, and the pop count to 1 before pop index 0. SetColor marks the renderer even when the
    // colour is unchanged.
    const Case cases[] = {
        {"SetMesh", [&] { renderer->SetMesh(mesh); }, 0x825},
        {"Clear", [&] { renderer->Clear(); }, 0xC6D},
        {"SetColor with the current colour", [&] { renderer->SetColor(renderer->GetColor()); }, 0x840},
        {"material count", [&] { renderer->SetMaterialCount(2); }, 0x808},
        {"SetMaterial", [&] { renderer->SetMaterial(material, 1); }, 0x808},
        {"pop material count", [&] { renderer->SetPopMaterialCount(1); }, 0x808},
        {"SetPopMaterial", [&] { renderer->SetPopMaterial(material, 0); }, 0x808},
        {"SetTexture", [&] { renderer->SetTexture(texture); }, 0x808},
        {"SetAlphaTexture", [&] { renderer->SetAlphaTexture(texture); }, 0x808},
        {"enable rect clipping", [&] { renderer->EnableRectClipping(Rectf(0, 0, 10, 10)); }, 0x810},
        {"disable rect clipping", [&] { renderer->DisableRectClipping(); }, 0x810},
        {"set cull", [&] { renderer->SetCull(true); }, 0xA00},
        {"OnCanvasGroupChanged", [&] { group->SetAlpha(0.5f); }, 0x880},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The update clears the flags of the previous case; without it the bits would pile up and
        // the exact comparison would fail.
        Frame();
        ASSERT_EQ(renderer->GetDirtyFlags(), 0);
        c.operation();
        EXPECT_EQ(renderer->GetDirtyFlags(), c.bits);
        // Flags alone are not enough: the renderer must also be queued with the manager under its
        // canvas.
        EXPECT_TRUE(GetCanvasManagerPtr()->IsRendererPending(*canvas, *renderer));
    }
    // Unchanged values set nothing.
    Frame();
    // These repeat the values the table left behind: culled, clipping off, the same material at
    // index 1, group alpha 0.5.
    renderer->SetCull(true);
    renderer->DisableRectClipping();
    renderer->SetMaterial(material, 1);
    group->SetAlpha(0.5f);
    EXPECT_EQ(renderer->GetDirtyFlags(), 0);
}

TEST_F(CanvasRendererTests, SetTextureWithANewSizeOnlyUpdatesTheTexelInformation)
{
    Texture2D* texture = Make<Texture2D>();
    ASSERT_TRUE(texture->Resize(16, 8, 4, false));
    renderer->SetTexture(texture);
    Frame();
    EXPECT_EQ(renderer->GetTexelInfo().z, 16.0f);
    // The texture object stays the same and only its size changes, so setting it again refreshes
    // the renderer's copy of the size without marking anything dirty.
    ASSERT_TRUE(texture->Resize(32, 64, 4, false));
    renderer->SetTexture(texture);
    EXPECT_EQ(renderer->GetDirtyFlags(), 0);
    // z and w hold the width and height, x the reciprocal of the width: 32, 64 and 1/32 here.
    EXPECT_EQ(renderer->GetTexelInfo().z, 32.0f);
    EXPECT_EQ(renderer->GetTexelInfo().w, 64.0f);
    EXPECT_FLOAT_EQ(renderer->GetTexelInfo().x, 1.0f / 32.0f);
    EXPECT_FALSE(renderer->GetAlpha8());

    Texture2D* alpha = Make<Texture2D>();
    ASSERT_TRUE(alpha->Resize(4, 4, 1, false));
    // The alpha-only state follows the texture at once, with no Frame in between.
    renderer->SetTexture(alpha);
    EXPECT_TRUE(renderer->GetAlpha8());
}

TEST_F(CanvasRendererTests, DrawCountIsTheSmallerOfSubmeshesAndMaterialsUpToEight)
{
    struct Case
    {
        int subMeshes;
        int materials;
        int32_t drawCount;
    };
    // The expected values are min(submeshes, materials, 8): min(3, 1) = 1, min(1, 3) = 1, min(10,
    // 10) capped to 8, and 0 for a mesh without submeshes even though it has materials.
    for (const Case& c : {Case{3, 1, 1}, Case{1, 3, 1}, Case{10, 10, 8}, Case{0, 2, 0}})
    {
        SCOPED_TRACE(testing::Message() << c.subMeshes << " submeshes, " << c.materials << " materials");
        // Takes up the message that the mesh with ten submeshes raises for exceeding the limit of
        // 8.
        LogCapture quiet;
        renderer->SetMesh(MakeMesh("M", c.subMeshes));
        renderer->SetMaterialCount(c.materials);
        EXPECT_EQ(renderer->ComputeDrawCount(false), c.drawCount);
        Frame();
        EXPECT_EQ(canvas->GetInstructionList().instructions[0].drawCount, c.drawCount);
    }
}

TEST_F(CanvasRendererTests, MessagesForTooManySubmeshesAndBadMaterialIndices)
{
    {
        LogCapture log;
        renderer->SetMesh(MakeMesh("Many", 9));
        EXPECT_TRUE(log.Contains("Mesh 'Many' has more than the 8 submeshes. Extra submeshes will be ignored.")) << log.Text();
    }
    renderer->SetMaterialCount(2);
    // Clears the bits from the mesh and the count, so that the final flag check sees only the
    // rejected calls.
    Frame();
    // With two materials the valid indices are 0 and 1, so -1 and 2 lie just outside on either
    // side. The pop count is still 0, which makes both indices invalid for SetPopMaterial as well;
    // hence one message from each setter.
    for (int32_t index : {-1, 2})
    {
        LogCapture log;
        renderer->SetMaterial(material, index);
        renderer->SetPopMaterial(material, index);
        EXPECT_EQ(log.Lines().size(), 2u);
        EXPECT_TRUE(log.Contains("Failed setting material. Index is out of bounds."));
    }
    {
        LogCapture log;
        renderer->SetMaterialCount(-1);
        renderer->SetPopMaterialCount(-3);
        EXPECT_TRUE(log.Contains("Failed setting material. Index is out of bounds."));
    }
    // A rejected count leaves the old one in place instead of being clamped to 0.
    EXPECT_EQ(renderer->GetMaterialCount(), 2);
    EXPECT_EQ(renderer->GetPopMaterialCount(), 0);
    EXPECT_EQ(renderer->GetDirtyFlags(), 0);
}

TEST_F(CanvasRendererTests, ContributionsFollowCullAndPopInstructions)
{
    CanvasInstructionList& list = canvas->GetInstructionList();
    EXPECT_EQ(renderer->GetVertexContribution(), 4);
    EXPECT_EQ(list.totalIndexCount, 6);
    // A culled renderer brings the totals down to 0, in the instruction list as well as in the
    // batch data.
    renderer->SetCull(true);
    Frame();
    EXPECT_EQ(renderer->GetVertexContribution(), 0);
    EXPECT_EQ(list.totalVertexCount, 0);
    EXPECT_EQ(canvas->GetBatchData().vertexCount, 0);
    renderer->SetCull(false);
    renderer->SetHasPopInstruction(true);
    renderer->SetPopMaterialCount(1);
    renderer->SetPopMaterial(material, 0);
    Frame();
    EXPECT_EQ(list.instructions.size(), 2u);
    // The pop instruction draws the same mesh a second time, so the contribution doubles: 2 * 4
    // vertices and 2 * 6 indices.
    EXPECT_EQ(renderer->GetVertexContribution(), 8);
    EXPECT_EQ(renderer->GetIndexContribution(), 12);
    EXPECT_EQ(list.totalVertexCount, 8);
    EXPECT_EQ(canvas->GetBatchData().vertexCount, 8);
}

TEST_F(CanvasRendererTests, AbsoluteDepthAndHasMoved)
{
    // Made without a mesh or material, the element still takes a depth once an update has run;
    // before that it reports -1.
    CanvasRenderer* fresh = MakeElement("Fresh", T(canvas));
    EXPECT_EQ(fresh->GetAbsoluteDepth(), -1);
    Frame();
    EXPECT_EQ(renderer->GetAbsoluteDepth(), 0);
    EXPECT_EQ(fresh->GetAbsoluteDepth(), 1);
    EXPECT_FALSE(renderer->GetHasMoved());
    T(renderer)->SetLocalPosition(Vector3f(5.0f, 0.0f, 0.0f));
    EXPECT_TRUE(renderer->GetHasMoved());
    Frame();
    EXPECT_FALSE(renderer->GetHasMoved());
    const Vector4f rect = canvas->GetInstructionList().instructions[0].canvasRect;
    EXPECT_FLOAT_EQ(rect.x, 5.0f);
    // The mesh spans 0 to 100 and moves by 5, so x is 5 and z is 105: z is the right edge, not the
    // width.
    EXPECT_FLOAT_EQ(rect.z, 105.0f);
}

TEST_F(CanvasRendererTests, DestroyingTheCanvasOrTheRendererLeavesNoLink)
{
    CanvasRenderer* other = MakeImage("Other", T(canvas), material);
    Frame();
    DestroyObjectChecked(other);
    // The slot is cleared at the moment of destruction, so the list holds no dangling pointer,
    // while the instruction itself goes only with the next update.
    EXPECT_EQ(canvas->GetInstructionList().handles[1], nullptr);
    Frame();
    EXPECT_EQ(canvas->GetInstructionList().instructions.size(), 1u);
    DestroyObjectChecked(canvas);
    EXPECT_EQ(renderer->GetCanvas(), nullptr);
    EXPECT_FALSE(renderer->GetMainHandle().IsAttached());
    // The renderer outlives its canvas. Setting a colour and running a Frame must get by without
    // one; there is no value to check afterwards.
    renderer->SetColor(ColorRGBAf(1, 0, 0, 1));
    Frame();
}

TEST_F(CanvasRendererTests, CanvasGroupAlpha)
{
    CanvasGroup* outer = MakeObject("Outer", T(canvas), {"RectTransform", "CanvasGroup"})->QueryComponent<CanvasGroup>();
    CanvasGroup* inner = MakeObject("Inner", T(outer), {"RectTransform", "CanvasGroup"})->QueryComponent<CanvasGroup>();
    T(renderer)->SetParent(T(inner), 0);
    Frame();
    // Looks the instruction up again on each call, since an update may rebuild the list and a kept
    // reference could go stale.
    const auto groupAlpha = [&] { return canvas->GetInstructionList().instructions[0].groupAlpha; };

    outer->SetAlpha(1.5f);
    EXPECT_EQ(outer->GetAlpha(), 1.0f);
    EXPECT_EQ(renderer->GetDirtyFlags(), kDirtyGroupChanged) << "1.5 differs from the stored value: stored as 1.0, notified";
    Frame();
    outer->SetAlpha(1.0f);
    outer->SetAlpha(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(renderer->GetDirtyFlags(), 0) << "the same value again, or no number: nothing";
    outer->SetAlpha(0.0f);
    EXPECT_EQ(renderer->GetDirtyFlags(), kDirtyGroupChanged);
    // The alphas multiply along the parents: 0.5 from inner times 0 from outer gives 0.
    inner->SetAlpha(0.5f);
    Frame();
    EXPECT_EQ(groupAlpha(), 0.0f);
    inner->SetIgnoreParentGroups(true);
    // Notifies the renderers below so that the next update works out the alpha again. Further
    // down, SetEnabled sends that notification itself.
    inner->Notify();
    Frame();
    EXPECT_EQ(groupAlpha(), 0.5f) << "an ignore-parent group ends the walk";
    inner->SetIgnoreParentGroups(false);
    inner->SetEnabled(false);
    Frame();
    EXPECT_EQ(groupAlpha(), 0.0f) << "a disabled group contributes nothing but does not stop the walk";
    outer->SetEnabled(false);
    Frame();
    // With both groups disabled nothing is multiplied in, and the alpha is back at the neutral 1.
    EXPECT_EQ(groupAlpha(), 1.0f);

    // A canvas under a group at 0 builds no batch.
    CanvasGroup* top = MakeObject("Top", nullptr, {"RectTransform", "CanvasGroup"})->QueryComponent<CanvasGroup>();
    T(canvas)->SetParent(T(top), 0);
    Frame();
    EXPECT_EQ(canvas->GetBatchData().batches.size(), 1u);
    top->SetAlpha(0.0f);
    // Marks the batches dirty so that the update runs again; the batch built a moment ago must be
    // removed, not kept.
    canvas->SetDirtyFlags(kCanvasBatchesDirty);
    Frame();
    EXPECT_EQ(canvas->GetCanvasAlpha(), 0.0f);
    EXPECT_TRUE(canvas->GetBatchData().batches.empty());
}

TEST_F(CanvasRendererTests, TransformChangesAndActivationSetTheirBits)
{
    CanvasRenderer* sibling = MakeImage("Sibling", T(canvas), material);
    Frame();
    CanvasInstructionList& list = canvas->GetInstructionList();
    struct Case
    {
        const char* what;
        std::function<void()> operation;
        uint16_t bits;  // all of them set on the renderer
        bool exact;
        bool listDirty;  // the canvas must collect its instructions again
    };
    // Moving the renderer touches only the renderer, while reordering siblings changes the draw
    // order and needs a new collection. Switching off and on between two updates leaves the same
    // set in the same order, so the list stays valid. The sibling case asks for no renderer bits
    // and rests on listDirty.
    const Case cases[] = {
        {"moved", [&] { T(renderer)->SetLocalPosition(Vector3f(3.0f, 0.0f, 0.0f)); }, kDirtyMoved, true, false},
        {"sibling order", [&] { T(sibling)->SetSiblingIndex(0); }, 0, false, true},
        {"deactivated and activated again",
         [&] {
             renderer->GetGameObject().SetActive(false);
             renderer->GetGameObject().SetActive(true);
         },
         kDirtyActivation, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Frame();
        ASSERT_EQ(renderer->GetDirtyFlags(), 0);
        ASSERT_EQ(list.flags & kCanvasInstructionsDirty, 0);
        c.operation();
        // Asking whether it moved processes the pending transform changes.
        renderer->GetHasMoved();
        if (c.exact)
        {
            EXPECT_EQ(renderer->GetDirtyFlags(), c.bits);
        }
        else
        {
            // Tests just the listed bits, so others may be set as well.
            EXPECT_EQ(renderer->GetDirtyFlags() & c.bits, c.bits);
        }
        EXPECT_EQ((list.flags & kCanvasInstructionsDirty) != 0, c.listDirty);
    }

    // Moved out of every canvas: the canvas is lost and the list it was in collects again.
    Frame();
    T(renderer)->SetParent(nullptr, 0);
    renderer->GetHasMoved();
    EXPECT_EQ(renderer->GetCanvas(), nullptr);
    EXPECT_NE(list.flags & kCanvasInstructionsDirty, 0);
    Frame();
    // Only the sibling's instruction is left in the canvas.
    EXPECT_EQ(list.instructions.size(), 1u);
    // And back in: found again.
    T(renderer)->SetParent(T(canvas), 0);
    renderer->GetHasMoved();
    EXPECT_EQ(renderer->GetCanvas(), canvas);
    Frame();
    EXPECT_EQ(list.instructions.size(), 2u);
}

TEST_F(CanvasRendererTests, CanvasGroupNotifiesItsSubtree)
{
    CanvasGroup* group = MakeObject("Group", T(canvas), {"RectTransform", "CanvasGroup"})->QueryComponent<CanvasGroup>();
    T(renderer)->SetParent(T(group), 0);
    // The holder sits under the same canvas, so moving the group there changes its parent but not
    // the canvas its renderer belongs to.
    Transform* holder = MakeObject("Holder", T(canvas))->QueryTransform();
    struct Case
    {
        const char* what;
        std::function<void()> operation;
        bool notified;
    };
    // The rows run in sequence on one group. Disabling it notifies, since its share of the alpha
    // goes away; while it is disabled, changes and new children stay silent. Enabling notifies
    // again, and after that a new child does too.
    const Case cases[] = {
        {"interactable changed", [&] { group->SetInteractable(false); }, true},
        {"interactable unchanged", [&] { group->SetInteractable(false); }, false},
        {"loaded from disk", [&] { group->AwakeAfterLoad(kDidLoadFromDisk); }, true},
        {"after-load with both bits 1 and 4", [&] { group->AwakeAfterLoad(AwakeFromLoadMode(5)); }, false},
        {"disabled", [&] { group->SetEnabled(false); }, true},
        {"interactable changed while disabled", [&] { group->SetInteractable(true); }, false},
        {"child added while disabled", [&] { MakeObject("Child", T(group)); }, false},
        {"enabled", [&] { group->SetEnabled(true); }, true},
        {"child added", [&] { MakeObject("Child", T(group)); }, true},
        {"moved to another parent", [&] { T(group)->SetParent(holder, 0); }, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Frame();
        ASSERT_EQ(renderer->GetDirtyFlags(), 0);
        c.operation();
        // Looks at the group bit alone, because a change of parent may set other bits too.
        EXPECT_EQ((renderer->GetDirtyFlags() & kDirtyGroupAlpha) != 0, c.notified);
    }
}
