/*
 * Runs GLES capability detection against a fake GL driver and checks what it leaves in the shared
 * GraphicsCaps. Each test writes version numbers, strings, extensions or exports into the driver,
 * runs a detection, then reads the caps through caps(). Detect covers what follows from the
 * driver's answers; tests that depend on exported functions go through GLWrapperGLES::Init, which
 * looks them up by name. The caps outlive a single detection, so ResetGraphicsCaps comes before
 * every further one in a test. Driver settings stay as they are until a test assigns them again,
 * and several cases build on that.
 */
#include <algorithm>

#include "gles/DetectGLESCaps.h"
#include "gles/GLESTestSupport.h"
#include "gles/GLEnumsGLES.h"
#include "gles/GLTranslationTablesGLES.h"
#include "gles/GLWrapperGLES.h"
#include "graphics/formats/GraphicsFormat.h"
#include "support/LogCapture.h"

namespace
{
class DetectGLESCapsTest : public FakeGLTest
{
protected:
    // Detection over the fake driver as it stands; answers the effective level.
    int Detect(int level)
    {
        // The wrapper lives for this call alone; the results outlast it because detection writes
        // them to the shared caps.
        GLWrapperGLES wrapper;
        InstallFakeGLBase(wrapper.gl);
        GetGraphicsCaps().gles.level = level;
        // Detection takes the level by reference and may lower it, so the value returned below can
        // differ from the one requested.
        DetectGLESCaps(wrapper, GetGraphicsCaps(), level);
        return level;
    }
    const GraphicsCaps& caps() const { return GetGraphicsCaps(); }
};

TEST_F(DetectGLESCapsTest, EffectiveLevelIsNoMoreThanTheContextReports)
{
    // A level the context cannot carry falls to one it can: 4 asked of a 3.0 context gives 2, and
    // 12 asked of 4.1 gives 8. A more capable context does not raise the request: 3.2 asked for 2
    // stays at 2.
    const struct
    {
        int major, minor, requested, expected;
    } cases[] = {
        {3, 0, 4, 2}, {3, 2, 2, 2}, {3, 1, 5, 5}, {3, 3, 8, 6}, {4, 5, 12, 12}, {4, 1, 12, 8}, {2, 0, 2, 1}, {3, 1, 4, 4},
    };
    for (const auto& c : cases)
    {
        ResetGraphicsCaps();
        driver->integers[GL_MAJOR_VERSION] = c.major;
        driver->integers[GL_MINOR_VERSION] = c.minor;
        EXPECT_EQ(Detect(c.requested), c.expected) << c.major << "." << c.minor << " asked " << c.requested;
        // The caps held the requested level before detection, so this checks that the effective
        // one was written back.
        EXPECT_EQ(caps().gles.level, c.expected);
        // Compare samplers read every shadow map above the first level; GL reports no reason
        // to forgo soft shadows or to double the bias.
        EXPECT_EQ(caps().hasShadowCompareAlways, c.expected > 1);
        EXPECT_FALSE(caps().noSoftShadows);
        EXPECT_FALSE(caps().doublesShadowBias);
    }
}

TEST_F(DetectGLESCapsTest, VersionStringGivesESVersionDriverAndAPIText)
{
    // The ES version and the driver text come only from strings that begin with "OpenGL ES"; the
    // driver text is what follows the version number, or "n/a" when nothing does. Desktop strings
    // give version 0 and "n/a" even with text after the number. The API text gains an "OpenGL "
    // prefix only where it is missing, so "4.6.0 NVIDIA 535.0" gets one and "OpenGL 4.5 Core" is
    // left alone.
    const struct
    {
        const char* version;
        int glesVersion;
        const char* driverText;
        const char* apiText;
    } cases[] = {
        {"OpenGL ES 3.0 V@415.0 (GIT@abc, I3b) (Date:01/01/20)", 3, "V@415.0 (GIT@abc, I3b) (Date:01/01/20)",
         "OpenGL ES 3.0 V@415.0 (GIT@abc, I3b) (Date:01/01/20)"},
        {"OpenGL ES 3.2", 3, "n/a", "OpenGL ES 3.2"},
        {"4.6.0 NVIDIA 535.0", 0, "n/a", "OpenGL 4.6.0 NVIDIA 535.0"},
        {"OpenGL 4.5 Core", 0, "n/a", "OpenGL 4.5 Core"},
    };
    for (const auto& c : cases)
    {
        ResetGraphicsCaps();
        driver->version = c.version;
        // A new capture for each case keeps the count of failure lines below at one per detection.
        LogCapture log;
        Detect(2);
        EXPECT_EQ(caps().gles.glesVersion, c.glesVersion) << c.version;
        EXPECT_EQ(caps().driverText, c.driverText) << c.version;
        EXPECT_EQ(caps().apiVersionText, c.apiText) << c.version;
        // The driver strings are logged; a driver listing no extensions says so.
        EXPECT_TRUE(log.Contains(std::string("Version:  ") + c.version + "\n")) << log.Text();
        EXPECT_TRUE(log.Contains("GLES:     " + std::to_string(c.glesVersion) + "\n")) << log.Text();
        EXPECT_EQ(log.Count("glGetString(GL_EXTENSIONS) - failure"), 1u) << log.Text();
    }
    ResetGraphicsCaps();
    driver->extensions = {"GL_EXT_debug_label"};
    LogCapture log;
    Detect(2);
    EXPECT_TRUE(log.Contains("GL_EXT_debug_label")) << log.Text();
    EXPECT_EQ(log.Count("glGetString(GL_EXTENSIONS) - failure"), 0u) << log.Text();
}

TEST_F(DetectGLESCapsTest, ForceClampedIgnoresTheExtensionList)
{
    // The same extension list serves both detections. The first shows that it turns these
    // capabilities on, so their absence in the second is due to the switch.
    driver->extensions = {"GL_EXT_texture_filter_anisotropic", "GL_EXT_texture_sRGB_decode", "GL_KHR_texture_compression_astc_ldr",
                          "GL_IMG_texture_compression_pvrtc", "GL_EXT_color_buffer_float", "GL_EXT_color_buffer_half_float"};
    Detect(2);
    EXPECT_TRUE(caps().hasAnisoFilter);
    EXPECT_EQ(caps().maxAnisotropy, 16);
    EXPECT_TRUE(caps().gles.hasSRGBDecode);
    EXPECT_NE(caps().formatUsage[129] & kFormatUsageSample, 0u);
    EXPECT_NE(caps().formatUsage[108] & kFormatUsageSample, 0u);
    EXPECT_NE(caps().formatUsage[52] & kFormatUsageRender, 0u);
    EXPECT_NE(caps().formatUsage[48] & kFormatUsageRender, 0u);

    static const char* const kArgs[] = {"gles_tests", "-force-clamped"};
    SetSwitch(kArgs, 2);
    // Without the reset, values from the first detection could remain and be mistaken for results
    // of the second.
    ResetGraphicsCaps();
    Detect(2);
    EXPECT_TRUE(caps().gles.forceClamped);
    EXPECT_FALSE(caps().hasAnisoFilter);
    EXPECT_EQ(caps().maxAnisotropy, 1);
    EXPECT_FALSE(caps().gles.hasSRGBDecode);
    // These two ranges include 129 and 108, which could be sampled in the first run; now every
    // usage bit must be gone.
    for (int format = 128; format <= 139; ++format)
        EXPECT_EQ(caps().formatUsage[format], 0u) << format;
    for (int format = 107; format <= 114; ++format)
        EXPECT_EQ(caps().formatUsage[format], 0u) << format;
    // Here just the render bit has to be clear, so other usages of these formats are left open.
    for (int format : {45, 46, 48, 49, 50, 52})
        EXPECT_EQ(caps().formatUsage[format] & kFormatUsageRender, 0u) << format;
}

TEST_F(DetectGLESCapsTest, VendorQuirks)
{
    // An Adreno 3xx with float colour buffers still cannot render half floats.
    driver->renderer = "Adreno (TM) 330";
    driver->extensions = {"GL_EXT_color_buffer_float"};
    Detect(2);
    EXPECT_TRUE(caps().gles.isAdreno);
    EXPECT_TRUE(caps().gles.hasAdrenoQuirks);
    // Compared for equality, not by mask: blending has to go along with rendering, leaving
    // sampling alone.
    for (int format : {45, 46})
        EXPECT_EQ(caps().formatUsage[format], uint32_t(kFormatUsageSample)) << format;
    EXPECT_NE(caps().formatUsage[48] & kFormatUsageRender, 0u);
    ResetGraphicsCaps();
    driver->renderer = "Adreno (TM) 540";
    Detect(2);
    // The extension list is still the one set for the first renderer, so the renderer string alone
    // makes the difference.
    EXPECT_EQ(caps().formatUsage[45], uint32_t(kFormatUsageSample | kFormatUsageBlend | kFormatUsageRender));

    // AMD gets no ETC2.
    ResetGraphicsCaps();
    driver->renderer = "AMD Radeon Pro";
    Detect(2);
    EXPECT_TRUE(caps().gles.isAMD);
    for (int format = 117; format <= 127; ++format)
        EXPECT_EQ(caps().formatUsage[format], 0u) << format;
    ResetGraphicsCaps();
    driver->renderer = "Mali-G71";
    Detect(2);
    // Format 118 lies in the range just found empty for AMD, which ties that loss to the renderer.
    EXPECT_EQ(caps().formatUsage[118], uint32_t(kFormatUsageSample));
    EXPECT_TRUE(caps().gles.bindBuffersToAnyTarget);

    // Vivante: no 2D arrays, and draws bind the draw framebuffer target.
    ResetGraphicsCaps();
    driver->renderer = "GC2000 core";
    driver->vendor = "Vivante Corporation";
    Detect(2);
    EXPECT_TRUE(caps().gles.isVivante);
    EXPECT_EQ(caps().featureFlags & 0x400u, 0u);
    EXPECT_EQ(caps().gles.drawFramebufferTarget, uint32_t(GL_DRAW_FRAMEBUFFER));
    EXPECT_TRUE(caps().gles.noTexStorageDXT);
    ResetGraphicsCaps();
    // The renderer is still "GC2000 core", so the changes checked below come from the vendor
    // string.
    driver->vendor = "Someone";
    Detect(2);
    EXPECT_NE(caps().featureFlags & 0x400u, 0u);
    EXPECT_EQ(caps().gles.drawFramebufferTarget, uint32_t(GL_FRAMEBUFFER));
    // Every renderer counts as tile based.
    EXPECT_TRUE(caps().gles.isPowerVR);
    EXPECT_TRUE(caps().gles.isTileBasedGpu);

    // Disjoint timer queries are not trusted on NVIDIA, Tegra and Adreno drivers.
    const struct
    {
        const char* renderer;
        bool disjointTimer;
    } timers[] = {{"Mali-G71", true}, {"NVIDIA Shield", false}, {"Tegra K1", false}, {"Adreno (TM) 540", false}};
    for (const auto& t : timers)
    {
        ResetGraphicsCaps();
        driver->renderer = t.renderer;
        driver->extensions = {"GL_EXT_disjoint_timer_query"};
        Detect(2);
        // The wrapper inside Detect is gone by now, so the query gets a new one over the same
        // driver.
        GLWrapperGLES wrapper;
        InstallFakeGLBase(wrapper.gl);
        EXPECT_EQ(QueryDisjointTimerQuery(wrapper, false), t.disjointTimer) << t.renderer;
        // Passing true turns the answer off for every renderer, including the Mali one that has
        // just reported support.
        EXPECT_FALSE(QueryDisjointTimerQuery(wrapper, true)) << t.renderer;
    }
}

TEST_F(DetectGLESCapsTest, AnES565BackBufferMakes565TheDefaultRenderTextureFormat)
{
    // All three channel sizes have to match: 5, 5, 5 stays at 0 although red and blue fit. Level 6
    // stays at 0 even with 5, 6, 5.
    const struct
    {
        int level, red, green, blue, expected;
    } cases[] = {{1, 5, 6, 5, 4}, {2, 5, 6, 5, 4}, {2, 8, 8, 8, 0}, {2, 5, 5, 5, 0}, {6, 5, 6, 5, 0}};
    for (const auto& c : cases)
    {
        ResetGraphicsCaps();
        // A 3.0 context for the ES levels, 3.3 for the desktop one.
        driver->integers[GL_MAJOR_VERSION] = 3;
        driver->integers[GL_MINOR_VERSION] = c.level > 4 ? 3 : 0;
        driver->integers[GL_RED_BITS] = c.red;
        driver->integers[GL_GREEN_BITS] = c.green;
        driver->integers[GL_BLUE_BITS] = c.blue;
        // An assertion, because a lowered level would test another case than the row describes: a
        // 3.0 context would not keep level 6.
        ASSERT_EQ(Detect(c.level), c.level);
        EXPECT_EQ(caps().gles.defaultRenderTextureFormat, c.expected) << c.level << ": " << c.red << c.green << c.blue;
    }
}

TEST_F(DetectGLESCapsTest, LevelOneWithoutMultisamplingNeverAsksForSamples)
{
    Detect(1);
    EXPECT_FALSE(caps().hasMultiSample);
    EXPECT_EQ(caps().gles.maxSamples, 1);
    // This is a reference to the driver's running record of queries, so the counts have to be
    // taken before the second detection adds its own.
    const auto& asked = driver->queriedIntegers;
    // Both enums first appear in ES 3.0; asking an ES 2.0 context for them raises a GL error.
    EXPECT_EQ(std::count(asked.begin(), asked.end(), GLenum(GL_MAX_SAMPLES)), 0);
    EXPECT_EQ(std::count(asked.begin(), asked.end(), GLenum(GL_MAJOR_VERSION)), 0);

    // A driver that answers 0 samples loses multisampling.
    ResetGraphicsCaps();
    driver->integers[GL_MAX_SAMPLES] = 0;
    Detect(2);
    EXPECT_FALSE(caps().hasMultiSample);
    // Zero samples is stored as 1, so the maximum stays a usable sample count.
    EXPECT_EQ(caps().gles.maxSamples, 1);
}

TEST_F(DetectGLESCapsTest, CapabilitiesWithoutEntryPointsAreOff)
{
    // Listing an extension is not enough: its functions must resolve too. The list stays in place
    // for the second half, where only the exports change.
    driver->extensions = {"GL_EXT_debug_label", "GL_EXT_texture_view", "GL_EXT_sparse_texture", "GL_EXT_multisampled_render_to_texture",
                          "GL_KHR_blend_equation_advanced"};
    Detect(2);
    // The fakes export none of their functions.
    EXPECT_FALSE(caps().gles.hasDebugLabels);
    EXPECT_FALSE(caps().gles.hasTextureViews);
    EXPECT_FALSE(caps().hasSparseTextures);
    EXPECT_FALSE(caps().hasMultisampledRenderToTexture);
    EXPECT_FALSE(caps().hasAdvancedBlend);

    // With the functions exported the capabilities stay.
    ResetGraphicsCaps();
    driver->exports = {"glLabelObjectEXT", "glGetObjectLabelEXT", "glTextureViewEXT", "glTexPageCommitmentEXT", "glFramebufferTexture2DMultisampleEXT",
                       "glRenderbufferStorageMultisampleEXT", "glBlendBarrierKHR"};
    GLWrapperGLES wrapper;
    // Init resolves entry points by name through the fake resolver, so it can find the exports set
    // above.
    wrapper.Init(2, ResolveFakeGLEntryPoint);
    EXPECT_TRUE(caps().gles.hasDebugLabels);
    EXPECT_TRUE(caps().gles.hasTextureViews);
    EXPECT_TRUE(caps().hasSparseTextures);
    EXPECT_TRUE(caps().hasMultisampledRenderToTexture);
    EXPECT_TRUE(caps().hasAdvancedBlend);
}

TEST_F(DetectGLESCapsTest, SinglePassStereoKindFollowsTheContext)
{
    // Desktop GL draws both eyes side by side; ES draws them multi-view when the driver lists
    // the extension and exports its function, else not at all.
    const struct
    {
        // The last two rows each lack one half of the requirement, the export or the extension,
        // and both must give 0.
        int major, minor, level;
        bool extension, exported;
        int32_t expected;
    } cases[] = {
        {4, 5, 12, false, false, 1}, {3, 0, 2, true, true, 3}, {3, 1, 3, true, true, 3}, {3, 0, 2, true, false, 0}, {3, 0, 2, false, true, 0},
    };
    for (const auto& c : cases)
    {
        ResetGraphicsCaps();
        driver->integers[GL_MAJOR_VERSION] = c.major;
        driver->integers[GL_MINOR_VERSION] = c.minor;
        // Both lists outlive the reset of the caps. Without clearing, the fourth case would still
        // see the function exported by the third and report 3 instead of 0.
        driver->extensions.clear();
        driver->exports.clear();
        if (c.extension)
            driver->extensions = {"GL_OVR_multiview"};
        if (c.exported)
            driver->exports = {"glFramebufferTextureMultiviewOVR"};
        GLWrapperGLES wrapper;
        wrapper.Init(c.level, ResolveFakeGLEntryPoint);
        EXPECT_EQ(caps().singlePassStereoSupport, c.expected) << "level " << c.level << " extension " << c.extension << " exported " << c.exported;
    }
}

TEST_F(DetectGLESCapsTest, LegacyFormatFlagsFollowFormatUsage)
{
    driver->extensions = {"GL_EXT_color_buffer_float", "GL_KHR_texture_compression_astc_ldr"};
    GLWrapperGLES wrapper;
    EXPECT_EQ(wrapper.Init(2, ResolveFakeGLEntryPoint), 2);
    // The wrapper has to be in scope still, as the current one is compared by address.
    EXPECT_EQ(GLWrapperGLES::GetCurrent(), &wrapper);
    const GraphicsCaps& c = caps();
    int supported = 0;
    for (int code = 0; code < GraphicsCaps::kTextureFormatCodeCount; ++code)
    {
        const uint32_t format = GetGraphicsFormat(TextureFormat(code), false);
        // The bound is tested before the lookup, so a code that maps to 146 or above does not
        // index the usage table and must be flagged unsupported.
        const bool sample = format < 146 && (c.formatUsage[format] & kFormatUsageSample) != 0;
        EXPECT_EQ(c.textureFormatSupported[code] != 0, sample) << code;
        supported += sample;
    }
    // If detection left the usage table empty, every comparison in the loop would match as false
    // against false; this count rules that out.
    EXPECT_GT(supported, 10);
    for (int code = 0; code < GraphicsCaps::kRenderTextureFormatCount; ++code)
    {
        // There is no bound check here, so each render texture code must map to an index inside
        // the usage table.
        const uint32_t usage = c.formatUsage[GetRenderTextureGraphicsFormat(code, false)];
        EXPECT_EQ(c.renderTextureFormatSupported[code], (usage & kFormatUsageRender) != 0) << code;
        EXPECT_EQ(c.renderTextureFormatRandomWrite[code], (usage & kFormatUsageLoadStore) != 0) << code;
        EXPECT_EQ(c.renderTextureFormatBlendable[code], (usage & kFormatUsageBlend) != 0) << code;
    }
    // ARGB32 renders and blends; a float target renders with the float colour buffers.
    EXPECT_TRUE(c.renderTextureFormatSupported[0]);
    EXPECT_TRUE(c.renderTextureFormatBlendable[0]);
    EXPECT_TRUE(c.renderTextureFormatSupported[11]);
}
} // namespace
