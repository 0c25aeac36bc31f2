#pragma once
// The texture formats of the GI outputs: irradiance is RGB9e5 (22) where the device supports
// it, else RGBM in RGBA32 (4); directionality is always RGBA32. The irradiance entry is chosen
// once the graphics device is up; before that it reads RGB9e5.
#include <cstdint>

enum GIOutputSlot : int32_t
{
    kGIOutputIrradiance = 0,
    kGIOutputDirectionality = 1,
};

int32_t GetGITextureFormat(int32_t slot);
// The real-time lightmap decode values and the runtime textures follow the irradiance format.
bool IsGIIrradianceRGB9e5();
// Registered in the graphics-initialised callback list.
void SelectGITextureFormat();
