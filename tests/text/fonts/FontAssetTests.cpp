// The font asset: glyph lookups with case conversion and overrides, the glyph table's rules,
// loading (names, older versions, grid fonts, kerning order) and the values files drive.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "objects/transfer/ObjectCopy.h"
#include "objects/transfer/ObjectTransferTestSupport.h"
#include "text/TextTestSupport.h"
#include "serialize/transfer/TypeTreeListing.h"

using namespace TextRendering;

namespace
{
// Every node with the name is renamed, at whatever depth it stands. The new name is added to the
// tree's string storage and the node points to it; the object bytes are untouched, so a converting
// read meets the same bytes under another field name.
void RenameField(TypeTree& tree, const char* from, const char* to)
{
    for (TypeTreeNode& node : tree.m_Nodes)
        if (std::string(tree.GetString(node.m_NameStrOffset)) == from)
            node.m_NameStrOffset = tree.AddString(to);
}
// Nodes are matched by type, not by field name, so the element node inside an array is reached
// too. Only the tree's claim changes; the bytes read with it keep their layout.
void SetTypeVersion(TypeTree& tree, const char* typeName, int16_t version)
{
    for (TypeTreeNode& node : tree.m_Nodes)
        if (std::string(tree.GetString(node.m_TypeStrOffset)) == typeName)
            node.m_Version = version;
}
// Both ends are included: Alphabet('a', 'c') would give "abc". The last character must be below
// the largest char value, since the loop ends only when c steps past it.
std::string Alphabet(char first, char last)
{
    std::string s;
    for (char c = first; c <= last; ++c)
        s.push_back(c);
    return s;
}
} // namespace

TEST_F(TextFixture, GlyphLookupsAsOneTable)
{
    // Each font holds one case only, so a letter of the other case can be found only through the
    // conversion that m_ConvertCase selects.
    Font* upper = MakeStaticFont(16, Alphabet('A', 'Z'));
    upper->GetImpl().m_ConvertCase = 1;
    Font* lower = MakeStaticFont(16, Alphabet('a', 'z'));
    lower->GetImpl().m_ConvertCase = 2;
    struct Case
    {
        const char* what;
        Font* font;
        // A size of 0 and a style of 0 ask for no override, which is why those rows expect flags
        // of 0. The flags are bits: 1 for a size the font does not have, 2 for a style, so size 12
        // with style 2 gives 3.
        uint32_t character;
        int32_t size;
        uint32_t style;
        int32_t expectedIndex; // -1000: no glyph
        int32_t expectedFlags;
    };
    const Case cases[] = {
        {"case 1 answers a with A", upper, 'a', 0, 0, 'A', 0},
        {"case 2 answers A with a", lower, 'A', 0, 0, 'a', 0},
        {"case 1 reduces U+0161 to its low byte (a, then A)", upper, 0x0161, 0, 0, 'A', 0},
        {"case 2 reduces U+0141 to its low byte (A, then a)", lower, 0x0141, 0, 0, 'a', 0},
        {"size 20 of a size-16 font answers at 16, flag 1", upper, 'B', 20, 0, 'B', 1},
        {"bold answers the regular glyph, flag 2", upper, 'B', 16, 1, 'B', 2},
        {"both overrides", upper, 'C', 12, 2, 'C', 3},
        {"a character outside the table", upper, '1', 0, 0, -1000, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The flipped flag starts as true so that the later check proves the call wrote false,
        // even for a character without a glyph.
        int32_t flags = 0;
        Rectf uv, vert;
        bool flipped = true;
        c.font->GetImpl().GetCharacterInfo(c.character, c.size, c.style, 1.0f, uv, vert, flipped, &flags);
        EXPECT_EQ(flags, c.expectedFlags);
        EXPECT_FALSE(flipped);
        // A missing glyph is not an error: the texture rectangle is empty and the advance is 0, so
        // such a character takes no room.
        if (c.expectedIndex == -1000)
        {
            EXPECT_EQ(uv, Rectf());
            EXPECT_EQ(c.font->GetImpl().GetCharacterAdvance(c.character, c.size, c.style, 1.0f, nullptr), 0.0f);
        }
        else
        {
            // The fixture's glyphs stand at u = index / 256, so the rectangle tells which glyph
            // answered: 'A' is 65 and gives 65 / 256. The advance of 10 holds for size 12 and size
            // 20 too, so a static font does not scale its advance to the size asked for.
            EXPECT_FLOAT_EQ(uv.x, float(c.expectedIndex) / 256.0f);
            EXPECT_FLOAT_EQ(c.font->GetImpl().GetCharacterAdvance(c.character, c.size, c.style, 1.0f, nullptr), 10.0f);
        }
    }
    // A non-ASCII character whose low byte is above 127 is sign-extended.
    EXPECT_EQ(upper->GetImpl().GetGlyphIndex(0x01E1), -31);
    // The low byte of U+01C1 is 0xC1, or 193, which as a signed byte is 193 - 256 = -63. Likewise
    // 0xE1 is 225 and gives -31. Neither lies among the lower-case letters, so case 1 leaves them
    // as they are.
    EXPECT_EQ(upper->GetImpl().GetGlyphIndex(0x01C1), -63);
}

// The limit is applied before the size is compared with the font's own. A request for 800 becomes
// 500, which equals the first font's size and raises no flag, while the font of size 16 still
// differs from 500 and raises flag 1.
TEST_F(TextFixture, SizesAboveFiveHundredAreServedAtFiveHundred)
{
    Font* font = MakeStaticFont(500, "x");
    int32_t flags = 0;
    EXPECT_FLOAT_EQ(font->GetImpl().GetCharacterAdvance('x', 800, 0, 1.0f, &flags), 10.0f);
    EXPECT_EQ(flags, 0);
    Font* small = MakeStaticFont(16, "x");
    EXPECT_FLOAT_EQ(small->GetImpl().GetCharacterAdvance('x', 800, 0, 1.0f, &flags), 10.0f);
    EXPECT_EQ(flags, 1);
}

// Records are pushed by hand here, so the lookup table does not follow them until AwakeAfterLoad
// builds it. Three records give two table entries, because the second 'q' finds its index taken
// and is dropped.
TEST_F(TextFixture, TheFirstOfTwoEntriesWithOneIndexIsUsedAndIndexMinusOneIsThePosition)
{
    Font* font = Make<Font>();
    font->SetFontSize(16);
    FontImpl& impl = font->GetImpl();
    CharacterInfo first, second, positional;
    first.index = 'q';
    first.advance = 3.0f;
    second.index = 'q';
    second.advance = 9.0f;
    positional.advance = 5.0f; // index -1: its position, 2
    impl.m_CharacterRects.push_back(first);
    impl.m_CharacterRects.push_back(second);
    impl.m_CharacterRects.push_back(positional);
    font->AwakeAfterLoad(kDidLoadFromDisk);
    EXPECT_FLOAT_EQ(impl.GetCharacterAdvance('q', 0, 0, 1.0f, nullptr), 3.0f);
    // The positional record is the third one, so it answers to character code 2. Positions count
    // the dropped duplicate as well; otherwise it would be 1.
    EXPECT_FLOAT_EQ(impl.GetCharacterAdvance(2, 0, 0, 1.0f, nullptr), 5.0f);
    ASSERT_EQ(impl.m_GlyphTable.size(), 2u);
    EXPECT_EQ(impl.m_GlyphTable[0].size, 16) << "a size of 0 becomes the font size";
}

// Each character is 10 wide. With a limit of 25, 'a' and 'b' reach 20 and 'c' would reach 30, so
// the answer is 2, the index of the first character that does not fit. When the whole text fits,
// the answer is its length.
TEST_F(TextFixture, CharacterIndexAtWidth)
{
    Font* font = MakeStaticFont(16, "abc");
    const uint16_t text[] = {'a', 'b', 'c', 'a'};
    EXPECT_EQ(font->GetImpl().GetCharacterIndexAtWidth(text, 4, 0, 0, 25.0f), 2);
    EXPECT_EQ(font->GetImpl().GetCharacterIndexAtWidth(text, 4, 0, 0, 100.0f), 4);
    const uint16_t missing[] = {'a', 'z'};
    // A character without a glyph ends the search with -1, although the width limit is far from
    // reached. Callers must tell this apart from an index.
    EXPECT_EQ(font->GetImpl().GetCharacterIndexAtWidth(missing, 2, 0, 0, 100.0f), -1);
}

TEST_F(TextFixture, ADynamicFontWithoutNamesLogsOncePerLoadAndUsesArial)
{
    // The capture has to exist before AwakeAfterLoad, since the message is logged during that
    // call.
    LogCapture log;
    Font* font = Make<Font>();
    Texture2D* texture = Make<Texture2D>();
    font->SetTextureReferenceInstanceID(texture->GetInstanceID());
    font->SetFontSize(16);
    font->GetImpl().m_ConvertCase = kDynamicFontConvertCase;
    font->AwakeAfterLoad(kDidLoadFromDisk);
    EXPECT_EQ(log.Count("Font does not contain font names!"), 1u);
    ASSERT_EQ(font->GetImpl().m_FontNames.size(), 1u);
    EXPECT_STREQ(font->GetImpl().m_FontNames[0].c_str(), "Arial");
    // For a dynamic font the answer does not come from the character records, which are empty
    // here. Codes below the space, 32, are refused.
    EXPECT_TRUE(font->GetImpl().HasCharacter(32));
    EXPECT_FALSE(font->GetImpl().HasCharacter(31));
}

TEST_F(TextFixture, StreamRoundTripKeepsFieldsAndADynamicFontWritesNoCharacters)
{
    Font* font = MakeStaticFont(16, "ab");
    font->GetImpl().m_KerningValues.push_back(KerningPair({'a', 'b'}, -1.5f));
    font->GetImpl().m_FontNames.push_back(core::string("Name", kMemFont));
    font->GetImpl().m_PixelScale = 0.25f;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteObjectToMemory(*font, bytes, 0));
    Font* copy = Make<Font>();
    // The exact read fails the test if the reader and the writer disagree on the number of bytes,
    // which comparing single fields would not show.
    ASSERT_TRUE(ReadObjectBytesExactly(*copy, bytes));
    EXPECT_EQ(copy->GetFontSize(), 16);
    EXPECT_EQ(copy->GetImpl().m_CharacterRects.size(), 2u);
    EXPECT_FLOAT_EQ(copy->GetImpl().m_PixelScale, 0.25f);
    float kerning = 0.0f;
    EXPECT_TRUE(copy->GetImpl().GetKerning('a', 'b', kerning));
    EXPECT_FLOAT_EQ(kerning, -1.5f);

    Font* dynamicFont = MakeDynamicFont(kDejaVuSans);
    const uint16_t text[] = {'A', 'B'};
    // Requesting characters fills m_CharacterRects. The check after it matters: without records in
    // the source, an empty list in the copy would prove nothing about what the writer leaves out.
    ASSERT_TRUE(dynamicFont->GetImpl().RequestCharacters(text, 2, 0, 0, nullptr, 1.0f));
    ASSERT_FALSE(dynamicFont->GetImpl().m_CharacterRects.empty());
    ASSERT_TRUE(WriteObjectToMemory(*dynamicFont, bytes, 0));
    Font* dynamicCopy = Make<Font>();
    ASSERT_TRUE(ReadObjectBytesExactly(*dynamicCopy, bytes));
    EXPECT_TRUE(dynamicCopy->GetImpl().m_CharacterRects.empty());
    // Only the glyph records are dropped. The font data must survive, because a loaded dynamic
    // font makes its glyphs from it again.
    EXPECT_EQ(dynamicCopy->GetImpl().m_FontData.size(), dynamicFont->GetImpl().m_FontData.size());
}

// The bytes are written once in the current layout, and only the version in the type tree changes,
// so each difference in the result comes from the upgrade steps. The descent of -99 is a marker:
// it shows whether the stored value was kept or replaced.
TEST_F(TextFixture, OlderVersionsThroughTheConvertingReader)
{
    Font* font = MakeStaticFont(16, "ab");
    font->GetImpl().m_Ascent = 12.0f;
    font->GetImpl().m_Descent = -99.0f;
    font->SetLineSpacing(20.0f);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteObjectToMemory(*font, bytes, 0));
    TypeTree tree;
    GenerateObjectTypeTree(*font, tree, 0);
    struct Case
    {
        int16_t version;
        float lineSpacing;
        float descent;
    };
    // Version 4 derives the descent from ascent minus line spacing: 12 - 20 = -8. Version 1 first
    // adds 1 to the line spacing, giving 21, and then derives 12 - 21 = -9, so the order of the
    // two steps shows in the result.
    for (const Case& c : {Case{5, 20.0f, -99.0f}, Case{4, 20.0f, -8.0f}, Case{1, 21.0f, -9.0f}})
    {
        SCOPED_TRACE(c.version);
        tree.m_Nodes[0].m_Version = c.version;
        Font* loaded = Make<Font>();
        ASSERT_TRUE(ReadObjectConverting(*loaded, tree, bytes));
        EXPECT_FLOAT_EQ(loaded->GetLineSpacing(), c.lineSpacing);
        EXPECT_FLOAT_EQ(loaded->GetImpl().m_Descent, c.descent);
    }

    // Character records older than version 2 advance by their quad's width; a record whose
    // advance is stored as "width" reads it as the advance.
    tree.m_Nodes[0].m_Version = 5;
    // The stored advance is 10 and the quad is 8 wide, so reading 8 shows that the advance of a
    // version 1 record is taken from the quad and not from the bytes.
    SetTypeVersion(tree, "CharacterInfo", 1);
    Font* v1 = Make<Font>();
    ASSERT_TRUE(ReadObjectConverting(*v1, tree, bytes));
    ASSERT_EQ(v1->GetImpl().m_CharacterRects.size(), 2u);
    EXPECT_FLOAT_EQ(v1->GetImpl().m_CharacterRects[0].advance, 8.0f);
    SetTypeVersion(tree, "CharacterInfo", 2);
    // The rectangles inside a record also have a field called "width", but they stand one level
    // deeper. The reader must take the one directly in the record: 10, not a rectangle's width.
    RenameField(tree, "advance", "width");
    Font* renamed = Make<Font>();
    ASSERT_TRUE(ReadObjectConverting(*renamed, tree, bytes));
    ASSERT_EQ(renamed->GetImpl().m_CharacterRects.size(), 2u);
    EXPECT_FLOAT_EQ(renamed->GetImpl().m_CharacterRects[0].advance, 10.0f);
}

TEST_F(TextFixture, GridFontsOfVersionThreeGetCellsAndTheirScale)
{
    // The grid fields of version-3 data stand in other fields' places in this tree.
    Texture2D* texture = Make<Texture2D>();
    ASSERT_TRUE(texture->InitStorage(64, 32, 1, 0, 1, -1, 0));
    struct Case
    {
        int32_t columns, rows;
        size_t cells;
        bool logs;
    };
    // The first case is the valid one. A zero and a negative count are refused, and so is 60000 x
    // 60000: its 3,600,000,000 cells exceed the largest 32-bit signed integer, so the product must
    // not be formed in that type before it is checked.
    for (const Case& c : {Case{4, 2, 8, false}, Case{0, 2, 0, true}, Case{4, -1, 0, true}, Case{60000, 60000, 0, true}})
    {
        SCOPED_TRACE(c.columns);
        Font* font = Make<Font>();
        font->SetLineSpacing(2.0f);
        font->SetTextureReferenceInstanceID(texture->GetInstanceID());
        font->GetImpl().m_FontRenderingMode = c.columns;
        font->GetImpl().m_CharacterSpacing = c.rows;
        font->GetImpl().m_UseLegacyBoundsCalculation = true;
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(WriteObjectToMemory(*font, bytes, 0));
        TypeTree tree;
        GenerateObjectTypeTree(*font, tree, 0);
        tree.m_Nodes[0].m_Version = 3;
        RenameField(tree, "m_UseLegacyBoundsCalculation", "m_GridFont");
        RenameField(tree, "m_FontRenderingMode", "m_FontCountX");
        RenameField(tree, "m_CharacterSpacing", "m_FontCountY");
        Font* loaded = Make<Font>();
        // The capture starts after the object is written and covers both the read and
        // AwakeAfterLoad, so it does not matter which of the two logs the refusal.
        LogCapture log;
        ASSERT_TRUE(ReadObjectConverting(*loaded, tree, bytes));
        loaded->AwakeAfterLoad(kDidLoadFromDisk);
        const FontImpl& impl = loaded->GetImpl();
        EXPECT_EQ(log.Contains("Font grid of " + std::to_string(c.columns) + " x " + std::to_string(c.rows) + " cells is not valid"),
                  c.logs);
        // A refused grid still loads successfully and leaves no cells; the bad counts make neither
        // the read nor AwakeAfterLoad fail.
        ASSERT_EQ(impl.m_CharacterRects.size(), c.cells);
        if (c.cells == 0)
            continue;
        // Scale: 4 columns over 64 texels; each cell 16 units.
        EXPECT_FLOAT_EQ(impl.m_PixelScale, 4.0f / 64.0f);
        // The line spacing is stored in cells and converted to units: 2 cells of 16 units each
        // make 32.
        EXPECT_FLOAT_EQ(loaded->GetLineSpacing(), 32.0f);
        // Cells are numbered row by row from the top, while v grows upwards. Cell 5 is column 5 %
        // 4 = 1 in row 5 / 4 = 1, so u is 0.25 and v is 0, the lower half. Cell 2 is in row 0 and
        // gets v = 0.5.
        const CharacterInfo& cell5 = impl.m_CharacterRects[5];
        EXPECT_EQ(cell5.index, 5u);
        EXPECT_EQ(cell5.uv, Rectf(0.25f, 0.0f, 0.25f, 0.5f));
        EXPECT_EQ(impl.m_CharacterRects[2].uv, Rectf(0.5f, 0.5f, 0.25f, 0.5f));
        EXPECT_EQ(cell5.vert, Rectf(0.0f, 0.0f, 16.0f, -16.0f));
        EXPECT_FLOAT_EQ(cell5.advance, 16.0f);
    }
}

TEST_F(TextFixture, ValuesFilesDriveAreChecked)
{
    // Font sizes stored as floats.
    struct SizeCase
    {
        float stored;
        int32_t loaded;
    };
    // The fraction is cut off towards zero, so 16.9 gives 16 and -3.5 gives -3. Finite values out
    // of range stop at the integer limits, but NaN and infinity become 0. These need handling
    // before the cast, since C++ leaves the conversion of a float that does not fit undefined.
    for (const SizeCase& c : {SizeCase{16.9f, 16}, SizeCase{-3.5f, -3}, SizeCase{std::numeric_limits<float>::quiet_NaN(), 0},
                              SizeCase{std::numeric_limits<float>::infinity(), 0}, SizeCase{1e30f, INT32_MAX}, SizeCase{-1e30f, INT32_MIN}})
        EXPECT_EQ(FontSizeFromStoredFloat(c.stored), c.loaded) << c.stored;

    // Kerning pairs come sorted, the first of equal keys kept.
    Font* font = MakeStaticFont(16, "ab");
    FontImpl& impl = font->GetImpl();
    // The pairs go straight into the list, out of order and with 'b', 'a' twice, as a file could
    // hold them. Sorting must not swap the equal keys: 2 is the value to keep, not 7.
    impl.m_KerningValues.push_back(KerningPair({'b', 'a'}, 2.0f));
    impl.m_KerningValues.push_back(KerningPair({'a', 'b'}, 1.0f));
    impl.m_KerningValues.push_back(KerningPair({'b', 'a'}, 7.0f));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteObjectToMemory(*font, bytes, 0));
    Font* loaded = Make<Font>();
    ASSERT_TRUE(ReadObjectBytesExactly(*loaded, bytes));
    ASSERT_EQ(loaded->GetImpl().m_KerningValues.size(), 2u);
    float value = 0.0f;
    EXPECT_TRUE(loaded->GetImpl().GetKerning('b', 'a', value));
    EXPECT_FLOAT_EQ(value, 2.0f);
    EXPECT_TRUE(loaded->GetImpl().GetKerning('a', 'b', value));
    EXPECT_FLOAT_EQ(value, 1.0f);

    // A grid font's texture of width 0 counts as none: scale 1.
    Texture2D* empty = Make<Texture2D>();
    Font* grid = Make<Font>();
    grid->SetTextureReferenceInstanceID(empty->GetInstanceID());
    // The negative scale is a value that AwakeAfterLoad has to resolve with the texture's width. A
    // width of 0 cannot be divided by, so the result must be 1 and not an infinite scale or the
    // stored -4.
    grid->GetImpl().m_PixelScale = -4.0f;
    grid->AwakeAfterLoad(kDidLoadFromDisk);
    EXPECT_FLOAT_EQ(grid->GetImpl().m_PixelScale, 1.0f);
}

TEST_F(TextFixture, TheStoredLayoutHasItsFieldsTypesAndFlagsInOrder)
{
    Font* font = MakeStaticFont(16, "ab");
    TypeTree tree;
    GenerateObjectTypeTree(*font, tree, 0);
    EXPECT_EQ(tree.m_Nodes[0].m_Version, 5);
    // Level, type, name and the hide flag (bit 0) of each field node past the name.
    std::vector<std::string> fields;
    // Level 1 holds the direct fields of the object. The " A" mark reads the field node's own flag
    // only; alignment set on the array inside a vector shows up in the listing further down.
    for (const TypeTreeNode& n : tree.m_Nodes)
        if (n.m_Level == 1 && std::string(tree.GetString(n.m_NameStrOffset)) != "m_Name")
            fields.push_back(std::string(tree.GetString(n.m_TypeStrOffset)) + " " + tree.GetString(n.m_NameStrOffset) + " " +
                             std::to_string(n.m_MetaFlag & 1u) + ((n.m_MetaFlag & kMetaAlignAfter) != 0 ? " A" : ""));
    // The comparison is of whole lists, so an added, removed, renamed or moved field fails it.
    // Stored data follows this order, and a change here needs a matching step for data of older
    // versions.
    const std::vector<std::string> expected = {
        "float m_LineSpacing 0", "PPtr<Material> m_DefaultMaterial 0", "float m_FontSize 1", "PPtr<Texture> m_Texture 1 A",
        "int m_AsciiStartOffset 0", "float m_Tracking 0", "int m_CharacterSpacing 0", "int m_CharacterPadding 0",
        "int m_ConvertCase 0", "vector m_CharacterRects 0", "map m_KerningValues 1", "float m_PixelScale 1 A",
        "vector m_FontData 1 A", "float m_Ascent 1", "float m_Descent 1", "unsigned int m_DefaultStyle 1",
        "vector m_FontNames 1", "vector m_FallbackFonts 1 A", "int m_FontRenderingMode 0",
        "bool m_UseLegacyBoundsCalculation 1"};
    EXPECT_EQ(fields, expected);

    // The records and the kerning pairs inside.
    const std::vector<std::string> listing = FlattenTree(tree);
    // The run must appear as consecutive lines, so the order of the fields and the absence of
    // others between them are checked, not just their presence.
    auto has = [&](const std::vector<std::string>& run) {
        return std::search(listing.begin(), listing.end(), run.begin(), run.end()) != listing.end();
    };
    // The bool at the end of a record takes one byte, so it is aligned to keep the next record's
    // numbers on a four-byte boundary. A kerning pair needs none: two 16-bit codes and a float
    // fill eight bytes.
    EXPECT_TRUE(has({"2 Array Array A", "3 int size", "3 CharacterInfo data", "4 unsigned int index", "4 Rectf uv", "5 float x",
                     "5 float y", "5 float width", "5 float height", "4 Rectf vert", "5 float x", "5 float y", "5 float width",
                     "5 float height", "4 float advance", "4 bool flipped A"}));
    EXPECT_TRUE(has({"1 map m_KerningValues", "2 Array Array", "3 int size", "3 pair data", "4 pair first", "5 UInt16 first",
                     "5 UInt16 second", "4 float second"}));
    EXPECT_TRUE(has({"1 vector m_FontNames", "2 Array Array A", "3 int size", "3 string data"}));
    EXPECT_TRUE(has({"1 vector m_FallbackFonts A", "2 Array Array A", "3 int size", "3 PPtr<Font> data"}));
}
