// The temporary render texture pool: relative sizes from the current camera, reuse of
// released textures by description, the stored format code, double releases, collection by
// age and after a scene load, and the names of created textures.
#include <gtest/gtest.h>

#include "graphics/renderer/RenderBufferManager.h"
#include "objects/managers/GameManager.h"
#include "player/settings/PlayerSettings.h"
#include "graphics/rendertextures/RenderTextureHooks.h"
#include "graphics/rendertextures/RenderTextureTestSupport.h"
#include "graphics/rendertextures/StereoRenderTexture.h"
#include "support/LogCapture.h"

namespace
{
// Drives a texture pool through requests and releases, and watches which texture comes back. A
// request is first normalised (sizes resolved against the camera, sRGB dropped in a gamma project)
// and then matched against the free textures; a new one is made only when none matches. A released
// texture goes to the free list still created, and ages there until a collection destroys it.
// Tests that need a linear project, a camera or a global pool install it themselves. Each test has
// its own pool, so counts and name numbers start afresh.
class RenderBufferManagerTest : public RenderTextureFixture
{
protected:
    void TearDown() override
    {
        // The textures go before the base fixture tears down, since the pool member itself is
        // destroyed only after this method has returned.
        pool.ReleaseAll();
        RenderTextureFixture::TearDown();
    }
    static RenderTextureDesc Desc(int32_t width, int32_t height)
    {
        RenderTextureDesc desc;
        desc.width = width;
        desc.height = height;
        return desc;
    }
    RenderBufferManager pool;
};
} // namespace

TEST_F(RenderBufferManagerTest, RelativeSizesComeFromTheCurrentCamera)
{
    // A negative size divides the camera's: -2 gives 1024 / 2 = 512 and 768 / 2 = 384. Without a
    // camera there is nothing to divide, so the request fails.
    RenderTextureDesc desc = Desc(-2, -2);
    EXPECT_EQ(pool.GetTempBuffer(desc), nullptr) << "no current camera";
    FixedCameraPixelSize camera(1024, 768);
    RenderTexture* texture = pool.GetTempBuffer(desc);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetWidth(), 512);
    EXPECT_EQ(texture->GetHeight(), 384);
    // The resolved size is written back into the caller's description, so using that description
    // again asks for a fixed 512 and is no longer relative.
    EXPECT_EQ(desc.width, 512);
    // Zero takes the full camera width, 1024. For the height, 768 / 1000 would round down to 0,
    // and the result is held at 1.
    RenderTextureDesc full = Desc(0, -1000);
    RenderTexture* wide = pool.GetTempBuffer(full);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide->GetWidth(), 1024);
    EXPECT_EQ(wide->GetHeight(), 1);
    // Cubes need a real, square, power-of-two size; samples at least 1.
    RenderTextureDesc cube = Desc(0, 0);
    cube.dimension = kTexDimCUBE;
    EXPECT_EQ(pool.GetTempBuffer(cube), nullptr);
    cube = Desc(64, 32);
    cube.dimension = kTexDimCUBE;
    EXPECT_EQ(pool.GetTempBuffer(cube), nullptr);
    RenderTextureDesc none = Desc(16, 16);
    none.antiAliasing = 0;
    EXPECT_EQ(pool.GetTempBuffer(none), nullptr);
}

TEST_F(RenderBufferManagerTest, ReleasedTexturesAreReusedByMatchingDescriptions)
{
    // A linear project keeps the sRGB request, so it is part of the description.
    PlayerSettings* settings = static_cast<PlayerSettings*>(
        Object::Produce(TypeOf<PlayerSettings>(), TypeOf<PlayerSettings>(), 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(settings, nullptr);
    settings->m_ActiveColorSpace = 1;
    SetGameManagerByIndex(kPlayerSettingsIndex, settings);

    RenderTexture* first = pool.GetTempBuffer(Desc(256, 256));
    ASSERT_NE(first, nullptr);
    // The name carries a running number and the size; this is the first texture of this pool.
    EXPECT_STREQ(first->GetName(), "TempBuffer 1 256x256");
    EXPECT_TRUE(first->IsCreated());
    EXPECT_EQ(first->GetHideFlags(), 61u);
    pool.ReleaseTempBuffer(first);
    // Release keeps the surface alive, which is what makes reuse cheap. Only collection or
    // ReleaseAll gives it up.
    EXPECT_TRUE(first->IsCreated());

    struct Case
    {
        const char* name;
        uint32_t flagsToggled;
        bool reused;
    };
    const Case cases[] = {{"identical", 0, true},
                          {"differs only in the mip map flag", kRTCreateMipMap, true},
                          {"asks not to be created now", kRTCreateDeferred, true},
                          {"differs in sRGB", kRTCreateSRGB, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RenderTextureDesc desc = Desc(256, 256);
        // The flag is toggled against the default description, so each row differs from the first
        // request in that one bit at most.
        desc.flags ^= c.flagsToggled;
        RenderTexture* again = pool.GetTempBuffer(desc);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again == first, c.reused);
        // The texture's own deferred-creation flag follows each request.
        EXPECT_EQ((again->GetDesc().flags & kRTCreateDeferred) != 0, (desc.flags & kRTCreateDeferred) != 0);
        // Each row gives its texture back, so the first one is free again for the next row.
        pool.ReleaseTempBuffer(again);
    }
    // The first three rows all reused the first texture; only the sRGB row had to make a second.
    EXPECT_EQ(pool.GetCreatedCount(), 2);

    // A reused texture starts from the pool's sampler settings, whatever its last user set.
    RenderTexture* used = pool.GetTempBuffer(Desc(256, 256));
    // Two free textures of 256x256 exist by now, one of them sRGB. The checks below read the
    // first, so the pool must have picked that one.
    ASSERT_EQ(used, first);
    GLTextureSettings& changed = used->GetSettingsForWriting();
    changed.m_FilterMode = 2;
    changed.m_Aniso = 5;
    changed.m_MipBias = 0.5f;
    changed.m_WrapU = changed.m_WrapV = changed.m_WrapW = 0;
    pool.ReleaseTempBuffer(used);
    ASSERT_EQ(pool.GetTempBuffer(Desc(256, 256)), first);
    const GLTextureSettings& reset = first->GetSettings();
    EXPECT_EQ(reset.m_FilterMode, 1);
    EXPECT_EQ(reset.m_Aniso, 0);
    EXPECT_EQ(reset.m_MipBias, 0.0f);
    EXPECT_EQ(reset.m_WrapU, 1);
    EXPECT_EQ(reset.m_WrapV, 1);
    EXPECT_EQ(reset.m_WrapW, 1);
    pool.ReleaseTempBuffer(first);
    // The manager slot is emptied before the settings are destroyed, so it never points at a
    // deleted object.
    SetGameManagerByIndex(kPlayerSettingsIndex, nullptr);
    DestroySingleObject(settings);
}

TEST_F(RenderBufferManagerTest, TheParameterFormBuildsTheDescription)
{
    // A linear project, so the sRGB request of a read-write mode other than 1 is kept.
    PlayerSettings* settings = static_cast<PlayerSettings*>(
        Object::Produce(TypeOf<PlayerSettings>(), TypeOf<PlayerSettings>(), 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(settings, nullptr);
    settings->m_ActiveColorSpace = 1;
    SetGameManagerByIndex(kPlayerSettingsIndex, settings);
    struct Case
    {
        // The rows show how the bits combine: 0x02 defers creation, 0x20 selects a 2D array and
        // 0x01 a cube. With 0x23 both shape bits are set and the cube wins.
        uint32_t creationFlags;
        int32_t readWrite;
        int32_t dimension;
        uint32_t flags;
    };
    // The 2D array rows ask not to be created now (this device makes no 2D arrays).
    const Case cases[] = {
        {0x00, 1, kTexDim2D, 0x82},
        {0x00, 0, kTexDim2D, 0x82 | kRTCreateSRGB},
        {0x01, 1, kTexDimCUBE, 0x82},
        {0x22, 1, kTexDim2DArray, 0x82 | kRTCreateDeferred},
        {0x23, 1, kTexDimCUBE, 0x82 | kRTCreateDeferred},
        {0x10 | 0x04 | 0x40, 1, kTexDim2D, 0x82 | kRTCreateEnableRandomWrite | kRTCreateDepthSurfaceFlag | kRTCreateDynamicallyScalable},
        {0x02, 1, kTexDim2D, 0x82 | kRTCreateDeferred},
    };
    // Doubled before use, so the seven rows run from 8 to 512. Every size is a power of two, as
    // the cube rows require.
    int32_t size = 4;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "creation flags " << c.creationFlags << " read-write " << c.readWrite);
        // A size of its own per row, so no row reuses another's texture.
        size *= 2;
        RenderTexture* texture = pool.GetTempBufferFromParams(size, size, 1, 0, c.creationFlags, 3, c.readWrite, 0, 2, 0);
        ASSERT_NE(texture, nullptr);
        const RenderTextureDesc& made = texture->GetDesc();
        EXPECT_EQ(made.dimension, c.dimension);
        EXPECT_EQ(made.volumeDepth, 3);
        EXPECT_EQ(made.antiAliasing, 2);
        EXPECT_EQ(made.depthFormat, 1);
        EXPECT_EQ(made.shadowSamplingMode, 2);
        // Matching ignores the deferred flag, so the lookup further down could not catch a wrong
        // one. This line checks it by its effect.
        EXPECT_EQ(texture->IsCreated(), (c.flags & kRTCreateDeferred) == 0);
        pool.ReleaseTempBuffer(texture);
        // The pool kept the description it was asked for: the same request by hand finds it.
        RenderTextureDesc expected = Desc(size, size);
        expected.depthFormat = 1;
        expected.colorFormat = 0;
        expected.volumeDepth = 3;
        expected.antiAliasing = 2;
        expected.dimension = c.dimension;
        expected.flags = c.flags;
        // Getting the same texture back shows that the parameter form filled the matched fields
        // just as the description built by hand does. A difference in any of them would have made
        // a new texture.
        RenderTexture* again = pool.GetTempBuffer(expected);
        EXPECT_EQ(again, texture);
        pool.ReleaseTempBuffer(again);
    }
    // The simple form has a volume depth of 1.
    RenderTexture* simple = pool.GetTempBufferSimple(32, 32, 0, 0, 0, 1, 1, 0);
    ASSERT_NE(simple, nullptr);
    EXPECT_EQ(simple->GetDesc().volumeDepth, 1);
    pool.ReleaseTempBuffer(simple);
    SetGameManagerByIndex(kPlayerSettingsIndex, nullptr);
    DestroySingleObject(settings);
}

TEST_F(RenderBufferManagerTest, AGammaProjectDropsTheSRGBRequest)
{
    RenderTextureDesc request = Desc(64, 64);
    request.flags |= kRTCreateSRGB;
    RenderTexture* texture = pool.GetTempBuffer(request);
    ASSERT_NE(texture, nullptr);
    // The flag is cleared in the caller's own description too. The texture is stored without it,
    // so the plain request below finds the same one.
    EXPECT_EQ(request.flags & kRTCreateSRGB, 0u);
    pool.ReleaseTempBuffer(texture);
    EXPECT_EQ(pool.GetTempBuffer(Desc(64, 64)), texture);
}

TEST_F(RenderBufferManagerTest, DefaultFormatIsStoredAsSevenAndMatchedAsSeven)
{
    RenderTextureDesc desc = Desc(32, 32);
    desc.colorFormat = kRTFormatDefault;
    RenderTexture* texture = pool.GetTempBuffer(desc);
    ASSERT_NE(texture, nullptr);
    // The texture reports the device's actual format, while the pool goes on matching it by the
    // code that was asked for. That is why the resolved format, requested at the end, gets another
    // texture.
    EXPECT_EQ(texture->GetColorFormat(), device.GetDefaultRTFormat());
    pool.ReleaseTempBuffer(texture);
    RenderTextureDesc again = Desc(32, 32);
    again.colorFormat = kRTFormatDefault;
    EXPECT_EQ(pool.GetTempBuffer(again), texture);
    // The resolved code is a different description.
    pool.ReleaseTempBuffer(texture);
    RenderTextureDesc resolved = Desc(32, 32);
    resolved.colorFormat = device.GetDefaultRTFormat();
    EXPECT_NE(pool.GetTempBuffer(resolved), texture);
}

TEST_F(RenderBufferManagerTest, ASecondReleaseIsRefusedWithItsMessage)
{
    RenderTexture* texture = pool.GetTempBuffer(Desc(16, 16));
    pool.ReleaseTempBuffer(texture);
    // Starts after the first release, so the message it finds can only come from the second.
    LogCapture log;
    pool.ReleaseTempBuffer(texture);
    EXPECT_TRUE(log.Contains("Attempting to release RenderTexture that were not gotten as a temp buffer"));
    // The refused release must not add a second entry. With two, the pool could hand the same
    // texture to two users at once.
    EXPECT_EQ(pool.GetFreeCount(), 1);
    // A null release is accepted; the check is only that the call returns.
    pool.ReleaseTempBuffer(nullptr);
}

TEST_F(RenderBufferManagerTest, FreeTexturesDieAtTheSixteenthCollectionOrAfterASceneLoad)
{
    RenderTexture* texture = pool.GetTempBuffer(Desc(16, 16));
    // The ID is kept because the pointer may not be followed once the texture has been destroyed.
    // Looking the ID up answers null from then on.
    const int32_t id = texture->GetInstanceID();
    pool.ReleaseTempBuffer(texture);
    // The argument acts as an age limit in collections: with 15 the texture outlives fifteen calls
    // and goes at the sixteenth. With 0, as used further down, the first call already removes it.
    for (int i = 0; i < 15; ++i)
        pool.GarbageCollect(15);
    ASSERT_NE(InstanceIDToLoadedObject(id), nullptr) << "alive after fifteen collections";
    pool.GarbageCollect(15);
    EXPECT_EQ(InstanceIDToLoadedObject(id), nullptr);
    EXPECT_EQ(pool.GetFreeCount(), 0);

    RenderTexture* other = pool.GetTempBuffer(Desc(16, 16));
    const int32_t otherID = other->GetInstanceID();
    pool.ReleaseTempBuffer(other);
    pool.GarbageCollect(0);
    EXPECT_EQ(InstanceIDToLoadedObject(otherID), nullptr);

    // Taken textures are never collected.
    RenderTexture* taken = pool.GetTempBuffer(Desc(16, 16));
    for (int i = 0; i < 20; ++i)
        pool.GarbageCollect(0);
    EXPECT_EQ(InstanceIDToLoadedObject(taken->GetInstanceID()), taken);
}

TEST_F(RenderBufferManagerTest, StereoTexturesTakeTheirEyesFromThePool)
{
    // Stereo textures reach the pool through this global pointer. It is cleared at the end of the
    // test, because the pool is a fixture member and does not outlive the test.
    SetTemporaryRenderTexturePool(&pool);
    RenderTextureDesc desc = Desc(128, 128);
    desc.usage = 1;
    {
        // The inner scope ends the stereo texture's life before the last counts. Its destructor
        // hands both eyes back, which moves them from taken to free.
        StereoRenderTexture eyes;
        eyes.Allocate(desc);
        ASSERT_NE(eyes.GetEyeTexture(0), nullptr);
        EXPECT_NE(eyes.GetEyeTexture(0), eyes.GetEyeTexture(1));
        EXPECT_EQ(pool.GetTakenCount(), 2);
    }
    EXPECT_EQ(pool.GetTakenCount(), 0);
    EXPECT_EQ(pool.GetFreeCount(), 2);
    SetTemporaryRenderTexturePool(nullptr);
}
