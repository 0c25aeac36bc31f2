/*
 * Renders a probe, or just the sky when there is no probe, into a texture and blurs the result
 * into mip levels. ProbeCapture::Render picks the cube or the one-sided path by the probe's type;
 * either path sets up the one camera owned by ReflectionProbes and hands it to the installed
 * ReflectionProbeRenderer. Since both paths share that camera, each must overwrite the state the
 * other leaves behind. Scope objects hold the raised capture depth and the swapped shadow distance
 * for the length of one capture.
 */
#include "lighting/reflections/ReflectionProbeCapture.h"

#include <algorithm>

#include "camera/camera/Camera.h"
#include "camera/cubemaps/CubemapRendering.h"
#include "core/math/Quaternionf.h"
#include "core/math/Rectf.h"
#include "graphics/formats/TextureFormatQueries.h"
#include "graphics/quality/QualitySettings.h"
#include "graphics/rendertextures/RenderTexture.h"
#include "lighting/reflections/ReflectionProbes.h"
#include "objects/gameobject/GameObject.h"
#include "objects/transform/Transform.h"

namespace
{
int32_t gCaptureDepth = 0;

// One-sided captures render through the camera's ordinary entry, cube captures through the
// camera's cubemap rendering; the mip blur convolves the capture with the output as its
// scratch, which ends holding the capture's image and its blurred mips.
class CameraProbeRenderer final : public ReflectionProbeRenderer
{
public:
    void RenderCubemap(Camera& camera, RenderTexture& texture, int32_t faceMask, bool cullNothing) override
    {
        // A culling mask of 0 matches no layer, so no object is drawn. The old mask goes back
        // afterwards because the camera is reused by later captures.
        const uint32_t mask = camera.GetCullingMask();
        if (cullNothing)
            camera.SetCullingMask(0);
        RenderToCubemap(camera, &texture, uint32_t(faceMask), nullptr, nullptr, 1);
        camera.SetCullingMask(mask);
    }
    void RenderOneSided(Camera& camera, RenderTexture& texture) override
    {
        camera.SetTargetTexture(&texture);
        camera.StandaloneRenderWithDefaultFunction(4, nullptr, 0);
        // The camera lives on after this capture, so it must not keep pointing at the texture.
        camera.SetTargetTexture(nullptr);
    }
    void FilterMips(RenderTexture& capture, RenderTexture& output, int32_t faceMask, int32_t firstMip, int32_t lastMip,
                    int32_t flags) override
    {
        // A last mip of -1: the whole chain.
        ConvolveCubemap(&capture, &output, false, uint32_t(faceMask), firstMip, lastMip < 0 ? 31 : lastMip, flags != 0);
    }
};
CameraProbeRenderer gCameraProbeRenderer;
// Never null: the setter turns null into the default, and the getter dereferences it untested. The
// renderer is not owned, so it must outlive its time here.
ReflectionProbeRenderer* gProbeRenderer = &gCameraProbeRenderer;

// The quality level's shadow distance, swapped for the probe's during one capture.
class ShadowDistanceSwap
{
public:
    explicit ShadowDistanceSwap(float distance)
    {
        if (QualitySettings* quality = GetQualitySettings())
        {
            m_Saved = quality->GetShadowDistance();
            m_Quality = quality;
            quality->SetShadowDistance(distance);
        }
    }
    ~ShadowDistanceSwap()
    {
        // Restores only if the settings object that was changed is still the current one. With no
        // settings at construction, m_Quality stays null and nothing is written.
        if (m_Quality != nullptr && m_Quality == GetQualitySettings())
            m_Quality->SetShadowDistance(m_Saved);
    }
    // A copy would write the saved distance back a second time.
    ShadowDistanceSwap(const ShadowDistanceSwap&) = delete;
    ShadowDistanceSwap& operator=(const ShadowDistanceSwap&) = delete;

private:
    QualitySettings* m_Quality = nullptr;
    float m_Saved = 0.0f;
};

// Counting lets captures nest, and the destructor lowers the count on every return path of a
// capture.
struct CaptureDepthScope
{
    CaptureDepthScope() { ++gCaptureDepth; }
    ~CaptureDepthScope() { --gCaptureDepth; }
};

// The background colour as 8 bits per channel would store it.
ColorRGBAf QuantizedColor(const ColorRGBAf& color)
{
    // A channel stored as 128 comes back as 128/255, about 0.502.
    const ColorRGBA32 bytes = ColorRGBA32::FromColorRGBAf(color);
    return ColorRGBAf(bytes.r / 255.0f, bytes.g / 255.0f, bytes.b / 255.0f, bytes.a / 255.0f);
}

void SetCameraFromProbe(Camera& camera, const ReflectionProbe& probe)
{
    camera.SetNear(probe.nearClip);
    camera.SetFar(probe.farClip);
    camera.SetClearFlags(probe.clearFlags);
    camera.SetBackgroundColor(QuantizedColor(probe.backgroundColor));
    camera.SetCullingMask(probe.cullingMask);
}

bool IsHDRTexture(const RenderTexture& texture) { return IsHDRRenderTextureFormat(texture.GetColorFormat()); }
} // namespace

void SetReflectionProbeRenderer(ReflectionProbeRenderer* renderer) { gProbeRenderer = renderer != nullptr ? renderer : &gCameraProbeRenderer; }
ReflectionProbeRenderer& GetReflectionProbeRenderer() { return *gProbeRenderer; }
int32_t GetProbeCaptureDepth() { return gCaptureDepth; }

void ProbeCapture::Render(ReflectionProbe* probe, int32_t faceMask, uint8_t captureFlag)
{
    if (capture == nullptr)
        return;
    if (probe == nullptr || probe->type == kReflectionProbeTypeCube)
        RenderProbeCubemap(probe, *capture, faceMask, captureFlag);
    else if (probe->type == kReflectionProbeTypeOneSided)
        RenderProbeOneSided(*probe, *capture, captureFlag);
}

void RenderProbeCubemap(ReflectionProbe* probe, RenderTexture& texture, int32_t faceMask, uint8_t captureFlag)
{
    // 63 is binary 111111, all six faces, so no old contents are needed. A partial mask such as 1
    // << 2 must keep the faces drawn by earlier time slices.
    if (faceMask == 63)
        texture.DiscardContents();
    ReflectionProbes* manager = GetReflectionProbes();
    if (manager == nullptr)
        return;
    Camera& camera = manager->GetCaptureCamera();
    Transform& transform = camera.GetGameObject().GetTransform();
    // A one-sided capture leaves the camera rotated and orthographic. Cube faces line up with the
    // world axes, so the probe's own rotation is not used.
    transform.SetRotation(Quaternionf::identity());
    camera.SetOrthographic(false);
    camera.SetHDR(IsHDRTexture(texture));
    CaptureDepthScope depth;
    if (probe != nullptr)
    {
        transform.SetPosition(probe->GetPosition());
        ShadowDistanceSwap shadows(probe->shadowDistance);
        SetCameraFromProbe(camera, *probe);
        camera.SetAspect(1.0f);
        camera.SetProbeCaptureFlag(captureFlag);
        GetReflectionProbeRenderer().RenderCubemap(camera, texture, faceMask, false);
        return;
    }
    transform.SetPosition(Vector3f(0, 0, 0));
    camera.SetClearFlags(1);
    camera.SetAspect(1.0f);
    GetReflectionProbeRenderer().RenderCubemap(camera, texture, faceMask, true);
}

void RenderProbeOneSided(ReflectionProbe& probe, RenderTexture& texture, uint8_t captureFlag)
{
    ReflectionProbes* manager = GetReflectionProbes();
    if (manager == nullptr)
        return;
    Camera& camera = manager->GetCaptureCamera();
    // Normalizing removes the probe's scale from the axes; the scale is used further down for the
    // size of the view.
    const Vector3f forward = Normalize(probe.localToWorld.GetAxisZ());
    const Vector3f up = Normalize(probe.localToWorld.GetAxisY());
    Quaternionf rotation;
    if (!LookRotationToQuaternion(-forward, -up, &rotation))
        rotation = Quaternionf::identity();
    // The camera stands nearClip in front of the probe and looks back, so its near plane passes
    // through the probe's position: with nearClip 0.3 it moves 0.3 forward and the plane lies 0.3
    // back.
    camera.GetGameObject().GetTransform().SetPositionAndRotation(probe.GetPosition() + forward * probe.nearClip, rotation);
    CaptureDepthScope depth;
    ShadowDistanceSwap shadows(probe.shadowDistance);
    SetCameraFromProbe(camera, probe);
    camera.SetNormalizedViewportRect(Rectf(0, 0, 1, 1));
    camera.SetOrthographic(true);
    // The floor of 0.01 keeps the division for the aspect away from zero, and a negative scale
    // ends there too. A scale of x 4 and y 2 gives size 2 and aspect 2.
    const float size = std::max(probe.lossyScale.y, 0.01f);
    camera.SetOrthographicSize(size);
    camera.SetAspect(std::max(probe.lossyScale.x, 0.01f) / size);
    camera.SetProbeCaptureFlag(captureFlag);
    GetReflectionProbeRenderer().RenderOneSided(camera, texture);
}

void ProbeCapture::FilterMips(int32_t faceMask, int32_t firstMip, int32_t lastMip, int32_t flags)
{
    if (capture == nullptr || output == nullptr || capture->GetMipCount() <= 1)
        return;
    GetReflectionProbeRenderer().FilterMips(*capture, *output, faceMask, firstMip, lastMip, flags);
}
