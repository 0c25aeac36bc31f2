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

void SetBuiltinVector(int32_t index, const Vector4f& value)
{
    // Scenes load before the graphics device exists (and without one in headless start-up).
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

int32_t GetKeywordIndex(const char* name) { return ShaderKeywordMap::GetOrCreateKeyword(name); }
