// Applying a pass before a draw: the variant of every stage for the current keywords (with
// the retries and the error shader's programs when variants cannot be made), the programs and
// their values handed to the device, and the pass's render states.
#include <cstring>

#include <xxhash.h>

#include "core/containers/dynamic_array.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/device/GfxThreadableDevice.h"
#include "gfx/programs/GpuProgram.h"
#include "gfx/programs/ParameterValueStream.h"
#include "gfx/shaderprops/ShaderPassContext.h"
#include "shaders/programs/ProgramVariant.h"
#include "shaders/runtime/RuntimeShader.h"
#include "shaders/runtime/ShaderPass.h"
#include "shaders/runtime/ShaderRuntimeServices.h"

namespace
{
// Restarts of the stage loop after variant failures, and of the failed-variant removal.
constexpr int32_t kMaxVariantRestarts = 9;
// One above the restart limit, so the two work together: the first nine failures restart the stage
// loop, and the tenth raises the counter to 10, which also ends the retries after a removal.
constexpr int32_t kMaxRemovalRestarts = 10;
// The kind OpenGL ES GLSL programs report: they cannot run without a vertex program.
constexpr int32_t kGlslProgramKind = 6;
constexpr uint32_t kMaterialHashSeed = 0x8f37154bu;

// Bits of RenderStateOverride::flags, which callers combine: 5 replaces blend and depth. Raster is
// 2 and depth is 4, unlike the order of the struct's fields.
enum StateOverrideFlags : uint32_t
{
    kOverrideBlend = 1,
    kOverrideRaster = 2,
    kOverrideDepth = 4,
    kOverrideStencil = 8,
};

// The array must have room for kShaderStageCount entries; this also applies to the one a caller
// passes to ApplyPass.
void ClearVariants(ProgramVariant** variants)
{
    for (int32_t slot = 0; slot < kShaderStageCount; ++slot)
        variants[slot] = nullptr;
}

// The first variant of every stage of the error shader's first pass, or nothing without one.
void UseErrorShaderPrograms(ProgramVariant** variants)
{
    ClearVariants(variants);
    ShaderObject* errorShader = GetShaderRuntimeServices().GetErrorShader();
    RuntimeShader* runtime = errorShader != nullptr ? errorShader->GetRuntimeShader() : nullptr;
    // Each of these cases leaves all slots null, so the draw goes on without programs and
    // ApplyNormalPass returns -1.
    if (runtime == nullptr || runtime->GetSubShaderCount() == 0 || runtime->GetActiveSubShader().GetPassCount() == 0 ||
        !IsGfxDevice())
        return;
    ShaderPassState& state = runtime->GetActiveSubShader().GetPass(0).GetState();
    for (int32_t slot = 0; slot < kShaderStageCount; ++slot)
    {
        ShaderProgram* program = state.GetProgram(slot);
        if (program == nullptr || program->GetVariantCount() == 0)
            continue;
        // Variant 0 is taken whatever the current keywords are. Its GPU program is requested here
        // because this path does not go through GetVariant.
        ProgramVariant* variant = program->GetVariantAt(0);
        variant->CreateGpuProgram(GetGfxDevice());
        variants[slot] = variant;
    }
}

// Hands the programs and their values to the device: a device that binds prepared values
// gets them packed from the two sheets; any other resolves them itself.
void SetDevicePrograms(GfxDevice& device, ProgramVariant* const* variants, const ShaderPropertySheet* material,
                       const ShaderPropertySheet* global)
{
    const GpuProgram* programs[kShaderTypeCount] = {};
    const GpuProgramParamSet* params[kShaderTypeCount] = {};
    for (int32_t slot = 0; slot < kShaderTypeCount; ++slot)
    {
        // An empty slot leaves both its program and its parameters null.
        if (variants[slot] == nullptr)
            continue;
        programs[slot] = variants[slot]->GetGpuProgram();
        params[slot] = &variants[slot]->GetParams();
    }
    if (GfxThreadableDevice* threadable = dynamic_cast<GfxThreadableDevice*>(&device))
    {
        dynamic_array<uint8_t> values(kMemTempAlloc);
        const uint8_t* stageValues[kShaderTypeCount] = {};
        PrepareStageProgramParameters(values, stageValues, programs, params, material, global,
                                     &device.GetBuiltinParamValues());
        threadable->SetShadersThreadable(programs, params, stageValues);
    }
    else
    {
        device.SetShadersMainThread(programs, params, material, global);
    }
    // Cleared on both paths, and only after the values have been handed over.
    device.ClearMatrixChangedFlags();
}
}

int32_t ShaderPass::ApplyPass(int32_t stateKey, const ShaderPropertySheet* material, ShaderPassContext& context,
                              const ShaderObject* shader, int32_t, const PreparedGrabTable* grabTextures,
                              ProgramVariant** outResolved, const RenderStateOverride* stateOverride)
{
    if (!IsGfxDevice())
        return -1;
    // Counted before the kind is looked at, so grab passes add to the statistic as well.
    GetGfxDevice().AddSetPassCallStat();
    if (m_Kind == kShaderPassNormal)
        return ApplyNormalPass(stateKey, material, context, shader, outResolved, stateOverride);
    if (m_Kind == kShaderPassGrab)
    {
        // A prepared table means the grab is only bound here; without one it is carried out on the
        // spot.
        if (grabTextures != nullptr)
            GetShaderGrabOperations().BindPreparedGrab(*this, context, *grabTextures);
        else
            GetShaderGrabOperations().GrabNow(*this, context);
    }
    // Passes of other kinds resolve no variants, so the caller's array is emptied instead of
    // keeping those of an earlier pass. Without a device the method has already returned and the
    // array is untouched.
    if (outResolved != nullptr)
        ClearVariants(outResolved);
    return -1;
}

// Programs go to the device first, then the fixed states. The variants reported through
// outResolved are the final ones, so they are the error shader's when it had to step in.
int32_t ShaderPass::ApplyNormalPass(int32_t stateKey, const ShaderPropertySheet* material, ShaderPassContext& context,
                                    const ShaderObject* shader, ProgramVariant** outResolved,
                                    const RenderStateOverride* stateOverride)
{
    GfxDevice& device = GetGfxDevice();
    ProgramVariant* variants[kShaderStageCount] = {};
    ResolvePrograms(shader, variants, context);
    if (outResolved != nullptr)
    {
        for (int32_t slot = 0; slot < kShaderStageCount; ++slot)
            outResolved[slot] = variants[slot];
    }
    const ShaderPropertySheet* global = &context.properties;
    SetDevicePrograms(device, variants, material, global);
    // Taken after any substitution, so the mask belongs to the vertex program that will actually
    // run.
    const int32_t result = variants[kShaderVertex] != nullptr ? variants[kShaderVertex]->GetChannelMask() : -1;

    ShaderPassDeviceStates states;
    // A dynamic state is rebuilt on every apply because its values depend on the sheets. For other
    // passes a miss under this key also builds the states, into the local copy.
    const ShaderPassDeviceStates* cached = m_State.IsDynamic() ? nullptr : m_State.FindStates(stateKey);
    if (cached != nullptr)
        states = *cached;
    else
        m_State.BuildDeviceStates(device, material, global, states);
    // The reference is resolved on every apply, even when the states come from the cache, because
    // it is passed separately from the stencil state and may come from the material.
    int32_t stencilRef = TruncateStateValue(ResolveStateValue(m_State.stencilRef, material, global));
    if (stateOverride != nullptr)
    {
        // The flag alone decides: a state pointer without its bit is ignored, and a null pointer
        // with its bit set replaces the state by null.
        if (stateOverride->flags & kOverrideBlend)
            states.blend = stateOverride->blend;
        if (stateOverride->flags & kOverrideDepth)
            states.depth = stateOverride->depth;
        if (stateOverride->flags & kOverrideRaster)
            states.raster = stateOverride->raster;
        if (stateOverride->flags & kOverrideStencil)
        {
            states.stencil = stateOverride->stencil;
            stencilRef = stateOverride->stencilRef;
        }
    }
    device.SetBlendState(states.blend);
    device.SetDepthState(states.depth);
    device.SetRasterState(states.raster);
    if (context.applyFlag)
        device.SetStencilState(states.stencil, stencilRef);
    else
    {
        // Here only the reference reaches the device; it is also recorded in the context, and the
        // stencil state itself, overridden or not, is not set.
        context.passStencilReference = stencilRef;
        device.SetStencilReference(stencilRef);
    }
    return result;
}

// Asks every stage for its variant and starts over after a failure, since the failed keyword sets
// are now excluded for all stages. Once a round ends after a failure, the failed variants are
// removed and the stages resolved again. The error shader replaces all stages together, never just
// one.
void ShaderPass::ResolvePrograms(const ShaderObject* shader, ProgramVariant** variants,
                                 const ShaderPassContext& context)
{
    int32_t restarts = 0;
    bool giveUp = false;
    bool failed = false;
    bool useErrorShader = false;
    for (;;)
    {
        ClearVariants(variants);
        bool restart = false;
        for (int32_t slot = 0; slot < kShaderStageCount; ++slot)
        {
            ShaderProgram* program = m_State.GetProgram(slot);
            if (program == nullptr)
                continue;
            ShaderKeywordSet failedSet;
            int32_t status = kShaderVariantOk;
            ProgramVariant* variant = program->GetVariant(context.keywords, failedSet, status);
            // Only a creation failure triggers a retry; with any other status the variant is taken
            // as returned.
            if (status != kShaderVariantCreationFailed)
            {
                variants[slot] = variant;
                continue;
            }
            // Neither the requested set nor the failing variant's own is chosen again.
            for (int32_t other = 0; other < kShaderStageCount; ++other)
            {
                if (ShaderProgram* stageProgram = m_State.GetProgram(other))
                {
                    stageProgram->AddFailedKeywordSet(context.keywords);
                    stageProgram->AddFailedKeywordSet(failedSet);
                }
            }
            // Variants found for earlier stages are dropped too, because they were chosen before
            // the new exclusions and might not go with what the other stages get next.
            ClearVariants(variants);
            failed = true;
            if (restarts < kMaxVariantRestarts)
            {
                ++restarts;
                restart = true;
                break;
            }
            // Reached at the tenth failure. The loop carries on through the remaining stages, but
            // with giveUp set the result can no longer be used.
            ++restarts;
            giveUp = true;
        }
        if (restart)
            continue;
        // failed is never reset, so this exit is for a first round in which every stage succeeded.
        // A later successful round still goes through the removal below.
        if (!failed)
        {
            useErrorShader = giveUp;
            break;
        }
        for (int32_t slot = 0; slot < kShaderStageCount; ++slot)
        {
            if (ShaderProgram* program = m_State.GetProgram(slot))
                m_State.MergeFailedSets(*program);
        }
        if (m_State.HasFailedVariants())
        {
            // Removal may take away the variants just chosen, so the slots have to be resolved
            // again before they are used.
            m_State.RemoveFailedVariants();
            if (restarts < kMaxRemovalRestarts)
            {
                // If the removal left a stage without programs, the error shader is already
                // decided, and the next round only lets the loop finish.
                if (m_State.AreProgramsMissing())
                    giveUp = true;
                continue;
            }
            useErrorShader = true;
            break;
        }
        useErrorShader = m_State.AreProgramsMissing() || giveUp;
        break;
    }

    // A fragment program alone is accepted except for the GLSL kind. A missing GPU program does
    // not count as that kind.
    if (!useErrorShader && variants[kShaderVertex] == nullptr && variants[kShaderFragment] != nullptr)
    {
        const GpuProgram* fragment = variants[kShaderFragment]->GetGpuProgram();
        useErrorShader = fragment != nullptr && fragment->m_BackendKind == kGlslProgramKind;
    }
    if (!useErrorShader)
        return;
    UseErrorShaderPrograms(variants);
    if (shader == nullptr)
        return;
    // After a creation failure the shader is queued for another check. Otherwise the cause was the
    // missing vertex program, and a replacement is queued. Without a shader object the error
    // programs are used but nothing is queued.
    if (failed)
        GetShaderRuntimeServices().QueueShaderRevalidation(shader->GetShaderInstanceID());
    else
        GetShaderRuntimeServices().QueueShaderReplacement(shader->GetShaderInstanceID());
}

uint32_t ShaderPass::ComputeMaterialHash(const ShaderKeywordSet& keywords, const ShaderPropertySheet* material)
{
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    const ShaderPass* self = this;
    // The pass address and the keyword words come first, so different passes or keyword sets with
    // equal material values feed different bytes to the hash. Because of the address, the hash
    // must not be stored or compared across runs.
    buffer.resize(sizeof(self) + sizeof(keywords.words));
    std::memcpy(buffer.data(), &self, sizeof(self));
    std::memcpy(buffer.data() + sizeof(self), keywords.words, sizeof(keywords.words));
    for (int32_t slot = 0; slot < kShaderStageCount; ++slot)
    {
        ShaderProgram* program = m_State.GetProgram(slot);
        // With a null material the hash covers only the pass and the keywords.
        if (program == nullptr || material == nullptr)
            continue;
        ShaderKeywordSet failedSet;
        int32_t status = kShaderVariantOk;
        ProgramVariant* variant = program->GetVariant(keywords, failedSet, status);
        // A stage whose variant is absent or not ready adds nothing, so the hash can change once
        // that variant becomes available.
        if (variant != nullptr && status == kShaderVariantOk)
            variant->GetParams().WriteSheetValueStream(*material, buffer);
    }
    return XXH32(buffer.data(), buffer.size(), kMaterialHashSeed);
}
