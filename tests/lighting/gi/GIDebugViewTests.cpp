// The GI debug view's placement on the screen, its renderer selection stepping round the scene
// mapping, and that its initial settings draw nothing.
#include <gtest/gtest.h>

#include "graphics/renderer/MeshRenderer.h"
#include "lighting/LightingTestSupport.h"
#include "lighting/gi/EnlightenRuntimeManager.h"
#include "lighting/gi/GIDebugView.h"
#include "lighting/settings/LightmapSettings.h"
#include "objects/base/ObjectModel.h"

namespace
{
// Checks where the GI debug view puts its texture, which renderer it selects, when it draws and
// which lightmap scale and offset it uses. The placement is computed from sizes alone and needs no
// scene, so that test runs without a fixture. The other tests share one view, created in SetUp,
// and one scene mapping held by the lightmap settings. They fill the mapping with systems and
// renderer records first, then step or draw and inspect the view's fields.
bool SameRect(const RectInt& a, const RectInt& b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

class GIDebugViewWorld : public lightingtest::LightingWorld
{
protected:
    // The order matters: the base world must exist before Make can create the settings, and the
    // settings are installed as a game manager before a test steps the view through their mapping.
    // TearDown undoes these steps in reverse.
    void SetUp() override
    {
        LightingWorld::SetUp();
        lightmaps = Make<LightmapSettings>();
        SetGameManagerByIndex(kLightmapSettingsIndex, lightmaps);
        GIDebugView::Create(&runtime);
        SetIsGameWorldRunning(true);
    }
    void TearDown() override
    {
        SetIsGameWorldRunning(false);
        // The view was created with a pointer to the fixture's runtime member, so it goes first,
        // while that member is still alive.
        GIDebugView::Destroy();
        LightingWorld::TearDown();
    }
    // A renderer record of system `system` for a live mesh renderer (or a dead instance ID).
    int32_t AddRenderer(int32_t system, bool alive = true)
    {
        // The record goes to the end of the mapping, so the order of the calls gives the positions
        // 0, 1, 2 that Step moves through. The returned ID is what the view should later report as
        // selected.
        EnlightenRendererInformation record;
        record.renderer = alive ? Make<MeshRenderer>()->GetInstanceID() : 987654;
        // This is an index into the mapping's systems, not a hash: 1 means the second system
        // added.
        record.systemId = system;
        lightmaps->GetEnlightenSceneMapping().m_Renderers.push_back(record);
        return record.renderer;
    }
    void AddSystem(uint64_t id)
    {
        EnlightenSystemInformation system;
        system.inputSystemHash.u64[0] = id;
        lightmaps->GetEnlightenSceneMapping().m_Systems.push_back(system);
    }

    LightmapSettings* lightmaps = nullptr;
    EnlightenRuntimeManager runtime{1};
};
} // namespace

TEST(GIDebugViewPlacement, TheTextureIsFittedIntoTheScreenWithAFrameAround)
{
    struct Case
    {
        int32_t textureWidth, textureHeight, screenWidth, screenHeight;
        float scale;
        RectInt texture;
    };
    // Five pixels stay free on each side, so 1034 × 778 leaves 1024 × 768. A 256 × 128 texture
    // could grow 4 times in width and 6 in height, and the smaller factor gives 1024 × 512. For
    // 128 × 256 the height limits it to 3 times, 384 × 768. The scale then multiplies the fitted
    // size.
    const Case cases[] = {
        {256, 128, 1034, 778, 1.0f, RectInt(5, 5, 1024, 512)},
        {128, 256, 1034, 778, 1.0f, RectInt(5, 5, 384, 768)},
        {256, 128, 1034, 778, 0.5f, RectInt(5, 5, 512, 256)},
        {3, 4, 74, 48, 1.0f, RectInt(5, 5, 28, 38)}, // 38 / 4 = 9.5: 28.5 truncated
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.textureWidth * 10000 + c.textureHeight);
        const GIOverlayRects rects = ComputeGIOverlayRects(c.textureWidth, c.textureHeight, c.screenWidth, c.screenHeight, c.scale);
        EXPECT_TRUE(SameRect(rects.texture, c.texture)) << rects.texture.width << " x " << rects.texture.height;
        // The frame is one pixel wider on every side: it starts at 4 instead of 5 and adds 2 to
        // both sizes.
        EXPECT_TRUE(SameRect(rects.frame, RectInt(4, 4, c.texture.width + 2, c.texture.height + 2)));
    }
}

TEST_F(GIDebugViewWorld, StepsGoRoundTheMappingsRenderers)
{
    GIDebugView& view = *GIDebugView::Get();
    // Nothing to step through: nothing changes.
    GIDebugView::Step(view, 1);
    EXPECT_EQ(view.position, 0);
    EXPECT_EQ(view.selectedRenderer, 0);

    AddSystem(0x11);
    AddSystem(0x22);
    const int32_t first = AddRenderer(0);
    const int32_t second = AddRenderer(1);
    const int32_t third = AddRenderer(1);
    struct Move
    {
        int32_t step;
        int32_t position;
        int32_t renderer;
        uint64_t system;
    };
    // With three records the position wraps modulo 3 in both directions. From 2, a step of 7 gives
    // 9 and so 0. From 0, a step of -4 must give 2, where a plain C++ remainder would give -1. The
    // moves build on each other, so their order counts.
    const Move moves[] = {
        {1, 1, second, 0x22}, {1, 2, third, 0x22}, {1, 0, first, 0x11}, // past the last: the first
        {-1, 2, third, 0x22},  {7, 0, first, 0x11},  {-4, 2, third, 0x22},
    };
    for (const Move& move : moves)
    {
        SCOPED_TRACE(move.step);
        GIDebugView::Step(view, move.step);
        EXPECT_EQ(view.position, move.position);
        EXPECT_EQ(view.selectedRenderer, move.renderer);
        EXPECT_EQ(view.selectedSystem.u64[0], move.system);
    }
    // A record whose renderer is gone moves the position but keeps the selection.
    AddRenderer(0, false);
    // The dead record is the fourth, so stepping from 2 reaches 3 without wrapping.
    GIDebugView::Step(view, 1);
    EXPECT_EQ(view.position, 3);
    EXPECT_EQ(view.selectedRenderer, third);
}

TEST_F(GIDebugViewWorld, TheInitialSettingsDrawNothing)
{
    GIDebugView& view = *GIDebugView::Get();
    EXPECT_EQ(view.selectedRenderer, 0);
    EXPECT_EQ(view.textureKind, 3);
    EXPECT_EQ(view.cycling[0], 0);
    EXPECT_EQ(view.interval, 2.0f);
    AddSystem(0x11);
    AddRenderer(0);
    // The count is taken before Draw, so later calls are measured against it and calls made by the
    // set-up do not matter.
    const size_t viewports = Device().CountCalls("SetViewport");
    GIDebugView::Draw(view);
    EXPECT_EQ(view.texture, 0);
    // The OR of both halves is zero just when both are zero.
    EXPECT_EQ(view.fingerprint[0] | view.fingerprint[1], 0u) << "no texture asked for";
    EXPECT_EQ(Device().CountCalls("SetViewport"), viewports);

    // Cycling selects a renderer once its time has come.
    view.cycling[0] = 1;
    // A time of -1 lies in the past, so the next Draw steps at once.
    view.nextStepTime = -1.0;
    GIDebugView::Draw(view);
    EXPECT_NE(view.selectedRenderer, 0);
    EXPECT_NE(view.fingerprint[0] | view.fingerprint[1], 0u);
    EXPECT_EQ(view.texture, 0) << "the system is not live: no texture";
    // The interval is 2, so adding it to the old time would give exactly 1. The strict comparison
    // therefore requires the next step to be counted from the current time.
    EXPECT_GT(view.nextStepTime, 1.0) << "the next step an interval later";
    // The second flag holds cycling.
    view.selectedRenderer = 0;
    view.cycling[1] = 1;
    view.nextStepTime = -1.0;
    GIDebugView::Draw(view);
    EXPECT_EQ(view.selectedRenderer, 0);
}

TEST_F(GIDebugViewWorld, TheRealtimeLayoutIsTheRenderersPlaceInItsSystem)
{
    AddSystem(0x11);
    const int32_t mapped = AddRenderer(0);
    EnlightenSceneMapping& mapping = lightmaps->GetEnlightenSceneMapping();
    mapping.m_Renderers.back().dynamicLightmapSTInSystem = Vector4f(0.5f, 0.25f, 0.5f, 0.75f);
    // The record was changed directly in the vector, so the lookup from renderer to record has to
    // be rebuilt before it can be used.
    mapping.RebuildRendererLookup();
    MeshRenderer* unmapped = Make<MeshRenderer>();
    struct Case
    {
        MeshRenderer* renderer;
        int32_t layoutKind;
        Vector4f expected;
    };
    MeshRenderer* inSystem = dynamic_instanceID_cast<MeshRenderer>(mapped);
    ASSERT_NE(inSystem, nullptr);
    // Both renderers get the same offsets, distinct from the mapping's. The result then tells
    // which of the three sources was used.
    for (MeshRenderer* renderer : {inSystem, unmapped})
    {
        renderer->SetLightmapScaleOffset(Vector4f(2.0f, 2.0f, 0.1f, 0.2f));
        renderer->SetRealtimeLightmapScaleOffset(Vector4f(3.0f, 3.0f, 0.3f, 0.4f));
    }
    const Case cases[] = {
        {inSystem, 1, Vector4f(0.5f, 0.25f, 0.5f, 0.75f)}, // from the scene mapping
        {inSystem, 0, Vector4f(2.0f, 2.0f, 0.1f, 0.2f)},   // the baked layout: its own
        {unmapped, 1, Vector4f(3.0f, 3.0f, 0.3f, 0.4f)},   // not mapped: its own real-time one
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.layoutKind);
        EXPECT_EQ(GetGIDebugLayoutScaleOffset(*c.renderer, c.layoutKind), c.expected);
    }
}
