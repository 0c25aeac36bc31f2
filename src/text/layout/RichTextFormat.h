#pragma once
// Rich-text tags of a text: one record per parsed tag, and the walk that applies them to a
// stack of formats as a text is read from its start.
#include <cstdint>
#include <vector>

#include "core/containers/dynamic_array.h"
#include "core/math/Color.h"

enum RichTextFlags : int32_t
{
    kRichTextBold = 0x1,
    kRichTextItalic = 0x2,
    kRichTextColor = 0x4,
    kRichTextSize = 0x8,
    kRichTextMaterial = 0x10,
    kRichTextQuad = 0x20,
    kRichTextClosing = 0x8000,
};

struct RichTextFormat
{
    int32_t start = 0;  // index of the '<'
    int32_t length = 0; // characters of the tag, '<' and '>' included
    ColorRGBA32 color{255, 255, 255, 255};
    int32_t size = 0;
    int32_t material = 0;
    float quadX = 0.0f, quadY = 0.0f, quadWidth = 1.0f, quadHeight = 1.0f;
    int32_t flags = 0;
};

// Parses the tags of a UTF-16 text; the list is emptied when the tags do not balance (the
// text then shows them as plain text).
void ParseRichTextFormats(const uint16_t* text, int32_t length, dynamic_array<RichTextFormat>& formats);

// The size and style a text's characters are rendered at, as its formats change them.
class FormatStackWalker
{
public:
    FormatStackWalker(int32_t size, uint32_t style) { m_Stack.push_back({size, style}); }
    // Applies the formats that start at or before the index; returns the index moved past
    // the characters of the tags applied (at most count).
    int32_t Advance(const dynamic_array<RichTextFormat>& formats, int32_t index, int32_t count);
    int32_t CurrentSize() const { return m_Stack.back().size; }
    uint32_t CurrentStyle() const { return m_Stack.back().style; }

private:
    struct Entry
    {
        int32_t size;
        uint32_t style;
    };
    std::vector<Entry> m_Stack;
    size_t m_Next = 0;
};
