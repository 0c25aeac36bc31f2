#include "gfx/shaderprops/ShaderPropertyResolve.h"

#include <cstring>

#include "core/logging/Log.h"
#include "core/math/Matrix4x4f.h"
#include "gfx/device/BuiltinShaderParamNames.h"
#include "gfx/device/GfxDeviceServices.h"
#include "gfx/device/RenderSurface.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"

namespace
{
const float kZeros[16] = {};
const Matrix4x4f kIdentity;
const int32_t kZeroHandle = 0;

ResolvedShaderValue FromSheets(const ShaderPropertySheet* local, const ShaderPropertySheet* global, int32_t name,
                               ShaderPropertyKind kind, const void* defaultData)
{
    ResolvedShaderValue value;
    const ShaderPropertySheet* sheets[2] = {local, global};
    const ShaderValueSource sources[2] = {kShaderValueLocal, kShaderValueGlobal};
    for (int i = 0; i < 2; ++i)
    {
        if (sheets[i] == nullptr)
            continue;
        const int32_t index = sheets[i]->FindProperty(name, kind);
        if (index >= 0)
        {
            value.data = sheets[i]->GetValueData(index);
            value.sourceIndex = index;
            value.sourceCount = sheets[i]->GetArraySize(index);
            value.source = sources[i];
            return value;
        }
    }
    value.data = defaultData;
    return value;
}

ResolvedShaderValue FromBuiltins(const void* data, int32_t index, int32_t count)
{
    ResolvedShaderValue value;
    value.data = data;
    value.sourceIndex = index;
    value.sourceCount = count;
    value.source = kShaderValueBuiltin;
    return value;
}

ResolvedShaderValue Default(const void* data)
{
    ResolvedShaderValue value;
    value.data = data;
    return value;
}
}

ResolvedShaderValue ResolveFloatValue(const ShaderPropertySheet* local, const ShaderPropertySheet* global, int32_t name,
                                      const BuiltinShaderParamValues* builtins)
{
    if (!IsBuiltinPropertyID(name))
        return FromSheets(local, global, name, kShaderPropFloat, kZeros);
    const int32_t index = GetBuiltinPropertyIndex(name);
    // A float named like a built-in vector reads that vector's x.
    if (builtins != nullptr && GetPropertyIDTag(name) == kShaderPropertyBuiltinVector && index < kBuiltinVectorParamCount)
        return FromBuiltins(&builtins->vectors[index].x, index, 1);
    return Default(kZeros);
}

ResolvedShaderValue ResolveVectorValue(const ShaderPropertySheet* local, const ShaderPropertySheet* global,
                                       int32_t name, const BuiltinShaderParamValues* builtins)
{
    if (!IsBuiltinPropertyID(name))
        return FromSheets(local, global, name, kShaderPropVector, kZeros);
    const int32_t index = GetBuiltinPropertyIndex(name);
    if (builtins != nullptr && GetPropertyIDTag(name) == kShaderPropertyBuiltinVector && index < kBuiltinVectorParamCount)
    {
        // An array name reads the consecutive vectors it starts.
        return FromBuiltins(&builtins->vectors[index], index, GetBuiltinVectorParamArraySize(index));
    }
    return Default(kZeros);
}

ResolvedShaderValue ResolveMatrixValue(const ShaderPropertySheet* local, const ShaderPropertySheet* global,
                                       int32_t name, const BuiltinShaderParamValues* builtins)
{
    if (!IsBuiltinPropertyID(name))
        return FromSheets(local, global, name, kShaderPropMatrix, kIdentity.m_Data);
    const int32_t index = GetBuiltinPropertyIndex(name);
    if (builtins != nullptr && GetPropertyIDTag(name) == kShaderPropertyBuiltinMatrix && index < kBuiltinMatrixParamCount)
        return FromBuiltins(builtins->matrices[index].m_Data, index, GetBuiltinMatrixParamArraySize(index));
    return Default(kIdentity.m_Data);
}

ResolvedShaderValue ResolveBufferValue(const ShaderPropertySheet* local, const ShaderPropertySheet* global,
                                       int32_t name)
{
    if (IsBuiltinPropertyID(name))
        return Default(&kZeroHandle);
    return FromSheets(local, global, name, kShaderPropBuffer, &kZeroHandle);
}

TextureID GetDefaultTextureForDimension(int32_t dimension)
{
    return GetGfxDeviceServices().GetDefaultTexture(dimension == kTexDimAny ? int32_t(kTexDim2D) : dimension);
}

ResolvedShaderTexture ResolveTextureValue(const ShaderPropertySheet* local, const ShaderPropertySheet* global,
                                          int32_t name, int32_t dimension, bool, const BuiltinShaderParamValues* builtins)
{
    ResolvedShaderTexture texture;
    if (!IsBuiltinPropertyID(name))
    {
        const ShaderPropertySheet* sheets[2] = {local, global};
        const ShaderValueSource sources[2] = {kShaderValueLocal, kShaderValueGlobal};
        for (int i = 0; i < 2; ++i)
        {
            const int32_t index = sheets[i] != nullptr ? sheets[i]->FindProperty(name, kShaderPropTexture) : -1;
            if (index < 0)
                continue;
            ShaderTextureSlot slot;
            std::memcpy(&slot, sheets[i]->GetValueData(index), sizeof(slot));
            texture.texture = TextureID(slot.textureID);
            texture.dimension = slot.dimension;
            texture.multisampled = slot.multisampled;
            texture.sourceIndex = index;
            texture.source = sources[i];
            return texture;
        }
    }
    else if (builtins != nullptr && GetPropertyIDTag(name) == kShaderPropertyBuiltinTexEnv &&
             GetBuiltinPropertyIndex(name) < kBuiltinTexEnvParamCount)
    {
        const int32_t index = GetBuiltinPropertyIndex(name);
        const BuiltinTexEnvValue& entry = builtins->texEnvs[index];
        texture.texture = TextureID(entry.values[0]);
        texture.dimension = entry.values[1];
        texture.multisampled = entry.values[4];
        texture.sourceIndex = index;
        texture.source = kShaderValueBuiltin;
        return texture;
    }
    texture.texture = GetDefaultTextureForDimension(dimension);
    texture.dimension = dimension == kTexDimAny ? int32_t(kTexDim2D) : dimension;
    return texture;
}

GfxTextureBinding MakeTextureBinding(const ResolvedShaderTexture& texture, int32_t unit, int32_t samplerUnit,
                                     bool multisampledSampler, int32_t dimension)
{
    GfxTextureBinding binding;
    binding.bindPoint = unit;
    binding.samplerBindPoint = samplerUnit;
    binding.multisampled = multisampledSampler ? 1 : 0;
    binding.texture = texture.texture;
    const bool multisampledTexture = texture.multisampled != 0;
    if (texture.texture.IsValid() && multisampledTexture != multisampledSampler)
    {
        if (multisampledSampler)
            ErrorString("A non-multisampled texture being bound to a multisampled sampler. Disabling in order to avoid "
                        "undefined behavior. Please enable the bindMS flag on the texture.");
        else
            ErrorString("A multisampled texture being bound to a non-multisampled sampler. Disabling in order to avoid "
                        "undefined behavior. Please use Texture2DMS in the shader.");
        binding.texture = GetDefaultTextureForDimension(dimension);
    }
    return binding;
}
