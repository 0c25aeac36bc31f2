#pragma once
// TolvaEngine.Sprite: a region of a texture with a pivot, made from assets or by Create, and
// the geometric queries the UI library draws with. TolvaEngine.Sprites.DataUtility gives the
// texture coordinates, padding and minimum size of a sprite for nine-slice drawing. Vector4
// values read (left, bottom, right, top).
#include "api/math/Bounds.h"
#include "api/math/Rect.h"
#include "api/math/Vector4.h"
#include "api/rendering/Texture.h"

namespace TolvaEngine
{
enum class SpriteMeshType : int32_t
{
    FullRect = 0,
    Tight = 1,
};

class Sprite : public Object
{
    CIL_CLASS(Sprite, Object)
public:
    Sprite() {}
    // A tight-mesh sprite without extrusion or border.
    CIL_STATIC_METHOD(public, cilnat::Ref<Sprite>, Create,
                      (cilnat::Ref<Texture2D> texture, Rect rect, Vector2 pivot, float pixelsPerUnit));
    // With a nine-slice border (left, bottom, right, top in pixels).
    CIL_STATIC_METHOD(public, cilnat::Ref<Sprite>, Create,
                      (cilnat::Ref<Texture2D> texture, Rect rect, Vector2 pivot, float pixelsPerUnit, uint32_t extrude,
                       SpriteMeshType meshType, Vector4 border))
    {
        return INTERNAL_CALL_Create(texture, &rect, &pivot, pixelsPerUnit, extrude, meshType, &border);
    }
    CIL_STATIC_METHOD(private, cilnat::Ref<Sprite>, INTERNAL_CALL_Create,
                      (cilnat::Ref<Texture2D> texture, Rect* rect, Vector2* pivot, float pixelsPerUnit, uint32_t extrude,
                       SpriteMeshType meshType, Vector4* border));

    CIL_METHOD(public, Bounds, get_bounds, ());
    CIL_METHOD(public, Rect, get_rect, ());
    CIL_METHOD(public, cilnat::Ref<Texture2D>, get_texture, ());
    CIL_METHOD(public, cilnat::Ref<Texture2D>, get_associatedAlphaSplitTexture, ());
    CIL_METHOD(public, Rect, get_textureRect, ());
    CIL_METHOD(public, bool, get_packed, ());
    CIL_METHOD(public, Vector4, get_border, ());
    CIL_METHOD(public, float, get_pixelsPerUnit, ());
    CIL_PROPERTY(bounds, get_bounds, );
    CIL_PROPERTY(rect, get_rect, );
    CIL_PROPERTY(texture, get_texture, );
    CIL_PROPERTY(associatedAlphaSplitTexture, get_associatedAlphaSplitTexture, );
    CIL_PROPERTY(textureRect, get_textureRect, );
    CIL_PROPERTY(packed, get_packed, );
    CIL_PROPERTY(border, get_border, );
    CIL_PROPERTY(pixelsPerUnit, get_pixelsPerUnit, );
};

namespace Sprites
{
class DataUtility : public System::Object
{
    CIL_CLASS(DataUtility, System::Object)
public:
    CIL_STATIC_METHOD(public, Vector4, GetInnerUV, (cilnat::Ref<Sprite> sprite));
    CIL_STATIC_METHOD(public, Vector4, GetOuterUV, (cilnat::Ref<Sprite> sprite));
    CIL_STATIC_METHOD(public, Vector4, GetPadding, (cilnat::Ref<Sprite> sprite));
    // (border left + right, border bottom + top).
    CIL_STATIC_METHOD(public, Vector2, GetMinSize, (cilnat::Ref<Sprite> sprite));

private:
    DataUtility() {}
};
} // namespace Sprites
} // namespace TolvaEngine
