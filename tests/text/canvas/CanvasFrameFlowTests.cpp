// The canvas manager's frame: the hooks in the player loop slots, the will-render notice, the
// overlay drawing of each display and the submission of camera and world canvases to cameras.
#include "text/canvas/CanvasTestSupport.h"

#include <cstdio>

#include "core/callbacks/GlobalCallbacks.h"
#include "gfx/device/BuiltinShaderParamNames.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderPassContext.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"
#include "graphics/renderer/PerCameraIntermediateRenderers.h"
#include "graphics/scene/CanvasBatchIntermediateRenderer.h"
#include "graphics/scene/IntermediateRenderers.h"
#include "player/loop/PlayerLoopSlots.h"
#include "shaders/shader/Shader.h"
#include "text/canvas/CanvasMaterials.h"
#include "text/canvas/CanvasRendering.h"

using namespace UI;

namespace
{
// These three functions are plain because their addresses go into the list operations the fixture
// installs. Creation and destruction pair new with delete, so a list made here must also be freed
// here.
IntermediateRenderers* MakeList()
{
    return new IntermediateRenderers();
}
void ClearList(IntermediateRenderers* list, size_t start)
{
    list->Clear(start);
}
void FreeList(IntermediateRenderers* list)
{
    delete list;
}

// Fixture that gives each test its own set of per-camera renderer lists on top of the canvas jobs
// set-up, with helpers that turn recorded device calls and list lengths into values a test can
// compare.
class CanvasFrameFlowTests : public CanvasJobsFixture
{
protected:
    void SetUp() override
    {
        CanvasJobsFixture::SetUp();
        // The operations must be in place before the per-camera lists are initialised. Tear-down
        // goes the other way round: the lists are cleaned up first and the operations reset after,
        // so that each list still finds its clear and destroy functions.
        IntermediateRendererListOps ops;
        ops.create = &MakeList;
        ops.clear = &ClearList;
        ops.destroy = &FreeList;
        SetIntermediateRendererListOps(ops);
        InitializePerCameraIntermediateRenderers();
    }
    void TearDown() override
    {
        // The pointer is null when the lists do not exist, so only the clearing is guarded.
        // Submitted renderers are dropped here, before the base tear-down runs.
        if (PerCameraIntermediateRenderers* lists = GetPerCameraIntermediateRenderers())
            lists->ClearAll();
        CleanupPerCameraIntermediateRenderers();
        SetIntermediateRendererListOps(IntermediateRendererListOps());
        // A test may store a lambda that captures its own locals by reference. Those are gone by
        // now, so the notice must not reach it during the rest of the tear-down.
        calls.onWillRenderCanvases = nullptr;
        CanvasJobsFixture::TearDown();
    }

    // An overlay canvas with one quad; the scale factor tells its draws apart.
    UI::Canvas* MakeOverlay(const char* name, int16_t order, float scale)
    {
        UI::Canvas* canvas = MakeCanvas(name, OverlayMode);
        canvas->SetSortingOrder(order);
        canvas->SetScaleFactor(scale);
        MakeQuadElement(name, T(canvas), MakeMaterial(), 0.0f);
        return canvas;
    }
    Camera* MakeCameraObject(const char* name)
    {
        Camera* camera = MakeObject(name, nullptr, {"Transform", "Camera"})->QueryComponent<Camera>();
        camera->SetOrthographic(true);
        camera->SetOrthographicSize(5.0f);
        return camera;
    }
    // The projection of every batch the overlay drawing of a display set up, in order.
    std::vector<std::string> OverlayDraws(int32_t display = 0)
    {
        // Earlier calls are dropped first, so the result covers this drawing alone. The recording
        // is left in place afterwards, which lets a test look at other calls of the same drawing,
        // such as its clears or its viewport.
        gfx.Get().ClearCalls();
        DrawOverlayCanvases(display);
        std::vector<std::string> draws;
        for (const GfxRecordedCall& call : gfx.Get().GetCalls())
            if (call.name == "SetProjectionMatrix")
                draws.push_back(call.arguments);
        return draws;
    }
    static size_t RenderersOf(Camera& camera)
    {
        // A camera that nothing was submitted to may have no list at all; that counts as zero
        // renderers.
        IntermediateRenderers* list = GetPerCameraIntermediateRenderers()->GetRenderers(camera.GetInstanceID());
        return list != nullptr ? list->GetRendererCount() : 0;
    }
    // The projection one canvas alone draws with.
    std::string DrawnAlone(UI::Canvas* canvas, const std::vector<UI::Canvas*>& all)
    {
        // The other canvases are switched off for one frame and one drawing, which leaves a
        // projection that can only come from the given canvas. The string then serves as that
        // canvas's fingerprint when several are drawn together.
        for (UI::Canvas* other : all)
            if (other != canvas)
                other->GetGameObject().Deactivate(kNormalDeactivate);
        Frame();
        const std::vector<std::string> draws = OverlayDraws();
        // Reactivation also changes the enabling order: the canvases switched off here become the
        // latest enabled. No frame is run afterwards, so the caller runs one before it draws them
        // all.
        for (UI::Canvas* other : all)
            if (other != canvas)
                other->GetGameObject().Activate();
        // Anything but exactly one draw gives "none". If two canvases both ended up that way their
        // fingerprints would be equal, and the inequality check in the sorting test would stop it.
        return draws.size() == 1 ? draws[0] : std::string("none");
    }
};
} // namespace

TEST_F(CanvasFrameFlowTests, OverlayCanvasesDrawInSortingOrderWhicheverWasEnabledFirst)
{
    UI::Canvas* five = MakeOverlay("Five", 5, 1.0f);
    UI::Canvas* minusThree = MakeOverlay("MinusThree", -3, 2.0f);
    const std::string fiveAlone = DrawnAlone(five, {five, minusThree});
    const std::string minusThreeAlone = DrawnAlone(minusThree, {five, minusThree});
    // Everything below tells the canvases apart by these strings, so equal ones would make the
    // order checks meaningless. The scale factors 1 and 2 are what keeps them different.
    ASSERT_NE(fiveAlone, minusThreeAlone);
    Frame();
    // The second fingerprint switched "Five" off and on, so it was enabled last here; order -3
    // still draws before order 5.
    EXPECT_EQ(OverlayDraws(), (std::vector<std::string>{minusThreeAlone, fiveAlone}));

    // Enabled the other way round: the same order.
    five->GetGameObject().Deactivate(kNormalDeactivate);
    five->GetGameObject().Activate();
    minusThree->GetGameObject().Deactivate(kNormalDeactivate);
    minusThree->GetGameObject().Activate();
    Frame();
    EXPECT_EQ(OverlayDraws(), (std::vector<std::string>{minusThreeAlone, fiveAlone}));

    // Equal orders: insertion order until the next sort, then instance IDs (the canvas with the
    // greater ID is listed first so that the sort shows).
    minusThree->SetSortingOrder(5);
    UI::Canvas* later = five->GetInstanceID() > minusThree->GetInstanceID() ? minusThree : five;
    later->GetGameObject().Deactivate(kNormalDeactivate);
    later->GetGameObject().Activate();
    Frame();
    const std::vector<std::string> insertion = OverlayDraws();
    ASSERT_EQ(insertion.size(), 2u);
    // The canvas just switched off and on went to the end of the list, so with equal orders it
    // draws second.
    EXPECT_EQ(insertion[1], later == five ? fiveAlone : minusThreeAlone);
    // No frame runs between the sort and the next drawing, so the changed order comes from the
    // sorted list itself and not from new batches.
    GetCanvasManagerPtr()->SortCanvases();
    // Suppose "Five" has ID 20 and "MinusThree" 10: "MinusThree" was re-enabled and drew second,
    // and the sort now puts it first. Had the IDs been the other way round, "Five" would make the
    // same move.
    const bool fiveFirst = five->GetInstanceID() < minusThree->GetInstanceID();
    EXPECT_EQ(OverlayDraws(), fiveFirst ? (std::vector<std::string>{fiveAlone, minusThreeAlone})
                                        : (std::vector<std::string>{minusThreeAlone, fiveAlone}));
}

TEST_F(CanvasFrameFlowTests, WhichCanvasesAnOverlayDisplayDraws)
{
    // A camera-mode canvas without its camera draws as an overlay of its display; a world canvas
    // never does; an overlay canvas of display 1 is drawn only when display 1 is.
    UI::Canvas* noCamera = MakeCanvas("NoCamera", CameraMode);
    MakeQuadElement("A", T(noCamera), MakeMaterial(), 0.0f);
    UI::Canvas* world = MakeCanvas("World", WorldMode);
    MakeQuadElement("B", T(world), MakeMaterial(), 0.0f);
    UI::Canvas* second = MakeCanvas("SecondDisplay", OverlayMode);
    second->SetTargetDisplay(1);
    MakeQuadElement("C", T(second), MakeMaterial(), 0.0f);
    Frame();
    EXPECT_EQ(OverlayDraws(0).size(), 1u);
    // Each OverlayDraws call restarts the recording, so this counts the clears of display 0 only.
    // It has one canvas to draw and is cleared once.
    EXPECT_EQ(gfx.Get().CountCalls("Clear"), 1u);
    EXPECT_EQ(OverlayDraws(1).size(), 1u);
    EXPECT_EQ(OverlayDraws(2).size(), 0u);
    // A display without any overlay canvas is left untouched: not even the clear is issued.
    EXPECT_EQ(gfx.Get().CountCalls("Clear"), 0u);
}

TEST_F(CanvasFrameFlowTests, ANestedBatchWithoutItsNestedCanvasDrawsNothing)
{
    UI::Canvas* root = MakeOverlay("Root", 0, 1.0f);
    UI::Canvas* nested = MakeCanvas("Nested", OverlayMode, T(root));
    MakeQuadElement("Inner", T(nested), MakeMaterial(), 50.0f);
    Frame();
    // One draw is the root's own quad, the other the nested canvas's quad.
    EXPECT_EQ(OverlayDraws().size(), 2u);
    // A camera callback disables the nested canvas after the batch update: its batch remains.
    nested->GetGameObject().Deactivate(kNormalDeactivate);
    // No frame runs after the deactivation, so the root still has the batch list built while the
    // nested canvas was active. Drawing has to cope with the entry that stands for it and skip it,
    // leaving the root's quad.
    EXPECT_EQ(OverlayDraws().size(), 1u);
}

// The low 32 bits hold the layer in the upper half and the order in the lower half, each with
// 0x8000 added. Layer 2 gives 0x8002 and order -5 gives 0x7FFB. The offset makes negative values
// compare below positive ones as unsigned numbers, and the layer outweighs the order. The upper 32
// bits are the same in all three cases.
TEST_F(CanvasFrameFlowTests, SortingDataOfABatchRenderer)
{
    struct Case
    {
        int32_t layer;
        int32_t order;
        uint64_t data;
    };
    const Case cases[] = {{2, -5, 0xFFFFF00080027FFBull}, {0, 0, 0xFFFFF00080008000ull}, {-1, 32767, 0xFFFFF0007FFFFFFFull}};
    for (const Case& c : cases)
        EXPECT_EQ(ComputeCanvasBatchSortingData(c.layer, c.order), c.data) << c.layer << " " << c.order;
}

TEST_F(CanvasFrameFlowTests, CameraAndWorldCanvasesReachTheirCameras)
{
    Camera* screenCamera = MakeCameraObject("Screen");
    Camera* textureCamera = MakeCameraObject("Texture");
    Camera* disabled = MakeCameraObject("Disabled");
    disabled->SetEnabled(false);
    UI::Canvas* world = MakeCanvas("World", WorldMode);
    MakeQuadElement("W", T(world), MakeMaterial(), 0.0f);
    UI::Canvas* cameraCanvas = MakeCanvas("OnCamera", CameraMode);
    cameraCanvas->SetWorldCameraInstanceID(screenCamera->GetInstanceID());
    MakeQuadElement("C", T(cameraCanvas), MakeMaterial(), 0.0f);
    // The batches have to be built before submission, because the renderers take over the canvas's
    // buffers.
    Frame();
    SubmitCanvasesToCameras({textureCamera->GetInstanceID()});
    SubmitCanvasesToCameras({screenCamera->GetInstanceID(), disabled->GetInstanceID()});
    // The world canvas goes to each enabled camera submitted, while the camera canvas goes only to
    // the camera whose ID it was given. That makes one renderer here and two on the screen camera.
    EXPECT_EQ(RenderersOf(*textureCamera), 1u);
    EXPECT_EQ(RenderersOf(*screenCamera), 2u);
    EXPECT_EQ(RenderersOf(*disabled), 0u);

    // The renderer holds the canvas's buffers and its sorting data.
    IntermediateRenderers* list = GetPerCameraIntermediateRenderers()->GetRenderers(textureCamera->GetInstanceID());
    // The texture camera has a single renderer, so index 0 must be the world canvas's and the cast
    // to the canvas batch type holds.
    auto* renderer = static_cast<CanvasBatchIntermediateRenderer*>(list->GetRenderer(0));
    EXPECT_EQ(renderer->GetGeometry(), world->GetBatchData().buffers);
    // One reference is the canvas's own, and one belongs to each of its renderers on the texture
    // and screen cameras: 1 + 2 = 3. The disabled camera adds none.
    EXPECT_EQ(renderer->GetGeometry()->refCount, 3);
    EXPECT_EQ(renderer->GetSortingData(), ComputeCanvasBatchSortingData(0, 0));
    EXPECT_EQ(renderer->GetSubBatchCount(), 1u);
    EXPECT_TRUE(renderer->IsLinkedToCanvas());

    // Destroying the canvas lets go of what its renderers held.
    DestroyObjectChecked(world->GetGameObjectPtr());
    // The renderer is still in the camera's list, which has not been cleared, so the pointer
    // remains usable; only its link to the canvas is gone.
    EXPECT_FALSE(renderer->IsLinkedToCanvas());
}

TEST_F(CanvasFrameFlowTests, ACanvasOfAlphaZeroSubmitsOnlyItsNestedCanvases)
{
    Camera* camera = MakeCameraObject("Camera");
    UI::Canvas* root = MakeCanvas("Root", WorldMode);
    AddComponentByClassName(root->GetGameObject(), "CanvasGroup", nullptr);
    root->GetGameObject().QueryComponent<UI::CanvasGroup>()->SetAlpha(0.0f);
    MakeQuadElement("Hidden", T(root), MakeMaterial(), 0.0f);
    UI::Canvas* nested = MakeCanvas("Nested", WorldMode, T(root));
    AddComponentByClassName(nested->GetGameObject(), "CanvasGroup", nullptr);
    // Without this the root group's zero alpha would apply to the nested canvas too, and nothing
    // would be left to submit.
    nested->GetGameObject().QueryComponent<UI::CanvasGroup>()->SetIgnoreParentGroups(true);
    MakeQuadElement("Shown", T(nested), MakeMaterial(), 50.0f);
    Frame();
    // The root's quad yields no batch at all, so the one renderer counted below can only be the
    // nested canvas's.
    EXPECT_TRUE(root->GetBatchData().batches.empty());
    SubmitCanvasesToCamera(*camera);
    EXPECT_EQ(RenderersOf(*camera), 1u);
}

TEST_F(CanvasFrameFlowTests, TheNoticeRunsOncePerFrameBeforeTheBatchUpdatesAndInAStandaloneRender)
{
    UI::Canvas* world = MakeCanvas("World", WorldMode);
    MakeQuadElement("W", T(world), MakeMaterial(), 0.0f);
    Camera* camera = MakeCameraObject("Camera");
    std::vector<bool> batchedAtNotice;
    // Each notice records whether the world canvas already had vertices. A false entry proves that
    // the notice came before the batch update, which leaves the time for a callback to change
    // elements that same frame.
    calls.onWillRenderCanvases = [&] { batchedAtNotice.push_back(world->GetBatchData().vertexCount != 0); };

    // The root rectangles after the late updates, then the loop's canvas step: placement,
    // notice and batch updates.
    CallPlayerLoopSlot(kPlayerLoopSlotCanvasRootRectanglesAfterLateUpdate);
    CallPlayerLoopSlot(kPlayerLoopSlotUpdateCanvasesScreenSpace);
    CallPlayerLoopSlot(kPlayerLoopSlotUpdateCanvasBatches);
    EXPECT_EQ(calls.willRenderCanvases, 1);
    // There is one entry, and it is false: the four vertices checked next were written after the
    // notice.
    EXPECT_EQ(batchedAtNotice, std::vector<bool>{false});
    EXPECT_EQ(world->GetBatchData().vertexCount, 4);

    // A camera rendered on its own runs the notice once more, then gets the world canvas.
    GlobalCallbacks::Get().beforeStandaloneCameraRender.Invoke(*camera);
    EXPECT_EQ(calls.willRenderCanvases, 2);
    EXPECT_EQ(RenderersOf(*camera), 1u);
    // A camera of kind 4 gets the canvases without the notice.
    camera->SetCameraType(4);
    GlobalCallbacks::Get().beforeStandaloneCameraRender.Invoke(*camera);
    EXPECT_EQ(calls.willRenderCanvases, 2);
    // The list is not cleared between the two renders, so the second submission adds to the first:
    // 1 + 1 = 2.
    EXPECT_EQ(RenderersOf(*camera), 2u);
}

TEST_F(CanvasFrameFlowTests, TheRootRectanglesRunEarlyAndAfterTheLateUpdatesBeforePlacementAndBatches)
{
    struct Expected
    {
        int slot;
        PlayerLoopStep step;
    };
    // The first two slots share one function: the root rectangles are updated early and again
    // after the late updates, before the placement and the batches that depend on them.
    const Expected expected[] = {
        {UI::kPlayerLoopSlotCanvasRootRectangles, &UI::UpdateCanvasRectTransforms},
        {UI::kPlayerLoopSlotCanvasRootRectanglesAfterLateUpdate, &UI::UpdateCanvasRectTransforms},
        {kPlayerLoopSlotUpdateCanvasesScreenSpace, &UI::PlaceCanvasesInFrontOfCameras},
        {kPlayerLoopSlotUpdateCanvasBatches, &UI::UpdateAllCanvasBatches},
    };
    PlayerLoopSlots& slots = GetPlayerLoopSlots();
    for (const Expected& e : expected)
        EXPECT_EQ(slots.steps[e.slot], e.step) << "slot " << e.slot;
    RemoveCanvasHooks();
    for (const Expected& e : expected)
        EXPECT_EQ(slots.steps[e.slot], nullptr) << "slot " << e.slot;
    // The hooks are put back so that the tear-down and the tests that follow find them installed.
    InstallCanvasHooks();
}

TEST_F(CanvasFrameFlowTests, AFullCameraCallbackListIsReported)
{
    CallbackArrayWithArg<Camera&>& list = GlobalCallbacks::Get().beforeStandaloneCameraRender;
    // With the hooks still installed their callback would already hold a place in the list. Taking
    // them out first forces the later installation to register again, this time into a full list.
    RemoveCanvasHooks();
    std::vector<const void*> fillers;
    // Only the addresses matter. Each element gives one filler its own user data, so every
    // registration is a distinct pair that can be removed by itself.
    static const int tokens[CallbackArrayWithArg<Camera&>::kMaxCallback] = {};
    auto filler = [](const void*, Camera&) {};
    // Counting starts from what is already registered, so the list ends up exactly full whatever
    // else uses it.
    for (uint32_t i = list.GetNumRegistered(); i < CallbackArrayWithArg<Camera&>::kMaxCallback; ++i)
    {
        list.Register(+filler, &tokens[i]);
        fillers.push_back(&tokens[i]);
    }
    {
        LogCapture log;
        InstallCanvasHooks();
        EXPECT_NE(log.Text().find("Callback registration failed. Increase kMaxCallback."), std::string::npos) << log.Text();
    }
    // Removal needs the same function and token pair that was registered; the plus sign turns the
    // captureless lambda into a plain function pointer both times.
    for (const void* token : fillers)
        list.Unregister(+filler, token);
    // The installation into the full list was only partly successful, so the hooks are removed and
    // installed anew now that there is room.
    RemoveCanvasHooks();
    InstallCanvasHooks();
    EXPECT_NE(GetPlayerLoopSlots().steps[kPlayerLoopSlotUpdateCanvasBatches], nullptr);
}

namespace
{
// Answers every name with the same shader and keeps the names in the order asked, which shows both
// what is looked up and how often.
class FixedShaderLookup : public UI::ICanvasShaderLookup
{
public:
    Shader* shader = nullptr;
    std::vector<std::string> asked;
    Shader* FindShader(const char* name) override
    {
        asked.push_back(name);
        return shader;
    }
};
} // namespace

TEST_F(CanvasFrameFlowTests, TheBuiltInUIMaterialsAreMadeOnceOnTheirShaders)
{
    FixedShaderLookup lookup;
    lookup.shader = Make<Shader>();
    UI::SetCanvasShaderLookup(&lookup);
    Material* material = UI::GetDefaultCanvasMaterial();
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(UI::GetDefaultCanvasMaterial(), material);
    EXPECT_STREQ(material->GetName(), "Default UI Material");
    EXPECT_EQ(material->GetHideFlags(), 61u);
    EXPECT_EQ(material->GetShader(), lookup.shader);
    Material* etc1 = UI::GetETC1SupportedCanvasMaterial();
    ASSERT_NE(etc1, nullptr);
    EXPECT_NE(etc1, material);
    EXPECT_STREQ(etc1->GetName(), "ETC1 Supported UI Material");
    // Three getter calls led to two look-ups: the repeated request for the default material was
    // served without asking again.
    EXPECT_EQ(lookup.asked, (std::vector<std::string>{"UI/Default", "UI/DefaultETC1"}));
    // The lookup is a local of this test, so the pointer to it must be withdrawn before it goes
    // out of scope.
    UI::SetCanvasShaderLookup(nullptr);
    // Made for the process: the test world's tear-down does not own them.
    DestroySingleObject(material);
    DestroySingleObject(etc1);
}

// Before the first overlay canvas of a display: a depth and stencil clear, the viewport and
// screen parameters of the display, and the overlay z-test mode; the overlay projection maps
// the display's pixels through the root canvas's placement.
TEST_F(CanvasFrameFlowTests, PreparingADisplayForOverlaysAndItsProjection)
{
    UI::Canvas* canvas = MakeOverlay("Only", 0, 1.0f);
    Frame();
    SubmitCanvasesToScreenCameras();
    const int32_t mode = GetPropertyID(kGUIZTestModeName);
    // Reads the property afresh at each call, so the same lambda shows the value left by the
    // camera submission and, later, the one set by the overlay drawing.
    const auto zTestMode = [&] {
        const ShaderPropertySheet& properties = GetDefaultPassContext().properties;
        return properties.GetFloat(properties.FindProperty(mode, kShaderPropFloat));
    };
    EXPECT_EQ(zTestMode(), 4.0f);

    float w = 0, h = 0;
    GetCanvasDisplaySize(0, w, h);
    // Both sizes are divisors in the screen parameter checks below, so zero has to stop the test
    // here.
    ASSERT_GT(w, 0.0f);
    ASSERT_GT(h, 0.0f);
    const std::vector<std::string> projections = OverlayDraws(0);
    ASSERT_EQ(projections.size(), 1u);
    EXPECT_EQ(zTestMode(), 8.0f);

    std::string clear, viewport;
    for (const GfxRecordedCall& call : gfx.Get().GetCalls())
    {
        // Only the first clear and the first viewport are kept, as the preparation comes before
        // the canvases draw and later calls must not replace them.
        if (call.name == "Clear" && clear.empty())
            clear = call.arguments;
        if (call.name == "SetViewport" && viewport.empty())
            viewport = call.arguments;
    }
    EXPECT_EQ(clear.substr(0, 2), "4,") << clear;
    EXPECT_NE(clear.find(", 1, 0"), std::string::npos) << clear;
    char expectedViewport[64];
    snprintf(expectedViewport, sizeof(expectedViewport), "(0,0,%d,%d)", int(w), int(h));
    EXPECT_EQ(viewport, expectedViewport);

    int32_t screenParams = -1;
    ASSERT_TRUE(FindBuiltinVectorParam("_ScreenParams", &screenParams));
    const Vector4f params = gfx.Get().GetBuiltinParamValues().vectors[screenParams];
    EXPECT_FLOAT_EQ(params.x, w);
    EXPECT_FLOAT_EQ(params.y, h);
    // The last two components are one plus the size of a pixel: a width of 800 would give 1.00125.
    EXPECT_FLOAT_EQ(params.z, 1.0f + 1.0f / w);
    EXPECT_FLOAT_EQ(params.w, 1.0f + 1.0f / h);

    Matrix4x4f ortho, expected;
    ortho.SetOrtho(0.0f, w, 0.0f, h, -1000.0f, 1000.0f);
    // The root's placement is applied first and the orthographic projection second, so a canvas
    // point becomes a display pixel and then a clip position. Swapping the factors would give
    // another matrix.
    MultiplyMatrices4x4(ortho, canvas->GetRootCanvas().QueryTransform()->GetLocalToWorldMatrix(), expected);
    std::string text = "[";
    // Builds the text form the recorded call is compared with: sixteen values in storage order,
    // with a comma before all but the first. As %g keeps six significant digits, the matrices are
    // compared to that precision.
    for (int i = 0; i < 16; ++i)
    {
        char number[32];
        snprintf(number, sizeof(number), i == 0 ? "%g" : ",%g", double(expected.m_Data[i]));
        text += number;
    }
    EXPECT_EQ(projections[0], text + "]");
}
