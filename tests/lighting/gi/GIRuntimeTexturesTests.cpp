// The GI runtime textures: the input-lighting layout of a system's sample points, the
// irradiance region in float colours or RGBM bytes as the device allows, kinds without a
// texture, the rebuild hash, and a terrain's chunks placed in their quadrants.
#include <gtest/gtest.h>

#include <cmath>

#include "core/hash/SpookyHash.h"
#include "gfx/caps/GraphicsCaps.h"
#include "graphics/formats/TextureFormat.h"
#include "graphics/textures/SharedTextureData.h"
#include "graphics/textures/Texture2D.h"
#include "lighting/gi/GIOutputTestSupport.h"
#include "lighting/gi/GIRuntimeTextures.h"
#include "lighting/gi/GISystemTextures.h"
#include "lighting/gi/GITextureFormats.h"
#include "objects/base/Object.h"

namespace
{
using gitest::SystemGuid;
using gitest::SystemHash;

// Builds standalone textures from a live GI runtime and checks their size, format, texels and
// rebuild hash. Each test maps systems through the base world, loads and syncs them, puts known
// values into the environment, the atlas or a system's albedo buffer, and then asks for a texture
// by system and kind. Create records the instance IDs of what was made, and the tear-down destroys
// those textures, restores the RGB9e5 flag and selects the GI format again before the base world
// goes.
class GIRuntimeTextures : public gitest::GIOutputWorld
{
protected:
    void TearDown() override
    {
        // The list holds IDs, not pointers, so a texture that is already gone is looked up as null
        // and skipped.
        for (int32_t id : made)
            if (Texture2D* texture = dynamic_instanceID_cast<Texture2D>(id))
                DestroySingleObject(texture);
        GetGraphicsCaps().textureFormatSupported[kTexFormatRGB9e5Float] = savedRGB9e5;
        SelectGITextureFormat();
        GIOutputWorld::TearDown();
    }
    // The texture of the kind, kept for the tear-down; null for none.
    Texture2D* Create(uint64_t id, int32_t kind)
    {
        // An ID of 0 stands for no texture; it is not recorded and comes back to the test as null.
        const int32_t texture = CreateEnlightenRuntimeTexture(runtime, SystemGuid(id), kind);
        if (texture != 0)
            made.push_back(texture);
        return dynamic_instanceID_cast<Texture2D>(texture);
    }
    // Sets the flag and then selects the GI format again, so the choice follows the new flag. Call
    // it before the atlases are made, since their irradiance format depends on that choice.
    void SetRGB9e5Support(bool supported)
    {
        GetGraphicsCaps().textureFormatSupported[kTexFormatRGB9e5Float] = supported;
        SelectGITextureFormat();
    }

    std::vector<int32_t> made;
    bool savedRGB9e5 = GetGraphicsCaps().textureFormatSupported[kTexFormatRGB9e5Float];
};
} // namespace

TEST_F(GIRuntimeTextures, InputLightingLaysThePointsOutInRowsWithTheRestTransparent)
{
    // Ten sample points, and no atlas added: this kind is built from the points' input lighting,
    // not from an atlas region.
    AddSystem(1, 0, 0, 0, 4, 2, 10);
    LoadAndSync();
    // The environment alone lights every point: (0.25, 0.5, 1).
    std::vector<float> cube(6 * 4, 0.0f);
    // All six entries are equal, so a point gets the same light whichever way it faces.
    for (size_t i = 0; i < 6; ++i)
    {
        cube[i * 4 + 0] = 0.25f;
        cube[i * 4 + 1] = 0.5f;
        cube[i * 4 + 2] = 1.0f;
    }
    runtime.GetUpdateManager()->SetEnvironment(EnlightenRuntimeManager::GetEnvironmentGuid(), 1, cube.data());

    Texture2D* texture = Create(1, kGITextureInputWorkspace);
    ASSERT_NE(texture, nullptr) << log.Text();
    EXPECT_EQ(texture->GetDataWidth(), 3) << "trunc(sqrt(10))";
    EXPECT_EQ(texture->GetDataHeight(), 4) << "trunc(10 / 3 + 1)";
    // 3 × 4 gives 12 texels for 10 points. Texels 10 and 11, the last two of the bottom row, are
    // the ones left over.
    std::vector<ColorRGBA32> texels(12);
    ASSERT_TRUE(texture->GetPixels32(0, texels.data(), 12));
    for (size_t i = 0; i < texels.size(); ++i)
    {
        SCOPED_TRACE(i);
        // The conversion rounds: 0.25 × 255 = 63.75 becomes 64 and 127.5 becomes 128. Texels with
        // a point are opaque.
        const ColorRGBA32 expected = i < 10 ? ColorRGBA32{64, 128, 255, 255} : ColorRGBA32{0, 0, 0, 0};
        EXPECT_EQ(texels[i].r, expected.r);
        EXPECT_EQ(texels[i].g, expected.g);
        EXPECT_EQ(texels[i].b, expected.b);
        EXPECT_EQ(texels[i].a, expected.a);
    }
}

TEST_F(GIRuntimeTextures, IrradianceIsCopiedAsFloatsWithRGB9e5AndAsRGBMBytesWithout)
{
    for (bool rgb9e5 : {true, false})
    {
        SCOPED_TRACE(rgb9e5);
        SetRGB9e5Support(rgb9e5);
        // Both rounds map the same system 1, so the previous round's entries must go first.
        Mapping().m_Systems.clear();
        Mapping().m_SystemAtlases.clear();
        AddSystem(1, 0, 4, 2);
        AddAtlas(16, 0xC0, 0);
        runtime.RecreateUpdateManager();
        LoadAndSync();
        Frame();
        Frame(); // the unchanged output is not committed again
        Texture2D* atlas = runtime.GetSystemAtlasTexture(SystemHash(1), 0);
        ASSERT_NE(atlas, nullptr);
        ASSERT_EQ(atlas->GetTextureFormat(), rgb9e5 ? kTexFormatRGB9e5Float : kTexFormatRGBA32);
        std::vector<ColorRGBAf> written(8);
        // Red, green and blue vary or differ, so swapped channels or shifted texels show up. Alpha
        // is 0.5 for RGBM because there it carries data and must survive the copy.
        for (size_t i = 0; i < written.size(); ++i)
            written[i] = ColorRGBAf{0.25f * float(i % 4), 0.5f, 1.0f / float(i + 1), rgb9e5 ? 1.0f : 0.5f};
        // Writes over the system's own region, which starts at (4, 2) and is 4 × 2 texels, as
        // mapped above. A copy taken from the atlas origin would miss these values.
        atlas->SetPixels(4, 2, 4, 2, written.data(), 8, 0, 0);
        // Read back after the write, so the expected bytes have already been through the atlas's
        // format.
        std::vector<ColorRGBA32> atlasBytes(8);
        ASSERT_TRUE(atlas->GetPixels32(4, 2, 4, 2, 0, atlasBytes.data(), 0));

        Texture2D* texture = Create(1, kGITextureIrradiance);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetTextureFormat(), rgb9e5 ? kTexFormatRGB9e5Float : kTexFormatRGBA32);
        EXPECT_STREQ(texture->GetName(), rgb9e5 ? "Tolva GI (4x2) Irradiance RGB9e5" : "Tolva GI (4x2) Irradiance RGBM");
        if (rgb9e5)
        {
            // Both textures hold the same encoded values, so the copy must match the atlas
            // exactly. The written floats are matched within 0.01, because the format's nine-bit
            // mantissas share one exponent: beside a red of 0.5 the step is 1/512, and 1/3 becomes
            // about 0.334.
            std::vector<ColorRGBAf> expected(8), copied(8);
            ASSERT_TRUE(atlas->GetPixels(4, 2, 4, 2, 0, expected.data(), 0));
            ASSERT_TRUE(texture->GetPixels(0, 0, 4, 2, 0, copied.data(), 0));
            for (size_t i = 0; i < copied.size(); ++i)
            {
                EXPECT_EQ(copied[i].r, expected[i].r);
                EXPECT_EQ(copied[i].b, expected[i].b);
                EXPECT_NEAR(copied[i].b, written[i].b, 0.01f);
            }
        }
        else
        {
            std::vector<ColorRGBA32> copied(8);
            ASSERT_TRUE(texture->GetPixels32(0, copied.data(), 8));
            for (size_t i = 0; i < copied.size(); ++i)
            {
                EXPECT_EQ(copied[i].r, atlasBytes[i].r);
                EXPECT_EQ(copied[i].b, atlasBytes[i].b);
                // The 0.5 written as alpha, 127.5 rounded up. An opaque 255 here would mean the
                // multiplier was lost.
                EXPECT_EQ(copied[i].a, 128);
            }
        }
        // Lets the system go and runs one more frame before the next round maps it again with the
        // other format.
        runtime.RemoveAllFromUpdateManager(true);
        Frame();
    }
}

TEST_F(GIRuntimeTextures, KindsWithoutDataOrWithoutATextureGiveNone)
{
    AddSystem(1, 0, 0, 0);
    AddAtlas(16, 0xC1, 0);
    LoadAndSync();
    struct Case
    {
        const char* name;
        uint64_t system;
        int32_t kind;
    };
    const Case cases[] = {
        {"baked kind", 1, kGITextureBaked},
        {"charting", 1, kGITextureCharting},
        {"albedo never rendered", 1, kGITextureAlbedo},
        {"emission never rendered", 1, kGITextureEmissive},
        {"unknown system", 5, kGITextureIrradiance},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Calls the function directly, not through Create, because the ID itself is checked and
        // nothing is expected to need destroying.
        EXPECT_EQ(CreateEnlightenRuntimeTexture(runtime, SystemGuid(c.system), c.kind), 0);
    }
    // No half-made texture is left behind.
    std::vector<Object*> textures;
    // A texture for this system would carry its 4 × 2 output size in its name, while the atlas
    // textures are named by 16 × 16. The search therefore finds leftovers without tripping over
    // the atlas.
    Object::FindObjectsOfType(TypeOf<Texture2D>(), textures, true);
    for (Object* texture : textures)
        EXPECT_EQ(std::string(texture->GetName()).find("Tolva GI (4x2)"), std::string::npos) << texture->GetName();
}

TEST_F(GIRuntimeTextures, TheHashFollowsTheAlbedoOrTheOutputVersion)
{
    AddSystem(1, 0, 0, 0);
    AddAtlas(16, 0xC2, 0);
    LoadAndSync();
    // Rebuilds the hash by hand: the GUID's two words are the seed, the four bytes of the kind are
    // hashed in, and for chained kinds the version is hashed on top of that result. Order matters,
    // as each step seeds the next.
    auto expected = [&](int32_t kind, int32_t version, bool chained) {
        Hash128 hash;
        hash.u64[0] = SystemGuid(1).Word(0);
        hash.u64[1] = SystemGuid(1).Word(1);
        SpookyHash::Hash128(&kind, 4, &hash.u64[0], &hash.u64[1]);
        if (chained)
            SpookyHash::Hash128(&version, 4, &hash.u64[0], &hash.u64[1]);
        return hash;
    };
    const Hash128 albedo = GetRuntimeTextureHash(runtime, SystemGuid(1), kGITextureAlbedo);
    const Hash128 irradiance = GetRuntimeTextureHash(runtime, SystemGuid(1), kGITextureIrradiance);
    EXPECT_TRUE(albedo == expected(kGITextureAlbedo, runtime.GetAlbedoVersion(), true));
    EXPECT_TRUE(irradiance == expected(kGITextureIrradiance, runtime.GetOutputVersion(), true));
    // The baked kind follows no version, so the 0 passed here is not used.
    EXPECT_TRUE(GetRuntimeTextureHash(runtime, SystemGuid(1), kGITextureBaked) == expected(kGITextureBaked, 0, false));

    // Uploads raise the output version: the irradiance hash changes, the albedo one does not.
    const int32_t albedoVersion = runtime.GetAlbedoVersion();
    Frame();
    ASSERT_GT(runtime.GetOutputVersion(), 0);
    ASSERT_EQ(runtime.GetAlbedoVersion(), albedoVersion);
    EXPECT_TRUE(GetRuntimeTextureHash(runtime, SystemGuid(1), kGITextureAlbedo) == albedo);
    EXPECT_FALSE(GetRuntimeTextureHash(runtime, SystemGuid(1), kGITextureIrradiance) == irradiance);
    // With the next albedo version the hash would differ, so a new albedo does lead to a rebuild.
    EXPECT_FALSE(GetRuntimeTextureHash(runtime, SystemGuid(1), kGITextureAlbedo) ==
                 expected(kGITextureAlbedo, albedoVersion + 1, true));
}

TEST_F(GIRuntimeTextures, ATerrainsAlbedoPlacesEachChunkInItsQuadrant)
{
    // Chunk j of a 2 × 2 terrain is system j + 1, in row order; the terrain renderer is the
    // first system's renderer.
    for (uint64_t j = 0; j < 4; ++j)
        AddSystem(j + 1, 0, 0, 0, 16, 16);
    Mapping().m_Systems[0].rendererSize = 1;
    EnlightenRendererInformation terrain;
    terrain.renderer = 4242;
    terrain.systemId = 0;
    Mapping().m_Renderers.push_back(terrain);
    // The lookup is rebuilt after the renderer is added, so that the terrain can be found through
    // it.
    Mapping().RebuildRendererLookup();
    Mapping().m_TerrainChunks.push_back(EnlightenTerrainChunksInformation{0, 2, 2});
    LoadAndSync();
    for (uint64_t j = 0; j < 4; ++j)
    {
        RadiosityData* data = runtime.GetDataManager().FindSystem(SystemHash(j + 1));
        ASSERT_NE(data, nullptr);
        uint8_t* albedo = data->GetAlbedoTextureData();
        ASSERT_NE(albedo, nullptr);
        for (size_t t = 0; t < 16 * 16; ++t)
        {
            // Each texel names its origin: red is 10, 20, 30 or 40 by chunk, green the column and
            // blue the row. The buffers are filled directly, so no albedo has to be rendered.
            albedo[t * 4 + 0] = uint8_t(10 * (j + 1));
            albedo[t * 4 + 1] = uint8_t(t % 16); // the column inside the chunk
            albedo[t * 4 + 2] = uint8_t(t / 16); // the row
            albedo[t * 4 + 3] = 255;
        }
    }

    Texture2D* texture = Create(1, kGITextureAlbedo);
    ASSERT_NE(texture, nullptr) << log.Text();
    // Asking for the terrain's first system gives the whole terrain, two chunks of 16 texels each
    // way.
    ASSERT_EQ(texture->GetDataWidth(), 32);
    ASSERT_EQ(texture->GetDataHeight(), 32);
    std::vector<ColorRGBA32> texels(32 * 32);
    ASSERT_TRUE(texture->GetPixels32(0, texels.data(), 32 * 32));
    for (int32_t y = 0; y < 32; y += 5)
        for (int32_t x = 0; x < 32; x += 3)
        {
            const ColorRGBA32& texel = texels[size_t(y) * 32 + size_t(x)];
            // For x = 18, y = 20 the chunk is 1 × 2 + 1 = 3, so red is 40, green 2 and blue 4. The
            // steps of 5 and 3 sample all four quadrants.
            const int32_t chunk = (y / 16) * 2 + x / 16;
            EXPECT_EQ(texel.r, 10 * (chunk + 1)) << x << ", " << y;
            EXPECT_EQ(texel.g, x % 16);
            EXPECT_EQ(texel.b, y % 16);
        }
    // Another system than the terrain's first shows only itself.
    Texture2D* chunk = Create(2, kGITextureAlbedo);
    ASSERT_NE(chunk, nullptr);
    EXPECT_EQ(chunk->GetDataWidth(), 16);
}
