#pragma once
// What the camera's render set-up asks of the graphics helpers beside it: clearing the active
// target and writing the billboard camera values. The library that builds those helpers
// installs its answers; until then the Null answers hold: nothing is cleared and no billboard
// value is written. Main thread only.
#include <cstdint>

#include "core/math/Color.h"

struct BuiltinShaderParamValues;
struct CameraMatrices;
struct ShaderPassContext;

class CameraDrawServices
{
public:
    virtual ~CameraDrawServices() = default;
    // Clears the active target: bits 1 colour, 2 depth, 4 stencil.
    virtual void Clear(uint32_t bits, const ColorRGBAf& color, float depth, uint32_t stencil,
                       ShaderPassContext& context) = 0;
    // The billboard vectors and keyword for a view of these matrices and position.
    virtual void SetBillboardCameraValues(ShaderPassContext& context, BuiltinShaderParamValues& values,
                                          bool faceCameraPosition, const CameraMatrices& matrices) = 0;
};

class NullCameraDrawServices : public CameraDrawServices
{
public:
    void Clear(uint32_t, const ColorRGBAf&, float, uint32_t, ShaderPassContext&) override {}
    void SetBillboardCameraValues(ShaderPassContext&, BuiltinShaderParamValues&, bool, const CameraMatrices&) override {}
};

CameraDrawServices& GetCameraDrawServices();
// Null restores the Null answers.
void SetCameraDrawServices(CameraDrawServices* services);
