// The GI runtime's environment and light inputs: the environment fingerprint's fields by
// ambient mode, the sky's draws of each environment face, the trilight and flat cubes, which
// lights take part, and a light's fingerprint under movement.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ShaderRuntimeTestSupport.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"
#include "graphics/formats/TextureFormat.h"
#include "graphics/image/ImageReference.h"
#include "lighting/LightingTestSupport.h"
#include "lighting/gi/GIInputs.h"
#include "lighting/lights/LightRegistry.h"
#include "lighting/lights/SharedLightData.h"
#include "lighting/settings/RenderSettings.h"
#include "camera/camera/Camera.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "shaders/material/Material.h"
#include "shaders/runtime/RuntimeShader.h"
#include "shaders/serialized/SerializedShader.h"

namespace
{
using lightingtest::LightingWorld;

// Checks the fingerprints and data that the GI runtime takes from the environment, the sky
// material and the lights. Expected fingerprints are rebuilt by hand with HashValue, which folds
// each value into a running hash, so the order of those calls is part of what is tested. Cube
// tests fill a float buffer, six faces of n × n texels with four floats each, and compare texels.
// Sky drawing is observed through the recorded device calls, and the light tests go through the
// global light registry, which has to be emptied before the lights are released.
Hash128 ModeOnly(int32_t mode)
{
    Hash128 hash;
    HashValue(mode, hash);
    HashValue(uint32_t(0x0C02D526u), hash);
    return hash;
}

class GIEnvironment : public LightingWorld
{
protected:
    RenderSettings& Settings(int32_t mode, const ColorRGBAf& sky, const ColorRGBAf& equator, const ColorRGBAf& ground)
    {
        RenderSettings* settings = Make<RenderSettings>();
        settings->SetAmbientMode(mode);
        settings->SetAmbientColors(sky, equator, ground);
        return *settings;
    }
};

TEST_F(GIEnvironment, ABlackFlatSkyAddsNothingToTheFingerprint)
{
    // Equator and ground are grey on purpose. They must not reach the fingerprint in modes 3 and
    // 0, so the result still equals the hash of the mode and the constant alone.
    const ColorRGBAf black(0, 0, 0, 1), grey(0.5f, 0.5f, 0.5f, 1);
    RenderSettings& flat = Settings(3, black, grey, grey);
    RenderSettings& skyboxWithoutMaterial = Settings(0, black, grey, grey);
    EXPECT_EQ(ComputeEnvironmentHash(flat), ModeOnly(3));
    EXPECT_EQ(ComputeEnvironmentHash(skyboxWithoutMaterial), ModeOnly(0));

    // A coloured flat sky enters in linear space; intensity does not.
    RenderSettings& coloured = Settings(3, grey, black, black);
    Hash128 expected;
    // The sky colour goes in first, then the mode, then the constant. Alpha is passed on without
    // conversion. Equator and ground are left out in this mode.
    HashValue(ColorRGBAf(ShaderGammaToLinear(0.5f), ShaderGammaToLinear(0.5f), ShaderGammaToLinear(0.5f), 1.0f), expected);
    HashValue(int32_t(3), expected);
    HashValue(uint32_t(0x0C02D526u), expected);
    EXPECT_EQ(ComputeEnvironmentHash(coloured), expected);
    coloured.SetAmbientIntensity(4.0f);
    EXPECT_EQ(ComputeEnvironmentHash(coloured), expected);

    // Trilight takes all three colours, in order.
    RenderSettings& trilight = Settings(1, grey, black, ColorRGBAf(1, 0, 0, 0.5f));
    Hash128 three;
    HashValue(ColorRGBAf(ShaderGammaToLinear(0.5f), ShaderGammaToLinear(0.5f), ShaderGammaToLinear(0.5f), 1.0f), three);
    // Black takes part here although a black flat sky is skipped, so the three colours keep their
    // places. The last colour needs no conversion, as 0 and 1 are the same in both spaces, and its
    // alpha of 0.5 enters unchanged.
    HashValue(ColorRGBAf(0, 0, 0, 1), three);
    HashValue(ColorRGBAf(1, 0, 0, 0.5f), three);
    HashValue(int32_t(1), three);
    HashValue(uint32_t(0x0C02D526u), three);
    EXPECT_EQ(ComputeEnvironmentHash(trilight), three);
}

TEST_F(GIEnvironment, TrilightAndFlatCubes)
{
    const ColorRGBAf sky(1, 0, 0, 1), equator(0, 0.5f, 0, 1), ground(0, 0, 1, 1);
    RenderSettings& trilight = Settings(1, sky, equator, ground);
    const int32_t n = 2;
    // The buffer holds 6 × 2 × 2 × 4 = 96 floats. They start at -1, a value no expected texel
    // contains, so a texel left unwritten fails the checks.
    std::vector<float> cube(size_t(6 * n * n * 4), -1.0f);
    EXPECT_FALSE(RenderEnvironmentCube(trilight, n, nullptr));
    ASSERT_TRUE(RenderEnvironmentCube(trilight, n, cube.data()));
    // The trilight colours pass through bytes: 0.5 × 255 = 127.5 becomes 128, and 128 / 255 is
    // then converted to linear. The expected value is therefore slightly above that of an exact
    // 0.5.
    const float half = ShaderGammaToLinear(128.0f / 255.0f);
    for (int face = 0; face < 6; ++face)
        for (int texel = 0; texel < n * n; ++texel)
        {
            // Faces follow one another, each with n × n texels. Texel 1 of face 2 starts at (2 × 4
            // + 1) × 4 = 36. Face 2 shows the sky colour, face 3 the ground, and the other four
            // the equator.
            const float* t = &cube[size_t((face * n * n + texel) * 4)];
            SCOPED_TRACE(face);
            if (face == 2)
                EXPECT_EQ(std::vector<float>(t, t + 4), (std::vector<float>{1, 0, 0, 1}));
            else if (face == 3)
                EXPECT_EQ(std::vector<float>(t, t + 4), (std::vector<float>{0, 0, 1, 1}));
            else
            {
                EXPECT_EQ(t[0], 0.0f);
                EXPECT_NEAR(t[1], half, 1e-6f);
                EXPECT_EQ(t[3], 1.0f);
            }
        }

    RenderSettings& flat = Settings(3, ColorRGBAf(0.5f, 0.25f, 1.0f, 0.75f), equator, ground);
    // The intensity must have no effect on a flat cube: the expected values below contain no
    // factor of 3.
    flat.SetAmbientIntensity(3.0f);
    ASSERT_TRUE(RenderEnvironmentCube(flat, n, cube.data()));
    for (size_t texel = 0; texel < cube.size() / 4; ++texel)
    {
        // The flat colour is not rounded to bytes, in contrast to the trilight one. The expected
        // value comes from 0.5 itself, and alpha keeps its 0.75.
        EXPECT_FLOAT_EQ(cube[texel * 4 + 0], ShaderGammaToLinear(0.5f));
        EXPECT_FLOAT_EQ(cube[texel * 4 + 1], ShaderGammaToLinear(0.25f));
        EXPECT_EQ(cube[texel * 4 + 2], 1.0f);
        EXPECT_EQ(cube[texel * 4 + 3], 0.75f);
    }
}

TEST_F(GIEnvironment, FaceConversionOfBytesAndFloats)
{
    const int32_t n = 1;
    std::vector<float> cube(6 * 4, -1.0f);
    uint8_t bytes[4] = {255, 128, 0, 7};
    // The second argument is the face. With n = 1 a face takes four floats, so face 1 fills
    // indices 4 to 7 and face 2 indices 8 to 11.
    ConvertEnvironmentFace(ImageReference(1, 1, 4, kTexFormatRGBA32, bytes), 1, 0.5f, true, n, cube.data());
    EXPECT_FLOAT_EQ(cube[4], ShaderGammaToLinear(0.5f));
    // The byte is scaled to 0..1, multiplied by 0.5 and converted to linear afterwards.
    // Multiplying after the conversion would give another value.
    EXPECT_FLOAT_EQ(cube[5], ShaderGammaToLinear(0.5f * 128.0f / 255.0f));
    EXPECT_EQ(cube[6], 0.0f);
    // The source alpha of 7 is ignored and 1 is written.
    EXPECT_EQ(cube[7], 1.0f);
    float floats[4] = {0.25f, 2.0f, 0.0f, 0.0f};
    ConvertEnvironmentFace(ImageReference(1, 1, 16, kTexFormatRGBAFloat, floats), 2, 2.0f, false, n, cube.data());
    // Here the input counts as linear. It is taken to gamma space, multiplied there and brought
    // back, so the factor acts in the same space as for bytes. An input of 2 shows that values
    // above 1 are not clamped, and its larger result gets a wider tolerance.
    EXPECT_NEAR(cube[8], ShaderGammaToLinear(ShaderLinearToGamma(0.25f) * 2.0f), 1e-6f);
    EXPECT_NEAR(cube[9], ShaderGammaToLinear(ShaderLinearToGamma(2.0f) * 2.0f), 1e-4f);
    // Another format leaves the face alone.
    uint8_t rgb[3] = {1, 2, 3};
    ConvertEnvironmentFace(ImageReference(1, 1, 3, kTexFormatRGB24, rgb), 0, 1.0f, true, n, cube.data());
    // Face 0 was not written by the earlier conversions either, so it still has its initial -1.
    EXPECT_EQ(cube[0], -1.0f);
}

// Material fingerprints need property names (the lighting tests' world keeps the registry).
class GIMaterialHash : public GIEnvironment
{
protected:
    // The list's order is the order in which the properties are put into the material, which is
    // what lets a test build equal materials in different ways.
    Material& MakeMaterial(std::initializer_list<std::pair<const char*, float>> floats)
    {
        Material* material = Make<Material>();
        for (const auto& f : floats)
            material->GetSavedPropertiesForWriting().m_Floats[GetPropertyID(f.first)] = f.second;
        return *material;
    }
};

TEST_F(GIMaterialHash, PropertiesEnterInNameOrderAndEachFieldCounts)
{
    // The same values registered in another order give the same fingerprint.
    Material& a = MakeMaterial({{"_Glossiness", 0.5f}, {"_Metallic", 0.25f}});
    Material& b = MakeMaterial({{"_Metallic", 0.25f}, {"_Glossiness", 0.5f}});
    EXPECT_EQ(ComputeMaterialHash(a), ComputeMaterialHash(b));
    Material& c = MakeMaterial({{"_Metallic", 0.25f}, {"_Glossiness", 0.75f}});
    EXPECT_NE(ComputeMaterialHash(a), ComputeMaterialHash(c));
    const Hash128 before = ComputeMaterialHash(b);
    b.SetLightmapFlags(1);
    EXPECT_NE(ComputeMaterialHash(b), before);
    // Restoring the flags brings the material back to the state hashed as before, so the next
    // difference comes from the new colour alone.
    b.SetLightmapFlags(a.GetLightmapFlags());
    b.GetSavedPropertiesForWriting().m_Colors[GetPropertyID("_Color")] = ColorRGBAf(1, 0, 0, 1);
    EXPECT_NE(ComputeMaterialHash(b), before);

    // The skybox fingerprint: the material's, then 16 zero bytes, then the sun direction's
    // quantised hash; the environment adds the intensity, the mode and the constant.
    Hash128 direction;
    // Each component is multiplied by 1000, gets 0.5 added and is truncated toward zero. For -1
    // that is -999.5 and so -999, not -1000. An x of 0.0001 gives 0.6 and stays 0, so the hash is
    // unchanged, while 0.01 gives 10.5 and becomes 10.
    const int32_t quantised[3] = {0, 0, int32_t(-1000.0f + 0.5f)};
    HashValue(quantised, direction);
    Hash128 sky = ComputeMaterialHash(a);
    const uint8_t zeros[16] = {};
    // The sixteen zero bytes are hashed as data. Leaving them out would change the result even
    // though they are zero.
    HashValue(zeros, sky);
    HashValue(direction, sky);
    EXPECT_EQ(ComputeSkyboxHash(a, Vector3f(0, 0, -1)), sky);
    EXPECT_EQ(ComputeSkyboxHash(a, Vector3f(0.0001f, 0, -1)), sky);
    EXPECT_NE(ComputeSkyboxHash(a, Vector3f(0.01f, 0, -1)), sky);

    RenderSettings& skybox = Settings(0, ColorRGBAf(0, 0, 0, 1), ColorRGBAf(0, 0, 0, 1), ColorRGBAf(0, 0, 0, 1));
    skybox.SetSkyboxMaterial(a.GetInstanceID());
    skybox.SetAmbientIntensity(1.5f);
    // The running hash continues from the skybox fingerprint for direction (0, 0, -1), which is
    // what settings without a sun of their own produce here. Intensity takes part in this mode,
    // unlike in the flat one.
    Hash128 environment = sky;
    HashValue(1.5f, environment);
    HashValue(int32_t(0), environment);
    HashValue(uint32_t(0x0C02D526u), environment);
    EXPECT_EQ(ComputeEnvironmentHash(skybox), environment);
}

class GISkyDraws : public ShaderRuntimeTest
{
protected:
    // A derived destructor runs before the base fixture's, so the skybox geometry is released
    // while the base is still in place.
    ~GISkyDraws() override { ReleaseSkyboxGeometry(); }
    // The first pass is marked as a shadow caster unless there are six passes, so that one pass
    // has to be skipped. The shader is rebuilt in the same member on each call, so use the
    // reference from the latest call.
    const SubShader& MakeSkyShader(int passes)
    {
        SerializedShader source;
        SerializedSubShader subShader;
        for (int i = 0; i < passes; ++i)
            subShader.m_Passes.push_back(MakeTestPass("", "vs", "fs", i == 0 && passes != 6 ? "ShadowCaster" : nullptr));
        source.m_SubShaders.push_back(subShader);
        BuildTestShader(m_Shader, source);
        return m_Shader.runtime->GetActiveSubShader();
    }
    std::vector<std::string> DrawRanges()
    {
        // The recorded arguments are kept as text. Clear the device's calls before the draw under
        // test, or earlier draws are included.
        std::vector<std::string> ranges;
        for (const GfxRecordedCall& call : Device().GetCalls())
            if (call.name == "DrawBuffers")
                ranges.push_back(call.arguments);
        return ranges;
    }
    // The drawing code calls this once per pass it uses. A static function cannot reach the
    // fixture, so the list to fill arrives through userData, which must point to a vector of
    // int32_t.
    static int32_t SetPass(int32_t pass, void* userData)
    {
        static_cast<std::vector<int32_t>*>(userData)->push_back(pass);
        return 0x1D;
    }
    TestShaderObject m_Shader{"Sky", 802};
};

TEST_F(GISkyDraws, ASixPassSkyDrawsTheFaceOfEachDirection)
{
    const SubShader& sub = MakeSkyShader(6);
    for (int32_t face = 0; face < 6; ++face)
    {
        std::vector<int32_t> passes;
        Device().ClearCalls();
        DrawEnvironmentSky(sub, &SetPass, &passes, face);
        ASSERT_EQ(passes.size(), 1u);
        EXPECT_EQ(passes[0], GetSkyFaceForEnvironmentFace(face));
        const std::vector<std::string> ranges = DrawRanges();
        ASSERT_EQ(ranges.size(), 1u);
        // The sky's geometry has six entries per face, so the draw of pass 2 has to mention 12.
        // The check searches the text and does not depend on how the other arguments are written.
        EXPECT_NE(ranges[0].find(std::to_string(passes[0] * 6)), std::string::npos) << ranges[0];
    }
    EXPECT_EQ(GetSkyFaceForEnvironmentFace(0), 2); // +X from the sky's face 2
    EXPECT_EQ(GetSkyFaceForEnvironmentFace(5), 1); // -Z from its face 1
    EXPECT_EQ(GetSkyFaceForEnvironmentFace(6), -1);

    // Another pass count draws the sphere once per sky-drawing pass, for every face.
    const SubShader& sphere = MakeSkyShader(3);
    std::vector<int32_t> passes;
    Device().ClearCalls();
    DrawEnvironmentSky(sphere, &SetPass, &passes, 4);
    // Pass 0 is the shadow caster and is skipped. Passes 1 and 2 each draw the sphere, and the
    // requested face 4 does not choose among them.
    EXPECT_EQ(passes, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(DrawRanges().size(), 2u);
}

class GILights : public LightingWorld
{
protected:
    void TearDown() override
    {
        // The registry refers to the lights without this fixture's list knowing, so it is emptied
        // before the references are released. The world goes last.
        LightRegistry::Get().Clear();
        for (SharedLightData* light : m_Lights)
            light->Release();
        LightingWorld::TearDown();
    }
    SharedLightData& MakeLight(int32_t type, float intensity)
    {
        // The fixture keeps the reference obtained here and gives it back in TearDown, so tests
        // must not release the light themselves. The light is not registered, since tests that
        // need that add it on their own.
        SharedLightData* light = SharedLightData::Create(kMemTest);
        light->type = type;
        light->intensity = intensity;
        m_Lights.push_back(light);
        return *light;
    }
    std::vector<SharedLightData*> m_Lights;
};

TEST_F(GILights, OnlyLiveRealtimeLightsAreCollected)
{
    SharedLightData& realtime = MakeLight(kLightPoint, 1.0f);
    SharedLightData& dark = MakeLight(kLightPoint, 0.0f);
    SharedLightData& baked = MakeLight(kLightSpot, 2.0f);
    // Baked output counts once it is marked valid. Both bake types used here, 2 and 1, then
    // exclude the light, even though its intensity is above zero.
    baked.bakingOutput.isBakedValid = true;
    baked.bakingOutput.lightmapBakeType = 2;
    SharedLightData& mixed = MakeLight(kLightDirectional, 2.0f);
    mixed.bakingOutput.isBakedValid = true;
    mixed.bakingOutput.lightmapBakeType = 1;
    SharedLightData& orphan = MakeLight(kLightPoint, 1.0f);
    // An owner ID that finds no object excludes the light. The first light has no owner set and is
    // still collected, so a missing owner and a lost one are different cases.
    orphan.ownerInstanceID = 987654; // its component is gone
    for (SharedLightData* light : {&realtime, &dark, &baked, &mixed, &orphan})
        LightRegistry::Get().Add(*light);
    std::vector<SharedLightData*> collected;
    EXPECT_EQ(CollectRealtimeGILights(collected), 1);
    EXPECT_EQ(collected, std::vector<SharedLightData*>{&realtime});
}

// A light whose component is disabled, whose GameObject is inactive, or whose owner belongs to
// a saved file takes no part; the same light with a live owner does.
TEST_F(GILights, TheOwnerMustBeLiveEnabledAndActive)
{
    // A camera serves as the owner because the collection looks at the owner's state, not at its
    // type. It offers the enabled and persistent switches the cases need.
    GameObject* owner = CreateGameObjectWithComponents("Lamp", true, {"Transform", "Camera"});
    ASSERT_NE(owner, nullptr);
    Camera& component = *owner->QueryComponent<Camera>();
    SharedLightData& light = MakeLight(kLightPoint, 1.0f);
    light.ownerInstanceID = component.GetInstanceID();
    LightRegistry::Get().Add(light);
    struct Case
    {
        // Each middle case changes one condition from the first. The last repeats the first and
        // shows that the light returns once its owner is restored, without being registered again.
        bool active;
        bool enabled;
        bool persistent;
        int32_t collected;
    } cases[] = {
        {true, true, false, 1},
        {false, true, false, 0},
        {true, false, false, 0},
        {true, true, true, 0},
        {true, true, false, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "active " << c.active << " enabled " << c.enabled << " persistent " << c.persistent);
        owner->SetActive(c.active);
        component.SetEnabled(c.enabled);
        component.SetIsPersistent(c.persistent);
        std::vector<SharedLightData*> collected;
        EXPECT_EQ(CollectRealtimeGILights(collected), c.collected);
        EXPECT_EQ(int32_t(collected.size()), c.collected);
    }
    component.SetIsPersistent(false);
    // The light leaves the registry before its owner is destroyed, so no registered light refers
    // to a destroyed component.
    LightRegistry::Get().Clear();
    DestroyObjectChecked(owner, true);
}

TEST_F(GILights, MovingADirectionalLightKeepsItsFingerprint)
{
    SharedLightData& sun = MakeLight(kLightDirectional, 1.0f);
    const Quaternionf tilted = AxisAngleToQuaternion(Vector3f(1, 0, 0), 0.5f);
    sun.UpdateMatrices(Vector3f(1, 2, 3), tilted);
    const Hash128 first = ComputeLightHash(sun);
    // A directional light shines the same way from anywhere, so its position must stay out of the
    // fingerprint. The rotation is unchanged here.
    sun.UpdateMatrices(Vector3f(-40, 7, 0.5f), tilted);
    EXPECT_EQ(ComputeLightHash(sun), first);
    // Jitter below a thousandth is not seen either; a turn is.
    sun.UpdateMatrices(Vector3f(0, 0, 0), AxisAngleToQuaternion(Vector3f(1, 0, 0), 0.5f + 1e-5f));
    // A turn of 0.00001 radians changes the direction by about a hundredth of the thousandth that
    // counts. Turning from 0.5 to 0.6 moves a component by roughly 0.085, or some 85 such steps.
    EXPECT_EQ(ComputeLightHash(sun), first);
    sun.UpdateMatrices(Vector3f(0, 0, 0), AxisAngleToQuaternion(Vector3f(1, 0, 0), 0.6f));
    EXPECT_NE(ComputeLightHash(sun), first);

    SharedLightData& point = MakeLight(kLightPoint, 1.0f);
    point.UpdateMatrices(Vector3f(1, 2, 3), tilted);
    const Hash128 placed = ComputeLightHash(point);
    point.UpdateMatrices(Vector3f(1, 2, 4), tilted);
    EXPECT_NE(ComputeLightHash(point), placed);

    // Each setting enters it.
    point.UpdateMatrices(Vector3f(1, 2, 3), tilted);
    // Going back to the first position restores the first fingerprint, so it depends on the
    // current state and not on past moves. It also makes the bounce intensity the single
    // difference in the next check.
    EXPECT_EQ(ComputeLightHash(point), placed);
    point.bounceIntensity = 0.5f;
    EXPECT_NE(ComputeLightHash(point), placed);
}
} // namespace
