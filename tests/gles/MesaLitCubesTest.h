#pragma once
// The world of the Mesa suites that light a camera's cubes with the deferred paths: the object
// model with the file, player, shader, graphics and camera classes, a 64 x 64 screen, camera
// render textures, the render manager, and two directional test lights (a warm main light from
// the upper left, a cool one from the right). Two cubes of different colours, turned so three
// faces show, are drawn into an HDR camera's target texture; the picture is checked against a
// golden image.
#include <cstdint>
#include <vector>

#include "camera/camera/CameraRenderTextures.h"
#include "camera/lighting/LightingServices.h"
#include "camera/renderloops/RenderLoopContext.h"
#include "gfx/instancing/RenderNode.h"
#include "gles/MesaObjectWorldTest.h"
#include "player/platform/ScreenManager.h"

class Camera;
class Mesh;
class RenderTexture;
class Shader;
class SharedMaterialData;

namespace mesa_lit_cubes
{
inline constexpr int32_t kSize = 64;

void RegisterLitCubesClasses();

class TwoLights : public NullLightingServices
{
public:
    TwoLights();
    ActiveLightsView GetActiveLights(const CullResults&) override;
    ActiveLight lights[2];
};

class Screen64 : public NullScreenManager
{
public:
    int32_t GetWidth() override { return kSize; }
    int32_t GetHeight() override { return kSize; }
};

class MesaLitCubesTest : public MesaObjectWorldTest
{
protected:
    static void SetUpTestSuite() { StartObjectWorld(&RegisterLitCubesClasses); }
    static void TearDownTestSuite() { StopObjectWorld(); }

    void AfterDeviceStarts() override;
    void BeforeDeviceStops() override;

    // The HDR camera at (0, 0, -4) clearing to a dark blue, drawing into a kept 64 x 64 target.
    Camera& MakeCamera(const char* name);
    // The two cubes' nodes, drawn with the built-in cube mesh.
    void MakeCubes();
    // Starts the camera's render: its set-up, the pass context's "_TestEye" and a render loop
    // context whose opaque list holds the cubes with the shader.
    void BeginCameraRender(Camera& camera, const Shader* shader);
    // The target against the golden image, the background colour and both lights reaching
    // beyond the ambient tenth; then the render ends.
    void ExpectGoldenAndEndRender(const char* golden);
    void ReleaseCubes();

    Screen64 screen;
    RenderTextureCameraTextures textures;
    TwoLights lighting;
    RenderLoopContext* holder = nullptr;
    RenderTexture* target = nullptr;
    SharedMaterialData* red = nullptr;
    SharedMaterialData* green = nullptr;
    std::vector<RenderNode> nodes;
    std::vector<RenderNodeMaterial> slots;
};
} // namespace mesa_lit_cubes
