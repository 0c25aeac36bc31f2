/*
 * Lays out text for a rectangle and stores the result relative to the rectangle's pivot. Populate
 * first settles the scaled extents and font sizes, then runs a layout, repeating it as a binary
 * search when best fit is on. The last layout is shifted by anchor and pivot, flipped to upward y
 * and copied into the member arrays. Each call reuses those arrays, so references from the getters
 * show the new content after the next Populate.
 */
#include "text/module/NativeTextGenerator.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "text/fonts/Font.h"
#include "text/fonts/FontImpl.h"
#include "text/layout/TextLayout.h"

namespace TextRendering
{
namespace
{
float Round(float v) { return std::floor(v + 0.5f); }

// A size scaled to pixels: floor(v x scale), at most 500. A result that is not finite or
// below 0 asks for the font's own size (0), so no negative or undefined size reaches the
// font code.
int32_t ScaledSize(int32_t size, float scaleFactor)
{
    const double scaled = std::floor(double(size) * double(scaleFactor));
    if (!std::isfinite(scaled) || scaled < 0.0)
        return 0;
    return int32_t(std::min(scaled, double(kMaxFontRequestSize)));
}

// Anchors 1, 4, 7 centre the lines; 2, 5, 8 align them right.
int32_t AlignmentFromAnchor(int32_t anchor)
{
    switch (anchor)
    {
        case 1: case 4: case 7: return 1;
        case 2: case 5: case 8: return 2;
        default: return 0;
    }
}
} // namespace

NativeTextGenerator::NativeTextGenerator() : m_Vertices(kMemDynamicArray), m_Characters(kMemDynamicArray), m_Lines(kMemDynamicArray) {}

bool NativeTextGenerator::Populate(const TextPopulateSettings& settings, uint32_t& errorFlags)
{
    errorFlags = 0;
    // Cleared first, so a call without a font leaves no result: the character and line counts then
    // read 0, even though the arrays still hold the earlier content.
    m_HasResult = false;
    if (settings.font == nullptr)
    {
        errorFlags = kTextGenerationNoFont;
        return false;
    }
    Font& font = *settings.font;
    FontImpl& impl = font.GetImpl();
    const int32_t alignment = AlignmentFromAnchor(settings.anchor);
    // A scale factor that is not finite or not above 0 (a script's settings) is taken as 1.
    const float scale = std::isfinite(settings.scaleFactor) && settings.scaleFactor > 0.0f ? settings.scaleFactor : 1.0f;

    // The small margin is added after scaling and also ends up in the reported extents when they
    // are not taken from the text.
    const float width = settings.extentsWidth * scale + 0.0001f;
    const float height = settings.extentsHeight * scale + 0.0001f;
    // An overflowing axis gets a practically unlimited layout size, while the real width and
    // height are kept for placing the text.
    const float layoutWidth = settings.horizontalMode == 1 ? FLT_MAX : width;
    const float layoutHeight = settings.verticalMode == 1 ? FLT_MAX : height;

    // Size 0 on a dynamic font is replaced by the font's own size before scaling, so 14 at scale
    // 1.5 becomes 21. On a static font it stays 0.
    const int32_t fontSize = settings.fontSize == 0 ? (impl.IsDynamic() ? font.GetFontSize() : 0) : settings.fontSize;
    const int32_t requested = ScaledSize(fontSize, scale);
    int32_t minimum = ScaledSize(settings.bestFitMinSize, scale);
    int32_t maximum = ScaledSize(std::max(settings.bestFitMinSize, settings.bestFitMaxSize), scale);
    // With both axes overflowing there is no limit to fit into, so the search is skipped.
    const bool bestFit = settings.resizeForBestFit && !(settings.verticalMode == 1 && settings.horizontalMode == 1);
    // The search starts at the requested size, held within the limits: 60 with limits 10 to 40
    // starts at 40. std::clamp needs its lower bound not to exceed the upper one, hence the inner
    // max.
    const int32_t first = bestFit ? std::clamp(requested, minimum, std::max(minimum, maximum)) : requested;

    // The cap keeps (length + 1) * 4, the vertex count reserved below, within int32_t.
    const int32_t length = int32_t(std::min<size_t>(settings.text.size(), INT32_MAX / 4 - 1));
    const uint16_t* text = reinterpret_cast<const uint16_t*>(settings.text.data());
    TextLayoutSettings layoutSettings;
    layoutSettings.color = settings.color;
    layoutSettings.size = first;
    layoutSettings.extentsWidth = layoutWidth;
    layoutSettings.extentsHeight = layoutHeight;
    layoutSettings.richText = settings.richText;
    layoutSettings.style = uint32_t(settings.fontStyle);
    layoutSettings.scaleFactor = scale;
    layoutSettings.lineSpacing = settings.lineSpacing;
    layoutSettings.snapScale = 1.0f;
    layoutSettings.alignment = alignment;
    layoutSettings.tabSize = 4;
    layoutSettings.pixelCorrect = true;
    layoutSettings.keepOutOfBoundsLines = settings.keepOutOfBoundsLines;
    layoutSettings.alignByGeometry = settings.alignByGeometry;

    // Every layout of a best-fit search adds its overrides: a static font was asked for
    // sizes it does not have even when the search ends at its own size.
    int32_t flags = 0;
    int32_t current = first;
    for (;;)
    {
        m_Vertices.clear();
        m_Vertices.resize_initialized(size_t(length + 1) * 4);
        // The layout's size stays at the first one, and later passes change only this factor:
        // first 14 and current 27 give about 1.93. The zero case avoids a division by zero.
        layoutSettings.sizeFactor = first == 0 ? 1.0f : float(current) / float(first);
        TextLayout layout(text, length, impl, layoutSettings, m_Vertices);
        layout.Prepare();
        const bool fitted = layout.Generate(flags);
        // Limits 10 to 40 starting at 14: a fit raises the minimum to 14 and tries 27; a miss
        // there lowers the maximum to 26 and tries 20. Rounding up makes the step from
        // neighbouring limits try the larger, so the range always shrinks. Once the limits meet,
        // one more layout at the final size gives the result.
        if (bestFit && minimum < maximum)
        {
            if (fitted)
                minimum = current;
            else
                maximum = current - 1;
            current = (minimum + maximum + 1) / 2;
            continue;
        }

        errorFlags = uint32_t(flags);
        m_FontSizeUsed = current;
        const Rectf bounds = layout.GetBounds();
        m_ExtentsWidth = settings.updateBounds && settings.horizontalMode == 1 ? bounds.width : width;
        m_ExtentsHeight = settings.updateBounds && settings.verticalMode == 1 ? bounds.height : height;
        const float w = m_ExtentsWidth, h = m_ExtentsHeight;

        float x = 0.0f, y = 0.0f;
        switch (settings.anchor)
        {
            case 1: case 4: case 7: x = w / 2.0f; break;
            case 2: case 5: case 8: x = w; break;
            default: break;
        }
        // Centred text in a width of 200 starts at 100; a pivot of 0.5 takes 100 off again, so the
        // lines centre on the pivot.
        x -= settings.pivotX * w;
        switch (settings.anchor)
        {
            case 0: case 1: case 2: y = -bounds.y; break;
            // With h = 100 and a block 40 high at bounds.y = 0, y is 30. A pivotY of 0.5 then
            // makes it -20, which the flip below turns into a top edge at +20.
            case 3: case 4: case 5: y = (h - bounds.height) / 2.0f - bounds.y; break;
            case 6: case 7: case 8: y = h - (bounds.y + bounds.height); break;
            default: y = 0.0f; break;
        }
        // pivotY counts from the bottom but y still grows downwards here, hence 1 - pivotY.
        y -= (1.0f - settings.pivotY) * h;
        // Rounding the finished shift, not its parts, moves the whole block by whole pixels.
        x = Round(x);
        y = Round(y);

        m_VertexCount = std::clamp(layout.GetVertexCount(), 0, int32_t(m_Vertices.size()));
        m_Vertices.resize_uninitialized(size_t(m_VertexCount));
        for (UIVertex& vertex : m_Vertices)
            vertex.position = Vector3f(vertex.position.x + x, -(vertex.position.y + y), vertex.position.z);

        const dynamic_array<Vector2f>& positions = layout.GetPositions();
        const dynamic_array<float>& widths = layout.GetWidths();
        m_Characters.resize_uninitialized(positions.size());
        // There can be more cursor positions than widths; those without one get width 0.
        for (size_t i = 0; i < positions.size(); ++i)
            m_Characters[i] = UICharInfo{Vector2f(positions[i].x + x, -(positions[i].y + y)), i < widths.size() ? widths[i] : 0.0f};

        const dynamic_array<TextLayoutLine>& lines = layout.GetLines();
        m_Lines.resize_uninitialized(lines.size());
        // Only the line's top is a position and gets shifted and flipped; height and leading are
        // plain sizes.
        for (size_t i = 0; i < lines.size(); ++i)
            m_Lines[i] = UILineInfo{lines[i].firstCharacter, lines[i].height, -(lines[i].topY + y), lines[i].leading};
        m_HasResult = true;
        return true;
    }
}
} // namespace TextRendering
