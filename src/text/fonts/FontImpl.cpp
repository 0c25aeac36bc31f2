/*
 * Answers glyph, advance and kerning queries for a font and prepares its tables after loading.
 * Serialized cells in m_CharacterRects are copied by RebuildGlyphTable into m_GlyphTable, which
 * stays sorted by glyph key because lookups search it by halving. Requests pass through FindGlyph,
 * which converts the character, settles size and style and then searches, so the queries agree on
 * which glyph answers. Changes to the cells, the font size or the start offset therefore reach
 * queries correctly only after a rebuild, and kerning lookups likewise need SortKerningValues to
 * have run.
 */
#include "text/fonts/FontImpl.h"

#include <algorithm>
#include <cmath>

#include "core/logging/Log.h"
#include "graphics/textures/Texture.h"
#include "player/time/TimeManager.h"
#include "text/fonts/FontFaceTable.h"
#include "text/fonts/FontServices.h"

namespace TextRendering
{
int32_t GetFontFrameCounter()
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetFrameCount() : 0;
}

FontImpl::FontImpl(Font& owner) : m_Owner(owner)
{
    m_Faces = TOLVA_NEW(FontFaceTable, kMemFont)();
    m_CornerCursor = m_FreeCorners.end();
}

FontImpl::~FontImpl()
{
    TOLVA_DELETE(m_Faces, kMemFont);
}

// Turns a character into a table index. With m_ConvertCase 2, capitals use the small letters'
// cells, and with 1 the reverse: in mode 1 with a start offset of 32, 'a' (97) becomes 65 and then
// index 33.
int32_t FontImpl::GetGlyphIndex(uint32_t character) const
{
    int32_t c = int32_t(character);
    if (m_ConvertCase == 2 || m_ConvertCase == 1)
    {
        const uint32_t low = character & 0xFF;
        if (m_ConvertCase == 2 && low >= 'A' && low <= 'Z')
            c += 32;
        else if (m_ConvertCase == 1 && low >= 'a' && low <= 'z')
            c -= 32;
        c = int32_t(int8_t(uint8_t(c & 0xFF)));
    }
    return c - m_AsciiStartOffset;
}

// A static font has one baked size and style, so other requests fall back to them; size 0 means
// the font's own. Flags are added to what the caller passes in, so the caller must initialise
// them. Asking for exactly the font's size is not reported as an override.
void FontImpl::DropOverrides(int32_t& size, uint32_t& style, int32_t* overrideFlags) const
{
    if (IsDynamic())
        return;
    if (size != m_Owner.GetFontSize())
    {
        size = 0;
        if (overrideFlags != nullptr)
            *overrideFlags |= kFontSizeOverrideIgnored;
    }
    if (style != 0)
    {
        style = 0;
        if (overrideFlags != nullptr)
            *overrideFlags |= kFontStyleOverrideIgnored;
    }
}

// Example: a static font of size 16 asked for size 24 reports the ignored size and searches with
// key size 16. The result points into m_GlyphTable, so it must not be kept across an insert or a
// rebuild.
const CharacterInfo* FontImpl::FindGlyph(uint32_t character, int32_t size, uint32_t style, float scale, int32_t* overrideFlags) const
{
    CharacterInfo key;
    key.index = uint32_t(GetGlyphIndex(character));
    if (size == 0)
        size = m_Owner.GetFontSize();
    size = std::min(size, kMaxFontRequestSize);
    DropOverrides(size, style, overrideFlags);
    // A static font's glyphs carry its own size.
    key.size = size == 0 ? m_Owner.GetFontSize() : size;
    key.style = int32_t(style);
    key.scale = scale;
    const CharacterInfo* it = std::lower_bound(m_GlyphTable.begin(), m_GlyphTable.end(), key, GlyphKeyLess);
    if (it == m_GlyphTable.end() || !GlyphKeyEqual(*it, key))
        return nullptr;
    return it;
}

CharacterInfo* FontImpl::FindGlyphMutable(const CharacterInfo& key)
{
    CharacterInfo* it = std::lower_bound(m_GlyphTable.begin(), m_GlyphTable.end(), key, GlyphKeyLess);
    return it != m_GlyphTable.end() && GlyphKeyEqual(*it, key) ? it : nullptr;
}

// Inserts at the sorted position, which the binary searches depend on. If the key exists, the
// earlier glyph stays and false is returned.
bool FontImpl::InsertGlyph(const CharacterInfo& glyph)
{
    CharacterInfo* it = std::lower_bound(m_GlyphTable.begin(), m_GlyphTable.end(), glyph, GlyphKeyLess);
    if (it != m_GlyphTable.end() && GlyphKeyEqual(*it, glyph))
        return false;
    m_GlyphTable.insert(it, glyph);
    return true;
}

void FontImpl::GetCharacterInfo(uint32_t character, int32_t size, uint32_t style, float scale, Rectf& uv, Rectf& vert,
                                bool& flipped, int32_t* overrideFlags) const
{
    const CharacterInfo* glyph = FindGlyph(character, size, style, scale, overrideFlags);
    if (glyph == nullptr)
    {
        uv = Rectf();
        vert = Rectf();
        flipped = false;
        return;
    }
    uv = glyph->uv;
    vert = glyph->vert;
    flipped = glyph->flipped;
}

bool FontImpl::HasCharacterInfo(uint32_t character, int32_t size, uint32_t style, float scale)
{
    const CharacterInfo* glyph = FindGlyph(character, size, style, scale, nullptr);
    if (glyph == nullptr)
        return false;
    // A successful check also marks the glyph as used in this frame; GetCharacterInfo and
    // GetCharacterAdvance do not.
    const_cast<CharacterInfo*>(glyph)->lastUsedFrame = GetFontFrameCounter();
    return true;
}

bool FontImpl::HasCharacter(uint32_t character)
{
    // For a dynamic font no face is consulted: any code from the space upwards counts as present,
    // so true does not promise that a glyph can be rendered.
    if (IsDynamic())
        return character >= 32;
    return HasCharacterInfo(character, 0, 0, 1.0f);
}

float FontImpl::GetCharacterAdvance(uint32_t character, int32_t size, uint32_t style, float scale, int32_t* overrideFlags) const
{
    const CharacterInfo* glyph = FindGlyph(character, size, style, scale, overrideFlags);
    return glyph != nullptr ? glyph->advance * m_Tracking : 0.0f;
}

int32_t FontImpl::GetCharacterIndexAtWidth(const uint16_t* characters, int32_t count, int32_t size, uint32_t style, float width)
{
    RequestCharacters(characters, count, 0, 0, nullptr, 1.0f);
    float sum = 0.0f;
    for (int32_t i = 0; i < count; ++i)
    {
        const float advance = GetCharacterAdvance(characters[i], size, style, 1.0f, nullptr);
        // A missing glyph reports an advance of 0, so -1 tells the caller that the text could not
        // be measured.
        if (advance == 0.0f)
            return -1;
        sum += advance;
        // The comparison is strict, so a character that ends exactly at the width still fits:
        // advances 5, 5, 5 with width 10 return 2.
        if (sum > width)
            return i;
    }
    return count;
}

bool FontImpl::GetKerning(uint16_t left, uint16_t right, float& value) const
{
    const std::pair<uint16_t, uint16_t> key(left, right);
    const KerningPair* it = std::lower_bound(m_KerningValues.begin(), m_KerningValues.end(), key,
                                             [](const KerningPair& p, const std::pair<uint16_t, uint16_t>& k) { return p.first < k; });
    if (it == m_KerningValues.end() || it->first != key)
        return false;
    value = it->second;
    return true;
}

void FontImpl::SortKerningValues()
{
    // The sort must be stable: std::unique keeps the first of equal neighbours, and only a stable
    // sort makes that the pair loaded first.
    std::stable_sort(m_KerningValues.begin(), m_KerningValues.end(),
                     [](const KerningPair& a, const KerningPair& b) { return a.first < b.first; });
    KerningPair* end = std::unique(m_KerningValues.begin(), m_KerningValues.end(),
                                   [](const KerningPair& a, const KerningPair& b) { return a.first == b.first; });
    m_KerningValues.resize(size_t(end - m_KerningValues.begin()));
}

bool FontImpl::AddGridFontCells(int32_t columns, int32_t rows, const dynamic_array<std::pair<int32_t, float>>& kerning)
{
    // Counts come from files: no division by zero and no runaway tables.
    if (columns < 1 || rows < 1 || int64_t(columns) * int64_t(rows) > 65536)
    {
        LogMessageFormat(kLogError, __LINE__, "Font grid of %d x %d cells is not valid", columns, rows);
        return false;
    }
    const int32_t cells = columns * rows;
    for (int32_t i = 0; i < cells; ++i)
    {
        CharacterInfo info;
        info.index = uint32_t(i);
        const int16_t c = int16_t(i % columns);
        const int16_t r = int16_t(i / columns);
        // Row 0 is at the top of the texture while v grows upwards. With 16 columns and 8 rows,
        // cell 17 is column 1, row 1, and gets x 0.0625, y 0.75, width 0.0625 and height 0.125.
        info.uv = Rectf(float(c) / float(columns), 1.0f - float(r + 1) / float(rows), 1.0f / float(columns), 1.0f / float(rows));
        info.vert = Rectf(0.0f, 0.0f, 1.0f, -1.0f);
        info.advance = 1.0f;
        // These entries pair a character code with its whole advance, so m_AsciiStartOffset must
        // be set before this call. The last entry for a character wins.
        for (const std::pair<int32_t, float>& pair : kerning)
            if (pair.first - m_AsciiStartOffset == i)
                info.advance = pair.second;
        m_CharacterRects.push_back(info);
    }
    return true;
}

void FontImpl::RebuildGlyphTable()
{
    m_GlyphTable.clear();
    for (size_t i = 0; i < m_CharacterRects.size(); ++i)
    {
        CharacterInfo info = m_CharacterRects[i];
        // An index of -1 means the cell's position is its index. Together with size 0 becoming the
        // font's size, this gives cells the same keys FindGlyph builds. Only the copy changes, not
        // the serialized cell.
        if (info.index == uint32_t(-1))
            info.index = uint32_t(i);
        if (info.size == 0)
            info.size = m_Owner.GetFontSize();
        InsertGlyph(info);
    }
}

void FontImpl::AwakeAfterLoad(int32_t mode)
{
    // Older grid fonts keep a negative column count as their pixel scale.
    if (m_PixelScale < 0.0f)
    {
        float scale = 1.0f;
        const Object* texture = PPtrToObject(m_Owner.GetTextureInstanceID());
        if (texture != nullptr && texture->Is<Texture>())
        {
            const int32_t width = static_cast<const Texture*>(texture)->GetDataWidth();
            // A stored -16 with a texture 256 wide gives scale 0.0625, so quads become 16 units
            // wide and an advance of 1 becomes 16. Without a usable texture the scale stays 1.
            if (width > 0)
                scale = -m_PixelScale / float(width);
        }
        // The stored value is now positive, so a later call does not convert the cells a second
        // time.
        m_PixelScale = scale;
        for (CharacterInfo& info : m_CharacterRects)
        {
            info.vert = Rectf(0.0f, 0.0f, 1.0f / scale, -1.0f / scale);
            info.advance = info.advance / scale;
        }
        m_Owner.SetLineSpacing(m_Owner.GetLineSpacing() / scale);
    }
    // Has to follow the conversion above, since the glyph table receives copies of the cells.
    RebuildGlyphTable();
    if (IsDynamic())
    {
        if (m_FontNames.empty())
        {
            LogMessage("Font does not contain font names!", 0, "", __LINE__, kLogError, m_Owner.GetInstanceID());
            // Faces are searched by name, so a dynamic font needs at least one entry to start
            // from.
            m_FontNames.push_back(core::string("Arial", kMemFont));
        }
        LoadFaceFromMemory();
        ResetTexture();
        // Listeners are told only once the face is loaded and the texture reset. Mode 0 both
        // notifies here and regenerates the text meshes below; for other modes bit 0 picks one of
        // the two.
        if (mode == 0 || (mode & 1) != 0)
            NotifyTextureRebuilt();
    }
    if ((mode & 1) == 0)
        RegenerateTextMeshes();
}

void FontImpl::NotifyTextureRebuilt()
{
    GetTextScriptingCalls().InvokeFontTextureRebuilt(m_Owner);
}
} // namespace TextRendering
