#pragma once
// The blit and image filter tests' world: the shader object tests' recording device with a
// 1024 x 768 back buffer and every render-texture format, a script mapper that finds the test
// shaders by name, engine render textures, and game objects with cameras.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ShaderObjectTestSupport.h"
#include "camera/camera/CameraTestSupport.h"
#include "camera/imagefilters/Blit.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/recording/GfxDeviceRecording.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderPassContext.h"
#include "graphics/renderer/RenderBufferManager.h"
#include "graphics/rendertextures/RenderTargetTestSupport.h"
#include "graphics/rendertextures/RenderTexture.h"
#include "objects/managers/GameManager.h"
#include "shaders/material/Material.h"
#include "shaders/scriptmapper/ScriptMapper.h"
#include "shaders/shader/Shader.h"

namespace imagefiltertest
{
class ImageFilterWorld : public ShaderObjectTest
{
protected:
    explicit ImageFilterWorld(GfxDeviceRenderer renderer = kGfxRendererOpenGLES3x) : ShaderObjectTest(renderer)
    {
        // Property names tell the blit's and the GUI's properties apart.
        if (!IsPropertyNameRegistryCreated())
        {
            InitializePropertyNameRegistry();
            ownsPropertyNames = true;
        }
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.npotSupport = 2;
        caps.npotRenderTextureSupport = 2;
        caps.maxTextureSize = 16384;
        caps.maxRenderTextureSize = 4096;
        caps.hasDepthTexture = true;
        EnableEveryRenderTextureFormat(caps);
        // Four samples for every format with a depth buffer.
        caps.hasMultiSample = true;
        for (uint64_t& mask : caps.renderTextureSampleMasks)
            mask = 1u << 4;
        for (uint64_t& mask : caps.renderTextureSampleMasksSRGB)
            mask = 1u << 4;
        caps.depthSampleMasks[2] = 1u << 4;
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
        RenderTexture::SetActive(nullptr);
        MakeErrorShader();
        std::vector<Object*> materials;
        Object::FindObjectsOfType(TypeOf<Material>(), materials, false);
        for (Object* material : materials)
            materialsBefore.push_back(material->GetInstanceID());
        mapper = static_cast<ScriptMapper*>(
            Object::Produce(TypeOf<ScriptMapper>(), TypeOf<ScriptMapper>(), 0, kMemTest, kCreateObjectDefault));
        SetGameManagerByIndex(kScriptMapperIndex, mapper);
        ReleaseBlitMaterials();
        Device().ClearCalls();
    }
    ~ImageFilterWorld() override
    {
        ReleaseBlitMaterials();
        // The hidden materials the blits, the GUI, halos and flares made are kept for the run
        // by the engine; the test world destroys them with itself.
        std::vector<Object*> materials;
        Object::FindObjectsOfType(TypeOf<Material>(), materials, false);
        for (Object* material : materials)
            if (std::find(materialsBefore.begin(), materialsBefore.end(), material->GetInstanceID()) == materialsBefore.end())
                DestroySingleObject(material);
        RenderTexture::SetActive(nullptr);
        for (int32_t id : made)
            if (Object* o = InstanceIDToLoadedObject(id))
                DestroyObjectChecked(o);
        GetRenderBufferManager().ReleaseAll();
        SetGameManagerByIndex(kScriptMapperIndex, nullptr);
        DestroySingleObject(mapper);
        ReleaseRenderSurfaceOwnerMap();
        if (ownsPropertyNames)
            CleanupPropertyNameRegistry();
    }

    // A shader of one sub-shader with the number of passes, registered under its name.
    Shader* AddNamedShader(const char* name, int passCount, std::vector<SerializedProperty> properties = {})
    {
        SerializedShader source = MakeOneSubShaderSource(name, {});
        for (int i = 0; i < passCount; ++i)
            source.m_SubShaders[0].m_Passes.push_back(MakeTestPass("", "vs", "fs"));
        source.m_PropInfo.m_Props = std::move(properties);
        Shader* shader = MakeShader(name, source);
        mapper->AddShader(shader->GetInstanceID(), name);
        return shader;
    }
    void AddBlitShaders()
    {
        const SerializedProperty mainTex = MakeShaderProperty("_MainTex", 4);
        AddNamedShader("Hidden/BlitCopy", 1, {mainTex});
        AddNamedShader("Hidden/BlitCopyDepth", 1, {mainTex});
    }
    RenderTexture* MakeRenderTexture(int32_t width, int32_t height, int32_t colorFormat = 0)
    {
        RenderTexture* texture = static_cast<RenderTexture*>(
            Object::Produce(TypeOf<RenderTexture>(), TypeOf<RenderTexture>(), 0, kMemTest, kCreateObjectDefault));
        made.push_back(texture->GetInstanceID());
        texture->SetWidth(width);
        texture->SetHeight(height);
        texture->SetColorFormat(colorFormat);
        return texture;
    }
    GameObject* MakeObject(const char* name, std::vector<std::string> classes = {"Transform"})
    {
        GameObject* go = CreateGameObjectWithComponents(name, true, classes);
        made.push_back(go->GetInstanceID());
        return go;
    }
    // Material names of the passes set since the last clear, one per set pass.
    size_t Draws() { return Device().CountCalls("DynamicVBO::DrawChunk"); }

    bool ownsPropertyNames = false;
    std::vector<int32_t> materialsBefore;
    ScriptMapper* mapper = nullptr;
    ShaderPassContext context;
    std::vector<int32_t> made;
    cameratest::ScopedScreenSize screen{1024, 768};
};
} // namespace imagefiltertest
