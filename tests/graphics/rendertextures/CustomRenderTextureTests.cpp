/*
 * Checks custom render textures at two levels. The CustomRenderTextureZones tests call the free
 * functions that turn update zones into shader arrays, runs and slice ranges, and need no device.
 * The fixture tests make textures, drive the manager's frame step by hand with a frame number and
 * a time step, and then read counters, dependency sets, material properties or the calls recorded
 * by the device. Requests made on a texture take effect in the manager's next step, and a step
 * with an already used frame number is skipped unless forced, so the tests keep raising the
 * number.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ShaderObjectTestSupport.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/device/RenderSurface.h"
#include "gfx/recording/GfxDeviceRecording.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "graphics/rendertextures/CustomRenderTexture.h"
#include "graphics/rendertextures/CustomRenderTextureManager.h"
#include "graphics/rendertextures/RenderTargetTestSupport.h"
#include "player/plugins/NativePlugins.h"
#include "player/services/TextureServices.h"
#include "shaders/material/Material.h"
#include "shaders/shader/Shader.h"

namespace
{
// Depth is fixed at centre 0.5 and size 1, which in normalised space spans a whole volume. A pass
// of -1 stands for the pass the caller gives as default.
CustomRenderTextureUpdateZone Zone(float x, float y, float sx, float sy, int32_t pass = -1, bool swap = false)
{
    CustomRenderTextureUpdateZone zone;
    zone.center = Vector3f(x, y, 0.5f);
    zone.size = Vector3f(sx, sy, 1.0f);
    zone.passIndex = pass;
    zone.needSwap = swap;
    return zone;
}

// Reduces the runs to their zone counts for comparison with a plain list; a run's pass and swap
// flag have to be checked separately.
std::vector<int32_t> RunCounts(const CustomRenderTextureZoneArrays& arrays)
{
    std::vector<int32_t> counts;
    for (const auto& run : arrays.runs)
        counts.push_back(run.count);
    return counts;
}

// The recording device of the shader tests is also the textures' device, able to make
// render textures; the manager made by the class start is the one under test.
class CustomRenderTextureTest : public ShaderObjectTest
{
protected:
    // Order matters here: the device and the surface owner map are in place before any surface is
    // allocated, and the manager is renewed before a test can make a texture.
    CustomRenderTextureTest()
    {
        // Property names tell the zone arrays and the update's values apart.
        if (!IsPropertyNameRegistryCreated())
        {
            InitializePropertyNameRegistry();
            // Remembered so that the destructor cleans up only a registry made here, not one that
            // already existed.
            ownsPropertyNames = true;
        }
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.npotSupport = 2;
        caps.npotRenderTextureSupport = 2;
        caps.maxRenderTextureSize = 2048;
        caps.hasRenderToCubemap = true;
        caps.hasRenderTo3D = true;
        caps.has3DTextures = true;
        EnableEveryRenderTextureFormat(caps);
        SetTextureDevice(&Device());
        CreateRenderSurfaceOwnerMap();
        RenderSurfaceBase* color = Device().AllocRenderSurface(true);
        RenderSurfaceBase* depth = Device().AllocRenderSurface(false);
        // 640 by 480 matches no texture size used in these tests, so a viewport or size taken from
        // the back buffer cannot pass for a texture's own.
        color->width = depth->width = 640;
        color->height = depth->height = 480;
        Device().SetBackBufferColorDepthSurface(color, depth);
        Device().DeallocRenderSurface(color);
        Device().DeallocRenderSurface(depth);
        // A fresh manager per test: frame numbers start again.
        DestroyCustomRenderTextureManager();
        CreateCustomRenderTextureManager();
        manager = GetCustomRenderTextureManager();
        MakeErrorShader();
    }
    // Undoes the setup in reverse: textures go while their manager, owner map and device still
    // exist. The active target is reset first so that no texture is destroyed while it is being
    // rendered to. An empty manager is put back for whatever runs next, and the base class, which
    // provides Device(), is torn down after this body.
    ~CustomRenderTextureTest() override
    {
        RenderTexture::SetActive(nullptr);
        for (Object* object : textures)
            DestroySingleObject(object);
        DestroyCustomRenderTextureManager();
        CreateCustomRenderTextureManager();
        ReleaseRenderSurfaceOwnerMap();
        SetTextureDevice(nullptr);
        if (ownsPropertyNames)
            CleanupPropertyNameRegistry();
    }
    // The returned texture is already known to the manager, so a test only has to call Update.
    // Size is set before the awake call; other settings are changed by the tests afterwards,
    // before the first frame step creates the surface. The fixture destroys the texture at the
    // end.
    CustomRenderTexture* MakeTexture(const char* name, int32_t width = 64, int32_t height = 64)
    {
        CustomRenderTexture* texture = static_cast<CustomRenderTexture*>(Object::Produce(
            TypeOf<CustomRenderTexture>(), TypeOf<CustomRenderTexture>(), 0, kMemTest, kCreateObjectDefault));
        texture->Reset();
        texture->SetName(name);
        texture->SetWidth(width);
        texture->SetHeight(height);
        texture->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        textures.push_back(texture);
        return texture;
    }
    // A material of a shader with two passes, each with its own programs.
    Material* MakeUpdateMaterial()
    {
        SerializedShader source = MakeOneSubShaderSource(
            "Test/CustomUpdate", {MakeTestPass("A", "update vs a", "update fs a"), MakeTestPass("B", "update vs b", "update fs b")});
        // The tests put other textures into these two slots to create dependencies through a
        // material.
        source.m_PropInfo.m_Props.push_back(MakeShaderProperty("_Source", 4));
        source.m_PropInfo.m_Props.push_back(MakeShaderProperty("_Self", 4));
        // Values the update writes itself: they do not count as changes of the material.
        source.m_PropInfo.m_Props.push_back(MakeShaderProperty("_CustomRenderTextureInfo", 1));
        source.m_PropInfo.m_Props.push_back(MakeShaderProperty("_SelfTexture2D", 4));
        Shader* shader = MakeShader("Test/CustomUpdate", source);
        Material* material = Material::CreateMaterial(shader, 0);
        // Recorded by instance ID in the inherited list, not in textures, so this fixture's
        // destructor does not destroy materials itself.
        m_Objects.push_back(material->GetInstanceID());
        return material;
    }
    // Returns the argument strings of the draws recorded since the last ClearCalls, in order.
    // Callers clear first, or draws from earlier steps would be counted too.
    std::vector<std::string> Draws()
    {
        std::vector<std::string> draws;
        for (const GfxRecordedCall& call : Device().GetCalls())
            if (call.name == "DrawNullGeometry")
                draws.push_back(call.arguments);
        return draws;
    }

    // Borrowed pointer to the global manager, valid until the destructor replaces that manager.
    CustomRenderTextureManager* manager = nullptr;
    // Every entry must be alive when the test ends, because the destructor destroys each one. A
    // test that destroys a texture itself has to erase it from here first.
    std::vector<Object*> textures;
    bool ownsPropertyNames = false;
};
} // namespace

TEST(CustomRenderTextureZones, RunsHoldSixteenZonesOfOnePassAndASwapOrNewPassStartsAnother)
{
    struct Case
    {
        const char* name;
        std::vector<CustomRenderTextureUpdateZone> zones;
        std::vector<int32_t> runs;
    };
    // One zone more than a run can hold, all with the explicit pass 2, so the split comes from the
    // limit alone.
    std::vector<CustomRenderTextureUpdateZone> seventeen(17, Zone(0.5f, 0.5f, 0.1f, 0.1f, 2));
    // With default pass 1 the passes resolve to 1, 1 and 3, which gives runs of 2 and 1.
    std::vector<CustomRenderTextureUpdateZone> defaults = {Zone(0.2f, 0.2f, 0.1f, 0.1f, -1), Zone(0.4f, 0.2f, 0.1f, 0.1f, 1),
                                                           Zone(0.6f, 0.2f, 0.1f, 0.1f, 3)};
    // The middle zone asks for a swap and so opens a second run. The third asks for none and has
    // the same pass, so it joins that run: 1 and 2.
    std::vector<CustomRenderTextureUpdateZone> swaps = {Zone(0.2f, 0.2f, 0.1f, 0.1f), Zone(0.4f, 0.2f, 0.1f, 0.1f, -1, true),
                                                        Zone(0.6f, 0.2f, 0.1f, 0.1f)};
    const Case cases[] = {
        {"zone 17 of one pass", seventeen, {16, 1}},
        {"-1 and the default pass 1 share a run, pass 3 does not", defaults, {2, 1}},
        {"a zone needing a swap", swaps, {1, 2}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CustomRenderTextureZoneArrays arrays;
        BuildCustomRenderTextureZones(c.zones, false, false, 64, 64, 1, 1, arrays);
        EXPECT_EQ(RunCounts(arrays), c.runs);
        ASSERT_EQ(arrays.primitiveIDs.size(), c.zones.size());
        // Indices count on across runs instead of restarting: the last of 17 zones has 16 although
        // it is the first zone of the second run.
        EXPECT_EQ(arrays.primitiveIDs.back(), float(c.zones.size() - 1));
    }
    CustomRenderTextureZoneArrays arrays;
    BuildCustomRenderTextureZones(seventeen, false, false, 64, 64, 1, 0, arrays);
    // A run opened only because the previous one was full keeps the pass and does not ask for a
    // swap.
    EXPECT_TRUE(arrays.runs[1].pass == 2 && !arrays.runs[1].needSwap);
    // The same arrays object is filled again. The second run now needs a swap where the earlier
    // result had none, so a build has to replace old contents, not append to them.
    BuildCustomRenderTextureZones(swaps, false, false, 64, 64, 1, 0, arrays);
    EXPECT_TRUE(arrays.runs[1].needSwap);
}

TEST(CustomRenderTextureZones, WithoutZonesOneZoneCoversTheTextureInItsSpace)
{
    CustomRenderTextureZoneArrays arrays;
    // Wrapping is on, yet the implied full-size zone stays single. An explicit zone whose diagonal
    // crosses the edges would be copied.
    BuildCustomRenderTextureZones({}, true, false, 64, 32, 8, 0, arrays);
    ASSERT_EQ(arrays.centers.size(), 1u);
    EXPECT_EQ(arrays.centers[0].x, 0.5f);
    EXPECT_EQ(arrays.sizesAndRotations[0].y, 1.0f);
    // In pixel space the implied zone takes the texture's dimensions: 64 by 32 by 8 gives the
    // centre 32, 16, 4 and sizes such as 64 and 8.
    BuildCustomRenderTextureZones({}, false, true, 64, 32, 8, 0, arrays);
    EXPECT_EQ(arrays.centers[0].x, 32.0f);
    EXPECT_EQ(arrays.centers[0].y, 16.0f);
    EXPECT_EQ(arrays.centers[0].z, 4.0f);
    EXPECT_EQ(arrays.sizesAndRotations[0].x, 64.0f);
    EXPECT_EQ(arrays.sizesAndRotations[0].z, 8.0f);
    EXPECT_EQ(RunCounts(arrays), std::vector<int32_t>{1});
}

TEST(CustomRenderTextureZones, WrappedZonesAreCopiedAcrossTheEdgesTheyCross)
{
    // A half diagonal of 0.1.
    const float side = 0.1f * std::sqrt(2.0f);
    struct Case
    {
        const char* name;
        CustomRenderTextureUpdateZone zone;
        bool pixelSpace;
        std::vector<std::pair<float, float>> centers;
    };
    // A zone reaches half its diagonal from its centre on both axes. At 0.95 it reaches 1.05, so a
    // copy appears one texture width lower, at -0.05. At the corner, 0.05 - 0.1 is below 0 on both
    // axes, giving one copy per axis and one diagonal copy. The last case shows that the half side
    // is not used: 0.5 + 0.4 would stay inside, while 0.5 + 0.566 crosses every edge, giving nine
    // centres.
    const Case cases[] = {
        {"right edge", Zone(0.95f, 0.5f, side, side), false, {{0.95f, 0.5f}, {-0.05f, 0.5f}}},
        {"inside", Zone(0.5f, 0.5f, side, side), false, {{0.5f, 0.5f}}},
        {"bottom left corner", Zone(0.05f, 0.05f, side, side), false, {{0.05f, 0.05f}, {1.05f, 0.05f}, {0.05f, 1.05f}, {1.05f, 1.05f}}},
        {"pixels, right edge", Zone(95.0f, 50.0f, side * 100, side * 100), true, {{95.0f, 50.0f}, {-5.0f, 50.0f}}},
        {"a diagonal longer than the texture: every edge and diagonal", Zone(0.5f, 0.5f, 0.8f, 0.8f), false,
         {{0.5f, 0.5f}, {-0.5f, 0.5f}, {1.5f, 0.5f}, {0.5f, -0.5f}, {0.5f, 1.5f}, {-0.5f, -0.5f}, {-0.5f, 1.5f}, {1.5f, -0.5f}, {1.5f, 1.5f}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CustomRenderTextureZoneArrays arrays;
        BuildCustomRenderTextureZones({c.zone}, true, c.pixelSpace, 100, 100, 1, 0, arrays);
        ASSERT_EQ(arrays.centers.size(), c.centers.size());
        // Centres are compared by position, so order counts: the zone itself comes first, then the
        // copies across x, those across y and the diagonal ones.
        for (size_t i = 0; i < c.centers.size(); ++i)
        {
            // Shifting by a whole texture rounds in float, so 0.95 - 1 is not exactly -0.05.
            EXPECT_NEAR(arrays.centers[i].x, c.centers[i].first, 1e-4f);
            EXPECT_NEAR(arrays.centers[i].y, c.centers[i].second, 1e-4f);
            EXPECT_EQ(arrays.primitiveIDs[i], 0.0f) << "copies keep the zone's index";
        }
        BuildCustomRenderTextureZones({c.zone}, false, c.pixelSpace, 100, 100, 1, 0, arrays);
        EXPECT_EQ(arrays.centers.size(), 1u) << "no copies without wrapping";
    }
}

TEST(CustomRenderTextureZones, VolumeSlicesSpanTheZonesAndStayInsideTheVolume)
{
    struct Case
    {
        const char* name;
        std::vector<CustomRenderTextureUpdateZone> zones;
        bool pixelSpace;
        int32_t first, last;
    };
    // Sets only the depth extent; the rest of the zone stays at its defaults.
    auto box = [](float z, float depth) {
        CustomRenderTextureUpdateZone zone;
        zone.center.z = z;
        zone.size.z = depth;
        return zone;
    };
    // A zone covers centre minus to plus half its size, scaled by the 8 slices in normalised
    // space, with the end exclusive. The middle box runs from 2 to 6, hence slices 2 to 5. The two
    // boxes cover 0 to 2 and 6 to 7, and the single range 0 to 6 includes the gap between them.
    // The far box spans 4.8 to 9.6: its start rounds down to 4 and its end is cut to 7. A box
    // wholly outside gives 0 to -1, an empty range for a loop.
    const Case cases[] = {
        {"no zones: every slice", {}, false, 0, 7},
        {"one box in the middle", {box(0.5f, 0.5f)}, false, 2, 5},
        {"two boxes", {box(0.125f, 0.25f), box(0.8125f, 0.125f)}, false, 0, 6},
        {"reaching past the far end", {box(0.9f, 0.6f)}, false, 4, 7},
        {"reaching before the near end", {box(0.0f, 0.5f)}, false, 0, 1},
        {"wholly outside", {box(2.0f, 0.5f)}, false, 0, -1},
        {"pixel space", {box(3.0f, 2.0f)}, true, 2, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // No case expects -5, so an output left unwritten would fail the comparison.
        int32_t first = -5, last = -5;
        GetCustomRenderTextureSlices(c.zones, c.pixelSpace, 8, first, last);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(last, c.last);
    }
}

TEST_F(CustomRenderTextureTest, TheFrameStepRunsOncePerFrameUnlessForced)
{
    ASSERT_NE(manager, nullptr);
    CustomRenderTexture* texture = MakeTexture("Ripples");
    // Realtime with a long period: nothing resets the time it accumulates.
    texture->SetUpdateMode(kCustomRenderTextureRealtime);
    texture->SetUpdatePeriod(100.0f);
    // Time shows whether a step ran: frame 5 adds 0.25, its repeat adds nothing, the forced repeat
    // brings 0.5 and frame 6 brings 0.75.
    manager->Update(5, 0.25f, false);
    EXPECT_TRUE(texture->IsCreated());
    EXPECT_FLOAT_EQ(texture->GetAccumulatedTime(), 0.25f);
    EXPECT_EQ(texture->GetInitializeCount(), 1u) << "initialised on load";
    manager->Update(5, 0.25f, false);
    EXPECT_FLOAT_EQ(texture->GetAccumulatedTime(), 0.25f);
    manager->Update(5, 0.25f, true);
    EXPECT_FLOAT_EQ(texture->GetAccumulatedTime(), 0.5f);
    manager->Update(6, 0.25f, false);
    EXPECT_FLOAT_EQ(texture->GetAccumulatedTime(), 0.75f);
    EXPECT_EQ(texture->GetInitializeCount(), 1u) << "initialised once";
}

TEST_F(CustomRenderTextureTest, InitialisationClearsToTheColourAndWaitsForARequestOnDemand)
{
    CustomRenderTexture* texture = MakeTexture("Clear");
    texture->SetInitializationColor(ColorRGBAf(0.25f, 0.5f, 0.75f, 1));
    CustomRenderTexture* onDemand = MakeTexture("Later");
    onDemand->SetInitializationMode(1);
    // MakeTexture registered the texture under its default mode, which queues an initialisation on
    // load. Registering it again makes the manager go by the on-demand mode just set.
    manager->RemoveTexture(*onDemand);
    manager->AddTexture(*onDemand);
    Device().ClearCalls();
    manager->Update(1, 0.0f, false);
    EXPECT_EQ(texture->GetInitializeCount(), 1u);
    EXPECT_EQ(onDemand->GetInitializeCount(), 0u);
    // Two textures are registered but only one is due, so a second clear would mean the on-demand
    // one was initialised as well.
    ASSERT_EQ(Device().CountCalls("Clear"), 1u);
    EXPECT_EQ(RenderTexture::GetActive(0), nullptr) << "the previous target comes back";

    // This only files the request; the initialisation happens in the next frame step.
    onDemand->Initialize();
    manager->Update(2, 0.0f, false);
    EXPECT_EQ(onDemand->GetInitializeCount(), 1u);
    EXPECT_EQ(texture->GetInitializeCount(), 1u);
}

TEST_F(CustomRenderTextureTest, AResizedDoubleBufferGetsANewSecondBuffer)
{
    CustomRenderTexture* texture = MakeTexture("Water", 64, 32);
    texture->SetDoubleBuffered(true);
    manager->Update(1, 0.0f, false);
    RenderTexture* second = texture->GetDoubleBufferTexture();
    ASSERT_NE(second, nullptr);
    // The ID is kept instead of relying on the pointer: once the buffer has been replaced the
    // pointer dangles, while an ID can still be looked up and found empty.
    const int32_t firstID = second->GetInstanceID();
    EXPECT_STREQ(second->GetName(), "Water_2");
    EXPECT_EQ(second->GetWidth(), 64);
    EXPECT_EQ(second->GetHeight(), 32);
    EXPECT_TRUE(second->IsCreated());

    manager->Update(2, 0.0f, false);
    EXPECT_EQ(texture->GetDoubleBufferTexture()->GetInstanceID(), firstID) << "a matching buffer is kept";

    // The first step created the texture, so it is released before its width changes. The next
    // step finds the 64 wide second buffer no longer matching and replaces it.
    texture->Release();
    texture->SetWidth(128);
    manager->Update(3, 0.0f, false);
    second = texture->GetDoubleBufferTexture();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second->GetInstanceID(), firstID);
    EXPECT_EQ(PPtrToObject(firstID), nullptr) << "the old buffer is gone";
    EXPECT_STREQ(second->GetName(), "Water_2");
    EXPECT_EQ(second->GetWidth(), 128);

    texture->SetDoubleBuffered(false);
    manager->Update(4, 0.0f, false);
    EXPECT_EQ(texture->GetDoubleBufferTexture(), nullptr);
}

TEST_F(CustomRenderTextureTest, TexturesUpdateAfterTheTexturesTheyDependOn)
{
    CustomRenderTexture* a = MakeTexture("A");
    CustomRenderTexture* b = MakeTexture("B");
    CustomRenderTexture* c = MakeTexture("C");
    b->SetInitializationTexture(a);
    // C needs B through its update material's texture.
    Material* material = MakeUpdateMaterial();
    material->SetTexture(GetPropertyID("_Source"), b);
    c->SetMaterial(material);
    manager->Update(1, 0.0f, false);
    // These sets hold direct links only: C lists B but not A. A is reached from C through the
    // closure below, which leaves out C itself.
    EXPECT_EQ(b->GetDependencies(), std::set<int32_t>{a->GetInstanceID()});
    EXPECT_EQ(a->GetDependents(), std::set<int32_t>{b->GetInstanceID()});
    EXPECT_EQ(c->GetDependencies(), std::set<int32_t>{b->GetInstanceID()});
    std::vector<int32_t> closure = manager->GetDependencyClosure(*c);
    // Both lists are sorted because the order of the closure is not part of what is checked.
    std::sort(closure.begin(), closure.end());
    std::vector<int32_t> expected = {a->GetInstanceID(), b->GetInstanceID()};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(closure, expected);

    // Starts from a full reversal, from the first dependency placed last, and from just the last
    // two swapped. Each list is a copy, so it can be sorted in place.
    for (std::vector<CustomRenderTexture*> list : {std::vector<CustomRenderTexture*>{c, b, a}, std::vector<CustomRenderTexture*>{b, c, a},
                                                   std::vector<CustomRenderTexture*>{a, c, b}})
    {
        manager->SortForUpdate(list);
        EXPECT_EQ(list, (std::vector<CustomRenderTexture*>{a, b, c}));
    }

    // A texture listing itself does not depend on itself; a destroyed dependency is forgotten.
    material->SetTexture(GetPropertyID("_Self"), c);
    // No frame step runs after the material change, so the dependencies are refreshed by hand.
    manager->RebuildDependencies(*c);
    EXPECT_EQ(c->GetDependencies().count(c->GetInstanceID()), 0u);
    // Taken out of the fixture's list before it is destroyed, or the destructor would destroy it a
    // second time.
    textures.erase(std::find(textures.begin(), textures.end(), b));
    DestroySingleObject(b);
    // The link is removed on both sides. C ends up with no dependencies at all, since it reached A
    // only through B.
    EXPECT_TRUE(a->GetDependents().empty());
    EXPECT_TRUE(c->GetDependencies().empty());
}

TEST_F(CustomRenderTextureTest, UpdatesDrawEachRunOfZonesWithItsPass)
{
    CustomRenderTexture* texture = MakeTexture("Zones", 32, 32);
    Material* material = MakeUpdateMaterial();
    texture->SetMaterial(material);
    texture->SetShaderPass(1);
    std::vector<CustomRenderTextureUpdateZone> zones(17, Zone(0.5f, 0.5f, 0.1f, 0.1f));
    // The first 17 zones use the texture's pass 1 and split into 16 and 1. This one names pass 0,
    // so it cannot join the run of one and is drawn separately.
    zones.push_back(Zone(0.5f, 0.5f, 0.1f, 0.1f, 0));
    texture->SetUpdateZones(zones);
    Device().ClearCalls();
    manager->Update(1, 0.0f, false);
    EXPECT_EQ(texture->GetUpdateCount(), 1u) << "a new material queues an update";
    // Each zone takes six vertices: 16 zones give 96, and the two runs of one zone give 6 each.
    EXPECT_EQ(Draws(), (std::vector<std::string>{"0, 96, 1", "0, 6, 1", "0, 6, 1"}));

    Device().ClearCalls();
    manager->Update(2, 0.0f, false);
    EXPECT_TRUE(Draws().empty()) << "an unchanged on-load texture waits for a request";
    // Queues an update that the manager carries out in its next step.
    texture->Update();
    manager->Update(3, 0.0f, false);
    EXPECT_EQ(Draws().size(), 3u);
    EXPECT_EQ(texture->GetUpdateCount(), 2u);
}

TEST_F(CustomRenderTextureTest, RealtimeTexturesUpdateAtTheirPeriodAndVolumesDrawTheirSlices)
{
    CustomRenderTexture* texture = MakeTexture("Volume", 16, 16);
    texture->SetDimension(kTexDim3D);
    texture->SetVolumeDepth(8);
    texture->SetMaterial(MakeUpdateMaterial());
    texture->SetUpdateMode(kCustomRenderTextureRealtime);
    texture->SetUpdatePeriod(0.5f);
    CustomRenderTextureUpdateZone zone;
    zone.center.z = 0.9f;
    zone.size.z = 0.6f; // slices 4.8 .. 9.6: only 4 to 7 exist
    texture->SetUpdateZones({zone});
    Device().ClearCalls();
    // A new material queues an update for an on-load texture, but a realtime one goes by its
    // period alone: 0.25 of 0.5 seconds draws nothing yet.
    manager->Update(1, 0.25f, false);
    EXPECT_EQ(texture->GetUpdateCount(), 0u) << "a quarter second of a half-second period";
    // The time reaches 0.5, which triggers the update and brings the accumulated time back to
    // zero. Each slice is drawn separately, so slices 4 to 7 make four draws.
    manager->Update(2, 0.25f, false);
    EXPECT_EQ(texture->GetUpdateCount(), 1u);
    EXPECT_EQ(Draws().size(), 4u) << "slices 4 to 7";
    EXPECT_FLOAT_EQ(texture->GetAccumulatedTime(), 0.0f);
}

TEST_F(CustomRenderTextureTest, ThePlayersTextureServicesRunTheFrameStepWhileTheDeviceCanDraw)
{
    CustomRenderTexture* texture = MakeTexture("Player");
    // No frame has run yet. Starting at -1 lets frame 0 count as a new frame instead of a repeat.
    ASSERT_EQ(manager->GetLastFrame(), -1);
    GetTextureServices().UpdateEveryFrameRenderTextures();
    EXPECT_EQ(manager->GetLastFrame(), 0) << "no time manager: frame 0";
    EXPECT_EQ(texture->GetInitializeCount(), 1u);
    EXPECT_TRUE(texture->IsCreated());
}

TEST_F(CustomRenderTextureTest, AFrameUpdatesEachTextureAfterTheOnesItNeeds)
{
    // Made in the opposite order; each of its own size, so its update's viewport names it.
    CustomRenderTexture* c = MakeTexture("C", 32, 32);
    CustomRenderTexture* b = MakeTexture("B", 16, 16);
    CustomRenderTexture* a = MakeTexture("A", 8, 8);
    // Two kinds of link are mixed: B needs A as its initialisation texture, and C needs B through
    // its material. The order has to respect both within one frame.
    b->SetInitializationTexture(a);
    Material* needsB = MakeUpdateMaterial();
    needsB->SetTexture(GetPropertyID("_Source"), b);
    c->SetMaterial(needsB);
    b->SetMaterial(MakeUpdateMaterial());
    a->SetMaterial(MakeUpdateMaterial());
    Device().ClearCalls();
    manager->Update(1, 0.0f, false);
    // The viewport of each update's draws, in draw order.
    std::vector<std::string> updates;
    std::string viewport;
    // Remembers the latest viewport and notes it only when a draw follows, so a viewport set just
    // for a clear leaves no entry. Consecutive draws with the same viewport count as one update,
    // while returning to an earlier texture would add an entry.
    for (const GfxRecordedCall& call : Device().GetCalls())
    {
        if (call.name == "SetViewport")
            viewport = call.arguments;
        else if (call.name == "DrawNullGeometry" && (updates.empty() || updates.back() != viewport))
            updates.push_back(viewport);
    }
    EXPECT_EQ(updates, (std::vector<std::string>{"(0,0,8,8)", "(0,0,16,16)", "(0,0,32,32)"}));
}

TEST_F(CustomRenderTextureTest, ANewDeviceInitialisesAndUpdatesTheTexturesAgain)
{
    CustomRenderTexture* onLoad = MakeTexture("OnLoad", 32, 32);
    onLoad->SetMaterial(MakeUpdateMaterial());
    CustomRenderTexture* onDemand = MakeTexture("OnDemand", 32, 32);
    onDemand->SetInitializationMode(1);
    CustomRenderTexture* realtime = MakeTexture("Realtime", 32, 32);
    realtime->SetMaterial(MakeUpdateMaterial());
    realtime->SetUpdateMode(kCustomRenderTextureRealtime);
    // With a time step of zero throughout, this period is never reached, so any update of this
    // texture would have to come from the device event.
    realtime->SetUpdatePeriod(100.0f);
    // Two steps work off what was queued when the textures were made, so later changes in the
    // counters come from the event.
    manager->Update(1, 0.0f, false);
    manager->Update(2, 0.0f, false);
    // Later checks are relative to these counts. OnDemand was registered before its mode was
    // changed, so its count need not be zero here.
    const uint32_t onLoadInits = onLoad->GetInitializeCount(), onDemandInits = onDemand->GetInitializeCount();
    const uint32_t onLoadUpdates = onLoad->GetUpdateCount(), realtimeUpdates = realtime->GetUpdateCount();

    // The device's resources were made again: the plug-in event reaches the manager.
    NotifyPluginsOfGraphicsDeviceEvent(nullptr, 0, kGfxDeviceEventInitialize);
    manager->Update(3, 0.0f, false);
    EXPECT_EQ(onLoad->GetInitializeCount(), onLoadInits + 1);
    EXPECT_EQ(onDemand->GetInitializeCount(), onDemandInits) << "an on-demand texture waits for its request";
    EXPECT_EQ(onLoad->GetUpdateCount(), onLoadUpdates + 1);
    EXPECT_EQ(realtime->GetUpdateCount(), realtimeUpdates) << "a realtime texture keeps its period";
    // A device event other than the start changes nothing.
    NotifyPluginsOfGraphicsDeviceEvent(nullptr, 0, kGfxDeviceEventInitialize + 1);
    // A new frame number, so unchanged counts mean that nothing was queued, not that the step was
    // skipped.
    manager->Update(4, 0.0f, false);
    EXPECT_EQ(onLoad->GetInitializeCount(), onLoadInits + 1);
    EXPECT_EQ(onLoad->GetUpdateCount(), onLoadUpdates + 1);
}

TEST_F(CustomRenderTextureTest, TheUpdateHandsTheMaterialItsZonesAndTextureInfoByName)
{
    CustomRenderTexture* texture = MakeTexture("Named", 32, 16);
    Material* material = MakeUpdateMaterial();
    texture->SetMaterial(material);
    texture->SetUpdateZones({Zone(0.25f, 0.75f, 0.1f, 0.2f)});
    manager->Update(1, 0.0f, false);
    // The values read below are left behind by the update, so the test stops here if none ran.
    ASSERT_EQ(texture->GetUpdateCount(), 1u);
    // With a single zone the vector read back is that zone: its x and y, the 0.5 depth from Zone,
    // and 0 in w.
    const Vector4f center = material->GetColor(GetPropertyID("CustomRenderTextureCenters"));
    EXPECT_EQ(center, Vector4f(0.25f, 0.75f, 0.5f, 0.0f));
    const Vector4f size = material->GetColor(GetPropertyID("CustomRenderTextureSizesAndRotations"));
    EXPECT_EQ(size, Vector4f(0.1f, 0.2f, 1.0f, 0.0f));
    const Vector4f info = material->GetColor(GetPropertyID("_CustomRenderTextureInfo"));
    EXPECT_EQ(info.x, 32.0f);
    EXPECT_EQ(info.y, 16.0f);
    // In these parameters x is 1 for pixel space, y is the slice divided by the depth, and z is 1
    // for a volume. A flat texture in normalised space leaves them all at 0.
    EXPECT_EQ(material->GetColor(GetPropertyID("CustomRenderTextureParameters")), Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(material->GetTexture(GetPropertyID("_SelfTexture2D")), nullptr) << "one buffer: nothing to read back";

    // Pixel space and a second buffer: the parameters say so and the texture reads itself.
    CustomRenderTexture* mirror = MakeTexture("Mirror", 16, 16);
    Material* mirrorMaterial = MakeUpdateMaterial();
    mirror->SetMaterial(mirrorMaterial);
    mirror->SetUpdateZoneSpace(kCustomRenderTextureZonePixel);
    mirror->SetDoubleBuffered(true);
    // A volume in normalised space: the last slice drawn is slice 3 of 4.
    CustomRenderTexture* volume = MakeTexture("Fog", 8, 8);
    volume->SetDimension(kTexDim3D);
    volume->SetVolumeDepth(4);
    Material* volumeMaterial = MakeUpdateMaterial();
    volume->SetMaterial(volumeMaterial);
    manager->Update(2, 0.0f, false);
    ASSERT_EQ(mirror->GetUpdateCount(), 1u);
    ASSERT_EQ(volume->GetUpdateCount(), 1u);
    EXPECT_EQ(mirrorMaterial->GetColor(GetPropertyID("CustomRenderTextureParameters")), Vector4f(1.0f, 0.0f, 0.0f, 0.0f));
    // With a second buffer the material is given the texture itself, so its shader can read the
    // earlier contents.
    EXPECT_EQ(mirrorMaterial->GetTexture(GetPropertyID("_SelfTexture2D")), mirror);
    // Each slice overwrites the values of the one before, so those of slice 3 remain: 3 / 4 is
    // 0.75. The info vector below holds width, height, depth and that same slice, 3.
    EXPECT_EQ(volumeMaterial->GetColor(GetPropertyID("CustomRenderTextureParameters")), Vector4f(0.0f, 0.75f, 1.0f, 0.0f));
    EXPECT_EQ(volumeMaterial->GetColor(GetPropertyID("_CustomRenderTextureInfo")), Vector4f(8.0f, 8.0f, 4.0f, 3.0f));
}
