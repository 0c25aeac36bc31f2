/*
 * Fills the connect client's device facts from the platform, the screen and the graphics
 * capabilities, and keeps two small records of its own for the app shell.
 * InstallAnalyticsDeviceFacts hooks everything up: FillShellFacts becomes the provider and ends by
 * calling FillGraphics, while two callbacks refresh the session record and the graphics device's
 * name. Those two globals are written only by their callbacks and by RemoveAnalyticsDeviceFacts,
 * which undoes the installation and empties both, so the getters return blank values until the
 * next notices come.
 */
#include "shell/engine/AnalyticsDeviceFacts.h"

#include "gfx/caps/GraphicsCaps.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "core/callbacks/GlobalCallbacks.h"
#include "online/analytics/ConnectDeviceFacts.h"
#include "online/analytics/TolvaConnectClient.h"
#include "online/analytics/TolvaConnectService.h"
#include "player/platform/PlatformInfo.h"
#include "player/platform/ScreenManager.h"
#include "shell/device/DeviceInformation.h"
#include "shell/engine/PlatformGlue.h"
#include "shell/engine/PlatformServices.h"
#include "shell/engine/PlayerPrefs.h"
#include "shell/engine/SystemInformation.h"
#include "shell/engine/TouchPool.h"
#include "shell/sensors/MotionSensors.h"

using namespace TolvaEngine::Connect;

namespace
{
// A null pointer becomes an empty string here, because constructing std::string from null is
// undefined; the platform getters' results go through this overload or the next.
std::string Text(const char* text) { return text != nullptr ? text : ""; }
// The size is passed explicitly, so the copy does not stop at a zero byte inside the text.
std::string Text(const core::string& text) { return std::string(text.c_str(), text.size()); }

// Copies the plain capability values first, then folds the yes/no capabilities into bit masks. The
// masks are only added to with OR, so bits already set in the facts stay set.
void FillGraphics(ConnectDeviceFacts& facts)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    facts.vramMB = uint32_t(caps.videoMemoryMB);
    facts.gfxDeviceId = caps.deviceCode;
    facts.gfxVendorId = caps.vendorCode;
    facts.gfxName = Text(caps.deviceName);
    facts.gfxVendor = Text(caps.vendorName);
    facts.gfxVersion = Text(caps.versionText);
    facts.gfxDriver = Text(caps.driverText);
    // The renderer is asked for only when a device exists; without one the API is reported as 0.
    facts.gfxApi = IsGfxDevice() ? uint32_t(GetGfxDevice().GetRenderer()) : 0u;
    facts.maxTextureSize = caps.maxTextureSize;
    facts.copyTextureSupport = uint32_t(caps.copyTextureSupport);
    facts.maxCubemapSize = caps.maxCubeMapSize;
    facts.renderTargetCount = caps.maxRenderTargets;
    const bool instancing = caps.hasInstancing;
    const bool compute = (caps.featureFlags & kGfxFeatureCompute) != 0;

    // Each table pairs a capability with its bit, so a new capability needs only a new row.
    // Texture arrays have no flag of their own and count as supported from two slices up: a limit
    // of 1 leaves kGfxTexArrays clear.
    const std::pair<bool, uint32_t> tex[] = {
        {caps.has3DTextures, kGfxTex3D}, {caps.hasSRGB, kGfxTexSRGB}, {caps.hasShadowCompare, kGfxTexShadowCompare},
        {caps.hasDepthTexture, kGfxTexDepth}, {caps.hasAnisoFilter, kGfxTexAnisoFilter}, {caps.hasMipLevelBias, kGfxTexMipLevelBias},
        {caps.hasHalfFloatFiltering, kGfxTexHalfFloatFiltering}, {caps.hasFloatFiltering, kGfxTexFloatFiltering},
        {caps.hasSparseTextures, kGfxTexSparse}, {caps.maxTextureArraySlices > 1, kGfxTexArrays}};
    for (const auto& [has, bit] : tex)
        facts.gfxTex |= has ? bit : 0u;
    const std::pair<bool, uint32_t> rt[] = {
        {caps.hasMultiSample, kGfxRTMultiSample}, {caps.hasMultisampledRenderToTexture, kGfxRTMultisampledRenderToTexture},
        {caps.hasShadowCompareRT, kGfxRTShadowCompare}, {caps.hasRenderTo3D, kGfxRTRenderTo3D},
        {caps.hasStencilInDepthTexture, kGfxRTStencilInDepthTexture}, {caps.hasRandomWriteTargets, kGfxRTRandomWrite},
        {caps.hasMemorylessTargets, kGfxRTMemoryless}};
    for (const auto& [has, bit] : rt)
        facts.gfxRT |= has ? bit : 0u;
    const std::pair<bool, uint32_t> features[] = {
        {instancing, kGfxInstancing}, {compute, kGfxComputeShaders}, {caps.hasPerTargetBlend, kGfxPerTargetBlend},
        {caps.hasBlendMinMax, kGfxBlendMinMax}, {caps.hasAdvancedBlend, kGfxAdvancedBlend}, {caps.has32BitIndexBuffers, kGfx32BitIndices},
        {caps.hasTimerQuery, kGfxTimerQuery}, {caps.hasTransformFeedback, kGfxTransformFeedback}, {caps.hasStereoBuffers, kGfxStereo}};
    for (const auto& [has, bit] : features)
        facts.gfxFlags |= has ? bit : 0u;
    // Instancing and compute are reported twice, in gfxFlags above and in the general device flags
    // here; both come from the same two locals, so they cannot disagree.
    facts.flags |= (instancing ? kDeviceFlagInstancing : 0u) | (compute ? kDeviceFlagCompute : 0u);
}

void FillShellFacts(ConnectDeviceFacts& facts)
{
    facts.osVersion = Text(GetOperatingSystemDescription());
    // An empty version leaves whatever appVersion already holds instead of blanking it.
    const std::string version = Text(GetApplicationVersion());
    if (!version.empty())
        facts.appVersion = version;
    facts.appName = Text(GetApplicationIdentifier());
    facts.installStore = Text(GetInstallerName());
    facts.installMode = int32_t(GetInstallMode());
    facts.vendorIdentifier = Text(GetVendorIdentifier());
    facts.arPluginLoaded = IsARKitLoaded();
    facts.model = Text(TolvaDeviceModel());
    facts.deviceName = Text(TolvaDeviceName());
    facts.cpu = Text(GetArchitectureName());
    facts.cpuCount = uint32_t(GetDeviceProcessorCount());
    facts.ramMB = uint32_t(GetPhysicalMemoryMB());
    ScreenManager& screen = GetScreenManager();
    facts.screenWidth = uint32_t(screen.GetWidth());
    facts.screenHeight = uint32_t(screen.GetHeight());
    facts.dpi = uint32_t(screen.GetDPI());
    facts.language = Text(SystemLanguageToCode(int32_t(GetSystemLanguage())));
    // This assignment replaces the whole mask, so it has to come before the tests below, which add
    // single bits. A gyro, a heading and an iPhone, for example, add 1 + 8 + 32 = 41 to the
    // capability bits.
    facts.sensors = DeviceCapabilitySensorBits();
    if (TolvaIsGyroAvailableForEngine())
        facts.sensors |= 1u << 0;
    if (TolvaLocationHeadingAvailable())
        facts.sensors |= 1u << 3;
    if (IsMultipleTouchEnabled())
        facts.sensors |= 1u << 4;
    if (IsIPhone())
        facts.sensors |= 1u << 5;
    if (GetDeviceConstantQueryTrue())
        facts.sensors |= 1u << 6;
    FillGraphics(facts);
}
ShellSessionRecord gSessionRecord;
std::string gGraphicsDeviceName;

// Keeps a copy of the name, so the getter does not depend on the capability record later.
void KeepGraphicsDeviceName() { gGraphicsDeviceName = Text(GetGraphicsCaps().deviceName); }

// Takes the session ID from the notice itself and the three identifiers from the client's header
// at that moment. Without a client it returns before the first write, so the previous record stays
// whole rather than mixing a new session with old identifiers.
void KeepSessionRecord(int32_t, uint64_t sessionId, uint64_t)
{
    const TolvaConnectClient* client = GetTolvaConnectClient();
    if (client == nullptr)
        return;
    const ConnectHeader& header = client->GetHeader();
    gSessionRecord.userId = header.userid;
    gSessionRecord.deviceId = header.deviceid;
    gSessionRecord.buildGUID = header.buildGUID;
    gSessionRecord.sessionId = sessionId;
}
} // namespace

const ShellSessionRecord& GetShellSessionRecord() { return gSessionRecord; }
// The pointer belongs to the global string: a later capabilities notice or the removal changes
// that string, so callers should copy the text if they need it longer.
const char* GetShellGraphicsDeviceName() { return gGraphicsDeviceName.c_str(); }

// The IsRegistered checks let this run again without adding a callback twice, which would
// otherwise run it twice for each notice.
void InstallAnalyticsDeviceFacts()
{
    SetConnectDeviceFactsProvider(&FillShellFacts);
    InstallFetchAdvertisingIdentifier();
    CallbackArrayWithArg<bool>& deleteAll = PlayerPrefsDeleteAllCallbacks();
    if (!deleteAll.IsRegistered(&TolvaConnectService::OnPreferencesDeleteAll))
        deleteAll.Register(&TolvaConnectService::OnPreferencesDeleteAll);
    auto& sessionStates = GlobalCallbacks::Get().analyticsSessionStateChanged;
    if (!sessionStates.IsRegistered(&KeepSessionRecord))
        sessionStates.Register(&KeepSessionRecord);
    CallbackArray& capsReady = GlobalCallbacks::Get().graphicsCapsInitialized;
    if (!capsReady.IsRegistered(&KeepGraphicsDeviceName))
        capsReady.Register(&KeepGraphicsDeviceName);
}

// The callbacks are unregistered before the records are cleared, so the cleared values are not
// filled again by a notice that comes after the removal.
void RemoveAnalyticsDeviceFacts()
{
    SetConnectDeviceFactsProvider(nullptr);
    RemoveFetchAdvertisingIdentifier();
    PlayerPrefsDeleteAllCallbacks().Unregister(&TolvaConnectService::OnPreferencesDeleteAll);
    GlobalCallbacks::Get().analyticsSessionStateChanged.Unregister(&KeepSessionRecord);
    GlobalCallbacks::Get().graphicsCapsInitialized.Unregister(&KeepGraphicsDeviceName);
    gSessionRecord = ShellSessionRecord();
    gGraphicsDeviceName.clear();
}
