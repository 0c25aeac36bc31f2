/*
 * Checks the text helpers that split struct member names, recognise array names and pull #ifdef
 * blocks out of shader source. Results come back through output arguments beside the return value,
 * so the tests reuse the same variables between calls to see which outputs are written or left
 * alone.
 */
#include <gtest/gtest.h>

#include <string>

#include "gfx/programs/GpuProgramText.h"

namespace
{
std::string Str(const core::string& s)
{
    return std::string(s.c_str(), s.size());
}
}

TEST(GpuProgramTextTest, StructMemberNamesSplitOrExplainWhyNot)
{
    struct Case
    {
        const char* name;
        // True means the name has the form of a member, even if it cannot be split; the error text
        // then gives the reason.
        bool isMember;
        const char* structName;
        int32_t index;
        const char* member;
        const char* error;
    };
    const Case cases[] = {
        {"a[0].b", true, "a", 0, "b", ""},
        {"lights[12].color", true, "lights", 12, "color", ""},
        {"a[2].b.c[1].d", true, "", -1, "", "struct parameter 'a[2].b.c[1].d' has nested arrays"},
        {"a[x].b", true, "", -1, "", "array index of struct parameter 'a[x].b' cannot be recognized"},
        {"a[00].b", true, "", -1, "", "array index of struct parameter 'a[00].b' cannot be recognized"},
        {"a].b", true, "", -1, "", "array index of struct parameter 'a].b' cannot be recognized"},
        {"a[3]", false, "", -1, "", ""},
        {"plain", false, "", -1, "", ""},
        {"a[99999999999].b", true, "a", 2147483647, "b", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        core::string structName("unchanged"), member("unchanged"), error;
        int32_t index = -1;
        EXPECT_EQ(ParseStructMemberName(c.name, structName, member, index, error), c.isMember);
        EXPECT_EQ(Str(error), c.error);
        if (c.error[0] == '\0' && c.isMember)
        {
            EXPECT_EQ(Str(structName), c.structName);
            EXPECT_EQ(Str(member), c.member);
            EXPECT_EQ(index, c.index);
        }
        else
        {
            // Plain names and failed splits leave the outputs as the caller set them.
            EXPECT_EQ(Str(structName), "unchanged");
            EXPECT_EQ(index, -1);
        }
    }
}

TEST(GpuProgramTextTest, ArrayNamesEndInIndexZeroOrHaveSeveralElements)
{
    bool zero = false;
    EXPECT_TRUE(IsArrayParameterName("_M[0]", 5, 1, &zero));
    EXPECT_TRUE(zero);
    // An index suffix with no name before it does not count. The flag was true from the call
    // above, so this also shows that it is reset.
    EXPECT_FALSE(IsArrayParameterName("[0]", 3, 1, &zero));
    EXPECT_FALSE(zero);
    EXPECT_TRUE(IsArrayParameterName("_Colors", 7, 4, &zero));
    EXPECT_FALSE(zero);
    // The length given is what counts, not the text's end.
    EXPECT_TRUE(IsArrayParameterName("_M[0]xyz", 5, 0, &zero));
    // Only index zero marks an array when there is a single element. The flag pointer may be null.
    EXPECT_FALSE(IsArrayParameterName("_M[1]", 5, 1, nullptr));
}

TEST(GpuProgramTextTest, IfdefBlocksOfASymbolAreExtractedWithTheTextOutsideThem)
{
    // VERTEXLIT must not match VERTEX, the nested #if needs its own #endif, and the last VERTEX
    // tag ends in a tab instead of a newline.
    const std::string source = "common\n"
                               "#ifdef VERTEXLIT\nlit\n#endif\n"
                               "#ifdef VERTEX\nvs1\n#if FOO\nnested\n#endif\nvs2\n#endif\n"
                               "middle\n"
                               "#ifdef FRAGMENT\nfs\n#endif\n"
                               "#ifdef VERTEX\tmore\n#endif\n"
                               "tail\n";
    core::string outside;
    const core::string vertex = ExtractIfdefBlocks("VERTEX", source, &outside);
    // The character that ends the tag stays in the block, hence the leading newline and the tab
    // before "more".
    EXPECT_EQ(Str(vertex), "\nvs1\n#if FOO\nnested\n#endif\nvs2\n\tmore\n");
    EXPECT_EQ(Str(outside), "common\n#ifdef VERTEXLIT\nlit\n#endif\nmiddle\n#ifdef FRAGMENT\nfs\n#endif\ntail\n");
    EXPECT_EQ(Str(ExtractIfdefBlocks("FRAGMENT", source, nullptr)), "\nfs\n");

    // No block: the outside text is the whole source.
    EXPECT_EQ(Str(ExtractIfdefBlocks("GEOMETRY", source, &outside)), "");
    EXPECT_EQ(Str(outside), source);
    // A block without its end stops the search; earlier blocks stay.
    const std::string open = "#ifdef VERTEX\na\n#endif\nb\n#ifdef VERTEX\nc\n#if X\n#endif\n";
    EXPECT_EQ(Str(ExtractIfdefBlocks("VERTEX", open, &outside)), "\na\n");
    EXPECT_EQ(Str(outside), "b\n#ifdef VERTEX\nc\n#if X\n#endif\n");
    // A tag at the very end, and an end marker right at the text's end.
    EXPECT_EQ(Str(ExtractIfdefBlocks("VERTEX", "#ifdef VERTEX", &outside)), "");
    EXPECT_EQ(Str(ExtractIfdefBlocks("VERTEX", "x#ifdef VERTEX y#endif", &outside)), " y");
    EXPECT_EQ(Str(outside), "x");
    // Back-to-back blocks: the character after an end marker is skipped.
    EXPECT_EQ(Str(ExtractIfdefBlocks("VERTEX", "#ifdef VERTEX a#endif#ifdef VERTEX b#endif", &outside)), " a b");
    EXPECT_EQ(Str(outside), "");
}
