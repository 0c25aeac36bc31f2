/*
 * Checks the halo manager: how it hands out handles, fades halos near the camera, splits their
 * geometry into jobs, filters them and draws them for mono and stereo cameras. The fixture sets up
 * the job system, the halo shader, the graphics settings and a current camera, all of which must
 * be in place before a render. Tests add halos to the global manager, render, and then read the
 * recorded device calls and the vertices of the last released chunk. Because manager, settings
 * slot and current camera are shared state, the destructor undoes each of them.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "../imagefilters/ImageFilterTestSupport.h"
#include "camera/culling/CullResults.h"
#include "camera/halos/HaloManager.h"
#include "camera/rendermanager/RenderManager.h"
#include "camera/settings/GraphicsSettings.h"
#include "core/jobs/JobSystem.h"
#include "objects/modules/ModuleInterfaces.h"

namespace imagefiltertest
{
namespace
{
class HaloTest : public ImageFilterWorld
{
protected:
    HaloTest()
    {
        // The halo geometry jobs run on the job queue's workers.
        if (GetJobQueue() == nullptr)
        {
            InitializeJobSystem();
            // Remembers who started the job system, so that the destructor leaves one alone that
            // was already running.
            ownsJobSystem = true;
        }
        manager = GetHaloManager();
        haloShader = AddNamedShader("Hidden/Internal-Halo", 1);
        settings = static_cast<GraphicsSettings*>(
            Object::Produce(TypeOf<GraphicsSettings>(), TypeOf<GraphicsSettings>(), 0, kMemTest, kCreateObjectDefault));
        made.push_back(settings->GetInstanceID());
        settings->GetBuiltinShaderSettings(kBuiltinShaderLightHalo).m_Shader.SetInstanceID(haloShader->GetInstanceID());
        SetGameManagerByIndex(kGraphicsSettingsIndex, settings);
        camera = MakeObject("Camera", {"Transform", "Camera"})->QueryComponent<Camera>();
        // RenderHalos takes no camera argument. The tests steer it through the current camera set
        // here, whose culling mask and stereo state decide what is drawn.
        GetRenderManager()->SetCurrentCamera(camera);
    }
    ~HaloTest() override
    {
        // The global pointers are cleared before the base class destructor runs, so they don't
        // outlast the objects of this test.
        GetRenderManager()->SetCurrentCamera(nullptr);
        SetGameManagerByIndex(kGraphicsSettingsIndex, nullptr);
        // Each deletion changes the list, so the front handle is read afresh every time instead of
        // iterating over it.
        while (manager != nullptr && !manager->GetHalos().empty())
            manager->DeleteHalo(manager->GetHalos().front().handle);
        if (ownsJobSystem)
            CleanupJobSystem();
    }
    // A halo at a view-space depth (the view is the identity).
    Halo& AddHaloAt(float z, float size = 1.0f, int32_t layerMask = 1)
    {
        Halo& halo = *manager->FindHalo(manager->AddHalo());
        halo.worldPosition = Vector3f(0.0f, 0.0f, z);
        halo.size = size;
        halo.layerMask = layerMask;
        halo.color = ColorRGBA32(200, 100, 50, 255);
        return halo;
    }
    size_t JobCountOfLastSchedule()
    {
        std::string arguments;
        // Later calls overwrite earlier ones, which leaves the arguments of the last schedule.
        for (const GfxRecordedCall& call : Device().GetCalls())
            if (call.name == "ScheduleDynamicGeometryJobs")
                arguments = call.arguments;
        // function, scheduled, user data, instructions, count, mode, chunk
        size_t at = 0;
        // Skipping four commas puts the position at the fifth argument, the count, and stoul stops
        // at the comma after it. If nothing was scheduled the string is empty, find returns npos,
        // adding 1 wraps to 0, and stoul throws, which fails the test.
        for (int comma = 0; comma < 4; ++comma)
            at = arguments.find(',', at) + 1;
        return size_t(std::stoul(arguments.substr(at)));
    }
    std::vector<HaloVertex> DrawnVertices()
    {
        const std::vector<uint8_t>& bytes = Device().GetLastReleasedChunkVertices();
        std::vector<HaloVertex> out(bytes.size() / sizeof(HaloVertex));
        std::memcpy(out.data(), bytes.data(), out.size() * sizeof(HaloVertex));
        return out;
    }

    bool ownsJobSystem = false;
    HaloManager* manager = nullptr;
    Shader* haloShader = nullptr;
    GraphicsSettings* settings = nullptr;
    Camera* camera = nullptr;
    CullResults results;
};
} // namespace

TEST_F(HaloTest, HandlesCountOnFromTheLastHalo)
{
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->AddHalo(), 1);
    EXPECT_EQ(manager->AddHalo(), 2);
    EXPECT_EQ(manager->AddHalo(), 3);
    // A new handle is the last halo's handle plus one. With 3 deleted the last is 2, so 3 is
    // handed out again; deleting 1 leaves 2 and 3, so the next is 4.
    manager->DeleteHalo(3);
    EXPECT_EQ(manager->AddHalo(), 3);
    manager->DeleteHalo(1);
    ASSERT_EQ(manager->GetHalos().size(), 2u);
    EXPECT_EQ(manager->GetHalos()[0].handle, 2) << "the later halos keep their order";
    EXPECT_EQ(manager->AddHalo(), 4);
    // An unknown handle is ignored and the list keeps its three halos.
    manager->DeleteHalo(99);
    EXPECT_EQ(manager->GetHalos().size(), 3u);
    const Halo& fresh = manager->GetHalos().back();
    EXPECT_EQ(fresh.size, 1.0f);
    EXPECT_EQ(fresh.layerMask, 1);
    EXPECT_EQ(fresh.color, ColorRGBA32(0, 0, 0, 255));
}

TEST_F(HaloTest, AHaloNearTheCameraFadesAndOneTooNearIsNotDrawn)
{
    const ColorRGBA32 colour(200, 100, 50, 255);
    // The fade runs from nothing at one size away to full at two sizes. At depth 6 with size 4 it
    // is (6 - 4) / 4 = 0.5, so red 200 becomes about 100 and alpha 255 about 128; the tolerance of
    // 1 allows for rounding.
    const ColorRGBA32 half = FadeHaloColor(colour, -1.5f * 4.0f, 4.0f);
    EXPECT_NEAR(half.r, 100, 1);
    EXPECT_NEAR(half.g, 50, 1);
    EXPECT_NEAR(half.a, 128, 1);
    EXPECT_EQ(FadeHaloColor(colour, -3.0f * 4.0f, 4.0f), colour);
    EXPECT_EQ(FadeHaloColor(colour, -2.0f * 4.0f, 4.0f), colour) << "at twice the size the glow is whole";

    // Depth 2 is nearer than the size of 4, so the halo is dropped before any job is scheduled.
    AddHaloAt(-0.5f * 4.0f, 4.0f);
    manager->RenderHalos(&results, context, Matrix4x4f());
    EXPECT_EQ(Device().CountCalls("DynamicVBO::DrawChunk"), 0u);
    EXPECT_EQ(Device().CountCalls("ScheduleDynamicGeometryJobs"), 0u);

    // The near halo is still in the list, so this render has to skip it and write the vertices of
    // the new one alone.
    AddHaloAt(-1.5f * 4.0f, 4.0f);
    manager->RenderHalos(&results, context, Matrix4x4f());
    EXPECT_EQ(Device().CountCalls("DynamicVBO::DrawChunk"), 1u);
    const std::vector<HaloVertex> vertices = DrawnVertices();
    ASSERT_EQ(vertices.size(), size_t(kHaloVertexCount)) << "only the farther halo";
    EXPECT_NEAR(vertices[0].color.r, 100, 1);
}

TEST_F(HaloTest, SixtyFiveHalosMakeTwoJobsAndOneDraw)
{
    for (int i = 0; i < 65; ++i)
        AddHaloAt(-10.0f);
    // The two jobs fill a single chunk, 65 halos of 21 vertices making 1365, which is why one draw
    // is enough. The doubled centres at the ends of each strip yield triangles without area where
    // one halo meets the next, so no stray triangle joins them.
    manager->RenderHalos(&results, context, Matrix4x4f());
    EXPECT_EQ(Device().CountCalls("ScheduleDynamicGeometryJobs"), 1u);
    EXPECT_EQ(JobCountOfLastSchedule(), 2u);
    EXPECT_EQ(Device().CountCalls("DynamicVBO::DrawChunk"), 1u);
    const std::vector<HaloVertex> vertices = DrawnVertices();
    EXPECT_EQ(vertices.size(), 1365u);

    // One halo's strip: the centre doubled at both ends and between the rim points, which go
    // round the octagon from the left back to the left.
    const HaloVertex* first = vertices.data();
    // View space looks down -z, so adding 0.333 brings the centre nearer to the camera than -10.
    EXPECT_EQ(first[0].position.z, -10.0f + 0.333f);
    EXPECT_EQ(first[1].position.x, 0.0f);
    // Rim points have the even indices 2 to 18: nine points for eight corners, because the left
    // one is repeated to close the ring.
    EXPECT_EQ(first[2].position.x, -1.0f);
    EXPECT_EQ(first[2].u, 0.0f);
    EXPECT_EQ(first[2].v, 0.5f);
    EXPECT_EQ(first[4].position.y, -1.0f);
    EXPECT_EQ(first[12].position.x, 1.0f);
    EXPECT_EQ(first[12].position.y, 1.0f);
    EXPECT_EQ(first[18].position.x, -1.0f);
    EXPECT_EQ(first[20].u, 0.5f);
    for (int i = 1; i < kHaloVertexCount; i += 2)
        EXPECT_EQ(first[i].position.z, -10.0f + 0.333f) << i;
}

TEST_F(HaloTest, TheCullingMaskAndAReplacementShaderSkipTheHalos)
{
    AddHaloAt(-10.0f, 1.0f, 1 << 4);
    // The halo's mask has bit 4 alone and the camera's mask has every bit but that one, so they
    // share none and the halo is skipped.
    camera->SetCullingMask(~(1u << 4));
    manager->RenderHalos(&results, context, Matrix4x4f());
    EXPECT_EQ(Device().CountCalls("DynamicVBO::DrawChunk"), 0u);

    camera->SetCullingMask(~0u);
    results.replacementShader = haloShader;
    EXPECT_FALSE(manager->HasHalosToRender(&results));
    manager->RenderHalos(&results, context, Matrix4x4f());
    EXPECT_EQ(Device().CountCalls("DynamicVBO::DrawChunk"), 0u);
    results.replacementShader = nullptr;

    // Null cull results are accepted and count as having no replacement shader.
    EXPECT_TRUE(manager->HasHalosToRender(nullptr));
    manager->RenderHalos(&results, context, Matrix4x4f());
    EXPECT_EQ(Device().CountCalls("DynamicVBO::DrawChunk"), 1u);
}

TEST_F(HaloTest, AStereoCameraBuildsItsHalosInWorldSpaceUnderTheEyesView)
{
    // The camera sits at the origin; the halo 10 units away along -z.
    struct ActiveStereoDevice : IVRDevice
    {
        bool IsActive() override { return true; }
    };
    struct Case
    {
        bool stereo;
        float centreZ; // the centre is pulled towards the camera in view space, pushed away in world space
        size_t viewMatrixCalls;
    };
    for (const Case& c : {Case{false, -10.0f + 0.333f, 2u}, Case{true, -10.0f - 0.333f, 0u}})
    {
        SCOPED_TRACE(c.stereo ? "stereo" : "mono");
        ActiveStereoDevice device;
        SetIVRDevice(c.stereo ? &device : nullptr);
        // Stops early if the device did not switch the camera's mode, since the expectations below
        // would then describe the wrong case.
        ASSERT_EQ(camera->GetStereoEnabled(), c.stereo);
        AddHaloAt(-10.0f);
        Device().ClearCalls();
        manager->RenderHalos(&results, context, Matrix4x4f());
        // The device is a local of this loop pass, so the global pointer has to be cleared before
        // it goes out of scope.
        SetIVRDevice(nullptr);
        const std::vector<HaloVertex> vertices = DrawnVertices();
        ASSERT_EQ(vertices.size(), size_t(kHaloVertexCount));
        EXPECT_NEAR(vertices[0].position.z, c.centreZ, 1e-5f);
        EXPECT_EQ(Device().CountCalls("SetViewMatrix"), c.viewMatrixCalls)
            << "only mono halos replace the view (and put it back)";
        // The manager keeps its halos between passes. Without this the second case would draw two
        // halos, 42 vertices instead of 21.
        manager->DeleteHalo(manager->GetHalos().front().handle);
    }
}

TEST_F(HaloTest, ASinglePassStereoDeviceDrawsTheHalosOncePerEyeAndKeepsItsEyes)
{
    // In front of the camera, which looks down +z in the world.
    AddHaloAt(1.5f * 4.0f, 4.0f);
    // Both eyes get the camera's own view, so the halo is in front of each. At 6 units with size 4
    // it is half faded but still drawn.
    for (int32_t eye = kCameraEyeLeft; eye <= kCameraEyeRight; ++eye)
        camera->SetStereoViewMatrix(eye, camera->GetWorldToCameraMatrix());
    struct Case
    {
        int32_t singlePass;
        size_t draws;
    };
    for (const Case& c : {Case{0, 1u}, Case{2, 2u}})
    {
        Device().ClearCalls();
        Device().SetSinglePassStereo(c.singlePass);
        // Drawing per eye has to change the active eyes, so they start as both here and are
        // compared afterwards; otherwise later draws would reach one eye.
        Device().SetStereoActiveEye(kStereoActiveEyeBoth);
        RenderHalosForCamera(&results, context, *camera);
        EXPECT_EQ(Device().CountCalls("DynamicVBO::DrawChunk"), c.draws) << c.singlePass;
        EXPECT_EQ(Device().GetStereoActiveEye(), kStereoActiveEyeBoth) << "the active eyes come back";
        // Turns single pass stereo off again, so the setting does not carry over past this case.
        Device().SetSinglePassStereo(0);
    }
}
} // namespace imagefiltertest
