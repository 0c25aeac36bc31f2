// Textures the engine makes from code: filled pixel by pixel, uploaded at once, hidden; a
// refused size gives no texture.
#include <gtest/gtest.h>

#include "graphics/formats/TextureFormat.h"
#include "graphics/textures/BuiltinTextures.h"
#include "TextureTestDevice.h"

namespace
{
using BuiltinTextureTest = TextureFixture;

void Diagonal(int32_t x, int32_t y, int32_t width, int32_t, uint8_t* out) { *out = uint8_t(y * width + x); }

TEST_F(BuiltinTextureTest, ACodeMadeTextureIsFilledPixelByPixelAndUploaded)
{
    Texture2D* texture = CreateBuiltinTexture("Ramp", 4, 2, kTexFormatAlpha8, &Diagonal);
    ASSERT_NE(nullptr, texture);
    m_Objects.push_back(texture);
    EXPECT_STREQ("Ramp", texture->GetName());
    EXPECT_EQ(61u, texture->GetHideFlags());
    EXPECT_EQ(4, texture->GetDataWidth());
    EXPECT_EQ(2, texture->GetDataHeight());
    EXPECT_EQ(1, texture->GetMipCount());
    const uint8_t* bytes = texture->GetTextureData()->GetData();
    for (int32_t i = 0; i < 8; ++i)
        EXPECT_EQ(i, bytes[i]) << i;
    const TextureTestDevice::Upload* upload = device.LastUploadFor(texture->GetMainTextureID());
    ASSERT_NE(nullptr, upload);
    ASSERT_GE(upload->bytes.size(), 8u);
    EXPECT_EQ(7, upload->bytes[7]);

    LogCapture log;
    EXPECT_EQ(nullptr, CreateBuiltinTexture("Huge", 20000, 2, kTexFormatAlpha8, &Diagonal));
    EXPECT_TRUE(log.Contains("Texture has out of range width / height"));
}
} // namespace
