/*
 * Records what render textures ask of the graphics device and sets up the global state they need
 * to be created in a test. The device passes each surface request on to its base class and notes
 * the arguments with the result, so a test can compare them in the order they were made. The
 * fixture installs that device, the capabilities, the surface owner map and a back buffer before
 * the test body runs, and takes them away after destroying the textures. Textures come from the
 * fixture uncreated, so a test can still configure them before calling Create or binding them.
 */
#pragma once
// A texture test device that keeps each render surface it creates and each resolve, and a
// fixture with a render-texture capable device: 2048 maximum size, every format, masks of
// 1, 2 and 4 samples, depth textures and native shadow maps, mipmapped targets, and a
// 1024 x 768 back buffer.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "gfx/caps/GraphicsCaps.h"
#include "graphics/formats/TextureFormat.h"
#include "graphics/rendertextures/RenderTargetTestSupport.h"
#include "graphics/rendertextures/RenderTexture.h"
#include "graphics/textures/TextureTestDevice.h"

class RenderTextureTestDevice : public TextureTestDevice
{
public:
    // Filled by position in the two create methods below, so the order of the fields must match
    // those lists.
    struct Surface
    {
        bool color;
        TextureID texture;
        int32_t width, height, samples, depth, dimension, format;
        uint32_t flags;
        RenderSurfaceBase* surface;
    };
    std::vector<Surface> surfaces;
    // Source first, destination second, in the order the resolves were requested.
    std::vector<std::pair<RenderSurfaceBase*, RenderSurfaceBase*>> resolves;
    // Makes depth requests return null without leaving a record, while colour requests still
    // succeed. This lets a test fail a creation halfway through.
    bool failDepthSurfaces = false;

    RenderSurfaceBase* CreateRenderColorSurface(TextureID texture, int32_t width, int32_t height, int32_t samples, int32_t depth,
                                                TextureDimension dim, int32_t format, uint32_t flags) override
    {
        RenderSurfaceBase* s = TextureTestDevice::CreateRenderColorSurface(texture, width, height, samples, depth, dim, format, flags);
        surfaces.push_back({true, texture, width, height, samples, depth, dim, format, flags, s});
        return s;
    }
    RenderSurfaceBase* CreateRenderDepthSurface(TextureID texture, int32_t width, int32_t height, int32_t samples, int32_t depth,
                                                TextureDimension dim, int32_t format, uint32_t flags) override
    {
        if (failDepthSurfaces)
            return nullptr;
        RenderSurfaceBase* s = TextureTestDevice::CreateRenderDepthSurface(texture, width, height, samples, depth, dim, format, flags);
        surfaces.push_back({false, texture, width, height, samples, depth, dim, format, flags, s});
        return s;
    }
    void ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination) override
    {
        resolves.emplace_back(source, destination);
        TextureTestDevice::ResolveColorSurface(source, destination);
    }
    // Searches from the newest record back, so for a multisampled texture it finds the resolved
    // surface, not the samples. It returns null when there is no colour record, and the pointer is
    // valid only until the list is changed.
    const Surface* LastColor() const
    {
        for (auto it = surfaces.rbegin(); it != surfaces.rend(); ++it)
            if (it->color)
                return &*it;
        return nullptr;
    }
    const Surface* LastDepth() const
    {
        for (auto it = surfaces.rbegin(); it != surfaces.rend(); ++it)
            if (!it->color)
                return &*it;
        return nullptr;
    }
};

class RenderTextureFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        // Capabilities are global, so values left by an earlier test are dropped before the
        // fixture's own are set.
        ResetGraphicsCaps();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.npotSupport = 2;
        caps.npotRenderTextureSupport = 2;
        caps.maxTextureSize = 16384;
        caps.maxRenderTextureSize = 2048;
        caps.hasMultiSample = true;
        caps.hasDepthTexture = true;
        caps.hasShadowCompareRT = true;
        caps.hasMipMappedRenderTextures = true;
        caps.hasRenderToCubemap = true;
        caps.hasRenderToCubeDepth = true;
        EnableEveryRenderTextureFormat(caps);
        // The device and the owner map must be in place before any texture is created, because
        // creation asks the one for surfaces and registers them in the other.
        SetTextureDevice(&device);
        CreateRenderSurfaceOwnerMap();
        // Records of the device's own size: it copies that many bytes.
        RenderSurfaceBase* color = device.AllocRenderSurface(true);
        RenderSurfaceBase* depth = device.AllocRenderSurface(false);
        color->width = depth->width = 1024;
        color->height = depth->height = 768;
        device.SetBackBufferColorDepthSurface(color, depth);
        // The device works on its own copies by now, so both temporary records can be freed.
        device.DeallocRenderSurface(color);
        device.DeallocRenderSurface(depth);
    }
    void TearDown() override
    {
        // Textures go first, while the owner map and the device they release their surfaces
        // through still exist.
        for (Object* object : m_Objects)
            DestroySingleObject(object);
        m_Objects.clear();
        ReleaseRenderSurfaceOwnerMap();
        SetTextureDevice(nullptr);
        ResetGraphicsCaps();
    }
    // The texture is returned uncreated, because the setters refuse changes afterwards. The
    // fixture keeps ownership through m_Objects; a test that destroys one itself must also take it
    // off that list.
    RenderTexture* MakeRenderTexture(int32_t width = 256, int32_t height = 256)
    {
        RenderTexture* texture = static_cast<RenderTexture*>(
            Object::Produce(TypeOf<RenderTexture>(), TypeOf<RenderTexture>(), 0, kMemTest, kCreateObjectDefault));
        m_Objects.push_back(texture);
        texture->SetWidth(width);
        texture->SetHeight(height);
        return texture;
    }

    RenderTextureTestDevice device;
    std::vector<Object*> m_Objects;
};
