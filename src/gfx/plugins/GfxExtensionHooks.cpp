/*
 * Holds the embedder's render hooks, program claims and reserved keywords in one heap object and
 * answers the engine's questions about them. Adding and querying entries goes through Hooks(),
 * which makes the object on first use, so an entry may be added before CreateGfxExtensionHooks
 * runs. After DestroyGfxExtensionHooks the next use starts from empty lists.
 */
#include "gfx/plugins/GfxExtensionHooks.h"

#include "core/memory/MemoryManager.h"

namespace
{
struct ExtensionHooks
{
    dynamic_array<RenderHookEntry> renderHooks{kMemRenderer};
    dynamic_array<ProgramClaimEntry> programClaims{kMemShader};
    TolvaShaderCompilerExtPluginConfigure configure;
};

ExtensionHooks* gHooks = nullptr;

ExtensionHooks& Hooks()
{
    if (gHooks == nullptr)
        CreateGfxExtensionHooks();
    return *gHooks;
}

bool HasBit(uint32_t mask, int32_t bit)
{
    // The range check comes first because shifting a 32-bit value by a negative count or by 32 and
    // more is undefined; -1 and 32 give false.
    return bit >= 0 && bit < 32 && ((mask >> bit) & 1u) != 0;
}
}

void CreateGfxExtensionHooks()
{
    if (gHooks == nullptr)
        gHooks = TOLVA_NEW(ExtensionHooks, kMemShader)();
}

void DestroyGfxExtensionHooks()
{
    if (gHooks == nullptr)
        return;
    DeleteLabelled(gHooks, kMemShader);
    gHooks = nullptr;
}

void AddRenderHook(const RenderHookEntry& entry)
{
    Hooks().renderHooks.push_back(entry);
}

void RunRenderHooks(int32_t phase, int32_t eye)
{
    // A hook must not add render hooks itself, as push_back can move the array under this loop.
    for (const RenderHookEntry& entry : Hooks().renderHooks)
    {
        if (entry.hook != nullptr)
            entry.hook(phase, eye);
    }
}

bool QueryRenderHooks(int32_t value, int32_t mode)
{
    const dynamic_array<RenderHookEntry>& hooks = Hooks().renderHooks;
    if (hooks.empty() || mode < kRenderHookQueryNoneAgrees || mode > kRenderHookQueryAskOnly)
        return false;
    bool anyTrue = false;
    // There is no early exit: later entries are asked even after one has answered true.
    for (const RenderHookEntry& entry : hooks)
    {
        if (entry.query != nullptr && entry.query(value, mode))
            anyTrue = true;
    }
    // Entries without a query count as not agreeing, so a list of only such entries gives true.
    if (mode == kRenderHookQueryNoneAgrees)
        return !anyTrue;
    return mode == kRenderHookQueryAnyAgrees ? anyTrue : false;
}

void AddProgramClaim(const ProgramClaimEntry& entry)
{
    Hooks().programClaims.push_back(entry);
}

bool AnyClaimsProgramType(int32_t programType)
{
    for (const ProgramClaimEntry& entry : Hooks().programClaims)
    {
        if (HasBit(entry.programTypeMask, programType))
            return true;
    }
    return false;
}

bool AnyClaimsSecondMask(int32_t value)
{
    for (const ProgramClaimEntry& entry : Hooks().programClaims)
    {
        if (HasBit(entry.secondMask, value))
            return true;
    }
    return false;
}

void TolvaShaderCompilerExtPluginConfigure::AddReservedKeyword(const char* keyword)
{
    if (keyword == nullptr)
        return;
    reservedKeywords.Enable(ShaderKeywordMap::GetOrCreateKeyword(keyword));
}

TolvaShaderCompilerExtPluginConfigure& GetShaderCompilerExtPluginConfigure()
{
    // The reference is valid until DestroyGfxExtensionHooks.
    return Hooks().configure;
}

bool UsesReservedKeywords(const ShaderKeywordSet& keywords)
{
    return keywords.Intersects(Hooks().configure.reservedKeywords);
}
