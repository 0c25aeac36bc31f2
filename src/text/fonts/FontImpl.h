#pragma once
// Everything of a font but its four shared fields: the kerning map, the serialized character
// table, the glyph table every query searches, the dynamic font's data, names, fallbacks,
// faces and the packing state of its glyph texture. Main thread.
#include <cstdint>
#include <set>
#include <utility>

#include "core/containers/dynamic_array.h"
#include "core/strings/String.h"
#include "text/fonts/CharacterInfo.h"
#include "text/fonts/Font.h"
#include "text/layout/RichTextFormat.h"

namespace TextRendering
{
struct FontFaceTable;

// A kerning pair: (left character, right character) and the extra advance in font units.
typedef std::pair<std::pair<uint16_t, uint16_t>, float> KerningPair;

// Override flags reported by DropOverrides.
enum FontOverrideFlags : int32_t
{
    kFontSizeOverrideIgnored = 1,
    kFontStyleOverrideIgnored = 2,
};

inline constexpr int32_t kDynamicFontConvertCase = -2;
inline constexpr int32_t kMaxFontRequestSize = 500;

// A cell placed on the current page of the dynamic texture.
struct FontAtlasRect
{
    int32_t x, y, width, height;
};
// A corner where a glyph may go; ordered by x + y, then x.
struct FontAtlasCorner
{
    int32_t x, y;
    bool operator<(const FontAtlasCorner& o) const
    {
        const int64_t a = int64_t(x) + y, b = int64_t(o.x) + o.y;
        return a != b ? a < b : x < o.x;
    }
};

// A rasterized glyph: 8-bit coverage rows (none when the glyph has no pixels or no face has
// the character), its quad and advance in font units.
struct RenderedGlyph
{
    dynamic_array<uint8_t> pixels{kMemFont};
    int32_t width = 0;
    int32_t rows = 0;
    int32_t pitch = 0;
    Rectf vert;
    float advance = 0.0f;
    bool hasBitmap = false;
    bool found = false;
};

class FontImpl
{
public:
    explicit FontImpl(Font& owner);
    ~FontImpl();
    FontImpl(const FontImpl&) = delete;
    FontImpl& operator=(const FontImpl&) = delete;

    // ---- Queries (character codes are UTF-16 units).
    int32_t GetGlyphIndex(uint32_t character) const;
    void DropOverrides(int32_t& size, uint32_t& style, int32_t* overrideFlags) const;
    void GetCharacterInfo(uint32_t character, int32_t size, uint32_t style, float scale, Rectf& uv, Rectf& vert,
                          bool& flipped, int32_t* overrideFlags) const;
    bool HasCharacterInfo(uint32_t character, int32_t size, uint32_t style, float scale);
    // The glyph a request is answered with (after conversions and overrides); null when the
    // table has none. The two queries above and the advance read it.
    const CharacterInfo* FindGlyph(uint32_t character, int32_t size, uint32_t style, float scale, int32_t* overrideFlags) const;
    bool HasCharacter(uint32_t character);
    float GetCharacterAdvance(uint32_t character, int32_t size, uint32_t style, float scale, int32_t* overrideFlags) const;
    int32_t GetCharacterIndexAtWidth(const uint16_t* characters, int32_t count, int32_t size, uint32_t style, float width);
    bool IsDynamic() const { return m_ConvertCase == kDynamicFontConvertCase; }
    // The extra advance of a pair; false when the map has none.
    bool GetKerning(uint16_t left, uint16_t right, float& value) const;

    // ---- Loading.
    void AwakeAfterLoad(int32_t mode);
    void RebuildGlyphTable();
    // Sorts the kerning map by key, keeping the first of equal keys.
    void SortKerningValues();
    // One grid font cell per column and row, as older data describes grid fonts; false (and
    // no cell) for counts below 1 or more than 65536 cells.
    bool AddGridFontCells(int32_t columns, int32_t rows, const dynamic_array<std::pair<int32_t, float>>& kerning);

    // ---- Dynamic fonts (FontDynamic.cpp, FontTexture.cpp).
    void LoadFaceFromMemory();
    bool RequestCharacters(const uint16_t* characters, int32_t count, int32_t size, uint32_t style,
                           const dynamic_array<RichTextFormat>* formats, float scale);
    bool ResetTexture();
    RenderedGlyph RenderGlyph(uint32_t character, int32_t size, uint32_t style, float scale);
    void NotifyTextureRebuilt();
    // The open face of a key from the own table, the fallback fonts' tables or the system
    // fonts (opened into the own table); null when none.
    void* GetFace(const core::string& name, uint32_t style);
    // The face table's own lookup (no loading).
    void* FindOwnFace(const core::string& name, uint32_t style) const;

    // ---- Fields (serialized through the font's routine).
    dynamic_array<KerningPair> m_KerningValues{kMemFont};
    float m_Tracking = 1.0f;
    int32_t m_CharacterSpacing = 0;
    int32_t m_CharacterPadding = 1;
    int32_t m_AsciiStartOffset = 0;
    bool m_UseLegacyBoundsCalculation = false;
    int32_t m_ConvertCase = 0;
    float m_PixelScale = 0.1f;
    dynamic_array<CharacterInfo> m_CharacterRects{kMemFont};
    dynamic_array<CharacterInfo> m_GlyphTable{kMemFont};
    Font& m_Owner;
    dynamic_array<char> m_FontData{kMemFont};
    dynamic_array<core::string> m_FontNames{kMemFont};
    dynamic_array<ObjectReferenceField<Font>> m_FallbackFonts{kMemFont};
    int32_t m_AtlasPage = 0;
    dynamic_array<FontAtlasRect> m_PlacedRects{kMemFont};
    std::set<FontAtlasCorner> m_FreeCorners;
    std::set<FontAtlasCorner>::iterator m_CornerCursor;
    int32_t m_TexWidth = 256;
    int32_t m_TexHeight = 256;
    int32_t m_PageSize = 1;
    uint32_t m_DefaultStyle = 0;
    float m_Ascent = 0.0f;
    float m_Descent = 0.0f;
    int32_t m_FontRenderingMode = 0;
    FontFaceTable* m_Faces = nullptr;

private:
    CharacterInfo* FindGlyphMutable(const CharacterInfo& key);
    bool InsertGlyph(const CharacterInfo& glyph);
    // Texture packing (FontTexture.cpp).
    bool AddCharacterToTexture(uint32_t character, int32_t size, uint32_t style, float scale);
    bool PlaceCell(int32_t width, int32_t height, int32_t& outX, int32_t& outY);
    bool CellFits(int32_t x, int32_t y, int32_t width, int32_t height) const;
    void GrowTexture(int32_t largestSize);
    void ResetPacking();
    // Face search (FontDynamic.cpp).
    void* FindFaceForCharacter(uint32_t style, uint32_t character);
    // Tries each name with the style, then plain; with tryStyleSuffixes a name holding " Bold"
    // or " Italic" is tried again without that text and with the style bit.
    void* FindFaceInNames(const dynamic_array<core::string>& names, uint32_t style, uint32_t character, bool tryStyleSuffixes);
    void* LoadSystemFace(const core::string& name, uint32_t style);
    void ComputeMetricsFromFaces();

    friend class Font;
};

// The current frame counter of the time manager (0 without one).
int32_t GetFontFrameCounter();
} // namespace TextRendering
