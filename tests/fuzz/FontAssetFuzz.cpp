// Fuzz target: a font read from arbitrary bytes by the stream reader and by the converting
// reader under its own tree stamped with every version (version 3 with the grid fields in
// place of others), then awoken and asked about characters.
#include <cstdlib>
#include <string>
#include <vector>

#include "FontFuzzWorld.h"
#include "objects/transfer/ObjectTransferTestSupport.h"

namespace
{
// Runs only on a font whose read succeeded. Beyond surviving the queries, the font must have its
// glyph and kerning tables in strict key order once awoken, or the run aborts.
void ExerciseFont(TextRendering::Font& font)
{
    font.AwakeAfterLoad(kDidLoadFromDisk);
    TextRendering::FontImpl& impl = font.GetImpl();
    const uint16_t text[] = {'a', 'Z', 0x00E9, 0x4E00, ' '};
    for (uint16_t c : text)
    {
        Rectf uv, vert;
        bool flipped = false;
        int32_t flags = 0;
        impl.GetCharacterInfo(c, 0, 0, 1.0f, uv, vert, flipped, &flags);
        impl.GetCharacterAdvance(c, 800, 3, 1.0f, &flags);
        impl.HasCharacter(c);
    }
    impl.GetCharacterIndexAtWidth(text, 5, 0, 0, 30.0f);
    float kerning = 0.0f;
    impl.GetKerning('a', 'b', kerning);
    // Neighbours are compared from index 1, so a table of zero or one glyph passes. The test is a
    // strict less-than, so two equal keys abort just as a swapped pair does.
    for (size_t i = 1; i < impl.m_GlyphTable.size(); ++i)
        if (!TextRendering::GlyphKeyLess(impl.m_GlyphTable[i - 1], impl.m_GlyphTable[i]))
            abort();
    for (size_t i = 1; i < impl.m_KerningValues.size(); ++i)
        if (!(impl.m_KerningValues[i - 1].first < impl.m_KerningValues[i].first))
            abort();
}

// Only the name offset of each matching node changes. Its type and place in the tree stay, so the
// converting reader meets the same byte layout under another field name.
void Rename(TypeTree& tree, const char* from, const char* to)
{
    for (TypeTreeNode& node : tree.m_Nodes)
        if (std::string(tree.GetString(node.m_NameStrOffset)) == from)
            node.m_NameStrOffset = tree.AddString(to);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartFontFuzzWorld();
    SetConsoleOutputHook(SilentFontFuzzHook);
    const std::vector<uint8_t> bytes(data, data + size);

    TextRendering::Font* font = ProduceForFontFuzz<TextRendering::Font>();
    if (ReadObjectBytesExactly(*font, bytes))
        ExerciseFont(*font);
    DestroySingleObject(font);

    TypeTree tree;
    {
        // The tree comes from a freshly reset font, not from the input, so its layout is the same
        // for every run.
        TextRendering::Font* shape = ProduceForFontFuzz<TextRendering::Font>();
        GenerateObjectTypeTree(*shape, tree, 0);
        DestroySingleObject(shape);
    }
    for (int16_t version = 1; version <= 5; ++version)
    {
        tree.m_Nodes[0].m_Version = version;
        // Renaming works on a copy, so versions 4 and 5 start again from the original field names.
        TypeTree read = tree;
        if (version == 3)
        {
            Rename(read, "m_UseLegacyBoundsCalculation", "m_GridFont");
            Rename(read, "m_FontRenderingMode", "m_FontCountX");
            Rename(read, "m_CharacterSpacing", "m_FontCountY");
        }
        TextRendering::Font* converted = ProduceForFontFuzz<TextRendering::Font>();
        if (ReadObjectConverting(*converted, read, bytes))
            ExerciseFont(*converted);
        DestroySingleObject(converted);
    }
    SetConsoleOutputHook(nullptr);
    return 0;
}
