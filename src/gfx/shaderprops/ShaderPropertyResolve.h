#pragma once
// Where a draw's value for one property name comes from. An ordinary name is looked up in the
// local sheet (the material's), then in the global sheet; a built-in name is read from the
// device's built-in value block; anything else gets a one-element default (zeros, identity
// for matrices, the dimension's default texture).
#include <cstdint>

#include "gfx/device/BuiltinShaderValues.h"
#include "gfx/device/GfxDeviceTypes.h"

class ShaderPropertySheet;

enum ShaderValueSource : int32_t
{
    kShaderValueLocal = 0,
    kShaderValueGlobal = 1,
    kShaderValueBuiltin = 2,
    kShaderValueDefault = 4,
};

// A resolved numeric or buffer value: the elements at data (count of them, each of the kind's
// element size), their position in the source (property index in the sheet, index in the
// built-in block, -1 for a default) and the source.
struct ResolvedShaderValue
{
    const void* data = nullptr;
    int32_t sourceIndex = -1;
    int32_t sourceCount = 1;
    ShaderValueSource source = kShaderValueDefault;
};

struct ResolvedShaderTexture
{
    TextureID texture;
    int32_t dimension = 0;
    int32_t multisampled = 0;
    int32_t sourceIndex = -1;
    ShaderValueSource source = kShaderValueDefault;
};

// builtins may be null (no device): built-in names then resolve to defaults.
ResolvedShaderValue ResolveFloatValue(const ShaderPropertySheet* local, const ShaderPropertySheet* global, int32_t name,
                                      const BuiltinShaderParamValues* builtins);
ResolvedShaderValue ResolveVectorValue(const ShaderPropertySheet* local, const ShaderPropertySheet* global,
                                       int32_t name, const BuiltinShaderParamValues* builtins);
ResolvedShaderValue ResolveMatrixValue(const ShaderPropertySheet* local, const ShaderPropertySheet* global,
                                       int32_t name, const BuiltinShaderParamValues* builtins);
// Buffers have no built-ins; the default handle is 0.
ResolvedShaderValue ResolveBufferValue(const ShaderPropertySheet* local, const ShaderPropertySheet* global,
                                       int32_t name);
ResolvedShaderTexture ResolveTextureValue(const ShaderPropertySheet* local, const ShaderPropertySheet* global,
                                          int32_t name, int32_t dimension, bool multisampled,
                                          const BuiltinShaderParamValues* builtins);

// The binding of a resolved texture to a unit and sampler unit. When the sampler expects
// multisampling and the texture has none, or the other way round, the mismatch is logged and
// the dimension's default texture is bound instead.
GfxTextureBinding MakeTextureBinding(const ResolvedShaderTexture& texture, int32_t unit, int32_t samplerUnit,
                                     bool multisampledSampler, int32_t dimension);

// The default texture of a declared dimension ("any" gives the 2D one).
TextureID GetDefaultTextureForDimension(int32_t dimension);
