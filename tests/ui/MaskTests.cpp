// Stencil masking: the material cache, the depth a maskable graphic counts, the push and pop
// materials of nested masks, the depth limit, disabling a mask and its raycast filter.
#include "ImageTestWorld.h"

#include "objects/gameobject/GameObject.h"
#include "scripting/runtime/ScriptingWrappers.h"

namespace UITests
{
namespace
{
using MaskTests = ImageTest;

// Codes: operation keep 0, zero 1, replace 2; comparison equal 3, always 8.
using Stencil = std::vector<int32_t>;   // reference, operation, comparison, read mask, write mask, colour mask

TEST_F(MaskTests, TheCacheSharesCountsAndDestroysCopies)
{
    Ref<Material> base = NewMaterial("Base");
    EXPECT_EQ(StencilMaterialCache::Acquire(base, 0, 0, 8, 15).Get(), base.Get());
    EXPECT_EQ(StencilMaterialCache::Entries()->Count(), 0);

    Ref<Material> hidden = StencilMaterialCache::Acquire(base, 0, 0, 8, 0);
    EXPECT_NE(hidden.Get(), base.Get());
    EXPECT_EQ(StencilOf(hidden), (Stencil{0, 0, 8, 255, 255, 0}));

    Ref<Material> first = StencilMaterialCache::Acquire(base, 1, 2, 8, 15);
    Ref<Material> second = StencilMaterialCache::Acquire(base, 1, 2, 8, 15);
    ASSERT_EQ(first.Get(), second.Get());
    EXPECT_EQ(StencilMaterialCache::Entries()->Count(), 2);
    Ref<StencilMaterialEntry> entry = (*StencilMaterialCache::Entries())[1];
    EXPECT_EQ(entry->refCount, 2);
    // A written pattern clips transparent pixels away.
    EXPECT_TRUE(entry->useAlphaClip);
    EXPECT_FALSE((*StencilMaterialCache::Entries())[0]->useAlphaClip);
    EXPECT_NE(Text(first->get_name()).find("Base"), std::string::npos);

    StencilMaterialCache::Release(first);
    EXPECT_EQ(entry->refCount, 1);
    EXPECT_TRUE(first != nullptr);
    StencilMaterialCache::Release(first);
    EXPECT_EQ(StencilMaterialCache::Entries()->Count(), 1);
    EXPECT_EQ(entry->baseMaterial.Get(), nullptr);
    StepFrame();
    EXPECT_TRUE(first == nullptr);
    // Releasing what the cache does not hold, or nothing, does nothing.
    StencilMaterialCache::Release(base);
    StencilMaterialCache::Release(nullptr);
    EXPECT_EQ(StencilMaterialCache::Entries()->Count(), 1);
}

TEST_F(MaskTests, ABaseMaterialWithoutStencilPropertiesIsWarnedAboutAndKept)
{
    Ref<Material> plain = NewMaterial("Plain", false);
    EXPECT_EQ(StencilMaterialCache::Acquire(plain, 1, 2, 8, 15).Get(), plain.Get());
    ASSERT_EQ(WarningLogs().size(), 1u);
    EXPECT_NE(WarningLogs()[0].find("Plain"), std::string::npos);
    EXPECT_NE(WarningLogs()[0].find("'_Stencil'"), std::string::npos);
    EXPECT_EQ(StencilMaterialCache::Entries()->Count(), 0);
    EXPECT_EQ(StencilMaterialCache::Acquire(nullptr, 1, 2, 8, 15).Get(), nullptr);
}

// A chain of images under a canvas, each with a mask when asked, every one on the base
// material.
class MaskChain : public ImageTest
{
protected:
    Ref<Canvas> canvas;
    Ref<Material> base;
    std::vector<Ref<TestImage>> levels;

    void Build(int32_t count, bool masks = true)
    {
        canvas = NewCanvas("Canvas");
        base = NewMaterial("UI");
        Ref<TolvaEngine::Transform> parent = canvas->get_transform();
        for (int32_t i = 0; i < count; ++i)
        {
            Ref<TestImage> image = NewUI<TestImage>(("L" + std::to_string(i)).c_str(), parent);
            image->set_material(base);
            if (masks)
                Add<Mask>(Ref<Component>(image));
            levels.push_back(image);
            parent = image->get_transform();
        }
    }
    Ref<Mask> MaskOf(int32_t level) { return levels[size_t(level)]->GetComponent<Mask>(); }
};

TEST_F(MaskChain, AGraphicUnderTwoMasksTestsBothBits)
{
    Build(2);
    Ref<TestImage> inner = NewUI<TestImage>("Inner", levels[1]->get_transform());
    inner->set_material(base);
    EXPECT_EQ(StencilOf(inner->get_renderMaterial()), (Stencil{3, 0, 3, 3, 0, 15}));
    EXPECT_EQ(inner->StencilDepth(), 2);
    // Its own mask does not count for a graphic: the inner mask's image has depth 1.
    levels[1]->get_renderMaterial();
    EXPECT_EQ(levels[1]->StencilDepth(), 1);
    // Without masks the base material.
    inner->set_useMasks(false);
    EXPECT_EQ(inner->get_renderMaterial().Get(), base.Get());
    EXPECT_EQ(inner->StencilDepth(), 0);
}

TEST_F(MaskChain, ACanvasThatSortsOnItsOwnStopsTheCount)
{
    Build(1);
    ::GameObject* sorted = NewObject("Sorted", {"RectTransform", "Canvas"});
    Ref<TolvaEngine::GameObject> managed =
        Ref<TolvaEngine::GameObject>::FromObject(reinterpret_cast<System::Object*>(GetScriptingWrapper(sorted)));
    managed->get_transform()->SetParent(levels[0]->get_transform(), false);
    managed->GetComponent<Canvas>()->set_overrideSorting(true);
    Ref<TestImage> below = NewUI<TestImage>("Below", managed->get_transform());
    below->set_material(base);
    EXPECT_EQ(below->get_renderMaterial().Get(), base.Get());
    EXPECT_EQ(below->StencilDepth(), 0);
    // Without it, the count runs to the top canvas.
    managed->GetComponent<Canvas>()->set_overrideSorting(false);
    below->RefreshStencil();
    EXPECT_EQ(StencilOf(below->get_renderMaterial()), (Stencil{1, 0, 3, 1, 0, 15}));
}

TEST_F(MaskChain, PushAndPopMaterialsOfNestedMasks)
{
    Build(2);
    for (Ref<TestImage>& level : levels)
        level->get_renderMaterial();
    EXPECT_EQ(StencilOf(MaskOf(0)->PushMaterial()), (Stencil{1, 2, 8, 255, 255, 15}));
    EXPECT_EQ(StencilOf(MaskOf(0)->PopMaterial()), (Stencil{1, 1, 8, 255, 255, 0}));
    EXPECT_EQ(StencilOf(MaskOf(1)->PushMaterial()), (Stencil{3, 2, 3, 1, 3, 15}));
    EXPECT_EQ(StencilOf(MaskOf(1)->PopMaterial()), (Stencil{1, 2, 3, 1, 3, 0}));
    for (int32_t i = 0; i < 2; ++i)
    {
        const UINative::RendererState renderer = Renderer(levels[size_t(i)]);
        EXPECT_TRUE(renderer.popInstruction);
        ASSERT_EQ(renderer.popMaterialCount, 1);
        EXPECT_EQ(renderer.popMaterial0, MaskOf(i)->PopMaterial()->GetInstanceID());
    }
    // An invisible mask graphic only writes the stencil; the same value again marks nothing.
    RunRebuild();
    MaskOf(0)->set_renderMaskGraphic(true);
    EXPECT_FALSE(levels[0]->MaterialDirty());
    MaskOf(0)->set_renderMaskGraphic(false);
    EXPECT_TRUE(levels[0]->MaterialDirty());
    EXPECT_EQ(StencilOf(levels[0]->get_renderMaterial())[5], 0);
}

TEST_F(MaskChain, EightMasksNestAndANinthDoesNotMask)
{
    Build(9);
    for (Ref<TestImage>& level : levels)
        level->get_renderMaterial();
    EXPECT_EQ(StencilOf(MaskOf(7)->PushMaterial()), (Stencil{255, 2, 3, 127, 255, 15}));
    ASSERT_EQ(ErrorLogs().size(), 1u);
    EXPECT_NE(ErrorLogs()[0].find("depth limit"), std::string::npos);
    EXPECT_EQ(Record().logs.back().context, static_cast<System::Object*>(levels[8]->get_gameObject().Get()));
    EXPECT_EQ(levels[8]->get_renderMaterial().Get(), base.Get());
    EXPECT_EQ(MaskOf(8)->PushMaterial().Get(), nullptr);
    // A graphic below the ninth still asks for its nine bits.
    Ref<TestImage> deepest = NewUI<TestImage>("Deepest", levels[8]->get_transform());
    deepest->set_material(base);
    EXPECT_EQ(StencilOf(deepest->get_renderMaterial())[0], 511);
}

TEST_F(MaskChain, DisablingAMaskReleasesItsMaterialsAndRecountsBelow)
{
    Build(2);
    Ref<TestImage> inner = NewUI<TestImage>("Inner", levels[1]->get_transform());
    inner->set_material(base);
    RunRebuild();
    EXPECT_EQ(inner->StencilDepth(), 2);
    const int32_t entries = StencilMaterialCache::Entries()->Count();
    Ref<Material> push = MaskOf(1)->PushMaterial();
    ASSERT_TRUE(push != nullptr);

    MaskOf(1)->set_enabled(false);
    EXPECT_EQ(MaskOf(1)->PushMaterial().Get(), nullptr);
    EXPECT_EQ(MaskOf(1)->PopMaterial().Get(), nullptr);
    EXPECT_LT(StencilMaterialCache::Entries()->Count(), entries);
    const UINative::RendererState renderer = Renderer(levels[1]);
    EXPECT_FALSE(renderer.popInstruction);
    EXPECT_EQ(renderer.popMaterialCount, 0);
    EXPECT_TRUE(inner->MaterialDirty());
    RunRebuild();
    EXPECT_EQ(inner->StencilDepth(), 1);

    // A disabled mask lets every point through; an enabled one only its rectangle.
    const Vector2 outside(5000.0f, 5000.0f);
    EXPECT_TRUE(MaskOf(1)->AcceptsRaycast(outside, nullptr));
    EXPECT_FALSE(MaskOf(0)->AcceptsRaycast(outside, nullptr));
}
} // namespace
} // namespace UITests
