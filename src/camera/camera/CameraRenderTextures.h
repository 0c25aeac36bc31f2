#pragma once
// What a camera asks of the render textures it draws into. The engine's render textures
// answer from engine start (runtime initialisation) to shutdown; before that, and in tests that
// install nothing, the Null answers hold: no object is a render texture, so every camera draws
// to the screen and a stored target reference finds nothing. Render textures are passed as the engine objects they are. Main thread only.
#include <cstdint>

class Object;
struct RenderSurfaceBase;

class CameraRenderTextures
{
public:
    virtual ~CameraRenderTextures() = default;
    // The render texture registered under the instance ID; null when there is none or the
    // object is not a render texture.
    virtual Object* FindRenderTexture(int32_t instanceID) = 0;
    // Width and height in pixels; with scaled, multiplied by the dynamic-resolution factors
    // when the texture follows them.
    virtual void GetSize(Object& texture, bool scaled, int32_t& width, int32_t& height) = 0;
    virtual bool UsesDynamicScaling(Object& texture) = 0;
    // Creates the texture's surfaces when they are missing; false when that fails.
    virtual bool Create(Object& texture) = 0;
    virtual RenderSurfaceBase* GetColorSurface(Object& texture) = 0;
    virtual RenderSurfaceBase* GetDepthSurface(Object& texture) = 0;
    // Makes sure the texture is no longer an active render target (the camera goes away).
    virtual void EnsureNotActive(Object& texture) = 0;
};

class NullCameraRenderTextures : public CameraRenderTextures
{
public:
    Object* FindRenderTexture(int32_t) override { return nullptr; }
    void GetSize(Object&, bool, int32_t& width, int32_t& height) override { width = height = 0; }
    bool UsesDynamicScaling(Object&) override { return false; }
    bool Create(Object&) override { return false; }
    RenderSurfaceBase* GetColorSurface(Object&) override { return nullptr; }
    RenderSurfaceBase* GetDepthSurface(Object&) override { return nullptr; }
    void EnsureNotActive(Object&) override {}
};

CameraRenderTextures& GetCameraRenderTextures();
// Null restores the Null answers.
void SetCameraRenderTextures(CameraRenderTextures* textures);

// The answers of the engine's render textures (RenderTexture objects).
class RenderTextureCameraTextures : public CameraRenderTextures
{
public:
    Object* FindRenderTexture(int32_t instanceID) override;
    void GetSize(Object& texture, bool scaled, int32_t& width, int32_t& height) override;
    bool UsesDynamicScaling(Object& texture) override;
    bool Create(Object& texture) override;
    RenderSurfaceBase* GetColorSurface(Object& texture) override;
    RenderSurfaceBase* GetDepthSurface(Object& texture) override;
    void EnsureNotActive(Object& texture) override;
};
