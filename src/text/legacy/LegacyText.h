#pragma once
// What GUIText and TextMesh share: their UTF-8 text as UTF-16 for the generator cache, and
// the shift that puts an aligned text block back at the anchor point.
#include <cstdint>
#include <string>

#include "core/strings/String.h"

namespace TextRenderingPrivate
{
// Lenient conversion; an illegal sequence gives an empty text.
std::u16string Utf8ToUtf16(const core::string& text);
// The layout shifts centred lines left by half the block width and right-aligned ones by the
// whole width; the offset adds it back so the anchor alone places the block. Rounded
// (floor(v + 0.5)) when pixel correct.
float AlignmentShift(int32_t alignment, float width, bool pixelCorrect);
} // namespace TextRenderingPrivate
