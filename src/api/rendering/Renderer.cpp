/*
 * Forwards the renderer, sprite renderer and sorting layer members to the engine and keeps no
 * state of its own. Each function holds one static binding that pairs a managed signature string
 * with a native function type, then calls it with the object, where there is one, as first
 * argument. References cross as plain System::Object pointers and come back wrapped as typed Refs,
 * while Color crosses by address. The string and the function type describe the same call, so
 * change them together.
 */
#include "api/rendering/Renderer.h"

#include "api/bindings/InternalCall.h"

namespace TolvaEngine
{
using cilnat::Ref;

Ref<Material> Renderer::GetMaterial()
{
    // constinit demands constant initialisation, so the static needs no run-time guard when the
    // function is entered.
    static constinit api::InternalCall<System::Object*(System::Object*)> get("TolvaEngine.Renderer::GetMaterial()");
    return Ref<Material>::FromObject(get(this));
}
void Renderer::SetMaterial(Ref<Material> m)
{
    static constinit api::InternalCall<void(System::Object*, System::Object*)> set("TolvaEngine.Renderer::SetMaterial(TolvaEngine.Material)");
    set(this, m.Object());
}
void Renderer::set_enabled(bool value)
{
    static constinit api::InternalCall<void(System::Object*, bool)> set("TolvaEngine.Renderer::set_enabled(System.Boolean)");
    set(this, value);
}
void Renderer::set_sortingLayerName(Ref<System::String> value)
{
    static constinit api::InternalCall<void(System::Object*, System::Object*)> set(
        "TolvaEngine.Renderer::set_sortingLayerName(System.String)");
    set(this, value.Object());
}
int32_t Renderer::get_sortingLayerID()
{
    static constinit api::InternalCall<int32_t(System::Object*)> get("TolvaEngine.Renderer::get_sortingLayerID()");
    return get(this);
}
int32_t Renderer::get_sortingOrder()
{
    static constinit api::InternalCall<int32_t(System::Object*)> get("TolvaEngine.Renderer::get_sortingOrder()");
    return get(this);
}
void Renderer::set_sortingOrder(int32_t value)
{
    static constinit api::InternalCall<void(System::Object*, int32_t)> set("TolvaEngine.Renderer::set_sortingOrder(System.Int32)");
    set(this, value);
}

Ref<Sprite> SpriteRenderer::get_sprite()
{
    static constinit api::InternalCall<System::Object*(System::Object*)> get("TolvaEngine.SpriteRenderer::GetSprite_INTERNAL()");
    return Ref<Sprite>::FromObject(get(this));
}
void SpriteRenderer::set_sprite(Ref<Sprite> value)
{
    static constinit api::InternalCall<void(System::Object*, System::Object*)> set(
        "TolvaEngine.SpriteRenderer::SetSprite_INTERNAL(TolvaEngine.Sprite)");
    set(this, value.Object());
}
Color SpriteRenderer::get_color()
{
    static constinit api::InternalCall<void(System::Object*, Color*)> get("TolvaEngine.SpriteRenderer::INTERNAL_get_color(TolvaEngine.Color&)");
    // The binding returns void: the engine fills a Color through the pointer argument, and the
    // helper hands that value back.
    return api::ResultThroughLocal<Color>(get, this);
}
void SpriteRenderer::set_color(Color value)
{
    // The pointer refers to this call's own copy of the colour, so it is valid only until the
    // setter returns.
    static constinit api::InternalCall<void(System::Object*, Color*)> set("TolvaEngine.SpriteRenderer::INTERNAL_set_color(TolvaEngine.Color&)");
    set(this, &value);
}

int32_t SortingLayer::GetLayerValueFromID(int32_t id)
{
    static constinit api::InternalCall<int32_t(int32_t)> get("TolvaEngine.SortingLayer::GetLayerValueFromID(System.Int32)");
    return get(id);
}
} // namespace TolvaEngine
