#pragma once
// Filling a parameter set from a linked GLSL program's interface: uniform blocks become
// constant buffers, plain uniforms values, arrays of structs inside blocks the per-instance
// data of instancing, samplers textures (their units assigned here), and images random-write
// targets. The names follow the cross compiler's conventions: "hlslcc_mtx" matrices stored as
// float4 arrays, "hlslcc_zcmp" shadow samplers and "TolvaInstancing" blocks.
#include <cstdint>

#include "gfx/programs/GpuProgramParamSet.h"

// GL's active-uniform indexes of what a reflection found, by which a program linked again from
// the same texts finds the same uniforms (-1: none).
struct UniformIndexRecordGLES
{
    // One per entry of the plain-value list, in list order.
    dynamic_array<int32_t> valueUniformIndex{kMemShader};
    // One per built-in matrix slot.
    int32_t builtinMatrixUniformIndex[kBuiltinPerDrawMatrixParamCount] = {-1, -1, -1, -1, -1, -1};
    // One per sampler, in the order their texture units were given.
    dynamic_array<int32_t> samplerUniformIndex{kMemShader};
};

// The program must be current: sampler units are set with glUniform1i. Every problem skips
// one uniform after logging it. Ends with SealParameters; then fills indexes when given.
void ReflectGlslProgramParameters(uint32_t program, GpuProgramParamSet& params, ReferencedPropertyList* referencedNames,
                                  UniformIndexRecordGLES* indexes = nullptr);

// The matrix a "hlslcc_mtx<rows>x<columns>" name declares: false (nothing written) unless the
// name is long enough and both digits are 2 to 4.
bool DecodeVectorizedMatrixName(const char* name, int32_t& outRows, int32_t& outColumns);
