// The canvas module's script members over real canvases: a destroyed canvas, group or
// renderer raises and changes nothing, the sorting order is kept in 16 bits, the vertex-stream
// functions fill and unroll the UI library's lists (refusing indices outside the streams), and
// the rectangle functions test edges and snap to a pixel-perfect canvas.
#include "EngineTestWorld.h"

#include "api/text/TextGenerator.h"
#include "api/ui/Canvas.h"
#include "api/ui/CanvasRenderer.h"
#include "api/ui/RectTransformUtility.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/recttransform/RectTransform.h"
#include "scripting/runtime/ScriptingWrappers.h"
#include "text/canvas/Canvas.h"
#include "text/canvas/CanvasGroup.h"
#include "text/canvas/CanvasRenderer.h"
#include "text/canvas/CanvasRendering.h"
#include "support/LogCapture.h"
#include "cilnat/System/Exception.h"

namespace EngineTests
{
namespace
{
using TolvaEngine::Color;
using TolvaEngine::Color32;
using TolvaEngine::UIVertex;
using TolvaEngine::Vector2;
using TolvaEngine::Vector3;
using TolvaEngine::Vector4;
template<class T>
using ListOf = System::Collections::Generic::List<T>;

// Makes real canvases and UI objects and hands out their managed wrappers, so that a test can
// change a value on one side and read it on the other.
class CanvasEngineTest : public EngineTest
{
protected:
    // T is not checked against the engine object by the cast, so the caller has to name the script
    // class that matches it.
    template<class T>
    static Ref<T> Wrap(Object* object)
    {
        return Ref<T>::FromObject(reinterpret_cast<System::Object*>(GetScriptingWrapper(object)));
    }
    ::GameObject* NewUIObject(const char* name, std::vector<std::string> classes)
    {
        ::GameObject* go = CreateGameObjectWithComponents(name, true, classes);
        m_Made.push_back(go->GetInstanceID());
        return go;
    }
    // The canvas component comes into being with its object, and the render mode is set
    // afterwards.
    UI::Canvas* NewCanvas(const char* name, int32_t mode)
    {
        UI::Canvas* canvas = NewUIObject(name, {"RectTransform", "Canvas"})->QueryComponent<UI::Canvas>();
        canvas->SetRenderMode(mode);
        return canvas;
    }
    // Keeps only the class name of what the call raised, which is all that most of these checks
    // compare.
    static std::string RaisedClass(const std::function<void()>& call) { return Catch(call).className; }
};

// The separate lists that the vertex-stream functions read and write. The vertex lists run in
// parallel: entry i of each belongs to vertex i. The indices are filled separately.
struct Streams
{
    Ref<ListOf<Vector3>> positions = ListOf<Vector3>::New();
    Ref<ListOf<Color32>> colors = ListOf<Color32>::New();
    Ref<ListOf<Vector2>> uv0 = ListOf<Vector2>::New(), uv1 = ListOf<Vector2>::New(), uv2 = ListOf<Vector2>::New(),
                         uv3 = ListOf<Vector2>::New();
    Ref<ListOf<Vector3>> normals = ListOf<Vector3>::New();
    Ref<ListOf<Vector4>> tangents = ListOf<Vector4>::New();
    Ref<ListOf<int32_t>> indices = ListOf<int32_t>::New();

    // Appends one entry to every vertex list, which keeps them the same length. The position also
    // goes into the red and green bytes, so x and y should be whole numbers from 0 to 255 if they
    // are to be recognised there.
    void AddVertex(float x, float y)
    {
        positions->Add(Vector3(x, y, 0.0f));
        colors->Add(Color32(uint8_t(x), uint8_t(y), 0, 255));
        uv0->Add(Vector2(x / 10.0f, y / 10.0f));
        // uv1, uv2 and uv3 hold the constants 1, 2 and 3, so streams that were swapped would show
        // up in a check.
        uv1->Add(Vector2(1.0f, 1.0f));
        uv2->Add(Vector2(2.0f, 2.0f));
        uv3->Add(Vector2(3.0f, 3.0f));
        normals->Add(Vector3(0.0f, 0.0f, -1.0f));
        tangents->Add(Vector4(1.0f, 0.0f, 0.0f, -1.0f));
    }
};
} // namespace

TEST_F(CanvasEngineTest, DestroyedCanvasesGroupsAndRenderersRaiseAndChangeNothing)
{
    UI::Canvas* canvas = NewCanvas("Canvas", UI::OverlayMode);
    ::GameObject* element = NewUIObject("Element", {"RectTransform", "CanvasRenderer", "CanvasGroup"});
    Ref<TolvaEngine::Canvas> managedCanvas = Wrap<TolvaEngine::Canvas>(canvas);
    Ref<TolvaEngine::CanvasGroup> managedGroup = Wrap<TolvaEngine::CanvasGroup>(element->QueryComponent<UI::CanvasGroup>());
    Ref<TolvaEngine::CanvasRenderer> managedRenderer = Wrap<TolvaEngine::CanvasRenderer>(element->QueryComponent<UI::CanvasRenderer>());
    ASSERT_TRUE(managedCanvas.Object() != nullptr && managedGroup.Object() != nullptr && managedRenderer.Object() != nullptr);
    // Setting the order while the canvas is alive shows that the wrapper is connected, so the
    // errors below come from the destruction.
    managedCanvas->set_sortingOrder(7);
    EXPECT_EQ(canvas->GetSortingOrder(), 7);

    // Only the components are destroyed. The managed references stay non-null but no longer have
    // an engine object behind them.
    DestroyObjectChecked(canvas);
    DestroyObjectChecked(element->QueryComponent<UI::CanvasGroup>());
    DestroyObjectChecked(element->QueryComponent<UI::CanvasRenderer>());
    EXPECT_EQ(RaisedClass([&] { managedCanvas->set_sortingOrder(3); }), "System.NullReferenceException");
    EXPECT_EQ(RaisedClass([&] { managedCanvas->get_renderMode(); }), "System.NullReferenceException");
    EXPECT_EQ(RaisedClass([&] { managedGroup->set_alpha(0.5f); }), "System.NullReferenceException");
    EXPECT_EQ(RaisedClass([&] { managedRenderer->SetColor(Color(1, 0, 0, 1)); }), "System.NullReferenceException");
    EXPECT_EQ(RaisedClass([&] { managedRenderer->set_materialCount(2); }), "System.NullReferenceException");
}

TEST_F(CanvasEngineTest, SortingOrderIsKeptInSixteenBitsAndGroupsAndRenderersPassThrough)
{
    UI::Canvas* canvas = NewCanvas("Canvas", UI::OverlayMode);
    Ref<TolvaEngine::Canvas> managed = Wrap<TolvaEngine::Canvas>(canvas);
    managed->set_sortingOrder(40000);
    // 40000 does not fit in a signed 16-bit value, so it wraps: 40000 - 65536 = -25536.
    EXPECT_EQ(managed->get_sortingOrder(), -25536);
    EXPECT_TRUE(managed->get_isRootCanvas());
    EXPECT_EQ(int32_t(managed->get_renderMode()), 0);
    // A canvas with none above it is its own root, and the same wrapper object has to come back.
    EXPECT_EQ(managed->get_rootCanvas().Object(), managed.Object());

    ::GameObject* element = NewUIObject("Element", {"RectTransform", "CanvasRenderer", "CanvasGroup"});
    Ref<TolvaEngine::CanvasGroup> group = Wrap<TolvaEngine::CanvasGroup>(element->QueryComponent<UI::CanvasGroup>());
    group->set_alpha(2.0f);
    // An alpha of 2 is brought back to 1, the upper end of its range.
    EXPECT_FLOAT_EQ(group->get_alpha(), 1.0f);
    Ref<TolvaEngine::CanvasRenderer> renderer = Wrap<TolvaEngine::CanvasRenderer>(element->QueryComponent<UI::CanvasRenderer>());
    renderer->SetColor(Color(0.25f, 0.5f, 0.75f, 1.0f));
    const Color back = renderer->GetColor();
    EXPECT_FLOAT_EQ(back.g, 0.5f);
    renderer->set_materialCount(3);
    EXPECT_EQ(renderer->get_materialCount(), 3);
    // The element was not placed under any canvas, and its depth is reported as -1.
    EXPECT_EQ(renderer->get_absoluteDepth(), -1);
}

TEST_F(CanvasEngineTest, VertexStreamsSplitIndexAndUnroll)
{
    // Six vertices split into their streams, with the indices 0 to 5.
    Ref<ListOf<UIVertex>> vertices = ListOf<UIVertex>::New();
    // Each vertex gets values that follow from its index, so an entry in the wrong place can be
    // recognised. Vertex 5, for example, has y = 10 and red 5.
    for (int i = 0; i < 6; ++i)
    {
        UIVertex v = UIVertex();
        v.position = Vector3(float(i), float(2 * i), 0.0f);
        v.color = Color32(uint8_t(i), 0, 0, 255);
        v.uv0 = Vector2(0.5f, float(i));
        vertices->Add(v);
    }
    Streams split;
    // Splitting does not merge vertices. Every one gets its own entry in the streams, and the
    // indices simply count them.
    TolvaEngine::CanvasRenderer::SplitUIVertexStreams(vertices, split.positions, split.colors, split.uv0, split.uv1, split.uv2,
                                                      split.uv3, split.normals, split.tangents, split.indices);
    ASSERT_EQ(split.indices->Count(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ((*split.indices)[i], i);
    ASSERT_EQ(split.positions->Count(), 6);
    EXPECT_FLOAT_EQ((*split.positions)[5].y, 10.0f);
    EXPECT_EQ((*split.colors)[3].r, 3);
    EXPECT_FLOAT_EQ((*split.uv0)[4].y, 4.0f);

    // Four positions unrolled by the indices of two triangles: six vertices.
    Streams quad;
    // The corners are numbered 0 at (0, 0), 1 at (0, 10), 2 at (10, 10) and 3 at (10, 0).
    quad.AddVertex(0, 0);
    quad.AddVertex(0, 10);
    quad.AddVertex(10, 10);
    quad.AddVertex(10, 0);
    // The triangles are 0, 1, 2 and 2, 3, 0. Corners 0 and 2 are used twice, which is how four
    // vertices become six.
    for (int32_t index : {0, 1, 2, 2, 3, 0})
        quad.indices->Add(index);
    Ref<ListOf<UIVertex>> unrolled = ListOf<UIVertex>::New();
    const int32_t versionBefore = unrolled->Version();
    TolvaEngine::CanvasRenderer::CreateUIVertexStream(unrolled, quad.positions, quad.colors, quad.uv0, quad.uv1, quad.uv2, quad.uv3,
                                                      quad.normals, quad.tangents, quad.indices);
    ASSERT_EQ(unrolled->Count(), 6);
    // The list's version goes up by one for the whole fill, not once for each of the six vertices.
    EXPECT_EQ(unrolled->Version(), versionBefore + 1);
    // Entry 4 comes from index 3, the corner (10, 0). In the same way entries 2 and 3 come from
    // corner 2, and entry 5 from corner 0.
    EXPECT_FLOAT_EQ((*unrolled)[4].position.x, 10.0f);
    EXPECT_FLOAT_EQ((*unrolled)[4].position.y, 0.0f);
    EXPECT_EQ((*unrolled)[2].color.g, 10);
    EXPECT_FLOAT_EQ((*unrolled)[3].uv3.x, 3.0f);
    EXPECT_FLOAT_EQ((*unrolled)[5].tangent.w, -1.0f);

    // An index past the streams raises before the vertex list changes.
    quad.indices->Add(4);
    const Raised raised = Catch([&] {
        TolvaEngine::CanvasRenderer::CreateUIVertexStream(unrolled, quad.positions, quad.colors, quad.uv0, quad.uv1, quad.uv2,
                                                          quad.uv3, quad.normals, quad.tangents, quad.indices);
    });
    EXPECT_EQ(raised.className, "System.ArgumentOutOfRangeException");
    EXPECT_EQ(unrolled->Count(), 6);
}

TEST_F(CanvasEngineTest, RectangleEdgesAndPixelSnapping)
{
    Ref<TolvaEngine::RectTransform> rect = NewRectTransform("Panel");
    // The managed object's cachedPtr is read as an Object first, and from there cast down to the
    // engine's RectTransform.
    auto* native = static_cast<::RectTransform*>(reinterpret_cast<Object*>(rect->cachedPtr));
    ASSERT_NE(native, nullptr);
    // The rectangle reaches from -50 to 50 around the origin, so x = 50 lies exactly on its right
    // edge and still counts as inside, while 50.5 does not.
    native->SetSizeDelta(Vector2f(100.0f, 100.0f));
    using Utility = TolvaEngine::RectTransformUtility;
    EXPECT_TRUE(Utility::RectangleContainsScreenPoint(rect, Vector2(50.0f, 0.0f), nullptr));
    EXPECT_TRUE(Utility::RectangleContainsScreenPoint(rect, Vector2(0.0f, 0.0f), nullptr));
    EXPECT_FALSE(Utility::RectangleContainsScreenPoint(rect, Vector2(50.5f, 0.0f), nullptr));
    // A null rectangle gives false and does not raise.
    EXPECT_FALSE(Utility::RectangleContainsScreenPoint(nullptr, Vector2(0.0f, 0.0f), nullptr));

    // A world canvas returns the point; a pixel-perfect overlay canvas of scale 2 snaps it to
    // half units from its rectangle's origin.
    UI::Canvas* world = NewCanvas("World", UI::WorldMode);
    // The world canvas is made pixel perfect too, so it is its render mode alone that leaves the
    // point unchanged.
    world->SetPixelPerfectValue(true);
    Ref<TolvaEngine::Canvas> managedWorld = Wrap<TolvaEngine::Canvas>(world);
    Ref<TolvaEngine::Transform> worldTransform = Wrap<TolvaEngine::Transform>(world->QueryTransform());
    Vector2 same = Utility::PixelAdjustPoint(Vector2(10.3f, 7.6f), worldTransform, managedWorld);
    EXPECT_FLOAT_EQ(same.x, 10.3f);
    EXPECT_FLOAT_EQ(same.y, 7.6f);

    UI::Canvas* overlay = NewCanvas("Overlay", UI::OverlayMode);
    overlay->SetPixelPerfectValue(true);
    Ref<TolvaEngine::Canvas> managedOverlay = Wrap<TolvaEngine::Canvas>(overlay);
    managedOverlay->set_scaleFactor(2.0f);
    Ref<TolvaEngine::Transform> overlayTransform = Wrap<TolvaEngine::Transform>(overlay->QueryTransform());
    // With two pixels to a unit, 10.3 is 20.6 pixels, which rounds to 21 and gives 10.5. 7.6 is
    // 15.2 pixels, which rounds to 15 and gives 7.5.
    Vector2 snapped = Utility::PixelAdjustPoint(Vector2(10.3f, 7.6f), overlayTransform, managedOverlay);
    EXPECT_NEAR(snapped.x, 10.5f, 1e-4f);
    EXPECT_NEAR(snapped.y, 7.5f, 1e-4f);
    // Not pixel perfect: unchanged.
    overlay->SetPixelPerfectValue(false);
    snapped = Utility::PixelAdjustPoint(Vector2(10.3f, 7.6f), overlayTransform, managedOverlay);
    EXPECT_FLOAT_EQ(snapped.x, 10.3f);
}
} // namespace EngineTests

namespace EngineTests
{
TEST_F(CanvasEngineTest, TheWillRenderNoticeReachesTheScriptsAndAnExceptionIsLoggedWhileTheBatchesRun)
{
    using TolvaEngine::Canvas;
    int notices = 0;
    // The delegate holds a reference to the local counter, so it must be removed from the static
    // event before the test ends.
    auto counting = Canvas::WillRenderCanvases::New([&notices] { ++notices; });
    Canvas::add_willRenderCanvases(counting);
    UI::Canvas* canvas = NewCanvas("Canvas", UI::OverlayMode);
    UI::UpdateAllCanvasBatches();
    EXPECT_EQ(notices, 1);

    auto raising = Canvas::WillRenderCanvases::New([] { cilnat::RaiseNew<System::InvalidOperationException>("rebuild"); });
    // The raising delegate is added after the counting one, so the counter is still notified in
    // the second update.
    Canvas::add_willRenderCanvases(raising);
    // The first update has already run, so the canvas is marked dirty again. Otherwise the cleared
    // flags checked below would not show that the second update did its work.
    canvas->SetDirtyFlags(UI::kCanvasBatchesDirty | UI::kCanvasInstructionsDirty);
    {
        // The capture covers only the update that raises. The exception must end up in the log and
        // not reach the test.
        LogCapture log;
        UI::UpdateAllCanvasBatches();
        EXPECT_TRUE(log.Contains("rebuild")) << log.Text();
    }
    EXPECT_EQ(notices, 2);
    // Both flags are cleared, so the batches were still processed after the delegate raised.
    EXPECT_EQ(canvas->GetInstructionList().flags & (UI::kCanvasBatchesDirty | UI::kCanvasInstructionsDirty), 0);
    Canvas::remove_willRenderCanvases(raising);
    Canvas::remove_willRenderCanvases(counting);
}

// The UI library brackets its rebuilds and marks its events through the profiler calls; this
// build has no profiler, so they reach the engine and leave the canvas, the log and the caller
// untouched.
TEST_F(CanvasEngineTest, TheProfilerCallsReachTheEngineAndChangeNothing)
{
    using TolvaEngine::UISystemProfilerApi;
    UI::Canvas* canvas = NewCanvas("Canvas", UI::OverlayMode);
    // One update runs first, so the flags compared below are those of a canvas whose batches have
    // already been updated.
    UI::UpdateAllCanvasBatches();
    const auto flagsBefore = canvas->GetInstructionList().flags;
    Ref<TolvaEngine::Object> marked = Wrap<TolvaEngine::Object>(canvas);
    // The capture starts after the canvas has been set up, so any line in it would come from the
    // four profiler calls.
    LogCapture log;
    EXPECT_EQ(RaisedClass([] { UISystemProfilerApi::BeginSample(UISystemProfilerApi::SampleType::Layout); }), "");
    EXPECT_EQ(RaisedClass([&] { UISystemProfilerApi::AddMarker(System::String::New("Button.onClick"), marked); }), "");
    // A marker without a name or an object is accepted as well and raises nothing.
    EXPECT_EQ(RaisedClass([] { UISystemProfilerApi::AddMarker(nullptr, nullptr); }), "");
    EXPECT_EQ(RaisedClass([] { UISystemProfilerApi::EndSample(UISystemProfilerApi::SampleType::Layout); }), "");
    EXPECT_TRUE(log.Lines().empty()) << log.Text();
    EXPECT_EQ(canvas->GetInstructionList().flags, flagsBefore);
}
} // namespace EngineTests
