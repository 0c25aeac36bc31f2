#pragma once
// One glyph of a font: where it sits in the font's texture (uv), the quad it draws relative
// to the pen on the baseline (vert, font units, y up, height negative) and how far the pen
// moves. The same record serves a static font's serialized table and the glyph table of
// every font, which also keys it by the size, style and scale it was rendered for.
#include <cstdint>

#include "core/math/Rectf.h"

namespace TextRendering
{
struct CharacterInfo
{
    // Looked-up character code minus the font's ASCII start offset; -1 in a new record.
    uint32_t index = uint32_t(-1);
    Rectf uv{0, 0, 0, 0};
    Rectf vert{0, 0, 0, 0};
    float advance = 0.0f;
    // Not serialized: the request the glyph was rendered for.
    int32_t size = 0;
    int32_t style = 0;
    float scale = 1.0f;
    int32_t lastUsedFrame = 0;
    // Stored transposed in the texture.
    bool flipped = false;

    static const char* GetTypeString() { return "CharacterInfo"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The glyph table's order: index ascending (unsigned), size ascending, style descending
// (unsigned), scale ascending.
inline bool GlyphKeyLess(const CharacterInfo& a, const CharacterInfo& b)
{
    if (a.index != b.index)
        return a.index < b.index;
    if (a.size != b.size)
        return a.size < b.size;
    if (a.style != b.style)
        return uint32_t(a.style) > uint32_t(b.style);
    return a.scale < b.scale;
}
inline bool GlyphKeyEqual(const CharacterInfo& a, const CharacterInfo& b)
{
    return a.index == b.index && a.size == b.size && a.style == b.style && a.scale == b.scale;
}
} // namespace TextRendering
