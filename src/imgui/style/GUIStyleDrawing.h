#pragma once
// What a style does: picks the state to show for a control's flags, draws background, image
// and text, lays image and text out inside the content rect, and measures content (size,
// height for a width, minimum and maximum width). Text is measured and drawn through the
// text rendering module; without one, text has no size and is not drawn.
//
// Main thread only; drawing only does anything during repaint events.
#include <cstdint>

#include "core/math/Color.h"
#include "core/math/Rectf.h"
#include "core/math/Vector2f.h"
#include "imgui/GUIStyle.h"

struct GUIState;
struct GUIContent;
namespace TextRendering
{
class ITextMeshGenerator;
}

// True when the state's background resolves to a texture.
bool IsStyleStateUsable(const GUIStyleState& state);

// `hover` is already and-ed with the shared hover-allowed flag.
const GUIStyleState& StylePickState(const GUIStyle& style, bool hover, bool active, bool on, bool focus, bool enabled);

// Where image and text go inside the content rect.
struct GUIContentLayout
{
    Rectf imageRect;
    Rectf textRect;
    Vector2f total;
};
// Image size (iw, ih) and text size (tw, th); an image wider or taller than the rect allows is
// fitted first. Alignments outside 0 to 8 place the block at the top left.
GUIContentLayout StyleLayoutContent(const Rectf& contentRect, Vector2f imageSize, Vector2f textSize, int32_t imagePosition,
                                    int32_t alignment, const Vector2f& contentOffset);
// The nine alignments' (horizontal, vertical) factors; (0, 0) outside 0 to 8.
Vector2f GetAlignmentFactors(int32_t alignment);

// The text generator for the content in the rect (the padding already taken off) with the
// colour; null without a text rendering module, without a font, or for word wrap with image
// position 2.
TextRendering::ITextMeshGenerator* StyleTextGenerator(const GUIStyle& style, const Rectf& rect, const GUIContent& content,
                                                      const ColorRGBAf& color, float pixelScale);

void StyleDraw(const GUIStyle& style, GUIState& state, const Rectf& position, const GUIContent& content, bool isHover,
               bool isActive, bool on, bool hasKeyboardFocus);

// Constraints of 0 mean none.
Vector2f StyleCalcSize(const GUIStyle& style, const GUIContent& content, const Vector2f& constraints = Vector2f());
float StyleCalcHeight(const GUIStyle& style, const GUIContent& content, float width);
void StyleCalcMinMaxWidth(const GUIStyle& style, const GUIContent& content, float& minWidth, float& maxWidth);

// State 0 (normal) to 7 (on focused), offset 0 (border) to 3 (overflow) inside the record;
// null for an index outside that range.
GUIStyleState* GetStyleStatePtr(GUIStyle& style, int32_t index);
RectOffsetValue* GetRectOffsetPtr(GUIStyle& style, int32_t index);
