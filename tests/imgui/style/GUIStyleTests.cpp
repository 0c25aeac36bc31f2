// Styles: the state shown for a control's flags, how image and text share the content rect,
// and what measuring gives with and without a text module and a font.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>

#include "graphics/formats/TextureFormat.h"
#include "graphics/textures/Cubemap.h"
#include "graphics/textures/Texture2D.h"
#include "graphics/textures/Texture3D.h"
#include "imgui/GUIDrawTestSupport.h"
#include "imgui/GUITestSupport.h"
#include "imgui/style/GUIStyleDrawing.h"
#include "imgui/style/GUIStyleFonts.h"
#include "support/LogCapture.h"
#include "text/fonts/Font.h"

namespace
{
class GUIStyleTest : public GUIModuleFixture
{
protected:
    void TearDown() override
    {
        for (Object* object : m_Objects)
            DestroySingleObject(object);
        GUIModuleFixture::TearDown();
    }
    int32_t Texture(int32_t width, int32_t height)
    {
        Texture2D* texture = MakeTestTexture(width, height);
        m_Objects.push_back(texture);
        return texture->GetInstanceID();
    }
    int32_t Font(float lineSpacing, int32_t size)
    {
        TextRendering::Font* font = MakeTestFont(lineSpacing, size, 0);
        m_Objects.push_back(font);
        return font->GetInstanceID();
    }
    std::vector<Object*> m_Objects;
};

TEST_F(GUIStyleTest, TheStateShownFollowsTheFlagsAndWhichStatesHaveBackgrounds)
{
    const int32_t background = Texture(4, 4);
    struct Case
    {
        const char* name;
        // Bit i: state i has a background.
        uint32_t backgrounds;
        bool hover, active, on, focus, enabled;
        int32_t expected;
    };
    const uint32_t normal = 1u << GUIStyle::kNormal, hover = 1u << GUIStyle::kHover, active = 1u << GUIStyle::kActive;
    const uint32_t focused = 1u << GUIStyle::kFocused, onNormal = 1u << GUIStyle::kOnNormal, onHover = 1u << GUIStyle::kOnHover;
    const Case cases[] = {
        {"hover without background never shows hover", normal, true, false, false, false, true, GUIStyle::kNormal},
        {"hover with background", normal | hover, true, false, false, false, true, GUIStyle::kHover},
        {"focus without focused background shows hover", normal | hover, false, false, false, true, true, GUIStyle::kHover},
        {"focus with its own background", normal | hover | focused, false, false, false, true, true, GUIStyle::kFocused},
        {"pressed while hovered", normal | hover | active, true, true, false, false, true, GUIStyle::kActive},
        {"pressed without hover stays", normal | hover | active, false, true, false, false, true, GUIStyle::kNormal},
        {"disabled shows normal", normal | hover, true, false, false, false, false, GUIStyle::kNormal},
        {"on and hovered", normal | onNormal | onHover, true, false, true, false, true, GUIStyle::kOnHover},
        {"disabled on shows on normal", normal | onNormal | onHover, true, false, true, false, false, GUIStyle::kOnNormal},
        {"disabled on without on normal shows normal", normal | onHover, true, false, true, false, false, GUIStyle::kNormal},
        {"on normal without background falls to normal", normal, false, false, true, false, true, GUIStyle::kNormal},
    };
    for (const Case& c : cases)
    {
        GUIStyle style;
        for (int32_t i = 0; i < GUIStyle::kStateCount; ++i)
        {
            style.states[i].background = (c.backgrounds >> i) & 1u ? background : 0;
            style.states[i].textColor = ColorRGBAf(float(i), 0, 0, 1);
        }
        // A text colour of its own does not make the hover state usable.
        const GUIStyleState& picked = StylePickState(style, c.hover, c.active, c.on, c.focus, c.enabled);
        EXPECT_EQ(&style.states[c.expected], &picked) << c.name;
    }
}

TEST_F(GUIStyleTest, AlignmentFactorsPlaceTheContentBlock)
{
    const float factors[9][2] = {{0, 0}, {0.5f, 0}, {1, 0}, {0, 0.5f}, {0.5f, 0.5f}, {1, 0.5f}, {0, 1}, {0.5f, 1}, {1, 1}};
    for (int32_t a = 0; a < 9; ++a)
    {
        EXPECT_FLOAT_EQ(factors[a][0], GetAlignmentFactors(a).x) << a;
        EXPECT_FLOAT_EQ(factors[a][1], GetAlignmentFactors(a).y) << a;
    }
    EXPECT_FLOAT_EQ(0.0f, GetAlignmentFactors(12).x);
    EXPECT_FLOAT_EQ(0.0f, GetAlignmentFactors(-1).y);

    const Rectf r(10, 20, 200, 100);
    // Image left of the text: the text starts one pixel right of the image, both centred
    // vertically in the block.
    GUIContentLayout layout = StyleLayoutContent(r, Vector2f(16, 16), Vector2f(50, 20), 0, 0, Vector2f());
    ExpectGUIRect(Rectf(10, 22, 16, 16), layout.imageRect, "image left");
    ExpectGUIRect(Rectf(27, 20, 50, 20), layout.textRect, "text right of the image");
    // Middle centre: the block's centre is the rect's.
    layout = StyleLayoutContent(r, Vector2f(), Vector2f(50, 20), 3, 4, Vector2f());
    ExpectGUIRect(Rectf(85, 60, 50, 20), layout.textRect, "middle centre");
    // Out of range: top left, moved by the content offset.
    layout = StyleLayoutContent(r, Vector2f(), Vector2f(50, 20), 3, 12, Vector2f(3, 4));
    ExpectGUIRect(Rectf(13, 24, 50, 20), layout.textRect, "alignment 12");
    // Image above: the image is centred over the text and shrunk to what is left of the height.
    layout = StyleLayoutContent(Rectf(0, 0, 100, 50), Vector2f(40, 60), Vector2f(80, 10), 1, 0, Vector2f());
    ExpectGUIRect(Rectf(27, 0, 27, 40), layout.imageRect, "image above, fitted");
    ExpectGUIRect(Rectf(0, 40, 80, 10), layout.textRect, "text below");
    // An unknown image position lays nothing out.
    layout = StyleLayoutContent(r, Vector2f(16, 16), Vector2f(50, 20), 7, 0, Vector2f());
    EXPECT_FLOAT_EQ(0.0f, layout.textRect.width);
    EXPECT_FLOAT_EQ(0.0f, layout.total.x);
}

TEST_F(GUIStyleTest, SizesWithATextModule)
{
    FixedTextRendering text;
    ScopedTextRendering scoped(&text);
    GUIStyle style;
    style.font = Font(18, 16);
    style.padding = RectOffsetValue{3, 5, 2, 4};

    // Both fixed sizes: returned without measuring.
    GUIStyle fixed = style;
    fixed.fixedWidth = 100;
    fixed.fixedHeight = 20;
    const std::u16string abc = u"abc";
    const Vector2f fixedSize = StyleCalcSize(fixed, TextContent(abc));
    EXPECT_FLOAT_EQ(100.0f, fixedSize.x);
    EXPECT_FLOAT_EQ(20.0f, fixedSize.y);
    EXPECT_TRUE(text.requests.empty());

    // Text plus padding; the text is measured unwrapped.
    Vector2f size = StyleCalcSize(style, TextContent(abc));
    EXPECT_FLOAT_EQ(30.0f + 8.0f, size.x);
    EXPECT_FLOAT_EQ(20.0f + 6.0f, size.y);

    // Word wrap over a 200-wide text: min 32, max 200, plus padding.
    const std::u16string twenty(20, u'x');
    GUIStyle wrapped = style;
    wrapped.wordWrap = true;
    float low = -1, high = -1;
    StyleCalcMinMaxWidth(wrapped, TextContent(twenty), low, high);
    EXPECT_FLOAT_EQ(32.0f + 8.0f, low);
    EXPECT_FLOAT_EQ(200.0f + 8.0f, high);
    // Without wrap both are the text width; an image left of the text adds to both.
    const int32_t image = Texture(24, 12);
    StyleCalcMinMaxWidth(style, TextContent(twenty, image), low, high);
    EXPECT_FLOAT_EQ(224.0f + 8.0f, low);
    EXPECT_FLOAT_EQ(224.0f + 8.0f, high);

    // Height for a width: the wrapped text's lines.
    EXPECT_FLOAT_EQ(2 * 20.0f + 6.0f, StyleCalcHeight(wrapped, TextContent(twenty), 100.0f + 8.0f));

    // The width case with the constraint equal to the text width leaves the image no width:
    // its height follows (0), the size is finite.
    GUIStyle imageLeft = style;
    imageLeft.padding = RectOffsetValue();
    size = StyleCalcSize(imageLeft, TextContent(abc, Texture(40, 40)), Vector2f(30, 0));
    EXPECT_TRUE(std::isfinite(size.x) && std::isfinite(size.y));
    EXPECT_FLOAT_EQ(30.0f, size.x);
    EXPECT_FLOAT_EQ(20.0f, size.y);
    // A wider constraint: the image shrinks to what is left, its height in proportion.
    size = StyleCalcSize(imageLeft, TextContent(abc, Texture(40, 40)), Vector2f(50, 0));
    EXPECT_FLOAT_EQ(50.0f, size.x);
    EXPECT_FLOAT_EQ(20.0f, size.y);
    size = StyleCalcSize(imageLeft, TextContent(u"", Texture(40, 80)), Vector2f(20, 0));
    EXPECT_FLOAT_EQ(20.0f, size.x);
    EXPECT_FLOAT_EQ(40.0f, size.y);
    // A text wider than the constraint: the image gives up the difference, so the width is
    // still the constraint and the image has no height.
    size = StyleCalcSize(imageLeft, TextContent(abc, Texture(40, 40)), Vector2f(20, 0));
    EXPECT_FLOAT_EQ(20.0f, size.x);
    EXPECT_FLOAT_EQ(20.0f, size.y);

    // Empty content: the line height.
    size = StyleCalcSize(style, GUIContent());
    EXPECT_FLOAT_EQ(18.0f + 6.0f, size.y);
}

// Measuring remembers its last text colour with the colours it came from: every change of
// one of them (the style's normal text colour, the GUI colours, the enabled flag) reaches the
// text module, and going back gives the first colour again.
TEST_F(GUIStyleTest, TheMeasuringColourFollowsEachOfItsInputs)
{
    FixedTextRendering text;
    ScopedTextRendering scoped(&text);
    GUIStyle style;
    style.font = Font(18, 16);
    const std::u16string abc = u"abc";
    GUIState& state = GetCurrentGUIState();
    const ColorRGBAf white(1, 1, 1, 1);

    struct Case
    {
        const char* what;
        ColorRGBAf textColor, color, contentColor;
        int32_t enabled;
        ColorRGBA32 expected;
    };
    const Case cases[] = {
        {"normal text colour", ColorRGBAf(1, 0.5f, 0, 1), white, white, 1, ColorRGBA32(255, 128, 0, 255)},
        {"same inputs again", ColorRGBAf(1, 0.5f, 0, 1), white, white, 1, ColorRGBA32(255, 128, 0, 255)},
        {"GUI colour", ColorRGBAf(1, 0.5f, 0, 1), ColorRGBAf(0.5f, 1, 1, 1), white, 1, ColorRGBA32(128, 128, 0, 255)},
        {"content colour", ColorRGBAf(1, 0.5f, 0, 1), white, ColorRGBAf(1, 1, 1, 0.2f), 1, ColorRGBA32(255, 128, 0, 51)},
        {"disabled halves alpha", ColorRGBAf(1, 0.5f, 0, 1), white, white, 0, ColorRGBA32(255, 128, 0, 128)},
        {"only enabled again", ColorRGBAf(1, 0.5f, 0, 1), white, white, 1, ColorRGBA32(255, 128, 0, 255)},
        {"only disabled again", ColorRGBAf(1, 0.5f, 0, 1), white, white, 0, ColorRGBA32(255, 128, 0, 128)},
        {"another text colour", ColorRGBAf(0, 0, 1, 1), white, white, 1, ColorRGBA32(0, 0, 255, 255)},
        {"back to the first", ColorRGBAf(1, 0.5f, 0, 1), white, white, 1, ColorRGBA32(255, 128, 0, 255)},
        // What the remembered colour starts out as: all inputs zero, GUI disabled.
        {"all zero, disabled", ColorRGBAf(0, 0, 0, 0), ColorRGBAf(0, 0, 0, 0), ColorRGBAf(0, 0, 0, 0), 0,
         ColorRGBA32(0, 0, 0, 0)},
        {"only the text alpha", ColorRGBAf(0, 0, 0, 0.5f), white, white, 1, ColorRGBA32(0, 0, 0, 128)},
        {"only the GUI colour's blue", ColorRGBAf(0, 0, 1, 0.5f), ColorRGBAf(1, 1, 0.5f, 1), white, 1,
         ColorRGBA32(0, 0, 128, 128)},
    };
    for (const Case& c : cases)
    {
        style.states[GUIStyle::kNormal].textColor = c.textColor;
        state.color = c.color;
        state.contentColor = c.contentColor;
        state.enabled = c.enabled;
        text.requests.clear();
        StyleCalcSize(style, TextContent(abc));
        ASSERT_EQ(text.requests.size(), 1u) << c.what;
        const ColorRGBA32 got = text.requests[0].color;
        EXPECT_EQ(got, c.expected) << c.what << ": " << int(got.r) << " " << int(got.g) << " " << int(got.b) << " "
                                   << int(got.a);
    }
    // Another style with another font, same colours: its own font reaches the module.
    GUIStyle other = style;
    other.font = Font(12, 10);
    text.requests.clear();
    StyleCalcSize(other, TextContent(abc));
    ASSERT_EQ(text.requests.size(), 1u);
    EXPECT_EQ(text.requests[0].font->GetInstanceID(), other.font);
    state.color = state.contentColor = white;
    state.enabled = 1;
}

// Styles with and without a font of their own, measured in turn, each get theirs; a changed
// style font or default font is picked up at the next measure.
TEST_F(GUIStyleTest, EachMeasureAsksWithTheFontItsStyleResolvesToNow)
{
    FixedTextRendering text;
    ScopedTextRendering scoped(&text);
    const int32_t own = Font(18, 16), fallback = Font(7, 0), other = Font(12, 10);
    SetDefaultGUIFont(fallback);
    GUIStyle withFont, withoutFont;
    withFont.font = own;
    const std::u16string abc = u"abc";

    struct Step
    {
        const char* what;
        GUIStyle* style;
        int32_t styleFont;
        int32_t defaultFont;
        int32_t expected;
    };
    const Step steps[] = {
        {"own font", &withFont, own, fallback, own},
        {"default font", &withoutFont, 0, fallback, fallback},
        {"own font again", &withFont, own, fallback, own},
        {"default font again", &withoutFont, 0, fallback, fallback},
        {"another default font", &withoutFont, 0, other, other},
        {"style font written", &withFont, other, other, other},
        {"style font written back", &withFont, own, other, own},
        {"no default font: built-in none, own font", &withFont, own, 0, own},
    };
    for (const Step& step : steps)
    {
        step.style->font = step.styleFont;
        SetDefaultGUIFont(step.defaultFont);
        text.requests.clear();
        StyleCalcSize(*step.style, TextContent(abc));
        ASSERT_EQ(text.requests.size(), 1u) << step.what;
        ASSERT_NE(text.requests[0].font, nullptr) << step.what;
        EXPECT_EQ(text.requests[0].font->GetInstanceID(), step.expected) << step.what;
    }
    SetDefaultGUIFont(0);
}

// Measuring again with the same IDs finds what is there now: a destroyed image counts no
// more, and a destroyed style font gives way to the default font.
TEST_F(GUIStyleTest, RepeatedMeasuresFollowDestroyedFontsAndImages)
{
    FixedTextRendering text;
    ScopedTextRendering scoped(&text);
    GUIStyle style;
    TextRendering::Font* own = MakeTestFont(18, 16, 0);
    style.font = own->GetInstanceID();
    SetDefaultGUIFont(Font(7, 0));
    Texture2D* image = MakeTestTexture(40, 40);
    const std::u16string none;
    const GUIContent content = TextContent(none, image->GetInstanceID());

    for (int pass = 0; pass < 2; ++pass)
    {
        EXPECT_FLOAT_EQ(40.0f, StyleCalcSize(style, content).x);
        EXPECT_FLOAT_EQ(18.0f, StyleLineHeight(style));
    }
    DestroySingleObject(image);
    DestroySingleObject(own);
    for (int pass = 0; pass < 2; ++pass)
    {
        const Vector2f size = StyleCalcSize(style, content);
        EXPECT_FLOAT_EQ(0.0f, size.x);
        EXPECT_FLOAT_EQ(7.0f, size.y);
        EXPECT_FLOAT_EQ(7.0f, StyleLineHeight(style));
    }
    SetDefaultGUIFont(0);
}

// A content image of exactly the Texture2D class is measured from its own fields, any other
// class (a Texture2D subclass too) through the texture's virtual size: for each class every
// measure takes the size the texture itself reports.
TEST_F(GUIStyleTest, ContentImagesOfEveryTextureClassMeasureAtTheSizeTheyReport)
{
    FixedTextRendering text;
    ScopedTextRendering scoped(&text);
    GUIStyle style;
    style.font = Font(18, 16);
    style.padding = RectOffsetValue{1, 2, 3, 4};
    const std::u16string abc = u"abc"; // 30 x 20
    std::mt19937 random(153);
    std::uniform_int_distribution<int32_t> side(1, 96), power(0, 7);
    for (int round = 0; round < 12; ++round)
    {
        // Cubemaps and 3D textures take power-of-two sides only.
        const int32_t width = side(random), height = side(random), wide = 1 << power(random), high = 1 << power(random);
        Texture2D* plain = MakeTestTexture(width, height);
        Cubemap* cube = static_cast<Cubemap*>(
            Object::Produce(TypeOf<Cubemap>(), TypeOf<Cubemap>(), 0, kMemTest, kCreateObjectDefault));
        cube->Reset();
        ASSERT_TRUE(cube->InitStorage(wide, wide, kTexFormatRGBA32, 0, 6, 1, 0));
        Texture3D* volume = static_cast<Texture3D*>(
            Object::Produce(TypeOf<Texture3D>(), TypeOf<Texture3D>(), 0, kMemTest, kCreateObjectDefault));
        volume->Reset();
        ASSERT_TRUE(volume->InitStorage(wide, high, 2, kTexFormatRGBA32, false));
        // (The fixture's Texture helper hides the class name here.)
        for (const ::Texture* image : {static_cast<const ::Texture*>(plain), static_cast<const ::Texture*>(cube),
                                       static_cast<const ::Texture*>(volume)})
        {
            const std::string what = std::string(image->GetType()->className) + " " +
                                     std::to_string(image->GetDataWidth()) + " x " + std::to_string(image->GetDataHeight());
            const float iw = float(image->GetDataWidth()), ih = float(image->GetDataHeight());
            ASSERT_GT(iw, 0.0f) << what;
            ASSERT_GT(ih, 0.0f) << what;
            const GUIContent content = TextContent(abc, image->GetInstanceID());
            GUIStyle left = style, above = style, only = style;
            above.imagePosition = 1;
            only.imagePosition = 2;
            const Vector2f onlySize = StyleCalcSize(only, content);
            EXPECT_FLOAT_EQ(iw + 3.0f, onlySize.x) << what;
            EXPECT_FLOAT_EQ(ih + 7.0f, onlySize.y) << what;
            const Vector2f leftSize = StyleCalcSize(left, content);
            EXPECT_FLOAT_EQ(30.0f + iw + 3.0f, leftSize.x) << what;
            EXPECT_FLOAT_EQ(std::max(20.0f, ih) + 7.0f, leftSize.y) << what;
            // Wider than 40 in all: the image takes the 10 the text leaves, its height in proportion.
            const Vector2f constrained = StyleCalcSize(left, content, Vector2f(40.0f, 0.0f));
            const bool widthCase = 30.0f + iw > 40.0f;
            EXPECT_FLOAT_EQ((widthCase ? 40.0f : 30.0f + iw) + 3.0f, constrained.x) << what;
            EXPECT_FLOAT_EQ(std::max(20.0f, widthCase ? ih * 10.0f / iw : ih) + 7.0f, constrained.y) << what;
            EXPECT_FLOAT_EQ(20.0f + ih + 7.0f, StyleCalcHeight(above, content, 200.0f)) << what;
            float low = 0.0f, high = 0.0f;
            StyleCalcMinMaxWidth(left, content, low, high);
            EXPECT_FLOAT_EQ(30.0f + iw + 3.0f, low) << what;
            EXPECT_FLOAT_EQ(30.0f + iw + 3.0f, high) << what;
        }
        DestroySingleObject(volume);
        DestroySingleObject(cube);
        DestroySingleObject(plain);
    }
}

// StyleCalcSize against the size rule written out plainly, over random styles (image
// position, padding, fixed sizes, word wrap), contents and constraints; the results must be
// the same floats.
TEST_F(GUIStyleTest, ContentSizesFollowTheSizeRuleOverRandomStylesAndConstraints)
{
    FixedTextRendering text;
    ScopedTextRendering scoped(&text);
    const int32_t font = Font(18, 16);
    std::mt19937 random(15300);
    auto pick = [&random](int32_t count) { return std::uniform_int_distribution<int32_t>(0, count - 1)(random); };
    const std::u16string texts[] = {u"", u"abc", u"a longer text"};
    const float constraintValues[] = {0.0f, 15.0f, 40.0f, 80.0f, 200.0f};
    // Any value but 0 fixes its axis: negative ones and NaN too.
    const float fixedValues[] = {0.0f, 0.0f, -0.0f, 25.0f, 130.5f, -25.0f, std::nanf("")};
    const int32_t images[] = {0, Texture(16, 16), Texture(50, 10), Texture(7, 64), Texture(64, 33)};

    for (int step = 0; step < 400; ++step)
    {
        GUIStyle style;
        style.font = font;
        style.imagePosition = pick(5); // 4: no such position
        style.wordWrap = pick(3) == 0;
        style.padding = RectOffsetValue{pick(6), pick(6), pick(6), pick(6)};
        style.fixedWidth = fixedValues[pick(7)];
        style.fixedHeight = fixedValues[pick(7)];
        const std::u16string& content = texts[pick(3)];
        const int32_t image = images[pick(5)];
        const Vector2f constraints(constraintValues[pick(5)], constraintValues[pick(5)]);
        const std::string what = "step " + std::to_string(step);

        // The rule: text measured unless empty or image only; image sized unless text only.
        const int32_t p = style.imagePosition;
        const bool measured = !content.empty() && p != 2;
        const float tw = measured ? FixedTextRendering::kCharWidth * float(content.size()) : 0.0f;
        const float th = measured ? FixedTextRendering::kLineHeight : 0.0f;
        const Texture2D* texture = dynamic_instanceID_cast<Texture2D>(image);
        float iw = texture != nullptr && p != 3 ? float(texture->GetDataWidth()) : 0.0f;
        float ih = texture != nullptr && p != 3 ? float(texture->GetDataHeight()) : 0.0f;
        const float cx = constraints.x, cy = constraints.y;
        // The width case: the image takes the new width, its height in proportion (0 for none).
        auto widthCase = [&](float width) {
            ih = width <= 0.0f ? 0.0f : ih * width / iw;
            iw = width;
        };
        Vector2f want;
        if (p == 0)
        {
            if (iw > 0.0f)
            {
                if (cy > 0.0f && ih > cy)
                {
                    if (cx > 0.0f && tw + iw > cx && cy / ih >= cx / iw)
                        widthCase(cx - tw);
                    else
                    {
                        iw = iw * cy / ih;
                        ih = cy;
                    }
                }
                else if (cx > 0.0f && tw + iw > cx)
                    widthCase(cx - tw);
            }
            want = Vector2f(tw + iw, std::max(th, ih));
        }
        else if (p == 1)
        {
            if (ih > 0.0f)
            {
                if (cy > 0.0f && th + ih > cy)
                {
                    if (cx > 0.0f && iw > cx && cy / ih >= cx / iw)
                        widthCase(cx);
                    else
                    {
                        iw = iw * (cy - th) / ih;
                        ih = cy - th;
                    }
                }
                else if (cx > 0.0f && tw > cx)
                    widthCase(cx);
            }
            want = Vector2f(std::max(tw, iw), th + ih);
        }
        else if (p == 2)
            want = Vector2f(iw, ih);
        else if (p == 3)
            want = Vector2f(tw, th);
        if (p != 2 && texture == nullptr && content.empty())
            want.y = 18.0f;
        want.x += float(style.padding.left + style.padding.right);
        want.y += float(style.padding.top + style.padding.bottom);
        if (style.fixedWidth != 0.0f)
            want.x = style.fixedWidth;
        if (style.fixedHeight != 0.0f)
            want.y = style.fixedHeight;
        if (style.fixedWidth != 0.0f && style.fixedHeight != 0.0f)
            want = Vector2f(style.fixedWidth, style.fixedHeight);

        // Bit for bit (a NaN fixed size comes back as it is).
        const Vector2f got = StyleCalcSize(style, TextContent(content, image), constraints);
        EXPECT_EQ(std::bit_cast<uint32_t>(want.x), std::bit_cast<uint32_t>(got.x)) << what << ": " << got.x;
        EXPECT_EQ(std::bit_cast<uint32_t>(want.y), std::bit_cast<uint32_t>(got.y)) << what << ": " << got.y;
    }
}

// Every request the text module gets carries its own call's style, content, font, colour,
// wrap width and pixel scale, and the fixed fields, however styles and measures alternate:
// each is compared field by field with the request built whole for that call.
TEST_F(GUIStyleTest, EachRequestCarriesItsOwnCallsFieldsHoweverStylesAlternate)
{
    FixedTextRendering text;
    ScopedTextRendering scoped(&text);
    GUIState& state = GetCurrentGUIState();
    const int32_t fonts[] = {Font(18, 16), Font(12, 10)};
    const std::u16string texts[] = {u"abc", u"a longer text", u"x"};
    std::mt19937 random(1530);
    auto pick = [&random](int32_t count) { return std::uniform_int_distribution<int32_t>(0, count - 1)(random); };

    GUIStyle styles[4];
    for (GUIStyle& style : styles)
    {
        style.font = fonts[pick(2)];
        style.alignment = pick(9);
        style.richText = pick(2) == 1;
        style.fontSize = pick(3) * 7;
        style.fontStyle = pick(4);
        style.wordWrap = pick(2) == 1;
        style.imagePosition = 3;
        style.padding = RectOffsetValue{pick(4), pick(4), pick(4), pick(4)};
        style.states[GUIStyle::kNormal].textColor = ColorRGBAf(float(pick(5)) / 4.0f, float(pick(5)) / 4.0f, 1.0f, 1.0f);
    }
    auto expectRequest = [&](const TextRendering::TextGenerationSettings& got, const GUIStyle& style,
                             const std::u16string& content, ColorRGBA32 color, float wrapWidth, float pixelScale,
                             const std::string& what) {
        TextRendering::TextGenerationSettings want;
        want.text = content;
        want.font = dynamic_instanceID_cast<TextRendering::Font>(style.font);
        want.alignment = style.alignment;
        want.richText = style.richText;
        want.color = color;
        want.wrapWidth = wrapWidth;
        want.pixelScale = pixelScale;
        want.fontSize = style.fontSize;
        want.fontStyle = style.fontStyle;
        EXPECT_EQ(want.text.data(), got.text.data()) << what;
        EXPECT_EQ(want.text.size(), got.text.size()) << what;
        EXPECT_EQ(want.font, got.font) << what;
        EXPECT_EQ(want.alignment, got.alignment) << what;
        EXPECT_EQ(want.paragraphAlignment, got.paragraphAlignment) << what;
        EXPECT_EQ(want.richText, got.richText) << what;
        EXPECT_EQ(want.generateOutOfBounds, got.generateOutOfBounds) << what;
        EXPECT_EQ(want.color, got.color) << what;
        EXPECT_FLOAT_EQ(want.wrapWidth, got.wrapWidth) << what;
        EXPECT_EQ(want.tabSize, got.tabSize) << what;
        EXPECT_FLOAT_EQ(want.lineSpacing, got.lineSpacing) << what;
        EXPECT_FLOAT_EQ(want.pixelScale, got.pixelScale) << what;
        EXPECT_EQ(want.fontSize, got.fontSize) << what;
        EXPECT_EQ(want.fontStyle, got.fontStyle) << what;
    };

    for (int step = 0; step < 200; ++step)
    {
        const int32_t which = pick(4);
        const GUIStyle& style = styles[which];
        const std::u16string& content = texts[pick(3)];
        state.pixelsPerPoint = float(1 + pick(2));
        const float pixelScale = state.pixelsPerPoint * state.clipState.scale;
        const float horizontalPadding = float(style.padding.left + style.padding.right);
        const int32_t measure = pick(4);
        const std::string what = "step " + std::to_string(step) + ", style " + std::to_string(which) + ", measure " +
                                 std::to_string(measure);
        text.requests.clear();
        ColorRGBA32 color = ColorRGBA32::FromColorRGBAf(style.states[GUIStyle::kNormal].textColor);
        float wrapWidth = 0.0f;
        switch (measure)
        {
        case 0: StyleCalcSize(style, TextContent(content)); break;
        case 1:
        {
            // Whole pixels at either scale: snapping leaves the wrap width as it is.
            const float width = 40.0f + 10.0f * float(pick(8));
            StyleCalcHeight(style, TextContent(content), width);
            wrapWidth = style.wordWrap ? std::max(width - horizontalPadding, 0.0f) : 0.0f;
            break;
        }
        case 2:
        {
            float low = 0.0f, high = 0.0f;
            StyleCalcMinMaxWidth(style, TextContent(content), low, high);
            color = ColorRGBA32(255, 255, 255, 255);
            break;
        }
        default:
        {
            const Rectf rect(0.0f, 0.0f, 50.0f + 10.0f * float(pick(6)), 40.0f);
            const ColorRGBAf drawColor(0.25f * float(pick(5)), 1.0f, 0.5f, 1.0f);
            StyleTextGenerator(style, rect, TextContent(content), drawColor, pixelScale);
            color = ColorRGBA32::FromColorRGBAf(drawColor);
            wrapWidth = style.wordWrap ? rect.width : 0.0f;
            break;
        }
        }
        ASSERT_EQ(text.requests.size(), 1u) << what;
        expectRequest(text.requests[0], style, content, color, wrapWidth,
                      measure == 2 ? state.pixelsPerPoint : pixelScale, what);
    }
    state.pixelsPerPoint = 1.0f;
}

TEST_F(GUIStyleTest, LineHeightScalesWithTheFontSize)
{
    GUIStyle style;
    style.font = Font(18, 16);
    EXPECT_FLOAT_EQ(18.0f, StyleLineHeight(style));
    style.fontSize = 32;
    EXPECT_FLOAT_EQ(36.0f, StyleLineHeight(style));
    style.fontSize = 800;
    EXPECT_FLOAT_EQ(500.0f * 18.0f / 16.0f, StyleLineHeight(style));
    // A font of size 0 gives its own spacing.
    style.font = Font(12, 0);
    EXPECT_FLOAT_EQ(12.0f, StyleLineHeight(style));
    // The default font stands in for a style without one.
    GUIStyle plain;
    SetDefaultGUIFont(Font(7, 0));
    EXPECT_FLOAT_EQ(7.0f, StyleLineHeight(plain));
    SetDefaultGUIFont(0);
}

TEST_F(GUIStyleTest, WithoutTextModuleOrFontTextHasNoSize)
{
    LogCapture capture;
    GUIStyle style;
    style.padding = RectOffsetValue{1, 2, 3, 4};
    // No text module: no text size.
    const std::u16string abc = u"abc";
    Vector2f size = StyleCalcSize(style, TextContent(abc));
    EXPECT_FLOAT_EQ(3.0f, size.x);
    EXPECT_FLOAT_EQ(7.0f, size.y);
    // Nothing can be measured: the outputs keep what the caller put in them.
    float low = -99, high = -99;
    StyleCalcMinMaxWidth(style, TextContent(abc, Texture(10, 10)), low, high);
    EXPECT_FLOAT_EQ(-99.0f, low);
    EXPECT_FLOAT_EQ(-99.0f, high);
    // A fixed width needs no measuring.
    GUIStyle fixed = style;
    fixed.fixedWidth = 40;
    StyleCalcMinMaxWidth(fixed, TextContent(abc), low, high);
    EXPECT_FLOAT_EQ(40.0f, low);
    EXPECT_FLOAT_EQ(40.0f, high);

    // No font anywhere: line height 0, with the plain message.
    EXPECT_FLOAT_EQ(0.0f, StyleLineHeight(style));
    EXPECT_TRUE(capture.Contains(kGUIDefaultFontMissingMessage));
    FixedTextRendering text;
    ScopedTextRendering scoped(&text);
    size = StyleCalcSize(style, TextContent(abc));
    EXPECT_FLOAT_EQ(3.0f, size.x);
    EXPECT_TRUE(text.requests.empty());
}

TEST_F(GUIStyleTest, NullContentWarnsOncePerCall)
{
    LogCapture capture;
    const GUIContent given = TextContent(u"x");
    EXPECT_EQ(&given, &GUIContentOrNone(&given));
    EXPECT_FALSE(capture.Contains(kGUIContentNullMessage));
    EXPECT_TRUE(GUIContentOrNone(nullptr).text.empty());
    EXPECT_EQ(0, GUIContentOrNone(nullptr).image);
    EXPECT_EQ(2u, capture.Count(kGUIContentNullMessage));
}

TEST_F(GUIStyleTest, StateAndOffsetPointersStayInsideTheRecord)
{
    GUIStyle style;
    for (int32_t i = 0; i < GUIStyle::kStateCount; ++i)
        EXPECT_EQ(&style.states[i], GetStyleStatePtr(style, i));
    EXPECT_EQ(&style.border, GetRectOffsetPtr(style, 0));
    EXPECT_EQ(&style.margin, GetRectOffsetPtr(style, 1));
    EXPECT_EQ(&style.padding, GetRectOffsetPtr(style, 2));
    EXPECT_EQ(&style.overflow, GetRectOffsetPtr(style, 3));
    for (int32_t bad : {-1, 8, 1000})
        EXPECT_EQ(nullptr, GetStyleStatePtr(style, bad)) << bad;
    for (int32_t bad : {-1, 4})
        EXPECT_EQ(nullptr, GetRectOffsetPtr(style, bad)) << bad;
}
} // namespace
