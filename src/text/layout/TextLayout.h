#pragma once
// TextLayout: a UTF-16 string laid out in a font as quads (four vertices per character),
// triangle indices per material, cursor positions, widths and sizes per character and one
// record per line. Rich-text tags, word wrapping, tab stops, alignment, line spacing, the cut
// at the bottom of the extents, kerning and pixel snapping. Coordinates start at the first
// line's top, x to the right and y downwards; the caller places the result. One layout
// serves one generation and lives on the stack.
#include <cstdint>

#include "core/containers/dynamic_array.h"
#include "core/math/Color.h"
#include "core/math/Rectf.h"
#include "core/math/Vector2f.h"
#include "text/fonts/CharacterInfo.h"
#include "text/layout/RichTextFormat.h"
#include "text/layout/UIVertex.h"

namespace TextRendering
{
class FontImpl;
}

inline constexpr int32_t kMaxTextLayoutMaterials = 8;

struct TextLayoutSettings
{
    ColorRGBA32 color{255, 255, 255, 255};
    int32_t size = 0;
    float extentsWidth = 0.0f;
    float extentsHeight = 0.0f;
    bool richText = false;
    uint32_t style = 0;
    float scaleFactor = 1.0f;
    float lineSpacing = 1.0f;
    float snapScale = 1.0f;
    float sizeFactor = 1.0f;
    // 0 left, 1 centre, 2 right.
    int32_t alignment = 0;
    int32_t tabSize = 4;
    bool pixelCorrect = false;
    bool keepOutOfBoundsLines = false;
    bool alignByGeometry = false;
};

struct TextLayoutLine
{
    int32_t firstCharacter;
    int32_t height;
    float topY;
    float leading;
};

struct TextFormat
{
    uint32_t style;
    ColorRGBA32 color;
    int32_t size;
    int32_t material;
};

class TextLayout
{
public:
    // The output buffer holds 4 x (length + 1) vertices (the caller sizes it).
    TextLayout(const uint16_t* text, int32_t length, TextRendering::FontImpl& font, const TextLayoutSettings& settings,
               dynamic_array<UIVertex>& output);

    void Prepare();
    // True when everything fitted; the outputs hold the result either way. Error flags are
    // the font's override flags (bit 0 size, bit 1 style).
    bool Generate(int32_t& errorFlags);
    Rectf GetBounds() const;

    int32_t GetVertexCount() const { return m_VertexCursor; }
    int32_t GetCharacterCount() const { return m_CharacterCount; }
    int32_t GetMaterialCount() const { return m_MaterialCount; }
    int32_t GetPixelSize() const { return m_PixelSize; }
    float GetTabWidth() const { return float(m_TabWidth); }
    const dynamic_array<uint16_t>& GetIndices(int32_t material) const { return m_Indices[material]; }
    const dynamic_array<Vector2f>& GetPositions() const { return m_Positions; }
    const dynamic_array<float>& GetWidths() const { return m_Widths; }
    const dynamic_array<float>& GetSizes() const { return m_Sizes; }
    const dynamic_array<TextLayoutLine>& GetLines() const { return m_Lines; }
    const dynamic_array<RichTextFormat>& GetFormats() const { return m_Formats; }

private:
    float Snap(float v) const { return m_PixelCorrect ? SnapAlways(v) : v; }
    float SnapAlways(float v) const;
    // The font's glyph for a character at a size and style, remembered for the generation
    // (the glyph table does not change once the characters are requested).
    const TextRendering::CharacterInfo* LookupGlyph(uint16_t character, int32_t size, uint32_t style, int32_t& errorFlags);
    // False when an opening quad failed its wrap (the generation stops).
    bool ApplyFormats(int32_t& index, int32_t& errorFlags);
    bool AddCharacter(int32_t index, uint16_t character, int32_t& errorFlags);
    void AddSpace(int32_t index);
    bool AddTab(int32_t index);
    bool NewLine(int32_t index);
    bool EmitQuad(int32_t& index, const RichTextFormat& format);
    bool WrapLine(int32_t index);
    void AlignLine(int32_t first, int32_t last, int32_t end);
    bool FinishLine(int32_t first, int32_t end);
    void MoveCharacters(int32_t first, int32_t end, float dx, float dy);
    void EmptyQuad(int32_t index);
    void SetQuad(int32_t index, float x0, float y0, float x1, float y1, const Rectf& uv, bool flipped, ColorRGBA32 color);
    float ScaledMetric(float value, int32_t size) const;
    void AddIndices(int32_t index, int32_t material);

    dynamic_array<RichTextFormat> m_Formats;
    dynamic_array<uint16_t> m_Indices[kMaxTextLayoutMaterials];
    dynamic_array<UIVertex>& m_Output;
    TextRendering::FontImpl& m_Font;
    int32_t m_PixelSize;
    float m_ScaleFactor;
    const uint16_t* m_Text;
    int32_t m_Length;
    int32_t m_Alignment;
    float m_ExtentsWidth, m_ExtentsHeight;
    bool m_RichText, m_PixelCorrect, m_KeepOutOfBoundsLines, m_AlignByGeometry;
    uint32_t m_Style;
    int32_t m_TabSize;
    int32_t m_TabWidth = 1;
    float m_LineSpacing;
    float m_SizeFactor;
    float m_SnapScale;
    size_t m_FormatCursor = 0;
    int32_t m_PreviousCharacter = -1;
    int32_t m_WordStart = 0, m_LineStart = 0, m_LastWordEnd = 0, m_CharacterCount = 0, m_MaterialCount = 1;
    float m_MinY, m_MaxY = 0.0f;
    float m_PreviousDescent = 0.0f, m_LineWidth = 0.0f, m_WordWidth = 0.0f, m_WordStartX = 0.0f;
    int32_t m_BreakCount = 0;
    float m_WidestLine = 0.0f;
    float m_PenX = 0.0f, m_PenY = 0.0f, m_PenZ = 0.0f;
    dynamic_array<TextFormat> m_FormatStack;
    bool m_Success = true;
    dynamic_array<Vector2f> m_Positions;
    dynamic_array<float> m_Widths;
    dynamic_array<float> m_Sizes;
    dynamic_array<TextLayoutLine> m_Lines;
    int32_t m_VertexCursor = 0;
    // Texel size of the font's texture, for the half-texel grow of unpadded glyphs.
    float m_TexelWidth = 0.0f, m_TexelHeight = 0.0f;
    struct GlyphMemo
    {
        const TextRendering::CharacterInfo* glyph;
        int32_t size;
        uint32_t style;
        int32_t flags;
        uint16_t character;
        bool valid;
    };
    static constexpr int32_t kGlyphMemoSize = 256;
    GlyphMemo m_GlyphMemo[kGlyphMemoSize];
    // The font's ascent at the size last asked for.
    int32_t m_AscentSize = INT32_MIN;
    float m_ScaledAscent = 0.0f;
};
