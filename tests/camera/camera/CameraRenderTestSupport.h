#pragma once
// The render set-up tests' world: a recording device made the engine's main device with a
// 1024 x 768 back buffer and every render-texture format, the engine's render textures as
// camera targets, a screen of the same size, and draw services that record the clears.
#include <memory>
#include <vector>

#include "camera/camera/CameraDrawServices.h"
#include "camera/camera/CameraRenderTextures.h"
#include "camera/camera/CameraTestSupport.h"
#include "gfx/GfxTestSupport.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/shaderprops/ShaderPassContext.h"
#include "graphics/renderer/RenderBufferManager.h"
#include "graphics/rendertextures/RenderTargetTestSupport.h"
#include "graphics/rendertextures/RenderTexture.h"

namespace cameratest
{
// Capabilities with which every render texture the tests ask for can be made.
inline void SetRenderTargetCaps(GraphicsCaps& caps)
{
    caps.npotSupport = 2;
    caps.npotRenderTextureSupport = 2;
    caps.maxTextureSize = 16384;
    caps.maxRenderTextureSize = 4096;
    caps.hasMultiSample = true;
    caps.hasDepthTexture = true;
    EnableEveryRenderTextureFormat(caps);
}

class RecordingDrawServices : public CameraDrawServices
{
public:
    struct ClearCall
    {
        uint32_t bits;
        ColorRGBAf color;
        float depth;
        uint32_t stencil;
    };
    // The services in place before are put back, so later tests clear as they did.
    RecordingDrawServices() : m_Previous(&GetCameraDrawServices()) { SetCameraDrawServices(this); }
    ~RecordingDrawServices() override { SetCameraDrawServices(m_Previous); }
    RecordingDrawServices(const RecordingDrawServices&) = delete;
    RecordingDrawServices& operator=(const RecordingDrawServices&) = delete;

    void Clear(uint32_t bits, const ColorRGBAf& color, float depth, uint32_t stencil, ShaderPassContext&) override
    {
        clears.push_back(ClearCall{bits, color, depth, stencil});
    }
    void SetBillboardCameraValues(ShaderPassContext&, BuiltinShaderParamValues&, bool facePosition,
                                  const CameraMatrices& matrices) override
    {
        billboardPositions.push_back(matrices.position);
        billboardFacePosition = facePosition;
    }
    std::vector<ClearCall> clears;
    std::vector<Vector3f> billboardPositions;
    bool billboardFacePosition = false;

private:
    CameraDrawServices* m_Previous = nullptr;
};

class CameraRenderWorld : public CameraWorld
{
protected:
    void SetUp() override
    {
        m_Device = std::make_unique<ScopedMainRecordingDevice>();
        SetRenderTargetCaps(GetGraphicsCaps());
        CreateRenderSurfaceOwnerMap();
        GfxDevice& device = GetGfxDevice();
        RenderSurfaceBase* color = device.AllocRenderSurface(true);
        RenderSurfaceBase* depth = device.AllocRenderSurface(false);
        color->width = depth->width = 1024;
        color->height = depth->height = 768;
        color->backBuffer = depth->backBuffer = 1;
        device.SetBackBufferColorDepthSurface(color, depth);
        device.DeallocRenderSurface(color);
        device.DeallocRenderSurface(depth);
        SetCameraRenderTextures(&m_Textures);
        RenderTexture::SetActive(nullptr);
        Device().ClearCalls();
    }
    void TearDown() override
    {
        CameraWorld::TearDown();
        RenderTexture::SetActive(nullptr);
        // Temporaries a render returned stay pooled; free them while their device lives.
        GetRenderBufferManager().ReleaseAll();
        for (Object* object : m_Objects)
            DestroySingleObject(object);
        m_Objects.clear();
        SetCameraRenderTextures(nullptr);
        ReleaseRenderSurfaceOwnerMap();
        m_Device.reset();
        ResetGraphicsCaps();
    }
    GfxDeviceRecording& Device() { return m_Device->Get(); }
    RenderTexture* MakeRenderTexture(int32_t width, int32_t height, int32_t colorFormat = 0, int32_t samples = 1)
    {
        RenderTexture* texture = static_cast<RenderTexture*>(
            Object::Produce(TypeOf<RenderTexture>(), TypeOf<RenderTexture>(), 0, kMemTest, kCreateObjectDefault));
        m_Objects.push_back(texture);
        texture->SetWidth(width);
        texture->SetHeight(height);
        texture->SetColorFormat(colorFormat);
        texture->SetAntiAliasing(samples);
        return texture;
    }
    size_t CountCalls(const char* name) { return Device().CountCalls(name); }

    ScopedScreenSize m_Screen{1024, 768};
    RecordingDrawServices m_Draw;
    ShaderPassContext m_Context;

private:
    std::unique_ptr<ScopedMainRecordingDevice> m_Device;
    RenderTextureCameraTextures m_Textures;
    std::vector<Object*> m_Objects;
};
} // namespace cameratest
