#pragma once
// A texture's sampler settings ("GLTextureSettings") and the one routine that turns them
// into the device's sampler state.
#include <cstdint>

#include "gfx/device/GfxDeviceTypes.h"
#include "serialize/transfer/SerializedValueTypes.h"

class GfxDevice;

// Filter modes and wrap modes as stored.
enum TextureFilterMode : int32_t
{
    kTexFilterNearest = 0,
    kTexFilterBilinear = 1,
    kTexFilterTrilinear = 2,
};
enum TextureWrapMode : int32_t
{
    kTexWrapRepeat = 0,
    kTexWrapClamp = 1,
    kTexWrapMirror = 2,
    kTexWrapMirrorOnce = 3,
};

struct GLTextureSettings
{
    int32_t m_FilterMode = kTexFilterBilinear;
    int32_t m_Aniso = 1;
    float m_MipBias = 0.0f;
    int32_t m_WrapU = kTexWrapRepeat;
    int32_t m_WrapV = kTexWrapRepeat;
    int32_t m_WrapW = kTexWrapRepeat;

    void Reset() { *this = GLTextureSettings(); }
    // Filter clamped to 0..2, wraps to 0..3.
    void CheckConsistency();
    bool operator==(const GLTextureSettings&) const = default;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_FilterMode, "m_FilterMode");
        transfer.Transfer(m_Aniso, "m_Aniso");
        transfer.Transfer(m_MipBias, "m_MipBias");
        if constexpr (TransferFunction::kIsConverting && TransferFunction::kIsReading)
        {
            if (transfer.IsVersionSmallerOrEqual(1))
            {
                // Older data holds one wrap mode for every axis.
                int32_t wrap = m_WrapU;
                transfer.Transfer(wrap, "m_WrapMode");
                if (transfer.DidReadLastTransfer())
                    m_WrapU = m_WrapV = m_WrapW = wrap;
                return;
            }
        }
        transfer.Transfer(m_WrapU, "m_WrapU");
        transfer.Transfer(m_WrapV, "m_WrapV");
        transfer.Transfer(m_WrapW, "m_WrapW");
    }
};

template<>
struct SerializeTraits<GLTextureSettings> : SerializeTraitsRecord<GLTextureSettings>
{
    static const char* GetTypeString() { return "GLTextureSettings"; }
    template<class TransferFunction>
    static void Transfer(GLTextureSettings& settings, TransferFunction& transfer)
    {
        settings.Transfer(transfer);
    }
};

inline constexpr char kMirrorOnceUnsupportedWarning[] =
    "Using mirror once texture wrap mode which is not supported by the platform. Using mirror wrap mode instead, check "
    "SystemInfo.supportsTextureWrapMirrorOnce before using.\n";

// Hands the device the sampler record for one texture ID: wraps clamped (and forced to clamp
// for NPOT 2D textures without full NPOT support, mirror-once degraded to mirror where the
// device lacks it), trilinear without mips as bilinear, anisotropy within the user limits.
void ApplyTextureSamplerSettings(const GLTextureSettings& settings, GfxDevice& device, TextureID texture, int32_t dimension,
                                 bool hasMipMap, int32_t colorSpace, int32_t shadowSamplingMode, bool isNPOT);

// Point filtering for the half and float texture formats the device cannot filter.
void AdjustSettingsForTextureFormat(GLTextureSettings& settings, int32_t format);
// The same for render texture formats: half, float and depth colour formats.
void AdjustSettingsForRenderTextureFormat(GLTextureSettings& settings, int32_t format);
