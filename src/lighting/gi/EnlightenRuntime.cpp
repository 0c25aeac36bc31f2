/*
 * Keeps the one EnlightenRuntimeManager in a file-local pointer and ties its life to the engine's
 * callbacks and player loop. A null pointer means no runtime: the update step then does nothing
 * and the queries answer null or false.
 */
#include "lighting/gi/EnlightenRuntime.h"

#include "core/callbacks/GlobalCallbacks.h"
#include "core/memory/MemoryManager.h"
#include "lighting/gi/EnlightenRuntimeManager.h"
#include "lighting/gi/GIDebugView.h"
#include "lighting/gi/GITextureFormats.h"
#include "objects/modules/ModuleInterfaces.h"
#include "player/loop/PlayerLoopSlots.h"

namespace
{
EnlightenRuntimeManager* gRuntime = nullptr;

// Cleanup leaves its own entry in the player-quitting list, so a second initialisation would add
// it twice without this test.
template<class List, class Function>
void RegisterOnce(List& list, Function function)
{
    if (!list.IsRegistered(function))
        list.Register(function);
}
} // namespace

void InitializeEnlightenRuntime()
{
    if (gRuntime != nullptr)
        return;
    // The kit's allocator hook already takes the engine heap under the GI label.
    gRuntime = TOLVA_NEW(EnlightenRuntimeManager, kMemGI)();
    SetIEnlighten(gRuntime);
    GIDebugView::Create(gRuntime);
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    RegisterOnce(callbacks.playerQuitting, &CleanupEnlightenRuntime);
    GetPlayerLoopSlots().steps[kPlayerLoopSlotEnlightenRuntime] = &EnlightenRuntimeUpdateStep;
    RegisterOnce(callbacks.engineGraphicsInitialized, &SelectGITextureFormat);
}

void CleanupEnlightenRuntime()
{
    if (gRuntime == nullptr)
        return;
    // Another IEnlighten, or another step in the slot below, may have been installed since; only
    // this runtime's own entries are cleared.
    if (GetIEnlighten() == gRuntime)
        SetIEnlighten(nullptr);
    // Cleared before the delete, so the loop holds no step for a runtime that is gone.
    if (GetPlayerLoopSlots().steps[kPlayerLoopSlotEnlightenRuntime] == &EnlightenRuntimeUpdateStep)
        GetPlayerLoopSlots().steps[kPlayerLoopSlotEnlightenRuntime] = nullptr;
    GIDebugView::Destroy();
    TOLVA_DELETE(gRuntime, kMemGI);
    gRuntime = nullptr;
    GlobalCallbacks::Get().engineGraphicsInitialized.Unregister(&SelectGITextureFormat);
}

void EnlightenRuntimeUpdateStep()
{
    if (gRuntime != nullptr)
        gRuntime->Update();
}

EnlightenRuntimeManager* GetEnlightenRuntimeManager() { return gRuntime; }
bool HasEnlightenRuntimeManager() { return gRuntime != nullptr; }

bool AreRealtimeGIOutputsPending()
{
    return gRuntime != nullptr && gRuntime->AreOutputsPending();
}
