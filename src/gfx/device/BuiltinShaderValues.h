#pragma once
// The device's block of built-in shader values: vectors, matrices and default textures that
// shaders refer to by name. The index of each value is its position in the built-in name
// tables.
#include <cstdint>

#include "core/math/Matrix4x4f.h"
#include "core/math/Vector4f.h"

enum BuiltinShaderParamCounts : int
{
    kBuiltinVectorParamCount = 117,
    kBuiltinMatrixParamCount = 22,
    kBuiltinTexEnvParamCount = 23,
};

// Matrix slots the device itself fills.
enum BuiltinMatrixParam : int
{
    kShaderMatProj = 0,
    kShaderMatView = 1,
    kShaderMatInvView = 2,
    kShaderMatViewProj = 3,
};

// Vector slots the device itself writes.
enum BuiltinVectorParam : int
{
    kShaderVecLightPosition0 = 8,
    kShaderVecLightPosition7 = 15,
    kShaderVecProjectionParams = 38,
    kShaderVecBillboardNormal = 106,
    kShaderVecBillboardTangent = 107,
    kShaderVecBillboardCameraParams = 108,
};

// One default-texture entry: six 32-bit values.
struct BuiltinTexEnvValue
{
    int32_t values[6] = {0, 0, 1, 0, 0, -1};
};

struct BuiltinShaderParamValues
{
    BuiltinShaderParamValues();

    // Set whenever a built-in value or render state changes.
    bool stateDirty = true;
    Vector4f vectors[kBuiltinVectorParamCount];
    Matrix4x4f matrices[kBuiltinMatrixParamCount];
    BuiltinTexEnvValue texEnvs[kBuiltinTexEnvParamCount];
};
