#pragma once
// TextRenderingPrivate::TextMesh (class 102): text as a mesh in the scene. It owns a runtime
// mesh that it fills from a cached text mesh scaled into world units (y up) and hands to the
// MeshRenderer of its game object, which draws it like any mesh. It regenerates after loading
// or activation and whenever a dynamic font's texture is rebuilt. Main thread only.
#include <cstdint>

#include "core/math/Color.h"
#include "core/strings/String.h"
#include "objects/gameobject/Component.h"
#include "objects/transfer/ObjectReferenceField.h"
#include "text/fonts/Font.h"

class Mesh;

inline constexpr int32_t kTextMeshClassID = 102;

namespace TextRenderingPrivate
{
class TextMesh : public Tolva::Component
{
    TOLVA_DECLARE_OBJECT_CLASS(TextMesh, Tolva::Component)
public:
    TextMesh(MemLabelId label, ObjectCreationMode mode);
    ~TextMesh() override;

    void MainThreadCleanup() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void Reset() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The owned mesh, made on first use.
    Mesh* GetMesh();
    // The font, else the built-in "Arial.ttf"; null when neither resolves.
    TextRendering::Font* GetFont() const;
    // With an active game object and a MeshRenderer: gives the renderer the mesh, and the
    // font's material when its first slot is empty.
    void SetupRenderer();
    // Regenerates the owned mesh and gives it to the MeshRenderer.
    void ApplyToMesh();

    const core::string& GetText() const { return m_Text; }
    void SetText(const char* text) { m_Text = text; }
    int32_t GetFontInstanceID() const { return m_Font.GetInstanceID(); }
    void SetFontInstanceID(int32_t id) { m_Font.SetInstanceID(id); }
    float m_OffsetZ = 0.0f;
    int16_t m_Alignment = 0;
    int16_t m_Anchor = 0;
    float m_CharacterSize = 1.0f;
    float m_LineSpacing = 1.0f;
    float m_TabSize = 4.0f;
    int32_t m_FontSize = 0;
    int32_t m_FontStyle = 0;
    ColorRGBA32 m_Color{255, 255, 255, 255};
    bool m_RichText = true;

private:
    // Gives the renderer the owned mesh when there is one.
    void AssignMeshToRenderer();

    core::string m_Text;
    ObjectReferenceField<TextRendering::Font> m_Font;
    Mesh* m_Mesh = nullptr;
    int32_t m_MeshID = 0;
};

// Regenerates every loaded TextMesh.
void RegenerateAllTextMeshes();
} // namespace TextRenderingPrivate
