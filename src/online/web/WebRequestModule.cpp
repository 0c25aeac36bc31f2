#include "online/web/WebRequestModule.h"

#include "core/jobs/BackgroundWorker.h"
#include "files/modules/ModuleCallbacks.h"
#include "online/web/TolvaWebRequest.h"
#include "player/loop/PlayerLoopSlots.h"

namespace
{
void Nothing() {}
// Requests run their steps on the background worker and complete through its main-thread
// callbacks; a program that made no job system gets a worker for as long as the module runs.
bool gOwnsBackgroundWorker = false;
void UpdateWebRequests() { GetTolvaWebRequestManager().Update(); }
void InitializeWebRequests()
{
    if (GetBackgroundWorker() == nullptr)
    {
        CreateBackgroundWorker();
        gOwnsBackgroundWorker = true;
    }
    GetTolvaWebRequestManager().Initialize();
    GetPlayerLoopSlots().steps[kPlayerLoopSlotWebRequestUpdate] = &UpdateWebRequests;
}
void ShutdownWebRequests()
{
    GetPlayerLoopSlots().steps[kPlayerLoopSlotWebRequestUpdate] = nullptr;
    GetTolvaWebRequestManager().Shutdown();
    if (gOwnsBackgroundWorker)
    {
        if (BackgroundWorker* worker = GetBackgroundWorker())
        {
            worker->Shutdown();
            worker->RunMainThreadCallbacks();
        }
        DestroyBackgroundWorker();
        gOwnsBackgroundWorker = false;
    }
}
} // namespace

void RegisterWebRequestModule(ModuleCallbacks& callbacks)
{
    RegisterModuleCallbacks(callbacks, &Nothing, &InitializeWebRequests, &ShutdownWebRequests);
}
