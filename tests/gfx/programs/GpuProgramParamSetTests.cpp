/*
 * Checks how a program's parameters are collected, sorted and measured for the value stream. Add
 * calls place each parameter in the global lists, a constant buffer or a struct, according to the
 * indices passed, where -1 means none. Buffers and structs must therefore be added before the
 * parameters that name them. SealParameters comes after the additions and works out order, class
 * counts and stream size. Parameters that break a limit or name a missing owner are logged and
 * dropped.
 */
#include <gtest/gtest.h>

#include <string>

#include "gfx/programs/GpuProgramParamSet.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "support/LogCapture.h"

namespace
{
// Searches by property id rather than by text, since the params store ids. It returns the first
// match, or -1 if the name is absent.
int32_t IndexOf(const dynamic_array<ValueParam>& params, const char* name)
{
    for (size_t i = 0; i < params.size(); ++i)
    {
        if (params[i].name == GetPropertyID(name))
            return int32_t(i);
    }
    return -1;
}
}

TEST(GpuProgramParamSetTest, SealingSortsByShapeCountsTheClassesAndBoundsTheStream)
{
    GpuProgramParamSet params;
    // An index of -1 marks a built-in matrix slot that no parameter has filled.
    EXPECT_EQ(params.builtinMatrices[0].index, -1);
    // The parameters are added out of shape order on purpose, with the matrix first, so that
    // sealing has something to sort.
    params.AddSerializedMatrixParam("_Mat", 0, 0, kShaderParamFloat, 4, 4, -1, -1, nullptr);
    params.AddVectorParam("_Color", 64, 0, kShaderParamFloat, 4, -1, -1, nullptr);
    params.AddVectorParam("_Gloss", 80, 0, kShaderParamFloat, 1, -1, -1, nullptr);
    params.AddVectorParam("_Arr", 96, 3, kShaderParamFloat, 3, -1, -1, nullptr);
    params.AddVectorParam("_Int", 144, 0, kShaderParamInt, 1, -1, -1, nullptr);
    const int32_t cb = params.AddConstantBuffer("CB0", 40, 2, kConstantBufferOrdinary);
    params.AddVectorParam("_InCB", 0, 0, kShaderParamFloat, 4, cb, -1, nullptr);
    params.AddSerializedMatrixParam("_CBMat", 16, 2, kShaderParamFloat, 4, 4, cb, -1, nullptr);
    params.AddConstantBuffer("TolvaInstancingProps", 64, 3, kConstantBufferInstancing);
    // The literal 1 is the index of the instancing buffer added just before; CB0 has index 0.
    params.AddVectorParam("_InstColor", 0, 2, kShaderParamFloat, 4, 1, -1, nullptr);
    params.AddTextureParam("_MainTex", 0, -1, false, 2, nullptr);
    params.AddBufferParam("_Rw", 1, -1, nullptr);
    params.AddSampler(0x0000000500000002ull);
    params.SealParameters();

    // Sealing rounds the buffer size up to a multiple of 16, so 40 becomes 48.
    EXPECT_EQ(params.constantBuffers[0].size, 48);
    EXPECT_EQ(params.constantBuffers[0].bindIndex, 2);
    // _Gloss and _Int are the scalars, _Arr and _Color the vectors, _Mat the matrix. An array
    // counts as one parameter whatever its length.
    EXPECT_EQ(params.scalarCount, 2);
    EXPECT_EQ(params.vectorCount, 2);
    EXPECT_EQ(params.matrixCount, 1);
    // Scalars take places 0 and 1. The three-component _Arr then precedes the four-component
    // _Color, although it was added later, and the matrix comes last.
    EXPECT_EQ(IndexOf(params.valueParams, "_Arr"), 2);
    EXPECT_EQ(IndexOf(params.valueParams, "_Color"), 3);
    EXPECT_EQ(IndexOf(params.valueParams, "_Mat"), 4);
    EXPECT_EQ(params.constantBuffers[0].scalarCount, 0);
    EXPECT_EQ(params.constantBuffers[0].vectorCount, 1);
    EXPECT_EQ(params.constantBuffers[0].matrixCount, 1);
    EXPECT_EQ(params.constantBuffers[1].vectorCount, 1);
    // Global: end 4, two scalars 2 x 8, _Arr 4 + 48, _Color 20, _Mat 68. CB0: 4 + 20 + 4 + 128.
    // The instancing buffer counts its end only. Then 16 per texture, 8 per sampler, 20 per
    // buffer and 12.
    EXPECT_EQ(params.valuesSize, (4 + 16 + 52 + 20 + 68) + (4 + 20 + 132) + 4 + 16 + 8 + 20 + 12);

    GpuProgramParamSet copy = params;
    EXPECT_EQ(copy.valuesSize, params.valuesSize);
    // The copy must carry the lists nested inside the constant buffers too, not just the top-level
    // fields.
    EXPECT_EQ(copy.constantBuffers[1].valueParams.size(), 1u);
}

TEST(GpuProgramParamSetTest, PerDrawMatricesFillTheirSlotsAndOnlyTheLaterOnesBecomeValues)
{
    GpuProgramParamSet params;
    ReferencedPropertyList referenced(kMemTempAlloc);
    const int32_t cb = params.AddConstantBuffer("TolvaPerDraw", 128, 0, kConstantBufferOrdinary);
    params.AddMatrixParam("tolva_ObjectToWorld", 0, 0, kShaderParamFloat, 4, 4, cb, -1, 3, &referenced);
    // This name fills the WorldToObject slot. It is added without a constant buffer, so the slot's
    // buffer key is 0.
    params.AddMatrixParam("_World2Object", 64, 0, kShaderParamFloat, 4, 4, -1, -1, 1, &referenced);
    params.AddMatrixParam("tolva_MatrixV", 32, 0, kShaderParamFloat, 4, 4, cb, -1, 1, &referenced);
    params.AddVectorParam("_B", 0, 0, kShaderParamFloat, 4, -1, -1, &referenced);
    params.AddVectorParam("_A", 0, 0, kShaderParamFloat, 4, -1, -1, &referenced);
    // A repeated name stays a second value, since its offset differs, but is listed once among the
    // referenced properties.
    params.AddVectorParam("_A", 16, 0, kShaderParamFloat, 4, -1, -1, &referenced);
    params.AddVectorParam("_Time", 32, 0, kShaderParamFloat, 4, -1, -1, &referenced);
    params.AddTextureParam("white", 0, -1, false, 2, &referenced);

    const BuiltinMatrixSlot& objectToWorld = params.builtinMatrices[kShaderMatObjectToWorld];
    EXPECT_EQ(objectToWorld.index, 0);
    EXPECT_EQ(objectToWorld.rowCount, 4);
    // The key packs the buffer's size, 128, into the high 32 bits and its name id into the low 32.
    // The id is cast to unsigned first so that sign extension cannot touch the high half.
    EXPECT_EQ(objectToWorld.constantBuffer, int64_t((uint64_t(128) << 32) | uint32_t(GetPropertyID("TolvaPerDraw"))));
    EXPECT_TRUE(objectToWorld.vectorArray);
    EXPECT_EQ(params.builtinMatrices[kShaderMatWorldToObject].index, 64);
    EXPECT_EQ(params.builtinMatrices[kShaderMatWorldToObject].constantBuffer, 0);
    EXPECT_EQ(params.builtinMatrices[kShaderMatPerDrawView].index, 32);
    EXPECT_EQ(params.builtinMatrices[kShaderMatPerDrawProj].index, -1);
    // Slots 0 and 1 make no value; tolva_MatrixV is a value of the buffer as well.
    EXPECT_TRUE(params.valueParams.size() == 4u);
    ASSERT_EQ(params.constantBuffers[0].valueParams.size(), 1u);
    EXPECT_EQ(params.constantBuffers[0].valueParams[0].name, GetPropertyID("tolva_MatrixV"));

    // Ordinary names only (tolva_MatrixV, _Time and white are built-in), sorted, once each.
    ReferencedPropertyList expected(kMemTempAlloc);
    // The expected list goes through the sorted insert as well, so the check does not depend on
    // which name has the lower id.
    for (const char* name : {"_B", "_A"})
        InsertSortedPropertyName(expected, GetPropertyID(name));
    ASSERT_EQ(referenced.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(referenced[i], expected[i]);
}

TEST(GpuProgramParamSetTest, StructMembersGoToTheirStruct)
{
    GpuProgramParamSet params;
    const int32_t cb = params.AddConstantBuffer("TolvaInstancingProps", 1600, 0, kConstantBufferInstancing);
    // The returned index ties the members below to this struct; 80 times 20 equals the buffer's
    // 1600.
    const int32_t structIndex = params.AddStructParam("props", 0, 80, 20, cb);
    params.AddVectorParam("_Color", 0, 0, kShaderParamFloat, 4, cb, structIndex, nullptr);
    params.AddMatrixParam("_M", 16, 0, kShaderParamHalf, 4, 4, cb, structIndex, 1, nullptr);
    const StructParam& entry = params.constantBuffers[0].structParams[0];
    ASSERT_EQ(entry.members.size(), 2u);
    EXPECT_EQ(entry.members[1].offset, 16);
    EXPECT_EQ(entry.members[1].rowCount, 4);
    EXPECT_EQ(entry.members[1].type, kShaderParamHalf);
    // A member belongs to its struct alone and must not also appear among the buffer's own values.
    EXPECT_TRUE(params.constantBuffers[0].valueParams.empty());
}

TEST(GpuProgramParamSetTest, ParametersAStreamCannotCarryAreLoggedAndLeftOut)
{
    GpuProgramParamSet params;
    LogCapture capture;
    params.AddVectorParam("_TooLong", 0, 65536, kShaderParamFloat, 4, -1, -1, nullptr);
    EXPECT_TRUE(capture.Contains(
        "GpuProgram parameter '_TooLong' has array size 65536; at most 65535 elements are supported. The parameter is "
        "ignored."));
    // 65535 is the largest accepted array size. The list size of 1 also shows that _TooLong was
    // not added.
    params.AddVectorParam("_JustFits", 0, 65535, kShaderParamFloat, 4, -1, -1, nullptr);
    EXPECT_EQ(params.valueParams.size(), 1u);

    params.AddVectorParam("_NoBuffer", 0, 0, kShaderParamFloat, 4, 3, -1, nullptr);
    EXPECT_TRUE(capture.Contains(
        "GpuProgram parameter '_NoBuffer' names constant buffer 3, which does not exist. The parameter is ignored."));
    // No constant buffer was added, so buffer 0 is missing as well; with a struct index given, the
    // message names the struct.
    params.AddVectorParam("_NoStruct", 0, 0, kShaderParamFloat, 4, 0, 2, nullptr);
    EXPECT_TRUE(capture.Contains("GpuProgram parameter '_NoStruct' names struct 2 of constant buffer 0, which does not "
                                 "exist. The parameter is ignored."));

    // A list holds 65535 entries: index 0xFFFF ends a block.
    GpuProgramParamSet many;
    for (int i = 0; i < 65535; ++i)
        many.AddVectorParam("_Many", 0, 0, kShaderParamFloat, 1, -1, -1, nullptr);
    capture.Clear();
    many.AddVectorParam("_OneMore", 0, 0, kShaderParamFloat, 1, -1, -1, nullptr);
    EXPECT_EQ(many.valueParams.size(), 65535u);
    EXPECT_TRUE(capture.Contains("GpuProgram parameter '_OneMore' is ignored: a parameter list holds at most 65535 entries."));

    // Parameter values are bounded by what the 32-bit stream size can describe.
    GpuProgramParamSet large;
    int accepted = 0;
    for (int i = 0; i < 600; ++i)
    {
        // Growth of the list tells an accepted parameter from a dropped one.
        const size_t before = large.valueParams.size();
        // Each array takes 4 + 64 * 65535 = 4194244 bytes. 512 of them come to 2147452928, just
        // under 2 GB, and a 513th would pass it, so 600 attempts must hit the limit.
        large.AddSerializedMatrixParam("_Large", 0, 65535, kShaderParamFloat, 4, 4, -1, -1, nullptr);
        accepted += large.valueParams.size() > before ? 1 : 0;
    }
    EXPECT_LT(accepted, 600);
    EXPECT_TRUE(capture.Contains("GpuProgram parameter '_Large' is ignored: the program's parameter values would pass 2 GB."));
    large.SealParameters();
    // A signed 32-bit size that wrapped would turn negative, which this catches. The comparison
    // below uses 64 bits so that its own product cannot overflow.
    EXPECT_GT(large.valuesSize, 0);
    EXPECT_GE(int64_t(large.valuesSize), int64_t(accepted) * (4 + 64 * 65535));
}
