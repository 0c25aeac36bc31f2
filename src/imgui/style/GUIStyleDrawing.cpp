#include "imgui/style/GUIStyleDrawing.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <emmintrin.h>

#include "camera/gui/GUIPixelSnapping.h"
#include "graphics/textures/Texture.h"
#include "graphics/textures/Texture2D.h"
#include "imgui/clip/GUIClip.h"
#include "imgui/draw/GUIDrawing.h"
#include "imgui/state/GUIState.h"
#include "imgui/style/GUIContent.h"
#include "imgui/style/GUIStyleFonts.h"
#include "objects/base/InstanceIDCastCache.h"
#include "objects/modules/ModuleInterfaces.h"

namespace
{
constexpr int32_t kImageLeft = 0;
constexpr int32_t kImageAbove = 1;
constexpr int32_t kImageOnly = 2;
constexpr int32_t kTextOnly = 3;
constexpr int32_t kTabSize = 16;
// The narrowest a word-wrapped text counts as.
constexpr float kMinWrappedWidth = 32.0f;

// Every measure and draw of a control looks its content image and its style's backgrounds up
// again, mostly under the same IDs as the call before: each kind remembers its last texture.
InstanceIDCastCache<Texture> gContentImages;
InstanceIDCastCache<Texture> gBackgrounds;

Texture* ResolveImage(int32_t instanceID) { return gContentImages.Get(instanceID); }
Texture* ResolveBackground(int32_t instanceID) { return gBackgrounds.Get(instanceID); }

// Inline: every measure reads its image's size. A texture of exactly the Texture2D class (the
// class of nearly every content image) answers from its own two fields, read here without the
// two virtual calls; any other class, its subclasses included, is asked through them.
__attribute__((always_inline)) inline Vector2f TextureSize(const Texture* texture)
{
    if (texture == nullptr)
        return Vector2f();
    if (texture->GetRuntimeTypeIndex() == TypeOf<Texture2D>()->runtimeTypeIndex) [[likely]]
    {
        const Texture2D* plain = static_cast<const Texture2D*>(texture);
        return Vector2f(float(plain->Texture2D::GetDataWidth()), float(plain->Texture2D::GetDataHeight()));
    }
    return Vector2f(float(texture->GetDataWidth()), float(texture->GetDataHeight()));
}

ColorRGBAf Multiply(const ColorRGBAf& a, const ColorRGBAf& b) { return ColorRGBAf(a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a); }

ColorRGBAf HalveAlphaWhenDisabled(ColorRGBAf color, const GUIState& state)
{
    if (state.enabled == 0)
        color.a *= 0.5f;
    return color;
}

Rectf Inset(const Rectf& r, const RectOffsetValue& o)
{
    return Rectf(r.x + float(o.left), r.y + float(o.top), r.width - float(o.left + o.right), r.height - float(o.top + o.bottom));
}

Rectf Grow(const Rectf& r, const RectOffsetValue& o)
{
    return Rectf(r.x - float(o.left), r.y - float(o.top), r.width + float(o.left + o.right), r.height + float(o.top + o.bottom));
}

Rectf Intersect(const Rectf& a, const Rectf& b)
{
    const float left = std::max(a.x, b.x), top = std::max(a.y, b.y);
    const float right = std::min(a.GetXMax(), b.GetXMax()), bottom = std::min(a.GetYMax(), b.GetYMax());
    return Rectf(left, top, std::max(right - left, 0.0f), std::max(bottom - top, 0.0f));
}

float Round(float v) { return std::floor(v + 0.5f); }

// The colour text is measured with: the state's colour times its content colour times the
// normal state's text colour.
ColorRGBAf MeasuringColor(const GUIStyle& style, const GUIState& state)
{
    return HalveAlphaWhenDisabled(Multiply(Multiply(state.color, state.contentColor), style.states[GUIStyle::kNormal].textColor),
                                  state);
}

// A layout pass measures control after control under the same GUI colours and mostly the
// same text colour: the last measuring colour (in bytes) is kept with the inputs it was made
// from, and made again whenever one of them differs in any bit. The inputs are compared as
// three 16-byte blocks and the enabled flag. It starts out as the colour of all-zero inputs,
// so it is never empty.
class MeasuringColorMemo
{
public:
    ColorRGBA32 Get(const GUIStyle& style, const GUIState& state)
    {
        const __m128i same = _mm_and_si128(
            _mm_and_si128(_mm_cmpeq_epi32(Load(state.color), m_Color), _mm_cmpeq_epi32(Load(state.contentColor), m_ContentColor)),
            _mm_cmpeq_epi32(Load(style.states[GUIStyle::kNormal].textColor), m_TextColor));
        if (((_mm_movemask_epi8(same) ^ 0xffff) | (state.enabled ^ m_Enabled)) != 0) [[unlikely]]
            Remake(style, state);
        return m_Result;
    }

private:
    // Out of line: the inputs rarely change.
    [[gnu::noinline]] void Remake(const GUIStyle& style, const GUIState& state)
    {
        m_Color = Load(state.color);
        m_ContentColor = Load(state.contentColor);
        m_TextColor = Load(style.states[GUIStyle::kNormal].textColor);
        m_Enabled = state.enabled;
        m_Result = ColorRGBA32::FromColorRGBAf(MeasuringColor(style, state));
    }
    static __m128i Load(const ColorRGBAf& c) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(&c)); }
    static_assert(sizeof(ColorRGBAf) == 16, "a colour is one 16-byte block");

    __m128i m_Color = _mm_setzero_si128(), m_ContentColor = _mm_setzero_si128(), m_TextColor = _mm_setzero_si128();
    int32_t m_Enabled = 0;
    // Zero colours with the GUI disabled measure as zero bytes.
    ColorRGBA32 m_Result{0, 0, 0, 0};
};
MeasuringColorMemo gMeasuringColor;

float PixelScale(const GUIState& state) { return state.pixelsPerPoint * state.clipState.scale; }

// The wrap width of word-wrapped text in the rect: the rect's width, less the fitted width of
// an image left of the text; never below 0 (a rect without room, as when measuring on a zero
// rect, does not wrap). Out of line: most styles do not wrap.
[[gnu::noinline]] float WrapWidth(const GUIStyle& style, Rectf rect, const GUIContent& content)
{
    float wrapWidth = rect.width;
    if (style.imagePosition == kImageLeft)
        if (const Texture* image = ResolveImage(content.image))
        {
            const Vector2f size = TextureSize(image);
            float k = std::min({1.0f, rect.width / size.x, rect.height / size.y});
            if (!(k >= 0.0f))
                k = 0.0f;
            wrapWidth -= Round(size.x * k);
        }
    return std::max(wrapWidth, 0.0f);
}

// The text module to ask about the content in the rect, with the wrap width and font to ask
// with; null without a module and when there is nothing to ask for (word wrap with image
// position 2, or no font). Inlined into its few callers, as is TextSettings: every measure
// goes through them, and the calls would cost about what the work does.
__attribute__((always_inline)) inline TextRendering::ITextRendering* TextRequest(const GUIStyle& style, const Rectf& rect,
                                                                               const GUIContent& content, float& wrapWidth,
                                                                               TextRendering::Font*& font)
{
    TextRendering::ITextRendering* module = GetITextRendering();
    if (module == nullptr)
        return nullptr;
    wrapWidth = 0.0f;
    if (style.wordWrap) [[unlikely]]
    {
        if (style.imagePosition == kImageOnly)
            return nullptr;
        wrapWidth = WrapWidth(style, rect, content);
    }
    font = StyleGetFont(style);
    return font != nullptr ? module : nullptr;
}

// What the text module is asked with: the content's text in the style's font, alignment,
// rich-text flag, font size and style; paragraph alignment from the alignment, tab size 16,
// line spacing 1. One request is kept from call to call: the fields no style sets are written
// once, and each call writes only the others (the module reads the request during the call
// and keeps nothing of it).
TextRendering::TextGenerationSettings gTextRequest = [] {
    TextRendering::TextGenerationSettings request;
    request.paragraphAlignment = 3;
    request.tabSize = kTabSize;
    request.lineSpacing = 1.0f;
    return request;
}();

__attribute__((always_inline)) inline const TextRendering::TextGenerationSettings&
TextSettings(const GUIStyle& style, const GUIContent& content, TextRendering::Font* font, ColorRGBA32 color, float wrapWidth,
             float pixelScale)
{
    TextRendering::TextGenerationSettings& request = gTextRequest;
    request.text = content.text;
    request.font = font;
    request.alignment = style.alignment;
    request.richText = style.richText;
    request.color = color;
    request.wrapWidth = wrapWidth;
    request.pixelScale = pixelScale;
    request.fontSize = style.fontSize;
    request.fontStyle = style.fontStyle;
    return request;
}

// The text size the text module reports for the content in the rect; zero when there is
// nothing to ask.
__attribute__((always_inline)) inline Vector2f TextSize(const GUIStyle& style, const Rectf& rect, const GUIContent& content,
                                                        ColorRGBA32 color, float pixelScale)
{
    float wrapWidth;
    TextRendering::Font* font;
    if (TextRendering::ITextRendering* module = TextRequest(style, rect, content, wrapWidth, font))
        return module->GetTextSize(TextSettings(style, content, font, color, wrapWidth, pixelScale));
    return Vector2f();
}

// The text size for measuring: the rect has the padding taken off and is snapped here, and
// the measuring colour is that of the current GUI state. Word wrap, the only case that looks at
// the rect, goes out of line.
[[gnu::noinline]] Vector2f MeasureWrappedText(const GUIStyle& style, Rectf rect, const GUIContent& content,
                                              const GUIState& state)
{
    return TextSize(style, SnapRectToPixels(Inset(rect, style.padding)), content, gMeasuringColor.Get(style, state),
                    PixelScale(state));
}

__attribute__((always_inline)) inline Vector2f MeasureText(const GUIStyle& style, const Rectf& rect, const GUIContent& content,
                                                           const GUIState& state)
{
    if (style.wordWrap) [[unlikely]]
        return MeasureWrappedText(style, rect, content, state);
    return TextSize(style, Rectf(), content, gMeasuringColor.Get(style, state), PixelScale(state));
}

// The image height when the image width is forced to `width` (the width case of the size
// calculation): in proportion to the width, 0 for a width of 0 or less.
float HeightForWidth(float imageWidth, float imageHeight, float width)
{
    if (width <= 0.0f)
        return 0.0f;
    return imageWidth > 0.0f ? imageHeight * width / imageWidth : imageHeight;
}

// The size plus the padding (left + right, top + bottom), with a non-zero fixed width or height
// in place of its axis: both axes at once, without branches (every measure ends here).
Vector2f WithPaddingAndFixedSize(const GUIStyle& style, Vector2f size)
{
    static_assert(offsetof(GUIStyle, fixedHeight) == offsetof(GUIStyle, fixedWidth) + sizeof(float));
    const __m128i padding = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&style.padding));
    // (left + right, top + bottom) in the two low lanes, as floats.
    const __m128i sums = _mm_add_epi32(padding, _mm_shuffle_epi32(padding, _MM_SHUFFLE(2, 3, 0, 1)));
    const __m128 paddingSize = _mm_cvtepi32_ps(_mm_shuffle_epi32(sums, _MM_SHUFFLE(2, 2, 2, 0)));
    const __m128 padded = _mm_add_ps(_mm_setr_ps(size.x, size.y, 0.0f, 0.0f), paddingSize);
    const __m128 fixed = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&style.fixedWidth)));
    // Not equal to 0 (NaN included) takes the fixed size.
    const __m128 isFixed = _mm_cmpneq_ps(fixed, _mm_setzero_ps());
    const __m128 result = _mm_or_ps(_mm_and_ps(isFixed, fixed), _mm_andnot_ps(isFixed, padded));
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, result);
    return Vector2f(lanes[0], lanes[1]);
}
} // namespace

bool IsStyleStateUsable(const GUIStyleState& state) { return ResolveBackground(state.background) != nullptr; }

const GUIStyleState& StylePickState(const GUIStyle& style, bool hover, bool active, bool on, bool focus, bool enabled)
{
    const int32_t base = on ? GUIStyle::kOnNormal : GUIStyle::kNormal;
    const GUIStyleState& normal = style.states[base];
    const GUIStyleState& hoverState = style.states[base + GUIStyle::kHover];
    const GUIStyleState& activeState = style.states[base + GUIStyle::kActive];
    const GUIStyleState& focusedState = style.states[base + GUIStyle::kFocused];

    const GUIStyleState* candidate = hover && IsStyleStateUsable(hoverState) ? &hoverState : nullptr;
    if (focus)
    {
        if (IsStyleStateUsable(focusedState))
            candidate = &focusedState;
        else if (IsStyleStateUsable(hoverState))
            candidate = &hoverState;
    }
    if (hover && active && IsStyleStateUsable(activeState))
        candidate = &activeState;
    if (!on)
    {
        if (!enabled)
            candidate = &normal;
        return candidate != nullptr && IsStyleStateUsable(*candidate) ? *candidate : normal;
    }
    if (candidate != nullptr && enabled && IsStyleStateUsable(*candidate))
        return *candidate;
    return IsStyleStateUsable(normal) ? normal : style.states[GUIStyle::kNormal];
}

Vector2f GetAlignmentFactors(int32_t alignment)
{
    static const float kVertical[9] = {0, 0, 0, 0.5f, 0.5f, 0.5f, 1, 1, 1};
    static const float kHorizontal[9] = {0, 0.5f, 1, 0, 0.5f, 1, 0, 0.5f, 1};
    if (alignment < 0 || alignment > 8)
        return Vector2f();
    return Vector2f(kHorizontal[alignment], kVertical[alignment]);
}

GUIContentLayout StyleLayoutContent(const Rectf& r, Vector2f image, Vector2f text, int32_t p, int32_t alignment,
                                    const Vector2f& offset)
{
    GUIContentLayout layout;
    if (image.x > 0.0f)
    {
        float k = 1.0f;
        if (p == kImageLeft)
            k = std::clamp(std::min(r.height / image.y, (r.width - text.x) / image.x), 0.0f, 1.0f);
        else if (p == kImageAbove)
            k = std::clamp(std::min(r.width / image.x, (r.height - text.y) / image.y), 0.0f, 1.0f);
        else if (p == kImageOnly)
            k = std::min({r.height / image.y, r.width / image.x, 1.0f});
        image = Vector2f(Round(image.x * k), Round(image.y * k));
    }
    switch (p)
    {
    case kImageLeft: layout.total = Vector2f(image.x + text.x, std::max(image.y, text.y)); break;
    case kImageAbove: layout.total = Vector2f(std::max(image.x, text.x), image.y + text.y); break;
    case kImageOnly: layout.total = image; break;
    case kTextOnly: layout.total = text; break;
    default: return layout;
    }
    const Vector2f factors = GetAlignmentFactors(alignment);
    const float x0 = offset.x + r.x + factors.x * (r.width - layout.total.x);
    const float y0 = offset.y + r.y + factors.y * (r.height - layout.total.y);
    const Vector2f& total = layout.total;
    switch (p)
    {
    case kImageLeft:
        if (image.x > 0.0f)
            layout.imageRect = Rectf(x0, y0 + (total.y - image.y) / 2.0f, image.x, image.y);
        if (text.x > 0.0f)
            layout.textRect = Rectf(image.x > 0.0f ? x0 + image.x + 1.0f : x0, y0 + (total.y - text.y) / 2.0f, text.x, text.y);
        break;
    case kImageAbove:
        if (image.x > 0.0f)
            layout.imageRect = Rectf(Round(x0 + (total.x - image.x) / 2.0f), y0, image.x, image.y);
        if (text.x > 0.0f)
            layout.textRect = Rectf(x0 + (total.x - text.x) / 2.0f, y0 + image.y, text.x, text.y);
        break;
    case kImageOnly:
        if (image.x > 0.0f)
            layout.imageRect = Rectf(Round(x0 + (total.x - image.x) / 2.0f), y0, image.x, image.y);
        break;
    default:
        if (text.x > 0.0f)
            layout.textRect = Rectf(x0, y0, text.x, text.y);
        break;
    }
    return layout;
}

TextRendering::ITextMeshGenerator* StyleTextGenerator(const GUIStyle& style, const Rectf& rect, const GUIContent& content,
                                                      const ColorRGBAf& color, float pixelScale)
{
    float wrapWidth;
    TextRendering::Font* font;
    if (TextRendering::ITextRendering* module = TextRequest(style, rect, content, wrapWidth, font))
        return module->GetGenerator(
            TextSettings(style, content, font, ColorRGBA32::FromColorRGBAf(color), wrapWidth, pixelScale));
    return nullptr;
}


void StyleDraw(const GUIStyle& style, GUIState& state, const Rectf& position, const GUIContent& content, bool isHover,
               bool isActive, bool on, bool hasKeyboardFocus)
{
    Rectf r = position;
    if (style.fixedWidth != 0.0f)
        r.width = style.fixedWidth;
    if (style.fixedHeight != 0.0f)
        r.height = style.fixedHeight;
    r = SnapRectToPixels(r);
    const bool enabled = state.enabled != 0;
    const bool hover = isHover && state.shared != nullptr && state.shared->hoverAllowed;
    const GUIStyleState& picked = StylePickState(style, hover, isActive, on, hasKeyboardFocus, enabled);

    const Rectf& visible = state.clipState.visibleRect;
    SetGUIClipRect(visible);
    if (Texture* background = ResolveBackground(picked.background))
        DrawGUITextureClipped(Grow(r, style.overflow), background,
                              HalveAlphaWhenDisabled(Multiply(state.color, state.backgroundColor), state), style.border.left,
                              style.border.right, style.border.top, style.border.bottom);

    const ColorRGBAf tint = Multiply(state.color, state.contentColor);
    const ColorRGBAf textColor = HalveAlphaWhenDisabled(Multiply(picked.textColor, tint), state);
    const ColorRGBAf imageTint = HalveAlphaWhenDisabled(tint, state);

    TextRendering::ITextMeshGenerator* generator = nullptr;
    Vector2f textSize;
    if (style.imagePosition != kImageOnly && !content.text.empty())
    {
        generator =
            StyleTextGenerator(style, SnapRectToPixels(Inset(r, style.padding)), content, textColor, PixelScale(state));
        if (generator != nullptr)
            textSize = Vector2f(generator->GetTextWidth(), generator->GetTextHeight());
    }
    Texture* image = style.imagePosition != kTextOnly ? ResolveImage(content.image) : nullptr;
    const Rectf contentRect = Inset(r, style.padding);
    const GUIContentLayout layout = StyleLayoutContent(contentRect, TextureSize(image), textSize, style.imagePosition,
                                                       style.alignment, style.contentOffset);

    bool narrowed = false;
    if (style.textClipping != 0 && (layout.total.x > contentRect.width || layout.total.y > contentRect.height))
    {
        const Rectf moved(contentRect.x + style.contentOffset.x + style.clipOffset.x,
                          contentRect.y + style.contentOffset.y + style.clipOffset.y, contentRect.width, contentRect.height);
        const Rectf clip = Intersect(moved, visible);
        if (clip.width <= 0.0f || clip.height <= 0.0f)
            return;
        SetGUIClipRect(clip);
        narrowed = true;
    }
    else
        SetGUIClipRect(visible);

    const Rectf textRect = SnapRectToPixels(layout.textRect);
    if (generator != nullptr && textRect.width != 0.0f)
        DrawGUIText(style, textRect, *generator, textColor);
    if (image != nullptr && layout.imageRect.width != 0.0f)
        DrawGUITextureClipped(layout.imageRect, image, imageTint, 0, 0, 0, 0);
    if (narrowed)
        SetGUIClipRect(visible);
}

Vector2f StyleCalcSize(const GUIStyle& style, const GUIContent& content, const Vector2f& constraints)
{
    if (style.fixedWidth != 0.0f && style.fixedHeight != 0.0f)
        return Vector2f(style.fixedWidth, style.fixedHeight);
    const GUIState& state = GetCurrentGUIState();
    const int32_t p = style.imagePosition;
    const Vector2f text = (content.text.empty() || p == kImageOnly) ? Vector2f() : MeasureText(style, Rectf(), content, state);
    const Texture* contentImage = ResolveImage(content.image);
    const Texture* image = p != kTextOnly ? contentImage : nullptr;
    const Vector2f imageSize = TextureSize(image);
    float iw = imageSize.x, ih = imageSize.y;
    const float tw = text.x, th = text.y, cx = constraints.x, cy = constraints.y;

    Vector2f size;
    switch (p)
    {
    case kImageLeft:
        if (iw > 0.0f)
        {
            bool widthCase = false;
            if (cy > 0.0f && ih > cy)
            {
                if (cx > 0.0f && tw + iw > cx && cy / ih >= cx / iw)
                    widthCase = true;
                else
                {
                    iw = iw * cy / ih;
                    ih = cy;
                }
            }
            else if (cx > 0.0f && tw + iw > cx)
                widthCase = true;
            // The image takes what the text leaves of the constraint (nothing, or less, when
            // the text alone is wider), so the width is the constraint.
            if (widthCase)
            {
                const float width = cx - tw;
                ih = HeightForWidth(iw, ih, width);
                iw = width;
            }
        }
        size = Vector2f(tw + iw, std::max(th, ih));
        break;
    case kImageAbove:
        if (ih > 0.0f)
        {
            bool widthCase = false;
            if (cy > 0.0f && th + ih > cy)
            {
                if (cx > 0.0f && iw > cx && cy / ih >= cx / iw)
                    widthCase = true;
                else
                {
                    iw = iw * (cy - th) / ih;
                    ih = cy - th;
                }
            }
            else if (cx > 0.0f && tw > cx)
                widthCase = true;
            if (widthCase)
            {
                ih = HeightForWidth(iw, ih, cx);
                iw = cx;
            }
        }
        size = Vector2f(std::max(tw, iw), th + ih);
        break;
    case kImageOnly: size = Vector2f(iw, ih); break;
    case kTextOnly: size = Vector2f(tw, th); break;
    default: break;
    }
    if (contentImage == nullptr && content.text.empty() && p != kImageOnly)
        size.y = StyleLineHeight(style);
    return WithPaddingAndFixedSize(style, size);
}

float StyleCalcHeight(const GUIStyle& style, const GUIContent& content, float width)
{
    if (style.fixedHeight != 0.0f)
        return style.fixedHeight;
    const GUIState& state = GetCurrentGUIState();
    const float th = MeasureText(style, Rectf(0.0f, 0.0f, width, 1000.0f), content, state).y;
    const float ih = TextureSize(ResolveImage(content.image)).y;
    float height = 0.0f;
    switch (style.imagePosition)
    {
    case kImageLeft: height = std::max(th, ih); break;
    case kImageAbove: height = th + ih; break;
    case kImageOnly: height = ih; break;
    case kTextOnly: height = th; break;
    default: break;
    }
    return height + float(style.padding.top + style.padding.bottom);
}

void StyleCalcMinMaxWidth(const GUIStyle& style, const GUIContent& content, float& minWidth, float& maxWidth)
{
    if (style.fixedWidth != 0.0f)
    {
        minWidth = maxWidth = style.fixedWidth;
        return;
    }
    // Without a text rendering module nothing can be measured: the outputs keep what the
    // caller put in them. Measured in white (opaque white in bytes).
    if (GetITextRendering() == nullptr)
        return;
    const float tw =
        TextSize(style, Rectf(), content, ColorRGBA32(255, 255, 255, 255), GetCurrentGUIState().pixelsPerPoint).x;
    float high = tw;
    float low = style.wordWrap ? std::min(tw, kMinWrappedWidth) : tw;
    if (const Texture* image = ResolveImage(content.image))
    {
        const float iw = TextureSize(image).x;
        switch (style.imagePosition)
        {
        case kImageOnly: low = high = iw; break;
        case kImageAbove:
            low = std::max(iw, low);
            high = std::max(iw, high);
            break;
        case kImageLeft:
            low += iw;
            high += iw;
            break;
        default: break;
        }
    }
    const float padding = float(style.padding.left + style.padding.right);
    minWidth = low + padding;
    maxWidth = high + padding;
}

GUIStyleState* GetStyleStatePtr(GUIStyle& style, int32_t index)
{
    return index >= 0 && index < GUIStyle::kStateCount ? &style.states[index] : nullptr;
}

RectOffsetValue* GetRectOffsetPtr(GUIStyle& style, int32_t index)
{
    RectOffsetValue* offsets[4] = {&style.border, &style.margin, &style.padding, &style.overflow};
    return index >= 0 && index < 4 ? offsets[index] : nullptr;
}
