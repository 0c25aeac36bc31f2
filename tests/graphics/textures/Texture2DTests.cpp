// 2D textures: storage checks, the upload with its NPOT copies, skipped levels and fallback
// pixel, pixel access with copy on write, ReadPixels' checks, and the serialized form with
// its refusal of inconsistent counts.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "graphics/crunch/CrunchWriter.h"
#include "graphics/formats/GraphicsFormat.h"
#include "graphics/formats/TextureImageSize.h"
#include "graphics/image/ImageBlit.h"
#include "graphics/textures/TextureImageExtraction.h"
#include "objects/transfer/ObjectCopy.h"
#include "serialize/transfer/TransferConformance.h"
#include "TextureTestDevice.h"

namespace
{
// Writes a running byte pattern over the whole block, smaller levels included. The data pointer is
// used unchecked, so the texture must have storage and a CPU copy.
void FillPattern(Texture2D& texture)
{
    SharedTextureData* data = texture.GetTextureData();
    for (size_t i = 0; i < data->GetDataSize(); ++i)
        data->GetData()[i] = uint8_t(i * 7 + 3);
}
} // namespace

// Goes through the refusals one at a time on a single texture, then shows that the same object
// still accepts good arguments. 16385 is one above the largest edge allowed.
TEST_F(TextureFixture, StorageRefusesSizesAndFormatsOutOfRange)
{
    LogCapture log;
    Texture2D* texture = Make<Texture2D>();
    EXPECT_FALSE(texture->InitStorage(16385, 4, kTexFormatRGBA32, 0, 1, -1, 0));
    EXPECT_TRUE(log.Contains("Texture has out of range width / height"));
    EXPECT_FALSE(texture->InitStorage(-1, 4, kTexFormatRGBA32, 0, 1, -1, 0));
    EXPECT_FALSE(texture->InitStorage(4, 4, 37, 0, 1, -1, 0));
    EXPECT_TRUE(log.Contains("TextureFormat is invalid!"));
    // The format number is valid here; the device's support table turns it down, and the message
    // differs from the one for an invalid number.
    GetGraphicsCaps().textureFormatSupported[kTexFormatRGBAHalf] = false;
    EXPECT_FALSE(texture->InitStorage(4, 4, kTexFormatRGBAHalf, 0, 1, -1, 0));
    EXPECT_TRUE(log.Contains("TextureFormat 17 is not supported on this platform"));
    // None of the refused calls may leave storage behind.
    EXPECT_EQ(texture->GetTextureData(), nullptr);

    ASSERT_TRUE(texture->InitStorage(32, 8, kTexFormatRGBA32, kTextureCreateMipMaps, 1, -1, 0));
    // The longer edge sets the count: 32, 16, 8, 4, 2, 1 makes 6 levels, with the height staying
    // at 1 once it gets there. The chain holds 256 + 64 + 16 + 4 + 2 + 1 = 343 pixels, or 1372
    // bytes.
    EXPECT_EQ(texture->GetMipCount(), 6);
    EXPECT_EQ(texture->GetCompleteImageSize(), int32_t(CalculateMipChainSize(32, 8, kTexFormatRGBA32, 6)));
    // New storage is filled with 0xCD. The ReadPixels test below relies on this to recognise
    // pixels that were not written.
    EXPECT_EQ(texture->GetTextureData()->GetData()[0], 0xCD);
    // A level count beyond the chain is stored as one level.
    ASSERT_TRUE(texture->InitStorage(8, 8, kTexFormatRGBA32, kTextureCreateMipMaps, 1, 40, 0));
    EXPECT_EQ(texture->GetMipCount(), 1);
}

// With npotSupport 1 a texture has two IDs on the device: a main one whose image is stretched to
// the next powers of two (100 to 128, 60 to 64) and a second one whose image is padded to that
// size. The test checks which ID the texture hands out, the bytes behind both, and that both lead
// back to the texture.
TEST_F(TextureFixture, AnNPOTTextureOnAPOTOnlyDeviceUploadsAScaledCopyAndAPaddedCopy)
{
    GetGraphicsCaps().npotSupport = 1;
    Texture2D* texture = MakeTexture(100, 60, kTexFormatRGBA32, true);
    EXPECT_EQ(texture->GetGPUWidth(), 128);
    EXPECT_EQ(texture->GetGPUHeight(), 64);
    // Filled before the upload, since the scaled and padded copies are made from the CPU data at
    // that point.
    FillPattern(*texture);
    device.Forget();
    texture->UploadToDevice();

    EXPECT_TRUE(texture->IsPaddedCopyUploaded());
    // While the padded copy is in use, the texture goes by the second ID.
    EXPECT_EQ(texture->GetTextureID(), texture->GetSecondTextureID());
    float x = 0, y = 0;
    texture->GetTexelSize(x, y);
    // The texel size follows the 100 x 60 data, not the 128 x 64 image on the device.
    EXPECT_FLOAT_EQ(x, 1.0f / 100.0f);
    EXPECT_FLOAT_EQ(y, 1.0f / 60.0f);

    const TextureTestDevice::Upload* main = device.LastUploadFor(texture->GetMainTextureID());
    // Rows of the padded copy are 128 * 4 = 512 bytes apart and rows of the data 400. Row 13, for
    // example, starts at byte 6656 in the copy and at 5200 in the data, which is why the row check
    // below steps the two pointers differently.
    const TextureTestDevice::Upload* padded = device.LastUploadFor(texture->GetSecondTextureID());
    ASSERT_NE(main, nullptr);
    ASSERT_NE(padded, nullptr);
    EXPECT_EQ(main->desc.width, 128);
    EXPECT_EQ(main->desc.height, 64);
    EXPECT_EQ(main->desc.mipCount, texture->GetMipCount());
    EXPECT_EQ(main->desc.uploadFlags, 3u);
    EXPECT_EQ(padded->desc.uploadFlags, 1u);
    EXPECT_EQ(main->desc.format, int32_t(GetGraphicsFormat(kTexFormatRGBA32, false)));

    // Level 0 of the main upload is the data scaled to 128 x 64.
    SharedTextureData* data = texture->GetTextureData();
    // Wraps the texture's own level 0, with 100 * 4 = 400 bytes to a row, so the expected image
    // can be made with the same bilinear blit.
    ImageReference source(100, 60, 400, kTexFormatRGBA32, data->GetData());
    Image scaled(128, 64, kTexFormatRGBA32);
    scaled.BlitImage(source, kBlitBilinearScale);
    // Must hold before the memcmp, which would otherwise read past the end of the recorded bytes.
    ASSERT_GE(main->bytes.size(), size_t(128 * 64 * 4));
    EXPECT_EQ(0, memcmp(main->bytes.data(), scaled.GetImageData(), 128 * 64 * 4));
    // The padded copy holds the unscaled rows in its top-left corner.
    for (int32_t row = 0; row < 60; row += 13)
        EXPECT_EQ(0, memcmp(padded->bytes.data() + size_t(row) * 128 * 4, data->GetData() + size_t(row) * 400, 400)) << row;
    // Both IDs are in the map and both got their sampler record.
    EXPECT_EQ(Texture::FindTextureByID(texture->GetMainTextureID()), texture);
    EXPECT_EQ(Texture::FindTextureByID(texture->GetSecondTextureID()), texture);
    // Sampler settings belong to an ID, so the second one needs its own record or it would be
    // sampled with other settings than the main one.
    EXPECT_NE(device.LastParamsFor(texture->GetSecondTextureID()), nullptr);

    // The same texture on a device with full support uploads its data as it is.
    GetGraphicsCaps().npotSupport = 2;
    Texture2D* full = MakeTexture(100, 60, kTexFormatRGBA32, true);
    device.Forget();
    full->UploadToDevice();
    EXPECT_FALSE(full->IsPaddedCopyUploaded());
    ASSERT_EQ(device.uploads.size(), 1u);
    EXPECT_EQ(device.uploads[0].desc.width, 100);
}

// A limit of 2 asks for two levels to be skipped. 256 goes down to 64 and keeps 9 - 2 = 7 levels.
// 16 stops at 8 and keeps 5 - 1 = 4, because a second step would reach 4 pixels. A texture without
// mips has nothing to skip and goes up whole.
TEST_F(TextureFixture, TheMasterLimitSkipsTopLevelsDownToEightPixels)
{
    const struct
    {
        int32_t size;
        bool mips;
        int32_t width, levels;
    } cases[] = {{256, true, 64, 7}, {16, true, 8, 4}, {64, false, 64, 1}};
    // The limit is static and so shared by all textures; it is set before the loop makes and
    // uploads any.
    Texture::SetMasterTextureLimit(2, false);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.size);
        Texture2D* texture = MakeTexture(c.size, c.size, kTexFormatRGBA32, c.mips);
        FillPattern(*texture);
        device.Forget();
        texture->UploadToDevice();
        ASSERT_EQ(device.uploads.size(), 1u);
        const TextureTestDevice::Upload& upload = device.uploads[0];
        EXPECT_EQ(upload.desc.width, c.width);
        EXPECT_EQ(upload.desc.height, c.width);
        EXPECT_EQ(upload.desc.mipCount, c.levels);
        // The bytes start at the first level kept.
        const uint64_t skippedBytes = CalculateMipChainSize(c.size, c.size, kTexFormatRGBA32, texture->GetMipCount() - c.levels);
        // For the 256 texture the two skipped levels take 262144 + 65536 = 327680 bytes, for the
        // 16 texture 1024, and for the texture without mips 0. The first uploaded byte must match
        // the data at that offset.
        EXPECT_EQ(upload.bytes[0], texture->GetTextureData()->GetData()[skippedBytes]);
    }
}

// Shows the two ways out for a texture wider than the device allows. Without mips there is no
// smaller level to use, so a single pixel is uploaded in place of the image; with mips the upload
// starts at the first level that fits.
TEST_F(TextureFixture, ATextureAboveTheDeviceMaximumUploadsTheFallbackPixel)
{
    GetGraphicsCaps().maxTextureSize = 256;
    Texture2D* texture = MakeTexture(512, 64, kTexFormatRGBA32, false);
    device.Forget();
    texture->UploadToDevice();
    ASSERT_EQ(device.uploads.size(), 1u);
    const TextureTestDevice::Upload& upload = device.uploads[0];
    EXPECT_EQ(upload.desc.width, 1);
    EXPECT_EQ(upload.desc.height, 1);
    EXPECT_EQ(upload.desc.mipCount, 1);
    // The fallback pixel has its own format, ARGB32, whatever the format of the texture.
    EXPECT_EQ(upload.desc.format, int32_t(GetGraphicsFormat(kTexFormatARGB32, false)));
    EXPECT_EQ(upload.bytes, (std::vector<uint8_t>{0xFF, 0x80, 0x80, 0xFF}));

    // With mips the levels above the maximum are skipped instead.
    Texture2D* mipped = MakeTexture(512, 64, kTexFormatRGBA32, true);
    device.Forget();
    mipped->UploadToDevice();
    ASSERT_EQ(device.uploads.size(), 1u);
    // Level 0 is 512 wide and is skipped; level 1, at 256 x 32, is the first that fits.
    EXPECT_EQ(device.uploads[0].desc.width, 256);
}

// Feeds UploadTexture2DData directly, first with a whole crunched file and then with a cut one, so
// neither upload needs a Texture2D object.
TEST_F(TextureFixture, CrunchedDataIsDecodedForTheUploadOrRefusedWithItsMessage)
{
    std::mt19937 random(104);
    crn_writer::Blob blob;
    blob.format = 0;
    blob.width = blob.height = 8;
    for (uint32_t level = 0; level < 1; ++level)
    {
        // Four blocks of 8 bytes cover the 8 x 8 pixels.
        std::vector<uint8_t> blocks(4 * 8);
        for (uint8_t& b : blocks)
            b = uint8_t(random());
        blob.levels.push_back({blocks});
    }
    const std::vector<uint8_t> crn = crn_writer::Write(blob);

    Texture2DUploadData upload;
    upload.texture = TextureID(77);
    upload.data = crn.data();
    upload.dataSize = crn.size();
    upload.width = upload.height = 8;
    upload.format = kTexFormatDXT1Crunched;
    upload.uploadFlags = 3;
    ASSERT_TRUE(UploadTexture2DData(upload, device));
    ASSERT_EQ(device.uploads.size(), 1u);
    EXPECT_EQ(device.uploads[0].desc.format, int32_t(GetGraphicsFormat(kTexFormatDXT1, false)));
    // The request came with flags 3, but the decoded bytes are sent with flags 2.
    EXPECT_EQ(device.uploads[0].desc.uploadFlags, 2u);
    ASSERT_GE(device.uploads[0].bytes.size(), 32u);
    // The decoder must give back the very blocks that went into the writer; levels[0][0] is level
    // 0 of the single face.
    EXPECT_EQ(std::vector<uint8_t>(device.uploads[0].bytes.begin(), device.uploads[0].bytes.begin() + 32), blob.levels[0][0]);

    // Twenty bytes are too few to decode. `upload` holds a plain pointer, so `broken` has to stay
    // alive until the call is over.
    std::vector<uint8_t> broken(crn.begin(), crn.begin() + 20);
    upload.data = broken.data();
    upload.dataSize = broken.size();
    LogCapture log;
    EXPECT_FALSE(UploadTexture2DData(upload, device));
    EXPECT_TRUE(log.Contains("Failed to decompress Crunch texture data (size 8x8 format 28 mips 1)"));
    // The count is still that of the first upload: a failed decode sends nothing to the device.
    EXPECT_EQ(device.uploads.size(), 1u);
}

// A 64 x 64 chain would have 7 levels, but the data stops after 64, 32 and 16. Announcing more
// than 3 would make the device read past the block, which holds 4 * (4096 + 1024 + 256) = 21504
// bytes.
TEST_F(TextureFixture, FullChainRenderersUploadNoMoreLevelsThanTheDataHolds)
{
    TextureTestDevice gles(kGfxRendererOpenGLES3x);
    // The texture is made and uploaded while this second device is the current one.
    SetTextureDevice(&gles);
    Texture2D* texture = Make<Texture2D>();
    // A 64 x 64 texture that holds 3 of its 7 levels.
    ASSERT_TRUE(texture->InitStorage(64, 64, kTexFormatRGBA32, kTextureCreateMipMaps, 1, 3, 0));
    texture->UploadToDevice();
    ASSERT_EQ(gles.uploads.size(), 1u);
    EXPECT_EQ(gles.uploads[0].desc.mipCount, 3);
    EXPECT_EQ(gles.uploads[0].bytes.size(), CalculateMipChainSize(64, 64, kTexFormatRGBA32, 3));
    // The texture's device objects belong to `gles`, a local, so they are released while it is
    // still installed. Only then does the fixture's device return; in the other order the release
    // would go to the wrong device.
    texture->UnloadFromGfxDevice(true);
    SetTextureDevice(&device);
}

// Follows a texture that gives up its CPU copy on Apply. Afterwards reads fail or return white,
// writes are refused, and the texture cannot be loaded to the device again.
TEST_F(TextureFixture, ApplyWithoutReadabilityDropsTheCPUCopy)
{
    Texture2D* texture = MakeTexture(8, 8, kTexFormatRGBA32, false);
    // The name appears in the messages checked below.
    texture->SetName("sky");
    device.Forget();
    texture->Apply(false, true);
    EXPECT_EQ(device.uploads.size(), 1u);
    EXPECT_EQ(device.uploads[0].desc.uploadFlags, 1u);
    EXPECT_FALSE(texture->IsReadable());
    EXPECT_EQ(texture->GetTextureData(), nullptr);
    EXPECT_FALSE(texture->CanReload());

    LogCapture log;
    ColorRGBAf colors[4];
    EXPECT_FALSE(texture->GetPixels(0, 0, 2, 2, 0, colors, 0));
    EXPECT_TRUE(log.Contains("Texture 'sky' is not readable, the texture memory can not be accessed from scripts. You can make the texture readable in the Texture Import Settings."));
    // Once per text and texture.
    texture->GetPixels(0, 0, 2, 2, 0, colors, 0);
    EXPECT_EQ(log.Count("Texture 'sky' is not readable"), 1u);
    // This call returns a colour and has no way to report failure, so without data it answers
    // opaque white.
    const ColorRGBAf white = texture->GetPixelBilinear(0, 0.5f, 0.5f);
    EXPECT_EQ(white.r, 1.0f);
    EXPECT_EQ(white.g, 1.0f);
    EXPECT_EQ(white.b, 1.0f);
    EXPECT_EQ(white.a, 1.0f);

    // Every pixel call checks access first, with the text for the texture's state (the
    // not-readable text was logged above, and is logged once per texture).
    std::vector<ColorRGBA32> pixels(64, ColorRGBA32(1, 2, 3, 4));
    Texture2D* empty = Make<Texture2D>();
    empty->SetName("blank");
    // `newLines` is 0 for 'sky' because its text has already been logged, and clearing the capture
    // does not make the texture forget that. 'blank' has not complained yet, so it logs one line.
    const struct
    {
        Texture2D* texture;
        size_t newLines;
        const char* message;
    } refusals[] = {{texture, 0, "Texture 'sky' is not readable"}, {empty, 1, "Texture 'blank' has no data"}};
    for (const auto& r : refusals)
    {
        log.Clear();
        EXPECT_FALSE(r.texture->SetPixels32(0, pixels.data(), 64)) << r.message;
        EXPECT_EQ(log.Count(r.message), r.newLines) << r.message;
        // This is the message of a later step. Seeing it would mean that the access check had let
        // the call through.
        EXPECT_FALSE(log.Contains("Unable to retrieve image reference")) << r.message;
    }
}

// The test takes an extra reference to stand in for a device that is still reading the block.
// Writes must then go to a new block, and writes with bad arguments must change nothing.
TEST_F(TextureFixture, PixelWritesCheckTheirArgumentsAndNeverTouchBytesTheDeviceHolds)
{
    Texture2D* texture = MakeTexture(4, 4, kTexFormatRGBA32, false);
    std::vector<ColorRGBA32> colors(16, ColorRGBA32(10, 20, 30, 40));
    ASSERT_TRUE(texture->SetPixels32(0, colors.data(), 16));
    // A block the device still holds: writes go to a private copy.
    SharedTextureData* held = texture->GetTextureData();
    // With two owners the next write cannot use the block in place and has to copy it first.
    held->AddRef();
    LogCapture log;
    // One short of the 16 pixels in a 4 x 4 level. The whole call is refused, not cut to what is
    // there, so the first byte stays 10.
    std::vector<ColorRGBA32> shorter(15, ColorRGBA32(1, 2, 3, 4));
    EXPECT_FALSE(texture->SetPixels32(0, shorter.data(), 15));
    EXPECT_TRUE(log.Contains("SetPixels32 called with invalid number of pixels in the array"));
    EXPECT_EQ(texture->GetTextureData()->GetData()[0], 10);

    texture->SetPixel(0, 1, 1, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_NE(texture->GetTextureData(), held);
    // Pixel (1, 1) starts at byte (1 * 4 + 1) * 4 = 20. The held block keeps the old red value 10
    // there, while the texture's new block has 255.
    EXPECT_EQ(held->GetData()[(1 * 4 + 1) * 4], 10);
    EXPECT_EQ(texture->GetTextureData()->GetData()[(1 * 4 + 1) * 4], 255);
    // The texture gave up its share when it copied, so the one reference left is the test's own.
    // The Release that follows gives that up too, and `held` must not be used afterwards.
    EXPECT_EQ(held->GetRefCount(), 1);
    held->Release();

    // The texture has one level and one image, so 1 is the first bad index of either kind; the
    // message gives the valid range as 0 - 0.
    const struct
    {
        int32_t mip, frame;
        const char* message;
    } refusals[] = {{1, 0, "Invalid mip level"}, {0, 1, "SetPixels called on an undefined image (valid values are 0 - 0"}};
    std::vector<ColorRGBAf> floats(4, ColorRGBAf(0, 0, 0, 0));
    for (const auto& r : refusals)
    {
        log.Clear();
        texture->SetPixels(0, 0, 2, 2, floats.data(), 4, r.mip, r.frame);
        EXPECT_TRUE(log.Contains(r.message)) << r.message;
    }
    log.Clear();
    // The first argument picks the image, so 2 is out of range here although the pixel position is
    // fine.
    texture->SetPixel(2, 0, 0, ColorRGBAf(0, 0, 0, 0));
    EXPECT_TRUE(log.Contains("SetPixel called on an undefined image (valid values are 0 - 0"));
    ColorRGBAf read[4];
    EXPECT_FALSE(texture->GetPixels(0, 0, 2, 2, 3, read, 0));
    EXPECT_TRUE(log.Contains("Invalid mip level"));

    // A compressed format stores whole blocks, so a single pixel cannot be written on its own and
    // the call must say which formats it takes.
    Texture2D* compressed = MakeTexture(8, 8, kTexFormatDXT1, false);
    log.Clear();
    compressed->SetPixel(0, 0, 0, ColorRGBAf(0, 0, 0, 0));
    EXPECT_TRUE(log.Contains("Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats"));
}

TEST_F(TextureFixture, CallsWithoutUsablePixelsRefuseWithTheirOwnMessage)
{
    Texture2D* texture = MakeTexture(4, 4, kTexFormatRGBA32, false);
    Texture2D* empty = Make<Texture2D>();
    Texture2D* native = Make<Texture2D>();
    // A nonzero last argument makes the texture stand for one created outside. It has no data of
    // its own to send, so UploadToDevice turns it down.
    ASSERT_TRUE(native->InitStorage(4, 4, kTexFormatRGBA32, 0, 1, -1, 0x1234));
    Texture2D* degenerate = Make<Texture2D>();
    degenerate->SetName("flat");
    // A width of 0 passes InitStorage, unlike a negative one; the complaint comes later, when
    // pixels are asked for.
    ASSERT_TRUE(degenerate->InitStorage(0, 4, kTexFormatRGBA32, 0, 1, -1, 0));
    Texture2D* locked = MakeTexture(4, 4, kTexFormatRGBA32, false);
    // Drops read access, which Resize needs.
    locked->MakeNoLongerReadable();
    uint8_t pixels[16] = {};
    // Two rows of 2 * 4 = 8 bytes, which is exactly the 16 bytes of `pixels`.
    const ImageReference destination(2, 2, 8, kTexFormatRGBA32, pixels);
    ColorRGBAf colors[4];
    ColorRGBA32 colors32[4];
    // Each call returns true when it was refused in its own way: a false result, the white of
    // GetPixelBilinear, or a texture that is still not uploaded. The loop can then treat them all
    // alike.
    const struct
    {
        const char* message;
        std::function<bool()> call;
    } cases[] = {
        {"GetPixelBilinear called on an undefined image (valid values are 0 - 0",
         [&] { return texture->GetPixelBilinear(1, 0.5f, 0.5f).r == 1.0f; }},
        {"GetPixels called on an undefined image (valid values are 0 - 0",
         [&] { return !texture->GetPixels(0, 0, 2, 2, 0, colors, 1); }},
        {"GetPixels called on an undefined image (valid values are 0 - 0",
         [&] { return !texture->GetPixels32(0, 0, 2, 2, 0, colors32, 1); }},
        {"Texture 'flat' is degenerate (dimensions 0x4)", [&] { return !degenerate->GetPixels(0, 0, 2, 2, 0, colors, 0); }},
        {"Texture is not accessible.", [&] { return !empty->ExtractImage(destination, kBlitCopy, false, 0); }},
        {"No texture data available to upload", [&] { empty->UploadToDevice(); return !empty->IsUploaded(); }},
        {"You are trying to upload data for texture created with external texture pointer",
         [&] { native->UploadToDevice(); return !native->IsUploaded(); }},
        {"Can't resize to a compressed texture format", [&] { return !texture->Resize(8, 8, kTexFormatDXT1, false); }},
        {"Texture is not readable.", [&] { return !locked->Resize(8, 8, kTexFormatRGBA32, false); }},
    };
    for (const auto& c : cases)
    {
        // A new capture for each case keeps a message from one call from satisfying the next,
        // which matters where two cases expect the same text.
        LogCapture log;
        EXPECT_TRUE(c.call()) << c.message;
        EXPECT_TRUE(log.Contains(c.message)) << c.message;
    }
    // The refused Resize to 8 x 8 must leave the old size in place.
    EXPECT_EQ(texture->GetDataWidth(), 4);
}

// The refused calls run first and must stop before the device is asked for a readback. After them
// comes one read that is clipped on two sides, and last one outside a frame.
TEST_F(TextureFixture, ReadPixelsChecksInOrderAndCopiesTheRectangle)
{
    Texture2D* texture = MakeTexture(8, 8, kTexFormatRGBA32, false);
    Texture2D* compressed = MakeTexture(8, 8, kTexFormatDXT5, false);
    // Opens a frame so that the error about reading outside a frame stays out of these cases.
    device.BeginFrame();
    const struct
    {
        Texture2D* texture;
        int32_t frame, x, y, width, height, destX, destY;
        const char* message;
    } cases[] = {
        {texture, 0, 0, 0, 4, 4, 8, 0, "Trying to read pixels out of bounds"},
        {texture, 0, 0, 0, 4, 4, -1, 0, "Trying to read pixels out of bounds"},
        {texture, 0, 0, 0, -4, 4, 0, 0, "Negative read pixels rectangle width|height"},
        {texture, 1, 0, 0, 4, 4, 0, 0, "ReadPixels called on undefined image 1 (valid values are 0 - 0"},
        {compressed, 0, 0, 0, 4, 4, 0, 0,
         "Unsupported texture format for ReadPixels - needs to be RGBA32, ARGB32, RGB24, RGBAFloat or RGBAHalf"},
    };
    for (const auto& c : cases)
    {
        LogCapture log;
        c.texture->ReadPixels(c.frame, c.x, c.y, c.width, c.height, c.destX, c.destY, 0);
        EXPECT_TRUE(log.Contains(c.message)) << c.message;
        EXPECT_EQ(device.CountCalls("ReadbackImage"), 0u);
    }
    // A negative x shortens the width; the rectangle is cut at the texture's edge.
    texture->ReadPixels(0, -2, 0, 8, 2, 4, 1, 0);
    ASSERT_EQ(device.CountCalls("ReadbackImage"), 1u);
    // x = -2 with width 8 becomes x = 0 with width 6. From destination column 4 only 4 columns
    // remain in the 8-wide texture, so the width drops to 4. The destination itself stays at (4,
    // 1).
    EXPECT_EQ(device.GetCallTexts().back(), "ReadbackImage(image, 0, 0, 4, 2, 4, 1)");
    const uint8_t* bytes = texture->GetTextureData()->GetData();
    // Row 1, column 4 is byte 48 and holds the 0x42 that the test device writes. Column 3, just
    // left of the rectangle, still has the 0xCD fill of new storage.
    EXPECT_EQ(bytes[(1 * 8 + 4) * 4], 0x42);
    EXPECT_EQ(bytes[(1 * 8 + 3) * 4], 0xCD);
    device.EndFrame();

    // Outside a frame on the frame buffer the read still happens, with its error.
    LogCapture log;
    texture->ReadPixels(0, 0, 0, 1, 1, 0, 0, 0);
    EXPECT_TRUE(log.Contains("ReadPixels was called to read pixels from system frame buffer, while not inside drawing frame."));
    // The count goes from 1 to 2: this error is a report and does not stop the read.
    EXPECT_EQ(device.CountCalls("ReadbackImage"), 2u);
}

// A 6 x 4 texture has the levels 6 x 4, 3 x 2 and 1 x 1, that is 4 * (24 + 6 + 1) = 124 bytes.
// Beside the conformance check, the test writes the object to memory and reads it into a second
// texture, which must match in size, level count, settings and every byte.
TEST_F(TextureFixture, TheSerializedFormRoundTripsInEveryBackEnd)
{
    TextureView<Texture2D> view;
    ASSERT_TRUE(view.object->InitStorage(6, 4, kTexFormatRGBA32, kTextureCreateMipMaps, 1, -1, 0));
    FillPattern(*view.object);
    // Set so that the copy can be checked for its sampler settings as well as its pixels.
    view.object->GetSettingsForWriting().m_WrapU = 1;
    ExpectTransferConformance(view);

    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteObjectToMemory(*view.object, bytes, 0));
    Texture2D* copy = Make<Texture2D>();
    ASSERT_TRUE(ReadObjectFromMemory(*copy, bytes, 0));
    ASSERT_NE(copy->GetTextureData(), nullptr);
    EXPECT_EQ(copy->GetDataWidth(), 6);
    EXPECT_EQ(copy->GetMipCount(), 3);
    EXPECT_EQ(copy->GetSettings().m_WrapU, 1);
    EXPECT_EQ(0, memcmp(copy->GetTextureData()->GetData(), view.object->GetTextureData()->GetData(),
                        size_t(view.object->GetCompleteImageSize())));
}

// Writes one good texture, then damages one field at a time in copies of its bytes. Loading must
// notice that the counts disagree and leave a texture without data and with width 0, because
// trusting such counts could mean reading beyond the block.
TEST_F(TextureFixture, InconsistentSerializedCountsLoadWithoutData)
{
    TextureView<Texture2D> sample;
    ASSERT_TRUE(sample.object->InitStorage(8, 8, kTexFormatRGBA32, kTextureCreateMipMaps, 1, -1, 0));
    std::vector<uint8_t> good;
    ASSERT_TRUE(WriteObjectToMemory(*sample.object, good, 0));
    // Offsets after the name (4 bytes, empty) and the two base fields (8 bytes).
    constexpr size_t kWidth = 12, kHeight = 16, kImageSize = 20, kFormat = 24, kMips = 28, kImageCount = 36, kDataCount = 76;
    // Four levels: 4 * (64 + 16 + 4 + 1) = 340 bytes.
    const int32_t chain = int32_t(CalculateMipChainSize(8, 8, kTexFormatRGBA32, 4));
    // Takes the bytes by value, so `good` stays intact and calls can be nested to change several
    // fields.
    auto patch = [](std::vector<uint8_t> bytes, size_t at, int32_t value) {
        memcpy(&bytes[at], &value, 4);
        return bytes;
    };
    int32_t stored = 0;
    memcpy(&stored, &good[kDataCount], 4);
    // Guards the fixed offsets. If fields are added or moved in the serialized form, this fails at
    // once instead of letting the cases patch the wrong bytes.
    ASSERT_EQ(stored, chain);
    // A zero byte count and the (empty) resource file reference.
    std::vector<uint8_t> withoutData(good.begin(), good.begin() + kDataCount);
    // Keeps everything before the byte count, adds a count of zero, and then the last 12 bytes,
    // which are the resource reference. The pixel bytes between are left out.
    withoutData.insert(withoutData.end(), 4, 0);
    withoutData.insert(withoutData.end(), good.end() - 12, good.end());
    // Values sit just past a limit where there is one: 16385 for the width, 5 levels where 8 x 8
    // allows 4, and a data count of 339 for 340 bytes. For the short image size both counts become
    // 336, so they agree with each other and only the chain gives the error away.
    const struct
    {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"width above 16384", patch(good, kWidth, 16385)},
        {"negative height", patch(good, kHeight, -8)},
        {"invalid format", patch(good, kFormat, 40)},
        {"two images", patch(good, kImageCount, 2)},
        {"mips beyond the chain", patch(good, kMips, 5)},
        {"image size below the chain", patch(patch(good, kImageSize, chain - 4), kDataCount, chain - 4)},
        {"data one byte short", patch(good, kDataCount, chain - 1)},
        {"no data and no resource file", withoutData},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Texture2D* texture = Make<Texture2D>();
        LogCapture log;
        // The return value is not used; the refusal is judged by the state of the texture and the
        // log.
        ReadObjectFromMemory(*texture, c.bytes, 0);
        EXPECT_EQ(texture->GetTextureData(), nullptr);
        EXPECT_TRUE(log.Contains("has invalid data"));
        EXPECT_EQ(texture->GetDataWidth(), 0);
        // Such a texture uploads nothing.
        device.Forget();
        texture->UploadToDevice();
        EXPECT_TRUE(device.uploads.empty());
    }

    // Counts of a huge texture whose bytes live in a resource file: nothing is allocated for
    // them.
    TextureView<Texture2D> streamed;
    // This small texture has 4 * 4 * 4 = 64 bytes of data inline, which is the amount cut out
    // again below.
    ASSERT_TRUE(streamed.object->InitStorage(4, 4, kTexFormatRGBA32, 0, 1, -1, 0));
    StreamingInfo info;
    info.path = "sharedassets0.resS";
    info.size = 64;
    streamed.object->SetStreamData(info);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteObjectToMemory(*streamed.object, bytes, 0));
    // 16384 * 16384 * 4 = 1073741824, which still fits in an int32_t.
    const int32_t hugeSize = int32_t(CalculateImageSize(16384, 16384, kTexFormatRGBA32));
    std::vector<uint8_t> huge = patch(patch(patch(bytes, kWidth, 16384), kHeight, 16384), kImageSize, hugeSize);
    const int32_t none = 0;
    // Takes out the 4-byte count and the 64 inline bytes, after which a zero count goes in at the
    // same place. The result describes a huge image with no bytes of its own and a resource path
    // to find them.
    huge.erase(huge.begin() + kDataCount, huge.begin() + kDataCount + 4 + 64);
    huge.insert(huge.begin() + kDataCount, reinterpret_cast<const uint8_t*>(&none), reinterpret_cast<const uint8_t*>(&none) + 4);
    Texture2D* texture = Make<Texture2D>();
    ASSERT_TRUE(ReadObjectFromMemory(*texture, huge, 0));
    ASSERT_NE(texture->GetTextureData(), nullptr);
    // The data object exists, since the counts are consistent, but it owns no bytes. Code that
    // gets a non-null GetTextureData must therefore not take it that pixels are present.
    EXPECT_EQ(texture->GetTextureData()->GetDataSize(), 0u);
    EXPECT_EQ(texture->GetDataWidth(), 16384);
    EXPECT_EQ(texture->GetStreamData().path, "sharedassets0.resS");
}
