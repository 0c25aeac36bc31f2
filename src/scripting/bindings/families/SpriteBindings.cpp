// TolvaEngine.Sprite, TolvaEngine.Sprites.DataUtility and TolvaEngine.U2D.SpriteAtlasManager:
// sprites created from a texture rectangle, a sprite's rectangle, border, scale, bounds, textures and packing; the texture coordinates,
// padding and minimum size scripts use for 9-slice drawing; and the registration of an atlas
// a script loaded. The sprite argument of the DataUtility calls gets the self check.
#include "core/math/AABB.h"
#include "core/math/Rectf.h"
#include "core/math/Vector2f.h"
#include "core/math/Vector4f.h"
#include "graphics/sprites/Sprite.h"
#include "graphics/sprites/SpriteAtlasManager.h"
#include "graphics/sprites/SpriteGeneration.h"
#include "graphics/textures/Texture2D.h"
#include "scripting/bindings/BindingChecks.h"
#include "scripting/bindings/BindingRegistrar.h"
#include "scripting/calls/ScriptingExceptions.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "scripting/runtime/ScriptingWrappers.h"

namespace
{
// Sprite calls resolve the managed object to its native Sprite or throw, then read the sprite or
// its render data and write structs through the caller's pointer. Creation runs the other way: it
// checks the texture, rectangle and scale, builds a native sprite and returns its wrapper.
// Textures are held in the render data as instance IDs, so they are resolved on each read and may
// come back null. Atlas registration passes on an instance ID and needs no native atlas object
// here.
constexpr const char* kNotRectanglePackedMessage = "Sprite is not rectangle-packed. TextureRect is invalid.";

Sprite& GetNativeSpriteOrThrow(ScriptingObjectPtr self) { return GetNativeOrThrow<Sprite>(self); }

// ID 0 means no texture and skips the lookup. An ID that does not resolve to a Texture2D also
// gives null, so scripts see a missing texture as null instead of an exception.
ScriptingObjectPtr TextureWrapper(int32_t instanceID)
{
    Texture2D* texture = instanceID != 0 ? dynamic_instanceID_cast<Texture2D>(instanceID) : nullptr;
    return texture != nullptr ? GetScriptingWrapper(texture) : nullptr;
}

// A sprite over a rectangle of a texture. Null for a missing texture; the rectangle must lie
// within the texture's pixels and the scale must be positive.
ScriptingObjectPtr SpriteCreate(ScriptingObjectPtr managedTexture, const Rectf* rect, const Vector2f* pivot, float pixelsPerUnit,
                                uint32_t extrude, int32_t meshType, const Vector4f* border)
{
    // The lookup does not throw, and dynamic_cast of null is null, so a wrapper without a native
    // object and an object that is not a Texture2D end the same way.
    Texture2D* texture = dynamic_cast<Texture2D*>(NativeObjectOrNull(managedTexture));
    if (texture == nullptr)
        return nullptr;
    const Rectf r = *rect;
    // The far edges are compared with these sizes, and touching them is allowed. On a 64x32
    // texture, x 40 with width 24 ends at 64 and passes; width 25 ends at 65 and raises.
    const int32_t width = texture->GetDataWidth(), height = texture->GetDataHeight();
    // Written so that a NaN rectangle is refused too.
    if (!(r.x + r.width <= float(width)) || !(r.y + r.height <= float(height)))
        RaiseArgumentException("Could not create sprite (%f, %f, %f, %f) from a %dx%d texture.", double(r.x), double(r.y),
                               double(r.width), double(r.height), width, height);
    // The negated test refuses zero, negative values and NaN alike; a plain "<= 0" would let NaN
    // through.
    if (!(pixelsPerUnit > 0.0f))
        RaiseArgumentException("PixelToUnits must be set to a positive non-zero value.");
    // The sprite is made only after the checks, so a refused request leaves no half-built object
    // behind.
    Sprite* sprite = Sprite::CreateSprite();
    sprite->Reset();
    sprite->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    SpriteScripting::Create(*sprite, *texture, r, *pivot, extrude, meshType, *border, pixelsPerUnit);
    // The first awake ran on a freshly reset sprite. Create has since filled in the texture,
    // rectangle and border, so awake runs again to see the final data.
    sprite->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return GetScriptingWrapper(sprite);
}

void SpriteGetBounds(ScriptingObjectPtr self, AABB* bounds) { *bounds = GetNativeSpriteOrThrow(self).GetBounds(Vector2f(0, 0), false, false); }
void SpriteGetRect(ScriptingObjectPtr self, Rectf* rect) { *rect = GetNativeSpriteOrThrow(self).GetRect(); }
void SpriteGetBorder(ScriptingObjectPtr self, Vector4f* border) { *border = GetNativeSpriteOrThrow(self).GetBorder(); }
float SpriteGetPixelsPerUnit(ScriptingObjectPtr self) { return GetNativeSpriteOrThrow(self).GetPixelsToUnits(); }
ScriptingObjectPtr SpriteGetTexture(ScriptingObjectPtr self)
{
    return TextureWrapper(GetNativeSpriteOrThrow(self).GetRenderData().texture.m_InstanceID);
}
ScriptingObjectPtr SpriteGetAlphaTexture(ScriptingObjectPtr self)
{
    // A sprite with no separate alpha texture has ID 0 here, which gives null.
    return TextureWrapper(GetNativeSpriteOrThrow(self).GetRenderData().alphaTexture.m_InstanceID);
}
void SpriteGetTextureRect(ScriptingObjectPtr self, Rectf* rect)
{
    const SpriteRenderData& rd = GetNativeSpriteOrThrow(self).GetRenderData();
    // Only a sprite that is packed some other way than as a rectangle raises. An unpacked sprite
    // passes whatever its rectangle flag says, and the output is left unwritten when this raises.
    if (rd.IsPacked() && !rd.IsRectanglePacked())
        RaiseTolvaException("%s", kNotRectanglePackedMessage);
    *rect = rd.textureRect;
}
bool SpriteGetPacked(ScriptingObjectPtr self) { return GetNativeSpriteOrThrow(self).GetRenderData().IsPacked(); }

// The sprite comes as an ordinary argument here, not as self, but goes through the same throwing
// lookup.
void DataUtilityGetInnerUV(ScriptingObjectPtr sprite, Vector4f* uv) { *uv = SpriteDataUtility::GetInnerUV(GetNativeSpriteOrThrow(sprite)); }
void DataUtilityGetOuterUV(ScriptingObjectPtr sprite, Vector4f* uv) { *uv = SpriteDataUtility::GetOuterUV(GetNativeSpriteOrThrow(sprite)); }
void DataUtilityGetPadding(ScriptingObjectPtr sprite, Vector4f* padding)
{
    *padding = SpriteDataUtility::GetPadding(GetNativeSpriteOrThrow(sprite));
}
void DataUtilityGetMinSize(ScriptingObjectPtr sprite, Vector2f* size) { *size = SpriteDataUtility::GetMinSize(GetNativeSpriteOrThrow(sprite)); }

void Binding_U2D_SpriteAtlasManager_Register(ScriptingObjectPtr atlas)
{
    // Without a manager the call does nothing. A null atlas is still reported, as ID 0, so the
    // manager hears of it.
    if (SpriteAtlasManager* manager = GetSpriteAtlasManager())
        manager->Register(atlas != nullptr ? ScriptingObjectGetInstanceID(atlas) : 0);
}
} // namespace

// One function registers names for three managed classes, so the class prefix in each string
// matters. Calls that take or return structs do so by pointer, and their functions have to match
// that form.
void RegisterSpriteBindings(BindingRegistrar& registrar)
{
    registrar.Add("TolvaEngine.Sprite::INTERNAL_CALL_Create", &SpriteCreate);
    registrar.Add("TolvaEngine.Sprite::INTERNAL_get_bounds", &SpriteGetBounds);
    registrar.Add("TolvaEngine.Sprite::INTERNAL_get_rect", &SpriteGetRect);
    registrar.Add("TolvaEngine.Sprite::INTERNAL_get_border", &SpriteGetBorder);
    registrar.Add("TolvaEngine.Sprite::get_pixelsPerUnit", &SpriteGetPixelsPerUnit);
    registrar.Add("TolvaEngine.Sprite::get_texture", &SpriteGetTexture);
    registrar.Add("TolvaEngine.Sprite::get_associatedAlphaSplitTexture", &SpriteGetAlphaTexture);
    registrar.Add("TolvaEngine.Sprite::INTERNAL_get_textureRect", &SpriteGetTextureRect);
    registrar.Add("TolvaEngine.Sprite::get_packed", &SpriteGetPacked);
    registrar.Add("TolvaEngine.Sprites.DataUtility::INTERNAL_CALL_GetInnerUV", &DataUtilityGetInnerUV);
    registrar.Add("TolvaEngine.Sprites.DataUtility::INTERNAL_CALL_GetOuterUV", &DataUtilityGetOuterUV);
    registrar.Add("TolvaEngine.Sprites.DataUtility::INTERNAL_CALL_GetPadding", &DataUtilityGetPadding);
    registrar.Add("TolvaEngine.Sprites.DataUtility::Internal_GetMinSize", &DataUtilityGetMinSize);
    registrar.Add("TolvaEngine.U2D.SpriteAtlasManager::Register", &Binding_U2D_SpriteAtlasManager_Register);
}
