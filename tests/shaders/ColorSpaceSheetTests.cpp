/*
 * Sets values on a ShaderPropertySheet and compares the raw bytes behind GetValueData with what
 * the getters return. A ScopedLinearColorSpace object switches the colour space for as long as it
 * lives, so its scope decides how each set is stored. The last test follows a texture from
 * SetTexture to the slot and the vectors that the sheet fills in for it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "ShadersTestSupport.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"

TEST(ColorSpaceSheetTest, GammaColoursAreStoredLinearAndReadBackInGamma)
{
    ScopedLinearColorSpace linear;
    ASSERT_TRUE(IsShaderLinearColorSpace());
    ShaderPropertySheet sheet;
    const int32_t color = GetPropertyID("_GammaColor");
    sheet.SetVector(color, Vector4f(0.5f, 0.5f, 0.5f, 0.5f), ShaderPropertySheet::kGammaRequest);
    const int32_t index = sheet.FindProperty(color, kShaderPropVector);
    Vector4f stored;
    std::memcpy(&stored, sheet.GetValueData(index), sizeof(stored));
    // The sRGB curve gives ((0.5 + 0.055) / 1.055) ^ 2.4, about 0.214. The w component is alpha
    // and must be stored untouched, hence the exact comparison.
    EXPECT_NEAR(stored.x, 0.214f, 0.001f);
    EXPECT_NEAR(stored.z, 0.214f, 0.001f);
    EXPECT_EQ(stored.w, 0.5f);
    const Vector4f back = sheet.GetVector(index);
    EXPECT_NEAR(back.x, 0.5f, 1e-5f);
    EXPECT_NEAR(back.y, 0.5f, 1e-5f);
    EXPECT_EQ(back.w, 0.5f);
    // Once flagged, later plain sets convert too.
    sheet.SetVector(color, Vector4f(1, 1, 1, 1));
    // The set above passed no kGammaRequest, yet the flag stays, because it belongs to the
    // property and not to the call.
    EXPECT_TRUE(sheet.IsGammaFlagged(index));

    const int32_t one = GetPropertyID("_GammaOne");
    sheet.SetFloat(one, 1.0f, ShaderPropertySheet::kGammaRequest);
    const int32_t oneIndex = sheet.FindProperty(one, kShaderPropFloat);
    float raw;
    std::memcpy(&raw, sheet.GetValueData(oneIndex), sizeof(raw));
    EXPECT_EQ(raw, 1.0f);
    EXPECT_EQ(sheet.GetFloat(oneIndex), 1.0f);
    // Values above 1 follow a plain power curve: 2.0 is stored as 2 ^ 2.2, about 4.59, and the
    // getter undoes it.
    sheet.SetFloat(one, 2.0f);
    std::memcpy(&raw, sheet.GetValueData(oneIndex), sizeof(raw));
    EXPECT_EQ(raw, std::pow(2.0f, 2.2f));
    EXPECT_NEAR(sheet.GetFloat(oneIndex), 2.0f, 1e-5f);
    sheet.SetFloat(one, -1.0f);
    EXPECT_EQ(sheet.GetFloat(oneIndex), 0.0f);

    // One component of a new gamma vector: x, y, z of the default converted, w kept.
    const int32_t partial = GetPropertyID("_GammaPartial");
    sheet.SetVectorComponent(partial, 3, Vector4f(0.5f, 0.5f, 0.5f, 0.5f), 0.25f, ShaderPropertySheet::kGammaRequest);
    const int32_t partialIndex = sheet.FindProperty(partial, kShaderPropVector);
    std::memcpy(&stored, sheet.GetValueData(partialIndex), sizeof(stored));
    EXPECT_EQ(stored.x, 0.5f);
    EXPECT_EQ(stored.w, 0.25f);
    // No request is passed here, but the property is already flagged, so 0.5 is converted before
    // it is stored.
    sheet.SetVectorComponent(partial, 0, Vector4f(), 0.5f);
    std::memcpy(&stored, sheet.GetValueData(partialIndex), sizeof(stored));
    EXPECT_NEAR(stored.x, 0.214f, 0.001f);
}

TEST(ColorSpaceSheetTest, GammaSpaceProjectsStoreColoursAsGiven)
{
    ASSERT_FALSE(IsShaderLinearColorSpace());
    ShaderPropertySheet sheet;
    const int32_t color = GetPropertyID("_PlainColor");
    sheet.SetVector(color, Vector4f(0.5f, 0.5f, 0.5f, 0.5f), ShaderPropertySheet::kGammaRequest);
    const int32_t index = sheet.FindProperty(color, kShaderPropVector);
    Vector4f stored;
    std::memcpy(&stored, sheet.GetValueData(index), sizeof(stored));
    EXPECT_EQ(stored.x, 0.5f);
    EXPECT_EQ(sheet.GetVector(index).x, 0.5f);
}

TEST(ColorSpaceSheetTest, TexturesReportTheirLinearDecodeValuesAndUnsampleableOnesBindNone)
{
    TestShaderTexture* texture = MakeTestShaderTexture();
    ShaderPropertySheet sheet;
    ShaderTexturePropertyName name(GetPropertyID("_SpaceTex"));
    {
        ScopedLinearColorSpace linear;
        sheet.SetTexture(name, texture);
    }
    const ShaderTextureSlot* slot = sheet.FindTextureSlot(name.name);
    // The slot's indices count from the first vector, so GetKindBegin must be added to get an
    // index GetVector accepts.
    EXPECT_EQ(sheet.GetVector(sheet.GetKindBegin(kShaderPropVector) + slot->hdrIndex).x, 4.0f);
    EXPECT_EQ(sheet.GetVector(sheet.GetKindBegin(kShaderPropVector) + slot->texelSizeIndex).z, 64.0f);
    texture->unsampleable = true;
    // The texture has to be set again for the changed field to show in the slot.
    sheet.SetTexture(name, texture);
    EXPECT_EQ(sheet.FindTextureSlot(name.name)->textureID, 0);
    DestroyTestObject(texture);
}
