#pragma once
// What one camera render is given: render flags, the function that hands the culled camera
// to its render loop, and the optional function run after the lens flares.
#include <cstdint>

#include "camera/camera/CameraRenderSetup.h"
#include "core/math/Matrix4x4f.h"
#include "core/math/Rectf.h"
#include "core/math/Vector4f.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"

class Camera;
class CameraStackRenderingState;
class GfxDevice;
struct CullResults;
struct ShaderPassContext;

// Besides these, render flag 4 (kRenderFlagSetTargetAndViewport) marks the render manager's
// per-frame renders and the stereo kinds come from CameraStereoRenderFlags.
enum CameraRenderFlags : uint32_t
{
    // Render even when the camera component is disabled (standalone renders).
    kRenderFlagIgnoreEnabled = 0x1,
    // A standalone render that does not save and restore the device and camera state.
    kRenderFlagKeepState = 0x10,
    // No "OnPreRender", "OnPostRender" or GUI layer (standalone renders with a replacement).
    kRenderFlagNoScriptEvents = 0x40,
};

class CameraPerformRenderFunction
{
public:
    virtual ~CameraPerformRenderFunction() = default;
    virtual void Perform(Camera* camera, int32_t renderingPath, CullResults* results) = 0;
};

// The render loop of the culled path: the camera's visible nodes become render object lists
// that the path's loop draws.
class DefaultPerformRenderFunction : public CameraPerformRenderFunction
{
public:
    void Perform(Camera* camera, int32_t renderingPath, CullResults* results) override;
    // The shared instance, made on first use.
    static DefaultPerformRenderFunction& Get();
};

// Renders the camera for one stereo eye with that eye's culling results.
class CameraEyeRenderFunction
{
public:
    virtual ~CameraEyeRenderFunction() = default;
    virtual void Perform(Camera* camera, CullResults* results, uint32_t renderFlags) = 0;
};

// The camera's render with the default perform-render function, its current (eye) matrices
// and no post-render function.
class DefaultPerformEyeRenderFunction : public CameraEyeRenderFunction
{
public:
    void Perform(Camera* camera, CullResults* results, uint32_t renderFlags) override;
};

struct CameraPostRender
{
    void (*function)(Camera& camera, void* userData) = nullptr;
    void* userData = nullptr;
};

// The diagnostic overlay every camera draws once its render has finished (the GI debug view
// while it exists); null for none.
typedef void (*CameraOverlayFunction)(Camera& camera);
void SetCameraPostRenderOverlay(CameraOverlayFunction function);

// What a render outside the frame's loop puts back: the device's viewport, scissor, active
// target, sRGB writes and matrices, the render manager's camera and stack state (that camera
// set up again first), and the global depth textures a nested render would overwrite.
struct CameraRenderOldState
{
    // One global texture property as the sheet stores it, with its scale-offset and texel-size
    // values.
    struct SavedGlobalTexture
    {
        bool found = false;
        ShaderTextureSlot slot;
        Vector4f scaleOffset;
        Vector4f texelSize;
    };

    RectInt viewport;
    RectInt scissor;
    bool scissorEnabled = false;
    int32_t activeTexture = 0;
    bool sRGBWrite = false;
    int32_t currentCamera = 0;
    CameraStackRenderingState* currentStackState = nullptr;
    Matrix4x4f view;
    Matrix4x4f projection;
    Matrix4x4f world;
    SavedGlobalTexture depthTexture;
    SavedGlobalTexture depthNormalsTexture;

    void Save(GfxDevice& device, const ShaderPassContext& context);
    void Restore(GfxDevice& device, ShaderPassContext& context);
};

// The scene update each camera render runs first: the renderer kinds' frame hooks and the
// renderers whose transforms changed.
void PrepareSceneForRender();
