#include "shell/app/ContextGlueGLES.h"

#include <atomic>

#include "apple/EAGLContext.h"
#include "core/logging/Log.h"
#include "shell/app/TolvaAppController.h"

namespace
{
std::atomic<EAGLContext*> gMasterContext{nullptr};
// The context AcquireContextGLES makes current; any thread may take it.
std::atomic<EAGLContext*> gCurrentContext{nullptr};

// The main display renders with the master's context until displays own contexts.
EAGLContext* MainDisplayContext()
{
    return gMasterContext.load();
}
} // namespace

bool CreateMasterContextGLES(int32_t api)
{
    EAGLContext* master = TolvaGetMainEAGLContext();
    gMasterContext.store(master);
    if (master == nullptr)
        return false;
    (void)api; // the master keeps the API the shell selected
    EAGLContext* current = MainDisplayContext();
    gCurrentContext.store(current);
    if (!current->MakeCurrent())
        ErrorString("OpenGL ES: the main display's context cannot be made current");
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
    return context != nullptr && context->MakeCurrent();
}

void ReleaseContextGLES()
{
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
