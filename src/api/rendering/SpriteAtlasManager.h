#pragma once
// TolvaEngine.U2D.SpriteAtlasManager: when the engine needs a sprite atlas that is not
// loaded it calls RequestAtlas with the atlas tag; listeners of atlasRequested get the tag
// and a callback that registers the atlas they load with the engine.
#include "api/objects/Object.h"
#include "cilnat/Event.h"
#include "cilnat/System/Delegate.h"

namespace TolvaEngine
{
namespace U2D
{
class SpriteAtlas : public Object
{
    CIL_CLASS(SpriteAtlas, Object)
public:
    SpriteAtlas() {}
};

class SpriteAtlasManager : public System::Object
{
    CIL_CLASS(SpriteAtlasManager, System::Object)
public:
    using RegisterCallback = System::Action<cilnat::Ref<SpriteAtlas>>;
    class RequestAtlasCallback
        : public cilnat::TypedDelegate<RequestAtlasCallback, void, cilnat::Ref<System::String>, cilnat::Ref<RegisterCallback>>
    {
        CIL_NAMED_DELEGATE(RequestAtlasCallback, void, cilnat::Ref<System::String>, cilnat::Ref<RegisterCallback>)
    public:
        // The native-callable form (cilnat::NativeFunction<RequestAtlasCallback>): a listener
        // made from such a function converts the tag to UTF-8 text and the callback to a native
        // function taking the atlas, calls the function with both and frees the text after it.
        // That function stays callable after the call: the manager keeps its one callback.
        using Function = void (*)(const char* tag, void (*action)(SpriteAtlas* spriteAtlas));
    };

    CIL_STATIC_FIELD(public, cilnat::Event<RequestAtlasCallback>, atlasRequested);
    // Made on the first request that has a listener, then handed to every listener.
    CIL_STATIC_FIELD(internal, cilnat::Ref<RegisterCallback>, s_RegisterDelegate);

public:
    // False when nobody listens; else every listener, in subscription order, then true.
    CIL_STATIC_METHOD(internal, bool, RequestAtlas, (cilnat::Ref<System::String> tag));
    CIL_STATIC_METHOD(internal, void, Register, (cilnat::Ref<SpriteAtlas> spriteAtlas));

private:
    SpriteAtlasManager() {}
};
} // namespace U2D
} // namespace TolvaEngine
