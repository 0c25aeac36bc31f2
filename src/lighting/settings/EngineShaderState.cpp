#include "lighting/settings/EngineShaderState.h"

#include "gfx/device/BuiltinShaderParamNames.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/shaderprops/ShaderPassContext.h"

int32_t FindBuiltinVectorIndex(const char* name)
{
    int32_t index = -1;
    return FindBuiltinVectorParam(name, &index) ? index : -1;
}

int32_t FindBuiltinTexEnvIndex(const char* name)
{
    int32_t index = -1;
    return FindBuiltinTexEnvParam(name, &index) ? index : -1;
}

// The built-in values live in the device: a scene whose settings apply before the device
// exists (a headless start without graphics) has nowhere to write them.
void SetBuiltinVector(int32_t index, const Vector4f& value)
{
    if (index < 0 || index >= kBuiltinVectorParamCount || !IsGfxDevice())
        return;
    BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
    values.vectors[index] = value;
    values.stateDirty = true;
}

Vector4f GetBuiltinVector(int32_t index)
{
    if (index < 0 || index >= kBuiltinVectorParamCount || !IsGfxDevice())
        return Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    return GetGfxDevice().GetBuiltinParamValues().vectors[index];
}

int32_t FindBuiltinMatrixIndex(const char* name)
{
    int32_t index = -1;
    return FindBuiltinMatrixParam(name, &index) ? index : -1;
}

void SetBuiltinMatrix(int32_t index, const Matrix4x4f& value)
{
    if (index < 0 || index >= kBuiltinMatrixParamCount || !IsGfxDevice())
        return;
    BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
    values.matrices[index] = value;
    values.stateDirty = true;
}

Matrix4x4f GetBuiltinMatrix(int32_t index)
{
    if (index < 0 || index >= kBuiltinMatrixParamCount || !IsGfxDevice())
        return Matrix4x4f();
    return GetGfxDevice().GetBuiltinParamValues().matrices[index];
}

int32_t GetKeywordIndex(const char* name) { return ShaderKeywordMap::GetOrCreateKeyword(name); }
