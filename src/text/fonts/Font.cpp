/*
 * Moves a font between its stored form and memory, and converts older layouts to the current one
 * while reading. Font keeps only a few fields itself; most belong to the FontImpl it owns, which
 * Transfer fills directly and AwakeAfterLoad then completes. One Transfer body serves reading,
 * writing and converting, so the order of its calls is the stored layout and compile-time branches
 * hold what applies to one direction only. DereferenceFont stands apart and resolves an instance
 * ID to a font.
 */
#include "text/fonts/Font.h"

#include <cmath>
#include <cstdint>

#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "objects/transfer/ObjectTransfer.h"
#include "shaders/material/Material.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "text/fonts/FontImpl.h"
#include "text/fonts/FontSystem.h"

namespace TextRendering
{
template<class TransferFunction>
void CharacterInfo::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(index, "index");
    transfer.Transfer(uv, "uv");
    transfer.Transfer(vert, "vert");
    transfer.Transfer(advance, "advance");
    transfer.Transfer(flipped, "flipped");
    // The flag before this is a single byte, so padding is needed for the next record to start on
    // its boundary.
    transfer.Align();
    // Records older than version 2 advanced by the width of their quad.
    if constexpr (TransferFunction::kIsConverting)
    {
        // The quad has already been read at this point, so its width can replace whatever advance
        // the old record held.
        if (transfer.IsOldVersion(1))
            advance = vert.width;
    }
}

// Converts without ever casting a float that int32_t cannot hold, which C++ leaves undefined. NaN
// and infinities give 0, values too large or too small are clamped, and the rest is truncated:
// 13.9 gives 13 and -13.9 gives -13.
int32_t FontSizeFromStoredFloat(float stored)
{
    if (!std::isfinite(stored))
        return 0;
    // As a float this constant rounds up to 2147483648, so the test catches exactly the values
    // from 2^31 upwards.
    if (stored >= 2147483647.0f)
        return INT32_MAX;
    if (stored <= -2147483648.0f)
        return INT32_MIN;
    return int32_t(stored);
}

Font::Font(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode)
{
    // The implementation keeps to this font's lifetime; other methods use m_Impl without a null
    // check, so it must exist from here until the destructor.
    m_Impl = TOLVA_NEW(FontImpl, label)(*this);
}

Font::~Font()
{
    TOLVA_DELETE(m_Impl, GetMemoryLabel());
}

void Font::Reset()
{
    Super::Reset();
    m_Impl->m_Tracking = 1.0f;
    m_Impl->m_AsciiStartOffset = 0;
    m_Impl->m_ConvertCase = 0;
    m_LineSpacing = 0.1f;
}

void Font::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    // Has to run after the fields are transferred, since a converted grid font still carries its
    // column count in the pixel scale until then.
    m_Impl->AwakeAfterLoad(int32_t(mode));
}

// Prefers the font's own texture and falls back to the _MainTex of its default material. An ID
// whose object cannot be found counts as no texture, and 0 means that neither source has one.
int32_t Font::GetTextureInstanceID() const
{
    if (m_Texture.GetInstanceID() != 0 && PPtrToObject(m_Texture.GetInstanceID()) != nullptr)
        return m_Texture.GetInstanceID();
    Object* material = PPtrToObject(m_DefaultMaterial.GetInstanceID());
    if (material != nullptr && material->Is<Material>())
    {
        const int32_t mainTex = GetPropertyID("_MainTex");
        if (Object* texture = mainTex != -1 ? static_cast<Material*>(material)->GetTexture(mainTex) : nullptr)
            return texture->GetInstanceID();
    }
    return 0;
}

template<class TransferFunction>
void Font::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kFontSerializeVersion);
    FontImpl& impl = *m_Impl;
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
    // Stored as a float; read back by truncation.
    float fontSize = float(m_FontSize);
    transfer.Transfer(fontSize, "m_FontSize", 1);
    if constexpr (TransferFunction::kIsReading)
        m_FontSize = FontSizeFromStoredFloat(fontSize);
    transfer.Transfer(m_Texture, "m_Texture", 1);
    transfer.Align();
    transfer.Transfer(impl.m_AsciiStartOffset, "m_AsciiStartOffset");
    transfer.Transfer(impl.m_Tracking, "m_Tracking");
    transfer.Transfer(impl.m_CharacterSpacing, "m_CharacterSpacing");
    transfer.Transfer(impl.m_CharacterPadding, "m_CharacterPadding");
    transfer.Transfer(impl.m_ConvertCase, "m_ConvertCase");

    // A dynamic font's characters belong to its current texture: never written, and what a
    // file holds is dropped.
    if constexpr (TransferFunction::kIsWriting)
    {
        if (impl.IsDynamic())
        {
            // An empty array is transferred instead of skipping the field, so the stored layout is
            // the same for both kinds of font.
            dynamic_array<CharacterInfo> none(kMemTempAlloc);
            TransferAlignedArray(transfer, none, "m_CharacterRects");
        }
        else
        {
            TransferAlignedArray(transfer, impl.m_CharacterRects, "m_CharacterRects");
        }
    }
    else
    {
        // The array is transferred even when a dynamic font drops it afterwards, because the
        // fields that follow come after it in the data.
        TransferAlignedArray(transfer, impl.m_CharacterRects, "m_CharacterRects");
        if constexpr (TransferFunction::kIsReading)
        {
            if (impl.IsDynamic())
                impl.m_CharacterRects.clear();
        }
    }

    // Grid fonts of version 3 and older describe their cells by column and row counts.
    int32_t version = kFontSerializeVersion;
    int32_t gridColumns = 0;
    if constexpr (TransferFunction::kIsConverting)
    {
        // Ends as the old version the data matches, or stays at the current one if none does,
        // which switches off the branches for old layouts below.
        for (int32_t v = 1; v < kFontSerializeVersion; ++v)
            if (transfer.IsOldVersion(v))
                version = v;
        if (version <= 3)
        {
            bool gridFont = false;
            transfer.Transfer(gridFont, "m_GridFont");
            if (gridFont)
            {
                int32_t columns = 0, rows = 0;
                transfer.Transfer(columns, "m_FontCountX");
                transfer.Transfer(rows, "m_FontCountY");
                dynamic_array<std::pair<int32_t, float>> kerning(kMemTempAlloc);
                transfer.Transfer(kerning, "m_PerCharacterKerning");
                // The column count is kept only when the cells were really added; otherwise it
                // stays 0 and the stored pixel scale is left as read.
                if (impl.AddGridFontCells(columns, rows, kerning))
                    gridColumns = columns;
            }
        }
    }

    TransferAsMap(transfer, impl.m_KerningValues, "m_KerningValues", 1);
    if constexpr (TransferFunction::kIsReading)
        impl.SortKerningValues();
    transfer.Transfer(impl.m_PixelScale, "m_PixelScale", 1);
    transfer.Align();
    TransferAlignedArray(transfer, impl.m_FontData, "m_FontData", 1);
    transfer.Align();
    transfer.Transfer(impl.m_Ascent, "m_Ascent", 1);
    // Data older than version 5 has no descent, so it is not asked for here and is derived once
    // the other fields are known.
    if (version >= 5)
        transfer.Transfer(impl.m_Descent, "m_Descent", 1);
    transfer.Transfer(impl.m_DefaultStyle, "m_DefaultStyle", 1);
    TransferAlignedArray(transfer, impl.m_FontNames, "m_FontNames", 1);
    TransferAlignedArray(transfer, impl.m_FallbackFonts, "m_FallbackFonts", 1);
    transfer.Align();
    transfer.Transfer(impl.m_FontRenderingMode, "m_FontRenderingMode");
    transfer.Transfer(impl.m_UseLegacyBoundsCalculation, "m_UseLegacyBoundsCalculation", 1);

    // These steps wait until all fields are in: the m_PixelScale transfer above would overwrite a
    // column count set earlier. A grid of 16 columns leaves -16.
    if constexpr (TransferFunction::kIsConverting)
    {
        // The grid's column count stands as a negative pixel scale until the font awakes.
        if (gridColumns > 0)
            impl.m_PixelScale = -float(gridColumns);
        // Must precede the descent, which uses the raised value. For version 1 with ascent 12 and
        // stored spacing 13, the spacing becomes 14 and the descent 12 - 14 = -2.
        if (version == 1)
            m_LineSpacing += 1.0f;
        if (version <= 4)
            impl.m_Descent = impl.m_Ascent - m_LineSpacing;
    }
}

TOLVA_IMPLEMENT_OBJECT_TRANSFER(Font)

void Font::RegisterClass()
{
    ObjectClassDescription description{"Font", "TextRendering", kFontClassID, false, false,
                                       &InitializeFontSystem, nullptr, &CleanupFontSystem};
    RegisterObjectClass<Font>(description);
}
} // namespace TextRendering

// Looks among loaded objects first and turns to the loading lookup only if that finds nothing. ID
// 0, an unknown ID and an object that is not a font all give null, so callers have to check the
// result.
TextRendering::Font* DereferenceFont(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    Object* object = InstanceIDToLoadedObject(instanceID);
    if (object == nullptr)
        object = InstanceIDToObjectLoading(instanceID);
    return object != nullptr && object->Is<TextRendering::Font>() ? static_cast<TextRendering::Font*>(object) : nullptr;
}
