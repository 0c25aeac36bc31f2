// Dynamic fonts over DejaVu's files: where a character's face comes from, synthetic bold and
// italic, transposed glyphs, the glyph texture's growth, limits and notices, and the texts
// the font system reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "text/TextTestSupport.h"

using namespace TextRendering;

namespace
{
constexpr uint16_t kGeorgianAn = 0x10A0; // in DejaVu Sans and Serif, not in the monospaced face
constexpr uint16_t kGlagolitic = 0x2C00; // in no DejaVu face

// Matches the exact name among the recorded questions to the platform, so tests can tell whether a
// face came from a system lookup or from somewhere nearer.
bool Asked(const TestFontPlatform& platform, const std::string& name)
{
    return std::find(platform.asked.begin(), platform.asked.end(), name) != platform.asked.end();
}
} // namespace

class DynamicFontFixture : public TextFixture
{
protected:
    // Builds the font the way loading does: the serialized fields are filled in directly, and only
    // then does AwakeAfterLoad open the face from them. Anything that must be known at that
    // moment, the texture and fallback fonts included, has to be set before that call.
    Font* MakeMonoFont(std::vector<const char*> names, std::vector<Font*> fallbacks = {})
    {
        Font* font = Make<Font>();
        font->SetName("Mono");
        font->SetFontSize(16);
        Texture2D* texture = Make<Texture2D>();
        font->SetTextureReferenceInstanceID(texture->GetInstanceID());
        FontImpl& impl = font->GetImpl();
        impl.m_ConvertCase = kDynamicFontConvertCase;
        const std::vector<char> bytes = ReadFontFile(kDejaVuSansMono);
        impl.m_FontData.assign(bytes.data(), bytes.data() + bytes.size());
        for (const char* name : names)
            impl.m_FontNames.push_back(core::string(name, kMemFont));
        for (Font* fallback : fallbacks)
        {
            ObjectReferenceField<Font> reference;
            reference.SetInstanceID(fallback->GetInstanceID());
            impl.m_FallbackFonts.push_back(reference);
        }
        font->AwakeAfterLoad(kDidLoadFromDisk);
        return font;
    }
    // Requests the character first, because the advance is read from the glyphs already cached.
    // The result of the request is ignored on purpose: for a character without a face the answer
    // is simply an advance of 0.
    static float AdvanceOf(Font& font, uint16_t character, int32_t size = 16, uint32_t style = 0)
    {
        font.GetImpl().RequestCharacters(&character, 1, size, style, nullptr, 1.0f);
        return font.GetImpl().GetCharacterAdvance(character, size, style, 1.0f, nullptr);
    }
    // Reads the glyph table without requesting anything, so a null result means the character was
    // not cached for exactly this size and style. The pointer leads into the font's own table, so
    // it is fetched after the requests a test makes.
    static const CharacterInfo* GlyphOf(Font& font, uint16_t character, int32_t size, uint32_t style)
    {
        for (const CharacterInfo& info : font.GetImpl().m_GlyphTable)
            if (info.index == character && info.size == size && uint32_t(info.style) == style)
                return &info;
        return nullptr;
    }
};

TEST_F(DynamicFontFixture, AMissingCharacterIsFoundInFallbackFontsThenSystemFontsThenFallbackNames)
{
    // A fallback font that opened its face answers under its family name: no system lookup.
    Font* sans = MakeDynamicFont(kDejaVuSans);
    // The base face is the monospaced one, which lacks the Georgian letter. Any positive advance
    // must therefore come from another face, here the fallback font's.
    Font* withFallback = MakeMonoFont({"DejaVu Sans"}, {sans});
    EXPECT_GT(AdvanceOf(*withFallback, kGeorgianAn), 0.0f);
    EXPECT_FALSE(Asked(platform, "DejaVu Sans"));
    EXPECT_EQ(withFallback->GetImpl().m_FontNames[0].compare("DejaVu Sans Mono"), 0) << "the face's family comes first";

    // Else an installed font of the same name.
    platform.fonts["DejaVu Sans"] = {kDejaVuSans, "DejaVu Sans"};
    // The same name as before but no fallback font, so the font system has to ask the platform for
    // it.
    Font* withSystem = MakeMonoFont({"DejaVu Sans"});
    EXPECT_GT(AdvanceOf(*withSystem, kGeorgianAn), 0.0f);
    EXPECT_TRUE(Asked(platform, "DejaVu Sans"));

    // Else the fallback names, in order, the platform's after the built-in ones.
    CleanupFontSystem();
    InitializeFontSystem();
    platform.asked.clear();
    platform.fonts.clear();
    platform.fonts["DejaVu Serif"] = {"/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", "DejaVu Serif"};
    // The list ends with a null pointer, as the platform hands it over as a plain array of names.
    platform.fallback = {"DejaVu Serif", nullptr};
    Font* withNames = MakeMonoFont({});
    EXPECT_GT(AdvanceOf(*withNames, kGeorgianAn), 0.0f);
    const std::vector<std::string> expected = {"Arial",   "Arial Unicode MS", "Helvetica Neue", "Microsoft Sans Serif", "Microsoft YaHei",
                                               "Gulim",   "Malgun Gothic",    "MS Gothic",      "Nirmala UI",           "DejaVu Serif"};
    std::vector<std::string> asked;
    // Keeps the first question for each expected name and passes over the rest, since a name may
    // be asked more than once and others may be asked as well. What remains is the order in which
    // the names were first tried.
    for (const std::string& name : platform.asked)
        if (std::find(expected.begin(), expected.end(), name) != expected.end() &&
            std::find(asked.begin(), asked.end(), name) == asked.end())
            asked.push_back(name);
    EXPECT_EQ(asked, expected);

    // A character no face has is cached as an empty glyph and not asked for again.
    EXPECT_EQ(AdvanceOf(*withNames, kGlagolitic), 0.0f);
    EXPECT_TRUE(Asked(platform, "LastResort"));
    // Counts the questions after the first failed search. The empty glyph counts as cached, so the
    // second request must leave this number unchanged and not walk through all the names again.
    const size_t questions = platform.asked.size();
    EXPECT_TRUE(withNames->GetImpl().HasCharacterInfo(kGlagolitic, 16, 0, 1.0f));
    EXPECT_EQ(AdvanceOf(*withNames, kGlagolitic), 0.0f);
    EXPECT_EQ(platform.asked.size(), questions);
}

TEST_F(DynamicFontFixture, SyntheticBoldAndItalicOnARegularFace)
{
    Font* font = MakeDynamicFont(kDejaVuSans, 64);
    const uint16_t h = 'H';
    ASSERT_TRUE(font->GetImpl().RequestCharacters(&h, 1, 64, 0, nullptr, 1.0f));
    // The style is a set of bits: 1 is bold and 2 is italic. The regular face has neither, so both
    // have to be synthesized from it.
    ASSERT_TRUE(font->GetImpl().RequestCharacters(&h, 1, 64, 1, nullptr, 1.0f));
    ASSERT_TRUE(font->GetImpl().RequestCharacters(&h, 1, 64, 2, nullptr, 1.0f));
    const CharacterInfo* regular = GlyphOf(*font, h, 64, 0);
    const CharacterInfo* bold = GlyphOf(*font, h, 64, 1);
    const CharacterInfo* italic = GlyphOf(*font, h, 64, 2);
    ASSERT_TRUE(regular && bold && italic);
    // The glyph's rectangle includes the padding on both sides, so twice the padding is taken off
    // before sizes are compared. The factors apply to the letter, not to its border.
    const float pad = 2.0f * float(font->GetImpl().m_CharacterPadding);
    const float regularWidth = regular->vert.width - pad;
    // Bold widens both the glyph and its advance by a quarter: a letter 40 wide becomes 50. The
    // tolerances leave room for rounding to whole pixels.
    EXPECT_NEAR(bold->vert.width - pad, regularWidth * 1.25f, 2.0f);
    EXPECT_NEAR(bold->advance, regular->advance * 1.25f, 1.0f);
    // The rectangle's height is negative, so the padding is added before the sign is turned. With
    // a padding of 1 on each side, a stored -50 gives a letter height of -(-50 + 2) = 48.
    const float height = -(regular->vert.height + pad);
    // Slanting shifts the top against the bottom by a quarter of the height and leaves the height
    // alone. A letter 40 wide and 48 high becomes 40 + 12 = 52 wide.
    EXPECT_NEAR(italic->vert.width - pad, regularWidth + 0.25f * height, 2.0f);
    EXPECT_FLOAT_EQ(italic->vert.height, regular->vert.height);
}

TEST_F(DynamicFontFixture, ABoldNameUnknownAsAFamilyIsTriedWithoutItWithTheBoldBit)
{
    // The test platform keeps bold faces under the family name with a suffix. The full name
    // \"DejaVu Sans Bold\" is not registered, so the lookup can only succeed with the word removed
    // and the bold bit set.
    platform.fonts["DejaVu Sans|bold"] = {kDejaVuSansBold, "DejaVu Sans", true};
    Font* font = MakeMonoFont({"DejaVu Sans Bold"});
    EXPECT_GT(AdvanceOf(*font, kGeorgianAn), 0.0f);
    const auto bold = std::find(platform.asked.begin(), platform.asked.end(), "DejaVu Sans Bold");
    ASSERT_NE(bold, platform.asked.end());
    // The search starts at the full name's position, which proves the order as well: the shortened
    // name was asked after the full one.
    EXPECT_NE(std::find(bold, platform.asked.end(), "DejaVu Sans"), platform.asked.end());
    core::string path;
    int32_t index = -1;
    // Style 1 asks the index for the bold face. Its path has to be the bold file, which shows that
    // the face was recorded under the family name together with the bold bit.
    ASSERT_TRUE(LookupSystemFontIndex(core::string("DejaVu Sans"), 1, path, index));
    EXPECT_STREQ(path.c_str(), kDejaVuSansBold);
}

TEST_F(DynamicFontFixture, TheSystemFallbackNamesAreTriedAsTheyAreWithoutStrippingStyleWords)
{
    // Only the font's own names lose " Bold" or " Italic"; a fallback name is a family name.
    platform.fonts["DejaVu Sans|bold"] = {kDejaVuSansBold, "DejaVu Sans", true};
    platform.fallback = {"DejaVu Sans Bold", nullptr};
    Font* font = MakeMonoFont({});
    // The advance does not matter here, only the questions it causes. A bold DejaVu Sans is on
    // offer, so stripping the style word would show up as a question for the plain family name.
    AdvanceOf(*font, kGeorgianAn);
    EXPECT_TRUE(Asked(platform, "DejaVu Sans Bold"));
    EXPECT_FALSE(Asked(platform, "DejaVu Sans"));
}

TEST_F(DynamicFontFixture, AFaceFoundUnderAnotherFamilyNameIsIndexedUnderBoth)
{
    // The platform knows the file as \"Body Text\" while the face inside calls itself DejaVu Sans.
    // One successful lookup must leave an index entry under each name, both leading to the same
    // file and face index.
    platform.fonts["Body Text"] = {kDejaVuSans, "DejaVu Sans"};
    Font* font = MakeMonoFont({});
    EXPECT_NE(font->GetImpl().GetFace(core::string("Body Text"), 0), nullptr);
    core::string aliasPath, familyPath;
    int32_t aliasIndex = -1, familyIndex = -1;
    ASSERT_TRUE(LookupSystemFontIndex(core::string("Body Text"), 0, aliasPath, aliasIndex));
    ASSERT_TRUE(LookupSystemFontIndex(core::string("DejaVu Sans"), 0, familyPath, familyIndex));
    EXPECT_STREQ(aliasPath.c_str(), kDejaVuSans);
    EXPECT_STREQ(familyPath.c_str(), kDejaVuSans);
    EXPECT_EQ(aliasIndex, familyIndex);
    // A name nothing has is recorded as having no file, and not asked for again.
    EXPECT_EQ(font->GetImpl().GetFace(core::string("No Such Face"), 0), nullptr);
    // The first failure has already been recorded, so asking again must be answered from the index
    // and leave the number of questions as it is.
    const size_t questions = platform.asked.size();
    EXPECT_EQ(font->GetImpl().GetFace(core::string("No Such Face"), 0), nullptr);
    EXPECT_EQ(platform.asked.size(), questions);
}

TEST_F(DynamicFontFixture, AWideGlyphIsStoredTransposedAndControlCharactersAreNeverRendered)
{
    Font* font = MakeDynamicFont(kDejaVuSans, 32);
    // The two control characters get no glyph, yet they do not make the request fail: it still
    // succeeds on account of the underscore, which is much wider than it is high.
    const uint16_t text[] = {0x01, 0x1F, '_'};
    ASSERT_TRUE(font->GetImpl().RequestCharacters(text, 3, 32, 0, nullptr, 1.0f));
    EXPECT_FALSE(font->GetImpl().HasCharacterInfo(0x01, 32, 0, 1.0f));
    EXPECT_FALSE(font->GetImpl().HasCharacterInfo(0x1F, 32, 0, 1.0f));
    const CharacterInfo* glyph = GlyphOf(*font, '_', 32, 0);
    ASSERT_NE(glyph, nullptr);
    EXPECT_TRUE(glyph->flipped);

    // Renders the glyph once more outside the texture, to have the upright bitmap to compare the
    // stored cell with.
    const RenderedGlyph rendered = font->GetImpl().RenderGlyph('_', 32, 0, 1.0f);
    ASSERT_TRUE(rendered.hasBitmap);
    const int32_t W = rendered.width, H = rendered.rows;
    ASSERT_GT(W, H);
    Texture2D* texture = TextureOf(*font);
    const int32_t texW = texture->GetDataWidth(), texH = texture->GetDataHeight();
    const int32_t pad = font->GetImpl().m_CharacterPadding;
    // Transposed, the cell is as wide as the bitmap is high, plus padding on both sides, and the
    // other way round. The texture height is negative, hence the sign below.
    EXPECT_EQ(int32_t(std::lround(glyph->uv.width * texW)), H + 2 * pad);
    EXPECT_EQ(int32_t(std::lround(-glyph->uv.height * texH)), W + 2 * pad);
    const int32_t cellX = int32_t(std::lround(glyph->uv.x * texW)) + pad;
    // As the height is negative, adding it to y gives the cell's lower edge. The padding then
    // leads to the first stored pixel.
    const int32_t cellY = int32_t(std::lround((glyph->uv.y + glyph->uv.height) * texH)) + pad;
    const uint8_t* pixels = texture->GetTextureData()->GetData();
    int32_t mismatches = 0;
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x)
        {
            // Row W - 1 - x and column H - 1 - y of the stored cell, whose rows are H long. For a
            // bitmap of W = 4 and H = 2, pixel (0, 0) goes to index 3 * 2 + 1 = 7, which is column
            // 1 of row 3.
            const int32_t storedIndex = (W - 1 - x) * H + (H - 1 - y);
            const int32_t sx = storedIndex % H, sy = storedIndex / H;
            if (pixels[(cellY + sy) * texW + cellX + sx] != rendered.pixels[size_t(y) * W + x])
                ++mismatches;
        }
    // Mismatches are counted and checked once, so a wrong orientation gives a single failure and
    // not one for each pixel.
    EXPECT_EQ(mismatches, 0);
}

TEST_F(DynamicFontFixture, MessagesOfTheFontSystem)
{
    LogCapture log;
    Font* font = Make<Font>();
    font->SetFontSize(16);
    Texture2D* texture = Make<Texture2D>();
    font->SetTextureReferenceInstanceID(texture->GetInstanceID());
    font->GetImpl().m_ConvertCase = kDynamicFontConvertCase;
    const char junk[] = "not a font file at all";
    font->GetImpl().m_FontData.assign(junk, junk + sizeof(junk));
    font->GetImpl().m_FontNames.push_back(core::string("Junk", kMemFont));
    font->AwakeAfterLoad(kDidLoadFromDisk);
    EXPECT_EQ(log.Count("Failed to load font from memory"), 1u);

    // A face without a readable family name (its name table renamed away) is named so.
    std::vector<char> bytes = ReadFontFile(kDejaVuSans);
    ASSERT_GT(bytes.size(), 12u);
    // A font file's header holds the number of tables as a big-endian value at byte 4. The casts
    // to unsigned keep a char above 127 from spreading its sign bit into the upper byte.
    const uint16_t tables = uint16_t(uint8_t(bytes[4]) << 8 | uint8_t(bytes[5]));
    for (uint16_t t = 0; t < tables; ++t)
        if (std::memcmp(bytes.data() + 12 + 16 * t, "name", 4) == 0)
            std::memcpy(bytes.data() + 12 + 16 * t, "nome", 4);
    Font* unnamed = Make<Font>();
    unnamed->SetFontSize(16);
    unnamed->SetTextureReferenceInstanceID(Make<Texture2D>()->GetInstanceID());
    unnamed->GetImpl().m_ConvertCase = kDynamicFontConvertCase;
    unnamed->GetImpl().m_FontData.assign(bytes.data(), bytes.data() + bytes.size());
    unnamed->GetImpl().m_FontNames.push_back(core::string("Given", kMemFont));
    unnamed->AwakeAfterLoad(kDidLoadFromDisk);
    // The name from the face is put before the given one, which makes two entries even when the
    // face has no readable name and a placeholder is used.
    ASSERT_EQ(unnamed->GetImpl().m_FontNames.size(), 2u);
    EXPECT_STREQ(unnamed->GetImpl().m_FontNames[0].c_str(), "Unreadeable font name.");
    EXPECT_GT(AdvanceOf(*unnamed, 'A'), 0.0f) << "its face renders under that name";

    Font* sans = MakeDynamicFont(kDejaVuSans);
    // Outside the known modes 0 to 3. The glyph must still be rendered, so a bad serialized value
    // costs a message and not the text.
    sans->GetImpl().m_FontRenderingMode = 7;
    log.Clear();
    EXPECT_GT(AdvanceOf(*sans, 'A'), 0.0f) << "rendered as mode 0";
    EXPECT_TRUE(log.Contains("Unknown font rendering mode."));
    // The modes 0 to 3 render without a word.
    for (int32_t mode = 0; mode < 4; ++mode)
    {
        sans->GetImpl().m_FontRenderingMode = mode;
        log.Clear();
        // Renders directly and does not request the character, so a glyph cached in an earlier
        // round cannot hide a message from this mode.
        EXPECT_TRUE(sans->GetImpl().RenderGlyph('B', 16, 0, 1.0f).hasBitmap) << mode;
        EXPECT_FALSE(log.Contains("Unknown font rendering mode.")) << mode;
    }
}

TEST_F(DynamicFontFixture, TheTextureGrowsByTheEstimateAndStopsAtTheMaximum)
{
    Font* font = MakeDynamicFont(kDejaVuSans, 16);
    std::vector<uint16_t> text;
    // Two hundred characters, 0x21 to 0xE8, at size 40 need more room than a 256 x 256 texture
    // has. A single request thus forces the texture to grow.
    for (uint16_t c = 0x21; c < 0x21 + 200; ++c)
        text.push_back(c);
    // Drops the notices sent while the font was made, so the count below belongs to this request
    // alone.
    calls.notices.clear();
    ASSERT_TRUE(font->GetImpl().RequestCharacters(text.data(), int32_t(text.size()), 40, 0, nullptr, 1.0f));
    const FontImpl& impl = font->GetImpl();
    // The product is widened to 64 bits before the multiplication, so large texture edges cannot
    // overflow it.
    EXPECT_GT(int64_t(impl.m_TexWidth) * impl.m_TexHeight, 256 * 256);
    EXPECT_EQ(TextureOf(*font)->GetDataWidth(), impl.m_TexWidth);
    for (uint16_t c : text)
        EXPECT_TRUE(font->GetImpl().HasCharacterInfo(c, 40, 0, 1.0f)) << c;
    EXPECT_EQ(calls.notices.size(), 1u) << "one rebuild, one notice";

    // The same request against a maximum of 256 fails once, logged once.
    GetGraphicsCaps().maxTextureSize = 256;
    Font* capped = MakeDynamicFont(kDejaVuSans, 16, "Capped");
    LogCapture log;
    EXPECT_FALSE(capped->GetImpl().RequestCharacters(text.data(), int32_t(text.size()), 40, 0, nullptr, 1.0f));
    EXPECT_EQ(log.Count("Failed to update dynamic font (Capped) texture; all the needed characters do not fit onto a single texture "
                        "(max size 256). Try using less text or a smaller font size."),
              1u);
    EXPECT_EQ(capped->GetImpl().m_TexWidth, 256);
    EXPECT_EQ(capped->GetImpl().m_TexHeight, 256);
}

namespace
{
// The regeneration hook is a plain function without an argument, so the font to use and the number
// of calls have to be kept outside it.
Font* gInnerFont = nullptr;
int gRegenerations = 0;
void RegenerateWithAnotherReset()
{
    // Counted before the early return, so the call caused by the inner font's reset is included.
    ++gRegenerations;
    if (gInnerFont == nullptr)
        return;
    Font* inner = gInnerFont;
    // Cleared before the request, because that request resets the inner font and calls this
    // function again. The nested call then finds null and returns, which ends the recursion after
    // one level.
    gInnerFont = nullptr;
    std::vector<uint16_t> text;
    for (uint16_t c = 0x21; c < 0x21 + 150; ++c)
        text.push_back(c);
    inner->GetImpl().RequestCharacters(text.data(), int32_t(text.size()), 40, 0, nullptr, 1.0f);
}
} // namespace

TEST_F(DynamicFontFixture, AResetDuringTheRegenerationAfterAnotherSendsOneNotice)
{
    Font* outer = MakeDynamicFont(kDejaVuSans, 16, "Outer");
    Font* inner = MakeDynamicFont(kDejaVuSans, 16, "Inner");
    calls.notices.clear();
    gRegenerations = 0;
    // The hook is armed only after both fonts exist, and the count is cleared just before, so
    // resets from making the fonts cannot use up the single inner request.
    gInnerFont = inner;
    SetTextMeshRegenerationFunction(&RegenerateWithAnotherReset);
    std::vector<uint16_t> text;
    for (uint16_t c = 0x21; c < 0x21 + 150; ++c)
        text.push_back(c);
    ASSERT_TRUE(outer->GetImpl().RequestCharacters(text.data(), int32_t(text.size()), 40, 0, nullptr, 1.0f));
    EXPECT_EQ(gRegenerations, 2) << "the outer and the inner reset regenerate";
    // The inner reset happens while the outer one is still regenerating, so it sends no notice of
    // its own. The only notice names the outer font, whose reset began first.
    ASSERT_EQ(calls.notices.size(), 1u);
    EXPECT_EQ(calls.notices[0], outer->GetInstanceID());
}

TEST_F(DynamicFontFixture, TheClearZeroesTheWholeTextureAndGlyphsGoStraightToTheDeviceWithoutTheCPUCopy)
{
    // 32 x 32 clears from the stack, 64 x 64 through a temporary block: both zero the texture.
    for (int32_t edge : {32, 64})
    {
        SCOPED_TRACE(edge);
        Font* font = MakeDynamicFont(kDejaVuSans, 4);
        FontImpl& impl = font->GetImpl();
        // The size is written straight into the font, and the first reset then makes the texture
        // in that size. This allows edges smaller than the font would choose for itself.
        impl.m_TexWidth = impl.m_TexHeight = edge;
        ASSERT_TRUE(impl.ResetTexture());
        Texture2D* texture = TextureOf(*font);
        ImageReference image;
        ASSERT_TRUE(texture->GetWriteImageReference(image, 0, 0));
        // Fills the texture with 0xFF between the two resets, so zeros found afterwards can only
        // come from the second clear. For an edge of 32 all 1024 bytes must be zero, for 64 all
        // 4096.
        for (int32_t y = 0; y < edge; ++y)
            std::memset(image.GetRowPtr(y), 0xFF, size_t(edge));
        ASSERT_TRUE(impl.ResetTexture());
        const uint8_t* pixels = texture->GetTextureData()->GetData();
        EXPECT_EQ(std::count(pixels, pixels + edge * edge, 0), edge * edge);
    }

    SetFontTextureUpdatesThroughCPUCopy(false);
    // Made after the switch, since the texture is set up for one way of updating when the font
    // creates it. Uploads from that setup are cleared below before the single glyph is requested.
    Font* direct = MakeDynamicFont(kDejaVuSans, 16, "Direct");
    EXPECT_TRUE(TextureOf(*direct)->IsUnreloadable());
    device.subUploads.clear();
    const uint16_t a = 'A';
    ASSERT_TRUE(direct->GetImpl().RequestCharacters(&a, 1, 16, 0, nullptr, 1.0f));
    ASSERT_EQ(device.subUploads.size(), 1u);
    const RenderedGlyph rendered = direct->GetImpl().RenderGlyph('A', 16, 0, 1.0f);
    // The upload covers just the bitmap, without padding. Width and height match directly because
    // this letter is not stored transposed.
    EXPECT_EQ(device.subUploads[0].desc.width, rendered.width);
    EXPECT_EQ(device.subUploads[0].desc.height, rendered.rows);
    EXPECT_EQ(device.subUploads[0].desc.format, 1);
}

// A reset keeps a texture of the same size that is already on the device, except on the
// GL and Metal devices, which re-create it every time.
TEST_F(DynamicFontFixture, TheDeviceKindDecidesWhetherAResetRecreatesTheTexture)
{
    const struct
    {
        GfxDeviceRenderer renderer;
        bool recreates;
    } rows[] = {
        {kGfxRendererNull, false},      {kGfxRendererOpenGLES20, true}, {kGfxRendererOpenGLES3x, true},
        {kGfxRendererMetal, true},      {kGfxRendererOpenGLCore, true},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(int(row.renderer));
        SubImageDevice kind(row.renderer);
        // Installed before the font is made, so the texture belongs to this row's device from its
        // first upload.
        SetTextureDevice(&kind);
        Font* font = MakeDynamicFont(kDejaVuSans, 4);
        FontImpl& impl = font->GetImpl();
        // The first reset only brings the texture into a known state, uploaded and of the final
        // size. The second one is measured, as the difference in uploads before and after it.
        ASSERT_TRUE(impl.ResetTexture());
        ASSERT_TRUE(TextureOf(*font)->IsUploaded());
        const size_t before = kind.uploads.size();
        ASSERT_TRUE(impl.ResetTexture());
        // The clear always uploads once; re-creating the storage uploads before it.
        EXPECT_EQ(kind.uploads.size() - before, row.recreates ? 2u : 1u);
        // Goes back to the fixture's device before this row's device leaves scope at the end of
        // the loop body, so the texture system is not left with a dead pointer.
        SetTextureDevice(&device);
    }
}
