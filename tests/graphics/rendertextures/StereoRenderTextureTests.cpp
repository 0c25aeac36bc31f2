// Stereo render textures over a recording pool: one texture for both eyes or one per eye,
// the misuse messages, and destruction giving allocated textures back.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/rendertextures/RenderTextureHooks.h"
#include "graphics/rendertextures/RenderTextureTestSupport.h"
#include "graphics/rendertextures/StereoRenderTexture.h"
#include "support/LogCapture.h"

namespace
{
// The pool installs itself as the current temporary texture pool for its own lifetime, so stereo
// textures under test must be allocated and destroyed while it is in scope.
class RecordingPool final : public TemporaryRenderTexturePool
{
public:
    explicit RecordingPool(std::vector<RenderTexture*> textures) : m_Textures(std::move(textures)) { SetTemporaryRenderTexturePool(this); }
    ~RecordingPool() override { SetTemporaryRenderTexturePool(nullptr); }
    RenderTexture* GetTempBuffer(const RenderTextureDesc&) override
    {
        // Textures go out in the order given, whatever the descriptor asks for. Once they run out
        // the result is null and handedOut stays at the list's size.
        return handedOut < m_Textures.size() ? m_Textures[handedOut++] : nullptr;
    }
    // A release is only recorded: the texture is neither destroyed nor handed out again, so later
    // allocations get the next one in the list.
    void ReleaseTempBuffer(RenderTexture* texture) override { released.push_back(texture); }

    size_t handedOut = 0;
    std::vector<RenderTexture*> released;

private:
    std::vector<RenderTexture*> m_Textures;
};
} // namespace

TEST_F(RenderTextureFixture, StereoTexturesShareOneTextureOrTakeOnePerEye)
{
    RenderTexture* first = MakeRenderTexture();
    RenderTexture* second = MakeRenderTexture();
    RenderTexture* third = MakeRenderTexture();
    RecordingPool pool({first, second, third});
    RenderTextureDesc desc;
    {
        StereoRenderTexture shared;
        EXPECT_TRUE(shared.IsEmpty());
        shared.Allocate(desc);
        EXPECT_EQ(shared.GetEyeTexture(0), first);
        EXPECT_EQ(shared.GetEyeTexture(1), first);
        LogCapture log;
        shared.Allocate(desc);
        EXPECT_TRUE(log.Contains("StereoRenderTexture already allocated."));
        // Still 1 after the second Allocate, so the refused call took nothing from the pool and
        // kept the first texture.
        EXPECT_EQ(pool.handedOut, 1u);
        EXPECT_EQ(shared.GetEyeTexture(1), first);
    }
    // Destroying an allocated object gave its texture back.
    ASSERT_EQ(pool.released.size(), 1u);
    EXPECT_EQ(pool.released[0], first);

    // With usage 1 each eye takes its own texture. The shared object used up the first one, so the
    // eyes get the second and the third.
    desc.usage = 1;
    StereoRenderTexture perEye;
    perEye.Allocate(desc);
    EXPECT_EQ(perEye.GetEyeTexture(0), second);
    EXPECT_EQ(perEye.GetEyeTexture(1), third);
    perEye.Release();
    // One release from the shared object plus one for each eye, left eye index first.
    ASSERT_EQ(pool.released.size(), 3u);
    EXPECT_EQ(pool.released[1], second);
    EXPECT_EQ(pool.released[2], third);
    EXPECT_TRUE(perEye.IsEmpty());
    EXPECT_FALSE(perEye.IsAllocated());
}

TEST_F(RenderTextureFixture, ReleasingAFreshStereoTextureIsRefusedAndDestroyingOneIsSilent)
{
    RecordingPool pool({});
    LogCapture log;
    {
        StereoRenderTexture fresh;
        fresh.Release();
        EXPECT_TRUE(log.Contains("Can't release a temp StereoRenderTexture that is not allocated."));
    }
    // The one line comes from the explicit Release. The destructor has run by now and added none.
    EXPECT_EQ(log.Lines().size(), 1u);
    EXPECT_TRUE(pool.released.empty());
}
