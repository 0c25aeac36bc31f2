// RenderSettings: the effective ambient probe, fog, the load-time checks, the stored form with
// older data, and which manager may touch the engine's shader state.
#include <cstring>
#include <vector>

#include "camera/flares/FlareManager.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderKeywordMap.h"
#include "gfx/shaderprops/ShaderPassContext.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"
#include "graphics/textures/BuiltinTextures.h"
#include "graphics/textures/Texture2D.h"
#include "lighting/LightingTestSupport.h"
#include "lighting/settings/EngineShaderState.h"
#include "lighting/reflections/ReflectionProbes.h"
#include "lighting/settings/RenderSettings.h"
#include "objects/transfer/RegisteredClassSweep.h"
#include "serialize/transfer/TransferConformance.h"
#include "shaders/material/Material.h"
#include "support/FieldRenameChecks.h"

namespace
{
using lightingtest::LightingWorld;
using RenderSettingsTest = LightingWorld;

using RenderSettingsView = lightingtest::ManagerView<RenderSettings>;

// Data of version 1: one ambient colour.
struct VersionOneRenderSettings
{
    // The three channels differ, so a channel that was swapped or dropped on the way into the new
    // fields would show up in the comparison.
    ColorRGBAf ambient{0.3f, 0.2f, 0.1f, 1.0f};
    float intensity = 1.0f;
    static const char* GetTypeString() { return "RenderSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Marks the written data as version 1, which is what lets the reader tell it from data of
        // the current RenderSettings::kSerializeVersion.
        transfer.SetVersion(1);
        bool fog = false;
        transfer.Transfer(fog, "m_Fog");
        // The bool before this takes a single byte. The padding is part of the stored layout, so
        // the colour has to be written after it and not directly behind the bool.
        transfer.Align();
        transfer.Transfer(ambient, "m_AmbientLight");
    }
};

// Reads the value back from the graphics device by name. The index is passed on unchecked, so the
// name must be one of the built-in vectors.
Vector4f Builtin(const char* name) { return GetBuiltinVector(FindBuiltinVectorIndex(name)); }

// Asks the default pass context, the one that EngineState also records. A keyword nobody has named
// before is created by the lookup and then simply reads as off.
bool KeywordOn(const char* name) { return GetDefaultPassContext().keywords.IsEnabled(ShaderKeywordMap::GetOrCreateKeyword(name)); }

// Coefficient 0 of a channel is the constant term, and 1 to 8 vary with direction. Red's constant
// term must also be non-zero, so a probe that was never filled in does not count as flat.
bool OnlyConstantTerms(const SphericalHarmonicsL2& probe)
{
    for (int channel = 0; channel < 3; ++channel)
        for (int k = 1; k < 9; ++k)
            if (probe.Get(channel, k) != 0.0f)
                return false;
    return probe.Get(0, 0) != 0.0f;
}

// The engine-wide state Apply may change.
struct EngineState
{
    std::vector<Vector4f> vectors;
    ShaderKeywordSet keywords;
    // The count notices a property that was added even when its value is zero, and the value bytes
    // notice a changed property when the count stays the same.
    int32_t propertyCount = 0;
    std::vector<uint8_t> values;

    // Copies everything by value, so a snapshot keeps its contents when the device or the default
    // context is written to later.
    static EngineState Take()
    {
        EngineState state;
        const BuiltinShaderParamValues& builtins = GetGfxDevice().GetBuiltinParamValues();
        state.vectors.assign(builtins.vectors, builtins.vectors + kBuiltinVectorParamCount);
        state.keywords = GetDefaultPassContext().keywords;
        const ShaderPropertySheet& sheet = GetDefaultPassContext().properties;
        state.propertyCount = sheet.GetPropertyCount();
        state.values.assign(sheet.GetValueBuffer().begin(), sheet.GetValueBuffer().end());
        return state;
    }
    // Compares bits, not numbers: 0.0 and -0.0 count as different. Only the left side's size is
    // used for the vectors, so both sides must come from Take, which copies
    // kBuiltinVectorParamCount entries each time.
    bool operator==(const EngineState& o) const
    {
        return std::memcmp(vectors.data(), o.vectors.data(), vectors.size() * sizeof(Vector4f)) == 0 &&
               std::memcmp(keywords.words, o.keywords.words, sizeof(keywords.words)) == 0 && propertyCount == o.propertyCount &&
               values == o.values;
    }
};

// One object is led through the modes in sequence, and later steps rely on what earlier ones set:
// the colours stay the same throughout, and the flat probe is the yardstick for the skybox
// fallback.
TEST_F(RenderSettingsTest, EffectiveAmbientProbeByMode)
{
    RenderSettings& s = *Make<RenderSettings>();
    // The order is sky, equator, ground. The colours differ from each other so that the
    // three-colour probe has something to vary with direction.
    s.SetAmbientColors(ColorRGBAf(0.8f, 0.4f, 0.2f, 1.0f), ColorRGBAf(0.3f, 0.5f, 0.1f, 1.0f), ColorRGBAf(0.1f, 0.2f, 0.6f, 1.0f));

    s.SetAmbientMode(kAmbientTrilight);
    s.UpdateEffectiveAmbientProbe();
    // A copy is needed here, because the next update replaces the probe held by the settings.
    const SphericalHarmonicsL2 trilight = s.GetEffectiveAmbientProbe();
    EXPECT_FALSE(OnlyConstantTerms(trilight));

    // Mode 2 is no mode of its own: it lights as three colours.
    s.SetAmbientMode(2);
    s.UpdateEffectiveAmbientProbe();
    // Compares all coefficients bit for bit, so mode 2 has to go through the very same calculation
    // and not merely come close.
    EXPECT_EQ(0, std::memcmp(trilight.sh, s.GetEffectiveAmbientProbe().sh, sizeof(trilight.sh)));

    s.SetAmbientMode(kAmbientFlat);
    s.UpdateEffectiveAmbientProbe();
    const SphericalHarmonicsL2 flat = s.GetEffectiveAmbientProbe();
    EXPECT_TRUE(OnlyConstantTerms(flat));
    // Flat mode takes the sky colour alone: 0.8 is its red and 0.2 its blue, while equator and
    // ground would give 0.3 and 0.1 for red. The stored colours are gamma values and the probe
    // holds linear ones.
    EXPECT_FLOAT_EQ(flat.Get(0, 0), ShaderGammaToLinear(0.8f));
    EXPECT_FLOAT_EQ(flat.Get(2, 0), ShaderGammaToLinear(0.2f));

    // Skybox mode without a skybox material: the flat probe of the sky colour, and no
    // indirect specular colour.
    s.SetAmbientMode(kAmbientSkybox);
    s.UpdateEffectiveAmbientProbe();
    EXPECT_EQ(0, std::memcmp(flat.sh, s.GetEffectiveAmbientProbe().sh, sizeof(flat.sh)));
    s.UpdateIndirectSpecularColor();
    const ColorRGBAf specular = s.GetIndirectSpecularColor();
    EXPECT_EQ(specular.r, 0.0f);
    EXPECT_EQ(specular.g, 0.0f);
    EXPECT_EQ(specular.b, 0.0f);
    // The fallback is opaque black, so alpha is 1 and not 0.
    EXPECT_EQ(specular.a, 1.0f);

    // With a skybox material the stored probe is scaled by the linear intensity.
    SphericalHarmonicsL2 stored;
    // Green's coefficient 3 is a directional term. The flat fallback leaves it at zero, so a
    // non-zero result can only come from the stored probe.
    stored.Get(1, 3) = 2.0f;
    s.SetAmbientProbe(stored);
    // The intensity is a gamma value too. The factor is the linear form of 0.5, so the coefficient
    // of 2.0 does not simply become 1.0.
    s.SetAmbientIntensity(0.5f);
    // The mode is still skybox from the step above. Having a material is the only thing that
    // switches from the flat fallback to the stored probe.
    s.SetSkyboxMaterial(Make<Material>()->GetInstanceID());
    s.UpdateEffectiveAmbientProbe();
    EXPECT_FLOAT_EQ(s.GetEffectiveAmbientProbe().Get(1, 3), 2.0f * ShaderGammaToLinear(0.5f));
    // Custom mode takes the stored probe as it is.
    s.SetAmbientMode(kAmbientCustom);
    s.UpdateEffectiveAmbientProbe();
    // The intensity is still 0.5 here, yet the coefficient comes back as exactly 2.0, which shows
    // that custom mode ignores the intensity.
    EXPECT_EQ(s.GetEffectiveAmbientProbe().Get(1, 3), 2.0f);
}

// Each class of these libraries names its own older fields once, at class set-up.
TEST(RenderSettings, OlderFieldNamesAreRegisteredByTheirClasses)
{
    // Each entry gives the class, the name found in older data and the field's present name. The
    // old names are matched as text, so their odd spelling and spaces have to stay as they are.
    ExpectFieldRenamesRegistered({{"RenderSettings", "m_Ambient", "m_AmbientLight"},
                                  {"RenderSettings", "m_AmbientSkyboxAmount", "m_AmbientIntensity"},
                                  {"Camera", "is ortho graphic", "orthographic"},
                                  {"MeshFilter", "m_LodMesh", "m_Mesh"},
                                  {"PlayerSettings", "defaultWebScreenWidth", "defaultScreenWidthWeb"},
                                  {"PlayerSettings", "defaultWebScreenHeight", "defaultScreenHeightWeb"},
                                  {"PlayerSettings", "iPhoneBundleVersion", "bundleVersion"},
                                  {"PlayerSettings", "enableHWStatistics", "submitAnalytics"},
                                  {"PlayerSettings", "preloadShaders", "keepLoadedShadersAlive"},
                                  {"PlayerSettings", "Override IPod Music", "muteOtherAudioSources"},
                                  {"PlayerSettings", "singlePassStereoRendering", "m_StereoRenderingPath"}});
}

// Every row runs on the same object and the same device state. A keyword or value left over from
// the row before would therefore fail the next one.
TEST_F(RenderSettingsTest, FogValuesAndKeywords)
{
    struct Case
    {
        bool fog;
        int32_t mode;
        float start, end, density;
        // Holds the expected start in x, end in y and density in z. It is not a vector the engine
        // itself stores in this form.
        Vector4f startEndDensity;
        // For linear fog z is -1 / (end - start) and w is end / (end - start). With 10 and 30 that
        // gives -1/20 = -0.05 and 30/20 = 1.5, so z * distance + w is 1 at distance 10 and 0 at
        // distance 30.
        Vector4f params;
        // Null means that none of the three fog keywords may be on.
        const char* keyword;
    };
    // With fog off, the start, end and density given in the row are not used: the far distances
    // 10000 and 20000 and a density of 0 are written instead, and the parameters are cleared. The
    // row from 7 to 7 guards the division by end - start.
    const Case cases[] = {
        // Fog on with mode 0 is fog off.
        {true, 0, 5.0f, 50.0f, 0.3f, {10000.0f, 20000.0f, 0.0f, 0}, {0, 0, 0, 0}, nullptr},
        {false, kFogLinear, 5.0f, 50.0f, 0.3f, {10000.0f, 20000.0f, 0.0f, 0}, {0, 0, 0, 0}, nullptr},
        {true, kFogLinear, 10.0f, 30.0f, 0.5f, {10.0f, 30.0f, 0.5f, 0}, {0.5f * 1.2011224f, 0.5f * 1.442695f, -0.05f, 1.5f}, "FOG_LINEAR"},
        // A linear range of zero leaves z and w at 0.
        {true, kFogLinear, 7.0f, 7.0f, 0.25f, {7.0f, 7.0f, 0.25f, 0}, {0.25f * 1.2011224f, 0.25f * 1.442695f, 0, 0}, "FOG_LINEAR"},
        {true, kFogExp, 1.0f, 2.0f, 0.1f, {1.0f, 2.0f, 0.1f, 0}, {0.1f * 1.2011224f, 0.1f * 1.442695f, 0, 0}, "FOG_EXP"},
        {true, kFogExp2, 1.0f, 2.0f, 0.2f, {1.0f, 2.0f, 0.2f, 0}, {0.2f * 1.2011224f, 0.2f * 1.442695f, 0, 0}, "FOG_EXP2"},
    };
    RenderSettings& s = *Make<RenderSettings>();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "fog " << c.fog << " mode " << c.mode << " start " << c.start);
        s.SetFog(c.fog, c.mode, c.start, c.end, c.density);
        s.ApplyFog();
        // Start is read from x and w, end from y and density from z. A value written to the first
        // component alone would not pass, since each of these vectors repeats its number.
        EXPECT_FLOAT_EQ(Builtin("tolva_FogStart").x, c.startEndDensity.x);
        EXPECT_FLOAT_EQ(Builtin("tolva_FogStart").w, c.startEndDensity.x);
        EXPECT_FLOAT_EQ(Builtin("tolva_FogEnd").y, c.startEndDensity.y);
        EXPECT_FLOAT_EQ(Builtin("tolva_FogDensity").z, c.startEndDensity.z);
        const Vector4f params = Builtin("tolva_FogParams");
        EXPECT_FLOAT_EQ(params.x, c.params.x);
        EXPECT_FLOAT_EQ(params.y, c.params.y);
        EXPECT_FLOAT_EQ(params.z, c.params.z);
        EXPECT_FLOAT_EQ(params.w, c.params.w);
        // All three keywords are asked for in every row, so switching one on without switching the
        // previous one off is caught, as in the step from FOG_LINEAR to FOG_EXP.
        for (const char* keyword : {"FOG_LINEAR", "FOG_EXP", "FOG_EXP2"})
            EXPECT_EQ(KeywordOn(keyword), c.keyword != nullptr && std::strcmp(keyword, c.keyword) == 0) << keyword;
    }
    // The product 0.5 * 2.0 is 1 and so is its square, which gives 1 - e^-1, about 0.63. The
    // result is thus the amount of fog and grows with distance; it is not the share of the scene
    // that stays visible.
    EXPECT_FLOAT_EQ(CalculateExpSquaredFogFactor(0.5f, 2.0f), 1.0f - std::exp(-1.0f));
}

// The setters are given values outside the allowed range, and the values are read back only after
// CheckConsistency has run.
TEST_F(RenderSettingsTest, ConsistencyChecksClampAndRound)
{
    struct Case
    {
        int32_t resolution;
        int32_t expected;
    };
    // A size goes to the nearest power of two, and a tie goes up: 80 is 16 from 64 and 48 from
    // 128, so it becomes 64, while 96 and 48 lie exactly halfway and become 128 and 64. The result
    // stays between 16 and 2048, which covers 0 and 5000.
    const Case cases[] = {{96, 128}, {80, 64}, {0, 16}, {5000, 2048}, {128, 128}, {48, 64}};
    RenderSettings& s = *Make<RenderSettings>();
    for (const Case& c : cases)
    {
        s.SetDefaultReflectionResolution(c.resolution);
        s.CheckConsistency();
        EXPECT_EQ(s.GetDefaultReflectionResolution(), c.expected) << c.resolution;
    }
    s.SetFog(true, kFogLinear, 10.0f, 5.0f, 3.0f);
    s.CheckConsistency();
    // An end of 5 before a start of 10 is moved to start + 0.01, so the linear range stays above
    // zero. The density of 3 is cut to 1.
    EXPECT_FLOAT_EQ(s.GetLinearFogEnd(), 10.01f);
    EXPECT_EQ(s.GetFogDensity(), 1.0f);
}

// The old layout is written with its own type, and the bytes are then read into the current class
// through the old type tree, the same way as data that was stored long ago.
TEST_F(RenderSettingsTest, VersionOneAmbientLightGivesThreeEqualColoursAndFlatMode)
{
    VersionOneRenderSettings old;
    TypeTree tree;
    // The tree describes the layout of the bytes as written. The converting read needs it to find
    // the fields by name, because the current class has a different layout.
    GenerateTypeTree(old, tree);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteToBytes(old, bytes));
    RenderSettingsView view;
    ASSERT_TRUE(ReadFromBytesConverting(view, tree, bytes));
    const RenderSettings& s = *view.manager;
    // Old data knew only one ambient colour. Flat mode lights with the sky colour alone, so that
    // one colour goes on lighting evenly from every direction.
    EXPECT_EQ(s.GetAmbientMode(), kAmbientFlat);
    // Equator and ground receive the colour too, so neither of them keeps a default that would
    // appear once the mode is changed to three colours.
    for (const ColorRGBAf& c : {s.GetAmbientSkyColor(), s.GetAmbientEquatorColor(), s.GetAmbientGroundColor()})
    {
        EXPECT_FLOAT_EQ(c.r, 0.3f);
        EXPECT_FLOAT_EQ(c.g, 0.2f);
        EXPECT_FLOAT_EQ(c.b, 0.1f);
    }
}

TEST_F(RenderSettingsTest, StoredFormRoundTrips)
{
    RenderSettingsView view;
    RenderSettings& s = *view.manager;
    s.SetFog(true, kFogLinear, 2.0f, 40.0f, 0.2f);
    SphericalHarmonicsL2 probe;
    // A probe has 3 channels of 9 coefficients, so 26 is the last index. A stored form that was
    // cut short would lose exactly this value.
    probe.sh[26] = 4.0f;
    s.SetAmbientProbe(probe);
    TypeTree tree;
    GenerateTypeTree(view, tree);
    EXPECT_EQ(RootOf(tree).GetNode().m_Version, RenderSettings::kSerializeVersion);
    // The type name and the child names such as "sh[26]" belong to the stored form: each
    // coefficient is a field of its own and not an element of an array. Renaming them would change
    // how data is matched.
    EXPECT_STREQ(RootOf(tree).FindChildByPath("m_AmbientProbe").GetType(), "SphericalHarmonicsL2");
    EXPECT_FALSE(RootOf(tree).FindChildByPath("m_AmbientProbe.sh[26]").IsNull());
    ExpectTransferConformance(view);
}

// Both managers hold the same fog, so if the inactive one applied its settings the engine state
// would change just as visibly as with the active one.
TEST_F(RenderSettingsTest, OnlyTheActiveScenesManagerTouchesEngineState)
{
    RenderSettings& inactive = *Make<RenderSettings>();
    inactive.SetFog(true, kFogExp, 0.0f, 1.0f, 0.4f);
    RenderSettings& active = *Make<RenderSettings>();
    active.SetFog(true, kFogExp, 0.0f, 1.0f, 0.4f);
    // Being in this slot is what makes a manager the active one. It has to be set before either
    // object awakes.
    SetGameManagerByIndex(kRenderSettingsIndex, &active);

    // Taken after all the setters, so the comparisons below see only what the awake calls do.
    const EngineState before = EngineState::Take();
    inactive.AwakeAfterLoad(kDefaultAwakeFromLoadInactive);
    EXPECT_TRUE(EngineState::Take() == before);
    // Loaded from disk, even the active manager waits for the active-scene change.
    active.AwakeAfterLoad(kDidLoadFromDisk);
    EXPECT_TRUE(EngineState::Take() == before);

    // The same object and the same call as for the inactive manager. Only the slot differs, and
    // now the settings reach the engine.
    active.AwakeAfterLoad(kDefaultAwakeFromLoadInactive);
    EXPECT_FALSE(EngineState::Take() == before);
    EXPECT_TRUE(KeywordOn("FOG_EXP"));
    EXPECT_FLOAT_EQ(Builtin("tolva_FogDensity").x, 0.4f);
    EXPECT_EQ(GetRenderSettings(), &active);
}

// Calls SetupAmbient directly, without Apply, and reads the built-in vectors back from the device.
TEST_F(RenderSettingsTest, SetupAmbientWritesTheAmbientVectors)
{
    RenderSettings& s = *Make<RenderSettings>();
    s.SetAmbientColors(ColorRGBAf(0.6f, 0.4f, 0.2f, 1.0f), ColorRGBAf(0.1f, 0.1f, 0.1f, 1.0f), ColorRGBAf(0.3f, 0.3f, 0.3f, 0.5f));
    s.SetupAmbient();
    // Gamma colour space: the colours as stored.
    EXPECT_FLOAT_EQ(Builtin("tolva_AmbientSky").x, 0.6f);
    EXPECT_FLOAT_EQ(Builtin("tolva_AmbientGround").w, 0.5f);
    EXPECT_FLOAT_EQ(Builtin("glstate_lightmodel_ambient").x, 0.3f);
    EXPECT_FLOAT_EQ(Builtin("glstate_lightmodel_ambient").w, 0.5f);
    // The test sets no shadow colour, so this is the green part of the value that a new
    // RenderSettings starts with.
    EXPECT_FLOAT_EQ(Builtin("tolva_ShadowColor").y, 0.478f);
}

TEST_F(RenderSettingsTest, ApplySetsTheLightDefaultsTheHaloFalloffTheFogColourAndTheIndirectSpecularColour)
{
    ShaderPropertySheet& globals = GetDefaultPassContext().properties;
    // A missing slot gives -1, while a null texture gives 0 through the id helper below. The two
    // can therefore never be taken for one another in a comparison.
    const auto textureID = [&](const char* name) {
        const ShaderTextureSlot* slot = globals.FindTextureSlot(GetPropertyID(name));
        return slot != nullptr ? slot->textureID : -1;
    };
    // The -1 vector for a property that was not found equals none of the expected values, so a
    // default that was never written fails its check.
    const auto vector = [&](const char* name) {
        const int32_t index = globals.FindVector(GetPropertyID(name));
        return index >= 0 ? globals.GetVector(index) : Vector4f(-1, -1, -1, -1);
    };
    const auto id = [](const Texture* texture) { return texture != nullptr ? int32_t(texture->GetTextureID().m_ID) : 0; };
    // Values a light pass left behind are put back to the defaults.
    globals.SetVector(GetPropertyID("_LightPos"), Vector4f(7, 7, 7, 7));
    // This also makes sure that the float exists in the sheet, since its index is passed on below
    // without a check.
    globals.SetFloat(GetPropertyID("_LightAsQuad"), 1.0f);

    RenderSettings& s = *Make<RenderSettings>();
    SphericalHarmonicsL2 probe;
    // The constant terms differ per channel so that a mix-up shows. Halved by the reflection
    // intensity they become 0.25, 0.125 and 0.5, the numbers expected in the second part.
    probe.Get(0, 0) = 0.5f;
    probe.Get(1, 0) = 0.25f;
    probe.Get(2, 0) = 1.0f;
    s.SetAmbientProbe(probe);
    s.SetReflectionIntensity(0.5f);
    s.SetFogColor(ColorRGBAf(0.2f, 0.4f, 0.6f, 0.8f));
    s.Apply();
    EXPECT_EQ(textureID("_LightTextureB0"), id(GetAttenuationTexture()));
    EXPECT_EQ(textureID("_LightTexture0"), id(GetWhiteTexture()));
    EXPECT_EQ(textureID("_ShadowMapTexture"), id(GetWhiteTexture()));
    EXPECT_EQ(textureID("_HaloFalloff"), id(GetHaloTexture())) << "no halo texture of the scene's: the built-in one";
    EXPECT_EQ(globals.GetFloat(globals.FindFloat(GetPropertyID("_LightAsQuad"))), 0.0f);
    // The default position is the origin with w = 1, and the default direction points along +z
    // with w = 0.
    EXPECT_EQ(vector("_LightPos"), Vector4f(0, 0, 0, 1));
    EXPECT_EQ(vector("_LightDir"), Vector4f(0, 0, 1, 0));
    EXPECT_EQ(vector("_LightColor"), Vector4f(0, 0, 0, 0));
    EXPECT_EQ(vector("tolva_Lightmap_HDR"), Vector4f(0, 0, 0, 0));
    EXPECT_EQ(vector("tolva_DynamicLightmap_HDR"), Vector4f(0, 0, 0, 0));
    // Gamma colour space: the fog colour as stored, fog on or off.
    EXPECT_EQ(Builtin("tolva_FogColor"), Vector4f(0.2f, 0.4f, 0.6f, 0.8f));
    // Without a skybox material there is no indirect specular colour.
    const ColorRGBAf none = s.GetIndirectSpecularColor();
    EXPECT_EQ(Vector4f(none.r, none.g, none.b, none.a), Vector4f(0, 0, 0, 1));

    // With one: the probe's constant terms times the reflection intensity, in gamma space
    // here, and the intensity as alpha; a scene's own halo texture replaces the built-in one.
    s.SetSkyboxMaterial(Make<Material>()->GetInstanceID());
    Texture2D* halo = Make<Texture2D>();
    s.SetHaloTexture(halo->GetInstanceID());
    // The setters only store the new material and texture. Applying again is what brings them to
    // the global sheet and recomputes the specular colour.
    s.Apply();
    const ColorRGBAf specular = s.GetIndirectSpecularColor();
    EXPECT_FLOAT_EQ(specular.r, ShaderLinearToGamma(0.25f));
    EXPECT_FLOAT_EQ(specular.g, ShaderLinearToGamma(0.125f));
    EXPECT_FLOAT_EQ(specular.b, ShaderLinearToGamma(0.5f));
    // Alpha carries the intensity as it was set, without the gamma conversion that the three
    // colour channels go through.
    EXPECT_FLOAT_EQ(specular.a, 0.5f);
    EXPECT_EQ(textureID("_HaloFalloff"), id(halo));
    s.SetupAmbient();
    EXPECT_FLOAT_EQ(Builtin("tolva_IndirectSpecColor").x, specular.r);
}

TEST_F(RenderSettingsTest, ApplyHandsTheDefaultReflectionToTheReflectionProbes)
{
    // This object is shared with the rest of the process, so what the rows hand to it lasts beyond
    // the test unless it is put back.
    ReflectionProbes* probes = GetReflectionProbes();
    ASSERT_NE(probes, nullptr);
    Cubemap* custom = Make<Cubemap>();
    Cubemap* generated = Make<Cubemap>();
    // Mode 0 takes the generated cubemap, and modes 1 and 2 both take the custom one. The last row
    // follows one that set a cubemap, so it also shows that a missing cubemap replaces the earlier
    // one with null.
    const struct
    {
        int32_t mode;
        bool withCubemaps;
        float intensity;
        const Texture* expected;
    } cases[] = {
        {0, true, 0.5f, generated},
        {1, true, 0.75f, custom},
        {2, true, 1.0f, custom},
        {0, false, 1.0f, nullptr},
    };
    for (const auto& c : cases)
    {
        RenderSettings& s = *Make<RenderSettings>();
        // The custom cubemap comes before the generated one, and an instance ID of 0 stands for
        // none.
        s.SetDefaultReflection(c.mode, c.withCubemaps ? custom->GetInstanceID() : 0, c.withCubemaps ? generated->GetInstanceID() : 0);
        s.SetReflectionIntensity(c.intensity);
        s.Apply();
        EXPECT_EQ(probes->GetDefaultReflection(), c.expected) << c.mode;
        EXPECT_FLOAT_EQ(probes->GetDefaultReflectionIntensity(), c.intensity) << c.mode;
    }
    // The cubemaps belong to this test, so the shared object must not go on pointing to them.
    // Failed EXPECT checks do not end the test, so this line is reached after those as well.
    probes->SetDefaultReflection(nullptr, 1.0f);
}
} // namespace
