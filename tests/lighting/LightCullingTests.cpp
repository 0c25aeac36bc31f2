#include <cmath>

#include "camera/camera/Camera.h"
#include "camera/flares/FlareManager.h"
#include "core/callbacks/GlobalCallbacks.h"
#include "camera/halos/HaloManager.h"
#include "camera/settings/GraphicsSettings.h"
#include "graphics/quality/QualitySettings.h"
#include "objects/managers/GameManager.h"
#include "core/jobs/JobSystem.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"
#include "lighting/LightTestSupport.h"
#include "lighting/LightingTestSupport.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/transform/Transform.h"
#include "lighting/settings/RenderSettings.h"
#include "player/settings/PlayerSettings.h"

using namespace lightingtest;

namespace
{
class LightCulling : public LightingWorld
{
protected:
    TestCullingCamera camera;
    TestLights lights;
    CulledLightList culled;
    LogCapture log;
};

TEST_F(LightCulling, NoLightsAndNoHooksGiveAnEmptyListWithItsFlagsCleared)
{
    // A list left from an earlier camera is cleared, flags included.
    culled.hasMainLight = culled.directionalHasShadows = culled.localShadowMask = true;
    CullLights(camera.input, culled);
    EXPECT_EQ(culled.GetCount(), 0);
    EXPECT_FALSE(culled.hasMainLight);
    EXPECT_FALSE(culled.directionalHasShadows);
    EXPECT_FALSE(culled.directionalShadowMask);
    EXPECT_FALSE(culled.localShadowMask);
    for (int32_t g = 0; g < kCulledLightGroupCount; ++g)
        EXPECT_EQ(culled.GetGroupCount(CulledLightGroup(g)), 0);
}

TEST_F(LightCulling, AreaLightNeverReachesTheListNorLogs)
{
    lights.Add(kLightArea, Vector3f(0, 0, 10));
    CullLights(camera.input, culled);
    EXPECT_EQ(culled.GetCount(), 0);
    EXPECT_FALSE(log.Contains("Unsupported light type"));
}

TEST_F(LightCulling, VisibilityRules)
{
    SharedLightData& light = lights.Make(kLightSpot, Vector3f(0, 0, 5));
    struct Case
    {
        int32_t type;
        float spotAngle;
        float range;
        float intensity;
        uint32_t cullingMask;
        bool valid;
        bool baked;
        bool visible;
    } cases[] = {
        {kLightSpot, 0.0005f, 10, 1, ~0u, true, false, false},
        {kLightSpot, 0.001f, 10, 1, ~0u, true, false, true},
        {kLightSpot, 30, 0.0009f, 1, ~0u, true, false, false},
        {kLightPoint, 30, 1e-9f, 1, ~0u, true, false, false},
        {kLightPoint, 30, 1e-8f, 1, ~0u, true, false, true},
        {kLightPoint, 30, 10, 0.0009f, ~0u, true, false, false},
        {kLightPoint, 30, 10, 1, 0x2u, true, false, false},
        // Baked lights (bake type 2 with a valid output) are left to the lightmaps.
        {kLightPoint, 30, 10, 1, ~0u, true, true, false},
        // An output that is not valid counts as bake type 4.
        {kLightPoint, 30, 10, 1, ~0u, false, true, true},
    };
    for (const Case& c : cases)
    {
        light.type = c.type;
        light.spotAngle = c.spotAngle;
        light.range = c.range;
        light.intensity = c.intensity;
        light.cullingMask = c.cullingMask;
        light.bakingOutput.isBakedValid = c.valid;
        light.bakingOutput.lightmapBakeType = c.baked ? 2 : 4;
        EXPECT_EQ(IsLightVisible(light, 0x1u), c.visible) << "type " << c.type << " angle " << c.spotAngle << " range " << c.range;
    }

    lights.Add(kLightSpot, Vector3f(0, 0, 5)).spotAngle = 0.0005f;
    lights.Add(kLightSpot, Vector3f(0, 0, 5)).spotAngle = 0.001f;
    lights.Make(kLightSpot, Vector3f(0, 0, 5));
    CullLights(camera.input, culled);
    ASSERT_EQ(culled.GetCount(), 1);
    EXPECT_FLOAT_EQ(culled[0].light->spotAngle, 0.001f);
}

TEST_F(LightCulling, BakeModes)
{
    SharedLightData& light = lights.Make(kLightPoint, Vector3f(0, 0, 5));
    struct Case
    {
        int32_t type;
        bool valid;
        int32_t bakeType;
        int32_t mixedMode;
        int32_t mode;
    } cases[] = {
        {kLightArea, false, 4, 0, 2}, {kLightPoint, true, 2, 0, 2}, {kLightPoint, true, 1, 1, 1},
        {kLightPoint, true, 1, 2, 0}, {kLightPoint, false, 1, 1, 0}, {kLightPoint, true, 4, 1, 0},
    };
    for (const Case& c : cases)
    {
        light.type = c.type;
        light.bakingOutput.isBakedValid = c.valid;
        light.bakingOutput.lightmapBakeType = c.bakeType;
        light.bakingOutput.mixedLightingMode = c.mixedMode;
        EXPECT_EQ(GetLightBakeMode(light), c.mode) << c.type << " " << c.valid << " " << c.bakeType << " " << c.mixedMode;
    }
}

TEST_F(LightCulling, MainDirectionalLightIsTheBrightestFirstOfEqualsAndShadowsWeighSixteen)
{
    SharedLightData& first = lights.Add(kLightDirectional, Vector3f(), Vector3f(0, -1, 0));
    SharedLightData& second = lights.Add(kLightDirectional, Vector3f(), Vector3f(0, -1, 0));
    CullLights(camera.input, culled);
    ASSERT_EQ(culled.GetGroupCount(kCulledDirectional), 2);
    EXPECT_TRUE(culled.hasMainLight);
    EXPECT_EQ(culled[0].light, &first);
    EXPECT_EQ(culled[1].light, &second);

    // Weight 1 with shadows (16) beats weight 15 without; render mode 2 never becomes main.
    first.intensity = 15.0f;
    second.shadowType = kLightShadowsHard;
    SharedLightData& ignored = lights.Add(kLightDirectional, Vector3f(), Vector3f(0, -1, 0), 10.0f, 100.0f);
    ignored.renderMode = kLightRenderNotImportant;
    CullLights(camera.input, culled);
    ASSERT_EQ(culled.GetGroupCount(kCulledDirectional), 3);
    EXPECT_EQ(culled[0].light, &second);
    EXPECT_EQ(culled[1].light, &first);
    EXPECT_EQ(culled[2].light, &ignored);
    EXPECT_TRUE(culled.directionalHasShadows);
    for (int32_t i = 0; i < 3; ++i)
    {
        EXPECT_TRUE(culled[i].onScreen);
        EXPECT_EQ(culled[i].screenRects[0], Rectf(0, 0, 1, 1));
        EXPECT_TRUE(std::isinf(culled[i].bounds.extent.x));
    }

    const SharedLightData* only[] = {&ignored};
    EXPECT_EQ(FindBrightestLight(only, 1), -1);
}

TEST_F(LightCulling, LightsOutsideAPlaneFadeOutOverOneRadius)
{
    // One plane: everything with x >= 0 is inside.
    Plane plane(Vector3f(1, 0, 0), 0.0f);
    camera.input.cullingPlanes = &plane;
    camera.input.cullingPlaneCount = 1;
    SharedLightData& offScreen = lights.Add(kLightPoint, Vector3f(-3, 0, 10), Vector3f(0, 0, 1), 2.0f);
    SharedLightData& visible = lights.Add(kLightPoint, Vector3f(-1, 0, 10), Vector3f(0, 0, 1), 2.0f);
    lights.Add(kLightPoint, Vector3f(-4.5f, 0, 10), Vector3f(0, 0, 1), 2.0f);
    CullLights(camera.input, culled);
    ASSERT_EQ(culled.GetCount(), 2);
    ASSERT_EQ(culled.GetGroupCount(kCulledOnScreenPoint), 1);
    ASSERT_EQ(culled.GetGroupCount(kCulledOffScreenPoint), 1);
    EXPECT_EQ(culled[0].light, &visible);
    EXPECT_TRUE(culled[0].onScreen);
    EXPECT_FLOAT_EQ(culled[0].fade, 1.0f);
    EXPECT_GT(culled[0].screenRects[0].width, 0.0f);
    EXPECT_EQ(culled[1].light, &offScreen);
    EXPECT_TRUE(culled[1].offScreen);
    EXPECT_FALSE(culled[1].onScreen);
    EXPECT_FLOAT_EQ(culled[1].fade, 0.5f);
    EXPECT_EQ(culled[1].screenRects[0], Rectf());
    EXPECT_TRUE(culled.IsOffScreenIndex(1));
    EXPECT_FALSE(culled.IsOffScreenIndex(0));
}

TEST_F(LightCulling, PointLightWhollyBehindTheNearPlaneIsOffScreenWithFullFade)
{
    Plane plane(Vector3f(1, 0, 0), 100.0f);
    camera.input.cullingPlanes = &plane;
    camera.input.cullingPlaneCount = 1;
    SharedLightData& behind = lights.Add(kLightPoint, Vector3f(0, 0, -5), Vector3f(0, 0, 1), 2.0f);
    // Outside the plane by one and a half radii: near, found by the plane test.
    SharedLightData& near = lights.Add(kLightPoint, Vector3f(-103, 0, 10), Vector3f(0, 0, 1), 2.0f);
    CullLights(camera.input, culled);
    ASSERT_EQ(culled.GetCount(), 2);
    EXPECT_EQ(culled.GetGroupCount(kCulledOffScreenPoint), 2);
    // The lights the planes found near come first, then the visible ones without a rectangle.
    EXPECT_EQ(culled[0].light, &near);
    EXPECT_FLOAT_EQ(culled[0].fade, 0.5f);
    EXPECT_EQ(culled[1].light, &behind);
    EXPECT_FLOAT_EQ(culled[1].fade, 1.0f);
    EXPECT_EQ(culled[1].screenRects[0], Rectf());
    EXPECT_FALSE(culled[1].mayCastVisibleShadows);
}

TEST_F(LightCulling, LocalRecordsCarryBoundsCrossingsRectanglesAndShadows)
{
    SharedLightData& point = lights.Make(kLightPoint, Vector3f(0, 0, 10), Vector3f(0, 0, 1), 2.0f, 2.0f);
    point.color = ColorRGBAf(1, 0.5f, 0, 1);
    point.shadowType = kLightShadowsSoft;
    // A faint shadow is still a shadow.
    point.shadowStrength = 0.5f;
    lights.Register(point);
    SharedLightData& spot = lights.Make(kLightSpot, Vector3f(0, 0, 0.2f), Vector3f(0, 0, 1), 200.0f);
    spot.spotAngle = 60.0f;
    lights.Register(spot);
    CullLights(camera.input, culled);
    ASSERT_EQ(culled.GetCount(), 2);
    // Spots come before points.
    const CulledLight& s = culled[0];
    const CulledLight& p = culled[1];
    EXPECT_EQ(s.light, &spot);
    EXPECT_EQ(culled.GetGroupCount(kCulledOnScreenSpot), 1);
    EXPECT_TRUE(s.nearPlaneCrossing);
    EXPECT_TRUE(s.farPlaneCrossing);
    // The flag says whether shadows would be seen; the light's own shadow settings are asked
    // by the shadow code.
    EXPECT_TRUE(s.mayCastVisibleShadows);

    EXPECT_EQ(p.light, &point);
    EXPECT_EQ(p.index, -1);
    EXPECT_NEAR(p.luminance, 2.0f * (0.3f + 0.59f * 0.5f), 1e-5f);
    EXPECT_TRUE(CompareApproximately(p.bounds.center, Vector3f(0, 0, 10)));
    EXPECT_TRUE(CompareApproximately(p.bounds.extent, Vector3f(2, 2, 2)));
    EXPECT_FALSE(p.nearPlaneCrossing);
    EXPECT_FALSE(p.farPlaneCrossing);
    EXPECT_TRUE(p.mayCastVisibleShadows);
    // The cube spans x in [-2, 2] at depths 8 to 12: centred, about 2 / (8 tan 30°) of the
    // half-width at its near face.
    const Rectf& rect = p.screenRects[0];
    EXPECT_NEAR(rect.x + rect.width * 0.5f, 0.5f, 1e-4f);
    EXPECT_NEAR(rect.width, 2.0f / (8.0f * std::tan(float(M_PI) / 6.0f)) * 0.5f * 2.0f, 1e-3f);

    // Beyond the shadow distance a light casts no visible shadows.
    camera.input.shadowDistance = 5.0f;
    CullLights(camera.input, culled);
    EXPECT_FALSE(culled[1].mayCastVisibleShadows);
}

TEST_F(LightCulling, StereoEyesGetTheirOwnRectanglesAndTheReceiverSphereLimitsShadows)
{
    // The second eye looks from 2 units to the right: the light sits further left in it.
    Matrix4x4f projection, view;
    projection.SetPerspective(60.0f, 1.0f, 0.3f, 100.0f);
    view.SetScale(Vector3f(1, 1, -1));
    view.Translate(Vector3f(-2, 0, 0));
    MultiplyMatrices4x4(projection, view, camera.input.viewProjection[1]);
    camera.input.stereo = true;
    SharedLightData& light = lights.Make(kLightPoint, Vector3f(0, 0, 10), Vector3f(0, 0, 1), 1.0f);
    light.shadowType = kLightShadowsHard;
    lights.Register(light);
    CullLights(camera.input, culled);
    ASSERT_EQ(culled.GetCount(), 1);
    EXPECT_TRUE(culled[0].stereo);
    EXPECT_GT(culled[0].screenRects[0].x, culled[0].screenRects[1].x);
    // Seen from the side in the second eye, the cube shows more of itself.
    EXPECT_GT(culled[0].screenRects[1].width, culled[0].screenRects[0].width);
    EXPECT_TRUE(culled[0].mayCastVisibleShadows);

    // A receiver sphere the light's sphere misses takes its shadows away; one it reaches keeps them.
    camera.input.hasReceiverSphere = true;
    camera.input.receiverSphere = Sphere(Vector3f(0, 0, 30), 5.0f);
    camera.input.receiverRadiusSquared = 25.0f;
    CullLights(camera.input, culled);
    EXPECT_FALSE(culled[0].mayCastVisibleShadows);
    camera.input.receiverSphere = Sphere(Vector3f(0, 0, 15), 5.0f);
    CullLights(camera.input, culled);
    EXPECT_TRUE(culled[0].mayCastVisibleShadows);

    // Without a sphere the light's box must not lie behind the camera plane.
    LightCullingInput plain;
    const Plane cameraPlane(Vector3f(0, 0, 1), 0.0f);
    EXPECT_TRUE(LightShadowCasterTest(plain, cameraPlane, AABB(Vector3f(0, 0, -0.5f), Vector3f(1, 1, 1))));
    EXPECT_FALSE(LightShadowCasterTest(plain, cameraPlane, AABB(Vector3f(0, 0, -3), Vector3f(1, 1, 1))));
}

TEST_F(LightCulling, ManyLightsOnJobsKeepTheirOrder)
{
    CreateMainJobQueue("Tolva Job System", "Worker Thread", 3);
    std::vector<SharedLightData*> made;
    for (int32_t i = 0; i < 40; ++i)
        made.push_back(&lights.Add(i % 2 ? kLightPoint : kLightSpot, Vector3f(float(i % 5) - 2.0f, 0, 10.0f + float(i)),
                                   Vector3f(0, 0, 1), 1.0f));
    CullLights(camera.input, culled);
    ShutdownJobSystem();
    CleanupJobSystem();
    ASSERT_EQ(culled.GetCount(), 40);
    EXPECT_EQ(culled.GetGroupCount(kCulledOnScreenSpot), 20);
    EXPECT_EQ(culled.GetGroupCount(kCulledOnScreenPoint), 20);
    for (int32_t i = 0; i < 20; ++i)
    {
        EXPECT_EQ(culled[i].light, made[size_t(i * 2)]);
        EXPECT_EQ(culled[20 + i].light, made[size_t(i * 2 + 1)]);
    }
    // Every record holds a reference; clearing drops them.
    EXPECT_EQ(made[0]->GetRefCount(), 3);
    culled.Clear();
    EXPECT_EQ(made[0]->GetRefCount(), 2);
}

SharedLightData* gHookLight = nullptr;

void AddOneHookPoint(const LightCullingJobData& jobData, const LightCullingInput&, ExtraCulledLights& out, int32_t type,
                     int32_t& count)
{
    if (type != kLightPoint)
        return;
    EXPECT_NEAR(jobData.cameraPlane.normal.z, 1.0f, 1e-6f);
    EXPECT_TRUE(jobData.shadowsPossible);
    CulledLight record;
    record.light = gHookLight;
    record.type = kLightPoint;
    out.records.push_back(record);
    ++count;
}

TEST_F(LightCulling, HookRecordsFollowTheCulledLightsOfTheirType)
{
    lights.Add(kLightPoint, Vector3f(0, 0, 10));
    gHookLight = &lights.Make(kLightPoint, Vector3f(0, 0, 20));
    GlobalCallbacks::Get().lightCullingExtension.Register(&AddOneHookPoint);
    CullLights(camera.input, culled);
    GlobalCallbacks::Get().lightCullingExtension.Unregister(&AddOneHookPoint);
    ASSERT_EQ(culled.GetGroupCount(kCulledOnScreenPoint), 2);
    EXPECT_EQ(culled[1].light->GetRefCount(), 2);
    EXPECT_EQ(culled[1].type, kLightPoint);
}

TEST(LightFalloffTest, FadesToZeroFromPointSixFourToOne)
{
    struct Case
    {
        float x;
        float expected;
    } cases[] = {{0.0f, 1.0f}, {0.04f, 0.5f}, {0.64f, 1.0f / 17.0f}, {1.0f, 0.0f}, {2.0f, 0.0f}};
    for (const Case& c : cases)
        EXPECT_NEAR(LightFalloff(c.x), c.expected, 1e-5f) << c.x;
    // Halfway through the fade: half of the plain falloff.
    EXPECT_NEAR(LightFalloff(0.82f), 0.5f / (1.0f + 25.0f * 0.82f), 1e-5f);
    const float d[4] = {0, 1, 4, 9}, r[4] = {1, 1, 4, 9};
    float out[4];
    LightFalloff4(d, r, out);
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    EXPECT_FLOAT_EQ(out[1], 1.0f / 26.0f);
    EXPECT_FLOAT_EQ(out[2], 1.0f / 26.0f);
    EXPECT_FLOAT_EQ(LightRenderModeBias(kLightRenderImportant), 1000.0f);
    EXPECT_FLOAT_EQ(LightRenderModeBias(kLightRenderNotImportant), -1000.0f);
    EXPECT_FLOAT_EQ(LightRenderModeBias(3), 0.0f);
}

TEST(LightShadowResolutionTest, TheLightsOwnSettingWinsOverTheQualityLevels)
{
    SharedLightData* light = SharedLightData::Create(kMemTest);
    QualitySettings* quality = static_cast<QualitySettings*>(
        Object::Produce(TypeOf<QualitySettings>(), TypeOf<QualitySettings>(), 0, kMemTest, kCreateObjectDefault));
    quality->Reset();
    const int32_t level = quality->GetCurrent().shadowResolution;
    ASSERT_NE(level, 0);
    struct Case
    {
        int32_t own;
        bool withSettings;
        int32_t expected;
    };
    const Case cases[] = {{-1, false, 0}, {3, false, 3}, {-1, true, level}, {0, true, 0}, {1, true, 1}};
    for (const Case& c : cases)
    {
        SetGameManagerByIndex(kQualitySettingsIndex, c.withSettings ? quality : nullptr);
        light->shadowResolution = c.own;
        EXPECT_EQ(GetLightShadowResolution(*light), c.expected) << c.own << " " << c.withSettings;
        EXPECT_EQ(GetLightShadowResolution(*light, 7), c.own == -1 ? 7 : c.own);
    }
    SetGameManagerByIndex(kQualitySettingsIndex, nullptr);
    DestroySingleObject(quality);
    light->Release();
}

TEST_F(LightCulling, ShadingRecordByType)
{
    SharedLightData& light = lights.Make(kLightSpot, Vector3f(1, 2, 3), Vector3f(0, 0, 1), 5.0f);
    light.spotAngle = 40.0f;
    light.PrecalcDerived();
    EXPECT_EQ(light.gpuData.position, Vector4f(1, 2, 3, 1));
    EXPECT_TRUE(CompareApproximately(Vector3f(light.gpuData.direction.x, light.gpuData.direction.y, light.gpuData.direction.z),
                                     Vector3f(0, 0, 1)));
    EXPECT_FLOAT_EQ(light.gpuData.attenuation, 1.0f);
    EXPECT_FLOAT_EQ(light.gpuData.spot, 40.0f);
    EXPECT_NEAR(light.spotCotangent, 1.0f / std::tan(20.0f * float(M_PI) / 180.0f), 1e-4f);
    EXPECT_NEAR(light.spotBoundsFactor, 1.0f / std::cos(20.0f * float(M_PI) / 180.0f), 1e-5f);

    light.type = kLightDirectional;
    light.PrecalcDerived();
    EXPECT_NEAR(light.gpuData.position.z, 1.0f, 1e-6f);
    EXPECT_EQ(light.gpuData.position.w, 0.0f);
    EXPECT_EQ(light.gpuData.direction, Vector4f(1, 0, 0, 0));
    EXPECT_EQ(light.gpuData.spot, -1.0f);
    EXPECT_EQ(light.gpuData.attenuation, 0.0f);

    // An unknown type is reported and still gets colour, range and type.
    light.type = 4;
    light.range = 7.0f;
    light.color = ColorRGBAf(0.5f, 0.25f, 1.0f, 1.0f);
    light.gpuData = LightGpuData();
    light.PrecalcDerived();
    EXPECT_TRUE(log.Contains("Unsupported light type"));
    EXPECT_EQ(light.gpuData.type, 4);
    EXPECT_FLOAT_EQ(light.gpuData.range, 7.0f);
    EXPECT_GT(light.gpuData.color.r, 0.0f);
    EXPECT_EQ(light.gpuData.position, Vector4f());
}

TEST(LightColorTest, FinalColorFollowsTheIntensityModeAndTheTemperature)
{
    const ColorRGBAf color(0.5f, 0.25f, 1.0f, 1.0f);
    // Gamma intensity: the intensity scales the colour before it goes linear.
    const ColorRGBAf gamma = ComputeLightFinalColor(color, 2.0f, true, 2000.0f, false);
    EXPECT_FLOAT_EQ(gamma.r, 1.0f);
    EXPECT_FLOAT_EQ(gamma.g, ShaderGammaToLinear(0.5f));
    EXPECT_FLOAT_EQ(gamma.b, std::pow(2.0f, 2.2f));
    EXPECT_FLOAT_EQ(gamma.a, 2.0f);
    // Linear intensity: linear colour times intensity, tinted by the temperature when used.
    const ColorRGBAf linear = ComputeLightFinalColor(color, 2.0f, false, 2000.0f, true);
    EXPECT_FLOAT_EQ(linear.r, ShaderGammaToLinear(0.5f) * 2.0f);
    EXPECT_FLOAT_EQ(linear.b, 2.0f);
    const ColorRGBAf warm = ComputeLightFinalColor(color, 2.0f, true, 2000.0f, true);
    const ColorRGBAf tint = CorrelatedColorTemperatureToRGB(2000.0f);
    EXPECT_FLOAT_EQ(warm.r, tint.r * linear.r);
    EXPECT_FLOAT_EQ(warm.b, tint.b * linear.b);
    EXPECT_FLOAT_EQ(warm.a, tint.a * 2.0f);
}

TEST_F(LightCulling, SharedDataIsCopiedBeforeAChange)
{
    SharedLightData* light = &lights.Make(kLightPoint, Vector3f(0, 0, 10));
    light->AddRef();
    SharedLightData* reader = light;
    SharedLightData& writable = UnshareLightData(light);
    EXPECT_NE(&writable, reader);
    writable.range = 3.0f;
    EXPECT_FLOAT_EQ(reader->range, 10.0f);
    EXPECT_EQ(reader->GetRefCount(), 1);
    // A record only the caller holds is changed in place.
    EXPECT_EQ(&UnshareLightData(light), &writable);
    light->Release();

    float values[3] = {1, 0.5f, 0};
    TolvaInputLightFalloffTable table(values, 3);
    table.AddRef();
    SharedLightData* holder = SharedLightData::Create(kMemTest);
    holder->falloff = &table;
    table.AddRef();
    EXPECT_EQ(GetFalloffValues(*holder)[1], 0.5f);
    holder->Release();
    EXPECT_EQ(table.GetRefCount(), 1);
    table.Release();
    EXPECT_EQ(table.GetValues(), nullptr);
}

// A light that follows a Transform: the registry refreshes it (on a copy, so readers of the old
// record keep it) before a camera culls it, and only when the transform changed.
TEST_F(LightCulling, LightFollowingATransformIsRefreshedBeforeCulling)
{
    GameObject* go = CreateGameObjectWithComponents("Lamp", true, {"Transform"});
    ASSERT_NE(go, nullptr);
    Transform& transform = *go->QueryComponent<Transform>();
    transform.SetPosition(Vector3f(0, 0, 10));
    SharedLightData& made = lights.Make(kLightPoint, Vector3f(0, 0, 0), Vector3f(0, 0, 1), 2.0f);
    lights.Register(made, transform.GetInstanceID());
    LightRegistry& registry = LightRegistry::Get();
    ASSERT_GE(registry.GetTransformSystem(), 0);
    const SharedLightData* registered = registry.GetEntries().back().light;
    // Registering takes the transform's pose at once, leaving the caller's record as it was.
    EXPECT_EQ(registered->GetPosition(), Vector3f(0, 0, 10));
    EXPECT_EQ(made.GetPosition(), Vector3f(0, 0, 0));
    EXPECT_TRUE(registry.IsLightTransformCurrent(*registered));
    EXPECT_FALSE(registry.IsLightTransformCurrent(made)); // not the registered record

    transform.SetPosition(Vector3f(0, 0, 30));
    EXPECT_FALSE(registry.IsLightTransformCurrent(*registered));
    CullLights(camera.input, culled);
    ASSERT_EQ(culled.GetCount(), 1);
    EXPECT_EQ(culled[0].position, Vector3f(0, 0, 30));
    const SharedLightData* refreshed = registry.GetEntries().back().light;
    EXPECT_TRUE(registry.IsLightTransformCurrent(*refreshed));
    EXPECT_EQ(refreshed->GetPosition(), Vector3f(0, 0, 30));
    // Nothing moved: the next camera culls the same record.
    culled.Clear();
    CullLights(camera.input, culled);
    EXPECT_EQ(registry.GetEntries().back().light, refreshed);

    // A light whose transform is gone keeps its last pose.
    DestroyObjectChecked(go, true);
    culled.Clear();
    CullLights(camera.input, culled);
    ASSERT_EQ(culled.GetCount(), 1);
    EXPECT_EQ(culled[0].position, Vector3f(0, 0, 30));
}

// The main light by default weighs every directional light; asked for visible lights only, it
// skips those no culling mask or intensity lets through.
TEST_F(LightCulling, MainLightAmongVisibleLightsOnlySkipsHiddenOnes)
{
    SharedLightData& dim = lights.Add(kLightDirectional, Vector3f(0, 0, 0), Vector3f(0, -1, 0), 10.0f, 0.005f);
    SharedLightData& masked = lights.Make(kLightDirectional, Vector3f(0, 0, 0), Vector3f(0, -1, 0), 10.0f, 2.0f);
    masked.cullingMask = 0;
    lights.Register(masked);
    // Shadowed, it outweighs the dim light (0.0009 x 16 > 0.005), but it is too faint to see.
    SharedLightData& faint = lights.Make(kLightDirectional, Vector3f(0, 0, 0), Vector3f(0, -1, 0), 10.0f, 0.0009f);
    faint.shadowType = kLightShadowsHard;
    lights.Register(faint);
    LightRegistry& registry = LightRegistry::Get();
    EXPECT_EQ(registry.FindMainLight(), &masked);
    EXPECT_EQ(registry.FindMainLight(true), &dim);
}

// Halos and lens flares of registered lights, with the active scene's render settings and a
// flare asset of instance ID 77.
class LightHalosAndFlares : public LightCulling, public FlareAssetLookup
{
protected:
    LightHalosAndFlares()
    {
        if (GetHaloManager() == nullptr)
        {
            InitializeHaloManager();
            ownsHaloManager = true;
        }
        SetFlareAssetLookup(this);
    }
    ~LightHalosAndFlares() override
    {
        SetFlareAssetLookup(nullptr);
        if (ownsHaloManager)
            CleanupHaloManager();
    }
    void SetUp() override
    {
        LightCulling::SetUp();
        settings = Make<RenderSettings>();
        SetGameManagerByIndex(kRenderSettingsIndex, settings);
        owner = CreateGameObjectWithComponents("Lamp", true, {"Transform", "Camera"});
        ASSERT_NE(owner, nullptr);
        owner->SetLayer(5);
    }
    void TearDown() override
    {
        DestroyObjectChecked(owner, true);
        LightCulling::TearDown();
    }
    const FlareAssetData* FindFlare(int32_t instanceID) override { return instanceID == 77 ? &asset : nullptr; }
    LightRegistry::Entry& LastEntry() { return const_cast<LightRegistry::Entry&>(LightRegistry::Get().GetEntries().back()); }
    const Halo* FindHalo(const SharedLightData& light)
    {
        return light.haloHandle != 0 ? GetHaloManager()->FindHalo(light.haloHandle, light.haloGeneration) : nullptr;
    }

    struct SharingLights
    {
        LightRegistry::Entry& a;
        LightRegistry::Entry& b;
        LightRegistry::Entry& c;
    };
    // Entries a and b of the one record `shared` and c of a third light at (5, 0, 0), all of
    // the owner. After the halo (or flare) update and the refresh, a and b each hold a copy of
    // the record, and with it its handle.
    SharingLights RegisterTwoSharingAndAThird(SharedLightData& shared, bool halos)
    {
        const int32_t ownerID = owner->QueryComponent<Camera>()->GetInstanceID();
        shared.ownerInstanceID = ownerID;
        SharedLightData& third = lights.Make(kLightPoint, Vector3f(5, 0, 0));
        third.ownerInstanceID = ownerID;
        lights.Register(shared);
        lights.Register(shared);
        lights.Register(third);
        LightRegistry& registry = LightRegistry::Get();
        std::vector<LightRegistry::Entry>& entries = const_cast<std::vector<LightRegistry::Entry>&>(registry.GetEntries());
        SharingLights made{entries[entries.size() - 3], entries[entries.size() - 2], entries[entries.size() - 1]};
        registry.UpdateHalosAndFlares(halos, !halos);
        RefreshAllLights();
        return made;
    }

    FlareAssetData asset;
    RenderSettings* settings = nullptr;
    GameObject* owner = nullptr;
    bool ownsHaloManager = false;
};

// In gamma colour space the halo's colour is the light's colour times the gamma-encoded
// strength (0 / x 12.92 / the power curve / 1 / the 2.2 root above 1), in 8 bits; its size the
// strength times the range, or the larger extent of an area light.
TEST_F(LightHalosAndFlares, HaloColourAndSizeFollowTheStrengthAndTheLightType)
{
    ASSERT_FALSE(IsShaderLinearColorSpace());
    SharedLightData& light = lights.Add(kLightPoint, Vector3f(1, 2, 3), Vector3f(0, 0, 1), 4.0f);
    light.color = ColorRGBAf(1.0f, 0.5f, 0.2f, 1.0f);
    light.areaSize = Vector2f(3.0f, 5.0f);
    light.ownerInstanceID = owner->QueryComponent<Camera>()->GetInstanceID();
    struct Case
    {
        bool drawHalo;
        float strength;
        int32_t type;
        bool hasHalo;
        ColorRGBA32 color;
        float size;
    } cases[] = {
        {false, 0.5f, kLightPoint, false, {}, 0.0f},
        {true, 0.0f, kLightPoint, true, {0, 0, 0, 0}, 0.0f},
        {true, 0.002f, kLightPoint, true, {7, 3, 1, 7}, 0.008f},
        {true, 0.5f, kLightDirectional, true, {188, 94, 38, 188}, 2.0f},
        {true, 1.0f, kLightArea, true, {255, 128, 51, 255}, 5.0f},
        {true, 2.0f, kLightPoint, true, {255, 175, 70, 255}, 8.0f},
        {false, 2.0f, kLightPoint, false, {}, 0.0f},
    };
    int32_t lastHandle = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "halo " << c.drawHalo << " strength " << c.strength << " type " << c.type);
        light.drawHalo = c.drawHalo;
        light.type = c.type;
        settings->SetHaloStrength(c.strength);
        const Halo* halo = FindHalo(light);
        ASSERT_EQ(halo != nullptr, c.hasHalo);
        if (!c.hasHalo)
        {
            EXPECT_EQ(light.haloHandle, 0);
            continue;
        }
        // One halo per light, kept from one change to the next.
        if (lastHandle != 0)
        {
            EXPECT_EQ(light.haloHandle, lastHandle);
        }
        lastHandle = light.haloHandle;
        EXPECT_EQ(halo->color, c.color);
        EXPECT_FLOAT_EQ(halo->size, c.size);
        EXPECT_EQ(halo->layerMask, 1 << 5);
        EXPECT_EQ(halo->worldPosition, Vector3f(1, 2, 3));
    }
    EXPECT_TRUE(GetHaloManager()->GetHalos().empty());

    // In linear colour space the light's RGB is taken to linear first (alpha as it is).
    PlayerSettings* player = Make<PlayerSettings>();
    player->m_ActiveColorSpace = 1;
    SetGameManagerByIndex(kPlayerSettingsIndex, player);
    light.drawHalo = true;
    settings->SetHaloStrength(1.0f);
    const Halo* halo = FindHalo(light);
    SetGameManagerByIndex(kPlayerSettingsIndex, nullptr);
    ASSERT_NE(halo, nullptr);
    EXPECT_EQ(halo->color, ColorRGBA32(255, 55, 8, 255));
}

// A flare entry exists while the asset resolves and the owner is active and enabled; giving it
// up frees the slot for the next flare.
TEST_F(LightHalosAndFlares, FlareEntryWhileTheAssetResolvesAndTheOwnerIsActiveAndEnabled)
{
    SharedLightData& light = lights.Add(kLightPoint, Vector3f(1, 2, 3), Vector3f(0, 1, 0), 4.0f);
    light.color = ColorRGBAf(1.0f, 0.5f, 0.2f, 0.8f);
    Camera& component = *owner->QueryComponent<Camera>();
    light.ownerInstanceID = component.GetInstanceID();
    settings->SetFlareStrength(0.75f);
    struct Case
    {
        int32_t flare;
        bool active;
        bool enabled;
        int32_t type;
        bool hasFlare;
    } cases[] = {
        {0, true, true, kLightPoint, false},
        {77, true, true, kLightPoint, true},
        {77, true, true, kLightDirectional, true},
        {78, true, true, kLightPoint, false},
        {77, false, true, kLightPoint, false},
        {77, true, false, kLightPoint, false},
        {77, true, true, kLightPoint, true},
    };
    int32_t firstHandle = -1;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "asset " << c.flare << " active " << c.active << " enabled " << c.enabled);
        light.flare = c.flare;
        light.type = c.type;
        owner->SetActive(c.active);
        component.SetEnabled(c.enabled);
        const int32_t before = light.flareHandle;
        settings->SetFlareFadeSpeed(2.5f);
        if (!c.hasFlare)
        {
            EXPECT_EQ(light.flareHandle, -1);
            if (before >= 0)
            {
                EXPECT_FALSE(FlareManager::Get().GetFlare(before).used);
            }
            continue;
        }
        ASSERT_GE(light.flareHandle, 0);
        if (firstHandle < 0)
            firstHandle = light.flareHandle;
        EXPECT_EQ(light.flareHandle, firstHandle);
        const FlareEntry& entry = FlareManager::Get().GetFlare(light.flareHandle);
        EXPECT_TRUE(entry.used);
        EXPECT_EQ(entry.flare, 77);
        EXPECT_EQ(entry.directional, c.type == kLightDirectional);
        EXPECT_EQ(entry.position, c.type == kLightDirectional ? Vector3f(0, 1, 0) : Vector3f(1, 2, 3));
        EXPECT_EQ(entry.color.a, 0.8f);
        EXPECT_EQ(entry.color.g, 0.5f);
        EXPECT_FLOAT_EQ(entry.brightness, 0.75f);
        EXPECT_FLOAT_EQ(entry.fadeSpeed, 2.5f);
        EXPECT_EQ(entry.layerMask, 1u << 5);
        EXPECT_EQ(entry.ignoreLayers, 6u);
    }
    // Settings of a scene that is not the active one leave the lights alone.
    Make<RenderSettings>()->SetFlareStrength(0.25f);
    EXPECT_FLOAT_EQ(FlareManager::Get().GetFlare(firstHandle).brightness, 0.75f);
    // A removed light gives up its flare.
    LightRegistry::Get().Remove(LastEntry().handle);
    EXPECT_FALSE(FlareManager::Get().GetFlare(firstHandle).used);
}

// Two lights holding one record share its flare handle once the refresh copies the record
// for each. After one gives the flare up and the slot goes to a third light, the other's
// handle no longer reaches the slot: it neither moves nor frees the third light's flare.
TEST_F(LightHalosAndFlares, AHandleOfAGivenUpFlareNeverReachesTheSlotsNextOwner)
{
    SharedLightData& shared = lights.Make(kLightPoint, Vector3f(1, 0, 0));
    shared.flare = 77;
    auto [a, b, c] = RegisterTwoSharingAndAThird(shared, false);
    LightRegistry& registry = LightRegistry::Get();
    ASSERT_NE(a.light, b.light);
    const int32_t handle = a.light->flareHandle;
    ASSERT_GE(handle, 0);
    ASSERT_EQ(b.light->flareHandle, handle);

    a.light->flare = 0;
    registry.UpdateFlare(a);
    c.light->flare = 77;
    registry.UpdateFlare(c);
    ASSERT_EQ(c.light->flareHandle, handle) << "the given-up slot is reused";

    registry.UpdateFlare(b);
    EXPECT_NE(b.light->flareHandle, handle) << "the stale holder takes a slot of its own";
    EXPECT_EQ(FlareManager::Get().GetFlare(handle).position, Vector3f(5, 0, 0));
    b.light->flare = 0;
    registry.UpdateFlare(b);
    EXPECT_TRUE(FlareManager::Get().GetFlare(handle).used) << "the third light keeps its flare";
}

// The same for halos, whose handles come again once the last halo goes: after one of the two
// lights gives its halo up and a third light is handed the same handle, the other's handle
// neither moves nor deletes the third light's halo.
TEST_F(LightHalosAndFlares, AHandleOfAGivenUpHaloNeverReachesItsNextHandOut)
{
    SharedLightData& shared = lights.Make(kLightPoint, Vector3f(1, 0, 0));
    shared.drawHalo = true;
    auto [a, b, c] = RegisterTwoSharingAndAThird(shared, true);
    LightRegistry& registry = LightRegistry::Get();
    ASSERT_NE(a.light, b.light);
    const int32_t handle = a.light->haloHandle;
    ASSERT_NE(handle, 0);
    ASSERT_EQ(b.light->haloHandle, handle);
    ASSERT_EQ(GetHaloManager()->GetHalos().size(), 1u);

    a.light->drawHalo = false;
    registry.UpdateHalo(a);
    c.light->drawHalo = true;
    registry.UpdateHalo(c);
    ASSERT_EQ(c.light->haloHandle, handle) << "the handle is handed out again";

    registry.UpdateHalo(b);
    EXPECT_NE(b.light->haloHandle, handle) << "the stale holder takes a halo of its own";
    ASSERT_NE(FindHalo(*c.light), nullptr);
    EXPECT_EQ(FindHalo(*c.light)->worldPosition, Vector3f(5, 0, 0));
    b.light->drawHalo = false;
    registry.UpdateHalo(b);
    EXPECT_NE(FindHalo(*c.light), nullptr) << "the third light keeps its halo";
    EXPECT_EQ(GetHaloManager()->GetHalos().size(), 1u);
}

// The halo and flare of a light that follows a transform move with it once the pending change
// is applied; refreshing every light (the light colour flags changed) copies a record a reader
// still holds before changing it.
TEST_F(LightHalosAndFlares, TransformChangesMoveTheEntriesAndRefreshCopiesASharedRecord)
{
    Transform& transform = *owner->QueryComponent<Transform>();
    transform.SetPosition(Vector3f(0, 0, 10));
    SharedLightData& made = lights.Make(kLightPoint, Vector3f(0, 0, 0));
    made.drawHalo = true;
    made.flare = 77;
    lights.Register(made, transform.GetInstanceID());
    LightRegistry& registry = LightRegistry::Get();
    LightRegistry::Entry& entry = LastEntry();
    registry.UpdateHalosAndFlares(true, true);
    ASSERT_NE(FindHalo(*entry.light), nullptr);
    ASSERT_GE(entry.light->flareHandle, 0);
    EXPECT_EQ(FindHalo(*entry.light)->worldPosition, Vector3f(0, 0, 10));

    transform.SetPosition(Vector3f(0, 0, 30));
    registry.ApplyPendingTransformChange(*entry.light);
    EXPECT_EQ(entry.light->GetPosition(), Vector3f(0, 0, 30));
    EXPECT_EQ(FindHalo(*entry.light)->worldPosition, Vector3f(0, 0, 30));
    EXPECT_EQ(FlareManager::Get().GetFlare(entry.light->flareHandle).position, Vector3f(0, 0, 30));

    // A reader keeps the record; the refresh works on a copy with the halo and flare handles.
    SharedLightData* reader = entry.light;
    reader->AddRef();
    reader->hasCookie = true;
    reader->intensity = 2.0f;
    const ColorRGBAf staleColor = reader->finalColor;
    RefreshAllLights();
    ASSERT_NE(entry.light, reader);
    EXPECT_EQ(reader->GetRefCount(), 1);
    EXPECT_EQ(entry.light->GetRefCount(), 1);
    EXPECT_TRUE(reader->hasCookie);
    EXPECT_FALSE(entry.light->hasCookie);
    EXPECT_EQ(reader->finalColor.r, staleColor.r);
    EXPECT_NE(entry.light->finalColor.r, staleColor.r);
    EXPECT_EQ(entry.light->haloHandle, reader->haloHandle);
    EXPECT_EQ(entry.light->flareHandle, reader->flareHandle);
    reader->Release();
}
} // namespace

