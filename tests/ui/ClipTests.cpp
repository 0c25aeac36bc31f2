// Rectangle clipping: nested rect masks, rectangles that miss, culling and its event, edges,
// canvases that sort on their own, disabling, and the rectangle sent on every pass.
#include "ImageTestWorld.h"

#include "objects/gameobject/GameObject.h"
#include "scripting/runtime/ScriptingWrappers.h"
#include "ui/core/ClipMath.h"

namespace UITests
{
namespace
{
// A clip target that is no graphic: it keeps the last rectangle it was given.
class RecordingClipTarget : public System::Object, public IClipTarget
{
    CIL_CLASS(RecordingClipTarget, System::Object, IClipTarget)
public:
    RecordingClipTarget() {}
    CIL_FIELD(public, Rect, lastRect);
    CIL_FIELD(public, bool, lastValid);
    CIL_OVERRIDE_METHOD(public, Ref<TolvaEngine::GameObject>, GetTargetObject, ()) { return nullptr; }
    CIL_OVERRIDE_METHOD(public, void, RefreshClipParent, ()) {}
    CIL_OVERRIDE_METHOD(public, Ref<RectTransform>, GetTargetRect, ()) { return nullptr; }
    CIL_OVERRIDE_METHOD(public, void, CullTo, (Rect, bool)) {}
    CIL_OVERRIDE_METHOD(public, void, ApplyClipRect, (Rect clipRect, bool validRect))
    {
        lastRect = clipRect;
        lastValid = validRect;
    }
};

const EngineTests::TestScripts gClipScripts([](cilnat::ImageBuilder& image) {
    image.Class<RecordingClipTarget>("UITests", "RecordingClipTarget");
});

// A canvas with a rect mask of 100 x 100 at its origin (canvas space (0, 0, 100, 100));
// children sit at their parent's centre.
class ClipTest : public ImageTest
{
protected:
    Ref<Canvas> canvas;
    Ref<RectMask2D> outer;

    void SetUp() override
    {
        ImageTest::SetUp();
        canvas = NewCanvas("Canvas");
        outer = Add<RectMask2D>(Ref<Component>(NewUIRect("Outer", canvas->get_transform(), 100.0f, 100.0f)));
    }
    Ref<RectMask2D> NewRectMask(const char* name, Ref<TolvaEngine::Transform> parent, float size)
    {
        return Add<RectMask2D>(Ref<Component>(NewUIRect(name, parent, size, size)));
    }
    // A 20 x 20 image whose lower-left corner is at (x, y) of its parent's centre.
    Ref<TestImage> NewImageAt(const char* name, Ref<TolvaEngine::Transform> parent, float x, float y)
    {
        Ref<TestImage> image = NewUI<TestImage>(name, parent, 20.0f, 20.0f);
        image->get_rectTransform()->set_anchoredPosition(Vector2(x, y));
        return image;
    }
    static Rect ClipRectOf(Ref<Graphic> graphic)
    {
        const UINative::RendererState r = Renderer(graphic);
        return Rect(r.clipX, r.clipY, r.clipWidth, r.clipHeight);
    }
};

TEST_F(ClipTest, NestedRectMasksClipToTheirIntersection)
{
    Ref<RectMask2D> inner = NewRectMask("Inner", outer->get_transform(), 100.0f);
    Ref<TestImage> image = NewImageAt("Image", inner->get_transform(), -40.0f, -40.0f);
    RunRebuild();
    EXPECT_EQ(outer->get_canvasRect(), Rect(0.0f, 0.0f, 100.0f, 100.0f));
    EXPECT_EQ(inner->get_canvasRect(), Rect(50.0f, 50.0f, 100.0f, 100.0f));
    EXPECT_TRUE(Renderer(image).clipping);
    EXPECT_EQ(ClipRectOf(image), Rect(50.0f, 50.0f, 50.0f, 50.0f));
    EXPECT_FALSE(Renderer(image).cull);
    EXPECT_EQ(image->ClipParent().Get(), inner.Get());
    EXPECT_EQ(inner->ClipTargets()->Count(), 1);
    EXPECT_EQ(outer->ClipTargets()->Count(), 0);
    EXPECT_EQ(inner->Clippers()->Count(), 2);

    // Moved off its parent: no overlap, so no valid rectangle and every target culled.
    inner->get_rectTransform()->set_anchoredPosition(Vector2(500.0f, 500.0f));
    RunRebuild();
    EXPECT_FALSE(inner->LastClipValid());
    EXPECT_EQ(inner->LastClipRect(), Rect(0.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_FALSE(Renderer(image).clipping);
    EXPECT_TRUE(Renderer(image).cull);
}

// A rect mask moved under another one collects its clippers anew at the next pass, even when no
// target re-registers: its targets are clipped to both rectangles from then on.
TEST_F(ClipTest, ARectMaskMovedUnderAnotherClipsToBothFromTheNextPass)
{
    // Beside the outer mask, on the canvas: (0, 0, 100, 100) in canvas space, as the outer.
    Ref<RectMask2D> loose = NewRectMask("Loose", canvas->get_transform(), 100.0f);
    // The passes run from the rebuild registry, which a graphic would have brought up.
    CanvasRebuildRegistry::get_instance();
    Ref<RecordingClipTarget> target = cilnat::NewObject<RecordingClipTarget>();
    loose->AddClipTarget(target);
    RunRebuild();
    EXPECT_EQ(loose->Clippers()->Count(), 1);
    EXPECT_EQ(target->lastRect, Rect(0.0f, 0.0f, 100.0f, 100.0f));

    // Under the outer mask, centred on the outer's centre: the two overlap in a quarter of each.
    loose->get_transform()->SetParent(outer->get_transform(), false);
    RunRebuild();
    EXPECT_EQ(loose->Clippers()->Count(), 2);
    EXPECT_EQ(target->lastRect, Rect(50.0f, 50.0f, 50.0f, 50.0f));
    EXPECT_TRUE(target->lastValid);
    loose->RemoveClipTarget(target);
}

TEST_F(ClipTest, AGraphicOutsideIsCulledOnceAndUnculledWhenBack)
{
    Ref<TestImage> image = NewImageAt("Image", outer->get_transform(), -10.0f, -10.0f);
    std::vector<bool> culled;
    image->get_cullChanged()->AddListener(Events::EventCallback1<bool>::New([&culled](bool value) { culled.push_back(value); }));
    RunRebuild();
    EXPECT_TRUE(culled.empty());

    image->get_rectTransform()->set_anchoredPosition(Vector2(200.0f, 200.0f));
    RunRebuild();
    RunRebuild();
    EXPECT_EQ(culled, (std::vector<bool>{true}));
    EXPECT_TRUE(Renderer(image).cull);

    image->get_rectTransform()->set_anchoredPosition(Vector2(-10.0f, -10.0f));
    RunRebuild();
    EXPECT_EQ(culled, (std::vector<bool>{true, false}));

    // Touching the right edge (x from 100) is outside.
    image->get_rectTransform()->set_anchoredPosition(Vector2(50.0f, -10.0f));
    RunRebuild();
    EXPECT_EQ(culled, (std::vector<bool>{true, false, true}));

    // Disabling the mask clears the clip rectangle and un-culls.
    outer->set_enabled(false);
    EXPECT_FALSE(Renderer(image).clipping);
    EXPECT_FALSE(Renderer(image).cull);
    EXPECT_EQ(image->ClipParent().Get(), nullptr);
    EXPECT_EQ(culled.back(), false);
}

TEST_F(ClipTest, ACullListenerThatDestroysGraphicsLeavesThePassWorking)
{
    Ref<TestImage> first = NewImageAt("First", outer->get_transform(), 200.0f, 200.0f);
    Ref<TestImage> second = NewImageAt("Second", outer->get_transform(), 300.0f, 300.0f);
    // Whichever is culled first destroys both.
    auto destroyBoth = [first, second](bool) {
        for (Ref<TestImage> image : {first, second})
            if (image != nullptr)
                TolvaEngine::Object::DestroyImmediate(image->get_gameObject());
    };
    first->get_cullChanged()->AddListener(Events::EventCallback1<bool>::New(destroyBoth));
    second->get_cullChanged()->AddListener(Events::EventCallback1<bool>::New(destroyBoth));
    RunRebuild();
    EXPECT_TRUE(first == nullptr);
    EXPECT_TRUE(second == nullptr);
    EXPECT_EQ(outer->ClipTargets()->Count(), 0);
    EXPECT_TRUE(Record().loggedExceptions.empty());
    RunRebuild();
}

TEST_F(ClipTest, EveryPassSendsTheRectangleOnceATargetWasAdded)
{
    Ref<TestImage> image = NewImageAt("Image", outer->get_transform(), -10.0f, -10.0f);
    RunRebuild();
    ASSERT_TRUE(Renderer(image).clipping);
    image->get_canvasRenderer()->DisableRectClipping();
    RunRebuild();
    EXPECT_TRUE(Renderer(image).clipping);
    EXPECT_EQ(ClipRectOf(image), Rect(0.0f, 0.0f, 100.0f, 100.0f));
}

TEST_F(ClipTest, WhatStopsARectMaskFromClipping)
{
    // A canvas that sorts on its own between mask and graphic.
    ::GameObject* sorted = NewObject("Sorted", {"RectTransform", "Canvas"});
    Ref<TolvaEngine::GameObject> managed =
        Ref<TolvaEngine::GameObject>::FromObject(reinterpret_cast<System::Object*>(GetScriptingWrapper(sorted)));
    managed->get_transform()->SetParent(outer->get_transform(), false);
    managed->GetComponent<Canvas>()->set_overrideSorting(true);
    Ref<TestImage> below = NewImageAt("Below", managed->get_transform(), 0.0f, 0.0f);
    // A rect mask on the graphic's own object.
    Ref<TestImage> self = NewImageAt("Self", canvas->get_transform(), 0.0f, 0.0f);
    Add<RectMask2D>(Ref<Component>(self));
    self->RefreshClipParent();
    // Masks turned off for the graphic.
    Ref<TestImage> unmasked = NewImageAt("Unmasked", outer->get_transform(), 0.0f, 0.0f);
    unmasked->set_useMasks(false);
    unmasked->RefreshClipParent();
    RunRebuild();
    for (Ref<TestImage> image : {below, self, unmasked})
    {
        EXPECT_EQ(image->ClipParent().Get(), nullptr) << Text(image->get_name());
        EXPECT_FALSE(Renderer(image).clipping) << Text(image->get_name());
    }
    EXPECT_EQ(outer->ClipTargets()->Count(), 0);
}

TEST_F(ClipTest, ASortingCanvasCutsOffTheMasksAboveItButNotThoseInsideIt)
{
    // A canvas that sorts on its own, below the outer mask and holding both a rect mask and its
    // graphic: the inner mask clips, the outer one is cut off from its clippers.
    ::GameObject* sorted = NewObject("Sorted", {"RectTransform", "Canvas"});
    Ref<TolvaEngine::GameObject> managed =
        Ref<TolvaEngine::GameObject>::FromObject(reinterpret_cast<System::Object*>(GetScriptingWrapper(sorted)));
    managed->get_transform()->SetParent(outer->get_transform(), false);
    managed->GetComponent<Canvas>()->set_overrideSorting(true);
    Ref<RectMask2D> inside = NewRectMask("Inside", managed->get_transform(), 100.0f);
    Ref<TestImage> image = NewImageAt("Image", inside->get_transform(), -10.0f, -10.0f);
    image->RefreshClipParent();
    RunRebuild();
    EXPECT_EQ(image->ClipParent().Get(), inside.Get());
    EXPECT_TRUE(Renderer(image).clipping);
    EXPECT_EQ(inside->ClipTargets()->Count(), 1);
    ASSERT_EQ(inside->Clippers()->Count(), 1);
    EXPECT_EQ((*inside->Clippers())[0].Get(), inside.Get());
    EXPECT_EQ(outer->ClipTargets()->Count(), 0);
}

TEST(ClipMathTests, IntersectionsAndCompoundRectangles)
{
    EXPECT_EQ(ClipMath::Intersect(Rect(0, 0, 10, 10), Rect(5, 5, 10, 10)), Rect(5, 5, 5, 5));
    // Touching gives a zero-width rectangle where they touch; apart gives all zero.
    EXPECT_EQ(ClipMath::Intersect(Rect(0, 0, 10, 10), Rect(10, 0, 10, 10)), Rect(10, 0, 0, 10));
    EXPECT_EQ(ClipMath::Intersect(Rect(0, 0, 10, 10), Rect(20, 0, 10, 10)), Rect(0, 0, 0, 0));
}

TEST_F(ClipTest, ACompoundOfNoClippersIsNotValid)
{
    bool valid = true;
    EXPECT_EQ(ClipMath::CompoundClipRect(ClipMath::ClipperList::New(), valid), Rect(0, 0, 0, 0));
    EXPECT_FALSE(valid);
}
} // namespace
} // namespace UITests
