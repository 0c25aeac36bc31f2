// Texture copies: the checks of every shape in their order, the CPU copy of readable pixels
// and the device copy that follows.
#include <gtest/gtest.h>

#include <functional>

#include "graphics/formats/TextureFormat.h"
#include "graphics/formats/TextureImageSize.h"
#include "graphics/rendertextures/RenderTexture.h"
#include "graphics/textures/Cubemap.h"
#include "graphics/textures/Texture2DArray.h"
#include "graphics/textures/Texture3D.h"
#include "graphics/textures/TextureCopy.h"
#include "TextureTestDevice.h"

namespace
{
// Drives CopyTexture through its argument checks and then through the pixel copy that accompanies
// the device call. The fixture turns on array and volume support, fills arrays with known bytes
// and adds up three kinds of device copy, so a test can tell a rejected call from one that went
// through. Rejections are compared by log text, successes by the recorded device call and by the
// bytes left in readable textures. Calls pile up in the fixture's device until Forget, which
// therefore has to run before the calls to be counted.
class TextureCopyFixture : public TextureFixture
{
protected:
    void SetUp() override
    {
        TextureFixture::SetUp();
        // Set after the base SetUp, so that nothing it does to the capabilities can undo these
        // values.
        GetGraphicsCaps().has2DArrayTextures = GetGraphicsCaps().has3DTextures = true;
        GetGraphicsCaps().maxTextureArraySlices = 64;
    }
    Texture2DArray* MakeArray(int32_t size, int32_t depth, bool mips, int32_t format = kTexFormatRGBA32)
    {
        Texture2DArray* array = Make<Texture2DArray>();
        // EXPECT rather than ASSERT, because a fatal gtest assertion cannot be used in a function
        // that returns a value.
        EXPECT_TRUE(array->InitStorage(size, size, depth, format, mips));
        // Each byte is its index times 7, cut to eight bits: byte 40 holds 280 - 256 = 24. As 7 is
        // odd the pattern repeats only after 256 bytes, so a copy from a wrong offset tends to
        // show.
        for (uint64_t i = 0; i < array->GetDataSize(); ++i)
            array->GetData()[i] = uint8_t(i * 7);
        return array;
    }
    // Sums the whole-texture, element and region calls, so a result of 0 rules out each of these
    // forms.
    size_t DeviceCopies() const
    {
        return device.CountCalls("CopyTexture") + device.CountCalls("CopyTextureElement") + device.CountCalls("CopyTextureRegion");
    }
};

struct CopyCase
{
    const char* what;
    // Deferred so that the call runs under its own log capture. The lambdas hold the test's local
    // pointers by reference and must not outlive the test body.
    std::function<bool()> copy;
    // Empty: succeeds.
    const char* message;
    // The device call expected on success; empty in the rows that must fail.
    const char* deviceCall;
};
} // namespace

TEST_F(TextureCopyFixture, EveryShapeChecksItsArgumentsInOrder)
{
    // With mips an 8x8 array has four levels (8, 4, 2, 1) and the 4x4 one has three. The level
    // counts and sizes in the expected messages follow from this.
    Texture2DArray* a = MakeArray(8, 3, true);
    Texture2DArray* b = MakeArray(8, 3, true);
    Texture2DArray* small = MakeArray(4, 3, true);
    // Same size as a but a single level, so that only the mip count can be at fault.
    Texture2DArray* flat = MakeArray(8, 3, false);
    Texture2D* plain = MakeTexture(8, 8, kTexFormatRGBA32, true);
    // Three bytes a pixel: level 0 takes 8 * 8 * 3 = 192 bytes against 256 for RGBA32, although
    // the pixel sizes agree.
    Texture2DArray* rgb = MakeArray(8, 3, false, kTexFormatRGB24);
    // A depth level can be copied only as a whole, so this pair serves one region of half the
    // width, which fails, and one that covers the full 8x8.
    RenderTexture* depth = Make<RenderTexture>();
    depth->SetWidth(8);
    depth->SetHeight(8);
    depth->SetColorFormat(kRTFormatDepth);
    RenderTexture* depthCopy = Make<RenderTexture>();
    depthCopy->SetWidth(8);
    depthCopy->SetHeight(8);
    depthCopy->SetColorFormat(kRTFormatDepth);
    // Regions are measured against the chosen level. Level 1 is 4x4, so x 2 plus width 3 ends at 5
    // and fails; level 2 is 2x2 and cannot take 4x4. The region of width 0 ends at 8 in both
    // directions of the destination (8 + 0 and 6 + 2), exactly on the edge, and is still sent.
    const CopyCase cases[] = {
        {"null source", [&] { return CopyTexture(nullptr, a); }, "Graphics.CopyTexture called with null source texture", ""},
        {"null destination", [&] { return CopyTexture(a, 0, nullptr, 0); }, "Graphics.CopyTexture called with null destination texture", ""},
        {"types differ", [&] { return CopyTexture(a, plain); }, "Graphics.CopyTexture called with mismatching texture types (src=5 dst=2)", ""},
        {"sizes differ", [&] { return CopyTexture(a, small); },
         "Graphics.CopyTexture called with mismatching texture sizes (src 8x8x3 dst 4x4x3)", ""},
        {"mip counts differ", [&] { return CopyTexture(a, flat); }, "Graphics.CopyTexture called with mismatching mip counts (src 4 dst 1)", ""},
        {"onto itself", [&] { return CopyTexture(a, a); },
         "Graphics.CopyTexture(Texture, Texture) called with identical source and destination texture.", ""},
        {"whole texture", [&] { return CopyTexture(a, b); }, "", "CopyTexture"},
        {"source mip out of range", [&] { return CopyTexture(a, 0, 4, b, 0, 0); },
         "Graphics.CopyTexture called with invalid source mip level (got 4, have 4 mips)", ""},
        {"destination mip negative", [&] { return CopyTexture(a, 0, 0, b, 0, -1); },
         "Graphics.CopyTexture called with invalid destination mip level (got -1, have 4 mips)", ""},
        {"source element out of range", [&] { return CopyTexture(a, 3, 0, b, 0, 0); },
         "Graphics.CopyTexture called with invalid source element index (got 3, have 3 elements/layers)", ""},
        {"destination element out of range", [&] { return CopyTexture(a, 0, 0, b, 5, 0); },
         "Graphics.CopyTexture called with invalid destination element index (got 5, have 3 elements/layers)", ""},
        {"identical element", [&] { return CopyTexture(a, 1, 2, a, 1, 2); },
         "Graphics.CopyTexture called with identical source and destination element (srcElement 1, srcMip 2, dstElement 1, dstMip 2).", ""},
        {"element 0 onto element 1 of the same texture", [&] { return CopyTexture(a, 0, 0, a, 1, 0); }, "", "CopyTextureElement"},
        {"element with all mips, counts differ", [&] { return CopyTexture(a, 0, flat, 0); },
         "Graphics.CopyTexture called with mismatching mip counts (src 4 dst 1)", ""},
        {"mip sizes differ", [&] { return CopyTexture(a, 0, 0, b, 0, 1); },
         "Graphics.CopyTexture called with mismatching sizes (src 8x8 dst 4x4)", ""},
        {"mip 1 onto mip 0 of the smaller array", [&] { return CopyTexture(a, 0, 1, small, 2, 0); }, "", "CopyTextureElement"},
        {"negative region", [&] { return CopyTexture(a, 0, 0, -1, 0, 2, 2, b, 0, 0, 0, 0); },
         "Graphics.CopyTexture called with negative region coordinate or size (srcX -1, srcY 0, srcWidth 2, srcHeight 2, dstX 0, dstY 0)", ""},
        {"region past the source mip", [&] { return CopyTexture(a, 0, 1, 2, 2, 3, 1, b, 0, 0, 0, 0); },
         "Graphics.CopyTexture called with region not fitting in source element (srcX 2, srcY 2, srcWidth 3, srcHeight 1, srcMip 1)", ""},
        {"region past the destination mip", [&] { return CopyTexture(a, 0, 0, 0, 0, 4, 4, b, 0, 2, 0, 0); },
         "Graphics.CopyTexture called with region not fitting in destination element (dstX 0, dstY 0, srcWidth 4, srcHeight 4, dstMip 2)", ""},
        {"a region of width 0 reaches the device", [&] { return CopyTexture(a, 0, 0, 3, 3, 0, 2, b, 1, 0, 8, 6); }, "", "CopyTextureRegion"},
        {"readable mips whose formats give different sizes", [&] { return CopyTexture(a, 0, 0, rgb, 0, 0); },
         "Graphics.CopyTexture called with mismatching mip data sizes, perhaps formats are incompatible? (srcsize=256 dstsize=192)", ""},
        {"part of a depth texture", [&] { return CopyTexture(depth, 0, 0, 0, 0, 4, 8, depthCopy, 0, 0, 0, 0); },
         "Graphics.CopyTexture called with depth resource with region not fitting whole subresource", ""},
        {"a whole depth mip goes as an element copy", [&] { return CopyTexture(depth, 0, 0, 0, 0, 8, 8, depthCopy, 0, 0, 0, 0); }, "",
         "CopyTextureElement"},
    };
    for (const CopyCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Drops the calls of the setup and of earlier rows, which would otherwise add to this
        // row's counts.
        device.Forget();
        LogCapture log;
        const bool copied = c.copy();
        EXPECT_EQ(copied, c.message[0] == 0);
        if (!copied)
        {
            EXPECT_TRUE(log.Contains(c.message)) << log.Text();
            // A single line shows that the first failed check ends the call instead of letting
            // later checks report too.
            EXPECT_EQ(log.Lines().size(), 1u) << log.Text();
            EXPECT_EQ(DeviceCopies(), 0u);
        }
        else
        {
            EXPECT_TRUE(log.Text().empty()) << log.Text();
            // The total and the count by name belong together: the first rules out an extra copy
            // of another kind, the second a copy of the wrong kind.
            EXPECT_EQ(DeviceCopies(), 1u);
            EXPECT_EQ(device.CountCalls(c.deviceCall), 1u);
        }
    }
}

TEST_F(TextureCopyFixture, ReadablePixelsAreCopiedLikeTheGPUTexture)
{
    // Element with every mip: each level of slice 2 lands in slice 0 of the other array.
    Texture2DArray* a = MakeArray(4, 3, true);
    Texture2DArray* b = MakeArray(4, 3, true);
    // MakeArray gave b the same pattern as a. Without clearing it, the check below for an
    // untouched second slice would prove nothing.
    std::memset(b->GetData(), 0, b->GetDataSize());
    device.Forget();
    ASSERT_TRUE(CopyTexture(a, 2, b, 0));
    // A 4x4 texture has levels 4, 2 and 1, and the form without mip arguments issues one element
    // copy for each.
    EXPECT_EQ(device.CountCalls("CopyTextureElement"), 3u);
    const uint64_t slice = a->GetSliceSize();
    EXPECT_EQ(std::vector<uint8_t>(b->GetData(), b->GetData() + slice), std::vector<uint8_t>(a->GetData() + 2 * slice, a->GetData() + 3 * slice));
    // The first byte past slice 0 is still zero, so the copy stopped at the end of its slice.
    EXPECT_EQ(b->GetData()[slice], 0);

    // A region is blitted, converting formats: RGBA32 into RGB24.
    Texture2D* from = MakeTexture(4, 4, kTexFormatRGBA32, false);
    Texture2D* to = MakeTexture(4, 4, kTexFormatRGB24, false);
    uint8_t* pixels = from->GetTextureData()->GetData();
    for (int i = 0; i < 64; ++i)
        pixels[i] = uint8_t(i);
    // 4 * 4 * 3 = 48 bytes, zeroed so that bytes outside the region can be recognised afterwards.
    std::memset(to->GetTextureData()->GetData(), 0, 48);
    // The arguments run source element, mip, x, y, width, height, then destination element, mip,
    // x, y: two pixels from (1, 1) go to (0, 3).
    ASSERT_TRUE(CopyTexture(from, 0, 0, 1, 1, 2, 1, to, 0, 0, 0, 3));
    const uint8_t* rgb = to->GetTextureData()->GetData();
    // Source pixel (1, 1) is bytes 20..23; destination pixel (0, 3) starts at byte 36.
    EXPECT_EQ(rgb[36], 20);
    EXPECT_EQ(rgb[37], 21);
    EXPECT_EQ(rgb[38], 22);
    // The alpha at source byte 23 is dropped, so the second pixel, bytes 24..26, lands in 39..41.
    EXPECT_EQ(rgb[41], 26);
    // Byte 42 begins the third pixel of the row, just past the two copied.
    EXPECT_EQ(rgb[42], 0);

    // Whole 2D textures of one size whose formats give different image sizes fail before any
    // device work; the destination stays as it was.
    LogCapture log;
    device.Forget();
    EXPECT_FALSE(CopyTexture(from, to));
    EXPECT_TRUE(log.Contains("Graphics.CopyTexture called with mismatching texture data sizes, perhaps formats are incompatible? "
                             "(srcsize=64 dstsize=48)"));
    EXPECT_EQ(DeviceCopies(), 0u);
    // Still the value left by the region copy above.
    EXPECT_EQ(rgb[36], 20);

    // A whole cube copies all six faces.
    Cubemap* cubeA = Make<Cubemap>();
    Cubemap* cubeB = Make<Cubemap>();
    ASSERT_TRUE(cubeA->InitStorage(2, 2, kTexFormatAlpha8, 0, 6, 1, 0));
    ASSERT_TRUE(cubeB->InitStorage(2, 2, kTexFormatAlpha8, 0, 6, 1, 0));
    // Six faces of 2x2 single-byte pixels make 24 bytes, numbered from 100.
    for (int i = 0; i < 24; ++i)
        cubeA->GetTextureData()->GetData()[i] = uint8_t(100 + i);
    ASSERT_TRUE(CopyTexture(cubeA, cubeB));
    // The last byte of the sixth face: 100 + 23.
    EXPECT_EQ(cubeB->GetTextureData()->GetData()[23], 123);
}

TEST_F(TextureCopyFixture, CompressedRegionsCopyOnlyOnTheGPU)
{
    // An 8x8 DXT1 image is four blocks of 8 bytes, 32 bytes in all.
    Texture2D* from = MakeTexture(8, 8, kTexFormatDXT1, false);
    Texture2D* to = MakeTexture(8, 8, kTexFormatDXT1, false);
    std::memset(from->GetTextureData()->GetData(), 0x11, 32);
    std::memset(to->GetTextureData()->GetData(), 0x22, 32);
    device.Forget();
    LogCapture log;
    // The call succeeds although the readable data is left out; only the device copies the block.
    ASSERT_TRUE(CopyTexture(from, 0, 0, 0, 0, 4, 4, to, 0, 0, 4, 4));
    EXPECT_TRUE(log.Contains("Graphics.CopyTexture with a region will not copy readable texture data for compressed formats (source "
                             "texture format 10)"));
    // Just one message, at level 2, accompanies the successful copy.
    EXPECT_EQ(log.Levels(), std::vector<int>{2});
    EXPECT_EQ(device.CountCalls("CopyTextureRegion"), 1u);
    // The destination block at (4, 4) is the fourth, bytes 24..31. Its readable bytes keep the old
    // value, so they no longer match what the device was told to copy.
    EXPECT_EQ(to->GetTextureData()->GetData()[31], 0x22);

    // An uncompressed source into a compressed destination names the destination.
    Texture2D* raw = MakeTexture(8, 8, kTexFormatRGBA32, false);
    log.Clear();
    // The level data sizes differ here, 256 bytes against 32, but the region form does not reject
    // that as the element form does.
    ASSERT_TRUE(CopyTexture(raw, 0, 0, 0, 0, 4, 4, to, 0, 0, 0, 0));
    EXPECT_TRUE(log.Contains("(destination texture format 10)"));
}

TEST_F(TextureCopyFixture, VolumeSlicesCopyWithinTheirLevel)
{
    Texture3D* a = Make<Texture3D>();
    Texture3D* b = Make<Texture3D>();
    ASSERT_TRUE(a->InitStorage(2, 2, 2, kTexFormatAlpha8, false));
    ASSERT_TRUE(b->InitStorage(2, 2, 2, kTexFormatAlpha8, false));
    // One byte a pixel and four pixels a slice: slice 0 holds 1..4 and slice 1 holds 5..8.
    for (int i = 0; i < 8; ++i)
        a->GetData()[i] = uint8_t(i + 1);
    std::memset(b->GetData(), 0, 8);
    // Slice 1 of the source goes to slice 0 of the destination; the element index selects the
    // depth slice.
    ASSERT_TRUE(CopyTexture(a, 1, 0, b, 0, 0));
    EXPECT_EQ(b->GetData()[0], 5);
    EXPECT_EQ(b->GetData()[3], 8);
    // Slice 1 of the destination starts at byte 4 and must stay zero until the whole volume is
    // copied.
    EXPECT_EQ(b->GetData()[4], 0);
    ASSERT_TRUE(CopyTexture(a, b));
    EXPECT_EQ(b->GetData()[4], 5);
}
