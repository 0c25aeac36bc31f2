// TolvaEngine.Shader: the process-wide table of shader property names. The same name gives
// the same ID for the life of the process; a null name gives -1.
#include "gfx/shaderprops/FastPropertyName.h"
#include "scripting/bindings/BindingRegistrar.h"
#include "scripting/runtime/ScriptingRuntime.h"

namespace
{
int32_t ShaderPropertyToID(ScriptingStringPtr name)
{
    if (name == nullptr)
        return -1;
    return GetPropertyID(ScriptingStringToUtf8(name).c_str());
}
} // namespace

void RegisterShaderBindings(BindingRegistrar& registrar)
{
    registrar.Add("TolvaEngine.Shader::PropertyToID", &ShaderPropertyToID);
}
