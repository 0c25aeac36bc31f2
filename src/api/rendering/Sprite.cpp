/*
 * Creates sprites and answers geometric queries about them through engine bindings, with nothing
 * stored on the managed side. Both public Create forms end in INTERNAL_CALL_Create, which takes
 * the structs by address. Scalars and object references return directly, while Bounds, Rect,
 * Vector4 and Vector2 results are written through a pointer and returned by value. The DataUtility
 * queries work the same way but take the sprite as an argument instead of being called on it.
 */
#include "api/rendering/Sprite.h"

#include "api/bindings/InternalCall.h"

namespace TolvaEngine
{
using cilnat::Ref;

Ref<Sprite> Sprite::Create(Ref<Texture2D> texture, Rect rect, Vector2 pivot, float pixelsPerUnit)
{
    // A named local because the binding needs an address to read from; zero on all four sides
    // means no nine-slice border.
    Vector4 border(0.0f, 0.0f, 0.0f, 0.0f);
    // rect, pivot and border live in this call's frame, so their addresses hold only while the
    // engine call runs. The 0 is the extrusion.
    return INTERNAL_CALL_Create(texture, &rect, &pivot, pixelsPerUnit, 0, SpriteMeshType::Tight, &border);
}
Ref<Sprite> Sprite::INTERNAL_CALL_Create(Ref<Texture2D> texture, Rect* rect, Vector2* pivot, float pixelsPerUnit, uint32_t extrude,
                                         SpriteMeshType meshType, Vector4* border)
{
    static constinit api::InternalCall<System::Object*(System::Object*, Rect*, Vector2*, float, uint32_t, int32_t, Vector4*)> create(
        "TolvaEngine.Sprite::INTERNAL_CALL_Create(TolvaEngine.Texture2D,TolvaEngine.Rect&,TolvaEngine.Vector2&,System.Single,"
        "System.UInt32,TolvaEngine.SpriteMeshType,TolvaEngine.Vector4&)");
    // The binding type carries the mesh type as its underlying int32_t, so Tight crosses as 1,
    // although the signature string still names the enum.
    return Ref<Sprite>::FromObject(create(texture.Object(), rect, pivot, pixelsPerUnit, extrude, int32_t(meshType), border));
}

Bounds Sprite::get_bounds()
{
    static constinit api::InternalCall<void(System::Object*, Bounds*)> get("TolvaEngine.Sprite::INTERNAL_get_bounds(TolvaEngine.Bounds&)");
    return api::ResultThroughLocal<Bounds>(get, this);
}
Rect Sprite::get_rect()
{
    static constinit api::InternalCall<void(System::Object*, Rect*)> get("TolvaEngine.Sprite::INTERNAL_get_rect(TolvaEngine.Rect&)");
    return api::ResultThroughLocal<Rect>(get, this);
}
Ref<Texture2D> Sprite::get_texture()
{
    static constinit api::InternalCall<System::Object*(System::Object*)> get("TolvaEngine.Sprite::get_texture()");
    return Ref<Texture2D>::FromObject(get(this));
}
Ref<Texture2D> Sprite::get_associatedAlphaSplitTexture()
{
    static constinit api::InternalCall<System::Object*(System::Object*)> get("TolvaEngine.Sprite::get_associatedAlphaSplitTexture()");
    return Ref<Texture2D>::FromObject(get(this));
}
Rect Sprite::get_textureRect()
{
    static constinit api::InternalCall<void(System::Object*, Rect*)> get("TolvaEngine.Sprite::INTERNAL_get_textureRect(TolvaEngine.Rect&)");
    return api::ResultThroughLocal<Rect>(get, this);
}
bool Sprite::get_packed()
{
    static constinit api::InternalCall<bool(System::Object*)> get("TolvaEngine.Sprite::get_packed()");
    return get(this);
}
Vector4 Sprite::get_border()
{
    static constinit api::InternalCall<void(System::Object*, Vector4*)> get("TolvaEngine.Sprite::INTERNAL_get_border(TolvaEngine.Vector4&)");
    return api::ResultThroughLocal<Vector4>(get, this);
}
float Sprite::get_pixelsPerUnit()
{
    static constinit api::InternalCall<float(System::Object*)> get("TolvaEngine.Sprite::get_pixelsPerUnit()");
    return get(this);
}

namespace Sprites
{
namespace
{
using VectorOfSprite = api::InternalCall<void(System::Object*, Vector4*)>;
}
// The three Vector4 queries share the VectorOfSprite type, but each keeps its own static because
// the object is bound to one signature string.
Vector4 DataUtility::GetInnerUV(Ref<Sprite> sprite)
{
    static constinit VectorOfSprite get(
        "TolvaEngine.Sprites.DataUtility::INTERNAL_CALL_GetInnerUV(TolvaEngine.Sprite,TolvaEngine.Vector4&)");
    return api::ResultThroughLocal<Vector4>(get, sprite.Object());
}
Vector4 DataUtility::GetOuterUV(Ref<Sprite> sprite)
{
    static constinit VectorOfSprite get(
        "TolvaEngine.Sprites.DataUtility::INTERNAL_CALL_GetOuterUV(TolvaEngine.Sprite,TolvaEngine.Vector4&)");
    return api::ResultThroughLocal<Vector4>(get, sprite.Object());
}
Vector4 DataUtility::GetPadding(Ref<Sprite> sprite)
{
    static constinit VectorOfSprite get(
        "TolvaEngine.Sprites.DataUtility::INTERNAL_CALL_GetPadding(TolvaEngine.Sprite,TolvaEngine.Vector4&)");
    return api::ResultThroughLocal<Vector4>(get, sprite.Object());
}
Vector2 DataUtility::GetMinSize(Ref<Sprite> sprite)
{
    // Spelled out rather than using VectorOfSprite because the result is a Vector2. For a border
    // of left 4, bottom 6, right 8 and top 10 the minimum size is (12, 16).
    static constinit api::InternalCall<void(System::Object*, Vector2*)> get(
        "TolvaEngine.Sprites.DataUtility::Internal_GetMinSize(TolvaEngine.Sprite,TolvaEngine.Vector2&)");
    return api::ResultThroughLocal<Vector2>(get, sprite.Object());
}
} // namespace Sprites
} // namespace TolvaEngine
