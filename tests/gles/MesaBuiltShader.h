#pragma once
// The data builder's GLSL shaders as the Mesa tests load them: made by the builder, with the
// program block of this device's platform decompressed as a read of the written file leaves
// it, then awakened.
#include <cstdint>

#include "datatools/BuiltinShaders.h"

class Shader;

// Under the instance ID when one is given (a built-in resource's row); null when the block
// cannot be decompressed. The caller owns the shader.
Shader* LoadBuiltShader(const GlslShaderSource& source, int32_t instanceID = 0);
