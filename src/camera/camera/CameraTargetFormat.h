#pragma once
// The render-texture formats and sample counts of camera targets.
#include <cstdint>

// Render-texture format codes a camera target can take.
enum CameraTargetFormatCode : int32_t
{
    kCameraTargetFormatHalf = 2,
    kCameraTargetFormatDefault = 7,
    kCameraTargetFormat10Bit = 8,
    kCameraTargetFormatR11G11B10 = 22,
};

// With the active tier's "useHDR", HDR wanted and not (an OpenGL ES 2 device with restrict
// set): "hdrMode" 1 gives half-float, 2 the packed 11/11/10 format, each when supported,
// otherwise half-float when supported. Else a 10-bit format when bit 0 of formatFlags is
// clear and the device renders it. Else the default format.
int32_t GetCameraTargetTextureFormat(bool hdr, bool restrict, uint32_t formatFlags);

// 1 without multisampling, else the current quality level's anti-aliasing in 1..8.
int32_t GetCameraMSAASampleCount();
