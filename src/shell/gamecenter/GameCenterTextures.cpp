#include "shell/gamecenter/GameCenterTextures.h"

#include "core/memory/MemLabel.h"
#include "graphics/formats/TextureFormat.h"
#include "graphics/image/ImageDecoding.h"
#include "graphics/textures/Texture2D.h"
#include "scripting/runtime/ScriptingWrappers.h"

namespace
{
constexpr int32_t kPlaceholderSize = 76;

// A texture made from code (created, reset, awoken), then given storage of the size in the
// 32-bit ARGB format without mipmaps; `initialised` tells whether the storage was made.
Texture2D* NewBridgeTexture(int32_t width, int32_t height, bool& initialised)
{
    initialised = false;
    Texture2D* texture = static_cast<Texture2D*>(
        Object::Produce(TypeOf<Texture2D>(), TypeOf<Texture2D>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (texture == nullptr)
        return nullptr;
    texture->Reset();
    texture->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    initialised = texture->InitStorage(width, height, kTexFormatARGB32, 0, 1, -1, 0);
    return texture;
}

GameCenterTexture Managed(Texture2D* texture)
{
    return texture != nullptr ? static_cast<GameCenterTexture>(GetScriptingWrapper(texture)) : nullptr;
}

class EngineGameCenterTextures final : public GameCenterTextures
{
public:
    GameCenterTexture NewPlaceholder() override
    {
        bool initialised = false;
        return Managed(NewBridgeTexture(kPlaceholderSize, kPlaceholderSize, initialised));
    }

    GameCenterTexture FromImage(const gk::Image* image) override
    {
        // Sizes in points are cut to whole pixels; an absent image gives an empty texture.
        const int32_t width = image != nullptr ? int32_t(image->width) : 0;
        const int32_t height = image != nullptr ? int32_t(image->height) : 0;
        bool initialised = false;
        Texture2D* texture = NewBridgeTexture(width, height, initialised);
        if (initialised && image != nullptr)
            LoadImageIntoTexture(*texture, reinterpret_cast<const uint8_t*>(image->pngData.data()), image->pngData.size(), false,
                                 false);
        return Managed(texture);
    }
};

EngineGameCenterTextures gEngineTextures;
} // namespace

GameCenterTextures& GetEngineGameCenterTextures() { return gEngineTextures; }
