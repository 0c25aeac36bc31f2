// The adapters through which the kit finds where a system's output goes.
#include <gtest/gtest.h>

#include <vector>

#include "lighting/gi/TolvaGPUTexture.h"

namespace
{
// Counts its releases in an int owned by the test, which must outlive it. Release deletes the
// object, so it has to come from new.
class CountingUpdater : public Enlighten::IGpuTextureUpdater
{
public:
    explicit CountingUpdater(int& releases) : m_Releases(releases) {}
    void Release() override
    {
        // The counter is reached through a member, so it must be raised before the object deletes
        // itself.
        ++m_Releases;
        delete this;
    }
    void* GetTextureDataPointer() const override { return nullptr; }
    int32_t GetRowPitch() const override { return 0; }
    bool IsOutputFormatSupported(int32_t) const override { return false; }

private:
    int& m_Releases;
};

TEST(TolvaGPUTextureTest, TheTextureOwnsItsUpdater)
{
    EXPECT_EQ(TolvaGPUTexture::Create(nullptr), nullptr);
    int releases = 0;
    CountingUpdater* updater = new CountingUpdater(releases);
    TolvaGPUTexture* texture = TolvaGPUTexture::Create(updater);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetTextureUpdater(), updater);
    texture->Release();
    EXPECT_EQ(releases, 1);
}

TEST(TolvaGPUTextureTest, TheUpdaterDescribesARectangleOfAnAtlas)
{
    // A 16 × 8 RGBA32 atlas; the system's 4 × 2 rectangle starts at texel (6, 3).
    std::vector<uint8_t> atlas(16 * 8 * 4);
    const int32_t pitch = 16 * 4;
    // Three rows of 64 bytes plus six texels of 4 bytes put the first texel at byte 216.
    uint8_t* first = atlas.data() + 3 * pitch + 6 * 4;
    TolvaGPUTextureUpdater* updater = TolvaGPUTextureUpdater::Create(11, pitch, first, 4, 2, 1, 3);
    ASSERT_NE(updater, nullptr);
    EXPECT_EQ(updater->GetTextureDataPointer(), first);
    // The pitch is the atlas's, 16 × 4 = 64, not the rectangle's 4 × 4 = 16: stepping by 16 would
    // stay in the same atlas row.
    EXPECT_EQ(updater->GetRowPitch(), 64);
    EXPECT_TRUE(updater->IsOutputFormatSupported(11));
    EXPECT_FALSE(updater->IsOutputFormatSupported(3));
    EXPECT_EQ(updater->GetWidth(), 4);
    EXPECT_EQ(updater->GetHeight(), 2);
    EXPECT_EQ(updater->GetColorSpace(), 1);
    EXPECT_EQ(updater->GetTextureKind(), 3);
    // From here the texture owns the updater, so releasing the texture is enough.
    TolvaGPUTexture* texture = TolvaGPUTexture::Create(updater);
    texture->Release();
}
} // namespace
