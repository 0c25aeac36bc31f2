/*
 * Holds the two installable hooks of the shader run time, the services and the grab operations,
 * and answers simple questions about shader objects that may be null. Each hook is a plain pointer
 * with a static default object behind it, so the getters always return a usable reference.
 */
#include "shaders/runtime/ShaderRuntimeServices.h"

#include "shaders/runtime/RuntimeShader.h"
#include "shaders/runtime/SubShader.h"

namespace
{
ShaderRuntimeServices gDefaultServices;
ShaderRuntimeServices* gServices = nullptr;
}

const char* GetShaderObjectName(const ShaderObject* shader)
{
    return shader != nullptr ? shader->GetShaderName() : "<unknown shader>";
}

// The index is zeroed first, so every null result comes with 0. A stored index must lie within the
// current pass list: 2 with two passes gives null.
ShaderPass* ShaderObject::GetShadowCasterPassToUse(int32_t subShaderIndex, int32_t& outPassIndex) const
{
    outPassIndex = 0;
    RuntimeShader* runtime = GetRuntimeShader();
    if (runtime == nullptr || subShaderIndex < 0 || subShaderIndex >= runtime->GetSubShaderCount())
        return nullptr;
    SubShader& subShader = runtime->GetSubShader(subShaderIndex);
    const int32_t own = subShader.GetShadowCasterPass();
    if (!subShader.CastsShadows() || own < 0 || own >= subShader.GetPassCount())
        return nullptr;
    outPassIndex = own;
    return &subShader.GetPass(own);
}

int32_t GetShaderObjectInstanceID(const ShaderObject* shader)
{
    return shader != nullptr ? shader->GetShaderInstanceID() : 0;
}

ShaderRuntimeServices& GetShaderRuntimeServices()
{
    return gServices != nullptr ? *gServices : gDefaultServices;
}

// Ownership does not pass: the caller keeps the installed object alive until it is replaced, and
// can hand the returned pointer back to restore the earlier state.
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
