/*
 * Keeps the installed program factories and turns a program type and the current renderer into a
 * call to one of them. CreateGpuProgram and IsGpuProgramTypeUnavailable both decide through
 * CanCreate, so a type reported as unavailable is one that creation refuses. The factories live in
 * one file-level hook table that a back end has to fill before any program can be made. The
 * creation parameters carry data both ways and free their parameter set if nobody has taken it.
 */
#include "gfx/programs/GpuProgram.h"

#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/plugins/GfxExtensionHooks.h"

namespace
{
// Both hooks start null, so CanCreate refuses every type until a back end installs its factory.
GpuProgramCreationHooks gProgramCreationHooks;

Hash128 AllBitsSet()
{
    Hash128 hash;
    hash.u64[0] = ~uint64_t(0);
    hash.u64[1] = ~uint64_t(0);
    return hash;
}
}

GpuProgram::GpuProgram()
{
    m_SourceHashes[0] = AllBitsSet();
    m_SourceHashes[1] = AllBitsSet();
}

GpuProgram::~GpuProgram() = default;

GpuProgramCreationParams::GpuProgramCreationParams() = default;

GpuProgramCreationParams::~GpuProgramCreationParams()
{
    // Code that takes the set over must null this pointer, or the set is freed here while still in
    // use.
    if (paramSet != nullptr)
        DeleteLabelled(paramSet, kMemShader);
}

GpuProgramParamSet& GpuProgramCreationParams::GetOrCreateParamSet()
{
    if (paramSet == nullptr)
        paramSet = TOLVA_NEW(GpuProgramParamSet, kMemShader)();
    return *paramSet;
}

void SetGpuProgramCreationHooks(const GpuProgramCreationHooks* hooks)
{
    // The table is copied and replaced whole: a caller that fills in one hook and leaves the other
    // null removes the other.
    gProgramCreationHooks = hooks != nullptr ? *hooks : GpuProgramCreationHooks();
}

const GpuProgramCreationHooks& GetGpuProgramCreationHooks()
{
    return gProgramCreationHooks;
}

namespace
{
bool IsOpenGLESRenderer(int32_t renderer)
{
    return renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x ||
           renderer == kGfxRendererOpenGLCore;
}

bool IsGlslType(int32_t type)
{
    return type >= kGpuProgramGLSLFirst && type <= kGpuProgramGLSLLast;
}

bool IsMetalType(int32_t type)
{
    return type == kGpuProgramMetalVS || type == kGpuProgramMetalFS;
}

// Known types outside the two back ends' sets: 1, 9 to 22 and 25.
bool IsKnownType(int32_t type)
{
    return type >= 1 && type <= kGpuProgramLastKnown;
}

// True guarantees that the hook for this type is non-null, which CreateGpuProgram relies on when
// it calls it unchecked.
bool CanCreate(int32_t renderer, int32_t type)
{
    const GpuProgramCreationHooks& hooks = GetGpuProgramCreationHooks();
    if (IsGlslType(type))
        return hooks.createGlsl != nullptr && IsOpenGLESRenderer(renderer) && GetGraphicsCaps().SupportsGlslProgramType(type);
    if (IsMetalType(type))
        return hooks.createMetal != nullptr && renderer == kGfxRendererMetal;
    return false;
}
}

GpuProgram* GfxDevice::CreateGpuProgram(int32_t programType, const uint8_t* source, size_t sourceSize,
                                        GpuProgramCreationParams& params)
{
    if (!IsKnownType(programType))
    {
        ErrorString("GpuProgram creation error: shader program type is unrecognised. You might have a precompiled "
                    "shader asset from an old Tolva version.");
        return nullptr;
    }
    // A known type that this renderer cannot run gives null without a log message, and params is
    // left untouched.
    if (!CanCreate(GetRenderer(), programType))
        return nullptr;
    params.compilerExtensionClaimed = AnyClaimsProgramType(programType);
    const GpuProgramCreationHooks& hooks = GetGpuProgramCreationHooks();
    if (IsGlslType(programType))
        return hooks.createGlsl(programType, source, sourceSize, params);
    // CanCreate accepts only GLSL and Metal types, so what remains here is Metal.
    GpuProgram* program = hooks.createMetal(programType, source, sourceSize, params);
    if (program != nullptr)
    {
        program->m_SourceHashes[0] = params.sourceHashes[0];
        program->m_SourceHashes[1] = params.sourceHashes[1];
    }
    return program;
}

bool GfxDevice::IsGpuProgramTypeUnavailable(int32_t programType) const
{
    // False does not promise that creation works: type 30 gives false here, yet CreateGpuProgram
    // rejects it. Type 23 on an OpenGL ES renderer gives true.
    if (GetRenderer() == kGfxRendererNull || !IsKnownType(programType))
        return false;
    return !CanCreate(GetRenderer(), programType);
}
