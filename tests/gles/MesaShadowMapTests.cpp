// A directional light's shadow map drawn headless on the OpenGL ES device over Mesa: one
// horizontal quad below the light, as a mesh renderer's render node, drawn by its
// shadow-caster pass into a one-cascade stable-fit map. The caster pass writes its fragment depth as a
// colour and the map is a colour target for the test, so the map reads back directly: the
// caster's texels hold its depth in the light's projection, every other texel the clear value.
#include <cmath>
#include <vector>

#include "camera/init/RegisterCameraClasses.h"
#include "core/jobs/JobSystem.h"
#include "core/math/Quaternionf.h"
#include "datatools/BuiltinShaders.h"
#include "files/init/RegisterFilesClasses.h"
#include "gfx/shaderprops/ShaderPassContext.h"
#include "gles/GLESTestSupport.h"
#include "gles/MesaColorTarget.h"
#include "gles/MesaObjectWorldTest.h"
#include "graphics/formats/TextureFormat.h"
#include "graphics/init/RegisterGraphicsClasses.h"
#include "graphics/mesh/Mesh.h"
#include "graphics/mesh/MeshScripting.h"
#include "graphics/renderer/MeshFilter.h"
#include "graphics/renderer/MeshRenderer.h"
#include "graphics/renderer/RenderBufferManager.h"
#include "graphics/renderer/RendererUpdateManager.h"
#include "graphics/rendertextures/RenderTexture.h"
#include "graphics/scene/RenderNodeQueue.h"
#include "graphics/scene/RendererScene.h"
#include "lighting/lights/CulledLights.h"
#include "lighting/lights/SharedLightData.h"
#include "lighting/shadows/ScreenSpaceShadows.h"
#include "lighting/shadows/ShadowMapRendering.h"
#include "shaders/runtime/RuntimeShader.h"
#include "objects/base/ObjectModel.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "player/init/RegisterPlayerClasses.h"
#include "player/resources/BuiltinResourceManager.h"
#include "shaders/init/RegisterShadersClasses.h"
#include "shaders/material/Material.h"
#include "shaders/shader/Shader.h"

namespace mesa_shadow_map_tests
{
// Takes one mesh through the whole shadow path and checks the resulting map texel by texel. The
// registered classes let the fixture create shaders, meshes and game objects. The first test turns
// a renderer into a scene node, then a queue node, then the caster of a shadow map job, and works
// out from the job's own matrices where the quad lands and how deep it is. The job's results may
// be read only after its fence, and the map is read before it goes back to the fixture's pool. The
// second test checks sub-shader choice and applies both passes of the screen-space shadows shader.
void RegisterShadowTestClasses()
{
    RegisterFilesClasses();
    RegisterPlayerClasses();
    RegisterShadersClasses();
    RegisterGraphicsClasses();
    RegisterCameraClasses();
}

// A caster pass that writes its depth as a colour.
GlslShaderSource DepthAsColorCasterSource()
{
    GlslShaderSource source;
    source.name = "Test/DepthAsColorCaster";
    source.lightMode = "SHADOWCASTER";
    const char* vertex = "#ifdef VERTEX\n"
                         "#version 300 es\n"
                         "uniform highp mat4 tolva_ObjectToWorld;\n"
                         "uniform highp mat4 tolva_MatrixVP;\n"
                         "in highp vec4 in_POSITION0;\n"
                         "void main()\n"
                         "{\n"
                         "    gl_Position = tolva_MatrixVP * (tolva_ObjectToWorld * in_POSITION0);\n"
                         "}\n"
                         "#endif\n";
    // All four channels get the same window depth, 0 to 1, so a reader may take any byte of a
    // texel. An 8-bit target stores it in steps of 1/255.
    source.program = std::string(vertex) + "#ifdef FRAGMENT\n"
                                           "#version 300 es\n"
                                           "layout(location = 0) out highp vec4 SV_Target0;\n"
                                           "void main()\n"
                                           "{\n"
                                           "    SV_Target0 = vec4(gl_FragCoord.z);\n"
                                           "}\n"
                                           "#endif\n";
    return source;
}

class MesaShadowMapTest : public MesaObjectWorldTest
{
protected:
    static void SetUpTestSuite() { StartObjectWorld(&RegisterShadowTestClasses); }
    static void TearDownTestSuite() { StopObjectWorld(); }
    // The pool is handed over by address, so it has to be taken back before the fixture dies.
    void AfterDeviceStarts() override { SetTemporaryRenderTexturePool(&pool); }
    void BeforeDeviceStops() override
    {
        // Pooled textures hold device surfaces and must be released while the device still runs.
        pool.ReleaseAll();
        SetTemporaryRenderTexturePool(nullptr);
    }

    // Supplies the shadow map; the test gives the map back with ReleaseTempBuffer.
    RenderBufferManager pool;
};

TEST_F(MesaShadowMapTest, ACasterQuadsTexelsHoldItsDepthAndTheRestTheClearValue)
{
    // Loaded under the instance ID that the built-in resources give the error shader's path, so
    // that a lookup of that path finds this object.
    LoadKeptShader(GetErrorShaderSource(), GetBuiltinResourceManager().GetResourceInstanceID(TypeOf<Shader>(), kErrorShaderPath));
    Shader* casterShader = LoadKeptShader(DepthAsColorCasterSource());
    ASSERT_NE(casterShader, nullptr);
    ASSERT_TRUE(casterShader->IsSupported());
    Material* material = Keep(Material::CreateMaterial(casterShader, 0));

    // A 2 x 2 quad at height -1 around (0, -1, 8), facing up.
    Mesh* mesh = Keep(Mesh::CreateMesh());
    const Vector3f positions[4] = {{-1, -1, 7}, {1, -1, 7}, {1, -1, 9}, {-1, -1, 9}};
    mesh->SetVertices(positions, 4);
    // Wound to face the light: the first triangle's edges from corner 0 are (2, 0, 2) and (2, 0,
    // 0), and their cross product is (0, 4, 0), straight up.
    const std::vector<int32_t> indices = {0, 2, 1, 0, 3, 2};
    ASSERT_TRUE(MeshScripting::SetIndices(*mesh, 0, 0, indices.data(), int32_t(indices.size()), true, 0));
    mesh->AwakeAfterLoad(kDidLoadFromDisk);
    GameObject* go = Keep(CreateGameObjectWithComponents("Caster", true, {"Transform", "MeshFilter", "MeshRenderer"}));
    MeshRenderer& renderer = *go->QueryComponent<MeshRenderer>();
    // The slot has to exist before a material can be put into it.
    renderer.SetMaterialCount(1);
    renderer.SetMaterialAt(0, material->GetInstanceID());
    go->QueryComponent<MeshFilter>()->SetSharedMesh(mesh->GetInstanceID());

    RendererScene& scene = GetRendererScene();
    // Brings the scene's nodes up to date with the renderer set up above, before they are
    // searched.
    GetRendererUpdateManager().UpdateAll(scene);
    std::vector<int32_t> visible;
    for (int32_t i = 0; i < scene.GetNodeCount(); ++i)
        if (scene.GetSceneNodes()[i].renderer == &renderer)
            visible.push_back(i);
    // The visible count below is fixed at 1, which only holds if the renderer has exactly one
    // node.
    ASSERT_EQ(visible.size(), 1u);
    RenderNodeSourceLists lists;
    lists.nodes[0] = scene.GetSceneNodes();
    // A borrowed pointer into the vector, which must not grow or go away while the lists are in
    // use.
    lists.visible[0] = visible.data();
    lists.visibleCount[0] = 1;
    RenderNodeQueue queue(kMemTempAlloc);
    queue.FinishPrepare(queue.PrepareCullResults(lists, nullptr, 0));
    ASSERT_EQ(queue.GetNodeCount(), 1);

    // The sun straight down; a camera at the origin looking along +z.
    SharedLightData* sun = SharedLightData::Create(kMemDefault);
    sun->type = kLightDirectional;
    sun->shadowType = kLightShadowsHard;
    // With both biases at zero the caster is not shifted, so its stored depth can be computed from
    // the plain matrices.
    sun->shadowBias = 0.0f;
    sun->shadowNormalBias = 0.0f;
    Quaternionf rotation;
    // The up vector is +z because the light looks along -y: an up vector of +y would be parallel
    // to that and fix no rotation.
    LookRotationToQuaternion(Vector3f(0, -1, 0), Vector3f(0, 0, 1), &rotation);
    sun->UpdateMatrices(Vector3f(0, 10, 0), rotation);
    sun->PrecalcDerived();
    CulledLight culled;
    culled.light = sun;
    culled.type = kLightDirectional;
    culled.screenRects[0] = Rectf(0, 0, 1, 1);

    ShadowCullData cull;
    cull.viewDirection = Vector3f(0, 0, 1);
    cull.nearClip = 0.3f;
    cull.farClip = 100.0f;
    // Shorter than the far clip of 100, but well beyond the quad, which spans z 7 to 9.
    cull.shadowDistance = 20.0f;
    cull.fieldOfView = 60.0f;
    cull.viewportWidth = 64.0f;
    cull.viewportHeight = 64.0f;
    // Has to agree with the fields above: the same angle and clip distances, and an aspect of 64 /
    // 64 = 1.
    cull.projection.SetPerspective(60.0f, 1.0f, 0.3f, 100.0f);
    cull.cameraToWorld.SetIdentity();
    // Each plane lies 1000 units from the origin, far past the far clip, so none cuts through the
    // view.
    for (Plane& plane : cull.receiverPlanes)
        plane = Plane(Vector3f(0, 0, 1), 1000.0f);

    ShadowSetupState setup;
    setup.shadowResolution = 3;
    // With a single cascade, entry 0 of the splits and of the shadow matrices is the one to read.
    setup.shadowCascades = 1;
    setup.useCascadedShadowMaps = false;
    // Stable fit: the map covers the view's shadow range, the quad a part of it.
    setup.shadowProjection = kShadowProjectionStableFit;
    setup.shadowNearPlaneOffset = 0.0f;
    // Depth grows away from the light, so the clear value is the far end, 1, which reads back as
    // 255.
    setup.reversedDepth = false;
    ShadowLightInput input;
    input.light = &culled;
    input.casterBounds = MinMaxAABB(queue.GetNodes()[0].worldBounds);
    // Points into the queue, which is therefore cleared only after the map has been drawn and
    // checked.
    input.casterNodes = queue.GetNodes();
    input.casterNodeCount = 1;
    ShadowMapJobHeader* header = PrepareShadowMapJob(cull, input, setup);
    ASSERT_NE(header, nullptr);
    // The casters and splits are the job's output and must not be read before its fence completes.
    WaitForJobCompletion(header->fence);
    ASSERT_EQ(header->casters.size(), 1u);
    ASSERT_TRUE(header->splits[0].valid);
    // np2(64 x 3.8) = 256.
    ASSERT_EQ(header->width, 256);
    // A colour map for the test, so that its texels read back.
    header->renderTextureFormat = kRTFormatARGB32;

    ShaderPassContext context;
    RenderTexture* map = RenderShadowMap(*header, context, 0);
    ASSERT_NE(map, nullptr);
    const int32_t size = header->width;
    // Reads whichever target is current, so no other target may be bound between the shadow draw
    // and this line.
    const std::vector<uint8_t> pixels = ReadColorTargetTopDown(*device, size, size);

    // Where the quad's corners and centre land in the map.
    const Matrix4x4f& toShadow = header->worldToShadow[0];
    // Multiplies the matrix by the point as a column and divides by w. The result is u and v
    // across the map and the depth, each 0 to 1 inside it.
    const auto project = [&](const Vector3f& p) {
        float out[4] = {};
        const float in[4] = {p.x, p.y, p.z, 1.0f};
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                out[r] += toShadow.Get(r, c) * in[c];
        return Vector3f(out[0] / out[3], out[1] / out[3], out[2] / out[3]);
    };
    const Vector3f centre = project(Vector3f(0, -1, 8));
    // Minima start at 1 and maxima at 0, the opposite ends of the map's range, so the first corner
    // inside it replaces them.
    float minU = 1, maxU = 0, minV = 1, maxV = 0;
    for (const Vector3f& corner : positions)
    {
        const Vector3f p = project(corner);
        minU = std::min(minU, p.x);
        maxU = std::max(maxU, p.x);
        minV = std::min(minV, p.y);
        maxV = std::max(maxV, p.y);
    }
    ASSERT_LT(minU, maxU);
    // The stored depth is the fragment depth of the device's own clip space: the split's
    // projection as the device holds it, then the window mapping of -1..1 onto 0..1.
    device->SetProjectionMatrix(header->splits[0].projection);
    const Matrix4x4f deviceProjection = device->GetDeviceProjectionMatrix();
    // The quad is level and the light points straight down, so every point of it has the same
    // depth and the centre can stand for all.
    const Vector3f viewCentre = header->splits[0].worldToView.MultiplyPoint3(Vector3f(0, -1, 8));
    float clip[4] = {};
    const float view[4] = {viewCentre.x, viewCentre.y, viewCentre.z, 1.0f};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            clip[r] += deviceProjection.Get(r, c) * view[c];
    // For example, a clip depth of -0.2 after the divide becomes 0.4, which is byte 102.
    const float fragmentDepth = 0.5f * clip[2] / clip[3] + 0.5f;
    const uint8_t expectedDepth = uint8_t(std::lround(fragmentDepth * 255.0f));
    // The map's own depth, as its world-to-shadow matrix gives it, lies on the caster.
    EXPECT_GT(centre.z, 0.0f);
    EXPECT_LT(centre.z, 1.0f);
    int casterTexels = 0;
    int clearTexels = 0;
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x)
        {
            // Rows are top first; v runs bottom up.
            const float u = (float(x) + 0.5f) / float(size);
            // Sampled at texel centres. In a 256 map row 0 has v = 1 - 0.5 / 256, about 0.998,
            // just under the top edge.
            const float v = 1.0f - (float(y) + 0.5f) / float(size);
            const uint8_t value = pixels[(size_t(y) * size_t(size) + size_t(x)) * 4];
            // A band of 1.5 texels on either side of the quad's outline is left unjudged, since
            // coverage there depends on how the edge is rasterized.
            const float margin = 1.5f / float(size);
            if (u > minU + margin && u < maxU - margin && v > minV + margin && v < maxV - margin)
            {
                ++casterTexels;
                EXPECT_NEAR(int(value), int(expectedDepth), 1) << x << "," << y;
            }
            else if (u < minU - margin || u > maxU + margin || v < minV - margin || v > maxV + margin)
            {
                ++clearTexels;
                // Compared exactly, unlike the caster's depth: nothing is drawn here, so no
                // rounding is involved.
                EXPECT_EQ(value, 255) << x << "," << y;
            }
        }
    // Without these counts the loop would pass even if no texel had fallen into either region.
    EXPECT_GT(casterTexels, 100);
    EXPECT_GT(clearTexels, casterTexels);

    // The map is still the active target and must be unbound before the pool may hand it out
    // again.
    RenderTexture::SetActive(nullptr);
    pool.ReleaseTempBuffer(map);
    header->Release();
    queue.Clear();
    // Released last, because the culled light given to the job holds a plain pointer to it.
    sun->Release();
}
} // namespace mesa_shadow_map_tests

namespace mesa_shadow_map_tests
{
TEST_F(MesaShadowMapTest, TheScreenSpaceShadowsShaderBuildsItsHardAndSoftSubShaders)
{
    LoadKeptShader(GetErrorShaderSource(), GetBuiltinResourceManager().GetResourceInstanceID(TypeOf<Shader>(), kErrorShaderPath));
    Shader* shader = LoadKeptShader(GetScreenSpaceShadowsShaderSource());
    ASSERT_NE(shader, nullptr);
    EXPECT_TRUE(shader->IsSupported());
    ASSERT_NE(shader->GetRuntimeShader(), nullptr);
    EXPECT_EQ(shader->GetRuntimeShader()->GetSubShaderCount(), 2);
    // All four flag combinations are tried: the first flag alone picks the sub-shader, and the
    // second changes nothing.
    EXPECT_EQ(ChooseScreenSpaceShadowSubShader(*shader, false, false), 0);
    EXPECT_EQ(ChooseScreenSpaceShadowSubShader(*shader, true, false), 1);
    EXPECT_EQ(ChooseScreenSpaceShadowSubShader(*shader, true, true), 1);
    EXPECT_EQ(ChooseScreenSpaceShadowSubShader(*shader, false, true), 0);
    // Both sub-shaders' programs compile and link on the device.
    Material* material = Keep(Material::CreateMaterial(shader, 0));
    ShaderPassContext context;
    RenderSurfaceBase* target = BeginColorTarget(*device, 8, 8);
    // Covers both sub-shaders counted above. SetPass reports failure with a negative value, and
    // the message names the sub-shader that failed.
    for (int32_t subShader = 0; subShader < 2; ++subShader)
        EXPECT_GE(material->SetPass(0, context, subShader), 0) << subShader;
    EndColorTarget(*device, target);
}
} // namespace mesa_shadow_map_tests
