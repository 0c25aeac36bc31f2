/*
 * Exercises the lookup between built-in shader parameter names and table indices, in both
 * directions, for per-draw matrices, vectors, matrices and textures. A table of sample rows drives
 * the name lookups through one dispatching helper, while the other tests call the list functions
 * directly to check sizes, sort order and answers outside the tables. The name lists are
 * process-wide state that an init builds and a cleanup drops, and a lookup made after the cleanup
 * has to succeed without another init.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "gfx/device/BuiltinShaderParamNames.h"
#include "gfx/device/BuiltinShaderValues.h"

namespace
{
enum List
{
    kPerDraw,
    kVectors,
    kMatrices,
    kTextures
};

// Lets one table of cases cover four separate lookup functions. The texture list is handled by
// `default`, so the function returns a value on every path.
bool Find(List list, const char* name, int32_t* index)
{
    switch (list)
    {
        case kPerDraw: return FindBuiltinPerDrawMatrixParam(name, index);
        case kVectors: return FindBuiltinVectorParam(name, index);
        case kMatrices: return FindBuiltinMatrixParam(name, index);
        default: return FindBuiltinTexEnvParam(name, index);
    }
}

// `arraySize` is compared for vector and matrix rows only; the 0 in per-draw and texture rows is a
// filler that no check reads.
struct NameCase
{
    List list;
    const char* name;
    int32_t index;
    int32_t arraySize;
};

// An array's bare name and its element 0 share an index, and the full size belongs to that index.
// So tolva_LightColor and tolva_LightColor0 both give index 0 with size 8, while tolva_LightColor3
// gives index 3 with size 1.
const NameCase kNames[] = {
    {kVectors, "tolva_LightColor", 0, 8},
    {kVectors, "tolva_LightColor3", 3, 1},
    {kVectors, "tolva_LightColor0", 0, 8},
    {kVectors, "glstate_light1_position", 9, 1},
    {kVectors, "glstate_light3_spotDirection", 19, 1},
    {kVectors, "glstate_light2_attenuation", 26, 1},
    {kVectors, "_ShadowOffsets", 48, 4},
    {kVectors, "tolva_CameraWorldClipPlanes", 88, 6},
    {kVectors, "_Time", 74, 1},
    {kVectors, "tolva_MotionVectorsParams", 116, 1},
    {kMatrices, "_World2Shadow", 6, 4},
    {kMatrices, "tolva_World2Shadow0", 6, 4},
    {kMatrices, "tolva_World2Shadow3", 9, 1},
    {kMatrices, "tolva_WorldToShadow", 6, 4},
    {kMatrices, "_LightMatrix0", 15, 1},
    {kMatrices, "glstate_matrix_projection", 0, 1},
    {kMatrices, "tolva_MatrixNonJitteredVP", 21, 1},
    {kPerDraw, "_Object2World", 0, 0},
    {kPerDraw, "_World2Object", 1, 0},
    {kPerDraw, "tolva_MatrixVP", 5, 0},
    {kTextures, "white", 0, 0},
    {kTextures, "grey", 4, 0},
    {kTextures, "tolva_ProbeVolumeSH", 22, 0},
};
}

TEST(BuiltinShaderParamNamesTest, NamesAliasesAndArrayNamesFindTheirIndexAndSize)
{
    for (const NameCase& c : kNames)
    {
        SCOPED_TRACE(c.name);
        // No row expects -5, so a lookup that returns true without writing the index still fails
        // the comparison.
        int32_t index = -5;
        ASSERT_TRUE(Find(c.list, c.name, &index));
        EXPECT_EQ(index, c.index);
        if (c.list == kVectors)
        {
            EXPECT_EQ(GetBuiltinVectorParamArraySize(index), c.arraySize);
        }
        if (c.list == kMatrices)
        {
            EXPECT_EQ(GetBuiltinMatrixParamArraySize(index), c.arraySize);
        }
    }
    // A found name may be asked without an out value.
    EXPECT_TRUE(FindBuiltinVectorParam("_Time", nullptr));
}

TEST(BuiltinShaderParamNamesTest, NamesAreCaseSensitiveAndAMissLeavesTheOutValueAlone)
{
    // Besides wrong case, the misses cover the empty string, an element one past the end
    // (tolva_LightColor has 8, numbered 0 to 7) and a known name with an extra letter, which a
    // prefix match would wrongly accept.
    const char* const misses[] = {"tolva_lightcolor", "_time", "TOLVA_MATRIXV", "", "tolva_LightColor8", "whitex"};
    for (const char* name : misses)
    {
        // One variable passes through all four lookups, so a write by whichever of them shows up
        // in the single check at the end.
        int32_t index = 77;
        EXPECT_FALSE(FindBuiltinVectorParam(name, &index)) << name;
        EXPECT_FALSE(FindBuiltinMatrixParam(name, &index)) << name;
        EXPECT_FALSE(FindBuiltinTexEnvParam(name, &index)) << name;
        EXPECT_FALSE(FindBuiltinPerDrawMatrixParam(name, &index)) << name;
        EXPECT_EQ(index, 77);
    }
    // Per-draw names are not in the matrix table and the other way round.
    EXPECT_FALSE(FindBuiltinMatrixParam("tolva_ObjectToWorld", nullptr));
    EXPECT_FALSE(FindBuiltinPerDrawMatrixParam("tolva_WorldToCamera", nullptr));
}

TEST(BuiltinShaderParamNamesTest, ListsHoldTheirNamesAliasesAndArrayNamesSortedByteWise)
{
    // The matrix list: 22 names, 17 aliases and one array name.
    EXPECT_EQ(GetBuiltinMatrixParamNames().entries.size(), 22u + 17u + 1u);
    // Sizes are stored per parameter index, not per name: 22 sizes serve the 40 entries of the
    // matrix list.
    EXPECT_EQ(GetBuiltinMatrixParamNames().arraySizes.size(), size_t(kBuiltinMatrixParamCount));
    EXPECT_EQ(GetBuiltinVectorParamNames().entries.size(), 117u + 16u + 7u);
    EXPECT_EQ(GetBuiltinPerDrawMatrixParamNames().entries.size(), 6u + 2u);
    EXPECT_EQ(GetBuiltinTexEnvParamNames().entries.size(), 23u);
    const BuiltinParamNameList* lists[] = {&GetBuiltinPerDrawMatrixParamNames(), &GetBuiltinVectorParamNames(),
                                           &GetBuiltinMatrixParamNames(), &GetBuiltinTexEnvParamNames()};
    for (const BuiltinParamNameList* list : lists)
    {
        // The comparison is strict, so a name listed twice fails as well as one out of order.
        // `strcmp` order matters because upper case, underscore and lower case sort by byte value.
        for (size_t i = 1; i < list->entries.size(); ++i)
            EXPECT_LT(std::strcmp(list->entries[i - 1].name, list->entries[i].name), 0) << list->entries[i].name;
    }
}

TEST(BuiltinShaderParamNamesTest, IndexLookupsReadTheTablesAndGiveNoninitOutsideThem)
{
    // The reverse lookup gives the numbered element name, not the bare array name that finds the
    // same index.
    EXPECT_STREQ(GetBuiltinVectorParamName(0), "tolva_LightColor0");
    EXPECT_STREQ(GetBuiltinVectorParamName(116), "tolva_MotionVectorsParams");
    // The vector table has 117 entries, so 116 is the last valid index and 117 the first one
    // outside.
    EXPECT_STREQ(GetBuiltinVectorParamName(117), "<noninit>");
    EXPECT_STREQ(GetBuiltinVectorParamName(-1), "<noninit>");
    EXPECT_STREQ(GetBuiltinMatrixParamName(6), "tolva_WorldToShadow0");
    EXPECT_STREQ(GetBuiltinMatrixParamName(22), "<noninit>");
    EXPECT_STREQ(GetBuiltinTexEnvParamName(22), "tolva_ProbeVolumeSH");
    EXPECT_STREQ(GetBuiltinTexEnvParamName(23), "<noninit>");
    // Every table name finds its own index again.
    for (int32_t i = 0; i < kBuiltinVectorParamCount; ++i)
    {
        int32_t index = -1;
        EXPECT_TRUE(FindBuiltinVectorParam(GetBuiltinVectorParamName(i), &index));
        EXPECT_EQ(index, i);
    }
    for (int32_t i = 0; i < kBuiltinMatrixParamCount; ++i)
    {
        int32_t index = -1;
        EXPECT_TRUE(FindBuiltinMatrixParam(GetBuiltinMatrixParamName(i), &index));
        EXPECT_EQ(index, i);
    }
    // An index outside the table reports size 1, the same as a parameter that is not an array.
    EXPECT_EQ(GetBuiltinVectorParamArraySize(200), 1);
}

TEST(BuiltinShaderParamNamesTest, CleanupForgetsTheListsAndTheNextUseBuildsThemAgain)
{
    InitBuiltinShaderParamNames();
    // An unchanged data address shows that the second init did not rebuild the list. The pointer
    // is compared before the cleanup only, since it may not outlive it.
    const BuiltinParamNameEntry* before = GetBuiltinVectorParamNames().entries.data();
    InitBuiltinShaderParamNames();
    EXPECT_EQ(GetBuiltinVectorParamNames().entries.data(), before);
    CleanupBuiltinShaderParamNames();
    int32_t index = -1;
    // No init comes between the cleanup and this lookup, so the lookup itself has to bring the
    // list back.
    EXPECT_TRUE(FindBuiltinMatrixParam("_CameraToWorld", &index));
    EXPECT_EQ(index, 5);
}
