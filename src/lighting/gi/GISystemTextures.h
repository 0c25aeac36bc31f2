#pragma once
// The engine textures of a GI system's outputs and inputs, one per GI texture kind 0 … 12,
// named "Tolva GI (<width>x<height>)" plus the kind's suffix. Each is hidden, not saved, has
// its own zeroed pixel data and is uploaded; the caller destroys it.
#include <cstdint>

class Texture2D;

enum GITextureKind : int32_t
{
    kGITextureCharting = 0,
    kGITextureAlbedo = 1,
    kGITextureEmissive = 2,
    kGITextureIrradiance = 3,
    kGITextureDirectionality = 4,
    kGITextureBaked = 5,
    kGITextureBakedDirectional = 6,
    kGITextureInputWorkspace = 7,
    kGITextureBakedAlbedo = 9,
    kGITextureBakedEmissive = 10,
    kGITextureBakedCharting = 11,
    kGITextureBakedTexelValidity = 12,
};

// Null when the texture cannot be initialised (too large, or a format the device lacks).
Texture2D* BuildSystemTexture(int32_t width, int32_t height, int32_t kind);
