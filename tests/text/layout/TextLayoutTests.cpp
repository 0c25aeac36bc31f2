// Text layout over a static font whose every printable character is 10 wide: rich-text tags,
// wrapping, line breaks, the cut at the bottom, tab stops, alignment, pixel snapping, line
// spacing, flipped glyphs, the half-texel grow and the length limit.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "text/TextTestSupport.h"
#include "text/layout/TextLayout.h"

using namespace TextRendering;

namespace
{
std::vector<uint16_t> Utf16(const std::string& text) { return std::vector<uint16_t>(text.begin(), text.end()); }

std::string Printable()
{
    std::string s;
    for (char c = 32; c < 127; ++c)
        s.push_back(c);
    return s;
}

struct LayoutRun
{
    std::vector<uint16_t> text;
    dynamic_array<UIVertex> vertices{kMemTest};
    int32_t errorFlags = 0;
    bool result = false;
    std::unique_ptr<TextLayout> layout;

    LayoutRun(Font& font, const std::string& s, TextLayoutSettings settings) : text(Utf16(s))
    {
        vertices.resize_initialized((text.size() + 1) * 4);
        layout = std::make_unique<TextLayout>(text.data(), int32_t(text.size()), font.GetImpl(), settings, vertices);
        layout->Prepare();
        result = layout->Generate(errorFlags);
    }
    const UIVertex& Vertex(size_t character, int k = 0) const { return vertices[character * 4 + size_t(k)]; }
};

TextLayoutSettings Settings(bool rich = true)
{
    TextLayoutSettings settings;
    settings.size = 16;
    settings.richText = rich;
    settings.extentsWidth = 0.0f;
    settings.extentsHeight = 1000.0f;
    return settings;
}
} // namespace

class TextLayoutFixture : public TextFixture
{
protected:
    void SetUp() override
    {
        TextFixture::SetUp();
        font = MakeStaticFont(16, Printable());
    }
    Font* font = nullptr;
};

TEST_F(TextLayoutFixture, RichTextTagsAsOneTable)
{
    const ColorRGBA32 white(255, 255, 255, 255);
    struct Case
    {
        const char* text;
        bool tagsApply;      // false: the text shows its tags
        int32_t errorFlags;  // a bold or sized 'x' asks the static font for an override
        ColorRGBA32 xColor;
        int32_t materialCount;
    };
    const Case cases[] = {
        {"<b>x</b>", true, 2, white, 1},
        {"<B>x</B>", true, 2, white, 1},
        {"<b>x</i>", false, 0, white, 1},
        {"x</quad>", false, 0, white, 1},
        {"<width=3>x", false, 0, white, 1},
        {"<color=#FF000080>x</color>", true, 0, ColorRGBA32(255, 0, 0, 128), 1},
        {"<color=red>x</color>", true, 0, ColorRGBA32(255, 0, 0, 255), 1},
        {"<color=nonsense>x</color>", true, 0, white, 1},
        {"<color>x</color>", true, 0, white, 1},
        {"<color='#00FF00'>x</color>", true, 0, ColorRGBA32(0, 255, 0, 255), 1},
        {"<material=2>x</material>", true, 0, white, 3},
        {"<material>x</material>", true, 0, white, 1},
        {"<size=40>x</size>", true, 1, white, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        LayoutRun run(*font, c.text, Settings());
        EXPECT_EQ(run.layout->GetFormats().empty(), !c.tagsApply);
        EXPECT_EQ(run.errorFlags, c.errorFlags);
        EXPECT_EQ(run.layout->GetMaterialCount(), c.materialCount);
        const std::string text = c.text;
        const size_t x = text.find('x');
        EXPECT_EQ(run.Vertex(x).color, c.xColor);
        if (c.tagsApply)
        {
            // Tag characters are empty quads; x is the one glyph.
            EXPECT_EQ(run.Vertex(0).position.x, run.Vertex(0, 1).position.x);
            EXPECT_FLOAT_EQ(run.layout->GetWidths()[x], 10.0f);
        }
        else
        {
            EXPECT_FLOAT_EQ(run.Vertex(text.find('<'), 0).uv0.x, float('<') / 256.0f) << "the '<' shows";
        }
    }
}

TEST_F(TextLayoutFixture, SizeAndMaterialValues)
{
    TextLayoutSettings settings = Settings();
    settings.scaleFactor = 2.0f;
    for (const char* text : {"<size=0>x</size>", "<size>x</size>"})
    {
        LayoutRun run(*font, text, settings);
        ASSERT_FALSE(run.layout->GetFormats().empty()) << text;
        EXPECT_EQ(run.layout->GetFormats()[0].size, 32) << "pixel size x scale factor";
    }
    LayoutRun sized(*font, "<size=20>x</size>", settings);
    EXPECT_EQ(sized.layout->GetFormats()[0].size, 40);
    // Values beyond int32 saturate.
    LayoutRun huge(*font, "<size=99999999999>x</size>", Settings());
    EXPECT_EQ(huge.layout->GetFormats()[0].size, INT32_MAX);

    LogCapture log;
    LayoutRun nine(*font, "<material=9>x</material>", Settings());
    EXPECT_TRUE(log.Contains("Only 8 materials are allowed per TextMesh."));
    EXPECT_EQ(nine.layout->GetFormats()[0].material, 0);
    EXPECT_EQ(nine.layout->GetMaterialCount(), 1);
}

TEST_F(TextLayoutFixture, AQuadTagDrawsOneQuadOnItsMaterial)
{
    LayoutRun run(*font, "<quad material=1 size=20 x=0 y=0 width=1 height=1>a", Settings());
    ASSERT_EQ(run.layout->GetFormats().size(), 2u);
    EXPECT_EQ(run.layout->GetMaterialCount(), 2);
    EXPECT_FLOAT_EQ(run.Vertex(0, 1).position.x - run.Vertex(0, 0).position.x, 20.0f);
    EXPECT_FLOAT_EQ(run.Vertex(0, 3).position.y - run.Vertex(0, 0).position.y, 20.0f);
    ASSERT_EQ(run.layout->GetIndices(1).size(), 6u);
    EXPECT_EQ(run.layout->GetIndices(1)[2], 0);
    EXPECT_EQ(run.layout->GetIndices(0).size(), 6u) << "the a";
    // The a follows the quad.
    const size_t a = std::string("<quad material=1 size=20 x=0 y=0 width=1 height=1>").size();
    EXPECT_FLOAT_EQ(run.layout->GetPositions()[a].x, 20.0f);

    // A quad with height 0 is 0 wide.
    LayoutRun flat(*font, "<quad size=20 height=0>a", Settings());
    ASSERT_FALSE(flat.layout->GetFormats().empty());
    EXPECT_FLOAT_EQ(flat.Vertex(0, 1).position.x - flat.Vertex(0, 0).position.x, 0.0f);
    EXPECT_TRUE(std::isfinite(flat.Vertex(0, 1).position.x));
}

TEST_F(TextLayoutFixture, AQuadWithoutAMaterialDrawsWithTheMaterialAroundIt)
{
    LayoutRun run(*font, "<material=2>a<quad size=10 width=1 height=1>b</material>", Settings());
    ASSERT_EQ(run.layout->GetFormats().size(), 4u);
    EXPECT_EQ(run.layout->GetIndices(2).size(), 18u) << "a, the quad and b";
    EXPECT_EQ(run.layout->GetIndices(0).size(), 0u);
}

TEST_F(TextLayoutFixture, LinesWrappingAndTheCutAtTheBottom)
{
    // An empty text: one line, one position, four vertices (the final line feed).
    LayoutRun empty(*font, "", Settings());
    EXPECT_TRUE(empty.result);
    EXPECT_EQ(empty.layout->GetLines().size(), 1u);
    EXPECT_EQ(empty.layout->GetPositions().size(), 1u);
    EXPECT_EQ(empty.layout->GetVertexCount(), 4);

    // A word wider than the extents is split before the character that overflows, and fails.
    TextLayoutSettings narrow = Settings(false);
    narrow.extentsWidth = 35.0f;
    LayoutRun word(*font, "abcdefghij", narrow);
    EXPECT_FALSE(word.result);
    ASSERT_EQ(word.layout->GetLines().size(), 4u);
    EXPECT_EQ(word.layout->GetLines()[1].firstCharacter, 3);
    EXPECT_FLOAT_EQ(word.layout->GetPositions()[3].x, 0.0f);
    EXPECT_FLOAT_EQ(word.layout->GetPositions()[3].y - word.layout->GetPositions()[0].y, 20.0f);

    // Words wrap at spaces.
    LayoutRun words(*font, "ab cd ef", narrow);
    EXPECT_TRUE(words.result);
    ASSERT_EQ(words.layout->GetLines().size(), 3u);
    EXPECT_EQ(words.layout->GetLines()[1].firstCharacter, 3);

    // Width 0 never wraps.
    LayoutRun wide(*font, std::string(300, 'a'), Settings(false));
    EXPECT_TRUE(wide.result);
    EXPECT_EQ(wide.layout->GetLines().size(), 1u);
    EXPECT_FLOAT_EQ(wide.layout->GetBounds().width, 3000.0f);

    // A trailing line feed gives an empty last line.
    LayoutRun trailing(*font, "ab\n", Settings(false));
    ASSERT_EQ(trailing.layout->GetLines().size(), 2u);
    EXPECT_EQ(trailing.layout->GetLines()[1].firstCharacter, 3);

    // The cut at the bottom: the second line is dropped; its first quad ends the vertices.
    TextLayoutSettings low = Settings(false);
    low.extentsHeight = 30.0f;
    LayoutRun cut(*font, "ab\ncd\nef", low);
    EXPECT_FALSE(cut.result);
    EXPECT_EQ(cut.layout->GetLines().size(), 1u);
    EXPECT_EQ(cut.layout->GetPositions().size(), 3u);
    EXPECT_EQ(cut.layout->GetWidths().size(), 3u);
    ASSERT_EQ(cut.layout->GetVertexCount(), 16);
    EXPECT_FLOAT_EQ(cut.Vertex(3).uv0.x, float('c') / 256.0f);
    EXPECT_GT(cut.Vertex(3, 3).position.y, 30.0f) << "placed below the extents";
    // Kept when asked.
    low.keepOutOfBoundsLines = true;
    LayoutRun kept(*font, "ab\ncd\nef", low);
    EXPECT_FALSE(kept.result);
    EXPECT_EQ(kept.layout->GetLines().size(), 3u);
}

TEST_F(TextLayoutFixture, TabStopsAndAlignment)
{
    struct Case
    {
        const char* text;
        int32_t tabSize;
        size_t character;
        float x;
    };
    const Case cases[] = {
        {"a\tb", 4, 2, 40.0f},  {"\t\tb", 4, 2, 80.0f}, {"abcde\tb", 4, 6, 80.0f},
        {"a\tb", 1, 2, 20.0f},  {"a\tb", 0, 2, 11.0f},  // a tab size of 0 is a tab width of 1
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        TextLayoutSettings settings = Settings(false);
        settings.tabSize = c.tabSize;
        LayoutRun run(*font, c.text, settings);
        EXPECT_TRUE(run.result);
        EXPECT_FLOAT_EQ(run.layout->GetPositions()[c.character].x, c.x);
    }
    for (int32_t alignment : {0, 1, 2})
    {
        TextLayoutSettings settings = Settings(false);
        settings.alignment = alignment;
        LayoutRun run(*font, "ab", settings);
        const float expected[] = {0.0f, -10.0f, -20.0f};
        EXPECT_FLOAT_EQ(run.layout->GetPositions()[0].x, expected[alignment]) << alignment;
        EXPECT_FLOAT_EQ(run.layout->GetBounds().x, expected[alignment]) << alignment;
        EXPECT_FLOAT_EQ(run.layout->GetBounds().width, 20.0f);
    }
}

TEST_F(TextLayoutFixture, KerningAndTheLengthLimit)
{
    font->GetImpl().m_KerningValues.push_back(KerningPair({'A', 'V'}, -3.0f));
    LayoutRun kerned(*font, "AVA", Settings(false));
    EXPECT_FLOAT_EQ(kerned.layout->GetPositions()[1].x, 10.0f) << "the cursor comes before the kerning";
    EXPECT_FLOAT_EQ(kerned.Vertex(1).position.x, 8.0f);
    EXPECT_FLOAT_EQ(kerned.layout->GetPositions()[2].x, 17.0f);

    LogCapture log;
    LayoutRun longText(*font, std::string(16383, 'a'), Settings(false));
    EXPECT_TRUE(log.Contains("String too long for TextMeshGenerator. Cutting off characters."));
    EXPECT_EQ(longText.layout->GetCharacterCount(), 16382);
    EXPECT_EQ(longText.layout->GetVertexCount(), 4 * 16382 + 4);
}

TEST_F(TextLayoutFixture, PixelSnappingLineSpacingAndAlignByGeometry)
{
    // Advances of 10.5 are snapped to whole units when pixel correct, and so are the glyph's
    // edges.
    Font* half = MakeStaticFont(16, Printable(), 10.5f);
    for (bool pixelCorrect : {false, true})
    {
        SCOPED_TRACE(pixelCorrect);
        TextLayoutSettings settings = Settings(false);
        settings.pixelCorrect = pixelCorrect;
        LayoutRun run(*half, "abc", settings);
        EXPECT_FLOAT_EQ(run.layout->GetPositions()[1].x, pixelCorrect ? 11.0f : 10.5f);
        EXPECT_FLOAT_EQ(run.layout->GetWidths()[0], pixelCorrect ? 11.0f : 10.5f);
        // The glyph is 8.5 wide from x 1: its right edge at 9.5 snaps to 10.
        EXPECT_FLOAT_EQ(run.Vertex(0, 1).position.x, pixelCorrect ? 10.0f : 9.5f);
        EXPECT_FLOAT_EQ(run.layout->GetBounds().width, pixelCorrect ? 33.0f : 31.5f);
    }

    // Line spacing scales the distance between lines: leading + ascent - previous descent.
    for (float spacing : {1.0f, 2.0f})
    {
        TextLayoutSettings settings = Settings(false);
        settings.lineSpacing = spacing;
        LayoutRun run(*font, "a\nb", settings);
        EXPECT_FLOAT_EQ(run.layout->GetPositions()[2].y - run.layout->GetPositions()[0].y, 20.0f * spacing) << spacing;
    }

    // Right-aligned by the cursor the line ends at the advance; by geometry at the glyph's edge.
    for (bool geometry : {false, true})
    {
        TextLayoutSettings settings = Settings(false);
        settings.alignment = 2;
        settings.alignByGeometry = geometry;
        LayoutRun run(*font, "ab", settings);
        EXPECT_FLOAT_EQ(run.Vertex(1, 1).position.x, geometry ? 0.0f : -1.0f) << geometry;
        // By geometry the vertical bounds are those of the vertices.
        EXPECT_FLOAT_EQ(run.layout->GetBounds().y, geometry ? 3.0f : 0.0f) << geometry;
    }
}

TEST_F(TextLayoutFixture, FlippedGlyphsAndTheHalfTexelGrowOfUnpaddedFonts)
{
    TextRendering::CharacterInfo* f =
        const_cast<TextRendering::CharacterInfo*>(font->GetImpl().FindGlyph('f', 0, 0, 1.0f, nullptr));
    ASSERT_NE(f, nullptr);
    f->flipped = true;
    LayoutRun run(*font, "af", Settings(false));
    // Normal: vertex 0 takes (u, v + h); flipped: (u + w, v), vertex 1 (u + w, v + h).
    EXPECT_FLOAT_EQ(run.Vertex(0, 0).uv0.x, float('a') / 256.0f);
    EXPECT_FLOAT_EQ(run.Vertex(0, 0).uv0.y, 1.0f);
    EXPECT_FLOAT_EQ(run.Vertex(1, 0).uv0.x, float('f' + 1) / 256.0f);
    EXPECT_FLOAT_EQ(run.Vertex(1, 0).uv0.y, 0.0f);
    EXPECT_FLOAT_EQ(run.Vertex(1, 1).uv0.y, 1.0f);
    EXPECT_FLOAT_EQ(run.Vertex(1, 2).uv0.x, float('f') / 256.0f);

    // A font without padding around its glyphs grows each quad by half a unit and its uv
    // rectangle by half a texel on every side, so filtering does not cut the glyph's edges.
    Texture2D* texture = Make<Texture2D>();
    ASSERT_TRUE(texture->Resize(256, 64, 4, false));
    font->SetTextureReferenceInstanceID(texture->GetInstanceID());
    for (int32_t padding : {1, 0})
    {
        SCOPED_TRACE(padding);
        font->GetImpl().m_CharacterPadding = padding;
        LayoutRun grown(*font, "a", Settings(false));
        const float g = padding == 0 ? 0.5f : 0.0f;
        EXPECT_FLOAT_EQ(grown.Vertex(0, 0).position.x, 1.0f - g);
        EXPECT_FLOAT_EQ(grown.Vertex(0, 1).position.x, 9.0f + g);
        EXPECT_FLOAT_EQ(grown.Vertex(0, 0).position.y, 3.0f - g);
        EXPECT_FLOAT_EQ(grown.Vertex(0, 3).position.y, 17.0f + g);
        EXPECT_FLOAT_EQ(grown.Vertex(0, 3).uv0.x, float('a') / 256.0f - g / 256.0f);
        EXPECT_FLOAT_EQ(grown.Vertex(0, 1).uv0.x, float('a' + 1) / 256.0f + g / 256.0f);
        EXPECT_FLOAT_EQ(grown.Vertex(0, 0).uv0.y, 1.0f + g / 64.0f);
    }
}
