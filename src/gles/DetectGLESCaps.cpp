/*
 * Fills GraphicsCaps and its GLES part from the running context. DetectGLESCaps first lowers the
 * requested level to what the context reports and hands it back to the caller. The level, the
 * driver strings, the GPU family flags and the force-clamped switch then decide the later steps,
 * many of which read caps set by earlier ones, so their order matters. The Query functions hold
 * tests that combine level and extensions. DropCapsWithoutEntryPoints runs after these steps and
 * only takes caps away, and the stereo kind is chosen last from what is left.
 */
#include "gles/DetectGLESCaps.h"

#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "core/config/CommandLine.h"
#include "core/logging/Log.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/stereo/SinglePassStereoState.h"
#include "gles/GLEnumsGLES.h"
#include "gles/GLWrapperGLES.h"

// Points into the GraphicsCaps last passed to DetectGLESCaps and is null until then, so that
// object must outlive every use of this pointer.
GLESCaps* gGLESCaps = nullptr;

namespace
{
using namespace glenum;

// The hooks detection uses are optional: each is tested for null and counts as 0 when absent. They
// have an effect only if SetGLESPlatformQueries runs before detection.
GLESPlatformQueries gPlatformQueries;

bool Contains(const core::string& text, const char* part)
{
    return text.find(part) != core::string::npos;
}


// Clears the bit as well as setting it, so a call replaces what the level's feature mask put
// there: a false test turns the bit off even at a level whose mask has it.
void SetFlag(uint32_t& flags, uint32_t bit, bool on)
{
    if (on)
        flags |= bit;
    else
        flags &= ~bit;
}

// Capabilities come from the extension list, entry points from the library's exports, and
// drivers list extensions whose functions they do not export: a capability whose entry
// points stayed empty is off, so no caller reaches a null function.
void DropCapsWithoutEntryPoints(const GLEntryPointsGLES& gl, GraphicsCaps& caps)
{
    GLESCaps& gles = caps.gles;
    if (gl.glLabelObjectEXT == nullptr || gl.glGetObjectLabelEXT == nullptr)
        gles.hasDebugLabels = false;
    if (gl.glDebugMessageCallback == nullptr || gl.glObjectLabel == nullptr)
        gles.hasKHRDebug = false;
    // Coherent advanced blending needs no barrier between overlapping draws; the non-coherent kind
    // does, so only that one depends on glBlendBarrier.
    if (caps.hasAdvancedBlend && !caps.hasAdvancedBlendCoherent && gl.glBlendBarrier == nullptr)
        caps.hasAdvancedBlend = false;
    if (gl.glTextureView == nullptr)
        gles.hasTextureViews = false;
    if (gl.glTexPageCommitment == nullptr)
        caps.hasSparseTextures = false;
    if (gl.glFramebufferTexture2DMultisample == nullptr || gl.glRenderbufferStorageMultisample == nullptr)
        caps.hasMultisampledRenderToTexture = false;
    if (gl.glFramebufferTextureMultiviewOVR == nullptr)
        gles.hasMultiview = false;
    if (gl.glFramebufferTextureMultisampleMultiviewOVR == nullptr)
        caps.hasMultiviewMultisampledRenderToTexture = false;
    if (gl.glTexBuffer == nullptr)
        gles.hasTextureBuffers = false;
    if (gl.glDrawElementsBaseVertex == nullptr)
        gles.hasDrawBaseVertex = false;
    if (gl.glGenQueries == nullptr || gl.glGetQueryObjectui64v == nullptr)
    {
        caps.hasTimerQuery = false;
        gles.hasDisjointTimerQuery = false;
    }
    if (gl.glCopyImageSubData == nullptr)
        caps.copyTextureSupport = 0;
    if (gl.glMapBuffer == nullptr || gl.glUnmapBuffer == nullptr)
        gles.hasMapBuffer = false;
    if (gl.glMapBufferRange == nullptr || gl.glUnmapBuffer == nullptr)
        gles.hasMapBufferRange = false;
    if (gl.glGenVertexArrays == nullptr || gl.glBindVertexArray == nullptr)
        gles.hasVertexArrayObjects = false;
    if (gl.glBindSampler == nullptr)
        gles.hasSamplerObjects = false;
    if (gl.glTexStorage2D == nullptr)
        gles.hasTextureStorage = false;
    if (gl.glInvalidateFramebuffer == nullptr)
        gles.hasInvalidateFramebuffer = false;
    if (gl.glBlitFramebuffer == nullptr)
        gles.hasBlitFramebuffer = false;
    if (gl.glDrawBuffers == nullptr)
        gles.hasDrawBuffers = false;
    if (gl.glPolygonMode == nullptr)
        gles.hasPolygonMode = false;
    if (gl.glTexStorage2DMultisample == nullptr)
        gles.hasTexStorageMultisample = false;
    if (gl.glDrawArraysIndirect == nullptr || gl.glDrawElementsIndirect == nullptr)
        gles.hasDrawIndirect = false;
    if (gl.glCopyBufferSubData == nullptr)
        gles.hasCopyBuffer = false;
    if (gl.glFenceSync == nullptr)
        gles.hasFenceSync = false;
    if (gl.glClearDepthf == nullptr)
        gles.hasClearDepthf = false;
    if (gl.glBindBufferBase == nullptr || gl.glUniformBlockBinding == nullptr)
        gles.hasUniformBuffers = false;
    if (gl.glDispatchCompute == nullptr)
        caps.featureFlags &= ~(kGfxFeatureCompute | kGfxFeatureRandomWrite);
    if (gl.glPatchParameteri == nullptr)
        caps.featureFlags &= ~kGfxFeatureTessellation;
}
} // namespace

void SetGLESPlatformQueries(const GLESPlatformQueries& queries)
{
    gPlatformQueries = queries;
}

bool QueryMultisampledRenderToTexture(const GLWrapperGLES& wrapper, bool clamped)
{
    if (clamped)
        return false;
    return wrapper.QueryExtension("GL_EXT_multisampled_render_to_texture") || wrapper.QueryExtension("GL_IMG_multisampled_render_to_texture");
}

// Texture storage is core from GL 4.2, which is level 9 here, and from ES 3.0, so those levels ask
// for no extension. Clamping is tested after that and hides only extensions, never what the level
// itself has.
bool QueryTextureStorage(const GLWrapperGLES& wrapper, const GraphicsCaps& caps, int32_t level, bool clamped)
{
    if ((level >= 9 && level <= 12) || IsGLES3Level(level))
        return true;
    if (clamped)
        return false;
    if (wrapper.QueryExtension("GL_ARB_texture_storage"))
        return true;
    if (!wrapper.QueryExtension("GL_EXT_texture_storage"))
        return false;
    if (IsDesktopGLLevel(level))
        return true;
    // A level 1 request can still run on an ES 3 context, where glesVersion, read from the version
    // string, is above 2. The version string must therefore be parsed before this call, or only
    // the Apple extension could make the answer true.
    if (level == 1)
        return wrapper.QueryExtension("GL_APPLE_texture_max_level") || caps.gles.glesVersion > 2;
    return false;
}

bool QueryDrawBuffers(const GLWrapperGLES& wrapper, int32_t level)
{
    if (level >= 2 && level <= 12)
        return true;
    if (level != 1)
        return false;
    if (wrapper.QueryExtension("WEBGL_draw_buffers"))
        return true;
    // The NV route needs the pair: one extension brings the draw buffer call, the other the
    // attachment points beyond the first.
    return wrapper.QueryExtension("GL_NV_draw_buffers") && wrapper.QueryExtension("GL_NV_fbo_color_attachments");
}

// The family flags are read from the global caps and not from an argument, so they have to be
// filled in there before the call. On NVIDIA, Tegra and Adreno the answer is false even when the
// extension is listed.
bool QueryDisjointTimerQuery(const GLWrapperGLES& wrapper, bool clamped)
{
    const GLESCaps& gles = GetGraphicsCaps().gles;
    if (gles.isNVIDIA || gles.isTegra || gles.isAdreno || clamped)
        return false;
    return wrapper.QueryExtension("GL_EXT_disjoint_timer_query");
}

// Needs a current GL context and a wrapper whose entry points are loaded. requestedLevel goes in
// as the wanted level and comes out as the one in use. Some limits are written only when their
// feature is found, such as maxUniformBlockSize, and otherwise keep the value caps came in with.
void DetectGLESCaps(GLWrapperGLES& wrapper, GraphicsCaps& caps, int32_t& requestedLevel)
{
    GLESCaps& gles = caps.gles;
    gGLESCaps = &gles;
    const GLEntryPointsGLES& gl = wrapper.gl;
    auto ext = [&wrapper](const char* name) { return wrapper.QueryExtension(name); };
    auto anyExt = [&wrapper](std::initializer_list<const char*> names) {
        for (const char* name : names)
        {
            if (wrapper.QueryExtension(name))
                return true;
        }
        return false;
    };
    // GL leaves the variable alone when it rejects the enum, so a limit this context does not know
    // reads as 0. The sample count test in step 13 relies on this.
    auto getInt = [&gl](GLenum pname) {
        GLint value = 0;
        gl.glGetIntegerv(pname, &value);
        return int32_t(value);
    };

    // 1. The effective level: no more than the context reports.
    int32_t level = requestedLevel;
    if (level == 1)
    {
        // GL_MAJOR_VERSION cannot be queried in ES 2.0, so the version is set by hand.
        gles.glMajorVersion = 2;
        gles.glMinorVersion = 0;
    }
    else
    {
        gles.glMajorVersion = getInt(GL_MAJOR_VERSION);
        gles.glMinorVersion = getInt(GL_MINOR_VERSION);
        // The detected level is an upper bound. Desktop 4.x maps to minor + 7, so a 4.3 context
        // gives 10 and a request for 12 becomes 10; 3.3 gives 6, and 3.0 to 3.2 give 5. The value
        // 12 is the top level and so leaves the request as it is, which is what an ES context
        // above 3.0 gets.
        int32_t detected;
        if (IsGLESLevel(level))
            detected = gles.glMajorVersion == 2 ? 1 : (gles.glMajorVersion == 3 && gles.glMinorVersion == 0 ? 2 : 12);
        else if (gles.glMajorVersion == 4)
            detected = gles.glMinorVersion + 7;
        else if (gles.glMajorVersion == 3)
            detected = gles.glMinorVersion > 2 ? 6 : 5;
        else
            detected = 12;
        level = std::min<int32_t>(level, detected);
    }
    requestedLevel = level;
    gles.level = level;
    const bool es = IsGLESLevel(level);
    const bool es3 = IsGLES3Level(level);
    const bool desktop = IsDesktopGLLevel(level);
    // Both ends count. In the desktop range 7 is GL 4.0 and 12 is GL 4.5, which explains many of
    // the bounds below: compute, core in 4.3, starts at 10.
    auto levels = [level](int32_t low, int32_t high) { return level >= low && level <= high; };

    // 2.
    caps.batchChannelMask = 134;
    const GLContextLevelVersion* version = GetContextLevelVersion(level);
    // A start value only: later steps set or clear single bits through SetFlag. A level without a
    // version entry starts with no features.
    caps.featureFlags = version != nullptr ? version->featureMask : 0;
    caps.vendorCode = 0;
    caps.deviceCode = 0;

    // 3. Driver strings.
    auto driverString = [&wrapper](int index) {
        const char* text = wrapper.GetDriverString(index);
        return core::string(text != nullptr ? text : "");
    };
    caps.vendorName = driverString(0);
    caps.deviceName = driverString(GL_RENDERER - GL_VENDOR);
    caps.versionText = driverString(GL_VERSION - GL_VENDOR);
    // With this argument many checks below skip their extensions and leave what the level itself
    // guarantees.
    gles.forceClamped = HasCommandLineArgument("force-clamped");
    const bool clamped = gles.forceClamped;
    caps.driverText = "n/a";
    gles.glesVersion = 0;

    // 4. "OpenGL ES <version> <driver...>".
    core::string words[4];
    // Splits at single spaces into at most four words, the fourth taking the whole rest of the
    // text. For "OpenGL ES 3.2 build 7" the words are OpenGL, ES, 3.2 and "build 7"; atoi stops at
    // the dot, so glesVersion becomes 3 and driverText "build 7".
    int wordCount = 0;
    {
        const core::string& text = caps.versionText;
        size_t pos = 0;
        while (pos < text.size() && wordCount < 4)
        {
            if (wordCount == 3)
            {
                words[wordCount++] = text.substr(pos);
                break;
            }
            const size_t space = text.find(' ', pos);
            words[wordCount++] = text.substr(pos, space == core::string::npos ? core::string::npos : space - pos);
            if (space == core::string::npos)
                break;
            pos = space + 1;
        }
    }
    // Desktop version strings start with the number, so they fail this test and leave glesVersion
    // at 0 and driverText at n/a.
    if (wordCount >= 3 && words[0] == "OpenGL" && words[1] == "ES")
    {
        gles.glesVersion = std::atoi(words[2].c_str());
        if (wordCount == 4)
            caps.driverText = words[3];
    }
    caps.apiVersionText = (wordCount > 0 && words[0] == "OpenGL") ? caps.versionText : core::string("OpenGL ") + caps.versionText;

    // 5.
    caps.usesBottomLeftOrigin = true;

    // 6. GPU families.
    const core::string& renderer = caps.deviceName;
    gles.isVideoCore = Contains(renderer, "VideoCore");
    gles.isPowerVR = Contains(renderer, "PowerVR");
    gles.isMali = Contains(renderer, "Mali");
    gles.isAdreno = Contains(renderer, "Adreno");
    gles.isTegra = Contains(renderer, "Tegra");
    gles.isIntel = Contains(renderer, "Intel");
    gles.isNVIDIA = Contains(renderer, "NVIDIA");
    gles.isAMD = Contains(renderer, "AMD") || Contains(renderer, "ATI");
    gles.isVivante = Contains(caps.vendorName, "Vivante");
    gles.isES2ClassGpu = false;
    if (level == 1)
    {
        // Some entries are prefixes that cover a series: "Adreno (TM) 2" also matches an Adreno
        // (TM) 220. Above level 1 the list is not consulted and the flag stays false.
        for (const char* gpu : {"Mali-200", "Mali-300", "Mali-400", "Mali-450", "Mali-470", "PowerVR SGX", "Adreno (TM) 2", "Tegra 3", "Tegra 4",
                                "Vivante GC1000", "VideoCore IV", "Bluestacks"})
        {
            if (Contains(renderer, gpu))
            {
                gles.isES2ClassGpu = true;
                break;
            }
        }
    }

    // 7. Every GPU this system ships on is tile based.
    caps.clearThroughDeviceAlways = false;
    gles.isPowerVR = true;
    caps.prefersClearOverLoad = true;
    gles.hasAdrenoQuirks = gles.isAdreno;
    gles.isTileBasedGpu = gles.isPowerVR || gles.isMali;

    // 8.
    gles.hasFramebufferMipRendering = level == 1 ? ext("GL_OES_fbo_render_mipmap") : true;
    caps.videoMemoryMB = float(gPlatformQueries.videoMemoryEstimateMB != nullptr ? gPlatformQueries.videoMemoryEstimateMB() : 0);
    caps.hasStereoBuffers = desktop && getInt(kStereo) == 1;
    gles.hasKHRDebug = false;
    gles.hasDebugLabels = ext("GL_EXT_debug_label");
    gles.hasNonlinearDepth16 = !clamped && ext("GL_NV_depth_nonlinear");
    gles.hasCoverageSamples = !clamped && ext("GL_NV_coverage_sample");
    caps.maxRandomWriteTargets = 0;

    // 9. Compute.
    bool compute = levels(10, 12) || levels(3, 4);
    // The extension route needs all three, since compute shaders write their results to images and
    // storage buffers.
    if (!compute && !clamped)
        compute = ext("GL_ARB_compute_shader") && ext("GL_ARB_shader_image_load_store") && ext("GL_ARB_shader_storage_buffer_object");
    SetFlag(caps.featureFlags, kGfxFeatureCompute, compute);
    if (compute)
    {
        gles.maxShaderStorageBufferBindings = std::min<int32_t>(getInt(GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS), 24);
        gles.maxAtomicCounterBufferBindings = std::min<int32_t>(getInt(GL_MAX_ATOMIC_COUNTER_BUFFER_BINDINGS), 8);
        // The smaller of the two limits counts: 96 storage bindings are first capped at 24, and
        // with 8 image units the result is 8. Without compute this block is skipped and the random
        // write bit keeps its value from the level's mask.
        caps.maxRandomWriteTargets = std::min<int32_t>(gles.maxShaderStorageBufferBindings, getInt(GL_MAX_IMAGE_UNITS));
        SetFlag(caps.featureFlags, kGfxFeatureRandomWrite, caps.maxRandomWriteTargets >= 1);
    }

    // 10.
    gles.hasDrawIndirect = levels(7, 12) || levels(3, 4) || (!clamped && ext("GL_ARB_draw_indirect"));
    gles.hasDrawBaseVertex =
        desktop || (!clamped && anyExt({"GL_EXT_draw_elements_base_vertex", "GL_OES_draw_elements_base_vertex", "GL_ARB_draw_elements_base_vertex"}));

    // 11.
    PrintConsole("Renderer: %s\n", caps.deviceName.c_str());
    PrintConsole("Vendor:   %s\n", caps.vendorName.c_str());
    PrintConsole("Version:  %s\n", caps.versionText.c_str());
    PrintConsole("GLES:     %d\n", gles.glesVersion);
    const core::string extensions = wrapper.GetExtensionString();
    if (!extensions.empty())
        PrintLongTextToConsole(extensions.c_str());
    else
        PrintConsole("glGetString(GL_EXTENSIONS) - failure\n");

    // 12.
    gles.fixedBufferTargetClass = (desktop || es3 || (!clamped && ext("GL_ARB_copy_buffer"))) ? kGLBufferCopyWrite : kGLBufferArray;

    // 13. MSAA.
    gles.msaaBroken = false;
    caps.hasMultisampledRenderToTexture = QueryMultisampledRenderToTexture(wrapper, clamped);
    // Multisampled renderbuffers are core from level 2. At level 1, under clamping or with
    // render-to-texture support, the flag follows the latter, and the framebuffer extensions are
    // asked for only when neither holds. The NV route also needs its blit extension, because
    // resolving is done with a blit.
    if (level >= 2)
        caps.hasMultiSample = true;
    else if (clamped || caps.hasMultisampledRenderToTexture)
        caps.hasMultiSample = caps.hasMultisampledRenderToTexture;
    else if (ext("GL_ARB_framebuffer_object") || ext("GL_APPLE_framebuffer_multisample"))
        caps.hasMultiSample = true;
    else
        caps.hasMultiSample = ext("GL_NV_framebuffer_multisample") && ext("GL_NV_framebuffer_blit");
    if (!caps.hasMultiSample && !caps.hasMultisampledRenderToTexture)
    {
        gles.maxSamples = 1;
    }
    else
    {
        // The IMG extension has its own enum for the limit. A 0, whether reported or left by a
        // rejected query, withdraws both MSAA flags, so maxSamples is 1 whenever both are off.
        gles.maxSamples = getInt(ext("GL_IMG_multisampled_render_to_texture") ? GL_MAX_SAMPLES_IMG : GL_MAX_SAMPLES);
        if (gles.maxSamples == 0)
        {
            caps.hasMultiSample = false;
            caps.hasMultisampledRenderToTexture = false;
            gles.maxSamples = 1;
        }
    }

    // 14. sRGB.
    gles.hasSRGBDecode = !clamped && ext("GL_EXT_texture_sRGB_decode");
    gles.hasFramebufferSRGBControl = false;
    caps.hasSRGB = level > 1 || (ext("GL_EXT_sRGB") && ext("GL_EXT_pvrtc_sRGB"));

    // 15.
    gles.hasTextureViews = levels(10, 12) || (!clamped && anyExt({"GL_ARB_texture_view", "GL_OES_texture_view", "GL_EXT_texture_view"}));
    caps.disableSRGBWriteOnBlit = false;
    caps.hasMipLevelBias = desktop;
    caps.hasMipMaxLevel = level > 1 || (!clamped && ext("GL_APPLE_texture_max_level"));
    gles.hasTextureBaseLevel = level > 1;

    // 16.
    if (level > 1)
        caps.npotSupport = 2;
    else if (clamped || gles.isVideoCore)
        caps.npotSupport = 1;
    else
        caps.npotSupport = ext("GL_OES_texture_npot") ? 2 : 1;

    // 17.
    caps.hasMirrorOnce = levels(11, 12) || (!clamped && anyExt({"GL_EXT_texture_mirror_clamp_to_edge", "GL_ARB_texture_mirror_clamp_to_edge",
                                                                 "GL_EXT_texture_mirror_clamp", "GL_ATI_texture_mirror_once"}));

    // 18.
    gles.hasTextureStorage = QueryTextureStorage(wrapper, caps, level, clamped);
    if (clamped)
    {
        caps.hasSparseTextures = false;
        gles.hasTextureBuffers = levels(10, 12);
    }
    else
    {
        caps.hasSparseTextures = anyExt({"GL_ARB_sparse_texture", "GL_EXT_sparse_texture"});
        gles.hasTextureBuffers = levels(10, 12) || (levels(3, 4) && ext("GL_EXT_texture_buffer"));
    }
    gles.hasTextureStorageES2 = level == 1 && QueryTextureStorage(wrapper, caps, 1, clamped);

    // 19.
    if (Contains(renderer, "Radeon HD 2") || Contains(renderer, "Radeon HD 3") || Contains(renderer, "Radeon HD 4"))
        gles.hasTextureSwizzle = false;
    else
        gles.hasTextureSwizzle = levels(6, 12) || es3 || (!clamped && anyExt({"GL_ARB_texture_swizzle", "GL_EXT_texture_swizzle"}));

    // 20.
    gles.isESLevel = es;
    caps.has3DTextures = level == 1 ? ext("GL_OES_texture_3D") : true;
    // Vivante loses 2D arrays at every level. The slice limit in step 23, hasRenderTo3D and
    // has2DArrayTextures read this bit and follow it, so it has to be settled before them.
    SetFlag(caps.featureFlags, kGfxFeature2DArrays, level > 1 && !gles.isVivante);
    bool cubeArrays = levels(7, 12);
    if (levels(5, 6) && !clamped)
        cubeArrays = anyExt({"GL_ARB_texture_cube_map_array", "GL_OES_texture_cube_map_array", "GL_EXT_texture_cube_map_array"});
    SetFlag(caps.featureFlags, kGfxFeatureCubeArrays, cubeArrays);

    // 21.
    gles.hasTextureTargetQuery = level == 12 || (!clamped && anyExt({"GL_EXT_direct_state_access", "GL_ARB_direct_state_access"}));
    if (levels(10, 12) || level == 4)
        caps.copyTextureSupport = 31;
    else
        caps.copyTextureSupport = !clamped && anyExt({"GL_ARB_copy_image", "GL_OES_copy_image", "GL_EXT_copy_image"}) ? 31 : 0;

    // 22.
    caps.hasHalfFloatFiltering = level > 1 || ext("GL_OES_texture_half_float_linear") || ext("GL_ARB_texture_float");
    caps.hasFloatFiltering = desktop || ext("GL_OES_texture_float_linear") || ext("GL_ARB_texture_float");
    caps.usesDesktopGL = desktop;
    gles.hasSeamlessCubeMap = desktop || (es && HasCommandLineArgument("force-desktop-glcontext"));
    gles.hasSamplerObjects = levels(6, 12) || es3 || (!clamped && ext("GL_ARB_sampler_objects"));
    gles.hasInternalFormatQuery = levels(10, 12) || (!clamped && ext("GL_ARB_internalformat_query2"));

    // 23. Limits.
    caps.maxTextureUnits = std::min<int32_t>(getInt(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS), 32);
    gles.hasVertexTextures = getInt(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS) > 0;
    caps.maxTextureSize = getInt(GL_MAX_TEXTURE_SIZE);
    caps.maxCubeMapSize = getInt(GL_MAX_CUBE_MAP_TEXTURE_SIZE);
    caps.maxTextureArraySlices = (caps.featureFlags & kGfxFeature2DArrays) ? getInt(GL_MAX_ARRAY_TEXTURE_LAYERS) : 1;
    caps.maxAnisotropy = 1;
    if (!clamped && anyExt({"GL_EXT_texture_filter_anisotropic", "WEBKIT_EXT_texture_filter_anisotropic"}))
        caps.maxAnisotropy = getInt(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT);
    caps.hasAnisoFilter = caps.maxAnisotropy > 1;
    gles.defaultRenderTextureFormat = 0;
    if (es)
    {
        // A 565 back buffer makes 565 render textures the default.
        const GLFramebufferBitsGLES bits = wrapper.GetFramebufferBits();
        if (bits.redBits == 5 && bits.greenBits == 6 && bits.blueBits == 5)
            gles.defaultRenderTextureFormat = 4;
    }

    // 24. Depth.
    caps.hasRenderTo3D = caps.has3DTextures && (caps.featureFlags & kGfxFeature2DArrays) != 0;
    // Marks level 1 Adreno GPUs with the cube depth extension as having depth textures without
    // stencil, which turns off hasStencilInDepthTexture below even if packed depth-stencil is
    // present.
    gles.depthTextureWithoutStencil = level == 1 && gles.isAdreno && ext("GL_OES_depth_texture_cube_map");
    caps.hasDepthTexture =
        level > 1 || anyExt({"GL_OES_depth_texture", "GL_GOOGLE_depth_texture", "WEBGL_depth_texture", "GL_WEBGL_depth_texture", "GL_ARB_depth_texture"});
    gles.hasPackedDepthStencil = levels(2, 12) || (level == 1 && anyExt({"GL_OES_packed_depth_stencil", "GL_EXT_packed_depth_stencil"}));
    caps.hasStencilInDepthTexture = caps.hasDepthTexture && !gles.depthTextureWithoutStencil && gles.hasPackedDepthStencil;

    // 25. Framebuffers.
    gles.hasInvalidateFramebuffer = levels(10, 12) || es3 || (!clamped && anyExt({"GL_ARB_invalidate_subdata", "GL_EXT_discard_framebuffer"}));
    if (desktop || es3)
        gles.hasBlitFramebuffer = true;
    else if (level == 1 && !clamped)
        gles.hasBlitFramebuffer = (ext("GL_NV_framebuffer_blit") && ext("GL_NV_read_buffer")) || ext("GL_ARB_framebuffer_blit");
    else
        gles.hasBlitFramebuffer = false;
    // The Apple extension brings separate read and draw bindings for its resolve without a general
    // blit, so this can be true while hasBlitFramebuffer is false.
    gles.hasSeparateReadDrawFramebuffers = gles.hasBlitFramebuffer || ext("GL_APPLE_framebuffer_multisample");
    gles.hasScaledResolveBlit = !clamped && ext("GL_EXT_framebuffer_multisample_blit_scaled");

    // 26.
    gles.noES2Compatibility = desktop && (!ext("GL_ARB_ES2_compatibility") || gles.isIntel || gles.isAMD);
    gles.hasDrawBuffers = QueryDrawBuffers(wrapper, level);
    gles.hasDepth24 = level == 1 ? ext("GL_OES_depth24") : true;

    // 27. Colour targets.
    if (gles.hasDrawBuffers)
    {
        // With n = 4 the limit is 4, the four-target bit is set and the eight-target bit cleared;
        // n = 16 is cut to 8, and a failed query giving 0 still leaves one target. Without draw
        // buffers the two bits stay as the level's mask had them.
        const int32_t n = getInt(GL_MAX_COLOR_ATTACHMENTS);
        caps.maxRenderTargets = n < 1 ? 1 : std::min<int32_t>(n, 8);
        SetFlag(caps.featureFlags, kGfxFeatureFourRenderTargets, n >= 4);
        SetFlag(caps.featureFlags, kGfxFeatureEightRenderTargets, n >= 8);
    }
    else
    {
        caps.maxRenderTargets = 1;
    }

    // 28.
    caps.npotRenderTextureSupport = caps.npotSupport;
    caps.isES2Level = level == 1;
    caps.hasDesktopTextureFeatures = desktop;
    if (es)
        gles.hasES2Compatibility = true;
    else if (levels(8, 12))
        gles.hasES2Compatibility = !gles.isIntel;
    else
        gles.hasES2Compatibility = !clamped && ext("GL_ARB_ES2_compatibility") && !gles.isIntel;
    gles.clearBeforePresent = false;
    // GL_FRAMEBUFFER binds for reading and drawing at once. Vivante is the one family that gets
    // the draw-only target, and only where separate bindings exist, since GL would reject the enum
    // otherwise.
    gles.drawFramebufferTarget = gles.hasSeparateReadDrawFramebuffers && gles.isVivante ? GL_DRAW_FRAMEBUFFER : GL_FRAMEBUFFER;
    gles.hasClearDepthf = levels(8, 12) || es || (!clamped && ext("GL_ARB_ES2_compatibility"));

    // 29.
    caps.maxRenderTextureSize = getInt(GL_MAX_RENDERBUFFER_SIZE);
    caps.hasShadowSamplers = ext("GL_EXT_shadow_samplers");
    caps.hasShadowCompare = caps.hasShadowSamplers;
    // Above the first ES level the shadow programs read maps through compare samplers; the
    // first level's programs compare the stored depth by hand. GL reports no reason to forgo
    // soft shadows or to double the bias.
    caps.hasShadowCompareAlways = level > 1;
    caps.noSoftShadows = false;
    caps.doublesShadowBias = false;
    gles.invalidateStencilSeparately = false;

    // 30.
    for (uint32_t& dims : caps.vertexFormatDimensions)
        dims = 15;
    caps.vertexFormatDimensions[1] = (desktop || es3 || (!clamped && ext("GL_OES_vertex_half_float"))) ? 15 : 0;

    // 31. Buffers.
    caps.has32BitIndexBuffers = desktop || es3 || (!clamped && ext("GL_OES_element_index_uint"));
    gles.hasMapBuffer = desktop || (!clamped && anyExt({"GL_OES_mapbuffer", "GL_ARB_vertex_buffer_object"}));
    gles.hasMapBufferRange = desktop || es3 || (!clamped && anyExt({"GL_EXT_map_buffer_range", "GL_ARB_map_buffer_range"}));
    gles.hasCopyBuffer = desktop || es3 || (!clamped && ext("GL_ARB_copy_buffer"));
    // Level 2 is left out although ES 3.0 has vertex array objects, so that level runs without
    // them.
    gles.hasVertexArrayObjects = levels(3, 12);
    gles.useLargeDynamicVBO = false;
    caps.hasShadowCompareRT = caps.hasShadowCompare;

    // 32.
    caps.isModernIosGpu = (gPlatformQueries.deviceGeneration != nullptr ? gPlatformQueries.deviceGeneration() : 0) > 17 ? 1 : 0;
    gles.hasES3Compatibility = desktop && ext("GL_ARB_ES3_compatibility");
    gles.hasES31Compatibility = desktop && ext("GL_ARB_ES3_1_compatibility");

    // 33.
    if (level == 1 && gl.glGetShaderPrecisionFormat != nullptr)
    {
        // High precision is optional in ES 2.0 fragment shaders, and a driver without it reports
        // zeros for range and precision. The variables start at zero, so a failed query counts as
        // no support. A missing entry point at level 1 gives false through the other branch.
        GLint range[2] = {0, 0};
        GLint precision = 0;
        gl.glGetShaderPrecisionFormat(GL_FRAGMENT_SHADER, GL_HIGH_FLOAT, range, &precision);
        gles.hasHighpFragmentFloat = range[0] != 0 || range[1] != 0 || precision != 0;
    }
    else
    {
        gles.hasHighpFragmentFloat = level != 1;
    }
    caps.isOpenGLES = es;
    gles.hasShaderTextureLod = level == 1 ? ext("GL_EXT_shader_texture_lod") : true;
    gles.hasFenceSync = levels(2, 12);

    // 34. Multiview.
    if (!clamped && es3)
    {
        gles.hasMultiview = ext("GL_OVR_multiview");
        caps.hasMultiviewMultisampledRenderToTexture = ext("GL_OVR_multiview_multisampled_render_to_texture");
    }
    caps.hasMultisampleTextureArrays = levels(4, 12) || caps.hasMultiviewMultisampledRenderToTexture;

    // 35.
    gles.disableUniformBuffers = false;
    gles.noTexStorageETC = false;
    gles.noTexStorageDXT = gles.isVivante;
    gles.useRequestedMipCount = level > 1 || (!clamped && ext("GL_APPLE_texture_max_level"));

    // 36. Program types.
    gles.programTypeCount = 0;
    // Entries past kMaxProgramTypes are dropped silently, which keeps the write inside the array.
    auto pushProgramType = [&gles](int32_t type) {
        if (gles.programTypeCount < GLESCaps::kMaxProgramTypes)
            gles.programTypes[gles.programTypeCount++] = type;
    };
    if (level == 1)
    {
        pushProgramType(5);
    }
    else if (levels(2, 4))
    {
        // The list grows with the level, in this order: level 2 gets 4; level 3 gets 4 and 3;
        // level 4 gets 4, 3 and 2. On desktop, level 5 gets 6; level 8 gets 6 and 7; level 10 gets
        // 6, 7 and 8.
        pushProgramType(4);
        if (levels(3, 4))
            pushProgramType(3);
        if (level == 4)
            pushProgramType(2);
    }
    else if (desktop)
    {
        pushProgramType(6);
        if (levels(8, 12))
            pushProgramType(7);
        if (levels(10, 12))
            pushProgramType(8);
    }

    // 37. Geometry and tessellation.
    gles.hasProgramBinaryHint = false;
    SetFlag(caps.featureFlags, kGfxFeatureGeometryShaders,
            desktop || ((level == 4 || !clamped) && anyExt({"GL_ARB_geometry_shader4", "GL_OES_geometry_shader", "GL_EXT_geometry_shader"})));
    gles.hasProgramPointSize = desktop;
    SetFlag(caps.featureFlags, kGfxFeatureTessellation,
            levels(7, 12) || ((level == 4 || !clamped) && anyExt({"GL_ARB_tessellation_shader", "GL_OES_tessellation_shader", "GL_EXT_tessellation_shader"})));

    // 38.
    if (level == 1)
        gles.maxTransformFeedbackBufferBindings = 0;
    else if (levels(7, 12) || (levels(5, 6) && !clamped && ext("GL_ARB_transform_feedback3")))
        gles.maxTransformFeedbackBufferBindings = std::min<int32_t>(getInt(kMaxTransformFeedbackBuffers), 4);
    else
        gles.maxTransformFeedbackBufferBindings = 1;
    caps.hasTransformFeedback = false;
    gles.minBufferSize = 64;

    // 39.
    gles.maxVertexUniformComponents = level == 1 ? 4 * getInt(GL_MAX_VERTEX_UNIFORM_VECTORS) : getInt(GL_MAX_VERTEX_UNIFORM_COMPONENTS);

    // 40. Uniform buffers.
    gles.hasUniformBuffers = desktop || es3 || (!clamped && ext("GL_ARB_uniform_buffer_object"));
    if (gles.hasUniformBuffers)
    {
        gles.maxUniformBlockSize = getInt(GL_MAX_UNIFORM_BLOCK_SIZE);
        gles.maxUniformBufferBindings = std::min<int32_t>(getInt(GL_MAX_UNIFORM_BUFFER_BINDINGS), 64);
    }
    caps.maxConstantBufferSize = gles.maxUniformBlockSize;

    // 41. Instancing.
    const bool instancing =
        gles.hasUniformBuffers &&
        (desktop || es3 || (!clamped && anyExt({"GL_NV_draw_instanced", "GL_EXT_draw_instanced", "GL_ARB_draw_instanced", "ANGLE_instanced_arrays"})));
    SetFlag(caps.featureFlags, kGfxFeatureInstancing, instancing);
    caps.hasInstancing = instancing;

    // 42.
    gles.maxVertexAttribs = std::min<int32_t>(getInt(GL_MAX_VERTEX_ATTRIBS), 15);
    // Steers GetDataBufferTargetClass: on Mali, vertex and index buffers are bound to their own
    // targets and not to the copy target.
    gles.bindBuffersToAnyTarget = gles.isMali;

    // 43. Blending.
    caps.hasPerTargetBlend = levels(7, 12) || (levels(5, 6) && ext("GL_ARB_draw_buffers_blend"));
    caps.hasBlendMinMax = level == 1 ? ext("GL_EXT_blend_minmax") : true;
    if (clamped && level != 4)
        caps.hasAdvancedBlend = false;
    else
        caps.hasAdvancedBlend = anyExt({"GL_KHR_blend_equation_advanced", "GL_NV_blend_equation_advanced"});
    caps.hasAdvancedBlendCoherent = !clamped && anyExt({"GL_KHR_blend_equation_advanced_coherent", "GL_NV_blend_equation_advanced_coherent"});

    // 44. Timer queries.
    gles.hasPolygonMode = desktop;
    // Timer queries are core from GL 3.3, which is level 6. Below it either a desktop extension or
    // the disjoint ES one will do, and hasDisjointTimerQuery then records the ES kind separately.
    if (levels(6, 12))
        caps.hasTimerQuery = true;
    else if (!clamped)
        caps.hasTimerQuery = anyExt({"GL_ARB_timer_query", "GL_NV_timer_query"}) || QueryDisjointTimerQuery(wrapper, false);
    else
        caps.hasTimerQuery = false;
    gles.hasDisjointTimerQuery = QueryDisjointTimerQuery(wrapper, clamped);

    // 45.
    gles.hasClipDistance = desktop || (!clamped && ext("GL_EXT_clip_cull_distance"));
    gles.hasDepthClamp = desktop || (!clamped && ext("GL_ARB_depth_clamp"));
    gles.hasMultisampleTextures = levels(3, 12);
    caps.hasMultisampleTextureSampling = levels(3, 12);
    gles.hasTexStorageMultisample = levels(3, 4) || levels(10, 12);

    // 46. Format usage.
    const bool E2 = level == 1;
    const bool D = desktop;
    // LS grants load and store wherever compute was found, LSd only on desktop, so rows that use
    // LSd do not get the bit on ES.
    const uint32_t LS = compute ? uint32_t(kFormatUsageLoadStore) : 0u;
    const uint32_t LSd = compute && D ? uint32_t(kFormatUsageLoadStore) : 0u;
    // Levels above 1 have these formats without asking and a clamped level 1 has none. Otherwise
    // either extension is enough, and b may be null.
    auto levelTexture = [&](const char* a, const char* b) {
        if (level > 1)
            return true;
        if (clamped)
            return false;
        return ext(a) || (b != nullptr && ext(b));
    };
    const bool floatTex = levelTexture("GL_OES_texture_float", nullptr);
    const bool halfTex = levelTexture("GL_OES_texture_half_float", nullptr);
    const bool packedTex = levelTexture("GL_APPLE_texture_packed_float", "GL_NV_packed_float");
    const bool rg = level == 1 ? ext("GL_EXT_texture_rg") : true;
    const bool norm16 = es3 ? ext("GL_EXT_texture_norm16") : true;
    const bool srgbTex = levels(2, 12) || ext("GL_EXT_sRGB");
    const bool rgb10a2 = level == 1 ? ext("GL_EXT_texture_type_2_10_10_10_REV") : true;
    // BGRA data can be read from an RGBA texture by swizzling, so swizzle support counts as
    // support here.
    const bool bgra = D || gles.hasTextureSwizzle ||
                      anyExt({"GL_APPLE_texture_format_BGRA8888", "GL_EXT_texture_format_BGRA8888", "GL_IMG_texture_format_BGRA8888"});
    // Despite the name this includes level 4, which then gets its float targets without an
    // extension.
    const bool fullDesktop = D || level == 4;
    const bool cbFloat = fullDesktop || (!clamped && ext("GL_EXT_color_buffer_float"));
    const bool cbFloatWeb = fullDesktop || (!clamped && anyExt({"WEBGL_color_buffer_float", "GL_EXT_color_buffer_float"}));
    bool cbHalf = fullDesktop;
    if (!cbHalf && !clamped)
    {
        // With GL_EXT_color_buffer_float listed, an ES context on an Adreno (TM) 330 still gets no
        // half-float targets, and the half-float extension is not tried after that, since it sits
        // in the else branch. At level 1 that extension also needs the RG and half-float texture
        // extensions.
        if (ext("GL_EXT_color_buffer_float"))
            cbHalf = !(es && gles.isAdreno) || !Contains(renderer, "Adreno (TM) 3");
        else if (ext("GL_EXT_color_buffer_half_float"))
            cbHalf = es3 || (level == 1 && ext("GL_EXT_texture_rg") && ext("GL_OES_texture_half_float"));
    }
    const bool cbFloatOrHalf = fullDesktop || (!clamped && anyExt({"GL_EXT_color_buffer_float", "GL_EXT_color_buffer_half_float"}));
    bool cbPacked = fullDesktop;
    if (!cbPacked && !clamped)
    {
        if (es3)
            cbPacked = anyExt({"GL_EXT_color_buffer_float", "GL_APPLE_color_buffer_packed_float"});
        else
            cbPacked = (ext("GL_APPLE_texture_packed_float") && ext("GL_APPLE_color_buffer_packed_float")) || ext("GL_NV_packed_float");
    }
    const bool cbPackedApple = !clamped && (es3 || ext("GL_APPLE_texture_packed_float")) && ext("GL_APPLE_color_buffer_packed_float");
    const bool snormRT = D || ext("GL_EXT_render_snorm");
    const bool norm16RT = D || ext("GL_EXT_texture_norm16");
    const bool floatBlend = ext("EXT_float_blend");
    bool dxt, dxtSRGB, rgtc;
    if (D)
        dxt = dxtSRGB = rgtc = true;
    else if (clamped)
        dxt = dxtSRGB = rgtc = false;
    else
    {
        dxt = anyExt({"GL_EXT_texture_compression_s3tc", "WEBGL_compressed_texture_s3tc", "WEBKIT_WEBGL_compressed_texture_s3tc"});
        dxtSRGB = anyExt({"GL_EXT_sRGB", "GL_NV_sRGB_formats"}) || gles.isIntel || ext("WEBGL_compressed_texture_s3tc_srgb");
        rgtc = anyExt({"GL_ARB_texture_compression_rgtc", "GL_EXT_texture_compression_rgtc"});
    }
    const bool bptc = levels(9, 12) || (!clamped && ext("GL_ARB_texture_compression_bptc"));
    const bool pvrtc = !clamped && anyExt({"GL_IMG_texture_compression_pvrtc", "WEBGL_compressed_texture_pvrtc"});
    const bool pvrtcSRGB = !clamped && ext("GL_EXT_pvrtc_sRGB");
    const bool atc = !clamped && anyExt({"GL_AMD_compressed_ATC_texture", "GL_ATI_texture_compression_atitc", "WEBGL_compressed_texture_atc"});
    const bool astc = (!clamped || level == 4) && anyExt({"GL_KHR_texture_compression_astc_ldr", "WEBGL_compressed_texture_astc_ldr"});
    bool etc2 = false;
    // AMD is refused ETC2 at every level. ETC2 decoders also read ETC1 data, so etc1 follows from
    // etc2, and AMD can still get ETC1 through that format's own extensions.
    if (!gles.isAMD)
        etc2 = levels(10, 12) || es3 || (!clamped && anyExt({"GL_ARB_ES3_compatibility", "WEBGL_compressed_texture_es3"}));
    const bool etc1 = etc2 || (!clamped && anyExt({"GL_OES_compressed_ETC1_RGB8_texture", "WEBGL_compressed_texture_etc1"}));

    const uint32_t Sm = kFormatUsageSample;
    const uint32_t R = kFormatUsageRender;
    const uint32_t B = kFormatUsageBlend;
    const uint32_t BR = B | R;
    const uint32_t SBR = Sm | B | R; // 26
    // The helpers give 0 for a false test, so a row can join its terms with | and needs no
    // branches.
    auto S_if = [Sm](bool term) { return term ? Sm : 0u; };
    auto BR_if = [BR](bool term) { return term ? BR : 0u; };
    uint32_t* u = caps.formatUsage;
    // Rows not assigned below stay 0 and so have no usage at all. No row is assigned twice, so the
    // order of the assignments is free.
    for (int i = 0; i < GraphicsCaps::kGraphicsFormatCount; ++i)
        u[i] = 0;
    auto setRows = [u](std::initializer_list<int> rows, uint32_t value) {
        for (int row : rows)
            u[row] = value;
    };
    u[1] = S_if(ext("GL_EXT_texture_sRGB_R8"));
    u[2] = S_if(ext("GL_EXT_texture_sRGB_RG8"));
    setRows({3, 4}, srgbTex ? SBR : 0);
    setRows({5, 6}, (rg ? SBR : 0) | LSd);
    setRows({7, 53, 54, 55, 87}, SBR);
    u[8] = SBR | LS;
    setRows({9, 10}, S_if(!E2) | BR_if(snormRT) | LSd);
    u[11] = BR_if(D) | S_if(!E2);
    setRows({23, 27}, BR_if(D) | S_if(norm16));
    u[47] = BR_if(D) | S_if(halfTex);
    u[12] = S_if(!E2) | BR_if(snormRT) | LS;
    // The parentheses matter: | binds tighter than the conditional, so without them the load-store
    // bit would be lost whenever E2 is true.
    setRows({13, 14, 17, 18, 29, 30, 33, 34, 38, 42}, (E2 ? 0 : SBR) | LSd);
    setRows({15, 19, 31, 35, 39, 43, 90, 91, 92}, E2 ? 0 : SBR);
    setRows({16, 20, 32, 36, 37, 40, 41, 44}, (E2 ? 0 : SBR) | LS);
    setRows({21, 22, 24}, S_if(norm16) | BR_if(norm16RT) | LSd);
    setRows({25, 26, 28}, S_if(norm16) | BR_if(snormRT) | LSd);
    setRows({45, 46}, S_if(halfTex && rg) | BR_if(cbHalf) | LSd);
    u[48] = S_if(halfTex) | BR_if(cbFloatOrHalf) | LS;
    const uint32_t floatRG = S_if(floatTex && rg) | (cbFloat ? R : 0) | (cbFloat && floatBlend ? B : 0);
    u[49] = floatRG | LS;
    u[50] = floatRG | LSd;
    u[51] = (D ? R : 0) | S_if(floatTex) | (D && floatBlend ? B : 0);
    u[52] = S_if(floatTex) | (cbFloatWeb ? R : 0) | (cbFloatWeb && floatBlend ? B : 0) | LS;
    setRows({56, 57}, (rgb10a2 ? SBR : 0) | LSd);
    u[59] = S_if(packedTex) | BR_if(cbPackedApple);
    u[60] = S_if(packedTex) | BR_if(cbPacked) | LSd;
    u[61] = S_if(E2 || (rg && gles.hasTextureSwizzle));
    u[62] = S_if(gles.hasTextureSwizzle && norm16);
    setRows({63, 65}, S_if(gles.hasTextureSwizzle));
    setRows({64, 66}, S_if(bgra));
    setRows({67, 68, 69, 70, 71, 72, 73, 74, 76, 77}, S_if(!E2));
    u[88] = gles.hasDepth24 ? SBR : 0;
    u[89] = gles.hasPackedDepthStencil ? SBR : 0;
    setRows({93, 95, 97}, S_if(dxtSRGB));
    setRows({94, 96, 98}, S_if(dxt));
    setRows({99, 100, 101, 102}, S_if(rgtc));
    setRows({103, 104, 105, 106}, S_if(bptc));
    setRows({107, 109, 111, 113}, S_if(pvrtcSRGB));
    setRows({108, 110, 112, 114}, S_if(pvrtc));
    setRows({115, 116}, S_if(atc));
    u[117] = S_if(etc1);
    for (int row = 118; row <= 127; ++row)
        u[row] = S_if(etc2);
    for (int row = 128; row <= 139; ++row)
        u[row] = S_if(astc);
    // Rows 141 and 142 can be rendered to but not sampled. Rows 143 and 144 use the render bit to
    // report depth textures and shadow samplers.
    setRows({141, 142}, BR);
    u[143] = caps.hasDepthTexture ? R : 0;
    u[144] = caps.hasShadowSamplers ? R : 0;

    // 48. Render textures: cube and array targets, mip maps, and every power-of-two sample
    // count up to the maximum for each format and depth buffer.
    caps.hasRenderToCubemap = true;
    caps.hasRenderToCubeDepth = level > 1;
    caps.has2DArrayTextures = (caps.featureFlags & kGfxFeature2DArrays) != 0;
    caps.hasCubeArrayTextures = false;
    caps.hasMipMappedRenderTextures = true;
    caps.hasMipMapped3DRenderTextures = false;
    // Bit n stands for n samples, so the start value 2 is the single-sample bit. With maxSamples 4
    // the mask is 2 | 4 | 16 = 22, and with maxSamples 1 the loop adds nothing. A count of 32
    // needs bit 32, hence the 64-bit type.
    uint64_t sampleMask = 2;
    for (int32_t count = 2; count <= gles.maxSamples && count <= 32; count *= 2)
        sampleMask |= uint64_t(1) << count;
    for (int32_t format = 0; format < GraphicsCaps::kRenderTextureFormatCount; ++format)
        caps.renderTextureSampleMasks[format] = caps.renderTextureSampleMasksSRGB[format] = sampleMask;
    for (uint64_t& mask : caps.depthSampleMasks)
        mask = sampleMask;

    // Must come after the steps above, because they assign the flags from levels and extensions
    // and would turn a dropped one on again. The stereo choice below needs the result.
    DropCapsWithoutEntryPoints(gl, caps);

    // The single-pass stereo kind: side by side on desktop GL; on ES multi-view, and only
    // when the multi-view entry points were found, since the eyes' views go through them.
    if (desktop)
        caps.singlePassStereoSupport = kSinglePassStereoSideBySide;
    else
        caps.singlePassStereoSupport = es && gles.hasMultiview ? kSinglePassStereoMultiview : kSinglePassStereoNone;
}
