/*
 * Keeps the state that every kind of texture shares and carries it to the graphics device. A
 * texture takes its device ID when constructed, sends its sampler state through ApplySettings, and
 * gets streamed pixels by a request that StartAsyncUpload queues and FinishAsyncUpload waits for.
 * The process-wide limits and the ID map are globals without locks; changing a limit through the
 * policy setters walks the loaded textures to reapply or reload them. Registering the class names
 * the functions that install and remove the services through which the device calls back into this
 * code.
 */
#include "graphics/textures/Texture.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <map>

#include "core/callbacks/GlobalCallbacks.h"
#include "core/logging/Log.h"
#include "files/persistent/PersistentManager.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceServices.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/null/GfxDeviceNull.h"
#include "gfx/shaderprops/ShaderPassContext.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"
#include "graphics/formats/TextureFormatQueries.h"
#include "graphics/procedural/ProceduralTexture.h"
#include "graphics/rendertextures/RenderTexture.h"
#include "graphics/textures/AsyncUploadManager.h"
#include "graphics/textures/BuiltinTextures.h"
#include "graphics/textures/GpuRequestQueue.h"
#include "graphics/textures/GraphicsPreloadServices.h"
#include "graphics/quality/QualitySettings.h"
#include "shaders/compute/ComputeShaderKernels.h"
#include "shaders/runtime/ShaderPassState.h"
#include "files/vfs/DirectoryUtility.h"
#include "graphics/image/PixelAccess.h"
#include "objects/transfer/ObjectTransfer.h"
#include "player/settings/PlayerSettings.h"
#include "objects/type/NoReferencesAttribute.h"

namespace
{
// Process-wide texture state (main thread only).
int32_t gMasterTextureLimit = 0;
// The start values equal what mode 1 sets, limits 1 to 16, so a first call asking for mode 1 can
// return early without leaving anything unset.
int32_t gAnisoMode = 1;
constexpr int32_t kForcedMinAniso = 9;
constexpr int32_t kForcedMaxAniso = 16;
int32_t gUserMinAniso = 1;
int32_t gUserMaxAniso = 16;
TextureReloadHooks gReloadHooks;

// The entries do not own their textures. MainThreadCleanup and the destructor take them out, so
// that a lookup does not return a deleted texture.
std::map<int32_t, Texture*>& TextureIDMap()
{
    static std::map<int32_t, Texture*> map;
    return map;
}

// Reload walks leave procedural textures out: their material regenerates or re-uploads them.
void ForEachLoadedTexture(void (*visit)(Texture&, void*), void* userData, bool skipProcedural = false)
{
    // These pointers serve only to collect IDs. A texture destroyed by an earlier visit no longer
    // resolves below and is passed over.
    std::vector<Object*> textures;
    Object::FindObjectsOfType(TypeOf<Texture>(), textures, true);
    std::vector<int32_t> ids;
    ids.reserve(textures.size());
    for (Object* object : textures)
        if (!skipProcedural || !object->Is<ProceduralTexture>())
            ids.push_back(object->GetInstanceID());
    // A reload may re-read objects: look each one up again by its ID.
    for (int32_t id : ids)
        if (Texture* texture = static_cast<Texture*>(InstanceIDToLoadedObject(id)))
            visit(*texture, userData);
}

// Both callers run this after their walk over the textures. The sprite hook takes no flags and
// runs for an unload alone as well.
void RunReloadHooks(bool unload, bool upload)
{
    if (gReloadHooks.reloadProceduralMaterials != nullptr)
        gReloadHooks.reloadProceduralMaterials(unload, upload);
    if (gReloadHooks.invalidateSpriteRenderData != nullptr)
        gReloadHooks.invalidateSpriteRenderData();
}

// The graphics library's part of device creation and destruction: textures, render textures,
// the quality level, and the shader side's device caches below it.
class TextureDeviceServices final : public GfxDeviceServices
{
public:
    // The leading :: selects the free function; without it the method would call itself without
    // end.
    void ReleaseShaderDeviceCaches() override { ::ReleaseShaderDeviceCaches(); }
    void ReloadAllTextures() override { Texture::ReloadAll(true, true, false); }
    TextureID GetDefaultTexture(int32_t dimension) override { return GetBuiltinDefaultTextureID(dimension); }
    BuiltinTexEnvValue GetDefaultTextureSlot(int32_t dimension, bool multisampled) override
    {
        return GetDefaultTextureIDByDimension(dimension, multisampled);
    }
    void AsyncResourceUpload(GfxDevice& device, int32_t timeSliceMs, int32_t bufferSizeMB, TextureID waitFor) override
    {
        GetAsyncUploadManager().AsyncResourceUpload(device, timeSliceMs, bufferSizeMB, waitFor);
    }
    void WaitOnAsyncUpload(GfxDevice& device, TextureID texture, void* request, uint32_t generation, int32_t bufferSizeMB) override
    {
        // The device interface carries the fence as an untyped pointer and a generation; the two
        // are joined again here.
        GetAsyncUploadManager().WaitOnAsyncUpload(device, texture,
                                                  AsyncUploadFence{static_cast<AsyncUploadRequest*>(request), generation}, bufferSizeMB);
    }
    // The map from device surfaces back to their render textures lives as long as the device.
    void CreateRenderTextureGlobalState() override { CreateRenderSurfaceOwnerMap(); }
    void ReleaseRenderTextureGlobalState() override { ReleaseRenderSurfaceOwnerMap(); }
    // After a lost context every render texture lets its surfaces go; each makes them again
    // when it is next used.
    void RefreshAllRenderTextures() override { RenderTexture::ReleaseAll(); }
    void CreateGpuRequestQueue() override { GpuRequestQueue::Create(); }
    bool HasGpuRequestQueue() override { return GpuRequestQueue::Get() != nullptr; }
    void ProcessGpuRequestQueue() override
    {
        if (GpuRequestQueue* queue = GpuRequestQueue::Get())
            queue->Process();
    }
    void ReleaseGpuRequestQueue() override { GpuRequestQueue::Release(); }
    int32_t GetVSyncCount() override
    {
        const QualitySettings* quality = GetQualitySettings();
        return quality != nullptr ? quality->GetCurrent().vSyncCount : 0;
    }
};
// The address of this object also marks ownership: installing and removing compare the current
// services with it.
TextureDeviceServices gTextureDeviceServices;
} // namespace

// __LINE__ is the line of this function, not the caller's, so the text and the instance ID have to
// tell entries apart.
void LogTextureMessage(const char* text, int32_t mode, int32_t instanceID) { LogMessage(text, 0, "", __LINE__, mode, instanceID); }

void LogTextureMessageFormat(int32_t mode, int32_t instanceID, const char* format, ...)
{
    // A longer message is cut to 511 characters, and vsnprintf still ends it with a null.
    char text[512];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    LogTextureMessage(text, mode, instanceID);
}

void SetTextureReloadHooks(const TextureReloadHooks& hooks) { gReloadHooks = hooks; }

const TextureReloadHooks& GetTextureReloadHooks() { return gReloadHooks; }

static GfxDevice* gTextureDevice = nullptr;

void SetTextureDevice(GfxDevice* device) { gTextureDevice = device; }

// A device set by hand comes first, then the engine's, then a null device. The answer can differ
// from one call to the next, so do not keep the reference across a device change.
GfxDevice& GetTextureDevice()
{
    if (gTextureDevice != nullptr)
        return *gTextureDevice;
    if (IsGfxDevice())
        return GetGfxDevice();
    // Made on first need and kept for the rest of the process, so a texture can take an ID before
    // any real device exists.
    static GfxDeviceNull* nullDevice = TOLVA_NEW(GfxDeviceNull, kMemGfxDevice)(kMemGfxDevice);
    return *nullDevice;
}

namespace
{
// The compute shaders' skip query over the texture-ID map.
bool IsTextureBindingSkipped(TextureID texture)
{
    // An ID without a map entry counts as not skipped.
    const Texture* owner = Texture::FindTextureByID(texture);
    return owner != nullptr && owner->IsBindingSkipped();
}
} // namespace

void InstallTextureDeviceServices()
{
    SetComputeTextureSkipQuery(&IsTextureBindingSkipped);
    // The comparison makes a repeated install leave the services as they are.
    if (&GetGfxDeviceServices() != &gTextureDeviceServices)
        SetGfxDeviceServices(&gTextureDeviceServices);
    InstallGraphicsPreloadServices();
    // The built-in textures are made and cleared by the render settings' class callbacks.
}

void RemoveTextureDeviceServices()
{
    // Services that other code has put in place since then stay installed.
    if (&GetGfxDeviceServices() == &gTextureDeviceServices)
        SetGfxDeviceServices(nullptr);
}

void CleanupTextureModule()
{
    // The skip query is withdrawn only while it is still the one from here, as with the device
    // services.
    if (GetComputeTextureSkipQuery() == &IsTextureBindingSkipped)
        SetComputeTextureSkipQuery(nullptr);
    RemoveGraphicsPreloadServices();
    RemoveTextureDeviceServices();
    // Clearing drops the pointers only; the textures themselves are not destroyed.
    TextureIDMap().clear();
}

// ---- Sampler settings ------------------------------------------------------------------------

void GLTextureSettings::CheckConsistency()
{
    // Brings each code into its valid range. The anisotropy level is not limited here but when it
    // is applied, because its limits can change at run time.
    m_FilterMode = std::clamp(m_FilterMode, 0, 2);
    m_WrapU = std::clamp(m_WrapU, 0, 3);
    m_WrapV = std::clamp(m_WrapV, 0, 3);
    m_WrapW = std::clamp(m_WrapW, 0, 3);
}

// All adjustments are made on params, not on the settings. The texture keeps what was asked for,
// and a later call under other limits starts again from those values.
void ApplyTextureSamplerSettings(const GLTextureSettings& settings, GfxDevice& device, TextureID texture, int32_t dimension,
                                 bool hasMipMap, int32_t colorSpace, int32_t shadowSamplingMode, bool isNPOT)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    GfxTextureParams params;
    params.wrapU = std::clamp(settings.m_WrapU, 0, 3);
    params.wrapV = std::clamp(settings.m_WrapV, 0, 3);
    params.wrapW = std::clamp(settings.m_WrapW, 0, 3);
    // Below support level 2, a 2D texture with a side that is no power of two is clamped on all
    // axes. As this comes before the mirror-once test, such a texture does not raise the warning
    // below.
    if (isNPOT && dimension == kTexDim2D && caps.npotSupport < 2)
        params.wrapU = params.wrapV = params.wrapW = kTexWrapClamp;
    if (!caps.hasMirrorOnce)
    {
        // The pointers let one loop rewrite the three axes, while the warning is given at most
        // once per call.
        int32_t* wraps[] = {&params.wrapU, &params.wrapV, &params.wrapW};
        if (params.wrapU == kTexWrapMirrorOnce || params.wrapV == kTexWrapMirrorOnce || params.wrapW == kTexWrapMirrorOnce)
            WarningString(kMirrorOnceUnsupportedWarning);
        for (int32_t* wrap : wraps)
            if (*wrap == kTexWrapMirrorOnce)
                *wrap = kTexWrapMirror;
    }
    params.filterMode = settings.m_FilterMode;
    // Trilinear filtering blends between mip levels, so with a single level it comes down to
    // bilinear.
    if (params.filterMode == kTexFilterTrilinear && !hasMipMap)
        params.filterMode = kTexFilterBilinear;
    int32_t aniso = 1;
    // Level 0 and nearest filtering keep anisotropy at 1 even when the limits force a higher
    // minimum. With limits 9 to 16, level 4 becomes 9 and level 20 becomes 16, but level 0 still
    // gives 1.
    if (settings.m_Aniso != 0 && settings.m_FilterMode != kTexFilterNearest)
    {
        int32_t minimum = 1, maximum = 16;
        Texture::GetAnisoLimits(minimum, maximum);
        // This stays defined for a minimum above the maximum, which SetAnisoLimits lets through
        // and std::clamp does not allow.
        aniso = settings.m_Aniso < minimum ? minimum : std::min(settings.m_Aniso, maximum);
    }
    params.dimension = dimension;
    params.anisoLevel = aniso;
    params.mipBias = settings.m_MipBias;
    params.hasMipMap = hasMipMap;
    params.colorSpace = colorSpace;
    params.shadowSamplingMode = shadowSamplingMode;
    device.SetTextureParams(texture, params);
}

// Unlike ApplyTextureSamplerSettings, this overwrites the caller's filter mode, and the earlier
// value is not kept. The half formats are tested as a range, which relies on their codes being
// consecutive.
void AdjustSettingsForTextureFormat(GLTextureSettings& settings, int32_t format)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const bool half = format >= kTexFormatRHalf && format <= kTexFormatRGBAHalf;
    const bool isFloat = format == kTexFormatARGBFloat || format == kTexFormatRFloat || format == kTexFormatRGFloat ||
                         format == kTexFormatRGBAFloat || format == kTexFormatRGBFloat;
    if ((half && !caps.hasHalfFloatFiltering) || (isFloat && !caps.hasFloatFiltering))
        settings.m_FilterMode = kTexFilterNearest;
}

// Depth has a capability of its own, apart from the half and float ones. Nearest filtering set
// here also keeps anisotropy at 1 when the settings are applied.
void AdjustSettingsForRenderTextureFormat(GLTextureSettings& settings, int32_t format)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if ((IsHalfRenderTextureFormat(format) && !caps.hasHalfFloatFiltering) ||
        (IsFloatRenderTextureFormat(format) && !caps.hasFloatFiltering) ||
        (format == kRTFormatDepth && !caps.hasDepthTextureFiltering))
        settings.m_FilterMode = kTexFilterNearest;
}

// ---- Texture ---------------------------------------------------------------------------------

void Texture::RegisterClass()
{
    // The texture module starts with the class: the device's texture reload comes here.
    ObjectClassDescription description{"Texture", "", kTextureClassID, true, false, &InstallTextureDeviceServices, nullptr,
                                       &CleanupTextureModule};
    MarkHoldsNoReferences(description);
    RegisterObjectClass<Texture>(description);
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(Texture)

template<class TransferFunction>
void Texture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_ForcedFallbackFormat, "m_ForcedFallbackFormat");
    transfer.Transfer(m_DownscaleFallback, "m_DownscaleFallback");
    // The bool takes a single byte, so the stream is aligned again before the fields of derived
    // classes. Sampler settings, colour space and stream data are not transferred at this level.
    transfer.Align();
}
TOLVA_INSTANTIATE_OBJECT_TRANSFER(Texture)

Texture::Texture(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode)
{
    // The ID is reserved here, but FindTextureByID does not know the texture until
    // TextureIDMapInsert is called for it.
    m_TexID = GetTextureDevice().AllocateTextureID();
}

// The entry is removed only when it points to this object, because TextureIDMapInsert keeps an
// earlier owner and that entry has to survive.
Texture::~Texture()
{
    // A texture deleted without its cleanup (never integrated) leaves no entry behind.
    if (m_TexID.IsValid() && FindTextureByID(m_TexID) == this)
        TextureIDMapRemove(m_TexID);
}

void Texture::MainThreadCleanup()
{
    // An upload still on its way would land under the texture ID freed below.
    if (HasPendingAsyncUpload())
        AsyncUploadManager::CancelRequest(GetAsyncUploadFence());
    m_AsyncUploadRequest = nullptr;
    if (m_TexID.IsValid())
    {
        TextureIDMapRemove(m_TexID);
        // The map and the default property sheet let go of the ID before the device frees it;
        // otherwise they could still refer to an ID that is given to a new texture.
        GetDefaultPassContext().properties.ClearTextureID(m_TexID);
        GetTextureDevice().FreeTextureID(m_TexID);
        // With an invalid ID, a second cleanup and the destructor skip their work on it.
        m_TexID = TextureID();
    }
    Super::MainThreadCleanup();
}

void Texture::CheckConsistency()
{
    Super::CheckConsistency();
    m_TextureSettings.CheckConsistency();
}

void Texture::Reset()
{
    Super::Reset();
    m_UsageMode = 0;
    m_ColorSpace = 0;
}

void Texture::SetName(const char* name)
{
    // GetName still returns the old name here, so the comparison has to come before the base class
    // stores the new one. A null name compares as an empty one.
    if (m_TexID.IsValid() && strcmp(name != nullptr ? name : "", GetName()) != 0)
        GetTextureDevice().SetTextureName(m_TexID, name);
    Super::SetName(name);
}

int32_t Texture::GetActiveTextureColorSpace() const { return GetActiveColorSpace() == 1 ? m_ColorSpace : 0; }

void Texture::ApplySettings()
{
    // One side is enough: 256 x 100 counts as non-power-of-two, 256 x 128 does not. The GPU size
    // is tested because a derived class may answer a size there that differs from its data.
    const bool isNPOT = !IsPowerOfTwoTextureSize(GetGPUWidth()) || !IsPowerOfTwoTextureSize(GetGPUHeight());
    ApplyTextureSamplerSettings(m_TextureSettings, GetTextureDevice(), GetTextureID(), GetDimension(), HasMipMap(),
                                GetActiveTextureColorSpace(), GetShadowSamplingMode(), isNPOT);
}

// The value is stored unclamped, and an unchanged one costs no device call. Changes made through
// GetSettingsForWriting bypass this and need an ApplySettings call of their own.
void Texture::SetFilterMode(int32_t mode)
{
    if (m_TextureSettings.m_FilterMode == mode)
        return;
    m_TextureSettings.m_FilterMode = mode;
    ApplySettings();
}

void Texture::SetAnisoLevel(int32_t level)
{
    if (m_TextureSettings.m_Aniso == level)
        return;
    m_TextureSettings.m_Aniso = level;
    ApplySettings();
}

void Texture::SetMipMapBias(float bias)
{
    if (m_TextureSettings.m_MipBias == bias)
        return;
    m_TextureSettings.m_MipBias = bias;
    ApplySettings();
}

void Texture::SetWrapMode(int32_t mode)
{
    // All three axes must match for the early return, so a texture with mixed modes is brought to
    // one mode even if one axis has it already.
    if (m_TextureSettings.m_WrapU == mode && m_TextureSettings.m_WrapV == mode && m_TextureSettings.m_WrapW == mode)
        return;
    m_TextureSettings.m_WrapU = m_TextureSettings.m_WrapV = m_TextureSettings.m_WrapW = mode;
    ApplySettings();
}

void Texture::SetStoredColorSpace(int32_t space)
{
    if (m_ColorSpace == space)
        return;
    m_ColorSpace = space;
    // Unless the active colour space is 1, the device is sent 0 whatever is stored; the new value
    // then counts only once the project renders in linear space.
    ApplySettings();
}

void Texture::SetUsageMode(int32_t usage)
{
    if (m_UsageMode == usage)
        return;
    m_UsageMode = usage;
    ApplySettings();
}

// The request takes the sampler settings and sizes as they are now, so a filter mode changed after
// queueing is not part of it.
bool Texture::StartAsyncUpload()
{
    if (m_StreamData.path.empty())
        return false;
    AsyncUploadManager& manager = GetAsyncUploadManager();
    AsyncUploadRequest* request = manager.AcquireRequest();
    request->texture = GetTextureID();
    request->name = GetName();
    request->path = PathToAbsolute(m_StreamData.path.c_str());
    request->fileOffset = m_StreamData.offset;
    request->dataSize = m_StreamData.size;
    request->width = GetDataWidth();
    request->height = GetDataHeight();
    request->mipCount = GetMipCount();
    request->dimension = GetDimension();
    request->usage = m_UsageMode;
    request->settings = m_TextureSettings;
    request->colorSpace = GetActiveTextureColorSpace();
    request->forcedFallbackFormat = m_ForcedFallbackFormat;
    request->downscaleFallback = m_DownscaleFallback;
    request->owner = this;
    // The derived class adds its fields last, when the common ones are already filled in. If it
    // refuses, the request goes back unqueued and the texture's fence stays as it was.
    if (!FillAsyncUploadRequest(*request))
    {
        manager.ReleaseRequest(request);
        return false;
    }
    // Requests are pooled and reused, so the pointer alone could later stand for another upload;
    // the generation tells the two apart.
    const AsyncUploadFence fence = manager.QueueRequest(request);
    m_AsyncUploadRequest = fence.request;
    m_AsyncUploadGeneration = fence.generation;
    return true;
}

bool Texture::HasPendingAsyncUpload() const
{
    return m_AsyncUploadRequest != nullptr && !AsyncUploadManager::IsDone(AsyncUploadFence{m_AsyncUploadRequest, m_AsyncUploadGeneration});
}

AsyncUploadFence Texture::GetAsyncUploadFence() const { return AsyncUploadFence{m_AsyncUploadRequest, m_AsyncUploadGeneration}; }

// False means only that there is no stream path. True does not prove that pixels arrived, since
// the branch that logs missing data returns true as well.
bool Texture::FinishAsyncUpload()
{
    if (m_StreamData.path.empty())
        return false;
    TextureIDMapInsert(GetTextureID(), this);
    // A threaded load started the upload already; a texture made or read any other way starts
    // its own here and waits for it below.
    if (m_AsyncUploadRequest == nullptr && !StartAsyncUpload())
    {
        LogMessage("No texture data available. Please mark the texture readable or don't instantiate it.", 0, "", __LINE__,
                   kLogError, GetInstanceID());
        return true;
    }
    // A request that is already done needs no wait. Without quality settings the buffer size falls
    // back to 4 MB.
    if (HasPendingAsyncUpload())
    {
        const QualitySettings* quality = GetQualitySettings();
        const int32_t bufferSize = quality != nullptr ? quality->GetCurrent().asyncUploadBufferSize : 4;
        GetTextureDevice().WaitOnAsyncUpload(GetTextureID(), m_AsyncUploadRequest, m_AsyncUploadGeneration, bufferSize);
    }
    // The pointer has to be cleared even though the upload is over: a later call would otherwise
    // take it for a started upload and skip StartAsyncUpload.
    m_AsyncUploadRequest = nullptr;
    m_AsyncUploadGeneration = 0;
    return true;
}

Vector4f Texture::GetShaderTexelSize() const
{
    float x = 1.0f, y = 1.0f;
    GetTexelSize(x, y);
    // The first two components are the texel size from the virtual GetTexelSize, the last two the
    // size on the GPU, which can differ from the data size.
    return Vector4f(x, y, float(GetGPUWidth()), float(GetGPUHeight()));
}

Vector4f Texture::GetShaderHDRDecodeValues(bool linearColorSpace) const
{
    // Decoded as linear only in a linear project and for a texture that holds sRGB colour.
    const TextureDecodeValues values = GetTextureDecodeValues(m_UsageMode, linearColorSpace && m_ColorSpace != 0);
    return Vector4f(values.x, values.y, values.z, values.w);
}

// This only asks whether the file has the object. TryReloadFromDisk also turns down readable
// textures, so true here does not promise a reload there.
bool Texture::CanReloadFromDisk() const
{
    if (!IsPersistent())
        return false;
    PathNamePersistentManager* manager = GetPersistentManagerPtr();
    return manager != nullptr && manager->IsObjectAvailable(GetInstanceID());
}

bool Texture::TryReloadFromDisk()
{
    // A readable texture is refused before the file is touched, which leaves its pixels in memory
    // as they are.
    if (IsReadable() || !IsPersistent())
        return false;
    PathNamePersistentManager* manager = GetPersistentManagerPtr();
    if (manager == nullptr)
        return false;
    // Reading the object again can overwrite sampler settings changed at run time, so they are
    // saved first, then put back and sent to the device.
    const GLTextureSettings kept = m_TextureSettings;
    if (!manager->ReloadFromDisk(this))
        return false;
    m_TextureSettings = kept;
    ApplySettings();
    return true;
}

// ---- Process-wide policies -------------------------------------------------------------------

void Texture::SetMasterTextureLimit(int32_t limit, bool reloadTextures)
{
    if (limit == gMasterTextureLimit)
        return;
    // Stored before the walk, so that textures asking for the limit while they reload get the new
    // value.
    gMasterTextureLimit = limit;
    if (reloadTextures)
    {
        ForEachLoadedTexture(
            [](Texture& texture, void*) {
                // A texture that cannot be reloaded keeps its device data, as nothing could bring
                // it back after an unload. ReloadAll makes no such test.
                if (texture.CanReload())
                {
                    texture.UnloadFromGfxDevice(false);
                    texture.ReloadToGfxDevice();
                }
            },
            nullptr, true);
    }
    // The hooks run even when reloadTextures is false, but not when the limit is unchanged.
    RunReloadHooks(true, true);
}

int32_t Texture::GetMasterTextureLimit() { return gMasterTextureLimit; }

void Texture::SetAnisotropicFilteringMode(int32_t mode, bool force)
{
    if (mode == gAnisoMode && !force)
        return;
    gAnisoMode = mode;
    // Mode 0 holds anisotropy at 1, mode 1 allows 1 to 16, and other values raise the minimum to
    // 9, so a texture asking for 2 gets 9.
    if (mode == 0)
        SetAnisoLimits(1, 1);
    else if (mode == 1)
        SetAnisoLimits(1, kForcedMaxAniso);
    else
        SetAnisoLimits(kForcedMinAniso, kForcedMaxAniso);
    // Procedural textures are included here, because only sampler parameters are sent and no
    // pixels need to be made again.
    ForEachLoadedTexture([](Texture& texture, void*) { texture.ApplySettings(); }, nullptr);
}

int32_t Texture::GetAnisotropicFilteringMode() { return gAnisoMode; }

// Limits out of range are reported but stored all the same. No texture is updated here; each picks
// up the limits at its next ApplySettings.
void Texture::SetAnisoLimits(int32_t minimum, int32_t maximum)
{
    gUserMinAniso = minimum;
    gUserMaxAniso = maximum;
    if (minimum < 1)
        ErrorString("gUserMinAniso < 1");
    if (maximum > 16)
        ErrorString("gUserMaxAniso > 16");
}

void Texture::GetAnisoLimits(int32_t& minimum, int32_t& maximum)
{
    minimum = gUserMinAniso;
    maximum = gUserMaxAniso;
}

void Texture::ReloadAll(bool unload, bool upload, bool forceUnloadAll)
{
    // Only a lambda without captures converts to the plain function pointer that the walk takes,
    // so the flags travel through userData. The walk ends before this local goes out of scope.
    struct Options
    {
        bool unload, upload, force;
    } options{unload, upload, forceUnloadAll};
    ForEachLoadedTexture(
        [](Texture& texture, void* userData) {
            const Options& o = *static_cast<const Options*>(userData);
            // The unload has to come before the upload, or it would throw away what was just sent.
            // With unload alone, the textures stay off the device until a later reload.
            if (o.unload)
                texture.UnloadFromGfxDevice(o.force);
            if (o.upload)
                texture.ReloadToGfxDevice();
        },
        &options, true);
    RunReloadHooks(unload, upload);
}

// ---- The texture-ID map ----------------------------------------------------------------------

Texture* Texture::FindTextureByID(TextureID texture)
{
    const auto& map = TextureIDMap();
    const auto found = map.find(texture.m_ID);
    return found != map.end() ? found->second : nullptr;
}

bool Texture::TextureIDMapInsert(TextureID texture, Texture* owner)
{
    // emplace does not replace an existing entry, whereas assigning through operator[] would hand
    // the ID to the new owner.
    return TextureIDMap().emplace(texture.m_ID, owner).second;
}

// Erasing an ID that is not mapped does nothing, so MainThreadCleanup need not know whether the
// texture was ever inserted.
void Texture::TextureIDMapRemove(TextureID texture) { TextureIDMap().erase(texture.m_ID); }

size_t Texture::GetTextureIDMapSize() { return TextureIDMap().size(); }
