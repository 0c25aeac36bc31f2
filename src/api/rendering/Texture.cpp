/*
 * Implements the texture classes over engine bindings: size and sampling settings, creation, pixel
 * transfer, upload and resize. The short pixel overloads fill in defaults and funnel into the full
 * block forms, which make the engine call. Whole-level forms first work out the level's size from
 * the virtual width and height. Enums cross as int32_t, colours by address and pixel blocks as
 * managed Color arrays. Pixel writes and Apply are separate steps, so several writes can share one
 * upload.
 */
#include "api/rendering/Texture.h"

#include "api/bindings/InternalCall.h"

namespace TolvaEngine
{
using cilnat::Ref;

namespace
{
using SizeOf = api::InternalCall<int32_t(System::Object*)>;
using ColorArray = cilnat::Array<Color>;

// A level's extent: the arithmetic shift by the level taken modulo 32, as managed shifts do,
// and never below one pixel.
int32_t LevelExtent(int32_t extent, int32_t miplevel)
{
    // C++ leaves a shift by a negative count or by 32 and more undefined, so the mask is what
    // makes such levels well defined. Level 3 of extent 256 gives 32, level 32 shifts by 0 and
    // gives 256 again, and level -1 shifts by 31 and gives 0 before the clamp.
    int32_t shifted = extent >> (miplevel & 31);
    // Keeps the short side of a non-square texture alive: extent 4 at level 3 shifts to 0 and is
    // returned as 1.
    return shifted < 1 ? 1 : shifted;
}
} // namespace

// ---- Texture ---------------------------------------------------------------------------------
int32_t Texture::Internal_GetWidth(Ref<Texture> t)
{
    static constinit SizeOf get("TolvaEngine.Texture::Internal_GetWidth(TolvaEngine.Texture)");
    return get(t.Object());
}
int32_t Texture::Internal_GetHeight(Ref<Texture> t)
{
    static constinit SizeOf get("TolvaEngine.Texture::Internal_GetHeight(TolvaEngine.Texture)");
    return get(t.Object());
}
// The static named here is Texture's own, chosen at compile time; a subclass with another size
// binding has to override the getter, as RenderTexture does.
int32_t Texture::get_width() { return Internal_GetWidth(this); }
int32_t Texture::get_height() { return Internal_GetHeight(this); }

FilterMode Texture::get_filterMode()
{
    static constinit api::InternalCall<int32_t(System::Object*)> get("TolvaEngine.Texture::get_filterMode()");
    // The cast does no range check, so a code outside the listed enumerators comes through
    // unchanged; a switch over the result needs to allow for that.
    return FilterMode(get(this));
}
void Texture::set_filterMode(FilterMode value)
{
    static constinit api::InternalCall<void(System::Object*, int32_t)> set("TolvaEngine.Texture::set_filterMode(TolvaEngine.FilterMode)");
    set(this, int32_t(value));
}
int32_t Texture::get_anisoLevel()
{
    static constinit api::InternalCall<int32_t(System::Object*)> get("TolvaEngine.Texture::get_anisoLevel()");
    return get(this);
}
void Texture::set_anisoLevel(int32_t value)
{
    static constinit api::InternalCall<void(System::Object*, int32_t)> set("TolvaEngine.Texture::set_anisoLevel(System.Int32)");
    set(this, value);
}
TextureWrapMode Texture::get_wrapMode()
{
    static constinit api::InternalCall<int32_t(System::Object*)> get("TolvaEngine.Texture::get_wrapMode()");
    return TextureWrapMode(get(this));
}
void Texture::set_wrapMode(TextureWrapMode value)
{
    static constinit api::InternalCall<void(System::Object*, int32_t)> set(
        "TolvaEngine.Texture::set_wrapMode(TolvaEngine.TextureWrapMode)");
    set(this, int32_t(value));
}
float Texture::get_mipMapBias()
{
    static constinit api::InternalCall<float(System::Object*)> get("TolvaEngine.Texture::get_mipMapBias()");
    return get(this);
}
void Texture::set_mipMapBias(float value)
{
    static constinit api::InternalCall<void(System::Object*, float)> set("TolvaEngine.Texture::set_mipMapBias(System.Single)");
    set(this, value);
}
Vector2 Texture::get_texelSize()
{
    static constinit api::InternalCall<void(System::Object*, Vector2*)> get("TolvaEngine.Texture::INTERNAL_get_texelSize(TolvaEngine.Vector2&)");
    return api::ResultThroughLocal<Vector2>(get, this);
}

// ---- RenderTexture -----------------------------------------------------------------------------
int32_t RenderTexture::Internal_GetWidth(Ref<RenderTexture> rt)
{
    static constinit SizeOf get("TolvaEngine.RenderTexture::Internal_GetWidth(TolvaEngine.RenderTexture)");
    return get(rt.Object());
}
int32_t RenderTexture::Internal_GetHeight(Ref<RenderTexture> rt)
{
    static constinit SizeOf get("TolvaEngine.RenderTexture::Internal_GetHeight(TolvaEngine.RenderTexture)");
    return get(rt.Object());
}
// Looks the same as Texture's getter, but inside this class the name finds RenderTexture's static,
// which hides the inherited one. Removing the override would send the query to Texture's binding.
int32_t RenderTexture::get_width() { return Internal_GetWidth(this); }
int32_t RenderTexture::get_height() { return Internal_GetHeight(this); }

// ---- Texture2D ---------------------------------------------------------------------------------
Texture2D::Texture2D(int32_t width, int32_t height)
{
    // Hands the engine this already constructed object to create the texture for, so nothing is
    // returned. The trailing arguments are mipmap on, linear off and no native texture.
    Internal_Create(this, width, height, TextureFormat::RGBA32, true, false, nullptr);
}
void Texture2D::Internal_Create(Ref<Texture2D> mono, int32_t width, int32_t height, TextureFormat format, bool mipmap,
                                bool linear, void* nativeTex)
{
    static constinit api::InternalCall<void(System::Object*, int32_t, int32_t, int32_t, bool, bool, void*)> create(
        "TolvaEngine.Texture2D::Internal_Create(TolvaEngine.Texture2D,System.Int32,System.Int32,TolvaEngine.TextureFormat,"
        "System.Boolean,System.Boolean,System.IntPtr)");
    create(mono.Object(), width, height, int32_t(format), mipmap, linear, nativeTex);
}
Ref<Texture2D> Texture2D::get_whiteTexture()
{
    // A static property, so the binding takes no object argument.
    static constinit api::InternalCall<System::Object*()> get("TolvaEngine.Texture2D::get_whiteTexture()");
    return Ref<Texture2D>::FromObject(get());
}
void Texture2D::SetPixel(int32_t x, int32_t y, Color color)
{
    // The colour is passed as the address of the by-value parameter, which lasts until the call
    // returns.
    static constinit api::InternalCall<void(System::Object*, int32_t, int32_t, Color*)> set(
        "TolvaEngine.Texture2D::INTERNAL_CALL_SetPixel(TolvaEngine.Texture2D,System.Int32,System.Int32,TolvaEngine.Color&)");
    set(this, x, y, &color);
}
Color Texture2D::GetPixelBilinear(float u, float v)
{
    static constinit api::InternalCall<void(System::Object*, float, float, Color*)> get(
        "TolvaEngine.Texture2D::INTERNAL_CALL_GetPixelBilinear(TolvaEngine.Texture2D,System.Single,System.Single,TolvaEngine.Color&)");
    // u and v go between the object and the result pointer, which the binding expects as its last
    // argument.
    return api::ResultThroughLocal<Color>(get, this, u, v);
}

// The size is asked for anew on each call, so a level computed after a successful Resize follows
// the new dimensions.
int32_t Texture2D::LevelWidth(int32_t miplevel) { return LevelExtent(get_width(), miplevel); }
int32_t Texture2D::LevelHeight(int32_t miplevel) { return LevelExtent(get_height(), miplevel); }

// Level 0 shifts by nothing, so this covers the full texture.
void Texture2D::SetPixels(Ref<ColorArray> colors) { SetPixels(colors, 0); }
void Texture2D::SetPixels(Ref<ColorArray> colors, int32_t miplevel)
{
    int32_t w = LevelWidth(miplevel);
    int32_t h = LevelHeight(miplevel);
    // The block starts at the origin and spans the level. A 256 x 64 texture at level 7 gives w =
    // 2 and h = 1, so colors carries 2 entries.
    SetPixels(0, 0, w, h, colors, miplevel);
}
void Texture2D::SetPixels(int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight, Ref<ColorArray> colors, int32_t miplevel)
{
    // Every SetPixels overload ends here. The level is passed along with the block, whose
    // coordinates count in that level's pixels: a 4 x 2 block takes 8 colours.
    static constinit api::InternalCall<void(System::Object*, int32_t, int32_t, int32_t, int32_t, System::Object*, int32_t)> set(
        "TolvaEngine.Texture2D::SetPixels(System.Int32,System.Int32,System.Int32,System.Int32,TolvaEngine.Color[],System.Int32)");
    set(this, x, y, blockWidth, blockHeight, colors.Object(), miplevel);
}
Ref<ColorArray> Texture2D::GetPixels() { return GetPixels(0); }
Ref<ColorArray> Texture2D::GetPixels(int32_t miplevel)
{
    int32_t w = LevelWidth(miplevel);
    int32_t h = LevelHeight(miplevel);
    // Uses the same level size as SetPixels, so an array read from a level has the layout needed
    // to write it back to that level.
    return GetPixels(0, 0, w, h, miplevel);
}
Ref<ColorArray> Texture2D::GetPixels(int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight)
{
    // The block form without a level reads level 0, the full-size image.
    return GetPixels(x, y, blockWidth, blockHeight, 0);
}
Ref<ColorArray> Texture2D::GetPixels(int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight, int32_t miplevel)
{
    static constinit api::InternalCall<System::Object*(System::Object*, int32_t, int32_t, int32_t, int32_t, int32_t)> get(
        "TolvaEngine.Texture2D::GetPixels(System.Int32,System.Int32,System.Int32,System.Int32,System.Int32)");
    return Ref<ColorArray>::FromObject(get(this, x, y, blockWidth, blockHeight, miplevel));
}
void Texture2D::Apply(bool updateMipmaps, bool makeNoLongerReadable)
{
    static constinit api::InternalCall<void(System::Object*, bool, bool)> apply(
        "TolvaEngine.Texture2D::Apply(System.Boolean,System.Boolean)");
    apply(this, updateMipmaps, makeNoLongerReadable);
}
// The second argument stays false so that pixels can still be read and written after the upload.
void Texture2D::Apply() { Apply(true, false); }
bool Texture2D::Resize(int32_t width, int32_t height) { return Internal_ResizeWH(width, height); }
bool Texture2D::Internal_ResizeWH(int32_t width, int32_t height)
{
    static constinit api::InternalCall<bool(System::Object*, int32_t, int32_t)> resize(
        "TolvaEngine.Texture2D::Internal_ResizeWH(System.Int32,System.Int32)");
    // The engine's bool is passed on as it is; callers have to test it to learn whether the resize
    // took place.
    return resize(this, width, height);
}
} // namespace TolvaEngine
