/*
 * Turns a property name into the value a draw should read. Numeric and buffer data is not copied:
 * a result carries a pointer into a sheet, the built-in block or a constant kept here, so it is
 * usable only while that source lives and its storage stays put. The lookups separate built-in
 * names from ordinary ones, and ordinary names go through a search that prefers the local sheet to
 * the global one. Sampler textures take a longer path that also checks the dimension and declared
 * defaults, and MakeTextureBinding then turns that result into a device binding.
 */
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
// Results point straight at these constants, so they need static storage. A float default reads
// one of the zeros and a vector default four.
const float kZeros[16] = {};
// An unset matrix resolves to identity, so multiplying by it changes nothing.
const Matrix4x4f kIdentity;
const int32_t kZeroHandle = 0;

// Stops at the first hit, so a local entry hides a global one of the same name and kind. Either
// sheet may be null and is then skipped. The returned pointer leads into the sheet's value bytes,
// which can move when a property is added.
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
    // On a miss sourceIndex stays -1, sourceCount 1 and source kShaderValueDefault, as the struct
    // initializes them.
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

ResolvedShaderValue Default(const void* data, ShaderValueSource source = kShaderValueDefault)
{
    ResolvedShaderValue value;
    value.data = data;
    value.source = source;
    return value;
}

// Only the wanted side may be kTexDimAny; otherwise the two dimensions must be equal.
bool FitsDimension(int32_t textureDimension, int32_t wanted)
{
    return wanted == kTexDimAny || textureDimension == wanted;
}

// A built-in texture (by its index in the built-in block) when the device has one there that
// fits the wanted dimension.
bool FromBuiltinTexture(const BuiltinShaderParamValues* builtins, int32_t name, int32_t dimension,
                        ResolvedShaderTexture& texture)
{
    // The output is written only after all checks pass, so on false the caller can go on to its
    // next candidate with the same object.
    if (builtins == nullptr || !IsBuiltinPropertyID(name) || GetPropertyIDTag(name) != kShaderPropertyBuiltinTexEnv)
        return false;
    const int32_t index = GetBuiltinPropertyIndex(name);
    // The index is taken from the name itself, so it is checked against the table's length before
    // use.
    if (index >= kBuiltinTexEnvParamCount)
        return false;
    const BuiltinTexEnvValue& entry = builtins->texEnvs[index];
    // values[0] holds the texture ID, values[1] the dimension and values[4] the multisampled
    // state. ID 0 means there is no texture at this index.
    if (entry.values[0] == 0 || !FitsDimension(entry.values[1], dimension))
        return false;
    texture.texture = TextureID(entry.values[0]);
    texture.dimension = entry.values[1];
    texture.multisampled = entry.values[4];
    texture.sourceIndex = index;
    texture.source = kShaderValueBuiltin;
    return true;
}
}

ResolvedShaderValue LookupFloatProperty(const ShaderPropertySheet* local, const ShaderPropertySheet* global,
                                        int32_t name, const BuiltinShaderParamValues* builtins)
{
    // Tested first, so that -1 is reported as kShaderValueNoProperty and not as an ordinary miss.
    if (name == -1)
        return Default(kZeros, kShaderValueNoProperty);
    if (!IsBuiltinPropertyID(name))
        return FromSheets(local, global, name, kShaderPropFloat, kZeros);
    const int32_t index = GetBuiltinPropertyIndex(name);
    // Sheets are not consulted for a built-in name, so without a block it reads zero even if a
    // sheet holds that name.
    if (builtins == nullptr)
        return Default(kZeros);
    // A float named like a built-in vector or matrix reads its first component.
    if (GetPropertyIDTag(name) == kShaderPropertyBuiltinVector && index < kBuiltinVectorParamCount)
        return FromBuiltins(&builtins->vectors[index].x, index, 1);
    if (GetPropertyIDTag(name) == kShaderPropertyBuiltinMatrix && index < kBuiltinMatrixParamCount)
        return FromBuiltins(builtins->matrices[index].m_Data, index, 1);
    return Default(kZeros);
}

ResolvedShaderValue LookupVectorProperty(const ShaderPropertySheet* local, const ShaderPropertySheet* global,
                                         int32_t name, const BuiltinShaderParamValues* builtins)
{
    if (name == -1)
        return Default(kZeros, kShaderValueNoProperty);
    if (!IsBuiltinPropertyID(name))
        return FromSheets(local, global, name, kShaderPropVector, kZeros);
    const int32_t index = GetBuiltinPropertyIndex(name);
    if (builtins != nullptr && GetPropertyIDTag(name) == kShaderPropertyBuiltinVector && index < kBuiltinVectorParamCount)
    {
        // An array name reads the consecutive vectors it starts.
        return FromBuiltins(&builtins->vectors[index], index, GetBuiltinVectorParamArraySize(index));
    }
    // Reached with no block, a tag of another type or an index past the table. A built-in matrix
    // name does not read as a vector, although the float lookup accepts one.
    return Default(kZeros);
}

ResolvedShaderValue LookupMatrixProperty(const ShaderPropertySheet* local, const ShaderPropertySheet* global,
                                         int32_t name, const BuiltinShaderParamValues* builtins)
{
    if (name == -1)
        return Default(kIdentity.m_Data, kShaderValueNoProperty);
    if (!IsBuiltinPropertyID(name))
        return FromSheets(local, global, name, kShaderPropMatrix, kIdentity.m_Data);
    const int32_t index = GetBuiltinPropertyIndex(name);
    if (builtins != nullptr && GetPropertyIDTag(name) == kShaderPropertyBuiltinMatrix && index < kBuiltinMatrixParamCount)
        return FromBuiltins(builtins->matrices[index].m_Data, index, GetBuiltinMatrixParamArraySize(index));
    return Default(kIdentity.m_Data);
}

ResolvedShaderValue LookupTextureProperty(const ShaderPropertySheet* local, const ShaderPropertySheet* global,
                                          int32_t name, const BuiltinShaderParamValues* builtins)
{
    // Static because the result keeps a pointer to its values after the call returns.
    static const BuiltinTexEnvValue kEmptyTexture;
    if (name == -1)
        return Default(kEmptyTexture.values, kShaderValueNoProperty);
    if (!IsBuiltinPropertyID(name))
        return FromSheets(local, global, name, kShaderPropTexture, kEmptyTexture.values);
    const int32_t index = GetBuiltinPropertyIndex(name);
    if (builtins != nullptr && GetPropertyIDTag(name) == kShaderPropertyBuiltinTexEnv && index < kBuiltinTexEnvParamCount)
        return FromBuiltins(builtins->texEnvs[index].values, index, 1);
    return Default(kEmptyTexture.values);
}

ResolvedShaderValue LookupBufferProperty(const ShaderPropertySheet* local, const ShaderPropertySheet* global,
                                         int32_t name)
{
    // The name -1 has no case of its own here, so a miss on it is reported as kShaderValueDefault.
    if (IsBuiltinPropertyID(name))
        return Default(&kZeroHandle);
    return FromSheets(local, global, name, kShaderPropBuffer, &kZeroHandle);
}

TextureID GetDefaultTextureForDimension(int32_t dimension)
{
    // "Any" is a sampler's wish and not a concrete texture type, so 2D stands in for it.
    return GetGfxDeviceServices().GetDefaultTexture(dimension == kTexDimAny ? int32_t(kTexDim2D) : dimension);
}

ResolvedShaderTexture LookupTextureForBinding(const ShaderPropertySheet* local, const ShaderPropertySheet* global,
                                              int32_t name, int32_t dimension, bool multisampledDefault,
                                              const BuiltinShaderParamValues* builtins)
{
    ResolvedShaderTexture texture;
    // A built-in name never reaches the sheets: when the block has no fitting texture, control
    // drops to the default slot at the end.
    if (IsBuiltinPropertyID(name))
    {
        if (FromBuiltinTexture(builtins, name, dimension, texture))
            return texture;
    }
    else
    {
        const ShaderPropertySheet* sheets[2] = {local, global};
        const ShaderValueSource sources[2] = {kShaderValueLocal, kShaderValueGlobal};
        for (int i = 0; i < 2; ++i)
        {
            const int32_t index = sheets[i] != nullptr ? sheets[i]->FindProperty(name, kShaderPropTexture) : -1;
            if (index < 0)
                continue;
            // Copied with memcpy because the sheet hands out raw bytes, not a slot object.
            ShaderTextureSlot slot;
            std::memcpy(&slot, sheets[i]->GetValueData(index), sizeof(slot));
            // A bound texture of the wrong dimension is passed over without trying its declared
            // default. With a 3D texture in the local sheet and a 2D sampler, the global sheet is
            // searched next and then the 2D default slot is used. An empty local entry with a
            // usable built-in default, however, ends the search before the global sheet.
            if (slot.textureID != 0 && FitsDimension(slot.dimension, dimension))
            {
                texture.texture = TextureID(slot.textureID);
                texture.dimension = slot.dimension;
                texture.multisampled = slot.multisampled;
                texture.sourceIndex = index;
                texture.source = sources[i];
                return texture;
            }
            // An entry without a texture falls back on its declared default when that is a
            // built-in texture the device has.
            if (slot.textureID == 0 && FromBuiltinTexture(builtins, slot.defaultTextureName, dimension, texture))
                return texture;
        }
    }
    // source and sourceIndex keep their initial values here, which marks the result as a default.
    const BuiltinTexEnvValue slot = GetGfxDeviceServices().GetDefaultTextureSlot(dimension, multisampledDefault);
    texture.texture = TextureID(slot.values[0]);
    texture.dimension = slot.values[1];
    texture.multisampled = slot.values[4];
    return texture;
}

GfxTextureBinding MakeTextureBinding(const ResolvedShaderTexture& texture, int32_t unit, int32_t samplerUnit,
                                     bool multisampledSampler)
{
    GfxTextureBinding binding;
    binding.bindPoint = unit;
    binding.samplerBindPoint = samplerUnit;
    const bool multisampledTexture = texture.multisampled != 0;
    // The early return keeps the resolved texture's ID out of the binding, whichever side is the
    // multisampled one.
    if (multisampledTexture != multisampledSampler)
    {
        if (multisampledTexture)
            ErrorString("A multisampled texture being bound to a non-multisampled sampler. Disabling in order to avoid "
                        "undefined behavior. Please use Texture2DMS in the shader.");
        else
            ErrorString("A non-multisampled texture being bound to a multisampled sampler. Disabling in order to avoid "
                        "undefined behavior. Please enable the bindMS flag on the texture.");
        binding.multisampled = multisampledTexture ? 1 : 0;
        binding.texture = GetDefaultTextureForDimension(texture.dimension);
        return binding;
    }
    binding.multisampled = multisampledSampler ? 1 : 0;
    binding.texture = texture.texture.IsValid() ? texture.texture : GetDefaultTextureForDimension(texture.dimension);
    return binding;
}
