#pragma once
// Where the kit writes a system's solved output: a texture object owning an updater, which
// tells the first texel of the output's rectangle, the row pitch and the texel format it holds.
// The kit owns what it is given and releases it through Release.
#include <cstdint>

namespace Enlighten
{
inline constexpr int32_t kOutputFormatRgba8 = 3;
inline constexpr int32_t kOutputFormatRgb9e5 = 11;

class IGpuTextureUpdater
{
public:
    virtual void Release() = 0;
    virtual ~IGpuTextureUpdater() = default;
    virtual void* GetTextureDataPointer() const = 0;
    virtual int32_t GetRowPitch() const = 0;
    virtual bool IsOutputFormatSupported(int32_t format) const = 0;
};

class IGpuTexture
{
public:
    virtual void Release() = 0;
    virtual ~IGpuTexture() = default;
    virtual IGpuTextureUpdater* GetTextureUpdater() const = 0;
};
} // namespace Enlighten
