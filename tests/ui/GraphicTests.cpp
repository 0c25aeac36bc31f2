// Graphics over real canvases and canvas renderers: dirty marks, the render-stage rebuild,
// the default quad, empty rectangles, fades, raycast filtering, the graphic registry, and a
// steady state that allocates nothing.
#include "UITestWorld.h"

#include <gc.h>

#include "api/objects/GameObject.h"
#include "objects/gameobject/GameObject.h"
#include "scripting/runtime/ScriptingWrappers.h"
#include "text/canvas/Canvas.h"
#include "text/canvas/CanvasGroup.h"
#include "text/canvas/CanvasRendering.h"
#include "ui/core/GraphicRegistry.h"

namespace UITests
{
namespace
{
using GraphicTest = UITest;
using Names = std::vector<std::string>;

// The set is read by index, so the names come back in the set's own order. The registry test
// depends on this, since it checks order as well as content.
std::vector<std::string> Names3(Ref<GraphicRegistry::GraphicSet> set)
{
    std::vector<std::string> names;
    for (int32_t i = 0; i < set->Count(); ++i)
        names.push_back(Text((*set)[i]->get_name()));
    return names;
}

TEST_F(GraphicTest, ColourChangesAndEnablingMarkWhatTheyShould)
{
    Ref<Canvas> canvas = NewCanvas("Canvas");
    Ref<TestGraphic> graphic = NewGraphic("G", canvas->get_transform());
    // A new graphic starts with marks of its own. This rebuild uses them up, and clearing the
    // calls afterwards leaves only what the test itself causes.
    RunRebuild();
    EXPECT_FALSE(graphic->VerticesDirty());
    Calls().clear();

    // An untouched graphic already counts as white, so setting white is no change and must not
    // cost a rebuild.
    graphic->set_color(Color(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_FALSE(graphic->VerticesDirty());
    graphic->set_color(Color(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_TRUE(graphic->VerticesDirty());
    EXPECT_FALSE(graphic->MaterialDirty());
    RunRebuild();
    // The colour travels in the vertices. One geometry pass is expected and no material pass,
    // which would be wasted work.
    EXPECT_EQ(Calls(), Names{"G:geometry"});

    // Disabled: no flag; enabling marks layout, vertices and material.
    int32_t layoutMarks = 0;
    // Layout marks are observed by counting handler calls, while vertices and material have flags
    // that can be read directly.
    graphic->AddLayoutDirtyHandler(Graphic::Handler::New([&layoutMarks] { ++layoutMarks; }));
    graphic->set_enabled(false);
    graphic->MarkVerticesDirty();
    graphic->MarkMaterialDirty();
    graphic->MarkLayoutDirty();
    EXPECT_FALSE(graphic->VerticesDirty());
    EXPECT_FALSE(graphic->MaterialDirty());
    EXPECT_EQ(layoutMarks, 0);
    graphic->set_enabled(true);
    EXPECT_TRUE(graphic->VerticesDirty());
    EXPECT_TRUE(graphic->MaterialDirty());
    // Exactly one mark: enabling raises its own, and the request made while disabled was dropped,
    // not saved up for later.
    EXPECT_EQ(layoutMarks, 1);

    // The same material again marks nothing.
    RunRebuild();
    // No override was ever set, so null equals the current value and the setter has to leave the
    // flag alone.
    graphic->set_material(nullptr);
    EXPECT_FALSE(graphic->MaterialDirty());
}

TEST_F(GraphicTest, OnlyTheBeforeRenderStageRebuildsGeometryThenMaterial)
{
    Ref<Canvas> canvas = NewCanvas("Canvas");
    Ref<TestGraphic> graphic = NewGraphic("G", canvas->get_transform());
    // The marks from creation are still pending here because no rebuild has run. An empty call
    // list therefore means that these stages were ignored, not that there was nothing to do.
    for (CanvasUpdateStage stage : {CanvasUpdateStage::BeforeLayout, CanvasUpdateStage::Layout, CanvasUpdateStage::AfterLayout,
                                    CanvasUpdateStage::LateBeforeRender})
        graphic->Rebuild(stage);
    EXPECT_EQ(Calls(), Names{});
    graphic->Rebuild(CanvasUpdateStage::BeforeRender);
    // Both passes run in one call, geometry first, and both flags are cleared by it.
    EXPECT_EQ(Calls(), (Names{"G:geometry", "G:material"}));
    EXPECT_FALSE(graphic->VerticesDirty());
    EXPECT_FALSE(graphic->MaterialDirty());
    // The material reached the renderer with the white texture.
    EXPECT_EQ(graphic->get_canvasRenderer()->get_materialCount(), 1);
    EXPECT_TRUE(graphic->get_mainTexture() != nullptr);
}

TEST_F(GraphicTest, MaterialFiltersPassTheMaterialOnInComponentOrder)
{
    Ref<TestGraphic> graphic = NewGraphic("Filtered", nullptr);
    Ref<Material> defaultMaterial = graphic->get_material();
    ASSERT_TRUE(defaultMaterial != nullptr);
    // With no filter on the object the render material is simply the graphic's material, the same
    // object and not a copy. This is the baseline for the filtered case below.
    EXPECT_EQ(graphic->get_renderMaterial().Get(), defaultMaterial.Get());
    // The first filter hands on nothing; the second gets that and hands on the default again.
    Add<TestMaterialFilter>(Ref<Component>(graphic));
    Ref<TestMaterialFilter> second = Add<TestMaterialFilter>(Ref<Component>(graphic));
    // The first filter keeps its empty replacement, so it returns null. Only the second one is
    // told to return a real material.
    second->replacement = defaultMaterial;
    Calls().clear();
    EXPECT_EQ(graphic->get_renderMaterial().Get(), defaultMaterial.Get());
    // Each filter records the material it was given. The first sees the default, the second sees
    // null, which proves that the results are chained and that a null in the middle does not end
    // the chain.
    EXPECT_EQ(Calls(), (Names{"Filtered:filter " + Text(defaultMaterial->get_name()), "Filtered:filter null"}));
}

TEST_F(GraphicTest, TheDefaultQuadAndAnEmptyRectangle)
{
    Ref<TestGraphic> graphic = NewGraphic("Quad", nullptr, 100.0f, 50.0f);
    Ref<VertexHelper> helper = cilnat::NewObject<VertexHelper>();
    graphic->set_color(Color(1.0f, 0.5f, 0.0f, 1.0f));
    graphic->Populate(helper);
    // Each row is x, y, u, v. The corners run bottom left, top left, top right, bottom right, and
    // other tests rely on this order when they take vertex 0 and vertex 2 as opposite corners.
    const float expected[4][4] = {{0, 0, 0, 0}, {0, 50, 0, 1}, {100, 50, 1, 1}, {100, 0, 1, 0}};
    ASSERT_EQ(helper->get_vertexCount(), 4);
    for (int32_t i = 0; i < 4; ++i)
    {
        UIVertex v{};
        helper->ReadVertex(v, i);
        EXPECT_FLOAT_EQ(v.position.x, expected[i][0]);
        EXPECT_FLOAT_EQ(v.position.y, expected[i][1]);
        EXPECT_FLOAT_EQ(v.uv0.x, expected[i][2]);
        EXPECT_FLOAT_EQ(v.uv0.y, expected[i][3]);
        // A green of 0.5 is 127.5 in bytes. The expected 127 pins down that the conversion cuts
        // the fraction off and does not round up to 128.
        EXPECT_EQ(v.color.g, 127);
    }
    std::vector<int32_t> indices;
    for (int32_t i = 0; i < helper->get_indexCount(); ++i)
        indices.push_back((*helper->Indices())[i]);
    // Two triangles share the diagonal from corner 0 to corner 2. Both run clockwise with y
    // pointing up, so changing the order of one would make it face the other way.
    EXPECT_EQ(indices, (std::vector<int32_t>{0, 1, 2, 2, 3, 0}));

    // Width -1: the helper is cleared, the modifiers still run, the mesh is empty.
    for (bool helperPath : {true, false})
    {
        Calls().clear();
        Ref<TestGraphic> empty = NewGraphic("Empty", nullptr, -1.0f, 50.0f);
        // Geometry can be produced through the vertex helper or directly as a mesh, and the
        // modifier has an entry point for each. Both must cope with a rectangle of negative width.
        if (helperPath)
            empty->UseHelperPath();
        Add<CountingModifier>(Ref<Component>(empty));
        empty->Rebuild(CanvasUpdateStage::BeforeRender);
        // On the helper path the modifier is handed 0 vertices, which shows that the helper was
        // emptied before the modifiers ran. The material pass still follows, so an empty rectangle
        // does not cut the rebuild short.
        EXPECT_EQ(Calls(), (Names{"Empty:geometry", helperPath ? "Empty:modify 0" : "Empty:modify mesh", "Empty:material"}));
        // The workspace mesh belongs to no single graphic, so vertices left from an earlier
        // rebuild would show up here if it were not emptied.
        EXPECT_EQ(Graphic::WorkspaceMesh()->get_vertices()->Length(), 0);
    }
}

TEST_F(GraphicTest, FadesDriveTheRendererColourOnly)
{
    Ref<TestGraphic> graphic = NewGraphic("Faded", nullptr);
    Ref<CanvasRenderer> renderer = graphic->get_canvasRenderer();
    // A known start colour makes the black target a real change. A target equal to the current
    // colour would start no tween, as a later step shows.
    renderer->SetColor(Color(1.0f, 1.0f, 1.0f, 1.0f));
    // No frame is stepped until the stop is tested, so this long fade is certain to be still
    // running during the checks that follow.
    graphic->FadeColor(Color(0.0f, 0.0f, 0.0f, 1.0f), 10.0f, true, true);
    ASSERT_TRUE(graphic->ColorTweenDriver()->Running().Object() != nullptr);

    // Both flags off: nothing, not even a stop.
    graphic->FadeColor(Color(0.5f, 0.5f, 0.5f, 1.0f), 1.0f, true, false, false);
    EXPECT_TRUE(graphic->ColorTweenDriver()->Running().Object() != nullptr);
    // The current colour as target: the running tween stops.
    graphic->FadeColor(renderer->GetColor(), 1.0f, true, true);
    EXPECT_EQ(graphic->ColorTweenDriver()->Running().Object(), nullptr);

    // An alpha fade towards 0.5 leaves red, green and blue.
    renderer->SetColor(Color(1.0f, 1.0f, 1.0f, 1.0f));
    graphic->FadeAlpha(0.5f, 0.2f, true);
    // These three frames have to be enough to finish the fade, because the check below expects the
    // exact target alpha and not a value on the way to it.
    for (int frame = 0; frame < 3; ++frame)
        StepFrame();
    const Color faded = renderer->GetColor();
    EXPECT_FLOAT_EQ(faded.r, 1.0f);
    EXPECT_FLOAT_EQ(faded.b, 1.0f);
    EXPECT_FLOAT_EQ(faded.a, 0.5f);
    // The graphic's own colour keeps its alpha of 1. The fade lives in the renderer alone, so it
    // needs no new vertices.
    EXPECT_FLOAT_EQ(graphic->get_color().a, 1.0f);
}

TEST_F(GraphicTest, RaycastsAskEveryFilterUpToTheCanvas)
{
    Ref<Canvas> canvas = NewCanvas("Canvas");
    ::GameObject* outer = NewObject("Outer", {"RectTransform", "CanvasGroup"});
    ::GameObject* inner = NewObject("Inner", {"RectTransform", "CanvasGroup"});
    // NewObject returns the native object, but parenting goes through the scripting side. The
    // lambda fetches the wrapper and views it as a managed reference.
    auto managed = [](::GameObject* go) {
        return Ref<TolvaEngine::GameObject>::FromObject(reinterpret_cast<System::Object*>(GetScriptingWrapper(go)));
    };
    managed(outer)->get_transform()->SetParent(canvas->get_transform(), false);
    managed(inner)->get_transform()->SetParent(managed(outer)->get_transform(), false);
    // The chain is now Hit, Inner, Outer, Canvas from the bottom up, and a raycast has to ask the
    // groups in that order.
    Ref<TestGraphic> graphic = NewGraphic("Hit", managed(inner)->get_transform());
    const Vector2 point(1.0f, 1.0f);
    EXPECT_TRUE(graphic->Raycast(point, nullptr));

    outer->QueryComponent<::UI::CanvasGroup>()->SetBlocksRaycasts(false);
    // Inner still allows the hit, so the refusal can only come from Outer. The walk must not stop
    // at the first group that agrees.
    EXPECT_FALSE(graphic->Raycast(point, nullptr));
    // A nearer group that ignores its parents hides the outer one.
    inner->QueryComponent<::UI::CanvasGroup>()->SetIgnoreParentGroups(true);
    EXPECT_TRUE(graphic->Raycast(point, nullptr));

    // At this point the groups let the hit through, so the refusal that follows is due to the
    // disabled graphic alone.
    graphic->set_enabled(false);
    EXPECT_FALSE(graphic->Raycast(point, nullptr));
}

TEST_F(GraphicTest, ACanvasWithItsOwnSortingEndsTheRaycastWalkAboveIt)
{
    Ref<Canvas> canvas = NewCanvas("Canvas");
    ::GameObject* outer = NewObject("Outer", {"RectTransform", "CanvasGroup"});
    auto managed = [](::GameObject* go) {
        return Ref<TolvaEngine::GameObject>::FromObject(reinterpret_cast<System::Object*>(GetScriptingWrapper(go)));
    };
    managed(outer)->get_transform()->SetParent(canvas->get_transform(), false);
    Ref<Canvas> nested = NewCanvas("Nested");
    nested->get_transform()->SetParent(managed(outer)->get_transform(), false);
    Ref<TestGraphic> graphic = NewGraphic("Hit", nested->get_transform());
    outer->QueryComponent<::UI::CanvasGroup>()->SetBlocksRaycasts(false);
    const Vector2 point(1.0f, 1.0f);
    // Being a canvas is not enough to end the walk: from Hit it passes Nested, reaches Outer and
    // is refused there.
    EXPECT_FALSE(graphic->Raycast(point, nullptr));
    // The nested canvas's own object still counts; the group above it no longer does.
    nested->set_overrideSorting(true);
    // Outer still refuses raycasts and only the sorting flag has changed, so the hit succeeds
    // because the walk now ends at Nested.
    EXPECT_TRUE(graphic->Raycast(point, nullptr));
}

TEST_F(GraphicTest, ACulledGraphicKeepsItsFlagsUntilItIsRebuilt)
{
    Ref<Canvas> canvas = NewCanvas("Canvas");
    Ref<TestGraphic> graphic = NewGraphic("Culled", canvas->get_transform());
    RunRebuild();
    Calls().clear();
    graphic->get_canvasRenderer()->set_cull(true);
    // Culling does not block the mark. The change is remembered although nothing is drawn.
    graphic->set_color(Color(0.0f, 1.0f, 0.0f, 1.0f));
    graphic->Rebuild(CanvasUpdateStage::BeforeRender);
    EXPECT_EQ(Calls(), Names{});
    // A culled rebuild must return before it clears the flag. If it cleared it, the graphic would
    // come back in its old colour.
    EXPECT_TRUE(graphic->VerticesDirty());
    graphic->get_canvasRenderer()->set_cull(false);
    graphic->Rebuild(CanvasUpdateStage::BeforeRender);
    // The same call now does the postponed work. Only geometry runs, since the colour change never
    // marked the material.
    EXPECT_EQ(Calls(), Names{"Culled:geometry"});
    EXPECT_FALSE(graphic->VerticesDirty());
}

TEST_F(GraphicTest, MovingAGraphicOnAPixelPerfectScreenCanvasAsksForNewGeometry)
{
    ::GameObject* canvasObject = NewObject("Canvas", {"RectTransform", "Canvas"});
    ::UI::Canvas* native = canvasObject->QueryComponent<::UI::Canvas>();
    // Two views of one canvas are needed: the native pointer sets the render mode and pixel
    // perfect value, the managed reference serves as parent for the graphic.
    Ref<Canvas> canvas = Ref<TolvaEngine::GameObject>::FromObject(reinterpret_cast<System::Object*>(GetScriptingWrapper(canvasObject)))
                             ->GetComponent<Canvas>();
    Ref<TestGraphic> graphic = NewGraphic("G", canvas->get_transform());
    struct Case
    {
        int32_t mode;
        bool pixelPerfect;
        bool asked;  // the graphic heard that its rectangle changed
    };
    // x becomes 1, 2 and 3 over the cases, so each one is a real move. Setting the same position
    // twice could count as no movement.
    float x = 1.0f;
    for (const Case& c : {Case{::UI::OverlayMode, false, false}, Case{::UI::OverlayMode, true, true},
                          Case{::UI::WorldMode, true, false}})
    {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.pixelPerfect);
        native->SetRenderMode(c.mode);
        native->SetPixelPerfectValue(c.pixelPerfect);
        // Switching the mode may itself mark the graphic. Rebuilding first makes sure that a flag
        // seen later comes from the move.
        RunRebuild();
        ASSERT_FALSE(graphic->VerticesDirty());
        graphic->get_transform()->set_localPosition(Vector3(x, 0.0f, 0.0f));
        x += 1.0f;
        // Asking whether it moved processes the pending transform changes.
        EXPECT_TRUE(graphic->get_canvasRenderer()->get_hasMoved());
        // Both conditions are needed: the overlay canvas without pixel perfect stays quiet, and so
        // does the world canvas with it. Elsewhere a move leaves the vertices as they are.
        EXPECT_EQ(graphic->VerticesDirty(), c.asked);
    }
}

TEST_F(GraphicTest, ADestroyedMaterialOverrideFallsBackToTheDefault)
{
    Ref<TestGraphic> graphic = NewGraphic("Override", nullptr);
    Ref<Material> defaultMaterial = graphic->get_defaultMaterial();
    // The override is built from the default but is a separate object, so the pointer comparisons
    // can tell the two apart.
    Ref<Material> own = cilnat::NewObject<Material>(defaultMaterial);
    graphic->set_material(own);
    EXPECT_EQ(graphic->get_material().Get(), own.Get());
    Ref<TolvaEngine::Object> ownObject = own;
    TolvaEngine::Object::DestroyImmediate(ownObject);
    // The reference to the override is still held and is not a null pointer. The getter has to
    // notice that the object behind it was destroyed.
    EXPECT_EQ(graphic->get_material().Get(), defaultMaterial.Get());
}

TEST_F(GraphicTest, TheRegistryKeepsEachCanvasSetAndDropsEmptyOnes)
{
    Ref<Canvas> canvas = NewCanvas("Canvas");
    Ref<TestGraphic> a = NewGraphic("A", canvas->get_transform());
    Ref<TestGraphic> b = NewGraphic("B", canvas->get_transform());
    Ref<TestGraphic> c = NewGraphic("C", canvas->get_transform());
    EXPECT_EQ(Names3(GraphicRegistry::GraphicsOf(canvas)), (Names{"A", "B", "C"}));
    a->set_enabled(false);
    // Removal moves the last entry into the gap: A, B, C without A becomes C, B. Code that walks a
    // set cannot count on registration order once something has been removed.
    EXPECT_EQ(Names3(GraphicRegistry::GraphicsOf(canvas)), (Names{"C", "B"}));

    // Registered twice under one canvas: once; under two canvases: in both.
    Ref<Canvas> other = NewCanvas("Other");
    // B is already in this set through being enabled, so the second registration must leave the
    // count at 2, for B and C.
    GraphicRegistry::RegisterGraphic(canvas, b);
    GraphicRegistry::RegisterGraphic(other, b);
    EXPECT_EQ(GraphicRegistry::GraphicsOf(canvas)->Count(), 2);
    EXPECT_EQ(Names3(GraphicRegistry::GraphicsOf(other)), Names{"B"});
    GraphicRegistry::UnregisterGraphic(other, b);
    // B was the only entry, so the whole set goes with it. Keeping empty sets would let the
    // registry grow with every canvas ever used.
    EXPECT_FALSE(GraphicRegistry::get_instance()->HasCanvas(other));
    // Asking for an unknown canvas gives an empty set and not null, so callers can loop over the
    // result without a check.
    EXPECT_EQ(GraphicRegistry::GraphicsOf(other)->Count(), 0);

    // Moving a graphic under another canvas moves it between the sets.
    c->get_transform()->SetParent(other->get_transform(), false);
    EXPECT_EQ(Names3(GraphicRegistry::GraphicsOf(canvas)), Names{"B"});
    EXPECT_EQ(Names3(GraphicRegistry::GraphicsOf(other)), Names{"C"});
    // The new parent alone is enough: the graphic has to drop its remembered canvas as well as
    // change sets.
    EXPECT_TRUE(c->get_canvas() == other);

    Ref<Canvas> dead = NewCanvas("Dead");
    Ref<TolvaEngine::Object> deadObject = dead;
    TolvaEngine::Object::DestroyImmediate(deadObject);
    GraphicRegistry::RegisterGraphic(dead, c);
    // A destroyed canvas must not become a key, even though the reference to it is not null.
    EXPECT_FALSE(GraphicRegistry::get_instance()->HasCanvas(dead));
}

TEST_F(GraphicTest, AnUnchangedCanvasOfFiftyGraphicsAllocatesNothingPerFrame)
{
    Ref<Canvas> canvas = NewCanvas("Canvas");
    for (int i = 0; i < 50; ++i)
        NewGraphic("G", canvas->get_transform());
    // The engine's frame flow reaches the registry: every graphic rebuilds once.
    Calls().clear();
    ::UI::UpdateAllCanvasBatches();
    // All graphics share one name, so the count of 50 stands for one rebuild each.
    EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "G:geometry"), 50);
    ::UI::UpdateAllCanvasBatches();
    // This total only grows and does not fall when memory is freed, so equal values mean that
    // nothing was allocated, not that it evened out. It is read after two passes, which keeps
    // first-time growth of buffers out of the measurement.
    const size_t before = GC_get_total_bytes();
    for (int frame = 0; frame < 100; ++frame)
        ::UI::UpdateAllCanvasBatches();
    // Only memory from the collector is counted here; plain native allocations would not show.
    EXPECT_EQ(GC_get_total_bytes(), before);
}
} // namespace
} // namespace UITests
