#include "shaders/init/RegisterShadersClasses.h"

#include "shaders/material/Material.h"
#include "shaders/scriptmapper/ScriptMapper.h"
#include "shaders/shader/Shader.h"

void RegisterShadersClasses()
{
    Shader::RegisterClass();
    Material::RegisterClass();
    ScriptMapper::RegisterClass();
}
