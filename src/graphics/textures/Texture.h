#pragma once
// Texture (class ID 27, abstract): the base of every texture asset. It owns one GPU texture
// identity, its sampler settings, the colour space of its data and where its bytes live when
// they are kept in a resource file; and it holds the process-wide texture policies: the
// master texture limit, the anisotropic filtering mode and limits, and the map from texture
// IDs back to textures.
#include <cstdint>
#include <vector>

#include "gfx/device/RenderSurface.h"
#include "gfx/shaderprops/ShaderTextureSource.h"
#include "graphics/textures/TextureSettings.h"
#include "objects/base/NamedObject.h"

inline constexpr int32_t kTextureClassID = 27;

// Calls up into the subsystems that cache texture contents of their own (procedural
// materials, sprites) after textures were reloaded. Their issues install them; until then
// there is nothing to rebuild.
struct TextureReloadHooks
{
    void (*reloadProceduralMaterials)(bool unload, bool upload) = nullptr;
    void (*invalidateSpriteRenderData)() = nullptr;
};
void SetTextureReloadHooks(const TextureReloadHooks& hooks);
const TextureReloadHooks& GetTextureReloadHooks();

struct AsyncUploadRequest;
struct AsyncUploadFence;

class Texture : public NamedObject, public ShaderTextureSource
{
    TOLVA_DECLARE_OBJECT_CLASS(Texture, NamedObject)
public:
    Texture(MemLabelId label, ObjectCreationMode mode);
    ~Texture() override;

    // Object
    void MainThreadCleanup() override;
    void CheckConsistency() override;
    void Reset() override;
    void SetName(const char* name) override;
    bool SkipReferenceScan() const override { return true; }

    // Texture operations, in slot order.
    virtual void ApplySettings();
    virtual TextureID GetTextureID() const { return m_TexID; }
    virtual int32_t GetGPUWidth() const { return GetDataWidth(); }
    virtual int32_t GetGPUHeight() const { return GetDataHeight(); }
    virtual void GetTexelSize(float& x, float& y) const
    {
        x = m_TexelSizeX;
        y = m_TexelSizeY;
    }
    virtual bool HasMipMap() const { return m_MipCount > 1; }
    virtual int32_t GetMipCount() const { return m_MipCount; }
    virtual int32_t GetShadowSamplingMode() const { return 2; }
    virtual bool IsDepthTexture() const { return false; }
    virtual bool CanUseNPOTSize() const { return false; }
    virtual bool CanReload() const { return true; }
    virtual bool IsColorMemoryless() const { return false; }
    virtual bool IsBindMS() const { return false; }
    // What the concrete textures add.
    virtual int32_t GetDataWidth() const = 0;
    virtual int32_t GetDataHeight() const = 0;
    virtual int32_t GetImageCount() const = 0;
    virtual int32_t GetDimension() const = 0;
    // The value that follows the dimension: 0 for plain textures; render textures answer their
    // usage code. A property sheet keeps it beside a bound texture's ID, and compute kernels
    // leave textures that answer non-zero out of their bindings.
    virtual int32_t GetBindingUsage() const { return 0; }
    bool IsBindingSkipped() const { return GetBindingUsage() != 0; }
    virtual bool FinishAsyncUpload();
    // The class's own fields of an asynchronous upload request; false when the texture cannot
    // stream (the request is then not queued).
    virtual bool FillAsyncUploadRequest(AsyncUploadRequest&) { return false; }
    virtual bool IsReadable() const = 0;
    virtual void UnloadFromGfxDevice(bool forceUnloadAll) = 0;
    virtual void ReloadToGfxDevice() = 0;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The asynchronous upload start after a threaded load: a texture whose pixels are in a
    // resource file queues a request for them and keeps its fence. True when queued.
    bool StartAsyncUpload();
    // Whether a queued request is still outstanding.
    bool HasPendingAsyncUpload() const;
    // The fence of the request last queued (no request when none was).
    AsyncUploadFence GetAsyncUploadFence() const;

    // Sampler settings: each setter applies only when the value changed.
    const GLTextureSettings& GetSettings() const { return m_TextureSettings; }
    GLTextureSettings& GetSettingsForWriting() { return m_TextureSettings; }
    void SetFilterMode(int32_t mode);
    void SetAnisoLevel(int32_t level);
    void SetMipMapBias(float bias);
    void SetWrapMode(int32_t mode);
    void SetStoredColorSpace(int32_t space);
    void SetStoredColorSpaceNoApply(int32_t space) { m_ColorSpace = space; }
    int32_t GetStoredColorSpace() const { return m_ColorSpace; }
    // The colour space handed to the device: the stored one when the project renders in
    // linear space, else 0.
    int32_t GetActiveTextureColorSpace() const;
    void SetUsageMode(int32_t usage);
    int32_t GetUsageMode() const { return m_UsageMode; }
    const StreamingInfo& GetStreamData() const { return m_StreamData; }
    void SetStreamData(const StreamingInfo& info) { m_StreamData = info; }

    // Process-wide policies.
    static void SetMasterTextureLimit(int32_t limit, bool reloadTextures = true);
    static int32_t GetMasterTextureLimit();
    static void SetAnisotropicFilteringMode(int32_t mode, bool force = false);
    static int32_t GetAnisotropicFilteringMode();
    static void SetAnisoLimits(int32_t minimum, int32_t maximum);
    static void GetAnisoLimits(int32_t& minimum, int32_t& maximum);
    static void ReloadAll(bool unload, bool upload, bool forceUnloadAll);

    // The texture-ID map.
    static Texture* FindTextureByID(TextureID texture);
    // Inserts unless the ID is already mapped (the existing entry stays); true when added.
    static bool TextureIDMapInsert(TextureID texture, Texture* owner);
    static void TextureIDMapRemove(TextureID texture);
    static size_t GetTextureIDMapSize();

    // ShaderTextureSource
    TextureID GetShaderTextureID() const override { return GetTextureID(); }
    int32_t GetShaderTextureDimension() const override { return GetDimension(); }
    int32_t GetShaderTextureSecondValue() const override { return GetBindingUsage(); }
    Vector4f GetShaderTexelSize() const override;
    Vector4f GetShaderHDRDecodeValues(bool linearColorSpace) const override;

protected:
    // The reload from the texture's serialized file that a reload to the device starts with:
    // true when the object was re-read (its sampler settings kept and applied).
    bool TryReloadFromDisk();
    // Whether a texture without data in memory can come back from its file.
    bool CanReloadFromDisk() const;

    GLTextureSettings m_TextureSettings;
    TextureID m_TexID;
    int32_t m_UsageMode = 0;
    int32_t m_ColorSpace = 0;
    int32_t m_ForcedFallbackFormat = 4;
    bool m_DownscaleFallback = false;
    float m_TexelSizeX = 1.0f;
    float m_TexelSizeY = 1.0f;
    int32_t m_MipCount = 1;
    StreamingInfo m_StreamData;
    // The queued asynchronous upload and its fence generation; null and 0 when none.
    AsyncUploadRequest* m_AsyncUploadRequest = nullptr;
    uint32_t m_AsyncUploadGeneration = 0;
};

// Whether a size is a power of two (0 is not).
inline bool IsPowerOfTwoTextureSize(int32_t value) { return value > 0 && (value & (value - 1)) == 0; }
// An engine log entry about one texture.
void LogTextureMessage(const char* text, int32_t mode, int32_t instanceID);
// The same with a printf-style text.
void LogTextureMessageFormat(int32_t mode, int32_t instanceID, const char* format, ...) __attribute__((format(printf, 3, 4)));

// The device the textures talk to: the engine's device unless one was set.
GfxDevice& GetTextureDevice();
// Null goes back to the engine's device.
void SetTextureDevice(GfxDevice* device);

// The device's "reload every texture" request goes to the textures from here on, and the
// loading code's questions about uploads and procedural materials to the graphics library.
void InstallTextureDeviceServices();
void RemoveTextureDeviceServices();
// Shutdown of the texture module: the services go and the texture-ID map is emptied.
void CleanupTextureModule();
