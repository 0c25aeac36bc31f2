#include <gtest/gtest.h>

#include <vector>

#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"
#include "support/LogCapture.h"

TEST(ShaderPropertySheetTest, PropertiesStandByKindWhileValuesStayInAdditionOrder)
{
    ShaderPropertySheet sheet;
    EXPECT_TRUE(sheet.IsEmpty());
    EXPECT_EQ(sheet.FindProperty(GetPropertyID("_A"), kShaderPropFloat), -1);
    EXPECT_FALSE(sheet.HasProperty(GetPropertyID("_A")));

    sheet.SetVector(GetPropertyID("_V0"), Vector4f(1, 2, 3, 4));
    sheet.SetMatrix(GetPropertyID("_M"), Matrix4x4f());
    sheet.SetVector(GetPropertyID("_V1"), Vector4f(5, 6, 7, 8));
    EXPECT_EQ(sheet.FindProperty(GetPropertyID("_V1"), kShaderPropVector), 1);
    // A float goes before every vector: the vectors' indices shift by one.
    sheet.SetFloat(GetPropertyID("_F"), 0.25f);
    EXPECT_EQ(sheet.FindProperty(GetPropertyID("_F"), kShaderPropFloat), 0);
    EXPECT_EQ(sheet.FindProperty(GetPropertyID("_V0"), kShaderPropVector), 1);
    EXPECT_EQ(sheet.FindProperty(GetPropertyID("_V1"), kShaderPropVector), 2);
    EXPECT_EQ(sheet.FindProperty(GetPropertyID("_M"), kShaderPropMatrix), 3);
    EXPECT_EQ(sheet.FindProperty(GetPropertyID("_F"), kShaderPropVector), -1);
    EXPECT_EQ(sheet.GetKindBegin(kShaderPropVector), 1);
    EXPECT_EQ(sheet.GetKindEnd(kShaderPropMatrix), 4);
    EXPECT_EQ(sheet.GetPropertyCount(), 4);
    EXPECT_EQ(sheet.GetKindOfIndex(2), kShaderPropVector);
    // Values sit in addition order: V0 (16), M (64), V1 (16), F (4).
    EXPECT_EQ(sheet.GetValueOffset(1), 0u);
    EXPECT_EQ(sheet.GetValueOffset(3), 16u);
    EXPECT_EQ(sheet.GetValueOffset(2), 80u);
    EXPECT_EQ(sheet.GetValueOffset(0), 96u);
    EXPECT_EQ(sheet.GetValueBuffer().size(), 100u);
    EXPECT_EQ(sheet.GetFloat(0), 0.25f);
    EXPECT_EQ(sheet.GetVector(2).z, 7.0f);

    // Setting again overwrites in place.
    sheet.SetFloat(GetPropertyID("_F"), 0.5f);
    EXPECT_EQ(sheet.GetPropertyCount(), 4);
    EXPECT_EQ(sheet.GetFloat(0), 0.5f);

    ShaderPropertySheet copy(kMemTempAlloc, sheet);
    EXPECT_EQ(copy.GetVector(copy.FindProperty(GetPropertyID("_V0"), kShaderPropVector)).w, 4.0f);
    ShaderPropertySheet assigned;
    assigned.CopyFrom(sheet);
    EXPECT_EQ(assigned.GetPropertyCount(), 4);
    assigned.Clear(true);
    EXPECT_TRUE(assigned.IsEmpty());
    EXPECT_EQ(assigned.FindProperty(GetPropertyID("_F"), kShaderPropFloat), -1);
}

TEST(ShaderPropertySheetTest, ArraysAreCappedAtMadeAndMaximumSizes)
{
    ShaderPropertySheet sheet;
    LogCapture capture;
    std::vector<float> values(1500, 2.0f);
    const int32_t big = sheet.SetArrayProperty(GetPropertyID("_Big"), kShaderPropFloat, values.data(), 1500);
    EXPECT_EQ(sheet.GetArraySize(big), 1023);
    EXPECT_TRUE(capture.Contains("Property (_Big) exceeds maximum allowed array size (1500). Cap to (1023)."));

    std::vector<Vector4f> ten(10, Vector4f(1, 1, 1, 1));
    std::vector<Vector4f> twenty(20, Vector4f(3, 3, 3, 3));
    const int32_t small = sheet.SetArrayProperty(GetPropertyID("_Small"), kShaderPropVector, ten.data(), 10);
    EXPECT_EQ(sheet.SetArrayProperty(GetPropertyID("_Small"), kShaderPropVector, twenty.data(), 20), small);
    EXPECT_TRUE(capture.Contains("Property (_Small) exceeds previous array size (20 vs 10). Cap to previous size."));
    EXPECT_EQ(sheet.GetArraySize(small), 10);
    EXPECT_EQ(sheet.GetVector(small).x, 3.0f);
    // No source zero-fills; a count of 0 does nothing.
    sheet.SetArrayProperty(GetPropertyID("_Small"), kShaderPropVector, nullptr, 2);
    EXPECT_EQ(sheet.GetVector(small).x, 0.0f);
    EXPECT_EQ(sheet.SetArrayProperty(GetPropertyID("_None"), kShaderPropFloat, values.data(), 0), -1);
    EXPECT_FALSE(sheet.HasProperty(GetPropertyID("_None")));
}

TEST(ShaderPropertySheetTest, RawTextureIDsGetFreshSlotsWithoutCompanions)
{
    ShaderPropertySheet sheet;
    sheet.SetTextureFromID(GetPropertyID("_MainTex"), TextureID(42), 2, 7);
    const ShaderTextureSlot* slot = sheet.FindTextureSlot(GetPropertyID("_MainTex"));
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->textureID, 42);
    EXPECT_EQ(slot->dimension, 2);
    EXPECT_EQ(slot->declaredDimension, 1);
    EXPECT_EQ(slot->secondValue, 7);
    EXPECT_EQ(slot->multisampled, 0);
    EXPECT_EQ(slot->defaultTextureName, -1);
    EXPECT_EQ(slot->scaleOffsetIndex, -1);
    EXPECT_EQ(slot->hdrIndex, -1);
    EXPECT_EQ(sheet.GetKindCount(kShaderPropVector), 0);
    EXPECT_EQ(sheet.FindTextureOffset(GetPropertyID("_MainTex")), 0);
    EXPECT_EQ(sheet.FindTextureOffset(GetPropertyID("_Other")), -1);
    sheet.SetTextureFromID(GetPropertyID("_MainTex"), TextureID(43), 3, 0);
    EXPECT_EQ(sheet.FindTextureSlot(GetPropertyID("_MainTex"))->textureID, 43);
    EXPECT_EQ(sheet.GetPropertyCount(), 1);
    sheet.SetBuffer(GetPropertyID("_Buffer"), 9);
    EXPECT_EQ(sheet.GetKindOfIndex(1), kShaderPropBuffer);
}

TEST(ShaderPropertySheetTest, PropertiesThatTheDescriptorCannotAddressAreRefused)
{
    ShaderPropertySheet sheet;
    LogCapture capture;
    EXPECT_EQ(sheet.AddProperty(GetPropertyID("_Zero"), kShaderPropFloat, 0), -1);
    EXPECT_EQ(sheet.AddProperty(GetPropertyID("_Huge"), kShaderPropFloat, 1024), -1);
    EXPECT_TRUE(capture.Contains("Shader property '_Huge' cannot be added: array size 1024 is outside 1 to 1023"));

    // 1023 matrices are 65472 bytes; value offsets have 20 bits.
    const int32_t full = GetPropertyID("_Full");
    int32_t added = 0;
    for (int i = 0; i < 20; ++i)
    {
        if (sheet.AddProperty(full, kShaderPropMatrix, 1023) >= 0)
            ++added;
    }
    EXPECT_EQ(added, 17);
    EXPECT_TRUE(capture.Contains("Shader property '_Full' cannot be added: the sheet's values pass 1048576 bytes"));
    EXPECT_EQ(sheet.GetPropertyCount(), 17);
    // Setters give up quietly beyond the error.
    sheet.SetFloat(GetPropertyID("_Late"), 1.0f);
    EXPECT_FALSE(sheet.HasProperty(GetPropertyID("_Late")));
}
