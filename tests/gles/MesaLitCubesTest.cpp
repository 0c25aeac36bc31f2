/*
 * Builds and tears down the scene for lit-cube pictures; the shader comes from the derived test. A
 * test makes the camera and cubes, calls BeginCameraRender to open the frame and fill the render
 * loop context, runs its passes, then calls ExpectGoldenAndEndRender to check the target and close
 * the frame. The context borrows the fixture's node array and the nodes point into the slot array,
 * so neither vector may be resized during a render.
 */
#include "gles/MesaLitCubesTest.h"

#include <gtest/gtest.h>

#include "camera/camera/Camera.h"
#include "camera/init/RegisterCameraClasses.h"
#include "camera/rendermanager/RenderManager.h"
#include "camera/settings/GraphicsSettings.h"
#include "datatools/BuiltinMeshes.h"
#include "files/init/RegisterFilesClasses.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderPassContext.h"
#include "gles/GoldenImage.h"
#include "gles/MesaColorTarget.h"
#include "graphics/init/RegisterGraphicsClasses.h"
#include "graphics/mesh/Mesh.h"
#include "graphics/mesh/MeshImmediateDraw.h"
#include "graphics/renderer/RenderBufferManager.h"
#include "graphics/rendertextures/RenderTexture.h"
#include "graphics/textures/ImmediateDraws.h"
#include "objects/base/ObjectModel.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/managers/GameManager.h"
#include "objects/transform/Transform.h"
#include "player/init/RegisterPlayerClasses.h"
#include "shaders/init/RegisterShadersClasses.h"
#include "shaders/material/SharedMaterialData.h"

namespace mesa_lit_cubes
{
namespace
{
// The draw callback is handed nodes, an index and channels but no mesh, so the mesh travels
// through this static. It is null until MakeCubes sets it and again after ReleaseCubes.
Mesh*& CubeMesh()
{
    static Mesh* mesh = nullptr;
    return mesh;
}

// Installed as each node's drawCallback. It supplies geometry and matrix and applies no material
// pass, and CubeMesh() must be set by the time it runs.
void DrawCubeNode(const RenderNode* nodes, uint32_t nodeIndex, int32_t channels, uint32_t)
{
    MeshImmediateDraw draw(*CubeMesh());
    DrawMeshWithMatrix(GetGfxDevice(), draw, -1, nodes[nodeIndex].objectToWorld, uint32_t(channels));
}

// Stores the direction, scaled to unit length, in the matrix's third column and leaves the other
// columns alone. The main light's (0.6, -0.5, 0.6) has length 0.985 and becomes about (0.61,
// -0.51, 0.61).
void PointLight(ActiveLight& light, const Vector3f& direction)
{
    const Vector3f d = Normalize(direction);
    light.localToWorld.Get(0, 2) = d.x;
    light.localToWorld.Get(1, 2) = d.y;
    light.localToWorld.Get(2, 2) = d.z;
}
} // namespace

void RegisterLitCubesClasses()
{
    RegisterFilesClasses();
    RegisterPlayerClasses();
    RegisterShadersClasses();
    RegisterGraphicsClasses();
    RegisterCameraClasses();
}

TwoLights::TwoLights()
{
    ActiveLight& main = lights[0];
    main.type = 1;
    main.instanceID = 1;
    main.localToWorld.SetTranslate(Vector3f(0, 0, 0));
    PointLight(main, Vector3f(0.6f, -0.5f, 0.6f));
    main.finalColor = Vector4f(1.0f, 0.8f, 0.5f, 1.0f);
    main.screenRects[0] = Rectf(0, 0, 1, 1);
    ActiveLight& fill = lights[1];
    // The copy carries over the type, position and screen rectangle, and the lines below replace
    // what differs. Placed after them, it would turn this light back into the first one.
    fill = main;
    fill.instanceID = 2;
    PointLight(fill, Vector3f(-0.8f, 0.1f, 0.4f));
    fill.finalColor = Vector4f(0.2f, 0.4f, 0.9f, 1.0f);
}

ActiveLightsView TwoLights::GetActiveLights(const CullResults&)
{
    ActiveLightsView view;
    // The view points at the member array, so this object has to outlive its use. Both lights are
    // answered whatever the cull results hold.
    view.lights = lights;
    view.count = 2;
    view.hasMainLight = true;
    return view;
}

void MesaLitCubesTest::AfterDeviceStarts()
{
    // The screen, texture and lighting globals receive pointers to fixture members, so
    // BeforeDeviceStops must reset them before the fixture is destroyed.
    SetScreenManager(&screen);
    CreateRenderSurfaceOwnerMap();
    SetCameraRenderTextures(&textures);
    InitializeRenderManager();
    SetLightingServices(&lighting);
}

void MesaLitCubesTest::BeforeDeviceStops()
{
    // A test that stopped before ExpectGoldenAndEndRender still has its context here. It goes
    // first, while the services it was set up with are in place.
    ReleaseRenderLoopContext(&holder);
    // The pool keeps the camera's temporaries for reuse; the test ends them.
    GetRenderBufferManager().ReleaseAll();
    SetGameManagerByIndex(kGraphicsSettingsIndex, nullptr);
    SetLightingServices(nullptr);
    CleanupRenderManager();
    SetCameraRenderTextures(nullptr);
    ReleaseRenderSurfaceOwnerMap();
    SetScreenManager(nullptr);
}

Camera& MesaLitCubesTest::MakeCamera(const char* name)
{
    target = Keep(static_cast<RenderTexture*>(
        Object::Produce(TypeOf<RenderTexture>(), TypeOf<RenderTexture>(), 0, kMemTest, kCreateObjectDefault)));
    target->SetWidth(kSize);
    target->SetHeight(kSize);
    target->SetColorFormat(0);
    EXPECT_TRUE(target->Create());
    GameObject* cameraObject = Keep(CreateGameObjectWithComponents(name, true, {"Transform", "Camera"}));
    Camera& camera = *cameraObject->QueryComponent<Camera>();
    // The distance of 4 is repeated in BeginCameraRender, as "_TestEye" and as the view depth;
    // moving the camera means changing all three.
    cameraObject->QueryComponent<Transform>()->SetPosition(Vector3f(0.0f, 0.0f, -4.0f));
    camera.SetHDR(true);
    camera.SetClearFlags(2);
    // As bytes, 0.05 * 255 = 12.75 and 0.15 * 255 = 38.25, which is why the picture check expects
    // 13 and 38, within one.
    camera.SetBackgroundColor(ColorRGBAf(0.05f, 0.05f, 0.15f, 1.0f));
    camera.SetTargetTexture(target);
    return camera;
}

void MesaLitCubesTest::MakeCubes()
{
    std::vector<std::pair<Mesh*, int64_t>> meshes = MakeBuiltinMeshes();
    for (std::pair<Mesh*, int64_t>& mesh : meshes)
        Keep(mesh.first);
    CubeMesh() = meshes[0].first;
    red = SharedMaterialData::Create();
    green = SharedMaterialData::Create();
    // Both vectors reach their final size before the loop takes addresses of slots; growing slots
    // later would leave the nodes' material pointers dangling.
    nodes.assign(2, RenderNode());
    slots.assign(2, RenderNodeMaterial());
    slots[0].sharedData = red;
    slots[1].sharedData = green;
    const Vector3f positions[2] = {Vector3f(-0.9f, 0.3f, 0.0f), Vector3f(0.9f, -0.4f, 0.5f)};
    for (int i = 0; i < 2; ++i)
    {
        Quaternionf rotation = EulerToQuaternion(Vector3f(0.5f + 0.3f * float(i), 0.7f - 0.2f * float(i), 0.1f));
        nodes[size_t(i)].objectToWorld.SetTRS(positions[i], rotation, Vector3f(1.1f, 1.1f, 1.1f));
        nodes[size_t(i)].worldBounds = AABB(positions[i], Vector3f(1, 1, 1));
        nodes[size_t(i)].materialCount = 1;
        nodes[size_t(i)].materials = &slots[size_t(i)];
        nodes[size_t(i)].drawCallback = &DrawCubeNode;
    }
    red->properties.SetVector(GetPropertyID("_Color"), Vector4f(0.9f, 0.25f, 0.2f, 1.0f));
    green->properties.SetVector(GetPropertyID("_Color"), Vector4f(0.3f, 0.85f, 0.35f, 1.0f));
}

void MesaLitCubesTest::BeginCameraRender(Camera& camera, const Shader* shader)
{
    device->BeginFrame();
    ShaderPassContext& passContext = GetDefaultPassContext();
    passContext.properties.SetVector(GetPropertyID("_TestEye"), Vector4f(0.0f, 0.0f, -4.0f, 1.0f));
    camera.SetupRender(passContext, 4);
    CreateRenderLoopContext(&camera, nullptr, &holder);
    holder->SetupCamera(camera);
    // The context gets a raw pointer into the fixture's vector, so MakeCubes must have run before
    // this.
    holder->nodes = nodes.data();
    holder->nodeCount = int32_t(nodes.size());
    for (int i = 0; i < holder->nodeCount; ++i)
    {
        RenderObjectData object;
        object.shader = shader;
        // Queue and depth are the same for both cubes, so the node index is what tells the two
        // entries apart.
        object.nodeIndex = i;
        object.renderQueue = 2000;
        object.viewDepth = 4.0f;
        holder->opaque.push_back(object);
    }
}

void MesaLitCubesTest::ExpectGoldenAndEndRender(const char* golden)
{
    RenderTexture::SetActive(target);
    const std::vector<uint8_t> pixels = ReadColorTargetTopDown(*device, kSize, kSize);
    EXPECT_TRUE(MatchesGoldenImage(golden, kSize, kSize, pixels.data()));
    // The background is the camera's clear colour, and both lights reach beyond the ambient
    // tenth: the warm main light the green cube's top, the cool fill light a side.
    EXPECT_NEAR(pixels[0], 13, 1);
    EXPECT_NEAR(pixels[2], 38, 1);
    int32_t warmLit = 0, coolLit = 0;
    for (size_t i = 0; i < pixels.size(); i += 4)
    {
        // Counts pixels by channel thresholds. The background, about (13, 13, 38), passes neither
        // test, so one matching pixel is enough to show that something lit was drawn.
        warmLit += pixels[i + 1] > 150 && pixels[i] > 60 ? 1 : 0;
        coolLit += pixels[i + 2] > 80 && pixels[i + 1] > 90 ? 1 : 0;
    }
    EXPECT_GT(warmLit, 0);
    EXPECT_GT(coolLit, 0);
    RenderTexture::SetActive(nullptr);
    device->EndFrame();
    ReleaseRenderLoopContext(&holder);
}

void MesaLitCubesTest::ReleaseCubes()
{
    // The null checks allow a call without MakeCubes, and clearing the pointers makes a second
    // call harmless. BeforeDeviceStops does not do this, so a test that makes cubes has to call
    // it.
    if (red != nullptr)
        red->Release();
    if (green != nullptr)
        green->Release();
    red = green = nullptr;
    CubeMesh() = nullptr;
}
} // namespace mesa_lit_cubes
