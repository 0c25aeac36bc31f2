#include "gfx/shell/GfxShellHooks.h"

namespace
{
int32_t NoRenderingAPI()
{
    return kTolvaRenderingAPINone;
}
void NoGfxInitedNotice() {}
void NoPresentNotice(const GfxDeviceStats&) {}

constexpr GfxShellHooks kDefaultHooks = {&NoRenderingAPI, &NoGfxInitedNotice, &NoPresentNotice};
GfxShellHooks gHooks = kDefaultHooks;
}

const GfxShellHooks& GetGfxShellHooks()
{
    return gHooks;
}

void SetGfxShellHooks(const GfxShellHooks* hooks)
{
    gHooks = kDefaultHooks;
    if (hooks == nullptr)
        return;
    if (hooks->TolvaSelectedRenderingAPI != nullptr)
        gHooks.TolvaSelectedRenderingAPI = hooks->TolvaSelectedRenderingAPI;
    if (hooks->TolvaNotifyGfxInited != nullptr)
        gHooks.TolvaNotifyGfxInited = hooks->TolvaNotifyGfxInited;
    if (hooks->PresentFrameToShell != nullptr)
        gHooks.PresentFrameToShell = hooks->PresentFrameToShell;
}
