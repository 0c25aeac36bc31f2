#pragma once
// The native side of one script text generator: a populate lays a text out for a rectangle
// (with best fit, overflow modes, anchor and pivot) and keeps the vertices, characters and
// lines with y growing upwards, in the byte layouts of the managed UIVertex, UICharInfo and
// UILineInfo records. Main thread only.
#include <cstdint>
#include <string_view>

#include "core/containers/dynamic_array.h"
#include "core/math/Color.h"
#include "core/math/Rectf.h"
#include "core/math/Vector2f.h"
#include "text/layout/UIVertex.h"

namespace TextRendering
{
class Font;

// Error flags of a populate: bits 0 and 1 are the font's overrides.
enum TextGenerationErrors : uint32_t
{
    kTextGenerationCustomSizeOnNonDynamicFont = 1,
    kTextGenerationCustomStyleOnNonDynamicFont = 2,
    kTextGenerationNoFont = 4,
};

struct UICharInfo
{
    Vector2f cursorPosition;
    float characterWidth;
};
static_assert(sizeof(UICharInfo) == 12, "UICharInfo is a position and a width");

struct UILineInfo
{
    int32_t firstCharacter;
    int32_t height;
    float topY;
    float leading;
};
static_assert(sizeof(UILineInfo) == 16, "UILineInfo is two ints and two floats");

// What a populate is asked for, in the order of the script call.
struct TextPopulateSettings
{
    std::u16string_view text;
    Font* font = nullptr;
    ColorRGBA32 color{255, 255, 255, 255};
    int32_t fontSize = 0;
    float scaleFactor = 1.0f;
    float lineSpacing = 1.0f;
    int32_t fontStyle = 0;
    bool richText = true;
    bool resizeForBestFit = false;
    int32_t bestFitMinSize = 0;
    int32_t bestFitMaxSize = 0;
    // TextVerticalMode / TextHorizontalMode: 0 truncate or wrap, 1 overflow.
    int32_t verticalMode = 0;
    int32_t horizontalMode = 0;
    // Size the rectangle to the text on the overflowing axes.
    bool updateBounds = false;
    int32_t anchor = 0;
    float extentsWidth = 0.0f;
    float extentsHeight = 0.0f;
    float pivotX = 0.5f;
    float pivotY = 0.5f;
    bool keepOutOfBoundsLines = false;
    bool alignByGeometry = false;
};

class NativeTextGenerator
{
public:
    NativeTextGenerator();

    // Replaces the result; true when a font was given (the result then exists).
    bool Populate(const TextPopulateSettings& settings, uint32_t& errorFlags);

    bool HasResult() const { return m_HasResult; }
    Rectf GetRectExtents() const { return Rectf(0.0f, 0.0f, m_ExtentsWidth, m_ExtentsHeight); }
    const dynamic_array<UIVertex>& GetVertices() const { return m_Vertices; }
    const dynamic_array<UICharInfo>& GetCharacters() const { return m_Characters; }
    const dynamic_array<UILineInfo>& GetLines() const { return m_Lines; }
    int32_t GetCharacterCount() const { return m_HasResult ? int32_t(m_Characters.size()) : 0; }
    int32_t GetLineCount() const { return m_HasResult ? int32_t(m_Lines.size()) : 0; }
    int32_t GetFontSizeUsed() const { return m_FontSizeUsed; }

private:
    dynamic_array<UIVertex> m_Vertices;
    dynamic_array<UICharInfo> m_Characters;
    dynamic_array<UILineInfo> m_Lines;
    bool m_HasResult = false;
    float m_ExtentsWidth = 0.0f;
    float m_ExtentsHeight = 0.0f;
    int32_t m_VertexCount = 0;
    int32_t m_FontSizeUsed = 0;
};
} // namespace TextRendering
