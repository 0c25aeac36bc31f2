// The instruction list of a canvas: renderers and nested canvases in hierarchy order, pop
// instructions after the descendants, inactive renderers, absolute depths through nested
// canvases, and the order of the nested list.
#include "objects/managers/ScopedSortingLayers.h"
#include "text/canvas/CanvasTestSupport.h"

using namespace UI;

namespace
{
// Builds small canvas hierarchies, runs Frame and compares the instruction lists, handles, depths
// and batches that result. SetUp gives the tests a world-mode root canvas and one shared material,
// so differences in the results come from hierarchy, activity or sorting, not from materials.
// Instructions and depths are read after Frame, because the batch update is what fills them in.
// Shape condenses a list to a string, which lets one comparison check both the count and the
// order. The last test runs no Frame at all and reads the batch settings straight from the
// canvases.
class CanvasInstructionListTests : public CanvasFixture
{
protected:
    void SetUp() override
    {
        CanvasFixture::SetUp();
        root = MakeCanvas("Root", WorldMode);
        material = MakeMaterial();
    }
    // One letter per instruction: 'r' a renderer of the canvas, 'N' a placeholder.
    static std::string Shape(Canvas* canvas)
    {
        std::string s;
        // Reads the list as the last update left it, so a hierarchy change shows here only after
        // another Frame.
        for (const CanvasRenderInstruction& instruction : canvas->GetInstructionList().instructions)
            s += instruction.nestedCanvas ? 'N' : 'r';
        return s;
    }
    Canvas* root = nullptr;
    Material* material = nullptr;
};
} // namespace

TEST_F(CanvasInstructionListTests, NestedCanvasIsOnePlaceholderAtItsFirstActiveRenderer)
{
    CanvasRenderer* first = MakeImage("First", T(root), material);
    // The holder has no renderer and so adds no instruction: the nested canvas is found through a
    // plain object and still lands between First and Last.
    GameObject* holder = MakeObject("Holder", T(root));
    Canvas* nested = MakeCanvas("Nested", WorldMode, holder->QueryTransform());
    CanvasRenderer* inside1 = MakeImage("Inside1", T(nested), material);
    CanvasRenderer* inside2 = MakeImage("Inside2", T(nested), material);
    CanvasRenderer* last = MakeImage("Last", T(root), material);
    Frame();
    EXPECT_EQ(Shape(root), "rNr");
    EXPECT_EQ(Shape(nested), "rr");
    EXPECT_EQ(first->GetMainHandle().instructionIndex, 0);
    EXPECT_EQ(last->GetMainHandle().instructionIndex, 2);
    EXPECT_EQ(inside1->GetCanvas(), nested);
    // Appearance counts from 0, so the first nested canvas met in the hierarchy gets 0.
    EXPECT_EQ(nested->GetOrderOfAppearance(), 0.0f);

    // Depths count through the nested canvas: 0, then 1 and 2 inside, then 3.
    EXPECT_EQ(first->GetAbsoluteDepth(), 0);
    EXPECT_EQ(inside1->GetAbsoluteDepth(), 1);
    EXPECT_EQ(inside2->GetAbsoluteDepth(), 2);
    EXPECT_EQ(last->GetAbsoluteDepth(), 3);
    EXPECT_GT(last->GetAbsoluteDepth(), std::max(inside1->GetAbsoluteDepth(), inside2->GetAbsoluteDepth()));

    // The placeholder batches on its own, with the nested-canvas flag.
    const CanvasBatchData& batches = root->GetBatchData();
    // First and Last share a material, yet they stay in separate batches because the placeholder
    // lies between them in draw order.
    ASSERT_EQ(batches.batches.size(), 3u);
    EXPECT_EQ(batches.batches[1].nestedCanvas, 1);
    EXPECT_EQ(batches.batches[1].subBatchCount, 0);
}

TEST_F(CanvasInstructionListTests, PopInstructionFollowsTheDescendants)
{
    CanvasRenderer* mask = MakeImage("Mask", T(root), material);
    // The mask takes two slots, one before its subtree and one after it: mask 0, child 1,
    // grandchild 2, pop 3. After, a sibling of the mask, therefore starts at 4.
    mask->SetHasPopInstruction(true);
    CanvasRenderer* child = MakeImage("Child", T(mask), material);
    CanvasRenderer* grandchild = MakeImage("Grandchild", T(child), material);
    CanvasRenderer* after = MakeImage("After", T(root), material);
    Frame();
    EXPECT_EQ(mask->GetMainHandle().instructionIndex, 0);
    EXPECT_EQ(child->GetMainHandle().instructionIndex, 1);
    EXPECT_EQ(grandchild->GetMainHandle().instructionIndex, 2);
    EXPECT_EQ(mask->GetPopHandle().instructionIndex, 3);
    EXPECT_EQ(after->GetMainHandle().instructionIndex, 4);
}

TEST_F(CanvasInstructionListTests, InactiveRendererGetsNoInstruction)
{
    CanvasRenderer* hidden = MakeImage("Hidden", T(root), material);
    MakeImage("HiddenChild", T(hidden), material);
    CanvasRenderer* shown = MakeImage("Shown", T(root), material);
    // Deactivating the parent also makes HiddenChild inactive in the hierarchy, so two of the
    // three renderers drop out and Shown moves up to index 0.
    hidden->GetGameObject().SetActive(false);
    Frame();
    EXPECT_EQ(Shape(root), "r");
    EXPECT_EQ(shown->GetMainHandle().instructionIndex, 0);
    EXPECT_FALSE(hidden->GetMainHandle().IsAttached());
    hidden->GetGameObject().SetActive(true);
    // Asks for a new collection explicitly, so the check does not depend on activation marking the
    // list by itself.
    root->SetDirtyFlags(kCanvasInstructionsDirty);
    Frame();
    EXPECT_EQ(Shape(root), "rrr");
}

TEST_F(CanvasInstructionListTests, NestedCanvasesSortByOrderThenAppearanceWithUnseenLast)
{
    Canvas* unseen = MakeCanvas("Unseen", WorldMode, T(root));
    Canvas* second = MakeCanvas("Second", WorldMode, T(root));
    Canvas* first = MakeCanvas("First", WorldMode, T(root));
    // The hierarchy order is now First, Unseen, Second, which differs from the creation order.
    // Unseen stands in the middle, so finding it last shows that sorting put it there.
    T(first)->SetSiblingIndex(0);
    MakeImage("InFirst", T(first), material);
    MakeImage("InSecond", T(second), material);
    Frame();
    ASSERT_EQ(root->GetNestedCanvases().size(), 3u);
    EXPECT_EQ(root->GetNestedCanvases()[0], first);
    EXPECT_EQ(root->GetNestedCanvases()[1], second);
    EXPECT_EQ(root->GetNestedCanvases()[2], unseen);
    // Without a renderer the canvas keeps the appearance -1. A plain ascending comparison would
    // put it first, yet it must come last, and it gets no placeholder either, hence two N for
    // three nested canvases.
    EXPECT_EQ(unseen->GetOrderOfAppearance(), -1.0f);
    EXPECT_EQ(Shape(root), "NN");
}

// The sorting layer a nested canvas was given while it sorted on its own comes before its
// order and its appearance.
TEST_F(CanvasInstructionListTests, NestedCanvasesSortBySortingLayerValueFirst)
{
    // The ids deliberately disagree with the layer order. Sorting by id would give Plain (0), Back
    // (7), Front (9), while the position in this list gives Back, Plain, Front.
    ScopedSortingLayers layers({{"Back", 7}, {"Default", 0}, {"Front", 9}});
    Canvas* front = MakeCanvas("Front", WorldMode);
    front->SetSortingLayerID(9);
    Canvas* back = MakeCanvas("Back", WorldMode);
    back->SetSortingLayerID(7);
    Canvas* plain = MakeCanvas("Plain", WorldMode);
    // Parenting in the order front, plain, back makes the order of appearance the reverse of the
    // expected result, so appearance alone cannot satisfy the checks.
    for (Canvas* nested : {front, plain, back})
        T(nested)->SetParent(T(root), 0);
    for (Canvas* nested : {front, plain, back})
        MakeImage("In", T(nested), material);
    Frame();
    ASSERT_EQ(root->GetNestedCanvases().size(), 3u);
    EXPECT_EQ(root->GetNestedCanvases()[0], back);
    EXPECT_EQ(root->GetNestedCanvases()[1], plain);
    EXPECT_EQ(root->GetNestedCanvases()[2], front);
}

TEST_F(CanvasInstructionListTests, OverridingCanvasIsNotAPlaceholderOfItsParent)
{
    Canvas* own = MakeCanvas("Own", WorldMode, T(root));
    // A canvas that overrides sorting leaves its parent's list but still collects its own
    // renderers.
    own->SetOverrideSorting(true);
    MakeImage("InOwn", T(own), material);
    MakeImage("InRoot", T(root), material);
    Frame();
    EXPECT_EQ(Shape(root), "r");
    EXPECT_EQ(Shape(own), "r");
}

// The settings the batch update hands to the batching jobs: the bucket sizes come from the
// root canvas's normalized size (0.1 when unset) and each canvas's own larger side.
TEST_F(CanvasInstructionListTests, BatchSettingsScaleTheLargerSideByTheRootBucketSize)
{
    static_cast<RectTransform*>(T(root))->SetSizeDelta(Vector2f(800.0f, 300.0f));
    Canvas* nested = MakeCanvas("Nested", WorldMode, T(root));
    static_cast<RectTransform*>(T(nested))->SetSizeDelta(Vector2f(40.0f, 50.0f));
    Canvas* tiny = MakeCanvas("Tiny", WorldMode, T(root));
    // 15 * 0.1 is 1.5 and the expected bucket is 1, so the pixel size is cut down to a whole
    // number, not rounded to 2.
    static_cast<RectTransform*>(T(tiny))->SetSizeDelta(Vector2f(15.0f, 15.0f));
    root->SetAdditionalShaderChannels(5);
    struct Row
    {
        Canvas* canvas;
        float rootSize;
        int32_t pixels;
        float normalized;
    };
    // The larger side is multiplied by the root's factor: 800 * 0.1 = 80 and 50 * 0.1 = 5, then
    // 800 * 0.5 = 400 and 50 * 0.5 = 25.
    for (const Row& row : {Row{root, 0.0f, 80, 0.1f}, Row{nested, 0.0f, 5, 0.1f}, Row{tiny, 0.0f, 1, 0.1f},
                           Row{root, 0.5f, 400, 0.5f}, Row{nested, 0.5f, 25, 0.5f}, Row{tiny, 0.1f, 1, 0.1f}})
    {
        root->SetSortingBucketNormalizedSize(row.rootSize);
        // The nested canvas's own factor must be ignored; if it were used, its row would give 50 *
        // 0.9 = 45 pixels.
        nested->SetSortingBucketNormalizedSize(0.9f);
        const CanvasBatchSettings settings = row.canvas->GetBatchSettings();
        EXPECT_EQ(settings.pixelBucketSize, row.pixels) << row.canvas->GetName() << " " << row.rootSize;
        EXPECT_FLOAT_EQ(settings.normalizedBucketSize, row.normalized) << row.canvas->GetName();
        EXPECT_FALSE(settings.screenSpace);
    }
    EXPECT_EQ(root->GetBatchSettings().channels, 5);
}
