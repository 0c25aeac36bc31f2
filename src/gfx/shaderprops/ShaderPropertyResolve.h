#pragma once
// Where a draw's value for one property name comes from. An ordinary name is looked up in the
// local sheet (the material's), then in the global sheet; a built-in name is read from the
// device's built-in value block; the name -1 and anything not found get a one-element constant
// (zeros, identity for matrices, the dimension's default texture).
#include <cstdint>

#include "gfx/device/BuiltinShaderValues.h"
#include "gfx/device/GfxDeviceTypes.h"

class ShaderPropertySheet;

enum ShaderValueSource : int32_t
{
    kShaderValueLocal = 0,
    kShaderValueGlobal = 1,
    kShaderValueBuiltin = 2,
    // The name -1: the program reads no property.
    kShaderValueNoProperty = 3,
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

// builtins may be null (no device): built-in names then resolve to defaults. A float lookup of a
// built-in vector reads its x, of a built-in matrix its first element.
ResolvedShaderValue LookupFloatProperty(const ShaderPropertySheet* local, const ShaderPropertySheet* global,
                                        int32_t name, const BuiltinShaderParamValues* builtins);
ResolvedShaderValue LookupVectorProperty(const ShaderPropertySheet* local, const ShaderPropertySheet* global,
                                         int32_t name, const BuiltinShaderParamValues* builtins);
ResolvedShaderValue LookupMatrixProperty(const ShaderPropertySheet* local, const ShaderPropertySheet* global,
                                         int32_t name, const BuiltinShaderParamValues* builtins);
// A texture property's value: the first six words of its slot in the material's or the global
// sheet, or the device's built-in texture entry (the same six words); the empty texture
// reference (ID 0) for -1 and for a name found nowhere.
ResolvedShaderValue LookupTextureProperty(const ShaderPropertySheet* local, const ShaderPropertySheet* global,
                                          int32_t name, const BuiltinShaderParamValues* builtins);
// Buffers have no built-ins; the default handle is 0.
ResolvedShaderValue LookupBufferProperty(const ShaderPropertySheet* local, const ShaderPropertySheet* global,
                                         int32_t name);
// The texture a sampler of the wanted dimension (1 = any) binds: a built-in texture, the
// material's or the global sheet's texture when its dimension fits (or, for an entry without a
// texture, its declared built-in default), else the wanted dimension's default slot, the
// multisampled 2D one when multisampledDefault is set.
ResolvedShaderTexture LookupTextureForBinding(const ShaderPropertySheet* local, const ShaderPropertySheet* global,
                                              int32_t name, int32_t dimension, bool multisampledDefault,
                                              const BuiltinShaderParamValues* builtins);

// The binding of a resolved texture to a unit and sampler unit. When the sampler expects
// multisampling and the texture has none, or the other way round, the mismatch is logged and
// the default texture of the texture's dimension is bound instead, with the texture's own
// multisampled state; a texture ID 0 binds that default too.
GfxTextureBinding MakeTextureBinding(const ResolvedShaderTexture& texture, int32_t unit, int32_t samplerUnit,
                                     bool multisampledSampler);

// The default texture of a declared dimension ("any" gives the 2D one).
TextureID GetDefaultTextureForDimension(int32_t dimension);
