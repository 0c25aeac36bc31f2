#include "gfx/caps/GraphicsCaps.h"

#include <utility>

#include "core/callbacks/GlobalCallbacks.h"
#include "core/init/RuntimeStatic.h"
#include "core/text/StringUtilities.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "player/settings/PlayerSettings.h"

namespace
{
// Created by the runtime initialisation at order 0 and destroyed by its clean-up. Code that
// runs without the engine's start-up (tools, tests) gets it made on first use.
RuntimeStatic<GraphicsCaps> gGraphicsCaps(kMemGfxDevice, "gGraphicsCaps", "GraphicsCaps", kRuntimeStaticCreateOnInitialize, 0, 16);

// Render-texture format code 1, the depth format the deferred paths render into.
constexpr int kDeferredRenderTextureFormat = 1;
// Two half-float channels.
constexpr int kMotionVectorRenderTextureFormat = 13;
// Below this much memory neither deferred path is offered.
constexpr uint64_t kDeferredMinimumMemoryMB = 450;
} // namespace

GraphicsCaps::GraphicsCaps()
{
    // Until a back end has looked, only the two 16-bit colour formats may render; blending and
    // random writes are not what stops a format.
    renderTextureFormatSupported[7] = true;
    renderTextureFormatSupported[9] = true;
    for (int i = 0; i < kRenderTextureFormatCount; ++i)
    {
        renderTextureFormatBlendable[i] = true;
        renderTextureFormatRandomWrite[i] = true;
    }
}

GraphicsCaps& GetGraphicsCaps()
{
    if (gGraphicsCaps.IsNull())
        gGraphicsCaps.Create();
    return *gGraphicsCaps;
}

void ResetGraphicsCaps()
{
    GetGraphicsCaps() = GraphicsCaps();
}

bool GraphicsCaps::SupportsGlslProgramType(int32_t type) const
{
    const int32_t count = glslProgramTypeCount < kMaxGlslProgramTypes ? glslProgramTypeCount : kMaxGlslProgramTypes;
    for (int32_t i = 0; i < count; ++i)
    {
        if (glslProgramTypes[i] == type)
            return true;
    }
    return false;
}

void GraphicsCaps::FinishDeviceCaps(uint64_t physicalMemoryMB, int32_t renderer)
{
    hasLegacyDeferred = false;
    hasDeferred = false;
    if ((featureFlags & kGfxFeatureDeferredTargets) != 0 && renderTextureFormatSupported[kDeferredRenderTextureFormat])
    {
        // Memory that cannot be read counts as enough.
        const bool enoughMemory = physicalMemoryMB == 0 || physicalMemoryMB >= kDeferredMinimumMemoryMB;
        hasLegacyDeferred = enoughMemory;
        hasDeferred = enoughMemory && maxRenderTargets > 3;
    }
    if (renderer == kGfxRendererMetal)
        hasDeferred = hasDeferred && metal.isGpuFamily2;
    hasMotionVectors = renderTextureFormatSupported[kMotionVectorRenderTextureFormat];
    GlobalCallbacks::Get().graphicsCapsInitialized.Invoke();
}

void GraphicsCaps::ClearTexts()
{
    // Swapping with empty strings frees the memory, which clearing would keep.
    for (core::string* text : {&deviceName, &vendorName, &versionText, &apiVersionText, &driverText})
    {
        core::string empty;
        std::swap(*text, empty);
    }
}

core::string CheckGPURequirements(const GraphicsCaps& caps, int32_t renderer, int32_t activeColorSpace)
{
    const char* device = caps.deviceName.c_str();
    if (!caps.hasSRGB && renderer != kGfxRendererNull && activeColorSpace == 1)
        return FormatToString("Your GPU (%s) or driver doesn't support linear rendering", device);

    const int32_t major = caps.gles.glMajorVersion;
    const int32_t minor = caps.gles.glMinorVersion;
    const int32_t version = 10 * major + minor;
    if (renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x)
    {
        switch (caps.gles.level)
        {
            case 3:
            case 4:
                if (version > 30)
                    return core::string();
                return FormatToString("OpenGL ES 3.1 is required. Your GPU (%s) or OpenGL ES drivers only supports OpenGL %i.%i", device, major, minor);
            case 1:
                if (version > 19)
                    return core::string();
                return FormatToString("OpenGL ES 2.0 is required. Your GPU (%s) or OpenGL ES drivers only supports OpenGL %i.%i", device, major, minor);
            case 2:
                if (version == 0)
                    return FormatToString("Your GPU (%s) or driver doesn't support OpenGL ES 3", device);
                if (version > 29)
                    return core::string();
                return FormatToString("OpenGL ES 3.0 is required. Your GPU (%s) or OpenGL ES drivers only supports OpenGL %i.%i", device, major, minor);
            default:
                return core::string();
        }
    }
    if (renderer == kGfxRendererOpenGLCore && version <= 31)
        return FormatToString("OpenGL 3.2 is required. Your GPU (%s) or OpenGL drivers only supports OpenGL %i.%i", device, major, minor);
    return core::string();
}

core::string CheckGPURequirements(const GraphicsCaps& caps)
{
    const int32_t renderer = IsGfxDevice() ? GetGfxDevice().GetRenderer() : kGfxRendererNull;
    return CheckGPURequirements(caps, renderer, GetActiveColorSpace());
}
