/*
 * Prepares the device for a camera's render: it picks the target and viewport, writes the camera's
 * matrices and built-in shader values, and clears the target or draws the sky.
 * SetupRenderFromMatrices is the main path: it binds the target when the render flags ask for it,
 * then fills the shader values, then hands the billboard values to the draw services. State is
 * shared through the device, the pass flags in the ShaderPassContext and the camera's current
 * target. Single-pass stereo is bracketed by SetStereoTargetKeywords and
 * ClearStereoTargetKeywords, which must be given the same render flags.
 */
#include "camera/camera/CameraRenderSetup.h"

#include <algorithm>
#include <cmath>

#include "camera/camera/Camera.h"
#include "camera/commandbuffers/CameraEventCommandBuffers.h"
#include "camera/commandbuffers/RenderEventCommandBuffers.h"
#include "camera/camera/CameraDrawServices.h"
#include "camera/camera/CameraRenderTextures.h"
#include "camera/camera/CameraShaderProperties.h"
#include "camera/camera/ViewportRects.h"
#include "camera/lighting/LightingServices.h"
#include "camera/scopes/DeviceMatrixScopes.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/device/BuiltinShaderParamNames.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/plugins/GfxExtensionHooks.h"
#include "gfx/shaderprops/ShaderPassContext.h"
#include "graphics/formats/TextureFormatQueries.h"
#include "graphics/quality/QualitySettings.h"
#include "graphics/rendertextures/RenderTexture.h"
#include "graphics/rendertextures/RenderTextureHooks.h"
#include "objects/modules/ModuleInterfaces.h"
#include "player/settings/PlayerSettings.h"
#include "shaders/runtime/ShaderTimeValues.h"

namespace
{
NullCameraDrawServices gNullDrawServices;
// Never null, so callers can use it unchecked. The pointer is borrowed: installed services must
// outlive their use here and are not deleted.
CameraDrawServices* gDrawServices = &gNullDrawServices;

// Indices of the built-in values the set-up writes, looked up once by their shader names.
struct CameraBuiltinSlots
{
    // A slot still at -1 is out of range for PutVector and PutMatrix, which then skip the write.
    int32_t worldSpaceCameraPos = -1;
    int32_t projectionParams = -1;
    int32_t screenParams = -1;
    int32_t zBufferParams = -1;
    int32_t orthoParams = -1;
    int32_t worldToCamera = -1;
    int32_t cameraToWorld = -1;
    int32_t cameraProjection = -1;
    int32_t cameraInvProjection = -1;

    CameraBuiltinSlots()
    {
        FindBuiltinVectorParam("_WorldSpaceCameraPos", &worldSpaceCameraPos);
        FindBuiltinVectorParam("_ProjectionParams", &projectionParams);
        FindBuiltinVectorParam("_ScreenParams", &screenParams);
        FindBuiltinVectorParam("_ZBufferParams", &zBufferParams);
        FindBuiltinVectorParam("tolva_OrthoParams", &orthoParams);
        FindBuiltinMatrixParam("tolva_WorldToCamera", &worldToCamera);
        FindBuiltinMatrixParam("tolva_CameraToWorld", &cameraToWorld);
        FindBuiltinMatrixParam("tolva_CameraProjection", &cameraProjection);
        FindBuiltinMatrixParam("tolva_CameraInvProjection", &cameraInvProjection);
    }
};

const CameraBuiltinSlots& GetSlots()
{
    // A function-local static puts the name lookups off until the first set-up that has a device,
    // instead of running them during static initialisation.
    static const CameraBuiltinSlots slots;
    return slots;
}

void PutVector(BuiltinShaderParamValues& values, int32_t slot, const Vector4f& value)
{
    if (slot >= 0 && slot < kBuiltinVectorParamCount)
        values.vectors[slot] = value;
}

void PutMatrix(BuiltinShaderParamValues& values, int32_t slot, const Matrix4x4f& value)
{
    if (slot >= 0 && slot < kBuiltinMatrixParamCount)
        values.matrices[slot] = value;
}

// Width and height of what the device renders into now; 1 where unknown.
void GetActiveTargetSize(GfxDevice& device, int32_t& width, int32_t& height)
{
    // Colour target 0 decides the size; the depth surface stands in for depth-only targets, which
    // have no colour surface.
    const RenderSurfaceBase* surface = device.GetActiveRenderColorSurface(0);
    if (surface == nullptr)
        surface = device.GetActiveRenderDepthSurface();
    width = surface != nullptr && surface->width > 0 ? surface->width : 1;
    height = surface != nullptr && surface->height > 0 ? surface->height : 1;
}
} // namespace

void SetPassFlag(ShaderPassContext& context, uint64_t flag, bool on)
{
    context.userData = on ? (context.userData | flag) : (context.userData & ~flag);
}

CameraDrawServices& GetCameraDrawServices()
{
    return *gDrawServices;
}

void SetCameraDrawServices(CameraDrawServices* services)
{
    gDrawServices = services != nullptr ? services : &gNullDrawServices;
}

// Turns the result of GetSinglePassStereoTargetKind into the flag that SetStereoTargetKeywords
// tests. Kind 0 and unknown kinds give 0, which leaves the render outside single-pass stereo.
uint32_t GetSinglePassStereoRenderFlag(int32_t kind)
{
    switch (kind)
    {
    case 1: return kRenderFlagSinglePassSideBySide;
    case 2: return kRenderFlagSinglePassInstancing;
    case 3: return kRenderFlagSinglePassMultiview;
    default: return 0;
    }
}

// ---- Set-up -----------------------------------------------------------------------------------

void Camera::SetupRender(ShaderPassContext& context, uint32_t renderFlags)
{
    SetupRenderFromMatrices(context, GetMatrices(), renderFlags);
}

// Takes the matrices from the caller, so a render can use others than the camera's own. The near
// and far distances and the orthographic size still come from the camera itself.
void Camera::SetupRenderFromMatrices(ShaderPassContext& context, const CameraMatrices& matrices, uint32_t renderFlags)
{
    // Without a device there is nothing to set up (start-up without graphics).
    if (!IsGfxDevice())
        return;
    // The temporary texture pool holds the camera's stereo mode just for the length of this
    // set-up; the last line of the method puts it back to 0. A return added in between would leave
    // the mode on for later temporaries.
    SetupStereoMode();
    const RenderTexture* current = AsRenderTexture(GetCurrentTargetTexture());
    m_TargetIsHDR = current != nullptr && IsHDRRenderTextureFormat(current->GetColorFormat());
    SetPassFlag(context, kPassFlagTargetIsHDR, m_TargetIsHDR);

    // Binding comes before the shader values because it can change m_CurrentTargetTexture, which
    // the rectangle helpers read.
    if ((renderFlags & kRenderFlagSetTargetAndViewport) != 0)
        SetRenderTargetAndViewport();

    GfxDevice& device = GetGfxDevice();
    device.SetProjectionMatrix(matrices.projection);
    device.SetViewMatrix(matrices.worldToCamera);
    SetCameraShaderProps(context, matrices);

    const QualitySettings* quality = GetQualitySettings();
    // Without quality settings, billboards do not face the camera position.
    const bool facePosition = quality != nullptr && quality->GetCurrent().billboardsFaceCameraPosition;
    GetCameraDrawServices().SetBillboardCameraValues(context, device.GetBuiltinParamValues(), facePosition, matrices);
    GetTemporaryRenderTexturePool().SetStereoMode(0);
}

void Camera::SetupStereoMode()
{
    // The mode is 0 without stereo, 1 when stereo is on but the device is not in a single-pass
    // mode, and 2 when it is.
    int32_t mode = 0;
    if (GetStereoEnabled())
        mode = GetGfxDevice().GetStereoImpl().GetSinglePassStereo() != 0 ? 2 : 1;
    GetTemporaryRenderTexturePool().SetStereoMode(mode);
}

void Camera::SetRenderTargetAndViewport()
{
    if (!IsGfxDevice())
        return;
    // A target that cannot get its surfaces back is dropped: the camera draws to the screen.
    if (RenderTexture* current = AsRenderTexture(GetCurrentTargetTexture()))
    {
        if (!current->IsCreated() && !current->Create())
            m_CurrentTargetTexture = 0;
    }
    // The target must be bound first: the call may make a colour buffer's texture the current
    // target, and GetCameraRect measures that target. On the back buffer the screen rectangle is
    // used instead.
    const bool backBuffer = SetTargetTextureForStereoOrScreen();
    const Rectf rect = backBuffer ? GetScreenViewportRect(true) : GetCameraRect();
    GetGfxDevice().SetViewport(RoundRectfToRectInt(rect));
}

// Binds the current target texture or, without one, the camera's colour and depth buffers, with
// the back buffer filling the gaps. Returns whether colour output goes to the back buffer; without
// a device the answer is true and nothing is bound.
bool Camera::SetTargetTextureForStereoOrScreen()
{
    if (!IsGfxDevice())
        return true;
    GfxDevice& device = GetGfxDevice();
    RenderSurfaceBase* colors[kMaxTargetBuffers] = {};
    RenderTexture* textures[kMaxTargetBuffers] = {};
    RenderSurfaceBase* depth = nullptr;
    int32_t count = 1;

    RenderTexture* current = AsRenderTexture(GetCurrentTargetTexture());
    if (current != nullptr)
    {
        colors[0] = current->GetColorSurface();
        depth = current->GetDepthSurface();
        textures[0] = current;
    }
    else
    {
        // With no colour buffers set, one slot is still bound, so that the back buffer can fill it
        // below.
        count = m_TargetColorBufferCount > 0 ? m_TargetColorBufferCount : 1;
        for (int32_t i = 0; i < count; ++i)
        {
            colors[i] = m_TargetColorBuffers[i];
            textures[i] = AsRenderTexture(m_TargetBufferTextures[i]);
        }
        // Colour and depth fall back separately: a camera with its own colour buffer and no depth
        // buffer gets the back buffer's depth here.
        if (colors[0] == nullptr)
            colors[0] = device.GetBackBufferColorSurface();
        depth = m_TargetDepthBuffer != nullptr ? m_TargetDepthBuffer : device.GetBackBufferDepthSurface();
        // A colour buffer that belongs to a render texture becomes the current target unless depth
        // was given explicitly. From then on GetCameraRect and the slice choice below treat the
        // camera as drawing into that texture.
        if (!m_ExplicitTargetDepth && textures[0] != nullptr)
        {
            m_CurrentTargetTexture = textures[0]->GetInstanceID();
            current = textures[0];
        }
    }
    // An explicit depth buffer also wins over the depth surface of a current target texture chosen
    // above.
    if (m_ExplicitTargetDepth && m_TargetDepthBuffer != nullptr)
        depth = m_TargetDepthBuffer;

    const int32_t kind = GetSinglePassStereoTargetKind();
    // Instancing and multiview (kinds 2 and 3) draw both eyes in one render, so a texture is bound
    // with slice -1 instead of the single slice 0. The back buffer keeps slice 0.
    const int32_t slice = current != nullptr && (kind == 2 || kind == 3) ? -1 : 0;
    RenderTexture::SetActiveSurfaces(count, colors, depth, textures, 0, -1, slice, 0);
    // A depth-only texture has no colour surface and is still no back buffer.
    return colors[0] != nullptr ? colors[0]->backBuffer != 0 : current == nullptr;
}

Rectf Camera::GetCameraRect() const
{
    Object* current = GetCurrentTargetTexture();
    const RenderTexture* texture = AsRenderTexture(current);
    // A texture counts as intermediate when it is neither the camera's assigned target nor the
    // texture of its first colour buffer. Such a texture is filled from its origin: one scaled to
    // 960 by 1080 gives (0, 0, 960, 1080), wherever the camera's viewport lies on the screen.
    // Inside a stereo render this holds just for textures whose usage is 0.
    const bool intermediate = texture != nullptr && current->GetInstanceID() != m_TargetTexture.m_InstanceID &&
                              current != m_TargetBufferTextures[0];
    // A native rendering plug-in that asks for the full texture would be asked here; none
    // exists on this platform.
    if (intermediate && (texture->GetDesc().usage == 0 || !m_InsideRenderStereo))
        return Rectf(0.0f, 0.0f, float(texture->GetScaledWidth()), float(texture->GetScaledHeight()));
    return GetScreenViewportRect(true);
}

// Fills the device's built-in values, the matrices of both eyes and the reflection matrix of the
// pass context. It overwrites the per-eye inverse projection, world-to-camera and camera-to-world
// matrices, so SetupStereoEyeMatrices has to run after it for real eye matrices to last.
void Camera::SetCameraShaderProps(ShaderPassContext& context, const CameraMatrices& matrices)
{
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    SetShaderTimeValues(-1.0f);
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    const CameraBuiltinSlots& slots = GetSlots();

    const float nearPlane = GetProjectionNear();
    const float farPlane = GetProjectionFar();
    // A far distance of 0 gives 1 here, which avoids a division by zero in the values built from
    // it.
    const float invFar = farPlane == 0.0f ? 1.0f : 1.0f / farPlane;
    const Vector3f& p = matrices.position;
    PutVector(values, slots.worldSpaceCameraPos, Vector4f(p.x, p.y, p.z, 0.0f));
    // The sign in x tells shaders whether the device flips the projection; y, z and w are near,
    // far and 1 / far.
    PutVector(values, slots.projectionParams,
              Vector4f(device.GetInvertProjectionMatrix() ? -1.0f : 1.0f, nearPlane, farPlane, invFar));

    const Rectf viewport = GetScreenViewportRect(true);
    // The last two values are one plus the size of a pixel: 1920 by 1080 gives about 1.00052 and
    // 1.00093, so a shader gets the pixel size by subtracting 1.
    PutVector(values, slots.screenParams,
              Vector4f(viewport.width, viewport.height, 1.0f + 1.0f / viewport.width, 1.0f + 1.0f / viewport.height));

    // These factors let a shader turn a depth sample d into linear depth: 1 / (x * d + y) is the
    // fraction of the far distance, 1 / (z * d + w) the distance itself. With near 0.5 and far
    // 100, k is 200 and the plain values are (-199, 200, -1.99, 2): d = 0 gives 0.5 and d = 1
    // gives 100. A near distance of 0 would divide by zero, so k is then the far distance.
    const float k = nearPlane == 0.0f ? farPlane : farPlane / nearPlane;
    // Reversed depth has 1 at the near plane, so the factors are those for 1 - d. The same camera
    // gets (199, 1, 1.99, 0.01): d = 1 gives 0.5 and d = 0 gives 100.
    if (GetGraphicsCaps().usesReversedDepth)
        PutVector(values, slots.zBufferParams,
                  Vector4f(-(1.0f - k), k + (1.0f - k), -(1.0f - k) * invFar, (k + (1.0f - k)) * invFar));
    else
        PutVector(values, slots.zBufferParams, Vector4f(1.0f - k, k, (1.0f - k) * invFar, k * invFar));

    const Matrix4x4f& projection = matrices.projection;
    // The matrix decides, not a camera setting, so custom projections are classed correctly: a
    // last row of (0, 0, 0, 1) leaves w at 1, which means no perspective divide.
    const bool orthographicProjection = projection.Get(3, 0) == 0.0f && projection.Get(3, 1) == 0.0f &&
                                        projection.Get(3, 2) == 0.0f && projection.Get(3, 3) == 1.0f;
    // Half width and half height of the orthographic view: size 5 with aspect 2 gives 10 and 5.
    // They are written for perspective cameras too, and w tells the two apart.
    PutVector(values, slots.orthoParams,
              Vector4f(m_OrthographicSize * m_Aspect, m_OrthographicSize, 0.0f, orthographicProjection ? 1.0f : 0.0f));

    Matrix4x4f view, inverseView, inverseProjection;
    CalculateViewAndInverseMatrices(matrices.worldToCamera, view, inverseView);
    InvertMatrix4x4Full(projection, inverseProjection);
    PutMatrix(values, slots.worldToCamera, view);
    PutMatrix(values, slots.cameraToWorld, inverseView);
    PutMatrix(values, slots.cameraProjection, projection);
    PutMatrix(values, slots.cameraInvProjection, inverseProjection);
    // The values above were stored straight into the device's block, so the block has to be marked
    // as changed by hand.
    values.stateDirty = true;
    SetCameraWorldClipPlanes(device);

    // Both eyes get the one camera's matrices, so shaders that read the per-eye values also work
    // in a render without stereo.
    for (int32_t eye = kCameraEyeLeft; eye <= kCameraEyeRight; ++eye)
    {
        device.SetStereoMatrix(eye, kStereoMatrixCameraInvProjection, inverseProjection);
        device.SetStereoMatrix(eye, kStereoMatrixWorldToCamera, view);
        device.SetStereoMatrix(eye, kStereoMatrixCameraToWorld, inverseView);
    }

    // Reflections look up the mirrored direction: the rotation of the view, y flipped.
    Matrix4x4f rotation = view;
    // The translation is removed because the matrix turns directions, which must not depend on
    // where the camera stands.
    rotation.Get(0, 3) = rotation.Get(1, 3) = rotation.Get(2, 3) = 0.0f;
    Matrix4x4f flipY;
    flipY.SetScale(Vector3f(1.0f, -1.0f, 1.0f));
    Matrix4x4f reflection;
    // With the flip on the right, y changes sign before the rotation is applied; the product is
    // the rotation with its second column negated.
    MultiplyMatrices4x4(rotation, flipY, reflection);
    context.properties.SetMatrix(camera_props::kReflection.index, reflection);
}

// ---- Clearing and the skybox ------------------------------------------------------------------

Material* Camera::GetSkyboxMaterial() const
{
    return GetLightingServices().GetSkyboxMaterial(*this);
}

void Camera::Clear(ShaderPassContext& context, bool skipDepth)
{
    const bool hasSkybox = GetSkyboxMaterial() != nullptr;
    // The sky will cover the colour, so the background colour is not needed. Transparent black is
    // what remains visible to a device that must clear colour anyway.
    if (hasSkybox && m_ClearFlags == kClearSkybox)
    {
        ClearWithSkyboxOrColor(kClearSkybox, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), true, skipDepth, GetCameraRect(), context);
        return;
    }
    ColorRGBAf color = m_BackGroundColor;
    // The background colour is stored in gamma space, while a linear pipeline needs linear values
    // in the clear. Alpha is not a colour and stays as it is.
    if (IsShaderLinearColorSpace())
    {
        color.r = ShaderGammaToLinear(color.r);
        color.g = ShaderGammaToLinear(color.g);
        color.b = ShaderGammaToLinear(color.b);
    }
    // A camera set to skybox but without a sky material also ends here; with hasSkybox false the
    // clear then includes its background colour.
    ClearWithSkyboxOrColor(int32_t(m_ClearFlags), color, hasSkybox, skipDepth, GetCameraRect(), context);
}

void Camera::RenderSkybox()
{
    if (m_ClearFlags != kClearSkybox)
        return;
    Material* skybox = GetSkyboxMaterial();
    if (skybox == nullptr)
        return;
    // The ID is read before the buffers run, because the camera's members cannot be read once it
    // may be gone. The check below looks the ID up and compares pointers without touching the
    // object.
    const int32_t id = GetInstanceID();
    ExecuteCameraEventCommandBuffers(this, kCameraEventBeforeSkybox);
    // A plug-in callback of a buffer may have destroyed the camera or its skybox.
    if (dynamic_instanceID_cast<Camera>(id) != this || (skybox = GetSkyboxMaterial()) == nullptr)
        return;
    GetLightingServices().DrawSkybox(*skybox, *this);
    ExecuteCameraEventCommandBuffers(this, kCameraEventAfterSkybox);
}

uint32_t GetCameraClearBits(int32_t kind, bool hasSkybox, bool skipDepth)
{
    uint32_t bits = 0;
    switch (kind)
    {
    // When a sky will be drawn, 6 clears depth and stencil and leaves colour to the sky. Without a
    // sky, or on devices that need a full clear, 7 clears all three.
    case kClearSkybox: bits = hasSkybox && !GetGraphicsCaps().needsFullClearOnSkybox ? 6u : 7u; break;
    case kClearSolidColor: bits = 7u; break;
    case kClearDepthOnly: bits = 6u; break;
    default: return 0;
    }
    if (skipDepth)
        bits &= ~6u;
    return bits;
}

void ClearWithSkyboxOrColor(int32_t kind, const ColorRGBAf& color, bool hasSkybox, bool skipDepth, const Rectf& rect,
                            ShaderPassContext& context)
{
    if (kind == kClearNothing || !IsGfxDevice())
        return;
    const uint32_t bits = GetCameraClearBits(kind, hasSkybox, skipDepth);
    GfxDevice& device = GetGfxDevice();
    const int32_t singlePass = device.GetStereoImpl().GetSinglePassStereo();
    // Side-by-side and instancing set one viewport per eye from the size of the bound target and
    // ignore the rectangle passed in. Other modes, multiview among them, use that rectangle as a
    // scissor.
    if (singlePass == kSinglePassStereoSideBySide || singlePass == kSinglePassStereoInstancing)
    {
        int32_t width = 0, height = 0;
        GetActiveTargetSize(device, width, height);
        if (singlePass == kSinglePassStereoSideBySide)
        {
            // Rounding half up gives both eyes one width: a target 1920 wide has the left eye at 0
            // and the right eye at 960, each 960 wide.
            const int32_t half = int32_t(std::floor(float(width) * 0.5f + 0.5f));
            device.SetStereoViewport(kCameraEyeLeft, RectInt(0, 0, half, height));
            device.SetStereoViewport(kCameraEyeRight, RectInt(half, 0, half, height));
        }
        else
        {
            device.SetStereoViewport(kCameraEyeLeft, RectInt(0, 0, width, height));
            device.SetStereoViewport(kCameraEyeRight, RectInt(0, 0, width, height));
        }
    }
    else
    {
        // A scissor keeps the clear inside the camera's rectangle, so cameras sharing the target
        // do not wipe each other's areas. It is switched off after the clear, or later draws would
        // be cut too.
        device.SetScissorRect(RoundRectfToRectInt(rect));
    }
    GetCameraDrawServices().Clear(bits, color, 1.0f, 0, context);
    device.DisableScissor();
}

// ---- Stereo -----------------------------------------------------------------------------------

int32_t Camera::GetSinglePassStereoTargetKind() const
{
    if (!GetStereoEnabled() || !RendersBothStereoEyes())
        return 0;
    IVRDevice* device = GetIVRDevice();
    if (device == nullptr || !device->SupportsSinglePassStereo())
        return 0;
    if (QueryRenderHooks(kRenderHookQuerySinglePassOverride, kRenderHookQueryAnyAgrees))
        return 0;
    const PlayerSettings* settings = GetPlayerSettings();
    const int32_t path = settings != nullptr ? settings->m_StereoRenderingPath : 0;
    const GraphicsCaps& caps = GetGraphicsCaps();
    switch (path)
    {
    case 1: return caps.singlePassStereoSupport;
    case 2: return caps.hasStereoInstancing ? 2 : 0;
    default: return 0;
    }
}

// Asks the VR device for the eye's part of the camera's normalised rectangle. The camera's own
// rectangle is returned for the mono eye, without a target or device, or when the device has no
// answer.
Rectf Camera::GetStereoViewport(RenderTexture* target, int32_t eye) const
{
    IVRDevice* device = GetIVRDevice();
    Rectf eyeViewport;
    if (device != nullptr && target != nullptr && eye != kCameraEyeMono && (target->GetDesc().flags & 8u) == 0 &&
        device->GetEyeViewport(eye, m_NormalizedViewPortRect, eyeViewport))
        return eyeViewport;
    return m_NormalizedViewPortRect;
}

// Converts an eye's normalised viewport to pixels of the eye texture. When the VR device gives no
// viewport, the current one is returned unchanged.
RectInt Camera::GetStereoEyeViewport(RenderTexture* target, int32_t eye, bool scaleByDevice, const RectInt& current) const
{
    IVRDevice* vr = GetIVRDevice();
    Rectf eyeViewport;
    if (vr == nullptr || !vr->GetEyeViewport(eye, GetStereoViewport(target, eye), eyeViewport))
        return current;
    const float targetWidth = float(vr->GetEyeTextureWidth());
    const float targetHeight = float(vr->GetEyeTextureHeight());
    Rectf rect(eyeViewport.x * targetWidth, eyeViewport.y * targetHeight, eyeViewport.width * targetWidth,
               eyeViewport.height * targetHeight);
    if (scaleByDevice)
    {
        // Dividing by the resolution scale enlarges the size when the scale is below 1: a texture
        // 1000 wide with an eye width of 0.25 gives 250, and scale 0.5 makes it 500. A scale of 0
        // or less is ignored.
        const float scale = vr->GetEyeResolutionScale();
        if (scale > 0.0f)
        {
            rect.width /= scale;
            rect.height /= scale;
        }
    }
    // Sizes are rounded up so that no partial pixel is lost, then limited to the texture: 0.75 of
    // 1000 at scale 0.5 would be 1500 and becomes 1000.
    rect.width = std::min(std::ceil(rect.width), targetWidth);
    rect.height = std::min(std::ceil(rect.height), targetHeight);
    return RoundRectfToRectInt(rect);
}

void Camera::NotifyStereoDeviceViewport() const
{
    // With no target and the mono eye, GetStereoViewport returns the camera's normalised
    // rectangle, so the device gets it unadjusted.
    if (IVRDevice* vr = GetIVRDevice())
        vr->NotifyViewport(GetStereoViewport(nullptr, kCameraEyeMono));
}

void Camera::SetupStereoEyeMatrices(GfxDevice& device, RenderTexture* target, bool scaleByDevice)
{
    for (int32_t eye = kCameraEyeLeft; eye <= kCameraEyeRight; ++eye)
    {
        // The target eye is a bit mask with one bit per eye; an eye that is not targeted keeps its
        // earlier matrices and viewport.
        if ((m_TargetEye & (1 << eye)) == 0)
            continue;
        const Matrix4x4f& projection = GetStereoProjectionMatrix(eye);
        const Matrix4x4f& viewMatrix = GetStereoViewMatrix(eye);
        Matrix4x4f inverseProjection, view, inverseView;
        InvertMatrix4x4Full(projection, inverseProjection);
        CalculateViewAndInverseMatrices(viewMatrix, view, inverseView);
        device.SetStereoMatrix(eye, kStereoMatrixProjection, projection);
        device.SetStereoMatrix(eye, kStereoMatrixView, viewMatrix);
        device.SetStereoMatrix(eye, kStereoMatrixCameraProjection, projection);
        device.SetStereoMatrix(eye, kStereoMatrixCameraInvProjection, inverseProjection);
        device.SetStereoMatrix(eye, kStereoMatrixWorldToCamera, view);
        device.SetStereoMatrix(eye, kStereoMatrixCameraToWorld, inverseView);
        device.SetStereoViewport(eye, GetStereoEyeViewport(target, eye, scaleByDevice, device.GetViewport()));
    }
}

bool SetStereoTargetKeywords(GfxDevice& device, ShaderPassContext& context, uint32_t renderFlags)
{
    const int32_t capsKind = GetGraphicsCaps().singlePassStereoSupport;
    if ((renderFlags & kRenderFlagSinglePassSideBySide) != 0)
    {
        // Side-by-side and multiview both take the mode from the graphics capabilities, while
        // instancing sets its own mode. The branches are exclusive: when several flags are set,
        // the first one tested wins.
        device.SetSinglePassStereo(capsKind);
        SetPassFlag(context, kPassFlagSinglePassStereo, true);
        return true;
    }
    if ((renderFlags & kRenderFlagSinglePassInstancing) != 0)
    {
        device.SetSinglePassStereo(kSinglePassStereoInstancing);
        SetPassFlag(context, kPassFlagStereoInstancing, true);
        return true;
    }
    if ((renderFlags & kRenderFlagSinglePassMultiview) != 0)
    {
        device.SetSinglePassStereo(capsKind);
        SetPassFlag(context, kPassFlagStereoMultiview, true);
        return true;
    }
    return false;
}

void ClearStereoTargetKeywords(GfxDevice& device, ShaderPassContext& context, uint32_t renderFlags)
{
    if (device.GetStereoImpl().GetSinglePassStereo() == kSinglePassStereoNone)
        return;
    device.SetSinglePassStereo(kSinglePassStereoNone);
    // The render flags decide which pass flag is removed, so they must be the ones the keywords
    // were set with; otherwise the flag that was set stays in the context.
    if ((renderFlags & kRenderFlagSinglePassInstancing) != 0)
        SetPassFlag(context, kPassFlagStereoInstancing, false);
    else if ((renderFlags & kRenderFlagSinglePassMultiview) != 0)
        SetPassFlag(context, kPassFlagStereoMultiview, false);
    else
        SetPassFlag(context, kPassFlagSinglePassStereo, false);
}
