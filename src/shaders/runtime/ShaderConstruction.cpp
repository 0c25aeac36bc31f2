/*
 * Turns the parsed form of a shader into the run-time object that draws use.
 * CreateRuntimeShaderOrReport calls BuildRuntimeShader, which fills names and default properties,
 * then builds the subshaders, whose passes get their state converted before their stage programs
 * are created. Fallback and dependency resolution come last, and only then is the subshader count
 * judged. The dependency list runs through the whole build: with useDependencies set it is where
 * use-pass shaders are looked up, otherwise it is emptied first and collects the shaders found by
 * name.
 */
#include "shaders/runtime/ShaderConstruction.h"

#include <cstring>

#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderPassContext.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"
#include "shaders/programs/GpuProgramLoading.h"
#include "shaders/runtime/ShaderRuntimeServices.h"
#include "shaders/scriptmapper/ScriptMapper.h"
#include "shaders/serialized/SerializedShader.h"

namespace
{
// These values are compared with the m_Type read from the serialized property, so the numbers have
// to stay as they are. A type outside this list adds nothing to the default sheet.
enum SerializedPropertyType : int32_t
{
    kPropertyColor = 0,
    kPropertyVector = 1,
    kPropertyFloat = 2,
    kPropertyRange = 3,
    kPropertyTexture = 4,
};
constexpr uint32_t kPropertyGammaFlag = 0x20;

int32_t PropertyID(const core::string& name)
{
    FastPropertyName id;
    id.Init(name.c_str());
    return id.index;
}

// A name of -1 marks a literal value; any other name makes the state read a property, and the
// literal is dropped. For example, value 4 with name -1 gives {4, -1}, while value 4 with name 37
// gives {0, 37}.
ShaderStateValue Pack(const SerializedShaderFloatValue& value)
{
    if (value.name == -1)
        return ShaderStateValue{value.val, -1};
    return ShaderStateValue{0.0f, value.name};
}

bool IsUserProperty(int32_t id)
{
    // The -1 test comes first so that the built-in check is not asked about a literal's missing
    // name.
    return id != -1 && !IsBuiltinPropertyID(id);
}

// Makes one sheet entry per declared property of a known type. BuildRuntimeShader hands the sheet
// straight to SetDefaultProperties.
ShaderPropertySheet* BuildDefaultProperties(const SerializedShader& source)
{
    ShaderPropertySheet* sheet = ShaderPropertySheet::Create(kMemShader);
    for (const SerializedProperty& property : source.m_PropInfo.m_Props)
    {
        const int32_t id = PropertyID(property.m_Name);
        const Vector4f value(property.m_DefValue[0], property.m_DefValue[1], property.m_DefValue[2],
                             property.m_DefValue[3]);
        // Only this one bit of the flags matters here: flags 0x21 & 0x20 is non-zero and requests
        // gamma handling, flags 0x01 does not.
        const uint32_t gamma = (property.m_Flags & kPropertyGammaFlag) != 0 ? ShaderPropertySheet::kGammaRequest : 0;
        switch (property.m_Type)
        {
            // Colours request gamma handling whatever their flags say; vectors, floats and ranges
            // do so only through the flag.
            case kPropertyColor: sheet->SetVector(id, value, ShaderPropertySheet::kGammaRequest); break;
            case kPropertyVector: sheet->SetVector(id, value, gamma); break;
            case kPropertyFloat:
            // A range is stored like a plain float. Only the first of the four default components
            // is used, and the limits of the range are not put in the sheet.
            case kPropertyRange: sheet->SetFloat(id, property.m_DefValue[0], gamma); break;
            case kPropertyTexture:
            {
                ShaderTexturePropertyName name(id);
                ShaderTextureDefault declared;
                declared.dimension = property.m_DefTexture.m_TexDim;
                // This pointer borrows the text of the serialized property, so the declaration is
                // only good while the source is alive and unchanged.
                declared.defaultTextureName = property.m_DefTexture.m_DefaultName.c_str();
                sheet->AddTextureProperty(name, &declared);
                break;
            }
            default: break;
        }
    }
    return sheet;
}

// Splits "Shader/Name/PASS" at its last '/'; false without one or when it starts the name.
bool SplitUsePassName(const core::string& useName, core::string& shaderName, core::string& passName)
{
    const size_t slash = useName.rfind('/');
    if (slash == core::string::npos || slash == 0)
        return false;
    // "Custom/Lit/SHADOW" has its last slash at index 10, giving the shader "Custom/Lit" and the
    // pass "SHADOW". A trailing slash still succeeds, with an empty pass name. When the split
    // fails, both outputs keep their former contents.
    shaderName = useName.substr(0, slash);
    passName = useName.substr(slash + 1);
    return true;
}
}

// Packs every serialized value as either a literal or a property name, then builds the device
// states from the result. The pass type is not set here, because CreatePass knows it only after
// reading the tags.
void ConvertPassState(const SerializedShaderState& source, ShaderPassState& target, ReferencedPropertyList& referenced)
{
    target.zClip = Pack(source.zClip);
    target.offsetUnits = Pack(source.offsetUnits);
    target.offsetFactor = Pack(source.offsetFactor);
    target.zTest = Pack(source.zTest);
    target.zWrite = Pack(source.zWrite);
    target.cull = Pack(source.culling);
    target.alphaToMask = Pack(source.alphaToMask);
    target.stencilReadMask = Pack(source.stencilReadMask);
    target.stencilWriteMask = Pack(source.stencilWriteMask);
    target.stencilRef = Pack(source.stencilRef);

    // Shadow casters drawn with the default offsets of 1 get none.
    const ShaderTagMap& tags = source.m_Tags.tags;
    // Both offsets must be literals equal to 1. An offset driven by a property, or a pair such as
    // 1 and 2, is kept even for a shadow caster.
    if (source.offsetUnits.name == -1 && source.offsetFactor.name == -1 && source.offsetUnits.val == 1.0f &&
        source.offsetFactor.val == 1.0f && !tags.empty() &&
        FindShaderTag(tags, kShaderTagLightMode) == GetShaderPassTypeTagID(kPassShadowCaster))
    {
        target.offsetUnits = ShaderStateValue{0.0f, -1};
        target.offsetFactor = ShaderStateValue{0.0f, -1};
    }

    target.separateBlend = source.rtSeparateBlend;
    // Without separate blending only entry 0 is converted; the remaining entries of the target are
    // left as they were.
    const int32_t targets = source.rtSeparateBlend ? kShaderRenderTargetBlendStates : 1;
    for (int32_t i = 0; i < targets; ++i)
    {
        const SerializedShaderRTBlendState& blend = source.rtBlend[i];
        ShaderBlendTargetValues& values = target.blend[i];
        values.srcBlend = Pack(blend.srcBlend);
        values.destBlend = Pack(blend.destBlend);
        values.srcBlendAlpha = Pack(blend.srcBlendAlpha);
        values.destBlendAlpha = Pack(blend.destBlendAlpha);
        values.blendOp = Pack(blend.blendOp);
        values.blendOpAlpha = Pack(blend.blendOpAlpha);
        values.colMask = Pack(blend.colMask);
    }

    // The order is fixed by the index into target.stencilOps: 0 is the general set, 1 the front
    // faces, 2 the back faces.
    const SerializedStencilOp* ops[3] = {&source.stencilOp, &source.stencilOpFront, &source.stencilOpBack};
    for (int i = 0; i < 3; ++i)
    {
        target.stencilOps[i].comp = Pack(ops[i]->comp);
        target.stencilOps[i].pass = Pack(ops[i]->pass);
        target.stencilOps[i].fail = Pack(ops[i]->fail);
        target.stencilOps[i].zFail = Pack(ops[i]->zFail);
    }
    target.gpuProgramID = source.gpuProgramID;
    // A literal reference (name -1) and built-in properties stay out of the list, so it gains a
    // name here only when a user property drives the stencil reference.
    if (IsUserProperty(source.stencilRef.name))
        InsertSortedPropertyName(referenced, source.stencilRef.name);

    const ShaderPropertySheet& global = GetDefaultPassContext().properties;
    // This has to follow all the conversions above, since the states are built from the packed
    // values. No material exists yet, so the default sheet stands in for both material and global
    // values. CheckSupport later reads the blend operations from this entry with key 0.
    target.GetOrCreateStates(0, &global, &global);
}

// Two modes: with useDependencies the list is only read and a shader outside it is not found;
// without it the list is extended. Either way a shader that still needs parsing is parsed before
// it is returned, because the caller goes on to ask for its run-time form.
ShaderObject* FindUsePassShader(const core::string& name, ShaderDependencyList& dependencies, bool useDependencies)
{
    ShaderRuntimeServices& services = GetShaderRuntimeServices();
    ShaderObject* found = nullptr;
    if (useDependencies)
    {
        // A pass named by a shader's old name is found in the shader that now carries it.
        const char* current = TranslateLegacyShaderName(name.c_str());
        for (int32_t id : dependencies)
        {
            ShaderObject* candidate = services.FindShaderByInstanceID(id);
            // An ID that no longer leads to a shader is skipped, and the first match in list order
            // wins.
            if (candidate != nullptr &&
                (name == candidate->GetShaderName() || (current != nullptr && std::strcmp(candidate->GetShaderName(), current) == 0)))
            {
                found = candidate;
                break;
            }
        }
    }
    else
    {
        found = services.FindShaderByName(name);
        if (found != nullptr)
        {
            const int32_t id = found->GetShaderInstanceID();
            bool listed = false;
            for (int32_t entry : dependencies)
                listed = listed || entry == id;
            // The ID is added once, however many use-passes name the same shader.
            if (!listed)
                dependencies.push_back(id);
        }
    }
    if (found != nullptr && found->NeedsParsing())
        found->ParseShader();
    return found;
}

// Builds the pass in a fixed order: state and referenced properties, tags, stage programs, and
// finally the pass type derived from the tags. The caller receives the pass with its initial
// reference.
ShaderPass* CreatePass(const SerializedPass& source, const ShaderObject* shader)
{
    const ShaderTagMap& stateTags = source.m_State.m_Tags.tags;
    // This test runs before anything is allocated, so returning null leaves nothing to release.
    if (!GetGraphicsCaps().hasDeferred &&
        FindShaderTag(stateTags, kShaderTagLightMode) == GetShaderPassTypeTagID(kPassDeferred))
        return nullptr;

    ShaderPass* pass = ShaderPass::Create(kShaderPassNormal);
    ConvertPassState(source.m_State, pass->GetState(), pass->GetReferencedProperties());
    // The tags are copied, so the default light mode added below changes the pass and not the
    // serialized source.
    pass->GetTags() = stateTags;
    // A lit pass that names no light mode becomes a vertex-lit pass. A light mode already present
    // is kept, whatever its value.
    if (source.m_State.lighting && pass->GetTags().count(kShaderTagLightMode) == 0)
        pass->GetTags()[kShaderTagLightMode] = GetShaderPassTypeTagID(kPassVertex);
    pass->SetHasInstancingVariant(source.m_HasInstancingVariant);
    pass->SetName(source.m_Name);

    // Without a device the pass still gets its state and tags but no programs, and CheckSupport
    // then turns it down for lacking a vertex program.
    if (IsGfxDevice())
    {
        GfxDevice& device = GetGfxDevice();
        for (int32_t stage = 0; stage < kShaderStageCount; ++stage)
        {
            // Bit n of the mask stands for stage n: a mask of 6 creates programs for stages 1 and
            // 2 only.
            if ((source.m_ProgramMask & (1u << stage)) == 0)
                continue;
            ShaderProgram* program = CreateShaderProgram(device, source.programs[stage].m_SubPrograms, stage,
                                                         source.m_State.gpuProgramID, &pass->GetReferencedProperties(),
                                                         shader);
            pass->AddProgram(stage, program);
            // The local reference is dropped only after AddProgram, which still reads the program
            // once it has been stored.
            program->Release();
        }
    }
    // Must come after the last change to the tags, including the default light mode. The type is
    // then copied into the state, which keeps its own.
    pass->ReadPassTags();
    pass->GetState().passType = pass->GetPassType();
    return pass;
}

ShaderPass* CreateGrabPass(const SerializedPass& source)
{
    ShaderPass* pass = ShaderPass::Create(kShaderPassGrab);
    pass->SetName(source.m_Name);
    pass->GetTags() = source.m_Tags.tags;
    // With no texture name the pass keeps -1, which selects the default grab texture.
    if (!source.m_TextureName.empty())
        pass->SetGrabTextureName(PropertyID(source.m_TextureName));
    return pass;
}

// Appends the passes in their serialized order. A normal pass that cannot be made is left out and
// the rest go on, but a use-pass that adds nothing discards the whole subshader.
SubShader* CreateSubShader(const SerializedSubShader& source, ShaderDependencyList& dependencies, bool useDependencies,
                           const ShaderObject* shader)
{
    SubShader* subShader = SubShader::Create(source.m_Passes.size());
    for (const SerializedPass& serializedPass : source.m_Passes)
    {
        switch (serializedPass.m_Type)
        {
            case kShaderPassNormal:
                if (ShaderPass* pass = CreatePass(serializedPass, shader))
                    subShader->AppendPass(pass);
                break;
            case kShaderPassGrab: subShader->AppendPass(CreateGrabPass(serializedPass)); break;
            case kShaderPassUse:
            {
                core::string shaderName, passName;
                int32_t added = 0;
                if (SplitUsePassName(serializedPass.m_UseName, shaderName, passName))
                {
                    ShaderObject* used = FindUsePassShader(shaderName, dependencies, useDependencies);
                    RuntimeShader* runtime = used != nullptr ? used->GetRuntimeShader() : nullptr;
                    // Only the first subshader of the used shader is searched, and the passes with
                    // the given name are added to this one.
                    if (runtime != nullptr && runtime->GetSubShaderCount() > 0)
                        added = SubShader::AddPassesNamed(runtime->GetSubShader(0), passName, *subShader);
                }
                // A malformed name, an unknown shader, a shader without subshaders and an
                // unmatched pass name all end here. Releasing the subshader also gives up the
                // passes appended before this one.
                if (added == 0)
                {
                    SubShader::Release(subShader);
                    return nullptr;
                }
                break;
            }
            default: break;
        }
    }
    subShader->GetTags() = source.m_Tags.tags;
    subShader->SetLOD(source.m_LOD);
    return subShader;
}

RuntimeShader* BuildRuntimeShader(const SerializedShader& source, ShaderDependencyList& dependencies,
                                  bool useDependencies, const ShaderObject* shader)
{
    // When dependencies are being collected the list must start empty, or entries of an earlier
    // build would remain in it. When they are given, clearing would remove the only place
    // use-passes are looked up.
    if (!useDependencies)
        dependencies.clear();
    RuntimeShader* runtime = TOLVA_NEW(RuntimeShader, kMemShader)();
    // A shader never falls back to itself.
    const bool selfFallback = !source.m_FallbackName.empty() && source.m_FallbackName == source.m_Name;
    runtime->SetNames(source.m_Name, source.m_CustomEditorName,
                      selfFallback ? core::string(kMemShader) : source.m_FallbackName);
    for (const SerializedShaderDependency& dependency : source.m_Dependencies)
        runtime->GetDependencies().push_back(std::make_pair(dependency.from, dependency.to));
    runtime->SetDefaultProperties(BuildDefaultProperties(source));
    for (const SerializedSubShader& serialized : source.m_SubShaders)
    {
        // A subshader that could not be built is dropped and the others keep their relative order.
        if (SubShader* subShader = CreateSubShader(serialized, dependencies, useDependencies, shader))
            runtime->AppendSubShader(subShader);
    }
    // Runs after the shader's own subshaders have been appended and before the caller counts them,
    // so a shader with none of its own can still be accepted through its fallback.
    runtime->ResolveFallback(source, dependencies, useDependencies);
    runtime->ResolveDependencies(source, dependencies, useDependencies);
    return runtime;
}

RuntimeShader* CreateRuntimeShaderOrReport(const SerializedShader& source, ShaderDependencyList& dependencies,
                                           bool useDependencies, const ShaderObject* shader)
{
    RuntimeShader* runtime = BuildRuntimeShader(source, dependencies, useDependencies, shader);
    if (runtime->GetSubShaderCount() > 0)
        return runtime;
    // The flag silences only the message; the shader is still destroyed and null returned. The
    // dependency list keeps whatever the build collected.
    if (!source.m_DisableNoSubshadersMessage)
    {
        // One console line, ended like the "WARNING: Shader " reports before it, so that the
        // next console output does not run on behind it.
        PrintConsole("ERROR: Shader ");
        PrintConsole("%s\n", "Shader is not supported on this GPU (none of subshaders/fallbacks are suitable)");
    }
    DeleteLabelled(runtime, kMemShader);
    return nullptr;
}
