/*
 * Holds the sprite, drawing type and fill settings of an image and declares the generators that
 * turn them into quads in a VertexHelper. The tiled and filled generators take their sprite from
 * get_activeSprite, work out corners and texture coordinates, then hand each quad to AddQuadRect
 * or AddQuadArrays. Filled quads are built in static arrays shared by every image, so their
 * contents hold for one quad only and two fills can't be generated at the same time. RadialCut
 * reshapes those arrays in place before they are handed over.
 */
#pragma once
// TolvaEngine.UI.Image: draws a sprite on a canvas, as one quad (simple), nine-sliced, tiled
// across its rectangle or partly filled. The sprite also gives the material, the texture, the
// layout sizes and, on request, an alpha hit test against its pixels.
#include "api/attributes/FormerlySerializedAsAttribute.h"
#include "api/attributes/RuntimeField.h"
#include "api/attributes/SerializeField.h"
#include "api/math/Vector4.h"
#include "api/rendering/Sprite.h"
#include "api/serialization/ISerializationCallbackReceiver.h"
#include "api/ui/Canvas.h"
#include "ui/core/MaskableGraphic.h"
#include "ui/layout/LayoutInterfaces.h"

namespace TolvaEngine::UI
{
// The numbers need to stay fixed, since m_Type is serialized: renumbering could change what saved
// images mean.
enum class ImageType : int32_t
{
    Simple = 0,
    Sliced = 1,
    Tiled = 2,
    Filled = 3,
};

// Horizontal and Vertical trim one rectangle, while the radial methods use one, two or four parts
// and sweep each by up to a quarter turn. m_FillMethod is serialized, so these numbers need to
// stay fixed too.
enum class FillMethod : int32_t
{
    Horizontal = 0,
    Vertical = 1,
    Radial90 = 2,
    Radial180 = 3,
    Radial360 = 4,
};

class Image : public MaskableGraphic, public ISerializationCallbackReceiver, public ILayoutSource, public IRaycastFilter
{
    CIL_CLASS(Image, MaskableGraphic, ISerializationCallbackReceiver, ILayoutSource, IRaycastFilter)
public:
    // The attribute lets data saved under the name m_Frame load into this field; without it such
    // data would lose its sprite.
    CIL_FIELD(private, cilnat::Ref<Sprite>, m_Sprite, TolvaEngine::SerializeField,
              cilnat::Attr<TolvaEngine::Serialization::FormerlySerializedAsAttribute, cilnat::Literal("m_Frame")>);
    CIL_FIELD(private, ImageType, m_Type, TolvaEngine::SerializeField);
    CIL_FIELD(private, bool, m_PreserveAspect, TolvaEngine::SerializeField);
    // When false, a tiled image keeps only its border strips and corners, and one without a border
    // gives an empty mesh.
    CIL_FIELD(private, bool, m_FillCenter, TolvaEngine::SerializeField);
    CIL_FIELD(private, FillMethod, m_FillMethod, TolvaEngine::SerializeField);
    // A fraction of the whole: GenerateFilled leaves the mesh empty below 0.001, and the radial
    // methods draw the uncut quad from 1 upwards.
    CIL_FIELD(private, float, m_FillAmount, TolvaEngine::SerializeField);
    // Matters to the radial methods alone; GenerateFilled doesn't read it for horizontal and
    // vertical fills.
    CIL_FIELD(private, bool, m_FillClockwise, TolvaEngine::SerializeField);
    // The meaning depends on m_FillMethod. Horizontal and Vertical start from the far edge for 1
    // and from the near edge otherwise. Radial90 takes it as the pivot corner: 0 bottom left, 1
    // top left, 2 top right, 3 bottom right. Radial180 pivots on the middle of an edge: 0 bottom,
    // 1 left, 2 top, 3 right. Radial360 starts its sweep at 0 bottom, 1 right, 2 top, 3 left.
    CIL_FIELD(private, int32_t, m_FillOrigin, TolvaEngine::SerializeField);
    CIL_RUNTIME_FIELD(private, cilnat::Ref<Sprite>, m_OverrideSprite);
    CIL_RUNTIME_FIELD(private, float, m_AlphaHitTestMinimumThreshold);

    CIL_STATIC_FIELD(protected, cilnat::Ref<Material>, s_DefaultETC1Material);
    CIL_STATIC_FIELD(private, cilnat::Ref<cilnat::Array<Vector2>>, s_VertScratch);
    CIL_STATIC_FIELD(private, cilnat::Ref<cilnat::Array<Vector2>>, s_UVScratch);
    // Scratch corners of one filled quad, with s_FillUVs holding the matching texture coordinates
    // by index. Both need room for four entries before the first fill.
    CIL_STATIC_FIELD(private, cilnat::Ref<cilnat::Array<Vector3>>, s_FillPositions);
    CIL_STATIC_FIELD(private, cilnat::Ref<cilnat::Array<Vector3>>, s_FillUVs);

public:
    // Tiling stops near this many vertices by enlarging the tiles.
    static constexpr int64_t kTilingVertexBudget = 65000;

    Image();
    CIL_CLASS_CONSTRUCTOR();

    // ---- properties ----
    CIL_METHOD(public, cilnat::Ref<Sprite>, get_sprite, ()) { return m_Sprite; }
    CIL_METHOD(public, void, set_sprite, (cilnat::Ref<Sprite> value));
    // Returns the sprite in effect, not m_OverrideSprite itself, so a non-null result doesn't
    // prove that an override was set.
    CIL_METHOD(public, cilnat::Ref<Sprite>, get_overrideSprite, ()) { return get_activeSprite(); }
    CIL_METHOD(public, void, set_overrideSprite, (cilnat::Ref<Sprite> value));
    // The result can be null; the tiled and filled generators then use zero texture coordinates.
    CIL_METHOD(private, cilnat::Ref<Sprite>, get_activeSprite, ());
    CIL_METHOD(public, ImageType, get_type, ()) { return m_Type; }
    CIL_METHOD(public, void, set_type, (ImageType value));
    CIL_METHOD(public, bool, get_preserveAspect, ()) { return m_PreserveAspect; }
    CIL_METHOD(public, void, set_preserveAspect, (bool value));
    CIL_METHOD(public, bool, get_fillCenter, ()) { return m_FillCenter; }
    CIL_METHOD(public, void, set_fillCenter, (bool value));
    CIL_METHOD(public, FillMethod, get_fillMethod, ()) { return m_FillMethod; }
    CIL_METHOD(public, void, set_fillMethod, (FillMethod value));
    CIL_METHOD(public, float, get_fillAmount, ()) { return m_FillAmount; }
    CIL_METHOD(public, void, set_fillAmount, (float value));
    CIL_METHOD(public, bool, get_fillClockwise, ()) { return m_FillClockwise; }
    CIL_METHOD(public, void, set_fillClockwise, (bool value));
    CIL_METHOD(public, int32_t, get_fillOrigin, ()) { return m_FillOrigin; }
    CIL_METHOD(public, void, set_fillOrigin, (int32_t value));
    CIL_METHOD(public, float, get_alphaHitTestMinimumThreshold, ()) { return m_AlphaHitTestMinimumThreshold; }
    // Only the field is written, so a new threshold doesn't cause the mesh to be rebuilt.
    CIL_METHOD(public, void, set_alphaHitTestMinimumThreshold, (float value)) { m_AlphaHitTestMinimumThreshold = value; }
    // The older form of the threshold, counted from the other end.
    CIL_METHOD(public, float, get_eventAlphaThreshold, ()) { return 1.0f - m_AlphaHitTestMinimumThreshold; }
    // Setting 0.75 here stores a minimum threshold of 0.25.
    CIL_METHOD(public, void, set_eventAlphaThreshold, (float value)) { m_AlphaHitTestMinimumThreshold = 1.0f - value; }
    CIL_METHOD(public, bool, get_hasBorder, ());
    CIL_METHOD(public, float, get_pixelsPerUnit, ());
    CIL_STATIC_METHOD(public, cilnat::Ref<Material>, get_defaultETC1GraphicMaterial, ());
    CIL_PROPERTY(sprite, get_sprite, set_sprite);
    CIL_PROPERTY(overrideSprite, get_overrideSprite, set_overrideSprite);
    CIL_PROPERTY(type, get_type, set_type);
    CIL_PROPERTY(preserveAspect, get_preserveAspect, set_preserveAspect);
    CIL_PROPERTY(fillCenter, get_fillCenter, set_fillCenter);
    CIL_PROPERTY(fillMethod, get_fillMethod, set_fillMethod);
    CIL_PROPERTY(fillAmount, get_fillAmount, set_fillAmount);
    CIL_PROPERTY(fillClockwise, get_fillClockwise, set_fillClockwise);
    CIL_PROPERTY(fillOrigin, get_fillOrigin, set_fillOrigin);
    CIL_PROPERTY(alphaHitTestMinimumThreshold, get_alphaHitTestMinimumThreshold, set_alphaHitTestMinimumThreshold);
    CIL_PROPERTY(eventAlphaThreshold, get_eventAlphaThreshold, set_eventAlphaThreshold);
    CIL_PROPERTY(hasBorder, get_hasBorder, );
    CIL_PROPERTY(pixelsPerUnit, get_pixelsPerUnit, );

    // ---- graphic ----
    CIL_OVERRIDE_METHOD(public, cilnat::Ref<Texture>, get_mainTexture, ());
    CIL_OVERRIDE_METHOD(public, cilnat::Ref<Material>, get_material, ());
    CIL_OVERRIDE_METHOD(public, void, SnapToNativeSize, ());
    CIL_OVERRIDE_METHOD(protected, void, ApplyMaterial, ());
    CIL_OVERRIDE_METHOD(protected, void, OnPopulateMesh, (cilnat::Ref<VertexHelper> toFill));

    // ---- serialization callbacks ----
    CIL_OVERRIDE_METHOD(public, void, OnBeforeSerialize, ()) {}
    CIL_OVERRIDE_METHOD(public, void, OnAfterDeserialize, ());

    // ---- layout source ----
    CIL_OVERRIDE_METHOD(public, void, ComputeHorizontalInput, ()) {}
    // Both input passes are empty, so the size getters can't count on a value cached by them.
    CIL_OVERRIDE_METHOD(public, void, ComputeVerticalInput, ()) {}
    CIL_OVERRIDE_METHOD(public, float, get_minWidth, ()) { return 0.0f; }
    CIL_OVERRIDE_METHOD(public, float, get_preferredWidth, ());
    CIL_OVERRIDE_METHOD(public, float, get_flexibleWidth, ()) { return -1.0f; }
    CIL_OVERRIDE_METHOD(public, float, get_minHeight, ()) { return 0.0f; }
    CIL_OVERRIDE_METHOD(public, float, get_preferredHeight, ());
    CIL_OVERRIDE_METHOD(public, float, get_flexibleHeight, ()) { return -1.0f; }
    CIL_OVERRIDE_METHOD(public, int32_t, get_priority, ()) { return 0; }

    // ---- hit test ----
    CIL_OVERRIDE_METHOD(public, bool, AcceptsRaycast, (Vector2 screenPoint, cilnat::Ref<Camera> eventCamera));

    // ---- quads, shared with the tiled and filled geometry ----
    CIL_STATIC_METHOD(private, void, AddQuadRect,
                      (cilnat::Ref<VertexHelper> vertexHelper, Vector2 posMin, Vector2 posMax, Color32 color, Vector2 uvMin, Vector2 uvMax));
    // Takes four free corners, because a radial cut leaves shapes that the two opposite corners of
    // AddQuadRect can't describe.
    CIL_STATIC_METHOD(private, void, AddQuadArrays,
                      (cilnat::Ref<VertexHelper> vertexHelper, cilnat::Ref<cilnat::Array<Vector3>> quadPositions, Color32 color,
                       cilnat::Ref<cilnat::Array<Vector3>> quadUVs));

private:
    // GenerateFilled reads the result as two corners: x and y are the minimum, z and w the
    // maximum.
    Vector4 DrawingDimensions(bool shouldPreserveAspect);
    // Expects the border already divided by the pixels per unit, in the order left, bottom, right,
    // top.
    Vector4 AdjustBorders(Vector4 border, Rect adjustedRect);
    Vector2 MapToSprite(Vector2 local, Rect rect);
    void GenerateSimple(const cilnat::Ref<VertexHelper>& vh, bool shouldPreserveAspect);
    void GenerateSliced(const cilnat::Ref<VertexHelper>& toFill);
    void GenerateTiled(const cilnat::Ref<VertexHelper>& toFill);
    void GenerateFilled(const cilnat::Ref<VertexHelper>& toFill, bool shouldPreserveAspect);
    void LogTooManyTiles();
    // One quad of a fill of up to a quarter turn around the corner; false when nothing shows.
    static bool RadialCut(cilnat::Array<Vector3>& xy, cilnat::Array<Vector3>& uv, float fill, bool invert, int32_t corner);
    static void RadialCutCorners(cilnat::Array<Vector3>& xy, float cos, float sin, bool invert, int32_t corner);
};
} // namespace TolvaEngine::UI
