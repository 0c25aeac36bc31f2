#pragma once
// What the analytics reports say about the device, the application and the GPU. The online
// library cannot see the graphics layer or the app shell, so the shell installs a provider
// that fills this record at start-up; without one the record holds the player's own answers
// (platform, device name and model, application version) and zeros.
#include <cstdint>
#include <string>
#include <vector>

#include "core/math/Vector3f.h"
#include "player/platform/PlatformInfo.h"

namespace TolvaEngine::Connect
{
// The bits of "gfx_tex", "gfx_rt" and "gfx_flags", one capability each, in this order.
enum GfxTextureCapabilityBit : uint32_t
{
    kGfxTex3D = 1u << 0,
    kGfxTexSRGB = 1u << 1,
    kGfxTexShadowCompare = 1u << 2,
    kGfxTexDepth = 1u << 3,
    kGfxTexAnisoFilter = 1u << 4,
    kGfxTexMipLevelBias = 1u << 5,
    kGfxTexHalfFloatFiltering = 1u << 6,
    kGfxTexFloatFiltering = 1u << 7,
    kGfxTexSparse = 1u << 8,
    kGfxTexArrays = 1u << 9,
};
enum GfxRenderTargetCapabilityBit : uint32_t
{
    kGfxRTMultiSample = 1u << 0,
    kGfxRTMultisampledRenderToTexture = 1u << 1,
    kGfxRTShadowCompare = 1u << 2,
    kGfxRTRenderTo3D = 1u << 3,
    kGfxRTStencilInDepthTexture = 1u << 4,
    kGfxRTRandomWrite = 1u << 5,
    kGfxRTMemoryless = 1u << 6,
};
enum GfxFeatureBit : uint32_t
{
    kGfxInstancing = 1u << 0,
    kGfxComputeShaders = 1u << 1,
    kGfxPerTargetBlend = 1u << 2,
    kGfxBlendMinMax = 1u << 3,
    kGfxAdvancedBlend = 1u << 4,
    kGfx32BitIndices = 1u << 5,
    kGfxTimerQuery = 1u << 6,
    kGfxTransformFeedback = 1u << 7,
    kGfxStereo = 1u << 8,
};
// The "sensors" bits every report starts from: bits 1 and 2 come from the platform's two
// device-capability queries, bit 7 is always set. The other bits are the device's own tests.
inline uint32_t DeviceCapabilitySensorBits()
{
    return (DeviceCapabilityQuery1() ? 1u << 1 : 0u) | (DeviceCapabilityQuery2() ? 1u << 2 : 0u) | (1u << 7);
}

// The two graphics bits of "flags": 0x1000000 instancing, 0x2000000 compute shaders.
inline constexpr uint32_t kDeviceFlagsAlways = 0x840u | 0xC0000000u;
inline constexpr uint32_t kDeviceFlagInstancing = 0x1000000u;
inline constexpr uint32_t kDeviceFlagCompute = 0x2000000u;

// The active VR device as the reports see it; every value in its absent form by default.
struct ConnectVRDevice
{
    std::string name;
    std::string model;
    float refreshRate = 0.0f;
    Vector3f playAreaDimension = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f trackedAreaDimension = Vector3f(0.0f, 0.0f, 0.0f);
    std::vector<Vector3f> playAreaGeometry;
    std::vector<Vector3f> trackedAreaGeometry;
    float renderScale = 0.0f;
    float aspectRatio = -1.0f;
    float fieldOfView = 0.0f;
    float userDeviceIPD = 0.0f;
    int32_t mirrorMode = -1;
};

struct ConnectDeviceFacts
{
    // os name and version joined by one space
    std::string osVersion;
    std::string appVersion;
    bool debugBuild = false;
    std::string buildGUID; // 32 hex digits, or empty
    std::string vendorIdentifier;
    std::vector<std::string> vrDevices;
    std::vector<std::string> buildTags;
    bool arPluginLoaded = false;
    std::string model;
    std::string deviceName;
    std::string cpu = "UNKNOWN";
    uint32_t cpuCount = 0;
    uint32_t ramMB = 0;
    uint32_t vramMB = 0;
    uint32_t screenWidth = 0;
    uint32_t screenHeight = 0;
    uint32_t dpi = 0;
    std::string language;
    uint32_t sensors = DeviceCapabilitySensorBits();
    uint32_t flags = kDeviceFlagsAlways;
    std::string appName;
    int32_t installMode = 0;
    std::string installStore;
    std::string appBuildVersion;
    int32_t gfxDeviceId = 0;
    int32_t gfxVendorId = 0;
    std::string gfxName;
    std::string gfxVendor;
    std::string gfxVersion;
    std::string gfxDriver;
    uint32_t gfxShaderLevel = 0;
    uint32_t gfxApi = 0;
    uint32_t gfxTex = 0;
    uint32_t gfxRT = 0;
    uint32_t gfxFlags = 0;
    int32_t maxTextureSize = 0;
    uint32_t copyTextureSupport = 0;
    int32_t maxCubemapSize = 0;
    int32_t renderTargetCount = 0;
    // Null without an active VR device.
    bool hasVRDevice = false;
    ConnectVRDevice vrDevice;
};

typedef void (*ConnectDeviceFactsProvider)(ConnectDeviceFacts& facts);
// Null restores the player-only provider. The provider runs on the main thread.
void SetConnectDeviceFactsProvider(ConnectDeviceFactsProvider provider);
ConnectDeviceFacts GetConnectDeviceFacts();
// The player's own answers, which every provider starts from.
void FillPlayerDeviceFacts(ConnectDeviceFacts& facts);
} // namespace TolvaEngine::Connect
