// Light probe volumes: the automatic and custom grid resolutions, the records published
// without light probes, and a refresh that fills the volume textures from the scene's probes
// and makes its real-time textures once real-time lightmaps come on.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "camera/lighting/LightingServices.h"
#include "camera/lod/LODGroupManager.h"
#include "camera/renderloops/LightProbeContext.h"
#include "camera/renderloops/RenderNodeBatcher.h"
#include "camera/settings/GraphicsSettings.h"
#include "core/callbacks/GlobalCallbacks.h"
#include "core/jobs/JobSystem.h"
#include "core/math/Quaternionf.h"
#include "gfx/GfxTestSupport.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/device/BuiltinShaderParamNames.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/instancing/RenderNode.h"
#include "graphics/formats/TextureFormat.h"
#include "graphics/mesh/Mesh.h"
#include "graphics/renderer/MeshFilter.h"
#include "graphics/renderer/Renderer.h"
#include "graphics/scene/CameraServices.h"
#include "graphics/textures/BuiltinTextures.h"
#include "graphics/textures/Texture3D.h"
#include "lighting/ProbeGridMesh.h"
#include "lighting/probes/LightProbes.h"
#include "lighting/probes/ProbeVolumes.h"
#include "lighting/settings/LightmapSettings.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/gameobject/GameObject.h"
#include "objects/managers/GameManager.h"
#include "objects/transform/Transform.h"

namespace
{
TEST(ProbeVolumeResolution, AutomaticAxesTakeTheNearerPowerOfTwo)
{
    const struct
    {
        Vector3f size;
        float density;
        int32_t expected[3];
    } cases[] = {
        {Vector3f(10, 3, 0.2f), 0.5f, {4, 2, 1}},   // 5 -> 4, 1.5 -> 2, 0.1 -> 1
        {Vector3f(6, 12, 3), 1.0f, {8, 16, 4}},     // ties go up
        {Vector3f(5, 40, 1000), 4.0f, {4, 32, 1024}}, // density clamped to 1
        {Vector3f(100, 1, 0), 0.001f, {1, 1, 1}},   // density clamped to 0.01
    };
    for (const auto& entry : cases)
    {
        int32_t out[3];
        ComputeAutomaticProbeVolumeResolution(entry.size, entry.density, out);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(out[k], entry.expected[k]) << "axis " << k << " of size " << entry.size.x << ", " << entry.size.y << ", "
                                                 << entry.size.z;
    }
}

TEST(ProbeVolumeResolution, CustomBoxesAndResolutionsAreCappedAt32)
{
    ProbeVolume automatic;
    automatic.boundingBoxMode = kProbeVolumeBoxCustom;
    automatic.customSize = Vector3f(10, 3, 0.2f);
    automatic.probeDensity = 0.5f;
    UpdateProbeVolumeBoxAndResolution(automatic);
    EXPECT_EQ(automatic.resolution[0], 4);
    EXPECT_EQ(automatic.resolution[1], 2);
    EXPECT_EQ(automatic.resolution[2], 1);
    EXPECT_EQ(automatic.box.extent.x, 5.0f);

    ProbeVolume custom;
    custom.boundingBoxMode = kProbeVolumeBoxCustom;
    custom.customSize = Vector3f(1, 1, 1);
    custom.resolutionMode = 1;
    custom.customResolution[0] = 40;
    custom.customResolution[1] = 3;
    custom.customResolution[2] = 0;
    UpdateProbeVolumeBoxAndResolution(custom);
    EXPECT_EQ(custom.resolution[0], 32);
    EXPECT_EQ(custom.resolution[1], 3);
    EXPECT_EQ(custom.resolution[2], 1);
    custom.dirty = 0;
    UpdateProbeVolumeBoxAndResolution(custom);
    EXPECT_EQ(custom.dirty, 0) << "an unchanged clamped grid is not a change";
    custom.customOrigin = Vector3f(0, 2, 0);
    UpdateProbeVolumeBoxAndResolution(custom);
    EXPECT_EQ(custom.dirty, 1) << "a moved box is";
}

// Volumes need one of the accepting renderers, volume textures and a four-float format; the
// SH vectors' order follows which of the two float formats the device has.
TEST(ProbeVolumeDevice, SupportDependsOnTheRendererAndTheFloatFormats)
{
    const struct
    {
        int32_t renderer;
        bool volumeTextures;
        bool argbFloat;
        bool rgbaFloat;
        bool supported;
    } cases[] = {
        {kGfxRendererOpenGLCore, true, true, false, true},
        {kGfxRendererMetal, true, false, true, true},
        {2, true, true, true, true},
        {kGfxRendererOpenGLES3x, true, true, true, false},
        {kGfxRendererNull, true, true, true, false},
        {kGfxRendererOpenGLCore, false, true, true, false},
        {kGfxRendererOpenGLCore, true, false, false, false},
    };
    const GraphicsCaps saved = GetGraphicsCaps();
    for (const auto& c : cases)
    {
        ScopedMainRecordingDevice device{GfxDeviceRenderer(c.renderer)};
        GetGraphicsCaps().has3DTextures = c.volumeTextures;
        GetGraphicsCaps().textureFormatSupported[kTexFormatARGBFloat] = c.argbFloat;
        GetGraphicsCaps().textureFormatSupported[kTexFormatRGBAFloat] = c.rgbaFloat;
        EXPECT_EQ(ProbeVolumesSupported(), c.supported) << "renderer " << c.renderer << " volume " << c.volumeTextures
                                                        << " formats " << c.argbFloat << c.rgbaFloat;
        GetGraphicsCaps() = saved;
    }

    SphericalHarmonicsL2 sh;
    for (int i = 0; i < 27; ++i)
        sh.sh[i] = float(i);
    for (const bool argb : {true, false})
    {
        GetGraphicsCaps().textureFormatSupported[kTexFormatARGBFloat] = argb;
        Vector4f vectors[3];
        ConvertSHForVolume(sh, vectors);
        for (int k = 0; k < 3; ++k)
        {
            const float c0 = float(9 * k), c1 = c0 + 1, c2 = c0 + 2, c3 = c0 + 3, c6 = c0 + 6;
            const Vector4f expected = argb ? Vector4f(c3, c1, c2, c0 - c6) : Vector4f(c0 - c6, c3, c1, c2);
            EXPECT_EQ(vectors[k], expected) << "channel " << k << (argb ? " with" : " without") << " the ARGB float format";
        }
    }
    GetGraphicsCaps() = saved;
}

// Probe volumes need a device with volume textures and a tier that enables them.
class ProbeVolumeWorld : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Device = std::make_unique<ScopedMainRecordingDevice>(kGfxRendererOpenGLCore);
        m_SavedCaps = std::make_unique<GraphicsCaps>(GetGraphicsCaps());
        GetGraphicsCaps().has3DTextures = true;
        GetGraphicsCaps().textureFormatSupported[kTexFormatARGBFloat] = true;
        GetGraphicsCaps().shaderHardwareTier = 0;
        ASSERT_NE(ProbeVolumeManager::Get(), nullptr);
        m_Graphics = Make<GraphicsSettings>();
        TierGraphicsSettings tier = m_Graphics->GetTierSettings(0);
        tier.enableLPPV = true;
        m_Graphics->SetTierSettings(0, tier);
        SetGameManagerByIndex(kGraphicsSettingsIndex, m_Graphics);
        m_Lightmaps = Make<LightmapSettings>();
        SetGameManagerByIndex(kLightmapSettingsIndex, m_Lightmaps);
    }
    void TearDown() override
    {
        ProbeVolumeManager& manager = *ProbeVolumeManager::Get();
        for (ProbeVolume* volume : std::vector<ProbeVolume*>(manager.GetVolumes().begin(), manager.GetVolumes().end()))
        {
            for (int32_t id : volume->textures)
                if (Texture3D* texture = dynamic_instanceID_cast<Texture3D>(id))
                    DestroySingleObject(texture);
            manager.RemoveVolume(*volume);
        }
        SetGameManagerByIndex(kGraphicsSettingsIndex, nullptr);
        SetGameManagerByIndex(kLightmapSettingsIndex, nullptr);
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroySingleObject(*it);
        GetGraphicsCaps() = *m_SavedCaps;
        m_Device.reset();
    }

    template<class T>
    T* Make()
    {
        T* made = static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemTest, kCreateObjectDefault));
        m_Objects.push_back(made);
        return made;
    }

    // Probes on a grid of cubes x cubes x cubes cubes from (0,0,0) to (2,2,2); probe p holds
    // 0.1 i + spread p as coefficient i (with no spread all probes hold the same).
    LightProbes& AddSceneProbes(int cubes = 1, float spread = 0.0f)
    {
        LightProbes& probes = *Make<LightProbes>();
        EXPECT_TRUE(probetest::MakeGridProbes(cubes, cubes, cubes, 2.0f / float(cubes), probes.GetWritableData()));
        probes.GetWritableBakedCoefficients().resize_initialized(probes.GetData().m_Positions.size());
        float offset = 0.0f;
        for (SphericalHarmonicsL2& sh : probes.GetWritableBakedCoefficients())
        {
            for (int i = 0; i < 27; ++i)
                sh.sh[i] = 0.1f * float(i) + offset;
            offset += spread;
        }
        m_Lightmaps->SetLightProbesInstanceID(probes.GetInstanceID());
        return probes;
    }

    static Vector4f Texel(const Texture3D& texture, int32_t index)
    {
        const float* texel = reinterpret_cast<const float*>(texture.GetData()) + size_t(index) * 4;
        return Vector4f(texel[0], texel[1], texel[2], texel[3]);
    }

    // Volumes live in the fixture: the manager still lists them at tear-down.
    ProbeVolume& NewVolume()
    {
        m_Volumes.push_back(std::make_unique<ProbeVolume>());
        return *m_Volumes.back();
    }

    // A custom cube box of the edge around the probes' centre (1, 1, 1), with the same custom
    // resolution on each axis, added to the manager.
    ProbeVolume& AddCustomVolume(float edge, int32_t resolution, int32_t refreshMode)
    {
        ProbeVolume& volume = NewVolume();
        volume.boundingBoxMode = kProbeVolumeBoxCustom;
        volume.customSize = Vector3f(edge, edge, edge);
        volume.customOrigin = Vector3f(1, 1, 1);
        volume.resolutionMode = 1;
        volume.customResolution[0] = volume.customResolution[1] = volume.customResolution[2] = resolution;
        volume.refreshMode = refreshMode;
        ProbeVolumeManager::Get()->AddVolume(volume);
        return volume;
    }

    std::unique_ptr<ScopedMainRecordingDevice> m_Device;
    std::vector<std::unique_ptr<ProbeVolume>> m_Volumes;
    std::unique_ptr<GraphicsCaps> m_SavedCaps;
    GraphicsSettings* m_Graphics = nullptr;
    LightmapSettings* m_Lightmaps = nullptr;
    std::vector<Object*> m_Objects;
};

TEST_F(ProbeVolumeWorld, WithoutLightProbesVolumesStillPublishDefaultRecords)
{
    ProbeVolumeManager& manager = *ProbeVolumeManager::Get();
    ProbeVolume& first = NewVolume();
    ProbeVolume& second = NewVolume();
    second.boundingBoxMode = kProbeVolumeBoxCustom;
    second.customSize = Vector3f(4, 4, 4);
    manager.AddVolume(first);
    manager.AddVolume(second);
    manager.Update();
    EXPECT_FALSE(manager.IsEnabled());
    ASSERT_EQ(manager.GetGpuData().size(), 2u);
    EXPECT_EQ(first.volumeIndex, 0);
    EXPECT_EQ(second.volumeIndex, 1);
    const int32_t fallback = GetBuiltinDefaultTextureID(kTexDim3D).m_ID;
    for (const ProbeVolumeGpuData& data : manager.GetGpuData())
    {
        EXPECT_EQ(data.combinedTextureID, fallback);
        EXPECT_EQ(data.realtimeTextureID, fallback);
        EXPECT_EQ(data.texelWidth, 1.0f);
        EXPECT_EQ(data.extents.x, INFINITY);
        EXPECT_TRUE(data.localSpace);
    }
    for (int32_t id : second.textures)
        EXPECT_EQ(id, 0);
    EXPECT_EQ(second.dirty, 1) << "not refreshed";
}

TEST_F(ProbeVolumeWorld, RefreshFillsTheTexturesAndAddsRealtimeOnesWhenTheyComeIntoUse)
{
    AddSceneProbes();
    ProbeVolumeManager& manager = *ProbeVolumeManager::Get();
    ProbeVolume& volume = AddCustomVolume(2.0f, 2, kProbeVolumeRefreshViaScripting);

    manager.Update();
    ASSERT_TRUE(manager.IsEnabled());
    EXPECT_EQ(volume.dirty, 0);
    EXPECT_EQ(volume.textures[2], 0);
    EXPECT_EQ(volume.textures[3], 0);
    const Texture3D* combined = dynamic_instanceID_cast<Texture3D>(volume.textures[volume.currentBuffer]);
    ASSERT_NE(combined, nullptr);
    EXPECT_STREQ(combined->GetName(), "LPPV_CombinedSHCoefficients");
    EXPECT_EQ(combined->GetDataWidth(), 8);
    EXPECT_EQ(combined->GetDepth(), 2);
    ASSERT_EQ(manager.GetGpuData().size(), 1u);
    const ProbeVolumeGpuData& record = manager.GetGpuData()[0];
    EXPECT_EQ(record.combinedTextureID, combined->GetTextureID().m_ID);
    EXPECT_FLOAT_EQ(record.texelWidth, 1.0f / 8.0f);
    EXPECT_FLOAT_EQ(record.extents.x, 2.0f) << "the outer probes lie on the box's faces";

    // Every probe holds the same coefficients, so every cell does: red (c3, c1, c2, c0 - c6),
    // then green, then blue, then full occlusion; cell (1, 0, 1) in run s is texel
    // 1 + 2s + 4*2*0 + 4*2*2*1.
    for (int run = 0; run < 3; ++run)
    {
        const float base = 0.9f * float(run);
        const Vector4f texel = Texel(*combined, 1 + 2 * run + 16);
        EXPECT_NEAR(texel.x, base + 0.3f, 1e-5f) << "run " << run;
        EXPECT_NEAR(texel.y, base + 0.1f, 1e-5f) << "run " << run;
        EXPECT_NEAR(texel.z, base + 0.2f, 1e-5f) << "run " << run;
        EXPECT_NEAR(texel.w, -0.6f, 1e-5f) << "run " << run;
    }
    const Vector4f occlusion = Texel(*combined, 1 + 6 + 16);
    EXPECT_EQ(occlusion.x + occlusion.y + occlusion.z + occlusion.w, 4.0f);

    // Refresh mode 2 does not refill an unchanged volume.
    const int32_t buffer = volume.currentBuffer;
    manager.Update();
    EXPECT_EQ(volume.currentBuffer, buffer);

    // Real-time lightmaps on (with a LOD group in the registry): the next frame makes the
    // real-time pair, although the volume is not dirty.
    m_Lightmaps->GetWritableGISettings().m_EnableRealtimeLightmaps = 1;
    const bool startedLODs = GetLODGroupManager() == nullptr;
    if (startedLODs)
        InitializeLODGroupManager();
    struct OneLOD : LODGroupSource
    {
        Object* GetContextObject() override { return nullptr; }
        int32_t GetFadeMode() const override { return 0; }
        bool GetAnimateCrossFading() const override { return false; }
        int32_t GetLODCount() const override { return 1; }
        float GetScreenRelativeTransitionHeight(int32_t) const override { return 0.1f; }
        float GetFadeTransitionWidth(int32_t) const override { return 0.0f; }
        int32_t GetRendererCount(int32_t) const override { return 1; }
    } group;
    EXPECT_FALSE(RealtimeProbeVolumesInUse()) << "only the reserved LOD entry";
    GetLODGroupManager()->AddLODGroup(group, Vector3f(0, 0, 0), 1.0f);
    EXPECT_TRUE(RealtimeProbeVolumesInUse());
    manager.Update();
    EXPECT_NE(volume.currentBuffer, buffer);
    EXPECT_NE(volume.textures[2], 0);
    EXPECT_NE(volume.textures[3], 0);
    const Texture3D* realtime = dynamic_instanceID_cast<Texture3D>(volume.textures[2 + volume.currentBuffer]);
    ASSERT_NE(realtime, nullptr);
    EXPECT_STREQ(realtime->GetName(), "LPPV_RealtimeSHCoefficients");
    EXPECT_EQ(manager.GetGpuData()[0].realtimeTextureID, realtime->GetTextureID().m_ID);
    // No real-time coefficients are attached: the real-time SH is zero.
    EXPECT_EQ(Texel(*realtime, 16).x, 0.0f);
    if (startedLODs)
        CleanupLODGroupManager();
}

// Without a qualifying renderer with a size, an automatic box is a unit cube: in local mode
// around the volume object's origin, in world mode around the first transform, depth first,
// to end its subtree. A probe-volume renderer without bounds adds nothing.
TEST_F(ProbeVolumeWorld, AnEmptyAutomaticBoxIsAUnitCube)
{
    GameObject* root = CreateGameObjectWithComponents("Volume Root", true, {"Transform", "MeshRenderer"});
    GameObject* first = CreateGameObjectWithComponents("First", true, {"Transform"});
    GameObject* leaf = CreateGameObjectWithComponents("Leaf", true, {"Transform"});
    GameObject* second = CreateGameObjectWithComponents("Second", true, {"Transform"});
    root->QueryComponent<Renderer>()->SetLightProbeUsage(kLightProbeUsageProxyVolume);
    Transform& rootTransform = *root->QueryComponent<Transform>();
    rootTransform.SetPosition(Vector3f(10, 0, 0));
    first->QueryComponent<Transform>()->SetParent(&rootTransform);
    leaf->QueryComponent<Transform>()->SetParent(first->QueryComponent<Transform>());
    second->QueryComponent<Transform>()->SetParent(&rootTransform);
    leaf->QueryComponent<Transform>()->SetPosition(Vector3f(10, 3, -2));
    second->QueryComponent<Transform>()->SetPosition(Vector3f(-7, 0, 0));

    const struct
    {
        int32_t mode;
        Vector3f center;
    } cases[] = {
        {kProbeVolumeBoxAutomaticLocal, Vector3f(0, 0, 0)},
        {kProbeVolumeBoxAutomaticWorld, Vector3f(10, 3, -2)},
    };
    for (const auto& c : cases)
    {
        ProbeVolume volume;
        volume.gameObject = root;
        volume.boundingBoxMode = c.mode;
        UpdateProbeVolumeBoxAndResolution(volume);
        EXPECT_EQ(volume.box.center, c.center) << "mode " << c.mode;
        EXPECT_EQ(volume.box.extent, Vector3f(0.5f, 0.5f, 0.5f)) << "mode " << c.mode;
    }
    DestroyObjectChecked(second);
    DestroyObjectChecked(leaf);
    DestroyObjectChecked(first);
    DestroyObjectChecked(root);
}

// The automatic boxes hold the volume hierarchy's probe-volume renderers only: in world mode
// their world bounds, in local mode those bounds' corners in the volume object's space.
TEST_F(ProbeVolumeWorld, AutomaticBoxesHoldTheHierarchysVolumeRenderers)
{
    Mesh* mesh = Make<Mesh>();
    const Vector3f positions[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh->SetVertices(positions, 3);
    mesh->SetLocalAABB(AABB(Vector3f(0, 0, 0), Vector3f(1, 2, 3)));
    mesh->AwakeAfterLoad(kDidLoadFromDisk);
    // The root at (10, 0, 0) turned a quarter about y; its child 2 ahead of it, at (12, 0, 0),
    // so its world bounds have extents (3, 2, 1). A second child away from it does not sample
    // a volume.
    GameObject* root = CreateGameObjectWithComponents("Volume Root", true, {"Transform"});
    GameObject* sampled = CreateGameObjectWithComponents("Sampled", true, {"Transform", "MeshFilter", "MeshRenderer"});
    GameObject* other = CreateGameObjectWithComponents("Other", true, {"Transform", "MeshFilter", "MeshRenderer"});
    Transform& rootTransform = root->GetTransform();
    rootTransform.SetPositionAndRotation(Vector3f(10, 0, 0), AxisAngleToQuaternion(Vector3f(0, 1, 0), float(M_PI) / 2.0f));
    for (GameObject* child : {sampled, other})
    {
        child->GetTransform().SetParent(&rootTransform, kLocalPositionStays);
        child->QueryComponent<MeshFilter>()->SetSharedMesh(mesh->GetInstanceID());
    }
    sampled->GetTransform().SetLocalPosition(Vector3f(0, 0, 2));
    other->GetTransform().SetLocalPosition(Vector3f(0, 50, 0));
    sampled->QueryComponent<Renderer>()->SetLightProbeUsage(kLightProbeUsageProxyVolume);

    const struct
    {
        int32_t mode;
        Vector3f center;
        Vector3f extents;
    } cases[] = {
        {kProbeVolumeBoxAutomaticWorld, Vector3f(12, 0, 0), Vector3f(3, 2, 1)},
        {kProbeVolumeBoxAutomaticLocal, Vector3f(0, 0, 2), Vector3f(1, 2, 3)},
    };
    for (const auto& c : cases)
    {
        ProbeVolume volume;
        volume.gameObject = root;
        volume.boundingBoxMode = c.mode;
        UpdateProbeVolumeBoxAndResolution(volume);
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_NEAR(volume.box.center[k], c.center[k], 1e-4f) << "mode " << c.mode << " axis " << k;
            EXPECT_NEAR(volume.box.extent[k], c.extents[k], 1e-4f) << "mode " << c.mode << " axis " << k;
        }
    }
    DestroyObjectChecked(other);
    DestroyObjectChecked(sampled);
    DestroyObjectChecked(root);
}

// The occlusion run holds each shadow-mask channel's interpolated occlusion (1 where no probe
// names the channel), in channel order on a device with the ARGB float format and turned to
// (3, 0, 1, 2) on one without it.
TEST_F(ProbeVolumeWorld, TheOcclusionRunFollowsTheDevicesFloatFormat)
{
    LightProbes& probes = AddSceneProbes();
    probes.GetWritableBakedLightOcclusion().resize_initialized(probes.GetData().m_Positions.size());
    for (LightProbeOcclusion& occlusion : probes.GetWritableBakedLightOcclusion())
    {
        occlusion.m_ProbeOcclusionLightIndex[0] = 0;
        occlusion.m_Occlusion[0] = 0.25f;
        occlusion.m_OcclusionMaskChannel[0] = 1;
    }
    ProbeVolumeManager& manager = *ProbeVolumeManager::Get();
    ProbeVolume& volume = AddCustomVolume(2.0f, 2, kProbeVolumeRefreshEveryFrame);
    const struct
    {
        bool argbFloat;
        Vector4f expected;
    } cases[] = {
        {true, Vector4f(1.0f, 0.25f, 1.0f, 1.0f)},
        {false, Vector4f(1.0f, 1.0f, 0.25f, 1.0f)},
    };
    for (const auto& c : cases)
    {
        GetGraphicsCaps().textureFormatSupported[kTexFormatARGBFloat] = c.argbFloat;
        GetGraphicsCaps().textureFormatSupported[kTexFormatRGBAFloat] = true;
        manager.Update();
        ASSERT_TRUE(manager.IsEnabled());
        const Texture3D* combined = dynamic_instanceID_cast<Texture3D>(volume.textures[volume.currentBuffer]);
        ASSERT_NE(combined, nullptr);
        // Cell (1, 0, 1)'s occlusion texel: 1 + 2 * 3 + 4 * 2 * 2 * 1.
        const Vector4f texel = Texel(*combined, 1 + 6 + 16);
        EXPECT_NEAR(texel.x, c.expected.x, 1e-5f) << c.argbFloat;
        EXPECT_NEAR(texel.y, c.expected.y, 1e-5f) << c.argbFloat;
        EXPECT_NEAR(texel.z, c.expected.z, 1e-5f) << c.argbFloat;
        EXPECT_NEAR(texel.w, c.expected.w, 1e-5f) << c.argbFloat;
    }
}

// The fill splits a volume's cells into jobs of 64; on the job system's workers it gives the
// same texels as run in order on this thread (each job starts its walk from the same cell).
TEST_F(ProbeVolumeWorld, ARendererOnAVolumesObjectDrawsWithThatVolumesRecord)
{
    AddSceneProbes();
    ProbeVolumeManager& manager = *ProbeVolumeManager::Get();
    GameObject* object = CreateGameObjectWithComponents("Volume Owner", true, {"Transform", "MeshFilter", "MeshRenderer"});
    Renderer& renderer = *object->QueryComponent<Renderer>();
    renderer.SetLightProbeUsage(kLightProbeUsageProxyVolume);
    ProbeVolume& other = AddCustomVolume(4.0f, 1, kProbeVolumeRefreshViaScripting);
    ProbeVolume& volume = AddCustomVolume(2.0f, 2, kProbeVolumeRefreshAutomatic);
    volume.gameObject = object;
    manager.Update();
    ASSERT_TRUE(manager.IsEnabled());

    // The node set-up finds the second volume; the loop's probe context holds the frame's
    // records and applies that one's texture and box for the node.
    RenderNode node;
    node.lightProbeProxyVolumeIndex = GetCameraServices().GetRendererLightProbeVolumeIndex(renderer);
    EXPECT_EQ(node.lightProbeProxyVolumeIndex, 1);
    LightProbeContext context;
    GetLightingServices().GetLightProbeVolumes(context.volumes);
    ASSERT_EQ(context.volumes.size(), 2u);
    RenderNodeBatcher batcher(GetGfxDevice(), nullptr, &node, true, false);
    LightProbeVolumeState state;
    ResetLightProbeVolumeState(state, batcher);
    SetupRenderNodeProbeVolume(state, context, node, kProbeModeBaked);
    EXPECT_EQ(state.volumeIndex, 1);
    const Texture3D* combined = dynamic_instanceID_cast<Texture3D>(volume.textures[volume.currentBuffer]);
    ASSERT_NE(combined, nullptr);
    int32_t shSlot = -1;
    ASSERT_TRUE(FindBuiltinTexEnvParam("tolva_ProbeVolumeSH", &shSlot));
    EXPECT_EQ(GetGfxDevice().GetBuiltinParamValues().texEnvs[shSlot].values[0], combined->GetTextureID().m_ID);
    int32_t sizeSlot = -1;
    ASSERT_TRUE(FindBuiltinVectorParam("tolva_ProbeVolumeSizeInv", &sizeSlot));
    EXPECT_FLOAT_EQ(GetGfxDevice().GetBuiltinParamValues().vectors[sizeSlot].x, 0.5f / manager.GetGpuData()[1].extents.x);

    // A change of the scene's light probes makes only the automatically refreshed volume dirty.
    ASSERT_EQ(volume.dirty, 0);
    ASSERT_EQ(other.dirty, 0);
    GlobalCallbacks::Get().lightProbesChanged.Invoke();
    EXPECT_EQ(volume.dirty, 1);
    EXPECT_EQ(other.dirty, 0);
    volume.gameObject = nullptr;
    DestroyObjectChecked(object);
}

TEST_F(ProbeVolumeWorld, TheFillGivesTheSameTexelsOnTheJobSystemsWorkers)
{
    AddSceneProbes(3, 0.01f);
    ProbeVolumeManager& manager = *ProbeVolumeManager::Get();
    // Larger than the probes' grid, so that cells outside it are filled too; 512 jobs, enough
    // that the workers take some while this thread runs others.
    ProbeVolume& volume = AddCustomVolume(3.0f, 32, kProbeVolumeRefreshEveryFrame);

    ASSERT_EQ(GetJobQueue(), nullptr);
    manager.Update();
    const Texture3D* inOrder = dynamic_instanceID_cast<Texture3D>(volume.textures[volume.currentBuffer]);
    ASSERT_NE(inOrder, nullptr);
    const int32_t texels = inOrder->GetDataWidth() * inOrder->GetDataHeight() * inOrder->GetDepth();
    ASSERT_EQ(texels, 4 * 32 * 32 * 32);
    std::vector<Vector4f> expected;
    for (int32_t i = 0; i < texels; ++i)
        expected.push_back(Texel(*inOrder, i));
    EXPECT_NE(expected[0].x, expected[size_t(texels) - 1].x) << "the cells differ";

    CreateMainJobQueue("Tolva Job System", "Worker Thread", 3);
    ASSERT_GT(GetJobWorkerThreadCount(), 0);
    const int32_t buffer = volume.currentBuffer;
    manager.Update();
    ShutdownJobSystem();
    CleanupJobSystem();
    ASSERT_NE(volume.currentBuffer, buffer) << "refilled into the other texture";
    const Texture3D* onWorkers = dynamic_instanceID_cast<Texture3D>(volume.textures[volume.currentBuffer]);
    ASSERT_NE(onWorkers, nullptr);
    ASSERT_NE(onWorkers, inOrder);
    for (int32_t i = 0; i < texels; ++i)
    {
        const Vector4f texel = Texel(*onWorkers, i);
        ASSERT_TRUE(texel.x == expected[size_t(i)].x && texel.y == expected[size_t(i)].y &&
                    texel.z == expected[size_t(i)].z && texel.w == expected[size_t(i)].w)
            << "texel " << i;
    }
}
} // namespace
