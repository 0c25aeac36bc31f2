/*
 * Draws the sky around the camera with a six-faced cube or a subdivided sphere, chosen by the
 * shader's pass count. RenderSkybox gives DrawSky a view and a callback that sets a material pass;
 * DrawSky swaps in its own projection and world matrix, writes the sun's values, passes each
 * callback's channel mask to the draw helpers and then puts the device's matrices back. Both
 * meshes are static vertex buffers in one file-wide record, built when first needed and kept until
 * ReleaseSkyboxGeometry.
 */
#include "lighting/skybox/Skybox.h"

#include <algorithm>
#include <cmath>

#include "camera/camera/Camera.h"
#include "camera/renderloops/PerObjectCaches.h"
#include "core/vertexdata/VertexData.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/device/GfxBuffer.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/mesh/VertexFormat.h"
#include "gfx/shaderprops/ShaderPassContext.h"
#include "lighting/lights/LightRegistry.h"
#include "lighting/lights/SharedLightData.h"
#include "lighting/reflections/ReflectionProbeCapture.h"
#include "lighting/settings/RenderSettings.h"
#include "shaders/material/Material.h"
#include "shaders/runtime/RuntimeShader.h"
#include "shaders/runtime/ShaderPass.h"
#include "shaders/runtime/SubShader.h"
#include "shaders/shader/Shader.h"
#include "shaders/tags/ShaderTags.h"

namespace
{
// Each buffer pointer doubles as the "built" flag of its mesh; the matching format and count mean
// something only while it is set.
struct SkyboxMeshes
{
    GfxBuffer* cube = nullptr;
    GfxBuffer* sphere = nullptr;
    uint32_t sphereVertexCount = 0;
    VertexFormat* cubeFormat = nullptr;
    VertexFormat* sphereFormat = nullptr;
};
SkyboxMeshes gSkyMeshes;

constexpr uint32_t kSkyChannels = kShaderChannelMaskVertex | kShaderChannelMaskColor | kShaderChannelMaskTexCoord0;

// Normalizing puts the midpoint back on the unit sphere: (1, 0, 0) and (0, 1, 0) give about
// (0.707, 0.707, 0). Opposite points would cancel to zero, so the edges passed in must be shorter
// than a half circle.
Vector3f Mid(const Vector3f& a, const Vector3f& b) { return Normalize(a * 0.5f + b * 0.5f); }

void PushTriangle(std::vector<Vector3f>& out, const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    out.push_back(a);
    out.push_back(b);
    out.push_back(c);
}

// Splits each triangle into three corner triangles and a middle one, all wound like the original.
void SubdivideSky(std::vector<Vector3f>& triangles)
{
    std::vector<Vector3f> out;
    out.reserve(triangles.size() * 4);
    for (size_t i = 0; i + 2 < triangles.size(); i += 3)
    {
        const Vector3f &a = triangles[i], &b = triangles[i + 1], &c = triangles[i + 2];
        const Vector3f ab = Mid(a, b), bc = Mid(b, c), ac = Mid(a, c);
        PushTriangle(out, a, ab, ac);
        PushTriangle(out, ab, b, bc);
        PushTriangle(out, bc, ac, ab);
        PushTriangle(out, c, ac, bc);
    }
    triangles.swap(out);
}

// Triangles that reach no higher than the threshold are split once more across their
// steepest edge pair.
void RefineSkyHorizon(std::vector<Vector3f>& triangles, float threshold)
{
    std::vector<Vector3f> out;
    out.reserve(triangles.size() * 2);
    for (size_t i = 0; i + 2 < triangles.size(); i += 3)
    {
        const Vector3f &a = triangles[i], &b = triangles[i + 1], &c = triangles[i + 2];
        // The absolute height treats both sides of the horizon alike. One corner above the
        // threshold is enough to keep a triangle whole: heights 0, 0.3 and 0.6 pass a threshold of
        // 0.5 unsplit.
        if (std::max({std::fabs(a.y), std::fabs(b.y), std::fabs(c.y)}) > threshold)
        {
            PushTriangle(out, a, b, c);
            continue;
        }
        const float dAB = std::fabs(a.y - b.y), dBC = std::fabs(b.y - c.y), dAC = std::fabs(a.y - c.y);
        // The apex is the corner opposite the flattest edge, so the two steeper edges get cut.
        // Heights a = 0, b = 0, c = 0.3 make c the apex. Ties fall to b, and apex, p, q keep the
        // winding of a, b, c.
        Vector3f apex = b, p = c, q = a;
        if (dAB < dBC && dAB < dAC)
        {
            apex = c;
            p = a;
            q = b;
        }
        else if (dBC < dAB && dBC < dAC)
        {
            apex = a;
            p = b;
            q = c;
        }
        const Vector3f s = Mid(apex, p), r = Mid(apex, q);
        PushTriangle(out, apex, s, r);
        // Below the cut remains the quad s, p, q, r; it is divided along its shorter diagonal to
        // avoid thin triangles. One triangle thus becomes three.
        if (SqrMagnitude(r - p) > SqrMagnitude(s - q))
        {
            PushTriangle(out, s, p, q);
            PushTriangle(out, r, s, q);
        }
        else
        {
            PushTriangle(out, r, s, p);
            PushTriangle(out, r, p, q);
        }
    }
    triangles.swap(out);
}

// The position, colour and texture coordinate formats must match the vertex structs that fill the
// buffers; only the texture coordinate differs, with 2 floats for the cube and 3 for the sphere.
VertexFormat* SkyFormat(uint8_t uvDimension)
{
    ChannelFormatPair pairs[kShaderChannelCount];
    pairs[kShaderChannelVertex] = {kVertexFormatFloat, 3};
    pairs[kShaderChannelColor] = {kVertexFormatColor, 4};
    pairs[kShaderChannelTexCoord0] = {kVertexFormatFloat, uvDimension};
    VertexChannelLayout layout;
    MakeVertexLayoutFromChannelMask(kSkyChannels, pairs, layout);
    return GetMeshVertexFormatManager().GetVertexFormat(layout);
}

GfxBuffer* MakeVertexBuffer(GfxDevice& device, const void* data, size_t bytes)
{
    GfxBufferDesc desc;
    desc.size = bytes;
    desc.target = kGfxBufferTargetVertex;
    desc.usage = kGfxBufferUsageStatic;
    return device.CreateBuffer(desc, data);
}

// Each mesh is checked separately, so if creating one buffer yields null, the next call tries that
// one again.
void EnsureSkyMeshes(GfxDevice& device)
{
    if (gSkyMeshes.cube == nullptr)
    {
        SkyboxCubeVertex cube[kSkyboxCubeVertexCount];
        BuildSkyboxCubeVertices(cube);
        gSkyMeshes.cube = MakeVertexBuffer(device, cube, sizeof(cube));
        gSkyMeshes.cubeFormat = SkyFormat(2);
    }
    if (gSkyMeshes.sphere == nullptr)
    {
        std::vector<Vector3f> positions;
        BuildSkySphereTriangles(positions);
        std::vector<SkyboxSphereVertex> vertices(positions.size());
        // The unit position is also the 3D texture coordinate, giving the shader the direction
        // from the sphere's centre.
        for (size_t i = 0; i < positions.size(); ++i)
            vertices[i] = SkyboxSphereVertex{positions[i], ColorRGBA32(255, 255, 255, 255), positions[i]};
        gSkyMeshes.sphere = MakeVertexBuffer(device, vertices.data(), vertices.size() * sizeof(SkyboxSphereVertex));
        gSkyMeshes.sphereVertexCount = uint32_t(vertices.size());
        gSkyMeshes.sphereFormat = SkyFormat(3);
    }
}

void DrawSkyRange(GfxDevice& device, GfxBuffer* buffer, uint32_t stride, VertexFormat* format, int32_t channels, uint32_t first,
                  uint32_t count)
{
    if (buffer == nullptr || format == nullptr)
        return;
    // Channels the sky vertices do not hold are masked off. Callers have already turned away
    // negative masks, which would become large unsigned values here.
    VertexDeclaration* declaration = format->GetVertexDeclaration(uint32_t(channels) & kSkyChannels, nullptr, 0);
    VertexStreamSource stream;
    stream.buffer = buffer;
    stream.stride = stride;
    DrawBuffersRange range;
    range.topology = kPrimitiveTriangles;
    range.firstVertex = first;
    range.vertexCount = count;
    device.DrawBuffers(nullptr, 0, &stream, 1, &range, 1, declaration);
}

} // namespace

// Accepts untagged passes and the always, vertex and forward base light modes; with any other mode
// the pass is neither set nor drawn.
bool DrawsSkySpherePass(const ShaderPass& pass)
{
    const ShaderTagID mode = pass.GetTag(kShaderTagLightMode);
    return mode == kShaderTagNone || mode == GetShaderPassTypeTagID(kPassAlways) || mode == GetShaderPassTypeTagID(kPassVertex) ||
           mode == GetShaderPassTypeTagID(kPassForwardBase);
}

// The render settings' sun; without render settings the brightest directional light.
const SharedLightData* FindSkySun()
{
    const RenderSettings* settings = GetRenderSettings();
    return settings != nullptr ? settings->GetSun() : LightRegistry::Get().FindMainLight();
}

void BuildSkyboxCubeVertices(SkyboxCubeVertex out[kSkyboxCubeVertexCount])
{
    // Rows are x, y, z, u, v, two triangles per face, in the order +Z, -Z, +X, -X, +Y, -Y. The
    // order is binding: face 2 is drawn as vertices 12 to 17 with shader pass 2.
    static const float kFaces[6][6][5] = {
        {{-1, 1, 1, 0, 1}, {1, 1, 1, 1, 1}, {1, -1, 1, 1, 0}, {-1, 1, 1, 0, 1}, {1, -1, 1, 1, 0}, {-1, -1, 1, 0, 0}},
        {{1, 1, -1, 0, 1}, {-1, 1, -1, 1, 1}, {-1, -1, -1, 1, 0}, {1, 1, -1, 0, 1}, {-1, -1, -1, 1, 0}, {1, -1, -1, 0, 0}},
        {{1, 1, 1, 0, 1}, {1, 1, -1, 1, 1}, {1, -1, -1, 1, 0}, {1, 1, 1, 0, 1}, {1, -1, -1, 1, 0}, {1, -1, 1, 0, 0}},
        {{-1, 1, -1, 0, 1}, {-1, 1, 1, 1, 1}, {-1, -1, 1, 1, 0}, {-1, 1, -1, 0, 1}, {-1, -1, 1, 1, 0}, {-1, -1, -1, 0, 0}},
        {{-1, 1, -1, 0, 1}, {1, 1, -1, 1, 1}, {1, 1, 1, 1, 0}, {-1, 1, -1, 0, 1}, {1, 1, 1, 1, 0}, {-1, 1, 1, 0, 0}},
        {{-1, -1, 1, 0, 1}, {1, -1, 1, 1, 1}, {1, -1, -1, 1, 0}, {-1, -1, 1, 0, 1}, {1, -1, -1, 1, 0}, {-1, -1, -1, 0, 0}},
    };
    for (int face = 0; face < 6; ++face)
        for (int v = 0; v < 6; ++v)
        {
            const float* f = kFaces[face][v];
            out[face * 6 + v] = SkyboxCubeVertex{Vector3f(f[0], f[1], f[2]), ColorRGBA32(255, 255, 255, 255), Vector2f(f[3], f[4])};
        }
}

// Starts from an octahedron: 8 triangles become 8 * 4 * 4 * 4 = 512 after three subdivisions. The
// two refinements then work on ever narrower bands, so the triangles nearest the horizon end up
// finest.
void BuildSkySphereTriangles(std::vector<Vector3f>& positions)
{
    const Vector3f up(0, 1, 0), down(0, -1, 0), px(1, 0, 0), nx(-1, 0, 0), pz(0, 0, 1), nz(0, 0, -1);
    positions.clear();
    PushTriangle(positions, up, nz, px);
    PushTriangle(positions, up, px, pz);
    PushTriangle(positions, up, pz, nx);
    PushTriangle(positions, up, nx, nz);
    PushTriangle(positions, down, px, nz);
    PushTriangle(positions, down, pz, px);
    PushTriangle(positions, down, nx, pz);
    PushTriangle(positions, down, nz, nx);
    for (int pass = 0; pass < 3; ++pass)
        SubdivideSky(positions);
    RefineSkyHorizon(positions, 0.5f);
    RefineSkyHorizon(positions, 0.25f);
}

// Builds a projection without a far plane. For a perspective camera, a point at distance d gets
// depth ((1 - epsilon) * d - nearPlane * (2 - epsilon)) / d: -1 at the near plane, and approaching
// 1 - epsilon far away, so the sky stays just inside the depth range however large its mesh is. An
// orthographic camera gets unit scales with a perspective divide, not its own view size.
Matrix4x4f MakeSkyboxProjection(bool orthographic, const Matrix4x4f& cameraProjection, float nearClip, float depthEpsilonFactor)
{
    const float nearPlane = 0.01f * nearClip;
    // Only the depth rows depend on the near and far planes, and they are replaced below.
    Matrix4x4f projection = orthographic ? Matrix4x4f::identity : cameraProjection;
    const float epsilon = 1e-6f * depthEpsilonFactor;
    projection.Get(2, 2) = epsilon - 1.0f;
    projection.Get(2, 3) = nearPlane * (epsilon - 2.0f);
    projection.Get(3, 2) = -1.0f;
    return projection;
}

void GetSkyboxSunValues(const SharedLightData* sun, Vector4f& color, Vector4f& direction)
{
    // While a reflection probe is being captured the sky has no sun either. The fallback direction
    // keeps unit length, so shaders can still normalize it.
    if (sun == nullptr || GetProbeCaptureDepth() > 0)
    {
        color = Vector4f(0, 0, 0, 0);
        direction = Vector4f(0, 0, -1, 0);
        return;
    }
    // The shading colour: the final colour as the shaders take it in the active colour space.
    const ColorRGBAf& c = sun->gpuData.color;
    color = Vector4f(c.r, c.g, c.b, c.a);
    // Shaders take the direction towards the light, the reverse of its forward axis; w = 0 marks
    // it as directional.
    const Vector3f back = -sun->localToWorld.GetAxisZ();
    direction = Vector4f(back.x, back.y, back.z, 0.0f);
}

void DrawSkyboxFace(int32_t face, int32_t channels)
{
    // A negative channel mask from the pass setter means there is nothing to draw with.
    if (face < 0 || face >= 6 || channels < 0)
        return;
    GfxDevice& device = GetGfxDevice();
    EnsureSkyMeshes(device);
    DrawSkyRange(device, gSkyMeshes.cube, sizeof(SkyboxCubeVertex), gSkyMeshes.cubeFormat, channels, uint32_t(face * 6), 6);
}

void DrawSkySphere(int32_t channels)
{
    if (channels < 0)
        return;
    GfxDevice& device = GetGfxDevice();
    EnsureSkyMeshes(device);
    DrawSkyRange(device, gSkyMeshes.sphere, sizeof(SkyboxSphereVertex), gSkyMeshes.sphereFormat, channels, 0,
                 gSkyMeshes.sphereVertexCount);
}

// Calls setPass right before each draw, since the mask it returns selects that draw's vertex
// channels.
void DrawSky(const SubShader& sub, SkyPassSetter setPass, void* userData, const SkyView& view)
{
    GfxDevice& device = GetGfxDevice();
    EnsureSkyMeshes(device);
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedProjection = device.GetProjectionMatrix();
    Matrix4x4f world = Matrix4x4f::identity;
    // Centring the mesh on the camera keeps the sky from shifting as the camera moves.
    world.SetTranslate(view.position);
    for (int k = 0; k < 3; ++k)
        world.Get(k, k) = 10.0f * view.farClip;
    // A new projection leaves the view-projection product as it was until it is recomputed;
    // setting the view again also resets the world matrix, so the world comes last.
    device.SetProjectionMatrix(view.projection);
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(world);

    Vector4f sunColor, sunDirection;
    GetSkyboxSunValues(FindSkySun(), sunColor, sunDirection);
    // These two values stay set after the sky is drawn; only the matrices are restored.
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    WriteBuiltinVector(values, GetBuiltinVectorIndex("_LightColor0"), sunColor);
    WriteBuiltinVector(values, GetBuiltinVectorIndex("_WorldSpaceLightPos0"), sunDirection);

    const int32_t passCount = sub.GetPassCount();
    // Exactly six passes means one per cube face, with no light mode check. Any other count draws
    // the whole sphere once per accepted pass.
    if (passCount == 6)
    {
        for (int32_t face = 0; face < 6; ++face)
            DrawSkyboxFace(face, setPass(face, userData));
    }
    else
    {
        for (int32_t pass = 0; pass < passCount; ++pass)
            if (DrawsSkySpherePass(sub.GetPass(pass)))
                DrawSkySphere(setPass(pass, userData));
    }
    // Restored in the order they were set, with the world matrix last because setting the view
    // resets it.
    device.SetProjectionMatrix(savedProjection);
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}

SkyView MakeCameraSkyView(const Camera& camera)
{
    SkyView view;
    view.position = camera.GetPosition();
    view.farClip = camera.GetFar();
    view.projection = MakeSkyboxProjection(camera.GetOrthographic(), camera.GetProjectionMatrix(), camera.GetNear(),
                                           GetGraphicsCaps().depthEpsilonFactor);
    return view;
}

void RenderSkybox(Material& material, Camera& camera)
{
    const Shader* shader = material.GetShader();
    RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    if (runtime == nullptr)
        return;
    const SkyView view = MakeCameraSkyView(camera);
    // The callback captures nothing and gets the material through the user data pointer, which is
    // used only during this call.
    DrawSky(runtime->GetActiveSubShader(), [](int32_t pass, void* data) {
        return static_cast<Material*>(data)->SetPass(pass, GetDefaultPassContext(), -1);
    }, &material, view);
}

// Without a device no buffer is deleted, but the record is cleared all the same, so a later draw
// builds the meshes anew. The vertex formats come from the format manager and are only forgotten
// here.
void ReleaseSkyboxGeometry()
{
    if (GfxDevice* device = IsGfxDevice() ? &GetGfxDevice() : nullptr)
    {
        if (gSkyMeshes.cube != nullptr)
            device->DeleteBuffer(gSkyMeshes.cube);
        if (gSkyMeshes.sphere != nullptr)
            device->DeleteBuffer(gSkyMeshes.sphere);
    }
    gSkyMeshes = SkyboxMeshes();
}
