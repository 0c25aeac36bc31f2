/*
 * Draws a string at a transform position given as a fraction of the view and reports the screen
 * rectangle it covers. Drawing and measuring follow the same path: pick a font and material, get a
 * mesh generator for the current settings, take its alignment offset, then place the result. The
 * pixel-correct mode works in whole pixels and ignores the transform's scale, while the other mode
 * works in a unit square and applies it. The placement arithmetic exists once for drawing and once
 * for the rectangle, so a change to one has to be repeated in the other.
 */
#include "text/legacy/GUIText.h"

#include <cmath>

#include "camera/scopes/DeviceMatrixScopes.h"
#include "core/logging/Log.h"
#include "core/math/Matrix4x4f.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "graphics/mesh/Mesh.h"
#include "graphics/textures/ImmediateDraws.h"
#include "objects/gameobject/GameObject.h"
#include "objects/transfer/ObjectTransfer.h"
#include "objects/transform/Transform.h"
#include "player/platform/ScreenManager.h"
#include "text/fonts/FontImpl.h"
#include "text/generator/TextMeshGenerator.h"
#include "text/legacy/LegacyText.h"

namespace TextRenderingPrivate
{
namespace
{
// Position, colour and uv0.
constexpr uint32_t kGUITextChannels = (1u << 0) | (1u << 2) | (1u << 3);

// Halves round upwards for either sign: 2.5 gives 3 and -2.5 gives -2.
float Round(float v) { return std::floor(v + 0.5f); }

// Gives null both for an ID that finds no object and for one that finds an object of another type,
// so the cast is only reached for a real material.
Material* ResolveMaterial(int32_t instanceID)
{
    Object* object = PPtrToObject(instanceID);
    return object != nullptr && object->Is<Material>() ? static_cast<Material*>(object) : nullptr;
}

bool IsFinite(const Vector3f& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
} // namespace

void GUIText::RegisterClass()
{
    RegisterObjectClass<GUIText>(
        ObjectClassDescription{"GUIText", "TextRenderingPrivate", kGUITextClassID, false, false, nullptr, nullptr, nullptr});
}

GUIText::GUIText(MemLabelId label, ObjectCreationMode mode) : GUIElement(label, mode), m_Text(label) {}

GUIText::~GUIText() = default;

// The base runs first, so the values set here win. Text, font, material, colour, font size, font
// style and the rich-text flag are not assigned in this body.
void GUIText::Reset()
{
    Super::Reset();
    m_PixelCorrect = true;
    m_Alignment = 0;
    m_Anchor = 0;
    m_LineSpacing = 1.0f;
    m_TabSize = 4.0f;
    m_PixelOffset = Vector2f(0.0f, 0.0f);
}

// The material falls back from the component's own to the font's default and then to the built-in
// font's. On false, font can still hold the component's own font, and GetScreenRect relies on
// that.
bool GUIText::GetFontAndMaterial(TextRendering::Font*& font, Material*& material)
{
    font = DereferenceFont(m_Font.GetInstanceID());
    material = ResolveMaterial(m_Material.GetInstanceID());
    if (material == nullptr && font != nullptr)
        material = ResolveMaterial(font->GetDefaultMaterialInstanceID());
    if (font != nullptr && material != nullptr)
        return true;

    // The lookup that first loads the built-in font reports a missing material; later ones
    // find it remembered and stay silent.
    const bool known = TextRendering::IsDefaultFontRemembered();
    TextRendering::Font* builtin = TextRendering::GetDefaultFont();
    if (builtin == nullptr)
    {
        LogMessage("Couldn't load default font!", 0, "", __LINE__, kLogMessage, GetInstanceID());
        return false;
    }
    Material* builtinMaterial = ResolveMaterial(builtin->GetDefaultMaterialInstanceID());
    if (builtinMaterial == nullptr)
    {
        if (!known)
            LogMessage("Couldn't load default font material!", 0, "", __LINE__, kLogMessage, GetInstanceID());
        return false;
    }
    // Only the missing half is replaced: a custom material without a font is paired with the
    // built-in font, and a custom font without a usable material with the built-in material.
    if (font == nullptr)
        font = builtin;
    if (material == nullptr)
        material = builtinMaterial;
    return true;
}

// Null for an empty text, so callers must check the result before using it. A setting that affects
// the mesh has to go into the key, since the key is all the generator is given.
TextRendering::TextMeshGenerator* GUIText::GetTextMeshGenerator(TextRendering::Font& font)
{
    if (m_Text.empty())
        return nullptr;
    const std::u16string text = Utf8ToUtf16(m_Text);
    TextRendering::TextMeshKey key;
    key.text = text;
    key.font = &font.GetImpl();
    key.anchor = m_Anchor;
    key.alignment = m_Alignment;
    key.richText = m_RichText;
    key.pixelCorrect = m_PixelCorrect;
    key.color = m_Color;
    key.fontSize = m_FontSize;
    key.wrapWidth = 0.0f;
    key.tabSize = m_TabSize;
    key.lineSpacing = m_LineSpacing;
    key.snapScale = 1.0f;
    key.fontStyle = m_FontStyle;
    return TextRendering::TextMeshGenerator::Get(key);
}

Vector2f GUIText::GetTextOffset(const TextRendering::TextMeshGenerator& generator) const
{
    const float w = generator.GetBounds().width, h = generator.GetBounds().height;
    // The rectangle is built from the text's own bounds: a text 100 wide and 20 high passes (0, 0,
    // -100, 40).
    Vector2f offset = generator.GetTextOffset(Rectf(0.0f, 0.0f, -w, 2.0f * h));
    offset.x += AlignmentShift(generator.GetAlignment(), w, m_PixelCorrect);
    return offset;
}

// Without a transform the text sits at the origin, the lower left corner of the view.
Vector3f GUIText::GetPosition() const
{
    const Transform* transform = QueryTransform();
    return transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
}

// The fraction and the pixel offset are added before rounding, so their sum lands on a whole
// pixel. With position (0.5, 0.5), offset (10, -4) and a view of 800 by 600 the result is (410,
// 296).
Vector2f GUIText::PixelPosition(float width, float height) const
{
    const Vector3f position = GetPosition();
    return Vector2f(Round(position.x * width + m_PixelOffset.x), Round(position.y * height + m_PixelOffset.y));
}

void GUIText::RenderGUIElement(const Rectf& cameraRect, ShaderPassContext& context)
{
    if (m_Text.empty())
        return;
    TextRendering::Font* font = nullptr;
    Material* material = nullptr;
    if (!GetFontAndMaterial(font, material))
        return;
    // The IDs are read before generating, because afterwards these pointers may refer to destroyed
    // objects and can only be compared, not followed, until the lookups confirm them.
    const int32_t id = GetInstanceID();
    const int32_t materialID = material->GetInstanceID();
    const int32_t fontID = font->GetInstanceID();
    TextRendering::TextMeshGenerator* generator = GetTextMeshGenerator(*font);
    // Generating may rebuild font textures, which reaches other text code.
    if (generator == nullptr || !IsObjectAlive(id, this) || PPtrToObject(materialID) != material || PPtrToObject(fontID) != font)
        return;
    Mesh* mesh = generator->GetMeshObject();
    ImmediateDrawMesh* draw = generator->GetMesh();
    if (mesh == nullptr || draw == nullptr || mesh->GetIndexCount() == 0 || !IsGfxDevice())
        return;
    Matrix4x4f projection, world;
    if (!GetDrawMatrices(cameraRect, *font, *generator, projection, world))
        return;

    GfxDevice& device = GetGfxDevice();
    DeviceMVPMatricesState saved(device);
    device.SetProjectionMatrix(projection);
    // The view stays identity because the world matrix already places the text in the projection's
    // own units, pixels or the unit square.
    device.SetViewMatrix(kIdentityMatrix4x4f);
    const int32_t passes = material->GetPassCount();
    for (int32_t pass = 0; pass < passes; ++pass)
    {
        // A negative result skips the draw for this pass only; later passes are still tried.
        const int32_t channels = material->SetPass(pass, context, -1);
        if (channels >= 0)
            DrawMeshWithMatrix(device, *draw, -1, world, uint32_t(channels) | kGUITextChannels);
    }
}

// Both modes turn the mesh's downward y into the projection's upward y. False means the placement
// is not finite and the caller must not draw.
bool GUIText::GetDrawMatrices(const Rectf& cameraRect, TextRendering::Font& font,
                              const TextRendering::TextMeshGenerator& generator, Matrix4x4f& projection, Matrix4x4f& world) const
{
    const Vector2f offset = GetTextOffset(generator);
    if (m_PixelCorrect)
    {
        projection.SetOrtho(0.0f, cameraRect.width, 0.0f, cameraRect.height, -1.0f, 100.0f);
        const Vector2f p = PixelPosition(cameraRect.width, cameraRect.height);
        Matrix4x4f place, flip, shift, placeFlip;
        place.SetTranslate(Vector3f(p.x, p.y, 0.0f));
        flip.SetScale(Vector3f(1.0f, -1.0f, 1.0f));
        shift.SetTranslate(Vector3f(offset.x, -offset.y, 0.0f));
        // Read from the right: shift, flip, then place, so a vertex (x, y) ends at (p.x + offset.x
        // + x, p.y + offset.y - y). With p.y 300 and offset.y 10, y = 0 lands at 310 and y = 20 at
        // 290.
        MultiplyMatrices4x4(place, flip, placeFlip);
        MultiplyMatrices4x4(placeFlip, shift, world);
        return std::isfinite(p.x) && std::isfinite(p.y);
    }
    projection.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
    const float pixelScale = font.GetImpl().m_PixelScale;
    const Vector3f lossy = QueryTransform() != nullptr ? QueryTransform()->GetLossyScale() : Vector3f(1.0f, 1.0f, 1.0f);
    // The minus sign on y does the flip here. With a lossy scale of 1 and a pixel scale of 0.1 the
    // factors are 0.005 and -0.005, so a text 100 wide covers half the view.
    const Vector3f s(lossy.x * pixelScale * 0.05f, lossy.y * pixelScale * -0.05f, lossy.z);
    const Vector3f position = GetPosition();
    // The translation is applied after the scale, so the offset is scaled by hand. As s.y is
    // normally negative, subtracting moves a positive offset up. The transform's z is dropped.
    const Vector3f at(position.x + offset.x * s.x, position.y - offset.y * s.y, 0.0f);
    // A scale that is not finite would spread the quads over infinity: nothing is drawn.
    if (!IsFinite(s) || !IsFinite(at))
        return false;
    Matrix4x4f place, scale;
    place.SetTranslate(at);
    scale.SetScale(s);
    MultiplyMatrices4x4(place, scale, world);
    return true;
}

Rectf GUIText::GetScreenRect()
{
    TextRendering::Font* font = nullptr;
    Material* material = nullptr;
    if (m_Text.empty())
        return Rectf();
    // Without a material the text is not drawn, yet a text with a font still has its place on
    // the screen for hit tests: only a missing font leaves it without one.
    GetFontAndMaterial(font, material);
    if (font == nullptr)
        return Rectf();
    TextRendering::TextMeshGenerator* generator = GetTextMeshGenerator(*font);
    if (generator == nullptr)
        return Rectf();
    const float w = generator->GetBounds().width, h = generator->GetBounds().height;
    const Vector2f offset = GetTextOffset(*generator);
    ScreenManager& screen = GetScreenManager();
    // Measured against the whole screen, whereas drawing uses the camera's rectangle.
    const float W = float(screen.GetWidth()), H = float(screen.GetHeight());
    if (m_PixelCorrect)
    {
        const Vector2f p = PixelPosition(W, H);
        // With y pointing up, the rectangle starts at the text's lower edge, hence the subtracted
        // height.
        return Rectf(p.x + offset.x, p.y + offset.y - h, w, h);
    }
    const float pixelScale = font->GetImpl().m_PixelScale;
    const Vector3f lossy = QueryTransform() != nullptr ? QueryTransform()->GetLossyScale() : Vector3f(1.0f, 1.0f, 1.0f);
    const float sx = lossy.x * pixelScale * 0.05f, sy = lossy.y * pixelScale * -0.05f;
    const Vector3f position = GetPosition();
    Rectf rect((offset.x * sx + position.x) * W, (position.y - offset.y * sy) * H, w * sx * W, h * sy * H);
    // A negative sy makes y the upper edge and the height negative. Moving y down by the height
    // keeps the same area: y 310 with height -20 becomes y 290 with height 20.
    if (rect.height < 0.0f)
    {
        rect.y += rect.height;
        rect.height = -rect.height;
    }
    return rect;
}

template<class TransferFunction>
void GUIText::Transfer(TransferFunction& transfer)
{
    // The base's fields go first. The order and the name strings describe the serialized data, so
    // changing either affects data already stored.
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Text, "m_Text");
    transfer.Transfer(m_Anchor, "m_Anchor");
    transfer.Transfer(m_Alignment, "m_Alignment");
    transfer.Transfer(m_PixelOffset, "m_PixelOffset", kMetaVectorValue);
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_TabSize, "m_TabSize");
    transfer.Transfer(m_Font, "m_Font");
    transfer.Transfer(m_Material, "m_Material");
    transfer.Transfer(m_FontSize, "m_FontSize");
    transfer.Transfer(m_FontStyle, "m_FontStyle", kMetaReferenceField);
    transfer.Transfer(m_Color, "m_Color", kMetaHideInEditor);
    transfer.Transfer(m_PixelCorrect, "m_PixelCorrect");
    transfer.Transfer(m_RichText, "m_RichText");
}

// Transfer is a template defined in this source file, so it has to be instantiated here for other
// translation units to link against it.
TOLVA_INSTANTIATE_OBJECT_TRANSFER(GUIText)
TOLVA_IMPLEMENT_OBJECT_TRANSFER(GUIText)
} // namespace TextRenderingPrivate
