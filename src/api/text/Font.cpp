#include "api/text/Font.h"

#include "api/bindings/InternalCall.h"

namespace TolvaEngine
{
using cilnat::Ref;

Font::Font() { cilnat::EnsureStatics<Object>(); }

Ref<Material> Font::get_material()
{
    static constinit api::InternalCall<System::Object*(System::Object*)> get("TolvaEngine.Font::get_material()");
    return Ref<Material>::FromObject(get(this));
}

bool Font::HasCharacter(char16_t c)
{
    static constinit api::InternalCall<bool(System::Object*, char16_t)> has("TolvaEngine.Font::HasCharacter(System.Char)");
    return has(this, c);
}

bool Font::get_dynamic()
{
    static constinit api::InternalCall<bool(System::Object*)> get("TolvaEngine.Font::get_dynamic()");
    return get(this);
}

int32_t Font::get_fontSize()
{
    static constinit api::InternalCall<int32_t(System::Object*)> get("TolvaEngine.Font::get_fontSize()");
    return get(this);
}

void Font::InvokeTextureRebuilt_Internal(Ref<Font> font)
{
    textureRebuilt.Get().Raise(font);
    Ref<TextureRebuildCallback> callback = font->rebuildCallback;
    if (callback.Get() != nullptr)
        callback->Invoke();
}

Ref<System::String> GUIText::get_text()
{
    static constinit api::InternalCall<System::Object*(System::Object*)> get("TolvaEngine.GUIText::get_text()");
    return Ref<System::String>::FromObject(get(this));
}

void GUIText::set_text(Ref<System::String> value)
{
    static constinit api::InternalCall<void(System::Object*, System::Object*)> set("TolvaEngine.GUIText::set_text(System.String)");
    set(this, value.Object());
}
} // namespace TolvaEngine
