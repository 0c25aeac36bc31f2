/*
 * Binds the legacy GUI components to the engine: hit tests, and the colour, texture and inset of a
 * GUITexture. Structs cross by address, so each setter or test passes the address of its own
 * by-value parameter, and each struct getter has the engine fill a local. Object results come back
 * as untyped pointers and are wrapped in a typed reference.
 */
#include "api/ui/GUIElement.h"

#include "api/bindings/InternalCall.h"

namespace TolvaEngine
{
using cilnat::Ref;

bool GUIElement::HitTest(Vector3 screenPosition)
{
    static constinit api::InternalCall<bool(System::Object*, Vector3*, System::Object*)> hitTest(
        "TolvaEngine.GUIElement::INTERNAL_CALL_HitTest(TolvaEngine.GUIElement,TolvaEngine.Vector3&,TolvaEngine.Camera)");
    // This overload has no camera parameter, so the binding's camera argument is passed as null.
    return hitTest(this, &screenPosition, nullptr);
}

Ref<GUIElement> GUILayer::HitTest(Vector3 screenPosition)
{
    static constinit api::InternalCall<System::Object*(System::Object*, Vector3*)> hitTest(
        "TolvaEngine.GUILayer::INTERNAL_CALL_HitTest(TolvaEngine.GUILayer,TolvaEngine.Vector3&)");
    // FromObject gives the untyped result its GUIElement type.
    return Ref<GUIElement>::FromObject(hitTest(this, &screenPosition));
}

Color GUITexture::get_color()
{
    static constinit api::InternalCall<void(System::Object*, Color*)> get("TolvaEngine.GUITexture::INTERNAL_get_color(TolvaEngine.Color&)");
    // The binding returns void and writes a Color through its pointer; the helper turns that into
    // a return value.
    return api::ResultThroughLocal<Color>(get, this);
}
void GUITexture::set_color(Color value)
{
    static constinit api::InternalCall<void(System::Object*, Color*)> set("TolvaEngine.GUITexture::INTERNAL_set_color(TolvaEngine.Color&)");
    set(this, &value);
}
Ref<Texture> GUITexture::get_texture()
{
    static constinit api::InternalCall<System::Object*(System::Object*)> get("TolvaEngine.GUITexture::get_texture()");
    // A reference result needs no local, unlike the struct getters.
    return Ref<Texture>::FromObject(get(this));
}
Rect GUITexture::get_pixelInset()
{
    static constinit api::InternalCall<void(System::Object*, Rect*)> get(
        "TolvaEngine.GUITexture::INTERNAL_get_pixelInset(TolvaEngine.Rect&)");
    return api::ResultThroughLocal<Rect>(get, this);
}
void GUITexture::set_pixelInset(Rect value)
{
    static constinit api::InternalCall<void(System::Object*, Rect*)> set(
        "TolvaEngine.GUITexture::INTERNAL_set_pixelInset(TolvaEngine.Rect&)");
    set(this, &value);
}
} // namespace TolvaEngine
