#pragma once
// Where the kit writes one output of a GI system: a rectangle inside the CPU copy of an engine
// texture (often a region of a shared atlas). The adapters upload nothing; the GI runtime
// uploads the texture. Both are made through the kit's allocator and released by the kit.
#include <cstdint>

#include "gi/GpuTexture.h"

class TolvaGPUTextureUpdater : public Enlighten::IGpuTextureUpdater
{
public:
    // The destination is the rectangle's first texel; the row pitch that of the whole texture.
    static TolvaGPUTextureUpdater* Create(int32_t outputFormat, int32_t rowPitch, void* destination, int32_t width,
                                          int32_t height, int32_t colorSpace, int32_t textureKind);

    void Release() override;
    void* GetTextureDataPointer() const override { return m_Destination; }
    int32_t GetRowPitch() const override { return m_RowPitch; }
    bool IsOutputFormatSupported(int32_t format) const override { return format == m_OutputFormat; }

    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    int32_t GetColorSpace() const { return m_ColorSpace; }
    int32_t GetTextureKind() const { return m_TextureKind; }

    TolvaGPUTextureUpdater(int32_t outputFormat, int32_t rowPitch, void* destination, int32_t width, int32_t height,
                           int32_t colorSpace, int32_t textureKind);

private:
    int32_t m_OutputFormat;
    int32_t m_RowPitch;
    int32_t m_Width;
    int32_t m_Height;
    void* m_Destination;
    int32_t m_ColorSpace;
    int32_t m_TextureKind;
};

class TolvaGPUTexture : public Enlighten::IGpuTexture
{
public:
    // Null for a null updater; otherwise the texture owns it.
    static TolvaGPUTexture* Create(Enlighten::IGpuTextureUpdater* updater);

    // Releases the owned updater, then the texture.
    void Release() override;
    Enlighten::IGpuTextureUpdater* GetTextureUpdater() const override { return m_Updater; }

    explicit TolvaGPUTexture(Enlighten::IGpuTextureUpdater* updater) : m_Updater(updater) {}

private:
    Enlighten::IGpuTextureUpdater* m_Updater;
};
