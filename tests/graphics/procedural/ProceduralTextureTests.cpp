// Procedural textures: the placeholder, stored forms (a damaged one included), generated
// outputs on the device, script access to their pixels, and the texture reload walks that
// leave them to their materials.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "graphics/formats/TextureFormat.h"
#include "graphics/image/ImageReference.h"
#include "graphics/procedural/ProceduralTestWorld.h"
#include "serialize/transfer/TransferUtility.h"

namespace
{
// A generated output of the kit: width x height RGBA 8-bit levels, each byte its index.
struct KitOutput
{
    // The data below points into this vector, so the object has to stay alive for as long as the
    // data is in use.
    std::vector<uint8_t> bytes;
    SubstanceTextureData data{};

    KitOutput(int32_t width, int32_t height, uint8_t mips, uint8_t kitFormat = 0)
    {
        size_t size = 0;
        // A mip count of 0 is treated as one level. Each side halves but stays at least 1: 2 x 2
        // with two levels takes 16 + 4 = 20 bytes.
        for (int32_t level = 0, w = width, h = height; level < std::max<int32_t>(mips, 1); ++level, w = std::max(1, w / 2), h = std::max(1, h / 2))
            size += size_t(w) * size_t(h) * 4;
        bytes.resize(size);
        for (size_t i = 0; i < size; ++i)
            bytes[i] = uint8_t(i);
        // Built after the resize, which may move the buffer.
        data = SubstanceTextureData{bytes.data(), uint16_t(width), uint16_t(height), kitFormat, 0, mips, 0};
    }
};
} // namespace

TEST_F(ProceduralFixture, ATextureWithoutPixelsShowsTheRedPlaceholder)
{
    ProceduralTexture* texture = MakeProceduralTexture(kColorOutput);
    // The awake inside MakeProceduralTexture has already made this upload; no material and no
    // generation are involved.
    const TextureTestDevice::Upload* upload = device.LastUploadFor(texture->GetTextureID());
    ASSERT_NE(nullptr, upload);
    EXPECT_EQ(1, upload->desc.width);
    EXPECT_EQ(1, upload->desc.height);
    EXPECT_EQ(85, upload->desc.format);
    EXPECT_EQ(1, upload->desc.mipCount);
    EXPECT_EQ((std::vector<uint8_t>{0xFF, 0x00, 0x00, 0xFF}), upload->bytes);
    EXPECT_EQ(kProceduralUploadPlaceholder, texture->GetDesc().uploadState);
    EXPECT_EQ(texture, Texture::FindTextureByID(texture->GetTextureID()));
    EXPECT_FALSE(texture->SkipReferenceScan());
}

TEST_F(ProceduralFixture, StoredFormatsAboveThreeLoadAsZero)
{
    TextureView<ProceduralTexture> written, read;
    written.object->GetDescForWriting().format = 7;
    // Both halves are 0x64, so the persistent UID read back below is 100.
    written.object->GetDescForWriting().textureUID = 0x0000006400000064ull;
    written.object->SetBakedPixels(TextureParameters{2, 2, 1, kTexFormatRGBA32}, std::vector<uint8_t>(16, 0x7F));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteToBytes(written, bytes));
    ASSERT_TRUE(ReadFromBytes(read, bytes));
    EXPECT_EQ(0, read.object->GetDesc().format);
    read.object->AwakeAfterRead();
    // The stored 7 became 0, the compressed setting, and the generated format is derived from
    // that. The baked pixels keep their own format and size, as the checks below show.
    EXPECT_EQ(kTexFormatPVRTC_RGBA4, read.object->GetDesc().generatedFormat);
    EXPECT_EQ(100u, read.object->GetDesc().PersistentUID());
    EXPECT_EQ(16u, read.object->GetBakedData().size());
    EXPECT_EQ(2, read.object->GetBakedParameters().width);
}

TEST_F(ProceduralFixture, DamagedStoredTexturesNeverUploadBeyondTheirBytes)
{
    TextureView<ProceduralTexture> sample;
    // Three levels of RGBA32: 64 + 16 + 4 = 84 bytes.
    sample.object->SetBakedPixels(TextureParameters{4, 4, 3, kTexFormatRGBA32}, std::vector<uint8_t>(84, 0x11));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteToBytes(sample, bytes));
    // A fixed seed makes every run damage the data in the same way, so a failing round can be
    // repeated.
    std::mt19937 random(110);
    LogCapture quiet; // damaged data logs its errors
    for (int round = 0; round < 400; ++round)
    {
        // Every fourth round is first cut to a random shorter length, possibly zero. Then one to
        // four single bits are flipped; the check for empty data keeps the modulo from dividing by
        // zero.
        std::vector<uint8_t> damaged = bytes;
        if (round % 4 == 0)
            damaged.resize(size_t(random()) % damaged.size());
        const int flips = 1 + int(random() % 4);
        for (int f = 0; f < flips && !damaged.empty(); ++f)
            damaged[size_t(random()) % damaged.size()] ^= uint8_t(1u << (random() % 8));
        TextureView<ProceduralTexture> read;
        // The result is ignored on purpose: whether the read succeeds or fails, the object it
        // leaves behind must still awake.
        ReadFromBytes(read, damaged);
        read.object->AwakeAfterRead();
        // Drops the uploads of earlier rounds, so the loop below judges only this one.
        device.Forget();
        // The awake may fall back to the placeholder, a single pixel of four bytes. That is why
        // the limit below is never under 4, even when the data was cut shorter.
        read.object->AwakeAfterLoad(kDidLoadFromDisk);
        // Whatever was read, an upload never claims more bytes than the texture held.
        for (const TextureTestDevice::Upload& upload : device.uploads)
            EXPECT_LE(upload.desc.dataSize, std::max<uint64_t>(4, damaged.size()));
    }
}

TEST_F(ProceduralFixture, GeneratedOutputsReuseOrRecreateTheDeviceTexture)
{
    ProceduralTexture* texture = MakeProceduralTexture(kColorOutput);
    KitOutput small(4, 4, 1), same(4, 4, 1), large(8, 4, 1);
    const size_t deletesBefore = device.CountCalls("DeleteTexture");
    texture->ApplyOutput(small.data); // first generated pixels: the placeholder goes
    EXPECT_EQ(deletesBefore + 1, device.CountCalls("DeleteTexture"));
    // Same size and format, so the pixels go into the existing device texture and nothing is
    // deleted.
    texture->ApplyOutput(same.data);
    EXPECT_EQ(deletesBefore + 1, device.CountCalls("DeleteTexture"));
    // Twice as wide, so the old device texture is deleted and a new one made.
    texture->ApplyOutput(large.data);
    EXPECT_EQ(deletesBefore + 2, device.CountCalls("DeleteTexture"));
    EXPECT_EQ(8, texture->GetDataWidth());
    EXPECT_EQ(kProceduralUploadGenerated, texture->GetDesc().uploadState);
    float x = 0, y = 0;
    texture->GetTexelSize(x, y);
    // One texel is 1/8 of the width and 1/4 of the height.
    EXPECT_FLOAT_EQ(0.125f, x);
    EXPECT_FLOAT_EQ(0.25f, y);

    // A kit code that is never generated is logged and uploaded as RGBA32.
    LogCapture log;
    KitOutput odd(4, 4, 1, 33);
    texture->ApplyOutput(odd.data);
    EXPECT_TRUE(log.Contains("Substance output format 33 is not supposed to be generated by the Substance engine"));
    EXPECT_EQ(kTexFormatRGBA32, texture->GetTextureParameters().textureFormat);
    // 4 x 4 x 4 bytes: the odd code changes neither the size nor the amount of data.
    EXPECT_EQ(64u, device.LastUploadFor(texture->GetTextureID())->desc.dataSize);
}

TEST_F(ProceduralFixture, ScriptsReadTheTopLevelOfRawOutputsOfReadableMaterialsOnly)
{
    ProceduralMaterial* material = MakeMaterial({kColorOutput}, kProceduralLoadingBakeAndKeep, kSubstanceReadable);
    material->SetName("Wall");
    ProceduralTexture* texture = TextureOf(*material);
    // Two levels, so that reading level 0 has to leave the second one out. A row is two pixels, or
    // eight bytes, which is the step of the comparison below.
    KitOutput output(2, 2, 2);
    texture->ApplyOutput(output.data);
    Image image(2, 2, kTexFormatRGBA32);
    ASSERT_TRUE(texture->ExtractImage(image, 0));
    for (int32_t row = 0; row < 2; ++row)
        EXPECT_EQ(0, std::memcmp(image.GetRowPtr(row), output.bytes.data() + row * 8, 8));

    // Each case breaks one of the two conditions and keeps the other, so each warning can only
    // come from its own cause.
    struct Case
    {
        const char* what;
        int32_t format;
        bool readable;
        const char* warning;
    } refusals[] = {
        {"compressed output", 0, true, "Substance Wall should be set to RAW in order to use GetPixels32 on its texture outputs."},
        {"material not readable", 1, false,
         "The isReadable property of Substance Wall should be set to true in order to use GetPixels32 on its texture outputs."},
    };
    for (const Case& c : refusals)
    {
        SCOPED_TRACE(c.what);
        // Both settings are written in every round, because the cases share one texture and one
        // material.
        texture->GetDescForWriting().format = c.format;
        material->SetReadable(c.readable);
        LogCapture log;
        EXPECT_FALSE(texture->ExtractImage(image, 0));
        EXPECT_TRUE(log.Contains(c.warning));
        EXPECT_TRUE(log.Contains("Texture data not accessible."));
    }
}

TEST_F(ProceduralFixture, TextureReloadWalksLeaveProceduralTexturesToTheirMaterials)
{
    // Without a material nothing reloads a generated procedural texture.
    ProceduralTexture* orphan = MakeProceduralTexture(kCheckerOutput);
    KitOutput output(4, 4, 1);
    orphan->ApplyOutput(output.data);
    // An ordinary texture as a control: its new upload proves that the reload walk really ran.
    Texture2D* plain = MakeTexture(4, 4, kTexFormatRGBA32, false);
    plain->Apply(false, false);
    // Clears the records, so any upload found afterwards was made by the reload.
    device.Forget();
    Texture::ReloadAll(true, true, false);
    EXPECT_EQ(nullptr, device.LastUploadFor(orphan->GetTextureID()));
    EXPECT_EQ(kProceduralUploadGenerated, orphan->GetDesc().uploadState);
    EXPECT_NE(nullptr, device.LastUploadFor(plain->GetTextureID()));

    // A material's textures come back through the material: regenerated at once.
    ProceduralMaterial* material = MakeMaterial({kColorOutput});
    Wait();
    ProceduralTexture* texture = TextureOf(*material);
    device.Forget();
    // Changing the limit starts the reload. There is no Wait after it: the material's outputs must
    // be generated before the call returns.
    Texture::SetMasterTextureLimit(1);
    EXPECT_FALSE(GetSubstanceSystem()->IsProcessing());
    EXPECT_EQ(kProceduralUploadGenerated, texture->GetDesc().uploadState);
    const TextureTestDevice::Upload* upload = device.LastUploadFor(texture->GetTextureID());
    ASSERT_NE(nullptr, upload);
    // Still the full 4 x 4 level; a level halved by the limit would have only 16 bytes.
    EXPECT_EQ(16u * 4u, upload->bytes.size());
    EXPECT_EQ(nullptr, device.LastUploadFor(orphan->GetTextureID()));
}
