#pragma once
// What the per-object lightmap and shadow-mask set-up reads alike for every object a render
// loop draws: the device's built-in values it writes, the ID of the white texture that stands
// in for a missing shadow mask, and the lightmap tables. A loop asks the lighting services for
// it once when it starts and hands it to the set-up of each object, so none of these is looked
// up per object; each loop makes its own, so a device, white texture or lightmap table set
// changed between loops reaches the next one. Valid until the loop ends.
#include <cstdint>

struct BuiltinShaderParamValues;

struct LightmapSetupContext
{
    BuiltinShaderParamValues* builtins = nullptr;
    // 0 without a white texture.
    int32_t whiteTextureID = 0;
    // The lighting library's lightmap tables.
    const void* lightmaps = nullptr;
    // Set when the quality level's shadowmaskMode is not 1 (distance shadowmask off): the
    // shadow-mask lights then mix with the baked shadows (LIGHTMAP_SHADOW_MIXING).
    bool shadowmaskModeOff = false;
};
