/*
 * Keeps a camera's image filters in two sorted lists and runs one list as a chain, in which each
 * filter reads what the one before it wrote. Adding a filter sets the order that Render depends
 * on, since Render finds the after-scale filters by looking at the front entry and at the next
 * one. Intermediate images are pooled temporaries, given back once their reader has returned, so
 * the chain holds at most two at a time. The last filter writes the destination itself, or a
 * temporary that is copied back when it would otherwise read and write one texture.
 */
#include "camera/imagefilters/ImageFilters.h"

#include <algorithm>

#include "camera/camera/Camera.h"
#include "camera/camera/CameraTargetFormat.h"
#include "camera/imagefilters/Blit.h"
#include "camera/rendermanager/CameraStack.h"
#include "camera/rendermanager/RenderManager.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "graphics/formats/TextureFormatQueries.h"
#include "graphics/renderer/RenderBufferManager.h"
#include "graphics/rendertextures/RenderTexture.h"
#include "objects/behaviour/Behaviour.h"
#include "objects/gameobject/GameObject.h"
#include "player/settings/PlayerSettings.h"

namespace
{
RenderTexture* NameImageEffectTemp(RenderTexture* texture)
{
    if (texture == nullptr)
        return nullptr;
    RenderTexture::CorrectVerticalTexelSize(texture, true);
    texture->SetName(kImageEffectTempName);
    return texture;
}

void ReleaseTemp(RenderTexture* texture)
{
    if (texture != nullptr)
        GetRenderBufferManager().ReleaseTempBuffer(texture);
}

int32_t SliceFor(const RenderTexture* destination)
{
    return destination != nullptr && destination->GetDimension() == kTexDim2DArray ? -1 : 0;
}

// Equality ignores kind and transformsToLDR, so a filter whose kind has changed still matches its
// old entry.
void EraseEqual(std::vector<ImageFilter>& list, const ImageFilter& filter)
{
    list.erase(std::remove(list.begin(), list.end(), filter), list.end());
}

// The copy an empty list makes when the source is not the destination.
void CopyWithoutFilters(ShaderPassContext& context, Texture* source, RenderTexture* destination)
{
    MarkBlitTargetMSAASurfaces(destination, true);
    DiscardBlitTargetContents(destination);
    GfxDevice& device = GetGfxDevice();
    // The caller's viewport is saved here and put back after the blit, because the last camera of
    // a stack narrows it to its own screen rectangle.
    const RectInt viewport = device.GetViewport();
    bool keepViewport = false;
    RenderManager* manager = GetRenderManager();
    CameraStackRenderingState* state = manager != nullptr ? manager->GetCurrentCameraStackState() : nullptr;
    Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
    if (destination != nullptr && camera != nullptr && state != nullptr && state->IsLastCamera())
    {
        device.SetViewport(camera->GetScreenViewportRectInt());
        keepViewport = true;
    }
    ImageEffects_Blit(context, source, destination, SliceFor(destination), Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f),
                      keepViewport);
    device.SetViewport(viewport);
}

void DiscardAndCreate(RenderTexture* texture)
{
    DiscardBlitTargetContents(texture);
    if (texture != nullptr)
        texture->Create();
}
} // namespace

// A linear search by address. Null, a component without a game object and one not found all give
// -1, which sorts before every real index.
int32_t GetComponentIndexInGameObject(const Behaviour* component)
{
    GameObject* gameObject = component != nullptr ? component->GetGameObjectPtr() : nullptr;
    if (gameObject == nullptr)
        return -1;
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
        if (&gameObject->GetComponentAtIndex(i) == component)
            return i;
    return -1;
}

void ImageFilters::AddImageFilter(const ImageFilter& filter)
{
    // Both lists are cleared of the filter because its earlier entry may sit in the other one.
    EraseEqual(m_Opaque, filter);
    EraseEqual(m_Final, filter);
    std::vector<ImageFilter>& list = filter.kind == kImageFilterOpaque ? m_Opaque : m_Final;
    const int32_t index = GetComponentIndexInGameObject(filter.userData);
    size_t at = list.size();
    // Walks back from the end past entries that sort later and stops at the first that does not,
    // so equal keys keep their order of addition. With final entries (kind 1, index 2), (1, 5) and
    // (2, 0), adding (1, 3) steps over the last two and inserts at position 1.
    while (at > 0)
    {
        const ImageFilter& previous = list[at - 1];
        const bool previousLater = previous.kind > filter.kind ||
                                   (previous.kind == filter.kind && GetComponentIndexInGameObject(previous.userData) > index);
        if (!previousLater)
            break;
        --at;
    }
    list.insert(list.begin() + std::ptrdiff_t(at), filter);
}

void ImageFilters::RemoveImageFilter(const ImageFilter& filter)
{
    EraseEqual(m_Opaque, filter);
    EraseEqual(m_Final, filter);
}

void ImageFilters::Render(ShaderPassContext& context, Texture* source, RenderTexture* destination,
                          const std::vector<ImageFilter>& list)
{
    // This return comes before the empty-list copy as well, so the destination is left unwritten.
    if (GetGraphicsCaps().npotRenderTextureSupport == 0)
        return;
    if (list.empty())
    {
        if (source != destination)
            CopyWithoutFilters(context, source, destination);
        return;
    }
    // The cast gives null for a source that is not a render texture, and the chain then starts as
    // LDR.
    const RenderTexture* sourceTexture = dynamic_cast<const RenderTexture*>(source);
    bool hdr = sourceTexture != nullptr && IsHDRRenderTextureFormat(sourceTexture->GetColorFormat());

    Texture* current = source;
    // After-scale filters sort last, so one at the front means the whole list is after-scale. The
    // source is first copied to a temporary of the camera's size that is not dynamically scalable.
    // A lone filter working in place skips this, as it gets its own temporary further down.
    if (list.front().kind == kImageFilterAfterScale && (source != destination || list.size() >= 2))
    {
        const bool array = sourceTexture != nullptr && sourceTexture->GetDimension() == kTexDim2DArray;
        RenderTexture* scaled = GetImageEffectTempSimple(false, hdr, 1, false, false, array, false);
        DiscardBlitTargetContents(scaled);
        ImageEffects_Blit(context, source, scaled);
        current = scaled;
    }

    const bool linear = GetActiveColorSpace() == 1;
    // Runs every filter but the last, which is handled separately because it targets the
    // destination.
    for (size_t i = 0; i + 1 < list.size(); ++i)
    {
        const ImageFilter& filter = list[i];
        // Once cleared, hdr stays false. With an HDR source and filters A, B (to LDR), C and D, A
        // writes an HDR temporary while B and C write LDR ones.
        hdr = hdr && !filter.transformsToLDR;
        RenderTexture* out = nullptr;
        if (const RenderTexture* currentTexture = dynamic_cast<const RenderTexture*>(current))
        {
            RenderTextureDesc desc = currentTexture->GetDesc();
            // The next filter decides, because it is the one that will read this output.
            if (list[i + 1].kind == kImageFilterAfterScale)
                desc.flags &= ~kRTCreateDynamicallyScalable;
            if (linear)
                desc.flags |= kRTCreateSRGB;
            out = GetImageEffectTemp(desc, hdr);
        }
        else
        {
            out = GetImageEffectTempSimple(false, hdr, 1, false, false, false, false);
        }
        DiscardAndCreate(out);
        filter.render(filter.userData, current, out);
        // The source belongs to the caller and is never released here. Anything else in current is
        // a temporary made by this function, which also makes the static cast valid.
        if (current != source)
            ReleaseTemp(static_cast<RenderTexture*>(current));
        current = out;
    }

    const ImageFilter& last = list.back();
    // True for a single filter whose source is the destination; a longer list has already moved on
    // to a temporary.
    const bool inPlace = destination == current;
    RenderTexture* out = destination;
    if (inPlace)
    {
        if (destination != nullptr)
        {
            RenderTextureDesc desc = destination->GetDesc();
            if (last.kind == kImageFilterAfterScale)
                desc.flags &= ~kRTCreateDynamicallyScalable;
            out = GetImageEffectTemp(desc, hdr);
        }
        else
        {
            out = GetImageEffectTempSimple(false, hdr, 1, false, false, false, false);
        }
    }
    MarkBlitTargetMSAASurfaces(out, true);
    DiscardAndCreate(out);
    last.render(last.userData, current, out);
    if (current != source)
        ReleaseTemp(static_cast<RenderTexture*>(current));
    if (inPlace)
    {
        MarkBlitTargetMSAASurfaces(out, true);
        DiscardBlitTargetContents(destination);
        ImageEffects_Blit(context, out, destination, SliceFor(destination), Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f),
                          false);
        ReleaseTemp(out);
    }
}

RenderTexture* GetImageEffectTemp(const RenderTextureDesc& desc, bool hdr)
{
    RenderTextureDesc request = desc;
    request.antiAliasing = 1;
    request.depthFormat = 0;
    request.colorFormat = GetCameraTargetTextureFormat(hdr, false, 1u);
    return NameImageEffectTemp(GetRenderBufferManager().GetTempBuffer(request));
}

RenderTexture* GetImageEffectTempSimple(bool depthBuffer, bool hdr, int32_t samples, bool halfWidth, bool halfHeight,
                                        bool twoSliceArray, bool dynamicallyScalable)
{
    uint32_t flags = 0;
    if (twoSliceArray)
        flags |= 0x20u;
    if (dynamicallyScalable)
        flags |= 0x40u;
    // Negative sizes are codes relative to the camera, not pixels: -1 is full size and -2 is half,
    // so halfWidth alone requests -2 by -1.
    RenderTexture* texture = GetRenderBufferManager().GetTempBufferFromParams(
        halfWidth ? -2 : -1, halfHeight ? -2 : -1, depthBuffer ? 2 : 0, GetCameraTargetTextureFormat(hdr, false, 1u), flags,
        twoSliceArray ? 2 : 0, 0, 0, samples, 0);
    return NameImageEffectTemp(texture);
}

CameraImageFilterHolder* CreateCameraImageFilterHolder() { return new CameraImageFilterHolder(); }

void DestroyCameraImageFilterHolder(CameraImageFilterHolder* holder) { delete holder; }
