/*
 * Chooses the texture format and the sample count of a camera's target from global state: device
 * capabilities, the active tier's settings, the stereo device and the quality level. Nothing is
 * cached, so an answer can change between calls when those change. Settings that are not loaded
 * yet count as defaults.
 */
#include "camera/camera/CameraTargetFormat.h"

#include <algorithm>

#include "camera/settings/GraphicsSettings.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "graphics/quality/QualitySettings.h"
#include "objects/modules/ModuleInterfaces.h"

namespace
{
// The range test comes first because the code indexes the support table; a code outside it counts
// as unsupported.
bool RendersFormat(const GraphicsCaps& caps, int32_t format)
{
    return format >= 0 && format < GraphicsCaps::kRenderTextureFormatCount && caps.renderTextureFormatSupported[format];
}

// The active tier's settings; the defaults (HDR off) before the settings are loaded.
TierGraphicsSettings ActiveTierSettings(const GraphicsCaps& caps)
{
    const GraphicsSettings* settings = GetGraphicsSettings();
    return settings != nullptr ? settings->GetTierSettings(caps.shaderHardwareTier) : TierGraphicsSettings();
}
} // namespace

int32_t GetCameraTargetTextureFormat(bool hdr, bool restrict, uint32_t formatFlags)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const TierGraphicsSettings tier = ActiveTierSettings(caps);
    const bool restrictedDevice = IsGfxDevice() && GetGfxDevice().GetRenderer() == kGfxRendererOpenGLES20 && restrict;
    if (tier.useHDR && hdr && !restrictedDevice)
    {
        // An unsupported preference falls through: mode 2 on a device without 11/11/10 still ends
        // at half-float below.
        if (tier.hdrMode == 1 && RendersFormat(caps, kCameraTargetFormatHalf))
            return kCameraTargetFormatHalf;
        if (tier.hdrMode == 2 && RendersFormat(caps, kCameraTargetFormatR11G11B10))
            return kCameraTargetFormatR11G11B10;
        if (RendersFormat(caps, kCameraTargetFormatHalf))
            return kCameraTargetFormatHalf;
    }
    if ((formatFlags & 1u) == 0 && RendersFormat(caps, kCameraTargetFormat10Bit))
        return kCameraTargetFormat10Bit;
    if (IVRDevice* device = GetIVRDevice())
    {
        // A negative answer means the stereo device names no format, so the default is used.
        const int32_t eyeFormat = device->GetEyeTextureFormat(formatFlags);
        if (eyeFormat >= 0)
            return eyeFormat;
    }
    return kCameraTargetFormatDefault;
}

int32_t GetCameraMSAASampleCount()
{
    if (!GetGraphicsCaps().hasMultiSample)
        return 1;
    const QualitySettings* quality = GetQualitySettings();
    const int32_t antiAliasing = quality != nullptr ? quality->GetCurrent().antiAliasing : 0;
    // A level storing 0 gives 1 sample, 4 stays 4 and 16 becomes 8.
    return std::clamp<int32_t>(antiAliasing, 1, 8);
}
