#pragma once
// Engine fonts for the UI library's tests, made natively as the font loader would leave them and
// handed back as their managed wrappers: a static font with a glyph for every printable ASCII
// character, and a dynamic font over DejaVu Sans with a glyph texture of its own. Only plain
// values cross this header, so the managed-side tests never see the engine's class names.
#include <cstdint>

namespace System
{
class Object;
}

namespace UINative
{
struct MadeFont
{
    System::Object* font;     // the managed Font
    System::Object* texture;  // its glyph texture (null for the static font); destroy both
};

// A static font of the given size: each printable ASCII character is `advance` font pixels wide.
MadeFont NewStaticFont(int32_t fontSize, float advance = 10.0f);
// A dynamic font of the given size over DejaVu Sans.
MadeFont NewDynamicFont(int32_t fontSize = 16);
// Asks a dynamic font for glyphs of every printable ASCII character at growing sizes until its
// glyph texture no longer holds them and is rebuilt larger, as a frame of big texts would; the
// engine then sends its texture-rebuilt notice. False when no rebuild happened.
bool RebuildGlyphTexture(System::Object* managedFont);
// The graphics caps' texture size limit, which bounds glyph textures; returns the one before.
int32_t SetMaxTextureSize(int32_t size);
// The size of a font's glyph texture, 0 x 0 without one.
void GlyphTextureSize(System::Object* managedFont, int32_t& width, int32_t& height);
} // namespace UINative
