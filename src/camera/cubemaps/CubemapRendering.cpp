/*
 * Draws and filters cubemaps face by face. Blending and convolution each open a scope that sets
 * the device up for 0..1 quads, apply a hidden material's first pass, and hand every face to one
 * quad routine that sends the context's property sheet and then empties it. Camera rendering
 * instead turns one camera through the faces, renders each into a single temporary texture and
 * copies that into the target face. Both the camera views and the quads rely on two face tables
 * that must agree on direction, and face masks use bit n for face n. A device frame is opened when
 * none is running, and whoever opened it closes it.
 */
#include "camera/cubemaps/CubemapRendering.h"

#include <algorithm>
#include <cmath>

#include "camera/camera/Camera.h"
#include "camera/camera/CameraRender.h"
#include "camera/culling/CullResults.h"
#include "camera/imagefilters/Blit.h"
#include "camera/pipeline/ScriptableRenderContext.h"
#include "camera/renderloops/RenderNodeBatcher.h"
#include "camera/rendermanager/CameraStack.h"
#include "camera/scopes/DeviceMatrixScopes.h"
#include "core/init/RuntimeInitializeAndCleanup.h"
#include "core/logging/Log.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderPassContext.h"
#include "graphics/formats/TextureFormatQueries.h"
#include "graphics/renderer/PerCameraIntermediateRenderers.h"
#include "graphics/renderer/RenderBufferManager.h"
#include "graphics/rendertextures/RenderTexture.h"
#include "graphics/textures/Cubemap.h"
#include "shaders/material/Material.h"
#include "shaders/material/SharedMaterialData.h"
#include "shaders/runtime/RuntimeShader.h"
#include "shaders/runtime/SubShader.h"
#include "shaders/shader/Shader.h"

namespace
{
constexpr char kNotReadableMessage[] = "Unable to render to cubemap, make sure it's marked as'Readable'";
constexpr char kUnsupportedFormatMessage[] =
    "Unsupported texture format to render to cubemap - needs to be RGBA32, ARGB32, RGB24, RGBAFloat or RGBAHalf";
constexpr char kNotACubeMessage[] = "Render texture must be a cubemap";
constexpr char kNoTargetMessage[] = "A valid Cubemap texture or render texture must be provided";
constexpr char kNoTemporaryMessage[] = "Error while rendering to cubemap - failed to get temporary render texture";

// Just in front of the far plane, one depth step nearer per face drawn by a convolution.
constexpr float kCubeFaceDepth = 1.0f - 1.0f / 65536.0f;
// Powers of two keep 1 - n/65536 exact in a float, so repeated subtraction in a convolution does
// not drift.
constexpr float kCubeFaceDepthStep = 1.0f / 65536.0f;
constexpr int32_t kCubeDimension = 4;
constexpr int32_t kFilterPoint = 0;
constexpr int32_t kFilterTrilinear = 2;
// Camera render flags of a face: render even when disabled, set target and viewport.
constexpr uint32_t kCubeFaceRenderFlags = 5;

// Rows of the view rotation for faces +X, -X, +Y, -Y, +Z, -Z. The third axis points away from the
// viewing direction, so face 0 holds (-1, 0, 0) and looks along +X. In each row right cross up
// gives backward; changing one vector alone would mirror the face.
const CubeFaceAxes kCubeFaceAxes[6] = {
    {Vector3f(0, 0, -1), Vector3f(0, -1, 0), Vector3f(-1, 0, 0)},
    {Vector3f(0, 0, 1), Vector3f(0, -1, 0), Vector3f(1, 0, 0)},
    {Vector3f(1, 0, 0), Vector3f(0, 0, 1), Vector3f(0, -1, 0)},
    {Vector3f(1, 0, 0), Vector3f(0, 0, -1), Vector3f(0, 1, 0)},
    {Vector3f(1, 0, 0), Vector3f(0, -1, 0), Vector3f(0, 0, -1)},
    {Vector3f(-1, 0, 0), Vector3f(0, -1, 0), Vector3f(0, 0, 1)},
};

// Directions to the corners of each face. Corner 0 to corner 1 runs along the right axis of
// kCubeFaceAxes and corner 0 to corner 3 along its up axis: on face 0, z goes from 1 to -1 and y
// from 1 to -1. Edit the two tables together, or drawn faces will no longer line up with
// camera-rendered ones.
const Vector3f kCubemapFaceTexCoords[6][4] = {
    {Vector3f(1, 1, 1), Vector3f(1, 1, -1), Vector3f(1, -1, -1), Vector3f(1, -1, 1)},
    {Vector3f(-1, 1, -1), Vector3f(-1, 1, 1), Vector3f(-1, -1, 1), Vector3f(-1, -1, -1)},
    {Vector3f(-1, 1, -1), Vector3f(1, 1, -1), Vector3f(1, 1, 1), Vector3f(-1, 1, 1)},
    {Vector3f(-1, -1, 1), Vector3f(1, -1, 1), Vector3f(1, -1, -1), Vector3f(-1, -1, -1)},
    {Vector3f(-1, 1, 1), Vector3f(1, 1, 1), Vector3f(1, -1, 1), Vector3f(-1, -1, 1)},
    {Vector3f(1, 1, -1), Vector3f(-1, 1, -1), Vector3f(-1, -1, -1), Vector3f(1, -1, -1)},
};

// The three materials, by instance ID, forgotten by the runtime clean-up.
int32_t gBlendMaterial = 0;
int32_t gBlurMaterial = 0;
int32_t gCopyMaterial = 0;
void ForgetCubeMaterials(void*)
{
    gBlendMaterial = gBlurMaterial = gCopyMaterial = 0;
}
RegisterRuntimeInitializeAndCleanup gCubeMaterialsRegistration(nullptr, &ForgetCubeMaterials);

// Bit n stands for face n: mask 5 picks faces 0 and 2, mask 63 all six. Callers pass faces 0 to 5,
// so higher bits have no effect.
bool HasFace(uint32_t mask, int32_t face)
{
    return (mask & (1u << face)) != 0;
}

// The set-up blending and convolution share: device matrices saved, an orthographic 0..1
// projection, identity view, sRGB writes for an sRGB destination, a pass context with an
// empty sheet; at the end the matrices come back and the back buffer is active again.
class CubeOperationScope
{
public:
    // m_Matrices is built in the initialiser list, before the body replaces projection and view,
    // so it captures the caller's matrices. Setting the projection any earlier would lose them.
    CubeOperationScope(GfxDevice& device, const RenderTexture* destination) : m_Device(device), m_Matrices(device)
    {
        Matrix4x4f projection;
        projection.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
        device.SetProjectionMatrix(projection);
        device.SetViewMatrix(Matrix4x4f::identity);
        m_SavedSRGB = device.GetSRGBWrite();
        device.SetSRGBWrite(destination != nullptr && destination->UsesSRGBReadWrite());
    }
    // The body runs before the members are destroyed, so sRGB writes and the active target are put
    // back first and the matrices last.
    ~CubeOperationScope()
    {
        m_Device.SetSRGBWrite(m_SavedSRGB);
        RenderTexture::SetActive(nullptr);
    }
    CubeOperationScope(const CubeOperationScope&) = delete;
    CubeOperationScope& operator=(const CubeOperationScope&) = delete;

    // Holds the values of the next draw. DrawCubemapFace empties it, so per-draw values must be
    // set again for every face.
    ShaderPassContext context;

private:
    GfxDevice& m_Device;
    DeviceMVPMatricesState m_Matrices;
    bool m_SavedSRGB = false;
};

// Applies pass 0 of the material with the context; false when there is nothing to draw with.
bool ApplyFirstPass(Material& material, ShaderPassContext& context)
{
    Shader* shader = material.GetShader();
    RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    // A shader without a runtime form, sub-shader or pass counts as nothing to draw, and the
    // material data is not acquired in that case.
    if (runtime == nullptr || runtime->GetSubShaderCount() == 0 || runtime->GetActiveSubShader().GetPassCount() == 0)
        return false;
    SharedMaterialData* data = material.AcquireSharedMaterialData();
    const int32_t channels = ApplyMaterialShaderPass(*data, context, shader, runtime->GetActiveSubShader().GetPass(0), 0, nullptr);
    // The reference is needed just for the apply call and is dropped before the result is looked
    // at, so a failed apply does not leak it.
    data->Release();
    return channels >= 0;
}

void SetSheetTexture(ShaderPassContext& context, const char* name, Texture* texture)
{
    ShaderTexturePropertyName property(GetPropertyID(name));
    context.properties.SetTexture(property, texture);
}

// One convolution face: the material's pass with the per-draw values, one step nearer.
class ConvolutionDrawer
{
public:
    ConvolutionDrawer(GfxDevice& device, ShaderPassContext& context) : m_Device(device), m_Context(context) {}
    // Draws one level of the source into one face. The pass is applied before the sheet is filled;
    // when that fails, nothing is left in the sheet and the depth does not move. The level may be
    // fractional, which is useful only when the source blends between mips.
    void Copy(Material& copy, Texture* source, float level, RenderTexture* target, int32_t mip, int32_t face)
    {
        if (!ApplyFirstPass(copy, m_Context))
            return;
        SetSheetTexture(m_Context, "_MainTex", source);
        m_Context.properties.SetFloat(GetPropertyID("_Level"), level);
        Draw(target, mip, face);
    }
    // Makes mip from mip - 1 of the source, so mip must be at least 1. The texel size is that of
    // the level being written: size 128 and mip 2 give 1/32, read from level 1.
    void Blur(Material& blur, Texture* source, int32_t size, int32_t mip, RenderTexture* target, int32_t face)
    {
        if (!ApplyFirstPass(blur, m_Context))
            return;
        SetSheetTexture(m_Context, "_MainTex", source);
        m_Context.properties.SetFloat(GetPropertyID("_Texel"), 1.0f / float(size >> mip));
        m_Context.properties.SetFloat(GetPropertyID("_Scale"), 1.0f);
        m_Context.properties.SetFloat(GetPropertyID("_Radius"), 3.0f);
        m_Context.properties.SetFloat(GetPropertyID("_Level"), float(mip - 1));
        Draw(target, mip, face);
    }

private:
    void Draw(RenderTexture* target, int32_t mip, int32_t face)
    {
        DrawCubemapFace(m_Device, m_Context, target, mip, face, m_Depth);
        m_Depth -= kCubeFaceDepthStep;
    }

    GfxDevice& m_Device;
    ShaderPassContext& m_Context;
    float m_Depth = kCubeFaceDepth;
};

// What RenderToCubemap changes on the camera, put back by Restore.
struct SavedCubeCamera
{
    CameraMatrixState matrices;
    int32_t renderingPath = 0;
    float fov = 60.0f;
    float aspect = 1.0f;
    bool implicitAspect = true;
    int32_t targetTexture = 0;

    // Must run before the camera is pointed at the temporary texture, or that texture would be
    // recorded as the original target.
    void Save(const Camera& camera)
    {
        matrices = camera.GetMatrixState();
        renderingPath = camera.GetRenderingPath();
        fov = camera.GetFov();
        aspect = camera.GetAspect();
        implicitAspect = camera.IsImplicitAspect();
        targetTexture = camera.GetTargetTextureInstanceID();
    }
    void Restore(Camera& camera) const
    {
        camera.SetMatrixState(matrices);
        camera.SetRenderingPath(renderingPath);
        camera.SetFov(fov);
        // An aspect that followed the target has to be reset; setting the saved number would turn
        // it into a fixed one.
        if (implicitAspect)
            camera.ResetAspect();
        else
            camera.SetAspect(aspect);
        // The old target was kept as an instance ID and is looked up again here, because scripts
        // that ran during the faces may have destroyed it.
        camera.SetTargetTexture(dynamic_instanceID_cast<RenderTexture>(targetTexture));
    }
};
} // namespace

const CubeFaceAxes& GetCubeFaceAxes(int32_t face)
{
    return kCubeFaceAxes[std::clamp(face, 0, 5)];
}

const Vector3f& GetCubemapFaceTexCoord(int32_t face, int32_t corner)
{
    return kCubemapFaceTexCoords[std::clamp(face, 0, 5)][std::clamp(corner, 0, 3)];
}

// Draws a quad over the whole of one face and mip, with the cube direction of each corner as its
// texture coordinate. The caller must already have applied a pass and filled the sheet, and the
// matrices must map 0..1 to the full target, as CubeOperationScope sets them.
void DrawCubemapFace(GfxDevice& device, ShaderPassContext& context, RenderTexture* target, int32_t mip, int32_t face, float z)
{
    RenderTexture::SetActive(target, mip, face, 0, 0);
    if (GetGraphicsCaps().prefersClearOverLoad)
        device.Clear(kGfxClearAll, ColorRGBAf(1.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
    // The sheet goes to the device as a copy, which is why it can be emptied at once. Without the
    // clearing, values of this face would carry over into the next one.
    device.SetShaderPropertiesCopied(context.properties);
    context.properties.Clear(true);
    const Vector3f* uv = kCubemapFaceTexCoords[std::clamp(face, 0, 5)];
    device.ImmediateBegin(kPrimitiveQuads, -1);
    const struct
    {
        float x, y;
        int corner;
    } corners[4] = {{0, 0, 0}, {0, 1, 3}, {1, 1, 2}, {1, 0, 1}};
    // Table corners 0, 1, 2, 3 sit at (0,0), (1,0), (1,1), (0,1) and are sent as 0, 3, 2, 1, going
    // round the quad so that it does not cross itself.
    for (const auto& c : corners)
    {
        device.ImmediateTexCoordAll(uv[c.corner].x, uv[c.corner].y, uv[c.corner].z);
        device.ImmediateVertex(c.x, c.y, z);
    }
    device.ImmediateEnd();
}

// Mixes two cubemaps into the destination with a factor clamped to 0..1. Returns 0 only when the
// material or the destination is missing.
int32_t BlendCubemap(Texture* a, Texture* b, RenderTexture* destination, float factor)
{
    Material* material = GetOrCreateHiddenMaterial(gBlendMaterial, kCubeBlendShaderName);
    if (material == nullptr || destination == nullptr)
        return 0;
    GfxDevice& device = GetGfxDevice();
    CubeOperationScope scope(device, destination);
    // The inputs go on the material before its pass is applied. That one application serves all
    // faces and mips; just the level changes between draws.
    material->SetTexture(GetPropertyID("_TexA"), a);
    material->SetTexture(GetPropertyID("_TexB"), b);
    material->SetFloat(GetPropertyID("_value"), std::clamp(factor, 0.0f, 1.0f));
    if (!ApplyFirstPass(*material, scope.context))
        return 1;
    const int32_t size = destination->GetWidth();
    const uint32_t flags = destination->GetDesc().flags;
    for (int32_t mip = 0; size >> mip > 0; ++mip)
    {
        for (int32_t face = 0; face < 6; ++face)
        {
            scope.context.properties.SetFloat(GetPropertyID("_Level"), float(mip));
            DrawCubemapFace(device, scope.context, destination, mip, face, kCubeFaceDepth);
        }
        // Mip 0 is enough when the destination has no mips or generates them itself. Otherwise the
        // loop goes down to one pixel: width 4 draws mips 0, 1 and 2.
        if ((flags & kRTCreateMipMap) == 0 || (flags & kRTCreateAutoGenerateMips) != 0)
            break;
    }
    return 1;
}

// Blurs mips firstMip to lastMip, each from the level above, alternating between the two cubes,
// for the faces in the mask. The work can be spread over several calls. Returns -1 when a cube or
// material is missing, 1 when the chain is done and the mask includes face 5, and 0 otherwise;
// face 5 therefore belongs in the last call.
int32_t ConvolveCubemap(RenderTexture* a, RenderTexture* b, bool skipCopy, uint32_t faceMask, int32_t firstMip,
                        int32_t lastMip, bool finish)
{
    if (a == nullptr || b == nullptr)
        return -1;
    Material* blur = GetOrCreateHiddenMaterial(gBlurMaterial, kCubeBlurShaderName);
    Material* copy = GetOrCreateHiddenMaterial(gCopyMaterial, kCubeCopyShaderName);
    if (blur == nullptr || copy == nullptr)
        return -1;
    // Point filtering keeps each blur or copy on the single level it asks for, with no blending
    // between neighbouring mips.
    a->SetFilterMode(kFilterPoint);
    b->SetFilterMode(kFilterPoint);
    GfxDevice& device = GetGfxDevice();
    const bool begunHere = !device.IsInsideFrame();
    if (begunHere)
        device.BeginFrame();
    int32_t result = 0;
    {
        // The inner block ends the scope, and so restores the device state, before the frame is
        // closed.
        CubeOperationScope scope(device, a);
        ConvolutionDrawer drawer(device, scope.context);
        const int32_t size = a->GetWidth();
        bool reachedOnePixel = false;
        for (int32_t i = 1; (size >> i) >= 1 && i <= lastMip; ++i)
        {
            if (i >= firstMip)
            {
                // Odd mips are drawn from a into b and even ones from b into a: mip 1 reads a's
                // mip 0, mip 2 reads b's mip 1. No draw reads the cube it writes as long as a and
                // b differ.
                const bool odd = (i & 1) != 0;
                for (int32_t face = 0; face < 6; ++face)
                    if (HasFace(faceMask, face))
                        drawer.Blur(*blur, odd ? a : b, size, i, odd ? b : a, face);
            }
            else if (a != b && i == firstMip - 1 && (i & 1) != 0 && !skipCopy)
            {
                // An even firstMip reads its input from b, but an earlier call may have left that
                // level in a. With firstMip 4, mip 3 is copied into b here before mip 4 is
                // blurred. All six faces are copied whatever the mask says; skipCopy is for
                // callers whose b already holds the level.
                for (int32_t face = 0; face < 6; ++face)
                    drawer.Copy(*copy, a, float(firstMip - 1), b, firstMip - 1, face);
            }
            // Tells whether the last level visited was one pixel wide, for example mip 7 of a 128
            // wide cube; a smaller lastMip leaves it false.
            reachedOnePixel = (size >> i) == 1;
        }
        if (reachedOnePixel && finish)
        {
            // Completes b: its odd mips from firstMip on came from the blur, and everything else
            // is copied from a.
            for (int32_t j = 0; (size >> j) >= 1; ++j)
                if (j < firstMip || (j & 1) == 0)
                    for (int32_t face = 0; face < 6; ++face)
                        if (HasFace(faceMask, face))
                            drawer.Copy(*copy, a, float(j), b, j, face);
            // The levels computed below are fractional, so b now has to blend between mips.
            b->SetFilterMode(kFilterTrilinear);
            for (int32_t f = 1; (size >> f) >= 1; ++f)
            {
                const float base = float(f) / 6.0f;
                // Chooses which blurred level of b goes into mip f of a, along a power curve. For
                // size 128 and f = 1, (1/6)^1.9 * 256 is about 8.5; for f = 6 it is 256. Mip 0 of
                // a is left as it was.
                const float j = std::pow(base, 1.9f) * 2.0f * float(size);
                float level = 7.0f;
                if ((size >> f) >= 2)
                {
                    int32_t m = 0;
                    // Finds the largest power of two not above j, stopping at 2^8. The level is
                    // then m - 1 plus the linear fraction towards the next power: j = 8.5 gives m
                    // = 3 and about 2.06, j = 256 gives m = 8 and exactly 7, the same level the
                    // one pixel mip uses.
                    while (m < 8 && float(1 << (m + 1)) <= j)
                        ++m;
                    const float power = float(1 << m);
                    level = float(m - 1) + (j - power) / power;
                }
                for (int32_t face = 0; face < 6; ++face)
                    if (HasFace(faceMask, face))
                        drawer.Copy(*copy, b, level, a, f, face);
            }
            result = HasFace(faceMask, 5) ? 1 : 0;
        }
        else if (a != b && size >= 2)
        {
            bool lastWasOnePixel = false;
            // Without the final remapping, the odd mips blurred in this call exist just in b, so
            // they are copied back to give a every level. Even mips were drawn into a directly.
            // When a and b are the same cube there is nothing to move.
            for (int32_t i = 1; (size >> i) >= 1 && i <= lastMip; i += 2)
            {
                if (i < firstMip)
                    continue;
                for (int32_t face = 0; face < 6; ++face)
                    if (HasFace(faceMask, face))
                        drawer.Copy(*copy, b, float(i), a, i, face);
                lastWasOnePixel = (size >> i) == 1;
            }
            result = HasFace(faceMask, 5) && lastWasOnePixel ? 1 : 0;
        }
    }
    // A finished cube is meant to be sampled across its mips, so it leaves point filtering; an
    // unfinished one keeps it for the next call.
    if (result == 1)
        a->SetFilterMode(kFilterTrilinear);
    if (begunHere)
        device.EndFrame();
    return result;
}

// Renders the masked faces from the camera's position into a readable cubemap or a cube render
// texture. False comes only from the checks and set-up ahead of the face loop. The camera and
// device are changed during the loop and put back after it; the callback and its user data are
// passed on to each face's render.
bool RenderToCubemap(Camera& camera, Texture* target, uint32_t faceMask, CubemapRenderPipelineCallback callback,
                     void* userData, int32_t supersampling)
{
    GfxDevice& device = GetGfxDevice();
    Cubemap* cubemap = target != nullptr && target->Is<Cubemap>() ? static_cast<Cubemap*>(target) : nullptr;
    RenderTexture* cubeTexture = target != nullptr && target->Is<RenderTexture>() ? static_cast<RenderTexture*>(target) : nullptr;
    int32_t format = 0;
    // The target is checked before a frame is opened or a texture taken, so these early returns
    // have nothing to undo.
    if (cubemap != nullptr)
    {
        if (!cubemap->IsReadable())
        {
            ErrorString(kNotReadableMessage);
            return false;
        }
        if (!IsReadPixelsFormat(cubemap->GetTextureFormat(), device.GetRenderer()))
        {
            LogMessage(kUnsupportedFormatMessage, 0, "", __LINE__, kLogError, camera.GetInstanceID());
            return false;
        }
        format = device.GetDefaultRTFormat();
    }
    else if (cubeTexture != nullptr)
    {
        if (cubeTexture->GetDimension() != kCubeDimension)
        {
            ErrorString(kNotACubeMessage);
            return false;
        }
        format = cubeTexture->GetColorFormat();
    }
    else
    {
        ErrorString(kNoTargetMessage);
        return false;
    }
    if (!GetGraphicsCaps().hasRenderToCubemap)
        return false;
    // From here on, every return must close the frame if it was opened here.
    const bool begunHere = !device.IsInsideFrame();
    if (begunHere)
    {
        device.BeginFrame();
        if (!device.IsReadyToRender())
        {
            device.EndFrame();
            return false;
        }
    }
    PrepareSceneForRender();
    const int32_t size = target->GetDataWidth();
    const int32_t samples = cubeTexture != nullptr ? cubeTexture->GetAntiAliasing() : 1;
    // Zero or negative supersampling counts as 1. A 256 wide target with factor 2 renders each
    // face at 512 by 512.
    const int32_t factor = std::max(supersampling, 1);
    RenderBufferManager& pool = GetRenderBufferManager();
    RenderTexture* temp = pool.GetTempBufferSimple(size * factor, size * factor, 2, format, 0, 0, samples, 0);
    if (temp == nullptr)
    {
        ErrorString(kNoTemporaryMessage);
        if (begunHere)
            device.EndFrame();
        return false;
    }

    // The ID is taken while the camera is known to exist; later it is the way to find out whether
    // the camera still does.
    const int32_t cameraID = camera.GetInstanceID();
    ShaderPassContext& context = GetDefaultPassContext();
    CameraRenderOldState oldState;
    oldState.Save(device, context);
    SavedCubeCamera saved;
    saved.Save(camera);
    {
        camera.SetTargetTexture(temp);
        ScopedCameraStackRenderingState stack(camera);
        // Six square views of 90 degrees meet edge to edge and cover every direction; another
        // angle or aspect would leave gaps or overlaps.
        camera.SetFov(90.0f);
        camera.SetPreviousFieldOfView(0.0f);
        camera.SetAspect(1.0f);
        // Paths other than forward and deferred shading are replaced by forward while the faces
        // render; Restore puts the old path back.
        const int32_t path = camera.CalculateRenderingPath();
        if (path != kRenderingPathForward && path != kRenderingPathDeferredShading)
            camera.SetRenderingPath(kRenderingPathForward);
        const bool pipeline = IsScriptableRenderPipelineActive();
        const Vector3f position = camera.GetPosition();
        const bool invertProjection = device.GetInvertProjectionMatrix();
        device.SetInvertProjectionMatrix(true);
        if (cubeTexture != nullptr)
            cubeTexture->DiscardContents();
        Material* copyMaterial = GetBlitMaterial(kBlitMaterialCopy);
        // A script may destroy the camera while a face renders: the rest is skipped.
        bool cameraGone = false;
        for (int32_t face = 0; face < 6; ++face)
        {
            if (!HasFace(faceMask, face))
                continue;
            // Set again for each face, so every render starts with the shared temporary texture as
            // its target.
            camera.SetCurrentTargetTexture(temp);
            const CubeFaceAxes& axes = kCubeFaceAxes[face];
            Matrix4x4f view;
            view.SetIdentity();
            const Vector3f rows[3] = {axes.right, axes.up, axes.backward};
            for (int r = 0; r < 3; ++r)
            {
                view.Get(r, 0) = rows[r].x;
                view.Get(r, 1) = rows[r].y;
                view.Get(r, 2) = rows[r].z;
                // The last column is minus the dot product of the axis and the camera position,
                // which moves the camera to the origin. On face 4 at position (1, 2, 3) it is -1,
                // 2, 3, so the world point (1, 2, 10) gets view z -10 + 3 = -7, seven units in
                // front.
                view.Get(r, 3) = -(rows[r].x * position.x + rows[r].y * position.y + rows[r].z * position.z);
            }
            camera.SetWorldToCameraMatrix(view);
            {
                // The cull results keep a pointer to this local, so it is declared first and
                // outlives them.
                const CameraPostRender postRender{callback, userData};
                CullResults results;
                results.postRender = &postRender;
                // With a scriptable pipeline active no culling is done here; that render call
                // receives just the callback data.
                if (!pipeline)
                    camera.CustomCull(results, nullptr, 0);
                // Culling can run scripts, so the ID must still lead to this same object before
                // the reference is used again. The address is only compared, never followed.
                if (dynamic_instanceID_cast<Camera>(cameraID) != &camera)
                {
                    cameraGone = true;
                    break;
                }
                camera.UpdateVelocity();
                if (pipeline)
                    camera.RenderWithScriptablePipeline(context, kCubeFaceRenderFlags, results.postRender);
                else
                {
                    camera.Render(results, context, kCubeFaceRenderFlags, &DefaultPerformRenderFunction::Get(), results.postRender);
                    if (PerCameraIntermediateRenderers* perCamera = GetPerCameraIntermediateRenderers())
                        perCamera->ClearRenderers(cameraID);
                }
                // The render can destroy the camera too. The break leaves the face loop before
                // this face is copied.
                if (dynamic_instanceID_cast<Camera>(cameraID) != &camera)
                {
                    cameraGone = true;
                    break;
                }
            }
            if (cubeTexture != nullptr)
            {
                // The pixels of the face are about to be replaced completely by the blit, which
                // the device is told after the face becomes active.
                RenderTexture::SetActive(cubeTexture, 0, face, 0, 12);
                device.BeforeFullOverwrite();
                if (copyMaterial != nullptr)
                    ImageEffects_BlitMaterial(context, temp, cubeTexture, 0, *copyMaterial, -1, 0, face, Vector2f(1, 1),
                                              Vector2f(0, 0));
            }
            else if (factor < 2)
                cubemap->ReadPixels(face, 0, 0, size, size, 0, 0, 0);
            else if (RenderTexture* small = pool.GetTempBufferSimple(size, size, 0, format, 0, 0, 1, 0))
            {
                // Supersampled faces are first drawn down to the cubemap's own size, 512 to 256
                // with factor 2, and read back from there. Without supersampling the pixels are
                // read directly after the camera render.
                RenderTexture::SetActive(small);
                if (copyMaterial != nullptr)
                    ImageEffects_BlitMaterial(context, temp, small, 0, *copyMaterial, -1, 0, -1, Vector2f(1, 1), Vector2f(0, 0));
                cubemap->ReadPixels(face, 0, 0, size, size, 0, 0, 0);
                // Given back within the loop, so the pool can hand the same texture out for the
                // next face.
                pool.ReleaseTempBuffer(small);
            }
            else
                ErrorString(kNoTemporaryMessage);
        }
        // A destroyed camera must not be touched, but the device state and the temporary texture
        // are dealt with either way. A living camera gets its old target back before the temporary
        // texture returns to the pool.
        if (!cameraGone)
            saved.Restore(camera);
        oldState.Restore(device, context);
        device.SetInvertProjectionMatrix(invertProjection);
        pool.ReleaseTempBuffer(temp);
        if (cubemap != nullptr)
        {
            cubemap->SetStoredColorSpace(1);
            // One upload after the loop covers all faces read back, instead of one per face.
            cubemap->UploadToDevice();
        }
    }
    if (begunHere)
        device.EndFrame();
    return true;
}
