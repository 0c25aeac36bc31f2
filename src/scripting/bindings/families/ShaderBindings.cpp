// TolvaEngine.Shader: the process-wide table of shader property names (the same name gives
// the same ID for the life of the process; a null name gives -1), and shaders by name
// through the shader name map of the global managers.
#include "objects/properties/GenericPropertyBinding.h"
#include "scripting/bindings/BindingRegistrar.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "scripting/runtime/ScriptingWrappers.h"
#include "shaders/scriptmapper/ScriptMapper.h"
#include "shaders/shader/Shader.h"

namespace
{
int32_t ShaderPropertyToID(ScriptingStringPtr name)
{
    if (name == nullptr)
        return -1;
    return ShaderPropertyIDFromScriptString(ScriptingStringToUtf8(name).c_str());
}

// Null for a null name, a name the map does not hold, or while no map is loaded.
ScriptingObjectPtr ShaderFind(ScriptingStringPtr name)
{
    ScriptMapper* mapper = GetScriptMapper();
    if (name == nullptr || mapper == nullptr)
        return nullptr;
    Shader* shader = mapper->FindShader(ScriptingStringToUtf8(name).c_str());
    return shader != nullptr ? GetScriptingWrapper(shader) : nullptr;
}
} // namespace

void RegisterShaderBindings(BindingRegistrar& registrar)
{
    registrar.Add("TolvaEngine.Shader::PropertyToID", &ShaderPropertyToID);
    registrar.Add("TolvaEngine.Shader::Find", &ShaderFind);
}
