/*
 * Tests the shared behaviour of a graphics device through a recording device, which logs its
 * back-end calls by name and keeps buffer contents in memory. Most tests build a fresh device,
 * drive it through its setters and read the result back from the built-in parameter block, the
 * render state, the surface records or the call counts. Capabilities, the dynamic resolution
 * registry, the clock, the VR device and the texture ID map live outside the device, so a test
 * that changes one has to put it back. The fixture does this for the first two, and the tests
 * handle the others themselves.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "gfx/GfxTestSupport.h"
#include "gfx/caches/TextureIdMap.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/dynres/DynamicResolutionRegistry.h"
#include "gfx/recording/GfxDeviceRecording.h"
#include "objects/modules/ModuleInterfaces.h"
#include "player/endofframe/EndOfFrameCallbacks.h"
#include "player/platform/PlatformClock.h"
#include "support/LogCapture.h"

namespace
{
// Capabilities are reset on both sides of a test: before it so that it starts from defaults, and
// after it so that a flag such as `usesReversedDepth` does not leak into a later test.
class GfxDeviceBaseTest : public testing::Test
{
protected:
    void SetUp() override { ResetGraphicsCaps(); }
    void TearDown() override
    {
        ResetGraphicsCaps();
        DestroyDynamicResolutionRegistry();
    }
};

// Makes `color` a surface of the given size and the device's one render target; gives the
// set-up it bound.
RenderTargetSetup BindTheOnlyColorTarget(GfxDevice& device, RenderSurfaceBase& color, int width, int height)
{
    color.width = width;
    color.height = height;
    RenderTargetSetup setup;
    // The set-up stores the address of `color`, so the caller's surface must outlive both the
    // returned set-up and the binding in the device.
    setup.color[0] = &color;
    setup.colorCount = 1;
    device.SetRenderTargets(setup);
    return setup;
}

// Field of view and aspect are fixed, so two calls with the same near and far give equal matrices.
// Tests rely on this to call it again for the expected value rather than keep a copy.
Matrix4x4f Perspective(float zNear, float zFar)
{
    Matrix4x4f m;
    m.SetPerspective(60.0f, 1.5f, zNear, zFar);
    return m;
}

// Depth after the perspective divide of a point on the view axis at distance d.
float ProjectedDepth(const Matrix4x4f& m, float d)
{
    // The view looks down negative z, so the point is (0, 0, -d, 1). With x and y zero, only
    // columns 2 and 3 contribute to z and w.
    const float z = m.Get(2, 2) * -d + m.Get(2, 3);
    const float w = m.Get(3, 2) * -d + m.Get(3, 3);
    return z / w;
}

// The cast is unchecked: it is valid only for buffers created by a `GfxDeviceRecording`.
const RecordingGfxBuffer* AsRecorded(const GfxBuffer* buffer)
{
    return static_cast<const RecordingGfxBuffer*>(buffer);
}
}

TEST_F(GfxDeviceBaseTest, TheConstructorFillsTheBuiltinBlockRenderStateAndStatistics)
{
    GfxDeviceRecording device;
    const BuiltinShaderParamValues& builtins = device.GetBuiltinParamValues();
    for (int i = 0; i < kBuiltinVectorParamCount; ++i)
    {
        // Vectors 8 to 15 start as (1, 0, 0, 0) and the rest as zero. The range includes index 9,
        // which the name tests list as glstate_light1_position.
        const float x = (i >= 8 && i <= 15) ? 1.0f : 0.0f;
        EXPECT_EQ(builtins.vectors[i], Vector4f(x, 0.0f, 0.0f, 0.0f)) << "vector " << i;
    }
    Matrix4x4f zero;
    // A default-constructed `Matrix4x4f` is the identity, as later tests use it, so the zero
    // matrix has to be asked for.
    zero.SetZero();
    for (int i = 0; i < kBuiltinMatrixParamCount; ++i)
        EXPECT_EQ(std::memcmp(&builtins.matrices[i], &zero, sizeof(zero)), 0) << "matrix " << i;
    // The bytes are compared as one block, so the order of these six values is part of the check.
    const int32_t texEnv[6] = {0, 0, 1, 0, 0, -1};
    for (int i = 0; i < kBuiltinTexEnvParamCount; ++i)
        EXPECT_EQ(std::memcmp(builtins.texEnvs[i].values, texEnv, sizeof(texEnv)), 0) << "texture " << i;

    const GfxDeviceRenderState& state = device.GetRenderState();
    EXPECT_EQ(state.mipLevel, 0);
    EXPECT_EQ(state.cubemapFace, -1);
    EXPECT_EQ(state.depthSlice, 0);
    EXPECT_EQ(state.singlePassStereo, 0);
    // 3 sets both bits of the eye mask, 1 for the left eye and 2 for the right, so neither eye is
    // excluded at the start.
    EXPECT_EQ(state.stereoActiveEye, 3);
    EXPECT_FALSE(state.invertProjection);
    EXPECT_FALSE(state.reverseCulling);
    EXPECT_EQ(state.forceCullMode, -1);
    EXPECT_EQ(state.depthBias, 0.0f);
    EXPECT_EQ(state.slopeDepthBias, 0.0f);
    EXPECT_TRUE(state.renderStateDirty);

    // The live and the saved statistics must both start with these settings, so a restore made
    // before the first save does not bring back unset values.
    const int32_t settings[7] = {64, 64, 4, 4, 4, 49152, 0};
    EXPECT_EQ(std::memcmp(device.GetFrameStats().settingsValues, settings, sizeof(settings)), 0);
    EXPECT_EQ(std::memcmp(device.GetSavedFrameStats().settingsValues, settings, sizeof(settings)), 0);
}

TEST_F(GfxDeviceBaseTest, InvertingTheProjectionTwiceFlipsOnceAndTurningItOffRestoresItExactly)
{
    GfxDeviceRecording device;
    device.SetProjectionMatrix(Perspective(0.3f, 1000.0f));
    // Must be a copy: the device's own matrix is changed by the calls below, and a reference would
    // change with it.
    const Matrix4x4f original = device.GetDeviceProjectionMatrix();
    device.SetInvertProjectionMatrix(true);
    // A second call with the same value must do nothing. If each call simply negated the row, two
    // of them would cancel out and the checks below would see the original signs.
    device.SetInvertProjectionMatrix(true);
    const Matrix4x4f& inverted = device.GetDeviceProjectionMatrix();
    // Exact equality is right here, because changing the sign of a float does not round.
    EXPECT_EQ(inverted.Get(1, 1), -original.Get(1, 1));
    EXPECT_EQ(inverted.Get(1, 3), -original.Get(1, 3));
    EXPECT_EQ(inverted.Get(0, 0), original.Get(0, 0));
    EXPECT_EQ(device.GetBuiltinParamValues().vectors[kShaderVecProjectionParams].x, -1.0f);
    EXPECT_TRUE(device.GetMatrixChangedFlags() & kGfxProjectionMatrixChanged);
    device.SetInvertProjectionMatrix(false);
    // A byte comparison is stricter than `==`: a zero that came back as negative zero would fail
    // it.
    EXPECT_EQ(std::memcmp(&device.GetDeviceProjectionMatrix(), &original, sizeof(original)), 0);
    EXPECT_EQ(device.GetBuiltinParamValues().vectors[kShaderVecProjectionParams].x, 1.0f);
    // The view-projection follows.
    Matrix4x4f expected;
    // Projection comes first, then view. The byte comparison also needs the same operand order as
    // the device uses, since another order gives a different product.
    MultiplyMatrices4x4(device.GetDeviceProjectionMatrix(), device.GetViewMatrix(), expected);
    EXPECT_EQ(std::memcmp(&device.GetBuiltinParamValues().matrices[kShaderMatViewProj], &expected, sizeof(expected)), 0);
}

TEST_F(GfxDeviceBaseTest, TheDeviceProjectionMapsNearAndFarIntoTheZeroToOneRange)
{
    struct Case
    {
        bool reversed;
        float nearDepth;
        float farDepth;
    };
    for (const Case& c : {Case{false, 0.0f, 1.0f}, Case{true, 1.0f, 0.0f}})
    {
        // Set before the device is built, so the flag is in place for the constructor as well as
        // for the conversion.
        GetGraphicsCaps().usesReversedDepth = c.reversed;
        GfxDeviceRecording device;
        Matrix4x4f m = Perspective(0.5f, 200.0f);
        device.CalculateDeviceProjectionMatrix(m, false, false);
        // With normal depth the near plane at 0.5 maps to 0 and the far plane at 200 to 1;
        // reversed depth swaps the two. The tolerance allows for rounding in the matrix and the
        // divide.
        EXPECT_NEAR(ProjectedDepth(m, 0.5f), c.nearDepth, 1e-5f) << "reversed " << c.reversed;
        EXPECT_NEAR(ProjectedDepth(m, 200.0f), c.farDepth, 1e-5f) << "reversed " << c.reversed;

        // A clip space with depth from -w to w keeps the matrix; reversed depth negates row 2.
        Matrix4x4f gl = Perspective(0.5f, 200.0f);
        // The second argument selects the -w to w clip space and the third asks for inversion. The
        // next check shows that inversion has no effect on row 1 in this clip space.
        device.CalculateDeviceProjectionMatrix(gl, true, true);
        EXPECT_EQ(gl.Get(1, 1), Perspective(0.5f, 200.0f).Get(1, 1));
        EXPECT_EQ(gl.Get(2, 2), (c.reversed ? -1.0f : 1.0f) * Perspective(0.5f, 200.0f).Get(2, 2));
    }
    // The invert flag negates row 1 for the zero-to-one clip space.
    GfxDeviceRecording device;
    // `usesReversedDepth` is still true from the last pass of the loop. That affects row 2, while
    // the check below reads row 1 only.
    Matrix4x4f flipped = Perspective(0.5f, 200.0f);
    device.CalculateDeviceProjectionMatrix(flipped, false, true);
    EXPECT_EQ(flipped.Get(1, 1), -Perspective(0.5f, 200.0f).Get(1, 1));
}

TEST_F(GfxDeviceBaseTest, SetViewMatrixKeepsItsInverseResetsTheWorldAndRecomputesViewProjection)
{
    GfxDeviceRecording device;
    device.SetProjectionMatrix(Perspective(1.0f, 10.0f));
    Matrix4x4f world;
    world.SetTranslate(Vector3f(3.0f, 0.0f, 0.0f));
    // A world matrix other than the identity is set first, otherwise the reset done by
    // `SetViewMatrix` could not be noticed.
    device.SetWorldMatrix(world);
    Matrix4x4f view;
    view.SetTranslate(Vector3f(0.0f, 0.0f, -5.0f));
    device.SetViewMatrix(view);
    // Points into the device's own block, so it shows the current values without another call.
    const Matrix4x4f* matrices = device.GetBuiltinParamValues().matrices;
    Matrix4x4f product;
    MultiplyMatrices4x4(view, matrices[kShaderMatInvView], product);
    // The view multiplied by its stored inverse must give the identity, which is what a default
    // `Matrix4x4f` holds.
    EXPECT_TRUE(product.CompareApproximately(Matrix4x4f()));
    EXPECT_TRUE(device.GetWorldMatrix().CompareApproximately(Matrix4x4f()));
    MultiplyMatrices4x4(matrices[kShaderMatProj], view, product);
    EXPECT_TRUE(matrices[kShaderMatViewProj].CompareApproximately(product));
    EXPECT_TRUE(device.GetMatrixChangedFlags() & kGfxViewMatrixChanged);
    // This getter returns the projection as the caller passed it in, not the form converted for
    // the device's clip space.
    EXPECT_TRUE(device.GetProjectionMatrix().CompareApproximately(Perspective(1.0f, 10.0f)));

    device.SetWorldMatrix(world);
    Matrix4x4f worldView;
    MultiplyMatrices4x4(view, world, worldView);
    EXPECT_TRUE(device.GetWorldViewMatrix().CompareApproximately(worldView));
}

TEST_F(GfxDeviceBaseTest, DefaultVertexBuffersGrowInPowersOfTwoWithTheirElementBytes)
{
    GfxDeviceRecording device;
    uint32_t stride = 0;
    // A request for 0 elements still gives a buffer with one. The stride is 28 because an element
    // is seven floats: a three-part normal and a four-part tangent.
    GfxBuffer* first = device.GetDefaultVertexBuffer(kDefaultVertexBufferNormalTangent, 0, &stride);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(stride, 28u);
    EXPECT_EQ(first->GetDesc().size, 28u);
    const float normalTangent[7] = {0.0f, 0.0f, -1.0f, 1.0f, 0.0f, 0.0f, -1.0f};
    EXPECT_EQ(std::memcmp(AsRecorded(first)->data.data(), normalTangent, 28), 0);
    // One element already fits, so the same buffer must come back instead of a new one.
    EXPECT_EQ(device.GetDefaultVertexBuffer(kDefaultVertexBufferNormalTangent, 1, &stride), first);

    device.ClearCalls();
    // 5 elements round up to 8, so the buffer becomes 8 * 28 = 224 bytes. The old one is deleted
    // in the process, so `first` must not be used after this call.
    GfxBuffer* grown = device.GetDefaultVertexBuffer(kDefaultVertexBufferNormalTangent, 5, &stride);
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(grown->GetDesc().size, 8u * 28u);
    EXPECT_EQ(device.CountCalls("DeleteBuffer"), 1u);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(std::memcmp(AsRecorded(grown)->data.data() + i * 28, normalTangent, 28), 0) << "element " << i;

    GfxBuffer* colors = device.GetDefaultVertexBuffer(kDefaultVertexBufferColorsAndCoords, 3, &stride);
    ASSERT_NE(colors, nullptr);
    EXPECT_EQ(stride, 16u);
    EXPECT_EQ(colors->GetDesc().size, 4u * 16u);
    const uint8_t colorBytes[16] = {0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0x00,
                                    0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00};
    // 3 elements round up to 4, and offset 48 is 3 * 16, the start of the last one. Checking there
    // shows that the fill reaches the rounded-up end and not just the requested count.
    EXPECT_EQ(std::memcmp(AsRecorded(colors)->data.data() + 48, colorBytes, 16), 0);

    // A large request assembles its data off the stack.
    GfxBuffer* large = device.GetDefaultVertexBuffer(kDefaultVertexBufferColorsAndCoords, 1000, &stride);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(large->GetDesc().size, 1024u * 16u);
    // 1000 rounds up to 1024, so the last element starts at 1023 * 16 = 16368.
    EXPECT_EQ(std::memcmp(AsRecorded(large)->data.data() + 1023 * 16, colorBytes, 16), 0);

    // With the capability asking for fixed default buffers the existing one comes back as is.
    GetGraphicsCaps().requiresDefaultVertexBuffers = true;
    EXPECT_EQ(device.GetDefaultVertexBuffer(kDefaultVertexBufferNormalTangent, 100, &stride), grown);
}

TEST_F(GfxDeviceBaseTest, ShaderCapabilityLevelsFollowTheFeatureBits)
{
    struct Case
    {
        uint32_t mask;
        int32_t level;
    };
    // An empty mask gives 30, not the lowest level. From 0x21, which gives 25, a single added bit
    // raises the level: 0x400 to 35, 0x1000 to 40, 0x4000 to 45 and 0x20000 to 46. 0x40000 gives
    // 50 even with no other bit set.
    const Case cases[] = {
        {0x0, 30},      {0x1, 20},      {0x21, 25},   {0x31, 30},    {0xE3, 30},    {0xFF7, 35},
        {0xCFF7, 45},   {0x1FF7, 40},   {0x3DFF7, 50}, {0x31FF7, 46}, {0x40000, 50}, {0x21 | 0x400, 35},
        {0x21 | 0x1000, 40}, {0x21 | 0x4000, 45}, {0x21 | 0x20000, 46},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GfxDevice::GetShaderCapabilityLevel(c.mask), c.level) << std::hex << c.mask;
}

TEST_F(GfxDeviceBaseTest, FitRectPreservingAspectCentresTheLargestFittingRectangle)
{
    struct Case
    {
        int32_t sw, sh, tw, th;
        RectInt expected;
    };
    // For 16:9 in 100x100 the width fills the target, the height is 100 * 9 / 16 = 56.25, cut to
    // 56, and the top margin is (100 - 56) / 2 = 22. A zero in the source size, or an empty
    // target, gives the empty rectangle, which also keeps a zero source size from being divided
    // by.
    const Case cases[] = {
        {16, 9, 100, 100, RectInt(0, 22, 100, 56)},
        {9, 16, 100, 100, RectInt(22, 0, 56, 100)},
        {100, 100, 50, 80, RectInt(0, 15, 50, 50)},
        {0, 9, 100, 100, RectInt()},
        {16, 0, 100, 100, RectInt()},
        {0, 0, 100, 100, RectInt()},
        {16, 9, 0, 0, RectInt()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GfxDevice::FitRectPreservingAspect(c.sw, c.sh, c.tw, c.th), c.expected)
            << c.sw << "x" << c.sh << " in " << c.tw << "x" << c.th;
}

TEST_F(GfxDeviceBaseTest, SurfacesFollowDynamicResolutionUnlessTheirStorageFailed)
{
    GfxDeviceRecording device;
    DynamicResolutionRegistry& registry = GetDynamicResolutionRegistry();
    // With storage available, the dynamic-scale flag is what gets a colour surface into the
    // registry.
    RenderSurfaceBase* scaled = device.CreateRenderColorSurface(TextureID(1), 64, 32, 1, 1, kTexDim2D, 0,
                                                                kSurfaceDynamicScale);
    EXPECT_EQ(scaled->flags & kSurfaceNoStorage, 0u);
    EXPECT_TRUE(registry.IsRegistered(scaled));
    EXPECT_EQ(scaled->colorSurface, 1);
    EXPECT_EQ(scaled->samples, 1);
    EXPECT_EQ(scaled->textureID, TextureID(1));

    RenderSurfaceBase* depthExtra = device.CreateRenderDepthSurface(TextureID(2), 64, 32, 1, 1, kTexDim2D, 0,
                                                                    kSurfaceDynamicScale | kSurfaceNoDepth);
    // The same scale flag is not enough for a depth surface that also carries `kSurfaceNoDepth`;
    // it stays out of the registry.
    EXPECT_FALSE(registry.IsRegistered(depthExtra));
    EXPECT_EQ(depthExtra->colorSurface, 0);

    device.SetFailStorage(true);
    // When storage fails, a record still comes back, marked with `kSurfaceNoStorage`. The caller
    // owns it and has to destroy it like the others.
    RenderSurfaceBase* failed = device.CreateRenderColorSurface(TextureID(3), 64, 32, 1, 1, kTexDim2D, 0,
                                                                kSurfaceDynamicScale);
    EXPECT_EQ(failed->flags & kSurfaceNoStorage, kSurfaceNoStorage);
    EXPECT_FALSE(registry.IsRegistered(failed));
    device.SetFailStorage(false);

    // The alias takes over the size of its source but has its own texture ID and its own registry
    // entry, so it stays registered after the source is destroyed.
    RenderSurfaceBase* alias = device.CreateRenderSurfaceAlias(TextureID(4), scaled);
    EXPECT_EQ(alias->textureID, TextureID(4));
    EXPECT_EQ(alias->width, 64);
    EXPECT_TRUE(registry.IsRegistered(alias));
    EXPECT_EQ(device.CountCalls("UpdateSurfaceTexture"), 1u);

    device.DestroyRenderSurface(scaled);
    // `DestroyRenderSurface` takes the pointer by reference and clears it, so the caller is not
    // left with a stale one.
    EXPECT_EQ(scaled, nullptr);
    EXPECT_EQ(registry.GetSurfaceCount(), 1u);
    device.DestroyRenderSurface(alias);
    device.DestroyRenderSurface(depthExtra);
    device.DestroyRenderSurface(failed);
    EXPECT_EQ(registry.GetSurfaceCount(), 0u);
    // Four surfaces were destroyed, and the one whose storage failed counts too: its back-end
    // destroy call is made all the same.
    EXPECT_EQ(device.CountCalls("DestroyRenderSurfaceStorage"), 4u);
}

TEST_F(GfxDeviceBaseTest, MemorylessSurfacesStartWithDontCareActionsWhereSupported)
{
    GfxDeviceRecording device;
    RenderSurfaceBase* plain = device.CreateRenderColorSurface(TextureID(1), 8, 8, 1, 1, kTexDim2D, 0, kSurfaceMemoryless);
    // Without the capability the memoryless flag leaves the load action at 0.
    EXPECT_EQ(plain->loadAction, 0);
    // Changed after the device was built: the capability is read when a surface is created, so the
    // next surface already follows it.
    GetGraphicsCaps().hasMemorylessTargets = true;
    RenderSurfaceBase* memoryless = device.CreateRenderDepthSurface(TextureID(2), 8, 8, 1, 1, kTexDim2D, 0, kSurfaceMemoryless);
    EXPECT_EQ(memoryless->loadAction, 2);
    EXPECT_EQ(memoryless->storeAction, 3);
    device.DestroyRenderSurface(plain);
    device.DestroyRenderSurface(memoryless);
}

TEST_F(GfxDeviceBaseTest, TheBackBufferSurvivesDestroyRenderSurface)
{
    GfxDeviceRecording device;
    // Must come before the allocations below, which take their record sizes from it.
    device.SetRenderSurfaceRecordSize(72, 64);
    // The display's records have the back end's record size.
    RenderSurfaceBase& color = *device.AllocRenderSurface(true);
    color.width = 640;
    color.height = 480;
    RenderSurfaceBase& depth = *device.AllocRenderSurface(false);
    depth.width = 640;
    device.SetBackBufferColorDepthSurface(&color, &depth);
    RenderSurfaceBase* backBuffer = device.GetBackBufferColorSurface();
    ASSERT_NE(backBuffer, nullptr);
    // The device keeps a record of its own and copies the contents in, so the width matches while
    // the address differs.
    EXPECT_NE(backBuffer, &color);
    EXPECT_EQ(backBuffer->width, 640);
    EXPECT_EQ(backBuffer->backBuffer, 1);
    EXPECT_EQ(device.GetBackBufferDepthSurface()->backBuffer, 1);

    device.ClearCalls();
    // A separate variable is passed because the call takes a reference and clears the pointer of
    // an ordinary surface. For the back buffer it must stay as it was.
    RenderSurfaceBase* pointer = backBuffer;
    device.DestroyRenderSurface(pointer);
    EXPECT_EQ(pointer, backBuffer);
    EXPECT_EQ(device.CountCalls("DestroyRenderSurfaceStorage"), 0u);
    EXPECT_EQ(device.GetBackBufferColorSurface()->width, 640);

    // A null surface is accepted and causes no storage call.
    RenderSurfaceBase* none = nullptr;
    device.DestroyRenderSurface(none);
    EXPECT_EQ(device.CountCalls("DestroyRenderSurfaceStorage"), 0u);

    // Rectangles flip inside back-buffer surfaces only.
    EXPECT_EQ(GfxDevice::FlipRectForSurface(backBuffer, RectInt(10, 20, 100, 50)), RectInt(10, 410, 100, 50));
    // The flip is y = surface height - y - height. The case above gives 480 - 20 - 50 = 410. Here
    // 480 - 450 - 100 = -70 is raised to 0, and the height stays 100.
    EXPECT_EQ(GfxDevice::FlipRectForSurface(backBuffer, RectInt(0, 450, 10, 100)), RectInt(0, 0, 10, 100));
    // This surface has the same height but is not marked as a back buffer, so its rectangle comes
    // back unchanged.
    EXPECT_EQ(GfxDevice::FlipRectForSurface(&color, RectInt(10, 20, 100, 50)), RectInt(10, 20, 100, 50));
    // The device copied these two records, so the test still owns them and frees them itself.
    device.DeallocRenderSurface(&color);
    device.DeallocRenderSurface(&depth);
}

TEST_F(GfxDeviceBaseTest, ReloadingResourcesAsksTheTextureSideAndRefusesShaders)
{
    RecordingGfxServices services;
    GfxDeviceRecording device;
    LogCapture capture;
    device.ReloadResources(kGfxReloadTextures | kGfxReloadShaders | kGfxReloadRenderTextures);
    // The order matters to the check: the back buffer is made active before the render textures
    // are refreshed.
    EXPECT_EQ(services.events,
              (std::vector<std::string>{"ReloadAllTextures", "SetBackBufferActive", "RefreshAllRenderTextures"}));
    EXPECT_TRUE(capture.Contains("Cannot reload shaders on this platform"));
    // Exactly one message, of level 0, is expected: refusing the shaders must not stop the texture
    // reloads or log anything more.
    EXPECT_EQ(capture.Levels(), (std::vector<int>{0}));
}

TEST_F(GfxDeviceBaseTest, ViewportCoversTheTargetAtItsMipLevel)
{
    GfxDeviceRecording device;
    RenderSurfaceBase color;
    RenderTargetSetup setup = BindTheOnlyColorTarget(device, color, 256, 128);
    EXPECT_TRUE(device.ViewportCoversRenderTarget(RectInt(0, 0, 256, 128)));
    // Shifted right by one, the viewport leaves column 0 uncovered, even though it is as wide as
    // the target.
    EXPECT_FALSE(device.ViewportCoversRenderTarget(RectInt(1, 0, 256, 128)));
    EXPECT_FALSE(device.ViewportCoversRenderTarget(RectInt(0, 0, 255, 128)));
    // At mip level 8 the width is 256 >> 8 = 1, while 128 >> 8 = 0 has to be raised to 1. Without
    // that lower limit the target would have no height.
    setup.mipLevel = 8;
    device.SetRenderTargets(setup);
    EXPECT_TRUE(device.ViewportCoversRenderTarget(RectInt(0, 0, 1, 1)));
}

TEST_F(GfxDeviceBaseTest, AVRDeviceThatAnswersTheClearDecidesForTheViewport)
{
    // Answers only for viewports at the origin, and then the opposite of the target rule.
    class ClearingVRDevice : public IVRDevice
    {
    public:
        // The return value says whether the device answered at all; `covers` has a meaning only
        // when it is true.
        bool AnswersViewportClear(int32_t x, int32_t y, int32_t width, int32_t, bool& covers) override
        {
            ++asked;
            if (x != 0 || y != 0)
                return false;
            // For the 256-wide target this is the reverse of the normal rule, so a result that
            // ignored the VR device would fail.
            covers = width != 256;
            return true;
        }
        int asked = 0;
    };
    GfxDeviceRecording device;
    RenderSurfaceBase color;
    BindTheOnlyColorTarget(device, color, 256, 128);
    ClearingVRDevice vr;
    // A pointer to a local object goes into process-wide state, so it must be cleared before the
    // test ends.
    SetIVRDevice(&vr);
    struct Case
    {
        RectInt viewport;
        bool covers;
    };
    const Case cases[] = {
        {RectInt(0, 0, 256, 128), false}, // the device's answer
        {RectInt(0, 0, 100, 50), true},   // the device's answer
        {RectInt(1, 0, 256, 128), false}, // not answered: the target rule
    };
    for (const Case& c : cases)
        EXPECT_EQ(device.ViewportCoversRenderTarget(c.viewport), c.covers) << c.viewport.x << " " << c.viewport.width;
    // The device is asked for each of the three viewports, including the one it declines.
    EXPECT_EQ(vr.asked, 3);
    SetIVRDevice(nullptr);
    EXPECT_TRUE(device.ViewportCoversRenderTarget(RectInt(0, 0, 256, 128)));
}

TEST_F(GfxDeviceBaseTest, StateSnapshotsCarryTheBuiltinsTransformsAndRenderState)
{
    GfxDeviceRecording source;
    Matrix4x4f world;
    world.SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));
    source.SetWorldMatrix(world);
    source.SetGlobalDepthBias(2.0f, 3.0f);
    source.SetStereoActiveEye(kStereoActiveEyeLeft);
    // Written straight into the block rather than through a setter, to show that the copy takes
    // the block as it stands.
    source.GetBuiltinParamValues().vectors[40] = Vector4f(1, 2, 3, 4);

    GfxDeviceRecording copy;
    copy.CopyStateFrom(source);
    EXPECT_TRUE(copy.GetWorldMatrix().CompareApproximately(world));
    float bias = 0, slope = 0;
    copy.GetGlobalDepthBias(bias, slope);
    EXPECT_EQ(bias, 2.0f);
    EXPECT_EQ(slope, 3.0f);
    EXPECT_EQ(copy.GetStereoActiveEye(), kStereoActiveEyeLeft);
    EXPECT_EQ(copy.GetBuiltinParamValues().vectors[40], Vector4f(1, 2, 3, 4));

    GfxDeviceStateSnapshot snapshot;
    copy.SaveState(snapshot);
    // Both values are changed after the save, so the checks below pass only if the restore really
    // writes them back.
    copy.SetGlobalDepthBias(0.0f, 0.0f);
    copy.SetWorldMatrix(Matrix4x4f());
    copy.RestoreState(snapshot);
    copy.GetGlobalDepthBias(bias, slope);
    EXPECT_EQ(bias, 2.0f);
    EXPECT_TRUE(copy.GetWorldMatrix().CompareApproximately(world));
}

TEST_F(GfxDeviceBaseTest, FrameStatisticsResetSaveRestoreAndTimeTheFrame)
{
    ManualPlatformClock clock(10.0);
    // The clock is a local object, so the last line of the test has to uninstall it before it goes
    // out of scope.
    SetPlatformClock(&clock);
    GfxDeviceRecording device;
    device.GetFrameStats().draw.drawCalls = 5;
    device.GetFrameStats().settingsValues[0] = 99;
    // Adds one to `setPassCalls`, which is the 1 expected after the restore.
    device.AddSetPassCallStat();
    device.SaveDrawStats();
    device.ResetFrameStats();
    EXPECT_EQ(device.GetFrameStats().draw.drawCalls, 0);
    EXPECT_EQ(device.GetFrameStats().draw.setPassCalls, 0);
    // A reset clears the draw counters but leaves the settings values, so the 99 written above
    // stays.
    EXPECT_EQ(device.GetFrameStats().settingsValues[0], 99);
    device.RestoreDrawStats();
    EXPECT_EQ(device.GetFrameStats().draw.drawCalls, 5);
    EXPECT_EQ(device.GetFrameStats().draw.setPassCalls, 1);

    device.BeginFrameStats();
    EXPECT_TRUE(device.IsCollectingFrameStats());
    // The frame time is the clock's advance between begin and end. 0.25 is exact in binary, so the
    // subtraction adds no rounding.
    clock.Advance(0.25);
    device.EndFrameStats();
    EXPECT_FALSE(device.IsCollectingFrameStats());
    EXPECT_FLOAT_EQ(device.GetFrameStats().draw.frameTime, 0.25f);
    SetPlatformClock(nullptr);
}

TEST_F(GfxDeviceBaseTest, StereoMatricesPerEyeWithDerivedViewProjection)
{
    GfxDeviceRecording device;
    Matrix4x4f projection = Perspective(1.0f, 100.0f);
    Matrix4x4f view;
    view.SetTranslate(Vector3f(0.1f, 0.0f, -2.0f));
    // The projection goes in unconverted. The derived view-projection uses its device form, which
    // is why the expected product below converts it first.
    device.SetStereoMatrix(kStereoscopicEyeLeft, kStereoMatrixProjection, projection);
    device.SetStereoMatrix(kStereoscopicEyeLeft, kStereoMatrixView, view);

    Matrix4x4f deviceProjection = projection;
    device.CalculateDeviceProjectionMatrix(deviceProjection, false, false);
    Matrix4x4f expected;
    MultiplyMatrices4x4(deviceProjection, view, expected);
    EXPECT_TRUE(device.GetStereoMatrix(kStereoscopicEyeLeft, kStereoMatrixViewProjection).CompareApproximately(expected));
    // Mono reads the left eye's records.
    EXPECT_TRUE(device.GetStereoMatrix(kStereoscopicEyeMono, kStereoMatrixView).CompareApproximately(view));
    // Stereo is still off, so setting the left eye must leave the right eye's view at the
    // identity.
    EXPECT_TRUE(device.GetStereoMatrix(kStereoscopicEyeRight, kStereoMatrixView).CompareApproximately(Matrix4x4f()));

    LogCapture capture;
    // The view-projection is derived from the other two and cannot be set. The attempt is logged
    // and the derived value stays.
    device.SetStereoMatrix(kStereoscopicEyeLeft, kStereoMatrixViewProjection, Matrix4x4f());
    EXPECT_TRUE(device.GetStereoMatrix(kStereoscopicEyeLeft, kStereoMatrixViewProjection).CompareApproximately(expected));
    // Only the logged message matters here; the returned matrix is not used.
    device.GetStereoMatrix(kStereoscopicEyeLeft, 2);
    EXPECT_TRUE(capture.Contains("Trying to set an unsupported stereo matrix."));
    EXPECT_TRUE(capture.Contains("Trying to get an unsupported stereo matrix."));

    // Making the eye current loads its view and projection into the device.
    device.GetStereoMatrixForEye(kStereoscopicEyeLeft);
    EXPECT_TRUE(device.GetViewMatrix().CompareApproximately(view));
    EXPECT_TRUE(device.GetDeviceProjectionMatrix().CompareApproximately(deviceProjection));

    // With stereo on, view and projection go to both eyes.
    device.SetStereoEnabled(true);
    device.SetViewMatrix(view);
    EXPECT_TRUE(device.GetStereoMatrix(kStereoscopicEyeRight, kStereoMatrixView).CompareApproximately(view));

    device.SetStereoViewport(kStereoscopicEyeRight, RectInt(1, 2, 3, 4));
    EXPECT_EQ(device.GetStereoViewport(kStereoscopicEyeRight), RectInt(1, 2, 3, 4));
}

TEST_F(GfxDeviceBaseTest, StereoEyesAreEnabledByTheMaskOnlyInSideBySideStereo)
{
    GfxDeviceRecording device;
    // Outside side-by-side stereo the mask is ignored: the right eye counts as enabled although
    // the mask names only the left.
    EXPECT_TRUE(device.IsStereoEyeEnabled(kStereoscopicEyeRight, kStereoActiveEyeLeft, false));
    device.SetSinglePassStereo(kSinglePassStereoSideBySide);
    EXPECT_EQ(device.GetRenderState().singlePassStereo, kSinglePassStereoSideBySide);
    struct Case
    {
        int32_t eye, mask;
        bool swap, enabled;
    };
    // Eye 0 tests mask bit 1 and eye 1 tests bit 2; a swap exchanges the two. So eye 0 with mask 2
    // is off normally and on when swapped, and a mask of 0 turns off the eye it is tested with.
    const Case cases[] = {
        {0, 1, false, true}, {0, 2, false, false}, {1, 2, false, true}, {1, 1, false, false},
        {0, 2, true, true},  {1, 1, true, true},   {0, 3, true, true},  {1, 0, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(device.IsStereoEyeEnabled(c.eye, c.mask, c.swap), c.enabled)
            << "eye " << c.eye << " mask " << c.mask << " swap " << c.swap;
}

TEST_F(GfxDeviceBaseTest, BuffersJoinTheDevicesListAtItsHead)
{
    GfxDeviceRecording device;
    GfxBufferDesc desc;
    desc.size = 4;
    GfxBuffer* a = device.CreateBuffer(desc, nullptr);
    GfxBuffer* b = device.CreateBuffer(desc, nullptr);
    GfxBuffer* c = device.CreateBuffer(desc, nullptr);
    // The list is circular with the newest buffer at its head: c leads to b, b to a, and a back to
    // c.
    EXPECT_EQ(device.GetBufferListHead(), c);
    EXPECT_EQ(c->m_ListNext, b);
    EXPECT_EQ(b->m_ListNext, a);
    EXPECT_EQ(a->m_ListNext, c);
    device.DeleteBuffer(c);
    // Deleting the head moves it on to the next buffer, and the tail has to be relinked to the new
    // head or it would still point at the deleted one.
    EXPECT_EQ(device.GetBufferListHead(), b);
    EXPECT_EQ(a->m_ListNext, b);
    device.DeleteBuffer(a);
    // A lone buffer links to itself, so the list becomes null only when the last buffer is
    // deleted.
    EXPECT_EQ(b->m_ListNext, b);
    device.DeleteBuffer(b);
    EXPECT_EQ(device.GetBufferListHead(), nullptr);
}

TEST_F(GfxDeviceBaseTest, TextureIDsComeFromOneProcessWideCounterAndMapToNativeTextures)
{
    GfxDeviceRecording first;
    GfxDeviceRecording second;
    const TextureID a = first.AllocateTextureID();
    const TextureID b = second.AllocateTextureID();
    // The two devices draw from one counter, so their IDs do not collide in the shared texture ID
    // map.
    EXPECT_EQ(b.m_ID, a.m_ID + 1);
    const ComputeBufferID c = first.AllocateComputeBufferID();
    EXPECT_EQ(second.AllocateComputeBufferID().m_ID, c.m_ID + 1);

    // The end-of-frame callbacks are set up before the map and cleaned up after it, so they exist
    // for the map's whole life.
    InitializeEndOfFrameCallbacks();
    CreateTextureIdMap();
    first.RegisterNativeTexture(a, 0x1234);
    EXPECT_EQ(TextureIdMapGet(a), 0x1234);
    first.UnregisterNativeTexture(a);
    // 0 stands for no native texture, which is also the answer once the map is gone.
    EXPECT_EQ(TextureIdMapGet(a), 0);
    DestroyTextureIdMap();
    CleanupEndOfFrameCallbacks();

    LogCapture capture;
    // With the map destroyed, registering must log the failure and return without storing
    // anything.
    first.RegisterNativeTexture(a, 0x1234);
    EXPECT_TRUE(capture.Contains("The texture ID map does not exist: the native texture is not registered"));
    EXPECT_EQ(TextureIdMapGet(a), 0);
}
