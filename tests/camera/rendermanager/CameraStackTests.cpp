// Camera stacks: grouping neighbouring cameras by target, the stack flags, how a stack reaches
// its target, the shared intermediate and the built-in temporaries of a stack.
#include "camera/camera/CameraRenderTestSupport.h"

#include "camera/camera/CameraTargetFormat.h"
#include "camera/imagefilters/ImageFilters.h"
#include "camera/rendermanager/CameraStack.h"
#include "camera/rendermanager/RenderManager.h"
#include "camera/settings/GraphicsSettings.h"
#include "graphics/quality/QualitySettings.h"
#include "graphics/renderer/RenderBufferManager.h"
#include "graphics/rendertextures/RenderTextureHooks.h"
#include "objects/managers/GameManager.h"

using namespace cameratest;

namespace
{

// Cameras are built in a test world, their instance IDs go to FindCameraStacks, and the resulting
// stacks, or stacks filled in by hand, are given to a CameraStackRenderingState whose target type
// and textures are checked. A state is set up first, from a stack or a single camera, then told
// its current camera, then asked for source and destination, and at last told to release its
// temporaries. The settings managers, the render buffer manager and the device capabilities are
// global, so whatever a test changes there has to be undone. The taken count of the render buffer
// manager shows whether temporaries went back.
class CameraStackTest : public CameraRenderWorld
{
protected:
    // Runs after tests that made no settings too; their slots are then just set to null again. The
    // slots are emptied before the base class takes its world down, so by then they no longer name
    // a manager made here.
    void TearDown() override
    {
        SetGameManagerByIndex(kGraphicsSettingsIndex, nullptr);
        SetGameManagerByIndex(kQualitySettingsIndex, nullptr);
        // Tests compare the taken count with fixed numbers such as 1 and 0, so buffers must not
        // carry over from one test to the next.
        DestroyRenderBufferManager(true);
        CameraRenderWorld::TearDown();
    }
    // Produces a T, notes its instance ID in m_Made and installs it in the global slot at index.
    // The cast is unchecked, so T has to be the type that belongs in that slot. TearDown empties
    // the graphics and quality slots; a test that fills another index must extend it.
    template<class T>
    T* MakeManager(int index)
    {
        T* manager = static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemTest, kCreateObjectDefault));
        m_Made.push_back(manager->GetInstanceID());
        SetGameManagerByIndex(index, manager);
        return manager;
    }
    // Graphics settings whose active tier allows HDR, and the quality level's 2 samples.
    void MakeHDRAndMSAASettings()
    {
        TierGraphicsSettings tier;
        tier.useHDR = true;
        MakeManager<GraphicsSettings>(kGraphicsSettingsIndex)->SetTierSettings(0, tier);
        // The 2 samples expected below come from the values Reset puts in place; no sample count
        // is set by hand.
        MakeManager<QualitySettings>(kQualitySettingsIndex)->Reset();
        // ASSERT_EQ leaves this helper only, not the calling test: after a failure here the test
        // runs on and its own multisampling checks fail as well.
        ASSERT_EQ(GetCameraMSAASampleCount(), 2);
    }
    // Keeps the order of the cameras as given, since grouping depends on who stands next to whom,
    // and reduces each stack to its camera IDs so that a comparison ignores flags and target data.
    static std::vector<std::vector<int32_t>> Grouped(const std::vector<Camera*>& cameras)
    {
        RenderManager::CameraList list;
        for (Camera* camera : cameras)
            list.push_back(camera->GetInstanceID());
        std::vector<CameraStack> stacks;
        RenderManager::FindCameraStacks(list, stacks);
        std::vector<std::vector<int32_t>> ids;
        for (const CameraStack& stack : stacks)
            ids.push_back(stack.cameras);
        return ids;
    }
    static std::vector<int32_t> IDs(std::initializer_list<Camera*> cameras)
    {
        std::vector<int32_t> ids;
        for (Camera* camera : cameras)
            ids.push_back(camera->GetInstanceID());
        return ids;
    }
};
} // namespace

TEST_F(CameraStackTest, NeighbouringCamerasWithEqualTargetsShareAStack)
{
    Camera* a1 = MakeCamera("A1");
    Camera* a2 = MakeCamera("A2");
    Camera* b = MakeCamera("B");
    // Half the width is enough to make B's target differ from that of A1 and A2, although all
    // three draw to the screen.
    b->SetNormalizedViewportRect(Rectf(0, 0, 0.5f, 1));
    EXPECT_EQ(Grouped({a1, a2, b}), (std::vector<std::vector<int32_t>>{IDs({a1, a2}), IDs({b})}));
    // A1 and A2 still have equal targets, but B stands between them. Grouping compares neighbours
    // and does not search further back, so the result is three stacks; joining A1 and A2 would
    // draw A2 ahead of B.
    EXPECT_EQ(Grouped({a1, b, a2}), (std::vector<std::vector<int32_t>>{IDs({a1}), IDs({b}), IDs({a2})}));

    // Only the target texture differs: two stacks.
    Camera* t = MakeCamera("T");
    t->SetTargetTexture(MakeRenderTexture(64, 64));
    EXPECT_EQ(Grouped({a1, t}).size(), 2u);

    // A disabled camera or one on an inactive object takes no part.
    b->SetEnabled(false);
    // A skipped camera does not end a run: with B disabled, A1 and A2 become neighbours and share
    // one stack, where the same list gave three before.
    EXPECT_EQ(Grouped({a1, b, a2}), (std::vector<std::vector<int32_t>>{IDs({a1, a2})}));
    a2->GetGameObjectPtr()->SetActive(false);
    EXPECT_EQ(Grouped({a1, b, a2}), (std::vector<std::vector<int32_t>>{IDs({a1})}));
    EXPECT_TRUE(Grouped({}).empty());
}

TEST_F(CameraStackTest, StackFlagsAreCombinedOverTheirCameras)
{
    Camera* forward = MakeCamera("Forward");
    forward->SetRenderingPath(kRenderingPathForward);
    forward->SetHDR(true);
    Camera* deferred = MakeCamera("Deferred");
    deferred->SetRenderingPath(kRenderingPathDeferredShading);
    deferred->SetHDR(false);
    // Both lists start with the forward camera, so any difference between their stacks comes from
    // the deferred one.
    RenderManager::CameraList both{forward->GetInstanceID(), deferred->GetInstanceID()};
    RenderManager::CameraList one{forward->GetInstanceID()};
    std::vector<CameraStack> stacks;

    // Without a tier allowing HDR or a multisampled quality level, neither is on.
    RenderManager::FindCameraStacks(one, stacks);
    ASSERT_EQ(stacks.size(), 1u);
    // The forward camera asks for HDR itself; the request has no effect until the tier allows it.
    EXPECT_FALSE(stacks[0].hdr);
    EXPECT_FALSE(stacks[0].msaa);

    MakeHDRAndMSAASettings();
    RenderManager::FindCameraStacks(one, stacks);
    EXPECT_TRUE(stacks[0].hdr);
    EXPECT_TRUE(stacks[0].msaa);
    EXPECT_FALSE(stacks[0].deferred);
    EXPECT_FALSE(stacks[0].needsIntermediate);

    RenderManager::FindCameraStacks(both, stacks);
    // The vector still held the stack of the call before. A size of one shows that old results are
    // replaced, not appended to.
    ASSERT_EQ(stacks.size(), 1u);
    EXPECT_TRUE(stacks[0].deferred);
    EXPECT_FALSE(stacks[0].msaa) << "one deferred camera turns multisampling off for the stack";
    // The deferred camera has HDR off, yet the stack keeps it: one HDR camera suffices. Deferred
    // combines the same way, while multisampling is lost as soon as one camera is deferred.
    EXPECT_TRUE(stacks[0].hdr);

    // The tier's path decides for cameras that defer to it.
    forward->SetRenderingPath(kRenderingPathUseTierSetting);
    forward->SetForceIntoRenderTexture(true);
    // The tier is read, changed and written back whole, so that its useHDR from the helper is
    // kept.
    TierGraphicsSettings tier = GetGraphicsSettings()->GetTierSettings(0);
    tier.renderingPath = kRenderingPathDeferredLighting;
    GetGraphicsSettings()->SetTierSettings(0, tier);
    RenderManager::FindCameraStacks(one, stacks);
    // The camera names no path of its own here. The tier's deferred lighting counts as deferred
    // just as the camera's own deferred shading did above.
    EXPECT_TRUE(stacks[0].deferred);
    EXPECT_TRUE(stacks[0].needsIntermediate);
}

TEST_F(CameraStackTest, ImageFiltersOrForcingPutTheCameraIntoAnIntermediate)
{
    struct Case
    {
        const char* name;
        bool forceIntoTexture;
        int32_t filterKind; // -1: no image filter
        bool needsIntermediate;
    };
    const Case cases[] = {
        {"nothing asked", false, -1, false},
        {"forced into a texture", true, -1, true},
        {"a final image filter", false, kImageFilterFinal, true},
        {"an opaque image filter", false, kImageFilterOpaque, true},
    };
    static const auto renderNothing = [](Behaviour*, Texture*, RenderTexture*) {};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Camera* camera = MakeCamera(c.name);
        camera->SetForceIntoRenderTexture(c.forceIntoTexture);
        ImageFilter filter;
        filter.render = renderNothing;
        filter.kind = c.filterKind;
        if (c.filterKind >= 0)
            camera->AddImageFilter(filter);

        // Cameras of earlier cases still exist, but the list names just this one, so the stack's
        // flag can come from no other camera.
        RenderManager::CameraList list{camera->GetInstanceID()};
        std::vector<CameraStack> stacks;
        RenderManager::FindCameraStacks(list, stacks);
        ASSERT_EQ(stacks.size(), 1u);
        EXPECT_EQ(stacks[0].needsIntermediate, c.needsIntermediate);

        // No settings managers exist in this test, so HDR and multisampling stay off, and with no
        // target texture the flag alone decides between the intermediate and the back buffer.
        const int32_t type = c.needsIntermediate ? kCameraStackTargetIntermediate : kCameraStackTargetBackBuffer;
        CameraStackRenderingState fromStack;
        fromStack.SetupFromStack(stacks[0], true);
        EXPECT_EQ(fromStack.GetTargetType(), type);
        CameraStackRenderingState single;
        // A camera rendered on its own takes another setup path, which must arrive at the same
        // target type as its one-camera stack.
        single.SetupForSingleCamera(*camera);
        EXPECT_EQ(single.GetTargetType(), type);
        single.ReleaseTemporaries();
        // Done after the release, so the camera does not go on naming a texture that has been
        // given back.
        camera->SetCurrentTargetTexture(nullptr);
        if (c.filterKind >= 0)
            camera->RemoveImageFilter(filter);
    }
}

TEST_F(CameraStackTest, TargetTypeByTargetAndFlags)
{
    // One row describes a stack directly, without cameras, so that flags can be combined freely
    // and no settings manager has a say.
    struct Case
    {
        const char* name;
        int32_t textureFormat; // -1: no target texture
        int32_t textureSamples;
        int32_t colorBuffers;
        bool hdr, deferred, needsIntermediate, dynamicResolution;
        int32_t type;
    };
    // HDR needs an intermediate when the target is the screen or a texture of format 0; formats 9,
    // 1 and 2 are drawn to directly. Deferred needs one for the screen, for target buffers and for
    // a texture with 2 samples, but not for one with a single sample. For example, deferred with
    // format 0 gives the texture at 1 sample and the intermediate at 2. Target buffers count as a
    // texture target even though no texture is set.
    const Case cases[] = {
        {"HDR into an 8-bit texture", 0, 1, 0, true, false, false, false, kCameraStackTargetIntermediate},
        {"HDR into the default HDR format", 9, 1, 0, true, false, false, false, kCameraStackTargetTexture},
        {"HDR into a depth format", 1, 1, 0, true, false, false, false, kCameraStackTargetTexture},
        {"HDR into a half-float texture", 2, 1, 0, true, false, false, false, kCameraStackTargetTexture},
        {"LDR into an 8-bit texture", 0, 1, 0, false, false, false, false, kCameraStackTargetTexture},
        {"deferred into a multisampled texture", 0, 2, 0, false, true, false, false, kCameraStackTargetIntermediate},
        {"deferred into a plain texture", 0, 1, 0, false, true, false, false, kCameraStackTargetTexture},
        {"nothing asked", -1, 1, 0, false, false, false, false, kCameraStackTargetBackBuffer},
        {"dynamic resolution", -1, 1, 0, false, false, false, true, kCameraStackTargetIntermediate},
        {"forced into a texture", -1, 1, 0, false, false, true, false, kCameraStackTargetIntermediate},
        {"HDR to the screen", -1, 1, 0, true, false, false, false, kCameraStackTargetIntermediate},
        {"deferred to the screen", -1, 1, 0, false, true, false, false, kCameraStackTargetIntermediate},
        {"target buffers", -1, 1, 1, false, false, false, false, kCameraStackTargetTexture},
        {"deferred into target buffers", -1, 1, 1, false, true, false, false, kCameraStackTargetIntermediate},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CameraStack stack;
        stack.targetInfo.targetTexture = c.textureFormat >= 0 ? MakeRenderTexture(64, 64, c.textureFormat, c.textureSamples) : nullptr;
        // The count alone marks the stack as aimed at target buffers; no surface is supplied, so a
        // row must not go on to ask for the source or destination texture.
        stack.targetInfo.colorBufferCount = c.colorBuffers;
        stack.hdr = c.hdr;
        stack.deferred = c.deferred;
        stack.needsIntermediate = c.needsIntermediate;
        stack.dynamicResolution = c.dynamicResolution;
        CameraStackRenderingState state;
        state.SetupFromStack(stack, true);
        EXPECT_EQ(state.GetTargetType(), c.type);
        // Repeats the second argument of SetupFromStack, whatever target type was chosen.
        EXPECT_TRUE(state.IsFirstStack());
    }
}

TEST_F(CameraStackTest, TheStackSharesOneIntermediateUntilItsTemporariesAreReleased)
{
    // The size holds for as long as this object lives, so it needs a name and must stay in scope
    // up to the width and height checks.
    FixedCameraPixelSize size(320, 240);
    Camera* camera = MakeCamera();
    camera->SetForceIntoRenderTexture(true);
    // The second camera forces nothing. Both still land in one stack, and the first camera's wish
    // sends the whole stack to the intermediate.
    RenderManager::CameraList list{camera->GetInstanceID(), MakeCamera("Second")->GetInstanceID()};
    std::vector<CameraStack> stacks;
    RenderManager::FindCameraStacks(list, stacks);
    ASSERT_EQ(stacks.size(), 1u);

    CameraStackRenderingState state;
    state.SetupFromStack(stacks[0], true);
    EXPECT_EQ(state.GetTargetType(), kCameraStackTargetIntermediate);
    EXPECT_EQ(state.GetFirstCamera(), camera);
    // The texture is made on this first request and remembered in the state. The second request
    // below must return the same pointer, or the cameras would draw into different images.
    RenderTexture* first = state.GetOrCreateIntermediateTarget();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetWidth(), 320);
    EXPECT_EQ(first->GetHeight(), 240);
    EXPECT_EQ(first->GetDepthFormat(), 2);
    EXPECT_EQ(state.GetOrCreateIntermediateTarget(), first) << "every camera of the stack draws into it";
    state.SetCurrentCamera(state.GetLastCamera());
    EXPECT_TRUE(state.IsLastCamera());
    // The last camera reads what the stack has drawn so far from the intermediate, while its null
    // destination stands for the camera's own target.
    EXPECT_EQ(state.GetSourceTexture(), first);
    EXPECT_EQ(state.GetDestinationTexture(), nullptr) << "the last camera writes to its own target";
    // Two requests were made but one buffer is taken, which confirms the sharing from the side of
    // the render buffer manager.
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), 1);
    state.ReleaseTemporaries();
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), 0);

    // A camera rendered on its own draws into its own intermediate for the time of the scope.
    {
        // The constructor sets up a state for this camera and points the camera at the
        // intermediate; leaving the block gives the buffer back, as the count of 0 afterwards
        // shows.
        ScopedCameraStackRenderingState scoped(*camera);
        EXPECT_EQ(scoped.GetState().GetTargetType(), kCameraStackTargetIntermediate);
        EXPECT_NE(camera->GetCurrentTargetTexture(), nullptr);
        EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), 1);
    }
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), 0);
}

TEST_F(CameraStackTest, BuiltinTemporariesAreCachedPerStack)
{
    ReportLog log;
    CameraStackRenderingState state;
    CameraStack stack;
    // A default stack will do, because built-in textures are kept by type in the state and do not
    // depend on the stack's cameras or target.
    state.SetupFromStack(stack, false);

    RenderTexture* gbuffer = state.GetOrCreateBuiltinTexture(kBuiltinRTGBuffer0, 128, 64, 0, 0, 0, 0, 1, 0);
    ASSERT_NE(gbuffer, nullptr);
    EXPECT_EQ(gbuffer->GetWidth(), 128);
    // Asks for 32x32 and still gets the 128x64 texture, because the type alone is the key. Whoever
    // asks first fixes the size until the temporaries are released.
    EXPECT_EQ(state.GetOrCreateBuiltinTexture(kBuiltinRTGBuffer0, 32, 32, 2, 2, 0, 0, 1, 0), gbuffer)
        << "the later arguments are not compared";
    state.ReleaseTemporaries();
    EXPECT_EQ(state.GetBuiltinTexture(kBuiltinRTGBuffer0), nullptr);
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), 0);
    // Taken after the release, so the difference below belongs to the next request alone.
    const int32_t created = GetRenderBufferManager().GetCreatedCount();
    RenderTexture* again = state.GetOrCreateBuiltinTexture(kBuiltinRTGBuffer0, 32, 32, 2, 2, 0, 0, 1, 0);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetWidth(), 32);
    // The released buffer was 128x64 and the new request is 32x32 with other formats, so it cannot
    // be reused and one more has to be created.
    EXPECT_EQ(GetRenderBufferManager().GetCreatedCount(), created + 1);

    // Type 1 is the active render texture, never kept.
    RenderTexture* active = MakeRenderTexture(16, 16);
    // The active texture is global; it is set back to null below so that later steps do not run
    // with it bound.
    RenderTexture::SetActive(active);
    EXPECT_EQ(state.GetOrCreateBuiltinTexture(kBuiltinRTCurrentActive, 8, 8, 0, 0, 0, 0, 1, 0), active);
    EXPECT_EQ(state.GetBuiltinTexture(kBuiltinRTCurrentActive), nullptr);
    RenderTexture::SetActive(nullptr);

    // A failed request warns and is tried again next time.
    EXPECT_EQ(state.GetOrCreateBuiltinTexture(kBuiltinRTReflections, 64, 64, 0, 0, 0, 0, 0, 0), nullptr);
    // The type number in the message is the value of kBuiltinRTReflections. The failing request
    // and the one after it differ in the eighth argument alone, 0 and then 1. Nothing is stored
    // for the type on failure, or the second request would get null too.
    EXPECT_EQ(log.Count("Failed to create temporary builtin render texture (type 14 size 64x64 color format 0 depth format 0)"), 1u);
    EXPECT_NE(state.GetOrCreateBuiltinTexture(kBuiltinRTReflections, 64, 64, 0, 0, 0, 0, 1, 0), nullptr);
    state.ReleaseTemporaries();
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), 0);

    // Releasing an empty state does nothing.
    const size_t reports = log.Get().size();
    CameraStackRenderingState empty;
    empty.ReleaseTemporaries();
    EXPECT_EQ(log.Get().size(), reports);
}

TEST_F(CameraStackTest, TargetBuffersAreReachedThroughTheTextureThatOwnsThem)
{
    RenderTexture* owner = MakeRenderTexture(64, 64);
    RenderSurfaceBase color;
    RenderSurfaceBase depth;
    // The colour surface is the one registered, so the state can find the texture through it; the
    // depth surface has no owner on record.
    RegisterRenderSurfaceOwner(&color, owner);
    RenderSurfaceBase* colors[] = {&color};
    Camera* first = MakeCamera("First");
    Camera* last = MakeCamera("Last");
    // Both cameras get the same surfaces, which makes their targets equal and puts them in one
    // stack.
    for (Camera* camera : {first, last})
        camera->SetTargetBuffers(nullptr, 1, colors, &depth, nullptr);
    RenderManager::CameraList list{first->GetInstanceID(), last->GetInstanceID()};
    std::vector<CameraStack> stacks;
    RenderManager::FindCameraStacks(list, stacks);
    ASSERT_EQ(stacks.size(), 1u);
    EXPECT_EQ(stacks[0].targetInfo.colorBufferCount, 1);

    CameraStackRenderingState state;
    state.SetupFromStack(stacks[0], true);
    ASSERT_EQ(state.GetTargetType(), kCameraStackTargetTexture);
    EXPECT_EQ(state.GetOrCreateIntermediateTarget(), nullptr) << "target buffers are bound, not a texture";
    state.SetCurrentCamera(first);
    EXPECT_FALSE(state.IsLastCamera());
    // While more cameras follow, the owning texture is both source and destination: the cameras
    // draw on top of each other in it, and no temporary is taken.
    EXPECT_EQ(state.GetSourceTexture(), owner);
    EXPECT_EQ(state.GetDestinationTexture(), owner);
    state.SetCurrentCamera(last);
    EXPECT_TRUE(state.IsLastCamera());
    EXPECT_EQ(state.GetDestinationTexture(), nullptr);
    // The final target consists of buffers, so there is no texture to name, although the owner was
    // found for the cameras in between.
    EXPECT_EQ(state.GetFinalTargetTexture(), nullptr);
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), 0);
}

TEST_F(CameraStackTest, IntermediateDescriptionFollowsTheStackAndItsScaling)
{
    // The 2 samples expected for the multisampled row come from these quality settings.
    MakeHDRAndMSAASettings();
    // The capabilities are global and changed further down. An ASSERT placed between here and the
    // last line would leave the test early and skip putting the value back.
    const bool deviceBefore = GetGraphicsCaps().hasDynamicResolution;
    struct Case
    {
        const char* name;
        int32_t colorScaled; // -1: no colour buffer
        int32_t depthScaled; // -1: no depth buffer
        bool stackDynamic;
        bool msaa;
        uint32_t flags;
    };
    // The two flag values differ in bit 0x400, set in the rows where the stack scales;
    // multisampling leaves them alone. A colour buffer decides first, then a depth buffer, then
    // the stack's own flag. In the fourth row the unscaled colour buffer gives 0x86 although depth
    // buffer and stack both ask for scaling.
    const Case cases[] = {
        {"the stack's own flag", -1, -1, true, true, 0x486u},
        {"nothing scales", -1, -1, false, false, 0x86u},
        {"a scaled colour buffer", 1, 0, false, false, 0x486u},
        {"the colour buffer decides before the stack", 0, 1, true, false, 0x86u},
        {"a scaled depth buffer", -1, 1, false, false, 0x486u},
        {"an unscaled depth buffer", -1, 0, true, false, 0x86u},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RenderSurfaceBase color;
        RenderSurfaceBase depth;
        color.flags = c.colorScaled == 1 ? kSurfaceDynamicScale : 0u;
        depth.flags = c.depthScaled == 1 ? kSurfaceDynamicScale : 0u;
        CameraStack stack;
        stack.hdr = true;
        stack.msaa = c.msaa;
        stack.needsIntermediate = true;
        stack.dynamicResolution = c.stackDynamic;
        // A missing buffer is passed as null and not as an unscaled surface: null hands the
        // decision on, an unscaled surface settles it as no.
        stack.targetInfo.colorBuffers[0] = c.colorScaled >= 0 ? &color : nullptr;
        stack.targetInfo.depthBuffer = c.depthScaled >= 0 ? &depth : nullptr;
        CameraStackRenderingState state;
        state.SetupFromStack(stack, true);
        EXPECT_EQ(state.UsesDynamicResolution(), c.flags == 0x486u);
        const RenderTextureDesc desc = state.GetIntermediateDesc();
        EXPECT_EQ(desc.flags, c.flags);
        EXPECT_EQ(desc.width, -1);
        EXPECT_EQ(desc.height, -1);
        EXPECT_EQ(desc.antiAliasing, c.msaa ? 2 : 1);
        EXPECT_EQ(desc.colorFormat, GetCameraTargetTextureFormat(true, false, 1u));
        EXPECT_EQ(desc.depthFormat, 2);
        EXPECT_EQ(desc.dimension, 2);
        EXPECT_EQ(desc.volumeDepth, 1);
        EXPECT_EQ(desc.usage, 0);
    }

    // A target texture scales only when it asks to and the device can.
    RenderTexture* target = MakeRenderTexture(64, 64);
    target->SetUseDynamicScale(true);
    // The texture asks for scaling in both rounds, so the device capability alone changes the
    // result.
    for (const bool deviceCan : {true, false})
    {
        GetGraphicsCaps().hasDynamicResolution = deviceCan;
        CameraStack stack;
        stack.targetInfo.targetTexture = target;
        CameraStackRenderingState state;
        state.SetupFromStack(stack, true);
        EXPECT_EQ(state.UsesDynamicResolution(), deviceCan);
    }
    GetGraphicsCaps().hasDynamicResolution = deviceBefore;
}
