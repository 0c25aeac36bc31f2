#pragma once
// Whole-cubemap operations: rendering a camera's view into the six faces of a cubemap or a
// cube render texture, blending two cubemaps into a cube render texture, and blurring a cube
// render texture's mip chain (convolution). The realtime reflection probes use all three.
// Faces: 0 +X, 1 -X, 2 +Y, 3 -Y, 4 +Z, 5 -Z; a face mask has bit i for face i.
// Main thread only.
#include <cstdint>

#include "core/math/Vector3f.h"

class Camera;
class GfxDevice;
class RenderTexture;
class Texture;
struct ShaderPassContext;

inline constexpr char kCubeBlendShaderName[] = "Hidden/CubeBlend";
inline constexpr char kCubeBlurShaderName[] = "Hidden/CubeBlur";
inline constexpr char kCubeCopyShaderName[] = "Hidden/CubeCopy";

// The rows of face i's world-to-camera rotation: right, up, backward.
struct CubeFaceAxes
{
    Vector3f right;
    Vector3f up;
    Vector3f backward;
};
const CubeFaceAxes& GetCubeFaceAxes(int32_t face);
// The cube direction at corner c (0 to 3) of face i's quad, corners at (0, 0), (1, 0),
// (1, 1) and (0, 1).
const Vector3f& GetCubemapFaceTexCoord(int32_t face, int32_t corner);

// The render pipeline's callback (or null) and its data, run once after each face renders.
typedef void (*CubemapRenderPipelineCallback)(Camera& camera, void* userData);

// Renders the camera's view into the faces of the mask, each with a 90-degree field of view
// from the camera's position. The target is a readable Cubemap or a cube RenderTexture;
// supersampling renders each face factor times larger. Every camera setting it changes comes
// back. False (with an error) for a target it cannot render into.
bool RenderToCubemap(Camera& camera, Texture* target, uint32_t faceMask, CubemapRenderPipelineCallback callback,
                     void* userData, int32_t supersampling);
// Blends A and B into every mip of every face of the destination by the factor (clamped to
// 0..1). 1 done, 0 when the blend shader is missing.
int32_t BlendCubemap(Texture* a, Texture* b, RenderTexture* destination, float factor);
// Blurs A's mips first..last of the faces in the mask, with B (same size) as scratch; with
// finish set the chain is completed into A. -1 when a texture or shader is missing; else 1
// when this call completed the cube (face 5 done with the last mip), 0 otherwise.
int32_t ConvolveCubemap(RenderTexture* a, RenderTexture* b, bool skipCopy, uint32_t faceMask, int32_t firstMip,
                        int32_t lastMip, bool finish);
// One face quad with the context's applied pass and property sheet into the target's mip and
// face at depth z (the sheet is handed to the device, then emptied).
void DrawCubemapFace(GfxDevice& device, ShaderPassContext& context, RenderTexture* target, int32_t mip, int32_t face, float z);
