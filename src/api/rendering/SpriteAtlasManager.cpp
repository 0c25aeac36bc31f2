/*
 * Relays an engine request for an atlas to the managed listeners, and passes the atlas they supply
 * back to the engine through Register.
 */
#include "api/rendering/SpriteAtlasManager.h"

#include <type_traits>

#include "api/bindings/InternalCall.h"
#include "cilnat/NativeFunction.h"

namespace TolvaEngine
{
namespace U2D
{
// Stops the build if the pointer type derived from the delegate and the hand-written Function ever
// differ.
static_assert(std::is_same_v<cilnat::NativeFunction<SpriteAtlasManager::RequestAtlasCallback>::Pointer,
                             SpriteAtlasManager::RequestAtlasCallback::Function>);

bool SpriteAtlasManager::RequestAtlas(cilnat::Ref<System::String> tag)
{
    // Read once, so the null test and the Invoke below use the same listeners.
    cilnat::Ref<RequestAtlasCallback> listeners = atlasRequested.Get().Get();
    if (listeners.Get() == nullptr)
        return false;
    if (s_RegisterDelegate.Get().Get() == nullptr)
        s_RegisterDelegate = RegisterCallback::New([](cilnat::Ref<SpriteAtlas> atlas) { Register(atlas); });
    listeners->Invoke(tag, s_RegisterDelegate.Get());
    // True means listeners were called, not that an atlas was registered.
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
