/*
 * Hands out two built-in UI materials through one routine, which tries the render pipeline, then
 * the material it made earlier, and creates one when both fail. Two static records remember what
 * was made. Shaders are found through a replaceable lookup that is used at creation time, so a new
 * lookup does not change a material that already exists.
 */
#include "text/canvas/CanvasMaterials.h"

#include "graphics/renderer/RenderPipelineMaterials.h"
#include "objects/base/ObjectModel.h"
#include "shaders/material/Material.h"
#include "shaders/runtime/ShaderRuntimeServices.h"
#include "shaders/shader/Shader.h"

namespace UI
{
Shader* ICanvasShaderLookup::FindShader(const char* name)
{
    // A result that is not a Shader becomes null, which GetBuiltin answers with the error shader.
    return dynamic_cast<Shader*>(GetShaderRuntimeServices().FindShaderByName(core::string(name)));
}

namespace
{
ICanvasShaderLookup gDefaultLookup;
ICanvasShaderLookup* gLookup = &gDefaultLookup;

// Hide and don't save, don't unload: the material outlives every scene.
constexpr uint32_t kBuiltinMaterialHideFlags = 61;
constexpr int32_t kPipelineDefaultUIMaterial = 4;
constexpr int32_t kPipelineDefaultUIETC1Material = 6;

struct BuiltinMaterial
{
    int32_t pipelineKind;
    const char* shaderName;
    const char* materialName;
    // An ID instead of a pointer, so that a destroyed material is found missing rather than left
    // dangling; 0 until the first creation.
    int32_t instanceID = 0;
};

Material* GetBuiltin(BuiltinMaterial& builtin)
{
    // Asked on each call and not remembered, so a pipeline that starts or stops supplying a
    // material takes effect at once.
    if (Material* fromPipeline = GetDefaultMaterialFromRenderPipeline(builtin.pipelineKind))
        return fromPipeline;
    // Made once; made again only if something destroyed it after all.
    if (Object* existing = PPtrToObject(builtin.instanceID))
        if (existing->Is<Material>())
            return static_cast<Material*>(existing);
    Shader* shader = GetCanvasShaderLookup().FindShader(builtin.shaderName);
    if (shader == nullptr)
        shader = Shader::GetErrorShader();
    Material* material = Material::CreateMaterial(shader, kBuiltinMaterialHideFlags);
    if (material == nullptr)
        return nullptr;
    material->SetName(builtin.materialName);
    builtin.instanceID = material->GetInstanceID();
    return material;
}

BuiltinMaterial gDefault{kPipelineDefaultUIMaterial, kDefaultUIShaderName, "Default UI Material"};
BuiltinMaterial gETC1{kPipelineDefaultUIETC1Material, kETC1UIShaderName, "ETC1 Supported UI Material"};
} // namespace

ICanvasShaderLookup& GetCanvasShaderLookup()
{
    return *gLookup;
}

void SetCanvasShaderLookup(ICanvasShaderLookup* lookup)
{
    // The lookup is not owned and must stay alive until it is replaced. Null falls back to the
    // static one, so gLookup can be used without a check.
    gLookup = lookup != nullptr ? lookup : &gDefaultLookup;
}

Material* GetDefaultCanvasMaterial()
{
    return GetBuiltin(gDefault);
}

Material* GetETC1SupportedCanvasMaterial()
{
    return GetBuiltin(gETC1);
}
} // namespace UI
