/*
 * Wraps a caller's block of memory in the kit's texture interfaces by storing its layout; no texel
 * is touched here. A texture holds one updater, and its Release ends both.
 */
#include "lighting/gi/TolvaGPUTexture.h"

#include "gi/GeoCore.h"

TolvaGPUTextureUpdater::TolvaGPUTextureUpdater(int32_t outputFormat, int32_t rowPitch, void* destination, int32_t width,
                                               int32_t height, int32_t colorSpace, int32_t textureKind)
    : m_OutputFormat(outputFormat), m_RowPitch(rowPitch), m_Width(width), m_Height(height), m_Destination(destination),
      m_ColorSpace(colorSpace), m_TextureKind(textureKind)
{
}

TolvaGPUTextureUpdater* TolvaGPUTextureUpdater::Create(int32_t outputFormat, int32_t rowPitch, void* destination, int32_t width,
                                                       int32_t height, int32_t colorSpace, int32_t textureKind)
{
    return Geo::GeoNew<TolvaGPUTextureUpdater>(outputFormat, rowPitch, destination, width, height, colorSpace, textureKind);
}

void TolvaGPUTextureUpdater::Release()
{
    Geo::GeoDelete(this);
}

TolvaGPUTexture* TolvaGPUTexture::Create(Enlighten::IGpuTextureUpdater* updater)
{
    // Without an updater nothing is allocated, so callers must be ready for a null result.
    return updater != nullptr ? Geo::GeoNew<TolvaGPUTexture>(updater) : nullptr;
}

void TolvaGPUTexture::Release()
{
    // The updater goes first, because its pointer is stored in the object deleted below.
    if (m_Updater != nullptr)
        m_Updater->Release();
    m_Updater = nullptr;
    Geo::GeoDelete(this);
}
