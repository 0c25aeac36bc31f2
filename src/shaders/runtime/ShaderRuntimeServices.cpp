#include "shaders/runtime/ShaderRuntimeServices.h"

namespace
{
ShaderRuntimeServices gDefaultServices;
ShaderRuntimeServices* gServices = nullptr;
}

const char* GetShaderObjectName(const ShaderObject* shader)
{
    return shader != nullptr ? shader->GetShaderName() : "<unknown shader>";
}

int32_t GetShaderObjectInstanceID(const ShaderObject* shader)
{
    return shader != nullptr ? shader->GetShaderInstanceID() : 0;
}

ShaderRuntimeServices& GetShaderRuntimeServices()
{
    return gServices != nullptr ? *gServices : gDefaultServices;
}

ShaderRuntimeServices* SetShaderRuntimeServices(ShaderRuntimeServices* services)
{
    ShaderRuntimeServices* previous = gServices;
    gServices = services;
    return previous;
}

namespace
{
ShaderGrabOperations gDefaultGrabOperations;
ShaderGrabOperations* gGrabOperations = nullptr;
} // namespace

ShaderGrabOperations& GetShaderGrabOperations()
{
    return gGrabOperations != nullptr ? *gGrabOperations : gDefaultGrabOperations;
}

ShaderGrabOperations* SetShaderGrabOperations(ShaderGrabOperations* operations)
{
    ShaderGrabOperations* previous = gGrabOperations;
    gGrabOperations = operations;
    return previous;
}
