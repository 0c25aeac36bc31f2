#include "shell/gamecenter/GameCenterTextures.h"

#include <cstdint>

#include "graphics/formats/TextureFormat.h"
#include "graphics/image/ImageDecoding.h"
#include "graphics/textures/Texture2D.h"

namespace
{
constexpr int32_t kPlaceholderSize = 76;

// A size in points cut to whole texels. A size that is not a number or does not fit gives
// -1, which the texture refuses as out of range.
int32_t Texels(double points)
{
    return points > -2147483649.0 && points < 2147483648.0 ? int32_t(points) : -1;
}

GameCenterTexture Of(const Texture2D* texture) { return GameCenterTexture{texture != nullptr ? texture->GetInstanceID() : 0}; }

// A new texture of the size, or null when the class cannot be made. A size the texture
// refuses leaves it empty (the refusal is logged); the caller still gets it.
Texture2D* NewTexture(int32_t width, int32_t height, bool& initialised)
{
    Texture2D* texture = NewTexture2DObject(kInstantiateOrCreateFromCodeAwakeFromLoad, kMemBaseObject);
    initialised = texture != nullptr && texture->InitStorage(width, height, kTexFormatARGB32, 0, 1, -1, 0);
    return texture;
}

class EngineGameCenterTextures final : public GameCenterTextures
{
public:
    GameCenterTexture NewPlaceholder() override
    {
        bool initialised = false;
        return Of(NewTexture(kPlaceholderSize, kPlaceholderSize, initialised));
    }

    GameCenterTexture FromImage(const gk::Image* image) override
    {
        bool initialised = false;
        Texture2D* texture = image != nullptr ? NewTexture(Texels(image->width), Texels(image->height), initialised)
                                              : NewTexture(0, 0, initialised);
        // Data that does not decode leaves the decoder's placeholder pixels and its warning.
        if (texture != nullptr && initialised && image != nullptr)
            LoadImageIntoTexture(*texture, reinterpret_cast<const uint8_t*>(image->pngData.data()), image->pngData.size(), false,
                                 false);
        return Of(texture);
    }

    bool Exists(GameCenterTexture texture) override
    {
        return texture && dynamic_instanceID_cast<Texture2D>(texture.instanceID) != nullptr;
    }
};

EngineGameCenterTextures gEngineTextures;
} // namespace

GameCenterTextures& GetEngineGameCenterTextures() { return gEngineTextures; }
