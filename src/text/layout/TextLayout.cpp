/*
 * Lays out a text as one quad per character, wrapped, aligned and sorted into an index list per
 * material. Prepare comes first: it parses the tags, requests the glyphs, sizes the arrays and
 * resets the pen. Generate then walks the text once and writes characters on the baseline of the
 * line before; when a line ends it is aligned and moved down as a whole, and a wrapped word is
 * carried over. Quads, positions, widths and sizes share the character index, tags included, so
 * character n owns vertices 4n to 4n + 3. GetBounds reads what the finished lines have gathered.
 */
#include "text/layout/TextLayout.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "core/logging/Log.h"
#include "graphics/textures/Texture.h"
#include "objects/base/Object.h"
#include "text/fonts/FontImpl.h"

namespace
{
// A float that saturates at the int32 range (not finite gives 0).
int32_t SaturatingInt(double value)
{
    if (!std::isfinite(value))
        return 0;
    if (value >= 2147483647.0)
        return INT32_MAX;
    if (value <= -2147483648.0)
        return INT32_MIN;
    return int32_t(value);
}
} // namespace

TextLayout::TextLayout(const uint16_t* text, int32_t length, TextRendering::FontImpl& font, const TextLayoutSettings& settings,
                       dynamic_array<UIVertex>& output)
    : m_Formats(kMemTempAlloc), m_Output(output), m_Font(font), m_ScaleFactor(settings.scaleFactor), m_Text(text),
      m_Length(std::max(length, 0)), m_Alignment(settings.alignment), m_ExtentsWidth(settings.extentsWidth),
      m_ExtentsHeight(settings.extentsHeight), m_RichText(settings.richText), m_PixelCorrect(settings.pixelCorrect),
      m_KeepOutOfBoundsLines(settings.keepOutOfBoundsLines), m_AlignByGeometry(settings.alignByGeometry), m_Style(settings.style),
      m_TabSize(settings.tabSize), m_LineSpacing(settings.lineSpacing), m_SizeFactor(settings.sizeFactor),
      m_SnapScale(settings.snapScale), m_MinY(FLT_MAX), m_FormatStack(kMemTempAlloc), m_Positions(kMemTempAlloc),
      m_Widths(kMemTempAlloc), m_Sizes(kMemTempAlloc), m_Lines(kMemTempAlloc)
{
    for (dynamic_array<uint16_t>& indices : m_Indices)
        indices.set_memory_label(kMemTempAlloc);
    // Size 0 stands for the font's own size.
    const int32_t size = settings.size == 0 ? font.m_Owner.GetFontSize() : settings.size;
    // The conversion cuts off the fraction, so adding 0.5 rounds: size 13 with factor 0.5 gives
    // 6.5 and then 7.
    m_PixelSize = SaturatingInt(double(size) * double(m_SizeFactor) + 0.5);
    // The base format. Closing tags do not remove it, so back() is valid throughout the layout.
    m_FormatStack.push_back(TextFormat{m_Style, settings.color, m_PixelSize, 0});
}

float TextLayout::SnapAlways(float v) const
{
    // Rounds to steps of 1 / m_SnapScale: with a scale of 2, 3.3 becomes floor(7.1) / 2 = 3.5.
    return std::floor(v * m_SnapScale + 0.5f) / m_SnapScale;
}

inline __attribute__((always_inline)) const TextRendering::CharacterInfo* TextLayout::LookupGlyph(uint16_t character, int32_t size, uint32_t style, int32_t& errorFlags)
{
    // Each key has one slot, and a colliding key simply replaces it. The mask reaches every slot
    // only when kGlyphMemoSize is a power of two.
    GlyphMemo& memo = m_GlyphMemo[(character ^ uint32_t(size) * 31u ^ style * 7u) & (kGlyphMemoSize - 1)];
    if (!memo.valid || memo.character != character || memo.size != size || memo.style != style)
    {
        memo.flags = 0;
        memo.glyph = m_Font.FindGlyph(character, size, style, m_SnapScale, &memo.flags);
        memo.character = character;
        memo.size = size;
        memo.style = style;
        memo.valid = true;
    }
    // The flags are stored with the glyph, so a hit reports the same errors as the first lookup. A
    // null glyph is remembered too.
    errorFlags |= memo.flags;
    return memo.glyph;
}

void TextLayout::Prepare()
{
    if (m_RichText)
        ParseRichTextFormats(m_Text, m_Length, m_Formats);
    m_MaterialCount = 1;
    for (RichTextFormat& format : m_Formats)
    {
        if ((format.flags & kRichTextClosing) != 0)
            continue;
        // Sizes in tags become pixel sizes here, before the font sees the formats, so glyphs are
        // requested at the sizes the layout looks up. A size of 0 takes the base size of the text.
        if (format.flags & kRichTextSize)
            format.size = format.size != 0 ? SaturatingInt(double(format.size) * m_ScaleFactor * m_SizeFactor)
                                           : SaturatingInt(double(m_PixelSize) * m_ScaleFactor);
        if (format.flags & (kRichTextMaterial | kRichTextQuad))
        {
            // As an unsigned number a negative material is very large, so one comparison catches
            // both ends of the range.
            if (uint32_t(format.material) > 7)
            {
                LogMessageFormat(kLogWarning, __LINE__, "Only %d materials are allowed per TextMesh.", kMaxTextLayoutMaterials);
                format.material = 0;
            }
            m_MaterialCount = std::max(m_MaterialCount, format.material + 1);
        }
    }
    // Closing entries of quads carry the same values.
    for (size_t i = 1; i < m_Formats.size(); ++i)
        if ((m_Formats[i].flags & kRichTextClosing) && m_Formats[i].length == 0 && (m_Formats[i].flags & kRichTextQuad))
        {
            // The parser puts this record directly after its quad, so i - 1 is the opening with
            // the values adjusted above.
            m_Formats[i].size = m_Formats[i - 1].size;
            m_Formats[i].material = m_Formats[i - 1].material;
        }

    // Immediate destruction stays disabled while the font takes the requests; the caller's
    // restrictions are put back afterwards.
    const uint32_t restrictions = SetExecutionRestrictions(GetExecutionRestrictions() | kDisableImmediateDestruction);
    const uint16_t space = ' ';
    // The space is requested on its own, since the text may contain none and the tab width below
    // is measured from it.
    m_Font.RequestCharacters(&space, 1, m_PixelSize, m_Style, nullptr, m_SnapScale);
    m_Font.RequestCharacters(m_Text, m_Length, m_PixelSize, m_Style, &m_Formats, m_SnapScale);
    SetExecutionRestrictions(restrictions);

    const float spaceAdvance = m_Font.GetCharacterAdvance(' ', m_PixelSize, m_Style, m_SnapScale, nullptr);
    // A tab size of 4 and a space 5 wide give stops every 20 units. Without a space advance, each
    // tab unit counts as 4, which gives 16.
    const double tab = spaceAdvance != 0.0f ? double(m_TabSize) * spaceAdvance : 4.0 * double(m_TabSize);
    // A tab size of 0 would put every stop at floor(x / 0).
    m_TabWidth = std::max(SaturatingInt(tab), 1);

    m_MinY = FLT_MAX;
    m_PreviousDescent = 0.0f;
    m_PenX = m_PenY = m_PenZ = 0.0f;
    // One quad is set aside for the closing line break: 44 vertices leave room for (44 - 4) / 4 =
    // 10 characters. An empty output gives a negative number, which becomes 0.
    const int64_t capacity = (int64_t(m_Output.size()) - 4) / 4;
    m_CharacterCount = int32_t(std::max<int64_t>(0, std::min<int64_t>(m_Length, capacity)));
    // Vertex indices have 16 bits. 16382 characters need 65532 vertices with the closing quad; one
    // more would need 65536.
    if (4 * int64_t(m_CharacterCount) + 4 > 65535)
    {
        LogMessage("String too long for TextMeshGenerator. Cutting off characters.", 0, "", __LINE__, kLogError);
        m_CharacterCount = 16382;
    }
    if (m_Output.size() < size_t(m_CharacterCount + 1) * 4)
        m_Output.resize_initialized(size_t(m_CharacterCount + 1) * 4);
    m_Positions.resize_initialized(size_t(m_CharacterCount) + 1);
    m_Widths.resize_initialized(size_t(m_CharacterCount) + 1);
    m_Sizes.resize_initialized(size_t(m_CharacterCount) + 1);
    m_VertexCursor = 0;
    m_Success = true;
    m_Indices[0].reserve(size_t(m_CharacterCount) * 6);
    m_Lines.reserve(16);
    // Glyph pointers from before the requests above must not be used again.
    for (GlyphMemo& memo : m_GlyphMemo)
        memo.valid = false;

    // These stay 0 when the font has character padding or no usable texture, and AddCharacter then
    // leaves the glyph borders as they are.
    m_TexelWidth = m_TexelHeight = 0.0f;
    if (m_Font.m_CharacterPadding == 0)
    {
        const Object* texture = PPtrToObject(m_Font.m_Owner.GetTextureInstanceID());
        if (texture != nullptr && texture->Is<Texture>())
        {
            const Texture* t = static_cast<const Texture*>(texture);
            if (t->GetDataWidth() > 0 && t->GetDataHeight() > 0)
            {
                m_TexelWidth = 1.0f / float(t->GetDataWidth());
                m_TexelHeight = 1.0f / float(t->GetDataHeight());
            }
        }
    }
}

float TextLayout::ScaledMetric(float value, int32_t size) const
{
    const int32_t fontSize = m_Font.m_Owner.GetFontSize();
    // Scales from the font's own size to the requested one: a value of 14 at font size 16 becomes
    // 28 at size 32. A 0 on either side means no scaling.
    if (size != 0 && fontSize != 0)
        return value * float(std::min(size, TextRendering::kMaxFontRequestSize)) / float(fontSize);
    return value;
}

// The per-character writers are inlined into their callers: they run once per character.
inline __attribute__((always_inline)) void TextLayout::SetQuad(int32_t index, float x0, float y0, float x1, float y1, const Rectf& uv, bool flipped, ColorRGBA32 color)
{
    UIVertex* v = m_Output.data() + size_t(index) * 4;
    // The corners go top left, top right, bottom right, bottom left, with y growing downwards.
    // AddIndices and AlignLine rely on this order.
    v[0].position = Vector3f(x0, y0, m_PenZ);
    v[1].position = Vector3f(x1, y0, m_PenZ);
    v[2].position = Vector3f(x1, y1, m_PenZ);
    v[3].position = Vector3f(x0, y1, m_PenZ);
    // A flipped glyph lies turned by a quarter in the texture: along its top edge v changes and u
    // stays the same.
    if (flipped)
    {
        v[0].uv0 = Vector2f(uv.x + uv.width, uv.y);
        v[1].uv0 = Vector2f(uv.x + uv.width, uv.y + uv.height);
        v[2].uv0 = Vector2f(uv.x, uv.y + uv.height);
        v[3].uv0 = Vector2f(uv.x, uv.y);
    }
    else
    {
        v[0].uv0 = Vector2f(uv.x, uv.y + uv.height);
        v[1].uv0 = Vector2f(uv.x + uv.width, uv.y + uv.height);
        v[2].uv0 = Vector2f(uv.x + uv.width, uv.y);
        v[3].uv0 = Vector2f(uv.x, uv.y);
    }
    for (int k = 0; k < 4; ++k)
        v[k].color = color;
    // Keeps the highest end reached, so rewriting an earlier quad does not lower it.
    m_VertexCursor = std::max(m_VertexCursor, index * 4 + 4);
}

void TextLayout::EmptyQuad(int32_t index)
{
    // The characters of a tag keep a quad without area, so character and vertex indices stay in
    // step. It gets no triangles, and its size of 0 cannot raise the line height.
    SetQuad(index, m_PenX, m_PenY, m_PenX, m_PenY, Rectf(), false, m_FormatStack.back().color);
    m_Positions[index] = Vector2f(m_PenX, m_PenY);
    m_Widths[index] = 0.0f;
    m_Sizes[index] = 0.0f;
}

inline __attribute__((always_inline)) void TextLayout::AddIndices(int32_t index, int32_t material)
{
    dynamic_array<uint16_t>& list = m_Indices[std::clamp(material, 0, kMaxTextLayoutMaterials - 1)];
    const uint16_t i = uint16_t(4 * index);
    const size_t at = list.size();
    list.resize_uninitialized(at + 6);
    uint16_t* out = list.data() + at;
    // Two triangles share the diagonal from corner 0 to corner 2. Character 3 starts at vertex 12
    // and gives 13, 14, 12 and 14, 15, 12.
    out[0] = uint16_t(i + 1);
    out[1] = uint16_t(i + 2);
    out[2] = i;
    out[3] = uint16_t(i + 2);
    out[4] = uint16_t(i + 3);
    out[5] = i;
}

// Applies the tags that start at or before the index and moves the index past them. Returns false
// when a quad's line no longer fits, which ends the generation.
bool TextLayout::ApplyFormats(int32_t& index, int32_t& errorFlags)
{
    (void)errorFlags;
    while (m_FormatCursor < m_Formats.size() && m_Formats[m_FormatCursor].start <= index)
    {
        const RichTextFormat& format = m_Formats[m_FormatCursor++];
        // EmitQuad moves the index itself, so the end of the tag is measured from here. A quad tag
        // of 14 characters at index 5 draws at 5 and leaves 6 to 18 empty.
        const int32_t appliedAt = index;
        if (format.flags & kRichTextClosing)
        {
            if (m_FormatStack.size() > 1)
                m_FormatStack.resize(m_FormatStack.size() - 1);
        }
        else
        {
            TextFormat top = m_FormatStack.back();
            top.style |= uint32_t(format.flags & (kRichTextBold | kRichTextItalic));
            if (format.flags & kRichTextColor)
                top.color = format.color;
            if (format.flags & kRichTextSize)
                top.size = format.size;
            // A quad without its own material draws with the one around it.
            if (format.flags & kRichTextMaterial)
                top.material = format.material;
            m_FormatStack.push_back(top);
            // A quad that cannot wrap ends the generation as a character would: the line it
            // would have left has been dropped from the outputs.
            if ((format.flags & kRichTextQuad) && index < m_CharacterCount && !EmitQuad(index, format))
                return false;
        }
        const int32_t end = int32_t(std::min<int64_t>(int64_t(appliedAt) + format.length, m_CharacterCount));
        for (; index < end; ++index)
            EmptyQuad(index);
    }
    // The first character after the tags takes the new size, which FinishLine reads for the line
    // height. At m_CharacterCount this is the closing line break.
    if (index <= m_CharacterCount)
        m_Sizes[index] = float(m_FormatStack.back().size);
    return true;
}

bool TextLayout::EmitQuad(int32_t& index, const RichTextFormat& format)
{
    const TextFormat& top = m_FormatStack.back();
    float height = Snap(float(top.size));
    // A size that snaps to 0 falls back to the font's own size, or to its ascent when the font has
    // none.
    if (height == 0.0f)
    {
        const int32_t fontSize = m_Font.m_Owner.GetFontSize();
        height = Snap(fontSize != 0 ? float(fontSize) : m_Font.m_Ascent);
    }
    // A quad of height 0 would divide by zero: it is 0 wide.
    const float width = format.quadHeight != 0.0f ? Snap(height * format.quadWidth / format.quadHeight) : 0.0f;
    const Rectf uv(format.quadX, format.quadY, format.quadWidth, format.quadHeight);
    // The quad stands on the baseline. With height 20, quadWidth 2 and quadHeight 1 it is 40 wide
    // before snapping.
    SetQuad(index, m_PenX, m_PenY - height, m_PenX + width, m_PenY, uv, false, top.color);
    AddIndices(index, top.material);
    m_Positions[index] = Vector2f(m_PenX, m_PenY);
    m_Widths[index] = width;
    m_Sizes[index] = height;
    // The first item after spaces or tabs starts a word. This must be noted before the wrap test,
    // because WrapLine moves everything from m_WordStart on.
    if (m_BreakCount > 0)
    {
        m_BreakCount = 0;
        m_WordStart = index;
        m_WordStartX = m_PenX;
    }
    if (m_ExtentsWidth > 0.0f && m_ExtentsWidth < m_PenX + width && !WrapLine(index))
        return false;
    m_WordWidth += width;
    m_LineWidth += width;
    m_PenX += width;
    // The next glyph is not kerned against the letter in front of the quad.
    m_PreviousCharacter = 0;
    ++index;
    return true;
}

bool TextLayout::Generate(int32_t& errorFlags)
{
    // Runs one step past the text and feeds a line break there, so the last line is finished like
    // the others and the cursor has a position after the last character.
    for (int32_t n = 0; n <= m_CharacterCount; ++n)
    {
        if (m_FormatCursor < m_Formats.size())
        {
            if (!ApplyFormats(n, errorFlags))
                return false;
        }
        else
            m_Sizes[n] = float(m_FormatStack.back().size);
        if (n > m_CharacterCount)
            break;
        const uint16_t character = n < m_CharacterCount ? m_Text[n] : uint16_t('\n');
        const TextFormat& top = m_FormatStack.back();
        // The ascent changes only with the size.
        if (top.size != m_AscentSize)
        {
            m_AscentSize = top.size;
            m_ScaledAscent = ScaledMetric(m_Font.m_Ascent, top.size);
        }
        const float ascent = m_ScaledAscent;
        // The cursor position is the top of the line at the pen, taken before the glyph moves it.
        // With an ascent of 12 the first line starts at -12, and FinishLine brings it to 0.
        m_Positions[n] = Vector2f(Snap(m_PenX), Snap(m_PenY - ascent));
        switch (character)
        {
            case '\t':
                if (!AddTab(n))
                    return false;
                break;
            case ' ': AddSpace(n); break;
            case '\n':
                if (!NewLine(n) && !m_KeepOutOfBoundsLines)
                    return false;
                break;
            default:
                if (!AddCharacter(n, character, errorFlags))
                    return false;
                break;
        }
    }
    // Can be false with all the text laid out: cutting a word that is too long, or keeping a line
    // below the extents, also clears m_Success.
    return m_Success;
}

bool TextLayout::AddCharacter(int32_t index, uint16_t character, int32_t& errorFlags)
{
    const TextFormat& top = m_FormatStack.back();
    // One lookup serves the glyph's rectangles and its advance.
    const TextRendering::CharacterInfo* glyph = LookupGlyph(character, top.size, top.style, errorFlags);
    Rectf uv, vert;
    bool flipped = false;
    float advance = 0.0f;
    // A character without a glyph keeps an empty rectangle and an advance of 0, so it takes up no
    // width.
    if (glyph != nullptr)
    {
        uv = glyph->uv;
        vert = glyph->vert;
        flipped = glyph->flipped;
        advance = Snap(glyph->advance * m_Font.m_Tracking);
    }
    m_Widths[index] = advance;
    if (vert.width == 0.0f)
    {
        vert.width = advance;
        vert.height = 0.0f;
    }
    float left = Snap(vert.x);
    float right = Snap(vert.x + vert.width);
    // Glyph rectangles have y upwards and the layout has it downwards, hence the signs. A y of 9
    // with a height of -11 gives edges at -9 and 2: nine above the baseline, two below.
    float topEdge = Snap(-vert.y);
    float bottom = m_PixelCorrect ? std::floor(0.5f - (vert.y + vert.height) * m_SnapScale) / m_SnapScale : -(vert.y + vert.height);

    // -1 means that there is no character before this one.
    if (!m_Font.m_KerningValues.empty() && m_PreviousCharacter != -1)
    {
        float kerning = 0.0f;
        if (m_Font.GetKerning(uint16_t(m_PreviousCharacter), character, kerning))
        {
            const int32_t fontSize = m_Font.m_Owner.GetFontSize();
            // Kerning values belong to the font's own size: -2 at size 16 becomes -4 at size 32.
            if (m_PixelSize != 0 && top.size != 0 && fontSize != 0)
                kerning *= float(top.size) / float(fontSize);
            kerning = Snap(kerning);
            m_PenX += kerning;
            m_LineWidth += kerning;
            m_WordWidth += kerning;
        }
    }
    // Grows the quad by half a pixel and its texture rectangle by half a texel on each side. The
    // signs make a rectangle of negative width or height grow outwards as well.
    if (m_TexelWidth != 0.0f)
    {
        const float half = 0.5f / m_SnapScale;
        left -= half;
        right += half;
        topEdge -= half;
        bottom += half;
        const float signW = uv.width < 0.0f ? -1.0f : 1.0f;
        const float signH = uv.height < 0.0f ? -1.0f : 1.0f;
        uv.x -= 0.5f * m_TexelWidth * signW;
        uv.width += m_TexelWidth * signW;
        uv.y -= 0.5f * m_TexelHeight * signH;
        uv.height += m_TexelHeight * signH;
    }
    SetQuad(index, m_PenX + left, m_PenY + topEdge, m_PenX + right, m_PenY + bottom, uv, flipped, top.color);
    AddIndices(index, top.material);
    if (m_BreakCount > 0)
    {
        m_BreakCount = 0;
        m_WordStart = index;
        m_WordStartX = m_PenX;
    }
    // Tested before the pen advances, as WrapLine shifts the pen to the new line first. A width
    // limit of 0 or less turns wrapping off.
    if (m_ExtentsWidth > 0.0f && m_ExtentsWidth < m_PenX + advance && !WrapLine(index))
        return false;
    m_WordWidth += advance;
    m_LineWidth += advance;
    m_PenX += advance;
    m_PreviousCharacter = character;
    return true;
}

void TextLayout::AddSpace(int32_t index)
{
    const TextFormat& top = m_FormatStack.back();
    const float advance = Snap(m_Font.GetCharacterAdvance(' ', top.size, top.style, m_SnapScale, nullptr));
    SetQuad(index, m_PenX, m_PenY, m_PenX + advance, m_PenY, Rectf(), false, top.color);
    m_Widths[index] = advance;
    // Only the first break of a run marks the word's end, so trailing spaces do not count when a
    // wrapped line is aligned.
    if (m_BreakCount++ == 0)
        m_LastWordEnd = index - 1;
    // No wrap test here: spaces may hang over the edge, and the next glyph causes the wrap.
    m_LineWidth += advance;
    m_WordWidth = 0.0f;
    m_PenX += advance;
}

bool TextLayout::AddTab(int32_t index)
{
    if (m_BreakCount++ == 0)
        m_LastWordEnd = index;
    // Goes to the next stop, also from a pen that is exactly on one: with stops every 20, pen 33
    // goes to 40 and pen 20 also goes to 40.
    const double k = std::floor(double(m_PenX) / double(m_TabWidth)) + 1.0;
    const float stop = Snap(float(k * double(m_TabWidth)));
    m_Widths[index] = stop - m_PenX;
    m_PenX = m_LineWidth = stop;
    SetQuad(index, stop, m_PenY, stop, m_PenY, Rectf(), false, m_FormatStack.back().color);
    m_WordWidth = 0.0f;
    if (m_ExtentsWidth > 0.0f && double(m_ExtentsWidth) < k * double(m_TabWidth))
        return WrapLine(index);
    return true;
}

bool TextLayout::NewLine(int32_t index)
{
    SetQuad(index, m_PenX, m_PenY, m_PenX, m_PenY, Rectf(), false, m_FormatStack.back().color);
    m_Widths[index] = 0.0f;
    // The line is measured up to the character before the break, but the break's own quad moves
    // with it.
    AlignLine(m_LineStart, index - 1, index);
    m_WidestLine = std::max(m_WidestLine, m_LineWidth);
    // Comes before m_LineStart changes, since FinishLine records that value for the line.
    if (!FinishLine(m_LineStart, index + 1))
        return false;
    m_PenX = 0.0f;
    m_LineWidth = 0.0f;
    m_BreakCount = 0;
    m_LineStart = m_WordStart = m_LastWordEnd = index + 1;
    return true;
}

// Ends the line before the current word and carries the word over. With characters 10 wide and a
// limit of 45, "aa bb" overflows at the last b: the word starts at index 3 and x = 30, is shifted
// by -30, and the pen goes from 40 to 10.
bool TextLayout::WrapLine(int32_t index)
{
    if (m_WordStart == m_LineStart)
    {
        // No break in this line: it is cut before the current character.
        m_WordStart = index;
        m_WordWidth = 0.0f;
        m_WordStartX = m_PenX;
        m_LastWordEnd = index - 1;
        m_Success = false;
    }
    AlignLine(m_LineStart, m_LastWordEnd, m_WordStart - 1);
    m_WidestLine = std::max(m_WidestLine, m_WordStartX);
    // The carried word was written on this baseline and is not part of the range FinishLine moves,
    // so it needs the same step down afterwards.
    const float penBefore = m_PenY;
    if (!FinishLine(m_LineStart, m_WordStart))
        return false;
    MoveCharacters(m_WordStart, index + 1, -m_WordStartX, m_PenY - penBefore);
    m_PenX -= m_WordStartX;
    // The new line starts with the part of the word already placed; the caller then adds the
    // current advance.
    m_LineWidth = m_WordWidth;
    m_LineStart = m_LastWordEnd = m_WordStart;
    m_WordStartX = 0.0f;
    return true;
}

void TextLayout::MoveCharacters(int32_t first, int32_t end, float dx, float dy)
{
    // The closing line break owns a quad too, hence the + 1.
    end = std::min(end, m_CharacterCount + 1);
    if (dx == 0.0f)
    {
        // Lines move down only.
        for (int32_t i = std::max(first, 0); i < end; ++i)
        {
            UIVertex* v = m_Output.data() + size_t(i) * 4;
            v[0].position.y += dy;
            v[1].position.y += dy;
            v[2].position.y += dy;
            v[3].position.y += dy;
            m_Positions[i].y += dy;
        }
        return;
    }
    for (int32_t i = std::max(first, 0); i < end; ++i)
    {
        UIVertex* v = m_Output.data() + size_t(i) * 4;
        for (int k = 0; k < 4; ++k)
        {
            v[k].position.x += dx;
            v[k].position.y += dy;
        }
        m_Positions[i].x += dx;
        m_Positions[i].y += dy;
    }
}

void TextLayout::AlignLine(int32_t first, int32_t last, int32_t end)
{
    // An empty line has nothing to measure or shift.
    if (last < first)
        return;
    float left, right;
    if (m_AlignByGeometry)
    {
        left = m_Output[size_t(first) * 4].position.x;
        right = m_Output[size_t(last) * 4 + 1].position.x;
    }
    else
    {
        left = m_Positions[first].x;
        right = m_Positions[last].x + m_Widths[last];
    }
    float offset;
    switch (m_Alignment)
    {
        // Lines are aligned to x = 0 and not to the width limit. A line from 0 to 30 moves by 0,
        // -15 or -30 for left, centre and right.
        case 0: offset = -left; break;
        case 1: offset = -(left + right) / 2.0f; break;
        case 2: offset = -right; break;
        default: return;
    }
    offset = Snap(offset);
    if (offset != 0.0f)
        MoveCharacters(first, end + 1, offset, 0.0f);
}

// Moves the line from first up to, but not including, end onto its own baseline, then records its
// extent. The largest character size in it sets the metrics, so one big letter pushes the whole
// line down.
bool TextLayout::FinishLine(int32_t first, int32_t end)
{
    const int32_t last = std::min(end, m_CharacterCount + 1);
    int32_t s = 0;
    for (int32_t i = first; i < last; ++i)
        s = std::max(s, SaturatingInt(m_Sizes[i]));
    const float a = Snap(ScaledMetric(m_Font.m_Ascent, s));
    const float d = Snap(ScaledMetric(m_Font.m_Descent, s));
    const float g = Snap(ScaledMetric(m_Font.m_Owner.GetLineSpacing(), s));
    const float leading = g - (a - d);
    // The first line moves down by its ascent, which puts its top at 0. With ascent 12, descent -3
    // and spacing 18, the leading is 3 and the next step is 3 + 12 + 3 = 18, times m_LineSpacing.
    const float distance = m_Lines.empty() ? a : Snap(m_LineSpacing * (leading + a - m_PreviousDescent));
    MoveCharacters(first, last, 0.0f, distance);
    m_PenY += distance;
    // The descent is negative below the baseline, so this compares the bottom edge of the line
    // with the height limit.
    if (m_PenY - d > m_ExtentsHeight)
    {
        m_Success = false;
        if (!m_KeepOutOfBoundsLines)
        {
            // The line's characters leave the outputs; its first quad stays last.
            m_Positions.resize(size_t(first));
            m_Widths.resize(size_t(first));
            m_Sizes.resize(size_t(first));
            m_VertexCursor = first * 4 + 4;
            return false;
        }
    }
    if (!m_AlignByGeometry)
    {
        // Metrics and not glyph shapes set the height here, so a line of small letters is as tall
        // as one of capitals at the same size.
        m_MinY = std::min(m_MinY, m_PenY - a - (m_Font.m_UseLegacyBoundsCalculation ? leading : 0.0f));
        m_MaxY = std::max(m_MaxY, m_PenY - d);
    }
    else
    {
        for (int32_t i = first * 4; i < last * 4; ++i)
        {
            m_MinY = std::min(m_MinY, m_Output[size_t(i)].position.y);
            m_MaxY = std::max(m_MaxY, m_Output[size_t(i)].position.y);
        }
    }
    m_PreviousDescent = d;
    // The recorded height comes from the font's line spacing without m_LineSpacing, and its
    // fraction is cut off.
    const int32_t fontSize = m_Font.m_Owner.GetFontSize();
    const int32_t height = s != 0 && fontSize != 0
                               ? SaturatingInt(double(std::min(s, TextRendering::kMaxFontRequestSize)) * m_Font.m_Owner.GetLineSpacing() / fontSize)
                               : SaturatingInt(m_Font.m_Owner.GetLineSpacing());
    // The recorded top is the baseline minus the ascent.
    m_Lines.push_back(TextLayoutLine{m_LineStart, height, m_PenY - a, leading});
    return true;
}

Rectf TextLayout::GetBounds() const
{
    Rectf bounds;
    // Call after Generate: the extremes come from the lines FinishLine accepted.
    bounds.y = Snap(m_MinY);
    bounds.height = Snap(m_MaxY - m_MinY);
    const float width = Snap(m_WidestLine);
    switch (m_Alignment)
    {
        // The left edge follows the shift made by AlignLine: a width of 30 starts at 0, -15 or
        // -30. Other alignment values give a width of 0.
        case 0: bounds.x = 0.0f, bounds.width = width; break;
        case 1: bounds.x = Snap(-width / 2.0f), bounds.width = width; break;
        case 2: bounds.x = -width, bounds.width = width; break;
        default: bounds.x = 0.0f, bounds.width = 0.0f; break;
    }
    return bounds;
}
