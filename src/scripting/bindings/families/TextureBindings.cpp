// TolvaEngine.Texture and Texture2D: the sampler settings, sizes and texel size of every
// texture; creation, pixel access, Apply and resizing of 2D textures. Pixel access on a
// texture that is not readable raises the engine exception naming the texture.
#include <cstring>
#include <vector>

#include "core/math/Color.h"
#include "core/math/Vector2f.h"
#include "graphics/formats/TextureFormat.h"
#include "graphics/rendertextures/RenderTexture.h"
#include "graphics/textures/BuiltinTextures.h"
#include "graphics/textures/Texture2D.h"
#include "scripting/bindings/BindingArrays.h"
#include "scripting/bindings/BindingChecks.h"
#include "scripting/bindings/BindingRegistrar.h"
#include "scripting/calls/ScriptingExceptions.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "scripting/runtime/ScriptingWrappers.h"
#include "scripting/tables/ModuleClassTables.h"

// Connects script calls on textures to the native Texture, RenderTexture and Texture2D objects.
// Most calls resolve the script object to its native type and forward a single operation. Pixel
// access and Apply go through ReadableTexture2D, which adds the readability check, while Resize
// resolves the texture without it. Creation runs the other way: a native texture is built first
// and bound to the waiting script object only once its storage exists. This accessor stands
// outside the unnamed namespace and so, unlike the other helpers, has external linkage.
Texture2D& ScriptingObjectGetCachedPtrOrThrow(ScriptingObjectPtr self) { return GetNativeOrThrow<Texture2D>(self); }

namespace
{
Texture& GetNativeTextureOrThrow(ScriptingObjectPtr self) { return GetNativeOrThrow<Texture>(self); }
// Resolves to the derived type, because the size calls for render textures read GetWidth and
// GetHeight, not the data size used for a plain Texture.
RenderTexture& GetNativeRenderTextureOrThrow(ScriptingObjectPtr self) { return GetNativeOrThrow<RenderTexture>(self); }

// The 2D texture behind a pixel call, refused when its memory may not be touched.
Texture2D& ReadableTexture2D(ScriptingObjectPtr self)
{
    Texture2D& texture = ScriptingObjectGetCachedPtrOrThrow(self);
    // Checked on each call rather than once, because Apply can be asked to make the texture
    // unreadable in between.
    if (!texture.IsReadable())
        RaiseTolvaException(kTextureNotReadableMessage, texture.GetName());
    return texture;
}

int32_t TextureGetWidth(ScriptingObjectPtr self) { return GetNativeTextureOrThrow(self).GetDataWidth(); }
int32_t TextureGetHeight(ScriptingObjectPtr self) { return GetNativeTextureOrThrow(self).GetDataHeight(); }
int32_t RenderTextureGetWidth(ScriptingObjectPtr self) { return GetNativeRenderTextureOrThrow(self).GetWidth(); }
int32_t RenderTextureGetHeight(ScriptingObjectPtr self) { return GetNativeRenderTextureOrThrow(self).GetHeight(); }
int32_t TextureGetFilterMode(ScriptingObjectPtr self) { return GetNativeTextureOrThrow(self).GetSettings().m_FilterMode; }
void TextureSetFilterMode(ScriptingObjectPtr self, int32_t mode) { GetNativeTextureOrThrow(self).SetFilterMode(mode); }
int32_t TextureGetAnisoLevel(ScriptingObjectPtr self) { return GetNativeTextureOrThrow(self).GetSettings().m_Aniso; }
void TextureSetAnisoLevel(ScriptingObjectPtr self, int32_t level) { GetNativeTextureOrThrow(self).SetAnisoLevel(level); }
// Scripts see one wrap mode for the whole texture, and it is read from the U axis alone.
int32_t TextureGetWrapMode(ScriptingObjectPtr self) { return GetNativeTextureOrThrow(self).GetSettings().m_WrapU; }
void TextureSetWrapMode(ScriptingObjectPtr self, int32_t mode) { GetNativeTextureOrThrow(self).SetWrapMode(mode); }
float TextureGetMipMapBias(ScriptingObjectPtr self) { return GetNativeTextureOrThrow(self).GetSettings().m_MipBias; }
void TextureSetMipMapBias(ScriptingObjectPtr self, float bias) { GetNativeTextureOrThrow(self).SetMipMapBias(bias); }
void TextureGetTexelSize(ScriptingObjectPtr self, Vector2f* size)
{
    // Both start at 1, so the script gets a defined size even if the native call leaves a value
    // untouched.
    float x = 1.0f, y = 1.0f;
    GetNativeTextureOrThrow(self).GetTexelSize(x, y);
    *size = Vector2f(x, y);
}

// The built-in white texture; null before rendering has started.
ScriptingObjectPtr Texture2DGetWhiteTexture()
{
    Texture2D* texture = GetWhiteTexture();
    return texture != nullptr ? GetScriptingWrapper(texture) : nullptr;
}

// Builds the native texture behind a script object that already exists. The order matters: storage
// first, then the colour space, then the binding, and the awake step last, when everything it may
// look at is in place.
void Texture2DCreate(ScriptingObjectPtr managed, int32_t width, int32_t height, int32_t format, bool mipmap, bool linear,
                     void* nativeTexture)
{
    // The cast needs no check, as Texture2D is the very type that is asked for.
    Texture2D* texture = static_cast<Texture2D*>(
        Object::Produce(TypeOf<Texture2D>(), TypeOf<Texture2D>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (texture == nullptr)
        RaiseTolvaException("Failed to create texture because of invalid parameters.");
    texture->Reset();
    // The mipmap choice becomes a creation flag, which Texture2DResize reads back later. The
    // native handle is passed on as an integer.
    if (!texture->InitStorage(width, height, format, mipmap ? kTextureCreateMipMaps : 0, 1, -1,
                              reinterpret_cast<intptr_t>(nativeTexture)))
    {
        // Nothing is bound yet, so the half-made texture can be destroyed without leaving the
        // script object pointing at it. It has to go before the raise, since the statements after
        // that are not reached.
        DestroySingleObject(texture);
        RaiseTolvaException("Failed to create texture because of invalid parameters.");
    }
    // The stored value is the reverse of the argument: linear gives 0, otherwise 1.
    texture->SetStoredColorSpaceNoApply(linear ? 0 : 1);
    if (managed != nullptr)
        BindScriptingWrapper(managed, texture);
    texture->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
}

void Texture2DSetPixel(ScriptingObjectPtr self, int32_t x, int32_t y, ColorRGBAf* color)
{
    ReadableTexture2D(self).SetPixel(0, x, y, *color);
}

void Texture2DGetPixelBilinear(ScriptingObjectPtr self, float u, float v, ColorRGBAf* color)
{
    *color = ReadableTexture2D(self).GetPixelBilinear(0, u, v);
}

void Texture2DSetPixels(ScriptingObjectPtr self, int32_t x, int32_t y, int32_t width, int32_t height, ScriptingArrayPtr colors,
                        int32_t mip)
{
    // Readability is tested before the array, so an unreadable texture is reported even when
    // colors is null too.
    Texture2D& texture = ReadableTexture2D(self);
    if (colors == nullptr)
        RaiseArgumentNullException("colors");
    const uint32_t count = ScriptingArrayLength(colors);
    // An empty array has no element 0 to take the address of, so null is passed together with a
    // count of 0.
    const ColorRGBAf* first = count != 0 ? static_cast<const ColorRGBAf*>(ScriptingArrayElementPtr(colors, 0, sizeof(ColorRGBAf))) : nullptr;
    // The real array length goes along with the rectangle, since width times height may ask for
    // more colours than the script supplied.
    texture.SetPixels(x, y, width, height, first, int32_t(count), mip, 0);
}

ScriptingArrayPtr Texture2DGetPixels(ScriptingObjectPtr self, int32_t x, int32_t y, int32_t width, int32_t height, int32_t mip)
{
    Texture2D& texture = ReadableTexture2D(self);
    // Multiplied in 64 bits: 65536 by 65536 is 4294967296, which does not fit in 32 bits.
    const int64_t count = int64_t(width) * int64_t(height);
    // The signs are tested separately because two negative sizes have a positive product: -2 by -3
    // gives 6. The limit keeps the byte size within a signed 32-bit integer. With 16-byte colours
    // that is 134217727 of them, so 16384 by 8192, one more, returns null.
    if (width < 0 || height < 0 || count > int64_t(INT32_MAX) / int64_t(sizeof(ColorRGBAf)))
        return nullptr;
    // Filled with zeros first, so a pixel that GetPixels does not write comes out as transparent
    // black.
    std::vector<ColorRGBAf> colors(size_t(count), ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f));
    texture.GetPixels(x, y, width, height, mip, colors.data(), 0);
    // The managed array is made from the finished buffer, which is freed on return.
    return NewCoreModuleValueArray(CoreModuleClass::kColor, colors.data(), sizeof(ColorRGBAf), colors.size());
}

void Texture2DApply(ScriptingObjectPtr self, bool updateMipmaps, bool makeNoLongerReadable)
{
    // Apply needs a readable texture as well, so once one has stopped being readable, a further
    // Apply raises.
    ReadableTexture2D(self).Apply(updateMipmaps, makeNoLongerReadable);
}

// Not a pixel call: an unreadable texture is refused by Resize itself, with its own error.
bool Texture2DResize(ScriptingObjectPtr self, int32_t width, int32_t height)
{
    Texture2D& texture = ScriptingObjectGetCachedPtrOrThrow(self);
    // The format is kept across a resize: the texture's own answer is the starting point, and the
    // format of the pixel data replaces it when there is data.
    int32_t format = texture.GetTextureFormat();
    if (texture.GetTextureData() != nullptr)
        format = texture.GetTextureData()->GetFormat();
    // -1 stands for no known format, and the new storage needs a real one.
    if (format == -1)
        format = kTexFormatARGB32;
    // The script passes no mipmap choice, so the one made at creation is carried over from the
    // flags.
    return texture.Resize(width, height, format, (texture.GetCreationFlags() & kTextureCreateMipMaps) != 0);
}
} // namespace

void RegisterTextureBindings(BindingRegistrar& registrar)
{
    registrar.Add("TolvaEngine.Texture::Internal_GetWidth", &TextureGetWidth);
    registrar.Add("TolvaEngine.Texture::Internal_GetHeight", &TextureGetHeight);
    // A render texture's stored size (a raw image of one asks for it).
    registrar.Add("TolvaEngine.RenderTexture::Internal_GetWidth", &RenderTextureGetWidth);
    // The render texture entries need their own functions; the Texture ones above would report the
    // data size instead.
    registrar.Add("TolvaEngine.RenderTexture::Internal_GetHeight", &RenderTextureGetHeight);
    registrar.Add("TolvaEngine.Texture::get_filterMode", &TextureGetFilterMode);
    registrar.Add("TolvaEngine.Texture::set_filterMode", &TextureSetFilterMode);
    registrar.Add("TolvaEngine.Texture::get_anisoLevel", &TextureGetAnisoLevel);
    registrar.Add("TolvaEngine.Texture::set_anisoLevel", &TextureSetAnisoLevel);
    registrar.Add("TolvaEngine.Texture::get_wrapMode", &TextureGetWrapMode);
    registrar.Add("TolvaEngine.Texture::set_wrapMode", &TextureSetWrapMode);
    registrar.Add("TolvaEngine.Texture::get_mipMapBias", &TextureGetMipMapBias);
    registrar.Add("TolvaEngine.Texture::set_mipMapBias", &TextureSetMipMapBias);
    registrar.Add("TolvaEngine.Texture::INTERNAL_get_texelSize", &TextureGetTexelSize);
    registrar.Add("TolvaEngine.Texture2D::Internal_Create", &Texture2DCreate);
    registrar.Add("TolvaEngine.Texture2D::get_whiteTexture", &Texture2DGetWhiteTexture);
    registrar.Add("TolvaEngine.Texture2D::INTERNAL_CALL_SetPixel", &Texture2DSetPixel);
    registrar.Add("TolvaEngine.Texture2D::INTERNAL_CALL_GetPixelBilinear", &Texture2DGetPixelBilinear);
    registrar.Add("TolvaEngine.Texture2D::SetPixels", &Texture2DSetPixels);
    registrar.Add("TolvaEngine.Texture2D::GetPixels", &Texture2DGetPixels);
    registrar.Add("TolvaEngine.Texture2D::Apply", &Texture2DApply);
    registrar.Add("TolvaEngine.Texture2D::Internal_ResizeWH", &Texture2DResize);
}
