// Skybox drawing: the cube's faces (six passes, six vertices each) or the sky sphere (once per
// sky-drawing pass), the sphere's finer horizon, the sun values and the far-plane-free
// projection, on the recording device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "ShaderRuntimeTestSupport.h"
#include "camera/lighting/LightingServices.h"
#include "gfx/caps/GraphicsCaps.h"
#include "lighting/LightTestSupport.h"
#include "lighting/LightingTestSupport.h"
#include "lighting/services/LightingLibraryServices.h"
#include "lighting/settings/RenderSettings.h"
#include "camera/camera/Camera.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/managers/GameManager.h"
#include "shaders/material/Material.h"
#include "lighting/lights/LightRegistry.h"
#include "lighting/lights/SharedLightData.h"
#include "lighting/reflections/ReflectionProbeCapture.h"
#include "lighting/skybox/Skybox.h"
#include "shaders/runtime/RuntimeShader.h"
#include "shaders/serialized/SerializedShader.h"

namespace
{
// Fixture that builds a sky shader, runs DrawSky on the recording device and reads back which
// passes were set and which vertex ranges were drawn. DrawSky picks its geometry from the pass
// count: six passes draw the cube, another count, such as the five below, draws the sphere.
class SkyboxDraws : public ShaderRuntimeTest
{
protected:
    // This body runs before the base fixture's destructor, so the sky geometry goes while the
    // ShaderRuntimeTest part still exists.
    ~SkyboxDraws() override { ReleaseSkyboxGeometry(); }

    // A shader of the given passes (their LIGHTMODE tags; null for none).
    const SubShader& MakeSkyShader(std::initializer_list<const char*> lightModes)
    {
        SerializedShader source;
        SerializedSubShader subShader;
        for (const char* mode : lightModes)
            subShader.m_Passes.push_back(MakeTestPass("", "vs", "fs", mode));
        source.m_SubShaders.push_back(subShader);
        BuildTestShader(m_Shader, source);
        return m_Shader.runtime->GetActiveSubShader();
    }

    // The ranges of the device's draws, as the recording device writes them.
    std::vector<std::string> DrawRanges()
    {
        std::vector<std::string> ranges;
        for (const GfxRecordedCall& call : Device().GetCalls())
            if (call.name == "DrawBuffers")
                ranges.push_back(call.arguments);
        return ranges;
    }

    // Pass callback for DrawSky that notes the pass index. The cast is unchecked, so userData must
    // point to a std::vector<int32_t>; the vector then shows both which passes were set and in
    // what order.
    static int32_t SetAnyPass(int32_t pass, void* userData)
    {
        static_cast<std::vector<int32_t>*>(userData)->push_back(pass);
        return 0x1D;
    }

    TestShaderObject m_Shader{"Sky", 801};
};

TEST_F(SkyboxDraws, SixPassesDrawTheCubeFaceByFace)
{
    const SubShader& sub = MakeSkyShader({nullptr, nullptr, nullptr, nullptr, nullptr, nullptr});
    std::vector<int32_t> passes;
    SkyView view;
    DrawSky(sub, &SetAnyPass, &passes, view);
    EXPECT_EQ(passes, (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
    const std::vector<std::string> ranges = DrawRanges();
    ASSERT_EQ(ranges.size(), 6u);
    // With six vertices a face, the first vertices are 0, 6, 12, 18, 24 and 30; face 2, for
    // example, must name 12.
    for (size_t face = 0; face < 6; ++face)
    {
        // Each draw names its first vertex and a count of six.
        EXPECT_NE(ranges[face].find(std::to_string(face * 6)), std::string::npos) << ranges[face];
    }

    SkyboxCubeVertex cube[kSkyboxCubeVertexCount];
    BuildSkyboxCubeVertices(cube);
    // Face 2 (+X) lies at x = 1, face 5 (-Y) at y = -1; texture coordinates span the face.
    for (int v = 12; v < 18; ++v)
        EXPECT_EQ(cube[v].position.x, 1.0f);
    for (int v = 30; v < 36; ++v)
        EXPECT_EQ(cube[v].position.y, -1.0f);
    EXPECT_EQ(cube[0].uv.y, 1.0f);
    EXPECT_EQ(cube[5].uv.x, 0.0f);
    EXPECT_EQ(cube[7].color.a, 255);
}

// The passes see the sky's own projection in the view-projection product (not the camera's
// with the sky's world scale, which would put the sky out of view), and the device's world,
// view and projection are the camera's again afterwards.
TEST_F(SkyboxDraws, PassesSeeTheSkyViewProjectionAndTheCameraMatricesComeBack)
{
    const SubShader& sub = MakeSkyShader({nullptr});
    GfxDevice& device = Device();
    Matrix4x4f cameraView = Matrix4x4f::identity, cameraWorld = Matrix4x4f::identity, cameraProjection = Matrix4x4f::identity;
    // The three camera matrices differ from each other, so a restore that mixed up world, view and
    // projection would fail the checks at the end.
    cameraView.SetTranslate(Vector3f(1, 2, 3));
    cameraWorld.SetTranslate(Vector3f(-4, 0, 0));
    cameraProjection.Get(0, 0) = 0.25f;
    device.SetProjectionMatrix(cameraProjection);
    device.SetViewMatrix(cameraView);
    device.SetWorldMatrix(cameraWorld);

    // Snapshot taken inside the pass callback. The sky's matrices are on the device just while the
    // sky is drawn, so reading them after DrawSky would give the camera's again.
    struct Seen
    {
        GfxDevice* device;
        Matrix4x4f projection, viewProjection, expected;
        int32_t calls = 0;
    } seen{&device, {}, {}, {}};
    SkyView view;
    Matrix4x4f perspective = Matrix4x4f::identity;
    perspective.Get(1, 1) = 2.0f;
    view.projection = MakeSkyboxProjection(false, perspective, 0.3f, 1.0f);
    DrawSky(sub, [](int32_t, void* data) {
        Seen& s = *static_cast<Seen*>(data);
        const Matrix4x4f* matrices = s.device->GetBuiltinParamValues().matrices;
        s.projection = s.device->GetProjectionMatrix();
        s.viewProjection = matrices[kShaderMatViewProj];
        // The expected product is built from the projection and view the shader values hold at
        // that same moment, projection on the left, so a view-projection left over from the camera
        // would differ.
        MultiplyMatrices4x4(matrices[kShaderMatProj], matrices[kShaderMatView], s.expected);
        ++s.calls;
        return 0x1D;
    }, &seen, view);
    ASSERT_EQ(seen.calls, 1);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(seen.projection.m_Data[i], view.projection.m_Data[i]) << i;
        EXPECT_NEAR(seen.viewProjection.m_Data[i], seen.expected.m_Data[i], 1e-5f) << i;
        EXPECT_EQ(device.GetProjectionMatrix().m_Data[i], cameraProjection.m_Data[i]) << i;
        EXPECT_EQ(device.GetViewMatrix().m_Data[i], cameraView.m_Data[i]) << i;
        EXPECT_EQ(device.GetWorldMatrix().m_Data[i], cameraWorld.m_Data[i]) << i;
    }
}

TEST_F(SkyboxDraws, OtherPassCountsDrawTheSphereForSkyPasses)
{
    // Pass 0 has no tag and passes 1 and 3 carry FORWARDBASE and VERTEX: these are drawn.
    // SHADOWCASTER (2) and FORWARDADD (4) are left out, and the callback gets the pass's own
    // index, so the list reads 0, 1, 3 and not 0, 1, 2.
    const SubShader& sub = MakeSkyShader({nullptr, "FORWARDBASE", "SHADOWCASTER", "VERTEX", "FORWARDADD"});
    std::vector<int32_t> passes;
    SkyView view;
    DrawSky(sub, &SetAnyPass, &passes, view);
    EXPECT_EQ(passes, (std::vector<int32_t>{0, 1, 3}));
    EXPECT_EQ(DrawRanges().size(), 3u);

    std::vector<Vector3f> sphere;
    BuildSkySphereTriangles(sphere);
    ASSERT_EQ(sphere.size() % 3, 0u);
    std::vector<Vector3f> again;
    BuildSkySphereTriangles(again);
    EXPECT_EQ(again.size(), sphere.size()) << "a fixed vertex count";
    // Triangles reaching no higher than 0.25 were split twice more than those above 0.5:
    // they are four times smaller there.
    float horizonArea = 0.0f, poleArea = 0.0f;
    int horizonCount = 0, poleCount = 0;
    for (size_t i = 0; i < sphere.size(); i += 3)
    {
        EXPECT_NEAR(Magnitude(sphere[i]), 1.0f, 1e-5f);
        // A triangle is sorted by the corner farthest from the horizon plane, above or below it.
        // One whose top is over 0.25 and at most 0.5 falls in neither group.
        const float top = std::max({std::fabs(sphere[i].y), std::fabs(sphere[i + 1].y), std::fabs(sphere[i + 2].y)});
        const float area = 0.5f * Magnitude(Cross(sphere[i + 1] - sphere[i], sphere[i + 2] - sphere[i]));
        if (top <= 0.25f)
        {
            horizonArea += area;
            ++horizonCount;
        }
        else if (top > 0.5f)
        {
            poleArea += area;
            ++poleCount;
        }
    }
    ASSERT_GT(horizonCount, 0);
    ASSERT_GT(poleCount, 0);
    EXPECT_LT(horizonArea / float(horizonCount), 0.5f * poleArea / float(poleCount));
    // 512 triangles are 1536 vertices; as the size is a multiple of three, at least 1539 are
    // needed to pass.
    EXPECT_GT(sphere.size(), size_t(512 * 3)) << "more than the three uniform subdivisions";
}

// The sky's sun is the light "m_Sun" names when that light is registered (lights register
// under their owner's instance ID), of whatever type; otherwise, and without render settings,
// the brightest directional light.
TEST_F(SkyboxDraws, TheSunIsTheRenderSettingsLightElseTheBrightestDirectionalOne)
{
    const SubShader& sub = MakeSkyShader({nullptr});
    lightingtest::TestLights lights;
    SharedLightData& bright = lights.Make(kLightDirectional, Vector3f(), Vector3f(0, -1, 0), 10.0f, 2.0f);
    bright.ownerInstanceID = 71;
    SharedLightData& dim = lights.Make(kLightDirectional, Vector3f(), Vector3f(1, 0, 0), 10.0f, 0.5f);
    dim.ownerInstanceID = 72;
    // The point light has the highest last argument, 4 against 2 and 0.5, so picking by brightness
    // alone, without regard to type, would give the wrong light in the fallback cases.
    SharedLightData& lamp = lights.Make(kLightPoint, Vector3f(0, 0, 5), Vector3f(0, 0, 1), 10.0f, 4.0f);
    lamp.ownerInstanceID = 73;
    // The dim light goes in first, so taking the first directional light found would fail too.
    for (SharedLightData* light : {&dim, &bright, &lamp})
        lights.Register(*light);
    RenderSettings* settings = static_cast<RenderSettings*>(
        Object::Produce(TypeOf<RenderSettings>(), TypeOf<RenderSettings>(), 0, kMemTest, kCreateObjectDefault));

    const struct
    {
        bool renderSettings;
        int32_t sun;
        const SharedLightData* expected;
        const char* why;
    } cases[] = {
        {false, 0, &bright, "without render settings"},
        {true, 0, &bright, "no sun named"},
        {true, 72, &dim, "the named light, though dimmer"},
        {true, 73, &lamp, "the named light, though not directional"},
        {true, 99, &bright, "no registered light belongs to the named object"},
    };
    for (const auto& entry : cases)
    {
        settings->SetSun(entry.sun);
        SetGameManagerByIndex(kRenderSettingsIndex, entry.renderSettings ? settings : nullptr);
        std::vector<int32_t> passes;
        DrawSky(sub, &SetAnyPass, &passes, SkyView());
        const BuiltinShaderParamValues& values = Device().GetBuiltinParamValues();
        const Vector4f color = values.vectors[GetBuiltinVectorIndex("_LightColor0")];
        const Vector4f direction = values.vectors[GetBuiltinVectorIndex("_WorldSpaceLightPos0")];
        // The shader gets the direction towards the light, the negated forward: a light shining
        // along (0, -1, 0) gives (0, 1, 0). The same holds for the point light, whose position is
        // not used.
        const Vector3f back = -entry.expected->GetForward();
        EXPECT_FLOAT_EQ(color.x, entry.expected->gpuData.color.r) << entry.why;
        EXPECT_NEAR(direction.x, back.x, 1e-5f) << entry.why;
        EXPECT_NEAR(direction.y, back.y, 1e-5f) << entry.why;
        EXPECT_NEAR(direction.z, back.z, 1e-5f) << entry.why;
    }
    // The slot is emptied before the object is destroyed, otherwise the manager table would keep a
    // pointer to freed memory.
    SetGameManagerByIndex(kRenderSettingsIndex, nullptr);
    DestroySingleObject(settings);
}

TEST(SkyboxSun, NoSunIsBlackAndPointsDownTheZAxis)
{
    Vector4f color, direction;
    GetSkyboxSunValues(nullptr, color, direction);
    EXPECT_EQ(color.x + color.y + color.z + color.w, 0.0f);
    EXPECT_EQ(direction.z, -1.0f);
    EXPECT_EQ(direction.w, 0.0f);

    SharedLightData sun;
    sun.type = kLightDirectional;
    // Green is 0.5 here and 0.75 in the shading colour set below, so the check on color.y tells
    // which of the two was taken.
    sun.finalColor = ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f);
    // The shading colour (gamma-converted in gamma space), not the linear final colour.
    sun.gpuData.color = ColorRGBAf(1.0f, 0.75f, 0.5f, 1.0f);
    sun.localToWorld = Matrix4x4f::identity;
    GetSkyboxSunValues(&sun, color, direction);
    EXPECT_EQ(color.y, 0.75f);
    EXPECT_EQ(direction.z, -1.0f) << "the light's backward direction";
    EXPECT_EQ(direction.x, 0.0f);
}

TEST(SkyboxProjection, FarPlaneAtInfinityAlsoForOrthographicCameras)
{
    Matrix4x4f perspective = Matrix4x4f::identity;
    // Element (0, 0) tells the two cases apart: 1.5 is kept for a perspective camera, while an
    // orthographic one gets 1.
    perspective.Get(0, 0) = 1.5f;
    perspective.Get(1, 1) = 2.0f;
    for (bool orthographic : {false, true})
    {
        const Matrix4x4f sky = MakeSkyboxProjection(orthographic, perspective, 0.3f, 1.0f);
        EXPECT_FLOAT_EQ(sky.Get(0, 0), orthographic ? 1.0f : 1.5f);
        // With -1 here clip w grows with the distance along -Z, so the sky is projected in
        // perspective even for an orthographic camera.
        EXPECT_FLOAT_EQ(sky.Get(3, 2), -1.0f);
        EXPECT_NEAR(sky.Get(2, 2), -1.0f, 1e-5f);
        // The sky's near plane is a hundredth of the 0.3 passed in, 0.003, and 1e-6 is the depth
        // epsilon, which makes the element about -0.006.
        EXPECT_NEAR(sky.Get(2, 3), 0.003f * (1e-6f - 2.0f), 1e-8f);
        // A point far along the view axis stays in front of the far plane: depth below 1.
        const float z = -1e6f;
        // At z = -1e6 clip z is about 999999 - 0.006 and clip w about 1000000, so the depth is
        // just under 1.
        const float clipZ = sky.Get(2, 2) * z + sky.Get(2, 3);
        const float clipW = sky.Get(3, 2) * z + sky.Get(3, 3);
        EXPECT_LE(clipZ / clipW, 1.0f) << (orthographic ? "orthographic" : "perspective");
        EXPECT_GT(clipW, 0.0f);
    }
}
// Adds nothing to LightingWorld; googletest names a suite after its fixture class, so this gives
// the tests below their own suite.
class SkyboxServices : public lightingtest::LightingWorld
{
};

TEST_F(SkyboxServices, CamerasClearWithTheRenderSettingsSkyOnlyWhenItCanDraw)
{
    LightingServices& services = GetLightingLibraryServices();
    RenderSettings& settings = *Make<RenderSettings>();
    SetGameManagerByIndex(kRenderSettingsIndex, &settings);
    Material& material = *Make<Material>();
    // The setting holds an instance ID, so the material must be an existing object for the lookup
    // to reach it and then fail on the missing shader.
    settings.SetSkyboxMaterial(material.GetInstanceID());
    GameObject* object = CreateGameObjectWithComponents("Sky camera", true, {"Transform", "Camera"});
    ASSERT_NE(object, nullptr);
    const Camera& camera = *object->QueryComponent<Camera>();
    EXPECT_EQ(services.GetSkyboxMaterial(camera), nullptr) << "a material without a shader draws nothing";
    settings.SetSkyboxMaterial(0);
    EXPECT_EQ(services.GetSkyboxMaterial(camera), nullptr);
    DestroyObjectChecked(object, true);
}

// The sky of a camera keeps its far plane at infinity with the device's depth epsilon: the
// capability factor scales the 1e-6 base.
TEST_F(SkyboxServices, CameraSkyViewTakesTheDevicesDepthEpsilon)
{
    GameObject* object = CreateGameObjectWithComponents("Sky camera", true, {"Transform", "Camera"});
    ASSERT_NE(object, nullptr);
    const Camera& camera = *object->QueryComponent<Camera>();
    GraphicsCaps& caps = GetGraphicsCaps();
    // The capabilities are shared by the whole process, so the factor is put back below; the loop
    // uses EXPECT checks alone, which do not leave the test early.
    const float saved = caps.depthEpsilonFactor;
    // Factor 1 gives an epsilon of 1e-6 and an element (2, 2) of about -0.999999; factor 1000
    // gives 0.001 and -0.999.
    for (float factor : {1.0f, 1000.0f})
    {
        caps.depthEpsilonFactor = factor;
        const SkyView view = MakeCameraSkyView(camera);
        const float epsilon = 1e-6f * factor;
        const float nearPlane = 0.01f * camera.GetNear();
        EXPECT_FLOAT_EQ(view.projection.Get(2, 2), epsilon - 1.0f) << factor;
        EXPECT_FLOAT_EQ(view.projection.Get(2, 3), nearPlane * (epsilon - 2.0f)) << factor;
        EXPECT_FLOAT_EQ(view.projection.Get(3, 2), -1.0f);
        EXPECT_EQ(view.farClip, camera.GetFar());
    }
    caps.depthEpsilonFactor = saved;
    DestroyObjectChecked(object, true);
}
} // namespace
