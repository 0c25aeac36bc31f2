/*
 * Turns a text request into a cached mesh that is ready to draw. A request is normalised and
 * compared with the entries of one process-wide list; on a miss, TextLayout lays the text out and
 * its quads are copied into a Mesh owned by the new entry. The layout places its lines relative to
 * x = 0, so drawing code and the cursor queries add an offset computed from the target rectangle
 * and the anchor. Collecting or flushing deletes entries, which ends the life of pointers handed
 * out earlier. The built-in font, remembered by instance ID, serves requests that name no font.
 */
#include "text/generator/TextMeshGenerator.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "core/init/RuntimeStatic.h"
#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "graphics/mesh/Mesh.h"
#include "player/resources/BuiltinResourceManager.h"
#include "text/fonts/Font.h"
#include "text/fonts/FontImpl.h"
#include "text/fonts/FontServices.h"
#include "graphics/mesh/MeshImmediateDraw.h"
#include "text/layout/TextLayout.h"

namespace TextRendering
{
namespace
{
// Four vertices a quad make this 16383 quads: 16382 characters and the closing one. The highest
// vertex index is then 65531, which fits 16 bits.
constexpr int32_t kMaxTextMeshVertices = 65532;
// An entry unused for more frames than this is collected.
constexpr int32_t kUnusedFramesKept = 5;
// Runtime meshes of the cache are hidden and never saved.
constexpr uint32_t kTextMeshHideFlags = 61;

struct TextMeshCache
{
    // The list owns its entries through plain pointers: code that takes one out must also pass it
    // to DestroyEntry.
    dynamic_array<TextMeshGenerator*> entries{kMemUtility};
};
RuntimeStatic<TextMeshCache> gCache(kMemUtility, "TextMeshGenerator", "Text", kRuntimeStaticCreateOnInitialize, 0, 16);

dynamic_array<TextMeshGenerator*>& Entries()
{
    gCache.Create();
    return gCache->entries;
}

Font* BuiltinArialFont()
{
    Object* font = GetBuiltinResourceManager().GetResource(TypeOf<Font>(), "Arial.ttf");
    return font != nullptr && font->Is<Font>() ? static_cast<Font*>(font) : nullptr;
}
DefaultFontSource gDefaultFontSource = &BuiltinArialFont;
int32_t gDefaultFontID = 0;

// Halves go up below zero as well: 2.5 becomes 3 and -2.5 becomes -2.
float Round(float v) { return std::floor(v + 0.5f); }

// A tab size as the layout's whole-unit tab (not finite counts as 0; the layout guards it).
int32_t TabUnits(float tabSize)
{
    if (!std::isfinite(tabSize))
        return 0;
    // Converting a float outside the int32 range is undefined. The upper bound is the largest
    // float below 2^31, as 2147483647 itself would round up to 2^31.
    return int32_t(std::clamp(tabSize, -2147483648.0f, 2147483520.0f));
}

// Equal floats, with NaN equal to NaN: a key that is not a number still finds its entry
// instead of making a new one at every request.
bool SameFloat(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// The memory label must be the one Get allocates entries with.
void DestroyEntry(TextMeshGenerator* entry) { TOLVA_DELETE(entry, kMemFont); }
} // namespace

Font* GetDefaultFont()
{
    // An ID is kept instead of a pointer, so a font destroyed in the meantime fails the lookup and
    // is fetched again. A null from the source leaves the ID at 0.
    if (gDefaultFontID != 0)
        if (Object* known = PPtrToObject(gDefaultFontID); known != nullptr && known->Is<Font>())
            return static_cast<Font*>(known);
    Font* font = gDefaultFontSource();
    gDefaultFontID = font != nullptr ? font->GetInstanceID() : 0;
    return font;
}

bool IsDefaultFontRemembered()
{
    Object* known = gDefaultFontID != 0 ? PPtrToObject(gDefaultFontID) : nullptr;
    return known != nullptr && known->Is<Font>();
}

void SetDefaultFontSource(DefaultFontSource source)
{
    gDefaultFontSource = source != nullptr ? source : &BuiltinArialFont;
    // Without this the previous source's font would be served for as long as it lives.
    gDefaultFontID = 0;
}

TextMeshGenerator::TextMeshGenerator() : m_CursorPositions(kMemFont) {}

TextMeshGenerator::~TextMeshGenerator()
{
    // The draw object was built on the mesh, so it goes first. GetMeshObject gives null for a mesh
    // already destroyed elsewhere, which prevents a second destruction.
    if (m_Draw != nullptr)
        TOLVA_DELETE(m_Draw, kMemFont);
    if (Mesh* mesh = GetMeshObject())
        DestroySingleObject(mesh);
}

Mesh* TextMeshGenerator::GetMeshObject() const
{
    // The pointer alone cannot tell whether the mesh still lives, so its ID must still resolve to
    // the same address. The test does not dereference m_Mesh.
    if (m_Mesh == nullptr || PPtrToObject(m_MeshID) != m_Mesh)
        return nullptr;
    return m_Mesh;
}

ImmediateDrawMesh* TextMeshGenerator::GetMesh()
{
    Mesh* mesh = GetMeshObject();
    if (mesh == nullptr)
        return nullptr;
    // Built at the first request, so entries that are only measured do not pay for it.
    if (m_Draw == nullptr)
        m_Draw = TOLVA_NEW(MeshImmediateDraw, kMemFont)(*mesh);
    return m_Draw;
}

bool TextMeshGenerator::Matches(const TextMeshKey& key, int32_t fontID, int32_t sizeKey, int32_t styleKey) const
{
    // The cheap fields first, the text last.
    if (m_Font != fontID)
        return false;
    // Get has already resolved alignment 3, so a request with anchor 5 and alignment 3 finds an
    // entry stored with alignment 2.
    if (key.anchor != 9 && (m_Anchor != key.anchor || m_Alignment != key.alignment))
        return false;
    if (!SameFloat(m_WrapWidth, key.wrapWidth) || !SameFloat(m_TabSize, key.tabSize) || !SameFloat(m_LineSpacing, key.lineSpacing))
        return false;
    if (m_FontSize != sizeKey || !SameFloat(m_SnapScale, key.snapScale) || m_FontStyle != styleKey)
        return false;
    if ((m_RichText != 0) != key.richText || m_PixelCorrect != key.pixelCorrect)
        return false;
    if (m_Color.r != key.color.r || m_Color.g != key.color.g || m_Color.b != key.color.b || m_Color.a != key.color.a)
        return false;
    // std::equal reads as many characters from the key as the entry has, so the sizes must be
    // compared first.
    return m_Text.size() == key.text.size() && std::equal(m_Text.begin(), m_Text.end(), key.text.begin());
}

// Normalises the request before the search, so that requests with the same result share an entry.
// The returned entry belongs to the cache; the caller must not delete it.
TextMeshGenerator* TextMeshGenerator::Get(const TextMeshKey& requested)
{
    TextMeshKey key = requested;
    FontImpl* impl = key.font;
    if (impl == nullptr)
    {
        Font* builtin = GetDefaultFont();
        if (builtin == nullptr)
            return nullptr;
        impl = &builtin->GetImpl();
    }
    const int32_t fontID = impl->m_Owner.GetInstanceID();
    const bool dynamic = impl->IsDynamic();
    // Fonts that are not dynamic take no size or style overrides, so both become 0 and differing
    // requests meet in one entry. For dynamic fonts, sizes above the maximum share the entry of
    // the maximum.
    const int32_t sizeKey = dynamic ? std::min(key.fontSize, kMaxFontRequestSize) : 0;
    const int32_t styleKey = dynamic ? key.fontStyle : 0;
    // Anchors run row by row from left to right, so the remainder is the column: 5 gives 2
    // (right), 7 gives 1 (centre).
    if (key.anchor >= 0 && key.anchor <= 8 && key.alignment == 3)
        key.alignment = key.anchor % 3;

    const int32_t frame = GetFontFrameCounter();
    for (TextMeshGenerator* entry : Entries())
        if (entry->Matches(key, fontID, sizeKey, styleKey))
        {
            entry->m_LastUsedFrame = frame;
            return entry;
        }

    // Placed after the search, so the warning comes with a new entry and not with each request
    // that finds it again.
    if (!dynamic && (key.fontSize != 0 || key.fontStyle != 0))
        LogMessage("Font size and style overrides are only supported for dynamic fonts.", 0, "", __LINE__, kLogWarning, fontID);

    TextMeshGenerator* entry = TOLVA_NEW(TextMeshGenerator, kMemFont)();
    entry->m_Font = fontID;
    entry->m_PixelCorrect = key.pixelCorrect;
    entry->m_WrapWidth = key.wrapWidth;
    entry->m_Alignment = key.alignment;
    entry->m_LineSpacing = key.lineSpacing;
    entry->m_TabSize = key.tabSize;
    // 9 is a wildcard for the search and not a place: an entry made for it is anchored at the top
    // left.
    entry->m_Anchor = uint8_t(key.anchor == 9 ? 0 : key.anchor);
    entry->m_RichText = key.richText ? 1 : 0;
    entry->m_FontSize = sizeKey;
    entry->m_SnapScale = key.snapScale;
    entry->m_FontStyle = styleKey;
    entry->m_Color = key.color;
    entry->m_Text.assign(key.text.begin(), key.text.end());
    // Generation may rebuild a font's texture, which flushes the cache: the entry joins the
    // cache only afterwards, and the loop above holds nothing across it.
    entry->Generate();
    entry->m_LastUsedFrame = GetFontFrameCounter();
    Entries().push_back(entry);
    return entry;
}

void TextMeshGenerator::Generate()
{
    // Without a font a new entry stays without mesh and cursor positions, and the cursor queries
    // handle the empty list.
    Font* font = DereferenceFont(m_Font);
    if (font == nullptr)
        return;
    // One quad for each character and one for the closing line break. The cap keeps (length + 1) *
    // 4 within int32.
    const int32_t length = int32_t(std::min<size_t>(m_Text.size(), INT32_MAX / 4 - 1));
    dynamic_array<UIVertex> output(kMemTempAlloc);
    output.resize_initialized(size_t(length + 1) * 4);

    TextLayoutSettings settings;
    settings.color = m_Color;
    settings.size = m_FontSize;
    settings.extentsWidth = m_WrapWidth;
    settings.extentsHeight = FLT_MAX;
    settings.richText = m_RichText != 0;
    settings.style = uint32_t(m_FontStyle);
    settings.scaleFactor = 1.0f;
    settings.lineSpacing = m_LineSpacing;
    settings.snapScale = m_SnapScale;
    settings.sizeFactor = 1.0f;
    settings.alignment = m_Alignment;
    settings.tabSize = TabUnits(m_TabSize);
    settings.pixelCorrect = m_PixelCorrect;
    settings.keepOutOfBoundsLines = false;
    settings.alignByGeometry = false;
    const uint16_t* text = reinterpret_cast<const uint16_t*>(m_Text.data());
    TextLayout layout(text, length, font->GetImpl(), settings, output);
    layout.Prepare();
    int32_t errorFlags = 0;
    layout.Generate(errorFlags);
    m_Bounds = layout.GetBounds();

    Mesh* mesh = GetMeshObject();
    if (mesh != nullptr)
    {
        mesh->Clear(true);
    }
    else
    {
        // The old draw object refers to a mesh that is gone and cannot serve the new one.
        if (m_Draw != nullptr)
            TOLVA_DELETE(m_Draw, kMemFont);
        m_Draw = nullptr;
        mesh = Mesh::CreateMesh();
        mesh->Reset();
        mesh->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        mesh->SetHideFlags(kTextMeshHideFlags);
        // Text meshes are rewritten often: their buffers are updated in place.
        mesh->SetDynamic(true);
        m_Mesh = mesh;
        m_MeshID = mesh->GetInstanceID();
    }
    // The output was sized from the whole text, which may be longer than the layout accepts, so
    // the copy stops at what 16-bit indices can reach.
    const uint32_t count = uint32_t(std::min<size_t>(output.size(), kMaxTextMeshVertices));
    dynamic_array<Vector3f> positions(kMemTempAlloc);
    dynamic_array<ColorRGBA32> colors(kMemTempAlloc);
    dynamic_array<Vector2f> uvs(kMemTempAlloc);
    positions.resize_uninitialized(count);
    colors.resize_uninitialized(count);
    uvs.resize_uninitialized(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        positions[i] = output[i].position;
        colors[i] = output[i].color;
        uvs[i] = output[i].uv0;
    }
    mesh->SetVertices(positions.data(), count);
    mesh->SetColors32(colors.data(), count);
    mesh->SetUV(0, &uvs.data()->x, 2, count);
    // A text without glyphs still gets one submesh. The indices of material m go to submesh m.
    const int32_t materials = std::clamp(layout.GetMaterialCount(), 1, kMaxTextLayoutMaterials);
    mesh->SetSubMeshCount(uint32_t(materials), false);
    for (int32_t m = 0; m < materials; ++m)
    {
        const dynamic_array<uint16_t>& indices = layout.GetIndices(m);
        if (!indices.empty())
            mesh->SetIndices(indices.data(), uint32_t(indices.size()), uint32_t(m), kPrimitiveTriangles, Mesh::kIndicesSource16, 0);
    }
    // The box takes a centre and half sizes: bounds of 40 by 12 at (0, 0) give centre (20, 6) and
    // extents (20, 6).
    mesh->SetLocalAABB(AABB(Vector3f(m_Bounds.x + m_Bounds.width / 2.0f, m_Bounds.y + m_Bounds.height / 2.0f, 0.0f),
                            Vector3f(m_Bounds.width / 2.0f, m_Bounds.height / 2.0f, 0.0f)));
    m_CursorPositions.assign(layout.GetPositions().begin(), layout.GetPositions().end());
}

Vector2f TextMeshGenerator::GetTextOrigin(const Rectf& rect) const
{
    // The result is where the layout's x = 0 lands. Centred and right-aligned lines already extend
    // to its left, so only the text height is needed. With y = 10, h = 100 and a text height of
    // 20, the middle anchors give 50 and the lower ones 90.
    const float x = rect.x, y = rect.y, w = rect.width, h = rect.height;
    const float textHeight = m_Bounds.height;
    const float middle = (y + (y + h) - textHeight) * 0.5f;
    const float lower = y + h - textHeight;
    switch (m_Anchor)
    {
        case 0: return Vector2f(x, y);
        case 1: return Vector2f(x + w * 0.5f, y);
        case 2: return Vector2f(x + w, y);
        case 3: return Vector2f(x, middle);
        case 4: return Vector2f(x + w * 0.5f, middle);
        case 5: return Vector2f(x + w, middle);
        case 6: return Vector2f(x, lower);
        case 7: return Vector2f((x + (x + w)) * 0.5f, lower);
        case 8: return Vector2f(x + w, lower);
        default: return Vector2f(0.0f, 0.0f);
    }
}

Vector2f TextMeshGenerator::GetTextOffset(const Rectf& rect) const
{
    const Vector2f origin = GetTextOrigin(rect);
    return m_PixelCorrect ? Vector2f(Round(origin.x), Round(origin.y)) : origin;
}

Vector2f TextMeshGenerator::GetCursorPosition(const Rectf& rect, int32_t index) const
{
    const int32_t length = int32_t(std::min<size_t>(m_Text.size(), INT32_MAX));
    if (index < 0)
        index = 0;
    else
        index = std::min(index, length);
    // Index 16383 would need 16383 * 4 + 4 = 65536 vertices, more than the layout produces, so
    // later indices use the last character it can hold.
    if (int64_t(index) * 4 + 4 > 65535)
        index = 16382;
    Vector2f position(0.0f, 0.0f);
    // A text that was cut has fewer positions than characters; the last position then answers for
    // the rest.
    if (!m_CursorPositions.empty())
        position = m_CursorPositions[size_t(std::min<int64_t>(index, int64_t(m_CursorPositions.size()) - 1))];
    const Vector2f offset = GetTextOffset(rect);
    return Vector2f(position.x + offset.x, position.y + offset.y);
}

int32_t TextMeshGenerator::GetCursorIndexAtPosition(const Rectf& rect, const Vector2f& point) const
{
    // Binary search over the cursor positions, which run down the lines and left to right within a
    // line. A line wholly above the point sends the search right, one below it sends it left, and
    // on the same line the midpoints decide. With x = 0, 10 and 20 on one line, a point at 14
    // probes index 1 and stays there, between 5 and 15.
    const Vector2f offset = GetTextOffset(rect);
    const Vector2f q(point.x - offset.x, point.y - offset.y);
    float lineHeight = 0.0f;
    if (const Font* font = DereferenceFont(m_Font))
    {
        const int32_t size = std::min(m_FontSize, kMaxFontRequestSize);
        lineHeight = size != 0 && font->GetFontSize() != 0 ? float(size) * font->GetLineSpacing() / float(font->GetFontSize())
                                                           : font->GetLineSpacing();
    }
    if (m_PixelCorrect)
        lineHeight = Round(lineHeight);
    const float t = q.y - lineHeight;

    const dynamic_array<Vector2f>& p = m_CursorPositions;
    const int32_t n = int32_t(std::min<size_t>(p.size(), INT32_MAX));
    if (n == 0)
        return 0;
    int32_t lo = 0, hi = n - 1, l = n - 1;
    for (;;)
    {
        const int32_t mid = (lo + hi) / 2;
        const float y = p[size_t(mid)].y;
        bool right = t >= y;
        if (!right)
        {
            l = mid - 1;
            if (q.y >= y)
            {
                // The point is on mid's line: between the midpoints to its neighbours it is mid.
                const float x = p[size_t(mid)].x;
                const int32_t next = mid + 1 < n ? mid + 1 : mid;
                // A neighbour on another line counts as far away, so the end characters of a line
                // also catch points beyond it.
                const float nextX = p[size_t(next)].y == y ? p[size_t(next)].x : 10000.0f;
                // mid is 0 exactly when lo + hi is below 2, and mid - 1 would then lie before the
                // array.
                const int32_t previous = lo + hi < 2 ? 0 : mid - 1;
                const float previousX = p[size_t(previous)].y == y ? p[size_t(previous)].x : -10000.0f;
                if (q.x > (x + nextX) / 2.0f)
                    right = true;
                else if (q.x >= (x + previousX) / 2.0f)
                    return mid;
            }
        }
        if (right)
        {
            l = hi;
            if (mid >= hi)
                break;
            lo = mid + 1;
            continue;
        }
        if (lo >= mid)
            break;
        hi = l;
    }
    // Going left from index 0 leaves l at -1, which stands for the start of the text.
    return std::max(l, 0);
}

void TextMeshGenerator::GarbageCollect()
{
    dynamic_array<TextMeshGenerator*>& entries = Entries();
    const int32_t frame = GetFontFrameCounter();
    // Runs from the back, so erasing does not shift entries still to be visited. An entry last
    // used in frame 15 survives frame 20 and goes in frame 21.
    for (size_t i = entries.size(); i-- > 0;)
    {
        if (frame - entries[i]->m_LastUsedFrame <= kUnusedFramesKept)
            continue;
        TextMeshGenerator* entry = entries[i];
        // Leaves the list before it is destroyed, so code reached from the destructor cannot find
        // it there.
        entries.erase(entries.begin() + i);
        DestroyEntry(entry);
        // Destroying a mesh may reach code that changes the cache.
        i = std::min(i, entries.size());
    }
}

void TextMeshGenerator::Flush()
{
    dynamic_array<TextMeshGenerator*>& entries = Entries();
    // The list is looked at anew after each deletion, so changes made while a mesh is destroyed do
    // not upset the loop.
    while (!entries.empty())
    {
        TextMeshGenerator* entry = entries.back();
        entries.pop_back();
        DestroyEntry(entry);
    }
}

// Does not go through Entries(), which would create the cache just to report it empty.
size_t TextMeshGenerator::GetCacheSize() { return gCache.IsNull() ? 0 : gCache->entries.size(); }

void RebuildAllFontTextures()
{
    std::vector<Object*> fonts;
    Object::FindObjectsOfType(TypeOf<Font>(), fonts, false);
    std::vector<int32_t> ids;
    ids.reserve(fonts.size());
    for (Object* font : fonts)
        ids.push_back(font->GetInstanceID());
    // The IDs were taken while the pointers were valid; a font that vanished during an earlier
    // reset fails the check and is skipped.
    for (size_t i = 0; i < fonts.size(); ++i)
        if (IsObjectAlive(ids[i], fonts[i]))
            static_cast<Font*>(fonts[i])->GetImpl().ResetTexture();
    // Done once after the resets, so no mesh is laid out on a texture that is reset next.
    FlushAndRegenerateTextMeshes();
}
} // namespace TextRendering
