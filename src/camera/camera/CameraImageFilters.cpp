// The camera's image filters: the lists its holder keeps and the two points of the render
// where they run.
#include "camera/camera/Camera.h"
#include "camera/imagefilters/ImageFilters.h"
#include "camera/rendermanager/CameraStack.h"
#include "camera/rendermanager/RenderManager.h"
#include "gfx/shaderprops/ShaderPassContext.h"
#include "graphics/rendertextures/RenderTexture.h"

// Passes filter changes on to the list holder and runs the two filter stages, each of which finds
// its textures through the current camera stack state and returns the target to go on with.
void Camera::AddImageFilter(const ImageFilter& filter) { m_ImageFilters->GetImageFilters().AddImageFilter(filter); }

void Camera::RemoveImageFilter(const ImageFilter& filter) { m_ImageFilters->GetImageFilters().RemoveImageFilter(filter); }

ImageFilters& Camera::GetImageFilters() const { return m_ImageFilters->GetImageFilters(); }

// Source and destination are the same texture, so the opaque filters' result ends up where they
// read from. Null means that there is no current stack state and no filter ran.
RenderTexture* Camera::RenderImageFiltersBeforeTransparent(ImageFilters& filters)
{
    RenderManager* manager = GetRenderManager();
    CameraStackRenderingState* state = manager != nullptr ? manager->GetCurrentCameraStackState() : nullptr;
    if (state == nullptr)
        return nullptr;
    RenderTexture* texture = state->GetSourceTexture();
    ImageFilters::Render(GetDefaultPassContext(), texture, texture, filters.GetOpaqueFilters());
    return state->GetOrCreateIntermediateTarget();
}

RenderTexture* Camera::RenderImageFiltersAfterTransparent(ImageFilters& filters)
{
    RenderManager* manager = GetRenderManager();
    CameraStackRenderingState* state = manager != nullptr ? manager->GetCurrentCameraStackState() : nullptr;
    if (state == nullptr)
        return nullptr;
    ImageFilters::Render(GetDefaultPassContext(), state->GetSourceTexture(), state->GetDestinationTexture(),
                         filters.GetFinalFilters());
    // The last camera's result belongs in the stack's final target; for an earlier camera the
    // stack goes on with the intermediate.
    return state->IsLastCamera() ? state->GetFinalTargetTexture() : state->GetOrCreateIntermediateTarget();
}
