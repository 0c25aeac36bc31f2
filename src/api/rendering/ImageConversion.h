#pragma once
// TolvaEngine.ImageConversion: PNG encoding of a texture and decoding of image data into one.
#include "api/rendering/Texture.h"

namespace TolvaEngine
{
class ImageConversion : public System::Object
{
    CIL_CLASS(ImageConversion, System::Object)
public:
    // The PNG file, or null.
    CIL_STATIC_METHOD(public, cilnat::Ref<cilnat::Array<uint8_t>>, EncodeToPNG, (cilnat::Ref<Texture2D> tex));
    CIL_STATIC_METHOD(public, bool, LoadImage,
                      (cilnat::Ref<Texture2D> tex, cilnat::Ref<cilnat::Array<uint8_t>> data, bool markNonReadable));
    // Keeps the texture readable.
    CIL_STATIC_METHOD(public, bool, LoadImage, (cilnat::Ref<Texture2D> tex, cilnat::Ref<cilnat::Array<uint8_t>> data))
    {
        return LoadImage(tex, data, false);
    }

private:
    ImageConversion() {}
};
} // namespace TolvaEngine
