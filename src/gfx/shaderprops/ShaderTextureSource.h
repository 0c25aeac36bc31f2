#pragma once
// What a property sheet reads of a texture it binds: its device ID, dimension, sizes and HDR
// decode values. Textures live above the shader layer and implement this, so sheets (and
// the shader code above them) reach textures without depending on their library.
#include <cstdint>

#include "core/math/Vector4f.h"
#include "gfx/device/GfxDeviceTypes.h"

class ShaderTextureSource
{
public:
    virtual TextureID GetShaderTextureID() const = 0;
    // Dimension code: 2 2D, 3 3D, 4 cubemap, 5 texture array, 6 cubemap array.
    virtual int32_t GetShaderTextureDimension() const = 0;
    // A second value the sheet keeps next to the ID: 0 for all but render textures, which
    // report their usage code.
    virtual int32_t GetShaderTextureSecondValue() const { return 0; }
    virtual bool IsShaderTextureMultisampled() const { return false; }
    // True while the texture must not be sampled (a render texture being rendered into);
    // the sheet then binds no texture.
    virtual bool IsShaderTextureUnsampleable() const { return false; }
    // Texel size x, y (1/width, 1/height as the texture keeps them) and width, height.
    virtual Vector4f GetShaderTexelSize() const = 0;
    // The HDR decode values of the texture's usage; linearColorSpace is whether the project
    // renders in linear space (the texture then applies its own colour-space flag).
    virtual Vector4f GetShaderHDRDecodeValues(bool linearColorSpace) const = 0;

protected:
    ~ShaderTextureSource() = default;
};
