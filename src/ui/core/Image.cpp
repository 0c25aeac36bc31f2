/*
 * Draws a sprite as a single quad, a bordered frame, a tiling or a partial fill, and answers
 * layout queries and hit tests from the same sprite. Setters compare before they store, then mark
 * everything for a new sprite and the vertices alone for a change of shape. On a rebuild
 * OnPopulateMesh picks the generator by type; the simple and sliced ones measure from the
 * pixel-adjusted rectangle. The hit test runs that layout backwards and shares AdjustBorders with
 * it, so a change to the border layout has to be made on both sides. The static scratch arrays
 * carry nothing from one call to the next.
 */
#include "ui/core/Image.h"

#include <cmath>
#include <string>

#include "api/logging/Debug.h"
#include "api/math/Mathf.h"
#include "api/runtime/RuntimeServices.h"
#include "api/ui/CanvasRenderer.h"
#include "api/ui/RectTransformUtility.h"
#include "cilnat/Runtime.h"
#include "cilnat/System/Exception.h"
#include "ui/core/PropertySetter.h"

namespace TolvaEngine::UI
{
using cilnat::Ref;

Image::Image()
{
    m_Type = ImageType::Simple;
    m_FillCenter = true;
    m_FillMethod = FillMethod::Radial360;
    m_FillAmount = 1.0f;
    m_FillClockwise = true;
    // This class fills a VertexHelper, so it leaves the older Mesh path.
    set_legacyMeshGeneration(false);
}

void Image::ClassConstructor()
{
    // Four entries hold the four lines that bound three columns or rows, as GenerateSliced uses
    // them. Allocated once, they spare each rebuild new arrays, but being shared they must be
    // filled and read within one call.
    s_VertScratch = cilnat::Array<Vector2>::New(4);
    s_UVScratch = cilnat::Array<Vector2>::New(4);
    s_FillPositions = cilnat::Array<Vector3>::New(4);
    s_FillUVs = cilnat::Array<Vector3>::New(4);
}

// ---- properties ------------------------------------------------------------------------------------

void Image::set_sprite(Ref<Sprite> value)
{
    // Layout is marked too, because the preferred size comes from the sprite.
    if (PropertySetter::AssignReference(m_Sprite, value))
        MarkAllDirty();
}

void Image::set_overrideSprite(Ref<Sprite> value)
{
    if (PropertySetter::AssignReference(m_OverrideSprite, value))
        MarkAllDirty();
}

// The mesh, texture, layout and hit test read the sprite through here, so an override takes effect
// in them together. Setting the override to null brings m_Sprite back.
Ref<Sprite> Image::get_activeSprite() { return m_OverrideSprite != nullptr ? m_OverrideSprite : m_Sprite; }

void Image::set_type(ImageType value)
{
    if (PropertySetter::AssignValue(m_Type, value))
        MarkVerticesDirty();
}

void Image::set_preserveAspect(bool value)
{
    if (PropertySetter::AssignValue(m_PreserveAspect, value))
        MarkVerticesDirty();
}

void Image::set_fillCenter(bool value)
{
    if (PropertySetter::AssignValue(m_FillCenter, value))
        MarkVerticesDirty();
}

void Image::set_fillMethod(FillMethod value)
{
    if (PropertySetter::AssignValue(m_FillMethod, value))
    {
        MarkVerticesDirty();
        // An origin means something else under every method.
        m_FillOrigin = 0;
    }
}

void Image::set_fillAmount(float value)
{
    // Clamping comes before the comparison: 1.5 on a full image becomes 1, equals the stored value
    // and marks nothing.
    if (PropertySetter::AssignValue(m_FillAmount, Mathf::Clamp01(value)))
        MarkVerticesDirty();
}

void Image::set_fillClockwise(bool value)
{
    if (PropertySetter::AssignValue(m_FillClockwise, value))
        MarkVerticesDirty();
}

void Image::set_fillOrigin(int32_t value)
{
    if (PropertySetter::AssignValue(m_FillOrigin, value))
        MarkVerticesDirty();
}

bool Image::get_hasBorder()
{
    Ref<Sprite> sprite = get_activeSprite();
    // One side is enough: a border of (0, 0, 0, 2) has the squared length 4.
    return sprite != nullptr && sprite->get_border().get_sqrMagnitude() > 0.0f;
}

float Image::get_pixelsPerUnit()
{
    // The result is sprite pixels per canvas unit. A sprite at 200 on a canvas at 100 gives 2, so
    // 64 pixels cover 32 units. The fallback of 100 on both sides makes the result 1 when sprite
    // and canvas are both missing.
    Ref<Sprite> sprite = get_activeSprite();
    const float spritePixelsPerUnit = sprite != nullptr ? sprite->get_pixelsPerUnit() : 100.0f;
    Ref<Canvas> canvas = get_canvas();
    const float referencePixelsPerUnit = canvas != nullptr ? canvas->get_referencePixelsPerUnit() : 100.0f;
    return spritePixelsPerUnit / referencePixelsPerUnit;
}

// Uses the engine's equality and not a reference test, because a destroyed material leaves a
// non-null reference behind.
Ref<Material> Image::get_defaultETC1GraphicMaterial()
{
    // Fetched again when something destroyed the one held.
    if (TolvaEngine::Object::op_Equality(s_DefaultETC1Material.Get(), nullptr))
        s_DefaultETC1Material = Canvas::GetETC1SupportedCanvasMaterial();
    return s_DefaultETC1Material.Get();
}

// ---- graphic ------------------------------------------------------------------------------------------

Ref<Texture> Image::get_mainTexture()
{
    if (Ref<Sprite> sprite = get_activeSprite(); sprite != nullptr)
        return sprite->get_texture();
    // Without a sprite, a material that brings its own texture still shows it; white comes last.
    Ref<Material> material = get_material();
    if (material != nullptr)
        if (Ref<Texture> texture = material->get_mainTexture(); texture != nullptr)
            return texture;
    return s_SharedWhiteTexture.Get();
}

Ref<Material> Image::get_material()
{
    // An assigned material wins even for a sprite with split alpha, so such a material has to
    // sample the alpha texture itself.
    if (m_Material != nullptr)
        return m_Material;
    Ref<Sprite> sprite = get_activeSprite();
    // ETC1 textures have no alpha channel. The sprite's alpha then sits in a second texture, which
    // the default material does not read.
    if (sprite != nullptr && sprite->get_associatedAlphaSplitTexture() != nullptr)
        return get_defaultETC1GraphicMaterial();
    return get_defaultMaterial();
}

void Image::ApplyMaterial()
{
    Graphic::ApplyMaterial();
    Ref<Sprite> sprite = get_activeSprite();
    if (sprite == nullptr)
    {
        get_canvasRenderer()->SetAlphaTexture(nullptr);
        return;
    }
    if (Ref<Texture2D> alpha = sprite->get_associatedAlphaSplitTexture(); alpha != nullptr)
        get_canvasRenderer()->SetAlphaTexture(alpha);
}

void Image::SnapToNativeSize()
{
    Ref<Sprite> sprite = get_activeSprite();
    if (sprite == nullptr)
        return;
    const float ppu = get_pixelsPerUnit();
    const Rect spriteRect = sprite->get_rect();
    Ref<RectTransform> rect = get_rectTransform();
    // sizeDelta is measured relative to the span between the anchors, so it equals the real size
    // only once both anchors coincide. A sprite of 200 by 100 pixels at 2 pixels per unit then
    // becomes 100 by 50.
    rect->set_anchorMax(rect->get_anchorMin());
    rect->set_sizeDelta(Vector2(spriteRect.get_width() / ppu, spriteRect.get_height() / ppu));
    MarkAllDirty();
}

void Image::OnAfterDeserialize()
{
    const bool linear = m_FillMethod == FillMethod::Horizontal || m_FillMethod == FillMethod::Vertical;
    // Linear methods have the origins 0 and 1, the others 0 to 3. A loaded origin of 2 is reset
    // under Horizontal but kept under Radial360.
    if (m_FillOrigin < 0 || (linear && m_FillOrigin > 1) || m_FillOrigin > 3)
        m_FillOrigin = 0;
    // Loading writes the field directly, so the clamp in set_fillAmount has not run.
    m_FillAmount = Mathf::Clamp(m_FillAmount, 0.0f, 1.0f);
}

// ---- layout source ----------------------------------------------------------------------------------------

float Image::get_preferredWidth()
{
    Ref<Sprite> sprite = get_activeSprite();
    if (sprite == nullptr)
        return 0.0f;
    // Sliced and tiled images can shrink without distorting their borders, so they ask for the
    // sprite's minimum size. The other types ask for the full width: 200 pixels at 2 per unit give
    // 100.
    if (m_Type == ImageType::Sliced || m_Type == ImageType::Tiled)
        return Sprites::DataUtility::GetMinSize(sprite).x / get_pixelsPerUnit();
    return sprite->get_rect().get_width() / get_pixelsPerUnit();
}

float Image::get_preferredHeight()
{
    Ref<Sprite> sprite = get_activeSprite();
    if (sprite == nullptr)
        return 0.0f;
    if (m_Type == ImageType::Sliced || m_Type == ImageType::Tiled)
        return Sprites::DataUtility::GetMinSize(sprite).y / get_pixelsPerUnit();
    return sprite->get_rect().get_height() / get_pixelsPerUnit();
}

// ---- geometry -------------------------------------------------------------------------------------------------

void Image::OnPopulateMesh(Ref<VertexHelper> toFill)
{
    // The generators take their texture coordinates and borders from the sprite, so without one
    // the type is ignored and the base mesh is used.
    if (get_activeSprite() == nullptr)
    {
        Graphic::OnPopulateMesh(toFill);
        return;
    }
    switch (m_Type)
    {
    // The aspect setting reaches the simple and filled types; sliced and tiled get no such
    // argument.
    case ImageType::Simple: GenerateSimple(toFill, m_PreserveAspect); break;
    case ImageType::Sliced: GenerateSliced(toFill); break;
    case ImageType::Tiled: GenerateTiled(toFill); break;
    case ImageType::Filled: GenerateFilled(toFill, m_PreserveAspect); break;
    }
}

namespace
{
// Padding as a fraction of the sprite's whole-pixel size; an axis that rounds to no pixels
// has no padding (instead of dividing by zero).
float PaddingFraction(float padding, float pixels) { return pixels != 0.0f ? padding / pixels : 0.0f; }
} // namespace

// Returns the quad's left, bottom, right and top in local space, inset by the sprite's padding.
// With 100 pixels of width and paddings of 10 and 20, the fractions are 0.1 and 0.8; in a
// rectangle 50 wide starting at 0 the quad runs from 5 to 40.
Vector4 Image::DrawingDimensions(bool shouldPreserveAspect)
{
    Ref<Sprite> sprite = get_activeSprite();
    const Vector4 padding = sprite == nullptr ? Vector4(0.0f, 0.0f, 0.0f, 0.0f) : Sprites::DataUtility::GetPadding(sprite);
    const Vector2 size = sprite == nullptr ? Vector2(0.0f, 0.0f) : Vector2(sprite->get_rect().get_width(), sprite->get_rect().get_height());
    Rect r = PixelAdjustedRect();
    // Rounds to whole pixels; in the default rounding mode halves go to the even neighbour, so 2.5
    // gives 2.
    const float w = float(std::nearbyint(size.x));
    const float h = float(std::nearbyint(size.y));
    const Vector4 v(PaddingFraction(padding.x, w), PaddingFraction(padding.y, h), w != 0.0f ? (w - padding.z) / w : 1.0f,
                    h != 0.0f ? (h - padding.w) / h : 1.0f);

    // The size test keeps a sprite of 0 by 0 from producing a ratio of 0 / 0.
    if (shouldPreserveAspect && size.x * size.x + size.y * size.y > 0.0f)
    {
        const float spriteRatio = size.x / size.y;
        const float rectRatio = r.get_width() / r.get_height();
        const Vector2 pivot = get_rectTransform()->get_pivot();
        // The sprite is relatively wider than the rectangle, so the width stays and the height
        // shrinks, with the pivot sharing out the freed space. A 200 by 100 sprite in a 100 by 100
        // rectangle gets height 50, and a pivot.y of 0.5 moves the bottom up by 25.
        if (spriteRatio > rectRatio)
        {
            const float oldHeight = r.get_height();
            r.set_height(r.get_width() * (1.0f / spriteRatio));
            r.set_y(r.get_y() + (oldHeight - r.get_height()) * pivot.y);
        }
        else
        {
            // The reverse case keeps the height. A square sprite in a 200 by 100 rectangle gets
            // width 100, and a pivot.x of 0 leaves the left edge in place. Equal ratios also land
            // here and change nothing.
            const float oldWidth = r.get_width();
            r.set_width(r.get_height() * spriteRatio);
            r.set_x(r.get_x() + (oldWidth - r.get_width()) * pivot.x);
        }
    }
    // Padding is applied after the aspect fit, so it scales with the reduced rectangle.
    return Vector4(r.get_x() + r.get_width() * v.x, r.get_y() + r.get_height() * v.y, r.get_x() + r.get_width() * v.z,
                   r.get_y() + r.get_height() * v.w);
}

void Image::GenerateSimple(const Ref<VertexHelper>& vh, bool shouldPreserveAspect)
{
    const Vector4 v = DrawingDimensions(shouldPreserveAspect);
    Ref<Sprite> sprite = get_activeSprite();
    const Vector4 uv = sprite != nullptr ? Sprites::DataUtility::GetOuterUV(sprite) : Vector4(0.0f, 0.0f, 0.0f, 0.0f);
    const Color32 color = Color32::op_Implicit(get_color());
    vh->Clear();
    // The corners go round the quad from bottom left by way of top left. The two triangles share
    // the diagonal from 0 to 2, so the order of the vertices and the indices must change together.
    vh->AddVertex(Vector3(v.x, v.y, 0.0f), color, Vector2(uv.x, uv.y));
    vh->AddVertex(Vector3(v.x, v.w, 0.0f), color, Vector2(uv.x, uv.w));
    vh->AddVertex(Vector3(v.z, v.w, 0.0f), color, Vector2(uv.z, uv.w));
    vh->AddVertex(Vector3(v.z, v.y, 0.0f), color, Vector2(uv.z, uv.y));
    vh->AddTriangle(0, 1, 2);
    vh->AddTriangle(2, 3, 0);
}

// Expects borders already in canvas units, as left, bottom, right and top, and fits each axis on
// its own.
Vector4 Image::AdjustBorders(Vector4 border, Rect adjustedRect)
{
    const Rect original = get_rectTransform()->get_rect();
    for (int32_t axis = 0; axis <= 1; ++axis)
    {
        // The references write into the by-value parameter, so the caller's border stays as it
        // was.
        float& low = axis == 0 ? border.x : border.y;
        float& high = axis == 0 ? border.z : border.w;
        const float adjustedSize = axis == 0 ? adjustedRect.get_width() : adjustedRect.get_height();
        const float originalSize = axis == 0 ? original.get_width() : original.get_height();
        // The pixel-adjusted rect may be slightly larger than the plain one.
        if (originalSize != 0.0f)
        {
            // A width of 100 adjusted to 101 turns a border of 10 into 10.1, so the borders follow
            // the adjusted edges.
            const float scale = adjustedSize / originalSize;
            low *= scale;
            high *= scale;
        }
        // Borders wider than the rect shrink until they meet.
        const float sum = low + high;
        // Borders of 30 and 50 in a width of 40 are scaled by 0.5 to 15 and 25, which leaves a
        // middle part of width 0. Testing the sum against zero keeps the division defined.
        if (adjustedSize < sum && sum != 0.0f)
        {
            const float scale = adjustedSize / sum;
            low *= scale;
            high *= scale;
        }
    }
    return border;
}

void Image::GenerateSliced(const Ref<VertexHelper>& toFill)
{
    // With no border there is nothing to slice, so one stretched quad does, with the aspect
    // setting left out.
    if (!get_hasBorder())
    {
        GenerateSimple(toFill, false);
        return;
    }
    Ref<Sprite> sprite = get_activeSprite();
    const Vector4 outer = Sprites::DataUtility::GetOuterUV(sprite);
    const Vector4 inner = Sprites::DataUtility::GetInnerUV(sprite);
    Vector4 padding = Sprites::DataUtility::GetPadding(sprite);
    Vector4 border = sprite->get_border();
    const Rect r = PixelAdjustedRect();
    const float ppu = get_pixelsPerUnit();
    // Borders come in sprite pixels and the rectangle in canvas units: 20 pixels at 2 per unit are
    // 10 units. The conversion must come before AdjustBorders, which compares them with the
    // rectangle.
    border = AdjustBorders(Vector4(border.x / ppu, border.y / ppu, border.z / ppu, border.w / ppu), r);
    padding = Vector4(padding.x / ppu, padding.y / ppu, padding.z / ppu, padding.w / ppu);

    cilnat::Array<Vector2>& vert = *s_VertScratch.Get();
    cilnat::Array<Vector2>& uv = *s_UVScratch.Get();
    // Each entry holds a column line in x and a row line in y; 0 and 3 are the outer lines, 1 and
    // 2 the inner ones. For a width of 100, no padding and borders of 10, the x values are 0, 10,
    // 90 and 100.
    vert[0] = Vector2(padding.x, padding.y);
    vert[3] = Vector2(r.get_width() - padding.z, r.get_height() - padding.w);
    vert[1] = Vector2(border.x, border.y);
    vert[2] = Vector2(r.get_width() - border.z, r.get_height() - border.w);
    // Up to here the lines are measured from the rectangle's corner; this moves them into local
    // space, whose origin is the pivot. With a centred pivot the lines above become -50, -40, 40
    // and 50.
    for (int32_t i = 0; i < 4; ++i)
    {
        vert[i].x += r.get_x();
        vert[i].y += r.get_y();
    }
    uv[0] = Vector2(outer.x, outer.y);
    uv[1] = Vector2(inner.x, inner.y);
    uv[2] = Vector2(inner.z, inner.w);
    uv[3] = Vector2(outer.z, outer.w);

    toFill->Clear();
    // Cell (x, y) lies between lines x and x + 1 and rows y and y + 1. Corner cells keep their
    // border size, edge cells stretch along one axis and the centre along both.
    for (int32_t x = 0; x < 3; ++x)
    {
        for (int32_t y = 0; y < 3; ++y)
        {
            // Leaving out the centre gives a frame of 8 quads instead of 9.
            if (!m_FillCenter && x == 1 && y == 1)
                continue;
            AddQuadRect(toFill, Vector2(vert[x].x, vert[y].y), Vector2(vert[x + 1].x, vert[y + 1].y),
                        Color32::op_Implicit(get_color()), Vector2(uv[x].x, uv[y].y), Vector2(uv[x + 1].x, uv[y + 1].y));
        }
    }
}

void Image::AddQuadRect(Ref<VertexHelper> vertexHelper, Vector2 posMin, Vector2 posMax, Color32 color, Vector2 uvMin, Vector2 uvMax)
{
    // The count before adding is the index of the first new vertex. With two quads already present
    // it is 8, and the triangles become 8, 9, 10 and 10, 11, 8.
    const int32_t start = vertexHelper->get_vertexCount();
    vertexHelper->AddVertex(Vector3(posMin.x, posMin.y, 0.0f), color, Vector2(uvMin.x, uvMin.y));
    vertexHelper->AddVertex(Vector3(posMin.x, posMax.y, 0.0f), color, Vector2(uvMin.x, uvMax.y));
    vertexHelper->AddVertex(Vector3(posMax.x, posMax.y, 0.0f), color, Vector2(uvMax.x, uvMax.y));
    vertexHelper->AddVertex(Vector3(posMax.x, posMin.y, 0.0f), color, Vector2(uvMax.x, uvMin.y));
    vertexHelper->AddTriangle(start, start + 1, start + 2);
    vertexHelper->AddTriangle(start + 2, start + 3, start);
}

// Takes corners that need not form an upright rectangle. They must follow each other round the
// quad, since the triangles rely on the same index pattern as AddQuadRect.
void Image::AddQuadArrays(Ref<VertexHelper> vertexHelper, Ref<cilnat::Array<Vector3>> quadPositions, Color32 color,
                          Ref<cilnat::Array<Vector3>> quadUVs)
{
    const int32_t start = vertexHelper->get_vertexCount();
    for (int32_t i = 0; i < 4; ++i)
        vertexHelper->AddVertex((*quadPositions)[i], color, Vector2((*quadUVs)[i].x, (*quadUVs)[i].y));
    vertexHelper->AddTriangle(start, start + 1, start + 2);
    vertexHelper->AddTriangle(start + 2, start + 3, start);
}

// ---- hit test ---------------------------------------------------------------------------------------------------

namespace
{
constexpr const char* kUnreadableHitTestPrefix = "The alpha hit test of this image cannot read its sprite's texture: ";
constexpr const char* kUnreadableHitTestSuffix = " Make the texture readable, or set the hit test threshold to 0.";

// What a pixel read of a texture that scripts may not read raises.
bool IsUnreadableTextureError(System::Exception* raised)
{
    Ref<System::Exception> exception = Ref<System::Exception>::FromObject(raised);
    return cilnat::Is<TolvaException>(exception);
}
} // namespace

bool Image::AcceptsRaycast(Vector2 screenPoint, Ref<Camera> eventCamera)
{
    // A threshold of 0 or less turns the alpha test off, so the texture is not read and need not
    // be readable.
    if (m_AlphaHitTestMinimumThreshold <= 0.0f)
        return true;
    // Alpha does not exceed 1, so no pixel could pass.
    if (m_AlphaHitTestMinimumThreshold > 1.0f)
        return false;
    Ref<Sprite> sprite = get_activeSprite();
    if (sprite == nullptr)
        return true;

    Vector2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(get_rectTransform(), screenPoint, eventCamera, local))
        return false;
    const Rect r = PixelAdjustedRect();
    const Vector2 pivot = get_rectTransform()->get_pivot();
    // Local points are measured from the pivot, while MapToSprite expects them from the lower left
    // corner. With width 100 and pivot 0.5, an x of -20 becomes 30.
    local.x += pivot.x * r.get_width();
    local.y += pivot.y * r.get_height();
    local = MapToSprite(local, r);

    const Rect t = sprite->get_textureRect();
    const Vector2 normalized(local.x / t.get_width(), local.y / t.get_height());
    Ref<Texture2D> texture = sprite->get_texture();
    // The sprite may fill just a part of its texture, so the position goes through that part
    // before it becomes a coordinate from 0 to 1. For a part 64 wide starting at 128 in a texture
    // 256 wide, pixel 32 gives 0.5, then 160, then 0.625. Lerp clamps, so the result stays within
    // the part.
    const float u = Mathf::Lerp(t.get_x(), t.get_xMax(), normalized.x) / float(texture->get_width());
    const float v = Mathf::Lerp(t.get_y(), t.get_yMax(), normalized.y) / float(texture->get_height());
    try
    {
        return texture->GetPixelBilinear(u, v).a >= m_AlphaHitTestMinimumThreshold;
    }
    catch (const cilnat::CilnatExceptionWrapper& raised)
    {
        // An exception of another kind is not about reading the texture and goes on to the caller.
        if (!IsUnreadableTextureError(raised.GetException()))
            throw;
        Ref<System::String> message = raised.GetException()->get_Message();
        Debug::LogError(System::String::New(std::string(kUnreadableHitTestPrefix) + (message.Get() != nullptr ? message->ToUtf8() : "") +
                                            kUnreadableHitTestSuffix),
                        Ref<TolvaEngine::Object>(this));
        // After the error is logged the image counts as hit, just as it would with the alpha test
        // off.
        return true;
    }
}

Vector2 Image::MapToSprite(Vector2 local, Rect rect)
{
    Ref<Sprite> sprite = get_activeSprite();
    const Rect spriteRect = sprite->get_rect();
    const Vector2 spriteSize(spriteRect.get_width(), spriteRect.get_height());
    // These types are mapped by one ratio per axis: 30 in a rectangle 100 wide over a sprite of
    // 200 pixels is pixel 60.
    if (m_Type == ImageType::Simple || m_Type == ImageType::Filled)
        return Vector2(local.x * spriteSize.x / rect.get_width(), local.y * spriteSize.y / rect.get_height());

    const Vector4 border = sprite->get_border();
    const float ppu = get_pixelsPerUnit();
    // The same conversion and fitting as in GenerateSliced, so the borders tested are the ones
    // drawn.
    const Vector4 adjusted = AdjustBorders(Vector4(border.x / ppu, border.y / ppu, border.z / ppu, border.w / ppu), rect);
    for (int32_t axis = 0; axis < 2; ++axis)
    {
        float& point = axis == 0 ? local.x : local.y;
        const float rectSize = axis == 0 ? rect.get_width() : rect.get_height();
        const float size = axis == 0 ? spriteSize.x : spriteSize.y;
        const float low = axis == 0 ? adjusted.x : adjusted.y;
        const float high = axis == 0 ? adjusted.z : adjusted.w;
        const float borderLow = axis == 0 ? border.x : border.y;
        const float borderHigh = axis == 0 ? border.z : border.w;
        if (point <= low)
            continue;
        if (rectSize - point <= high)
        {
            point -= rectSize - size;
            continue;
        }
        // The middle part stretches when sliced and repeats when tiled, wrapping at the sprite's
        // size between its borders. At 1 pixel per unit, with size 100 and borders of 10, a tiled
        // point at 95 gives Repeat(85, 80) + 10 = 15.
        if (m_Type == ImageType::Sliced)
        {
            // With a rectangle 200 wide and the same sprite, a point at 100 lies halfway between
            // 10 and 190, so f is 0.5 and the result is pixel 50, halfway between 10 and 90.
            const float f = Mathf::InverseLerp(low, rectSize - high, point);
            point = Mathf::Lerp(borderLow, size - borderHigh, f);
        }
        else
            point = Mathf::Repeat(point - low, size - borderLow - borderHigh) + borderLow;
    }
    return local;
}
} // namespace TolvaEngine::UI
