/*
 * Passes textures and image bytes to the engine's converters, with no decoding or checking of its
 * own.
 */
#include "api/rendering/ImageConversion.h"

#include "api/bindings/InternalCall.h"

namespace TolvaEngine
{
cilnat::Ref<cilnat::Array<uint8_t>> ImageConversion::EncodeToPNG(cilnat::Ref<Texture2D> tex)
{
    static constinit api::InternalCall<System::Object*(System::Object*)> encode(
        "TolvaEngine.ImageConversion::EncodeToPNG(TolvaEngine.Texture2D)");
    // The binding returns a plain object, which is given its byte array type here; a null result
    // stands for no PNG.
    return cilnat::Ref<cilnat::Array<uint8_t>>::FromObject(encode(tex.Object()));
}
bool ImageConversion::LoadImage(cilnat::Ref<Texture2D> tex, cilnat::Ref<cilnat::Array<uint8_t>> data, bool markNonReadable)
{
    static constinit api::InternalCall<bool(System::Object*, System::Object*, bool)> load(
        "TolvaEngine.ImageConversion::LoadImage(TolvaEngine.Texture2D,System.Byte[],System.Boolean)");
    // The engine's success flag goes back unchanged, so callers must test it themselves.
    return load(tex.Object(), data.Object(), markNonReadable);
}
} // namespace TolvaEngine
