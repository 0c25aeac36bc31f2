// The bridge's textures over the engine's: the placeholder, a photo's PNG decoded into a
// texture of the photo's size, and the answers for no photo, bytes that do not decode and
// sizes the texture refuses; textures are found by instance ID until destroyed.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "core/containers/dynamic_array.h"
#include "graphics/formats/TextureFormat.h"
#include "graphics/image/TextureEncoding.h"
#include "graphics/textures/Texture2D.h"
#include "shell/gamecenter/GameCenterTextures.h"
#include "support/LogCapture.h"

namespace
{
const ColorRGBA32 kRed(200, 10, 20, 255);

// A 3 x 2 PNG whose bottom-left pixel is red, the rest black.
std::string ThreeByTwoPng()
{
    Texture2D* source = NewTexture2DObject(kInstantiateOrCreateFromCodeAwakeFromLoad, kMemBaseObject);
    EXPECT_TRUE(source->InitStorage(3, 2, kTexFormatRGBA32, 0, 1, -1, 0));
    ColorRGBA32 pixels[6] = {kRed, {}, {}, {}, {}, {}};
    EXPECT_TRUE(source->SetPixels32(0, pixels, 6));
    dynamic_array<uint8_t> png(kMemTempAlloc);
    EXPECT_TRUE(source->EncodeTo(png, kTextureEncodePNG, 0));
    DestroySingleObject(source);
    return std::string(png.begin(), png.end());
}

Texture2D* Native(GameCenterTexture texture) { return dynamic_instanceID_cast<Texture2D>(texture.instanceID); }

TEST(GameCenterTextures, TheTexturesThePartsOfTheBridgeAskFor)
{
    GameCenterTextures& textures = GetEngineGameCenterTextures();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const gk::Image photo{3.9, 2.2, ThreeByTwoPng()};
    const gk::Image garbage{4, 4, "not an image"};
    const gk::Image negative{-3, 2, ThreeByTwoPng()};
    const gk::Image notANumber{nan, 2, ThreeByTwoPng()};
    struct Case
    {
        const char* name;
        std::function<GameCenterTexture()> make;
        int32_t width, height;
        const char* logged; // a line the case logs, or null for none
    };
    const Case cases[] = {
        {"placeholder", [&] { return textures.NewPlaceholder(); }, 76, 76, nullptr},
        {"photo", [&] { return textures.FromImage(&photo); }, 3, 2, nullptr},
        {"no photo", [&] { return textures.FromImage(nullptr); }, 0, 0, nullptr},
        // The decoder's 8 x 8 question mark, with its warning.
        {"bytes that do not decode", [&] { return textures.FromImage(&garbage); }, 8, 8, "LoadImage: "},
        {"negative size", [&] { return textures.FromImage(&negative); }, 0, 0, "Texture has out of range width / height"},
        {"size not a number", [&] { return textures.FromImage(&notANumber); }, 0, 0, "Texture has out of range width / height"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        const GameCenterTexture made = c.make();
        Texture2D* texture = Native(made);
        ASSERT_NE(texture, nullptr);
        EXPECT_TRUE(textures.Exists(made));
        EXPECT_EQ(texture->GetMemoryLabel().identifier, kMemBaseObject.identifier);
        EXPECT_EQ(texture->GetDataWidth(), c.width);
        EXPECT_EQ(texture->GetDataHeight(), c.height);
        EXPECT_EQ(texture->GetCreationFlags() & kTextureCreateMipMaps, 0);
        if (c.width == 76 || c.width == 3)
        {
            EXPECT_EQ(texture->GetTextureFormat(), kTexFormatARGB32);
        }
        if (c.logged != nullptr)
        {
            EXPECT_TRUE(log.Contains(c.logged)) << log.Text();
        }
        else
        {
            EXPECT_EQ(log.Text(), "");
        }
        if (c.width == 3)
        {
            ColorRGBA32 pixels[6];
            ASSERT_TRUE(texture->GetPixels32(0, pixels, 6));
            EXPECT_EQ(pixels[0], kRed);
            EXPECT_EQ(pixels[1], ColorRGBA32(0, 0, 0, 0));
        }
        DestroySingleObject(texture);
        EXPECT_FALSE(textures.Exists(made));
    }
    EXPECT_FALSE(textures.Exists(GameCenterTexture{}));
}
} // namespace
