// TolvaEngine.ImageConversion: PNG and JPEG bytes loaded into a 2D texture, and a texture's
// pixels encoded as PNG. Loading into a null or destroyed texture raises NullReferenceException;
// encoding one gives null, as a failed encoding does. Encoding a texture that is not readable
// raises TolvaException.
#include <cstring>

#include "core/containers/dynamic_array.h"
#include "graphics/formats/TextureFormat.h"
#include "graphics/image/ImageDecoding.h"
#include "graphics/image/TextureEncoding.h"
#include "graphics/textures/Texture2D.h"
#include "scripting/bindings/BindingChecks.h"
#include "scripting/bindings/BindingRegistrar.h"
#include "scripting/calls/ScriptingExceptions.h"
#include "scripting/manager/MonoManager.h"
#include "scripting/runtime/ScriptingRuntime.h"

namespace
{
// A null array loads nothing (the texture receives the placeholder).
bool Binding_ImageConversion_LoadImage(ScriptingObjectPtr managedTexture, ScriptingArrayPtr data, bool markNonReadable)
{
    Texture2D& texture = ScriptingObjectGetCachedPtrOrThrow(managedTexture);
    const uint32_t length = ScriptingArrayLength(data);
    const uint8_t* bytes = length != 0 ? static_cast<const uint8_t*>(ScriptingArrayElementPtr(data, 0, 1)) : nullptr;
    const int32_t format = texture.GetTextureData() != nullptr ? texture.GetTextureData()->GetFormat() : texture.GetTextureFormat();
    const bool compress = format == kTexFormatDXT1 || format == kTexFormatDXT3 || format == kTexFormatDXT5;
    return LoadImageIntoTexture(texture, bytes, length, compress, markNonReadable);
}

// The PNG file as a byte array, or null when the texture does not encode.
ScriptingArrayPtr Binding_ImageConversion_EncodeToPNG(ScriptingObjectPtr managedTexture)
{
    Texture2D* native = static_cast<Texture2D*>(static_cast<Object*>(ScriptingObjectGetCachedPtr(managedTexture)));
    if (native == nullptr)
        return nullptr;
    Texture2D& texture = *native;
    if (!texture.IsReadable())
        RaiseTolvaException(kTextureNotReadableMessage, texture.GetName());
    dynamic_array<uint8_t> png(kMemTempAlloc);
    if (!texture.EncodeTo(png, kTextureEncodePNG, 0))
        return nullptr;
    ScriptingClassPtr byteClass = GetCommonScriptingClasses().sByte;
    if (byteClass == nullptr)
        return nullptr;
    ScriptingArrayPtr bytes = ScriptingArrayNew(byteClass, 1, png.size());
    if (bytes != nullptr && !png.empty())
        std::memcpy(ScriptingArrayElementPtr(bytes, 0, 1), png.data(), png.size());
    return bytes;
}
} // namespace

void RegisterImageConversionBindings(BindingRegistrar& registrar)
{
    registrar.Add("TolvaEngine.ImageConversion::LoadImage", &Binding_ImageConversion_LoadImage);
    registrar.Add("TolvaEngine.ImageConversion::EncodeToPNG", &Binding_ImageConversion_EncodeToPNG);
}
