#include "graphics/textures/BuiltinTextures.h"

#include "graphics/formats/TextureFormatQueries.h"
#include "graphics/textures/Texture2D.h"
#include "objects/base/Object.h"

namespace
{
// Not saved, not shown, not unloaded by the unused-asset collection.
constexpr uint32_t kBuiltinTextureHideFlags = 61;
} // namespace

Texture2D* CreateBuiltinTexture(const char* name, int32_t width, int32_t height, int32_t format, BuiltinTexturePixelFill fill)
{
    Texture2D* texture = static_cast<Texture2D*>(
        Object::Produce(TypeOf<Texture2D>(), TypeOf<Texture2D>(), 0, kMemTexture, kCreateObjectDefault));
    texture->Reset();
    texture->SetHideFlags(kBuiltinTextureHideFlags);
    texture->SetName(name);
    if (!texture->InitStorage(width, height, format, 0, 1, 1, 0))
    {
        DestroySingleObject(texture);
        return nullptr;
    }
    SharedTextureData* data = texture->GetTextureData();
    const int32_t pixelBytes = GetBytesPerPixel(format);
    if (data != nullptr && fill != nullptr && pixelBytes > 0)
    {
        uint8_t* bytes = data->GetData();
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                fill(x, y, width, height, bytes + (size_t(y) * size_t(width) + size_t(x)) * size_t(pixelBytes));
    }
    texture->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return texture;
}
