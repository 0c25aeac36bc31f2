// TolvaEngine.GUIElement, GUITexture and GUILayer: the legacy GUI layer's hit tests and the
// GUI texture's colour, pixel inset and texture. The "INTERNAL_CALL_" bindings refuse a null
// or destroyed element or layer (their first argument); colours, rectangles and vectors pass
// through pointers in their managed layouts, which are the native ones.
#include "camera/camera/Camera.h"
#include "camera/gui/GUIElement.h"
#include "camera/gui/GUILayer.h"
#include "camera/gui/GUITexture.h"
#include "core/math/Color.h"
#include "core/math/Rectf.h"
#include "core/math/Vector3f.h"
#include "graphics/textures/Texture.h"
#include "player/platform/ScreenManager.h"
#include "scripting/bindings/BindingChecks.h"
#include "scripting/bindings/BindingRegistrar.h"
#include "scripting/runtime/ScriptingWrappers.h"

namespace
{
// Gives scripts the legacy GUI's hit tests and the texture element's properties by resolving self
// to the matching native type and forwarding one call. An element's hit test first works out the
// rectangle it is measured in, from a camera or from the whole screen, whereas a layer's test
// passes just the point. Objects going back to scripts are wrapped, with null for none.
GUIElement& GetNativeGUIElementOrThrow(ScriptingObjectPtr self) { return GetNativeOrThrow<GUIElement>(self); }
GUITexture& GetNativeGUITextureOrThrow(ScriptingObjectPtr self) { return GetNativeOrThrow<GUITexture>(self); }
GUILayer& GetNativeGUILayerOrThrow(ScriptingObjectPtr self) { return GetNativeOrThrow<GUILayer>(self); }

// The bindings below read and write managed memory through these native types, so a size change
// must fail the build: four floats make 16 bytes, three make 12. Field order is not checked.
static_assert(sizeof(ColorRGBAf) == 16 && sizeof(Rectf) == 16 && sizeof(Vector3f) == 12, "managed Color, Rect and Vector3");

bool GUIElementHitTest(ScriptingObjectPtr self, Vector3f* screenPosition, ScriptingObjectPtr cameraObject)
{
    // Resolved first, so a bad element raises before the camera or screen is consulted.
    GUIElement& element = GetNativeGUIElementOrThrow(self);
    Object* object = NativeObjectOrNull(cameraObject);
    // A camera argument that is null, destroyed or of another type counts as no camera and does
    // not raise.
    Camera* camera = object != nullptr && object->Is<Camera>() ? static_cast<Camera*>(object) : nullptr;
    Rectf rect;
    // With a camera the rectangle is its viewport on the screen; otherwise it starts at the origin
    // and covers the screen, for example (0, 0, 1920, 1080) at that resolution.
    if (camera != nullptr)
        rect = camera->GetScreenViewportRect(true);
    else
        rect = Rectf(0.0f, 0.0f, float(GetScreenManager().GetWidth()), float(GetScreenManager().GetHeight()));
    // Only x and y matter: a position of (100, 50, 7) is tested as (100, 50).
    return element.HitTest(Vector2f(screenPosition->x, screenPosition->y), rect);
}

// The getters resolve self before storing, so a raise leaves the caller's value as it was.
void GUITextureGetColor(ScriptingObjectPtr self, ColorRGBAf* color) { *color = GetNativeGUITextureOrThrow(self).GetColor(); }
void GUITextureSetColor(ScriptingObjectPtr self, ColorRGBAf* color) { GetNativeGUITextureOrThrow(self).SetColor(*color); }
void GUITextureGetPixelInset(ScriptingObjectPtr self, Rectf* inset) { *inset = GetNativeGUITextureOrThrow(self).GetPixelInset(); }
void GUITextureSetPixelInset(ScriptingObjectPtr self, Rectf* inset) { GetNativeGUITextureOrThrow(self).SetPixelInset(*inset); }

ScriptingObjectPtr GUITextureGetTexture(ScriptingObjectPtr self)
{
    Texture* texture = GetNativeGUITextureOrThrow(self).GetTexture();
    // A texture element may have no texture assigned, and the script then reads null.
    return texture != nullptr ? GetScriptingWrapper(texture) : nullptr;
}

ScriptingObjectPtr GUILayerHitTest(ScriptingObjectPtr self, Vector3f* screenPosition)
{
    // Depth is dropped here too. The result is the element that was hit, not a yes or no, and a
    // miss gives null.
    GUIElement* element = GetNativeGUILayerOrThrow(self).HitTest(Vector2f(screenPosition->x, screenPosition->y));
    return element != nullptr ? GetScriptingWrapper(element) : nullptr;
}
} // namespace

void RegisterGUIElementBindings(BindingRegistrar& registrar)
{
    // The two hit tests share a method name but differ in class, parameters and result, so each
    // name must stay paired with its own function.
    registrar.Add("TolvaEngine.GUIElement::INTERNAL_CALL_HitTest", &GUIElementHitTest);
    registrar.Add("TolvaEngine.GUITexture::INTERNAL_get_color", &GUITextureGetColor);
    registrar.Add("TolvaEngine.GUITexture::INTERNAL_set_color", &GUITextureSetColor);
    registrar.Add("TolvaEngine.GUITexture::INTERNAL_get_pixelInset", &GUITextureGetPixelInset);
    registrar.Add("TolvaEngine.GUITexture::INTERNAL_set_pixelInset", &GUITextureSetPixelInset);
    registrar.Add("TolvaEngine.GUITexture::get_texture", &GUITextureGetTexture);
    registrar.Add("TolvaEngine.GUILayer::INTERNAL_CALL_HitTest", &GUILayerHitTest);
}
