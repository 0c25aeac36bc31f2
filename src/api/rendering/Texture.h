#pragma once
// The texture handles: TolvaEngine.Texture (size, sampling settings, texel size),
// TolvaEngine.Texture2D (creation, the white texture, pixel reads and writes, upload,
// resize), TolvaEngine.RenderTexture (its own size) and TolvaEngine.Cubemap. Width and height
// are virtual so that each kind answers with its own binding; the whole-level pixel forms read
// them that way.
// Pixels cross as Color arrays, a block of w x h pixels being w * h colours row after row.
#include "api/math/Color.h"
#include "api/math/Vector2.h"
#include "api/objects/Object.h"

namespace TolvaEngine
{
enum class FilterMode : int32_t
{
    Point = 0,
    Bilinear = 1,
    Trilinear = 2,
};
enum class TextureWrapMode : int32_t
{
    Repeat = 0,
    Clamp = 1,
    Mirror = 2,
    MirrorOnce = 3,
};
// The engine's texture format codes (the ones scripts name).
enum class TextureFormat : int32_t
{
    Alpha8 = 1,
    ARGB4444 = 2,
    RGB24 = 3,
    RGBA32 = 4,
    ARGB32 = 5,
    RGB565 = 7,
};

class Texture : public Object
{
    CIL_CLASS(Texture, Object)
public:
    Texture() {}
    CIL_VIRTUAL_METHOD(public, int32_t, get_width, ());
    CIL_VIRTUAL_METHOD(public, int32_t, get_height, ());
    CIL_PROPERTY(width, get_width, );
    CIL_PROPERTY(height, get_height, );
    CIL_STATIC_METHOD(private, int32_t, Internal_GetWidth, (cilnat::Ref<Texture> t));
    CIL_STATIC_METHOD(private, int32_t, Internal_GetHeight, (cilnat::Ref<Texture> t));

    CIL_METHOD(public, FilterMode, get_filterMode, ());
    CIL_METHOD(public, void, set_filterMode, (FilterMode value));
    CIL_METHOD(public, int32_t, get_anisoLevel, ());
    CIL_METHOD(public, void, set_anisoLevel, (int32_t value));
    CIL_METHOD(public, TextureWrapMode, get_wrapMode, ());
    CIL_METHOD(public, void, set_wrapMode, (TextureWrapMode value));
    CIL_METHOD(public, float, get_mipMapBias, ());
    CIL_METHOD(public, void, set_mipMapBias, (float value));
    CIL_METHOD(public, Vector2, get_texelSize, ());
    CIL_PROPERTY(filterMode, get_filterMode, set_filterMode);
    CIL_PROPERTY(anisoLevel, get_anisoLevel, set_anisoLevel);
    CIL_PROPERTY(wrapMode, get_wrapMode, set_wrapMode);
    CIL_PROPERTY(mipMapBias, get_mipMapBias, set_mipMapBias);
    CIL_PROPERTY(texelSize, get_texelSize, );
};

class RenderTexture : public Texture
{
    CIL_CLASS(RenderTexture, Texture)
public:
    RenderTexture() {}
    CIL_OVERRIDE_METHOD(public, int32_t, get_width, ());
    CIL_OVERRIDE_METHOD(public, int32_t, get_height, ());
    CIL_STATIC_METHOD(private, int32_t, Internal_GetWidth, (cilnat::Ref<RenderTexture> rt));
    CIL_STATIC_METHOD(private, int32_t, Internal_GetHeight, (cilnat::Ref<RenderTexture> rt));
};

// Six square faces. The engine's cubemap builds on its 2D texture, but scripts see a class of
// its own, so a cubemap never passes for a 2D texture.
class Cubemap : public Texture
{
    CIL_CLASS(Cubemap, Texture)
public:
    Cubemap() {}
};

class Texture2D : public Texture
{
    CIL_CLASS(Texture2D, Texture)
public:
    Texture2D() {}
    // An RGBA32 texture with mip levels, in gamma space.
    CIL_CONSTRUCTOR(public, Texture2D, (int32_t width, int32_t height));
    CIL_STATIC_METHOD(private, void, Internal_Create,
                      (cilnat::Ref<Texture2D> mono, int32_t width, int32_t height, TextureFormat format, bool mipmap,
                       bool linear, void* nativeTex));

    CIL_STATIC_METHOD(public, cilnat::Ref<Texture2D>, get_whiteTexture, ());
    CIL_PROPERTY(whiteTexture, get_whiteTexture, );

    CIL_METHOD(public, void, SetPixel, (int32_t x, int32_t y, Color color));
    CIL_METHOD(public, Color, GetPixelBilinear, (float u, float v));
    CIL_METHOD(public, void, SetPixels, (cilnat::Ref<cilnat::Array<Color>> colors));
    // The whole mip level: width and height shifted down by the level, at least 1 each.
    CIL_METHOD(public, void, SetPixels, (cilnat::Ref<cilnat::Array<Color>> colors, int32_t miplevel));
    CIL_METHOD(public, void, SetPixels,
               (int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight, cilnat::Ref<cilnat::Array<Color>> colors,
                int32_t miplevel));
    CIL_METHOD(public, cilnat::Ref<cilnat::Array<Color>>, GetPixels, ());
    CIL_METHOD(public, cilnat::Ref<cilnat::Array<Color>>, GetPixels, (int32_t miplevel));
    CIL_METHOD(public, cilnat::Ref<cilnat::Array<Color>>, GetPixels, (int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight));
    CIL_METHOD(public, cilnat::Ref<cilnat::Array<Color>>, GetPixels,
               (int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight, int32_t miplevel));
    CIL_METHOD(public, void, Apply, (bool updateMipmaps, bool makeNoLongerReadable));
    // Updates the mip levels and keeps the pixels readable.
    CIL_METHOD(public, void, Apply, ());
    CIL_METHOD(public, bool, Resize, (int32_t width, int32_t height));
    CIL_METHOD(private, bool, Internal_ResizeWH, (int32_t width, int32_t height));

private:
    // The size of a whole mip level, as the whole-level pixel forms use it.
    int32_t LevelWidth(int32_t miplevel);
    int32_t LevelHeight(int32_t miplevel);
};
} // namespace TolvaEngine
