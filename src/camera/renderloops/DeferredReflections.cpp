/*
 * Renders reflections for a deferred camera into a texture of their own and then adds that texture
 * to the light buffer in a separate step. RenderDeferredReflections lays down the default cubemap
 * over the whole screen and blends the sorted probes over it, drawing a probe as a box or a
 * full-screen quad depending on how it meets the near and far planes. It relies on the G-buffer's
 * stencil marks in the camera's depth surface and borrows the stencil pre-pass of the light code.
 * CopyDeferredReflectionsToTarget takes the finished texture and needs a second pass in the
 * material.
 */
#include "camera/renderloops/DeferredReflections.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "camera/camera/Camera.h"
#include "camera/camera/CameraTargetFormat.h"
#include "camera/lighting/LightingServices.h"
#include "camera/rendermanager/CameraStack.h"
#include "camera/rendermanager/RenderManager.h"
#include "camera/renderloops/DeferredGBuffer.h"
#include "camera/renderloops/DeferredLights.h"
#include "camera/renderloops/DeferredShading.h"
#include "camera/renderloops/LightProbeContext.h"
#include "camera/scopes/DeviceMatrixScopes.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/device/GfxStates.h"
#include "gfx/device/RenderSurface.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderPassContext.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"
#include "graphics/helpers/GraphicsHelper.h"
#include "graphics/mesh/Mesh.h"
#include "graphics/mesh/MeshImmediateDraw.h"
#include "graphics/rendertextures/RenderTexture.h"
#include "graphics/textures/BuiltinTextures.h"
#include "graphics/textures/Cubemap.h"
#include "graphics/textures/ImmediateDraws.h"
#include "player/resources/BuiltinResourceManager.h"
#include "shaders/material/Material.h"
#include "shaders/runtime/RuntimeShader.h"
#include "shaders/runtime/SubShader.h"
#include "shaders/shader/Shader.h"

namespace
{
constexpr int32_t kReflectionsFilterPoint = 0;

void SetProbeTexture(ShaderPassContext& context, const char* name, Texture* texture)
{
    ShaderTexturePropertyName property(GetPropertyID(name));
    context.properties.SetTexture(property, texture);
}

// Uses one operation for all three outcomes and the same setup for both faces, because probe boxes
// are drawn from the outside or the inside and the test must behave alike.
GfxStencilState ReflectionStencil(uint8_t readMask, uint8_t writeMask, uint8_t op)
{
    GfxStencilState stencil;
    stencil.stencilEnable = true;
    stencil.readMask = readMask;
    stencil.writeMask = writeMask;
    stencil.front = GfxStencilFace{3, op, op, op};
    stencil.back = stencil.front;
    return stencil;
}

// Looks only at the first sub-shader. A material without a shader or runtime shader counts as
// having no second pass, which makes the copy step do nothing.
bool MaterialHasSecondPass(Material& material)
{
    Shader* shader = material.GetShaderReference();
    const RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    return runtime != nullptr && runtime->GetSubShaderCount() > 0 && const_cast<RuntimeShader*>(runtime)->GetSubShader(0).GetPassCount() > 1;
}
} // namespace

// Treats the probe as a sphere along the view axis. With planes at 0.3 and 1000 and a radius of 5,
// a depth of 10 spans 5 to 15 and gives a volume, a depth of 2 starts at -3 and gives the inside
// case, and a depth of 998 reaches 1003 and gives a plain box. The quad test must come first,
// since the inside test would also accept it. Touching a plane counts as crossing it.
ReflectionProbeDrawKind ClassifyReflectionProbe(float viewDepth, float radius, float nearPlane, float farPlane)
{
    if (viewDepth - radius <= nearPlane && viewDepth + radius >= farPlane)
        return kProbeDrawQuad;
    if (viewDepth - radius <= nearPlane)
        return kProbeDrawBoxInside;
    if (viewDepth + radius < farPlane)
        return kProbeDrawBoxVolume;
    return kProbeDrawBox;
}

// Sorts for drawing order, where the last one drawn ends up on top: higher importance later and,
// at equal importance, the smaller box later. A box of 2×2×2 (squared size 12) therefore covers
// one of 10×10×10 (300).
bool ReflectionProbeLess(const ReflectionProbeRecord& a, const ReflectionProbeRecord& b)
{
    if (a.importance != b.importance)
        return a.importance < b.importance;
    return SqrMagnitude(a.boxSize) > SqrMagnitude(b.boxSize);
}

// Null means there is no camera stack state or no texture. If the camera dies in the first event,
// the texture is returned with no probe drawn, so callers must not take a result as proof that the
// camera still exists.
RenderTexture* RenderDeferredReflections(DeferredRenderLoop& loop, const CullResults& results, Material& material,
                                         RenderTexture* cameraTarget, bool hdr)
{
    Camera& camera = *loop.context->camera;
    GfxDevice& device = GetGfxDevice();
    ShaderPassContext& passContext = GetDefaultPassContext();
    RenderManager* manager = GetRenderManager();
    CameraStackRenderingState* state = manager != nullptr ? manager->GetCurrentCameraStackState() : nullptr;
    if (state == nullptr)
        return nullptr;
    const RenderSurfaceBase* backBuffer = device.GetBackBufferColorSurface();
    const int32_t width = cameraTarget != nullptr ? cameraTarget->GetWidth() : (backBuffer != nullptr ? backBuffer->width : 0);
    const int32_t height = cameraTarget != nullptr ? cameraTarget->GetHeight() : (backBuffer != nullptr ? backBuffer->height : 0);
    // A deferred target: restricted devices keep it low range.
    const int32_t format = GetCameraTargetTextureFormat(hdr, true, 0);
    RenderTexture* reflections = state->GetOrCreateBuiltinTexture(kBuiltinRTReflections, width, height, 0, format, 0, 0, 1, 0);
    if (reflections == nullptr)
        return nullptr;
    reflections->SetName(kDeferredReflectionsTextureName);
    reflections->SetFilterMode(kReflectionsFilterPoint);
    reflections->Create();
    RenderSurfaceBase* color = reflections->GetColorSurface();
    // Shares the camera's depth surface, since the draws below test the depth and stencil that the
    // G-buffer pass left there. For the same reason the clear that follows touches colour only.
    RenderSurfaceBase* depth = cameraTarget != nullptr ? cameraTarget->GetDepthSurface() : device.GetBackBufferDepthSurface();
    RenderTexture::SetActiveSurfaces(1, &color, depth, &reflections, 0, -1, 0, 0);
    GraphicsHelper::Clear(kGfxClearColor, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0, passContext);
    device.SetFrontFaceWinding(false);

    const int32_t cameraID = camera.GetInstanceID();
    ExecuteCameraEventCommandBuffers(&camera, kCameraEventBeforeReflections);
    if (dynamic_instanceID_cast<Camera>(cameraID) != &camera)
        return reflections;

    // Pulls both planes slightly inwards, for example 0.3 to 0.3003 and 1000 to 999, so a box that
    // nearly touches a plane is already classified as crossing it.
    const float nearPlane = camera.GetProjectionNear() * 1.001f;
    const float farPlane = camera.GetProjectionFar() * 0.999f;
    // The negated z axis is the viewing direction, so depths in front of the camera come out
    // positive. A degenerate matrix gives a zero axis instead of a division by zero, and each
    // probe then has depth 0.
    Vector3f viewAxis = camera.GetCameraToWorldMatrix().GetAxisZ();
    viewAxis = Magnitude(viewAxis) > 1e-5f ? -Normalize(viewAxis) : Vector3f(0.0f, 0.0f, 0.0f);
    const Vector3f cameraPosition = loop.context->cameraPosition;

    GfxStencilState offDesc;
    offDesc.stencilEnable = false;
    device.SetStencilState(device.CreateStencilState(offDesc), 0);
    Object* cubeObject = GetBuiltinResourceManager().GetResource(TypeOf<Mesh>(), "Cube.fbx");
    // Without the cube mesh the box draws are skipped, while the default cubemap and the quad
    // probes still work.
    Mesh* cube = cubeObject != nullptr && cubeObject->Is<Mesh>() ? static_cast<Mesh*>(cubeObject) : nullptr;

    LightingServices& lighting = GetLightingServices();
    const ReflectionProbesView probes = lighting.GetReflectionProbes(results);
    const float inf = std::numeric_limits<float>::infinity();
    SetProbeTexture(passContext, "tolva_SpecCube0", probes.defaultCubemap != nullptr ? probes.defaultCubemap : GetBlackCubeTexture());
    SetDeferredBuiltinVector("tolva_SpecCube0_HDR", probes.defaultDecode);
    // The default cubemap has no bounds, so infinite limits put each position inside its box. The
    // zero w of ProbePosition turns box projection off, as it does for probes further down.
    SetDeferredBuiltinVector("tolva_SpecCube0_BoxMax", Vector4f(inf, inf, inf, 1.0f));
    SetDeferredBuiltinVector("tolva_SpecCube0_BoxMin", Vector4f(-inf, -inf, -inf, 1.0f));
    SetDeferredBuiltinVector("tolva_SpecCube0_ProbePosition", Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    SetDeferredBuiltinVector("tolva_SpecCube1_ProbePosition", Vector4f(0.0f, 0.0f, 0.0f, 1.0f));
    passContext.properties.SetFloat(GetPropertyID("_LightAsQuad"), 1.0f);
    material.SetFloat(GetPropertyID("_SrcBlend"), 1.0f);
    material.SetFloat(GetPropertyID("_DstBlend"), 0.0f);
    WriteSHToDevice(device.GetBuiltinParamValues(), loop.probes.ambientProbe);

    // Only pixels the G-buffer wrote.
    const DeviceStencilState* objectsOnly = device.CreateStencilState(ReflectionStencil(0x80, 0xFF, 0));
    if (probes.defaultCubemap != nullptr)
    {
        DeviceViewProjMatricesState saved(device);
        LoadFullScreenOrthoMatrix(device, 0.0f, camera.GetProjectionFar());
        material.SetPass(0, passContext, -1);
        // Set after SetPass so that it is in force for the draw. The quad must cover pixels at any
        // depth, leaving the stencil as the only filter.
        GfxDepthState always;
        always.depthWrite = false;
        always.depthFunc = 8;
        device.SetDepthState(device.CreateDepthState(always));
        device.SetStencilState(objectsOnly, 128);
        DrawFullScreenQuadPerEye(device, camera, Rectf(0.0f, 0.0f, 1.0f, 1.0f), nearPlane);
    }

    // Later probes blend over earlier ones.
    std::vector<ReflectionProbeRecord> sorted(probes.probes, probes.probes + std::max(0, probes.count));
    std::stable_sort(sorted.begin(), sorted.end(), ReflectionProbeLess);
    material.SetFloat(GetPropertyID("_SrcBlend"), 5.0f);
    material.SetFloat(GetPropertyID("_DstBlend"), 10.0f);
    GfxRasterState cullFront;
    cullFront.cullMode = 1;
    GfxDepthState greater;
    greater.depthWrite = false;
    greater.depthFunc = 5;
    for (const ReflectionProbeRecord& probe : sorted)
    {
        const float b = probe.blendDistance;
        const Vector3f c = probe.boxCenter;
        // Half extents, with fabs guarding against negative sizes. A box of (4, 2, 6) with a blend
        // distance of 1 has e = (2, 1, 3) and grown = (3, 2, 4), so the cube is scaled by (6, 4,
        // 8). The grown box is what gets drawn, so the blend zone is covered, while the shader
        // receives the limits without the growth.
        const Vector3f e(std::fabs(probe.boxSize.x) * 0.5f, std::fabs(probe.boxSize.y) * 0.5f, std::fabs(probe.boxSize.z) * 0.5f);
        const Vector3f grown = e + Vector3f(b, b, b);
        Matrix4x4f box;
        box.SetTranslate(c);
        box.Get(0, 0) = 2.0f * grown.x;
        box.Get(1, 1) = 2.0f * grown.y;
        box.Get(2, 2) = 2.0f * grown.z;
        SetProbeTexture(passContext, "tolva_SpecCube0", probe.texture);
        SetDeferredBuiltinVector("tolva_SpecCube0_HDR", probe.hdrDecode);
        SetDeferredBuiltinVector("tolva_SpecCube0_BoxMin", Vector4f(c.x - e.x, c.y - e.y, c.z - e.z, 1.0f));
        SetDeferredBuiltinVector("tolva_SpecCube0_BoxMax", Vector4f(c.x + e.x, c.y + e.y, c.z + e.z, 1.0f));
        SetDeferredBuiltinVector("tolva_SpecCube0_ProbePosition",
                                 Vector4f(probe.position.x, probe.position.y, probe.position.z, probe.boxProjection ? 1.0f : 0.0f));
        // The lower limit keeps the shader from receiving a blend distance of zero.
        SetDeferredBuiltinVector("tolva_SpecCube1_ProbePosition", Vector4f(0.0f, 0.0f, 0.0f, std::max(b, 0.001f)));

        // Radius of the sphere around the grown box; half extents of (3, 2, 4) give the square
        // root of 29, about 5.39. It is never smaller than the box, so a probe may be treated as
        // crossing a plane when it does not, but not the other way round.
        const float r = Magnitude(grown);
        const float d = Dot(c - cameraPosition, viewAxis);
        const ReflectionProbeDrawKind kind = ClassifyReflectionProbe(d, r, nearPlane, farPlane);
        // Lives for one iteration and restores the matrices on the continue path too, so a quad's
        // orthographic projection does not reach the next probe's box.
        DeviceViewProjMatricesState saved(device);
        if (kind == kProbeDrawQuad)
            LoadFullScreenOrthoMatrix(device, 0.0f, camera.GetProjectionFar());
        passContext.properties.SetFloat(GetPropertyID("_LightAsQuad"), kind == kProbeDrawQuad ? 1.0f : 0.0f);
        if (kind == kProbeDrawBoxVolume)
        {
            // Marks the pixels inside the box with the volume bit. It has to finish before SetPass
            // below, because it installs the stencil-write material's pass.
            SetStencilWriteForLights(device, passContext, 0, 128);
            if (cube != nullptr)
            {
                MeshImmediateDraw draw(*cube);
                DrawMeshWithMatrix(device, draw, -1, box, 1u);
            }
            RestoreColorWriteAfterStencil(device);
        }
        material.SetPass(0, passContext, -1);
        if (kind == kProbeDrawQuad)
        {
            const bool flipped = device.GetInvertProjectionMatrix();
            if (flipped)
                device.SetForceCullMode(0);
            DrawFullScreenQuadPerEye(device, camera, Rectf(0.0f, 0.0f, 1.0f, 1.0f), nearPlane);
            if (flipped)
                device.SetForceCullMode(-1);
            continue;
        }
        // The front faces are behind the near plane here, so the back faces are drawn and accept
        // surfaces lying in front of them.
        if (kind == kProbeDrawBoxInside)
        {
            device.SetRasterState(device.CreateRasterState(cullFront));
            device.SetDepthState(device.CreateDepthState(greater));
        }
        // Requires both the object bit 0x80 and the volume bit 0x10 from the pre-pass. The write
        // mask of 0x10 keeps the object bit intact for the probes still to come.
        if (kind == kProbeDrawBoxVolume)
            device.SetStencilState(device.CreateStencilState(ReflectionStencil(0x90, 0x10, 1)), 0x90);
        else
            device.SetStencilState(objectsOnly, 128);
        if (cube != nullptr)
        {
            MeshImmediateDraw draw(*cube);
            DrawMeshWithMatrix(device, draw, -1, box, 1u);
        }
    }
    // The last probe's stencil test would otherwise still filter what the event's command buffers
    // draw.
    device.SetStencilState(device.CreateStencilState(offDesc), 0);
    ExecuteCameraEventCommandBuffers(&camera, kCameraEventAfterReflections);
    return reflections;
}

// Adds the reflections to the light buffer, or to the back buffer when there is none. Without a
// texture or a second pass it returns before changing any state.
void CopyDeferredReflectionsToTarget(DeferredRenderLoop& loop, Material& material, RenderTexture* reflections,
                                     RenderTexture* lightBuffer, bool hdr)
{
    if (reflections == nullptr || !MaterialHasSecondPass(material))
        return;
    Camera& camera = *loop.context->camera;
    GfxDevice& device = GetGfxDevice();
    ShaderPassContext& passContext = GetDefaultPassContext();
    // Uses the same pairs of blend factors as the light pass, so reflections combine with the
    // buffer in the way lights do. They must be set before SetPass.
    material.SetFloat(GetPropertyID("_SrcBlend"), hdr ? 1.0f : 2.0f);
    material.SetFloat(GetPropertyID("_DstBlend"), hdr ? 1.0f : 0.0f);
    SetProbeTexture(passContext, "_CameraReflectionsTexture", reflections);
    passContext.properties.SetFloat(GetPropertyID("_LightAsQuad"), 1.0f);
    RenderSurfaceBase* color = lightBuffer != nullptr ? lightBuffer->GetColorSurface() : device.GetBackBufferColorSurface();
    // Keeps whichever depth surface is active at the call, so the caller has to have the right one
    // bound.
    RenderSurfaceBase* depth = device.GetActiveRenderDepthSurface();
    RenderTexture::SetActiveSurfaces(1, &color, depth, &lightBuffer, 0, -1, 0, 0);
    DeviceViewProjMatricesState saved(device);
    LoadFullScreenOrthoMatrix(device, 0.0f, camera.GetProjectionFar());
    material.SetPass(1, passContext, -1);
    DrawFullScreenQuadPerEye(device, camera, Rectf(0.0f, 0.0f, 1.0f, 1.0f), camera.GetProjectionNear() * 1.001f);
}
