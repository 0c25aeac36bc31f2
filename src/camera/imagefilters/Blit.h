#pragma once
// Blits: a source texture copied into a destination render texture (null = the back buffer)
// by drawing one full-screen quad with a material, once for one pass or once per pass of the
// material's shader. Image filters, command buffers, the depth passes and the cubemap
// operations copy through here. Three entries, from the most to the least convenient:
// ImageEffects_Blit (a plain copy with a built-in blit material), ImageEffects_BlitMaterial (a
// given material, one or all passes) and DrawBlitQuads (the drawing core).
//
// Every blit leaves the device's matrices, wireframe flag, single-pass stereo mode and the pass
// context's keywords as it found them; the active render target stays on the destination. No
// stereo device is ever registered in this engine and no render texture holds both eyes, so the
// quad is always drawn once with the mono matrices, out of any single-pass stereo mode.
// Main thread only.
#include <cstdint>

#include "core/math/Vector2f.h"

class Material;
class RenderTexture;
class Shader;
class Texture;
struct SharedMaterialData;
struct ShaderPassContext;

enum BlitMaterialKind : int32_t
{
    kBlitMaterialCopy = 0,
    kBlitMaterialTexArraySlice = 1,
    kBlitMaterialCopyDepth = 2,
    kBlitMaterialConvertTexture = 3,
    kBlitMaterialToDepth = 4,
    kBlitMaterialToDepthMSAA = 5,
    kBlitMaterialTexArraySliceToDepth = 6,
    kBlitMaterialTexArraySliceToDepthMSAA = 7,
    kBlitMaterialKindCount = 8,
};

// The shader name of each kind ("Hidden/BlitCopy", "Hidden/BlitCopyDepth", ...).
const char* GetBlitShaderName(BlitMaterialKind kind);

// Blit flags: the low 32 bits of the flag word.
enum BlitFlags : uint32_t
{
    kBlitActivateDestination = 0x1,
    kBlitBindMainTexture = 0x2,
    kBlitKeepViewport = 0x4,
};

inline constexpr char kBlitShaderMissingMessage[] = "Unable to blit. Shader is not yet initialized!";
inline constexpr char kBlitInvalidPassMessage[] = "Invalid pass number (%d) for Graphics.Blit (Material \"%s\" with %d passes)";

// The cached material of the kind, made on first use from the shader the script mapper finds
// under its name. Without that shader the error is logged and null returned; nothing is
// cached, so the next call tries again.
Material* GetBlitMaterial(BlitMaterialKind kind);
// Forgets the cached materials (runtime clean-up).
void ReleaseBlitMaterials();
// The engine's hidden material of a shader the script mapper finds by name, cached by
// instance ID in the slot (a destroyed material is made again); null, and nothing cached,
// without the shader.
Material* GetOrCreateHiddenMaterial(int32_t& cachedID, const char* shaderName);

// A plain copy. No source with a destination grabs the current camera's pixel rectangle of
// the screen into the destination; a source equal to the destination (both null too) does
// nothing; otherwise every pass of "Hidden/BlitCopy" ("Hidden/BlitCopyDepth" for a depth
// render texture) is drawn.
void ImageEffects_Blit(ShaderPassContext& context, Texture* source, RenderTexture* destination, int32_t depthSlice,
                       const Vector2f& scale, const Vector2f& offset, bool keepViewport);
void ImageEffects_Blit(ShaderPassContext& context, Texture* source, RenderTexture* destination);

// A blit with a material: pass -1 draws every pass. The source is bound as "_MainTex" when the
// flags ask for it or the material has that property.
void ImageEffects_BlitMaterial(ShaderPassContext& context, Texture* source, RenderTexture* destination,
                               int32_t depthSlice, Material& material, int32_t pass, uint32_t flags, int32_t cubeFace,
                               const Vector2f& scale, const Vector2f& offset);

// The drawing core. An invalid pass logs kBlitInvalidPassMessage and draws nothing.
void DrawBlitQuads(ShaderPassContext& context, Texture* source, RenderTexture* destination, int32_t depthSlice,
                   const SharedMaterialData& material, const char* materialName, Shader* shader, int32_t pass,
                   uint32_t flags, int32_t cubeFace, const Vector2f& scale, const Vector2f& offset);

// Activates the destination when the flags ask, when the active target is multisampled (it is
// resolved) or when the device is inside a render pass.
void SetBlitTarget(RenderTexture* destination, int32_t depthSlice, uint32_t flags, int32_t cubeFace);
void ActivateBlitDestination(RenderTexture* destination, int32_t depthSlice, uint32_t activationFlags, int32_t cubeFace);
// The device's surface option of a multisampled target (colour and depth) is set to
// kMultisampledSurfaceOption (mark) or 0; a single-sampled or not yet created target is left alone.
inline constexpr uint32_t kMultisampledSurfaceOption = 4;
void MarkBlitTargetMSAASurfaces(RenderTexture* target, bool mark);
// Tells the device that the target's colour and depth contents need not be loaded; a texture
// that cannot be created is left alone.
void DiscardBlitTargetContents(RenderTexture* destination);
