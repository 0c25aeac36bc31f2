#include "gfx/shell/GfxShellHooks.h"

namespace
{
int32_t NoRenderingAPI()
{
    return kTolvaRenderingAPINone;
}
void NoGfxInitedNotice() {}
void NoPresentNotice(const GfxDeviceStats&) {}
bool NoMasterContext(int32_t)
{
    return false;
}
bool NoContextAcquired()
{
    return false;
}
void NoContextReleased() {}
void* NoCurrentContext()
{
    return nullptr;
}
bool NoDeviceResetCheck(bool* lost)
{
    // Written although the answer is failure, so the caller's flag does not keep a stale value.
    if (lost != nullptr)
        *lost = false;
    return false;
}
bool NoValidDeviceState()
{
    return false;
}
int32_t NoPhysicalMemory()
{
    return 0;
}

// Matched by position to the members of GfxShellHooks: AcquireContextGLES and
// IsDeviceStateValidGLES share a signature, so swapping them would still compile.
constexpr GfxShellHooks kDefaultHooks = {&NoRenderingAPI,     &NoGfxInitedNotice,  &NoPresentNotice,   &NoMasterContext,
                                         &NoContextAcquired,  &NoContextReleased,  &NoCurrentContext,  &NoDeviceResetCheck,
                                         &NoValidDeviceState, &NoPhysicalMemory};
GfxShellHooks gHooks = kDefaultHooks;
}

const GfxShellHooks& GetGfxShellHooks()
{
    return gHooks;
}

void SetGfxShellHooks(const GfxShellHooks* hooks)
{
    // Resetting first drops entries of an earlier table that the new one leaves null. The argument
    // must not point at the live table, which is overwritten here before its entries are read.
    gHooks = kDefaultHooks;
    if (hooks == nullptr)
        return;
    if (hooks->TolvaSelectedRenderingAPI != nullptr)
        gHooks.TolvaSelectedRenderingAPI = hooks->TolvaSelectedRenderingAPI;
    if (hooks->TolvaNotifyGfxInited != nullptr)
        gHooks.TolvaNotifyGfxInited = hooks->TolvaNotifyGfxInited;
    if (hooks->PresentFrameToShell != nullptr)
        gHooks.PresentFrameToShell = hooks->PresentFrameToShell;
    if (hooks->CreateMasterContextGLES != nullptr)
        gHooks.CreateMasterContextGLES = hooks->CreateMasterContextGLES;
    if (hooks->AcquireContextGLES != nullptr)
        gHooks.AcquireContextGLES = hooks->AcquireContextGLES;
    if (hooks->ReleaseContextGLES != nullptr)
        gHooks.ReleaseContextGLES = hooks->ReleaseContextGLES;
    if (hooks->CurrentContextGLES != nullptr)
        gHooks.CurrentContextGLES = hooks->CurrentContextGLES;
    if (hooks->CheckDeviceResetGLES != nullptr)
        gHooks.CheckDeviceResetGLES = hooks->CheckDeviceResetGLES;
    if (hooks->IsDeviceStateValidGLES != nullptr)
        gHooks.IsDeviceStateValidGLES = hooks->IsDeviceStateValidGLES;
    if (hooks->GetPhysicalMemoryMB != nullptr)
        gHooks.GetPhysicalMemoryMB = hooks->GetPhysicalMemoryMB;
}
