// Faces of dynamic fonts: the own face from the font data, faces of fallback fonts and of
// installed fonts, the face that has a character, and the rasterizing of one glyph.
#include <cmath>
#include <cstring>
#include <string>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H

#include "core/logging/Log.h"
#include "player/resources/BuiltinResourceManager.h"
#include "text/fonts/FontFaceTable.h"
#include "text/fonts/FontImpl.h"
#include "text/fonts/FontServices.h"

namespace TextRendering
{
namespace
{
std::string StdName(const core::string& name) { return std::string(name.c_str(), name.size()); }

// Bit 0 is bold and bit 1 italic, the same bits that form the style half of a face table key and
// that requests carry, so the results can be compared directly.
uint32_t FaceStyleBits(FT_Face face)
{
    uint32_t style = 0;
    if (face->style_flags & FT_STYLE_FLAG_BOLD)
        style |= 1;
    if (face->style_flags & FT_STYLE_FLAG_ITALIC)
        style |= 2;
    return style;
}

// FreeType gives glyph index 0 for a character the face lacks. Null is accepted so a failed
// GetFace result can be passed straight in.
bool FaceHasCharacter(void* face, uint32_t character)
{
    return face != nullptr && FT_Get_Char_Index(static_cast<FT_Face>(face), character) != 0;
}

// The one bitmap glyphs of other depths are converted into; released with the library.
FT_Bitmap gConvertedBitmap;
bool gConvertedBitmapInitialised = false;

Font* GetBuiltinFont()
{
    Object* font = GetBuiltinResourceManager().GetResource(TypeOf<Font>(), "Arial.ttf");
    return font != nullptr && font->Is<Font>() ? static_cast<Font*>(font) : nullptr;
}
} // namespace

// Freeing the buffer needs the library that allocated it, so this has to run while that library is
// still open. The flag is cleared in either case, which makes the next conversion start from a
// freshly initialised bitmap.
void ReleaseConvertedGlyphBitmap()
{
    if (gConvertedBitmapInitialised && GetFreeTypeLibrary() != nullptr)
        FT_Bitmap_Done(static_cast<FT_Library>(GetFreeTypeLibrary()), &gConvertedBitmap);
    gConvertedBitmapInitialised = false;
}

void* FontImpl::FindOwnFace(const core::string& name, uint32_t style) const { return m_Faces->Find(StdName(name), style); }

void FontImpl::LoadFaceFromMemory()
{
    // Must come first: after a font system restart the table still holds entries of the old
    // library, and the emptiness test below would then skip reopening the own face.
    m_Faces->DropStaleFaces();
    if (!m_FontData.empty() && m_Faces->faces.empty())
    {
        // The copy is replaced only while the table has no faces, so no open face can still be
        // reading the old bytes.
        m_Faces->ownData = m_FontData;
        FT_Face face = static_cast<FT_Face>(OpenFaceFromMemory(m_Faces->ownData.data(), m_Faces->ownData.size(), 0));
        if (face == nullptr)
        {
            LogMessage("Failed to load font from memory", 0, "", __LINE__, kLogError, m_Owner.GetInstanceID());
        }
        else
        {
            const char* family = face->family_name != nullptr ? face->family_name : "Unreadeable font name.";
            const core::string name(family, kMemFont);
            // Name searches run through the list in order, so the own family goes to the front.
            // The comparison keeps repeated loads from inserting it again.
            if (m_FontNames.empty() || m_FontNames[0].compare(name) != 0)
                m_FontNames.insert(m_FontNames.begin(), name);
            const uint32_t style = FaceStyleBits(face);
            m_Faces->Enter(family, style, face);
            // A file whose only face is bold must also answer plain requests: it is entered under
            // style 1 and again under style 0. The second entry needs its own handle because the
            // table closes each entry separately.
            if (style != 0)
                if (void* plain = OpenFaceFromMemory(m_Faces->ownData.data(), m_Faces->ownData.size(), 0))
                    m_Faces->Enter(family, 0, plain);
        }
    }
    // An ascent of 0 stands for "not computed yet". This also runs when the own face failed to
    // open, since installed fonts or the built-in font can still supply the metrics.
    if (m_Ascent == 0.0f)
        ComputeMetricsFromFaces();
}

// Takes ascent and line spacing together from the first usable face: the font's names in order,
// then the system fallback names, then the built-in font's finished values. Style 0 is asked for
// throughout.
void FontImpl::ComputeMetricsFromFaces()
{
    auto fromFace = [this](void* handle) {
        FT_Face face = static_cast<FT_Face>(handle);
        // The EM size is a divisor below, so a face reporting 0 is passed over. A font size
        // outside 1 to 65535 rejects every face and leaves only the built-in font.
        if (face == nullptr || face->units_per_EM == 0 || m_Owner.GetFontSize() <= 0 || m_Owner.GetFontSize() > 0xFFFF)
            return false;
        if (FT_Set_Pixel_Sizes(face, FT_UInt(m_Owner.GetFontSize()), 0) != 0)
            return false;
        const float ppem = float(face->size->metrics.y_ppem);
        // Design units become pixels: with an ascender of 800, a height of 1200, 1000 units per EM
        // and 20 pixels per EM, the ascent is 16 and the line spacing 24.
        m_Ascent = float(face->ascender) * ppem / float(face->units_per_EM);
        m_Owner.SetLineSpacing(float(face->height) * ppem / float(face->units_per_EM));
        return true;
    };
    for (const core::string& name : m_FontNames)
        if (fromFace(GetFace(name, 0)))
            return;
    for (const core::string& name : GetSystemFallbackFontNames())
        if (fromFace(GetFace(name, 0)))
            return;
    Font* builtin = GetBuiltinFont();
    if (builtin != nullptr && builtin != &m_Owner)
    {
        m_Ascent = builtin->GetImpl().m_Ascent;
        m_Owner.SetLineSpacing(builtin->GetLineSpacing());
    }
}

void* FontImpl::GetFace(const core::string& name, uint32_t style)
{
    if (void* own = FindOwnFace(name, style))
        return own;
    // Fallback fonts are asked only for faces already in their tables. Their own fallback lists
    // are not followed, so fonts that refer to each other cannot cause endless recursion.
    for (const ObjectReferenceField<Font>& reference : m_FallbackFonts)
    {
        Font* fallback = DereferenceFont(reference.GetInstanceID());
        if (fallback != nullptr && fallback != &m_Owner)
            if (void* face = fallback->GetImpl().FindOwnFace(name, style))
                return face;
    }
    return LoadSystemFace(name, style);
}

// The system font index remembers failures as well as hits: an entry with an empty path means the
// name and style are known to be missing, and the platform is not asked again. Null is returned in
// that case.
void* FontImpl::LoadSystemFace(const core::string& name, uint32_t style)
{
    core::string path(kMemFont);
    int32_t faceIndex = 0;
    if (!LookupSystemFontIndex(name, style, path, faceIndex))
    {
        const PlatformFontRecord record = GetFontPlatform().FindPlatformFont(name.c_str(), (style & 1) != 0, (style & 2) != 0);
        if (record.path.empty())
        {
            EnterSystemFontIndex(name, style, core::string(kMemFont), 0);
            return nullptr;
        }
        ScanSystemFontFile(record.path);
        if (name.compare(record.familyName) == 0)
        {
            // The family exists but the scan gave no face of this style, so the miss is recorded
            // for later calls.
            if (!LookupSystemFontIndex(name, style, path, faceIndex))
                EnterSystemFontIndex(name, style, core::string(kMemFont), 0);
        }
        else
        {
            // The platform matched a full name or another family: the face is known under both.
            const uint32_t foundStyle = (record.bold ? 1u : 0u) | (record.italic ? 2u : 0u);
            // Example: a request for "DejaVu Sans Bold" with style 0 is answered with family
            // "DejaVu Sans", bold. The path is looked up under ("DejaVu Sans", 1) and then stored
            // under the requested key too.
            if (LookupSystemFontIndex(record.familyName, foundStyle, path, faceIndex) && !path.empty())
            {
                EnterSystemFontIndex(name, style, path, faceIndex);
            }
            else
            {
                EnterSystemFontIndex(name, style, core::string(kMemFont), 0);
                EnterSystemFontIndex(record.familyName, foundStyle, core::string(kMemFont), 0);
            }
        }
    }
    if (path.empty())
        return nullptr;
    void* face = OpenFaceFromFile(path.c_str(), faceIndex);
    if (face == nullptr)
        return nullptr;
    m_Faces->Enter(StdName(name), style, face);
    // Enter closes the new face if the key is already taken, so the handle from above may be dead
    // by now. Only the table's entry may be returned.
    return m_Faces->Find(StdName(name), style);
}

void* FontImpl::FindFaceInNames(const dynamic_array<core::string>& names, uint32_t style, uint32_t character,
                                bool tryStyleSuffixes)
{
    auto tryKey = [&](const core::string& name, uint32_t keyStyle) -> void* {
        void* face = GetFace(name, keyStyle);
        if (FaceHasCharacter(face, character))
            return face;
        // A plain face that has the character beats no face at all; RenderGlyph then imitates the
        // missing bold or italic with its matrix.
        if (keyStyle != 0)
        {
            face = GetFace(name, 0);
            if (FaceHasCharacter(face, character))
                return face;
        }
        return nullptr;
    };
    for (const core::string& name : names)
    {
        if (void* face = tryKey(name, style))
            return face;
        if (!tryStyleSuffixes)
            continue;
        // "DejaVu Sans Bold" unknown as a family is "DejaVu Sans" with the bold bit.
        std::string changed = StdName(name);
        uint32_t changedStyle = style;
        bool found = false;
        const std::pair<const char*, uint32_t> suffixes[] = {{" Bold", 1u}, {" Italic", 2u}};
        // Both words can be stripped from one name: "Foo Bold Italic" with style 0 is retried as
        // "Foo" with style 3. Bits already requested are kept.
        for (const auto& [suffix, bit] : suffixes)
        {
            const size_t at = changed.find(suffix);
            if (at != std::string::npos)
            {
                changed.erase(at, std::strlen(suffix));
                changedStyle |= bit;
                found = true;
            }
        }
        if (found)
            if (void* face = tryKey(core::string(changed.c_str(), changed.size(), kMemFont), changedStyle))
                return face;
    }
    return nullptr;
}

void* FontImpl::FindFaceForCharacter(uint32_t style, uint32_t character)
{
    if (void* face = FindFaceInNames(m_FontNames, style, character, true))
        return face;
    const std::vector<core::string>& fallback = GetSystemFallbackFontNames();
    dynamic_array<core::string> names(kMemTempAlloc);
    names.assign(fallback.data(), fallback.data() + fallback.size());
    // The system fallback names are family names as they are: no style words to strip.
    return FindFaceInNames(names, style, character, false);
}

// Finds a face, sets its transform and size, rasterizes the character and returns tightly packed
// 8-bit rows. Failures before rasterizing leave found false. A glyph without pixels, such as a
// space, has found set and a valid advance but hasBitmap false.
RenderedGlyph FontImpl::RenderGlyph(uint32_t character, int32_t size, uint32_t style, float scale)
{
    RenderedGlyph out;
    if (size == 0)
        size = m_Owner.GetFontSize();
    style |= m_DefaultStyle;
    FT_Library library = static_cast<FT_Library>(GetFreeTypeLibrary());
    // FreeType sizes are in 1/64 pixel: size 16 at scale 2 gives 2048. The negated comparison
    // below also rejects a NaN scale.
    const double pixels = double(size) * double(scale) * 64.0;
    if (library == nullptr || !(pixels >= 1.0) || pixels > 65536.0 * 64.0)
        return out;
    FT_Face face = static_cast<FT_Face>(FindFaceForCharacter(style, character));
    if (face == nullptr)
    {
        // Last resort for a character no named or fallback face has. The test against the owner
        // avoids repeating the same failed search when this is the built-in font.
        Font* builtin = GetBuiltinFont();
        if (builtin != nullptr && builtin != &m_Owner)
            face = static_cast<FT_Face>(builtin->GetImpl().FindFaceForCharacter(style, character));
    }
    if (face == nullptr)
        return out;

    const uint32_t faceStyle = FaceStyleBits(face);
    FT_Matrix matrix;
    // Entries are 16.16 fixed point. Missing bold is imitated by widening to 1.25, missing italic
    // by a shear of 0.25, which moves a point 8 pixels up by 2 pixels to the right. A face that
    // already has the style is left alone.
    matrix.xx = (style & 1) != 0 && (faceStyle & 1) == 0 ? 0x14000 : 0x10000;
    matrix.xy = (style & 2) != 0 && (faceStyle & 2) == 0 ? 0x4000 : 0;
    matrix.yx = 0;
    matrix.yy = 0x10000;
    // Faces stay open in the tables and keep their last transform, so it is set for every glyph,
    // even when it is the identity.
    FT_Set_Transform(face, &matrix, nullptr);
    // At 72 dpi one point is one pixel, so the value acts as a pixel size. Width 0 means the same
    // as the height.
    if (FT_Set_Char_Size(face, 0, FT_F26Dot6(pixels), 72, 72) != 0)
        return out;
    const FT_UInt glyphIndex = FT_Get_Char_Index(face, character);
    if (glyphIndex == 0)
        return out;
    FT_Int32 flags = FT_LOAD_NO_HINTING;
    switch (m_FontRenderingMode)
    {
        case 0: flags = FT_LOAD_NO_HINTING; break;
        case 1: flags = FT_LOAD_DEFAULT; break;
        case 2: flags = FT_LOAD_TARGET_MONO; break;
        case 3: flags = FT_LOAD_NO_HINTING; break;
        default:
            LogMessage("Unknown font rendering mode.", 0, "", __LINE__, kLogError, m_Owner.GetInstanceID());
            flags = FT_LOAD_NO_HINTING;
            break;
    }
    if (FT_Load_Glyph(face, glyphIndex, flags) != 0)
        return out;
    FT_GlyphSlot slot = face->glyph;
    // The load target sits in bits 16 to 19 of the flags, so mode 2 renders in monochrome and the
    // others in normal grey. Glyphs that load as embedded bitmaps need no rendering.
    if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_Render_Mode((flags >> 16) & 15)) != 0)
        return out;
    out.found = true;

    const FT_Bitmap* bitmap = &slot->bitmap;
    int32_t levels = 256;
    // Formats other than 8-bit grey are expanded to one byte per pixel. The values then run from 0
    // to num_grays - 1, not to 255, which the last loop makes up for.
    if (bitmap->pixel_mode != FT_PIXEL_MODE_GRAY)
    {
        if (!gConvertedBitmapInitialised)
        {
            FT_Bitmap_Init(&gConvertedBitmap);
            gConvertedBitmapInitialised = true;
        }
        if (FT_Bitmap_Convert(library, bitmap, &gConvertedBitmap, 4) != 0)
            return out;
        bitmap = &gConvertedBitmap;
        levels = bitmap->num_grays;
    }
    else
    {
        levels = bitmap->num_grays;
    }
    const float s = scale;
    out.width = int32_t(bitmap->width);
    out.rows = int32_t(bitmap->rows);
    // Dividing by the scale returns pixels to font units. The height is negative because the quad
    // runs down from its top: top 24 and 20 rows at scale 2 give y 12 and height -10.
    out.vert = Rectf(float(slot->bitmap_left) / s, float(slot->bitmap_top) / s, float(out.width) / s, -float(out.rows) / s);
    // The slot's advance is in 1/64 pixel and is rounded to a whole unit after unscaling: 1312 at
    // scale 2 is 20.5 pixels, then 10.25, then 10.
    out.advance = std::floor(float(slot->advance.x) / 64.0f / s + 0.5f);
    if (out.width <= 0 || out.rows <= 0 || bitmap->buffer == nullptr)
        return out;
    out.pitch = out.width;
    out.pixels.resize_uninitialized(size_t(out.width) * size_t(out.rows));
    const int32_t pitch = bitmap->pitch;
    const int32_t stride = pitch < 0 ? -pitch : pitch;
    for (int32_t r = 0; r < out.rows; ++r)
    {
        // Source rows may be padded, and a negative pitch means they are stored bottom row first.
        // Copying row by row gives top-first output without padding in both cases.
        const uint8_t* source = bitmap->buffer + int64_t(pitch >= 0 ? r : out.rows - 1 - r) * stride;
        std::memcpy(out.pixels.data() + size_t(r) * size_t(out.width), source, size_t(out.width));
    }
    if (levels != 256 && levels > 1)
    {
        // Stretches the levels to the full byte range. A monochrome glyph has 2 levels, so the
        // factor is 1 and its values 0 and 1 become 0 and 255.
        const float factor = 1.0f / float(levels - 1);
        for (uint8_t& v : out.pixels)
            v = uint8_t(int32_t(factor * 255.0f * float(v)));
    }
    out.hasBitmap = true;
    return out;
}
} // namespace TextRendering
