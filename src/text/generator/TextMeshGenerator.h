#pragma once
// TextMeshGenerator: one generated text kept as a ready mesh, in a process-wide cache keyed
// by everything that changes the result (font, text, anchor, alignment, wrap width, tab
// size, line spacing, size, style, snap scale, colour, rich text, pixel snapping). GUIText,
// TextMesh and the immediate-mode GUI share the entries; an entry not asked for during 5
// frames is dropped by the once-a-frame collection. The entry also answers cursor queries
// (position of a character, character at a point). Main thread only; callers keep an entry
// only within the frame they got it in.
#include <cstdint>
#include <string>

#include "core/containers/dynamic_array.h"
#include "core/math/Color.h"
#include "core/math/Rectf.h"
#include "core/math/Vector2f.h"
#include "objects/modules/ModuleInterfaces.h"

class Mesh;
class MeshImmediateDraw;

namespace TextRendering
{
class Font;
class FontImpl;

// Everything a cache entry is keyed on.
struct TextMeshKey
{
    std::u16string_view text;
    // Null: the built-in font "Arial.ttf".
    FontImpl* font = nullptr;
    // TextAnchor 0..8; 9 matches an entry of any anchor and alignment.
    int32_t anchor = 0;
    // 0 left, 1 centre, 2 right; 3 follows the anchor.
    int32_t alignment = 0;
    bool richText = true;
    bool pixelCorrect = false;
    ColorRGBA32 color{255, 255, 255, 255};
    int32_t fontSize = 0;
    float wrapWidth = 0.0f;
    float tabSize = 4.0f;
    float lineSpacing = 1.0f;
    float snapScale = 1.0f;
    int32_t fontStyle = 0;
};

class TextMeshGenerator : public ITextMeshGenerator
{
public:
    // The cached entry for the key, generated on a miss; marked used this frame. Null when
    // there is no font (none given and no built-in font).
    static TextMeshGenerator* Get(const TextMeshKey& key);
    // Destroys the entries not used for more than 5 frames (a player-loop step).
    static void GarbageCollect();
    // Destroys every entry.
    static void Flush();
    static size_t GetCacheSize();

    ~TextMeshGenerator();
    TextMeshGenerator(const TextMeshGenerator&) = delete;
    TextMeshGenerator& operator=(const TextMeshGenerator&) = delete;

    // Origin of the text in the rectangle for the entry's anchor.
    Vector2f GetTextOrigin(const Rectf& rect) const override;
    // The origin, rounded to whole units when the entry snaps to pixels.
    Vector2f GetTextOffset(const Rectf& rect) const;
    Vector2f GetCursorPosition(const Rectf& rect, int32_t index) const;
    int32_t GetCursorIndexAtPosition(const Rectf& rect, const Vector2f& point) const;

    float GetTextWidth() const override { return m_Bounds.width; }
    float GetTextHeight() const override { return m_Bounds.height; }
    const Rectf& GetBounds() const { return m_Bounds; }
    // The owned mesh; null when it was destroyed from outside.
    Mesh* GetMeshObject() const;
    ImmediateDrawMesh* GetMesh() override;

    int32_t GetFontInstanceID() const { return m_Font; }
    int32_t GetAnchor() const { return m_Anchor; }
    int32_t GetAlignment() const { return m_Alignment; }
    int32_t GetLastUsedFrame() const { return m_LastUsedFrame; }
    const dynamic_array<Vector2f>& GetCursorPositions() const { return m_CursorPositions; }

private:
    TextMeshGenerator();
    bool Matches(const TextMeshKey& key, int32_t fontID, int32_t sizeKey, int32_t styleKey) const;
    void Generate();

    Mesh* m_Mesh = nullptr;
    int32_t m_MeshID = 0;
    int32_t m_Font = 0;
    Rectf m_Bounds;
    bool m_PixelCorrect = false;
    float m_WrapWidth = 0.0f;
    int32_t m_Alignment = 0;
    float m_LineSpacing = 1.0f;
    float m_TabSize = 4.0f;
    uint8_t m_Anchor = 0;
    uint8_t m_RichText = 1;
    int32_t m_FontSize = 0;
    float m_SnapScale = 1.0f;
    int32_t m_FontStyle = 0;
    ColorRGBA32 m_Color;
    std::u16string m_Text;
    dynamic_array<Vector2f> m_CursorPositions;
    int32_t m_LastUsedFrame = 0;
    MeshImmediateDraw* m_Draw = nullptr;
};

// The built-in font "Arial.ttf": looked up until it loads once, then remembered (again
// looked up when the remembered font is gone). Null when it cannot be loaded.
Font* GetDefaultFont();
// True while a loaded built-in font is remembered.
bool IsDefaultFontRemembered();
// Where the built-in font comes from: the built-in resources by default; tests install their
// own. Null restores the default and forgets the remembered font.
typedef Font* (*DefaultFontSource)();
void SetDefaultFontSource(DefaultFontSource source);

// Resets the texture of every loaded font, then flushes the cache and regenerates every
// TextMesh (the graphics device made its resources anew).
void RebuildAllFontTextures();
// Flushes the cache and regenerates every TextMesh (a font texture was rebuilt).
void FlushAndRegenerateTextMeshes();
} // namespace TextRendering
