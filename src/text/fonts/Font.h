#pragma once
// TextRendering::Font (class ID 128): a font asset. A static font is a table of character
// rectangles into a texture baked with the asset; a dynamic font (m_ConvertCase -2) keeps
// the bytes of a font file and renders glyphs on demand into a texture it owns. Everything
// but the four fields every font shares lives in FontImpl.
#include <cstdint>

#include "objects/base/NamedObject.h"
#include "objects/transfer/ObjectReferenceField.h"

namespace TextRendering
{
class Font;
class FontImpl;
}

inline constexpr int32_t kFontClassID = 128;
inline constexpr int32_t kFontSerializeVersion = 5;

template<> inline const char* ObjectReferenceField<TextRendering::Font>::GetTypeString() { return "PPtr<Font>"; }

namespace TextRendering
{
// The font's two references in their stored type names.
struct FontMaterialReference : ObjectReference
{
    static const char* GetTypeString() { return "PPtr<Material>"; }
};
struct FontTextureReference : ObjectReference
{
    static const char* GetTypeString() { return "PPtr<Texture>"; }
};
} // namespace TextRendering

namespace TextRendering
{
class Font : public NamedObject
{
    TOLVA_DECLARE_OBJECT_CLASS(Font, NamedObject)
public:
    Font(MemLabelId label, ObjectCreationMode mode);
    ~Font() override;

    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void Reset() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    FontImpl& GetImpl() { return *m_Impl; }
    const FontImpl& GetImpl() const { return *m_Impl; }

    // Instance ID of m_Texture when it resolves, else of the default material's "_MainTex"
    // when that resolves, else 0.
    int32_t GetTextureInstanceID() const;

    float GetLineSpacing() const { return m_LineSpacing; }
    void SetLineSpacing(float spacing) { m_LineSpacing = spacing; }
    int32_t GetFontSize() const { return m_FontSize; }
    void SetFontSize(int32_t size) { m_FontSize = size; }
    int32_t GetDefaultMaterialInstanceID() const { return m_DefaultMaterial.GetInstanceID(); }
    void SetDefaultMaterialInstanceID(int32_t id) { m_DefaultMaterial.SetInstanceID(id); }
    int32_t GetTextureReferenceInstanceID() const { return m_Texture.GetInstanceID(); }
    void SetTextureReferenceInstanceID(int32_t id) { m_Texture.SetInstanceID(id); }

private:
    float m_LineSpacing = 0.0f;
    int32_t m_FontSize = 0;
    FontMaterialReference m_DefaultMaterial;
    FontTextureReference m_Texture;
    FontImpl* m_Impl = nullptr;
};

// A stored font size: read from a float by truncation; a value that is not finite is 0 and
// others saturate to the int32 range.
int32_t FontSizeFromStoredFloat(float stored);
} // namespace TextRendering

// Fonts are dereferenced by instance ID: 0 gives null, else the loaded object or the one
// loaded now.
TextRendering::Font* DereferenceFont(int32_t instanceID);
