/*
 * Checks the graphics capability record: its defaults, the texts that turn a GPU down, and the
 * flags derived once a device has filled in its raw values. Most cases work on the one global
 * record, which the fixture resets around each of them, while the requirement table builds a
 * record of its own per row. The player's device is then asked the same question, to show that it
 * answers from the global record. The last case covers a separate table of constant buffer names
 * and sizes.
 */
#include <gtest/gtest.h>

#include "core/callbacks/GlobalCallbacks.h"
#include "gfx/GfxTestSupport.h"
#include "gfx/caps/BuiltinConstantBuffers.h"
#include "gfx/caps/GraphicsCaps.h"
#include "player/services/PlayerGfxDevice.h"

namespace
{
// The reset before a test gives it the defaults, and the one after it keeps changed values, such
// as a device name, from reaching tests outside this fixture.
class GraphicsCapsTest : public testing::Test
{
protected:
    void SetUp() override { ResetGraphicsCaps(); }
    void TearDown() override { ResetGraphicsCaps(); }
};

TEST_F(GraphicsCapsTest, TheRecordStartsFromItsDefaults)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    EXPECT_EQ(caps.featureFlags, 1u);
    EXPECT_EQ(caps.maxTextureUnits, 8);
    EXPECT_EQ(caps.isModernIosGpu, 2);
    EXPECT_EQ(caps.batchChannelMask, 4);
    EXPECT_FLOAT_EQ(caps.videoMemoryMB, 16.0f);
    EXPECT_EQ(caps.maxTextureSize, 256);
    EXPECT_EQ(caps.maxCubeMapSize, 64);
    EXPECT_EQ(caps.maxRenderTextureSize, 128);
    EXPECT_EQ(caps.maxTextureArraySlices, 1);
    EXPECT_EQ(caps.maxRenderTargets, 1);
    EXPECT_EQ(caps.maxConstantBufferSize, 0);
    EXPECT_TRUE(caps.has32BitIndexBuffers);
    EXPECT_TRUE(caps.clearThroughDeviceAlways);
    EXPECT_FALSE(caps.hasSRGB);
    EXPECT_FALSE(caps.usesReversedDepth);
    EXPECT_TRUE(caps.deviceName.empty());
    for (int code = 0; code < GraphicsCaps::kRenderTextureFormatCount; ++code)
    {
        // Only codes 7 and 9 start as supported, yet every code starts as blendable and open to
        // random writes. Those two arrays therefore say nothing about support by themselves.
        EXPECT_EQ(caps.renderTextureFormatSupported[code], code == 7 || code == 9) << code;
        EXPECT_TRUE(caps.renderTextureFormatBlendable[code]) << code;
        EXPECT_TRUE(caps.renderTextureFormatRandomWrite[code]) << code;
    }
    for (int code = 0; code < GraphicsCaps::kTextureFormatCodeCount; ++code)
        EXPECT_FALSE(caps.textureFormatSupported[code]) << code;
    for (uint32_t usage : caps.formatUsage)
        EXPECT_EQ(usage, 0u);
    EXPECT_FALSE(caps.metal.isGpuFamily2);
}

TEST_F(GraphicsCapsTest, GPURequirementsTable)
{
    struct Case
    {
        int32_t renderer;
        int32_t level;
        int32_t major;
        int32_t minor;
        bool sRGB;
        int32_t colorSpace;
        const char* expected;
    };
    // The level sets the lowest version: on ES 3.x level 2 needs 3.0 and level 3 needs 3.1, and on
    // desktop level 6 needs 3.2. The major number decides before the minor, so 2.9 fails against
    // 3.0. An unset version of 0.0 gets its own text at level 2 but passes at level 7. When
    // version and linear rendering both fail, as at level 2 with 0.0 and no sRGB, the linear text
    // is returned.
    const Case cases[] = {
        {kGfxRendererOpenGLES3x, 2, 0, 0, true, 0, "Your GPU (Test GPU) or driver doesn't support OpenGL ES 3"},
        {kGfxRendererOpenGLES3x, 2, 3, 0, true, 0, ""},
        {kGfxRendererOpenGLES3x, 2, 2, 9, true, 0, "OpenGL ES 3.0 is required. Your GPU (Test GPU) or OpenGL ES drivers only supports OpenGL 2.9"},
        {kGfxRendererOpenGLES20, 1, 1, 9, true, 0, "OpenGL ES 2.0 is required. Your GPU (Test GPU) or OpenGL ES drivers only supports OpenGL 1.9"},
        {kGfxRendererOpenGLES20, 1, 2, 0, true, 0, ""},
        {kGfxRendererOpenGLES3x, 3, 3, 0, true, 0, "OpenGL ES 3.1 is required. Your GPU (Test GPU) or OpenGL ES drivers only supports OpenGL 3.0"},
        {kGfxRendererOpenGLES3x, 4, 3, 1, true, 0, ""},
        {kGfxRendererOpenGLES3x, 7, 0, 0, true, 0, ""},
        {kGfxRendererOpenGLCore, 6, 3, 1, true, 0, "OpenGL 3.2 is required. Your GPU (Test GPU) or OpenGL drivers only supports OpenGL 3.1"},
        {kGfxRendererOpenGLCore, 6, 3, 2, true, 0, ""},
        {kGfxRendererMetal, 0, 0, 0, true, 1, ""},
        // Linear rendering without sRGB fails even where the version passes, except on the null
        // device; without player settings (-1) nothing is linear.
        {kGfxRendererOpenGLES3x, 2, 3, 0, false, 1, "Your GPU (Test GPU) or driver doesn't support linear rendering"},
        {kGfxRendererMetal, 0, 0, 0, false, 1, "Your GPU (Test GPU) or driver doesn't support linear rendering"},
        {kGfxRendererOpenGLES3x, 2, 0, 0, false, 1, "Your GPU (Test GPU) or driver doesn't support linear rendering"},
        {kGfxRendererNull, 0, 0, 0, false, 1, ""},
        {kGfxRendererOpenGLES3x, 2, 3, 0, false, -1, ""},
    };
    for (const Case& c : cases)
    {
        // A new record for each row keeps one row's level and version out of the next. The check
        // takes the record as an argument, so the global one is not involved.
        GraphicsCaps caps;
        caps.deviceName = "Test GPU";
        caps.gles.level = c.level;
        caps.gles.glMajorVersion = c.major;
        caps.gles.glMinorVersion = c.minor;
        caps.hasSRGB = c.sRGB;
        EXPECT_EQ(std::string(CheckGPURequirements(caps, c.renderer, c.colorSpace).c_str()), c.expected)
            << "renderer " << c.renderer << " level " << c.level << " version " << c.major << "." << c.minor;
    }
}

TEST_F(GraphicsCapsTest, DeferredFlagsFollowFeaturesFormatsAndMemory)
{
    struct Case
    {
        bool feature;
        bool depthFormat;
        int32_t targets;
        uint64_t memory;
        int32_t renderer;
        bool legacy;
        bool deferred;
    };
    // Both flags need the feature bit and the depth format, and full deferred also needs 4 render
    // targets: with 3, only the legacy flag is set. A memory size of 256 turns both off and 450
    // leaves them on, but 0 passes too, so it does not count as too little.
    const Case cases[] = {
        {true, true, 4, 256, kGfxRendererOpenGLES3x, false, false},
        {true, true, 4, 0, kGfxRendererOpenGLES3x, true, true},
        {true, true, 4, 450, kGfxRendererOpenGLES3x, true, true},
        {true, true, 3, 2048, kGfxRendererOpenGLES3x, true, false},
        {false, true, 4, 2048, kGfxRendererOpenGLES3x, false, false},
        {true, false, 4, 2048, kGfxRendererOpenGLES3x, false, false},
        // Metal also needs the second GPU family, which this system never reports.
        {true, true, 4, 2048, kGfxRendererMetal, true, false},
    };
    int readyCalls = 0;
    static int* sReady = nullptr;
    sReady = &readyCalls;
    // The lambda captures nothing and reaches the counter through the static pointer, since a
    // static local can be named without a capture.
    auto onReady = [] { ++*sReady; };
    GlobalCallbacks::Get().graphicsCapsInitialized.Register(onReady);
    for (const Case& c : cases)
    {
        // Feature bits are added with an OR and the derived flags stay in the global record, so
        // without this reset a row would inherit them from the row before.
        ResetGraphicsCaps();
        GraphicsCaps& caps = GetGraphicsCaps();
        if (c.feature)
            caps.featureFlags |= 0x80;
        caps.renderTextureFormatSupported[1] = c.depthFormat;
        caps.maxRenderTargets = c.targets;
        caps.FinishDeviceCaps(c.memory, c.renderer);
        EXPECT_EQ(caps.hasLegacyDeferred, c.legacy) << c.memory << " " << c.targets;
        EXPECT_EQ(caps.hasDeferred, c.deferred) << c.memory << " " << c.targets;
        EXPECT_FALSE(caps.hasMotionVectors) << "no half-float pair to draw motion into";
        // Format 13 alone turns motion vectors on in every row, even those without the feature bit
        // or the depth format. The second call is needed because the flags are worked out only
        // when FinishDeviceCaps runs.
        caps.renderTextureFormatSupported[13] = true;
        caps.FinishDeviceCaps(c.memory, c.renderer);
        EXPECT_TRUE(caps.hasMotionVectors);
    }
    // The callback must go before the test returns, because the static pointer would otherwise
    // lead to a counter that no longer exists.
    GlobalCallbacks::Get().graphicsCapsInitialized.Unregister(onReady);
    // Each call announces the record once, repeated calls included: 7 rows with 2 calls each give
    // 14.
    EXPECT_EQ(readyCalls, 2 * int(sizeof(cases) / sizeof(cases[0])));
}

TEST_F(GraphicsCapsTest, ClearTextsEmptiesTheDriverStrings)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    // All five texts are filled first, since a fresh record already has an empty device name and
    // the check on it would pass without ClearTexts doing anything.
    caps.deviceName = "A renderer name longer than the inline buffer";
    caps.vendorName = "Vendor";
    caps.versionText = "OpenGL ES 3.2";
    caps.apiVersionText = "OpenGL ES 3.2";
    caps.driverText = "build 7";
    caps.ClearTexts();
    EXPECT_TRUE(caps.deviceName.empty());
    EXPECT_TRUE(caps.vendorName.empty());
    EXPECT_TRUE(caps.versionText.empty());
    EXPECT_TRUE(caps.apiVersionText.empty());
    EXPECT_TRUE(caps.driverText.empty());
}

TEST_F(GraphicsCapsTest, ThePlayerAsksTheRecordThroughItsDevice)
{
    // Without a device the player's stand-in accepts any GPU.
    EXPECT_TRUE(GetPlayerGfxDevice().CheckGPURequirements().empty());
    {
        ScopedMainRecordingDevice device(kGfxRendererOpenGLES3x);
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.deviceName = "Old GPU";
        caps.gles.level = 2;
        // With sRGB present the linear check cannot fail, whatever the player's colour space, so
        // the version alone decides the answer.
        caps.hasSRGB = true;
        EXPECT_EQ(std::string(GetPlayerGfxDevice().CheckGPURequirements().c_str()),
                  "Your GPU (Old GPU) or driver doesn't support OpenGL ES 3");
        // Only the record changes here, and the next call already accepts the GPU, so the device
        // reads the record anew each time instead of keeping its first answer.
        caps.gles.glMajorVersion = 3;
        EXPECT_TRUE(GetPlayerGfxDevice().CheckGPURequirements().empty());
    }
    EXPECT_FALSE(IsPlayerGfxDeviceInstalled());
}

TEST_F(GraphicsCapsTest, BuiltinConstantBuffersHaveTheirNamesAndSizes)
{
    const BuiltinConstantBuffer* table = GetBuiltinConstantBuffers();
    const char* const names[kBuiltinConstantBufferCount] = {"TolvaStereoGlobals",   "TolvaStereoGlobals_LeftRight", "TolvaStereoEyeIndex",
                                                            "TolvaEyeIndex_Left",   "TolvaEyeIndex_Right",          "TolvaStereoEyeIndices",
                                                            "TolvaStereoEyeIndices_LeftRight", "TolvaDrawCallInfo"};
    // Both arrays follow the order of the table, so an entry added or moved there has to be moved
    // here as well. The sizes are all multiples of 16.
    const int32_t sizes[kBuiltinConstantBufferCount] = {1088, 1088, 16, 16, 16, 32, 32, 16};
    for (int i = 0; i < kBuiltinConstantBufferCount; ++i)
    {
        EXPECT_STREQ(table[i].name.GetName(), names[i]);
        EXPECT_EQ(table[i].size, sizes[i]);
        EXPECT_EQ(GetBuiltinConstantBufferSize(GetPropertyID(names[i])), sizes[i]);
    }
    // A name outside the table and an ID of -1 both give -1, which no real size can be mistaken
    // for.
    EXPECT_EQ(GetBuiltinConstantBufferSize(GetPropertyID("_MainTex")), -1);
    EXPECT_EQ(GetBuiltinConstantBufferSize(-1), -1);
}
} // namespace
