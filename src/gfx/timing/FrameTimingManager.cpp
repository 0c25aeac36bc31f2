/*
 * Owns the single manager through a file-level pointer, which is null before creation and after
 * destruction.
 */
#include "gfx/timing/FrameTimingManager.h"

#include "core/memory/MemoryManager.h"

namespace
{
FrameTimingManager* gFrameTimingManager = nullptr;
}

FrameTimingManager* CreateFrameTimingManager()
{
    // Any earlier manager is deleted first, so pointers taken from GetFrameTimingManager before
    // this call must not be used afterwards.
    DestroyFrameTimingManager();
    gFrameTimingManager = TOLVA_NEW(FrameTimingManager, kMemGfxDevice)();
    return gFrameTimingManager;
}

void DestroyFrameTimingManager()
{
    if (gFrameTimingManager == nullptr)
        return;
    DeleteLabelled(gFrameTimingManager, kMemGfxDevice);
    gFrameTimingManager = nullptr;
}

FrameTimingManager* GetFrameTimingManager()
{
    return gFrameTimingManager;
}

void InitializeFrameTimingManager(void*)
{
    CreateFrameTimingManager();
}

void CleanupFrameTimingManager(void*)
{
    DestroyFrameTimingManager();
}
