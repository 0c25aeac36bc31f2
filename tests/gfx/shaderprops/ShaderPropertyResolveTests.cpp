/*
 * Checks how a shader parameter finds its value. Lookups ask the material's sheet first, then the
 * global one, then the device's built-in block, and end at a constant; the result says which of
 * these it came from. A texture lookup for binding also demands a matching dimension, and may fall
 * back on a built-in default named in the slot or on the device services. MakeTextureBinding() is
 * the step after it: it turns a resolved texture into the binding and replaces one that is empty
 * or mismatched. The fixture installs fake services whose texture IDs show which fallback was
 * taken.
 */
#include <gtest/gtest.h>

#include <string>

#include "gfx/device/GfxDeviceServices.h"
#include "gfx/device/RenderSurface.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderPropertyResolve.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"
#include "support/LogCapture.h"

namespace
{
// Default textures: dimension d has texture ID 100 + d; its slot record holds ID 200 + d
// (0 for "any"), the multisampled 2D record ID 300.
class DefaultTextureServices : public GfxDeviceServices
{
public:
    // The ID ranges don't overlap, so a result tells which method supplied it:
    // LookupTextureForBinding() ends in the 200s or at 300, MakeTextureBinding() in the 100s. For
    // a 2D texture, dimension 2, that is 202 against 102.
    TextureID GetDefaultTexture(int32_t dimension) override { return TextureID(100 + dimension); }
    BuiltinTexEnvValue GetDefaultTextureSlot(int32_t dimension, bool multisampled) override
    {
        BuiltinTexEnvValue slot;
        // Word 0 is the texture ID, word 1 the dimension and word 4 the multisampled flag. The
        // multisampled record is 2D whatever dimension was asked for, so a request for a cube
        // gives 300 as well.
        slot.values[0] = multisampled ? 300 : (dimension == kTexDimAny ? 0 : 200 + dimension);
        slot.values[1] = multisampled ? int32_t(kTexDim2D) : dimension;
        slot.values[4] = multisampled ? 1 : 0;
        return slot;
    }
};

class ShaderPropertyLookupTest : public ::testing::Test
{
protected:
    // The services are reached through a global pointer and m_Services dies with the fixture, so
    // the previous pointer is kept here and put back in TearDown().
    void SetUp() override { m_Previous = SetGfxDeviceServices(&m_Services); }
    void TearDown() override { SetGfxDeviceServices(m_Previous); }

    // Joins a type tag in the top bits with a table index. The work is done unsigned, so the top
    // bit is handled as part of the tag and not as a sign.
    static int32_t BuiltinID(uint32_t tag, int32_t index) { return int32_t(tag | uint32_t(index)); }

    DefaultTextureServices m_Services;
    GfxDeviceServices* m_Previous = nullptr;
};

// A defaultName of -1 means that the slot declares no built-in default to fall back on.
ShaderTextureSlot Slot(int32_t texture, int32_t dimension, int32_t multisampled = 0, int32_t defaultName = -1)
{
    ShaderTextureSlot slot;
    slot.textureID = texture;
    slot.dimension = dimension;
    slot.multisampled = multisampled;
    slot.defaultTextureName = defaultName;
    return slot;
}
}

TEST_F(ShaderPropertyLookupTest, NumericLookupsTakeTheMaterialThenTheGlobalThenBuiltinsOrConstants)
{
    ShaderPropertySheet material;
    ShaderPropertySheet global;
    const int32_t both = GetPropertyID("_LookupBoth");
    const int32_t globalOnly = GetPropertyID("_LookupGlobalOnly");
    const int32_t absent = GetPropertyID("_LookupAbsent");
    material.SetFloat(both, 1.5f);
    global.SetFloat(both, 9.0f);
    global.SetFloat(globalOnly, 2.5f);
    // The same name is now both a float and a vector. Lookups go by name and type, so neither
    // value hides the other.
    material.SetVector(both, Vector4f(1, 2, 3, 4));

    BuiltinShaderParamValues builtins;
    builtins.vectors[3] = Vector4f(7, 8, 9, 10);
    builtins.matrices[2].m_Data[0] = 6.0f;
    const int32_t builtinVector = BuiltinID(kShaderPropertyBuiltinVector, 3);
    const int32_t builtinMatrix = BuiltinID(kShaderPropertyBuiltinMatrix, 2);

    struct Case
    {
        int32_t name;
        float expected;
        ShaderValueSource source;
        int32_t index;
    };
    // kShaderValueDefault marks a name that no source has, kShaderValueNoProperty the name ID -1.
    // Both still point at a zero to read, so data isn't null even when nothing was found. The
    // index is the place in the sheet or in the built-in table, and -1 for a constant.
    const Case cases[] = {
        {both, 1.5f, kShaderValueLocal, 0},
        {globalOnly, 2.5f, kShaderValueGlobal, global.FindProperty(globalOnly, kShaderPropFloat)},
        {absent, 0.0f, kShaderValueDefault, -1},
        {-1, 0.0f, kShaderValueNoProperty, -1},
        // A float of a built-in vector reads x, of a built-in matrix the first element.
        {builtinVector, 7.0f, kShaderValueBuiltin, 3},
        {builtinMatrix, 6.0f, kShaderValueBuiltin, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const ResolvedShaderValue value = LookupFloatProperty(&material, &global, c.name, &builtins);
        ASSERT_NE(value.data, nullptr);
        EXPECT_EQ(*static_cast<const float*>(value.data), c.expected);
        EXPECT_EQ(value.source, c.source);
        EXPECT_EQ(value.sourceIndex, c.index);
        EXPECT_EQ(value.sourceCount, 1);
    }

    const ResolvedShaderValue vector = LookupVectorProperty(&material, &global, both, &builtins);
    EXPECT_EQ(static_cast<const Vector4f*>(vector.data)->w, 4.0f);
    EXPECT_EQ(vector.source, kShaderValueLocal);
    const ResolvedShaderValue noVector = LookupVectorProperty(&material, &global, -1, &builtins);
    EXPECT_EQ(noVector.source, kShaderValueNoProperty);
    EXPECT_EQ(static_cast<const Vector4f*>(noVector.data)->x, 0.0f);
    const ResolvedShaderValue noMatrix = LookupMatrixProperty(&material, &global, -1, &builtins);
    EXPECT_EQ(noMatrix.source, kShaderValueNoProperty);
    // A matrix without a property starts with 1 and 0, as an identity does, where floats and
    // vectors get zeros.
    EXPECT_EQ(static_cast<const float*>(noMatrix.data)[0], 1.0f);
    EXPECT_EQ(static_cast<const float*>(noMatrix.data)[1], 0.0f);
    // Without the device's block a built-in name is not found.
    EXPECT_EQ(LookupFloatProperty(&material, &global, builtinVector, nullptr).source, kShaderValueDefault);
}

TEST_F(ShaderPropertyLookupTest, TexturePropertiesTakeTheMaterialThenTheGlobalThenBuiltinsOrTheEmptyReference)
{
    ShaderPropertySheet material;
    ShaderPropertySheet global;
    const int32_t both = GetPropertyID("_LookupTexBoth");
    const int32_t globalOnly = GetPropertyID("_LookupTexGlobalOnly");
    material.SetTextureSlot(both, Slot(5, 2));
    global.SetTextureSlot(both, Slot(6, 2));
    global.SetTextureSlot(globalOnly, Slot(7, 3));
    BuiltinShaderParamValues builtins;
    // A built-in record starts with texture ID and dimension, as a sheet's slot does, so the loop
    // below can read the result of any source as plain int32_t words.
    builtins.texEnvs[4].values[0] = 8;
    builtins.texEnvs[4].values[1] = 4;
    struct Case
    {
        int32_t name;
        int32_t texture, dimension;
        ShaderValueSource source;
        int32_t index;
    };
    // The vector-tagged name has the same index, 4, as the filled texture record, so it shows that
    // the tag has to match and not just the index. The fallback here is an empty reference, 0 and
    // 0, not one of the services' default textures.
    const Case cases[] = {
        {both, 5, 2, kShaderValueLocal, material.FindProperty(both, kShaderPropTexture)},
        {globalOnly, 7, 3, kShaderValueGlobal, global.FindProperty(globalOnly, kShaderPropTexture)},
        {BuiltinID(kShaderPropertyBuiltinTexEnv, 4), 8, 4, kShaderValueBuiltin, 4},
        {BuiltinID(kShaderPropertyBuiltinVector, 4), 0, 0, kShaderValueDefault, -1},
        {GetPropertyID("_LookupTexAbsent"), 0, 0, kShaderValueDefault, -1},
        {-1, 0, 0, kShaderValueNoProperty, -1},
    };
    for (const Case& c : cases)
    {
        const ResolvedShaderValue value = LookupTextureProperty(&material, &global, c.name, &builtins);
        ASSERT_NE(value.data, nullptr) << c.name;
        const int32_t* words = static_cast<const int32_t*>(value.data);
        EXPECT_EQ(words[0], c.texture) << c.name;
        EXPECT_EQ(words[1], c.dimension) << c.name;
        EXPECT_EQ(value.source, c.source) << c.name;
        EXPECT_EQ(value.sourceIndex, c.index) << c.name;
    }
}

TEST_F(ShaderPropertyLookupTest, TextureLookupMatchesDimensionsAndFallsBackOnDeclaredAndSlotDefaults)
{
    const int32_t main = GetPropertyID("_LookupMainTex");
    const int32_t cube = GetPropertyID("_LookupCube");
    const int32_t empty = GetPropertyID("_LookupEmpty");
    const int32_t absent = GetPropertyID("_LookupNoTex");
    const int32_t whiteBuiltin = BuiltinID(kShaderPropertyBuiltinTexEnv, 4);
    const int32_t unsetBuiltin = BuiltinID(kShaderPropertyBuiltinTexEnv, 5);

    ShaderPropertySheet material;
    ShaderPropertySheet global;
    // main is in both sheets and cube in the global one alone; the IDs 11, 12 and 13 show which
    // slot was taken.
    material.SetTextureSlot(main, Slot(11, kTexDim2D));
    global.SetTextureSlot(main, Slot(12, kTexDim2D));
    global.SetTextureSlot(cube, Slot(13, kTexDimCUBE));
    // No texture, but a declared built-in default.
    material.SetTextureSlot(empty, Slot(0, kTexDim2D, 0, whiteBuiltin));

    BuiltinShaderParamValues builtins;
    // Record 4 gets a texture and record 5 stays empty, so a built-in name can be tried with and
    // without one.
    builtins.texEnvs[4].values[0] = 44;
    builtins.texEnvs[4].values[1] = kTexDim2D;

    struct Case
    {
        const char* what;
        int32_t name;
        int32_t dimension;
        bool multisampledDefault;
        int32_t texture;
        ShaderValueSource source;
    };
    // The slot of empty has texture 0 but declares built-in 4, whose 2D texture 44 fits a 2D
    // sampler. For a cube sampler 44 has the wrong dimension, so the lookup goes on to the
    // services and gets 200 + 4 = 204. A mismatch in a sheet ends the same way: the global cube
    // asked for as 2D gives 202, and the material's 2D asked for as 3D gives 203.
    const Case cases[] = {
        {"material's 2D", main, kTexDim2D, false, 11, kShaderValueLocal},
        {"any dimension fits", main, kTexDimAny, false, 11, kShaderValueLocal},
        {"global cube", cube, kTexDimCUBE, false, 13, kShaderValueGlobal},
        {"cube for a 2D sampler", cube, kTexDim2D, false, 202, kShaderValueDefault},
        {"2D for a 3D sampler", main, kTexDim3D, false, 203, kShaderValueDefault},
        {"declared built-in default", empty, kTexDim2D, false, 44, kShaderValueBuiltin},
        {"declared default of another dimension", empty, kTexDimCUBE, false, 204, kShaderValueDefault},
        {"built-in name", whiteBuiltin, kTexDim2D, false, 44, kShaderValueBuiltin},
        {"built-in without a texture", unsetBuiltin, kTexDim2D, false, 202, kShaderValueDefault},
        {"absent", absent, kTexDim3D, false, 203, kShaderValueDefault},
        {"absent, any: the slot record holds 0", absent, kTexDimAny, false, 0, kShaderValueDefault},
        {"absent, multisampled default", absent, kTexDimCUBE, true, 300, kShaderValueDefault},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const ResolvedShaderTexture texture =
            LookupTextureForBinding(&material, &global, c.name, c.dimension, c.multisampledDefault, &builtins);
        EXPECT_EQ(texture.texture.m_ID, c.texture);
        EXPECT_EQ(texture.source, c.source);
        // A default comes from no sheet and no built-in table, so it has no index to report.
        if (c.source == kShaderValueDefault)
        {
            EXPECT_EQ(texture.sourceIndex, -1);
        }
    }
}

TEST_F(ShaderPropertyLookupTest, BindingsReplaceMultisampleMismatchesAndEmptyTexturesByDimensionDefaults)
{
    struct Case
    {
        const char* what;
        int32_t texture, dimension, textureMultisampled;
        bool samplerMultisampled;
        int32_t boundTexture, boundMultisampled;
        const char* error;
    };
    // Texture 0 is replaced by the default for its dimension without a message, 100 + 3 for the 3D
    // case. A multisample mismatch in either direction is replaced too, but with an error. The
    // flag in the binding stays that of the texture that was replaced: 1 for texture 7, although
    // its binding now holds 102.
    const Case cases[] = {
        {"plain", 5, kTexDim2D, 0, false, 5, 0, nullptr},
        {"multisampled both", 6, kTexDim2D, 1, true, 6, 1, nullptr},
        {"empty texture", 0, kTexDim3D, 0, false, 103, 0, nullptr},
        {"multisampled texture, plain sampler", 7, kTexDim2D, 1, false, 102, 1,
         "A multisampled texture being bound to a non-multisampled sampler. Disabling in order to avoid undefined "
         "behavior. Please use Texture2DMS in the shader."},
        {"plain texture, multisampled sampler", 8, kTexDimCUBE, 0, true, 104, 0,
         "A non-multisampled texture being bound to a multisampled sampler. Disabling in order to avoid undefined "
         "behavior. Please enable the bindMS flag on the texture."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new capture for each case, so a message from one can't satisfy or spoil the next.
        LogCapture capture;
        ResolvedShaderTexture texture;
        // Filled in by hand, which tests the binding step apart from the lookups.
        texture.texture = TextureID(c.texture);
        texture.dimension = c.dimension;
        texture.multisampled = c.textureMultisampled;
        // The bind points of texture and sampler, 3 and 9, have to come through unchanged even
        // when the texture is replaced.
        const GfxTextureBinding binding = MakeTextureBinding(texture, 3, 9, c.samplerMultisampled);
        EXPECT_EQ(binding.bindPoint, 3);
        EXPECT_EQ(binding.samplerBindPoint, 9);
        EXPECT_EQ(binding.texture.m_ID, c.boundTexture);
        EXPECT_EQ(binding.multisampled, c.boundMultisampled);
        if (c.error != nullptr)
        {
            EXPECT_TRUE(capture.Contains(c.error)) << capture.Text();
        }
        else
        {
            // A case without an expected error must log nothing at all, which also covers the
            // silent replacement of the empty texture.
            EXPECT_EQ(capture.Text(), "");
        }
    }
}
