#pragma once
// TextRenderingPrivate::GUIText (class 132): legacy screen-space text. The transform's
// position is a point in viewport coordinates; the text is a cached text mesh drawn with an
// orthographic projection, in screen pixels when pixel correct. The legacy GUI layer of a
// camera draws its elements and hit-tests them through the two element operations here:
// drawing in a camera's pixel rectangle and the rectangle the text covers on screen. Main
// thread.
#include <cstdint>

#include "core/math/Color.h"
#include "core/math/Matrix4x4f.h"
#include "core/math/Rectf.h"
#include "core/math/Vector2f.h"
#include "core/strings/String.h"
#include "camera/gui/GUIElement.h"
#include "objects/transfer/ObjectReferenceField.h"
#include "shaders/material/Material.h"
#include "text/fonts/Font.h"

struct ShaderPassContext;

inline constexpr int32_t kGUITextClassID = 132;

namespace TextRendering
{
class TextMeshGenerator;
}

namespace TextRenderingPrivate
{
class GUIText : public GUIElement
{
    TOLVA_DECLARE_OBJECT_CLASS(GUIText, GUIElement)
public:
    GUIText(MemLabelId label, ObjectCreationMode mode);
    ~GUIText() override;

    void Reset() override;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Draws the text for a camera whose pixel rectangle is given.
    void RenderGUIElement(const Rectf& cameraRect, ShaderPassContext& context) override;
    // The rectangle the text covers in screen pixels (hit tests); empty without text or font.
    Rectf GetScreenRect();
    // The text places itself on the whole screen, whatever the camera's rectangle.
    Rectf GetScreenRect(const Rectf&) override { return GetScreenRect(); }

    // The font and material the text draws with (the built-in font and its material fill in
    // what is missing); false when nothing can be drawn.
    bool GetFontAndMaterial(TextRendering::Font*& font, Material*& material);
    // The cached text mesh of the current settings; null without text or font.
    TextRendering::TextMeshGenerator* GetTextMeshGenerator(TextRendering::Font& font);
    // The projection and world matrix the text mesh draws with in a camera's pixel rectangle;
    // false when it cannot be placed (a scale or position that is not finite).
    bool GetDrawMatrices(const Rectf& cameraRect, TextRendering::Font& font, const TextRendering::TextMeshGenerator& generator,
                         Matrix4x4f& projection, Matrix4x4f& world) const;
    // Where the mesh's origin goes relative to the anchor point.
    Vector2f GetTextOffset(const TextRendering::TextMeshGenerator& generator) const;

    const core::string& GetText() const { return m_Text; }
    void SetText(const char* text) { m_Text = text; }
    int32_t GetFontInstanceID() const { return m_Font.GetInstanceID(); }
    void SetFontInstanceID(int32_t id) { m_Font.SetInstanceID(id); }
    int32_t GetMaterialInstanceID() const { return m_Material.GetInstanceID(); }
    void SetMaterialInstanceID(int32_t id) { m_Material.SetInstanceID(id); }

    int16_t m_Alignment = 0;
    int16_t m_Anchor = 0;
    float m_LineSpacing = 1.0f;
    float m_TabSize = 4.0f;
    bool m_PixelCorrect = true;
    bool m_RichText = true;
    Vector2f m_PixelOffset{0.0f, 0.0f};
    int32_t m_FontSize = 0;
    int32_t m_FontStyle = 0;
    ColorRGBA32 m_Color{255, 255, 255, 255};

private:
    // The screen point of the text's origin in a target of the size (pixel correct).
    Vector2f PixelPosition(float width, float height) const;
    Vector3f GetPosition() const;

    core::string m_Text;
    ObjectReferenceField<TextRendering::Font> m_Font;
    ObjectReferenceField<Material> m_Material;
};
} // namespace TextRenderingPrivate
