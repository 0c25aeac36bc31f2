// The dynamic font's glyph texture: packing glyph cells into square pages, growing and
// resetting the texture, and the character requests that drive it.
#include <algorithm>
#include <cstring>

#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/device/GfxDevice.h"
#include "graphics/formats/TextureFormat.h"
#include "graphics/image/ImageBlit.h"
#include "graphics/image/ImageReference.h"
#include "graphics/textures/Texture2D.h"
#include "text/fonts/FontImpl.h"
#include "text/fonts/FontServices.h"
#include "text/fonts/FontSystem.h"
#include "text/layout/RichTextFormat.h"

namespace TextRendering
{
namespace
{
constexpr int32_t kMaxFontTextureSize = 4096;
// The clearing buffer lives on the stack up to this many bytes.
constexpr int32_t kFontClearStackBytes = 1999;

// Gives 1 for zero or negative values and stops at 2^30, which keeps the result inside int32_t.
// For example 200 gives 256, and 256 stays 256.
int32_t NextPowerOfTwoAtLeast(int64_t value)
{
    int64_t result = 1;
    while (result < value && result < (int64_t(1) << 30))
        result <<= 1;
    return int32_t(result);
}

// Looks the texture up by instance ID on each call instead of holding a pointer, so callers must
// expect null, also when the ID names an object of another type.
Texture2D* ResolveFontTexture(const Font& font)
{
    Object* object = PPtrToObject(font.GetTextureInstanceID());
    return object != nullptr && object->Is<Texture2D>() ? static_cast<Texture2D*>(object) : nullptr;
}

// Writes a block of alpha bytes into the texture: into its CPU copy when the device asks for
// that, else straight to the GPU texture.
// Into the texture's own pixels, which its next Apply uploads.
void WriteFontTextureCopy(Texture2D& texture, int32_t x, int32_t y, int32_t width, int32_t height, const uint8_t* bytes)
{
    ImageReference image;
    if (!texture.GetWriteImageReference(image, 0, 0))
        return;
    ImageReference target = image.ClipImage(x, y, width, height);
    // The row pitch equals the width, so the bytes must be tightly packed. The const_cast only
    // satisfies the constructor; the block is the source of the copy.
    const ImageReference source(width, height, width, kTexFormatAlpha8, const_cast<uint8_t*>(bytes));
    target.BlitImage(source, kBlitCopy);
}

// An empty block is ignored. On the direct path the texture's own pixels are not touched, so a
// caller that needs both has to write the copy as well.
void WriteFontTextureBlock(Texture2D& texture, int32_t x, int32_t y, int32_t width, int32_t height, const uint8_t* bytes)
{
    if (width <= 0 || height <= 0)
        return;
    if (FontTextureUpdatesThroughCPUCopy())
    {
        WriteFontTextureCopy(texture, x, y, width, height, bytes);
        return;
    }
    TextureUploadDesc upload;
    upload.data = bytes;
    upload.dataSize = uint64_t(width) * uint64_t(height);
    upload.width = width;
    upload.height = height;
    upload.format = kTexFormatAlpha8;
    upload.x = x;
    upload.y = y;
    GetTextureDevice().UploadTextureSubData2D(texture.GetTextureID(), upload);
}
} // namespace

int32_t GetFontClearStackBytes() { return kFontClearStackBytes; }

// Packing restarts on page 0 with its top-left coordinate as the only candidate corner. The cursor
// is an iterator into the corner set, so it has to be set again after the clear.
void FontImpl::ResetPacking()
{
    m_AtlasPage = 0;
    m_PlacedRects.clear();
    m_FreeCorners.clear();
    m_FreeCorners.insert(FontAtlasCorner{0, 0});
    m_CornerCursor = m_FreeCorners.begin();
}

bool FontImpl::CellFits(int32_t x, int32_t y, int32_t width, int32_t height) const
{
    // Coordinates are relative to the current page. The sums are widened so that a large width or
    // height cannot overflow.
    if (x < 0 || y < 0 || int64_t(x) + width > m_PageSize || int64_t(y) + height > m_PageSize)
        return false;
    // Cells that merely touch do not overlap: one at x 0 with width 10 leaves x 10 free.
    for (const FontAtlasRect& r : m_PlacedRects)
        if (x < r.x + r.width && r.x < x + width && y < r.y + r.height && r.y < y + height)
            return false;
    return true;
}

// Tries the candidate corners from the cursor on, then from the first corner, then on the next
// page. The cell must be no larger than a page: it then fits at the origin of a fresh page, so the
// loop ends either there or when the pages run out. The resulting position is relative to
// m_AtlasPage.
bool FontImpl::PlaceCell(int32_t width, int32_t height, int32_t& outX, int32_t& outY)
{
    for (;;)
    {
        const bool fromFirst = m_CornerCursor == m_FreeCorners.begin();
        for (auto it = m_CornerCursor; it != m_FreeCorners.end(); ++it)
        {
            int32_t x = it->x, y = it->y;
            if (!CellFits(x, y, width, height))
                continue;
            // Slides the cell left and then up against its neighbours, closing gaps that the
            // corner itself would leave.
            while (CellFits(x - 1, y, width, height))
                --x;
            while (CellFits(x, y - 1, width, height))
                --y;
            m_PlacedRects.push_back(FontAtlasRect{x, y, width, height});
            // The used corner gives way to two new ones, right of the cell and below it. A 10 by
            // 12 cell at (0, 0) leaves (10, 0) and (0, 12); a corner on the page's edge is dropped
            // since nothing could start there.
            m_CornerCursor = m_FreeCorners.erase(it);
            if (x + width < m_PageSize)
                m_FreeCorners.insert(FontAtlasCorner{x + width, y});
            if (y + height < m_PageSize)
                m_FreeCorners.insert(FontAtlasCorner{x, y + height});
            // Inserting never invalidates the cursor; an insert before it is left for the
            // walk from the first corner.
            outX = x;
            outY = y;
            return true;
        }
        // The walk began in the middle, so earlier corners have not been tried yet. The second
        // round starts at the first corner and cannot come back here.
        if (!fromFirst)
        {
            m_CornerCursor = m_FreeCorners.begin();
            continue;
        }
        // A 512 by 1024 texture with pages of 256 holds 2 * 4 = 8 pages, numbered 0 to 7. Earlier
        // pages are not revisited, so space left on them stays unused until the next reset.
        const int64_t pages = int64_t(m_TexHeight / m_PageSize) * int64_t(m_TexWidth / m_PageSize);
        if (int64_t(m_AtlasPage) + 1 >= pages)
            return false;
        ++m_AtlasPage;
        m_PlacedRects.clear();
        m_FreeCorners.clear();
        m_FreeCorners.insert(FontAtlasCorner{0, 0});
        m_CornerCursor = m_FreeCorners.begin();
    }
}

// Renders one glyph, places its cell, writes its pixels and records it. False means no texture or
// no room; nothing has been recorded then, and RequestCharacters reacts by growing and resetting
// the texture.
bool FontImpl::AddCharacterToTexture(uint32_t character, int32_t size, uint32_t style, float scale)
{
    Texture2D* texture = ResolveFontTexture(m_Owner);
    if (texture == nullptr)
        return false;
    const int32_t requestSize = size == 0 ? m_Owner.GetFontSize() : size;
    RenderedGlyph glyph = RenderGlyph(character, requestSize, style, scale);
    if (!glyph.hasBitmap)
    {
        // Glyphs without pixels and characters no face has are kept as empty glyphs, so
        // they are not asked for again.
        if (!glyph.found)
            glyph.vert = Rectf(), glyph.advance = 0.0f;
        else if (glyph.rows != 0 || glyph.width != 0)
            glyph.advance = 0.0f;
        glyph.width = glyph.rows = 0;
    }

    CharacterInfo info;
    // Stored relative to m_AsciiStartOffset, the same form RequestCharacters uses for its keys;
    // otherwise the new glyph would not be found again.
    info.index = uint32_t(int32_t(character) - m_AsciiStartOffset);
    info.size = requestSize;
    info.style = int32_t(style);
    info.scale = scale;
    info.lastUsedFrame = GetFontFrameCounter();
    info.advance = glyph.advance;

    // Wider than tall: stored transposed, stored[(W - 1 - x) * H + (H - 1 - y)] = pixel (x, y).
    int32_t storedWidth = glyph.width, storedHeight = glyph.rows;
    dynamic_array<uint8_t> stored(kMemTempAlloc);
    if (glyph.hasBitmap)
    {
        const int32_t W = glyph.width, H = glyph.rows;
        if (W > H)
        {
            info.flipped = true;
            // Each stored row holds H bytes. With W = 3 and H = 2, pixel (0, 0) goes to index 2 *
            // 2 + 1 = 5 and pixel (2, 1) to index 0.
            storedWidth = H;
            storedHeight = W;
            stored.resize_uninitialized(size_t(W) * size_t(H));
            for (int32_t y = 0; y < H; ++y)
                for (int32_t x = 0; x < W; ++x)
                    stored[size_t(W - 1 - x) * size_t(H) + size_t(H - 1 - y)] = glyph.pixels[size_t(y) * size_t(W) + size_t(x)];
        }
        else
        {
            stored = std::move(glyph.pixels);
        }
    }
    // The padding is in texels and the quad in unscaled units, hence the division. The quad's
    // height runs negative, so growing it means raising y and subtracting from the height: with p
    // = 0.5, y 10 and height -12 become 10.5 and -13.
    const float p = float(m_CharacterPadding) / scale;
    info.vert = Rectf(glyph.vert.x - p, glyph.vert.y + p, glyph.vert.width + 2.0f * p, glyph.vert.height - 2.0f * p);

    // Spacing belongs to the cell but to neither the quad nor the uv rectangle, so it stays as an
    // empty gap to the next cell. The 64-bit sums are checked against the page before they are
    // narrowed for PlaceCell.
    const int64_t cellWidth = int64_t(m_CharacterSpacing) + storedWidth + 2 * int64_t(m_CharacterPadding);
    const int64_t cellHeight = int64_t(m_CharacterSpacing) + storedHeight + 2 * int64_t(m_CharacterPadding);
    if (cellWidth <= 0 || cellHeight <= 0 || cellWidth > m_PageSize || cellHeight > m_PageSize)
        return false;
    int32_t x = 0, y = 0;
    if (!PlaceCell(int32_t(cellWidth), int32_t(cellHeight), x, y))
        return false;
    // Turns the page number into a texel offset, pages running along rows. With pages of 256 in a
    // texture 512 wide, page 3 has origin 768, so x gains 768 % 512 = 256 and y gains 256 * 1 =
    // 256.
    const int64_t origin = int64_t(m_AtlasPage) * m_PageSize;
    x += int32_t(origin % m_TexWidth);
    y += int32_t(int64_t(m_PageSize) * (origin / m_TexWidth));
    if (!stored.empty())
        WriteFontTextureBlock(*texture, x + m_CharacterPadding, y + m_CharacterPadding, storedWidth, storedHeight, stored.data());
    const float W = float(m_TexWidth), H = float(m_TexHeight);
    const float pad2 = 2.0f * float(m_CharacterPadding);
    // Covers the padded glyph in its stored orientation, starting at the far edge in y with a
    // negative height to match the quad. An 8 by 10 glyph with padding 1 at (0, 0) in a 256 square
    // texture gives (0, 12/256, 10/256, -12/256).
    info.uv = Rectf(float(x) / W, (float(y) + float(storedHeight) + pad2) / H, (float(storedWidth) + pad2) / W,
                    -(float(storedHeight) + pad2) / H);
    m_CharacterRects.push_back(info);
    InsertGlyph(info);
    return true;
}

// Changes only the sizes; the texture itself follows in ResetTexture, which has to be called next.
// From a square the height doubles first: 256 by 256, 256 by 512, 512 by 512.
void FontImpl::GrowTexture(int32_t largestSize)
{
    if (m_TexWidth < m_TexHeight)
        m_TexWidth *= 2;
    else
        m_TexHeight *= 2;
    // Pages hold about four of the largest glyphs per side: size 50 asks for 200 and gets 256. The
    // width caps the page so that at least one fits across the texture.
    m_PageSize = std::min(m_TexWidth, std::max(m_PageSize, NextPowerOfTwoAtLeast(4 * int64_t(largestSize))));
}

// Drops every glyph, brings the texture to m_TexWidth by m_TexHeight, clears it and restarts the
// packing. Uv rectangles handed out earlier are void afterwards, which is why RequestCharacters
// has the text meshes regenerated.
bool FontImpl::ResetTexture()
{
    if (!IsDynamic())
        return true;
    const int32_t maximum = std::min(GetGraphicsCaps().maxTextureSize, kMaxFontTextureSize);
    if (m_TexWidth > maximum || m_TexHeight > maximum)
    {
        LogMessageFormat(kLogError, __LINE__,
                         "Failed to update dynamic font (%s) texture; all the needed characters do not fit onto a single texture "
                         "(max size %i). Try using less text or a smaller font size.",
                         m_Owner.GetName(), maximum);
        // Left at the limit so that a later reset passes this check instead of failing again on
        // the size.
        m_TexWidth = m_TexHeight = maximum;
        return false;
    }
    m_CharacterRects.clear();
    m_GlyphTable.clear();
    Texture2D* texture = ResolveFontTexture(m_Owner);
    if (texture == nullptr)
        return false;
    const bool cpuCopy = FontTextureUpdatesThroughCPUCopy();
    if (cpuCopy)
        texture->SetIsReadable(true);
    else
        texture->SetIsUnreloadable(true);
    // The one GL device serves both the ES and the desktop core levels, so both re-create.
    const GfxDeviceRenderer renderer = GetTextureDevice().GetRenderer();
    const bool alwaysRecreate = renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x ||
                                renderer == kGfxRendererOpenGLCore || renderer == kGfxRendererMetal;
    if (texture->GetDataWidth() != m_TexWidth || texture->GetDataHeight() != m_TexHeight || !texture->IsUploaded() ||
        alwaysRecreate || texture->GetTextureData() == nullptr)
    {
        if (!texture->InitStorage(m_TexWidth, m_TexHeight, kTexFormatAlpha8, 0, 1, -1, 0))
            return false;
        // Uploads the new storage before the clearing below, whose direct path writes to the GPU
        // texture.
        texture->Apply(false, false);
    }
    // Clear: rows of zero bytes, from the stack when they fit there.
    const int64_t bytes = int64_t(m_TexWidth) * m_TexHeight;
    // For example 32 by 32 needs 1024 bytes and stays on the stack, while 64 by 64 needs 4096 and
    // is allocated.
    if (bytes <= kFontClearStackBytes)
    {
        uint8_t zeros[kFontClearStackBytes];
        std::memset(zeros, 0, size_t(bytes));
        WriteFontTextureBlock(*texture, 0, 0, m_TexWidth, m_TexHeight, zeros);
        if (!cpuCopy)
            WriteFontTextureCopy(*texture, 0, 0, m_TexWidth, m_TexHeight, zeros);
    }
    else
    {
        uint8_t* zeros = static_cast<uint8_t*>(TOLVA_MALLOC(kMemTempAlloc, size_t(bytes)));
        std::memset(zeros, 0, size_t(bytes));
        WriteFontTextureBlock(*texture, 0, 0, m_TexWidth, m_TexHeight, zeros);
        if (!cpuCopy)
            WriteFontTextureCopy(*texture, 0, 0, m_TexWidth, m_TexHeight, zeros);
        TOLVA_FREE(kMemTempAlloc, zeros);
    }
    // This upload sends the texture's own pixels: cleared above also when glyphs go straight to
    // the device, or it would bring back whatever the pixels held around the glyph cells.
    texture->Apply(false, false);
    // Here the page follows the font's own size, eight glyphs to a side: size 20 asks for 160 and
    // gets 256. A larger page chosen by GrowTexture is kept. The packing is reset last because it
    // works with this page size.
    m_PageSize = std::min(m_TexWidth, std::max(m_PageSize, NextPowerOfTwoAtLeast(8 * int64_t(m_Owner.GetFontSize()))));
    ResetPacking();
    return true;
}

// Makes sure the texture holds a glyph for each requested character, size and style. A character
// that does not fit causes a reset, after which the whole set is added again; when one happened
// and all fit, the text meshes are regenerated before returning. Fonts that are not dynamic
// succeed at once.
bool FontImpl::RequestCharacters(const uint16_t* characters, int32_t count, int32_t size, uint32_t style,
                                 const dynamic_array<RichTextFormat>* formats, float scale)
{
    if (!IsDynamic())
        return true;
    if (ResolveFontTexture(m_Owner) == nullptr && !ResetTexture())
        return false;

    // The needed keys, in glyph-table order.
    dynamic_array<CharacterInfo> needed(kMemTempAlloc);
    needed.reserve(size_t(std::max(count, 0)));
    FormatStackWalker walker(size, style);
    for (int32_t i = 0; i < count; ++i)
    {
        if (formats != nullptr)
            i = walker.Advance(*formats, i, count);
        // Advance can move the index forward, so the end has to be tested again before the
        // character is read.
        if (i >= count)
            break;
        CharacterInfo key;
        key.index = uint32_t(int32_t(characters[i]) - m_AsciiStartOffset);
        int32_t keySize = walker.CurrentSize();
        // Size 0 means the font's own size. Resolving it here lets both spellings share one key
        // and one glyph.
        if (keySize == 0)
            keySize = m_Owner.GetFontSize();
        key.size = std::min(keySize, kMaxFontRequestSize);
        key.style = int32_t(walker.CurrentStyle());
        key.scale = scale;
        needed.push_back(key);
    }
    std::sort(needed.begin(), needed.end(), GlyphKeyLess);
    // Repeated characters collapse to one key, so they count once in the estimate. The order is
    // also what the binary search further down relies on.
    needed.resize(size_t(std::unique(needed.begin(), needed.end(), GlyphKeyEqual) - needed.begin()));
    double estimate = 0.0;
    int32_t largest = 0;
    for (const CharacterInfo& key : needed)
    {
        // The square of the size stands in for the area of a glyph, summed over glyphs already in
        // the texture too, because a reset would have to place them again.
        estimate += double(key.size) * double(key.size);
        largest = std::max(largest, key.size);
    }

    const int32_t frame = GetFontFrameCounter();
    bool wasReset = false;
    bool failedBefore = false;
    bool added = false;
    for (bool done = false; !done;)
    {
        done = true;
        for (const CharacterInfo& key : needed)
        {
            // Undoes the offset of the key, and the cast to 16 bits also undoes a wrap: with an
            // offset of 32, character 10 is stored as -22 modulo 2^32 and comes back as 10.
            const uint16_t character = uint16_t(key.index + uint32_t(m_AsciiStartOffset));
            // Control characters such as line breaks and tabs get no glyph and do not make the
            // request fail.
            if (character < 32)
                continue;
            if (CharacterInfo* existing = FindGlyphMutable(key))
            {
                // Marks the glyph as used this frame, so that a reset caused by a later request in
                // the same frame carries it over.
                existing->lastUsedFrame = frame;
                continue;
            }
            if (AddCharacterToTexture(character, key.size, uint32_t(key.style), key.scale))
            {
                added = true;
                continue;
            }
            if (!failedBefore)
            {
                // Keep what this frame uses too, and grow by an estimate of the space needed.
                failedBefore = true;
                // Collected in a list of its own because needed must stay sorted while it is
                // searched, and copied because ResetTexture empties the glyph table.
                dynamic_array<CharacterInfo> keep(kMemTempAlloc);
                for (const CharacterInfo& glyph : m_GlyphTable)
                    if (glyph.lastUsedFrame == frame &&
                        !std::binary_search(needed.begin(), needed.end(), glyph, GlyphKeyLess))
                        keep.push_back(glyph);
                for (const CharacterInfo& glyph : keep)
                {
                    estimate += double(glyph.size) * double(glyph.size);
                    largest = std::max(largest, glyph.size);
                }
                for (const CharacterInfo& glyph : keep)
                    needed.push_back(glyph);
                // Appending may have moved the elements, so key and the loop's iterators are not
                // used past this point; the break below leaves the loop and the next round starts
                // afresh.
                std::sort(needed.begin(), needed.end(), GlyphKeyLess);
                double total = 0.0;
                for (const CharacterInfo& glyph : m_GlyphTable)
                    total += double(glyph.size) * double(glyph.size);
                const double area = double(m_TexWidth) * double(m_TexHeight);
                // Density is the squared size achieved per texel so far. With 100 glyphs of size
                // 16 in 256 by 256 it is 25600 / 65536, about 0.39; an estimate of 51200 then
                // wants 144179 texels, and the texture grows to 512 by 512.
                const double density = m_GlyphTable.empty() || total == 0.0 ? 2.0 : total / area;
                const double wanted = std::floor(estimate / density * 1.1 + 0.5);
                const int32_t growSize = int32_t(std::floor(double(largest) * double(scale) + 0.5));
                // May stop one doubling past the limit, which ResetTexture then reports as a
                // failure. If the area already suffices nothing grows, and the reset alone makes
                // room by dropping glyphs no longer needed.
                while (double(m_TexWidth) * double(m_TexHeight) < wanted && m_TexWidth <= kMaxFontTextureSize &&
                       m_TexHeight <= kMaxFontTextureSize)
                    GrowTexture(growSize);
            }
            else
            {
                // After the first failure the estimate has proved too low, so each further one
                // doubles a single side. That bounds the retries, since the size limit is reached
                // in the end.
                GrowTexture(int32_t(std::floor(double(largest) * double(scale) + 0.5)));
            }
            wasReset = true;
            if (!ResetTexture())
                return false;
            done = false;
            // The reset has discarded what was added before it; the next round sets this again.
            added = false;
            break;
        }
    }
    // One upload covers all glyphs of the request. On the direct path each block has already gone
    // to the device.
    if (added && FontTextureUpdatesThroughCPUCopy())
        if (Texture2D* texture = ResolveFontTexture(m_Owner))
            texture->Apply(false, false);
    if (wasReset)
    {
        // The regeneration runs text code that may destroy this font.
        Font* owner = &m_Owner;
        const int32_t ownerID = owner->GetInstanceID();
        // Regenerating may request characters and reset textures again, of this font or another.
        // Those nested calls see a depth above zero and send no notice; the outermost one does.
        int32_t& depth = FontRebuildDepth();
        ++depth;
        RegenerateTextMeshes();
        --depth;
        // Works from the local pointer and ID, as members may no longer be read after the
        // regeneration.
        if (depth == 0 && IsObjectAlive(ownerID, owner))
            owner->GetImpl().NotifyTextureRebuilt();
    }
    return true;
}
} // namespace TextRendering
