// TolvaEngine.SpriteRenderer: the sprite a renderer draws and its tint. The colour is read and
// written directly; the next render node picks it up.
#include "core/math/Color.h"
#include "graphics/sprites/SpriteRenderer.h"
#include "scripting/bindings/BindingChecks.h"
#include "scripting/bindings/BindingRegistrar.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "scripting/runtime/ScriptingWrappers.h"

namespace
{
// Lets scripts read and set a renderer's sprite and tint. Each accessor first resolves the script
// object to its native renderer through GetNativeSpriteRendererOrThrow and then makes one native
// call on it. The sprite is held as an instance ID, not a pointer, with 0 standing for no sprite,
// while the colour is copied whole through a pointer.
SpriteRenderer& GetNativeSpriteRendererOrThrow(ScriptingObjectPtr self) { return GetNativeOrThrow<SpriteRenderer>(self); }

ScriptingObjectPtr SpriteRendererGetSprite(ScriptingObjectPtr self)
{
    const int32_t id = GetNativeSpriteRendererOrThrow(self).GetSprite();
    // ID 0 skips the lookup; a cast that yields null gives the script the same null result.
    Sprite* sprite = id != 0 ? dynamic_instanceID_cast<Sprite>(id) : nullptr;
    return sprite != nullptr ? GetScriptingWrapper(sprite) : nullptr;
}

void SpriteRendererSetSprite(ScriptingObjectPtr self, ScriptingObjectPtr value)
{
    SpriteRenderer& renderer = GetNativeSpriteRendererOrThrow(self);
    Object* sprite = NativeObjectOrNull(value);
    // A null value or an object of another type stores 0, which clears the sprite instead of
    // keeping the previous one.
    renderer.SetSprite(sprite != nullptr && sprite->Is<Sprite>() ? sprite->GetInstanceID() : 0);
}

void SpriteRendererGetColor(ScriptingObjectPtr self, ColorRGBAf* color) { *color = GetNativeSpriteRendererOrThrow(self).GetColor(); }
void SpriteRendererSetColor(ScriptingObjectPtr self, const ColorRGBAf* color) { GetNativeSpriteRendererOrThrow(self).SetColor(*color); }
} // namespace

void RegisterSpriteRendererBindings(BindingRegistrar& registrar)
{
    registrar.Add("TolvaEngine.SpriteRenderer::GetSprite_INTERNAL", &SpriteRendererGetSprite);
    registrar.Add("TolvaEngine.SpriteRenderer::SetSprite_INTERNAL", &SpriteRendererSetSprite);
    registrar.Add("TolvaEngine.SpriteRenderer::INTERNAL_get_color", &SpriteRendererGetColor);
    registrar.Add("TolvaEngine.SpriteRenderer::INTERNAL_set_color", &SpriteRendererSetColor);
}
