/*
 * Tracks two OpenGL ES contexts in atomics: the shell's master and the one threads take with
 * AcquireContextGLES. Creation sets both, releasing only unbinds the calling thread, and a reset
 * clears both so the next acquire looks the context up again.
 */
#include "shell/app/ContextGlueGLES.h"

#include <atomic>

#include "apple/EAGLContext.h"
#include "core/logging/Log.h"
#include "shell/app/TolvaAppController.h"
#include "shell/display/DisplayManager.h"
#include "shell/engine/RenderingSurfaceBridge.h"
#include "shell/engine/ShellNeighbours.h"

namespace
{
std::atomic<EAGLContext*> gMasterContext{nullptr};
// The context AcquireContextGLES makes current; any thread may take it.
std::atomic<EAGLContext*> gCurrentContext{nullptr};

// The main display's own context; the master's while the main display has no surface.
EAGLContext* MainDisplayContext()
{
    EAGLContext* context = TolvaMainDisplayContextGLES();
    return context != nullptr ? context : gMasterContext.load();
}
} // namespace

bool CreateMasterContextGLES(int32_t api)
{
    EAGLContext* master = TolvaGetMainEAGLContext();
    gMasterContext.store(master);
    if (master == nullptr)
        return false;
    (void)api; // the master keeps the API the shell selected
    // Runs before the lookup below, so a context the display gains here is the one cached. The
    // lookup falls back to the non-null master, so the result can be used unchecked.
    TolvaInitMainDisplayRendering();
    EAGLContext* current = MainDisplayContext();
    gCurrentContext.store(current);
    // A refusal is only logged; the function still returns true because the master exists.
    if (!current->MakeCurrent())
        ErrorString("OpenGL ES: the main display's context cannot be made current");
    GetShellNeighbours().CamerasScreenSizeChanged();
    DestroyBlitProgramGLES();
    return true;
}

EAGLContext* GetMasterContextGLES()
{
    return gMasterContext.load();
}

bool AcquireContextGLES()
{
    EAGLContext* context = gCurrentContext.load();
    if (context == nullptr)
    {
        context = MainDisplayContext();
        gCurrentContext.store(context);
    }
    // After a reset with no display context, this is null and the call returns false.
    return context != nullptr && context->MakeCurrent();
}

void ReleaseContextGLES()
{
    // The cached pointer stays, so any thread can acquire the context afterwards.
    EAGLContext::ClearCurrent();
}

void* CurrentContextGLES()
{
    return EAGLContext::GetCurrent();
}

bool IsDeviceStateValidGLES()
{
    return true;
}

bool CheckDeviceResetGLES(bool* lost)
{
    if (lost != nullptr)
        *lost = false;
    return true;
}

void ResetContextGlueGLES()
{
    gCurrentContext.store(nullptr);
    gMasterContext.store(nullptr);
}
