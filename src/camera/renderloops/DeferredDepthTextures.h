#pragma once
// The camera's depth textures on the deferred paths: the depth comes from the G-buffer's own
// depth (only the objects the G-buffer lacks are drawn into it) and is resolved into a
// texture on the renderers that cannot sample the depth buffer directly; the depth-normals
// texture is combined from the G-buffer.
#include <cstdint>

#include "camera/renderloops/RenderLoopContext.h"
#include "core/containers/dynamic_array.h"

class RenderSurfaceBase;
class RenderTexture;
struct ShaderPassContext;

inline constexpr char kDeferredDepthTextureName[] = "Deferred Depth";
inline constexpr char kDeferredDepthNormalsTextureName[] = "Camera DepthNormals";
inline constexpr char kDeferredBasePassDepthTextureName[] = "Deferred BasePassDepth";
inline constexpr char kCombineDepthNormalsShaderName[] = "Hidden/Internal-CombineDepthNormals";

// Draws the depth of the objects into the colour surface's depth: all of them, or (allObjects
// false) only the shadow receivers with a shadow-caster pass.
void RenderDeferredDepthTexture(RenderLoopContext& context, const dynamic_array<RenderObjectData>& objects,
                                RenderSurfaceBase* color, RenderSurfaceBase* depth, bool allObjects);

// OpenGL ES 3 and OpenGL core only: the device's depth resolved into the "Deferred Depth"
// texture (null elsewhere, and outResolved stays false).
RenderTexture* ResolveDeferredDepth(int32_t width, int32_t height, int32_t depthFormat, RenderSurfaceBase* color,
                                    RenderSurfaceBase* depth, bool& outResolved);

// The depth-normals texture, combined from the G-buffer; null without the combine shader
// (tried again on the next call).
RenderTexture* RenderCombinedDepthNormals(int32_t width, int32_t height);

// The depth of the objects' "PREPASSBASE" passes, in the sorted order, into the "Deferred
// BasePassDepth" texture (for the renderer that cannot read the depth buffer otherwise); null
// when the texture cannot be made.
RenderTexture* RenderDeferredBasePassDepth(RenderLoopContext& context, const dynamic_array<RenderObjectData>& objects,
                                           const dynamic_array<int32_t>& sortedOrder, int32_t width, int32_t height,
                                           ShaderPassContext& passContext);
