#pragma once
// RenderTexture (class ID 84): the texture the GPU renders into. It keeps a descriptor,
// creates its device surfaces on demand, refuses descriptor changes while they exist and
// releases them again; and it makes render textures (or the back buffer) the active render
// targets, resolving multisampled ones that stop being targets. Main thread only.
#include <cstdint>
#include <list>

#include "graphics/rendertextures/RenderTextureDesc.h"
#include "graphics/textures/Texture.h"

inline constexpr int32_t kRenderTextureClassID = 84;

class ShaderPropertySheet;
struct ShaderTexturePropertyName;

class RenderTexture : public Texture
{
    TOLVA_DECLARE_OBJECT_CLASS(RenderTexture, Texture)
public:
    RenderTexture(MemLabelId label, ObjectCreationMode mode);
    ~RenderTexture() override;

    // Object
    void MainThreadCleanup() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    int64_t GetMemoryFootprint() const override { return GetRuntimeMemorySize(); }

    // Texture
    void ApplySettings() override;
    int32_t GetShadowSamplingMode() const override { return m_Desc.shadowSamplingMode; }
    bool IsDepthTexture() const override;
    bool IsColorMemoryless() const override { return (m_Desc.memorylessMode & kRTMemorylessColor) != 0; }
    bool IsBindMS() const override { return m_Desc.bindMS != 0; }
    int32_t GetDataWidth() const override { return m_Desc.width; }
    int32_t GetDataHeight() const override { return m_Desc.height; }
    int32_t GetImageCount() const override;
    int32_t GetDimension() const override { return m_Desc.dimension; }
    int32_t GetBindingUsage() const override { return m_Desc.usage; }
    bool IsReadable() const override { return true; }
    void UnloadFromGfxDevice(bool) override {}
    void ReloadToGfxDevice() override {}
    bool IsDepthBoundAsMS() const { return m_DepthBoundAsMS; }

    // ShaderTextureSource: a sheet binds the texture's ID as multisampled when it was bound
    // multisampled (bind-MS with samples), so the sampler check can refuse a plain sampler; a texture
    // whose colour is memoryless has no pixels to sample and is bound as no texture.
    bool IsShaderTextureMultisampled() const override { return m_TextureIsMultisampled; }
    bool IsShaderTextureUnsampleable() const override { return IsColorMemoryless(); }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Creates the surfaces; true when they exist (also when they already did).
    bool Create();
    // Releases the surfaces; warns when the texture is still bound as a target.
    void Release();
    bool IsCreated() const { return m_ColorSurface != nullptr || m_DepthSurface != nullptr; }
    // The back buffer becomes active and every render texture is released.
    static void ReleaseAll();

    // Setters: each refuses a change (with its message) while the texture is created.
    void SetWidth(int32_t width);
    void SetHeight(int32_t height);
    void SetAntiAliasing(int32_t samples);
    void SetVolumeDepth(int32_t depth);
    void SetBindMS(bool bind);
    void SetColorFormat(int32_t format);
    void SetDepthFormat(int32_t format);
    void SetDimension(int32_t dimension);
    void SetShadowSamplingMode(int32_t mode);
    void SetMipMap(bool mipMap);
    void SetGenerateMips(bool generate);
    void SetSRGB(bool sRGB);
    void SetUseDynamicScale(bool scale);
    void SetRenderTextureDesc(const RenderTextureDesc& desc);
    // The deferred-creation flag alone; allowed on a created texture (the pool sets it per request).
    void SetCreationDeferred(bool deferred)
    {
        m_Desc.flags = deferred ? (m_Desc.flags | kRTCreateDeferred) : (m_Desc.flags & ~uint32_t(kRTCreateDeferred));
    }
    const RenderTextureDesc& GetDesc() const { return m_Desc; }
    int32_t GetWidth() const { return m_Desc.width; }
    int32_t GetHeight() const { return m_Desc.height; }
    int32_t GetAntiAliasing() const { return m_Desc.antiAliasing; }
    int32_t GetColorFormat() const { return m_Desc.colorFormat; }
    int32_t GetDepthFormat() const { return m_Desc.depthFormat; }
    int32_t GetScaledWidth() const;
    int32_t GetScaledHeight() const;
    // EstimateRenderTextureMemorySize x antiAliasing.
    int64_t GetRuntimeMemorySize() const;
    bool UsesSRGBReadWrite() const;
    TextureID GetSecondaryTextureID() const { return m_SecondaryTexID; }
    bool HasSecondaryTexture() const { return m_HasSecondaryTexture; }

    RenderSurfaceBase* GetColorSurface() const { return m_ColorSurface; }
    RenderSurfaceBase* GetResolvedColorSurface() const { return m_ResolvedColorSurface; }
    RenderSurfaceBase* GetDepthSurface() const { return m_DepthSurface; }

    // ---- Active render targets
    // Makes the texture (created first; null or uncreatable: the back buffer) the active target.
    // The mip level counts only when the texture has mips. Flags: 0x1 keep the viewport,
    // 0x2 also resolve targets that stay bound, 0x4 / 0x8 colour / depth load action 2,
    // 0x20 no automatic resolve.
    static bool SetActive(RenderTexture* texture, int32_t mipLevel = 0, int32_t face = -1, int32_t slice = 0,
                          uint32_t flags = 0);
    // Multiple render targets; a null surface stands for the back buffer's; textures[0] is the
    // render texture behind the first colour surface (null for the back buffer).
    static bool SetActiveSurfaces(int32_t count, RenderSurfaceBase* const* colors, RenderSurfaceBase* depth,
                                  RenderTexture* const* textures, int32_t mipLevel, int32_t face, int32_t slice,
                                  uint32_t flags);
    // The owner of the device's active colour surface (its depth surface when that colour
    // surface is null); null for the back buffer.
    static RenderTexture* GetActive(int32_t index = 0);
    void ResolveAntiAliasedSurface();
    void DiscardContents();
    void DiscardContents(bool color, bool depth);
    void GenerateMips();
    // Copies the current render target's rectangle into the texture.
    static void GrabPixels(RenderTexture* texture, int32_t x, int32_t y, int32_t width, int32_t height);
    bool NeedsVerticalFlip() const;
    static void CorrectVerticalTexelSize(RenderTexture* texture, bool upright);
    // The pool's notifications: mask 0x2 colour, 0x4 resolved colour, 0x8 / 0x10 depth.
    static void NotifySurfacesTaken(RenderTexture* texture, uint32_t mask, int32_t a, int32_t b, int32_t c, float value);
    static void NotifySurfacesReturned(RenderTexture* texture, int32_t value);

private:
    void DestroySurfaces();
    bool FailCreate(const char* message);
    void UpdateTexelSizeAndMipCount(bool mipMap);
    bool RefuseWhenCreated(const char* message) const;
    bool IsDepthOnlyOnDevice() const;
    void LinkIntoGlobalList();
    void UnlinkFromGlobalList();

    RenderTextureDesc m_Desc;
    TextureID m_SecondaryTexID;
    RenderSurfaceBase* m_ColorSurface = nullptr;
    RenderSurfaceBase* m_ResolvedColorSurface = nullptr;
    RenderSurfaceBase* m_DepthSurface = nullptr;
    int64_t m_CountedMemory = 0;
    bool m_Linked = false;
    std::list<RenderTexture*>::iterator m_ListNode;
    bool m_HasSecondaryTexture = false;
    bool m_DepthBoundAsMS = false;
    // The texture ID was given, bound as multisampled, to a surface of two or more samples at
    // the last Create.
    bool m_TextureIsMultisampled = false;
};

// width x height x colour bytes (0 for a depth-only texture), times the layers or six faces,
// plus a third for mips the device supports, plus the depth buffer's bytes.
int64_t EstimateRenderTextureMemorySize(int32_t width, int32_t height, int32_t volumeDepth, int32_t colorFormat,
                                        int32_t depthFormat, int32_t dimension, bool mipMap);

// The device-side map from surfaces back to their render texture: made and dropped with the
// device's render-texture state.
void CreateRenderSurfaceOwnerMap();
void ReleaseRenderSurfaceOwnerMap();
RenderTexture* FindRenderTextureBySurface(const RenderSurfaceBase* surface);
void RegisterRenderSurfaceOwner(const RenderSurfaceBase* surface, RenderTexture* texture);
void UnregisterRenderSurfaceOwner(const RenderSurfaceBase* surface);

// Bytes the created render textures take, and how often the current target was grabbed.
int64_t GetRenderTextureMemoryBytes();
uint64_t GetRenderTextureGrabCount();

// The grab pass's clamp of a rectangle to the texture's size (negative origins shrink it).
void ClampGrabRect(const RenderTexture* texture, int32_t& x, int32_t& y, int32_t& width, int32_t& height);
// Grab into a texture through its surfaces (counted like GrabPixels).
void GrabIntoRenderTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth, int32_t x, int32_t y, int32_t width,
                           int32_t height);
// Binds the texture to a texture property with scale (1, 1) and offset (0, 0).
void SetRenderTextureProperty(RenderTexture* texture, ShaderTexturePropertyName& name, ShaderPropertySheet& sheet);

// The object as a render texture; null for none or another kind of object.
RenderTexture* AsRenderTexture(Object* object);

// The player's texture services (the back buffer as active target) and the device's
// render-texture state, installed together.
void InstallRenderTextureServices();
void RemoveRenderTextureServices();
