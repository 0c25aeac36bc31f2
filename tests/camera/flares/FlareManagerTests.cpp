/*
 * Drives the flare manager through its update and render steps with one orthographic camera, then
 * checks the geometry, fog and texture layout functions on their own. A flare's path runs from its
 * slot in the manager, through an update that moves its brightness for a camera towards a
 * visibility target, to quads that are drawn in batches by texture. The manager is a singleton, so
 * flare slots outlast a test and have to be given up by the fixture. Assets come from a
 * replaceable lookup, and spy physics modules record the order of syncs and ray casts.
 */
#include <cmath>
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "../imagefilters/ImageFilterTestSupport.h"
#include "camera/flares/FlareLayer.h"
#include "camera/flares/FlareManager.h"
#include "camera/rendermanager/RenderManager.h"
#include "camera/settings/GraphicsSettings.h"
#include "graphics/formats/TextureFormat.h"
#include "graphics/textures/Texture2D.h"
#include "objects/modules/ModuleInterfaces.h"
#include "support/NullPhysics2D.h"

namespace imagefiltertest
{
namespace
{
// Flare assets by made-up instance IDs.
class TestFlareAssets : public FlareAssetLookup
{
public:
    // The lookup is a global pointer, so this object must stay at one address while registered,
    // and only one can be in use at a time.
    TestFlareAssets() { SetFlareAssetLookup(this); }
    ~TestFlareAssets() override { SetFlareAssetLookup(nullptr); }
    // No copies: destroying one would clear the global lookup while the first object is still
    // meant to answer.
    TestFlareAssets(const TestFlareAssets&) = delete;
    TestFlareAssets& operator=(const TestFlareAssets&) = delete;
    // Null stands for an asset that does not resolve. A pointer to a found asset stays valid when
    // other entries are added, since map elements do not move.
    const FlareAssetData* FindFlare(int32_t id) override
    {
        auto it = assets.find(id);
        return it != assets.end() ? &it->second : nullptr;
    }
    std::map<int32_t, FlareAssetData> assets;
};

// Provides the camera, the shader settings and two flare assets that differ in texture and element
// count, so draws and vertices can be told apart.
class FlareTest : public ImageFilterWorld
{
protected:
    FlareTest()
    {
        Shader* flareShader = AddNamedShader("Hidden/Internal-Flare", 1);
        settings = static_cast<GraphicsSettings*>(
            Object::Produce(TypeOf<GraphicsSettings>(), TypeOf<GraphicsSettings>(), 0, kMemTest, kCreateObjectDefault));
        made.push_back(settings->GetInstanceID());
        // The settings refer to the shader by instance ID; the flare material is made from this
        // entry.
        settings->GetBuiltinShaderSettings(kBuiltinShaderLensFlare).m_Shader.SetInstanceID(flareShader->GetInstanceID());
        SetGameManagerByIndex(kGraphicsSettingsIndex, settings);
        // An orthographic camera at the origin looking along +z over x -2..2 and y -1..1.
        GameObject* go = MakeObject("Flare Camera", {"Transform", "Camera", "FlareLayer"});
        camera = go->QueryComponent<Camera>();
        layer = go->QueryComponent<FlareLayer>();
        camera->SetOrthographic(true);
        camera->SetOrthographicSize(1.0f);
        camera->SetAspect(2.0f);
        GetRenderManager()->SetCurrentCamera(camera);
        // Iterates by reference to a pointer, so the assignment fills the fixture's array and not
        // a loop copy.
        for (Texture2D*& texture : textures)
        {
            texture = static_cast<Texture2D*>(Object::Produce(TypeOf<Texture2D>(), TypeOf<Texture2D>(), 0, kMemTest, kCreateObjectDefault));
            made.push_back(texture->GetInstanceID());
            texture->InitStorage(8, 8, kTexFormatRGBA32, 0, 1, -1, 0);
        }
        FlareElement element;
        element.size = 10.0f;
        // Asset 1 has one element and the first texture, asset 2 has two elements and the second.
        // Tests count on this: flares 1, 2, 1 give four elements and the textures A, B, A.
        assets.assets[1] = FlareAssetData{{element}, textures[0], 0, false};
        assets.assets[2] = FlareAssetData{{element, element}, textures[1], 0, false};
    }
    // Takes the fixture's objects out of the global managers before the base class and the members
    // are destroyed.
    ~FlareTest() override
    {
        GetRenderManager()->SetCurrentCamera(nullptr);
        SetGameManagerByIndex(kGraphicsSettingsIndex, nullptr);
        FlareManager& manager = FlareManager::Get();
        // The manager outlives the fixture. A slot left in use would add its rays and quads to the
        // next test and shift the handles that test gets.
        for (size_t i = 0; i < manager.GetFlareCount(); ++i)
            manager.GetFlare(int32_t(i)).used = false;
    }
    // A visible point flare of the asset in front of the camera.
    int32_t AddFlare(int32_t asset, Vector3f position = Vector3f(0.5f, 0.25f, 5.0f))
    {
        const int32_t handle = FlareManager::Get().AddFlare();
        FlareEntry& flare = FlareManager::Get().GetFlare(handle);
        // Resets the slot first, because a reused one still holds the values of the flare before
        // it.
        flare = FlareEntry();
        flare.flare = asset;
        flare.position = position;
        flare.brightness = 1.0f;
        // Brightness moves by speed times delta: at 2 and a delta of 0.125 that is 0.25 per update
        // on the way in.
        flare.fadeSpeed = 2.0f;
        flare.ignoreLayers = 6;
        return handle;
    }
    // Brightness is kept for each camera and flare. It reads -1 when the manager does not list the
    // camera, which differs from 0, a listed camera with a hidden flare.
    float Brightness(int32_t handle) { return FlareManager::Get().GetBrightness(*camera, handle); }

    GraphicsSettings* settings = nullptr;
    Camera* camera = nullptr;
    FlareLayer* layer = nullptr;
    Texture2D* textures[2] = {};
    // As a member it is registered before the constructor body runs and unregistered after the
    // destructor body, so the lookup answers for as long as flares of this fixture exist.
    TestFlareAssets assets;
};
// Records what the flare update asks of the 3D physics module: syncs, and the automatic-sync
// setting each ray cast meets.
class SyncSpyPhysics : public IPhysics, public IRaycast
{
public:
    // The members that do not log or touch autoSync do nothing and return zero, null or false;
    // they exist because the interfaces require them.
    void OverlapBox(const Vector3f&, const Vector3f&, const Quaternionf&, int32_t, int32_t, IPhysicsColliderVisitor&) override {}
    bool GetColliderShapeDescription(Tolva::Component*, PhysicsColliderShapeDescription&) override { return false; }
    void GetCollidersInChildren(GameObject&, bool, bool, dynamic_array<Tolva::Component*>&) override {}
    void SetRigidbodyState(Tolva::Component&, const PhysicsRigidbodyState&) override {}
    void GetRigidbodyState(Tolva::Component&, PhysicsRigidbodyState&) override {}
    Vector3f GetRigidbodyVelocity(Tolva::Component&) override { return Vector3f(0.0f, 0.0f, 0.0f); }
    Vector3f GetGravity() override { return Vector3f(0.0f, 0.0f, 0.0f); }
    bool IsRigidbodyKinematic(Tolva::Component&) override { return false; }
    void SetCapsuleHeight(Tolva::Component&, float) override {}
    MonoObject* CreateCollisionObject(const void*) override { return nullptr; }
    int32_t GetColliderMaterial(Tolva::Component&) override { return 0; }
    int32_t GetMeshColliderMesh(Tolva::Component&) override { return 0; }
    void* CookMesh(void*, bool, int32_t, const Matrix4x4f&, int32_t, float) override { return nullptr; }
    void CookMeshToBuffer(void*, bool, bool, bool, dynamic_array<uint8_t>&) override {}
    void ReleaseKitObject(void*) override {}
    void* CreateHeightField(const void*) override { return nullptr; }
    void ReleaseTriangleMesh(void*) override {}
    void ReleaseConvexMesh(void*) override {}
    void* CreateMeshFromCookedData(bool, const void*, size_t) override { return nullptr; }
    void FreeBuffer(void*) override {}
    // Logs the call even with the setting off, so the log can tell "called but disabled" from "not
    // called".
    void AutoSyncTransforms() override { log += autoSync ? "sync " : "nosync "; }
    bool GetAutoSyncTransforms() override { return autoSync; }
    void SetAutoSyncTransforms(bool value) override { autoSync = value; }
    // Reports a hit for any ray when blocked is set, and leaves the hit record untouched. The text
    // "ray(auto)" would mean the cast ran with automatic sync still on.
    bool Raycast(const Vector3f&, const Vector3f&, int32_t, int32_t, PhysicsRaycastHit&, float) override
    {
        log += autoSync ? "ray(auto) " : "ray ";
        return blocked;
    }
    void RaycastAll(const Vector3f&, const Vector3f&, int32_t, int32_t, dynamic_array<PhysicsRaycastHit>&, float) override {}
    GameObject* GetHitGameObject(const PhysicsRaycastHit&) override { return nullptr; }

    bool autoSync = true;
    bool blocked = false;
    std::string log;
};

// The 2D counterpart. It keeps a log of its own, so order is checked within each module but not
// between the two.
class SyncSpyPhysics2D : public NullPhysics2D
{
public:
    void AutoSyncTransforms() override { log += autoSync ? "sync2D " : "nosync2D "; }
    void SetAutoSyncTransforms(bool value) override { autoSync = value; }
    bool GetAutoSyncTransforms() const override { return autoSync; }
    // Finds nothing in any case, so in the test below only the 3D module can hide a flare.
    bool GetRayIntersectionIntoBuffer(const Vector3f&, const Vector3f&, int32_t, void*, float) override
    {
        log += autoSync ? "ray2D(auto) " : "ray2D ";
        return false;
    }

    bool autoSync = true;
    std::string log;
};
} // namespace

TEST_F(FlareTest, OcclusionRaysRunAfterOneSyncWithAutomaticSyncOffWhichIsRestoredAfterwards)
{
    struct Case
    {
        // The settings before the update, which must also be the settings after it.
        bool autoSync3D, autoSync2D, blocked;
        const char* log3D;
        const char* log2D;
        // One update of 0.125 at speed 2 gives 0.25 when the flare is seen; a blocked flare stays
        // at the 0 it started from.
        float brightness;
    };
    const Case cases[] = {
        {true, true, false, "sync ray ", "sync2D ray2D ", 0.25f},
        {false, true, false, "nosync ray ", "sync2D ray2D ", 0.25f},
        {true, false, false, "sync ray ", "nosync2D ray2D ", 0.25f},
        // A 3D hit hides the flare before the 2D world is asked.
        {true, true, true, "sync ray ", "sync2D ", 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.log3D + std::string("| ") + c.log2D + (c.blocked ? "blocked" : ""));
        SyncSpyPhysics physics;
        SyncSpyPhysics2D physics2D;
        physics.autoSync = c.autoSync3D;
        physics.blocked = c.blocked;
        physics2D.autoSync = c.autoSync2D;
        // Both spies live on the stack of one loop pass, so the modules in place before are
        // remembered and put back before the spies go away.
        IPhysics* previous = GetIPhysics();
        IRaycast* previousRaycast = GetIRaycast();
        IPhysics2D* previous2D = GetIPhysics2D();
        SetIPhysics(&physics);
        SetIRaycast(&physics);
        SetIPhysics2D(&physics2D);
        // Added after the spies are installed and freed at the end of the pass. With a single
        // flare in use, one "ray " in the log is the full expected count.
        const int32_t handle = AddFlare(1);
        FlareManager::Get().Update(0.125f);
        SetIPhysics(previous);
        SetIRaycast(previousRaycast);
        SetIPhysics2D(previous2D);
        EXPECT_EQ(physics.log, c.log3D);
        EXPECT_EQ(physics2D.log, c.log2D);
        // The update switches the setting off for its rays, so these checks fail if it forgets to
        // restore it, or restores true where it was false.
        EXPECT_EQ(physics.autoSync, c.autoSync3D);
        EXPECT_EQ(physics2D.autoSync, c.autoSync2D);
        EXPECT_EQ(Brightness(handle), c.brightness);
        FlareManager::Get().GetFlare(handle).used = false;
    }
}

TEST_F(FlareTest, AFlareFadesInInOneOverSpeedTimesDeltaFramesAndOutInTwiceAsMany)
{
    ASSERT_TRUE(FlareManager::Get().HasCamera(*camera)) << "the enabled flare layer lists its camera";
    const int32_t handle = AddFlare(1);
    EXPECT_EQ(Brightness(handle), 0.0f);
    // Speed 2 and delta 0.125: a quarter per frame in, an eighth out.
    int frames = 0;
    // The frame limit ends the loop if the brightness never arrives, so a failure shows as a wrong
    // count and not as a hang. Steps of 0.25 and 0.125 are exact in binary, so the comparisons
    // with 1 and 0 need no tolerance.
    while (Brightness(handle) < 1.0f && frames < 100)
    {
        FlareManager::Get().Update(0.125f);
        ++frames;
    }
    EXPECT_EQ(frames, 4);
    // The camera sees x from -2 to 2, so 5 is out of view and the target becomes 0. From 1, steps
    // of 0.125 take eight updates.
    FlareManager::Get().GetFlare(handle).position = Vector3f(5.0f, 0.25f, 5.0f);
    frames = 0;
    while (Brightness(handle) > 0.0f && frames < 100)
    {
        FlareManager::Get().Update(0.125f);
        ++frames;
    }
    EXPECT_EQ(frames, 8) << "out of view the flare fades out at half the speed";
}

TEST_F(FlareTest, AFlareOnTheViewportEdgeOrPastTheFarPlaneIsHidden)
{
    FlareManager& manager = FlareManager::Get();
    struct Case
    {
        Vector3f position;
        float target;
    };
    // The edge itself counts as outside: x = 2 lands exactly on viewport 1 and is hidden, while
    // 1.99 lands on (1.99 + 2) / 4 = 0.9975 and is seen. The last two rows lie on either side of
    // the far plane.
    const Case cases[] = {
        {Vector3f(0.0f, 0.0f, 5.0f), 1.0f},     {Vector3f(-2.0f, 0.0f, 5.0f), 0.0f}, {Vector3f(2.0f, 0.0f, 5.0f), 0.0f},
        {Vector3f(1.99f, 0.99f, 5.0f), 1.0f},   {Vector3f(0.0f, -1.0f, 5.0f), 0.0f}, {Vector3f(0.0f, 0.0f, 2000.0f), 0.0f},
        {Vector3f(0.0f, 0.0f, 999.0f), 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.position.x + c.position.y * 10 + c.position.z * 100);
        FlareEntry flare;
        flare.position = c.position;
        // Gives the value that brightness moves towards, 0 or 1 here, without any fading; the
        // flare needs no slot in the manager for this.
        EXPECT_EQ(manager.ComputeVisibilityTarget(*camera, flare), c.target);
    }
    // A directional flare is never past the far plane.
    FlareEntry sun;
    sun.directional = true;
    sun.position = Vector3f(0.0f, 0.0f, 1.0f);
    EXPECT_EQ(manager.ComputeVisibilityTarget(*camera, sun), 1.0f);
}

TEST_F(FlareTest, ReenablingTheFlareLayerStartsItsCameraAtZero)
{
    const int32_t handle = AddFlare(1);
    // Speed 2 times delta 1 is a step of 2, which is capped at full brightness, so a single update
    // is enough.
    FlareManager::Get().Update(1.0f);
    EXPECT_EQ(Brightness(handle), 1.0f);
    // Disabling the layer takes its camera off the manager's list along with the brightness stored
    // for it, which is why the flare starts again from 0 after enabling.
    layer->SetEnabled(false);
    EXPECT_FALSE(FlareManager::Get().HasCamera(*camera));
    EXPECT_EQ(Brightness(handle), -1.0f);
    layer->SetEnabled(true);
    EXPECT_EQ(Brightness(handle), 0.0f);

    // A slot given up is the next one taken, at brightness 0 for every camera.
    FlareManager::Get().Update(1.0f);
    // Clearing used is all it takes to give a slot up. The flare was at 1 just before, so reading
    // 0 after the next AddFlare shows that taking a slot resets it.
    FlareManager::Get().GetFlare(handle).used = false;
    EXPECT_EQ(FlareManager::Get().AddFlare(), handle);
    EXPECT_EQ(Brightness(handle), 0.0f);
}

TEST_F(FlareTest, FlaresOfOneTextureShareADrawWhenTheyFollowEachOther)
{
    AddFlare(1);
    AddFlare(2);
    AddFlare(1);
    // Brings the three flares to full brightness in one step before anything is drawn.
    FlareManager::Get().Update(1.0f);
    Device().ClearCalls();
    FlareManager::Get().RenderFlares(camera->GetWorldToCameraMatrix());
    // Flares are drawn in slot order and not sorted by texture, so only neighbours with the same
    // texture are joined, and the two flares of texture A stay apart.
    EXPECT_EQ(Device().CountCalls("DynamicVBO::DrawChunk"), 3u) << "textures A, B, A";
    // One element, then two, then one again, with four corners each: 16 vertices in a single
    // chunk, even though it is drawn in three parts.
    EXPECT_EQ(Device().GetLastReleasedChunkVertices().size(), 4u * 4u * sizeof(FlareVertex)) << "four elements";

    // Handles follow the order of the AddFlare calls, starting from 0 as no slot is in use at the
    // start of the test. Slot 1 is thus the middle flare, and giving it asset 1 removes the
    // texture change on both sides.
    FlareManager::Get().GetFlare(1).flare = 1;
    Device().ClearCalls();
    FlareManager::Get().RenderFlares(camera->GetWorldToCameraMatrix());
    EXPECT_EQ(Device().CountCalls("DynamicVBO::DrawChunk"), 1u) << "textures A, A, A";

    // An asset that does not resolve is skipped.
    FlareManager::Get().GetFlare(0).flare = 77;
    FlareManager::Get().GetFlare(1).flare = 77;
    FlareManager::Get().GetFlare(2).flare = 77;
    Device().ClearCalls();
    FlareManager::Get().RenderFlares(camera->GetWorldToCameraMatrix());
    EXPECT_EQ(Device().CountCalls("DynamicVBO::DrawChunk"), 0u);
}

TEST_F(FlareTest, TheLensFlareSettingsModeDoesNotTurnFlaresOff)
{
    // Unlike the features that test their mode, flares draw whenever the shader gives a material.
    AddFlare(1);
    FlareManager::Get().Update(1.0f);
    for (int32_t mode : {0, 1})
    {
        settings->GetBuiltinShaderSettings(kBuiltinShaderLensFlare).m_Mode = mode;
        Device().ClearCalls();
        FlareManager::Get().RenderFlares(camera->GetWorldToCameraMatrix());
        EXPECT_EQ(Device().CountCalls("DynamicVBO::DrawChunk"), 1u) << "mode " << mode;
    }
    // This part relies on the renders above having already made the material; changing the shader
    // reference afterwards does not throw it away.
    settings->GetBuiltinShaderSettings(kBuiltinShaderLensFlare).m_Shader.SetInstanceID(0);
    Device().ClearCalls();
    FlareManager::Get().RenderFlares(camera->GetWorldToCameraMatrix());
    EXPECT_EQ(Device().CountCalls("DynamicVBO::DrawChunk"), 1u) << "the material made earlier stays in its slot";
}

TEST_F(FlareTest, InStereoTheQuadsAreTakenBackToWorldSpace)
{
    // A camera moved and turned: its view matrix, and the view-space quads of one flare.
    Matrix4x4f cameraToWorld;
    // Uses both a shift and a turn, so a conversion that left out either of them would miss the
    // expected positions.
    cameraToWorld.SetTR(Vector3f(3.0f, -1.0f, 2.0f), AxisAngleToQuaternion(Vector3f(0.0f, 1.0f, 0.0f), 0.5f));
    Matrix4x4f view;
    ASSERT_TRUE(InvertMatrix4x4Full(cameraToWorld, view));
    FlareEntry flare;
    // Starts from a point in camera space and moves it into the world, which fixes the depth in
    // view space at 5 whatever the camera's placement.
    flare.position = cameraToWorld.MultiplyPoint3(Vector3f(0.5f, 0.25f, 5.0f));
    const FlareAssetData& asset = assets.assets[2];
    std::vector<FlareVertex> mono, stereo;
    // The matrix pointer chooses the output space: null leaves the quads in view space, a
    // camera-to-world matrix takes them into the world. The other arguments are equal in both
    // calls, so vertices with the same index can be compared.
    BuildFlareGeometry(flare, asset, view, 1.0f, 0.0f, 0.6f, Vector2f(0.0f, 0.0f), false, nullptr, mono);
    BuildFlareGeometry(flare, asset, view, 1.0f, 0.0f, 0.6f, Vector2f(0.0f, 0.0f), false, &cameraToWorld, stereo);
    // Asset 2 has two elements of four corners each.
    ASSERT_EQ(mono.size(), 8u);
    ASSERT_EQ(stereo.size(), mono.size());
    for (size_t i = 0; i < mono.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_NEAR(mono[i].position.z, 5.0f, 1e-4f) << "view space: at the flare's depth";
        const Vector3f world = cameraToWorld.MultiplyPoint3(mono[i].position);
        EXPECT_NEAR(stereo[i].position.x, world.x, 1e-4f);
        EXPECT_NEAR(stereo[i].position.y, world.y, 1e-4f);
        EXPECT_NEAR(stereo[i].position.z, world.z, 1e-4f);
        // Texture coordinates and colours do not depend on the space and must pass through
        // unchanged.
        EXPECT_EQ(stereo[i].uv.x, mono[i].uv.x);
        EXPECT_EQ(stereo[i].color.r, mono[i].color.r);
    }
}

TEST_F(FlareTest, FogDimsAFlareThatAsksForItBySquaredExponentialDistance)
{
    // A flare 5 units ahead: with fog density 0.2 it keeps exp(-1) of its brightness, which
    // the element colour carries in gamma space; an asset without fog ignores the density.
    FlareEntry flare;
    flare.position = Vector3f(0.0f, 0.0f, 5.0f);
    const Matrix4x4f view;
    struct Case
    {
        bool useFog;
        float density;
        // With density 0.2 at distance 5, the exponent is (0.2 x 5) squared = 1, so about 0.368 of
        // the light is left. The sRGB curve turns that into about 0.640, a red of roughly 163.
        float red;
    } cases[] = {{true, 0.0f, 255.0f}, {true, 0.2f, 255.0f * (1.055f * std::pow(std::exp(-1.0f), 1.0f / 2.4f) - 0.055f)},
                 {false, 0.2f, 255.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "fog " << c.useFog << " density " << c.density);
        // A copy, so switching fog on here does not change the asset the fixture holds.
        FlareAssetData asset = assets.assets[1];
        asset.useFog = c.useFog;
        std::vector<FlareVertex> quads;
        BuildFlareGeometry(flare, asset, view, 1.0f, c.density, 0.6f, Vector2f(0.0f, 0.0f), false, nullptr, quads);
        ASSERT_EQ(quads.size(), 4u);
        // One step of tolerance, as the colour channel is stored as a whole number.
        EXPECT_NEAR(float(quads[0].color.r), c.red, 1.0f);
    }
    // The function returns the share that fog takes away, not the share that is left, hence 1
    // minus the exponential.
    EXPECT_FLOAT_EQ(CalculateExpSquaredFogFactor(0.2f, 5.0f), 1.0f - std::exp(-1.0f));
}

TEST_F(FlareTest, ADirectionalFlareSitsAtTheDepthItIsGiven)
{
    // A sun shining back along the view axis: its point lies straight ahead at the given depth
    // (the renderer passes twice the near plane), and its quads grow with that depth.
    FlareEntry sun;
    sun.directional = true;
    sun.position = Vector3f(0.0f, 0.0f, -1.0f);
    const Matrix4x4f view;
    // Two depths show that the value is really used: a fixed one could match at most one of them.
    for (const float depth : {0.6f, 1.2f})
    {
        SCOPED_TRACE(depth);
        std::vector<FlareVertex> quads;
        BuildFlareGeometry(sun, assets.assets[1], view, 1.0f, 0.0f, depth, Vector2f(0.0f, 0.0f), false, nullptr, quads);
        ASSERT_EQ(quads.size(), 4u);
        for (const FlareVertex& corner : quads)
            EXPECT_FLOAT_EQ(corner.position.z, depth);
        // At depth 0.6 and size 10 the half size is 0.6 x 10 x 0.01 = 0.06, so corners 0 and 1 are
        // 0.12 apart; at depth 1.2 they are 0.24 apart. Growing with depth keeps the flare's
        // apparent size the same in a perspective view.
        EXPECT_FLOAT_EQ(quads[1].position.x - quads[0].position.x, 2.0f * depth * 10.0f * 0.01f) << "half size = depth x size x 0.01";
    }
}

TEST_F(FlareTest, TheTextureLayoutsPlaceTheImages)
{
    struct Case
    {
        int32_t layout, index;
        // Left, bottom, width and height as fractions of the texture, with y counted upwards:
        // image 0 of layout 0 fills the upper half and so starts at y 0.5.
        float rect[4];
    };
    // Layout 3 is a grid of two by two filled from the top row, so image 3 is the lower right
    // quarter. In layout 1 the images from 3 on are small ones in two columns: image 6 is three
    // after the first of them, in the second column of the second row, at x 0.75 and y 0.375 -
    // 0.125 = 0.25.
    const Case cases[] = {
        {0, 0, {0.0f, 0.5f, 1.0f, 0.5f}},   {0, 1, {0.0f, 0.25f, 0.5f, 0.25f}}, {0, 2, {0.5f, 0.25f, 0.5f, 0.25f}},
        {0, 3, {0.0f, 0.0f, 0.5f, 0.25f}},  {1, 1, {0.0f, 0.25f, 0.5f, 0.25f}}, {1, 2, {0.0f, 0.0f, 0.5f, 0.25f}},
        {1, 3, {0.5f, 0.375f, 0.25f, 0.125f}}, {1, 6, {0.75f, 0.25f, 0.25f, 0.125f}}, {3, 3, {0.5f, 0.0f, 0.5f, 0.5f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.layout * 100 + c.index);
        float rect[4];
        // A zero inset gives the bare rectangles; the calls below test the inset separately.
        GetFlareTextureRect(c.layout, c.index, Vector2f(0.0f, 0.0f), rect);
        for (int k = 0; k < 4; ++k)
            EXPECT_FLOAT_EQ(rect[k], c.rect[k]) << k;
    }
    float inset[4];
    // The inset comes off the right side only: the left stays at 0 and the width is 1 - 0.125 =
    // 0.875.
    GetFlareTextureRect(1, 0, Vector2f(0.125f, 0.125f), inset);
    EXPECT_FLOAT_EQ(inset[0], 0.0f) << "the first three images keep their left and top edges";
    EXPECT_FLOAT_EQ(inset[2], 0.875f);
    // In layout 2 the inset comes off both sides, so the left moves to 0.125 and the width is 1 -
    // 2 x 0.125 = 0.75.
    GetFlareTextureRect(2, 0, Vector2f(0.125f, 0.125f), inset);
    EXPECT_FLOAT_EQ(inset[0], 0.125f);
    EXPECT_FLOAT_EQ(inset[2], 0.75f);
}
} // namespace imagefiltertest
