#pragma once
// The small textures that always exist once rendering starts (white, black, grey, red, a flat
// normal map, lookup tables for attenuation, halos and a specular term, a random rotation
// pattern, dither masks, a black cube and one neutral grey default per texture dimension),
// the built-in texture properties they are published as, and the default texture slot of
// each dimension that texture properties without a texture fall back to. Also the helpers
// that make textures from code (the GUI's clip texture uses them too). Main thread only.
#include <cstdint>

#include "core/math/Color.h"
#include "gfx/device/BuiltinShaderValues.h"
#include "gfx/device/RenderSurface.h"

class Cubemap;
class CubemapArray;
class Texture;
class Texture2D;
class Texture2DArray;

// Writes the bytes of pixel (x, y) of a width x height texture of the format into `out`.
typedef void (*BuiltinTexturePixelFill)(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* out);
// The same for one 16-bit value a pixel.
typedef void (*BuiltinTexturePixelFill16)(int32_t x, int32_t y, int32_t width, int32_t height, uint16_t* out);

// A hidden, unsaved Texture2D filled row by row and uploaded (with its mips rebuilt first
// when `mips` is set); anisotropy level 0. Null (with the texture's own error) when the size
// or format is refused.
Texture2D* CreateBuiltinTexture(const char* name, int32_t width, int32_t height, int32_t format, BuiltinTexturePixelFill fill,
                                bool sRGB = false, bool mips = false);
Texture2D* CreateBuiltinTexture16(const char* name, int32_t width, int32_t height, int32_t format, BuiltinTexturePixelFill16 fill,
                                  bool sRGB = false, bool mips = false);
// A 1 x 1 RGBA32 cubemap with the colour on all six faces.
Cubemap* CreateBuiltinCubemap(const char* name, ColorRGBA32 color);

// Code-made texture objects of the other classes: given an instance ID, reset and awake.
Cubemap* NewCubemapObject();
Texture2DArray* NewTexture2DArrayObject();
CubemapArray* NewCubemapArrayObject();

// Creates every built-in texture once (a second call does nothing).
void InitializeBuiltinTextures();
// Forgets them (the objects go with all others), empties the default textures and puts the
// per-dimension default slots back to their start value.
void CleanupBuiltinTextures();
bool AreBuiltinTexturesInitialized();

Texture2D* GetWhiteTexture();
Texture2D* GetBlackTexture();
Texture2D* GetAttenuationTexture();
Texture2D* GetHaloTexture();
Cubemap* GetBlackCubeTexture();
TextureID GetBlackTextureID();
TextureID GetBlackCubeTextureID();
// A built-in texture by name ("TolvaWhite", "TolvaDitherMask3D", ...); null when absent.
Texture* FindBuiltinTexture(const char* name);

// The default texture of a dimension code (0 "NONE" to 6 "cubearray"); 0 when empty.
TextureID GetBuiltinDefaultTextureID(int32_t dimension);
// The default texture slot of a dimension code, or the multisampled 2D slot when the flag is
// set (whatever the dimension). Laid out like the first six words of a sheet's texture slot.
const BuiltinTexEnvValue& GetDefaultTextureIDByDimension(int32_t dimension, bool multisampled);

// The generator behind the random rotation texture: xorshift-128 seeded from 0 at start-up,
// its state kept for the whole process.
struct BuiltinTextureRandom
{
    uint32_t x = 0, y = 1, z = 1812433254u, w = 1900727103u;
    uint32_t Get();
};
BuiltinTextureRandom& GetBuiltinTextureRandom();
// The random rotation pixel of one draw: the 2 x 2 rotation (c, -s; s, c) mapped to bytes.
ColorRGBA32 RandomRotationPixel(uint32_t draw);
