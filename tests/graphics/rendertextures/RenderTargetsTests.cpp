// Active render targets: mip levels, automatic resolves when a multisampled target stops
// being active, the setup flags, load actions, viewports and flips, releasing the active
// texture, grabs and mip generation messages.
#include <gtest/gtest.h>

#include <vector>

#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"
#include "graphics/rendertextures/RenderTextureHooks.h"
#include "graphics/rendertextures/RenderTextureTestSupport.h"
#include "support/LogCapture.h"

namespace
{
// ASSERT macros need a function returning void, so a missing setup is recorded with EXPECT and
// replaced by an empty one. The caller can then still compare fields and fail in the normal way
// instead of reading through null.
const RenderTargetSetup& LastSetup(const RenderTextureTestDevice& device)
{
    const RenderTargetSetup* setup = device.GetLastRenderTargetSetup();
    EXPECT_NE(setup, nullptr);
    // Static because the function returns a reference, which must stay valid after the call ends.
    static RenderTargetSetup none;
    return setup != nullptr ? *setup : none;
}
} // namespace

TEST_F(RenderTextureFixture, TheMipLevelCountsOnlyOnTexturesWithMips)
{
    RenderTexture* plain = MakeRenderTexture();
    plain->SetMipMap(false);
    // Level 3 is asked of a texture without mips, so the request is dropped and the setup must
    // name level 0.
    RenderTexture::SetActive(plain, 3);
    EXPECT_EQ(LastSetup(device).mipLevel, 0);

    RenderTexture* mipped = MakeRenderTexture();
    mipped->SetMipMap(true);
    RenderTexture::SetActive(mipped, 12);
    // 256 x 256 has nine levels: 12 clamps to 8.
    EXPECT_EQ(LastSetup(device).mipLevel, 8);
    EXPECT_EQ(LastSetup(device).color[0], mipped->GetColorSurface());
    EXPECT_EQ(RenderTexture::GetActive(0), mipped);
    // The viewport is the mip's size.
    EXPECT_EQ(device.GetViewport().width, 1);

    // Null selects the back buffer. GetActive then answers null, while the device is still handed
    // a real surface, its own back buffer colour.
    RenderTexture::SetActive(nullptr);
    EXPECT_EQ(RenderTexture::GetActive(0), nullptr);
    EXPECT_EQ(LastSetup(device).color[0], device.GetBackBufferColorSurface());
    EXPECT_EQ(device.GetViewport().width, 0) << "no screen manager: an empty screen";
}

TEST_F(RenderTextureFixture, AMultisampledTargetIsResolvedWhenAnotherBecomesActiveUnlessFlag0x20)
{
    RenderTexture* samples = MakeRenderTexture();
    samples->SetAntiAliasing(4);
    RenderTexture* other = MakeRenderTexture();

    // Nothing multisampled was active before this bind, so there is nothing to resolve yet.
    RenderTexture::SetActive(samples);
    EXPECT_TRUE(device.resolves.empty());
    RenderTexture::SetActive(other);
    // The resolve happens as the target is left. The pair holds the multisampled surface as source
    // and the surface behind the texture's ID as destination.
    ASSERT_EQ(device.resolves.size(), 1u);
    EXPECT_EQ(device.resolves[0].first, samples->GetColorSurface());
    EXPECT_EQ(device.resolves[0].second, samples->GetResolvedColorSurface());

    // Leaving the single-sample texture adds no resolve. Flag 0x20 on the next switch then
    // suppresses the one that leaving the samples would cause, so the count stays at 1.
    RenderTexture::SetActive(samples);
    RenderTexture::SetActive(other, 0, -1, 0, 0x20);
    EXPECT_EQ(device.resolves.size(), 1u);
    // Staying bound: resolved only with flag 0x2.
    RenderTexture::SetActive(samples);
    RenderTexture::SetActive(samples);
    EXPECT_EQ(device.resolves.size(), 1u);
    // The target does not change here, yet flag 0x2 asks for the resolve anyway, which brings the
    // count to 2.
    RenderTexture::SetActive(samples, 0, -1, 0, 0x2);
    EXPECT_EQ(device.resolves.size(), 2u);
}

// Bits 0x10 and 0x20 pass straight through, 0x4 and 0x8 move down to 0x1 and 0x2, and 0x2 moves up
// to 0x8. Bit 0x1 has no counterpart in the setup, since it only concerns the viewport. For
// example 0x26 gives 0x20 | 0x1 | 0x8 = 0x29.
TEST_F(RenderTextureFixture, SetupFlagsFollowTheFormulaOverAllSixBits)
{
    RenderTexture* texture = MakeRenderTexture();
    for (uint32_t flags = 0; flags < 64; ++flags)
    {
        RenderTexture::SetActive(texture, 0, -1, 0, flags);
        const uint32_t expected = (flags & 0x30) | ((flags >> 2) & 0x3) | ((flags << 2) & 0x8);
        ASSERT_EQ(LastSetup(device).flags, expected) << flags;
        // The colour and depth load actions are chosen separately: 0x4 sets only the colour one
        // and 0x8 only the depth one, with 0 when the bit is clear.
        ASSERT_EQ(LastSetup(device).colorLoadAction[0], (flags & 0x4) != 0 ? 2 : 0) << flags;
        ASSERT_EQ(LastSetup(device).depthLoadAction, (flags & 0x8) != 0 ? 2 : 0) << flags;
    }
    // A pending action is taken once.
    texture->GetColorSurface()->loadAction = 1;
    texture->GetColorSurface()->storeAction = 3;
    // The first bind takes the actions stored on the surface. The second bind must find the load
    // action back at 0, or one request would affect every later frame.
    RenderTexture::SetActive(texture);
    EXPECT_EQ(LastSetup(device).colorLoadAction[0], 1);
    EXPECT_EQ(LastSetup(device).colorStoreAction[0], 3);
    RenderTexture::SetActive(texture);
    EXPECT_EQ(LastSetup(device).colorLoadAction[0], 0);
    // Memoryless surfaces keep theirs for every later bind.
    RenderSurfaceBase* color = texture->GetColorSurface();
    // Kept so that the memoryless bit can be taken off again below, leaving the surface as it was
    // made when the fixture destroys the texture.
    const uint32_t plainFlags = color->flags;
    color->flags |= kSurfaceMemoryless;
    color->loadAction = 1;
    color->storeAction = 3;
    // Two binds in a row: the first would use up the actions of an ordinary surface, so the values
    // checked afterwards prove that these persist.
    RenderTexture::SetActive(texture);
    RenderTexture::SetActive(texture);
    EXPECT_EQ(LastSetup(device).colorLoadAction[0], 1);
    EXPECT_EQ(LastSetup(device).colorStoreAction[0], 3);
    color->flags = plainFlags;
}

TEST_F(RenderTextureFixture, ViewportAndFlipFollowTheTarget)
{
    RenderTexture* texture = MakeRenderTexture(128, 64);
    // With the origin not at the bottom left, rendering into a texture needs the inverted
    // projection, while the back buffer does not. The two flip checks below depend on this
    // setting.
    GetGraphicsCaps().usesBottomLeftOrigin = false;
    device.ClearCalls();
    RenderTexture::SetActive(texture);
    EXPECT_EQ(device.GetViewport().width, 128);
    EXPECT_EQ(device.GetViewport().height, 64);
    EXPECT_TRUE(device.GetInvertProjectionMatrix());
    // Flag 0x1 keeps the viewport.
    device.SetViewport(RectInt{1, 2, 3, 4});
    // Without the flag this bind would set the viewport to 128 x 64 again. The width of 3 shows
    // that the rectangle set by hand survives.
    RenderTexture::SetActive(texture, 0, -1, 0, 0x1);
    EXPECT_EQ(device.GetViewport().width, 3);
    RenderTexture::SetActive(nullptr);
    EXPECT_FALSE(device.GetInvertProjectionMatrix());

    // Supplies the viewport in place of the target's size. The 1 x 1 answer for a texture target
    // makes a wrong screen argument visible, since the checks expect the 300 wide screen
    // rectangle.
    class Camera final : public RenderTextureCameraHooks
    {
    public:
        bool GetRenderingCameraViewport(bool screen, RenderTexture*, int32_t, int32_t, RectInt& out) override
        {
            out = screen ? RectInt{10, 20, 300, 200} : RectInt{0, 0, 1, 1};
            return true;
        }
    } camera;
    SetRenderTextureCameraHooks(&camera);
    RenderTexture::SetActive(nullptr);
    EXPECT_EQ(device.GetViewport().x, 10);
    EXPECT_EQ(device.GetViewport().width, 300);
    // The camera is a local object, so the hook must be cleared before the test returns or a later
    // bind would call through a dangling pointer.
    SetRenderTextureCameraHooks(nullptr);
}

TEST_F(RenderTextureFixture, ReleasingTheActiveTextureWarnsAndLeavesTheBackBufferActive)
{
    RenderTexture* texture = MakeRenderTexture();
    RenderTexture::SetActive(texture);
    LogCapture log;
    texture->Release();
    EXPECT_TRUE(log.Contains("Releasing render texture that is set to be RenderTexture.active!"));
    EXPECT_EQ(device.GetActiveRenderColorSurface(0), device.GetBackBufferColorSurface());
    EXPECT_FALSE(texture->IsCreated());

    // Bound only as the depth target.
    RenderTexture* depth = MakeRenderTexture();
    // SetActiveSurfaces takes surfaces, not textures, so the depth surface has to exist before it
    // can be passed.
    ASSERT_TRUE(depth->Create());
    RenderSurfaceBase* colors[1] = {nullptr};
    RenderTexture* none[1] = {nullptr};
    // The colour slot is null, so the texture is not the active one. Its release must notice the
    // depth surface by itself and log the other message.
    RenderTexture::SetActiveSurfaces(1, colors, depth->GetDepthSurface(), none, 0, -1, 0, 0);
    LogCapture depthLog;
    depth->Release();
    EXPECT_TRUE(depthLog.Contains("Releasing render texture that has a target bound as an active depth surface!"));
    EXPECT_EQ(device.GetActiveRenderDepthSurface(), device.GetBackBufferDepthSurface());

    // Destroying the active texture never leaves a dangling target.
    RenderTexture* destroyed = MakeRenderTexture();
    RenderTexture::SetActive(destroyed);
    // This texture was made last, so it is the last entry of the fixture's list. It must leave the
    // list before it is destroyed, or TearDown would destroy it a second time.
    m_Objects.pop_back();
    DestroySingleObject(destroyed);
    EXPECT_EQ(RenderTexture::GetActive(0), nullptr);
}

TEST_F(RenderTextureFixture, GrabsClampTheirRectangleAndMipGenerationExplainsRefusals)
{
    RenderTexture* texture = MakeRenderTexture();
    int32_t x = -10, y = 0, width = 300, height = 50;
    // The rectangle is changed in place through its reference arguments: x moves from -10 to 0,
    // the width of 300 is cut to the texture's 256, and the height of 50 already fits.
    ClampGrabRect(texture, x, y, width, height);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(width, 256);
    EXPECT_EQ(height, 50);
    // Only the difference is compared, so grabs counted earlier do not matter.
    const uint64_t grabs = GetRenderTextureGrabCount();
    device.ClearCalls();
    // The texture was not created beforehand. The grab makes its surfaces, which is why the
    // notices sent for it further down reach the device.
    RenderTexture::GrabPixels(texture, -10, 0, 300, 50);
    EXPECT_EQ(GetRenderTextureGrabCount(), grabs + 1);
    EXPECT_EQ(device.CountCalls("GrabIntoRenderTexture"), 1u);

    // The pool's notices reach the device only for a created texture: the pool's mask 0xE
    // names the colour, resolved colour and depth surfaces; a return names all three.
    device.ClearCalls();
    RenderTexture* uncreated = MakeRenderTexture();
    RenderTexture::NotifySurfacesTaken(uncreated, 0xE, 0, 1, 0, 1.0f);
    RenderTexture::NotifySurfacesReturned(uncreated, 0);
    EXPECT_EQ(device.CountCalls("ColorSurfaceHook") + device.CountCalls("SurfaceUpdateHook"), 0u);
    RenderTexture::NotifySurfacesTaken(texture, 0xE, 0, 1, 0, 1.0f);
    EXPECT_EQ(device.CountCalls("ColorSurfaceHook"), 1u) << "no resolved surface without samples";
    EXPECT_EQ(device.CountCalls("DepthSurfaceHook"), 1u);
    RenderTexture::NotifySurfacesReturned(texture, 0);
    // One update each for colour and depth; the resolved surface does not exist on a single-sample
    // texture.
    EXPECT_EQ(device.CountCalls("SurfaceUpdateHook"), 2u);

    // Bound to a sheet's texture property with scale (1, 1) and offset (0, 0).
    ShaderPropertySheet sheet;
    ShaderTexturePropertyName name(GetPropertyID("_GrabTexture"));
    SetRenderTextureProperty(texture, name, sheet);
    const ShaderTextureSlot* slot = sheet.FindTextureSlot(name.name);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->textureID, int32_t(texture->GetTextureID().m_ID));
    // A negative index would mean no scale and offset vector to read, so the test stops here
    // before using it.
    ASSERT_GE(slot->scaleOffsetIndex, 0);
    const Vector4f scaleOffset = sheet.GetVector(slot->scaleOffsetIndex);
    EXPECT_EQ((std::vector<float>{scaleOffset.x, scaleOffset.y, scaleOffset.z, scaleOffset.w}), (std::vector<float>{1, 1, 0, 0}));

    struct Case
    {
        bool create, mipMap, autoGenerate;
        const char* message;
    };
    // A null message marks the one row that must reach the device: created, with mips, and not
    // generating them automatically.
    const Case cases[] = {
        {false, true, false, "RenderTexture.GenerateMips failed: render texture is not rendered into yet, or does not have a color surface."},
        {true, false, false, "RenderTexture.GenerateMips failed: render texture does not have mip maps (set useMipMap to true)."},
        {true, true, true, "RenderTexture.GenerateMips failed:  mipmaps for this render texture are generated automatically (set "
                           "autoGenerateMips to false to disable that behavior)."},
        {true, true, false, nullptr},
    };
    for (const Case& c : cases)
    {
        RenderTexture* t = MakeRenderTexture();
        t->SetMipMap(c.mipMap);
        t->SetGenerateMips(c.autoGenerate);
        if (c.create)
        {
            ASSERT_TRUE(t->Create());
        }
        // Cleared after Create so that only calls made by GenerateMips itself are counted.
        device.ClearCalls();
        LogCapture log;
        t->GenerateMips();
        if (c.message != nullptr)
        {
            EXPECT_TRUE(log.Contains(c.message)) << c.message;
        }
        EXPECT_EQ(device.CountCalls("GenerateMips"), c.message == nullptr ? 1u : 0u);
    }
}
