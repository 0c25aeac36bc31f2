#pragma once
// ValueBindPrograms whose binds carry values, for the tests of binds through the device client.
#include <vector>

#include "core/math/Vector4f.h"
#include "gfx/device/BuiltinShaderParamNames.h"
#include "gfx/device/BuiltinShaderValues.h"
#include "gfx/programs/GpuProgram.h"
#include "gfx/programs/GpuProgramParamSet.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"

// A vertex program reading the built-in _Time and a material tint; a fragment program
// without parameters.
struct ValueBindPrograms
{
    ValueBindPrograms()
    {
        vertexParams.AddVectorParam("_Time", 0, 0, kShaderParamFloat, 4, -1, -1, nullptr);
        vertexParams.AddVectorParam("_BindTint", 16, 0, kShaderParamFloat, 4, -1, -1, nullptr);
        vertexParams.SealParameters();
        programs[kShaderVertex] = &vertex;
        programs[kShaderFragment] = &fragment;
        params[kShaderVertex] = &vertexParams;
    }

    GpuProgram vertex;
    GpuProgram fragment;
    GpuProgramParamSet vertexParams;
    const GpuProgram* programs[kShaderTypeCount] = {};
    const GpuProgramParamSet* params[kShaderTypeCount] = {};
};

inline int32_t BuiltinTimeIndex()
{
    int32_t index = -1;
    FindBuiltinVectorParam("_Time", &index);
    return index;
}

// The stream the device should get for a call of a list with sheet, at time.
inline std::vector<uint8_t> ExpectedBindValues(const GpuProgramParamSet& params, const ShaderPropertySheet* sheet,
                                              const Vector4f& time)
{
    BuiltinShaderParamValues builtins;
    builtins.vectors[BuiltinTimeIndex()] = time;
    dynamic_array<uint8_t> stream(kMemTempAlloc);
    params.WriteValueStream(sheet, nullptr, &builtins, stream, 0, nullptr, nullptr);
    return std::vector<uint8_t>(stream.begin(), stream.end());
}

