#include "api/rendering/SpriteAtlasManager.h"

#include "api/bindings/InternalCall.h"

namespace TolvaEngine
{
namespace U2D
{
bool SpriteAtlasManager::RequestAtlas(cilnat::Ref<System::String> tag)
{
    cilnat::Ref<RequestAtlasCallback> listeners = atlasRequested.Get().Get();
    if (listeners.Get() == nullptr)
        return false;
    if (s_RegisterDelegate.Get().Get() == nullptr)
        s_RegisterDelegate = RegisterCallback::New([](cilnat::Ref<SpriteAtlas> atlas) { Register(atlas); });
    listeners->Invoke(tag, s_RegisterDelegate.Get());
    return true;
}

void SpriteAtlasManager::Register(cilnat::Ref<SpriteAtlas> spriteAtlas)
{
    static constinit api::InternalCall<void(System::Object*)> registerAtlas(
        "TolvaEngine.U2D.SpriteAtlasManager::Register(TolvaEngine.U2D.SpriteAtlas)");
    registerAtlas(spriteAtlas.Object());
}
} // namespace U2D
} // namespace TolvaEngine
