#pragma once
// Deferred reflections: instead of per-object probe cubemaps in the G-buffer, the scene's
// default reflection and every visible reflection probe are drawn into the "Deferred
// Reflections" texture, reading the G-buffer (a probe as a full-screen quad or as its box),
// and the result is then added into the light buffer with the reflections shader's second
// pass.
#include <cstdint>

class Material;
struct CullResults;
class RenderTexture;
struct DeferredRenderLoop;
struct ReflectionProbeRecord;

inline constexpr char kDeferredReflectionsTextureName[] = "Deferred Reflections";

// How a probe's box is drawn for the camera's near and far planes (already moved 0.1% inwards).
enum ReflectionProbeDrawKind : int32_t
{
    // The sphere around the box reaches before the near plane and past the far plane.
    kProbeDrawQuad = 0,
    // Cut by the near plane only: front faces culled, depth tested greater.
    kProbeDrawBoxInside = 1,
    // Wholly between the planes: a stencil volume pass first.
    kProbeDrawBoxVolume = 2,
    // Past the far plane only: the box as it is.
    kProbeDrawBox = 3,
};
ReflectionProbeDrawKind ClassifyReflectionProbe(float viewDepth, float radius, float nearPlane, float farPlane);

// Sorting order of the probes: smaller importance first, then larger bounds first.
bool ReflectionProbeLess(const ReflectionProbeRecord& a, const ReflectionProbeRecord& b);

// Renders the reflections texture of the probes the results' camera sees; null when it cannot
// be made (the pass does nothing then).
RenderTexture* RenderDeferredReflections(DeferredRenderLoop& loop, const CullResults& results, Material& material,
                                         RenderTexture* cameraTarget, bool hdr);
// Adds the reflections into the light buffer; only when the shader has a second pass.
void CopyDeferredReflectionsToTarget(DeferredRenderLoop& loop, Material& material, RenderTexture* reflections,
                                     RenderTexture* lightBuffer, bool hdr);
