/*
 * Keeps a two-entry table of GI output formats, whose irradiance entry is settled from the device
 * capabilities and read back through the getters.
 */
#include "lighting/gi/GITextureFormats.h"

#include "gfx/caps/GraphicsCaps.h"
#include "graphics/formats/TextureFormat.h"

namespace
{
int32_t gGITextureFormats[2] = {kTexFormatRGB9e5Float, kTexFormatRGBA32};
}

int32_t GetGITextureFormat(int32_t slot)
{
    // Every slot other than irradiance reads the second entry.
    return gGITextureFormats[slot == kGIOutputIrradiance ? 0 : 1];
}

void SelectGITextureFormat()
{
    gGITextureFormats[0] =
        GetGraphicsCaps().textureFormatSupported[kTexFormatRGB9e5Float] ? kTexFormatRGB9e5Float : kTexFormatRGBA32;
}

bool IsGIIrradianceRGB9e5()
{
    return GetGITextureFormat(kGIOutputIrradiance) == kTexFormatRGB9e5Float;
}
