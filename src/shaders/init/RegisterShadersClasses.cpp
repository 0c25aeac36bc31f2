/*
 * Registers the shader library's engine classes through one call each, the shader class first,
 * then Material and ScriptMapper.
 */
#include "shaders/init/RegisterShadersClasses.h"

#include "shaders/material/Material.h"
#include "shaders/scriptmapper/ScriptMapper.h"
#include "shaders/shader/Shader.h"
#include "shaders/variants/ShaderVariantCollection.h"

void RegisterShadersClasses()
{
    RegisterShaderClassWithCollections();
    Material::RegisterClass();
    ScriptMapper::RegisterClass();
}
