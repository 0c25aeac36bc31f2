#pragma once
// GUITexture (class 131): a textured screen rectangle of the legacy GUI layer, with optional
// 9-slice borders. The transform's position and scale are fractions of the camera rectangle;
// the pixel inset moves and grows the rectangle in pixels. It draws with the shared GUI
// texture shader ("Hidden/Internal-GUITexture") and a property sheet of its own.
// Main thread only.
#include <cstdint>

#include "camera/gui/GUIElement.h"
#include "core/math/Color.h"
#include "core/math/Rectf.h"
#include "core/math/Vector2f.h"
#include "objects/transfer/ObjectReferenceField.h"

class Material;
class Shader;
class Texture;
class ShaderPropertySheet;

inline constexpr int32_t kGUITextureClassID = 131;

template<>
inline const char* ObjectReferenceField<Texture>::GetTypeString()
{
    return "PPtr<Texture>";
}

class GUITexture : public GUIElement
{
    TOLVA_DECLARE_OBJECT_CLASS(GUITexture, GUIElement)
public:
    GUITexture(MemLabelId label, ObjectCreationMode mode);
    ~GUITexture() override;

    void Reset() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;

    void RenderGUIElement(const Rectf& cameraRect, ShaderPassContext& context) override;
    Rectf GetScreenRect(const Rectf& cameraRect) override;

    const ColorRGBAf& GetColor() const { return m_Color; }
    // Stores the colour and rebuilds the property sheet.
    void SetColor(const ColorRGBAf& color);
    const Rectf& GetPixelInset() const { return m_PixelInset; }
    void SetPixelInset(const Rectf& inset) { m_PixelInset = inset; }
    Texture* GetTexture() const;
    void SetTexture(Texture* texture);
    void SetBorders(int32_t left, int32_t right, int32_t top, int32_t bottom);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    int32_t m_LeftBorder = 0;
    int32_t m_RightBorder = 0;
    int32_t m_TopBorder = 0;
    int32_t m_BottomBorder = 0;

private:
    void BuildPropertySheet();

    ObjectReferenceField<Texture> m_Texture;
    ColorRGBAf m_Color{0.5f, 0.5f, 0.5f, 0.5f};
    Rectf m_PixelInset;
    ShaderPropertySheet* m_Sheet = nullptr;
    int32_t m_CachedWidth = 0;
    int32_t m_CachedHeight = 0;
    int32_t m_CachedMipLimit = 0;
};

template<class TransferFunction>
void GUITexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Texture, "m_Texture");
    transfer.Transfer(m_Color, "m_Color");
    transfer.Transfer(m_PixelInset, "m_PixelInset");
    transfer.Transfer(m_LeftBorder, "m_LeftBorder");
    transfer.Transfer(m_RightBorder, "m_RightBorder");
    transfer.Transfer(m_TopBorder, "m_TopBorder");
    transfer.Transfer(m_BottomBorder, "m_BottomBorder");
}

// The shared GUI materials, made on first use from the shaders the script mapper finds: the
// GUI texture material and the rounded-rectangle material. Null when the shader is missing.
Material* GetGUITextureMaterial();
Material* GetGUIRoundedRectMaterial();
// Forgets the GUI materials (the GUITexture class's clean-up).
void ForgetGUITextureMaterials();

// The 9-slice mesh of a screen rectangle: 16 vertices (4 rows by 4 columns, index 4 x row +
// column) and 54 indices; rows and columns from the rounded edges moved in by the borders.
struct GUIVertex
{
    float x, y, z;
    ColorRGBA32 color;
    float u, v;
};
static_assert(sizeof(GUIVertex) == 24, "a GUI vertex is 24 bytes");
void BuildGUITextureMesh(const Rectf& rect, int32_t textureWidth, int32_t textureHeight, int32_t left, int32_t right,
                         int32_t top, int32_t bottom, ColorRGBA32 color, GUIVertex* vertices, uint16_t* indices);

// The texture's scale for GUI drawing: (1, 1) unless a 2D texture is stored padded to a power
// of two, then the image's part of the storage.
Vector2f GetGUITextureScale(const Texture& texture);

inline constexpr char kDrawGUITextureNullMessage[] = "DrawGUITexture: texture is null";
inline constexpr char kDrawGUITextureInvalidPassMessage[] =
    "Invalid pass number (%d) for Graphics.DrawTexture. Material=%s, npasses=%d";

// Installs the GUI texture drawing behind Graphics.DrawTexture and the immediate-mode GUI.
void InstallGUITextureDrawing();
