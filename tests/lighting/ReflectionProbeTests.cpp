// Reflection probes: capture texture sizes, time-sliced renders, repeated and refused
// requests, the quality switch, the first bounce's black probes, the blend of nested probes,
// and the capture camera's set-up for one-sided and cube probes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "camera/camera/Camera.h"
#include "camera/culling/CullResults.h"
#include "camera/lighting/LightingServices.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/instancing/RenderNode.h"
#include "graphics/quality/QualitySettings.h"
#include "graphics/rendertextures/RenderTexture.h"
#include "graphics/textures/BuiltinTextures.h"
#include "lighting/LightTestSupport.h"
#include "lighting/LightingTestSupport.h"
#include "core/callbacks/GlobalCallbacks.h"
#include "core/math/Quaternionf.h"
#include "lighting/gi/EnlightenRuntime.h"
#include "lighting/gi/EnlightenRuntimeManager.h"
#include "lighting/reflections/ReflectionProbeCapture.h"
#include "lighting/settings/LightmapSettings.h"
#include "lighting/reflections/ReflectionProbes.h"
#include "lighting/services/LightingLibraryServices.h"
#include "graphics/scene/CameraServices.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/managers/GameManager.h"
#include "objects/transform/Transform.h"

namespace
{
using lightingtest::LightingWorld;

// Records what each capture sees instead of rendering.
class RecordingProbeRenderer : public ReflectionProbeRenderer
{
public:
    // A copy of the camera and quality state at the moment of one capture. The values have to be
    // copied because the captures share one camera, which the next capture sets up again.
    struct Call
    {
        bool cube = false;
        // A bit per cube face: bit 0 is the first face, and 63 (binary 111111) means all six.
        int32_t faceMask = 0;
        bool cullNothing = false;
        bool orthographic = false;
        float orthographicSize = 0.0f;
        float aspect = 0.0f;
        // Holds -1 if no quality settings were registered during the capture, a value no real
        // distance takes.
        float shadowDistance = 0.0f;
        int32_t width = 0;
        uint8_t captureFlag = 0;
        Vector3f position;
        Vector3f forward;
        Vector3f up;
        ColorRGBAf background;
        uint32_t clearFlags = 0;
        uint32_t cullingMask = 0;
        float nearClip = 0.0f;
    };
    // The arguments of one FilterMips call. The two textures are left out, so a test can check
    // what was asked for but not which textures were passed.
    struct Filter
    {
        int32_t faceMask = 0;
        int32_t firstMip = 0;
        int32_t lastMip = 0;
        int32_t flags = 0;
    };
    void RenderCubemap(Camera& camera, RenderTexture& texture, int32_t faceMask, bool cullNothing) override
    {
        Record(camera, texture, true, faceMask, cullNothing);
    }
    // A one-sided render has no face mask and no cull switch of its own, so fixed values are
    // recorded: 63 and false. Tests tell the two kinds apart by the cube field.
    void RenderOneSided(Camera& camera, RenderTexture& texture) override { Record(camera, texture, false, 63, false); }
    void FilterMips(RenderTexture&, RenderTexture&, int32_t faceMask, int32_t firstMip, int32_t lastMip, int32_t flags) override
    {
        filters.push_back(Filter{faceMask, firstMip, lastMip, flags});
    }

    std::vector<Call> calls;
    std::vector<Filter> filters;
    // Optional hook that runs inside a capture, letting a test look at the manager or call it in
    // the middle of a render. The lambdas set here capture locals by reference, so a test has to
    // put nullptr back before those locals go out of scope.
    std::function<void()> during;

private:
    void Record(Camera& camera, RenderTexture& texture, bool cube, int32_t faceMask, bool cullNothing)
    {
        Call call;
        call.cube = cube;
        call.faceMask = faceMask;
        call.cullNothing = cullNothing;
        call.orthographic = camera.GetOrthographic();
        call.orthographicSize = camera.GetOrthographicSize();
        call.aspect = camera.GetAspect();
        // Read during the capture on purpose: a capture swaps in the probe's own shadow distance
        // and puts the old one back afterwards, so a later read would show the quality level's
        // value.
        call.shadowDistance = GetQualitySettings() != nullptr ? GetQualitySettings()->GetShadowDistance() : -1.0f;
        call.width = texture.GetWidth();
        call.captureFlag = camera.GetProbeCaptureFlag();
        const Transform& transform = camera.GetGameObject().GetTransform();
        call.position = transform.GetPosition();
        // The camera's axes in world space, found by rotating local +z and +y. A quarter turn
        // about y, for example, takes forward from (0, 0, 1) to (1, 0, 0).
        call.forward = RotateVectorByQuat(transform.GetRotation(), Vector3f(0, 0, 1));
        call.up = RotateVectorByQuat(transform.GetRotation(), Vector3f(0, 1, 0));
        call.background = camera.GetBackgroundColor();
        call.clearFlags = camera.GetClearFlags();
        call.cullingMask = camera.GetCullingMask();
        call.nearClip = camera.GetNear();
        calls.push_back(call);
        // Runs after the push, so the hook already finds its own capture as the last entry in
        // calls.
        if (during)
            during();
    }
};

// Gives each test a manager with a recording renderer, generous device limits and quality settings
// that allow real-time probes. The fixture owns the probes; the manager is only told about them,
// so the teardown has to take them out of it before deleting them.
class ReflectionProbeTest : public LightingWorld
{
protected:
    void SetUp() override
    {
        LightingWorld::SetUp();
        ASSERT_NE(GetReflectionProbes(), nullptr);
        // A device that renders the default colour format at the largest probe size.
        m_SavedCaps = std::make_unique<GraphicsCaps>(GetGraphicsCaps());
        // The limits lie above the 2048 that a probe may use at most, so the clamping seen in the
        // tests comes from the probe code and not from the device.
        GetGraphicsCaps().renderTextureFormatSupported[0] = true;
        GetGraphicsCaps().maxRenderTextureSize = 4096;
        GetGraphicsCaps().maxCubeMapSize = 4096;
        GetGraphicsCaps().maxTextureSize = 4096;
        GetGraphicsCaps().hasRenderToCubemap = true;
        // The renderer is a member of the fixture, so the global pointer set here must be cleared
        // in TearDown before the fixture is destroyed.
        SetReflectionProbeRenderer(&m_Renderer);
        m_Quality = Make<QualitySettings>();
        m_Quality->Reset();
        // With this switch off, ProcessUpdates leaves its queues alone and tests that count
        // renders would see none.
        m_Quality->SetRealtimeReflectionProbes(true);
        // Differs from the 7 and 9 that the camera test gives its probes, so a distance that was
        // not swapped in or not put back shows up.
        m_Quality->SetShadowDistance(40.0f);
        SetGameManagerByIndex(kQualitySettingsIndex, m_Quality);
    }
    // Undoes the set-up from the inside out: probes leave the manager, pooled captures are
    // released, the frame data is rebuilt without the deleted probes, then the globals are reset.
    // The base class comes last because the steps before it still use the manager.
    void TearDown() override
    {
        ReflectionProbes& manager = *GetReflectionProbes();
        for (ReflectionProbe* probe : m_Probes)
        {
            // Also reached for probes a test has already removed or never registered, so
            // RemoveProbe has to accept a probe the manager does not hold.
            manager.RemoveProbe(*probe);
            // The probe object does not free its real-time texture when it is deleted here, so the
            // texture is destroyed first, while the pointer can still be read.
            if (probe->realtimeTexture != nullptr)
                DestroySingleObject(probe->realtimeTexture);
            delete probe;
        }
        manager.ReleaseFreeCaptures(true);
        manager.RebuildFrameData();
        SetReflectionProbeRenderer(nullptr);
        SetGameManagerByIndex(kQualitySettingsIndex, nullptr);
        GetGraphicsCaps() = *m_SavedCaps;
        LightingWorld::TearDown();
    }

    // Creates a probe that lives until TearDown. The returned reference stays valid when more
    // probes are added, because the vector holds pointers and its growth does not move the probes.
    // With registered false the manager does not know the probe and refuses to render it.
    ReflectionProbe& AddProbe(const char* name, bool registered = true)
    {
        ReflectionProbe* probe = new ReflectionProbe();
        probe->name = name;
        // Unique within a test because m_Probes only grows: the first probe gets 1000, the second
        // 1001. Removing a probe from the manager does not free its number.
        probe->instanceID = int32_t(1000 + m_Probes.size());
        // Within the allowed range of 16 to 2048, so a probe causes no clamp warning unless a test
        // changes this.
        probe->resolution = 32;
        m_Probes.push_back(probe);
        if (registered)
            GetReflectionProbes()->AddProbe(*probe);
        return *probe;
    }

    // Frames until the probe's render is done (at most 20).
    int32_t FramesToFinish(ReflectionProbe& probe)
    {
        // Counts from 1, so a render completed by the first ProcessUpdates gives 1. A probe with
        // nothing in progress gives 1 as well; callers therefore request the render first.
        for (int32_t frame = 1; frame <= 20; ++frame)
        {
            GetReflectionProbes()->ProcessUpdates();
            if (!probe.renderInProgress)
                return frame;
        }
        // Matches no expected frame count, so a render that never ends fails the test instead of
        // hanging it.
        return -1;
    }

    RecordingProbeRenderer m_Renderer;
    // A full copy of the device limits taken before SetUp changes them; TearDown assigns it back,
    // which also undoes changes made inside a test.
    std::unique_ptr<GraphicsCaps> m_SavedCaps;
    QualitySettings* m_Quality = nullptr;
    // Owning pointers, deleted in TearDown. Entries stay here even after a test removes the probe
    // from the manager.
    std::vector<ReflectionProbe*> m_Probes;
};

TEST_F(ReflectionProbeTest, CaptureTexturesClampTheirResolutionWithOneWarningEach)
{
    // One value below the range and one above it: 8 is raised to 16 and 4096 is lowered to 2048.
    const struct
    {
        int32_t resolution;
        int32_t used;
        const char* message;
    } cases[] = {
        {8, 16, "The minimum cubemap resolution is 16. The reflection probe 'Small' will use this resolution instead when baking the cubemap."},
        {4096, 2048, "The maximum cubemap resolution is 2048. The reflection probe 'Small' will use this resolution instead when baking the cubemap."},
    };
    for (const auto& entry : cases)
    {
        // The name is part of both expected messages, so the probe is called 'Small' in the
        // oversized case too.
        ReflectionProbe& probe = AddProbe("Small");
        probe.resolution = entry.resolution;
        m_Renderer.calls.clear();
        // Created anew for each case, so the count below covers this request alone.
        LogCapture log;
        GetReflectionProbes()->RequestRender(probe, kReflectionProbeNoTimeSlicing, nullptr, false);
        GetReflectionProbes()->ProcessUpdates();
        ASSERT_EQ(m_Renderer.calls.size(), 1u);
        EXPECT_EQ(m_Renderer.calls[0].width, entry.used);
        ASSERT_NE(probe.realtimeTexture, nullptr);
        EXPECT_EQ(probe.realtimeTexture->GetWidth(), entry.used);
        // The capture, its output and the probe's own texture.
        EXPECT_EQ(log.Count(entry.message), 3u) << entry.resolution;
        GetReflectionProbes()->RemoveProbe(probe);
        // Drops the pooled capture textures so that the next case creates its own. The expected
        // three warnings come from creating textures, and a reused one would not add to the count.
        GetReflectionProbes()->ReleaseFreeCaptures(true);
    }
}

TEST_F(ReflectionProbeTest, TimeSlicingSpreadsARenderOverFrames)
{
    // Frames and renders differ: face by face takes six rendering frames and two more to finish, 8
    // in all; all faces at once renders in one frame and finishes over two more; without slicing
    // everything happens in one ProcessUpdates.
    const struct
    {
        int32_t slicing;
        int32_t frames;
        size_t renders;
    } cases[] = {{kReflectionProbeIndividualFaces, 8, 6}, {kReflectionProbeAllFacesAtOnce, 3, 1}, {kReflectionProbeNoTimeSlicing, 1, 1}};
    for (const auto& entry : cases)
    {
        ReflectionProbe& probe = AddProbe("Sliced");
        m_Renderer.calls.clear();
        GetReflectionProbes()->RequestRender(probe, entry.slicing, nullptr, false);
        EXPECT_EQ(FramesToFinish(probe), entry.frames) << "slicing " << entry.slicing;
        EXPECT_EQ(m_Renderer.calls.size(), entry.renders);
        EXPECT_TRUE(probe.realtimeTextureValid);
        EXPECT_FALSE(probe.renderPending);
        EXPECT_EQ(GetReflectionProbes()->GetProbeTexture(probe), probe.realtimeTexture);
        // The slicing test sits in the loop condition because the other modes record a single
        // call, and indexing up to 5 would run past the end. The masks expected are 1, 2, 4, 8, 16
        // and 32, one face per frame in order.
        for (size_t face = 0; entry.slicing == kReflectionProbeIndividualFaces && face < 6; ++face)
            EXPECT_EQ(m_Renderer.calls[face].faceMask, 1 << face);
        GetReflectionProbes()->RemoveProbe(probe);
    }
}

// The device's value for a probe enters the capture key: probes the device tells apart get
// capture records of their own, probes it gives one value share a freed record.
TEST_F(ReflectionProbeTest, TheDevicesProbeValueDecidesWhetherCapturesShareARecord)
{
    // The order matters: the shared value set for the second case is not taken back in the loop,
    // so the case with distinct values has to run first.
    const struct
    {
        bool sharedValue;
        size_t records;
    } cases[] = {{false, 2}, {true, 1}};
    for (const auto& entry : cases)
    {
        // Empties the pool of the previous case's records, so that the size checked below counts
        // this case alone.
        GetReflectionProbes()->ReleaseFreeCaptures(true);
        if (entry.sharedValue)
            Device().SetReflectionProbeCaptureValue(7);
        for (const char* name : {"First", "Second"})
        {
            ReflectionProbe& probe = AddProbe(name);
            GetReflectionProbes()->RequestRender(probe, kReflectionProbeNoTimeSlicing, nullptr, false);
            // The first probe must finish before the second asks, because only a freed record can
            // be taken over. Two renders under way at once would need two records even with equal
            // keys.
            EXPECT_EQ(FramesToFinish(probe), 1) << name;
        }
        EXPECT_EQ(GetReflectionProbes()->GetCapturePoolSize(), entry.records) << "shared value " << entry.sharedValue;
    }
}

TEST_F(ReflectionProbeTest, RequestsWhileARenderIsPendingShareItUnlessForced)
{
    ReflectionProbes& manager = *GetReflectionProbes();
    ReflectionProbe& probe = AddProbe("Pending");
    const int32_t first = manager.RequestRender(probe, kReflectionProbeAllFacesAtOnce, nullptr, false);
    // Three queued steps for one render with all faces at once, the same three frames the slicing
    // test counts.
    EXPECT_EQ(manager.GetTimeSlicedUpdateCount(), 3u);
    // An unforced repeat returns the identifier of the pending render, so both callers wait for
    // the same result.
    EXPECT_EQ(manager.RequestRender(probe, kReflectionProbeAllFacesAtOnce, nullptr, false), first);
    EXPECT_EQ(manager.GetTimeSlicedUpdateCount(), 3u) << "nothing more queued";
    // A forced request is queued in full behind the pending one: 3 steps become 6.
    manager.RequestRender(probe, kReflectionProbeAllFacesAtOnce, nullptr, true);
    EXPECT_EQ(manager.GetTimeSlicedUpdateCount(), 6u);

    // Without real-time reflection probes in the quality level, requests pile up unrendered.
    m_Quality->SetRealtimeReflectionProbes(false);
    ReflectionProbe& other = AddProbe("Other");
    manager.RequestRender(other, kReflectionProbeNoTimeSlicing, nullptr, false);
    // Several frames, to show that the queues neither render nor drain while the switch is off:
    // one immediate update and six steps are still there afterwards.
    for (int frame = 0; frame < 4; ++frame)
        manager.ProcessUpdates();
    EXPECT_TRUE(m_Renderer.calls.empty());
    EXPECT_EQ(manager.GetImmediateUpdateCount(), 1u);
    EXPECT_EQ(manager.GetTimeSlicedUpdateCount(), 6u);
    m_Quality->SetRealtimeReflectionProbes(true);
    // One call handles the whole immediate entry but just one step of the time-sliced queue, which
    // gives two renders.
    manager.ProcessUpdates();
    EXPECT_EQ(m_Renderer.calls.size(), 2u) << "the immediate render and the first queued step";
}

TEST_F(ReflectionProbeTest, RefusedRequestsAndUnknownModesAreReported)
{
    ReflectionProbes& manager = *GetReflectionProbes();
    // Disabled here means not registered with the manager; no field on the probe is set for it.
    ReflectionProbe& disabled = AddProbe("Disabled", false);
    {
        LogCapture log;
        manager.RequestRender(disabled, kReflectionProbeAllFacesAtOnce, nullptr, false);
        EXPECT_TRUE(log.Contains("Attempting to update a disabled Reflection Probe. Action will be ignored."));
        EXPECT_EQ(manager.GetTimeSlicedUpdateCount(), 0u);
        EXPECT_FALSE(disabled.renderPending);
    }
    {
        ReflectionProbe& probe = AddProbe("Recursive");
        ReflectionProbe& inner = AddProbe("Inner");
        // Issues the request from inside the other probe's capture, which is the recursion the
        // manager has to detect.
        m_Renderer.during = [&] { manager.RequestRender(inner, kReflectionProbeNoTimeSlicing, nullptr, false); };
        LogCapture log;
        manager.RequestRender(probe, kReflectionProbeNoTimeSlicing, nullptr, false);
        manager.ProcessUpdates();
        // The lambda refers to inner, a local of this block, so it must not outlive the block.
        m_Renderer.during = nullptr;
        EXPECT_TRUE(log.Contains("Reflection Probe 'Inner' cannot schedule a refresh at this point. Recursive rendering has been detected."));
        // Zero means two things: the outer request has been rendered and the refused inner one was
        // never queued.
        EXPECT_EQ(manager.GetImmediateUpdateCount(), 0u);
    }
    {
        ReflectionProbe& odd = AddProbe("Odd");
        // No known mode has this value, so the lookup must report it and give no texture instead
        // of falling back to one of the others.
        odd.mode = 7;
        LogCapture log;
        EXPECT_EQ(manager.GetProbeTexture(odd), nullptr);
        EXPECT_TRUE(log.Contains("Unknown probe mode: 7"));
    }
}

TEST_F(ReflectionProbeTest, WithOneBounceACaptureSeesTheOtherProbesBlack)
{
    ReflectionProbes& manager = *GetReflectionProbes();
    ReflectionProbe& lit = AddProbe("Lit");
    lit.mode = kReflectionProbeBaked;
    lit.bakedTexture = GetWhiteTexture();
    ReflectionProbe& capturing = AddProbe("Capturing");
    // Builds the records and assigns dataIndex, which is used as an index below. Before this call
    // neither can be relied on.
    manager.RebuildFrameData();
    ASSERT_EQ(manager.GetFrameData().records.size(), 2u);
    const int32_t white = GetWhiteTexture()->GetTextureID().m_ID;
    EXPECT_EQ(manager.GetFrameData().records[size_t(lit.dataIndex)].textureID, white);
    int32_t seen = 0;
    // Looks the record up again during the capture instead of keeping a reference, so it sees the
    // frame data as the capture sees it. The black textures are in place only for that time, and a
    // check after ProcessUpdates would find white again.
    m_Renderer.during = [&] { seen = manager.GetFrameData().records[size_t(lit.dataIndex)].textureID; };
    manager.RequestRender(capturing, kReflectionProbeNoTimeSlicing, nullptr, false);
    manager.ProcessUpdates();
    m_Renderer.during = nullptr;
    EXPECT_EQ(seen, GetBlackCubeTextureID().m_ID);
    EXPECT_EQ(manager.GetFrameData().records[size_t(lit.dataIndex)].textureID, white) << "restored after the capture";
}

// A probe with refresh mode 0 is held in the immediate queue while real-time GI runs without
// finished outputs. The second probe, which keeps its default mode, shows that the wait does not
// hold up others in the same queue.
TEST_F(ReflectionProbeTest, ProbesOfRefreshModeZeroWaitForTheRealtimeGIOutputs)
{
    ReflectionProbes& manager = *GetReflectionProbes();
    LightmapSettings* lightmaps = Make<LightmapSettings>();
    SetGameManagerByIndex(kLightmapSettingsIndex, lightmaps);
    lightmaps->GetWritableGISettings().m_EnableRealtimeLightmaps = 1;
    InitializeEnlightenRuntime();
    EnlightenRuntimeManager& gi = *GetEnlightenRuntimeManager();
    ReflectionProbe& waiting = AddProbe("Waiting");
    waiting.refreshMode = 0;
    ReflectionProbe& onRequest = AddProbe("OnRequest");
    // The cases build on each other and cannot be reordered: the update manager is created in the
    // second case and stays, and the runtime's update in the fourth makes the outputs ready.
    const struct
    {
        bool updateManager;
        bool enabled;
        bool runtimeUpdated;
        size_t heldBack;
    } cases[] = {
        {false, true, false, 0}, // no update manager: real-time GI does not run
        {true, false, false, 0}, // real-time GI switched off
        {true, true, false, 1},  // running, outputs not ready yet
        {true, true, true, 0},   // the runtime's update found every output ready
    };
    for (const auto& c : cases)
    {
        if (c.updateManager && gi.GetUpdateManager() == nullptr)
            gi.RecreateUpdateManager();
        lightmaps->GetWritableGISettings().m_EnableRealtimeLightmaps = c.enabled ? 1 : 0;
        if (c.runtimeUpdated)
            gi.Update();
        m_Renderer.calls.clear();
        // Forced, so that a request still pending from an earlier case does not absorb this one.
        // The fourth case starts with the render held back by the third and still expects two
        // captures and an empty queue.
        manager.RequestRender(waiting, kReflectionProbeNoTimeSlicing, nullptr, true);
        manager.RequestRender(onRequest, kReflectionProbeNoTimeSlicing, nullptr, true);
        manager.ProcessUpdates();
        EXPECT_EQ(manager.GetImmediateUpdateCount(), c.heldBack) << c.updateManager << c.enabled << c.runtimeUpdated;
        // Two requests less the one held back: 1 capture in the third case, 2 in the others.
        EXPECT_EQ(m_Renderer.calls.size(), 2u - c.heldBack) << "the other probe renders at once";
        EXPECT_EQ(waiting.renderInProgress, c.heldBack == 1);
    }
    CleanupEnlightenRuntime();
    // The clean-up has just been called directly, so it is taken off the quitting callback to keep
    // it from running again later.
    GlobalCallbacks::Get().playerQuitting.Unregister(&CleanupEnlightenRuntime);
    SetGameManagerByIndex(kLightmapSettingsIndex, nullptr);
}

// Needs no fixture, since the selection works purely on the frame data and the node box passed in.
TEST(ReflectionProbeBlend, NestedProbesOfEqualImportanceBlendByOverlap)
{
    ReflectionProbesFrameData frame;
    // AABB takes a centre and half sizes: this box reaches from -10 to 10 on each axis, and the
    // nested one below from -1 to 1.
    frame.boxes.push_back(AABB(Vector3f(0, 0, 0), Vector3f(10, 10, 10)));
    frame.boxes.push_back(AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));
    frame.records.resize_initialized(2);
    frame.records[0].textureID = 11;
    frame.records[1].textureID = 22;
    frame.records[1].boxProjection = true;
    // Spans -0.5 to 1.5 in x and -1 to 1 in y and z, a volume of 2 * 2 * 2 = 8. The outer box
    // holds all of it; the nested one holds 1.5 * 2 * 2 = 6.
    const AABB node(Vector3f(0.5f, 0, 0), Vector3f(1, 1, 1));
    // Usage 1 asks for probes; the two -1 values mean that no anchor probe was chosen.
    const ProbeBlendData blend = SelectReflectionProbes(frame, 1, node, -1, -1);
    EXPECT_EQ(blend.slots[0].textureID, 11) << "the larger overlap first";
    EXPECT_EQ(blend.slots[1].textureID, 22);
    // The nested probe overlaps 6 of the node's 8 units: it gets 0.75 of the blend.
    EXPECT_FLOAT_EQ(blend.weight, 0.25f);
    // The nested box from -1 to 1 and the node from -0.5 to 1.5 together span -1 to 1.5 in x, 2.5
    // long, so the half size is 1.25.
    EXPECT_FLOAT_EQ(blend.slots[1].extents.x, 1.25f) << "a box-projected slot grows to hold the node";

    // Higher importance wins outright; an anchor probe takes weight 1; no usage gives the default.
    frame.records[1].importance = 5;
    EXPECT_EQ(SelectReflectionProbes(frame, 1, node, -1, -1).slots[0].textureID, 22);
    // Index 0 and importance 0 name the first record as the anchor probe.
    EXPECT_FLOAT_EQ(SelectReflectionProbes(frame, 1, node, 0, 0).weight, 1.0f);
    frame.defaultBlend.slots[0].textureID = 99;
    EXPECT_EQ(SelectReflectionProbes(frame, 0, node, -1, -1).slots[0].textureID, 99);
    // The node reaches from 49 to 51 in x, far outside both boxes, so the default is used even
    // though usage is on.
    EXPECT_EQ(SelectReflectionProbes(frame, 1, AABB(Vector3f(50, 0, 0), Vector3f(1, 1, 1)), -1, -1).slots[0].textureID, 99);
}

TEST_F(ReflectionProbeTest, CapturesSetUpTheCameraAndPutTheShadowDistanceBack)
{
    ReflectionProbe& flat = AddProbe("Flat");
    flat.type = kReflectionProbeTypeOneSided;
    // A probe scaled to nothing must still give a view with some size: the orthographic size
    // checked below is 0.01, not 0.
    flat.lossyScale = Vector3f(0, 0, 0);
    flat.shadowDistance = 7.0f;
    ReflectionProbe& cube = AddProbe("Cube");
    cube.shadowDistance = 9.0f;
    ReflectionProbe& other = AddProbe("Other type");
    // Neither a cube nor a one-sided probe. Rendering it must reach neither renderer method, so
    // four Render calls below leave three records.
    other.type = 2;

    // The one-sided probe sits at (1, 2, 3) turned a quarter about y: its forward axis is +x.
    flat.localToWorld.SetTR(Vector3f(1, 2, 3), AxisAngleToQuaternion(Vector3f(0, 1, 0), float(M_PI) / 2.0f));
    flat.nearClip = 0.5f;
    // Chosen to show rounding and clamping: 0.3 * 255 = 76.5 becomes 77, 0.5 * 255 = 127.5 becomes
    // 128, 1.2 is cut to 1 and -0.1 to 0.
    flat.backgroundColor = ColorRGBAf(0.3f, 0.5f, 1.2f, -0.1f);
    flat.cullingMask = 0x5u;
    flat.clearFlags = 2;
    cube.localToWorld.SetTranslate(Vector3f(-4, 0, 6));
    cube.clearFlags = 3;

    // Used directly, without the manager's queues, so the test itself owns the textures put into
    // it and destroys them at the end.
    ProbeCapture capture;
    capture.capture = CreateProbeCaptureTexture(flat, false);
    // The last argument is the capture flag, different for the two probes so that a mix-up is
    // noticed.
    capture.Render(&flat, 63, 3);
    capture.Render(&cube, 63, 5);
    capture.Render(&other, 63, 0);
    // A null probe asks for the sky alone, which is rendered as a cube with everything culled.
    capture.Render(nullptr, 63, 0);
    // A capture of one mip has nothing to blur; one with mips hands the arguments on.
    capture.output = CreateProbeCaptureTexture(flat, false);
    capture.FilterMips(63, 1, 1, 0);
    EXPECT_TRUE(m_Renderer.filters.empty());
    // The capture's pointer is replaced below, so the first texture is remembered here to be
    // destroyed later.
    RenderTexture* single = capture.capture;
    // Switched on only now, so the texture created next can have mips. TearDown restores the
    // device limits.
    GetGraphicsCaps().hasMipMappedRenderTextures = true;
    capture.capture = CreateProbeCaptureTexture(flat, true);
    ASSERT_GT(capture.capture->GetMipCount(), 1);
    // Arguments unlike the first call's, including -1 as the last mip, which must arrive as it is
    // and not be turned into a mip number.
    capture.FilterMips(0x3, 2, -1, 1);
    ASSERT_EQ(m_Renderer.filters.size(), 1u);
    EXPECT_EQ(m_Renderer.filters[0].faceMask, 0x3);
    EXPECT_EQ(m_Renderer.filters[0].firstMip, 2);
    EXPECT_EQ(m_Renderer.filters[0].lastMip, -1);
    EXPECT_EQ(m_Renderer.filters[0].flags, 1);
    DestroySingleObject(capture.capture);
    DestroySingleObject(capture.output);
    DestroySingleObject(single);

    ASSERT_EQ(m_Renderer.calls.size(), 3u) << "type 2 captures nothing";
    // A reference into the vector; it holds because nothing below records another capture.
    const RecordingProbeRenderer::Call& oneSided = m_Renderer.calls[0];
    EXPECT_FALSE(oneSided.cube);
    EXPECT_TRUE(oneSided.orthographic);
    EXPECT_FLOAT_EQ(oneSided.orthographicSize, 0.01f);
    EXPECT_FLOAT_EQ(oneSided.aspect, 1.0f);
    EXPECT_FLOAT_EQ(oneSided.shadowDistance, 7.0f);
    EXPECT_EQ(oneSided.captureFlag, 3);
    // Pushed out along the probe's forward axis by the near distance, looking back along it
    // upside down; the background as 8 bits per channel hold it.
    EXPECT_NEAR(oneSided.position.x, 1.5f, 1e-5f);
    EXPECT_NEAR(oneSided.position.y, 2.0f, 1e-5f);
    EXPECT_NEAR(oneSided.position.z, 3.0f, 1e-5f);
    EXPECT_NEAR(oneSided.forward.x, -1.0f, 1e-5f);
    EXPECT_NEAR(oneSided.up.y, -1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(oneSided.background.r, 77.0f / 255.0f);
    EXPECT_FLOAT_EQ(oneSided.background.g, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(oneSided.background.b, 1.0f);
    EXPECT_FLOAT_EQ(oneSided.background.a, 0.0f);
    EXPECT_EQ(oneSided.clearFlags, 2u);
    EXPECT_EQ(oneSided.cullingMask, 0x5u);
    EXPECT_FLOAT_EQ(oneSided.nearClip, 0.5f);
    // The cube probe renders from its own position with the identity rotation; the sky from
    // the origin, cleared to the sky.
    EXPECT_EQ(m_Renderer.calls[1].position, Vector3f(-4, 0, 6));
    EXPECT_NEAR(m_Renderer.calls[1].forward.z, 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(m_Renderer.calls[1].aspect, 1.0f);
    // The sky render follows the cube probe's on the same camera, so the origin and clear flags of
    // 1 also prove that nothing of that probe's (-4, 0, 6) and flags of 3 is carried over.
    EXPECT_EQ(m_Renderer.calls[2].position, Vector3f(0, 0, 0));
    EXPECT_EQ(m_Renderer.calls[2].clearFlags, 1u);
    EXPECT_EQ(m_Renderer.calls[1].captureFlag, 5) << "the capture flag reaches the camera unchanged";
    EXPECT_TRUE(m_Renderer.calls[1].cube);
    EXPECT_FALSE(m_Renderer.calls[1].orthographic);
    EXPECT_FLOAT_EQ(m_Renderer.calls[1].shadowDistance, 9.0f);
    EXPECT_TRUE(m_Renderer.calls[2].cullNothing) << "the sky alone";
    // Checked after all the captures: the distances 7 and 9 were in force only during the renders.
    EXPECT_FLOAT_EQ(m_Quality->GetShadowDistance(), 40.0f);

    Camera& camera = GetReflectionProbes()->GetCaptureCamera();
    EXPECT_STREQ(camera.GetGameObject().GetName(), "Reflection Probes Camera");
    EXPECT_EQ(camera.GetGameObject().GetHideFlags(), 61u);
    EXPECT_FALSE(camera.GetEnabled());
    // A second call gives the same camera, not a new one.
    EXPECT_EQ(&GetReflectionProbes()->GetCaptureCamera(), &camera);
}
} // namespace

TEST_F(ReflectionProbeTest, TheRenderLoopsSampleTheProbesANodeBlends)
{
    ReflectionProbes& manager = *GetReflectionProbes();
    ReflectionProbe& probe = AddProbe("Room");
    probe.mode = kReflectionProbeBaked;
    probe.bakedTexture = GetWhiteTexture();
    probe.localToWorld.SetTranslate(Vector3f(5, 0, 0));
    // A full size, while the sample below reports half sizes: 4 becomes 2, and the box reaches
    // from 3 to 7 in x.
    probe.boxSize = Vector3f(4, 4, 4);
    probe.boxProjection = true;
    manager.RebuildFrameData();
    LightingServices& services = GetLightingLibraryServices();

    ReflectionProbeSample defaults;
    services.GetDefaultReflectionProbeSample(defaults);
    EXPECT_EQ(defaults.probes[0].textureID, GetBlackCubeTextureID().m_ID) << "no default reflection: the black cubemap";
    // An infinite box holds every point, so the default reflection has no bounds to be projected
    // on.
    EXPECT_EQ(defaults.probes[0].boxExtent.x, std::numeric_limits<float>::infinity());
    EXPECT_EQ(defaults.blendWeight, 0.0f);

    RenderNode node;
    node.reflectionProbeBlendBox = AABB(Vector3f(5, 0, 0), Vector3f(1, 1, 1));
    ReflectionProbeSample start;
    // A mark that neither the default sample nor the probe carries, so the checks can tell the
    // starting sample from the default one.
    start.probes[1].textureID = 42;
    ReflectionProbeSample sample;
    // Usage 0: the starting sample, whatever probes are near.
    node.packedSettings &= ~kRendererReflectionProbeUsageMask;
    services.GetNodeReflectionProbeSample(node, start, sample);
    EXPECT_TRUE(sample.SameAs(start));

    // Sets the usage field to 1; the bits were cleared above, so the OR leaves exactly that value.
    node.packedSettings |= 1u << kRendererReflectionProbeUsageShift;
    services.GetNodeReflectionProbeSample(node, start, sample);
    EXPECT_EQ(sample.probes[0].textureID, GetWhiteTexture()->GetTextureID().m_ID);
    EXPECT_EQ(sample.probes[0].boxCenter, Vector3f(5, 0, 0));
    EXPECT_EQ(sample.probes[0].boxExtent, Vector3f(2, 2, 2));
    EXPECT_EQ(sample.probes[0].position, Vector4f(5, 0, 0, 1)) << "box projection in w";
    // With a single probe in reach the second slot comes from the default sample and not from the
    // starting one, whose second slot holds 42.
    EXPECT_EQ(sample.probes[1].textureID, defaults.probes[1].textureID) << "the second slot stays the default";
    EXPECT_FLOAT_EQ(sample.blendWeight, 1.0f);

    // Away from every probe box: the default reflection.
    node.reflectionProbeBlendBox.center = Vector3f(50, 0, 0);
    services.GetNodeReflectionProbeSample(node, start, sample);
    EXPECT_TRUE(sample.SameAs(defaults));
}

TEST_F(ReflectionProbeTest, AnAnchorOnACubeProbeChoosesThatProbeAndAnyOtherAnchorMovesTheBox)
{
    ReflectionProbes& manager = *GetReflectionProbes();
    GameObject* room = CreateGameObjectWithComponents("Room Probe", true, {"Transform"});
    GameObject* flat = CreateGameObjectWithComponents("Flat Probe", true, {"Transform"});
    GameObject* empty = CreateGameObjectWithComponents("Anchor", true, {"Transform"});
    ASSERT_TRUE(room != nullptr && flat != nullptr && empty != nullptr);
    empty->QueryComponent<Transform>()->SetPosition(Vector3f(3, 0, 0));
    // Takes data index 0, so that the anchor probe gets index 1 and cannot be confused with a zero
    // left in a field.
    AddProbe("Hall");
    ReflectionProbe& cube = AddProbe("Room");
    // The link between an anchor and its probe: the anchor's game object is matched to a probe by
    // this instance ID.
    cube.gameObjectInstanceID = room->GetInstanceID();
    cube.importance = 7;
    ReflectionProbe& oneSided = AddProbe("Flat");
    oneSided.type = kReflectionProbeTypeOneSided;
    oneSided.gameObjectInstanceID = flat->GetInstanceID();
    manager.RebuildFrameData();
    ASSERT_EQ(cube.dataIndex, 1);

    const AABB nodeBounds(Vector3f(-1, 2, 0), Vector3f(1, 2, 3));
    // An anchor that is a cube probe picks that probe and leaves the node's box in place. Other
    // anchors pick no probe but move the box's centre to their own position. The half sizes stay
    // the node's in all four cases.
    struct Case
    {
        const char* name;
        const Transform* anchor;
        Vector3f center;
        int16_t index;
        int16_t importance;
    } cases[] = {
        {"no anchor", nullptr, nodeBounds.center, -1, -1},
        {"cube probe", room->QueryComponent<Transform>(), nodeBounds.center, 1, 7},
        {"one-sided probe", flat->QueryComponent<Transform>(), Vector3f(0, 0, 0), -1, -1},
        {"no probe", empty->QueryComponent<Transform>(), Vector3f(3, 0, 0), -1, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const ProbeAnchorBounds chosen = GetProbeAnchorBounds(c.anchor, nodeBounds);
        EXPECT_EQ(chosen.bounds.center, c.center);
        EXPECT_EQ(chosen.bounds.extent, nodeBounds.extent);
        EXPECT_EQ(chosen.probeIndex, c.index);
        EXPECT_EQ(chosen.importance, c.importance);
    }
    // A probe taken out of the manager is no anchor probe any more.
    manager.RemoveProbe(cube);
    EXPECT_EQ(GetProbeAnchorBounds(room->QueryComponent<Transform>(), nodeBounds).probeIndex, -1);
    DestroyObjectChecked(empty);
    DestroyObjectChecked(flat);
    DestroyObjectChecked(room);
}

TEST_F(ReflectionProbeTest, DeferredReflectionsSeeTheProbesInsideTheCamerasPlanes)
{
    ReflectionProbes& manager = *GetReflectionProbes();
    ReflectionProbe& ahead = AddProbe("Ahead");
    ahead.localToWorld.SetTranslate(Vector3f(0, 0, 20));
    ahead.boxSize = Vector3f(4, 6, 8);
    ahead.importance = 3;
    ahead.blendDistance = 2.0f;
    // In front of and behind the camera test the planes; this probe at z = -20 has to be dropped
    // by them.
    ReflectionProbe& behind = AddProbe("Behind");
    behind.localToWorld.SetTranslate(Vector3f(0, 0, -20));
    ReflectionProbe& otherScene = AddProbe("Other scene");
    otherScene.localToWorld.SetTranslate(Vector3f(0, 0, 30));
    // This probe lies ahead of the camera, but its mask shares no bit with the culling's scene
    // mask: 0x1 & 0x2 is 0. Its absence from the view therefore comes from the scene and not from
    // the planes.
    otherScene.sceneCullingMask = 0x1;
    manager.RebuildFrameData();

    lightingtest::TestCullingCamera camera;
    CullResults results;
    for (int i = 0; i < 6; ++i)
        results.sceneCullingParameters.cullingPlanes[i] = camera.planes[i];
    // The count goes with the array: both have to be filled in for the six planes to describe the
    // camera's view.
    results.sceneCullingParameters.cullingPlaneCount = 6;
    results.sceneCullingParameters.sceneMask = 0x2;
    const ReflectionProbesView view = GetLightingLibraryServices().GetReflectionProbes(results);
    EXPECT_EQ(view.defaultCubemap, nullptr) << "no default reflection set";
    ASSERT_EQ(view.count, 1);
    const ReflectionProbeRecord& probe = view.probes[0];
    EXPECT_EQ(probe.boxCenter, Vector3f(0, 0, 20));
    // The deferred record carries the full box size, unlike the node sample, whose boxExtent is
    // half of it.
    EXPECT_EQ(probe.boxSize, Vector3f(4, 6, 8));
    EXPECT_EQ(probe.position, Vector3f(0, 0, 20));
    EXPECT_EQ(probe.importance, 3);
    EXPECT_FLOAT_EQ(probe.blendDistance, 2.0f);
    EXPECT_EQ(probe.texture, GetBlackCubeTexture()) << "a probe without a texture reflects black";

    manager.SetDefaultReflection(GetWhiteTexture(), 1.0f);
    // Queried anew without rebuilding the frame data: the view takes the default texture from the
    // manager's current setting.
    EXPECT_EQ(GetLightingLibraryServices().GetReflectionProbes(results).defaultCubemap, GetWhiteTexture());
    manager.SetDefaultReflection(nullptr, 1.0f);
}

TEST_F(ReflectionProbeTest, ProbeQueriesGiveTheHalfSizeTheDefaultTextureAndTheDefaultDecode)
{
    ReflectionProbes& manager = *GetReflectionProbes();
    struct SizeCase
    {
        Vector3f size;
        Vector3f half;
    };
    // The half size is made from absolute values: -4 gives 2, 0 stays 0 and 1 gives 0.5. A
    // negative size therefore never yields an inverted box.
    const SizeCase sizes[] = {{Vector3f(4, 6, 8), Vector3f(2, 3, 4)}, {Vector3f(-4, 0, 1), Vector3f(2, 0, 0.5f)}};
    // Left unregistered, because the size and box queries work from the probe's own fields.
    ReflectionProbe& probe = AddProbe("Sized", false);
    for (const SizeCase& c : sizes)
    {
        probe.boxSize = c.size;
        EXPECT_EQ(manager.GetProbeHalfSize(probe), c.half);
        EXPECT_EQ(manager.GetProbeBox(probe).extent, c.half);
    }

    // The second value tells whether the default was put in: true for a null texture, false if the
    // given texture is returned.
    const std::pair<Texture*, bool> none = ReflectionProbes::ResolveTextureOrDefault(nullptr);
    EXPECT_EQ(none.first, GetBlackCubeTexture());
    EXPECT_TRUE(none.second);
    const std::pair<Texture*, bool> own = ReflectionProbes::ResolveTextureOrDefault(GetWhiteTexture());
    EXPECT_EQ(own.first, GetWhiteTexture());
    EXPECT_FALSE(own.second);

    // The default reflection's intensity scales the decode values of any texture asked about.
    manager.SetDefaultReflection(nullptr, 1.0f);
    // Taken at intensity 1 as the base for comparison, so the test depends on the ratio and not on
    // the decode values themselves.
    const Vector4f unit = manager.GetDefaultDecodeValues(nullptr);
    manager.SetDefaultReflection(nullptr, 2.0f);
    const Vector4f doubled = manager.GetDefaultDecodeValues(nullptr);
    EXPECT_FLOAT_EQ(doubled.x, 2.0f * unit.x);
    // The blend data holds a copy of the decode values, so a rebuild is needed before it shows the
    // new intensity.
    manager.RebuildFrameData();
    EXPECT_EQ(manager.GetFrameData().defaultBlend.slots[0].decodeValues, doubled);
    manager.SetDefaultReflection(nullptr, 1.0f);
}
