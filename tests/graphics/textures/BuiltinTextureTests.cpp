// Textures the engine makes from code: filled pixel by pixel, uploaded at once, hidden; a
// refused size gives no texture.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "graphics/formats/TextureFormat.h"
#include "gfx/device/GfxDeviceServices.h"
#include "graphics/textures/BuiltinTextures.h"
#include "graphics/textures/Texture3D.h"
#include "TextureTestDevice.h"

namespace
{
using BuiltinTextureTest = TextureFixture;

// Writes the row-major pixel index, so a 4 by 2 texture holds 0 to 7 and a transposed or skipped
// pixel shows at once. It stores a single byte, which suits only a one-byte format such as the
// Alpha8 used here.
void Diagonal(int32_t x, int32_t y, int32_t width, int32_t, uint8_t* out) { *out = uint8_t(y * width + x); }

TEST_F(BuiltinTextureTest, ACodeMadeTextureIsFilledPixelByPixelAndUploaded)
{
    Texture2D* texture = CreateBuiltinTexture("Ramp", 4, 2, kTexFormatAlpha8, &Diagonal);
    ASSERT_NE(nullptr, texture);
    // Handed to the fixture before the checks, because a failing ASSERT returns early and the
    // texture would otherwise be left behind.
    m_Objects.push_back(texture);
    EXPECT_STREQ("Ramp", texture->GetName());
    EXPECT_EQ(125u, texture->GetHideFlags());
    EXPECT_EQ(4, texture->GetDataWidth());
    EXPECT_EQ(2, texture->GetDataHeight());
    EXPECT_EQ(1, texture->GetMipCount());
    const uint8_t* bytes = texture->GetTextureData()->GetData();
    for (int32_t i = 0; i < 8; ++i)
        EXPECT_EQ(i, bytes[i]) << i;
    // The bytes above are the CPU copy; this looks up what the device received. The test makes no
    // upload call of its own, so a record here proves that creation uploaded the pixels.
    const TextureTestDevice::Upload* upload = device.LastUploadFor(texture->GetMainTextureID());
    ASSERT_NE(nullptr, upload);
    // Guards the read of index 7 below, the last of the 4 * 2 one-byte pixels.
    ASSERT_GE(upload->bytes.size(), 8u);
    EXPECT_EQ(7, upload->bytes[7]);

    // Must exist before the refused call, since the message is logged during it.
    LogCapture log;
    EXPECT_EQ(nullptr, CreateBuiltinTexture("Huge", 20000, 2, kTexFormatAlpha8, &Diagonal));
    EXPECT_TRUE(log.Contains("Texture has out of range width / height"));
}
} // namespace

namespace
{
// Both cleanup loops walk this list, so a new built-in has to be added here or these tests will
// not destroy it.
const char* const kAllBuiltinNames[] = {
    "TolvaNormalMap", "TolvaWhite",       "TolvaBlack",          "TolvaRandomRotation",   "TolvaRed",
    "TolvaGrey",      "TolvaGrayscaleRamp", "TolvaHalo",         "TolvaAttenuation",      "TolvaBlackCube",
    "TolvaDefault2D", "TolvaDefault3D",   "TolvaDefault2DArray", "TolvaDefaultCubeArray", "TolvaDefaultCube",
    "TolvaDitherMask2D", "TolvaDitherMask3D", "TolvaNHxRoughness",
};

// Every device capability the built-ins ask for, unless a test takes one away; the
// built-ins are destroyed and forgotten afterwards.
class BuiltinSetTest : public TextureFixture
{
protected:
    void SetUp() override
    {
        // Runs first so that the capabilities set below are the ones in force when a test starts.
        // A test that wants fewer changes them before it calls InitializeBuiltinTextures.
        TextureFixture::SetUp();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.has3DTextures = caps.has2DArrayTextures = caps.hasCubeArrayTextures = true;
        caps.maxTextureArraySlices = 64;
        caps.maxCubeMapSize = 1024;
    }
    void TearDown() override
    {
        // The names are resolved before CleanupBuiltinTextures, which drops the references without
        // destroying the objects. A null lookup is normal: a built-in is absent when its
        // capability was taken away.
        for (const char* name : kAllBuiltinNames)
            if (Texture* texture = FindBuiltinTexture(name))
                DestroySingleObject(texture);
        CleanupBuiltinTextures();
        TextureFixture::TearDown();
    }
    // Gives the CPU pixels, or null when the texture or its data is missing. The cast is
    // unchecked, so pass only names of 2D textures; the volume dither mask is read through
    // Texture3D instead.
    const uint8_t* Pixels(const char* name)
    {
        Texture2D* texture = static_cast<Texture2D*>(FindBuiltinTexture(name));
        return texture != nullptr && texture->GetTextureData() != nullptr ? texture->GetTextureData()->GetData() : nullptr;
    }
};

TEST_F(BuiltinSetTest, EveryBuiltinTextureIsMadeOnceWithItsSizeFormatAndFlags)
{
    // A copy taken before initialization, which draws from the shared generator. Taken later, it
    // would no longer match the first rotation pixel.
    const BuiltinTextureRandom before = GetBuiltinTextureRandom();
    InitializeBuiltinTextures();
    ASSERT_TRUE(AreBuiltinTexturesInitialized());
    struct Expected
    {
        const char* name;
        int32_t width, height, dimension;
        uint32_t hideFlags;
        int32_t colorSpace;
    };
    // Dimension 2 is 2D, 3 volume, 4 cube, 5 2D array and 6 cube array. The two flag values differ
    // by one bit, 125 - 61 = 64, and that bit does not follow the dimension: the 2D dither mask
    // has 61 like the volumes and cubes.
    const Expected expected[] = {
        {"TolvaNormalMap", 4, 4, 2, 125, 0},    {"TolvaWhite", 4, 4, 2, 125, 1},        {"TolvaRandomRotation", 16, 16, 2, 125, 0},
        {"TolvaRed", 4, 4, 2, 125, 1},          {"TolvaGrayscaleRamp", 256, 2, 2, 125, 0}, {"TolvaHalo", 64, 64, 2, 125, 0},
        {"TolvaAttenuation", 1024, 1, 2, 125, 0}, {"TolvaBlackCube", 1, 1, 4, 61, 1},   {"TolvaDefault2D", 16, 16, 2, 125, 1},
        {"TolvaDefault3D", 1, 1, 3, 61, 1},     {"TolvaDefault2DArray", 1, 1, 5, 61, 1}, {"TolvaDefaultCubeArray", 1, 1, 6, 61, 1},
        {"TolvaDefaultCube", 1, 1, 4, 61, 1},   {"TolvaDitherMask2D", 4, 64, 2, 61, 0}, {"TolvaDitherMask3D", 4, 4, 3, 61, 0},
        {"TolvaNHxRoughness", 256, 64, 2, 125, 0},
    };
    for (const Expected& e : expected)
    {
        SCOPED_TRACE(e.name);
        const Texture* texture = FindBuiltinTexture(e.name);
        ASSERT_NE(texture, nullptr);
        EXPECT_STREQ(texture->GetName(), e.name);
        EXPECT_EQ(texture->GetDataWidth(), e.width);
        EXPECT_EQ(texture->GetDataHeight(), e.height);
        EXPECT_EQ(texture->GetDimension(), e.dimension);
        EXPECT_EQ(texture->GetHideFlags(), e.hideFlags);
        EXPECT_EQ(texture->GetStoredColorSpace(), e.colorSpace);
    }
    // A full chain for a 4 by 4 texture: 4, 2 and 1.
    EXPECT_EQ(FindBuiltinTexture("TolvaRed")->GetMipCount(), 3);
    EXPECT_EQ(FindBuiltinTexture("TolvaWhite")->GetSettings().m_Aniso, 0);
    EXPECT_EQ(FindBuiltinTexture("TolvaHalo")->GetSettings().m_WrapV, 1);
    EXPECT_EQ(FindBuiltinTexture("TolvaDitherMask2D")->GetSettings().m_FilterMode, 0);
    EXPECT_EQ(FindBuiltinTexture("TolvaDitherMask3D")->GetSettings().m_FilterMode, 0);
    EXPECT_EQ(static_cast<Texture2D*>(FindBuiltinTexture("TolvaAttenuation"))->GetTextureFormat(), kTexFormatAlpha16);
    EXPECT_EQ(GetWhiteTexture(), FindBuiltinTexture("TolvaWhite"));
    EXPECT_EQ(GetBlackCubeTextureID(), FindBuiltinTexture("TolvaBlackCube")->GetTextureID());

    // A second call makes nothing.
    std::vector<Object*> textures;
    // Counts all textures rather than looking up names, so a duplicate made under an existing name
    // would still be noticed.
    Object::FindObjectsOfType(TypeOf<Texture>(), textures, false);
    InitializeBuiltinTextures();
    std::vector<Object*> again;
    Object::FindObjectsOfType(TypeOf<Texture>(), again, false);
    EXPECT_EQ(again.size(), textures.size());

    // Pixels: the random rotation replays the generator from where it stood.
    BuiltinTextureRandom replay = before;
    const uint8_t* rotation = Pixels("TolvaRandomRotation");
    for (int32_t i = 0; i < 256; ++i)
    {
        // One draw per pixel in row order, 16 * 16 = 256 draws. An extra or missing draw would
        // shift every later pixel.
        const ColorRGBA32 pixel = RandomRotationPixel(replay.Get());
        ASSERT_EQ(rotation[4 * i], pixel.r) << i;
        ASSERT_EQ(rotation[4 * i + 2], pixel.b) << i;
    }
    const uint8_t* halo = Pixels("TolvaHalo");
    EXPECT_EQ(halo[0], 0);
    EXPECT_EQ(halo[64 * 64 - 1], 0);
    // With an even size of 64 the centre falls between pixels 31 and 32, so both of these diagonal
    // neighbours are at full brightness.
    EXPECT_EQ(halo[31 * 64 + 31], 255);
    EXPECT_EQ(halo[32 * 64 + 32], 255);
    const uint8_t* attenuation = Pixels("TolvaAttenuation");
    // Each variable starts at a value its check rejects, so it passes only if the copy really
    // filled it. The texels are two bytes wide, which puts the last of 1024 at byte 2046.
    uint16_t first = 0, last = 1;
    std::memcpy(&first, attenuation, 2);
    std::memcpy(&last, attenuation + 2 * 1023, 2);
    EXPECT_EQ(first, 65535);
    EXPECT_EQ(last, 0);
    EXPECT_EQ(Pixels("TolvaNormalMap")[2], 255);
    // Column 200 starts at byte 800 with four bytes per pixel, and the ramp stores the column
    // number itself.
    EXPECT_EQ(Pixels("TolvaGrayscaleRamp")[4 * 200], 200);
    // Dither layer L lights 0 to 7 pixels for L below 8, 9 to 16 from 8 on.
    const uint8_t* dither = Pixels("TolvaDitherMask2D");
    for (int32_t layer = 0; layer < 16; ++layer)
    {
        int32_t lit = 0;
        // A layer is a 4 by 4 block of 16 bytes, and the 64 rows stack 16 of them. The count of 8
        // is skipped, so layer 7 lights 7, layer 8 lights 9 and layer 15 lights all 16.
        for (int32_t j = 0; j < 16; ++j)
            lit += dither[16 * layer + j] == 255 ? 1 : 0;
        EXPECT_EQ(lit, layer < 8 ? layer : layer + 1) << layer;
    }
    // The volume holds the same layers as slices, 4 * 4 * 16 = 256 bytes, so the two masks must
    // match byte for byte.
    EXPECT_EQ(std::memcmp(static_cast<Texture3D*>(FindBuiltinTexture("TolvaDitherMask3D"))->GetData(), dither, 256), 0);
    // The specular table starts black; at nh = 1 (the last column) the value is the
    // normalisation term alone, sRGB-encoded.
    uint16_t corner = 1, smooth = 0;
    std::memcpy(&corner, Pixels("TolvaNHxRoughness"), 2);
    // Row 10, column 255 of a table 256 wide: texel 2815, byte 5630.
    std::memcpy(&smooth, Pixels("TolvaNHxRoughness") + 2 * (256 * 10 + 255), 2);
    EXPECT_EQ(corner, 0);
    const double r = 10.0 / 63.5;
    // The logarithm is negative for this row, and squaring removes the sign. Here r is about 0.157
    // and n about 427, which gives roughly 0.153 linear and 0.428 encoded, or about 28,000 of
    // 65535.
    const double n = std::pow(10.0 / std::log2((1.0 - r) * 0.968 + 0.03), 2.0) * 0.25;
    const double linear = (n + 2.0) / (2.0 * 3.14159265358979) / 445.72195;
    const double encoded = linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
    EXPECT_NEAR(smooth, encoded * 65535.0, 2.0);
}

TEST_F(BuiltinSetTest, DefaultSlotsAndBuiltinPropertiesPointAtTheDefaults)
{
    InitializeBuiltinTextures();
    // Held by value because it is compared again after cleanup, when the lookup can no longer
    // supply it.
    const TextureID default2D = FindBuiltinTexture("TolvaDefault2D")->GetTextureID();
    EXPECT_EQ(GetBuiltinDefaultTextureID(1), default2D);
    EXPECT_EQ(GetBuiltinDefaultTextureID(2), default2D);
    EXPECT_EQ(GetBuiltinDefaultTextureID(0), TextureID());
    EXPECT_EQ(GetBuiltinDefaultTextureID(6), FindBuiltinTexture("TolvaDefaultCubeArray")->GetTextureID());
    // Dimension 1's record was filled before "any" had its texture.
    EXPECT_EQ(GetDefaultTextureIDByDimension(1, false).values[0], 0);
    EXPECT_EQ(GetDefaultTextureIDByDimension(1, false).values[1], 1);
    const BuiltinTexEnvValue& cube = GetDefaultTextureIDByDimension(4, false);
    // In these records element 0 is the texture ID and element 1 the dimension.
    EXPECT_EQ(cube.values[0], int32_t(FindBuiltinTexture("TolvaDefaultCube")->GetTextureID().m_ID));
    EXPECT_EQ(cube.values[1], 4);
    EXPECT_EQ(cube.values[2], 1);
    EXPECT_EQ(cube.values[5], -1);
    // The multisampled flag answers the multisampled 2D record for any dimension.
    for (int32_t dimension : {0, 3, 6})
    {
        const BuiltinTexEnvValue& ms = GetDefaultTextureIDByDimension(dimension, true);
        EXPECT_EQ(ms.values[0], int32_t(default2D.m_ID));
        EXPECT_EQ(ms.values[1], 2);
        EXPECT_EQ(ms.values[4], 1);
    }
    // Texture properties without a texture fall back through the device services.
    EXPECT_EQ(GetGfxDeviceServices().GetDefaultTexture(3), FindBuiltinTexture("TolvaDefault3D")->GetTextureID());

    const BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    // The shader slots use the same record layout, so element 1 tells a volume (3) in slot 16 from
    // a cube (4) in slot 20.
    EXPECT_EQ(values.texEnvs[0].values[0], int32_t(GetWhiteTexture()->GetTextureID().m_ID));
    EXPECT_EQ(values.texEnvs[7].values[0], int32_t(FindBuiltinTexture("TolvaNormalMap")->GetTextureID().m_ID));
    EXPECT_EQ(values.texEnvs[16].values[0], int32_t(FindBuiltinTexture("TolvaDitherMask3D")->GetTextureID().m_ID));
    EXPECT_EQ(values.texEnvs[16].values[1], 3);
    EXPECT_EQ(values.texEnvs[20].values[1], 4);
    EXPECT_TRUE(values.stateDirty);

    // Cleanup forgets the textures; the fixture destroys them.
    for (const char* name : kAllBuiltinNames)
        if (Texture* texture = FindBuiltinTexture(name))
            m_Objects.push_back(texture);
    CleanupBuiltinTextures();
    EXPECT_FALSE(AreBuiltinTexturesInitialized());
    EXPECT_EQ(GetWhiteTexture(), nullptr);
    EXPECT_EQ(GetBuiltinDefaultTextureID(2), TextureID());
    // Cleanup clears the dimension as well as the ID, unlike the record for dimension 1 above,
    // which has no texture but still names its dimension.
    EXPECT_EQ(GetDefaultTextureIDByDimension(4, false).values[0], 0);
    EXPECT_EQ(GetDefaultTextureIDByDimension(4, false).values[1], 0);
    // The multisampled record keeps its binding.
    EXPECT_EQ(GetDefaultTextureIDByDimension(2, true).values[0], int32_t(default2D.m_ID));
}

TEST_F(BuiltinSetTest, WithoutVolumesOr16BitFormatsTheirBuiltinsAreMissingOrNarrower)
{
    // Changed before initialization, because the capabilities decide there which textures are made
    // and in which format.
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.has3DTextures = false;
    caps.textureFormatSupported[kTexFormatAlpha16] = false;
    InitializeBuiltinTextures();
    EXPECT_EQ(FindBuiltinTexture("TolvaDefault3D"), nullptr);
    EXPECT_EQ(FindBuiltinTexture("TolvaDitherMask3D"), nullptr);
    EXPECT_NE(FindBuiltinTexture("TolvaDitherMask2D"), nullptr);
    EXPECT_EQ(GetBuiltinDefaultTextureID(3), TextureID());
    EXPECT_EQ(GetDefaultTextureIDByDimension(3, false).values[0], 0);
    // The slot stays entirely zero, dimension included, where a device with volumes would have 3
    // in element 1.
    EXPECT_EQ(device.GetBuiltinParamValues().texEnvs[16].values[0], 0);
    EXPECT_EQ(device.GetBuiltinParamValues().texEnvs[16].values[1], 0);
    const Texture2D* attenuation = GetAttenuationTexture();
    ASSERT_NE(attenuation, nullptr);
    EXPECT_EQ(attenuation->GetTextureFormat(), kTexFormatAlpha8);
    // The narrower format keeps the same end points, full to zero, but with one byte per texel the
    // last one sits at index 1023 instead of byte 2046.
    EXPECT_EQ(attenuation->GetTextureData()->GetData()[0], 255);
    EXPECT_EQ(attenuation->GetTextureData()->GetData()[1023], 0);
}
} // namespace

TEST(BuiltinTextureRandom, TheFirstDrawComesFromTheSeededState)
{
    BuiltinTextureRandom random;
    EXPECT_EQ(random.x, 0u);
    EXPECT_EQ(random.y, 1u);
    EXPECT_EQ(random.z, 1812433254u);
    EXPECT_EQ(random.w, 1900727103u);
    // With x at zero only w contributes to the first draw: 1900727103 shifted right by 19 is 3625,
    // and the XOR gives 1900725526.
    const uint32_t expected = 1900727103u ^ (1900727103u >> 19);
    const uint32_t draw = random.Get();
    EXPECT_EQ(draw, expected);
    const ColorRGBA32 pixel = RandomRotationPixel(draw);
    // The low 23 bits divided by 2^23 give a fraction of a turn below 1. This draw gives about
    // 0.584, or 210 degrees, so red is near 17 and green, which carries the negated sine, near
    // 192.
    const float angle = float(expected & 0x7FFFFFu) / 8388608.0f * 2.0f * 3.14159265f;
    EXPECT_NEAR(pixel.r, (std::cos(angle) * 0.5f + 0.5f) * 255.0f, 1.0f);
    EXPECT_NEAR(pixel.g, (0.5f - std::sin(angle) * 0.5f) * 255.0f, 1.0f);
    EXPECT_EQ(pixel.a, pixel.r);
}
